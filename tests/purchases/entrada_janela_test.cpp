// The purchase entry window driven as a clerk drives it: supplier, header, items keyed in the
// boxes, closing, reopening a closed invoice and cancelling an item.
#include "entrada_fixture.h"

#include "platform/clock.h"
#include "purchases/entrada_nota.h"
#include "purchases/frmentrada.h"
#include "registers/frmcadcliente.h"
#include "shell/chavesuporte.h"
#include "shell/janelas.h"
#include "shell/menu_principal.h"
#include "support/texto.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

struct EntradaJanela : ::testing::Test {
    EntradaInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0))};
    DialogScript dialogos;
    std::unique_ptr<frmentrada> w = std::make_unique<frmentrada>();

    void SetUp() override { ASSERT_TRUE(w->Load()); }

    void escolhe(QComboBox* lista, const QString& codigo)
    {
        for (int i = 0; i < lista->count(); ++i)
            if (compras::CodigoDaEntrada(lista->itemText(i)) == codigo) {
                lista->setCurrentIndex(i);
                emit lista->activated(i);
                return;
            }
        ADD_FAILURE() << "sem a entrada " << codigo.toStdString();
    }
    // Number and series typed, then the series box left.
    void cabecalho(const QString& numero, const QString& serie)
    {
        w->txtnfnr->setText(numero);
        w->txtSerie->clear();
        for (QChar c : serie)
            w->txtSerie->insert(QString(c));
        w->txtSerie_LostFocus();
    }
    void item(const QString& codigo, const QString& qtde, const QString& vru)
    {
        w->txtCdPro->setText(codigo);
        w->txtQtde->setText(qtde);
        w->txtvru->setText(vru);
        w->txtvru_LostFocus();
    }
    QString coluna(const QString& col, int linha = 0)
    {
        return inst.banco()
            ->Scalar("select " + col + " from entrada order by rowid limit 1 offset ?", {linha})
            .toString();
    }
    QStringList totais() { return {w->txtlitem->text(), w->txtlqtde->text(), w->txtlnf->text()}; }
};

TEST_F(EntradaJanela, CompraDigitadaEncerradaReabertaEItemCancelado)
{
    EXPECT_EQ(w->windowTitle(), "Entrada - Lançamento de Nota Fiscal de Entrada");
    EXPECT_EQ(w->txtdte->date(), QDate(2026, 3, 10));
    EXPECT_EQ(w->txtcdfor->count(), 2);
    EXPECT_TRUE(w->txtcdfor->font().fixedPitch());
    EXPECT_FALSE(w->Command1->isEnabled());

    escolhe(w->txtcdfor, "7");
    EXPECT_EQ(w->lbldadosfor->text(), "11.222.333/0001-81 Cidade.:SAO PAULO-SP");

    cabecalho("000123", "1");
    EXPECT_EQ(w->StatusNota, "N");
    // The client list fills only after the client register was opened.
    EXPECT_EQ(w->txtCdCli->count(), 0);
    dialogos.onModal<frmcadcliente>([](frmcadcliente&) { return 0; });
    w->Command5->click();
    ASSERT_EQ(w->txtCdCli->count(), 1);
    escolhe(w->txtCdCli, "30");
    EXPECT_TRUE(w->Command1->isEnabled());
    EXPECT_TRUE(w->Command3->isEnabled());
    w->txtdte->setDate(QDate(2026, 3, 2));
    w->txtdts->setDate(QDate(2026, 3, 3));
    w->txtcfop->setText("1102");
    EXPECT_EQ(w->txtipop->text(), "1 - Entrada");
    EXPECT_EQ(w->txtmovimenta->text(), "1 - Sim");

    // Typed digit by digit: nothing until the whole code matches, then the product's values.
    for (const char* parcial : {"7", "78", "789"}) {
        w->txtCdPro->setText(parcial);
        EXPECT_EQ(w->txtDsPro->text(), "");
    }
    w->txtCdPro->setText("7891");
    EXPECT_EQ(w->txtDsPro->text(), "PARAFUSO");
    EXPECT_EQ(w->txtUn->text(), "UN");
    EXPECT_EQ(w->txticms->text(), "18");
    EXPECT_EQ(w->txtvru->text(), "R$ 2,00");
    EXPECT_EQ(w->txtcfopnf->text(), "1102");
    EXPECT_EQ(w->txtmovimentaprod->text(), "1 - Sim");

    item("7891", "10", "2,5");
    EXPECT_EQ(w->txtvru->text(), "2,50");
    EXPECT_EQ(w->txtvrt->text(), "R$ 25,00");
    w->Command1->click();
    EXPECT_EQ(w->txtCdPro->text(), "");
    EXPECT_EQ(w->txtDsPro->text(), "");
    EXPECT_EQ(w->txtvrt->text(), "");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 15);
    EXPECT_DOUBLE_EQ(inst.custo("7891"), 2.5);

    // The other two items come in under a CFOP that does not move stock.
    w->txtcfop->setText("1910");
    item("7892", "20", "0,40");
    w->Command1->click();
    item("7893", "3", "0,10");
    EXPECT_EQ(w->txtvrt->text(), "R$ 0,30");
    w->txtQtde->setText("30");  // changed after the unit value was left: saved as 30 x 0,10
    w->Command1->click();

    EXPECT_EQ(totais(), QStringList({"3", "60", "R$ 36,00"}));
    EXPECT_EQ(w->DBGrid1->rowCount(), 3);
    EXPECT_EQ(w->DBGrid1->texto(0, "vrt"), "R$ 25,00");
    EXPECT_EQ(w->DBGrid1->texto(0, "vru"), "2,50");
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 100);
    EXPECT_DOUBLE_EQ(inst.custo("7892"), 0.35);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 0);
    EXPECT_EQ(coluna("vrt", 2), "3");
    EXPECT_EQ(coluna("qtde", 2), "30");
    // What the first row holds, header repeated.
    EXPECT_EQ(coluna("cfop"), "1102");
    EXPECT_EQ(coluna("cdfor"), "7");
    EXPECT_EQ(coluna("nmfor"), "DISTRIBUIDORA PAULISTA DE FERRAGENS E PA");
    EXPECT_EQ(coluna("nrnf"), "000123");
    EXPECT_EQ(coluna("serie"), "1");
    EXPECT_EQ(coluna("dte") + coluna("dts") + coluna("dtl"), "2026-03-022026-03-032026-03-10");
    EXPECT_EQ(coluna("cdbarra"), "7891");
    EXPECT_EQ(coluna("cdpro"), inst.banco()->Scalar("select cdpro from produtos where cdbarra = '7891'").toString());
    EXPECT_EQ(coluna("cfopro"), "102");
    EXPECT_EQ(coluna("cfopnf"), "1102");
    EXPECT_EQ(coluna("Icms") + "/" + coluna("ipi"), "18/5");
    EXPECT_EQ(coluna("vru"), "2.5");
    EXPECT_EQ(coluna("movimenta") + "/" + coluna("movimenta", 1), "1 - Sim/0 - Não");
    EXPECT_EQ(coluna("cdcli"), "30");
    EXPECT_EQ(coluna("ok"), "N");

    dialogos.expectMsg("Confirma o Encerramento da Nota Fiscal?", dlg::vbYes);
    w->Command3->click();
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from entrada where ok = 'S'").toInt(), 3);
    EXPECT_EQ(w->txtnfnr->text(), "");
    EXPECT_EQ(w->txtSerie->text(), "");
    EXPECT_EQ(totais(), QStringList({"3", "60", "R$ 36,00"}));  // kept: the number is gone
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 15);                   // closing moves no stock

    // Reopened: the header comes back, and the clerk chooses to alter it.
    w->txtcfop->clear();
    w->txtCdCli->setEditText("");
    dialogos.expectMsg("N.F. ja encerrada!", dlg::vbYes);
    cabecalho("000123", "1");
    EXPECT_EQ(w->StatusNota, "S");
    EXPECT_EQ(w->txtdte->date(), QDate(2026, 3, 2));
    EXPECT_EQ(w->txtcfop->text(), "1102");
    EXPECT_EQ(compras::CodigoDaEntrada(w->txtCdCli->currentText()), "30");
    EXPECT_EQ(totais(), QStringList({"3", "60", "R$ 36,00"}));
    EXPECT_TRUE(w->Command1->isEnabled());

    // Cancelling the stock-moving item gives back exactly what its save added, and the cost
    // its save replaced.
    EXPECT_FALSE(w->Command2->isEnabled());
    w->DBGrid1->setCurrentCell(0, 0);
    emit w->DBGrid1->cellDoubleClicked(0, 0);
    ASSERT_TRUE(w->Command2->isEnabled());
    dialogos.expectMsg("Confirma o cancelamento do item selecionado?", dlg::vbYes);
    w->Command2->click();
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 5);
    EXPECT_DOUBLE_EQ(inst.custo("7891"), 2.0);
    EXPECT_EQ(inst.linhasEntrada(), 2);
    EXPECT_EQ(totais(), QStringList({"2", "50", "R$ 11,00"}));
    EXPECT_FALSE(w->Command2->isEnabled());

    // Cancelling an item that did not move stock leaves the product alone.
    w->DBGrid1->setCurrentCell(0, 0);
    emit w->DBGrid1->cellDoubleClicked(0, 0);
    dialogos.expectMsg("Confirma o cancelamento do item selecionado?", dlg::vbYes);
    w->Command2->click();
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 100);
    // Declining disables the button and keeps the row.
    w->DBGrid1->setCurrentCell(0, 0);
    emit w->DBGrid1->cellDoubleClicked(0, 0);
    dialogos.expectMsg("Confirma o cancelamento do item selecionado?", dlg::vbNo);
    w->Command2->click();
    EXPECT_EQ(inst.linhasEntrada(), 1);
    EXPECT_FALSE(w->Command2->isEnabled());
}

TEST_F(EntradaJanela, ItemRecusadoNaoGravaNada)
{
    escolhe(w->txtcdfor, "12");
    cabecalho("000500", "2");
    w->txtcfop->setText("1102");
    item("7891", "4", "3");

    struct Caso {
        std::function<void()> prepara;
        QString mensagem;
        int icone;
    };
    const Caso casos[] = {
        {[&] { w->txtnfnr->setText("12A"); }, "Dados incompletos!", dlg::vbExclamation},
        {[&] { w->txtcdfor->setEditText("ATACADO SUL"); }, "Dados incompletos!", dlg::vbExclamation},
        {[&] { w->txtQtde->setText("abc"); }, "Dados incompletos!", dlg::vbExclamation},
        {[&] { w->txtvrt->clear(); }, "Dados incompletos!", dlg::vbExclamation},
        {[&] { w->txtcfop->setText("5102"); }, "--- ERRO --- CFOP NÃO INFORMADO E/OU INVÁLIDO!", dlg::vbCritical},
        {[&] { w->txtcfopnf->setText("1910"); }, "--- ERRO --- CFOP NÃO INFORMADO E/OU DIFERENTE DO INFORMADO ACIMA!",
         dlg::vbExclamation},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        escolhe(w->txtcdfor, "12");
        w->txtnfnr->setText("000500");
        w->txtcfop->setText("1102");
        item("7891", "4", "3");
        c.prepara();
        dialogos.expectMsg(c.mensagem);
        w->Command1->click();
        EXPECT_EQ(dialogos.messages().back().title, "ATENÇÃO");
        EXPECT_EQ(dialogos.messages().back().buttons, c.icone);
        EXPECT_EQ(inst.linhasEntrada(), 0);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 5);
    }

    // A number with letters: the totals keep what they showed.
    EXPECT_EQ(w->txtlitem->text(), "0");
    w->txtnfnr->setText("000500");
    w->txtcfop->setText("1102");
    w->txtCdPro->clear();
    item("7891", "4", "3");
    w->Command1->click();
    EXPECT_EQ(w->txtlitem->text(), "1");
    w->txtnfnr->setText("5X");
    w->CalculaTotalItem();
    EXPECT_EQ(w->txtlitem->text(), "1");
}

TEST_F(EntradaJanela, MensagensDoCabecalhoEDosTotais)
{
    // An entry whose supplier left the register since the list was filled.
    inst.banco()->Execute("delete from clientes where cdcli = 12");
    escolhe(w->txtcdfor, "12");
    EXPECT_EQ(w->lbldadosfor->text(), "12 Não encontrado...");

    escolhe(w->txtcdfor, "7");
    w->txtnfnr->setText("1");
    w->txtSerie->setText("   ");
    dialogos.expectMsg("--- ERRO --- Preencha o cabeçalho da NF.");
    w->Command9->click();
    EXPECT_EQ(dialogos.messages().back().title, "Atenção");

    cabecalho("77", "1");
    w->txtcfop->setText("1102");
    w->txtCdPro->setText("7893");
    w->txtQtde->setText("x");
    w->txtvru->setText("1");
    w->txtvrt->setText("R$ 9,00");
    dialogos.expectMsg("Qtde ou Valor Unitário Incorreto!");
    w->txtvru_LostFocus();
    EXPECT_EQ(w->txtvru->text(), "1,00");
    EXPECT_EQ(w->txtvrt->text(), "");

    dialogos.expectMsg("Dados incompletos!");
    w->Command3->click();  // nothing to close

    // A closed invoice the clerk does not alter: the item buttons go off.
    inst.banco()->Execute("insert into entrada (cdfor, nrnf, serie, cfop, ok, qtde, vrt) values (7, '88', '1', '1102', 'S', 1, 1)");
    dialogos.expectMsg("N.F. ja encerrada!", dlg::vbNo);
    cabecalho("88", "1");
    EXPECT_FALSE(w->Command1->isEnabled());
    EXPECT_FALSE(w->Command3->isEnabled());
    EXPECT_EQ(w->txtlitem->text(), "1");
}

TEST_F(EntradaJanela, ManutencaoDaBaseExigeOCodigoGuardado)
{
    // No code kept yet: the former built-in code is the setting's value, kept only hashed.
    dialogos.queueInput("4703").expectMsg("Erro!");
    w->Command8->click();
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbInformation);
    const QString arquivo = inst.programa() + chavesuporte::ArquivoManutencaoBase;
    ASSERT_TRUE(QFile::exists(arquivo));
    EXPECT_FALSE(lerArquivo(arquivo).contains("4702"));
    dialogos.queueInput("4702").expectMsg("Concluído!");
    w->Command8->click();

    // A code the installation set replaces it.
    ASSERT_TRUE(chavesuporte::Define(inst.programa(), "9182", chavesuporte::ArquivoManutencaoBase));
    for (const char* errada : {" 9182", "9182 ", "", "4702"}) {
        dialogos.queueInput(errada).expectMsg("Erro!");
        w->Command8->click();
    }
    dialogos.queueInputCancel().expectMsg("Erro!");
    w->Command8->click();
    EXPECT_EQ(dialogos.inputs().back().title, "Manutenção Base de Dados");
    EXPECT_EQ(dialogos.inputs().back().prompt, "Acesso restrito! Digite o código autorizador:");

    dialogos.queueInput("9182").expectMsg("Concluído!");
    w->Command8->click();
    EXPECT_TRUE(w->isLoaded());  // the program goes on

    // Numbers of ten characters are stored and found whole, leading zeros included.
    escolhe(w->txtcdfor, "7");
    cabecalho("0000123456", "1");
    w->txtcfop->setText("1910");
    item("7892", "1", "1");
    w->Command1->click();
    EXPECT_EQ(coluna("nrnf"), "0000123456");
    cabecalho("0000123456", "1");
    EXPECT_EQ(w->txtlitem->text(), "1");
}

TEST(EntradaMenu, MovimentoAbreAJanela)
{
    EntradaInstall inst;
    janelas::Reinicia();
    const auto* itemMenu = menuprincipal::Procura("movnfe");
    ASSERT_NE(itemMenu, nullptr);
    EXPECT_EQ(itemMenu->legenda, "Lançamento de notas de entrada");
    ASSERT_TRUE(janelas::Existe(itemMenu->janela));
    DialogScript dialogos;
    QString titulo;
    dialogos.onModal<frmentrada>([&](frmentrada& f) {
        titulo = f.windowTitle();
        return 0;
    });
    EXPECT_TRUE(janelas::Abre(itemMenu->janela));
    EXPECT_EQ(titulo, "Entrada - Lançamento de Nota Fiscal de Entrada");
}
