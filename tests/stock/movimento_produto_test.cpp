// The product history listings over a small month of invoices and purchase entries: each
// listing against its golden file, the state letters the NF-e listings bring in line, and the
// best-seller ranking's sums and boundaries.
#include "support/desfecho_nfe.h"
#include "estoque_golden.h"

#include "platform/clock.h"
#include "stock/movimento_produto.h"
#include "support/temp_install.h"
#include "support/texto.h"

class MovimentoProduto : public ::testing::Test {
protected:
    TempInstall inst;
    db::DatabasePtr dados = inst.banco();
    clk::TestClock relogio{QDateTime(QDate(2024, 4, 2), QTime(10, 20, 30))};

    struct ItemMov {
        QString cdbarra;
        double qtde;
        double vru;
        QString movest = QString::fromUtf8("1 - Sim");
        QString vda = "1";
        QString tipop = "0";
        QString tipoprod = "P";
        QString ok = "S";        // the item's own letter, before the listings align it
        QString dte = QString(); // the header's date when empty
    };

    void nota(const QString& nfnr, const QString& dte, const QString& ok, const QString& nmcli,
              const std::vector<ItemMov>& itens, bool comCabecalho = true)
    {
        if (comCabecalho) {
            const auto estado = desfecho_nfe::ColunasDoEstado(ok);
            dados->Execute("insert into nf_dados (serie, nfnr, dte, ok, processada, st, nmcli) values ('1', ?, ?, ?, ?, ?, ?)",
                           {nfnr, dte, ok, estado.processada, estado.st, nmcli});
        }
        int nr = 0;
        for (const ItemMov& i : itens)
            dados->Execute("insert into nf_corpo (serie, nfnr, NrItemNF, tipoprod, tipop, cdbarra, dspro, ncm, origem,"
                           " st, cfop, dte, qtde, vru, vrt, movest, vda, ok) values ('1', ?, ?, ?, ?, ?, ?, '22021000',"
                           " '0', '00', ?, ?, ?, ?, ?, ?, ?, ?)",
                           {nfnr, ++nr, i.tipoprod, i.tipop, i.cdbarra, QStringLiteral("ITEM ") + i.cdbarra,
                            i.tipop == "0" ? QStringLiteral("5102") : QStringLiteral("1202"),
                            i.dte.isEmpty() ? dte : i.dte, i.qtde, i.vru, i.qtde * i.vru, i.movest, i.vda, i.ok});
    }

    void SetUp() override
    {
        const QString sim = QString::fromUtf8("1 - Sim"), nao = QString::fromUtf8("0 - Não");
        dados->Execute("insert into produtos (cdbarra, dspro, un) values ('A', 'AGUA MINERAL', 'UN'),"
                       " ('12345678901234', 'CODIGO DE QUATORZE', 'CX'), ('B', 'BOLACHA', 'PC')");
        nota("101", "2024-03-01", "S", "ALFA COMERCIO LTDA", {{"A", 2, 10}, {"B", 1, 3.33, nao}});
        nota("102", "2024-03-31", "S", "BETA MERCADO", {{"A", 3, 12.5}, {"12345678901234", 1, 7}});
        // Outside the period, cancelled (its items still say "S" until aligned), not a sale.
        nota("100", "2024-02-29", "S", "FORA ANTES", {{"A", 50, 1}});
        nota("103", "2024-04-01", "S", "FORA DEPOIS", {{"A", 60, 1}});
        nota("104", "2024-03-10", "C", "CANCELADA", {{"A", 70, 1}});
        ItemMov remessa{"B", 4, 2, nao, "0"};
        ItemMov umChar{"A", 5, 1, "1", "1"};
        ItemMov servico{"A", 9, 1};
        servico.tipoprod = "S";
        nota("1234567", "2024-03-15", "S", "GAMA INDUSTRIA E COMERCIO DE PRODUTOS ALIMENTICIOS LTDA",
             {remessa, umChar, servico});
        // An incoming invoice and an item whose header is missing.
        ItemMov devolucao{"A", 1.5, 10, sim, "0", "1"};
        nota("105", "2024-03-20", "S", "ALFA COMERCIO LTDA", {devolucao});
        nota("106", "2024-03-21", "S", "", {{"A", 8, 1}}, false);
        // Header inside the period, item dated outside it (a row of an earlier release, not kept in
        // step with its invoice): the listings show and count it by the invoice's day.
        ItemMov tardio{"B", 2, 1};
        tardio.dte = "2024-04-05";
        nota("107", "2024-03-25", "S", "DELTA", {tardio});
        // A product sold but no longer registered.
        nota("108", "2024-03-05", "S", "BETA MERCADO", {{"APAGADO", 4, 2.5}});

        dados->Execute("insert into entrada (nrnf, serie, dte, cfop, movimenta, qtde, vru, vrt, nmfor, cdbarra, ok)"
                       " values ('9001', '1', '2024-03-01', '1102', ?, 10, 1.5, 15, 'FORNECEDOR UM', 'A', 'S'),"
                       " ('9002', '1', '2024-03-31', '1910', ?, 2, 0, 0, 'FORNECEDOR DOIS', 'A', 'S'),"
                       " ('9003', '1', '2024-03-15', '1102', ?, 5, 1, 5, 'PENDENTE', 'A', 'N'),"
                       " ('9004', '1', '2024-04-01', '1102', ?, 5, 1, 5, 'FORA', 'A', 'S'),"
                       " ('9005', '1', '2024-03-16', '1102', ' ', 7, 1, 7, 'SEM CHAVE', 'A', 'S')",
                       {sim, nao, sim, sim});
    }

    static histnfs::Periodo marco() { return {QDate(2024, 3, 1), QDate(2024, 3, 31)}; }
};

TEST_F(MovimentoProduto, ListagensContraOsArquivos)
{
    auto& d = *dados;
    EstoqueConfereGolden("compras_A", movprod::ListaCompras(d, "A", marco()), inst.programa());
    EstoqueConfereGolden("saidas_A", movprod::ListaSaidasNfe(d, "A", marco()), inst.programa());
    EstoqueConfereGolden("saidas_B", movprod::ListaSaidasNfe(d, "B", marco()), inst.programa());
    EstoqueConfereGolden("entradas_A", movprod::ListaEntradasNfe(d, "A", marco()), inst.programa());
    EstoqueConfereGolden("detalhada_todos", movprod::ListaNfeDetalhada(d, "  ", marco()), inst.programa());
    EstoqueConfereGolden("detalhada_B", movprod::ListaNfeDetalhada(d, "B", marco()), inst.programa());
    EstoqueConfereGolden("mais_vendidos", movprod::ResumoTotalVendido(d, d, marco()), inst.programa());
}

TEST_F(MovimentoProduto, SomasDasListagensDeMovimento)
{
    // 2 + 3 + 8 moving stock in the period, and the 5 order billing stored as the
    // one-character switch "1": the switch is read by its first character.
    const QStringList s = movprod::ListaSaidasNfe(*dados, "A", marco());
    EXPECT_EQ(s.mid(s.size() - 3),
              (QStringList{"SubTotal M.E.=Sim.:18", QString::fromUtf8("SubTotal M.E.=Não.:0"), "Total.............:18"}));
    // 10 "Sim"; 2 "Não" and 7 under the blank switch, which moved nothing either.
    const QStringList c = movprod::ListaCompras(*dados, "A", marco());
    EXPECT_EQ(c.mid(c.size() - 3),
              (QStringList{"SubTotal M.E.=Sim.:10", QString::fromUtf8("SubTotal M.E.=Não.:9"), "Total.............:19"}));
    // A code that matches nothing, and a trailing blank that is kept.
    for (const QString& codigo : {QString("Z"), QString("A ")}) {
        const QStringList v = movprod::ListaSaidasNfe(*dados, codigo, marco());
        EXPECT_EQ(v.size(), 6) << codigo.toStdString();
        EXPECT_EQ(v.last(), "Total.............:0");
    }
}

TEST_F(MovimentoProduto, SaidasAlinhamASituacaoDosItens)
{
    EXPECT_EQ(dados->Scalar("select ok from nf_corpo where nfnr = '104'").toString(), "S");
    movprod::ListaSaidasNfe(*dados, "A", marco());
    EXPECT_EQ(dados->Scalar("select ok from nf_corpo where nfnr = '104'").toString(), "C");
    // An item without a header keeps its own letter.
    EXPECT_EQ(dados->Scalar("select ok from nf_corpo where nfnr = '106'").toString(), "S");
    // The detailed listing filters on the header, without aligning anything.
    dados->Execute("update nf_corpo set ok = 'S' where nfnr = '104'");
    movprod::ListaNfeDetalhada(*dados, "", marco());
    EXPECT_EQ(dados->Scalar("select ok from nf_corpo where nfnr = '104'").toString(), "S");
}

TEST_F(MovimentoProduto, RankingSomaPorCodigo)
{
    const QStringList r = movprod::ResumoTotalVendido(*dados, *dados, marco());
    ASSERT_GE(r.size(), 3);
    // 2 x 10,00 + 3 x 12,50 over both ends of the period, the one-character switch item and the
    // service item (products and services alike).
    EXPECT_EQ(r[2], "A            |AGUA MINERAL                            |UN |          19|       71,50");
    EXPECT_TRUE(r.contains("1234567890123|CODIGO DE QUATORZE                      |CX |           1|        7,00"));
    EXPECT_TRUE(r.contains("APAGADO      |                                        |   |           4|       10,00"));
    // No sales in the period: the heading, two rules and zero totals.
    const QStringList vazio = movprod::ResumoTotalVendido(*dados, *dados, {QDate(2023, 1, 1), QDate(2023, 1, 31)});
    ASSERT_EQ(vazio.size(), 4);
    EXPECT_EQ(vazio[3], "SubTotal..........:0 Valor Total.:R$ 0,00");
}
