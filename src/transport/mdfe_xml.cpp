// The MDF-e request: frame, identification, issuer, documents by unloading municipality,
// insurance, predominant product, totals and additional information. The road modal group is
// in mdfe_rodo.cpp.
#include "transport/mdfe_xml.h"
#include "shell/inscricao_estadual.h"
#include "transport/mdfe_xml_interno.h"

#include "nfe/esquema_pedido.h"
#include "nfe/monitor_pastas.h"
#include "platform/digesto_xml.h"
#include "platform/fs.h"
#include "platform/xml.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "transport/manifesto.h"
#include "transport/mdfe_pagamento.h"
#include "shell/variaveis.h"
#include "transport/estado_mdfe.h"

#include <algorithm>
#include <cmath>

namespace mdfe {

bool detail::GravaPedidoXml(const QString& caminho, const QByteArray& xml, QString* erro, const QString& modo)
{
    const QString pasta = caminho.left(caminho.lastIndexOf(u'/') + 1);
    if (!fs::FolderExists(pasta))
        fs::CreateFolder(pasta, true);
    transporte::ConfereRegistros();
    if (const QString recusa = modo == QLatin1String("S") ? QString() : nfe::RecusaEsquema(xml); !recusa.isEmpty()) {
        *erro = recusa;
        return false;
    }
    if (text::WriteFileAtomic(caminho, xml))
        return true;
    *erro = QStringLiteral("Erro! Não foi possível gravar o arquivo ") + caminho + QStringLiteral(" !");
    return false;
}

namespace {
const QString kNamespace = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");
}

QString ArquivoPedido(const QString& chave) { return chave + QStringLiteral("-mdfe.xml"); }
QString ArquivoResposta(const QString& chave) { return chave + QStringLiteral("-pro-rec.xml"); }
QString ArquivoErroResposta(const QString& chave) { return chave + QStringLiteral("-pro-rec.err"); }
QString ArquivoAutorizado(const QString& chave) { return chave + QStringLiteral("-procMDFe.xml"); }

QString PastaMesAutorizados(const QDate& emissao)
{
    return fs::Folder(Var.PastaAutorizados) + emissao.toString(QStringLiteral("MMyyyy"));
}

QString TextoContagem(int segundos)
{
    return QStringLiteral("Aguarde... ") + QString::number(segundos) + QStringLiteral(" Segundos....");
}

QString DestinoPorModo(const QString& modo, const QString& arquivo, const QString& pastaRecupera)
{
    if (modo == QLatin1String("N"))
        return fs::Folder(Var.PastaEnvio) + arquivo;
    if (modo == QLatin1String("S"))
        return fs::Folder(Var.PastaPrograma) + QStringLiteral("Temp/") + arquivo;
    if (modo == QLatin1String("R"))
        return fs::Folder(pastaRecupera) + arquivo;
    return {};
}

QString DestinoPedido(const QString& modo, const QString& chave)
{
    return DestinoPorModo(modo, ArquivoPedido(chave), fs::Folder(Var.PastaEnviados) + QStringLiteral("emprocessamento/"));
}

namespace detail {

QDate Data(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
}

bool Vazio(const QVariant& v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }

QString Aparado(const QVariant& v) { return Vazio(v) ? QString() : vb::Trim(v.toString()); }

bool Numerico(const QVariant& v) { return !Vazio(v) && vb::IsNumeric(v.toString().trimmed()); }

QString Inteiro(const QVariant& v, int digitos)
{
    if (!Numerico(v))
        return Vazio(v) ? QString() : v.toString();
    const double n = vb::RoundHalfUp(vb::CDbl(v.toString().trimmed()), 0);
    const QString s = QString::number(std::fabs(n), 'f', 0).rightJustified(digitos, u'0');
    return n < 0 ? QStringLiteral("-") + s : s;
}

std::vector<Linha> Linhas(db::Database& banco, const QString& sql, const QVariantList& params)
{
    std::vector<Linha> out;
    for (auto rs = banco.OpenRecordset(sql, params); !rs.Eof(); rs.MoveNext()) {
        Linha l;
        for (int i = 0; i < rs.FieldCount(); ++i)
            l.insert(rs.FieldName(i).toLower(), rs[i].value());
        out.push_back(std::move(l));
    }
    return out;
}

EscritorMdfe::EscritorMdfe(db::Database& banco, const PedidoMdfe& p) : banco_(banco), p_(p) {}

QString EscritorMdfe::Fuso() const
{
    return p_.horarioVerao.trimmed() == QLatin1String("0") ? QStringLiteral("-03:00") : QStringLiteral("-02:00");
}

std::vector<Linha> EscritorMdfe::Proprietarios(const QString& tipo)
{
    return Linhas(banco_,
                  QStringLiteral("select * from MDFPropV where serie = ? and mdfnr = ? and substr(tpveic, 1, 1) = ? "
                                 "order by seq"),
                  {p_.serie, p_.numero, tipo});
}

QByteArray EscritorMdfe::Monta()
{
    const auto cab = Linhas(banco_, QStringLiteral("select * from mdf where serie = ? and mdfnr = ?"), {p_.serie, p_.numero});
    if (cab.empty())
        throw Recusa{QStringLiteral("Erro! MDF-e inexistente!")};
    cab_ = cab.front();
    const auto emp = Linhas(banco_, QStringLiteral("select * from empresa limit 1"), {});
    if (!emp.empty())
        emp_ = emp.front();
    chave_ = CabTexto("Chave");
    if (!nfe::ChaveValida(chave_))
        throw Recusa{QStringLiteral("Erro! Chave de acesso do MDF-e inválida! Salve o MDF-e novamente.")};
    {
        QVariantMap cabecalho;
        for (auto it = cab_.cbegin(); it != cab_.cend(); ++it)
            cabecalho.insert(it.key(), it.value());
        if (const auto recusa = ConfereRegras(banco_, p_.serie, p_.numero, cabecalho))
            throw Recusa{recusa->mensagem};
        pagamento_ = LePagamento(banco_, p_.serie, p_.numero);
    }

    x_.Linha(1, u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");
    x_.Linha(1, QStringLiteral("<MDFe xmlns=\"") + kNamespace + QStringLiteral("\">"));
    x_.Linha(5, QStringLiteral("<infMDFe Id=\"MDFe") + chave_ + QStringLiteral("\"  versao=\"3.00\">"));
    GeraIde();
    GeraGrupoEmit();
    GeraRodo();
    GeraInfDoc();
    GeraSeg();
    GeraProdPred();
    GeraTot();
    if (!CabTexto("obs").isEmpty()) {
        x_.Linha(10, u"<infAdic>");
        x_.Texto(15, u"infCpl", CabTexto("obs"));
        x_.Linha(10, u"</infAdic>");
    }
    x_.Linha(5, u"</infMDFe>");
    x_.Linha(5, u"</MDFe>");
    return x_.bytes();
}

void EscritorMdfe::GeraIde()
{
    const QString tpemit = Inteiro(Cab("tpemit"), 1);
    x_.Linha(10, u"<ide>");
    x_.Texto(15, u"cUF", emp_.value(QStringLiteral("cduf")).toString());
    x_.Texto(15, u"tpAmb", p_.ambiente);
    x_.Texto(15, u"tpEmit", tpemit);
    // The kind of carrier is named only when the tractor is not the issuer's own (its owner
    // another CPF or CNPJ): a carrier's kind, or for a shop's own cargo the TAC the authority
    // requires there (rules 454, 458).
    const auto donos = Proprietarios(QStringLiteral("T"));
    const bool deTerceiro = !donos.empty() && rotinas::TiraMascara(Aparado(donos.front().value(QStringLiteral("cpf")))) !=
                                                  rotinas::TiraMascara(Emp("cpf"));
    if ((tpemit == QLatin1String("1") || tpemit == QLatin1String("2")) && deTerceiro) {
        // A manifest stored before the kind was kept takes the window's first choice, TAC.
        const QString tipo = Inteiro(Cab("tptransp"), 1);
        x_.Texto(15, u"tpTransp", tipo.isEmpty() ? QStringLiteral("2") : tipo);
    }
    x_.Texto(15, u"mod", QStringLiteral("58"));
    x_.Texto(15, u"serie", p_.serie);
    x_.Texto(15, u"nMDF", p_.numero);
    x_.Texto(15, u"cMDF", chave_.mid(35, 8));
    x_.Texto(15, u"cDV", chave_.mid(43, 1));
    x_.Texto(15, u"modal", QStringLiteral("1"));
    const QDate dte = Data(Cab("dte"));
    x_.Texto(15, u"dhEmi", dte.toString(QStringLiteral("yyyy-MM-dd")) + u'T' + p_.agora.toString(QStringLiteral("HH:mm:ss")) + Fuso());
    x_.Texto(15, u"tpEmis", QStringLiteral("1"));
    x_.Texto(15, u"procEmi", QStringLiteral("0"));
    x_.Texto(15, u"verProc", QStringLiteral("1.0"));
    const QString ufini = Aparado(Cab("ufini"));
    const QString cidini = Cab("cidini").toString();
    x_.Texto(15, u"UFIni", ufini.mid(2, 2));
    x_.Texto(15, u"UFFim", Aparado(Cab("ufdesc")).mid(2, 2));
    x_.Linha(20, u"<infMunCarrega>");
    x_.Texto(25, u"cMunCarrega", ufini.left(2) + cidini.left(5));
    x_.Texto(25, u"xMunCarrega", vb::Trim(cidini.mid(5, 50)));
    x_.Linha(20, u"</infMunCarrega>");
    // The states crossed between the loading and the unloading state.
    for (const QString& sigla : UfsDoPercurso(banco_, p_.serie, p_.numero, ufini.mid(2, 2), Aparado(Cab("ufdesc")).mid(2, 2))) {
        x_.Linha(20, u"<infPercurso>");
        x_.Texto(25, u"UFPer", sigla);
        x_.Linha(20, u"</infPercurso>");
    }
    x_.Texto(20, u"dhIniViagem",
             Data(Cab("dtv")).toString(QStringLiteral("yyyy-MM-dd")) + u'T' + HoraInicioViagem() + Fuso());
    x_.Linha(10, u"</ide>");
}

QString EscritorMdfe::HoraInicioViagem() const
{
    const auto h = vb::HoraGuardada(CabTexto("hrv"));
    if (!h)
        throw Recusa{QStringLiteral("Erro! Hora de início da viagem inválida: ") + CabTexto("hrv")};
    return h->toString(QStringLiteral("HH:mm:ss"));
}

void EscritorMdfe::GeraGrupoEmit()
{
    x_.Linha(5, u"<emit>");
    // Documents, registration, postal code and phone take their schema form; the optional
    // ones are left out when blank or not valid.
    x_.Texto(10, u"CNPJ", Emp("cpf"));
    x_.Texto(10, u"IE", rotinas::InscricaoNaForma(Emp("RG"), Emp("uf")));
    x_.Texto(10, u"xNome", p_.ambiente == QLatin1String("2")
                               ? QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                               : Emp("nmemp"));
    if (!Emp("nmfant").isEmpty())
        x_.Texto(10, u"xFant", Emp("nmfant"));
    x_.Linha(10, u"<enderEmit>");
    x_.Texto(10, u"xLgr", Emp("rua"));
    x_.Texto(10, u"nro", Emp("nr"));
    x_.Texto(10, u"xBairro", Emp("bairro"));
    x_.Texto(10, u"cMun", Emp("cdUF") + Emp("CDcid"));
    x_.Texto(10, u"xMun", Emp("cidade"));
    x_.Texto(10, u"CEP", Emp("cep"));
    x_.Texto(10, u"UF", Emp("uf"));
    x_.Texto(10, u"fone", Emp("fone"));
    if (!Emp("email").isEmpty())
        x_.Texto(1, u"email", Emp("email"));
    x_.Linha(10, u"</enderEmit></emit>");
}

void EscritorMdfe::GeraInfDoc()
{
    x_.Linha(15, u"<infDoc>");
    auto docs = Linhas(banco_,
                       QStringLiteral("select Chave, uf, nmcid, valor, qtde from MDFNF where serie = ? and mdfnr = ? "
                                      "order by seq"),
                       {p_.serie, p_.numero});
    // A municipality is its IBGE code: the name after it is what the picker gave at the time, in
    // whatever case, and the same municipality must not make two groups.
    auto codigo = [](const Linha& d) {
        return Aparado(d.value(QStringLiteral("nmcid"))).left(5) + Aparado(d.value(QStringLiteral("uf"))).left(2);
    };
    std::stable_sort(docs.begin(), docs.end(), [&codigo](const Linha& a, const Linha& b) { return codigo(a) < codigo(b); });
    qint64 centavos = 0, decimilesimos = 0;
    // Within a municipality the schema takes every CT-e before every NF-e.
    for (size_t i = 0; i < docs.size();) {
        const QString municipio = codigo(docs[i]);
        size_t fim = i;
        while (fim < docs.size() && codigo(docs[fim]) == municipio)
            ++fim;
        const QString nmcid = docs[i].value(QStringLiteral("nmcid")).toString();
        // A municipality where none of the rows is a document (a manifest's key, a short key)
        // makes no group: the authority refuses an unloading place without a document.
        const bool temDocumento = std::any_of(docs.begin() + std::ptrdiff_t(i), docs.begin() + std::ptrdiff_t(fim), [](const Linha& d) {
            const QString modelo = Aparado(d.value(QStringLiteral("chave"))).mid(20, 2);
            return modelo == QLatin1String("55") || modelo == QLatin1String("57");
        });
        if (!temDocumento) {
            i = fim;
            continue;
        }
        x_.Linha(20, u"<infMunDescarga>");
        x_.Texto(25, u"cMunDescarga", Aparado(docs[i].value(QStringLiteral("uf"))).left(2) + nmcid.left(5));
        x_.Texto(25, u"xMunDescarga", vb::Trim(nmcid.mid(5, 50)));
        for (const char* modelo : {"57", "55"}) {
            const bool cte = qstrcmp(modelo, "57") == 0;
            for (size_t k = i; k < fim; ++k) {
                const QString chave = Aparado(docs[k].value(QStringLiteral("chave")));
                if (chave.mid(20, 2) != QLatin1String(modelo))
                    continue;  // another model (or a short key): not a document of this list
                x_.Linha(20, cte ? u"<infCTe>" : u"<infNFe>");
                x_.Texto(25, cte ? u"chCTe" : u"chNFe", chave);
                x_.Linha(20, cte ? u"</infCTe>" : u"</infNFe>");
                ++(cte ? nCTe_ : nNFe_);
                centavos += std::llround(vb::RoundHalfUp(docs[k].value(QStringLiteral("valor")).toDouble(), 2) * 100);
                decimilesimos += std::llround(vb::RoundHalfUp(docs[k].value(QStringLiteral("qtde")).toDouble(), 4) * 10000);
            }
        }
        x_.Linha(20, u"</infMunDescarga>");
        i = fim;
    }
    x_.Linha(15, u"</infDoc>");
    vCarga_ = double(centavos) / 100;
    qCarga_ = double(decimilesimos) / 10000;
}

void EscritorMdfe::GeraSeg()
{
    // The insurer's CNPJ as typed (with its mask) is the insurer all the same.
    if (Vazio(Cab("cnpjsegur")))
        return;
    x_.Linha(20, u"<seg>");
    x_.Linha(20, u"<infResp>");
    x_.Texto(20, u"respSeg", CabTexto("respseg"));
    // No document is none: the rules name the box when the responsible party needs one.
    if (const QString resp = CabTexto("cnpjseg"); !resp.isEmpty())
        x_.Texto(20, x_.NaForma(u"CPF", resp) ? u"CPF" : u"CNPJ", resp);
    x_.Linha(20, u"</infResp>");
    x_.Linha(20, u"<infSeg>");
    x_.Texto(20, u"xSeg", CabTexto("nmsegur"));
    x_.Texto(20, u"CNPJ", CabTexto("cnpjsegur"));
    x_.Linha(20, u"</infSeg>");
    x_.Texto(20, u"nApol", CabTexto("noap"));
    x_.Texto(20, u"nAver", CabTexto("noav"));
    x_.Linha(20, u"</seg>");
}

void EscritorMdfe::GeraProdPred()
{
    // A carrier always writes it; a shop's own cargo (on its truck or a hired TAC's) writes it
    // when the clerk typed its product, with the NCM typed, which the authority may require.
    if (Inteiro(Cab("tpemit"), 1) != QLatin1String("1") && Vazio(Cab("dspro")))
        return;
    auto comoGravado = [this](const char* coluna) { return Vazio(Cab(coluna)) ? QString() : Cab(coluna).toString(); };
    x_.Linha(20, u"<prodPred>");
    x_.Texto(20, u"tpCarga", comoGravado("tpcarga"));
    x_.Texto(20, u"xProd", comoGravado("dspro"));
    if (!Vazio(Cab("cbar")))
        x_.Texto(20, u"cEAN", comoGravado("cbar"));
    x_.Texto(20, u"NCM", comoGravado("ncm"));
    // The full-load places: a group whose two postal codes were never typed is not written
    // (a full load of one document never gets here without them); one typed and not the other
    // (or not a postal code) refuses the request.
    if (!Vazio(Cab("cepcar")) || !Vazio(Cab("cepdes"))) {
        x_.Linha(20, u"<infLotacao>");
        x_.Linha(20, u"<infLocalCarrega>");
        x_.Texto(20, u"CEP", comoGravado("cepcar"));
        x_.Linha(20, u"</infLocalCarrega>");
        x_.Linha(20, u"<infLocalDescarrega>");
        x_.Texto(20, u"CEP", comoGravado("cepdes"));
        x_.Linha(20, u"</infLocalDescarrega>");
        x_.Linha(20, u"</infLotacao>");
    }
    x_.Linha(20, u"</prodPred>");
}

void EscritorMdfe::GeraTot()
{
    x_.Linha(15, u"<tot>");
    // The schema's order: CT-e count before NF-e count.
    if (nCTe_ > 0)
        x_.Texto(20, u"qCTe", QString::number(nCTe_));
    if (nNFe_ > 0)
        x_.Texto(20, u"qNFe", QString::number(nNFe_));
    // Value and weight of the documents written, whatever the header held at its last save.
    x_.Texto(15, u"vCarga", nfe::ValorPonto(vCarga_, 2));
    x_.Texto(20, u"cUnid", Inteiro(CabTexto("un").left(1), 2));
    x_.Texto(20, u"qCarga", nfe::ValorPonto(qCarga_, 4));
    x_.Linha(15, u"</tot>");
}

}  // namespace detail

std::optional<QByteArray> MontaXmlMdfe(db::Database& banco, const PedidoMdfe& p, QString* erro)
{
    try {
        detail::EscritorMdfe e(banco, p);
        return e.Monta();
    } catch (const detail::Recusa& r) {
        if (erro)
            *erro = r.mensagem;
        return std::nullopt;
    } catch (const nfe::FormaRecusada& r) {
        if (erro)
            *erro = r.mensagem;
        return std::nullopt;
    }
}

ResultadoMdfe GeraXmlMdfe(db::Database& banco, const PedidoMdfe& p, const std::function<void(const QString&)>& progresso)
{
    ResultadoMdfe r;
    const QString temp = fs::Folder(Var.PastaPrograma) + QStringLiteral("Temp");
    if (!Var.PastaPrograma.isEmpty() && !fs::FolderExists(temp))
        fs::CreateFolder(temp, true);
    if (progresso)
        progresso(QStringLiteral("Gerando XML...."));
    const auto cab = LeCabecalho(banco, p.serie, p.numero);
    if (!cab) {
        r.erro = QStringLiteral("Erro! MDF-e inexistente!");
        return r;
    }
    r.chave = vb::Trim(cab->value(QStringLiteral("chave")).toString());
    r.pastaMes = PastaMesAutorizados(detail::Data(cab->value(QStringLiteral("dte"))));
    r.caminho = DestinoPedido(p.modo, r.chave);
    if (r.caminho.isEmpty()) {
        r.erro = QStringLiteral("Erro! Modo de geração do XML desconhecido: ") + p.modo;
        return r;
    }
    const auto xml = MontaXmlMdfe(banco, p, &r.erro);
    if (!xml)
        return r;
    // The writer removes nothing: what earlier requests of the key left is read by the owner, at
    // the hand-over below or by its readings.
    auto grava = [&] {
        r.ok = detail::GravaPedidoXml(r.caminho, *xml, &r.erro, p.modo);
        return r.ok;
    };
    if (p.modo != QLatin1String("N")) {
        grava();
        return r;
    }
    // Handed to the monitor under the owner's lock, and recorded as handed over with the digest
    // its protocol will echo: the manifest waits from now until its outcome, wherever the monitor
    // moves its copy.
    const transporte::Entrega registro = transporte::EntregaDe(
        r.chave, transporte::kPedidoDocumento, 0, QString::fromLatin1(digesto::DigestoElemento(*xml, "infMDFe")));
    if (const Permissao recusa =
            EntregaSePermitida(banco.shared_from_this(), p.serie, p.numero, Acao::Transmitir, registro, grava);
        !recusa.permitida) {
        r.ok = false;
        r.erro = recusa.Texto();
    }
    return r;
}

}  // namespace mdfe
