#include "fiscalfiles/efd_contribuicoes.h"

#include "fiscalfiles/cat52.h"
#include "fiscalfiles/compra_devolvida.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/efd_registro.h"
#include "invoice/impostos_item.h"
#include "invoice/totais_nota.h"
#include "invoice/vigencia_tributos.h"
#include "nfe/estado_nfe.h"
#include "platform/db_cursor.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/tabibge.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <array>
#include <cmath>
#include <tuple>

namespace efd {

QString VersaoLeiaute(const QDate& inicio)
{
    // Month each version came into force; a period takes the last one in force at its start.
    static const struct {
        int ano, mes;
        const char* versao;
    } tabela[] = {{2020, 1, "006"}, {2019, 1, "005"}, {2018, 6, "004"}, {2012, 7, "003"}};
    for (const auto& t : tabela)
        if (inicio >= QDate(t.ano, t.mes, 1))
            return QString::fromLatin1(t.versao);
    return QStringLiteral("002");
}

QString ReciboAnterior(const QString& digitado)
{
    static const QRegularExpression forma(QStringLiteral("^([0-9A-F]{2}\\.){13}[0-9A-F]{2}$"));
    const QString recibo = vb::Trim(digitado).toUpper();
    return forma.match(recibo).hasMatch() ? recibo : QString();
}

QString NomeArquivo(const QString& cnpjEmpresa, const QDate& inicio)
{
    // A masked CNPJ would put a "/" into the name and send the file into a folder that
    // does not exist.
    return QStringLiteral("sped/") + Documento(cnpjEmpresa) + u'_' + inicio.toString(QStringLiteral("MMyyyy")) +
           QStringLiteral(".txt");
}

namespace {

QString Primeiro(const QString& texto)
{
    return texto.left(1);
}

}  // namespace

QStringList ListasSemEscolha(const Parametros& p)
{
    QStringList faltam;
    auto escolhida = [](const QString& texto) { return !vb::Trim(Primeiro(texto)).isEmpty(); };
    if (!escolhida(p.finalidade))
        faltam << QStringLiteral("Finalidade?");
    if (!escolhida(p.atividade))
        faltam << QStringLiteral("Atividade?");
    if (!escolhida(p.tipoTributacao))
        faltam << QStringLiteral("Tipo Tributação");
    // The method of the common credits is required where the non-cumulative regime is kept.
    else if (Primeiro(p.tipoTributacao) != u"2" && !escolhida(p.tipoCredito))
        faltam << QStringLiteral("Tipo Crédito");
    return faltam;
}

namespace {

// The invoice messages joined by one blank each, the whole trimmed: the text of 0450 and C110.
// The four messages are the reading's columns from `primeira` on.
QString TextoMensagens(const db::Cursor& c, int primeira)
{
    return vb::Trim(Texto(c.value(primeira)) + u' ' + Texto(c.value(primeira + 1)) + u' ' +
                    Texto(c.value(primeira + 2)) + u' ' + Texto(c.value(primeira + 3)));
}

// A whole number column as a record set's field reads it: a fraction rounded.
qlonglong InteiroArredondado(const QVariant& v)
{
    return v.typeId() == QMetaType::Double ? qRound64(v.toDouble()) : v.toLongLong();
}

// A PIS/COFINS situation code as the layout writes it: two digits ("4" and "04" are one code).
int CodigoCst(const QString& cst)
{
    return static_cast<int>(vb::Val(vb::Trim(cst)));
}

// The situation code of an incoming item. An item keeps its product's code, which is a sale's
// (01 to 49): a customer's return or a purchase keyed with it enters under the code of the same
// treatment on the way in (tables 4.3.3/4.3.4 of the guide: 50 to 99). A taxed item gives a
// credit (50) where the regime has credits and the item a rate; otherwise it is another entry.
int CodigoCstEntrada(int codigo, double aliquota, bool cumulativo)
{
    switch (codigo) {
    case 1:
    case 2:
    case 3:
        return !cumulativo && aliquota > 0 ? 50 : 98;
    case 4:
        return 70;  // monophasic: acquired without credit
    case 5:
        return 75;  // tax substitution
    case 6:
        return 73;  // zero rate
    case 7:
        return 71;  // exempt
    case 8:
        return 74;  // outside the contribution
    case 9:
        return 72;  // suspended
    default:
        return codigo >= 50 && codigo <= 99 ? codigo : 98;
    }
}

QString DoisDigitos(int codigo)
{
    // Four of these per item line: the hundred texts made once.
    static const auto textos = [] {
        std::array<QString, 100> t;
        for (int i = 0; i < 100; ++i) {
            const QChar d[2] = {QChar(u'0' + i / 10), QChar(u'0' + i % 10)};
            t[size_t(i)] = QString(d, 2);
        }
        return t;
    }();
    if (codigo >= 0 && codigo < 100)
        return textos[size_t(codigo)];
    return QStringLiteral("%1").arg(codigo, 2, 10, QLatin1Char('0'));
}

// A quantity as CStr writes it ("3", "2,5"); a whole one without the general conversion.
QString Quantidade(double q)
{
    if (std::fabs(q) < 1e15 && q == std::trunc(q))
        return QString::number(qlonglong(q));
    return vb::Trim(vb::CStr(QVariant(q)));
}

double Centavos(double v)
{
    return vb::RoundHalfUp(v, 2);
}

// An item of the list of services of the municipal tax as the file writes it, "nn.nn" ("1401",
// "14.01", "1.05"); "" when the text is no such item.
QString ListaServicos(const QString& lista)
{
    static const QRegularExpression forma(QStringLiteral("^([0-9]{1,2})\\.?([0-9]{2})$"));
    const auto m = forma.match(vb::Trim(lista));
    if (!m.hasMatch())
        return {};
    return m.captured(1).rightJustified(2, u'0') + u'.' + m.captured(2);
}

// The ICMS situation of an item as the layout's table has it: the origin and the two digits of
// the taxation ("0" and "00" make "000"). A Simples Nacional item's code of operation (CSOSN,
// three digits) is none of the table's: the field, which the layout does not require, stays empty.
QString CstIcms(const QString& origem, const QString& st)
{
    const QString cst = vb::Trim(origem) + vb::Trim(st);
    return cst.size() == 3 && Digitos(cst) == cst ? cst : QString();
}

// The nature of a credit's base (the authority's table of credit bases) by the CFOP of the
// incoming item: goods for resale, inputs, a customer's return; anything else is "other
// operations with credit", which the file then describes.
QString NaturezaCredito(const QString& cfop)
{
    static const QSet<QString> revenda = {QStringLiteral("102"), QStringLiteral("113"), QStringLiteral("117"),
                                          QStringLiteral("118"), QStringLiteral("121"), QStringLiteral("403"),
                                          QStringLiteral("652")};
    static const QSet<QString> insumo = {QStringLiteral("101"), QStringLiteral("111"), QStringLiteral("116"),
                                         QStringLiteral("120"), QStringLiteral("122"), QStringLiteral("401"),
                                         QStringLiteral("651")};
    const QString fim = Digitos(cfop).mid(1);
    if (saida::DevolucaoDeVenda(cfop))
        return QStringLiteral("12");
    if (revenda.contains(fim))
        return QStringLiteral("01");
    if (insumo.contains(fim))
        return QStringLiteral("02");
    return QStringLiteral("13");
}

// One item of an invoice, read once from the period's item reading (columns in its order).
struct ItemNota {
    QString tipop, cdbarra, infocompl, un, movest, origem, st, cfop, cstpis, cstcf;
    QString dspro, lc;            // a service's description and its place in the list of services
    double vriss = 0;
    bool produto = false, servico = false;
    double qtde = 0, vrt = 0, bcicms = 0, icms = 0, vricms = 0, bcicmsst = 0, vricmsst = 0, ipi = 0, vripi = 0,
           ppis = 0, pis = 0, pcofins = 0, cofins = 0;
    QVariant desconto;
    QString vda;                  // the CFOP register's "Venda?" switch it was saved with
    double picmsst = 0;           // the ST rate it was taxed with (0: icms)
    bool ipiCobrado = false;      // its operation charged the IPI
    double baseIpi = 0;           // the value its IPI was computed on
    QVariant basePisCofins;       // the base its PIS and COFINS were taxed on; null on an earlier release's row
    // Its place in the invoice: the item number as SQLite orders it, then the row.
    QVariant ordem;
    qlonglong linha = 0;
};

// SQLite's order of the item number column: Null, then numbers, then texts byte by byte.
int ClasseOrdem(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return 1;
    case QMetaType::QString:
        return 2;
    default:
        return 3;
    }
}

bool AntesNaNota(const ItemNota& a, const ItemNota& b)
{
    const int ca = ClasseOrdem(a.ordem), cb = ClasseOrdem(b.ordem);
    if (ca != cb)
        return ca < cb;
    if (ca == 1 && a.ordem.toDouble() != b.ordem.toDouble())
        return a.ordem.toDouble() < b.ordem.toDouble();
    if (ca == 2 && a.ordem.toString() != b.ordem.toString())
        return a.ordem.toString().toUtf8() < b.ordem.toString().toUtf8();
    if (ca == 3 && a.ordem.toByteArray() != b.ordem.toByteArray())
        return a.ordem.toByteArray() < b.ordem.toByteArray();
    return a.linha < b.linha;
}

ItemNota LeItem(const db::Cursor& c)
{
    ItemNota i;
    i.tipop = c.toString(1);
    i.produto = vb::UCase(c.toString(2)) == u"P";
    i.servico = vb::UCase(c.toString(2)) == u"S";
    i.cdbarra = c.toString(3);
    i.infocompl = c.toString(4);
    i.qtde = c.toDouble(5);
    i.un = c.toString(6);
    i.vrt = c.toDouble(7);
    i.desconto = c.value(8);
    i.movest = c.toString(9);
    i.origem = c.toString(10);
    i.st = c.toString(11);
    i.cfop = Campo(c.toString(12));
    i.bcicms = c.toDouble(13);
    i.icms = c.toDouble(14);
    i.vricms = c.toDouble(15);
    i.bcicmsst = c.toDouble(16);
    i.vricmsst = c.toDouble(17);
    i.ipi = c.toDouble(18);
    i.vripi = c.toDouble(19);
    i.cstpis = c.toString(20);
    i.ppis = c.toDouble(21);
    i.pis = c.toDouble(22);
    i.cstcf = c.toString(23);
    i.pcofins = c.toDouble(24);
    i.cofins = c.toDouble(25);
    i.ordem = c.value(26);
    i.picmsst = c.toDouble(27);
    i.ipiCobrado = i.ipi != 0 && (saida::IpiCobrado(c.toString(28)) || i.vripi != 0);
    saida::ParcelasItem p;
    p.valor = i.vrt;
    p.frete = c.toDouble(29);
    p.seguro = c.toDouble(30);
    p.outras = c.toDouble(31);
    p.desconto = i.desconto.toDouble();
    p.freteNaBase = saida::ParcelaNaBase(c.toString(32));
    p.outrasNaBase = saida::ParcelaNaBase(c.toString(33));
    i.baseIpi = saida::BaseIpiGravada(c.value(37), p);
    i.dspro = c.toString(34);
    i.lc = c.toString(35);
    i.vriss = c.toDouble(36);
    i.vda = c.toString(38);
    i.basePisCofins = c.value(39);
    i.linha = c.toLongLong(0);
    return i;
}

// The PIS/COFINS base an item was issued with: the base its row stored (an import's customs
// value), as the NF-e writes it; a row that stored none, its value less its unconditional
// discount. Earlier releases computed a discount given at billing (F7)
// on the whole value, and their NF-e declared that base: where the stored contribution is the
// rate on the whole value and not on the value less the discount, the whole value is the base
// the document carried.
double BaseEmitidaEfdContrib(const QVariant& gravada, double vrt, double desconto, double aliquota, double valor)
{
    if (gravada.isValid() && !gravada.isNull())
        return saida::BasePisCofinsGravada(gravada, vrt, desconto);
    const double base = saida::BasePisCofins(vrt, desconto);
    const auto bate = [&](double b) { return std::fabs(Centavos(b * aliquota / 100) - Centavos(valor)) < 0.005; };
    if (aliquota > 0 && desconto != 0 && !bate(base) && bate(Centavos(vrt)))
        return Centavos(vrt);
    return base;
}

// A stop of the run on a code missing from its register.
struct Interrompido {
    Parada parada;
};

// What the period's outgoing items owe, gathered for block M.
struct Apuracao {
    struct Tributada {
        double receita = 0, base = 0, quantidade = 0;
    };
    // (contribution code, rate, rate per unit) -> the items' sums
    QMap<std::tuple<QString, double, double>, Tributada> tributadas;
    // situation code 04-09 -> nature of the revenue (its product's, "" when it has none) -> revenue
    QMap<int, QMap<QString, double>> semContribuicao;
    // The outgoing revenue by kind, which shares a credit common to several kinds of revenue
    // (the cumulative regime's apart: it has no credits).
    double receitaTributada = 0, receitaNaoTributada = 0, receitaExportacao = 0, receitaCumulativa = 0;
    // Incoming items with credit: (situation code 50-56, nature of the base, rate, imported) -> base
    QMap<std::tuple<int, QString, double, bool>, double> creditos;
    // Customers' returns in the cumulative regime: the rate the returned item carried -> value
    QMap<double, double> devolucoes;
    // Returns to suppliers in the non-cumulative regime, whose purchase's credit is reversed:
    // (the rate of the purchase's credit, an import's credit) -> invoice number -> base
    QMap<std::pair<double, bool>, QMap<QString, double>> estornos;
};

// A return of goods bought to their supplier (5.201, 6.202, 5.411, 7.553...): an exit CFOP whose
// last three digits are 201, 202, 210, 410 to 413, 553, 556 or 660 to 662.
bool DevolucaoDeCompraEfd(const QString& cfop)
{
    static const QSet<QString> finais = {QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("210"),
                                         QStringLiteral("410"), QStringLiteral("411"), QStringLiteral("412"),
                                         QStringLiteral("413"), QStringLiteral("553"), QStringLiteral("556"),
                                         QStringLiteral("660"), QStringLiteral("661"), QStringLiteral("662")};
    const QString c = Digitos(cfop);
    return c.size() == 4 && (c[0] == u'5' || c[0] == u'6' || c[0] == u'7') && finais.contains(c.mid(1));
}

// The sizes of the text fields in the practical guide (section 2.3: 255 unless the field's
// table says otherwise): names of 100, addresses of 60, and 0450's free text.
constexpr int kTamanhoTexto = 255;
constexpr int kTamanhoNome = 100;
constexpr int kTamanhoEndereco = 60;
constexpr int kTamanhoTextoInformacao = 65536;

class Gerador {
public:
    Gerador(db::Database& dados, const Parametros& p, const Observador& obs)
        : db_(dados), p_(p), obs_(obs), versao_(VersaoLeiaute(p.inicio)),
          ini_(db::DateIso(p.inicio)), fimExcl_(db::DateIso(p.fim.addDays(1))),
          cumulativo_(Primeiro(p.tipoTributacao) == u"2"), rateio_(vb::Trim(Primeiro(p.tipoCredito)) == u"2")
    {
    }

    Resultado executa(const QString& caminho);

private:
    void progresso(const QString& linha)
    {
        if (obs_.progresso)
            obs_.progresso(linha);
    }
    QString E(const char* coluna) const { return Texto(empresa_.value(QString::fromLatin1(coluna).toLower())); }
    // A text field at the size the practical guide gives it (255 unless its table says
    // otherwise). A name, an address or a description is cut, never silently: the run's list
    // names what was cut and where. Codes are not cut (two would become one): the layout's
    // check refuses them.
    QString cabe(const QString& texto, int tamanho, const QString& campo, const QString& onde)
    {
        if (texto.size() <= tamanho)
            return texto;
        avisos_ << AvisoCorte(campo, onde, texto.size(), tamanho);
        return CortaCampo(texto, tamanho);
    }
    void leEmpresa();
    void confereContador();
    // The distinct codes, units and CFOPs of the period's product items, each in its order.
    // The distinct values of one column of block C's items, in the order "select distinct ...
    // order by" on it would give them.
    static QStringList Distintos(const QList<QString>& valores);
    // The nature of revenue the product register keeps for a product code ("" when none).
    QString natureza(const QString& produto);
    // The nature of revenue the service register keeps for a service code ("" when none).
    QString naturezaServico(const QString& servico);
    // What block C writes that block 0 declares, gathered as block C writes it.
    void participante(const db::Cursor& nota, int primeira);
    void declaraBloco0();
    bool cumulativo() const { return cumulativo_; }
    void soma(Apuracao& a, const QString& cst, double receita, double base, double aliquota, double quantidade,
              bool exportacao, const QString& produto, bool servico);
    void entrada(Apuracao& a, int codigo, const QString& cfop, double base, double aliquota,
                 const QString& natureza = {});
    QStringList contribuicao(const ItemNota& i, bool saida, QString cst, double aliquota, double valor,
                             Apuracao& apuracao);
    std::optional<std::pair<double, bool>> creditoDevolvido(const ItemNota& i, double aliquota, bool cofins);
    // The services of a regular document, kept for block A.
    void servicos(const db::Cursor& nota, const QList<ItemNota>& doc, const QString& indOper,
                  const QString& pagamento, const QString& chave);
    // C120 of an incoming invoice whose goods came from abroad with a credit.
    void importacao(const QList<ItemNota>& doc, const QVariant& serie, const QVariant& nfnr);

    void GeraBloco0();
    void GeraBlocoVazio(const QString& abre, const QString& fecha, const QString& linhaProgresso);
    void GeraBlocoC();
    void GeraBlocoM();

    void GeraApuracao(const Apuracao& a, bool cofins);
    void GeraBloco9();

    db::Database& db_;
    const Parametros& p_;
    const Observador& obs_;
    const QString versao_;
    const QString ini_, fimExcl_;  // dte >= ini_ and dte < fimExcl_: the last day wholly in
    const bool cumulativo_;        // asked for every item
    // Credits common to several kinds of revenue shared by the month's gross revenue (0111).
    const bool rateio_;
    // That revenue, in cents: taxed and untaxed domestic, export, cumulative.
    std::array<double, 4> receitaBruta_{};
    QHash<QString, QVariant> empresa_;
    Arquivo arq_;
    int TotalLinhas = 0;
    // Block 0's lines made from what block C wrote: the recipients of its documents (0150),
    // each once, and its texts (0450), numbered as C110 refers to them.
    QList<QStringList> participantes_;
    QSet<QString> participantesVistos_;
    QList<QStringList> textos_;
    Apuracao pis_, cofins_;
    QStringList avisos_;
    // The period's invoices handed over and still waiting for their answer.
    QStringList aguardando_;
    // The import declarations of an invoice's items, read by its series and number.
    std::optional<db::Cursor> leDeclaracoes_;
    // The product codes, units and CFOPs of block C's items, each distinct value once, in the
    // order first written.
    struct Distinto {
        // The standard set: its hash of a short text costs a fraction of QHash's seeded one, and
        // it is asked three times per item line.
        std::unordered_set<std::u16string_view> vistos;
        std::deque<QString> guardados;  // what the views point into
        QList<QString> valores;
        void soma(const QString& v)
        {
            const std::u16string_view k(reinterpret_cast<const char16_t*>(v.utf16()), size_t(v.size()));
            if (vistos.count(k))
                return;
            const QString& g = guardados.emplace_back(v);
            vistos.insert(std::u16string_view(reinterpret_cast<const char16_t*>(g.utf16()), size_t(g.size())));
            valores << g;
        }
    };
    Distinto codigosItens_, unidadesItens_, cfopsItens_;
    // Block A: the services of the regular documents (A100 and its A170 lines, the service code
    // of each A170 as the items carry it, made the 0200's code when block 0 is declared), and
    // each service code once with the description and list code its first item carries.
    struct DocServico {
        QStringList a100;
        QList<QStringList> a170;
    };
    QList<DocServico> servicos_;
    Distinto servicosItens_;
    QHash<QString, QPair<QString, QString>> servicoDoItem_;
    // Product code (upper case) -> the nature of its revenue without contribution, as the
    // product register keeps it ("" when it keeps none), read once per code.
    QHash<QString, QString> naturezas_;
    std::optional<db::Cursor> leNatureza_;
    QHash<QString, QString> naturezasServicos_;
    std::optional<db::Cursor> leNaturezaServico_;
    // The document whose items are being summed ("série 1, NF 112"), named where one of its
    // services lacks the nature of its revenue.
    QString docAtual_;
    QString numeroAtual_;  // the number of the invoice docAtual_ names
    QString serieAtual_;   // and its series
    QStringList servicosSemNatureza_;
    // Products (as the items carry them) whose revenue without contribution has no nature,
    // each once, with the situation code it came under first.
    QStringList semNatureza_;
    QSet<QString> semNaturezaVistos_;
};

void Gerador::leEmpresa()
{
    auto rs = db_.OpenRecordset(QStringLiteral("select * from empresa"));
    // A window that walks the rows keeps the values of the last one.
    for (; !rs.Eof(); rs.MoveNext())
        for (int i = 0; i < rs.FieldCount(); ++i)
            empresa_.insert(rs.FieldName(i).toLower(), rs[i].value());
}

// The accountant's name, CPF and CRC are required in 0100: a file without them is refused on
// delivery, so none is written.
void Gerador::confereContador()
{
    // The company's name, state and town are required in 0000 and 0140.
    QStringList empresa;
    if (vb::Trim(E("nmemp")).isEmpty())
        empresa << QStringLiteral("Razão Social");
    if (vb::Trim(E("uf")).isEmpty())
        empresa << QStringLiteral("UF");
    if (Digitos(E("cdUF") + E("CDcid")).size() != 7)
        empresa << QStringLiteral("Código do Município (IBGE)");
    if (!empresa.isEmpty())
        throw Interrompido{{QStringLiteral("Erro! Dados da empresa incompletos no cadastro da empresa: ") +
                                empresa.join(QStringLiteral(", ")) +
                                QStringLiteral(".\r\nO processo será abortado. Preencha-os e gere novamente!"),
                            dlg::vbExclamation, Parada::Grade::Nenhuma, {}, {}}};
    QStringList faltam;
    if (vb::Trim(E("nmcont")).isEmpty())
        faltam << QStringLiteral("Nome");
    if (Digitos(E("cpfcont")).isEmpty())
        faltam << QStringLiteral("CPF");
    if (vb::Trim(E("crc")).isEmpty())
        faltam << QStringLiteral("CRC");
    if (!faltam.isEmpty())
        throw Interrompido{{QStringLiteral("Erro! Dados do contador incompletos no cadastro da empresa: ") +
                                faltam.join(QStringLiteral(", ")) +
                                QStringLiteral(".\r\nO processo será abortado. Preencha-os e gere novamente!"),
                            dlg::vbExclamation, Parada::Grade::Nenhuma, {}, {}}};
}

QStringList Gerador::Distintos(const QList<QString>& valores)
{
    // The column compares without case, in SQLite's way (ASCII letters folded, then byte by
    // byte), Null and "" first.
    QList<QPair<QByteArray, QString>> porChave;
    QSet<QByteArray> chaves;
    for (const QString& v : valores) {
        QByteArray chave = v.toUtf8();
        for (char& ch : chave)
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch - 'A' + 'a');
        if (!chaves.contains(chave)) {
            chaves.insert(chave);
            porChave.append({chave, v});
        }
    }
    std::sort(porChave.begin(), porChave.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList destino;
    QSet<QString> vistos;
    for (const auto& [chave, v] : porChave) {
        // Null and "" are one unit to the register (and blanks around a code are no code).
        if (!vistos.contains(v.toUpper())) {
            vistos.insert(v.toUpper());
            destino << v;
        }
    }
    return destino;
}

QString Gerador::natureza(const QString& produto)
{
    const QString chave = produto.toUpper();
    if (const auto it = naturezas_.constFind(chave); it != naturezas_.cend())
        return *it;
    // The external program keeps no nature of revenue: it is always this system's register's.
    if (!leNatureza_)
        leNatureza_.emplace(
            db::OpenCursor(db_, QStringLiteral("select natrec from produtos where cdbarra = ?"), {QVariant()}));
    leNatureza_->Rebind({produto});
    const QString nat = leNatureza_->Next() ? vb::Trim(Texto(leNatureza_->value(0))) : QString();
    naturezas_.insert(chave, nat);
    return nat;
}

QString Gerador::naturezaServico(const QString& servico)
{
    const QString chave = vb::Trim(servico).toUpper();
    if (const auto it = naturezasServicos_.constFind(chave); it != naturezasServicos_.cend())
        return *it;
    if (!leNaturezaServico_)
        leNaturezaServico_.emplace(
            db::OpenCursor(db_, QStringLiteral("select natrec from servicos where cdsrv = ?"), {QVariant()}));
    leNaturezaServico_->Rebind({vb::Trim(servico)});
    const QString nat = leNaturezaServico_->Next() ? vb::Trim(Texto(leNaturezaServico_->value(0))) : QString();
    naturezasServicos_.insert(chave, nat);
    return nat;
}

void Gerador::participante(const db::Cursor& c, int primeira)
{
    const QString codigo = Texto(c.value(primeira));
    if (participantesVistos_.contains(codigo))
        return;
    participantesVistos_.insert(codigo);
    // The document without its mask: 11 digits are a CPF, anything else goes as a CNPJ, its
    // letters kept (an unmasked CNPJ has 14 characters, as many as a masked CPF). A foreign
    // customer's "EXTERIOR" has none.
    const QString doc = Documento(Texto(c.value(primeira + 3)));
    const bool cpf = doc.size() == 11;
    // An invoice kept without the country is to a Brazilian customer; the layout requires the
    // country.
    QString pais = Texto(c.value(primeira + 2));
    const bool exterior = !pais.isEmpty() && Digitos(pais).toInt() != 1058;
    if (pais.isEmpty())
        pais = QStringLiteral("1058");
    // The state registration as the file's check reads it, by the state of the participant's
    // municipality (the one the check holds it against): "ISENTO" and a non-contributor have none.
    const QString onde = QStringLiteral("do participante ") + codigo;
    const QString ie = Inscricao(Texto(c.value(primeira + 4)), tabibge::SiglaUF(Texto(c.value(primeira + 5))));
    participantes_.append({codigo, cabe(Texto(c.value(primeira + 1)), kTamanhoNome, QStringLiteral("NOME"), onde), pais,
                           cpf ? QString() : doc, cpf ? doc : QString(), ie,
                           exterior ? QString() : Texto(c.value(primeira + 5)) + Texto(c.value(primeira + 6)),
                           QString(), cabe(Texto(c.value(primeira + 7)), kTamanhoEndereco, QStringLiteral("END"), onde),
                           cabe(Texto(c.value(primeira + 8)), kTamanhoTexto, QStringLiteral("NUM"), onde), QString(),
                           cabe(Texto(c.value(primeira + 9)), kTamanhoEndereco, QStringLiteral("BAIRRO"), onde)});
}

void Gerador::GeraBloco0()
{
    const QString munEmpresa = E("cdUF") + E("CDcid");
    // A rectifying file names the receipt of the file it replaces; an original names none.
    const bool retifica = Primeiro(p_.finalidade) == u"1";
    arq_.escreve(QStringLiteral("0000"),
                 {versao_, Primeiro(p_.finalidade), Primeiro(p_.situacao),
                  retifica ? ReciboAnterior(p_.reciboAnterior) : QString(), Data(p_.inicio),
                  Data(p_.fim), cabe(vb::UCase(E("nmemp")), kTamanhoNome, QStringLiteral("NOME"), QStringLiteral("da empresa")),
                  Documento(E("cpf")), vb::UCase(E("uf")), munEmpresa,
                  QString(), p_.natureza.left(2), Primeiro(p_.atividade)});
    arq_.escreve(QStringLiteral("0001"), {QStringLiteral("0")});
    const QString contador = QStringLiteral("do contabilista");
    arq_.escreve(QStringLiteral("0100"),
                 {cabe(E("nmcont"), kTamanhoNome, QStringLiteral("NOME"), contador), Digitos(E("cpfcont")), E("crc"),
                  Documento(E("cnpjcont")), Digitos(E("cepcont")),
                  cabe(E("ruacont"), kTamanhoEndereco, QStringLiteral("END"), contador),
                  cabe(E("nrcont"), kTamanhoTexto, QStringLiteral("NUM"), contador),
                  cabe(E("compl"), kTamanhoEndereco, QStringLiteral("COMPL"), contador),
                  cabe(E("bairrocont"), kTamanhoEndereco, QStringLiteral("BAIRRO"), contador),
                  // DDD and number, as the field's eleven characters take them.
                  Digitos(E("fonecont")), QString(),
                  cabe(vb::LCase(E("email")), kTamanhoTexto, QStringLiteral("EMAIL"), contador), E("cdcidcont")});
    // The cumulative regime says how its revenue is kept: document by document here ("9").
    arq_.escreve(QStringLiteral("0110"), {vb::Trim(Primeiro(p_.tipoTributacao)), vb::Trim(Primeiro(p_.tipoCredito)),
                                          vb::Trim(Primeiro(p_.tipoContribuicao)),
                                          cumulativo() ? QStringLiteral("9") : QString()});
    // The rest of block 0 declares what block C writes (its recipients, products, units,
    // CFOPs and texts, and the month's gross revenue): it is made from block C's own lines once
    // they are written, and put here in its place.
    arq_.reserva();
}

// The lines of block 0 after 0110, from what block C wrote; written in the place kept for them.
void Gerador::declaraBloco0()
{
    QList<QPair<QString, QStringList>> l;
    const auto v = [](double valor) { return Valor(valor, QStringLiteral("0.00")); };
    // 0111: the month's gross revenue by kind, the revenue of the outgoing items as PIS classes it.
    if (rateio_) {
        receitaBruta_ = {Centavos(pis_.receitaTributada), Centavos(pis_.receitaNaoTributada),
                         Centavos(pis_.receitaExportacao), Centavos(pis_.receitaCumulativa)};
        const auto& r = receitaBruta_;
        l.append({QStringLiteral("0111"), {v(r[0]), v(r[1]), v(r[2]), v(r[3]), v(Centavos(r[0] + r[1] + r[2] + r[3]))}});
    }
    l.append({QStringLiteral("0140"), {E("cpf"), cabe(vb::UCase(E("nmemp")), kTamanhoNome, QStringLiteral("NOME"),
                                                       QStringLiteral("do estabelecimento (0140)")),
                                       Documento(E("cpf")), vb::UCase(E("uf")),
                                       Inscricao(E("RG"), E("uf")), E("cdUF") + E("CDcid"), E("inscmun"), QString()}});

    // Participants: the recipients of block C's documents, each code once.
    progresso(QStringLiteral("Informando os participantes....Registro 0150"));
    for (const QStringList& p : participantes_)
        l.append({QStringLiteral("0150"), p});

    // The products first: the unit each is registered in goes into 0190 beside the units of
    // the items, since 0200 refers to it.
    struct Produto {
        QStringList campos;
        QString unidade;
    };
    QList<Produto> produtos;
    {
        db::DatabasePtr externo;
        if (p_.baseExterna)
            externo = db::OpenSource(p_.caminhoBaseExterna);
        db::Database& base = externo ? *externo : db_;
        // One reading prepared once and read again for each code of the month.
        auto produto = db::OpenCursor(
            base, externo ? QStringLiteral("select ncm, un, produto, cdgtin, Icms from produtos where ref = ?")
                          : QStringLiteral("select ncm, un, dspro, cdgtin, Icms from produtos where cdbarra = ?"),
            {QVariant()});
        const QStringList codigos = Distintos(codigosItens_.valores);
        const QStringList unidadesItens = Distintos(unidadesItens_.valores);
        // The unit of a code, null and blanks being the unit without code.
        auto cadastro = [this](const QString& un) {
            return vb::Trim(un).isEmpty()
                       ? db_.OpenRecordset(QStringLiteral("select un, dsun from cadunidade where un is null "
                                                          "or trim(un) = ''"))
                       : db_.OpenRecordset(QStringLiteral("select un, dsun from cadunidade where un = ?"), {un});
        };
        auto semUnidade = [](const QString& un, const QStringList& selecao) {
            return Interrompido{{QStringLiteral("Erro! Unidade de medida ( ") + un +
                                     QStringLiteral(" ) não possui cadastro.\r\nO processo será abortado. "
                                                    "Cadastre-a e gere novamente!"),
                                 dlg::vbExclamation, Parada::Grade::Unidades, selecao, un}};
        };
        // The items' units are checked before their products, as the run always did.
        for (const QString& un : unidadesItens)
            if (cadastro(un).Eof())
                throw semUnidade(un, unidadesItens);
        for (const QString& codigo : codigos) {
            produto.Rebind({codigo});
            if (!produto.Next())
                throw Interrompido{{QStringLiteral("Erro! Código de produto não encontrado!\r\nCódigo ->") + codigo,
                                    dlg::vbCritical, Parada::Grade::Produtos, codigos, codigo}};
            // The NCM by its digits: a code kept with its points ("7318.15.00") is the same code.
            const QString ncm = Digitos(Texto(produto.value(0)));
            const QString un = Texto(produto.value(1));
            const QString onde = QStringLiteral("do produto ") + vb::Trim(Campo(codigo));
            produtos.append({{vb::Trim(Campo(codigo)),
                              cabe(Texto(produto.value(2)), kTamanhoTexto, QStringLiteral("DESCR_ITEM"), onde),
                              cabe(Texto(produto.value(3)), kTamanhoTexto, QStringLiteral("COD_BARRA"), onde), QString(),
                              un, QStringLiteral("00"), ncm, QString(), ncm.left(2), QString(),
                              Aliquota(produto.value(4))},
                             un});
        }

        progresso(QStringLiteral("Informando as unidades de medidas...Registro 0190"));
        QStringList unidades = unidadesItens;
        QSet<QString> vistas;
        for (const QString& un : unidades)
            vistas.insert(vb::Trim(un).toUpper());
        for (const Produto& pr : produtos)
            if (!pr.unidade.isEmpty() && !vistas.contains(pr.unidade.toUpper())) {
                vistas.insert(pr.unidade.toUpper());
                unidades << pr.unidade;
            }
        std::sort(unidades.begin(), unidades.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const QString& un : unidades) {
            auto rs = cadastro(un);
            if (rs.Eof())
                throw semUnidade(un, unidades);
            const QString codigo = Texto(rs["un"].value());
            if (!codigo.isEmpty())
                l.append({QStringLiteral("0190"), {codigo, cabe(Texto(rs["dsun"].value()), kTamanhoTexto,
                                                                QStringLiteral("DESCR"), QStringLiteral("da unidade ") + codigo)}});
        }
    }

    progresso(QStringLiteral("Informando os produtos/serviços....Registro 0200"));
    for (const Produto& pr : produtos)
        l.append({QStringLiteral("0200"), pr.campos});
    // The services of block A (item type 09, no stock unit), each under a code no product of the
    // file has: a service numbered as a product's code gets an "S" before it.
    QSet<QString> usados;
    for (const Produto& pr : produtos)
        usados.insert(pr.campos.first().toUpper());
    QHash<QString, QString> codigoServico;
    {
        auto cadastro = db::OpenCursor(db_, QStringLiteral("select nmsrv, lc from servicos where cdsrv = ?"),
                                       {QVariant()});
        for (const QString& bruto : Distintos(servicosItens_.valores)) {
            const QString chave = vb::Trim(bruto).toUpper();
            QString codigo = vb::Trim(Campo(bruto));
            while (usados.contains(codigo.toUpper()))
                codigo.prepend(u'S');
            usados.insert(codigo.toUpper());
            codigoServico.insert(chave, codigo);
            cadastro.Rebind({vb::Trim(bruto)});
            const bool registrado = cadastro.Next();
            const auto [doItem, listaDoItem] = servicoDoItem_.value(chave);
            QString descricao = registrado ? Texto(cadastro.value(0)) : QString();
            if (descricao.isEmpty())
                descricao = doItem;
            if (descricao.isEmpty())
                descricao = QStringLiteral("SERVIÇO ") + codigo;
            const QString lista = ListaServicos(!listaDoItem.isEmpty() || !registrado ? listaDoItem
                                                                                     : Texto(cadastro.value(1)));
            l.append({QStringLiteral("0200"), {codigo,
                                               cabe(descricao, kTamanhoTexto, QStringLiteral("DESCR_ITEM"),
                                                    QStringLiteral("do serviço ") + codigo),
                                               QString(), QString(), QString(), QStringLiteral("09"),
                                               QString(), QString(), QString(), lista, QString()}});
        }
    }

    progresso(QStringLiteral("Informando os CFOPs....Registro 0400"));
    for (const QString& cfop : Distintos(cfopsItens_.valores)) {
        auto rs = db_.OpenRecordset(QStringLiteral("select cfop, natop from cfops where cfop = ?"), {cfop});
        if (rs.Eof())
            throw Interrompido{{QStringLiteral("Erro! CFOP não encontrado!\r\nCódigo ->") + cfop, dlg::vbCritical,
                                Parada::Grade::Nenhuma, {}, cfop}};
        l.append({QStringLiteral("0400"), {Texto(rs["cfop"].value()),
                                           cabe(Texto(rs["natop"].value()), kTamanhoTexto, QStringLiteral("DESCR_NAT"),
                                                QStringLiteral("do CFOP ") + cfop)}});
    }

    // Each text has the code C110 gave it, numbered in the file: the invoice number would
    // repeat across series and outgrow the field's six characters.
    progresso(QStringLiteral("Informando Inf.Complementar....Registro 0450"));
    for (const QStringList& t : textos_)
        l.append({QStringLiteral("0450"), t});

    // 0000, 0001, 0100 and 0110 stand before these lines, and 0990 counts itself.
    const int n = 4 + int(l.size()) + 1;
    l.append({QStringLiteral("0990"), {QString::number(n)}});
    TotalLinhas += n;

    // Block A, whose documents block C's reading found, in its place after block 0.
    const qsizetype antesA = l.size();
    if (servicos_.isEmpty()) {
        l.append({QStringLiteral("A001"), {QStringLiteral("1")}});
    } else {
        progresso(QStringLiteral("Informando os serviços das NFs....Registro A100"));
        l.append({QStringLiteral("A001"), {QStringLiteral("0")}});
        l.append({QStringLiteral("A010"), {Documento(E("cpf"))}});
        for (const DocServico& d : servicos_) {
            l.append({QStringLiteral("A100"), d.a100});
            for (QStringList a170 : d.a170) {
                a170[1] = codigoServico.value(vb::Trim(a170[1]).toUpper());
                l.append({QStringLiteral("A170"), a170});
            }
        }
    }
    const int nA = int(l.size() - antesA) + 1;
    l.append({QStringLiteral("A990"), {QString::number(nA)}});
    TotalLinhas += nA;
    arq_.preenche(l);
}

void Gerador::GeraBlocoVazio(const QString& abre, const QString& fecha, const QString& linhaProgresso)
{
    if (!linhaProgresso.isEmpty())
        progresso(linhaProgresso);
    arq_.escreve(abre, {QStringLiteral("1")});
    arq_.escreve(fecha, {QStringLiteral("2")});
    TotalLinhas += 2;
}

void Gerador::soma(Apuracao& a, const QString& cst, double receita, double base, double aliquota, double quantidade,
                   bool exportacao, const QString& produto, bool servico)
{
    const int codigo = CodigoCst(cst);
    if (codigo >= 1 && codigo <= 9)
        (cumulativo()                 ? a.receitaCumulativa
         : exportacao                 ? a.receitaExportacao
         : codigo == 4 || codigo >= 6 ? a.receitaNaoTributada
                                      : a.receitaTributada) += receita;
    if (codigo == 5) {
        // Revenue under tax substitution has its own contribution code, whatever the regime;
        // the item carries neither base nor rate (the substitute paid it).
        a.tributadas[{QStringLiteral("31"), 0.0, 0.0}].receita += receita;
    } else if (codigo >= 1 && codigo <= 3) {
        // The contribution code of the table: the regime chosen in the window, by the kind of rate.
        const QString cont = DoisDigitos((cumulativo() ? 50 : 0) + codigo);
        auto& t = a.tributadas[{cont, codigo == 3 ? 0.0 : aliquota, codigo == 3 ? aliquota : 0.0}];
        t.receita += receita;
        t.base += codigo == 3 ? 0.0 : base;
        t.quantidade += codigo == 3 ? quantidade : 0.0;
    } else if (codigo >= 4 && codigo <= 9) {
        // The revenue is told by the nature of each product's revenue, a code of 3 characters
        // of the authority's table for its situation code; without it the file is refused.
        // A service's comes from the service register: an NF-e that carried a service without
        // PIS/COFINS rates declared it under code 06, and the invoice cannot be corrected.
        QString nat = servico ? naturezaServico(produto) : natureza(produto);
        if (nat.size() != 3) {
            if (servico) {
                const QString linha = QStringLiteral("Serviço ") + vb::Trim(produto) + QStringLiteral(" (CST ") +
                                      DoisDigitos(codigo) + QStringLiteral(") na ") + docAtual_;
                if (!semNaturezaVistos_.contains(linha.toUpper())) {
                    semNaturezaVistos_.insert(linha.toUpper());
                    servicosSemNatureza_ << linha;
                }
            } else if (!semNaturezaVistos_.contains(vb::Trim(produto).toUpper())) {
                semNaturezaVistos_.insert(vb::Trim(produto).toUpper());
                semNatureza_ << vb::Trim(produto) + QStringLiteral(" (CST ") + DoisDigitos(codigo) + u')';
            }
            nat.clear();
        }
        a.semContribuicao[codigo][nat] += receita;
    }
}

void Gerador::entrada(Apuracao& a, int codigo, const QString& cfop, double base, double aliquota,
                      const QString& natureza)
{
    // The cumulative regime has no credits: a customer's return comes off the taxed revenue.
    if (cumulativo()) {
        if (saida::DevolucaoDeVenda(cfop))
            a.devolucoes[aliquota] += base;
        return;
    }
    if (codigo >= 50 && codigo <= 56 && aliquota > 0)
        a.creditos[{codigo, natureza.isEmpty() ? NaturezaCredito(cfop) : natureza, aliquota,
                    Digitos(cfop).startsWith(u'3')}] += base;
}

// The credit a return to the supplier reverses, as (rate, an import's): the one its purchase took.
// A return undoes the operation it names (Lei 10.637/2002 art. 3º and Lei 10.833/2003 art. 3º
// give the credit on the acquisition; the return takes it back), so the purchase the return
// references, where it is an incoming invoice of this program, gives the rate and the code: an
// import's credit at the import's rates (Lei 10.865/2004 art. 15 § 3º: 2,10 % and 9,65 %) under 108,
// not the domestic 101 at the rate the return kept. A purchase that took no credit leaves none to
// reverse. A return whose purchase is not on file reverses at the rate its own item kept, as a
// domestic credit.
std::optional<std::pair<double, bool>> Gerador::creditoDevolvido(const ItemNota& i, double aliquota, bool cofins)
{
    const auto compra = compradevolvida::ItemDaCompraDevolvida(db_, serieAtual_, numeroAtual_, i.cdbarra);
    if (!compra)
        return aliquota > 0 ? std::optional(std::pair(aliquota, false)) : std::nullopt;
    const double taxa = cofins ? compra->aliquotaCofins : compra->aliquotaPis;
    const int codigo = CodigoCstEntrada(CodigoCst(cofins ? compra->cstCofins : compra->cstPis), taxa, cumulativo());
    if (codigo < 50 || codigo > 56 || !(taxa > 0))
        return std::nullopt;
    return std::pair(taxa, compra->importacao);
}

// PIS or COFINS of an item as the file carries it (the code, base, rate, base and rate by
// quantity, value), its revenue or credit summed for block M. The code and base, rate and value
// as the item stored them, only where the code carries a contribution (by quantity under 03).
QStringList Gerador::contribuicao(const ItemNota& i, bool saida, QString cst, double aliquota, double valor,
                                  Apuracao& apuracao)
{
    // An item saved before its code was kept (and every service): taxed when it has a rate, an
    // incoming one as a taxed sale's code enters (a credit only where the regime has credits).
    if (vb::Trim(cst).isEmpty())
        cst = aliquota != 0 ? QStringLiteral("01") : (saida ? QStringLiteral("06") : QStringLiteral("70"));
    const int codigo = saida ? CodigoCst(cst) : CodigoCstEntrada(CodigoCst(cst), aliquota, cumulativo());
    if (!saida)
        cst = DoisDigitos(codigo);
    const double base = BaseEmitidaEfdContrib(i.basePisCofins, i.vrt, i.desconto.toDouble(), aliquota, valor);
    QStringList c{DoisDigitos(codigo)};
    c.reserve(6);
    // The other exits (49), and 98 and 99 of an operation that is no sale, are no revenue: no
    // contribution, whatever rates the item kept.
    if (!saida::PisCofinsDevido(cst, i.vda))
        c << QStringLiteral("0,00") << QStringLiteral("0,00") << QString() << QString() << QStringLiteral("0,00");
    else if (codigo == 3)
        c << QString() << QString() << Valor(i.qtde, QStringLiteral("0.000")) << Valor(aliquota, QStringLiteral("0.0000"))
          << Valor(valor, QStringLiteral("#####0.00"));
    else
        c << Valor(base, QStringLiteral("####0.00")) << Valor(aliquota, QStringLiteral("####0.00")) << QString()
          << QString() << Valor(valor, QStringLiteral("#####0.00"));
    const double receita = Centavos(i.vrt);
    // A return to the supplier goes out under 49; the credit its purchase took is reversed
    // (Guia Prático da EFD-Contribuições: devoluções de compras, ajuste de redução em M110/M510).
    if (saida && !cumulativo() && codigo != 3 && !saida::PisCofinsDevido(cst, i.vda) && DevolucaoDeCompraEfd(i.cfop))
        if (const auto credito = creditoDevolvido(i, aliquota, &apuracao == &cofins_))
            apuracao.estornos[*credito][numeroAtual_] += saida::BasePisCofinsGravada(i.basePisCofins, i.vrt, i.desconto.toDouble());
    if (saida)
        soma(apuracao, cst, receita, Centavos(base), aliquota, i.qtde, i.cfop.startsWith(u'7'), i.cdbarra, i.servico);
    else
        // A service taken in is an input of the company's own services or goods.
        entrada(apuracao, codigo, i.cfop, Centavos(base), aliquota, i.servico ? QStringLiteral("03") : QString());
    return c;
}

void Gerador::servicos(const db::Cursor& nota, const QList<ItemNota>& doc, const QString& indOper,
                       const QString& pagamento, const QString& chave)
{
    const bool saida = indOper == u"1";
    auto numero = [](const QString& v) { return QString(v).replace(u',', u'.').toDouble(); };
    auto v = [](double valor) { return Valor(valor, QStringLiteral("0.00")); };
    DocServico d;
    double valor = 0, desconto = 0, basePis = 0, pis = 0, baseCofins = 0, cofins = 0, iss = 0;
    for (const ItemNota& i : doc) {
        if (!i.servico)
            continue;
        servicosItens_.soma(i.cdbarra);
        const QString chaveServico = vb::Trim(i.cdbarra).toUpper();
        if (!servicoDoItem_.contains(chaveServico))
            servicoDoItem_.insert(chaveServico, {Texto(i.dspro), Texto(i.lc)});
        const QStringList p = contribuicao(i, saida, i.cstpis, i.ppis, i.pis, pis_);
        const QStringList c = contribuicao(i, saida, i.cstcf, i.pcofins, i.cofins, cofins_);
        const double desc = Centavos(i.desconto.toDouble());
        valor += Centavos(i.vrt);
        desconto += desc;
        iss += Centavos(i.vriss);
        basePis += numero(p[1]);
        pis += numero(p[5]);
        baseCofins += numero(c[1]);
        cofins += numero(c[5]);
        // A service taken in with credit: an input, acquired in the country.
        const int cst = p[0].toInt();
        const bool credito = !saida && cst >= 50 && cst <= 66;
        d.a170.append({QString::number(d.a170.size() + 1), i.cdbarra,
                       cabe(Texto(i.infocompl), kTamanhoTexto, QStringLiteral("DESCR_COMPL"),
                            QStringLiteral("do item %1 (serviço) da %2").arg(i.ordem.toString(), docAtual_)),
                       Valor(i.vrt, QStringLiteral("0.00")), v(desc),
                       credito ? QStringLiteral("03") : QString(), credito ? QStringLiteral("0") : QString(), p[0],
                       p[1], p[2], p[5], c[0], c[1], c[2], c[5], QString(), QString()});
    }
    // The invoice's columns in block C's reading.
    enum { serieN, nfnrN = 1, cdcliN = 5, dteN = 7, dtsN = 8 };
    d.a100 = {indOper, QStringLiteral("0"), Texto(nota.value(cdcliN)), QStringLiteral("00"),
              Texto(nota.value(serieN)), QString(), Texto(nota.value(nfnrN)), chave, Data(nota.value(dteN)),
              Data(nota.value(dtsN)), v(Centavos(valor - desconto)), pagamento, v(Centavos(desconto)),
              v(Centavos(basePis)), v(Centavos(pis)), v(Centavos(baseCofins)), v(Centavos(cofins)),
              QStringLiteral("0,00"), QStringLiteral("0,00"), v(Centavos(iss))};
    servicos_.append(d);
}

// An import declaration as C120 declares it: COD_DOC_IMP and NUM_DOC_IMP. The EFD-Contribuições
// practical guide in force gives COD_DOC_IMP, for taxable events from 01/2019, "0 – Declaração de
// Importação", "1 – Declaração Simplificada de Importação" and "2 – Declaração Única de
// Importação", and NUM_DOC_IMP as C 015. A DUIMP ("26BR0000000001-5": the year, "BR", ten digits
// and the check digit) goes under 2 with its 15 characters, its mask aside; a DI under 0, by its
// ten digits when kept with its mask ("26/1234567-8"). A number that is neither and does not fit
// the field, or a DUIMP in a period before 01/2019, stops the month's file, named, rather than go
// cut or under another document's code.
std::pair<QString, QString> DeclaracaoC120(const QString& numero, const QString& documento, const QDate& inicio)
{
    constexpr int kTamanhoNumDocImp = 15, kTamanhoDi = 10;
    static const QRegularExpression duimp(QStringLiteral("^[0-9]{2}BR[0-9]{11}$"));
    static const QRegularExpression comMascara(QStringLiteral("^[0-9A-Za-z./ -]+$"));
    const QString semMascara = comMascara.match(numero).hasMatch()
                                   ? QString(numero).remove(QRegularExpression(QStringLiteral("[./ -]"))).toUpper()
                                   : QString();
    const bool desde2019 = inicio >= QDate(2019, 1, 1);
    if (desde2019 && duimp.match(semMascara).hasMatch())
        return {QStringLiteral("2"), semMascara};
    if (Digitos(semMascara) == semMascara && semMascara.size() == kTamanhoDi)
        return {QStringLiteral("0"), semMascara};
    if (numero.size() <= kTamanhoDi)
        return {QStringLiteral("0"), numero};
    throw Interrompido{{QStringLiteral("Erro! A ") + documento + QStringLiteral(" foi desembaraçada pela declaração ") +
                            numero +
                            QStringLiteral(" (%1 caracteres).\r\nO registro C120 da EFD-Contribuições aceita a DI "
                                           "(10 dígitos) e, nos períodos a partir de 01/2019, a DUIMP (%2 caracteres: "
                                           "o ano, BR, dez dígitos e o dígito verificador): o número não é de nenhuma "
                                           "das duas e não será cortado.\r\nO arquivo não foi gerado. Confira o número "
                                           "no documento de importação da nota.")
                                .arg(numero.size())
                                .arg(kTamanhoNumDocImp),
                        dlg::vbExclamation, Parada::Grade::Nenhuma, {}, {}}};
}

// An import with a credit (CFOP of group 3 under a code of 50 to 56) names the declarations it
// was cleared under: one C120 for each declaration of the invoice's items, with the PIS and
// COFINS paid on that declaration's goods. An item goes with the declaration rows of its code
// and number; one cleared under several shares its values by their customs values, to the cent.
void Gerador::importacao(const QList<ItemNota>& doc, const QVariant& serie, const QVariant& nfnr)
{
    auto comCredito = [this](const QString& cst, double aliquota) {
        const int c = CodigoCstEntrada(CodigoCst(cst), aliquota, cumulativo());
        return c >= 50 && c <= 56;
    };
    QList<const ItemNota*> creditos;
    for (const ItemNota& i : doc)
        if (i.produto && i.cfop.startsWith(u'3') && (comCredito(i.cstpis, i.ppis) || comCredito(i.cstcf, i.pcofins)))
            creditos << &i;
    if (creditos.isEmpty())
        return;
    if (!leDeclaracoes_)
        leDeclaracoes_.emplace(db::OpenCursor(
            db_, QStringLiteral("select NrDocImp, CdPro, IdPro, bcimp from nf_importacao where Serie = ? and NfNr = ? "
                                "order by rowid"),
            {QVariant(), QVariant()}));
    leDeclaracoes_->Rebind({serie, nfnr});
    struct Adicao {
        int declaracao;
        QVariant item;
        double aduaneiro;
    };
    // The rows by product code, the declarations by number: an import of a thousand items is
    // read once, each item finding its rows without a pass over all of them.
    QHash<QString, QList<Adicao>> porProduto;
    QHash<QString, int> numeros;
    QStringList declaracoes;
    while (leDeclaracoes_->Next()) {
        const QString d = vb::Trim(Campo(Texto(leDeclaracoes_->value(0))));
        if (d.isEmpty())
            continue;
        auto n = numeros.constFind(d.toUpper());
        if (n == numeros.constEnd()) {
            n = numeros.insert(d.toUpper(), int(declaracoes.size()));
            declaracoes << d;
        }
        porProduto[vb::Trim(Texto(leDeclaracoes_->value(1))).toLower()].append(
            {n.value(), leDeclaracoes_->value(2), leDeclaracoes_->toDouble(3)});
    }
    if (declaracoes.isEmpty())
        throw Interrompido{{QStringLiteral("Erro! A ") + docAtual_ +
                                QStringLiteral(" é uma importação com crédito de PIS/COFINS (CFOP 3.xxx, CST 50 a 56) "
                                               "sem o número da declaração de importação nos seus itens.\r\nO registro "
                                               "C120 o exige. Informe a DI da nota e gere novamente!"),
                            dlg::vbExclamation, Parada::Grade::Nenhuma, {}, {}}};

    std::vector<double> pis(size_t(declaracoes.size()), 0.0), cofins(size_t(declaracoes.size()), 0.0);
    for (const ItemNota* i : creditos) {
        const QList<Adicao> doProduto = porProduto.value(vb::Trim(i->cdbarra).toLower());
        // An item written before its declaration row kept its number is found by its code; one
        // found by neither goes with the invoice's first declaration.
        QList<const Adicao*> suas;
        for (const Adicao& l : doProduto)
            if (!l.item.isNull() && !i->ordem.isNull() && l.item.toDouble() == i->ordem.toDouble())
                suas << &l;
        if (suas.isEmpty())
            for (const Adicao& l : doProduto)
                suas << &l;
        std::vector<double> pesos;
        for (const Adicao* l : suas)
            pesos.push_back(l->aduaneiro);
        if (std::none_of(pesos.begin(), pesos.end(), [](double p) { return p > 0; }))
            std::fill(pesos.begin(), pesos.end(), 1.0);
        if (suas.isEmpty()) {
            pis[0] += comCredito(i->cstpis, i->ppis) ? Centavos(i->pis) : 0.0;
            cofins[0] += comCredito(i->cstcf, i->pcofins) ? Centavos(i->cofins) : 0.0;
            continue;
        }
        // Each contribution of the goods whose code gives its credit.
        const std::vector<double> partesPis = totais::Rateia(comCredito(i->cstpis, i->ppis) ? i->pis : 0.0, pesos);
        const std::vector<double> partesCofins =
            totais::Rateia(comCredito(i->cstcf, i->pcofins) ? i->cofins : 0.0, pesos);
        for (qsizetype k = 0; k < suas.size(); ++k) {
            pis[size_t(suas[k]->declaracao)] += partesPis[size_t(k)];
            cofins[size_t(suas[k]->declaracao)] += partesCofins[size_t(k)];
        }
    }
    for (qsizetype k = 0; k < declaracoes.size(); ++k) {
        const auto [codigo, numero] = DeclaracaoC120(declaracoes[k], docAtual_, p_.inicio);
        arq_.escreve(QStringLiteral("C120"), {codigo, numero, Valor(Centavos(pis[size_t(k)]), QStringLiteral("0.00")),
                                              Valor(Centavos(cofins[size_t(k)]), QStringLiteral("0.00")), QString()});
    }
}

void Gerador::GeraBlocoC()
{
    progresso(QStringLiteral("Informando os itens das NFs....Registro C100"));
    const int antes = arq_.linhas();
    arq_.escreve(QStringLiteral("C001"), {QStringLiteral("0")});
    arq_.escreve(QStringLiteral("C010"), {Documento(E("cpf")), Primeiro(p_.formaApuracao)});
    // From 07/2012 the layout has no "9" for a document without payment: "2" (others).
    const bool pagamentoNovo = p_.inicio >= QDate(2012, 7, 1);

    // The invoices read once, in order, their columns by position.
    enum {
        serieN, nfnrN, okN, finemisN, tipopN, cdcliN, ChaveN, dteN, dtsN, fpN, tipofreteN, vrnfN, VRDESCN,
        vrtlprodN, VRFRETEN, VRSEGN, outrasdespN, bcicmsN, vricmsN, bcicmsstN, vricmsstN, vripiN, vpisN,
        vcofinsN, MSG1N
    };
    const int total = db_.Scalar(QStringLiteral("select count(*) from nf_dados where dte >= ? and dte < ?"),
                                 {ini_, fimExcl_})
                          .toInt();
    auto notas = db::OpenCursor(db_, QStringLiteral("select serie, nfnr, ok, finemis, tipop, cdcli, "
                                                    "Chave, dte, dts, fp, tipofrete, vrnf, VRDESC, vrtlprod, VRFRETE, "
                                                    "VRSEG, outrasdesp, bcicms, vricms, bcicmsst, vricmsst, vripi, "
                                                    "vpis, vcofins, MSG1, MSG2, MSG3, msg4, cdcli, nmcli, CDpais, "
                                                    "cpf, RG, cdUF, CDCIDADE, rua, NRCLI, bairro from nf_dados "
                                                    "where dte >= ? and dte < ? order by nmcli, serie, nfnr, rowid"),
                                {ini_, fimExcl_});
    // The items of each invoice, in the order they were written, through one reading prepared
    // once and read again per invoice by the index of its series and number (a reading of the
    // whole month in the invoices' order would sort every item line), put in order here (a
    // sort in SQLite costs more than the ten items it sorts): the first item tells the
    // direction, the products make the C170 lines.
    auto itens = db::OpenCursor(
        db_, QStringLiteral("select rowid, tipop, tipoprod, cdbarra, infocompl, qtde, un, vrt, VRDESC, movest, "
                            "origem, st, cfop, bcicms, Icms, vricms, bcicmsst, vricmsst, ipi, vripi, cstpis, PPIS, "
                            "pis, cstcf, PCOFINS, cofins, NrItemNF, picmsst, calcipi, VRFRETE, VRSEG, VROUT, bcfrete, bcout, "
                            "dspro, lc, vriss, bcipi, vda, bcpiscofins from nf_corpo where serie = ? and nfnr = ?"),
        {QVariant(), QVariant()});
    int feitas = 0;
    QList<ItemNota> doc;
    while (notas.Next()) {
        if (obs_.notas && (++feitas % 250 == 0 || feitas == total))
            obs_.notas(feitas, total);

        doc.clear();
        itens.Rebind({notas.value(serieN), notas.value(nfnrN)});
        while (itens.Next())
            doc.append(LeItem(itens));
        std::sort(doc.begin(), doc.end(), AntesNaNota);

        // The situation of the document. A typed invoice not yet authorised ("N") is no
        // document of the period and stays out; a voided number is one (code 05). A customer
        // return is a regular document; a complementary invoice is one of its own (06).
        const QString ok = vb::UCase(Texto(notas.value(okN)));
        QString situacao;
        if (ok == u"S")
            situacao = InteiroArredondado(notas.value(finemisN)) == 2 ? QStringLiteral("06") : QStringLiteral("00");
        else if (ok == u"C")
            situacao = QStringLiteral("02");
        else if (ok == u"D")
            situacao = QStringLiteral("04");
        else if (ok == u"I")
            situacao = QStringLiteral("05");
        if (situacao.isEmpty()) {
            // Handed over and still without its answer: it is no document of the period yet,
            // but it may be authorised once the file is delivered, and its sale would go
            // undeclared. The clerk is told which.
            const auto s = nfe::estado::LeSituacao(db_.shared_from_this(), Texto(notas.value(serieN)),
                                                   Texto(notas.value(nfnrN)));
            if (s.estado == nfe::estado::Estado::Aguardando || s.estado == nfe::estado::Estado::EmContingencia)
                aguardando_ << QStringLiteral("NF %1 série %2").arg(Texto(notas.value(nfnrN)), Texto(notas.value(serieN)));
            continue;
        }

        const QVariant serie = notas.value(serieN);
        const QVariant nfnr = notas.value(nfnrN);
        docAtual_ = QStringLiteral("NF %1 série %2").arg(Texto(nfnr), Texto(serie));
        numeroAtual_ = Texto(nfnr);
        serieAtual_ = Texto(serie);
        QString tipop;
        if (!doc.isEmpty())
            tipop = doc.first().tipop;
        else if (situacao == u"05")
            // A number voided before any item was keyed: the header tells the direction.
            tipop = notas.toString(tipopN).startsWith(u'1') ? QStringLiteral("1") : QStringLiteral("0");
        else
            throw Interrompido{{QStringLiteral("Erro! não foi possivel determinar o tipo da NF se e entrada ou "
                                               "saída;\r\nSerie:") +
                                    serie.toString() + QStringLiteral(" NF:") + nfnr.toString(),
                                dlg::vbCritical, Parada::Grade::Nenhuma, {}, {}}};
        const QString indOper = tipop.startsWith(u'1') ? QStringLiteral("0") : QStringLiteral("1");

        // Cancelled, denied and voided numbers carry only what identifies them (a voided number
        // has no key); every other field stays empty.
        // A model-1 invoice keeps no access key (its "NT" is no key): model 01, without one. A
        // voided number has no key either, and is an NF-e's.
        const QString chave = Texto(notas.value(ChaveN));
        const bool modelo1 = situacao != u"05" && cat52::Modelo1(chave);
        const QString modelo = modelo1 ? QStringLiteral("01") : QStringLiteral("55");
        const QString chaveNFe = modelo1 ? QString() : chave;
        if (situacao != u"00" && situacao != u"06") {
            QStringList c100 = {indOper, QStringLiteral("0"), QString(), modelo, situacao,
                                Texto(serie), Texto(nfnr),
                                situacao == u"05" ? QString() : chaveNFe};
            for (int i = 10; i <= 29; ++i)
                c100 << QString();
            arq_.escreve(QStringLiteral("C100"), c100);
            continue;
        }

        // Payment: "0" in cash (no days to the first instalment), "1" in instalments, and
        // "2" (formerly "9") when the invoice holds no term or its "Outros" one ("000|X;Outros").
        const QString fp = vb::Trim(notas.toString(fpN));
        const bool semPagamento = fp.isEmpty() || fp.startsWith(QLatin1String("000|"));
        const QString pagamento = semPagamento ? (pagamentoNovo ? QStringLiteral("2") : QStringLiteral("9"))
                                  : fp.mid(4, 1) == u"0" ? QStringLiteral("0")
                                                         : QStringLiteral("1");

        // The goods of a regular document go to this block, its services subject to the ISS to
        // block A, each part with its own values: an invoice of services alone has only its A100.
        const bool temProduto =
            std::any_of(doc.cbegin(), doc.cend(), [](const ItemNota& i) { return i.produto; });
        bool temServico = false;
        double servicosLiquido = 0, servicosDesconto = 0;
        for (const ItemNota& i : doc)
            if (i.servico) {
                temServico = true;
                servicosDesconto += Centavos(i.desconto.toDouble());
                servicosLiquido += Centavos(i.vrt) - Centavos(i.desconto.toDouble());
            }
        if (temServico)
            servicos(notas, doc, indOper, semPagamento ? QStringLiteral("9") : pagamento, chaveNFe);
        if (!temProduto) {
            participante(notas, MSG1N + 4);
            continue;
        }
        // The goods are the C170 lines below, each item's value in cents: invoices of earlier
        // releases kept their services in vrtlprod as well.
        qint64 mercadoriasCentavos = 0;
        for (const ItemNota& i : doc)
            if (i.produto)
                mercadoriasCentavos += std::llround(Centavos(i.vrt) * 100);
        const double mercadorias = double(mercadoriasCentavos) / 100;
        QStringList c100 = {indOper, QStringLiteral("0"), Texto(notas.value(cdcliN)), modelo,
                            situacao, Texto(serie), Texto(nfnr), chaveNFe,
                            Data(notas.value(dteN)), Data(notas.value(dtsN))};
        c100.reserve(29);
        c100 << Valor(Centavos(notas.toDouble(vrnfN)) - Centavos(servicosLiquido), QStringLiteral("################0.00"))
             << pagamento
             << Valor(Centavos(notas.toDouble(VRDESCN)) - Centavos(servicosDesconto),
                      QStringLiteral("###############0.00"))
             << QStringLiteral("0,00")
             << Valor(mercadorias, QStringLiteral("#################0.00"))
             << vb::Trim(Primeiro(Campo(notas.toString(tipofreteN))))
             << Valor(notas.value(VRFRETEN), QStringLiteral("###############0.00"))
             << Valor(notas.value(VRSEGN), QStringLiteral("###############0.00"))
             << Valor(notas.value(outrasdespN), QStringLiteral("###############0.00"))
             << Valor(notas.value(bcicmsN), QStringLiteral("##############0.00"))
             << Valor(notas.value(vricmsN), QStringLiteral("#############0.00"))
             << Valor(notas.value(bcicmsstN), QStringLiteral("############0.00"))
             << Valor(notas.value(vricmsstN), QStringLiteral("############0.00"))
             << Valor(notas.value(vripiN), QStringLiteral("###########0.00"))
             << Valor(notas.value(vpisN), QStringLiteral("###########0.00"))
             << Valor(notas.value(vcofinsN), QStringLiteral("###########0.00")) << QStringLiteral("0,00")
             << QStringLiteral("0,00");
        arq_.escreve(QStringLiteral("C100"), c100);
        participante(notas, MSG1N + 4);

        const QString texto = TextoMensagens(notas, MSG1N);
        if (!texto.isEmpty())
        {
            // Its text gets the next code of 0450, which declares it whole. C110's complement
            // repeats it when it fits its field; a longer one is left to 0450 rather than cut.
            textos_.append({QString::number(textos_.size() + 1),
                            cabe(texto, kTamanhoTextoInformacao, QStringLiteral("TXT"), QStringLiteral("da ") + docAtual_)});
            arq_.escreve(QStringLiteral("C110"), {textos_.last().first(),
                                                  textos_.last().last().size() <= kTamanhoTexto ? textos_.last().last()
                                                                                                : QString()});
        }

        const bool saida = indOper == u"1";
        if (!saida)
            importacao(doc, serie, nfnr);
        int numero = 1;
        for (const ItemNota& i : doc) {
            if (!i.produto)
                continue;
            codigosItens_.soma(i.cdbarra);
            unidadesItens_.soma(i.un);
            cfopsItens_.soma(i.cfop);
            // The IPI situation of the direction: taxed or not, incoming or outgoing.
            // An item whose operation did not charge the IPI goes as not taxed, without a rate.
            const QString cstIpi = !i.ipiCobrado ? (saida ? QStringLiteral("53") : QStringLiteral("03"))
                                                 : (saida ? QStringLiteral("50") : QStringLiteral("00"));
            QStringList c170 = {QString::number(numero), Texto(i.cdbarra),
                                cabe(Texto(i.infocompl), kTamanhoTexto, QStringLiteral("DESCR_COMPL"),
                                     QStringLiteral("do item %1 da %2").arg(numero).arg(docAtual_)),
                                Quantidade(i.qtde), Texto(i.un),
                                Valor(i.vrt, QStringLiteral("##############0.00")),
                                Valor(i.desconto, QStringLiteral("##########0.00")),
                                // "1 - Sim" is an item that moves stock: the layout's "0".
                                i.movest.startsWith(u'1') ? QStringLiteral("0") : QStringLiteral("1"),
                                CstIcms(i.origem, i.st), i.cfop, i.cfop, Valor(i.bcicms, QStringLiteral("########0.00")),
                                Valor(i.icms, QStringLiteral("#0.00")), Valor(i.vricms, QStringLiteral("#####0.00")),
                                Valor(i.bcicmsst, QStringLiteral("#######0.00")),
                                Valor(i.picmsst > 0 ? i.picmsst : i.icms, QStringLiteral("#0.00")),
                                Valor(i.vricmsst, QStringLiteral("######0.00")), QStringLiteral("0"), cstIpi,
                                QStringLiteral("999"), Valor(i.ipiCobrado ? i.baseIpi : 0.0, QStringLiteral("##########0.00")),
                                Valor(i.ipiCobrado ? i.ipi : 0.0, QStringLiteral("#0.00")),
                                Valor(i.ipiCobrado ? i.vripi : 0.0, QStringLiteral("########0.00"))};
            c170.reserve(36);
            c170 << contribuicao(i, saida, i.cstpis, i.ppis, i.pis, pis_)
                 << contribuicao(i, saida, i.cstcf, i.pcofins, i.cofins, cofins_) << QString();
            arq_.escreve(QStringLiteral("C170"), c170);
            ++numero;
        }
    }

    const int n = arq_.linhas() - antes + 1;
    arq_.escreve(QStringLiteral("C990"), {QString::number(n)});
    TotalLinhas += n;
}

// M100/M105 (or M500/M505) for the credits of the incoming items, M200/M210 (or M600/M610) for
// the taxed revenue less the credits and the customers' returns, and M400/M410 (or M800/M810)
// for the revenue without contribution. M200/M600 stand with zeros when nothing is taxed.
void Gerador::GeraApuracao(const Apuracao& a, bool cofins)
{
    const bool leiaute2019 = versao_ >= u"005";
    auto reg = [cofins](const char* pis, const char* cof) {
        return QString::fromLatin1(cofins ? cof : pis);
    };
    const QString z = QStringLiteral("0,00");
    auto v = [](double valor) { return Valor(valor, QStringLiteral("0.00")); };

    struct Detalhe {
        QString cont;
        double aliquota, aliquotaQtde;
        Apuracao::Tributada t;
        double reducao = 0;  // customers' returns taken off the base
    };
    QList<Detalhe> detalhes;
    for (auto it = a.tributadas.cbegin(); it != a.tributadas.cend(); ++it) {
        const auto& [cont, aliquota, aliquotaQtde] = it.key();
        detalhes.append({cont, aliquota, aliquotaQtde, it.value()});
    }
    // A return comes off the base of the rate its item carried, else off the other bases by
    // value, never below zero; what no base of the period can take is said in the messages.
    double semBase = 0;
    for (auto it = a.devolucoes.cbegin(); it != a.devolucoes.cend(); ++it) {
        double resto = Centavos(it.value());
        QList<Detalhe*> ordem;
        for (Detalhe& d : detalhes)
            if (d.aliquotaQtde == 0 && d.aliquota == it.key())
                ordem.append(&d);
        for (Detalhe& d : detalhes)
            if (d.aliquotaQtde == 0 && d.aliquota != it.key())
                ordem.append(&d);
        for (Detalhe* d : ordem) {
            const double tira = std::min(resto, Centavos(Centavos(d->t.base) - d->reducao));
            d->reducao = Centavos(d->reducao + tira);
            resto = Centavos(resto - tira);
        }
        semBase += resto;
    }
    if (semBase > 0)
        avisos_ << QStringLiteral("Devoluções de vendas de R$ ") + v(semBase) +
                       QStringLiteral(" sem receita tributada no período para deduzir da base d") +
                       (cofins ? QStringLiteral("a COFINS.") : QStringLiteral("o PIS."));

    double naoCumulativa = 0, cumulativaTotal = 0;
    QList<QPair<QStringList, QStringList>> linhas210;  // M210 and its adjustment
    for (const Detalhe& d : detalhes) {
        const double base = Centavos(d.t.base), reducao = Centavos(d.reducao);
        const bool porQtde = d.aliquotaQtde != 0;
        // From 2019 the return comes off the base (M215); before, off the contribution (M220).
        const double baseApurada = leiaute2019 ? base - reducao : base;
        const double apurada = porQtde ? Centavos(d.t.quantidade * d.aliquotaQtde)
                                       : Centavos(baseApurada * d.aliquota / 100);
        const double ajuste = leiaute2019 || porQtde ? 0.0 : Centavos(reducao * d.aliquota / 100);
        const double periodo = Centavos(apurada - ajuste);
        // Tax substitution (31) adds to the cumulative total, as the layout's M200 sums it.
        (d.cont.startsWith(u'5') || d.cont == u"31" ? cumulativaTotal : naoCumulativa) += periodo;
        QStringList l = {d.cont, v(d.t.receita), v(base)};
        if (leiaute2019)
            l << z << v(reducao) << v(base - reducao);
        l << (porQtde ? QString() : Valor(d.aliquota, QStringLiteral("0.0000")))
          << (porQtde ? Valor(d.t.quantidade, QStringLiteral("0.000")) : QString())
          << (porQtde ? Valor(d.aliquotaQtde, QStringLiteral("0.0000")) : QString()) << v(apurada) << z << v(ajuste)
          << z << z << v(periodo);
        QStringList ajusteLinha;
        const QString descricao = QStringLiteral("Devoluções de vendas do período");
        if (leiaute2019 && reducao > 0)
            ajusteLinha = {QStringLiteral("0"), v(reducao), QStringLiteral("02"), QString(), descricao,
                           Data(p_.fim), QString(), Documento(E("cpf")), QString()};
        else if (ajuste > 0)
            ajusteLinha = {QStringLiteral("0"), v(ajuste), QStringLiteral("05"), QString(), descricao, Data(p_.fim)};
        linhas210.append({l, ajusteLinha});
    }
    naoCumulativa = Centavos(naoCumulativa);
    cumulativaTotal = Centavos(cumulativaTotal);

    // The credits by type (the group of revenue they serve, the kind of rate) and rate. A credit
    // common to several kinds of revenue is shared by the period's revenue of each kind.
    struct Parte {
        QString natureza;
        int cst;
        double total, parte;
    };
    QMap<std::pair<int, double>, QList<Parte>> creditos;
    const double basica = cofins ? 7.6 : 1.65;
    for (auto it = a.creditos.cbegin(); it != a.creditos.cend(); ++it) {
        const auto& [cst, natureza, aliquota, importado] = it.key();
        static const QMap<int, QList<int>> grupos = {{50, {1}},    {51, {2}},    {52, {3}},      {53, {1, 2}},
                                                     {54, {1, 3}}, {55, {2, 3}}, {56, {1, 2, 3}}};
        const QList<int> g = grupos.value(cst);
        auto receita = [&a, this](int grupo) {
            if (rateio_)
                return receitaBruta_[size_t(grupo - 1)];
            return grupo == 1 ? a.receitaTributada : grupo == 2 ? a.receitaNaoTributada : a.receitaExportacao;
        };
        double soma = 0;
        for (int grupo : g)
            soma += receita(grupo);
        const double total = Centavos(it.value());
        double dado = 0;
        const int tipo = importado ? 8 : std::abs(aliquota - basica) < 1e-6 ? 1 : 2;
        for (int k = 0; k < g.size(); ++k) {
            const double parte = k == g.size() - 1 ? Centavos(total - dado)
                                 : soma > 0      ? Centavos(total * receita(g[k]) / soma)
                                                 : (k == 0 ? total : 0.0);
            dado = Centavos(dado + parte);
            if (parte > 0 || g.size() == 1)
                creditos[{g[k] * 100 + tipo, aliquota}].append({natureza, cst, total, parte});
        }
    }
    // The credit each return to a supplier reverses, by the rate and kind (an import's or not) of
    // the credit its purchase took: its base at that rate, to the cent.
    QMap<std::pair<double, bool>, QList<QPair<QString, double>>> aEstornar;
    for (auto it = a.estornos.cbegin(); it != a.estornos.cend(); ++it)
        for (auto d = it.value().cbegin(); d != it.value().cend(); ++d)
            aEstornar[it.key()].append({d.key(), Centavos(Centavos(d.value()) * it.key().first / 100)});

    // The credits discount the non-cumulative contribution, those of taxed revenue first; what
    // is left stays as the balance for later periods. A credit of the rate a return to a
    // supplier carried is reduced by what that return reverses (M110/M510, code 06, estorno).
    double restante = naoCumulativa, descontado = 0;
    for (auto it = creditos.cbegin(); it != creditos.cend(); ++it) {
        double base = 0;
        for (const Parte& p : it.value())
            base += p.parte;
        base = Centavos(base);
        const double credito = Centavos(base * it.key().second / 100);
        double reducao = 0;
        QList<QPair<QString, double>> ajustes;
        // Only a credit of the purchase's kind takes its reversal: an import's (x08) or a domestic one.
        for (auto& [numero, valor] : aEstornar[{it.key().second, it.key().first % 100 == 8}]) {
            const double tira = std::min(valor, Centavos(credito - reducao));
            if (tira <= 0)
                continue;
            ajustes.append({numero, tira});
            reducao = Centavos(reducao + tira);
            valor = Centavos(valor - tira);
        }
        const double disponivel = Centavos(credito - reducao);
        const double usado = std::min(disponivel, restante);
        restante = Centavos(restante - usado);
        descontado = Centavos(descontado + usado);
        arq_.escreve(reg("M100", "M500"),
                     {QString::number(it.key().first), QStringLiteral("0"), v(base),
                      Valor(it.key().second, QStringLiteral("0.0000")), QString(), QString(), v(credito), z,
                      v(reducao), z, v(disponivel), usado == disponivel ? QStringLiteral("0") : QStringLiteral("1"),
                      v(usado), v(disponivel - usado)});
        for (const Parte& p : it.value())
            arq_.escreve(reg("M105", "M505"),
                         {p.natureza, DoisDigitos(p.cst), v(p.total), z, v(p.total), v(p.parte), QString(), QString(),
                          p.natureza == u"13" ? QStringLiteral("Outras operações com direito a crédito") : QString()});
        for (const auto& [numero, valor] : ajustes)
            arq_.escreve(reg("M110", "M510"), {QStringLiteral("0"), v(valor), QStringLiteral("06"), numero,
                                               QStringLiteral("Devolução de compra"), Data(p_.fim)});
    }
    // A reversal goes only against a credit of the code the purchase took (M110/M510 adjust that
    // M100/M500): never against another code's, which would leave the purchase's credit whole in
    // the balance of its code. What no credit of that code in the period can take is told, by kind
    // and rate, for the clerk to reverse in the next period that holds a credit of that code (or
    // against its balance carried in the credit control, register 1100/1500).
    for (auto it = aEstornar.cbegin(); it != aEstornar.cend(); ++it) {
        double semCredito = 0;
        for (const auto& d : it.value())
            semCredito = Centavos(semCredito + d.second);
        if (semCredito > 0)
            avisos_ << QStringLiteral("Devoluções de compras com crédito de R$ ") + v(semCredito) + QStringLiteral(" d") +
                           (cofins ? QStringLiteral("a COFINS") : QStringLiteral("o PIS")) + QStringLiteral(" (") +
                           (it.key().second ? QStringLiteral("crédito de importação, código x08")
                                            : QStringLiteral("crédito de aquisição no mercado interno")) +
                           QStringLiteral(", alíquota ") + Valor(it.key().first, QStringLiteral("0.00")) +
                           QStringLiteral(" %) a estornar sem crédito desse código no período: informe o estorno no "
                                          "período seguinte.");
    }

    const double devida = Centavos(naoCumulativa - descontado);
    arq_.escreve(reg("M200", "M600"), {v(naoCumulativa), v(descontado), z, v(devida), z, z, v(devida),
                                       v(cumulativaTotal), z, z, v(cumulativaTotal), v(devida + cumulativaTotal)});
    // What is to be paid, by the revenue code of the federal debts declaration.
    if (devida > 0)
        arq_.escreve(reg("M205", "M605"), {QStringLiteral("08"), reg("691201", "585601"), v(devida)});
    if (cumulativaTotal > 0)
        arq_.escreve(reg("M205", "M605"), {QStringLiteral("12"), reg("810902", "217201"), v(cumulativaTotal)});
    for (const auto& [l, ajuste] : linhas210) {
        arq_.escreve(reg("M210", "M610"), l);
        if (!ajuste.isEmpty())
            arq_.escreve(leiaute2019 ? reg("M215", "M615") : reg("M220", "M620"), ajuste);
    }
}

void Gerador::GeraBlocoM()
{
    progresso(QStringLiteral("Gerando Informações do Bloco M"));
    const int antes = arq_.linhas();
    arq_.escreve(QStringLiteral("M001"), {QStringLiteral("0")});
    // One M400/M800 per situation code, its revenue detailed by nature, each nature once. The
    // total is the sum of the details as written, so that the two always agree.
    auto semContribuicao = [this](const Apuracao& a, bool cofins) {
        const auto v = [](double valor) { return Valor(valor, QStringLiteral("0.00")); };
        for (auto it = a.semContribuicao.cbegin(); it != a.semContribuicao.cend(); ++it) {
            double total = 0;
            for (double receita : it.value())
                total += Centavos(receita);
            arq_.escreve(cofins ? QStringLiteral("M800") : QStringLiteral("M400"),
                         {DoisDigitos(it.key()), v(Centavos(total)), QString(), QString()});
            for (auto n = it.value().cbegin(); n != it.value().cend(); ++n)
                arq_.escreve(cofins ? QStringLiteral("M810") : QStringLiteral("M410"),
                             {n.key(), v(Centavos(n.value())), QString(), QString()});
        }
    };
    GeraApuracao(pis_, false);
    semContribuicao(pis_, false);
    GeraApuracao(cofins_, true);
    semContribuicao(cofins_, true);
    const int n = arq_.linhas() - antes + 1;
    arq_.escreve(QStringLiteral("M990"), {QString::number(n)});
    TotalLinhas += n;
}

// 0111: the month's gross revenue by kind, the revenue of the outgoing items as PIS classes it.
void Gerador::GeraBloco9()
{
    progresso(QStringLiteral("Gerando Informações do Bloco 9"));
    EscreveBloco9(arq_);
}

Resultado Gerador::executa(const QString& caminho)
{
    Resultado r;
    r.caminho = caminho;
    if (QString semContribuicoes = RecusaPeriodoSemContribuicoes(p_.inicio, p_.fim); !semContribuicoes.isEmpty()) {
        r.erro = semContribuicoes;
        return r;
    }
    // Fields the layout requires: refused before anything is written.
    if (const QStringList faltam = ListasSemEscolha(p_); !faltam.isEmpty()) {
        r.erro = QStringLiteral("Escolha um item da(s) lista(s): ") + faltam.join(QStringLiteral(", ")) +
                 QStringLiteral(".");
        return r;
    }
    if (!arq_.abre(caminho)) {
        r.erro = QStringLiteral("Não foi possível criar o arquivo ") + caminho + QStringLiteral(": ") + arq_.erro();
        return r;
    }
    try {
        // An outcome the monitor filed after its wait (a cancellation above all) is declared as
        // recorded, never as the sale it was before.
        nfe::estado::RegistraDesfechosPendentes(db_.shared_from_this());
        leEmpresa();
        confereContador();
        progresso(QStringLiteral("Processando Informações do Bloco 0/0....."));
        GeraBloco0();
        // Block A is written in its place once block C has read the month's services.
        GeraBlocoC();
        declaraBloco0();
        GeraBlocoVazio(QStringLiteral("D001"), QStringLiteral("D990"), QStringLiteral("Gerando Informações do Bloco D"));
        GeraBlocoVazio(QStringLiteral("F001"), QStringLiteral("F990"), QStringLiteral("Gerando Informações do Bloco F"));
        // Block I (financial institutions) came with the layout of 07/2013; block P (contribution
        // on gross revenue) stands empty in every version the system writes.
        if (p_.inicio >= QDate(2013, 7, 1))
            GeraBlocoVazio(QStringLiteral("I001"), QStringLiteral("I990"), {});
        GeraBlocoM();
        // M410/M810 without the nature of the revenue: the file would be refused on delivery.
        if (!semNatureza_.isEmpty() || !servicosSemNatureza_.isEmpty()) {
            auto lista = [](const QStringList& l) {
                QStringList nomes = l.mid(0, 30);
                if (l.size() > 30)
                    nomes << QStringLiteral("... e mais %1").arg(l.size() - 30);
                return nomes.join(QStringLiteral("\r\n"));
            };
            QStringList partes;
            if (!semNatureza_.isEmpty())
                partes << QStringLiteral("Erro! Produto(s) vendido(s) com CST de PIS/COFINS 04, 06, 07, 08 ou 09 "
                                         "sem a natureza da receita no cadastro:\r\n") +
                              lista(semNatureza_) +
                              QStringLiteral("\r\nO registro M410/M810 sairia sem ela e o arquivo não passaria "
                                             "na validação. Informe-a no cadastro do produto e gere novamente!");
            // An issued invoice keeps its code: the nature comes from the service register.
            if (!servicosSemNatureza_.isEmpty())
                partes << QStringLiteral("Erro! Serviço(s) vendido(s) com CST de PIS/COFINS 04, 06, 07, 08 ou 09 sem a "
                                         "natureza da receita no cadastro de serviços (um serviço sem alíquotas de "
                                         "PIS/COFINS sai na NF-e com CST 06, alíquota zero):\r\n") +
                              lista(servicosSemNatureza_) +
                              QStringLiteral("\r\nO registro M410/M810 exige a natureza da receita (tabelas 4.3.10 a "
                                             "4.3.16 da EFD-Contribuições, a 4.3.13 para o CST 06). Informe-a no campo \"Nat.Receita Pis/Cof\" do cadastro "
                                             "de serviços e gere novamente!");
            throw Interrompido{{partes.join(QStringLiteral("\r\n\r\n")), dlg::vbExclamation,
                                Parada::Grade::Nenhuma, {}, {}}};
        }
        GeraBlocoVazio(QStringLiteral("P001"), QStringLiteral("P990"), {});
        GeraBlocoVazio(QStringLiteral("1001"), QStringLiteral("1990"),
                       QStringLiteral("Gerando Informações do Bloco 1001"));
        GeraBloco9();
    } catch (const Interrompido& i) {
        arq_.descarta();
        r.parada = i.parada;
        r.erro = i.parada.mensagem;
        return r;
    } catch (const std::exception& e) {
        arq_.descarta();
        r.erro = QString::fromUtf8(e.what());
        return r;
    }
    r.linhas = arq_.linhas();
    r.avisos = avisos_;
    r.aguardando = aguardando_;
    for (const QString& nota : aguardando_)
        r.avisos << nota + QStringLiteral(": aguardando a resposta da SEFAZ, fora do arquivo");
    for (const QString& c : arq_.codigos())
        if (c != u"9900" && c != u"9990" && c != u"9999")
            r.contagem.append({c, arq_.quantos(c)});
    // The file as written, against the layout's rules, before it takes its name: one that fails
    // leaves the earlier file of the period as it was.
    QString recusa;
    if (!arq_.conclui([&recusa](const QString& escrito) {
            return recusa = conferencia::Recusa(conferencia::Tipo::Contribuicoes, escrito);
        })) {
        r.erro = !recusa.isEmpty() ? recusa
                                   : QStringLiteral("Falha ao gravar o arquivo ") + caminho + QStringLiteral(": ") + arq_.erro();
        return r;
    }
    r.completo = true;
    return r;
}

}  // namespace

QString RecusaPeriodoSemContribuicoes(const QDate& inicio, const QDate& fim)
{
    const QDate ultimo = fim.isValid() ? fim : inicio;
    if (saida::PisCofinsEmVigor(ultimo))
        return {};
    const QDate fimDasContribuicoes = saida::FimDePisCofins();
    const QString dia = fimDasContribuicoes.toString(QStringLiteral("dd/MM/yyyy"));
    if (inicio.isValid() && inicio < fimDasContribuicoes)
        return QStringLiteral("O período passa de %1 a %2, e o PIS e a COFINS não existem para fatos geradores de "
                              "%2 em diante (%3). Gere a EFD-Contribuições até %1 e, de %2 em diante, nenhuma.")
            .arg(fimDasContribuicoes.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")), dia,
                 saida::AtoDoFimDePisCofins());
    return QStringLiteral("Não há PIS nem COFINS a apurar neste período: as duas contribuições foram extintas para "
                          "fatos geradores de %1 em diante (%2), substituídas pela CBS, e a EFD-Contribuições não é "
                          "usada para apurar esses períodos. O arquivo não é gerado. Os períodos até %3, suas "
                          "retificações e os saldos credores seguem na EFD-Contribuições desses períodos.")
        .arg(dia, saida::AtoDoFimDePisCofins(), fimDasContribuicoes.addDays(-1).toString(QStringLiteral("MM/yyyy")));
}

Resultado Gera(db::Database& dados, const Parametros& p, const QString& caminho, const Observador& obs)
{
    Gerador g(dados, p, obs);
    return g.executa(caminho);
}

void GravaBlocosSped(db::Database& temp, const QList<QPair<QString, int>>& contagem)
{
    temp.EnsureSchema(QStringLiteral("select bloco, qtde from blocossped"),
                      {QStringLiteral("CREATE TABLE blocossped (bloco TEXT COLLATE NOCASE, qtde INTEGER)")});
    db::Transaction t(temp.shared_from_this());
    temp.Execute(QStringLiteral("delete from blocossped"));
    for (const auto& [bloco, qtde] : contagem)
        temp.Execute(QStringLiteral("insert into blocossped (bloco, qtde) values (?, ?)"), {bloco, qtde});
    t.Commit();
}

}  // namespace efd
