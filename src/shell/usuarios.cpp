#include "shell/usuarios.h"

#include "platform/db.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace usuarios {

namespace {
constexpr int kIteracoes = 60000;
// A stored hash is a file anyone with the data folder may edit: a round count far above ours
// would hold the program for hours at every check.
constexpr int kIteracoesMaximas = 1000000;

QByteArray derive(const QString& senha, const QByteArray& sal, int iteracoes)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, senha.toUtf8(), sal,
                                              iteracoes, 32);
}

bool iguaisTempoConstante(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
}  // namespace

QString HashSenha(const QString& senha)
{
    QByteArray sal(16, Qt::Uninitialized);
    for (char& c : sal)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString("pbkdf2-sha256$%1$%2$%3")
        .arg(kIteracoes)
        .arg(QString::fromLatin1(sal.toBase64()), QString::fromLatin1(derive(senha, sal, kIteracoes).toBase64()));
}

bool ConfereSenha(const QString& senha, const QString& hash)
{
    const QStringList p = hash.split('$');
    if (p.size() != 4 || p[0] != "pbkdf2-sha256")
        return false;
    bool ok = false;
    const int it = p[1].toInt(&ok);
    if (!ok || it <= 0 || it > kIteracoesMaximas)
        return false;
    const QByteArray sal = QByteArray::fromBase64(p[2].toLatin1());
    const QByteArray esperado = QByteArray::fromBase64(p[3].toLatin1());
    return iguaisTempoConstante(derive(senha, sal, it), esperado);
}

bool ExisteUsuario(db::Database& d)
{
    return d.Scalar("select count(*) from usuario").toLongLong() > 0;
}

bool CriaUsuario(db::Database& d, const QString& nome, const QString& senha, bool administrador,
                 QString* erro)
{
    const QString n = nome.trimmed();
    if (n.isEmpty()) {
        if (erro) *erro = "Informe o nome do usuário!";
        return false;
    }
    if (d.Scalar("select count(*) from usuario where NmUsu = ?", {n}).toLongLong() > 0) {
        if (erro) *erro = "Já existe um usuário com este nome!";
        return false;
    }
    d.Execute("insert into usuario (NmUsu, SenhaHash, Administrador) values (?, ?, ?)",
              {n, HashSenha(senha), administrador ? "S" : "N"});
    return true;
}

std::optional<Usuario> Autentica(db::Database& d, const QString& nome, const QString& senha)
{
    auto rs = d.OpenRecordset("select IdUsu, NmUsu, SenhaHash, Administrador from usuario where NmUsu = ?",
                              {nome.trimmed()});
    if (rs.Eof() || !ConfereSenha(senha, rs["SenhaHash"].toString()))
        return std::nullopt;
    Usuario u;
    u.IdUsu = rs["IdUsu"].value().toLongLong();
    u.NmUsu = rs["NmUsu"].toString();
    u.administrador = rs["Administrador"].toString() == "S";
    return u;
}

QMap<QString, int> Direitos(db::Database& d, qint64 idUsu)
{
    QMap<QString, int> out;
    auto rs = d.OpenRecordset("select Campo, Valor from UsuPermi where IdUsu = ?", {idUsu});
    while (!rs.Eof()) {
        out.insert(rs["Campo"].toString().toLower(), rs["Valor"].toInt());
        rs.MoveNext();
    }
    return out;
}

}  // namespace usuarios
