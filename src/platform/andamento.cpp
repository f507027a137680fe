#include "platform/andamento.h"

#include <QCoreApplication>

namespace andamento {

Periodico::Periodico(std::function<void()> mostra, QObject* parent, QEventLoop::ProcessEventsFlags eventos)
    : QObject(parent), mostra_(std::move(mostra)), eventos_(eventos)
{
    pendente_.setSingleShot(true);
    connect(&pendente_, &QTimer::timeout, this, [this] { mostraAgora(); });
}

void Periodico::mostraAgora()
{
    pendente_.stop();
    desdeMostra_.restart();
    mostra_();
}

void Periodico::Passo()
{
    bool mostrou = false;
    if (!desdeMostra_.isValid() || desdeMostra_.elapsed() >= kMostraMs) {
        mostraAgora();
        mostrou = true;
    } else if (!pendente_.isActive()) {
        pendente_.start(int(kMostraMs - desdeMostra_.elapsed()));
    }
    // What was just shown is painted in this turn of the loop, not one interval later.
    if (mostrou || !desdeLaco_.isValid() || desdeLaco_.elapsed() >= kRespondeMs) {
        desdeLaco_.restart();
        QCoreApplication::processEvents(eventos_);
    }
}

void Periodico::Mostra()
{
    if (pendente_.isActive())
        mostraAgora();
}

}  // namespace andamento
