#include "platform/zipio_diario.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zipio::diario {

std::function<void()> passo;

namespace {

QString pastaDada;

// Release 1 named every file by the restoring workstation's absolute path; release 2 names
// them from the folder restored into, the one that holds the folder of notes, so that a
// workstation that mounts the shared folder elsewhere finds the same files.
constexpr char kCabecalho[] = "NORDELIX-RESTAURACAO 2";
constexpr char kFim[] = ".diario";

QByteArray PastaDasNotas()
{
    if (!pastaDada.isEmpty())
        return QFile::encodeName(pastaDada);
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (base.isEmpty())
        base = QFile::encodeName(QDir::homePath()) + "/.local/state";
    return base + "/nordelix/restauracoes";
}

void SincronizaPasta(const QByteArray& pasta)
{
    const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool Existe(const QByteArray& path, struct stat* st = nullptr)
{
    struct stat s {};
    const bool ok = ::lstat(path.constData(), &s) == 0;
    if (st)
        *st = s;
    return ok;
}

bool Mesmo(const struct stat& st, dev_t dev, ino_t ino) { return st.st_dev == dev && st.st_ino == ino; }

struct Arquivo {
    QByteArray target, temp, aside;
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 mtime = -1;
};

struct Nota {
    int versao = 0;
    bool temRaiz = false;  // the folder restored into, as the restoring workstation saw it
    dev_t raizDev = 0;
    ino_t raizIno = 0;
    std::vector<QByteArray> pastas;
    std::vector<Arquivo> arquivos;
    std::vector<std::pair<QByteArray, QByteArray>> lados;
    bool concluida = false;
};

// A path as the note keeps it: from the folder restored into ("." for that folder itself), or
// whole when it lies outside it.
QByteArray Relativo(const QByteArray& raiz, const QByteArray& path)
{
    if (path == raiz)
        return ".";
    if (path.startsWith(raiz + '/'))
        return path.mid(raiz.size() + 1);
    return path;
}

QByteArray Absoluto(const QByteArray& raiz, const QByteArray& path)
{
    if (path.startsWith('/') || raiz.isEmpty())
        return path;
    return path == "." ? raiz : raiz + '/' + path;
}

// A line cut short by the kill is no line: what it would have named was not yet touched.
Nota Le(int fd)
{
    Nota n;
    QByteArray tudo;
    char buffer[8192];
    ssize_t lidos = 0;
    while ((lidos = ::read(fd, buffer, sizeof buffer)) > 0)
        tudo.append(buffer, lidos);
    const QList<QByteArray> linhas = tudo.split('\n');
    for (qsizetype i = 0; i + 1 < linhas.size(); ++i) {  // the last piece has no line end
        const QList<QByteArray> c = linhas[i].split(' ');
        auto caminho = [&](int k) { return QByteArray::fromBase64(c.value(k)); };
        if (i == 0 && c.size() == 2 && c[0] == "NORDELIX-RESTAURACAO") {
            n.versao = c[1].toInt();
        } else if (c[0] == "R" && c.size() == 3) {
            n.temRaiz = true;
            n.raizDev = dev_t(c[1].toULongLong());
            n.raizIno = ino_t(c[2].toULongLong());
        } else if (c[0] == "D" && c.size() == 2) {
            n.pastas.push_back(caminho(1));
        } else if (c[0] == "F" && c.size() == 7) {
            n.arquivos.push_back({caminho(1), caminho(2), caminho(3), dev_t(c[4].toULongLong()), ino_t(c[5].toULongLong()),
                                  c[6].toLongLong()});
        } else if (c[0] == "S" && c.size() == 3) {
            n.lados.emplace_back(caminho(1), caminho(2));
        } else if (c[0] == "C") {
            n.concluida = true;
        }
    }
    return n;
}

// The note's paths as this workstation sees them, the folder restored into being the one that
// holds the folder of notes (raiz, "" for a note kept elsewhere). Why it cannot be applied from
// here, "" when it can: a note that names its files from a folder this one is not, or by paths
// that lead nowhere here, would be applied to nothing, and the folder would stay mixed.
QString Resolve(Nota& n, const QByteArray& raiz)
{
    if (n.versao >= 2) {
        struct stat r {};
        if (raiz.isEmpty() || !n.temRaiz || ::stat(raiz.constData(), &r) != 0)
            return QStringLiteral("a anotação não diz de que pasta é");
        // The same folder, seen through another path or mount: the device may differ, the file
        // numbers are the server's. A copy of the folder elsewhere is not the folder.
        if (r.st_ino != n.raizIno)
            return QStringLiteral("a pasta %1 não é, vista desta estação, a pasta em que a restauração foi feita")
                .arg(QFile::decodeName(raiz));
        for (QByteArray& p : n.pastas)
            p = Absoluto(raiz, p);
        for (Arquivo& a : n.arquivos) {
            a.target = Absoluto(raiz, a.target);
            a.temp = Absoluto(raiz, a.temp);
            a.aside = Absoluto(raiz, a.aside);
            if (a.dev == n.raizDev)
                a.dev = r.st_dev;
        }
        for (auto& [lado, aside] : n.lados) {
            lado = Absoluto(raiz, lado);
            aside = Absoluto(raiz, aside);
        }
        return {};
    }
    // An older note names its files whole: they are the restorer's own when their folders are
    // there, as on the workstation that restored.
    auto pastaExiste = [](const QByteArray& path) {
        const qsizetype barra = path.lastIndexOf('/');
        return barra > 0 && Existe(path.left(barra));
    };
    for (const Arquivo& a : n.arquivos)
        if (!pastaExiste(a.target))
            return QStringLiteral("a anotação nomeia %1, que não existe nesta estação").arg(QFile::decodeName(a.target));
    for (const auto& [lado, aside] : n.lados)
        if (!pastaExiste(lado))
            return QStringLiteral("a anotação nomeia %1, que não existe nesta estação").arg(QFile::decodeName(lado));
    return {};
}

// Every file has its name: what waited aside goes.
void Termina(const Nota& n)
{
    for (const auto& [lado, aside] : n.lados) {
        Passo();
        ::unlink(aside.constData());
    }
    for (const Arquivo& a : n.arquivos) {
        struct stat st {};
        if (Existe(a.temp, &st) && !Mesmo(st, a.dev, a.ino)) {
            Passo();
            ::unlink(a.temp.constData());  // what the target held, swapped there
        }
        if (Existe(a.aside)) {
            Passo();
            ::unlink(a.aside.constData());
        }
        if (a.mtime >= 0 && Existe(a.target, &st) && Mesmo(st, a.dev, a.ino)) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(a.mtime), 0}};
            ::utimensat(AT_FDCWD, a.target.constData(), times, 0);
        }
    }
}

// Not every file had its name: each goes back to what stood there, last first.
void Desfaz(const Nota& n)
{
    for (auto l = n.lados.rbegin(); l != n.lados.rend(); ++l)
        if (!Existe(l->first) && Existe(l->second)) {
            Passo();
            ::rename(l->second.constData(), l->first.constData());
        }
    for (auto a = n.arquivos.rbegin(); a != n.arquivos.rend(); ++a) {
        struct stat st {};
        if (Existe(a->target, &st) && Mesmo(st, a->dev, a->ino)) {  // the new file has the name
            struct stat antigo {};
            Passo();
            if (Existe(a->temp, &antigo) && !Mesmo(antigo, a->dev, a->ino))
                ::rename(a->temp.constData(), a->target.constData());
            else if (Existe(a->aside))
                ::rename(a->aside.constData(), a->target.constData());
            else
                ::unlink(a->target.constData());
            continue;
        }
        if (!Existe(a->target) && Existe(a->aside)) {  // cut between moving the old aside and placing the new
            Passo();
            ::rename(a->aside.constData(), a->target.constData());
        }
        if (Existe(a->temp, &st) && Mesmo(st, a->dev, a->ino)) {
            Passo();
            ::unlink(a->temp.constData());
        }
    }
    for (auto p = n.pastas.rbegin(); p != n.pastas.rend(); ++p)
        ::rmdir(p->constData());
}

}  // namespace

void SetPasta(const QString& folder) { pastaDada = folder; }

Diario::~Diario()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool Diario::Abre(const QByteArray& raiz)
{
    struct stat r {};
    if (::stat(raiz.constData(), &r) != 0)
        return false;
    const QByteArray pasta = raiz + '/' + kNotas;
    const QByteArray nome = QByteArray::number(::getpid()) + '-'
                            + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const QByteArray novo = pasta + "/." + nome + ".novo";
    // Twice: a start that finished another restore may remove the empty folder between our
    // making it and our note taking its place there.
    for (int tentativa = 0; fd_ < 0 && tentativa < 2; ++tentativa) {
        if (::mkdir(pasta.constData(), 0700) == 0) {
            // Open to whoever may change the folder restored into, so that another user's start
            // can finish or undo the restore; never sticky, which would keep the note from them.
            ::chmod(pasta.constData(), r.st_mode & 02777);
        } else if (errno != EEXIST) {
            return false;
        }
        fd_ = ::open(novo.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != ENOENT)
            return false;
    }
    if (fd_ < 0)
        return false;
    ::fchmod(fd_, r.st_mode & 0666);
    // Locked before it takes the name others look for: a note found unlocked is one whose
    // process is gone.
    path_ = pasta + '/' + nome + kFim;
    raiz_ = raiz;
    if (::flock(fd_, LOCK_EX) != 0 || !escreve(QByteArray(kCabecalho) + '\n')
        || !escreve("R " + QByteArray::number(quint64(r.st_dev)) + ' ' + QByteArray::number(quint64(r.st_ino)) + '\n')
        || ::fsync(fd_) != 0
        || ::rename(novo.constData(), path_.constData()) != 0) {
        const int e = errno;
        ::unlink(novo.constData());
        ::close(fd_);
        fd_ = -1;
        path_.clear();
        ::rmdir(pasta.constData());
        errno = e;
        return false;
    }
    SincronizaPasta(pasta);
    SincronizaPasta(raiz);
    return true;
}

bool Diario::escreve(const QByteArray& linha)
{
    for (qsizetype feito = 0; ok_ && feito < linha.size();) {
        const ssize_t w = ::write(fd_, linha.constData() + feito, size_t(linha.size() - feito));
        if (w < 0 && errno == EINTR)
            continue;
        ok_ = w > 0;
        feito += w > 0 ? w : 0;
    }
    return ok_;
}

void Diario::Pasta(const QByteArray& made) { escreve("D " + Relativo(raiz_, made).toBase64() + '\n'); }

void Diario::Arquivo(const QByteArray& target, const QByteArray& temp, const QByteArray& aside, dev_t dev, ino_t ino,
                     qint64 mtime)
{
    escreve("F " + Relativo(raiz_, target).toBase64() + ' ' + Relativo(raiz_, temp).toBase64() + ' '
            + Relativo(raiz_, aside).toBase64() + ' '
            + QByteArray::number(quint64(dev)) + ' ' + QByteArray::number(quint64(ino)) + ' ' + QByteArray::number(mtime)
            + '\n');
}

void Diario::Lado(const QByteArray& sidecar, const QByteArray& aside)
{
    escreve("S " + Relativo(raiz_, sidecar).toBase64() + ' ' + Relativo(raiz_, aside).toBase64() + '\n');
}

bool Diario::Grava()
{
    if (!ok_ && errno == 0)
        errno = EIO;
    return ok_ && ::fsync(fd_) == 0;
}

bool Diario::Conclui() { return escreve("C\n") && Grava(); }

void Diario::Remove()
{
    if (path_.isEmpty())
        return;
    const QByteArray pasta = path_.left(path_.lastIndexOf('/'));
    ::unlink(path_.constData());
    SincronizaPasta(pasta);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    ::rmdir(pasta.constData());  // left while another restore of the same folder runs
}

namespace {

// raiz: the folder restored into, that holds pasta; "" for the folder where older releases
// kept their notes.
int ConcluiNaPasta(const QByteArray& pasta, const QByteArray& raiz, QStringList* mantidas)
{
    const QStringList notas = QDir(QFile::decodeName(pasta)).entryList({QStringLiteral("*") + kFim}, QDir::Files);
    int feitas = 0;
    for (const QString& nome : notas) {
        const QByteArray path = pasta + '/' + QFile::encodeName(nome);
        // For reading: another user may finish what this user may not write to, as long as the
        // folder lets the note go.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held: the restore is still running (here, or in another process or workstation).
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {  // removed by its restore as it ended
            ::close(fd);
            continue;
        }
        Nota n = Le(fd);
        // One that cannot be applied from here stays for a start that can: gone, it would
        // leave the folder mixed for good.
        const QString porque = Resolve(n, raiz);
        if (!porque.isEmpty()) {
            ::close(fd);
            if (mantidas)
                *mantidas << QStringLiteral("A restauração interrompida anotada em %1 não pôde ser concluída nem "
                                            "desfeita nesta estação: %2. A anotação foi mantida: abra o programa "
                                            "na estação que fez a restauração antes de usar estes dados.")
                                 .arg(QFile::decodeName(path), porque);
            continue;
        }
        if (n.concluida)
            Termina(n);
        else
            Desfaz(n);
        Passo();
        ::unlink(path.constData());
        SincronizaPasta(pasta);
        ::close(fd);
        ++feitas;
    }
    return feitas;
}

}  // namespace

int ConcluiInterrompidas(const QStringList& pastas, QStringList* mantidas)
{
    std::vector<QByteArray> onde{PastaDasNotas()};
    for (const QString& p : pastas) {
        if (p.trimmed().isEmpty())
            continue;
        QString acima = QDir::cleanPath(QFileInfo(p).absoluteFilePath());
        for (;;) {
            const QByteArray notas = QFile::encodeName(acima) + (acima.endsWith(u'/') ? "" : "/") + kNotas;
            if (std::find(onde.begin(), onde.end(), notas) == onde.end() && Existe(notas))
                onde.push_back(notas);
            const QString pai = QFileInfo(acima).path();
            if (pai == acima || pai.isEmpty())
                break;
            acima = pai;
        }
    }
    int feitas = 0;
    for (size_t i = 0; i < onde.size(); ++i) {
        const QByteArray raiz = i == 0 ? QByteArray() : onde[i].left(onde[i].size() - qsizetype(sizeof kNotas));
        feitas += ConcluiNaPasta(onde[i], raiz, mantidas);
        if (i > 0)
            ::rmdir(onde[i].constData());  // nothing left to finish there
    }
    return feitas;
}

}  // namespace zipio::diario
