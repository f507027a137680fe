// The command-file monitor: a folder into which one-line command files are dropped and from
// which the answers are read (ent.txt/sai.txt for PDFs and the free e-mail, EntNfe.TXT/
// SaiNfe.txt for the NF-e e-mail). The folder being there counts as the monitor installed.
#pragma once

#include "platform/countdown.h"
#include "platform/trava_pasta.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QLabel;

namespace acbr {

// The monitor's folder on this workstation: "AcbrMonitorPlus/" in the program folder.
QString Pasta();
// Where the monitor leaves the DANFE PDFs it makes: "pdf/" in the program folder.
QString PastaPdf();
bool Instalado();

// Paths of the channel files inside Pasta() (an existing file is found without regard to case).
QString Entrada();     // ent.txt
QString Saida();       // sai.txt
QString EntradaNfe();  // EntNfe.TXT
QString SaidaNfe();    // SaiNfe.txt

// Whether a value may go into a command as one argument: one line, and nothing that closes
// the argument (the quotation mark when quoted; ',', ')' and the quotation mark when not).
bool ArgumentoSeguro(const QString& valor, bool entreAspas);
// Free text for a quoted argument: quotation marks become apostrophes, line ends blanks.
QString TextoLivre(QString valor);
// A path or value for a command whose arguments go unquoted: as it is when that is safe, in
// quotation marks when it holds ',', '(' or ')', so that it reaches the monitor whole;
// nullopt when it cannot be passed intact (a quotation mark or a line end in it).
std::optional<QString> ArgumentoSemAspas(const QString& valor);

// Writes the command line (Windows-1252, CR LF), whole or not at all, replacing the file; a
// refused write is tried again a few times. False with the reason in erro.
bool GravaComando(const QString& arquivo, const QString& linha, QString* erro = nullptr);
// The answer file's lines, trimmed or not; nullopt when it cannot be read.
std::optional<QStringList> LeResposta(const QString& arquivo);

// The monitor keeps one mail open at a time, whichever command file hands it over (the steps of
// the free e-mail, the NF-e e-mail's one command). A mail therefore holds the channel from its
// first step, and the copy of its attachments, until the monitor has answered its send, against
// every other window and every copy of the program on this monitor's folder (the clerks of one
// remote-desktop server). The hold ends with the object, or with the process however it ends.
using CanalEmail = std::unique_ptr<fs::FolderHold>;
// The channel taken at once; nullptr when another mail has it (emUso) or it cannot be held.
CanalEmail TentaCanalEmail(bool* emUso = nullptr);
// The channel, waiting a moment (the count shown in label) while another mail has it; nullptr
// when it stays another's or cannot be held, the clerk told why.
CanalEmail TomaCanalEmail(QLabel* label);

// A PDF the monitor writes in place counts once it ends with "%%EOF".
bool PdfCompleto(const QString& caminho);

// Waits for check(): it is looked at often while a one-second countdown runs in the label;
// at 0 ask() decides whether to wait `again` seconds more.
bool Espera(const clk::PollCountdown::Check& check, const clk::PollCountdown::Ask& ask,
            QLabel* label = nullptr, const clk::PollCountdown::Format& format = {},
            int first = 60, int again = 60);
// Waits for check() until the clock's minute changes, then asks; Yes waits until the next
// change of minute.
bool EsperaAteVirarMinuto(const clk::PollCountdown::Check& check, const clk::PollCountdown::Ask& ask);

}  // namespace acbr
