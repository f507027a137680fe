#include "platform/text.h"

#include "platform/fs.h"

#include <QFileInfo>

#include <algorithm>

namespace text {

QString DocumentoSemMascara(const QString& documento)
{
    // The letters count only in a CNPJ's own form: 14 characters, or 18 with the mask's marks in
    // their places ("12.ABC.345/01DE-35"); "CPF 529.982.247-25" is a CPF's digits.
    const QString t = documento.trimmed();
    const bool formaCnpj = t.size() == 14 ||
                           (t.size() == 18 && t[2] == u'.' && t[6] == u'.' && t[10] == u'/' && t[15] == u'-');
    QString digitos;
    QString caracteres;
    bool outro = false;
    for (const QChar c : documento) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            digitos += c;
            caracteres += c;
        } else if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) {
            caracteres += QChar(u >= u'a' ? u - (u'a' - u'A') : u);
        } else if (u != u'.' && u != u'/' && u != u'-' && u != u' ') {
            outro = true;
        }
    }
    outro = outro || !formaCnpj;
    const bool comLetras = caracteres.size() != digitos.size();
    if (!comLetras || outro || caracteres.size() != 14 || !caracteres[12].isDigit() || !caracteres[13].isDigit())
        return digitos;
    return caracteres;
}

namespace {

// 0x80..0x9F; the five holes map to the control character of the same number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeOne(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

const QByteArray kCrLf("\r\n");

}  // namespace

QString DecodeCp1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

namespace {

// Appends text's bytes at out's end; a character outside the code page (a pair of surrogates
// is one, a lone surrogate too) becomes one '?'.
void appendCp1252(QByteArray& out, const QString& text)
{
    const qsizetype base = out.size();
    out.resize(base + text.size());
    char* o = out.data() + base;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            ++p;
            *o++ = '?';
        } else {
            *o++ = QChar::isSurrogate(c) ? '?' : encodeOne(c);
        }
    }
    out.truncate(o - out.constData());
}

}  // namespace

QByteArray EncodeCp1252(const QString& text)
{
    QByteArray out;
    appendCp1252(out, text);
    return out;
}

// ---------------------------------------------------------------------------------------

namespace {

const ReadFault* g_readFault = nullptr;

// A file whose reads fail past a given number of bytes (ReadFault).
class FaultyFile : public QFile {
public:
    FaultyFile(const QString& path, qint64 limit) : QFile(path), left_(limit) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (left_ <= 0) {
            setErrorString(QStringLiteral("Erro de entrada/saída"));
            return -1;
        }
        const qint64 n = QFile::readData(data, std::min(maxSize, left_));
        if (n > 0) left_ -= n;
        return n;
    }

private:
    qint64 left_;
};

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// The file a reader opens: the faulty one while a ReadFault names it.
std::unique_ptr<QFile> OpenForReading(const QString& real)
{
    const ReadFault* fault = ReadFault::active();
    if (fault && fs::Resolve(fault->path()) == real)
        return std::make_unique<FaultyFile>(real, fault->bytes());
    return std::make_unique<QFile>(real);
}

}  // namespace

ReadFault::ReadFault(const QString& path, qint64 bytes) : previous_(g_readFault), path_(path), bytes_(bytes)
{
    g_readFault = this;
}

ReadFault::~ReadFault() { g_readFault = previous_; }

const ReadFault* ReadFault::active() { return g_readFault; }

QString ReadFailureMessage(const QString& path, const QString& why)
{
    return QStringLiteral("Não foi possível ler o arquivo %1 até o fim: %2").arg(path, why);
}

TextReader::TextReader(LineEnds ends) : ends_(ends) {}
TextReader::~TextReader() = default;

bool TextReader::open(const QString& path)
{
    close();
    path_ = path;
    const QString real = fs::Resolve(path);
    if (!QFileInfo(real).isFile()) return false;
    file_ = OpenForReading(real);
    if (!file_->open(QIODevice::ReadOnly)) {
        file_.reset();
        return false;
    }
    // The mark is all of a short first read only in a file of three bytes.
    while (buf_.size() < kUtf8Mark.size() && fill()) {}
    if (buf_.startsWith(kUtf8Mark)) {
        utf8_ = true;
        pos_ = kUtf8Mark.size();
    }
    return true;
}

void TextReader::close()
{
    file_.reset();
    buf_.clear();
    pos_ = 0;
    utf8_ = false;
    failed_ = false;
    error_.clear();
    lines_ = 0;
}

bool TextReader::isOpen() const { return file_ && file_->isOpen(); }

bool TextReader::fill()
{
    if (!isOpen() || failed_) return false;
    constexpr qint64 kChunk = 64 * 1024;
    buf_.remove(0, pos_);
    pos_ = 0;
    const qsizetype base = buf_.size();
    buf_.resize(base + kChunk);
    const qint64 n = file_->read(buf_.data() + base, kChunk);
    buf_.resize(base + std::max<qint64>(n, 0));
    if (n < 0 || (n == 0 && file_->error() != QFileDevice::NoError)) {
        failed_ = true;
        error_ = file_->errorString();
    }
    return n > 0;
}

bool TextReader::onlyMarksToEnd()
{
    // From pos_ (a mark) on: more of the file is read until a byte other than a mark or the end.
    for (qsizetype i = pos_;;) {
        while (i < buf_.size() && buf_[i] == kEndOfFileMark) ++i;
        if (i < buf_.size()) return false;
        const qsizetype shift = pos_;  // fill() drops what lies before pos_
        if (!fill()) return !failed_;
        i -= shift;
    }
}

bool TextReader::AtEnd()
{
    if (pos_ >= buf_.size() && !fill()) return true;
    if (buf_[pos_] != kEndOfFileMark) return false;
    if (!onlyMarksToEnd() && !failed_) return false;
    pos_ = buf_.size();
    return true;
}

QString TextReader::decode(const QByteArray& line) const
{
    return utf8_ ? QString::fromUtf8(line) : DecodeCp1252(line);
}

QString TextReader::LineInput()
{
    QByteArray line;
    for (;;) {
        if (pos_ >= buf_.size() && !fill()) break;
        qsizetype i = pos_;
        const qsizetype n = buf_.size();
        const char* d = buf_.constData();
        while (i < n && d[i] != '\r' && !(d[i] == '\n' && ends_ == LineEnds::CrOrLf) && d[i] != kEndOfFileMark) ++i;
        if (line.size() + (i - pos_) > kMaxLineBytes) {
            failed_ = true;
            error_ = QStringLiteral("a linha %1 passa de %2 MB, mais do que qualquer registro: "
                                    "não é um arquivo de texto")
                         .arg(lines_ + 1)
                         .arg(kMaxLineBytes >> 20);
            buf_.clear();
            pos_ = 0;
            return {};
        }
        line.append(d + pos_, i - pos_);
        pos_ = i;
        if (i == n) continue;
        if (d[i] == kEndOfFileMark) {
            // The old end-of-file mark ends the last line; one with text after it is a byte of the line.
            if (onlyMarksToEnd()) {
                pos_ = buf_.size();
                break;
            }
            if (failed_) return {};
            line.append(kEndOfFileMark);
            ++pos_;
            continue;
        }
        const char end = d[pos_++];
        // An LF right after a CR belongs to it, even across a buffer boundary.
        if (end == '\r' && (pos_ < buf_.size() || fill()) && buf_[pos_] == '\n') ++pos_;
        break;
    }
    ++lines_;
    return decode(line);
}

std::optional<QStringList> ReadAllLines(const QString& path, LineEnds ends, QString* failure)
{
    TextReader r(ends);
    if (!r.open(path)) {
        if (failure) *failure = QStringLiteral("Não foi possível ler o arquivo %1.").arg(path);
        return std::nullopt;
    }
    QStringList lines;
    while (!r.AtEnd()) lines << r.LineInput();
    if (r.failed()) {
        if (failure) *failure = r.failureMessage();
        return std::nullopt;
    }
    return lines;
}

std::optional<QByteArray> ReadAllBytes(const QString& path, QString* failure)
{
    const QString real = fs::Resolve(path);
    std::unique_ptr<QFile> f = OpenForReading(real);
    if (!QFileInfo(real).isFile() || !f->open(QIODevice::ReadOnly)) {
        if (failure) *failure = QStringLiteral("Não foi possível ler o arquivo %1.").arg(path);
        return std::nullopt;
    }
    // Read to the end by pieces: readAll() gives what it got before a failed read as if it
    // were the whole file.
    QByteArray bytes;
    constexpr qint64 kPiece = 1 << 20;
    for (;;) {
        const qsizetype base = bytes.size();
        bytes.resize(base + kPiece);
        const qint64 n = f->read(bytes.data() + base, kPiece);
        bytes.resize(base + std::max<qint64>(n, 0));
        if (n < 0 || (n == 0 && f->error() != QFileDevice::NoError)) {
            if (failure) *failure = ReadFailureMessage(path, f->errorString());
            return std::nullopt;
        }
        if (n == 0) break;
    }
    return bytes;
}

std::optional<QString> FirstLine(const QString& path, LineEnds ends)
{
    TextReader r(ends);
    if (!r.open(path)) return std::nullopt;
    const QString first = r.AtEnd() ? QString() : r.LineInput();
    if (r.failed()) return std::nullopt;
    return first;
}

bool EndsWithLineEnd(const QString& path)
{
    QFile f(fs::Resolve(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Backwards by pieces past the marks to the last byte of text.
    constexpr qint64 kPiece = 4096;
    for (qint64 end = f.size(); end > 0;) {
        const qint64 start = std::max<qint64>(0, end - kPiece);
        if (!f.seek(start)) return false;
        const QByteArray piece = f.read(end - start);
        if (piece.size() != end - start) return false;
        for (qsizetype i = piece.size() - 1; i >= 0; --i)
            if (piece[i] != kEndOfFileMark) return piece[i] == '\n' || piece[i] == '\r';
        end = start;
    }
    return false;
}

std::optional<QString> LastLine(const QString& path, LineEnds ends)
{
    TextReader r(ends);
    if (!r.open(path)) return std::nullopt;
    QString last;
    while (!r.AtEnd()) last = r.LineInput();
    if (r.failed()) return std::nullopt;
    return last;
}

// ---------------------------------------------------------------------------------------

TextWriter::TextWriter() = default;

TextWriter::~TextWriter()
{
    if (atomic_) discard();
    else file_.close();
}

bool TextWriter::open(const QString& path, OpenMode mode, bool atomic)
{
    if (isOpen()) Close();
    failed_ = false;
    error_.clear();
    atomic_ = atomic;
    target_ = fs::Resolve(path);
    temp_.clear();
    if (target_.isEmpty() || QFileInfo(target_).isDir()) {
        fail(QStringLiteral("caminho inválido: ") + path);
        return false;
    }
    if (!atomic) {
        file_.setFileName(target_);
        const auto flags = QIODevice::WriteOnly |
                           (mode == OpenMode::Append ? QIODevice::Append : QIODevice::Truncate);
        if (!file_.open(flags)) {
            fail(file_.errorString());
            return false;
        }
        return true;
    }
    QString err;
    std::unique_ptr<QFile> tmp = fs::OpenTempBeside(target_, &err);
    if (!tmp) {
        fail(err);
        return false;
    }
    temp_ = tmp->fileName();
    tmp->close();
    file_.setFileName(temp_);
    if (!file_.open(QIODevice::WriteOnly)) {
        fail(file_.errorString());
        QFile::remove(temp_);
        return false;
    }
    if (mode == OpenMode::Append && QFileInfo(target_).isFile()) {
        QFile old(target_);
        if (!old.open(QIODevice::ReadOnly)) {
            fail(old.errorString());
            discard();
            return false;
        }
        QByteArray chunk;
        while (!(chunk = old.read(1 << 20)).isEmpty())
            if (!WriteBytes(chunk)) break;
        if (failed_ || old.error() != QFileDevice::NoError) {
            if (!failed_) fail(old.errorString());
            discard();
            return false;
        }
    }
    return true;
}

bool TextWriter::isOpen() const { return file_.isOpen(); }

void TextWriter::fail(const QString& what)
{
    if (!failed_) error_ = what;
    failed_ = true;
}

void TextWriter::discard()
{
    file_.close();
    if (!temp_.isEmpty()) QFile::remove(temp_);
    temp_.clear();
}

bool TextWriter::WriteBytes(const QByteArray& bytes)
{
    if (!file_.isOpen()) {
        fail(QStringLiteral("arquivo não está aberto"));
        return false;
    }
    if (file_.write(bytes) != bytes.size()) {
        fail(file_.errorString());
        return false;
    }
    return true;
}

bool TextWriter::Write(const QString& text) { return WriteBytes(EncodeCp1252(text)); }

bool TextWriter::Print(const QString& line)
{
    // One buffer for every line: a fiscal file prints a hundred thousand of them.
    line_.resize(0);  // keeps the room of the longest line so far
    appendCp1252(line_, line);
    line_ += kCrLf;
    return WriteBytes(line_);
}

bool TextWriter::Close()
{
    if (!file_.isOpen()) return !failed_;
    if (!atomic_) {
        if (!file_.flush()) fail(file_.errorString());
        file_.close();
        return !failed_;
    }
    if (failed_) {
        discard();
        return false;
    }
    QString err;
    const bool ok = fs::CommitTemp(file_, target_, &err);
    temp_.clear();
    if (!ok) fail(err);
    return ok;
}

bool TextWriter::Close(const std::function<QString(const QString& escrito)>& confere)
{
    if (!atomic_ || !confere || !file_.isOpen() || failed_) return Close();
    if (!file_.flush()) {
        fail(file_.errorString());
        discard();
        return false;
    }
    if (const QString recusa = confere(file_.fileName()); !recusa.isEmpty()) {
        failed_ = true;
        error_ = recusa;
        discard();
        return false;
    }
    return Close();
}

QString TextWriter::errorText() const { return error_; }

QString TextWriter::path() const { return target_; }

// ---------------------------------------------------------------------------------------

bool WriteAllLines(const QString& path, const QStringList& lines, bool atomic)
{
    QByteArray all;
    for (const QString& l : lines) all += EncodeCp1252(l) + kCrLf;
    if (atomic) return WriteFileAtomic(path, all);
    TextWriter w;
    return w.open(path, OpenMode::Output, false) && w.WriteBytes(all) && w.Close();
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes)
{
    TextWriter w;
    return w.open(path, OpenMode::Output, true) && w.WriteBytes(bytes) && w.Close();
}

QSet<QString> CodigosDaTabela(const QString& recurso)
{
    QSet<QString> codigos;
    QFile f(recurso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return codigos;
    f.readLine();  // the header
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (!linha.isEmpty())
            codigos.insert(linha.section(u'\t', 0, 0));
    }
    return codigos;
}

QHash<QString, QString> ColunaDaTabela(const QString& recurso, int coluna)
{
    QHash<QString, QString> valores;
    QFile f(recurso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return valores;
    f.readLine();  // the header
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (!linha.isEmpty())
            valores.insert(linha.section(u'\t', 0, 0), linha.section(u'\t', coluna, coluna));
    }
    return valores;
}

}  // namespace text
