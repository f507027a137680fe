// Every history listing that shows what an invoice billed gives the invoice's own total: the
// total the totals routine computes from the stored items, which the window stores as vrnf. A
// service's ISS rate is no money, the FCP on the ST is the buyer's, an item out of the total
// adds nothing, an import from abroad carries its ICMS and import tax; the goods column holds
// the goods alone.
#include "invoice/totais_nota.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/vb.h"
#include "reports/historico_cliente.h"
#include "reports/historico_nfs.h"
#include "support/desfecho_nfe.h"
#include "support/temp_install.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class HistoricoValorNota : public ::testing::Test {
protected:
    struct Item {
        QString tipoprod = "P";
        QString cfop = "5102";
        double qtde = 1, vrt = 0;
        QVariantMap extra;  // the other stored columns (vricmsst, vfcpst, iss, vriss, cf, ...)
    };

    void SetUp() override
    {
        banco = inst.banco();
        banco->Execute("insert into clientes (cdcli, tipo, nmcli, cpf, cidade, uf) values "
                       "(1, 'C', 'ALFA COMERCIO LTDA', '11.111.111/0001-11', 'CAMPINAS', 'SP')");
        for (const char* c : {"5102", "5405", "5933", "3102"})
            banco->Execute("insert into cfops (cfop, natop, tipo) values (?, 'OPERACAO', '0 - Saída')", {c});
    }

    // An authorised invoice of the items, its totals stored as the window stores them: computed
    // by the totals routine from the stored rows.
    QString nota(const QString& nfnr, const std::vector<Item>& itens, const QString& uf = "SP",
                 double impostoImportacao = 0)
    {
        const auto estado = desfecho_nfe::ColunasDoEstado("S");
        banco->Execute("insert into nf_dados (nfnr, serie, dte, ok, processada, st, cdcli, nmcli, cpf, uf, cfop1)"
                       " values (?, '1', '2024-03-10', 'S', ?, ?, 1, 'ALFA COMERCIO LTDA', '11.111.111/0001-11', ?,"
                       " ?)",
                       {nfnr, estado.processada, estado.st, uf, itens.front().cfop});
        int n = 0;
        for (const Item& it : itens) {
            QVariantMap c = {{"nfnr", nfnr}, {"serie", "1"}, {"tipoprod", it.tipoprod}, {"cfop", it.cfop},
                             {"cdbarra", QString("C%1").arg(n + 1)}, {"dspro", "ITEM"}, {"cf", "1 - SIM"},
                             {"qtde", it.qtde}, {"vrt", it.vrt}, {"vda", "1 - Sim"}, {"tipop", "0"},
                             {"dte", "2024-03-10"}};
            if (it.tipoprod == "P")
                c["NrItemNF"] = ++n;
            for (auto e = it.extra.begin(); e != it.extra.end(); ++e)
                c[e.key()] = e.value();
            QStringList colunas, marcas;
            QVariantList valores;
            for (auto e = c.begin(); e != c.end(); ++e) {
                colunas << e.key();
                marcas << "?";
                valores << e.value();
            }
            banco->Execute("insert into nf_corpo (" + colunas.join(", ") + ") values (" + marcas.join(", ") + ")",
                           valores);
        }
        if (impostoImportacao != 0)
            banco->Execute("insert into nf_importacao (Serie, NfNr, CdPro, IdPro, vrimp) values ('1', ?, 'C1', 1, ?)",
                           {nfnr, impostoImportacao});

        std::vector<totais::LinhaProduto> produtos;
        std::vector<totais::LinhaServico> servicos;
        auto rs = banco->OpenRecordset("select * from nf_corpo where serie = '1' and nfnr = ? order by rowid", {nfnr});
        for (; !rs.Eof(); rs.MoveNext()) {
            if (rs["tipoprod"].toString() == "S")
                servicos.push_back(totais::LeServico(rs));
            else
                produtos.push_back(totais::LeProduto(rs));
        }
        totais::Entradas e;
        e.ufcli = uf;
        e.impostoImportacao = totais::ImpostoImportacao(*banco, "1", nfnr);
        const totais::Resultado r = totais::CalculaTotais(produtos, servicos, e);
        banco->Execute("update nf_dados set vrnf = ?, vrtlsrv = ? where nfnr = ?",
                       {vb::CDbl(r.vrnf), vb::CDbl(r.vrtlsrv), nfnr});
        return r.vrnf;
    }

    // The value column of the line of invoice nfnr in a listing whose lines start with the
    // number (or the series and the number).
    static QString valorDaLinha(const QStringList& linhas, const QString& nfnr, int campoNumero, int campoValor)
    {
        for (const QString& l : linhas) {
            const QStringList f = l.split('|');
            if (f.size() > std::max(campoNumero, campoValor) && f[campoNumero].trimmed() == nfnr)
                return f[campoValor].trimmed();
        }
        return "(sem linha)";
    }

    static histnfs::Periodo marco() { return {QDate(2024, 3, 1), QDate(2024, 3, 31)}; }

    TempInstall inst;
    db::DatabasePtr banco;
    clk::TestClock relogio{QDateTime(QDate(2024, 4, 2), QTime(10, 20, 30))};
};

TEST_F(HistoricoValorNota, CadaListagemDaONfComoARotinaATotalizou)
{
    auto servico = [](double vrt, double aliq) {
        return Item{"S", "5933", 1, vrt, {{"iss", aliq}, {"vriss", vb::RoundHalfUp(vrt * aliq / 100, 2)}}};
    };
    struct Caso {
        const char* nome;
        std::vector<Item> itens{};
        QString uf = "SP";
        double impostoImportacao = 0;
        double vnf;       // by hand
        double produtos;  // the goods column
    };
    const std::vector<Caso> casos = {
        // 2 x 10,00 and a service of 150,00 at 5 %: the rate is no money.
        {"201", {{"P", "5102", 2, 20, {}}, servico(150, 5)}, "SP", 0, 170, 20},
        // Beer under ST: 20,00 + ST 1,44 + the fund on the ST 0,16.
        {"202", {{"P", "5405", 1, 20, {{"bcicmsst", 28}, {"vricmsst", 1.44}, {"vfcpst", 0.16}}}}, "SP", 0, 21.60, 20},
        // Goods and a service apart: 100,00 of goods, 150,00 of service at 5 %.
        {"203", {{"P", "5102", 1, 100, {}}, servico(150, 5)}, "SP", 0, 250, 100},
        // A kit's part out of the total, freight, insurance, other expenses, IPI and a discount.
        {"204",
         {{"P", "5102", 3, 99.99, {{"vrfrete", 10}, {"vrseg", 0.01}, {"vrout", 5}, {"vripi", 9.99}, {"VRDESC", 0.02}}},
          {"P", "5102", 1, 7, {{"cf", "0 - NAO"}}}},
         "SP", 0, 124.97, 99.99},
        // An import from abroad (an entry): its ICMS and import tax go into the total.
        {"205", {{"P", "3102", 10, 1000, {{"bcicms", 1000}, {"vricms", 180}, {"tipop", "1"}}}}, "EX", 100, 1280, 1000},
        // The largest amount a box takes and the smallest one: a cent.
        {"206", {{"P", "5102", 1, 9999999999.99, {}}}, "SP", 0, 9999999999.99, 9999999999.99},
        {"207", {{"P", "5102", 1, 0.01, {}}}, "SP", 0, 0.01, 0.01},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(nota(c.nome, c.itens, c.uf, c.impostoImportacao), histnfs::Moeda(c.vnf)) << c.nome;

    auto& b = *banco;
    const QStringList periodo = histnfs::ListaPeriodo(b, u'1', marco(), "");
    const QStringList vendas = histnfs::ListaVendasPorDestinatario(b, marco(), false, "");
    const QStringList saidas = histnfs::ListaNotasEntradaSaida(b, marco(), u'8');
    const QStringList entradas = histnfs::ListaNotasEntradaSaida(b, marco(), u'7');
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(valorDaLinha(periodo, c.nome, 0, 9), histnfs::Moeda(c.vnf));
        EXPECT_EQ(valorDaLinha(periodo, c.nome, 0, 8), histnfs::Moeda(c.produtos));
        EXPECT_EQ(valorDaLinha(vendas, c.nome, 1, 5), histnfs::Moeda(c.vnf));
        const bool entrada = c.itens.front().extra.value("tipop") == "1";
        EXPECT_EQ(valorDaLinha(entrada ? entradas : saidas, c.nome, 0, 5),
                  vb::Format(QVariant(c.vnf), QStringLiteral("#####0.00")));
    }

    // By CFOP: each CFOP's items, in their invoices; the services apart from the goods.
    EXPECT_EQ(valorDaLinha(histnfs::ListaPorCfop(b, marco(), true, "5405|OPERACAO"), "202", 2, 3), "R$ 21,60");
    EXPECT_EQ(valorDaLinha(histnfs::ListaPorCfop(b, marco(), true, "5933|OPERACAO"), "201", 2, 3), "R$ 150,00");
    EXPECT_EQ(histnfs::ListaPorCfop(b, marco(), false, "5933|OPERACAO").last(), "Valor Total ............:R$ 300,00");
    const QStringList resumo = histnfs::ResumoPorCfop(b, marco(), u'T');
    EXPECT_EQ(valorDaLinha(resumo, "5405", 0, 3), "R$ 21,60");
    EXPECT_EQ(valorDaLinha(resumo, "5933", 0, 3), "R$ 300,00");
    EXPECT_EQ(valorDaLinha(resumo, "3102", 0, 3), "R$ 1.280,00");
    // The month and the whole: the sum of the invoices' totals.
    EXPECT_EQ(histnfs::ResumoFaturadoPorMes(b, marco()).last(), "TOTAL: R$ 10.000.001.846,57");
    EXPECT_EQ(periodo.last(), "Valor Total Faturado....:R$ 10.000.001.846,57");
    EXPECT_EQ(periodo[periodo.size() - 2], "Valor Total de Produtos.:R$ 10.000.001.239,99");

    // The customer's history, product by product, of the outgoing goods: each item as it adds to
    // its invoice (the beer with the fund on its ST, the kit's part out of the total nothing).
    histcli::Pedido pedido;
    pedido.codigo = "1";
    pedido.periodo = marco();
    pedido.operacao = u'0';
    const QStringList cliente = histcli::Listagem(b, pedido);
    ASSERT_FALSE(cliente.isEmpty());
    EXPECT_TRUE(cliente.last().endsWith("10.000.000.266,57")) << cliente.join("\n").toStdString();
}

// The listings by customer (9, detailed) and by municipality (A) give each invoice the total its
// items add up to, as the totals stored it: the fund on the ST goes in with the ST, an import from
// abroad carries its ICMS and import tax, an item out of the total adds nothing.
TEST_F(HistoricoValorNota, ListagensPorClienteEPorMunicipioDaoOTotalArmazenado)
{
    struct Caso {
        const char* nome;
        std::vector<Item> itens;
        QString uf;
        double impostoImportacao;
        QString total, produtos, encargos;
    };
    const std::vector<Caso> casos = {
        // 1.200,00 under ST: ST 88,00 and the fund on the ST 30,80.
        {"301",
         {{"P", "5405", 10, 1200, {{"bcicmsst", 1540}, {"vricmsst", 88}, {"vfcpst", 30.80}}}},
         "SP", 0, "R$ 1.318,80", "R$ 1.200,00", "R$ 118,80"},
        // An import of 1.100,00 with ICMS 240,00 and import tax 100,00.
        {"302", {{"P", "3102", 5, 1100, {{"bcicms", 1333.33}, {"vricms", 240}, {"tipop", "1"}}}}, "EX", 100,
         "R$ 1.440,00", "R$ 1.100,00", "R$ 340,00"},
        // A kit's part out of the total beside a cent: the cent alone, a discount of it back.
        {"303", {{"P", "5102", 1, 0.02, {{"VRDESC", 0.01}}}, {"P", "5102", 1, 7, {{"cf", "0 - NAO"}}}}, "SP", 0,
         "R$ 0,01", "R$ 0,02", "R$ 0,00"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(nota(c.nome, c.itens, c.uf, c.impostoImportacao), c.total) << c.nome;

    const QStringList clientes = histnfs::CarregaListaClientes(*banco);
    ASSERT_EQ(clientes.size(), 1);
    const QStringList porCliente = histnfs::ListaNotasPorClientes(*banco, marco(), clientes);
    const QStringList porMunicipio = histnfs::ListaNotasPorMunicipio(*banco, marco(), {"CAMPINAS"});
    const QString texto = porCliente.join("\n");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(valorDaLinha(porMunicipio, c.nome, 1, 4), c.total);
        // The detailed block of the invoice: goods, charges and total, in that order after its key.
        const qsizetype inicio = porCliente.indexOf(QRegularExpression("^1 +\\|" + QString(c.nome) + " .*"));
        ASSERT_GE(inicio, 0) << texto.toStdString();
        const qsizetype total = porCliente.indexOf(QRegularExpression("^Valor Total da Nota Fiscal.*"), inicio);
        ASSERT_GE(total, 0);
        EXPECT_EQ(porCliente[total], "Valor Total da Nota Fiscal........:" + c.total);
        EXPECT_EQ(porCliente[total - 1], "Valor Impostos e Outros Encargos..:" + c.encargos);
        EXPECT_EQ(porCliente[total - 3], "Vr Total dos Produtos/Serviços....:" + c.produtos);
    }
    for (const QStringList* l : {&porCliente, &porMunicipio}) {
        EXPECT_TRUE(l->contains("Total do Cliente:R$ 2.758,81")) << l->join("\n").toStdString();
        EXPECT_TRUE(l->contains("Total de NF Autorizadas...:R$ 2.758,81"));
    }
}

}  // namespace
