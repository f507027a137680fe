// An invoice whose day changes after its items were keyed is taxed, on every road, as one keyed
// on its new day: PIS and COFINS end for taxable events from 01/01/2027 (EC 132/2023, ADCT art.
// 126 II; LC 214/2025). Its product row (2 x 2,50 of 7891, the register's CST 01 at 1,65 % and
// 7,6 %) and its service row (1 x 100,00 of service 12 under 5933, 0,65 % and 3 %) are worked by
// hand: on a day of the contributions the product carries 5,00 x 1,65 % = 0,08 and 5,00 x 7,6 %
// = 0,38, the service 0,65 and 3,00; from the end neither carries any, the product under 08 with
// no rate. Moved back, the product takes the register's 01 and rates again (or the code the
// clerk typed), never the 08 its other day declared. Every row's day is its invoice's.
#include "estrada_janela.h"

#include "fiscalfiles/efd_contribuicoes.h"
#include "platform/text.h"
#include "reports/historico_diversos.h"
#include "stock/movimento_produto.h"
#include "platform/xml.h"
#include "support/escolhas_efd.h"
#include "support/xsd_check.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace emissao {

namespace {

const QDate kVespera(2026, 12, 31);  // the last day of the contributions
const QDate kFim(2027, 1, 1);        // the first day without them
const QDate kJaneiro(2027, 1, 4);

// The invoice of the road tests with a service register and the clock set as the clerk lives it:
// it never goes back.
struct NotaRedatada {
    EstradaJanela base{0};
    frmsaida w;
    QDate hoje;

    NotaRedatada()
    {
        base.inst.linha("servicos", {{"cdsrv", 12}, {"nmsrv", "INSTALACAO DE PORTAO"}, {"un", "UN"}, {"cfop", "5933"},
                                     {"lc", "14.06"}, {"pis", 0.65}, {"cofins", 3}});
        base.inst.cfop("5933", "0 - Saída", "0 - Não", "1 - Sim", "000", "0 - Não");
        // A company that renders services has its municipal registration (and CNAE) on file.
        base.inst.banco()->Execute("update empresa set inscmun = '1234567', cnae = '4744099'");
    }

    void relogio(const QDate& dia)
    {
        if (!hoje.isValid() || dia > hoje) {
            hoje = dia;
            base.relogio.Set(QDateTime(dia, QTime(10, 0)));
        }
    }

    // F11, "Iniciar", the customer and F3 on the day given.
    void inicia(const QDate& dia)
    {
        relogio(dia);
        EstradaJanela::cabecalho(w);
        ASSERT_EQ(w.txtdte->date(), dia);
    }

    // 2 x 2,50 of 7891 under 5102, "SALVAR"; with a code typed, the clerk's code and no rate.
    void produto(const char* digitado = nullptr)
    {
        w.SSTab1->setCurrentIndex(1);
        PreencheItem(w);
        if (digitado) {
            for (QLineEdit* e : {w.txtcstpis, w.txtcstcf}) {
                e->clear();
                Digita(e, digitado);
            }
            for (QLineEdit* e : {w.txtpis, w.txtcofins}) {
                e->clear();
                Digita(e, "0");
            }
        }
        const int antes = base.inst.itens();
        w.Command1->click();
        ASSERT_EQ(base.inst.itens(), antes + 1);
    }

    // 1 x 100,00 of service 12 under 5933, ISS 5 %, "SALVAR".
    void servico()
    {
        w.SSTab1->setCurrentIndex(2);
        w.txtcdsrv->setText("12");
        w.txtcfopsrv->setText("5933");
        w.txtiss->setText("5");
        w.txtqtdesrv->setText("1");
        w.txtvrusrv->setText("100,00");
        w.txtibt->setText("0");
        w.txtvdesc->setText("0");
        const int antes = base.inst.itens();
        w.Command4_Click();
        ASSERT_EQ(base.inst.itens(), antes + 1);
    }

    // "Emissão" and "Saída" typed, F3.
    void mudaODia(const QDate& dia)
    {
        relogio(dia);
        w.txtdte->setDate(dia);
        w.txtdts->setDate(dia);
        w.Command2->click();
        ASSERT_EQ(base.nota("dte").left(10), dia.toString(Qt::ISODate));
    }

    // F7 on the carrier tab, 10 % off the goods.
    void desconto(DialogScript& dialogs)
    {
        w.SSTab1->setCurrentIndex(3);
        dialogs.queueInput("2");
        dialogs.queueInput("10");
        w.Command18_Click();
    }

    db::Recordset linhas(const char* tipo)
    {
        return base.inst.banco()->OpenRecordset(
            QString("select * from nf_corpo where tipoprod = '%1' order by NrItemNF, rowid").arg(tipo));
    }
};

enum class Via { Cabecalho, Desconto, ItemDepois, Faturamento };

struct Produto {
    const char* cst;
    double ppis, pcofins, pis, cofins;
};

}  // namespace

// Each road that changes the invoice's day or taxes a row after it changed, both ways across the
// end, worked by hand. Product rows as listed (the one keyed first, then the one the road added:
// a later item of 5,00, an order billed of 4 x 2,50 = 10,00, 0,17 and 0,76 under 2026); F7's
// 10 % leaves 4,50 to the contributions (0,07 and 0,34). The service's 0,65 and 3,00 under 2026.
TEST(EstradaRedatada, CadaEstradaNosDoisSentidos)
{
    struct Caso {
        const char* nome;
        QDate digitado;
        std::vector<QDate> dias;  // the days the header is saved under, in turn
        Via estrada;
        const char* codigo;  // the code the clerk typed (nullptr: the register's)
        std::vector<Produto> produtos;
        double servicoPis, servicoCofins, vpis;
    };
    const Produto cadastro2026{"1", 1.65, 7.6, 0.08, 0.38}, sem2027{"08", 0, 0, 0, 0};
    const Caso casos[] = {
        {"adiante, F3", kVespera, {kJaneiro}, Via::Cabecalho, nullptr, {sem2027}, 0, 0, 0},
        {"adiante ao primeiro dia sem elas, F3", kVespera, {kFim}, Via::Cabecalho, nullptr, {sem2027}, 0, 0, 0},
        {"de volta, F3", kJaneiro, {kVespera}, Via::Cabecalho, nullptr, {cadastro2026}, 0.65, 3, 0.08},
        {"do primeiro dia sem elas de volta, F3", kFim, {kVespera}, Via::Cabecalho, nullptr, {cadastro2026}, 0.65,
         3, 0.08},
        {"ida e volta, F3", kVespera, {kJaneiro, kVespera}, Via::Cabecalho, nullptr, {cadastro2026}, 0.65, 3, 0.08},
        {"codigo digitado, ida e volta", kVespera, {kJaneiro, kVespera}, Via::Cabecalho, "6",
         {{"6", 0, 0, 0, 0}}, 0.65, 3, 0},
        {"codigo digitado adiante", kVespera, {kJaneiro}, Via::Cabecalho, "6", {sem2027}, 0, 0, 0},
        {"adiante, F7", kVespera, {kJaneiro}, Via::Desconto, nullptr, {sem2027}, 0, 0, 0},
        {"de volta, F7", kJaneiro, {kVespera}, Via::Desconto, nullptr, {{"1", 1.65, 7.6, 0.07, 0.34}}, 0.65, 3,
         0.07},
        {"adiante, item depois", kVespera, {kJaneiro}, Via::ItemDepois, nullptr, {sem2027, sem2027}, 0, 0, 0},
        {"de volta, item depois", kJaneiro, {kVespera}, Via::ItemDepois, nullptr, {cadastro2026, cadastro2026},
         0.65, 3, 0.16},
        {"adiante, pedido faturado", kVespera, {kJaneiro}, Via::Faturamento, nullptr, {sem2027, sem2027}, 0, 0, 0},
        {"de volta, pedido faturado", kJaneiro, {kVespera}, Via::Faturamento, nullptr,
         {cadastro2026, {"01", 1.65, 7.6, 0.17, 0.76}}, 0.65, 3, 0.25},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        NotaRedatada n;
        DialogScript dialogs;
        n.inicia(c.digitado);
        n.produto(c.codigo);
        n.servico();
        for (const QDate& dia : c.dias)
            n.mudaODia(dia);
        switch (c.estrada) {
        case Via::Cabecalho:
            break;
        case Via::Desconto:
            n.desconto(dialogs);
            break;
        case Via::ItemDepois:
            n.produto();
            break;
        case Via::Faturamento: {
            const auto r = EstradaJanela::fatura(EstradaJanela::aberta(n.w), 4);
            EXPECT_EQ(r.itens, 1);
            break;
        }
        }
        dialogs.verify();
        const QString dia = c.dias.back().toString(Qt::ISODate);
        size_t i = 0;
        for (auto rs = n.linhas("P"); !rs.Eof(); rs.MoveNext(), ++i) {
            SCOPED_TRACE(i);
            ASSERT_LT(i, c.produtos.size());
            const Produto& p = c.produtos[i];
            EXPECT_EQ(rs["cstpis"].toString(), p.cst);
            EXPECT_EQ(rs["cstcf"].toString(), p.cst);
            EXPECT_DOUBLE_EQ(rs["PPIS"].toDouble(), p.ppis);
            EXPECT_DOUBLE_EQ(rs["PCOFINS"].toDouble(), p.pcofins);
            EXPECT_DOUBLE_EQ(rs["pis"].toDouble(), p.pis);
            EXPECT_DOUBLE_EQ(rs["cofins"].toDouble(), p.cofins);
            EXPECT_EQ(rs["dte"].toString().left(10), dia);
            EXPECT_EQ(rs["dts"].toString().left(10), n.base.nota("dts").left(10));
        }
        EXPECT_EQ(i, c.produtos.size());
        auto s = n.linhas("S");
        ASSERT_FALSE(s.Eof());
        EXPECT_DOUBLE_EQ(s["pis"].toDouble(), c.servicoPis);
        EXPECT_DOUBLE_EQ(s["cofins"].toDouble(), c.servicoCofins);
        EXPECT_DOUBLE_EQ(s["PPIS"].toDouble(), 0.65);  // the service keeps its rates for another day
        EXPECT_EQ(s["dte"].toString().left(10), dia);
        EXPECT_EQ(s["dts"].toString().left(10), n.base.nota("dts").left(10));
        EXPECT_DOUBLE_EQ(n.base.nota("vpis").toDouble(), c.vpis);
    }
}

// The two invoices through the window and the writer: keyed on 31/12/2026 and sent on
// 04/01/2027 under that day, the request declares neither contribution, on the product nor the
// service (PISNT and COFINSNT under 08, no vPIS or vCOFINS in ISSQNtot); keyed on 04/01/2027
// and moved back to 31/12/2026, it declares the register's PISAliq 01 (0,08 and 0,38) and the
// service's 0,65 and 3,00, and December's EFD-Contribuições is made with both.
TEST(EstradaRedatada, PedidoAdianteEDeVolta)
{
    struct Caso {
        const char* nome;
        QDate digitado, enviado;
    };
    for (const Caso& c : {Caso{"adiante", kVespera, kJaneiro}, Caso{"de volta", kJaneiro, kVespera}}) {
        SCOPED_TRACE(c.nome);
        const bool contribui = c.enviado == kVespera;
        NotaRedatada n;
        DialogScript dialogs;
        n.inicia(c.digitado);
        n.produto();
        n.servico();
        n.mudaODia(c.enviado);
        SemFreteEPagamento(n.w);
        QTemporaryDir pasta;
        const QString pedido = n.base.autoriza(n.w, dialogs, pasta.path());
        dialogs.verify();
        ASSERT_FALSE(pedido.isEmpty());
        xml::Document doc;
        ASSERT_TRUE(doc.LoadFile(pedido));
        auto v = [&](const QString& caminho) { return doc.SelectSingleNode(caminho).text(); };
        auto tem = [&](const QString& caminho) { return !doc.SelectNodes(caminho).empty(); };
        EXPECT_TRUE(v("//ide/dhEmi").startsWith(c.enviado.toString(Qt::ISODate)));
        if (contribui) {
            EXPECT_EQ(v("//det[@nItem='1']/imposto/PIS/PISAliq/CST"), "01");
            EXPECT_EQ(v("//det[@nItem='1']/imposto/PIS/PISAliq/pPIS"), "1.65");
            EXPECT_EQ(v("//det[@nItem='1']/imposto/PIS/PISAliq/vPIS"), "0.08");
            EXPECT_EQ(v("//det[@nItem='1']/imposto/COFINS/COFINSAliq/vCOFINS"), "0.38");
            EXPECT_EQ(v("//det[@nItem='2']/imposto/PIS/PISAliq/vPIS"), "0.65");
            EXPECT_EQ(v("//det[@nItem='2']/imposto/COFINS/COFINSAliq/vCOFINS"), "3.00");
            EXPECT_EQ(v("//ICMSTot/vPIS"), "0.08");
            EXPECT_EQ(v("//ISSQNtot/vPIS"), "0.65");
            EXPECT_EQ(v("//ISSQNtot/vCOFINS"), "3.00");
        } else {
            for (const QString item : {"1", "2"}) {
                SCOPED_TRACE(item.toStdString());
                const QString imposto = "//det[@nItem='" + item + "']/imposto/";
                EXPECT_EQ(v(imposto + "PIS/PISNT/CST"), "08");
                EXPECT_EQ(v(imposto + "COFINS/COFINSNT/CST"), "08");
                EXPECT_FALSE(tem(imposto + "PIS/PISAliq"));
            }
            EXPECT_EQ(v("//ICMSTot/vPIS"), "0.00");
            EXPECT_EQ(v("//ICMSTot/vCOFINS"), "0.00");
            EXPECT_FALSE(tem("//ISSQNtot/vPIS"));
            EXPECT_FALSE(tem("//ISSQNtot/vCOFINS"));
        }
        EXPECT_TRUE(xsdcheck::Valida({pedido}));
        // The listings show the invoice's day: "NF-e detalhada" and the search by product.
        auto& banco = *n.base.inst.banco();
        const histnfs::Periodo mes{QDate(c.enviado.year(), c.enviado.month(), 1),
                                   QDate(c.enviado.year(), c.enviado.month(), c.enviado.daysInMonth())};
        const QString dia = c.enviado.toString("dd/MM/yyyy");
        const QStringList detalhada = movprod::ListaNfeDetalhada(banco, "7891", mes);
        ASSERT_EQ(detalhada.size(), 3) << detalhada.join('\n').toStdString();
        EXPECT_TRUE(detalhada[2].contains(dia)) << detalhada[2].toStdString();
        const QStringList outroMes =
            movprod::ListaNfeDetalhada(banco, "7891", {c.digitado.addDays(1 - c.digitado.day()), c.digitado});
        EXPECT_EQ(outroMes.size(), 2) << outroMes.join('\n').toStdString();
        auto itens = histdiv::ItensDaChave(banco, n.base.nota("Chave"));
        ASSERT_FALSE(itens.Eof());
        EXPECT_EQ(itens["dte"].toString().left(10), c.enviado.toString(Qt::ISODate));
        if (!contribui)
            continue;
        // December's contributions file, made on 04/01/2027, with the invoice in it.
        auto& inst = n.base.inst;
        inst.banco()->Execute(
            "update empresa set nmcont = ?, cpfcont = ?, crc = ?, cepcont = ?, ruacont = ?, nrcont = ?, "
            "bairrocont = ?, fonecont = ?, email = ?, cdcidcont = ?",
            {"JOSE CONTADOR", "123.456.789-09", "1SP123456", "01310-100", "AV PAULISTA", "1000", "BELA VISTA",
             "1133334444", "contador@exemplo.com.br", "3550308"});
        inst.linha("cadunidade", {{"un", "UN"}, {"dsun", "UNIDADE"}});
        const efd::Parametros p = EscolhasEfdDoMes(QDate(2026, 12, 1), "1 - Não Cumulativa");
        const QString arquivo = pasta.path() + "/efd.txt";
        const efd::Resultado r = efd::Gera(*inst.banco(), p, arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        const QStringList linhas = text::ReadAllLines(arquivo).value_or(QStringList{});
        // The product's C170 under 01 (5,00 at 1,65 %: 0,08), the service's A170 under 01 (100,00
        // at 0,65 %: 0,65), the month's PIS 0,73.
        auto linha = [&](const char* registro, const char* trecho) {
            return std::any_of(linhas.begin(), linhas.end(),
                               [&](const QString& l) { return l.startsWith(registro) && l.contains(trecho); });
        };
        EXPECT_TRUE(linha("|C170|", "|01|5,00|1,65|||0,08|01|5,00|7,60|||0,38|")) << linhas.join('\n').toStdString();
        EXPECT_TRUE(linha("|A170|", "|01|100,00|0,65|0,65|01|100,00|3,00|3,00|"));
        EXPECT_TRUE(linha("|M200|", "|M200|0,73|"));
    }
}

}  // namespace emissao
