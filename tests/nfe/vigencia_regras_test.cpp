// The rules a technical note switched on after the layout, each from its own day: checked on the
// document's day (dhEmi) and environment (tpAmb), as data/regras-vigencia.tsv dates them, with
// the documents each rule still lets through; and the readable list of the rules naming every
// dated row of that file.
#include "invoice/chave_acesso.h"
#include "nfe/regras_pedido.h"
#include "nfe/vigencia_regras.h"
#include "platform/clock.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

QString Tag(const QString& tag, const QString& v)
{
    return "<" + tag + ">" + v + "</" + tag + ">";
}

// A key of the issuer's own document of this model and number, with its check digit (a
// complement complements the issuer's own document).
QString ChaveDoModelo(const char* modelo, const char* numero = "000000123")
{
    const QString c = QStringLiteral("35261212345678000195") + modelo + "001" + numero + "100000012";
    return c + QString::number(saida::DigitoVerificadorChave(c));
}

QString Ref(const QString& tag, const QString& v)
{
    return "<NFref>" + Tag(tag, v) + "</NFref>";
}

const QString kRefNF = "<NFref><refNF>" + Tag("cUF", "35") + Tag("AAMM", "2609") + Tag("CNPJ", "12345678000195") +
                       Tag("mod", "01") + Tag("serie", "1") + Tag("nNF", "10") + "</refNF></NFref>";
const QString kRefNFP = "<NFref><refNFP>" + Tag("cUF", "35") + Tag("AAMM", "2609") + Tag("CPF", "52998224725") +
                        Tag("IE", "ISENTO") + Tag("mod", "04") + Tag("serie", "0") + Tag("nNF", "5") + "</refNFP></NFref>";
const QString kRefECF = "<NFref><refECF>" + Tag("mod", "2D") + Tag("nECF", "1") + Tag("nCOO", "123") + "</refECF></NFref>";

// An item of this CFOP, optionally with a document referenced on the item.
QString Item(const QString& cfop, const QString& chaveDoItem = {})
{
    return "<det nItem=\"1\"><prod>" + Tag("cProd", "789100") + Tag("CFOP", cfop) + "</prod>" +
           (chaveDoItem.isEmpty() ? QString() : "<DFeReferenciado>" + Tag("chaveAcesso", chaveDoItem) + "</DFeReferenciado>") +
           "</det>";
}

// An NF-e of that day and environment, with the identification's other fields and the items.
QByteArray Nota(const QDate& dia, const QString& tpAmb, const QString& ide, const QString& itens)
{
    return ("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide>" + Tag("cUF", "35") +
            Tag("cNF", "12202612") + Tag("serie", "1") + Tag("nNF", "27") + Tag("dhEmi", dia.toString(Qt::ISODate) + "T10:00:00-03:00") +
            Tag("tpAmb", tpAmb) + ide + "</ide><emit>" + Tag("CNPJ", "12345678000195") + "</emit>" + itens + "</infNFe></NFe>")
        .toUtf8();
}

QString Ide(const char* tpNF, const char* finNFe, const QString& refs)
{
    return Tag("tpNF", tpNF) + Tag("finNFe", finNFe) + refs;
}

// The refusal of the request on a day, the clock on that day (the emission is not late).
QString RecusaNoDia(const QDate& dia, const QString& tpAmb, const QString& ide, const QString& itens)
{
    clk::TestClock relogio(QDateTime(dia, QTime(12, 0)));
    return nfe::RecusaRegras(Nota(dia, tpAmb, ide, itens));
}

struct CasoDatado {
    const char* nome;
    QDate producao, homologacao;  // the first day in each environment
    QString ide, itens;           // a document the rule refuses from its day
    QStringList recusa;
};

}  // namespace

// Each dated rule: the document it refuses goes the day before its first day and is refused on
// that day, in production and in homologation (each its own day: homologation came first), the
// refusal naming the rule, the act and the environment's day.
TEST(VigenciaRegras, CadaRegraNoDiaAnteriorENoDia)
{
    // NT 2026.002: homologation from 01/09/2026 for every rule it dates, before production.
    const QDate d14dez(2026, 12, 14), d05out(2026, 10, 5), d01set(2026, 9, 1);
    const std::vector<CasoDatado> casos{
        {"679 saida normal com NFC-e", d14dez, d01set, Ide("1", "1", Ref("refNFe", ChaveDoModelo("65"))), Item("5102"),
         {"saída de finalidade 1", "uma NFC-e (modelo 65)", "NT 2026.002 v1.11", "aba NF Referênciada", "Regra 679"}},
        {"679 saida normal com CF-e SAT", d14dez, d01set, Ide("1", "1", Ref("refNFe", ChaveDoModelo("59"))), Item("5102"),
         {"um CF-e SAT (modelo 59)", "Regra 679"}},
        {"679 saida de ajuste com NFC-e", d14dez, d01set, Ide("1", "3", Ref("refNFe", ChaveDoModelo("65"))), Item("5102"),
         {"finalidade 3", "Regra 679"}},
        // The second of three references is the consumer's document, and it is the one named.
        {"679 segunda de tres referencias", d14dez, d01set,
         Ide("1", "1", Ref("refNFe", ChaveDoModelo("55", "000000001")) + Ref("refNFe", ChaveDoModelo("65")) +
                           Ref("refNFe", ChaveDoModelo("55", "000000003"))),
         Item("5102"), {"Referência 2", ChaveDoModelo("65"), "Regra 679"}},
        {"VC02-40 item com NFC-e", d14dez, d01set, Ide("1", "1", ""), Item("5102", ChaveDoModelo("65")),
         {"Item 1", "NFC-e", "Regra 679"}},
        {"375 cfop 5929 com NFC-e numa de ajuste", d14dez, d01set, Ide("1", "3", Ref("refNFe", ChaveDoModelo("65"))), Item("5929"),
         {"CFOP 5929", "NFC-e", "Regra 375"}},
        {"375 cfop 6929 com NFC-e numa complementar", d14dez, d01set, Ide("1", "2", Ref("refNFe", ChaveDoModelo("65"))),
         Item("6929"), {"CFOP 6929", "Regra 375"}},
        {"681 nota modelo 1", d05out, d01set, Ide("1", "1", kRefNF), Item("5102"),
         {"nota fiscal modelo 1, 1A ou 2", "NT 2026.002 v1.11", "Nota Fiscal Eletrônica", "Regra 681"}},
        {"682 nota de produtor numa entrada", d05out, d01set, Ide("0", "1", kRefNFP), Item("1102"),
         {"nota fiscal de produtor", "Regra 682"}},
    };
    for (const CasoDatado& c : casos) {
        for (const auto& [tpAmb, inicio] : {std::pair{QStringLiteral("1"), c.producao}, std::pair{QStringLiteral("2"), c.homologacao}}) {
            SCOPED_TRACE(std::string(c.nome) + " tpAmb " + tpAmb.toStdString());
            EXPECT_EQ(RecusaNoDia(inicio.addDays(-1), tpAmb, c.ide, c.itens), QString());
            const QString recusa = RecusaNoDia(inicio, tpAmb, c.ide, c.itens);
            // The refusal names the environment's own first day.
            for (const QString& t : c.recusa + QStringList{inicio.toString("dd/MM/yyyy")})
                EXPECT_TRUE(recusa.contains(t)) << recusa.toStdString() << " / " << t.toStdString();
            // The day before production, homologation already refuses and production still takes it.
            if (tpAmb == "2")
                EXPECT_FALSE(RecusaNoDia(c.producao.addDays(-1), tpAmb, c.ide, c.itens).isEmpty());
            else
                EXPECT_EQ(RecusaNoDia(c.homologacao, tpAmb, c.ide, c.itens), QString());
            // A day long after: still in force (no end is set).
            EXPECT_FALSE(RecusaNoDia(inicio.addYears(1), tpAmb, c.ide, c.itens).isEmpty());
        }
    }
}

// What the rules still let through on and after their day: an entry of any purpose, a complement
// or a return referencing a consumer's document (but never under 5929/6929 with an NFC-e), a CF-e
// SAT under 5929 on a complement, an NF-e's key, and a fiscal printer's coupon (924 is off: no
// state's act switches it on).
TEST(VigenciaRegras, DocumentosQueARegraAindaAceita)
{
    struct Caso {
        const char* nome;
        QString ide, itens;
    };
    const QString nfce = Ref("refNFe", ChaveDoModelo("65")), sat = Ref("refNFe", ChaveDoModelo("59"));
    const std::vector<Caso> casos{
        {"entrada normal com NFC-e", Ide("0", "1", nfce), Item("1102")},
        {"entrada de devolucao com NFC-e", Ide("0", "4", nfce), Item("1202")},
        {"entrada complementar com CF-e SAT", Ide("0", "2", sat), Item("1102")},
        {"entrada de ajuste com NFC-e", Ide("0", "3", nfce), Item("1102")},
        {"saida complementar com NFC-e", Ide("1", "2", nfce), Item("5102")},
        {"saida de devolucao com NFC-e", Ide("1", "4", nfce), Item("5202")},
        {"saida complementar com CF-e SAT em 5929", Ide("1", "2", sat), Item("5929")},
        {"item de devolucao com NFC-e", Ide("1", "4", ""), Item("5202", ChaveDoModelo("65"))},
        {"saida normal com NF-e", Ide("1", "1", Ref("refNFe", ChaveDoModelo("55"))), Item("5102")},
        {"saida normal com cupom de ECF", Ide("1", "1", kRefECF), Item("5929")},
    };
    for (const Caso& c : casos)
        for (const char* tpAmb : {"1", "2"}) {
            SCOPED_TRACE(std::string(c.nome) + " tpAmb " + tpAmb);
            EXPECT_EQ(RecusaNoDia(QDate(2026, 12, 14), tpAmb, c.ide, c.itens), QString());
        }
}

// The fiscal printer's coupon (924) is a row of its own, off in every state: no state's act
// switching it on was found; the table's other rows apply in every state.
TEST(VigenciaRegras, CupomDeEcfDesligadoEmTodaUf)
{
    for (const char* uf : {"SP", "BA", "AC", "RS", ""}) {
        SCOPED_TRACE(uf);
        const nfe::DiaDoDocumento d{QDate(2027, 1, 4), "1", uf};
        EXPECT_TRUE(nfe::RegraDatada("NFe", "BA20-30"));
        EXPECT_FALSE(nfe::RegraEmVigor("NFe", "BA20-30", d));
        EXPECT_TRUE(nfe::ReferenciaAceita("refECF", d));
        EXPECT_TRUE(nfe::RegraEmVigor("NFe", "BA03-10", d));
    }
    // A rule the table does not date applies as the layout always applied it.
    EXPECT_FALSE(nfe::RegraDatada("NFe", "BA02-34"));
    EXPECT_TRUE(nfe::RegraEmVigor("NFe", "BA02-34", {QDate(2000, 1, 1), "1", "SP"}));
}

// An event is dated by its own moment, a document by its emission; the state from the issuer's
// address, or else from its code.
TEST(VigenciaRegras, DiaDoPedidoDeCadaRaiz)
{
    struct Caso {
        const char* nome;
        QByteArray xml;
        QDate dia;
        QString tpAmb, uf;
    };
    const std::vector<Caso> casos{
        {"nfe", "<NFe><infNFe><ide><cUF>29</cUF><dhEmi>2026-12-13T23:59:59-03:00</dhEmi><tpAmb>1</tpAmb></ide></infNFe></NFe>",
         QDate(2026, 12, 13), "1", "BA"},
        {"mdfe", "<MDFe><infMDFe><ide><tpAmb>2</tpAmb><dhEmi>2026-11-23T00:00:00-03:00</dhEmi></ide><emit><enderEmit><UF>PR</UF>"
                 "</enderEmit></emit></infMDFe></MDFe>",
         QDate(2026, 11, 23), "2", "PR"},
        {"evento", "<envEvento><evento><infEvento><cOrgao>35</cOrgao><tpAmb>2</tpAmb><dhEvento>2026-10-05T08:00:00-03:00"
                   "</dhEvento></infEvento></evento></envEvento>",
         QDate(2026, 10, 5), "2", "SP"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        xml::Document doc;
        ASSERT_TRUE(doc.LoadUtf8(c.xml));
        const nfe::DiaDoDocumento d = nfe::DiaDoPedido(doc.root());
        EXPECT_EQ(d.dia, c.dia);
        EXPECT_EQ(d.tpAmb, c.tpAmb);
        EXPECT_EQ(d.uf, c.uf);
    }
}

// Every dated row of the shipped table is a line of the readable lists with the same number and
// identifier, and every line the lists call dated is a row of the table, with a source.
TEST(VigenciaRegras, TabelaELista)
{
    QSet<QString> daTabela, dasListas;
    for (const nfe::VigenciaRegra& v : nfe::VigenciasRegras()) {
        daTabela << QString::number(v.numero) + " " + v.codigo;
        EXPECT_FALSE(v.fonte.isEmpty()) << v.codigo.toStdString();
        EXPECT_TRUE(v.uf == "-" || (v.producao.isValid() && v.homologacao.isValid())) << v.codigo.toStdString();
    }
    static const QRegularExpression datada(QStringLiteral("^- (\\d+) [·|] .*datada ([A-Za-z0-9-]+)"));
    for (const char* lista : {"src/nfe/regras_nfe_lista.md", "src/nfe/regras_transporte_lista.md"}) {
        QFile f(QStringLiteral(NORDELIX_SOURCE_DIR "/") + lista);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << lista;
        for (const QString& linha : QString::fromUtf8(f.readAll()).split('\n'))
            if (const auto m = datada.match(linha); m.hasMatch())
                dasListas << m.captured(1) + " " + m.captured(2);
    }
    EXPECT_EQ(daTabela, dasListas);
}
