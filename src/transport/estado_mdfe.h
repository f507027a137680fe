// The state of a cargo manifest and of the transport documents' outcomes: the only writer of the
// manifest's state columns (mdf ok, openc, dtc, motc, dtenc, HRenc and MdfCtrl ok), the reading of
// an outcome from what the authority's protocol says, and the answer to whether an action is
// allowed in a state, in the clerk's words with the authority's rule.
//
// An outcome is recorded only from this key's protocol: the protocol (or the registered event)
// names this key, the key carries this company's CNPJ (and the event's author is it), the
// environment is this company's (Var.Ambiente, when known), and the status accepts or refuses.
// A file's name, an empty or cut file, another key's or a test environment's answer records
// nothing.
#pragma once

#include "nfe/pacote_mes.h"
#include "platform/db.h"
#include "transport/entregas_transporte.h"

#include <QByteArray>
#include <QStringList>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>
#include <initializer_list>
#include <optional>

class QListWidget;
class QWidget;

namespace transporte {

// What a clerk may ask of a transport document.
enum class Acao { Alterar, Transmitir, Reenviar, Imprimir, Cancelar, Corrigir, Encerrar, IncluirNfe };

// The answer: allowed, or the refusal in the clerk's words and the authority's rule number
// (empty when the refusal is the program's own).
struct Permissao {
    bool permitida = true;
    QString mensagem;
    QString regra;
    // The message with the rule, as shown to the clerk ("" when allowed).
    QString Texto() const;
    static Permissao Recusa(const QString& mensagem, const QString& regra);
};

// The company as the protocols must name it: its CNPJ (digits of empresa.cpf) and environment.
QString CnpjDaEmpresa(db::Database& dados);
// Whether a document key (44 digits) was issued under this CNPJ.
bool ChaveDaEmpresa(const QString& chave, const QString& cnpj);
// Whether an environment an answer carries is this company's (an unknown one of the company
// takes any).
bool AmbienteDaEmpresa(const QString& tpAmb);

// The status of this key's protocol in a filed copy or answer (elementoChave "chMDFe", "chCTe"),
// when the key is this company's and the protocol is of its environment; nullopt otherwise.
std::optional<QString> StatusDoProtocolo(const QString& caminho, const QString& elementoChave, const QString& chave,
                                         const QString& cnpj);
// Whether that protocol authorises the document (100, 150).
bool ProtocoloAutoriza(const QString& caminho, const QString& elementoChave, const QString& chave,
                       const QString& cnpj);
// The authorisation's protocol (nProt) of that copy, when it authorises the document as above;
// "" otherwise. The protocol an event on the document must carry (rule 222).
QString ProtocoloDaAutorizacao(const QString& caminho, const QString& elementoChave, const QString& chave,
                               const QString& cnpj);

// Whether the protocol of this key in a copy or answer (elementoChave "chMDFe", "chCTe") answers
// the request whose signature carries digestoPedido: a later request of the key can read an
// earlier one's late answer under the same name. nullopt when it cannot be told (no digest on
// either side, no protocol of the key in the file).
std::optional<bool> ProtocoloDoPedidoAssinado(const QString& caminho, const QString& elementoChave,
                                              const QString& chave, const QString& digestoPedido);
// Whether that document request (pedido, the one still waiting; nullopt none) still waits, after
// a refusal of that very request (its protocol echoing the digest kept with the hand-over, this
// company's key and environment) left unread in the answer file of a synchronous service
// (resposta, the key's) ends its wait. Throws db::DbError.
bool RegistraRecusaDoPedido(db::Database& banco, const std::optional<Entrega>& pedido, const QString& elementoChave,
                            const QString& resposta, const QString& cnpj);
// A refusal of a document request whose wait already ended so that it could still be answered
// (a 217, an error report), left in the key's answer file (resposta): the request is recorded
// refused (it can no longer be authorised, and its copy is forgotten) before a new sending under
// the key removes the answer. True when one was recorded. Throws db::DbError.
bool RegistraRecusaTardia(db::Database& banco, const QString& chave, const QString& elementoChave,
                          const QString& resposta, const QString& cnpj);
// Whose the answer in the key's answer file is (resposta, whole and about this key: its protocol
// for elementoChave "chMDFe", "chCTe"; cnpj the company's), asked by a document request's wait
// before it takes it, and by the owner's readings. An answer is charged to the request it names by
// the digest its protocol echoes against the digest the owner recorded of each request handed over
// (digestoPedido: the waiting request's, where the record has none):
// - this request's (its digest, or no request of the key waiting): Este, the wait takes it;
// - an earlier request's refusal: recorded on that request (its wait had ended with a 217 or an
//   error report: it can no longer be authorised), what the waiting request owed it paid, its text
//   kept with its record, and it goes (charged first, removed only as read): Anterior;
// - a digest of no request handed over, while this request's is known: not this one's, left: Anterior;
// - a refusal naming no request the program can match, and a refusal of the message (no protocol
//   within: the schema, the size, a batch refused whole), is read as an error report is
//   (PoeDeLadoRelatorioDoDocumento): this one's while nothing earlier is owed; charged to the
//   earlier one while this one's file still lies in the send folder (pedido): Anterior; else
//   given to neither, kept with the waiting request's record, shown labelled, nothing recorded on
//   it: Incerto, and the status query settles it.
// An authorisation, or the authority's word that it holds the request, stays for the owner to
// record from its protocol: Anterior only when it names another request's digest. Throws db::DbError.
enum class DonoDaResposta { Este, Anterior, Incerto };
DonoDaResposta PoeDeLadoRespostaDoDocumento(db::Database& banco, const QString& chave, const QString& resposta,
                                            const QString& elementoChave, const QString& cnpj, const QString& pedido,
                                            const QString& digestoPedido = {});

// Keeps the owner's copy (nfe::RespostaAutorizadoraGuardada) of arquivo when it is the monitor's
// answer in the return folder authorising the key's document (the caller has read it so).
void GuardaRespostaAutorizadora(const QString& arquivo, const QString& chave);
// Where the authorisation of a document of that emission date and key is looked for: its
// authorised copy (arquivado) when the monitor filed it, else the owner's own copy of the answer
// that authorised it, else the answer the monitor left in the return folder under the key (the
// name resposta gives; "" none): a monitor may write the authority's answer and file no copy. Both are read alike: only this key's protocol authorising it counts.
std::function<QString(const QDate&, const QString&)> CopiaOuResposta(
    const std::function<QString(const QDate&, const QString&)>& arquivado,
    const std::function<QString(const QString&)>& resposta);

// An event of a document that the month's package carries after it.
struct EventoDoPacote {
    QString condicao;  // the documents that have it registered (a condition on the table)
    QString nome;      // as the clerk reads it ("Cancelamento", "Encerramento")
    bool cancelamento = false;
    // Of the emission day and key, looking in the folders through the package's listings: the
    // archive the package takes (filed, or the owner's copy of the registered event), "" when it
    // has none (named as lacking), nullopt when it goes in another package (filed under another
    // month, whose package takes that month's files).
    std::function<std::optional<QString>(pacote::CopiasNasPastas&, const QDate&, const QString&)> arquivo;
};
// The company's documents of tabela (its number in colunaNumero) issued in the month of mes, by
// the index on the emission day, that the owner holds authorised (condicao, on the table; those
// cancelled since included): each with its signed copy as the monitor filed it (arquivado, of the
// emission day and key; "" when authorised by its answer alone), followed by each of eventos it
// has (EventoDoPacote::arquivo). Throws db::DbError.
QList<pacote::Autorizado> AutorizadosDoMes(db::Database& banco, const QString& tabela, const QString& colunaNumero,
                                           const QString& condicao, const QDate& mes,
                                           const std::function<QString(const QDate&, const QString&)>& arquivado,
                                           const QList<EventoDoPacote>& eventos = {});

// Whether a status query's answer (retConsSit...) says the authority does not hold the key
// (217): the answer's own status, in the company's environment, naming no other key.
bool ConsultaSemODocumento(const QString& caminho, const QString& elementoChave, const QString& chave);

// A status query's answer (arquivo) for the company's document of that key stored in tabela
// (its number in colunaNumero; both the owner's own names): an authorisation is recorded by
// registra (series, number); "not at the authority" ends the wait of its request in banco's
// record (made already), unless the monitor still holds that request (nomePedido, its file's
// name): the authority may yet receive it. Whether anything was recorded. Throws db::DbError.
bool RegistraConsultaDoDocumento(db::Database& banco, const QString& tabela, const QString& colunaNumero,
                                 const QString& elementoChave, const QString& chave, const QString& cnpj,
                                 const QString& arquivo, const QString& nomePedido,
                                 const std::function<bool(const QString&, const QString&)>& registra);

// A window's question to an owner: the answer asked (a database error is shown and refuses);
// a refusal is shown to the clerk with the icon given and, when lista is given, added to it.
// True when allowed.
bool Permitido(const std::function<Permissao()>& pergunta, QListWidget* lista = nullptr, int icone = 48);
// The notices the owners kept for the clerk (a document put back to what the authority authorised
// after its wait was ended), shown once: Permitido and OfereceSePermitido show them after asking,
// and a window that asks an owner otherwise calls this after the question.
void AvisaDesfechosTardios();
// The same question asked to offer a button or a row: nothing shown; a database error refuses.
bool PermitidoEmSilencio(const std::function<Permissao()>& pergunta);
// A window telling an owner what it read (an answer that ends a wait): a database error is shown.
// Whether it was recorded.
bool AnotaNoDono(const std::function<void()>& anota);
// A document request's wait reading the monitor's error report at caminho, whole: the lines its list
// shows (a bounded part, as every wait shows a report, unindented), the wait ended by anota (the
// owner's record) before the report goes; it goes only once recorded and only as it was read (one
// the monitor wrote anew under the name meanwhile stays for its reader).
QStringList RelatorioDaEspera(const QString& caminho, const std::function<void()>& anota);
// A wait asking an owner whether the answer it found was owed to an earlier request of the same
// name (descarta: the owner's DescartaRespostaAnterior): true when it was put aside, and the wait
// goes on. A database error goes on too: the answer is asked about again on the next turn.
bool RespostaDeOutroPedido(const std::function<bool()>& descarta);
// The reports read under the name of the key's requests of that kind (a letter's sequence) and
// given to neither of two requests that could own them, each shown once in lista, labelled so. A
// database error shows nothing now: they are shown on the next turn.
void MostraRespostasIncertas(db::Database& banco, QListWidget* lista, const QString& chave, const QString& evento,
                             int seq = 0);
// The same for the key's document requests, while its request waits: a report kept with an
// earlier request of the key (read at this one's hand-over, before it was written, so never this
// one's) is shown as that earlier request's; one kept with the request waiting as given to neither.
void MostraRespostasDoDocumento(db::Database& banco, QListWidget* lista, const QString& chave);
struct EventoGravado;
// The same where the owner may find another event's answer (descarta fills the list it is given
// with what it recorded of them): each is told in the window's lista (LinhasDoEventoGravado;
// esperado, the type of the request whose wait goes on).
bool RespostaDeOutroPedido(const std::function<bool(QList<EventoGravado>*)>& descarta, QListWidget* lista,
                           const QString& esperado);
// The question a window asks as it opens: a refusal is added to its list, with the rule, and the
// buttons that would ask for the refused action are not offered (a database error is shown).
void OfereceSePermitido(const std::function<Permissao()>& pergunta, QListWidget* lista,
                        std::initializer_list<QWidget*> botoes);

// The phases of a transport document and the answers both documents give alike (doc: "MDF-e",
// "CT-e"): changing, sending, including an NF-e, asking for the outcome again and printing.
enum class Fase { Digitacao, Aguardando, Autorizado, Encerrado, Cancelado };
Permissao PermiteNaFase(const QString& doc, Fase fase, Acao acao);
// The refusal of an event (Cancelar, Corrigir, Encerrar) while an event of the document
// (eventoFora, its type as the record names it: transporte::kPedidoCancelamento...) is out and
// unanswered: a second request would meet the authority's duplicate event (631) or the refusal of
// whichever comes second. Allowed when none is out or the action is no event.
Permissao PermiteComEventoFora(const QString& doc, Acao acao, const QString& eventoFora);

// A registered event (an archive or the authority's answer): what it says.
struct EventoLido {
    QString status;        // the authority's cStat
    QString chave;         // chMDFe or chCTe
    QString tpEvento;      // 110111 cancellation, 110112 closing, 110110 letter
    QString tpAmb;         // the answer's environment
    QString cnpj;          // the event's author, when the file carries the request
    QDate dia;             // of the event (from the request's dhEvento), or invalid
    QTime hora;
    QDateTime registro;    // when the authority registered it (the answer's dhRegEvento, as written), or invalid
    QString justificativa; // xJust of a cancellation
    int seq = 0;           // nSeqEvento (0 when the file carries none)
    QByteArray texto = {}; // the answer, archive or status query's procEvento it was read from, as read
};
std::optional<EventoLido> LeEvento(const QByteArray& texto);
// The moment an event read is recorded on: the event's own (its request's dhEvento, where the file
// carries the request), else when the authority registered it (the answer's dhRegEvento); nullopt
// when the file states neither. Never this machine's clock.
std::optional<QDateTime> MomentoDoEvento(const EventoLido& e);
// That moment for the event e of type tipo ("110111", "110112") of the document (documento:
// "CT-e", "MDF-e") of that series, number and key, read from caminho (an answer, an archive):
// nullopt when the file states none, and then, for the event of this company (cnpj, as
// EventoDaEmpresa takes it), the clerk is told once
// (nfe::estado::AvisaRespostaSemDia) and the status query records it. Every road that records an
// event of the authority's dates it here, the windows' own waits as the later readings. Throws
// db::DbError.
std::optional<QDateTime> MomentoOuAviso(db::Database& banco, const QString& documento, const EventoLido& e,
                                        const QString& serie, const QString& numero, const QString& chave,
                                        const QString& tipo, const QString& cnpj, const QString& caminho);
// What a window shows of such an answer (caminho) of the document's event (evento:
// "cancelamento", "encerramento"): named, nothing recorded by it, the status query to be asked.
QStringList LinhasSemDia(const QString& documento, const QString& evento, const QString& caminho);
// The event read in the archive's form (procEventoMDFe, procEventoCTe: an archive, or one a status
// query's answer lists) as a file of its own, with its declaration and namespace; "" for anything
// else (an answer, retEventoMDFe or retEventoCTe, is no archive).
QByteArray ProcEventoDoTexto(const QByteArray& texto);
// Keeps the owner's copy of the registered event e was read from, under the archive's name nome,
// once it is recorded: the whole event (nfe::GuardaEventoRegistrado) when e was read from one that
// is the authority's record of a request the owner handed over (nfe::RecusaEventoDoPedido, its
// request looked up in registro, the database of the requests), else the answer as it is
// (nfe::GuardaRespostaDoEvento). A monitor may file no archive of it.
void GuardaEventoLido(db::Database& registro, const EventoLido& e, const QString& nome);
std::optional<EventoLido> LeEventoArquivo(const QString& caminho);
// The events a status query's answer lists (each procEventoMDFe or procEventoCTe it carries),
// as the authority registered them; none when the file cannot be read.
QList<EventoLido> EventosDaConsulta(const QString& arquivo);
// Whether the event is this key's event of that type, registered (135, 155), by this company
// and in its environment.
bool EventoDaEmpresa(const EventoLido& e, const QString& chave, const QString& tpEvento, const QString& cnpj);
// Whether an event's answer is the answer to that request: the monitor names it by the document
// alone, so only its key, its event type and its sequence (1 for the events that have a single
// one) tie it to the request; an answer that leaves one out names no request.
bool RespondeAoPedido(const EventoLido& e, const Entrega& pedido);
// Whether an event's answer read outside the request's own wait is of the company's key and
// environment: the only such answers a refusal may be taken from.
bool RespostaDaEmpresa(const EventoLido& e, const QString& cnpj);

// How an event request's wait ends on what answers it (the owners record the event).
enum class FimDoEvento {
    Nenhum,      // nothing of this request: the wait goes on
    Registrado,  // the authority registered the event: its owner records it, which ends the wait
    Recusado,    // the authority refused it: the wait ends, and it may be asked again
};
// The event's answer to the request still out, read wherever answers are read (the return
// folder's answer, an archive, a status query's list): a duplicate (631) leaves the wait to the
// registered event's recording.
FimDoEvento FimPelaResposta(const EventoLido& e, const Entrega& pedido, const QString& cnpj);
// The event requests still out (pedidos) whose answers the monitor left after their wait, read
// once for each: arquivado records the registered event when the monitor filed it (false: the
// document is not kept here, and nothing is read); then the answer in the return folder (the file
// resposta names), tied to the request, ends the wait: registra records a registered event, a
// refusal ends it with its status. Returns how many waits ended. Throws db::DbError.
int RegistraRespostasDosEventos(db::Database& banco, const QList<Entrega>& pedidos, const QString& cnpj,
                                const std::function<bool(const Entrega&)>& arquivado,
                                const std::function<QString(const Entrega&)>& resposta,
                                const std::function<void(const Entrega&, const EventoLido&)>& registra);
// The request still out that a status query answered: the query's answer (arquivo; elementoChave
// "chMDFe", "chCTe") holds the document authorised, and listados the events the authority
// registered. Registered when one of them is this request's; refused when none is and the monitor
// no longer holds the request (nomePedido, its file's name), so it cannot reach the authority any
// more; Nenhum otherwise (the document not authorised there, the request still with the monitor).
FimDoEvento FimPelaConsulta(const QString& arquivo, const QString& elementoChave, const QList<EventoLido>& listados,
                            const Entrega& pedido, const QString& cnpj, const QString& nomePedido);
// The key's event requests still out that such a query refuses: their wait ends ("SEFAZ: evento
// não consta"). Whether any ended. Throws db::DbError.
bool EncerraEventosNaoListados(db::Database& banco, const QString& chave, const QString& arquivo,
                               const QString& elementoChave, const QList<EventoLido>& listados, const QString& cnpj,
                               const std::function<QString(const Entrega&)>& nomePedido);

// What recording an outcome did: written now; recorded already, by another road or workstation
// (nothing is changed: the first recording's moment and reason stay); or not recorded (the
// protocol or event is not this key's, or no such document is stored).
enum class Gravacao { Gravada, JaGravada, NaoGravada };
// A guarded update's outcome (escritas, the rows it changed): recorded already when the count
// jaGravado (its parameters) finds the stored document holding the outcome.
Gravacao ResultadoDaGravacao(db::Database& banco, int escritas, const QString& jaGravado, const QVariantList& params);

// An event of the document that the authority registered, found where another request's answer
// was looked for, and what its owner's recording of it did.
struct EventoGravado {
    QString tpEvento;
    bool registrado = false;  // the company's event, registered by the authority (else a refusal)
    Gravacao gravacao = Gravacao::NaoGravada;
};
// The first answer found under the name of the waiting event request e (respostas: their paths)
// when it answers another event of the key: its type names another (the manifest's cancellation
// and closing answer under the same files). It is never e's, whatever e owes: a registration of
// the company's is recorded by registra as the event it registers (its type), a refusal ends the
// wait of that event's request still out; then it goes, charged to an earlier request e still
// owed an answer (a refusal, only when an earlier request of the event it names is owed its own:
// else neither e nor an earlier one could own it, and it is given to neither, kept with e's record
// to be shown). nullopt when the first answer is not another event's (e's own, an error report,
// an answer naming no type), and nothing is done; else the event, with its recording
// (NaoGravada for one not registered). A database error throws db::DbError and leaves the answer
// where it is, to be read again.
std::optional<EventoGravado> PoeDeLadoRespostaDeOutroEvento(db::Database& banco, const Entrega& e,
                                                            const QStringList& respostas, const QString& cnpj,
                                                            const std::function<Gravacao(const EventoLido&)>& registra);
// Whether an event's answer names another event type than tpEvento: it registers or refuses that
// event, never this one, and no window announces it as this one.
bool NomeiaOutroEvento(const QByteArray& resposta, const QString& tpEvento);
// What the clerk is told, in the window of the request whose wait goes on (esperado, its type), of
// such an event: what the authority registered and what was recorded, then that the wait goes on.
QStringList LinhasDoEventoGravado(const EventoGravado& gravado, const QString& esperado);

// Answers the request rules that the program's records of its CT-e and manifests decide (218,
// 222, 520, 609, 611, 686), from these owners: set before a transport request is checked.
void ConfereRegistros();

}  // namespace transporte

namespace mdfe {

// In the order of transporte::Fase.
enum class Estado { Digitacao, Aguardando, Autorizado, Encerrado, Cancelado };
using transporte::Acao;
using transporte::Permissao;
using transporte::EventoLido;
using transporte::Gravacao;

// The answer for a manifest in that state; eventoFora: the type of its event handed over and
// still unanswered ("" none).
Permissao Permite(Estado estado, Acao acao, const QString& eventoFora = {});

// The stored manifest's state read afresh, after what the monitor filed meanwhile is recorded
// (an authorisation, a cancellation, a closing); nullopt when no manifest is stored. Throws
// db::DbError.
std::optional<Estado> EstadoDoManifesto(db::Database& banco, const QString& serie, const QString& numero);
// The state of a manifest whose stored columns are these (as a write reads them under its
// lock); one not yet authorised waits while its own request is out (entregue: the owner's
// record of the hand-over holds it unanswered).
Estado EstadoGravado(const QString& ok, const QString& openc, bool entregue);
// The answer for the stored manifest; a manifest not stored is in typing.
Permissao PermiteManifesto(db::Database& banco, const QString& serie, const QString& numero, Acao acao);

// The state columns, written here only.
// The state a manifest begins in, written on the row that its number (the number box) or its
// first save (the header) adds: being keyed (ok "N").
void AbreManifesto(db::Recordset& novo);
// The authorisation's protocol where the manifest's authorisation of that emission is read
// (ArquivoDaAutorizacao), when it authorises this key for the company (of the invoices'
// database); "" otherwise, or when the company cannot be read.
QString ProtocoloAutorizado(const QDate& emissao, const QString& chave);
// Where the manifest's authorisation is read: its filed copy, else the answer that authorised it
// (the owner's copy of it, or the monitor's). "" for an invalid date or key.
QString ArquivoDaAutorizacao(const QDate& emissao, const QString& chave);
// Authorised: ok "S" in the header (a cancelled one stays cancelled) and in the number box,
// when the copy or answer (arquivo) holds this key's protocol authorising it. False when it does
// not or the number box has no row. With the digest of the request the transmission handed over
// (digestoPedido), a protocol that answers another request of the key records nothing.
bool RegistraAutorizacao(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                         const QString& arquivo, const QString& digestoPedido = {});
// Cancelled or closed, when the event (an answer or an archive) is this key's registered
// cancellation or closing. Cancelled on the event's day (else dia) with the first 50 characters
// of the justification (else the one typed); closed at the moment given. Each is recorded once:
// a manifest cancelled already (closed already, or cancelled) is left as it is (JaGravada, or
// NaoGravada for a closing of a cancelled manifest).
Gravacao RegistraCancelamento(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                              const EventoLido& evento, const QDate& dia, const QString& justificativa);
Gravacao RegistraEncerramento(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                              const EventoLido& evento, const QDateTime& quando);

// The manifests neither authorised nor cancelled whose authorised copy the monitor filed after
// the wait, or whose authorisation it left in the return folder without filing a copy, under the
// key stored or any other key a request of theirs went out under (with a series and number, that
// one). Returns how many were recorded.
int RegistraManifestosAutorizados(db::Database& banco, const QString& serie = {}, const QString& numero = {});
// A manifest's registered cancellation filed after its wait (looked for from its emission on).
// Whether the manifest is cancelled now.
bool RegistraCancelamentoArquivado(db::Database& banco, const QString& serie, const QString& numero,
                                   const QString& chave, const QDate& emissao);
int RegistraCancelamentosArquivados(db::Database& banco, const QDate& hoje);
// A manifest's registered closing filed after its wait (from its emission's month, and the
// closing date's when given). Whether the manifest is closed now.
bool RegistraEncerramentoArquivado(db::Database& banco, const QString& serie, const QString& numero,
                                   const QString& chave, const QDate& emissao, const QDate& encerramento = {});
// The same for every authorised manifest still open issued in the last year up to hoje.
int RegistraEncerramentosArquivados(db::Database& banco, const QDate& hoje);

// Every answer the monitor left after its wait was given up, recorded as the history records
// them before it lists the manifests: the authorisations, the events' answers (a refusal ends the
// event's wait) and the cancellations and closings filed in the year up to hoje. Throws
// db::DbError.
void RegistraRespostasArquivadas(db::Database& banco, const QDate& hoje);

// The company's manifests issued in the month of mes that the authority authorised (closed or
// cancelled since included), after every answer the owner can read is recorded
// (RegistraRespostasArquivadas): each with its filed signed copy ("" when authorised by its answer
// alone), then its cancellation or closing registered, with the archive the monitor filed of it
// in any month, else the owner's copy of the answer that registered it, else "" (lacking).
// Throws db::DbError.
QList<pacote::Autorizado> AutorizadosDoMes(db::Database& banco, const QDate& mes);

// The condition (on mdf) of the manifests still to be closed: authorised and not closed.
QString CondicaoPendenteEncerramento();
// The condition (on MdfCtrl) of the numbers taken whose manifest is not authorised yet: the
// queue of manifests to issue.
QString CondicaoNumeroAEmitir();

// Why the stored manifest may no longer be changed nor sent ("" when it may), read afresh.
QString MotivoManifestoFechado(db::Database& banco, const QString& serie, const QString& numero);

// A manifest of the company that carries a document, and its state.
struct Portador {
    QString serie, numero;
    Estado estado;
};
// The first manifest of the company (in series and number order) that carries a document of one of
// these keys and so holds it at the authority: waiting for its answer, or authorised, open or
// closed (the authority ties the document to a manifest from the manifest's authorisation until
// its cancellation; closing does not untie them). An empty key names none. Each manifest is read
// by its owner after what the monitor filed for it meanwhile is recorded. Throws db::DbError.
std::optional<Portador> ManifestoQueSegura(db::Database& dados, const QStringList& chaves);
// The same as stored, recording nothing: for a write that asks again under its lock. esquema names
// the manifests' database when it is attached to banco, another database's connection ("" when
// banco is the manifests' own).
std::optional<Portador> ManifestoGravadoQueSegura(db::Database& banco, const QStringList& chaves,
                                                  const QString& esquema = {});

// Asks as PermiteManifesto does, then again inside one write transaction of the manifests'
// database in which entrega (writing the request into the monitor's folder; true once written)
// runs only when the action is still allowed: no other workstation records an outcome of the
// manifest between the answer and the hand-over. The request is recorded as handed over
// (registro: its key, kind and digest) in the same transaction, before entrega runs: a record
// that cannot be written hands nothing over, and a request not written (entrega false) leaves
// no record. A registro without a key is a
// recovery that asks again for the outcome of a request already out: nothing is recorded, and
// that request's wait does not refuse it. Returns the answer (allowed: entrega ran). entrega's
// exceptions roll back and pass on. Throws db::DbError.
Permissao EntregaSePermitida(const db::DatabasePtr& dados, const QString& serie, const QString& numero, Acao acao,
                             const transporte::Entrega& registro, const std::function<bool()>& entrega);

// What ends a request's wait without an outcome to record, from its answer (evento: the kind as
// the record names it): a refusal (the status of the answer; "" the monitor's error report)
// ends it; a duplicate (transporte::StatusRegistrado) or an accepting status leaves it to the
// protocol's recording. Throws db::DbError.
void RegistraRespostaSemDesfecho(db::Database& banco, const QString& chave, const QString& evento,
                                 const QString& status);
// The status query's answer (arquivo) for the company's manifest of that key: an authorisation
// is recorded from its protocol; "not at the authority" (217) ends the wait of its request, unless
// the monitor still holds it. The events it lists are the authority's: a cancellation or closing
// registered is recorded, and an event request still out that the authorised manifest does not
// list ends its wait once the monitor no longer holds it. Whether anything was recorded. Throws
// db::DbError.
bool RegistraConsultaSituacao(db::Database& banco, const QString& chave, const QString& arquivo);
// The manifests' event requests still out (of every key, or of one) whose answer the monitor left
// after their wait was given up: a registered event (its archive, or the answer naming its type and
// sequence) is recorded; a refusal naming them ends their wait. Read wherever answers are read (the
// state's reading, the lists, the start). Returns how many waits ended. Throws db::DbError.
int RegistraEventosRespondidos(db::Database& banco);
int RegistraEventosRespondidos(db::Database& banco, const QString& chave);
// The request of the manifest still waiting for its answer, as handed over (nullopt none).
// Throws db::DbError.
std::optional<transporte::Entrega> PedidoPendente(db::Database& banco, const QString& chave);
// The answers found under the name of the manifest's event request of that kind still out that
// are not its own (the cancellation and the closing answer under the same files, K-eve.xml and
// K-eve.err): one that answers the other event is that event's, a registration recorded as the
// event it registers (transporte::PoeDeLadoRespostaDeOutroEvento; gravados, when given, receives
// each); and while the request owes earlier requests of its name their answers
// (transporte::Entrega::anteriores), the answer found first is theirs: deleted and charged
// (transporte::DescartaRespostaAnterior), for as many as are owed. A registration of the
// request's own event stands. Whether any went: its wait goes on. Throws db::DbError.
bool DescartaRespostaAnterior(db::Database& banco, const QString& chave, const QString& evento,
                              QList<transporte::EventoGravado>* gravados = nullptr);
// The manifest's transmission wait found the monitor's error report at relatorio under the key,
// whole: whether it is another request's (transporte::PoeDeLadoRelatorioDoDocumento: given to
// neither while the manifest's request waiting owes an earlier request of the key its answer), and
// the wait goes on. Throws db::DbError.
bool DescartaRelatorioAnterior(db::Database& banco, const QString& chave, const QString& relatorio);
// The same for the manifest's answer found whole at resposta under the key: whose it is, as
// transporte::PoeDeLadoRespostaDoDocumento tells it (digestoPedido: the digest the wait holds).
// Throws db::DbError.
transporte::DonoDaResposta DonoDaRespostaDoEnvio(db::Database& banco, const QString& chave, const QString& resposta,
                                                 const QString& digestoPedido = {});

// What lies under the name of the manifest's events (the answer and the error report both events
// leave, K-eve.xml and K-eve.err) when one of them is handed over, read as
// transporte::LeRespostasNaEntrega reads it: with grava (before the hand-over's lock, no event
// request of the key out), the company's registration of either event recorded as the event its
// type names and removed; without it (under the lock), an error report or a refusal put aside, a
// registration left for the wait. An answer still being written stays. Throws db::DbError.
nfe::estado::LidasNaEntrega LeRespostasNaEntrega(db::Database& banco, const QString& chave, bool grava);

// The manifests' requests still waiting for the authority (the manifests' and their events'),
// after what the monitor filed for them is recorded, as the cache cleaning keeps their files.
// Throws db::DbError.
QList<transporte::PedidoAguardando> PedidosAguardando(db::Database& banco);

// Whether an NF-e may go into a manifest: the company's own NF-e (its key under the company's
// CNPJ) cancelled, denied or voided is refused (677); another issuer's is left to the authority.
Permissao PermiteNfeNoManifesto(db::Database& dados, const QString& chave);
// Whether the documents the stored manifest carries may still go with it, as their owners answer
// now (an NF-e cancelled after its "Incluir", a CT-e cancelled): the first refusal, naming the key.
Permissao PermiteDocumentosDoManifesto(db::Database& dados, const QString& serie, const QString& numero);

}  // namespace mdfe
