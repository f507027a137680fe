// The correction letter (event 110110) without its window: the table CartaCorr, the checks of
// the clerk's entries, the request's lines, the names of the request, answers, archives and
// PDF copies, and the reading of the signing monitor's answers.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include "nfe/entregas_nfe.h"

#include <optional>

namespace nfe::cce {

// Creates CartaCorr when the probe finds it missing; a table that exists keeps its columns.
// Either way it gets the unique index on series, number and sequence, unless older rows
// already repeat one (the recording below still refuses a second row). Database errors are
// thrown.
void CriaTabelaCartaCorr(db::Database& dados);

// The number proposed for a new letter: the highest sequence of the invoice plus one, 1 without
// letters (gaps are not filled). The highest counts the recorded letters (NrEv) and, with the
// invoice's key, the requests still waiting (AguardandoRetorno, SequenciaFora).
int ProximaSequencia(db::Database& dados, const QString& serie, const QString& nf, const QString& chave = {});

// Reads, while the letter's request of that sequence out owes an earlier request of the same
// sequence its answer (sent again after its wait ended; estado::Entrega::anteriores), the answer
// the monitor wrote first under the sequence's names: no answer goes unread. A refusal or an error
// report is put aside, and charged (estado::Lida::PostaDeLado). A registration of the sequence
// (135, 136, or 573 of one registered before), of the company's key in its environment, registered
// the earlier request's text: recorded as that letter from the event archive the monitor filed,
// and charged (Gravada); without the archive its text is only the status query's to say, and it is
// left for it (Fica). Nothing is read before it is whole: by inteira (a wait's own look), else by
// the one rule (estado::RespostaInteira). nullopt when nothing is owed or none lies there. Throws
// db::DbError.
std::optional<estado::Lida> DescartaRespostaAnterior(db::Database& dados, const QString& serie, const QString& nf,
                                                     const QString& chave, int nSeq, const std::function<bool(const QString&)>& inteira = {});

// Whether the letter of that sequence still waits for the authority: its request in the send
// folder, or a registered answer in the return folder (its letter perhaps not yet recorded).
bool AguardandoRetorno(const QString& chave, int nSeq);
// Whether the letter of that sequence of the invoice was handed over and not answered, by the
// owner's own record of the hand-over (nfe::estado::EntregaAberta), wherever the monitor keeps
// its file: no answer nor error report of it in the return folder yet; while an earlier request
// of the sequence is owed its answer (sent again after its wait ended), only an answer that the
// authority registered the sequence (135, 136, 573). Throws db::DbError.
bool SequenciaFora(db::Database& dados, const QString& serie, const QString& nf, const QString& chave, int nSeq);
// The same for any numbered event: its request (named pedido) in the send folder, or its answer
// (named resposta) in the return folder that registrada, given the answer's path, takes as
// registered.
bool PedidoAguardando(const QString& pedido, const QString& resposta,
                      const std::function<bool(const QString&)>& registrada);
// The highest sequence above maior, up to maxima, whose request aguardando finds still waiting;
// maior when none.
int MaiorSequenciaAguardando(int maior, int maxima, const std::function<bool(int)>& aguardando);

// A letter as the monitor files it once registered: K_NN-procEventoNfe.xml in a month folder of
// the authorised folder (the month of the letter, whenever it was sent).
struct CartaArquivada {
    int nSeq = 0;
    QDate data;
    QString hora;   // hh:mm:ss
    QString texto;  // xCorrecao
};
// The registered letters of the key filed in any month folder, by sequence.
QList<CartaArquivada> CartasArquivadas(const QString& chave);
// Records the filed letters of the invoice not yet recorded, as the wait records an answer
// read in time (a letter answered after the clerk gave the wait up). Returns how many.
int RegistraCartasArquivadas(db::Database& dados, const QString& serie, const QString& nf, const QString& chave);

// The authority takes the sequence 1 to 20 and a correction of 15 to 1000 characters.
inline constexpr int kSequenciaMaxima = 20;
inline constexpr int kTextoMinimo = 15;
inline constexpr int kTextoMaximo = 1000;

// The sequence as names and the Id carry it: two digits ("07").
QString Sequencia(int nSeq);

// The request and its answers.
QString ArquivoPedido(const QString& chave, int nSeq);    // PastaEnvio K-NN-env-cce.xml
QString NomeResposta(const QString& chave, int nSeq);     // K-NN-ret-env-cce.xml
QString NomeErro(const QString& chave, int nSeq);         // K-NN-ret-env-cce.err
// The archive the monitor files once the letter is registered, its PDF copy, and the NF-e.
QString ArquivoEvento(const QString& anoMes, const QString& chave, int nSeq);  // M/K_NN-procEventoNfe.xml
// The letter's archive wherever the monitor filed it: the month of the letter's date (mesCarta),
// then the months from the NF-e's emission on (nfe::ProcuraEventoArquivado); "" when none is.
QString ProcuraEvento(const QString& mesCarta, const QString& chave, int nSeq, const QDate& emissao);
QString PdfEvento(const QString& anoMes, const QString& chave, int nSeq);      // M/K_NN-procEventoNfe.pdf
QString ArquivoNfe(const QString& anoMes, const QString& chave);               // M/K-ProcNfe.xml
// The copies staged for the command-file monitor's e-mail: anexos/cce_<number>.xml / .pdf.
QString CopiaEmailXml(const QString& numero);
QString CopiaEmailPdf(const QString& numero);

// Reads, before letter nSeq of the invoice is handed over, the answer and the error report an
// earlier sending of it left in the return folder (another letter's, a cancellation's or an
// emission's stay; a key that is not 44 digits reads nothing), as DescartaRespostaAnterior reads
// them: with grava, a registration recorded with the text of the event archive and then removed;
// with grava false nothing is recorded nor removed. Without the archive (only the status query
// says the text) a registration stays, as does an answer still being written. Throws db::DbError.
estado::LidasNaEntrega LeRespostasNaEntrega(db::Database& dados, const QString& serie, const QString& nf,
                                            const QString& chave, int nSeq, bool grava);
// Right before letter nSeq is handed over (outside its transaction): each error report or refusal
// an earlier sending of it left, settled, charged to the earliest request owed an answer and then
// removed (estado::PoeDeLadoNaEntrega). A registration, and an answer still being written, stay
// for the wait of the letter handed over to read. Throws db::DbError.
estado::PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& dados, const QString& serie, const QString& nf,
                                        const QString& chave, int nSeq);

// The monitor writes its answer in place: the answer counts once it ends with its closing
// root tag.
bool RespostaCompleta(const QString& caminho);
// The authority's status of the letter in the answer (the event's cStat, not the batch's);
// "" when the answer cannot be read.
QString StatusResposta(const QString& caminho);
// 135 and 136: the letter is registered.
bool Registrada(const QString& status);

// The conditions of use, as the request's line carries it and as the window shows it (without
// the tags and the final full stop).
QString LinhaCondicoesUso();
QString TextoCondicoesUso();

// The clerk's entries as they stand in the boxes.
struct Entradas {
    QString nrev;   // txtnrev
    QString dtev;   // txtdtev
    QString hrev;   // txthrev
    QString texto;  // txtexto, already normalised
};
// The first entry that cannot go into a request, as the message to show; nullopt when all can.
struct Falha {
    QString mensagem;
    int icone = 48;
};
std::optional<Falha> ConfereEntradas(const Entradas& e);

// The correction text as sent: accents stripped, blanks at both ends removed.
QString NormalizaTexto(const QString& texto);
// The text as the request writer writes it: each line break as CR LF (an XML reading gives LF,
// the text box its own), then NormalizaTexto.
QString TextoDoPedido(const QString& texto);
// Whether the text the authority registered (as a letter was recorded with it) is this request's
// text: both as the request writer writes them.
bool MesmoTexto(const QString& registrado, const QString& pedido);
// The text letter nSeq of the invoice is recorded with; nullopt while none is recorded.
std::optional<QString> TextoGravado(db::Database& dados, const QString& serie, const QString& nf, int nSeq);

struct Pedido {
    QString chave;
    int nSeq = 0;
    QString cOrgao;        // empresa.cdUF
    QString cnpj;          // empresa.cpf
    QString tpAmb;         // Ambiente
    QString horarioVerao;  // HorarioVerao
    QDate data;            // the letter's date
    QString hora;          // the letter's time (hh:mm:ss)
    QString texto;         // normalised
};
QStringList LinhasPedido(const Pedido& p);

// Whether the invoice has a letter of that sequence recorded (the authority takes a sequence
// once).
bool CartaGravada(db::Database& dados, const QString& serie, const QString& nf, int nSeq);
// Records a letter the authority registered, in one write transaction: a new row, never over
// a letter of the same sequence. False when that sequence was already recorded.
bool GravaCarta(db::Database& dados, const QString& serie, const QString& nf, int nSeq, const QDate& data,
                const QString& hora, const QString& texto);

// What the list shows of the answer: for each line, the pieces after its second "<cStat>"
// and after every later one.
QStringList LinhasResposta(const QString& caminho);
// The error report, line by line as it is.
QStringList LinhasErro(const QString& caminho);

}  // namespace nfe::cce
