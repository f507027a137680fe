// A supplier's NF-e captured into the purchase entry, without the window: the emitter and its
// check against the typed header, the totals, the product proposed for an item, the posting
// into entrada with stock and cost, and the posting into the sales system's database.
#include "entrada_fixture.h"

#include "platform/clock.h"
#include "purchases/captura_entrada.h"
#include "purchases/captura_xml.h"
#include "purchases/entrada_nota.h"
#include "purchases/estoque_vendas_xml.h"
#include "registers/frmcadfornecedor.h"
#include "support/dialog_script.h"
#include "nota_teste.h"
#include "support/texto.h"
#include "testpaths.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace compras;

// The purchase entry's installation with the scratch database of the capture.
struct LancamentoXmlInstall : EntradaInstall {
    db::DatabasePtr tmp = AbreBancoXml();

    void itemCapturado(const QString& cdproi, double qtde, double vrun, double icm = 12, double ipi = 0)
    {
        tmp->Execute("insert into nfitem (cditem, cdproi, qtde, vrun, icm, ipi) values "
                     "((select count(*) + 1 from nfitem), ?, ?, ?, ?, ?)",
                     {cdproi, qtde, vrun, icm, ipi});
    }
    static NotaEntrada nota()
    {
        return {"7", "DISTRIBUIDORA PAULISTA DE FERRAGENS E P", "4567", "1", QDate(2024, 5, 14), QDate(2026, 3, 10)};
    }
};

TEST(CapturaEntrada, EmitenteDoArquivo)
{
    const EmitenteXml e = LeEmitenteXml(nota_teste::DoArquivo(NORDELIX_SOURCE_DIR "/tests/purchases/fixtures/nfe400_proc_tabulado.xml"));
    EXPECT_EQ(e.crt, "3");
    EXPECT_EQ(e.documento, "11.222.333/0001-81");
    EXPECT_EQ(e.nome, Q("METALÚRGICA SÃO JOÃO & FILHOS LTDA"));

    const struct {
        const char* xml;
        const char* documento;
        const char* crt;
    } casos[] = {
        // the CNPJ of a referenced invoice comes before the emitter's
        {"<refNFe><CNPJ>44555666000100</CNPJ></refNFe><emit><CNPJ>11222333000181</CNPJ><CRT>1</CRT></emit>",
         "11.222.333/0001-81", "1"},
        // wrong check digits
        {"<emit><CNPJ>11222333000182</CNPJ></emit>", "", ""},
        // a person issuing NF-e
        {"<emit><CPF>52998224725</CPF><CRT>1</CRT></emit>", "529.982.247-25", "1"},
        {"<emit><CPF>52998224726</CPF></emit>", "", ""},
        // the recipient's CNPJ is not the emitter's
        {"<emit><xNome>X</xNome></emit><dest><CNPJ>11222333000181</CNPJ></dest>", "", ""},
        // a supplier whose CNPJ has letters (the Receita's example), and its digits counted as 0
        {"<emit><CNPJ>12ABC34501DE35</CNPJ><CRT>3</CRT></emit>", "12.ABC.345/01DE-35", "3"},
        {"<emit><CNPJ>12ABC34501DE06</CNPJ></emit>", "", ""},
    };
    for (const auto& c : casos) {
        const EmitenteXml r = LeEmitenteXml(nota_teste::DoTexto(QStringLiteral("<NFe><infNFe versao=\"4.00\">") +
                                                                   QString::fromUtf8(c.xml) +
                                                                   QStringLiteral("</infNFe></NFe>")));
        EXPECT_EQ(r.documento, c.documento) << c.xml;
        EXPECT_EQ(r.crt, c.crt) << c.xml;
    }
}

TEST(CapturaEntrada, ConferenciaComOCabecalhoDaEntrada)
{
    const QString emitente = Q("--- ERRO --- Emitente da NF-e diverge do informado no cabeçalho!");
    const QString serieNumero = Q("--- ERRO --- Serie, Numero da NF-e diverge do informado no cabeçalho!");
    const struct {
        const char* linha;
        const char* serie;
        const char* nf;
        const char* documentoXml;
        QString erro;
    } casos[] = {
        {"11.222.333/0001-81 Cidade.:SAO PAULO-SP", "1", "4567", "11.222.333/0001-81", ""},
        {"11.222.333/0001-81 Cidade.:SAO PAULO-SP", " 1 ", "4567 ", "11.222.333/0001-81", ""},
        // a supplier registered by CPF passes as well
        {"529.982.247-25 Cidade.:LONDRINA-PR", "1", "4567", "529.982.247-25", ""},
        // the register's bare form, or a mask on either side, is the same emitter
        {"11222333000181 Cidade.:SAO PAULO-SP", "1", "4567", "11.222.333/0001-81", ""},
        {"M4Q8ZB7W000166 Cidade.:BELO HORIZONTE-MG", "1", "4567", "M4.Q8Z.B7W/0001-66", ""},
        {"M4.Q8Z.B7W/0001-66 Cidade.:BELO HORIZONTE-MG", "1", "4567", "M4Q8ZB7W000166", ""},
        {"M4Q8ZB7W000166 Cidade.:BELO HORIZONTE-MG", "1", "4567", "11.222.333/0001-81", emitente},
        {"00000000000000 Cidade.:SAO PAULO-SP", "1", "4567", "00.000.000/0000-00", emitente},
        {"44.555.666/0001-00 Cidade.:CURITIBA-PR", "1", "4567", "11.222.333/0001-81", emitente},
        {"7 Não encontrado...", "1", "4567", "11.222.333/0001-81", emitente},
        {"", "1", "4567", "", emitente},
        // the emitter is compared first
        {"44.555.666/0001-00 Cidade.:CURITIBA-PR", "2", "1", "11.222.333/0001-81", emitente},
        {"11.222.333/0001-81 Cidade.:SAO PAULO-SP", "01", "4567", "11.222.333/0001-81", serieNumero},
        {"11.222.333/0001-81 Cidade.:SAO PAULO-SP", "1", "04567", "11.222.333/0001-81", serieNumero},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ConfereCabecalho(DocumentoDaLinha(Q(c.linha)), Q(c.serie), Q(c.nf), Q(c.documentoXml), "1", "4567"),
                  c.erro)
            << c.linha << " / " << c.serie << " / " << c.nf;

    EXPECT_EQ(CnpjDaChave("35240511222333000181550010000045671123456780"), "11.222.333/0001-81");
    EXPECT_EQ(CnpjDaChave("3524051122233300018"), "");
    // A supplier whose CNPJ has letters: its key carries them.
    EXPECT_EQ(CnpjDaChave("35261212ABC34501DE35550010000000271122026124"), "12.ABC.345/01DE-35");
    EXPECT_EQ(CnpjDaChave(""), "");
}

TEST(CapturaEntrada, TotaisDosItensNoCabecalho)
{
    LancamentoXmlInstall inst;
    inst.tmp->Execute("insert into nfdados (nf) values ('1')");
    inst.tmp->Execute("insert into nfitem (vrtl, VRSEG, VRFRETE, VRDESC, vripi, vrst, bcicms, vricms) "
                      "values (100, 5, 10, 2, 0, 0, 100, 18)");
    inst.tmp->Execute("insert into nfitem (vrtl, vroutro, vripi, vrst, bcicmst) values (50.25, 1, 2.5, 3, 30)");
    const TotaisXml t = CalculaTotaisXml(*inst.tmp);
    EXPECT_DOUBLE_EQ(t.vrprod, 150.25);
    EXPECT_DOUBLE_EQ(t.vrnf, 100 + 5 + 10 - 2 + 50.25 + 1 + 2.5 + 3);
    auto h = inst.tmp->OpenRecordset("select * from nfdados");
    EXPECT_DOUBLE_EQ(h["vrnf"].toDouble(), 169.75);
    EXPECT_DOUBLE_EQ(h["VRSEG"].toDouble(), 5);
    EXPECT_DOUBLE_EQ(h["BcIcm"].toDouble(), 100);
    EXPECT_DOUBLE_EQ(h["vricmst"].toDouble(), 3);
    EXPECT_DOUBLE_EQ(h["bcicmst"].toDouble(), 30);

    // Without items every total is 0; without a header row nothing fails.
    inst.tmp->Execute("delete from nfitem");
    EXPECT_DOUBLE_EQ(CalculaTotaisXml(*inst.tmp).vrnf, 0);
    inst.tmp->Execute("delete from nfdados");
    EXPECT_DOUBLE_EQ(CalculaTotaisXml(*inst.tmp).vrnf, 0);
}

TEST(CapturaEntrada, ProdutoPropostoParaUmItem)
{
    const struct {
        const char* cst;
        const char* st;
        const char* csosn;
    } situacoes[] = {
        {"00", "00", "102"},  {"20", "00", "102"},  {"51", "00", "102"},  {"90", "00", "102"},
        {"40", "40", "400"},  {"41", "40", "400"},  {"30", "60", "500"},  {"60", "60", "500"},
        {"70", "60", "500"},  {"101", "00", "102"}, {"102", "00", "102"}, {"103", "00", "102"},
        {"900", "00", "102"}, {"201", "60", "500"}, {"202", "60", "500"}, {"203", "60", "500"},
        {"500", "60", "500"}, {"10", "00", "102"},  {"50", "00", "102"},  {"300", "00", "102"},
        {"400", "00", "102"}, {"", "00", "102"},
    };
    for (const auto& s : situacoes) {
        const SituacaoProduto r = SituacaoDoItem(s.cst);
        EXPECT_EQ(r.st, s.st) << s.cst;
        EXPECT_EQ(r.csosn, s.csosn) << s.cst;
    }

    ItemCapturado item{"7891234567895", "PAR-001", Q("parafuso sextavado"), "kg", "0", "60", "73181500", 12.5, 17.5};
    ProdutoProposto p = ProdutoDoItem(item, "3");
    EXPECT_EQ(p.cdbarra, "7891234567895");
    EXPECT_EQ(p.cdgtin, "7891234567895");
    EXPECT_EQ(p.dspro, "PARAFUSO SEXTAVADO");
    EXPECT_EQ(p.un, "KG");
    EXPECT_EQ(p.origem, 0);
    EXPECT_EQ(p.st + p.csosn, "60500");
    EXPECT_EQ(p.custo, "12,50");
    EXPECT_EQ(p.icms, "17,5");
    EXPECT_EQ(p.cstpis + "/" + p.cstcofins + "/" + p.pis + "/" + p.cofins, "1/1/0,65/3");
    EXPECT_EQ(p.margem, "100");
    EXPECT_EQ(p.iva + p.ipi + p.rbc + p.pfcp, "0000");

    // Without a GTIN the supplier's code is the product code; another regime pays no ICMS
    // rate and PIS/COFINS 99.
    for (const char* semGtin : {"", "rib/", " rib/ "}) {
        item = {semGtin, "ABC-1", "X", "UN", "2", "102", "", 1.23456, 18};
        p = ProdutoDoItem(item, "1");
        EXPECT_EQ(p.cdbarra, "ABC-1") << semGtin;
        EXPECT_EQ(p.cdgtin, "") << semGtin;
    }
    EXPECT_EQ(p.gtinInvalido, "");
    // A supplier's GTIN with a wrong check digit stays the product code, never its GTIN.
    for (const char* invalido : {"7891000101118", "17891000101115", "12345678905"}) {
        const ItemCapturado errado{invalido, "ABC-2", "X", "UN", "0", "00", "73181500", 1, 18};
        const ProdutoProposto q = ProdutoDoItem(errado, "1");
        EXPECT_EQ(q.cdbarra, invalido);
        EXPECT_EQ(q.cdgtin, "") << invalido;
        EXPECT_EQ(q.gtinInvalido, invalido);
    }
    EXPECT_EQ(ProdutoDoItem({"17891000101114", "ABC-3", "X", "UN", "0", "00", "73181500", 1, 18}, "1").cdgtin,
              "17891000101114");
    EXPECT_EQ(p.origem, 2);
    EXPECT_EQ(p.custo, "1,2346");
    EXPECT_EQ(p.icms, "0");
    EXPECT_EQ(p.cstpis + "/" + p.cstcofins + "/" + p.pis + "/" + p.cofins, "99/99/0/0");
    item.orig = "X";
    EXPECT_EQ(ProdutoDoItem(item, "").origem, -1);
}

TEST(CapturaEntrada, LancamentoNaEntradaComEstoqueECusto)
{
    LancamentoXmlInstall inst;
    inst.banco()->Execute("update produtos set dspro = ?, un = 'CXA' where cdbarra = '7891'",
                          {"PARAFUSO SEXTAVADO ZINCADO 1/4 POLEGADA X 2 POLEGADAS ROSCA"});
    inst.banco()->Execute("update produtos set qtde = 10 where cdbarra = '7892'");
    inst.itemCapturado("7892", 3, 2.5, 18, 5);
    inst.itemCapturado("7891", 2, 4);
    inst.itemCapturado("7891", 1, 4.5);

    const LancamentoXml r = LancaCapturaNaEntrada(*inst.tmp, LancamentoXmlInstall::nota(), false);
    EXPECT_EQ(r.resultado, LancamentoXml::Lancado);
    EXPECT_EQ(r.itens, 3);
    EXPECT_EQ(r.ultimoProduto, "PARAFUSO SEXTAVADO ZINCADO 1/4 POLEGADA X 2 POLEGADAS ROSCA|CXA");

    auto rs = inst.banco()->OpenRecordset("select * from entrada order by rowid");
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs["cfop"].toString() + rs["cfopro"].toString() + rs["cfopnf"].toString(), "110211021102");
    EXPECT_EQ(rs["cdfor"].toInt(), 7);
    EXPECT_EQ(rs["nrnf"].toString(), "4567");
    EXPECT_EQ(rs["dte"].toString(), "2024-05-14");
    EXPECT_EQ(rs["dts"].toString(), "2024-05-14");
    EXPECT_EQ(rs["dtl"].toString(), "2026-03-10");
    EXPECT_DOUBLE_EQ(rs["vrt"].toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(rs["Icms"].toDouble(), 18);
    EXPECT_DOUBLE_EQ(rs["ipi"].toDouble(), 5);
    EXPECT_EQ(rs["movimenta"].toString(), "1 - Sim");
    EXPECT_EQ(rs["ok"].toString(), "N");
    rs.MoveNext();
    EXPECT_EQ(rs["dspro"].toString(), "PARAFUSO SEXTAVADO ZINCADO 1/4 POLEGADA ");
    EXPECT_EQ(rs["un"].toString(), "CX");
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 13);
    EXPECT_DOUBLE_EQ(inst.custo("7892"), 2.5);
    // Two items of one product: both quantities, the later cost.
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 8);
    EXPECT_DOUBLE_EQ(inst.custo("7891"), 4.5);

    // The same invoice again: nothing is written unless accepted.
    EXPECT_EQ(LancaCapturaNaEntrada(*inst.tmp, LancamentoXmlInstall::nota(), false).resultado,
              LancamentoXml::NotaComItens);
    EXPECT_EQ(inst.linhasEntrada(), 3);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 13);
    EXPECT_EQ(LancaCapturaNaEntrada(*inst.tmp, LancamentoXmlInstall::nota(), true).itens, 3);
    EXPECT_EQ(inst.linhasEntrada(), 6);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 16);
}

// A captured item sets the product's cost whatever its quantity; a keyed item of quantity 0 or
// below (a return) leaves the cost alone.
TEST(CapturaEntrada, CustoDoItemCapturadoPorQualquerQuantidade)
{
    struct Caso {
        double qtde;
        double custoCapturado, custoDigitado;  // the cost of 7892 (4 before) after each
    };
    for (const Caso& c : std::vector<Caso>{{1, 2.5, 2.5}, {0.0001, 2.5, 2.5}, {0, 2.5, 4}, {-2, 2.5, 4}}) {
        SCOPED_TRACE(c.qtde);
        {
            LancamentoXmlInstall inst;
            inst.banco()->Execute("update produtos set custo = 4 where cdbarra = '7892'");
            inst.itemCapturado("7892", c.qtde, 2.5);
            ASSERT_EQ(LancaCapturaNaEntrada(*inst.tmp, LancamentoXmlInstall::nota(), false).resultado,
                      LancamentoXml::Lancado);
            EXPECT_DOUBLE_EQ(inst.custo("7892"), c.custoCapturado);
        }
        LancamentoXmlInstall inst;
        inst.banco()->Execute("update produtos set custo = 4 where cdbarra = '7892'");
        ItemEntrada item;
        item.cdbarra = "7892";
        item.qtde = c.qtde;
        item.vru = 2.5;
        item.movimenta = "1 - Sim";
        GravaItemEntrada(item);
        EXPECT_DOUBLE_EQ(inst.custo("7892"), c.custoDigitado);
    }
}

TEST(CapturaEntrada, ItemSemProdutoNaoLancaNada)
{
    LancamentoXmlInstall inst;
    // A code with the database's pattern characters stands for itself only.
    inst.produto("78_1", "CURINGA", 1, 1);
    inst.itemCapturado("7891", 1, 1);
    for (const char* codigo : {"", "  ", "9999", "78%", "78_1 "}) {
        inst.tmp->Execute("delete from nfitem where cditem > 1");
        inst.itemCapturado(codigo, 1, 1);
        EXPECT_EQ(LancaCapturaNaEntrada(*inst.tmp, LancamentoXmlInstall::nota(), true).resultado,
                  LancamentoXml::ItemSemProduto)
            << codigo;
        EXPECT_EQ(inst.linhasEntrada(), 0);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 5);
    }
    inst.tmp->Execute("update nfitem set cdproi = '78_1' where cditem = 2");
    EXPECT_EQ(LancaCapturaNaEntrada(*inst.tmp, LancamentoXmlInstall::nota(), false).itens, 2);
    EXPECT_DOUBLE_EQ(inst.estoque("78_1"), 2);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 6);

    // No items: nothing to post, nothing asked.
    inst.tmp->Execute("delete from nfitem");
    const LancamentoXml vazio = LancaCapturaNaEntrada(*inst.tmp, LancamentoXmlInstall::nota(), false);
    EXPECT_EQ(vazio.resultado, LancamentoXml::Lancado);
    EXPECT_EQ(vazio.itens, 0);
}

// The sales system's database beside dados.mdb, with the two tables the posting writes.
struct VendasXmlInstall : LancamentoXmlInstall {
    VendasXmlInstall()
    {
        db::Database::CreateFromSchema(
            dados() + "papel.mdb",
            "CREATE TABLE compras (dtch TEXT, un TEXT, qtde REAL, it TEXT, dtems TEXT, nomefor TEXT, produto TEXT, "
            "ref TEXT, custun REAL, custl REAL, Loc TEXT, cfop TEXT, Icms REAL, ipi REAL, Cst TEXT, VRDESC TEXT, "
            "VRFRETE TEXT, vroutro TEXT, serie TEXT, modelo TEXT, vrst REAL, nrnf TEXT);"
            "CREATE TABLE hstmovest (tipo TEXT, nf TEXT, ref TEXT, data TEXT, qtde REAL, hora TEXT, usuario TEXT);");
        banco()->Execute("CREATE TABLE IF NOT EXISTS estoque (cdpro TEXT, qtde REAL)");
        banco()->Execute("insert into estoque (cdpro, qtde) values ('7891', 1)");
    }
    db::DatabasePtr vendas() const { return db::OpenDatabase(dados() + "papel.mdb"); }
    static NotaVendasXml nota()
    {
        return {"12", "ATACADO SUL DE MATERIAIS PARA CONSTRUCAO LTDA", "4567", "1", "55", "14/05/2024", "O'BRIEN"};
    }
};

TEST(CapturaEntrada, LancamentoNoBancoDoSistemaDeVendas)
{
    VendasXmlInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9))};
    inst.tmp->Execute("insert into nfitem (cditem, cdproi, qtde, vrun, vrtl, VRFRETE, VRDESC, vroutro, orig, Cst, "
                      "cfop, icm, ipi, vrst) values (1, '7891', 4, 2.5, 10, 10, 1, 0, '0', '00', '5102', 18, 0, 0)");
    inst.tmp->Execute("insert into nfitem (cditem, cdproi, qtde, vrun, vrtl, VRFRETE, orig, Cst) "
                      "values (2, '7891', 2, 3, 6, 0, '1', '60')");
    inst.tmp->Execute("insert into nfitem (cditem, cdproi, qtde, vrun, vrtl, VRFRETE, orig, Cst) "
                      "values (3, 'NOVO', 0, 3, 0, 5, '0', '40')");

    EXPECT_EQ(AtualizaEstoqueXml(*inst.tmp, VendasXmlInstall::nota()), Q("Arquivo banconfe.txt não encontrado!"));
    EXPECT_EQ(inst.vendas()->Scalar("select count(*) from compras").toInt(), 0);

    inst.escreveDados("banconfe.txt", {"NTX"});
    EXPECT_EQ(AtualizaEstoqueXml(*inst.tmp, VendasXmlInstall::nota()), "");
    auto c = inst.vendas()->OpenRecordset("select * from compras order by rowid");
    ASSERT_EQ(c.RecordCount(), 3);
    EXPECT_EQ(c["dtch"].toString(), "2026-03-10");
    EXPECT_EQ(c["nomefor"].toString(), "000012|ATACADO SUL DE MATERIAIS PARA ");
    EXPECT_EQ(c["produto"].toString(), "PARAFUSO");
    EXPECT_EQ(c["un"].toString(), "UN");
    EXPECT_EQ(c["it"].toString(), "NAO");
    EXPECT_EQ(c["dtems"].toString(), "14/05/2024");
    EXPECT_EQ(c["VRFRETE"].toString(), "2,5000");
    EXPECT_EQ(c["VRDESC"].toString(), "0,2500");
    EXPECT_EQ(c["vroutro"].toString(), "0,0000");
    EXPECT_EQ(c["Cst"].toString(), "000");
    EXPECT_EQ(c["modelo"].toString() + c["serie"].toString() + c["nrnf"].toString(), "5514567");
    c.MoveLast();
    EXPECT_EQ(c["produto"].toString(), "Sem Cadastro");
    EXPECT_EQ(c["VRFRETE"].toString(), "0,0000");

    auto h = inst.vendas()->OpenRecordset("select * from hstmovest order by rowid");
    ASSERT_EQ(h.RecordCount(), 3);
    EXPECT_EQ(h["tipo"].toString() + "|" + h["nf"].toString() + "|" + h["ref"].toString() + "|" + h["data"].toString() +
                  "|" + h["hora"].toString() + "|" + h["usuario"].toString(),
              "1|4567|7891|2026-03-10|14:05:09|O'BRIEN");
    // The stock table of the data folder, by cdpro; the register is not moved.
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select qtde from estoque where cdpro = '7891'").toDouble(), 7);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 5);
    EXPECT_EQ(lerArquivo(inst.programa() + "xmlimport.txt"), "12\r\n4567\r\n1\r\n55\r\n");

    // Any other line names the folder of the register whose produtos hold the stock.
    inst.escreveDados("banconfe.txt", {inst.dados()});
    EXPECT_EQ(AtualizaEstoqueXml(*inst.tmp, VendasXmlInstall::nota()), "");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 11);
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select qtde from estoque where cdpro = '7891'").toDouble(), 7);
}

// A GTIN, a supplier's item code or a document that names nothing links no product and no
// supplier, even when the register keeps one under that very text, and an item linked to no
// product moves no stock in the sales system; the supplier is found by the digits of its CNPJ.
TEST(CapturaEntrada, ChaveQueNaoNomeiaNadaNaoLigaProdutoNemFornecedor)
{
    VendasXmlInstall inst;
    const char* vazias[] = {"", "   ", "0", "00000000000000", "SEM GTIN", "..-/"};
    int cd = 80;
    for (const char* v : vazias) {
        inst.linha("produtos", {{"cdbarra", v}, {"cdgtin", v}, {"dspro", "SEM CODIGO"}, {"un", "UN"}, {"qtde", 0}});
        inst.linha("clientes", {{"cdcli", cd++}, {"tipo", "F"}, {"nmcli", "SEM DOCUMENTO"}, {"cpf", v}});
    }
    auto d = inst.banco();
    for (LeitorItens leitor : {LeitorItens::LeItensXml, LeitorItens::LeItensV3}) {
        const BuscaProduto busca = BuscaNoCadastro(d, leitor);
        for (const char* v : vazias) {
            EXPECT_FALSE(busca(true, v)) << "[" << v << "]";
            EXPECT_FALSE(busca(false, v)) << "[" << v << "]";
        }
        EXPECT_EQ(busca(false, "7892")->cdbarra, "7892");
    }
    for (const char* v : vazias) {
        EXPECT_FALSE(FornecedorDoDocumento(*d, v)) << "[" << v << "]";
        inst.tmp->Execute("delete from nfitem");
        inst.itemCapturado(v, 1, 1);
        EXPECT_EQ(LancaCapturaNaEntrada(*inst.tmp, LancamentoXmlInstall::nota(), true).resultado,
                  LancamentoXml::ItemSemProduto)
            << "[" << v << "]";
    }
    // Registered masked, read bare from the XML, or with a "/" for the "-".
    EXPECT_EQ(FornecedorDoDocumento(*d, "11222333000181"), "7");
    EXPECT_EQ(FornecedorDoDocumento(*d, "11.222.333/0001/81"), "7");

    inst.escreveDados("banconfe.txt", {inst.dados()});
    inst.tmp->Execute("delete from nfitem");
    inst.itemCapturado("", 3, 1);
    EXPECT_EQ(AtualizaEstoqueXml(*inst.tmp, VendasXmlInstall::nota()), "");
    EXPECT_DOUBLE_EQ(d->Scalar("select total(qtde) from produtos where dspro = 'SEM CODIGO'").toDouble(), 0);
    EXPECT_EQ(inst.vendas()->Scalar("select produto from compras").toString(), "Sem Cadastro");
}

// The stock and the purchase rows go in one commit: a posting that fails at any point, its
// very commit included (another workstation reading papel.mdb), leaves neither file changed,
// and posting again then counts the invoice once.
// A supplier keyed in the supplier register, masked or bare, its letters small or capital, is
// kept bare and found by the capture from the XML's bare CNPJ and from the masked one; the one
// an earlier release kept masked (the installation's number 7) still is.
TEST(CapturaEntrada, FornecedorCadastradoNaJanelaAchadoPeloCnpjDoXml)
{
    const struct {
        const char* digitado;
        const char* guardado;
        const char* mascarado;
    } casos[] = {
        {"M4.Q8Z.B7W/0001-66", "M4Q8ZB7W000166", "M4.Q8Z.B7W/0001-66"},
        {"mg7k2p9q000199", "MG7K2P9Q000199", "MG.7K2.P9Q/0001-99"},
        {"24.681.357/0001-40", "24681357000140", "24.681.357/0001-40"},
        {"zz.zzz.zzz/zzzz-62", "ZZZZZZZZZZZZ62", "ZZ.ZZZ.ZZZ/ZZZZ-62"},
    };
    LancamentoXmlInstall inst;
    DialogScript dialogs;
    auto d = inst.banco();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        frmcadfornecedor w;
        w.Load();
        w.txtNmCli->setText(QStringLiteral("FORNECEDOR ") + c.guardado);
        w.txtnmfant->setText("FORNECEDOR");
        w.txtcpf->setText(c.digitado);
        if (QString(c.digitado).size() == 14)
            dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbNo);
        w.txtcpf_LostFocus();
        dialogs.verify();
        w.txtRua->setText("RUA DAS PALMEIRAS");
        w.txtNr->setText("20");
        w.txtBairro->setText("CENTRO");
        w.txtCEP->setText("01310100");
        w.txtCidade->setText("SAO PAULO");
        w.txtUF->setText("SP");
        w.Command1_Click();
        const QString cd = d->Scalar("select cdcli from clientes where nmcli = ?", {QStringLiteral("FORNECEDOR ") + c.guardado})
                               .toString();
        ASSERT_FALSE(cd.isEmpty());
        EXPECT_EQ(d->Scalar("select cpf from clientes where cdcli = ?", {cd}).toString(), c.guardado);
        EXPECT_EQ(FornecedorDoDocumento(*d, c.guardado), cd);
        EXPECT_EQ(FornecedorDoDocumento(*d, c.mascarado), cd);
    }
    EXPECT_EQ(FornecedorDoDocumento(*d, "11222333000181"), "7");
}

TEST(CapturaEntrada, FalhaNoLancamentoNaoDeixaEstoqueSemCompra)
{
    enum class Falha { NoFim, NoMeio };
    const struct {
        const char* nome;
        bool tabelaEstoque;
        Falha falha;
    } casos[] = {
        {"estoque do sistema, papel.mdb lido por outra estação", true, Falha::NoFim},
        {"cadastro da pasta, papel.mdb lido por outra estação", false, Falha::NoFim},
        {"estoque do sistema, segundo item recusado", true, Falha::NoMeio},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        VendasXmlInstall inst;
        clk::TestClock relogio{QDateTime(QDate(2026, 3, 20), QTime(9, 30, 0))};
        inst.tmp->Execute("insert into nfitem (cditem, cdproi, qtde, vrun, vrtl, orig, Cst) "
                          "values (1, '7891', 4, 2.5, 10, '0', '00'), (2, '7891', 2, 3, 6, '0', '00')");
        inst.escreveDados("banconfe.txt", {c.tabelaEstoque ? QStringLiteral("NTX") : inst.dados()});
        auto estoque = [&] {
            return c.tabelaEstoque ? inst.banco()->Scalar("select qtde from estoque where cdpro = '7891'").toDouble()
                                   : inst.estoque("7891");
        };
        const double antes = estoque();

        sqlite3* outra = nullptr;
        if (c.falha == Falha::NoFim) {
            ASSERT_EQ(sqlite3_open_v2((inst.dados() + "papel.mdb").toUtf8().constData(), &outra, SQLITE_OPEN_READWRITE,
                                      nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(outra, "BEGIN; SELECT count(*) FROM compras;", nullptr, nullptr, nullptr), SQLITE_OK);
            inst.vendas()->setBusyTimeout(200);
        } else {
            inst.vendas()->Execute("CREATE TRIGGER recusa BEFORE INSERT ON hstmovest WHEN new.qtde = 2 "
                                   "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
        }
        EXPECT_THROW(AtualizaEstoqueXml(*inst.tmp, VendasXmlInstall::nota()), db::DbError);
        EXPECT_DOUBLE_EQ(estoque(), antes);
        EXPECT_EQ(inst.vendas()->Scalar("select count(*) from compras").toInt(), 0);
        EXPECT_EQ(inst.vendas()->Scalar("select count(*) from hstmovest").toInt(), 0);

        if (outra) {
            sqlite3_exec(outra, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(outra);
        } else {
            inst.vendas()->Execute("DROP TRIGGER recusa");
        }
        EXPECT_EQ(AtualizaEstoqueXml(*inst.tmp, VendasXmlInstall::nota()), "");
        EXPECT_DOUBLE_EQ(estoque(), antes + 6);
        EXPECT_EQ(inst.vendas()->Scalar("select count(*) from compras").toInt(), 2);
        EXPECT_EQ(inst.vendas()->Scalar("select count(*) from hstmovest").toInt(), 2);
    }
}

// The entry's CFOP follows the supplier's state (its access key's, else its register's) and the
// company's: 1 within the state, 2 from another; x403 for goods that came under tax
// substitution, x102 for the other purchases for resale.
TEST(CapturaEntrada, CfopDaEntradaPeloEstadoDoFornecedorEDaEmpresa)
{
    const QString chaveSp = "35240511222333000181550010000045671000000011";
    const QString chaveMg = "31240511222333000181550010000045671000000011";
    struct Caso {
        const char* nome;
        const char* ufEmpresa;
        QString chaveItem, chaveArquivo;
        const char* cst;
        const char* cfop;
    };
    const Caso casos[] = {
        {"SP para MG", "MG", chaveSp, "", "00", "2102"},
        {"SP para mg minúsculo", " mg ", chaveSp, "", "20", "2102"},
        {"MG para MG", "MG", chaveMg, "", "00", "1102"},
        {"SP para SP", "SP", chaveSp, "", "00", "1102"},
        {"chave só no arquivo", "MG", "", chaveSp, "90", "2102"},
        // No key: the register's SP (supplier 7).
        {"sem chave", "MG", "", "", "00", "2102"},
        {"sem chave no mesmo estado", "SP", "", "", "00", "1102"},
        {"empresa sem estado", "", chaveSp, "", "00", "1102"},
        {"ST de outro estado", "MG", chaveSp, "", "10", "2403"},
        {"ST cobrada antes", "MG", chaveMg, "", "60", "1403"},
        {"ST com origem", "MG", chaveSp, "", "070", "2403"},
        {"Simples com ST", "MG", chaveSp, "", "500", "2403"},
        {"Simples sem ST", "MG", chaveMg, "", "102", "1102"},
        {"Simples 201", "RJ", chaveMg, "", "201", "2403"},
        {"Simples 900", "MG", chaveSp, "", "900", "2102"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        LancamentoXmlInstall inst;
        inst.banco()->Execute("update empresa set uf = ?", {QString(c.ufEmpresa)});
        inst.tmp->Execute("insert into nfdados (nf, serie, Chave) values ('4567', '1', ?)", {c.chaveArquivo});
        inst.tmp->Execute("insert into nfitem (cditem, cdproi, qtde, vrun, icm, ipi, Cst, chave) values "
                          "(1, '7892', 1, 10, 12, 0, ?, ?)",
                          {QString(c.cst), c.chaveItem});
        ASSERT_EQ(LancaCapturaNaEntrada(*inst.tmp, LancamentoXmlInstall::nota(), false).resultado,
                  LancamentoXml::Lancado);
        auto rs = inst.banco()->OpenRecordset("select cfop, cfopro, cfopnf from entrada order by rowid");
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs["cfop"].toString() + rs["cfopro"].toString() + rs["cfopnf"].toString(),
                  QString(c.cfop) + c.cfop + c.cfop);
    }
}

// What a supplier's item declares of the ST, as the entry keeps it for the goods' later exits:
// the supplier's own withholding (NF-e 7731: base 3.993,80, pICMSST 20 %, own ICMS 140,00, ST
// 658,76); without pICMSST the rate its amounts give ((658,76 + 140,00) / 3.993,80 = 20 %); a
// Simples supplier's group, without own ICMS, the own ICMS the rate gives (3.993,80 x 20 % -
// 658,76); a distributor's withholding before as it declared it; nothing where neither is
// declared, or an ST base without ST.
TEST(CapturaEntrada, StDeclaradoPeloItemDoFornecedor)
{
    const struct {
        const char* nome;
        compras::StDoItemXml item;
        std::optional<saida::StRetido> esperado;
    } casos[] = {
        {"substituto", {3993.80, 20, 140, 658.76, 0, 0, 0, 0}, saida::StRetido{3993.80, 20, 140, 658.76}},
        {"sem pICMSST", {3993.80, 0, 140, 658.76, 0, 0, 0, 0}, saida::StRetido{3993.80, 20, 140, 658.76}},
        {"simples sem vICMS", {3993.80, 20, 0, 658.76, 0, 0, 0, 0}, saida::StRetido{3993.80, 20, 140, 658.76}},
        {"retido antes", {0, 0, 0, 0, 1200, 18, 90, 126}, saida::StRetido{1200, 18, 90, 126}},
        {"sem ST", {0, 0, 27, 0, 0, 0, 0, 0}, std::nullopt},
        {"base sem valor", {3993.80, 20, 140, 0, 0, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto st = compras::StRetidoDoItem(c.item);
        ASSERT_EQ(st.has_value(), c.esperado.has_value());
        if (!st)
            continue;
        EXPECT_DOUBLE_EQ(st->base, c.esperado->base);
        EXPECT_DOUBLE_EQ(st->aliquota, c.esperado->aliquota);
        EXPECT_DOUBLE_EQ(st->icmsSubstituto, c.esperado->icmsSubstituto);
        EXPECT_DOUBLE_EQ(st->valor, c.esperado->valor);
    }
}
