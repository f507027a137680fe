// The signing monitor's folders as the emission road uses them: where each request goes, the
// names of its answers and archives, and the readers of the three emission answers. The
// monitor chooses the case of its names; every lookup goes through the case-insensitive
// file layer.
#pragma once

#include "nfe/porta_pacote.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {
class Database;
}
namespace xml {
class Document;
}

namespace nfe {

// An access key the road may build names from: exactly 44 digits.
bool ChaveValida(const QString& chave);

// The most an answer or an archive the monitors write may hold to be read whole. The largest the
// authority gives is an authorised document with its protocol (an NF-e of 990 items is about
// 1.5 MB); a status query lists the key's events besides, each a few kilobytes. A file larger than
// this is no answer (another program appending to it, a report grown out of bounds): never read
// whole, it is what an unreadable report is, shown by its start (estado::LeInicioDoRelatorio) and
// its size, and nothing is recorded from it.
inline constexpr qint64 kMaiorResposta = 8 * 1024 * 1024;
// The one reading of the whole of a file the monitors write (an answer, a status query's answer,
// an archive): its bytes, or nullopt when it cannot be read or holds more than kMaiorResposta
// bytes (as it stood when opened or as it grew while read).
std::optional<QByteArray> LeRespostaInteira(const QString& caminho);
// Whether the file at caminho holds more than kMaiorResposta bytes: never readable whole, however
// long it is waited for, so no reader takes it for one still being written.
bool AlemDaMaiorResposta(const QString& caminho);
// That reading parsed into d, the encoding taken from the file's declaration; false (d empty)
// when it cannot be read, is larger than kMaiorResposta, or does not parse.
bool CarregaResposta(xml::Document& d, const QString& caminho);

// A number as the answer names carry it: 15 digits, zero-filled ("000000000000123").
QString Numero15(const QString& numero);

// Answers of an emission in the return folder (PastaRetorno).
QString ArquivoLote(const QString& chave);          // K-num-lot.txt
QString ArquivoLoteXml(const QString& chave);       // K-num-lot.xml (its twin)
QString ArquivoErroNfe(const QString& chave);       // K-nfe.err
QString ArquivoPedidoNfe(const QString& chave);     // PastaEnvio K-NFE.xml (the request handed over)
QString ArquivoRecibo(const QString& lote);         // L(15)-rec.xml
QString ArquivoReciboTxt(const QString& lote);      // L(15)-rec.txt (its twin)
QString ArquivoResultado(const QString& recibo);    // R(15)-pro-rec.xml
QString ArquivoResultadoTxt(const QString& recibo); // R as read-pro-rec.txt (its twin)

// Results and the other folders of the road.
QString PastaMesAutorizados(const QString& anoMes);                     // PastaAutorizados M/
QString ArquivoAutorizado(const QString& anoMes, const QString& chave);  // M/K-procNFe.xml
QString ArquivoDenegado(const QString& anoMes, const QString& chave);    // Denegados/M/K-den.xml
// The denied invoices' folder (PastaEnviados Denegados/, its month folders below) as its window
// walks it: the folder at relativa ("" its top, "052024/" a month), "" for a relativa that would
// leave it or without a sent folder; and the names of the sub-folders there, sorted by name in
// any case (none where there is no such folder).
QString PastaDenegadas(const QString& relativa);
QStringList PastasDenegadas(const QString& relativa);
// The owner's own copy of the protocol that authorised the document of that key (NF-e, CT-e or
// manifest) where the monitor filed no authorised copy: the monitor's answer may be removed later,
// and the cancellation, the closing and the letter ask for that protocol. In the data folder,
// RespostasAutorizadoras/YYMM/K-pro-rec.xml (the key's year and month); "" without a data folder or
// a key.
QString RespostaAutorizadoraGuardada(const QString& chave);
// Keeps xml (an answer holding that protocol) as that copy, written whole or not at all, unless
// one is kept already.
void GuardaRespostaAutorizadora(const QByteArray& xml, const QString& chave);
// The owner's own copy of an event the authority registered for the document of that key (NF-e,
// CT-e or manifest), kept when the event is recorded from the authority's record of it (a status
// query's answer, an archive): a monitor may file no archive of it and remove its answer later,
// and the month's package carries the event all the same. In the data folder,
// RespostasEventos/YYMM/<nome> (the key's year and month; nome the name the monitor files the
// archive under, K_110111_01-procEventoNFe.xml); "" without a data folder or a key.
QString EventoRegistradoGuardado(const QString& chave, const QString& nome);
// Whether xml is a whole event of that key in the archive's form, the one the schemas accept:
// procEventoNFe, procEventoCTe or procEventoMDFe holding both the event as it was asked (evento,
// eventoCTe, eventoMDFe, of that key) and the authority's answer to it. The answer alone, in the
// archive's element or not, is not.
bool EventoInteiro(const QByteArray& xml, const QString& chave);
// Keeps procEvento as that copy, written whole or not at all, when it is a whole event of the
// key (EventoInteiro) and confere, when given, takes it; one kept already stays, unless it is not
// whole (an earlier version kept the answer alone there) or confere refuses it (a copy an earlier
// version kept of whatever an answer listed): the event replaces it. Whether a copy is kept now.
bool GuardaEventoRegistrado(const QByteArray& procEvento, const QString& chave, const QString& nome,
                            const std::function<bool(const QByteArray&)>& confere = {});

// What the owner knows of an event request it handed over, to know the authority's record of
// that event (a status query lists every event of the key: another company's, another
// environment's, one changed after it was signed).
struct EventoPedido {
    QString chave;     // the key the request named
    QString tpEvento;  // 110111, 110112, 110110
    int nSeq = 1;      // nSeqEvento as written
    QString cnpj;      // the company's CNPJ or CPF (digits): the request's author
    QString tpAmb;     // the company's environment
    // The authority's answer to that request as the owner kept it (the bare copy: its status line
    // or its retEvento); "" when none was kept.
    QString cStat, nProt;
};
// The request the program wrote that an event with that key, type, sequence and digest of its
// infEvento (as its signer takes it, the event alone) would be: nullopt when the owner handed
// over none such.
using PedidoDoEvento = std::function<std::optional<EventoPedido>(const QString& chave, const QString& tpEvento,
                                                                 int nSeq, const QString& digesto)>;
// Whether procEvento (procEventoNFe, procEventoCTe, procEventoMDFe as a document of its own) is the
// authority's record of a request this program handed over: its event is that request (the same
// key, type, sequence, author and environment, and its infEvento digested as its signer digests it
// equal to the request's, the signature's DigestValue too), its answer registers it (135, 136,
// 155) with the number and status of the answer the owner kept, and it passes its archive's
// schema. "" when it is; else why not.
QString RecusaEventoDoPedido(const QByteArray& procEvento, const PedidoDoEvento& pedido);
// The status and protocol number of the bare copy the owner kept of an event's answer
// (RespostaDoEventoGuardada, as XML or as the status line); nullopt when none is kept.
std::optional<std::pair<QString, QString>> RespostaDoEventoLida(const QString& chave, const QString& nome);
// The kept copy's path when there is one and it is a whole event; "" otherwise (the package
// names such an event as lacking its file).
QString EventoGuardadoExistente(const QString& chave, const QString& nome);
// The monitor's answer that registered an event, kept as the answer it is (a status line, a
// retEvento), never as an archive: beside the kept events, under the archive's name nome with
// "retEvento" for "procEvento" (".txt" for a text answer). Written once; "" where nome names no
// event archive.
QString RespostaDoEventoGuardada(const QString& chave, const QString& nome, bool texto);
void GuardaRespostaDoEvento(const QByteArray& resposta, const QString& chave, const QString& nome);
// Where the NF-e's authorisation is read: its filed copy, else the owner's copy of the protocol
// that authorised it; the filed copy's name when neither exists.
QString ArquivoDaAutorizacao(const QString& anoMes, const QString& chave);
QString PastaValidado();                                                 // PastaValidar validado/
QString ArquivoValidado(const QString& chave);                           // validado/K-NFE.xml
QString ArquivoEmProcessamento(const QString& chave);                    // emprocessamento/K-NFE.xml
// The moment the contingency began for the NF-e of that key, as its request validated then (and
// printed) states it (dhCont); "" when no validated request of the key states one.
QString InicioDaContingencia(const QString& chave);
// Before the NF-e of these keys is written again for validation (contingency), the requests of
// them the monitor left in the validate folder (K-nfe.xml, and its validado/ copy) go: the new
// writing replaces them, and none of them was sent.
void RetiraPedidosParaValidar(const QStringList& chaves);
// Before a forced retrieval writes the NF-e's request into the processing folder, the one of the
// key lying there goes: the new writing is the same request.
void RetiraPedidoEmProcessamento(const QString& chave);
// Removes the NF-e's validated request (validado/K-nfe.xml) once the owner recorded the NF-e
// authorised: its answer is filed, and a later writing of the key must not find it. True when it
// is gone (or was never there).
bool RetiraValidadoAutorizado(const QString& chave);

// Where an event archive of a document (named nome) is looked for, by every reader of it: the
// month folders from its emission's to today's (the monitor files an event under the month its
// request was sent, which may be after the emission's; a year at most), then outra's (when
// valid). Without a valid emission date, the key's month (its YYMM) starts. The path of the first
// that holds it; nullopt for a key that is not 44 digits or when none does.
// Today is hoje when valid (a run of lookups reads the day once), else the clock's.
QList<QDate> MesesDoEvento(const QString& chave, const QDate& emissao, const QDate& hoje = {});
std::optional<QString> ProcuraEventoArquivado(const QString& chave, const QString& nome, const QDate& emissao,
                                              const QDate& outra = {});
// The event archives of one kind (named <key><fim>, any case: fim "_110111_01-procEventoCTe.xml")
// the monitor filed where the events of the documents issued in the last year up to hoje are
// looked for (the month folders from that year's first month to hoje's): the key -> the archive's
// path, the earliest month's when several hold one. Each month folder is listed once, whatever the
// documents: a look-up per document and month would read the disk as often as the year has
// documents.
// A folder whose stamp (fs::FolderStamp) is the one it had when last listed is not listed
// again. selo, when given, receives a stamp of all the folders looked at: equal between two
// calls only when none of them changed between them.
QHash<QString, QString> EventosArquivados(const QString& fim, const QDate& hoje, QByteArray* selo = nullptr);

// A recording of one filed archive, tried on the database of the documents: whether it
// recorded it.
using GravaArquivado = std::function<bool(db::Database&)>;
// Records the archives of one kind filed in the year up to hoje (EventosArquivados(fim, hoje)):
// candidatos picks, from the database, the documents they may record and gives a recording of
// each. Picked again only when a month folder or the database changed since the last pass of
// this kind, fim, and contexto (what else the recordings depend on) that recorded nothing: a
// refresh that finds nothing new reads neither the folders nor the year's documents. The
// recordings that failed then are tried again each time (an archive still being written).
// Returns how many were recorded.
int RegistraEventosArquivados(db::Database& banco, const QString& fim, const QDate& hoje,
                              const std::function<QList<GravaArquivado>(const QHash<QString, QString>&)>& candidatos,
                              const QByteArray& contexto = {});

// Whether the monitor still holds the request of that file name ("K-nfe.xml", "K-mdfe.xml",
// "K-ped-eve.xml"...) in its send folder or in a processing folder (the sent folder's
// emprocessamento, or the authorised folder's in older installations): the authority may still
// receive it, so no answer that the authority does not hold it ends its wait.
// doPrograma tells a file the program itself put there (the cancellation window's recovery copy),
// which is no request the authority may receive.
bool PedidoNoMonitor(const QString& nome, bool (*doPrograma)(const QString& caminho) = nullptr);

// The DigestValue of the signature the monitor put on the request of chave it holds in
// processing (the sent folder's emprocessamento, or the authorised folder's in older
// installations): what the authority echoes as digVal in its answer to that request. "" when no
// signed request of the key is there.
QString DigestoPedidoAssinado(const QString& chave);
// The same for another document's request (the transport documents: pedido "K-cte.xml",
// "K-mdfe.xml", prefixo "CTe", "MDFe"), held in either folder's emprocessamento.
QString DigestoPedidoAssinado(const QString& chave, const QString& pedido, const QString& prefixo);
// The DigestValue of the signature of the element whose Id is prefixo + chave in a signed
// document (NF-e "NFe", CT-e "CTe", MDF-e "MDFe"); "" when it has none.
QString DigestoAssinatura(const QByteArray& xml, const QString& chave, const QString& prefixo = QStringLiteral("NFe"));

// Readers of one line of an answer (the last line of the file).
// Batch answer: the first ";" field.
QString CampoLote(const QString& linha);
// Receipt answer: the first 15 characters after "<nRec>" ("" when the marker is missing).
QString CampoRecibo(const QString& linha);
// Result answer split at "<cStat>": element 1 the batch's status, element 2 the NF-e's.
QStringList CamposResultado(const QString& linha);

// The last line of an answer file; nullopt when it cannot be read.
std::optional<QString> UltimaLinha(const QString& caminho);

// The emission follow-up's readings, by what names each answer (the key, the batch, the receipt):
// the owner reads the file and the follow-up is told what it holds; nullopt when it cannot be read.
std::optional<QString> LinhaDoLote(const QString& chave);        // the batch answer's last line
std::optional<QString> LinhaDoRecibo(const QString& lote);       // the receipt's last line
std::optional<QString> LinhaDoResultado(const QString& recibo);  // the result's last line
std::optional<QByteArray> Resultado(const QString& recibo);      // the result, whole

// The answers an earlier request of this key may have left in the return folder, as a
// follow-up would read them: the batch answer of this key (its twin, its error report fimErro),
// the receipt of the batch it names and the result of the receipt that one names (with their
// twins and error reports). Only these names, never a prefix match; nothing for a key that is
// not 44 digits. CT-e's answers have the same shape (fimErro "-cte.err").
QStringList RespostasEmissao(const QString& chave, const QString& fimErro = QStringLiteral("-nfe.err"));
// The batch or receipt number the follow-up read for the key's request, kept in the data folder:
// the monitor may give a later request the same batch number, and the answers filed under an
// earlier one after its wait was given up are found by it and removed when the key is sent
// again (RespostasEmissao lists them).
void GuardaNumeroLido(const QString& chave, const QString& numero);
// Forgets them once the request's own result was read.
void EsqueceNumerosLidos(const QString& chave);
// Deletes them, so that a request sent again is never answered by the earlier one's answers.
// Returns how many files were deleted.
int ApagaRespostasEmissao(const QString& chave, const QString& fimErro = QStringLiteral("-nfe.err"));
// Deletes the files of these paths that exist; how many went.
int ApagaArquivos(const QStringList& caminhos);

// What a window shows of a folder of the monitors (the return folder, a month's archives, the
// validated requests): the names of its files matching padrao ("*.*" every one), sorted as the
// file layer lists them; none for a folder that is not there. Names only, for the clerk to see:
// whatever reads, copies or removes one of them asks the owner for it by what it is.
QStringList NomesParaMostrar(const QString& pasta, const QString& padrao);
// A copy of a filed archive (an authorised document, an event, the PDF kept beside it) for the
// clerk's export, mail or print, at destino (the file the clerk chose, or the one the print
// opens; ending in '/': a folder, the name kept). The archive stays as filed; the copy lands
// whole or not at all. Whether it was copied.
bool CopiaArquivado(const QString& arquivo, const QString& destino, bool substitui = true);

// A month's package or its copy to a drive, gathered from the filed archives: the archives of a
// month folder (ArquivosDaPasta) and the owner's filed copies, copied by CopiaArquivados.
struct ArquivadosCopiados {
    QStringList copiados;  // destination paths
    QStringList falhas;    // source paths that could not be read or copied
    // Source files the package's exit refused (pacote::ConfereNaSaida): never copied, named apart.
    QList<pacote::Recusado> recusados;
    // Source files rewritten between the exit's check and their copy (pacote::ConfereCopias): their
    // copies removed, named apart.
    QList<pacote::Recusado> alterados;
};
// The paths of a folder's archives (a month's) whose names match padrao, sorted as the file layer
// lists them; none for "" or a folder that is not there.
QStringList ArquivosDaPasta(const QString& pasta, const QString& padrao = QStringLiteral("*"));
// Which archives a gathering takes: nullopt for one it could not look into (a failure, not one
// left out).
using AceitaArquivado = std::function<std::optional<bool>(const QString& caminho)>;
// Copies each archive of origens (full paths) that aceita takes (none given: every one) into
// destino under its own name, each through the package's exit (pacote::ConfereNaSaida, for
// emitente): one it refuses is never copied and goes into r.recusados. The archives are looked
// into, then checked at once, then copied in one batch, each copy then compared with the content
// checked: one that differs is removed and goes into r.alterados. The outcomes are added to r in
// origens' order.
void CopiaArquivados(const QStringList& origens, const QString& destino, const AceitaArquivado& aceita,
                     const pacote::Emitente& emitente, ArquivadosCopiados& r);
// Whether the NF-e archived at caminho is of the note type: "2" every file; "0" or "1" compared
// with the character before the first "</tpNF>" of the file (a file without it is of no type);
// nullopt when the file cannot be read to the answer.
std::optional<bool> TipoDaNotaArquivada(const QString& caminho, const QString& tipo);

}  // namespace nfe
