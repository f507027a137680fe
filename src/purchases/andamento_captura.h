// How a long capture of a supplier's file tells how far it is, alike in every window that reads
// such files: the stage with its count in a label, a bar below it, and the window repainted.
#pragma once

#include <QtGlobal>

class QLabel;
class QProgressBar;
class QString;

namespace compras {

// "Gravando os itens... 250 de 3.001"; the stage and "..." while there is no total.
QString TextoAndamento(const QString& etapa, qint64 feitos, qint64 total);

// Shows the stage in rotulo and the count in barra (which only says that the work goes on
// while there is no total), and lets the window answer.
void MostraAndamento(QLabel* rotulo, QProgressBar* barra, const QString& etapa, qint64 feitos, qint64 total);

}  // namespace compras
