// The owners' own record of every request the program hands to the signing monitor for an
// invoice number (nf_entregas): the NF-e in every emission form, the voiding of the number, the
// cancellation and the correction letter. A request is out from the moment its hand-over is
// written (in the same transaction as the hand-over's marks) until the record says how it ended:
// an outcome recorded from a protocol, a refusal or an error report of this request read, the
// authority answering a status query that it does not hold the key, or the same request sent
// again. What the monitor does with its folders (moving the request out of processing, deleting
// it, giving another request the same batch number) ends nothing.
//
// Only the owners (estado_nfe, estado_inutilizacao) and the roads that hand a request over or
// read its answer write here; every other reader asks the owners.
#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QHash>
#include <QVariantList>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace nfe::estado {

enum class Pedido { Nfe, Inutilizacao, Cancelamento, CartaCorrecao };

// A request handed over and not answered.
struct Entrega {
    qint64 id = 0;
    Pedido tipo = Pedido::Nfe;
    QString serie, numero;
    QString chave;   // the key it names (the voiding's identifier for a voiding)
    int nSeq = 0;    // the letter's sequence
    int modo = 0;    // the NF-e's emission form (1 normal, 2 contingency)
    QString digesto; // the signed request's digest, once known
    QString lote;    // the batch number the monitor gave it, once known
    QString entregue;
    QString desfecho;  // how it ended ("" while it is out)
    QString copia;     // the NF-e request's own name, never given to another: its copy is kept under it
    // The answers still owed to earlier requests of the same name (the voiding's identifier, the
    // key) that the monitor had taken and not answered when this one was handed over: it answers
    // them first, and the first answers found under the name are theirs.
    int anteriores = 0;
    // How many answers found under its name were charged to earlier requests (DescontaRespostaAnterior).
    int descontadas = 0;
    // Its own answer was read at a later request's hand-over (PoeDeLadoNaEntrega): owed no more.
    bool respondida = false;
    QDateTime encerrada;  // when its wait ended (invalid while it is out)
};

// Creates the record's table in an older data file. Throws db::DbError.
void GaranteTabelaEntregas(db::Database& banco);

// What the monitor's folders hold under a request's name as it is handed over, read before the
// hand-over deletes the answers lying there.
struct NaEntrega {
    bool lida = false;       // the folders were read (without them the request owes nothing)
    bool substitui = false;  // the file the request is written to still lies in the send folder: the
                             // request written there before never reached the monitor, and goes
    int respostas = 0;       // the answers lying under the name, each the earliest owed request's:
                             // the monitor answers in the order it took the requests
};
// Asked right before a request is written to pedido (its path in the monitor's send folder), with
// the paths of the answers the monitor writes under the same name.
NaEntrega PastasNaEntrega(const QString& pedido, const QStringList& respostas);
// The answers a request owes before its own, its name's latest earlier request having owed
// devidas (its own among them when the monitor took it and no answer of it was read), once the
// answers lying at the hand-over are charged to the earliest. Never below none.
int DevidasDepoisDaEntrega(int devidas, const NaEntrega& na);

// Writes the hand-over of a request, in the caller's transaction (the one that writes the
// hand-over's marks or the request): the requests of the same kind of the number still open are
// closed first, as sent again (none is left open under a request that replaced it). numero
// without leading zeros. Returns the new record's id; encerradas, when given, receives the ids
// of the requests it closed (to be reopened should the request never leave). na: the folders at
// the hand-over (PastasNaEntrega). Every earlier request of the same name that the monitor took
// and that had no answer of its own is owed one, however many came after it: what the latest
// one still owed, and the latest itself unless it was answered or never left the send folder;
// the answers lying at the hand-over are those owed first (Entrega::anteriores). The voiding,
// whose only way out is asking again, owes the latest request's answer only while no answer was
// charged to it nor lay at the hand-over. An NF-e owes nothing for a request signed in contingency
// (answered in the validated folder), and nothing at all once the status query found the key not
// held after an answer was put aside in the latest request's wait (it may have been that one's
// own). Throws db::DbError.
// digesto: an event request's digest (DigestoEvento of what was written), kept with it: the
// authority's record of the event is known by it (PedidoDoDigesto).
qint64 RegistraPedidoEntregue(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                              const QString& chave, int nSeq = 0, int modo = 0, QList<qint64>* encerradas = nullptr,
                              const NaEntrega& na = {}, const QString& digesto = {});

// Charges an answer found under the request's name to an earlier request the monitor still owed
// an answer (Entrega::anteriores), once the caller deleted it: whether one was owed.
bool DescontaRespostaAnterior(db::Database& banco, const Entrega& e);
// Of the answers found under a request's name (their paths; those not there are passed over), the
// one the monitor wrote first: it answers in the order it took the requests, so that one is the
// earliest request's. "" when none is there.
QString PrimeiraResposta(const QStringList& respostas);
// The ends of a request that read no answer of it: sent again, or the authority's status query
// saying it does not hold it. The monitor, which took it, still owes its answer.
bool SemRespostaLida(const QString& desfecho);
// What the owner of a request's kind read in an answer owed to an earlier request of the name.
enum class Lida {
    Incompleta,   // not whole yet, or saying nothing readable: left, and read again
    PostaDeLado,  // registers nothing here (a refusal, an error report, another key's or company's
                  // answer): that request's answer, put aside
    Gravada,      // the authority registered it: recorded by the owner as the event it registers
    Fica,         // the authority registered it, and it is left to be read: by the request's own road,
                  // which records the same event, or by the status query, which alone says its text
};
// Reads one answer (its path): the owner's reading of its kind, recording a registration.
using LeResposta = std::function<Lida(const QString& caminho)>;
// While the request owes earlier requests their answers (or, with naPasta, while its own file
// still lies in the send folder, so that anything under its name is an earlier request's), reads
// the one of the answers found under its name (respostas: their paths) that the monitor wrote
// first, as it answers in the order it took the requests, with le: no answer goes unread. One put
// aside or recorded (PostaDeLado, Gravada) is deleted and charged (DescontaRespostaAnterior), the
// text of one put aside kept first (RetiraRespostaMostrada) with e's record, or, e.id being 0,
// under the name of e's kind, number and sequence (NomeGuardado); any other is left where it is.
// Returns what le read, nullopt when nothing was owed or none lies there.
std::optional<Lida> DescartaRespostaAnterior(db::Database& banco, const Entrega& e, const QStringList& respostas,
                                             const LeResposta& le, bool naPasta = false);

// Charges an answer read under a request's name (caminho) with cobra, and removes it: the charge,
// with the file as it was read, committed in a transaction of its own first, then the file
// removed only if it is still as read. One charged before whose removal never came goes without
// a second charge. Inside a transaction already open on banco nothing is charged nor removed
// (that transaction may still roll back, and a file removed under it would be lost uncharged):
// the answer stays for a reader outside to put aside. Throws db::DbError.
enum class Retirada {
    Fica,       // left where it lies: inside a transaction, gone, written anew, or cobra found no one owed
    Retirada,   // charged and removed
    NaoApagada, // charged, but it could not be removed: still lies under the name
};
Retirada RetiraRespostaLida(db::Database& banco, const QString& caminho, const std::function<bool(db::Database&)>& cobra);
// Where a text read under a request's name is kept, for the next wait of the name to show once as
// an earlier request's answer (LinhasRespostaGuardada), settling nothing: with the request entrega
// of the record registro ("nf_entregas", "EntregasTransporte"); with entrega 0, no request of the
// name being on record, under the name itself (nome: NomeGuardado, or the transport's own), for
// the first wait of that name.
struct GuardadaCom {
    QString registro;
    qint64 entrega = 0;
    QString nome;
};
// The name an NF-e request of that kind, number and sequence keeps such a text under.
QString NomeGuardado(Pedido tipo, const QString& serie, const QString& numero, int nSeq = 0);
// RetiraRespostaLida for an answer that records nothing (a refusal, an error report): its text (the
// start a window shows) read and kept with com in the charge's transaction, before the file goes.
// One that cannot be read, or is written anew as it is read, stays (Fica).
Retirada RetiraRespostaMostrada(db::Database& banco, const QString& caminho, const GuardadaCom& com,
                                const std::function<bool(db::Database&)>& cobra);
struct RespostaVista;
// The same for an answer whose text its reader took before (lida: the file as it was seen before it
// was read): what was read is charged, and the file goes only while it is still as it was seen. One
// written anew since is another answer, left for its reader; one gone before the charge was taken
// and charged by another reader (Fica).
Retirada RetiraRespostaLida(db::Database& banco, const RespostaVista& lida, const std::function<bool(db::Database&)>& cobra);
// An answer charged so that could not be removed (NaoApagada), its charge given back by the caller:
// its mark goes too, in the caller's transaction, so that the next reading charges it afresh.
void EsqueceCobranca(db::Database& banco, const RespostaVista& lida);
// For tests: what is done once a reader's charge or keep committed, before the answer (its path)
// is removed (RetiraRespostaLida, PoeDeLadoRespostaIncerta). An empty function removes it.
void SetAntesDaRetiradaTestHook(std::function<void(const QString&)> gancho);

// At a request's hand-over, before anything of its name goes: each answer lying under the name
// (respostas: their paths), in the order the monitor wrote them, read with the owner's reader le.
// With grava (before the lock, the owner recording what registers its event) a registration
// recorded (Gravada) goes. Nothing else goes here: a refusal or an error report goes only as
// PoeDeLadoNaEntrega charges it, and without grava nothing goes at all. Any other is left where
// it is, for the wait of the request handed over to read.
struct LidasNaEntrega {
    int foram = 0;     // read and deleted
    int gravadas = 0;  // of them, registrations recorded by the owner
    int ficam = 0;     // left where they lie
};
LidasNaEntrega LeRespostasNaEntrega(const QStringList& respostas, const LeResposta& le, bool grava);

// ---- When an earlier request stops being owed its answer ----------------------------------------
//
// A request the monitor took is owed its answer, and the answers found under its name after it are
// taken for its in the order the monitor wrote them, until one of these settles it:
// - its own answer is read (its wait reads it, or a later request's wait or hand-over charges it:
//   Entrega::descontadas of that one, Entrega::respondida of this one);
// - its outcome is recorded (a registration, a status query that lists it).
// No clock settles it: a monitor may let a request go with a report long after it took it, and a
// report names no request of the name. The status query's "não consta" ends the request's wait (a
// new request may go), never its claim on a report: while it is owed, a report that names nothing
// read for a later request could be either's, and is shown labelled, given to neither (the price of
// a request the monitor never answers: its later requests' reports are all shown so, and each of
// their waits ends at its time limit and the status query, nothing recorded wrong).
// The voiding, which has no status query, has its own rule (RegistraPedidoEntregue).
// Whether a request whose wait ended so (desfecho; "" while out) is still owed its own answer.
bool RespostaAindaDevida(const QString& desfecho, bool respondida);

// ---- When an answer lying under a request's name is whole ---------------------------------------
//
// One rule, at every hand-over and in every wait: a monitor writes an answer in place, and may
// pause between its passes (the project's slow monitor pauses a second); kPausaDoMonitorMs is that
// pause with a margin. An XML answer is whole once it parses whole; a plain-text report (the
// monitor's error report, an event's text answer) once it has stood unchanged longer than
// kPausaDoMonitorMs: a first pass is never read for the whole, and a refusal is shown that much
// later. Every reader keeps it, not the waits and hand-overs only: the state reading an action asks
// first, "NF Pendentes", the start and the package's reading read a report or a text answer only
// once RespostaInteira says so (a wait, by its own RespostaParada), and a first pass ends nothing.
//
// How long it has stood is never told by this machine's clock against the file's write time: the
// return folder may be on a file server whose clock leads or lags this machine's, and stamps the
// report with its own. It stood long enough when this copy itself has seen it unchanged (the same
// file, size and times) for longer than the pause on its own steady clock, every reader's look
// counting (what a wait saw, the hand-over knows); or when the file system's own present, stamped
// on a file of the program's own in the report's folder, is that far past the report's write time.
// A report first seen at a hand-over that is not settled so is left for the wait.
inline constexpr qint64 kPausaDoMonitorMs = 3000;
// Whether the report (its path) has stood unchanged longer than kPausaDoMonitorMs, by the rule
// above: not empty, and not written to since. What a hand-over asks, in one look. One still being
// written is neither read nor removed at a hand-over: it waits for the request it belongs to.
bool RespostaAssentada(const QString& caminho);
// For tests: what is done to the program's own file in a folder once written there, before its
// time is read (a test plays a file server whose clock is not this machine's). Set or cleared, the
// times taken before are forgotten.
void SetCarimboDaPastaTestHook(std::function<void(const QString&)> gancho);
// Whether an XML answer (its path) parses whole.
bool XmlInteiro(const QString& caminho);
// The rule by the kind of the file: an .xml by its parse (or, one that never parses, as
// RespostaAssentada), anything else as RespostaAssentada.
bool RespostaInteira(const QString& caminho);
// The same rule for a wait that looks at a report turn after turn (RespostaAssentada: its turns
// are its looks, and so are every other reader's).
class RespostaParada {
public:
    bool operator()(const QString& caminho);
};

// ---- Which answers name their request, and what the clerk sees -----------------------------------
//
// - The NF-e emission: its results (-pro-rec.xml) name the request by the digest the authority
//   echoes, its batch answers by their number; an error report (-nfe.err) names one only when it
//   carries a request's digest or batch number (RelatorioDaEmissao). A report naming this request
//   ends its wait as "erro do monitor" and is shown; one naming an earlier request is charged to
//   it and shown as "Relatório de erro de um envio anterior desta chave (não é o retorno deste
//   envio):"; one naming none while an earlier request of the key is owed its answer, or while
//   this one is numbered, is Incerto: shown with "O relatório de erro não traz o lote nem o digesto
//   deste envio: a NF-e continua aguardando...", kept with the record, and the status query settles.
//   An answer (a report, a result that authorises nothing) lying under the key when a request is
//   handed over is never that one's: charged, its text kept with the earlier request it names
//   (DonoDaRespostaNaEntrega) before it goes, and shown once by the wait of the request handed over
//   as "Resposta de um envio anterior desta chave (...): não é o retorno deste envio:".
// - The events (NF-e cancellation and letter, CT-e cancellation and letter, manifest closing and
//   cancellation) and the voiding: an answer names the key, the event and its sequence (the
//   voiding's, the range), never which request of that name it answers; an error report names
//   nothing. So:
//   - an answer whose status registers what was asked (135, 136, 155, 102, and the duplicates) is
//     the authority's fact whichever request earned it: recorded by the owner as the event it
//     registers (a letter's text from the answer or the status query, never the request's), and it
//     ends every request of the name;
//   - a refusal or an error report read while only one request of the name could own it (nothing
//     else owed, or the request read for still lies in the send folder so that only earlier ones
//     could) is that request's: it ends that one's wait and the clerk sees it as its answer;
//   - read while two could own it (the request out and an earlier one the monitor took and never
//     answered, Entrega::anteriores), it is given to neither: kept with the record of the request
//     whose wait or hand-over read it (GuardaRespostaIncerta), shown to the clerk once, labelled as
//     of this request or an earlier one of the name (LinhasRespostaIncerta), and nothing is
//     recorded refused or ended on it. The request stays out until its time limit, "Aguardar?"
//     Não and the status query, which ends each open request of the name it finds no event for;
//     the voiding, which has no status query, by asking again and "NF Pendentes";
//   - one lying under the name when a request is handed over, charged to the latest request of the
//     name (the transport documents': to the one whose digest it echoes, else the latest), has its
//     text kept with that request's record (cobrada) in the charge's transaction before it goes,
//     and the next wait of the name shows it once as "Resposta de um envio anterior desta chave
//     (...): não é o retorno deste envio:" (LinhasRespostaGuardada). One owed to none (its request
//     read another answer, or no request of the name is on record) is charged to none and kept the
//     same way, with the latest request of the name or, with none, under the name (GuardadaCom);
//     so is one a wait reads while its request still lies in the send folder, with that request. A
//     text kept so settles nothing more: the voiding's count of owed answers asks only for those
//     given to neither.
// - Whatever a reader removes is first charged or kept as shown, committed, and the file goes only
//   if it is still as it was read.
// The record a report given to neither is kept with (registro: "nf_entregas" or the transport's
// "EntregasTransporte"; entrega: its rowid). Throws db::DbError.
struct RespostaIncerta {
    QString caminho;
    QByteArray texto;     // the start of its text (kBytesMostrados at most)
    qint64 tamanho = -1;  // the whole text's size, when texto is only its start
    bool cobrada = false;  // charged at a hand-over, or kept only to be shown (not given to neither)
};
// Keeps, in the caller's transaction, the report (its path, as it lies now, with its text) read
// under the name of request entrega and given to neither request that could own it. A file kept
// already as it lies is not kept twice: returns whether it was new. A report may be of any size:
// the record keeps the start a window shows (kBytesMostrados) and the file's whole size, never more.
// mostrada: the caller shows it to the clerk itself.
bool GuardaRespostaIncerta(db::Database& banco, const QString& registro, qint64 entrega, const QString& caminho,
                           const QByteArray& texto, bool mostrada = false);
// The same for a report charged to the request entrega whose text (its start) was read as the look
// lida found it: kept as it was seen, for the next wait of the name to show (LinhasRespostasGuardadas)
// unless mostrada.
bool GuardaRespostaIncerta(db::Database& banco, const QString& registro, qint64 entrega, const RespostaVista& lida,
                           const QByteArray& texto, bool mostrada = false);
// The reports kept so (for the requests of the record whose rowids the SQL subquery entregas
// selects, with its parameters) that the clerk has not been shown yet, oldest first; marked shown.
// Each with the start of its text a window shows (kBytesMostrados) and the whole's size.
// nome: those kept under the name with no request of it on record (GuardadaCom) too.
QList<RespostaIncerta> MostraRespostasIncertas(db::Database& banco, const QString& registro, const QString& entregas,
                                               const QVariantList& parametros = {}, const QString& nome = {});
// The same for the NF-e requests of that kind and number (of that sequence, for nSeq above 0).
QList<RespostaIncerta> MostraRespostasIncertas(db::Database& banco, Pedido tipo, const QString& serie,
                                               const QString& numero, int nSeq = 0);
// The lines a window shows for one: its label, then what is shown of its text. A report may be of
// any size (one line of 50 MB, a million short lines), and a list given it whole stops answering:
// at most kLinhasMostradas of its lines that are not blank, each cut at kCaracteresMostrados
// characters, read from its first kBytesMostrados bytes (all the record keeps), and a line saying it
// was cut, with the whole's size.
QStringList LinhasRespostaIncerta(const RespostaIncerta& r);
// What a wait shows of a report kept with a request of its name: one a hand-over charged to an
// earlier request as that request's answer, never this one's ("Resposta de um envio anterior desta
// chave"); one given to neither as LinhasRespostaIncerta shows it.
QStringList LinhasRespostaGuardada(const RespostaIncerta& r);
// What a window shows of a report's text (texto: its text or the start of it; tamanho: the whole's
// size when texto is only its start, else -1), cut as LinhasRespostaIncerta cuts it, each line
// indented by recuo: an XML answer read as UTF-8, a plain report in the monitor's code page. The
// line saying it was cut gives the whole's size.
QStringList TrechoDoRelatorio(const QByteArray& texto, qint64 tamanho = -1,
                              const QString& recuo = QStringLiteral("    "));
// What a document's wait shows, once, of the answers kept with the requests of its name: those of
// the record registro whose rowids doNome selects with its parameters (a select whose condition ends
// in "and ", to which the request's own rowid is joined). One kept with an earlier request (charged
// to it at this request's hand-over, or by an earlier wait that never showed it) is labelled as that
// request's answer, never this one's ("Resposta de um envio anterior desta chave"); one kept with
// the request waiting (atual) as given to neither (LinhasRespostaIncerta). Throws db::DbError.
// nome: those kept under the name with no request of it on record too, as earlier requests'.
QStringList LinhasRespostasGuardadas(db::Database& banco, const QString& registro, const QString& doNome,
                                     const QVariantList& parametros, qint64 atual, const QString& nome = {});
// The same for the NF-e emission under that key, its request waiting being the latest still out.
QStringList LinhasRespostasDaEmissao(db::Database& banco, const QString& chave);
// What a wait's list shows of the report at caminho, read there: TrechoDoRelatorio unindented, the
// record not keeping it; separador, when given, also ends a line (a report that puts its fields on
// one line). Nothing when it cannot be read.
QStringList LinhasDoRelatorio(const QString& caminho, QChar separador = QChar());
inline constexpr int kLinhasMostradas = 40;
inline constexpr int kCaracteresMostrados = 200;
inline constexpr qint64 kBytesMostrados = 64 * 1024;
// What every reader that shows a report reads of it: its start, at most kBytesMostrados bytes, and
// the whole's size, never the rest (a report may be of any size, and still growing while it is
// shown). nullopt when it cannot be read.
struct InicioDoRelatorio {
    QByteArray texto;
    qint64 tamanho = 0;  // the whole's size as it was opened (at least texto's)
    bool cortado() const { return tamanho > texto.size(); }
};
std::optional<InicioDoRelatorio> LeInicioDoRelatorio(const QString& caminho);
// Reads, keeps as given to neither, commits and then removes (only if still as read) the report
// caminho read under the name of request entrega of the record registro: the shared step of the
// waits and hand-overs that read a report two requests could own. banco outside any transaction
// (inside one, nothing is removed: returns false and the report stays). Whether it went or was
// kept already.
bool PoeDeLadoRespostaIncerta(db::Database& banco, const QString& registro, qint64 entrega, const QString& caminho);

// What a hand-over put aside before its request was written.
struct PostasDeLado {
    int postas = 0;         // read, charged and removed now
    int ficam = 0;          // left where they lie: still being written, a registration, or unreadable
    int incertas = 0;       // of those removed, given to neither of two requests that could own them:
                            // kept with the record (GuardaRespostaIncerta), to be shown to the clerk
    bool apagadas = true;   // every answer charged (now, or by a hand-over stopped before its removal)
                            // is gone from under the name; else nothing may be handed over under it
};
// Puts aside, before a request is handed over under a name, each whole answer lying under it
// (respostas: their paths, the answer first, then the error reports; read in the order the monitor
// wrote them) that le puts aside (a refusal or an error report): the answer whole by what le finds
// in it, an error report once it settled (RespostaAssentada) when a request is owed an answer
// (desconta, asked without cobra, says whether one is: owed to none, what lies was read already);
// charged by desconta, in a transaction of its own, to the earliest request of the
// name owed an answer, and the charge committed before the file is removed. A hand-over stopped
// anywhere thus leaves each answer either charged or where it lay; one found again as it was read
// when charged (the removal never came) goes without a second charge. While lendo says a request
// of the name is out whose wait reads what lies there, nothing is read. Throws db::DbError.
// incerta, asked before desconta charges a refusal or an error report (none names its request):
// the record and rowid of the request it is kept with when two requests of the name could own it
// (the latest still owed its own answer and owing an earlier one's), given to neither; nullopt
// when only one could, which desconta charges.
// guarda, asked for each one desconta was asked to charge (cobrou: whether it charged it): where its
// text (the start a window shows) is kept, in the charge's transaction before the file goes, for the
// next wait of the name to show once as an earlier request's (LinhasRespostaGuardada). One charged to
// none (owed to none: its request read another answer, or none of the name is on record) is kept
// so too, settling nothing; with guarda given and nowhere to keep it, it stays. Whatever is put
// aside is read first: one that cannot be read, or is written anew as it is read, stays for the wait.
using Incerta = std::function<std::optional<std::pair<QString, qint64>>(db::Database&)>;
using Guarda = std::function<std::optional<GuardadaCom>(db::Database&, bool cobrou)>;
PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& banco, const QStringList& respostas, const LeResposta& le,
                                const std::function<bool(db::Database&)>& lendo,
                                const std::function<bool(db::Database&, bool cobra)>& desconta,
                                const Incerta& incerta = {}, const Guarda& guarda = {});
// The same for a request of the invoice's record of that kind, number, key and sequence whose file
// is pedido in the monitor's send folder: the charge goes to the latest request of the name (what it
// still owed first, then its own while it is owed: RespostaAindaDevida), and its text kept with that
// latest request (owed nothing, charged to none; with none of the name on record, under the name:
// NomeGuardado) for the next wait to show. Nothing is read while a
// request of the name is out and taken (its wait reads), but for the voiding, whose way out is asking
// again. Throws db::DbError.
PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& banco, Pedido tipo, const QString& serie, const QString& numero,
                                const QString& chave, int nSeq, const QString& pedido, const QStringList& respostas,
                                const LeResposta& le);
// The message a hand-over is refused with when an answer charged before cannot be removed from
// the folder pasta.
QString RespostaDescontadaNaoApagada(const QString& pasta);

// The latest request of that kind of the number still out (of that sequence, for nSeq above 0).
std::optional<Entrega> EntregaAberta(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                                     int nSeq = 0);
// The latest request of the NF-e under that key still out.
std::optional<Entrega> EntregaAbertaDaChave(db::Database& banco, const QString& chave);

// Closes the requests of that kind of the number still out (of that sequence, for nSeq above 0;
// under that key only, when chave is given), saying how they ended. Returns how many.
int EncerraEntregas(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                    const QString& desfecho, int nSeq = 0, const QString& chave = {});
// The same for the NF-e requests under that key, whatever number they are of.
int EncerraEntregasDaChave(db::Database& banco, const QString& chave, const QString& desfecho);
// Deletes the record of a hand-over whose request never left (its file could not be written),
// with the copy kept under it, and reopens the requests its hand-over had closed as sent again:
// they are still the ones out.
void DesfazPedidoEntregue(db::Database& banco, qint64 entrega, const QList<qint64>& encerradas = {});

// Keeps, on the NF-e request under that key still out, the signed request's digest and the batch
// number, as soon as the follow-up reads them: the monitor may let the request out of its
// processing folder before the authority answers. An empty value changes nothing; a digest
// already kept is kept.
void GuardaDigestoEntrega(db::Database& banco, const QString& chave, const QString& digesto);
void GuardaLoteEntrega(db::Database& banco, const QString& chave, const QString& lote);

// Whether the monitor's error report under the request's key (its text) is about this request:
// it names the request's digest or its batch number, or the request was never numbered
// (numerada false: no batch number kept nor filed for it), when the report can only answer the
// file handed over, the key's earlier reports having gone as it left. A report that names
// nothing of a request numbered may be about another request of the key and ends no wait.
// pedido, when given, is the request's own file in the monitor's send folder: while it still
// lies there the monitor has not taken it, and no report is about it (AindaNaPastaDeEnvio).
// While an earlier request of the same name is owed its answer (Entrega::anteriores), a report
// that does not name this request's digest or batch is that one's: it ends nothing, wherever
// this request lies.
bool RelatorioDaEntrega(const Entrega& e, const QByteArray& relatorio, bool numerada, const QString& pedido = {});

// Whose an error report found under the key of the NF-e request e is (its text, read once whole).
// The monitor answers the requests of a key in the order it took them, and a report names at most
// a request's digest or batch number. pedido: e's own file in the monitor's send folder.
enum class DonoRelatorio {
    Este,      // e's: it names e's digest or batch, or it names no request while e has no batch
               // number and no earlier request of the key is owed an answer (nothing else can own it)
    Anterior,  // an earlier request's: it names that one's digest or batch (or a batch e does not
               // have), or e still lies in the send folder
    Incerto,   // it names no request while an earlier request of the key is owed its answer (either
               // could own it), or while e is numbered (a monitor names the batch of the request it
               // reports, so this may say nothing of e's outcome): given to neither, shown and kept
               // with the record; e stays out, and the status query settles it
};
struct DonoDoRelatorio {
    DonoRelatorio dono = DonoRelatorio::Este;
    std::optional<Entrega> anterior;  // the earlier request it names, when it names one
};
DonoDoRelatorio RelatorioDaEmissao(db::Database& banco, const Entrega& e, const QByteArray& relatorio,
                                   const QString& pedido = {});

// Whose an answer of the NF-e emission under the key is that lay in the return folder when the
// request whose record is antesDe was handed over (texto: the start of its text): never that one's,
// which was not written yet. Of the key's requests handed over before it, the latest whose digest
// the answer carries, or (a plain report) whose batch number it names; else the latest of them, as
// the monitor answers in the order it took the requests. antesDe itself when the key has no earlier
// request on record (a request of a copy older than the record).
qint64 DonoDaRespostaNaEntrega(db::Database& banco, const QString& chave, qint64 antesDe, const QByteArray& texto);

// An answer lying under a request's name as a look at it found it.
struct RespostaVista {
    QString caminho;
    qint64 tamanho = 0;
    qint64 escrita = 0;  // when it was last written, in ms since the epoch
};
// The answers among caminhos (their paths; those not there are passed over) that are whole, as a
// hand-over reads them, at once: settled (RespostaAssentada, which the one rule RespostaInteira
// holds whole whatever the kind), and the same size and time written at a second look. One still being written (a monitor may write it in passes), or written too lately to be
// judged by a look (an XML answer that already parses), is left for the wait of the request handed
// over, which reads it once whole: a hand-over never pauses to tell.
QList<RespostaVista> RespostasInteiras(const QStringList& caminhos);
// The answer as a look finds it now: nullopt when it is not there or still empty.
std::optional<RespostaVista> VistaDaResposta(const QString& caminho);
// Whether the answer still is as it was seen (not written again since).
bool AindaComoVista(const RespostaVista& r);
// Removes the answer only while it is still as it was seen: one written anew under its name since
// is another answer, left for its reader. Whether it went.
bool ApagaComoVista(const RespostaVista& r);
// For tests: what is done between the two looks (nullptr: nothing).
void SetPausaRespostasTestHook(std::function<void()> pausa);

// Whether the request's own file (its path in the monitor's send folder) still lies there. The
// monitor answers a request only once it took it: an answer found under its name meanwhile is
// an earlier request's of the same name (a voiding or a cancellation sent again while the first
// was out), and ends nothing of this one. Read the answer first, then ask this: a request taken
// in between was not taken when its answer was read.
bool AindaNaPastaDeEnvio(const QString& pedido);

// The status codes that say the authority registered the request (a duplicate of one it holds):
// 204 (NF-e), 563 (voiding), 573 (event). Such an answer ends no wait: the outcome comes with
// the protocol or the archive.
bool StatusDuplicidade(const QString& status);

// What the authority's status in an answer of a request (or in a status query about it) does to
// that request: the owners' one table of ways out, kind by kind.
enum class Desfecho {
    Continua,      // no status of the authority: the request stays out
    Registra,      // what the request asked for was done: its outcome is recorded
    JaRegistrado,  // the authority holds an earlier request of the same (a duplicate answer): that
                   // one's outcome is recorded, or the status query that lists it records it
    Encerra,       // refused, or about another request: out no longer, nothing recorded
};
// Voiding: 102 voided; 563 (a voiding of the range already registered) and 256 (the number
// already voided) voided all the same; 241 (the number used by an NF-e) and any other code end
// the wait. Cancellation: 135, 155, and 101 from a status query, registered; 573 the first
// request registered. Letter: 135, 136 registered; 573 the sequence registered with the first
// text. Anything that is not a three-digit code changes nothing.
Desfecho DesfechoDoStatus(Pedido tipo, const QString& status);

// ---- The requests of an NF-e one by one --------------------------------------------------------

// The latest NF-e request of the number whose signed request had that digest, out or ended;
// nullopt for an empty digest.
std::optional<Entrega> EntregaDoDigesto(db::Database& banco, const QString& serie, const QString& numero,
                                        const QString& digesto);
// The latest request of that kind of the number (of that sequence, for nSeq above 0) whose
// request had that digest, out or ended: the request an event the authority registered was
// asked by. nullopt for an empty digest.
std::optional<Entrega> PedidoDoDigesto(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                                       int nSeq, const QString& digesto);
// The requests of that kind of the number still out, oldest first.
QList<Entrega> EntregasAbertas(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero);
// Every request of every kind and number still out, oldest first.
QList<Entrega> EntregasAbertas(db::Database& banco);
// The requests of that kind that ended so (desfecho, as EncerraEntrega wrote it), oldest first:
// those whose answer is still looked for after their wait was given up; of that number only, when
// serie is given.
QList<Entrega> EntregasEncerradas(db::Database& banco, Pedido tipo, const QString& desfecho,
                                  const QString& serie = {}, const QString& numero = {});
// Says how that one request ended; also one whose wait was ended before its outcome came.
void EncerraEntrega(db::Database& banco, qint64 id, const QString& desfecho);

// ---- The invoice as its request was written ------------------------------------------------------

// Keeps with the NF-e request entrega, in the caller's transaction, the invoice's rows as they
// are now (its header, items, instalments, payment means, references, import declarations and
// the orders and requisitions it bills): what the request handed over was written from. Each
// table's rows are copied as they are stored, into a table of copies of the same columns, under
// the request's own name (Entrega::copia). nfnr as the invoice row stores it. With the
// cooperative's database attached under the name cooperativa, its requisitions loaded on the
// invoice and the invoice's cash-book entries there are kept too. Throws db::DbError.
void GuardaCopiaEntrega(db::Database& banco, const Entrega& entrega, const QString& serie, const QString& nfnr,
                        const QString& cooperativa = {});
// Puts the invoice's rows back, in the caller's transaction, to the copy kept with the request:
// the header's columns but those the owner writes for the state (ok, processada, st, idnf,
// Chave, motivo), the other tables' rows whole. Returns what differed, one line each in the
// clerk's words, what was written then and what is put back (empty: nothing differed, nothing
// written); nullopt when no copy was kept. itens tells whether the items differed. The
// cooperative's rows kept are put back when its database is attached under cooperativa: the
// requisitions loaded since let go, those of the request loaded again unless another invoice
// took them meanwhile (said in the lines); when it is out of reach, a line says so.
std::optional<QStringList> RepoeCopiaEntrega(db::Database& banco, const Entrega& entrega, const QString& serie,
                                             const QString& nfnr, bool* itens = nullptr,
                                             const QString& cooperativa = {});
// Forgets the copies kept with the NF-e requests of the number, once its outcome is recorded (or
// the number voided, or its invoice deleted): no later answer changes it any more.
void EsqueceCopiasEntregas(db::Database& banco, const QString& serie, const QString& numero);
// Forgets the copy kept under that request's name (Entrega::copia).
void EsqueceCopia(db::Database& banco, const QString& copia);
// Forgets the copy kept with the NF-e requests under that key still out, as the authority refuses
// them: a request refused is never authorised after.
void EsqueceCopiasDaChave(db::Database& banco, const QString& chave);

}  // namespace nfe::estado
