#include "fiscalfiles/conferencia_arquivo.h"

#include "fiscalfiles/confere_sintegra_cat52.h"
#include "fiscalfiles/verificador_efd.h"

#include "platform/text.h"
#include "invoice/chave_acesso.h"
#include "nfe/regras_pedido.h"
#include "nfe/regras_transporte.h"
#include "registers/tabibge.h"
#include "shell/inscricao_estadual.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace conferencia {

namespace {

// A field of a register by its place after REG (1 is the first) and the name the layout gives it.
struct Campo {
    int n;
    const char* nome;
};

// A register's fields the layout marks required.
struct Obrigatorios {
    const char* reg;
    std::vector<Campo> campos;
};

// A field whose code another register declares: COD_PART names a 0150, COD_ITEM a 0200...
struct Referencia {
    const char* reg;
    Campo campo;
    const char* declarante;  // the register that declares the code, in its first field
};

// The faults of a file, as many as a clerk can read: a file of millions of lines with one
// slip on every item line would otherwise hold millions of messages. The faults of the lines
// past the first thousand are counted; those found once every line is read (codes never
// declared, counts) are few, and all kept.
class Faltas {
public:
    Faltas& operator<<(const QString& falta)
    {
        if (lidas_)
            depois_ << falta;
        else if (lista_.size() < kGuardadas)
            lista_ << falta;
        else
            ++alem_;
        return *this;
    }
    void leituraConcluida() { lidas_ = true; }
    Faltas& operator<<(const QStringList& faltas)
    {
        for (const QString& f : faltas)
            *this << f;
        return *this;
    }
    QStringList lista() const
    {
        QStringList l = lista_;
        if (alem_ > 0)
            l << QStringLiteral("(e mais %1 falta(s) nas linhas seguintes às %2 acima)").arg(alem_).arg(kGuardadas);
        return l + depois_;
    }

private:
    static constexpr int kGuardadas = 1000;
    QStringList lista_, depois_;
    qint64 alem_ = 0;
    bool lidas_ = false;
};

// Each line of a file as written, without its CR LF, with its number, read in blocks: a
// fiscal-printer year runs to hundreds of megabytes, and the check keeps none of it. A line
// that ends otherwise is a fault; false when the device could not be read to its end.
template <typename Fn>
bool ParaCadaLinha(QIODevice& in, Faltas& faltas, Fn&& fn)
{
    constexpr qint64 kBloco = 1 << 20;
    QByteArray buf;
    qsizetype inicio = 0;
    int n = 0;
    for (;;) {
        buf.remove(0, inicio);
        inicio = 0;
        const qsizetype antes = buf.size();
        buf.resize(antes + kBloco);
        const qint64 lidos = in.read(buf.data() + antes, kBloco);
        if (lidos < 0)
            return false;
        buf.resize(antes + lidos);
        const QByteArrayView todo(buf);
        for (qsizetype fim; (fim = todo.indexOf('\n', inicio)) >= 0; inicio = fim + 1) {
            QByteArrayView l = todo.sliced(inicio, fim - inicio);
            ++n;
            if (l.endsWith('\r'))
                l.chop(1);
            else
                faltas << QStringLiteral("linha %1: não termina em CR LF").arg(n);
            fn(n, l);
        }
        if (lidos == 0)
            break;
    }
    if (inicio < buf.size()) {
        ++n;
        faltas << QStringLiteral("linha %1: não termina em CR LF").arg(n);
        fn(n, QByteArrayView(buf).sliced(inicio));
    }
    if (n == 0)
        faltas << QStringLiteral("o arquivo está vazio");
    return true;
}

bool SoDigitos(QByteArrayView v)
{
    for (const char c : v)
        if (c < '0' || c > '9')
            return false;
    return !v.isEmpty();
}

// The lines as copies, for the small files whose records are cut by position.
std::vector<QByteArray> LinhasCopiadas(const QByteArray& arquivo, QStringList& faltas)
{
    std::vector<QByteArray> ls;
    QBuffer in;
    in.setData(arquivo);
    in.open(QIODevice::ReadOnly);
    Faltas f;
    ParaCadaLinha(in, f, [&ls](int, QByteArrayView l) { ls.push_back(l.toByteArray()); });
    faltas << f.lista();
    return ls;
}

// --- EFD: "|REG|field|...|" ---------------------------------------------------------------------

// A code field the layout gives a fixed number of digits (a CST of 3, a CFOP of 4).
struct Digitos {
    const char* reg;
    Campo campo;
    int tamanho;
};

// A field whose values the guide limits: an amount or quantity without sign, a CFOP of the
// published table, an ICMS situation code of its table, a number by its check digits, a code of
// a table the program holds (the IBGE municipalities, the BACEN countries, the reduction Z's
// partial totalizers of the guide's table 4.4.6).
struct DominioEfd {
    enum Regra {
        SemSinal,
        CfopTabela,
        SituacaoIcms,
        Cnpj,
        Cpf,
        // The state registration by its state's rule, the state read from the field apoio (a
        // municipality's seven digits or the two letters of a state).
        Inscricao,
        Municipio,
        Pais,
        // The party of the country (the country code at apoio) has a CNPJ or a CPF, one of the
        // two (the CPF at campo + 1); one abroad neither or one.
        CnpjOuCpfNoPais,
        // Required when the country code at apoio is Brazil's.
        ExigidoNoPais,
        // Empty when the country code at apoio is another country's (a municipality abroad).
        VazioForaDoPais,
        TotalizadorParcial,
    };
    const char* reg;
    Campo campo;
    Regra regra;
    int apoio = 0;
};

// One register per key under its parent (nullptr: in the whole file), as the guides' "não podem
// ser informados dois ou mais registros com o mesmo ..." says of each. A key of no fields is the
// guides' occurrence "1:1" (or "0:1"): one register under its parent, or in the file.
struct ChaveEfd {
    const char* reg;
    std::vector<Campo> campos;
    const char* pai;
};

// A register's place in the layout's tree: the register it lies under. A block's opening and
// closing are the tree's first level; a register the table does not name is not placed.
struct PaiEfd {
    const char* reg;
    const char* pai;
};

// A document whose situation leaves it only some fields (a cancelled one): those listed stay
// empty, and it has no registers under it.
struct SituacaoEfd {
    const char* reg;
    Campo situacao;
    std::vector<const char*> codigos;
    std::vector<Campo> vazios;
    const char* preenchidos;  // what the guide lets such a document carry, for the message
};

struct RegrasEfd {
    std::vector<Obrigatorios> obrigatorios;
    std::vector<Referencia> referencias;
    // Declared codes that must be used by some reference (block 0 declares what the file uses).
    std::vector<const char*> declaradosUsados;
    std::vector<Digitos> digitos = {};
    // The file closes with block 9: its 9900 counts and its 9999.
    bool exigeBloco9 = false;
    // The start of the one register a layout writes without the bar after its last field.
    const char* semBarraFinal = nullptr;
    // The blocks in the layout's order, for a file checked only as it is read (the rules of
    // the whole file are the guide checker's): each block in one stretch, in this order,
    // opened by its x001 and closed by its x990, its opening indicator true to what it holds.
    const char* ordemBlocos = nullptr;
    std::vector<DominioEfd> dominios = {};
    std::vector<ChaveEfd> chaves = {};
    std::vector<PaiEfd> hierarquia = {};
    std::vector<SituacaoEfd> situacoes = {};
    // The registers every file of the layout carries (the blocks' openings and closings are
    // ordemBlocos'); each with the layout version it is required from ("" always).
    std::vector<std::pair<const char*, const char*>> obrigatoriosArquivo = {};
    // A block of ordemBlocos the layout holds only for the periods from a month on: the block
    // and the month (yyyymm of 0000's DT_INI).
    std::vector<std::pair<char, int>> blocosDesde = {};
    // 0000's DT_INI, by its place after REG.
    int campoInicio = 3;
    // The registers the guide orders under one parent, in its order (a participant before the
    // units, a document's texts before its items).
    std::vector<const char*> ordemIrmaos = {};
    // The blocks a file for import into the whole one carries only in part: opened, but not
    // closed, and without its indicator judged (block K's file has 0001, but no 0990).
    const char* blocosParciais = "";
};

// Block 0's participants as both guides lay 0150 (the same fields in each): the country of the
// BACEN table, the CNPJ or the CPF by its check digits (one of the two for a party of the
// country), the municipality of the IBGE table (required in the country) and the state
// registration by the rule of the municipality's state.
const std::vector<DominioEfd> kParticipantesEfd = {
    {"0150", {3, "COD_PAIS"}, DominioEfd::Pais},
    {"0150", {4, "CNPJ"}, DominioEfd::Cnpj},
    {"0150", {5, "CPF"}, DominioEfd::Cpf},
    {"0150", {4, "CNPJ"}, DominioEfd::CnpjOuCpfNoPais, 3},
    {"0150", {6, "IE"}, DominioEfd::Inscricao, 7},
    {"0150", {7, "COD_MUN"}, DominioEfd::Municipio},
    {"0150", {7, "COD_MUN"}, DominioEfd::ExigidoNoPais, 3},
};

// Block 0's tables hold one register per code, and block 9 one count per register.
const std::vector<ChaveEfd> kTabelasEfd = {
    {"0150", {{1, "COD_PART"}}, nullptr}, {"0190", {{1, "UNID"}}, nullptr},     {"0200", {{1, "COD_ITEM"}}, nullptr},
    {"0400", {{1, "COD_NAT"}}, nullptr},  {"0450", {{1, "COD_INF"}}, nullptr},  {"9900", {{1, "REG_BLC"}}, nullptr},
};

template <typename T>
std::vector<T> Junta(std::vector<T> a, const std::vector<T>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The accountant as both guides lay 0100: the CPF and the CNPJ by their check digits, the
// municipality of the IBGE table.
const std::vector<DominioEfd> kContabilistaEfd = {
    {"0100", {2, "CPF"}, DominioEfd::Cpf},
    {"0100", {4, "CNPJ"}, DominioEfd::Cnpj},
    {"0100", {13, "COD_MUN"}, DominioEfd::Municipio},
};

// A cancelled, denied or voided invoice (C100 as both guides lay it) carries its participants'
// codes, model, situation, series, number and key, and nothing under it.
const SituacaoEfd kDocumentoCanceladoC100 = {
    "C100", {5, "COD_SIT"}, {"02", "03", "04", "05"},
    {{3, "COD_PART"}, {9, "DT_DOC"}, {10, "DT_E_S"}, {11, "VL_DOC"}, {12, "IND_PGTO"}, {13, "VL_DESC"},
     {14, "VL_ABAT_NT"}, {15, "VL_MERC"}, {16, "IND_FRT"}, {17, "VL_FRT"}, {18, "VL_SEG"}, {19, "VL_OUT_DA"},
     {20, "VL_BC_ICMS"}, {21, "VL_ICMS"}, {22, "VL_BC_ICMS_ST"}, {23, "VL_ICMS_ST"}, {24, "VL_IPI"},
     {25, "VL_PIS"}, {26, "VL_COFINS"}, {27, "VL_PIS_ST"}, {28, "VL_COFINS_ST"}},
    "REG, IND_OPER, IND_EMIT, COD_MOD, COD_SIT, SER, NUM_DOC e CHV_NFE"};

// From the EFD-Contribuições practical guide: the fields its "Obrig." column marks "O" in
// the registers the system writes, and the references into block 0.
const RegrasEfd kContribuicoes = {
    {
        {"0000", {{1, "COD_VER"}, {2, "TIPO_ESCRIT"}, {5, "DT_INI"}, {6, "DT_FIN"}, {7, "NOME"}, {8, "CNPJ"},
                  {9, "UF"}, {10, "COD_MUN"}, {13, "IND_ATIV"}}},
        {"0100", {{1, "NOME"}, {2, "CPF"}, {3, "CRC"}}},
        {"0110", {{1, "COD_INC_TRIB"}}},
        {"0140", {{2, "NOME"}, {3, "CNPJ"}, {4, "UF"}, {6, "COD_MUN"}}},
        {"0150", {{1, "COD_PART"}, {2, "NOME"}, {3, "COD_PAIS"}}},
        {"0190", {{1, "UNID"}, {2, "DESCR"}}},
        {"0200", {{1, "COD_ITEM"}, {2, "DESCR_ITEM"}, {6, "TIPO_ITEM"}}},
        {"0400", {{1, "COD_NAT"}, {2, "DESCR_NAT"}}},
        {"0450", {{1, "COD_INF"}, {2, "TXT"}}},
        {"A010", {{1, "CNPJ"}}},
        {"A100", {{1, "IND_OPER"}, {2, "IND_EMIT"}, {4, "COD_SIT"}, {7, "NUM_DOC"}, {9, "DT_DOC"}}},
        {"A170", {{1, "NUM_ITEM"}, {2, "COD_ITEM"}, {4, "VL_ITEM"}, {8, "CST_PIS"}, {12, "CST_COFINS"}}},
        {"C010", {{1, "CNPJ"}}},
        {"C100", {{1, "IND_OPER"}, {2, "IND_EMIT"}, {4, "COD_MOD"}, {5, "COD_SIT"}, {7, "NUM_DOC"}}},
        {"C110", {{1, "COD_INF"}}},
        {"C170", {{1, "NUM_ITEM"}, {2, "COD_ITEM"}, {6, "VL_ITEM"}, {10, "CFOP"}, {24, "CST_PIS"},
                  {30, "CST_COFINS"}}},
        {"M100", {{1, "COD_CRED"}, {7, "VL_CRED"}, {11, "VL_CRED_DISP"}, {12, "IND_DESC_CRED"}, {14, "SLD_CRED"}}},
        {"M500", {{1, "COD_CRED"}, {7, "VL_CRED"}, {11, "VL_CRED_DISP"}, {12, "IND_DESC_CRED"}, {14, "SLD_CRED"}}},
        {"M105", {{1, "NAT_BC_CRED"}, {2, "CST"}}},
        {"M505", {{1, "NAT_BC_CRED"}, {2, "CST"}}},
        {"M110", {{1, "IND_AJ"}, {2, "VL_AJ"}, {3, "COD_AJ"}}},
        {"M510", {{1, "IND_AJ"}, {2, "VL_AJ"}, {3, "COD_AJ"}}},
        {"M200", {{1, "VL_TOT_CONT_NC_PER"}, {4, "VL_CONT_NC_REC"}, {12, "VL_TOT_CONT_REC"}}},
        {"M600", {{1, "VL_TOT_CONT_NC_PER"}, {4, "VL_CONT_NC_REC"}, {12, "VL_TOT_CONT_REC"}}},
        {"M205", {{1, "NUM_CAMPO"}, {2, "COD_REC"}, {3, "VL_DEBITO"}}},
        {"M605", {{1, "NUM_CAMPO"}, {2, "COD_REC"}, {3, "VL_DEBITO"}}},
        {"M210", {{1, "COD_CONT"}, {2, "VL_REC_BRT"}}},
        {"M610", {{1, "COD_CONT"}, {2, "VL_REC_BRT"}}},
        {"M400", {{1, "CST"}, {2, "VL_TOT_REC"}}},
        {"M800", {{1, "CST"}, {2, "VL_TOT_REC"}}},
        {"M410", {{1, "NAT_REC"}, {2, "VL_REC"}}},
        {"M810", {{1, "NAT_REC"}, {2, "VL_REC"}}},
        {"9900", {{1, "REG_BLC"}, {2, "QTD_REG_BLC"}}},
    },
    {
        {"A100", {3, "COD_PART"}, "0150"},
        {"A170", {2, "COD_ITEM"}, "0200"},
        {"C100", {3, "COD_PART"}, "0150"},
        {"C110", {1, "COD_INF"}, "0450"},
        {"C170", {2, "COD_ITEM"}, "0200"},
        {"C170", {5, "UNID"}, "0190"},
        {"C170", {11, "COD_NAT"}, "0400"},
        {"0200", {5, "UNID_INV"}, "0190"},
    },
    {"0150", "0190", "0200", "0400", "0450"},
    {},
    true,
    nullptr,
    "0ACDFIMP19",
    // The company's, its establishments' and the participants' numbers by their check digits, the
    // municipalities of the IBGE table (of the state the register names), the countries of the
    // BACEN table.
    Junta(Junta<DominioEfd>({
        {"0000", {8, "CNPJ"}, DominioEfd::Cnpj},
        {"0000", {10, "COD_MUN"}, DominioEfd::Municipio, 9},
        {"0140", {3, "CNPJ"}, DominioEfd::Cnpj},
        {"0140", {5, "IE"}, DominioEfd::Inscricao, 4},
        {"0140", {6, "COD_MUN"}, DominioEfd::Municipio, 4},
        // A participant abroad has no municipality of the IBGE table.
        {"0150", {7, "COD_MUN"}, DominioEfd::VazioForaDoPais, 3},
        {"A010", {1, "CNPJ"}, DominioEfd::Cnpj},
        {"C010", {1, "CNPJ"}, DominioEfd::Cnpj},
    }, kContabilistaEfd), kParticipantesEfd),
    // One register per key: block 0's codes; under one invoice one C120 per declaration of import
    // and drawback act; under one revenue without contribution one M410 (M810) per nature, account
    // and description. The regime, its revenue split and each contribution's period once.
    Junta<ChaveEfd>({
        {"0110", {}, nullptr},
        {"0111", {}, nullptr},
        {"C120", {{2, "NUM_DOC_IMP"}, {5, "NUM_ACDRAW"}}, "C100"},
        {"M200", {}, nullptr},
        {"M410", {{1, "NAT_REC"}, {3, "COD_CTA"}, {4, "DESC_COMPL"}}, "M400"},
        {"M600", {}, nullptr},
        {"M810", {{1, "NAT_REC"}, {3, "COD_CTA"}, {4, "DESC_COMPL"}}, "M800"},
    }, kTabelasEfd),
    // The tree of the registers the system writes: block 0's tables under the establishment, the
    // documents under theirs, block M's details under their totals.
    {
        {"0100", "0001"}, {"0110", "0001"}, {"0111", "0110"}, {"0140", "0001"}, {"0150", "0140"}, {"0190", "0140"},
        {"0200", "0140"}, {"0400", "0140"}, {"0450", "0140"}, {"A010", "A001"}, {"A100", "A010"}, {"A170", "A100"},
        {"C010", "C001"}, {"C100", "C010"}, {"C110", "C100"}, {"C120", "C100"}, {"C170", "C100"}, {"M100", "M001"},
        {"M105", "M100"}, {"M110", "M100"}, {"M200", "M001"}, {"M205", "M200"}, {"M210", "M200"}, {"M215", "M210"},
        {"M220", "M210"}, {"M400", "M001"}, {"M410", "M400"}, {"M500", "M001"}, {"M505", "M500"}, {"M510", "M500"},
        {"M600", "M001"}, {"M605", "M600"}, {"M610", "M600"}, {"M615", "M610"}, {"M620", "M610"}, {"M800", "M001"},
        {"M810", "M800"}, {"9900", "9001"},
    },
    {kDocumentoCanceladoC100},
    // Besides the blocks: the accountant, the regime, the establishment and each contribution's
    // period.
    {{"0100", ""}, {"0110", ""}, {"0140", ""}, {"M200", ""}, {"M600", ""}},
    // Block I (financial institutions) is in every file of the periods from 07/2013.
    {{'I', 201307}},
    5,
    // Under one parent the guide's order: block 0's participants before the units, the units
    // before the items; a document's texts and declarations before its items.
    {"0100", "0110", "0140", "0150", "0190", "0200", "0400", "0450", "A010", "A100", "A170", "C010", "C100", "C110",
     "C120", "C170"},
};

// From the EFD ICMS/IPI guide: the opening register every file of that layout has.
const Obrigatorios kAberturaIcmsIpi = {"0000", {{1, "COD_VER"}, {2, "COD_FIN"}, {3, "DT_INI"}, {4, "DT_FIN"}, {5, "NOME"},
                                                {8, "UF"}, {9, "IE"}, {10, "COD_MUN"}, {13, "IND_PERFIL"},
                                                {14, "IND_ATIV"}}};

// The same guide's 0000: the company's CNPJ or CPF by its check digits, its state registration
// by its state's rule and its municipality of the IBGE table and of its state.
const std::vector<DominioEfd> kAberturaIcmsIpiDominios = {
    {"0000", {6, "CNPJ"}, DominioEfd::Cnpj},
    {"0000", {7, "CPF"}, DominioEfd::Cpf},
    {"0000", {9, "IE"}, DominioEfd::Inscricao, 8},
    {"0000", {10, "COD_MUN"}, DominioEfd::Municipio, 8},
};

// The same guide, for the file of block K alone (no block 0 declarations), made for import into
// the whole file: 0000, block 0's opening and block K, opened and closed, no block 9.
const RegrasEfd kBlocoK = {
    {
        kAberturaIcmsIpi,
        {"K010", {{1, "IND_TP_LEIAUTE"}}},
        {"K100", {{1, "DT_INI"}, {2, "DT_FIN"}}},
        {"K200", {{1, "DT_EST"}, {2, "COD_ITEM"}, {3, "QTD"}, {4, "IND_EST"}}},
        {"K280", {{1, "DT_EST"}, {2, "COD_ITEM"}, {5, "IND_EST"}}},
    },
    {},
    {},
    {},
    false,
    nullptr,
    "0K",
    kAberturaIcmsIpiDominios,
    // One stock line per day, item, kind of possession and party (the guide's key of K200, and of
    // K280's corrections); one K010 in the file.
    {{"K200", {{1, "DT_EST"}, {2, "COD_ITEM"}, {4, "IND_EST"}, {5, "COD_PART"}}, "K100"},
     {"K280", {{1, "DT_EST"}, {2, "COD_ITEM"}, {5, "IND_EST"}, {6, "COD_PART"}}, "K100"},
     {"K010", {}, nullptr}},
    {{"K010", "K001"}, {"K100", "K001"}, {"K200", "K100"}, {"K280", "K100"}},
    {},
    {{"K100", ""}},
    {},
    3,
    // Under K001 the layout's kind before the periods.
    {"K010", "K100"},
    // Block 0 is the whole file's: here only its opening.
    "0",
};

// The same guide, for the fiscal-printer file the system reworks: the registers it rewrites
// (the item, the items of a day's reduction and of a printer document, the analytic record),
// each item and unit they name declared in block 0, and the closing counts. The other lines
// pass as read, so a fault the file came with is also a fault of the file handed over. Block 0
// may declare items that the lines the system does not read use: nothing declared is refused.
const RegrasEfd kIcmsIpiEcf = {
    {
        kAberturaIcmsIpi,
        {"0005", {{1, "FANTASIA"}, {2, "CEP"}, {3, "END"}, {6, "BAIRRO"}}},
        {"0100", {{1, "NOME"}, {2, "CPF"}, {3, "CRC"}}},
        {"0150", {{1, "COD_PART"}, {2, "NOME"}, {3, "COD_PAIS"}}},
        {"0190", {{1, "UNID"}, {2, "DESCR"}}},
        {"0200", {{1, "COD_ITEM"}, {2, "DESCR_ITEM"}, {5, "UNID_INV"}, {6, "TIPO_ITEM"}}},
        {"0400", {{1, "COD_NAT"}, {2, "DESCR_NAT"}}},
        {"0450", {{1, "COD_INF"}, {2, "TXT"}}},
        {"0460", {{1, "COD_OBS"}, {2, "TXT"}}},
        {"C420", {{1, "COD_TOT_PAR"}, {2, "VLR_ACUM_TOT"}}},
        {"C425", {{1, "COD_ITEM"}, {2, "QTD"}, {3, "UNID"}, {4, "VL_ITEM"}}},
        {"C470", {{1, "COD_ITEM"}, {2, "QTD"}, {4, "UNID"}, {5, "VL_ITEM"}, {6, "CST_ICMS"}, {7, "CFOP"}}},
        {"C490", {{1, "CST_ICMS"}, {2, "CFOP"}, {4, "VL_OPR"}, {5, "VL_BC_ICMS"}, {6, "VL_ICMS"}}},
        {"9900", {{1, "REG_BLC"}, {2, "QTD_REG_BLC"}}},
    },
    {
        {"0200", {5, "UNID_INV"}, "0190"},
        {"C425", {1, "COD_ITEM"}, "0200"},
        {"C425", {3, "UNID"}, "0190"},
        {"C470", {1, "COD_ITEM"}, "0200"},
        {"C470", {4, "UNID"}, "0190"},
        {"C490", {7, "COD_OBS"}, "0460"},
        {"C100", {3, "COD_PART"}, "0150"},
        {"C170", {2, "COD_ITEM"}, "0200"},
        {"C170", {5, "UNID"}, "0190"},
        {"H010", {1, "COD_ITEM"}, "0200"},
        // The parties and items the inventory, the stock balances, the adjustments' documents and
        // the card operations name.
        {"H010", {7, "COD_PART"}, "0150"},
        {"K200", {2, "COD_ITEM"}, "0200"},
        {"K200", {5, "COD_PART"}, "0150"},
        {"K280", {2, "COD_ITEM"}, "0200"},
        {"K280", {6, "COD_PART"}, "0150"},
        {"E113", {1, "COD_PART"}, "0150"},
        {"E113", {7, "COD_ITEM"}, "0200"},
        {"E240", {1, "COD_PART"}, "0150"},
        {"E240", {7, "COD_ITEM"}, "0200"},
        {"1600", {1, "COD_PART"}, "0150"},
        {"E531", {1, "COD_PART"}, "0150"},
        {"E531", {7, "COD_ITEM"}, "0200"},
        {"1300", {1, "COD_ITEM"}, "0200"},
        {"1601", {1, "COD_PART_IP"}, "0150"},
        {"1601", {2, "COD_PART_IT"}, "0150"},
        {"1923", {1, "COD_PART"}, "0150"},
        {"1923", {7, "COD_ITEM"}, "0200"},
        {"1105", {6, "COD_ITEM"}, "0200"},
        {"1110", {1, "COD_PART"}, "0150"},
        {"1110", {9, "UNID"}, "0190"},
        {"1391", {17, "COD_ITEM"}, "0200"},
    },
    {},
    {
        {"0005", {2, "CEP"}, 8},
        {"0100", {5, "CEP"}, 8},
        {"C470", {6, "CST_ICMS"}, 3},
        {"C470", {7, "CFOP"}, 4},
        {"C490", {1, "CST_ICMS"}, 3},
        {"C490", {2, "CFOP"}, 4},
        {"H020", {1, "CST_ICMS"}, 3},
    },
    true,
    // The extended layout the rework writes ends its printer-document item with the
    // totalizer code, no bar after it.
    "|C470|",
    "0BCDEGHK19",
    // The guide's numbers carry no sign; its CFOP and situation fields take its tables' codes.
    Junta<DominioEfd>({
        {"C425", {2, "QTD"}, DominioEfd::SemSinal},
        {"C425", {4, "VL_ITEM"}, DominioEfd::SemSinal},
        {"C425", {5, "VL_PIS"}, DominioEfd::SemSinal},
        {"C425", {6, "VL_COFINS"}, DominioEfd::SemSinal},
        {"C470", {2, "QTD"}, DominioEfd::SemSinal},
        {"C470", {3, "QTD_CANC"}, DominioEfd::SemSinal},
        {"C470", {5, "VL_ITEM"}, DominioEfd::SemSinal},
        {"C470", {6, "CST_ICMS"}, DominioEfd::SituacaoIcms},
        {"C470", {7, "CFOP"}, DominioEfd::CfopTabela},
        {"C470", {8, "ALIQ_ICMS"}, DominioEfd::SemSinal},
        {"C470", {9, "VL_PIS"}, DominioEfd::SemSinal},
        {"C470", {10, "VL_COFINS"}, DominioEfd::SemSinal},
        {"C490", {1, "CST_ICMS"}, DominioEfd::SituacaoIcms},
        {"C490", {2, "CFOP"}, DominioEfd::CfopTabela},
        {"C490", {3, "ALIQ_ICMS"}, DominioEfd::SemSinal},
        {"C490", {4, "VL_OPR"}, DominioEfd::SemSinal},
        {"C490", {5, "VL_BC_ICMS"}, DominioEfd::SemSinal},
        {"C490", {6, "VL_ICMS"}, DominioEfd::SemSinal},
        {"C420", {1, "COD_TOT_PAR"}, DominioEfd::TotalizadorParcial},
        // The inventory's complement: the item's situation after the change (table 4.3.1).
        {"H020", {1, "CST_ICMS"}, DominioEfd::SituacaoIcms},
    }, Junta(Junta(kAberturaIcmsIpiDominios, kContabilistaEfd), kParticipantesEfd)),
    // One register per key: block 0's codes, the notes of 0460; under one reduction Z one
    // partial totalizer per code and one analytic record per situation, CFOP and rate (as under
    // one invoice its C190).
    Junta<ChaveEfd>({
        {"0460", {{1, "COD_OBS"}}, nullptr},
        {"C420", {{1, "COD_TOT_PAR"}, {3, "NR_TOT"}}, "C405"},
        {"C490", {{1, "CST_ICMS"}, {2, "CFOP"}, {3, "ALIQ_ICMS"}}, "C405"},
        {"C190", {{1, "CST_ICMS"}, {2, "CFOP"}, {3, "ALIQ_ICMS"}}, "C100"},
        // One ledger per period: E110 under its E100, E210 under its E200; the periods themselves
        // once (E100 by its days, E200 by its state and days); one K010.
        {"E110", {}, "E100"},
        {"E210", {}, "E200"},
        {"E100", {{1, "DT_INI"}, {2, "DT_FIN"}}, nullptr},
        {"E200", {{1, "UF"}, {2, "DT_INI"}, {3, "DT_FIN"}}, nullptr},
        {"K010", {}, nullptr},
        // The IPI ledger: its periods once, one E520 under each, one E510 per CFOP and CST_IPI.
        {"E500", {{2, "DT_INI"}, {3, "DT_FIN"}}, nullptr},
        {"E520", {}, "E500"},
        {"E510", {{1, "CFOP"}, {2, "CST_IPI"}}, "E500"},
        // A fuel's day once per fuel and closing day, each tank once under it.
        {"1300", {{1, "COD_ITEM"}, {2, "DT_FECH"}}, nullptr},
        {"1310", {{1, "NUM_TANQUE"}}, "1300"},
        // An inventory item's complements, one each (occurrence 1:1 under its H010).
        {"H020", {}, "H010"},
        {"H030", {}, "H010"},
        // A mill's product once in the file, and each input's day once under its product (the
        // layouts before the input's code have the day alone).
        {"1390", {{1, "COD_PROD"}}, nullptr},
        {"1391", {{1, "DT_REGISTRO"}, {17, "COD_ITEM"}}, "1390"},
    }, kTabelasEfd),
    // The tree of the registers a printer shop's month carries: block 0's tables, the invoices
    // of its purchases and the printer's day under its equipment.
    {
        {"0002", "0001"}, {"0005", "0001"}, {"0015", "0001"}, {"0100", "0001"}, {"0150", "0001"}, {"0175", "0150"},
        {"0190", "0001"}, {"0200", "0001"}, {"0205", "0200"}, {"0206", "0200"}, {"0210", "0200"}, {"0220", "0200"},
        {"0300", "0001"}, {"0305", "0300"}, {"0400", "0001"}, {"0450", "0001"}, {"0460", "0001"}, {"0500", "0001"},
        {"0600", "0001"}, {"C100", "C001"}, {"C110", "C100"}, {"C170", "C100"}, {"C190", "C100"}, {"C195", "C100"},
        {"C197", "C195"}, {"C400", "C001"}, {"C405", "C400"}, {"C410", "C405"}, {"C420", "C405"}, {"C425", "C420"},
        {"C460", "C405"}, {"C465", "C460"}, {"C470", "C460"}, {"C490", "C405"}, {"C495", "C001"}, {"E100", "E001"},
        {"E110", "E100"}, {"H005", "H001"}, {"H010", "H005"}, {"1010", "1001"}, {"9900", "9001"},
        // The ledgers' adjustments and obligations, the ST ledger per state, the transport
        // documents' analytic records and adjustments, the stock balances and block 1's registers.
        {"E111", "E110"}, {"E112", "E111"}, {"E113", "E111"}, {"E115", "E110"}, {"E116", "E110"}, {"E200", "E001"},
        {"E210", "E200"}, {"E220", "E210"}, {"E230", "E220"}, {"E240", "E220"}, {"E250", "E210"}, {"D100", "D001"},
        {"D190", "D100"}, {"D195", "D100"}, {"D197", "D195"}, {"H020", "H010"}, {"H030", "H010"}, {"K010", "K001"},
        {"K100", "K001"}, {"K200", "K100"}, {"K280", "K100"}, {"1100", "1001"}, {"1200", "1001"}, {"1250", "1001"},
        {"1300", "1001"}, {"1390", "1001"}, {"1400", "1001"}, {"1500", "1001"}, {"1600", "1001"}, {"1700", "1001"},
        {"1800", "1001"}, {"1960", "1001"}, {"1970", "1001"}, {"1980", "1001"},
        // The IPI ledger of an industrial establishment, and block 1's registers under theirs.
        {"E500", "E001"}, {"E510", "E500"}, {"E520", "E500"}, {"E530", "E520"}, {"E531", "E530"}, {"1105", "1100"},
        {"1110", "1105"}, {"1210", "1200"}, {"1255", "1250"}, {"1310", "1300"}, {"1320", "1310"}, {"1350", "1001"},
        {"1360", "1350"}, {"1370", "1350"}, {"1391", "1390"}, {"1510", "1500"}, {"1601", "1001"}, {"1710", "1700"},
        {"1975", "1970"},
    },
    // A cancelled printer document carries its model, situation and number; a cancelled,
    // denied or voided invoice its participants' codes, model, situation, series, number and key.
    {
        {"C460", {2, "COD_SIT"}, {"02"},
         {{4, "DT_DOC"}, {5, "VL_DOC"}, {6, "VL_PIS"}, {7, "VL_COFINS"}, {8, "CPF_CNPJ"}, {9, "NOM_ADQ"}},
         "REG, COD_MOD, COD_SIT e NUM_DOC"},
        kDocumentoCanceladoC100,
    },
    // Besides the blocks: the company's complement and accountant, the ICMS ledger of the
    // period and the block 1 indicators.
    {{"0005", ""}, {"0100", ""}, {"E100", ""}, {"E110", ""}, {"1010", ""}},
    // Block B (ISS of the Federal District) is in every file of the periods from 2019.
    {{'B', 201901}},
};

// A number of the EFD as the guide writes it: digits, at most one decimal comma, no sign.
bool NumeroSemSinalEfd(QByteArrayView v)
{
    int virgulas = 0, digitos = 0;
    for (const char c : v) {
        if (c == ',')
            ++virgulas;
        else if (c >= '0' && c <= '9')
            ++digitos;
        else
            return false;
    }
    return virgulas <= 1 && digitos > 0;
}

// The ICMS situation table: the origin (0 to 8) and the taxation code, or a Simples
// Nacional operation code.
bool SituacaoIcmsDaTabelaEfd(QByteArrayView v)
{
    static constexpr std::string_view kTributacao[] = {"00", "10", "20", "30", "40", "41",
                                                       "50", "51", "60", "70", "90"};
    static constexpr std::string_view kSimples[] = {"101", "102", "103", "201", "202",
                                                    "203", "300", "400", "500", "900"};
    if (v.size() != 3 || !SoDigitos(v))
        return false;
    const std::string_view s(v.data(), 3);
    if (std::find(std::begin(kSimples), std::end(kSimples), s) != std::end(kSimples))
        return true;
    return s[0] <= '8' && std::find(std::begin(kTributacao), std::end(kTributacao), s.substr(1)) != std::end(kTributacao);
}

QString Texto(QByteArrayView v)
{
    return text::DecodeCp1252(v.toByteArray());
}

// The codes one register declares (its first field): the line of each, and whether a
// register of the file used it.
// (The standard containers: their hash of a short code costs a fraction of QHash's seeded one,
// and a month's file looks up several hundred thousand codes. They own their keys, which the
// lines of the file read in blocks do not outlive, and are searched by views of them.)
struct HashCodigo {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};
template <typename T>
using PorCodigo = std::unordered_map<std::string, T, HashCodigo, std::equal_to<>>;
using Declarados = PorCodigo<std::pair<int, bool>>;

std::string_view Sv(QByteArrayView v)
{
    return {v.data(), size_t(v.size())};
}

// A key's rule while the file is read: the keys seen under the parent line met last (those of
// the parent before are let go: a year of coupons has thousands of reductions Z).
struct ChaveVista {
    const ChaveEfd* regra;
    int escopo = -1;
    PorCodigo<int> vistas;  // the key and the line that gave it first
};

// What the check keeps per register code: its lines, its rules, the codes it declares.
struct Registro {
    int linhas = 0;
    const Obrigatorios* obrigatorios = nullptr;
    std::vector<std::pair<const Referencia*, Declarados*>> referencias;
    std::vector<const Digitos*> digitos;
    std::vector<const DominioEfd*> dominios;
    Declarados* declara = nullptr;
    bool deveSerUsado = false;  // every code it declares must be used
    int ultimoCampo = 0;        // the last field a rule reads
    std::vector<ChaveVista*> chaves;
    std::vector<const SituacaoEfd*> situacoes;
    // Its place in the layout's tree: the register above it and its level (0000 is 0, a block's
    // opening 1); -1 for a register the tree does not place.
    const char* pai = nullptr;
    int nivel = -1;
    // Its place in the guide's order of the registers under one parent; -1 when not ordered.
    int ordem = -1;
};

// A line of an EFD file, while it is being read: views into the block of the file it lies in.
struct LinhaEfd {
    int n;
    QByteArrayView reg;
    QByteArrayView texto;  // between the first and the last "|"
    Registro* registro;
    // The field at place i after REG (0 is REG itself); empty past the last one.
    QByteArrayView campo(int i) const
    {
        qsizetype ini = 0;
        for (; i > 0; --i) {
            const qsizetype p = texto.indexOf('|', ini);
            if (p < 0)
                return {};
            ini = p + 1;
        }
        const qsizetype fim = texto.indexOf('|', ini);
        return texto.sliced(ini, (fim < 0 ? texto.size() : fim) - ini);
    }
};

// The fields of a line cut once, up to the last one a rule reads, for the registers whose
// rules read several of them (a hundred thousand item lines a month: no allocation per line).
class Campos {
public:
    Campos(QByteArrayView texto, int ate) : texto_(texto)
    {
        // Byte by byte: the fields are a few characters each, shorter than a search call.
        ate = std::min(ate + 1, kMaximo - 1);
        const char* p = texto.data();
        const qsizetype tamanho = texto.size();
        inicios_[0] = 0;
        n_ = 1;
        for (qsizetype i = 0; i < tamanho && n_ < ate; ++i)
            if (p[i] == '|')
                inicios_[size_t(n_++)] = i + 1;
        // The end of the last field cut: the next "|" or the end of the line.
        qsizetype fim = inicios_[size_t(n_ - 1)];
        while (fim < tamanho && p[fim] != '|')
            ++fim;
        inicios_[size_t(n_)] = fim + 1;
    }
    QByteArrayView operator[](int i) const
    {
        if (i < 0 || i >= n_)
            return {};
        return texto_.sliced(inicios_[size_t(i)], inicios_[size_t(i) + 1] - 1 - inicios_[size_t(i)]);
    }

private:
    static constexpr int kMaximo = 64;
    QByteArrayView texto_;
    std::array<qsizetype, kMaximo> inicios_;
    int n_ = 0;
};

class ConfereEfd {
public:
    ConfereEfd(const RegrasEfd& regras, Tipo tipo) : regras_(regras), tipo_(tipo)
    {
        for (const Referencia& r : regras.referencias) {
            Registro& declarante = registro(QByteArrayView(r.declarante));
            if (!declarante.declara)
                declarante.declara = &declarados_.emplace_back();
            Registro& usa = registro(QByteArrayView(r.reg));
            usa.referencias.push_back({&r, declarante.declara});
            usa.ultimoCampo = std::max(usa.ultimoCampo, r.campo.n);
        }
        for (const Obrigatorios& o : regras.obrigatorios) {
            Registro& r = registro(QByteArrayView(o.reg));
            r.obrigatorios = &o;
            for (const Campo c : o.campos)
                r.ultimoCampo = std::max(r.ultimoCampo, c.n);
        }
        for (const Digitos& d : regras.digitos) {
            Registro& r = registro(QByteArrayView(d.reg));
            r.digitos.push_back(&d);
            r.ultimoCampo = std::max(r.ultimoCampo, d.campo.n);
        }
        for (const DominioEfd& d : regras.dominios) {
            Registro& r = registro(QByteArrayView(d.reg));
            r.dominios.push_back(&d);
            r.ultimoCampo = std::max({r.ultimoCampo, d.campo.n + 1, d.apoio});
        }
        for (const ChaveEfd& k : regras.chaves) {
            Registro& r = registro(QByteArrayView(k.reg));
            r.chaves.push_back(&chavesVistas_.emplace_back(ChaveVista{&k, -1, {}}));
            for (const Campo c : k.campos)
                r.ultimoCampo = std::max(r.ultimoCampo, c.n);
        }
        for (const SituacaoEfd& x : regras.situacoes) {
            Registro& r = registro(QByteArrayView(x.reg));
            r.situacoes.push_back(&x);
            r.ultimoCampo = std::max(r.ultimoCampo, x.situacao.n);
            for (const Campo c : x.vazios)
                r.ultimoCampo = std::max(r.ultimoCampo, c.n);
        }
        for (const PaiEfd& p : regras.hierarquia)
            registro(QByteArrayView(p.reg)).pai = p.pai;
        for (const PaiEfd& p : regras.hierarquia)
            registro(QByteArrayView(p.reg)).nivel = nivel(QByteArrayView(p.reg));
        // C100's own rules read up to CHV_NFE's and IND_PGTO's fields.
        registro("C100").ultimoCampo = std::max(registro("C100").ultimoCampo, 12);
        for (const char* d : regras.declaradosUsados)
            registro(QByteArrayView(d)).deveSerUsado = true;
        for (size_t i = 0; i < regras.ordemIrmaos.size(); ++i)
            registro(QByteArrayView(regras.ordemIrmaos[i])).ordem = int(i);
    }

    QStringList confere(QIODevice& in);

private:
    void falta(const LinhaEfd& l, const QString& texto)
    {
        faltas_ << QStringLiteral("linha %1, registro %2: ").arg(l.n).arg(Texto(l.reg)) + texto;
    }
    void falta(const LinhaEfd& l, const char* campo, QByteArrayView valor, const QString& texto)
    {
        falta(l, QString::fromLatin1(campo) + QStringLiteral(" \"") + Texto(valor) + QStringLiteral("\" ") + texto);
    }
    // A register's level in the layout's tree, from the chain of the registers above it.
    int nivel(QByteArrayView reg)
    {
        if (reg == "0000")
            return 0;
        if (reg.size() == 4 && reg.endsWith("001"))
            return 1;
        const char* pai = registro(reg).pai;
        const int acima = pai ? nivel(QByteArrayView(pai)) : -1;
        return acima < 0 ? -1 : acima + 1;
    }
    // The register of a code, kept where its address never moves.
    Registro& registro(QByteArrayView reg)
    {
        auto it = registros_.find(Sv(reg));
        if (it == registros_.end())
            it = registros_.emplace(std::string(Sv(reg)), &guardados_.emplace_back()).first;
        return *it->second;
    }
    // A code used before any register declared it, looked up again once the file is read:
    // its first use, and how many more.
    struct Pendente {
        int n;
        Declarados* declarados;
        qint64 outras = 0;
    };
    // A closing register (x990, 9900, 9999), checked against the counts of the whole file.
    struct Fechamento {
        int n;
        std::string reg, valor, qtd;
    };
    void documento(const LinhaEfd& l, const Campos& c);
    void dominio(const LinhaEfd& l, const Campos& c, const DominioEfd& d);
    void chaves(const LinhaEfd& l, const Campos& c);
    void arvore(const LinhaEfd& l);
    void linha(const LinhaEfd& l);
    void caracteres(const LinhaEfd& l);
    void estrutura(const LinhaEfd& l);
    void fechaBloco();
    void data(const LinhaEfd& l, int campo, const char* nome);
    void fechamentos(const std::array<int, 256>& porBloco, int total);

    const RegrasEfd& regras_;
    const Tipo tipo_;
    std::deque<Declarados> declarados_;
    std::deque<Registro> guardados_;
    std::deque<ChaveVista> chavesVistas_;
    // The registers open in the layout's tree, by level: the code, its line, and whether it is a
    // document its situation leaves without registers under it.
    struct Aberto {
        std::string reg;
        int n;
        bool semFilhos;
        int ordem = -1;
    };
    std::vector<Aberto> abertos_;
    // 0000's layout version, for the registers a version brings, and the month its period starts
    // (yyyymm), for the blocks the periods from a month carry.
    std::string versao_;
    int inicio_ = 0;
    PorCodigo<Registro*> registros_;
    std::map<std::pair<const Referencia*, std::string>, Pendente> pendentes_;
    std::vector<Fechamento> fechamentos_;
    Faltas faltas_;
    // The block being read, the line that opened it and its indicator, the registers between
    // its opening and its closing, and the blocks already read.
    char bloco_ = 0;
    int aberturaBloco_ = 0;
    std::string indicadorBloco_;
    int dentroBloco_ = 0;
    bool blocoFechado_ = false;
    int ultimaDoBloco_ = 0;
    std::string blocosLidos_;
    int ultimaLinha_ = 0;
    bool termina9999_ = false;
    // The guide's rules of each line, with the period and reduction Z they depend on.
    verificaefd::LinhasIcmsIpi guia_;
    // The municipality table, read at the first code of the file and held for the rest of it.
    std::shared_ptr<const QSet<QString>> municipios_;
    const QSet<QString>& municipios()
    {
        if (!municipios_)
            municipios_ = tabibge::CodigosMunicipios();
        return *municipios_;
    }
};

// C100: the fields a regular document requires beside the register's own, and the access key
// by the model (an NF-e's 44 characters, its issuer's CNPJ with letters or not; a model-1
// invoice has none).
void ConfereEfd::documento(const LinhaEfd& l, const Campos& c)
{
    const QByteArrayView sit = c[5], modelo = c[4], chave = c[8];
    const bool regular = sit == "00" || sit == "01" || sit == "06" || sit == "07" || sit == "08";
    if (regular)
        for (const Campo f : {Campo{3, "COD_PART"}, Campo{9, "DT_DOC"}, Campo{11, "VL_DOC"}, Campo{12, "IND_PGTO"}})
            if (c[f.n].isEmpty())
                falta(l, QString::fromLatin1(f.nome) + QStringLiteral(" vazio num documento de situação ") + Texto(sit));
    if (modelo == "55" || modelo == "65") {
        if (sit != "05" && !saida::FormaChaveAcesso(Texto(chave)))
            falta(l, "CHV_NFE", chave, QStringLiteral("não é a chave de 44 caracteres do modelo ") + Texto(modelo));
        else if (sit != "05" && !saida::ChaveDoModelo(Texto(chave), Texto(modelo)))
            falta(l, "CHV_NFE", chave,
                  QStringLiteral("não é uma chave do modelo ") + Texto(modelo) +
                      QStringLiteral(" (dígito verificador ou modelo errado)"));
    } else if (modelo == "01" || modelo == "1B" || modelo == "04") {
        if (!chave.isEmpty())
            falta(l, "CHV_NFE", chave,
                  QStringLiteral("num documento do modelo ") + Texto(modelo) + QStringLiteral(", que não tem chave"));
    } else {
        falta(l, "COD_MOD", modelo, QStringLiteral("fora dos modelos do registro"));
    }
}

// A country code of the BACEN table as the guides write it: four digits, or five with a leading
// zero ("1058", "01058").
bool PaisEfd(QByteArrayView v)
{
    if (v.size() == 5 && v.front() == '0')
        v = v.sliced(1);
    return v.size() == 4 && SoDigitos(v) && nfe::CodigoPaisValido(Texto(v));
}

bool BrasilEfd(QByteArrayView v)
{
    return v == "1058" || v == "01058";
}

// The reduction Z's partial totalizers of the guide's table 4.4.6: the ICMS and ISSQN rates
// ("xxTnnnn", "xxSnnnn": the totalizer's place in the printer, which the table writes before
// the rate of four digits, two of them decimals), the tax substitution, exemption and
// non-incidence ones ("Fn", "In", "Nn", "FSn", "ISn", "NSn"), the non-fiscal operations, the
// discounts, additions and cancellations.
bool TotalizadorParcialEfd(QByteArrayView v)
{
    static constexpr std::string_view kFixos[] = {"OPNF", "DT", "DS", "AT", "AS", "Can-T", "Can-S"};
    const std::string_view s = Sv(v);
    if (std::find(std::begin(kFixos), std::end(kFixos), s) != std::end(kFixos))
        return true;
    const auto digitos = [](std::string_view x) {
        return !x.empty() && std::all_of(x.begin(), x.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The rate's: with the place of two digits, or (as the printers of before wrote it) without.
    for (const char tipo : {'T', 'S'}) {
        if (s.size() == 7 && s[2] == tipo && digitos(s.substr(0, 2)) && digitos(s.substr(3)))
            return true;
        if (s.size() == 5 && s[0] == tipo && digitos(s.substr(1)))
            return true;
    }
    for (const std::string_view prefixo : {"F", "I", "N", "FS", "IS", "NS"})
        if (s.size() == prefixo.size() + 1 && s.substr(0, prefixo.size()) == prefixo && s.back() >= '1' &&
            s.back() <= '9')
            return true;
    return false;
}

// A value of a key as the layout reads it: an amount or rate by its value ("18,00" is "18").
std::string ValorDaChave(QByteArrayView v)
{
    std::string s(Sv(v));
    if (s.find(',') != std::string::npos && NumeroSemSinalEfd(v)) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == ',')
            s.pop_back();
    }
    return s;
}

void ConfereEfd::dominio(const LinhaEfd& l, const Campos& c, const DominioEfd& d)
{
    const QByteArrayView v = c[d.campo.n];
    switch (d.regra) {
    case DominioEfd::CnpjOuCpfNoPais: {
        const QByteArrayView cpf = c[d.campo.n + 1];
        if (!v.isEmpty() && !cpf.isEmpty())
            falta(l, QStringLiteral("CNPJ \"%1\" e CPF \"%2\": o leiaute pede um ou outro, não os dois")
                         .arg(Texto(v), Texto(cpf)));
        else if (v.isEmpty() && cpf.isEmpty() && BrasilEfd(c[d.apoio]))
            falta(l, QStringLiteral("CNPJ e CPF vazios num participante do país (COD_PAIS %1): o leiaute pede um dos "
                                    "dois")
                         .arg(Texto(c[d.apoio])));
        return;
    }
    case DominioEfd::ExigidoNoPais:
        if (v.isEmpty() && BrasilEfd(c[d.apoio]))
            falta(l, QString::fromLatin1(d.campo.nome) +
                         QStringLiteral(" vazio num participante do país (COD_PAIS %1): o leiaute o exige")
                             .arg(Texto(c[d.apoio])));
        return;
    case DominioEfd::VazioForaDoPais:
        if (!v.isEmpty() && !c[d.apoio].isEmpty() && !BrasilEfd(c[d.apoio]))
            falta(l, d.campo.nome, v,
                  QStringLiteral("num participante do exterior (COD_PAIS %1): o leiaute o deixa vazio")
                      .arg(Texto(c[d.apoio])));
        return;
    default:
        break;
    }
    if (v.isEmpty())
        return;
    switch (d.regra) {
    case DominioEfd::SemSinal:
        if (v.startsWith('-'))
            falta(l, d.campo.nome, v, QStringLiteral("negativo: o leiaute não admite sinal"));
        else if (!NumeroSemSinalEfd(v))
            falta(l, d.campo.nome, v, QStringLiteral("não é um número do leiaute (dígitos e vírgula decimal)"));
        break;
    case DominioEfd::CfopTabela:
        // One of a wrong size is already a fault of its digits.
        if (v.size() == 4 && SoDigitos(v) && !verificaefd::CfopDaTabela(Texto(v)))
            falta(l, d.campo.nome, v,
                  QStringLiteral("não é um código de operação da tabela de CFOP") +
                      (v.endsWith("00") || v.endsWith("50") ? QStringLiteral(" (é um título de grupo da tabela)")
                                                            : QString()));
        break;
    case DominioEfd::SituacaoIcms:
        if (v.size() == 3 && SoDigitos(v) && !SituacaoIcmsDaTabelaEfd(v))
            falta(l, d.campo.nome, v, QStringLiteral("não é um código da tabela de situação tributária do ICMS"));
        break;
    case DominioEfd::Cnpj:
        if (!conferefiscal::CnpjComLetrasValido(Texto(v)))
            falta(l, d.campo.nome, v, QStringLiteral("não é um CNPJ: os dígitos verificadores não conferem"));
        break;
    case DominioEfd::Cpf:
        if (v.size() != 11 || !SoDigitos(v) || !conferefiscal::CpfValido(Texto(v)))
            falta(l, d.campo.nome, v, QStringLiteral("não é um CPF: os dígitos verificadores não conferem"));
        break;
    case DominioEfd::Inscricao: {
        // The state of the municipality (its first two digits) or the state itself.
        const QByteArrayView de = c[d.apoio];
        const QString uf = de.size() == 7 && SoDigitos(de) ? tabibge::SiglaUF(Texto(de.first(2))) : Texto(de);
        if (uf.size() != 2)
            break;
        // Held as the writers write it (efd::Inscricao): the state's length, and SP's rural
        // producer as its 12 digits without the P, kept to the producer's own rule.
        if (!SoDigitos(v))
            falta(l, d.campo.nome, v, QStringLiteral("não é só de dígitos"));
        else if (const QString motivo = rotinas::ConfereInscricaoEscrita(Texto(v), uf); !motivo.isEmpty())
            falta(l, d.campo.nome, v, QStringLiteral("não é uma inscrição estadual de %1: %2").arg(uf, motivo));
        break;
    }
    case DominioEfd::Municipio: {
        if (v.size() != 7 || !SoDigitos(v) || tabibge::SiglaUF(Texto(v.first(2))).isEmpty() ||
            nfe::MunicipioForaDoIbge(Texto(v), municipios())) {
            falta(l, d.campo.nome, v,
                  QStringLiteral("não é um código de município da tabela do IBGE (nem da lista de municípios do "
                                 "programa nem da tabela carregada em \"%1\")")
                      .arg(QLatin1String(tabibge::kAtualizacaoDaTabela)));
            break;
        }
        // Of the state the register names, where it names one.
        const QString uf = tabibge::SiglaUF(Texto(v.first(2)));
        if (d.apoio > 0 && c[d.apoio].size() == 2 && Texto(c[d.apoio]) != uf)
            falta(l, d.campo.nome, v, QStringLiteral("é de %1, não da UF %2").arg(uf, Texto(c[d.apoio])));
        break;
    }
    case DominioEfd::Pais:
        if (!PaisEfd(v))
            falta(l, d.campo.nome, v, QStringLiteral("não é um código de país da tabela do BACEN"));
        break;
    case DominioEfd::TotalizadorParcial:
        if (!TotalizadorParcialEfd(v))
            falta(l, d.campo.nome, v,
                  QStringLiteral("não é um código da tabela 4.4.6 dos totalizadores parciais da redução Z (xxTnnnn, "
                                 "xxSnnnn, Fn, In, Nn, FSn, ISn, NSn, OPNF, DT, DS, AT, AS, Can-T, Can-S)"));
        break;
    case DominioEfd::CnpjOuCpfNoPais:
    case DominioEfd::ExigidoNoPais:
    case DominioEfd::VazioForaDoPais:
        break;
    }
}

// One register per key, in the file or under the parent line open (a key all empty is none).
void ConfereEfd::chaves(const LinhaEfd& l, const Campos& c)
{
    for (ChaveVista* k : l.registro->chaves) {
        int escopo = 0, nivelPai = 0;
        if (const char* pai = k->regra->pai) {
            nivelPai = registro(QByteArrayView(pai)).nivel;
            // Out of its parent: the tree's fault, said there.
            if (nivelPai < 0 || size_t(nivelPai) >= abertos_.size() || abertos_[size_t(nivelPai)].reg != pai)
                continue;
            escopo = abertos_[size_t(nivelPai)].n;
        }
        if (escopo != k->escopo) {
            k->vistas.clear();
            k->escopo = escopo;
        }
        // A register of occurrence 1:1 has the one key of no fields.
        std::string chave;
        bool vazia = !k->regra->campos.empty();
        for (const Campo f : k->regra->campos) {
            vazia = vazia && c[f.n].isEmpty();
            chave += ValorDaChave(c[f.n]);
            chave += '|';
        }
        if (vazia)
            continue;
        const auto [primeira, nova] = k->vistas.try_emplace(chave, l.n);
        if (nova)
            continue;
        QString onde = QStringLiteral("no arquivo");
        if (k->regra->pai)
            onde = QStringLiteral("sob o mesmo %1 (linha %2)").arg(QString::fromLatin1(k->regra->pai)).arg(escopo);
        if (k->regra->campos.empty()) {
            falta(l, QStringLiteral("um segundo registro %1 %2: já na linha %3, e o leiaute admite um só")
                         .arg(Texto(l.reg), onde)
                         .arg(primeira->second));
            continue;
        }
        QStringList nomes, valores;
        for (const Campo f : k->regra->campos) {
            nomes << QString::fromLatin1(f.nome);
            valores << Texto(c[f.n]);
        }
        const QString quais = nomes.size() == 1 ? nomes.first()
                                                : nomes.mid(0, nomes.size() - 1).join(QStringLiteral(", ")) +
                                                      QStringLiteral(" e ") + nomes.last();
        falta(l, QStringLiteral("%1 \"%2\" repetido(s) %3: já na linha %4, e o leiaute admite um registro %5 por %1")
                     .arg(quais, valores.join(u'|'), onde)
                     .arg(primeira->second)
                     .arg(Texto(l.reg)));
    }
}

// The line's place in the layout's tree: under the register its table names, open at the level
// above; nothing under a document its situation leaves without registers.
void ConfereEfd::arvore(const LinhaEfd& l)
{
    if (l.reg == "9999" || (l.reg.size() == 4 && l.reg.endsWith("990"))) {
        abertos_.resize(std::min<size_t>(abertos_.size(), 1));
        return;
    }
    const Registro& r = *l.registro;
    int nivel = r.nivel;
    if (l.reg == "0000")
        nivel = 0;
    else if (l.reg.size() == 4 && l.reg.endsWith("001"))
        nivel = 1;
    else if (nivel < 0)
        return;
    if (nivel > 1 && r.pai) {
        const size_t acima = size_t(nivel - 1);
        const Aberto* pai = acima < abertos_.size() ? &abertos_[acima] : nullptr;
        if (!pai || pai->reg != r.pai)
            falta(l, QStringLiteral("fora da hierarquia do leiaute: o registro fica sob um %1%2")
                         .arg(QString::fromLatin1(r.pai),
                              pai ? QStringLiteral(", e aqui vem sob o %1 da linha %2")
                                        .arg(QString::fromStdString(pai->reg))
                                        .arg(pai->n)
                                  : QStringLiteral(", e aqui não há nenhum aberto")));
        else if (pai->semFilhos)
            falta(l, QStringLiteral("sob o %1 da linha %2, um documento cancelado, denegado ou inutilizado: o leiaute "
                                    "não admite registros sob ele")
                         .arg(QString::fromStdString(pai->reg))
                         .arg(pai->n));
    }
    // The register before it under the same parent, where the guide orders the two.
    if (nivel > 0 && size_t(nivel) < abertos_.size() && r.ordem >= 0) {
        const Aberto& irmao = abertos_[size_t(nivel)];
        if (irmao.ordem > r.ordem && irmao.n > abertos_[size_t(nivel - 1)].n)
            falta(l, QStringLiteral("fora da ordem do leiaute: o %1 vem antes do %2 (linha %3) sob o mesmo %4")
                         .arg(Texto(l.reg), QString::fromStdString(irmao.reg))
                         .arg(irmao.n)
                         .arg(QString::fromStdString(abertos_[size_t(nivel - 1)].reg)));
    }
    abertos_.resize(std::min(abertos_.size(), size_t(nivel)));
    // A level skipped (a register whose parent is missing) keeps the tree's depth.
    while (abertos_.size() < size_t(nivel))
        abertos_.push_back({std::string(), 0, false});
    abertos_.push_back({std::string(Sv(l.reg)), l.n, false, r.ordem});
}

// The rules of one line.
void ConfereEfd::linha(const LinhaEfd& l)
{
    Registro& r = *l.registro;
    const bool documentoC = tipo_ != Tipo::BlocoK && l.reg == "C100";
    if (!r.obrigatorios && r.referencias.empty() && r.digitos.empty() && r.dominios.empty() && r.chaves.empty() &&
        r.situacoes.empty() && !documentoC)
        return;
    const Campos c(l.texto, r.ultimoCampo);
    if (r.obrigatorios)
        for (const Campo f : r.obrigatorios->campos)
            if (c[f.n].isEmpty())
                falta(l, QString::fromLatin1(f.nome) + QStringLiteral(" vazio: o leiaute o exige"));
    // An empty one is already a fault of a required field.
    for (const Digitos* d : r.digitos)
        if (const QByteArrayView v = c[d->campo.n]; !v.isEmpty() && (v.size() != d->tamanho || !SoDigitos(v)))
            falta(l, d->campo.nome, v, QStringLiteral("não são os %1 dígitos que o leiaute pede").arg(d->tamanho));
    for (const DominioEfd* d : r.dominios)
        dominio(l, c, *d);
    chaves(l, c);
    for (const SituacaoEfd* x : r.situacoes) {
        const QByteArrayView sit = c[x->situacao.n];
        if (std::none_of(x->codigos.begin(), x->codigos.end(), [&](const char* k) { return sit == k; }))
            continue;
        for (const Campo f : x->vazios)
            if (const QByteArrayView v = c[f.n]; !v.isEmpty())
                falta(l, f.nome, v,
                      QStringLiteral("preenchido num documento de situação ") + Texto(sit) +
                          QStringLiteral(": o leiaute só admite nele ") + QString::fromUtf8(x->preenchidos) +
                          QStringLiteral(", os demais campos vazios"));
        // Nothing goes under it either.
        if (!abertos_.empty() && abertos_.back().n == l.n)
            abertos_.back().semFilhos = true;
    }
    if (documentoC)
        documento(l, c);
    for (const auto& [ref, declarados] : r.referencias) {
        const QByteArrayView codigo = c[ref->campo.n];
        if (codigo.isEmpty())
            continue;
        if (const auto d = declarados->find(Sv(codigo)); d != declarados->end())
            d->second.second = true;
        else if (auto [p, novo] = pendentes_.try_emplace({ref, std::string(Sv(codigo))}, Pendente{l.n, declarados});
                 !novo)
            ++p->second.outras;
    }
}

// Section 2.3 of the guide: no field holds the non-printable characters 00 to 31 (a tab pasted
// into a description, a NUL); the first one of the line is named by its field, REG being 01.
void ConfereEfd::caracteres(const LinhaEfd& l)
{
    const auto c = std::find_if(l.texto.begin(), l.texto.end(), [](char x) { return uchar(x) < 0x20; });
    if (c == l.texto.end())
        return;
    const qsizetype campo = std::count(l.texto.begin(), c, '|') + 1;
    falta(l, QStringLiteral("campo %1 com o caractere de controle %2 (os caracteres 00 a 31 da tabela ASCII ficam fora "
                            "de todo campo)")
                 .arg(campo, 2, 10, QChar('0'))
                 .arg(int(uchar(*c)), 2, 10, QChar('0')));
}

// A date field the guide gives as ddmmyyyy; an empty one is the rule of its register's
// required fields.
void ConfereEfd::data(const LinhaEfd& l, int campo, const char* nome)
{
    const QByteArrayView v = l.campo(campo);
    if (!v.isEmpty() &&
        (v.size() != 8 || !SoDigitos(v) || !QDate::fromString(Texto(v), QStringLiteral("ddMMyyyy")).isValid()))
        falta(l, nome, v, QStringLiteral("não é uma data (ddmmaaaa)"));
}

// A block's opening indicator against what the block holds: "0" a block with registers, "1"
// one without.
void ConfereEfd::fechaBloco()
{
    if (!bloco_ || std::string_view(regras_.blocosParciais).find(bloco_) != std::string_view::npos)
        return;
    const QString texto = QStringLiteral("linha %1, bloco %2: IND_MOV \"%3\" ")
                              .arg(aberturaBloco_)
                              .arg(QChar::fromLatin1(bloco_))
                              .arg(QString::fromLatin1(indicadorBloco_));
    if (indicadorBloco_ == "1" && dentroBloco_ > 0)
        faltas_ << texto + QStringLiteral("(sem dados) num bloco com %1 registro(s)").arg(dentroBloco_);
    else if (indicadorBloco_ == "0" && dentroBloco_ == 0)
        faltas_ << texto + QStringLiteral("(com dados) num bloco sem registros");
    else if (aberturaBloco_ > 0 && indicadorBloco_ != "0" && indicadorBloco_ != "1")
        faltas_ << texto + QStringLiteral("não é 0 nem 1");
    if (!blocoFechado_)
        faltas_ << QStringLiteral("linha %1, bloco %2: o bloco não fecha com o seu registro ")
                           .arg(ultimaDoBloco_)
                           .arg(QChar::fromLatin1(bloco_)) +
                       QChar::fromLatin1(bloco_) + QStringLiteral("990");
}

// The place of a line in the file: 0000 first and 9999 last, the blocks in the layout's order,
// each opened by its x001, closed by its x990 and read in one stretch; the dates of the
// registers the system reworks or writes.
void ConfereEfd::estrutura(const LinhaEfd& l)
{
    ultimaLinha_ = l.n;
    if (termina9999_)
        falta(l, QStringLiteral("depois do 9999, que encerra o arquivo"));
    if (l.n == 1 && l.reg != "0000")
        falta(l, QStringLiteral("o arquivo não começa pelo registro 0000"));
    // The dates of the files the guides' checker reads whole are its own (their form D).
    const bool datas = tipo_ == Tipo::IcmsIpiEcf;
    if (l.reg == "0000") {
        if (l.n != 1)
            falta(l, QStringLiteral("o 0000 abre o arquivo: é a sua primeira linha"));
        if (datas) {
            data(l, 3, "DT_INI");
            data(l, 4, "DT_FIN");
        }
        versao_ = std::string(Sv(l.campo(1)));
        const QByteArrayView ini = l.campo(regras_.campoInicio);
        inicio_ = ini.size() == 8 && SoDigitos(ini) ? int(ini.sliced(4).toInt() * 100 + ini.sliced(2, 2).toInt()) : 0;
        return;
    }
    if (l.reg == "9999") {
        termina9999_ = true;
        return;
    }
    if (datas && l.reg == "C100") {
        data(l, 9, "DT_DOC");
        data(l, 10, "DT_E_S");
    } else if (datas && l.reg == "C405") {
        data(l, 1, "DT_DOC");
    } else if (datas && l.reg == "C460") {
        data(l, 4, "DT_DOC");
    }
    const char b = l.reg.front();
    const bool abre = l.reg.sliced(1) == "001", fecha = l.reg.sliced(1) == "990";
    if (b != bloco_) {
        fechaBloco();
        ultimaDoBloco_ = l.n;
        const std::string_view ordem(regras_.ordemBlocos);
        const size_t posicao = ordem.find(b);
        if (posicao == std::string_view::npos)
            falta(l, QStringLiteral("bloco %1 fora do leiaute").arg(QChar::fromLatin1(b)));
        else if (blocosLidos_.find(b) != std::string::npos)
            falta(l, QStringLiteral("bloco %1 em dois trechos do arquivo").arg(QChar::fromLatin1(b)));
        else if (!blocosLidos_.empty() && ordem.find(blocosLidos_.back()) > posicao)
            falta(l, QStringLiteral("bloco %1 depois do bloco %2: o leiaute os ordena %3")
                         .arg(QString(QChar::fromLatin1(b)), QString(QChar::fromLatin1(blocosLidos_.back())),
                              QString::fromLatin1(ordem)));
        blocosLidos_ += b;
        bloco_ = b;
        dentroBloco_ = 0;
        blocoFechado_ = false;
        aberturaBloco_ = abre ? l.n : 0;
        indicadorBloco_ = abre ? std::string(Sv(l.campo(1))) : std::string();
        if (!abre)
            falta(l, QStringLiteral("o bloco %1 não abre com o seu registro %2")
                         .arg(QString(QChar::fromLatin1(b)), QChar::fromLatin1(b) + QStringLiteral("001")));
        return;
    }
    ultimaDoBloco_ = l.n;
    if (blocoFechado_)
        falta(l, QStringLiteral("depois do fechamento do bloco %1").arg(QChar::fromLatin1(b)));
    if (fecha)
        blocoFechado_ = true;
    else if (abre)
        falta(l, QStringLiteral("segunda abertura do bloco %1").arg(QChar::fromLatin1(b)));
    else
        ++dentroBloco_;
}

QStringList ConfereEfd::confere(QIODevice& in)
{
    std::array<int, 256> porBloco{};
    int total = 0;
    const bool lido = ParaCadaLinha(in, faltas_, [&](int n, QByteArrayView b) {
        const bool fechada = b.endsWith('|');
        const bool semBarra = !fechada && regras_.semBarraFinal && b.startsWith(regras_.semBarraFinal);
        const QByteArrayView texto = b.size() < 6 ? QByteArrayView() : b.sliced(1, b.size() - (fechada ? 2 : 1));
        const qsizetype p = texto.indexOf('|');
        const QByteArrayView reg = p < 0 ? texto : texto.first(p);
        if (reg.isEmpty() || !b.startsWith('|') || !(fechada || semBarra)) {
            faltas_ << QStringLiteral("linha %1: não está na forma |REG|...|: \"%2\"")
                           .arg(n)
                           .arg(Texto(b.first(std::min<qsizetype>(b.size(), 40))));
            return;
        }
        Registro& r = registro(reg);
        ++r.linhas;
        ++total;
        ++porBloco[uchar(reg.front())];
        const LinhaEfd l{n, reg, texto, &r};
        if (r.declara)
            r.declara->try_emplace(std::string(Sv(l.campo(1))), n, false);
        if (reg.size() == 4 && (reg == "9999" || reg == "9900" || reg.endsWith("990"))) {
            const Campos c(texto, 2);
            fechamentos_.push_back({n, std::string(Sv(reg)), std::string(Sv(c[1])), std::string(Sv(c[2]))});
        }
        arvore(l);
        linha(l);
        // The files whose every field the guides' checker does not read (the fiscal printer's,
        // passed on as read but for the lines reworked).
        if (tipo_ == Tipo::IcmsIpiEcf) {
            caracteres(l);
            // The guide's sizes and 0000's CNPJ by layout, as block K's file is checked.
            faltas_ << guia_.confere(b, n);
        }
        if (regras_.ordemBlocos)
            estrutura(l);
    });
    // A register the file's end closes (an inventory that is the file's last lines).
    if (tipo_ == Tipo::IcmsIpiEcf)
        faltas_ << guia_.termina();
    if (regras_.ordemBlocos) {
        fechaBloco();
        if (ultimaLinha_ > 0 && !termina9999_ && regras_.exigeBloco9)
            faltas_ << QStringLiteral("o arquivo não termina com o registro 9999");
    }
    faltas_.leituraConcluida();
    if (!lido)
        faltas_ << QStringLiteral("não foi possível ler o arquivo até o fim");
    // A code is declared wherever in the file its declaration stands; one never declared is
    // named at its first use, in the file's order.
    QList<std::pair<int, QString>> naoDeclarados;
    for (const auto& [chave, u] : pendentes_) {
        const auto& [ref, codigo] = chave;
        if (const auto d = u.declarados->find(codigo); d != u.declarados->end()) {
            d->second.second = true;
            continue;
        }
        QString texto = QStringLiteral("linha %1, registro %2: %3 \"%4\" não declarado em nenhum registro %5")
                            .arg(u.n)
                            .arg(QString::fromLatin1(ref->reg), QString::fromLatin1(ref->campo.nome),
                                 Texto(QByteArrayView(codigo)), QString::fromLatin1(ref->declarante));
        if (u.outras > 0)
            texto += QStringLiteral(" (e em mais %1 linha(s))").arg(u.outras);
        naoDeclarados.append({u.n, texto});
    }
    std::sort(naoDeclarados.begin(), naoDeclarados.end());
    for (const auto& [linha, texto] : naoDeclarados)
        faltas_ << texto;
    // Block 0 declares what the file uses, and nothing more.
    QList<std::pair<int, QString>> naoUsados;
    for (const auto& [reg, r] : registros_)
        if (r->deveSerUsado && r->declara)
            for (const auto& [codigo, uso] : *r->declara)
                if (!uso.second)
                    naoUsados.append({uso.first, QStringLiteral("linha %1, registro %2: código \"%3\" declarado, mas "
                                                                "nenhum registro do arquivo o usa")
                                                     .arg(uso.first)
                                                     .arg(Texto(QByteArrayView(reg)), Texto(QByteArrayView(codigo)))});
    // In the file's order, whatever the containers' one.
    std::sort(naoUsados.begin(), naoUsados.end());
    for (const auto& [linha, texto] : naoUsados)
        faltas_ << texto;
    fechamentos(porBloco, total);
    if (regras_.ordemBlocos) {
        // Every block of the layout is in the file, one without data opened and closed all the same.
        for (const char b : std::string_view(regras_.ordemBlocos)) {
            const auto desde = std::find_if(regras_.blocosDesde.begin(), regras_.blocosDesde.end(),
                                            [b](const auto& x) { return x.first == b; });
            if (ultimaLinha_ > 0 && blocosLidos_.find(b) == std::string::npos &&
                (desde == regras_.blocosDesde.end() || inicio_ >= desde->second))
                faltas_ << QStringLiteral("o arquivo não tem o bloco ") + QChar::fromLatin1(b) +
                               QStringLiteral(": o leiaute pede todos os blocos, cada um aberto pelo seu ") +
                               QChar::fromLatin1(b) + QStringLiteral("001 e fechado pelo seu ") + QChar::fromLatin1(b) +
                               QStringLiteral("990 (IND_MOV 1 quando sem dados)");
        }
    }
    for (const auto& [reg, desde] : regras_.obrigatoriosArquivo)
        if (ultimaLinha_ > 0 && versao_ >= desde && registro(QByteArrayView(reg)).linhas == 0)
            faltas_ << QStringLiteral("o arquivo não tem o registro %1, que o leiaute exige em todo arquivo")
                           .arg(QString::fromLatin1(reg));
    return faltas_.lista();
}

// Each block's closing register counts the block's lines; 9900 counts each register, 9990
// block 9 and 9999 the whole file.
void ConfereEfd::fechamentos(const std::array<int, 256>& porBloco, int total)
{
    auto numero = [](QByteArrayView v) { return SoDigitos(v) ? v.toLongLong() : -1; };
    std::unordered_set<std::string_view> comContagem;
    bool tem9900 = false, tem9999 = false;
    for (const Fechamento& f : fechamentos_) {
        const LinhaEfd l{f.n, QByteArrayView(f.reg), {}, nullptr};
        const QByteArrayView valor(f.valor);
        if (l.reg == "9999") {
            tem9999 = true;
            if (numero(valor) != total)
                falta(l, "QTD_LIN", valor, QStringLiteral("não é o total de %1 linhas do arquivo").arg(total));
        } else if (l.reg == "9900") {
            tem9900 = true;
            const QByteArrayView qtd(f.qtd);
            const auto r = registros_.find(f.valor);
            const int n = r == registros_.end() ? 0 : r->second->linhas;
            if (numero(qtd) != n)
                falta(l, "QTD_REG_BLC", qtd, QStringLiteral("do registro %1; o arquivo tem %2").arg(Texto(valor)).arg(n));
            comContagem.insert(f.valor);
        } else {
            const int n = porBloco[uchar(l.reg.front())];
            if (numero(valor) != n)
                falta(l, "QTD_LIN", valor, QStringLiteral("não é o total de %1 linhas do bloco").arg(n));
        }
    }
    if (regras_.exigeBloco9 && (!tem9900 || !tem9999))
        faltas_ << QStringLiteral("o arquivo não fecha com o bloco 9: faltam os registros %1")
                       .arg(!tem9900 && !tem9999 ? QStringLiteral("9900 e 9999") : !tem9900 ? QStringLiteral("9900")
                                                                                         : QStringLiteral("9999"));
    // Every register of a file with block 9 has its 9900.
    if (tem9900)
    {
        QStringList sem;
        for (const auto& [reg, r] : registros_)
            if (r->linhas > 0 && !comContagem.count(reg))
                sem << QStringLiteral("registro %1: sem o seu 9900 (%2 linhas)")
                           .arg(Texto(QByteArrayView(reg)))
                           .arg(r->linhas);
        sem.sort();
        faltas_ << sem;
    }
}

// --- Sintegra: fixed records of 126 characters ---------------------------------------------------

QStringList ConfereSintegra(const QByteArray& arquivo)
{
    QStringList faltas;
    const std::vector<QByteArray> ls = LinhasCopiadas(arquivo, faltas);
    QHash<QByteArray, int> contagem;
    auto falta = [&faltas](int n, const QByteArray& tipo, const QString& texto) {
        faltas << QStringLiteral("linha %1, registro %2: ").arg(n).arg(QString::fromLatin1(tipo)) + texto;
    };
    // A field by its first position (1-based) and size.
    auto data = [](const QByteArray& l, int pos) {
        return QDate::fromString(QString::fromLatin1(l.mid(pos - 1, 8)), QStringLiteral("yyyyMMdd"));
    };
    for (int i = 0; i < int(ls.size()); ++i) {
        const QByteArray& l = ls[size_t(i)];
        const int n = i + 1;
        const QByteArray tipo = l.left(2);
        if (l.size() != 126)
            falta(n, tipo, QStringLiteral("%1 caracteres em vez de 126").arg(l.size()));
        ++contagem[tipo];
        const auto campo = [&l](int pos, int tam) { return l.mid(pos - 1, tam); };
        if (tipo == "10") {
            if (!SoDigitos(campo(3, 14)))
                falta(n, tipo, QStringLiteral("CNPJ \"%1\" não são 14 dígitos").arg(Texto(campo(3, 14))));
            if (campo(31, 35).trimmed().isEmpty())
                falta(n, tipo, QStringLiteral("razão social vazia"));
            // A period that ends before it begins is no period either.
            if (!data(l, 108).isValid() || !data(l, 116).isValid() || data(l, 108) > data(l, 116))
                falta(n, tipo, QStringLiteral("período \"%1\" a \"%2\" inválido").arg(Texto(campo(108, 8)), Texto(campo(116, 8))));
        } else if (tipo == "11") {
            if (campo(3, 34).trimmed().isEmpty())
                falta(n, tipo, QStringLiteral("logradouro vazio"));
        } else if (tipo == "74") {
            if (!data(l, 3).isValid())
                falta(n, tipo, QStringLiteral("data do inventário \"%1\" inválida").arg(Texto(campo(3, 8))));
            if (campo(11, 14).trimmed().isEmpty())
                falta(n, tipo, QStringLiteral("código do produto vazio"));
            if (!SoDigitos(campo(25, 13)) || !SoDigitos(campo(38, 13)))
                falta(n, tipo, QStringLiteral("quantidade \"%1\" ou valor \"%2\" não são só dígitos")
                                   .arg(Texto(campo(25, 13)), Texto(campo(38, 13))));
        } else if (tipo == "75") {
            if (!data(l, 3).isValid() || !data(l, 11).isValid())
                falta(n, tipo, QStringLiteral("período \"%1\" a \"%2\" inválido").arg(Texto(campo(3, 8)), Texto(campo(11, 8))));
            if (campo(19, 14).trimmed().isEmpty())
                falta(n, tipo, QStringLiteral("código do produto vazio"));
            if (campo(41, 53).trimmed().isEmpty())
                falta(n, tipo, QStringLiteral("descrição do produto %1 vazia").arg(Texto(campo(19, 14).trimmed())));
        } else if (tipo != "90") {
            falta(n, tipo, QStringLiteral("tipo de registro desconhecido"));
        }
    }
    // Record 90: after the CNPJ and the registration, pairs of a record type and its count, "99"
    // counting every record of the file.
    int com90 = 0;
    for (int i = 0; i < int(ls.size()); ++i) {
        const QByteArray& l = ls[size_t(i)];
        if (!l.startsWith("90"))
            continue;
        ++com90;
        for (int pos = 30; pos + 10 <= l.size() - 1; pos += 10) {
            const QByteArray tipo = l.mid(pos, 2), qtd = l.mid(pos + 2, 8);
            if (tipo.trimmed().isEmpty())
                break;
            const int esperado = tipo == "99" ? int(ls.size()) : contagem.value(tipo);
            if (!SoDigitos(qtd) || qtd.toInt() != esperado)
                falta(i + 1, "90",
                      QStringLiteral("total do registro %1 \"%2\"; o arquivo tem %3").arg(Texto(tipo), Texto(qtd)).arg(esperado));
        }
    }
    if (ls.empty() || !ls.front().startsWith("10"))
        faltas << QStringLiteral("o arquivo não começa pelo registro 10");
    if (com90 == 0 || !ls.back().startsWith("90"))
        faltas << QStringLiteral("o arquivo não termina com o registro 90");
    return faltas;
}

// --- CAT-52: fields separated by "|" -------------------------------------------------------------

QStringList ConfereCat52(const QByteArray& arquivo)
{
    QStringList faltas;
    const std::vector<QByteArray> ls = LinhasCopiadas(arquivo, faltas);
    static const QHash<QByteArray, int> kCampos = {{"10", 5}, {"20", 25}, {"30", 12}, {"40", 15},
                                                   {"50", 16}, {"60", 4},  {"90", 6}};
    QHash<QByteArray, int> contagem;
    auto data = [](const QByteArray& v) {
        return QDate::fromString(QString::fromLatin1(v.left(10)), QStringLiteral("dd/MM/yyyy"));
    };
    for (int i = 0; i < int(ls.size()); ++i) {
        const int n = i + 1;
        const QList<QByteArray> c = ls[size_t(i)].split('|');
        const QByteArray tipo = c.first();
        auto falta = [&](const char* campo, const QByteArray& valor, const QString& texto) {
            faltas << QStringLiteral("linha %1, registro %2: %3 \"%4\" ")
                              .arg(n)
                              .arg(QString::fromLatin1(tipo), QString::fromUtf8(campo), Texto(valor)) +
                          texto;
        };
        if (!kCampos.contains(tipo)) {
            faltas << QStringLiteral("linha %1: tipo de registro \"%2\" desconhecido").arg(n).arg(Texto(tipo));
            continue;
        }
        ++contagem[tipo];
        if (c.size() != kCampos.value(tipo))
            faltas << QStringLiteral("linha %1, registro %2: %3 campos em vez de %4")
                          .arg(n)
                          .arg(QString::fromLatin1(tipo))
                          .arg(c.size())
                          .arg(kCampos.value(tipo));
        const auto campo = [&c](int k) { return c.value(k - 1); };
        if (tipo == "10") {
            if (campo(3).size() != 14 || !SoDigitos(campo(3)))
                falta("CNPJ", campo(3), QStringLiteral("não são os 14 dígitos do emitente"));
            if (!data(campo(4)).isValid() || !data(campo(5)).isValid() || data(campo(4)) > data(campo(5)))
                falta("período", campo(4) + " a " + campo(5), QStringLiteral("inválido"));
        } else if (tipo == "20") {
            const QByteArray sit = campo(2);
            if (sit != "I" && sit != "C")
                falta("situação", sit, QStringLiteral("não é I nem C"));
            if (!SoDigitos(campo(6)))
                falta("número", campo(6), QStringLiteral("não é o número da nota"));
            if (!data(campo(7)).isValid())
                falta("data de emissão", campo(7), QStringLiteral("inválida"));
            // Every document, issued or cancelled, says when it left and under which operation.
            if (!data(campo(8)).isValid())
                falta("data de saída", campo(8), QStringLiteral("vazia ou inválida na nota ") + Texto(campo(6)));
            const QByteArray cfop = campo(10);
            if (cfop.size() != 4 || !SoDigitos(cfop))
                falta("CFOP", cfop, QStringLiteral("vazio ou inválido na nota ") + Texto(campo(6)));
            else if (!verificaefd::CfopDaTabela(Texto(cfop)))
                falta("CFOP", cfop,
                      QStringLiteral("não é um código de operação da tabela de CFOP na nota ") + Texto(campo(6)));
            if (campo(9) != "0" && campo(9) != "1")
                falta("tipo de operação", campo(9), QStringLiteral("não é 0 nem 1"));
        } else if (tipo == "30") {
            if (campo(2).isEmpty())
                falta("código do produto", campo(2), QStringLiteral("vazio"));
        } else if (tipo == "90") {
            const char* tipos[] = {"20", "30", "40", "50", "60"};
            for (int k = 0; k < 5; ++k) {
                const QByteArray v = campo(k + 2);
                const int tem = contagem.value(tipos[k]);
                if (v.size() != 5 || !SoDigitos(v) || v.toInt() != tem)
                    faltas << QStringLiteral("linha %1, registro 90: total do registro %2 \"%3\"; o arquivo tem %4")
                                  .arg(n)
                                  .arg(QString::fromLatin1(tipos[k]), Texto(v))
                                  .arg(tem);
            }
        }
    }
    if (ls.empty() || !ls.front().startsWith("10|"))
        faltas << QStringLiteral("o arquivo não começa pelo registro 10");
    if (ls.empty() || !ls.back().startsWith("90|"))
        faltas << QStringLiteral("o arquivo não termina com o registro 90");
    return faltas;
}

}  // namespace

namespace {

// The EFD files, whose lines are read in blocks; nullptr for the others.
const RegrasEfd* Efd(Tipo tipo)
{
    switch (tipo) {
    case Tipo::Contribuicoes:
        return &kContribuicoes;
    case Tipo::BlocoK:
        return &kBlocoK;
    case Tipo::IcmsIpiEcf:
        return &kIcmsIpiEcf;
    case Tipo::Sintegra:
    case Tipo::Cat52:
        break;
    }
    return nullptr;
}

}  // namespace

namespace {

// The rules of the guides that read the file whole (order and hierarchy of the registers,
// opening indicators, dates, keys, base x rate = value, block M against the items), after the
// rules read line by line. A fiscal-printer year runs to hundreds of megabytes: its file is
// checked as it is read.
QStringList ConfereInteiro(Tipo tipo, const QByteArray& arquivo, QStringList faltas)
{
    QStringList guia;
    switch (tipo) {
    case Tipo::Contribuicoes:
        guia = verificaefd::ConfereBytes(arquivo, verificaefd::Arquivo::Contribuicoes);
        break;
    case Tipo::BlocoK:
        guia = verificaefd::ConfereBytes(arquivo, verificaefd::Arquivo::BlocoK);
        break;
    case Tipo::Sintegra:
        guia = conferefiscal::ConfereSintegra(arquivo);
        break;
    case Tipo::Cat52:
        guia = conferefiscal::ConfereCat52(arquivo);
        break;
    case Tipo::IcmsIpiEcf:
        break;
    }
    for (const QString& f : guia)
        if (!faltas.contains(f))
            faltas << f;
    return faltas;
}

}  // namespace

QStringList Confere(Tipo tipo, const QByteArray& arquivo)
{
    if (const RegrasEfd* regras = Efd(tipo)) {
        QBuffer in;
        in.setData(arquivo);
        in.open(QIODevice::ReadOnly);
        return ConfereInteiro(tipo, arquivo, ConfereEfd(*regras, tipo).confere(in));
    }
    switch (tipo) {
    case Tipo::Contribuicoes:
    case Tipo::BlocoK:
    case Tipo::IcmsIpiEcf:
        break;
    case Tipo::Sintegra:
        return ConfereInteiro(tipo, arquivo, ConfereSintegra(arquivo));
    case Tipo::Cat52:
        return ConfereInteiro(tipo, arquivo, ConfereCat52(arquivo));
    }
    return {};
}

QStringList ConfereArquivo(Tipo tipo, const QString& caminho)
{
    if (tipo == Tipo::IcmsIpiEcf) {
        QFile in(caminho);
        if (!in.open(QIODevice::ReadOnly))
            return {QStringLiteral("não foi possível ler o arquivo ") + caminho + QStringLiteral(": ") + in.errorString()};
        return ConfereEfd(kIcmsIpiEcf, tipo).confere(in);
    }
    QString erro;
    const auto bytes = text::ReadAllBytes(caminho, &erro);
    if (!bytes)
        return {QStringLiteral("não foi possível ler o arquivo ") + caminho + QStringLiteral(": ") + erro};
    return Confere(tipo, *bytes);
}

QStringList ConfereLinhas(Tipo tipo, const QStringList& linhas)
{
    QByteArray bytes;
    for (const QString& l : linhas)
        bytes += text::EncodeCp1252(l) + "\r\n";
    return Confere(tipo, bytes);
}

QString Mensagem(const QStringList& faltas)
{
    constexpr int kMostradas = 20;
    QStringList l = faltas.mid(0, kMostradas);
    if (faltas.size() > kMostradas)
        l << QStringLiteral("... e mais %1").arg(faltas.size() - kMostradas);
    return QStringLiteral("O arquivo não passou na conferência do leiaute:\r\n") + l.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\nCorrija os dados e gere novamente!");
}

QString Recusa(Tipo tipo, const QString& caminho)
{
    const QStringList faltas = ConfereArquivo(tipo, caminho);
    return faltas.isEmpty() ? QString() : Mensagem(faltas);
}

}  // namespace conferencia
