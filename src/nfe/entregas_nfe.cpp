#include "nfe/entregas_nfe.h"

#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "shell/variaveis.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    e.copia = rs["copia"].toString();
    e.anteriores = rs["anteriores"].value().toInt();
    e.descontadas = rs["descontadas"].value().toInt();
    e.respondida = rs["respondida"].value().toInt() != 0;
    e.encerrada = QDateTime::fromString(rs["encerrada"].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return e;
}

#define NF_ENTREGAS_CAMPOS "select rowid, tipo, serie, nfnr, Chave, nseq, modo, digesto, lote, entregue, desfecho, copia, anteriores, descontadas, respondida, encerrada from nf_entregas "
constexpr const char* kCampos = NF_ENTREGAS_CAMPOS;
constexpr const char* kColunas = NF_ENTREGAS_CAMPOS "where desfecho is null ";
#undef NF_ENTREGAS_CAMPOS

// The latest request of that kind, number and sequence under the key, however it ended.
std::optional<Entrega> UltimaDaChave(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                                     const QString& chave, int nSeq)
{
    QString sql = QString::fromLatin1(kCampos) + QStringLiteral("where serie = ? and nfnr = ? and tipo = ? and Chave = ?");
    QVariantList p{serie.trimmed(), Numero(numero), Tipo(tipo), chave.trimmed()};
    if (nSeq > 0) {
        sql += QStringLiteral(" and nseq = ?");
        p << nSeq;
    }
    auto rs = banco.OpenRecordset(sql + QStringLiteral(" order by rowid desc limit 1"), p);
    return Le(rs);
}

// An answer as it was read: its path, size and the moment it was last written.
struct Identidade {
    QString caminho;
    qint64 tamanho = 0;
    qint64 escrita = 0;
    bool operator==(const Identidade&) const = default;
};

std::optional<Identidade> IdentidadeDe(const QString& caminho)
{
    const QFileInfo fi(fs::Resolve(caminho));
    if (!fi.isFile())
        return std::nullopt;
    return Identidade{fi.absoluteFilePath(), fi.size(), fi.lastModified().toMSecsSinceEpoch()};
}

// The answer as a reader saw it before reading it, as the one rule's marks name it.
Identidade IdentidadeDe(const RespostaVista& v)
{
    return Identidade{QFileInfo(fs::Resolve(v.caminho)).absoluteFilePath(), v.tamanho, v.escrita};
}

void GaranteTabelaDescontadas(db::Database& banco)
{
    static const QStringList tabela = {
        schema::Statement(QStringLiteral("dados.mdb"), QStringLiteral("CREATE TABLE respostas_descontadas")),
        schema::Statement(QStringLiteral("dados.mdb"), QStringLiteral("CREATE INDEX respostas_descontadas_caminho"))};
    banco.EnsureSchema(QStringLiteral("select caminho, tamanho, escrita from respostas_descontadas where 0 = 1"), tabela);
}

}  // namespace

bool SemRespostaLida(const QString& desfecho)
{
    return desfecho == QLatin1String("enviado novamente") || desfecho.contains(QStringLiteral("não consta"));
}


void GaranteTabelaEntregas(db::Database& banco)
{
    // Asked at every read and write of the requests (a run of records asks it for each): a
    // connection that made sure of the table asks again only once the file's schema changed, by
    // any workstation (its version moves with every change of a table or an index).
    static thread_local QHash<QByteArray, qint64> garantidas;  // connection -> schema version
    const QByteArray marca = banco.Marca();
    const QByteArray conexao = marca.left(marca.indexOf(':'));
    const auto versao = [&] { return banco.Scalar(QStringLiteral("PRAGMA schema_version")).toLongLong(); };
    if (const auto it = garantidas.constFind(conexao); it != garantidas.cend() && *it == versao())
        return;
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
    // An older file: each request gets its own name for its copy, and the copies kept as text
    // under the record's rowid (which a later record, or a VACUUM, may take) go.
    banco.EnsureSchema(QStringLiteral("select copia from nf_entregas where 0 = 1"),
                       {QStringLiteral("ALTER TABLE nf_entregas ADD COLUMN copia TEXT"),
                        QStringLiteral("DROP TABLE IF EXISTS nf_entregas_copia")});
    banco.EnsureSchema(QStringLiteral("select anteriores, descontadas from nf_entregas where 0 = 1"),
                       {QStringLiteral("ALTER TABLE nf_entregas ADD COLUMN anteriores INTEGER"),
                        QStringLiteral("ALTER TABLE nf_entregas ADD COLUMN descontadas INTEGER")});
    banco.EnsureSchema(QStringLiteral("select respondida from nf_entregas where 0 = 1"),
                       {QStringLiteral("ALTER TABLE nf_entregas ADD COLUMN respondida INTEGER")});
    schema::EnsureShippedIndex(banco, QStringLiteral("nf_entregas_desfecho"));
    if (garantidas.size() >= 256)
        garantidas.clear();  // the connections of a long day, most closed
    garantidas.insert(conexao, versao());
}

namespace {
void GaranteTabelaIncertas(db::Database& banco);
}  // namespace

// Whether a report given to neither of two requests that could own it is kept with that request. One
// charged to it and kept only to be shown settled what it was owed, and says nothing here.
static bool TemRespostaIncerta(db::Database& banco, const QString& registro, qint64 entrega)
{
    GaranteTabelaIncertas(banco);
    return banco.Scalar(QStringLiteral("select count(*) from respostas_incertas where registro = ? and entrega = ? and "
                                       "coalesce(cobrada, 0) = 0"),
                        {registro, entrega})
               .toInt() > 0;
}

qint64 RegistraPedidoEntregue(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                              const QString& chave, int nSeq, int modo, QList<qint64>* encerradas,
                              const NaEntrega& na, const QString& digesto)
{
    GaranteTabelaEntregas(banco);
    // The answers still owed under the same name come before this request's. A request of
    // another name (an NF-e under another key) is answered under that name.
    int anteriores = 0;
    if (na.lida) {
        // Its own answer is owed while none of it was read (still out, sent again, or the
        // authority saying it does not hold it), unless it never left the file this one replaces.
        if (const auto ultima = UltimaDaChave(banco, tipo, serie, numero, chave, nSeq)) {
            const bool devida = RespostaAindaDevida(ultima->desfecho, ultima->respondida) && !na.substitui;
            // An NF-e whose wait put an answer aside as an earlier request's, and which the status
            // query then found the authority does not hold, owes nothing more under the key: the
            // answer put aside may have been its own (the request before it lost by the monitor),
            // the clerk was shown it, and the authority holds no request of the key. Counting on
            // would hide every later request's own refusal.
            if (tipo == Pedido::Nfe && ultima->descontadas > 0 && ultima->desfecho.contains(QStringLiteral("não consta")))
                anteriores = DevidasDepoisDaEntrega(0, na);
            // An NF-e signed in contingency is only validated by the monitor, which answers it in
            // its validated folder: nothing of it comes under the key in the return folder.
            else if (tipo == Pedido::Nfe && ultima->modo == 2)
                anteriores = DevidasDepoisDaEntrega(ultima->anteriores, na);
            else if (tipo != Pedido::Inutilizacao)
                anteriores = DevidasDepoisDaEntrega(devida ? ultima->anteriores + 1 : ultima->anteriores, na);
            // A voiding has no status query to end a wait whose owed answer never comes (a request
            // the monitor lost): asking again is its only way out, so an answer charged to the
            // latest request, one given to neither and kept with it, or one lying at the hand-over,
            // may have been its own, and settles what it owed.
            else if (devida && ultima->descontadas == 0 && na.respostas == 0 &&
                     !TemRespostaIncerta(banco, QStringLiteral("nf_entregas"), ultima->id))
                anteriores = ultima->anteriores + 1;
        }
    }
    if (encerradas) {
        encerradas->clear();
        QString sql = QStringLiteral("select rowid from nf_entregas where desfecho is null and serie = ? and nfnr = ? "
                                     "and tipo = ?");
        QVariantList p{serie.trimmed(), Numero(numero), Tipo(tipo)};
        if (nSeq > 0) {
            sql += QStringLiteral(" and nseq = ?");
            p << nSeq;
        }
        for (auto rs = banco.OpenRecordset(sql, p); !rs.Eof(); rs.MoveNext())
            *encerradas << rs[0].value().toLongLong();
    }
    EncerraEntregas(banco, tipo, serie, numero, QStringLiteral("enviado novamente"), nSeq);
    // A name no other request ever had, whatever becomes of the record's rowid.
    const QString copia = QUuid::createUuid().toString(QUuid::WithoutBraces);
    banco.Execute(QStringLiteral("insert into nf_entregas (tipo, serie, nfnr, Chave, nseq, modo, entregue, copia, "
                                 "anteriores, digesto) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {Tipo(tipo), serie.trimmed(), Numero(numero), chave.trimmed(), nSeq, modo, Agora(), copia, anteriores,
                   digesto.trimmed().isEmpty() ? QVariant() : QVariant(digesto.trimmed())});
    return banco.Scalar(QStringLiteral("select last_insert_rowid()")).toLongLong();
}

// Whether a request of e's name handed over before it may still be answered (RespostaAindaDevida):
// what e owed earlier requests at its hand-over is owed no more once the last of them can no longer
// be answered, and a report that names no request is then e's own.
static bool AnteriorAindaDevida(db::Database& banco, const Entrega& e)
{
    if (e.anteriores <= 0)
        return false;
    QString sql = QString::fromLatin1(kCampos) +
                  QStringLiteral("where serie = ? and nfnr = ? and tipo = ? and Chave = ? and rowid < ?");
    QVariantList p{e.serie.trimmed(), Numero(e.numero), Tipo(e.tipo), e.chave.trimmed(), e.id};
    if (e.nSeq > 0) {
        sql += QStringLiteral(" and nseq = ?");
        p << e.nSeq;
    }
    for (auto rs = banco.OpenRecordset(sql, p); !rs.Eof(); rs.MoveNext())
        if (const auto a = Le(rs); a && RespostaAindaDevida(a->desfecho, a->respondida))
            return true;
    return false;
}

// A request out as its owner holds it now: what it owed earlier requests at its hand-over is
// owed no more once none of them can be answered any more.
static std::optional<Entrega> Vigente(db::Database& banco, std::optional<Entrega> e)
{
    if (e && e->anteriores > 0 && !AnteriorAindaDevida(banco, *e))
        e->anteriores = 0;
    return e;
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
    return Vigente(banco, Le(rs));
}

std::optional<Entrega> EntregaAbertaDaChave(db::Database& banco, const QString& chave)
{
    GaranteTabelaEntregas(banco);
    auto rs = banco.OpenRecordset(QString::fromLatin1(kColunas) +
                                      QStringLiteral("and Chave = ? and tipo = 'NFE' order by rowid desc limit 1"),
                                  {chave.trimmed()});
    return Vigente(banco, Le(rs));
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

void DesfazPedidoEntregue(db::Database& banco, qint64 entrega, const QList<qint64>& encerradas)
{
    GaranteTabelaEntregas(banco);
    const QString copia =
        banco.Scalar(QStringLiteral("select copia from nf_entregas where rowid = ?"), {entrega}).toString();
    EsqueceCopia(banco, copia);
    banco.Execute(QStringLiteral("delete from nf_entregas where rowid = ?"), {entrega});
    for (const qint64 id : encerradas)
        banco.Execute(QStringLiteral("update nf_entregas set desfecho = null, encerrada = null where rowid = ? and "
                                     "desfecho = 'enviado novamente'"),
                      {id});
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

NaEntrega PastasNaEntrega(const QString& pedido, const QStringList& respostas)
{
    NaEntrega na;
    if (pedido.isEmpty())
        return na;
    na.lida = true;
    na.substitui = AindaNaPastaDeEnvio(pedido);
    na.respostas = int(std::count_if(respostas.begin(), respostas.end(), [](const QString& r) { return fs::FileExists(r); }));
    return na;
}

int DevidasDepoisDaEntrega(int devidas, const NaEntrega& na)
{
    return std::max(0, devidas - na.respostas);
}

bool DescontaRespostaAnterior(db::Database& banco, const Entrega& e)
{
    if (e.anteriores <= 0)
        return false;
    GaranteTabelaEntregas(banco);
    return banco.Execute(QStringLiteral("update nf_entregas set anteriores = anteriores - 1, descontadas = "
                                        "coalesce(descontadas, 0) + 1 where rowid = ? and desfecho is null and "
                                        "anteriores > 0"),
                         {e.id}) > 0;
}

QString PrimeiraResposta(const QStringList& respostas)
{
    QString primeira;
    QDateTime quando;
    for (const QString& r : respostas) {
        if (!fs::FileExists(r))
            continue;
        const QDateTime escrita = QFileInfo(fs::Resolve(r)).lastModified();
        if (primeira.isEmpty() || escrita < quando) {
            primeira = r;
            quando = escrita;
        }
    }
    return primeira;
}

namespace {
Retirada RetiraComoLida(db::Database& banco, const std::optional<Identidade>& id,
                        const std::function<bool(db::Database&)>& cobra);
Retirada RetiraComoMostrada(db::Database& banco, const std::optional<Identidade>& id, const GuardadaCom& com,
                            const std::function<bool(db::Database&)>& cobra);
}  // namespace

std::optional<Lida> DescartaRespostaAnterior(db::Database& banco, const Entrega& e, const QStringList& respostas,
                                             const LeResposta& le, bool naPasta)
{
    if ((e.anteriores <= 0 && !naPasta) || !le)
        return std::nullopt;
    if (!naPasta && e.id > 0 && !AnteriorAindaDevida(banco, e))
        return std::nullopt;
    const QString primeira = PrimeiraResposta(respostas);
    if (primeira.isEmpty())
        return std::nullopt;
    // The file as le reads it: one written anew since is another answer.
    const auto id = IdentidadeDe(primeira);
    const Lida lida = le(primeira);
    if (lida != Lida::PostaDeLado && lida != Lida::Gravada)
        return lida;
    // A refusal or an error report names no request of the name: while this request is out and an
    // earlier one is owed its answer, either could own it, and it is given to neither (kept with
    // this request's record and shown to the clerk). While this one still lies in the send folder
    // only the earlier ones could. A registration is the authority's fact, recorded by le.
    const bool incerta = lida == Lida::PostaDeLado && !naPasta && e.id > 0 && e.anteriores > 0;
    if (incerta)
        return PoeDeLadoRespostaIncerta(banco, QStringLiteral("nf_entregas"), e.id, primeira) ? lida : Lida::Incompleta;
    // Otherwise it goes, as that request's answer, once its charge is kept; one left (inside
    // another transaction) or that cannot be deleted is read again, and recorded already. A refusal
    // or a report, which records nothing, has its text kept with it too, for the wait to show once
    // as an earlier request's: with the request read for, or, with none of the name on record,
    // under the name.
    const auto cobra = [&e](db::Database& b) {
        DescontaRespostaAnterior(b, e);
        return true;
    };
    const auto retirada =
        lida == Lida::Gravada
            ? RetiraComoLida(banco, id, cobra)
            : RetiraComoMostrada(banco, id,
                                 GuardadaCom{QStringLiteral("nf_entregas"), std::max<qint64>(e.id, 0),
                                             e.id > 0 ? QString() : NomeGuardado(e.tipo, e.serie, e.numero, e.nSeq)},
                                 cobra);
    return retirada == Retirada::Retirada ? lida : Lida::Incompleta;
}

LidasNaEntrega LeRespostasNaEntrega(const QStringList& respostas, const LeResposta& le, bool grava)
{
    LidasNaEntrega l;
    if (!le)
        return l;
    QStringList restantes = respostas;
    for (;;) {
        const QString primeira = PrimeiraResposta(restantes);
        if (primeira.isEmpty())
            return l;
        restantes.removeAll(primeira);
        const Lida lida = le(primeira);
        // Only a registration the owner recorded goes here (one that cannot be deleted stays,
        // recorded already). A refusal stays: it goes only as PoeDeLadoNaEntrega charges it, the
        // charge committed first.
        if (grava && lida == Lida::Gravada && fs::DeleteFile(fs::Resolve(primeira))) {
            ++l.foram;
            l.gravadas += lida == Lida::Gravada;
        } else {
            ++l.ficam;
        }
    }
}

bool RespostaAindaDevida(const QString& desfecho, bool respondida)
{
    return !respondida && (desfecho.isEmpty() || SemRespostaLida(desfecho));
}

namespace {

// A report as one look at it found it: which file (its device and node), its size and the times
// its file system stamped on it. Any of them changed is a report written since.
struct Olhar {
    quint64 dispositivo = 0, no = 0;
    qint64 tamanho = 0;
    qint64 escritaNs = 0, mudancaNs = 0;
    bool operator==(const Olhar&) const = default;
};

std::optional<Olhar> OlhaRelatorio(const QByteArray& caminho)
{
    struct stat st {};
    if (::stat(caminho.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return std::nullopt;
    return Olhar{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                 qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// Every report this copy looked at, as it last found it and since when (on this copy's own clock):
// whoever looks (a wait turn after turn, a hand-over, the state reading a click asks, the start),
// what one saw the others know, so that no two readers of the same report judge it by two clocks.
struct Avistada {
    Olhar olhar;
    clk::Instante desde;
};
QMutex& TravaAvistadas()
{
    static QMutex trava;
    return trava;
}
QHash<QString, Avistada>& Avistadas()
{
    static QHash<QString, Avistada> avistadas;
    return avistadas;
}

// Whether this copy has seen the report (caminho, as looked at now) as it is now for longer than
// the monitor pauses, counted on its own clock; a report seen otherwise is seen anew from now.
bool VistoParado(const QString& caminho, const std::optional<Olhar>& agora)
{
    const QMutexLocker trava(&TravaAvistadas());
    auto& avistadas = Avistadas();
    if (!agora) {
        avistadas.remove(caminho);
        return false;
    }
    const clk::Instante instante = clk::Monotonic();
    const auto it = avistadas.constFind(caminho);
    if (it == avistadas.constEnd() || !(it->olhar == *agora) || it->desde.epoca != instante.epoca) {
        // The reports of a long day, most gone: a name asked again is simply seen anew.
        if (avistadas.size() >= 4096)
            avistadas.clear();
        avistadas.insert(caminho, Avistada{*agora, instante});
        return false;
    }
    return instante.ms - it->desde.ms > kPausaDoMonitorMs;
}

// The present as the file system that holds a folder stamps it: the time it writes on a file of
// the program's own there, written now. A report's write time is that file system's (a file
// server's clock may lead or lag this machine's by any amount), so only a time it stamped itself
// says how long ago it was written. The file's name is none the monitor or any reader takes as a
// request or an answer; it is never written in the send folder (the monitor would take it). Where
// the folder cannot be written, the nearest folder above it on the same file system stands in;
// without either there is no such time (a report is then judged by this copy's looks alone). Taken once for a moment and carried on by this machine's steady clock: a run of records
// asks it of each report.
constexpr const char* kCarimboDaPasta = ".relogio-da-pasta";
constexpr qint64 kCarimboValeMs = 1000;

struct Carimbo {
    std::optional<qint64> agoraMs;  // the file system's time when it was stamped
    qint64 estampadoMs = 0;         // this machine's steady clock then
};
QMutex& TravaCarimbos()
{
    static QMutex trava;
    return trava;
}
QHash<QString, Carimbo>& Carimbos()
{
    static QHash<QString, Carimbo> carimbos;
    return carimbos;
}
std::function<void(const QString&)>& GanchoCarimbo()
{
    static std::function<void(const QString&)> gancho;
    return gancho;
}

qint64 Estavel()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<qint64> CarimbaEm(const QString& pasta)
{
    const QString carimbo = pasta + u'/' + QLatin1String(kCarimboDaPasta);
    const QByteArray nome = QFile::encodeName(carimbo);
    // Written, not only touched: a file server stamps what is written to it with its own clock.
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::nullopt;
    const bool escrito = ::write(fd, "1", 1) == 1;
    if (::close(fd) != 0 || !escrito)
        return std::nullopt;
    if (GanchoCarimbo())
        GanchoCarimbo()(carimbo);
    struct stat st {};
    if (::stat(nome.constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
}

// Stamped in the folder itself, or, where the clerk's user may not write there, in the nearest
// folder above it on the same file system (the monitor's folders are siblings on one share).
std::optional<qint64> Carimba(const QString& pasta)
{
    struct stat raiz {};
    if (::stat(QFile::encodeName(pasta).constData(), &raiz) != 0)
        return std::nullopt;
    const QString envio =
        Var.PastaEnvio.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(fs::Resolve(Var.PastaEnvio)).absoluteFilePath());
    QString p = QDir::cleanPath(pasta);
    for (int nivel = 0; nivel < 3 && !p.isEmpty(); ++nivel) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) != 0 || st.st_dev != raiz.st_dev)
            return std::nullopt;
        if (p != envio)
            if (const auto agora = CarimbaEm(p))
                return agora;
        const QString acima = QFileInfo(p).absolutePath();
        if (acima == p)
            break;
        p = acima;
    }
    return std::nullopt;
}

// The file system's present in the folder (its absolute path); nullopt when it cannot be known.
std::optional<qint64> AgoraDaPasta(const QString& pasta)
{
    const QMutexLocker trava(&TravaCarimbos());
    auto& carimbos = Carimbos();
    const qint64 agora = Estavel();
    auto it = carimbos.find(pasta);
    if (it == carimbos.end() || agora - it->estampadoMs > kCarimboValeMs || agora < it->estampadoMs) {
        if (carimbos.size() >= 256)
            carimbos.clear();
        it = carimbos.insert(pasta, Carimbo{Carimba(pasta), agora});
    }
    if (!it->agoraMs)
        return std::nullopt;
    return *it->agoraMs + (agora - it->estampadoMs);
}

}  // namespace

void SetCarimboDaPastaTestHook(std::function<void(const QString&)> gancho)
{
    const QMutexLocker trava(&TravaCarimbos());
    GanchoCarimbo() = std::move(gancho);
    Carimbos().clear();
}

bool RespostaAssentada(const QString& caminho)
{
    const QString resolvido = fs::Resolve(caminho);
    const QByteArray nome = QFile::encodeName(resolvido);
    const auto olhar = OlhaRelatorio(nome);
    // Seen by this copy as it is now for longer than the monitor pauses: whatever the clocks say.
    if (VistoParado(resolvido, olhar))
        return true;
    if (!olhar)
        return false;
    // Or written longer ago than that by the file system's own clock. The instants compared as
    // they stand, with no turn through the local time.
    const auto agora = AgoraDaPasta(QFileInfo(resolvido).absolutePath());
    return agora && *agora - olhar->escritaNs / 1000000 > kPausaDoMonitorMs;
}

bool XmlInteiro(const QString& caminho)
{
    const QFileInfo fi(fs::Resolve(caminho));
    if (!fi.isFile() || fi.size() <= 0)
        return false;
    xml::Document d;
    return CarregaResposta(d, fi.absoluteFilePath());
}

bool RespostaInteira(const QString& caminho)
{
    // An XML answer that never parses is whole too once it stood as long as a plain report: the
    // monitor is done with it, and it is read (and found unreadable) rather than left under the
    // name for the next request to take as its own.
    return caminho.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)
               ? XmlInteiro(caminho) || RespostaAssentada(caminho)
               : RespostaAssentada(caminho);
}

bool RespostaParada::operator()(const QString& caminho)
{
    return RespostaAssentada(caminho);
}

namespace {

void GaranteTabelaIncertas(db::Database& banco)
{
    static const QStringList tabela = {
        schema::Statement(QStringLiteral("dados.mdb"), QStringLiteral("CREATE TABLE respostas_incertas")),
        schema::Statement(QStringLiteral("dados.mdb"), QStringLiteral("CREATE INDEX respostas_incertas_entrega"))};
    banco.EnsureSchema(QStringLiteral("select registro, entrega, caminho, tamanho, escrita, texto, lida, mostrada from "
                                      "respostas_incertas where 0 = 1"),
                       tabela);
    // An answer charged at a hand-over is kept too, apart from those given to neither.
    banco.EnsureSchema(QStringLiteral("select cobrada from respostas_incertas where 0 = 1"),
                       {QStringLiteral("ALTER TABLE respostas_incertas ADD COLUMN cobrada INTEGER")});
    // And one lying under a name no request of which is on record, under the name itself.
    banco.EnsureSchema(QStringLiteral("select nome from respostas_incertas where 0 = 1"),
                       {QStringLiteral("ALTER TABLE respostas_incertas ADD COLUMN nome TEXT")});
    schema::EnsureShippedIndex(banco, QStringLiteral("respostas_incertas_nome"));
}

}  // namespace

// Keeps the report as it was identified (id), in the caller's transaction: only the start a window
// shows, its whole size being the identity's.
// cobrada: charged to the request entrega, or kept only to be shown; not given to neither.
// nome: with entrega 0, the name it lies under, no request of which is on record.
static bool GuardaComo(db::Database& banco, const QString& registro, qint64 entrega, const Identidade& id,
                       const QByteArray& texto, bool mostrada, bool cobrada = false, const QString& nome = {})
{
    GaranteTabelaIncertas(banco);
    if (banco.Scalar(QStringLiteral("select count(*) from respostas_incertas where caminho = ? and tamanho = ? and "
                                    "escrita = ?"),
                     {id.caminho, id.tamanho, id.escrita})
            .toInt() > 0)
        return false;
    banco.Execute(QStringLiteral("insert into respostas_incertas (registro, entrega, caminho, tamanho, escrita, texto, "
                                 "lida, mostrada, cobrada, nome) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {registro, entrega, id.caminho, id.tamanho, id.escrita, texto.left(kBytesMostrados), Agora(),
                   mostrada ? 1 : 0, cobrada ? 1 : 0, entrega > 0 || nome.isEmpty() ? QVariant() : QVariant(nome)});
    return true;
}

static bool GuardaComo(db::Database& banco, const GuardadaCom& com, const Identidade& id, const QByteArray& texto)
{
    return GuardaComo(banco, com.registro, com.entrega, id, texto, false, true, com.nome);
}

QString NomeGuardado(Pedido tipo, const QString& serie, const QString& numero, int nSeq)
{
    return QStringLiteral("%1|%2|%3|%4").arg(Tipo(tipo), serie.trimmed(), Numero(numero)).arg(nSeq);
}

bool GuardaRespostaIncerta(db::Database& banco, const QString& registro, qint64 entrega, const QString& caminho,
                           const QByteArray& texto, bool mostrada)
{
    const auto id = IdentidadeDe(caminho);
    return id && GuardaComo(banco, registro, entrega, *id, texto, mostrada);
}

bool GuardaRespostaIncerta(db::Database& banco, const QString& registro, qint64 entrega, const RespostaVista& lida,
                           const QByteArray& texto, bool mostrada)
{
    return GuardaComo(banco, registro, entrega, IdentidadeDe(lida), texto, mostrada, true);
}

QList<RespostaIncerta> MostraRespostasIncertas(db::Database& banco, const QString& registro, const QString& entregas,
                                               const QVariantList& parametros, const QString& nome)
{
    GaranteTabelaIncertas(banco);
    QString onde = QStringLiteral("registro = ? and coalesce(mostrada, 0) = 0 and (entrega in (%1)").arg(entregas);
    QVariantList p = QVariantList{registro} + parametros;
    // Those kept under the name before any request of it was on record.
    if (!nome.isEmpty()) {
        onde += QStringLiteral(" or (entrega = 0 and nome = ?)");
        p << nome;
    }
    onde += u')';
    QList<RespostaIncerta> lista;
    QList<qint64> ids;
    // Only the start a window shows is read: the whole may be of any size.
    // The whole's size: the file's as it was kept (a record kept before only the start was, its text's).
    for (auto rs = banco.OpenRecordset(QStringLiteral("select rowid, caminho, substr(texto, 1, %1), "
                                                      "max(coalesce(tamanho, 0), length(texto)), "
                                                      "coalesce(cobrada, 0) from respostas_incertas where ")
                                               .arg(kBytesMostrados) +
                                           onde + QStringLiteral(" order by rowid"),
                                       p);
         !rs.Eof(); rs.MoveNext()) {
        ids << rs[0].value().toLongLong();
        RespostaIncerta r{rs[1].toString(), rs[2].value().toByteArray()};
        if (const qint64 tamanho = rs[3].value().toLongLong(); tamanho > r.texto.size())
            r.tamanho = tamanho;
        r.cobrada = rs[4].value().toInt() != 0;
        lista << r;
    }
    for (const qint64 id : ids)
        banco.Execute(QStringLiteral("update respostas_incertas set mostrada = 1 where rowid = ?"), {id});
    return lista;
}

QList<RespostaIncerta> MostraRespostasIncertas(db::Database& banco, Pedido tipo, const QString& serie,
                                               const QString& numero, int nSeq)
{
    GaranteTabelaEntregas(banco);
    QString sql = QStringLiteral("select rowid from nf_entregas where serie = ? and nfnr = ? and tipo = ?");
    QVariantList p{serie.trimmed(), Numero(numero), Tipo(tipo)};
    if (nSeq > 0) {
        sql += QStringLiteral(" and nseq = ?");
        p << nSeq;
    }
    return MostraRespostasIncertas(banco, QStringLiteral("nf_entregas"), sql, p, NomeGuardado(tipo, serie, numero, nSeq));
}

QStringList TrechoDoRelatorio(const QByteArray& texto, qint64 tamanho, const QString& recuo)
{
    const QByteArray inicio = texto.left(kBytesMostrados);
    bool cortado = inicio.size() < texto.size() || tamanho > texto.size();
    const QString lido = inicio.contains('<') ? QString::fromUtf8(inicio) : text::DecodeCp1252(inicio);
    QStringList linhas;
    qsizetype de = 0;
    while (de < lido.size()) {
        qsizetype ate = lido.indexOf(u'\n', de);
        if (ate < 0)
            ate = lido.size();
        const QString linha = QStringView(lido).mid(de, ate - de).trimmed().toString();
        de = ate + 1;
        if (linha.isEmpty())
            continue;
        if (linhas.size() == kLinhasMostradas) {
            cortado = true;
            break;
        }
        if (linha.size() > kCaracteresMostrados) {
            linhas << recuo + linha.left(kCaracteresMostrados) + QStringLiteral(" [...]");
            cortado = true;
        } else {
            linhas << recuo + linha;
        }
    }
    if (cortado)
        linhas << recuo + QStringLiteral("[... resposta cortada na tela (%1 bytes ao todo)]")
                              .arg(std::max<qint64>(tamanho, texto.size()));
    return linhas;
}

std::optional<InicioDoRelatorio> LeInicioDoRelatorio(const QString& caminho)
{
    QFile f(fs::Resolve(caminho));
    if (caminho.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    InicioDoRelatorio r;
    r.texto = f.read(kBytesMostrados);
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    // Grown since it was opened, or read short: the size said is the larger.
    r.tamanho = std::max<qint64>(f.size(), r.texto.size());
    return r;
}

QStringList LinhasDoRelatorio(const QString& caminho, QChar separador)
{
    auto inicio = LeInicioDoRelatorio(caminho);
    if (!inicio)
        return {};
    if (!separador.isNull())
        inicio->texto.replace(char(separador.toLatin1()), '\n');
    return TrechoDoRelatorio(inicio->texto, inicio->cortado() ? inicio->tamanho : -1, QString());
}

QStringList LinhasRespostaIncerta(const RespostaIncerta& r)
{
    QStringList linhas{QStringLiteral("Resposta do monitor que não diz a qual pedido responde (%1): pode ser deste "
                                      "pedido ou de um anterior do mesmo documento:")
                           .arg(QFileInfo(r.caminho).fileName())};
    linhas << TrechoDoRelatorio(r.texto, r.tamanho);
    linhas << QStringLiteral("Nada foi gravado por ela: o pedido continua aguardando. Em caso de dúvida, consulte a "
                             "situação na SEFAZ.");
    return linhas;
}

QStringList LinhasRespostaGuardada(const RespostaIncerta& r)
{
    if (!r.cobrada)
        return LinhasRespostaIncerta(r);
    QStringList linhas{QStringLiteral("Resposta de um envio anterior desta chave (%1): não é o retorno deste envio:")
                           .arg(QFileInfo(r.caminho).fileName())};
    linhas << TrechoDoRelatorio(r.texto, r.tamanho);
    return linhas;
}

QStringList LinhasRespostasGuardadas(db::Database& banco, const QString& registro, const QString& doNome,
                                     const QVariantList& parametros, qint64 atual, const QString& nome)
{
    QStringList linhas;
    for (const auto& r : MostraRespostasIncertas(banco, registro, doNome + QStringLiteral("rowid <> ?"),
                                                 parametros + QVariantList{atual}, nome)) {
        auto anterior = r;
        anterior.cobrada = true;  // an earlier request's, charged or not: never this one's
        linhas << LinhasRespostaGuardada(anterior);
    }
    for (const auto& r : MostraRespostasIncertas(banco, registro, doNome + QStringLiteral("rowid = ?"),
                                                 parametros + QVariantList{atual}))
        linhas << LinhasRespostaIncerta(r);
    return linhas;
}

QStringList LinhasRespostasDaEmissao(db::Database& banco, const QString& chave)
{
    const QString k = chave.trimmed();
    if (k.isEmpty())
        return {};
    GaranteTabelaEntregas(banco);
    const auto e = EntregaAbertaDaChave(banco, k);
    return LinhasRespostasGuardadas(
        banco, QStringLiteral("nf_entregas"),
        QStringLiteral("select rowid from nf_entregas where tipo = 'NFE' and Chave = ? and "), {k}, e ? e->id : 0);
}

namespace {
std::function<void(const QString&)>& AntesDaRetirada()
{
    static std::function<void(const QString&)> gancho;
    return gancho;
}
}  // namespace

void SetAntesDaRetiradaTestHook(std::function<void(const QString&)> gancho) { AntesDaRetirada() = std::move(gancho); }

bool PoeDeLadoRespostaIncerta(db::Database& banco, const QString& registro, qint64 entrega, const QString& caminho)
{
    if (banco.InTransaction())
        return false;
    const auto id = IdentidadeDe(caminho);
    if (!id)
        return false;
    // Only what a window shows of it is kept: a report may be of any size.
    const auto inicio = LeInicioDoRelatorio(id->caminho);
    // Written anew while it was read: what was read may be neither answer; read again next time.
    if (!inicio || IdentidadeDe(caminho) != id)
        return false;
    banco.BeginTrans();
    try {
        GuardaComo(banco, registro, entrega, *id, inicio->texto, false);
        banco.CommitTrans();
    } catch (...) {
        banco.Rollback();
        throw;
    }
    // Kept and committed: it goes as it was read; one written anew since is another answer.
    if (AntesDaRetirada())
        AntesDaRetirada()(id->caminho);
    return IdentidadeDe(caminho) == id && fs::DeleteFile(id->caminho);
}

namespace {

// The one rule's removal of the answer id (as it was read): see RetiraRespostaLida.
Retirada RetiraComoLida(db::Database& banco, const std::optional<Identidade>& id,
                        const std::function<bool(db::Database&)>& cobra)
{
    // A transaction already open may still roll the charge back: the file stays for a reader outside.
    if (banco.InTransaction() || !cobra || !id)
        return Retirada::Fica;
    const db::DatabasePtr b = banco.shared_from_this();
    bool cobrada = false;
    db::Repete(b, [&] {
        cobrada = false;
        db::Transaction t(b);
        GaranteTabelaDescontadas(banco);
        // Charged by a reader stopped before the file went: it goes now, charged once.
        cobrada = banco.Scalar(QStringLiteral("select count(*) from respostas_descontadas where caminho = ? and "
                                              "tamanho = ? and escrita = ?"),
                               {id->caminho, id->tamanho, id->escrita})
                      .toInt() > 0;
        if (!cobrada && cobra(banco)) {
            banco.Execute(QStringLiteral("insert into respostas_descontadas (caminho, tamanho, escrita) values (?, ?, ?)"),
                          {id->caminho, id->tamanho, id->escrita});
            cobrada = true;
        }
        t.Commit();
    });
    if (!cobrada)
        return Retirada::Fica;
    if (AntesDaRetirada())
        AntesDaRetirada()(id->caminho);
    // Written anew since it was read: that is another answer, left for its reader.
    if (IdentidadeDe(id->caminho) != id)
        return Retirada::Retirada;
    return fs::DeleteFile(id->caminho) ? Retirada::Retirada : Retirada::NaoApagada;
}

// The same, the text (the start a window shows) of the answer id kept first with com, in the
// charge's transaction: read here, and only while the file is still as id found it.
Retirada RetiraComoMostrada(db::Database& banco, const std::optional<Identidade>& id, const GuardadaCom& com,
                            const std::function<bool(db::Database&)>& cobra)
{
    if (!id || !cobra)
        return Retirada::Fica;
    const auto inicio = LeInicioDoRelatorio(id->caminho);
    if (!inicio || IdentidadeDe(id->caminho) != id)
        return Retirada::Fica;
    return RetiraComoLida(banco, id, [&](db::Database& b) {
        if (!cobra(b))
            return false;
        GuardaComo(b, com, *id, inicio->texto);
        return true;
    });
}

}  // namespace

Retirada RetiraRespostaMostrada(db::Database& banco, const QString& caminho, const GuardadaCom& com,
                                const std::function<bool(db::Database&)>& cobra)
{
    return RetiraComoMostrada(banco, IdentidadeDe(caminho), com, cobra);
}

Retirada RetiraRespostaLida(db::Database& banco, const QString& caminho, const std::function<bool(db::Database&)>& cobra)
{
    return RetiraComoLida(banco, IdentidadeDe(caminho), cobra);
}

Retirada RetiraRespostaLida(db::Database& banco, const RespostaVista& lida, const std::function<bool(db::Database&)>& cobra)
{
    // Gone before the charge: another reader took it, and charged it.
    if (!IdentidadeDe(lida.caminho))
        return Retirada::Fica;
    return RetiraComoLida(banco, IdentidadeDe(lida), cobra);
}

void EsqueceCobranca(db::Database& banco, const RespostaVista& lida)
{
    GaranteTabelaDescontadas(banco);
    const Identidade id = IdentidadeDe(lida);
    banco.Execute(QStringLiteral("delete from respostas_descontadas where caminho = ? and tamanho = ? and escrita = ?"),
                  {id.caminho, id.tamanho, id.escrita});
    // Its text kept with the charge and not shown yet goes with it: kept again when it is charged.
    GaranteTabelaIncertas(banco);
    banco.Execute(QStringLiteral("delete from respostas_incertas where caminho = ? and tamanho = ? and escrita = ? and "
                                 "coalesce(mostrada, 0) = 0"),
                  {id.caminho, id.tamanho, id.escrita});
}

PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& banco, const QStringList& respostas, const LeResposta& le,
                                const std::function<bool(db::Database&)>& lendo,
                                const std::function<bool(db::Database&, bool)>& desconta, const Incerta& incerta,
                                const Guarda& guarda)
{
    PostasDeLado p;
    if (!le || respostas.isEmpty())
        return p;
    QList<Identidade> vao;
    db::Repete(banco, [&] {
        p = PostasDeLado{};
        vao.clear();
        db::Transaction t(banco);
        GaranteTabelaDescontadas(*banco);
        // A charge kept for a file that is gone, or written anew since, is done with.
        for (const QString& r : respostas) {
            const auto id = IdentidadeDe(r);
            const QString caminho = id ? id->caminho : QFileInfo(fs::Resolve(r)).absoluteFilePath();
            banco->Execute(QStringLiteral("delete from respostas_descontadas where caminho = ? and not (tamanho = ? "
                                          "and escrita = ?)"),
                           {caminho, id ? id->tamanho : -1, id ? id->escrita : -1});
        }
        const bool lida = lendo && lendo(*banco);
        for (QStringList restantes = respostas; !lida;) {
            const QString primeira = PrimeiraResposta(restantes);
            if (primeira.isEmpty())
                break;
            restantes.removeAll(primeira);
            const auto id = IdentidadeDe(primeira);
            if (!id)
                continue;
            // Charged by a hand-over stopped before the file went: it goes now, charged once.
            if (banco->Scalar(QStringLiteral("select count(*) from respostas_descontadas where caminho = ? and "
                                             "tamanho = ? and escrita = ?"),
                              {id->caminho, id->tamanho, id->escrita})
                    .toInt() > 0) {
                vao << *id;
                continue;
            }
            // An error report says nothing by which it could be told whole: charged to a request owed
            // an answer, it must have settled. The answer (the first path) is whole by what its
            // owner's reader finds in it. Owed to none (every request of the name had its own answer
            // read), whatever lies is what was read already.
            const bool relatorio = fs::Resolve(primeira) != fs::Resolve(respostas.front());
            if ((relatorio && !RespostaAssentada(primeira) && desconta(*banco, false)) ||
                le(primeira) != Lida::PostaDeLado) {
                ++p.ficam;
                continue;
            }
            // Nothing goes unread: its text (the start a window shows) is kept before the file goes, and
            // one written anew while it was read is another answer, left for the wait.
            const auto inicio = LeInicioDoRelatorio(id->caminho);
            if (!inicio || IdentidadeDe(primeira) != id) {
                ++p.ficam;
                continue;
            }
            // Two requests of the name could own it: given to neither, kept with the record and shown.
            if (const auto dono = incerta ? incerta(*banco) : std::nullopt) {
                GuardaComo(*banco, dono->first, dono->second, *id, inicio->texto, false);
                ++p.incertas;
            } else {
                // Kept with the request it was charged to, for the next wait of the name to show once.
                // One owed to none (its request read another answer, or none of the name is on record)
                // is charged to none, and its text kept all the same, only to be shown.
                const bool cobrou = desconta(*banco, true);
                const auto com = guarda ? guarda(*banco, cobrou) : std::nullopt;
                if (com) {
                    GuardaComo(*banco, *com, *id, inicio->texto);
                } else if (!cobrou && guarda) {
                    ++p.ficam;
                    continue;
                }
                ++p.postas;
            }
            banco->Execute(QStringLiteral("insert into respostas_descontadas (caminho, tamanho, escrita) values (?, ?, ?)"),
                           {id->caminho, id->tamanho, id->escrita});
            vao << *id;
        }
        t.Commit();
    });
    // Charged and committed: each goes as it was read; one written anew since is another answer.
    for (const Identidade& id : vao)
        if (IdentidadeDe(id.caminho) == id && !fs::DeleteFile(id.caminho))
            p.apagadas = false;
    return p;
}

PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& banco, Pedido tipo, const QString& serie, const QString& numero,
                                const QString& chave, int nSeq, const QString& pedido, const QStringList& respostas,
                                const LeResposta& le)
{
    if (chave.trimmed().isEmpty())
        return {};
    std::optional<Entrega> ultima;
    bool substitui = false;
    return PoeDeLadoNaEntrega(
        banco, respostas, le,
        [&](db::Database& b) {
            GaranteTabelaEntregas(b);
            ultima = UltimaDaChave(b, tipo, serie, numero, chave, nSeq);
            substitui = AindaNaPastaDeEnvio(pedido);
            // A request out and taken has its wait read what lies under its name; the voiding's only
            // way out is asking again, and what lies then is that request's.
            return ultima && ultima->desfecho.isEmpty() && !substitui && tipo != Pedido::Inutilizacao;
        },
        [&](db::Database& b, bool cobra) {
            if (!ultima)
                return false;
            // What it still owed the ones before it first, as the monitor answers in order; then its own.
            if (ultima->anteriores > 0) {
                if (cobra) {
                    b.Execute(QStringLiteral("update nf_entregas set anteriores = anteriores - 1, descontadas = "
                                             "coalesce(descontadas, 0) + 1 where rowid = ?"),
                              {ultima->id});
                    --ultima->anteriores;
                    ++ultima->descontadas;
                }
                return true;
            }
            if (substitui || !RespostaAindaDevida(ultima->desfecho, ultima->respondida))
                return false;
            if (cobra) {
                b.Execute(QStringLiteral("update nf_entregas set respondida = 1 where rowid = ?"), {ultima->id});
                ultima->respondida = true;
            }
            return true;
        },
        [&](db::Database&) -> std::optional<std::pair<QString, qint64>> {
            // The latest still owed its own answer and owing an earlier one's: either could own it.
            if (!ultima || ultima->anteriores <= 0 || substitui ||
                !RespostaAindaDevida(ultima->desfecho, ultima->respondida))
                return std::nullopt;
            return std::pair{QStringLiteral("nf_entregas"), ultima->id};
        },
        // An event's answer names no request of its name but by the name all share: the latest,
        // charged (or, owed nothing, kept with it only to be shown); with none of the name on record,
        // under the name, for the wait of the request handed over now.
        [&](db::Database&, bool) -> std::optional<GuardadaCom> {
            if (!ultima)
                return GuardadaCom{QStringLiteral("nf_entregas"), 0, NomeGuardado(tipo, serie, numero, nSeq)};
            return GuardadaCom{QStringLiteral("nf_entregas"), ultima->id, {}};
        });
}

QString RespostaDescontadaNaoApagada(const QString& pasta)
{
    return QStringLiteral("Não foi possível apagar a resposta de um pedido anterior em %1: nada foi enviado. "
                          "Confira as permissões da pasta e tente novamente.")
        .arg(pasta);
}

namespace {

// Whether the report names the request: its digest, or its batch number.
bool NomeiaEntrega(const Entrega& e, const QByteArray& relatorio)
{
    if (relatorio.isEmpty())
        return false;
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

}  // namespace

bool RelatorioDaEntrega(const Entrega& e, const QByteArray& relatorio, bool numerada, const QString& pedido)
{
    if (AindaNaPastaDeEnvio(pedido))
        return false;
    if (NomeiaEntrega(e, relatorio))
        return true;
    // An earlier request of the name is owed its answer first: one that names nothing is its.
    if (e.anteriores > 0)
        return false;
    return !numerada && e.lote.trimmed().isEmpty();
}

namespace {

// The batch number a report names as the batch (without leading zeros); "" when it names none.
QString LoteNomeado(const QByteArray& relatorio)
{
    static const QRegularExpression lote(QStringLiteral("lote\\D{0,20}(?<!\\d)(\\d{1,15})(?!\\d)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = lote.match(QString::fromLatin1(relatorio));
    return m.hasMatch() ? QString::number(m.captured(1).toLongLong()) : QString();
}

bool MesmoLote(const QString& lote, const QString& nomeado)
{
    return !lote.trimmed().isEmpty() && QString::number(lote.trimmed().toLongLong()) == nomeado;
}

}  // namespace

namespace {

// The key's NF-e requests handed over before the one whose record is id, latest first.
QList<Entrega> AnterioresDaChave(db::Database& banco, const QString& chave, qint64 id)
{
    GaranteTabelaEntregas(banco);
    QList<Entrega> antes;
    for (auto rs = banco.OpenRecordset(QString::fromLatin1(kCampos) +
                                           QStringLiteral("where tipo = 'NFE' and Chave = ? and rowid < ? "
                                                          "order by rowid desc"),
                                       {chave.trimmed(), id});
         !rs.Eof(); rs.MoveNext())
        antes << *Le(rs);
    return antes;
}

}  // namespace

qint64 DonoDaRespostaNaEntrega(db::Database& banco, const QString& chave, qint64 antesDe, const QByteArray& texto)
{
    const QList<Entrega> antes = AnterioresDaChave(banco, chave, antesDe);
    if (antes.isEmpty())
        return antesDe;
    for (const Entrega& a : antes)
        if (!a.digesto.isEmpty() && texto.contains(a.digesto.toLatin1()))
            return a.id;
    // A batch number is named by the monitor's plain reports only: an XML answer names its request
    // by the digest its protocol echoes.
    if (const QString lote = texto.trimmed().startsWith('<') ? QString() : LoteNomeado(texto); !lote.isEmpty())
        for (const Entrega& a : antes)
            if (MesmoLote(a.lote, lote))
                return a.id;
    return antes.front().id;
}

DonoDoRelatorio RelatorioDaEmissao(db::Database& banco, const Entrega& e, const QByteArray& relatorio,
                                   const QString& pedido)
{
    DonoDoRelatorio d;
    auto anterior = [&d](const std::optional<Entrega>& a = std::nullopt) {
        d.dono = DonoRelatorio::Anterior;
        d.anterior = a;
        return d;
    };
    // Not taken yet: nothing under its name answers it.
    if (AindaNaPastaDeEnvio(pedido))
        return anterior();
    if (!e.digesto.isEmpty() && relatorio.contains(e.digesto.toLatin1()))
        return d;
    const QList<Entrega> antes = AnterioresDaChave(banco, e.chave, e.id);
    for (const Entrega& a : antes)
        if (!a.digesto.isEmpty() && relatorio.contains(a.digesto.toLatin1()))
            return anterior(a);
    const QString lote = LoteNomeado(relatorio);
    if (lote.isEmpty()) {
        // It names no request: while an earlier request is owed its answer, it or this one could own
        // it, and it is given to neither; so too while this one is numbered (the monitor names the
        // batch of the request it reports).
        if (e.anteriores > 0 || !e.lote.trimmed().isEmpty())
            d.dono = DonoRelatorio::Incerto;
        return d;
    }
    std::optional<Entrega> dono;
    for (const Entrega& a : antes)
        if (MesmoLote(a.lote, lote)) {
            dono = a;
            break;
        }
    if (MesmoLote(e.lote, lote))
        // A batch number the monitor gave again: an earlier request of it still owed its answer
        // is answered first.
        return dono && e.anteriores > 0 ? anterior(dono) : d;
    if (dono)
        return anterior(dono);
    // A batch no request of the key is known by: this request's only while it has none and no
    // earlier request is owed anything.
    return !e.lote.trimmed().isEmpty() || e.anteriores > 0 ? anterior() : d;
}

namespace {

std::function<void()>& PausaRespostas()
{
    static std::function<void()> pausa;
    return pausa;
}

std::optional<RespostaVista> Vista(const QString& caminho)
{
    const QFileInfo fi(fs::Resolve(caminho));
    if (caminho.isEmpty() || !fi.isFile() || fi.size() <= 0)
        return std::nullopt;
    return RespostaVista{caminho, fi.size(), fi.lastModified().toMSecsSinceEpoch()};
}

bool MesmaVista(const RespostaVista& a, const RespostaVista& b)
{
    return a.tamanho == b.tamanho && a.escrita == b.escrita;
}

}  // namespace

void SetPausaRespostasTestHook(std::function<void()> pausa) { PausaRespostas() = std::move(pausa); }

QList<RespostaVista> RespostasInteiras(const QStringList& caminhos)
{
    // Whole by the one rule and settled: an answer that has stood longer than a monitor pauses
    // between its passes (seen so by this copy, or by its file system's own clock) is judged at
    // once, and the hand-over pays no pause for it. One written a moment ago (an XML answer that already parses) is too fresh to judge by one
    // look: it is left, as one still being written is, for the wait of the request handed over,
    // which reads it by the same rule; telling it here would take a pause with the window frozen.
    QList<RespostaVista> primeira;
    for (const QString& c : caminhos)
        if (fs::FileExists(c) && RespostaAssentada(c))  // whole by RespostaInteira whatever its kind
            if (const auto v = Vista(c))
                primeira << *v;
    if (primeira.isEmpty())
        return {};
    // Looked at again, so that one written to between the rule's look and this one is left too.
    if (PausaRespostas())
        PausaRespostas()();
    QList<RespostaVista> inteiras;
    for (const RespostaVista& v : primeira)
        if (AindaComoVista(v))
            inteiras << v;
    return inteiras;
}

std::optional<RespostaVista> VistaDaResposta(const QString& caminho) { return Vista(caminho); }

bool AindaComoVista(const RespostaVista& r)
{
    const auto agora = Vista(r.caminho);
    return agora && MesmaVista(*agora, r);
}

bool ApagaComoVista(const RespostaVista& r) { return AindaComoVista(r) && fs::DeleteFile(fs::Resolve(r.caminho)); }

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

std::optional<Entrega> PedidoDoDigesto(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                                       int nSeq, const QString& digesto)
{
    if (digesto.trimmed().isEmpty())
        return std::nullopt;
    GaranteTabelaEntregas(banco);
    QString sql = QString::fromLatin1(kCampos) +
                  QStringLiteral("where serie = ? and nfnr = ? and tipo = ? and digesto = ?");
    QVariantList p{serie.trimmed(), Numero(numero), Tipo(tipo), digesto.trimmed()};
    if (nSeq > 0) {
        sql += QStringLiteral(" and nseq = ?");
        p << nSeq;
    }
    auto rs = banco.OpenRecordset(sql + QStringLiteral(" order by rowid desc limit 1"), p);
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

QList<Entrega> EntregasEncerradas(db::Database& banco, Pedido tipo, const QString& desfecho, const QString& serie,
                                  const QString& numero)
{
    GaranteTabelaEntregas(banco);
    QList<Entrega> lista;
    QString sql = QString::fromLatin1(kCampos) + QStringLiteral("where tipo = ? and desfecho = ?");
    QVariantList p{Tipo(tipo), desfecho.left(100)};
    if (!serie.trimmed().isEmpty()) {
        sql += QStringLiteral(" and serie = ? and nfnr = ?");
        p << serie.trimmed() << Numero(numero);
    }
    auto rs = banco.OpenRecordset(sql + QStringLiteral(" order by rowid"), p);
    for (; !rs.Eof(); rs.MoveNext())
        lista << *Le(rs);
    return lista;
}

void EncerraEntrega(db::Database& banco, qint64 id, const QString& desfecho)
{
    GaranteTabelaEntregas(banco);
    banco.Execute(QStringLiteral("update nf_entregas set desfecho = ?, encerrada = ? where rowid = ?"),
                  {desfecho.left(100), Agora(), id});
}

namespace {

// The invoice's tables a request is written from, each with the columns that name the invoice:
// every table the invoice window, the order billing and the requisitions write for the invoice.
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
    {"Nf_Pedido", "serie", "nfnr", "pedidos e requisições faturados"},
};
constexpr int kNumTabelas = int(std::size(kTabelasNota));

QString Aspas(const QString& nome) { return u'"' + QString(nome).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// One table's statements, built once for the columns the table has (the same text each time, so
// that the connection prepares each once).
struct SqlTabela {
    QStringList colunas;  // as the table spells them
    QString guarda, daNota, daCopia, apaga, repoe, esquece, esqueceNumero;
};

struct SqlCopias {
    qint64 versao = -1;  // the file's schema version they were built for
    SqlTabela tabelas[kNumTabelas];
};

QStringList ColunasDaTabela(db::Database& banco, const QString& tabela, const QString& esquema = QStringLiteral("main"))
{
    QStringList c;
    for (auto rs = banco.OpenRecordset(QStringLiteral("select name from pragma_table_info(?, ?)"), {tabela, esquema});
         !rs.Eof(); rs.MoveNext())
        c << rs[0].toString();
    return c;
}

// The table of copies of an invoice table: the request's name and the table's columns, with no
// type (a value goes back as it was stored: a text of digits stays a text). A column the table
// gained since is added.
void GaranteTabelaCopia(db::Database& banco, const QString& copia, const QStringList& colunas)
{
    const QStringList tem = ColunasDaTabela(banco, copia);
    if (tem.isEmpty()) {
        QStringList defs{QStringLiteral("copia")};
        for (const QString& c : colunas)
            defs << Aspas(c);
        banco.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(copia, defs.join(QStringLiteral(", "))));
        banco.Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_copia ON %1 (copia)").arg(copia));
        return;
    }
    QSet<QString> ja;
    for (const QString& c : tem)
        ja.insert(c.toLower());
    for (const QString& c : colunas)
        if (!ja.contains(c.toLower()))
            banco.Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(copia, Aspas(c)));
}

// The statements of every table for this file, made again only when its layout changed. Each
// thread keeps its own, as it keeps its own connection.
const SqlCopias& Copias(db::Database& banco)
{
    thread_local std::map<QString, SqlCopias> porArquivo;
    const qint64 versao = banco.Scalar(QStringLiteral("pragma schema_version")).toLongLong();
    SqlCopias& s = porArquivo[banco.path()];
    if (s.versao == versao)
        return s;
    for (int i = 0; i < kNumTabelas; ++i) {
        const TabelaNota& t = kTabelasNota[i];
        SqlTabela& q = s.tabelas[i];
        const QString tabela = QString::fromLatin1(t.tabela);
        const QString copia = QStringLiteral("nf_copia_") + tabela.toLower();
        q = SqlTabela{};
        q.colunas = ColunasDaTabela(banco, tabela);
        if (q.colunas.isEmpty())
            continue;  // a file without the table: nothing of it to keep
        GaranteTabelaCopia(banco, copia, q.colunas);
        QStringList aspas;
        for (const QString& c : q.colunas)
            aspas << Aspas(c);
        const QString cols = aspas.join(QStringLiteral(", "));
        // The header is the invoice's first row, as every reader takes it.
        const QString limite = i == 0 ? QStringLiteral(" limit 1") : QString();
        const QString onde = QStringLiteral(" where %1 = ? and %2 = ?").arg(QLatin1String(t.serie), QLatin1String(t.nfnr));
        q.guarda = QStringLiteral("insert into %1 (copia, %2) select ?, %2 from %3%4 order by rowid%5")
                       .arg(copia, cols, tabela, onde, limite);
        q.daNota = QStringLiteral("select %1 from %2%3 order by rowid%4").arg(cols, tabela, onde, limite);
        q.daCopia = QStringLiteral("select %1 from %2 where copia = ? order by rowid").arg(cols, copia);
        q.apaga = QStringLiteral("delete from %1%2").arg(tabela, onde);
        q.repoe = QStringLiteral("insert into %1 (%2) select %2 from %3 where copia = ? order by rowid")
                      .arg(tabela, cols, copia);
        q.esquece = QStringLiteral("delete from %1 where copia = ?").arg(copia);
        q.esqueceNumero = QStringLiteral("delete from %1 where copia in (select copia from nf_entregas where serie = ? "
                                         "and nfnr = ? and tipo = 'NFE')")
                              .arg(copia);
    }
    s.versao = banco.Scalar(QStringLiteral("pragma schema_version")).toLongLong();
    return s;
}

// The header's columns the owner alone writes for the state, left as the outcome writes them.
bool ColunaDoEstado(const QString& coluna)
{
    static const QSet<QString> estado = {"ok", "processada", "st", "idnf", "chave", "motivo"};
    return estado.contains(coluna.toLower());
}

// A value with its kind, so that two rows compare as stored (a whole number is not a fraction,
// a text of digits is not a number).
QString Forma(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("n");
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

// Two values of a column are the same: a number typed again ("3" over 3.0) is no change.
bool Igual(const QVariant& a, const QVariant& b)
{
    if (Forma(a) == Forma(b))
        return true;
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    if (na != nb)
        return false;
    bool oka = false, okb = false;
    const double da = a.toString().replace(u',', u'.').toDouble(&oka);
    const double db_ = b.toString().replace(u',', u'.').toDouble(&okb);
    return oka && okb && da == db_;
}

// As the clerk reads a value: a number with the decimal comma, a date as typed.
QString Mostra(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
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

// The rows a statement reads, each as one text of its values with their kinds, in no order.
QStringList FormasDasLinhas(db::Recordset rs)
{
    QStringList linhas;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList valores;
        for (int i = 0; i < rs.FieldCount(); ++i)
            valores << Forma(rs[i].value());
        linhas << valores.join(QChar(0x1f));
    }
    std::sort(linhas.begin(), linhas.end());
    return linhas;
}

// The cooperative's rows an invoice links, kept beside its own: its requisitions (each with its
// rowid there, copia_rid) and its cash-book entries. A row of copia_rid -1 says they were kept:
// a copy made while the cooperative was out of reach puts back nothing of it.
constexpr const char* kCopiaRequisicoes = "nf_copia_reqentrproduto";
constexpr const char* kCopiaLivro = "nf_copia_livrocx";

QString Aspeadas(const QStringList& colunas)
{
    QStringList a;
    for (const QString& c : colunas)
        a << Aspas(c);
    return a.join(QStringLiteral(", "));
}

QString DocumentoDoLivro(const QString& serie, const QString& nfnr) { return serie.trimmed() + u'/' + nfnr.trimmed(); }

void GuardaCooperativa(db::Database& banco, const QString& copia, const QString& esquema, const QString& serie,
                       const QString& nfnr)
{
    const QStringList requisicoes = ColunasDaTabela(banco, QStringLiteral("reqentrproduto"), esquema);
    if (requisicoes.isEmpty())
        return;
    GaranteTabelaCopia(banco, QString::fromLatin1(kCopiaRequisicoes), QStringList{QStringLiteral("copia_rid")} + requisicoes);
    banco.Execute(QStringLiteral("insert into %1 (copia, copia_rid) values (?, -1)").arg(QLatin1String(kCopiaRequisicoes)),
                  {copia});
    const QString cols = Aspeadas(requisicoes);
    banco.Execute(QStringLiteral("insert into %1 (copia, copia_rid, %2) select ?, rowid, %2 from %3.reqentrproduto where "
                                 "nf = ? and serie = ?")
                      .arg(QLatin1String(kCopiaRequisicoes), cols, esquema),
                  {copia, nfnr.trimmed(), serie.trimmed()});
    const QStringList livro = ColunasDaTabela(banco, QStringLiteral("LivroCx"), esquema);
    if (livro.isEmpty())
        return;
    GaranteTabelaCopia(banco, QString::fromLatin1(kCopiaLivro), livro);
    banco.Execute(QStringLiteral("insert into %1 (copia, %2) select ?, %2 from %3.LivroCx where nrdoc = ? order by rowid")
                      .arg(QLatin1String(kCopiaLivro), Aspeadas(livro), esquema),
                  {copia, DocumentoDoLivro(serie, nfnr)});
}

void EsqueceCooperativa(db::Database& banco, const QString& onde, const QVariantList& valores)
{
    for (const char* tabela : {kCopiaRequisicoes, kCopiaLivro})
        if (!ColunasDaTabela(banco, QString::fromLatin1(tabela)).isEmpty())
            banco.Execute(QStringLiteral("delete from %1 where %2").arg(QLatin1String(tabela), onde), valores);
}

// Puts the cooperative's rows back to the copy; the lines say what differed.
QStringList RepoeCooperativa(db::Database& banco, const QString& copia, const QString& esquema, const QString& serie,
                             const QString& nfnr)
{
    const bool guardada = !ColunasDaTabela(banco, QString::fromLatin1(kCopiaRequisicoes)).isEmpty() &&
                          banco.Scalar(QStringLiteral("select count(*) from %1 where copia = ? and copia_rid = -1")
                                           .arg(QLatin1String(kCopiaRequisicoes)),
                                       {copia})
                                  .toInt() > 0;
    if (!guardada)
        return {};
    if (esquema.isEmpty())
        return {QStringLiteral("requisições da cooperativa: o banco da cooperativa está fora de alcance; confira as "
                               "requisições carregadas na nota.")};
    QStringList linhas;
    const QStringList requisicoes = ColunasDaTabela(banco, QStringLiteral("reqentrproduto"), esquema);
    if (!requisicoes.isEmpty()) {
        const QString cols = Aspeadas(requisicoes);
        const QStringList agora = FormasDasLinhas(banco.OpenRecordset(
            QStringLiteral("select rowid, %1 from %2.reqentrproduto where nf = ? and serie = ?").arg(cols, esquema),
            {nfnr.trimmed(), serie.trimmed()}));
        const QStringList era = FormasDasLinhas(banco.OpenRecordset(
            QStringLiteral("select copia_rid, %1 from %2 where copia = ? and copia_rid <> -1")
                .arg(cols, QLatin1String(kCopiaRequisicoes)),
            {copia}));
        if (agora != era) {
            banco.Execute(QStringLiteral("update %1.reqentrproduto set carreg = 'N', serie = '', nf = '', dtnf = ?, "
                                         "qtcarreg = 0 where nf = ? and serie = ?")
                              .arg(esquema),
                          {db::DateIso(clk::Date()), nfnr.trimmed(), serie.trimmed()});
            // Only a requisition still free is loaded again: one another invoice took is its.
            const int repostas = banco.Execute(
                QStringLiteral("update %1.reqentrproduto set (%2) = (select %2 from %3 c where c.copia = ? and "
                               "c.copia_rid = reqentrproduto.rowid) where upper(trim(coalesce(carreg, ''))) <> 'S' and "
                               "rowid in (select copia_rid from %3 where copia = ? and copia_rid <> -1)")
                    .arg(esquema, cols, QLatin1String(kCopiaRequisicoes)),
                {copia, copia});
            linhas << QStringLiteral("requisições da cooperativa: %1 carregada(s) depois do envio → %2 do envio autorizado")
                          .arg(agora.size())
                          .arg(era.size());
            if (repostas < era.size())
                linhas << QStringLiteral("requisições da cooperativa: %1 do envio autorizado foram carregadas em outra "
                                         "nota e ficaram nela.")
                              .arg(era.size() - repostas);
        }
    }
    const QStringList livro = ColunasDaTabela(banco, QStringLiteral("LivroCx"), esquema);
    if (!livro.isEmpty() && !ColunasDaTabela(banco, QString::fromLatin1(kCopiaLivro)).isEmpty()) {
        const QString cols = Aspeadas(livro);
        const QString doc = DocumentoDoLivro(serie, nfnr);
        const QStringList agora = FormasDasLinhas(
            banco.OpenRecordset(QStringLiteral("select %1 from %2.LivroCx where nrdoc = ?").arg(cols, esquema), {doc}));
        const QStringList era = FormasDasLinhas(banco.OpenRecordset(
            QStringLiteral("select %1 from %2 where copia = ?").arg(cols, QLatin1String(kCopiaLivro)), {copia}));
        if (agora != era) {
            banco.Execute(QStringLiteral("delete from %1.LivroCx where nrdoc = ?").arg(esquema), {doc});
            banco.Execute(QStringLiteral("insert into %1.LivroCx (%2) select %2 from %3 where copia = ? order by rowid")
                              .arg(esquema, cols, QLatin1String(kCopiaLivro)),
                          {copia});
            linhas << QStringLiteral("livro caixa da cooperativa: %1 lançamento(s) gravado(s) depois do envio → %2 do "
                                     "envio autorizado")
                          .arg(agora.size())
                          .arg(era.size());
        }
    }
    return linhas;
}

}  // namespace

void EsqueceCopia(db::Database& banco, const QString& copia)
{
    if (copia.isEmpty())
        return;
    for (const SqlTabela& q : Copias(banco).tabelas)
        if (!q.colunas.isEmpty())
            banco.Execute(q.esquece, {copia});
    EsqueceCooperativa(banco, QStringLiteral("copia = ?"), {copia});
}

void GuardaCopiaEntrega(db::Database& banco, const Entrega& entrega, const QString& serie, const QString& nfnr,
                        const QString& cooperativa)
{
    if (entrega.copia.isEmpty())
        return;
    GaranteTabelaEntregas(banco);
    const SqlCopias& s = Copias(banco);
    // One copy per request: written again, the earlier one goes.
    EsqueceCopia(banco, entrega.copia);
    const QVariantList onde{serie.trimmed(), nfnr.trimmed()};
    for (const SqlTabela& q : s.tabelas)
        if (!q.colunas.isEmpty())
            banco.Execute(q.guarda, QVariantList{entrega.copia} + onde);
    if (!cooperativa.isEmpty())
        GuardaCooperativa(banco, entrega.copia, cooperativa, serie, nfnr);
}

void EsqueceCopiasEntregas(db::Database& banco, const QString& serie, const QString& numero)
{
    GaranteTabelaEntregas(banco);
    for (const SqlTabela& q : Copias(banco).tabelas)
        if (!q.colunas.isEmpty())
            banco.Execute(q.esqueceNumero, {serie.trimmed(), Numero(numero)});
    EsqueceCooperativa(banco,
                       QStringLiteral("copia in (select copia from nf_entregas where serie = ? and nfnr = ? and tipo = 'NFE')"),
                       {serie.trimmed(), Numero(numero)});
}

void EsqueceCopiasDaChave(db::Database& banco, const QString& chave)
{
    if (chave.trimmed().isEmpty())
        return;
    GaranteTabelaEntregas(banco);
    QStringList copias;
    for (auto rs = banco.OpenRecordset(QStringLiteral("select copia from nf_entregas where desfecho is null and "
                                                      "tipo = 'NFE' and Chave = ?"),
                                       {chave.trimmed()});
         !rs.Eof(); rs.MoveNext())
        copias << rs[0].toString();
    for (const QString& c : copias)
        EsqueceCopia(banco, c);
}

std::optional<QStringList> RepoeCopiaEntrega(db::Database& banco, const Entrega& entrega, const QString& serie,
                                             const QString& nfnr, bool* itens, const QString& cooperativa)
{
    if (entrega.copia.isEmpty())
        return std::nullopt;
    GaranteTabelaEntregas(banco);
    const SqlCopias& s = Copias(banco);
    const QVariantList onde{serie.trimmed(), nfnr.trimmed()};
    if (itens)
        *itens = false;
    QStringList desfeito;
    for (int i = 0; i < kNumTabelas; ++i) {
        const TabelaNota& t = kTabelasNota[i];
        const SqlTabela& q = s.tabelas[i];
        if (q.colunas.isEmpty())
            continue;
        if (i == 0) {
            auto antes = banco.OpenRecordset(q.daCopia, {entrega.copia});
            if (antes.Eof())
                return std::nullopt;  // no copy was kept with the request
            auto agora = banco.OpenRecordset(q.daNota, onde);
            if (agora.Eof())
                continue;
            QStringList nomes;
            QVariantList valores;
            for (int c = 0; c < q.colunas.size(); ++c) {
                const QString& coluna = q.colunas.at(c);
                const QVariant era = antes[c].value(), atual = agora[c].value();
                if (ColunaDoEstado(coluna) || Igual(atual, era))
                    continue;
                desfeito << QStringLiteral("%1: %2 → %3").arg(Rotulo(coluna), Mostra(atual), Mostra(era));
                nomes << Aspas(coluna) + QStringLiteral(" = ?");
                valores << era;
            }
            antes.Close();
            agora.Close();
            if (!nomes.isEmpty())
                banco.Execute(QStringLiteral("update nf_dados set %1 where rowid = (select rowid from nf_dados where "
                                             "serie = ? and nfnr = ? order by rowid limit 1)")
                                  .arg(nomes.join(QStringLiteral(", "))),
                              valores + onde);
            continue;
        }
        const QStringList ja = FormasDasLinhas(banco.OpenRecordset(q.daNota, onde));
        const QStringList sera = FormasDasLinhas(banco.OpenRecordset(q.daCopia, {entrega.copia}));
        if (ja == sera)
            continue;
        if (itens && i == 1)
            *itens = true;
        desfeito << QStringLiteral("%1: %2 gravado(s) depois do envio → %3 do envio autorizado")
                        .arg(QString::fromUtf8(t.rotulo))
                        .arg(ja.size())
                        .arg(sera.size());
        banco.Execute(q.apaga, onde);
        banco.Execute(q.repoe, {entrega.copia});
    }
    return desfeito + RepoeCooperativa(banco, entrega.copia, cooperativa, serie, nfnr);
}

}  // namespace nfe::estado
