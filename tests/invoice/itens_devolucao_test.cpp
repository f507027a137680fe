// A return bears the taxes of the document it returns: each item's ICMS rate and base come from
// the invoice this program issued or the supplier's invoice entered in the purchases, by the key
// referenced; where that is not on file, the rate between the two states in the direction of
// the operation returned, told to the clerk; pDevol is the share of the goods returned.
#include "invoice/chave_acesso.h"
#include "invoice/impostos_item.h"
#include "itens_fixture.h"
#include "support/compra_lancada.h"

namespace {

// The key of an NF-e of model 55, series 1, issued in December 2026 by the document, with its
// check digit.
QString ChaveNfe(const QString& cUF, const QString& cnpj, int numero)
{
    const QString corpo = cUF + "2612" + cnpj + "55001" + QString("%1").arg(numero, 9, 10, QChar('0')) + "112345678";
    return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
}

const QString kEmpresa = "12345678000195";     // the shop, in SP
const QString kFornecedorRj = "11222333000181";  // the supplier in RJ

struct DevolucaoInstall : ItensInstall {
    QString vendaRj, vendaSp, compraRj;

    DevolucaoInstall()
    {
        banco()->Execute("update empresa set uf = 'SP', cpf = ?, Crt = '3'", {kEmpresa});
        produto({{"cdbarra", "7892"}, {"dspro", "PORCA IMPORTADA"}, {"un", "UN"}, {"ncm", "73181600"}, {"st", "00"},
                 {"Icms", 18}, {"origem", "1"}, {"qtde", 100}});
        // The sale to a consumer in RJ at 12 % (10 units, 1.100,00, ICMS 132,00) and the sale in
        // SP with 40 % of its base reduced (3 units, 300,00, base 180,00), as the item save
        // stored them.
        vendaRj = ChaveNfe("35", kEmpresa, 500);
        vendaSp = ChaveNfe("35", kEmpresa, 501);
        linha("nf_dados", {{"serie", "001"}, {"nfnr", "500"}, {"Chave", vendaRj}, {"uf", "RJ"}});
        linha("nf_dados", {{"serie", "001"}, {"nfnr", "501"}, {"Chave", vendaSp}, {"uf", "SP"}});
        linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000500"}, {"tipoprod", "P"}, {"NrItemNF", 1}, {"cdbarra", "7891"},
                           {"qtde", 10}, {"vrt", 1100}, {"Icms", 12}, {"bcicms", 1100}, {"vricms", 132}});
        linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000501"}, {"tipoprod", "P"}, {"NrItemNF", 1}, {"cdbarra", "7891"},
                           {"qtde", 3}, {"vrt", 300}, {"Icms", 18}, {"rbcicms", 40}, {"bcicms", 180}, {"vricms", 32.4}});
        // The purchase 7731 from the RJ supplier, entered in the purchases: 10 units at 12 %,
        // and 10 imported ones at 4 %.
        linha("clientes", {{"tipo", "F"}, {"cdcli", 62}, {"nmcli", "FORNECEDOR FLUMINENSE LTDA"},
                           {"cpf", "11.222.333/0001-81"}, {"RG", "12345678"}, {"uf", "RJ"}});
        compraRj = ChaveNfe("33", kFornecedorRj, 7731);
        CompraLancada(62, "FORNECEDOR FLUMINENSE LTDA", "7731", "7891", 12, 10, 100, QDate(2026, 12, 1));
        CompraLancada(62, "FORNECEDOR FLUMINENSE LTDA", "7731", "7892", 4, 10, 50, QDate(2026, 12, 1));
    }
};

}  // namespace

// Each return worked by hand from the document it returns (the company in SP, normal regime,
// the product's own rate 18 %): the item's rate, base, ICMS and pDevol as the owner stores them,
// and whether the clerk is told that the document is not on file.
TEST(ItensDevolucao, ImpostosDoDocumentoDevolvido)
{
    DevolucaoInstall inst;
    const QString foraRj = ChaveNfe("33", kFornecedorRj, 9999);  // a purchase never entered
    const QString foraBa = ChaveNfe("29", "04252011000110", 321);
    const QString vendaFora = ChaveNfe("35", kEmpresa, 9998);  // a sale of the shop not on file
    struct Caso {
        const char* nome;
        const char* cfop;
        const char* uf;  // the recipient's state
        QString chave;
        const char* produto;
        const char* origem;
        double qtde, vrt;
        double icms, bcicms, vricms, pdevol;
        const char* aviso;  // part of the notice; nullptr: none
    };
    const Caso casos[] = {
        // To the RJ supplier: the purchase's 12 %, not the internal 18 % (180,00).
        {"ao fornecedor do RJ, compra no arquivo, inteira", "6202", "RJ", inst.compraRj, "7891", "0", 10, 1000, 12, 1000,
         120, 100, nullptr},
        {"ao fornecedor do RJ, 3 de 10", "6202", "RJ", inst.compraRj, "7891", "0", 3, 300, 12, 300, 36, 30, nullptr},
        {"mais do que a compra trouxe", "6202", "RJ", inst.compraRj, "7891", "0", 12, 1200, 12, 1200, 144, 100, nullptr},
        {"importada no arquivo a 4 %", "6202", "RJ", inst.compraRj, "7892", "1", 10, 500, 4, 500, 20, 100, nullptr},
        {"ao fornecedor do RJ, compra fora do arquivo", "6202", "RJ", foraRj, "7891", "0", 10, 1000, 12, 1000, 120, 100,
         "alíquota interestadual de 12,00% de RJ para SP (Resolução do Senado 22/1989)"},
        {"importada fora do arquivo", "6411", "RJ", foraRj, "7892", "1", 10, 1000, 4, 1000, 40, 100,
         "alíquota interestadual de 4,00% de RJ para SP (mercadoria importada, Resolução do Senado 13/2012)"},
        // A purchase from BA came at 12 % (BA to SP).
        {"ao fornecedor da BA, fora do arquivo", "6202", "BA", foraBa, "7891", "0", 10, 1000, 12, 1000, 120, 100,
         "de BA para SP"},
        // A sale returned: the credit is the sale's debit.
        {"venda ao RJ devolvida, inteira", "2202", "RJ", inst.vendaRj, "7891", "0", 10, 1100, 12, 1100, 132, 100, nullptr},
        {"venda ao RJ devolvida, 3 de 10", "2202", "RJ", inst.vendaRj, "7891", "0", 3, 330, 12, 330, 39.6, 30, nullptr},
        // A sale to BA went at 7 % (SP to BA).
        {"venda a BA devolvida, fora do arquivo", "2202", "BA", vendaFora, "7891", "0", 10, 1000, 7, 1000, 70, 100,
         "alíquota interestadual de 7,00% de SP para BA"},
        // In the state: the sale's reduced base (60 %) and rate; an uneven share.
        {"venda na UF devolvida, 1 de 3", "1202", "SP", inst.vendaSp, "7891", "0", 1, 100, 18, 60, 10.8, 33.33, nullptr},
        {"venda na UF devolvida, inteira", "1202", "SP", inst.vendaSp, "7891", "0", 3, 300, 18, 180, 32.4, 100, nullptr},
        {"na UF, fora do arquivo", "5202", "SP", vendaFora, "7891", "0", 10, 1000, 18, 1000, 180, 100, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CabecalhoDaNota(inst, "SP", c.uf);
        inst.banco()->Execute("update nf_dados set finemis = 4 where serie = '001' and nfnr = '123'");
        inst.banco()->Execute("delete from nfref");
        inst.banco()->Execute("delete from nf_corpo where nfnr = '000123'");
        inst.linha("nfref", {{"nrnf", "000123"}, {"serienf", "001"}, {"Chave", c.chave}, {"modelo", "55"}});
        inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000123"}, {"tipoprod", "P"}, {"NrItemNF", 1},
                                {"cdbarra", c.produto}, {"origem", c.origem}, {"cfop", c.cfop}, {"st", "00"},
                                {"calcicms", "1"}, {"calcst", "0"}, {"calcipi", "0"}, {"Icms", 18}, {"qtde", c.qtde},
                                {"vrt", c.vrt}});
        QStringList avisos;
        ASSERT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123", &avisos), 1);
        auto rs = inst.banco()->OpenRecordset("select Icms, bcicms, vricms, pdevol from nf_corpo where nfnr = '000123'");
        EXPECT_NEAR(rs["Icms"].toDouble(), c.icms, 1e-9);
        EXPECT_NEAR(rs["bcicms"].toDouble(), c.bcicms, 1e-9);
        EXPECT_NEAR(rs["vricms"].toDouble(), c.vricms, 1e-9);
        EXPECT_NEAR(rs["pdevol"].toDouble(), c.pdevol, 1e-9);
        if (c.aviso) {
            ASSERT_EQ(avisos.size(), 1);
            EXPECT_TRUE(avisos[0].contains(QString::fromUtf8(c.aviso))) << avisos[0].toStdString();
            EXPECT_TRUE(avisos[0].contains("à alíquota interna de 18,00%")) << avisos[0].toStdString();
        } else {
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join(" ").toStdString();
        }
    }
}

// An item that is no return keeps its own rate and declares no share returned, whatever the
// invoice refers to; a return's CFOP on an invoice of another purpose is a return all the same.
TEST(ItensDevolucao, SoADevolucaoTomaODocumento)
{
    DevolucaoInstall inst;
    struct Caso {
        const char* nome;
        int finalidade;
        const char* cfop;
        double icms, pdevol;
    };
    const Caso casos[] = {
        {"venda com referencia", 1, "5102", 18, 0},
        {"complementar com referencia", 2, "5102", 18, 0},
        {"CFOP de devolucao em nota normal", 1, "5202", 12, 30},
        {"finalidade 4 com CFOP comum", 4, "5949", 12, 30},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CabecalhoDaNota(inst, "SP", "SP");
        inst.banco()->Execute("update nf_dados set finemis = ? where serie = '001' and nfnr = '123'", {c.finalidade});
        inst.banco()->Execute("delete from nfref");
        inst.banco()->Execute("delete from nf_corpo where nfnr = '000123'");
        inst.linha("nfref", {{"nrnf", "000123"}, {"serienf", "001"}, {"Chave", inst.vendaRj}, {"modelo", "55"}});
        inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000123"}, {"tipoprod", "P"}, {"NrItemNF", 1},
                                {"cdbarra", "7891"}, {"origem", "0"}, {"cfop", c.cfop}, {"st", "00"}, {"calcicms", "1"},
                                {"calcst", "0"}, {"calcipi", "0"}, {"Icms", 18}, {"qtde", 3}, {"vrt", 300}});
        ASSERT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123"), 1);
        auto rs = inst.banco()->OpenRecordset("select Icms, pdevol from nf_corpo where nfnr = '000123'");
        EXPECT_NEAR(rs["Icms"].toDouble(), c.icms, 1e-9);
        EXPECT_NEAR(rs["pdevol"].toDouble(), c.pdevol, 1e-9);
    }
}
