// Local users, their passwords (kept only as salted hashes) and their per-menu rights.
#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace db { class Database; }

namespace usuarios {

struct Usuario {
    qint64 IdUsu = 0;
    QString NmUsu;
    bool administrador = false;
};

// "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in base64.
QString HashSenha(const QString& senha);
bool ConfereSenha(const QString& senha, const QString& hash);

bool ExisteUsuario(db::Database& d);
// Creates a user; false with a message when the name is taken or empty.
bool CriaUsuario(db::Database& d, const QString& nome, const QString& senha, bool administrador,
                 QString* erro = nullptr);
std::optional<Usuario> Autentica(db::Database& d, const QString& nome, const QString& senha);

// The user's rights: menu control name -> Valor (1 disables the item, 0 enables it).
QMap<QString, int> Direitos(db::Database& d, qint64 idUsu);

}  // namespace usuarios
