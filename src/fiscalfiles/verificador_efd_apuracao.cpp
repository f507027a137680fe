#include "fiscalfiles/verificador_efd_apuracao.h"

#include "fiscalfiles/verificador_efd.h"
#include "invoice/chave_acesso.h"
#include "platform/text.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>

namespace verificaefd {

bool ModeloDaTabela(const QString& codigo)
{
    static const QSet<QString> tabela = text::CodigosDaTabela(QStringLiteral(":/data/modelos-documentos.tsv"));
    return tabela.contains(codigo);
}

namespace {

using guia::Centavos;
using guia::Dia;
using guia::Reais;
using guia::Texto;

QString DiaTexto(const QDate& d)
{
    return d.toString(QStringLiteral("ddMMyyyy"));
}

// A volume of the guide (digits, a decimal comma, three decimals at most, no sign) in thousandths;
// nullopt for any other text. The fuel registers' litres.
std::optional<qint64> Milesimos(QByteArrayView v)
{
    const qsizetype virgula = v.indexOf(',');
    const QByteArrayView inteiro = virgula < 0 ? v : v.first(virgula);
    const QByteArrayView fracao = virgula < 0 ? QByteArrayView() : v.sliced(virgula + 1);
    if (inteiro.isEmpty() || inteiro.size() > 15 || fracao.size() > 3 || (virgula >= 0 && fracao.isEmpty()))
        return std::nullopt;
    qint64 n = 0;
    for (const char c : inteiro) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    qint64 f = 0;
    for (qsizetype i = 0; i < 3; ++i) {
        if (i < fracao.size() && (fracao[i] < '0' || fracao[i] > '9'))
            return std::nullopt;
        f = f * 10 + (i < fracao.size() ? fracao[i] - '0' : 0);
    }
    return n * 1000 + f;
}

QString Litros(qint64 milesimos)
{
    return QStringLiteral("%1,%2").arg(milesimos / 1000).arg(milesimos % 1000, 3, 10, QChar('0'));
}

// Table 4.3.2 of the IPI's situations: the entries (00 to 05, 49) and the exits (50 to 55, 99).
bool CstIpiDeEntrada(const QString& cst)
{
    static const QStringList t = {"00", "01", "02", "03", "04", "05", "49"};
    return t.contains(cst);
}
bool CstIpiDeSaida(const QString& cst)
{
    static const QStringList t = {"50", "51", "52", "53", "54", "55", "99"};
    return t.contains(cst);
}

bool CfopDeSaida(const QString& cfop)
{
    return cfop.startsWith(u'5') || cfop.startsWith(u'6') || cfop.startsWith(u'7');
}
bool CfopDeEntrada(const QString& cfop)
{
    return cfop.startsWith(u'1') || cfop.startsWith(u'2') || cfop.startsWith(u'3');
}

const QString kGuia = QStringLiteral("Guia Prático EFD ICMS/IPI");

// SISCOMEX's country codes, which the guide reads as the second to fourth digits of the Central
// Bank's five (data/paises-bacen.tsv keeps them as four, their check digit last): "013" of
// Afghanistan's 0132.
bool PaisDoSiscomex(const QString& codigo)
{
    static const QSet<QString> tabela = [] {
        QSet<QString> r;
        for (const QString& c : text::CodigosDaTabela(QStringLiteral(":/data/paises-bacen.tsv")))
            if (c.size() == 4)
                r.insert(c.left(3));
        return r;
    }();
    return tabela.contains(codigo);
}

// The kinds of bill of lading of 1100's TP_CHC.
const QStringList kTiposConhecimento = {"01", "02", "03", "04", "06", "07", "08", "09", "10", "11", "12",
                                        "13", "14", "16", "17", "18", "19", "20", "91", "92", "93", "99"};

}  // namespace

struct ApuracaoIpiEBloco1::Estado {
    QDate ini, fim;
    QStringList faltas;
    void falta(int linha, const QString& reg, const QString& texto)
    {
        faltas << QStringLiteral("linha %1 %2: ").arg(linha).arg(reg) + texto;
    }

    // The documents' IPI the guide consolidates in E510: each exit's analytic records (C190,
    // VL_IPI by CFOP) by the document's day (DT_E_S, else DT_DOC). An extemporaneous document
    // (COD_SIT 01, 07) with IPI leaves the comparison unsettled: the guide reads its period apart.
    QDate dia;
    bool extemporaneo = false;
    std::map<qint64, std::map<QString, qint64>> ipiDasSaidas;
    bool documentosLegiveis = true;
    int extemporaneoComIpi = 0;

    // The IPI ledger open: E500's period, its E510 by CFOP and CST_IPI, its E520 and its E530.
    struct Ipi {
        Periodo periodo;
        std::map<QString, qint64> saidasPorCfop;  // E510's VL_IPI of the exits, by CFOP
        std::map<QString, int> linhaDoCfop;       // the first E510 of each CFOP
        qint64 debitos = 0, creditos = 0, ajDebito = 0, ajCredito = 0;
        int e520 = 0;
        std::array<qint64, 8> c{};  // E520's fields 02 to 08 by their number
        bool legivel = true;
    };
    std::optional<Ipi> ipi;
    std::vector<Periodo> e500s;
    // The last E530 read (its IND_DOC and line), the adjustment an E531 details.
    QString e530Doc;
    int e530Linha = 0;

    // 0015's states and the states of the ST ledgers (E200).
    std::map<QString, int> ufsSubstituto;
    QSet<QString> ufsE200;

    // Block 1's groups: a credit's control (1200) and its uses (1210); a fuel's day (1300), its
    // tanks (1310) and each tank's nozzles (1320); the documents used (1700) and their cancelled
    // ranges (1710).
    struct Credito {
        int linha = 0;
        qint64 utilizado = 0, soma = 0;
        bool legivel = true;
    };
    std::optional<Credito> credito;
    struct Combustivel {
        int linha = 0;
        QString reg;
        qint64 saidas = 0, fechamento = 0;    // the register's VOL_SAIDAS and FECH_FISICO
        qint64 somaSaidas = 0, somaFechamento = 0;
        int filhos = 0;
        bool legivel = true;
    };
    std::optional<Combustivel> c1300, c1310;
    // The restitution and complement of the ST (1250) against its motives (1255), field by field.
    struct Restituicao {
        int linha = 0;
        std::array<qint64, 5> valores{}, somas{};
        int filhos = 0;
        bool legivel = true;
    };
    std::optional<Restituicao> r1250;
    // Another ledger of the ICMS (1900, its period 1910): its amounts (1920), its adjustments (1921)
    // by the code's fourth character and its obligations (1926).
    struct OutraApuracao {
        int linha = 0;
        QChar apuracao;
        Periodo periodo;
        bool primeiro = false;
        std::array<qint64, 14> c{};  // 1920's fields 02 to 13 by their number
        std::array<qint64, 6> ajustes{};
        qint64 obrigacoes = 0;
        int nObrigacoes = 0;
        bool legivel = true;
    };
    std::optional<OutraApuracao> o1920;

    // The documents' adjustments (C197, D197) another ledger of the ICMS sums (1920's fields 02,
    // 05, 10 and 13): by the code's third and fourth characters, the document's direction, whether
    // it is extemporaneous (COD_SIT 01, 07) and its day (DT_E_S or DT_A_P, else DT_DOC).
    bool saida = false;
    bool haExtemporaneo = false;
    struct AjusteDocumento {
        char t3 = 0, t4 = 0;
        bool saida = false, extemporaneo = false;
        qint64 dia = 0;
        auto operator<=>(const AjusteDocumento&) const = default;
    };
    std::map<AjusteDocumento, qint64> ajustesDocumentos;
    bool ajustesLegiveis = true;
    // The ledger open (1900's IND_APUR_ICMS) and its period (1910), the first of its periods
    // taking the extemporaneous documents.
    QChar apuracao;
    Periodo periodo1910;
    bool primeiro1910 = false, periodoPrimeiro = false;
    // The mill's product open (1390) and its days (1391).
    QString produtoUsina;
    struct Faixa {
        int linha = 0;
        qint64 ini = 0, fim = 0;
    };
    std::optional<Faixa> faixa1700;

    void documento(QByteArrayView l, bool conhecimento);
    void ajusteDocumento(QByteArrayView l);
    qint64 somaAjustes(char t3, const std::function<bool(const AjusteDocumento&)>& entra) const;
    void exportacao(QByteArrayView l, int numero);
    void usina(QByteArrayView l, int numero);
    void analitico(QByteArrayView l);
    void e500(QByteArrayView l, int numero);
    void e510(QByteArrayView l, int numero);
    void e520(QByteArrayView l, int numero);
    void e530(QByteArrayView l, int numero);
    void e531(QByteArrayView l, int numero);
    void modelo(QByteArrayView l, int numero, const QString& reg, int campo, const QStringList& admitidos);
    void fechaIpi();
    void fechaCredito();
    void fechaCombustivel(std::optional<Combustivel>& g, const char* filhos, const char* campoSaidas);
    void combustivel(QByteArrayView l, int numero, const QString& reg, int primeiro);
    void bico(QByteArrayView l, int numero);
    void fechaRestituicao();
    void fechaOutraApuracao();
    void documentosDaOutraApuracao(const OutraApuracao& g,
                                   const std::function<void(int, const char*, qint64, const QString&)>& compara);
    void outraApuracao(QByteArrayView l, int numero);
};

// A document (C100, or D100 a bill of transport): its direction, its day (DT_E_S, DT_A_P, else
// DT_DOC) and whether it is extemporaneous.
void ApuracaoIpiEBloco1::Estado::documento(QByteArrayView l, bool conhecimento)
{
    const QString sit = Texto(l, 5);
    extemporaneo = sit == u"01" || sit == u"07";
    haExtemporaneo = haExtemporaneo || extemporaneo;
    saida = Texto(l, 1) == u"1";
    const int data = conhecimento ? 11 : 10;
    dia = Dia(l, data);
    if (!dia.isValid())
        dia = Dia(l, data - 1);
}

// A document's adjustment (C197, D197): COD_AJ's third and fourth characters and VL_ICMS (field
// 07), those of the other ledgers (fourth character 3 to 8) kept for 1920.
void ApuracaoIpiEBloco1::Estado::ajusteDocumento(QByteArrayView l)
{
    const QString codigo = Texto(l, 1);
    if (codigo.size() < 4 || codigo[3] < u'3' || codigo[3] > u'8')
        return;
    const QByteArray campo = Texto(l, 6).toLatin1();
    const auto v = campo.isEmpty() ? std::optional<qint64>(0) : Centavos(campo);
    ajustesLegiveis = ajustesLegiveis && v.has_value() && dia.isValid();
    const AjusteDocumento a{char(codigo[2].toLatin1()), char(codigo[3].toLatin1()), saida, extemporaneo,
                            dia.toJulianDay()};
    ajustesDocumentos[a] += v.value_or(0);
}

qint64 ApuracaoIpiEBloco1::Estado::somaAjustes(char t3, const std::function<bool(const AjusteDocumento&)>& entra) const
{
    qint64 soma = 0;
    for (const auto& [a, v] : ajustesDocumentos)
        if (a.t3 == t3 && entra(a))
            soma += v;
    return soma;
}

// An export (1100): the declaration's kind and nature from their lists; the register of export
// and its day given with a declaration of export (IND_DOC 0); the declaration's, the register's,
// the bill of lading's and the endorsement's days not after the period; the bill of lading's kind
// (TP_CHC) from its list; the country of destination from SISCOMEX's table.
void ApuracaoIpiEBloco1::Estado::exportacao(QByteArrayView l, int numero)
{
    const QString reg = QStringLiteral("1100");
    const QString ind = Texto(l, 1);
    if (ind != u"0" && ind != u"1" && ind != u"2")
        falta(numero, reg,
              QStringLiteral("IND_DOC \"%1\" fora da tabela do leiaute (0 declaração de exportação, 1 declaração "
                             "simplificada de exportação, 2 declaração única de exportação) (%2, registro 1100, "
                             "campo 02)")
                  .arg(ind, kGuia));
    if (const QString nat = Texto(l, 4); nat != u"0" && nat != u"1")
        falta(numero, reg,
              QStringLiteral("NAT_EXP \"%1\" fora da tabela do leiaute (0 exportação direta, 1 exportação "
                             "indireta) (%2, registro 1100, campo 05)")
                  .arg(nat, kGuia));
    if (ind == u"0")
        for (const auto& [i, nome] : {std::pair{5, "NRO_RE"}, std::pair{6, "DT_RE"}})
            if (Texto(l, i).isEmpty())
                falta(numero, reg,
                      QStringLiteral("%1 vazio numa declaração de exportação (IND_DOC 0): o %2 (registro 1100, campo "
                                     "%3) pede o campo preenchido quando IND_DOC for 0")
                          .arg(QLatin1String(nome), kGuia)
                          .arg(i + 1, 2, 10, QChar('0')));
    for (const auto& [i, nome] : {std::pair{3, "DT_DE"}, std::pair{6, "DT_RE"}, std::pair{8, "DT_CHC"},
                                  std::pair{9, "DT_AVB"}})
        if (const QDate d = Dia(l, i); d.isValid() && fim.isValid() && d > fim)
            falta(numero, reg,
                  QStringLiteral("%1 %2 depois do DT_FIN do 0000 (%3): o %4 (registro 1100, campo %5) pede a data até "
                                 "o fim do período")
                      .arg(QLatin1String(nome), DiaTexto(d), DiaTexto(fim), kGuia)
                      .arg(i + 1, 2, 10, QChar('0')));
    if (const QString tipo = Texto(l, 10); !tipo.isEmpty() && !kTiposConhecimento.contains(tipo))
        falta(numero, reg,
              QStringLiteral("TP_CHC \"%1\" fora da tabela do leiaute (%2) (%3, registro 1100, campo 11)")
                  .arg(tipo, kTiposConhecimento.join(u", "), kGuia));
    if (const QString pais = Texto(l, 11); !pais.isEmpty() && !PaisDoSiscomex(pais))
        falta(numero, reg,
              QStringLiteral("PAIS \"%1\" não está na tabela de países do SISCOMEX (o segundo, o terceiro e o quarto "
                             "dígitos do código do BACEN) (%2, registro 1100, campo 12)")
                  .arg(pais, kGuia));
}

// A mill's product (1390) and its day (1391): the register only after July 2012; the day not
// after the period; the alcohol's transformation (ENT_ANID_HID) only for the alcohols (COD_PROD
// 01, 02), the residual molasses (ESTQ_INI_MEL, PROD_DIA_MEL, UTIL_MEL) only for the sugar (03);
// the residue's kind from its list, its quantity the sum of its three kinds, and a kind the
// residue is not left at zero.
void ApuracaoIpiEBloco1::Estado::usina(QByteArrayView l, int numero)
{
    const QByteArrayView reg = l.sliced(1, 4);
    if (reg == "1390") {
        produtoUsina = Texto(l, 1);
        if (ini.isValid() && ini < QDate(2012, 8, 1))
            falta(numero, QStringLiteral("1390"),
                  QStringLiteral("registro num período de %1: o %2 (registro 1390) só o admite nos períodos de apuração "
                                 "posteriores a julho de 2012")
                      .arg(DiaTexto(ini), kGuia));
        return;
    }
    const QString nome = QStringLiteral("1391");
    if (const QDate d = Dia(l, 1); d.isValid() && fim.isValid() && d > fim)
        falta(numero, nome,
              QStringLiteral("DT_REGISTRO %1 depois do DT_FIN do 0000 (%2): o %3 (registro 1391, campo 02) pede a data "
                             "até o fim do período")
                  .arg(DiaTexto(d), DiaTexto(fim), kGuia));
    const bool alcool = produtoUsina == u"01" || produtoUsina == u"02";
    const bool acucar = produtoUsina == u"03";
    if (!alcool && !Texto(l, 5).isEmpty())
        falta(numero, nome,
              QStringLiteral("ENT_ANID_HID \"%1\" num produto de COD_PROD %2: o %3 (registro 1391, campo 06) só o admite "
                             "preenchido nos álcoois (COD_PROD 01 ou 02)")
                  .arg(Texto(l, 5), produtoUsina, kGuia));
    if (!acucar)
        for (const auto& [i, campo] : {std::pair{12, "ESTQ_INI_MEL"}, std::pair{13, "PROD_DIA_MEL"},
                                       std::pair{14, "UTIL_MEL"}})
            if (!Texto(l, i).isEmpty())
                falta(numero, nome,
                      QStringLiteral("%1 \"%2\" num produto de COD_PROD %3: o %4 (registro 1391, campo %5) só o admite "
                                     "preenchido no açúcar (COD_PROD 03)")
                          .arg(QLatin1String(campo), Texto(l, i), produtoUsina, kGuia)
                          .arg(i + 1, 2, 10, QChar('0')));
    // The residue's fields are the layouts' since 2020 (TP_RESIDUO, QTD_RESIDUO) and since its
    // three kinds (DDG, WDG, the cane's bagasse): an older line has none of them.
    const QString tipo = Texto(l, 18);
    if (tipo.isEmpty())
        return;
    static const QStringList tipos = {"01", "02", "03", "04"};
    if (!tipos.contains(tipo)) {
        falta(numero, nome,
              QStringLiteral("TP_RESIDUO \"%1\" fora da tabela do leiaute (01 bagaço de cana, 02 DDG, 03 WDG, 04 DDG "
                             "e WDG) (%2, registro 1391, campo 19)")
                  .arg(tipo, kGuia));
        return;
    }
    if (Texto(l, 20).isEmpty() && Texto(l, 21).isEmpty() && Texto(l, 22).isEmpty())
        return;
    std::array<qint64, 4> q{};
    for (int i = 19; i <= 22; ++i) {
        const auto v = Centavos(Texto(l, i).toLatin1());
        if (!v)
            return;
        q[size_t(i - 19)] = *v;
    }
    if (q[0] != q[1] + q[2] + q[3])
        falta(numero, nome,
              QStringLiteral("QTD_RESIDUO %1 (campo 20) não é a soma de QTD_RESIDUO_DDG, QTD_RESIDUO_WDG e "
                             "QTD_RESIDUO_CANA (%2): o %3 (registro 1391, campo 20) o pede assim")
                  .arg(Reais(q[0]), Reais(q[1] + q[2] + q[3]), kGuia));
    // Field by field, the kinds of residue under which it may not be above zero.
    const struct {
        int i;
        const char* nome;
        QStringList tipos;
    } zeros[] = {{20, "QTD_RESIDUO_DDG", {"01", "03"}},
                 {21, "QTD_RESIDUO_WDG", {"01", "02"}},
                 {22, "QTD_RESIDUO_CANA", {"02", "03", "04"}}};
    for (const auto& z : zeros)
        if (q[size_t(z.i - 19)] > 0 && z.tipos.contains(tipo))
            falta(numero, nome,
                  QStringLiteral("%1 %2 (campo %3) acima de zero com TP_RESIDUO %4: o %5 (registro 1391, campo %3) não o "
                                 "admite maior que zero com TP_RESIDUO %6")
                      .arg(QLatin1String(z.nome), Reais(q[size_t(z.i - 19)]))
                      .arg(z.i + 1)
                      .arg(tipo, kGuia, z.tipos.join(u", ")));
}

// An analytic record of a document (C190): an exit's VL_IPI (field 11) by its CFOP.
void ApuracaoIpiEBloco1::Estado::analitico(QByteArrayView l)
{
    const QString cfop = Texto(l, 2);
    if (!CfopDeSaida(cfop))
        return;
    const QByteArray campo = Texto(l, 10).toLatin1();
    const auto v = campo.isEmpty() ? std::optional<qint64>(0) : Centavos(campo);
    documentosLegiveis = documentosLegiveis && v.has_value();
    if (v.value_or(0) == 0)
        return;
    if (extemporaneo) {
        ++extemporaneoComIpi;
        return;
    }
    ipiDasSaidas[dia.isValid() ? dia.toJulianDay() : 0][cfop] += *v;
}

// E500: IND_APUR 0 (monthly) or 1 (ten-day); DT_INI and DT_FIN within 0000's period, in order.
void ApuracaoIpiEBloco1::Estado::e500(QByteArrayView l, int numero)
{
    const QString reg = QStringLiteral("E500");
    if (const QString ind = Texto(l, 1); ind != u"0" && ind != u"1")
        falta(numero, reg,
              QStringLiteral("IND_APUR \"%1\" fora da tabela do leiaute (0 mensal, 1 decendial) (%2, registro E500, "
                             "campo 02)")
                  .arg(ind, kGuia));
    const Periodo p{Dia(l, 2), Dia(l, 3), numero};
    const auto fora = [&](const QDate& d, const char* nome, int campo) {
        if (d.isValid() && ini.isValid() && fim.isValid() && (d < ini || d > fim))
            falta(numero, reg,
                  QStringLiteral("%1 %2 fora do período do 0000 (%3 a %4): o %5 (registro E500, campo %6) pede o "
                                 "período de apuração do IPI dentro do período do arquivo")
                      .arg(QLatin1String(nome), DiaTexto(d), DiaTexto(ini), DiaTexto(fim), kGuia)
                      .arg(campo, 2, 10, QChar('0')));
    };
    fora(p.ini, "DT_INI", 3);
    fora(p.fim, "DT_FIN", 4);
    if (p.ini.isValid() && p.fim.isValid() && p.ini > p.fim)
        falta(numero, reg,
              QStringLiteral("DT_INI %1 depois de DT_FIN %2 (%3, registro E500)").arg(DiaTexto(p.ini), DiaTexto(p.fim), kGuia));
    e500s.push_back(p);
    ipi = Ipi{};
    ipi->periodo = p;
    ipi->legivel = p.ini.isValid() && p.fim.isValid();
}

// E510: a CFOP of the table, a CST_IPI of table 4.3.2 of the CFOP's direction; its VL_IPI summed
// into E520's debits (exits) or credits (entries) and, for the exits, compared with the documents'.
void ApuracaoIpiEBloco1::Estado::e510(QByteArrayView l, int numero)
{
    const QString reg = QStringLiteral("E510");
    const QString cfop = Texto(l, 1), cst = Texto(l, 2);
    if (!CfopDaTabela(cfop))
        falta(numero, reg,
              QStringLiteral("CFOP \"%1\" não é um código de operação da tabela de CFOP (%2, registro E510, campo 02)")
                  .arg(cfop, kGuia));
    if (!CstIpiDeEntrada(cst) && !CstIpiDeSaida(cst))
        falta(numero, reg,
              QStringLiteral("CST_IPI \"%1\" fora da tabela 4.3.2 (00 a 05 e 49 nas entradas, 50 a 55 e 99 nas "
                             "saídas) (%2, registro E510, campo 03)")
                  .arg(cst, kGuia));
    else if ((CstIpiDeEntrada(cst) && CfopDeSaida(cfop)) || (CstIpiDeSaida(cst) && CfopDeEntrada(cfop)))
        falta(numero, reg,
              QStringLiteral("CST_IPI %1 de %2 com o CFOP %3 de %4: a tabela 4.3.2 separa os códigos das entradas "
                             "(00 a 49) dos das saídas (50 a 99) (%5, registro E510, campos 02 e 03)")
                  .arg(cst, CstIpiDeEntrada(cst) ? QStringLiteral("entrada") : QStringLiteral("saída"), cfop,
                       CfopDeSaida(cfop) ? QStringLiteral("saída") : QStringLiteral("entrada"), kGuia));
    if (!ipi)
        return;
    const QByteArray campo = Texto(l, 5).toLatin1();
    const auto v = campo.isEmpty() ? std::optional<qint64>(0) : Centavos(campo);
    ipi->legivel = ipi->legivel && v.has_value();
    if (CfopDeSaida(cfop)) {
        ipi->debitos += v.value_or(0);
        ipi->saidasPorCfop[cfop] += v.value_or(0);
        ipi->linhaDoCfop.try_emplace(cfop, numero);
    } else if (CfopDeEntrada(cfop)) {
        ipi->creditos += v.value_or(0);
    }
}

// E520: its seven amounts, settled when the ledger closes.
void ApuracaoIpiEBloco1::Estado::e520(QByteArrayView l, int numero)
{
    if (!ipi)
        return;
    ipi->e520 = numero;
    for (int i = 1; i <= 7; ++i) {
        const QByteArray campo = Texto(l, i).toLatin1();
        const auto v = Centavos(campo);
        ipi->legivel = ipi->legivel && v.has_value();
        ipi->c[size_t(i)] = v.value_or(0);
    }
}

namespace {

// Table 4.5.4 of the IPI ledger's adjustments (data/ajustes-apuracao-ipi.tsv): code to nature.
const QHash<QString, QString>& AjustesIpi()
{
    static const QHash<QString, QString> tabela =
        text::ColunaDaTabela(QStringLiteral(":/data/ajustes-apuracao-ipi.tsv"), 2);
    return tabela;
}

// The codes of table 4.5.4 of one nature, in order, for the message that names them.
QString CodigosDeNatureza(const QString& natureza)
{
    QStringList codigos;
    for (auto it = AjustesIpi().cbegin(); it != AjustesIpi().cend(); ++it)
        if (it.value() == natureza)
            codigos << it.key();
    std::sort(codigos.begin(), codigos.end());
    return codigos.join(u", ");
}

}  // namespace

// Each code's nature, "C" (credit) or "D" (debit); a code out of the table has none.
QString NaturezaDoAjusteIpi(const QString& codigo)
{
    return codigo.isEmpty() ? QString() : AjustesIpi().value(codigo);
}

// E530: IND_AJ 0 (debit) or 1 (credit); COD_AJ of table 4.5.4, of the nature of its IND_AJ (the
// guide's "possuir a mesma natureza do valor informado no campo 02"); IND_DOC 0, 1, 2, 3 or 9,
// required, 3 (a fiscal document) the one under which E531 names the documents; VL_AJ summed by
// IND_AJ into E520's fields 05 and 06.
void ApuracaoIpiEBloco1::Estado::e530(QByteArrayView l, int numero)
{
    const QString reg = QStringLiteral("E530");
    const QString ind = Texto(l, 1), cod = Texto(l, 3), doc = Texto(l, 4);
    const bool debito = ind == u"0", credito = ind == u"1";
    if (!debito && !credito)
        falta(numero, reg,
              QStringLiteral("IND_AJ \"%1\" fora da tabela do leiaute (0 ajuste a débito, 1 ajuste a crédito) (%2, "
                             "registro E530, campo 02)")
                  .arg(ind, kGuia));
    const QString natureza = NaturezaDoAjusteIpi(cod);
    if (natureza.isEmpty())
        falta(numero, reg,
              QStringLiteral("COD_AJ \"%1\" fora da tabela 4.5.4 (de crédito %2; de débito %3) (%4, registro E530, "
                             "campo 04)")
                  .arg(cod, CodigosDeNatureza(QStringLiteral("C")), CodigosDeNatureza(QStringLiteral("D")), kGuia));
    else if ((debito && natureza != u"D") || (credito && natureza != u"C"))
        falta(numero, reg,
              QStringLiteral("COD_AJ %1 de %2 com IND_AJ %3: o %4 (registro E530, campo 04) pede o código da mesma "
                             "natureza do IND_AJ (0 débito, 1 crédito)")
                  .arg(cod, natureza == u"C" ? QStringLiteral("crédito") : QStringLiteral("débito"), ind, kGuia));
    // Empty, it is the required field's fault, said by the field rules.
    if (!doc.isEmpty() && !QStringList{"0", "1", "2", "3", "9"}.contains(doc))
        falta(numero, reg,
              QStringLiteral("IND_DOC \"%1\" fora da tabela do leiaute (0 processo judicial, 1 processo "
                             "administrativo, 2 PER/DCOMP, 3 documento fiscal, 9 outros) (%2, registro E530, campo 05)")
                  .arg(doc, kGuia));
    e530Doc = doc;
    e530Linha = numero;
    if (!ipi)
        return;
    const auto v = Centavos(Texto(l, 2).toLatin1());
    ipi->legivel = ipi->legivel && v.has_value();
    (debito ? ipi->ajDebito : ipi->ajCredito) += (debito || credito) ? v.value_or(0) : 0;
}

// E531: the documents of an adjustment of a fiscal document, "somente ... quando o Campo IND_DOC do
// Registro E530 for igual a 3"; an invoice (01) or an NF-e (55), the NF-e with its key and a series
// of three positions ("000" where it has none).
void ApuracaoIpiEBloco1::Estado::e531(QByteArrayView l, int numero)
{
    const QString reg = QStringLiteral("E531");
    // An E531 with no E530 above it is the tree's fault, said there.
    if (e530Linha > 0 && e530Doc != u"3")
        falta(numero, reg,
              QStringLiteral("documento de um ajuste cujo E530 (linha %1) tem IND_DOC \"%2\": o %3 (registro E531) "
                             "só o admite sob um E530 de IND_DOC 3 (documento fiscal)")
                  .arg(e530Linha)
                  .arg(e530Doc, kGuia));
    modelo(l, numero, reg, 2, {"01", "55"});
    if (Texto(l, 2) != u"55")
        return;
    if (Texto(l, 9).isEmpty())
        falta(numero, reg,
              QStringLiteral("NF-e sem a CHV_NFE: o %1 (registro E531, campo 10) a pede quando COD_MOD é 55")
                  .arg(kGuia));
    if (const QString ser = Texto(l, 3); ser.size() != 3)
        falta(numero, reg,
              QStringLiteral("SER \"%1\" de NF-e: o %2 (registro E531, campo 04) pede a série da NF-e com três "
                             "posições (000 quando não tem série)")
                  .arg(ser, kGuia));
}

// The model of a document an adjustment or block 1 names: one of table 4.1.1, and of the
// register's own list where the guide narrows it.
void ApuracaoIpiEBloco1::Estado::modelo(QByteArrayView l, int numero, const QString& reg, int campo,
                                        const QStringList& admitidos)
{
    const QString mod = Texto(l, campo);
    if (mod.isEmpty())
        return;
    if (!ModeloDaTabela(mod))
        falta(numero, reg,
              QStringLiteral("COD_MOD \"%1\" não é um modelo da tabela 4.1.1 dos documentos fiscais (%2, registro %3, "
                             "campo %4)")
                  .arg(mod, kGuia, reg)
                  .arg(campo + 1, 2, 10, QChar('0')));
    else if (!admitidos.isEmpty() && !admitidos.contains(mod))
        falta(numero, reg,
              QStringLiteral("COD_MOD %1: o %2 (registro %3, campo %4) só admite os modelos %5")
                  .arg(mod, kGuia, reg)
                  .arg(campo + 1, 2, 10, QChar('0'))
                  .arg(admitidos.join(u", ")));
}

// The IPI ledger closed: one E520, its fields the guide's sums and balances, and the exits'
// consolidation against the documents of its period.
void ApuracaoIpiEBloco1::Estado::fechaIpi()
{
    if (!ipi)
        return;
    const Ipi g = *ipi;
    ipi.reset();
    const QString regE500 = QStringLiteral("E500"), regE520 = QStringLiteral("E520");
    if (g.e520 == 0) {
        falta(g.periodo.linha, regE500,
              QStringLiteral("período de apuração do IPI sem o E520: o %1 (registro E520, ocorrência 1:1) pede a "
                             "apuração de cada período")
                  .arg(kGuia));
        return;
    }
    if (!g.legivel)
        return;
    const auto compara = [&](int campo, const char* nome, qint64 esperado, const QString& como) {
        const qint64 v = g.c[size_t(campo - 1)];
        if (v != esperado)
            falta(g.e520, regE520,
                  QStringLiteral("%1 %2 (campo %3) não é %4 (%5): o %6 (registro E520, campo %3) o pede assim")
                      .arg(QLatin1String(nome), Reais(v))
                      .arg(campo, 2, 10, QChar('0'))
                      .arg(como, Reais(esperado), kGuia));
    };
    compara(3, "VL_DEB_IPI", g.debitos,
            QStringLiteral("a soma dos VL_IPI dos E510 do período de CFOP iniciado por 5, 6 ou 7"));
    compara(4, "VL_CRED_IPI", g.creditos,
            QStringLiteral("a soma dos VL_IPI dos E510 do período de CFOP iniciado por 1, 2 ou 3"));
    compara(5, "VL_OD_IPI", g.ajDebito, QStringLiteral("a soma dos VL_AJ dos E530 de IND_AJ 0 (débito)"));
    compara(6, "VL_OC_IPI", g.ajCredito, QStringLiteral("a soma dos VL_AJ dos E530 de IND_AJ 1 (crédito)"));
    const qint64 creditos = g.c[1] + g.c[3] + g.c[5], debitos = g.c[2] + g.c[4];
    compara(7, "VL_SC_IPI", std::max<qint64>(creditos - debitos, 0),
            QStringLiteral("o saldo anterior, os créditos e os outros créditos (02, 04, 06) menos os débitos e os "
                           "outros débitos (03, 05), zero quando negativo"));
    compara(8, "VL_SD_IPI", std::max<qint64>(debitos - creditos, 0),
            QStringLiteral("os débitos e os outros débitos (03, 05) menos o saldo anterior, os créditos e os outros "
                           "créditos (02, 04, 06), zero quando negativo"));
    // The exits' IPI by CFOP: the documents' analytic records of the period against E510.
    if (!documentosLegiveis || extemporaneoComIpi > 0)
        return;
    std::map<QString, qint64> dosDocumentos;
    for (auto it = ipiDasSaidas.lower_bound(g.periodo.ini.toJulianDay());
         it != ipiDasSaidas.end() && it->first <= g.periodo.fim.toJulianDay(); ++it)
        for (const auto& [cfop, v] : it->second)
            dosDocumentos[cfop] += v;
    std::map<QString, qint64> todos = dosDocumentos;
    for (const auto& [cfop, v] : g.saidasPorCfop)
        todos.try_emplace(cfop, 0);
    for (const auto& [cfop, ignorado] : todos) {
        const qint64 docs = dosDocumentos.count(cfop) ? dosDocumentos.at(cfop) : 0;
        const qint64 e510 = g.saidasPorCfop.count(cfop) ? g.saidasPorCfop.at(cfop) : 0;
        if (docs == e510)
            continue;
        const QString periodo = QStringLiteral("dos documentos do período do E500 (%1 a %2)")
                                    .arg(DiaTexto(g.periodo.ini), DiaTexto(g.periodo.fim));
        const QString regra = QStringLiteral(": o %1 (registro E510) consolida o IPI dos documentos do período por "
                                             "CFOP e CST_IPI")
                                  .arg(kGuia);
        if (const auto onde = g.linhaDoCfop.find(cfop); onde != g.linhaDoCfop.end())
            falta(onde->second, QStringLiteral("E510"),
                  QStringLiteral("VL_IPI dos E510 de CFOP %1 (%2) não é a soma dos VL_IPI dos C190 de CFOP %1 %3 (%4)")
                          .arg(cfop, Reais(e510), periodo, Reais(docs)) +
                      regra);
        else
            falta(g.periodo.linha, regE500,
                  QStringLiteral("nenhum E510 de CFOP %1, e os C190 de CFOP %1 %2 somam %3 de VL_IPI").arg(cfop, periodo,
                                                                                                          Reais(docs)) +
                      regra);
    }
}

// 1200 closed: CRED_UTIL the sum of its 1210's VL_CRED_UTIL.
void ApuracaoIpiEBloco1::Estado::fechaCredito()
{
    if (!credito)
        return;
    const Credito g = *credito;
    credito.reset();
    if (g.legivel && g.utilizado != g.soma)
        falta(g.linha, QStringLiteral("1200"),
              QStringLiteral("CRED_UTIL %1 (campo 06) não é a soma dos VL_CRED_UTIL dos seus 1210 (%2): o %3 (registros "
                             "1200 e 1210) pede o crédito utilizado igual ao detalhado nas suas utilizações")
                  .arg(Reais(g.utilizado), Reais(g.soma), kGuia));
}

// A fuel's day (1300) or a tank (1310) closed: VOL_SAIDAS and FECH_FISICO the sums of its
// children's (1310 of the day; the nozzles' VOL_VENDAS of the tank).
void ApuracaoIpiEBloco1::Estado::fechaCombustivel(std::optional<Combustivel>& grupo, const char* filhos,
                                                  const char* campoSaidas)
{
    if (!grupo)
        return;
    const Combustivel g = *grupo;
    grupo.reset();
    if (!g.legivel || g.filhos == 0)
        return;
    if (g.saidas != g.somaSaidas)
        falta(g.linha, g.reg,
              QStringLiteral("VOL_SAIDAS %1 não é a soma dos %2 dos seus %3 (%4): o %5 (registros %6 e %3) os pede "
                             "iguais")
                  .arg(Litros(g.saidas), QLatin1String(campoSaidas), QLatin1String(filhos), Litros(g.somaSaidas), kGuia,
                       g.reg));
    if (g.reg == u"1300" && g.fechamento != g.somaFechamento)
        falta(g.linha, g.reg,
              QStringLiteral("FECH_FISICO %1 não é a soma dos FECH_FISICO dos seus 1310 (%2): o %3 (registros 1300 e "
                             "1310) os pede iguais")
                  .arg(Litros(g.fechamento), Litros(g.somaFechamento), kGuia));
}

// A fuel's day (1300, its volumes from field 03) or a tank (1310, from field 02): the volume
// available the opening stock plus the entries, the book stock the available less the exits, as
// the guide's fields define them ("(04 + 05)", "(06 – 07)"). The loss and the gain (VAL_AJ_PERDA,
// VAL_AJ_GANHO) the guide gives no account of, so they are not held to one.
void ApuracaoIpiEBloco1::Estado::combustivel(QByteArrayView l, int numero, const QString& reg, int primeiro)
{
    std::array<qint64, 8> v{};
    bool legivel = true;
    for (int i = 0; i < 8; ++i) {
        const auto x = Milesimos(Texto(l, primeiro + i).toLatin1());
        legivel = legivel && x.has_value();
        v[size_t(i)] = x.value_or(0);
    }
    const qint64 abertura = v[0], entradas = v[1], disponivel = v[2], saidas = v[3], escritural = v[4], fisico = v[7];
    Combustivel g;
    g.linha = numero;
    g.reg = reg;
    g.saidas = saidas;
    g.fechamento = fisico;
    g.legivel = legivel;
    if (legivel) {
        const auto compara = [&](const char* nome, int campo, qint64 valor, qint64 esperado, const QString& como) {
            if (valor != esperado)
                falta(numero, reg,
                      QStringLiteral("%1 %2 (campo %3) não é %4 (%5): o %6 (registro %7) o calcula assim")
                          .arg(QLatin1String(nome), Litros(valor))
                          .arg(campo, 2, 10, QChar('0'))
                          .arg(como, Litros(esperado), kGuia, reg));
        };
        const int base = primeiro + 1;  // the field number of the first volume
        compara("VOL_DISP", base + 2, disponivel, abertura + entradas, QStringLiteral("ESTQ_ABERT mais VOL_ENTR"));
        compara("ESTQ_ESCR", base + 4, escritural, disponivel - saidas, QStringLiteral("VOL_DISP menos VOL_SAIDAS"));
    }
    if (reg == u"1310" && c1300) {
        c1300->legivel = c1300->legivel && legivel;
        c1300->somaSaidas += saidas;
        c1300->somaFechamento += fisico;
        ++c1300->filhos;
    }
    (reg == u"1300" ? c1300 : c1310) = g;
}

// A nozzle (1320): VOL_VENDAS the closing counter less the opening one less the gauging.
void ApuracaoIpiEBloco1::Estado::bico(QByteArrayView l, int numero)
{
    const auto fecha = Milesimos(Texto(l, 7).toLatin1()), abre = Milesimos(Texto(l, 8).toLatin1()),
               vendas = Milesimos(Texto(l, 10).toLatin1());
    const QString aferida = Texto(l, 9);
    const auto afericao = aferida.isEmpty() ? std::optional<qint64>(0) : Milesimos(aferida.toLatin1());
    if (c1310) {
        c1310->legivel = c1310->legivel && vendas.has_value();
        c1310->somaSaidas += vendas.value_or(0);
        ++c1310->filhos;
    }
    if (!fecha || !abre || !vendas || !afericao)
        return;
    if (*vendas != *fecha - *abre - *afericao)
        falta(numero, QStringLiteral("1320"),
              QStringLiteral("VOL_VENDAS %1 (campo 11) não é VAL_FECHA menos VAL_ABERT menos VOL_AFERI (%2): o %3 "
                             "(registro 1320) o calcula assim")
                  .arg(Litros(*vendas), Litros(*fecha - *abre - *afericao), kGuia));
}

// 1250 closed: each of its five amounts the sum of that amount in its 1255.
void ApuracaoIpiEBloco1::Estado::fechaRestituicao()
{
    if (!r1250)
        return;
    const Restituicao g = *r1250;
    r1250.reset();
    if (!g.legivel)
        return;
    static const char* const nomes[] = {"VL_CREDITO_ICMS_OP", "VL_ICMS_ST_REST", "VL_FCP_ST_REST", "VL_ICMS_ST_COMPL",
                                        "VL_FCP_ST_COMPL"};
    for (size_t i = 0; i < g.valores.size(); ++i)
        if (g.valores[i] != g.somas[i])
            falta(g.linha, QStringLiteral("1250"),
                  QStringLiteral("%1 %2 (campo %3) não é a soma dos %1 dos seus %4 1255 (%5): o %6 (registros 1250 e "
                                 "1255) pede cada valor do 1250 igual ao somatório do mesmo campo nos 1255")
                      .arg(QLatin1String(nomes[i]), Reais(g.valores[i]))
                      .arg(int(i) + 2, 2, 10, QChar('0'))
                      .arg(g.filhos)
                      .arg(Reais(g.somas[i]), kGuia));
}

// 1920 opened: its twelve amounts; 1921 and 1926 summed into it until a line out of its children.
void ApuracaoIpiEBloco1::Estado::outraApuracao(QByteArrayView l, int numero)
{
    OutraApuracao g;
    g.linha = numero;
    g.apuracao = apuracao;
    g.periodo = periodo1910;
    g.primeiro = periodoPrimeiro;
    for (int i = 1; i <= 12; ++i) {
        const auto v = Centavos(Texto(l, i).toLatin1());
        g.legivel = g.legivel && v.has_value();
        g.c[size_t(i + 1)] = v.value_or(0);
    }
    o1920 = g;
}

// 1920's fields the documents' adjustments (C197, D197) give, as the guide reads them for the
// ledger of 1900's IND_APUR_ICMS and the period of its 1910 (the document's DT_E_S or DT_A_P, else
// DT_DOC): 02 the exits' adjustments of third character 2 and fourth the ledger's, the
// extemporaneous documents left out; 05 the entries' of third character 5, the extemporaneous
// ones in the ledger's first period; 10 those of third character 6 (deductions) with the 1921 of
// fourth character 4; 13 those of third character 7 (special debits) with the 1921 of fourth
// character 5, and the extemporaneous documents' ICMS of the ledger. Where the guide's words
// read two ways (the exits only or every document; the fourth character the ledger's or any of
// the six ledgers', as its text of fields 10 and 13 lists them; the ledger's period or the file's
// for 13), a field is refused only when no reading gives it.
void ApuracaoIpiEBloco1::Estado::documentosDaOutraApuracao(
    const OutraApuracao& g, const std::function<void(int, const char*, qint64, const QString&)>& compara)
{
    if (g.apuracao.isNull() || !g.periodo.ini.isValid() || !g.periodo.fim.isValid() || !ajustesLegiveis)
        return;
    const char a = char(g.apuracao.toLatin1());
    const qint64 de = g.periodo.ini.toJulianDay(), ate = g.periodo.fim.toJulianDay();
    const auto noPeriodo = [&](const AjusteDocumento& x) {
        return x.extemporaneo ? g.primeiro : x.dia >= de && x.dia <= ate;
    };
    const auto semExtemporaneos = [&](const AjusteDocumento& x) {
        return !x.extemporaneo && x.dia >= de && x.dia <= ate;
    };
    const auto daApuracao = [&](const AjusteDocumento& x) { return x.t4 == a; };
    const auto seCasa = [&](int campo, const char* nome, const std::vector<qint64>& leituras, const QString& como) {
        if (std::find(leituras.begin(), leituras.end(), g.c[size_t(campo)]) == leituras.end())
            compara(campo, nome, leituras.front(), como);
    };
    const QString daLedger = QStringLiteral("de quarto caractere %1 (o IND_APUR_ICMS do 1900)").arg(g.apuracao);
    seCasa(2, "VL_TOT_TRANSF_DEBITOS_OA",
           {somaAjustes('2', [&](const AjusteDocumento& x) { return daApuracao(x) && x.saida && semExtemporaneos(x); }),
            somaAjustes('2', [&](const AjusteDocumento& x) { return daApuracao(x) && semExtemporaneos(x); })},
           QStringLiteral("a soma dos VL_ICMS dos C197 e D197 dos documentos de saída do período do 1910 de código de "
                          "terceiro caractere 2 e ") +
               daLedger + QStringLiteral(", fora os extemporâneos"));
    seCasa(5, "VL_TOT_TRANSF_CREDITOS_OA",
           {somaAjustes('5', [&](const AjusteDocumento& x) { return daApuracao(x) && !x.saida && noPeriodo(x); }),
            somaAjustes('5', [&](const AjusteDocumento& x) { return daApuracao(x) && noPeriodo(x); })},
           QStringLiteral("a soma dos VL_ICMS dos C197 e D197 dos documentos de entrada do período do 1910 de código "
                          "de terceiro caractere 5 e ") +
               daLedger + QStringLiteral(", os extemporâneos no primeiro período"));
    seCasa(10, "VL_TOT_DED",
           {somaAjustes('6', [&](const AjusteDocumento& x) { return daApuracao(x) && noPeriodo(x); }) + g.ajustes[4],
            somaAjustes('6', noPeriodo) + g.ajustes[4]},
           QStringLiteral("a soma dos VL_ICMS dos C197 e D197 do período do 1910 de código de terceiro caractere 6 e ") +
               daLedger + QStringLiteral(" e dos VL_AJ_APUR dos seus 1921 de quarto caractere 4"));
    // The extemporaneous documents' ICMS the ledger owes is not told apart from the own
    // operations' in the file: with any of them, 13 is not settled here.
    if (haExtemporaneo)
        return;
    const auto todos = [](const AjusteDocumento&) { return true; };
    seCasa(13, "DEB_ESP_OA",
           {somaAjustes('7', [&](const AjusteDocumento& x) { return daApuracao(x) && semExtemporaneos(x); }) +
                g.ajustes[5],
            somaAjustes('7', semExtemporaneos) + g.ajustes[5],
            somaAjustes('7', daApuracao) + g.ajustes[5], somaAjustes('7', todos) + g.ajustes[5]},
           QStringLiteral("a soma dos VL_ICMS dos C197 e D197 do período do 1910 de código de terceiro caractere 7 e ") +
               daLedger + QStringLiteral(" e dos VL_AJ_APUR dos seus 1921 de quarto caractere 5"));
}

// 1920 closed, as the guide computes E110's fields for the ledger of the own operations: the
// adjustments' sums (03, 04, 06, 07 from 1921 by the code's fourth character 0 to 3), the balance
// (09), what is to pay (11) and the credit carried forward (12); 1926's obligations what it owes.
void ApuracaoIpiEBloco1::Estado::fechaOutraApuracao()
{
    if (!o1920)
        return;
    const OutraApuracao g = *o1920;
    o1920.reset();
    if (!g.legivel)
        return;
    const QString reg = QStringLiteral("1920");
    const auto compara = [&](int campo, const char* nome, qint64 esperado, const QString& como) {
        if (g.c[size_t(campo)] != esperado)
            falta(g.linha, reg,
                  QStringLiteral("%1 %2 (campo %3) não é %4 (%5): o %6 (registro 1920, campo %3) o pede assim")
                      .arg(QLatin1String(nome), Reais(g.c[size_t(campo)]))
                      .arg(campo, 2, 10, QChar('0'))
                      .arg(como, Reais(esperado), kGuia));
    };
    const auto ajuste = [](const char* quarto) {
        return QStringLiteral("a soma dos VL_AJ_APUR dos seus 1921 de código com o quarto caractere %1")
            .arg(QLatin1String(quarto));
    };
    compara(3, "VL_TOT_AJ_DEBITOS_OA", g.ajustes[0], ajuste("0"));
    documentosDaOutraApuracao(g, compara);
    compara(4, "VL_ESTORNOS_CRED_OA", g.ajustes[1], ajuste("1"));
    compara(6, "VL_TOT_AJ_CREDITOS_OA", g.ajustes[2], ajuste("2"));
    compara(7, "VL_ESTORNOS_DEB_OA", g.ajustes[3], ajuste("3"));
    const std::array<qint64, 14>& c = g.c;
    const qint64 saldo = c[2] + c[3] + c[4] - (c[5] + c[6] + c[7] + c[8]);
    compara(9, "VL_SLD_APURADO_OA", std::max<qint64>(saldo, 0),
            QStringLiteral("os débitos (02 a 04) menos os créditos (05 a 08), zero quando negativo"));
    compara(11, "VL_ICMS_RECOLHER_OA", std::max<qint64>(c[9] - c[10], 0),
            QStringLiteral("VL_SLD_APURADO_OA menos VL_TOT_DED, zero quando negativo"));
    compara(12, "VL_SLD_CREDOR_TRANSP_OA", std::max<qint64>(-saldo, 0) + std::max<qint64>(c[10] - c[9], 0),
            QStringLiteral("o saldo credor do período mais as deduções acima de VL_SLD_APURADO_OA"));
    const qint64 deve = c[11] + c[13];
    if (g.obrigacoes != deve)
        falta(g.linha, reg,
              QStringLiteral("VL_ICMS_RECOLHER_OA %1 mais DEB_ESP_OA %2 (%3) não é a soma dos VL_OR dos seus %4 1926 "
                             "(%5): o %6 (registros 1920, campo 11, e 1926) os pede iguais")
                  .arg(Reais(c[11]), Reais(c[13]), Reais(deve))
                  .arg(g.nObrigacoes)
                  .arg(Reais(g.obrigacoes), kGuia));
}

ApuracaoIpiEBloco1::ApuracaoIpiEBloco1() : e_(std::make_unique<Estado>()) {}
ApuracaoIpiEBloco1::~ApuracaoIpiEBloco1() = default;

QStringList ApuracaoIpiEBloco1::linha(QByteArrayView l, int numero)
{
    if (l.size() < 6 || l[0] != '|' || l[5] != '|')
        return {};
    const QByteArrayView reg = l.sliced(1, 4);
    const char bloco = reg.front();
    // A year of coupons runs to millions of lines of block C: only the invoices and the bills of
    // transport are read.
    if (bloco != '0' && bloco != 'E' && bloco != '1' && !((bloco == 'C' || bloco == 'D') && reg.at(1) == '1'))
        return {};
    Estado& e = *e_;
    const QString nome = QString::fromLatin1(reg);
    // The groups a line out of their children closes.
    if (e.ipi && reg != "E510" && reg != "E520" && reg != "E530" && reg != "E531")
        e.fechaIpi();
    if (e.credito && reg != "1210")
        e.fechaCredito();
    if (e.c1310 && reg != "1320")
        e.fechaCombustivel(e.c1310, "1320", "VOL_VENDAS");
    if (e.c1300 && reg != "1310" && reg != "1320")
        e.fechaCombustivel(e.c1300, "1310", "VOL_SAIDAS");
    if (e.faixa1700 && reg != "1710")
        e.faixa1700.reset();
    if (e.r1250 && reg != "1255")
        e.fechaRestituicao();
    if (e.o1920 && reg != "1921" && reg != "1922" && reg != "1923" && reg != "1925" && reg != "1926")
        e.fechaOutraApuracao();

    if (reg == "0000") {
        QStringList antes = std::move(e.faltas);
        e = Estado();
        e.faltas = std::move(antes);
        e.ini = Dia(l, 3);
        e.fim = Dia(l, 4);
    } else if (reg == "0015") {
        e.ufsSubstituto.try_emplace(Texto(l, 1), numero);
    } else if (reg == "C100" || reg == "D100") {
        e.documento(l, reg == "D100");
    } else if (reg == "C197" || reg == "D197") {
        e.ajusteDocumento(l);
    } else if (reg == "C190") {
        e.analitico(l);
    } else if (reg == "E200") {
        e.ufsE200.insert(Texto(l, 1));
    } else if (reg == "E113" || reg == "E240" || reg == "1923") {
        e.modelo(l, numero, nome, 2, {});
    } else if (reg == "E500") {
        e.e500(l, numero);
    } else if (reg == "E510") {
        e.e510(l, numero);
    } else if (reg == "E520") {
        e.e520(l, numero);
    } else if (reg == "E530") {
        e.e530(l, numero);
    } else if (reg == "E531") {
        e.e531(l, numero);
    } else if (reg == "1100") {
        e.exportacao(l, numero);
    } else if (reg == "1390" || reg == "1391") {
        e.usina(l, numero);
    } else if (reg == "1105" || reg == "1110") {
        // The export's invoice (1105: COD_MOD, SERIE, NUM_DOC, CHV_NFE...; 1110, the goods received
        // for export: COD_PART, COD_MOD, SER, NUM_DOC, DT_DOC, CHV_NFE...).
        const bool nota = reg == "1105";
        const int campoModelo = nota ? 1 : 2, campoNumero = nota ? 3 : 4, campoChave = nota ? 4 : 6;
        // The guide's "Valores Válidos" of COD_MOD: 01 and 55 for the exporter's invoice (1105), with
        // the producer's (04) and the separate one (1B) for the goods received (1110).
        e.modelo(l, numero, nome, campoModelo, nota ? QStringList{"01", "55"} : QStringList{"01", "1B", "04", "55"});
        const QString chave = Texto(l, campoChave), mod = Texto(l, campoModelo), num = Texto(l, campoNumero);
        // The exporter's invoice issued by the end of the period; the goods received, some quantity.
        if (const QDate d = Dia(l, 5); nota && d.isValid() && e.fim.isValid() && d > e.fim)
            e.falta(numero, nome,
                    QStringLiteral("DT_DOC %1 depois do DT_FIN do 0000 (%2): o %3 (registro 1105, campo 06) pede a data "
                                   "até o fim do período")
                        .arg(DiaTexto(d), DiaTexto(e.fim), kGuia));
        if (const auto q = Milesimos(Texto(l, 8).toLatin1()); !nota && q && *q == 0)
            e.falta(numero, nome,
                    QStringLiteral("QTD \"%1\": o %2 (registro 1110, campo 09) pede um valor maior que 0")
                        .arg(Texto(l, 8), kGuia));
        // "se modelo da nota fiscal for 55, o campo é obrigatório".
        if (chave.isEmpty() && mod == u"55")
            e.falta(numero, nome,
                    QStringLiteral("NF-e sem a CHV_NFE: o %1 (registro %2, campo %3) a pede quando COD_MOD é 55")
                        .arg(kGuia, nome)
                        .arg(campoChave + 1, 2, 10, QChar('0')));
        if (!chave.isEmpty() && !saida::ChaveDoModelo(chave, mod))
            e.falta(numero, nome,
                    QStringLiteral("CHV_NFE \"%1\" não é uma chave do modelo %2 (dígito verificador ou modelo errado) "
                                   "(%3, registro %4)")
                        .arg(chave, mod, kGuia, nome));
        else if (!chave.isEmpty() && chave.mid(25, 9).toLongLong() != num.toLongLong())
            e.falta(numero, nome,
                    QStringLiteral("CHV_NFE \"%1\" de número %2, não o NUM_DOC da linha (%3) (%4, registro %5)")
                        .arg(chave, chave.mid(25, 9), num, kGuia, nome));
    } else if (reg == "1250") {
        Estado::Restituicao g;
        g.linha = numero;
        for (int i = 1; i <= 5; ++i) {
            const auto v = Centavos(Texto(l, i).toLatin1());
            g.legivel = g.legivel && v.has_value();
            g.valores[size_t(i - 1)] = v.value_or(0);
        }
        e.r1250 = g;
    } else if (reg == "1255") {
        if (e.r1250) {
            ++e.r1250->filhos;
            for (int i = 2; i <= 6; ++i) {
                const auto v = Centavos(Texto(l, i).toLatin1());
                e.r1250->legivel = e.r1250->legivel && v.has_value();
                e.r1250->somas[size_t(i - 2)] += v.value_or(0);
            }
        }
    } else if (reg == "1900") {
        const QString ind = Texto(l, 1);
        e.apuracao = ind.size() == 1 && ind >= u"3" && ind <= u"8" ? ind[0] : QChar();
        e.primeiro1910 = true;
        e.periodo1910 = {};
        if (e.apuracao.isNull())
            e.falta(numero, nome,
                    QStringLiteral("IND_APUR_ICMS \"%1\" fora da tabela do leiaute (3 a 8, as apurações 1 a 6) (%2, "
                                   "registro 1900, campo 02)")
                        .arg(ind, kGuia));
    } else if (reg == "1910") {
        const QDate de = Dia(l, 1), ate = Dia(l, 2);
        e.periodo1910 = Periodo{de, ate, numero};
        e.periodoPrimeiro = std::exchange(e.primeiro1910, false);
        for (const auto& [d, campo] : {std::pair{de, "DT_INI"}, std::pair{ate, "DT_FIN"}})
            if (d.isValid() && e.ini.isValid() && e.fim.isValid() && (d < e.ini || d > e.fim))
                e.falta(numero, nome,
                        QStringLiteral("%1 %2 fora do período do 0000 (%3 a %4) (%5, registro 1910)")
                            .arg(QLatin1String(campo), DiaTexto(d), DiaTexto(e.ini), DiaTexto(e.fim), kGuia));
        if (de.isValid() && ate.isValid() && de > ate)
            e.falta(numero, nome,
                    QStringLiteral("DT_INI %1 depois de DT_FIN %2 (%3, registro 1910)").arg(DiaTexto(de), DiaTexto(ate), kGuia));
    } else if (reg == "1920") {
        e.outraApuracao(l, numero);
    } else if (reg == "1921") {
        const QString cod = Texto(l, 1);
        const QChar quarto = cod.size() == 8 ? cod[3] : QChar();
        if (cod.size() != 8 || quarto < u'0' || quarto > u'5')
            e.falta(numero, nome,
                    QStringLiteral("COD_AJ_APUR \"%1\" não tem os 8 caracteres da tabela 5.1.1 com o quarto de 0 a 5 "
                                   "(outros débitos, estorno de créditos, outros créditos, estorno de débitos, deduções, "
                                   "débitos especiais) (%2, registro 1921, campo 02)")
                        .arg(cod, kGuia));
        else if (cod[2] != u'0')
            e.falta(numero, nome,
                    QStringLiteral("COD_AJ_APUR \"%1\" de terceiro caractere %2: o %3 (registro 1921, campo 02) pede o "
                                   "terceiro caractere 0, um ajuste do ICMS, não da ST")
                        .arg(cod, cod.mid(2, 1), kGuia));
        else if (e.o1920) {
            const auto v = Centavos(Texto(l, 3).toLatin1());
            e.o1920->legivel = e.o1920->legivel && v.has_value();
            e.o1920->ajustes[size_t(quarto.unicode() - u'0')] += v.value_or(0);
        }
    } else if (reg == "1926") {
        if (e.o1920) {
            const auto v = Centavos(Texto(l, 2).toLatin1());
            e.o1920->legivel = e.o1920->legivel && v.has_value();
            e.o1920->obrigacoes += v.value_or(0);
            ++e.o1920->nObrigacoes;
        }
    } else if (reg == "1200") {
        const auto v = Centavos(Texto(l, 5).toLatin1());
        e.credito = Estado::Credito{numero, v.value_or(0), 0, v.has_value()};
        std::array<qint64, 6> c{};
        bool legivel = true;
        for (int i = 2; i <= 6; ++i) {
            const auto x = Centavos(Texto(l, i).toLatin1());
            legivel = legivel && x.has_value();
            c[size_t(i - 1)] = x.value_or(0);
        }
        if (legivel && c[5] != c[1] + c[2] + c[3] - c[4])
            e.falta(numero, nome,
                    QStringLiteral("SLD_CRED_FIM %1 (campo 07) não é SLD_CRED mais CRED_APR mais CRED_RECEB menos "
                                   "CRED_UTIL (%2): o %3 (registro 1200) o calcula assim")
                        .arg(Reais(c[5]), Reais(c[1] + c[2] + c[3] - c[4]), kGuia));
    } else if (reg == "1210") {
        if (e.credito) {
            const auto v = Centavos(Texto(l, 3).toLatin1());
            e.credito->legivel = e.credito->legivel && v.has_value();
            e.credito->soma += v.value_or(0);
        }
    } else if (reg == "1300") {
        const QDate fecha = Dia(l, 2);
        if (fecha.isValid() && e.ini.isValid() && e.fim.isValid() && (fecha < e.ini || fecha > e.fim))
            e.falta(numero, nome,
                    QStringLiteral("DT_FECH %1 fora do período do 0000 (%2 a %3) (%4, registro 1300, campo 03)")
                        .arg(DiaTexto(fecha), DiaTexto(e.ini), DiaTexto(e.fim), kGuia));
        e.combustivel(l, numero, nome, 3);
    } else if (reg == "1310") {
        e.combustivel(l, numero, nome, 2);
    } else if (reg == "1320") {
        e.bico(l, numero);
    } else if (reg == "1700") {
        e.modelo(l, numero, nome, 2, {});
        if (const QString disp = Texto(l, 1); !QStringList{"00", "01", "02", "03", "04", "05"}.contains(disp))
            e.falta(numero, nome,
                    QStringLiteral("COD_DISP \"%1\" fora da tabela do leiaute (00 a 05) (%2, registro 1700, campo 02)")
                        .arg(disp, kGuia));
        const qint64 de = Texto(l, 5).toLongLong(), ate = Texto(l, 6).toLongLong();
        if (de > 0 && ate > 0 && de > ate)
            e.falta(numero, nome,
                    QStringLiteral("NUM_DOC_INI %1 maior que NUM_DOC_FIN %2 (%3, registro 1700)").arg(de).arg(ate).arg(kGuia));
        e.faixa1700 = Estado::Faixa{numero, de, ate};
    } else if (reg == "1710") {
        const qint64 de = Texto(l, 1).toLongLong(), ate = Texto(l, 2).toLongLong();
        if (de > 0 && ate > 0 && de > ate)
            e.falta(numero, nome,
                    QStringLiteral("NUM_DOC_INI %1 maior que NUM_DOC_FIN %2 (%3, registro 1710)").arg(de).arg(ate).arg(kGuia));
        else if (e.faixa1700 && de > 0 && ate > 0 && (de < e.faixa1700->ini || ate > e.faixa1700->fim))
            e.falta(numero, nome,
                    QStringLiteral("a faixa cancelada de %1 a %2 sai da faixa do 1700 da linha %3 (%4 a %5): o %6 "
                                   "(registro 1710) informa os números cancelados dentro dos utilizados")
                        .arg(de)
                        .arg(ate)
                        .arg(e.faixa1700->linha)
                        .arg(e.faixa1700->ini)
                        .arg(e.faixa1700->fim)
                        .arg(kGuia));
    }
    return std::exchange(e.faltas, {});
}

QStringList ApuracaoIpiEBloco1::termina()
{
    Estado& e = *e_;
    e.fechaIpi();
    e.fechaCredito();
    e.fechaCombustivel(e.c1310, "1320", "VOL_VENDAS");
    e.fechaCombustivel(e.c1300, "1310", "VOL_SAIDAS");
    e.fechaRestituicao();
    e.fechaOutraApuracao();
    e.faltas << guia::CobrePeriodo(e.e500s, e.ini, e.fim, QStringLiteral("E500"), QStringLiteral("registro E500"));
    // A state where the taxpayer is registered as substitute (0015) has its ST ledger.
    for (const auto& [uf, linha] : e.ufsSubstituto)
        if (!e.ufsE200.contains(uf))
            e.falta(linha, QStringLiteral("0015"),
                    QStringLiteral("UF_ST %1 sem nenhum E200 de %1: o %2 (registro E200, \"Validação do Registro\") "
                                   "pede a apuração do ICMS ST de cada UF em que o contribuinte é inscrito como "
                                   "substituto (registro 0015)")
                        .arg(uf, kGuia));
    return std::exchange(e.faltas, {});
}

}  // namespace verificaefd
