#include "platform/db_internal.h"
#include "platform/fs.h"

#include <QtCore/QFile>

#include <mutex>
#include <sqlite3.h>

namespace db::detail {

namespace {

// SQLite creates the rollback journal beside the database at each write and deletes it at the
// commit, which changes the names of the data folder every time. Made through this file system
// layer, those changes are known as this process's own: a look-up of a name missing from the
// data folder just after a save is answered from the folder's listing, as after any other
// write of the program, instead of being taken for another program's change.
sqlite3_vfs vfsAnotado {};
sqlite3_vfs* vfsBase = nullptr;

int AbreAnotando(sqlite3_vfs*, const char* nome, sqlite3_file* arquivo, int flags, int* saida)
{
    if (!nome || !(flags & SQLITE_OPEN_CREATE))
        return vfsBase->xOpen(vfsBase, nome, arquivo, flags, saida);
    int rc = SQLITE_OK;
    fs::RecordOwnChange(QFile::decodeName(nome), true, [&] {
        rc = vfsBase->xOpen(vfsBase, nome, arquivo, flags, saida);
        return rc == SQLITE_OK;
    });
    return rc;
}

int ApagaAnotando(sqlite3_vfs*, const char* nome, int sincroniza)
{
    int rc = SQLITE_OK;
    fs::RecordOwnChange(QFile::decodeName(nome), false, [&] {
        rc = vfsBase->xDelete(vfsBase, nome, sincroniza);
        return rc == SQLITE_OK;
    });
    return rc;
}

}  // namespace

void UsaVfsAnotado()
{
    static std::once_flag feito;
    std::call_once(feito, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (!base)
            return;
        vfsBase = base;
        vfsAnotado = *base;
        vfsAnotado.pNext = nullptr;
        vfsAnotado.zName = "nordelix-anotado";
        vfsAnotado.xOpen = AbreAnotando;
        vfsAnotado.xDelete = ApagaAnotando;
        sqlite3_vfs_register(&vfsAnotado, 1);
    });
}

}  // namespace db::detail
