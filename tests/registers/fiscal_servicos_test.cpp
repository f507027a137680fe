/*
 * Covers the service register and the window that lists service and NCM codes and refills them
 * from text files. Services live in table servicos; both lists share table tabncmelc and are told
 * apart by the column tipo. The global Var.ModoListaServico decides which list frmlistaservico
 * opens with, so it has to be set before Load, either by the test or by the register's own button.
 * A refill asks for confirmation, reads its file from the data folder and reports the outcome, and
 * the tests script those dialogs before each click.
 */
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "registers/frmcadservico.h"
#include "registers/frmlistaservico.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct ServicoTest : testing::Test {
    TempInstall inst;
    DialogScript dialogos;

    int linhas(const QString& sql) { return inst.banco()->Scalar(sql).toInt(); }
    // Adds a service with fixed tax fields, so that the tests vary only code, description and
    // unit. The varying values are bound as parameters and need no quoting.
    void servico(int cd, const QString& nome, const QString& un)
    {
        inst.banco()->Execute("insert into servicos (cdsrv, nmsrv, un, cfop, lc, pis, cofins) values (?, ?, ?, '5933', '14.01', 0.65, 3)",
                              {cd, nome, un});
    }
};

TEST_F(ServicoTest, NewServiceTakesTheTablesCodeAndTheWindowClears)
{
    servico(7, "MAO DE OBRA", "HR");
    frmcadservico w;
    w.Load();
    w.txtcdsrv->setText("99");  // matches nothing: the typed code is not used
    w.txtnmsrv->setText("INSTALACAO");
    w.txtUn->setText("UN");
    // Rates are typed with a decimal comma: "1,65" must arrive in the table as the number 1.65.
    w.txtpis->setText("1,65");
    w.Command1_Click();
    EXPECT_EQ(linhas("select count(*) from servicos"), 2);
    EXPECT_EQ(linhas("select count(*) from servicos where cdsrv = 99"), 0);
    EXPECT_EQ(inst.banco()->Scalar("select cdsrv from servicos where nmsrv = 'INSTALACAO'").toInt(), 8);
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select pis from servicos where cdsrv = 8").toDouble(), 1.65);
    // A rate left blank is stored as null and not as 0, so "not given" stays distinct from a zero
    // rate.
    EXPECT_TRUE(inst.banco()->Scalar("select cofins from servicos where cdsrv = 8").isNull());
    EXPECT_TRUE(w.txtcdsrv->text().isEmpty());
    EXPECT_TRUE(w.txtnmsrv->text().isEmpty());
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->texto(0, "nmsrv"), "INSTALACAO");  // description order
}

TEST_F(ServicoTest, RegisteredCodeFillsTheBoxesAndSaveReplacesIt)
{
    servico(7, "MAO DE OBRA", "HR");
    frmcadservico w;
    w.Load();
    // Setting the text is enough to look the code up; no key press or focus change is needed.
    w.txtcdsrv->setText("7");
    EXPECT_EQ(w.txtnmsrv->text(), "MAO DE OBRA");
    EXPECT_EQ(w.txtlc->text(), "14.01");
    // The stored 0.65 comes back with a comma, and a whole rate such as 3 without decimals.
    EXPECT_EQ(w.txtpis->text(), "0,65");
    EXPECT_EQ(w.txtcofins->text(), "3");
    w.txtcdsrv->setText("71");  // partial texts that match nothing empty the boxes
    EXPECT_TRUE(w.txtnmsrv->text().isEmpty());
    w.txtcdsrv->setText("*");  // the first service in description order
    EXPECT_EQ(w.txtnmsrv->text(), "MAO DE OBRA");
    w.txtUn->setText("H");
    // The code box holds "*" and not a number, yet the save has to reach service 7, the one that
    // "*" brought up, instead of adding a second row.
    w.Command1_Click();
    EXPECT_EQ(linhas("select count(*) from servicos"), 1);
    EXPECT_EQ(inst.banco()->Scalar("select un from servicos where cdsrv = 7").toString(), "H");

    w.DBGrid1->setCurrentCell(0, 1);
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.txtcdsrv->text(), "7");
    EXPECT_EQ(w.txtUn->text(), "H");
}

TEST_F(ServicoTest, IncompleteServiceOrARateThatIsNoNumberIsRefused)
{
    frmcadservico w;
    w.Load();
    // The three refusals come in order. With everything blank the longer text explains the
    // asterisk; with only the unit missing the short one appears; the rate is judged once the
    // required boxes are filled.
    dialogos.expectMsg(Q("Dados incompletos!\r* = Campo de preenchimento obrigatório!"));
    w.Command1_Click();
    w.txtnmsrv->setText("CONSERTO");
    dialogos.expectMsg("Dados incompletos!");
    w.Command1_Click();
    w.txtUn->setText("UN");
    w.txtcofins->setText("abc");
    dialogos.expectMsg(Q("Percentual inválido!"));
    w.Command1_Click();
    EXPECT_EQ(linhas("select count(*) from servicos"), 0);
    // A refused save leaves the boxes as typed, so the clerk can correct them.
    EXPECT_EQ(w.txtnmsrv->text(), "CONSERTO");
}

TEST_F(ServicoTest, TypingLimitsAndCapitals)
{
    frmcadservico w;
    w.Load();
    ASSERT_TRUE(qtenv::showActive(&w));
    struct Caso { QLineEdit* caixa; int limite; };
    for (const Caso& c : {Caso{w.txtnmsrv, 40}, Caso{w.txtUn, 4}, Caso{w.txtcfop, 5}, Caso{w.txtlc, 10}}) {
        c.caixa->setFocus();
        // One small letter more than the limit is typed. Getting exactly the limit in capitals
        // proves both the cut and the conversion.
        qtenv::keyClicks(c.caixa, QString(c.limite + 1, 'b'));
        EXPECT_EQ(c.caixa->text(), QString(c.limite, 'B'));
    }
}

TEST_F(ServicoTest, VerLcOpensTheServiceList)
{
    inst.banco()->Execute("insert into tabncmelc (tipo, texto) values ('LC', '1.01 Analise'), ('NCM', '0101 Cavalos')");
    frmcadservico w;
    w.Load();
    QString titulo;
    // A row count is never negative, so -1 would show that the list window did not open.
    int linhasGrade = -1;
    // The click below opens the list as a modal window and does not return until it closes, so the
    // handler must be in place beforehand and has to read title and rows while the window exists.
    dialogos.onModal<frmlistaservico>([&](frmlistaservico& l) {
        titulo = l.windowTitle();
        linhasGrade = l.DBGrid1->rowCount();
        return 0;
    });
    w.Command3_Click();
    EXPECT_EQ(Var.ModoListaServico.toString(), "S");
    EXPECT_EQ(titulo, "Lei Complementar 116/03");
    // The table also holds an NCM row; only the LC one may be listed in service mode.
    EXPECT_EQ(linhasGrade, 1);
}

// Starts each test with one row in either list, so a refill that touches the wrong list is
// noticed.
struct ListaTest : ServicoTest {
    void SetUp() override
    {
        inst.banco()->Execute("insert into tabncmelc (tipo, texto) values ('LC', 'antiga'), ('NCM', '0101 Cavalos')");
    }
};

TEST_F(ListaTest, RefillReplacesOnlyItsListCutsLongLinesAndKeepsBlankOnes)
{
    // Four lines, each with a purpose: a plain one, a blank, one with accents and one of 300
    // characters.
    inst.escreveDados("lc11603.txt", {"1.01 Analise e desenvolvimento", "", "7.02 Execução de obras ISS",
                                       QString(300, 'x')});
    Var.ModoListaServico = "S";
    frmlistaservico w;
    w.Load();
    dialogos.expectMsg(Q("Confirma a Operação?"), dlg::vbNo);
    w.Command1_Click();
    // The second button, No, is the default, so a careless Enter does not replace the list.
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(linhas("select count(*) from tabncmelc where tipo = 'LC'"), 1);

    dialogos.expectMsg(Q("Confirma a Operação?"), dlg::vbYes).expectMsg(Q("Concluído!"));
    w.Command1_Click();
    // The old row "antiga" is gone and the blank line counts, which gives four rows.
    EXPECT_EQ(linhas("select count(*) from tabncmelc where tipo = 'LC'"), 4);
    EXPECT_EQ(linhas("select count(*) from tabncmelc where tipo = 'NCM'"), 1);
    // The line of 300 characters is cut to 255.
    EXPECT_EQ(linhas("select max(length(texto)) from tabncmelc"), 255);
    EXPECT_EQ(inst.banco()->Scalar("select texto from tabncmelc where tipo = 'LC' and texto like '7.02%'").toString(),
              Q("7.02 Execução de obras ISS"));
    EXPECT_EQ(w.DBGrid1->rowCount(), 4);
    EXPECT_EQ(w.DBGrid1->texto(0, "texto"), "1.01 Analise e desenvolvimento");  // file order
}

TEST_F(ListaTest, NcmRefillInServiceModeShowsNcmRowsThenTheFilterGoesBackToTheLcList)
{
    // Two NCM lines against three LC lines: the differing row counts tell which list the grid
    // shows.
    inst.escreveDados("ncmsh.txt", {"0101 Cavalos vivos", "0102 Bovinos"});
    inst.escreveDados("lc11603.txt", {"1.01 Analise", "7.02 Obras ISS", "7.03 iss em obras"});
    Var.ModoListaServico = "S";
    frmlistaservico w;
    w.Load();
    dialogos.expectMsg(Q("Confirma a Operação?"), dlg::vbYes).expectMsg(Q("Concluído!"));
    w.Command1_Click();
    dialogos.expectMsg(Q("Confirma a Operação?"), dlg::vbYes).expectMsg(Q("Concluído!"));
    w.Command2_Click();
    // The title still names the LC list although the grid now shows the rows just loaded from
    // ncmsh.txt.
    EXPECT_EQ(w.windowTitle(), "Lei Complementar 116/03");
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->texto(0, "texto"), "0101 Cavalos vivos");

    dialogos.queueInput("iss");
    // Filtering follows the mode "S" again and not the NCM rows on display. Of the three LC lines,
    // 7.02 has "ISS" and 7.03 has "iss", so two remain.
    w.Command3_Click();
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);  // either case
    EXPECT_EQ(dialogos.inputs().back().title, "Filtro");
    EXPECT_EQ(dialogos.inputs().back().prompt, "Digite a palavra chave:");
    dialogos.queueInput("o'b");  // an apostrophe is only a character
    w.Command3_Click();
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    dialogos.queueInputCancel();  // no keyword: the whole list
    w.Command3_Click();
    EXPECT_EQ(w.DBGrid1->rowCount(), 3);
}

// An empty file, or one of blank lines alone, holds no list: both lists stay as they were.
TEST_F(ListaTest, EmptyFileLeavesTheListAsItWas)
{
    const struct {
        const char* caso;
        QStringList linhas;
    } casos[] = {{"vazio", {}}, {"uma linha em branco", {""}}, {"brancos e tabulação", {"", "   ", "\t", ""}}};
    Var.ModoListaServico = "S";
    frmlistaservico w;
    w.Load();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        for (const char* nome : {"lc11603.txt", "ncmsh.txt"}) {
            // An empty list means a file of zero bytes, written directly; the other cases go
            // through the helper that writes lines. The two kinds of empty file must be refused
            // alike.
            if (c.linhas.isEmpty())
                ASSERT_TRUE(text::WriteFileAtomic(inst.dados() + nome, {}));
            else
                inst.escreveDados(nome, c.linhas);
        }
        // The expected text is only a fragment of the message shown.
        dialogos.expectMsg(Q("Confirma a Operação?"), dlg::vbYes).expectMsg(Q("está vazio. A lista atual foi mantida."));
        w.Command1_Click();
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
        dialogos.expectMsg(Q("Confirma a Operação?"), dlg::vbYes).expectMsg(Q("ncmsh.txt está vazio"));
        w.Command2_Click();
        // group_concat joins all rows of the list, so an exact match also proves that no blank row
        // was slipped in: it would add a comma.
        EXPECT_EQ(inst.banco()->Scalar("select group_concat(texto) from tabncmelc where tipo = 'LC'").toString(), "antiga");
        EXPECT_EQ(inst.banco()->Scalar("select group_concat(texto) from tabncmelc where tipo = 'NCM'").toString(),
                  "0101 Cavalos");
    }
}

TEST_F(ListaTest, NcmModeAndAMissingFileLeavesTheListAsItWas)
{
    Var.ModoListaServico = "NCM";
    frmlistaservico w;
    w.Load();
    EXPECT_EQ(w.windowTitle(), "NCM");
    EXPECT_EQ(w.DBGrid1->texto(0, "texto"), "0101 Cavalos");
    // This test writes no data files, so after the Yes the refill can only report the name of the
    // file it could not find.
    dialogos.expectMsg(Q("Confirma a Operação?"), dlg::vbYes).expectMsg("lc11603.txt");
    w.Command1_Click();  // lc11603.txt is missing
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
    EXPECT_EQ(inst.banco()->Scalar("select texto from tabncmelc where tipo = 'LC'").toString(), "antiga");
}

}  // namespace
