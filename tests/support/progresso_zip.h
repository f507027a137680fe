// What a packing window shows of the zip wrapper's records while it packs: how many times the
// wrapper wrote a record into its box txtzip, the last one it wrote, and how often the window's
// progress line was painted. Written or painted for every file, both counts follow the number
// of files; a few times a second, they follow the time the packing took.
#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QString>

class ProgressoZip : public QObject {
public:
    int entregas = 0;  // records written into the box
    int pinturas = 0;  // paints of the line
    QString ultimo;    // the last record written

    ProgressoZip(QLineEdit* txtzip, QLabel* linha) : linha_(linha)
    {
        linha->installEventFilter(this);
        connect(txtzip, &QLineEdit::textChanged, this, [this](const QString& registro) {
            if (!relogio_.isValid())
                relogio_.start();
            ++entregas;
            ultimo = registro;
        });
    }

    // What a few times a second allows over the packing so far: one per 100 ms, ten to spare.
    // Far fewer than the files of a packing of thousands of them done in seconds.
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
