// The stock the fiscal files declare "at" a date, made after the next month's movements: block
// K's K200 on DT_EST and Sintegra's inventory record 74 take the stock at the end of the period's
// last day, from the register's stock now less what the documents dated after it moved.
#include "efd_fixture.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/bloco_k.h"
#include "fiscalfiles/estoque_na_data.h"
#include "fiscalfiles/frmEFD_7475.h"
#include "fiscalfiles/frmSpedBlocoK.h"
#include "fiscalfiles/sintegra.h"
#include "fiscalfiles/verificador_efd.h"
#include "invoice/item_nota.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "platform/clock.h"
#include "purchases/entrada_nota.h"
#include "purchases/frmentrada.h"
#include "platform/text.h"
#include "support/compra_lancada.h"
#include "support/dialog_script.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRegularExpression>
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
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::BlocoK, arquivo), QStringList());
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

// A supplier's invoice of one item of the product, moving stock, as the purchase entry saves it:
// issued by the supplier on emissao ("Dt Emissão"), entered on lancamento ("Dt.Lançamento").
void Compra(const QString& codigo, const QString& nrnf, const QDate& emissao, const QDate& lancamento, double qtde)
{
    compras::ItemEntrada e;
    e.cfop = e.cfopro = e.cfopnf = "1102";
    e.cdfor = 1;
    e.nmfor = "FORNECEDOR";
    e.nrnf = nrnf;
    e.serie = "1";
    e.dte = e.dts = emissao;
    e.dtl = lancamento;
    e.cdbarra = codigo;
    e.dspro = codigo;
    e.un = "KG";
    e.qtde = qtde;
    e.vru = 5;
    e.vrt = 5 * qtde;
    e.movimenta = "1 - Sim";
    compras::GravaItemEntrada(e);
}

// A purchase is in stock from the day it was entered, not from the day its supplier issued it:
// each product held 170,25 before its one purchase; December's K200 and Sintegra's record 74
// take it into the stock of 31/12/2026 only when it was entered by then. A row kept from before
// the entry date was written (none, or an empty text) counts from its issue date.
TEST_F(EstoqueNaData, UmaCompraEntraNoEstoqueNoDiaDoLancamento)
{
    const QDate dia(2026, 12, 31);
    const struct {
        const char* codigo;
        QDate emissao, lancamento;
        double qtde;
        const char* semLancamento;  // the entry date left out of the row: null, or an empty text
        const char* k200;
        double registro74;
    } casos[] = {
        // Issued in December, entered on 04/01: January's purchase.
        {"E01", {2026, 12, 29}, {2027, 1, 4}, 30, nullptr, "170,25", 170.25},
        // Entered on the period's last day, on the first day after it.
        {"E02", {2026, 12, 29}, {2026, 12, 31}, 30, nullptr, "200,25", 200.25},
        {"E03", {2026, 12, 31}, {2027, 1, 1}, 0.75, nullptr, "170,25", 170.25},
        // Both dates before the day (the largest quantity), both after it (the smallest).
        {"E04", {2026, 12, 1}, {2026, 12, 1}, 99999.999, nullptr, "100170,25", 100170.249},
        {"E05", {2027, 1, 4}, {2027, 1, 4}, 0.001, nullptr, "170,25", 170.25},
        // Rows without an entry date: their issue date, before the day and after it.
        {"E06", {2026, 12, 29}, {2027, 1, 4}, 30, "null", "200,25", 200.25},
        {"E07", {2027, 1, 2}, {2026, 12, 30}, 12.5, "''", "170,25", 170.25},
    };
    for (const auto& c : casos) {
        inst.insere("produtos", {{"cdbarra", c.codigo}, {"dspro", c.codigo}, {"un", "KG"}, {"ncm", "73182200"},
                                 {"qtde", 170.25}});
        Compra(c.codigo, c.codigo, c.emissao, c.lancamento, c.qtde);
        if (c.semLancamento)
            inst.banco()->Execute(QString("update entrada set dtl = %1 where nrnf = ?").arg(c.semLancamento),
                                  {c.codigo});
    }
    blocok::Cabecalho cab{"0 - Original", "A - Perfil A", "1 - Outros", QDate(2026, 12, 1), dia,
                          "EMPRESA", "12345678000195", "SP", "110042490114", "3550308"};
    const QStringList l = blocok::Linhas(*inst.banco(), cab);
    const estoquedata::EstoqueNaData dezembro(*inst.banco(), dia);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(l.filter(QString("|%1|").arg(c.codigo)),
                  QStringList{QString("|K200|31122026|%1|%2|0||").arg(c.codigo, c.k200)});
        const QVariant agora = inst.banco()->Scalar("select qtde from produtos where cdbarra = ?", {c.codigo});
        EXPECT_NEAR(agora.toDouble(), 170.25 + c.qtde, 1e-9);
        const auto q = sintegra::EmEstoque(dezembro, c.codigo, agora);
        ASSERT_TRUE(q.has_value());
        EXPECT_NEAR(*q, c.registro74, 0.0005);
    }
}

// An invoice begun on 02/01/2027 (its number taken, its header saved, 3 units of P001 keyed),
// then its number voided: the voiding gave its stock back, so it moved none, and the stock of
// 31/12/2026 is the 80 the register holds.
TEST_F(EstoqueNaData, NotaIniciadaDepoisDoPeriodoEInutilizadaNaoMoveEstoque)
{
    inst.banco()->Execute("update produtos set qtde = 80 where cdbarra = 'P001'");
    relogio.Set(QDateTime(QDate(2027, 1, 2), QTime(10, 0)));
    const auto b = inst.banco();
    saida::NovoNumero n;
    n.serie = "1";
    n.dte = clk::Date();
    n.hora = clk::Time();
    n.nmcli = "Iniciada...Emitindo...";
    n.operador = "MARIA";
    n.tipo = "NOTA FISCAL ELETRONICA";
    const QString numero = QString::number(nfe::estado::AbreNumero(b, n));
    ASSERT_EQ(nfe::estado::RegistraDigitacao(b, "1", numero), "");
    b->Execute("update nf_dados set dte = '2027-01-02', dts = '2027-01-02', tipop = '0' where serie = '1' and nfnr = ?",
               {numero});
    item(numero, "0", 3);
    ASSERT_DOUBLE_EQ(estoque(), 77);
    relogio.Set(QDateTime(QDate(2027, 1, 3), QTime(9, 0)));
    ASSERT_EQ(nfe::inut::Registra(b, "1", numero, clk::Date()), "");
    ASSERT_EQ(b->Scalar("select ok from nf_dados where serie = '1' and nfnr = ?", {numero}).toString(), "I");
    ASSERT_DOUBLE_EQ(estoque(), 80);

    relogio.Set(QDateTime(QDate(2027, 1, 5), QTime(9, 0)));
    blocok::Cabecalho cab{"0 - Original", "A - Perfil A", "1 - Outros", QDate(2026, 12, 1), QDate(2026, 12, 31),
                          "EMPRESA", "12345678000195", "SP", "110042490114", "3550308"};
    EXPECT_EQ(blocok::Linhas(*b, cab).filter("|P001|"), QStringList{"|K200|31122026|P001|80,00|0||"});
    EXPECT_EQ(sintegra::EmEstoque(estoquedata::EstoqueNaData(*b, {2026, 12, 31}), "P001", 80.0), 80.0);
}

// "Lançamento de notas de entrada" on 04/01/2027: 30 kg of P002 issued on 29/12/2026, entered
// that day. December's Sintegra inventory made through its window on 05/01/2027, and again on
// 01/02/2027 after a January sale: record 74 holds the 170,25 of 31/12/2026 both times.
TEST_F(EstoqueNaData, CompraLancadaEmJaneiroForaDoInventarioDeDezembroPelasJanelas)
{
    inst.banco()->Execute("update empresa set uf = 'SP', cidade = ?, fone = '1133334444', rua = 'RUA UM', nr = '10', "
                          "bairro = 'CENTRO', cep = '01310100'",
                          {Q("SÃO PAULO")});
    inst.banco()->Execute("update produtos set qtde = 170.25, custo = 5 where cdbarra = 'P002'");
    inst.insere("clientes", {{"cdcli", 7}, {"tipo", "F"}, {"nmcli", "DISTRIBUIDORA"}, {"cpf", "11.222.333/0001-81"},
                             {"cidade", "SAO PAULO"}, {"uf", "SP"}});
    inst.insere("cfops2", {{"cfop", "1102"}, {"natop", "COMPRA"}, {"tipo", "1 - Entrada"}, {"movimenta", "1 - Sim"}});
    {
        frmentrada e;
        ASSERT_TRUE(e.Load());
        for (int i = 0; i < e.txtcdfor->count(); ++i)
            if (compras::CodigoDaEntrada(e.txtcdfor->itemText(i)) == "7") {
                e.txtcdfor->setCurrentIndex(i);
                emit e.txtcdfor->activated(i);
            }
        e.txtnfnr->setText("4567");
        e.txtSerie->setText("1");
        e.txtSerie_LostFocus();
        EXPECT_EQ(e.txtdtl->date(), QDate(2027, 1, 4));
        e.txtdte->setDate({2026, 12, 29});
        e.txtdts->setDate({2026, 12, 29});
        e.txtcfop->setText("1102");
        e.txtCdPro->setText("P002");
        e.txtQtde->setText("30");
        e.txtvru->setText("5");
        e.txtvru_LostFocus();
        e.Command1->click();
    }
    ASSERT_DOUBLE_EQ(inst.banco()->Scalar("select qtde from produtos where cdbarra = 'P002'").toDouble(), 200.25);
    ASSERT_EQ(inst.banco()->Scalar("select dte || ' ' || dtl from entrada").toString(), "2026-12-29 2027-01-04");

    auto inventario = [&](bool deNovo) {
        frmEFD_7475 w;
        w.Load();
        w.txtdti->setDate({2026, 12, 1});
        w.txtdtf->setDate({2026, 12, 31});
        w.txtNome->setText("ana souza");
        w.txtFoneNOme->setText("011333344445");
        // Made again, over the first one.
        if (deNovo)
            s.expectMsg(Q("Já existe um arquivo dessa competência --> 12 / 2026"), dlg::vbYes);
        s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em "));
        w.Command1->click();
        s.verify();
        const QStringList l =
            text::ReadAllLines(inst.dados() + "Sintegra/12345678000195_122026.txt").value_or(QStringList());
        const QStringList r74 = l.filter(QRegularExpression("^74"));
        EXPECT_EQ(r74.size(), 1);
        return r74.value(0).left(24) + "|" + r74.value(0).mid(24, 13);
    };
    relogio.Set(QDateTime(QDate(2027, 1, 5), QTime(9, 0)));
    EXPECT_EQ(inventario(false), "7420261231P002          |0000000170250");
    relogio.Set(QDateTime(QDate(2027, 1, 20), QTime(9, 0)));
    saida::ItemNovo i;
    i.serie = "1";
    i.nfnr = "20";
    i.codigo = "P002";
    i.variacao = saida::VariacaoEstoque("0", 5);
    i.preenche = [](db::Recordset& rs) {
        rs["cdbarra"] = "P002";
        rs["un"] = "KG";
        rs["qtde"] = 5;
        rs["qtum"] = 1;
        rs["movest"] = "1 - Sim";
        rs["tipop"] = "0";
        rs["cfop"] = "5102";
        rs["vru"] = 10;
        rs["vrt"] = 50;
    };
    saida::GravaItemProduto(i);
    inst.nota({{"nfnr", "20"}, {"dte", "2027-01-20"}, {"dts", "2027-01-20"}});
    relogio.Set(QDateTime(QDate(2027, 2, 1), QTime(9, 0)));
    EXPECT_EQ(inventario(true), "7420261231P002          |0000000170250");
}

}  // namespace
