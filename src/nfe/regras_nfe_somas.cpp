// The NF-e's item rules and sums the authority recomputes (see regras_pedido.h): the rules an
// item answers alone (its import's document and buyer, its CFOP, its GTIN, its CEST under tax
// substitution); each item's value against its
// quantity and unit value, its ICMS and FCP against base and rate; each total of ICMSTot and
// ISSQNtot against the sum of its items, vNF against what composes it; the bill's instalments
// against its net value and their due dates in order; the change against the payments; a return
// or an adjustment paid with "90 - Sem pagamento".
//
// The request may hold 990 items and this runs on every request: the items are read in one walk
// that gathers every sum and checks every item, comparing names as the document holds them,
// with no path looked up again per item or per rule.
#include "nfe/regras_pedido.h"

#include "invoice/aliquotas_estados.h"
#include "invoice/regras_nota.h"
#include "platform/clock.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace nfe {

// Named, not anonymous: the folder is built as one unit with the other tables.
namespace regras_nfe_somas {

bool Nome(const xml::Node& n, const char* nome)
{
    return std::strcmp(n.nameUtf8(), nome) == 0;
}

// A decimal as the layout writes it ("12.5", "0.0100", "-3"): digits and one point, read
// without the locale and the exponent strtod looks for, some thirty times an item.
double Numero(const xml::Node& n)
{
    static constexpr double kPotencias[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                            1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const char* s = n.textUtf8();
    while (*s == ' ')
        ++s;
    const bool negativo = *s == '-';
    if (negativo)
        ++s;
    qint64 mantissa = 0;
    int casas = -1;
    for (; *s; ++s) {
        if (*s == '.' && casas < 0) {
            casas = 0;
            continue;
        }
        if (*s < '0' || *s > '9')
            break;
        if (mantissa >= 100000000000000000LL)
            continue;  // past 17 digits only decimals are left out: no amount of the layout is that long
        mantissa = mantissa * 10 + (*s - '0');
        if (casas >= 0)
            ++casas;
    }
    const double v = double(mantissa) / kPotencias[casas < 0 ? 0 : casas];
    return negativo ? -v : v;
}

qint64 Centavos(double v)
{
    return std::llround(v * 100);
}

qint64 Centavos(const xml::Node& n)
{
    return Centavos(Numero(n));
}

QString Reais(qint64 centavos)
{
    return QString::number(double(centavos) / 100, 'f', 2).replace(u'.', u',');
}

// The sums of the items, by the total they are held against.
enum Campo {
    kBC, kICMS, kICMSDeson, kFCPUFDest, kICMSUFDest, kICMSUFRemet, kFCP, kBCST, kST, kFCPST, kFCPSTRet, kProd,
    kFrete, kSeg, kDesc, kII, kIPI, kIPIDevol, kPIS, kCOFINS, kOutro, kTotTrib,
    kServ, kBCISS, kISS, kPISServ, kCOFINSServ, kCampos
};

struct Total {
    Campo campo;
    const char* tag;   // in ICMSTot or ISSQNtot
    int regra;
    const char* nome;  // in the clerk's words, after "O total d"
};

const Total kIcmsTot[] = {
    {kBC, "vBC", 531, "a base de cálculo do ICMS"},
    {kICMS, "vICMS", 532, "o ICMS"},
    {kICMSDeson, "vICMSDeson", 795, "o ICMS desonerado"},
    {kFCPUFDest, "vFCPUFDest", 798, "o FCP da UF de destino"},
    {kICMSUFDest, "vICMSUFDest", 799, "o ICMS da UF de destino"},
    {kICMSUFRemet, "vICMSUFRemet", 800, "o ICMS da UF do remetente"},
    {kFCP, "vFCP", 861, "o FCP"},
    {kBCST, "vBCST", 533, "a base de cálculo do ICMS-ST"},
    {kST, "vST", 534, "o ICMS-ST"},
    {kFCPST, "vFCPST", 862, "o FCP retido por ST"},
    {kFCPSTRet, "vFCPSTRet", 859, "o FCP retido anteriormente por ST"},
    {kProd, "vProd", 564, "os produtos"},
    {kFrete, "vFrete", 535, "o frete"},
    {kSeg, "vSeg", 536, "o seguro"},
    {kDesc, "vDesc", 537, "o desconto"},
    {kII, "vII", 601, "o imposto de importação"},
    {kIPI, "vIPI", 538, "o IPI"},
    {kIPIDevol, "vIPIDevol", 863, "o IPI devolvido"},
    {kPIS, "vPIS", 602, "o PIS dos produtos"},
    {kCOFINS, "vCOFINS", 603, "a COFINS dos produtos"},
    {kOutro, "vOutro", 604, "as outras despesas"},
    {kTotTrib, "vTotTrib", 685, "os tributos aproximados"},
};
// The service totals leave out a zero amount: an element absent is 0.
const Total kIssqnTot[] = {
    {kServ, "vServ", 605, "os serviços"},
    {kBCISS, "vBC", 606, "a base de cálculo do ISS"},
    {kISS, "vISS", 607, "o ISS"},
    {kPISServ, "vPIS", 608, "o PIS dos serviços"},
    {kCOFINSServ, "vCOFINS", 609, "a COFINS dos serviços"},
};

// An element that only adds to a sum: the tag and the sum it goes to.
struct Parcela {
    const char* tag;
    Campo campo;
};

// The authority's tolerance for a value it recomputes from its factors: the product rounded to
// cents, a cent either way.
bool ForaDaTolerancia(qint64 informado, double calculado)
{
    return std::llabs(informado - Centavos(calculado)) > 1;
}

struct Leitura {
    QString tpNF, finNFe;
    QString ufEmit, ufDest;
    QString ufEntrega;  // the delivery place's state, when the note has one
    QString ufRetirada;  // the withdrawal place's state, when the note has one
    // An interstate sale to a final consumer who pays no ICMS: its product items carry the
    // sharing of the ICMS between the states (ICMSUFDest), and their FCP goes to the destination.
    bool partilha = false;
    bool partilhaIndevida = false;  // the group has no place: not interstate, not a final consumer, a contributor
    bool cest = false;      // the item in hand carries its CEST
    bool antesDoCest = false;  // issued before October 2016, when the CEST became due
    bool antesDaPartilha = false;  // issued before July 2016, when the sharing's rules came into force
    QDate emissao;                 // the day of issue
    bool faturamentoDireto = false;  // a new vehicle billed straight to its buyer (veicProd/tpOp 2)
    qint64 stSomado = 0;  // the PIS and COFINS under substitution the note adds to its total (indSoma 1)
    QString origem;         // the item in hand's origin of the goods
    QString cfop;           // and its CFOP
    qint64 vFcpItem = 0;    // and its own FCP
    std::array<qint64, kCampos> soma{};
    bool importacao = false;  // an item of CFOP 3: vNF is not held against its parts
    QString recusa;           // the first item refused, with its rule
};

// Adds c to its sum when it is one of the parcelas; false when it is none of them.
bool Soma(const xml::Node& c, std::initializer_list<Parcela> parcelas, Leitura& l)
{
    const char* n = c.nameUtf8();
    for (const Parcela& p : parcelas) {
        if (std::strcmp(n, p.tag) == 0) {
            l.soma[p.campo] += Centavos(c);
            return true;
        }
    }
    return false;
}

// Reads c into the value named as it, in cents or as a number; false when it names none.
bool Le(const xml::Node& c, std::initializer_list<std::pair<const char*, qint64*>> centavos,
        std::initializer_list<std::pair<const char*, double*>> numeros)
{
    const char* n = c.nameUtf8();
    for (const auto& [tag, v] : centavos)
        if (!std::strcmp(n, tag)) {
            *v = Centavos(c);
            return true;
        }
    for (const auto& [tag, v] : numeros)
        if (!std::strcmp(n, tag)) {
            *v = Numero(c);
            return true;
        }
    return false;
}

QString NomeItem(const xml::Node& det, const xml::Node& prod)
{
    QString codigo;
    for (xml::Node c = prod.firstElement(); !c.isNull(); c = c.nextElement())
        if (Nome(c, "cProd"))
            codigo = QString::fromUtf8(c.textUtf8()).trimmed();
    return QStringLiteral("item %1 (%2)").arg(det.attribute(QStringLiteral("nItem")), codigo);
}

// An import on account of or to the order of another (tpIntermedio 2 or 3) names that buyer:
// its CNPJ (331) and its state (333).
QString RecusaAdquirente(const xml::Node& det, const xml::Node& prod, const xml::Node& di)
{
    bool porTerceiro = false, documento = false, uf = false;
    for (xml::Node c = di.firstElement(); !c.isNull(); c = c.nextElement()) {
        if (Nome(c, "tpIntermedio"))
            porTerceiro = !std::strcmp(c.textUtf8(), "2") || !std::strcmp(c.textUtf8(), "3");
        else if (Nome(c, "CNPJ") || Nome(c, "CPF"))
            documento = *c.textUtf8() != 0;
        else if (Nome(c, "UFTerceiro"))
            uf = *c.textUtf8() != 0;
    }
    if (!porTerceiro || (documento && uf))
        return {};
    return ComRegra(QStringLiteral("Erro! A importação do %1 é por conta e ordem ou por encomenda, mas não tem %2 do "
                                   "adquirente ou encomendante! Informe-o nos dados de importação do item e salve a "
                                   "nota novamente.")
                        .arg(NomeItem(det, prod), documento ? QStringLiteral("a UF") : QStringLiteral("o CNPJ")),
                    documento ? 333 : 331);
}

// One item's product group: the rules of its import's document, its CFOP and its GTIN; its
// value against quantity × unit value, commercial and taxable (rules 629 and 630); its parts of
// the totals.
void LeProd(const xml::Node& det, const xml::Node& prod, Leitura& l)
{
    double qCom = 0, vUnCom = 0, qTrib = 0, vUnTrib = 0;
    qint64 vProd = 0, vDesc = 0;
    bool noTotal = true, temDi = false;
    const char *cfop = "", *cEAN = "", *cEANTrib = "";
    for (xml::Node c = prod.firstElement(); !c.isNull(); c = c.nextElement()) {
        const char* n = c.nameUtf8();
        if (!std::strcmp(n, "cEAN"))
            cEAN = c.textUtf8();
        else if (!std::strcmp(n, "cEANTrib"))
            cEANTrib = c.textUtf8();
        else if (!std::strcmp(n, "CEST"))
            l.cest = true;
        else if (!std::strcmp(n, "veicProd")) {
            for (xml::Node v = c.firstElement(); !v.isNull(); v = v.nextElement())
                if (Nome(v, "tpOp") && !std::strcmp(v.textUtf8(), "2"))
                    l.faturamentoDireto = true;
        }
        else if (!std::strcmp(n, "DI")) {
            temDi = true;
            if (l.recusa.isEmpty())
                l.recusa = RecusaDocumentosDoItem(det, c);
            if (l.recusa.isEmpty())
                l.recusa = RecusaAdquirente(det, prod, c);
        } else if (!std::strcmp(n, "qCom"))
            qCom = Numero(c);
        else if (!std::strcmp(n, "vUnCom"))
            vUnCom = Numero(c);
        else if (!std::strcmp(n, "qTrib"))
            qTrib = Numero(c);
        else if (!std::strcmp(n, "vUnTrib"))
            vUnTrib = Numero(c);
        else if (!std::strcmp(n, "vProd"))
            vProd = Centavos(c);
        else if (!std::strcmp(n, "indTot"))
            noTotal = std::strcmp(c.textUtf8(), "1") == 0;
        else if (!std::strcmp(n, "CFOP")) {
            cfop = c.textUtf8();
            l.cfop = QString::fromUtf8(cfop).trimmed();
            l.importacao = l.importacao || cfop[0] == '3';
        } else if (!std::strcmp(n, "vDesc")) {
            vDesc = Centavos(c);
            l.soma[kDesc] += vDesc;
        } else
            Soma(c, {{"vFrete", kFrete}, {"vSeg", kSeg}, {"vOutro", kOutro}}, l);
    }
    if (noTotal)
        l.soma[kProd] += vProd;
    const QString codigo = QString::fromUtf8(cfop).trimmed();
    if (l.recusa.isEmpty())
        l.recusa = RecusaCfopDoItem(det, codigo, l.tpNF, l.finNFe);
    // An import (CFOP 3) carries its import declaration, but for the returns and the annulments
    // the authority names (525).
    if (l.recusa.isEmpty() && codigo.startsWith(u'3') && !temDi) {
        if (!QStringList{"3201", "3202", "3211", "3503", "3553"}.contains(codigo))
            l.recusa = ComRegra(QStringLiteral("Erro! O %1 tem CFOP de importação (%2), mas não tem os dados da declaração "
                                               "de importação (DI)! Informe-os nos dados de importação do item e salve a "
                                               "nota novamente.")
                                    .arg(NomeItem(det, prod), codigo),
                                525);
    }
    if (l.recusa.isEmpty())
        l.recusa = RecusaGtinDoItem(det, QString::fromUtf8(cEAN).trimmed(), QString::fromUtf8(cEANTrib).trimmed());
    // A discount above the item's own value (483), whichever road stored it: the window's F7
    // refuses it, a stored or imported item does not pass there.
    if (l.recusa.isEmpty() && vDesc > vProd)
        l.recusa = ComRegra(QStringLiteral("Erro! O desconto do %1 (R$ %2) é maior que o valor do item (R$ %3)! "
                                           "Corrija o desconto do item na aba Produtos (ou o desconto da nota, F7) e "
                                           "salve a nota novamente.")
                                .arg(NomeItem(det, prod), Reais(vDesc), Reais(vProd)),
                            483);
    if (!l.recusa.isEmpty())
        return;
    for (const auto& [q, v, regra, qual] : {std::tuple{qCom, vUnCom, 629, "Qtde × Valor unitário"},
                                            std::tuple{qTrib, vUnTrib, 630, "Qtde tributável × Valor unitário tributável"}}) {
        if (!ForaDaTolerancia(vProd, q * v))
            continue;
        l.recusa = ComRegra(QStringLiteral("Erro! O valor do %1 (R$ %2) difere de %3 (R$ %4) em mais de um centavo! "
                                           "Corrija a quantidade, o valor unitário ou o valor total do item na aba "
                                           "Produtos e salve a nota novamente.")
                                .arg(NomeItem(det, prod), Reais(vProd), QString::fromUtf8(qual), Reais(Centavos(q * v))),
                            regra);
        return;
    }
}

// One item's ICMS group (ICMS00, ICMS10, ... ICMSSN900): its parts of the totals, its ICMS
// against base × rate in a normal note (rule 528) and its FCP against its base × rate (860).
void LeIcms(const xml::Node& det, const xml::Node& icms, bool notaNormal, Leitura& l)
{
    qint64 vBC = -1, vICMS = 0, vBCFCP = -1, vFCP = 0, vICMSOp = -1, vICMSDif = -1;
    double pICMS = -1, pFCP = -1, pDif = -1, pFCPST = -1;
    bool cstConferido = false, diferimento = false, comSt = false, stSeRetida = false, retida = false;
    const char *codigo = "", *tagCodigo = "";
    for (xml::Node c = icms.firstElement(); !c.isNull(); c = c.nextElement()) {
        const char* n = c.nameUtf8();
        if (!std::strcmp(n, "CST") || !std::strcmp(n, "CSOSN")) {
            const char* cst = c.textUtf8();
            codigo = cst;
            tagCodigo = n;
            cstConferido = !std::strcmp(n, "CST") && (!std::strcmp(cst, "00") || !std::strcmp(cst, "10") ||
                                                      !std::strcmp(cst, "20") || !std::strcmp(cst, "70"));
            diferimento = !std::strcmp(n, "CST") && !std::strcmp(cst, "51");
            for (const char* st : {"10", "30", "60", "70", "201", "202", "203", "500"})
                comSt = comSt || !std::strcmp(cst, st);
            // 90 and 900 are under substitution when their group retains the ST.
            stSeRetida = !std::strcmp(cst, "90") || !std::strcmp(cst, "900");
        } else if (!std::strcmp(n, "orig"))
            l.origem = QString::fromUtf8(c.textUtf8()).trimmed();
        else if (!std::strcmp(n, "vBC")) {
            vBC = Centavos(c);
            l.soma[kBC] += vBC;
        } else if (!std::strcmp(n, "pICMS"))
            pICMS = Numero(c);
        else if (!std::strcmp(n, "vICMS")) {
            vICMS = Centavos(c);
            l.soma[kICMS] += vICMS;
        } else if (Soma(c, {{"vICMSDeson", kICMSDeson}, {"vBCST", kBCST}, {"vICMSST", kST}, {"vFCPST", kFCPST},
                            {"vFCPSTRet", kFCPSTRet}},
                        l)) {
            retida = retida || !std::strcmp(n, "vICMSST");
            continue;
        } else if (Le(c, {{"vICMSOp", &vICMSOp}, {"vICMSDif", &vICMSDif}, {"vBCFCP", &vBCFCP}},
                      {{"pDif", &pDif}, {"pFCP", &pFCP}, {"pFCPST", &pFCPST}}))
            continue;
        else if (!std::strcmp(n, "vFCP")) {
            vFCP = Centavos(c);
            l.soma[kFCP] += vFCP;
        }
    }
    l.vFcpItem = vFCP;
    // An item under tax substitution names its CEST (806), but in the sharing between the states
    // (ICMSPart) and in a note issued before the CEST was due.
    if ((comSt || (stSeRetida && retida)) && !l.cest && !l.antesDoCest && !Nome(icms, "ICMSPart") && l.recusa.isEmpty())
        l.recusa = ComRegra(QStringLiteral("Erro! O %1 tem ICMS por substituição tributária (%2 %3), mas não tem CEST! "
                                           "Informe o CEST no cadastro de produtos e salve a nota novamente.")
                                .arg(NomeItem(det, det.child(QStringLiteral("prod"))), QString::fromUtf8(tagCodigo),
                                     QString::fromUtf8(codigo)),
                            806);
    if (!l.recusa.isEmpty())
        return;
    const QString onde = QStringLiteral("Corrija o ICMS do item na aba Produtos e salve a nota novamente.");
    // A value against its base × percentage (in hundredths), a cent either way.
    auto recusaFator = [&](const char* valor, qint64 informado, qint64 base, double pct, const char* fator, int regra) {
        l.recusa = ComRegra(QStringLiteral("Erro! O valor do %1 do %2 (R$ %3) difere da base de cálculo × %4 "
                                           "(R$ %5 × %6% = R$ %7) em mais de um centavo! %8")
                                .arg(QString::fromUtf8(valor), NomeItem(det, det.child(QStringLiteral("prod"))),
                                     Reais(informado), QString::fromUtf8(fator), Reais(base),
                                     QString::number(pct, 'f', 2).replace(u'.', u','),
                                     Reais(Centavos(double(base) * pct / 10000)), onde),
                            regra);
    };
    if (notaNormal && cstConferido && vBC >= 0 && pICMS >= 0 && ForaDaTolerancia(vICMS, double(vBC) * pICMS / 10000)) {
        recusaFator("ICMS", vICMS, vBC, pICMS, "alíquota", 528);
        return;
    }
    // A deferral (CST 51) that states its values: the operation's ICMS against base × rate (351),
    // the deferred part against it × the deferral's percentage (352), and the ICMS due as the
    // difference (353); a cent either way.
    if (diferimento && vICMSOp >= 0) {
        const double op = vBC >= 0 && pICMS >= 0 ? double(vBC) * pICMS / 10000 : 0;
        const double dif = pDif >= 0 ? double(vICMSOp) * pDif / 10000 : 0;
        struct Conta {
            qint64 informado;
            double calculado;
            const char *valor, *conta;
            int regra;
        };
        const Conta contas[] = {
            {vICMSOp, op, "ICMS da operação", "base de cálculo × alíquota", 351},
            {vICMSDif, dif, "ICMS diferido", "ICMS da operação × percentual do diferimento", 352},
            {vICMS, double(vICMSOp - std::max<qint64>(vICMSDif, 0)) / 100, "ICMS", "ICMS da operação - ICMS diferido", 353},
        };
        for (const Conta& c : contas) {
            if (c.informado < 0 || !ForaDaTolerancia(c.informado, c.calculado))
                continue;
            l.recusa = ComRegra(QStringLiteral("Erro! No diferimento (CST 51) do %1, o %2 (R$ %3) difere de %4 (R$ %5) em "
                                               "mais de um centavo! %6")
                                    .arg(NomeItem(det, det.child(QStringLiteral("prod"))), QString::fromUtf8(c.valor),
                                         Reais(c.informado), QString::fromUtf8(c.conta), Reais(Centavos(c.calculado)), onde),
                                c.regra);
            return;
        }
    }
    // The FCP against its base in a normal note (860), as the ICMS (528): a complementary or an
    // adjusting note states a difference, not the product.
    const qint64 base = vBCFCP >= 0 ? vBCFCP : vBC;
    if (notaNormal && pFCP >= 0 && base >= 0 && ForaDaTolerancia(vFCP, double(base) * pFCP / 10000)) {
        recusaFator("FCP", vFCP, base, pFCP, "percentual do FCP", 860);
        return;
    }
    // Each state's fund has its published percentages (the authority's table of FCP
    // percentages by state): the item's own FCP is the issuer's state's fund (874); the FCP of
    // the substitution is the recipient's state's, or the delivery place's (875).
    const struct {
        double percentual;
        QString uf, outraUf;
        const char *fcp, *caixa;
        int regra;
    } fundos[] = {
        {pFCP, l.ufEmit, QString(), "FCP", "Corrija o campo % FCP do item na aba Produtos (ou no cadastro do produto)", 874},
        {pFCPST, l.ufDest, l.ufEntrega, "FCP da substituição tributária", "Confira o NCM do item e a UF do destinatário", 875},
    };
    for (const auto& f : fundos) {
        if (f.percentual < 0 || f.uf.isEmpty() || f.uf == QLatin1String("EX") || saida::FcpAdmitido(f.uf, f.percentual) ||
            (!f.outraUf.isEmpty() && f.outraUf != QLatin1String("EX") && saida::FcpAdmitido(f.outraUf, f.percentual)))
            continue;
        l.recusa = ComRegra(QStringLiteral("Erro! O percentual do %1 do %2 (%3%) não é um dos que %4 admite (%5)! %6 e "
                                           "salve a nota novamente.")
                                .arg(QString::fromUtf8(f.fcp), NomeItem(det, det.child(QStringLiteral("prod"))),
                                     QString::number(f.percentual, 'f', 2).replace(u'.', u','), f.uf,
                                     saida::FcpAdmitidosTexto(f.uf), QString::fromUtf8(f.caixa)),
                            f.regra);
        return;
    }
}

// The first element named tag among the group's children's children (IPI/IPITrib/vIPI,
// PIS/PISAliq/vPIS...), in cents; 0 when none.
qint64 ValorNoSubgrupo(const xml::Node& grupo, const char* tag)
{
    for (xml::Node s = grupo.firstElement(); !s.isNull(); s = s.nextElement()) {
        if (Nome(s, tag))
            return Centavos(s);
        for (xml::Node c = s.firstElement(); !c.isNull(); c = c.nextElement())
            if (Nome(c, tag))
                return Centavos(c);
    }
    return 0;
}

// One item's sharing of the ICMS between the states (ICMSUFDest): its parts of the totals; no
// group in a note within the state, to a consumer who is not final or to a contributor (695); the interstate rate of the origin (697: 4 % for imported
// goods and only for them) and of the two states (698); the destination's FCP against its base ×
// rate (793); and the item's own FCP left at zero, the destination's being in the group (876).
void LePartilha(const xml::Node& det, const xml::Node& grupo, Leitura& l)
{
    qint64 vBC = -1, vBCFCP = -1, vFCP = 0;
    double pFCP = -1, pInter = -1;
    for (xml::Node c = grupo.firstElement(); !c.isNull(); c = c.nextElement())
        if (!Le(c, {{"vBCUFDest", &vBC}, {"vBCFCPUFDest", &vBCFCP}, {"vFCPUFDest", &vFCP}},
                {{"pFCPUFDest", &pFCP}, {"pICMSInter", &pInter}}))
            Soma(c, {{"vICMSUFDest", kICMSUFDest}, {"vICMSUFRemet", kICMSUFRemet}}, l);
    l.soma[kFCPUFDest] += vFCP;
    if (!l.recusa.isEmpty())
        return;
    const QString item = NomeItem(det, det.child(QStringLiteral("prod")));
    const QString onde = QStringLiteral("salve a nota novamente (F3) para que a partilha seja refeita.");
    auto taxa = [](double p) { return QString::number(p, 'f', 2).replace(u'.', u','); };
    // The sharing's rules (695, 697, 698) came into force in July 2016; a group whose goods are
    // delivered in another state than the issuer's is not out of place (695).
    const bool entregaFora = !l.ufEntrega.isEmpty() && l.ufEntrega != l.ufEmit;
    if (l.partilhaIndevida && !entregaFora && !l.antesDaPartilha) {
        l.recusa = ComRegra(QStringLiteral("Erro! O %1 traz a partilha do ICMS com a UF de destino (ICMSUFDest), que só "
                                           "cabe na venda interestadual a consumidor final não contribuinte! Confira "
                                           "os campos Tipo de Operação, Cons. Final e a inscrição estadual do cliente e %2")
                                .arg(item, onde),
                            695);
        return;
    }
    if (const auto prevista = saida::AliquotaInterestadual(l.ufEmit, l.ufDest, l.origem);
        prevista && pInter >= 0 && !l.antesDaPartilha) {
        const bool importado = *prevista == 4.0;
        if (importado != (pInter == 4.0)) {
            l.recusa = ComRegra(QStringLiteral("Erro! A alíquota interestadual da partilha do %1 (%2%) não é a da origem "
                                               "%3 da mercadoria (%4)! Confira o campo Origem do item na aba Produtos e %5")
                                    .arg(item, taxa(pInter), l.origem,
                                         importado ? QStringLiteral("importada: 4,00%")
                                                   : QStringLiteral("nacional: 4,00% só cabe à importada"),
                                         onde),
                                697);
            return;
        }
        // The two states' rate is held in a normal exit (698), but where the goods are delivered
        // or withdrawn elsewhere than at the two addresses.
        const bool saidaNormal = l.tpNF == QLatin1String("1") && l.finNFe == QLatin1String("1") &&
                                 !regras_nfe_valores::CfopDeRetorno(l.cfop);
        const bool retiradaFora = !l.ufRetirada.isEmpty() && l.ufRetirada != l.ufDest;
        if (saidaNormal && !entregaFora && !retiradaFora && pInter != *prevista) {
            l.recusa = ComRegra(QStringLiteral("Erro! A alíquota interestadual da partilha do %1 (%2%) não é a de %3 para "
                                               "%4 (%5%)! Corrija a alíquota interestadual do estado de destino na tabela "
                                               "de partilha do ICMS e %6")
                                    .arg(item, taxa(pInter), l.ufEmit, l.ufDest, taxa(*prevista), onde),
                                698);
            return;
        }
    }
    const qint64 base = vBCFCP >= 0 ? vBCFCP : vBC;
    if (pFCP >= 0 && base >= 0 && ForaDaTolerancia(vFCP, double(base) * pFCP / 10000)) {
        l.recusa = ComRegra(QStringLiteral("Erro! O FCP da UF de destino do %1 (R$ %2) difere da base de cálculo × "
                                           "percentual do FCP (R$ %3 × %4% = R$ %5) em mais de um centavo! %6")
                                .arg(item, Reais(vFCP), Reais(base), taxa(pFCP),
                                     Reais(Centavos(double(base) * pFCP / 10000)),
                                     QStringLiteral("Corrija o FCP do item na aba Produtos e ") + onde),
                            793);
        return;
    }
    if (l.partilha && l.vFcpItem > 0)
        l.recusa = ComRegra(QStringLiteral("Erro! O %1 vai a consumidor final não contribuinte de outro estado e traz FCP "
                                           "próprio (R$ %2): nessa venda o FCP é o da UF de destino, na partilha! Zere o "
                                           "campo FCP do item na aba Produtos e salve a nota novamente.")
                                .arg(item, Reais(l.vFcpItem)),
                            876);
}

// Every item in one walk, up to the first refused.
void LeItens(const xml::Node& infNFe, Leitura& l)
{
    const bool notaNormal = l.finNFe == QLatin1String("1");
    for (xml::Node det = infNFe.firstElement(); !det.isNull() && l.recusa.isEmpty(); det = det.nextElement()) {
        if (!Nome(det, "det"))
            continue;
        xml::Node prod;
        l.cest = false;
        for (xml::Node g = det.firstElement(); !g.isNull(); g = g.nextElement()) {
            if (Nome(g, "prod")) {
                prod = g;
                LeProd(det, g, l);
            } else if (Nome(g, "imposto")) {
                qint64 pis = 0, cofins = 0;
                bool servico = false;
                l.origem.clear();
                l.vFcpItem = 0;
                for (xml::Node t = g.firstElement(); !t.isNull(); t = t.nextElement()) {
                    const char* n = t.nameUtf8();
                    if (!std::strcmp(n, "ICMS")) {
                        if (const xml::Node icms = t.firstElement(); !icms.isNull())
                            LeIcms(det, icms, notaNormal, l);
                    } else if (!std::strcmp(n, "vTotTrib"))
                        l.soma[kTotTrib] += Centavos(t);
                    else if (!std::strcmp(n, "ICMSUFDest")) {
                        LePartilha(det, t, l);
                    } else if (!std::strcmp(n, "IPI"))
                        l.soma[kIPI] += ValorNoSubgrupo(t, "vIPI");
                    else if (!std::strcmp(n, "II"))
                        l.soma[kII] += ValorNoSubgrupo(t, "vII");
                    else if (!std::strcmp(n, "PIS"))
                        pis = ValorNoSubgrupo(t, "vPIS");
                    else if (!std::strcmp(n, "COFINS"))
                        cofins = ValorNoSubgrupo(t, "vCOFINS");
                    else if (!std::strcmp(n, "PISST") || !std::strcmp(n, "COFINSST")) {
                        // Under substitution, added to the note's total when the issuer says so.
                        bool soma = false;
                        qint64 valor = 0;
                        for (xml::Node c = t.firstElement(); !c.isNull(); c = c.nextElement()) {
                            if (Nome(c, "indSomaPISST") || Nome(c, "indSomaCOFINSST"))
                                soma = !std::strcmp(c.textUtf8(), "1");
                            else if (Nome(c, "vPIS") || Nome(c, "vCOFINS"))
                                valor = Centavos(c);
                        }
                        if (soma)
                            l.stSomado += valor;
                    }
                    else if (!std::strcmp(n, "ISSQN")) {
                        servico = true;
                        for (xml::Node c = t.firstElement(); !c.isNull(); c = c.nextElement())
                            Soma(c, {{"vBC", kBCISS}, {"vISSQN", kISS}}, l);
                    }
                }
                // A service's PIS and COFINS go to the service totals, and its value to vServ.
                l.soma[servico ? kPISServ : kPIS] += pis;
                l.soma[servico ? kCOFINSServ : kCOFINS] += cofins;
                // A service (ISSQN) carries "SEM GTIN" in both GTIN boxes (rule 887).
                if (servico && !prod.isNull())
                    for (xml::Node c = prod.firstElement(); !c.isNull(); c = c.nextElement()) {
                        if (Nome(c, "vProd"))
                            l.soma[kServ] += Centavos(c);
                        else if ((Nome(c, "cEAN") || Nome(c, "cEANTrib")) && l.recusa.isEmpty() &&
                                 std::strcmp(c.textUtf8(), "SEM GTIN") != 0)
                            l.recusa = ComRegra(QStringLiteral("Erro! O %1 é um serviço (ISSQN) e traz \"%2\" no %3: a "
                                                               "SEFAZ só aceita \"SEM GTIN\" num serviço! Salve a nota "
                                                               "novamente (F3) para refazer o item.")
                                                    .arg(NomeItem(det, prod), QString::fromUtf8(c.textUtf8()),
                                                         Nome(c, "cEAN") ? QStringLiteral("GTIN (cEAN)")
                                                                         : QStringLiteral("GTIN da unidade tributável (cEANTrib)")),
                                                887);
                    }
            } else if (Nome(g, "impostoDevol"))
                l.soma[kIPIDevol] += ValorNoSubgrupo(g, "vIPIDevol");
        }
    }
}

QString RecusaTotal(const Total& t, qint64 informado, qint64 soma, const char* grupo)
{
    return ComRegra(QStringLiteral("Erro! O total d%1 da nota (%2/%3: R$ %4) difere da soma dos itens (R$ %5)! "
                                   "Confira os valores dos itens na aba Produtos e salve a nota novamente (F3), para "
                                   "que os totais sejam refeitos.")
                        .arg(QString::fromUtf8(t.nome), QString::fromLatin1(grupo), QString::fromLatin1(t.tag),
                             Reais(informado), Reais(soma)),
                    t.regra);
}

// The total group's values by tag; absent: -1 (ICMSTot) or 0 (ISSQNtot leaves out zeros).
template <std::size_t N>
std::array<qint64, N> LeTotais(const xml::Node& grupo, const Total (&tabela)[N], qint64 ausente)
{
    std::array<qint64, N> v;
    v.fill(ausente);
    for (xml::Node c = grupo.firstElement(); !c.isNull(); c = c.nextElement())
        for (std::size_t i = 0; i < N; ++i)
            if (Nome(c, tabela[i].tag))
                v[i] = Centavos(c);
    return v;
}

QString RecusaSomas(const xml::Node& r)
{
    xml::Node infNFe, ide, emitente, dest, total, cobr, pag;
    for (xml::Node c = r.firstElement(); !c.isNull(); c = c.nextElement())
        if (Nome(c, "infNFe"))
            infNFe = c;
    Leitura l;
    QString tpNF, finNFe, idDest, indFinal, indIEDest;
    for (xml::Node c = infNFe.firstElement(); !c.isNull(); c = c.nextElement()) {
        if (Nome(c, "ide"))
            ide = c;
        else if (Nome(c, "emit"))
            emitente = c;
        else if (Nome(c, "dest"))
            dest = c;
        else if (Nome(c, "total"))
            total = c;
        else if (Nome(c, "cobr"))
            cobr = c;
        else if (Nome(c, "pag"))
            pag = c;
        else if (Nome(c, "entrega") || Nome(c, "retirada"))
            for (xml::Node e = c.firstElement(); !e.isNull(); e = e.nextElement())
                if (Nome(e, "UF"))
                    (Nome(c, "entrega") ? l.ufEntrega : l.ufRetirada) = QString::fromUtf8(e.textUtf8()).trimmed();
    }
    for (xml::Node c = ide.firstElement(); !c.isNull(); c = c.nextElement()) {
        if (Nome(c, "finNFe"))
            finNFe = QString::fromUtf8(c.textUtf8()).trimmed();
        else if (Nome(c, "tpNF"))
            tpNF = QString::fromUtf8(c.textUtf8()).trimmed();
        else if (Nome(c, "idDest"))
            idDest = QString::fromUtf8(c.textUtf8()).trimmed();
        else if (Nome(c, "indFinal"))
            indFinal = QString::fromUtf8(c.textUtf8()).trimmed();
        else if (Nome(c, "dhEmi")) {
            const QString dia = QString::fromUtf8(c.textUtf8()).left(10);
            l.antesDoCest = dia < QLatin1String("2016-10-01");
            l.antesDaPartilha = dia < QLatin1String("2016-07-01");
            l.emissao = QDate::fromString(dia, Qt::ISODate);
        }
    }
    // The two states, from the addresses, and whether the recipient pays ICMS.
    for (const auto& [parte, endereco, uf] : {std::tuple{emitente, "enderEmit", &l.ufEmit}, std::tuple{dest, "enderDest", &l.ufDest}})
        for (xml::Node c = parte.firstElement(); !c.isNull(); c = c.nextElement()) {
            if (Nome(c, "indIEDest"))
                indIEDest = QString::fromUtf8(c.textUtf8()).trimmed();
            else if (Nome(c, endereco))
                for (xml::Node e = c.firstElement(); !e.isNull(); e = e.nextElement())
                    if (Nome(e, "UF"))
                        *uf = QString::fromUtf8(e.textUtf8()).trimmed();
        }
    l.tpNF = tpNF;
    l.finNFe = finNFe;
    l.partilha = idDest == QLatin1String("2") && indFinal == QLatin1String("1") && indIEDest == QLatin1String("9");
    l.partilhaIndevida = idDest != QLatin1String("2") || indFinal != QLatin1String("1") || indIEDest == QLatin1String("1");

    LeItens(infNFe, l);
    if (!l.recusa.isEmpty())
        return l.recusa;

    xml::Node icmsTot, issqnTot;
    for (xml::Node c = total.firstElement(); !c.isNull(); c = c.nextElement()) {
        if (Nome(c, "ICMSTot"))
            icmsTot = c;
        else if (Nome(c, "ISSQNtot"))
            issqnTot = c;
    }
    qint64 vNF = -1, vServ = 0, vMonoReten = 0;
    if (!icmsTot.isNull()) {
        const auto v = LeTotais(icmsTot, kIcmsTot, -1);
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i] >= 0 && v[i] != l.soma[kIcmsTot[i].campo])
                return RecusaTotal(kIcmsTot[i], v[i], l.soma[kIcmsTot[i].campo], "ICMSTot");
        for (xml::Node c = icmsTot.firstElement(); !c.isNull(); c = c.nextElement())
            if (Nome(c, "vNF"))
                vNF = Centavos(c);
            else if (Nome(c, "vICMSMonoReten"))
                vMonoReten = Centavos(c);
    }
    if (!issqnTot.isNull()) {
        const auto v = LeTotais(issqnTot, kIssqnTot, 0);
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i] != l.soma[kIssqnTot[i].campo])
                return RecusaTotal(kIssqnTot[i], v[i], l.soma[kIssqnTot[i].campo], "ISSQNtot");
        vServ = v[0];
    }

    // vNF as the authority composes it (the totals now being the items' sums): the desonerated
    // ICMS taken off or not, as the note deducts it; the fuel's ICMS under retention and the PIS
    // and COFINS under substitution the note adds. A new vehicle billed straight to its buyer
    // leaves out the substitution and the returned IPI. An import (an item of CFOP 3) is outside
    // the rule: its total carries what the customs clearance adds, which no sum here knows.
    const auto& s = l.soma;
    if (vNF >= 0 && !l.importacao) {
        const qint64 substituicao = l.faturamentoDireto ? 0 : s[kST] + s[kFCPST] + vMonoReten + s[kIPIDevol];
        const qint64 base = s[kProd] - s[kDesc] + substituicao + s[kFrete] + s[kSeg] + s[kOutro] + s[kII] + s[kIPI] +
                            vServ + l.stSomado;
        bool certo = false;
        for (const qint64 deson : {qint64(0), s[kICMSDeson]})
            certo = certo || vNF == base - deson;
        if (!certo)
            return ComRegra(QStringLiteral("Erro! O total da nota (vNF: R$ %1) difere da soma dos valores que o compõem "
                                           "(produtos - desconto + ICMS-ST + frete + seguro + outras despesas + II + "
                                           "IPI + serviços: R$ %2)! Salve a nota novamente (F3) para que os totais "
                                           "sejam refeitos.")
                                .arg(Reais(vNF), Reais(base)),
                            610);
    }

    // The bill: instalments in the order of their due dates, adding up to its net value.
    if (!cobr.isNull()) {
        qint64 vLiq = -1, somaDup = 0;
        int parcelas = 0;
        bool temDup = false;
        QDate anterior;
        for (xml::Node c = cobr.firstElement(); !c.isNull(); c = c.nextElement()) {
            if (Nome(c, "fat")) {
                for (xml::Node f = c.firstElement(); !f.isNull(); f = f.nextElement())
                    if (Nome(f, "vLiq"))
                        vLiq = Centavos(f);
                continue;
            }
            if (!Nome(c, "dup"))
                continue;
            temDup = true;
            QString nDup;
            QDate vencimento;
            for (xml::Node d = c.firstElement(); !d.isNull(); d = d.nextElement()) {
                if (Nome(d, "nDup"))
                    nDup = QString::fromUtf8(d.textUtf8()).trimmed();
                else if (Nome(d, "dVenc"))
                    vencimento = QDate::fromString(QString::fromUtf8(d.textUtf8()), Qt::ISODate);
                else if (Nome(d, "vDup"))
                    somaDup += Centavos(d);
            }
            // The authority's numbers: three digits, 001 up, one after another (852).
            ++parcelas;
            if (const QString esperado = QString::number(parcelas).rightJustified(3, u'0'); nDup != esperado)
                return ComRegra(QStringLiteral("Erro! A %1ª parcela da fatura tem o número \"%2\", e a SEFAZ só aceita "
                                               "as parcelas numeradas com três algarismos em sequência na ordem dos "
                                               "vencimentos (esta seria a %3)! Salve a nota novamente (F3) na aba "
                                               "Encerramento para refazer as parcelas.")
                                    .arg(parcelas)
                                    .arg(nDup, esperado),
                                852);
            if (!vencimento.isValid() || (anterior.isValid() && vencimento < anterior))
                return ComRegra(QStringLiteral("Erro! A parcela %1 %2! Informe na aba Encerramento os vencimentos das "
                                               "parcelas em ordem e salve a nota novamente.")
                                    .arg(nDup, vencimento.isValid()
                                                   ? QStringLiteral("vence em %1, antes da parcela anterior (%2)")
                                                         .arg(vencimento.toString(QStringLiteral("dd/MM/yyyy")),
                                                              anterior.toString(QStringLiteral("dd/MM/yyyy")))
                                                   : QStringLiteral("não tem data de vencimento")),
                                867);
            // Due no later than ten years from today (797, NT 2025.001).
            if (const QDate limite = clk::Now().date().addYears(10); vencimento > limite)
                return ComRegra(QStringLiteral("Erro! A parcela %1 vence em %2, mais de 10 anos depois de hoje (%3)! Corrija "
                                               "o vencimento da parcela na aba Encerramento e salve a nota novamente.")
                                    .arg(nDup, vencimento.toString(QStringLiteral("dd/MM/yyyy")),
                                         clk::Now().date().toString(QStringLiteral("dd/MM/yyyy"))),
                                797);
            anterior = vencimento;
        }
        // Instalments belong to a payment in term: a means of payment marked as paid in cash
        // (indPag 0) beside them is refused (853, NT 2025.001).
        if (temDup && !pag.isNull())
            for (xml::Node d = pag.firstElement(); !d.isNull(); d = d.nextElement()) {
                if (!Nome(d, "detPag"))
                    continue;
                QString indPag, tPag;
                for (xml::Node c = d.firstElement(); !c.isNull(); c = c.nextElement())
                    if (Nome(c, "indPag"))
                        indPag = QString::fromUtf8(c.textUtf8()).trimmed();
                    else if (Nome(c, "tPag"))
                        tPag = QString::fromUtf8(c.textUtf8()).trimmed();
                if (indPag == QLatin1String("0"))
                    return ComRegra(QStringLiteral("Erro! A fatura tem %1 parcela(s), e o meio de pagamento %2 está "
                                                   "indicado como pagamento à vista (indPag 0): a SEFAZ não aceita "
                                                   "parcelas num pagamento à vista! Escolha na aba Encerramento uma "
                                                   "Forma de Pagamento a prazo (ou sem parcelas) e salve a nota "
                                                   "novamente.")
                                        .arg(parcelas)
                                        .arg(tPag),
                                    853);
            }
        if (temDup && vLiq >= 0 && somaDup != vLiq)
            return ComRegra(QStringLiteral("Erro! A soma das parcelas (R$ %1) difere do valor líquido da fatura (R$ %2)! "
                                           "Corrija os valores das parcelas na aba Encerramento e salve a nota novamente.")
                                .arg(Reais(somaDup), Reais(vLiq)),
                            872);
    }

    // The payments: a return or an adjustment is paid with "90 - Sem pagamento"; the change is
    // what the payments leave over the note's total.
    if (!pag.isNull()) {
        qint64 pago = 0, troco = -1;
        bool semPagamento = false;  // a means "90 - Sem pagamento" or "91 - Pagamento posterior" among them
        for (xml::Node c = pag.firstElement(); !c.isNull(); c = c.nextElement()) {
            if (Nome(c, "vTroco")) {
                troco = Centavos(c);
                continue;
            }
            if (!Nome(c, "detPag"))
                continue;
            // "99 - Outros" names the means in xPag (441).
            QString tPag, xPag;
            for (xml::Node d = c.firstElement(); !d.isNull(); d = d.nextElement()) {
                if (Nome(d, "tPag"))
                    tPag = QString::fromUtf8(d.textUtf8()).trimmed();
                else if (Nome(d, "xPag"))
                    xPag = QString::fromUtf8(d.textUtf8()).trimmed();
            }
            // "91 - Pagamento posterior" pays nothing now either (865's published exception).
            semPagamento = semPagamento || tPag == QLatin1String("90") || tPag == QLatin1String("91");
            if (tPag == QLatin1String("99") && xPag.isEmpty())
                return ComRegra(QStringLiteral("Erro! O Meio de Pagamento é \"99 - Outros\" e não traz a sua descrição "
                                               "(xPag), que a SEFAZ exige! Dê ao meio de pagamento da aba Encerramento "
                                               "o nome que o descreve (ou escolha o meio da lista) e salve a nota "
                                               "novamente."),
                                441);
            for (xml::Node d = c.firstElement(); !d.isNull(); d = d.nextElement()) {
                if (Nome(d, "tPag") && (finNFe == QLatin1String("3") || finNFe == QLatin1String("4")) &&
                    std::strcmp(d.textUtf8(), "90") != 0)
                    return ComRegra(QStringLiteral("Erro! A Finalidade da nota é \"%1\", mas o Meio de Pagamento é %2, "
                                                   "não \"90 - Sem pagamento\"! Escolha \"90 - Sem pagamento\" no campo "
                                                   "Meio de Pagamento da aba Encerramento e salve a nota novamente.")
                                        .arg(finNFe == QLatin1String("3") ? QStringLiteral("3 - Ajuste")
                                                                          : QStringLiteral("4 - Devolução"),
                                             QString::fromUtf8(d.textUtf8())),
                                    871);
                if (Nome(d, "vPag")) {
                    // "90 - Sem pagamento" and "91 - Pagamento posterior" carry no value (904).
                    if ((tPag == QLatin1String("90") || tPag == QLatin1String("91")) && Centavos(d) != 0)
                        return ComRegra(QStringLiteral("Erro! O Meio de Pagamento %1 traz o valor de R$ %2, e a SEFAZ "
                                                       "só o aceita com valor zero! Corrija o valor no campo Meio de "
                                                       "Pagamento da aba Encerramento e salve a nota novamente.")
                                            .arg(tPag == QLatin1String("90") ? QStringLiteral("\"90 - Sem pagamento\"")
                                                                             : QStringLiteral("\"91 - Pagamento posterior\""),
                                                 Reais(Centavos(d))),
                                        904);
                    pago += Centavos(d);
                }
            }
        }
        // Paid short of the total (865), but for an adjustment, a return and a note where one
        // of the means is "90 - Sem pagamento" or "91 - Pagamento posterior"; paid above it
        // without the change (866).
        const bool ajusteOuDevolucao = finNFe == QLatin1String("3") || finNFe == QLatin1String("4");
        if (!semPagamento && !ajusteOuDevolucao && vNF >= 0 && pago < vNF)
            return ComRegra(QStringLiteral("Erro! Os pagamentos (R$ %1) somam menos que o total da nota (R$ %2)! "
                                           "Corrija os valores no campo Meio de Pagamento da aba Encerramento e salve "
                                           "a nota novamente.")
                                .arg(Reais(pago), Reais(vNF)),
                            865);
        if (troco < 0 && vNF >= 0 && pago > vNF)
            return ComRegra(QStringLiteral("Erro! Os pagamentos (R$ %1) passam do total da nota (R$ %2) e a nota não "
                                           "traz o troco (vTroco)! Salve a nota novamente (F3) para que o troco seja "
                                           "escrito, ou corrija os valores no campo Meio de Pagamento da aba "
                                           "Encerramento.")
                                .arg(Reais(pago), Reais(vNF)),
                            866);
        if (troco >= 0 && vNF >= 0 && troco != pago - vNF)
            return ComRegra(QStringLiteral("Erro! O troco (R$ %1) não é o que os pagamentos (R$ %2) deixam sobre o total "
                                           "da nota (R$ %3)! Corrija os valores no campo Meio de Pagamento da aba "
                                           "Encerramento e salve a nota novamente.")
                                .arg(Reais(troco), Reais(pago), Reais(vNF)),
                            869);
    }
    return {};
}

}  // namespace regras_nfe_somas

void AcrescentaRegrasSomasNfe(std::vector<RegraPedido>& regras)
{
    // One row for every rule it checks: the refusal carries its number.
    regras.push_back({0, QStringLiteral("NFe"), regras_nfe_somas::RecusaSomas});
}

}  // namespace nfe
