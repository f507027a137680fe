#include "platform/zipio.h"

#include "platform/db.h"
#include "platform/fs.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>
#include <sys/stat.h>
#include <zip.h>

namespace zipio {

QString ActionText(int action)
{
    switch (action) {
    case ActionZipping: return QStringLiteral("Zipando");
    case ActionZipped: return QStringLiteral("Zipado");
    case ActionError: return QStringLiteral("Erro");
    default: return {};
    }
}

namespace {

QString LibzipText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

QString OpenErrorText(const QString& path, int code)
{
    switch (code) {
    case ZIP_ER_NOENT: return QStringLiteral("Arquivo %1 não encontrado.").arg(path);
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("O arquivo %1 não é um arquivo zip válido ou está danificado.").arg(path);
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
        return QStringLiteral("Não foi possível abrir o arquivo %1.").arg(path);
    default:
        return QStringLiteral("Não foi possível abrir o arquivo zip %1: %2").arg(path, LibzipText(code));
    }
}

// '/' separators, relative; empty when the name is unsafe (absolute, drive letter or "..").
QString SafeEntryName(QString name)
{
    name.replace('\\', '/');
    if (name.isEmpty() || name.startsWith('/') || (name.size() >= 2 && name[1] == ':'))
        return {};
    const QStringList parts = name.split('/');
    for (const QString& part : parts)
        if (part == "..")
            return {};
    return name;
}

// The journal or write-ahead log beside a database: the database is packed from a consistent
// copy, and a stale journal restored beside that copy would be rolled back into it.
bool DatabaseSidecar(const QFileInfo& file)
{
    const QString path = file.absoluteFilePath();
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (path.endsWith(QLatin1String(suffix)))
            return db::EhBancoSqlite(path.chopped(int(qstrlen(suffix))));
    return false;
}

zip_uint32_t UnixAttributes(const QFileInfo& info, bool dir)
{
    const QFile::Permissions p = info.permissions();
    zip_uint32_t mode = dir ? S_IFDIR : S_IFREG;
    if (p & QFile::ReadOwner) mode |= 0400;
    if (p & QFile::WriteOwner) mode |= 0200;
    if (p & QFile::ExeOwner) mode |= 0100;
    if (p & QFile::ReadGroup) mode |= 0040;
    if (p & QFile::WriteGroup) mode |= 0020;
    if (p & QFile::ExeGroup) mode |= 0010;
    if (p & QFile::ReadOther) mode |= 0004;
    if (p & QFile::WriteOther) mode |= 0002;
    if (p & QFile::ExeOther) mode |= 0001;
    return mode << 16;
}

}  // namespace

struct ZipWriter::Impl {
    ZipWriter* owner = nullptr;
    zip_t* za = nullptr;
    QString archive;
    int level = 3;
    QString error;
    qint64 totalBytes = 0, doneBytes = 0;
    int totalFiles = 0, doneFiles = 0;
    std::unique_ptr<QTemporaryDir> copies;  // consistent copies of databases in use

    int Percent() const
    {
        if (totalBytes > 0)
            return int(doneBytes * 100 / totalBytes);
        return totalFiles > 0 ? doneFiles * 100 / totalFiles : 100;
    }

    void Report(int action, const QString& path)
    {
        if (owner->progress)
            owner->progress(ZipProgress{action, path, Percent()});
    }

    void Fail(const QString& text, const QString& path = {})
    {
        error = text;
        if (!path.isEmpty())
            Report(ActionError, path);
    }
};

namespace {

// A file read by libzip only while the archive is written, so that the progress records
// follow the real work.
struct FileSource {
    FileSource(ZipWriter::Impl* w, const QString& shown, const QString& source, qint64 n)
        : writer(w), path(shown), size(n), file(source)
    {
        zip_error_init(&error);
    }
    ZipWriter::Impl* writer;
    QString path;
    qint64 size = 0;
    QFile file;
    zip_error_t error;
    bool started = false, finished = false, failed = false;

    zip_int64_t Error(int code)
    {
        zip_error_set(&error, code, 0);
        if (!failed) {
            failed = true;
            writer->Fail(QStringLiteral("Não foi possível ler o arquivo %1.").arg(path), path);
        }
        return -1;
    }

    static zip_int64_t Callback(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* s = static_cast<FileSource*>(ud);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            if (!s->file.open(QIODevice::ReadOnly))
                return s->Error(ZIP_ER_OPEN);
            if (!s->started) {
                s->started = true;
                s->writer->Report(ActionZipping, s->path);
            }
            return 0;
        case ZIP_SOURCE_READ: {
            const qint64 n = s->file.read(static_cast<char*>(data), qint64(len));
            return n < 0 ? s->Error(ZIP_ER_READ) : n;
        }
        case ZIP_SOURCE_CLOSE:
            if (!s->finished && s->file.atEnd()) {
                s->finished = true;
                s->writer->doneBytes += s->size;
                s->writer->doneFiles++;
                s->writer->Report(ActionZipped, s->path);
            }
            s->file.close();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            const QFileInfo info(s->file.fileName());
            if (!info.isFile())
                return s->Error(ZIP_ER_NOENT);
            st->size = zip_uint64_t(info.size());
            st->mtime = info.lastModified().toSecsSinceEpoch();
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(
                zip_uint64_t(s->file.pos()), zip_uint64_t(s->file.size()), data, len, &s->error);
            if (to < 0)
                return -1;
            if (!s->file.seek(to)) {
                zip_error_set(&s->error, ZIP_ER_SEEK, 0);
                return -1;
            }
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return s->file.pos();
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, len);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&s->error);
            delete s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

}  // namespace

ZipWriter::ZipWriter() : d(std::make_unique<Impl>())
{
    d->owner = this;
}

ZipWriter::~ZipWriter()
{
    if (d->za)
        zip_discard(d->za);
}

QString ZipWriter::errorText() const
{
    return d->error;
}

bool ZipWriter::Open(const QString& archive, bool append, int level)
{
    if (d->za) {
        zip_discard(d->za);
        d->za = nullptr;
    }
    d->error.clear();
    d->totalBytes = d->doneBytes = 0;
    d->totalFiles = d->doneFiles = 0;
    d->archive = archive;
    d->level = std::clamp(level, 0, 9);
    int code = 0;
    d->za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | (append ? 0 : ZIP_TRUNCATE), &code);
    if (!d->za) {
        d->error = OpenErrorText(archive, code);
        return false;
    }
    return true;
}

bool ZipWriter::AddFile(const QString& filePath, const QString& entryName)
{
    if (!d->za) {
        d->Fail(QStringLiteral("Nenhum arquivo zip aberto."));
        return false;
    }
    const QString name = SafeEntryName(entryName);
    if (name.isEmpty() || name.endsWith('/')) {
        d->Fail(QStringLiteral("Nome inválido para o arquivo dentro do zip: %1").arg(entryName), filePath);
        return false;
    }
    const QFileInfo info(filePath);
    if (!info.isFile() || !info.isReadable()) {
        d->Fail(QStringLiteral("Arquivo %1 não encontrado ou sem permissão de leitura.").arg(filePath), filePath);
        return false;
    }
    // A database is packed from a copy SQLite makes: other workstations may be writing it, so
    // its bytes read in turn could mix pages of several states; and reading a file this process
    // holds would drop the process's locks on it and let another workstation corrupt it.
    QString source = filePath;
    qint64 size = info.size();
    try {
        if (!d->copies) d->copies = std::make_unique<QTemporaryDir>();
        if (!d->copies->isValid())
            throw db::DbError(db::ErrorKind::CantOpen, QStringLiteral("sem pasta temporária para a cópia"));
        const QString copy = db::CopiaSeBanco(filePath, d->copies->path());
        if (!copy.isEmpty()) {
            source = copy;
            size = QFileInfo(copy).size();
        }
    } catch (const db::DbError& e) {
        d->Fail(QStringLiteral("Não foi possível copiar o banco de dados %1: %2").arg(filePath, e.message()), filePath);
        return false;
    }
    auto* fs = new FileSource(d.get(), filePath, source, size);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_function_create(&FileSource::Callback, fs, &err);
    if (!src) {
        zip_error_fini(&fs->error);
        delete fs;
        d->Fail(QStringLiteral("Não foi possível incluir %1 no zip: %2")
                    .arg(filePath, QString::fromUtf8(zip_error_strerror(&err))), filePath);
        zip_error_fini(&err);
        return false;
    }
    zip_error_fini(&err);
    const zip_int64_t idx = zip_file_add(d->za, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
        zip_source_free(src);
        d->Fail(QStringLiteral("Não foi possível incluir %1 no zip: %2")
                    .arg(filePath, QString::fromUtf8(zip_strerror(d->za))), filePath);
        return false;
    }
    if (d->level == 0)
        zip_set_file_compression(d->za, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    else
        zip_set_file_compression(d->za, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(d->level));
    zip_file_set_external_attributes(d->za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, UnixAttributes(info, false));
    d->totalBytes += size;
    d->totalFiles++;
    return true;
}

bool ZipWriter::AddFolder(const QString& folder, const QString& entryPrefix, bool recursive, const QString& pattern)
{
    if (!d->za) {
        d->Fail(QStringLiteral("Nenhum arquivo zip aberto."));
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        d->Fail(QStringLiteral("Pasta %1 não encontrada.").arg(folder), folder);
        return false;
    }
    QString prefix = QString(entryPrefix).replace('\\', '/');
    if (!prefix.isEmpty() && !prefix.endsWith('/'))
        prefix += '/';
    const QString self = QFileInfo(d->archive).absoluteFilePath();
    const QDir::Filters filters = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

    std::function<bool(const QString&, const QString&)> walk = [&](const QString& dir, const QString& rel) {
        const QFileInfoList items = QDir(dir).entryInfoList(filters, QDir::Name);
        for (const QFileInfo& item : items) {
            const QString name = prefix + rel + item.fileName();
            if (item.isDir()) {
                if (!recursive || item.isSymLink())  // a linked folder could loop back
                    continue;
                if (QDir(item.absoluteFilePath()).isEmpty(filters)) {
                    const QString dirName = SafeEntryName(name + '/');
                    const zip_int64_t idx = dirName.isEmpty() ? -1 : zip_dir_add(d->za, dirName.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
                    // Appending a folder entry that is already there is not an error.
                    if (idx < 0 && zip_name_locate(d->za, dirName.toUtf8().constData(), 0) < 0) {
                        d->Fail(QStringLiteral("Não foi possível incluir a pasta %1 no zip.").arg(item.filePath()),
                                item.filePath());
                        return false;
                    }
                    if (idx >= 0)
                        zip_file_set_external_attributes(d->za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, UnixAttributes(item, true));
                    continue;
                }
                if (!walk(item.absoluteFilePath(), rel + item.fileName() + '/'))
                    return false;
            } else if (item.absoluteFilePath() != self && fs::WildcardMatch(pattern, item.fileName())
                       && !DatabaseSidecar(item)) {
                if (!AddFile(item.absoluteFilePath(), name))
                    return false;
            }
        }
        return true;
    };
    return walk(QFileInfo(folder).absoluteFilePath(), QString());
}

bool ZipWriter::Close()
{
    if (!d->za) {
        d->Fail(QStringLiteral("Nenhum arquivo zip aberto."));
        return false;
    }
    zip_t* za = d->za;
    d->za = nullptr;
    d->error.clear();
    if (zip_get_num_entries(za, 0) == 0) {
        // libzip writes no file for an empty archive; callers expect the file to be there.
        zip_discard(za);
        QSaveFile out(d->archive);
        const QByteArray empty("PK\x05\x06", 4);
        if (!out.open(QIODevice::WriteOnly) || out.write(empty + QByteArray(18, '\0')) != 22 || !out.commit()) {
            d->Fail(QStringLiteral("Não foi possível gravar o arquivo zip %1.").arg(d->archive));
            return false;
        }
        return true;
    }
    if (zip_close(za) != 0) {
        if (d->error.isEmpty())  // a file that failed to read has already said so
            d->error = QStringLiteral("Não foi possível gravar o arquivo zip %1: %2")
                           .arg(d->archive, QString::fromUtf8(zip_strerror(za)));
        zip_discard(za);
        return false;
    }
    return true;
}

bool TestArchive(const QString& path, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(QStringLiteral("Arquivo %1 não encontrado.").arg(path));
    if (info.size() == 0)  // libzip would take it for an empty archive
        return fail(QStringLiteral("O arquivo %1 está vazio.").arg(path));
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CHECKCONS | ZIP_RDONLY, &code);
    if (!za)
        return fail(OpenErrorText(path, code));
    const zip_int64_t count = zip_get_num_entries(za, 0);
    std::vector<char> buffer(64 * 1024);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!f) {
            const QString why = QString::fromUtf8(zip_strerror(za));
            zip_discard(za);
            return fail(QStringLiteral("O arquivo %1 está danificado em \"%2\": %3").arg(path, name, why));
        }
        zip_int64_t n;
        while ((n = zip_fread(f, buffer.data(), buffer.size())) > 0) {
        }
        if (n < 0) {
            const QString why = QString::fromUtf8(zip_file_strerror(f));
            zip_fclose(f);
            zip_discard(za);
            return fail(QStringLiteral("O arquivo %1 está danificado em \"%2\": %3").arg(path, name, why));
        }
        zip_fclose(f);
    }
    zip_discard(za);
    if (error)
        error->clear();
    return true;
}

QStringList ListEntries(const QString& path)
{
    QStringList names;
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return names;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
    zip_discard(za);
    return names;
}

bool ExtractAll(const QString& archive, const QString& folder, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!za)
        return fail(OpenErrorText(archive, code));
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(za, [](zip_t* z) { zip_discard(z); });

    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const zip_int64_t count = zip_get_num_entries(za, 0);
    QStringList targets;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString raw = QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
        const QString name = SafeEntryName(raw);
        const QString target = QDir::cleanPath(root + '/' + name);
        if (name.isEmpty() || !target.startsWith(root + '/'))
            return fail(QStringLiteral("O arquivo %1 contém um caminho inseguro (%2) e não foi extraído.")
                            .arg(archive, raw));
        // A link already on the way (the target itself or a folder above it, inside folder)
        // would send the write elsewhere: the whole archive is refused.
        const QStringList partes = target.mid(root.size() + 1).split(u'/', Qt::SkipEmptyParts);
        QString caminho = root;
        for (const QString& parte : partes) {
            caminho += u'/' + parte;
            if (QFileInfo(caminho).isSymLink())
                return fail(QStringLiteral("O arquivo %1 não foi extraído: %2 é um atalho (link) para outro lugar.")
                                .arg(archive, caminho));
        }
        targets << (name.endsWith('/') ? target + '/' : target);
    }

    std::vector<char> buffer(64 * 1024);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString& target = targets[int(i)];
        if (target.endsWith('/')) {
            if (!QDir().mkpath(target))
                return fail(QStringLiteral("Não foi possível criar a pasta %1.").arg(target));
            continue;
        }
        if (!QDir().mkpath(QFileInfo(target).path()))
            return fail(QStringLiteral("Não foi possível criar a pasta %1.").arg(QFileInfo(target).path()));
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!f)
            return fail(QStringLiteral("O arquivo %1 está danificado: %2").arg(archive, QString::fromUtf8(zip_strerror(za))));
        // Written beside and renamed: a damaged entry leaves no half file. Links on the way
        // were refused above.
        QSaveFile out(target);
        bool ok = out.open(QIODevice::WriteOnly);
        zip_int64_t n = 0;
        while (ok && (n = zip_fread(f, buffer.data(), buffer.size())) > 0)
            ok = out.write(buffer.data(), n) == n;
        const QString why = n < 0 ? QString::fromUtf8(zip_file_strerror(f)) : QString();
        zip_fclose(f);
        if (n < 0)
            return fail(QStringLiteral("O arquivo %1 está danificado em \"%2\": %3").arg(archive, target, why));
        if (!ok || !out.commit())
            return fail(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(target));
    }
    if (error)
        error->clear();
    return true;
}

}  // namespace zipio
