// The transport owners' own record of what they hand to the signing monitor (the CT-e in
// bdCTE.mdb, the manifests in theirs): the document itself and its events, each with its key, the
// digest of the signed element, the batch number and the moment. A request waits from its
// hand-over until its owner records what ends the wait: an outcome from a protocol, an answer
// that refuses it, the monitor's error report, or a status query that finds the document not at
// the authority. The monitor's folders play no part: a request the monitor lets out of
// processing before its answer is still out. Written only by the owners (estado_mdfe, estado_cte).
#pragma once

#include "nfe/entregas_nfe.h"
#include "platform/copia_linhas.h"
#include "platform/db.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace transporte {

struct EventoLido;

// The request kinds as the record names them: the document, and its events by their type.
inline const QString kPedidoDocumento = QString();
inline const QString kPedidoCancelamento = QStringLiteral("110111");
inline const QString kPedidoEncerramento = QStringLiteral("110112");
inline const QString kPedidoCarta = QStringLiteral("110110");

struct Entrega {
    QString chave;
    QString evento;   // one of the kinds above
    int seq = 0;      // a letter's sequence (0 for the others)
    QString digesto;  // of the signed element; "" for an event (its answer names the event)
    QString lote;
    QDateTime quando;
    qint64 id = 0;    // the record's rowid, once written
    // The answers still owed to earlier event requests of the same name (the key and the answer's
    // files: a letter's sequence, or the cancellation and the closing, which answer under the
    // same files) that the monitor had taken and not answered when this one was handed over: it
    // answers them first, and the first answers found under the name are theirs.
    int anteriores = 0;
    // How many answers found under its name were charged to earlier requests (DescontaRespostaAnterior).
    int descontadas = 0;
};

// A request to hand over: the key, its kind, a letter's sequence, the signed element's digest.
Entrega EntregaDe(const QString& chave, const QString& evento, int seq = 0, const QString& digesto = {});

// Creates the record in an older file of that database ("dados.mdb", "bdCTE.mdb"). Throws
// db::DbError.
void GaranteTabelaEntregas(db::Database& banco, const QString& arquivo);
// Whether a document request's wait ended so that the authority may still answer it: the status
// query found it not there (the monitor no longer holding it), or the monitor reported an error.
bool AindaPodeSerRespondido(const QString& desfecho);

// The hand-over written, in the caller's transaction; its record's id (0: a request without a key,
// nothing written). na (an event's: the owner reads the monitor's folders under the request's
// name with nfe::estado::PastasNaEntrega, and what lies under it with LeRespostasNaEntrega, before
// the request is written): every earlier request of the same name the monitor took and that had no
// answer of its own is owed one, however many came after it; the answers put aside at the
// hand-over are those owed first (Entrega::anteriores).
// Throws db::DbError.
qint64 GravaEntrega(db::Database& banco, const Entrega& e, const nfe::estado::NaEntrega& na = {});
// The latest request of that kind of the key still waiting, nullopt when none. Throws db::DbError.
std::optional<Entrega> EntregaPendente(db::Database& banco, const QString& chave, const QString& evento);
// The latest event request of that key, kind and sequence (0 for the kinds that have one) whose
// request had that digest (nfe::DigestoEvento of what was written), out or ended: the request an
// event the authority registered was asked by. nullopt for an empty key or digest.
std::optional<Entrega> PedidoDoDigesto(db::Database& banco, const QString& chave, const QString& evento, int seq,
                                       const QString& digesto);
// Whether a request of e's key of that event kind, handed over before e, ended still owed its own
// answer: the only earlier request an answer naming that kind may be charged to. Throws db::DbError.
bool AnteriorDoEventoDevida(db::Database& banco, const Entrega& e, const QString& evento);
// Charges an answer found under the request's name to an earlier request the monitor still owed
// an answer (Entrega::anteriores), once the caller deleted it: whether one was owed. Throws
// db::DbError.
bool DescontaRespostaAnterior(db::Database& banco, const Entrega& e);
// Records, in the caller's transaction, the refusal st on the document request id: one still out
// ends with it; one whose wait ended so that it could still be answered (a 217, an error report)
// can no longer be authorised, and its copy is forgotten. One that ended otherwise keeps its end.
// Throws db::DbError.
void GravaRecusaTardia(db::Database& banco, qint64 id, const QString& st);
// While the request owes earlier requests their answers, deletes the one of the answers found
// under its name (respostas: their paths) that the monitor wrote first (nfe::estado::PrimeiraResposta)
// and charges it; an answer whose status says the authority registered the event stands, whichever
// request it answers, and is left to be read; so is an answer still being written (respostas: the
// answer first), until it is whole. Returns whether one went. Throws db::DbError.
// A refusal or an error report, which names no request, is given to neither of the two that could
// own it (this one and the earlier one owed): kept with this request's record
// (nfe::estado::PoeDeLadoRespostaIncerta), to be shown by the wait (MostraRespostasIncertas).
// pedido: this request's file in the monitor's send folder; while it still lies there only an
// earlier request could own what lies under the name, and it is charged to it and removed, its
// text kept with this request's record first, for the wait to show once as an earlier one's.
bool DescartaRespostaAnterior(db::Database& banco, const Entrega& e, const QStringList& respostas,
                              const QString& pedido = {});
// The name the requests of e's name (MesmoNome: the key's document, a letter's sequence, the
// cancellation and the closing) keep a text read under it with no request of it on record
// (nfe::estado::GuardadaCom).
QString NomeGuardado(const Entrega& e);
// The reports kept so with the key's requests of that kind's name (the document's, kPedidoDocumento;
// a letter's sequence) not shown to the clerk yet, marked shown. Throws db::DbError.
QList<nfe::estado::RespostaIncerta> MostraRespostasIncertas(db::Database& banco, const QString& chave,
                                                            const QString& evento, int seq = 0);
// At an event request's hand-over, before anything of its name goes: each answer lying under the
// name (respostas: their paths, the answer first, then the error reports), in the order the
// monitor wrote them, read as nfe::estado::LeRespostasNaEntrega reads them. An error report, and a
// whole answer that registers nothing (a refusal, a duplicate, another key's, no event's answer)
// are put aside: they stay here, and go only as PoeDeLadoNaEntrega charges them. One not whole
// yet stays. One saying the authority registered an event of the key (135, 136, 155) is the owner's:
// grava (before the lock) records it as the event it registers and answers what became of it
// (Gravada goes; anything else stays); under the lock it stays, for the wait of the request
// handed over to read.
nfe::estado::LidasNaEntrega LeRespostasNaEntrega(const QStringList& respostas, const QString& chave,
                                                 const std::function<nfe::estado::Lida(const EventoLido&)>& grava);
// Right before an event request e is handed over (outside its transaction; pedido its file in the
// monitor's send folder): each error report, and each whole answer that registers nothing, lying
// under its name (respostas, the answer first), settled, charged to the latest request of the name
// (what it still owed first, then its own while owed; owed to none, to none) and then removed
// (nfe::estado::PoeDeLadoNaEntrega), its text kept first with that request's record (with none of
// the name on record, under the name: NomeGuardado), for the next wait of the name to show once. A registration, and an answer still being written, stay for
// the wait of the request handed over to read; nothing is read while a request of the name is out
// and taken. Throws db::DbError.
nfe::estado::PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& banco, const Entrega& e, const QString& pedido,
                                             const QStringList& respostas);
// The same before a document request e is handed over (pedido: its file in the monitor's send
// folder): what an earlier request of the key left under it (respostas: the answer first, then the
// error reports) goes as that one's, charged, its text kept with that request's record (shown once
// by the next wait of the key, MostraRespostasIncertas) and then removed, or given to neither and
// kept with the record when two could own it; an answer whose protocol authorises the document (elementoChave
// "chMDFe", "chCTe"; cnpj the company's) stays, the owner's to record, and so does one still being
// written. A refusal whose protocol echoes a digest is charged by it, against the digest the owner
// recorded of each request: to the request it names, however many came after it (its refusal
// recorded on it, its text kept with its record); one naming no request handed over is given to
// none (kept with the latest's record and shown, nothing recorded on any). Throws db::DbError.
nfe::estado::PostasDeLado PoeDeLadoDocumentoNaEntrega(const db::DatabasePtr& banco, const Entrega& e,
                                                      const QString& pedido, const QStringList& respostas,
                                                      const QString& elementoChave, const QString& cnpj);
// A document request's wait found the monitor's error report at relatorio under the key (read whole
// by the wait's own rule): whether it is another request's, and the wait goes on. A report names no
// request: while the key's document request waiting still owes an earlier request of the key its
// answer (Entrega::anteriores: a request the monitor took and never answered) either could own it,
// and it is given to neither (kept with the waiting request's record and removed, shown by the wait
// with MostraRespostasIncertas, nothing recorded on it); while the waiting request's own file still
// lies in the send folder (pedido) only the earlier one could, and it is charged to it. False (the
// waiting request's own): nothing is owed before it. Throws db::DbError.
bool PoeDeLadoRelatorioDoDocumento(db::Database& banco, const QString& chave, const QString& relatorio,
                                   const QString& pedido);
// The event requests still waiting, of every key, and of one key (an empty key names none);
// oldest first. Throw db::DbError.
QList<Entrega> EventosPendentes(db::Database& banco);
QList<Entrega> EventosPendentes(db::Database& banco, const QString& chave);
// The first event kind of the key with a request waiting ("" none), in the order of
// cancellation, closing, letter.
QString EventoPendente(db::Database& banco, const QString& chave);
// The wait of the key's requests of that kind ended by desfecho (the status, "erro" for the
// monitor's error report). Returns how many ended. Throws db::DbError.
int EncerraEntregas(db::Database& banco, const QString& chave, const QString& evento, const QString& desfecho);
// Every request still waiting, documents and events, oldest first. Throws db::DbError.
QList<Entrega> EntregasAguardando(db::Database& banco);
// The batch number the monitor gave the waiting request. Throws db::DbError.
void GuardaLoteEntrega(db::Database& banco, const QString& chave, const QString& evento, const QString& lote);

// The SQL condition that a document of the key in colunaChave (qualified by its table's alias:
// the record has a column of that name too) has its own request waiting, in the record of the
// database attached as esquema ("" the connection's own).
QString CondicaoDocumentoEntregue(const QString& colunaChave, const QString& esquema = {});

// Whether the answer's status says the authority holds the request even so (a duplicate: 204 of
// the document, 631 of a transport event, 563 or 573 as the invoice's events say it): the wait
// goes on until the protocol is recorded.
bool StatusRegistrado(const QString& status);

// ---- The document as its request was written ----------------------------------------------------

// A transport document's rows as their owner knows them: its tables (the header first), the
// header's columns its owner writes for the state (left as the outcome writes them), and how the
// clerk names them in a notice.
struct DocumentoCopiado {
    QString nome;     // "MDF-e", "CT-e"
    QString sujeito;  // "O manifesto": what is put back
    QString ao, do_;  // "ao manifesto", "do manifesto": where a row comes back to, or leaves
    QList<copia::Tabela> tabelas;
    QStringList colunasDoEstado;
    std::function<QString(const QString& coluna)> rotulo;                          // a header column
    std::function<QString(const QString& tabela, const QVariantMap& linha)> linha;  // a child row
};

// Keeps with the document request entrega (GravaEntrega's id), in the hand-over's transaction, the
// document's rows as they are now: what the request was written from. Throws db::DbError.
void GuardaCopiaEntrega(db::Database& banco, qint64 entrega, const DocumentoCopiado& doc, const QString& serie,
                        const QString& numero);

// The authorisation of the key's document is being recorded, in the caller's transaction, from a
// protocol that echoes digVal: the request it answers is the one whose signed element had that
// digest (without one, the key's latest). When that request's wait had been ended before (a 217,
// an error report), the document may have been changed since: it is put back to the copy kept
// with that request, and a notice naming what was undone is kept for the clerk (nf_avisos of
// banco, shown once by the windows' action checks). A document stored under another key since (its
// date changed after the wait ended) takes the key authorised back too. Every copy the number's
// requests kept, under this key or any other, is then forgotten: no later answer changes the
// document, and the authority authorises no second key of a number it authorised. Throws
// db::DbError.
void RepoeDocumentoAutorizado(db::Database& banco, const DocumentoCopiado& doc, const QString& serie,
                              const QString& numero, const QString& chave, const QString& digVal);
// Forgets the copies kept with the key's document requests. Throws db::DbError.
void EsqueceCopiasEntregas(db::Database& banco, const QString& chave);

// ---- Every key a number went out under ---------------------------------------------------------

// A document request that went out under a key other than the one its document is stored under
// now, and whose wait ended so that the authority may still answer it (a 217, the monitor's error
// report): the clerk changed what the key is written from (the emission date) after that end.
// The document (series and number) and the emission date are those the copy kept with the request
// holds: its authorised copy is filed under them.
struct SaidaSobOutraChave {
    QString serie, numero, chave;
    QDate emissao;
};
// Those requests of the documents of doc's header table that condicaoAberto (on that table: the
// owner's own condition of a document neither authorised nor cancelled) holds; with a series and
// number, of that document only. Oldest first, each key once. Throws db::DbError.
QList<SaidaSobOutraChave> SaidasSobOutraChave(db::Database& banco, const DocumentoCopiado& doc,
                                              const QString& condicaoAberto, const QString& serie = {},
                                              const QString& numero = {});
// The document (series and number) a document request of the key went out for, as the copy kept
// with its latest such request (in tabela, numbered by colunaNumero: the owner's own names) names
// it: a key the document is no longer stored under. nullopt when none is kept. Throws db::DbError.
std::optional<QPair<QString, QString>> DocumentoDaChaveEntregue(db::Database& banco, const QString& tabela,
                                                               const QString& colunaNumero, const QString& chave);
// The authorisations the monitor filed (arquivo: the authorised copy's path of an emission date
// and key) for those requests, each handed to registra (series, number, key, path), which records
// it: the owner then puts the document back to that request, key and date included. Returns how
// many were recorded. Throws db::DbError.
int RegistraAutorizadosSobOutraChave(
    db::Database& banco, const DocumentoCopiado& doc, const QString& condicaoAberto, const QString& serie,
    const QString& numero, const std::function<QString(const QDate&, const QString&)>& arquivo,
    const std::function<bool(const QString&, const QString&, const QString&, const QString&)>& registra);

// A request still waiting, as the clerk is told of it: its key (the monitor names its files
// after it) and what it is ("cancelamento do MDF-e série 1 nº 3").
struct PedidoAguardando {
    QString chave;
    QString descricao;
};
// The waiting requests of one owner's record (doc "MDF-e" in the manifests' table mdf, "CT-e" in
// cte; colunaNumero the table's number column: both the owner's own names), each named by its kind
// and its document. Throws db::DbError.
QList<PedidoAguardando> DescrevePedidosAguardando(db::Database& banco, const QString& doc, const QString& tabela,
                                                  const QString& colunaNumero);

// The recovery of a request the monitor validated and did not send (its file name nome: "K-cte.xml",
// "K-ped-eve.xml"): it is put from the validate folder's validado/ into the sent folder's processing
// folder, where the monitor's recovery takes it for the status query, in place of the same request an
// earlier recovery left there. The path it lies at there, or "" when it could not be moved.
QString PoeRecuperacaoEmProcessamento(const QString& nome);
// Removes it from the processing folder once the status query it served answered.
void RetiraRecuperacao(const QString& nome);

}  // namespace transporte
