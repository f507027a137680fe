// The product record without the window: finding by internal code, the write with opening
// stock, the deletion guard, the fuel-share rule, the shopping-list request and the NCM lookups.
#include "registers/produtos.h"

#include "platform/vb.h"
#include "produtos_fixture.h"
#include "support/local_http_server.h"
#include "testpaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using produtos::CamposProduto;

namespace {

CamposProduto Completo()
{
    CamposProduto c;
    c.cdbarra = "789100";
    c.cdgtin = "SEM GTIN";
    c.dspro = "CAFÉ TORRADO AÇÚCAR";
    c.un = "UN";
    c.ncm = "09012100";
    c.cest = "1234567";
    c.origem = "0";
    c.st = "00";
    c.csosn = "102";
    c.icms = "18";
    c.rbc = "0";
    c.iva = "0";
    c.ipi = "0";
    c.cstpis = "01";
    c.pis = "1,65";
    c.cstcofins = "01";
    c.cofins = "7,6";
    c.peribt = "13,45";
    c.pfcp = "0";
    c.qtribicm = "0";
    c.icmadrem = "0";
    c.custo = "2,0000";
    c.margem = "50";
    c.venda = "3,0000";
    c.genero = "0";
    c.pesob = "1";
    c.pesol = "0,5";
    c.pglpp = c.pgnn = c.pgni = c.vpart = "0";
    c.qtde = "0";
    return c;
}

}  // namespace

TEST(ProdutosRegistro, CriterioDoCodigoInternoEhOLikeDoJet)
{
    ProdutosInstall inst;
    for (int i = 1; i <= 12; ++i)
        inst.produto({{"cdbarra", QString("P%1").arg(i)}, {"dspro", QString("ITEM %1").arg(100 - i)}});
    auto d = inst.banco();
    const struct {
        const char* texto;
        const char* cdbarra;  // first match in description order, "" for none
    } casos[] = {
        {"12", "P12"}, {"1", "P1"}, {"1*", "P12"},  // ITEM 88 sorts before ITEM 90, 99
        {"*", "P12"},  {"?", "P9"},  {"012", ""}, {"", ""}, {" 1", ""}, {"1'", ""}, {"13", ""},
    };
    for (const auto& c : casos) {
        const auto crit = produtos::CriterioCdPro(c.texto);
        const QVariant v = d->Scalar("select cdbarra from produtos where " + crit.sql +
                                         " order by dspro limit 1", crit.params);
        EXPECT_EQ(v.toString(), QString(c.cdbarra)) << c.texto;
    }
    EXPECT_EQ(produtos::CriterioCdPro("12").sql, "cdpro = ?");  // the indexed road
}

TEST(ProdutosRegistro, PercentuaisDoGlp)
{
    const struct {
        double a, b, c;
        bool ok;
    } casos[] = {{0.7, 88.4, 10.9, true}, {50, 50, 0, true},   {50, 40, 0, false},
                 {0, 0, 0, true},         {33.33, 33.33, 33.34, true}, {100, 0, 0.0001, false},
                 {60, 50, -10, true},     {0, 0, 100, true}};
    for (const auto& c : casos)
        EXPECT_EQ(produtos::PercentuaisGlpOk(c.a, c.b, c.c), c.ok) << c.a << " " << c.b << " " << c.c;
}

TEST(ProdutosRegistro, NovoProdutoComEstoqueGravaEntradaInicialJunto)
{
    ProdutosInstall inst;
    auto d = inst.banco();
    CamposProduto c = Completo();
    c.qtde = "-5";
    const auto g = produtos::GravaProduto(d, c, QDate(2024, 3, 7));
    EXPECT_TRUE(g.criado);
    EXPECT_TRUE(g.estoqueInicial);

    auto p = d->OpenRecordset("select * from produtos where cdpro = ?", {g.cdpro});
    ASSERT_FALSE(p.Eof());
    EXPECT_EQ(p["dspro"].toString(), "CAFE TORRADO ACUCAR");
    EXPECT_EQ(p["cf"].toString(), "0");
    EXPECT_DOUBLE_EQ(p["qtde"].toDouble(), -5);
    EXPECT_DOUBLE_EQ(p["pis"].toDouble(), 1.65);
    EXPECT_DOUBLE_EQ(p["cstpis"].toDouble(), 1);
    EXPECT_EQ(p["st"].toString(), "00");
    EXPECT_EQ(p["cfop"].toString(), "102");
    EXPECT_EQ(p["cdgtin"].toString(), "SEM GTIN");

    auto e = d->OpenRecordset("select * from entrada");
    ASSERT_FALSE(e.Eof());
    EXPECT_EQ(e["cdpro"].toLongLong(), g.cdpro);
    EXPECT_EQ(e["nrnf"].toString(), "202403");
    EXPECT_EQ(e["dte"].toString(), "2024-03-07");
    EXPECT_EQ(e["nmfor"].toString(), "ESTOQUE INICIAL CADASTRADO");
    EXPECT_EQ(e["dspro"].toString(), "CAFÉ TORRADO AÇÚCAR");  // accents kept here
    EXPECT_EQ(e["cfop"].toString(), "1102");
    EXPECT_EQ(e["ok"].toString(), "S");
    EXPECT_DOUBLE_EQ(e["qtde"].toDouble(), -5);
    EXPECT_DOUBLE_EQ(e["vru"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(e["vrt"].toDouble(), -10);
    e.MoveNext();
    EXPECT_TRUE(e.Eof());
}

TEST(ProdutosRegistro, EstoqueZeroNaoGeraEntradaEDescricaoLongaCortaNaEntrada)
{
    ProdutosInstall inst;
    auto d = inst.banco();
    CamposProduto c = Completo();
    EXPECT_FALSE(produtos::GravaProduto(d, c, QDate(2024, 3, 7)).estoqueInicial);
    EXPECT_EQ(d->Scalar("select count(*) from entrada").toInt(), 0);

    c.dspro = QString(50, 'X');
    c.qtde = "1,5";
    produtos::GravaProduto(d, c, QDate(2024, 3, 7));
    EXPECT_EQ(d->Scalar("select dspro from entrada").toString(), QString(40, 'X'));
}

TEST(ProdutosRegistro, ProdutoExistenteMudaColunasMasNaoEstoqueNemAtivo)
{
    ProdutosInstall inst;
    const qint64 id = inst.produto({{"cdbarra", "A1"}, {"dspro", "VELHO"}, {"qtde", 7.0}, {"cf", "1"}});
    auto d = inst.banco();
    CamposProduto c = Completo();
    c.cdpro = QString::number(id);
    c.qtde = "99";
    c.rbc = "";  // an empty rate goes in as Null
    const auto g = produtos::GravaProduto(d, c, QDate(2024, 3, 7));
    EXPECT_FALSE(g.criado);
    EXPECT_EQ(g.cdpro, id);
    auto p = d->OpenRecordset("select * from produtos");
    EXPECT_EQ(p["dspro"].toString(), "CAFE TORRADO ACUCAR");
    EXPECT_DOUBLE_EQ(p["qtde"].toDouble(), 7);
    EXPECT_EQ(p["cf"].toString(), "1");
    EXPECT_TRUE(p["rbcicms"].IsNull());
    p.MoveNext();
    EXPECT_TRUE(p.Eof());
    EXPECT_EQ(d->Scalar("select count(*) from entrada").toInt(), 0);
}

TEST(ProdutosRegistro, CodigoQueNaoExisteMaisCriaOutroProduto)
{
    ProdutosInstall inst;
    auto d = inst.banco();
    CamposProduto c = Completo();
    c.cdpro = "4711";
    const auto g = produtos::GravaProduto(d, c, QDate(2024, 3, 7));
    EXPECT_TRUE(g.criado);
    EXPECT_NE(g.cdpro, 4711);
}

TEST(ProdutosRegistro, FalhaNaEntradaInicialNaoDeixaProdutoGravado)
{
    ProdutosInstall inst;
    auto d = inst.banco();
    CamposProduto c = Completo();
    c.qtde = "DEZ";
    EXPECT_ANY_THROW(produtos::GravaProduto(d, c, QDate(2024, 3, 7)));
    EXPECT_EQ(d->Scalar("select count(*) from produtos").toInt(), 0);

    d->Execute("drop table entrada");
    c.qtde = "3";
    EXPECT_THROW(produtos::GravaProduto(d, c, QDate(2024, 3, 7)), db::DbError);
    EXPECT_EQ(d->Scalar("select count(*) from produtos").toInt(), 0);
}

// Every route that saves a product (window, purchase capture, imports) stops a GTIN or an NCM
// the invoice could not carry, naming the field, and stores nothing.
TEST(ProdutosRegistro, GtinOuNcmQueANotaNaoLevaNaoEGravado)
{
    ProdutosInstall inst;
    auto d = inst.banco();
    const struct {
        const char* gtin;
        const char* ncm;
        const char* recusa;  // "" = saved
    } casos[] = {
        {"7891000101118", "09012100", "Código Barras (GTIN) 7891000101118"},
        {"17891000101115", "09012100", "GTIN"},
        {"789100010111", "09012100", "GTIN"},
        {"7891000101118", "09", "GTIN"},  // the GTIN is named first
        {"SEM GTIN", "09", "NCM \"09\" está incompleto"},
        {"", "0901", "NCM"},
        {"", "", "NCM"},
        {"12345670", "00", ""},
        {"036000291452", "0901.21.00", ""},
        {"  7891000101117 ", "00000000", ""},
        {"17891000101114", "09012100", ""},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.gtin + std::string(" ") + c.ncm);
        CamposProduto p = Completo();
        p.cdbarra = QString("G%1").arg(++n);
        p.cdgtin = c.gtin;
        p.ncm = c.ncm;
        EXPECT_EQ(produtos::GtinNcmRecusado(c.gtin, c.ncm).isEmpty(), !*c.recusa);
        if (!*c.recusa) {
            produtos::GravaProduto(d, p, QDate(2024, 3, 7));
            EXPECT_EQ(d->Scalar("select cdgtin from produtos where cdbarra = ?", {p.cdbarra}).toString(), c.gtin);
            continue;
        }
        try {
            produtos::GravaProduto(d, p, QDate(2024, 3, 7));
            ADD_FAILURE() << "gravou";
        } catch (const vb::Error& e) {
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.recusa))) << e.description().toStdString();
        }
        EXPECT_FALSE(d->Scalar("select 1 from produtos where cdbarra = ?", {p.cdbarra}).isValid());
    }
}

TEST(ProdutosRegistro, CampoNaoNumericoForaDaChecagemObrigatoria)
{
    CamposProduto c = Completo();
    EXPECT_EQ(produtos::CampoNaoNumerico(c, true), "");
    c.rbc = "";
    EXPECT_EQ(produtos::CampoNaoNumerico(c, true), "");
    c.cofins = "X";
    EXPECT_EQ(produtos::CampoNaoNumerico(c, true), "Cofins");
    c.cofins = "0";
    c.qtde = "ABC";
    EXPECT_EQ(produtos::CampoNaoNumerico(c, true), "Estoque");
    EXPECT_EQ(produtos::CampoNaoNumerico(c, false), "");
}

TEST(ProdutosRegistro, ExclusaoSoSemItensDeNota)
{
    ProdutosInstall inst;
    auto d = inst.banco();
    const qint64 usado = inst.produto({{"cdbarra", "usado"}, {"dspro", "A"}});
    const qint64 comprado = inst.produto({{"cdbarra", "C1"}, {"dspro", "B"}});
    // An item of any invoice, cancelled or not, keeps the product; case does not matter.
    d->Execute("insert into nf_corpo (nfnr, serie, cdbarra) values (5, '1', 'USADO')");
    d->Execute("insert into entrada (cdpro, cdbarra) values (?, 'C1')", {comprado});

    EXPECT_EQ(produtos::ExcluiProduto(d, usado), produtos::Exclusao::TemMovimento);
    EXPECT_EQ(d->Scalar("select count(*) from produtos where cdpro = ?", {usado}).toInt(), 1);
    EXPECT_EQ(produtos::ExcluiProduto(d, comprado), produtos::Exclusao::Excluido);
    EXPECT_EQ(d->Scalar("select count(*) from produtos where cdpro = ?", {comprado}).toInt(), 0);
    EXPECT_EQ(d->Scalar("select count(*) from entrada").toInt(), 1);
    EXPECT_EQ(produtos::ExcluiProduto(d, comprado), produtos::Exclusao::NaoEncontrado);
}

TEST(ProdutosRegistro, EnderecoDaListaDeCompraCodificaOsValores)
{
    CamposProduto c = Completo();
    c.cdbarra = "A&B";
    c.dspro = "SABÃO & CIA #1";
    c.custo = "10";
    c.venda = "12,5";
    const QString url = produtos::EnderecoListaCompra("https://lista.example", c,
                                                      QDateTime(QDate(2024, 3, 7), QTime(9, 5, 1)));
    ASSERT_TRUE(url.startsWith("https://lista.example/listacompra/addproduto.asp?cpro="));
    const QUrlQuery q(QUrl(url).query());
    const QStringList chaves = [&] {
        QStringList k;
        for (const auto& item : q.queryItems())
            k << item.first;
        return k;
    }();
    EXPECT_EQ(chaves, (QStringList{"cpro", "dpro", "un", "vc", "vv", "ua", "ic"}));
    EXPECT_EQ(q.queryItemValue("cpro", QUrl::FullyDecoded), "A&B");
    EXPECT_EQ(q.queryItemValue("dpro", QUrl::FullyDecoded), "SABÃO & CIA #1");
    EXPECT_EQ(q.queryItemValue("vc", QUrl::FullyDecoded), "10,00");
    EXPECT_EQ(q.queryItemValue("vv", QUrl::FullyDecoded), "12,50");
    EXPECT_EQ(q.queryItemValue("ua", QUrl::FullyDecoded), "07/03/2024 09:05:01");
    EXPECT_EQ(q.queryItemValue("ic", QUrl::FullyDecoded), "07/03/2024 09:05:01");
}

TEST(ProdutosRegistro, PostDaListaDeCompra)
{
    ProdutosInstall inst;
    QTemporaryDir dir;
    const QString log = dir.filePath("req.jsonl");
    LocalHttpServer srv(NORDELIX_SOURCE_DIR "/tests/registers/fixtures/listacompra.py", {log, "200"});
    ASSERT_TRUE(srv.isRunning()) << srv.errorText().toStdString();
    inst.escrevePrograma("listacompra.ini", {srv.baseUrl() + "/"});
    EXPECT_EQ(produtos::ServidorListaCompra(), srv.baseUrl());

    const auto r = produtos::EnviaListaCompra(
        produtos::EnderecoListaCompra(produtos::ServidorListaCompra(), Completo(), QDateTime::currentDateTime()));
    EXPECT_EQ(r.status, 200);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
    EXPECT_EQ(o["method"].toString(), "POST");
    EXPECT_EQ(o["body"].toString(), "Adicionar produto");
    EXPECT_TRUE(o["path"].toString().startsWith("/listacompra/addproduto.asp?cpro=789100&dpro="));
}

TEST(ProdutosRegistro, PercentualIbptENcmMonofasico)
{
    ProdutosInstall inst;
    auto d = inst.banco();
    d->Execute("insert into indibt (ncm, tribnac, tribimp) values ('09012100', 13.45, 25.1)");
    d->Execute("insert into ncmmono (ncm) values ('2202'), ('30049099')");
    auto rs = d->OpenRecordset("select * from indibt order by ncm");
    EXPECT_EQ(produtos::PercentualIbpt(rs, "09012100", true), "13,45");
    EXPECT_EQ(produtos::PercentualIbpt(rs, "09012100", false), "25,10");
    EXPECT_EQ(produtos::PercentualIbpt(rs, "0901210", true), "");

    const struct {
        const char* ncm;
        bool mono;
    } casos[] = {{"22021000", true}, {"2202", true}, {"22031000", false},
                 {"30049099", true}, {"30049098", false}, {"", false}};
    for (const auto& c : casos)
        EXPECT_EQ(produtos::NcmMonofasico(d, c.ncm), c.mono) << c.ncm;

    // An NCM that names nothing has no rate and no regime, even beside rows kept under its text.
    for (const char* v : {"", "   ", "00000000", ".."}) {
        d->Execute("insert into indibt (ncm, tribnac, tribimp) values (?, 50, 50)", {QString(v)});
        d->Execute("insert into ncmmono (ncm) values (?)", {QString(v)});
    }
    auto todas = d->OpenRecordset("select * from indibt order by ncm");
    for (const char* v : {"", "   ", "00000000", ".."}) {
        EXPECT_EQ(produtos::PercentualIbpt(todas, v, true), "") << "[" << v << "]";
        EXPECT_FALSE(produtos::NcmMonofasico(d, v)) << "[" << v << "]";
    }
}
