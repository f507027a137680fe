#include "invoice/impostos_item.h"

#include "invoice/aliquotas_estados.h"
#include "invoice/cargas_interestaduais.h"
#include "invoice/controle_dados.h"
#include "invoice/regras_nota.h"
#include "invoice/vigencia_tributos.h"
#include "nfe/estado_nfe.h"
#include "nfe/regras_pedido.h"
#include "purchases/captura_entrada.h"

#include "platform/db.h"
#include "platform/vb.h"

#include <algorithm>
#include <cmath>

namespace saida {

double Centavos(double v) { return vb::RoundHalfUp(v, 2); }

double ValorMoeda(double v) { return vb::Currency::fromDouble(v).toDouble(); }

bool SemIcmsProprio(const QString& situacao)
{
    static const QStringList codigos = {"30",  "40",  "41",  "50",  "60",  "61",  "101", "102",
                                        "103", "201", "202", "203", "300", "400", "500"};
    return codigos.contains(situacao.trimmed());
}

bool CreditoSimples(const QString& situacao)
{
    static const QStringList codigos = {"101", "201", "900"};
    return codigos.contains(situacao.trimmed());
}

bool ComIcmsSt(const QString& situacao)
{
    static const QStringList codigos = {"10", "30", "70", "90", "201", "202", "203", "900"};
    return codigos.contains(situacao.trimmed());
}

bool MantemAliquotaIcms(bool simplesNacional, const QString& situacao)
{
    return !simplesNacional || ComIcmsSt(situacao);
}

bool PisCofinsComValor(const QString& cst)
{
    const int codigo = static_cast<int>(vb::Val(vb::Trim(cst)));
    return (codigo >= 1 && codigo <= 3) || (codigo >= 49 && codigo <= 99);
}

bool PisCofinsDevido(const QString& cst)
{
    return PisCofinsComValor(cst) && static_cast<int>(vb::Val(vb::Trim(cst))) != 49;
}

bool PisCofinsDevido(const QString& cst, const QString& venda)
{
    const int codigo = static_cast<int>(vb::Val(vb::Trim(cst)));
    const bool semVenda = venda.trimmed().startsWith(u'0');
    return PisCofinsDevido(cst) && !(semVenda && (codigo == 98 || codigo == 99));
}

bool DeclaraStRetido(const QString& situacao)
{
    const QString c = situacao.trimmed();
    return c == QLatin1String("60") || c == QLatin1String("500");
}

std::optional<StRetidoEntrada> StRetidoDaEntrada(db::Database& banco, const QString& cdbarra)
{
    if (cdbarra.trimmed().isEmpty())
        return std::nullopt;  // no code names no product
    // The latest purchase: the goods that leave are taken as those that came in last, as the
    // product's cost is (each purchase sets it to its unit value). Latest by the supplier's issue
    // date, then by the order the rows were written in.
    auto rs = banco.OpenRecordset(QStringLiteral("select qtde, bcstret, pst, vicmssubst, vicmsstret from entrada "
                                                 "where cdbarra = ? and bcstret > 0 and qtde > 0 "
                                                 "order by dte desc, rowid desc limit 1"),
                                  {cdbarra.trimmed()});
    if (rs.Eof())
        return std::nullopt;
    StRetidoEntrada e;
    e.quantidade = rs["qtde"].toDouble();
    e.st.base = rs["bcstret"].toDouble();
    e.st.aliquota = rs["pst"].toDouble();
    e.st.icmsSubstituto = rs["vicmssubst"].toDouble();
    e.st.valor = rs["vicmsstret"].toDouble();
    return e;
}

QString AvisoSemStRetido(db::Database& banco, const QString& serie, const QString& nfnr, const QString& situacao,
                         const QString& cdbarra, const QString& descricao)
{
    if (!DeclaraStRetido(situacao))
        return {};
    const auto c = ContextoDaNota(banco, serie, nfnr);
    if (!c || c->indFinal || StRetidoDaEntrada(banco, cdbarra))
        return {};
    const QString codigo = situacao.trimmed();
    return QStringLiteral("Atenção! O produto ") + cdbarra.trimmed() + QStringLiteral(" - ") + descricao.trimmed() +
           QStringLiteral(" vai com ") + (codigo.size() == 3 ? QStringLiteral("CSOSN ") : QStringLiteral("CST ")) +
           codigo +
           QStringLiteral(" (ICMS cobrado anteriormente por substituição tributária) a quem não é consumidor final, "
                          "mas nenhuma compra dele no arquivo informa o ICMS-ST retido. A nota sairá sem os valores "
                          "retidos (vBCSTRet, pST, vICMSSTRet), que o estado do emitente pode exigir. Capture o XML "
                          "da nota de compra do produto na entrada de notas (Captura do XML), exclua este item e "
                          "lance-o de novo.");
}

bool DevolucaoDeVenda(const QString& cfop)
{
    static const QStringList finais = {QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("203"),
                                       QStringLiteral("204"), QStringLiteral("410"), QStringLiteral("411"),
                                       QStringLiteral("660"), QStringLiteral("661"), QStringLiteral("662")};
    QString c;
    for (QChar d : cfop)
        if (d.isDigit())
            c += d;
    return c.size() == 4 && (c[0] == u'1' || c[0] == u'2' || c[0] == u'3') && finais.contains(c.mid(1));
}

bool EntradaSemAquisicao(const QString& cfop)
{
    const QString c = cfop.trimmed();
    if (c.size() != 4 || !(c[0] == u'1' || c[0] == u'2' || c[0] == u'3'))
        return false;
    bool ok = false;
    const int n = c.mid(1).toInt(&ok);
    if (!ok)
        return false;
    // Transfers (x.151-x.159, x.408, x.409, x.552, x.557, x.658, x.659) and the other entries
    // (x.901-x.949), but the billing of a purchase for later delivery or of a sale to order.
    return (n >= 151 && n <= 159) || n == 408 || n == 409 || n == 552 || n == 557 || n == 658 || n == 659 ||
           (n >= 901 && n <= 949 && n != 922 && n != 923);
}

QString CstPisCofinsDaOperacao(const QString& venda, const QString& cfop, const QString& cst)
{
    const QString c = cfop.trimmed();
    if (venda.trimmed().left(1) != QLatin1String("0") || c.isEmpty())
        return cst;
    // The contributions fall on revenue (Lei 10.637/2002 and Lei 10.833/2003, art. 1º): an
    // exit that is no sale bears none. On the way in a transfer, a bonus or a shipment is no
    // acquisition and gives no credit; a purchase and a customer's return keep their codes, the
    // month's file taking them in as credits.
    if (c[0] == u'5' || c[0] == u'6' || c[0] == u'7')
        return QStringLiteral("49");
    if (EntradaSemAquisicao(c))
        return QStringLiteral("98");
    return cst;
}

QString CstPisCofinsDaOperacao(db::Database& banco, const QString& cfop, const QString& cst)
{
    const QVariant v =
        banco.Scalar(QStringLiteral("select venda from cfops where cfop = ? order by cfop limit 1"), {cfop.trimmed()});
    return CstPisCofinsDaOperacao(v.isValid() && !v.isNull() ? v.toString() : QString(), cfop, cst);
}

bool IpiCobrado(const QString& flagIpi)
{
    const QString f = flagIpi.trimmed().left(1);
    return !f.isEmpty() && f[0].isDigit() && f[0] != u'0';
}

std::optional<QString> CstPisCofins(const QString& digitado)
{
    const QString t = digitado.trimmed();
    if (t.isEmpty() || t.size() > 2)
        return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit())
            return std::nullopt;
    const int codigo = t.toInt();
    const bool naTabela = (codigo >= 1 && codigo <= 9) || (codigo >= 49 && codigo <= 56) ||
                          (codigo >= 60 && codigo <= 67) || (codigo >= 70 && codigo <= 75) || codigo == 98 ||
                          codigo == 99;
    if (!naTabela)
        return std::nullopt;
    return QString::number(codigo);
}

bool OperacaoInterestadual(const QString& cfop)
{
    const QString c = cfop.trimmed();
    return c.startsWith(u'2') || c.startsWith(u'6');
}

QString RecusaDiferimento(const QString& situacao, double pDif, const QString& cfop)
{
    if (situacao.trimmed() != QLatin1String("51") || pDif > 0)
        return {};
    return QStringLiteral("Erro! O item tem CST 51 (diferimento), mas o CFOP ") + cfop.trimmed() +
           QStringLiteral(" não tem \"% Diferimento\": o ICMS seria cobrado por inteiro. Informe o percentual "
                          "diferido no campo \"% Diferimento\" do cadastro de CFOP, ou use outro CST.");
}

ImpostosServico CalculaImpostosServico(double valor, bool calcula, double aliqIss, double aliqPis, double aliqCofins,
                                       const QDate& dia)
{
    ImpostosServico s;
    s.vriss = calcula ? Centavos(aliqIss / 100 * valor) : 0.0;
    if (PisCofinsEmVigor(dia)) {
        s.pis = Centavos(aliqPis / 100 * valor);
        s.cofins = Centavos(aliqCofins / 100 * valor);
    }
    return s;
}

double QuantidadeItem(double quantidade) { return vb::RoundHalfUp(quantidade, 4); }

namespace {

// What an exit to another state changes besides the rate, t.aliqIcms being the operation's: the
// margin of the destination's law and the load of the direction. A return takes the document's.
void AjustaAoDestino(const EntradaImpostosItem& e, ImpostosItem& t)
{
    const bool entreEstados = e.aliqInterestadual > 0 && !e.devolucao;
    t.reducao = e.reducao;
    // Convênio ICMS 52/91 cl. 1ª: a machine of its Anexo I carries the load of the operation's
    // direction; the register's reduction gives the internal one.
    if (entreEstados && t.aliqIcms > 0)
        if (const auto carga = CargaDoConvenio5291(e.ufOrigem, e.ufDestino, e.aliqIcms, e.reducao))
            t.reducao = ReducaoParaCarga(*carga, t.aliqIcms);
    // Convênio ICMS 142/2018 cl. 11ª: the register's margin adjusted for the rate between the
    // states and the destination's internal rate, the one the ST is taxed at (A').
    t.iva = e.ivaCadastro > 0
                ? MargemStDaOperacao(e.ivaCadastro, e.situacao, entreEstados ? t.aliqIcms : 0.0, e.aliqIcmsSt)
                : e.iva;
}

// The share s of what the document returned declared that a return gives back: Q / Q0, at most
// the whole; 0 where there is nothing declared to share.
double ParteDevolvida(const EntradaImpostosItem& e)
{
    if (!e.devolucao || !e.declarado || !(e.quantidadeOriginal > 0) || !(e.quantidade > 0))
        return 0;
    return std::min(1.0, e.quantidade / e.quantidadeOriginal);
}

// The fund of the issuer's state on the item's goods on the document's day (F): the one rule of
// the own fund and of the fund on the ST inside the state (ADCT art. 82 § 1º: the fund is an
// addition to the rate, on the goods and for the time the state's law sets).
double FundoDoEmitente(const EntradaImpostosItem& e)
{
    return FcpDoEstado(e.ufOrigem, e.ncm, e.dia, e.aliqFcp);
}

// Whether the item bears its own fund (F) on its own ICMS: an operation within the state or an
// import, under a code that carries own ICMS, where the fund falls on its goods and on this
// operation by its act (FundoNaOperacaoPropria: SP's and MG's only on the operation destined to a
// final consumer). Between two states the destination's fund falls on the ST or the consumer's
// share instead.
bool FundoProprio(const EntradaImpostosItem& e, double F)
{
    return !e.interestadual && !SemIcmsProprio(e.situacao) && F > 0 &&
           FundoNaOperacaoPropria(e.ufOrigem, e.ncm, e.dia, e.indFinal);
}

// A day as a row keeps it (ISO, or as a workstation wrote it); invalid when it keeps none.
QDate DiaGravado(const QString& texto)
{
    const QString t = texto.trimmed();
    const QDate iso = QDate::fromString(t.left(10), Qt::ISODate);
    if (iso.isValid())
        return iso;
    return vb::IsDate(t) ? vb::CDate(t) : QDate();
}

}  // namespace

ImpostosItem CalculaImpostosItem(const EntradaImpostosItem& e)
{
    ImpostosItem t;
    const double V = e.valor;
    const QChar flagIcms = e.calculo.size() > 0 ? e.calculo[0] : QChar();
    const QChar flagSt = e.calculo.size() > 1 ? e.calculo[1] : QChar();
    const QChar flagIpi = e.calculo.size() > 2 ? e.calculo[2] : QChar();

    // Lei 10.865/2004, art. 7º, I (as Lei 12.865/2013 wrote it): an import's contributions fall on
    // the customs value, not on what the invoice says the goods cost.
    const double W = e.importacao && e.valorAduaneiro > 0 ? e.valorAduaneiro
                     : e.basePisCofins >= 0              ? e.basePisCofins
                                                         : V;
    t.basePisCofins = Centavos(W);
    auto contribuicao = [&](const QString& cst, double aliquota) {
        if (!PisCofinsDevido(cst, e.semVenda ? QStringLiteral("0") : QStringLiteral("1")))
            return 0.0;
        if (static_cast<int>(vb::Val(vb::Trim(cst))) == 3)
            return Centavos(e.quantidade * aliquota);
        return Centavos(W * (aliquota / 100));
    };
    t.doItem = PisCofinsDoItem{e.cstPis, e.cstCofins, e.aliqPis, e.aliqCofins};
    t.fcpDoItem = e.aliqFcp;
    if (PisCofinsEmVigor(DiaDasContribuicoes(e.dia, e.importacao ? QStringLiteral("3") : QString(),
                                             e.registroDeclaracao))) {
        t.pis = contribuicao(e.cstPis, e.aliqPis);
        t.cofins = contribuicao(e.cstCofins, e.aliqCofins);
    } else {
        // Extinct for taxable events of the document's day: the groups say no contribution.
        t.cstPis = t.cstCofins = QString::fromLatin1(kCstSemContribuicao);
    }

    // An import's IPI falls on the customs value plus the import tax.
    const double aduaneiro = e.importacao && e.valorAduaneiro > 0 ? e.valorAduaneiro : V;
    if (IpiCobrado(QString(flagIpi))) {
        t.bcipi = Centavos(e.importacao ? aduaneiro + e.impostoImportacao : V);
        t.vripi = Centavos(t.bcipi * (e.aliqIpi / 100));
    }
    const double parteDevolvida = ParteDevolvida(e);
    const DeclaradoDevolvido* declarado = parteDevolvida > 0 ? &*e.declarado : nullptr;
    if (declarado && declarado->ipi && IpiCobrado(QString(flagIpi))) {
        t.bcipi = Centavos(declarado->bcipi * parteDevolvida);
        t.vripi = Centavos(declarado->vripi * parteDevolvida);
    }

    // An exit to another state is taxed at most at the rate between the two states, whatever the
    // regime: it is also the own ICMS a Simples Nacional issuer deducts from the ST.
    t.aliqIcms = e.aliqInterestadual > 0 && e.aliqIcms > e.aliqInterestadual ? e.aliqInterestadual : e.aliqIcms;
    const double A = t.aliqIcms;
    const double F = FundoDoEmitente(e);
    AjustaAoDestino(e, t);
    if (flagIcms == u'1' && A > 0) {
        // The value the ICMS falls on: an import's with its duties and the ICMS itself inside;
        // a final consumer's with the IPI.
        double VB = e.ipiNaBaseIcms ? V + t.vripi : V;
        // LC 87/96 art. 13 § 1º I and V: an import's tax is inside its own base, and the state's
        // poverty fund with it, an addition to the rate (ADCT art. 82 § 1º; in Rio de Janeiro
        // Lei 4.056/2002 and LC 210/2023), where the item bears the fund on its own ICMS.
        const double fundoNaBase = FundoProprio(e, F) ? F : 0.0;
        if (e.importacao && A + fundoNaBase < 100)
            VB = (aduaneiro + e.impostoImportacao + t.vripi + e.despesasAduaneiras + t.pis + t.cofins) /
                 (1 - (A + fundoNaBase) / 100);
        // A return's base is the share of its value the document returned taxed: that base
        // already had its reduction and its IPI.
        const bool baseDoDevolvido = e.devolucao && e.proporcaoBase >= 0;
        if (baseDoDevolvido)
            VB = V * e.proporcaoBase;
        const double R = baseDoDevolvido ? 0.0 : t.reducao;
        t.baseReduzida = ValorMoeda(VB - VB * R / 100);
        // The ST is the rate on the ST base less the ICMS due on the sender's own operation
        // (LC 87/96 art. 8º § 5º). Under CST 30 that operation is exempt or not taxed: nothing
        // is due on it, and so nothing is deducted.
        t.icmsProprio = e.situacao.trimmed() == QLatin1String("30") ? 0.0 : A * t.baseReduzida / 100;
        if (!SemIcmsProprio(e.situacao)) {
            t.bcicms = Centavos(R == 0 ? VB : VB - VB * R / 100);
            t.vricms = e.situacao.trimmed() == QLatin1String("51") ? Diferimento(t.bcicms, A, e.pDif).devido
                                                                   : Centavos(t.bcicms * (A / 100));
            if (FundoProprio(e, F)) {
                t.pfcp = F;
                t.vfcp = Centavos(F * t.baseReduzida / 100);
            }
        }
    }

    // A return declares the share of the own ICMS the document returned declared, its
    // reduction and fund with it.
    if (declarado && declarado->icms && flagIcms == u'1' && A > 0 && !SemIcmsProprio(e.situacao)) {
        t.bcicms = Centavos(declarado->bcicms * parteDevolvida);
        t.vricms = Centavos(declarado->vricms * parteDevolvida);
        t.pfcp = declarado->pfcp;
        t.vfcp = Centavos(declarado->vfcp * parteDevolvida);
        t.reducaoDevolvida = declarado->reducao;
    }

    if (declarado && declarado->st && ComIcmsSt(e.situacao)) {
        // The ST the document withheld, not the register's margin recomputed today.
        t.bcicmsst = Centavos(declarado->bcicmsst * parteDevolvida);
        t.vricmsst = Centavos(declarado->vricmsst * parteDevolvida);
        t.pfcpst = declarado->pfcpst;
        t.vfcpst = Centavos(declarado->vfcpst * parteDevolvida);
        t.ivaDevolvido = declarado->iva;
        t.aliqIcmsStDevolvida = declarado->aliqIcmsSt;
    } else if (flagSt == u'1' && t.iva > 0 && ComIcmsSt(e.situacao)) {
        const double S = e.reduzBaseSt.trimmed() == QLatin1String("0") ? ValorMoeda(V + t.vripi)
                                                                        : ValorMoeda((V - V * t.reducao / 100) + t.vripi);
        t.bcicmsst = Centavos(S + ValorMoeda(S * t.iva / 100));
        const double aliqSt = e.aliqIcmsSt > 0 ? e.aliqIcmsSt : A;
        t.vricmsst = Centavos(t.bcicmsst * (aliqSt / 100) - t.icmsProprio);
        // Lei BA 7.014/1996 arts. 16 II b and 16-A (and every state's law alike): the fund on the
        // ST inside the state is the state's on the same goods, less the own fund the item bore.
        const double G = e.interestadual ? e.aliqFcpSt : F;
        if (G > 0) {
            t.pfcpst = G;
            t.vfcpst = std::max(0.0, Centavos(t.bcicmsst * G / 100 - t.vfcp));
        }
    }

    // The credit a Simples Nacional issuer grants is on the operation's value, after discount.
    if (e.aliqCreditoSN > 0 && CreditoSimples(e.situacao))
        t.vrcred = Centavos(V * e.aliqCreditoSN / 100);

    // NT 2016.002 (impostoDevol): the share of the goods returned, 100 only for all of them.
    if (e.devolucao)
        t.pDevol = e.quantidadeOriginal > 0 ? std::min(100.0, Centavos(e.quantidade / e.quantidadeOriginal * 100))
                                            : 100.0;
    // The ST withheld before on the goods, the purchase's shared out by the quantity that leaves.
    if (e.stEntrada && e.stEntrada->quantidade > 0 && DeclaraStRetido(e.situacao)) {
        const StRetido& n = e.stEntrada->st;
        const double parte = e.quantidadeEstoque / e.stEntrada->quantidade;
        t.stRetido.base = Centavos(n.base * parte);
        t.stRetido.aliquota = n.aliquota;
        t.stRetido.icmsSubstituto = Centavos(n.icmsSubstituto * parte);
        t.stRetido.valor = Centavos(n.valor * parte);
    }

    t.vrimp = Centavos(V * e.percIbpt / 100);
    return t;
}

DiferimentoIcms Diferimento(double base, double aliquota, double pDif)
{
    DiferimentoIcms d;
    d.operacao = Centavos(base * (aliquota / 100));
    d.diferido = Centavos(d.operacao * pDif / 100);
    d.devido = Centavos(d.operacao - d.diferido);
    return d;
}

double ValorTributado(const ParcelasItem& p)
{
    return Centavos(p.valor + (p.freteNaBase ? p.frete : 0.0) + (p.seguroNaBase ? p.seguro : 0.0) +
                    (p.outrasNaBase ? p.outras : 0.0) - p.desconto);
}

bool ParcelaNaBase(const QString& marca)
{
    return marca.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

ParcelasItem ParcelasDaLinha(db::Recordset& rs)
{
    auto naBase = [&](const char* c) { return ParcelaNaBase(rs[c].toString()); };
    ParcelasItem p;
    p.valor = rs["vrt"].toDouble();
    p.frete = rs["VRFRETE"].toDouble();
    p.seguro = rs["VRSEG"].toDouble();
    p.outras = rs["VROUT"].toDouble();
    p.desconto = rs["VRDESC"].toDouble();
    p.freteNaBase = naBase("bcfrete");
    p.seguroNaBase = true;
    p.outrasNaBase = naBase("bcout");
    return p;
}

double BaseIpiGravada(const QVariant& bcipi, const ParcelasItem& p)
{
    return bcipi.isValid() && !bcipi.isNull() ? bcipi.toDouble() : ValorTributado(p);
}

EntradaImpostosItem EntradaDaLinha(db::Recordset& rs)
{
    EntradaImpostosItem e;
    e.valor = ValorTributado(ParcelasDaLinha(rs));
    // rbcicms is the share taken off the ICMS base, not the share kept (40 keeps 60 % of the
    // value): so the item entry and the order billing store it and the NF-e carries it as pRedBC.
    e.reducao = rs["rbcicms"].toDouble();
    e.aliqIcms = rs["Icms"].toDouble();
    e.aliqIcmsSt = rs["picmsst"].toDouble();
    // The fund as keyed where the row keeps it: pfcp is what the document's day charges (none
    // outside the fund's term), and moving the document into the term charges it again.
    e.aliqFcp = rs["pfcpdig"].IsNull() ? rs["pfcp"].toDouble() : rs["pfcpdig"].toDouble();
    e.aliqFcpSt = rs["pfcpst"].toDouble();
    if (!rs["pfcpvenda"].IsNull())
        e.fcpDaVenda = rs["pfcpvenda"].toDouble();
    e.ncm = rs["ncm"].toString();
    e.aliqIpi = rs["ipi"].toDouble();
    e.iva = rs["iva"].toDouble();
    e.aliqPis = rs["PPIS"].toDouble();
    e.aliqCofins = rs["PCOFINS"].toDouble();
    e.percIbpt = rs["peribt"].toDouble();
    auto flag = [&](const char* c) {
        const QString s = rs[c].toString();
        return s.isEmpty() ? QStringLiteral("0") : s.left(1);
    };
    e.calculo = flag("calcicms") + flag("calcst") + flag("calcipi");
    e.situacao = rs["st"].toString();
    e.reduzBaseSt = rs["rement"].toString();
    // A row saved before the codes were kept is taxed where it has a rate, as the contributions
    // file reads it.
    auto codigo = [&](const char* cst, double aliquota) {
        const QString c = rs[cst].toString();
        return c.trimmed().isEmpty() && aliquota != 0 ? QStringLiteral("1") : c;
    };
    e.cstPis = codigo("cstpis", e.aliqPis);
    e.cstCofins = codigo("cstcf", e.aliqCofins);
    // The codes and rates as keyed, where the row keeps them: the ones above are what its day
    // declared, 08 and no rate on a day without the contributions.
    if (!rs["cstpisdig"].IsNull()) {
        e.cstPis = rs["cstpisdig"].toString();
        e.aliqPis = rs["ppisdig"].toDouble();
    }
    if (!rs["cstcfdig"].IsNull()) {
        e.cstCofins = rs["cstcfdig"].toString();
        e.aliqCofins = rs["pcofinsdig"].toDouble();
    }
    e.basePisCofins = BasePisCofins(rs["vrt"].toDouble(), rs["VRDESC"].toDouble());
    e.pDif = rs["pdif"].toDouble();
    e.quantidade = rs["qtde"].toDouble();
    e.interestadual = OperacaoInterestadual(rs["cfop"].toString());
    e.aliqCreditoSN = rs["icmSN"].toDouble();
    e.semVenda = rs["vda"].toString().trimmed().startsWith(u'0');
    // The row's own day, the invoice's header's where there is one (EntradaDaLinha with it).
    e.dia = DiaGravado(rs["dte"].toString());
    // The stock the item moves: its quantity times its unit's factor (none kept: 1).
    const double fator = rs["qtum"].toDouble();
    e.quantidadeEstoque = e.quantidade * (fator > 0 ? fator : 1.0);
    e.ivaCadastro = rs["ivacad"].toDouble();
    return e;
}

std::optional<ContextoNota> ContextoDaNota(db::Database& banco, const QString& serie, const QString& nfnr)
{
    // The header keeps the number without the zeros the window shows in front of it.
    const QString numero = nfnr.trimmed();
    if (numero.isEmpty())
        return std::nullopt;  // no number names no invoice
    const QString semZeros = vb::IsNumeric(numero) ? QString::number(vb::CLng(numero)) : numero;
    auto rs = banco.OpenRecordset(QStringLiteral("select uf, tpcons, RG, cpf, finemis, dte, dts from nf_dados where serie = ? "
                                                 "and nfnr in (?, ?) order by nfnr limit 1"),
                                  {serie.trimmed(), numero, semZeros});
    if (rs.Eof())
        return std::nullopt;
    ContextoNota c;
    c.ufDestinatario = rs["uf"].toString().trimmed().toUpper();
    const QString rg = rs["RG"].toString().trimmed();
    const bool exterior = rs["cpf"].toString().trimmed().compare(QLatin1String("EXTERIOR"), Qt::CaseInsensitive) == 0;
    c.consumidorFinal = rs["tpcons"].toString().trimmed().startsWith(u'1') || (rg.isEmpty() && !exterior);
    c.indFinal = !rs["tpcons"].toString().trimmed().startsWith(u'0');
    const QVariant uf = banco.Scalar(QStringLiteral("select uf from empresa limit 1"));
    c.ufEmitente = uf.isValid() && !uf.isNull() ? uf.toString().trimmed().toUpper() : QString();
    c.devolucao = rs["finemis"].toString().trimmed() == QLatin1String("4");
    c.dia = DiaGravado(rs["dte"].toString());
    c.saida = DiaGravado(rs["dts"].toString());
    c.chavesReferenciadas = ChavesReferenciadasDaNota(banco, serie, numero);
    return c;
}

QStringList ChavesReferenciadasDaNota(db::Database& banco, const QString& serie, const QString& nfnr)
{
    const QString numero = nfnr.trimmed();
    if (numero.isEmpty())
        return {};
    const QString semZeros = vb::IsNumeric(numero) ? QString::number(vb::CLng(numero)) : numero;
    QStringList chaves;
    auto ref = banco.OpenRecordset(QStringLiteral("select Chave from nfref where serienf = ? and nrnf in (?, ?) "
                                                  "order by rowid"),
                                   {serie.trimmed(), numero, semZeros});
    for (; !ref.Eof(); ref.MoveNext()) {
        // Only a whole access key names a document: a cut one would name another's number.
        const QString chave = ref["Chave"].toString().trimmed();
        if (chave.size() == 44)
            chaves << chave;
    }
    return chaves;
}

namespace {

// The rows of the product in an invoice this program issued, added up.
ItemDevolvido SomaDaNotaEmitida(db::Recordset& it)
{
    ItemDevolvido d;
    DeclaradoDevolvido& v = d.declarado;
    v.icms = v.st = v.ipi = true;
    d.aliquota = it["Icms"].toDouble();
    v.reducao = it["rbcicms"].toDouble();
    v.iva = it["iva"].toDouble();
    v.aliqIcmsSt = it["picmsst"].toDouble();
    v.stRetido.aliquota = it["pst"].toDouble();
    double valor = 0;
    for (; !it.Eof(); it.MoveNext()) {
        const ParcelasItem p = ParcelasDaLinha(it);
        d.quantidade += it["qtde"].toDouble();
        valor += ValorTributado(p);
        v.bcicms += it["bcicms"].toDouble();
        v.vricms += it["vricms"].toDouble();
        v.pfcp = std::max(v.pfcp, it["pfcp"].toDouble());
        v.vfcp += it["vfcp"].toDouble();
        v.bcicmsst += it["bcicmsst"].toDouble();
        v.vricmsst += it["vricmsst"].toDouble();
        v.pfcpst = std::max(v.pfcpst, it["pfcpst"].toDouble());
        v.vfcpst += it["vfcpst"].toDouble();
        if (IpiCobrado(it["calcipi"].toString()))
            v.bcipi += BaseIpiGravada(it["bcipi"].value(), p);
        v.vripi += it["vripi"].toDouble();
        v.stRetido.base += it["bcstret"].toDouble();
        v.stRetido.icmsSubstituto += it["vicmssubst"].toDouble();
        v.stRetido.valor += it["vicmsstret"].toDouble();
    }
    if (valor > 0 && v.bcicms > 0)
        d.proporcaoBase = v.bcicms / valor;
    return d;
}

// The rows of the product in a supplier's invoice entered in the purchases, added up. What its
// NF-e declared is known only where the capture kept it on every row (its base not null).
ItemDevolvido SomaDaCompra(db::Recordset& e)
{
    ItemDevolvido d;
    DeclaradoDevolvido& v = d.declarado;
    d.aliquota = e["Icms"].toDouble();
    v.reducao = e["rbcicms"].toDouble();
    v.stRetido.aliquota = e["pst"].toDouble();
    bool capturada = true;
    for (; !e.Eof(); e.MoveNext()) {
        d.quantidade += e["qtde"].toDouble();
        capturada = capturada && !e["bcicms"].IsNull();
        v.bcicms += e["bcicms"].toDouble();
        v.vricms += e["vricms"].toDouble();
        v.stRetido.base += e["bcstret"].toDouble();
        v.stRetido.icmsSubstituto += e["vicmssubst"].toDouble();
        v.stRetido.valor += e["vicmsstret"].toDouble();
    }
    // The capture keeps the supplier's own withholding (vBCST, vICMSST) as the ST its goods bear.
    v.icms = v.st = capturada;
    v.bcicmsst = v.stRetido.base;
    v.vricmsst = v.stRetido.valor;
    return d;
}

}  // namespace

std::optional<ItemDevolvido> ItemDoDocumentoDevolvido(db::Database& banco, const QStringList& chaves,
                                                      const QString& produto)
{
    const QString codigo = produto.trimmed();
    if (codigo.isEmpty())
        return std::nullopt;
    for (const QString& chave : chaves) {
        // Only a whole access key names a document: a cut one would name another's number.
        if (chave.size() != 44)
            continue;
        // The key gives the document's series (digits 23-25) and number (26-34).
        const qlonglong serie = chave.mid(22, 3).toLongLong(), numero = chave.mid(25, 9).toLongLong();
        if (const auto nota = nfe::estado::NumeroDaChave(banco.shared_from_this(), chave)) {
            // An invoice of this program: its items as it stored them.
            auto it = banco.OpenRecordset(
                QStringLiteral("select * from nf_corpo where cdbarra = ? and serie = ? and cast(nfnr as integer) = ? "
                               "and tipoprod = 'P' order by NrItemNF"),
                {codigo, nota->serie, nota->numero.toLongLong()});
            if (it.Eof())
                continue;
            return SomaDaNotaEmitida(it);
        }
        // A supplier's invoice entered in the purchases: by the key its capture kept, else by
        // its supplier, number and series.
        static const QString colunas =
            QStringLiteral("select Icms, qtde, bcicms, vricms, rbcicms, bcstret, pst, vicmssubst, vicmsstret from "
                           "entrada where cdbarra = ? and ");
        auto e = banco.OpenRecordset(colunas + QStringLiteral("chave = ? order by rowid"), {codigo, chave});
        if (e.Eof()) {
            const auto fornecedor = compras::FornecedorDoDocumento(banco, compras::CnpjDaChave(chave));
            if (!fornecedor)
                continue;
            e = banco.OpenRecordset(colunas + QStringLiteral("cdfor = ? and cast(nrnf as integer) = ? and "
                                                             "cast(serie as integer) = ? order by rowid"),
                                    {codigo, fornecedor->toLongLong(), numero, serie});
            if (e.Eof())
                continue;
        }
        return SomaDaCompra(e);
    }
    return std::nullopt;
}

bool ItemDeDevolucao(const std::optional<ContextoNota>& c, const QString& cfop)
{
    return (c && c->devolucao) || nfe::regras_nfe_valores::CfopDeDevolucao(cfop);
}

namespace {

QString TaxaTexto(double v) { return QString::number(v, 'f', 2).replace(u'.', u','); }

// The ICMS of a return whose document is not on file: the rate between the two states in the
// direction of the operation returned, a purchase from the other state (a return leaving, CFOP
// 6) or a sale to it (one coming in, CFOP 2). The rate within the state stays as keyed.
void DevolucaoSemDocumento(EntradaImpostosItem& e, const ContextoNota& c, const QString& cfop, const QString& origem,
                           const QString& produto)
{
    const bool saida = cfop.startsWith(u'6');
    if (!saida && !cfop.startsWith(u'2'))
        return;
    const QString de = saida ? c.ufDestinatario : c.ufEmitente, para = saida ? c.ufEmitente : c.ufDestinatario;
    const auto entre = AliquotaInterestadual(de, para, origem);
    if (!entre || !(e.aliqIcms > *entre))
        return;
    e.aliqInterestadual = *entre;
    static const QStringList importadas = {"1", "2", "3", "8"};
    const bool importada = importadas.contains(origem.trimmed().left(1));
    e.aviso = QStringLiteral("Atenção! O documento devolvido não foi encontrado nas notas emitidas nem nas entradas de "
                             "compra (chave referenciada em \"NF Referênciada\"). O ICMS do produto %1 (CFOP %2) foi "
                             "calculado à alíquota interestadual de %3% de %4 para %5 (%6), e não à alíquota interna "
                             "de %7%: uma operação entre contribuintes de dois estados nunca tem a alíquota interna. "
                             "Confira a alíquota do documento devolvido.")
                  .arg(produto.trimmed(), cfop, TaxaTexto(*entre), de, para,
                       importada ? QStringLiteral("mercadoria importada, Resolução do Senado 13/2012")
                                 : QStringLiteral("Resolução do Senado 22/1989"),
                       TaxaTexto(e.aliqIcms));
}

}  // namespace

double AliquotaDaOperacao(const ContextoNota& c, const QString& cfop, const QString& origem)
{
    const QString codigo = cfop.trimmed();
    if (!codigo.startsWith(u'6') || CfopForaDaAliquotaInterestadual(codigo))
        return 0;
    return AliquotaInterestadual(c.ufEmitente, c.ufDestinatario, origem).value_or(0.0);
}

EntradaImpostosItem EntradaDaLinha(db::Recordset& rs, db::Database& banco)
{
    return EntradaDaLinha(rs, banco, ContextoDaNota(banco, rs["serie"].toString(), rs["nfnr"].toString()));
}

EntradaImpostosItem EntradaDaLinha(db::Recordset& rs, db::Database& banco, const std::optional<ContextoNota>& c)
{
    EntradaImpostosItem e = EntradaDaLinha(rs);
    const QString cfop = rs["cfop"].toString().trimmed();
    // A row of an earlier release keeps only what its day declared: the 08 of a day without the
    // contributions is no code the item was keyed with, the register's is.
    const auto semContribuicao = [&](const char* cst, const char* dig, double aliquota) {
        return rs[dig].IsNull() && aliquota == 0 &&
               rs[cst].toString().trimmed() == QLatin1String(kCstSemContribuicao);
    };
    if (semContribuicao("cstpis", "cstpisdig", e.aliqPis) || semContribuicao("cstcf", "cstcfdig", e.aliqCofins))
        if (const auto cadastro = PisCofinsDoCadastro(banco, rs["cdbarra"].toString(), cfop)) {
            if (semContribuicao("cstpis", "cstpisdig", e.aliqPis)) {
                e.cstPis = cadastro->cstPis;
                e.aliqPis = cadastro->aliqPis;
            }
            if (semContribuicao("cstcf", "cstcfdig", e.aliqCofins)) {
                e.cstCofins = cadastro->cstCofins;
                e.aliqCofins = cadastro->aliqCofins;
            }
        }
    if (c) {
        e.ufOrigem = c->ufEmitente;
        e.ufDestino = c->ufDestinatario;
        if (c->dia.isValid())
            e.dia = c->dia;
        // The destination's fund on the ST as its act charges it on the document's day, whatever
        // day the row was keyed on: none outside the fund's term, never the issuer's register.
        e.aliqFcpSt = AliquotaFcpSt(c->ufDestinatario, e.ncm, e.dia, e.fcpDaVenda);
        e.ipiNaBaseIcms = c->consumidorFinal;
        e.indFinal = c->indFinal;
        e.aliqInterestadual = AliquotaDaOperacao(*c, cfop, rs["origem"].toString());
        // The group of the ST withheld before goes only to a buyer who is not a final consumer
        // (rule N12a-50 where the state requires it); to a final consumer nothing is declared.
        if (!c->indFinal && DeclaraStRetido(e.situacao))
            e.stEntrada = StRetidoDaEntrada(banco, rs["cdbarra"].toString());
    }
    if (ItemDeDevolucao(c, cfop)) {
        // A return takes the rate and base of the document it returns (LC 87/96 art. 19 and 20).
        e.devolucao = true;
        const QString produto = rs["cdbarra"].toString();
        if (const auto d = ItemDoDocumentoDevolvido(banco, c ? c->chavesReferenciadas : QStringList(), produto)) {
            if (e.aliqIcms > 0)
                e.aliqIcms = d->aliquota;
            e.aliqInterestadual = 0;
            e.proporcaoBase = d->proporcaoBase;
            e.quantidadeOriginal = d->quantidade;
            e.declarado = d->declarado;
            // The ST withheld before is the one the document declared, not the latest purchase's
            // (a return to the supplier names the purchase it undoes): its share by the quantity,
            // never above the whole.
            if (c && !c->indFinal && DeclaraStRetido(e.situacao) && d->declarado.stRetido.base > 0 &&
                d->quantidade > 0) {
                const double fator = e.quantidade > 0 ? e.quantidadeEstoque / e.quantidade : 1.0;
                e.stEntrada = StRetidoEntrada{std::max(d->quantidade, e.quantidade) * fator, d->declarado.stRetido};
            }
        } else if (c) {
            DevolucaoSemDocumento(e, *c, cfop, rs["origem"].toString(), produto);
        }
    } else if (c && e.interestadual && cfop.startsWith(u'6') && c->ufDestinatario != c->ufEmitente &&
               ((e.calculo.mid(1, 1) == QLatin1String("1") && ComIcmsSt(e.situacao)) || c->consumidorFinal)) {
        // The destination's fund (on the ST into it, or the consumer's share) on goods that may be
        // among the items of its act not read: the clerk is told which state and act, and what the
        // sale was charged.
        const QString aviso = AvisoFundoNaoLido(c->ufDestinatario, e.ncm, e.dia, e.fcpDaVenda);
        if (!aviso.isEmpty())
            e.aviso = e.aviso.isEmpty() ? aviso : e.aviso + QStringLiteral("\n\n") + aviso;
    }
    // The own fund on a sale not destined to a final consumer, where the act was not read on who
    // bears it: charged as its line gives it, and the clerk is told which state and act.
    if (c && !e.devolucao && !e.interestadual && e.calculo.startsWith(u'1') && e.aliqIcms > 0 &&
        !SemIcmsProprio(e.situacao)) {
        const QString aviso = AvisoIncidenciaNaoLida(e.ufOrigem, e.ncm, e.dia, e.indFinal, FundoDoEmitente(e));
        if (!aviso.isEmpty())
            e.aviso = e.aviso.isEmpty() ? aviso : e.aviso + QStringLiteral("\n\n") + aviso;
    }
    if (cfop.startsWith(u'3')) {
        e.importacao = true;
        auto d = banco.OpenRecordset(
            QStringLiteral("select total(bcimp), total(vrimp), total(vrad) + total(vriof) + total(VrAfrmm), "
                           "max(DtDocImp) from nf_importacao where Serie = ? and NfNr = ? and "
                           "lower(trim(CdPro)) = lower(trim(?)) and IdPro = ?"),
            {rs["serie"].toString(), rs["nfnr"].toString(), rs["cdbarra"].toString(), rs["NrItemNF"].toDouble()});
        if (!d.Eof()) {
            e.valorAduaneiro = Centavos(d[0].toDouble());
            e.impostoImportacao = Centavos(d[1].toDouble());
            e.despesasAduaneiras = Centavos(d[2].toDouble());
            e.registroDeclaracao = DiaGravado(d[3].toString());
        }
    }
    return e;
}

void GravaImpostos(db::Recordset& rs, const ImpostosItem& t, unsigned quais)
{
    if (quais & Imposto::Icms) {
        rs["Icms"] = t.aliqIcms;
        rs["bcicms"] = t.bcicms;
        rs["vricms"] = t.vricms;
        rs["pfcp"] = t.pfcp;
        rs["vfcp"] = t.vfcp;
        if (t.fcpDoItem)
            rs["pfcpdig"] = *t.fcpDoItem;
        if (t.reducaoDevolvida >= 0)
            rs["rbcicms"] = t.reducaoDevolvida;
    }
    if (quais & Imposto::Ipi) {
        rs["vripi"] = t.vripi;
        rs["bcipi"] = t.bcipi;
    }
    if (quais & Imposto::St) {
        rs["bcicmsst"] = t.bcicmsst;
        rs["vricmsst"] = t.vricmsst;
        rs["pfcpst"] = t.pfcpst;
        rs["vfcpst"] = t.vfcpst;
        if (t.ivaDevolvido >= 0)
            rs["iva"] = t.ivaDevolvido;
        if (t.aliqIcmsStDevolvida >= 0)
            rs["picmsst"] = t.aliqIcmsStDevolvida;
    }
    if (quais & Imposto::PisCofins) {
        rs["pis"] = t.pis;
        rs["cofins"] = t.cofins;
        if (t.basePisCofins >= 0)
            rs["bcpiscofins"] = t.basePisCofins;
        if (t.doItem) {
            // What the item was keyed with stays, whatever the day; on a day the contributions
            // are charged the row declares it again, however another day had declared it.
            rs["cstpisdig"] = t.doItem->cstPis;
            rs["cstcfdig"] = t.doItem->cstCofins;
            rs["ppisdig"] = t.doItem->aliqPis;
            rs["pcofinsdig"] = t.doItem->aliqCofins;
            if (t.cstPis.isEmpty()) {
                rs["cstpis"] = t.doItem->cstPis;
                rs["PPIS"] = t.doItem->aliqPis;
            }
            if (t.cstCofins.isEmpty()) {
                rs["cstcf"] = t.doItem->cstCofins;
                rs["PCOFINS"] = t.doItem->aliqCofins;
            }
        }
        // The day's law over the item's codes: no rate is kept for a contribution not charged.
        if (!t.cstPis.isEmpty()) {
            rs["cstpis"] = t.cstPis;
            rs["PPIS"] = 0;
        }
        if (!t.cstCofins.isEmpty()) {
            rs["cstcf"] = t.cstCofins;
            rs["PCOFINS"] = 0;
        }
    }
    if (quais & Imposto::Ibpt)
        rs["vrimp"] = t.vrimp;
    if (quais & Imposto::CreditoSN)
        rs["vrcred"] = t.vrcred;
    if (quais & Imposto::Devolucao)
        rs["pdevol"] = t.pDevol;
    if (quais & Imposto::Retido) {
        rs["bcstret"] = t.stRetido.base;
        rs["pst"] = t.stRetido.aliquota;
        rs["vicmssubst"] = t.stRetido.icmsSubstituto;
        rs["vicmsstret"] = t.stRetido.valor;
    }
}

namespace {

constexpr unsigned kRecalculados =
    Imposto::Icms | Imposto::Ipi | Imposto::St | Imposto::PisCofins | Imposto::CreditoSN | Imposto::Devolucao |
    Imposto::Retido;

// The row's day is its document's: a listing or a file that reads it reads the document's.
void GravaDia(db::Recordset& rs, const QDate& dia)
{
    if (dia.isValid())
        rs["dte"] = db::DateIso(dia);
}

// The row's day of exit follows its document's, as its day of emission does.
void GravaSaida(db::Recordset& rs, const ContextoNota& c)
{
    if (c.saida.isValid())
        rs["dts"] = db::DateIso(c.saida);
}

QString GravaRecalculo(db::Recordset& rs, const EntradaImpostosItem& e)
{
    const ImpostosItem t = CalculaImpostosItem(e);
    GravaImpostos(rs, t, kRecalculados);
    GravaDia(rs, e.dia);
    // The margin and the reduction the operation gave the item are the ones its document declares
    // (pMVAST, pRedBC) and its later shares tax it with again; a return keeps the ones of the
    // document it returns, written with its share.
    if (t.ivaDevolvido < 0 && t.iva != e.iva)
        rs["iva"] = t.iva;
    if (t.reducaoDevolvida < 0 && t.reducao != e.reducao)
        rs["rbcicms"] = t.reducao;
    return e.aviso;
}

}  // namespace

QString RecalculaImpostos(db::Recordset& rs)
{
    return GravaRecalculo(rs, EntradaDaLinha(rs, *BancoDados()));
}

QString RecalculaImpostos(db::Recordset& rs, const std::optional<ContextoNota>& contexto)
{
    return GravaRecalculo(rs, EntradaDaLinha(rs, *BancoDados(), contexto));
}

double FcpCobradoDaLinha(db::Recordset& rs, const std::optional<ContextoNota>& contexto)
{
    if (!OperacaoInterestadual(rs["cfop"].toString()))
        return rs["pfcp"].toDouble();
    if (rs["calcst"].toString().startsWith(u'1') && ComIcmsSt(rs["st"].toString()) && rs["bcicmsst"].toDouble() > 0)
        return rs["pfcpst"].toDouble();
    if (!contexto || !contexto->consumidorFinal)
        return 0;
    const std::optional<double> daVenda =
        rs["pfcpvenda"].IsNull() ? std::nullopt : std::optional<double>(rs["pfcpvenda"].toDouble());
    const QDate dia = contexto->dia.isValid() ? contexto->dia : DiaGravado(rs["dte"].toString());
    return FcpDeOutroEstado(contexto->ufDestinatario, rs["ncm"].toString(), dia, daVenda);
}

QString EstadoDoFundoDaLinha(db::Recordset& rs, const std::optional<ContextoNota>& contexto)
{
    if (!contexto)
        return {};
    return OperacaoInterestadual(rs["cfop"].toString()) ? contexto->ufDestinatario : contexto->ufEmitente;
}

bool ImpostosCopiados(db::Recordset& rs)
{
    return !rs["procedencia"].toString().trimmed().isEmpty();
}

bool CopiaDoDocumento(const EntradaImpostosItem& e) { return ParteDevolvida(e) > 0; }

bool LinhaCopiada(db::Recordset& rs, db::Database& banco, const std::optional<ContextoNota>& contexto)
{
    return ImpostosCopiados(rs) || CopiaDoDocumento(EntradaDaLinha(rs, banco, contexto));
}

QString RetaxaLinhaGravada(db::Recordset& rs, db::Database& banco, const std::optional<ContextoNota>& contexto)
{
    if (ImpostosCopiados(rs)) {
        // The mirror's taxes are the ones the import was cleared with.
        if (contexto)
            GravaDia(rs, contexto->dia);
        return {};
    }
    const EntradaImpostosItem e = EntradaDaLinha(rs, banco, contexto);
    if (CopiaDoDocumento(e)) {
        // What the return copied stays (LC 87/96 art. 19 and 20: it undoes the credit the document
        // gave); its own contributions follow the day.
        GravaImpostos(rs, CalculaImpostosItem(e), Imposto::PisCofins);
        GravaDia(rs, e.dia);
        return {};
    }
    return GravaRecalculo(rs, e);
}

QString CopiadaQueMuda(db::Recordset& rs, db::Database& banco, const std::optional<ContextoNota>& contexto,
                       const ParcelasItem& novas)
{
    if (std::fabs(ValorTributado(ParcelasDaLinha(rs)) - ValorTributado(novas)) < 0.005 ||
        !LinhaCopiada(rs, banco, contexto))
        return {};
    return QStringLiteral("- item %1: %2 %3 (valor tributado de R$ %4 passa a R$ %5)")
        .arg(QString::number(rs["NrItemNF"].toDouble()), rs["cdbarra"].toString().trimmed(),
             rs["dspro"].toString().trimmed(), TaxaTexto(ValorTributado(ParcelasDaLinha(rs))),
             TaxaTexto(ValorTributado(novas)));
}

QString AvisoCopiadosNoRateio(const QString& parcela, const QStringList& itens)
{
    return QStringLiteral("Atenção! Ratear %1 muda o valor tributado de itens cujos impostos foram copiados de outro "
                          "documento (espelho de importação ou documento devolvido):\n%2\nEsses itens continuam "
                          "com os impostos copiados, que não correspondem mais ao novo valor.\nDeseja ratear assim "
                          "mesmo?")
        .arg(parcela, itens.join(u'\n'));
}

namespace {

bool ServicoDaNota(db::Recordset& rs)
{
    return rs["tipoprod"].toString().trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

// A service row taxed for its document's day as the service entry taxes it: the rates it keeps
// (PPIS, PCOFINS, never cleared by a day without the contributions) on its value.
void RetaxaServico(db::Recordset& rs, const QDate& dia)
{
    const ImpostosServico s =
        CalculaImpostosServico(rs["vrt"].toDouble(), rs["calciss"].toString().trimmed().startsWith(u'1'),
                               rs["iss"].toDouble(), rs["PPIS"].toDouble(), rs["PCOFINS"].toDouble(), dia);
    rs["pis"] = s.pis;
    rs["cofins"] = s.cofins;
    GravaDia(rs, dia);
}

}  // namespace

int RecalculaItensDaNota(db::Database& banco, const QString& serie, const QString& nfnr, QStringList* avisos,
                         bool mantemCopiados)
{
    int itens = 0;
    db::Transaction t(banco.shared_from_this());
    auto rs = banco.OpenRecordset(QStringLiteral("select * from nf_corpo where serie = ? and nfnr = ? and tipoprod in "
                                                 "('P', 'S')"),
                                  {serie, nfnr});
    const auto contexto = ContextoDaNota(banco, serie, nfnr);
    for (; !rs.Eof(); rs.MoveNext()) {
        if (ImpostosCopiados(rs)) {
            // A mirror's taxes stay as the mirror declared them; only its day follows the document.
            if (contexto && (contexto->dia.isValid() || contexto->saida.isValid())) {
                rs.Edit();
                GravaDia(rs, contexto->dia);
                GravaSaida(rs, *contexto);
                rs.Update();
            }
            ++itens;
            continue;
        }
        rs.Edit();
        if (ServicoDaNota(rs)) {
            RetaxaServico(rs, contexto && contexto->dia.isValid() ? contexto->dia : DiaGravado(rs["dte"].toString()));
        } else {
            const QString aviso = mantemCopiados ? RetaxaLinhaGravada(rs, banco, contexto)
                                                 : GravaRecalculo(rs, EntradaDaLinha(rs, banco, contexto));
            if (avisos && !aviso.isEmpty())
                *avisos << aviso;
        }
        if (contexto)
            GravaSaida(rs, *contexto);
        rs.Update();
        ++itens;
    }
    t.Commit();
    return itens;
}

QString AvisoCopiadosNoNovoDia(db::Database& banco, const QString& serie, const QString& nfnr, const QDate& novoDia)
{
    const auto contexto = ContextoDaNota(banco, serie, nfnr);
    if (!contexto || !novoDia.isValid() || PisCofinsEmVigor(contexto->dia) == PisCofinsEmVigor(novoDia))
        return {};
    QStringList itens;
    auto rs = banco.OpenRecordset(QStringLiteral("select * from nf_corpo where serie = ? and nfnr = ? and tipoprod = 'P' "
                                                 "order by NrItemNF"),
                                  {serie, nfnr});
    for (; !rs.Eof(); rs.MoveNext()) {
        EntradaImpostosItem e = EntradaDaLinha(rs, banco, contexto);
        if (!CopiaDoDocumento(e))
            continue;
        e.dia = novoDia;
        const ImpostosItem t = CalculaImpostosItem(e);
        const double pis = rs["pis"].toDouble(), cofins = rs["cofins"].toDouble();
        if (t.pis == pis && t.cofins == cofins)
            continue;
        itens << QStringLiteral("- item %1: %2 %3 (PIS %4 passa a %5; COFINS %6 passa a %7)")
                     .arg(QString::number(rs["NrItemNF"].toInt()), rs["cdbarra"].toString().trimmed(),
                          rs["dspro"].toString().trimmed(), TaxaTexto(pis), TaxaTexto(t.pis), TaxaTexto(cofins),
                          TaxaTexto(t.cofins));
    }
    if (itens.isEmpty())
        return {};
    const QString dia = novoDia.toString(QStringLiteral("dd/MM/yyyy"));
    const QString fim = FimDePisCofins().toString(QStringLiteral("dd/MM/yyyy"));
    return QStringLiteral("Atenção! A nova data de emissão (%1) muda o PIS e a COFINS de itens que devolvem outro "
                          "documento:\n%2\nO ICMS, o IPI e o ICMS-ST desses itens continuam os do documento devolvido; "
                          "o PIS e a COFINS são os da data da nota, e a partir de %3 não são mais cobrados (%4).\n"
                          "Deseja salvar a nota fiscal assim mesmo?")
        .arg(dia, itens.join(u'\n'), fim, AtoDoFimDePisCofins());
}

std::optional<PisCofinsDoItem> PisCofinsDoCadastro(db::Database& banco, const QString& cdbarra, const QString& cfop)
{
    const QString codigo = cdbarra.trimmed();
    if (codigo.isEmpty())
        return std::nullopt;
    auto rs = banco.OpenRecordset(QStringLiteral("select cstpis, pis, cstcf, cofins from produtos where cdbarra = ? "
                                                 "order by cdpro limit 1"),
                                  {codigo});
    if (rs.Eof())
        return std::nullopt;
    // The register keeps the codes as numbers; the rows as the item entry keeps them ("1", "49").
    auto cst = [&](const char* coluna, double aliquota) {
        const QVariant v = rs[coluna].value();
        QString c = !v.isValid() || v.isNull() ? QString() : QString::number(qRound(v.toDouble()));
        if (c.isEmpty() || c == QLatin1String("0"))
            c = aliquota != 0 ? QStringLiteral("1") : QStringLiteral("6");
        return CstPisCofinsDaOperacao(banco, cfop, CstPisCofins(c).value_or(c));
    };
    PisCofinsDoItem p;
    p.aliqPis = rs["pis"].toDouble();
    p.aliqCofins = rs["cofins"].toDouble();
    p.cstPis = cst("cstpis", p.aliqPis);
    p.cstCofins = cst("cstcf", p.aliqCofins);
    return p;
}

QString CalculoDoCfop(db::Database& banco, const QString& cfop)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select Icms, st, ipi from cfops where cfop = ? order by cfop limit 1"),
                                  {cfop});
    if (rs.Eof())
        return {};
    QString calculo;
    for (const char* c : {"Icms", "st", "ipi"}) {
        const QString v = rs[c].toString();
        calculo += v.isEmpty() ? QStringLiteral(" ") : v.left(1);
    }
    return calculo;
}

QString ReducaoStDoCfop(db::Database& banco, const QString& cfop)
{
    const QVariant r =
        banco.Scalar(QStringLiteral("select rement from cfops where cfop = ? order by cfop limit 1"), {cfop});
    const QString s = (!r.isValid() || r.isNull()) ? QString() : vb::CStr(r);
    return s.isEmpty() ? QStringLiteral(" ") : s.left(1);
}

double DiferimentoDoCfop(db::Database& banco, const QString& cfop)
{
    const QVariant p = banco.Scalar(QStringLiteral("select pdif from cfops where cfop = ? order by cfop limit 1"), {cfop});
    return p.isValid() ? p.toDouble() : 0.0;
}

double BasePisCofins(double valor, double desconto)
{
    return Centavos(valor - desconto);
}

double BasePisCofinsGravada(const QVariant& gravada, double valor, double desconto)
{
    return gravada.isValid() && !gravada.isNull() ? gravada.toDouble() : BasePisCofins(valor, desconto);
}

std::optional<double> AliquotaIcmsSt(db::Database& banco, const QString& ufOrigem, const QString& ufDestino,
                                     const QString& ncm)
{
    const QString de = ufOrigem.trimmed().toUpper(), para = ufDestino.trimmed().toUpper();
    if (para.isEmpty() || de == para || para == QLatin1String("EX"))
        return 0.0;
    const QVariant r = banco.Scalar(QStringLiteral("select IcmsIE from Icms_Partilha where uf = ? and IcmsIE > 0 limit 1"),
                                    {para});
    if (!r.isValid() || r.isNull())
        return std::nullopt;
    return AliquotaInternaDestino(r.toDouble(), para, ncm);
}

double AliquotaInternaDestino(double geral, const QString& ufDestino, const QString& ncm)
{
    return AliquotaInternaDaMercadoria(ufDestino, ncm).value_or(geral);
}

PartilhaConsumidor CalculaPartilha(double base, double internaGeral, const QString& ufDestino, const QString& ncm,
                                   double interestadual, double partilha, const QDate& dia,
                                   std::optional<double> daVenda)
{
    PartilhaConsumidor p;
    p.pICMSUFDest = AliquotaInternaDestino(internaGeral, ufDestino, ncm);
    p.pFCPUFDest = FcpDeOutroEstado(ufDestino, ncm, dia, daVenda);
    p.vFCPUFDest = Centavos(base * p.pFCPUFDest / 100);
    // A destination rate below the interstate one leaves the destination nothing.
    const double diferenca = Centavos(base * std::max(0.0, p.pICMSUFDest - interestadual) / 100);
    p.vICMSUFDest = Centavos(diferenca * partilha / 100);
    p.vICMSUFRemet = Centavos(diferenca * (100 - partilha) / 100);
    return p;
}

double AliquotaFcpSt(const QString& ufDestino, const QString& ncm, const QDate& dia, std::optional<double> daVenda)
{
    return FcpDeOutroEstado(ufDestino, ncm, dia, daVenda);
}

QString SemAliquotaIcmsSt(const QString& ufDestino)
{
    return QStringLiteral("Erro! O estado de destino (") + ufDestino.trimmed().toUpper() +
           QStringLiteral(") não tem alíquota interna de ICMS na tabela de ICMS por estado, e o ICMS-ST de uma "
                          "venda a outro estado é calculado pela alíquota interna do destino. Informe-a em "
                          "Cadastro > ICMS.");
}

}  // namespace saida
