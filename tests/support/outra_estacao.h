// Another workstation that tries to write a database file whenever the event loop runs: a
// window that lets events run while it holds a write transaction keeps it out, and a test
// sees that in barrada().
#pragma once

#include <QString>
#include <QTimer>
#include <sqlite3.h>

class OutraEstacao {
public:
    explicit OutraEstacao(const QString& arquivo)
    {
        sqlite3_open_v2(arquivo.toUtf8().constData(), &h_, SQLITE_OPEN_READWRITE, nullptr);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tenta(); });
        timer_.start();
    }
    ~OutraEstacao() { sqlite3_close(h_); }
    OutraEstacao(const OutraEstacao&) = delete;
    OutraEstacao& operator=(const OutraEstacao&) = delete;

    // Whether a try met the file held by a write transaction.
    bool barrada() const { return barrada_; }
    int tentativas() const { return tentativas_; }

private:
    void tenta()
    {
        ++tentativas_;
        if (sqlite3_exec(h_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
        else
            barrada_ = true;
    }

    sqlite3* h_ = nullptr;
    QTimer timer_;
    bool barrada_ = false;
    int tentativas_ = 0;
};
