// Another database file attached to a connection under a schema name, so that one transaction
// of that connection writes both files and its one commit keeps both changes or neither (the
// engine commits attached files atomically). Detached when the object goes. Attach before the
// transaction begins: a connection cannot attach inside one.
#pragma once

#include "platform/db.h"

#include <QString>

namespace db {

class Anexo {
public:
    // nome: a fixed schema name chosen by the caller (never outside input).
    Anexo(Database& banco, const QString& caminho, const QString& nome);
    ~Anexo();
    Anexo(const Anexo&) = delete;
    Anexo& operator=(const Anexo&) = delete;

private:
    Database& banco_;
    QString nome_;
};

}  // namespace db
