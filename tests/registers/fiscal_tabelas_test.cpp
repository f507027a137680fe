/*
 * Tests the remaining fiscal tables: return codes, ICMS rates by state, classification codes, and
 * the window that hands a web address to the browser. The grid tests follow one pattern: change a
 * cell, move to another row or close, then query the table, because the write happens on leaving
 * and not on typing. File updates are driven through a confirmation, a typed path and a final
 * message, all scripted before the click. The last test asks the window registry for each fiscal
 * menu window by name and opens one of them through it.
 */
#include "platform/process.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "registers/frmCADESP.h"
#include "registers/frmcadicmsestado.h"
#include "registers/frmcadtabcf.h"
#include "registers/frmtabelacodigoretorno.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct TabelasTest : testing::Test {
    TempInstall inst;
    DialogScript dialogos;
    // Runs a query for a single value; values in p are bound to its placeholders.
    QVariant valor(const QString& sql, const QVariantList& p = {}) { return inst.banco()->Scalar(sql, p); }
};

// --- return codes -----------------------------------------------------------------------------

struct CodRetTest : TabelasTest {
    // Code 100 is there to be replaced by the files and 999 to show that a code no file mentions
    // survives.
    void SetUp() override
    {
        inst.banco()->Execute("insert into tabcodret (cdret, dserro) values ('100', 'Autorizado'), ('999', 'Antigo')");
    }
    // Runs one successful update. The answers are queued in the order the click asks for them, and
    // the file at arquivo must already be written.
    void atualiza(frmtabelacodigoretorno& w, const QString& arquivo)
    {
        dialogos.expectMsg(Q("Confirma a atualização da tabela?"), dlg::vbYes)
            .queueInput(arquivo)
            .expectMsg(Q("Atualização Concluída Com Sucesso!"));
        w.Command1_Click();
    }
};

TEST_F(CodRetTest, FileUpdateAddsAndReplacesByColumns)
{
    // The code is the first three characters and the text starts at the fifth, so the dash after
    // 217 is skipped just like a blank. "301" alone gives an empty text, the empty line is
    // ignored, the 120 characters of 539 are cut to 100, and the second 217 wins over the first.
    inst.escreveDados("codigos.txt", {"100 Autorizado o uso da NF-e", "217-Rejeicao: NF-e nao consta", "301",
                                      "539 " + QString(120, 'y'), "", "217 Rejeicao repetida"});
    frmtabelacodigoretorno w;
    w.Load();
    atualiza(w, inst.dados() + "codigos.txt");
    // 100, 217, 301 and 539 from the file, plus the untouched 999.
    EXPECT_EQ(valor("select count(*) from tabcodret").toInt(), 5);
    EXPECT_EQ(valor("select dserro from tabcodret where cdret = '100'").toString(), "Autorizado o uso da NF-e");
    EXPECT_EQ(valor("select dserro from tabcodret where cdret = '217'").toString(), "Rejeicao repetida");
    EXPECT_EQ(valor("select dserro from tabcodret where cdret = '301'").toString(), "");
    EXPECT_EQ(valor("select dserro from tabcodret where cdret = '539'").toString(), QString(100, 'y'));
    EXPECT_EQ(valor("select dserro from tabcodret where cdret = '999'").toString(), "Antigo");  // not in the file
    ASSERT_EQ(w.DBGrid1->rowCount(), 5);
    EXPECT_EQ(w.DBGrid1->texto(1, "cdret"), "217");  // code order

    // A second update in the same opening completes too.
    inst.escreveDados("mais.txt", {"100 Autorizado"});
    atualiza(w, inst.dados() + "mais.txt");
    EXPECT_EQ(valor("select dserro from tabcodret where cdret = '100'").toString(), "Autorizado");
}

TEST_F(CodRetTest, RefusedOrMissingFileChangesNothing)
{
    frmtabelacodigoretorno w;
    w.Load();
    dialogos.expectMsg(Q("Confirma a atualização da tabela?"), dlg::vbNo);
    w.Command1_Click();
    // Answering No ends the action before a path is even asked for.
    EXPECT_TRUE(dialogos.inputs().empty());

    dialogos.expectMsg(Q("Confirma a atualização da tabela?"), dlg::vbYes)
        .queueInput(inst.dados() + "nada.txt")
        .expectMsg(Q("Arquivo não encontrado!"));
    w.Command1_Click();
    EXPECT_EQ(dialogos.inputs().back().title, Q("Atualização"));
    EXPECT_EQ(dialogos.inputs().back().prompt, "Informe o Caminho do arquivo:");

    // An empty path that was confirmed counts as a file not found, while cancelling the input
    // further down ends without any message.
    dialogos.expectMsg(Q("Confirma a atualização da tabela?"), dlg::vbYes).queueInput("");
    dialogos.expectMsg(Q("Arquivo não encontrado!"));
    w.Command1_Click();

    dialogos.expectMsg(Q("Confirma a atualização da tabela?"), dlg::vbYes).queueInputCancel();
    w.Command1_Click();
    EXPECT_EQ(valor("select count(*) from tabcodret").toInt(), 2);
}

// The table is replaced only from a whole file of return codes: an empty one, the service
// list, the IBPT table or a file cut inside a line is refused, named, and the table kept.
TEST_F(CodRetTest, FileOfAnotherKindOrCutIsRefusedAndTheTableKept)
{
    QStringList codigos;
    // Codes 200 to 403. Both %1 marks are filled by the one arg call, so code and text carry the
    // same number.
    for (int k = 0; k < 204; ++k)
        codigos << QString("%1 Rejeicao numero %1").arg(200 + k);
    QByteArray cortado = text::EncodeCp1252(codigos.join("\r\n"));
    // Eight bytes off the end turn "403 Rejeicao numero 403" into "403 Rejeicao nu". The code is
    // still readable, so only the cut itself can give the file away.
    cortado.chop(8);  // line 204 stops inside its text
    // The messages are fragments of the full text. The IBPT line without its header is the subtle
    // case: it begins with three digits, "010", but a fourth follows where a code needs its
    // separator, so digits alone do not make a return code.
    const struct {
        const char* nome;
        QByteArray conteudo;
        const char* mensagem;
    } casos[] = {
        {"vazio", "", "está vazio. A tabela atual foi mantida."},
        {"só linhas em branco", "\r\n  \r\n", "está vazio. A tabela atual foi mantida."},
        {"lista da LC 116", "01. Servicos de informatica\r\n01.01 Analise e desenvolvimento\r\n14. Servicos\r\n",
         "A linha 1 do arquivo"},
        {"tabela do IBPT",
         "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;vigenciafim;"
         "chave;versao;fonte\r\n01012100;;0;Cavalos;4.20;6.20;18.00;0.00;01/01/2024;30/06/2024;ABC;24.1.A;IBPT\r\n",
         "não é de um código de retorno"},
        {"só linhas do IBPT", "01012100;;0;Cavalos;4.20;6.20;18.00;0.00;01/01/2024;30/06/2024;ABC;24.1.A;IBPT\r\n",
         "A linha 1 do arquivo"},
        {"cortado na linha 204", cortado, "a linha 204 está cortada"},
    };
    frmtabelacodigoretorno w;
    w.Load();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile f(inst.dados() + "retorno.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.conteudo);
        // The file is closed before the click, so that its bytes are on disk when the window reads
        // it. Opening with Truncate keeps nothing of the previous case.
        f.close();
        dialogos.expectMsg(Q("Confirma a atualização da tabela?"), dlg::vbYes)
            .queueInput(inst.dados() + "retorno.txt")
            .expectMsg(Q(c.mensagem));
        w.Command1_Click();
        dialogos.verify();
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbOKOnly + dlg::vbCritical);
        // Count and text together show that no line was taken over before the refusal.
        EXPECT_EQ(valor("select count(*) from tabcodret").toInt(), 2);
        EXPECT_EQ(valor("select dserro from tabcodret where cdret = '100'").toString(), "Autorizado");
    }
    // The same 204 codes whole replace it.
    inst.escreveDados("retorno.txt", codigos);
    atualiza(w, inst.dados() + "retorno.txt");
    // 204 new codes plus 100 and 999, neither of which lies between 200 and 403.
    EXPECT_EQ(valor("select count(*) from tabcodret").toInt(), 206);
    // The last line, the very one that was cut before.
    EXPECT_EQ(valor("select dserro from tabcodret where cdret = '403'").toString(), "Rejeicao numero 403");
}

TEST_F(CodRetTest, ManualEditingAddsAndChangesRowsWhenTheGridLeavesThem)
{
    frmtabelacodigoretorno w;
    w.Load();
    // The tests write cells with setText, which ignores the editable flag, so the lock can only be
    // checked on the flag itself.
    EXPECT_FALSE(w.DBGrid1->item(0, 1)->flags() & Qt::ItemIsEditable);
    dialogos.expectMsg(Q("Confirma a atualização da tabela manualmente?"), dlg::vbNo);
    w.Command3_Click();
    EXPECT_FALSE(w.DBGrid1->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(w.DBGrid1->rowCount(), 2);

    dialogos.expectMsg(Q("Confirma a atualização da tabela manualmente?"), dlg::vbYes);
    w.Command3_Click();
    auto* g = w.DBGrid1;
    ASSERT_EQ(g->rowCount(), 3);  // the empty row for adding
    g->setCurrentCell(2, 0);
    g->item(2, 0)->setText("204");
    g->item(2, 1)->setText("Duplicidade de NF-e");
    // Leaving row 2 inserts the code, and the grid then offers another empty row below it.
    g->setCurrentCell(0, 1);
    EXPECT_EQ(valor("select dserro from tabcodret where cdret = '204'").toString(), "Duplicidade de NF-e");
    EXPECT_EQ(g->rowCount(), 4);  // a fresh empty row
    g->item(0, 1)->setText("Autorizado o uso");
    g->setCurrentCell(1, 1);
    EXPECT_EQ(valor("select dserro from tabcodret where cdret = '100'").toString(), "Autorizado o uso");
    // The new row, changed again, is updated, not added twice.
    g->item(2, 1)->setText("Duplicidade");
    // Row 1 is the current one here, not the edited row 2, and the change is written all the same.
    // Three codes in total prove that the window knows the row already exists in the table.
    g->setCurrentCell(0, 0);
    EXPECT_EQ(valor("select count(*) from tabcodret").toInt(), 3);
    EXPECT_EQ(valor("select dserro from tabcodret where cdret = '204'").toString(), "Duplicidade");
    w.Command2_Click();
    EXPECT_TRUE(w.isUnloaded());
}

// --- ICMS by state ----------------------------------------------------------------------------

TEST_F(TabelasTest, IcmsGridListsTheStatesAndWritesRatesWhenTheRowIsLeft)
{
    frmcadicmsestado w;
    w.Load();
    EXPECT_EQ(w.windowTitle(), Q("Manutenção Aliquota interna de ICMS  por estado"));
    auto* g = w.DBGrid1;
    ASSERT_EQ(g->rowCount(), 27);  // no empty row for adding
    EXPECT_EQ(g->texto(0, "UF"), "AC");
    EXPECT_EQ(g->texto(0, "CDUF"), "12");
    EXPECT_EQ(g->texto(26, "UF"), "TO");
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "UF");
    EXPECT_EQ(g->horizontalHeaderItem(3)->text(), "ICMS Partilha");
    // The row is looked up by state, so the checks do not rely on its position. In this order SP
    // comes right before TO, the last row, so sp + 1 still exists.
    const int sp = g->linhaCom("UF", "SP");
    EXPECT_EQ(g->texto(sp, "IcmsIE"), "18");
    EXPECT_FALSE(g->item(sp, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(g->item(sp, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(g->item(sp, 2)->flags() & Qt::ItemIsEditable);

    g->setCurrentCell(sp, 2);
    g->item(sp, 2)->setText("19,5");
    // The typed "19,5" is stored as the number 19.5 once the next row becomes current.
    g->setCurrentCell(sp + 1, 2);
    EXPECT_DOUBLE_EQ(valor("select IcmsIE from Icms_Partilha where UF = 'SP'").toDouble(), 19.5);

    g->item(sp + 1, 3)->setText("doze");
    // sp + 2 because the edited row is sp + 1 and the message counts rows from one.
    dialogos.expectMsg(Q("Valor numérico inválido na coluna \"ICMS Partilha\", linha %1: doze").arg(sp + 2));
    g->setCurrentCell(sp, 3);
    // The refused text is gone and the cell shows its former value again.
    EXPECT_EQ(g->texto(sp + 1, "IcmsP"), "7");

    g->item(sp, 3)->setText("4");  // written on Escape too
    ASSERT_TRUE(qtenv::showActive(&w));
    // Escape closes the window, and the change waiting in the SP row has to be written on the way
    // out.
    qtenv::keyClick(g, Qt::Key_Escape);
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_DOUBLE_EQ(valor("select IcmsP from Icms_Partilha where UF = 'SP'").toDouble(), 4);
    // Still 27 rows: rates are updated in place and never added as new ones.
    EXPECT_EQ(valor("select count(*) from Icms_Partilha").toInt(), 27);
}

// --- fiscal classification --------------------------------------------------------------------

TEST_F(TabelasTest, ClassificationCodesAreLoadedByTypingAndSavedOnce)
{
    // "A" is also the beginning of "AB", so typing the longer code passes through a complete
    // shorter one, and each key has to load the right row.
    inst.banco()->Execute("insert into tabcf (cf, nrcf, dscf) values ('A', '8471.30.12', 'COMPUTADORES'), ('AB', '8523', 'MIDIAS')");
    frmcadtabcf w;
    w.Load();
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtcf->setFocus();
    qtenv::keyClicks(w.txtcf, "a");
    EXPECT_EQ(w.txtcf->text(), "A");
    EXPECT_EQ(w.txtnrcf->text(), "8471.30.12");
    EXPECT_EQ(w.DBGrid1->currentRow(), 0);
    qtenv::keyClicks(w.txtcf, "b");
    EXPECT_EQ(w.txtdscf->text(), "MIDIAS");
    EXPECT_EQ(w.DBGrid1->currentRow(), 1);
    qtenv::keyClicks(w.txtcf, "c");  // a third character is not accepted
    EXPECT_EQ(w.txtcf->text(), "AB");

    w.txtdscf->setText("   ");  // spaces count as content
    // Code AB is in its box, so the save overwrites that row and the total stays 2. The blank
    // description is kept as typed, not trimmed and refused.
    w.Command1_Click();
    EXPECT_EQ(valor("select count(*) from tabcf").toInt(), 2);
    EXPECT_EQ(valor("select dscf from tabcf where cf = 'AB'").toString(), "   ");
    EXPECT_TRUE(w.txtcf->text().isEmpty());

    // The apostrophe must reach the table as part of the code and not end an SQL text. The first
    // save is refused only because the description is still empty.
    w.txtcf->setText("0'");
    w.txtnrcf->setText("1");
    dialogos.expectMsg("Dados incompletos!");
    w.Command1_Click();
    w.txtdscf->setText("APOSTROFO");
    w.Command1_Click();
    ASSERT_EQ(w.DBGrid1->rowCount(), 3);
    EXPECT_EQ(w.DBGrid1->texto(0, "cf"), "0'");  // code order

    // AB has moved from row 1 to row 2, since "0'" now sorts ahead of both letters.
    w.DBGrid1->setCurrentCell(2, 2);
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.txtcf->text(), "AB");
    EXPECT_EQ(w.txtnrcf->text(), "8523");
}

// --- web window and menu ----------------------------------------------------------------------

TEST_F(TabelasTest, WebWindowOpensOnlyWebAddressesInTheBrowser)
{
    // Must exist before the window loads, because Load itself makes the call to the browser.
    proc::Recorder rec;
    Var.EnderecoWeb = "https://www.example.gov.br/consulta?x=1&y=2";
    {
        frmCADESP w;
        w.Load();
        EXPECT_EQ(w.windowTitle(), "CADESP");
        ASSERT_EQ(rec.calls().size(), 1u);
        EXPECT_EQ(rec.calls()[0].kind, proc::Recorder::Call::OpenDocument);
        EXPECT_EQ(rec.calls()[0].program, Var.EnderecoWeb);
        // The label shows HTML, so "&" has to appear there as "&amp;", while the browser receives
        // the address unchanged.
        EXPECT_TRUE(w.WB->text().contains("https://www.example.gov.br/consulta?x=1&amp;y=2"));
        w.Command1_Click();
        EXPECT_TRUE(w.isUnloaded());
    }
    // An empty address, a plain path, a file address and a script must all leave the count at the
    // one call made above: only web addresses are passed on.
    for (const char* endereco : {"", "/etc/passwd", "file:///etc/passwd", "javascript:alert(1)"}) {
        Var.EnderecoWeb = endereco;
        frmCADESP w;
        w.Load();
        EXPECT_EQ(rec.calls().size(), 1u) << endereco;
    }
    EXPECT_EQ(Var.EnderecoWeb, "javascript:alert(1)");  // kept for the next opener to replace
}

TEST_F(TabelasTest, EveryFiscalMenuWindowIsRegistered)
{
    janelas::Reinicia();
    // These are the names the menu uses. The service window is registered with "ç" although its
    // class is spelled with "c", so the name goes through Q() to keep the accent.
    for (const char* nome : {"frmcadcfop", "frmcadcfop2", "frmcadtabcf", "frmcadmensagemnf", "frmsgpadrao",
                             "frmcadserviço", "frmcadfpagto", "frmcadicmsestado", "frmtabelacodigoretorno",
                             "frmCADESP"})
        EXPECT_TRUE(janelas::Existe(Q(nome))) << nome;
    QString titulo;
    // The title is read inside the handler, while the modal window opened by Abre is still there.
    dialogos.onModal<frmcadtabcf>([&](frmcadtabcf& w) {
        titulo = w.windowTitle();
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmcadtabcf"));
    EXPECT_EQ(titulo, Q("Tabela Classificação Fiscal - Manutenção | * = preenchimento obrigatório"));
}

}  // namespace
