// The ICMS group of a product item (normal regime by CST, Simples Nacional by CSOSN, the
// monophasic fuel group of CST 61), the item's CEST, the item's FCP, and the interstate sharing
// of the ICMS (ICMSUFDest) with its totals.
#include "nfe/geraxml_interno.h"
#include "nfe/regras_pedido.h"

#include "invoice/aliquotas_estados.h"
#include "invoice/regras_nota.h"
#include "invoice/impostos_item.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <algorithm>

namespace nfe::detail {

namespace {

bool Em(const QString& codigo, std::initializer_list<const char*> lista)
{
    for (const char* c : lista)
        if (codigo == QLatin1String(c))
            return true;
    return false;
}

// An item under tax substitution as the authority counts it for the CEST: the codes of ST, and
// 90 and 900 where their group carries the ST, which it does with a margin.
bool ItemComSt(const ItemNota& it)
{
    const QString st = vb::Trim(it.st);
    if (Em(st, {"90", "900"}))
        return it.iva != 0;
    return Em(st, {"10", "30", "60", "70", "201", "202", "203", "500"});
}

// The CEST as the layout takes it, seven digits ("01.001.00" -> "0100100"); empty when the text
// is none.
QString CestDoTexto(const QString& texto)
{
    const QString cest = vb::Trim(texto);
    return vb::IsNumeric(cest) && Digitos(cest).size() == 7 ? Digitos(cest) : QString();
}

}  // namespace

void Gerador::GeraCest(const ItemNota& it)
{
    // The authority refuses an item under tax substitution without its CEST, whatever the CEST
    // switch says: the item's own, else the product register's.
    const bool st = ItemComSt(it);
    QString cest = st || Var.UsaCest == QLatin1String("1") ? CestDoTexto(it.cest) : QString();
    if (st && cest.isEmpty()) {
        cest = CestDoTexto(CadastroDoItem(it).cest);
        if (cest.isEmpty()) {
            const QString codigo = vb::Trim(it.st);
            throw Recusa{QStringLiteral("Erro! O item ") + QString::number(nItem_) + QStringLiteral(" (produto ") +
                             vb::Trim(it.cdbarra) + QStringLiteral(" - ") + vb::Trim(it.dspro) +
                             QStringLiteral(") tem ICMS por substituição tributária (") +
                             (codigo.size() == 3 ? QStringLiteral("CSOSN ") : QStringLiteral("CST ")) + codigo +
                             QStringLiteral("), mas o produto não tem CEST! Informe o CEST no cadastro de produtos. "
                                            "Emissão cancelada."),
                         dlg::vbCritical, QStringLiteral("ATENÇÃO")};
        }
    }
    if (!cest.isEmpty())
        Numero(25, u"CEST", cest);
}

Gerador::CadastroIcms Gerador::CadastroDoItem(const ItemNota& it)
{
    const QString k = vb::Trim(it.cdbarra).toLower();
    auto f = cadastrosIcms_.constFind(k);
    if (f == cadastrosIcms_.constEnd()) {
        CadastroIcms c;
        auto rs = db_->OpenRecordset(
            QStringLiteral("select qtribicm, icmadrem, cest from produtos where ? = 0 and cdbarra = ? order by cdpro"),
            {rotinas::SemChave(it.cdbarra) ? 1 : 0, it.cdbarra});
        if (!rs.Eof()) {
            c.achado = true;
            c.qtribicm = rs[0].toDouble();
            c.icmadrem = rs[1].toDouble();
            c.cest = rs[2].toString();
        }
        f = cadastrosIcms_.insert(k, c);
    }
    return *f;
}

void Gerador::GeraIcms(const ItemNota& it)
{
    // Codes are compared and written without blanks: the layout takes none around a code.
    const QString st = vb::Trim(it.st);
    QString grupo;
    if (st.size() == 2)
        grupo = Em(st, {"40", "41", "50"}) ? QStringLiteral("ICMS40") : QStringLiteral("ICMS") + st;
    else if (Em(st, {"102", "103", "300", "400"}))
        grupo = QStringLiteral("ICMSSN102");
    else if (Em(st, {"202", "203"}))
        grupo = QStringLiteral("ICMSSN202");
    else
        grupo = QStringLiteral("ICMSSN") + st;

    auto v2 = [](double v) { return Valor(v, 2); };
    auto proprio = [&](bool reducao) {
        Numero(25, u"modBC", QStringLiteral("3"));
        if (reducao)
            Numero(25, u"pRedBC", v2(it.rbcicms));
        Soma(25, u"vBC", it.bcicms, soma_.vBC);
        Numero(25, u"pICMS", v2(it.icms));
        Soma(25, u"vICMS", it.vricms, soma_.vICMS);
    };
    // The reduction of the ST base is the item's base reduction, which the item save applies
    // to the ST base unless the item's CFOP says not to ("rement" "0"); no reduction, no
    // element.
    const bool stReduzida = vb::Trim(it.rement) != QLatin1String("0");
    auto st_ = [&] {
        Numero(25, u"modBCST", QStringLiteral("4"));
        Numero(25, u"pMVAST", v2(it.iva));
        if (stReduzida && it.rbcicms != 0)
            Numero(25, u"pRedBCST", v2(it.rbcicms));
        Soma(25, u"vBCST", it.bcicmsst, soma_.vBCST);
        // The ST rate the item was taxed with: the destination's internal rate on an exit to
        // another state; rows from before it was kept take the item's own rate.
        Numero(25, u"pICMSST", v2(it.picmsst > 0 ? it.picmsst : it.icms));
        Soma(25, u"vICMSST", it.vricmsst, soma_.vST);
        // The destination's fund on the goods, on the ST base; none where it does not fall.
        if (it.pfcpst > 0 && it.vfcpst > 0) {
            Numero(25, u"vBCFCPST", Valor(it.bcicmsst, 2));
            Numero(25, u"pFCPST", Valor(it.pfcpst, 2));
            Soma(25, u"vFCPST", it.vfcpst, soma_.vFCPST);
        }
    };
    // The ST withheld before, as the purchase that brought the goods declared it and the item
    // row keeps it, to a buyer who is not a final consumer (rule N12a-50 where the state requires
    // it). Where no purchase declared it the group is left out: zeros would declare that no ST
    // was withheld.
    auto retido = [&] {
        if (consumidorFinal_ || !(it.bcstret > 0))
            return;
        Numero(25, u"vBCSTRet", v2(it.bcstret));
        Numero(25, u"pST", ValorMinMax(it.pst, 2, 4));
        Numero(25, u"vICMSSubstituto", v2(it.vicmssubst));
        Numero(25, u"vICMSSTRet", v2(it.vicmsstret));
    };
    auto credito = [&] {
        Numero(25, u"pCredSN", v2(it.icmSN));
        Numero(25, u"vCredICMSSN", v2(it.vrcred));
    };
    const QString origem = vb::Trim(it.origem);

    Linha(20, u"<ICMS>");
    Linha(20, QString(QLatin1Char('<') + grupo + QLatin1Char('>')));
    if (st == QLatin1String("00")) {
        Numero(25, u"orig", origem);
        Numero(25, u"CST", st);
        proprio(false);
        GeraFcp(it);
    } else if (st == QLatin1String("10")) {
        // The group of CST 10 requires both the own ICMS and the ST.
        Numero(25, u"orig", origem);
        Numero(25, u"CST", st);
        proprio(false);
        GeraFcp(it);
        st_();
    } else if (st == QLatin1String("60")) {
        // CST 60 holds only the retained ST.
        Numero(25, u"orig", origem);
        Numero(25, u"CST", st);
        retido();
    } else if (st == QLatin1String("90")) {
        Numero(25, u"orig", origem);
        Numero(25, u"CST", st);
        if (it.bcicms != 0) {
            proprio(false);
            GeraFcp(it);
        }
        if (ItemComSt(it))
            st_();
    } else if (st == QLatin1String("20")) {
        Numero(25, u"orig", origem);
        Numero(25, u"CST", QStringLiteral("20"));
        proprio(true);
        GeraFcp(it);
    } else if (st == QLatin1String("30")) {
        // No own FCP in the group of CST 30: the layout has only the ST's FCP there.
        Numero(25, u"orig", origem);
        Numero(25, u"CST", QStringLiteral("30"));
        st_();
    } else if (Em(st, {"40", "41", "50"})) {
        Numero(25, u"orig", origem);
        Numero(25, u"CST", st);
    } else if (st == QLatin1String("61")) {
        Numero(25, u"orig", origem);
        Numero(25, u"CST", st);
        GeraIcmsMonofasico(it);
    } else if (st == QLatin1String("51")) {
        // The deferral: the operation's ICMS, the share deferred and the part deferred, then the
        // ICMS due the item was taxed with.
        Numero(25, u"orig", origem);
        Numero(25, u"CST", QStringLiteral("51"));
        Numero(25, u"modBC", QStringLiteral("3"));
        Numero(25, u"pRedBC", v2(it.rbcicms));
        Soma(25, u"vBC", it.bcicms, soma_.vBC);
        Numero(25, u"pICMS", v2(it.icms));
        const saida::DiferimentoIcms d = saida::Diferimento(it.bcicms, it.icms, it.pdif);
        Numero(25, u"vICMSOp", v2(d.operacao));
        Numero(25, u"pDif", ValorMinMax(it.pdif, 2, 4));
        Numero(25, u"vICMSDif", v2(d.diferido));
        Soma(25, u"vICMS", it.vricms, soma_.vICMS);
        GeraFcp(it);
    } else if (st == QLatin1String("70")) {
        Numero(25, u"orig", origem);
        Numero(25, u"CST", QStringLiteral("70"));
        proprio(true);
        GeraFcp(it);
        st_();
    } else if (st == QLatin1String("101")) {
        Numero(25, u"orig", origem);
        Numero(25, u"CSOSN", QStringLiteral("101"));
        credito();
    } else if (Em(st, {"102", "103", "300", "400"})) {
        Numero(25, u"orig", origem);
        Numero(25, u"CSOSN", st);
    } else if (st == QLatin1String("201")) {
        Numero(25, u"orig", origem);
        Numero(25, u"CSOSN", QStringLiteral("201"));
        st_();
        credito();
    } else if (Em(st, {"202", "203"})) {
        Numero(25, u"orig", origem);
        Numero(25, u"CSOSN", st);
        st_();
    } else if (st == QLatin1String("500")) {
        Numero(25, u"orig", origem);
        Numero(25, u"CSOSN", QStringLiteral("500"));
        retido();
    } else if (st == QLatin1String("900")) {
        // No own FCP in the group of CSOSN 900 either.
        Numero(25, u"orig", origem);
        Numero(25, u"CSOSN", QStringLiteral("900"));
        Numero(25, u"modBC", QStringLiteral("3"));
        Soma(25, u"vBC", it.bcicms, soma_.vBC);
        if (it.rbcicms != 0)
            Numero(25, u"pRedBC", v2(it.rbcicms));
        Numero(25, u"pICMS", v2(it.icms));
        Soma(25, u"vICMS", it.vricms, soma_.vICMS);
        if (ItemComSt(it))
            st_();
        credito();
    }
    Linha(20, QString(QStringLiteral("</") + grupo + QLatin1Char('>')));
    Linha(20, u"</ICMS>");
}

void Gerador::GeraIcmsMonofasico(const ItemNota& it)
{
    const CadastroIcms f = CadastroDoItem(it);
    // Without the product's monophasic quantity and rate the group would carry zeros the
    // authority refuses for a fuel of this code.
    if (!f.achado)
        throw Recusa{QStringLiteral("Erro! O item ") + QString::number(nItem_) + QStringLiteral(" (produto ") +
                         vb::Trim(it.cdbarra) +
                         QStringLiteral(") tem CST 61, mas o produto não está no cadastro de produtos com a "
                                        "quantidade e a alíquota do ICMS monofásico! Emissão cancelada."),
                     dlg::vbCritical, QStringLiteral("ATENÇÃO")};
    // The group holds its values once: the first product row gives them. The layout types
    // them with two decimals (quantity and value) and two to four (rate per unit).
    const double q = Arredonda(it.qtde * f.qtribicm, 2);
    const double adRem = Arredonda(f.icmadrem, 4);
    const double v = Arredonda(q * adRem, 2);
    Numero(25, u"qBCMonoRet", Valor(q, 2));
    Numero(25, u"adRemICMSRet", ValorMinMax(adRem, 2, 4));
    Numero(25, u"vICMSMonoRet", Valor(v, 2));
    totalQBCMonoRet_ += q;
    totalVICMSMonoRet_ += v;
}

void Gerador::GeraFcp(const ItemNota& it)
{
    if (!(it.pfcp > 0))
        return;
    if (Em(vb::Trim(it.st), {"10", "20", "30", "51", "70", "90"}))
        Numero(25, u"vBCFCP", Valor(it.bcicms, 2));
    Numero(25, u"pFCP", Valor(it.pfcp, 2));
    Soma(25, u"vFCP", it.vfcp, soma_.vFCP);
}

void Gerador::CarregaPartilha()
{
    partilha_.emplace();
    auto rs = db_->OpenRecordset(QStringLiteral("select cduf, icmsie, icmsp from Icms_Partilha order by cduf"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString uf = vb::Trim(rs[0].toString());
        if (!partilha_->contains(uf))
            partilha_->insert(uf, {rs[1].toDouble(), rs[2].toDouble()});
    }
}

const NotaPartilha& Gerador::NotaDaPartilha()
{
    // Read once the recipient is written (indIEDest), for every item.
    if (!notaPartilha_)
        notaPartilha_ = NotaPartilha{vb::Trim(cpfCnpj_) == QLatin1String("EXTERIOR"), idDest_, CabTexto("tpcons"),
                                     indIEDest_, NotaComServico(*db_, serie_, nfnr_)};
    return *notaPartilha_;
}

bool Gerador::PartilhaDevida() { return nfe::PartilhaDevida(NotaDaPartilha()); }

bool Gerador::PartilhaNoItem(const ItemNota& it, bool chavePartilha)
{
    // The item the authority refuses without the group (rule 694): the sale takes it and none of
    // the rule's exceptions holds; with the sharing switch on, the exceptions' items too.
    if (!PartilhaDevida())
        return false;
    ItemPartilha p;
    p.tpNF = entrada_ ? QStringLiteral("0") : QStringLiteral("1");
    p.finNFe = finalidade_;
    p.crt = vb::Left(Emp("Crt"), 1);
    p.dhEmi = DataDe(Cab("dte")).toString(Qt::ISODate);
    p.ufEmit = Emp("uf");
    p.cfop = vb::Trim(it.cfop);
    p.cst = vb::Trim(it.st);
    p.cProdANP = vb::Trim(it.cdanp);
    return nfe::PartilhaNoItem(NotaDaPartilha(), p, chavePartilha);
}

void Gerador::GeraIcmsUFDest(const ItemNota& it)
{
    if (!PartilhaDevida())
        return;
    // Without the group the authority refuses the invoice: a sharing that cannot be computed
    // stops the emission.
    auto recusa = [&](const QString& erro, const QString& motivo, const QString& titulo) {
        throw Recusa{erro + QStringLiteral(" O item ") + QString::number(nItem_) + QStringLiteral(" (produto ") +
                         vb::Trim(it.cdbarra) +
                         QStringLiteral(") vai a consumidor final não contribuinte de outro estado e precisa da "
                                        "partilha do ICMS, mas ") +
                         motivo + QStringLiteral(". Emissão cancelada."),
                     dlg::vbCritical, titulo};
    };
    if (!partilha_)
        CarregaPartilha();
    const auto linha = partilha_->constFind(vb::Trim(ufDestinatario_));
    if (linha == partilha_->constEnd())
        recusa(QStringLiteral("Erro! Problemas ao identificar o ICMS Interestadual!"),
               QStringLiteral("o estado do destinatário (") + vb::Trim(ufDestinatario_) +
                   QStringLiteral(") não está na tabela de partilha"),
               QStringLiteral("Atençãi"));
    // The rate between the two states, whatever the issuer's state: 4 % for imported goods
    // (origins 1, 2, 3, 8), 7 % or 12 % for the others (6 and 7 without a national similar
    // too).
    const QString ufEmit = Emp("uf"), ufDest = CabTexto("uf");
    const auto entre = saida::AliquotaInterestadual(ufEmit, ufDest, vb::Trim(it.origem));
    if (!entre)
        recusa(QStringLiteral("Erro! Problemas ao identificar o ICMS Interestadual!"),
               QStringLiteral("não há alíquota interestadual de ") + ufEmit + QStringLiteral(" para ") + ufDest +
                   QStringLiteral(" (confira o estado do emitente no cadastro da empresa e o do destinatário)"),
               QStringLiteral("Atenção"));
    const double interestadual = *entre;
    // The share follows the year the note is issued in, as the authority reads it (dhEmi),
    // whatever date the item row carries.
    const QDate data = DataDe(Cab("dte"));
    const int ano = data.isValid() ? data.year() : 0;
    int partilha = 0;
    if (ano == 2016)
        partilha = 40;
    else if (ano == 2017)
        partilha = 60;
    else if (ano == 2018)
        partilha = 80;
    else if (ano >= 2019)
        partilha = 100;
    if (partilha == 0)
        recusa(QStringLiteral("Erro! Problemas para identificar o percentual de partilha do ICMS!"),
               data.isValid() ? QStringLiteral("a data de emissão (") + data.toString(QStringLiteral("dd/MM/yyyy")) +
                                    QStringLiteral(") é anterior a 2016")
                              : QStringLiteral("a nota não tem data de emissão válida"),
               QStringLiteral("Atenção"));
    const double b = it.bcicms;
    // The destination's rate on the goods (the register's general one, or the rate its law sets
    // for them) and its poverty fund, which the state charges apart on the goods its act names,
    // within the term its act gives it, by the day of issue: never the issuer's register.
    const saida::PartilhaConsumidor d = saida::CalculaPartilha(b, linha->icmsie, ufDestinatario_, it.ncm,
                                                               interestadual, partilha, data, it.pfcpvenda);
    Linha(30, u"<ICMSUFDest>");
    Numero(30, u"vBCUFDest", Valor(b, 2));
    if (d.pFCPUFDest > 0)
        Numero(30, u"vBCFCPUFDest", Valor(b, 2));
    Numero(30, u"pFCPUFDest", Valor(d.pFCPUFDest, 2));
    Numero(30, u"pICMSUFDest", Valor(d.pICMSUFDest, 2));
    Numero(30, u"pICMSInter", Valor(interestadual, 2));
    Numero(30, u"pICMSInterPart", Valor(partilha, 2));
    Soma(30, u"vFCPUFDest", d.vFCPUFDest, totalFcpUFDest_);
    Soma(30, u"vICMSUFDest", d.vICMSUFDest, totalIcmsUFDest_);
    Soma(30, u"vICMSUFRemet", d.vICMSUFRemet, totalIcmsUFRemet_);
    Linha(30, u"</ICMSUFDest>");
}

void Gerador::GeraTotaisDifal()
{
    Numero(20, u"vFCPUFDest", Valor(double(totalFcpUFDest_) / 100, 2));
    Numero(20, u"vICMSUFDest", Valor(double(totalIcmsUFDest_) / 100, 2));
    Numero(20, u"vICMSUFRemet", Valor(double(totalIcmsUFRemet_) / 100, 2));
    Numero(20, u"vFCP", Valor(double(soma_.vFCP) / 100, 2));
}

}  // namespace nfe::detail
