#include "fiscalfiles/gnre.h"

#include "shell/inscricao_estadual.h"
#include "fiscalfiles/periodo_digitado.h"

#include "nfe/estado_nfe.h"
#include "nfe/forma_xml.h"

#include "platform/text.h"
#include "platform/xml.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QRegularExpression>

namespace gnre {

namespace {

QString SoDigitos(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}

QString Linha(int espacos, const QString& texto) { return QString(espacos, u' ') + texto; }

QString X(const QString& valor) { return xml::Escape(valor); }

// The schema's free text: no blank at either end, at most `maximo` characters.
QString TextoLivre(const QString& valor, int maximo) { return valor.trimmed().left(maximo).trimmed(); }

// The recipient as the schema takes it: its state registration when it has one; a recipient
// without one (the final consumer these guides are for, "ISENTO" or blank) by its CPF or CNPJ.
QString IdentificacaoDestinatario(const Guia& g)
{
    for (const char* tag : {"IE", "CNPJ", "CPF"}) {
        const QString valor = qstrcmp(tag, "IE") == 0 ? rotinas::InscricaoNaForma(g.ie, g.uf) : g.documento;
        if (const auto v = nfe::NaForma(*nfe::RegraDe(nfe::Leiaute::GNRE, u"identificacao", QString::fromLatin1(tag)), valor))
            return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), *v);
    }
    return {};
}

}  // namespace

QString ReceitaPadrao()
{
    return QStringLiteral("100102 - ICMS Consumidor Final Não Contribuinte Outra UF por Operação");
}

const QStringList& Estados()
{
    static const QStringList e = {"RO", "AC", "AM", "RR", "PA", "AP", "TO", "MA", "PI", "CE", "RN", "PB", "PE", "AL",
                                  "SE", "BA", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "MS", "MT", "GO", "DF"};
    return e;
}

std::optional<Parametros> LeParametros()
{
    const auto linha = settings::LastLine(Var.PastaDados, QStringLiteral("GNREpath.txt"));
    if (!linha)
        return std::nullopt;
    const QStringList campos = linha->split(u'|');
    return Parametros{campos.value(0), campos.value(1), *linha};
}

bool GravaParametros(const QString& pasta, const QString& url)
{
    const QString caminho = settings::PathIn(Var.PastaDados, QStringLiteral("GNREpath.txt"));
    return text::WriteAllLines(caminho, {pasta.trimmed() + u'|' + url.trimmed()}, true);
}

QString DigitosDocumento(const QString& cpf)
{
    // By its characters, not by the places of a mask: a CNPJ kept bare (14 characters, as many
    // as a masked CPF) or with letters is read whole.
    return text::DocumentoSemMascara(cpf);
}

std::optional<PartilhaNota> LePartilha(const QString& arquivo)
{
    xml::Document doc;
    if (!doc.LoadFile(arquivo))
        return std::nullopt;
    const xml::Node total = doc.SelectSingleNode(QStringLiteral("//NFe/infNFe/total/ICMSTot"));
    if (total.isNull())
        return std::nullopt;
    auto valor = [&](const char* nome) {
        return vb::RoundHalfUp(total.child(QString::fromLatin1(nome)).text().trimmed().toDouble(), 2);
    };
    return PartilhaNota{valor("vICMSUFDest"), valor("vFCPUFDest")};
}

bool ReferenciaValida(const QString& referencia)
{
    return periodo::MesAno(referencia).has_value();
}

QString IdLote(const QDateTime& agora, const QString& usuario)
{
    return agora.toString(QStringLiteral("yyyyMMddHHmmss")) + u'-' + usuario;
}

QString Carimbo(const QString& usuario, const QDateTime& agora)
{
    return usuario + QStringLiteral(" | ") + vb::CStr(agora);
}

QString TextoValor(double valor)
{
    // The file takes a point whatever the workstation's separator.
    const QString campo = vb::Format(valor, "###########0.00").rightJustified(15);
    return vb::Mid(campo, 1, 12).remove(u' ') + u'.' + vb::Mid(campo, 14, 2).remove(u' ');
}

Emitente LeEmitente(db::Database& dados)
{
    Emitente e;
    auto rs = dados.OpenRecordset(QStringLiteral("select * from empresa"));
    for (; !rs.Eof(); rs.MoveNext())
        e = {rs["cpf"].toString(), rs["nmemp"].toString(), rs["rua"].toString(), rs["nr"].toString(),
             rs["CDcid"].toString(), rs["uf"].toString(), rs["cep"].toString()};
    return e;
}

Guia GuiaDe(db::Recordset& rs)
{
    Guia g;
    g.uf = rs["UF"].toString();
    g.nf = rs["NF"].toString();
    g.mes = rs["mes"].toString();
    g.ano = rs["ano"].toString();
    g.codReceita = rs["CodReceita"].toString();
    g.ie = rs["Rg"].toString();
    g.documento = rs["Cpf"].toString();
    g.chave = rs["Chave"].toString();
    g.valor = rs["Valor"].toDouble();
    g.vencimento = vb::CDate(rs["DtVct"].value());
    return g;
}

QString GuiaForaDoLote(const std::vector<Guia>& guias)
{
    // The layout's amounts take ten digits before the point.
    constexpr qint64 kMaiorValorCentavos = 999999999999;
    for (const Guia& g : guias) {
        if (qRound64(g.valor * 100) > kMaiorValorCentavos)
            return QStringLiteral("--- ERRO --- VALOR DA GUIA DA NOTA FISCAL ") + g.nf.trimmed() +
                   QStringLiteral(" (") + vb::Format(g.valor, QStringLiteral("Currency")) +
                   QStringLiteral(") ACIMA DO MAIOR QUE O LOTE ACEITA (") +
                   vb::Format(double(kMaiorValorCentavos) / 100, QStringLiteral("Currency")) + QStringLiteral(")!");
    }
    return {};
}

std::vector<GuiaRecusada> SeparaGuiasRecusadas(const db::DatabasePtr& dados, std::vector<Guia>& guias)
{
    std::vector<GuiaRecusada> recusadas;
    std::vector<Guia> aceitas;
    for (Guia& g : guias) {
        const auto r = nfe::estado::PermiteChave(dados, g.chave, nfe::estado::Acao::IncluirGnre);
        if (r)
            aceitas.push_back(std::move(g));
        else
            recusadas.push_back({std::move(g), r.recusa});
    }
    guias = std::move(aceitas);
    return recusadas;
}

QString AvisoGuiasRecusadas(const std::vector<GuiaRecusada>& recusadas)
{
    if (recusadas.empty())
        return {};
    QString aviso = QStringLiteral("--- ATENÇÃO --- GUIAS DEIXADAS FORA DO ARQUIVO DO LOTE (exclua-as do lote):");
    for (const GuiaRecusada& r : recusadas)
        aviso += QStringLiteral("\r\nNOTA FISCAL ") + r.guia.nf.trimmed() + QStringLiteral(" - ") + r.recusa;
    return aviso;
}

QByteArray TextoLote(const Emitente& emitente, const std::vector<Guia>& guias)
{
    // The schema's patterns decide the issuer's fields: the CNPJ without its mask (its letters
    // kept: the batch's TCnpj takes them), the postal code's bare digits, state codes in
    // capitals, no blank at the ends of a text.
    const QString cnpj = text::DocumentoSemMascara(emitente.cnpj);
    const QString endereco = TextoLivre(emitente.rua + u' ' + emitente.nr, 60);
    QStringList l;
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
      << QStringLiteral("<TLote_GNRE versao=\"2.00\" xmlns=\"http://www.gnre.pe.gov.br\">") << QStringLiteral("<guias>");
    for (const Guia& g : guias) {
        const QString valor = TextoValor(g.valor);
        const QString data = g.vencimento.toString(QStringLiteral("yyyy-MM-dd"));
        l << Linha(4, QStringLiteral("<TDadosGNRE versao=\"2.00\">"))
          << Linha(9, "<ufFavorecida>" + X(g.uf.trimmed().toUpper()) + "</ufFavorecida>")
          << Linha(9, QStringLiteral("<tipoGnre>0</tipoGnre>")) << Linha(9, QStringLiteral("<contribuinteEmitente>"))
          << Linha(14, "<identificacao><CNPJ>" + cnpj + "</CNPJ></identificacao>")
          << Linha(14, "<razaoSocial>" + X(TextoLivre(emitente.nome, 60)) + "</razaoSocial>")
          << Linha(14, "<endereco>" + X(endereco) + "</endereco>")
          << Linha(14, "<municipio>" + X(SoDigitos(emitente.municipio)) + "</municipio>")
          << Linha(14, "<uf>" + X(emitente.uf.trimmed().toUpper()) + "</uf>");
        // An optional postal code that is none is left out.
        if (const auto cep = nfe::NaForma(*nfe::RegraDe(nfe::Leiaute::GNRE, u"contribuinteEmitente", u"cep"), emitente.cep))
            l << Linha(14, "<cep>" + *cep + "</cep>");
        l << Linha(9, QStringLiteral("</contribuinteEmitente>"))
          << Linha(9, QStringLiteral("<itensGNRE>")) << Linha(14, QStringLiteral("<item>"))
          << Linha(19, "<receita>" + X(g.codReceita) + "</receita>")
          << Linha(19, "<documentoOrigem tipo=\"10\">" + X(g.nf) + "</documentoOrigem>")
          << Linha(19, "<referencia><mes>" + X(g.mes) + "</mes><ano>" + X(g.ano) + "</ano></referencia>")
          << Linha(19, "<dataVencimento>" + data + "</dataVencimento>")
          << Linha(19, "<valor tipo=\"11\">" + valor + "</valor>");
        const QString destinatario = IdentificacaoDestinatario(g);
        if (!destinatario.isEmpty())
            l << Linha(19, QStringLiteral("<contribuinteDestinatario>"))
              << Linha(24, "<identificacao>" + destinatario + "</identificacao>")
              << Linha(19, QStringLiteral("</contribuinteDestinatario>"));
        l << Linha(19, QStringLiteral("<camposExtras><campoExtra>")) << Linha(24, QStringLiteral("<codigo>102</codigo>"))
          << Linha(24, "<valor>" + X(g.chave) + "</valor>") << Linha(19, QStringLiteral("</campoExtra></camposExtras>"))
          << Linha(14, QStringLiteral("</item>")) << Linha(9, QStringLiteral("</itensGNRE>"))
          << Linha(9, "<valorGNRE>" + valor + "</valorGNRE>")
          << Linha(9, "<dataPagamento>" + data + "</dataPagamento>") << Linha(4, QStringLiteral("</TDadosGNRE>"));
    }
    l << QStringLiteral("</guias>") << QStringLiteral("</TLote_GNRE>");
    return (l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QString ArquivoLote(const QString& pasta, const QString& idLote)
{
    // The id carries the user's name: it must stay a file name inside the batch folder.
    const QString id = idLote.trimmed();
    if (pasta.trimmed().isEmpty() || id.isEmpty() || id.contains(u'/') || id.contains(u'\\') || id.contains(u':') ||
        id.contains(QStringLiteral("..")))
        return {};
    return settings::AsFolder(pasta) + QStringLiteral("Lote_") + idLote + QStringLiteral(".xml");
}

std::vector<Guia> GuiasDoLote(db::Database& dados, const QString& idLote)
{
    std::vector<Guia> guias;
    auto rs = dados.OpenRecordset(
        QStringLiteral("select * from gnre where sitlote in ('A', 'G') and idlote = ? order by chave"), {idLote});
    for (; !rs.Eof(); rs.MoveNext())
        guias.push_back(GuiaDe(rs));
    return guias;
}

}  // namespace gnre
