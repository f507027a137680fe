/*
 * Checks the windows and rules that rewrite the tax fields of products by NCM code, and the import
 * and push of the ncmmono list. A test sets up rows in a temporary database, scripts the dialogs
 * it expects, fills a window's boxes, calls the button handler directly and then reads the tables
 * back with SQL. Dialogs have to be queued before the click, because the handler asks its
 * questions while it runs. The issuer's tax regime reaches the windows through the global Var, so
 * a test that depends on it sets it first. Refusals are checked as closely as successes: the
 * message shown and the rows left as they were.
 */
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "registers/frmCadNCMono.h"
#include "registers/frmcriacstpis.h"
#include "registers/frmntncm.h"
#include "registers/ncm_produtos.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/outra_estacao.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary install and dialog script, so rows and queued answers do not
// pass from one test to the next.
struct Fiscal2Produtos : testing::Test {
    TempInstall inst;
    DialogScript dialogos;
    void SetUp() override
    {
        // The rows are picked for the selections. Four codes are ordinary, two of them sharing the
        // prefix 2201. Row 5 has a NULL NCM, which no prefix matches, not even an empty one. Row 6
        // holds the LIKE wildcards as plain characters, to show whether a typed _ or % is taken
        // literally.
        inst.banco()->Execute(
            "insert into produtos (cdbarra, dspro, ncm, cest, st, cfop, Icms, cstpis, pis, cstcf, cofins) values "
            "('1', 'AGUA', '22011000', '0300100', '00', '102', 18, 1, 1.65, 1, 7.6),"
            "('2', 'AGUA GAS', '22019000', '', '00', '102', 18, 1, 1.65, 1, 7.6),"
            "('3', 'REFRIGERANTE', '22021000', '', '00', '102', 18, 1, 1.65, 1, 7.6),"
            "('4', 'CERVEJA', '22030000', '', '10', '500', 25, 1, 1.65, 1, 7.6),"
            "('5', 'SEM NCM', NULL, '', '00', '102', 18, 1, 1.65, 1, 7.6),"
            "('6', 'CURINGA', '22_1%', '', '00', '102', 18, 1, 1.65, 1, 7.6)");
    }
    QVariant valor(const QString& sql, const QVariantList& p = {}) { return inst.banco()->Scalar(sql, p); }
    QString campo(const char* cd, const char* col)
    {
        return valor(QStringLiteral("select %1 from produtos where cdbarra = ?").arg(Q(col)), {Q(cd)}).toString();
    }
};

// --- selections and correspondences ----------------------------------------------------------

TEST(Fiscal2Regras, CstCsosnCorrespondence)
{
    // An empty cst marks a CSOSN with no counterpart. "0102" is among them: the code is compared
    // whole, so the extra zero is not dropped to make it 102.
    const struct {
        const char* csosn;
        const char* cst;
    } simples[] = {{"101", "00"}, {"102", "00"}, {"103", "00"}, {"201", "10"}, {"202", "10"}, {"203", "10"},
                   {"300", "90"}, {"900", "90"}, {"400", "40"}, {"500", "60"}, {"250", ""}, {"0102", ""}};
    // value_or folds a missing result into "", the value the table uses for no counterpart.
    for (const auto& c : simples)
        EXPECT_EQ(ncmprod::CstDoCsosn(Q(c.csosn)).value_or(QString()), Q(c.cst)) << c.csosn;
    // This direction is not the inverse of the one above: 90 gives 400, and 400 gives back 40.
    // Several CSTs share one CSOSN, so a round trip can change the code. A one-digit "0" goes to
    // 400, unlike "00", which goes to 102.
    const struct {
        const char* cst;
        const char* csosn;
    } normal[] = {{"00", "102"}, {"20", "102"}, {"10", "500"}, {"30", "500"}, {"60", "500"}, {"70", "500"},
                  {"41", "400"}, {"0", "400"}, {"90", "400"}};
    for (const auto& c : normal)
        EXPECT_EQ(ncmprod::CsosnDoCst(Q(c.cst)), Q(c.csosn)) << c.cst;
}

TEST_F(Fiscal2Produtos, PrefixSelectionIsBoundAndLiteral)
{
    auto d = inst.banco();
    // "22" counts five rows because row 5 has no NCM. "22_1" must find row 6 alone; with _ as a
    // wildcard it would also take 22011000 and 22019000 and count three. The quoted text must stay
    // data: as SQL, its or-clause would select rows.
    const struct {
        const char* prefixo;
        int linhas;
    } casos[] = {{"2201", 2}, {"2202", 1}, {"22", 5}, {"22_1", 1}, {"22_1%", 1}, {"2201' or '1'='1", 0}, {"", 5}};
    for (const auto& c : casos) {
        // The selection carries its SQL text and its parameters together, and both have to reach
        // OpenRecordset for the placeholders to be filled.
        const auto s = ncmprod::NcmComeca(Q(c.prefixo));
        EXPECT_EQ(d->OpenRecordset(ncmprod::SqlLista(s, "ncm"), s.params).RecordCount(), c.linhas) << c.prefixo;
    }
    // The same hostile text in an update must report zero rows changed, and the count below
    // confirms that no product took the X.
    EXPECT_EQ(ncmprod::Atualiza(d, ncmprod::NcmIgual("2201' or '1'='1"), {{"cest", "X"}}), 0);
    EXPECT_EQ(valor("select count(*) from produtos where cest = 'X'").toInt(), 0);
}

// --- frmntncmpis -----------------------------------------------------------------------------

TEST_F(Fiscal2Produtos, PisCofinsByExactNcm)
{
    // The grid follows the NCM box as its text changes, without a click. The steps go from a bad
    // rate to a missing CST and then to a complete entry, in one window, so they also show that a
    // refusal leaves the boxes usable.
    frmntncmpis w;
    w.Load();
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    w.txtncm->setText("2201");
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);  // partial code: exact match only
    w.txtncm->setText("22011000");
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);

    w.txtcstpis->setText("04");
    // A rate that is not a number stops the save, although the other three boxes are filled.
    w.txtpis->setText("abc");
    w.txtcstcf->setText("04");
    // Zero is a rate like another and passes the completeness check, as the successful save below
    // shows with this same value.
    w.txtcf->setText("0");
    dialogos.expectMsg("Erro! dados incompletos!");
    w.Command1_Click();
    // Still the value from SetUp, so the refusal came before any write.
    EXPECT_EQ(campo("1", "pis"), "1.65");
    w.txtpis->setText("0,65");
    // Now the rate is good and one CST is empty, which is refused with the same message.
    w.txtcstcf->setText("");
    dialogos.expectMsg("Erro! dados incompletos!");
    w.Command1_Click();

    w.txtcstcf->setText("04");
    dialogos.expectMsg(Q("Concluído!"));
    w.Command1_Click();
    // The comma typed in "0,65" becomes a numeric 0.65 in the table, and the CST "04" is kept as
    // the number 4.
    EXPECT_EQ(valor("select pis from produtos where cdbarra = '1'").toDouble(), 0.65);
    EXPECT_EQ(valor("select cstpis from produtos where cdbarra = '1'").toDouble(), 4.0);
    EXPECT_EQ(valor("select cofins from produtos where cdbarra = '1'").toDouble(), 0.0);
    // Product 2 shares the prefix 2201 but has another full code, so an exact match must leave its
    // rate alone.
    EXPECT_EQ(valor("select pis from produtos where cdbarra = '2'").toDouble(), 1.65);
    // The grid is filled again after the save and shows the rate with a decimal comma, as the box
    // does.
    EXPECT_EQ(w.DBGrid1->texto(0, "pis"), "0,65");
    EXPECT_EQ(w.txtpis->text(), "0,65");

    // No NCM: refused rather than guessing.
    w.txtncm->clear();
    dialogos.expectMsg("Informe o NCM!");
    w.Command1_Click();
}

// --- frmMntNCmIcms ---------------------------------------------------------------------------

TEST_F(Fiscal2Produtos, IcmsWindowFollowsTheRegime)
{
    // The MEI (CRT 4) states the CSOSN as the Simples Nacional (CRT 1) does.
    const struct {
        const char* crt;
        bool simples;
    } regimes[] = {{"1", true}, {"2", false}, {"3", false}, {"4", true}};
    // A fresh window is loaded for each regime, after Var is set, because the label and the hidden
    // columns are checked right after Load. Columns 3 and 4 are alternatives: for CRT 1 or 4
    // column 3 is hidden and column 4 shown, for CRT 2 or 3 the reverse.
    for (const auto& r : regimes) {
        SCOPED_TRACE(r.crt);
        Var.CrtEmitente = r.crt;
        frmMntNCmIcms w;
        w.Load();
        EXPECT_EQ(w.Label6->text(), r.simples ? "CSOSN" : "ST");
        EXPECT_EQ(w.DBGrid1->isColumnHidden(3), r.simples);
        EXPECT_EQ(w.DBGrid1->isColumnHidden(4), !r.simples);
    }

    Var.CrtEmitente = "1";
    frmMntNCmIcms w;
    w.Load();
    dialogos.expectMsg("Informe o NCM!");
    // Blanks alone count as no NCM, so the save is refused as it would be for an empty box.
    w.txtncm->setText("  ");
    w.Command1_Click();

    w.txtncm->setText("22030000");
    w.txtST->setText("250");  // no CST for it: st stays
    w.txtICM->setText("18");
    dialogos.expectMsg(Q("Concluído!"));
    w.Command1_Click();
    EXPECT_EQ(campo("4", "cfop"), "250");
    EXPECT_EQ(campo("4", "st"), "10");
    EXPECT_EQ(valor("select Icms from produtos where cdbarra = '4'").toDouble(), 18.0);
    EXPECT_EQ(valor("select pis from produtos where cdbarra = '4'").toDouble(), 1.65);  // empty box: unchanged
    // The button and the box must be usable again after a save, since the same window goes on to
    // save more than once.
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_TRUE(w.txtST->isEnabled());

    w.txtST->setText("102");
    w.txtICM->clear();
    // Only the CSOSN and this CST are filled now. The ICMS rate of 18 read back below was written
    // by the first save, in place of the 25 from SetUp, and the cleared box must not wipe it.
    w.txtcstpis->setText("6");
    dialogos.expectMsg(Q("Concluído!"));
    w.Command1_Click();
    EXPECT_EQ(campo("4", "cfop"), "102");
    EXPECT_EQ(campo("4", "st"), "00");
    EXPECT_EQ(valor("select cstpis from produtos where cdbarra = '4'").toDouble(), 6.0);
    EXPECT_EQ(valor("select Icms from produtos where cdbarra = '4'").toDouble(), 18.0);
    EXPECT_EQ(campo("1", "cfop"), "102");  // other NCMs untouched
    EXPECT_EQ(valor("select cstpis from produtos where cdbarra = '1'").toDouble(), 1.0);

    // Normal regime: the box holds the CST, the CSOSN follows it.
    Var.CrtEmitente = "3";
    // The window in use here was loaded under CRT 1, and the regime changed while it was open. The
    // saves must follow the regime at the moment of the click, not the one at Load. The NCM box
    // still holds 22030000 from the saves above.
    const struct {
        const char* cst;
        const char* csosn;
    } casos[] = {{"41", "400"}, {"0", "400"}, {"60", "500"}};
    for (const auto& c : casos) {
        w.txtST->setText(c.cst);
        dialogos.expectMsg(Q("Concluído!"));
        w.Command1_Click();
        // The CST is stored as typed, so "0" stays one digit, and cfop receives the matching
        // CSOSN.
        EXPECT_EQ(campo("4", "st"), Q(c.cst));
        EXPECT_EQ(campo("4", "cfop"), Q(c.csosn));
    }

    // A MEI issuer's 400 is stored as the CSOSN, with the CST that goes with it.
    {
        // CRT 4 behaves as CRT 1 does: the box holds a CSOSN, which goes to cfop, and st is
        // derived from it, here 400 to 40.
        Var.CrtEmitente = "4";
        frmMntNCmIcms mei;
        mei.Load();
        mei.txtncm->setText("22030000");
        mei.txtST->setText("400");
        dialogos.expectMsg(Q("Concluído!"));
        mei.Command1_Click();
        EXPECT_EQ(campo("4", "cfop"), "400");
        EXPECT_EQ(campo("4", "st"), "40");
    }
}

// --- frmntncmCest and frmntncm ---------------------------------------------------------------

TEST_F(Fiscal2Produtos, CestByPrefix)
{
    // Here the NCM box is a prefix, so one save can reach many products. That is why the window
    // asks before it writes, and why an empty box has to be refused.
    frmntncmCest w;
    w.Load();
    EXPECT_EQ(w.DBGrid1->rowCount(), 6);  // every product at opening

    // Nothing typed: refused, or every product would get the code.
    w.txtcest->setText("0300200");
    dialogos.expectMsg("Informe o NCM!");
    w.Command1_Click();
    EXPECT_EQ(valor("select count(*) from produtos where cest = '0300200'").toInt(), 0);

    w.txtncm->setText("2201");
    EXPECT_EQ(w.DBGrid1->rowCount(), 2);
    w.txtcest->setText("0300200");
    // Answering No ends the click with nothing written and no further message.
    dialogos.expectMsg("Confirma?", dlg::vbNo);
    w.Command1_Click();
    EXPECT_EQ(valor("select count(*) from produtos where cest = '0300200'").toInt(), 0);

    // The two messages are queued in the order they appear: the question first, the result after
    // the update.
    dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg("Atualizado com sucesso!");
    w.Command1_Click();
    EXPECT_EQ(valor("select count(*) from produtos where cest = '0300200'").toInt(), 2);
    EXPECT_EQ(campo("3", "cest"), "");
    EXPECT_EQ(w.txtncm->text(), "");
    EXPECT_EQ(w.txtcest->text(), "");
    EXPECT_EQ(w.DBGrid1->rowCount(), 5);  // empty prefix: every product with an NCM
    EXPECT_TRUE(w.Command1->isEnabled());

    // The first click finds no PDF and shows the error; the second comes after the file is
    // created. A single recorded call therefore proves that the failed click started no program,
    // and that the file is looked for at each click.
    proc::Recorder rec;
    dialogos.expectMsg(Q("Erro! Tabela não encontrada!"));
    w.Command3_Click();
    inst.escrevePrograma("TabelaCEST.pdf", {"%PDF"});
    w.Command3_Click();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_TRUE(rec.calls()[0].program.endsWith("TabelaCEST.pdf"));
}

// In this window txtcest holds the new NCM, not a CEST: its text ends up in the ncm column. The
// match is on the full code, so product 2 with 22019000 keeps its own.
TEST_F(Fiscal2Produtos, NewNcmReplacesExactCode)
{
    frmntncm w;
    w.Load();
    EXPECT_EQ(w.DBGrid1->rowCount(), 6);
    w.txtncm->setText("22011000");
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    dialogos.expectMsg("Informe o novo NCM!");
    w.Command1_Click();
    EXPECT_EQ(campo("1", "ncm"), "22011000");

    w.txtcest->setText("22011090");
    dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg("Atualizado com sucesso!");
    w.Command1_Click();
    EXPECT_EQ(campo("1", "ncm"), "22011090");
    EXPECT_EQ(campo("2", "ncm"), "22019000");
    EXPECT_EQ(w.txtncm->text(), "");
}

// An NCM no product has: each window of changes by NCM says nothing was changed, as a
// warning, never its success message.
TEST_F(Fiscal2Produtos, NcmSemProdutosNaoEConcluido)
{
    const QString aviso = Q("Nenhum produto foi alterado: nenhum produto tem o NCM informado.");
    // Shared check for the last message shown. ASSERT_FALSE leaves only this lambda when it fails,
    // which is enough to keep back() from being called on an empty list, and the test then goes on
    // with the next window.
    auto confere = [&](const char* janela) {
        SCOPED_TRACE(janela);
        dialogos.verify();
        ASSERT_FALSE(dialogos.messages().empty());
        EXPECT_EQ(dialogos.messages().back().prompt, aviso);
        // The button value carries the icon too, so this separates a warning from a plain
        // information box with the same text.
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbOKOnly + dlg::vbExclamation);
    };
    {
        frmntncmpis w;
        w.Load();
        w.txtncm->setText("99999999");
        w.txtcstpis->setText("04");
        w.txtpis->setText("0");
        w.txtcstcf->setText("04");
        w.txtcf->setText("0");
        dialogos.expectMsg(aviso);
        w.Command1_Click();
        confere("frmntncmpis");
    }
    {
        // The regime is fixed because it decides what the ST box means. That box stays empty here,
        // and the ICMS rate alone is enough for the save to go ahead and find no product.
        Var.CrtEmitente = "3";
        frmMntNCmIcms w;
        w.Load();
        w.txtncm->setText("99999999");
        w.txtICM->setText("18");
        dialogos.expectMsg(aviso);
        w.Command1_Click();
        confere("frmMntNCmIcms");
        EXPECT_TRUE(w.Command1->isEnabled());
    }
    {
        frmntncmCest w;
        w.Load();
        w.txtncm->setText("9999");
        w.txtcest->setText("0300200");
        // In the two windows that ask first, the warning comes after a Yes.
        dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(aviso);
        w.Command1_Click();
        confere("frmntncmCest");
    }
    {
        frmntncm w;
        w.Load();
        w.txtncm->setText("99999999");
        w.txtcest->setText("22011090");
        dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(aviso);
        w.Command1_Click();
        confere("frmntncm");
    }
    // Looks for the codes typed in the last two windows, the CEST and the replacement NCM, in the
    // whole table: neither may have landed on any product.
    EXPECT_EQ(valor("select count(*) from produtos where cest = '0300200' or ncm = '22011090'").toInt(), 0);
}

// --- frmCadNCMono ----------------------------------------------------------------------------

TEST_F(Fiscal2Produtos, MonophasicListAndDefaults)
{
    // Covers the upkeep of the list and the four default values. The defaults live in the text
    // file PisMono.txt in the data folder and the codes in the table ncmmono, so the two are
    // checked separately.
    frmCadNCMono w;
    w.Load();
    EXPECT_EQ(w.txtcstpis->text(), "04");
    EXPECT_EQ(w.txtAliqPis->text(), "0");
    EXPECT_EQ(w.txtcstcf->text(), "04");
    EXPECT_EQ(w.txtAliqCF->text(), "0");
    // Command2 deletes, and it stays disabled until the code in the box is known to be on the
    // list.
    EXPECT_FALSE(w.Command2->isEnabled());

    dialogos.expectMsg("Confirma?", dlg::vbYes);
    w.Command5_Click();
    EXPECT_EQ(*text::ReadAllLines(inst.dados() + "PisMono.txt"), QStringList{"04|0|04|0"});

    w.txtncm->setText("2201");
    w.Command1_Click();
    EXPECT_EQ(w.txtncm->text(), "");
    w.txtncm->setText("2201");
    w.Command1_Click();  // already listed: a beep, nothing added
    EXPECT_EQ(dialogos.beeps(), 1);
    EXPECT_EQ(w.txtncm->text(), "");
    // Blanks are refused with a message, whereas a repeated code gives just a beep and clears the
    // box. The count of 1 below covers both cases.
    w.txtncm->setText("   ");
    dialogos.expectMsg("Informe o NCM!");
    w.Command1_Click();
    EXPECT_EQ(valor("select count(*) from ncmmono").toInt(), 1);

    w.txtncm->setText("2201");
    // The handler is called directly because setText moves no focus. It looks the code up and
    // enables the delete button when it is listed.
    w.txtncm_LostFocus();
    EXPECT_TRUE(w.Command2->isEnabled());
    dialogos.expectMsg(Q("Confirma a exclusão do ncm?"), dlg::vbYes);
    w.Command2_Click();
    EXPECT_EQ(valor("select count(*) from ncmmono").toInt(), 0);
    EXPECT_FALSE(w.Command2->isEnabled());

    // Two lines, to show which one is used, and blanks around the last value, to show when they
    // are trimmed: the box displays " 3 " as it stands in the file, and saving writes it as 3.
    inst.escreveDados("PisMono.txt", {"01|1|01|1", "06|0,65|05| 3 "});
    frmCadNCMono outra;
    outra.Load();
    EXPECT_EQ(outra.txtcstpis->text(), "06");  // the last line, as it is
    EXPECT_EQ(outra.txtAliqPis->text(), "0,65");
    EXPECT_EQ(outra.txtcstcf->text(), "05");
    EXPECT_EQ(outra.txtAliqCF->text(), " 3 ");
    dialogos.expectMsg("Confirma?", dlg::vbYes);
    outra.Command5_Click();
    // Saving replaces the whole file, so the earlier line "01|1|01|1" is gone and one line
    // remains.
    EXPECT_EQ(*text::ReadAllLines(inst.dados() + "PisMono.txt"), QStringList{"06|0,65|05|3"});
}

TEST_F(Fiscal2Produtos, MonophasicImportReplacesListAndCancelKeepsIt)
{
    inst.banco()->Execute("insert into ncmmono (ncm) values ('9999')");
    frmCadNCMono w;
    w.Load();
    // An empty file name stands for a cancelled file dialog, after which no confirmation is asked.
    dialogos.queueFile("");
    w.Command3_Click();  // no file chosen: the list stays
    EXPECT_EQ(valor("select count(*) from ncmmono").toInt(), 1);

    // Of these five lines three codes survive: the blanks around 2201 are trimmed, the empty line
    // is skipped and the second 2201 is dropped. With the thousand generated below, the list must
    // hold 1003.
    QStringList codigos{"  2201  ", "", "2202", "2201", "22030000"};
    for (int i = 0; i < 1000; ++i)
        codigos << QString::number(30000000 + i);
    inst.escreveDados("codigos.txt", codigos);
    const QString arq = inst.dados() + "codigos.txt";
    dialogos.queueFile(arq).expectMsg(Q("Confirma a importação do arquivo abaixo:\r\n") + arq, dlg::vbYes)
        .expectMsg(Q("Concluído!"));
    {
        // No event runs inside the write transaction, so no workstation waits on the window.
        OutraEstacao outra(inst.dados() + "dados.mdb");
        w.Command3_Click();
        EXPECT_FALSE(outra.barrada());
    }
    EXPECT_EQ(dialogos.beeps(), 1);
    EXPECT_EQ(w.DBGrid1->rowCount(), 1003);
    EXPECT_EQ(w.DBGrid1->texto(0, "ncm"), "2201");
    // The import replaces the list rather than adding to it, so the code inserted at the start has
    // to be gone.
    EXPECT_EQ(valor("select count(*) from ncmmono where ncm = '9999'").toInt(), 0);

    // The expected texts are fragments here; the full question also names the file, as in the
    // first import. The missing file is noticed after the Yes, and the list must still hold its
    // 1003 codes.
    dialogos.queueFile(inst.dados() + "falta.txt").expectMsg(Q("Confirma a importação"), dlg::vbYes)
        .expectMsg(Q("Não foi possível ler"));
    w.Command3_Click();
    EXPECT_EQ(valor("select count(*) from ncmmono").toInt(), 1003);

    // A file without a single code (empty, or only blank lines) keeps the list.
    for (const QStringList& vazio : {QStringList{}, QStringList{"", "   ", ""}}) {
        inst.escreveDados("vazio.txt", vazio);
        dialogos.queueFile(inst.dados() + "vazio.txt").expectMsg(Q("Confirma a importação"), dlg::vbYes)
            .expectMsg(Q("não tem nenhum código de NCM"));
        w.Command3_Click();
        EXPECT_EQ(valor("select count(*) from ncmmono").toInt(), 1003);
    }
}

// The list takes only NCM codes: any other line that is not blank refuses the whole file, names
// the line and keeps the list as it was.
TEST_F(Fiscal2Produtos, MonophasicImportTakesOnlyCodes)
{
    // The pairs mark the limits: "22" passes and "1" does not, eight digits pass and nine do not,
    // also when dots hide the count as in "2710.12.590". Dots are dropped when they stand singly
    // between digits, and blanks are allowed at the ends but not inside. The last case uses
    // full-width digits, which Unicode classes as digits too, so the test must be for 0 to 9
    // themselves.
    const struct {
        const char* linha;
        const char* codigo;  // nullptr: refused
    } codigos[] = {
        {"22", "22"},           {"12345678", "12345678"}, {"2710.12.59", "27101259"}, {" 2207.10 ", "220710"},
        {"1", nullptr},         {"123456789", nullptr},   {"2710.12.590", nullptr},   {".2710", nullptr},
        {"2710.", nullptr},     {"27..10", nullptr},      {"2710 12 59", nullptr},    {"2710-12", nullptr},
        {"TOTAL 123,45", nullptr}, {"RELATORIO DE VENDAS", nullptr}, {"２２０１", nullptr},
    };
    for (const auto& c : codigos)
        EXPECT_EQ(ncmmono::CodigoNcm(Q(c.linha)), c.codigo ? std::optional<QString>(Q(c.codigo)) : std::nullopt) << c.linha;

    inst.banco()->Execute("insert into ncmmono (ncm) values ('9999')");
    frmCadNCMono w;
    w.Load();
    const QString arq = inst.dados() + "lista.txt";
    const struct {
        const char* nome;
        QByteArray bytes;
        int linha;
    } ruins[] = {
        {"relatório", "RELATORIO DE VENDAS\r\n\r\n22021000\r\nTOTAL 123,45\r\n1\r\n", 1},
        {"código de um dígito no fim", "22021000\r\n\r\n1\r\n", 3},
        {"primeira linha de 30 MB", QByteArray(30 * 1024 * 1024, '7') + "\r\n22021000\r\n", 1},
    };
    for (const auto& c : ruins) {
        // The bytes are written directly, so line ends and sizes are exactly those of the table.
        // WriteOnly truncates, so nothing of the previous case is left in the file.
        QFile f(arq);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        dialogos.queueFile(arq)
            .expectMsg(Q("Confirma a importação"), dlg::vbYes)
            .expectMsg(Q("A linha %1 do arquivo %2 não é um código de NCM").arg(c.linha).arg(arq));
        w.Command3_Click();
        dialogos.verify();
        // The message must not quote the line it refuses: the third file starts with one of
        // 31,457,280 characters, which would end up in the dialog.
        EXPECT_LT(dialogos.messages().back().prompt.size(), 300) << c.nome;
        // In the second file a valid code comes before the bad line, and it must leave no trace in
        // the table.
        EXPECT_EQ(valor("select group_concat(ncm) from ncmmono").toString(), "9999") << c.nome;
    }

    // A file saved as UTF-8 with its mark keeps its first code; one whose reading fails
    // midway changes nothing.
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split after the mark on purpose: a hex escape takes every hex digit that
    // follows, so "\xBF" joined to 27101259 would be read as one oversized number.
    f.write("\xEF\xBB\xBF" "27101259\r\n2207.10.00\r\n22021000\r\n");
    f.close();
    dialogos.queueFile(arq).expectMsg(Q("Confirma a importação"), dlg::vbYes).expectMsg(Q("Concluído!"));
    w.Command3_Click();
    EXPECT_EQ(valor("select group_concat(ncm) from (select ncm from ncmmono order by ncm)").toString(),
              "22021000,22071000,27101259");

    QStringList mil;
    for (int i = 0; i < 1000; ++i)
        mil << QString::number(30000000 + i);
    inst.escreveDados("lista.txt", mil);
    // The reading is made to fail at 500 * 10 = 5000. A thousand codes of eight digits take at
    // least 8000 bytes, so the failure falls inside the file, after many good codes were read. The
    // three codes of the previous import must remain.
    text::ReadFault falha(arq, 500 * 10);
    dialogos.queueFile(arq).expectMsg(Q("Confirma a importação"), dlg::vbYes)
        .expectMsg(Q("Não foi possível ler o arquivo ") + arq);
    w.Command3_Click();
    EXPECT_EQ(valor("select count(*) from ncmmono").toInt(), 3);
}

TEST_F(Fiscal2Produtos, MonophasicPushByPrefix)
{
    inst.banco()->Execute("insert into ncmmono (ncm) values ('2201'), ('')");  // an empty code selects nothing
    frmCadNCMono w;
    w.Load();
    w.txtcstpis->setText("04");
    w.txtAliqPis->setText("1,65");
    w.txtcstcf->setText("04");
    w.txtAliqCF->setText("7,6");
    // A No at the first question ends the operation, so the second question is not expected.
    dialogos.expectMsg(Q("Confirma a operação?"), dlg::vbNo);
    w.Command4_Click();

    dialogos.expectMsg(Q("Confirma a operação?"), dlg::vbYes)
        .expectMsg(Q("DESEJA PROSSEGUIR?"), dlg::vbYes)
        .expectMsg(Q("Concluído!"));
    // The rates are set to zero first because SetUp already gives the products 1.65 and 7.6, the
    // very values pushed below. Without this the checks would pass even if the push wrote nothing.
    inst.banco()->Execute("update produtos set cstpis = 1, pis = 0, cstcf = 1, cofins = 0");
    {
        // The window stays alive between the codes, never inside a write transaction.
        OutraEstacao outra(inst.dados() + "dados.mdb");
        w.Command4_Click();
        // Proves that the other workstation did get to try while the push ran. With no attempts at
        // all, the check that it was never blocked would mean nothing.
        EXPECT_GT(outra.tentativas(), 0);
        EXPECT_FALSE(outra.barrada());
    }
    for (const char* cd : {"1", "2"}) {
        EXPECT_EQ(valor("select cstpis from produtos where cdbarra = ?", {cd}).toDouble(), 4.0) << cd;
        EXPECT_EQ(valor("select pis from produtos where cdbarra = ?", {cd}).toDouble(), 1.65) << cd;
        EXPECT_EQ(valor("select cstcf from produtos where cdbarra = ?", {cd}).toDouble(), 4.0) << cd;
        EXPECT_EQ(valor("select cofins from produtos where cdbarra = ?", {cd}).toDouble(), 7.6) << cd;
    }
    EXPECT_EQ(valor("select count(*) from produtos where cstpis = 4").toInt(), 2);  // not 2202, 2203 or no NCM

    // The rates are validated after both questions, so both still have to be answered before the
    // error appears.
    w.txtAliqCF->setText("x");
    dialogos.expectMsg(Q("Confirma a operação?"), dlg::vbYes)
        .expectMsg(Q("DESEJA PROSSEGUIR?"), dlg::vbYes)
        .expectMsg(Q("Erro! dados incompletos!"));
    w.Command4_Click();
}

// --- frmcriacstpis ---------------------------------------------------------------------------

TEST_F(Fiscal2Produtos, CstColumnsStep)
{
    auto d = inst.banco();
    // The step derives each CST from its own rate: a rate of zero gives 6, anything else gives 1,
    // NULL included. Product 2 gets a zero pis, and product 3 a NULL pis beside a zero cofins, so
    // both outcomes appear in one row.
    d->Execute("update produtos set pis = 0 where cdbarra = '2'");
    d->Execute("update produtos set pis = NULL, cofins = 0 where cdbarra = '3'");
    d->Execute("alter table produtos drop column cstpis");
    d->Execute("alter table produtos drop column cstcf");
    // A database from before the step: neither table has the CST columns.
    d->Execute("alter table nf_corpo drop column CstPis");
    d->Execute("alter table nf_corpo drop column CstCf");
    // Line A pairs a zero pis with a cofins of 2.5, giving 6 and 1. Line B pairs 1.2 with NULL,
    // giving 1 and 1.
    d->Execute("insert into nf_corpo (nfnr, cdbarra, pis, cofins) values ('1', 'A', 0, 2.5), ('1', 'B', 1.2, NULL)");
    {
        frmcriacstpis w;
        w.Load();
        EXPECT_TRUE(w.Command1->isEnabled());
        dialogos.expectMsg(Q("Concluído com sucesso!"));
        w.Command1_Click();
        // The window closes itself when the step succeeds, so a new one is needed to see the state
        // afterwards.
        EXPECT_TRUE(w.isUnloaded());
    }
    EXPECT_EQ(valor("select cstpis from produtos where cdbarra = '1'").toInt(), 1);
    EXPECT_EQ(valor("select cstpis from produtos where cdbarra = '2'").toInt(), 6);
    EXPECT_EQ(valor("select cstpis from produtos where cdbarra = '3'").toInt(), 1);  // empty counts as not zero
    EXPECT_EQ(valor("select cstcf from produtos where cdbarra = '3'").toInt(), 6);
    EXPECT_EQ(valor("select cstpis from nf_corpo where cdbarra = 'A'").toInt(), 6);
    EXPECT_EQ(valor("select cstcf from nf_corpo where cdbarra = 'A'").toInt(), 1);
    EXPECT_EQ(valor("select cstpis from nf_corpo where cdbarra = 'B'").toInt(), 1);
    EXPECT_EQ(valor("select cstcf from nf_corpo where cdbarra = 'B'").toInt(), 1);

    // Once both tables have the columns the button is disabled, which keeps the step from running
    // again over CSTs edited since.
    frmcriacstpis again;
    again.Load();
    EXPECT_FALSE(again.Command1->isEnabled());
    EXPECT_EQ(again.DBGrid1->rowCount(), 6);
    EXPECT_EQ(again.DBGrid1->texto(0, "cstpis"), "1");
    EXPECT_EQ(again.DBGrid2->rowCount(), 2);
}

TEST_F(Fiscal2Produtos, CstStepKeepsValuesOfTheTableThatHadThem)
{
    // produtos has its CSTs (kept by the clerk); only nf_corpo lacks them.
    inst.banco()->Execute("update produtos set cstpis = 49, pis = 0");
    inst.banco()->Execute("alter table nf_corpo drop column CstPis");
    inst.banco()->Execute("alter table nf_corpo drop column CstCf");
    frmcriacstpis w;
    w.Load();
    // One table without the columns is enough to offer the step.
    ASSERT_TRUE(w.Command1->isEnabled());
    dialogos.expectMsg(Q("Concluído com sucesso!"));
    w.Command1_Click();
    // The zero pis is what makes this check count: had the step run over produtos as well, the
    // rule for zero rates would have replaced every 49 with 6.
    EXPECT_EQ(valor("select count(*) from produtos where cstpis = 49").toInt(), 6);
    EXPECT_TRUE(cstpis::TemColuna(inst.banco(), "nf_corpo", "cstcf"));
}

TEST(Fiscal2Janelas, EveryWindowIsRegistered)
{
    // The registry is reset before the names are looked up, so the result does not hang on what
    // other tests did with it.
    janelas::Reinicia();
    for (const char* j : {"frmimpibt", "frmCadNCMono", "frmcriacstpis", "frmntncmpis", "frmMntNCmIcms", "frmntncmCest",
                          "frmntncm"})
        EXPECT_TRUE(janelas::Existe(Q(j))) << j;
}

}  // namespace
