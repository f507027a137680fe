#include "purchases/andamento_captura.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <limits>

namespace compras {

QString TextoAndamento(const QString& etapa, qint64 feitos, qint64 total)
{
    return total > 0 ? QStringLiteral("%1... %L2 de %L3").arg(etapa).arg(feitos).arg(total)
                     : etapa + QStringLiteral("...");
}

void MostraAndamento(QLabel* rotulo, QProgressBar* barra, const QString& etapa, qint64 feitos, qint64 total)
{
    rotulo->setText(TextoAndamento(etapa, feitos, total));
    const int maximo = int(qMin<qint64>(total, std::numeric_limits<int>::max()));
    barra->setRange(0, maximo);
    barra->setValue(int(qMin<qint64>(feitos, maximo)));
    QCoreApplication::processEvents();
}

}  // namespace compras
