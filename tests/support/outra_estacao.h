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

// The sibling program running on its own database file: the file in WAL mode, as that
// program keeps it, with a write transaction open. A window that opened the file for writing
// would fail on it (and, with the sibling closed, turn it into a rollback journal).
class ProgramaIrmao {
public:
    explicit ProgramaIrmao(const QString& arquivo)
    {
        sqlite3_open_v2(arquivo.toUtf8().constData(), &h_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(h_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(h_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~ProgramaIrmao()
    {
        sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(h_);
    }
    ProgramaIrmao(const ProgramaIrmao&) = delete;
    ProgramaIrmao& operator=(const ProgramaIrmao&) = delete;

    // The file's journal mode as the sibling sees it ("wal" while it is left alone).
    QString modoDiario() const
    {
        sqlite3_stmt* st = nullptr;
        QString modo;
        if (sqlite3_prepare_v2(h_, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            modo = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return modo;
    }

private:
    sqlite3* h_ = nullptr;
};
