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

// One exchange over ent.txt/sai.txt (or EntNfe.TXT/SaiNfe.txt), and the only place that names
// those files: a command written
// and its answer read under the same channel the mails hold, so that neither a mail's step nor
// another window's or copy's command falls between them, and no answer is taken or removed by
// anyone but the exchange that wrote its command. An exchange made inside a mail's hold (or any
// hold its caller has) is given that hold: the folder is never taken twice by one run, which
// would refuse it. The channel ends with the object; an answer that comes only after the caller
// stopped waiting is waited for a moment first, once the monitor has taken the command, so that
// it is never left to be read as the next exchange's.
class Pedido {
public:
    // Which of the monitor's command files the exchange goes through: ent.txt/sai.txt (PDFs,
    // prints, the free e-mail's steps) or EntNfe.TXT/SaiNfe.txt (the NF-e e-mail).
    enum class Arquivos { Comandos, EmailNfe };
    // Takes the channel, waiting a moment (the count in label) while another mail or exchange
    // has it; or works under canal when the caller holds it. False (operator bool) when it stays
    // another's or cannot be had, the clerk told why (or, given recusa, the reason put there).
    // pasta: the folder of another command-file monitor (the CT-e's), whose ent.txt/sai.txt and
    // channel are its own; "" the program's monitor (Pasta()).
    explicit Pedido(QLabel* label = nullptr, const CanalEmail* canal = nullptr, QString* recusa = nullptr,
                    Arquivos arquivos = Arquivos::Comandos, const QString& pasta = {});
    ~Pedido();
    Pedido(Pedido&& outro) noexcept;
    Pedido& operator=(Pedido&& outro);
    Pedido(const Pedido&) = delete;
    Pedido& operator=(const Pedido&) = delete;
    explicit operator bool() const { return tido_; }

    // Whether a command waits for the monitor to take it (this exchange's or one left before).
    bool ComandoPendente() const;
    // Whether an answer lies there.
    bool Respondido() const;
    // An answer left by an exchange that has ended: its command's owner no longer waits for it.
    void DescartaResposta();
    // Writes the command whole, replacing one never taken. False with the reason in erro.
    bool Envia(const QString& linha, QString* erro = nullptr);
    // Waits for the answer (see Espera for the arguments).
    bool AguardaResposta(const clk::PollCountdown::Ask& ask, QLabel* label = nullptr,
                         const clk::PollCountdown::Format& format = {}, int first = 60, int again = 60);
    // Waits for the answer until the clock's minute turns, then asks (see EsperaAteVirarMinuto).
    bool AguardaRespostaAteVirarMinuto(const clk::PollCountdown::Ask& ask);
    // Waits until the command lying there has been taken (see Espera).
    bool AguardaComandoTomado(const clk::PollCountdown::Ask& ask, int first = 60, int again = 60);
    // The caller stopped waiting for what it asked (its time limit, the clerk's No): the channel
    // is let go with the object, without the moment for a late answer.
    void Desiste() { aguardou_ = true; }
    // The answer's lines, the file removed once read; nullopt (erro naming the file) when it
    // cannot be read.
    std::optional<QStringList> LeResposta(QString* erro = nullptr);

private:
    // The moment for a late answer, then the channel let go.
    void termina();
    QString entrada() const;
    QString saida() const;

    CanalEmail proprio_;
    bool tido_ = false;
    bool enviado_ = false;
    bool aguardou_ = false;  // the caller waited for the answer itself
    Arquivos arquivos_ = Arquivos::Comandos;
    QString pasta_;  // another monitor's folder; "" the program's
};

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
