#include "platform/db_anexo.h"

namespace db {

Anexo::Anexo(Database& banco, const QString& caminho, const QString& nome) : banco_(banco), nome_(nome)
{
    banco_.Execute(QStringLiteral("ATTACH DATABASE ? AS ") + nome_, {caminho});
}

Anexo::~Anexo()
{
    try {
        banco_.Execute(QStringLiteral("DETACH DATABASE ") + nome_);
    } catch (const DbError&) {
        // The connection keeps it attached; the next attachment under this name fails and says so.
    }
}

}  // namespace db
