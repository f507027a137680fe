// Text files as the system keeps them: Windows-1252, lines ended by CR LF.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace text {

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in the code page; they decode to
// the control character of the same number (as Windows does), so they survive a round trip.
QString DecodeCp1252(const QByteArray& bytes);
// Characters outside the code page become '?', one per character (a surrogate pair is one).
QByteArray EncodeCp1252(const QString& text);

// The characters a CPF or CNPJ is known by, whatever its mask: a CNPJ of letters and digits
// (12 digits or capital letters, lowercase ones taken as capitals, then 2 digits, the mask's
// ".", "/", "-" and blanks around them) gives those 14 characters; any other text its ASCII
// digits, as before the CNPJ had letters ("529.982.247-25" -> "52998224725").
QString DocumentoSemMascara(const QString& documento);

// Where a line ends when reading.
enum class LineEnds {
    // CR LF, CR alone or LF alone each end one line.
    CrOrLf,
    // Line Input to the letter: a line ends at CR and an LF right after it is dropped;
    // an LF alone stays inside the line (a file with LF ends reads as one line).
    CrOnly,
};

// The old end-of-file mark (Ctrl+Z).
inline constexpr char kEndOfFileMark = 0x1A;

// The longest line a reader takes, in bytes. A record of the files the system reads runs to a
// few hundred bytes, an XML answer kept on one line to a few megabytes; a longer line is a file
// that is not text (a binary chosen by mistake), and holding it whole could exhaust the memory.
inline constexpr qsizetype kMaxLineBytes = qsizetype(32) << 20;

// "Não foi possível ler o arquivo <path> até o fim: <why>".
QString ReadFailureMessage(const QString& path, const QString& why);

// Reads a text file one line at a time, as Line Input does:
// - "a\r\nb" gives "a", "b"; a CR LF (or CR, or LF) right before the end of the file does not
//   make an empty last line: "a\r\n" gives only "a", while "a\r\n\r\n" gives "a", "".
// - a last line without a line end is read in full;
// - the old end-of-file mark (Ctrl+Z, 0x1A) that DOS-era programs still write after the last
//   line is no line and no part of one: "a\r\n\x1A" gives "a", "a\x1A" gives "a" (still a line
//   without its end). Only marks with nothing after them to the end of the file count so: a
//   0x1A followed by more text stays in its line, where the caller sees it;
// - an empty file gives no line (AtEnd() is true at once);
// - bytes are decoded as Windows-1252; a file that starts with the UTF-8 byte-order mark is
//   decoded as UTF-8 and the mark is skipped (editors on Windows save "UTF-8" that way, and the
//   mark would otherwise stick to the first field of the first line);
// - a read that fails (a shared folder that drops) ends the reading as the end of the file
//   would, but failed() tells them apart: a caller that keeps what it read must check it;
// - a line longer than kMaxLineBytes fails the reading the same way, before it is held whole.
// The path is looked up without regard to case (fs::Resolve).
class TextReader {
public:
    explicit TextReader(LineEnds ends = LineEnds::CrOrLf);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // False when the file is missing, is a folder or cannot be read.
    bool open(const QString& path);
    void close();
    bool isOpen() const;
    // True at the end of the file, and after a failed read.
    bool AtEnd();
    // The next line without its line end; "" once the end has been reached.
    QString LineInput();
    // Whether a read failed since open(); errorText() says why.
    bool failed() const { return failed_; }
    QString errorText() const { return error_; }
    // The refusal of a caller whose reading failed, naming the file as open() was given it.
    QString failureMessage() const { return ReadFailureMessage(path_, error_); }

private:
    bool fill();
    bool onlyMarksToEnd();
    QString decode(const QByteArray& line) const;
    LineEnds ends_;
    std::unique_ptr<QFile> file_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    bool utf8_ = false;
    bool failed_ = false;
    QString error_;
    QString path_;
    qint64 lines_ = 0;  // given so far, for the refusal of a line too long
};

// While alive, a TextReader that opens the file at path (after the case-insensitive lookup)
// gets a read error once it has read `bytes` bytes, as when the shared folder drops in the
// middle of a file: for tests of what a caller does with a file it could not read to the end.
class ReadFault {
public:
    ReadFault(const QString& path, qint64 bytes);
    ~ReadFault();
    ReadFault(const ReadFault&) = delete;
    ReadFault& operator=(const ReadFault&) = delete;

    static const ReadFault* active();
    QString path() const { return path_; }
    qint64 bytes() const { return bytes_; }

private:
    const ReadFault* previous_;
    QString path_;
    qint64 bytes_;
};

// Every line of the file; nullopt when it cannot be opened or a read fails, and then failure
// (when given) gets the refusal that names the file ("Não foi possível ler o arquivo ..."). An empty file gives an empty list.
std::optional<QStringList> ReadAllLines(const QString& path, LineEnds ends = LineEnds::CrOrLf,
                                        QString* failure = nullptr);
// The whole file as bytes; nullopt when it cannot be opened or a read fails before its end, and
// then failure (when given) names the file and why. For what goes out whole (an attachment):
// a short read must never pass for the file.
std::optional<QByteArray> ReadAllBytes(const QString& path, QString* failure = nullptr);
// The first line; "" for an empty file; nullopt when the file cannot be opened or read.
std::optional<QString> FirstLine(const QString& path, LineEnds ends = LineEnds::CrOrLf);
// Whether the file's last line ends with its line end (CR or LF), end-of-file marks after it
// aside: a file written whole ends every line, and one whose last line stops short is a copy or
// a download cut there. False for an empty file (or one of marks only) and when it cannot be
// read.
bool EndsWithLineEnd(const QString& path);
// The line left after reading to the end ("" for an empty file); nullopt when it cannot be
// opened or read.
std::optional<QString> LastLine(const QString& path, LineEnds ends = LineEnds::CrOrLf);

enum class OpenMode { Output, Append };

// Writes a text file in Windows-1252. With atomic set, everything goes to a temporary file in
// the same folder (a hidden name ending in ".tmp") that Close() renames over the target, so a
// program watching the folder never sees a half-written file; a writer destroyed without
// Close() then leaves the target untouched. Append with atomic starts the temporary file as a
// copy of the current one. An existing file is found without regard to case and replaced
// under its own name.
class TextWriter {
public:
    TextWriter();
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    bool open(const QString& path, OpenMode mode = OpenMode::Output, bool atomic = false);
    bool isOpen() const;
    // The line followed by CR LF.
    bool Print(const QString& line = QString());
    // The text as it is, no line end added.
    bool Write(const QString& text);
    bool WriteBytes(const QByteArray& bytes);
    // False when any write, the flush or the rename failed; errorText() says why.
    bool Close();
    // An atomic writer's file, written whole, is handed to confere under its temporary name
    // before it takes its name: a text back refuses it (errorText() is that text) and any file
    // already under the name stays as it was.
    bool Close(const std::function<QString(const QString& escrito)>& confere);
    QString errorText() const;
    // The path written to (after the case-insensitive lookup).
    QString path() const;

private:
    void fail(const QString& what);
    void discard();
    QString target_;
    QString temp_;
    QFile file_;
    bool atomic_ = false;
    bool failed_ = false;
    QString error_;
    QByteArray line_;  // the bytes of the line Print writes
};

// Each line followed by CR LF, replacing the file.
bool WriteAllLines(const QString& path, const QStringList& lines, bool atomic = false);
// The bytes as they are, through a temporary file renamed into place.
bool WriteFileAtomic(const QString& path, const QByteArray& bytes);

// The codes of a reference table compiled into the program (a UTF-8 TSV with one header line):
// the first column of every line that is not empty. Empty when the table cannot be read.
QSet<QString> CodigosDaTabela(const QString& recurso);
// The same table's code (first column) to the text of one of its other columns (0-based); a
// line without that column gives an empty text.
QHash<QString, QString> ColunaDaTabela(const QString& recurso, int coluna);

}  // namespace text
