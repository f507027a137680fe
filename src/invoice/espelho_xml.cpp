#include "invoice/espelho_xml.h"
#include "nfe/acoes_nfe.h"
#include "nfe/estado_nfe.h"

#include "platform/clock.h"
#include "platform/text.h"
#include "invoice/saida_quadro.h"
#include "invoice/totais_nota.h"
#include "platform/vb.h"
#include "purchases/leitura_xml.h"
#include "shell/rotinas.h"
#include "shell/xml_texto.h"


namespace espelho {

namespace {

// Blanks and tabs around a piece: mirrors indented with tabs are read like those indented
// with spaces.
QString Apara(const QString& s)
{
    int a = 0, b = int(s.size());
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.mid(a, b - a);
}

int IndiceGrupo(const QString& grupo)
{
    const QString g = grupo.toUpper();
    if (g == QStringLiteral("DEST"))
        return 0;
    if (g == QStringLiteral("INFADIC"))
        return 1;
    if (g == QStringLiteral("TRANSP"))
        return 2;
    if (g.startsWith(QStringLiteral("PROD"))) {
        bool ok = false;
        const int n = vb::Mid(g, 5, 3).toInt(&ok);
        if (ok && n >= 0 && n < 4)
            return n;
    }
    return -1;
}

// Walks pieces, keeping those between an opening and a closing piece.
QStringList Coleta(const QStringList& pecas, const QStringList& abre, const QStringList& fecha)
{
    QStringList saida;
    bool dentro = false;
    for (const QString& p : pecas) {
        const QString u = p.toUpper();
        if (abre.contains(u))
            dentro = true;
        if (fecha.contains(u))
            dentro = false;
        if (dentro)
            saida << p;
    }
    return saida;
}

}  // namespace

bool LeitorEspelho::Abre(const QString& caminho, QString* erro)
{
    auto pecas = xmltexto::PecasDoArquivo(caminho, erro);
    if (!pecas)
        return false;
    pecas_ = std::move(*pecas);
    return true;
}

void LeitorEspelho::DefineTexto(const QString& texto)
{
    pecas_ = xmltexto::Pecas(texto);
}

void LeitorEspelho::LeGrupo(const QString& grupo)
{
    const int i = IndiceGrupo(grupo);
    if (i < 0 || i > 2)
        return;
    const QString g = grupo.toUpper();
    Lista[i] = Coleta(pecas_, {g}, {"/" + g});
}

void LeitorEspelho::LeItem()
{
    Lista[3] = Coleta(pecas_, {QStringLiteral("DET NITEM=\"1\"")}, {QStringLiteral("/DET")});
}

void LeitorEspelho::CarregaSubGrupo(int indice, const QString& nome)
{
    Lista2.clear();
    if (indice < 0 || indice > 3)
        return;
    const QString s = nome.toUpper();
    Lista2 = Coleta(Lista[indice], {s}, {"/" + s});
}

std::optional<QString> ValorDaPeca(const QString& peca, const QString& tag)
{
    const QString t = tag.toUpper();
    const bool casa = Apara(vb::Left(peca, int(t.size()) + 2)).toUpper() == "<" + t + ">" ||
                      Apara(vb::Left(peca, int(t.size()) + 1)).toUpper() == t + ">";
    if (!casa)
        return std::nullopt;
    const QStringList partes = peca.split(QChar('>'));
    const QString depois = partes.size() > 1 ? partes[1] : QString();
    return xmltexto::DecodificaEntidades(depois.split(QStringLiteral("</")).value(0));
}

QString LeitorEspelho::ValorGrupo(const QString& tag, const QString& grupo) const
{
    const int i = IndiceGrupo(grupo);
    QString valor;
    if (i < 0)
        return valor;
    for (const QString& p : Lista[i])
        if (auto v = ValorDaPeca(p, tag))
            valor = *v;
    return valor;
}

std::optional<QString> LeitorEspelho::ValorSubGrupo(const QString& tag) const
{
    std::optional<QString> valor;
    for (const QString& p : Lista2)
        if (auto v = ValorDaPeca(p, tag))
            valor = *v;
    return valor;
}

// ---- Import ----------------------------------------------------------------------------

namespace {

// A number of the mirror (decimal point) as the tables take it; 0 when it is none.
double Decimal(const QString& v)
{
    const QString t = rotinas::PontoParaVirgula(v);
    return vb::IsNumeric(t) ? vb::CDbl(t) : 0.0;
}
double Decimal(const std::optional<QString>& v) { return v ? Decimal(*v) : 0.0; }
QString Texto(const std::optional<QString>& v) { return v ? *v : QStringLiteral("0"); }

// The refusal when the invoice can no longer be changed ("" when the header was written).
QString ImportaCabecalho(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr,
                         LeitorEspelho& l)
{
    if (const QString recusa = nfe::estado::RegistraDigitacao(banco, serie, nfnr); !recusa.isEmpty())
        return recusa;
    db::Recordset rs = banco->OpenRecordset(
        QStringLiteral("select * from NF_Dados where serie = ? and nfnr = ?"), {serie, nfnr});
    if (rs.RecordCount() > 0) {
        rs.MoveFirst();
        rs.Edit();
    } else {
        // A number typed with leading zeros: its own row, as before.
        rs.AddNew();
        rs["serie"] = serie;
        rs["nfnr"] = nfnr;
    }
    auto d = [&](const char* tag) { return l.ValorGrupo(QString::fromLatin1(tag), QStringLiteral("DEST")); };
    auto t = [&](const char* tag) { return l.ValorGrupo(QString::fromLatin1(tag), QStringLiteral("TRANSP")); };
    auto s = [&](const char* tag) { return l.ValorSubGrupo(QString::fromLatin1(tag)).value_or(QString()); };
    const QString cMun = d("CMUN");
    rs["cpf"] = "EXTERIOR";
    // The buyer abroad's own identification, where the invoice window keeps it ("RG/IE"): the
    // NF-e carries it as idEstrangeiro.
    rs["RG"] = d("IDESTRANGEIRO").trimmed();
    rs["cdcli"] = 0;
    rs["nmcli"] = d("XNOME");
    rs["rua"] = d("XLGR");
    rs["NRCLI"] = d("NRO");
    rs["bairro"] = d("XBAIRRO");
    rs["CDCIDADE"] = vb::Mid(cMun, 3, 7);
    rs["cdUF"] = vb::Left(cMun, 2);
    rs["cidade"] = d("XMUN");
    rs["uf"] = d("UF");
    rs["cep"] = d("CEP");
    rs["CDpais"] = d("CPAIS");
    // The mirror's recipient is abroad: the destination the invoice window would set for it.
    rs["tpop"] = "3";
    rs["nmpais"] = d("XPAIS");
    rs["tipofrete"] = t("MODFRETE");
    rs["VRFRETE"] = 0;
    rs["cdtra"] = 0;
    // The carrier's and the volumes' values each from their own group of transp: the UF of the
    // vehicle (veicTransp), written after the carrier's, is not the carrier's state.
    l.CarregaSubGrupo(2, QStringLiteral("TRANSPORTA"));
    rs["nmtra"] = s("XNOME");
    rs["ruatra"] = s("XENDER");
    rs["cidadetra"] = s("XMUN");
    rs["cpftra"] = s("CNPJ");
    rs["rgtra"] = s("IE");
    rs["uftra"] = s("UF");
    l.CarregaSubGrupo(2, QStringLiteral("VOL"));
    rs["especie"] = s("ESP");
    rs["marca"] = s("MARCA");
    rs["numero"] = "";
    // Volumes and weights as the invoice window writes them: decimal comma.
    rs["qtdev"] = rotinas::PontoParaVirgula(s("QVOL"));
    rs["pb"] = rotinas::PontoParaVirgula(s("PESOB"));
    rs["pl"] = rotinas::PontoParaVirgula(s("PESOL"));
    rs["placa"] = "";
    rs["ufplaca"] = "";
    rs["placareb"] = "";
    rs["ufreb"] = "";
    const QString inf = l.ValorGrupo(QStringLiteral("INFCPL"), QStringLiteral("INFADIC"));
    // Kept whole, as the invoice window keeps its message.
    const saida::MensagemNota m = saida::DivideMensagem(inf);
    rs["MSG1"] = m.msg1;
    rs["MSG2"] = m.msg2;
    rs["MSG3"] = m.msg3;
    rs["msg4"] = m.msg4;
    rs.Update();
    return {};
}

void ImportaItem(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr,
                 LeitorEspelho& l)
{
    const QString grupo = QStringLiteral("PROD3");
    auto v = [&](const char* tag) { return l.ValorGrupo(QString::fromLatin1(tag), grupo); };

    // The next item number of the invoice.
    const QVariant ultimo = banco->Scalar(
        QStringLiteral("select max(NrItemNF) from nf_corpo where serie = ? and nfnr = ? and "
                       "tipoprod = 'P'"),
        {serie, nfnr});
    const double nrItem = (ultimo.isValid() && !ultimo.isNull()) ? ultimo.toDouble() + 1 : 1;
    const QString hoje = db::DateIso(clk::Date());
    const QString cProd = v("CPROD");
    const QString nve = v("NVE");

    db::Recordset rs = banco->OpenRecordset(QStringLiteral("select * from nf_corpo where 1 = 0"));
    rs.AddNew();
    rs["nfnr"] = nfnr;
    rs["serie"] = serie;
    rs["NrItemNF"] = nrItem;
    rs["xNPed"] = "";
    rs["xnitped"] = "";
    rs["cest"] = v("CEST");
    rs["cdanp"] = v("CPRODANP");
    rs["ufanp"] = v("UFCONS");
    rs["cf"] = "1 - SIM";
    rs["cdgtin"] = v("CEAN");
    rs["ok"] = "N";
    rs["dte"] = hoje;
    rs["infocompl"] = v("INFADPROD");
    rs["ncm"] = v("NCM");
    rs["pesob"] = 0;
    rs["pesol"] = 0;
    rs["lc"] = "";
    rs["dts"] = hoje;
    rs["tipoprod"] = "P";
    rs["cdpro"] = "0";
    rs["cdbarra"] = cProd;
    rs["dspro"] = v("XPROD");
    rs["un"] = v("UCOM");
    rs["cfop"] = v("CFOP");
    rs["movest"] = "0 - Não";
    rs["tipop"] = "1";
    rs["vda"] = "0";
    rs["retrem"] = "0";
    rs["rement"] = "0";
    const double qtde = Decimal(v("QCOM"));
    const double vru = Decimal(v("VUNCOM"));
    rs["qtde"] = qtde;
    rs["vru"] = vru;
    rs["vrt"] = vb::RoundHalfUp(qtde * vru, 2);
    rs["VRFRETE"] = Decimal(v("VFRETE"));
    rs["VRSEG"] = Decimal(v("VSEG"));
    rs["VRDESC"] = Decimal(v("VDESC"));
    rs["VROUT"] = Decimal(v("VOUTRO"));

    l.CarregaSubGrupo(3, QStringLiteral("ICMS"));
    rs["origem"] = Texto(l.ValorSubGrupo(QStringLiteral("ORIG")));
    // A Simples Nacional issuer writes CSOSN, any other CST.
    auto csosn = l.ValorSubGrupo(QStringLiteral("CSOSN"));
    rs["st"] = csosn ? *csosn : Texto(l.ValorSubGrupo(QStringLiteral("CST")));
    rs["bcicms"] = Decimal(l.ValorSubGrupo(QStringLiteral("VBC")));
    rs["Icms"] = Decimal(l.ValorSubGrupo(QStringLiteral("PICMS")));
    rs["vricms"] = Decimal(l.ValorSubGrupo(QStringLiteral("VICMS")));
    rs["bcicmsst"] = Decimal(l.ValorSubGrupo(QStringLiteral("VBCST")));
    // iva is the margin that forms the ST base everywhere else.
    rs["iva"] = Decimal(l.ValorSubGrupo(QStringLiteral("PMVAST")));
    rs["vricmsst"] = Decimal(l.ValorSubGrupo(QStringLiteral("VICMSST")));
    // The mirror's own ST rate, which the request writes back and a later share taxes with.
    rs["picmsst"] = Decimal(l.ValorSubGrupo(QStringLiteral("PICMSST")));
    // Its FCP on the ST, as the mirror carries it.
    rs["pfcpst"] = Decimal(l.ValorSubGrupo(QStringLiteral("PFCPST")));
    rs["vfcpst"] = Decimal(l.ValorSubGrupo(QStringLiteral("VFCPST")));
    rs["icmSN"] = Decimal(l.ValorSubGrupo(QStringLiteral("PCREDSN")));
    rs["vrcred"] = Decimal(l.ValorSubGrupo(QStringLiteral("VCREDICMSSN")));
    // The fund on the item's own ICMS, which the request carries as the mirror declares it.
    rs["pfcp"] = Decimal(l.ValorSubGrupo(QStringLiteral("PFCP")));
    rs["vfcp"] = Decimal(l.ValorSubGrupo(QStringLiteral("VFCP")));
    rs["calcicms"] = "1";
    rs["rbcicms"] = Decimal(l.ValorSubGrupo(QStringLiteral("PREDBC")));
    // A deferral's share (CST 51): vICMS above is the ICMS due, and a later share taxes the row
    // again with the same deferral.
    rs["pdif"] = Decimal(l.ValorSubGrupo(QStringLiteral("PDIF")));
    rs["calciss"] = "0";
    rs["calcst"] = "1";
    rs["calcipi"] = "1";
    for (const char* c : {"iss", "vriss", "peribt", "vrimp", "pIbtEstado", "pIbtFed", "pIbtMun"})
        rs[c] = 0;
    l.CarregaSubGrupo(3, QStringLiteral("IPI"));
    rs["ipi"] = Decimal(l.ValorSubGrupo(QStringLiteral("PIPI")));
    rs["vripi"] = Decimal(l.ValorSubGrupo(QStringLiteral("VIPI")));
    // The base the mirror taxed its IPI on, which the request declares again; a mirror without
    // one leaves the base to its value and shares.
    if (const auto base = l.ValorSubGrupo(QStringLiteral("VBC")))
        rs["bcipi"] = Decimal(base);
    l.CarregaSubGrupo(3, QStringLiteral("PIS"));
    rs["PPIS"] = Decimal(l.ValorSubGrupo(QStringLiteral("PPIS")));
    rs["cstpis"] = Texto(l.ValorSubGrupo(QStringLiteral("CST")));
    rs["pis"] = Decimal(l.ValorSubGrupo(QStringLiteral("VPIS")));
    l.CarregaSubGrupo(3, QStringLiteral("COFINS"));
    rs["PCOFINS"] = Decimal(l.ValorSubGrupo(QStringLiteral("PCOFINS")));
    rs["cstcf"] = Texto(l.ValorSubGrupo(QStringLiteral("CST")));
    rs["cofins"] = Decimal(l.ValorSubGrupo(QStringLiteral("VCOFINS")));
    rs.Update();

    // The item's import declaration, found by its product code and item number.
    db::Recordset di = banco->OpenRecordset(QStringLiteral("select * from nf_importacao where 1 = 0"));
    di.AddNew();
    di["Serie"] = serie;
    di["NfNr"] = nfnr;
    di["CdPro"] = cProd;
    di["IdPro"] = nrItem;
    di["nve"] = nve;
    l.CarregaSubGrupo(3, QStringLiteral("DI"));
    auto s = [&](const char* tag) { return Texto(l.ValorSubGrupo(QString::fromLatin1(tag))); };
    di["NrDocImp"] = s("NDI");
    di["DtDocImp"] = s("DDI");
    di["LocDesemb"] = s("XLOCDESEMB");
    di["ufDesemb"] = s("UFDESEMB");
    di["DtDesemb"] = s("DDESEMB");
    di["TpVia"] = s("TPVIATRANSP");
    di["VrAfrmm"] = Decimal(l.ValorSubGrupo(QStringLiteral("VAFRMM")));
    di["tpimp"] = s("TPINTERMEDIO");
    // The buyer on order and its state only where the mirror names them: an import on the
    // issuer's own account (tpIntermedio 1) carries neither.
    auto opcional = [&](const char* tag) { return l.ValorSubGrupo(QString::fromLatin1(tag)).value_or(QString()).trimmed(); };
    di["cnpjimp"] = opcional("CNPJ");
    di["ufimp"] = opcional("UFTERCEIRO");
    const QString exportador = s("CEXPORTADOR");
    di["cdexp"] = exportador;
    di["cdfab"] = exportador;
    l.CarregaSubGrupo(3, QStringLiteral("II"));
    di["bcimp"] = Decimal(l.ValorSubGrupo(QStringLiteral("VBC")));
    di["vrad"] = Decimal(l.ValorSubGrupo(QStringLiteral("VDESPADU")));
    di["vrimp"] = Decimal(l.ValorSubGrupo(QStringLiteral("VII")));
    di["vriof"] = Decimal(l.ValorSubGrupo(QStringLiteral("VIOF")));
    di.Update();
}

}  // namespace

ResultadoImportacao Importa(const db::DatabasePtr& banco, const QString& serie,
                            const QString& nfnr, LeitorEspelho& leitor, QString* erro)
{
    // A mirror is usually a draft with no protocol; one that carries the authority's refusal
    // (or another note's protocol) describes an invoice that does not exist, and a CT-e or an
    // event is no invoice at all.
    const QString naoAutorizada = compras::RecusaArquivoNfe(leitor.Pecas(), false, true);
    if (!naoAutorizada.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("--- ERRO --- ") + naoAutorizada;
        return ResultadoImportacao::Recusada;
    }
    if (leitor.Lista[0].isEmpty() ||
        leitor.ValorGrupo(QStringLiteral("XNOME"), QStringLiteral("DEST")).trimmed().isEmpty())
        return ResultadoImportacao::SemDestinatario;
    const QString grupo = QStringLiteral("PROD3");
    if (leitor.Lista[3].isEmpty() ||
        leitor.ValorGrupo(QStringLiteral("CPROD"), grupo).trimmed().isEmpty() ||
        !vb::IsNumeric(rotinas::PontoParaVirgula(leitor.ValorGrupo(QStringLiteral("QCOM"), grupo))) ||
        !vb::IsNumeric(rotinas::PontoParaVirgula(leitor.ValorGrupo(QStringLiteral("VUNCOM"), grupo))))
        return ResultadoImportacao::SemItem;
    try {
        // An answer the monitor filed meanwhile is recorded before the state is asked.
        QString recusa = nfe::RecusaEdicao(banco, serie, nfnr);
        if (recusa.isEmpty()) {
            db::Transaction tr(banco);
            const totais::PesosItens pesosAntes = totais::PesosDosItens(*banco, serie, nfnr);
            recusa = ImportaCabecalho(banco, serie, nfnr, leitor);
            if (recusa.isEmpty()) {
                ImportaItem(banco, serie, nfnr, leitor);
                // The mirror's weights were typed where it was made: kept; the totals follow the items.
                totais::GravaTotaisNota(*banco, serie, nfnr, pesosAntes);
                tr.Commit();
            }
        }
        if (!recusa.isEmpty()) {
            if (erro)
                *erro = recusa;
            return ResultadoImportacao::Recusada;
        }
    } catch (const db::DbError& e) {
        if (erro)
            *erro = e.message();
        return ResultadoImportacao::Erro;
    }
    return ResultadoImportacao::Importado;
}

}  // namespace espelho
