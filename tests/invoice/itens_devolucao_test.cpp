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

namespace {

const QString kFornecedorSp = "04252011000110";  // a supplier in SP

// A supplier's item as the capture posts it (LancaCapturaNaEntrada): the ICMS and ST its NF-e
// declared for the whole quantity, and the NF-e's key.
void CompraCapturada(qlonglong fornecedor, const QString& chave, const QString& produto, double icms, double qtde,
                     double unitario, const compras::ItemEntrada::IcmsDeclarado& declarado,
                     const std::optional<saida::StRetido>& st, const QDate& data)
{
    compras::ItemEntrada e;
    e.cfop = e.cfopro = e.cfopnf = st ? "1403" : "1102";
    e.cdfor = fornecedor;
    e.nmfor = "FORNECEDOR";
    e.nrnf = QString::number(chave.mid(25, 9).toLongLong());
    e.serie = "1";
    e.dte = e.dts = e.dtl = data;
    e.cdbarra = e.dspro = produto;
    e.un = "UN";
    e.icms = icms;
    e.ipi = 0;
    e.qtde = qtde;
    e.vru = unitario;
    e.vrt = qtde * unitario;
    e.movimenta = "1 - Sim";
    e.custoSempre = true;
    e.st = st;
    e.icmsDeclarado = declarado;
    e.chave = chave;
    compras::GravaItemEntrada(e);
}

saida::StRetido Retido(double base, double aliquota, double substituto, double valor)
{
    saida::StRetido r;
    r.base = base;
    r.aliquota = aliquota;
    r.icmsSubstituto = substituto;
    r.valor = valor;
    return r;
}

// The documents the returns below give back, as the item save and the capture stored them.
struct DeclaradoInstall : DevolucaoInstall {
    QString vendaSc, vendaBa, vendaDuasLinhas, compraRjCapturada, compraSpComFrete, compraP1, compraP2;

    DeclaradoInstall()
    {
        // The sale to a contributor in SC under ST (CST 10, 12 % between the states, SC's 17 %
        // on the ST base): 10 units, 1.000,00, ICMS 120,00, ST base 1.632,73, ST 157,56
        // (1.632,73 x 17 % - 120,00).
        vendaSc = ChaveNfe("35", kEmpresa, 502);
        linha("nf_dados", {{"serie", "001"}, {"nfnr", "502"}, {"Chave", vendaSc}, {"uf", "SC"}});
        linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000502"}, {"tipoprod", "P"}, {"NrItemNF", 1},
                           {"cdbarra", "1102"}, {"st", "10"}, {"qtde", 10}, {"vrt", 1000}, {"Icms", 12},
                           {"bcicms", 1000}, {"vricms", 120}, {"picmsst", 17}, {"bcicmsst", 1632.73},
                           {"vricmsst", 157.56}});
        // The sale to BA under ST (7 %, BA's 20,5 % and its fund of 2 % on the ST base): ST base
        // 1.801,46, ST 299,30 (1.801,46 x 20,5 % - 70,00), FCP-ST 36,03.
        vendaBa = ChaveNfe("35", kEmpresa, 503);
        linha("nf_dados", {{"serie", "001"}, {"nfnr", "503"}, {"Chave", vendaBa}, {"uf", "BA"}});
        linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000503"}, {"tipoprod", "P"}, {"NrItemNF", 1},
                           {"cdbarra", "1102"}, {"st", "10"}, {"qtde", 10}, {"vrt", 1000}, {"Icms", 7},
                           {"bcicms", 1000}, {"vricms", 70}, {"picmsst", 20.5}, {"bcicmsst", 1801.46},
                           {"vricmsst", 299.30}, {"pfcpst", 2}, {"vfcpst", 36.03}});
        // The sale in SP carrying item 1101 in two rows (4 and 6 units) around another product.
        vendaDuasLinhas = ChaveNfe("35", kEmpresa, 504);
        linha("nf_dados", {{"serie", "001"}, {"nfnr", "504"}, {"Chave", vendaDuasLinhas}, {"uf", "SP"}});
        linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000504"}, {"tipoprod", "P"}, {"NrItemNF", 1},
                           {"cdbarra", "1101"}, {"st", "00"}, {"qtde", 4}, {"vrt", 400}, {"Icms", 18},
                           {"bcicms", 400}, {"vricms", 72}});
        linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000504"}, {"tipoprod", "P"}, {"NrItemNF", 2},
                           {"cdbarra", "7891"}, {"st", "00"}, {"qtde", 1}, {"vrt", 100}, {"Icms", 18},
                           {"bcicms", 100}, {"vricms", 18}});
        linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000504"}, {"tipoprod", "P"}, {"NrItemNF", 3},
                           {"cdbarra", "1101"}, {"st", "00"}, {"qtde", 6}, {"vrt", 600}, {"Icms", 18},
                           {"bcicms", 600}, {"vricms", 108}});
        // Ten machines captured from the RJ supplier under CST 20: 1.000,00, 26,67 % of the base
        // reduced, base 733,30, ICMS 88,00 at 12 %.
        compraRjCapturada = ChaveNfe("33", kFornecedorRj, 8800);
        CompraCapturada(62, compraRjCapturada, "7893", 12, 10, 100, {733.30, 88, 26.67}, std::nullopt,
                        QDate(2026, 12, 2));
        // Five units captured from an SP supplier whose base took the freight in: 500,00 + 40,00,
        // base 540,00, ICMS 97,20 at 18 %.
        linha("clientes", {{"tipo", "F"}, {"cdcli", 63}, {"nmcli", "FORNECEDOR PAULISTA LTDA"},
                           {"cpf", "04.252.011/0001-10"}, {"RG", "110042490114"}, {"uf", "SP"}});
        compraSpComFrete = ChaveNfe("35", kFornecedorSp, 8801);
        CompraCapturada(63, compraSpComFrete, "7894", 18, 5, 100, {540, 97.20, 0}, std::nullopt, QDate(2026, 12, 3));
        // Item 1165 bought twice under ST from the SP supplier: P1 20 units (ST base 1.400,00,
        // own ICMS 180,00, ST 72,00: pST 18 %), then P2 10 units (840,00, 108,00, 43,20).
        compraP1 = ChaveNfe("35", kFornecedorSp, 8802);
        compraP2 = ChaveNfe("35", kFornecedorSp, 8803);
        CompraCapturada(63, compraP1, "1165", 18, 20, 50, {1000, 180, 0}, Retido(1400, 18, 180, 72),
                        QDate(2026, 11, 20));
        CompraCapturada(63, compraP2, "1165", 18, 10, 60, {600, 108, 0}, Retido(840, 18, 108, 43.20),
                        QDate(2026, 12, 4));
    }
};

}  // namespace

// Each return worked by hand as the share s = Q / Q0 (at most 1) of what the document it gives
// back declared (LC 87/96 arts. 10 and 19-20), each amount in cents: the sale's ST and FCP-ST,
// not the register's margin (40 %) recomputed; the purchase's base (its reduction or freight in
// it) and ICMS, not the return's value at the rate; the ST withheld before of the purchase named,
// not the latest one (LC 123/2006 art. 13 § 1º XIII a); pDevol of all the rows of the product
// (NT 2016.002).
TEST(ItensDevolucao, ParteDoQueODocumentoDeclarou)
{
    DeclaradoInstall inst;
    const QString fora = ChaveNfe("35", kFornecedorSp, 9997);  // a purchase never entered
    struct Caso {
        const char* nome;
        const char* cfop;
        const char* uf;
        QString chave;
        const char* produto;
        const char* st;
        double icmsRegistro, picmsst, pfcpst;
        double qtde, vrt;
        // expected
        double icms, bcicms, vricms, rbcicms, bcicmsst, vricmsst, vfcpst, bcstret, pst, vicmssubst, vicmsstret,
            pdevol;
    };
    const Caso casos[] = {
        // 1.632,73 and 157,56 whole; 4 of 10: 653,09 (653,092) and 63,02 (63,024), the own ICMS
        // 400,00 and 48,00.
        {"ST da venda a SC, inteira", "2411", "SC", inst.vendaSc, "1102", "10", 18, 17, 0, 10, 1000, 12, 1000, 120, 0,
         1632.73, 157.56, 0, 0, 0, 0, 0, 100},
        {"ST da venda a SC, 4 de 10", "2411", "SC", inst.vendaSc, "1102", "10", 18, 17, 0, 4, 400, 12, 400, 48, 0,
         653.09, 63.02, 0, 0, 0, 0, 0, 40},
        // 4 of 10 of BA's: 720,58 (720,584), 119,72, FCP-ST 14,41 (14,412).
        {"ST e FCP-ST da venda a BA, 4 de 10", "2411", "BA", inst.vendaBa, "1102", "10", 18, 20.5, 2, 4, 400, 7, 400,
         28, 0, 720.58, 119.72, 14.41, 0, 0, 0, 0, 40},
        {"ST da venda a BA, um a mais que o vendido", "2411", "BA", inst.vendaBa, "1102", "10", 18, 20.5, 2, 11, 1100,
         7, 1000, 70, 0, 1801.46, 299.30, 36.03, 0, 0, 0, 0, 100},
        // The RJ purchase under CST 20, returned at today's cost (48,89): its base and ICMS, not
        // 488,90 x 12 %; 3 of 10: 219,99 and 26,40.
        {"compra do RJ com reducao, inteira", "6202", "RJ", inst.compraRjCapturada, "7893", "20", 18, 0, 0, 10, 488.90,
         12, 733.30, 88, 26.67, 0, 0, 0, 0, 0, 0, 0, 100},
        {"compra do RJ com reducao, 3 de 10", "6202", "RJ", inst.compraRjCapturada, "7893", "20", 18, 0, 0, 3, 146.67,
         12, 219.99, 26.40, 26.67, 0, 0, 0, 0, 0, 0, 0, 30},
        // The SP purchase with the freight in its base: 2 of 5, 216,00 and 38,88.
        {"compra na UF com frete na base, 2 de 5", "5202", "SP", inst.compraSpComFrete, "7894", "00", 18, 0, 0, 2, 200,
         18, 216, 38.88, 0, 0, 0, 0, 0, 0, 0, 0, 40},
        {"compra na UF com frete na base, inteira", "5202", "SP", inst.compraSpComFrete, "7894", "00", 18, 0, 0, 5, 500,
         18, 540, 97.20, 0, 0, 0, 0, 0, 0, 0, 0, 100},
        // The product in two rows (4 and 6): 5 of 10 and 7 of 10, of both rows' 1.000,00 and 180,00.
        {"produto em duas linhas, 5 de 10", "1202", "SP", inst.vendaDuasLinhas, "1101", "00", 18, 0, 0, 5, 500, 18,
         500, 90, 0, 0, 0, 0, 0, 0, 0, 0, 50},
        {"produto em duas linhas, 7 de 10", "1202", "SP", inst.vendaDuasLinhas, "1101", "00", 18, 0, 0, 7, 700, 18,
         700, 126, 0, 0, 0, 0, 0, 0, 0, 0, 70},
        {"produto em duas linhas, todas", "1202", "SP", inst.vendaDuasLinhas, "1101", "00", 18, 0, 0, 10, 1000, 18,
         1000, 180, 0, 0, 0, 0, 0, 0, 0, 0, 100},
        // CSOSN 500 to the supplier: P1's share (700,00 / 18 % / 90,00 / 36,00), not P2 whole.
        {"CSOSN 500, 10 de P1", "5411", "SP", inst.compraP1, "1165", "500", 0, 0, 0, 10, 500, 0, 0, 0, 0, 0, 0, 0,
         700, 18, 90, 36, 50},
        {"CSOSN 500, P1 inteira", "5411", "SP", inst.compraP1, "1165", "500", 0, 0, 0, 20, 1000, 0, 0, 0, 0, 0, 0, 0,
         1400, 18, 180, 72, 100},
        {"CSOSN 500, 1 de P2", "5411", "SP", inst.compraP2, "1165", "500", 0, 0, 0, 1, 60, 0, 0, 0, 0, 0, 0, 0, 84, 18,
         10.80, 4.32, 10},
        // The purchase named is not on file: the latest purchase's (P2) share, 5 of 10.
        {"CSOSN 500, compra fora do arquivo", "5411", "SP", fora, "1165", "500", 0, 0, 0, 5, 250, 0, 0, 0, 0, 0, 0, 0,
         420, 18, 54, 21.60, 100},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CabecalhoDaNota(inst, "SP", c.uf);
        inst.banco()->Execute("update nf_dados set finemis = 4 where serie = '001' and nfnr = '123'");
        inst.banco()->Execute("delete from nfref");
        inst.banco()->Execute("delete from nf_corpo where nfnr = '000123'");
        inst.linha("nfref", {{"nrnf", "000123"}, {"serienf", "001"}, {"Chave", c.chave}, {"modelo", "55"}});
        const bool comSt = QString(c.st) == "10";
        inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000123"}, {"tipoprod", "P"}, {"NrItemNF", 1},
                                {"cdbarra", c.produto}, {"origem", "0"}, {"cfop", c.cfop}, {"st", c.st},
                                {"calcicms", "1"}, {"calcst", comSt ? "1" : "0"}, {"calcipi", "0"}, {"iva", 40},
                                {"rbcicms", 0}, {"Icms", c.icmsRegistro}, {"picmsst", c.picmsst},
                                {"pfcpst", c.pfcpst}, {"qtde", c.qtde}, {"vrt", c.vrt}});
        ASSERT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123"), 1);
        auto rs = inst.banco()->OpenRecordset("select * from nf_corpo where nfnr = '000123'");
        const struct {
            const char* coluna;
            double esperado;
        } valores[] = {{"Icms", c.icms},         {"bcicms", c.bcicms},       {"vricms", c.vricms},
                       {"rbcicms", c.rbcicms},   {"bcicmsst", c.bcicmsst},   {"vricmsst", c.vricmsst},
                       {"vfcpst", c.vfcpst},     {"bcstret", c.bcstret},     {"pst", c.pst},
                       {"vicmssubst", c.vicmssubst}, {"vicmsstret", c.vicmsstret}, {"pdevol", c.pdevol}};
        for (const auto& v : valores)
            EXPECT_NEAR(rs[v.coluna].toDouble(), v.esperado, 1e-9) << v.coluna;
    }

    // A resale under CSOSN 500 takes the latest purchase (P2), whatever the invoice refers to.
    CabecalhoDaNota(inst, "SP", "SP");
    inst.banco()->Execute("delete from nfref");
    inst.banco()->Execute("delete from nf_corpo where nfnr = '000123'");
    inst.linha("nfref", {{"nrnf", "000123"}, {"serienf", "001"}, {"Chave", inst.compraP1}, {"modelo", "55"}});
    inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000123"}, {"tipoprod", "P"}, {"NrItemNF", 1},
                            {"cdbarra", "1165"}, {"origem", "0"}, {"cfop", "5405"}, {"st", "500"}, {"calcicms", "1"},
                            {"calcst", "0"}, {"calcipi", "0"}, {"Icms", 0}, {"qtde", 10}, {"vrt", 900}});
    ASSERT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123"), 1);
    EXPECT_EQ(inst.banco()
                  ->Scalar("select bcstret || '|' || pst || '|' || vicmssubst || '|' || vicmsstret || '|' || pdevol "
                           "from nf_corpo where nfnr = '000123'")
                  .toString(),
              "840.0|18.0|108.0|43.2|0.0");
}
