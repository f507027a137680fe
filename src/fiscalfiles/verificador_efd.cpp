#include "fiscalfiles/verificador_efd.h"
#include "fiscalfiles/verificador_efd_apuracao.h"
#include "fiscalfiles/verificador_efd_guia.h"

#include "fiscalfiles/confere_sintegra_cat52.h"
#include "platform/text.h"
#include "invoice/chave_acesso.h"
#include "nfe/regras_transporte.h"
#include "registers/tabibge.h"
#include "shell/inscricao_estadual.h"
#include "shell/rotinas.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace verificaefd {

QString VersaoContribuicoes(int ano, int mes)
{
    const int m = ano * 100 + mes;
    if (m >= 202001)
        return "006";
    if (m >= 201901)
        return "005";
    if (m >= 201806)
        return "004";
    if (m >= 201207)
        return "003";
    return "002";
}

QString VersaoIcmsIpi(int ano, int mes)
{
    // Table 3.1.1 of the EFD ICMS/IPI layout manual, by the first month each code takes: one a
    // year from block K's "010" (2016); "020" from 2026 (NT 2025.001, Ato COTEPE/ICMS 79/2025),
    // "021" from 01/2027 (NT 2026.001 v1.0, Ato COTEPE/ICMS 69/2026).
    static const std::pair<int, const char*> tabela[] = {
        {201601, "010"}, {201701, "011"}, {201801, "012"}, {201901, "013"}, {202001, "014"}, {202101, "015"},
        {202201, "016"}, {202301, "017"}, {202401, "018"}, {202501, "019"}, {202601, "020"}, {202701, "021"},
    };
    const int m = ano * 100 + mes;
    const char* codigo = tabela[0].second;
    for (const auto& [desde, c] : tabela)
        if (m >= desde)
            codigo = c;
    return QString::fromLatin1(codigo);
}

namespace {

// A field of the file: the file's own text in place, not a copy of it, as a month's file has
// millions of fields. One kept beyond the check (in a fault's text) is written into a new
// string, as arg() and + do.
class Campo : public QString {
public:
    Campo() = default;
    explicit Campo(QStringView v) : QString(QString::fromRawData(v.data(), v.size())) {}
    // The layouts' codes are ASCII literals, compared in place rather than converted from UTF-8
    // at each of the millions of comparisons; any other literal as QString compares it.
    bool operator==(const char* s) const
    {
        const QString& t = *this;
        qsizetype i = 0;
        for (; s[i]; ++i) {
            if (static_cast<unsigned char>(s[i]) >= 0x80)
                return t == QString::fromUtf8(s);
            if (i >= t.size() || t[i].unicode() != char16_t(s[i]))
                return false;
        }
        return i == t.size();
    }
    bool operator!=(const char* s) const { return !(*this == s); }
};

// Field forms after REG: C text, N digits, D date ddmmyyyy, V amount (2 decimals at most),
// A rate (4), Q quantity (5), 3 a quantity of 3 decimals at most, J a CNPJ (12 digits or capital letters, then 2 digits: the
// Receita issues it with letters since July 2026), K an access key (44 digits, but for the
// issuer's CNPJ within it, which may carry letters).
QString FormaContribuicoes(const Campo& reg, const QString& versao)
{
    static const QHash<QString, QString> formas = {
        {"0000", "NNNCDDCJCNCNN"},
        {"0001", "N"},
        {"0100", "CNCJNCCCCCCCN"},
        {"0110", "NNNN"},
        {"0111", "VVVVV"},
        {"0140", "CCJCCNCC"},
        {"0150", "CCNJNCNCCCCC"},
        {"0190", "CC"},
        // ALIQ_ICMS of two decimals at most (N 006 02).
        {"0200", "CCCCCNCCNCV"},
        {"0400", "CC"},
        {"0450", "CC"},
        {"0990", "N"},
        {"A010", "J"},
        {"A100", "NNCNCCCCDDVNVVVVVVVV"},
        {"A170", "NCCVVCNNVAVNVAVCC"},
        {"C010", "JN"},
        {"C100", "NNCCNCNKDDVNVVVNVVVVVVVVVVVV"},
        {"C110", "CC"},
        {"C120", "NCVVC"},
        {"C170", "NCCQCVVNNNCVAVVAVNNCVAVNVAQAVNVAQAVC"},
        {"M100", "NNVAQAVVVVVNVV"},
        {"M105", "NNVVVVQQC"},
        {"M500", "NNVAQAVVVVVNVV"},
        {"M505", "NNVVVVQQC"},
        {"M110", "NVNCCD"},
        {"M510", "NVNCCD"},
        {"M220", "NVNCCD"},
        {"M620", "NVNCCD"},
        {"M200", "VVVVVVVVVVVV"},
        {"M205", "CCV"},
        {"M600", "VVVVVVVVVVVV"},
        {"M605", "CCV"},
        {"M400", "NVCC"},
        {"M410", "CVCC"},
        {"M800", "NVCC"},
        {"M810", "CVCC"},
        {"9900", "CN"},
    };
    if (reg == "M210" || reg == "M610")
        return versao >= "005" ? "CVVVVVAQAVVVVVV" : "CVVAQAVVVVVV";
    // The adjustments of the base came with the layout of 2019.
    if ((reg == "M215" || reg == "M615") && versao >= "005")
        return "NVNCCDCNC";
    if (formas.contains(reg))
        return formas.value(reg);
    // Openings, closings and the counts of block 9: one number.
    if (reg.endsWith("001") || reg.endsWith("990") || reg == "9990" || reg == "9999")
        return "N";
    return {};
}

// The size of a text field (form C) whose table in the guide gives it one; every other text
// field has the 255 characters of the guide's section 2.3. Field numbers as campo() counts them
// (1 is the first after REG).
struct TamanhoTexto {
    int campo;
    const char* nome;
    int maximo;
};
using TabelaTamanhos = QHash<QString, QList<TamanhoTexto>>;
constexpr int kTextoPadrao = 255;

// The EFD-Contribuições practical guide's tables, register by register, for the registers the
// system writes (and the layout versions it writes them in).
const TabelaTamanhos& TamanhosContribuicoes()
{
    static const TabelaTamanhos t = {
        {"0000", {{4, "NUM_REC_ANTERIOR", 41}, {7, "NOME", 100}, {9, "UF", 2}, {11, "SUFRAMA", 9}}},
        {"0100",
         {{1, "NOME", 100}, {3, "CRC", 15}, {6, "END", 60}, {7, "NUM", 255}, {8, "COMPL", 60}, {9, "BAIRRO", 60},
          {10, "FONE", 11}, {11, "FAX", 11}, {12, "EMAIL", 255}}},
        {"0140",
         {{1, "COD_EST", 60}, {2, "NOME", 100}, {4, "UF", 2}, {5, "IE", 14}, {7, "IM", 255}, {8, "SUFRAMA", 9}}},
        {"0150",
         {{1, "COD_PART", 60}, {2, "NOME", 100}, {6, "IE", 14}, {8, "SUFRAMA", 9}, {9, "END", 60}, {10, "NUM", 255},
          {11, "COMPL", 60}, {12, "BAIRRO", 60}}},
        {"0190", {{1, "UNID", 6}, {2, "DESCR", 255}}},
        {"0200",
         {{1, "COD_ITEM", 60}, {2, "DESCR_ITEM", 255}, {3, "COD_BARRA", 255}, {4, "COD_ANT_ITEM", 60},
          {5, "UNID_INV", 6}, {7, "COD_NCM", 8}, {8, "EX_IPI", 3}, {10, "COD_LST", 5}}},
        {"0400", {{1, "COD_NAT", 10}, {2, "DESCR_NAT", 255}}},
        // The free text of a complementary information is the one field the guide gives more.
        {"0450", {{1, "COD_INF", 6}, {2, "TXT", 65536}}},
        {"A100",
         {{3, "COD_PART", 60}, {5, "SER", 20}, {6, "SUB", 20}, {7, "NUM_DOC", 255}, {8, "CHV_NFSE", 60}}},
        {"A170",
         {{2, "COD_ITEM", 60}, {3, "DESCR_COMPL", 255}, {6, "NAT_BC_CRED", 2}, {16, "COD_CTA", 255},
          {17, "COD_CCUS", 255}}},
        {"C100", {{3, "COD_PART", 60}, {4, "COD_MOD", 2}, {6, "SER", 3}}},
        {"C110", {{1, "COD_INF", 6}, {2, "TXT_COMPL", 255}}},
        // A declaration's number: C 015, the DI's ten digits or the DUIMP's 15 characters.
        {"C120", {{2, "NUM_DOC_IMP", 15}, {5, "NUM_ACDRAW", 20}}},
        {"C170",
         {{2, "COD_ITEM", 60}, {3, "DESCR_COMPL", 255}, {5, "UNID", 6}, {11, "COD_NAT", 10}, {20, "COD_ENQ", 3},
          {36, "COD_CTA", 255}}},
        {"M205", {{1, "NUM_CAMPO", 2}, {2, "COD_REC", 6}}},
        {"M605", {{1, "NUM_CAMPO", 2}, {2, "COD_REC", 6}}},
        {"M210", {{1, "COD_CONT", 2}}},
        {"M610", {{1, "COD_CONT", 2}}},
        {"M215",
         {{3, "COD_AJ_BC", 2}, {4, "NUM_DOC", 255}, {5, "DESCR_AJ_BC", 255}, {7, "COD_CTA", 255},
          {9, "INFO_COMPL", 255}}},
        {"M615",
         {{3, "COD_AJ_BC", 2}, {4, "NUM_DOC", 255}, {5, "DESCR_AJ_BC", 255}, {7, "COD_CTA", 255},
          {9, "INFO_COMPL", 255}}},
        {"M220", {{3, "COD_AJ", 2}, {4, "NUM_DOC", 255}, {5, "DESCR_AJ", 255}}},
        {"M620", {{3, "COD_AJ", 2}, {4, "NUM_DOC", 255}, {5, "DESCR_AJ", 255}}},
        {"M400", {{3, "COD_CTA", 255}, {4, "DESC_COMPL", 255}}},
        {"M800", {{3, "COD_CTA", 255}, {4, "DESC_COMPL", 255}}},
        {"M410", {{1, "NAT_REC", 3}, {3, "COD_CTA", 255}, {4, "DESC_COMPL", 255}}},
        {"M810", {{1, "NAT_REC", 3}, {3, "COD_CTA", 255}, {4, "DESC_COMPL", 255}}},
        {"9900", {{1, "REG_BLC", 4}}},
    };
    return t;
}

// The same from the EFD ICMS/IPI practical guide, for the registers of the block K file and of
// the fiscal-printer file the system reworks (the registers of a printer shop's month whose
// tables give a field a size other than the 255 of the guide's general rules).
const TabelaTamanhos& TamanhosIcmsIpi()
{
    static const TabelaTamanhos t = {
        {"0000",
         {{5, "NOME", 100}, {8, "UF", 2}, {9, "IE", 14}, {11, "IM", 255}, {12, "SUFRAMA", 9}, {13, "IND_PERFIL", 1}}},
        {"0005", {{1, "FANTASIA", 60}, {3, "END", 60}, {4, "NUM", 10}, {5, "COMPL", 60}, {6, "BAIRRO", 60}}},
        {"0100", {{1, "NOME", 100}, {4, "CRC", 15}, {7, "END", 60}, {8, "NUM", 10}, {9, "COMPL", 60}, {10, "BAIRRO", 60}}},
        {"0150",
         {{1, "COD_PART", 60}, {2, "NOME", 100}, {6, "IE", 14}, {8, "SUFRAMA", 9}, {9, "END", 60}, {10, "NUM", 10},
          {11, "COMPL", 60}, {12, "BAIRRO", 60}}},
        {"0190", {{1, "UNID", 6}}},
        {"0200",
         {{1, "COD_ITEM", 60}, {4, "COD_ANT_ITEM", 60}, {5, "UNID_INV", 6}, {7, "COD_NCM", 8}, {8, "EX_IPI", 3},
          {10, "COD_LST", 5}}},
        {"C400", {{1, "COD_MOD", 2}, {2, "ECF_MOD", 20}, {3, "ECF_FAB", 21}}},
        {"C420", {{1, "COD_TOT_PAR", 7}}},
        {"C425", {{1, "COD_ITEM", 60}, {3, "UNID", 6}}},
        {"C460", {{1, "COD_MOD", 2}, {9, "NOM_ADQ", 60}}},
        {"C470", {{1, "COD_ITEM", 60}, {4, "UNID", 6}}},
        {"C490", {{7, "COD_OBS", 6}}},
        {"K200", {{2, "COD_ITEM", 60}, {4, "IND_EST", 1}, {5, "COD_PART", 60}}},
        {"E113", {{1, "COD_PART", 60}, {2, "COD_MOD", 2}, {3, "SER", 4}, {7, "COD_ITEM", 60}}},
        {"E240", {{1, "COD_PART", 60}, {2, "COD_MOD", 2}, {3, "SER", 4}, {7, "COD_ITEM", 60}}},
        {"1100", {{2, "NRO_DE", 14}, {7, "CHC_EMB", 18}}},
        {"1391", {{17, "COD_ITEM", 60}}},
    };
    return t;
}

// The fields the layout requires ("Obrig." S in the EFD-Contribuições practical guide), after
// REG, one character per field as in the forms: S required, N not. Conditional fields are
// checked apart.
QString ObrigatoriosContribuicoes(const Campo& reg, const QString& versao)
{
    static const QHash<QString, QString> obrigatorios = {
        // COD_VER, TIPO_ESCRIT, DT_INI, DT_FIN, NOME, CNPJ, UF, COD_MUN, IND_ATIV
        {"0000", "SSNNSSSSSSNNS"},
        {"0001", "S"},
        // NOME, CPF, CRC
        {"0100", "SSSNNNNNNNNNN"},
        // COD_INC_TRIB (IND_APRO_CRED and IND_REG_CUM by the regime, with the other rules of 0110)
        {"0110", "SNNN"},
        {"0111", "SSSSS"},
        // NOME, CNPJ, UF, COD_MUN
        {"0140", "NSSSNSNN"},
        // COD_PART, NOME, COD_PAIS
        {"0150", "SSSNNNNNNNNN"},
        {"0190", "SS"},
        // COD_ITEM, DESCR_ITEM, TIPO_ITEM
        {"0200", "SSNNNSNNNNN"},
        {"0400", "SS"},
        {"0450", "SS"},
        {"A010", "S"},
        // IND_OPER, IND_EMIT, COD_SIT, NUM_DOC, DT_DOC, VL_DOC, IND_PGTO, the bases and values
        {"A100", "SSNSNNSNSNSSNSSSSNNN"},
        // NUM_ITEM, COD_ITEM, VL_ITEM, CST_PIS, CST_COFINS
        {"A170", "SSNSNNNSNNNSNNNNN"},
        {"C010", "SN"},
        // IND_OPER, IND_EMIT, COD_MOD, COD_SIT, NUM_DOC
        {"C100", "SSNSSNSNNNNNNNNNNNNNNNNNNNNN"},
        {"C110", "SN"},
        // COD_DOC_IMP, NUM_DOC_IMP
        {"C120", "SSNNN"},
        // NUM_ITEM, COD_ITEM, VL_ITEM, CFOP, CST_PIS, CST_COFINS
        {"C170", "SSNNNSNNNSNNNNNNNNNNNNNSNNNNNSNNNNNN"},
        // COD_CRED, IND_CRED_ORI, VL_CRED, the adjustments, VL_CRED_DISP, IND_DESC_CRED, SLD_CRED
        {"M100", "SSNNNNSSSSSSNS"},
        {"M500", "SSNNNNSSSSSSNS"},
        // NAT_BC_CRED, CST
        {"M105", "SSNNNNNNN"},
        {"M505", "SSNNNNNNN"},
        {"M200", "SSSSSSSSSSSS"},
        {"M600", "SSSSSSSSSSSS"},
        {"M205", "SSS"},
        {"M605", "SSS"},
        // IND_AJ, VL_AJ, COD_AJ
        {"M110", "SSSNNN"},
        {"M510", "SSSNNN"},
        {"M220", "SSSNNN"},
        {"M620", "SSSNNN"},
        // CST, VL_TOT_REC
        {"M400", "SSNN"},
        {"M800", "SSNN"},
        // NAT_REC, VL_REC
        {"M410", "SSNN"},
        {"M810", "SSNN"},
        {"9900", "SS"},
    };
    if (reg == "M210" || reg == "M610")
        return versao >= "005" ? "SSSSSSNNNSSSNNS" : "SSSNNNSSSNNS";
    if ((reg == "M215" || reg == "M615") && versao >= "005")
        return "SSSNNNNSN";
    if (obrigatorios.contains(reg))
        return obrigatorios.value(reg);
    if (reg.endsWith("001") || reg.endsWith("990") || reg == "9990" || reg == "9999")
        return "S";
    return {};
}

// The same from the EFD ICMS/IPI guide, for the registers of the block K file. 0000's CNPJ and
// CPF are required one or the other (below).
QString ObrigatoriosBlocoK(const QString& reg)
{
    static const QHash<QString, QString> obrigatorios = {
        // COD_VER, COD_FIN, DT_INI, DT_FIN, NOME, UF, IE, COD_MUN, IND_PERFIL, IND_ATIV
        {"0000", "SSSSSNNSSSNNSS"},
        {"0001", "S"},
        {"K001", "S"},
        {"K100", "SS"},
        // DT_EST, COD_ITEM, QTD, IND_EST
        {"K200", "SSSSN"},
        // IND_TP_LEIAUTE
        {"K010", "S"},
        // DT_EST, COD_ITEM, IND_EST (one of the two corrections, below)
        {"K280", "SSNNSN"},
        {"K990", "S"},
    };
    return obrigatorios.value(reg);
}

QString FormaBlocoK(const QString& reg)
{
    static const QHash<QString, QString> formas = {
        // K200's QTD: three decimals in the EFD ICMS/IPI guide; K280's two corrections as well.
        {"0000", "NNDDCJNCCNCCCN"}, {"0001", "N"}, {"K001", "N"}, {"K010", "N"}, {"K100", "DD"}, {"K200", "DC3NC"},
        {"K280", "DC33NC"}, {"K990", "N"},
    };
    return formas.value(reg);
}

// The names the guide gives the fields of the registers whose faults a clerk most often has to
// find in the document that gave them; the others are named by their number.
QString NomeCampoEfdVerif(const QString& reg, int campo)
{
    static const QHash<QString, QStringList> nomes = {
        {"C100", {"IND_OPER", "IND_EMIT", "COD_PART", "COD_MOD", "COD_SIT", "SER", "NUM_DOC", "CHV_NFE", "DT_DOC",
                  "DT_E_S", "VL_DOC", "IND_PGTO", "VL_DESC", "VL_ABAT_NT", "VL_MERC", "IND_FRT", "VL_FRT", "VL_SEG",
                  "VL_OUT_DA", "VL_BC_ICMS", "VL_ICMS", "VL_BC_ICMS_ST", "VL_ICMS_ST", "VL_IPI", "VL_PIS",
                  "VL_COFINS", "VL_PIS_ST", "VL_COFINS_ST"}},
        {"C170", {"NUM_ITEM", "COD_ITEM", "DESCR_COMPL", "QTD", "UNID", "VL_ITEM", "VL_DESC", "IND_MOV", "CST_ICMS",
                  "CFOP", "COD_NAT", "VL_BC_ICMS", "ALIQ_ICMS", "VL_ICMS", "VL_BC_ICMS_ST", "ALIQ_ST", "VL_ICMS_ST",
                  "IND_APUR", "CST_IPI", "COD_ENQ", "VL_BC_IPI", "ALIQ_IPI", "VL_IPI", "CST_PIS", "VL_BC_PIS",
                  "ALIQ_PIS", "QUANT_BC_PIS", "ALIQ_PIS_QUANT", "VL_PIS", "CST_COFINS", "VL_BC_COFINS",
                  "ALIQ_COFINS", "QUANT_BC_COFINS", "ALIQ_COFINS_QUANT", "VL_COFINS", "COD_CTA"}},
        {"M200", {"VL_TOT_CONT_NC_PER", "VL_TOT_CRED_DESC", "VL_TOT_CRED_DESC_ANT", "VL_TOT_CONT_NC_DEV",
                  "VL_RET_NC", "VL_OUT_DED_NC", "VL_CONT_NC_REC", "VL_TOT_CONT_CUM_PER", "VL_RET_CUM",
                  "VL_OUT_DED_CUM", "VL_CONT_CUM_REC", "VL_TOT_CONT_REC"}},
        {"K200", {"DT_EST", "COD_ITEM", "QTD", "IND_EST", "COD_PART"}},
    };
    const QStringList n = nomes.value(reg == "M600" ? QStringLiteral("M200") : reg);
    if (campo >= 1 && campo <= n.size())
        return n[campo - 1];
    return QStringLiteral("campo %1").arg(campo + 1, 2, 10, QChar('0'));
}

// The table of fiscal codes of operations (CFOP) of Convênio s/nº of 1970 as the later
// adjustments left it (data/cfop.tsv): the codes of operations only. Its headings (1.000,
// 5.100, 6.150...) group the operations and are no operation of their own.
bool CfopDaTabelaVerif(const QString& codigo)
{
    static const QSet<QString> tabela = text::CodigosDaTabela(QStringLiteral(":/data/cfop.tsv"));
    return tabela.contains(codigo);
}

// A date of the files (ddmmyyyy): eight digits are read in place, as the format would read
// them; anything else as QDate reads that format.
QDate Data(const QString& s)
{
    if (s.size() == 8 && std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        auto n = [&](int de, int ate) {
            int v = 0;
            for (int i = de; i < ate; ++i)
                v = v * 10 + (s[i].unicode() - u'0');
            return v;
        };
        return QDate(n(4, 8), n(2, 4), n(0, 2));
    }
    return QDate::fromString(s, "ddMMyyyy");
}

bool DataValida(const QString& s)
{
    return s.size() == 8 && Data(s).isValid();
}

bool Digitos(const QString& s)
{
    for (QChar c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Digits with an optional minus and decimal comma, as ^-?[0-9]+(,[0-9]+)?$ says, read without a
// regular expression: a month's file has millions of values.
bool DecimalValido(const QString& s, int casas)
{
    qsizetype i = s.startsWith(u'-') ? 1 : 0, virgula = -1;
    const qsizetype inicio = i;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u',' && virgula < 0 && i > inicio)
            virgula = i;
        else if (c < u'0' || c > u'9')
            return false;
    }
    if (s.size() == inicio || virgula == s.size() - 1)
        return false;
    return virgula < 0 || s.size() - virgula - 1 <= casas;
}

double Num(const QString& s)
{
    // A plain value (digits, a minus, a decimal comma) is read in place; anything else as
    // QString reads it, spaces, exponent and all.
    char buf[64];
    const qsizetype n = s.size();
    bool simples = n > 0 && n < qsizetype(sizeof buf);
    for (qsizetype i = 0; simples && i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= u'0' && c <= u'9')
            buf[i] = char(c);
        else if (c == u',' || c == u'.')
            buf[i] = '.';
        else if (c == u'-' && i == 0)
            buf[i] = '-';
        else
            simples = false;
    }
    if (simples) {
        double v = 0;
        const auto [fim, ec] = std::from_chars(buf, buf + n, v);
        if (ec == std::errc() && fim == buf + n)
            return v;
    }
    return QString(s).replace(',', '.').toDouble();
}

using conferefiscal::CnpjComLetrasValido;
using conferefiscal::CpfValido;

// A line of the file: its register and where its fields start in the file's text (the
// checker's one list of every field's start, with the line's end after its last field).
struct Linha {
    int numero;             // 1-based line of the file
    Campo reg;              // register code
    const QChar* texto;     // the line's text in the file's
    const quint32* ini;     // ini[0] is REG's start in it, ini[1] the first field's after it; ini[n] is one past its last '|'
    qsizetype n;            // fields, REG included
    Campo campo(qsizetype i) const
    {
        return i < n ? Campo(QStringView(texto + ini[i], ini[i + 1] - 1 - ini[i])) : Campo();
    }
};

class Verificador {
public:
    QStringList erros;
    QString texto_;                // the file's text, whose pieces the lines' fields are
    std::vector<quint32> inicios_;  // where every field starts in its line, line after line

    void erro(const Linha& l, const QString& texto)
    {
        if (erros.size() < 200)
            erros << QString("linha %1 %2: %3").arg(l.numero).arg(l.reg, texto);
    }
    void erroArquivo(const QString& texto)
    {
        if (erros.size() < 200)
            erros << texto;
    }

    // Splits the bytes into registers; checks the line form.
    QList<Linha> separa(const QByteArray& bytes)
    {
        QList<Linha> linhas;
        if (bytes.isEmpty()) {
            erroArquivo("arquivo vazio");
            return linhas;
        }
        if (!bytes.endsWith("\r\n"))
            erroArquivo("a última linha não termina em CR LF");
        texto_ = text::DecodeCp1252(bytes);
        const QStringView texto(texto_);
        const QChar* const d = texto.data();
        // The lists at their final size at once: a month's file has millions of fields.
        qsizetype barras = 0, quebras = 0;
        for (const QChar c : texto) {
            barras += c == u'|';
            quebras += c == u'\n';
        }
        inicios_.reserve(barras);
        linhas.reserve(quebras + 1);
        qsizetype de = 0;
        for (int i = 0;; ++i) {
            // The next CR LF: a lone LF on the way is the line's fault, found below.
            qsizetype ate = -1;
            for (qsizetype lf = texto.indexOf(u'\n', de); lf >= 0; lf = texto.indexOf(u'\n', lf + 1))
                if (lf > de && d[lf - 1] == u'\r') {
                    ate = lf - 1;
                    break;
                }
            const QStringView p = ate < 0 ? texto.sliced(de) : texto.sliced(de, ate - de);
            if (ate < 0 && p.isEmpty())
                break;
            const qsizetype inicio = de;
            de = ate + 2;
            if (p.contains(u'\n') || p.contains(u'\r'))
                erroArquivo(QString("linha %1: quebra de linha fora de CR LF").arg(i + 1));
            if (p.size() >= std::numeric_limits<quint32>::max()) {
                erroArquivo(QString("linha %1: longa demais").arg(i + 1));
            } else if (!p.startsWith(u'|') || !p.endsWith(u'|') || p.size() < 6) {
                erroArquivo(QString("linha %1: não começa e termina com \"|\": %2").arg(i + 1).arg(p));
            } else {
                Linha l{i + 1, {}, d + inicio, nullptr, 0};
                // Where the line's fields start: the list grows, so the line points into it
                // once it is whole. The closing '|' gives the start a next field would have.
                l.n = inicios_.size();
                inicios_.push_back(1);
                for (qsizetype c = 1; c < p.size(); ++c)
                    if (p[c] == u'|')
                        inicios_.push_back(quint32(c + 1));
                linhas << std::move(l);
            }
            if (ate < 0)
                break;
        }
        for (qsizetype k = 0; k < linhas.size(); ++k) {
            Linha& l = linhas[k];
            const qsizetype primeiro = l.n;
            l.n = (k + 1 < linhas.size() ? linhas[k + 1].n : qsizetype(inicios_.size())) - primeiro - 1;
            l.ini = inicios_.data() + primeiro;
            l.reg = l.campo(0);
        }
        return linhas;
    }

    // estendido: the line may carry fields after the guide's (the rework's extended C470);
    // those are not judged here.
    void formas(const Linha& l, const QString& forma, const QString& obrigatorios, const TabelaTamanhos& tamanhos,
                bool estendido = false)
    {
        if (forma.isEmpty()) {
            erro(l, "registro desconhecido");
            return;
        }
        if (estendido ? l.n - 1 < forma.size() : l.n - 1 != forma.size()) {
            erro(l, QString("%1 campos, o leiaute tem %2").arg(l.n - 1).arg(forma.size()));
            return;
        }
        const QList<TamanhoTexto> textos = tamanhos.value(l.reg);
        for (int i = 0; i < forma.size(); ++i) {
            const Campo v = l.campo(i + 1);
            if (v.isEmpty() && i < obrigatorios.size() && obrigatorios[i] == 'S')
                erro(l, QString("campo %1 obrigatório vazio").arg(i + 2, 2, 10, QChar('0')));
            if (v.isEmpty())
                continue;
            const QChar t = forma[i];
            // Section 2.3 of the guides: no field holds the non-printable characters 00 to 31.
            if (const auto c = std::find_if(v.cbegin(), v.cend(), [](QChar x) { return x.unicode() < 0x20; });
                c != v.cend())
                erro(l, QString("%1 com o caractere de controle %2 (os caracteres 00 a 31 da tabela ASCII ficam "
                                "fora de todo campo)")
                            .arg(NomeDoTexto(l.reg, i + 1, textos))
                            .arg(int(c->unicode()), 2, 10, QChar('0')));
            if (t == 'C') {
                int maximo = kTextoPadrao;
                for (const TamanhoTexto& x : textos)
                    if (x.campo == i + 1)
                        maximo = x.maximo;
                if (v.size() > maximo)
                    erro(l, QString("%1 \"%2\" com mais de %3 caracteres")
                                .arg(NomeDoTexto(l.reg, i + 1, textos), v)
                                .arg(maximo));
            }
            bool bom = true;
            if (t == 'N')
                bom = Digitos(v);
            else if (t == 'J')
                bom = rotinas::FormaCnpj(v);
            else if (t == 'K')
                bom = saida::FormaChaveAcesso(v);
            else if (t == 'D')
                bom = DataValida(v);
            else if (t == 'V')
                bom = DecimalValido(v, 2);
            else if (t == 'A')
                bom = DecimalValido(v, 4);
            else if (t == 'Q')
                bom = DecimalValido(v, 5);
            else if (t == '3')
                bom = DecimalValido(v, 3);
            if (!bom)
                erro(l, QString("campo %1 \"%2\" fora da forma %3").arg(i + 2).arg(v).arg(t));
            // Amounts, rates and quantities are never negative in these layouts: a return or a
            // reduction has its own code or field.
            else if ((t == 'V' || t == 'A' || t == 'Q' || t == '3') && v.startsWith('-'))
                erro(l, QString("%1 \"%2\" negativo: o leiaute não admite valor negativo")
                            .arg(NomeCampoEfdVerif(l.reg, i + 1), v));
        }
    }

    // 0000 of an EFD ICMS/IPI file: the CNPJ a number up to layout "020"; "021" (NT 2026.001)
    // makes it a text, for the CNPJ with letters. (Its check digits are a general rule.)
    void cnpjIcmsIpi(const Linha& abertura)
    {
        if (abertura.campo(1) < "021" && !Digitos(abertura.campo(6)))
            erro(abertura, "CNPJ \"" + abertura.campo(6) + "\" com letras: o leiaute " + abertura.campo(1) +
                               " só aceita o CNPJ numérico; o de letras vale do leiaute 021 em diante (períodos a "
                               "partir de 01/2027)");
    }

    // Every field at most the size its table gives it, the guide's general 255 characters for
    // the others (a numeric field never reaches them): for a line whose form the checker does not
    // hold whole (the fiscal-printer program's extended registers).
    void tamanhos(const Linha& l, const TabelaTamanhos& tabela, qsizetype desde = 1)
    {
        const QList<TamanhoTexto> textos = tabela.value(l.reg);
        for (qsizetype i = desde; i < l.n; ++i) {
            int maximo = kTextoPadrao;
            for (const TamanhoTexto& x : textos)
                if (x.campo == i)
                    maximo = x.maximo;
            if (const Campo v = l.campo(i); v.size() > maximo)
                erro(l, QString("%1 \"%2\" com mais de %3 caracteres")
                            .arg(NomeDoTexto(l.reg, int(i), textos), v)
                            .arg(maximo));
        }
    }

    static QString NomeDoTexto(const QString& reg, int campo, const QList<TamanhoTexto>& textos)
    {
        for (const TamanhoTexto& x : textos)
            if (x.campo == campo)
                return QString::fromLatin1(x.nome);
        return NomeCampoEfdVerif(reg, campo);
    }

    void documento(const Linha& l, int campo, bool cpf)
    {
        const QString v = l.campo(campo);
        if (v.isEmpty())
            return;
        if (cpf ? !CpfValido(v) : !CnpjComLetrasValido(v))
            erro(l, QString("%1 \"%2\" com dígitos verificadores errados").arg(cpf ? "CPF" : "CNPJ", v));
    }

    // base x rate / 100 = value, to the cent the rounding allows.
    void produto(const Linha& l, int base, int aliquota, int valor, const QString& nome)
    {
        const QString b = l.campo(base), a = l.campo(aliquota), v = l.campo(valor);
        if (b.isEmpty() && a.isEmpty())
            return;
        const double esperado = Num(b) * Num(a) / 100;
        if (std::fabs(esperado - Num(v)) > 0.011)
            erro(l, QString("%1: base %2 x alíquota %3 não dá o valor %4").arg(nome, b, a, v));
    }

    // quantity x rate a unit = value, to the cent the rounding allows.
    void quantidadeVezesAliquota(const Linha& l, int quantidade, int aliquota, int valor, const QString& nome)
    {
        const QString q = l.campo(quantidade), a = l.campo(aliquota), v = l.campo(valor);
        if (q.isEmpty() || a.isEmpty()) {
            erro(l, QString("%1 por unidade sem a quantidade (\"%2\") ou a alíquota em reais (\"%3\")").arg(nome, q, a));
            return;
        }
        if (std::fabs(Num(q) * Num(a) - Num(v)) > 0.011)
            erro(l, QString("%1: quantidade %2 x alíquota por unidade %3 não dá o valor %4").arg(nome, q, a, v));
    }

    // An item taxed by its unit (code 03): its value is the quantity times the rate in reais
    // (the code at field cst, the quantity and the rate at cst + 3 and cst + 4).
    void porUnidade(const Linha& l, int cst, int valor, const QString& nome)
    {
        if (l.campo(cst) == "03")
            quantidadeVezesAliquota(l, cst + 3, cst + 4, valor, nome);
    }

    // The ICMS of an item under deferral (CST x51): the NF-e's vICMS is the ICMS due, the
    // operation's less the deferred part, which the file does not carry: anything from nothing
    // to base x rate, never above it.
    void produtoDiferido(const Linha& l, int base, int aliquota, int valor, const QString& nome)
    {
        const QString b = l.campo(base), a = l.campo(aliquota), v = l.campo(valor);
        if (b.isEmpty() && a.isEmpty())
            return;
        const double operacao = Num(b) * Num(a) / 100;
        if (Num(v) < 0 || Num(v) > operacao + 0.011)
            erro(l, QString("%1 diferido: o valor %4 passa de base %2 x alíquota %3").arg(nome, b, a, v));
    }

    void contribuicoes(const QList<Linha>& ls);
    void dominiosContribuicoes(const QList<Linha>& ls, const QString& versao);
    void blocoK(const QList<Linha>& ls);
    void aberturaIcmsIpi(const Linha& abertura);

    // A field whose value is one of the codes of its table (an empty one passes when vazio).
    void dominio(const Linha& l, int campo, const char* nome, const QStringList& codigos, bool vazio = false)
    {
        const QString v = l.campo(campo);
        if ((v.isEmpty() && vazio) || codigos.contains(v))
            return;
        erro(l, QString("%1 \"%2\" fora da tabela do leiaute (%3)").arg(nome, v, codigos.join(", ")));
    }
    void uf(const Linha& l, int campo, const char* nome)
    {
        static const QStringList ufs = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                        "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
        dominio(l, campo, nome, ufs);
    }
    // A field of exactly n digits (an empty one is the required fields' rule).
    void digitos(const Linha& l, int campo, const char* nome, int n)
    {
        const QString v = l.campo(campo);
        if (!v.isEmpty() && (v.size() != n || !Digitos(v)))
            erro(l, QString("%1 \"%2\" não são %3 dígitos").arg(nome, v).arg(n));
    }
};

// The first and last day of the month of the file: a period starts on the 1st and ends on the
// month's last day, unless a special situation (opening, split, merger, incorporation, closing)
// cuts it.
void PeriodoDoMes(Verificador& v, const Linha& l, int campoIni, int campoFim, bool situacaoEspecial)
{
    const QDate ini = Data(l.campo(campoIni));
    const QDate fim = Data(l.campo(campoFim));
    if (situacaoEspecial)
        return;
    if (ini.isValid() && ini.day() != 1)
        v.erro(l, "DT_INI \"" + l.campo(campoIni) + "\" não é o primeiro dia do mês (sem situação especial)");
    if (fim.isValid() && fim.day() != fim.daysInMonth())
        v.erro(l, "DT_FIN \"" + l.campo(campoFim) + "\" não é o último dia do mês (sem situação especial)");
}

// Each field of the registers the system writes against its domain in the practical guide:
// the codes of its tables, the IBGE municipalities, the sizes and forms the forms above leave
// open.
void Verificador::dominiosContribuicoes(const QList<Linha>& ls, const QString& versao)
{
    const QStringList zeroUm = {"0", "1"};
    for (const Linha& l : ls) {
        const Campo& r = l.reg;
        if (r == "0000") {
            dominio(l, 3, "IND_SIT_ESP", {"0", "1", "2", "3", "4"}, true);
            PeriodoDoMes(*this, l, 5, 6, !l.campo(3).isEmpty());
            uf(l, 9, "UF");
            digitos(l, 11, "SUFRAMA", 9);
            dominio(l, 12, "IND_NAT_PJ",
                    versao >= "003" ? QStringList{"00", "01", "02", "03", "04", "05"} : QStringList{"00", "01", "02"},
                    true);
            dominio(l, 13, "IND_ATIV", {"0", "1", "2", "3", "4", "9"});
        } else if (r == "0100") {
            digitos(l, 5, "CEP", 8);
            if (!l.campo(12).isEmpty() && !l.campo(12).contains('@'))
                erro(l, "EMAIL \"" + l.campo(12) + "\" não é um endereço de correio eletrônico");
        } else if (r == "0110") {
            dominio(l, 1, "COD_INC_TRIB", {"1", "2", "3"});
            dominio(l, 2, "IND_APRO_CRED", {"1", "2"}, true);
            dominio(l, 3, "COD_TIPO_CONT", {"1", "2"}, true);
            dominio(l, 4, "IND_REG_CUM", {"1", "2", "9"}, true);
        } else if (r == "0140") {
            uf(l, 4, "UF");
            digitos(l, 8, "SUFRAMA", 9);
        } else if (r == "0150") {
            digitos(l, 8, "SUFRAMA", 9);
        } else if (r == "0190") {
        } else if (r == "0200") {
            dominio(l, 6, "TIPO_ITEM", {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "99"});
            digitos(l, 7, "COD_NCM", 8);
            digitos(l, 9, "COD_GEN", 2);
            if (l.campo(7).size() == 8 && !l.campo(9).isEmpty() && l.campo(9) != l.campo(7).left(2))
                erro(l, "COD_GEN \"" + l.campo(9) + "\" não é o capítulo do NCM " + l.campo(7));
            static const QRegularExpression lista("^[0-9]{2}\\.[0-9]{2}$");
            if (!l.campo(10).isEmpty() && !lista.match(l.campo(10)).hasMatch())
                erro(l, "COD_LST \"" + l.campo(10) + "\" não é um item da lista de serviços (nn.nn)");
        } else if (r == "0400") {
        } else if (r == "0450") {
        } else if (r == "A100") {
            dominio(l, 1, "IND_OPER", zeroUm);
            dominio(l, 2, "IND_EMIT", zeroUm);
            dominio(l, 4, "COD_SIT", {"00", "02"});
            dominio(l, 12, "IND_PGTO", {"0", "1", "9"}, l.campo(4) == "02");
        } else if (r == "A170") {
            dominio(l, 6, "NAT_BC_CRED", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13",
                                          "14", "15", "16", "17", "18"},
                    true);
            dominio(l, 7, "IND_ORIG_CRED", zeroUm, true);
        } else if (r == "C010") {
            dominio(l, 2, "IND_ESCRI", {"1", "2"}, true);
        } else if (r == "C120") {
            // From the taxable events of 01/2019: a declaration of import, a simplified one, or
            // the single declaration of import (DUIMP).
            dominio(l, 1, "COD_DOC_IMP", {"0", "1", "2"});
        } else if (r == "C100") {
            dominio(l, 2, "IND_EMIT", zeroUm);
            dominio(l, 4, "COD_MOD", {"01", "1B", "04", "55", "65"});
            if (!l.campo(7).isEmpty() && (l.campo(7).size() > 9 || !Digitos(l.campo(7)) || l.campo(7).toLongLong() == 0))
                erro(l, "NUM_DOC \"" + l.campo(7) + "\" não é um número de 1 a 9 dígitos maior que zero");
            dominio(l, 16, "IND_FRT", {"0", "1", "2", "3", "4", "9"}, true);
        } else if (r == "C170") {
            static const QStringList tributacao = {"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"};
            const QString cst = l.campo(9);
            if (!cst.isEmpty() && (cst.size() != 3 || cst[0] < '0' || cst[0] > '8' || !tributacao.contains(cst.mid(1))))
                erro(l, "CST_ICMS \"" + cst + "\" fora da tabela do leiaute (origem 0 a 8 e tributação)");
            digitos(l, 10, "CFOP", 4);
            dominio(l, 18, "IND_APUR", zeroUm, true);
        } else if (r == "M100" || r == "M500") {
            // The group of revenue (1 to 3) and the kind of credit (01 to 09, 99).
            static const QRegularExpression codigo("^[1-3](0[1-9]|99)$");
            if (!codigo.match(l.campo(1)).hasMatch())
                erro(l, "COD_CRED \"" + l.campo(1) + "\" fora da tabela dos códigos de crédito");
            dominio(l, 2, "IND_CRED_ORI", zeroUm);
        } else if (r == "M105" || r == "M505") {
            dominio(l, 1, "NAT_BC_CRED", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13",
                                          "14", "15", "16", "17", "18"});
        } else if (r == "M205" || r == "M605") {
            digitos(l, 2, "COD_REC", 6);
        } else if (r == "M210" || r == "M610") {
            dominio(l, 1, "COD_CONT", {"01", "02", "03", "04", "31", "32", "51", "52", "53", "54", "71", "72"});
        } else if (r == "M215" || r == "M615") {
            dominio(l, 1, "IND_AJ_BC", zeroUm);
            dominio(l, 3, "COD_AJ_BC", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13",
                                        "99"});
        } else if (r == "M220" || r == "M620" || r == "M110" || r == "M510") {
            dominio(l, 1, "IND_AJ", zeroUm);
            dominio(l, 3, "COD_AJ", {"01", "02", "03", "04", "05", "06", "99"});
        } else if (r == "M400" || r == "M800") {
            dominio(l, 1, "CST", {"04", "06", "07", "08", "09"});
        }
    }
}

void Verificador::contribuicoes(const QList<Linha>& ls)
{
    if (ls.isEmpty())
        return;
    // A file that does not open with its 0000 has no period to read the rest by (the general
    // rules name the fault).
    if (ls.first().reg != "0000")
        return;
    const Linha& abertura = ls.first();
    const QDate ini = Data(abertura.campo(5));
    const QDate fim = Data(abertura.campo(6));
    const QString versao = abertura.campo(1);
    // A rectifying file names the 41-character receipt of the file it replaces; an original none.
    static const QRegularExpression recibo("^([0-9A-F]{2}\\.){13}[0-9A-F]{2}$");
    if (abertura.campo(2) == "1" && !recibo.match(abertura.campo(4)).hasMatch())
        erro(abertura, "retificadora sem o recibo da escrituração anterior (41 caracteres): \"" + abertura.campo(4) + "\"");
    if (abertura.campo(2) == "0" && !abertura.campo(4).isEmpty())
        erro(abertura, "original com recibo de escrituração anterior");
    if (abertura.campo(2) != "0" && abertura.campo(2) != "1")
        erro(abertura, "TIPO_ESCRIT " + abertura.campo(2));
    if (!ini.isValid() || !fim.isValid())
        erro(abertura, "período inválido");
    else {
        if (versao != VersaoContribuicoes(ini.year(), ini.month()))
            erro(abertura, QString("versão %1; o período pede %2").arg(versao, VersaoContribuicoes(ini.year(), ini.month())));
        if (ini.year() != fim.year() || ini.month() != fim.month() || ini > fim)
            erro(abertura, "o período não fica num só mês");
    }
    // Forms and field counts.
    for (const Linha& l : ls)
        formas(l, FormaContribuicoes(l.reg, versao), ObrigatoriosContribuicoes(l.reg, versao), TamanhosContribuicoes());
    dominiosContribuicoes(ls, versao);

    // The blocks, their openings, closings and counts, block 9, the tree of the registers and
    // their order, the registers every file carries, one register per key and the codes each
    // register names declared in block 0 are the general rules of every EFD file
    // (conferencia::Confere), checked there once for all of them.

    // The participants, whose numbers and states the access keys carry.
    QHash<QString, const Linha*> linhaParticipante;
    QString regime;
    // 0111, the gross revenue that shares the common credits: taxed and untaxed domestic,
    // export, cumulative.
    const Linha* receitaBruta = nullptr;
    for (const Linha& l : ls) {
        if (l.reg == "0150") {
            linhaParticipante.insert(l.campo(1), &l);
        } else if (l.reg == "0450") {
            if (l.campo(1).isEmpty() || l.campo(1).size() > 6)
                erro(l, "código \"" + l.campo(1) + "\" fora de 1 a 6 caracteres");
        } else if (l.reg == "0100") {
            // The accountant's name, CPF and CRC are required: blanks are no name either.
            for (const auto& [k, nome] : {std::pair{1, "NOME"}, std::pair{2, "CPF"}, std::pair{3, "CRC"}})
                if (l.campo(k).trimmed().isEmpty())
                    erro(l, QString("campo obrigatório %1 vazio").arg(nome));
        } else if (l.reg == "0110") {
            regime = l.campo(1);
            if (regime == "2" && l.campo(4).isEmpty())
                erro(l, "regime cumulativo sem o critério de escrituração (IND_REG_CUM)");
            if (regime != "2" && !l.campo(4).isEmpty())
                erro(l, "IND_REG_CUM preenchido fora do regime cumulativo");
            // The method of the common credits is required where the non-cumulative regime is kept.
            if ((regime == "1" || regime == "3") && l.campo(2).isEmpty())
                erro(l, "regime não cumulativo sem o método de apropriação dos créditos (IND_APRO_CRED)");
            const bool temRateio = std::any_of(ls.cbegin(), ls.cend(), [](const Linha& o) { return o.reg == "0111"; });
            if ((l.campo(2) == "2") != temRateio)
                erro(l, temRateio ? "0111 sem o rateio proporcional (IND_APRO_CRED " + l.campo(2) + ")"
                                  : QString("rateio proporcional (IND_APRO_CRED 2) sem o 0111"));
        } else if (l.reg == "0111") {
            receitaBruta = &l;
            if (std::fabs(Num(l.campo(1)) + Num(l.campo(2)) + Num(l.campo(3)) + Num(l.campo(4)) - Num(l.campo(5))) > 0.001)
                erro(l, "receita bruta total diferente da soma das parcelas");
        }
    }
    // Block C: the documents and their items; block M worked out again from them.
    struct Soma {
        double receita = 0, base = 0, quantidade = 0;
    };
    QMap<QPair<QString, QString>, Soma> tributadasPis, tributadasCofins;  // (code, rate)
    QMap<QString, double> semPis, semCofins;                           // situation code -> revenue
    // The outgoing revenue by the kinds of 0111 (by the PIS code).
    double receitaItens[4] = {0, 0, 0, 0};
    // Incoming items of regular documents: credit bases by situation code 50-56, the part of
    // them that are customers' returns, and the returns' value whatever their code.
    QMap<QString, double> creditoPis, creditoCofins;
    double creditoDevolucaoPis = 0, creditoDevolucaoCofins = 0, devolucoes = 0;
    static const QSet<QString> finaisDevolucao = {"201", "202", "203", "204", "410", "411", "660", "661", "662"};
    const bool pagamentoNovo = ini.isValid() && ini >= QDate(2012, 7, 1);
    static const QSet<QString> cstsValidos = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
                                              "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
                                              "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
    const Linha* doc = nullptr;
    int itensDoc = 0;
    // An import with a credit (an item of CFOP 3xxx under a PIS or COFINS code of 50 to 56)
    // names its declaration of import in a C120 under its C100.
    int declaracoesDoc = 0;
    bool importacaoComCredito = false;
    // The guide's C120 rule: the values paid they declare are those the import's items with
    // credit carry.
    double pagoDeclarado[2] = {0, 0}, pagoItens[2] = {0, 0};  // PIS, COFINS
    // CHV_NFE is the NF-e's (model 55) 44-character key; a model 01 invoice has none.
    auto chave = [&](const Linha& l, bool exigida) {
        const QString modelo = l.campo(4), c = l.campo(8);
        if (modelo == "01") {
            if (!c.isEmpty())
                erro(l, "modelo 01 com chave \"" + c + "\"");
        } else if (modelo != "55") {
            erro(l, "COD_MOD " + modelo + " fora dos modelos que o sistema emite");
        } else if (exigida && !saida::FormaChaveAcesso(c)) {
            erro(l, "documento sem a chave de 44 caracteres");
        }
    };
    // An NF-e's key carries the issuer's state and CNPJ (or CPF), the model, the series and the
    // number: each is the document's own. The issuer is the establishment (C010, or 0000 when
    // the block names none) for a document of own issue, the participant (0150) for another's.
    QString cnpjEstabelecimento = abertura.campo(8);
    auto chaveDoDocumento = [&](const Linha& l) {
        const QString c = l.campo(8);
        if (c.size() != 44 || (l.campo(4) != "55" && l.campo(4) != "65"))
            return;
        auto numero = [](const QString& v) {
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            return ok ? n : -1;
        };
        if (c.mid(20, 2) != l.campo(4))
            erro(l, "CHV_NFE \"" + c + "\" é de um documento do modelo " + c.mid(20, 2) + ", não do COD_MOD " + l.campo(4));
        if (numero(c.mid(22, 3)) != (l.campo(6).isEmpty() ? 0 : numero(l.campo(6))))
            erro(l, "CHV_NFE \"" + c + "\" é da série " + c.mid(22, 3) + ", não da SER \"" + l.campo(6) + "\"");
        if (numero(c.mid(25, 9)) != numero(l.campo(7)))
            erro(l, "CHV_NFE \"" + c + "\" é do número " + c.mid(25, 9) + ", não do NUM_DOC " + l.campo(7));
        QString emitente, ufEmitente;
        if (l.campo(2) == "0") {
            emitente = cnpjEstabelecimento;
            ufEmitente = abertura.campo(9);
        } else if (const Linha* p = linhaParticipante.value(l.campo(3))) {
            emitente = !p->campo(4).isEmpty() ? p->campo(4)
                                              : !p->campo(5).isEmpty() ? QStringLiteral("000") + p->campo(5) : QString();
            ufEmitente = p->campo(7).size() == 7 ? tabibge::SiglaUF(p->campo(7).left(2)) : QString();
        }
        if (!emitente.isEmpty() && c.mid(6, 14) != emitente)
            erro(l, QString("CHV_NFE \"%1\" é de um documento emitido por %2, não %3 (%4)")
                        .arg(c, c.mid(6, 14),
                             l.campo(2) == "0" ? QStringLiteral("pelo estabelecimento, de emissão própria")
                                               : QStringLiteral("pelo participante ") + l.campo(3),
                             emitente));
        if (!ufEmitente.isEmpty() && tabibge::SiglaUF(c.left(2)) != ufEmitente)
            erro(l, QString("CHV_NFE \"%1\" é de um emitente da UF de código %2, não de %3").arg(c, c.left(2), ufEmitente));
    };
    // An item of a document (C170, A170): its number within the document.
    auto itemDoDocumento = [&](const Linha& l, int& contador) {
        ++contador;
        if (l.campo(1).toInt() != contador)
            erro(l, QString("item %1; devia ser %2").arg(l.campo(1)).arg(contador));
    };
    // The PIS or COFINS of an item (its code at field c, then base, rate... and its value at field
    // valor; the item's value at field receita): the code of the table and of the document's
    // direction, no value without contribution; an outgoing item's revenue summed as block M
    // gathers it (by quantity, 03, at the rate per unit at field c + 4), an incoming one's credit
    // where the regime has credits. The code; -1 when outside the table.
    auto contribuicao = [&](const Linha& l, int c, int valor, int receita, bool pis, bool saida, bool regular,
                            bool exportacao) {
        const QString cst = l.campo(c), nome = pis ? "PIS" : "COFINS";
        if (!cstsValidos.contains(cst)) {
            erro(l, "CST do " + nome + " \"" + cst + "\" fora da tabela");
            return -1;
        }
        const int n = cst.toInt();
        if (saida ? n >= 50 : n < 50)
            erro(l, QString("CST do %1 %2 numa %3").arg(nome, cst, saida ? "saída" : "entrada"));
        if (((n >= 4 && n <= 9) || n == 49) && Num(l.campo(valor)) != 0)
            erro(l, "CST do " + nome + " " + cst + " sem contribuição, mas com valor");
        if (!regular)
            return n;
        if (!saida) {
            // The cumulative regime has no credits.
            if (regime != "2" && n >= 50 && n <= 56 && Num(l.campo(c + 2)) > 0)
                (pis ? creditoPis : creditoCofins)[cst] += Num(l.campo(c + 1));
            return n;
        }
        if (pis && n >= 1 && n <= 9)
            receitaItens[regime == "2" ? 3 : exportacao ? 2 : n == 4 || n >= 6 ? 1 : 0] += Num(l.campo(receita));
        auto& trib = pis ? tributadasPis : tributadasCofins;
        if (n == 5) {
            // Tax substitution: its own contribution code, whatever the regime.
            auto& t = trib[{"31", QString::number(Num(l.campo(c + 2)), 'f', 4)}];
            t.receita += Num(l.campo(receita));
            t.base += Num(l.campo(c + 1));
        } else if (n >= 1 && n <= 3) {
            const QString cont = QString("%1").arg((regime == "2" ? 50 : 0) + n, 2, 10, QChar('0'));
            auto& t = trib[{cont, QString::number(Num(l.campo(n == 3 ? c + 4 : c + 2)), 'f', 4)}];
            t.receita += Num(l.campo(receita));
            t.base += Num(l.campo(c + 1));
            if (n == 3)
                t.quantidade += Num(l.campo(c + 3));
        } else if (n >= 4 && n <= 9) {
            (pis ? semPis : semCofins)[cst] += Num(l.campo(receita));
        }
        return n;
    };
    double somaItensDoc = 0;
    auto fechaDocumento = [&] {
        if (doc && doc->campo(5) == "00" && itensDoc == 0)
            erro(*doc, "documento regular (COD_SIT 00) sem nenhum C170");
        if (doc && importacaoComCredito && declaracoesDoc == 0)
            erro(*doc, "importação com crédito (C170 de CFOP 3 e CST 50 a 56) sem o C120 da declaração de importação");
        if (doc && importacaoComCredito && declaracoesDoc > 0)
            for (int k = 0; k < 2; ++k)
                if (std::fabs(pagoDeclarado[k] - pagoItens[k]) > 0.005)
                    erro(*doc, QString("os C120 declaram %1 de %2 pago na importação; os C170 da importação com "
                                       "crédito (CFOP 3 e CST 50 a 56) somam %3")
                                   .arg(QString::number(pagoDeclarado[k], 'f', 2).replace('.', ','),
                                        k == 0 ? "PIS" : "COFINS",
                                        QString::number(pagoItens[k], 'f', 2).replace('.', ',')));
        // The goods' value is the sum of the items' values, to the cent.
        if (doc && itensDoc > 0 && std::fabs(Num(doc->campo(15)) - somaItensDoc) > 0.005)
            erro(*doc, QString("VL_MERC %1; os VL_ITEM dos seus C170 somam %2")
                           .arg(doc->campo(15))
                           .arg(QString::number(somaItensDoc, 'f', 2).replace('.', ',')));
    };
    for (const Linha& l : ls) {
        if (l.reg == "C010")
            cnpjEstabelecimento = l.campo(1);
        if (l.reg == "C100") {
            fechaDocumento();
            doc = &l;
            itensDoc = 0;
            somaItensDoc = 0;
            declaracoesDoc = 0;
            importacaoComCredito = false;
            pagoDeclarado[0] = pagoDeclarado[1] = pagoItens[0] = pagoItens[1] = 0;
            // A document of another's issue is an incoming one.
            if (l.campo(2) == "1" && l.campo(1) != "0")
                erro(l, "IND_EMIT 1 (terceiros) com IND_OPER \"" + l.campo(1) + "\": o documento de terceiros é de entrada");
            const QString sit = l.campo(5);
            if (sit == "02" || sit == "03" || sit == "04" || sit == "05") {
                // The fields such a document leaves empty are a general rule (conferencia).
                for (int i : {1, 2, 4, 7})
                    if (l.campo(i).isEmpty())
                        erro(l, QString("COD_SIT %1 sem o campo %2").arg(sit).arg(i + 1));
                if (sit == "05" && !l.campo(8).isEmpty())
                    erro(l, "numeração inutilizada com chave");
                chave(l, sit != "05");
                if (sit != "05")
                    chaveDoDocumento(l);
            } else if (sit == "00" || sit == "06" || sit == "01" || sit == "07" || sit == "08") {
                for (int i : {1, 2, 3, 4, 7, 9, 11, 12})
                    if (l.campo(i).isEmpty())
                        erro(l, QString("COD_SIT %1 sem o campo %2").arg(sit).arg(i + 1));
                chave(l, true);
                chaveDoDocumento(l);
                const QString pg = l.campo(12);
                if (pagamentoNovo ? (pg != "0" && pg != "1" && pg != "2") : (pg != "0" && pg != "1" && pg != "9"))
                    erro(l, "IND_PGTO " + pg + " fora dos valores do período");
                if (DataValida(l.campo(9)) && fim.isValid() && Data(l.campo(9)) > fim)
                    erro(l, "data do documento depois do fim do período");
            } else {
                erro(l, "COD_SIT " + sit + " desconhecido");
            }
            if (l.campo(1) != "0" && l.campo(1) != "1")
                erro(l, "IND_OPER " + l.campo(1));
        } else if (l.reg == "C120" && doc) {
            ++declaracoesDoc;
            if (doc->campo(1) != "0")
                erro(l, "declaração de importação num documento de saída (IND_OPER " + doc->campo(1) + ")");
            pagoDeclarado[0] += Num(l.campo(3));
            pagoDeclarado[1] += Num(l.campo(4));
        } else if (l.reg == "C170" && doc) {
            itemDoDocumento(l, itensDoc);
            somaItensDoc += Num(l.campo(6));
            const QString cfop = l.campo(10);
            if (cfop.size() == 4 && Digitos(cfop)) {
                if (!CfopDaTabelaVerif(cfop))
                    erro(l, "CFOP \"" + cfop + "\" não é um código de operação da tabela de CFOP" +
                                (cfop.endsWith("00") || cfop.endsWith("50") ? QStringLiteral(" (é um título de grupo da tabela)")
                                                                            : QString()));
                else if (doc->campo(1) == "0" ? !QStringLiteral("123").contains(cfop[0])
                                              : !QStringLiteral("567").contains(cfop[0]))
                    erro(l, "CFOP \"" + cfop + "\" de " + (cfop[0] < '5' ? "entrada" : "saída") + " num documento de " +
                                (doc->campo(1) == "0" ? "entrada (IND_OPER 0)" : "saída (IND_OPER 1)"));
            }
            if (l.campo(8) != "0" && l.campo(8) != "1")
                erro(l, "IND_MOV " + l.campo(8));
            const bool saida = doc->campo(1) == "1";
            const QString cstIpi = l.campo(19);
            static const QSet<QString> ipiEntrada = {"00", "01", "02", "03", "04", "05", "49"};
            static const QSet<QString> ipiSaida = {"50", "51", "52", "53", "54", "55", "99"};
            if (!cstIpi.isEmpty() && !(saida ? ipiSaida : ipiEntrada).contains(cstIpi))
                erro(l, QString("CST do IPI %1 numa %2").arg(cstIpi, saida ? "saída" : "entrada"));
            if (l.campo(9).size() == 3 && l.campo(9).endsWith("51"))
                produtoDiferido(l, 12, 13, 14, "ICMS");
            else
                produto(l, 12, 13, 14, "ICMS");
            produto(l, 21, 22, 23, "IPI");
            produto(l, 25, 26, 29, "PIS");
            produto(l, 31, 32, 35, "COFINS");
            porUnidade(l, 24, 29, "PIS");
            porUnidade(l, 30, 35, "COFINS");
            const bool regular = doc->campo(5) == "00" || doc->campo(5) == "06";
            for (int c : {24, 30}) {
                const int n = l.campo(c).toInt();
                if (regular && cfop.startsWith('3') && n >= 50 && n <= 56 && l.campo(c).size() == 2) {
                    importacaoComCredito = true;
                    pagoItens[c == 24 ? 0 : 1] += Num(l.campo(c == 24 ? 29 : 35));
                }
            }
            const bool devolucao = l.campo(10).size() == 4 && finaisDevolucao.contains(l.campo(10).mid(1));
            for (int c : {24, 30}) {
                const bool pis = c == 24;
                const int n = contribuicao(l, c, pis ? 29 : 35, 6, pis, saida, regular, l.campo(10).startsWith('7'));
                if (n < 0)
                    continue;
                if (n >= 1 && n <= 2 && regular && l.campo(c + 1).isEmpty())
                    erro(l, QString("CST do %1 %2 sem base de cálculo").arg(pis ? "PIS" : "COFINS", l.campo(c)));
                if (saida || !regular || !devolucao)
                    continue;
                // The customers' returns: the credit they give, and their value whatever their code.
                if (regime != "2" && n >= 50 && n <= 56 && Num(l.campo(c + 2)) > 0)
                    (pis ? creditoDevolucaoPis : creditoDevolucaoCofins) += Num(l.campo(c + 1));
                if (pis)
                    devolucoes += Num(l.campo(6));
            }
        }
    }
    fechaDocumento();

    // Block A: the services, their totals in A100, their revenue in block M as the goods'.
    const Linha* docA = nullptr;
    double somaA[4] = {0, 0, 0, 0};  // VL_BC_PIS, VL_PIS, VL_BC_COFINS, VL_COFINS of the A170s
    int itensA = 0;
    auto fechaA = [&] {
        if (!docA)
            return;
        if (docA->campo(4) == "00" && itensA == 0)
            erro(*docA, "documento regular (COD_SIT 00) sem nenhum A170");
        const char* nomes[] = {"VL_BC_PIS", "VL_PIS", "VL_BC_COFINS", "VL_COFINS"};
        for (int k = 0; k < 4; ++k)
            if (docA->campo(4) == "00" && std::fabs(Num(docA->campo(14 + k)) - somaA[k]) > 0.005)
                erro(*docA, QString("%1 %2; os A170 somam %3").arg(nomes[k], docA->campo(14 + k)).arg(somaA[k], 0, 'f', 2));
    };
    for (const Linha& l : ls) {
        if (l.reg == "A100") {
            fechaA();
            docA = &l;
            itensA = 0;
            std::fill(std::begin(somaA), std::end(somaA), 0.0);
            // As a C100's: the document of the period is issued by its last day.
            if (DataValida(l.campo(9)) && fim.isValid() && Data(l.campo(9)) > fim)
                erro(l, "data do documento (DT_DOC " + l.campo(9) + ") depois do fim do período");
        } else if (l.reg == "A170" && docA) {
            itemDoDocumento(l, itensA);
            produto(l, 9, 10, 11, "PIS");
            produto(l, 13, 14, 15, "COFINS");
            somaA[0] += Num(l.campo(9));
            somaA[1] += Num(l.campo(11));
            somaA[2] += Num(l.campo(13));
            somaA[3] += Num(l.campo(15));
            const bool saida = docA->campo(1) == "1";
            for (int c : {8, 12}) {
                const int n = contribuicao(l, c, c + 3, 4, c == 8, saida, docA->campo(4) == "00", false);
                if (!saida && n >= 50 && n <= 66 && l.campo(6).isEmpty())
                    erro(l, QString("CST do %1 %2 de crédito sem a natureza da base (NAT_BC_CRED)")
                                .arg(c == 8 ? "PIS" : "COFINS", l.campo(c)));
            }
        }
    }
    fechaA();
    if (receitaBruta)
        for (int k = 0; k < 4; ++k)
            if (std::fabs(Num(receitaBruta->campo(k + 1)) - receitaItens[k]) > 0.005)
                erro(*receitaBruta, QString("campo %1: %2; as saídas dão %3")
                                        .arg(k + 2)
                                        .arg(receitaBruta->campo(k + 1))
                                        .arg(receitaItens[k], 0, 'f', 2));

    // Block M: what the items owe, by contribution code and rate, and the revenue without it.
    auto confereM = [&](bool cofins) {
        const QString rApur = cofins ? "M600" : "M200", rDet = cofins ? "M610" : "M210",
                      rSem = cofins ? "M800" : "M400", rSemDet = cofins ? "M810" : "M410",
                      rRec = cofins ? "M605" : "M205";
        const auto& trib = cofins ? tributadasCofins : tributadasPis;
        const auto& sem = cofins ? semCofins : semPis;
        const bool novo = versao >= "005";
        const int iBase = novo ? 6 : 3, iAliq = novo ? 7 : 4, iApur = novo ? 10 : 7, iPer = novo ? 15 : 12;
        QMap<QPair<QString, QString>, Soma> noArquivo;
        double nc = 0, cum = 0;
        const Linha* apur = nullptr;
        QHash<QString, double> recolher;
        QMap<QString, double> semNoArquivo;
        double somaDetalhe = 0;
        const Linha* semAtual = nullptr;
        auto fechaSem = [&] {
            // To the cent: a total one cent off its details is refused.
            if (semAtual && std::fabs(somaDetalhe - Num(semAtual->campo(2))) > 0.005)
                erro(*semAtual, "total diferente da soma dos detalhes");
        };
        for (const Linha& l : ls) {
            if (l.reg == rApur)
                apur = &l;
            else if (l.reg == rDet) {
                const QString aliq = l.campo(iAliq).isEmpty() ? l.campo(iAliq + 2) : l.campo(iAliq);
                auto& s = noArquivo[{l.campo(1), QString::number(Num(aliq), 'f', 4)}];
                s.receita += Num(l.campo(2));
                s.base += Num(l.campo(3));
                s.quantidade += Num(l.campo(iAliq + 1));
                if (novo && std::fabs(Num(l.campo(3)) + Num(l.campo(4)) - Num(l.campo(5)) - Num(l.campo(6))) > 0.001)
                    erro(l, "base ajustada diferente da base com os ajustes");
                // The contribution is the base times the rate in percent, or, for goods taxed
                // by their unit, the quantity times the rate in reais: one kind or the other.
                const bool qtde = !l.campo(iAliq + 1).isEmpty() || !l.campo(iAliq + 2).isEmpty();
                if (qtde && !l.campo(iAliq).isEmpty())
                    erro(l, "alíquota em percentual (" + l.campo(iAliq) + ") e por unidade (" + l.campo(iAliq + 2) +
                                ") na mesma linha");
                else if (qtde)
                    quantidadeVezesAliquota(l, iAliq + 1, iAliq + 2, iApur, rDet);
                else
                    produto(l, iBase, iAliq, iApur, rDet);
                const double per = Num(l.campo(iApur)) + Num(l.campo(iApur + 1)) - Num(l.campo(iApur + 2)) -
                                   Num(l.campo(iApur + 3)) + Num(l.campo(iApur + 4));
                if (std::fabs(per - Num(l.campo(iPer))) > 0.001)
                    erro(l, "contribuição do período diferente da apurada com os ajustes");
                // Tax substitution (31) is summed with the cumulative contribution.
                (l.campo(1).startsWith('5') || l.campo(1) == "31" ? cum : nc) += Num(l.campo(iPer));
            } else if (l.reg == rRec) {
                recolher[l.campo(1)] += Num(l.campo(3));
            } else if (l.reg == rSem) {
                fechaSem();
                semAtual = &l;
                somaDetalhe = 0;
                semNoArquivo[l.campo(1)] += Num(l.campo(2));
            } else if (l.reg == rSemDet) {
                somaDetalhe += Num(l.campo(2));
                // The nature of the revenue is required: a code of 3 characters of the table of
                // the situation code above it (each combination with account and text once is a
                // key of the general rules).
                if (l.campo(1).size() != 3)
                    erro(l, "natureza da receita (NAT_REC) \"" + l.campo(1) + "\" fora de 3 caracteres");
            }
        }
        fechaSem();
        for (auto it = trib.cbegin(); it != trib.cend(); ++it) {
            const auto f = noArquivo.value(it.key());
            if (!noArquivo.contains(it.key()) || std::fabs(f.base - it.value().base) > 0.005 ||
                std::fabs(f.receita - it.value().receita) > 0.005 ||
                std::fabs(f.quantidade - it.value().quantidade) > 0.0005)
                erroArquivo(QString("%1 do código %2 à alíquota %3: base %4 e receita %5 no bloco M; os itens dão %6 e %7")
                                .arg(rDet, it.key().first, it.key().second)
                                .arg(f.base, 0, 'f', 2)
                                .arg(f.receita, 0, 'f', 2)
                                .arg(it.value().base, 0, 'f', 2)
                                .arg(it.value().receita, 0, 'f', 2));
        }
        for (auto it = noArquivo.cbegin(); it != noArquivo.cend(); ++it)
            if (!trib.contains(it.key()))
                erroArquivo(QString("%1 do código %2 sem itens que o sustentem").arg(rDet, it.key().first));
        for (auto it = sem.cbegin(); it != sem.cend(); ++it)
            if (std::fabs(semNoArquivo.value(it.key()) - it.value()) > 0.005)
                erroArquivo(QString("%1 do CST %2: %3 no bloco M; os itens dão %4")
                                .arg(rSem, it.key())
                                .arg(semNoArquivo.value(it.key()), 0, 'f', 2)
                                .arg(it.value(), 0, 'f', 2));
        for (auto it = semNoArquivo.cbegin(); it != semNoArquivo.cend(); ++it)
            if (!sem.contains(it.key()))
                erroArquivo(QString("%1 do CST %2 sem itens que o sustentem").arg(rSem, it.key()));
        if (!apur)
            return;
        const Linha& a = *apur;
        auto igual = [&](int campo, double v, const char* nome) {
            if (std::fabs(Num(a.campo(campo)) - v) > 0.005)
                erro(a, QString("%1: %2 %3; devia ser %4")
                            .arg(NomeCampoEfdVerif(a.reg, campo), QString::fromUtf8(nome), a.campo(campo),
                                 QString::number(v, 'f', 2).replace('.', ',')));
        };
        igual(1, nc, "contribuição não cumulativa");
        igual(8, cum, "contribuição cumulativa");
        igual(4, Num(a.campo(1)) - Num(a.campo(2)) - Num(a.campo(3)), "contribuição não cumulativa devida");
        igual(7, Num(a.campo(4)) - Num(a.campo(5)) - Num(a.campo(6)), "contribuição não cumulativa a recolher");
        igual(11, Num(a.campo(8)) - Num(a.campo(9)) - Num(a.campo(10)), "contribuição cumulativa a recolher");
        igual(12, Num(a.campo(7)) + Num(a.campo(11)), "total a recolher");
        if (std::fabs(recolher.value("08") - Num(a.campo(7))) > 0.005)
            erro(a, rRec + " do campo 08 não soma o valor a recolher não cumulativo");
        if (std::fabs(recolher.value("12") - Num(a.campo(11))) > 0.005)
            erro(a, rRec + " do campo 12 não soma o valor a recolher cumulativo");
        for (auto it = recolher.cbegin(); it != recolher.cend(); ++it)
            if (it.key() != "08" && it.key() != "12")
                erro(a, rRec + " com o campo " + it.key() + " (só 08 ou 12)");

        // The credits: M100 (M500) and their M105 (M505) against the incoming items.
        const QString rCred = cofins ? "M500" : "M100", rCredDet = cofins ? "M505" : "M105";
        const auto& creditoItens = cofins ? creditoCofins : creditoPis;
        const double devolucaoItens = cofins ? creditoDevolucaoCofins : creditoDevolucaoPis;
        const double basica = cofins ? 7.6 : 1.65;
        static const QHash<QString, QString> gruposDoCst = {{"50", "1"},  {"51", "2"},  {"52", "3"},  {"53", "12"},
                                                            {"54", "13"}, {"55", "23"}, {"56", "123"}};
        QMap<QString, double> creditoNoArquivo;
        double descontado = 0, devolucaoNoArquivo = 0;
        const Linha* cred = nullptr;
        const QString rCredAj = cofins ? "M510" : "M110";
        double baseFilhos = 0, acrescimos = 0, reducoes = 0;
        auto fechaCred = [&] {
            if (cred && std::fabs(baseFilhos - Num(cred->campo(3))) > 0.005)
                erro(*cred, QString("base %1; os %2 somam %3").arg(cred->campo(3), rCredDet).arg(baseFilhos, 0, 'f', 2));
            // The adjustments the credit declares are its M110 (M510): additions and reductions.
            if (cred && (std::fabs(acrescimos - Num(cred->campo(8))) > 0.005 ||
                         std::fabs(reducoes - Num(cred->campo(9))) > 0.005))
                erro(*cred, QString("ajustes %1 e %2; os %3 somam %4 e %5")
                                .arg(cred->campo(8), cred->campo(9), rCredAj)
                                .arg(acrescimos, 0, 'f', 2)
                                .arg(reducoes, 0, 'f', 2));
        };
        for (const Linha& l : ls) {
            if (l.reg == rCred) {
                fechaCred();
                cred = &l;
                baseFilhos = acrescimos = reducoes = 0;
                if (regime == "2")
                    erro(l, "crédito no regime exclusivamente cumulativo");
                produto(l, 3, 4, 7, rCred);
                const double disp = Num(l.campo(7)) + Num(l.campo(8)) - Num(l.campo(9)) - Num(l.campo(10));
                if (std::fabs(disp - Num(l.campo(11))) > 0.001)
                    erro(l, "crédito disponível diferente do apurado com os ajustes");
                if (std::fabs(Num(l.campo(11)) - Num(l.campo(13)) - Num(l.campo(14))) > 0.001)
                    erro(l, "saldo diferente do disponível menos o descontado");
                if (l.campo(12) == "0" && std::fabs(Num(l.campo(13)) - Num(l.campo(11))) > 0.001)
                    erro(l, "indicador 0 sem descontar todo o crédito disponível");
                if (l.campo(12) != "0" && l.campo(12) != "1")
                    erro(l, "IND_DESC_CRED " + l.campo(12));
                const QString tipo = l.campo(1).right(2);
                if (tipo == "01" && std::fabs(Num(l.campo(4)) - basica) > 0.00001)
                    erro(l, "crédito de alíquota básica a " + l.campo(4));
                if (tipo == "02" && std::fabs(Num(l.campo(4)) - basica) < 0.00001)
                    erro(l, "crédito de alíquota diferenciada à alíquota básica");
                descontado += Num(l.campo(13));
            } else if (l.reg == rCredAj) {
                (l.campo(1) == "1" ? acrescimos : reducoes) += Num(l.campo(2));
            } else if (l.reg == rCredDet) {
                baseFilhos += Num(l.campo(6));
                creditoNoArquivo[l.campo(2)] += Num(l.campo(6));
                if (l.campo(1) == "12")
                    devolucaoNoArquivo += Num(l.campo(6));
                if (l.campo(1) == "13" && l.campo(9).isEmpty())
                    erro(l, "natureza 13 sem a descrição do crédito");
                if (std::fabs(Num(l.campo(3)) - Num(l.campo(4)) - Num(l.campo(5))) > 0.001)
                    erro(l, "base não cumulativa diferente da total menos a cumulativa");
                if (Num(l.campo(6)) > Num(l.campo(5)) + 0.001)
                    erro(l, "base do tipo de crédito maior que a não cumulativa");
                if (cred && !gruposDoCst.value(l.campo(2)).contains(cred->campo(1).left(1)))
                    erro(l, "CST " + l.campo(2) + " sob o crédito " + cred->campo(1));
                // Under the proportional method a common credit is shared as 0111's revenue is.
                const QString grupos = gruposDoCst.value(l.campo(2));
                if (cred && receitaBruta && grupos.size() > 1) {
                    double soma = 0;
                    for (const QChar g : grupos)
                        soma += Num(receitaBruta->campo(g.digitValue()));
                    const double esperado =
                        soma > 0 ? Num(l.campo(3)) * Num(receitaBruta->campo(cred->campo(1).left(1).toInt())) / soma : -1;
                    if (esperado >= 0 && std::fabs(Num(l.campo(6)) - esperado) > 0.011)
                        erro(l, QString("parte %1 do crédito comum; a receita do 0111 dá %2")
                                    .arg(l.campo(6))
                                    .arg(esperado, 0, 'f', 2));
                }
            }
        }
        fechaCred();
        for (auto it = creditoItens.cbegin(); it != creditoItens.cend(); ++it)
            if (std::fabs(creditoNoArquivo.value(it.key()) - it.value()) > 0.005)
                erroArquivo(QString("%1 do CST %2: base %3; os itens de entrada dão %4")
                                .arg(rCredDet, it.key())
                                .arg(creditoNoArquivo.value(it.key()), 0, 'f', 2)
                                .arg(it.value(), 0, 'f', 2));
        for (auto it = creditoNoArquivo.cbegin(); it != creditoNoArquivo.cend(); ++it)
            if (!creditoItens.contains(it.key()))
                erroArquivo(QString("%1 do CST %2 sem itens de entrada que o sustentem").arg(rCredDet, it.key()));
        if (std::fabs(devolucaoItens - devolucaoNoArquivo) > 0.005)
            erroArquivo(QString("%1 de devolução de vendas (natureza 12): %2; os itens dão %3")
                            .arg(rCredDet)
                            .arg(devolucaoNoArquivo, 0, 'f', 2)
                            .arg(devolucaoItens, 0, 'f', 2));
        if (std::fabs(Num(a.campo(2)) - descontado) > 0.005)
            erro(a, QString("crédito descontado %1; os %2 descontam %3").arg(a.campo(2), rCred).arg(descontado, 0, 'f', 2));
        if (Num(a.campo(2)) + Num(a.campo(3)) > Num(a.campo(1)) + 0.001)
            erro(a, "créditos descontados maiores que a contribuição não cumulativa");

        // The adjustments of each M210 (M610) against its children.
        const QString rAjBase = cofins ? "M615" : "M215", rAjCont = cofins ? "M620" : "M220";
        const int iAcresCont = iApur + 1;
        double reducaoBase = 0, reducaoCont = 0, baseTributada = 0;
        for (int i = 0; i < ls.size(); ++i) {
            if (ls[i].reg != rDet)
                continue;
            const Linha& d = ls[i];
            if (d.campo(iAliq).isEmpty() == false)
                baseTributada += Num(d.campo(3));
            double somas[2][2] = {{0, 0}, {0, 0}};  // [base|contribution][reduction|addition]
            for (int j = i + 1; j < ls.size() && (ls[j].reg == rAjBase || ls[j].reg == rAjCont); ++j) {
                const int tipo = ls[j].reg == rAjBase ? 0 : 1;
                const int ind = ls[j].campo(1) == "1" ? 1 : 0;
                somas[tipo][ind] += Num(ls[j].campo(2));
                if (tipo == 0 && ls[j].campo(8) != abertura.campo(8))
                    erro(ls[j], "CNPJ " + ls[j].campo(8) + " fora do da escrituração");
                if (tipo == 0 && ind == 0 && ls[j].campo(3) == "02")
                    reducaoBase += Num(ls[j].campo(2));
                if (tipo == 1 && ind == 0)
                    reducaoCont += Num(ls[j].campo(2));
            }
            if (novo && (std::fabs(somas[0][1] - Num(d.campo(4))) > 0.001 || std::fabs(somas[0][0] - Num(d.campo(5))) > 0.001))
                erro(d, "ajustes da base diferentes da soma dos " + rAjBase);
            if (std::fabs(somas[1][1] - Num(d.campo(iAcresCont))) > 0.001 ||
                std::fabs(somas[1][0] - Num(d.campo(iAcresCont + 1))) > 0.001)
                erro(d, "ajustes da contribuição diferentes da soma dos " + rAjCont);
        }
        // Customers' returns in the cumulative regime come off the taxed base: all of them, as
        // far as the period's taxed base goes.
        if (regime == "2" && devolucoes > 0 && baseTributada > 0) {
            if (novo && std::fabs(reducaoBase - std::min(devolucoes, baseTributada)) > 0.005)
                erroArquivo(QString("devoluções de vendas de %1; %2 reduz a base em %3")
                                .arg(devolucoes, 0, 'f', 2)
                                .arg(rAjBase)
                                .arg(reducaoBase, 0, 'f', 2));
            if (!novo && reducaoCont <= 0)
                erroArquivo(QString("devoluções de vendas de %1 sem o ajuste de redução em %2").arg(devolucoes, 0, 'f', 2).arg(rAjCont));
        }
    };
    confereM(false);
    confereM(true);
}

// 0000 of an EFD ICMS/IPI file (its form is the caller's): the layout version valid on DT_FIN
// (table 3.1.1), a period within one month, the CNPJ or the CPF, the state registration by its
// state's rule and the codes of the register's tables.
void Verificador::aberturaIcmsIpi(const Linha& abertura)
{
    const QDate ini = Data(abertura.campo(3)), fim = Data(abertura.campo(4));
    if (fim.isValid() && abertura.campo(1) != VersaoIcmsIpi(fim.year(), fim.month()))
        erro(abertura, QString("COD_VER %1 não vale em DT_FIN %2: o período pede a versão %3 (Guia Prático EFD "
                               "ICMS/IPI, tabela 3.1.1: a versão do leiaute é a válida na data final do período)")
                           .arg(abertura.campo(1), abertura.campo(4), VersaoIcmsIpi(fim.year(), fim.month())));
    // A month at most: a business that starts or closes in it begins or ends on another day,
    // which the guide admits (the end before the month's last day is said as a warning).
    if (ini.isValid() && fim.isValid() &&
        (ini > fim || ini.year() != fim.year() || ini.month() != fim.month()))
        erro(abertura, QString("período de %1 a %2: DT_INI e DT_FIN são do mesmo mês, DT_INI não depois de DT_FIN "
                               "(Guia Prático EFD ICMS/IPI, registro 0000: o arquivo é mensal)")
                           .arg(abertura.campo(3), abertura.campo(4)));
    cnpjIcmsIpi(abertura);
    if (abertura.campo(6).isEmpty() == abertura.campo(7).isEmpty())
        erro(abertura, "CNPJ e CPF: um dos dois, e só um, é obrigatório");
    dominio(abertura, 2, "COD_FIN", {"0", "1"});
    uf(abertura, 8, "UF");
    dominio(abertura, 13, "IND_PERFIL", {"A", "B", "C"});
    dominio(abertura, 14, "IND_ATIV", {"0", "1"});
}

void Verificador::blocoK(const QList<Linha>& ls)
{
    // The file's place of each register, its blocks, their openings, closings and counts and the
    // key of each stock line are the general rules (conferencia::Confere).
    if (ls.isEmpty() || ls.first().reg != "0000")
        return;
    const Linha& abertura = ls.first();
    aberturaIcmsIpi(abertura);
    const QDate ini = Data(abertura.campo(3));
    const QDate fim = Data(abertura.campo(4));
    const Linha* k100 = nullptr;
    for (const Linha& l : ls) {
        formas(l, FormaBlocoK(l.reg), ObrigatoriosBlocoK(l.reg), TamanhosIcmsIpi());
        if (l.reg == "K100") {
            // The stock's period lies within the file's.
            k100 = &l;
            const QDate kIni = Data(l.campo(1)), kFim = Data(l.campo(2));
            if (ini.isValid() && kIni.isValid() && kIni < ini)
                erro(l, "DT_INI " + l.campo(1) + " antes do início do período do arquivo (" + abertura.campo(3) + ")");
            if (fim.isValid() && kFim.isValid() && kFim > fim)
                erro(l, "DT_FIN " + l.campo(2) + " depois do fim do período do arquivo (" + abertura.campo(4) + ")");
            if (kIni.isValid() && kFim.isValid() && kIni > kFim)
                erro(l, "DT_INI depois de DT_FIN");
        } else if (l.reg == "K200") {
            if (k100 && l.campo(1) != k100->campo(2))
                erro(l, "data do estoque diferente do fim do período");
            if (l.campo(3).isEmpty() || Num(l.campo(3)) < 0)
                erro(l, "quantidade \"" + l.campo(3) + "\" vazia ou negativa");
            // 0: the filer's own, in its possession; 1: its own, held by others; 2: others', in
            // its possession. The other party is named exactly when it is not the filer.
            dominio(l, 4, "IND_EST", {"0", "1", "2"});
            if ((l.campo(4) == "1" || l.campo(4) == "2") && l.campo(5).isEmpty())
                erro(l, "IND_EST " + l.campo(4) + " sem o participante (COD_PART)");
            if (l.campo(4) == "0" && !l.campo(5).isEmpty())
                erro(l, "IND_EST 0 com participante " + l.campo(5));
        }
    }
}

}  // namespace

namespace {

// The registers of a fiscal-printer shop's month the rework writes or passes on, as the EFD
// ICMS/IPI guide lays them: the form of each field after REG (as FormaBlocoK's letters; '3' a
// quantity of three decimals) and its "Obrig." column. C470 may carry the rework's fields after
// the guide's ten.
struct RegistroEcf {
    const char* forma;
    const char* obrigatorios;
};
const QHash<QString, RegistroEcf>& RegistrosEcf()
{
    static const QHash<QString, RegistroEcf> t = {
        // COD_MOD, ECF_MOD, ECF_FAB, ECF_CX
        {"C400", {"CCCN", "SSSS"}},
        // DT_DOC, CRO, CRZ, NUM_COO_FIN, GT_FIN, VL_BRT
        {"C405", {"DNNNVV", "SSSSSS"}},
        {"C410", {"VV", "NN"}},
        // COD_TOT_PAR, VLR_ACUM_TOT, NR_TOT, DESCR_NR_TOT
        {"C420", {"CVNC", "SSNN"}},
        // COD_ITEM, QTD, UNID, VL_ITEM, VL_PIS, VL_COFINS
        {"C425", {"C3CVVV", "SSSSNN"}},
        // COD_MOD, COD_SIT, NUM_DOC (DT_DOC and VL_DOC by the situation, below), VL_PIS, VL_COFINS,
        // CPF_CNPJ, NOM_ADQ
        {"C460", {"CNNDVVVNC", "SSSNNNNNN"}},
        // CHV_CFE, NUM_CCF
        {"C465", {"KN", "SS"}},
        // COD_ITEM, QTD, QTD_CANC, UNID, VL_ITEM, CST_ICMS, CFOP, ALIQ_ICMS, VL_PIS, VL_COFINS
        {"C470", {"C33CVNNVVV", "SSNSSSSNNN"}},
        // CST_ICMS, CFOP, ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS, COD_OBS
        {"C490", {"NNVVVVC", "SSNSSSN"}},
        // The ICMS ledger the program passes on: the period (DT_INI, DT_FIN, within 0000's,
        // below) and its fourteen amounts, each required.
        {"E100", {"DD", "SS"}},
        {"E110", {"VVVVVVVVVVVVVV", "SSSSSSSSSSSSSS"}},
        // Block 1's indicators: the nine of every version (IND_EXP to IND_AER), required; the
        // versions since 2019 add more after them, every one "S" or "N" too (below).
        {"1010", {"CCCCCCCCC", "SSSSSSSSS"}},
        // The inventory: DT_INV (not after 0000's DT_FIN), VL_INV, MOT_INV (table, below).
        {"H005", {"DVN", "SSS"}},
        // The ledgers' adjustments and obligations (COD_AJ_APUR, DESCR_COMPL_AJ, VL_AJ_APUR; COD_OR,
        // VL_OR, DT_VCTO, COD_REC, NUM_PROC, IND_PROC, PROC, TXT_COMPL, MES_REF), the ST ledger of
        // a state (UF, DT_INI, DT_FIN and its fourteen fields); their sums are the Cruzados'.
        {"E111", {"CCV", "SNS"}},
        {"E116", {"CVDCCCCCN", "SSSSNNNNS"}},
        {"E200", {"CDD", "SSS"}},
        {"E210", {"CVVVVVVVVVVVVV", "SSSSSSSSSSSSSS"}},
        {"E220", {"CCV", "SNS"}},
        {"E250", {"CVDCCCCCN", "SSSSNNNNS"}},
        // The IPI ledger: the period (IND_APUR, DT_INI, DT_FIN), its consolidation by CFOP and
        // CST_IPI (VL_CONT_IPI, VL_BC_IPI, VL_IPI), the ledger (VL_SD_ANT_IPI to VL_SD_IPI), its
        // adjustments (IND_AJ, VL_AJ, COD_AJ, IND_DOC, NUM_DOC, DESCR_AJ) and their documents (as
        // E113's, CHV_NFE last); their sums are ApuracaoIpiEBloco1's.
        {"E500", {"CDD", "SSS"}},
        {"E510", {"NCVVV", "SSSSS"}},
        {"E520", {"VVVVVVV", "SSSSSSS"}},
        {"E530", {"CVCCCC", "SSSSNN"}},
        {"E531", {"CCCNNDCVK", "NSNNSSNSN"}},
        // Block 1's credits (COD_AJ_APUR, SLD_CRED, CRED_APR, CRED_RECEB, CRED_UTIL, SLD_CRED_FIM;
        // TIPO_UTIL, NR_DOC, VL_CRED_UTIL, CHV_DOCe), fuel (COD_ITEM, DT_FECH and eight volumes;
        // NUM_TANQUE and the eight; NUM_BICO, NR_INTERV, MOT_INTERV, NOM_INTERV, CNPJ_INTERV,
        // CPF_INTERV, VAL_FECHA, VAL_ABERT, VOL_AFERI, VOL_VENDAS) and documents used (COD_DISP,
        // COD_MOD, SER, SUB, NUM_DOC_INI, NUM_DOC_FIN, NUM_AUT; the cancelled NUM_DOC_INI, NUM_DOC_FIN).
        // The export's invoices (COD_MOD, SERIE, NUM_DOC, CHV_NFE, DT_DOC, COD_ITEM) and the
        // goods received for it (COD_PART, COD_MOD, SER, NUM_DOC, DT_DOC, CHV_NFE, NR_MEMO, QTD, UNID).
        // The export (IND_DOC, NRO_DE, DT_DE, NAT_EXP, NRO_RE, DT_RE, CHC_EMB, DT_CHC, DT_AVB, TP_CHC,
        // PAIS; their rules are ApuracaoIpiEBloco1's), the sugar and alcohol mill's product
        // (COD_PROD, of the state's table 5.8).
        {"1100", {"NCDNNDCDDNN", "SSSSNNNNSSS"}},
        {"1390", {"N", "S"}},
        // The mill's day as the latest layout has it: DT_REGISTRO, fourteen quantities, OBS,
        // COD_ITEM, TP_RESIDUO and the residue's four quantities; the layouts before the input's
        // code end after OBS, and those before the residue's three kinds after QTD_RESIDUO (below).
        {"1391", {"DVVVVVVVVVVVVVVCCNVVVV", "SNSNNNNNNNSNNNNNSSSSSS"}},
        {"1105", {"CCNKDC", "SNSNSS"}},
        {"1110", {"CCCNDKC3C", "SSNSSNNSS"}},
        {"1200", {"CVVVVV", "SSSSSS"}},
        {"1210", {"CCVK", "SNSN"}},
        {"1300", {"CD33333333", "SSSSSSSSSS"}},
        {"1310", {"C33333333", "SSSSSSSSS"}},
        {"1320", {"NNCCNN3333", "SNNNNNSSNS"}},
        {"1700", {"CCCNNNN", "SSNNSSN"}},
        {"1710", {"NN", "SS"}},
        // The restitution of the ST (five amounts) and its motives (COD_MOT_REST_COMPL and the
        // five); another ledger (IND_APUR_ICMS, DESCR_COMPL_OUT_APUR), its period, its twelve
        // amounts, its adjustments and its obligations (as E116's).
        {"1250", {"VVVVV", "SSSSS"}},
        {"1255", {"CVVVVV", "SSSSSS"}},
        {"1900", {"CC", "SN"}},
        {"1910", {"DD", "SS"}},
        {"1920", {"VVVVVVVVVVVV", "SSSSSSSSSSSS"}},
        {"1921", {"CCV", "SNS"}},
        {"1923", {"CCCNNDCVK", "NSNNSSNSN"}},
        {"1926", {"CVDCCCCCN", "SSSSNNNNS"}},
        // The documents the adjustments name: COD_PART (required in E240 only), COD_MOD, SER, SUB,
        // NUM_DOC, DT_DOC, COD_ITEM, VL_AJ_ITEM, CHV_DOCe.
        {"E113", {"CCCNNDCVK", "NSNNSSNSN"}},
        {"E240", {"CCCNNDCVK", "SSNNSSNSN"}},
        // Block K's layout and the stock balances, as the block K file's.
        {"K010", {"N", "S"}},
        {"K100", {"DD", "SS"}},
        {"K200", {"DC3NC", "SSSSN"}},
        {"K280", {"DC33NC", "SSNNSN"}},
    };
    return t;
}

// A counter or number the guide gives at most n digits, and above zero where it says so
// (its "N 003", "maior que 0").
struct ContadorEcf {
    const char* reg;
    int campo;
    const char* nome;
    int digitos;
    bool positivo;
};
constexpr ContadorEcf kContadoresEcf[] = {
    {"C400", 4, "ECF_CX", 3, false},      {"C405", 2, "CRO", 3, true},      {"C405", 3, "CRZ", 6, true},
    {"C405", 4, "NUM_COO_FIN", 9, true}, {"C420", 3, "NR_TOT", 2, false}, {"C460", 3, "NUM_DOC", 9, true},
    {"C465", 2, "NUM_CCF", 9, true},      {"E113", 4, "SUB", 3, false},     {"E113", 5, "NUM_DOC", 9, true},
    {"E240", 4, "SUB", 3, false},         {"E240", 5, "NUM_DOC", 9, true},
    {"E531", 4, "SUB", 3, false},         {"E531", 5, "NUM_DOC", 9, true},
    {"1700", 4, "SUB", 3, false},         {"1700", 5, "NUM_DOC_INI", 12, false},
    {"1700", 6, "NUM_DOC_FIN", 12, false}, {"1710", 1, "NUM_DOC_INI", 12, false},
    {"1710", 2, "NUM_DOC_FIN", 12, false}, {"1923", 4, "SUB", 3, false},
    {"1923", 5, "NUM_DOC", 9, true},     {"1105", 3, "NUM_DOC", 9, true},
    {"1110", 4, "NUM_DOC", 9, true},    {"1100", 5, "NRO_RE", 12, false},
    {"1390", 1, "COD_PROD", 2, false},
};

}  // namespace

int IndicadoresBloco1(const QString& versao)
{
    // The layout's 1010: IND_EXP to IND_AER in every version; IND_GIAF1, IND_GIAF3 and IND_GIAF4
    // from "013" (2019); IND_REST_RESSARC_COMPL_ICMS from "014" (2020). A file without a version
    // read is held to the latest.
    if (!versao.isEmpty() && versao < QLatin1String("013"))
        return 9;
    if (versao == QLatin1String("013"))
        return 12;
    return 13;
}

namespace {

// An amount of the guide (digits and a decimal comma, two decimals at most) in cents; nullopt
// for any other text.
std::optional<qint64> CentavosGuia(QStringView v)
{
    if (!DecimalValido(v.toString(), 2) || v.startsWith(u'-'))
        return std::nullopt;
    return std::llround(Num(v.toString()) * 100);
}

}  // namespace

QString ReaisGuia(qint64 centavos)
{
    return QString("%1,%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QChar('0'));
}

// The field i after REG of a line as its bytes, for the lines read on the fast path.
QByteArrayView CampoDaLinhaGuia(QByteArrayView linha, int i)
{
    qsizetype ini = linha.indexOf('|', 1) + 1;
    for (; i > 1 && ini > 0; --i)
        ini = linha.indexOf('|', ini) + 1;
    if (ini <= 0)
        return {};
    const qsizetype fim = linha.indexOf('|', ini);
    return linha.sliced(ini, (fim < 0 ? linha.size() : fim) - ini);
}


namespace {

// The field i after REG of a line read on the fast path, as text.
QString TextoGuia(QByteArrayView linha, int i)
{
    return QString::fromLatin1(CampoDaLinhaGuia(linha, i));
}

// A date of the guide (ddmmaaaa) in a field of a line; invalid when empty or no date.
QDate DiaGuia(QByteArrayView linha, int i)
{
    const QString v = TextoGuia(linha, i);
    return v.size() == 8 ? Data(v) : QDate();
}

// Periods that together are 0000's period, none overlapping another, none leaving a day out (the
// guide's E100, E200 for each state, K100): the faults, each naming the period's line.
QStringList CobrePeriodo(std::vector<Periodo> ps, const QDate& ini, const QDate& fim, const QString& reg,
                         const QString& guia)
{
    QStringList faltas;
    if (ps.empty() || !ini.isValid() || !fim.isValid())
        return faltas;
    std::sort(ps.begin(), ps.end(), [](const Periodo& a, const Periodo& b) { return a.ini < b.ini; });
    for (const Periodo& p : ps)
        if (!p.ini.isValid() || !p.fim.isValid())
            return faltas;
    const auto dia = [](const QDate& d) { return d.toString(QStringLiteral("ddMMyyyy")); };
    const QString fonte = QStringLiteral(": o Guia Prático EFD ICMS/IPI (%1) pede períodos que abranjam todo o período "
                                         "do 0000, sem sobreposição nem omissão de datas")
                              .arg(guia);
    if (ps.front().ini != ini)
        faltas << QStringLiteral("linha %1 %2: o primeiro período começa em %3, não em DT_INI do 0000 (%4)")
                          .arg(ps.front().linha)
                          .arg(reg, dia(ps.front().ini), dia(ini)) +
                      fonte;
    for (size_t i = 1; i < ps.size(); ++i) {
        const Periodo& a = ps[i - 1];
        const Periodo& b = ps[i];
        if (b.ini <= a.fim)
            faltas << QStringLiteral("linha %1 %2: o período de %3 a %4 sobrepõe o da linha %5 (%6 a %7)")
                              .arg(b.linha)
                              .arg(reg, dia(b.ini), dia(b.fim))
                              .arg(a.linha)
                              .arg(dia(a.ini), dia(a.fim)) +
                          fonte;
        else if (b.ini != a.fim.addDays(1))
            faltas << QStringLiteral("linha %1 %2: o período de %3 a %4 deixa de fora os dias de %5 a %6, depois do "
                                     "da linha %7")
                              .arg(b.linha)
                              .arg(reg, dia(b.ini), dia(b.fim), dia(a.fim.addDays(1)), dia(b.ini.addDays(-1)))
                              .arg(a.linha) +
                          fonte;
    }
    QDate ultimo = ps.front().fim;
    int linhaUltimo = ps.front().linha;
    for (const Periodo& p : ps)
        if (p.fim > ultimo) {
            ultimo = p.fim;
            linhaUltimo = p.linha;
        }
    if (ultimo < fim)
        faltas << QStringLiteral("linha %1 %2: o último período termina em %3, antes de DT_FIN do 0000 (%4)")
                          .arg(linhaUltimo)
                          .arg(reg, dia(ultimo), dia(fim)) +
                      fonte;
    return faltas;
}

// The CFOPs of the returns whose ST the guide sums in E210's VL_DEVOL_ST (field 04), and of the
// reimbursement in VL_RESSARC_ST (field 05).
bool CfopDevolucaoSt(QStringView cfop)
{
    static const QStringList lista = {"1410", "1411", "1414", "1415", "1660", "1661", "1662",
                                      "2410", "2411", "2414", "2415", "2660", "2661", "2662"};
    return lista.contains(cfop);
}
bool CfopRessarcimentoSt(QStringView cfop)
{
    return cfop == u"1603" || cfop == u"2603";
}

// E110 field 02 sums the exits that bear ICMS (CFOP 5, 6 and 7, and 1605, the balance received
// from another establishment); field 06 the entries (1, 2 and 3, and 5605, the balance sent).
bool CfopDebito(QByteArrayView cfop)
{
    if (cfop.isEmpty() || cfop == "5605")
        return false;
    return cfop == "1605" || cfop.front() == '5' || cfop.front() == '6' || cfop.front() == '7';
}
bool CfopCredito(QByteArrayView cfop)
{
    if (cfop.isEmpty() || cfop == "1605")
        return false;
    return cfop == "5605" || cfop.front() == '1' || cfop.front() == '2' || cfop.front() == '3';
}

}  // namespace

// An amount of the guide in cents, read in the line's bytes (digits, a decimal comma, two
// decimals at most, no sign); nullopt for any other text. The analytic records run to hundreds
// of thousands in a year's file.
std::optional<qint64> CentavosBytes(QByteArrayView v)
{
    qint64 inteiro = 0;
    qsizetype i = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        if (inteiro > std::numeric_limits<qint64>::max() / 1000)
            return std::nullopt;
        inteiro = inteiro * 10 + (v[i] - '0');
    }
    if (i == 0)
        return std::nullopt;
    qint64 centavos = 0;
    if (i < v.size()) {
        if (v[i] != ',' || i + 1 == v.size() || v.size() - i - 1 > 2)
            return std::nullopt;
        for (qsizetype k = i + 1; k < v.size(); ++k) {
            if (v[k] < '0' || v[k] > '9')
                return std::nullopt;
            centavos = centavos * 10 + (v[k] - '0');
        }
        if (v.size() - i - 1 == 1)
            centavos *= 10;
    }
    return inteiro * 100 + centavos;
}

namespace {

// The reduction Z's partial totalizers that are no sale (table 4.4.6): non-fiscal operations,
// discounts, additions and cancellations; every other code is a sale's (taxed, ST, exempt, not
// taxed, ICMS or ISSQN).
bool TotalizadorDeVenda(QStringView codigo)
{
    static const QStringList naoVenda = {"OPNF", "DT", "DS", "AT", "AS", "Can-T", "Can-S"};
    return !naoVenda.contains(codigo);
}

// The registers of the documents that carry ICMS the ledgers' sums do not read (their day and
// situation are in parents the check does not follow): while one is in the file, the fields
// summed from the documents are not settled here.
bool DocumentoForaDaConta(QByteArrayView reg)
{
    // None is a printer's register (C4..), the lines a year of coupons has millions of.
    if (reg.front() != 'D' && (reg.front() != 'C' || reg.at(1) == '4'))
        return false;
    static constexpr std::string_view lista[] = {"C320", "C390", "C590", "C597", "C690", "C790", "C791",
                                                 "C850", "C857", "C890", "C897", "D300", "D390", "D410",
                                                 "D590", "D690", "D696", "D730", "D737", "D760"};
    const std::string_view r(reg.data(), size_t(reg.size()));
    return std::find(std::begin(lista), std::end(lista), r) != std::end(lista);
}

// The register each "S" of 1010 obliges, in the indicators' order (IND_EXP ... IND_REST_RESSARC_COMPL_ICMS).
constexpr const char* kRegistrosBloco1[] = {"1100", "1200", "1300", "1390", "1400", "1500", "1600",
                                             "1700", "1800", "1960", "1970", "1980", "1250"};
constexpr const char* kIndicadoresBloco1[] = {"IND_EXP",   "IND_CCRF",  "IND_COMB",  "IND_USINA", "IND_VA",
                                              "IND_EE",    "IND_CART",  "IND_FORM",  "IND_AER",   "IND_GIAF1",
                                              "IND_GIAF3", "IND_GIAF4", "IND_REST_RESSARC_COMPL_ICMS"};

}  // namespace

struct LinhasIcmsIpi::Cruzados {
    // The own ledger's sums of the documents of a day: E110's fields 02, 03, 06 and 07, and the
    // documents' parts of 12 and 15.
    struct Proprio {
        qint64 debitos = 0, ajDebitos = 0, creditos = 0, ajCreditos = 0, deducoes = 0, debEsp = 0;
        void soma(const Proprio& o)
        {
            debitos += o.debitos;
            ajDebitos += o.ajDebitos;
            creditos += o.creditos;
            ajCreditos += o.ajCreditos;
            deducoes += o.deducoes;
            debEsp += o.debEsp;
        }
    };
    // The same for the ST ledger of a state: E210's fields 04, 05, 06, 07, 08, 10 and the
    // documents' parts of 12 and 15.
    struct St {
        qint64 devolucao = 0, ressarcimento = 0, outrosCreditos = 0, ajCreditos = 0, retencao = 0, ajDebitos = 0,
               deducoes = 0, debEsp = 0;
        void soma(const St& o)
        {
            devolucao += o.devolucao;
            ressarcimento += o.ressarcimento;
            outrosCreditos += o.outrosCreditos;
            ajCreditos += o.ajCreditos;
            retencao += o.retencao;
            ajDebitos += o.ajDebitos;
            deducoes += o.deducoes;
            debEsp += o.debEsp;
        }
    };

    QString versao, uf;
    QDate ini, fim;
    // 0000's IND_ATIV 0 (industrial or its equal), whose file carries the IPI ledger (E500); the
    // file of block K alone, made to be imported into the whole one, carries no block E.
    bool industrial = false;
    bool e500 = false;
    bool soBlocoK = false;
    // 0150's participants by code, each with its state (from its municipality); 0200's items by
    // code, each with its unit of the inventory (UNID_INV).
    QHash<QString, QString> ufDe;
    QHash<QString, QString> unidadeInventario;

    // The document open (C100, C405, D100): its day, whether extemporaneous (COD_SIT 01 or 07),
    // the state of its ST.
    QDate dia;
    bool extemporaneo = false;
    QString ufDoc;
    int linhaDoc = 0;
    std::map<qint64, Proprio> proprio;  // by day (Julian)
    Proprio proprioExtemporaneo;         // summed into the first period
    std::map<QString, std::map<qint64, St>> st;
    std::map<QString, St> stExtemporaneo;
    std::map<QString, std::pair<int, QString>> ufsComSt;  // a state whose documents carry ST: the first line
    bool documentosLegiveis = true;
    QString foraDaConta;  // the first register carrying ICMS the sums do not read, and its line

    // E100 and its E110, until a line that is none of E110's children.
    std::vector<Periodo> e100s;
    Periodo e100;
    bool primeiroE100 = true;
    // An apuração (E110 of the ICMS, E210 of a state's ST) as its children are read: its values in
    // cents, its adjustments' VL_AJ_APUR (E111, E220) by the code's fourth character, its
    // obligations' VL_OR (E116, E250).
    struct GrupoApuracao {
        int linha = 0;
        std::array<qint64, 15> c{};
        Periodo periodo;
        bool primeiro = false;
        std::array<qint64, 6> ajustes{};
        qint64 obrigacoes = 0;
        int nObrigacoes = 0;
        bool legivel = true;
    };
    using GrupoE110 = GrupoApuracao;
    std::optional<GrupoE110> e110;

    // E200 and its E210.
    std::map<QString, std::vector<Periodo>> e200s;
    Periodo e200;
    QString ufE200;
    bool primeiroDaUf = false;
    struct GrupoE210 : GrupoApuracao {
        QString uf;
    };
    std::optional<GrupoE210> e210;

    // The reduction Z open: its line, VL_BRT and its sale totalizers' sum.
    struct GrupoC405 {
        int linha = 0;
        qint64 bruta = 0, soma = 0;
        bool legivel = true;
    };
    std::optional<GrupoC405> c405;

    // Block 1: 1010's line and indicators, and the registers the block has.
    int linha1010 = 0;
    QStringList indicadores1010;
    QSet<QString> bloco1;

    // Block K: a K001 with data waiting for its K010, the layout K010 gives, K100's periods.
    int k001 = 0;
    QString tipoLeiauteK;
    std::vector<Periodo> k100s;

    QStringList faltas;
    void falta(int linha, const QString& reg, const QString& texto)
    {
        faltas << QStringLiteral("linha %1 %2: ").arg(linha).arg(reg) + texto;
    }

    Proprio& diaProprio(bool paraOPrimeiro)
    {
        return paraOPrimeiro ? proprioExtemporaneo : proprio[dia.isValid() ? dia.toJulianDay() : 0];
    }
    St& diaSt(const QString& estado, bool paraOPrimeiro)
    {
        return paraOPrimeiro ? stExtemporaneo[estado] : st[estado][dia.isValid() ? dia.toJulianDay() : 0];
    }
    std::optional<qint64> valor(QByteArrayView linha, int i)
    {
        const QByteArrayView v = CampoDaLinhaGuia(linha, i);
        if (v.isEmpty())
            return 0;
        return CentavosBytes(v);
    }
    qint64 valorSomado(QByteArrayView linha, int i)
    {
        const auto v = valor(linha, i);
        documentosLegiveis = documentosLegiveis && v.has_value();
        return v.value_or(0);
    }

    void linha(QByteArrayView l, int numero);
    void abreDocumento(QByteArrayView l, int numero, int campoSit, int campoPart, int campoDia, int campoDiaAlt);
    void analitico(QByteArrayView l, int numero, QByteArrayView reg, bool comSt);
    void ajusteDocumento(QByteArrayView l, int numero, const QString& reg);
    static GrupoApuracao abreApuracao(QByteArrayView l, int numero, int primeiroCampo, const Periodo& periodo,
                                      bool primeiro);
    std::optional<qint64> ajusteDaApuracao(QByteArrayView l, int numero, const QString& reg, QChar terceiro,
                                           const QString& pedeTerceiro, const QString& pedeQuarto, GrupoApuracao* g);
    void obrigacaoDaApuracao(QByteArrayView l, GrupoApuracao* g);
    void confereCampo(const GrupoApuracao& g, const QString& reg, int campo, const char* nome, qint64 esperado,
                      const QString& como, const QString& pede);
    void fechaE110();
    void fechaE210();
    void fechaC405();
    void obrigacao(QByteArrayView l, int numero, const QString& reg, const QStringList& codigos, bool procNosDois);
    void documentoDoAjuste(QByteArrayView l, int numero, const QString& reg);
    void termina();
};

void LinhasIcmsIpi::Cruzados::abreDocumento(QByteArrayView l, int numero, int campoSit, int campoPart, int campoDia,
                                             int campoDiaAlt)
{
    const QString sit = campoSit > 0 ? TextoGuia(l, campoSit) : QString();
    extemporaneo = sit == u"01" || sit == u"07";
    dia = DiaGuia(l, campoDia);
    if (!dia.isValid() && campoDiaAlt > 0)
        dia = DiaGuia(l, campoDiaAlt);
    const QString part = campoPart > 0 ? TextoGuia(l, campoPart) : QString();
    ufDoc = part.isEmpty() ? uf : ufDe.value(part, uf);
    linhaDoc = numero;
}

// An analytic record (C190, C490, D190): CST_ICMS, CFOP, ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS
// and, in C190, VL_BC_ICMS_ST and VL_ICMS_ST.
void LinhasIcmsIpi::Cruzados::analitico(QByteArrayView l, int numero, QByteArrayView reg, bool comSt)
{
    const QByteArrayView cfop = CampoDaLinhaGuia(l, 2);
    const qint64 icms = valorSomado(l, 6);
    if (CfopDebito(cfop)) {
        if (extemporaneo)
            diaProprio(true).debEsp += icms;
        else
            diaProprio(false).debitos += icms;
    } else if (CfopCredito(cfop)) {
        diaProprio(extemporaneo).creditos += icms;
    }
    if (!comSt)
        return;
    const qint64 icmsSt = valorSomado(l, 8);
    if (icmsSt == 0)
        return;
    ufsComSt.try_emplace(ufDoc, numero, QString::fromLatin1(reg));
    const QString cfopSt = QString::fromLatin1(cfop);
    if (CfopDevolucaoSt(cfopSt))
        diaSt(ufDoc, false).devolucao += icmsSt;
    else if (CfopRessarcimentoSt(cfopSt))
        diaSt(ufDoc, false).ressarcimento += icmsSt;
    else if (cfopSt.startsWith(u'1') || cfopSt.startsWith(u'2'))
        diaSt(ufDoc, false).outrosCreditos += icmsSt;
    else if (cfopSt.startsWith(u'5') || cfopSt.startsWith(u'6')) {
        if (extemporaneo)
            diaSt(ufDoc, true).debEsp += icmsSt;
        else
            diaSt(ufDoc, false).retencao += icmsSt;
    }
}

// A document's adjustment (C197, D197): COD_AJ (its third character the kind, its fourth the
// ledger: 0 the own operations' ICMS, 1 the ST's), ..., VL_ICMS in field 6.
void LinhasIcmsIpi::Cruzados::ajusteDocumento(QByteArrayView l, int numero, const QString& reg)
{
    const QString codigo = TextoGuia(l, 1);
    if (codigo.size() < 4)
        return;
    const QChar t3 = codigo[2], t4 = codigo[3];
    const qint64 v = valorSomado(l, 6);
    if (t4 == u'1') {
        ufsComSt.try_emplace(ufDoc, numero, reg);
        if (t3 == u'0' || t3 == u'1' || t3 == u'2')
            diaSt(ufDoc, false).ajCreditos += v;
        else if (t3 == u'3' || t3 == u'4' || t3 == u'5') {
            if (extemporaneo)
                diaSt(ufDoc, true).debEsp += v;
            else
                diaSt(ufDoc, false).ajDebitos += v;
        } else if (t3 == u'6')
            diaSt(ufDoc, false).deducoes += v;
        else if (t3 == u'7')
            diaSt(ufDoc, false).debEsp += v;
        return;
    }
    const bool proprioOperacoes = t4 == u'0' || (t4 >= u'3' && t4 <= u'8');
    if (!proprioOperacoes)
        return;
    if (t3 == u'3' || t3 == u'4' || t3 == u'5') {
        if (extemporaneo)
            diaProprio(true).debEsp += v;
        else
            diaProprio(false).ajDebitos += v;
    } else if (t3 == u'0' || t3 == u'1' || t3 == u'2') {
        diaProprio(extemporaneo).ajCreditos += v;
    } else if (t3 == u'6' && t4 == u'0') {
        diaProprio(extemporaneo).deducoes += v;
    } else if (t3 == u'7' && t4 == u'0') {
        diaProprio(false).debEsp += v;
    }
}

// An obligation to pay (E116, E250): COD_OR of the guide's table 5.4, DT_VCTO a date, MES_REF
// (mmaaaa) not after 0000's DT_INI, a process number with its origin and description.
void LinhasIcmsIpi::Cruzados::obrigacao(QByteArrayView l, int numero, const QString& reg, const QStringList& codigos,
                                         bool procNosDois)
{
    const QString guia = QStringLiteral(" (Guia Prático EFD ICMS/IPI, registro %1)").arg(reg);
    if (const QString cod = TextoGuia(l, 1); !codigos.contains(cod))
        falta(numero, reg, QStringLiteral("COD_OR \"%1\" fora da tabela do leiaute (%2)").arg(cod, codigos.join(u", ")) +
                               guia);
    if (const QString v = TextoGuia(l, 3); v.isEmpty() || !DataValida(v))
        falta(numero, reg, QStringLiteral("DT_VCTO \"%1\" não é uma data válida").arg(v) + guia);
    const QString mes = TextoGuia(l, 9);
    if (mes.size() != 6 || !Digitos(mes) || mes.left(2).toInt() < 1 || mes.left(2).toInt() > 12)
        falta(numero, reg, QStringLiteral("MES_REF \"%1\" não é um mês mmaaaa").arg(mes) + guia);
    else if (ini.isValid() && mes.mid(2).toInt() * 100 + mes.left(2).toInt() > ini.year() * 100 + ini.month())
        falta(numero, reg,
              QStringLiteral("MES_REF %1 depois da competência de DT_INI do 0000 (%2)")
                      .arg(mes, ini.toString(QStringLiteral("MMyyyy"))) +
                  guia);
    const bool proc = !TextoGuia(l, 5).isEmpty();
    const bool indicados = !TextoGuia(l, 6).isEmpty() && !TextoGuia(l, 7).isEmpty();
    if (proc && !indicados)
        falta(numero, reg, QStringLiteral("NUM_PROC \"%1\" sem IND_PROC e PROC").arg(TextoGuia(l, 5)) + guia);
    if (procNosDois && !proc && (!TextoGuia(l, 6).isEmpty() || !TextoGuia(l, 7).isEmpty()))
        falta(numero, reg, QStringLiteral("IND_PROC ou PROC sem NUM_PROC") + guia);
    if (const QString ind = TextoGuia(l, 6); !ind.isEmpty() && !QStringList{"0", "1", "2", "9"}.contains(ind))
        falta(numero, reg, QStringLiteral("IND_PROC \"%1\" fora da tabela do leiaute (0, 1, 2, 9)").arg(ind) + guia);
}

// A document an adjustment names (E113 under E111, E240 under E220): COD_PART, COD_MOD, SER, SUB,
// NUM_DOC, DT_DOC, COD_ITEM, VL_AJ_ITEM, CHV_DOCe (their forms, sizes and the number above zero
// are RegistrosEcf's). E113's participant empty for the CF-e SAT, BP-e and NFC-e (59, 63, 65),
// given for the others but the energy's (06, 66); 1923's empty for the NFC-e (65), given for the
// others (its field is "O"); an electronic document's key by its check digit, of the model, series
// and number the line gives.
void LinhasIcmsIpi::Cruzados::documentoDoAjuste(QByteArrayView l, int numero, const QString& reg)
{
    const QString guia = QStringLiteral(" (Guia Prático EFD ICMS/IPI, registro %1)").arg(reg);
    const QString modelo = TextoGuia(l, 2), part = TextoGuia(l, 1), num = TextoGuia(l, 5);
    const bool semParticipante = modelo == u"59" || modelo == u"63" || modelo == u"65";
    if (((reg == u"E113" && semParticipante) || (reg == u"1923" && modelo == u"65")) && !part.isEmpty())
        falta(numero, reg,
              QStringLiteral("COD_PART \"%1\" num documento de modelo %2: o guia o pede vazio").arg(part, modelo) + guia);
    else if (((reg == u"E113" && !semParticipante && modelo != u"06" && modelo != u"66") ||
              (reg == u"1923" && modelo != u"65")) &&
             part.isEmpty())
        falta(numero, reg, QStringLiteral("COD_PART vazio num documento de modelo %1: o guia o exige").arg(modelo) + guia);
    const QString chave = TextoGuia(l, 9);
    if (chave.isEmpty())
        return;
    if (!saida::ChaveDoModelo(chave, modelo))
        falta(numero, reg,
              QStringLiteral("CHV_DOCe \"%1\" não é uma chave do modelo %2 (dígito verificador ou modelo errado)")
                      .arg(chave, modelo) +
                  guia);
    else if (chave.mid(25, 9).toLongLong() != num.toLongLong() ||
             (!TextoGuia(l, 3).isEmpty() && chave.mid(22, 3).toInt() != TextoGuia(l, 3).toInt()))
        falta(numero, reg,
              QStringLiteral("CHV_DOCe \"%1\" de série %2 e número %3, não os da linha (SER %4, NUM_DOC %5)")
                      .arg(chave, chave.mid(22, 3), chave.mid(25, 9), TextoGuia(l, 3), num) +
                  guia);
}

// An apuração opened at its line: its fields from primeiroCampo to 14 in cents, legible only with
// every one of them and its period's dates.
LinhasIcmsIpi::Cruzados::GrupoApuracao LinhasIcmsIpi::Cruzados::abreApuracao(QByteArrayView l, int numero,
                                                                            int primeiroCampo, const Periodo& periodo,
                                                                            bool primeiro)
{
    GrupoApuracao g;
    g.linha = numero;
    g.periodo = periodo;
    g.primeiro = primeiro;
    for (int i = primeiroCampo; i <= 14; ++i) {
        const auto v = CentavosGuia(TextoGuia(l, i));
        g.legivel = g.legivel && v.has_value();
        g.c[size_t(i)] = v.value_or(0);
    }
    g.legivel = g.legivel && g.periodo.ini.isValid() && g.periodo.fim.isValid();
    return g;
}

// An adjustment of the open apuração (E111, E220): its COD_AJ_APUR from table 5.1.1, of 8 characters,
// the third the register's own and the fourth 0 to 5; its VL_AJ_APUR summed by the fourth. Returns
// that value (none where unreadable).
std::optional<qint64> LinhasIcmsIpi::Cruzados::ajusteDaApuracao(QByteArrayView l, int numero, const QString& reg,
                                                               QChar terceiro, const QString& pedeTerceiro,
                                                               const QString& pedeQuarto, GrupoApuracao* g)
{
    const QString codigo = TextoGuia(l, 1);
    const auto v = valor(l, 3);
    const QChar t3 = codigo.size() == 8 ? codigo[2] : QChar(), t4 = codigo.size() == 8 ? codigo[3] : QChar();
    if (codigo.size() != 8)
        falta(numero, reg,
              QStringLiteral("COD_AJ_APUR \"%1\" não tem os 8 caracteres da tabela 5.1.1 (Guia Prático EFD "
                             "ICMS/IPI, registro %2)")
                  .arg(codigo, reg));
    else if (t3 != terceiro)
        falta(numero, reg,
              QStringLiteral("COD_AJ_APUR \"%1\" de terceiro caractere %2: o Guia Prático EFD ICMS/IPI (registro "
                             "%3) pede %4")
                  .arg(codigo, t3, reg, pedeTerceiro));
    else if (t4 < u'0' || t4 > u'5')
        falta(numero, reg,
              QStringLiteral("COD_AJ_APUR \"%1\" de quarto caractere %2: o Guia Prático EFD ICMS/IPI (registro "
                             "%3) pede %4")
                  .arg(codigo, t4, reg, pedeQuarto));
    else if (g) {
        g->legivel = g->legivel && v.has_value();
        g->ajustes[size_t(t4.unicode() - u'0')] += v.value_or(0);
    }
    return v;
}

// An obligation of the open apuração (E116, E250): its VL_OR summed and counted.
void LinhasIcmsIpi::Cruzados::obrigacaoDaApuracao(QByteArrayView l, GrupoApuracao* g)
{
    if (!g)
        return;
    const auto v = valor(l, 2);
    g->legivel = g->legivel && v.has_value();
    g->obrigacoes += v.value_or(0);
    ++g->nObrigacoes;
}

// A field of the apuração the guide computes, against that computation (como, of value esperado);
// pede ends the fault with how the guide asks it.
void LinhasIcmsIpi::Cruzados::confereCampo(const GrupoApuracao& g, const QString& reg, int campo, const char* nome,
                                           qint64 esperado, const QString& como, const QString& pede)
{
    if (g.c[size_t(campo)] != esperado)
        falta(g.linha, reg,
              QStringLiteral("%1 %2 (campo %3) não é %4 (%5): o Guia Prático EFD ICMS/IPI (registro %6, campo %3) %7")
                  .arg(QLatin1String(nome), ReaisGuia(g.c[size_t(campo)]))
                  .arg(campo + 1, 2, 10, QChar('0'))
                  .arg(como, ReaisGuia(esperado), reg, pede));
}

void LinhasIcmsIpi::Cruzados::fechaE110()
{
    if (!e110)
        return;
    const GrupoE110 g = *e110;
    e110.reset();
    if (!g.legivel)
        return;
    const auto compara = [&](int campo, const char* nome, qint64 esperado, const QString& como) {
        confereCampo(g, QStringLiteral("E110"), campo, nome, esperado, como, QStringLiteral("o pede igual a essa soma"));
    };
    const auto e111 = [](const char* quarto) {
        return QStringLiteral("a soma dos VL_AJ_APUR dos seus E111 de código com o quarto caractere %1")
            .arg(QString::fromUtf8(quarto));
    };
    compara(3, "VL_TOT_AJ_DEBITOS", g.ajustes[0], e111("0 (outros débitos)"));
    compara(4, "VL_ESTORNOS_CRED", g.ajustes[1], e111("1 (estorno de créditos)"));
    compara(7, "VL_TOT_AJ_CREDITOS", g.ajustes[2], e111("2 (outros créditos)"));
    compara(8, "VL_ESTORNOS_DEB", g.ajustes[3], e111("3 (estorno de débitos)"));
    if (foraDaConta.isEmpty() && documentosLegiveis) {
        Proprio p;
        for (auto it = proprio.lower_bound(g.periodo.ini.toJulianDay());
             it != proprio.end() && it->first <= g.periodo.fim.toJulianDay(); ++it)
            p.soma(it->second);
        if (g.primeiro)
            p.soma(proprioExtemporaneo);
        const QString doPeriodo = QStringLiteral(" do período do E100 (%1 a %2)")
                                      .arg(g.periodo.ini.toString(QStringLiteral("ddMMyyyy")),
                                           g.periodo.fim.toString(QStringLiteral("ddMMyyyy")));
        compara(1, "VL_TOT_DEBITOS", p.debitos,
                QStringLiteral("a soma dos VL_ICMS das saídas com débito (C190, C490 e D190 de CFOP 5, 6 e 7 ou "
                               "1605, fora 5605 e os extemporâneos)") +
                    doPeriodo);
        compara(2, "VL_AJ_DEBITOS", p.ajDebitos,
                QStringLiteral("a soma dos VL_ICMS dos ajustes a débito dos documentos (C197 e D197 de código com o "
                               "terceiro caractere 3, 4 ou 5, fora os extemporâneos)") +
                    doPeriodo);
        compara(5, "VL_TOT_CREDITOS", p.creditos,
                QStringLiteral("a soma dos VL_ICMS das entradas com crédito (C190 e D190 de CFOP 1, 2 e 3 ou 5605, "
                               "fora 1605)") +
                    doPeriodo);
        compara(6, "VL_AJ_CREDITOS", p.ajCreditos,
                QStringLiteral("a soma dos VL_ICMS dos ajustes a crédito dos documentos (C197 e D197 de código com o "
                               "terceiro caractere 0, 1 ou 2)") +
                    doPeriodo);
        compara(11, "VL_TOT_DED", g.ajustes[4] + p.deducoes,
                QStringLiteral("a soma dos E111 de quarto caractere 4 (deduções) e dos C197 e D197 de terceiro "
                               "caractere 6") +
                    doPeriodo);
        compara(14, "DEB_ESP", g.ajustes[5] + p.debEsp,
                QStringLiteral("a soma dos E111 de quarto caractere 5 (débitos especiais), dos C197 e D197 de "
                               "terceiro caractere 7 e do ICMS dos documentos extemporâneos") +
                    doPeriodo);
    }
    // E116: what the period owes, one obligation or several.
    const qint64 deve = g.c[12] + g.c[14];
    if (g.nObrigacoes == 0 && deve > 0)
        falta(g.linha, QStringLiteral("E110"),
              QStringLiteral("VL_ICMS_RECOLHER %1 mais DEB_ESP %2 sem nenhum E116: o Guia Prático EFD ICMS/IPI "
                             "(registros E110, campo 13, e E116) pede a soma dos VL_OR dos E116 igual a essa soma (%3)")
                  .arg(ReaisGuia(g.c[12]), ReaisGuia(g.c[14]), ReaisGuia(deve)));
    else if (g.obrigacoes != deve)
        falta(g.linha, QStringLiteral("E110"),
              QStringLiteral("VL_ICMS_RECOLHER %1 mais DEB_ESP %2 (%3) não é a soma dos VL_OR dos seus %4 E116 (%5): o "
                             "Guia Prático EFD ICMS/IPI (registros E110, campo 13, e E116) os pede iguais")
                  .arg(ReaisGuia(g.c[12]), ReaisGuia(g.c[14]), ReaisGuia(deve))
                  .arg(g.nObrigacoes)
                  .arg(ReaisGuia(g.obrigacoes)));
}

void LinhasIcmsIpi::Cruzados::fechaE210()
{
    if (!e210)
        return;
    const GrupoE210 g = *e210;
    e210.reset();
    if (!g.legivel)
        return;
    const auto compara = [&](int campo, const char* nome, qint64 esperado, const QString& como) {
        confereCampo(g, QStringLiteral("E210"), campo, nome, esperado, como, QStringLiteral("o pede assim"));
    };
    const std::array<qint64, 15>& c = g.c;
    const qint64 debitos = c[7] + c[8] + c[9], creditos = c[2] + c[3] + c[4] + c[5] + c[6];
    const qint64 saldo = debitos - creditos;
    compara(10, "VL_SLD_DEV_ANT_ST", std::max<qint64>(saldo, 0),
            QStringLiteral("a retenção, os outros débitos e os ajustes a débito (08, 09, 10) menos os créditos (03 a "
                           "07), zero quando negativo"));
    compara(12, "VL_ICMS_RECOL_ST", std::max<qint64>(c[10] - c[11], 0),
            QStringLiteral("VL_SLD_DEV_ANT_ST menos VL_DEDUCOES_ST"));
    compara(13, "VL_SLD_CRED_ST_TRANSPORTAR", std::max<qint64>(-(saldo - c[11]), 0),
            QStringLiteral("o que os créditos e as deduções (03 a 07 e 12) passam dos débitos (08 a 10)"));
    compara(8, "VL_OUT_DEB_ST", g.ajustes[0] + g.ajustes[1],
            QStringLiteral("a soma dos VL_AJ_APUR dos seus E220 de quarto caractere 0 ou 1"));
    if (foraDaConta.isEmpty() && documentosLegiveis) {
        St s;
        if (const auto u = st.find(g.uf); u != st.end())
            for (auto it = u->second.lower_bound(g.periodo.ini.toJulianDay());
                 it != u->second.end() && it->first <= g.periodo.fim.toJulianDay(); ++it)
                s.soma(it->second);
        if (g.primeiro)
            if (const auto u = stExtemporaneo.find(g.uf); u != stExtemporaneo.end())
                s.soma(u->second);
        const QString daUf = QStringLiteral(" dos documentos de %1 do período do E200 (%2 a %3)")
                                 .arg(g.uf, g.periodo.ini.toString(QStringLiteral("ddMMyyyy")),
                                      g.periodo.fim.toString(QStringLiteral("ddMMyyyy")));
        compara(3, "VL_DEVOL_ST", s.devolucao,
                QStringLiteral("a soma dos VL_ICMS_ST dos C190 de CFOP de devolução (1410, 1411, 1414, 1415, 1660 a "
                               "1662 e os 2...)") +
                    daUf);
        compara(4, "VL_RESSARC_ST", s.ressarcimento,
                QStringLiteral("a soma dos VL_ICMS_ST dos C190 de CFOP 1603 e 2603") + daUf);
        compara(5, "VL_OUT_CRED_ST", g.ajustes[2] + g.ajustes[3] + s.outrosCreditos,
                QStringLiteral("a soma dos E220 de quarto caractere 2 ou 3 e dos VL_ICMS_ST dos C190 das demais "
                               "entradas (CFOP 1 e 2)") +
                    daUf);
        compara(6, "VL_AJ_CREDITOS_ST", s.ajCreditos,
                QStringLiteral("a soma dos VL_ICMS dos C197 e D197 de terceiro caractere 0, 1 ou 2 e quarto 1") + daUf);
        compara(7, "VL_RETENCAO_ST", s.retencao,
                QStringLiteral("a soma dos VL_ICMS_ST dos C190 de saída (CFOP 5 e 6)") + daUf);
        compara(9, "VL_AJ_DEBITOS_ST", s.ajDebitos,
                QStringLiteral("a soma dos VL_ICMS dos C197 e D197 de terceiro caractere 3, 4 ou 5 e quarto 1, fora os "
                               "extemporâneos") +
                    daUf);
        compara(11, "VL_DEDUCOES_ST", g.ajustes[4] + s.deducoes,
                QStringLiteral("a soma dos E220 de quarto caractere 4 e dos C197 e D197 de terceiro caractere 6 e "
                               "quarto 1") +
                    daUf);
        compara(14, "DEB_ESP_ST", g.ajustes[5] + s.debEsp,
                QStringLiteral("a soma dos E220 de quarto caractere 5, dos C197 e D197 de terceiro caractere 7 e "
                               "quarto 1 e do ICMS ST dos documentos extemporâneos") +
                    daUf);
    }
    const qint64 deve = c[12] + c[14];
    if (g.obrigacoes != deve)
        falta(g.linha, QStringLiteral("E210"),
              QStringLiteral("VL_ICMS_RECOL_ST %1 mais DEB_ESP_ST %2 (%3) não é a soma dos VL_OR dos seus %4 E250 (%5): "
                             "o Guia Prático EFD ICMS/IPI (registros E210, campo 13, e E250) os pede iguais")
                  .arg(ReaisGuia(c[12]), ReaisGuia(c[14]), ReaisGuia(deve))
                  .arg(g.nObrigacoes)
                  .arg(ReaisGuia(g.obrigacoes)));
}

void LinhasIcmsIpi::Cruzados::fechaC405()
{
    if (!c405)
        return;
    const GrupoC405 g = *c405;
    c405.reset();
    if (g.legivel && g.bruta != g.soma)
        falta(g.linha, QStringLiteral("C405"),
              QStringLiteral("VL_BRT %1 não é a soma dos VLR_ACUM_TOT dos seus totalizadores de venda C420 (%2): o "
                             "Guia Prático EFD ICMS/IPI (registro C405, campo 07) pede a venda bruta igual a essa "
                             "soma (os totalizadores de não incidência fiscal, descontos, acréscimos e cancelamentos "
                             "fora dela)")
                  .arg(ReaisGuia(g.bruta), ReaisGuia(g.soma)));
}

void LinhasIcmsIpi::Cruzados::linha(QByteArrayView l, int numero)
{
    const qsizetype fimReg = l.indexOf('|', 1);
    if (fimReg != 5)
        return;
    const QByteArrayView reg = l.sliced(1, 4);
    // A year of coupons has millions of C460, C470 and C425: under a reduction Z they sum into
    // nothing and close nothing but a group that a well-ordered file has not open among them.
    if (reg.front() == 'C' && reg.at(1) == '4' && !e110 && !e210 && k001 == 0 &&
        (reg == "C460" || reg == "C470" || reg == "C425" || reg == "C465" || reg == "C410"))
        return;
    // The name as text only for the lines read further.
    const auto nome = [reg] { return QString::fromLatin1(reg); };
    // The groups a line out of their children closes.
    if (e110 && reg != "E111" && reg != "E112" && reg != "E113" && reg != "E115" && reg != "E116")
        fechaE110();
    if (e210 && reg != "E220" && reg != "E230" && reg != "E240" && reg != "E250")
        fechaE210();
    if (c405 && reg != "C410" && reg != "C420" && reg != "C425" && reg != "C460" && reg != "C465" && reg != "C470" &&
        reg != "C490")
        fechaC405();
    if (k001 > 0 && reg != "K010") {
        falta(k001, QStringLiteral("K001"),
              QStringLiteral("IND_MOV 0 (bloco com dados) sem o K010 logo depois: o Guia Prático EFD ICMS/IPI "
                             "(registro K010) o pede a partir do leiaute %1 (períodos de 2023) sempre que o K001 diz que "
                             "o bloco tem dados, com o tipo de leiaute adotado")
                  .arg(QLatin1String(kVersaoK010)));
        k001 = 0;
    }
    if (foraDaConta.isEmpty() && DocumentoForaDaConta(reg))
        foraDaConta = QStringLiteral("%1 (linha %2)").arg(nome()).arg(numero);
    const char bloco = reg.front();
    if (bloco == '1')
        bloco1.insert(nome());

    if (reg == "0000") {
        QStringList antes = std::move(faltas);
        const bool bloco = soBlocoK;
        *this = Cruzados();
        faltas = std::move(antes);
        soBlocoK = bloco;
        versao = TextoGuia(l, 1);
        ini = DiaGuia(l, 3);
        fim = DiaGuia(l, 4);
        uf = TextoGuia(l, 8);
        industrial = TextoGuia(l, 14) == u"0";
    } else if (reg == "E500") {
        e500 = true;
    } else if (reg == "0150") {
        const QString mun = TextoGuia(l, 7);
        if (mun.size() == 7)
            ufDe.insert(TextoGuia(l, 1), tabibge::SiglaUF(mun.left(2)));
    } else if (reg == "0200") {
        unidadeInventario.insert(TextoGuia(l, 1), TextoGuia(l, 5));
    } else if (reg == "C100") {
        abreDocumento(l, numero, 5, 3, 10, 9);
    } else if (reg == "D100") {
        abreDocumento(l, numero, 5, 3, 11, 10);
    } else if (reg == "C190") {
        analitico(l, numero, reg, true);
    } else if (reg == "D190") {
        analitico(l, numero, reg, false);
    } else if (reg == "C197" || reg == "D197") {
        ajusteDocumento(l, numero, nome());
    } else if (reg == "C400") {
        dia = {};
    } else if (reg == "C405") {
        abreDocumento(l, numero, 0, 0, 1, 0);
        const auto bruta = valor(l, 6), gt = valor(l, 5);
        c405 = GrupoC405{numero, bruta.value_or(0), 0, bruta.has_value()};
        if (bruta && gt && *gt < *bruta)
            falta(numero, nome(),
                  QStringLiteral("GT_FIN %1 menor que VL_BRT %2: o Guia Prático EFD ICMS/IPI (registro C405, campo 06) "
                                 "pede o grande total final igual ou maior que a venda bruta")
                      .arg(ReaisGuia(*gt), ReaisGuia(*bruta)));
    } else if (reg == "C420") {
        if (c405 && TotalizadorDeVenda(TextoGuia(l, 1))) {
            const auto v = valor(l, 2);
            c405->legivel = c405->legivel && v.has_value();
            c405->soma += v.value_or(0);
        }
    } else if (reg == "C490") {
        analitico(l, numero, reg, false);
    } else if (reg == "E100") {
        e100 = Periodo{DiaGuia(l, 1), DiaGuia(l, 2), numero};
        e100s.push_back(e100);
    } else if (reg == "E110") {
        e110 = abreApuracao(l, numero, 1, e100, primeiroE100);
        primeiroE100 = false;
    } else if (reg == "E111") {
        ajusteDaApuracao(l, numero, nome(), u'0', QStringLiteral("0, o ajuste do ICMS próprio (o da ST vai no E220)"),
                         QStringLiteral("0 a 5 (outros débitos, estorno de créditos, outros créditos, estorno de "
                                        "débitos, deduções, débitos especiais)"),
                         e110 ? &*e110 : nullptr);
    } else if (reg == "E113" || reg == "E240" || reg == "E531" || reg == "1923") {
        documentoDoAjuste(l, numero, nome());
    } else if (reg == "E112" || reg == "E230" || reg == "1922") {
        if (const QString ind = TextoGuia(l, 3); !ind.isEmpty() && ind != u"0" && ind != u"1" && ind != u"2" && ind != u"9")
            falta(numero, nome(),
                  QStringLiteral("IND_PROC \"%1\" fora da tabela do leiaute (0, 1, 2, 9) (Guia Prático EFD ICMS/IPI, "
                                 "registro %2)")
                      .arg(ind, nome()));
    } else if (reg == "E116" || reg == "1926") {
        obrigacao(l, numero, nome(), {"000", "003", "004", "005", "006", "090"}, false);
        obrigacaoDaApuracao(l, e110 ? &*e110 : nullptr);
    } else if (reg == "E200") {
        ufE200 = TextoGuia(l, 1);
        e200 = Periodo{DiaGuia(l, 2), DiaGuia(l, 3), numero};
        primeiroDaUf = !e200s.count(ufE200);
        e200s[ufE200].push_back(e200);
        static const QStringList ufs = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                        "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
        if (!ufs.contains(ufE200))
            falta(numero, nome(), QStringLiteral("UF \"%1\" fora da tabela de UF (Guia Prático EFD ICMS/IPI, registro E200)")
                                 .arg(ufE200));
        const auto texto = [](const QDate& d) { return d.toString(QStringLiteral("ddMMyyyy")); };
        if (e200.ini.isValid() && ini.isValid() && (e200.ini < ini || e200.ini > fim))
            falta(numero, nome(),
                  QStringLiteral("DT_INI %1 fora do período do 0000 (%2 a %3): o Guia Prático EFD ICMS/IPI (registro "
                                 "E200) pede a apuração da ST dentro do período do arquivo")
                      .arg(texto(e200.ini), texto(ini), texto(fim)));
        if (e200.fim.isValid() && ini.isValid() && (e200.fim < ini || e200.fim > fim))
            falta(numero, nome(),
                  QStringLiteral("DT_FIN %1 fora do período do 0000 (%2 a %3): o Guia Prático EFD ICMS/IPI (registro "
                                 "E200) pede a apuração da ST dentro do período do arquivo")
                      .arg(texto(e200.fim), texto(ini), texto(fim)));
        if (e200.ini.isValid() && e200.fim.isValid() && e200.ini > e200.fim)
            falta(numero, nome(), QStringLiteral("DT_INI %1 depois de DT_FIN %2 (Guia Prático EFD ICMS/IPI, registro E200)")
                                 .arg(texto(e200.ini), texto(e200.fim)));
    } else if (reg == "E210") {
        if (const QString ind = TextoGuia(l, 1); ind != u"0" && ind != u"1")
            falta(numero, nome(),
                  QStringLiteral("IND_MOV_ST \"%1\" fora da tabela do leiaute (0, 1) (Guia Prático EFD ICMS/IPI, "
                                 "registro E210)")
                      .arg(ind));
        e210 = GrupoE210{abreApuracao(l, numero, 2, e200, primeiroDaUf), ufE200};
    } else if (reg == "E220") {
        const auto v = ajusteDaApuracao(l, numero, nome(), u'1', QStringLiteral("1, o ajuste do ICMS ST"),
                                        QStringLiteral("0 a 5"), e210 ? &*e210 : nullptr);
        if (v && *v == 0)
            falta(numero, nome(),
                  QStringLiteral("VL_AJ_APUR 0: o Guia Prático EFD ICMS/IPI (registro E220, campo 04) o pede maior "
                                 "que zero"));
    } else if (reg == "E250") {
        obrigacao(l, numero, nome(), {"001", "002", "006", "999"}, true);
        obrigacaoDaApuracao(l, e210 ? &*e210 : nullptr);
    } else if (reg == "1010") {
        linha1010 = numero;
        indicadores1010.clear();
        for (int i = 1; i <= int(std::size(kIndicadoresBloco1)); ++i)
            indicadores1010 << TextoGuia(l, i);
    } else if (reg == "K001") {
        tipoLeiauteK.clear();
        if (TextoGuia(l, 1) == u"0" && versao >= QLatin1String(kVersaoK010))
            k001 = numero;
    } else if (reg == "K010") {
        k001 = 0;
        tipoLeiauteK = TextoGuia(l, 1);
        if (!versao.isEmpty() && versao < QLatin1String(kVersaoK010))
            falta(numero, nome(),
                  QStringLiteral("K010 no leiaute %1: o registro existe a partir do leiaute %2 (períodos de 2023) "
                                 "(Guia Prático EFD ICMS/IPI, registro K010)")
                      .arg(versao, QLatin1String(kVersaoK010)));
        if (tipoLeiauteK != u"0" && tipoLeiauteK != u"1" && tipoLeiauteK != u"2")
            falta(numero, nome(),
                  QStringLiteral("IND_TP_LEIAUTE \"%1\" fora da tabela do leiaute (0 simplificado, 1 completo, 2 "
                                 "restrito aos saldos de estoque) (Guia Prático EFD ICMS/IPI, registro K010)")
                      .arg(tipoLeiauteK));
    } else if (bloco == 'K') {
        if (tipoLeiauteK == u"2" && reg != "K100" && reg != "K200" && reg != "K280" && reg != "K990")
            falta(numero, nome(),
                  QStringLiteral("registro %1 num bloco K de IND_TP_LEIAUTE 2 (leiaute restrito aos saldos de "
                                 "estoque): o Guia Prático EFD ICMS/IPI (registro K010) o limita ao K100, ao K200 e ao "
                                 "K280")
                      .arg(nome()));
        if (reg == "K100")
            k100s.push_back(Periodo{DiaGuia(l, 1), DiaGuia(l, 2), numero});
        else if (reg == "K280") {
            const QDate estoque = DiaGuia(l, 1);
            if (estoque.isValid() && ini.isValid() && estoque >= ini)
                falta(numero, nome(),
                      QStringLiteral("DT_EST %1 não é anterior a DT_INI do 0000 (%2): o Guia Prático EFD ICMS/IPI "
                                     "(registro K280, campo 02) corrige o estoque de um período anterior")
                          .arg(estoque.toString(QStringLiteral("ddMMyyyy")), ini.toString(QStringLiteral("ddMMyyyy"))));
            if (!TextoGuia(l, 3).isEmpty() == !TextoGuia(l, 4).isEmpty())
                falta(numero, nome(),
                      QStringLiteral("QTD_COR_POS \"%1\" e QTD_COR_NEG \"%2\": o Guia Prático EFD ICMS/IPI (registro "
                                     "K280) pede um dos dois, e só um")
                          .arg(TextoGuia(l, 3), TextoGuia(l, 4)));
            const QString ind = TextoGuia(l, 5);
            if (ind != u"0" && ind != u"1" && ind != u"2")
                falta(numero, nome(), QStringLiteral("IND_EST \"%1\" fora da tabela do leiaute (0, 1, 2)").arg(ind));
            else if (ind != u"0" && TextoGuia(l, 6).isEmpty())
                falta(numero, nome(),
                      QStringLiteral("IND_EST %1 sem o participante (COD_PART): o Guia Prático EFD ICMS/IPI (registro "
                                     "K280, campo 07) o pede")
                          .arg(ind));
        }
    }
}

void LinhasIcmsIpi::Cruzados::termina()
{
    fechaE110();
    fechaE210();
    fechaC405();
    if (k001 > 0) {
        falta(k001, QStringLiteral("K001"),
              QStringLiteral("IND_MOV 0 (bloco com dados) sem o K010 logo depois: o Guia Prático EFD ICMS/IPI "
                             "(registro K010) o pede a partir do leiaute %1")
                  .arg(QLatin1String(kVersaoK010)));
        k001 = 0;
    }
    faltas << CobrePeriodo(e100s, ini, fim, QStringLiteral("E100"), QStringLiteral("registro E100"));
    for (const auto& [estado, ps] : e200s)
        faltas << CobrePeriodo(ps, ini, fim, QStringLiteral("E200"),
                               QStringLiteral("registro E200, para cada UF (aqui %1)").arg(estado));
    faltas << CobrePeriodo(k100s, ini, fim, QStringLiteral("K100"), QStringLiteral("registro K100"));
    // An industrial establishment's file has its IPI ledger (E001's rule).
    if (industrial && !e500 && !soBlocoK)
        falta(1, QStringLiteral("0000"),
              QStringLiteral("IND_ATIV 0 (industrial ou equiparado) sem o E500: o Guia Prático EFD ICMS/IPI (registro "
                             "E001) pede o período de apuração do IPI e os seus registros filhos"));
    // A state whose documents carry ST has its ledger (E200), as the guide's E200 asks.
    if (foraDaConta.isEmpty())
        for (const auto& [estado, onde] : ufsComSt)
            if (!e200s.count(estado))
                falta(onde.first, onde.second,
                      QStringLiteral("ICMS ST de %1 num documento e nenhum E200 de %1: o Guia Prático EFD ICMS/IPI "
                                     "(registro E200) o pede para a UF cujos documentos somam ICMS ST ou têm ajuste "
                                     "da ST")
                          .arg(estado));
    // Each "S" of 1010 obliges its register.
    for (int i = 0; i < indicadores1010.size(); ++i)
        if (indicadores1010[i] == u"S" && !bloco1.contains(QLatin1String(kRegistrosBloco1[i])))
            falta(linha1010, QStringLiteral("1010"),
                  QStringLiteral("%1 S sem nenhum registro %2 no arquivo: o Guia Prático EFD ICMS/IPI (registro 1010) "
                                 "obriga o registro de cada indicador S")
                      .arg(QLatin1String(kIndicadoresBloco1[i]), QLatin1String(kRegistrosBloco1[i])));
}

LinhasIcmsIpi::LinhasIcmsIpi()
    : cruzados_(std::make_unique<Cruzados>()), apuracao_(std::make_unique<ApuracaoIpiEBloco1>())
{
}
LinhasIcmsIpi::~LinhasIcmsIpi() = default;

QStringList LinhasIcmsIpi::fechaInventario()
{
    QStringList item = fechaItem();
    const Inventario i = *inventario_;
    inventario_.reset();
    // The guide (registro H005, VL_INV): the value of the inventory is the sum of VL_ITEM of its
    // H010 lines.
    if (!i.legivel || i.soma == i.centavos)
        return item;
    return item + QStringList{QString("linha %1 H005: VL_INV %2 não é a soma dos VL_ITEM dos seus %3 registro(s) H010 (%4): o Guia "
                    "Prático EFD ICMS/IPI (registro H005) pede o valor do inventário igual a essa soma")
                .arg(i.linha)
                .arg(i.valor)
                .arg(i.itens)
                .arg(ReaisGuia(i.soma))};
}

QStringList LinhasIcmsIpi::termina()
{
    QStringList faltas = inventario_ ? fechaInventario() : QStringList();
    cruzados_->termina();
    return faltas + std::exchange(cruzados_->faltas, {}) + apuracao_->termina() + cupons_.termina();
}

// An item of the open inventory (H010) or its complements (H020, H030), by the guide's registers:
// the item's value summed; no item in an inventory of VL_INV 0; the owner's indicator and its
// party; the item's unit the UNID_INV of its 0200; H020 only with MOT_INV 02 to 05, H030 only and
// always with 06.
QStringList LinhasIcmsIpi::itemDoInventario(QByteArrayView linha, int numero)
{
    QStringList faltas;
    Inventario& inv = *inventario_;
    const auto falta = [&](const char* reg, const QString& texto) {
        faltas << QStringLiteral("linha %1 %2: ").arg(numero).arg(QLatin1String(reg)) + texto;
    };
    if (linha.startsWith("|H010|")) {
        faltas << fechaItem();
        const auto valor = CentavosGuia(TextoGuia(linha, 5));
        inv.legivel = inv.legivel && valor.has_value();
        inv.soma += valor.value_or(0);
        ++inv.itens;
        inv.item = numero;
        inv.h030 = false;
        if (inv.centavos == 0)
            falta("H010", QStringLiteral("item de um inventário de VL_INV 0 (linha %1): o Guia Prático EFD ICMS/IPI "
                                         "(registro H010) não o admite")
                              .arg(inv.linha));
        const QString prop = TextoGuia(linha, 6);
        if (prop != u"0" && prop != u"1" && prop != u"2")
            falta("H010", QStringLiteral("IND_PROP \"%1\" fora da tabela do leiaute (0, 1, 2) (Guia Prático EFD "
                                         "ICMS/IPI, registro H010)")
                              .arg(prop));
        else if (prop != u"0" && TextoGuia(linha, 7).isEmpty())
            falta("H010", QStringLiteral("IND_PROP %1 sem o participante (COD_PART): o Guia Prático EFD ICMS/IPI "
                                         "(registro H010, campo 08) o pede")
                              .arg(prop));
        const QString item = TextoGuia(linha, 1), unid = TextoGuia(linha, 2);
        if (const auto u = cruzados_->unidadeInventario.constFind(item);
            u != cruzados_->unidadeInventario.constEnd() && *u != unid)
            falta("H010", QStringLiteral("UNID \"%1\" não é a UNID_INV \"%2\" do 0200 do item %3: o Guia Prático EFD "
                                         "ICMS/IPI (registro H010, campo 03) pede a unidade do inventário do item")
                              .arg(unid, *u, item));
    } else if (linha.startsWith("|H020|")) {
        if (inv.motivo < u"02" || inv.motivo > u"05")
            falta("H020", QStringLiteral("num inventário de MOT_INV %1 (linha %2): o Guia Prático EFD ICMS/IPI (registro "
                                         "H020) o pede só com MOT_INV 02 a 05")
                              .arg(inv.motivo)
                              .arg(inv.linha));
        else if (inv.centavos == 0)
            falta("H020", QStringLiteral("num inventário de VL_INV 0 (linha %1): o Guia Prático EFD ICMS/IPI (registro "
                                         "H020) não o admite")
                              .arg(inv.linha));
    } else if (linha.startsWith("|H030|")) {
        inv.h030 = true;
        if (inv.motivo != u"06")
            falta("H030", QStringLiteral("num inventário de MOT_INV %1 (linha %2): o Guia Prático EFD ICMS/IPI (registro "
                                         "H030) o pede só com MOT_INV 06")
                              .arg(inv.motivo)
                              .arg(inv.linha));
    }
    return faltas;
}

QStringList LinhasIcmsIpi::fechaItem()
{
    Inventario& inv = *inventario_;
    const int item = std::exchange(inv.item, 0);
    if (item == 0 || inv.motivo != u"06" || inv.h030)
        return {};
    return {QStringLiteral("linha %1 H010: item sem o seu H030 num inventário de MOT_INV 06 (linha %2): o Guia Prático "
                           "EFD ICMS/IPI (registro H030) o pede de cada item com esse motivo")
                .arg(item)
                .arg(inv.linha)};
}

QStringList LinhasIcmsIpi::confere(QByteArrayView linha, int numero)
{
    // The inventory's items follow it (H010, each with its H020 and H030): any other line closes it.
    QStringList fechados;
    if (inventario_) {
        if (linha.startsWith("|H010|") || linha.startsWith("|H020|") || linha.startsWith("|H030|"))
            fechados = itemDoInventario(linha, numero);
        else
            fechados = fechaInventario();
    }
    cruzados_->linha(linha, numero);
    if (!cruzados_->faltas.isEmpty())
        fechados += std::exchange(cruzados_->faltas, {});
    fechados += apuracao_->linha(linha, numero);
    fechados += cupons_.linha(linha, numero);
    return fechados + confereLinha(linha, numero);
}

QStringList LinhasIcmsIpi::confereLinha(QByteArrayView linha, int numero)
{
    // A year of coupons runs to millions of lines: only the registers of the tables, 0000 and a
    // line with a field over the general size are read further.
    const qsizetype fim = linha.indexOf('|', 1);
    const QByteArrayView reg = fim > 1 ? linha.sliced(1, fim - 1) : QByteArrayView();
    const QString nome = QString::fromLatin1(reg);
    const auto ecf = RegistrosEcf().constFind(nome);
    if (reg != "0000" && ecf == RegistrosEcf().cend() && !TamanhosIcmsIpi().contains(nome)) {
        qsizetype maior = 0, de = 0;
        for (qsizetype ate; (ate = linha.indexOf('|', de + 1)) > 0; de = ate)
            maior = std::max(maior, ate - de - 1);
        // The extended printer-document item ends in a field with no bar after it.
        maior = std::max(maior, linha.size() - de - 1);
        if (maior <= kTextoPadrao)
            return {};
    }
    QByteArray inteira = linha.toByteArray();
    if (!inteira.endsWith('|'))
        inteira += '|';
    Verificador v;
    QList<Linha> ls = v.separa(inteira + "\r\n");
    if (ls.size() != 1)
        return {};
    Linha& l = ls.first();
    l.numero = numero;
    v.erros.clear();
    if (l.reg == "0000") {
        // The block K file's opening, rule by rule.
        v.formas(l, FormaBlocoK("0000"), ObrigatoriosBlocoK("0000"), TamanhosIcmsIpi());
        v.aberturaIcmsIpi(l);
        inicio_ = Data(l.campo(3));
        fim_ = Data(l.campo(4));
        // Kept past the line: a copy of the field's text, not a view into the line's.
        versao_ = QString(l.campo(1).constData(), l.campo(1).size());
        reducao_ = {};
        return v.erros;
    }
    if (ecf == RegistrosEcf().cend()) {
        v.tamanhos(l, TamanhosIcmsIpi());
        return v.erros;
    }
    QString forma = QString::fromLatin1(ecf->forma), obrigatorios = QString::fromLatin1(ecf->obrigatorios);
    if (l.reg == "1010") {
        // As many indicators as the file's layout has, no more and no fewer; each one required
        // (named below).
        const int indicadores = IndicadoresBloco1(versao_);
        if (l.n - 1 != indicadores) {
            v.erro(l, QString("%1 indicadores, o leiaute %2 (COD_VER do 0000) tem %3 (IND_EXP a %4): o Guia Prático "
                              "EFD ICMS/IPI (registro 1010) pede todos, cada um S ou N")
                          .arg(l.n - 1)
                          .arg(versao_.isEmpty() ? QStringLiteral("sem versão") : versao_)
                          .arg(indicadores)
                          .arg(QString::fromLatin1(indicadores == 9    ? "IND_AER"
                                                   : indicadores == 12 ? "IND_GIAF4"
                                                                       : "IND_REST_RESSARC_COMPL_ICMS")));
            return v.erros;
        }
        forma = QString(indicadores, u'C');
        obrigatorios = QString(indicadores, u'N');
    } else if (l.reg == "1391") {
        // 16 fields up to OBS, 19 up to QTD_RESIDUO, 22 with the residue's three kinds: each the
        // layout of some version; the rules of the fields a line has are the same.
        for (const int campos : {16, 19})
            if (l.n - 1 == campos) {
                forma.truncate(campos);
                obrigatorios.truncate(campos);
            }
    }
    // The extended C470 carries the rework's fields after the guide's.
    const bool estendido = l.reg == "C470";
    v.formas(l, forma, obrigatorios, TamanhosIcmsIpi(), estendido);
    if (l.reg == "C470")
        v.tamanhos(l, TamanhosIcmsIpi(), forma.size() + 1);
    // One of another count of fields is named once, as the line's fault.
    if (estendido ? l.n - 1 < forma.size() : l.n - 1 != forma.size())
        return v.erros;
    for (const ContadorEcf& c : kContadoresEcf) {
        if (l.reg != c.reg)
            continue;
        const QString x = l.campo(c.campo);
        if (x.isEmpty() || !Digitos(x))
            continue;
        if (x.size() > c.digitos)
            v.erro(l, QString("%1 \"%2\" com mais de %3 dígitos (Guia Prático EFD ICMS/IPI, registro %4)")
                          .arg(c.nome, x)
                          .arg(c.digitos)
                          .arg(l.reg));
        else if (c.positivo && x.toLongLong() == 0)
            v.erro(l, QString("%1 \"%2\": o Guia Prático EFD ICMS/IPI (registro %3) pede um valor maior que 0")
                          .arg(c.nome, x, l.reg));
    }
    const auto cfopDeSaidaInterna = [&](int campo) {
        const QString cfop = l.campo(campo);
        if (!cfop.isEmpty() && !cfop.startsWith(u'5'))
            v.erro(l, QString("CFOP \"%1\" não começa por 5: o Guia Prático EFD ICMS/IPI (registro %2) só admite as "
                              "saídas internas do equipamento emissor de cupom fiscal")
                          .arg(cfop, l.reg));
    };
    if (l.reg == "C400") {
        v.dominio(l, 1, "COD_MOD", {"02", "2D", "60"});
    } else if (l.reg == "C405") {
        // The guide bounds the reduction Z's day by the period's end only.
        const QDate dia = Data(l.campo(1));
        if (dia.isValid() && fim_.isValid() && dia > fim_)
            v.erro(l, QString("DT_DOC %1 depois de DT_FIN do 0000 (%2): o Guia Prático EFD ICMS/IPI (registro C405) "
                              "pede a data da redução Z no período do arquivo")
                          .arg(l.campo(1), fim_.toString("ddMMyyyy")));
        reducao_ = dia;
    } else if (l.reg == "C460") {
        v.dominio(l, 1, "COD_MOD", {"02", "2D", "60"});
        v.dominio(l, 2, "COD_SIT", {"00", "01", "02"});
        const QString sit = l.campo(2);
        // A cancelled document carries its model, situation and number; a regular one its day
        // and value too.
        if (sit == "00" || sit == "01")
            for (const auto& [campo, nomeCampo] : {std::pair{4, "DT_DOC"}, std::pair{5, "VL_DOC"}})
                if (l.campo(campo).isEmpty())
                    v.erro(l, QString("%1 vazio num documento de situação %2 (Guia Prático EFD ICMS/IPI, registro "
                                      "C460)")
                                  .arg(nomeCampo, sit));
        // The coupon is of the reduction's day, or of the next one when it was issued after
        // midnight, before the reduction Z (the guide's exception).
        const QDate dia = Data(l.campo(4));
        if (dia.isValid() && reducao_.isValid() && dia != reducao_ && dia != reducao_.addDays(1))
            v.erro(l, QString("DT_DOC %1 não é o dia da redução Z do C405 (%2) nem o seguinte: o Guia Prático EFD "
                              "ICMS/IPI (registro C460) pede a data do movimento da redução")
                          .arg(l.campo(4), reducao_.toString("ddMMyyyy")));
        // The buyer's CPF or CNPJ, by its check digits.
        if (const QString doc = l.campo(8); !doc.isEmpty() && Digitos(doc)) {
            if (doc.size() == 11 || doc.size() == 14)
                v.documento(l, 8, doc.size() == 11);
            else
                v.erro(l, QString("CPF_CNPJ \"%1\" não é um CPF (11 dígitos) nem um CNPJ (14 dígitos)").arg(doc));
        }
    } else if (l.reg == "C470") {
        cfopDeSaidaInterna(7);
    } else if (l.reg == "C490") {
        cfopDeSaidaInterna(2);
    } else if (l.reg == "E100") {
        // The guide: DT_INI and DT_FIN within 0000's period, DT_FIN not before DT_INI.
        const QDate ini = Data(l.campo(1)), fim = Data(l.campo(2));
        if (ini.isValid() && inicio_.isValid() && ini < inicio_)
            v.erro(l, QString("DT_INI %1 antes de DT_INI do 0000 (%2): o Guia Prático EFD ICMS/IPI (registro E100) "
                              "pede o período da apuração dentro do período do arquivo")
                          .arg(l.campo(1), inicio_.toString("ddMMyyyy")));
        if (fim.isValid() && fim_.isValid() && fim > fim_)
            v.erro(l, QString("DT_FIN %1 depois de DT_FIN do 0000 (%2): o Guia Prático EFD ICMS/IPI (registro E100) "
                              "pede o período da apuração dentro do período do arquivo")
                          .arg(l.campo(2), fim_.toString("ddMMyyyy")));
        if (ini.isValid() && fim.isValid() && ini > fim)
            v.erro(l, QString("DT_INI %1 depois de DT_FIN %2 (Guia Prático EFD ICMS/IPI, registro E100)")
                          .arg(l.campo(1), l.campo(2)));
    } else if (l.reg == "E110") {
        // The guide's computed fields (registro E110), each from the amounts it names:
        // - 11 VL_SLD_APURADO: the debits (VL_TOT_DEBITOS + VL_AJ_DEBITOS + VL_TOT_AJ_DEBITOS +
        //   VL_ESTORNOS_CRED) less the credits (VL_TOT_CREDITOS + VL_AJ_CREDITOS +
        //   VL_TOT_AJ_CREDITOS + VL_ESTORNOS_DEB + VL_SLD_CREDOR_ANT) when that is not negative,
        //   zero otherwise;
        // - 13 VL_ICMS_RECOLHER: VL_SLD_APURADO less VL_TOT_DED, zero when that is negative;
        // - 14 VL_SLD_CREDOR_TRANSPORTAR: what the balance has negative (the credits over the
        //   debits) plus what the deductions exceed VL_SLD_APURADO by.
        std::array<qint64, 15> c{};
        bool legivel = true;
        for (int i = 1; i <= 14 && legivel; ++i) {
            const auto x = CentavosGuia(l.campo(i));
            legivel = x.has_value();
            c[size_t(i)] = x.value_or(0);
        }
        if (legivel) {
            const qint64 saldo = c[1] + c[2] + c[3] + c[4] - (c[5] + c[6] + c[7] + c[8] + c[9]);
            const qint64 apurado = std::max<qint64>(saldo, 0);
            const qint64 recolher = std::max<qint64>(c[10] - c[11], 0);
            const qint64 transportar = std::max<qint64>(-saldo, 0) + std::max<qint64>(c[11] - c[10], 0);
            const auto compara = [&](int campo, const char* nome, qint64 esperado, const QString& como) {
                if (c[size_t(campo)] != esperado)
                    v.erro(l, QString("%1 %2 (campo %3) não é %4 (%5): o Guia Prático EFD ICMS/IPI (registro E110) o "
                                      "calcula dos outros campos")
                                  .arg(QLatin1String(nome), l.campo(campo))
                                  .arg(campo + 1, 2, 10, QChar('0'))
                                  .arg(como, ReaisGuia(esperado)));
            };
            compara(10, "VL_SLD_APURADO", apurado,
                    saldo >= 0 ? QStringLiteral("o saldo dos débitos menos os créditos")
                               : QStringLiteral("zero, com os créditos acima dos débitos"));
            compara(12, "VL_ICMS_RECOLHER", recolher,
                    c[10] >= c[11] ? QStringLiteral("VL_SLD_APURADO menos VL_TOT_DED")
                                   : QStringLiteral("zero, com VL_TOT_DED acima de VL_SLD_APURADO"));
            compara(13, "VL_SLD_CREDOR_TRANSPORTAR", transportar,
                    QStringLiteral("o saldo credor do período mais as deduções acima de VL_SLD_APURADO"));
        }
    } else if (l.reg == "H005") {
        if (const auto valor = CentavosGuia(l.campo(2))) {
            Inventario inv;
            inv.linha = numero;
            inv.valor = QString(l.campo(2).constData(), l.campo(2).size());
            inv.centavos = *valor;
            inv.motivo = QString(l.campo(3).constData(), l.campo(3).size());
            inventario_ = inv;
        }
        const QDate dia = Data(l.campo(1));
        // The guide: the inventory at the period's end (MOT_INV 01) is not given after the second
        // month after its day.
        if (dia.isValid() && inicio_.isValid() && l.campo(3) == "01" &&
            inicio_.year() * 12 + inicio_.month() > dia.year() * 12 + dia.month() + 2)
            v.erro(l, QString("DT_INV %1 de MOT_INV 01 num arquivo de %2: o Guia Prático EFD ICMS/IPI (registro H005, "
                              "campo 02) não admite o inventário depois do 2º mês seguinte à sua data")
                          .arg(l.campo(1), inicio_.toString("MM/yyyy")));
        if (dia.isValid() && fim_.isValid() && dia > fim_)
            v.erro(l, QString("DT_INV %1 depois de DT_FIN do 0000 (%2): o Guia Prático EFD ICMS/IPI (registro H005) "
                              "pede a data do inventário até o fim do período do arquivo")
                          .arg(l.campo(1), fim_.toString("ddMMyyyy")));
        v.dominio(l, 3, "MOT_INV", {"01", "02", "03", "04", "05", "06"});
    } else if (l.reg == "1010") {
        static const char* const kIndicadores[] = {"IND_EXP", "IND_CCRF", "IND_COMB", "IND_USINA", "IND_VA",
                                                   "IND_EE", "IND_CART", "IND_FORM", "IND_AER", "IND_GIAF1",
                                                   "IND_GIAF3", "IND_GIAF4", "IND_REST_RESSARC_COMPL_ICMS"};
        for (qsizetype i = 1; i < l.n; ++i) {
            const QString x = l.campo(i);
            if (x.isEmpty())
                v.erro(l, QString("%1 (campo %2) vazio: o leiaute %3 pede cada indicador S ou N (Guia Prático EFD "
                                  "ICMS/IPI, registro 1010)")
                              .arg(QString::fromLatin1(kIndicadores[i - 1]))
                              .arg(i + 1, 2, 10, QChar('0'))
                              .arg(versao_));
            else if (x != u"S" && x != u"N")
                v.erro(l, QString("%1 \"%2\" não é S nem N (Guia Prático EFD ICMS/IPI, registro 1010)")
                              .arg(i <= qsizetype(std::size(kIndicadores)) ? QString::fromLatin1(kIndicadores[i - 1])
                                                                             : QString("campo %1").arg(i + 1),
                                   x));
        }
    }
    return v.erros;
}


bool CfopDaTabela(const QString& codigo)
{
    return CfopDaTabelaVerif(codigo);
}

namespace guia {
QString Texto(QByteArrayView linha, int i)
{
    return TextoGuia(linha, i);
}
QDate Dia(QByteArrayView linha, int i)
{
    return DiaGuia(linha, i);
}
std::optional<qint64> Centavos(QByteArrayView v)
{
    return CentavosBytes(v);
}
QString Reais(qint64 centavos)
{
    return ReaisGuia(centavos);
}
QStringList CobrePeriodo(std::vector<Periodo> ps, const QDate& ini, const QDate& fim, const QString& reg,
                         const QString& guia)
{
    return verificaefd::CobrePeriodo(std::move(ps), ini, fim, reg, guia);
}
}  // namespace guia

QStringList ConfereBytes(const QByteArray& bytes, Arquivo tipo)
{
    Verificador v;
    const QList<Linha> linhas = v.separa(bytes);
    if (tipo == Arquivo::Contribuicoes) {
        v.contribuicoes(linhas);
        return v.erros;
    }
    v.blocoK(linhas);
    // Block K's rules across its lines (K010 after a K001 with data, the registers its layout
    // admits, K100's periods, K280) are the ones the reworked file's block K goes through.
    LinhasIcmsIpi::Cruzados k;
    k.soBlocoK = true;
    const QByteArrayView todo(bytes);
    int numero = 0;
    for (qsizetype de = 0; de < todo.size();) {
        qsizetype ate = todo.indexOf("\r\n", de);
        if (ate < 0)
            ate = todo.size();
        k.linha(todo.sliced(de, ate - de), ++numero);
        de = ate + 2;
    }
    k.termina();
    for (const QString& f : k.faltas)
        if (!v.erros.contains(f))
            v.erros << f;
    return v.erros;
}

}  // namespace verificaefd
