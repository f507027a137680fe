// The stock the fiscal files declare "at" a date, made after the next month's movements: block
// K's K200 on DT_EST and Sintegra's inventory record 74 take the stock at the end of the period's
// last day, from the register's stock now less what the documents dated after it moved.
#include "efd_fixture.h"
#include "fiscalfiles/bloco_k.h"
#include "fiscalfiles/estoque_na_data.h"
#include "fiscalfiles/frmEFD_7475.h"
#include "fiscalfiles/frmSpedBlocoK.h"
#include "fiscalfiles/sintegra.h"
#include "fiscalfiles/verificador_efd.h"
#include "invoice/item_nota.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "support/compra_lancada.h"
#include "support/dialog_script.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class EstoqueNaData : public ::testing::Test {
protected:
    EfdInstall inst;
    DialogScript s;
    // The month of December 2026 is closed on 04/01/2027, after January's first movements.
    clk::TestClock relogio{QDateTime(QDate(2027, 1, 4), QTime(9, 0))};

    // A product item of P001 saved as the invoice window saves it, the stock moved with it.
    static void item(const QString& nfnr, const QString& tipop, double qtde)
    {
        saida::ItemNovo i;
        i.serie = "1";
        i.nfnr = nfnr;
        i.codigo = "P001";
        i.variacao = saida::VariacaoEstoque(tipop, qtde);
        i.preenche = [=](db::Recordset& rs) {
            rs["cdbarra"] = "P001";
            rs["un"] = "UN";
            rs["qtde"] = qtde;
            rs["qtum"] = 1;
            rs["movest"] = "1 - Sim";
            rs["tipop"] = tipop;
            rs["cfop"] = tipop == "0" ? "5102" : "1202";
            rs["vru"] = 10;
            rs["vrt"] = qtde * 10;
        };
        saida::GravaItemProduto(i);
    }
    // An invoice of one item of P001 on the day given, its outcome recorded by the road that
    // records it (ok "S" authorised, "C" cancelled after it, "D" denied).
    void nota(const QString& nfnr, const QString& tipop, double qtde, const QString& dia, const QString& ok = "S")
    {
        item(nfnr, tipop, qtde);
        inst.nota({{"nfnr", nfnr}, {"tipop", tipop}, {"dte", dia}, {"dts", dia}, {"ok", ok}});
    }
    double estoque() const { return inst.banco()->Scalar("select qtde from produtos where cdbarra = 'P001'").toDouble(); }

    // December: 80 in stock, a purchase of 7, sales of 5 and of 1 on its last day: 81 at its end.
    // January: a sale of 4, a customer's return of 2, a purchase of 10; a sale cancelled, one
    // denied and an item deleted give back what they took. The register holds 89 on 04/01/2027.
    void movimentos()
    {
        inst.banco()->Execute("update produtos set qtde = 80 where cdbarra = 'P001'");
        CompraLancada(1, "FORNECEDOR", "900", "P001", 18, 7, 5, QDate(2026, 12, 15));
        nota("1", "0", 5, "2026-12-20");
        nota("2", "0", 1, "2026-12-31");
        nota("3", "0", 4, "2027-01-02");
        nota("4", "1", 2, "2027-01-03");
        CompraLancada(1, "FORNECEDOR", "901", "P001", 18, 10, 5, QDate(2027, 1, 3));
        nota("5", "0", 3, "2027-01-02", "C");
        nota("6", "0", 2, "2027-01-02", "D");
        item("7", "0", 6);
        inst.nota({{"nfnr", "7"}, {"dte", "2027-01-03"}, {"ok", "N"}, {"processada", ""}});
        ASSERT_TRUE(saida::ExcluiItemProduto("1", "7", 1).excluido);
        ASSERT_DOUBLE_EQ(estoque(), 89);
    }
};

// The stock on each day by the documents, the day's own movements in it: the day before and the
// day of each December movement, December's last day (81, not the 89 the register holds now),
// January's days after the sale and at the file's making.
TEST_F(EstoqueNaData, EstoqueDeCadaDiaPelosDocumentos)
{
    movimentos();
    const struct {
        QDate dia;
        const char* k200;
    } casos[] = {
        {{2026, 12, 14}, "80,00"}, {{2026, 12, 15}, "87,00"}, {{2026, 12, 19}, "87,00"}, {{2026, 12, 20}, "82,00"},
        {{2026, 12, 30}, "82,00"}, {{2026, 12, 31}, "81,00"}, {{2027, 1, 2}, "77,00"},   {{2027, 1, 4}, "89,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dia.toString(Qt::ISODate).toStdString());
        blocok::Cabecalho cab{"0 - Original", "A - Perfil A", "1 - Outros", QDate(c.dia.year(), c.dia.month(), 1),
                              c.dia, "EMPRESA", "12345678000195", "SP", "110042490114", "3550308"};
        const QStringList l = blocok::Linhas(*inst.banco(), cab);
        EXPECT_EQ(l.filter("|P001|"), QStringList{"|K200|" + efd::Data(c.dia) + "|P001|" + c.k200 + "|0||"});
        // The product without a quantity nor a movement keeps none.
        EXPECT_EQ(l.filter("|P002|"), QStringList{"|K200|" + efd::Data(c.dia) + "|P002|0,00|0||"});
    }
    // Sintegra's inventory of December: 81 of P001; P002 holds none and stays out.
    const estoquedata::EstoqueNaData dezembro(*inst.banco(), {2026, 12, 31});
    EXPECT_EQ(sintegra::EmEstoque(dezembro, "P001", 89.0), 81.0);
    EXPECT_FALSE(sintegra::EmEstoque(dezembro, "P002", QVariant()).has_value());
    // A product that came in only in January was in no stock at December's end.
    CompraLancada(1, "FORNECEDOR", "902", "P002", 18, 10, 5, QDate(2027, 1, 4));
    const estoquedata::EstoqueNaData depois(*inst.banco(), {2026, 12, 31});
    EXPECT_FALSE(sintegra::EmEstoque(depois, "P002", 10.0).has_value());
    EXPECT_EQ(sintegra::EmEstoque(estoquedata::EstoqueNaData(*inst.banco(), {2027, 1, 4}), "P002", 10.0), 10.0);
}

// December's block K made through its window on 04/01/2027 declares the stock of 31/12/2026.
TEST_F(EstoqueNaData, BlocoKDeDezembroFeitoEmJaneiroPelaJanela)
{
    movimentos();
    inst.banco()->Execute("update empresa set uf = 'SP'");
    frmSpedBlocoK w;
    w.Load();
    w.txtDTi->setDate({2026, 12, 1});
    w.txtDTf->setDate({2026, 12, 31});
    s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em "));
    w.Command1->click();
    s.verify();
    const QString arquivo = inst.dados() + "SPED/12345678000195_122026_K.txt";
    const QStringList linhas = text::ReadAllLines(arquivo).value_or(QStringList());
    EXPECT_EQ(linhas.filter("|K200|"), (QStringList{"|K200|31122026|P001|81,00|0||", "|K200|31122026|P002|0,00|0||"}));
    EXPECT_EQ(verificaefd::Confere(arquivo, verificaefd::Arquivo::BlocoK), QStringList());
}

// December's Sintegra inventory made through its window on 04/01/2027: record 74 of P001 holds
// the 81 of 31/12/2026 (13 positions, three decimals), and P002, in stock only from January, is
// neither in 74 nor in 75.
TEST_F(EstoqueNaData, InventarioSintegraDeDezembroFeitoEmJaneiroPelaJanela)
{
    movimentos();
    inst.banco()->Execute("update empresa set uf = 'SP', cidade = ?, fone = '1133334444', rua = 'RUA UM', nr = '10', "
                          "bairro = 'CENTRO', cep = '01310100'",
                          {Q("SÃO PAULO")});
    CompraLancada(1, "FORNECEDOR", "902", "P002", 18, 10, 5, QDate(2027, 1, 4));
    frmEFD_7475 w;
    w.Load();
    w.txtdti->setDate({2026, 12, 1});
    w.txtdtf->setDate({2026, 12, 31});
    w.txtNome->setText("ana souza");
    w.txtFoneNOme->setText("011333344445");
    s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em "));
    w.Command1->click();
    s.verify();
    const QStringList l =
        text::ReadAllLines(inst.dados() + "Sintegra/12345678000195_122026.txt").value_or(QStringList());
    ASSERT_EQ(l.size(), 5);
    EXPECT_EQ(l[2].left(24), "7420261231P001          ");
    EXPECT_EQ(l[2].mid(24, 13), "0000000081000");
    EXPECT_EQ(l[3].left(2) + l[3].mid(18, 14).trimmed(), "75P001");
}

}  // namespace
