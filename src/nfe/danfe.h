// DANFE copies: the outside DANFE printer's command lines, the companion file beside the
// authorised XML, the command-file monitor's PDF commands and waits, the names of the saved
// and exported copies, and the emission monitor's print, export and e-mail actions.
//
// The outside programs are started with argument lists (never one command line through a
// shell), so a path with blanks, commas or parentheses reaches them whole.
#pragma once

#include "output/monitor_acbr.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class frmnfe;

namespace danfe {

// ---- The outside programs ------------------------------------------------------------------

// The DANFE printer: the path named on the first line of unidanfe.ini in the program folder,
// else its usual place: "C:\unimake\uninfe\unidanfe.exe" on Windows, the program "unidanfe"
// of the search path elsewhere (frmconfig::ProgramaUniDanfe).
QString ProgramaUniDanfe();
// The text editor of the log viewer: first line of editor.ini in the program folder, else
// "notepad.exe".
QString ProgramaEditor();
// The remote-support program in the program folder: Suporte.exe (or a build named Suporte);
// "" when neither is there.
QString ProgramaSuporte();
// Where the remote-support program is downloaded from when it is missing.
QString EnderecoSuporte();

// Every command line the system gives the DANFE printer, as argument lists.
QStringList ArgsDanfe(const QString& xml, const QString& companheiro);  // a=X au=C (C may be "")
QStringList ArgsXml(const QString& xml);                                // a=X
QStringList ArgsCancelada(const QString& xml);                          // a=X cc=1
QStringList ArgsSimplificado(const QString& pasta, const QString& arquivo);  // a=F/N c=DANFE_SIMPL
QStringList ArgsLoteCancelada(const QString& xml);                      // v=0 cc=1 v=1 a=X
QStringList ArgsLote(const QString& xml);                               // v=0 m=1 a=X
QStringList ArgsConfigurar();                                           // configurar=1
// Starts the DANFE printer maximised, without waiting for it. False when it did not start.
bool IniciaUniDanfe(const QStringList& args);

// ---- The companion file -----------------------------------------------------------------

// PastaAutorizados + anoMes + "/" + chave + "-procNFedanfe.xml".
QString ArquivoCompanheiro(const QString& anoMes, const QString& chave);
// Its lines: the XML declaration, <outrasInfDANFe>, the logo (left out for "NT"), the maker's
// phone and site, </outrasInfDANFe>. The logo path is escaped for XML.
QStringList LinhasCompanheiro(const QString& logotipo);
// Writes them anew (UTF-8, as the declaration says; CR LF), whole or not at all.
bool GravaCompanheiro(const QString& caminho, const QString& logotipo);

// ---- Names of the copies ----------------------------------------------------------------

// The saved copy: pastaPdf + "NF_" + the number without leading zeros + "_" + the customer's
// name + ".pdf". Characters a file name may not hold (path separators among them) become
// "_", so the copy always lands in pastaPdf.
QString CopiaSalva(const QString& pastaPdf, const QString& numero, const QString& nomeCliente);
// "NFe_" + series ("##0") + "_" + number ("######0") + ".pdf" / ("############0") + ".xml".
QString NomeExportacaoPdf(const QString& serie, const QString& numero);
QString NomeExportacaoXml(const QString& serie, const QString& numero);

// ---- The command-file monitor -----------------------------------------------------------

// "nfe.imprimirdanfepdf(" + X + ")"; nullopt when the path cannot be passed whole.
std::optional<QString> ComandoDanfePdf(const QString& xml);
// "nfe.imprimirdanfe(" + X + ",,,,1,,,,)": the monitor prints, nobody waits.
std::optional<QString> ComandoDanfeImpressao(const QString& xml);
// "NFe.ImprimirEventoPDF(" + event + "," + NF-e + ",,true)" for a cancellation, without
// ",,true" for a correction letter.
std::optional<QString> ComandoEventoPdf(const QString& evento, const QString& nfe, bool cancelamento);
// Where the monitor leaves its PDFs: the DANFE <key>-nfe.pdf, an event
// <type><key><seq>-procEventoNfe.pdf (found without regard to case).
QString PdfDanfeMonitor(const QString& chave);
QString PdfEventoMonitor(const QString& tipoEvento, const QString& chave, const QString& sequencia);

// Writes one command for the monitor, as an exchange (acbr::Pedido) that holds the monitor's
// channel while the caller keeps it: kept while the caller waits for what it asked (the PDF) or
// reads the answer. An answer left by an ended exchange is removed first, so that it is never
// read as this one's. canal: the hold the caller already has (a mail's). nullopt with the
// reason in erro (another mail or command has the channel, the file cannot be written).
// pasta: another command-file monitor's folder (the CT-e's), "" the program's (acbr::Pedido).
[[nodiscard]] std::optional<acbr::Pedido> EnviaComando(const QString& linha, QString* erro = nullptr,
                                                       const acbr::CanalEmail* canal = nullptr,
                                                       const QString& pasta = {});
// Waits for pronto() until the clock's minute differs from the one when the wait began (a
// moment to 60 seconds); then perguntar() (none: give up) decides whether to wait until the
// next change of minute. True when pronto() held.
bool AguardaAteVirarMinuto(const std::function<bool()>& pronto,
                           const std::function<bool()>& perguntar = {});
// Opens a PDF with the desktop's program for it.
bool AbrePdf(const QString& caminho);
// The same; when it cannot, says so naming the file by its whole path.
bool AbrePdfOuAvisa(const QString& caminho);

// Asks the command-file monitor for the DANFE PDF of the authorised XML xml (key chave) and
// waits for PdfDanfeMonitor(chave) whole, until the clock's minute turns. Falhou: the monitor's
// folder is missing, the path cannot go into a command or the send failed, each told to the
// user (a failed send with iconeEnvio); Atrasado: the PDF did not come in time, the caller's
// to tell.
enum class PedidoPdf { Pronto, Falhou, Atrasado };
// The command-file monitor's folder is there; else the install message is shown.
bool ConfereMonitorPdf();
// Moves the monitor's PDF of the key (PdfDanfeMonitor) to destino, tried again while another
// program holds it; false after the error message when it cannot be moved.
bool GuardaDanfePdf(const QString& chave, const QString& destino);
PedidoPdf PedeEAguardaDanfePdf(const QString& xml, const QString& chave, int iconeEnvio);
// The same for any copy the monitor makes: comando for the XML, the PDF it leaves at pdf.
PedidoPdf PedeEAguardaPdf(const std::optional<QString>& comando, const QString& xml, const QString& pdf,
                          int iconeEnvio);

// The cancellation of the NF-e whose XML is in a month folder (ending in '/'): its cancellation
// event <key>_110111_01-procEventoNFe.xml, else the older <key>-procCancNFe.xml, in any letter
// case, looked for in that folder, then where the monitor files events (nfe::ProcuraEventoArquivado
// from the key's month); "" when none is there or the key is no key.
QString ArquivoCancelamentoNfe(const QString& pastaMes, const QString& chave);
// Whether the NF-e of a month folder is cancelled: ArquivoCancelamentoNfe finds a file.
bool NfeCancelada(const QString& pastaMes, const QString& chave);
// What a PDF reader hands on for a cancelled NF-e in place of the DANFE kept at issue (which
// shows it valid): the cancellation's PDF kept beside it (<key>_110111_01-procEventoNfe.pdf),
// asked of the command-file monitor from the event and the NF-e when missing. nullopt when the
// NF-e is not cancelled; "" when the PDF could not be made (the user has been told).
std::optional<QString> PdfDaCancelada(const QString& pastaMes, const QString& chave, int iconeEnvio);

// The export of one invoice: the DANFE PDF of the authorised XML, made by the command-file
// monitor while the user chooses where to save it, and a copy of the XML beside it under the
// series-and-number name.
void ExportaDanfe(const QString& xml, const QString& chave, const QString& serie, const QString& numero);

// ---- The emission monitor's actions -------------------------------------------------------

// "IMPRIMIR": records the authorised state again, writes the companion file and prints
// through the DANFE printer (saving a PDF copy first) or through the command-file monitor.
void ImprimeDanfe(frmnfe& w);
// Its first step in the normal emission (mode 1): the invoice recorded authorised from the
// listed XML as its protocol says. False, the clerk told why, when the XML proves no
// authorisation of the invoice (the watch then passes it over) or the invoice is settled
// otherwise: nothing is to be printed.
bool RegistraAutorizacaoListada(frmnfe& w);
// Makes the DANFE PDF beside the listed XML through the command-file monitor and copies it to
// the PDF folder; modo "print" also opens it.
void ImprimeDanfePdfAcbr(frmnfe& w, const QString& modo);
// "Exportar": the DANFE PDF and the XML saved where the user chooses.
void ExportaDanfe(frmnfe& w);
// "ENVIAR EMAIL": the authorised XML and the DANFE PDF handed to the e-mail windows.
void EnviaEmailNfe(frmnfe& w);
void EnviaEmailNfeAcbr(frmnfe& w);
// "SUPORTE REMOTO".
void SuporteRemoto();

}  // namespace danfe
