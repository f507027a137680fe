// The NF-e cancellation (event 110111) without its window: the names of the request, its
// answers and archives in the signing monitor's folders, the checks of the clerk's entries,
// the request's lines, the reading of the answer, and the recording of a confirmed
// cancellation (stock back, invoice marked "C", a row in nf_cancelada) in one transaction.
#pragma once

#include "invoice/estoque_item.h"
#include "nfe/estado_nfe.h"
#include "nfe/pacote_mes.h"
#include "platform/db.h"
#include "platform/fs.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>
#include <QStringList>
#include <optional>
#include <vector>

namespace nfe::cancelamento {

// Month folder of a date: two-digit month and four-digit year ("052024").
QString AnoMes(const QDate& data);

// The request in the send folder and its copy for a recovery in the sent folder's
// in-processing sub-folder.
QString ArquivoPedido(const QString& chave);               // PastaEnvio K-env-canc.xml
QString ArquivoPedidoEmProcessamento(const QString& chave); // PastaEnviados emprocessamento/K-env-canc.xml
// The answers in the return folder.
QString ArquivoResposta(const QString& chave);       // K-ret-env-canc.txt
QString ArquivoErroPedido(const QString& chave);     // K-env-canc.err (request refused or not sent)
QString ArquivoErroResposta(const QString& chave);   // K-ret-env-canc.err
// Name pattern of the request errors (K-env*.ERR).
QString PadraoErroPedido(const QString& chave);
// The event archive the monitor files once the event is registered, and the authorised NF-e.
QString ArquivoEvento(const QString& anoMes, const QString& chave);  // M/K_110111_01-ProcEventoNfe.xml
QString ArquivoNfe(const QString& anoMes, const QString& chave);     // M/K-ProcNfe.xml
// The cancellation event archive of the NF-e issued on emissao, wherever the monitor filed it
// (nfe::ProcuraEventoArquivado: the months from the emission's to today's); "" when none is.
QString ProcuraEvento(const QString& chave, const QDate& emissao);

// Reads, before a cancellation of the invoice of that series and number is handed over under the
// key, every answer an earlier request left under it (the answer, its error, the request errors;
// nothing at all unless the key is 44 digits), as DescartaRespostasAnteriores reads them: with
// grava, a registration recorded as the invoice cancelled and then removed; with grava false
// nothing is recorded nor removed. An answer still being written, or a duplicate without the
// archive, stays. Throws db::DbError.
estado::LidasNaEntrega LeRespostasNaEntrega(db::Database& dados, const QString& serie, const QString& numero,
                                            const QString& chave, bool grava);
// Right before the request is handed over (outside its transaction): each refusal or error report
// an earlier request left under the key, settled, charged to the earliest request owed an answer
// and then removed (estado::PoeDeLadoNaEntrega). A registration, and an answer still being
// written, stay for the wait of the request handed over to read. Throws db::DbError.
estado::PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& dados, const QString& serie, const QString& numero,
                                        const QString& chave);
// The reason a cancellation is recorded with when the authority's word names none (an answer,
// or a status query's status, without the event's xJust).
inline const QString kMotivoRegistrado = QStringLiteral("Cancelamento registrado na SEFAZ");

// What DescartaRespostasAnteriores found.
struct Anteriores {
    bool anterior = false;  // an earlier request's answer lay under the key: read and put aside, recorded, or
                            // still being written (no answer of the request out yet)
    bool gravado = false;   // one of them was the authority's registration of the cancellation: the invoice
                            // is recorded cancelled now
};
// Reads, one by one from the first the monitor wrote, the cancellation answers found for the key
// that answer an earlier request of the cancellation of the invoice of that series and number,
// and end nothing of the one out: found while its own file still lies in the send folder (the
// monitor has not taken it, nfe::estado::AindaNaPastaDeEnvio), or while the owner's record of its
// hand-over says an earlier request the monitor had taken was still owed its answer
// (nfe::estado::Entrega::anteriores, then charged). No answer goes unread: a registration of the
// cancellation (135, 155), of the company's key in its environment, is recorded as the invoice
// cancelled (RegistraCancelamentoArquivado: the reason and day of the event archive, when the
// monitor filed it; else kMotivoRegistrado and the day of the answer), then put aside with the
// refusals and error reports. A duplicate (573) is recorded so only from the archive: without it,
// it is left to the request's own road (its status query records the cancellation listed), as an
// answer still being written is left. Call it once an answer was read. Nothing is read before it
// is whole: by inteira (a wait's own look), else by the one rule (estado::RespostaInteira).
// Throws db::DbError.
Anteriores DescartaRespostasAnteriores(db::Database& dados, const QString& serie, const QString& numero,
                                       const QString& chave, const std::function<bool(const QString&)>& inteira = {});

// The clerk's entries as typed.
struct Entradas {
    QString justificativa;
    QString protocolo;
    QString chave;
    QString hora;
    QString minuto;
};
struct Falha {
    QString mensagem;
    QString titulo;
};
// The first entry that cannot go into a request, with its message; nullopt when all can.
std::optional<Falha> ConfereEntradas(const Entradas& e);

// A cancellation reason the authorities take: 15 characters at least, counted on the trimmed
// text that is written. Shared by the invoice's, the manifest's and the CT-e's cancellation.
bool JustificativaSuficiente(const QString& justificativa);
inline const QString kMsgJustificativaInsuficiente = QStringLiteral("Justificativa de cancelamento insuficiente!");

// The authorities' limits for cancelling an authorised document, in hours after its authorisation.
inline constexpr int kHorasCancelamentoNfe = 24;
inline constexpr int kHorasCancelamentoMdfe = 24;
inline constexpr int kHorasCancelamentoCte = 168;

// The moment the authority authorised a document, as the protocol of its authorised copy says
// (dhRecbto), on the workstation's clock: in the offset its events are written in (-03:00, or
// -02:00 in summer time); invalid when the copy or the element is missing or unreadable.
QDateTime AutorizadoEm(const QString& arquivo, const QString& horarioVerao);

// The refusal of a cancellation asked after the limit, naming the document ("do CT-e") and the
// limit; nullopt within it. Without the moment of the authorisation, the end of the day of issue
// stands for it, so that only a cancellation late at any hour of that day is refused; without
// either nothing is refused.
std::optional<QString> CancelamentoForaDoPrazo(const QString& doDocumento, int horas, const QDateTime& autorizacao,
                                               const QDate& emissao, const QDateTime& agora);

struct Pedido {
    QString chave;
    QString cOrgao;        // empresa.cdUF
    QString cnpj;          // empresa.cpf
    QString tpAmb;         // Ambiente
    QString horarioVerao;  // HorarioVerao
    QDate data;            // the event's date (the workstation's)
    QString hora, minuto;  // as typed; written two digits each
    QString protocolo;     // written trimmed
    QString justificativa; // written trimmed, without accents
};
QString DataHora(const Pedido& p);
QStringList LinhasPedido(const Pedido& p);

// The answer K-ret-env-canc.txt read: every ";" field as a line of its own, and the status of
// the last line that has a third field.
struct Resposta {
    QStringList campos;
    QString status;
    bool registrado = false;  // "135" or "155"
    // The status line's other fields, where it has them: the environment (first), the key (fifth),
    // the event type (sixth) and the moment it was registered (ninth).
    QString tpAmb, chave, tpEvento;
    QDate dia;
};
std::optional<Resposta> LeResposta(const QString& caminho);
// The event archive as the monitor files it: whether the authority registered the event (its
// retEvento's cStat 135 or 155) and the justification sent (xJust). nullopt when it cannot be
// read or holds no registration.
struct EventoArquivado {
    QString justificativa;
    QString chave;  // the event's chNFe
    QDate dia;      // the day of the event (dhEvento), else of its registration (dhRegEvento); or invalid
    QString tpAmb;  // the environment that registered it
};
std::optional<EventoArquivado> LeEventoArquivado(const QString& caminho);
// The monitor writes the answer in place: it counts once its last line is ended.
bool RespostaCompleta(const QString& caminho);

// The request copy the cancellation window puts in processing for the monitor's recovery while
// its status query is open (ArquivoPedidoEmProcessamento): the program's own, no request the
// authority may still receive. Kept while the object lives.
class CopiaDeRecuperacao {
public:
    explicit CopiaDeRecuperacao(const QString& caminho);
    ~CopiaDeRecuperacao();
    CopiaDeRecuperacao(const CopiaDeRecuperacao&) = delete;
    CopiaDeRecuperacao& operator=(const CopiaDeRecuperacao&) = delete;
    static bool Guardada(const QString& caminho);

private:
    QString caminho_;
};

// Clears the place of the recovery copy of the key (ArquivoPedidoEmProcessamento): before the copy
// is written there (a request the monitor still holds there is that request, and the copy takes
// its place) and once the status query it served is answered. Whether a file lay there.
bool LiberaLugarDaRecuperacao(const QString& chave);

// The request's error reports lying under the key in the return folder (K-env-canc.err and any
// twin the monitor names K-env....err): their paths.
QStringList RelatoriosDoPedido(const QString& chave);

// The authorization protocol of an authorised NF-e archive: the 15 characters after the
// last "<nProt>" of the file ("" when it holds none or cannot be read).
QString ProtocoloDoArquivo(const QString& caminho);

// --- Recording a confirmed cancellation ---------------------------------------------------

// The copy of the invoice that nf_cancelada keeps (from the window's boxes).
using CopiaNota = estado::CopiaCancelada;

enum class SituacaoNota { Encontrada, NaoEncontrada, JaCancelada };
// The invoice's header (first row of the series and number) and whether it is cancelled.
SituacaoNota Situacao(db::Database& dados, const QString& serie, const QString& nfnr);

using Registro = estado::Cancelamento;
using Gravacao = estado::GravacaoCancelamento;
// Recorded by the NF-e's owner (estado::RegistraCancelamento), dated hoje.
Gravacao Grava(db::Database& dados, const saida::CadastroProdutos& cadastro, const CopiaNota& copia,
               const QDate& hoje);

// The cancellations the authority registered after their wait was given up, recorded as the
// cancellation window records them (Grava: stock back once, the invoice "C", its nf_cancelada
// row dated the event's day) without anyone opening it: every registered cancellation event
// (135, 155) of this key, of this company in its environment, filed in the month folders of the last year up to hoje, of an invoice
// still authorised ("S"). hoje bounds the months looked in and dates nothing: an archive that
// states no day of the event is not recorded, the clerk told (estado::AvisaRespostaSemDia).
// Returns how many were recorded. Throws db::DbError.
int RegistraCancelamentosArquivados(db::Database& dados, const saida::CadastroProdutos& cadastro, const QDate& hoje);
// The same for the one invoice of that series and number (nfnr as its row stores it), looked for
// from its emission's month on: whether it was recorded now.
bool RegistraCancelamentoArquivado(db::Database& dados, const saida::CadastroProdutos& cadastro, const QString& serie,
                                   const QString& nfnr, const QDate& hoje);

class RespostasEmLote;

// The cancellation the authority registered for the invoice of that series and number (nfnr as
// its row stores it) whose request is still out under chave, read from the answer the monitor
// left in the return folder after the wait was given up, filed or not: read as a hand-over reads
// an answer (whole, this key's event, this company in its environment), recorded as the
// invoice's cancellation once; a refusal, a duplicate and an answer still being written are left
// to the request's own road, and nothing is removed. An answer that states no day the authority
// registered it is left there too, unrecorded, the clerk told (estado::AvisaRespostaSemDia): the
// status query records it. Whether it was recorded now. Throws db::DbError.
bool RegistraCancelamentoRespondido(db::Database& dados, const QString& serie, const QString& nfnr,
                                    const QString& chave, RespostasEmLote* lote = nullptr);

// A run of such recordings in batches, each batch one transaction (nfe::estado::
// RegistraDesfechosPendentes): what each answer's record looks up on disk is read once for the run,
// and the owner's copies of the answers (GuardaResposta's) are written together with one flush.
// - The month folders where an archive is looked for are each listed once; at the start of each
//   batch (NovoLote) a folder whose stamp moved since is listed anew: an archive filed meanwhile is
//   found by the next batch, never taken as absent for the rest of the run.
// - A copy is written only where none is kept, before the batch's records commit (GuardaCopias):
//   no record stands without its copy, and a copy whose records rolled back is the copy of an
//   answer still in the return folder, which the next run records.
class RespostasEmLote {
public:
    RespostasEmLote() : pastas_(true) {}
    // Starts a batch (or its try again): the copies asked by an earlier try are dropped, and
    // today's date read, which bounds the months an archive is looked for in (it dates no record).
    void NovoLote();
    QDate Hoje() const { return hoje_; }
    // Where the cancellation archive of the key of an invoice issued on emissao lies, looked for
    // where ProcuraEvento looks; "" when no folder holds it.
    QString EventoArquivado(const QString& chave, const QDate& emissao);
    // GuardaResposta's copy of the answer read as lida, held for GuardaCopias.
    void GuardaResposta(const QString& chave, const QString& resposta, const Resposta& lida);
    void GuardaCopias();

private:
    pacote::CopiasNasPastas pastas_;
    QList<fs::FileCopy> copias_;
    QSet<QString> pastasDasCopias_;
    QDate hoje_;
};

// The monitor's answer (resposta, K-ret-env-canc.txt) that registered the key's cancellation,
// kept as the answer it is (nfe::GuardaRespostaDoEvento), never as the event's archive: it holds
// no event as it was asked.
void GuardaResposta(const QString& chave, const QString& resposta);
// The owner's copy of the cancellation event (nfe::EventoRegistradoGuardado,
// K_110111_01-procEventoNFe.xml) of the invoice of that series and number from a status query's
// answer (resposta, retConsSitNFe) that lists it for one of chaves: the first procEventoNFe the
// answer's reading lists (with the namespace it inherits there) that is the authority's record of
// a cancellation request the owner handed over (nfe::RecusaEventoDoPedido: its digest, the
// company, the environment, the answer kept, its schema), replacing a copy that is not. Any other
// leaves the copy as it is (the package names the event as lacking).
void GuardaEventoConsultado(db::Database& dados, const QString& serie, const QString& numero,
                            const QString& resposta, const QStringList& chaves);
// That copy's name, and its path when one is kept whole ("" otherwise).
QString NomeEventoGuardado(const QString& chave);
QString EventoGuardado(const QString& chave);

// The cancellation a status query lists as registered for the invoice of that series and number
// (nfnr as its row stores it), recorded as RegistraCancelamentoArquivado records a filed one:
// the reason and the day the event carries; without a day nothing is recorded (a day is never
// this machine's). Only an invoice still authorised ("S") takes it: whether it was recorded now.
// Throws db::DbError.
bool RegistraCancelamentoConsultado(db::Database& dados, const saida::CadastroProdutos& cadastro, const QString& serie,
                                    const QString& nfnr, const QString& motivo, const QDate& dia);

}  // namespace nfe::cancelamento
