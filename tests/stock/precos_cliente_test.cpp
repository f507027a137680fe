// The prices one product was billed to one customer: the copy into the scratch table, and the
// window opened from the invoice window's "HST PRODUTO" as the clerk keys an invoice.
#include "support/desfecho_nfe.h"
#include "../invoice/itens_fixture.h"

#include "platform/dialogs.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "stock/frmhistprod_1.h"
#include "stock/precos_cliente.h"
#include "support/dialog_script.h"

#include <QLineEdit>
#include <QPushButton>

class PrecosClienteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        janelas::Reinicia();
        // Customer 15: two authorised invoices with the product (one of them twice), one
        // cancelled, one open, one denied; customer 16 one authorised invoice.
        nota("1", "000101", 15, "S", "2024-03-01", {{"7891", "5102", 3, 12.5}, {"7891", "5910", 1, 0}, {"7892", "5102", 9, 1}});
        nota("1", "000102", 15, "S", "2024-03-20", {{"7891", "5102", 2, 13.25}});
        nota("1", "000103", 15, "C", "2024-03-21", {{"7891", "5102", 5, 1}});
        nota("1", "000104", 15, "N", "2024-03-22", {{"7891", "5102", 6, 1}});
        nota("1", "000105", 15, "D", "2024-03-23", {{"7891", "5102", 7, 1}});
        nota("2", "000101", 16, "S", "2024-02-10", {{"7891", "6102", 4, 11}});
    }

    struct ItemNota {
        QString cdbarra, cfop;
        double qtde, vru;
    };
    void nota(const QString& serie, const QString& nfnr, int cdcli, const QString& ok, const QString& dte,
              const std::vector<ItemNota>& itens)
    {
        auto d = inst.banco();
        const auto estado = desfecho_nfe::ColunasDoEstado(ok);
        d->Execute("insert into nf_dados (serie, nfnr, cdcli, ok, processada, st, dte) values (?, ?, ?, ?, ?, ?, ?)",
                   {serie, nfnr, cdcli, ok, estado.processada, estado.st, dte});
        int n = 0;
        for (const ItemNota& i : itens)
            d->Execute("insert into nf_corpo (serie, nfnr, tipoprod, NrItemNF, cdbarra, cfop, qtde, vru, ok) "
                       "values (?, ?, 'P', ?, ?, ?, ?, ?, 'N')",
                       {serie, nfnr, ++n, i.cdbarra, i.cfop, i.qtde, i.vru});
    }

    // The scratch rows as "dte serie nfnr cfop qtde vrun", newest first.
    static QStringList tabela()
    {
        QStringList out;
        auto rs = precocli::BancoTrabalho()->OpenRecordset(
            "select * from hstprod order by dte desc, nfnr, cfop");
        for (; !rs.Eof(); rs.MoveNext())
            out << QStringList{rs["dte"].value().toString(), rs["serie"].value().toString(),
                               rs["nfnr"].value().toString(), rs["cfop"].value().toString(),
                               rs["qtde"].value().toString(), rs["vrun"].value().toString()}
                       .join(' ');
        return out;
    }

    ItensInstall inst;
};

TEST_F(PrecosClienteTest, CopiesTheAuthorisedItemsOfTheProductForTheCustomer)
{
    auto dados = inst.banco();
    auto trabalho = precocli::BancoTrabalho();
    EXPECT_EQ(precocli::Preenche(*dados, *trabalho, "15", "7891"), 3);
    EXPECT_EQ(tabela(), QStringList({"2024-03-20 1 000102 5102 2 13.25", "2024-03-01 1 000101 5102 3 12.5",
                                     "2024-03-01 1 000101 5910 1 0"}));

    // Emptied before each copy; a code that is no number names nobody, whatever it holds.
    const struct {
        const char* cliente;
        const char* produto;
        int linhas;
    } casos[] = {{"16", "7891", 1}, {" 15 ", "7892", 1}, {"", "7891", 0}, {"15 or 1=1", "7891", 0},
                 {"abc", "7891", 0}, {"17", "7891", 0}, {"15", "7891 ", 0}, {"15", "7'891", 0}};
    for (const auto& c : casos) {
        precocli::Limpa(*trabalho);
        EXPECT_EQ(precocli::Preenche(*dados, *trabalho, c.cliente, c.produto), c.linhas) << c.cliente;
        EXPECT_EQ(tabela().size(), c.linhas) << c.cliente;
    }
}

TEST_F(PrecosClienteTest, AScratchDatabaseOfAnEarlierReleaseGetsTheTable)
{
    precocli::BancoTrabalho()->Execute("drop table hstprod");
    auto trabalho = precocli::BancoTrabalho();
    EXPECT_EQ(precocli::Preenche(*inst.banco(), *trabalho, "16", "7891"), 1);
    EXPECT_EQ(tabela(), QStringList{"2024-02-10 2 000101 6102 4 11"});
}

TEST_F(PrecosClienteTest, HstProdutoOfTheInvoiceWindowShowsThePricesNewestFirst)
{
    auto w = AbreNota();
    w->show();
    w->txtCdCli->setText("15");
    w->txtNmCli->setText("CLIENTE QUINZE");
    DialogScript dialogs;
    // Without a product the button does nothing.
    w->cmdHstProduto->click();
    EXPECT_TRUE(dialogs.modals().empty());

    w->txtCdPro->setText("7891");
    w->txtDsPro->setText("PARAFUSO ÇÃO");
    QStringList vistas;
    dialogs.onModal<frmhistprod_1>([&](frmhistprod_1& h) {
        EXPECT_EQ(h.windowTitle(), QString::fromUtf8("Histórico do produto"));
        EXPECT_EQ(h.txtCdCli->text(), "15");
        EXPECT_EQ(h.txtNmCli->text(), "CLIENTE QUINZE");
        EXPECT_EQ(h.txtCdPro->text(), "7891");
        EXPECT_EQ(h.txtDsPro->text(), QString::fromUtf8("PARAFUSO ÇÃO"));
        EXPECT_EQ(h.DBGrid1->horizontalHeaderItem(5)->text(), "Vr.Unit.");
        for (int i = 0; i < h.DBGrid1->rowCount(); ++i) {
            QStringList l;
            for (int c = 0; c < 6; ++c)
                l << h.DBGrid1->item(i, c)->text();
            vistas << l.join(' ');
        }
        h.Command1->click();
        return 0;
    });
    w->cmdHstProduto->click();
    ASSERT_EQ(vistas.size(), 3);
    EXPECT_EQ(vistas[0], "20/03/2024 1 000102 5102 2,0000 13,2500");
    EXPECT_TRUE(vistas[1].startsWith("01/03/2024 1 000101 5"));
    EXPECT_TRUE(vistas.contains("01/03/2024 1 000101 5102 3,0000 12,5000"));

    // A second opening shows only the second customer's rows.
    w->txtCdCli->setText("16");
    vistas.clear();
    dialogs.onModal<frmhistprod_1>([&](frmhistprod_1& h) {
        vistas << QString::number(h.DBGrid1->rowCount());
        return 0;
    });
    w->cmdHstProduto->click();
    EXPECT_EQ(vistas, QStringList{"1"});
    EXPECT_EQ(tabela(), QStringList{"2024-02-10 2 000101 6102 4 11"});
}
