/*
 * Tests label printing at two levels: the routines that turn a list of items into a PDF, and the
 * window that collects those items. The PDF tests call GeraPdf directly and search the bytes of
 * the file for page boxes and text operators. The window tests run on a temporary installation
 * whose products are inserted in SetUp, type codes through entra and read the result back from the
 * TempEtq table with lista. Replies and expected messages go into a DialogScript before the action
 * that consumes them, in the order in which the dialogs appear.
 */
#include "output/frmetiquetas.h"
#include "support/pdftestutil.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/text.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// The page sizes of a PDF, in page order, as "w x h".
QStringList Paginas(const QByteArray& pdf)
{
    // The sizes stay text exactly as the file has them, so no rounding enters the comparison. The
    // length of the list also serves as the page count.
    QStringList out;
    static const QRegularExpression re(R"(/MediaBox \[ 0 0 ([\d.]+) ([\d.]+)\])");
    auto it = re.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        out << m.captured(1) + " x " + m.captured(2);
    }
    return out;
}

int Ocorrencias(const QByteArray& pdf, const QByteArray& trecho)
{
    // Narrowed to int so that it compares directly with the int literals and quantities in the
    // tests.
    return int(pdf.count(trecho));
}

// What qpdf finds wrong with the file, but the two page modes the writer always puts in the
// catalog when outlines and thumbnails are both asked for.
std::string Problemas(const QString& caminho)
{
    // An empty result means nothing is left to report, so callers compare with "" and a failure
    // prints the remaining lines.
    QStringList p = pdftest::QpdfProblems(pdftest::QpdfCheck(caminho));
    p.removeIf([](const QString& l) { return l.contains("duplicated key /PageMode"); });
    return p.join("\n").toStdString();
}

QByteArray Texto(const QString& s)
{
    // Both parentheses are part of the search, so the whole string must match: "-PC" is not found
    // inside a longer text that ends in -PC. Parentheses and backslashes in s are not escaped
    // here, so s must have none.
    return "(" + text::EncodeCp1252(s) + ") Tj";
}

TEST(EtiquetasRoutines, AlignmentAndQuantities)
{
    // "R$ 12,50" has 8 characters, so 7 blanks fill it up to 15. Text that is too long keeps its
    // first characters, not its last.
    EXPECT_EQ(etiquetas::AlinhaDireita("R$ 12,50", 15), "       R$ 12,50");
    EXPECT_EQ(etiquetas::AlinhaDireita("123456789", 5), "12345");
    EXPECT_EQ(etiquetas::AlinhaDireita("", 3), "   ");
    // Negative, empty or non-numeric text counts as zero labels instead of failing, and blanks
    // around a number are ignored.
    const struct {
        const char* qtde;
        int n;
    } casos[] = {{"3", 3}, {"0", 0}, {"-2", 0}, {"", 0}, {"abc", 0}, {"2,5", 2}, {" 4 ", 4}};
    for (const auto& c : casos)
        EXPECT_EQ(etiquetas::Quantidade(c.qtde), c.n) << c.qtde;
}

class EtiquetasPdf : public ::testing::Test {
protected:
    QString gera(const QList<etiquetas::Item>& itens, QChar layout)
    {
        // Repeated calls within a test write the same path, so a caller has to read the file
        // before calling again. Removing the old file and clearing the recorder make the checks
        // below speak of this call alone.
        const QString caminho = dir.filePath("etq.PDF");
        QFile::remove(caminho);
        rec.clear();
        EXPECT_TRUE(etiquetas::GeraPdf(itens, layout, caminho, dir.filePath("fonts")));
        EXPECT_EQ(rec.calls().size(), 1u);  // opened once in the viewer
        return caminho;
    }
    QTemporaryDir dir;
    proc::Recorder rec;
};

TEST_F(EtiquetasPdf, OneLabelPerPageAsManyAsEachRowAsks)
{
    // An item is code, description, unit, quantity and price, all as text. Quantities 2, 0 and 1
    // give three pages, and code 790 leaves no trace in the file.
    const QList<etiquetas::Item> itens = {
        {"789", "ARROZ TIPO 1", "PC", "2", "12,50"},
        {"790", "FEIJAO", "KG", "0", "7,00"},
        {"791", "CAFE", "UN", "1", "3"},
    };
    const QString caminho = gera(itens, u'0');
    EXPECT_EQ(Problemas(caminho), "");
    const QByteArray pdf = pdftest::ReadFile(caminho);
    // Layout 0 keeps the set-up's size: 100 x 30 points (the unit does not scale page sizes).
    EXPECT_EQ(Paginas(pdf), QStringList({"100 x 30", "100 x 30", "100 x 30"}));
    EXPECT_EQ(Ocorrencias(pdf, Texto(QString::fromUtf8("CÓD: 789"))), 2);
    EXPECT_EQ(Ocorrencias(pdf, Texto(QString::fromUtf8("CÓD: 790"))), 0);
    EXPECT_EQ(Ocorrencias(pdf, Texto(QString::fromUtf8("CÓD: 791"))), 1);
    // The price is formatted with two decimals and right-aligned to 15 characters: "R$ 12,50" gets
    // 7 blanks in front, while "3" becomes "R$ 3,00" and gets 8.
    EXPECT_EQ(Ocorrencias(pdf, Texto("       R$ 12,50")), 2);
    EXPECT_EQ(Ocorrencias(pdf, Texto("        R$ 3,00")), 1);
    // A short description leaves only the unit on the second line.
    EXPECT_EQ(Ocorrencias(pdf, Texto("-PC")), 2);
}

TEST_F(EtiquetasPdf, LayoutZeroSplitsTheDescription)
{
    // 62 characters: the first line takes 27, the second the next 23 plus the unit, and the last
    // 12 are not looked for.
    const QString ds = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
    const QByteArray pdf = pdftest::ReadFile(gera({{"1", ds, "UN", "1", "1,5"}}, u'0'));
    EXPECT_EQ(Ocorrencias(pdf, Texto(ds.mid(0, 27))), 1);
    EXPECT_EQ(Ocorrencias(pdf, Texto(ds.mid(27, 23) + "-UN")), 1);
}

TEST_F(EtiquetasPdf, LayoutOneBandFollowsTheDescriptionLength)
{
    // The band is 103 mm wide and starts at x = 2 mm (5.67 points). Its top lies 15 mm down for
    // one line, 85 - 42.52 = 42.48, and 20 mm down for two, 85 - 56.69 = 28.31. PDF heights grow
    // upwards, so the negative heights, 10 mm and 6 mm, draw downwards. The second description has
    // 39 characters, more than the 27 of one line.
    const struct {
        QString dspro;
        const char* faixa;   // rectangle in points (mm x 72 / 25.4)
        int linhas;
    } casos[] = {
        {"LEITE INTEGRAL", "5.67 42.48 291.97 -28.35 re", 1},
        {"LEITE INTEGRAL LONGA VIDA CAIXA 1 LITRO", "5.67 28.31 291.97 -17.01 re", 2},
    };
    for (const auto& c : casos) {
        const QString caminho = gera({{"1", c.dspro, "CX", "2", "4,9"}}, u'1');
        EXPECT_EQ(Problemas(caminho), "");
        const QByteArray pdf = pdftest::ReadFile(caminho);
        EXPECT_EQ(Paginas(pdf), QStringList({"300 x 85", "300 x 85"})) << c.dspro.toStdString();
        EXPECT_EQ(Ocorrencias(pdf, c.faixa), 2) << c.dspro.toStdString() << "\n" << pdf.toStdString();
        // The counts are 2 because the quantity asks for two labels, each on its own page.
        EXPECT_EQ(Ocorrencias(pdf, Texto(etiquetas::AlinhaDireita("R$ 4,90 - CX", 27))), 2);
        EXPECT_EQ(Ocorrencias(pdf, Texto(c.dspro.left(27))), 2);
        // With a short description mid(27, 27) is empty, and the search would be for an empty
        // string operator instead of a second line.
        if (c.linhas == 2) {
            EXPECT_EQ(Ocorrencias(pdf, Texto(c.dspro.mid(27, 27))), 2);
        }
        EXPECT_EQ(Ocorrencias(pdf, "1.000 1.000 1.000 rg"), 2);  // the price in white
    }
}

class EtiquetasJanela : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto db = inst.banco();
        // The products differ on purpose: a name and a unit with blanks around them, one with
        // prices in tabprecong, one with cf = '1' that the window must treat as unknown, and a
        // code with an apostrophe, doubled here for SQL.
        db->Execute("insert into produtos (cdbarra, dspro, un, venda, cf) values "
                    "('789', ' ARROZ TIPO 1 ', ' PC ', 12.5, '0'), ('555', 'SUCO', 'UN', 3, '0'), "
                    "('999', 'INATIVO', 'UN', 1, '1'), ('O''K', 'APOSTROFO', 'UN', 2, '0')");
        db->Execute("insert into tabprecong (cdpro, Vrn, vrg) values ('555', 3.2, 4.75)");
        // Sends the PDFs into the test's own folder. The path has no final slash; PastaEtiquetas
        // supplies it.
        inst.escrevePrograma("pastatemp.txt", {inst.root() + "etiquetas"});
    }
    // A handler given to janelas::Registra can refer to locals of a test that has ended, as the
    // picker's does with antes, so the registrations are reset after each test.
    void TearDown() override { janelas::Reinicia(); }

    // Opens the database anew on each call, so it shows what is stored and not what the grid
    // displays. The columns are code, description, unit, quantity and price, at indexes 0 to 4.
    QList<QStringList> lista()
    {
        QList<QStringList> out;
        auto rs = db::OpenDatabase(inst.programa() + "nfetmp.mdb")->OpenRecordset("select * from TempEtq");
        for (; !rs.Eof(); rs.MoveNext())
            out << QStringList{rs["cdpro"].toString(), rs["dspro"].toString(), rs["un"].toString(),
                               rs["qtde"].toString(), rs["valor"].toString()};
        return out;
    }

    // setText moves no focus, so the handler that looks the product up is called by hand. It may
    // ask questions at once, hence replies must already be queued.
    void entra(frmetiquetas& w, const QString& codigo)
    {
        w.txtCdPro->setText(codigo);
        w.txtCdPro_LostFocus();
    }

    TempInstall inst;
};

TEST_F(EtiquetasJanela, EntryAddsTheProductWithItsPriceAndQuantity)
{
    DialogScript dialogs;
    frmetiquetas w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.Combo1->currentText(), QString::fromUtf8("0 - 100x30 Cód.- Valor - Descrição"));
    EXPECT_FALSE(w.Command4->isEnabled());
    EXPECT_FALSE(w.Command5->isEnabled());

    dialogs.queueInput("abc").queueInput("3");  // not a number: asked again
    entra(w, "789");
    EXPECT_EQ(lista(), (QList<QStringList>{{"789", "ARROZ TIPO 1", "PC", "3", "12,50"}}));
    EXPECT_EQ(w.txtCdPro->text(), "");
    ASSERT_EQ(dialogs.inputs().size(), 2u);
    // The prompt shows the name as stored, blanks included, while the row above has it trimmed.
    EXPECT_EQ(dialogs.inputs()[0].prompt,
              QString::fromUtf8("INFORME A QUANTIDADE DE ETIQUETA:\r\nPRODUTO =>  ARROZ TIPO 1 "));
    EXPECT_EQ(dialogs.inputs()[0].title, QString::fromUtf8("IMPRESSÃO DE ETIQUETA"));
    EXPECT_EQ(dialogs.inputs()[0].defaultText, "1");
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->item(0, 4)->text(), "12,50");
}

TEST_F(EtiquetasJanela, PriceListAsksNaturalOrChilled)
{
    // The first reply queued is the quantity and these follow for the price table: 1 takes Vrn
    // (3.2) and 2 takes vrg (4.75). In the second case "3" and an empty reply are refused and
    // asked again.
    const struct {
        QStringList respostas;
        const char* valor;
    } casos[] = {{{"1"}, "3,20"}, {{"3", "", "2"}, "4,75"}};
    for (const auto& c : casos) {
        DialogScript dialogs;
        frmetiquetas w;
        w.Load();
        dialogs.queueInput("1");
        for (const QString& r : c.respostas)
            dialogs.queueInput(r);
        entra(w, "555");
        ASSERT_FALSE(lista().isEmpty());
        // TempEtq keeps the rows of the previous pass, so the row of this pass is the last one.
        EXPECT_EQ(lista().last()[4], c.valor);
        EXPECT_EQ(dialogs.inputs()[1].prompt, "1 - TABELA NATURAL -> 3,20\r\n2 - TABELA GELADA -> 4,75");
        EXPECT_EQ(dialogs.inputs()[1].title, "ESCOLHA A TABELA");
    }
}

TEST_F(EtiquetasJanela, UnknownInactiveOrCancelledEntriesAddNothing)
{
    DialogScript dialogs;
    frmetiquetas w;
    w.Load();
    // Code 999 exists but has cf = '1', and it gets the same message as 000, which does not exist.
    for (const char* codigo : {"000", "999"}) {
        dialogs.expectMsg(QString::fromUtf8("--- PRODUTO NÃO CADASTRADO!"));
        entra(w, codigo);
        EXPECT_EQ(w.txtCdPro->text(), "");
        EXPECT_EQ(dialogs.messages().back().title, QString::fromUtf8("ATENÇÃO"));
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbExclamation);
    }
    dialogs.queueInputCancel();
    entra(w, "789");
    EXPECT_EQ(w.txtCdPro->text(), "789");  // Cancel leaves the code in the box
    // Cancelling the second question, the price table, drops the entry although the quantity was
    // already given.
    dialogs.queueInput("2").queueInputCancel();
    entra(w, "555");
    EXPECT_TRUE(lista().isEmpty());
    // An apostrophe in the code is just a character of the code.
    dialogs.queueInput("1");
    entra(w, "O'K");
    EXPECT_EQ(lista().size(), 1);
    // A blank code does nothing.
    entra(w, "   ");
}

TEST_F(EtiquetasJanela, ChangeQuantityAndDeleteTheCurrentRow)
{
    DialogScript dialogs;
    frmetiquetas w;
    w.Load();
    dialogs.expectMsg("Primeiro selecione um item!");
    w.Command4_Click();
    EXPECT_EQ(dialogs.messages().back().title, QString::fromUtf8("Atenção"));

    dialogs.queueInput("2");
    entra(w, "789");
    dialogs.queueInput("5").queueInput("1");
    entra(w, "555");
    // setCurrentCell sends no click, so the grid's click handler is called by hand before the
    // buttons are checked.
    w.DBGrid1->setCurrentCell(1, 0);
    w.DBGrid1_Click();
    EXPECT_TRUE(w.Command4->isEnabled());
    EXPECT_TRUE(w.Command5->isEnabled());

    // F4 in the code box does the same as Command4: "x" is refused, 7 is stored, and the other row
    // keeps its 2.
    dialogs.queueInput("x").queueInput("7");
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QCoreApplication::sendEvent(w.txtCdPro, &f4);
    EXPECT_EQ(lista()[1][3], "7");
    EXPECT_EQ(lista()[0][3], "2");
    dialogs.queueInputCancel();  // Cancel keeps the quantity
    w.Command4_Click();
    EXPECT_EQ(lista()[1][3], "7");

    dialogs.expectMsg(QString::fromUtf8("Confirma e exclusão do item?"), dlg::vbNo);
    w.Command5_Click();
    EXPECT_EQ(lista().size(), 2);
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    dialogs.expectMsg(QString::fromUtf8("Confirma e exclusão do item?"), dlg::vbYes);
    w.Command5_Click();
    ASSERT_EQ(lista().size(), 1);
    EXPECT_EQ(lista()[0][0], "789");
    // No new click is needed: after row 555 is gone the deletion acts on the row that remains.
    dialogs.expectMsg(QString::fromUtf8("Confirma e exclusão do item?"), dlg::vbYes);
    w.Command5_Click();
    EXPECT_TRUE(lista().isEmpty());
    // The buttons stay enabled with nothing left to pick.
    dialogs.expectMsg("Primeiro selecione um item!").expectMsg("Primeiro selecione um item!");
    w.Command4_Click();
    w.Command5_Click();
}

TEST_F(EtiquetasJanela, PrintMakesTheDatedPdfAndLeaveDeletesIt)
{
    // The fixed clock decides the file name: 2024-03-05 14:07:09 becomes 20240305140709.
    clk::TestClock relogio(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    proc::Recorder rec;
    DialogScript dialogs;
    const QString esperado = inst.root() + "etiquetas/20240305140709.PDF";
    {
        frmetiquetas w;
        w.Load();
        dialogs.expectMsg("Nenhuma etiqueta para imprimir!");
        w.Command1_Click();
        EXPECT_TRUE(rec.calls().empty());

        dialogs.queueInput("2");
        entra(w, "789");
        w.Combo1->setCurrentIndex(1);
        w.Command1_Click();
        EXPECT_EQ(w.ultimoPdf(), esperado);
        ASSERT_TRUE(QFile::exists(esperado));
        EXPECT_EQ(Paginas(pdftest::ReadFile(esperado)).size(), 2);
        ASSERT_EQ(rec.calls().size(), 1u);
        EXPECT_EQ(rec.calls()[0].kind, proc::Recorder::Call::OpenDocument);

        // Answering No keeps the rows for later, yet the PDF just made is deleted on leaving.
        dialogs.expectMsg("DESEJA EXCLUI OS ITENS ADICIONADOS?", dlg::vbNo);
        w.Command2_Click();
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion);
        EXPECT_FALSE(QFile::exists(esperado));
    }
    // The work list outlives the window.
    frmetiquetas w;
    w.Load();
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    dialogs.expectMsg("DESEJA EXCLUI OS ITENS ADICIONADOS?", dlg::vbYes);
    w.Command2_Click();
    EXPECT_TRUE(lista().isEmpty());
}

TEST_F(EtiquetasJanela, ANameAlreadyInTheFolderIsReplacedNeverWrittenThrough)
{
    // The folder may be the system's shared temporary folder and the name is predictable: a
    // link someone left there under it must not lead the PDF into another file.
    clk::TestClock relogio(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    proc::Recorder rec;
    DialogScript dialogs;
    const QString pasta = inst.root() + "etiquetas/";
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString alheio = inst.root() + "alheio.txt";
    {
        QFile f(alheio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intocado");
    }
    ASSERT_TRUE(QFile::link(alheio, pasta + "20240305140709.PDF"));
    frmetiquetas w;
    w.Load();
    dialogs.queueInput("1");
    entra(w, "789");
    w.Combo1->setCurrentIndex(1);
    w.Command1_Click();
    // The link's target keeps its content, so the PDF was not written through the link.
    EXPECT_EQ(lerArquivo(alheio), "intocado");
    const QFileInfo pdf(pasta + "20240305140709.PDF");
    EXPECT_FALSE(pdf.isSymLink());
    EXPECT_EQ(Paginas(lerArquivo(pdf.filePath())).size(), 1);
    // Hidden files are listed too, so a leftover temporary file in the folder would fail here.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{"20240305140709.PDF"});
}

TEST_F(EtiquetasJanela, PickerFillsTheCode)
{
    QVariant antes;
    // Plays the product picker: it notes what RetornoBusca held on opening and then returns 789 as
    // the choice.
    janelas::Registra("frmbuscaproduto", [&] {
        antes = Var.RetornoBusca;
        Var.RetornoBusca = QString("789");
    });
    DialogScript dialogs;
    frmetiquetas w;
    w.Load();
    EXPECT_TRUE(w.Command3->isEnabled());
    // An old value must be cleared before the picker opens, or closing it without a choice would
    // pass for choosing that value.
    Var.RetornoBusca = QString("lixo");
    dialogs.queueInput("4");
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QCoreApplication::sendEvent(w.txtCdPro, &f3);
    EXPECT_EQ(antes.toString(), "");
    ASSERT_EQ(lista().size(), 1);
    EXPECT_EQ(lista()[0][3], "4");

    // A picker closed without a choice adds nothing.
    janelas::Registra("frmbuscaproduto", [] {});
    w.Command3_Click();
    EXPECT_EQ(lista().size(), 1);
}

TEST_F(EtiquetasJanela, LabelFolderSetting)
{
    EXPECT_EQ(etiquetas::PastaEtiquetas(), inst.root() + "etiquetas/");
    // Without the setting file the labels go to the system's temporary folder.
    QFile::remove(inst.programa() + "pastatemp.txt");
    EXPECT_EQ(etiquetas::PastaEtiquetas(), QDir::tempPath() + "/");
}

}  // namespace
