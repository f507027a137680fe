#include "platform/text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using text::LineEnds;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class TextFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QTemporaryDir dir;
};

TEST(TextCp1252, DecodesAndEncodesTheCodePage)
{
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"A\xE7\xE3o", QStringLiteral("Ação")},
        {"\x80 \x9F \x8A", QStringLiteral("€ Ÿ Š")},
        {"\x93x\x94 \x96", QStringLiteral("“x” –")},
        {"\xA0\xFF", QStringLiteral("\u00A0ÿ")},
        {QByteArray("a\0b", 3), QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::DecodeCp1252(c.bytes), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(text::EncodeCp1252(c.text), c.bytes) << c.text.toStdString();
    }
}

TEST(TextCp1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString decoded = text::DecodeCp1252(all);
    ASSERT_EQ(decoded.size(), 256);
    EXPECT_EQ(text::EncodeCp1252(decoded), all);
    // The holes of the code page come back as the control character of the same number.
    EXPECT_EQ(decoded[0x81].unicode(), 0x81);
    EXPECT_EQ(decoded[0x9D].unicode(), 0x9D);
}

TEST(TextCp1252, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    EXPECT_EQ(text::EncodeCp1252(QStringLiteral("ā€\u0080Ω")), QByteArray("?\x80??"));
    // A character outside the BMP is two UTF-16 units but one character.
    EXPECT_EQ(text::EncodeCp1252(QStringLiteral("x\U0001F600y")), QByteArray("x?y"));
    // A lone surrogate is not a character either.
    QString lone = QStringLiteral("a");
    lone.append(QChar(0xD800));
    EXPECT_EQ(text::EncodeCp1252(lone), QByteArray("a?"));
}

TEST_F(TextFiles, LineInputSplitsAtEachKindOfLineEnd)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        LineEnds ends;
        QStringList lines;
    } cases[] = {
        {"crlf", "a\r\nb\r\n", LineEnds::CrOrLf, {"a", "b"}},
        {"lf", "a\nb\n", LineEnds::CrOrLf, {"a", "b"}},
        {"lone cr", "a\rb\r", LineEnds::CrOrLf, {"a", "b"}},
        {"mixed", "a\r\nb\nc\rd", LineEnds::CrOrLf, {"a", "b", "c", "d"}},
        {"last line without end", "a\r\nlast", LineEnds::CrOrLf, {"a", "last"}},
        {"empty file", "", LineEnds::CrOrLf, {}},
        {"only a line end", "\r\n", LineEnds::CrOrLf, {""}},
        {"blank last line", "a\r\n\r\n", LineEnds::CrOrLf, {"a", ""}},
        {"lf then cr is two ends", "a\n\rb", LineEnds::CrOrLf, {"a", "", "b"}},
        {"blank lines kept", "\n\n", LineEnds::CrOrLf, {"", ""}},
        {"cr-only: lf stays in the line", "a\nb\r\nc", LineEnds::CrOnly, {"a\nb", "c"}},
        {"cr-only: lf file is one line", "a\nb\n", LineEnds::CrOnly, {"a\nb\n"}},
        {"cr-only: lone cr ends", "a\rb", LineEnds::CrOnly, {"a", "b"}},
        {"cp1252 decoded", "Pre\xE7o \x80 1,00\r\n", LineEnds::CrOrLf, {"Preço € 1,00"}},
        // A UTF-8 mark makes the file UTF-8 and is no part of the first line.
        {"utf-8 mark", "\xEF\xBB\xBFS\xC3\xA3o|1\r\nA\xC3\xA7\xC3\xBA" "car\r\n", LineEnds::CrOrLf, {"São|1", "Açúcar"}},
        {"utf-8 mark, cr-only", "\xEF\xBB\xBF" "27101259\r2207", LineEnds::CrOnly, {"27101259", "2207"}},
        {"only the mark", "\xEF\xBB\xBF", LineEnds::CrOrLf, {}},
        {"the mark and a line end", "\xEF\xBB\xBF\r\n", LineEnds::CrOrLf, {""}},
        {"the mark's bytes later are cp1252", "a\r\n\xEF\xBB\xBF", LineEnds::CrOrLf, {"a", "ï»¿"}},
        {"half a mark is cp1252", "\xEF\xBB" "a", LineEnds::CrOrLf, {"ï»a"}},
    };
    for (const Case& c : cases) {
        const QString p = path(QStringLiteral("t.txt"));
        writeBytes(p, c.bytes);
        EXPECT_EQ(text::ReadAllLines(p, c.ends), std::optional<QStringList>(c.lines)) << c.name;

        text::TextReader r(c.ends);
        ASSERT_TRUE(r.open(p)) << c.name;
        QStringList got;
        while (!r.AtEnd()) got << r.LineInput();
        EXPECT_EQ(got, c.lines) << c.name;
        EXPECT_EQ(r.LineInput(), QString()) << c.name << ": reading past the end";
    }
}

TEST_F(TextFiles, CrLfSplitAcrossTheReadBufferIsOneLineEnd)
{
    // The reader fills 64 KiB at a time: put the CR last in the first fill.
    const QByteArray longLine(64 * 1024 - 1, 'x');
    writeBytes(path("big.txt"), longLine + "\r\nnext\r");
    const auto lines = text::ReadAllLines(path("big.txt"));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2);
    EXPECT_EQ(lines->at(0).size(), longLine.size());
    EXPECT_EQ(lines->at(1), "next");
}

// The old end-of-file mark (Ctrl+Z) that DOS-era programs write after the last line is no line
// and no part of one, in the reading and in the question whether the last line was ended; a mark
// with text after it is a byte of its line, and a line cut short stays cut with a mark after it.
// The marks read across the reader's 64 KiB fills as within one.
TEST_F(TextFiles, EndOfFileMarkAfterTheLastLineIsNoLine)
{
    const QByteArray fill(64 * 1024 - 1, 'x');
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
        bool ended;  // the last line ends with its line end
    } cases[] = {
        {"mark after the last crlf", "a\r\nb\r\n\x1A", {"a", "b"}, true},
        {"mark after a lone lf", "a\n\x1A", {"a"}, true},
        {"several marks", "a\r\n\x1A\x1A\x1A", {"a"}, true},
        {"no mark", "a\r\n", {"a"}, true},
        {"cut line, then the mark", "a\r\nb\x1A", {"a", "b"}, false},
        {"cut line, no mark", "a\r\nb", {"a", "b"}, false},
        {"a mark inside a line stays there", "a\x1A" "b\r\n", {"a\x1A" "b"}, true},
        {"a mark and then a line", "a\r\n\x1A" "b\r\n", {"a", "\x1A" "b"}, true},
        {"a mark and a line end", "a\r\n\x1A\r\n", {"a", "\x1A"}, true},
        {"only the mark", "\x1A", {}, false},
        {"empty file", "", {}, false},
        {"mark first in the second fill", fill + "\n\x1A", {QString(fill)}, true},
        {"mark last in the first fill", fill + "\x1A\x1A", {QString(fill)}, false},
        {"line end last in the first fill, marks after", fill + "\r\x1A", {QString(fill)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path(QStringLiteral("eof.txt"));
        writeBytes(p, c.bytes);
        EXPECT_EQ(text::ReadAllLines(p), std::optional<QStringList>(c.lines));
        EXPECT_EQ(text::LastLine(p), std::optional<QString>(c.lines.isEmpty() ? QString() : c.lines.last()));
        EXPECT_EQ(text::EndsWithLineEnd(p), c.ended);
        text::TextReader r(LineEnds::CrOnly);
        ASSERT_TRUE(r.open(p));
        QStringList got;
        while (!r.AtEnd()) got << r.LineInput();
        EXPECT_FALSE(r.failed());
        EXPECT_EQ(got.size(), c.lines.size());
    }
}

// A read that fails is told apart from the end of the file: the lines before it are read, but
// the whole-file helpers give nothing, as for a file that cannot be opened.
TEST_F(TextFiles, ReadErrorIsNotTheEndOfTheFile)
{
    QByteArray bytes;
    for (int i = 1; i <= 1000; ++i) bytes += "linha " + QByteArray::number(i) + "\r\n";
    const QString p = path("mil.txt");
    writeBytes(p, bytes);
    const qint64 meio = bytes.indexOf("linha 501\r\n");
    struct Case {
        const char* name;
        qint64 after;
        int lines;  // read before the failure
        bool fails;
    } cases[] = {
        {"at the first byte", 0, 0, true},
        {"inside the first line", 3, 1, true},  // the part read comes as a line
        {"after line 500", meio, 500, true},
        {"after the last byte", bytes.size(), 1000, true},
        {"past the end", bytes.size() + 1, 1000, false},
    };
    for (const Case& c : cases) {
        text::ReadFault fault(path("MIL.TXT"), c.after);  // found without regard to case too
        text::TextReader r;
        ASSERT_TRUE(r.open(p)) << c.name;
        int n = 0;
        while (!r.AtEnd()) {
            r.LineInput();
            ++n;
        }
        EXPECT_EQ(n, c.lines) << c.name;
        EXPECT_EQ(r.failed(), c.fails) << c.name;
        EXPECT_EQ(r.errorText().isEmpty(), !c.fails) << c.name;
        EXPECT_EQ(text::ReadAllLines(p).has_value(), !c.fails) << c.name;
        EXPECT_EQ(text::LastLine(p).has_value(), !c.fails) << c.name;
    }
    {
        // The first line alone needs only its own bytes.
        text::ReadFault fault(p, 100);
        EXPECT_EQ(text::FirstLine(p), std::optional<QString>("linha 1"));
        text::ReadFault before(p, 5);
        EXPECT_FALSE(text::FirstLine(p));
    }
    // Another file, and the same file once the fault is gone, read in full.
    text::ReadFault outro(path("outro.txt"), 0);
    EXPECT_EQ(text::ReadAllLines(p)->size(), 1000);
}

// A binary file chosen by mistake may hold no line end in gigabytes: the reading stops at the
// bound, as a failed read naming the line, instead of growing one line until memory runs out.
// The files are sparse (made by resizing), so the 2 GiB one costs no disk.
TEST_F(TextFiles, LineLongerThanAnyRecordFailsTheReading)
{
    const auto sparse = [&](const QString& name, qint64 size, const QByteArray& tail) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.resize(size));
        EXPECT_TRUE(f.seek(size));
        f.write(tail);
    };
    sparse("limite.txt", text::kMaxLineBytes, "\r\nfim");
    const auto taken = text::ReadAllLines(path("limite.txt"));
    ASSERT_TRUE(taken) << "a line of the bound itself is read";
    ASSERT_EQ(taken->size(), 2);
    EXPECT_EQ(taken->at(0).size(), text::kMaxLineBytes);
    EXPECT_EQ(taken->at(1), "fim");

    struct Case {
        const char* name;
        QByteArray head;     // lines before the long one
        QStringList before;  // as read
        qint64 longLine;
        QString line;        // the line named
    } cases[] = {
        {"one byte over, in the first line", "", {}, text::kMaxLineBytes + 1, "linha 1"},
        {"2 GiB after two short lines", "a\r\nb\n", {"a", "b"}, qint64(2) << 30, "linha 3"},
    };
    for (const Case& c : cases) {
        const QString p = path("binario.dat");
        writeBytes(p, c.head);
        sparse("binario.dat", c.head.size() + c.longLine, "\r\n");
        text::TextReader r;
        ASSERT_TRUE(r.open(p)) << c.name;
        QStringList lines;
        while (!r.AtEnd()) lines << r.LineInput();
        EXPECT_TRUE(r.failed()) << c.name;
        EXPECT_EQ(lines.mid(0, c.before.size()), c.before) << c.name;
        EXPECT_TRUE(lines.mid(c.before.size()).join("").isEmpty()) << c.name << ": nothing of the long line";
        EXPECT_TRUE(r.errorText().contains(c.line)) << c.name << ": " << r.errorText().toStdString();
        EXPECT_TRUE(r.failureMessage().contains(p)) << c.name;
        QString why;
        EXPECT_FALSE(text::ReadAllLines(p, LineEnds::CrOrLf, &why)) << c.name;
        EXPECT_EQ(why, text::ReadFailureMessage(p, r.errorText())) << c.name;
    }
    QString why;
    EXPECT_FALSE(text::ReadAllLines(path("nada.txt"), LineEnds::CrOrLf, &why));
    EXPECT_EQ(why, QString::fromUtf8("Não foi possível ler o arquivo ") + path("nada.txt") + ".");
}

TEST_F(TextFiles, FirstAndLastLine)
{
    struct Case {
        QByteArray bytes;
        QString first, last;
    } cases[] = {
        {"um\r\ndois\r\ntr\xEAs\r\n", "um", "três"},
        {"um\r\ndois", "um", "dois"},
        {"\\\\servidor\\dados\\\r\n\r\n", "\\\\servidor\\dados\\", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        writeBytes(path("rede.tvn"), c.bytes);
        EXPECT_EQ(text::FirstLine(path("rede.tvn")), std::optional<QString>(c.first));
        EXPECT_EQ(text::LastLine(path("rede.tvn")), std::optional<QString>(c.last));
    }
}

TEST_F(TextFiles, MissingOrUnreadableFileGivesNoLines)
{
    EXPECT_FALSE(text::ReadAllLines(path("nada.txt")));
    EXPECT_FALSE(text::FirstLine(path("nada.txt")));
    EXPECT_FALSE(text::LastLine(path("nada.txt")));
    text::TextReader r;
    EXPECT_FALSE(r.open(path("nada.txt")));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.open(dir.path())) << "a folder is not a text file";

    // A name that cannot be opened whoever asks, root too: a path through a regular file.
    const QString arquivo = path("arquivo.txt");
    writeBytes(arquivo, "segredo\r\n");
    const QString inalcancavel = arquivo + "/dentro.txt";
    EXPECT_FALSE(text::ReadAllLines(inalcancavel));
    EXPECT_FALSE(text::FirstLine(inalcancavel));
    EXPECT_FALSE(text::LastLine(inalcancavel));
    EXPECT_FALSE(r.open(inalcancavel));
}

TEST_F(TextFiles, NamesAreFoundWithoutRegardToCase)
{
    writeBytes(path("PathBOX.ini"), "c:\\box\\box.mdb\r\n");
    EXPECT_EQ(text::LastLine(path("pathbox.ini")), std::optional<QString>("c:\\box\\box.mdb"));

    // Writing another spelling replaces that file instead of making a second one.
    ASSERT_TRUE(text::WriteAllLines(path("PATHBOX.INI"), {"novo"}));
    EXPECT_EQ(entries(), QStringList{"PathBOX.ini"});
    EXPECT_EQ(readBytes(path("PathBOX.ini")), "novo\r\n");
}

TEST_F(TextFiles, WriterWritesExactBytes)
{
    const QString p = path("sai.txt");
    {
        text::TextWriter w;
        ASSERT_TRUE(w.open(p));
        w.Print(QStringLiteral("Ação €"));
        w.Write(QStringLiteral("sem fim|"));
        w.Write(QStringLiteral("ç"));
        w.Print();
        EXPECT_TRUE(w.Close()) << w.errorText().toStdString();
    }
    EXPECT_EQ(readBytes(p), QByteArray("A\xE7\xE3o \x80\r\nsem fim|\xE7\r\n"));

    text::TextWriter a;
    ASSERT_TRUE(a.open(p, text::OpenMode::Append));
    a.Print("mais");
    ASSERT_TRUE(a.Close());
    EXPECT_EQ(readBytes(p), QByteArray("A\xE7\xE3o \x80\r\nsem fim|\xE7\r\nmais\r\n"));

    text::TextWriter o;
    ASSERT_TRUE(o.open(p, text::OpenMode::Output));
    ASSERT_TRUE(o.Close());
    EXPECT_EQ(readBytes(p), QByteArray()) << "Output empties the file";

    ASSERT_TRUE(text::WriteAllLines(p, {"1", "", "3"}));
    EXPECT_EQ(readBytes(p), QByteArray("1\r\n\r\n3\r\n"));
    ASSERT_TRUE(text::WriteAllLines(p, {}));
    EXPECT_EQ(readBytes(p), QByteArray());
}

TEST_F(TextFiles, AtomicWriteShowsNothingUntilClose)
{
    const QString p = path("ent.txt");
    writeBytes(p, "antigo\r\n");
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const auto perms = QFile::permissions(p);
    {
        text::TextWriter w;
        ASSERT_TRUE(w.open(p, text::OpenMode::Output, true));
        w.Print(QStringLiteral("NFE.ImprimirDANFE(\"c:\\x.xml\")"));
        EXPECT_EQ(readBytes(p), "antigo\r\n") << "the target is untouched while writing";
        const QStringList during = entries();
        ASSERT_EQ(during.size(), 2);
        const QString temp = during.first() == "ent.txt" ? during.last() : during.first();
        EXPECT_TRUE(temp.startsWith('.') && temp.endsWith(".tmp")) << temp.toStdString();
        ASSERT_TRUE(w.Close()) << w.errorText().toStdString();
    }
    EXPECT_EQ(readBytes(p), "NFE.ImprimirDANFE(\"c:\\x.xml\")\r\n");
    EXPECT_EQ(entries(), QStringList{"ent.txt"});
    EXPECT_EQ(QFile::permissions(p), perms) << "a replaced file keeps its permissions";

    {
        text::TextWriter w;
        ASSERT_TRUE(w.open(p, text::OpenMode::Append, true));
        w.Print("segunda");
    }  // never closed: an atomic writer leaves the target as it was
    EXPECT_EQ(readBytes(p), "NFE.ImprimirDANFE(\"c:\\x.xml\")\r\n");
    EXPECT_EQ(entries(), QStringList{"ent.txt"});

    text::TextWriter w;
    ASSERT_TRUE(w.open(p, text::OpenMode::Append, true));
    w.Print("segunda");
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(readBytes(p), "NFE.ImprimirDANFE(\"c:\\x.xml\")\r\nsegunda\r\n");

    ASSERT_TRUE(text::WriteFileAtomic(path("novo-nfe.xml"), "<a/>"));
    EXPECT_EQ(readBytes(path("novo-nfe.xml")), "<a/>");
    EXPECT_EQ(entries(), (QStringList{"ent.txt", "novo-nfe.xml"}));
}

TEST_F(TextFiles, FailuresAreReportedNotSwallowed)
{
    text::TextWriter w;
    EXPECT_FALSE(w.open(path("sem/pasta.txt")));
    EXPECT_FALSE(w.errorText().isEmpty());
    EXPECT_FALSE(w.Close());
    EXPECT_FALSE(w.open(path("sem/pasta.txt"), text::OpenMode::Output, true));
    EXPECT_FALSE(text::WriteAllLines(path("sem/pasta.txt"), {"x"}, true));
    EXPECT_FALSE(text::WriteFileAtomic(dir.path(), "x")) << "a folder is not a file";

    if (QFile::exists("/dev/full")) {
        // A full disk: the write or the flush fails, and Close says so.
        text::TextWriter full;
        ASSERT_TRUE(full.open("/dev/full"));
        for (int i = 0; i < 5000; ++i) full.Print(QString(60, 'x'));
        EXPECT_FALSE(full.Close());
        EXPECT_FALSE(full.errorText().isEmpty());
    }

    // A folder where no file can be made, also by root.
    const QString ro = QStringLiteral("/proc");
    ASSERT_TRUE(QFileInfo(ro).isDir());
    EXPECT_FALSE(text::WriteFileAtomic(ro + "/x.txt", "x"));
    EXPECT_FALSE(text::WriteAllLines(ro + "/x.txt", {"x"}));
    EXPECT_FALSE(text::WriteAllLines(ro + "/x.txt", {"x"}, true));
    EXPECT_FALSE(QFileInfo::exists(ro + "/x.txt"));
}

}  // namespace
