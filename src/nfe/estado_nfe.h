// The NF-e's state and its only writer. A number's state is read from its invoice row and from
// what the signing monitor still holds of it; whether the clerk may do something to it is
// answered here, in the clerk's words with the authority's rule where the authority has one;
// and the state columns (nf_dados: ok, processada, st, tpems, idnf; nf_controle: ok, cdcli,
// nmcli) are written only by the recorders below. An outcome is recorded only from what a
// protocol of one of the number's own keys says: that key, the company's CNPJ in it, the
// company's environment, and an accepting or denying status. The stock the items took moves
// with the state, in the same transaction, once; so do the requisitions, the cash-book entry
// and the orders an invoice that bills nothing (denied, cancelled) held (vinculos_nota.h).
//
// Widgets never reach this module: windows, imports, command-line tools and the start ask it.
#pragma once

#include "invoice/estoque_item.h"
#include "invoice/numeracao_nota.h"
#include "nfe/entregas_nfe.h"
#include "nfe/pacote_mes.h"
#include "nfe/registro_emissao.h"
#include "platform/db.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace nfe::estado {

// What the owner gathers from the routines that came before it.
using nfe::AvisoArquivosIlegiveis;
using nfe::ChavesDaNota;
using nfe::CondicaoNotaPendente;
using nfe::MesesDaNota;
using nfe::StatusAutorizada;
using nfe::StatusDenegada;
using nfe::StatusProtocoloArquivado;

enum class Estado {
    SemNota,         // no invoice stored under the number
    EmDigitacao,     // being keyed: never handed over, or its request refused and withdrawn
    Aguardando,      // handed over: its request with the monitor or the authority (105)
    EmContingencia,  // handed over in contingency: signed, DANFE valid, not yet transmitted
    Autorizada,
    Denegada,
    Cancelada,
    Inutilizada,
};
inline constexpr Estado kEstados[] = {Estado::SemNota,    Estado::EmDigitacao, Estado::Aguardando,
                                      Estado::EmContingencia, Estado::Autorizada, Estado::Denegada,
                                      Estado::Cancelada,  Estado::Inutilizada};

enum class Acao {
    Editar,            // change any field of the invoice or its items
    Enviar,            // write the request and hand it over
    Reenviar,          // hand the same request over again (after a refusal, or a contingency)
    Imprimir,          // the DANFE
    Cancelar,          // the cancellation event
    CartaCorrecao,     // the correction letter event
    Inutilizar,        // void the number
    IncluirManifesto,  // carry it in an MDF-e
    IncluirGnre,       // keep a GNRE guide for it
    LiberarPedido,     // release its order to be billed again ("nota não emitida")
    ConfirmarManual,   // confirm its authorisation by hand from the authorised XML
};
inline constexpr Acao kAcoes[] = {Acao::Editar,       Acao::Enviar,        Acao::Reenviar,         Acao::Imprimir,
                                  Acao::Cancelar,     Acao::CartaCorrecao, Acao::Inutilizar,       Acao::IncluirManifesto,
                                  Acao::IncluirGnre,  Acao::LiberarPedido, Acao::ConfirmarManual};

// The installation's invoice layout: the first two characters of nf.ini's last line ("00" NF-e,
// "01"/"02" paper; "" without the file). Read afresh: no window has to have been opened first.
QString LayoutInstalado();
// The same; nullopt when nf.ini is missing or cannot be read (a share out of reach).
std::optional<QString> LayoutLido();
// The installation keeps paper invoices, which wait for no answer: the clerk may always change
// them and close them by hand. Only nf.ini read says so: a file that cannot be read is no paper.
bool NotaEmPapel();
// The invoice of that number is a paper one: the installation keeps paper invoices and its row
// is no NF-e (a row with an NF-e key and the authority's status is one whatever nf.ini says).
bool NotaEmPapel(const db::DatabasePtr& banco, const QString& serie, const QString& numero);
// What the clerk is told when nf.ini cannot be read ("" when it can).
QString AvisoNfIniIlegivel();

QString NomeEstado(Estado e);  // "autorizada", "denegada"... as the clerk reads it
QString NomeAcao(Acao a);      // "carta de correção"...

struct Resposta {
    bool permitida = true;
    QString recusa;  // the refusal in the clerk's words, the rule's number in it ("" when allowed)
    int regra = 0;   // the authority's rule refusing it (0: none, or the program's own)
    explicit operator bool() const { return permitida; }
};
Resposta Permite(Estado estado, Acao acao);

// A number as the owner sees it.
struct Situacao {
    Estado estado = Estado::SemNota;
    QString serie, numero;  // numero as the invoice row stores it
    QString chave;          // the key stored on the invoice
    QString status;         // st as recorded
    QString idnf;           // the authorised XML's name as recorded
    QVariant dte;
    int tpems = 0;
    // Requests of the number still out (the owners' record of their hand-overs): its voiding (the
    // number then reads waiting), the cancellation (a letter's sequence out: cce::SequenciaFora).
    bool inutilizacaoFora = false;
    bool cancelamentoFora = false;
};

// Permite for a number as read, with the requests it has out: a voiding out refuses the NF-e of
// the number (206) but not the same voiding again, a cancellation out a second one (573).
Resposta PermiteSituacao(const Situacao& s, Acao acao);

// The number's state from its stored row and the owners' record of its hand-overs: an NF-e
// request, or the voiding of the number, handed over and not answered reads waiting, wherever
// the monitor keeps its file (a request still in the send folder or in processing under any of
// its keys reads waiting too). Writes nothing. Throws db::DbError.
Situacao LeSituacao(const db::DatabasePtr& banco, const QString& serie, const QString& numero);
// The same after recording an answer the monitor filed meanwhile under any of its keys.
Situacao SituacaoAtual(const db::DatabasePtr& banco, const QString& serie, const QString& numero);
// Every outcome the monitor filed and no one recorded yet (authorisations, denials, and the
// cancellations registered after their wait, filed or answered in the return folder for a request
// still out: cancelamento::RegistraCancelamentoRespondido), as the start records them: for the
// readers that declare or list the invoices. Returns how many were recorded. Throws db::DbError.
int RegistraDesfechosPendentes(const db::DatabasePtr& banco, QStringList* ilegiveis = nullptr);
// Permite for the number's current state.
Resposta PermiteNota(const db::DatabasePtr& banco, const QString& serie, const QString& numero, Acao acao);

// The company's invoice written under that key (any key its number had): series and number.
// nullopt for a key the company never wrote (another issuer's, a mistyped one).
struct NumeroNota {
    QString serie, numero;
};
std::optional<NumeroNota> NumeroDaChave(const db::DatabasePtr& banco, const QString& chave);
// Permite for the invoice of that key, in its current state. A key of no invoice of the company
// (another issuer's NF-e carried or paid for) is not the owner's to judge: allowed.
Resposta PermiteChave(const db::DatabasePtr& banco, const QString& chave, Acao acao);

// SQL condition on nf_dados (alias: "" or a table alias followed by nothing, e.g. "d") holding the
// rows recorded in that settled state: Autorizada, Denegada, Cancelada, Inutilizada; for the
// others, the rows not settled.
QString CondicaoEstado(Estado estado, const QString& alias = {});

// ---- The month's package ---------------------------------------------------------------------

// The company's NF-e issued in the month of mes (by emission day, through the index on it) that
// the authority authorised, those cancelled since included, after the outcomes the monitor filed
// meanwhile are recorded: each with the signed copy the monitor filed for its key (in a month of
// the invoice, nfe::MesesDaNota), "" when it is authorised by its answer alone; and, after it,
// each cancellation whose event the monitor filed nowhere (registered by its answer alone: the
// event filed is in the package of the month it was filed under), with the owner's copy of the
// whole event (pacote::CopiasNasPastas::EventoDoPacote), "" without one: the package names it as
// lacking its file. Throws db::DbError.
QList<pacote::Autorizado> AutorizadasDoMes(const db::DatabasePtr& banco, const QDate& mes);
// Creates the index on the emission day in an older data file. Throws db::DbError.
void GaranteIndiceEmissao(db::Database& banco);

// ---- Keys -----------------------------------------------------------------------------------

// Keeps a key the number was written under (a new emission date gives it another key). Empty and
// invalid keys are not kept. Throws db::DbError.
void GuardaChave(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& chave);
// Every key the number was written under: the stored one first, then the kept ones, each with its
// contingency twin (ChavesDaNota), each once.
QStringList ChavesDoNumero(const db::DatabasePtr& banco, const QString& serie, const QString& numero);
// The month folders where the monitor may have filed the number's answers, for all its keys.
QStringList MesesDoNumero(const db::DatabasePtr& banco, const QString& serie, const QString& numero);
// Whether the monitor holds a request of one of the keys in its send or processing folders.
bool NaMaoDoMonitor(const QStringList& chaves);
// Creates the table of kept keys in an older data file. Throws db::DbError.
void GaranteTabelaChaves(db::Database& banco);

// ---- Protocols ------------------------------------------------------------------------------

struct Protocolo {
    QString chave;    // the key it answers
    QString status;   // cStat
    QString tpAmb;    // "1" production, "2" homologation
    QString arquivo;  // the file name it was read from ("" for an answer read from memory)
    QString digVal;   // the digest of the request it answers, as the authority echoes it ("" none)
    QString nProt;    // the protocol's number ("" none)
    QString dhRecbto; // the moment the authority received the request, as it wrote it
    bool autorizada() const { return StatusAutorizada(status); }
    bool denegada() const { return StatusDenegada(status); }
};
// The protocol (infProt) of one of chaves in the XML: its status and environment. nullopt when
// the text is no XML, or holds no protocol of those keys with a three-digit status.
std::optional<Protocolo> LeProtocolo(const QByteArray& xml, const QStringList& chaves,
                                     const QString& elementoChave = QStringLiteral("chNFe"));
std::optional<Protocolo> LeProtocoloArquivado(const QString& caminho, const QStringList& chaves,
                                              const QString& elementoChave = QStringLiteral("chNFe"));
// Why the protocol is not the company's outcome to record ("" when it is): a key issued under
// another CNPJ than the company's, an environment other than the company's (ambiente.ini), a
// status that neither authorises nor denies.
QString RecusaProtocolo(db::Database& banco, const Protocolo& p);
// Why an answer under chave in the environment tpAmb is not the company's ("" when it is): a key
// issued under another CNPJ than the company's, an environment other than the company's.
QString RecusaEmpresa(db::Database& banco, const QString& chave, const QString& tpAmb);

// Whether the protocol answers the request whose signed content carries digestoPedido (its
// DigestValue): the authority echoes that digest in digVal. A monitor may give a later request of
// a key the batch number of an earlier one, whose answer then comes under it. nullopt when either
// side has no digest (older monitors' files): it cannot be told.
std::optional<bool> ProtocoloDoPedido(const Protocolo& p, const QString& digestoPedido);

// An answer the monitor filed for the number: its path and the protocol it holds.
struct ArquivoDesfecho {
    QString caminho;
    Protocolo protocolo;
};
// The final answer filed for one of the number's keys in one of its months, as the answer itself
// says: an authorised XML whose protocol authorises or denies it, else a denied copy whose
// protocol denies it; only this company's, in its environment. Files there that do not read as
// such are added to ilegiveis. Else the authority's result the monitor left in the return folder
// for a request of one of the keys (nfe::RespostasEmissao) when it authorises or denies that
// key: a monitor may answer and file no copy. nullopt when none is found. Throws db::DbError.
std::optional<ArquivoDesfecho> ProcuraDesfecho(const db::DatabasePtr& banco, const QString& serie,
                                               const QString& numero, QStringList* ilegiveis = nullptr);

// ---- Recorders: the only writers of the state columns ----------------------------------------

// The numbering row's customer as the invoice window holds it; without it the invoice's own.
struct Cliente {
    QVariant cdcli;
    QString nmcli;
};

struct Registro {
    bool gravado = false;            // the outcome was written now
    bool notaEncontrada = false;
    bool controleEncontrado = false;
    Estado estado = Estado::SemNota; // the number's state afterwards
    std::optional<Protocolo> protocolo;
    QString recusa;                  // why nothing was written ("" when written or already so)
    // What recording the outcome of a request whose wait had been ended put back on the invoice
    // (to what the authority answered) and which later requests of the number it ended, in the
    // clerk's words ("" when nothing): also kept for the windows to tell (AvisosNaoMostrados).
    QString aviso;
};

// Records the authorisation or denial the protocol in arquivo (an authorised XML, a denied copy,
// a result or status-query answer) gives for one of the number's keys. The invoice then carries
// the key answered. Nothing is written for a file that is missing, empty, cut short, another
// key's, another company's, another environment's or a refusal, nor for a number already
// settled (an outcome recorded twice changes nothing: the stock comes back once). Database
// errors are thrown (db::DbError) with nothing written.
Registro RegistraProtocolo(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                           const QString& arquivo, const std::optional<Cliente>& cliente = std::nullopt);
// The same from an answer already read (the follow-up's result, deleted once read). With the
// digest of the request the follow-up handed over, an answer that ProtocoloDoPedido tells is
// another request's records nothing (recusa says so).
Registro RegistraProtocoloLido(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                               const QByteArray& xml, const QString& nomeArquivo,
                               const std::optional<Cliente>& cliente = std::nullopt,
                               const QString& digestoPedido = {});

// The notices of the recorders not yet shown to the clerk (an invoice put back to what the
// authority answered after its wait was ended, the later requests this ended), oldest first;
// once returned they are marked shown. Throws db::DbError.
QStringList AvisosNaoMostrados(const db::DatabasePtr& banco);
// Creates the table of the notices in an older data file. Throws db::DbError.
void GaranteTabelaAvisos(db::Database& banco);
// An answer of the authority that registers an event (documento: "NF-e", "CT-e", "MDF-e"; evento:
// "cancelamento", "encerramento") of the document of that series, number and key, read where no
// wait was reading it, and stating no day the authority registered it: a day is never taken from
// this machine's clock, so nothing is recorded from it. The clerk is told once for that answer
// (its file's name, caminho), labelled, kept with the notices the windows tell; the document's
// status query, whose answer carries the authority's record of the event, records it. Throws
// db::DbError.
void AvisaRespostaSemDia(db::Database& banco, const QString& documento, const QString& evento, const QString& serie,
                         const QString& numero, const QString& chave, const QString& caminho);
// Keeps texto with the notices the windows tell, for the document of that series, number and key
// (or the voiding's identifier), unless the same text is kept for that key already: told once,
// however many runs find again what it tells. Nothing for an empty key. Throws db::DbError.
void AvisaUmaVez(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                 const QString& texto);

// The marks a hand-over wrote, to be put back when the request cannot be written.
struct MarcasEntrega {
    QString serie, numero;
    QVariant tpems, processada;
    QString chaveAntes, chave;
    bool registrada = false;  // the hand-over's record was written with them
    qint64 entrega = 0;       // that record
    QList<qint64> encerradas; // the requests it closed as sent again
    // What earlier requests of the key left in the return folder, read at the hand-over (those
    // still being written are left for the wait): removed once the request is written
    // (RetiraRespostasLidas). Of them, the answers (error reports, results) charged to the
    // earlier requests still owed one: cobradas of them. Each answer's text (its start, as read:
    // textos, one for each of respostas) is kept with the earlier request it names, or the latest
    // earlier request of the key (DonoDaRespostaNaEntrega), for the request's wait to show once.
    QList<RespostaVista> lidas;
    QStringList respostas;
    QList<QByteArray> textos;
    int cobradas = 0;
};
// The request of the number leaves for the monitor: emission form (1 normal, 2 contingency),
// not yet settled (processada "N"), the key the request carries (kept with the others). The
// number's state is read again inside the write's transaction, so that an outcome another
// workstation recorded after the caller asked (a voiding, an authorisation) is never marked over:
// only a number being keyed, or signed in contingency, leaves (one still with the monitor too,
// for the retrieval of an NF-e in processing, recuperacao). The digest of the request, when
// given, is kept with its record in the same transaction. Throws db::DbError, or returns
// nullopt when the number has no invoice row or may not leave (the refusal in recusa).
std::optional<MarcasEntrega> RegistraEntrega(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                             int tpems, const QString& chave, QString* recusa = nullptr,
                                             bool recuperacao = false, const QString& digesto = {});
// Puts back what RegistraEntrega wrote (the request never left).
void DesfazEntrega(const db::DatabasePtr& banco, const MarcasEntrega& m);
// Once the request is written: removes what its hand-over read under the key (MarcasEntrega::
// lidas). One rewritten since (a new answer) stays for the wait; an answer that cannot be removed
// stays too, its charge and its kept text given back, so that the wait reads it as the earlier
// request's. Returns
// the paths that could not be removed. Throws db::DbError.
QStringList RetiraRespostasLidas(const db::DatabasePtr& banco, const MarcasEntrega& m);

// An earlier request's error report read in the wait of the NF-e request e (RelatorioDaEmissao
// says whose; lido: the file as it was seen before it was read): charged to the answer owed first,
// the request it names ended as answered (its own answer read: nothing more is owed to it), the
// charge committed before the file goes (RetiraRespostaLida). A report written anew under the name
// since it was read stays for the wait. One that cannot be removed takes its charge back and is
// read again: false. texto, the start of what was read, is kept with the request it names (else
// the latest earlier request of the key), as shown: the wait shows it itself. Throws db::DbError.
bool PoeDeLadoRelatorioAnterior(const db::DatabasePtr& banco, const Entrega& e, const DonoDoRelatorio& d,
                                const RespostaVista& lido, const QByteArray& texto = {});

// The copy of the invoice that nf_cancelada keeps (from the cancellation window's boxes).
struct CopiaCancelada {
    QString serie, nfnr, motivo;
    QDate dte;
    QString cdcli, nmcli, cpf, rg, rua, nr, bairro, cidade, uf, cep, fone;
};
enum class Cancelamento { Gravado, NaoEncontrada, JaCancelada };
struct GravacaoCancelamento {
    Cancelamento registro = Cancelamento::NaoEncontrada;
    QStringList semProduto;  // codes of product items whose product is missing, one per item
};
// A cancellation registered by the authority, in one transaction: nf_dados motivo and ok = "C";
// for each product item ("P") that moved stock, the movement that gives back exactly what its
// save took (its stored unit factor and its operation's direction) into the register its save
// used; a new nf_cancelada row dated dia. With the external product base its file is attached
// to the dados.mdb connection for the while, so that one commit writes both files or neither:
// the invoice is never "C" without its stock back, nor the stock back twice. A header missing
// or already "C" changes nothing. Database errors are thrown (db::DbError) after everything is
// rolled back; another workstation's short writes are waited for.
GravacaoCancelamento RegistraCancelamento(db::Database& dados, const saida::CadastroProdutos& cadastro,
                                          const CopiaCancelada& copia, const QDate& dia);

// ---- Recorders of a number's opening and of what the clerk does by hand -----------------------

// Takes the next number of the series for a new invoice: its numbering row open (ok "N"), no
// customer yet (cdcli 0), the status text given (nmcli), held by this program. Returns the
// number. Throws db::DbError when the box cannot be written (after the retries).
qint64 AbreNumero(const db::DatabasePtr& banco, const saida::NovoNumero& dados);

// Shows on the numbering row of a number still open what is being done with it (nmcli:
// "Aguardando...", "Editada... emitindo...."); a row no longer open keeps what its outcome wrote.
// Throws db::DbError.
void MarcaNumero(db::Database& banco, const QString& serie, const QString& numero, const QString& texto);

// The invoice header saved by the invoice window or the mirror import, asked right before the
// header is written and inside the writer's own transaction, so that no outcome recorded by
// another workstation can come between: the invoice row is added when there is none, in the state
// being keyed (ok "N"), and an existing one still being keyed is marked so again. Returns the
// refusal, nothing written, for an NF-e that can no longer be changed (handed over, or an outcome
// recorded); "" when the header may be written. A paper invoice is always reopened. Throws
// db::DbError.
QString RegistraDigitacao(const db::DatabasePtr& banco, const QString& serie, const QString& numero);

// What the manual confirmation marks processed (ok "S") without any answer of the authority.
enum class Confirmada { Numeracao, Nota };
// Records the clerk's manual confirmation of the number, on its numbering row or on its invoice
// row, when it may still be confirmed so (never an NF-e handed over or settled: its real outcome
// would never be recorded), read again inside the write's transaction. Returns the refusal ("" when
// written). Throws db::DbError.
QString RegistraConfirmacaoManual(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                  Confirmada qual);

// A paper invoice (no NF-e) saved in the invoice window is settled at once: issued normally,
// processed, no key ("NT"); its numbering row closed under the window's customer. A row that is an
// NF-e (NotaEmPapel) is left as it is: returns the refusal ("" when written). Throws db::DbError.
QString RegistraNotaSemNfe(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                        const Cliente& cliente);

}  // namespace nfe::estado
