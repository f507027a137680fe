#include "platform/fs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ctime>
#include <limits>
#include <mutex>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace fs {

namespace {

bool existsOrLink(const QString& p)
{
    const QFileInfo fi(p);
    return fi.exists() || fi.isSymLink();
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return QStringLiteral(".");
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

QString baseName(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

void setError(QString* error, const QString& text)
{
    if (error) *error = text;
}

// Copies src into a new temporary file beside dst, written and flushed with the source's
// permissions and modification time, not yet synced nor renamed; nullptr (and no temporary
// left) when it fails.
std::unique_ptr<QFile> copyToTemp(const QString& src, const QString& dst)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) return nullptr;
    auto out = OpenTempBeside(dst);
    if (!out) return nullptr;
    bool ok = true;
    // One buffer for every copy of the thread: a loop copying thousands of small files would
    // otherwise ask the system for a fresh megabyte, and have it zeroed, at each one.
    thread_local std::vector<char> chunk(1 << 20);
    qint64 got = 0;
    while (ok && (got = in.read(chunk.data(), qint64(chunk.size()))) > 0)
        ok = out->write(chunk.data(), got) == got;
    ok = ok && got == 0 && in.error() == QFileDevice::NoError;
    // Flushed first: a later flush would move the modification time again.
    if (ok && out->flush()) {
        // The mode's bits as they are: Qt's permissions add what this user may do (root may
        // write anything) to the owner's. A drive that keeps no modes (FAT) refuses: no matter.
        struct stat st {};
        if (::fstat(in.handle(), &st) == 0) ::fchmod(out->handle(), st.st_mode & 07777);
        out->setFileTime(QFileInfo(src).lastModified(), QFileDevice::FileModificationTime);
        return out;
    }
    out->close();
    out->remove();
    return nullptr;
}

// Copies src into a temporary file beside dst and renames it into place. noReplace makes
// the final step refuse an existing dst.
bool copyAtomic(const QString& src, const QString& dst, bool noReplace)
{
    auto out = copyToTemp(src, dst);
    if (!out) return false;
    if (noReplace && existsOrLink(dst)) {
        out->close();
        out->remove();
        return false;
    }
    return CommitTemp(*out, dst, nullptr, false);
}

// dst naming a folder (trailing '/') receives the file under its own name.
QString targetFor(const QString& src, const QString& dst)
{
    if (dst.endsWith(u'/')) return Join(Resolve(dst), baseName(src));
    return Resolve(dst);
}

// A folder's names by their spelling without case, as listed once: looking up a name that is
// not there costs a lookup, not a walk of the folder (a month of authorised files holds tens of
// thousands). The names this process itself creates, renames or removes there are written into
// the listing as it changes them (AnotaMudanca), so a loop writing file after file into a
// folder never lists it again: only a change made by someone else does.
struct ListagemPasta {
    qint64 alterada = 0;  // the folder's modification time when listed, in ns
    qint64 vista = 0;     // when this machine first saw the folder with that time (steady clock, ns);
                          // for a listing kept by this process's changes, when it made the last one
    qint64 lida = 0;      // when it was listed (steady clock, ns)
    bool assentada = false;  // no later change can have left the folder's time as it was
    // Kept current through this process's own changes since it was listed. Someone else's change
    // made in the same tick of the folder's clock as one of those leaves the folder's time as
    // ours left it: trusted while that tick lasts, such a listing is taken again once it is over.
    bool propria = false;
    // The case-folded name -> the first spelling on disk in name order, both as the file system's
    // bytes: a month's folder may hold a hundred thousand names, listed again after each change.
    QHash<QByteArray, QByteArray> nomes;
    // The folded names more than one spelling holds: removing the one kept leaves another.
    QSet<QByteArray> varias;
};

constexpr qint64 kNsSegundo = 1000000000LL;

bool AlteracaoDaPasta(const QString& pasta, qint64* ns)
{
    struct stat st {};
    if (::stat(QFile::encodeName(pasta).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *ns = qint64(st.st_mtim.tv_sec) * kNsSegundo + st.st_mtim.tv_nsec;
    return true;
}

qint64 AgoraNs(clockid_t relogio)
{
    timespec t {};
    clock_gettime(relogio, &t);
    return qint64(t.tv_sec) * kNsSegundo + t.tv_nsec;
}

// How long after a change another change may leave the folder's time as it was: a file system
// that keeps whole seconds (FAT keeps two) may; one that keeps finer times stamps each change
// with its clock's tick (a few milliseconds at most).
qint64 PassoDoRelogio(qint64 alterada)
{
    return alterada % kNsSegundo == 0 ? 2 * kNsSegundo : 50 * (kNsSegundo / 1000);
}

// A name's case-folded form as bytes: an ASCII name (every name the system and the monitor
// write) folds byte by byte; any other goes through Unicode's folding.
QByteArray Dobrado(const char* nome, size_t n)
{
    QByteArray out(nome, qsizetype(n));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QFile::encodeName(QFile::decodeName(QByteArray(nome, qsizetype(n))).toCaseFolded());
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// Whether spelling a comes before b in name order: by UTF-16 code unit, as the earlier listing
// of decoded names did (the same as the bytes' for ASCII names).
bool AntesNaOrdem(const QByteArray& a, const QByteArray& b)
{
    return QFile::decodeName(a) < QFile::decodeName(b);
}

void IncluiNome(ListagemPasta& l, const QByteArray& nome)
{
    const QByteArray chave = Dobrado(nome.constData(), size_t(nome.size()));
    QByteArray& primeiro = l.nomes[chave];
    if (primeiro.isEmpty()) {
        primeiro = nome;
    } else if (primeiro != nome) {
        l.varias.insert(chave);
        if (AntesNaOrdem(nome, primeiro)) primeiro = nome;
    }
}

// False when the listing can no longer tell what the folder holds without being taken again.
bool TiraNome(ListagemPasta& l, const QByteArray& nome)
{
    const QByteArray chave = Dobrado(nome.constData(), size_t(nome.size()));
    const auto it = l.nomes.find(chave);
    if (it == l.nomes.end()) return false;                   // a name it never saw
    if (*it != nome) return l.varias.contains(chave);        // a second spelling went
    if (l.varias.contains(chave)) return false;              // another spelling stays, unknown
    l.nomes.erase(it);
    return true;
}

// The names of the folder, without the stat of each entry that a walk through QDir makes.
bool ListaPasta(const QString& pasta, ListagemPasta* l)
{
    DIR* d = ::opendir(QFile::encodeName(pasta).constData());
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        IncluiNome(*l, QByteArray(e->d_name));
    }
    ::closedir(d);
    return true;
}

std::mutex& TravaListagens()
{
    static std::mutex trava;
    return trava;
}

// By the folder as Resolve walks it ("/a/b/", "a/", "/" or "."); guarded by TravaListagens().
QHash<QString, ListagemPasta>& Listagens()
{
    static QHash<QString, ListagemPasta> listagens;
    return listagens;
}

// The key of the folder holding path (a file or a folder, with or without a trailing '/'), as
// Resolve names the folders it walks.
QString ChavePasta(const QString& caminho)
{
    const QStringList partes = caminho.split(u'/', Qt::SkipEmptyParts);
    QString chave = caminho.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i + 1 < partes.size(); ++i) chave += partes[i] + u'/';
    return chave.isEmpty() ? QStringLiteral(".") : chave;
}

QByteArray NomeEmDisco(const QString& caminho) { return QFile::encodeName(baseName(caminho)); }

// The name in the folder spelled as nome without regard to case ("" when none), the first in
// name order when several are, so the choice is stable. A listing is used again while the folder
// keeps the time it had when listed, and for a minute at most. A change made in the same tick of
// the folder's clock as an earlier one leaves the time as it was, so a listing is trusted only
// once taken a tick after this machine first saw that time (or well after the time itself): a
// lookup just after a change waits for that tick to pass, on a file system of fine times, and
// lists the folder once, instead of listing it again at every lookup until the tick is over.
// A listing kept current through this process's own changes is trusted without waiting until
// the tick of the last of them is over, and then taken again once.
QString NomeSemCaixa(const QString& pasta, const QString& nome)
{
    const QByteArray chave = QFile::encodeName(nome.toCaseFolded());
    qint64 alterada = 0;
    const bool datada = AlteracaoDaPasta(pasta, &alterada);
    qint64 vista = AgoraNs(CLOCK_MONOTONIC);
    if (datada) {
        std::lock_guard lock(TravaListagens());
        const auto it = Listagens().constFind(pasta);
        if (it != Listagens().cend() && it->alterada == alterada) {
            if (it->assentada && vista - it->lida < 60 * kNsSegundo) return QFile::decodeName(it->nomes.value(chave));
            if (it->propria && vista - it->vista < PassoDoRelogio(alterada))
                return QFile::decodeName(it->nomes.value(chave));
            vista = it->vista;
        }
    }
    const qint64 passo = PassoDoRelogio(alterada);
    if (datada && passo < kNsSegundo && AgoraNs(CLOCK_REALTIME) - alterada <= 2 * kNsSegundo) {
        const qint64 falta = vista + passo - AgoraNs(CLOCK_MONOTONIC);
        if (falta > 0) {
            const timespec espera {0, long(falta)};
            ::nanosleep(&espera, nullptr);
        }
    }
    ListagemPasta l;
    qint64 antes = 0;
    const bool datadaAntes = AlteracaoDaPasta(pasta, &antes);
    l.alterada = antes;
    l.lida = AgoraNs(CLOCK_MONOTONIC);
    l.vista = datada && antes == alterada ? vista : l.lida;
    l.assentada = AgoraNs(CLOCK_REALTIME) - antes > 2 * kNsSegundo || l.lida - l.vista >= PassoDoRelogio(antes);
    ListaPasta(pasta, &l);
    const QString achado = QFile::decodeName(l.nomes.value(chave));
    qint64 depois = 0;
    // Kept only when the folder did not change while it was listed.
    if (datadaAntes && AlteracaoDaPasta(pasta, &depois) && depois == antes) {
        std::lock_guard lock(TravaListagens());
        if (Listagens().size() >= 64) Listagens().clear();
        Listagens().insert(pasta, std::move(l));
    }
    return achado;
}

// A change this process makes to the names of one folder, noted around it: the folder's time
// read just before and just after it tells whether the listing kept of the folder saw
// everything up to the change (then the change is written into it) or not (then it is dropped,
// and the next lookup lists the folder).
class MudancaPasta {
public:
    explicit MudancaPasta(const QString& caminho) : pasta_(ChavePasta(caminho))
    {
        datada_ = AlteracaoDaPasta(pasta_, &antes_);
    }
    // After the change was made: the name it removed and the one it created (either empty).
    void Feita(const QByteArray& removido, const QByteArray& criado) const
    {
        qint64 depois = 0;
        const bool datada = datada_ && AlteracaoDaPasta(pasta_, &depois);
        std::lock_guard lock(TravaListagens());
        const auto it = Listagens().find(pasta_);
        if (it == Listagens().end()) return;
        const qint64 agora = AgoraNs(CLOCK_MONOTONIC);
        bool vale = datada && it->alterada == antes_ &&
                    ((it->assentada && agora - it->lida < 60 * kNsSegundo) || it->propria);
        if (vale && !removido.isEmpty()) vale = TiraNome(*it, removido);
        if (!vale) {
            Listagens().erase(it);
            return;
        }
        if (!criado.isEmpty()) IncluiNome(*it, criado);
        it->alterada = depois;
        it->vista = agora;
        it->assentada = false;
        it->propria = true;
    }
    // A folder this process just created holds nothing but what it then puts there.
    static void Criada(const QString& pasta)
    {
        const QString chave = ChavePasta(Folder(pasta) + u'x');
        ListagemPasta l;
        if (!AlteracaoDaPasta(chave, &l.alterada)) return;
        l.vista = l.lida = AgoraNs(CLOCK_MONOTONIC);
        l.propria = true;
        std::lock_guard lock(TravaListagens());
        if (Listagens().size() >= 64) Listagens().clear();
        Listagens().insert(chave, std::move(l));
    }
    const QString& Pasta() const { return pasta_; }

private:
    QString pasta_;
    qint64 antes_ = 0;
    bool datada_ = false;
};

}  // namespace

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(Resolve(path)).isFile();
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(Resolve(path)).isDir();
}

bool CreateFolder(const QString& path, bool parents)
{
    if (path.isEmpty()) return false;
    const QString real = Resolve(path);
    const QFileInfo fi(real);
    if (fi.isDir()) return true;
    if (fi.exists()) return false;
    if (parents && !QFileInfo(parentOf(real)).isDir()) return QDir().mkpath(real);
    const MudancaPasta mudanca(real);
    if (::mkdir(QFile::encodeName(real).constData(), 0777) != 0) return QFileInfo(real).isDir();
    mudanca.Feita({}, NomeEmDisco(real));
    MudancaPasta::Criada(real);
    return true;
}

bool DeleteFile(const QString& path, bool force)
{
    if (path.isEmpty()) return false;
    const QString real = Resolve(path);
    const QFileInfo fi(real);
    if (!fi.isFile() && !fi.isSymLink()) return false;
    if (fi.isDir()) return false;
    if (!force && !(fi.permissions() & QFileDevice::WriteOwner)) return false;
    const MudancaPasta mudanca(real);
    if (::unlink(QFile::encodeName(real).constData()) != 0) return false;
    mudanca.Feita(NomeEmDisco(real), {});
    return true;
}

namespace {

// The source and target paths on disk of a copy CopyFile may make; false when it may not.
bool copyPaths(const QString& src, const QString& dst, bool overwrite, QString* from, QString* to)
{
    *from = Resolve(src);
    if (!QFileInfo(*from).isFile() || dst.isEmpty()) return false;
    *to = targetFor(*from, dst);
    struct stat alvo {}, origem {};
    if (::stat(QFile::encodeName(*to).constData(), &alvo) == 0) {
        if (S_ISDIR(alvo.st_mode)) return false;
        // The same file under another path (a link) must not be emptied by copying it onto itself.
        if (::stat(QFile::encodeName(*from).constData(), &origem) == 0 && origem.st_dev == alvo.st_dev &&
            origem.st_ino == alvo.st_ino && QFileInfo(*from).canonicalFilePath() == QFileInfo(*to).canonicalFilePath())
            return false;
    }
    return overwrite || !existsOrLink(*to);
}

}  // namespace

bool CopyFile(const QString& src, const QString& dst, bool overwrite)
{
    QString from, to;
    if (!copyPaths(src, dst, overwrite, &from, &to)) return false;
    return copyAtomic(from, to, !overwrite);
}

bool MoveFile(const QString& src, const QString& dst)
{
    const QString from = Resolve(src);
    if (!QFileInfo(from).isFile() || dst.isEmpty()) return false;
    const QString to = targetFor(from, dst);
    if (existsOrLink(to)) return false;
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    const MudancaPasta deOnde(from), paraOnde(to);
    const bool mesmaPasta = deOnde.Pasta() == paraOnde.Pasta();
    auto feita = [&] {
        if (mesmaPasta) {
            deOnde.Feita(NomeEmDisco(from), NomeEmDisco(to));
        } else {
            deOnde.Feita(NomeEmDisco(from), {});
            paraOnde.Feita({}, NomeEmDisco(to));
        }
        return true;
    };
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return feita();
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system cannot refuse for us; the check above has to do.
        if (::rename(f.constData(), t.constData()) == 0) return feita();
    }
    if (errno != EXDEV) return false;
    if (!copyAtomic(from, to, true)) return false;
    const MudancaPasta origem(from);
    if (::unlink(f.constData()) != 0) return false;
    origem.Feita(NomeEmDisco(from), {});
    return true;
}

QString Resolve(const QString& path)
{
    if (path.isEmpty() || existsOrLink(path)) return path;
    const bool absolute = path.startsWith(u'/');
    const bool trailing = path.endsWith(u'/') && path.size() > 1;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // Most paths asked for differ from the disk in their last name only (a file about to be
    // written, one another program spelled in its own case): their folder, found as spelled,
    // spares a look at each folder above it.
    if (parts.size() >= 2 && parts.back() != u"." && parts.back() != u"..") {
        const QString pasta = ChavePasta(path);
        if (existsOrLink(pasta)) {
            const QString hit = NomeSemCaixa(pasta, parts.back());
            return pasta + (hit.isEmpty() ? parts.back() : hit) + (trailing ? QStringLiteral("/") : QString());
        }
    }
    QString base = absolute ? QStringLiteral("/") : QString();
    bool matchedAny = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString candidate = base + part;
        if (part != u"." && part != u".." && !existsOrLink(candidate)) {
            // Several spellings on disk: the first in name order, so the choice is stable.
            const QString hit = NomeSemCaixa(base.isEmpty() ? QStringLiteral(".") : base, part);
            if (hit.isEmpty()) {
                if (!matchedAny) return path;
                QString rest = parts.mid(i).join(u'/');
                return base + rest + (trailing ? QStringLiteral("/") : QString());
            }
            candidate = base + hit;
        }
        matchedAny = true;
        base = candidate + u'/';
    }
    if (!trailing && base.size() > 1) base.chop(1);
    return base;
}

bool RecordOwnChange(const QString& path, bool creates, const std::function<bool()>& change)
{
    const MudancaPasta mudanca(path);
    if (!change()) return false;
    mudanca.Feita(creates ? QByteArray() : NomeEmDisco(path), creates ? NomeEmDisco(path) : QByteArray());
    return true;
}

QString Folder(const QString& folder)
{
    if (folder.isEmpty()) return folder;
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/')) f.chop(1);
    return f == u"/" ? f : f + u'/';
}

QString Join(const QString& folder, const QString& name)
{
    qsizetype skip = 0;
    while (skip < name.size() && (name[skip] == u'/' || name[skip] == u'\\')) ++skip;
    return Folder(folder) + name.mid(skip);
}

QString FromWindowsPath(QString path)
{
    path.replace(u'\\', u'/');
    return path;
}

bool WildcardMatch(const QString& pattern, const QString& name)
{
    if (pattern == u"*.*" || pattern == u"*") return true;
    // Iterative match with one backtrack point for the last '*'.
    qsizetype p = 0, n = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' ||
                    QStringView(pattern).mid(p, 1).compare(QStringView(name).mid(n, 1),
                                                           Qt::CaseInsensitive) == 0)) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

QStringList ListFiles(const QString& folder, const QString& pattern)
{
    QStringList out;
    const QString real = Resolve(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList names = QDir(real).entryList(QDir::Files, QDir::NoSort);
    for (const QString& n : names)
        if (!n.startsWith(u'.') && WildcardMatch(pattern, n)) out << n;
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

namespace {

// The machine's part of a temporary name: the same in every run on it, different on the other
// workstations that share a folder with it.
const QByteArray& MachineMark()
{
    static const QByteArray mark = [] {
        QByteArray id = QSysInfo::machineUniqueId();
        if (id.isEmpty()) id = QSysInfo::machineHostName().toUtf8();
        return QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(8);
    }();
    return mark;
}

const QRegularExpression& TempPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.~nordelix-([0-9a-f]{8})-([0-9]{1,10})-[0-9a-z]{6}\\.tmp$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// A write past this process's limit on file sizes (RLIMIT_FSIZE) sends SIGXFSZ, which ends the
// process and leaves its temporary behind. Caught, the write fails with EFBIG instead and the
// writer says the limit (TooLargeFor, WriteFailureReason). A handler that does nothing rather
// than ignoring the signal: an ignored signal stays ignored in the programs this one starts.
void IgnoreFileSizeSignal(int) {}

void CatchFileSizeSignal()
{
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
        return;  // caught already, or the program's own choice
    struct sigaction catching {};
    catching.sa_handler = IgnoreFileSizeSignal;
    ::sigemptyset(&catching.sa_mask);
    catching.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &catching, nullptr);
}

}  // namespace

QByteArray TempPath(const QByteArray& target)
{
    CatchFileSizeSignal();  // every file the programs write goes through a temporary
    QByteArray path = target;
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    QByteArray name = path.mid(slash + 1);
    // Room for the marks within the 255 bytes a name may have, cut between two characters.
    constexpr qsizetype kKept = 200;
    if (name.size() > kKept) {
        qsizetype cut = kKept;
        while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80) --cut;
        name.truncate(cut);
    }
    static const char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray random(6, '0');
    for (char& c : random) c = letters[QRandomGenerator::global()->bounded(36)];
    return path.left(slash + 1) + '.' + name + ".~nordelix-" + MachineMark() + '-'
           + QByteArray::number(qint64(::getpid())) + '-' + random + ".tmp";
}

QString TempPath(const QString& target)
{
    return QFile::decodeName(TempPath(QFile::encodeName(target)));
}

bool IsTempName(const QByteArray& name)
{
    // Asked of every name a backup walks: the pattern only for the few hidden ".tmp" names.
    if (name.size() < 5 || name[0] != '.' || qstrnicmp(name.constData() + name.size() - 4, ".tmp", 4) != 0)
        return false;
    return TempPattern().match(QString::fromLatin1(name)).hasMatch();
}

bool RemoveLeftover(const QByteArray& path)
{
    const QRegularExpressionMatch m = TempPattern().match(QString::fromLatin1(path.mid(path.lastIndexOf('/') + 1)));
    if (!m.hasMatch() || m.captured(1).compare(QLatin1String(MachineMark()), Qt::CaseInsensitive) != 0)
        return false;
    bool number = false;
    const qint64 pid = m.captured(2).toLongLong(&number);
    if (!number || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid()) return false;
    // Alive, or another user's (EPERM): left alone.
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        QDir(QFile::decodeName(path)).removeRecursively();
    else
        ::unlink(path.constData());
    return true;
}

void RemoveLeftovers(const QString& folder)
{
    RemoveLeftovers(QFile::encodeName(folder));
}

void RemoveLeftovers(const QByteArray& folder)
{
    // By the bytes of the names: a temporary of a name that is not UTF-8 is one too.
    if (folder.isEmpty()) return;
    const QByteArray dir = folder.endsWith('/') ? folder : folder + '/';
    DIR* d = ::opendir(dir.constData());
    if (!d) return;
    std::vector<QByteArray> found;
    while (const dirent* item = ::readdir(d))
        if (IsTempName(QByteArray(item->d_name))) found.emplace_back(dir + item->d_name);
    ::closedir(d);
    for (const QByteArray& path : found) RemoveLeftover(path);
}

std::unique_ptr<QFile> OpenTempBeside(const QString& target, QString* error,
                                      QFileDevice::Permissions permissions)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto file = std::make_unique<QFile>(TempPath(target));
        const MudancaPasta mudanca(file->fileName());
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) {
            mudanca.Feita({}, NomeEmDisco(file->fileName()));
            return file;
        }
        if (existsOrLink(file->fileName())) continue;
        setError(error, file->errorString());
        return nullptr;
    }
    setError(error, QStringLiteral("não foi possível criar um arquivo temporário em ") + parentOf(target));
    return nullptr;
}

namespace {

// Renames a closed temporary, already on disk, over target.
bool placeTemp(const QString& temp, const QString& target, QString* error)
{
    const MudancaPasta mudanca(target);
    const bool mesmaPasta = mudanca.Pasta() == ChavePasta(temp);
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        setError(error, sysError());
        return false;
    }
    if (mesmaPasta)
        mudanca.Feita(NomeEmDisco(temp), NomeEmDisco(target));
    else
        mudanca.Feita({}, NomeEmDisco(target));
    return true;
}

// Opens a folder (or a file, read only) for a sync; -1 when it cannot.
int openForSync(const QString& path, bool folder)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
}

}  // namespace

bool CommitTemp(QFile& temp, const QString& target, QString* error, bool keepPermissions)
{
    bool ok = temp.flush();
    if (!ok) setError(error, temp.errorString());
    if (ok && ::fsync(temp.handle()) != 0) {
        setError(error, sysError());
        ok = false;
    }
    const QFileInfo old(target);
    if (ok && keepPermissions && old.isFile()) temp.setPermissions(old.permissions());
    temp.close();
    ok = ok && placeTemp(temp.fileName(), target, error);
    if (!ok) temp.remove();
    return ok;
}

QList<bool> CopyFiles(const QList<FileCopy>& copies)
{
    QList<bool> copied(copies.size(), false);
    struct Written {
        qsizetype index;
        QString temp, target;
        dev_t device;
    };
    std::vector<Written> written;
    // Two spellings of one target in the batch land on one file, as they would copied one after
    // the other: the second then finds the first on disk.
    QHash<QString, QString> targets;
    QHash<QString, dev_t> folders;
    // One folder of each drive, opened before the first file is written there: syncfs reports
    // a failed write of the drive only when it happened after the folder was opened.
    QHash<dev_t, int> drives;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        QString from, to;
        if (!copyPaths(copies[i].source, copies[i].target, true, &from, &to)) continue;
        const QString folder = parentOf(to);
        const QString folded = folder + u'/' + baseName(to).toCaseFolded();
        if (const auto first = targets.constFind(folded); first != targets.constEnd())
            to = *first;
        else
            targets.insert(folded, to);
        auto known = folders.constFind(folder);
        if (known == folders.constEnd()) {
            // A batch killed midway into this folder (a pen drive taken to the accountant) left
            // its temporaries there: this machine's dead runs' go before the folder is written.
            RemoveLeftovers(folder);
            struct stat st {};
            const bool seen = ::stat(QFile::encodeName(folder).constData(), &st) == 0;
            known = folders.insert(folder, seen ? st.st_dev : 0);
            if (seen && !drives.contains(st.st_dev)) drives.insert(st.st_dev, openForSync(folder, true));
        }
        auto temp = copyToTemp(from, to);
        if (!temp) continue;
        // Closed at once: a batch may hold more files than the process may keep open.
        temp->close();
        written.push_back({i, temp->fileName(), to, *known});
    }
    // Every temporary reaches the disk before any is renamed over its target, so a target is
    // whole (the old file or the new one) whatever moment the machine stops at. One syncfs per
    // drive flushes them all in one journal commit; an fsync per file waits for a commit each,
    // which made a month's copy many times a plain copy. syncfs reports a failed write of the
    // drive without saying whose: then each file is synced on its own, and only those that fail
    // are given up.
    QSet<dev_t> synced;
    for (auto it = drives.cbegin(); it != drives.cend(); ++it) {
        if (it.value() < 0) continue;
        if (!written.empty() && ::syncfs(it.value()) == 0) synced.insert(it.key());
        ::close(it.value());
    }
    for (const Written& w : written) {
        bool ok = synced.contains(w.device);
        if (!ok) {
            const int fd = openForSync(w.temp, false);
            ok = fd >= 0 && ::fsync(fd) == 0;
            if (fd >= 0) ::close(fd);
        }
        copied[w.index] = ok && placeTemp(w.temp, w.target, nullptr);
        if (!copied[w.index]) DeleteFile(w.temp);
    }
    // The renames themselves made lasting, once per folder. Should this fail, each target is
    // still whole: after a crash it may be the file it replaced, or absent when new.
    for (auto it = folders.cbegin(); !written.empty() && it != folders.cend(); ++it) {
        if (const int fd = openForSync(it.key(), true); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    return copied;
}

std::unique_ptr<QFile> OpenScratch()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto file = std::make_unique<QFile>(TempPath(QDir::tempPath() + QStringLiteral("/nordelix")));
        if (file->open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            ::unlink(QFile::encodeName(file->fileName()).constData());
            return file;
        }
        if (!existsOrLink(file->fileName())) return nullptr;
    }
    return nullptr;
}

bool EndsWith(const QString& path, const QByteArray& fim, bool ignoreBlanks)
{
    QFile f(Resolve(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A PDF may carry a few line ends and blanks after its marker.
    const qint64 n = qMin<qint64>(f.size(), fim.size() + 64);
    if (n <= 0 || !f.seek(f.size() - n))
        return false;
    QByteArray tail = f.read(n);
    if (ignoreBlanks)
        tail = tail.trimmed();
    return tail.endsWith(fim);
}

bool SteadyFile::operator()(const QString& path)
{
    const QFileInfo fi(Resolve(path));
    if (!fi.isFile() || fi.size() <= 0) {
        seen_.remove(path);
        return false;
    }
    const QPair<qint64, qint64> now{fi.size(), fi.lastModified().toMSecsSinceEpoch()};
    const auto it = seen_.constFind(path);
    const bool steady = it != seen_.constEnd() && *it == now;
    seen_.insert(path, now);
    return steady;
}

namespace {

// The largest file the folder's drive takes; 0 when there is no such limit.
quint64 LargestFileIn(const QString& folder, bool& fat)
{
    quint64 limit = 0;
    struct statfs drive {};
    fat = ::statfs(QFile::encodeName(folder).constData(), &drive) == 0 && drive.f_type == MSDOS_SUPER_MAGIC;
    if (fat)
        limit = 0xFFFFFFFFu;
    struct rlimit own {};
    if (::getrlimit(RLIMIT_FSIZE, &own) == 0 && own.rlim_cur != RLIM_INFINITY && (limit == 0 || quint64(own.rlim_cur) < limit)) {
        limit = quint64(own.rlim_cur);
        fat = false;
    }
    return limit;
}

}  // namespace

QString TooLargeFor(const QString& folder, quint64 size)
{
    bool fat = false;
    const quint64 limit = LargestFileIn(folder, fat);
    if (limit == 0 || size <= limit)
        return {};
    return fat ? QStringLiteral("o sistema de arquivos do disco de destino (FAT) não guarda arquivos de 4 GB ou mais")
               : QStringLiteral("o disco de destino não aceita arquivos de mais de %1 bytes").arg(limit);
}

QString WriteFailureReason(const QString& folder, int error, quint64 size)
{
    struct statfs drive {};
    const bool noRoom = error == ENOSPC || error == EDQUOT
                        || (error == 0 && ::statfs(QFile::encodeName(folder).constData(), &drive) == 0
                            && quint64(drive.f_bavail) * quint64(drive.f_bsize) < size);
    if (noRoom)
        return QStringLiteral("o disco de destino está cheio");
    if (error == EFBIG) {
        const QString why = TooLargeFor(folder, size);
        return why.isEmpty() ? QStringLiteral("o disco de destino não aceita um arquivo desse tamanho") : why;
    }
    return TooLargeFor(folder, size);
}

}  // namespace fs
