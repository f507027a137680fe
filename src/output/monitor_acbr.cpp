#include "output/monitor_acbr.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/trava_pasta.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

namespace acbr {

QString Pasta() { return fs::Join(Var.PastaPrograma, "AcbrMonitorPlus/"); }
QString PastaPdf() { return fs::Join(Var.PastaPrograma, "pdf/"); }
bool Instalado() { return !Var.PastaPrograma.isEmpty() && fs::FolderExists(Pasta()); }

QString Entrada() { return fs::Resolve(Pasta() + "ent.txt"); }
QString Saida() { return fs::Resolve(Pasta() + "sai.txt"); }
QString EntradaNfe() { return fs::Resolve(Pasta() + "EntNfe.TXT"); }
QString SaidaNfe() { return fs::Resolve(Pasta() + "SaiNfe.txt"); }

namespace {

// The channel of the monitor whose folder is pasta, taken at once.
CanalEmail TentaCanal(const QString& pasta, bool* emUso)
{
    // The monitor's folder itself is held: it is there wherever the monitor is, and a hold of
    // it leaves no file of its own that the monitor could take for a command.
    auto hold = std::make_unique<fs::FolderHold>(pasta);
    if (emUso)
        *emUso = hold->state() == fs::FolderHold::State::InUse;
    if (hold->state() != fs::FolderHold::State::Held)
        return nullptr;
    return hold;
}

struct TextosCanal {
    const char* aguardando;
    const char* emUso;
};

CanalEmail TomaCanal(QLabel* label, const TextosCanal& textos, QString* recusa = nullptr, const QString& pasta = Pasta())
{
    // Long enough for another mail's last steps and answer; a mail further from its end is
    // the clerk's to wait for.
    constexpr int kMomento = 10;
    bool emUso = false;
    CanalEmail canal = TentaCanal(pasta, &emUso);
    if (!canal && emUso) {
        Espera([&] { return (canal = TentaCanal(pasta, &emUso)) != nullptr || !emUso; }, nullptr, label,
               [&textos](int n) { return QString::fromUtf8(textos.aguardando) + QString::number(n) + " Segundo(s)"; },
               kMomento, kMomento);
    }
    if (canal)
        return canal;
    const QString motivo = emUso ? QString::fromUtf8(textos.emUso)
                                 : QStringLiteral("Erro! Não foi possível usar a pasta do monitor ") + pasta;
    if (recusa)
        *recusa = motivo;
    else
        dlg::MsgBox(motivo, dlg::vbExclamation, QStringLiteral("Atenção"));
    return nullptr;
}

}  // namespace

CanalEmail TentaCanalEmail(bool* emUso) { return TentaCanal(Pasta(), emUso); }

CanalEmail TomaCanalEmail(QLabel* label)
{
    return TomaCanal(label, {"Aguardando outro e-mail pelo monitor... ",
                             "Outro e-mail está sendo enviado pelo monitor nesta pasta do sistema. Aguarde o envio "
                             "terminar e tente novamente."});
}

Pedido::Pedido(QLabel* label, const CanalEmail* canal, QString* recusa, Arquivos arquivos, const QString& pasta)
    : arquivos_(arquivos), pasta_(pasta)
{
    // The program's own monitor named by its folder is that monitor, with its one channel.
    if (!pasta_.isEmpty() && fs::Resolve(fs::Folder(pasta_)) == fs::Resolve(Pasta()))
        pasta_.clear();
    // A caller's hold is of the program's monitor: a monitor of its own folder has its own channel.
    if (pasta_.isEmpty() && canal && *canal && (*canal)->state() == fs::FolderHold::State::Held) {
        tido_ = true;
        return;
    }
    proprio_ = TomaCanal(label, {"Aguardando outro pedido ao monitor... ",
                                 "O monitor está atendendo outro pedido ou e-mail nesta pasta do sistema. Aguarde "
                                 "e tente novamente."},
                         recusa, pasta_.isEmpty() ? Pasta() : pasta_);
    tido_ = proprio_ != nullptr;
}

Pedido::Pedido(Pedido&& outro) noexcept
    : proprio_(std::move(outro.proprio_)), tido_(outro.tido_), enviado_(outro.enviado_), aguardou_(outro.aguardou_),
      arquivos_(outro.arquivos_), pasta_(std::move(outro.pasta_))
{
    outro.tido_ = false;
    outro.enviado_ = false;
}

Pedido& Pedido::operator=(Pedido&& outro)
{
    if (this != &outro) {
        termina();
        proprio_ = std::move(outro.proprio_);
        tido_ = outro.tido_;
        enviado_ = outro.enviado_;
        aguardou_ = outro.aguardou_;
        arquivos_ = outro.arquivos_;
        pasta_ = std::move(outro.pasta_);
        outro.tido_ = false;
        outro.enviado_ = false;
    }
    return *this;
}

Pedido::~Pedido() { termina(); }

void Pedido::termina()
{
    const auto solta = qScopeGuard([this] {
        proprio_.reset();
        tido_ = false;
        enviado_ = false;
        aguardou_ = false;
    });
    if (!tido_ || !enviado_ || aguardou_ || ComandoPendente())
        return;
    // Taken and not yet answered, the caller having waited for the PDF and not for the answer:
    // a moment for the answer, which is this exchange's to remove. A caller that waited for the
    // answer up to its limit (the clerk gave up) is not kept longer. A command never taken stays
    // for the monitor, and the next exchange replaces it or waits for its answer.
    constexpr int kMomento = 3;
    if (Respondido() || Espera([this] { return Respondido(); }, nullptr, nullptr, {}, kMomento, kMomento))
        LeResposta();
}

QString Pedido::entrada() const
{
    if (!pasta_.isEmpty())
        return fs::Resolve(fs::Folder(pasta_) + "ent.txt");
    return arquivos_ == Arquivos::EmailNfe ? EntradaNfe() : Entrada();
}

QString Pedido::saida() const
{
    if (!pasta_.isEmpty())
        return fs::Resolve(fs::Folder(pasta_) + "sai.txt");
    return arquivos_ == Arquivos::EmailNfe ? SaidaNfe() : Saida();
}

bool Pedido::ComandoPendente() const { return fs::FileExists(entrada()); }

bool Pedido::Respondido() const { return fs::FileExists(saida()); }

void Pedido::DescartaResposta()
{
    if (tido_ && Respondido())
        fs::DeleteFile(saida());
}

bool Pedido::Envia(const QString& linha, QString* erro)
{
    if (!tido_) {
        if (erro)
            *erro = QStringLiteral("O canal do monitor não está com este pedido.");
        return false;
    }
    // Whole or not at all (GravaComando): the monitor never takes half a command.
    if (!GravaComando(entrada(), linha, erro))
        return false;
    enviado_ = true;
    return true;
}

bool Pedido::AguardaResposta(const clk::PollCountdown::Ask& ask, QLabel* label,
                             const clk::PollCountdown::Format& format, int first, int again)
{
    aguardou_ = true;
    return tido_ && Espera([this] { return Respondido(); }, ask, label, format, first, again);
}

bool Pedido::AguardaRespostaAteVirarMinuto(const clk::PollCountdown::Ask& ask)
{
    aguardou_ = true;
    return tido_ && EsperaAteVirarMinuto([this] { return Respondido(); }, ask);
}

bool Pedido::AguardaComandoTomado(const clk::PollCountdown::Ask& ask, int first, int again)
{
    return tido_ && Espera([this] { return !ComandoPendente(); }, ask, nullptr, {}, first, again);
}

std::optional<QStringList> Pedido::LeResposta(QString* erro)
{
    const QString saida = this->saida();
    const auto linhas = tido_ ? acbr::LeResposta(saida) : std::nullopt;
    if (!linhas) {
        if (erro)
            *erro = "Não foi possível ler " + saida;
        return std::nullopt;
    }
    fs::DeleteFile(saida);
    enviado_ = false;
    aguardou_ = false;
    return linhas;
}

bool ArgumentoSeguro(const QString& valor, bool entreAspas)
{
    for (QChar c : valor) {
        if (c.unicode() < 32 || c == u'"')
            return false;
        if (!entreAspas && (c == u',' || c == u')' || c == u'('))
            return false;
    }
    return true;
}

QString TextoLivre(QString valor)
{
    valor.replace(u'"', u'\'');
    for (QChar& c : valor)
        if (c.unicode() < 32)
            c = u' ';
    return valor;
}

std::optional<QString> ArgumentoSemAspas(const QString& valor)
{
    if (ArgumentoSeguro(valor, false))
        return valor;
    if (ArgumentoSeguro(valor, true))
        return u'"' + valor + u'"';
    return std::nullopt;
}

bool GravaComando(const QString& arquivo, const QString& linha, QString* erro)
{
    for (int tentativa = 0;; ++tentativa) {
        text::TextWriter w;
        if (w.open(arquivo, text::OpenMode::Output, true) && w.Print(linha) && w.Close())
            return true;
        if (tentativa >= 20) {
            if (erro)
                *erro = w.errorText().isEmpty() ? "Não foi possível gravar " + arquivo : w.errorText();
            return false;
        }
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
}

std::optional<QStringList> LeResposta(const QString& arquivo)
{
    for (int tentativa = 0; tentativa < 20; ++tentativa) {
        if (auto l = text::ReadAllLines(arquivo))
            return l;
        QThread::msleep(50);
    }
    return std::nullopt;
}

bool Espera(const clk::PollCountdown::Check& check, const clk::PollCountdown::Ask& ask, QLabel* label,
            const clk::PollCountdown::Format& format, int first, int again)
{
    if (check())
        return true;
    clk::PollCountdown cd;
    bool perguntando = false;
    cd.setCheck(check);
    cd.setAskContinue([&] {
        perguntando = true;
        const bool r = ask && ask();
        perguntando = false;
        return r;
    });
    cd.setLabel(label);
    cd.setFormatter(format);
    cd.setTicks(first, again);
    QEventLoop loop;
    bool resultado = false;
    QObject::connect(&cd, &clk::PollCountdown::finished, &loop, [&](bool ok) {
        resultado = ok;
        loop.quit();
    });
    // The answer is looked for between the ticks too, so that a quick monitor is not kept
    // waiting for the next second.
    QTimer frequente;
    QObject::connect(&frequente, &QTimer::timeout, &loop, [&] {
        if (perguntando || !cd.isActive() || !check())
            return;
        cd.stop();
        resultado = true;
        loop.quit();
    });
    frequente.start(40);
    cd.start();
    loop.exec();
    return resultado;
}

bool PdfCompleto(const QString& caminho) { return fs::EndsWith(caminho, "%%EOF"); }

bool EsperaAteVirarMinuto(const clk::PollCountdown::Check& check, const clk::PollCountdown::Ask& ask)
{
    auto minuto = [] { return clk::Now().toString("yyyyMMddHHmm"); };
    QString anotado = minuto();
    return Espera(check, [&] {
        if (minuto() == anotado)
            return true;
        if (!ask || !ask())
            return false;
        anotado = minuto();
        return true;
    }, nullptr, {}, 1, 1);
}

}  // namespace acbr
