// The items of the request: product items with their prod group (NVE, GTIN of the taxable
// unit, import declarations, fuel group), their tax group (approximate taxes, IPI, II, PIS,
// COFINS, returned IPI) and additional text; then the service items with ISSQN.
#include "nfe/geraxml_interno.h"
#include "nfe/forma_xml.h"

#include "invoice/impostos_item.h"
#include "invoice/regras_nota.h"
#include "invoice/vigencia_tributos.h"
#include "shell/rotinas.h"

#include "platform/dialogs.h"
#include "platform/vb.h"

#include <algorithm>
#include "shell/variaveis.h"

namespace nfe::detail {

namespace {

using dlg::kATENCAO;

// The unit value written beside the item's quantity (four decimals). The stored one with its
// usual decimals while the written quantity times it makes the item's vProd to the cent; a
// quantity stored with more decimals (imported and older rows) breaks that, and then the value
// is vProd over the written quantity with the decimals needed, up to the ten the layout takes.
// An item no such value closes is refused by its number and product.
QString UnitarioQueFechaVProd(const ItemNota& it, int nItem, int decimais, bool minMax)
{
    const double qtde = Arredonda(it.qtde, 4);
    const qint64 vProd = Centavos(it.vrt);
    const double vru = Arredonda(it.vru, decimais);
    if (Centavos(qtde * vru) == vProd)
        return minMax ? ValorMinMax(vru, 2, decimais) : Valor(vru, decimais);
    if (qtde != 0) {
        const double exato = double(vProd) / 100 / qtde;
        for (int d = decimais; d <= 10; ++d) {
            const double v = Arredonda(exato, d);
            if (Centavos(qtde * v) == vProd && v < 1e11)
                return ValorMinMax(v, 2, d);
        }
    }
    throw Recusa{QStringLiteral("Erro! O item ") + QString::number(nItem) + QStringLiteral(" (produto ") +
                     vb::Trim(it.cdbarra) + QStringLiteral("): a quantidade ") + Valor(qtde, 4) +
                     QStringLiteral(" vezes o valor unitário não dá o valor do produto ") +
                     Valor(double(vProd) / 100, 2) +
                     QStringLiteral(". Corrija a quantidade ou o valor do item e salve a nota novamente."),
                 dlg::vbCritical, kATENCAO};
}

// Reads a record set's columns by name once, then rows by position: an invoice may hold
// hundreds of items.
class Colunas {
public:
    explicit Colunas(db::Recordset& rs) : rs_(rs)
    {
        for (int i = 0; i < rs.FieldCount(); ++i)
            indices_.insert(rs.FieldName(i).toLower(), i);
    }
    int indice(const char* nome) const { return indices_.value(QString::fromLatin1(nome).toLower(), -1); }
    QVariant valor(int i) const { return i < 0 ? QVariant() : rs_[i].value(); }
    QString texto(int i) const
    {
        const QVariant v = valor(i);
        return v.isNull() ? QString() : v.toString();
    }
    double numero(int i) const
    {
        const QVariant v = valor(i);
        if (!v.isValid() || v.isNull())
            return 0;
        if (v.metaType().id() == QMetaType::QString)
            return vb::Val(v.toString());
        return v.toDouble();
    }
    std::optional<double> opcional(int i) const
    {
        const QVariant v = valor(i);
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return numero(i);
    }

private:
    db::Recordset& rs_;
    QHash<QString, int> indices_;
};

QString ChaveProduto(const QString& cdbarra) { return vb::Trim(cdbarra).toLower(); }

QString ChaveItem(const QString& cdbarra, double nrItem)
{
    return ChaveProduto(cdbarra) + QLatin1Char('|') + QString::number(nrItem);
}

// Goods without a GTIN carry the literal the authority takes for them: an empty cEAN or
// cEANTrib passes the schema but is refused (883, 888).
QString GtinDoItemGeraxml(const ItemNota& it)
{
    const QString gtin = it.gtinNulo ? QString() : vb::Trim(it.cdgtin);
    return gtin.isEmpty() ? QStringLiteral("SEM GTIN") : gtin;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

std::vector<ItemNota> Gerador::LeItens(const QString& tipoprod)
{
    std::vector<ItemNota> itens;
    auto rs = db_->OpenRecordset(
        QStringLiteral("select * from nf_corpo where nfnr = ? and serie = ? and tipoprod = ? order by nritemnf"),
        {nfnr_, serie_, tipoprod});
    itens.reserve(static_cast<size_t>(std::max(0, rs.RecordCount())));
    const Colunas c(rs);
    const int iNr = c.indice("NrItemNF"), iCdbarra = c.indice("cdbarra"), iGtin = c.indice("cdgtin"),
              iDspro = c.indice("dspro"), iNcm = c.indice("ncm"), iCest = c.indice("cest"),
              iCfop = c.indice("cfop"), iUn = c.indice("un"), iCf = c.indice("cf"), iXNPed = c.indice("xNPed"),
              iXnitped = c.indice("xnitped"), iCdanp = c.indice("cdanp"), iUfanp = c.indice("ufanp"),
              iSt = c.indice("st"), iOrigem = c.indice("origem"), iRement = c.indice("rement"), iInfo = c.indice("infocompl"),
              iCstpis = c.indice("cstpis"), iCstcf = c.indice("cstcf"), iCalciss = c.indice("calciss"),
              iLc = c.indice("lc"), iExigiss = c.indice("exigiss"), iIncfisc = c.indice("incfisciss"),
              iDte = c.indice("dte"), iQtde = c.indice("qtde"), iVru = c.indice("vru"), iVrt = c.indice("vrt"),
              iFrete = c.indice("VRFRETE"), iSeg = c.indice("VRSEG"), iDesc = c.indice("VRDESC"),
              iOut = c.indice("VROUT"), iBc = c.indice("bcicms"), iIcms = c.indice("Icms"),
              iVricms = c.indice("vricms"), iRbc = c.indice("rbcicms"), iIva = c.indice("iva"),
              iBcst = c.indice("bcicmsst"), iVrst = c.indice("vricmsst"), iIcmSN = c.indice("icmSN"),
              iVrcred = c.indice("vrcred"), iPfcp = c.indice("pfcp"), iVfcp = c.indice("vfcp"),
              iIpi = c.indice("ipi"), iVripi = c.indice("vripi"), iPpis = c.indice("PPIS"), iPis = c.indice("pis"),
              iPcofins = c.indice("PCOFINS"), iCofins = c.indice("cofins"), iIss = c.indice("iss"),
              iVriss = c.indice("vriss"), iVrimp = c.indice("vrimp"), iPeribt = c.indice("peribt"),
              iFed = c.indice("pIbtFed"), iEst = c.indice("pIbtEstado"), iMun = c.indice("pIbtMun"),
              iPicmsst = c.indice("picmsst"), iCalcipi = c.indice("calcipi"), iBcfrete = c.indice("bcfrete"),
              iBcout = c.indice("bcout"), iPdif = c.indice("pdif"), iBcipi = c.indice("bcipi");
    const int iPfcpst = c.indice("pfcpst"), iVfcpst = c.indice("vfcpst"), iVda = c.indice("vda"),
              iBcstret = c.indice("bcstret"), iPst = c.indice("pst"), iVicmssubst = c.indice("vicmssubst"),
              iVicmsstret = c.indice("vicmsstret"), iPdevol = c.indice("pdevol"), iPfcpvenda = c.indice("pfcpvenda"),
              iBcpiscofins = c.indice("bcpiscofins");
    for (; !rs.Eof(); rs.MoveNext()) {
        ItemNota it;
        it.nrItem = c.numero(iNr);
        it.cdbarra = c.texto(iCdbarra);
        const QVariant gtin = c.valor(iGtin);
        it.gtinNulo = !gtin.isValid() || gtin.isNull();
        it.cdgtin = it.gtinNulo ? QString() : gtin.toString();
        it.dspro = c.texto(iDspro);
        it.ncm = c.texto(iNcm);
        it.cest = c.texto(iCest);
        it.cfop = c.texto(iCfop);
        it.un = c.texto(iUn);
        it.cf = c.texto(iCf);
        it.xNPed = c.texto(iXNPed);
        it.xnitped = c.texto(iXnitped);
        it.cdanp = c.texto(iCdanp);
        it.ufanp = c.texto(iUfanp);
        it.st = c.texto(iSt);
        it.origem = c.texto(iOrigem);
        it.rement = c.texto(iRement);
        it.infocompl = c.texto(iInfo);
        it.cstpis = c.texto(iCstpis);
        it.cstcf = c.texto(iCstcf);
        it.calciss = c.texto(iCalciss);
        it.lc = c.texto(iLc);
        it.exigiss = c.texto(iExigiss);
        it.incfisciss = c.texto(iIncfisc);
        it.dte = DataDe(c.valor(iDte));
        it.qtde = c.numero(iQtde);
        it.vru = c.numero(iVru);
        it.vrt = c.numero(iVrt);
        it.frete = c.numero(iFrete);
        it.seg = c.numero(iSeg);
        it.desc = c.numero(iDesc);
        it.outro = c.numero(iOut);
        it.bcicms = c.numero(iBc);
        it.icms = c.numero(iIcms);
        it.vricms = c.numero(iVricms);
        it.rbcicms = c.numero(iRbc);
        it.iva = c.numero(iIva);
        it.bcicmsst = c.numero(iBcst);
        it.vricmsst = c.numero(iVrst);
        it.picmsst = c.numero(iPicmsst);
        it.pfcpst = c.numero(iPfcpst);
        it.vfcpst = c.numero(iVfcpst);
        it.pdif = c.numero(iPdif);
        it.calcipi = c.texto(iCalcipi);
        it.bcfrete = c.texto(iBcfrete);
        it.bcout = c.texto(iBcout);
        it.icmSN = c.numero(iIcmSN);
        it.vrcred = c.numero(iVrcred);
        it.pfcp = c.numero(iPfcp);
        it.vfcp = c.numero(iVfcp);
        if (!c.valor(iPfcpvenda).isNull())
            it.pfcpvenda = c.numero(iPfcpvenda);
        it.ipi = c.numero(iIpi);
        it.vripi = c.numero(iVripi);
        it.bcipi = c.valor(iBcipi);
        it.pdevol = c.valor(iPdevol);
        it.bcpiscofins = c.valor(iBcpiscofins);
        it.ppis = c.numero(iPpis);
        it.pis = c.numero(iPis);
        it.pcofins = c.numero(iPcofins);
        it.cofins = c.numero(iCofins);
        it.iss = c.numero(iIss);
        it.vriss = c.numero(iVriss);
        it.vrimp = c.numero(iVrimp);
        it.peribt = c.opcional(iPeribt);
        it.pIbtFed = c.opcional(iFed);
        it.pIbtEstado = c.opcional(iEst);
        it.pIbtMun = c.opcional(iMun);
        it.vda = c.texto(iVda);
        it.bcstret = c.numero(iBcstret);
        it.pst = c.numero(iPst);
        it.vicmssubst = c.numero(iVicmssubst);
        it.vicmsstret = c.numero(iVicmsstret);
        itens.push_back(std::move(it));
    }
    return itens;
}

void Gerador::CarregaTabelasItens()
{
    {
        auto rs = db_->OpenRecordset(
            QStringLiteral("select cdbarra,cdanp,descanp,pglpp,pgnn,pgni,vpart from produtos where cdanp <> ''"));
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString k = ChaveProduto(rs[0].toString());
            if (combustiveis_.contains(k))
                continue;
            combustiveis_.insert(k, {rs[2].toString(), rs[3].toDouble(), rs[4].toDouble(), rs[5].toDouble()});
        }
    }
    if (ItemImportacao()) {
        auto rs = db_->OpenRecordset(QStringLiteral("select * from nf_importacao where Serie = ? and NfNr = ?"),
                                     {serie_, nfnr_});
        const Colunas c(rs);
        const int iCd = c.indice("CdPro"), iNr = c.indice("IdPro"), iNve = c.indice("nve"),
                  iDoc = c.indice("NrDocImp"), iDtDoc = c.indice("DtDocImp"), iLoc = c.indice("LocDesemb"),
                  iUfd = c.indice("ufDesemb"), iDtDes = c.indice("DtDesemb"), iVia = c.indice("TpVia"),
                  iAfrmm = c.indice("VrAfrmm"), iTpimp = c.indice("tpimp"), iCnpj = c.indice("cnpjimp"),
                  iUfimp = c.indice("ufimp"), iExp = c.indice("cdexp"), iFab = c.indice("cdfab"),
                  iBc = c.indice("bcimp"), iVrad = c.indice("vrad"), iVrimp = c.indice("vrimp"),
                  iIof = c.indice("vriof");
        for (; !rs.Eof(); rs.MoveNext()) {
            DeclaracaoImportacao d;
            d.nve = c.texto(iNve);
            d.NrDocImp = c.texto(iDoc);
            d.DtDocImp = DataDe(c.valor(iDtDoc));
            d.LocDesemb = c.texto(iLoc);
            d.ufDesemb = c.texto(iUfd);
            d.DtDesemb = DataDe(c.valor(iDtDes));
            d.TpVia = c.texto(iVia);
            d.VrAfrmm = c.numero(iAfrmm);
            d.tpimp = c.texto(iTpimp);
            d.cnpjimp = c.texto(iCnpj);
            d.ufimp = c.texto(iUfimp);
            d.cdexp = c.texto(iExp);
            d.cdfab = c.texto(iFab);
            d.bcimp = c.numero(iBc);
            d.vrad = c.numero(iVrad);
            d.vrimp = c.numero(iVrimp);
            d.vriof = c.numero(iIof);
            importacao_[ChaveItem(c.texto(iCd), c.numero(iNr))].push_back(std::move(d));
        }
    }
}

bool Gerador::ItemImportacao() const
{
    return vb::Trim(cpfCnpj_) == QLatin1String("EXTERIOR") && Var.TipoOperacaoExterior == QLatin1String("I");
}

const std::vector<DeclaracaoImportacao>& Gerador::Declaracoes(const ItemNota& it)
{
    static const std::vector<DeclaracaoImportacao> nenhuma;
    const auto f = importacao_.constFind(ChaveItem(it.cdbarra, it.nrItem));
    return f == importacao_.constEnd() ? nenhuma : *f;
}

QString Gerador::NumeroConversao(const QString& cdbarra)
{
    const QString k = ChaveProduto(cdbarra);
    const auto f = conversao_.constFind(k);
    if (f != conversao_.constEnd())
        return *f;
    QString nr;
    // An item without a code takes no conversion of a product without one.
    auto rs = db_->OpenRecordset(QStringLiteral("select nrconv from produtos where ? = 0 and cdbarra = ? order by cdpro"),
                                 {rotinas::SemChave(cdbarra) ? 1 : 0, cdbarra});
    if (!rs.Eof() && !rs[0].IsNull())
        nr = rs[0].toString();
    conversao_.insert(k, nr);
    return nr;
}

// ---------------------------------------------------------------------------------------------
// Product items

void Gerador::GeraProdutos()
{
    const std::vector<ItemNota> itens = LeItens(QStringLiteral("P"));
    totalQBCMonoRet_ = 0;
    totalVICMSMonoRet_ = 0;
    nItem_ = 1;
    // The authority's criterion for an import: goods entering from abroad (CFOP 3).
    soma_.importacao = cpfCnpj_ == QLatin1String("EXTERIOR") &&
                       std::any_of(itens.begin(), itens.end(),
                                   [](const ItemNota& it) { return vb::Trim(it.cfop).startsWith(QLatin1Char('3')); });
    const bool importacao = ItemImportacao();
    const bool partilha = Var.UsaPartilhaIcms == QLatin1String("1");
    const bool conversao = Var.InformaNrConversao == QLatin1String("S");
    for (const ItemNota& it : itens) {
        RecusaCodigoForaDoRegime(it);
        RecusaCsosnNaoContribuinte(it);
        RecusaGtinENcm(it, true);
        CalculaIbpt(it);
        Linha(15, QString(QStringLiteral("<det nItem=\"") + QString::number(nItem_) + QStringLiteral("\">")));
        Linha(20, u"<prod>");
        Texto(25, u"cProd", vb::Trim(it.cdbarra));
        Texto(25, u"cEAN", GtinDoItemGeraxml(it));
        Texto(25, u"xProd", vb::Trim(it.dspro));
        Numero(25, u"NCM", it.ncm);  // as typed: its form is the table's
        if (importacao)
            GeraNve(it);
        GeraCest(it);
        Numero(25, u"CFOP", vb::Trim(it.cfop));
        Texto(25, u"uCom", vb::Trim(it.un));
        Numero(25, u"qCom", ValorMinMax(it.qtde, 2, 4));
        Numero(25, u"vUnCom", UnitarioQueFechaVProd(it, nItem_, 6, true));
        // Only the items that count in the invoice's total add to vProd.
        const QString indTot = vb::Left(vb::Trim(it.cf), 1);
        qint64 foraDoTotal = 0;
        Soma(25, u"vProd", it.vrt, indTot == QLatin1String("1") ? soma_.vProd : foraDoTotal);
        GeraCEANTrib(it);
        Texto(25, u"uTrib", vb::Trim(it.un));
        Numero(25, u"qTrib", Valor(it.qtde, 4));
        Numero(25, u"vUnTrib", UnitarioQueFechaVProd(it, nItem_, 6, false));
        GeraParcelas(it);
        Numero(25, u"indTot", indTot);
        if (importacao)
            GeraDI(it);
        const QString nItemPed = vb::Trim(it.xnitped);
        if (rotinas::SoDigitos(nItemPed) && nItemPed.size() <= 6) {
            if (const QString xPed = vb::Trim(it.xNPed); !xPed.isEmpty())
                Texto(25, u"xPed", xPed);
            Numero(25, u"nItemPed", nItemPed);
        }
        if (!vb::Trim(it.cdanp).isEmpty())
            GeraComb(it);
        Linha(20, u"</prod>");

        Linha(20, u"<imposto>");
        if (it.vrimp != 0)
            GeraVTotTrib(it);
        GeraIcms(it);
        GeraIpiII(it);
        GeraPis(it);
        GeraCofins(it);
        // The switch writes the group wherever the sale takes it; the authority requires it on
        // the items its rule names, switch or not.
        if (PartilhaNoItem(it, partilha))
            GeraIcmsUFDest(it);
        Linha(20, u"</imposto>");
        GeraImpostoDevol(it);

        const QString nrConv = conversao ? vb::Trim(NumeroConversao(it.cdbarra)) : QString();
        const QString complemento = vb::Trim(it.infocompl);
        if (!complemento.isEmpty() || !nrConv.isEmpty())
            Texto(15, u"infAdProd", nrConv + QLatin1Char(';') + complemento);
        Linha(20, u"</det>");
        ++nItem_;
    }
}

void Gerador::CalculaIbpt(const ItemNota& it)
{
    totalTributos_ += it.vrimp;
    double x = 0;
    if (it.pIbtFed && it.pIbtEstado && it.peribt)
        x = ((*it.pIbtFed + *it.pIbtEstado) - *it.peribt) / 2;
    if (it.pIbtEstado)
        totalTribEstadual_ += it.vrt * (*it.pIbtEstado - x) / 100;
    if (it.pIbtFed)
        totalTribFederal_ += it.vrt * (*it.pIbtFed - x) / 100;
    if (it.pIbtMun)
        totalTribMunicipal_ += it.vrt * *it.pIbtMun / 100;
}

void Gerador::GeraVTotTrib(const ItemNota& it) { Soma(25, u"vTotTrib", it.vrimp, soma_.vTotTrib); }

void Gerador::GeraParcelas(const ItemNota& it)
{
    // The layout takes no zero share: a share that rounds to 0.00 is left out.
    auto parcela = [this](QStringView tag, double v, qint64& total) {
        if (Centavos(v) > 0)
            Soma(25, tag, v, total);
    };
    parcela(u"vFrete", it.frete, soma_.vFrete);
    parcela(u"vSeg", it.seg, soma_.vSeg);
    parcela(u"vDesc", it.desc, soma_.vDesc);
    parcela(u"vOutro", it.outro, soma_.vOutro);
}

void Gerador::GeraNve(const ItemNota& it)
{
    for (const DeclaracaoImportacao& d : Declaracoes(it))
        if (const QString nve = vb::Trim(d.nve); !nve.isEmpty())
            Texto(30, u"NVE", nve);
}

void Gerador::GeraCEANTrib(const ItemNota& it)
{
    Texto(25, u"cEANTrib", GtinDoItemGeraxml(it));
}

void Gerador::GeraDI(const ItemNota& it)
{
    for (const DeclaracaoImportacao& d : Declaracoes(it)) {
        Linha(30, u"<DI>");
        Texto(35, u"nDI", vb::Trim(d.NrDocImp));
        Numero(35, u"dDI", DataIso(d.DtDocImp));
        Texto(35, u"xLocDesemb", vb::Trim(d.LocDesemb));
        Texto(35, u"UFDesemb", vb::Trim(d.ufDesemb));
        Numero(35, u"dDesemb", DataIso(d.DtDesemb));
        const int via = static_cast<int>(vb::Val(vb::Trim(d.TpVia)));
        Numero(35, u"tpViaTransp", QString::number(via));
        if (via == 1)
            Numero(35, u"vAFRMM", Valor(d.VrAfrmm, 2));
        Texto(35, u"tpIntermedio", vb::Trim(d.tpimp));
        const QString doc = DocumentoXml(d.cnpjimp);
        if (doc.size() == 14)
            Numero(35, u"CNPJ", doc);
        else if (doc.size() == 11)
            Numero(35, u"CPF", doc);
        if (const QString uf = vb::Trim(d.ufimp); !uf.isEmpty())
            Texto(35, u"UFTerceiro", uf);
        Texto(35, u"cExportador", vb::Trim(d.cdexp));
        Linha(35, u"<adi>");
        Numero(40, u"nAdicao", QStringLiteral("1"));
        Numero(40, u"nSeqAdic", QStringLiteral("1"));
        Texto(40, u"cFabricante", vb::Trim(d.cdfab));
        Linha(35, u"</adi>");
        Linha(30, u"</DI>");
    }
}

void Gerador::RecusaCodigoForaDoRegime(const ItemNota& it) const
{
    // The authority refuses a CST from the Simples Nacional (rule 590) and a CSOSN from any
    // other regime (rule 591), whatever window or import put the item in.
    const QString motivo = saida::CodigoForaDoRegime(Emp("Crt"), it.st);
    if (motivo.isEmpty())
        return;
    throw Recusa{QStringLiteral("Erro! O item ") + QString::number(nItem_) + QStringLiteral(" (produto ") +
                     vb::Trim(it.cdbarra) + QStringLiteral(" - ") + vb::Trim(it.dspro) + QStringLiteral(") ") + motivo +
                     QStringLiteral("! Corrija o código do ICMS (ST) do item, ou o regime (CRT) no cadastro da "
                                    "empresa, e salve a nota novamente."),
                 dlg::vbCritical, kATENCAO};
}

void Gerador::RecusaCsosnNaoContribuinte(const ItemNota& it) const
{
    // The authority refuses, to a recipient who is no ICMS contributor, every CSOSN but those
    // without credit or own ST (rule 600); an incoming invoice, a repair and an in-state
    // demonstration are outside the rule, and so is the individual micro-entrepreneur's (CRT 4)
    // CSOSN 900 in the sale of a fixed asset (5551, 6551) and, as its state may take it, in the
    // remittance for a sale outside the establishment (5904, 6904).
    const QString csosn = vb::Trim(it.st);
    const QString cfop = vb::Trim(it.cfop);
    static const QStringList aceitos = {"102", "103", "300", "400", "500"};
    static const QStringList foraDaRegra = {"5915", "5916", "6915", "6916", "5912", "5913"};
    static const QStringList remessasDoMei = {"5551", "6551", "5904", "6904"};
    const bool meiEmRemessa = vb::Left(Emp("Crt"), 1) == QLatin1String("4") && csosn == QLatin1String("900") &&
                              remessasDoMei.contains(cfop);
    if (indIEDest_ != QLatin1String("9") || entrada_ || csosn.size() != 3 || aceitos.contains(csosn) ||
        foraDaRegra.contains(cfop) || meiEmRemessa)
        return;
    throw Recusa{QStringLiteral("Erro! O item ") + QString::number(nItem_) + QStringLiteral(" (produto ") +
                     vb::Trim(it.cdbarra) + QStringLiteral(") tem CSOSN ") + csosn +
                     QStringLiteral(", que não vale para destinatário não contribuinte do ICMS! Altere o CSOSN do item "
                                    "para 102, 103, 300, 400 ou 500, ou informe a inscrição estadual do cliente no "
                                    "campo RG/IE da aba Destinatário, e salve a nota novamente."),
                 dlg::vbCritical, kATENCAO};
}

void Gerador::RecusaGtinENcm(const ItemNota& it, bool comGtin) const
{
    // The authority checks the GTIN's check digit (rule 611, for cEAN and cEANTrib alike) and
    // takes a chapter alone for no item (rule 777); "00" is the layout's code for an item that
    // is no goods.
    const QString item = QStringLiteral("Erro! O item ") + QString::number(nItem_) + QStringLiteral(" (produto ") +
                         vb::Trim(it.cdbarra) + QStringLiteral(", ") + vb::Trim(it.dspro) + QStringLiteral(") tem ");
    const QString gtin = vb::Trim(it.cdgtin);
    if (comGtin && !it.gtinNulo && !rotinas::GtinAceito(gtin))
        throw Recusa{item + QStringLiteral("o GTIN ") + gtin +
                         QStringLiteral(" inválido (cEAN e cEANTrib): o GTIN deve ter 8, 12, 13 ou 14 dígitos, com o "
                                        "dígito verificador correto. Corrija o Código Barras no cadastro de produtos "
                                        "e no item, ou informe SEM GTIN, e salve a nota novamente."),
                     dlg::vbCritical, kATENCAO};
    // What the element-form table cannot make 2 or 8 digits it refuses itself, naming the field.
    static const RegraElemento* const regraNcm = RegraDe(Leiaute::NFe, u"prod", u"NCM");
    const std::optional<QString> ncm = NaForma(*regraNcm, it.ncm);
    if (ncm && !rotinas::NcmCompleto(*ncm))
        throw Recusa{item + QStringLiteral("o NCM \"") + vb::Trim(it.ncm) +
                         QStringLiteral("\" incompleto: o NCM deve ter os 8 dígitos da tabela (00 somente para item "
                                        "que não é mercadoria). Corrija o NCM no cadastro de produtos e no item, e "
                                        "salve a nota novamente."),
                     dlg::vbCritical, kATENCAO};
}

void Gerador::GeraComb(const ItemNota& it)
{
    const auto f = combustiveis_.constFind(ChaveProduto(it.cdbarra));
    // The layout requires the regulator's description in every fuel group.
    if (f == combustiveis_.constEnd())
        throw Recusa{QStringLiteral("Erro! O item ") + QString::number(nItem_) + QStringLiteral(" (produto ") +
                         vb::Trim(it.cdbarra) +
                         QStringLiteral(") tem código ANP, mas o produto não tem código e descrição ANP no cadastro "
                                        "de produtos! Emissão cancelada."),
                     dlg::vbCritical, kATENCAO};
    Linha(25, u"<comb>");
    Texto(30, u"cProdANP", vb::Trim(it.cdanp));
    if (const QString desc = vb::Trim(f->descanp); !desc.isEmpty()) {
        Texto(30, u"descANP", desc);
        Numero(30, u"pGLP", Valor(f->pglpp, 4));
        Numero(30, u"pGNn", Valor(f->pgnn, 4));
        Numero(30, u"pGNi", Valor(f->pgni, 4));
        Numero(30, u"vPart", Valor(it.vru, 2));
        Numero(30, u"qTemp", Valor(it.qtde, 4));
    } else {
        Numero(30, u"descANP", QStringLiteral("0.00"));
    }
    Texto(30, u"UFCons", vb::Trim(it.ufanp).toUpper());
    Linha(25, u"</comb>");
}

// ---------------------------------------------------------------------------------------------
// Federal taxes of a product item

void Gerador::GeraIpiII(const ItemNota& it)
{
    // Goods coming in from abroad (an entry under CFOP 3) carry the IPI group whatever the
    // product's rate (rule 597). Entries take the entry codes (00, 01, 03), exits the exit ones.
    const bool importada = entrada_ && vb::Trim(it.cfop).startsWith(QLatin1Char('3'));
    if ((it.ipi != 0 && !devolucao_) || importada) {
        Linha(20, u"<IPI>");
        Numero(25, u"cEnq", QStringLiteral("999"));
        if (it.ipi == 0 && it.vripi == 0) {
            // No rate in the product: taxed at zero on the way in.
            Linha(25, u"<IPINT>");
            Numero(30, u"CST", QStringLiteral("01"));
            Linha(25, u"</IPINT>");
        } else if (saida::IpiCobrado(it.calcipi) || it.vripi != 0) {
            // The base the item's IPI was computed on, as its owner stored it.
            saida::ParcelasItem p;
            p.valor = it.vrt;
            p.frete = it.frete;
            p.seguro = it.seg;
            p.outras = it.outro;
            p.desconto = it.desc;
            p.freteNaBase = saida::ParcelaNaBase(it.bcfrete);
            p.outrasNaBase = saida::ParcelaNaBase(it.bcout);
            Linha(25, u"<IPITrib>");
            Numero(30, u"CST", entrada_ ? QStringLiteral("00") : QStringLiteral("50"));
            Numero(30, u"vBC", Valor(saida::BaseIpiGravada(it.bcipi, p), 2));
            Numero(30, u"pIPI", Valor(it.ipi, 2));
            Soma(30, u"vIPI", it.vripi, soma_.vIPI);
            Linha(25, u"</IPITrib>");
        } else {
            // A product with an IPI rate under an operation that does not charge it: the group
            // of IPI not charged, with no rate and no value (53 exit, 03 entry not taxed).
            Linha(25, u"<IPINT>");
            Numero(30, u"CST", entrada_ ? QStringLiteral("03") : QStringLiteral("53"));
            Linha(25, u"</IPINT>");
        }
        Linha(20, u"</IPI>");
    }
    if (!ItemImportacao())
        return;
    const auto& declaracoes = Declaracoes(it);
    if (declaracoes.empty())
        return;
    // The layout holds one import-tax group per item: the declarations of the item are summed.
    double bc = 0, desp = 0, ii = 0, iof = 0;
    for (const DeclaracaoImportacao& d : declaracoes) {
        bc += d.bcimp;
        desp += d.vrad;
        ii += d.vrimp;
        iof += d.vriof;
    }
    Linha(30, u"<II>");
    Numero(35, u"vBC", Valor(bc, 2));
    Numero(35, u"vDespAdu", Valor(desp, 2));
    Soma(35, u"vII", ii, soma_.vII);
    Numero(35, u"vIOF", Valor(iof, 2));
    Linha(30, u"</II>");
}

void Gerador::GeraPis(const ItemNota& it) { GeraPisCofins(it, false); }

void Gerador::GeraCofins(const ItemNota& it) { GeraPisCofins(it, true); }

void Gerador::GeraPisCofins(const ItemNota& it, bool cofins)
{
    const QString grupo = cofins ? QStringLiteral("COFINS") : QStringLiteral("PIS");
    const QString situacao = cofins ? it.cstcf : it.cstpis;
    const int codigo = static_cast<int>(vb::Val(vb::Trim(situacao)));
    const QString cst = QStringLiteral("%1").arg(codigo, 2, 10, QLatin1Char('0'));
    const double aliquota = cofins ? it.pcofins : it.ppis;
    const double valor = cofins ? it.cofins : it.pis;
    const QString pTag = cofins ? QStringLiteral("pCOFINS") : QStringLiteral("pPIS");
    const QString vTag = cofins ? QStringLiteral("vCOFINS") : QStringLiteral("vPIS");
    Linha(20, QString(QLatin1Char('<') + grupo + QLatin1Char('>')));
    // The sub-group by the code, as the layout types the codes.
    QString sub;
    if (!saida::PisCofinsComValor(situacao))
        sub = grupo + QStringLiteral("NT");
    else if (codigo == 3)
        sub = grupo + QStringLiteral("Qtde");
    else if (codigo <= 2)
        sub = grupo + QStringLiteral("Aliq");
    else
        sub = grupo + QStringLiteral("Outr");
    const bool naoTributado = sub.endsWith(QLatin1String("NT"));
    qint64& total = cofins ? soma_.vCOFINS : soma_.vPIS;
    const int colSub = naoTributado && cofins ? 25 : 20;
    Linha(colSub, QString(QLatin1Char('<') + sub + QLatin1Char('>')));
    Numero(25, u"CST", cst);
    if (codigo == 3) {
        Numero(25, u"qBCProd", ValorMinMax(it.qtde, 2, 4));
        Numero(25, u"vAliqProd", ValorMinMax(aliquota, 2, 4));
        Soma(25, vTag, valor, total);
    } else if (!naoTributado) {
        // The other exits (49), and 98 and 99 in an operation that is no sale, are no revenue:
        // their group goes with base and rate at zero.
        const bool devido = saida::PisCofinsDevido(situacao, it.vda);
        Numero(25, u"vBC", Valor(devido ? saida::BasePisCofinsGravada(it.bcpiscofins, it.vrt, it.desc) : 0.0, 2));
        Numero(25, pTag, Valor(devido ? aliquota : 0.0, 2));
        Soma(25, vTag, valor, total);
    }
    Linha(colSub, QString(QStringLiteral("</") + sub + QLatin1Char('>')));
    Linha(20, QString(QStringLiteral("</") + grupo + QLatin1Char('>')));
}

void Gerador::GeraImpostoDevol(const ItemNota& it)
{
    if (it.ipi == 0 || !devolucao_)
        return;
    // The share of the goods returned as the item's taxes stored it (NT 2016.002); a row of an
    // earlier release, which stored none, returned the whole.
    const double pDevol = it.pdevol.isNull() || !it.pdevol.isValid() || it.pdevol.toDouble() <= 0
                              ? 100.0
                              : it.pdevol.toDouble();
    Linha(20, u"<impostoDevol>");
    Numero(25, u"pDevol", Valor(pDevol, 2));
    Linha(25, u"<IPI>");
    Soma(30, u"vIPIDevol", it.vripi, soma_.vIPIDevol);
    Linha(20, u"</IPI>");
    Linha(20, u"</impostoDevol>");
}

// ---------------------------------------------------------------------------------------------
// Service items

void Gerador::GeraServicos()
{
    const std::vector<ItemNota> itens = LeItens(QStringLiteral("S"));
    const QString municipio = Emp("cdUF") + Emp("CDcid");
    soma_.servicos = !itens.empty();
    for (const ItemNota& it : itens) {
        RecusaGtinENcm(it, false);
        Linha(15, QString(QStringLiteral("<det nItem=\"") + QString::number(nItem_) + QStringLiteral("\">")));
        Linha(20, u"<prod>");
        Texto(25, u"cProd", vb::Trim(it.cdbarra));
        // A service carries no GTIN: the authority takes only the literal for it.
        Linha(25, u"<cEAN>SEM GTIN</cEAN>");
        Texto(25, u"xProd", vb::Trim(it.dspro));
        Numero(25, u"NCM", it.ncm);  // as typed: its form is the table's
        Numero(25, u"CFOP", vb::Trim(it.cfop));
        Texto(25, u"uCom", vb::Trim(it.un));
        Numero(25, u"qCom", Valor(it.qtde, 4));
        Numero(25, u"vUnCom", UnitarioQueFechaVProd(it, nItem_, 4, false));
        Soma(25, u"vProd", it.vrt, soma_.vServ);
        Linha(25, u"<cEANTrib>SEM GTIN</cEANTrib>");
        Texto(25, u"uTrib", vb::Trim(it.un));
        Numero(25, u"qTrib", Valor(it.qtde, 4));
        Numero(25, u"vUnTrib", UnitarioQueFechaVProd(it, nItem_, 4, false));
        GeraParcelas(it);
        Numero(25, u"indTot", QStringLiteral("0"));
        Linha(20, u"</prod>");
        Linha(20, u"<imposto>");
        if (it.vrimp != 0)
            GeraVTotTrib(it);
        Linha(20, u"<ISSQN>");
        const bool semIss = vb::Left(vb::Trim(it.calciss), 1) == QLatin1String("0");
        Soma(25, u"vBC", semIss ? 0.0 : it.vrt, soma_.vBCISS);
        Numero(25, u"vAliq", Valor(it.iss, 2));
        Soma(25, u"vISSQN", it.vriss, soma_.vISS);
        Numero(25, u"cMunFG", municipio);
        Texto(25, u"cListServ", vb::Trim(it.lc));
        Texto(25, u"indISS", vb::Trim(it.exigiss));
        Texto(25, u"indIncentivo", vb::Trim(it.incfisciss));
        Linha(20, u"</ISSQN>");
        // A service of a day without the contributions (EC 132/2023, ADCT art. 126 II) declares
        // none (08); before, one without a value is taxed at rate zero (06).
        const QString cstSemValor = saida::PisCofinsEmVigor(DataDe(Cab("dte")))
                                        ? QStringLiteral("06")
                                        : QString::fromLatin1(saida::kCstSemContribuicao);
        Linha(20, u"<PIS>");
        if (it.pis == 0) {
            Linha(20, u"<PISNT>");
            Numero(25, u"CST", cstSemValor);
            Linha(20, u"</PISNT>");
        } else {
            Linha(20, u"<PISAliq>");
            Numero(25, u"CST", QStringLiteral("01"));
            Numero(25, u"vBC", Valor(it.vrt, 2));
            Numero(25, u"pPIS", Valor(it.ppis, 2));
            Soma(25, u"vPIS", it.pis, soma_.vPISServ);
            Linha(20, u"</PISAliq>");
        }
        Linha(20, u"</PIS>");
        Linha(20, u"<COFINS>");
        if (it.cofins == 0) {
            Linha(25, u"<COFINSNT>");
            Numero(25, u"CST", cstSemValor);
            Linha(25, u"</COFINSNT>");
        } else {
            Linha(20, u"<COFINSAliq>");
            Numero(25, u"CST", QStringLiteral("01"));
            Numero(25, u"vBC", Valor(it.vrt, 2));
            Numero(25, u"pCOFINS", Valor(it.pcofins, 2));
            Soma(25, u"vCOFINS", it.cofins, soma_.vCOFINSServ);
            Linha(20, u"</COFINSAliq>");
        }
        Linha(20, u"</COFINS>");
        Linha(20, u"</imposto>");
        if (const QString complemento = vb::Trim(it.infocompl); !complemento.isEmpty())
            Texto(15, u"infAdProd", complemento);
        Linha(20, u"</det>");
        ++nItem_;
    }
}

}  // namespace nfe::detail
