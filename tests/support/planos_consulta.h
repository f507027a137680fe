// The statements the program runs through some connections while a routine runs, and the plan
// SQLite makes for each: what tells a look-up that reads a whole table from one that goes by an
// index, whatever the size of the table in the test.
#pragma once

#include "platform/db.h"
#include "platform/db_internal.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <vector>

namespace planos {

class ConsultasGravadas {
public:
    explicit ConsultasGravadas(std::vector<db::DatabasePtr> bancos) : bancos_(std::move(bancos))
    {
        for (const auto& b : bancos_)
            sqlite3_trace_v2(b->impl().h, SQLITE_TRACE_STMT, &ConsultasGravadas::Anota, this);
    }
    ~ConsultasGravadas()
    {
        for (const auto& b : bancos_)
            sqlite3_trace_v2(b->impl().h, 0, nullptr, nullptr);
    }
    ConsultasGravadas(const ConsultasGravadas&) = delete;
    ConsultasGravadas& operator=(const ConsultasGravadas&) = delete;

    // How many distinct statements ran.
    int Quantas() const { return int(consultas_.size()); }

    // Whether one of the statements that ran contains that text (case ignored).
    bool Rodou(const QString& trecho) const
    {
        for (const Consulta& c : consultas_)
            if (c.sql.contains(trecho, Qt::CaseInsensitive))
                return true;
        return false;
    }

    // Each statement whose plan reads one of these tables whole (a SCAN, by its name or its
    // alias, other than through a partial index, which holds only the rows its condition
    // keeps), as "statement  →  plan".
    QStringList Varreduras(const QStringList& tabelas) const
    {
        QStringList out;
        const std::vector<Consulta> rodadas = consultas_;
        // A probe of a table's columns ("where 0 = 1") reads no row.
        static const QRegularExpression sonda(QStringLiteral("\\bwhere\\s+0\\s*=\\s*1\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
        for (const Consulta& c : rodadas) {
            if (sonda.match(c.sql.trimmed()).hasMatch())
                continue;
            const QStringList plano = Plano(c);
            const QHash<QString, QString> apelidos = Apelidos(c.sql);
            for (const QString& passo : plano) {
                if (!passo.startsWith(QLatin1String("SCAN ")))
                    continue;
                const QString nome = passo.mid(5).section(u' ', 0, 0).toLower();
                const QString tabela = apelidos.value(nome, nome);
                static const QRegularExpression indice(QStringLiteral("USING (?:COVERING )?INDEX (\\w+)"));
                if (const auto m = indice.match(passo); m.hasMatch() && Parcial(c.h, m.captured(1)))
                    continue;
                if (tabelas.contains(tabela, Qt::CaseInsensitive)) {
                    out << c.sql.simplified() + QStringLiteral("  →  ") + plano.join(QStringLiteral(" | "));
                    break;
                }
            }
        }
        return out;
    }

private:
    struct Consulta {
        sqlite3* h;
        QString sql;
    };

    static int Anota(unsigned tipo, void* contexto, void* p, void*)
    {
        if (tipo != SQLITE_TRACE_STMT)
            return 0;
        auto* self = static_cast<ConsultasGravadas*>(contexto);
        auto* st = static_cast<sqlite3_stmt*>(p);
        const char* sql = sqlite3_sql(st);
        if (!sql)
            return 0;
        const QString texto = QString::fromUtf8(sql);
        if (texto.startsWith(QLatin1String("EXPLAIN "), Qt::CaseInsensitive) || self->vistas_.contains(texto))
            return 0;
        self->vistas_.insert(texto);
        self->consultas_.push_back({sqlite3_db_handle(st), texto});
        return 0;
    }

    static QStringList Plano(const Consulta& c)
    {
        QStringList passos;
        const QString t = c.sql.trimmed();
        if (!t.startsWith(QLatin1String("select"), Qt::CaseInsensitive) &&
            !t.startsWith(QLatin1String("update"), Qt::CaseInsensitive) &&
            !t.startsWith(QLatin1String("delete"), Qt::CaseInsensitive) &&
            !t.startsWith(QLatin1String("with"), Qt::CaseInsensitive) &&
            !t.startsWith(QLatin1String("insert"), Qt::CaseInsensitive))
            return passos;
        const QByteArray sql = "EXPLAIN QUERY PLAN " + c.sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c.h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            return passos;
        while (sqlite3_step(st) == SQLITE_ROW)
            passos << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        return passos;
    }

    // Whether the index holds only the rows of a condition (CREATE INDEX ... WHERE).
    static bool Parcial(sqlite3* h, const QString& indice)
    {
        sqlite3_stmt* st = nullptr;
        const char* sql = "select 1 from sqlite_master where type = 'index' and name = ?1 collate nocase and "
                          "sql like '% where %'";
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        const QByteArray nome = indice.toUtf8();
        sqlite3_bind_text(st, 1, nome.constData(), int(nome.size()), SQLITE_TRANSIENT);
        const bool parcial = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return parcial;
    }

    // The tables named in FROM and JOIN by their alias (and by their own name).
    static QHash<QString, QString> Apelidos(const QString& sql)
    {
        static const QRegularExpression de(
            QStringLiteral("\\b(?:from|join)\\s+(?:\\w+\\.)?(\\w+)(?:\\s+(?:as\\s+)?(\\w+))?"),
            QRegularExpression::CaseInsensitiveOption);
        QHash<QString, QString> a;
        for (auto it = de.globalMatch(sql); it.hasNext();) {
            const auto m = it.next();
            a.insert(m.captured(1).toLower(), m.captured(1).toLower());
            if (!m.captured(2).isEmpty())
                a.insert(m.captured(2).toLower(), m.captured(1).toLower());
        }
        return a;
    }

    std::vector<db::DatabasePtr> bancos_;
    std::vector<Consulta> consultas_;
    QSet<QString> vistas_;
};

}  // namespace planos
