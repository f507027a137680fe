// What the authority checks across the request's values, with the rows stored as the windows,
// imports and older versions stored them: each item's quantity times unit value makes its
// vProd, the payments add up to vNF, and texts pasted from e-mails and word processors come out
// in the characters a text element takes.
#include "geraxml_fixture.h"
#include "nfe/regras_pedido.h"

#include "nfe/linhas_xml.h"
#include "support/texto.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <cmath>

namespace geraxml_teste {

namespace {

struct Fechamento : NotaXml {
    void SetUp() override
    {
        NotaXml::SetUp();
        cabecalho();
    }
    xml::Node det(int n) { return doc.SelectSingleNode(QString("//det[@nItem='%1']").arg(n)); }
    QString dv(int n, const QString& caminho) { return det(n).SelectSingleNode(caminho).text(); }
    void pagamento(const char* cd, double v)
    {
        insere("Nf_MP", {{"NfNr", "27"}, {"Serie", "1"}, {"cdmp", cd}, {"vrmp", v}});
    }
};

qint64 EmCentavos(double v) { return std::llround(v * 100); }

// Quantities stored with more than the four decimals qCom takes: the unit value is written with
// the decimals that make qCom x vUnCom (and qTrib x vUnTrib) the item's vProd to the cent, up to
// ten; an item that no value closes is refused by its number and product. Rows whose product
// closes keep their usual forms.
TEST_F(Fechamento, QuantidadeComMaisDecimaisFechaOValorDoProduto)
{
    struct Caso {
        const char* nome;
        double qtde, vru, vrt;
        QString qCom, vUnCom, vUnTrib;
    };
    const Caso casos[] = {
        {"quantidade inteira", 1, 100, 100, "1.00", "100.00", "100.000000"},
        {"unitário com sete decimais, produto fecha", 3, 0.3333333, 1, "3.00", "0.333333", "0.333333"},
        {"divisão desigual", 7, 14.285714, 100, "7.00", "14.285714", "14.285714"},
        {"cinco decimais: 1.23456 x 1000", 1.23456, 1000, 1234.57, "1.2346", "999.975701", "999.975701"},
        {"menor quantidade escrita", 0.00005, 2000, 0.1, "0.0001", "1000.00", "1000.00"},
        {"sete decimais no unitário", 98765.43216, 0.0123456789, 1219.33, "98765.4322", "0.0123457", "0.0123457"},
        {"dez decimais, a maior quantidade", 123456789.12346, 0.0000000012, 0.15, "123456789.1235", "0.0000000012",
         "0.0000000012"},
    };
    int n = 0;
    for (const Caso& c : casos)
        item({{"NrItemNF", ++n}, {"cdbarra", QString("P%1").arg(n)}, {"qtde", c.qtde}, {"vru", c.vru}, {"vrt", c.vrt}});
    geraOk("quantidades");
    n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++n;
        EXPECT_EQ(dv(n, "prod/qCom"), c.qCom);
        EXPECT_EQ(dv(n, "prod/vUnCom"), c.vUnCom);
        EXPECT_EQ(dv(n, "prod/vUnTrib"), c.vUnTrib);
        const double vProd = dv(n, "prod/vProd").toDouble();
        EXPECT_EQ(EmCentavos(dv(n, "prod/qCom").toDouble() * dv(n, "prod/vUnCom").toDouble()), EmCentavos(vProd));
        EXPECT_EQ(EmCentavos(dv(n, "prod/qTrib").toDouble() * dv(n, "prod/vUnTrib").toDouble()), EmCentavos(vProd));
    }
    confereGuardados();

    // A quantity that the four decimals make zero, with a value: no unit value closes it.
    sql("delete from nf_corpo");
    item({{"NrItemNF", 1}, {"cdbarra", "A1"}});
    item({{"NrItemNF", 2}, {"cdbarra", "PO-FINO"}, {"qtde", 0.00004}, {"vru", 250}, {"vrt", 0.01}});
    recusado({"item 2", "PO-FINO", "0.0000", "0.01"});
}

// The same for service items, whose unit value has four decimals.
TEST_F(Fechamento, ServicoComQuantidadeDeCincoDecimais)
{
    sql("delete from nf_corpo");
    servico({{"qtde", 1.23456}, {"vru", 1000}, {"vrt", 1234.57}});
    dialogos.expectMsg("Regra 592");  // services alone: some states refuse them on the NF-e
    geraOk("servico");
    EXPECT_EQ(dv(1, "prod/qCom"), "1.2346");
    EXPECT_EQ(dv(1, "prod/vUnCom"), "999.9757");
    EXPECT_EQ(dv(1, "prod/vUnTrib"), "999.9757");
    EXPECT_EQ(dv(1, "prod/vProd"), "1234.57");
    confereGuardados();
}

// sum(vPag) equals vNF ("90", no payment, aside): a single payment within the rounding cents of
// its item takes vNF (rules 865 and 866 with unrounded item taxes), one short or over by more and
// several that differ are refused naming both amounts and the box, payments that add up are
// written as stored.
TEST_F(Fechamento, PagamentosSomamOTotalDaNota)
{
    struct Caso {
        const char* nome;
        double vrt;                                  // the single item's value: vNF
        std::vector<std::pair<const char*, double>> pagamentos;
        QStringList vPag;                            // written, in code order ({} = refused)
        QString vTroco;                              // "": none written
        QStringList mensagem;
    };
    const std::vector<Caso> casos{
        {"um, igual", 100, {{"01", 100}}, {"100.00"}, {}, {}},
        {"um, um centavo acima (866)", 201.4, {{"01", 201.41}}, {"201.40"}, {}, {}},
        {"um, dois centavos abaixo (865)", 28872.72, {{"15", 28872.70}}, {"28872.72"}, {}, {}},
        {"um, guardado sem arredondar", 201.4, {{"03", 201.404}}, {"201.40"}, {}, {}},
        {"um, o menor", 0.01, {{"01", 0.02}}, {"0.01"}, {}, {}},
        {"um, o maior", 999999999.99, {{"01", 999999999.98}}, {"999999999.99"}, {}, {}},
        {"dois que somam", 100, {{"01", 33.33}, {"15", 66.67}}, {"33.33", "66.67"}, {}, {}},
        {"sem pagamento e um", 100, {{"01", 99.99}, {"90", 0}}, {"100.00", "0.00"}, {}, {}},
        // "91 - Pagamento posterior" is written with no value, and what is paid now may fall short.
        {"pagamento posterior", 100, {{"91", 0}}, {"0.00"}, {}, {}},
        {"pagamento posterior guardado com o total", 100, {{"91", 100}}, {"0.00"}, {}, {}},
        {"entrada em dinheiro e o resto depois", 100, {{"01", 40}, {"91", 60}}, {"40.00", "0.00"}, {}, {}},
        // What the customer handed over: the change is written beside it.
        {"dinheiro acima, com troco", 87.35, {{"01", 100}}, {"100.00"}, "12.65", {}},
        {"um, três centavos acima", 100, {{"17", 100.03}}, {"100.03"}, "0.03", {}},
        {"dois acima", 201.4, {{"01", 100}, {"03", 101.41}}, {"100.00", "101.41"}, "0.01", {}},
        {"cartao e dinheiro acima", 87.35, {{"01", 50}, {"03", 40}}, {"50.00", "40.00"}, "2.65", {}},
        {"um, metade do total", 100, {{"01", 50}}, {}, {}, {"O valor da forma de pagamento (R$ 50,00)", "menor que o total da nota (R$ 100,00)", "Meio de Pagamento"}},
        {"um, três centavos abaixo", 100, {{"01", 99.97}}, {}, {}, {"R$ 99,97", "R$ 100,00"}},
        {"dois abaixo", 28872.72, {{"01", 10000}, {"15", 18872.70}}, {}, {}, {"A soma das formas de pagamento (R$ 28.872,70)", "R$ 28.872,72"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from nf_corpo");
        sql("delete from Nf_MP");
        item({{"vru", c.vrt}, {"vrt", c.vrt}, {"bcicms", c.vrt}, {"Icms", 0}, {"vricms", 0}});
        for (const auto& [cd, v] : c.pagamentos)
            pagamento(cd, v);
        if (c.vPag.isEmpty()) {
            recusado(c.mensagem);
            continue;
        }
        geraOk(c.nome);
        QStringList escritos;
        qint64 soma = 0;
        for (const auto& p : doc.SelectNodes("//pag/detPag")) {
            escritos << p.child("vPag").text();
            soma += EmCentavos(p.child("vPag").text().toDouble());
        }
        EXPECT_EQ(escritos, c.vPag);
        EXPECT_EQ(v("//pag/vTroco"), c.vTroco);
        // What is paid later is not in the sum.
        const bool posterior = std::any_of(c.pagamentos.begin(), c.pagamentos.end(),
                                           [](const auto& p) { return std::string(p.first) == "91"; });
        if (!posterior) {
            EXPECT_EQ(soma - EmCentavos(v("//pag/vTroco").toDouble()), EmCentavos(v("//ICMSTot/vNF").toDouble()));
        }
        EXPECT_TRUE(nfe::RecusaRegras(xml.toUtf8()).isEmpty()) << nfe::RecusaRegras(xml.toUtf8()).toStdString();
    }
    confereGuardados();
}

// The one text routine: what a pasted text brings becomes its plain form, accents stay, a text
// already plain comes back untouched.
TEST(TextoPlano, CaracteresColadosViramSuaFormaSimples)
{
    struct Caso {
        QString colado, plano;
    };
    const Caso casos[] = {
        {Q("“Entrega urgente” – conferir…"), "\"Entrega urgente\" - conferir..."},
        {Q("‘A’ ‚B‛ d’água"), Q("'A' 'B' d'água")},
        {Q("de 10—20 − 5 ‐ 6 ‑ 7 ‒ 8 ― 9"), "de 10-20 - 5 - 6 - 7 - 8 - 9"},
        {Q("• item um"), "- item um"},
        {Q("10\u00A0kg e 5\u202Fm\u2009x\u3000y"), "10 kg e 5 m x y"},
        {Q("\u00A0 texto entre brancos especiais \u00A0"), "texto entre brancos especiais"},
        {Q("\uFEFFsem\u200B marcas\u200D invisíveis\u00AD"), Q("sem marcas invisíveis")},
        {Q("Sa\u0303o Paulo, Jose\u0301"), Q("São Paulo, José")},
        {Q("ﬁm da ﬂor, Ｎº１"), Q("fim da flor, Nº1")},
        {Q("€ 10,00 ™"), "EUR 10,00 TM"},
        {Q("Ștefan Łódź ă"), Q("Stefan ódz a")},
        {Q("ok 👍 obrigado 😀"), "ok  obrigado"},
        {Q("C1\u0085controle"), "C1 controle"},
        {Q("AÇÃO ÿ ¡ « » ½ ° ª"), Q("AÇÃO ÿ ¡ « » ½ ° ª")},
        {Q("ABC & D <x>"), Q("ABC & D <x>")},
        {"", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.colado.toStdString());
        EXPECT_EQ(nfe::TextoPlano(c.colado), c.plano);
        for (const QChar ch : nfe::TextoPlano(c.colado))
            EXPECT_LE(ch.unicode(), 0xFF);
    }
    // Escaped for the element: plain first, then the XML marks.
    EXPECT_EQ(nfe::EscapaXml(Q("“A & B” …")), "\"A &amp; B\" ...");
    EXPECT_EQ(nfe::EscapaXml(Q("\u00A0<obs>\u00A0")), "&lt;obs&gt;");
    EXPECT_EQ(nfe::EscapaXml("sem troca "), "sem troca ");  // the caller's own blanks are its own
}

// An observation and a product name pasted from an e-mail reach the request in plain
// characters, within the element's length even where "…" became three characters, and the
// request passes the schema.
TEST_F(Fechamento, TextosColadosPassamPeloEsquema)
{
    const QString nome = QString(118, QChar(u'A')) + Q("…");
    sql("delete from nf_corpo");
    item({{"dspro", nome}, {"infocompl", Q("Cor: “grafite” – lote 12…")}});
    tela.txtmsg2 = Q("\u00A0Pedido nº 123 – entregar “até às 18h”…\u200B");
    geraOk("colados");
    EXPECT_EQ(dv(1, "prod/xProd"), QString(118, u'A') + "..");
    EXPECT_TRUE(dv(1, "infAdProd").endsWith("Cor: \"grafite\" - lote 12...")) << dv(1, "infAdProd").toStdString();
    EXPECT_TRUE(v("//infAdic/infCpl").contains("- entregar \"ate as 18h\"...") ||
                v("//infAdic/infCpl").contains(Q("- entregar \"até às 18h\"...")))
        << v("//infAdic/infCpl").toStdString();
    for (const QChar ch : xml)
        EXPECT_LE(ch.unicode(), 0xFF);
    confereGuardados();
}

}  // namespace

}  // namespace geraxml_teste
