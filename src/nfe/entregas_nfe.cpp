#include "nfe/entregas_nfe.h"

#include "nfe/registro_emissao.h"
#include "platform/clock.h"
#include "platform/schema.h"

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
    return e;
}

constexpr const char* kColunas = "select rowid, tipo, serie, nfnr, Chave, nseq, modo, digesto, lote, entregue "
                                 "from nf_entregas where desfecho is null ";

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

}  // namespace nfe::estado
