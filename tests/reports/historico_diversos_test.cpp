// The incoming-invoice history, the monophasic sales report with the coupon program's
// database, the invoices by plate and their paged report files, and the search by a word of
// the items, each as routine and as the window a clerk drives.
#include "historico3_fixture.h"

#include "output/frmgerapdfp.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "registers/gradeproduto.h"
#include "reports/frmHistoricoNfePlaca.h"
#include "reports/frmRel_Monofasico.h"
#include "reports/frmhistoriconfe.h"
#include "reports/frmhistoriconfs.h"
#include "reports/historico_diversos.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Checks the report routines against whole expected texts, then drives their windows and reads
// back the files they print. The set-up adds incoming entries to the fixture's invoices, and a
// test adds what else it needs: monophasic codes and coupons, or plates. In the window tests the
// expected messages and dialogs are queued before the click that raises them. Some indexes depend
// on one another: the rows of a list match the entries returned beside it, and a printed file
// holds the list after a fixed number of heading lines.
class HistoricoDiversos : public Historico3Fixture {
protected:
    void SetUp() override
    {
        Historico3Fixture::SetUp();
        janelas::Reinicia();
        // The two descriptions feed the CFOP choices, listed as "1102|COMPRA"; the part before the
        // bar is the code to filter by.
        banco->Execute("insert into cfops2 (cfop, natop) values ('1403', 'COMPRA ST'), ('1102', 'COMPRA')");
        // Entry 1234567 has two CFOPs; its number is wider than its field.
        entrada("1234567", "1", 40, "2024-03-05", "1102", 100);
        // Second item of the same entry: 100 + 50,25 make the 150,25 that the listing shows on a
        // single row.
        entrada("1234567", "1", 40, "2024-03-05", "1403", 50.25);
        entrada("55", "2", 41, "2024-03-31", "1102", 10);
        // One day past March and with a large value, so a period that ran over its end would show
        // in the totals.
        entrada("56", "2", 41, "2024-04-01", "1102", 999);
    }
    // The supplier's code and name are selected from clientes, so a cdfor that is not registered
    // there inserts no row and raises no error. cdfor goes last among the values because it fills
    // the where clause.
    void entrada(const QString& nrnf, const QString& serie, int cdfor, const QString& dte, const QString& cfop,
                 double vrt)
    {
        banco->Execute("insert into entrada (nrnf, serie, cdfor, nmfor, dte, cfop, vrt, cdpro, dspro) select ?, ?, cdcli,"
                       " nmcli, ?, ?, ?, 1, 'PECA' from clientes where cdcli = ?",
                       {nrnf, serie, dte, cfop, vrt, cdfor});
    }
    // Number and supplier are cut as well as padded, to 9 and 35 characters. Date and CFOP are
    // taken as given, so callers must pass them at their full 10 and 4 characters. A row is 78
    // characters long, like the heading.
    static QString linhaEntrada(const QString& nf, const QString& s, const QString& d, const QString& cfop,
                                const QString& emitente, const QString& tl)
    {
        // The whole number, as the entry's item view looks it up.
        return nf.leftJustified(9, u' ', true) + "|" + s.leftJustified(3) + "|" + d + "|" + cfop + "|" +
               emitente.leftJustified(35, u' ', true) + "|" + tl.rightJustified(12);
    }
    static QStringList itens(QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
};

TEST_F(HistoricoDiversos, EntriesOfThePeriodByFilter)
{
    const QString cab = QString::fromUtf8("N.F. No  |Ser|Emissão   |CFOP|Emitente                           |Vr Tl. N.F. ");
    // One row for two items: it shows CFOP 1403, the higher of the two, and the sum of both. The
    // supplier's code is filled with zeros to six digits.
    const QString a = linhaEntrada("1234567", "1", "05/03/2024", "1403", "000040-FORNECEDOR ALFA", "R$ 150,25");
    const QString b = linhaEntrada("55", "2", "31/03/2024", "1102", "000041-BETA FORNECEDORA", "R$ 10,00");
    // Wraps the rows in the fixed parts of the listing, heading and dashes above, underscores and
    // total below, so each case states just its rows and its total.
    auto com = [&](QStringList meio, const QString& total) {
        return QStringList{cab, QString(80, u'-')} + meio + QStringList{QString(80, u'_'), "Valor Total ....:" + total};
    };
    std::vector<histdiv::Entrada> entradas;
    EXPECT_EQ(histdiv::ListaEntradas(*banco, u'0', marco(), "", &entradas), com({a, b}, "R$ 160,25"));
    // The vector runs parallel to the text lines: two of heading, two entries, two of closing.
    // Index 2 is therefore the first entry, and the heading's slot holds a null number.
    ASSERT_EQ(entradas.size(), 6u);
    EXPECT_EQ(entradas[2].nrnf, "1234567");
    EXPECT_TRUE(entradas[0].nrnf.isNull());
    // With the CFOP filter the entry's total still covers every item.
    EXPECT_EQ(histdiv::ListaEntradas(*banco, u'1', marco(), "1403|COMPRA ST"), com({a}, "R$ 150,25"));
    // Ordered by name, which puts code 41 before 40. Each line holds the name in 50 characters,
    // the code in ten digits and the city, and the whole line is passed on as the supplier filter.
    const QStringList fornecedores = histdiv::ListaFornecedores(*banco);
    ASSERT_EQ(fornecedores.size(), 2);
    EXPECT_EQ(fornecedores[0], QString("BETA FORNECEDORA").leftJustified(50) + "|0000000041|AMERICANA");
    EXPECT_EQ(histdiv::ListaEntradas(*banco, u'2', marco(), fornecedores[0]), com({b}, "R$ 10,00"));
    // A period that ends before it starts gives the fixed lines and a zero total, not an error.
    EXPECT_EQ(histdiv::ListaEntradas(*banco, u'0', {QDate(2024, 3, 31), QDate(2024, 3, 1)}, ""), com({}, "R$ 0,00"));
    EXPECT_EQ(histdiv::ListaCfopsEntrada(*banco), QStringList({"1102|COMPRA", "1403|COMPRA ST"}));
    // Text that does not come from the supplier list yields no code. The window test below relies
    // on this to have a typed name refused.
    EXPECT_FALSE(histdiv::CodigoFornecedor("texto digitado"));
    EXPECT_EQ(histdiv::CodigoFornecedor(fornecedores[1]).value_or(0), 40);
}

TEST_F(HistoricoDiversos, EntryWindowListsShowsItemsAndPrints)
{
    DialogScript dialogs;
    dialogs.onModal<frmhistoriconfe>([&](frmhistoriconfe& w) {
        // No filter is chosen when the window opens, so the first click has to be refused with an
        // empty list.
        EXPECT_EQ(w.Combo1->currentIndex(), -1);
        EXPECT_FALSE(w.DBGrid1->isVisible());
        dialogs.expectMsg("Selecione um filtro!");
        w.Command1->click();
        EXPECT_EQ(w.List1->count(), 0);

        w.txtdti->setDate(QDate(2024, 3, 1));
        w.txtdtf->setDate(QDate(2024, 3, 31));
        w.Combo1->setCurrentIndex(2);
        EXPECT_EQ(w.Combo2->count(), 2);
        // Puts in the editable box a text that is none of the two suppliers offered.
        w.Combo2->setEditText("QUALQUER");
        dialogs.expectMsg("Selecione um fornecedor");
        w.Command1->click();

        w.Combo1->setCurrentIndex(0);
        // Going back to filter 0 empties the choices left by the supplier filter.
        EXPECT_EQ(w.Combo2->count(), 0);
        dialogs.expectMsg(QString::fromUtf8("Concluído!"));
        w.Command1->click();
        EXPECT_EQ(w.List1->count(), 6);
        // The heading names no entry; the cut number still finds its two items.
        w.List1->setCurrentRow(0);
        w.List1_DblClick();
        EXPECT_FALSE(w.DBGrid1->isVisible());
        // Row 2 comes after the two heading lines and is entry 1234567, as at index 2 of the
        // vector in the test above.
        w.List1->setCurrentRow(2);
        w.List1_DblClick();
        EXPECT_TRUE(w.DBGrid1->isVisible());
        EXPECT_EQ(w.DBGrid1->rowCount(), 2);
        // A double click on the item grid closes it again.
        w.DBGrid1_DblClick();
        EXPECT_FALSE(w.DBGrid1->isVisible());

        dialogs.onModal<frmgerapdfp>([](frmgerapdfp&) { return 0; });
        w.Command2->click();
        const auto linhas = text::ReadAllLines(inst.programa() + "relatorio.txt");
        EXPECT_TRUE(linhas.has_value());
        if (linhas) {
            EXPECT_EQ(linhas->at(3), QString::fromUtf8("HISTÓRIDO DE NOTA FISCAL DE ENTRADA"));
            EXPECT_EQ(linhas->at(4), "FILTRO.:0 = Nenhum - CONTEUDO.:");
            EXPECT_EQ(linhas->at(5), QString::fromUtf8("PERÍODO.:01/03/2024 31/03/2024"));
            // The list starts at index 7, after the heading lines, and is copied without change.
            EXPECT_EQ(linhas->mid(7), itens(w.List1));
        }
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmhistoriconfe"));
}

TEST_F(HistoricoDiversos, PagedReportsFillTheirPages)
{
    const QString arq = inst.programa() + "paginas.txt";
    struct Caso {
        // contador and the rows of a page add up to 55: 46 rows with 9, 45 with 10. A short page
        // is filled up, so an empty list still takes 9 + 46 + 2 = 57 lines. With 47 rows the
        // second page adds a form feed, nine heading lines, one row, 45 fillers and two footer
        // lines.
        int contador, linhas, total;  // lines written in all
        int formFeeds;
    } casos[] = {
        {9, 0, 9 + 46 + 2, 0},   {9, 46, 9 + 46 + 2, 0},   {9, 47, 57 + 1 + 9 + 1 + 45 + 2, 1},
        {10, 0, 9 + 45 + 2, 0},  {10, 45, 9 + 45 + 2, 0},  {10, 46, 56 + 1 + 9 + 1 + 44 + 2, 1},
    };
    const QStringList cab{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const Caso& c : casos) {
        QStringList linhas;
        for (int i = 0; i < c.linhas; ++i)
            linhas << QString("L%1").arg(i);
        ASSERT_TRUE(histnfs::EscrevePaginas(arq, cab, c.contador, {"___", "rodape"}, linhas, true));
        const QStringList lido = text::ReadAllLines(arq).value_or(QStringList());
        EXPECT_EQ(lido.size(), c.total) << c.contador << " " << c.linhas;
        // The form feed stands on a line of its own between pages, so one page has none.
        EXPECT_EQ(lido.count(QString(QChar(12))), c.formFeeds);
        EXPECT_EQ(lido.last(), "rodape");
    }
}

TEST_F(HistoricoDiversos, MonophasicSalesOnceUnderTheLongestCode)
{
    // The codes act as beginnings of an item's NCM. The empty one would match everything, so the
    // 22021000 item staying out of the listing shows that it is passed over.
    banco->Execute("insert into ncmMono (ncm) values ('2201'), ('22011000'), ('3303'), ('')");
    // Quantity, product and operation are fixed, and the description is made from the NCM, so each
    // expected row can be told from the others. The last argument turns the item into something
    // other than a sale.
    auto comNcm = [&](const QString& nfnr, const QString& ncm, double vrt, const QString& vda = "1") {
        Item i{nfnr, "900", 1, vrt, "0", vda};
        i.ncm = ncm;
        i.dspro = "AGUA " + ncm;
        item(i);
    };
    comNcm("2", "22011000", 10);   // both codes: listed once, under the longer
    comNcm("1", "22019000", 5.5);  // the shorter only
    comNcm("1", "33030010", 100);
    comNcm("1", "22021000", 1);    // no code
    comNcm("1", "22019900", 7, "0");  // not a sale
    comNcm("3", "22019000", 9);    // cancelled invoice

    const QString cupons = inst.root() + "sat/cfe.mdb";
    ASSERT_TRUE(fs::CreateFolder(inst.root() + "sat", true));
    // Of the four coupons just the first may count: the second has no key, the third is not marked
    // 'S' and the fourth is from April. Its item is worth 3 less 0,5, which is 2,50.
    db::Database::CreateFromSchema(
        cupons,
        "CREATE TABLE cfecab (cfenr TEXT, dte TEXT, nointerno INTEGER, ok TEXT, chave TEXT);"
        "CREATE TABLE cfeitem (nointerno INTEGER, ncm TEXT, cdpro TEXT, dspro TEXT, vrtl REAL, vrd REAL);"
        "INSERT INTO cfecab VALUES ('000123', '2024-03-02', 1, 'S', 'CFe3524'), ('000124', '2024-03-03', 2, 'S', ''),"
        " ('000125', '2024-03-04', 3, 'N', 'CFe35'), ('000126', '2024-04-04', 4, 'S', 'CFe35');"
        "INSERT INTO cfeitem VALUES (1, '22011000', '7', 'AGUA CUPOM', 3, 0.5), (2, '22011000', '7', 'X', 1, 0),"
        " (3, '22011000', '7', 'X', 1, 0), (4, '22011000', '7', 'X', 1, 0);");
    // 8, 12, 40 and 14 characters, a ten-character date and four bars make 88, the length of the
    // heading and of the closing rule.
    auto linha = [](const QString& ncm, const QString& v, const QString& pro, const QString& doc, const QString& d) {
        return ncm.leftJustified(8) + "|" + v.leftJustified(12) + "|" + pro.leftJustified(40) + "|" +
               doc.leftJustified(14) + "|" + d;
    };
    // The rows follow the registered codes, not the items' own NCMs: 22019000 falls under 2201 and
    // so comes before 22011000, which has its own longer code.
    const QStringList notas{linha("22019000", "R$ 5,50", "900 - AGUA 22019000", "1 - 1", "01/03/2024"),
                            linha("22011000", "R$ 10,00", "900 - AGUA 22011000", "1 - 2", "31/03/2024"),
                            linha("33030010", "R$ 100,00", "900 - AGUA 33030010", "1 - 1", "01/03/2024")};
    // A null coupon database lists the invoices alone: 5,50 + 10 + 100 = 115,50.
    EXPECT_EQ(histdiv::ListaMonofasico(*banco, nullptr, marco()),
              notas + QStringList({QString(88, u'-'), QString::fromUtf8("Total Faturado Monofásico.:R$ 115,50")}));
    auto cfe = db::OpenSource(cupons);
    // Coupon rows come after the invoice rows and raise the total by 2,50, to 118,00. They carry
    // the coupon's number where an invoice shows series and number.
    EXPECT_EQ(histdiv::ListaMonofasico(*banco, cfe.get(), marco()),
              notas + QStringList({linha("22011000", "R$ 2,50", "7 - AGUA CUPOM", "000123", "02/03/2024"),
                                   QString(88, u'-'), QString::fromUtf8("Total Faturado Monofásico.:R$ 118,00")}));
    // The month has no leading zero and the day plays no part, so reports of the same month share
    // a file name.
    EXPECT_EQ(histdiv::NomeMonofasico(QDate(2024, 3, 9), ".txt"), "Fat_Mono_32024.txt");
    EXPECT_EQ(histdiv::CabecalhoMonofasico().size(), 88);

    // The window with the coupon program set up: it reads the last line of CaminhoSAT.txt.
    inst.escreveDados("CaminhoSAT.txt", {"c:\\antigo", "  " + inst.root() + "sat  "});
    Var.UsuarioLogado = "MARIA";
    DialogScript dialogs;
    dialogs.onModal<frmRel_Monofasico>([&](frmRel_Monofasico& w) {
        EXPECT_EQ(w.UsaCupons, "S");
        EXPECT_EQ(w.txtdti->date(), QDate(2024, 4, 1));
        EXPECT_EQ(w.lblTit->text(), histdiv::CabecalhoMonofasico());
        w.txtdti->setDate(QDate(2024, 3, 1));
        w.txtdtf->setDate(QDate(2024, 3, 31));
        dialogs.expectMsg(QString::fromUtf8("Concluído!"));
        w.Command1->click();
        // Three invoice rows, one coupon row, the rule and the total.
        EXPECT_EQ(w.List1->count(), 6);
        EXPECT_TRUE(w.Command1->isEnabled());
        dialogs.onModal<frmgerapdfp>([&](frmgerapdfp&) {
            // Named after the period, March, while the fixture's clock stands in April.
            EXPECT_EQ(Var.CaminhoArquivoSaida, inst.programa() + "Fat_Mono_32024.pdf");
            return 0;
        });
        w.Command2->click();
        const QStringList lido = text::ReadAllLines(inst.programa() + "Fat_Mono_32024.txt").value_or(QStringList());
        // One page of the layout with 46 rows: the six lines of the list and 40 fillers between
        // heading and footer.
        EXPECT_EQ(lido.size(), 9 + 46 + 2);
        if (lido.size() > 9) {
            EXPECT_EQ(lido[3], "MARIA 02/04/2024 10:20:30");
            EXPECT_EQ(lido[5], QString::fromUtf8("RESUMO DO FATURAMENTO MONOFÁSICO - PERÍODO.:01/03/2024 31/03/2024"));
            EXPECT_EQ(lido[9], itens(w.List1).first());
        }
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmRel_Monofasico"));
}

TEST_F(HistoricoDiversos, MonophasicWindowWithoutItsCouponDatabase)
{
    inst.escreveDados("CaminhoSAT.txt", {inst.root() + "nada"});
    DialogScript dialogs;
    dialogs.expectMsg("--- ERRO --- ARQUIVO NAO ENCONTRADO --> " + inst.root() + "nada\\cfe.mdb");
    // Built directly and loaded by hand, so the error is checked without a modal handler.
    frmRel_Monofasico w;
    w.Load();
    // With the button off, no report can be started that would leave out the coupons.
    EXPECT_FALSE(w.Command1->isEnabled());
    // The working window shows the report heading in this label; the unchanged text shows that
    // Load stopped before setting it.
    EXPECT_EQ(w.lblTit->text(), "Label2");
}

TEST_F(HistoricoDiversos, InvoicesByPlate)
{
    banco->Execute("update nf_dados set placa = 'ABC1234', tipofrete = '0-Emitente', VRFRETE = 150.5 where nfnr = '1'");
    // Carries a trailer plate as well, so this invoice is found by either kind of search.
    banco->Execute("update nf_dados set placa = 'ABC1234', placareb = 'REB0001', VRFRETE = 1234567.8 where nfnr = '2'");
    banco->Execute("update nf_dados set placa = 'ABC1234' where nfnr = '3'");  // cancelled
    banco->Execute("update nf_dados set placa = 'abc1234' where nfnr = '6'");  // another case
    const QString um = "01/03/24|001/0000000001|0-Emitente|  150,50|" + QString("CLIENTE TESTE").leftJustified(46);
    // The freight value outgrows its eight characters and is not cut: this row is 92 long where
    // the one above is 90.
    const QString dois = "31/03/24|001/0000000002|          |1234567,80|" + QString("CLIENTE TESTE").leftJustified(46);
    const QString tracos(91, u'-');
    EXPECT_EQ(um.size(), 90);
    // false searches the vehicle's plate and true the trailer's. Invoice 3 is cancelled and
    // invoice 6 keeps its plate in small letters, so neither is counted.
    EXPECT_EQ(histdiv::ListaPlaca(*banco, false, "ABC1234", marco()),
              QStringList({um, dois, tracos, "Quantidade: 2"}));
    EXPECT_EQ(histdiv::ListaPlaca(*banco, true, "REB0001", marco()), QStringList({dois, tracos, "Quantidade: 1"}));
    EXPECT_EQ(histdiv::ListaPlaca(*banco, false, "ABC1234' or '1'='1", marco()),
              QStringList({tracos, "Quantidade: 0"}));
    // A blank plate finds none of the invoices kept without one (every other invoice here).
    banco->Execute("update nf_dados set placa = coalesce(placa, ''), placareb = coalesce(placareb, '')");
    // The update above turned missing plates into empty texts, which a plain comparison with an
    // empty plate would match. The three spaces cover a plate that is blank without being empty.
    for (const char* semPlaca : {"", "   "}) {
        EXPECT_EQ(histdiv::ListaPlaca(*banco, false, semPlaca, marco()), QStringList({tracos, "Quantidade: 0"}));
        EXPECT_EQ(histdiv::ListaPlaca(*banco, true, semPlaca, marco()), QStringList({tracos, "Quantidade: 0"}));
    }

    DialogScript dialogs;
    dialogs.onModal<frmHistoricoNfePlaca>([&](frmHistoricoNfePlaca& w) {
        EXPECT_EQ(w.txtdti->date(), QDate(2024, 4, 1));
        EXPECT_EQ(w.cboVeic->currentText(), QString::fromUtf8("0 - Veículos"));
        EXPECT_EQ(w.lblTit->text().size(), 90);
        // Letters typed become capitals.
        w.txtPlaca->setFocus();
        // Sent as keystrokes, to go through the same path as a clerk's typing. The capitals matter
        // because the search tells small letters from large ones.
        qtenv::keyClicks(w.txtPlaca, "abc1234");
        EXPECT_EQ(w.txtPlaca->text(), "ABC1234");
        w.txtdti->setDate(QDate(2024, 3, 1));
        w.txtdtf->setDate(QDate(2024, 3, 31));
        dialogs.expectMsg(QString::fromUtf8("Concluído!"));
        w.Gerar->click();
        EXPECT_EQ(itens(w.List1), QStringList({um, dois, tracos, "Quantidade: 2"}));
        dialogs.onModal<frmgerapdfp>([&](frmgerapdfp&) {
            EXPECT_EQ(Var.CaminhoArquivo, inst.programa() + "HistPlaca.txt");
            return 0;
        });
        w.Command2->click();
        const QStringList lido = text::ReadAllLines(inst.programa() + "HistPlaca.txt").value_or(QStringList());
        // The layout with 45 rows to a page. The four lines of the list take indexes 9 to 12, so
        // 13 is the first filler and is blank.
        EXPECT_EQ(lido.size(), 9 + 45 + 2);
        if (lido.size() > 9) {
            EXPECT_EQ(lido[3], QString::fromUtf8("HISTÓRIDO DE EMISSÃO DE NOTA FISCAL POR PLACA"));
            EXPECT_EQ(lido[4], QString::fromUtf8("FILTRO.:0 - Veículos - PLACA.:ABC1234"));
            EXPECT_EQ(lido[9], um);
            EXPECT_EQ(lido[13], "");
            EXPECT_EQ(lido.last().left(20), "Tarvonel Diduzezuvuv");
        }
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmHistoricoNfePlaca"));
}

TEST_F(HistoricoDiversos, IssuedHistoryFilterCOpensTheMonophasicReport)
{
    DialogScript dialogs;
    // Counts the openings, because the checks in the handler would be skipped without a failure if
    // the report never opened.
    int abertas = 0;
    dialogs.onModal<frmRel_Monofasico>([&](frmRel_Monofasico& w) {
        ++abertas;
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Resumo do Faturamento Monofásico"));
        // This test writes no CaminhoSAT.txt, so the report runs on invoices alone.
        EXPECT_EQ(w.UsaCupons, "N");
        return 0;
    });
    // Shown without a modal loop, so the test itself goes on to choose the filter and click.
    frmhistoriconfs h;
    h.show();
    // Finds the filter by its letter instead of its position, so the test holds if the order of
    // the filters changes.
    for (int i = 0; i < h.Combo1->count(); ++i)
        if (h.Combo1->itemText(i).startsWith(u'C'))
            h.Combo1->setCurrentIndex(i);
    h.Command1->click();
    EXPECT_EQ(abertas, 1);
}
