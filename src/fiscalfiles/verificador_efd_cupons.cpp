// The guide's rules of the reworked printer file that tie a register to the lines under it or to
// block 0 (each a line of regras_efd_icms_ipi_lista.md). A year of coupons runs to millions of
// C460, C470 and C425 lines: those the rules here do not read return at once, a reduction Z's
// item (C425) adds one amount to its open totalizer and, in profile A, a coupon's item (C470) one
// to its analytic key; what a reduction Z gathers is let go when it closes.
#include "fiscalfiles/verificador_efd.h"
#include "fiscalfiles/verificador_efd_guia.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace verificaefd {

// Named, not anonymous: the build joins the checks' sources into one unit, where another
// file's helpers of the same name would meet these.
namespace regrascupons {

QString Texto(QByteArrayView linha, int i)
{
    return QString::fromLatin1(CampoDaLinhaGuia(linha, i));
}

// A partial totalizer of the reduction Z whose items (C425) the guide requires: the ICMS-taxed
// ones ("Tnnnn", "xxTnnnn"), ST ("Fn"), exempt ("In") and not taxed ("Nn").
bool TotalizadorComItens(QStringView c)
{
    const auto digitos = [](QStringView s) {
        return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar x) { return x.isDigit(); });
    };
    if (c.size() == 2 && (c[0] == u'F' || c[0] == u'I' || c[0] == u'N'))
        return digitos(c.mid(1));
    if (c.size() == 5 && c[0] == u'T')
        return digitos(c.mid(1));
    return c.size() == 7 && c[2] == u'T' && digitos(c.left(2)) && digitos(c.mid(3));
}

// The effective rate (hundredths of a percent) of a totalizer taxed by ICMS or ISS ("Tnnnn",
// "xxTnnnn", "Snnnn", "xxSnnnn"); nullopt for every other code.
std::optional<qint64> AliquotaDoTotalizador(QStringView c)
{
    if (c.size() == 7)
        c = c.mid(2);
    if (c.size() != 5 || (c[0] != u'T' && c[0] != u'S'))
        return std::nullopt;
    qint64 n = 0;
    for (QChar x : c.mid(1)) {
        if (!x.isDigit())
            return std::nullopt;
        n = n * 10 + x.digitValue();
    }
    return n;
}

// Whether an amount or quantity of the guide is zero (no digit but 0), read in the line's bytes.
bool Zero(QByteArrayView v)
{
    return std::none_of(v.begin(), v.end(), [](char x) { return x >= '1' && x <= '9'; });
}

// CST_ICMS, CFOP and ALIQ_ICMS of a printer's item or analytic record in one number (the
// situation's three digits, the operation's four, the rate in hundredths of a percent); nullopt
// where one is not of digits.
std::optional<qint64> ChaveAnalitica(QByteArrayView cst, QByteArrayView cfop, QByteArrayView aliq)
{
    const auto numero = [](QByteArrayView v, qsizetype maximo) -> std::optional<qint64> {
        if (v.isEmpty() || v.size() > maximo)
            return std::nullopt;
        qint64 n = 0;
        for (char x : v) {
            if (x < '0' || x > '9')
                return std::nullopt;
            n = n * 10 + (x - '0');
        }
        return n;
    };
    const auto a = aliq.isEmpty() ? std::optional<qint64>(0) : CentavosBytes(aliq);
    const auto s = numero(cst, 3), f = numero(cfop, 4);
    if (!a || !s || !f || *a >= 100000000)
        return std::nullopt;
    return (*s * 10000 + *f) * 100000000 + *a;
}

// The totalizers under which the guide admits no item: the non-fiscal operations and the
// cancellations.
bool TotalizadorSemItens(QStringView c)
{
    return c == u"OPNF" || c == u"Can-T" || c == u"Can-S" || c == u"Can-O";
}

// The ICMS situations whose analytic record may carry zero (the last two digits of CST_ICMS).
bool CstImpostoFacultativo(QStringView fim)
{
    return fim == u"51" || fim == u"90";
}

const QString kGuia = QStringLiteral("o Guia Prático EFD ICMS/IPI");

}  // namespace regrascupons

bool CstDoRegimeNormal(QStringView cst)
{
    static const QStringList simples = {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
    static const QStringList tabelaB = {"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"};
    return cst.size() == 3 && cst[0] >= u'0' && cst[0] <= u'8' && !simples.contains(cst) &&
           tabelaB.contains(cst.mid(1));
}

bool CstSemImposto(QStringView fim)
{
    return fim == u"30" || fim == u"40" || fim == u"41" || fim == u"50" || fim == u"60";
}

struct RegrasCupons::Estado {
    QString perfil;
    // 0200's items by code, each with its TIPO_ITEM.
    QHash<QString, QString> tipoItem;

    // The reduction Z open (C405): its partial totalizers (C420), each with its items' (C425)
    // sum.
    struct Totalizador {
        int linha = 0;
        QString codigo;
        std::optional<qint64> valor;
        qint64 itens = 0;
        int nItens = 0;
        bool legivel = true;
    };
    bool reducao = false;
    std::vector<Totalizador> totalizadores;
    // Its analytic records (C490), and in profile A its coupons' items (C470) by the analytic
    // key: VL_ITEM's sum.
    struct Analitico {
        int linha = 0;
        QString cst, cfop;
        std::optional<qint64> chave, aliquota, operacao, base;
    };
    std::vector<Analitico> analiticos;
    std::unordered_map<qint64, qint64> itensDoCupom;
    int nItensDoCupom = 0;
    bool itensDoCupomLegiveis = true;

    // The invoice open (C100): its situation and its items' (C170) amounts by the analytic key
    // (CST_ICMS, CFOP, ALIQ_ICMS): VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST.
    QString situacao;
    int itensDoDocumento = 0;
    bool itensLegiveis = true;
    std::map<std::tuple<QString, QString, qint64>, std::array<qint64, 4>> itens;

    // The inventory open (H005): its motive, whether its value is above zero, and the item open
    // (H010) with whether it had its H020.
    int inventario = 0;
    QString motivo;
    bool comValor = false;
    int item = 0;
    bool h020 = false;

    QStringList faltas;
    void falta(int linha, const char* reg, const QString& texto)
    {
        faltas << QStringLiteral("linha %1 %2: ").arg(linha).arg(QLatin1String(reg)) + texto;
    }

    void fechaReducao();
    void fechaItemDoInventario();
    void analiticoDoCupom(QByteArrayView l, int numero);
    void analiticoDoDocumento(QByteArrayView l, int numero);
    void linha(QByteArrayView l, int numero);
};

RegrasCupons::RegrasCupons() : e_(std::make_unique<Estado>()) {}
RegrasCupons::~RegrasCupons() = default;

QStringList RegrasCupons::linha(QByteArrayView linha, int numero)
{
    e_->linha(linha, numero);
    return std::exchange(e_->faltas, {});
}

QStringList RegrasCupons::termina()
{
    e_->fechaReducao();
    e_->fechaItemDoInventario();
    return std::exchange(e_->faltas, {});
}

// The reduction Z's totalizers when it closes: each one the guide gives items (Tnnnn, xxTnnnn,
// Fn, In, Nn) has them; in profile B its VLR_ACUM_TOT is their VL_ITEM's sum.
void RegrasCupons::Estado::fechaReducao()
{
    if (!reducao)
        return;
    reducao = false;
    const std::vector<Analitico> cs = std::exchange(analiticos, {});
    const std::unordered_map<qint64, qint64> itensDoDia = std::exchange(itensDoCupom, {});
    const int nItensDoDia = std::exchange(nItensDoCupom, 0);
    const bool itensDoDiaLegiveis = std::exchange(itensDoCupomLegiveis, true);
    // The taxed totalizers (ICMS and ISS) by their rate against the analytic records of that
    // rate: VLR_ACUM_TOT's sum the VL_OPR's.
    struct PorAliquota {
        qint64 totalizadores = 0, operacoes = 0;
        int linhaTotalizador = 0, linhaAnalitico = 0;
        bool legivel = true;
    };
    std::map<qint64, PorAliquota> aliquotas;
    for (const Totalizador& t : totalizadores)
        if (const auto a = regrascupons::AliquotaDoTotalizador(t.codigo)) {
            PorAliquota& p = aliquotas[*a];
            if (p.linhaTotalizador == 0)
                p.linhaTotalizador = t.linha;
            p.legivel = p.legivel && t.valor.has_value();
            p.totalizadores += t.valor.value_or(0);
        }
    for (const Analitico& c : cs) {
        if (!c.aliquota || *c.aliquota == 0)
            continue;
        PorAliquota& p = aliquotas[*c.aliquota];
        if (p.linhaAnalitico == 0)
            p.linhaAnalitico = c.linha;
        p.legivel = p.legivel && c.operacao.has_value();
        p.operacoes += c.operacao.value_or(0);
    }
    for (const auto& [aliquota, p] : aliquotas) {
        if (!p.legivel || p.totalizadores == p.operacoes)
            continue;
        if (p.linhaTotalizador == 0)
            falta(p.linhaAnalitico, "C490",
                  QStringLiteral("ALIQ_ICMS %1 sem nenhum totalizador Tnnnn ou Snnnn dessa alíquota no C420 da redução "
                                 "Z: %2 (registro C420, campos 02 e 03) pede os VL_OPR dos C490 de cada alíquota no "
                                 "VLR_ACUM_TOT do seu totalizador")
                      .arg(ReaisGuia(aliquota), regrascupons::kGuia));
        else
            falta(p.linhaTotalizador, "C420",
                  QStringLiteral("VLR_ACUM_TOT %1 dos totalizadores de alíquota %2 não é a soma dos VL_OPR dos C490 de "
                                 "ALIQ_ICMS %2 da redução Z (%3): %4 (registro C420, campo 03) os pede iguais")
                      .arg(ReaisGuia(p.totalizadores), ReaisGuia(aliquota), ReaisGuia(p.operacoes),
                           regrascupons::kGuia));
    }
    // Profile A: each analytic record's combination among the day's coupon items (C470), its
    // base their VL_ITEM's sum (field 02 has the situations without ICMS carry a zero base, and
    // admits zero in x51 and x90, whose base is not the items' value).
    if (perfil == u"A" && nItensDoDia > 0 && itensDoDiaLegiveis)
        for (const Analitico& c : cs) {
            if (!c.chave || !c.base)
                continue;
            const auto it = itensDoDia.find(*c.chave);
            if (it == itensDoDia.end())
                falta(c.linha, "C490",
                      QStringLiteral("CST_ICMS %1, CFOP %2 e ALIQ_ICMS %3 em nenhum C470 da redução Z: %4 (registro C490) "
                                     "pede a combinação nos itens dos cupons")
                          .arg(c.cst, c.cfop, ReaisGuia(c.aliquota.value_or(0)), regrascupons::kGuia));
            else if (const QStringView fim = QStringView(c.cst).right(2);
                     CstDoRegimeNormal(c.cst) && !CstSemImposto(fim) &&
                     !regrascupons::CstImpostoFacultativo(fim) && *c.base != it->second)
                falta(c.linha, "C490",
                      QStringLiteral("VL_BC_ICMS %1 não é a soma dos VL_ITEM dos C470 de CST_ICMS %2, CFOP %3 e "
                                     "ALIQ_ICMS %4 da redução Z (%5): no perfil A, %6 (registro C490, campo 06) os pede "
                                     "iguais")
                          .arg(ReaisGuia(*c.base), c.cst, c.cfop, ReaisGuia(c.aliquota.value_or(0)),
                               ReaisGuia(it->second), regrascupons::kGuia));
        }
    for (const Totalizador& t : std::exchange(totalizadores, {})) {
        if (!regrascupons::TotalizadorComItens(t.codigo))
            continue;
        if (t.nItens == 0) {
            falta(t.linha, "C420",
                  QStringLiteral("COD_TOT_PAR %1 sem nenhum C425: %2 (registro C425) exige os itens dos totalizadores "
                                 "Tnnnn, xxTnnnn, Fn, In e Nn")
                      .arg(t.codigo, regrascupons::kGuia));
            continue;
        }
        if (perfil == u"B" && t.legivel && t.valor && *t.valor != t.itens)
            falta(t.linha, "C420",
                  QStringLiteral("VLR_ACUM_TOT %1 de %2 não é a soma dos VL_ITEM dos seus %3 C425 (%4): no perfil B, "
                                 "%5 (registro C420, campo 03) os pede iguais")
                      .arg(ReaisGuia(*t.valor), t.codigo)
                      .arg(t.nItens)
                      .arg(ReaisGuia(t.itens), regrascupons::kGuia));
    }
}

// An item of the inventory closes: with MOT_INV 03, 04 or 05 every item carries its H020 (with
// 02 only the items whose taxation changed, which the file does not say).
void RegrasCupons::Estado::fechaItemDoInventario()
{
    const int i = std::exchange(item, 0);
    if (i == 0 || h020 || !comValor || (motivo != u"03" && motivo != u"04" && motivo != u"05"))
        return;
    falta(i, "H010",
          QStringLiteral("item sem o seu H020 num inventário de MOT_INV %1 (linha %2): %3 (registro H020) pede a "
                         "informação complementar de cada item com MOT_INV 03 a 05")
              .arg(motivo)
              .arg(inventario)
              .arg(regrascupons::kGuia));
}

// C490: CST_ICMS, CFOP, ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS. The situations without ICMS (30,
// 40, 41, 50, 60) carry zero base, rate and tax; the others but 51 and 90 carry each above zero;
// the tax is the rate times the base, to the cent (either way of its fraction).
void RegrasCupons::Estado::analiticoDoCupom(QByteArrayView l, int numero)
{
    const QString cst = regrascupons::Texto(l, 1);
    const auto aliq = CentavosBytes(CampoDaLinhaGuia(l, 3));
    const auto base = CentavosBytes(CampoDaLinhaGuia(l, 5));
    const auto icms = CentavosBytes(CampoDaLinhaGuia(l, 6));
    const bool vazia = CampoDaLinhaGuia(l, 3).isEmpty();
    if (cst.size() < 2 || !base || !icms || (!aliq && !vazia))
        return;
    const qint64 a = aliq.value_or(0);
    const QStringView fim = QStringView(cst).right(2);
    const auto campos = [&](bool zero) {
        QStringList c;
        if ((a == 0) != zero)
            c << QStringLiteral("ALIQ_ICMS %1").arg(ReaisGuia(a));
        if ((*base == 0) != zero)
            c << QStringLiteral("VL_BC_ICMS %1").arg(ReaisGuia(*base));
        if ((*icms == 0) != zero)
            c << QStringLiteral("VL_ICMS %1").arg(ReaisGuia(*icms));
        return c;
    };
    const bool normal = CstDoRegimeNormal(cst);
    if (normal && CstSemImposto(fim)) {
        if (const QStringList c = campos(true); !c.isEmpty())
            falta(numero, "C490",
                  QStringLiteral("%1 com CST_ICMS %2: %3 (registro C490, campo 02) pede VL_BC_ICMS, ALIQ_ICMS e VL_ICMS "
                                 "iguais a 0 nas situações x30, x40, x41, x50 e x60")
                      .arg(c.join(u", "), cst, regrascupons::kGuia));
    } else if (normal && !regrascupons::CstImpostoFacultativo(fim)) {
        if (const QStringList c = campos(false); !c.isEmpty())
            falta(numero, "C490",
                  QStringLiteral("%1 com CST_ICMS %2: %3 (registro C490, campo 02) pede VL_BC_ICMS, ALIQ_ICMS e VL_ICMS "
                                 "maiores que 0 fora das situações x30, x40, x41, x50, x60, x51 e x90")
                      .arg(c.join(u", "), cst, regrascupons::kGuia));
    }
    // Base in cents times the rate in hundredths of a percent: the tax in ten-thousandths of a cent
    // (amounts past a trillion reais are left to the other rules, the product out of range).
    constexpr qint64 kMaior = 100'000'000'000'000;
    if (*base > kMaior || *icms > kMaior || a > 1'000'000)
        return;
    const qint64 produto = *base * a;
    if (std::llabs(*icms * 10000 - produto) >= 10000)
        falta(numero, "C490",
              QStringLiteral("VL_ICMS %1 não é ALIQ_ICMS %2 % de VL_BC_ICMS %3 (%4): %5 (registro C490, campo 07) o "
                             "pede igual a essa multiplicação")
                  .arg(ReaisGuia(*icms), ReaisGuia(a), ReaisGuia(*base),
                       QStringLiteral("%1,%2")
                           .arg(produto / 1000000)
                           .arg(produto % 1000000, 6, 10, QChar('0')))
                  .arg(regrascupons::kGuia));
}

// C190 against the invoice's C170 of the same CST_ICMS, CFOP and ALIQ_ICMS, where the invoice has
// items: VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST and VL_ICMS_ST their sums; VL_RED_BC above zero for a
// regular document's situations 20 and 70.
void RegrasCupons::Estado::analiticoDoDocumento(QByteArrayView l, int numero)
{
    const QString cst = regrascupons::Texto(l, 1);
    if ((situacao == u"00" || situacao == u"01") && cst.size() >= 2 &&
        (cst.endsWith(QLatin1String("20")) || cst.endsWith(QLatin1String("70")))) {
        const auto red = CentavosBytes(CampoDaLinhaGuia(l, 9));
        if (red && *red == 0)
            falta(numero, "C190",
                  QStringLiteral("VL_RED_BC 0 com CST_ICMS %1 num documento de COD_SIT %2: %3 (registro C190, campo 10) "
                                 "o pede maior que zero nas situações x20 e x70")
                      .arg(cst, situacao, regrascupons::kGuia));
    }
    if (itensDoDocumento == 0 || !itensLegiveis)
        return;
    const auto aliq = CentavosBytes(CampoDaLinhaGuia(l, 3));
    const auto chave = std::make_tuple(cst, regrascupons::Texto(l, 2), aliq.value_or(0));
    const auto it = itens.find(chave);
    const std::array<qint64, 4> soma = it == itens.end() ? std::array<qint64, 4>{} : it->second;
    static constexpr struct {
        int campo;
        const char* nome;
    } kCampos[] = {{5, "VL_BC_ICMS"}, {6, "VL_ICMS"}, {7, "VL_BC_ICMS_ST"}, {8, "VL_ICMS_ST"}};
    for (size_t k = 0; k < std::size(kCampos); ++k) {
        const auto v = CentavosBytes(CampoDaLinhaGuia(l, kCampos[k].campo));
        if (!v || *v == soma[k])
            continue;
        falta(numero, "C190",
              QStringLiteral("%1 %2 (campo %3) não é a soma dos %1 dos C170 do documento de CST_ICMS %4, CFOP %5 e "
                             "ALIQ_ICMS %6 (%7): %8 (registro C190) os pede iguais")
                  .arg(QLatin1String(kCampos[k].nome), ReaisGuia(*v))
                  .arg(kCampos[k].campo + 1, 2, 10, QChar('0'))
                  .arg(cst, std::get<1>(chave), ReaisGuia(std::get<2>(chave)), ReaisGuia(soma[k]),
                       regrascupons::kGuia));
    }
}

void RegrasCupons::Estado::linha(QByteArrayView l, int numero)
{
    if (l.size() < 6 || l[5] != '|')
        return;
    const QByteArrayView reg = l.sliced(1, 4);
    // The coupons and their items: only a reduction's item sums here.
    if (reg == "C470") {
        if (reducao && perfil == u"A") {
            ++nItensDoCupom;
            const auto chave =
                regrascupons::ChaveAnalitica(CampoDaLinhaGuia(l, 6), CampoDaLinhaGuia(l, 7), CampoDaLinhaGuia(l, 8));
            const auto v = CentavosBytes(CampoDaLinhaGuia(l, 5));
            itensDoCupomLegiveis = itensDoCupomLegiveis && chave && v;
            if (chave && v)
                itensDoCupom[*chave] += *v;
        }
        return;
    }
    if (reg == "C460" || reg == "C465" || reg == "C410")
        return;
    if (reg == "C425") {
        // QTD and VL_ITEM above zero (their form is the layout check's).
        for (const auto& [campo, nome] : {std::pair{2, "QTD"}, std::pair{4, "VL_ITEM"}})
            if (const QByteArrayView v = CampoDaLinhaGuia(l, campo); !v.isEmpty() && regrascupons::Zero(v))
                falta(numero, "C425",
                      QStringLiteral("%1 \"%2\": %3 (registro C425, campo %4) o pede maior que 0")
                          .arg(QLatin1String(nome), QString::fromLatin1(v), regrascupons::kGuia)
                          .arg(campo + 1, 2, 10, QChar('0')));
        if (reducao && !totalizadores.empty()) {
            Totalizador& t = totalizadores.back();
            const auto v = CentavosBytes(CampoDaLinhaGuia(l, 4));
            t.legivel = t.legivel && v.has_value();
            t.itens += v.value_or(0);
            if (++t.nItens == 1 && regrascupons::TotalizadorSemItens(t.codigo))
                falta(numero, "C425",
                      QStringLiteral("item do totalizador %1 (linha %2): %3 (registro C425) não o admite sob OPNF, "
                                     "Can-T, Can-S e Can-O")
                          .arg(t.codigo)
                          .arg(t.linha)
                          .arg(regrascupons::kGuia));
        }
        return;
    }
    // The groups a line out of their children closes.
    if (reducao && reg != "C420" && reg != "C430" && reg != "C480" && reg != "C490")
        fechaReducao();
    if (item != 0 && reg != "H020" && reg != "H030")
        fechaItemDoInventario();
    if (inventario != 0 && reg != "H010" && reg != "H020" && reg != "H030")
        inventario = 0;

    if (reg == "0000") {
        QStringList antes = std::move(faltas);
        *this = Estado();
        faltas = std::move(antes);
        perfil = regrascupons::Texto(l, 13);
    } else if (reg == "0200") {
        tipoItem.insert(regrascupons::Texto(l, 1), regrascupons::Texto(l, 6));
    } else if (reg == "C405") {
        reducao = true;
    } else if (reg == "C420") {
        // NR_TOT: the "xx" of a code "xxTnnnn" or "xxSnnnn", above zero wherever given; its
        // description only with it.
        const QString codigo = regrascupons::Texto(l, 1), nr = regrascupons::Texto(l, 3);
        if (codigo.size() == 7 && regrascupons::AliquotaDoTotalizador(codigo) && nr.toInt() != codigo.left(2).toInt())
            falta(numero, "C420",
                  QStringLiteral("NR_TOT \"%1\" num totalizador %2: %3 (registro C420, campo 04) pede nele o número "
                                 "%4 do código")
                      .arg(nr, codigo, regrascupons::kGuia, codigo.left(2)));
        else if (!nr.isEmpty() && regrascupons::Zero(CampoDaLinhaGuia(l, 3)))
            falta(numero, "C420",
                  QStringLiteral("NR_TOT \"%1\": %2 (registro C420, campo 04) o pede maior que 0")
                      .arg(nr, regrascupons::kGuia));
        if (nr.isEmpty() && !CampoDaLinhaGuia(l, 4).isEmpty())
            falta(numero, "C420",
                  QStringLiteral("DESCR_NR_TOT sem NR_TOT: %1 (registro C420, campo 05) só o admite com o número do "
                                 "totalizador")
                      .arg(regrascupons::kGuia));
        if (reducao)
            totalizadores.push_back(
                Totalizador{numero, regrascupons::Texto(l, 1), CentavosBytes(CampoDaLinhaGuia(l, 2)), 0, 0, true});
    } else if (reg == "C490") {
        analiticoDoCupom(l, numero);
        if (reducao) {
            const QByteArrayView cst = CampoDaLinhaGuia(l, 1), cfop = CampoDaLinhaGuia(l, 2),
                                 aliq = CampoDaLinhaGuia(l, 3);
            analiticos.push_back(Analitico{numero, QString::fromLatin1(cst), QString::fromLatin1(cfop),
                                           regrascupons::ChaveAnalitica(cst, cfop, aliq),
                                           aliq.isEmpty() ? std::optional<qint64>(0) : CentavosBytes(aliq),
                                           CentavosBytes(CampoDaLinhaGuia(l, 4)), CentavosBytes(CampoDaLinhaGuia(l, 5))});
        }
    } else if (reg == "C100") {
        situacao = regrascupons::Texto(l, 5);
        itensDoDocumento = 0;
        itensLegiveis = true;
        itens.clear();
    } else if (reg == "C170") {
        ++itensDoDocumento;
        auto& soma = itens[std::make_tuple(regrascupons::Texto(l, 9), regrascupons::Texto(l, 10),
                                           CentavosBytes(CampoDaLinhaGuia(l, 13)).value_or(0))];
        const int campos[] = {12, 14, 15, 17};
        for (size_t k = 0; k < soma.size(); ++k) {
            const QByteArrayView v = CampoDaLinhaGuia(l, campos[k]);
            const auto c = v.isEmpty() ? std::optional<qint64>(0) : CentavosBytes(v);
            itensLegiveis = itensLegiveis && c.has_value();
            soma[k] += c.value_or(0);
        }
    } else if (reg == "C190") {
        analiticoDoDocumento(l, numero);
    } else if (reg == "H005") {
        inventario = numero;
        motivo = regrascupons::Texto(l, 3);
        const auto v = CentavosBytes(CampoDaLinhaGuia(l, 2));
        comValor = v && *v > 0;
    } else if (reg == "H010") {
        if (inventario != 0) {
            item = numero;
            h020 = false;
        }
        if ((perfil == u"A" || perfil == u"B") && CampoDaLinhaGuia(l, 9).isEmpty())
            falta(numero, "H010",
                  QStringLiteral("COD_CTA vazio num arquivo de perfil %1 (IND_PERFIL do 0000): %2 (registro H010, "
                                 "campo 10) o exige nos perfis A e B")
                      .arg(perfil, regrascupons::kGuia));
    } else if (reg == "H020") {
        h020 = true;
    } else if (reg == "K200") {
        const QString codigo = regrascupons::Texto(l, 2);
        static const QStringList tipos = {"00", "01", "02", "03", "04", "05", "06", "10"};
        if (const auto t = tipoItem.constFind(codigo); t != tipoItem.constEnd() && !tipos.contains(*t))
            falta(numero, "K200",
                  QStringLiteral("COD_ITEM %1 de TIPO_ITEM \"%2\" no 0200: %3 (registro K200, campo 03) só admite os "
                                 "itens de tipo 00, 01, 02, 03, 04, 05, 06 e 10")
                      .arg(codigo, *t, regrascupons::kGuia));
    }
}

}  // namespace verificaefd
