// What a packing window shows of the zip wrapper's records while it packs: every record the
// wrapper writes into its box txtzip, how many of them the progress line already showed when
// the window had handled them, and how often the line was painted. A line set or painted for
// every record shows in both counts; one shown a few times a second keeps them to the time the
// run took, whatever the number of records.
#pragma once

#include "shell/zipwrapper_records.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QString>

class ProgressoZip : public QObject {
public:
    int registros = 0;
    int emDia = 0;     // records the line showed as soon as the window had handled them
    int pinturas = 0;  // paints of the line
    QString ultimo;    // the last record written

    // Call it after the window is built: the window handles each record before it is counted.
    ProgressoZip(QLineEdit* txtzip, QLabel* linha) : linha_(linha)
    {
        linha->installEventFilter(this);
        connect(txtzip, &QLineEdit::textChanged, this, [this](const QString& registro) {
            if (!relogio_.isValid())
                relogio_.start();
            ++registros;
            ultimo = registro;
            if (linha_->text() == rotinas::LinhaProgressoZip(registro))
                ++emDia;
        });
    }

    // What a display a few times a second allows over the run so far: one per 100 ms, ten to
    // spare. Far fewer than the records of a packing of thousands of files done in seconds.
    qint64 limite() const { return 10 + (relogio_.isValid() ? relogio_.elapsed() : 0) / 100; }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == linha_ && e->type() == QEvent::Paint)
            ++pinturas;
        return false;
    }

private:
    QLabel* linha_;
    QElapsedTimer relogio_;
};
