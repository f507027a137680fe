#include "nfe/regras_pedido.h"
#include "nfe/regras_transporte.h"
#include "nfe/vigencia_regras.h"

#include "nfe/geraxml_interno.h"
#include "nfe/leiaute_cte.h"

#include "invoice/chave_acesso.h"
#include "registers/tabibge.h"
#include "platform/clock.h"
#include "platform/vb.h"
#include "shell/rotinas.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace nfe {

// Named, not anonymous: the folder is built as one unit with the NF-e side's table.
namespace regras_transporte_apoio {

QString NomeModelo(const QString& modelo)
{
    if (modelo == QLatin1String("55"))
        return QStringLiteral("NF-e");
    if (modelo == QLatin1String("57"))
        return QStringLiteral("CT-e");
    if (modelo == QLatin1String("58"))
        return QStringLiteral("MDF-e");
    if (modelo == QLatin1String("65"))
        return QStringLiteral("NFC-e");
    return QStringLiteral("documento modelo ") + modelo;
}

// The box of a party's document, given its group in the request.
using Caixa = std::function<QString(const xml::Node& grupo)>;

Caixa Fixa(const QString& texto)
{
    return [texto](const xml::Node&) { return texto; };
}

// A box named after the party's name in the group ("... do condutor JOSE").
Caixa ComNome(const QString& texto)
{
    return [texto](const xml::Node& g) {
        const QString nome = g.child(QStringLiteral("xNome")).text().trimmed();
        return nome.isEmpty() ? texto : texto + u' ' + nome;
    };
}

// The party's state: the UF of its address (its own or of its address group).
QString UfDoGrupo(const xml::Node& grupo)
{
    const xml::Node uf = grupo.child(QStringLiteral("UF"));
    return (uf.isNull() ? grupo.SelectSingleNode(QStringLiteral(".//UF")) : uf).text().trimmed().toUpper();
}

// The documents (tag) of every group the path finds. A party abroad (exterior: its state is
// "EX") carries no document, or one of zeros, and stays so; any other party's is checked.
RegraPedido Documento(int numero, const char* raiz, const char* caminho, const char* tag, Caixa caixa,
                      bool exterior = false)
{
    const QString grupos = QString::fromLatin1(caminho), elemento = QString::fromLatin1(tag);
    return {numero, QString::fromLatin1(raiz), [grupos, elemento, caixa, exterior](const xml::Node& r) -> QString {
                for (const xml::Node& g : r.SelectNodes(grupos)) {
                    const xml::Node d = g.child(elemento);
                    if (d.isNull())
                        continue;
                    const QString doc = d.text().trimmed();
                    if (exterior && rotinas::SemChave(doc)) {
                        if (UfDoGrupo(g) == QLatin1String("EX"))
                            continue;
                        return QStringLiteral("Erro! %1 não foi informado: só uma parte no exterior (UF EX) vai sem "
                                              "documento. Informe o CPF ou CNPJ e tente novamente.")
                            .arg(caixa(g));
                    }
                    if (doc.isEmpty())
                        continue;  // a document the layout requires is the schema's to ask for
                    if (const QString recusa = RecusaDocumentoParte(doc, caixa(g)); !recusa.isEmpty())
                        return recusa;
                }
                return {};
            }};
}

// The keys (caminho: the key elements) of the model given. soDigito: only the check digit is
// this rule's, the model being another rule's.
RegraPedido Chaves(int numero, const char* raiz, const char* caminho, const QString& modelo,
                   std::function<QString(int linha)> caixa, bool soDigito = false)
{
    const QString xpath = QString::fromLatin1(caminho);
    return {numero, QString::fromLatin1(raiz), [xpath, modelo, caixa, soDigito](const xml::Node& r) -> QString {
                int linha = 0;
                for (const xml::Node& k : r.SelectNodes(xpath)) {
                    ++linha;
                    const QString chave = k.text().trimmed();
                    if (soDigito && saida::ChaveAcessoValida(chave))
                        continue;
                    if (const QString recusa = RecusaChaveDocumento(chave, modelo, caixa(linha)); !recusa.isEmpty())
                        return recusa;
                }
                return {};
            }};
}

std::function<QString(int)> CaixaFixa(const QString& texto)
{
    return [texto](int) { return texto; };
}

QString Texto(const xml::Node& r, const char* xpath)
{
    return r.SelectSingleNode(QString::fromLatin1(xpath)).text().trimmed();
}

RegraPedido Cfop(int numero)
{
    return {numero, QStringLiteral("CTe"), [numero](const xml::Node& r) -> QString {
                int regra = 0;
                const QString recusa = RecusaCfopPrestacao(Texto(r, ".//ide/CFOP"), Texto(r, ".//ide/UFIni"),
                                                           Texto(r, ".//ide/UFFim"), Texto(r, ".//emit/enderEmit/UF"),
                                                           &regra);
                return regra == numero ? recusa : QString();
            }};
}

const QString kEmitente = QStringLiteral("\"CNPJ\" do cadastro da empresa (emitente)");
// The keys that save what a refusal names: the CT-e's header and parties, the manifest.
const QString kF7 = QStringLiteral("\"F7 Salvar\""), kSalvarMdfe = QStringLiteral("\"Salvar\"");

// An amount of the request in cents (a blank one is none).
qint64 Centavos(const QString& valor)
{
    return std::llround(valor.trimmed().toDouble() * 100.0);
}

QString Reais(qint64 centavos)
{
    return vb::Format(double(centavos) / 100.0, QStringLiteral("Currency"));
}

// The texts of every element the path finds, in order.
QStringList Textos(const xml::Node& r, const QString& xpath)
{
    QStringList out;
    for (const xml::Node& n : r.SelectNodes(xpath))
        out << n.text().trimmed();
    return out;
}

// A key or a document carried twice by one request.
RegraPedido Repetidos(int numero, const char* raiz, const char* caminho, const QString& mensagem)
{
    const QString xpath = QString::fromLatin1(caminho);
    return {numero, QString::fromLatin1(raiz), [xpath, mensagem](const xml::Node& r) -> QString {
                const QString repetido = RepeteDigitos(Textos(r, xpath));
                return repetido.isEmpty() ? QString() : mensagem.arg(repetido);
            }};
}

// The manifest's documents against the issuer type: tipo's manifest carries no key of modelo.
RegraPedido DocumentoDoTipoEmitente(int numero, const char* tipo, const char* caminho, const QString& mensagem)
{
    const QString t = QString::fromLatin1(tipo), xpath = QString::fromLatin1(caminho);
    return {numero, QStringLiteral("MDFe"), [t, xpath, mensagem](const xml::Node& r) -> QString {
                if (Texto(r, ".//ide/tpEmit") != t)
                    return {};
                const xml::Node k = r.SelectSingleNode(xpath);
                return k.isNull() ? QString() : mensagem.arg(k.text().trimmed());
            }};
}

// The municipality code of a place or a party against its state: the code's first two digits
// are the state's (rules 712, 418, 456...). The state is the group's own element, or with
// daRaiz one of the request's. A place abroad (EX) and a code not of seven digits of a known
// state are other rules' (and the writer's) business.
RegraPedido Municipio(int numero, const char* raiz, const char* grupo, const char* municipio, const char* uf,
                      const QString& caixa, bool daRaiz = false)
{
    const QString xpath = QString::fromLatin1(grupo), mun = QString::fromLatin1(municipio), sigla = QString::fromLatin1(uf);
    return {numero, QString::fromLatin1(raiz), [=](const xml::Node& r) -> QString {
                const QString estado = daRaiz ? Texto(r, uf) : QString();
                for (const xml::Node& g : r.SelectNodes(xpath)) {
                    const QString codigo = g.child(mun).text().trimmed();
                    const QString informada = (daRaiz ? estado : g.child(sigla).text()).trimmed().toUpper();
                    const QString doCodigo = rotinas::SoDigitos(codigo, 7) ? tabibge::SiglaUF(codigo.left(2)) : QString();
                    if (doCodigo.isEmpty() || informada.isEmpty() || informada == QLatin1String("EX") || doCodigo == informada)
                        continue;
                    return QStringLiteral("Erro! O código de município %1 em %2 é de um município de %3, mas a UF "
                                          "informada é %4. Corrija o município ou a UF e tente novamente.")
                        .arg(codigo, caixa, doCodigo, informada);
                }
                return QString();
            }};
}

// Each municipality code the path finds is in the municipality table (rules 713, 532,
// 405...). 9999999 is the code of a place abroad, which other rules check against its state.
RegraPedido MunicipioExiste(int numero, const char* raiz, const char* caminho, const QString& caixa)
{
    const QString xpath = QString::fromLatin1(caminho);
    return {numero, QString::fromLatin1(raiz), [xpath, caixa](const xml::Node& r) -> QString {
                for (const QString& codigo : Textos(r, xpath))
                    if (codigo != QLatin1String("9999999") && MunicipioForaDoIbge(codigo))
                        return QStringLiteral("Erro! O código de município %1 em %2 %3: corrija o município e "
                                              "tente novamente.")
                            .arg(codigo, caixa, tabibge::ForaDaTabela(codigo));
                return QString();
            }};
}

// The taker's group in the request: the party toma3 names, or toma4.
xml::Node GrupoTomador(const xml::Node& r)
{
    static const char* const grupos[] = {".//rem", ".//exped", ".//receb", ".//dest"};
    const QString codigo = Texto(r, ".//ide/toma3/toma");
    if (codigo.size() == 1 && codigo.front() >= u'0' && codigo.front() <= u'3')
        return r.SelectSingleNode(QString::fromLatin1(grupos[codigo.front().digitValue()]));
    return r.SelectSingleNode(QStringLiteral(".//ide/toma4"));
}

// The taker named by toma3 is a party the request carries (rules 460 to 463).
RegraPedido TomadorPresente(int numero, const char* codigo, const char* grupo, const char* parte)
{
    const QString c = QString::fromLatin1(codigo), g = QString::fromLatin1(grupo), nome = QString::fromUtf8(parte);
    return {numero, QStringLiteral("CTe"), [c, g, nome](const xml::Node& r) -> QString {
                if (Texto(r, ".//ide/toma3/toma") != c || !r.SelectSingleNode(g).isNull())
                    return QString();
                return QStringLiteral("Erro! O tomador do serviço é o %1, mas o CT-e não tem %1: informe o %1 ou "
                                      "escolha outro tomador e salve o CT-e novamente (\"F7 Salvar\").")
                    .arg(nome);
            }};
}

// The document's own key, in its Id, against the fields it is made of (rule 227) and its check
// digit (rule 253). grupo: the group holding the Id ("infCte"); prefixo: the Id's literal;
// numero: the number's element ("nCT"); codigo: the random code's ("cCT").
RegraPedido ChavePropria(int regra, const char* raiz, const char* grupo, const char* prefixo, const char* modelo,
                         const char* numero, const char* codigo, const QString& documento, const QString& tecla)
{
    const QString g = QString::fromLatin1(grupo), pre = QString::fromLatin1(prefixo), mod = QString::fromLatin1(modelo),
                  nr = QString::fromLatin1(numero), cod = QString::fromLatin1(codigo);
    return {regra, QString::fromLatin1(raiz), [=](const xml::Node& r) -> QString {
                const xml::Node inf = r.SelectSingleNode(QStringLiteral(".//") + g);
                const QString id = inf.attribute(QStringLiteral("Id"));
                const QString chave = id.mid(pre.size());
                if (inf.isNull() || !id.startsWith(pre) || !saida::FormaChaveAcesso(chave))
                    return QString();  // the schema's
                const bool digito = saida::ChaveAcessoValida(chave);
                if (regra == 253)
                    return digito ? QString()
                                  : QStringLiteral("Erro! A chave de acesso %1 do %2 não é válida: o dígito verificador "
                                                   "não confere. Salve o %2 novamente (%3) para refazer a chave.")
                                        .arg(chave, documento, tecla);
                if (!digito)
                    return QString();
                const xml::Node ide = inf.child(QStringLiteral("ide"));
                auto campo = [&ide](const QString& nome) { return ide.child(nome).text().trimmed(); };
                const QDate emissao = QDate::fromString(campo(QStringLiteral("dhEmi")).left(10), Qt::ISODate);
                QString emitente = Texto(r, ".//emit/CNPJ");
                if (emitente.isEmpty())
                    emitente = Texto(r, ".//emit/CPF").rightJustified(14, u'0');
                const QString serie = campo(QStringLiteral("serie")), n = campo(nr);
                if (!emissao.isValid() || !rotinas::SoDigitos(serie) || !rotinas::SoDigitos(n))
                    return QString();
                const QString montada = campo(QStringLiteral("cUF")) + emissao.toString(QStringLiteral("yyMM")) + emitente + mod +
                                        serie.rightJustified(3, u'0') + n.rightJustified(9, u'0') +
                                        campo(QStringLiteral("tpEmis")) + campo(cod) + campo(QStringLiteral("cDV"));
                if (montada == chave)
                    return QString();
                return QStringLiteral("Erro! A chave de acesso %1 do %2 não confere com o documento (UF, mês da "
                                      "emissão, CNPJ do emitente, modelo, série, número): deveria ser %3. Salve o %2 "
                                      "novamente (%4), para refazer a chave, e tente novamente.")
                    .arg(chave, documento, montada, tecla);
            }};
}

// The municipalities of a manifest, each once (rules 680, 685).
RegraPedido MunicipioUmaVez(int numero, const char* caminho, const QString& caixa)
{
    const QString xpath = QString::fromLatin1(caminho);
    return {numero, QStringLiteral("MDFe"), [xpath, caixa](const xml::Node& r) -> QString {
                const QString repetido = RepeteDigitos(Textos(r, xpath));
                return repetido.isEmpty() ? QString()
                                          : QStringLiteral("Erro! O município %1 está duas vezes em %2 do MDF-e. "
                                                           "Corrija e tente novamente.")
                                                .arg(repetido, caixa);
            }};
}

// The event's author is the document's issuer: the CNPJ its key carries (rule 632), or one
// of the same base.
RegraPedido AutorDoEvento(const char* raiz, const char* chave, const QString& documento)
{
    const QString k = QStringLiteral(".//infEvento/") + QString::fromLatin1(chave);
    return {632, QString::fromLatin1(raiz), [k, documento](const xml::Node& r) -> QString {
                const QString cnpj = Texto(r, ".//infEvento/CNPJ"), ch = Texto(r, k.toLatin1().constData());
                // The company's other establishments (the same CNPJ base) are the issuer too.
                if (cnpj.size() != 14 || !saida::FormaChaveAcesso(ch) || ch.mid(6, 8) == cnpj.left(8))
                    return QString();
                return QStringLiteral("Erro! O evento é do %1 de chave %2, emitido pelo CNPJ %3, mas o autor do evento "
                                      "é o CNPJ %4 (%5): só o emitente registra o evento.")
                    .arg(documento, ch, ch.mid(6, 14), cnpj, kEmitente);
            }};
}

// A date and time of the request, written as the workstation's clock reads with the offset of
// the issuer's state after it: read as the clock reads (invalid when it is none).
QDateTime MomentoDoPedido(const xml::Node& r, const QString& caminho)
{
    return QDateTime::fromString(r.SelectSingleNode(caminho).text().trimmed().left(19),
                                 QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The issue (rule 212) or the event (rule 635) is no later than the clock (the authority allows
// five minutes of clocks set apart). quando: the date element; oQue: what it dates, as the
// message names it ("A emissão do CT-e").
RegraPedido NoRelogio(int numero, const char* raiz, const char* quando, const QString& oQue)
{
    const QString caminho = QString::fromLatin1(quando);
    return {numero, QString::fromLatin1(raiz), [caminho, oQue](const xml::Node& r) -> QString {
                const QDateTime momento = MomentoDoPedido(r, caminho);
                const QDateTime agora = clk::Now();
                if (!momento.isValid() || momento <= agora.addSecs(5 * 60))
                    return QString();
                return QStringLiteral("Erro! %1 (%2) é posterior a este momento (%3): confira a data e o relógio do "
                                      "computador e tente novamente.")
                    .arg(oQue, momento.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                         agora.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
            }};
}

// The issue no earlier than horas before the clock (rule 228): the request reaches the authority
// after it is written, so a document already that late when written is late when received.
RegraPedido NaoAtrasada(int numero, const char* raiz, const char* quando, int horas, const QString& oQue,
                        const QString& conserto)
{
    const QString caminho = QString::fromLatin1(quando);
    return {numero, QString::fromLatin1(raiz), [=](const xml::Node& r) -> QString {
                const QDateTime momento = MomentoDoPedido(r, caminho);
                const QDateTime agora = clk::Now();
                if (!momento.isValid() || momento.secsTo(agora) <= qint64(horas) * 3600)
                    return QString();
                return QStringLiteral("Erro! %1 (%2) é de mais de %3 horas antes deste momento (%4): a SEFAZ recusa o "
                                      "documento emitido com tanto atraso. %5")
                    .arg(oQue, momento.toString(QStringLiteral("dd/MM/yyyy HH:mm")), QString::number(horas),
                         agora.toString(QStringLiteral("dd/MM/yyyy HH:mm")), conserto);
            }};
}

// The manifest's tractor belongs to someone other than the issuer: its owner group carries
// another CPF or CNPJ.
bool TracaoDeTerceiro(const xml::Node& r)
{
    const xml::Node prop = r.SelectSingleNode(QStringLiteral(".//veicTracao/prop"));
    if (prop.isNull())
        return false;
    const QString dono = detail::DocumentoXml(prop.child(QStringLiteral("CNPJ")).text() + prop.child(QStringLiteral("CPF")).text());
    const QString emitente = detail::DocumentoXml(Texto(r, ".//emit/CNPJ") + Texto(r, ".//emit/CPF"));
    return !dono.isEmpty() && dono != emitente;
}

// A full load whose issuer the authority asks more of (rules 301 and 302): one document in
// infDoc, of a carrier (tpEmit 1 or 3) or of a shop's own cargo with the kind of carrier written
// (tpEmit 2 with tpTransp). Who issues it, in the clerk's words; "" when the rules do not apply.
QString CargaLotacao(const xml::Node& r)
{
    const QString tpEmit = Texto(r, ".//ide/tpEmit"), tpTransp = Texto(r, ".//ide/tpTransp");
    const bool exige = tpEmit == QLatin1String("1") || tpEmit == QLatin1String("3") ||
                       (tpEmit == QLatin1String("2") && !tpTransp.isEmpty());
    const qsizetype documentos = qsizetype(r.SelectNodes(QStringLiteral(".//infMunDescarga/infNFe")).size() +
                                           r.SelectNodes(QStringLiteral(".//infMunDescarga/infCTe")).size() +
                                           r.SelectNodes(QStringLiteral(".//infMunDescarga/infMDFeTransp")).size());
    if (!exige || documentos != 1)
        return {};
    return tpEmit == QLatin1String("2")
               ? QStringLiteral("de carga própria em veículo de terceiro (\"Tp.Transp.\" %1)").arg(tpTransp)
               : QStringLiteral("de prestador de serviço (\"Tp.Emitente\" %1)").arg(tpEmit);
}

// The document is issued under the special regime of the Nota Fiscal Fácil (tpEmis 3), whose
// app the authority runs: several rules leave it out.
bool NotaFiscalFacil(const xml::Node& r)
{
    return Texto(r, ".//ide/tpEmis") == QLatin1String("3");
}

// The issuer's state registration is written (rule 229): left out or blank (the authority's "zeros
// ou nulo") alike, whatever the issuer type, although both schemas let the element out: only the
// Nota Fiscal Fácil goes without it.
// The QR Code of the DACTE (infCTeSupl/qrCodCTe, MOC CT-e 4.00): present (850), at the address
// of the authoriser of the key's state and of the environment (851), with the CT-e's own key
// (852), and without the contingency's signature in normal emission (854).
RegraPedido RegraQrCodeCte(int numero)
{
    return {numero, QStringLiteral("CTe"), [numero](const xml::Node& r) -> QString {
        const xml::Node inf = r.SelectSingleNode(QStringLiteral(".//infCte"));
        const QString chave = inf.attribute(QStringLiteral("Id")).mid(3);
        const QString tpAmb = Texto(r, ".//ide/tpAmb");
        const QString qr = r.SelectSingleNode(QStringLiteral(".//infCTeSupl/qrCodCTe")).text().trimmed();
        const QString fim = QStringLiteral(" Gere o XML do CT-e novamente.");
        // The group is of layout 4.00's rule table.
        if (numero == 850)
            return qr.isEmpty() && inf.attribute(QStringLiteral("versao")) == VersaoCte() ? QStringLiteral("Erro! O CT-e vai sem o QR Code do DACTE (infCTeSupl), que o leiaute "
                                                 "4.00 exige.") + fim
                                : QString();
        if (qr.isEmpty())
            return {};
        const qsizetype q = qr.indexOf(u'?');
        const QString endereco = qr.left(q);
        const QString parametros = q < 0 ? QString() : qr.mid(q + 1);
        if (numero == 851) {
            const QString certo = UrlQrCodeCte(chave.left(2), tpAmb);
            if (endereco == certo)
                return {};
            return QStringLiteral("Erro! O endereço do QR Code do CT-e (%1) não é o da SEFAZ autorizadora do estado "
                                  "%2 no ambiente %3 (%4).")
                       .arg(endereco, chave.left(2), tpAmb, certo.isEmpty() ? QStringLiteral("nenhum") : certo) + fim;
        }
        const QStringList partes = parametros.split(u'&');
        if (numero == 852) {
            if (partes.value(0) == QStringLiteral("chCTe=") + chave)
                return {};
            return QStringLiteral("Erro! O QR Code do CT-e não traz a chave de acesso do CT-e (%1).").arg(chave) + fim;
        }
        // 854: the sign parameter belongs to the contingency emissions only.
        if (Texto(r, ".//ide/tpEmis") == QLatin1String("1") &&
            std::any_of(partes.cbegin(), partes.cend(), [](const QString& p) { return p.startsWith(QLatin1String("sign=")); }))
            return QStringLiteral("Erro! O QR Code de um CT-e em emissão normal não leva a assinatura (sign).") + fim;
        return {};
    }};
}

RegraPedido IeDoEmitente(const char* raiz, const QString& documento)
{
    return {229, QString::fromLatin1(raiz), [documento](const xml::Node& r) -> QString {
                const xml::Node emitente = r.SelectSingleNode(QStringLiteral(".//emit"));
                if (emitente.isNull() || NotaFiscalFacil(r) || !rotinas::SemChave(emitente.child(QStringLiteral("IE")).text()))
                    return QString();
                return QStringLiteral("Erro! O %1 vai sem a inscrição estadual do emitente: informe a \"I.E.\" no "
                                      "cadastro da empresa e tente novamente.")
                    .arg(documento);
            }};
}

// A road manifest of a carrier providing the service (tpEmit 1) or issuing the global CT-e later
// (tpEmit 3), which the authority asks to insure the cargo (rules 698 and 699).
bool SeguroObrigatorio(const xml::Node& r)
{
    const QString tpEmit = Texto(r, ".//ide/tpEmit");
    return (tpEmit == QLatin1String("1") || tpEmit == QLatin1String("3")) &&
           !r.SelectSingleNode(QStringLiteral(".//infModal/rodo")).isNull();
}

// An event is no earlier than its document's issue: the month its key carries (rule 634).
RegraPedido EventoDepoisDaEmissao(const char* raiz, const char* chave, const QString& documento)
{
    const QString k = QStringLiteral(".//infEvento/") + QString::fromLatin1(chave);
    return {634, QString::fromLatin1(raiz), [k, documento](const xml::Node& r) -> QString {
                const QString ch = r.SelectSingleNode(k).text().trimmed();
                const QDate evento = QDate::fromString(Texto(r, ".//infEvento/dhEvento").left(10), Qt::ISODate);
                const QDate mes(2000 + ch.mid(2, 2).toInt(), ch.mid(4, 2).toInt(), 1);
                if (!saida::FormaChaveAcesso(ch) || !evento.isValid() || !mes.isValid() || evento >= mes)
                    return QString();
                return QStringLiteral("Erro! O evento de %1 é anterior à emissão do %2 de chave %3 (emitido em %4): "
                                      "confira a data do evento e o relógio do computador e tente novamente.")
                    .arg(evento.toString(QStringLiteral("dd/MM/yyyy")), documento, ch, mes.toString(QStringLiteral("MM/yyyy")));
            }};
}

ConferenciaRegistro& Registro()
{
    static ConferenciaRegistro c;
    return c;
}

// A rule the transport documents' records answer.
RegraPedido DoRegistro(int numero, const char* raiz)
{
    const QString r = QString::fromLatin1(raiz);
    return {numero, r, [numero, r](const xml::Node& no) { return Registro() ? Registro()(numero, r, no) : QString(); }};
}

}  // namespace regras_transporte_apoio

void DefineConferenciaRegistro(ConferenciaRegistro confere) { regras_transporte_apoio::Registro() = std::move(confere); }

QString RecusaDocumentoParte(const QString& documento, const QString& caixa)
{
    const QString digitos = detail::DocumentoXml(documento);
    if (documento.trimmed().isEmpty())
        return {};
    const QString tipo = digitos.size() == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    if (digitos.size() != 11 && digitos.size() != 14)
        return QStringLiteral("Erro! O documento \"%1\" informado em %2 não é um CPF (11 dígitos) nem um CNPJ "
                              "(14 caracteres). Corrija e tente novamente.")
            .arg(documento.trimmed(), caixa);
    if (!rotinas::ConfereCpfCnpj(digitos).valido)
        return QStringLiteral("Erro! O %1 %2 informado em %3 não é válido: os dígitos verificadores não conferem. "
                              "Corrija e tente novamente.")
            .arg(tipo, documento.trimmed(), caixa);
    return {};
}

QString RecusaChaveDocumento(const QString& chave, const QString& modelo, const QString& caixa)
{
    const QString k = chave.trimmed();
    if (saida::ChaveDoModelo(k, modelo))
        return {};
    const QString documento = regras_transporte_apoio::NomeModelo(modelo);
    if (!saida::FormaChaveAcesso(k))
        return QStringLiteral("Erro! A chave de acesso \"%1\" em %2 não tem os 44 dígitos da chave de um(a) %3. "
                              "Corrija e tente novamente.")
            .arg(k, caixa, documento);
    if (!saida::ChaveAcessoValida(k))
        return QStringLiteral("Erro! A chave de acesso %1 em %2 não é válida: o dígito verificador não confere. "
                              "Corrija e tente novamente.")
            .arg(k, caixa);
    return QStringLiteral("Erro! A chave de acesso %1 em %2 é de um(a) %3 (modelo %4), mas ali cabe só a chave de "
                          "um(a) %5 (modelo %6). Corrija e tente novamente.")
        .arg(k, caixa, regras_transporte_apoio::NomeModelo(k.mid(20, 2)), k.mid(20, 2), documento, modelo);
}

QString RecusaCfopPrestacao(const QString& cfop, const QString& ufInicio, const QString& ufFim,
                            const QString& ufEmitente, int* regra)
{
    const QString c = cfop.trimmed(), ini = ufInicio.trimmed().toUpper(), fim = ufFim.trimmed().toUpper(),
                  ufEmit = ufEmitente.trimmed().toUpper();
    auto recusa = [regra](int numero, const QString& texto) {
        if (regra)
            *regra = numero;
        return texto;
    };
    const QString salve = QStringLiteral(" e salve o CT-e novamente (\"F7 Salvar\").");
    if (rotinas::SoDigitos(c, 4) && !CfopDeCte(c))
        return recusa(676, QStringLiteral("Erro! O CFOP %1 não é de prestação de serviço de transporte: a SEFAZ só aceita "
                                          "no CT-e os CFOP da sua relação (5351 a 5357, 5359, 5360, 5932, 5949, os "
                                          "mesmos com 6, e 7358, 7949, as anulações 1206 a 7206 e os de 5601 a 5606, "
                                          "6603). Informe no campo \"CFOP\" o CFOP do serviço")
                               .arg(c) + salve);
    // A CFOP or a journey not yet in its form is the schema's (and the boxes') to refuse.
    if (!rotinas::SoDigitos(c, 4) || ini.size() != 2 || fim.size() != 2)
        return {};
    if (fim == QLatin1String("EX")) {
        if (c.front() != u'7')
            return recusa(519, QStringLiteral("Erro! O CFOP %1 não serve a uma prestação que termina no exterior (de "
                                              "%2 para EX): informe no campo \"CFOP\" um CFOP iniciado por 7")
                                   .arg(c, ini) + salve);
        return {};
    }
    if (ini != QLatin1String("EX")) {
        const bool dentro = ini == fim;
        if (c.front() != (dentro ? u'5' : u'6'))
            return recusa(519, (dentro ? QStringLiteral("Erro! O CFOP %1 não serve a uma prestação dentro do estado (de "
                                                        "%2 para %3): informe no campo \"CFOP\" um CFOP iniciado por 5")
                                       : QStringLiteral("Erro! O CFOP %1 não serve a uma prestação entre estados (de %2 "
                                                        "para %3): informe no campo \"CFOP\" um CFOP iniciado por 6"))
                                       .arg(c, ini, fim) + salve);
        const bool iniciadaFora = c == QLatin1String("5932") || c == QLatin1String("6932");
        if (!ufEmit.isEmpty() && ini == ufEmit && iniciadaFora)
            return recusa(908, QStringLiteral("Erro! A prestação começa em %1, o estado do emitente: o CFOP %2 é só da "
                                              "prestação iniciada em outro estado. Informe no campo \"CFOP\" o CFOP do "
                                              "serviço prestado")
                                   .arg(ini, c) + salve);
        if (!ufEmit.isEmpty() && ini != ufEmit && !iniciadaFora)
            return recusa(524, QStringLiteral("Erro! A prestação começa em %1, fora do estado do emitente (%2): o campo "
                                              "\"CFOP\" deve ser 5932 (dentro do estado) ou 6932 (entre estados), não "
                                              "%3. Informe %4 no campo \"CFOP\"")
                                   .arg(ini, ufEmit, c, dentro ? QStringLiteral("5932") : QStringLiteral("6932")) + salve);
    }
    return {};
}

bool CfopDeCte(const QString& cfop)
{
    static const QSet<QString> validos = {
        "1206", "2206", "3206", "5206", "6206", "7206",                                  // annulments
        "5351", "5352", "5353", "5354", "5355", "5356", "5357", "5359", "5360", "5932", "5949",  // within the state
        "6351", "6352", "6353", "6354", "6355", "6356", "6357", "6359", "6360", "6932", "6949",  // across states
        "7358", "7949",                                                                  // abroad
        "5601", "5602", "5603", "5605", "5606", "6603",                                  // ICMS credits
    };
    return validos.contains(cfop.trimmed());
}

QString RecusaRntrcDoPrestador(const QString& tpEmit, const QString& rntrc)
{
    if (tpEmit.trimmed().left(1) != QLatin1String("1") || !rntrc.trimmed().isEmpty())
        return {};
    return QStringLiteral("Erro! O emitente prestador de serviço de transporte (\"Tp.Emitente\" 1) informa no MDF-e o "
                          "seu \"RNTRC\", que está em branco: informe o RNTRC (8 dígitos) e salve o MDF-e novamente.");
}

QString RecusaResponsavelSeguro(const QString& respSeg, const QString& documento)
{
    if (respSeg.trimmed().left(1) != QLatin1String("2") || !detail::Digitos(documento).isEmpty())
        return {};
    return QStringLiteral("Erro! O responsável pelo seguro é o contratante (\"Resp.Seguro\" 2 - Contratante), mas "
                          "\"Cnpj.Resp.Seg.\" está em branco: informe o CNPJ ou CPF do contratante e salve o MDF-e "
                          "novamente.");
}

QString RecusaCteDeOutroEmitente(const QString& chave, const QString& cnpjEmitente, const QString& caixa)
{
    const QString k = chave.trimmed(), cnpj = detail::DocumentoXml(cnpjEmitente);
    if (!saida::FormaChaveAcesso(k) || cnpj.size() != 14 || k.mid(6, 14) == cnpj)
        return {};
    return QStringLiteral("Erro! A chave de acesso %1 em %2 é de um CT-e de outro emitente (CNPJ %3): só se complementa "
                          "um CT-e emitido pela própria empresa (CNPJ %4). Corrija a chave e tente novamente.")
        .arg(k, caixa, k.mid(6, 14), cnpj);
}

QString RecusaTipoServico(const QString& tipo)
{
    const QString t = tipo.trimmed().left(1);
    if (t != QLatin1String("1") && t != QLatin1String("2") && t != QLatin1String("3"))
        return {};
    return QStringLiteral("Erro! \"Tipo Serviço\" %1 exige os documentos anteriores do transporte (os do "
                          "transportador contratante), que este CT-e não tem onde informar: a SEFAZ recusaria o CT-e. "
                          "Escolha \"0 - Normal\" em \"Tipo Serviço\" e salve o CT-e novamente (\"F7 Salvar\").")
        .arg(t == QLatin1String("1") ? QStringLiteral("\"1 - SubContratação\"") : t);
}

QString RecusaCteSemDocumentos(const QString& finalidade, const QString& tipoServico, qsizetype documentos)
{
    if (finalidade.trimmed().left(1) != QLatin1String("0") || tipoServico.trimmed().left(1) != QLatin1String("0") ||
        documentos > 0)
        return {};
    return QStringLiteral("Erro! O CT-e normal não relaciona nenhuma NF-e transportada: informe a chave de acesso de "
                          "cada NF-e da carga em \"Notas Fiscais - Chave de aceso\" (\"Incluir\") e tente novamente.");
}

QString RepeteDigitos(const QStringList& valores)
{
    QSet<QString> vistos;
    for (const QString& v : valores) {
        const QString d = detail::DocumentoXml(v);
        if (d.isEmpty())
            continue;
        if (vistos.contains(d))
            return v.trimmed();
        vistos.insert(d);
    }
    return {};
}

const QStringList& UfsVizinhas(const QString& uf)
{
    // Each state with the states it shares a border with.
    static const QHash<QString, QStringList> vizinhas = {
        {QStringLiteral("AC"), {"AM", "RO"}},
        {QStringLiteral("AL"), {"BA", "PE", "SE"}},
        {QStringLiteral("AM"), {"AC", "MT", "PA", "RO", "RR"}},
        {QStringLiteral("AP"), {"PA"}},
        {QStringLiteral("BA"), {"AL", "ES", "GO", "MG", "PE", "PI", "SE", "TO"}},
        {QStringLiteral("CE"), {"PB", "PE", "PI", "RN"}},
        {QStringLiteral("DF"), {"GO", "MG"}},
        {QStringLiteral("ES"), {"BA", "MG", "RJ"}},
        {QStringLiteral("GO"), {"BA", "DF", "MG", "MS", "MT", "TO"}},
        {QStringLiteral("MA"), {"PA", "PI", "TO"}},
        {QStringLiteral("MG"), {"BA", "DF", "ES", "GO", "MS", "RJ", "SP"}},
        {QStringLiteral("MS"), {"GO", "MG", "MT", "PR", "SP"}},
        {QStringLiteral("MT"), {"AM", "GO", "MS", "PA", "RO", "TO"}},
        {QStringLiteral("PA"), {"AM", "AP", "MA", "MT", "RR", "TO"}},
        {QStringLiteral("PB"), {"CE", "PE", "RN"}},
        {QStringLiteral("PE"), {"AL", "BA", "CE", "PB", "PI"}},
        {QStringLiteral("PI"), {"BA", "CE", "MA", "PE", "TO"}},
        {QStringLiteral("PR"), {"MS", "SC", "SP"}},
        {QStringLiteral("RJ"), {"ES", "MG", "SP"}},
        {QStringLiteral("RN"), {"CE", "PB"}},
        {QStringLiteral("RO"), {"AC", "AM", "MT"}},
        {QStringLiteral("RR"), {"AM", "PA"}},
        {QStringLiteral("RS"), {"SC"}},
        {QStringLiteral("SC"), {"PR", "RS"}},
        {QStringLiteral("SE"), {"AL", "BA"}},
        {QStringLiteral("SP"), {"MG", "MS", "PR", "RJ"}},
        {QStringLiteral("TO"), {"BA", "GO", "MA", "MT", "PA", "PI"}},
    };
    static const QStringList nenhuma;
    const auto it = vizinhas.constFind(uf.trimmed().toUpper());
    return it == vizinhas.cend() ? nenhuma : *it;
}

QString RecusaPercurso(const QStringList& estrada)
{
    QStringList ufs;
    for (const QString& uf : estrada)
        if (!uf.trimmed().isEmpty())
            ufs << uf.trimmed().toUpper();
    for (qsizetype i = 0; i + 1 < ufs.size(); ++i) {
        const QString &a = ufs.at(i), &b = ufs.at(i + 1);
        if (a == b || a == QLatin1String("EX") || b == QLatin1String("EX"))
            continue;
        // A state outside the table is no state: the schema names it.
        if (UfsVizinhas(a).isEmpty() || UfsVizinhas(b).isEmpty() || UfsVizinhas(a).contains(b))
            continue;
        return QStringLiteral("Erro! No percurso %1, %2 e %3 não fazem divisa: informe na \"UF Percurso\", em ordem, "
                              "os estados por onde a carga passa entre %2 e %3, e salve o MDF-e novamente.")
            .arg(ufs.join(QStringLiteral(", ")), a, b);
    }
    return {};
}

const std::vector<RegraPedido>& RegrasTransporte()
{
    using namespace regras_transporte_apoio;
    auto parte = [](const char* nome) { return Fixa(QStringLiteral("\"CPF/CNPJ\" do ") + QString::fromUtf8(nome)); };
    const QString documentos = QStringLiteral("\"Notas Fiscais - Chave de aceso\"");
    static const std::vector<RegraPedido> regras = {
        // CT-e: the issuer, the parties (a party abroad goes without a document), the keys carried.
        Documento(207, "CTe", ".//emit", "CNPJ", Fixa(kEmitente)),
        Documento(415, "CTe", ".//rem", "CNPJ", parte("Remetente"), true),
        Documento(416, "CTe", ".//rem", "CPF", parte("Remetente")),
        Documento(208, "CTe", ".//dest", "CNPJ", parte("Destinatário"), true),
        Documento(237, "CTe", ".//dest", "CPF", parte("Destinatário")),
        Documento(428, "CTe", ".//exped", "CNPJ", parte("Expedidor"), true),
        Documento(429, "CTe", ".//exped", "CPF", parte("Expedidor")),
        Documento(436, "CTe", ".//receb", "CNPJ", parte("Recebedor"), true),
        Documento(437, "CTe", ".//receb", "CPF", parte("Recebedor")),
        Documento(444, "CTe", ".//toma4", "CNPJ", parte("Tomador"), true),
        Documento(445, "CTe", ".//toma4", "CPF", parte("Tomador")),
        Chaves(591, "CTe", ".//infDoc/infNFe/chave", QStringLiteral("55"),
               [documentos](int linha) { return QStringLiteral("%1, linha %2,").arg(documentos).arg(linha); }, true),
        Chaves(605, "CTe", ".//infDoc/infNFe/chave", QStringLiteral("55"),
               [documentos](int linha) { return QStringLiteral("%1, linha %2,").arg(documentos).arg(linha); }),
        Chaves(236, "CTe", ".//infCteComp/chCTe", QStringLiteral("57"),
               CaixaFixa(QStringLiteral("\"Chave de Acesso\" do CTe Complemento"))),
        Cfop(519),
        Cfop(524),
        Cfop(908),
        Cfop(676),
        NoRelogio(212, "CTe", ".//ide/dhEmi", QStringLiteral("A emissão do CT-e")),
        NaoAtrasada(228, "CTe", ".//ide/dhEmi", 168, QStringLiteral("A emissão do CT-e"),
                    QStringLiteral("Informe em \"Emissão\" a data de hoje e salve o CT-e novamente (\"F7 Salvar\", que "
                                   "refaz a chave).")),
        IeDoEmitente("CTe", QStringLiteral("CT-e")),
        RegraQrCodeCte(850),
        RegraQrCodeCte(851),
        RegraQrCodeCte(852),
        RegraQrCodeCte(854),
        {670, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             const QString serie = Texto(r, ".//ide/serie");
             if (!rotinas::SoDigitos(serie) || serie.toInt() < 890 || serie.toInt() > 899)
                 return QString();
             return QStringLiteral("Erro! A série %1 do CT-e é reservada (890 a 899): informe outra série em "
                                   "CteSerie.txt e tente novamente.")
                 .arg(serie);
         }},
        // The taker of another role (toma4) is not a party of the CT-e by its document and IE.
        {799, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             const xml::Node toma = r.SelectSingleNode(QStringLiteral(".//toma4"));
             if (toma.isNull())
                 return QString();
             auto par = [](const xml::Node& g) {
                 const QString doc = g.child(QStringLiteral("CNPJ")).isNull() ? g.child(QStringLiteral("CPF")).text()
                                                                              : g.child(QStringLiteral("CNPJ")).text();
                 return detail::DocumentoXml(doc) + u'/' + g.child(QStringLiteral("IE")).text().trimmed().toUpper();
             };
             const QString tomador = par(toma);
             const std::pair<const char*, const char*> partes[] = {
                 {".//rem", "remetente"}, {".//dest", "destinatário"}, {".//exped", "expedidor"}, {".//receb", "recebedor"}};
             for (const auto& [caminho, nome] : partes) {
                 const xml::Node g = r.SelectSingleNode(QString::fromLatin1(caminho));
                 if (!g.isNull() && par(g) == tomador)
                     return QStringLiteral("Erro! O tomador \"2 - Outros\" tem o documento e a IE do %1 (%2): escolha "
                                           "o %1 como tomador e salve o CT-e novamente (\"F7 Salvar\" e \"F8 Salvar\").")
                         .arg(QString::fromUtf8(nome), tomador);
             }
             return QString();
         }},
        // The CT-e's own key; the taker among the parties; each municipality in its state.
        ChavePropria(253, "CTe", "infCte", "CTe", "57", "nCT", "cCT", QStringLiteral("CT-e"), kF7),
        ChavePropria(227, "CTe", "infCte", "CTe", "57", "nCT", "cCT", QStringLiteral("CT-e"), kF7),
        TomadorPresente(460, "0", ".//rem", "remetente"),
        TomadorPresente(461, "1", ".//exped", "expedidor"),
        TomadorPresente(462, "2", ".//receb", "recebedor"),
        TomadorPresente(463, "3", ".//dest", "destinatário"),
        Municipio(712, "CTe", ".//emit/enderEmit", "cMun", "UF", QStringLiteral("\"Cód.IBGE\" do cadastro da empresa (emitente)")),
        Municipio(418, "CTe", ".//rem/enderReme", "cMun", "UF", QStringLiteral("\"Cód.IBGE\" do Remetente")),
        Municipio(424, "CTe", ".//dest/enderDest", "cMun", "UF", QStringLiteral("\"Cód.IBGE\" do Destinatário")),
        Municipio(431, "CTe", ".//exped/enderExped", "cMun", "UF", QStringLiteral("\"Cód.IBGE\" do Expedidor")),
        Municipio(439, "CTe", ".//receb/enderReceb", "cMun", "UF", QStringLiteral("\"Cód.IBGE\" do Recebedor")),
        Municipio(447, "CTe", ".//toma4/enderToma", "cMun", "UF", QStringLiteral("\"Cód.IBGE\" do Tomador")),
        Municipio(493, "CTe", ".//ide", "cMunEnv", "UFEnv", QStringLiteral("\"Local Emissão\"")),
        Municipio(456, "CTe", ".//ide", "cMunIni", "UFIni", QStringLiteral("\"Local Inicio do Frete\"")),
        Municipio(414, "CTe", ".//ide", "cMunFim", "UFFim", QStringLiteral("\"Local Termino do Frete\"")),
        // The CT-e complemented is the issuer's own; none complemented twice in one complement.
        {269, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             const QString emitente = Texto(r, ".//emit/CNPJ");
             for (const QString& k : Textos(r, QStringLiteral(".//infCteComp/chCTe")))
                 if (const QString recusa = RecusaCteDeOutroEmitente(k, emitente, QStringLiteral("\"Chave de Acesso\" do CTe Complemento"));
                     !recusa.isEmpty())
                     return recusa;
             return QString();
         }},
        Repetidos(907, "CTe", ".//infCteComp/chCTe",
                  QStringLiteral("Erro! A chave de acesso %1 está duas vezes em \"Chave de Acesso\" do CTe Complemento: "
                                 "cada CT-e é complementado uma só vez. Exclua a linha repetida e tente novamente.")),
        Repetidos(527, "CTe", ".//infDoc/infNFe/chave",
                  QStringLiteral("Erro! A chave de acesso %1 está duas vezes em \"Notas Fiscais - Chave de aceso\": "
                                 "cada NF-e entra uma só vez no CT-e. Exclua a linha repetida e tente novamente.")),
        // A normal service carries its documents, no more than the layout's 2000.
        {693, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             if (r.SelectSingleNode(QStringLiteral(".//infCTeNorm")).isNull())
                 return QString();
             return RecusaCteSemDocumentos(Texto(r, ".//ide/tpCTe"), Texto(r, ".//ide/tpServ"),
                                           qsizetype(r.SelectNodes(QStringLiteral(".//infCTeNorm/infDoc/*")).size()));
         }},
        {601, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             const auto documentos = r.SelectNodes(QStringLiteral(".//infDoc/*")).size();
             if (documentos <= 2000)
                 return QString();
             return QStringLiteral("Erro! O CT-e relaciona %1 documentos em \"Notas Fiscais - Chave de aceso\", mais "
                                   "que os 2000 que um CT-e leva: divida a carga em mais de um CT-e e tente novamente.")
                 .arg(documentos);
         }},
        // The indicator of the taker's state registration against the registration written.
        {481, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             const xml::Node toma = GrupoTomador(r);
             const QString ie = toma.child(QStringLiteral("IE")).text().trimmed();
             if (Texto(r, ".//ide/indIEToma") != QLatin1String("1") || toma.isNull() ||
                 (!ie.isEmpty() && ie.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) != 0))
                 return QString();
             return QStringLiteral("Erro! O tomador do serviço está como contribuinte do ICMS, mas vai sem inscrição "
                                   "estadual: informe a \"IE\" do tomador (ou ISENTO) e salve o CT-e novamente (\"F7 Salvar\").");
         }},
        {482, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             const xml::Node toma = GrupoTomador(r);
             const QString ie = toma.child(QStringLiteral("IE")).text().trimmed();
             if (Texto(r, ".//ide/indIEToma") != QLatin1String("2") || toma.isNull() ||
                 ie.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
                 return QString();
             return QStringLiteral("Erro! O tomador do serviço está como isento de inscrição estadual, mas a \"IE\" do "
                                   "tomador é \"%1\", não ISENTO: corrija a \"IE\" do tomador e salve o CT-e novamente (\"F7 Salvar\").")
                 .arg(ie);
         }},
        // The CT-e's own key is of model 57.
        {732, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             const QString id = r.SelectSingleNode(QStringLiteral(".//infCte")).attribute(QStringLiteral("Id"));
             const QString chave = id.mid(3);
             if (!id.startsWith(QLatin1String("CTe")) || !saida::FormaChaveAcesso(chave) || chave.mid(20, 2) == QLatin1String("57"))
                 return QString();
             return QStringLiteral("Erro! A chave de acesso %1 do CT-e é de um(a) %2 (modelo %3), não de um CT-e (modelo "
                                   "57). Salve o CT-e novamente (\"F7 Salvar\") para refazer a chave e tente novamente.")
                 .arg(chave, NomeModelo(chave.mid(20, 2)), chave.mid(20, 2));
         }},
        // Each municipality of the CT-e in the IBGE list.
        MunicipioExiste(713, "CTe", ".//emit/enderEmit/cMun", QStringLiteral("\"Cód.IBGE\" do cadastro da empresa (emitente)")),
        MunicipioExiste(532, "CTe", ".//rem/enderReme/cMun", QStringLiteral("\"Cód.IBGE\" do Remetente")),
        MunicipioExiste(533, "CTe", ".//dest/enderDest/cMun", QStringLiteral("\"Cód.IBGE\" do Destinatário")),
        MunicipioExiste(534, "CTe", ".//exped/enderExped/cMun", QStringLiteral("\"Cód.IBGE\" do Expedidor")),
        MunicipioExiste(535, "CTe", ".//receb/enderReceb/cMun", QStringLiteral("\"Cód.IBGE\" do Recebedor")),
        MunicipioExiste(536, "CTe", ".//toma4/enderToma/cMun", QStringLiteral("\"Cód.IBGE\" do Tomador")),
        MunicipioExiste(537, "CTe", ".//ide/cMunEnv", QStringLiteral("\"Local Emissão\"")),
        MunicipioExiste(541, "CTe", ".//ide/cMunIni", QStringLiteral("\"Local Inicio do Frete\"")),
        MunicipioExiste(542, "CTe", ".//ide/cMunFim", QStringLiteral("\"Local Termino do Frete\"")),
        // Subcontracting and redispatch carry the previous documents, which the system does not key.
        {521, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             if (r.SelectSingleNode(QStringLiteral(".//infCTeNorm")).isNull() ||
                 !r.SelectSingleNode(QStringLiteral(".//infCTeNorm/docAnt")).isNull())
                 return QString();
             return RecusaTipoServico(Texto(r, ".//ide/tpServ"));
         }},
        // The service's value: received no more than the total, the components adding up to it.
        {531, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             const qint64 total = Centavos(Texto(r, ".//vPrest/vTPrest")), receber = Centavos(Texto(r, ".//vPrest/vRec"));
             if (receber <= total)
                 return QString();
             return QStringLiteral("Erro! O valor a receber do CT-e (%1) é maior que o valor total do serviço "
                                   "(\"Vr.Total\" %2). Salve a aba de serviços (F8) e tente novamente.")
                 .arg(Reais(receber), Reais(total));
         }},
        {0, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             const auto comps = r.SelectNodes(QStringLiteral(".//vPrest/Comp/vComp"));
             if (comps.empty())
                 return QString();
             qint64 soma = 0;
             for (const xml::Node& c : comps)
                 soma += Centavos(c.text());
             const qint64 total = Centavos(Texto(r, ".//vPrest/vTPrest"));
             if (soma == total)
                 return QString();
             return QStringLiteral("Erro! Os componentes do frete (\"Composição do Frete\" com \"Out.Desp.\") somam "
                                   "%1, mas o \"Vr.Total\" do CT-e é %2. Confira os componentes e \"Out.Desp.\", salve "
                                   "a aba de serviços (F8) e tente novamente.")
                 .arg(Reais(soma), Reais(total));
         }},
        // The ICMS is the base times the rate (a cent of rounding apart).
        {675, QStringLiteral("CTe"),
         [](const xml::Node& r) {
             const xml::Node g = r.SelectSingleNode(QStringLiteral(".//imp/ICMS/ICMS00"));
             if (g.isNull())
                 return QString();
             const QString bc = g.child(QStringLiteral("vBC")).text(), aliquota = g.child(QStringLiteral("pICMS")).text();
             const qint64 valor = Centavos(g.child(QStringLiteral("vICMS")).text());
             const qint64 certo = std::llround(vb::RoundHalfUp(bc.toDouble() * aliquota.toDouble() / 100.0, 2) * 100.0);
             if (std::llabs(valor - certo) <= 1)
                 return QString();
             return QStringLiteral("Erro! O \"Valor ICMS\" do CT-e (%1) não é a base (%2) vezes a alíquota "
                                   "(\"Al.ICMS\" %3 %): deveria ser %4. Salve a aba de serviços (F8) e tente novamente.")
                 .arg(Reais(valor), Reais(Centavos(bc)), aliquota.trimmed(), Reais(certo));
         }},
        // CT-e events and queries: the issuer and the CT-e's key.
        Documento(627, "eventoCTe", ".//infEvento", "CNPJ", Fixa(kEmitente)),
        AutorDoEvento("eventoCTe", "chCTe", QStringLiteral("CT-e")),
        EventoDepoisDaEmissao("eventoCTe", "chCTe", QStringLiteral("CT-e")),
        NoRelogio(635, "eventoCTe", ".//infEvento/dhEvento", QStringLiteral("O evento do CT-e")),
        Chaves(236, "eventoCTe", ".//infEvento/chCTe", QStringLiteral("57"), CaixaFixa(QStringLiteral("\"Chave de Acesso\" do CT-e"))),
        // The correction letter corrects nothing the law it quotes forbids.
        {0, QStringLiteral("eventoCTe"),
         [](const xml::Node& r) {
             for (const xml::Node& i : r.SelectNodes(QStringLiteral(".//evCCeCTe/infCorrecao")))
                 if (const QString recusa = RecusaCorrecaoCte(i.child(QStringLiteral("grupoAlterado")).text(),
                                                              i.child(QStringLiteral("campoAlterado")).text());
                     !recusa.isEmpty())
                     return recusa;
             return QString();
         }},
        // What the program holds of its own CT-e: cancelled, its authorisation's protocol, its complements.
        DoRegistro(218, "CTe"),
        DoRegistro(520, "CTe"),
        DoRegistro(671, "CTe"),
        DoRegistro(218, "eventoCTe"),
        DoRegistro(222, "eventoCTe"),
        Chaves(236, "consSitCTe", ".//chCTe", QStringLiteral("57"), CaixaFixa(QStringLiteral("\"Chave de Acesso\" do CT-e consultado"))),

        // MDF-e: the issuer, the road group's parties, the insurance, the documents, the road.
        Documento(207, "MDFe", ".//emit", "CNPJ", Fixa(kEmitente)),
        Documento(210, "MDFe", ".//emit", "CPF", Fixa(kEmitente)),
        // The CIOT of a carrier's manifest, from its day (NT MDF-e 2026.001).
        {684, QStringLiteral("MDFe"), RecusaManifestoSemCiot, QStringLiteral("infCIOT")},
        Documento(716, "MDFe", ".//infCIOT", "CNPJ", Fixa(QStringLiteral("\"Cpf/Cnpj Resp. CIOT\" do pagamento"))),
        Documento(716, "MDFe", ".//infCIOT", "CPF", Fixa(QStringLiteral("\"Cpf/Cnpj Resp. CIOT\" do pagamento"))),
        Documento(732, "MDFe", ".//valePed/disp", "CNPJForn", Fixa(QStringLiteral("\"Fornecedor VP\""))),
        Documento(734, "MDFe", ".//valePed/disp", "CNPJPg", Fixa(QStringLiteral("\"Pagador VP\""))),
        Documento(734, "MDFe", ".//valePed/disp", "CPFPg", Fixa(QStringLiteral("\"Pagador VP\""))),
        Documento(717, "MDFe", ".//infContratante", "CNPJ", Fixa(QStringLiteral("\"Cnpj Contr/Tomador\""))),
        Documento(717, "MDFe", ".//infContratante", "CPF", Fixa(QStringLiteral("\"Cnpj Contr/Tomador\""))),
        Documento(727, "MDFe", ".//infPag", "CNPJ", Fixa(QStringLiteral("\"Cpf/Cnpj\" do Responsável pelo Pagamento"))),
        Documento(727, "MDFe", ".//infPag", "CPF", Fixa(QStringLiteral("\"Cpf/Cnpj\" do Responsável pelo Pagamento"))),
        Documento(728, "MDFe", ".//infPag/infBanc", "CNPJIPEF", Fixa(QStringLiteral("\"Cnpj Inst. Pagamento\" do pagamento"))),
        Documento(718, "MDFe", ".//veicTracao/prop", "CNPJ", ComNome(QStringLiteral("\"Cnpj/Cpf\" do proprietário do veículo"))),
        Documento(718, "MDFe", ".//veicTracao/prop", "CPF", ComNome(QStringLiteral("\"Cnpj/Cpf\" do proprietário do veículo"))),
        Documento(645, "MDFe", ".//veicTracao/condutor", "CPF", ComNome(QStringLiteral("\"Cpf Motorista\" do condutor"))),
        Documento(719, "MDFe", ".//veicReboque/prop", "CNPJ", ComNome(QStringLiteral("\"Cnpj/Cpf\" do proprietário do reboque"))),
        Documento(719, "MDFe", ".//veicReboque/prop", "CPF", ComNome(QStringLiteral("\"Cnpj/Cpf\" do proprietário do reboque"))),
        Documento(699, "MDFe", ".//seg/infResp", "CNPJ", Fixa(QStringLiteral("\"Cnpj.Resp.Seg.\""))),
        Documento(699, "MDFe", ".//seg/infResp", "CPF", Fixa(QStringLiteral("\"Cnpj.Resp.Seg.\""))),
        Documento(699, "MDFe", ".//seg/infSeg", "CNPJ", Fixa(QStringLiteral("\"Cnpj.Seguradora\""))),
        Chaves(604, "MDFe", ".//infMunDescarga/infNFe/chNFe", QStringLiteral("55"),
               CaixaFixa(QStringLiteral("\"Chave de Acesso da NF-e\" dos documentos do manifesto"))),
        Chaves(601, "MDFe", ".//infMunDescarga/infCTe/chCTe", QStringLiteral("57"),
               CaixaFixa(QStringLiteral("\"Chave de Acesso da NF-e\" (um CT-e) dos documentos do manifesto"))),
        NoRelogio(212, "MDFe", ".//ide/dhEmi", QStringLiteral("A emissão do MDF-e")),
        IeDoEmitente("MDFe", QStringLiteral("MDF-e")),
        // The instalments of the freight's payment: numbered in order, due from the issue on, each
        // no earlier than the one before (rules 735, 736, 737).
        {735, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             int n = 0;
             for (const xml::Node& p : r.SelectNodes(QStringLiteral(".//infPag/infPrazo"))) {
                 const QString numero = p.child(QStringLiteral("nParcela")).text().trimmed();
                 if (numero.toInt() != ++n)
                     return QStringLiteral("Erro! A parcela %1 do Pagamento do Frete tem o número %2: as parcelas são "
                                           "numeradas em ordem a partir de 001. Refaça as parcelas e tente novamente.")
                         .arg(n)
                         .arg(numero);
             }
             return QString();
         }},
        {736, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             const QDate emissao = QDate::fromString(Texto(r, ".//ide/dhEmi").left(10), Qt::ISODate);
             for (const xml::Node& p : r.SelectNodes(QStringLiteral(".//infPag/infPrazo"))) {
                 const QDate vencimento = QDate::fromString(p.child(QStringLiteral("dVenc")).text().trimmed(), Qt::ISODate);
                 if (emissao.isValid() && vencimento.isValid() && vencimento < emissao)
                     return QStringLiteral("Erro! A parcela %1 do Pagamento do Frete vence em %2, antes da emissão do "
                                           "MDF-e (%3). Corrija o vencimento e tente novamente.")
                         .arg(p.child(QStringLiteral("nParcela")).text().trimmed(),
                              vencimento.toString(QStringLiteral("dd/MM/yyyy")), emissao.toString(QStringLiteral("dd/MM/yyyy")));
             }
             return QString();
         }},
        {737, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             QDate anterior;
             for (const xml::Node& p : r.SelectNodes(QStringLiteral(".//infPag/infPrazo"))) {
                 const QDate vencimento = QDate::fromString(p.child(QStringLiteral("dVenc")).text().trimmed(), Qt::ISODate);
                 if (anterior.isValid() && vencimento.isValid() && vencimento < anterior)
                     return QStringLiteral("Erro! A parcela %1 do Pagamento do Frete vence em %2, antes da parcela "
                                           "anterior (%3): informe as parcelas na ordem dos vencimentos e tente novamente.")
                         .arg(p.child(QStringLiteral("nParcela")).text().trimmed(),
                              vencimento.toString(QStringLiteral("dd/MM/yyyy")), anterior.toString(QStringLiteral("dd/MM/yyyy")));
                 if (vencimento.isValid())
                     anterior = vencimento;
             }
             return QString();
         }},
        // The manifest's own key; its municipalities, each once and in its state; its counts.
        ChavePropria(253, "MDFe", "infMDFe", "MDFe", "58", "nMDF", "cMDF", QStringLiteral("MDF-e"), kSalvarMdfe),
        ChavePropria(227, "MDFe", "infMDFe", "MDFe", "58", "nMDF", "cMDF", QStringLiteral("MDF-e"), kSalvarMdfe),
        MunicipioExiste(408, "MDFe", ".//emit/enderEmit/cMun", QStringLiteral("\"Cód.IBGE\" do cadastro da empresa (emitente)")),
        MunicipioExiste(405, "MDFe", ".//ide/infMunCarrega/cMunCarrega", QStringLiteral("\"Local Carregamento\"")),
        MunicipioExiste(406, "MDFe", ".//infDoc/infMunDescarga/cMunDescarga",
                        QStringLiteral("\"Municipio de Descarga\" dos documentos")),
        Municipio(407, "MDFe", ".//emit/enderEmit", "cMun", "UF", QStringLiteral("\"Cód.IBGE\" do cadastro da empresa (emitente)")),
        Municipio(456, "MDFe", ".//ide/infMunCarrega", "cMunCarrega", ".//ide/UFIni",
                  QStringLiteral("\"Local Carregamento\""), true),
        Municipio(612, "MDFe", ".//infDoc/infMunDescarga", "cMunDescarga", ".//ide/UFFim",
                  QStringLiteral("\"Municipio de Descarga\" dos documentos"), true),
        {616, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             for (const xml::Node& m : r.SelectNodes(QStringLiteral(".//infDoc/infMunDescarga")))
                 if (m.child(QStringLiteral("infNFe")).isNull() && m.child(QStringLiteral("infCTe")).isNull() &&
                     m.child(QStringLiteral("infMDFeTransp")).isNull())
                     return QStringLiteral("Erro! O município de descarga %1 não tem nenhum documento (NF-e ou CT-e) "
                                           "no MDF-e: inclua o documento ou corrija o município e tente novamente.")
                         .arg(m.child(QStringLiteral("cMunDescarga")).text().trimmed());
             return QString();
         }},
        MunicipioUmaVez(685, ".//ide/infMunCarrega/cMunCarrega", QStringLiteral("\"Local Carregamento\"")),
        MunicipioUmaVez(680, ".//infDoc/infMunDescarga/cMunDescarga", QStringLiteral("\"Municipio de Descarga\"")),
        {667, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             if (r.SelectSingleNode(QStringLiteral(".//tot")).isNull())
                 return QString();  // the schema's
             const std::pair<const char*, const char*> contagens[] = {{".//tot/qNFe", ".//infMunDescarga/infNFe"},
                                                                      {".//tot/qCTe", ".//infMunDescarga/infCTe"}};
             for (const auto& [total, grupo] : contagens) {
                 const qsizetype documentos = qsizetype(r.SelectNodes(QString::fromLatin1(grupo)).size());
                 const QString declarado = Texto(r, total);
                 if (declarado.isEmpty() ? documentos == 0 : declarado.toLongLong() == documentos)
                     continue;
                 return QStringLiteral("Erro! O MDF-e declara %1 documento(s) em %2, mas relaciona %3. Salve o MDF-e "
                                       "novamente e tente outra vez.")
                     .arg(declarado.isEmpty() ? QStringLiteral("0") : declarado, QString::fromLatin1(total).mid(7))
                     .arg(documentos);
             }
             return QString();
         }},
        // Each document and each driver once; the documents the issuer type may carry.
        Repetidos(669, "MDFe", ".//infMunDescarga/infNFe/chNFe",
                  QStringLiteral("Erro! A chave de acesso %1 está duas vezes nos documentos do manifesto (\"Chave de "
                                 "Acesso da NF-e\"): cada NF-e entra uma só vez. Exclua a linha repetida e tente novamente.")),
        Repetidos(668, "MDFe", ".//infMunDescarga/infCTe/chCTe",
                  QStringLiteral("Erro! A chave de acesso %1 está duas vezes nos documentos do manifesto (\"Chave de "
                                 "Acesso da NF-e\", um CT-e): cada CT-e entra uma só vez. Exclua a linha repetida e tente "
                                 "novamente.")),
        Repetidos(577, "MDFe", ".//veicTracao/condutor/CPF",
                  QStringLiteral("Erro! O condutor de CPF %1 está duas vezes na lista de condutores (\"Cpf Motorista\"): "
                                 "cada condutor entra uma só vez. Exclua a linha repetida e tente novamente.")),
        DocumentoDoTipoEmitente(638, "1", ".//infMunDescarga/infNFe/chNFe",
                                QStringLiteral("Erro! Emitente prestador de serviço (\"Tp.Emitente\" 1) relaciona CT-e, "
                                               "não NF-e (chave %1): exclua as NF-e ou escolha \"Tp.Emitente\" 2 (carga "
                                               "própria).")),
        DocumentoDoTipoEmitente(639, "2", ".//infMunDescarga/infCTe/chCTe",
                                QStringLiteral("Erro! Emitente de carga própria (\"Tp.Emitente\" 2) relaciona NF-e, não "
                                               "CT-e (chave %1): exclua os CT-e ou escolha \"Tp.Emitente\" 1 (prestador "
                                               "de serviço).")),
        {663, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             QStringList estrada{Texto(r, ".//ide/UFIni")};
             for (const xml::Node& uf : r.SelectNodes(QStringLiteral(".//ide/infPercurso/UFPer")))
                 estrada << uf.text();
             estrada << Texto(r, ".//ide/UFFim");
             return RecusaPercurso(estrada);
         }},
        // The carrier's RNTRC, the insurance's responsible party, the kind of carrier.
        {688, QStringLiteral("MDFe"),
         [](const xml::Node& r) { return RecusaRntrcDoPrestador(Texto(r, ".//ide/tpEmit"), Texto(r, ".//rodo/infANTT/RNTRC")); }},
        // A carrier (tpEmit 1, or 3 for the global CT-e) on the road insures the cargo (698) and
        // names the insurer, its CNPJ, the policy and the endorsement (699); the schema lets each
        // of them out.
        {698, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             if (!SeguroObrigatorio(r) || NotaFiscalFacil(r) || !r.SelectSingleNode(QStringLiteral(".//seg")).isNull())
                 return QString();
             return QStringLiteral("Erro! O emitente prestador de serviço de transporte (\"Tp.Emitente\" %1) informa o "
                                   "seguro da carga, e o MDF-e vai sem ele: preencha \"Cnpj.Seguradora\", \"Nome Seg.\", "
                                   "\"No Apol.\" e \"No Averbação\" e salve o MDF-e novamente.")
                 .arg(Texto(r, ".//ide/tpEmit"));
         }},
        {699, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             if (!SeguroObrigatorio(r))
                 return QString();
             const std::pair<const char*, const char*> dados[] = {
                 {"infSeg/CNPJ", "\"Cnpj.Seguradora\""}, {"infSeg/xSeg", "\"Nome Seg.\""},
                 {"nApol", "\"No Apol.\""}, {"nAver", "\"No Averbação\""}};
             for (const xml::Node& seg : r.SelectNodes(QStringLiteral(".//seg")))
                 for (const auto& [caminho, caixa] : dados) {
                     // The endorsement is the one datum the Nota Fiscal Fácil may leave out.
                     if (NotaFiscalFacil(r) && !std::strcmp(caminho, "nAver"))
                         continue;
                     if (!rotinas::SemChave(seg.SelectSingleNode(QString::fromLatin1(caminho)).text()))
                         continue;
                     return QStringLiteral("Erro! O emitente prestador de serviço de transporte (\"Tp.Emitente\" %1) "
                                           "informa todos os dados do seguro da carga, e %2 está em branco: preencha-o "
                                           "e salve o MDF-e novamente.")
                         .arg(Texto(r, ".//ide/tpEmit"), QString::fromUtf8(caixa));
                 }
             return QString();
         }},
        {542, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             const xml::Node resp = r.SelectSingleNode(QStringLiteral(".//seg/infResp"));
             if (resp.isNull())
                 return QString();
             return RecusaResponsavelSeguro(resp.child(QStringLiteral("respSeg")).text(),
                                            resp.child(QStringLiteral("CNPJ")).text() + resp.child(QStringLiteral("CPF")).text());
         }},
        // The kind of carrier of a shop's own cargo: none when the tractor is the issuer's own
        // (rule 458), TAC when it is another's (rule 454).
        {458, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             const QString tipo = Texto(r, ".//ide/tpTransp");
             if (Texto(r, ".//ide/tpEmit") != QLatin1String("2") || tipo.isEmpty() || TracaoDeTerceiro(r))
                 return QString();
             return QStringLiteral("Erro! Emitente de carga própria (\"Tp.Emitente\" 2) com veículo próprio não informa "
                                   "o tipo de transportador (\"Tp.Transp.\" %1): informe o proprietário do veículo "
                                   "(\"Informar Proprietário\") se ele é de terceiro, ou salve o MDF-e novamente.")
                 .arg(tipo);
         }},
        {454, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             const QString tipo = Texto(r, ".//ide/tpTransp");
             if (Texto(r, ".//ide/tpEmit") != QLatin1String("2") || !TracaoDeTerceiro(r) || tipo == QLatin1String("2"))
                 return QString();
             return QStringLiteral("Erro! Emitente de carga própria (\"Tp.Emitente\" 2) com veículo de outro proprietário: "
                                   "o tipo de transportador é TAC. Escolha \"2 - TAC\" em \"Tp.Transp.\" e salve o MDF-e "
                                   "novamente.");
         }},
        // A full load (one document) of a carrier, or of a shop's own cargo on a truck of another
        // owner (the kind of carrier named): the authority requires the predominant product's NCM
        // (301) and the payment of the freight (302).
        {301, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             const QString quem = CargaLotacao(r);
             if (quem.isEmpty() || !Texto(r, ".//prodPred/NCM").isEmpty())
                 return QString();
             return QStringLiteral("Erro! MDF-e de carga lotação (um só documento) %1 sem o NCM do produto predominante: "
                                   "informe a \"Descrição do Produto Predominante\" e o seu \"NCM\" e salve o MDF-e "
                                   "novamente.")
                 .arg(quem);
         }},
        {302, QStringLiteral("MDFe"),
         [](const xml::Node& r) {
             const QString quem = CargaLotacao(r);
             if (quem.isEmpty() || !r.SelectSingleNode(QStringLiteral(".//rodo/infANTT/infPag")).isNull())
                 return QString();
             return QStringLiteral("Erro! MDF-e de carga lotação (um só documento) %1 sem as informações do pagamento do "
                                   "frete: informe quem paga, os componentes e a forma de pagamento em \"Pagamento do "
                                   "Frete\" e tente novamente.")
                 .arg(quem);
         }},
        // MDF-e events and queries.
        Documento(627, "eventoMDFe", ".//infEvento", "CNPJ", Fixa(kEmitente)),
        AutorDoEvento("eventoMDFe", "chMDFe", QStringLiteral("MDF-e")),
        EventoDepoisDaEmissao("eventoMDFe", "chMDFe", QStringLiteral("MDF-e")),
        NoRelogio(635, "eventoMDFe", ".//infEvento/dhEvento", QStringLiteral("O evento do MDF-e")),
            // The closing's municipality (the company's): in the IBGE list and in the state the event names.
        MunicipioExiste(714, "eventoMDFe", ".//evEncMDFe/cMun",
                        QStringLiteral("\"Cód.IBGE\" do cadastro da empresa (município do encerramento)")),
        {614, QStringLiteral("eventoMDFe"),
         [](const xml::Node& r) {
             const QString codigo = Texto(r, ".//evEncMDFe/cMun"), uf = Texto(r, ".//evEncMDFe/cUF");
             if (!rotinas::SoDigitos(codigo, 7) || uf.isEmpty() || codigo.left(2) == uf)
                 return QString();
             return QStringLiteral("Erro! O código de município %1 do encerramento (\"Cód.IBGE\" do cadastro da "
                                   "empresa) é de %2, mas a UF do encerramento é %3. Corrija o município e tente "
                                   "novamente.")
                 .arg(codigo, tabibge::SiglaUF(codigo.left(2)), tabibge::SiglaUF(uf));
         }},
        Chaves(236, "eventoMDFe", ".//infEvento/chMDFe", QStringLiteral("58"), CaixaFixa(QStringLiteral("\"Chave de Acesso\" do MDF-e"))),
        // What the program holds of its own manifests: cancelled, closed, its protocol, the open ones.
        DoRegistro(611, "MDFe"),
        DoRegistro(686, "MDFe"),
        DoRegistro(673, "MDFe"),
        DoRegistro(677, "MDFe"),
        DoRegistro(218, "eventoMDFe"),
        DoRegistro(609, "eventoMDFe"),
        DoRegistro(222, "eventoMDFe"),
        Chaves(236, "consSitMDFe", ".//chMDFe", QStringLiteral("58"), CaixaFixa(QStringLiteral("\"Chave de Acesso\" do MDF-e consultado"))),
    };
    return regras;
}

QString RecusaManifestoSemCiot(const xml::Node& raiz)
{
    const xml::Node inf = raiz.child(QStringLiteral("infMDFe"));
    const xml::Node ide = inf.child(QStringLiteral("ide"));
    if (ide.child(QStringLiteral("modal")).text() != QLatin1String("1"))
        return {};
    const QString tpEmit = ide.child(QStringLiteral("tpEmit")).text();
    const bool exige = tpEmit == QLatin1String("1") || tpEmit == QLatin1String("3") ||
                       (tpEmit == QLatin1String("2") && !ide.child(QStringLiteral("tpTransp")).isNull());
    if (!exige || !raiz.SelectSingleNode(QStringLiteral(".//rodo/infANTT/infCIOT")).isNull())
        return {};
    return QStringLiteral("Erro! O MDF-e rodoviário %1 deve informar o CIOT: a SEFAZ recusa o manifesto sem ele em "
                          "documentos de %2 em diante (%3). Informe o CIOT e o CPF/CNPJ de quem o gerou ao transmitir, "
                          "ou no Pagamento do Frete, e transmita novamente.")
        .arg(tpEmit == QLatin1String("2") ? QStringLiteral("de carga própria em veículo de terceiro (tpTransp informado)")
                                          : QStringLiteral("de emitente tipo %1").arg(tpEmit),
             InicioDaRegra(QStringLiteral("MDFe"), QStringLiteral("infCIOT"), DiaDoPedido(raiz))
                 .toString(QStringLiteral("dd/MM/yyyy")),
             FonteDaRegra(QStringLiteral("MDFe"), QStringLiteral("infCIOT")).section(u':', 0, 0).trimmed());
}

bool ManifestoPedeCiot(const xml::Node& raiz)
{
    return RegraEmVigor(QStringLiteral("MDFe"), QStringLiteral("infCIOT"), DiaDoPedido(raiz)) &&
           !RecusaManifestoSemCiot(raiz).isEmpty();
}

}  // namespace nfe
