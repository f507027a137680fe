#include "nfe/entregas_nfe.h"

#include "nfe/registro_emissao.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/schema.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <initializer_list>

namespace nfe::estado {

namespace {

QString Tipo(Pedido p)
{
    switch (p) {
    case Pedido::Nfe: return QStringLiteral("NFE");
    case Pedido::Inutilizacao: return QStringLiteral("INUT");
    case Pedido::Cancelamento: return QStringLiteral("CANC");
    case Pedido::CartaCorrecao: return QStringLiteral("CCE");
    }
    return {};
}

Pedido DoTipo(const QString& t)
{
    if (t == QLatin1String("INUT"))
        return Pedido::Inutilizacao;
    if (t == QLatin1String("CANC"))
        return Pedido::Cancelamento;
    if (t == QLatin1String("CCE"))
        return Pedido::CartaCorrecao;
    return Pedido::Nfe;
}

// The number as the requests name it: without leading zeros (an older row may keep them).
QString Numero(const QString& numero)
{
    const QString n = numero.trimmed();
    bool ok = false;
    const qlonglong v = n.toLongLong(&ok);
    return ok ? QString::number(v) : n;
}

QString Agora() { return db::DateTimeIso(clk::Now()); }

std::optional<Entrega> Le(db::Recordset& rs)
{
    if (rs.Eof())
        return std::nullopt;
    Entrega e;
    e.id = rs["rowid"].value().toLongLong();
    e.tipo = DoTipo(rs["tipo"].toString().trimmed().toUpper());
    e.serie = rs["serie"].toString();
    e.numero = rs["nfnr"].toString();
    e.chave = rs["Chave"].toString().trimmed();
    e.nSeq = rs["nseq"].value().toInt();
    e.modo = rs["modo"].value().toInt();
    e.digesto = rs["digesto"].toString().trimmed();
    e.lote = rs["lote"].toString().trimmed();
    e.entregue = rs["entregue"].toString();
    e.desfecho = rs["desfecho"].toString();
    return e;
}

#define NF_ENTREGAS_CAMPOS "select rowid, tipo, serie, nfnr, Chave, nseq, modo, digesto, lote, entregue, desfecho from nf_entregas "
constexpr const char* kCampos = NF_ENTREGAS_CAMPOS;
constexpr const char* kColunas = NF_ENTREGAS_CAMPOS "where desfecho is null ";
#undef NF_ENTREGAS_CAMPOS

}  // namespace

void GaranteTabelaEntregas(db::Database& banco)
{
    // Built once: the statements are the program's own; each file is asked whether it has the table.
    static const QStringList correcao = [] {
        const QString arquivo = QStringLiteral("dados.mdb");
        return QStringList{schema::Statement(arquivo, QStringLiteral("CREATE TABLE nf_entregas")),
                           schema::Statement(arquivo, QStringLiteral("CREATE INDEX nf_entregas_numero")),
                           schema::Statement(arquivo, QStringLiteral("CREATE INDEX nf_entregas_chave"))};
    }();
    banco.EnsureSchema(QStringLiteral("select tipo, serie, nfnr, Chave, nseq, modo, digesto, lote, entregue, desfecho, "
                                      "encerrada from nf_entregas where 0 = 1"),
                       correcao);
    static const QStringList copia = [] {
        const QString arquivo = QStringLiteral("dados.mdb");
        return QStringList{schema::Statement(arquivo, QStringLiteral("CREATE TABLE nf_entregas_copia")),
                           schema::Statement(arquivo, QStringLiteral("CREATE INDEX nf_entregas_copia_entrega"))};
    }();
    banco.EnsureSchema(QStringLiteral("select entrega, tabela, linha from nf_entregas_copia where 0 = 1"), copia);
}

void RegistraPedidoEntregue(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                            const QString& chave, int nSeq, int modo)
{
    GaranteTabelaEntregas(banco);
    EncerraEntregas(banco, tipo, serie, numero, QStringLiteral("enviado novamente"), nSeq);
    banco.Execute(QStringLiteral("insert into nf_entregas (tipo, serie, nfnr, Chave, nseq, modo, entregue) "
                                 "values (?, ?, ?, ?, ?, ?, ?)"),
                  {Tipo(tipo), serie.trimmed(), Numero(numero), chave.trimmed(), nSeq, modo, Agora()});
}

std::optional<Entrega> EntregaAberta(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                                     int nSeq)
{
    GaranteTabelaEntregas(banco);
    QString sql = QString::fromLatin1(kColunas) + QStringLiteral("and serie = ? and nfnr = ? and tipo = ?");
    QVariantList p{serie.trimmed(), Numero(numero), Tipo(tipo)};
    if (nSeq > 0) {
        sql += QStringLiteral(" and nseq = ?");
        p << nSeq;
    }
    auto rs = banco.OpenRecordset(sql + QStringLiteral(" order by rowid desc limit 1"), p);
    return Le(rs);
}

std::optional<Entrega> EntregaAbertaDaChave(db::Database& banco, const QString& chave)
{
    GaranteTabelaEntregas(banco);
    auto rs = banco.OpenRecordset(QString::fromLatin1(kColunas) +
                                      QStringLiteral("and Chave = ? and tipo = 'NFE' order by rowid desc limit 1"),
                                  {chave.trimmed()});
    return Le(rs);
}

int EncerraEntregas(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                    const QString& desfecho, int nSeq, const QString& chave)
{
    GaranteTabelaEntregas(banco);
    QString sql = QStringLiteral("update nf_entregas set desfecho = ?, encerrada = ? where desfecho is null and "
                                 "serie = ? and nfnr = ? and tipo = ?");
    QVariantList p{desfecho.left(100), Agora(), serie.trimmed(), Numero(numero), Tipo(tipo)};
    if (nSeq > 0) {
        sql += QStringLiteral(" and nseq = ?");
        p << nSeq;
    }
    if (!chave.trimmed().isEmpty()) {
        sql += QStringLiteral(" and Chave = ?");
        p << chave.trimmed();
    }
    return banco.Execute(sql, p);
}

int EncerraEntregasDaChave(db::Database& banco, const QString& chave, const QString& desfecho)
{
    GaranteTabelaEntregas(banco);
    return banco.Execute(QStringLiteral("update nf_entregas set desfecho = ?, encerrada = ? where desfecho is null and "
                                        "tipo = 'NFE' and Chave = ?"),
                         {desfecho.left(100), Agora(), chave.trimmed()});
}

void DesfazPedidoEntregue(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero)
{
    GaranteTabelaEntregas(banco);
    banco.Execute(QStringLiteral("delete from nf_entregas where rowid = (select max(rowid) from nf_entregas where "
                                 "desfecho is null and serie = ? and nfnr = ? and tipo = ?)"),
                  {serie.trimmed(), Numero(numero), Tipo(tipo)});
}

void GuardaDigestoEntrega(db::Database& banco, const QString& chave, const QString& digesto)
{
    if (digesto.trimmed().isEmpty() || chave.trimmed().isEmpty())
        return;
    GaranteTabelaEntregas(banco);
    banco.Execute(QStringLiteral("update nf_entregas set digesto = ? where desfecho is null and tipo = 'NFE' and "
                                 "Chave = ? and coalesce(digesto, '') = ''"),
                  {digesto.trimmed(), chave.trimmed()});
}

void GuardaLoteEntrega(db::Database& banco, const QString& chave, const QString& lote)
{
    if (lote.trimmed().isEmpty() || chave.trimmed().isEmpty())
        return;
    GaranteTabelaEntregas(banco);
    banco.Execute(QStringLiteral("update nf_entregas set lote = ? where desfecho is null and tipo = 'NFE' and Chave = ?"),
                  {lote.trimmed(), chave.trimmed()});
}

bool AindaNaPastaDeEnvio(const QString& pedido)
{
    return !pedido.isEmpty() && fs::FileExists(pedido);
}

bool RelatorioDaEntrega(const Entrega& e, const QByteArray& relatorio, bool numerada, const QString& pedido)
{
    if (AindaNaPastaDeEnvio(pedido))
        return false;
    if (!numerada && e.lote.trimmed().isEmpty())
        return true;
    if (!e.digesto.isEmpty() && relatorio.contains(e.digesto.toLatin1()))
        return true;
    const QString lote = e.lote.trimmed();
    if (lote.isEmpty())
        return false;
    // The batch number as a number named as the batch: a bare "1" elsewhere names nothing.
    const QRegularExpression doLote(
        QStringLiteral("lote\\D{0,20}(?<!\\d)0*%1(?!\\d)").arg(QRegularExpression::escape(QString::number(lote.toLongLong()))),
        QRegularExpression::CaseInsensitiveOption);
    return doLote.match(QString::fromLatin1(relatorio)).hasMatch();
}

bool StatusDuplicidade(const QString& status)
{
    const QString s = status.trimmed();
    return s == QLatin1String("204") || s == QLatin1String("563") || s == QLatin1String("573");
}

Desfecho DesfechoDoStatus(Pedido tipo, const QString& status)
{
    const QString s = status.trimmed();
    if (s.size() != 3 || !std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return Desfecho::Continua;
    auto um = [&s](std::initializer_list<const char*> codigos) {
        return std::any_of(codigos.begin(), codigos.end(), [&s](const char* c) { return s == QLatin1String(c); });
    };
    switch (tipo) {
    case Pedido::Nfe:
        if (um({"204"}))
            return Desfecho::JaRegistrado;
        // Authorised or denied: either is the NF-e's outcome.
        return StatusAutorizada(s) || StatusDenegada(s) ? Desfecho::Registra : Desfecho::Encerra;
    case Pedido::Inutilizacao:
        if (um({"102"}))
            return Desfecho::Registra;
        return um({"563", "256"}) ? Desfecho::JaRegistrado : Desfecho::Encerra;
    case Pedido::Cancelamento:
        if (um({"135", "155"}))
            return Desfecho::Registra;
        return um({"573", "101"}) ? Desfecho::JaRegistrado : Desfecho::Encerra;
    case Pedido::CartaCorrecao:
        if (um({"135", "136"}))
            return Desfecho::Registra;
        return um({"573"}) ? Desfecho::JaRegistrado : Desfecho::Encerra;
    }
    return Desfecho::Continua;
}

std::optional<Entrega> EntregaDoDigesto(db::Database& banco, const QString& serie, const QString& numero,
                                        const QString& digesto)
{
    if (digesto.trimmed().isEmpty())
        return std::nullopt;
    GaranteTabelaEntregas(banco);
    auto rs = banco.OpenRecordset(QString::fromLatin1(kCampos) +
                                      QStringLiteral("where serie = ? and nfnr = ? and tipo = 'NFE' and digesto = ? "
                                                     "order by rowid desc limit 1"),
                                  {serie.trimmed(), Numero(numero), digesto.trimmed()});
    return Le(rs);
}

QList<Entrega> EntregasAbertas(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero)
{
    GaranteTabelaEntregas(banco);
    auto rs = banco.OpenRecordset(QString::fromLatin1(kColunas) +
                                      QStringLiteral("and serie = ? and nfnr = ? and tipo = ? order by rowid"),
                                  {serie.trimmed(), Numero(numero), Tipo(tipo)});
    QList<Entrega> out;
    for (; !rs.Eof(); rs.MoveNext())
        out << *Le(rs);
    return out;
}

QList<Entrega> EntregasAbertas(db::Database& banco)
{
    GaranteTabelaEntregas(banco);
    auto rs = banco.OpenRecordset(QString::fromLatin1(kColunas) + QStringLiteral("order by rowid"));
    QList<Entrega> out;
    for (; !rs.Eof(); rs.MoveNext())
        out << *Le(rs);
    return out;
}

void EncerraEntrega(db::Database& banco, qint64 id, const QString& desfecho)
{
    GaranteTabelaEntregas(banco);
    banco.Execute(QStringLiteral("update nf_entregas set desfecho = ?, encerrada = ? where rowid = ?"),
                  {desfecho.left(100), Agora(), id});
}

namespace {

// The invoice's tables a request is written from, each with the columns that name the invoice.
struct TabelaNota {
    const char* tabela;
    const char* serie;
    const char* nfnr;
    const char* rotulo;  // how the clerk calls its rows ("" for the header)
};
constexpr TabelaNota kTabelasNota[] = {
    {"nf_dados", "serie", "nfnr", ""},
    {"nf_corpo", "serie", "nfnr", "itens"},
    {"faturas", "serie", "nfnr", "parcelas"},
    {"Nf_MP", "Serie", "NfNr", "meios de pagamento"},
    {"nfref", "serienf", "nrnf", "documentos referenciados"},
    {"nf_importacao", "Serie", "NfNr", "declarações de importação"},
};

// The header's columns the owner alone writes for the state, left as the outcome writes them.
bool ColunaDoEstado(const QString& coluna)
{
    static const QSet<QString> estado = {"ok", "processada", "st", "idnf", "chave", "motivo"};
    return estado.contains(coluna.toLower());
}

// A value as kept: its kind with it, so that it goes back as it was read (a whole number is not
// made a fraction, a text of digits is not made a number).
QJsonValue Guarda(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Bool: return QStringLiteral("i:") + QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return QStringLiteral("r:") + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray: return QStringLiteral("b:") + QString::fromLatin1(v.toByteArray().toBase64());
    default: return QStringLiteral("s:") + v.toString();
    }
}

QVariant Volta(const QJsonValue& j)
{
    if (!j.isString())
        return QVariant();
    const QString t = j.toString();
    const QString resto = t.mid(2);
    if (t.startsWith(QLatin1String("i:")))
        return QVariant(resto.toLongLong());
    if (t.startsWith(QLatin1String("r:")))
        return QVariant(resto.toDouble());
    if (t.startsWith(QLatin1String("b:")))
        return QVariant(QByteArray::fromBase64(resto.toLatin1()));
    return QVariant(resto);
}

// Two values of a column are the same: a number typed again ("3" over 3.0) is no change.
bool Igual(const QJsonValue& a, const QJsonValue& b)
{
    if (a == b)
        return true;
    const QVariant va = Volta(a), vb = Volta(b);
    if (va.isNull() != vb.isNull())
        return false;
    bool oka = false, okb = false;
    const double da = va.toString().replace(u',', u'.').toDouble(&oka);
    const double db_ = vb.toString().replace(u',', u'.').toDouble(&okb);
    return oka && okb && da == db_;
}

// As the clerk reads a value: a number with the decimal comma, a date as typed.
QString Mostra(const QJsonValue& j)
{
    const QVariant v = Volta(j);
    if (v.isNull())
        return QStringLiteral("(vazio)");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$"))).replace(u'.', u',');
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return QStringLiteral("(vazio)");
    // A number the writers keep as text with a decimal point ("3.000") as the clerk typed it.
    static const QRegularExpression ponto(QStringLiteral("^-?\\d+\\.\\d+$"));
    return ponto.match(t).hasMatch() ? QString(t).replace(u'.', u',') : t;
}

QString Rotulo(const QString& coluna)
{
    static const QHash<QString, QString> rotulos = {
        {"pb", "peso bruto"},         {"pl", "peso líquido"},        {"qtdev", "quantidade de volumes"},
        {"especie", "espécie"},       {"marca", "marca"},            {"vrnf", "valor da nota"},
        {"natop", "natureza da operação"}, {"cdcli", "cliente"},     {"nmcli", "nome do cliente"},
        {"dte", "data de emissão"},   {"dts", "data de saída"},      {"hrs", "hora de saída"},
        {"cfop", "CFOP"},             {"vrfrete", "frete"},          {"vrseguro", "seguro"},
        {"vrdesc", "desconto"},       {"msg1", "mensagem"},          {"msg2", "mensagem"},
        {"tpems", "forma de emissão"}, {"bcicms", "base do ICMS"},   {"vricms", "ICMS"},
        {"vpis", "PIS"},              {"vcofins", "COFINS"},         {"vrtlprod", "total dos produtos"},
        {"vripi", "IPI"},             {"bcicmsst", "base do ICMS-ST"}, {"vricmsst", "ICMS-ST"},
    };
    return rotulos.value(coluna.toLower(), coluna);
}

// The invoice's rows of one table as kept: each row's columns and values (rowid left out).
QList<QJsonObject> LinhasDaNota(db::Database& banco, const TabelaNota& t, const QString& serie, const QString& nfnr)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select * from %1 where %2 = ? and %3 = ? order by rowid")
                                      .arg(QLatin1String(t.tabela), QLatin1String(t.serie), QLatin1String(t.nfnr)),
                                  {serie.trimmed(), nfnr.trimmed()});
    QList<QJsonObject> linhas;
    for (; !rs.Eof(); rs.MoveNext()) {
        QJsonObject o;
        for (int i = 0; i < rs.FieldCount(); ++i)
            o.insert(rs.FieldName(i), Guarda(rs[i].value()));
        linhas << o;
        if (QLatin1String(t.tabela) == QLatin1String("nf_dados"))
            break;  // the invoice's own row: the first, as every reader takes it
    }
    return linhas;
}

// The columns the table has now: a kept row is written back into those only.
QSet<QString> ColunasDe(db::Database& banco, const char* tabela)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select * from %1 where 0 = 1").arg(QLatin1String(tabela)));
    QSet<QString> c;
    for (int i = 0; i < rs.FieldCount(); ++i)
        c.insert(rs.FieldName(i).toLower());
    return c;
}

QString Compacto(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

}  // namespace

void GuardaCopiaEntrega(db::Database& banco, qint64 entrega, const QString& serie, const QString& nfnr)
{
    GaranteTabelaEntregas(banco);
    for (const TabelaNota& t : kTabelasNota)
        for (const QJsonObject& o : LinhasDaNota(banco, t, serie, nfnr))
            banco.Execute(QStringLiteral("insert into nf_entregas_copia (entrega, tabela, linha) values (?, ?, ?)"),
                          {entrega, QString::fromLatin1(t.tabela), Compacto(o)});
}

void EsqueceCopiasEntregas(db::Database& banco, const QString& serie, const QString& numero)
{
    GaranteTabelaEntregas(banco);
    banco.Execute(QStringLiteral("delete from nf_entregas_copia where entrega in (select rowid from nf_entregas where "
                                 "serie = ? and nfnr = ? and tipo = 'NFE')"),
                  {serie.trimmed(), Numero(numero)});
}

std::optional<QStringList> RepoeCopiaEntrega(db::Database& banco, qint64 entrega, const QString& serie,
                                             const QString& nfnr, bool* itens)
{
    GaranteTabelaEntregas(banco);
    QHash<QString, QList<QJsonObject>> copia;
    {
        auto rs = banco.OpenRecordset(
            QStringLiteral("select tabela, linha from nf_entregas_copia where entrega = ? order by rowid"), {entrega});
        for (; !rs.Eof(); rs.MoveNext())
            copia[rs["tabela"].toString().toLower()] << QJsonDocument::fromJson(rs["linha"].toString().toUtf8()).object();
    }
    if (!copia.contains(QStringLiteral("nf_dados")))
        return std::nullopt;
    if (itens)
        *itens = false;
    QStringList desfeito;
    for (const TabelaNota& t : kTabelasNota) {
        const QString tabela = QString::fromLatin1(t.tabela);
        const QList<QJsonObject> antes = copia.value(tabela.toLower());
        const QList<QJsonObject> agora = LinhasDaNota(banco, t, serie, nfnr);
        const QSet<QString> colunas = ColunasDe(banco, t.tabela);
        if (tabela == QLatin1String("nf_dados")) {
            if (agora.isEmpty())
                continue;
            const QJsonObject& a = antes.front();
            QStringList nomes;
            QVariantList valores;
            for (auto it = a.begin(); it != a.end(); ++it) {
                if (ColunaDoEstado(it.key()) || !colunas.contains(it.key().toLower()))
                    continue;
                const QJsonValue atual = agora.front().value(it.key());
                if (Igual(atual, it.value()))
                    continue;
                desfeito << QStringLiteral("%1: %2 → %3").arg(Rotulo(it.key()), Mostra(atual), Mostra(it.value()));
                nomes << QStringLiteral("\"%1\" = ?").arg(it.key());
                valores << Volta(it.value());
            }
            if (!nomes.isEmpty()) {
                valores << serie.trimmed() << nfnr.trimmed();
                banco.Execute(QStringLiteral("update nf_dados set %1 where rowid = (select rowid from nf_dados where "
                                             "serie = ? and nfnr = ? order by rowid limit 1)")
                                  .arg(nomes.join(QStringLiteral(", "))),
                              valores);
            }
            continue;
        }
        QStringList ja, sera;
        for (const QJsonObject& o : agora)
            ja << Compacto(o);
        for (const QJsonObject& o : antes)
            sera << Compacto(o);
        std::sort(ja.begin(), ja.end());
        std::sort(sera.begin(), sera.end());
        if (ja == sera)
            continue;
        if (itens && tabela == QLatin1String("nf_corpo"))
            *itens = true;
        desfeito << QStringLiteral("%1: %2 gravado(s) depois do envio → %3 do envio autorizado")
                        .arg(QString::fromUtf8(t.rotulo))
                        .arg(agora.size())
                        .arg(antes.size());
        banco.Execute(QStringLiteral("delete from %1 where %2 = ? and %3 = ?")
                          .arg(tabela, QLatin1String(t.serie), QLatin1String(t.nfnr)),
                      {serie.trimmed(), nfnr.trimmed()});
        for (const QJsonObject& o : antes) {
            QStringList nomes, marcas;
            QVariantList valores;
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (!colunas.contains(it.key().toLower()))
                    continue;
                nomes << QStringLiteral("\"%1\"").arg(it.key());
                marcas << QStringLiteral("?");
                valores << Volta(it.value());
            }
            if (!nomes.isEmpty())
                banco.Execute(QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(tabela, nomes.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                              valores);
        }
    }
    return desfeito;
}

}  // namespace nfe::estado
