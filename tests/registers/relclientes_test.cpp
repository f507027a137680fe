#include "output/frmgerapdfp.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "registers/frmcadcliente.h"
#include "registers/relclientes.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class RelClientes : public ::testing::Test {
protected:
    void SetUp() override { banco = inst.banco(); }

    void clientes(int n, const char* tipo = "C")
    {
        for (int i = 1; i <= n; ++i)
            banco->Execute("insert into clientes (tipo, nmcli, nmfant, cpf, RG, rua, nr, bairro, cep, "
                           "cidade, uf, CDcid, cdUF, CDpais, fone, contato, complemento) values "
                           "(?, ?, 'FANT', '12.345.678/0001-95', '111', 'RUA A', '10', 'CENTRO', "
                           "'01001000', 'SAO PAULO', 'SP', '50308', '35', '1058', '1133334444', "
                           "'JOSE', 'SALA 1')",
                           {tipo, QString("CLIENTE %1").arg(i, 2, 10, QChar('0'))});
    }

    // The report of every customer, as lines.
    QStringList relatorio(const QString& titulo = "EMPRESA 1133 Crt.:1")
    {
        auto rs = banco->OpenRecordset("select * from clientes where tipo = 'C' order by nmcli,cidade");
        const QString caminho = inst.programa() + "cadastro.txt";
        EXPECT_TRUE(relclientes::EscreveListagem(rs, caminho, titulo));
        return text::ReadAllLines(caminho).value_or(QStringList());
    }

    TempInstall inst;
    db::DatabasePtr banco;
    clk::TestClock relogio{QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7))};
};

TEST_F(RelClientes, OneCustomerGivesHeaderBlockAndEnd)
{
    clientes(1);
    const QStringList l = relatorio();
    const QStringList esperado = {
        QString(88, '='),
        "EMPRESA 1133 Crt.:1",
        QString(88, '='),
        "Data e Hora.:05/03/2024 09:08:07",
        "",
        "LISTAGEM DE CLIENTES CADASTRADO",
        "",
        QString(88, '-'),
        QString::fromUtf8("Código.: 1  Razão Social.:CLIENTE 01"),
        "Nome Fantasia.:FANT Contato.:JOSE",
        "CNPJ.:12.345.678/0001-95 IE.:111 Fone.:1133334444",
        QString::fromUtf8("Endereço.:RUA A No10 Bairro.:CENTRO"),
        "CEP.:01001000 Cidade.:SAO PAULO-SP",
        "Complemento.:SALA 1 CD Pais.:1058 CD UF.:35 CD CID.:50308",
        QString(88, '-'),
        "",
        QString(88, '*'),
        relclientes::LinhaFabricante(),
    };
    EXPECT_EQ(l, esperado);
    EXPECT_TRUE(relclientes::LinhaFabricante().startsWith("Tarvonel Diduzezuvuv Fone "));
}

TEST_F(RelClientes, SevenCustomersToAPage)
{
    const struct {
        int clientes;
        int paginas;
    } casos[] = {{0, 1}, {7, 1}, {8, 2}, {15, 3}};
    for (const auto& c : casos) {
        banco->Execute("delete from clientes");
        clientes(c.clientes);
        clientes(2, "F");  // suppliers are not listed
        const QStringList l = relatorio();
        const int paginas = int(l.count(QString(QChar(12)))) + 1;
        EXPECT_EQ(paginas, c.paginas) << c.clientes;
        // 8 header lines, 7 per customer, 3 foot lines per break (7-line later headers), 3 end lines.
        const int quebras = c.paginas - 1;
        EXPECT_EQ(l.size(), 8 + 7 * c.clientes + quebras * (3 + 7) + 3) << c.clientes;
        if (c.clientes == 15) {
            // Page 2 starts after the 57 lines of page 1 and the foot.
            EXPECT_EQ(l[57], QString(88, '_'));
            EXPECT_EQ(l[58], relclientes::LinhaFabricante());
            EXPECT_EQ(l[59], QString(QChar(12)));
            EXPECT_EQ(l[60], QString(88, '='));
            EXPECT_EQ(l[66], "");
            EXPECT_TRUE(l[67].contains("CLIENTE 08")) << l[67].toStdString();
            EXPECT_EQ(l.filter(QString::fromUtf8("Código.:")).size(), 15);
        }
    }
}

TEST_F(RelClientes, LongTitleIsCutAndEmptyColumnsWriteNothing)
{
    banco->Execute("insert into clientes (cdcli, tipo, nmcli) values (12, 'C', ?)",
                   {QString(100, 'N')});
    const QStringList l = relatorio(QString(120, 'T'));
    EXPECT_EQ(l[1], QString(88, 'T'));
    EXPECT_EQ(l[8], QString::fromUtf8("Código.: 12  Razão Social.:") + QString(100, 'N'));
    EXPECT_EQ(l[9], "Nome Fantasia.: Contato.:");
    EXPECT_EQ(l[12], "CEP.: Cidade.:-");
}

TEST_F(RelClientes, PrintButtonsAskThenHandTheReportToTheWizard)
{
    clientes(3);
    const struct {
        bool todos;
        int resposta;
        int blocos;  // -1: no wizard
    } casos[] = {{true, dlg::vbYes, 3}, {false, dlg::vbYes, 1}, {true, dlg::vbNo, -1}};
    for (const auto& c : casos) {
        QFile::remove(inst.programa() + "cadastro.txt");
        Var.CaminhoArquivo.clear();
        DialogScript dialogs;
        dialogs.expectMsg(c.todos ? QString::fromUtf8("Confirma a impressão de todo o cadastro?")
                                  : QString::fromUtf8("Confirma a impressão do cadastro selecionado?"),
                          c.resposta);
        int mostrado = 0;
        dialogs.onModal<frmgerapdfp>([&](frmgerapdfp& w) {
            ++mostrado;
            EXPECT_EQ(w.txtFilename->text(), inst.programa() + "cadastro.txt");
            EXPECT_EQ(w.txtOutputFile->text(), inst.programa() + "cadastro.pdf");
            EXPECT_EQ(w.cmbPageSize->currentIndex(), 0);
            return 0;
        });
        if (c.todos)
            relclientes::ImprimeTodoCadastro();
        else
            relclientes::ImprimeCadastroSelecionado(2);
        EXPECT_EQ(dialogs.messages()[0].title, QString::fromUtf8("ATENÇÃO"));
        EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
        if (c.blocos < 0) {
            EXPECT_EQ(mostrado, 0);
            EXPECT_FALSE(QFile::exists(inst.programa() + "cadastro.txt"));
            continue;
        }
        EXPECT_EQ(mostrado, 1);
        const QStringList l = text::ReadAllLines(inst.programa() + "cadastro.txt").value_or(QStringList());
        EXPECT_EQ(l.filter(QString::fromUtf8("Código.:")).size(), c.blocos);
        if (!c.todos) {
            EXPECT_TRUE(l[8].contains("CLIENTE 02"));
        }
    }
}

TEST_F(RelClientes, UnwritableReportIsReportedWithoutTheWizard)
{
    clientes(1);
    ASSERT_TRUE(QDir().mkpath(inst.programa() + "cadastro.txt"));  // a folder holds the name
    DialogScript dialogs;
    dialogs.expectMsg(QString::fromUtf8("Confirma a impressão de todo o cadastro?"), dlg::vbYes);
    dialogs.expectMsg("cadastro.txt");
    relclientes::ImprimeTodoCadastro();
    EXPECT_TRUE(dialogs.modals().empty());
}

}  // namespace

namespace {

TEST_F(RelClientes, ClientWindowButtonsPrintTheListing)
{
    clientes(2);
    frmcadcliente w;
    w.Load();
    DialogScript dialogs;
    int mostrado = 0;
    dialogs.onModal<frmgerapdfp>([&](frmgerapdfp&) {
        ++mostrado;
        return 0;
    });
    dialogs.expectMsg(QString::fromUtf8("Confirma a impressão do cadastro selecionado?"), dlg::vbYes);
    w.Command6->click();
    dialogs.expectMsg(QString::fromUtf8("Confirma a impressão de todo o cadastro?"), dlg::vbYes);
    w.Command7->click();
    EXPECT_EQ(mostrado, 2);
    const QStringList l = text::ReadAllLines(inst.programa() + "cadastro.txt").value_or(QStringList());
    EXPECT_EQ(l.filter(QString::fromUtf8("Código.:")).size(), 2);
}

}  // namespace
