// The product imports driven as a clerk drives them: F2 and the text-capture button of the
// product window, the import frame's checks and imports, and the picker's single-product
// import into the product window.
#include "platform/text.h"
#include "registers/frmbuscaproduto.h"
#include "registers/frmcadproduto.h"
#include "shell/chavesuporte.h"
#include "shell/janelas.h"
#include "stock/frmimportacadastro.h"
#include "stock/frmimportaproduto.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

// Plays the clerk's side of the import windows through the script s. A test queues the typed
// input, the expected messages with their answers and one handler for each window class, and only
// then opens a window with janelas::Abre; the handler works the widgets while the window is open.
// A handler can open a further window, whose own handler runs before the first one goes on.
// escolhe() fills the import frame in the order its controls depend on one another, and conta()
// and valor() read the register itself, so the checks see what was saved and not just what a
// window shows.
class ImpProdJanelas : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the installation is there
    // before the script and outlives it.
    TempInstall inst;
    DialogScript s;

    int conta() const { return inst.banco()->Scalar("select count(*) from produtos").toInt(); }
    QVariant valor(const QString& cdbarra, const QString& coluna) const
    {
        // A column name cannot be a bound parameter, so it is joined into the statement and must
        // be a literal of the test; the code is bound.
        return inst.banco()->Scalar("select " + coluna + " from produtos where cdbarra = ?", {cdbarra});
    }
    static void escolhe(frmimportacadastro& w, int layout, int tipo, const QString& pasta, const QString& arquivo)
    {
        w.txtl->setCurrentIndex(layout);
        // setCurrentIndex does not emit the combo's activated signal, so the handler is called
        // directly. It has to run before the type is set, because a layout can fix the type; a
        // negative tipo leaves what the layout chose.
        w.txtl_Click();
        if (tipo >= 0)
            w.txtp->setCurrentIndex(tipo);
        w.Dir1->setText(pasta);
        // The search comes after the folder is set, since the list shows that folder. An empty
        // name matches no item, and then no file is selected, which the "Arquivo não encontrado!"
        // case relies on.
        const auto achados = w.File1->findItems(arquivo, Qt::MatchExactly);
        if (!achados.isEmpty())
            w.File1->setCurrentItem(achados.first());
    }
};

TEST_F(ImpProdJanelas, F2AbreOQuadroEImportaOutroBanco)
{
    const QString pasta = inst.root() + "outro/";
    QDir().mkpath(pasta);
    db::Database::CreateFromSchema(
        pasta + "Ostrev.mdb",
        "CREATE TABLE produtos (cdbarra TEXT, dspro TEXT, un TEXT, cf TEXT, st TEXT, rbcicms REAL, ncm TEXT, "
        "iva REAL, cfop TEXT, Icms REAL, ipi REAL, custo REAL, margem REAL, venda REAL);\n"
        "INSERT INTO produtos VALUES ('A1', 'ARROZ', 'KG', '0', '00', 0, '10063021', 0, '102', 18, 0, 10, 20, 12);\n"
        "INSERT INTO produtos VALUES ('B2', 'FEIJAO', 'KG', '0', '40', 0, '07133399', 0, '400', 0, 0, 5, 10, 5);\n");
    text::WriteAllLines(pasta + "leia.txt", {"x"});

    // Starts at a value no grid can have, so a handler that never ran fails the comparison with 2
    // below.
    int linhasNaGrade = -1;
    // Registered before the product window's handler is set up, because F2 inside that window
    // opens this frame.
    s.onModal<frmimportacadastro>([&](frmimportacadastro& w) {
        EXPECT_EQ(w.Dir1->text(), inst.programa());
        EXPECT_FALSE(w.txtp->isEnabled() && w.txtp->currentIndex() >= 0);
        // the checks, in their order
        s.expectMsg("Dados incompletos!");
        w.Command5->click();
        escolhe(w, 0, 0, pasta, "");
        s.expectMsg("Arquivo não encontrado!");
        w.Command5->click();
        escolhe(w, 3, -1, pasta, "leia.txt");  // "04" lists only text files
        // The folder also holds Ostrev.mdb, so a count of 1 shows that the database was filtered
        // out.
        EXPECT_EQ(w.File1->count(), 1);
        escolhe(w, 0, 0, pasta, "Ostrev.mdb");
        s.expectMsg("Em desenvolvimento!");
        w.Command5->click();
        // "05" fixes the type; another layout frees it with the type kept
        escolhe(w, 4, -1, pasta, "Ostrev.mdb");
        EXPECT_FALSE(w.txtp->isEnabled());
        EXPECT_EQ(w.txtp->currentIndex(), 2);
        escolhe(w, 2, 1, pasta, "Ostrev.mdb");
        EXPECT_TRUE(w.txtp->isEnabled());
        // declining the first question changes nothing and keeps the frame
        s.expectMsg("Confirma a abertura do banco", dlg::vbNo);
        w.Command5->click();
        EXPECT_TRUE(w.isVisible());
        // The three messages are expected in this order: two questions and then the result. The
        // count of 2 matches the two rows of Ostrev.mdb.
        s.expectMsg("Confirma a abertura do banco", dlg::vbYes)
            .expectMsg("Confirma a atualização de todo o atual cadastro?", dlg::vbYes)
            .expectMsg("Incluídos: 2");
        w.Command5->click();
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    s.onModal<frmcadproduto>([&](frmcadproduto& w) {
        // The key press returns only after the frame it opened has closed, so the row count read
        // next is the one after the import.
        qtenv::keyClick(w.txtcdbarra, Qt::Key_F2);
        linhasNaGrade = w.DBGrid1->rowCount();
        return 0;
    });
    janelas::Abre("frmcadproduto");
    EXPECT_EQ(linhasNaGrade, 2);  // the product window re-read the register
    EXPECT_EQ(conta(), 2);
    EXPECT_EQ(valor("A1", "venda").toDouble(), 12);
    const auto& m = s.messages();
    ASSERT_GE(m.size(), 3u);
    // In these button values the icon sits in bits 4 to 7 and the button set below them. The mask
    // drops the buttons: an exclamation with Yes and No is 0x34, and 0x34 & 0xF0 gives 0x30.
    EXPECT_EQ(m[0].buttons & 0xF0, dlg::vbExclamation);
    EXPECT_EQ(m[1].buttons & 0xF0, dlg::vbCritical);
    EXPECT_EQ(m.back().title, QString::fromUtf8("ATENÇÃO"));
}

TEST_F(ImpProdJanelas, QuadroImportaConversaoETextoDoEmissor)
{
    const QString pasta = inst.root() + "quorvelta/";
    QDir().mkpath(pasta);
    // The conversion needs both databases in one folder: Papel.mdb gives the name and the prices,
    // Dados.mdb the stock and the taxes, and the code Q1 joins them.
    db::Database::CreateFromSchema(pasta + "Papel.mdb",
                                   "CREATE TABLE produtos (ref TEXT, produto TEXT, un TEXT, indice REAL, custo REAL, "
                                   "pav REAL, vpr REAL, cdgtin TEXT);\n"
                                   "INSERT INTO produtos VALUES ('Q1', 'QUEIJO', 'KG', 0, 1, 2, 3, NULL);\n");
    db::Database::CreateFromSchema(pasta + "Dados.mdb",
                                   "CREATE TABLE estoque (cdpro TEXT, qtde REAL, Icms REAL, ipi REAL, cf TEXT, st TEXT);\n"
                                   "INSERT INTO estoque VALUES ('Q1', 5, 18, 0, '04069000', '060');\n");
    text::WriteAllLines(pasta + "exportado.txt", {"I|E1|ervilha||07131090|||un|3.2500|", "N|102|0|"});
    // This product tells adding from replacing: the conversion leaves it and reaches a count of 2,
    // while the emitter's file removes it and ends at 1.
    inst.banco()->Execute("insert into produtos (cdbarra, dspro) values ('FICA', 'FICA')");
    // Has to be set before the emitter's file is read: under this regime the first field of the N
    // record, "102", is a CSOSN, and it gives st "00" and cfop "102".
    Var.CrtEmitente = "1";

    s.onModal<frmimportacadastro>([&](frmimportacadastro& w) {
        escolhe(w, 4, -1, pasta, "Papel.mdb");
        s.expectMsg("Confirma ?", dlg::vbNo);
        w.Command5->click();
        EXPECT_EQ(conta(), 1);
        s.expectMsg("Confirma ?", dlg::vbYes).expectMsg("Importação concluída!");
        w.Command5->click();
        return 0;
    });
    janelas::Abre("frmimportacadastro");
    EXPECT_EQ(conta(), 2);
    // The source's "060" splits into origin 0 and situation 60, and situation 60 becomes 500.
    EXPECT_EQ(valor("Q1", "cfop").toString(), "500");

    // the emitter's export: a wrong file (a report) changes nothing and says so
    text::WriteAllLines(pasta + "relatorio.txt", {"RELATORIO DE ESTOQUE      20/03/2026", "QUEIJO   KG   5,000"});
    s.onModal<frmimportacadastro>([&](frmimportacadastro& w) {
        escolhe(w, 3, 0, pasta, "relatorio.txt");
        s.expectMsg("Confirma a importação do arquivo:", dlg::vbYes)
            .expectMsg("Todo o cadastro será substituido", dlg::vbYes)
            .expectMsg("nenhum produto");
        w.Command5->click();
        // Read right after the click, while the import's result is still the last message in the
        // script.
        EXPECT_TRUE(s.messages().back().prompt.endsWith(QString::fromUtf8("O cadastro não foi alterado."))) << s.messages().back().prompt.toStdString();
        EXPECT_EQ(conta(), 2);
        return 0;
    });
    janelas::Abre("frmimportacadastro");
    EXPECT_EQ(conta(), 2);

    // a broken file changes nothing, a good one replaces the register
    s.onModal<frmimportacadastro>([&](frmimportacadastro& w) {
        escolhe(w, 3, 0, pasta, "exportado.txt");
        s.expectMsg("Confirma a importação do arquivo:", dlg::vbYes)
            .expectMsg("Todo o cadastro será substituido", dlg::vbNo);
        w.Command5->click();
        EXPECT_EQ(conta(), 2);
        // The same file is tried again in the same window, so a refusal at the second question
        // must leave the frame ready for another attempt.
        s.expectMsg("Confirma a importação do arquivo:", dlg::vbYes)
            .expectMsg("Todo o cadastro será substituido", dlg::vbYes)
            .expectMsg("Concluído!");
        w.Command5->click();
        return 0;
    });
    janelas::Abre("frmimportacadastro");
    EXPECT_EQ(conta(), 1);
    EXPECT_EQ(valor("E1", "dspro").toString(), "ERVILHA");
    EXPECT_EQ(valor("E1", "st").toString(), "00");
    EXPECT_EQ(valor("E1", "cfop").toString(), "102");
    EXPECT_DOUBLE_EQ(valor("E1", "venda").toDouble(), 3.25);
}

TEST_F(ImpProdJanelas, CapturarArquivoTxtPedeASenhaGuardada)
{
    // The second line has two fields where a product needs four, so it is the one refusal in the
    // expected message, while T1 is still imported.
    inst.escrevePrograma("produto.txt", {"T1|TESTE|UN|22021000", "curta|X"});
    inst.escrevePrograma("produtos.txt", {});
    // a wrong code, then Cancel: nothing read; the code it was built with still opens it, and
    // is kept only hashed
    s.queueInput("errada").queueInputCancel().queueInput("mordvale5374");
    s.expectMsg("Recusados: 1");
    s.onModal<frmcadproduto>([&](frmcadproduto& w) {
        // Each click takes the next queued answer. The first two, the wrong code and the Cancel,
        // must leave the register empty, and the third opens the import.
        w.Command9->click();
        w.Command9->click();
        EXPECT_EQ(conta(), 0);
        w.Command9->click();
        EXPECT_EQ(w.DBGrid1->rowCount(), 1);
        return 0;
    });
    janelas::Abre("frmcadproduto");
    EXPECT_EQ(conta(), 1);
    // The file carries no tax situation, so a new product gets the import's own value.
    EXPECT_EQ(valor("T1", "st").toString(), "40");
    ASSERT_EQ(s.inputs().size(), 3u);
    EXPECT_EQ(s.inputs()[0].prompt, "Informe a senha de acesso:");
    EXPECT_EQ(s.inputs()[0].title, "Acesso Restrito");
    const auto guardado = text::FirstLine(inst.programa() + chavesuporte::ArquivoImportaTexto);
    // The test never wrote this file, so its presence shows that using the button created it. The
    // check also guards the access through guardado below.
    ASSERT_TRUE(guardado.has_value());
    EXPECT_FALSE(guardado->contains("mordvale5374"));
    // a code set at installation replaces the built-in one
    ASSERT_TRUE(chavesuporte::Define(inst.programa(), "outra", chavesuporte::ArquivoImportaTexto));
    EXPECT_FALSE(chavesuporte::Confere(inst.programa(), "mordvale5374", chavesuporte::ArquivoImportaTexto));
    EXPECT_TRUE(chavesuporte::Confere(inst.programa(), "outra", chavesuporte::ArquivoImportaTexto));
}

TEST_F(ImpProdJanelas, BuscaImportaUmProdutoPelosDoisGestos)
{
    const QString pasta = inst.root() + "irmao/";
    QDir().mkpath(pasta);
    db::Database::CreateFromSchema(
        pasta + "dados.mdb",
        "CREATE TABLE estoque (cdpro TEXT, dspro TEXT, un TEXT, cf TEXT, st TEXT, Icms REAL, ipi REAL, qtde REAL);\n"
        "INSERT INTO estoque VALUES (' Z9 ', ' ZINCO ', 'KG', '79011111', '060', 18, 5, 7);\n"
        "INSERT INTO estoque VALUES ('A1', 'AREIA', 'M3', '25059000', '090', 12, 0, 2);\n");
    // The first entry names a folder the test does not create; the two rows shown later can only
    // come from the second.
    inst.escrevePrograma("caminho.txt", {"C:\\velho\\", pasta});

    // Holds the product window's fields as plain text, because the widgets cannot be read once the
    // window has closed.
    struct Copia {
        QString cdbarra, dspro, un, ncm, st, csosn, icms, ipi, qtde, origem, cstpis, pfcp, cdpro;
    };
    std::vector<Copia> copias;
    // One registration serves every opening of the product window, and each opening adds one copy,
    // so the order in copias is the order of the confirmed gestures.
    s.onModal<frmcadproduto>([&](frmcadproduto& w) {
        copias.push_back({w.txtcdbarra->text(), w.txtDsPro->text(), w.txtUn->text(), w.txtncm->text(),
                          w.txtST->text(), w.txtcsosn->text(), w.txticms->text(), w.txtipi->text(),
                          w.txtQtde->text(), w.Combo2->currentText().left(1), w.txtcstpis->text(),
                          w.txtpFCP->text(), w.txtCdPro->text()});
        return 0;
    });
    s.onModal<frmimportaproduto>([&](frmimportaproduto& w) {
        EXPECT_EQ(w.DBGrid1->rowCount(), 0);
        w.Combo1->setCurrentIndex(0);
        w.Combo1_Click();
        EXPECT_EQ(w.DBGrid1->rowCount(), 2);
        // An ASSERT cannot be used in a lambda that returns a value, so the handler leaves by hand
        // before item(0, 1) could be a null pointer.
        if (w.DBGrid1->rowCount() != 2)
            return 0;
        EXPECT_EQ(w.DBGrid1->item(0, 1)->text(), " ZINCO ");  // description order, blanks and all
        s.queueInput("Z");
        w.Command1_Click();
        EXPECT_EQ(w.DBGrid1->currentRow(), 0);  // " ZINCO " sorts before "Z"
        // The searches move the cursor from row 0 to row 1 and back again, so a search that did
        // nothing would fail.
        s.queueInput("A1");
        qtenv::keyClick(w.DBGrid1, Qt::Key_F3);
        EXPECT_EQ(w.DBGrid1->currentRow(), 1);
        s.queueInput(" Z9 ");
        w.Command2_Click();
        EXPECT_EQ(w.DBGrid1->currentRow(), 0);
        s.expectMsg("Confirma a importação do produto selecionado?", dlg::vbNo);
        w.CopiaLinha();
        EXPECT_TRUE(copias.empty());
        s.expectMsg("Confirma a importação do produto selecionado?", dlg::vbYes);
        // The signal carries its row but does not move the cursor, which the last search left on
        // row 0. Double click and Enter therefore copy the same product, and row 1 is picked by
        // hand for the third copy.
        emit w.DBGrid1->cellDoubleClicked(0, 1);
        s.expectMsg("Confirma a importação do produto selecionado?", dlg::vbYes);
        qtenv::keyClick(w.DBGrid1, Qt::Key_Return);
        s.expectMsg("Confirma a importação do produto selecionado?", dlg::vbYes);
        w.DBGrid1->setCurrentCell(1, 1);
        w.CopiaLinha();
        return 0;
    });
    s.onModal<frmbuscaproduto>([&](frmbuscaproduto& w) {
        EXPECT_TRUE(w.Command3->isEnabled());
        w.Command3->click();
        return 0;
    });
    janelas::Abre("frmbuscaproduto");

    ASSERT_EQ(copias.size(), 3u);
    const Copia& c = copias[0];
    EXPECT_EQ(c.cdbarra, "Z9");
    EXPECT_EQ(c.dspro, "ZINCO");
    EXPECT_EQ(c.ncm, "79011111");
    EXPECT_EQ(c.st, "60");
    EXPECT_EQ(c.csosn, "500");
    EXPECT_EQ(c.icms, "18");
    EXPECT_EQ(c.ipi, "5");
    EXPECT_EQ(c.qtde, "7");
    EXPECT_EQ(c.origem, "0");
    EXPECT_EQ(c.cstpis, "99");
    EXPECT_EQ(c.pfcp, "0");
    // The source's cdpro is the code that lands in cdbarra; the window's own internal code stays
    // blank.
    EXPECT_EQ(c.cdpro, "");
    // Enter gives the very same copy
    const Copia& e = copias[1];
    // std::tie compares the fields one after another, so Copia needs no equality operator of its
    // own.
    EXPECT_EQ(std::tie(e.cdbarra, e.dspro, e.un, e.ncm, e.st, e.csosn, e.icms, e.ipi, e.qtde, e.cstpis, e.pfcp),
              std::tie(c.cdbarra, c.dspro, c.un, c.ncm, c.st, c.csosn, c.icms, c.ipi, c.qtde, c.cstpis, c.pfcp));
    EXPECT_EQ(copias[2].st, "90");
    EXPECT_EQ(copias[2].csosn, "400");
}

TEST_F(ImpProdJanelas, BuscaFonteAusenteAvisaOSuporte)
{
    s.onModal<frmimportaproduto>([&](frmimportaproduto& w) {
        w.Combo1->setCurrentIndex(1);
        s.expectMsg("INFORME AO SUPORTE!");
        w.Combo1_Click();  // no caminho.txt
        // The file now exists but names a folder without the database, a later failure that must
        // give the same message and leave the grid empty.
        inst.escrevePrograma("caminho.txt", {inst.root()});
        s.expectMsg("INFORME AO SUPORTE!");
        w.Combo1_Click();  // no papel.mdb there
        EXPECT_EQ(w.DBGrid1->rowCount(), 0);
        return 0;
    });
    janelas::Abre("frmimportaproduto");
    EXPECT_EQ(s.messages().back().title, QString::fromUtf8("ATENÇÃO"));
}

TEST_F(ImpProdJanelas, F5AbreAListagemDeEstoque)
{
    // The listing itself is told elsewhere: here only that F5, with or without Shift, opens it.
    int aberturas = 0;
    // Puts a counter in place of the real listing, so that only the opening is observed.
    janelas::Registra("ImprimeEstoque", [&] { ++aberturas; });
    s.onModal<frmcadproduto>([&](frmcadproduto& w) {
        qtenv::keyClick(w.txtcdbarra, Qt::Key_F5);
        qtenv::keyClick(w.txtcdbarra, Qt::Key_F5, Qt::ShiftModifier);
        return 0;
    });
    janelas::Abre("frmcadproduto");
    // The registered lambda refers to the local counter, so it must be gone before the test
    // returns.
    janelas::Reinicia();
    EXPECT_EQ(aberturas, 2);
}

namespace {

// Notes, at each message, whether a progress box is still alive beneath it: a box left alive
// shows itself over the message a moment later and takes every key.
class DialogosSemProgresso : public DialogScript {
public:
    // Looks at the widgets first and then lets the base class answer, so the scripted replies work
    // as usual.
    int onMsgBox(const QString& prompt, int buttons, const QString& title) override
    {
        // allWidgets() also returns hidden widgets, so a box that was closed but not yet destroyed
        // is still noticed.
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<QProgressDialog*>(w))
                comProgresso << prompt;
        return DialogScript::onMsgBox(prompt, buttons, title);
    }
    QStringList comProgresso;
};

}  // namespace

// "Capturar Arquivo TXT" on every way out: no file, a file that changes nothing, a file that
// imports. The progress box is gone before each message, and an import that changed nothing
// says so with a warning.
TEST(ImpProdCapturaTexto, NoMessageHasAProgressBoxAliveAndNothingImportedIsAWarning)
{
    TempInstall inst;
    // Sets a code of its own, so the cases do not depend on the built-in one.
    ASSERT_TRUE(chavesuporte::Define(inst.programa(), "4821", chavesuporte::ArquivoImportaTexto));
    struct Caso {
        QStringList produto;  // empty: no file
        QString mensagem;
        int icone;
        // The total in the register after the case, not what the case added: the register is kept
        // from one case to the next, giving 0, 0, 1 and 2.
        int produtos;
    };
    // The icon follows the whole outcome. T1 is imported beside a refused line and still gets the
    // exclamation; T2, with nothing refused, gets the information icon.
    const Caso casos[] = {
        {{}, QString::fromUtf8("Arquivo não encontrado"), dlg::vbCritical, 0},
        {{"|SEM CODIGO|UN|22021000"}, QString::fromUtf8("Nenhum produto foi importado.\r\n\r\nIncluídos: 0"),
         dlg::vbExclamation, 0},
        {{"T1|TESTE|UN|22021000", "curta|X"}, QString::fromUtf8("Concluído!\r\n\r\nIncluídos: 1"), dlg::vbExclamation, 1},
        {{"T2|OUTRO|UN|22021000"}, QString::fromUtf8("Concluído!\r\n\r\nIncluídos: 1\r\nAtualizados: 0\r\nRecusados: 0"),
         dlg::vbInformation, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        // Removes the previous case's file, or the case without a file would find it.
        QFile::remove(inst.programa() + "produto.txt");
        if (!c.produto.isEmpty())
            inst.escrevePrograma("produto.txt", c.produto);
        // A new script for each case starts with no messages, so back() and comProgresso speak of
        // this case alone.
        DialogosSemProgresso d;
        d.queueInput("4821").expectMsg(c.mensagem);
        janelas::Abre("CapturaArquivoTXT");
        EXPECT_TRUE(d.comProgresso.isEmpty()) << d.comProgresso.join(" | ").toStdString();
        EXPECT_EQ(d.messages().back().buttons & 0xF0, c.icone);
        EXPECT_EQ(inst.banco()->Scalar("select count(*) from produtos").toInt(), c.produtos);
    }
}
