// A document's rows kept as they were at one moment (a request handed over), in a table of
// copies (columns entrega, tabela, linha) keyed to that moment alone, and put back later: what
// an owner needs when the authority answers a request after the document was changed. Each row
// is kept as one JSON object of its columns, written by the database itself in one
// INSERT ... SELECT per table, so that keeping a copy costs what copying the rows costs.
#pragma once

#include "platform/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace copia {

// One table of the document's rows and its columns naming the document. The first of a list is
// the document's own row (its header); the others hold its child rows.
struct Tabela {
    QString nome;
    QString serie;
    QString numero;
};

// Keeps the document's rows of each table in the table of copies destino, keyed to entrega, in
// the caller's transaction. The rowid alias of a table (an INTEGER PRIMARY KEY) is not kept: a
// row put back takes a new one, in the kept order. The tables hold no blobs. Throws db::DbError.
void Guarda(db::Database& banco, const QString& destino, qint64 entrega, const QList<Tabela>& tabelas,
            const QString& serie, const QString& numero);

// What a put-back changed: the header's columns (their value now, and the kept one put back),
// and each child table's rows that left (there now, not kept) and came back (kept, not there).
struct Coluna {
    QString nome;
    QVariant agora, guardado;
};
struct Linhas {
    QString tabela;
    QList<QVariantMap> saem, voltam;
};
struct Reposicao {
    QList<Coluna> cabecalho;
    QList<Linhas> linhas;
    bool Vazia() const { return cabecalho.isEmpty() && linhas.isEmpty(); }
};

// Puts the document's rows back to the copy kept with entrega, in the caller's transaction: the
// header's columns that differ but those in fixas (written by the state's owner), and each child
// table's rows whole when they differ from the kept ones. A value typed again ("3" over 3.0, an
// empty text over none) is no difference. nullopt when no header row was kept. Throws db::DbError.
std::optional<Reposicao> Repoe(db::Database& banco, const QString& destino, qint64 entrega,
                               const QList<Tabela>& tabelas, const QString& serie, const QString& numero,
                               const QStringList& fixas);

// A kept or stored value as the clerk reads it: an amount with the decimal comma and thousands
// separated ("1.500,00"), "(vazio)" for nothing.
QString Mostra(const QVariant& valor);

}  // namespace copia
