// The state of a transport document (CT-e): the only writer of its state columns (cte ok, dtc,
// hrc, motc, NmUsuC), recording an outcome only from this key's protocol or registered event
// (transporte::StatusDoProtocolo, transporte::EventoDaEmpresa), and the answer to whether an
// action is allowed in a state.
#pragma once

#include "transport/estado_mdfe.h"

#include <QDate>
#include <QStringList>

#include <functional>

namespace cte {

enum class Estado { Digitacao, Aguardando, Autorizado, Cancelado };
using transporte::Acao;
using transporte::Permissao;
using transporte::EventoLido;
using transporte::Gravacao;

// eventoFora: the type of the CT-e's event handed over and still unanswered ("" none).
Permissao Permite(Estado estado, Acao acao, const QString& eventoFora = {});

// The stored CT-e's state read afresh, after an authorisation or a cancellation the monitor filed
// meanwhile is recorded; nullopt when none is stored. Throws db::DbError.
std::optional<Estado> EstadoDoConhecimento(db::Database& banco, const QString& serie, const QString& numero);
// The state of a CT-e whose stored columns are these (as a write reads them under its lock); one
// neither authorised nor cancelled waits while its own request is out (entregue: the owner's
// record of the hand-over holds it unanswered).
Estado EstadoGravado(const QString& ok, bool entregue);
// The answer for the stored CT-e; a CT-e not stored is in typing. A CT-e that a manifest of the
// company carries is not cancelled while the manifest is authorised (open or closed) or waiting
// for the authority's answer: only once the manifest is cancelled (or was never sent).
Permissao PermiteConhecimento(db::Database& banco, const QString& serie, const QString& numero, Acao acao);
// Asks as PermiteConhecimento does, then again inside one write transaction holding the CT-e's
// database and the manifests', in which entrega (writing the request into the monitor's folder;
// true once written) runs only when the action is still allowed: no other workstation records the
// CT-e's outcome, or that of a manifest carrying it, between the answer and the hand-over. A
// request is recorded as handed over (registro) in the same transaction, before entrega runs: a
// record that cannot be written hands nothing over, and a request not written leaves no record.
// Returns the answer (allowed: entrega ran). entrega's exceptions roll back and pass on. Throws db::DbError.
Permissao EntregaSePermitida(const QString& serie, const QString& numero, Acao acao,
                             const transporte::Entrega& registro, const std::function<bool()>& entrega);

// The request of the CT-e still waiting for its answer, as handed over (nullopt none). Throws
// db::DbError.
std::optional<transporte::Entrega> PedidoPendente(db::Database& banco, const QString& chave);
// While the CT-e's event request of that kind still out owes earlier requests of its name their
// answers (transporte::Entrega::anteriores: the cancellation's K-eve.xml and K-eve.err, a letter's
// those of its sequence), the answer found first is theirs: deleted and charged
// (transporte::DescartaRespostaAnterior), for as many as are owed. A registration stands. Whether
// any went: its wait goes on. Throws db::DbError.
// A letter's registration lying there while an earlier request of the sequence is owed its
// answer is that request's: the letter is kept with the text the authority registered, read from
// the monitor's archive of it (the answer does not carry it), and the registration goes, charged
// to it (carta, when given: Gravada); without the archive it stays, unrecorded, for the status
// query to tell the text (Fica).
enum class CartaAnterior { Nenhuma, Gravada, Fica };
// The CT-e's transmission wait found the monitor's error report at relatorio under the key, whole:
// whether it is another request's (transporte::PoeDeLadoRelatorioDoDocumento: given to neither
// while the CT-e request waiting owes an earlier request of the key its answer), and the wait goes
// on. Throws db::DbError.
bool DescartaRelatorioAnterior(db::Database& banco, const QString& chave, const QString& relatorio);
// The same for the CT-e's answer found whole at resposta under the key: whose it is, as
// transporte::PoeDeLadoRespostaDoDocumento tells it (digestoPedido: the digest the wait holds).
// Throws db::DbError.
transporte::DonoDaResposta DonoDaRespostaDoEnvio(db::Database& banco, const QString& chave, const QString& resposta,
                                                 const QString& digestoPedido = {});
bool DescartaRespostaAnterior(db::Database& banco, const QString& chave, const QString& evento,
                              CartaAnterior* carta = nullptr);
// What lies under the name of the CT-e's event of that kind (the cancellation's K-eve.xml and
// K-eve.err; letter seq's answer and error report) when one is handed over, read as
// transporte::LeRespostasNaEntrega reads it: with grava (before the hand-over's lock; nothing is
// read while a request of the name waits), the company's registration of that event recorded (the
// CT-e cancelled; the letter kept with the text of the monitor's archive of it, which stays
// without the archive: the status query tells the text) and removed; without it (under the
// lock), an error report or a refusal put aside, a registration left for the wait. An answer
// still being written stays. Throws db::DbError.
nfe::estado::LidasNaEntrega LeRespostasNaEntrega(db::Database& banco, const QString& chave, const QString& evento,
                                                 int seq, bool grava);
// What ends a request's wait without an outcome to record, as mdfe::RegistraRespostaSemDesfecho
// says. Throws db::DbError.
void RegistraRespostaSemDesfecho(db::Database& banco, const QString& chave, const QString& evento,
                                 const QString& status);
// A letter's answer (status; "" the monitor's error report): registered or refused, the letter's
// wait ends, as a later letter then takes the next sequence. Throws db::DbError.
void RegistraRespostaCarta(db::Database& banco, const QString& chave, const QString& status);
// An event's answer as the monitor left it (retEventoCTe), for the request of that type (evento)
// still out: read only when it answers that request (this key, type and sequence, the company's
// CNPJ and environment). A letter's wait ends whatever the status; a cancellation's when refused
// (registered, it ends with its recording). Throws db::DbError.
void RegistraRespostaEvento(db::Database& banco, const QString& chave, const QString& evento, const QByteArray& resposta);
// The status query's answer for the company's CT-e of that key: an authorisation is recorded
// from its protocol; "not at the authority" (217) ends the wait of its request, unless the monitor
// still holds it. The events it lists are the authority's: a registered cancellation is recorded,
// a letter registered ends its wait, and an event request still out that the authorised CT-e does
// not list ends its wait once the monitor no longer holds it. Throws db::DbError.
bool RegistraConsultaSituacao(db::Database& banco, const QString& chave, const QString& arquivo);
// The CT-e's event requests still out (of every key, or of one) whose answer the monitor left
// after their wait was given up: a registered event (its archive, or the answer naming its type
// and sequence) is recorded; a refusal naming them ends their wait. Read wherever answers are read
// (the state's reading, the list, the start). Returns how many waits ended. Throws db::DbError.
int RegistraEventosRespondidos(db::Database& banco);
int RegistraEventosRespondidos(db::Database& banco, const QString& chave);
// A key of the company's own CT-e number (its CNPJ, model 57, series and number) the CT-e went out
// under and left: the CT-e is not stored under it and the authority authorised the number under
// another key, the key returned ("" otherwise). Throws db::DbError.
QString ChaveAutorizadaEmOutra(db::Database& banco, const QString& chave);
// The refusal of such a key as the CT-e complemented, naming the key to carry.
QString RecusaComplementoSobOutraChave(const QString& chave, const QString& autorizada);
// Whether the CT-e of that key may go into a manifest: the company's own CT-e kept here travels
// only authorised (the CT-e has no contingency): cancelled it is refused (673), being keyed or
// waiting for the authority's answer too, and under a key of its number that the authority did
// not authorise (the key to carry named); another issuer's is left to the authority.
Permissao PermiteCteNoManifesto(db::Database& banco, const QString& chave);
// Why the stored CT-e may no longer be changed nor sent ("" when it may).
QString MotivoCteFechado(db::Database& banco, const QString& serie, const QString& numero);

// The condition (on cte) of the CT-e in that state as the list filters them; being keyed and
// waiting are one: neither authorised nor cancelled.
QString CondicaoSituacao(Estado estado);

// Whether that file (named <key>-...) holds this company's authorisation of the CT-e it is named
// after: this key's protocol, of the company's environment, with an accepting status.
bool XmlAutorizadoExiste(const QString& caminho);
// The authorisation's protocol (nProt) where the CT-e's authorisation of that emission is read
// (ArquivoDaAutorizacao), when it authorises this key for the company; "" otherwise.
QString ProtocoloAutorizado(const QDate& emissao, const QString& chave);
// Where the CT-e's authorisation is read: its filed copy, else the answer that authorised it (the
// owner's copy of it, or the monitor's). "" for an invalid date or key.
QString ArquivoDaAutorizacao(const QDate& emissao, const QString& chave);

// The state a CT-e begins in, written on the row that its number or its first save adds: being
// keyed (ok "P").
void AbreConhecimento(db::Recordset& novo);

// Authorised (ok "A"; a cancelled CT-e stays cancelled) when arquivo, a copy or answer, holds
// this key's protocol authorising it. True when recorded. With the digest of the request the
// transmission handed over (digestoPedido), a protocol that answers another request of the key
// records nothing.
bool RegistraAutorizacao(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                         const QString& arquivo, const QString& digestoPedido = {});
// Cancelled at that moment by the user with the first 50 characters of the reason, when the event
// (answer or archive) is this key's registered cancellation; once: a CT-e cancelled already keeps
// the moment, reason and user of its first recording (JaGravada).
Gravacao RegistraCancelamento(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                          const transporte::EventoLido& evento, const QDateTime& quando, const QString& motivo,
                          const QString& usuario);

// The CT-e neither authorised nor cancelled whose authorised copy the monitor filed after their
// wait, or whose authorisation it left in the return folder without filing a copy, under the key
// stored or any other key a request of theirs went out under (with a series and number, that
// one). Returns how many were recorded.
int RegistraAutorizadosArquivados(db::Database& banco, const QString& serie = {}, const QString& numero = {});
// The CT-e still authorised issued in the last year up to hoje whose registered cancellation was
// filed after its wait, recorded on the event's day and hour with the justification sent.
int RegistraCancelamentosArquivados(db::Database& banco, const QDate& hoje);

// Every answer the monitor filed after its wait was given up, recorded as the CT-e list records
// them before it shows the CT-e: the authorisations, the events' answers (a refusal ends the
// event's wait) and the cancellations registered of the CT-e issued in the year up to hoje.
void RegistraRespostasArquivadas(db::Database& banco, const QDate& hoje);

// The company's CT-e authorised (a cancelled one is not) whose issue day (dte, the dhEmi they
// carry, the day a fiscal file declares a CT-e under) falls between the two days, both included,
// after every answer the monitor filed meanwhile is recorded (RegistraRespostasArquivadas): "série/número" of each in
// the order of the day and the number, their count and the sum of their services' values
// (vTPrest). Throws db::DbError.
struct Autorizados {
    QStringList documentos;
    int quantidade = 0;
    double valor = 0;
};
Autorizados AutorizadosEmitidosEntre(db::Database& banco, const QDate& inicio, const QDate& fim);

// The company's CT-e issued in the month of mes that the authority authorised (cancelled since
// included), after every answer the owner can read is recorded (RegistraRespostasArquivadas):
// each with its filed signed copy ("" when authorised by its answer alone), and after a cancelled
// one its cancellation when the monitor filed its event nowhere: with the owner's copy of the
// answer that registered it, else "" (lacking). Throws db::DbError.
QList<pacote::Autorizado> AutorizadosDoMes(db::Database& banco, const QDate& mes);

// The CT-e's requests still waiting for the authority (the CT-e's and their events'), after what
// the monitor filed for them is recorded, as the cache cleaning keeps their files. Throws
// db::DbError.
QList<transporte::PedidoAguardando> PedidosAguardando(db::Database& banco);
}  // namespace cte
