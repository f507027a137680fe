// The routines of the two import windows: the layout of a file, the capture of a file's
// header and items, the registration of items as products, the recipient of a file and its
// registration as a customer.
#include "importa_xml_support.h"

#include "purchases/importa_clientes.h"
#include "purchases/importa_xml.h"
#include "nota_teste.h"
#include "shell/xml_texto.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace compras;

TEST(ImportaXmlLayout, PrimeiraDataDecideECupomPeloGrupo)
{
    const struct {
        const char* infNFe;  // what the note's infNFe holds
        const char* versao;
        const char* codigo;
    } casos[] = {
        {"<ide><dEmi>2012-08-20</dEmi></ide>", "2.00", "2"},
        {"<ide><dhEmi>2015-03-10T09:30:00-03:00</dhEmi></ide>", "3.10", "3"},
        // Names as the layout writes them, in the ide group: no other element is the date.
        {"<ide><DEMI>2012-08-20</DEMI><DHEMI>x</DHEMI></ide>", "CFe", "0"},
        {"<dhEmi>1</dhEmi><dEmi>2</dEmi>", "CFe", "0"},
        {"<ide></ide><evento><dhEmi>1</dhEmi></evento>", "CFe", "0"},
        // The first one met decides.
        {"<ide><dhEmi>1</dhEmi><dEmi>2</dEmi></ide>", "3.10", "3"},
        {"<ide><dEmi>2</dEmi><dhEmi>1</dhEmi></ide>", "2.00", "2"},
        // Whole names only.
        {"<ide><dEmissao>1</dEmissao><xdEmi>1</xdEmi></ide>", "CFe", "0"},
        {"", "CFe", "0"},
    };
    for (const auto& c : casos) {
        const NotaXml nota = nota_teste::DoTexto(QStringLiteral("<NFe><infNFe versao=\"4.00\">") +
                                                 QString::fromUtf8(c.infNFe) + QStringLiteral("</infNFe></NFe>"));
        const VersaoLayout v = DetectaVersaoXml(nota);
        EXPECT_EQ(v.versao, QString::fromUtf8(c.versao)) << c.infNFe;
        EXPECT_EQ(v.codigo, QString::fromUtf8(c.codigo)) << c.infNFe;
    }
    // A coupon is told by its group, whatever date its ide holds.
    EXPECT_EQ(DetectaVersaoXml(nota_teste::DoTexto(QStringLiteral(
                                   "<CFe><infCFe versao=\"0.07\"><ide><dEmi>20240514</dEmi></ide></infCFe></CFe>")))
                  .codigo,
              "0");
}

TEST(ImportaXmlLayout, ArquivoQuebradoOuIlegivelNaoELido)
{
    ImportaXmlInstall inst;
    QString erro;
    EXPECT_TRUE(NotaXml::DoArquivo(ArquivoDeImportacao("nfe310_linhas.xml"), &erro).has_value());
    const QString inteira = xmltexto::LeArquivo(ArquivoDeImportacao("nfe310_linhas.xml")).value();
    EXPECT_FALSE(NotaXml::DoArquivo(inst.escreve("cortada.xml", inteira.left(inteira.size() / 2)), &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(NotaXml::DoArquivo(inst.escreve("texto.xml", "isto não é um xml"), &erro));
    EXPECT_FALSE(NotaXml::DoArquivo(inst.pastaXml + "nao_existe.xml", &erro));
    EXPECT_FALSE(erro.isEmpty());
}

// A file far larger than any NF-e is refused with its size, before it is read whole; one of
// exactly the limit is still read.
TEST(ImportaXmlLayout, ArquivoMuitoMaiorQueUmaNotaRecusadoComMensagem)
{
    ImportaXmlInstall inst;
    const struct {
        qint64 tamanho;
        bool lido;
    } casos[] = {
        {xmltexto::kMaiorArquivoXml, true},
        {xmltexto::kMaiorArquivoXml + 1, false},
        {3LL * 1024 * 1024 * 1024, false},
    };
    for (const auto& c : casos) {
        const QString caminho = inst.pastaXml + QString("grande_%1.xml").arg(c.tamanho);
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<a>");
        ASSERT_TRUE(f.resize(c.tamanho - 4));  // a sparse file: no disk space taken
        ASSERT_TRUE(f.seek(c.tamanho - 4));
        f.write("</a>");
        f.close();
        QString erro;
        EXPECT_EQ(xmltexto::LeArquivo(caminho, &erro).has_value(), c.lido) << c.tamanho;
        EXPECT_EQ(erro.contains("50 MB"), !c.lido) << erro.toStdString();
        if (!c.lido) {
            EXPECT_FALSE(NotaXml::DoArquivo(caminho, &erro));
            EXPECT_TRUE(erro.contains(QString("%1 MB").arg(c.tamanho / (1024 * 1024)))) << erro.toStdString();
        }
        QFile::remove(caminho);
    }
}

struct ImportaProdutos : ::testing::Test {
    ImportaXmlInstall inst;
    db::DatabasePtr dados = inst.banco();
    QDate hoje{2026, 3, 10};

    CapturaProdutos captura(const QString& caminho, bool limpa = true)
    {
        if (limpa)
            LimpaCaptura(*inst.tmp);
        return CapturaProdutosXml(nota_teste::DoArquivo(caminho), caminho, dados, *inst.tmp, hoje);
    }
    QVariant produto(const QString& cdbarra, const QString& coluna)
    {
        return dados->Scalar("select " + coluna + " from produtos where cdbarra = ?", {cdbarra});
    }
    int itens() { return inst.conta(inst.tmp, "select count(*) from nfitem"); }
};

TEST_F(ImportaProdutos, CabecalhoDeCadaLayout)
{
    inst.insere(dados, "produtos", {{"cdbarra", "7895550001118"}, {"cdgtin", "7895550001118"}, {"venda", 189.9}});
    const QString v2 = ArquivoDeImportacao("nfe200_uma_linha.xml");
    CapturaProdutos c = captura(v2);
    EXPECT_EQ(c.layout.versao, "2.00");
    // The referenced invoice's number and series (777, 5) come later in the file.
    EXPECT_EQ(c.cabecalho.numero, "89");
    EXPECT_EQ(c.cabecalho.serie, "2");
    auto h = inst.tmp->OpenRecordset("select * from nfdados");
    ASSERT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(h["nf"].toString(), "89");
    EXPECT_EQ(h["serie"].toString(), "2");
    EXPECT_EQ(h["dte"].toString(), "2012-08-20");
    EXPECT_EQ(h["Chave"].toString(), "0");
    EXPECT_EQ(h["NMArq"].toString(), v2);
    // The sale price of the product already registered, not the supplier's price.
    EXPECT_DOUBLE_EQ(inst.tmp->Scalar("select vrun from nfitem where cean = '7895550001118'").toDouble(), 189.9);

    // A series with a letter and a date that is none: 0 and today, the letter still shown
    // (without the referenced invoice, whose numeric series would be taken).
    QString texto = xmltexto::LeArquivo(v2).value();
    texto.remove(texto.indexOf("<NFref>"), texto.indexOf("</NFref>") + 8 - texto.indexOf("<NFref>"));
    const QString torta = inst.escreve("torta.xml", texto.replace("<serie>2</serie>", "<serie>A</serie>")
                                                        .replace("<dEmi>2012-08-20</dEmi>", "<dEmi>2012-13-45</dEmi>"));
    c = captura(torta);
    EXPECT_EQ(c.cabecalho.serie, "A");
    EXPECT_EQ(inst.tmp->Scalar("select serie from nfdados").toString(), "0");
    EXPECT_EQ(inst.tmp->Scalar("select dte from nfdados").toString(), "2026-03-10");

    // 3.10 and 4.00: the file's series and number shown, series 0 and today stored.
    c = captura(ArquivoDeImportacao("nfe400_proc_tabulado.xml"));
    EXPECT_EQ(c.layout.versao, "3.10");
    EXPECT_EQ(c.cabecalho.serie, "1");
    EXPECT_EQ(c.cabecalho.numero, "4567");
    EXPECT_EQ(c.dataGravada, hoje);
    EXPECT_EQ(c.itens, 3);
    h = inst.tmp->OpenRecordset("select * from nfdados");
    ASSERT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(h["nf"].toString(), "4567");
    EXPECT_EQ(h["serie"].toString(), "0");
    EXPECT_EQ(h["dte"].toString(), "2026-03-10");
    EXPECT_EQ(itens(), 3);
}

// A coupon written from the CF-e SAT 0.07 layout carries dEmi (as AAAAMMDD), so the first
// date alone would take it for a 2.00 NF-e without number or series.
TEST_F(ImportaProdutos, CupomSatLidoComoCupom)
{
    const CapturaProdutos c = captura(ArquivoDeImportacao("cfe007_sat.xml"));
    EXPECT_EQ(c.layout.versao, "CFe");
    EXPECT_EQ(c.layout.codigo, "0");
    EXPECT_EQ(c.cabecalho.numero, "000789");
    EXPECT_EQ(inst.tmp->Scalar("select serie || '|' || dte from nfdados").toString(), "0|2026-03-10");
    auto i = inst.tmp->OpenRecordset("select * from nfitem order by cditem");
    ASSERT_EQ(i.RecordCount(), 2);
    EXPECT_EQ(i["cean"].toString(), "7896005800010");
    EXPECT_EQ(i["orig"].toString(), "0");
    EXPECT_EQ(i["Cst"].toString(), "00");
    EXPECT_DOUBLE_EQ(i["icm"].toDouble(), 18.0);
    EXPECT_EQ(i["cstpis"].toString(), "01");
    i.MoveNext();
    EXPECT_EQ(i["cdpro"].toString(), "ACUCAR1KG");
    EXPECT_EQ(i["cean"].toString(), "");
    EXPECT_EQ(i["Cst"].toString(), "60");
    EXPECT_EQ(i["cfop"].toString(), "5405");
}

TEST_F(ImportaProdutos, ItensViramProdutosComOsDadosDoXml)
{
    inst.insere(dados, "indibt", {{"ncm", "73181500"}, {"tribnac", 13.454}, {"tribimp", 20.1}});
    inst.insere(dados, "indibt", {{"ncm", "84818095"}, {"tribnac", 15.0}, {"tribimp", 24.36}});
    // A product that carries the third item's GTIN only in cdgtin is not the same code.
    inst.insere(dados, "produtos", {{"cdbarra", "VALV"}, {"cdgtin", "17891234567892"}, {"venda", 50.0}});
    captura(ArquivoDeImportacao("nfe400_proc_tabulado.xml"));
    std::vector<DestinoItem> destinos;
    const CadastroProdutos r = CadastraProdutos(dados, *inst.tmp, "01", hoje,
                                                [&](int feitos, int total, DestinoItem d) {
                                                    EXPECT_EQ(total, 3);
                                                    EXPECT_EQ(feitos, int(destinos.size()) + 1);
                                                    destinos.push_back(d);
                                                });
    EXPECT_EQ(r.cadastrados, 3);
    EXPECT_EQ(r.existentes, 0);
    EXPECT_EQ(itens(), 0);
    EXPECT_EQ(inst.conta(inst.tmp, "select count(*) from nfdados"), 1);

    auto p = dados->OpenRecordset("select * from produtos where cdbarra = '7891234567895'");
    ASSERT_FALSE(p.Eof());
    EXPECT_EQ(p["cdgtin"].toString(), "7891234567895");
    EXPECT_EQ(p["dspro"].toString(), "PARAFUSO SEXTAVADO 1/4\" ACO E PORCA");
    EXPECT_EQ(p["un"].toString(), "KG");
    EXPECT_EQ(p["ncm"].toString(), "73181500");
    EXPECT_EQ(p["origem"].toString(), "0");
    EXPECT_EQ(p["st"].toString(), "00");
    EXPECT_EQ(p["cfop"].toString(), "102");
    EXPECT_DOUBLE_EQ(p["Icms"].toDouble(), 17.5);
    EXPECT_DOUBLE_EQ(p["peribt"].toDouble(), 13.45);
    EXPECT_DOUBLE_EQ(p["venda"].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(p["cstpis"].toDouble(), 1);
    EXPECT_DOUBLE_EQ(p["pis"].toDouble(), 1.65);
    EXPECT_DOUBLE_EQ(p["cstcf"].toDouble(), 1);
    EXPECT_DOUBLE_EQ(p["cofins"].toDouble(), 7.6);
    EXPECT_EQ(p["cf"].toString(), "0");
    EXPECT_DOUBLE_EQ(p["qtde"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(p["custo"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(p["margem"].toDouble(), 30);
    EXPECT_DOUBLE_EQ(p["rbcicms"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(p["iva"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(p["ipi"].toDouble(), 0);
    EXPECT_EQ(p["genero"].toString(), "0");
    EXPECT_EQ(p["cest"].toString(), "");
    EXPECT_TRUE(p["pesob"].IsNull());

    // Without a GTIN: the supplier's code; substitution gives 500 and no rate; no IBPT row, 22.
    EXPECT_EQ(produto("ARR-10", "cdgtin").toString(), "");
    EXPECT_EQ(produto("ARR-10", "cfop").toString(), "500");
    EXPECT_DOUBLE_EQ(produto("ARR-10", "Icms").toDouble(), 0);
    EXPECT_DOUBLE_EQ(produto("ARR-10", "peribt").toDouble(), 22);
    // Imported goods take the imported rate.
    EXPECT_EQ(produto("17891234567892", "origem").toString(), "2");
    EXPECT_DOUBLE_EQ(produto("17891234567892", "peribt").toDouble(), 24.36);
    EXPECT_EQ(inst.conta(dados, "select count(*) from produtos where cdgtin = '17891234567892'"), 2);
    // Nothing of stock is posted for them.
    EXPECT_EQ(inst.conta(dados, "select count(*) from entrada"), 0);
}

// A supplier's note of the 2026 layout: the product takes the PIS and COFINS of the item's own
// groups, never IBSCBS's CST 000 after the Imposto Seletivo's pIS.
TEST_F(ImportaProdutos, NotaComISeIBSCBSCadastraOPisDoItem)
{
    captura(ArquivoDeImportacao("nfe400_is_ibscbs.xml"));
    ASSERT_EQ(itens(), 3);
    EXPECT_EQ(CadastraProdutos(dados, *inst.tmp, "01", hoje).cadastrados, 3);
    for (const char* codigo : {"7891234567895", "ARR-10"}) {
        EXPECT_DOUBLE_EQ(produto(codigo, "cstpis").toDouble(), 1) << codigo;
        EXPECT_DOUBLE_EQ(produto(codigo, "cstcf").toDouble(), 1) << codigo;
        EXPECT_DOUBLE_EQ(produto(codigo, "pis").toDouble(), 1.65) << codigo;
    }
}

TEST_F(ImportaProdutos, SituacaoEOpcaoDePisCofins)
{
    const struct {
        const char* cst;
        const char* opcao;
        const char* csosn;
        double icms;
        double cstpis, pis;
    } casos[] = {
        {"00", "01", "102", 12.0, 50, 0.65},
        {"60", "08", "500", 0, 8, 0},
        {"40", "99", "400", 0, 99, 0},
        {"", "08", "400", 0, 8, 0},
    };
    int n = 0;
    for (const auto& c : casos) {
        const QString codigo = QStringLiteral("C%1").arg(++n);
        LimpaCaptura(*inst.tmp);
        inst.insere(inst.tmp, "nfitem", {{"cditem", 1}, {"cdpro", codigo}, {"cean", ""}, {"dspro", "X"},
                                         {"un", "UN"}, {"orig", "0"}, {"Cst", c.cst}, {"icm", 12.0},
                                         {"cstpis", "50"}, {"pis", 0.65}, {"cstcf", "50"}, {"pcf", 3.0},
                                         {"ncm", "73181500"}});
        CadastraProdutos(dados, *inst.tmp, c.opcao, hoje);
        EXPECT_EQ(produto(codigo, "cfop").toString(), c.csosn) << c.cst;
        EXPECT_DOUBLE_EQ(produto(codigo, "Icms").toDouble(), c.icms) << c.cst;
        EXPECT_DOUBLE_EQ(produto(codigo, "cstpis").toDouble(), c.cstpis) << c.opcao;
        EXPECT_DOUBLE_EQ(produto(codigo, "cstcf").toDouble(), c.cstpis) << c.opcao;
        EXPECT_DOUBLE_EQ(produto(codigo, "pis").toDouble(), c.pis) << c.opcao;
        EXPECT_DOUBLE_EQ(produto(codigo, "cofins").toDouble(), c.pis == 0 ? 0 : 3.0) << c.opcao;
    }
    EXPECT_FALSE(OpcaoPisCofins("").has_value());
    EXPECT_FALSE(OpcaoPisCofins("x1 - Outro").has_value());
    for (const QString& o : kOpcoesPisCofins)
        EXPECT_EQ(OpcaoPisCofins(o).value(), o.left(2));
}

TEST_F(ImportaProdutos, CodigoRepetidoOuExistentePulaESemCodigoFica)
{
    inst.insere(dados, "produtos", {{"cdbarra", "ARR-10"}, {"dspro", "ARRUELA ANTIGA"}, {"venda", 0.5}});
    // The same file twice: every code of the second copy was added by the first.
    captura(ArquivoDeImportacao("nfe400_proc_tabulado.xml"));
    captura(ArquivoDeImportacao("nfe400_proc_tabulado.xml"), false);
    // Corrections of the grid: a long description and a four-letter unit, a code with blanks,
    // an item left with no code at all.
    inst.tmp->Execute("update nfitem set dspro = ?, un = 'pcte' where rowid = 1",
                      {QStringLiteral("descrição de cinquenta caracteres para o cadastro!")});
    inst.insere(inst.tmp, "nfitem", {{"cditem", 4}, {"cdpro", "  COD COM BRANCOS ALEM DO LIMITE "}, {"cean", ""},
                                     {"ncm", "73181500"}});
    inst.insere(inst.tmp, "nfitem", {{"cditem", 5}, {"cdpro", "   "}, {"cean", "  "}});
    // A code of zeros names no product, not even the register's kept under it.
    inst.insere(dados, "produtos", {{"cdbarra", "000"}, {"dspro", "SEM CODIGO"}});
    inst.insere(inst.tmp, "nfitem", {{"cditem", 7}, {"cdpro", "000"}, {"cean", ""}, {"ncm", "73181500"}});
    const CadastroProdutos r = CadastraProdutos(dados, *inst.tmp, "08", hoje);
    EXPECT_EQ(r.cadastrados, 3);
    EXPECT_EQ(r.existentes, 4);
    EXPECT_EQ(r.semCodigo, 2);
    EXPECT_EQ(produto("000", "dspro").toString(), "SEM CODIGO");
    EXPECT_EQ(produto("ARR-10", "dspro").toString(), "ARRUELA ANTIGA");
    EXPECT_EQ(produto("7891234567895", "dspro").toString(), "DESCRICAO DE CINQUENTA CARACTERES PARA O");
    EXPECT_EQ(produto("7891234567895", "un").toString(), "PCT");
    EXPECT_EQ(produto("COD COM BRANC", "cdgtin").toString(), "");
    EXPECT_EQ(inst.tmp->Scalar("select group_concat(cditem) from nfitem").toString(), "5,7");
    // Registered again, the trimmed code is found: nothing is added twice.
    inst.insere(inst.tmp, "nfitem", {{"cditem", 6}, {"cdpro", " COD COM BRANCOS"}, {"cean", ""}, {"ncm", "73181500"}});
    EXPECT_EQ(CadastraProdutos(dados, *inst.tmp, "08", hoje).existentes, 1);

    // With no items only nothing happens.
    inst.tmp->Execute("delete from nfitem");
    const CadastroProdutos vazio = CadastraProdutos(dados, *inst.tmp, "01", hoje);
    EXPECT_EQ(vazio.cadastrados + vazio.existentes + vazio.semCodigo, 0);
}

// A supplier's GTIN the authority would refuse does not keep the item out: the product is
// registered under it as its code, without it as its GTIN, and the clerk is told which. An NCM
// without its 8 digits, which no product may carry, keeps the item in the list.
TEST_F(ImportaProdutos, GtinInvalidoDoFornecedorFicaForaENcmIncompletoFicaNaLista)
{
    const struct {
        const char* cean;
        const char* ncm;
        const char* gtinGravado;  // nullptr: not registered
    } casos[] = {
        {"7891000101118", "73181500", ""},
        {"17891000101115", "73181500", ""},
        {"7891000101117", "73181500", "7891000101117"},
        {"17891000101114", "73181500", "17891000101114"},
        {"78910003", "00", "78910003"},
        {"7898765432104", "7318", nullptr},
        {"7896005800010", "", nullptr},
    };
    int n = 0;
    for (const auto& c : casos)
        inst.insere(inst.tmp, "nfitem", {{"cditem", ++n}, {"cdpro", QString("F%1").arg(n)}, {"cean", c.cean},
                                         {"dspro", "ITEM"}, {"un", "UN"}, {"orig", "0"}, {"Cst", "00"},
                                         {"ncm", c.ncm}});
    const CadastroProdutos r = CadastraProdutos(dados, *inst.tmp, "08", hoje);
    EXPECT_EQ(r.cadastrados, 5);
    EXPECT_EQ(r.ncmIncompleto, 2);
    EXPECT_EQ(r.gtinInvalido, (QStringList{"7891000101118", "17891000101115"}));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cean);
        const QVariant gtin = produto(c.cean, "cdgtin");
        if (!c.gtinGravado) {
            EXPECT_FALSE(gtin.isValid());
            continue;
        }
        EXPECT_EQ(gtin.toString(), c.gtinGravado);
    }
    EXPECT_EQ(inst.tmp->Scalar("select group_concat(cean) from nfitem").toString(), "7898765432104,7896005800010");
}

// A data file from before the revenue-nature column: the first purchase registers its products
// without any other window having been opened on it.
TEST_F(ImportaProdutos, BancoAnteriorANaturezaDaReceitaCadastraOsProdutos)
{
    dados->Execute("alter table produtos drop column natrec");
    EXPECT_EQ(dados->Scalar("select count(*) from pragma_table_info('produtos') where name = 'natrec'").toInt(), 0);
    // The import window opens the file anew, as the program does at each start.
    dados.reset();
    dados = inst.banco();
    captura(ArquivoDeImportacao("nfe400_proc_tabulado.xml"));
    const CadastroProdutos r = CadastraProdutos(dados, *inst.tmp, "01", hoje);
    EXPECT_EQ(r.cadastrados, 3);
    EXPECT_EQ(itens(), 0);
    EXPECT_EQ(produto("7891234567895", "coalesce(natrec, '')").toString(), "");
}

TEST(ImportaDestinatario, DocumentoNomeEnderecoDoGrupoDest)
{
    const QString dest = QStringLiteral(
        "<dest><CNPJ>12345678000195</CNPJ><xNome>Comércio São João &amp; Filhos de Ferragens Utilidades "
        "e Serviços</xNome><enderDest><xLgr>rua das flores</xLgr><nro>12-A</nro><xCpl>SALA 2</xCpl>"
        "<xBairro>JARDIM DAS PALMEIRAS DO NORTE II ZONA</xBairro><cMun>3509502</cMun><xMun>Campinas</xMun>"
        "<UF>SP</UF><CEP>130100001</CEP><cPais>1058</cPais><fone>1932321234567890123</fone></enderDest>"
        "<indIEDest>1</indIEDest><IE>244555668770</IE><email>Compras@Exemplo.com.br</email></dest>");
    const DestinatarioXml d = LeDestinatarioXml(nota_teste::DoTexto(NotaComDestinatario(dest)));
    EXPECT_EQ(d.cpf, "12.345.678/0001-95");
    EXPECT_EQ(d.razao, "COMERCIO SAO JOAO E FILHOS DE FERRAGENS");
    EXPECT_EQ(d.fantasia, "");
    EXPECT_EQ(d.rua, "RUA DAS FLORES");
    EXPECT_EQ(d.nr, "12-A");
    EXPECT_EQ(d.bairro, "JARDIM DAS PALMEIRAS DO NORTE");
    EXPECT_EQ(d.cmun, "3509502");
    EXPECT_EQ(d.cidade, "CAMPINAS");
    EXPECT_EQ(d.uf, "SP");
    EXPECT_EQ(d.cep, "13010000");
    EXPECT_EQ(d.fone, "193232123456789");
    EXPECT_EQ(d.rg, "244555668770");
    EXPECT_EQ(d.email, "Compras@Exemplo.com.br");
}

TEST(ImportaDestinatario, DocumentosAceitosERecusados)
{
    const struct {
        const char* dest;
        const char* cpf;
        const char* razao;
    } casos[] = {
        {"<dest><CPF>52998224725</CPF><xNome>MARIA</xNome></dest>", "529.982.247-25", "MARIA"},
        {"<dest><CNPJ>12345678000190</CNPJ><xNome>ERRADO</xNome></dest>", "", "ERRADO"},
        {"<dest><CPF>52998224700</CPF><xNome>ERRADA</xNome></dest>", "", "ERRADA"},
        {"<dest><idEstrangeiro>AB123</idEstrangeiro><xNome>FOREIGN CO</xNome></dest>", "", "FOREIGN CO"},
        // No recipient group: the emitter, the carrier and the authorised CNPJ stay out.
        {"", "", ""},
    };
    for (const auto& c : casos) {
        const DestinatarioXml d = LeDestinatarioXml(nota_teste::DoTexto(NotaComDestinatario(c.dest)));
        EXPECT_EQ(d.cpf, QString::fromUtf8(c.cpf)) << c.dest;
        EXPECT_EQ(d.razao, QString::fromUtf8(c.razao)) << c.dest;
        EXPECT_EQ(d.rua + d.bairro + d.cidade + d.fone + d.rg, "") << c.dest;
    }
    // Written one element per line with tabs, the file gives the same recipient.
    const DestinatarioXml linhas = LeDestinatarioXml(nota_teste::DoArquivo(ArquivoDeImportacao("nfe400_proc_tabulado.xml")));
    EXPECT_EQ(linhas.cpf, "12.345.678/0001-95");
    EXPECT_EQ(linhas.razao, "COMERCIAL DE FERRAGENS MODELO LTDA");
    EXPECT_EQ(linhas.cidade, "CAMPINAS");
}

struct ImportaClientes : ::testing::Test {
    ImportaXmlInstall inst;
    db::DatabasePtr dados = inst.banco();

    void lista(const QString& cpf, const QString& razao, const QString& cmun = "3509502")
    {
        DestinatarioXml d;
        d.cpf = cpf;
        d.razao = razao;
        d.fantasia = razao + " FANTASIA";
        d.cmun = cmun;
        d.bairro = "JARDIM DAS PALMEIRAS DO NORTE";
        d.cidade = "SAO JOAO DA BOA VISTA DAS PALMEIRAS XX";
        d.rua = "RUA A";
        d.nr = "1";
        d.uf = "SP";
        d.cep = "13010000";
        d.fone = "1932321234";
        d.rg = "244555668770";
        d.email = "  a@b.com ";
        GravaDestinatario(*inst.tmp, d);
    }
    int naLista() { return inst.conta(inst.tmp, "select count(*) from Clientes"); }
};

TEST_F(ImportaClientes, DestinatarioViraClienteComOsDadosDaLista)
{
    lista("12.345.678/0001-95", "COMERCIAL MODELO");
    const CadastroClientes r = CadastraClientes(dados, *inst.tmp);
    EXPECT_EQ(r.cadastrados, 1);
    EXPECT_EQ(naLista(), 0);
    auto c = dados->OpenRecordset("select * from clientes where cpf = '12345678000195'");
    ASSERT_EQ(c.RecordCount(), 1);
    EXPECT_EQ(c["tipo"].toString(), "C");
    EXPECT_EQ(c["nmcli"].toString(), "COMERCIAL MODELO");
    EXPECT_EQ(c["nmfant"].toString(), "COMERCIAL MODELO FANTASIA");
    EXPECT_EQ(c["cdUF"].toString(), "35");
    EXPECT_EQ(c["CDcid"].toString(), "09502");
    EXPECT_EQ(c["CDpais"].toString(), "1058");
    EXPECT_EQ(c["complemento"].toString(), "");
    EXPECT_EQ(c["contato"].toString(), "");
    EXPECT_EQ(c["RG"].toString(), "244555668770");
    EXPECT_EQ(c["bairro"].toString(), "JARDIM DAS PALMEIRAS");
    EXPECT_EQ(c["bairro"].toString().size(), 20);
    EXPECT_EQ(c["cidade"].toString(), "SAO JOAO DA BOA VISTA DAS PALM");
    EXPECT_EQ(c["email"].toString(), "a@b.com");
    EXPECT_EQ(c["cep"].toString(), "13010000");
    EXPECT_EQ(c["fone"].toString(), "1932321234");
}

TEST_F(ImportaClientes, DocumentoRegistradoOuRepetidoNaoEntraESemDocumentoFica)
{
    inst.insere(dados, "clientes", {{"tipo", "F"}, {"nmcli", "FORNECEDOR"}, {"cpf", "11.222.333/0001-81"}});
    inst.insere(dados, "clientes", {{"tipo", "T"}, {"nmcli", "SEM DOCUMENTO"}, {"cpf", ""}});
    lista("11.222.333/0001-81", "JA E FORNECEDOR");
    lista("529.982.247-25", "MARIA B");
    lista("529.982.247-25", "MARIA A");
    lista("", "SEM CPF 1");
    lista("", "SEM CPF 2");
    const CadastroClientes r = CadastraClientes(dados, *inst.tmp);
    EXPECT_EQ(r.cadastrados, 1);
    EXPECT_EQ(r.existentes, 2);
    EXPECT_EQ(r.semDocumento, 2);
    // The first in razao order becomes the customer.
    EXPECT_EQ(dados->Scalar("select nmcli from clientes where tipo = 'C'").toString(), "MARIA A");
    EXPECT_EQ(inst.conta(dados, "select count(*) from clientes where cpf = '11.222.333/0001-81'"), 1);
    EXPECT_EQ(inst.conta(dados, "select count(*) from clientes where cpf = ''"), 1);
    EXPECT_EQ(inst.tmp->Scalar("select group_concat(razao, '|') from (select razao from Clientes order by razao)")
                  .toString(),
              "SEM CPF 1|SEM CPF 2");

    inst.tmp->Execute("delete from Clientes");
    const CadastroClientes vazio = CadastraClientes(dados, *inst.tmp);
    EXPECT_EQ(vazio.cadastrados + vazio.existentes + vazio.semDocumento, 0);
}
