#include "reports/historico_nfs.h"

#include "invoice/totais_nota.h"
#include "nfe/estado_nfe.h"
#include "shell/rotinas.h"

#include "platform/db_cursor.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/relclientes.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace histnfs {

namespace {

const QString kBarra = QStringLiteral("|");
const QString kMascaraItem = QStringLiteral("#####0.00");

}  // namespace

QString Regua(char c, int n)
{
    return QString(n, QChar::fromLatin1(c));
}

QString Junta(std::initializer_list<QString> campos)
{
    qsizetype tamanho = qsizetype(campos.size());
    for (const QString& c : campos)
        tamanho += c.size();
    QString s;
    s.reserve(tamanho);
    bool primeiro = true;
    for (const QString& c : campos) {
        if (!primeiro)
            s += kBarra;
        s += c;
        primeiro = false;
    }
    return s;
}

QVariantList Limites(const Periodo& p)
{
    return {db::DateIso(p.inicio), db::DateIso(p.fim.addDays(1))};
}

namespace {

const QString kNoPeriodo = QStringLiteral(" nf_dados.dte >= ? and nf_dados.dte < ? ");

// The invoices lead: the period and the recipients are theirs, and each invoice's items are
// found by its key. Left to choose, SQLite may read every item ever written to find those of an
// item's CFOP or direction.
const QString kJuncaoItens = QStringLiteral(
    " from nf_dados cross join nf_corpo on nf_dados.serie = nf_corpo.serie and nf_dados.nfnr = nf_corpo.nfnr ");

// One line per invoice of the statement consulta (its select, joins and where, with a name for
// every column), in the order ordem (of those names). Grouped by series and number, SQLite could
// walk the invoices' key index, every invoice ever issued, for the order; or sort every item read
// to group them. Each invoice is a group of its own, found with its items in the order the date's
// index gives (date, then row), so the items are added as they come and only the period's
// invoices are sorted.
QString PorNota(const QString& consulta, const QString& ordem)
{
    return QStringLiteral("select * from (") + consulta + QStringLiteral(" group by nf_dados.dte, nf_dados.rowid) order by ") +
           ordem;
}

// What one item adds to its invoice's total, by the totals' own rule, and the item's value where
// its invoice's total carries it.
const QString kValorNaNota = totais::SqlValorNaNota(QStringLiteral("nf_corpo"), QStringLiteral("nf_dados"));
const QString kMercadoriaNaNota = QStringLiteral(
    "case when upper(nf_corpo.tipoprod) = 'S' or substr(coalesce(nf_corpo.cf, ''), 1, 1) <> '0' "
    "then coalesce(nf_corpo.vrt, 0) else 0 end");

// The billed value of the items.
const QString kValorFaturado = QStringLiteral("total(") + kValorNaNota + QStringLiteral(")");

QVariantList Mais(QVariantList a, const QVariantList& b)
{
    a += b;
    return a;
}

// The indexes the listings find their rows by, in a file made before a release added them.
void GaranteIndices(db::Database& banco)
{
    for (const char* nome :
         {"nf_dados_dte", "nf_dados_cdcli_dte", "nf_dados_cpf_nome", "nf_dados_cidade", "clientes_tipo_cidade"})
        schema::EnsureShippedIndex(banco, QString::fromLatin1(nome));
}

}  // namespace

QString Texto(const QString& s, int largura)
{
    return s.leftJustified(largura, u' ', true);
}

QString TextoDireita(const QString& s, int largura)
{
    return s.size() > largura ? s.left(largura) : s.rightJustified(largura, u' ');
}

QString Quantia(const QString& s, int largura, bool aEsquerda)
{
    return aEsquerda ? s.leftJustified(largura, u' ') : s.rightJustified(largura, u' ');
}

QString Moeda(double valor)
{
    return vb::Format(QVariant(valor), QStringLiteral("Currency"));
}

QString DataCurta(const QVariant& dte)
{
    const QString t = dte.toString();
    if (t.isEmpty())
        return {};
    try {
        return vb::Format(QVariant(vb::CDate(dte)), QStringLiteral("Short Date"));
    } catch (const vb::Error&) {
        return t;
    }
}

// ---------------------------------------------------------------------------------------------
// Period listings and payment means

// Cancelled, denied or voided: an invoice that billed nothing.
static bool SemFaturamento(const QString& ok)
{
    const QString s = ok.trimmed().toUpper();
    return s == u"C" || s == u"D" || s == u"I";
}

QStringList ListaPeriodo(db::Database& banco, QChar codigo, const Periodo& p, const QString& conteudo)
{
    GaranteIndices(banco);
    // The goods are the stored product items within the invoice total, as the request's vProd:
    // rows of earlier releases kept the services in vrtlprod as well.
    QString sql = QStringLiteral("select nf_dados.*, (select total(c.vrt) from nf_corpo c where c.serie = nf_dados.serie"
                                 " and c.nfnr = nf_dados.nfnr and upper(c.tipoprod) = 'P'"
                                 " and substr(coalesce(c.cf, ''), 1, 1) <> '0') as mercadorias_nf"
                                 " from nf_dados where") +
                  kNoPeriodo;
    QVariantList params = Limites(p);
    if (codigo == u'1' || codigo == u'B') {
        sql += QStringLiteral("and ok = 'S' ");
    } else if (codigo == u'2') {
        sql += QStringLiteral("and ok = 'C' ");
    } else if (codigo == u'4') {
        // The customer chosen, by the digits of its document: one without any lists nothing.
        const rotinas::CondicaoSql c = rotinas::BuscaPorDocumento(QStringLiteral("cpf"), conteudo.mid(51, 18));
        sql += QStringLiteral("and ") + c.condicao + QStringLiteral(" and ok = 'S' ");
        params << c.params;
    }
    sql += QStringLiteral("order by dte, rowid");

    const bool st = codigo == u'B';
    QStringList out;
    if (st)
        out << Junta({Texto("NF", kLarguraNumero), Texto("Serie", 3), Texto("Emissao", 10), Texto("Destinatario", 25),
                      Texto("VR NF", 12), Texto("VR ICMS", 12), Texto("VR ICMS ST", 12)});
    else
        out << Junta({Texto(QStringLiteral("N.F. No"), kLarguraNumero), Texto("Serie", 3), Texto(QStringLiteral("Emissão"), 10),
                      Texto("CFOP", 4), Texto("CFOP", 4), Texto(QStringLiteral("Sit."), 2),
                      Texto(QStringLiteral("Destinatário"), 25), Texto(QStringLiteral("Vr Tl. Serviços"), 12),
                      Texto(QStringLiteral("Vr Tl. Produtos"), 12), Texto(QStringLiteral("Vr Tl. N.F."), 12)});
    out << Regua('-', 106);

    Total t1, t2, t3;
    db::Recordset rs = banco.OpenRecordset(sql, params);
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString inicio = Junta({Texto(rs["nfnr"].toString(), kLarguraNumero), Texto(rs["serie"].toString(), 3),
                                      Texto(DataCurta(rs["dte"].value()), 10)});
        if (st) {
            const double nf = rs["vrnf"].toDouble(), icms = rs["vricms"].toDouble(),
                         icmsst = rs["vricmsst"].toDouble();
            out << Junta({inicio, Texto(rs["nmcli"].toString(), 25), Quantia(Moeda(nf), 12, true),
                          Quantia(Moeda(icms), 12, true), Quantia(Moeda(icmsst), 12, true)});
            t1.soma(nf);
            t2.soma(icms);
            t3.soma(icmsst);
        } else {
            const double srv = rs["vrtlsrv"].toDouble(), prod = rs["mercadorias_nf"].toDouble(),
                         nf = rs["vrnf"].toDouble();
            const QString ok = rs["ok"].toString();
            out << Junta({inicio, Texto(rs["cfop1"].toString(), 4), Texto(rs["cfop2"].toString(), 4),
                          Texto(ok, 2), Texto(rs["nmcli"].toString(), 25),
                          Quantia(Moeda(srv), 12), Quantia(Moeda(prod), 12), Quantia(Moeda(nf), 12)});
            // Among all the period's invoices a cancelled, denied or voided one is listed with its
            // state but billed nothing; the listing of cancelled invoices sums what it lists.
            if (codigo == u'0' && SemFaturamento(ok))
                continue;
            t1.soma(srv);
            t2.soma(prod);
            t3.soma(nf);
        }
    }
    out << Regua('_', 109);
    if (st) {
        out << QStringLiteral("Total Faturado.....:") + t1.moeda()
            << QStringLiteral("Total de ICMS......:") + t2.moeda()
            << QStringLiteral("Total de ICMS ST...:") + t3.moeda();
    } else {
        out << QStringLiteral("Valor Total de Serviços.:") + t1.moeda()
            << QStringLiteral("Valor Total de Produtos.:") + t2.moeda()
            << QStringLiteral("Valor Total Faturado....:") + t3.moeda();
    }
    return out;
}

QStringList ResumoMeioPagamento(db::Database& banco, const Periodo& p)
{
    GaranteIndices(banco);
    const QString mascara = QStringLiteral("########0.00");
    QStringList out;
    out << Junta({Texto(QStringLiteral("MEIO DE PAGAMENTO"), 50), Texto(QStringLiteral("TOTAL"), 12)})
        << Regua('-', 63);
    db::Recordset rs = banco.OpenRecordset(
        QStringLiteral("select Nf_MP.dsmp as dsmp, total(Nf_MP.vrmp) as VRMeio from nf_dados inner join Nf_MP"
                       " on nf_dados.serie = Nf_MP.serie and nf_dados.nfnr = Nf_MP.nfnr where") +
            kNoPeriodo + QStringLiteral("and nf_dados.ok = 'S' group by Nf_MP.dsmp order by Nf_MP.dsmp"),
        Limites(p));
    Total total;
    for (; !rs.Eof(); rs.MoveNext()) {
        const double v = rs["VRMeio"].toDouble();
        out << Junta({Texto(rs["dsmp"].toString(), 50), Quantia(vb::Format(QVariant(v), mascara), 12)});
        total.soma(v);
    }
    out << Regua('=', 63)
        << Junta({Texto(QStringLiteral("TOTAL DO PERIODO"), 50), Quantia(total.mascara(mascara), 12)});
    return out;
}

// ---------------------------------------------------------------------------------------------
// Listings by recipients and by municipality

QStringList CarregaListaClientes(db::Database& banco)
{
    QStringList out;
    db::Recordset rs = banco.OpenRecordset(
        QStringLiteral("select nmcli, cdcli, cidade from clientes where tipo = 'C' order by nmcli"));
    for (; !rs.Eof(); rs.MoveNext())
        out << Texto(rs["nmcli"].toString(), 50) + kBarra + vb::Format(rs["cdcli"].value(), QStringLiteral("000000")) +
                   kBarra + rs["cidade"].toString();
    return out;
}

QStringList CarregaListaMunicipios(db::Database& banco)
{
    GaranteIndices(banco);
    QStringList out;
    // The invoices' municipalities, each found after the one before it in the municipality index:
    // a look-up per municipality, where a distinct list would read every invoice ever issued. An
    // invoice with none is the empty entry, first, as a distinct list gives it.
    if (banco.Scalar(QStringLiteral("select exists (select 1 from nf_dados where cidade is null)")).toInt() == 1)
        out << Texto(QString(), 50);
    db::Recordset rs = banco.OpenRecordset(QStringLiteral(
        "with recursive m(cidade) as (select min(cidade) from nf_dados"
        " union all select (select min(n.cidade) from nf_dados n where n.cidade > m.cidade) from m"
        " where m.cidade is not null) select cidade from m where cidade is not null"));
    for (; !rs.Eof(); rs.MoveNext())
        out << Texto(rs["cidade"].toString(), 50);
    return out;
}

namespace {

QString Situacao(const QString& ok)
{
    if (ok == QLatin1String("C"))
        return QStringLiteral("Cancelada");
    if (ok == QLatin1String("S"))
        return QStringLiteral("Autorizada");
    if (ok == QLatin1String("D"))
        return QStringLiteral("Denegada");
    if (ok == QLatin1String("N"))
        return QStringLiteral("Pendente");
    return QStringLiteral("Desconhecido");
}

struct SomasPeriodo {
    double periodo = 0;
    double autorizadas = 0, canceladas = 0, denegadas = 0, pendentes = 0, outras = 0;

    void soma(const QString& ok, double v)
    {
        double* s = ok == QLatin1String("C")   ? &canceladas
                    : ok == QLatin1String("S") ? &autorizadas
                    : ok == QLatin1String("D") ? &denegadas
                    : ok == QLatin1String("N") ? &pendentes
                                               : &outras;
        *s += v;
    }
};

QString CabecalhoNotas(const QString& ultimo)
{
    return Junta({Texto("Serie", 6), Texto("Nf No", 10), Texto(QStringLiteral("Emissão"), 10),
                  Texto(QStringLiteral("Situação"), 10), ultimo});
}

QString CabecalhoItens()
{
    return Junta({Texto(QStringLiteral("Código"), 13), Texto(QStringLiteral("Descrição"), 30), Texto("UN", 3),
                  Texto("CFOP", 4), Texto("Vr Unit.", 9), Texto("Qtde", 5), Texto("Vr Total", 9),
                  Texto("Mov.", 4)});
}

struct ItemLinha {
    qint64 ordem = 0;  // rowid: the order the items were written in
    QString linha;
    double desconto = 0;
    double valor = 0;       // what the item adds to its invoice's total, as the totals stored it
    double mercadoria = 0;  // its value where the invoice's total carries it
};

struct NotaDestinatario {
    QVariant cdcli, dte;
    QString serie, nfnr, ok, chave, nmcli, cidade, uf;
    QList<ItemLinha> itens;
};

// Appends a text field of the given width, blank-filled or cut as Texto lays it out, and the bar.
void Campo(QString& linha, const QString& s, int largura)
{
    if (s.size() >= largura) {
        linha.append(QStringView(s).left(largura));
    } else {
        linha += s;
        linha.resize(linha.size() + largura - s.size(), u' ');
    }
    linha += u'|';
}

// Appends an amount right-justified in its field, never cut, as Quantia lays it out, and the bar.
void Direita(QString& linha, const QString& s, int largura)
{
    if (s.size() < largura)
        linha.resize(linha.size() + largura - s.size(), u' ');
    linha += s;
    linha += u'|';
}

// The invoices of a group of recipients with their items.
struct GrupoDestinatarios {
    std::vector<NotaDestinatario> notas;
    QHash<qlonglong, QList<qsizetype>> porCliente;

    // The invoices of one recipient of the group, in date order.
    QList<const NotaDestinatario*> doCliente(qlonglong codigo) const
    {
        QList<const NotaDestinatario*> r;
        for (qsizetype i : porCliente.value(codigo))
            r << &notas[size_t(i)];
        return r;
    }
};

// Reads the invoices of the chosen recipients in the period with their items, by recipient in
// date order, a group of recipients at a time, by two statements prepared by the first group and
// run again for each next one: a pair of queries per recipient is prepared and run again for
// every customer of a long list and takes the time of the listing.
// A long period reads many items, and every value read costs: the rows are stepped, never kept
// as a list of values; the charges come already added, a detailed line is written as one text,
// a summary reads no text of an item, and fields are read by position.
class NotasDestinatarios {
public:
    NotasDestinatarios(db::Database& banco, const Periodo& p, bool detalhado)
        : banco_(banco), limites_(Limites(p)), detalhado_(detalhado)
    {
    }

    // The invoices of the recipients codigos.
    std::unique_ptr<GrupoDestinatarios> le(const QList<qlonglong>& codigos)
    {
        auto g = std::make_unique<GrupoDestinatarios>();
        QStringList lista;
        lista.reserve(codigos.size());
        for (qlonglong c : codigos)
            lista << QString::number(c);
        const QVariantList params =
            Mais(limites_, {QStringLiteral("[") + lista.join(u',') + QStringLiteral("]")});
        const QString escolhidos = QStringLiteral("and nf_dados.cdcli in (select value from json_each(?)) ");

        db::Cursor& notas = abre(notas_sql_,
                                 QStringLiteral("select cdcli, serie, nfnr, dte, ok, Chave, nmcli, cidade, uf, rowid"
                                                " from nf_dados where") +
                                     kNoPeriodo + escolhidos + QStringLiteral("order by dte, rowid"),
                                 params);
        QHash<qint64, qsizetype> porNota;
        while (notas.Next()) {
            NotaDestinatario n{notas.value(0),    notas.value(3),    notas.toString(1), notas.toString(2),
                               notas.toString(4), notas.toString(5), notas.toString(6), notas.toString(7),
                               notas.toString(8), {}};
            porNota.insert(notas.toLongLong(9), qsizetype(g->notas.size()));
            g->porCliente[notas.toLongLong(0)].append(qsizetype(g->notas.size()));
            g->notas.push_back(std::move(n));
        }
        if (g->notas.empty())
            return g;

        const QString linhaItem = detalhado_ ? QStringLiteral(
            ", nf_corpo.cdbarra, nf_corpo.dspro, nf_corpo.un, nf_corpo.cfop,"
            " nf_corpo.vru, nf_corpo.qtde, substr(nf_corpo.movest, 1, 1) = '1'") : QString();
        db::Cursor& ri = abre(
            itens_sql_,
            QStringLiteral("select nf_dados.rowid, nf_corpo.rowid, nf_corpo.vrt, coalesce(nf_corpo.VRDESC, 0), ") +
                kValorNaNota + QStringLiteral(", ") + kMercadoriaNaNota + linhaItem + kJuncaoItens +
                QStringLiteral("where") + kNoPeriodo + escolhidos,
            params);
        const QString sim = Texto(QStringLiteral("Sim"), 4), nao = Texto(QStringLiteral("Não"), 4);
        while (ri.Next()) {
            const auto nota = porNota.constFind(ri.toLongLong(0));
            if (nota == porNota.cend())
                continue;
            // Numbers as a list of values gives them: a text that is no number counts nothing.
            ItemLinha it;
            it.ordem = ri.toLongLong(1);
            it.desconto = ri.value(3).toDouble();
            it.valor = ri.value(4).toDouble();
            it.mercadoria = ri.value(5).toDouble();
            if (detalhado_) {
                // One text per line, its fields written into it in place.
                QString& l = it.linha;
                l.reserve(100);
                Campo(l, ri.toString(6), 13);
                Campo(l, ri.toString(7), 30);
                Campo(l, ri.toString(8), 3);
                Campo(l, ri.toString(9), 4);
                Direita(l, vb::Format(ri.value(10), kMascaraItem), 9);
                Direita(l, ri.IsNull(11) ? QString() : vb::CStr(ri.value(11)), 5);
                Direita(l, vb::Format(QVariant(ri.value(2).toDouble()), kMascaraItem), 9);
                l += ri.toLongLong(12) == 1 ? sim : nao;
            }
            g->notas[size_t(*nota)].itens.append(std::move(it));
        }
        // Each invoice's items in the order they were written, which they nearly always come in
        // already: sorting them here spares SQLite sorting all the items read.
        const auto antes = [](const ItemLinha& a, const ItemLinha& b) { return a.ordem < b.ordem; };
        for (NotaDestinatario& n : g->notas)
            if (!std::is_sorted(n.itens.cbegin(), n.itens.cend(), antes))
                std::sort(n.itens.begin(), n.itens.end(), antes);
        return g;
    }

private:
    // The statement prepared by the first group, run again with the parameters of the next.
    db::Cursor& abre(std::optional<db::Cursor>& c, const QString& sql, const QVariantList& params)
    {
        if (c)
            c->Rebind(params);
        else
            c.emplace(db::OpenCursor(banco_, sql, params));
        return *c;
    }

    db::Database& banco_;
    const QVariantList limites_;
    const bool detalhado_;
    std::optional<db::Cursor> notas_sql_, itens_sql_;
};

// The invoices of one recipient with their items; cabecalho is the detailed heading, empty in
// summary mode.
void BlocoDestinatario(const QList<const NotaDestinatario*>& notas, const QString* cabecalho, SomasPeriodo& somas,
                       QStringList& out)
{
    if (notas.isEmpty())
        return;
    const NotaDestinatario& primeira = *notas.front();
    const QString regua = Regua('-', 88);
    out << Regua('=', 88);
    if (cabecalho) {
        out << *cabecalho << Regua('=', 88);
    } else {
        out << QStringLiteral("Cliente:") + vb::CStr(primeira.cdcli) + kBarra + primeira.nmcli +
                   QStringLiteral("|Cidade:") + primeira.cidade + u'/' + primeira.uf
            << Regua('=', 88) << CabecalhoNotas(QStringLiteral("Valor Total N.F.")) << regua;
    }

    const QString cabecalhoNota = CabecalhoNotas(QStringLiteral("Chave")), cabecalhoItens = CabecalhoItens();
    double totalDestinatario = 0;
    for (const NotaDestinatario* n : notas) {
        const QString campos = Junta({Texto(n->serie, 6), Texto(n->nfnr, 10), Texto(DataCurta(n->dte), 10),
                                      Texto(Situacao(n->ok), 10)});
        if (cabecalho)
            out << cabecalhoNota << regua << campos + kBarra + n->chave << regua << cabecalhoItens << regua;
        double produtos = 0, desconto = 0, total = 0;
        for (const ItemLinha& it : n->itens) {
            if (cabecalho)
                out << it.linha;
            desconto += it.desconto;
            total += it.valor;
            produtos += it.mercadoria;
        }
        total = vb::RoundHalfUp(total, 2);
        // The taxes and charges are what the total carries beyond the goods, less the discount:
        // the ST with its fund, the IPI, freight, insurance, other expenses, an import's taxes.
        const double encargos = vb::RoundHalfUp(total - produtos + desconto, 2);
        if (cabecalho)
            out << QString() << QStringLiteral("Vr Total dos Produtos/Serviços....:") + Moeda(produtos)
                << QStringLiteral("Valor do Desconto.................:") + Moeda(desconto)
                << QStringLiteral("Valor Impostos e Outros Encargos..:") + Moeda(encargos)
                << QStringLiteral("Valor Total da Nota Fiscal........:") + Moeda(total) << regua;
        else
            out << campos + kBarra + Moeda(total);
        totalDestinatario += total;
        somas.soma(n->ok, total);
    }
    somas.periodo += totalDestinatario;
    if (totalDestinatario > 0)
        out << QString() << QStringLiteral("Total do Cliente:") + Moeda(totalDestinatario) << QString();
}

void ResumoFinal(const SomasPeriodo& s, QStringList& out)
{
    out << QString() << QStringLiteral("Total do Período:") + Moeda(s.periodo) << QString()
        << QStringLiteral("Total de NF Autorizadas...:") + Moeda(s.autorizadas)
        << QStringLiteral("Total de NF Canceladas....:") + Moeda(s.canceladas)
        << QStringLiteral("Total de NF Denegadas.....:") + Moeda(s.denegadas)
        << QStringLiteral("Total de NF Pendentes.....:") + Moeda(s.pendentes)
        << QStringLiteral("Total de NF Desconhecidas.:") + Moeda(s.outras);
}

}  // namespace

namespace {

// The blocks of the chosen recipients in their order, then the period's summary. Recipients
// are read some at a time: all of them at once would hold every item of the period in memory
// before the first line is laid out.
// Reading the recipients' invoices and items (and laying out the items' lines) is most of a long
// listing's time, and one group of recipients needs nothing of another's: the groups after the
// first are read on other cores, each reader on a connection of its own to the file with its own
// statements, a few groups ahead of the layout, which takes them here in their order.
class LeitoresDestinatarios {
public:
    static constexpr qsizetype kPorLeitura = 50;
    // More readers than this only contend for the memory they fill, each faster alone.
    static constexpr int kLeitores = 3;

    LeitoresDestinatarios(db::Database& banco, const Periodo& p, const QList<qlonglong>& codigos, bool detalhado)
        : p_(p), codigos_(codigos), detalhado_(detalhado), aqui_(banco, p, detalhado),
          lotes_((codigos.size() + kPorLeitura - 1) / kPorLeitura), lidos_(size_t(lotes_))
    {
        const int tarefas = int(std::min<qsizetype>(std::clamp(QThread::idealThreadCount() - 1, 1, kLeitores), lotes_ - 1));
        // What a transaction of this connection wrote and has not committed only it sees.
        caminho_ = tarefas > 0 && !banco.InTransaction() ? banco.path() : QString();
        quantas_ = caminho_.isEmpty() ? 0 : tarefas;
        try {
            for (int t = 0; t < quantas_; ++t)
                tarefas_.emplace_back([this] { le(); });
        } catch (const std::system_error&) {
            // Fewer readers than asked (the system made no more): the others read it all.
            std::lock_guard trava(m_);
            quantas_ = int(tarefas_.size());
        }
    }

    ~LeitoresDestinatarios()
    {
        {
            std::lock_guard trava(m_);
            parar_ = true;
        }
        mudou_.notify_all();
        for (std::thread& t : tarefas_)
            t.join();
    }

    qsizetype lotes() const { return lotes_; }

    // The group n, read here when no reader took it; a reader's failure is thrown here.
    std::unique_ptr<GrupoDestinatarios> toma(qsizetype n)
    {
        std::unique_lock trava(m_);
        entregue_ = n;
        mudou_.notify_all();
        if (quantas_ == 0 || n == 0) {
            trava.unlock();
            return aqui_.le(lote(n));
        }
        mudou_.wait(trava, [&] { return lidos_[size_t(n)].pronto; });
        Lido l = std::move(lidos_[size_t(n)]);
        lidos_[size_t(n)] = {};
        if (l.falha)
            std::rethrow_exception(l.falha);
        return std::move(l.grupo);
    }

    QList<qlonglong> lote(qsizetype n) const { return codigos_.mid(n * kPorLeitura, kPorLeitura); }

private:
    struct Lido {
        std::unique_ptr<GrupoDestinatarios> grupo;
        std::exception_ptr falha;
        bool pronto = false;
    };

    void le()
    {
        db::DatabasePtr conexao;
        std::optional<NotasDestinatarios> leitura;
        for (;;) {
            qsizetype n = 0;
            {
                std::unique_lock trava(m_);
                // A few groups ahead of the layout: a whole period's items are not held at once.
                mudou_.wait(trava, [&] {
                    return parar_ || (proximo_ < lotes_ && proximo_ <= entregue_ + 2 * qsizetype(quantas_));
                });
                if (parar_ || proximo_ >= lotes_)
                    return;
                n = proximo_++;
            }
            Lido l;
            try {
                if (!leitura) {
                    conexao = db::OpenSource(caminho_);
                    leitura.emplace(*conexao, p_, detalhado_);
                }
                l.grupo = leitura->le(lote(n));
            } catch (...) {
                l.falha = std::current_exception();
            }
            l.pronto = true;
            {
                std::lock_guard trava(m_);
                lidos_[size_t(n)] = std::move(l);
            }
            mudou_.notify_all();
        }
    }

    const Periodo p_;
    const QList<qlonglong> codigos_;
    const bool detalhado_;
    NotasDestinatarios aqui_;  // the groups read on the calling thread, on its connection
    const qsizetype lotes_;
    QString caminho_;
    std::mutex m_;
    std::condition_variable mudou_;
    std::vector<Lido> lidos_;
    qsizetype proximo_ = 1;   // the group 0 is read on the calling thread, at once
    qsizetype entregue_ = 0;  // the group the layout waits for or lays out
    bool parar_ = false;
    int quantas_ = 0;  // readers started
    std::vector<std::thread> tarefas_;
};

QStringList BlocosDestinatarios(db::Database& banco, const Periodo& p, const QList<qlonglong>& codigos,
                                const QStringList* cabecalhos)
{
    constexpr qsizetype kPorLeitura = LeitoresDestinatarios::kPorLeitura;
    GaranteIndices(banco);
    QStringList out;
    SomasPeriodo somas;
    LeitoresDestinatarios leitores(banco, p, codigos, cabecalhos != nullptr);
    for (qsizetype n = 0; n < leitores.lotes(); ++n) {
        const QList<qlonglong> lote = leitores.lote(n);
        const std::unique_ptr<GrupoDestinatarios> grupo = leitores.toma(n);
        for (qsizetype i = 0; i < lote.size(); ++i)
            BlocoDestinatario(grupo->doCliente(lote[i]), cabecalhos ? &(*cabecalhos)[n * kPorLeitura + i] : nullptr,
                              somas, out);
    }
    ResumoFinal(somas, out);
    return out;
}

}  // namespace

QStringList ListaNotasPorClientes(db::Database& banco, const Periodo& p, const QStringList& escolhidos)
{
    QList<qlonglong> codigos;
    QStringList cabecalhos;
    for (const QString& linha : escolhidos) {
        // The code stands between the two bars after the 50-character name.
        codigos << qlonglong(vb::Val(linha.mid(51).section(kBarra, 0, 0)));
        cabecalhos << QStringLiteral("Cliente:") + linha.left(50);
    }
    return BlocosDestinatarios(banco, p, codigos, &cabecalhos);
}

QStringList ListaNotasPorMunicipio(db::Database& banco, const Periodo& p, const QStringList& escolhidos)
{
    QList<qlonglong> codigos;
    for (const QString& linha : escolhidos) {
        db::Recordset rs = banco.OpenRecordset(
            QStringLiteral("select cdcli from clientes where tipo = 'C' and cidade = ? order by nmcli"),
            {vb::Trim(linha)});
        for (; !rs.Eof(); rs.MoveNext())
            codigos << rs[0].toLongLong();
    }
    return BlocosDestinatarios(banco, p, codigos, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Totals by recipient

QStringList ListaVendasPorDestinatario(db::Database& banco, const Periodo& p, bool simplificado,
                                       const QString& conteudo)
{
    GaranteIndices(banco);
    const QString venda = QStringLiteral("where substr(nf_corpo.vda, 1, 1) = '1' and") + kNoPeriodo +
                          QStringLiteral("and nf_dados.ok = 'S' ");
    QStringList out;
    Total total;
    if (simplificado) {
        QString padrao = conteudo.mid(conteudo.lastIndexOf(kBarra) + 1);
        if (vb::Trim(padrao).isEmpty())
            padrao = QStringLiteral("*");
        out << Junta({Texto("CLIENTE", 42), Texto("CNPJ/CPF", 18), Texto("VR TOTAL", 20)}) << Regua('-', 88);
        // The name is the first one the invoices carry for that CPF/CNPJ, in any period. The
        // period's invoices are found by their date: grouped through the CPF index, SQLite would
        // read every invoice ever issued to spare a sort of the period's few recipients.
        db::Recordset rs = banco.OpenRecordset(
            QStringLiteral("select g.cpf as cpf, g.VRNF as VRNF,"
                           " (select min(d.nmcli) from nf_dados d where d.cpf = g.cpf) as nmcli"
                           " from (select nf_dados.cpf as cpf, ") +
                kValorFaturado + QStringLiteral(" as VRNF") + kJuncaoItens + venda +
                QStringLiteral("and jetlike(nf_dados.cpf, ?) group by +nf_dados.cpf) g order by g.cpf"),
            Mais(Limites(p), {padrao}));
        for (; !rs.Eof(); rs.MoveNext()) {
            const double v = rs["VRNF"].toDouble();
            out << Junta({Texto(rs["nmcli"].toString(), 42), Texto(rs["cpf"].toString(), 18), Quantia(Moeda(v), 20)});
            total.soma(v);
        }
        out << Regua('-', 88) << QStringLiteral("Valor Total..:") + total.moeda();
        return out;
    }

    out << Junta({Texto("Serie", 3), Texto("N.F. No", kLarguraNumero), Texto(QStringLiteral("Emissão"), 10),
                  Texto("Cpf/Cnpj", 18), Texto(QStringLiteral("Destinatário"), 42), Texto("Vr Tl. N.F.", 12)})
        << Regua('-', 106);
    QString filtro;
    QVariantList params = Limites(p);
    if (!vb::Trim(conteudo).isEmpty()) {
        const rotinas::CondicaoSql c =
            rotinas::BuscaPorDocumento(QStringLiteral("nf_dados.cpf"), conteudo.mid(51, 18));
        filtro = QStringLiteral("and ") + c.condicao + QStringLiteral(" ");
        params << c.params;
    }
    db::Recordset rs = banco.OpenRecordset(
        PorNota(QStringLiteral("select nf_dados.serie as serie, nf_dados.nfnr as nfnr, nf_dados.dte as dte,"
                               " nf_dados.cpf as cpf, nf_dados.nmcli as nmcli, ") +
                    kValorFaturado + QStringLiteral(" as VRNF") + kJuncaoItens + venda + filtro,
                QStringLiteral("serie, nfnr")),
        params);
    int notas = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        const double v = rs["VRNF"].toDouble();
        out << Junta({Texto(rs["serie"].toString(), 3), Texto(rs["nfnr"].toString(), kLarguraNumero),
                      Texto(DataCurta(rs["dte"].value()), 10), Texto(rs["cpf"].toString(), 18),
                      Texto(rs["nmcli"].toString(), 42), Quantia(Moeda(v), 12)});
        ++notas;
        total.soma(v);
    }
    out << Regua('-', 88) << QStringLiteral("Total de NFs.:") + QString::number(notas)
        << QStringLiteral("Valor Total..:") + total.moeda();
    return out;
}

// ---------------------------------------------------------------------------------------------
// CFOP summaries

QStringList ResumoPorCfop(db::Database& banco, const Periodo& p, QChar sentido)
{
    GaranteIndices(banco);
    QStringList out;
    out << Junta({Texto("Cfop", 4), Texto(QStringLiteral("Natureza Operação"), 20), Texto("Ent/Sai", 12),
                  Texto("Valor", 15)})
        << Regua('-', 54);
    QString direcao;
    QVariantList params = Limites(p);
    if (sentido == u'E' || sentido == u'S') {
        direcao = QStringLiteral("and substr(nf_corpo.tipop, 1, 1) = ? ");
        params << (sentido == u'E' ? QStringLiteral("1") : QStringLiteral("0"));
    }
    db::Recordset rs = banco.OpenRecordset(
        QStringLiteral("select nf_corpo.cfop as cfop, ") + kValorFaturado + QStringLiteral(" as expr1000") +
            kJuncaoItens + QStringLiteral("where") + kNoPeriodo + QStringLiteral("and nf_dados.ok = 'S' ") +
            direcao + QStringLiteral("group by nf_corpo.cfop order by nf_corpo.cfop"),
        params);
    Total total;
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString cfop = rs["cfop"].toString().left(4);
        QString natop, tipo;
        db::Recordset reg = banco.OpenRecordset(
            QStringLiteral("select natop, tipo from cfops where cfop = ? order by rowid"), {cfop});
        if (!reg.Eof()) {
            natop = reg["natop"].toString();
            tipo = reg["tipo"].toString();
        }
        const double v = rs["expr1000"].toDouble();
        out << Junta({Texto(cfop, 4), Texto(natop, 20), Texto(tipo, 12), Quantia(Moeda(v), 15)});
        total.soma(v);
    }
    out << Regua('-', 54) << QStringLiteral("Valor Total..:") + total.moeda();
    return out;
}

QStringList ListaPorCfop(db::Database& banco, const Periodo& p, bool detalhado, const QString& conteudo)
{
    GaranteIndices(banco);
    const QString linhaTotal = QStringLiteral("Valor Total ............:");
    const QString filtro = QStringLiteral("where") + kNoPeriodo +
                           QStringLiteral("and nf_dados.ok = 'S' and nf_corpo.cfop = ? ");
    QStringList out;
    Total total;
    if (!detalhado) {
        db::Recordset rs = banco.OpenRecordset(
            QStringLiteral("select ") + kValorFaturado + QStringLiteral(" as Total") + kJuncaoItens + filtro,
            Mais(Limites(p), {conteudo.left(4)}));
        if (!rs.Eof())
            total.soma(rs["Total"].toDouble());
        out << linhaTotal + total.moeda();
        return out;
    }
    out << Junta({Texto("EMS", 10), Texto("Serie", 5), Texto("NF No", 10), Texto("TL NF", 15), Texto("Cliente", 40)})
        << Regua('-', 88);
    db::Recordset rs = banco.OpenRecordset(
        PorNota(QStringLiteral("select nf_dados.serie as serie, nf_dados.nfnr as nfnr, nf_dados.dte as dte,"
                               " nf_dados.cdcli as cdcli, nf_dados.nmcli as nmcli, ") +
                    kValorFaturado + QStringLiteral(" as Total") + kJuncaoItens + filtro,
                QStringLiteral("serie, nfnr")),
        Mais(Limites(p), {vb::Trim(conteudo.left(4))}));
    for (; !rs.Eof(); rs.MoveNext()) {
        const double v = rs["Total"].toDouble();
        out << Junta({Texto(DataCurta(rs["dte"].value()), 10), Texto(rs["serie"].toString(), 5),
                      Texto(rs["nfnr"].toString(), 10), Quantia(Moeda(v), 15),
                      Texto(vb::CStr(rs["cdcli"].value()) + u' ' + rs["nmcli"].toString(), 40)});
        total.soma(v);
    }
    out << Regua('-', 88) << linhaTotal + total.moeda();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Incoming and outgoing invoices

QStringList ListaNotasEntradaSaida(db::Database& banco, const Periodo& p, QChar filtro)
{
    GaranteIndices(banco);
    const bool entrada = filtro == u'7';
    if (!entrada && filtro != u'8')
        return {};
    // Read once, in order, as the rows come (fields by position): a record set would run the
    // grouped statement again for its keys and then fetch each row by its key.
    db::Cursor rs = db::OpenCursor(
        banco,
        PorNota(QStringLiteral("select nf_dados.serie as serie, nf_dados.nfnr as nfnr, nf_dados.dte as dte,"
                               " nf_dados.ok as ok, nf_dados.cdcli as cdcli, nf_dados.nmcli as nmcli, ") +
                    kValorFaturado + QStringLiteral(" as sTLNF, max(") +
                    nfe::estado::CondicaoEstado(nfe::estado::Estado::Autorizada, QStringLiteral("nf_dados")) +
                    QStringLiteral(") as valida") + kJuncaoItens +
                    QStringLiteral("where substr(nf_corpo.tipop, 1, 1) = ? and") + kNoPeriodo +
                    QStringLiteral("and nf_dados.ok <> 'N'"),
                entrada ? QStringLiteral("nmcli, serie, nfnr") : QStringLiteral("serie, nfnr")),
        Mais({entrada ? QStringLiteral("1") : QStringLiteral("0")}, Limites(p)));

    const QString regua = Regua('-', 88);
    const QString linhaSubtotal = QStringLiteral("--- SubTotal...:");
    QStringList out;
    out << Junta({Texto("NF No", kLarguraNumero), Texto("Serie", 3), Texto(QStringLiteral("Emissão"), 10), Texto("ST", 2),
                  Texto("Destinatario/Remetente", 50), Texto("Vr Total NF", 12)})
        << regua;
    // The net counts only what was really sold or received: the authorised invoices. A cancelled,
    // denied or voided one is listed and leaves the net.
    Total subtotal, bruto, cancelado, liquido;
    int notas = 0, canceladas = 0, validas = 0;
    QString anterior;
    while (rs.Next()) {
        const QString destinatario =
            Texto(vb::Format(rs.value(4), QStringLiteral("000000")) + QStringLiteral(" - ") + rs.toString(5), 50);
        if (vb::Trim(anterior).isEmpty())
            anterior = destinatario;
        const double v = rs.value(6).toDouble();
        if (entrada && vb::Trim(anterior) != vb::Trim(destinatario)) {
            out << linhaSubtotal + subtotal.moeda();
            anterior = destinatario;
            subtotal = Total();
        }
        const QString ok = rs.toString(3);
        out << Junta({Texto(rs.toString(1), kLarguraNumero), Texto(rs.toString(0), 3),
                      Texto(DataCurta(rs.value(2)), 10), Texto(ok, 2), destinatario,
                      Quantia(vb::Format(QVariant(v), kMascaraItem), 12)});
        subtotal.soma(v);
        bruto.soma(v);
        ++notas;
        if (vb::Trim(ok) == QLatin1String("C")) {
            ++canceladas;
            cancelado.soma(v);
        }
        if (rs.value(7).toInt() == 1) {
            ++validas;
            liquido.soma(v);
        }
    }
    if (entrada)
        out << linhaSubtotal + subtotal.moeda();
    out << regua << QStringLiteral("Quantidade Total de Notas...:") + QString::number(notas)
        << QStringLiteral("Valor Total Bruto...........:") + bruto.moeda()
        << QStringLiteral("Quantidade de Notas Cancel..:") + QString::number(canceladas)
        << QStringLiteral("Valor Total Cancelado.......:") + cancelado.moeda()
        << QStringLiteral("Quantidade Total Liquida....:") + QString::number(validas)
        << QStringLiteral("Valor Total Liquido.........:") + liquido.moeda() << regua;
    out << ResumoPorCfop(banco, p, entrada ? u'E' : u'S');
    return out;
}

// ---------------------------------------------------------------------------------------------
// Monthly billing summary

QStringList ResumoFaturadoPorMes(db::Database& banco, const Periodo& p)
{
    GaranteIndices(banco);
    QStringList out;
    out << Texto(QStringLiteral("ANO  / MÊS"), 10) + u':' + Texto(QStringLiteral("SUBTOTAL FATURADO"), 25)
        << Regua('=', 36);
    db::Recordset rs = banco.OpenRecordset(
        QStringLiteral("select substr(nf_dados.dte, 1, 4) as Ano, substr(nf_dados.dte, 6, 2) as Mes, ") +
            kValorFaturado + QStringLiteral(" as VRNF") + kJuncaoItens +
            QStringLiteral("where substr(nf_corpo.vda, 1, 1) = '1' and") + kNoPeriodo +
            QStringLiteral("and nf_dados.ok = 'S' group by substr(nf_dados.dte, 1, 7)"
                           " order by substr(nf_dados.dte, 1, 7)"),
        Limites(p));
    Total total;
    for (; !rs.Eof(); rs.MoveNext()) {
        const double v = rs["VRNF"].toDouble();
        out << Texto(rs["Ano"].toString() + QStringLiteral(" / ") + rs["Mes"].toString(), 10) + u':' +
                   Quantia(Moeda(v), 25, true);
        total.soma(v);
    }
    out << Regua('-', 36) << QStringLiteral("TOTAL: ") + total.moeda();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Item view and report file

NotaDaLinha NotaDaLinhaDoCodigo(QChar codigo, const QString& linha)
{
    // Blanks that fill a field are no part of the series or the number.
    const QStringList campos = linha.split(kBarra);
    auto campo = [&](int i) { return i < campos.size() ? campos[i].trimmed() : QString(); };
    if (codigo == u'5')
        return {campo(0), campo(1)};
    if (codigo == u'3')
        return {campo(1), campo(2)};
    if (codigo == u'9' || codigo == u'A')
        return {campo(0), campo(1)};
    // A rule or a total line names no invoice.
    if (campos.size() < 2)
        return {};
    return {campo(1), campo(0)};
}

bool EscreveLinhas(const QStringList& linhas, const QString& caminho, QString* erro)
{
    text::TextWriter f;
    if (f.open(caminho)) {
        for (const QString& l : linhas)
            f.Print(l);
        if (f.Close())
            return true;
    }
    if (erro)
        *erro = f.errorText();
    return false;
}

QStringList Pagina(const QStringList& cabecalho, int contadorInicial, const QStringList& rodape,
                   const QStringList& linhas, bool saltaPagina, int* contadorFinal)
{
    QStringList out = cabecalho;
    int contador = contadorInicial;
    for (const QString& linha : linhas) {
        if (contador > 54) {
            out += rodape;
            if (saltaPagina)
                out << QString(QChar(12));
            out += cabecalho;
            contador = contadorInicial;
        }
        out << linha;
        ++contador;
    }
    if (contadorFinal)
        *contadorFinal = contador;
    return out;
}

bool EscrevePaginas(const QString& caminho, const QStringList& cabecalho, int contadorInicial,
                    const QStringList& rodape, const QStringList& linhas, bool completaUltima, QString* erro)
{
    int contador = 0;
    QStringList out = Pagina(cabecalho, contadorInicial, rodape, linhas, true, &contador);
    if (completaUltima) {
        for (; contador <= 54; ++contador)
            out << QString();
        out += rodape;
    }
    return EscreveLinhas(out, caminho, erro);
}

bool EscreveRelatorio(const QStringList& linhas, const CabecalhoRelatorio& cab, const QString& caminho,
                      QString* erro)
{
    const QString curta = QStringLiteral("Short Date");
    const QStringList cabecalho{
        cab.titulo.left(80),
        Regua('=', 106),
        QStringLiteral("Data e Hora da Impressão.:") + vb::Format(cab.impresso, curta) + u' ' +
            vb::Format(cab.impresso, QStringLiteral("Long Time")),
        QStringLiteral("HISTÓRIDO DE EMISSÃO DE NOTA FISCAL"),
        QStringLiteral("FILTRO.:") + cab.filtro + QStringLiteral(" - ") + QStringLiteral("CONTEUDO.:") + cab.conteudo,
        QStringLiteral("PERÍODO.:") + vb::Format(QVariant(cab.periodo.inicio), curta) + u' ' +
            vb::Format(QVariant(cab.periodo.fim), curta),
        Regua('=', 106),
    };
    const QStringList rodape{Regua('_', 106),
                             QStringLiteral("Tarvonel Diduzezuvuv ") + relclientes::FoneFabricante()};
    return EscrevePaginas(caminho, cabecalho, 8, rodape, linhas, false, erro);
}

}  // namespace histnfs
