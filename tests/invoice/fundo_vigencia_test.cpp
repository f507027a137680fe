// A state's poverty fund is charged only within the term its act gives it, by the document's own
// day: Minas Gerais's FEM (Lei 24.471/2023, restoring art. 12-A of Lei 6.763/1975) from 2024 to
// 2026, on the ICMS-ST of a sale to a contributor there and on the destination's share of a
// consumer's sale alike; Rio de Janeiro's FECP without a term (LC 210/2023).
#include "invoice/aliquotas_estados.h"
#include "invoice/impostos_item.h"
#include "itens_fixture.h"

#include <QDateEdit>

#include <cmath>

// Beer (2203) and a screw at the bounds of each term: the FEM on its first and last day and on
// no day beside them; the FECP on every day; the fund of a state without one on none. An invalid
// day is today's.
TEST(FundoVigencia, FundoSoNosDiasDoSeuAto)
{
    struct Caso {
        const char *uf, *ncm;
        QDate dia;
        double fcp;
    };
    const Caso casos[] = {
        {"MG", "22030000", QDate(2023, 12, 31), 0}, {"MG", "22030000", QDate(2024, 1, 1), 2},
        {"MG", "2203.00.00", QDate(2026, 12, 31), 2}, {"MG", "22030000", QDate(2027, 1, 1), 0},
        {"31", "22030000", QDate(2027, 1, 4), 0},     {"MG", "73181500", QDate(2026, 12, 31), 0},
        {"RJ", "73181500", QDate(2027, 1, 1), 2},     {"RJ", "22030000", QDate(2015, 1, 1), 2},
        {"SC", "22030000", QDate(2026, 12, 31), 0},   {"EX", "22030000", QDate(2026, 12, 31), 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ncm + " " + c.dia.toString(Qt::ISODate).toStdString());
        EXPECT_DOUBLE_EQ(saida::FcpDaMercadoria(c.uf, c.ncm, c.dia), c.fcp);
        EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt(c.uf, c.ncm, c.dia), c.fcp);
    }
    for (const auto& [hoje, fcp] : {std::pair{QDate(2026, 12, 31), 2.0}, {QDate(2027, 1, 1), 0.0}}) {
        clk::TestClock relogio(QDateTime(hoje, QTime(10, 0)));
        EXPECT_DOUBLE_EQ(saida::FcpDaMercadoria("MG", "22030000", QDate()), fcp);
    }
    // The act is kept with the term.
    const saida::EstadoIcms* mg = saida::EstadoIcmsDe("MG");
    ASSERT_NE(mg, nullptr);
    const saida::FundoEstado* fem = saida::FundoDoDia(*mg, QDate(2026, 12, 31));
    ASSERT_NE(fem, nullptr);
    EXPECT_TRUE(fem->ato.contains("24.471/2023"));
    EXPECT_EQ(fem->inicio, QDate(2024, 1, 1));
    EXPECT_EQ(fem->fim, QDate(2026, 12, 31));
}

// An extension is one more line of the state with its act: the rates stay the first line's, the
// fund is charged in either period and on no day between or after them.
TEST(FundoVigencia, ProrrogacaoEUmaLinhaComSeuAto)
{
    const QByteArray tabela =
        "uf\tcduf\taliquota_interna\tfcp\tfcp_mercadorias\tfcp_admitidos\taliquotas_mercadorias\tfcp_inicio\t"
        "fcp_fim\tfcp_ato\n"
        "MG\t31\t18\t2\t2203\t2\t2203=25\t01/01/2024\t31/12/2026\tLei 24.471/2023\n"
        "MG\t31\t\t1\t2203,2208\t\t\t01/02/2027\t31/12/2030\tLei de prorrogação\n"
        "SP\t35\t18\t2\t2203,24\t2\t\t\t\tLei 16.006/2015\n";
    const QList<saida::EstadoIcms> estados = saida::LeEstadosIcms(tabela);
    ASSERT_EQ(estados.size(), 2);
    const saida::EstadoIcms& mg = estados[0];
    EXPECT_DOUBLE_EQ(mg.interna, 18);
    EXPECT_EQ(mg.aliquotasMercadorias, QStringList{"2203=25"});
    ASSERT_EQ(mg.fundos.size(), 2);
    const struct {
        QDate dia;
        const char* ato;
        double percentual;
    } dias[] = {
        {QDate(2026, 12, 31), "Lei 24.471/2023", 2}, {QDate(2027, 1, 1), nullptr, 0},
        {QDate(2027, 2, 1), "Lei de prorrogação", 1}, {QDate(2030, 12, 31), "Lei de prorrogação", 1},
        {QDate(2031, 1, 1), nullptr, 0},
    };
    for (const auto& d : dias) {
        SCOPED_TRACE(d.dia.toString(Qt::ISODate).toStdString());
        const saida::FundoEstado* f = saida::FundoDoDia(mg, d.dia);
        ASSERT_EQ(f != nullptr, d.ato != nullptr);
        if (f) {
            EXPECT_EQ(f->ato, QString::fromUtf8(d.ato));
            EXPECT_DOUBLE_EQ(f->percentual, d.percentual);
        }
    }
    EXPECT_EQ(saida::FundoDoDia(estados[1], QDate(2040, 1, 1))->ato, "Lei 16.006/2015");
}

// A consumer's sale of beer to Minas Gerais from Rio de Janeiro (12 %), base 1.000,00: the
// destination's share 1.000,00 x (18 - 12) % = 60,00 on either day; the FEM 1.000,00 x 2 % =
// 20,00 on 31/12/2026, none on 01/01/2027.
TEST(FundoVigencia, PartilhaDoConsumidorSemOFundoForaDoTermo)
{
    for (const auto& [dia, fcp, valor] :
         {std::tuple{QDate(2026, 12, 31), 2.0, 20.0}, {QDate(2027, 1, 1), 0.0, 0.0}}) {
        SCOPED_TRACE(dia.toString(Qt::ISODate).toStdString());
        const saida::PartilhaConsumidor p = saida::CalculaPartilha(1000, 18, "MG", "22030000", 12, 100, dia);
        EXPECT_DOUBLE_EQ(p.pFCPUFDest, fcp);
        EXPECT_DOUBLE_EQ(p.vFCPUFDest, valor);
        EXPECT_DOUBLE_EQ(p.vICMSUFDest, 60);
        EXPECT_DOUBLE_EQ(p.vICMSUFRemet, 0);
    }
}

namespace {

// A Rio de Janeiro company selling beer (NCM 2203, the register's margin 40 %, CST 10, 20 % inside
// the state) to a contributor in Belo Horizonte under 6403, on an invoice of the day.
struct VendaMgInstall : ItensInstall {
    explicit VendaMgInstall(const QDate& dia)
    {
        produto({{"cdbarra", "CERV"}, {"dspro", "CERVEJA LATA"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                 {"ncm", "22030000"}, {"st", "10"}, {"Icms", 20}, {"rbcicms", 0}, {"iva", 40}, {"ipi", 0},
                 {"pfcp", 2}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6}, {"peribt", 10},
                 {"venda", 1000}, {"qtde", 100}, {"origem", "0"}, {"cest", "0302100"}});
        linha("indibt", {{"ncm", "22030000"}, {"tribnac", 13.45}, {"tribimp", 20}, {"pestado", 5},
                         {"pfederal", 8.45}, {"pimportado", 15}, {"pmun", 0}});
        cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
        CabecalhoDaNota(*this, "RJ", "MG");
        redata(dia);
    }
    // The header's day, as its save leaves it.
    void redata(const QDate& dia) const
    {
        banco()->Execute("update nf_dados set dte = ?, dts = ?", {dia.toString(Qt::ISODate), dia.toString(Qt::ISODate)});
    }
};

}  // namespace

// 1 x 1.000,00 keyed in the invoice window on 31/12/2026 and on 01/01/2027, then the header
// moved to the other day and saved (RecalculaItensDaNota). Worked by hand: own ICMS at the 12 %
// between the states, 120,00, no own fund between states; the margin adjusted for the two rates
// (Convênio ICMS 142/2018 cl. 11ª), (1,40 x 0,88 / 0,82 - 1) = 50,2439 % = 50,24 %; ST base
// 1.000,00 x 1,5024 = 1.502,40; ST 1.502,40 x 18 % - 120,00 = 150,432 = 150,43; the FEM on the
// ST base, 1.502,40 x 2 % = 30,048 = 30,05, only on a day of its term.
TEST(FundoVigencia, StParaMinasSemOFemDepoisDoTermo)
{
    const QDate ultimo(2026, 12, 31), primeiroSem(2027, 1, 1);
    for (const auto& [dia, outro] : {std::pair{ultimo, primeiroSem}, {primeiroSem, ultimo}}) {
        SCOPED_TRACE(dia.toString(Qt::ISODate).toStdString());
        clk::TestClock relogio(QDateTime(dia, QTime(10, 0)));
        VendaMgInstall inst(dia);
        DialogScript dialogs;
        auto w = AbreNota();
        w->txtufemite->setText("RJ");
        w->txtufcli->setText("MG");
        w->txtdte->setDate(dia);
        w->txtdts->setDate(dia);
        PreencheItem(*w, "CERV", "6403");
        w->txtQtde->setText("1");
        w->txtvru->setText("1000,00");
        w->txtvrt->setText("1000,00");
        w->Command1_Click();
        dialogs.verify();
        ASSERT_EQ(inst.itens(), 1);
        auto confere = [&](const QDate& d, const char* road) {
            SCOPED_TRACE(road);
            const bool fem = d <= ultimo;
            auto rs = inst.banco()->OpenRecordset("select * from nf_corpo");
            EXPECT_DOUBLE_EQ(rs["vricms"].toDouble(), 120);
            EXPECT_DOUBLE_EQ(rs["vfcp"].toDouble(), 0);
            EXPECT_DOUBLE_EQ(rs["bcicmsst"].toDouble(), 1502.4);
            EXPECT_DOUBLE_EQ(rs["vricmsst"].toDouble(), 150.43);
            EXPECT_DOUBLE_EQ(rs["pfcpst"].toDouble(), fem ? 2 : 0);
            EXPECT_DOUBLE_EQ(rs["vfcpst"].toDouble(), fem ? 30.05 : 0);
        };
        confere(dia, "gravacao do item");
        inst.redata(outro);
        EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123", nullptr, true), 1);
        confere(outro, "cabecalho com a outra data");
        inst.redata(dia);
        EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123", nullptr, true), 1);
        confere(dia, "cabecalho de volta");
    }
}

// The issuer's own fund on its own ICMS, at the rate the product's register keys (pfcp 2), by
// the term of its state's act on the document's day: 1.000,00 at 18 % inside the state, ICMS
// 180,00 and the fund 2 % = 20,00 within the term, none outside it; an import of 1.000,00 of
// customs value has its base 1.000,00 / (1 - (18 + 2) / 100) = 1.250,00 (ICMS 225,00, fund
// 25,00) within the term and 1.000,00 / 0,82 = 1.219,5122 = 1.219,51 (ICMS 219,51) without it.
// Minas Gerais's FEM at each bound of 2024 to 2026; Rio Grande do Sul's Ampara to 31/12/2025;
// Mato Grosso do Sul's fund from 01/01/2016; Rio de Janeiro's FECP without a term; each on goods
// its line takes (beer, Mato Grosso do Sul's perfume, whisky); Bahia's, whose goods the table keeps
// only in part, without one: a good outside the items read (a screw) at the register's rate, as
// one of the items not read may be; Paraná's, read whole, charges none on it. A state
// without a fund charges none; no state known, the keyed rate stands. The keyed rate is kept for another day whatever this one charges.
TEST(FundoVigencia, FundoProprioDoEmitentePeloTermoDoSeuEstado)
{
    struct Caso {
        const char* uf;
        QDate dia;
        bool importacao;
        double bcicms, vricms, pfcp, vfcp;
        const char* ncm = "22030000";
    };
    const Caso casos[] = {
        {"MG", QDate(2023, 12, 31), false, 1000, 180, 0, 0},
        {"MG", QDate(2024, 1, 1), false, 1000, 180, 2, 20},
        {"MG", QDate(2026, 12, 31), false, 1000, 180, 2, 20},
        {"MG", QDate(2027, 1, 1), false, 1000, 180, 0, 0},
        {"31", QDate(2027, 1, 4), false, 1000, 180, 0, 0},
        {"MG", QDate(2026, 12, 31), true, 1250, 225, 2, 25},
        {"MG", QDate(2027, 1, 1), true, 1219.51, 219.51, 0, 0},
        {"RS", QDate(2025, 12, 31), false, 1000, 180, 2, 20},
        {"RS", QDate(2026, 1, 1), true, 1219.51, 219.51, 0, 0},
        {"MS", QDate(2015, 12, 31), false, 1000, 180, 0, 0, "33030010"},
        {"MS", QDate(2016, 1, 1), false, 1000, 180, 2, 20, "33030010"},
        {"RJ", QDate(2015, 1, 1), false, 1000, 180, 2, 20},
        {"RJ", QDate(2040, 12, 31), true, 1250, 225, 2, 25},
        {"BA", QDate(2027, 1, 1), false, 1000, 180, 2, 20, "22083020"},
        {"BA", QDate(2027, 1, 1), false, 1000, 180, 2, 20, "73181500"},
        {"PR", QDate(2026, 12, 31), false, 1000, 180, 0, 0, "73181500"},
        {"SC", QDate(2027, 1, 1), false, 1000, 180, 0, 0},
        {"", QDate(2027, 1, 1), false, 1000, 180, 2, 20},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.dia.toString(Qt::ISODate).toStdString() +
                     (c.importacao ? " importacao" : " venda"));
        saida::EntradaImpostosItem e;
        e.valor = 1000;
        e.aliqIcms = 18;
        e.aliqFcp = 2;
        e.calculo = "100";
        e.situacao = "00";
        e.ufOrigem = c.uf;
        e.ncm = c.ncm;
        e.dia = c.dia;
        e.importacao = c.importacao;
        e.valorAduaneiro = c.importacao ? 1000 : 0;
        const saida::ImpostosItem t = saida::CalculaImpostosItem(e);
        EXPECT_DOUBLE_EQ(t.bcicms, c.bcicms);
        EXPECT_DOUBLE_EQ(t.vricms, c.vricms);
        EXPECT_DOUBLE_EQ(t.pfcp, c.pfcp);
        EXPECT_DOUBLE_EQ(t.vfcp, c.vfcp);
        ASSERT_TRUE(t.fcpDoItem.has_value());
        EXPECT_DOUBLE_EQ(*t.fcpDoItem, 2);
    }
}

// Each item of the acts kept item by item, a code of it and a code beside it, each charged by the
// line that cites its item: Minas Gerais's art. 12-A, I to XI (as Lei 21.781/2015 wrote them, VI
// as Lei 24.471/2023 left it), within its term and on no day beside it; Alagoas's art. 2º, I, a to
// h at 2 %, and its art. 2º-A at 1 % on every other good, not on the fuels it charges by the litre
// nor twice on a listed good; Sergipe, whose list and exceptions are not kept, on none.
TEST(FundoVigencia, CadaItemDoAtoPelaLinhaQueOCita)
{
    struct Caso {
        const char *uf, *ncm;
        QDate dia;
        double fcp;
        const char* cita;  // what the line charging it cites
    };
    const QDate termo(2026, 12, 31), depois(2027, 1, 1), antes(2023, 12, 31), inicio(2024, 1, 1);
    const Caso casos[] = {
        {"MG", "2202.91.00", termo, 2, "art. 12-A, I "},   {"MG", "2208.40.00", termo, 0, nullptr},
        {"MG", "2402.10.00", termo, 2, "art. 12-A, II "},  {"MG", "2402.20.00", termo, 0, nullptr},
        {"MG", "9303.20.00", termo, 2, "art. 12-A, III "}, {"MG", "9306.21.00", termo, 0, nullptr},
        {"MG", "2202.10.00", termo, 2, "art. 12-A, IV "},  {"MG", "2202.99.00", termo, 0, nullptr},
        {"MG", "2309.10.00", termo, 2, "art. 12-A, V "},   {"MG", "2309.90.90", termo, 0, nullptr},
        {"MG", "3304.91.00", termo, 2, "art. 12-A, VI "},  {"MG", "3306.10.00", termo, 0, nullptr},
        {"MG", "3304.99.90", termo, 0, nullptr},           {"MG", "3305.10.00", termo, 0, nullptr},
        {"MG", "2106.90.30", termo, 0, nullptr},
        {"MG", "8517.13.00", termo, 2, "art. 12-A, VIII "}, {"MG", "8517.62.77", termo, 0, nullptr},
        {"MG", "8525.89.29", termo, 2, "art. 12-A, IX "},  {"MG", "9006.91.00", termo, 2, "art. 12-A, IX "},
        {"MG", "8525.60.90", termo, 0, nullptr},
        {"MG", "9507.30.00", termo, 2, "art. 12-A, X "},   {"MG", "9506.99.00", termo, 0, nullptr},
        {"MG", "8527.21.90", termo, 2, "art. 12-A, XI "},  {"MG", "8518.22.00", termo, 0, nullptr},
        {"MG", "85171300", inicio, 2, "art. 12-A, VIII "}, {"MG", "85171300", antes, 0, nullptr},
        {"MG", "85171300", depois, 0, nullptr},            {"31", "9507.30.00", depois, 0, nullptr},
        {"AL", "2204.21.00", termo, 2, "art. 2º, I, a "},  {"AL", "3604.10.00", termo, 2, "art. 2º, I, b "},
        {"AL", "3604.90.10", termo, 1, "art. 2º-A "},      {"AL", "9305.10.00", termo, 2, "art. 2º, I, c "},
        {"AL", "9307.00.00", termo, 1, "art. 2º-A "},      {"AL", "8407.21.90", termo, 2, "art. 2º, I, d "},
        {"AL", "9506.29.00", termo, 2, "art. 2º, I, d "},  {"AL", "8407.29.90", termo, 1, "art. 2º-A "},
        {"AL", "8903.11.00", depois, 2, "art. 2º, I, d "}, {"AL", "7113.19.00", termo, 2, "art. 2º, I, e "},
        {"AL", "7113.11.00", termo, 1, "art. 2º-A "},      {"AL", "8801.00.00", termo, 2, "art. 2º, I, f "},
        {"AL", "8802.20.10", termo, 2, "art. 2º, I, f "},  {"AL", "8802.60.00", termo, 1, "art. 2º-A "},
        {"AL", "8806.21.00", termo, 1, "art. 2º-A "},      {"AL", "2207.10.10", termo, 2, "art. 2º, I, h "},
        {"AL", "2710.12.59", termo, 0, nullptr},           {"AL", "2716.00.00", termo, 0, nullptr},
        {"27", "7318.15.00", depois, 1, "art. 2º-A "},
        {"SE", "7318.15.00", termo, 0, nullptr},           {"SE", "2203.00.00", termo, 0, nullptr},
        {"RJ", "7318.15.00", termo, 2, "Lei 4.056/2002"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ncm + " " + c.dia.toString(Qt::ISODate).toStdString());
        EXPECT_DOUBLE_EQ(saida::FcpDaMercadoria(c.uf, c.ncm, c.dia), c.fcp);
        EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt(c.uf, c.ncm, c.dia), c.fcp);
        const saida::FundoEstado* linha = saida::FundoDaMercadoria(c.uf, c.ncm, c.dia);
        ASSERT_EQ(linha != nullptr, c.cita != nullptr);
        if (linha) {
            EXPECT_TRUE(linha->ato.contains(QString::fromUtf8(c.cita))) << linha->ato.toStdString();
        }
    }
    // The destination's share of a consumer's sale reads the same line: 1.000,00 x 2 % = 20,00
    // on a glider to Alagoas, 1.000,00 x 1 % = 10,00 on a screw.
    EXPECT_DOUBLE_EQ(saida::CalculaPartilha(1000, 20.5, "AL", "88010000", 7, 100, termo).vFCPUFDest, 20);
    EXPECT_DOUBLE_EQ(saida::CalculaPartilha(1000, 20.5, "AL", "73181500", 7, 100, termo).vFCPUFDest, 10);
}

// A line that takes every good but some, after a state's list: the list's goods at its own
// percentage, the others at the general one, the codes left out at none; the general line alone
// where the list's days have ended.
TEST(FundoVigencia, PercentualGeralDepoisDaLista)
{
    const QByteArray tabela =
        "uf\tcduf\taliquota_interna\tfcp\tfcp_mercadorias\tfcp_admitidos\taliquotas_mercadorias\tfcp_inicio\t"
        "fcp_fim\tfcp_ato\n"
        "AL\t27\t20.5\t2\t2203,-220310\t1;2\t\t\t31/12/2026\tart. 2º, I\n"
        "AL\t27\t20.5\t1\t*,-2710\t1;2\t\t\t\tart. 2º-A\n";
    const QList<saida::EstadoIcms> estados = saida::LeEstadosIcms(tabela);
    ASSERT_EQ(estados.size(), 1);
    ASSERT_EQ(estados[0].fundos.size(), 2);
    const saida::FundoEstado &lista = estados[0].fundos[0], &geral = estados[0].fundos[1];
    EXPECT_FALSE(lista.emTodas);
    EXPECT_TRUE(geral.emTodas);
    EXPECT_EQ(geral.ncms, QStringList{"-2710"});
    const struct {
        const char* ncm;
        bool lista, geral;
    } casos[] = {
        {"22030000", true, true}, {"22031000", false, true}, {"27101259", false, false}, {"73181500", false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ncm);
        EXPECT_EQ(saida::FundoAlcanca(lista, c.ncm), c.lista);
        EXPECT_EQ(saida::FundoAlcanca(geral, c.ncm), c.geral);
    }
}

// Each state's fund on one good its act names and one it leaves out, on 17/12/2026 and on
// 05/01/2027, as a consumer's sale from another state (7 %) pays it (CalculaPartilha, base
// 1.000,00) and as the ICMS-ST of a sale to a contributor there takes it (AliquotaFcpSt), with the
// act and item the line charging it cites. Rio de Janeiro's FECP falls on every good but those
// LC 210/2023, art. 2º, I, leaves out (the cesta básica's rice, beans, pasteurised milk; the
// cooking gas); UHT milk is not of the cesta. Bahia's on the drinks of art. 16, II, b, at their own
// 25 %, not on beer; Mato Grosso do Sul's on the drinks and tobacco of art. 41, VIII, at 28 %.
// Pernambuco's on the drinks and soft drinks of art. 2º, I, a and g; Rondônia's on the fireworks
// of art. 27, I, d, 9, not on the other articles of pyrotechnics beside them. Minas Gerais's FEM ends with
// 2026. Mato Grosso's on the beer of art. 14, III-A and IV-A and the drinks of its IX; Mato Grosso do
// Sul's on the arms of art. 41, V, a, 1. Rio de Janeiro's spares the cesta's garlic, fish (not salmon,
// crustaceans), mussels, toothpaste, toilet soap in bars and nappies. A good outside every line read
// pays nothing on another state's road (no clerk's rate for the sale given here).
TEST(FundoVigencia, UmaMercadoriaDoAtoEUmaForaDelePorEstado)
{
    struct Caso {
        const char *uf, *ncm;
        double fcp2026, fcp2027;
        const char* cita;    // what the line charging it cites
        double interna;      // the destination's rate on the goods, without the fund
    };
    const Caso casos[] = {
        {"RJ", "1006.30.21", 0, 0, nullptr, 20},         {"RJ", "0713.33.19", 0, 0, nullptr, 20},
        {"RJ", "2711.19.10", 0, 0, nullptr, 20},         {"RJ", "0401.10.90", 0, 0, nullptr, 20},
        {"RJ", "0401.10.10", 2, 2, "LC 210/2023", 20},   {"RJ", "7318.15.00", 2, 2, "LC 210/2023", 20},
        {"RJ", "1701.99.00", 0, 0, nullptr, 20},         {"RJ", "1701.91.00", 2, 2, "LC 210/2023", 20},
        {"BA", "2208.30.20", 2, 2, "art. 16, II, b", 25}, {"BA", "2203.00.00", 0, 0, nullptr, 20.5},
        {"BA", "2208.40.00", 0, 0, nullptr, 20.5},        {"BA", "7318.15.00", 0, 0, nullptr, 20.5},
        {"MA", "2208.30.20", 2, 2, "art. 2º, II ", 23},   {"MA", "3604.10.00", 2, 2, "art. 2º, XII ", 23},
        {"MA", "2402.20.00", 2, 2, "art. 2º, I ", 23},    {"MA", "7318.15.00", 0, 0, nullptr, 23},
        {"MS", "2208.30.20", 2, 2, "art. 41, VIII", 28},  {"MS", "2402.20.00", 2, 2, "art. 41, VIII", 28},
        {"MS", "3303.00.10", 2, 2, "art. 41-A", 20},      {"MS", "7318.15.00", 0, 0, nullptr, 17},
        {"MG", "2208.30.20", 2, 0, "art. 12-A, I ", 18}, {"MG", "7318.15.00", 0, 0, nullptr, 18},
        {"AL", "2208.30.20", 2, 2, "art. 2º, I, a ", 20.5}, {"AL", "2710.12.59", 0, 0, nullptr, 20.5},
        {"SP", "2203.00.00", 2, 2, "16.006/2015", 18},    {"SP", "2208.30.20", 0, 0, nullptr, 18},
        {"PR", "2201.10.00", 2, 2, "art. 14-A", 19.5},    {"PR", "3305.10.00", 0, 0, nullptr, 19.5},
        {"DF", "8903.11.00", 2, 2, "4.220/2008", 20},     {"DF", "7318.15.00", 0, 0, nullptr, 20},
        {"CE", "3808.91.99", 2, 2, "LC 37/2003", 20},     {"CE", "7318.15.00", 0, 0, nullptr, 20},
        {"PB", "2309.10.00", 2, 2, "7.611/2004", 20},     {"PB", "2208.40.00", 0, 0, nullptr, 20},
        {"ES", "2208.30.20", 2, 2, "art. 71-A", 25},      {"ES", "7318.15.00", 0, 0, nullptr, 17},
        {"AM", "9303.20.00", 2, 2, "4.454/2017", 20},     {"AM", "3306.10.00", 0, 0, nullptr, 20},
        {"RN", "9613.10.00", 2, 2, "LC 261/2003", 20},    {"RN", "3307.41.00", 0, 0, nullptr, 20},
        {"PE", "2208.30.20", 2, 2, "art. 2º, I, a ", 20.5}, {"PE", "2202.10.00", 2, 2, "art. 2º, I, g ", 20.5},
        {"PE", "7318.15.00", 0, 0, nullptr, 20.5},        {"PI", "2208.30.20", 0, 0, nullptr, 22.5},
        {"SE", "2208.30.20", 0, 0, nullptr, 19},          {"TO", "2208.30.20", 0, 0, nullptr, 20},
        {"MT", "2208.30.20", 2, 2, "inciso IX", 17},      {"MT", "2203.00.00", 2, 2, "IV-A", 17},
        {"MT", "7318.15.00", 0, 0, nullptr, 17},          {"MS", "9302.00.00", 2, 2, "art. 41, V, a, 1", 17},
        {"RJ", "0703.20.90", 0, 0, nullptr, 20},          {"RJ", "3306.10.00", 0, 0, nullptr, 20},
        {"RJ", "0302.14.00", 2, 2, "LC 210/2023", 20},    {"RJ", "0302.72.00", 0, 0, nullptr, 20},
        {"RJ", "0307.32.00", 0, 0, nullptr, 20},          {"RJ", "0306.17.10", 2, 2, "LC 210/2023", 20},
        {"RJ", "9619.00.00", 0, 0, nullptr, 20},          {"RJ", "3401.11.90", 0, 0, nullptr, 20},
        {"RJ", "3401.20.10", 2, 2, "LC 210/2023", 20},    {"GO", "2204.21.00", 2, 2, "Anexo XIV", 19},
        {"GO", "2202.99.00", 0, 0, nullptr, 19},          {"GO", "2105.00.10", 2, 2, "Anexo XIV", 19},
        {"RO", "2208.30.20", 2, 2, "art. 27, I, h", 19.5}, {"RO", "2203.00.00", 2, 2, "art. 27, I, i", 19.5},
        {"RO", "3604.90.10", 0, 0, nullptr, 19.5},        {"RS", "2208.30.20", 0, 0, nullptr, 17},
        {"SC", "2208.30.20", 0, 0, nullptr, 17},
    };
    for (const Caso& c : casos) {
        for (const auto& [dia, fcp] : {std::pair{QDate(2026, 12, 17), c.fcp2026}, {QDate(2027, 1, 5), c.fcp2027}}) {
            SCOPED_TRACE(std::string(c.uf) + " " + c.ncm + " " + dia.toString(Qt::ISODate).toStdString());
            const saida::EstadoIcms* e = saida::EstadoIcmsDe(c.uf);
            ASSERT_NE(e, nullptr);
            const saida::PartilhaConsumidor p = saida::CalculaPartilha(1000, e->interna, c.uf, c.ncm, 7, 100, dia);
            EXPECT_DOUBLE_EQ(p.pFCPUFDest, fcp);
            EXPECT_DOUBLE_EQ(p.vFCPUFDest, 1000 * fcp / 100);
            EXPECT_DOUBLE_EQ(p.pICMSUFDest, c.interna);
            EXPECT_DOUBLE_EQ(p.vICMSUFDest, std::round(1000 * (c.interna - 7)) / 100);
            EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt(c.uf, c.ncm, dia), fcp);
            const saida::FundoEstado* linha = saida::FundoDaMercadoria(c.uf, c.ncm, dia);
            ASSERT_EQ(linha != nullptr, fcp > 0);
            if (linha) {
                EXPECT_TRUE(linha->ato.contains(QString::fromUtf8(c.cita))) << linha->ato.toStdString();
            }
        }
    }
}

// Every state of the shipped table, on the road into it, with a steel pipe fitting (7307.99.00),
// which no list names, and a good its own first line names: nothing typed for the sale, the
// lines read alone decide; 2 typed for it, the fitting pays 2 % only where a line of the state
// stands for items of its act not read (Mato Grosso do Sul's, Mato Grosso's and Goiás's among
// them; Minas Gerais's act, read whole, and the states whose lists were read have none), never
// where a line read takes it or leaves it out (Rio de Janeiro's 2 % and Alagoas's 1 % on every
// good stand).
TEST(FundoVigencia, FundoDeOutroEstadoEmCadaEstadoSoPeloAto)
{
    const QDate dia(2026, 12, 17);
    int comItensNaoLidos = 0;
    for (const saida::EstadoIcms& e : saida::EstadosIcms()) {
        SCOPED_TRACE(e.uf.toStdString());
        for (const QString& ncm : {QStringLiteral("73079900"), e.fundos.isEmpty() || e.fundos[0].ncms.isEmpty()
                                                                  ? QStringLiteral("73079900")
                                                                  : QString(e.fundos[0].ncms[0]).remove(u'-')}) {
            SCOPED_TRACE(ncm.toStdString());
            const double lida = saida::FcpDaMercadoria(e.uf, ncm, dia);
            const bool naoLida = saida::LinhaNaoLida(e.uf, ncm, dia) != nullptr;
            EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt(e.uf, ncm, dia), lida);
            EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt(e.uf, ncm, dia, 2.0), naoLida ? 2.0 : lida);
            EXPECT_DOUBLE_EQ(saida::CalculaPartilha(1000, e.interna, e.uf, ncm, 7, 100, dia, 2.0).pFCPUFDest,
                             naoLida ? 2.0 : lida);
            EXPECT_TRUE(!naoLida || lida == 0);
            EXPECT_EQ(saida::AvisoFundoNaoLido(e.uf, ncm, dia, std::nullopt).isEmpty(), !naoLida);
        }
        if (saida::LinhaNaoLida(e.uf, "73079900", dia))
            ++comItensNaoLidos;
    }
    for (const char* uf : {"MS", "MT", "GO"})
        EXPECT_NE(saida::LinhaNaoLida(uf, "73079900", dia), nullptr) << uf;
    for (const char* uf : {"MG", "RJ", "AL", "SP", "PR", "DF", "CE", "PB", "ES", "AM", "RN", "RO", "SC", "RR"})
        EXPECT_EQ(saida::LinhaNaoLida(uf, "73079900", dia), nullptr) << uf;
    EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt("RJ", "73079900", dia, 0.0), 2);
    EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt("AL", "73079900", dia, 2.0), 1);
    EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt("MG", "87089990", dia, 2.0), 0);
    EXPECT_GE(comItensNaoLidos, 3);
}
