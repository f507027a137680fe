// A companion system's customer brought into the customer register from the customer picker's
// "F5 = Importar Cliente": the list by name, the CPF/CNPJ search, the copy of the customer or
// of one of its rural properties into the register window.
#include "orders/frmimpclivelmorafilial.h"

#include "invoice/saida_fixture.h"
#include "registers/fiscal_comum.h"
#include "registers/frmbuscacli.h"
#include "registers/frmcadcliente.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

struct ClienteCompanheiroInstall : SaidaInstall {
    ClienteCompanheiroInstall()
    {
        const QString pasta = root() + "companheiro/";
        QDir().mkpath(pasta);
        db::Database::CreateFromSchema(
            pasta + "papel.mdb",
            "CREATE TABLE clientes (codcli INTEGER, nomecli TEXT, cpf TEXT, RG TEXT, rua TEXT, bairro TEXT, cep TEXT, "
            "cidade TEXT, uf TEXT, ruar TEXT, bairror TEXT, cepr TEXT, cidader TEXT, ufr TEXT, fone TEXT);"
            "CREATE INDEX clientes_nome ON clientes (nomecli);"
            "CREATE TABLE propriedade (codcli TEXT, nmpro TEXT, cpf TEXT, RG TEXT, rua TEXT, bairro TEXT, cep TEXT, "
            "cidade TEXT, uf TEXT);"
            "INSERT INTO clientes VALUES (57, 'ZECA AGRO', '529.982.247-25 CPF', '12345', ' RUA A ', 'CENTRO', "
            "'14000000', 'FRANCA', 'SP', 'RUA RURAL', 'ZONA RURAL', '14001000', 'RIFAINA', 'SP', '1633334444');"
            "INSERT INTO clientes VALUES (58, 'ANA COMERCIO', '11.222.333/0001-81', 'ISENTO', 'RUA B', 'VILA', "
            "'14000001', 'FRANCA', 'SP', NULL, NULL, NULL, NULL, NULL, '16999998888');"
            "INSERT INTO propriedade VALUES ('000057', 'SITIO BOA ESPERANCA', '11.444.777/0001-61', '7777', "
            "'ESTRADA 5', 'RURAL', '14002000', 'PATROCINIO', 'SP');"
            "INSERT INTO propriedade VALUES ('000058', 'OUTRA', '1', '2', '3', '4', '5', '6', 'MG');");
        escrevePrograma("caminho.txt", {root() + "vendas/", pasta});
    }
};

TEST(ImportacaoCliente, PropriedadeECpfDoCompanheiroVaoParaOCadastro)
{
    ClienteCompanheiroInstall inst;
    DialogScript dialogs;
    QStringList copiados;
    dialogs.onModal<frmcadcliente>([&](frmcadcliente& c) {
        copiados << QStringList{c.txtNmCli->text(), c.txtcpf->text(), c.txtRua->text(), c.txtNr->text(),
                                c.txtCidade->text(), c.txtFone->text()}
                        .join('|');
        return 0;
    });
    dialogs.onModal<frmimpclivelmorafilial>([&](frmimpclivelmorafilial& w) {
        EXPECT_EQ(w.DBGrid1->rowCount(), 0);
        // No source: F3 asks nothing.
        w.Command2_Click();
        EXPECT_TRUE(dialogs.inputs().empty());
        w.Combo1->setCurrentIndex(2);
        w.Combo1_Click();
        EXPECT_TRUE(w.DBGrid2->isVisibleTo(&w));
        EXPECT_EQ(w.DBGrid1->rowCount(), 2);
        EXPECT_EQ(w.DBGrid1->texto(0, "nomecli"), "ANA COMERCIO");
        // The CPF typed as digits finds the row punctuated with " CPF" behind it.
        dialogs.queueInput("52998224725");
        w.Command2_Click();
        EXPECT_EQ(w.DBGrid1->currentRow(), 1);
        EXPECT_EQ(w.DBGrid2->rowCount(), 1);
        EXPECT_EQ(w.DBGrid2->texto(0, "nmpro"), "SITIO BOA ESPERANCA");
        dialogs.expectMsg("Confirma a importação do cliente selecionado?", dlg::vbYes);
        w.ImportaCliente();
        w.DBGrid2->setCurrentCell(0, 0);
        dialogs.expectMsg("Confirma a importação do cliente selecionado?", dlg::vbYes);
        w.DBGrid2_DblClick();
        // Source 1: the second address; No opens nothing.
        w.Combo1->setCurrentIndex(1);
        w.Combo1_Click();
        dialogs.queueInput("ZE");
        w.Command1_Click();
        EXPECT_EQ(w.DBGrid1->currentRow(), 1);
        dialogs.expectMsg("Confirma a importação do cliente selecionado?", dlg::vbNo);
        w.ImportaCliente();
        dialogs.expectMsg("Confirma a importação do cliente selecionado?", dlg::vbYes);
        w.ImportaCliente();
        // A CNPJ typed punctuated, an apostrophe in the name search: no failure.
        dialogs.queueInput("11.222.333/0001-81");
        w.Command2_Click();
        EXPECT_EQ(w.DBGrid1->currentRow(), 0);
        dialogs.queueInput("D'AVILA");
        w.Command1_Click();
        return 0;
    });
    frmbuscacli b;
    b.Load();
    b.Command3->click();
    EXPECT_EQ(copiados, QStringList({"ZECA AGRO|52998224725|RUA A||FRANCA|1633334444",
                                     "ZECA AGRO|11444777000161|ESTRADA 5||PATROCINIO|1633334444",
                                     "ZECA AGRO|52998224725|RUA RURAL||RIFAINA|1633334444"}));
}

TEST(ImportacaoCliente, DigitosDoDocumentoPorPosicao)
{
    EXPECT_EQ(importacoes::DigitosDocumento("11.222.333/0001-81"), "11222333000181");
    EXPECT_EQ(importacoes::DigitosDocumento("529.982.247-25 CPF"), "52998224725");
    EXPECT_EQ(importacoes::DigitosDocumento("529.982.247-25"), "52998224725");
    EXPECT_EQ(importacoes::DigitosDocumento("52998224725"), "529822725");
}
