#include "platform/aplicacao.h"

#include "platform/db_erros.h"
#include "platform/dialogs.h"

#include <QElapsedTimer>
#include <QEvent>

#include <cstdio>

namespace aplicacao {

namespace {

// The last failure the net showed, and since when its box is closed.
QString ultima;
QElapsedTimer fechada;
bool mostrando = false;
// Presses of the clerk being delivered (a press sets off focus changes, clicks, timers).
int pressoes = 0;

void Mostra(const QString& texto)
{
    // A failure while its own box is open (the box runs events), or the same one again right
    // after it closed with no press of the clerk behind it (the window's activation runs the
    // failing step again): one box is enough. A press that fails again is told again.
    const bool repetida = texto == ultima && fechada.isValid() && fechada.elapsed() < 2000 && pressoes == 0;
    if (mostrando || repetida) {
        std::fprintf(stderr, "%s\n", qPrintable(texto));
        return;
    }
    mostrando = true;
    ultima = texto;
    dlg::MsgBox(texto, dlg::vbCritical, dlg::kAtencao);
    fechada.start();
    mostrando = false;
}

}  // namespace

QString TextoDaFalha(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return QStringLiteral("Erro %1: %2\r\nA operação não foi concluída.").arg(db::NumeroErro(*d)).arg(d->message());
    return QStringLiteral("Erro: %1\r\nA operação não foi concluída.").arg(QString::fromUtf8(e.what()));
}

bool PressaoDoBalconista(const QEvent* evento)
{
    switch (evento->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

bool EntregaProtegida(const std::function<bool()>& entrega, bool daDigitacao)
{
    struct Pressao {
        bool conta;
        explicit Pressao(bool c) : conta(c) { pressoes += conta; }
        ~Pressao() { pressoes -= conta; }
    } pressao(daDigitacao);
    try {
        return entrega();
    } catch (const std::exception& e) {
        Mostra(TextoDaFalha(e));
    } catch (...) {
        Mostra(QStringLiteral("Erro inesperado.\r\nA operação não foi concluída."));
    }
    return false;
}

}  // namespace aplicacao

bool Aplicacao::notify(QObject* receptor, QEvent* evento)
{
    return aplicacao::EntregaProtegida([&] { return QApplication::notify(receptor, evento); },
                                       aplicacao::PressaoDoBalconista(evento));
}
