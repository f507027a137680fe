#include "registers/frmBuscaCliDetal.h"
#include "registers/frmbuscacli.h"
#include "registers/frmcadcliente.h"
#include "registers/gradeproduto.h"
#include "support/cliente_digitado.h"
#include "support/outra_estacao.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

class Partes2Busca : public testing::Test {
protected:
    void SetUp() override
    {
        banco = inst.banco();
        cliente(1, "C", "BETA LTDA", "BETINHA", "11.222.333/0001-81", "PAGA EM DIA");
        cliente(2, "C", "ALFA COMERCIO", "ALFINHA", "123.456.789-09", QVariant());
        cliente(3, "F", "FORNECEDOR ALFA", "FORN", "1", QVariant());
    }
    void cliente(qlonglong cd, const char* tipo, const char* nome, const char* fant, const char* cpf, const QVariant& oi)
    {
        banco->Execute("insert into clientes (cdcli, tipo, nmcli, nmfant, cpf, cidade, outinf) values (?,?,?,?,?,'SAO PAULO',?)",
                       {cd, tipo, nome, fant, cpf, oi});
    }
    // A database in the sibling sales system's layout.
    QString irma(const QString& caminho, bool comClientes = true)
    {
        db::Database::CreateFromSchema(
            caminho, comClientes ? "create table clientes (codcli INTEGER, nomecli TEXT COLLATE NOCASE, "
                                   "contato TEXT COLLATE NOCASE, cpf TEXT, cidade TEXT);"
                                   "insert into clientes values (70, 'ZETA MERCADO', 'ZEZINHO', '99', 'CAMPINAS');"
                                   "insert into clientes values (71, 'GAMA BAR', 'GAMINHA', '98', 'SANTOS');"
                                 : "create table outra (x TEXT);");
        return caminho;
    }

    TempInstall inst;
    DialogScript dialogs;
    db::DatabasePtr banco;
};

TEST_F(Partes2Busca, OwnClientsChosenIntoThePickValues)
{
    frmbuscacli w;
    w.Load();
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);  // customers only, by name
    EXPECT_EQ(w.DBGrid1->item(0, 0)->text(), "ALFA COMERCIO");
    EXPECT_FALSE(w.Command2->isHidden());
    Var.OutInfCliente = "antigo";
    ASSERT_TRUE(w.DBGrid1_DblClick());
    EXPECT_EQ(Var.RetornoBusca.toString(), "2");
    EXPECT_EQ(Var.RetornoBusca2.toString(), "123.456.789-09");
    EXPECT_EQ(Var.NomeClienteBusca, "ALFA COMERCIO");
    EXPECT_EQ(Var.OutInfCliente, "");  // null other information

    frmbuscacli w2;
    w2.Load();
    dialogs.queueInput("tinh");  // lower case finds upper case, anywhere in the name
    w2.Command4_Click();
    ASSERT_EQ(w2.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w2.DBGrid1->item(0, 0)->text(), "BETA LTDA");
    dialogs.queueInput("nada assim");
    w2.Command1_Click();
    EXPECT_EQ(w2.DBGrid1->rowCount(), 0);
    dialogs.expectMsg("Nenhum registro atual");
    EXPECT_FALSE(w2.DBGrid1_DblClick());
    EXPECT_FALSE(w2.isUnloaded());
    dialogs.queueInputCancel();
    w2.Command1_Click();
    EXPECT_EQ(w2.DBGrid1->rowCount(), 2);
    w2.DBGrid1->setCurrentCell(1, 0);
    ASSERT_TRUE(w2.DBGrid1_DblClick());
    EXPECT_EQ(Var.OutInfCliente, "PAGA EM DIA");
}

TEST_F(Partes2Busca, NewClientWindowAndListReadAgain)
{
    frmbuscacli w;
    w.Load();
    dialogs.onModal<frmcadcliente>([this](frmcadcliente&) {
        cliente(9, "C", "NOVO CLIENTE", "N", "5", QVariant());
        return 0;
    });
    w.Command2_Click();
    EXPECT_EQ(w.DBGrid1->rowCount(), 3);
}

TEST_F(Partes2Busca, SiblingLayoutLeavesOnlyTheCode)
{
    Var.UsaBaseExterna = "S";
    Var.TipoIntegracao = "00";
    Var.CaminhoBaseExterna = irma(inst.root() + "papel.mdb");
    Var.RetornoBusca2 = "CPF ANTIGO";
    Var.NomeClienteBusca = "NOME ANTIGO";
    Var.OutInfCliente = "OI ANTIGA";
    frmbuscacli w;
    w.Load();
    EXPECT_TRUE(w.layoutIrmao());
    EXPECT_TRUE(w.Command2->isHidden());
    EXPECT_TRUE(w.Command3->isHidden());
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->item(0, 0)->text(), "GAMA BAR");
    dialogs.queueInput("zeta");
    w.Command4_Click();  // F3 filters by name in this layout
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    ASSERT_TRUE(w.DBGrid1_DblClick());
    EXPECT_EQ(Var.RetornoBusca.toString(), "70");
    EXPECT_EQ(Var.RetornoBusca2.toString(), "");
    EXPECT_EQ(Var.NomeClienteBusca, "");
    EXPECT_EQ(Var.OutInfCliente, "");
}

TEST_F(Partes2Busca, ExternalDatabaseInTheOwnLayout)
{
    const QString outra = inst.root() + "externa.mdb";
    ASSERT_TRUE(QFile::copy(inst.dados() + "dados.mdb", outra));
    db::OpenDatabase(outra)->Execute("delete from clientes where cdcli = 1");
    Var.UsaBaseExterna = "S";
    Var.TipoIntegracao = "01";
    Var.CaminhoBaseExterna = outra;
    // The program that keeps the base runs on it: read all the same, its WAL mode left.
    ProgramaIrmao irmao(outra);
    frmbuscacli w;
    w.Load();
    EXPECT_FALSE(w.layoutIrmao());
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->item(0, 0)->text(), "ALFA COMERCIO");
    EXPECT_EQ(irmao.modoDiario(), "wal");
}

TEST_F(Partes2Busca, DetailedPickerSources)
{
    // No caminho.txt: own customers, caption "0" and the path.
    {
        frmBuscaCliDetal w;
        w.Load();
        EXPECT_EQ(w.OrigemBase, "0");
        EXPECT_EQ(w.DBGrid1->rowCount(), 2);
        EXPECT_TRUE(w.lblGrade->text().startsWith("0 ")) << w.lblGrade->text().toStdString();
        EXPECT_TRUE(w.lblGrade->text().endsWith("dados.mdb"));
    }
    // A sibling file named directly.
    irma(inst.root() + "Vendas.MDB");
    inst.escrevePrograma("caminho.txt", {" " + inst.root() + "Vendas.MDB "});
    {
        frmBuscaCliDetal w;
        w.Load();
        EXPECT_EQ(w.OrigemBase, "1");
        EXPECT_EQ(w.DBGrid1->rowCount(), 2);
        EXPECT_EQ(w.DBGrid1->item(0, 1)->text(), "GAMINHA");
    }
    // A folder holding papel.mdb.
    QDir(inst.root()).mkdir("vendas");
    irma(inst.root() + "vendas/papel.mdb");
    inst.escrevePrograma("caminho.txt", {inst.root() + "vendas/"});
    {
        frmBuscaCliDetal w;
        w.Load();
        EXPECT_EQ(w.OrigemBase, "1");
        dialogs.queueInput("98");
        w.Command3_Click();
        ASSERT_EQ(w.DBGrid1->rowCount(), 1);
        EXPECT_EQ(w.DBGrid1->item(0, 0)->text(), "GAMA BAR");
    }
    // Missing file, and a sibling database without clients: the own list.
    for (const QString& linha : {inst.root() + "falta.mdb", irma(inst.root() + "vazia.mdb", false)}) {
        inst.escrevePrograma("caminho.txt", {linha});
        frmBuscaCliDetal w;
        w.Load();
        EXPECT_EQ(w.OrigemBase, "0");
        EXPECT_EQ(w.DBGrid1->rowCount(), 2);
    }
}

// A customer the register keeps bare is listed, searched and chosen with the mask the register
// window shows; the search by CPF/CNPJ meets a document typed with or without its mask, whether
// the row keeps one (BETA, kept masked by an earlier release) or not.
TEST_F(Partes2Busca, CnpjGuardadoSemMascaraListadoEBuscadoComMascara)
{
    const qlonglong cd = CadastraClienteNaJanela(inst, dialogs, {"MERCADO MINEIRO LTDA", "M4.Q8Z.B7W/0001-66", "ISENTO"});
    ASSERT_GT(cd, 0);
    ASSERT_EQ(banco->Scalar("select cpf from clientes where cdcli = ?", {cd}).toString(), "M4Q8ZB7W000166");
    {
        frmbuscacli w;
        w.Load();
        ASSERT_EQ(w.DBGrid1->rowCount(), 3);
        EXPECT_EQ(w.DBGrid1->item(2, 0)->text(), "MERCADO MINEIRO LTDA");
        EXPECT_EQ(w.DBGrid1->item(2, 1)->text(), "M4.Q8Z.B7W/0001-66");
        w.DBGrid1->setCurrentCell(2, 0);
        ASSERT_TRUE(w.DBGrid1_DblClick());
        EXPECT_EQ(Var.RetornoBusca2.toString(), "M4.Q8Z.B7W/0001-66");
    }
    const struct {
        const char* digitado;
        const char* achado;  // nullptr: nobody
    } casos[] = {
        {"M4.Q8Z.B7W/0001-66", "MERCADO MINEIRO LTDA"}, {"m4q8zb7w000166", "MERCADO MINEIRO LTDA"},
        {"Q8Z.B7W", "MERCADO MINEIRO LTDA"},            {"11.222.333/0001-81", "BETA LTDA"},
        {"11222333000181", "BETA LTDA"},                {"99.999.999/9999-99", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        frmBuscaCliDetal w;
        w.Load();
        dialogs.queueInput(c.digitado);
        w.Command3_Click();
        if (!c.achado) {
            EXPECT_EQ(w.DBGrid1->rowCount(), 0);
            continue;
        }
        ASSERT_EQ(w.DBGrid1->rowCount(), 1);
        EXPECT_EQ(w.DBGrid1->item(0, 0)->text(), c.achado);
    }
}

TEST_F(Partes2Busca, DetailedChoiceWritesTheHistoryBox)
{
    cliente(4, "C", "NOME MUITO COMPRIDO DE UM CLIENTE QUE PASSA DE CINQUENTA LETRAS", "X", "55", QVariant());
    QComboBox caixa;
    caixa.setEditable(true);
    frmBuscaCliDetal w;
    w.destino = &caixa;
    w.Load();
    dialogs.queueInput("compr");
    w.Command1_Click();
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    ASSERT_TRUE(w.DBGrid1_DblClick());
    EXPECT_EQ(caixa.currentText(), QString("NOME MUITO COMPRIDO DE UM CLIENTE QUE PASSA DE CIN|55"));
    EXPECT_EQ(caixa.currentText().indexOf("55"), 51);
    EXPECT_EQ(frmBuscaCliDetal::TextoEscolha("ALFA", "1"), QString("ALFA") + QString(46, ' ') + "|1");

    frmBuscaCliDetal vazio;
    vazio.destino = &caixa;
    vazio.Load();
    dialogs.queueInput("ninguem");
    vazio.Command2_Click();
    EXPECT_FALSE(vazio.DBGrid1_DblClick());
    EXPECT_FALSE(vazio.isUnloaded());
}

// Each picker's columns take their shares of the grid's width (the client picker 35, 10, 25, 15
// and 15 per cent, the detailed picker 35, 30, 15 and 20), as the window opens and again when it
// is resized; a share too narrow for its heading or for the documents it lists widens to them,
// so that no CPF/CNPJ is cut.
TEST_F(Partes2Busca, ColunasNasPartesDaGradeAoAbrirEAoRedimensionar)
{
    frmbuscacli busca;
    frmBuscaCliDetal detalhada;
    const std::pair<QWidget*, std::vector<int>> janelas[] = {{&busca, {35, 10, 25, 15, 15}},
                                                             {&detalhada, {35, 30, 15, 20}}};
    for (const auto& [janela, partes] : janelas) {
        SCOPED_TRACE(janela->objectName().toStdString());
        auto* grade = janela->findChild<produtos::GradeLista*>("DBGrid1");
        ASSERT_TRUE(grade);
        ASSERT_TRUE(qtenv::showActive(janela));
        ASSERT_EQ(grade->columnCount(), int(partes.size()));
        const QRect livre = janela->screen()->availableGeometry();
        for (const QSize tamanho : {janela->size(), QSize(560, 380), QSize(livre.width() - 40, 420)}) {
            SCOPED_TRACE(tamanho.width());
            janela->resize(tamanho);
            qtenv::processEvents();
            const int w = grade->viewport()->width();
            for (int c = 0; c < grade->columnCount(); ++c) {
                SCOPED_TRACE(c);
                const int parte = w * partes[size_t(c)] / 100;
                int precisa = grade->horizontalHeader()->sectionSizeHint(c);
                for (int r = 0; r < grade->rowCount(); ++r)
                    precisa = std::max(precisa, grade->sizeHintForIndex(grade->model()->index(r, c)).width() + 1);
                // The share, or what its heading and values need when that is more.
                EXPECT_NEAR(grade->columnWidth(c), std::max(parte, precisa), 2);
                EXPECT_GE(grade->columnWidth(c), parte - 1);
            }
            // Names take their share, unstretched: the first column a third of the grid.
            EXPECT_NEAR(grade->columnWidth(0), w * 35 / 100, 1);
        }
        janela->hide();
    }
}

}  // namespace
