#include "platform/aplicacao.h"

#include "platform/db_erros.h"
#include "platform/dialogs.h"

#include <QElapsedTimer>

#include <cstdio>

namespace aplicacao {

namespace {

// The last failure the net showed, and since when its box is closed.
QString ultima;
QElapsedTimer fechada;
bool mostrando = false;

void Mostra(const QString& texto)
{
    // A failure while its own box is open (the box runs events), or the same one again right
    // after it closed (the window's activation runs the failing step again): one box is enough.
    if (mostrando || (texto == ultima && fechada.isValid() && fechada.elapsed() < 2000)) {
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

bool EntregaProtegida(const std::function<bool()>& entrega)
{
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
    return aplicacao::EntregaProtegida([&] { return QApplication::notify(receptor, evento); });
}
