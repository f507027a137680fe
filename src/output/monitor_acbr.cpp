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

CanalEmail TentaCanalEmail(bool* emUso)
{
    // The monitor's folder itself is held: it is there wherever the monitor is, and a hold of
    // it leaves no file of its own that the monitor could take for a command.
    auto hold = std::make_unique<fs::FolderHold>(Pasta());
    if (emUso)
        *emUso = hold->state() == fs::FolderHold::State::InUse;
    if (hold->state() != fs::FolderHold::State::Held)
        return nullptr;
    return hold;
}

CanalEmail TomaCanalEmail(QLabel* label)
{
    // Long enough for another mail's last steps and answer; a mail further from its end is
    // the clerk's to wait for.
    constexpr int kMomento = 10;
    bool emUso = false;
    CanalEmail canal = TentaCanalEmail(&emUso);
    if (!canal && emUso) {
        Espera([&] { return (canal = TentaCanalEmail(&emUso)) != nullptr || !emUso; }, nullptr, label,
               [](int n) { return "Aguardando outro e-mail pelo monitor... " + QString::number(n) + " Segundo(s)"; },
               kMomento, kMomento);
    }
    if (canal)
        return canal;
    if (emUso)
        dlg::MsgBox(QStringLiteral("Outro e-mail está sendo enviado pelo monitor nesta pasta do sistema. Aguarde o "
                                   "envio terminar e tente novamente."),
                    dlg::vbExclamation, QStringLiteral("Atenção"));
    else
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível usar a pasta do monitor ") + Pasta(), dlg::vbExclamation,
                    QStringLiteral("Atenção"));
    return nullptr;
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
