// A month of ordinary invoices as the system keeps them (sales in two series, a customer
// return, a complementary invoice, cancelled, denied and voided numbers, monophasic items, an
// own-issued incoming invoice, a services-only invoice, a foreign customer), written as the
// contributions file and checked by the project's own EFD checker; and the block K file of
// a product table with stock above, at and below zero.
#include "efd_fixture.h"
#include "fiscalfiles/bloco_k.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/efd_contribuicoes.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "fiscalfiles/verificador_efd.h"
#include "invoice/impostos_item.h"
#include "nfe/estado_inutilizacao.h"
#include "platform/clock.h"
#include "registers/frmcadservico.h"
#include "support/dialog_script.h"
#include "support/escolhas_efd.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString DiaDoMes(const QDate& mes, int dia)
{
    return QDate(mes.year(), mes.month(), dia).toString(Qt::ISODate);
}

// The month's invoices, dated in the month of mes; the customer's return carries cstDevolucao
// (98, other incoming operations, where a return gives no credit; 50 where it does).
void UmMes(const EfdInstall& i, const QDate& mes, const QString& cstDevolucao = "98")
{
    i.insere("cadunidade", {{"un", "CX"}, {"dsun", "CAIXA"}});
    for (const auto& [cfop, nat] : {std::pair{"1102", "COMPRA PARA COMERCIALIZACAO"},
                                    std::pair{"1202", "DEVOLUCAO DE VENDA"}, std::pair{"7102", "VENDA AO EXTERIOR"}})
        i.insere("cfops", {{"cfop", cfop}, {"natop", nat}});
    const QVariantMap alfa = {{"cdcli", 1}, {"nmcli", "Alfa Comercio"}, {"cpf", "11.444.777/0001-61"},
                              {"RG", "110.042.490.114"}};
    const QVariantMap beta = {{"cdcli", 2}, {"nmcli", "Beta Consumidora"}, {"cpf", "123.456.789-09"}, {"RG", "ISENTO"}};
    auto nota = [&](QVariantMap base, const QVariantMap& extra) {
        for (auto it = extra.begin(); it != extra.end(); ++it)
            base[it.key()] = it.value();
        if (!base.contains("dte"))
            base["dte"] = DiaDoMes(mes, 10);
        base["dts"] = base["dte"];
        i.nota(base);
    };
    // Taxed at the basic rates, 20,00 at 1,65% and 7,6%.
    const QVariantMap tributado = {{"cstpis", "01"}, {"PPIS", 1.65}, {"pis", 0.33}, {"cstcf", "01"},
                                   {"PCOFINS", 7.6}, {"cofins", 1.52}};
    auto item = [&](const QString& nfnr, const QVariantMap& base, const QVariantMap& extra, const QString& serie = "1") {
        QVariantMap c = base;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            c[it.key()] = it.value();
        if (!c.contains("dte"))
            c["dte"] = DiaDoMes(mes, 10);
        i.item(nfnr, c, serie);
    };

    // Sale in cash with a taxed item bearing IPI and a monophasic one sold in boxes of a
    // product registered in kilograms, which moves no stock.
    nota(alfa, {{"nfnr", "101"}, {"fp", "001|0"}, {"MSG1", "Pedido 1"}, {"vrnf", 37}, {"vrtlprod", 35}});
    item("101", tributado, {{"ipi", 10}, {"vripi", 2}});
    item("101", {{"cstpis", "04"}, {"PPIS", 1.65}, {"pis", 0}, {"cstcf", "04"}, {"PCOFINS", 7.6}, {"cofins", 0}},
         {{"cdbarra", "P002"}, {"un", "CX"}, {"vrt", 15}, {"bcicms", 15}, {"vricms", 2.7}, {"movest", "0 - Não"}});
    // The same number in series 2, in instalments, to a consumer without state registration.
    nota(beta, {{"serie", "2"}, {"nfnr", "101"}, {"fp", "002|30;60"}, {"MSG1", "Serie dois"}, {"vrnf", 20}});
    item("101", tributado, {}, "2");
    // A number past six digits, without payment term, out of the state.
    nota(alfa, {{"nfnr", "1234567"}, {"fp", QVariant()}, {"MSG1", "Numero longo"}, {"vrnf", 20}});
    item("1234567", tributado, {{"cfop", "6102"}, {"Icms", 12}, {"vricms", 2.4}});
    // The customer's return, issued by the company as an incoming invoice.
    nota(alfa, {{"nfnr", "102"}, {"finemis", 4}, {"tipop", "1"}, {"fp", "000|X;Outros"}, {"vrnf", 20}});
    item("102",
         {{"cstpis", cstDevolucao}, {"PPIS", 1.65}, {"pis", 0.33}, {"cstcf", cstDevolucao}, {"PCOFINS", 7.6},
          {"cofins", 1.52}},
         {{"tipop", "1"}, {"cfop", "1202"}});
    // A complementary invoice of price.
    nota(beta, {{"nfnr", "103"}, {"finemis", 2}, {"vrnf", 5}, {"MSG1", "Complemento da NF 101"}});
    item("103", {{"cstpis", "01"}, {"PPIS", 1.65}, {"pis", 0.08}, {"cstcf", "01"}, {"PCOFINS", 7.6}, {"cofins", 0.38}},
         {{"qtde", 0}, {"vrt", 5}, {"bcicms", 5}, {"vricms", 0.9}});
    // Cancelled, denied and voided numbers.
    nota(beta, {{"nfnr", "104"}, {"ok", "C"}, {"MSG1", "Cancelada"}, {"vrnf", 20}});
    item("104", tributado, {});
    nota(beta, {{"nfnr", "105"}, {"ok", "D"}, {"processada", "N"}, {"vrnf", 20}});
    item("105", tributado, {});
    nota(beta, {{"nfnr", "106"}, {"ok", "I"}, {"processada", "I"}, {"Chave", ""}});
    // Goods bought from a supplier that issues no invoice: the company issues it, incoming.
    nota({{"cdcli", 3}, {"nmcli", "Gama Produtor"}, {"cpf", "33.000.167/0001-01"}, {"RG", ""}},
         {{"nfnr", "107"}, {"tipop", "1"}, {"vrnf", 21}, {"fp", "001|0"}});
    item("107", {{"cstpis", "50"}, {"PPIS", 1.65}, {"pis", 0.33}, {"cstcf", "50"}, {"PCOFINS", 7.6}, {"cofins", 1.52}},
         {{"tipop", "1"}, {"cfop", "1102"}, {"ipi", 5}, {"vripi", 1}});
    // Services only, taxed at the basic rates and by the municipal tax.
    nota(beta, {{"nfnr", "108"}, {"vrnf", 20}, {"vrtlprod", 0}, {"vrtlsrv", 20}, {"MSG1", "Mao de obra"}});
    item("108", tributado,
         {{"tipoprod", "S"}, {"cdbarra", "SRV1"}, {"dspro", "MAO DE OBRA"}, {"un", "HR"}, {"cfop", "5933"},
          {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}, {"st", "040"}, {"lc", "14.01"}, {"iss", 5}, {"vriss", 1}});
    // Exported to a foreign customer.
    nota({{"cdcli", 4}, {"nmcli", "Delta Inc"}, {"cpf", "EXTERIOR"}, {"RG", ""}, {"CDpais", "2496"}, {"cdUF", "99"},
          {"CDCIDADE", "99999"}},
         {{"nfnr", "109"}, {"vrnf", 60}, {"dte", DiaDoMes(mes, 28)}});
    item("109", {{"cstpis", "08"}, {"PPIS", 0}, {"pis", 0}, {"cstcf", "08"}, {"PCOFINS", 0}, {"cofins", 0}},
         {{"cfop", "7102"}, {"vrt", 60}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}, {"dte", DiaDoMes(mes, 28)}});
    // Typed, never sent.
    nota(beta, {{"nfnr", "110"}, {"ok", "N"}, {"processada", "N"}});
    item("110", tributado, {});
}

efd::Parametros EscolhasDoMes(const QDate& mes, const QString& regime)
{
    return EscolhasEfdDoMes(QDate(mes.year(), mes.month(), 1), regime);
}

QStringList RegistrosDoMes(const QStringList& linhas, const QString& codigo)
{
    QStringList out;
    for (const QString& l : linhas)
        if (l.mid(1, 4) == codigo)
            out << l;
    return out;
}

QString C100DoMes(const QStringList& linhas, const QString& serie, const QString& nfnr)
{
    for (const QString& l : RegistrosDoMes(linhas, "C100"))
        if (l.section('|', 7, 7) == serie && l.section('|', 8, 8) == nfnr)
            return l;
    return {};
}

// The C170 lines right after an invoice's C100.
QStringList ItensDoMes(const QStringList& linhas, const QString& c100)
{
    QStringList out;
    for (qsizetype i = linhas.indexOf(c100) + 1; i > 0 && i < linhas.size() && linhas[i].startsWith("|C1") &&
                                                 !linhas[i].startsWith("|C100|");
         ++i)
        if (linhas[i].startsWith("|C170|"))
            out << linhas[i];
    return out;
}

TEST(EfdMes, ArquivoDoMesPassaNoVerificadorNasVersoesENosRegimes)
{
    struct Caso {
        QDate mes;
        const char* regime;
        const char* versao;
    };
    // The first and last month of each version, and both regimes.
    const Caso casos[] = {
        {{2024, 3, 1}, "1 - Não Cumulativa", "006"}, {{2024, 3, 1}, "2 - Cumulativa", "006"},
        {{2020, 1, 1}, "3 - Não Cumulativa e Cumulativa", "006"}, {{2019, 12, 1}, "1 - Não Cumulativa", "005"},
        {{2019, 1, 1}, "2 - Cumulativa", "005"}, {{2018, 12, 1}, "1 - Não Cumulativa", "004"},
        {{2018, 6, 1}, "2 - Cumulativa", "004"}, {{2018, 5, 1}, "1 - Não Cumulativa", "003"},
        {{2013, 7, 1}, "1 - Não Cumulativa", "003"}, {{2013, 6, 1}, "2 - Cumulativa", "003"},
        {{2012, 7, 1}, "1 - Não Cumulativa", "003"}, {{2012, 6, 1}, "1 - Não Cumulativa", "002"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mes.toString("MM/yyyy").toStdString() + " " + c.regime);
        EfdInstall i;
        UmMes(i, c.mes);
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + efd::NomeArquivo("12.345.678/0001-95", c.mes);
        const auto r = efd::Gera(*i.banco(), EscolhasDoMes(c.mes, QString::fromUtf8(c.regime)), arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        EXPECT_EQ(l.first().section('|', 2, 2), c.versao);
        EXPECT_EQ(efd::VersaoLeiaute(c.mes), c.versao);
        // The payment of an invoice without term: "2" from 07/2012, "9" before.
        EXPECT_EQ(C100DoMes(l, "1", "1234567").section('|', 13, 13), c.mes >= QDate(2012, 7, 1) ? "2" : "9");
        // Block I stands in every file from 07/2013, whatever the version.
        EXPECT_EQ(RegistrosDoMes(l, "I001").size(), c.mes >= QDate(2013, 7, 1) ? 1 : 0);
    }
}

TEST(EfdMes, CadaNotaDoMesComoOLeiautePede)
{
    EfdInstall i;
    const QDate mes(2024, 3, 1);
    UmMes(i, mes);
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + efd::NomeArquivo("12.345.678/0001-95", mes);
    const auto r = efd::Gera(*i.banco(), EscolhasDoMes(mes, "1 - Não Cumulativa"), arquivo);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
    auto chave = [](const char* nfnr) {
        const QString corpo = QString("3524031234567800019555001") + nfnr + "100000001";
        return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
    };

    EXPECT_EQ(RegistrosDoMes(l, "0110"), QStringList{"|0110|1|1|1||"});
    // The state registration by its digits; none for "ISENTO" and for the foreign customer, who
    // has no document and no municipality either.
    QStringList participantes;
    for (const QString& p : RegistrosDoMes(l, "0150"))
        participantes << p.section('|', 2, 2) + ":" + p.section('|', 5, 8);
    EXPECT_EQ(participantes, (QStringList{"1:11444777000161||110042490114|3509007", "2:|12345678909||3509007",
                                          "4:|||", "3:33000167000101|||3509007"}));
    // The unit the product is registered in, besides the one it was sold in.
    QStringList unidades;
    for (const QString& u : RegistrosDoMes(l, "0190"))
        unidades << u.section('|', 2, 2);
    EXPECT_EQ(unidades, (QStringList{"CX", "KG", "UN"}));
    // Texts numbered in the file: series 1 and 2 of number 101 and a seven-digit number apart;
    // none of the cancelled and the services-only invoices, which have no C110.
    QStringList textos;
    for (const QString& t : RegistrosDoMes(l, "0450"))
        textos << t.section('|', 2, 3);
    EXPECT_EQ(textos.size(), 4);
    for (const QString& t : textos)
        EXPECT_LE(t.section('|', 0, 0).size(), 6) << t.toStdString();
    const QString c110s1 = l[l.indexOf(C100DoMes(l, "1", "101")) + 1];
    const QString c110s2 = l[l.indexOf(C100DoMes(l, "2", "101")) + 1];
    EXPECT_TRUE(textos.contains(c110s1.section('|', 2, 3)));
    EXPECT_TRUE(textos.contains(c110s2.section('|', 2, 3)));
    EXPECT_NE(c110s1.section('|', 2, 2), c110s2.section('|', 2, 2));

    // Payment: in cash, in instalments, none.
    EXPECT_EQ(C100DoMes(l, "1", "101").section('|', 13, 13), "0");
    EXPECT_EQ(C100DoMes(l, "2", "101").section('|', 13, 13), "1");
    EXPECT_EQ(C100DoMes(l, "1", "102").section('|', 13, 13), "2");

    // Cancelled and denied keep their key, voided has none; nothing else.
    EXPECT_EQ(C100DoMes(l, "1", "104"), "|C100|1|0||55|02|1|104|" + chave("000000104") + QString(21, '|'));
    EXPECT_EQ(C100DoMes(l, "1", "105"), "|C100|1|0||55|04|1|105|" + chave("000000105") + QString(21, '|'));
    EXPECT_EQ(C100DoMes(l, "1", "106"), "|C100|1|0||55|05|1|106|" + QString(21, '|'));
    EXPECT_TRUE(ItensDoMes(l, C100DoMes(l, "1", "104")).isEmpty());
    EXPECT_EQ(C100DoMes(l, "1", "110"), "");

    // The return: a regular incoming document with its item under its credit code.
    const QString devolucao = C100DoMes(l, "1", "102");
    EXPECT_EQ(devolucao.section('|', 2, 6), "0|0|1|55|00");
    ASSERT_EQ(ItensDoMes(l, devolucao).size(), 1);
    EXPECT_EQ(ItensDoMes(l, devolucao)[0].section('|', 20, 20), "03");
    EXPECT_EQ(ItensDoMes(l, devolucao)[0].section('|', 25, 30), "98|20,00|1,65|||0,33");
    // The complementary invoice: code 06 with its participant, values and item.
    const QString complemento = C100DoMes(l, "1", "103");
    EXPECT_EQ(complemento.section('|', 2, 12), "1|0|2|55|06|1|103|" + chave("000000103") +
                                                   "|10032024|10032024|5,00");
    ASSERT_EQ(ItensDoMes(l, complemento).size(), 1);
    EXPECT_EQ(ItensDoMes(l, complemento)[0].section('|', 25, 30), "01|5,00|1,65|||0,08");

    // The sale: stock moves for "1 - Sim" (layout 0) and not for "0 - Não" (1); the
    // monophasic item under 04 without base, rate or value.
    const QStringList venda = ItensDoMes(l, C100DoMes(l, "1", "101"));
    ASSERT_EQ(venda.size(), 2);
    EXPECT_EQ(venda[0].section('|', 9, 9), "0");
    EXPECT_EQ(venda[0].section('|', 20, 24), "50|999|20,00|10,00|2,00");
    EXPECT_EQ(venda[0].section('|', 25, 36), "01|20,00|1,65|||0,33|01|20,00|7,60|||1,52");
    EXPECT_EQ(venda[1].section('|', 6, 9), "CX|15,00|0,00|1");
    EXPECT_EQ(venda[1].section('|', 25, 36), "04|0,00|0,00|||0,00|04|0,00|0,00|||0,00");
    // The own-issued incoming invoice: incoming codes for IPI, PIS and COFINS.
    const QStringList compra = ItensDoMes(l, C100DoMes(l, "1", "107"));
    ASSERT_EQ(compra.size(), 1);
    EXPECT_EQ(compra[0].section('|', 20, 20), "00");
    EXPECT_EQ(compra[0].section('|', 25, 25) + compra[0].section('|', 31, 31), "5050");

    // Services only: out of block C, in block A, nothing left out.
    EXPECT_EQ(C100DoMes(l, "1", "108"), "");
    EXPECT_EQ(RegistrosDoMes(l, "A100"),
              QStringList{"|A100|1|0|2|00|1||108|" + chave("000000108") +
                          "|10032024|10032024|20,00|1|0,00|20,00|0,33|20,00|1,52|0,00|0,00|1,00|"});
    EXPECT_EQ(RegistrosDoMes(l, "A170"),
              QStringList{"|A170|1|SRV1||20,00|0,00|||01|20,00|1,65|0,33|01|20,00|7,60|1,52|||"});
    EXPECT_EQ(RegistrosDoMes(l, "0200").filter("|09|"), QStringList{"|0200|SRV1|MAO DE OBRA||||09||||14.01||"});
    EXPECT_EQ(r.avisos, QStringList());

    // Block M from the outgoing items: 20 + 20 + 20 + 5 of goods and 20 of services taxed; 15
    // monophasic; 60 exported. The purchase the company issued itself (20,00 under 50, goods
    // for resale) is a credit that discounts the contribution; the return under 98 is none.
    EXPECT_EQ(RegistrosDoMes(l, "M210"),
              QStringList{"|M210|01|85,00|85,00|0,00|0,00|85,00|1,6500|||1,40|0,00|0,00|0,00|0,00|1,40|"});
    EXPECT_EQ(RegistrosDoMes(l, "M100"),
              QStringList{"|M100|101|0|20,00|1,6500|||0,33|0,00|0,00|0,00|0,33|0|0,33|0,00|"});
    EXPECT_EQ(RegistrosDoMes(l, "M105"), QStringList{"|M105|01|50|20,00|0,00|20,00|20,00||||"});
    EXPECT_EQ(RegistrosDoMes(l, "M200"), QStringList{"|M200|1,40|0,33|0,00|1,07|0,00|0,00|1,07|0,00|0,00|0,00|0,00|1,07|"});
    EXPECT_EQ(RegistrosDoMes(l, "M205"), QStringList{"|M205|08|691201|1,07|"});
    EXPECT_EQ(RegistrosDoMes(l, "M500"),
              QStringList{"|M500|101|0|20,00|7,6000|||1,52|0,00|0,00|0,00|1,52|0|1,52|0,00|"});
    EXPECT_EQ(RegistrosDoMes(l, "M605"), QStringList{"|M605|08|585601|4,94|"});
    EXPECT_EQ(RegistrosDoMes(l, "M610"),
              QStringList{"|M610|01|85,00|85,00|0,00|0,00|85,00|7,6000|||6,46|0,00|0,00|0,00|0,00|6,46|"});
    EXPECT_EQ(RegistrosDoMes(l, "M400"), (QStringList{"|M400|04|15,00|||", "|M400|08|60,00|||"}));
    EXPECT_EQ(RegistrosDoMes(l, "M410"), (QStringList{"|M410|105|15,00|||", "|M410|101|60,00|||"}));
    EXPECT_EQ(RegistrosDoMes(l, "M810"), (QStringList{"|M810|105|15,00|||", "|M810|101|60,00|||"}));
    for (const char* reg : {"I001", "P001", "1001"})
        EXPECT_EQ(RegistrosDoMes(l, reg), QStringList{QString("|%1|1|").arg(reg)});
}

// The revenue without contribution by the nature its products keep: one M410/M810 per nature
// under the M400/M800 of its situation code, the totals the sums of the details. A product
// without a valid nature stops the run, named once with the code it came under first: no file
// (M410/M810 would go out without NAT_REC); with the register completed the same month passes.
TEST(EfdMes, ReceitaSemContribuicaoPorNaturezaDoProduto)
{
    EfdInstall i;
    i.insere("produtos", {{"cdbarra", "P003"}, {"dspro", "Porca"}, {"un", "UN"}, {"ncm", "73181600"}});
    i.insere("produtos", {{"cdbarra", "P004"}, {"dspro", "Prego"}, {"un", "UN"}, {"ncm", "73170020"},
                          {"natrec", "1"}});
    i.insere("produtos", {{"cdbarra", "P005"}, {"dspro", "Rebite"}, {"un", "UN"}, {"ncm", "73182400"},
                          {"natrec", " 999 "}});
    // Kept as the clerk typed it: its nature is found whatever the letter case.
    i.insere("produtos", {{"cdbarra", "p006"}, {"dspro", "Arruela"}, {"un", "UN"}, {"ncm", "73182200"},
                          {"natrec", "301"}});
    i.nota({{"nfnr", "1"}});
    const QVariantMap zero = {{"cstpis", "06"}, {"cstcf", "06"}};
    i.item("1", zero);  // P001 (101), 20,00
    i.item("1", {{"cstpis", "06"}, {"cstcf", "06"}, {"cdbarra", "P002"}, {"un", "KG"}, {"vrt", 33.33}});
    i.item("1", {{"cstpis", "06"}, {"cstcf", "06"}, {"cdbarra", "P003"}, {"vrt", 3}});
    i.item("1", {{"cstpis", "07"}, {"cstcf", "07"}, {"cdbarra", "P003"}, {"vrt", 4}});
    i.item("1", {{"cstpis", "09"}, {"cstcf", "09"}, {"cdbarra", "P004"}, {"vrt", 5}});
    i.item("1", {{"cstpis", "08"}, {"cstcf", "08"}, {"cdbarra", "P005"}, {"vrt", 6}});
    i.item("1", {{"cstpis", "09"}, {"cstcf", "09"}, {"cdbarra", "p006"}, {"vrt", 7}});
    i.item("1", {{"cstpis", "01"}, {"PPIS", 0.65}, {"pis", 0.65}, {"cstcf", "01"}, {"PCOFINS", 3},
                 {"cofins", 3}, {"cdbarra", "P003"}, {"vrt", 100}});  // taxed: needs no nature
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + "sped/x.txt";
    auto r = efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, "2 - Cumulativa"), arquivo);
    EXPECT_FALSE(r.completo);
    EXPECT_FALSE(fs::FileExists(arquivo));
    ASSERT_TRUE(r.parada.has_value());
    EXPECT_EQ(r.parada->icone, dlg::vbExclamation);
    EXPECT_TRUE(r.parada->mensagem.contains(Q("sem a natureza da receita no cadastro:\r\nP003 (CST 06)\r\n"
                                              "P004 (CST 09)\r\nO registro M410/M810")))
        << r.parada->mensagem.toStdString();

    i.banco()->Execute("update produtos set natrec = '201' where cdbarra = 'P003'");
    i.banco()->Execute("update produtos set natrec = '401' where cdbarra = 'P004'");
    r = efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, "2 - Cumulativa"), arquivo);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    EXPECT_EQ(r.avisos, QStringList());
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
    const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
    const QStringList m4 = {"|M400|06|56,33|||", "|M410|101|20,00|||", "|M410|105|33,33|||", "|M410|201|3,00|||",
                            "|M400|07|4,00|||",  "|M410|201|4,00|||",  "|M400|08|6,00|||",    "|M410|999|6,00|||",
                            "|M400|09|12,00|||", "|M410|301|7,00|||",  "|M410|401|5,00|||"};
    QStringList noArquivo;
    for (const QString& x : l)
        if (x.startsWith("|M400|") || x.startsWith("|M410|"))
            noArquivo << x;
    EXPECT_EQ(noArquivo, m4);
    QStringList m8 = m4;
    for (QString& x : m8)
        x.replace("|M400|", "|M800|").replace("|M410|", "|M810|");
    noArquivo.clear();
    for (const QString& x : l)
        if (x.startsWith("|M800|") || x.startsWith("|M810|"))
            noArquivo << x;
    EXPECT_EQ(noArquivo, m8);
}

TEST(EfdMes, NadaTributadoDeixaM200EM600ZeradosNoRegimeCumulativo)
{
    EfdInstall i;
    i.nota({{"nfnr", "1"}});
    i.item("1", {{"cstpis", "06"}, {"cstcf", "06"}});
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + "sped/x.txt";
    ASSERT_TRUE(efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, "2 - Cumulativa"), arquivo).completo);
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
    const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
    const QString zeros = "|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|";
    EXPECT_EQ(RegistrosDoMes(l, "M200"), QStringList{"|M200" + zeros});
    EXPECT_EQ(RegistrosDoMes(l, "M600"), QStringList{"|M600" + zeros});
    EXPECT_EQ(RegistrosDoMes(l, "0110"), QStringList{"|0110|2||1|9|"});
    EXPECT_EQ(RegistrosDoMes(l, "M400"), QStringList{"|M400|06|20,00|||"});
}

TEST(EfdMes, TributadoNoRegimeCumulativoTemOCodigoCumulativo)
{
    EfdInstall i;
    i.nota({{"nfnr", "1"}});
    i.item("1", {{"cstpis", "01"}, {"PPIS", 0.65}, {"pis", 0.13}, {"cstcf", "1"}, {"PCOFINS", 3}, {"cofins", 0.6}});
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + "sped/x.txt";
    ASSERT_TRUE(efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, "2 - Cumulativa"), arquivo).completo);
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
    const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
    EXPECT_EQ(RegistrosDoMes(l, "M210"),
              QStringList{"|M210|51|20,00|20,00|0,00|0,00|20,00|0,6500|||0,13|0,00|0,00|0,00|0,00|0,13|"});
    EXPECT_EQ(RegistrosDoMes(l, "M605"), QStringList{"|M605|12|217201|0,60|"});
    // "1" and "01" are one code.
    EXPECT_EQ(RegistrosDoMes(l, "C170")[0].section('|', 31, 31), "01");
}

TEST(EfdMes, VersaoPeloPeriodo)
{
    struct Caso {
        QDate inicio;
        const char* contribuicoes;
        const char* icmsIpi;
    };
    const Caso casos[] = {
        {{2012, 6, 30}, "002", "010"}, {{2012, 7, 1}, "003", "010"}, {{2013, 6, 30}, "003", "010"},
        {{2013, 7, 1}, "003", "010"},  {{2016, 1, 1}, "003", "010"}, {{2018, 5, 31}, "003", "012"},
        {{2018, 6, 1}, "004", "012"},  {{2018, 12, 31}, "004", "012"},
        {{2019, 1, 1}, "005", "013"},  {{2019, 12, 31}, "005", "013"}, {{2020, 1, 1}, "006", "014"},
        {{2024, 3, 15}, "006", "018"}, {{2026, 12, 31}, "006", "020"}, {{2027, 1, 1}, "006", "021"},
        {{2031, 1, 1}, "006", "021"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(efd::VersaoLeiaute(c.inicio), c.contribuicoes) << c.inicio.toString().toStdString();
        EXPECT_EQ(blocok::VersaoLeiaute(c.inicio), c.icmsIpi) << c.inicio.toString().toStdString();
    }
}

TEST(EfdMes, BlocoKDoMesPassaNoVerificadorSemEstoqueNegativo)
{
    EfdInstall i;
    auto d = i.banco();
    d->Execute("update produtos set qtde = 12.5 where cdbarra = 'P001'");
    d->Execute("update produtos set qtde = 0 where cdbarra = 'P002'");
    i.insere("produtos", {{"cdbarra", "P003"}, {"dspro", "Porca"}, {"un", "UN"}, {"qtde", -3}});
    i.insere("produtos", {{"cdbarra", "P004"}, {"dspro", "Prego"}, {"un", "KG"}, {"qtde", -0.25}});
    blocok::Cabecalho c{"0 - Original", "A - Perfl A", "1 - Outros", {2024, 3, 1}, {2024, 3, 31},
                        "EMPRESA", "12.345.678/0001-95", "SP", "110.042.490.114", "3550308"};
    QStringList negativos;
    const QStringList linhas = blocok::Linhas(*d, c, &negativos);
    EXPECT_EQ(negativos, (QStringList{"P003 (-3,00)", "P004 (-0,25)"}));
    EXPECT_EQ(linhas.first(), "|0000|018|0|01032024|31032024|EMPRESA|12345678000195||SP|110042490114|3550308|||A|1|");
    EXPECT_EQ(linhas.mid(3), (QStringList{"|K010|2|", "|K100|01032024|31032024|", "|K200|31032024|P001|12,50|0||",
                                          "|K200|31032024|P002|0,00|0||", "|K990|6|"}));
    const QString arquivo = i.dados() + "k.txt";
    ASSERT_TRUE(text::WriteAllLines(arquivo, linhas));
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::BlocoK, arquivo), QStringList());
}

TEST(EfdMes, CreditoDasEntradasEDaDevolucaoDescontaAContribuicaoNaoCumulativa)
{
    // The first month of each layout since credits and returns are written: the purchase the
    // company issued itself (goods for resale) and the customer's return, both under 50.
    // The return keyed with its product's code, a sale's (01), enters under 50 all the same.
    for (const QDate& mes : {QDate(2024, 3, 1), QDate(2019, 1, 1), QDate(2018, 6, 1), QDate(2012, 7, 1)})
    for (const char* cstDevolucao : {"50", "01"}) {
        SCOPED_TRACE(mes.toString("MM/yyyy").toStdString() + " " + cstDevolucao);
        EfdInstall i;
        UmMes(i, mes, cstDevolucao);
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/x.txt";
        ASSERT_TRUE(efd::Gera(*i.banco(), EscolhasDoMes(mes, "1 - Não Cumulativa"), arquivo).completo);
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        // 40,00 of credit base at the basic rates: 0,66 of the 1,40 of PIS, 3,04 of the 6,46 of COFINS.
        EXPECT_EQ(RegistrosDoMes(l, "M100"),
                  QStringList{"|M100|101|0|40,00|1,6500|||0,66|0,00|0,00|0,00|0,66|0|0,66|0,00|"});
        EXPECT_EQ(RegistrosDoMes(l, "M105"), (QStringList{"|M105|01|50|20,00|0,00|20,00|20,00||||",
                                                          "|M105|12|50|20,00|0,00|20,00|20,00||||"}));
        EXPECT_EQ(RegistrosDoMes(l, "M200"),
                  QStringList{"|M200|1,40|0,66|0,00|0,74|0,00|0,00|0,74|0,00|0,00|0,00|0,00|0,74|"});
        EXPECT_EQ(RegistrosDoMes(l, "M205"), QStringList{"|M205|08|691201|0,74|"});
        EXPECT_EQ(RegistrosDoMes(l, "M500"),
                  QStringList{"|M500|101|0|40,00|7,6000|||3,04|0,00|0,00|0,00|3,04|0|3,04|0,00|"});
        EXPECT_EQ(RegistrosDoMes(l, "M600"),
                  QStringList{"|M600|6,46|3,04|0,00|3,42|0,00|0,00|3,42|0,00|0,00|0,00|0,00|3,42|"});
        EXPECT_EQ(RegistrosDoMes(l, "M605"), QStringList{"|M605|08|585601|3,42|"});
        // Credits come before the contribution they discount.
        EXPECT_LT(l.indexOf(RegistrosDoMes(l, "M105").last()), l.indexOf(RegistrosDoMes(l, "M200").first()));
        // An entry's items carry an entry's code.
        for (const QString& c170 : ItensDoMes(l, C100DoMes(l, "1", "102")))
            EXPECT_EQ(c170.section('|', 25, 25) + c170.section('|', 31, 31), "5050") << c170.toStdString();
    }
}

// March 2024 of UmMes written by the routine "Processar Dados" runs, in the non-cumulative
// regime, into mesEscrito: the month as written passes the check.
void EscreveMarcoNaoCumulativo(EfdInstall& i, QStringList& mesEscrito)
{
    const QDate mes(2024, 3, 1);
    UmMes(i, mes, "01");
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + "sped/x.txt";
    const auto r = efd::Gera(*i.banco(), EscolhasDoMes(mes, "1 - Não Cumulativa"), arquivo);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    mesEscrito = text::ReadAllLines(arquivo).value_or(QStringList());
    ASSERT_EQ(conferencia::ConfereLinhas(conferencia::Tipo::Contribuicoes, mesEscrito), QStringList());
}

// The month of a normal-regime company as the program writes it, and one fault of the guides
// planted at a time: the check the program runs before "Concluído!" refuses each, naming it.
TEST(EfdMes, ConferenciaRecusaCadaFaltaDoGuiaPlantadaNoMes)
{
    EfdInstall i;
    QStringList mesEscrito;
    EscreveMarcoNaoCumulativo(i, mesEscrito);
    if (HasFatalFailure())
        return;

    auto linha = [](const QStringList& l, const QString& inicio) {
        for (int k = 0; k < l.size(); ++k)
            if (l[k].startsWith(inicio))
                return k;
        return -1;
    };
    // A field of a line by its place after REG.
    auto poe = [](QString& l, int campo, const QString& valor) {
        QStringList p = l.split('|');
        p[campo + 1] = valor;
        l = p.join('|');
    };
    // The first item of the customer's return and of the sale with IPI.
    const int devolucao = int(mesEscrito.indexOf(ItensDoMes(mesEscrito, C100DoMes(mesEscrito, "1", "102")).value(0)));
    const int comIpi = int(mesEscrito.indexOf(ItensDoMes(mesEscrito, C100DoMes(mesEscrito, "1", "101")).value(0)));
    ASSERT_GT(devolucao, 0);
    ASSERT_GT(comIpi, 0);
    const struct {
        const char* nome;
        std::function<void(QStringList&)> planta;
        const char* falta;
    } casos[] = {
        {"bloco M antes do bloco C",
         [&](QStringList& l) {
             const int m = linha(l, "|M001|"), fim = linha(l, "|M990|");
             const QStringList blocoM = l.mid(m, fim - m + 1);
             l.remove(m, fim - m + 1);
             const int c = linha(l, "|C001|");
             for (int k = 0; k < blocoM.size(); ++k)
                 l.insert(c + k, blocoM[k]);
         },
         "registro C001: bloco C depois do bloco M: o leiaute os ordena 0ACDFIMP19"},
        {"0150 depois do 0200", [&](QStringList& l) { l.move(linha(l, "|0150|"), linha(l, "|0400|") - 1); },
         "0150: fora da ordem do leiaute"},
        {"C170 antes do seu C100", [&](QStringList& l) { l.move(linha(l, "|C170|"), linha(l, "|C100|")); },
         "C170: fora da hierarquia"},
        {"IND_MOV 1 num bloco com registros", [](QStringList& l) { l.replace(l.indexOf("|C001|0|"), "|C001|1|"); },
         "bloco C: IND_MOV \"1\" (sem dados) num bloco com"},
        {"chave com o dígito verificador errado",
         [&](QStringList& l) {
             QString& c100 = l[linha(l, "|C100|")];
             const QString chave = c100.section('|', 9, 9);
             poe(c100, 8, chave.left(43) + QString::number((chave.right(1).toInt() + 1) % 10));
         },
         "não é uma chave do modelo 55"},
        {"data que não existe", [&](QStringList& l) { poe(l[linha(l, "|C100|")], 9, "32032024"); },
         "campo 10 \"32032024\" fora da forma D"},
        {"IPI cuja base x alíquota não é o valor", [&](QStringList& l) { poe(l[comIpi], 23, "0,00"); },
         "IPI: base"},
        {"entrada com o CST de uma saída", [&](QStringList& l) { poe(l[devolucao], 24, "01"); },
         "CST do PIS 01 numa entrada"},
        // Each field against its domain in the guide's tables.
        {"0000 DT_INI que não é o dia 1, sem situação especial", [&](QStringList& l) { poe(l[0], 5, "02032024"); },
         "DT_INI \"02032024\" não é o primeiro dia do mês"},
        {"0000 DT_FIN antes do último dia, sem situação especial", [&](QStringList& l) { poe(l[0], 6, "30032024"); },
         "DT_FIN \"30032024\" não é o último dia do mês"},
        {"0000 COD_MUN fora do IBGE", [&](QStringList& l) { poe(l[0], 10, "3599999"); },
         "COD_MUN \"3599999\" não é um código de município da tabela do IBGE"},
        {"0000 COD_MUN de outra UF", [&](QStringList& l) { poe(l[0], 10, "3304557"); }, "é de RJ, não da UF SP"},
        {"0000 UF que não existe", [&](QStringList& l) { poe(l[0], 9, "XX"); }, "UF \"XX\" fora da tabela"},
        {"0000 IND_ATIV 7", [&](QStringList& l) { poe(l[0], 13, "7"); }, "IND_ATIV \"7\" fora da tabela"},
        {"0000 IND_NAT_PJ 06", [&](QStringList& l) { poe(l[0], 12, "06"); }, "IND_NAT_PJ \"06\" fora da tabela"},
        {"0000 IND_SIT_ESP 5", [&](QStringList& l) { poe(l[0], 3, "5"); }, "IND_SIT_ESP \"5\" fora da tabela"},
        {"0100 COD_MUN fora do IBGE", [&](QStringList& l) { poe(l[linha(l, "|0100|")], 13, "3550300"); },
         "COD_MUN \"3550300\" não é um código de município"},
        {"0110 COD_TIPO_CONT 3", [&](QStringList& l) { poe(l[linha(l, "|0110|")], 3, "3"); },
         "COD_TIPO_CONT \"3\" fora da tabela"},
        {"0150 COD_MUN fora do IBGE", [&](QStringList& l) { poe(l[linha(l, "|0150|1|")], 7, "3509008"); },
         "COD_MUN \"3509008\" não é um código de município"},
        {"0200 COD_NCM de 7 dígitos", [&](QStringList& l) { poe(l[linha(l, "|0200|P001|")], 7, "7318150"); },
         "COD_NCM \"7318150\" não são 8 dígitos"},
        {"0200 TIPO_ITEM 11", [&](QStringList& l) { poe(l[linha(l, "|0200|P001|")], 6, "11"); },
         "TIPO_ITEM \"11\" fora da tabela"},
        {"0200 COD_GEN de outro capítulo", [&](QStringList& l) { poe(l[linha(l, "|0200|P001|")], 9, "84"); },
         "COD_GEN \"84\" não é o capítulo do NCM"},
        {"0200 COD_LST fora da lista", [&](QStringList& l) { poe(l[linha(l, "|0200|SRV1|")], 10, "1401"); },
         "COD_LST \"1401\""},
        {"0200 ALIQ_ICMS de três decimais", [&](QStringList& l) { poe(l[linha(l, "|0200|P001|")], 11, "18,125"); },
         "0200: campo 12 \"18,125\" fora da forma V"},
        {"A100 IND_PGTO 2", [&](QStringList& l) { poe(l[linha(l, "|A100|")], 12, "2"); }, "IND_PGTO \"2\""},
        {"A100 VL_PIS que não é o dos itens", [&](QStringList& l) { poe(l[linha(l, "|A100|")], 15, "0,43"); },
         "VL_PIS 0,43; os A170 somam 0.33"},
        {"A170 de item sem 0200", [&](QStringList& l) { poe(l[linha(l, "|A170|")], 2, "SRV9"); },
         "registro A170: COD_ITEM \"SRV9\" não declarado em nenhum registro 0200"},
        {"C100 IND_FRT 5", [&](QStringList& l) { poe(l[linha(l, "|C100|")], 16, "5"); }, "IND_FRT \"5\""},
        {"C100 COD_MOD 2D", [&](QStringList& l) { poe(l[linha(l, "|C100|")], 4, "2D"); }, "COD_MOD \"2D\""},
        {"C170 CST_ICMS fora da tabela", [&](QStringList& l) { poe(l[comIpi], 9, "099"); }, "CST_ICMS \"099\""},
        {"C170 IND_APUR 2", [&](QStringList& l) { poe(l[comIpi], 18, "2"); }, "IND_APUR \"2\""},
        {"M210 COD_CONT 05", [&](QStringList& l) { poe(l[linha(l, "|M210|")], 1, "05"); }, "COD_CONT \"05\""},
        {"M400 CST 01", [&](QStringList& l) { poe(l[linha(l, "|M400|")], 1, "01"); }, "CST \"01\" fora da tabela"},
        {"M105 NAT_BC_CRED 19", [&](QStringList& l) { poe(l[linha(l, "|M105|")], 1, "19"); },
         "NAT_BC_CRED \"19\""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList l = mesEscrito;
        c.planta(l);
        ASSERT_NE(l, mesEscrito);
        const QStringList faltas = conferencia::ConfereLinhas(conferencia::Tipo::Contribuicoes, l);
        EXPECT_TRUE(faltas.join('\n').contains(Q(c.falta))) << faltas.join('\n').toStdString();
    }
}

// The faults the authority's validator refuses and the check let through, planted one at a time
// in the month the program wrote: each is refused before "Concluído!", naming the register and
// the field; the month as written passes (above and in the test before).
TEST(EfdMes, ConferenciaRecusaChaveTotaisCfopENegativosComoOValidador)
{
    EfdInstall i;
    QStringList mesEscrito;
    EscreveMarcoNaoCumulativo(i, mesEscrito);
    if (HasFatalFailure())
        return;

    // The sale with IPI (series 1, number 101, 35,00 of goods in two items), its first item, the
    // first item of the customer's return (incoming, 1202) and the contributions' totals.
    const QString venda = C100DoMes(mesEscrito, "1", "101");
    const int c100 = int(mesEscrito.indexOf(venda));
    const int item = int(mesEscrito.indexOf(ItensDoMes(mesEscrito, venda).value(0)));
    const int devolucao = int(mesEscrito.indexOf(ItensDoMes(mesEscrito, C100DoMes(mesEscrito, "1", "102")).value(0)));
    ASSERT_GT(c100, 0);
    ASSERT_GT(item, 0);
    ASSERT_GT(devolucao, 0);
    ASSERT_EQ(venda.section('|', 16, 16), "35,00");
    auto indice = [](const QStringList& l, const QString& inicio) {
        for (int k = 0; k < l.size(); ++k)
            if (l[k].startsWith(inicio))
                return k;
        return -1;
    };
    auto poe = [](QString& l, int campo, const QString& valor) {
        QStringList p = l.split('|');
        p[campo + 1] = valor;
        l = p.join('|');
    };
    // The sale's key with part of it replaced (from position ini), its check digit made right again.
    const QString chave = venda.section('|', 9, 9);
    auto outraChave = [&](int ini, const QString& trecho) {
        const QString corpo = (chave.left(ini) + trecho + chave.mid(ini + trecho.size())).left(43);
        return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
    };
    // A total of block M one cent above what its lines sum.
    auto centavoAMais = [&](QStringList& l, const QString& reg) {
        QString& m = l[indice(l, "|" + reg + "|")];
        const double v = m.section('|', 2, 2).replace(',', '.').toDouble() + 0.01;
        poe(m, 1, QString::number(v, 'f', 2).replace('.', ','));
    };
    const struct {
        const char* nome;
        std::function<void(QStringList&)> planta;
        const char* falta;
    } casos[] = {
        {"VL_MERC um centavo acima dos itens", [&](QStringList& l) { poe(l[c100], 15, "35,01"); },
         "C100: VL_MERC 35,01; os VL_ITEM dos seus C170 somam 35,00"},
        {"VL_MERC um centavo abaixo dos itens", [&](QStringList& l) { poe(l[c100], 15, "34,99"); },
         "C100: VL_MERC 34,99; os VL_ITEM dos seus C170 somam 35,00"},
        {"chave de emissão própria com o CNPJ de outro",
         [&](QStringList& l) { poe(l[c100], 8, outraChave(6, "11444777000161")); },
         "emitido por 11444777000161, não pelo estabelecimento"},
        {"chave de outro número", [&](QStringList& l) { poe(l[c100], 8, outraChave(25, "000000111")); },
         "é do número 000000111, não do NUM_DOC 101"},
        {"chave do maior número de 9 dígitos", [&](QStringList& l) { poe(l[c100], 8, outraChave(25, "999999999")); },
         "é do número 999999999, não do NUM_DOC 101"},
        {"chave de outra série", [&](QStringList& l) { poe(l[c100], 8, outraChave(22, "002")); },
         "é da série 002, não da SER \"1\""},
        {"chave de outro modelo", [&](QStringList& l) { poe(l[c100], 8, outraChave(20, "65")); },
         "é de um documento do modelo 65, não do COD_MOD 55"},
        {"chave de outra UF", [&](QStringList& l) { poe(l[c100], 8, outraChave(0, "33")); },
         "emitente da UF de código 33, não de SP"},
        {"CFOP 5000, título da tabela", [&](QStringList& l) { poe(l[item], 10, "5000"); },
         "C170: CFOP \"5000\" não é um código de operação da tabela de CFOP (é um título"},
        {"CFOP 6150, título de grupo", [&](QStringList& l) { poe(l[item], 10, "6150"); },
         "C170: CFOP \"6150\" não é um código de operação da tabela de CFOP (é um título"},
        {"CFOP 7999, fora da tabela", [&](QStringList& l) { poe(l[item], 10, "7999"); },
         "C170: CFOP \"7999\" não é um código de operação da tabela de CFOP"},
        {"CFOP de entrada numa saída", [&](QStringList& l) { poe(l[item], 10, "1102"); },
         "C170: CFOP \"1102\" de entrada num documento de saída"},
        {"CFOP de saída numa entrada", [&](QStringList& l) { poe(l[devolucao], 10, "5202"); },
         "C170: CFOP \"5202\" de saída num documento de entrada"},
        {"QTD de -2", [&](QStringList& l) { poe(l[item], 4, "-2"); }, "C170: QTD \"-2\" negativo"},
        {"VL_DESC de -0,01", [&](QStringList& l) { poe(l[item], 7, "-0,01"); }, "C170: VL_DESC \"-0,01\" negativo"},
        {"documento de terceiros numa saída", [&](QStringList& l) { poe(l[c100], 2, "1"); },
         "C100: IND_EMIT 1 (terceiros) com IND_OPER \"1\""},
        {"M200 um centavo acima dos M210", [&](QStringList& l) { centavoAMais(l, "M200"); },
         "M200: VL_TOT_CONT_NC_PER: contribuição não cumulativa"},
        {"M600 um centavo acima dos M610", [&](QStringList& l) { centavoAMais(l, "M600"); },
         "M600: VL_TOT_CONT_NC_PER: contribuição não cumulativa"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList l = mesEscrito;
        c.planta(l);
        ASSERT_NE(l, mesEscrito);
        const QStringList faltas = conferencia::ConfereLinhas(conferencia::Tipo::Contribuicoes, l);
        EXPECT_TRUE(faltas.join('\n').contains(Q(c.falta))) << faltas.join('\n').toStdString();
    }
}

// An item keeping its product's IPI rate with no IPI charged (a CFOP whose row charges none):
// its C170 says the IPI was not charged (CST 53) with no base, rate or value, never a rate
// without its value, and the file passes its check. A stored row whose value is not its base x
// rate is refused by the check (the planted faults above).
TEST(EfdMes, ItemComAliquotaDeIpiSemOValorNaoEConcluido)
{
    EfdInstall i;
    const QDate mes(2024, 3, 1);
    UmMes(i, mes, "01");
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + "sped/x.txt";
    i.banco()->Execute("update nf_corpo set vripi = 0, calcipi = '0' where nfnr = '101' and ipi = 10");
    const auto r = efd::Gera(*i.banco(), EscolhasDoMes(mes, "1 - Não Cumulativa"), arquivo);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    bool achado = false;
    const QStringList linhas = text::ReadAllLines(arquivo).value_or(QStringList());
    for (const QString& linha : linhas) {
        if (!linha.startsWith("|C170|") || linha.section('|', 20, 20) != "53")
            continue;
        achado = true;
        EXPECT_EQ(linha.section('|', 22, 24), "0,00|0,00|0,00") << linha.toStdString();
    }
    EXPECT_TRUE(achado);
}

TEST(EfdMes, CreditoAlemDaContribuicaoFicaDeSaldoEOComumSeRepartePelaReceita)
{
    struct Caso {
        const char* nome;
        const char* cst;
        double compra;
        QStringList m100, m105;
        QString m200;
    };
    // A sale of 100,00 taxed (1,65 of PIS) and one of 50,00 exported; a purchase under the code
    // of the case. The credit below, equal to and above the contribution; a credit common to
    // taxed and exported revenue shared 2:1, uneven in cents.
    const Caso casos[] = {
        {"abaixo", "50", 60, {"|M100|101|0|60,00|1,6500|||0,99|0,00|0,00|0,00|0,99|0|0,99|0,00|"},
         {"|M105|01|50|60,00|0,00|60,00|60,00||||"}, "|M200|1,65|0,99|0,00|0,66|0,00|0,00|0,66|0,00|0,00|0,00|0,00|0,66|"},
        {"igual", "50", 100, {"|M100|101|0|100,00|1,6500|||1,65|0,00|0,00|0,00|1,65|0|1,65|0,00|"},
         {"|M105|01|50|100,00|0,00|100,00|100,00||||"},
         "|M200|1,65|1,65|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|"},
        {"acima", "50", 300, {"|M100|101|0|300,00|1,6500|||4,95|0,00|0,00|0,00|4,95|1|1,65|3,30|"},
         {"|M105|01|50|300,00|0,00|300,00|300,00||||"},
         "|M200|1,65|1,65|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|"},
        {"comum", "54", 100.01,
         {"|M100|101|0|66,67|1,6500|||1,10|0,00|0,00|0,00|1,10|0|1,10|0,00|",
          "|M100|301|0|33,34|1,6500|||0,55|0,00|0,00|0,00|0,55|0|0,55|0,00|"},
         {"|M105|01|54|100,01|0,00|100,01|66,67||||", "|M105|01|54|100,01|0,00|100,01|33,34||||"},
         "|M200|1,65|1,65|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EfdInstall i;
        i.insere("cfops", {{"cfop", "1102"}, {"natop", "COMPRA PARA COMERCIALIZACAO"}});
        i.insere("cfops", {{"cfop", "7102"}, {"natop", "VENDA AO EXTERIOR"}});
        i.nota({{"nfnr", "1"}, {"vrnf", 100}});
        i.item("1", {{"vrt", 100}, {"cstpis", "01"}, {"PPIS", 1.65}, {"pis", 1.65}, {"cstcf", "01"}, {"PCOFINS", 7.6},
                     {"cofins", 7.6}});
        i.nota({{"nfnr", "2"}, {"vrnf", 50}});
        i.item("2", {{"vrt", 50}, {"cfop", "7102"}, {"cstpis", "08"}, {"cstcf", "08"}});
        i.nota({{"nfnr", "3"}, {"tipop", "1"}, {"vrnf", c.compra}});
        i.item("3", {{"tipop", "1"}, {"cfop", "1102"}, {"vrt", c.compra}, {"cstpis", c.cst}, {"PPIS", 1.65},
                     {"pis", vb::RoundHalfUp(c.compra * 0.0165, 2)}, {"cstcf", c.cst}, {"PCOFINS", 7.6},
                     {"cofins", vb::RoundHalfUp(c.compra * 0.076, 2)}});
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/x.txt";
        ASSERT_TRUE(efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, "1 - Não Cumulativa"), arquivo).completo);
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        EXPECT_EQ(RegistrosDoMes(l, "M100"), c.m100);
        EXPECT_EQ(RegistrosDoMes(l, "M105"), c.m105);
        EXPECT_EQ(RegistrosDoMes(l, "M200"), QStringList{c.m200});
        // Nothing left to pay: no revenue code for it.
        EXPECT_EQ(RegistrosDoMes(l, "M205").isEmpty(), c.m200.endsWith("|0,00|"));
    }
}

TEST(EfdMes, DevolucaoNoRegimeCumulativoSaiDaBaseDaReceita)
{
    // The month under the cumulative regime: the customer's return (20,00 under 98) comes off
    // the 85,00 taxed, from 2019 on the base (M215), before that on the contribution (M220).
    struct Caso {
        QDate mes;
        QStringList m210, ajuste;
        const char* m200;
    };
    const Caso casos[] = {
        {{2024, 3, 1},
         {"|M210|51|85,00|85,00|0,00|20,00|65,00|1,6500|||1,07|0,00|0,00|0,00|0,00|1,07|"},
         {Q("|M215|0|20,00|02||Devoluções de vendas do período|31032024||12345678000195||")},
         "|M200|0,00|0,00|0,00|0,00|0,00|0,00|0,00|1,07|0,00|0,00|1,07|1,07|"},
        {{2019, 1, 1},
         {"|M210|51|85,00|85,00|0,00|20,00|65,00|1,6500|||1,07|0,00|0,00|0,00|0,00|1,07|"},
         {Q("|M215|0|20,00|02||Devoluções de vendas do período|31012019||12345678000195||")},
         "|M200|0,00|0,00|0,00|0,00|0,00|0,00|0,00|1,07|0,00|0,00|1,07|1,07|"},
        {{2018, 12, 1},
         {"|M210|51|85,00|85,00|1,6500|||1,40|0,00|0,33|0,00|0,00|1,07|"},
         {Q("|M220|0|0,33|05||Devoluções de vendas do período|31122018|")},
         "|M200|0,00|0,00|0,00|0,00|0,00|0,00|0,00|1,07|0,00|0,00|1,07|1,07|"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mes.toString("MM/yyyy").toStdString());
        EfdInstall i;
        UmMes(i, c.mes);
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/x.txt";
        const auto r = efd::Gera(*i.banco(), EscolhasDoMes(c.mes, "2 - Cumulativa"), arquivo);
        ASSERT_TRUE(r.completo);
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        EXPECT_EQ(RegistrosDoMes(l, "M210"), c.m210);
        EXPECT_EQ(RegistrosDoMes(l, c.ajuste[0].mid(1, 4)), c.ajuste);
        EXPECT_EQ(RegistrosDoMes(l, "M200"), QStringList{c.m200});
        EXPECT_EQ(RegistrosDoMes(l, "M205"), QStringList{"|M205|12|810902|1,07|"});
        // No credit in the cumulative regime, not even of the purchase under 50.
        EXPECT_TRUE(RegistrosDoMes(l, "M100").isEmpty());
        EXPECT_TRUE(RegistrosDoMes(l, "M500").isEmpty());
        EXPECT_TRUE(r.avisos.filter("Devoluções").isEmpty());
    }
}

TEST(EfdMes, DevolucaoMaiorQueAReceitaTributadaDeduzSoAReceitaEAvisa)
{
    EfdInstall i;
    i.insere("cfops", {{"cfop", "1202"}, {"natop", "DEVOLUCAO DE VENDA"}});
    i.nota({{"nfnr", "1"}, {"vrnf", 10}});
    i.item("1", {{"vrt", 10}, {"cstpis", "01"}, {"PPIS", 0.65}, {"pis", 0.07}, {"cstcf", "01"}, {"PCOFINS", 3},
                 {"cofins", 0.3}});
    i.nota({{"nfnr", "2"}, {"tipop", "1"}, {"finemis", 4}, {"vrnf", 30.5}});
    i.item("2", {{"tipop", "1"}, {"cfop", "1202"}, {"vrt", 30.5}, {"cstpis", "70"}, {"cstcf", "70"}});
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + "sped/x.txt";
    const auto r = efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, "2 - Cumulativa"), arquivo);
    ASSERT_TRUE(r.completo);
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
    const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
    EXPECT_EQ(RegistrosDoMes(l, "M210"),
              QStringList{"|M210|51|10,00|10,00|0,00|10,00|0,00|0,6500|||0,00|0,00|0,00|0,00|0,00|0,00|"});
    EXPECT_TRUE(RegistrosDoMes(l, "M205").isEmpty());
    EXPECT_EQ(r.avisos, (QStringList{Q("Devoluções de vendas de R$ 20,50 sem receita tributada no período para "
                                       "deduzir da base do PIS."),
                                     Q("Devoluções de vendas de R$ 20,50 sem receita tributada no período para "
                                       "deduzir da base da COFINS.")}));
}

TEST(EfdMes, ReciboDaEscrituracaoRetificada)
{
    struct Caso {
        const char* digitado;
        const char* recibo;
    };
    const Caso casos[] = {
        {"12.34.56.78.90.AB.CD.EF.12.34.56.78.90.12", "12.34.56.78.90.AB.CD.EF.12.34.56.78.90.12"},
        {"  0a.1b.2c.3d.4e.5f.60.71.82.93.a4.b5.c6.d7 ", "0A.1B.2C.3D.4E.5F.60.71.82.93.A4.B5.C6.D7"},
        {"00.00.00.00.00.00.00.00.00.00.00.00.00.00", "00.00.00.00.00.00.00.00.00.00.00.00.00.00"},
        {"FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF", "FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF.FF"},
        {"12.34.56.78.90.AB.CD.EF.12.34.56.78.90", ""},        // 38 characters
        {"12.34.56.78.90.AB.CD.EF.12.34.56.78.90.12.3", ""},   // 43
        {"1234567890ABCDEF1234567890123", ""},               // no points
        {"12.34.56.78.90.AB.CD.EF.12.34.56.78.90.1G", ""},   // G is no hexadecimal digit
        {"12-34-56-78-90-AB-CD-EF-12-34-56-78-90-12", ""},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(efd::ReciboAnterior(c.digitado), c.recibo) << c.digitado;

    // A rectifying file carries it in 0000; an original carries none, whatever was typed.
    for (const char* finalidade : {"1 - Retificadora", "0 - Original"}) {
        EfdInstall i;
        i.nota({{"nfnr", "1"}});
        i.item("1", {{"cstpis", "06"}, {"cstcf", "06"}});
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/x.txt";
        efd::Parametros p = EscolhasDoMes({2024, 3, 1}, "1 - Não Cumulativa");
        p.finalidade = finalidade;
        p.reciboAnterior = "12.34.56.78.90.AB.CD.EF.12.34.56.78.90.12";
        ASSERT_TRUE(efd::Gera(*i.banco(), p, arquivo).completo);
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QString abertura = text::ReadAllLines(arquivo).value_or(QStringList()).value(0);
        EXPECT_EQ(abertura.section('|', 3, 5), QString(finalidade).startsWith('1')
                                                   ? "1||12.34.56.78.90.AB.CD.EF.12.34.56.78.90.12"
                                                   : "0||");
    }
}

TEST(EfdMes, RateioProporcionalTemO0111EReparteOCreditoComumPelaReceita)
{
    struct Caso {
        const char* nome;
        const char* regime;
        const char* metodo;
        const char* cst;
        bool vendas;
        QStringList r0111, m105;
    };
    // Sales of 80,00 taxed, 30,01 at rate zero and 40,00 exported; a purchase of 100,00 under
    // the code of the case. A common credit is shared as 0111's revenue is, uneven in cents.
    const QString parte = "|M105|01|%1|100,00|0,00|100,00|%2||||";
    auto partes = [&](const char* cst, const QStringList& valores) {
        QStringList out;
        for (const QString& v : valores)
            out << parte.arg(QString::fromLatin1(cst), v);
        return out;
    };
    const QStringList receita = {"|0111|80,00|30,01|40,00|0,00|150,01|"};
    const Caso casos[] = {
        {"53", "1 - Não Cumulativa", "2 - Raterio Proporc.", "53", true, receita, partes("53", {"72,72", "27,28"})},
        {"54", "1 - Não Cumulativa", "2 - Raterio Proporc.", "54", true, receita, partes("54", {"66,67", "33,33"})},
        {"55", "1 - Não Cumulativa", "2 - Raterio Proporc.", "55", true, receita, partes("55", {"42,87", "57,13"})},
        {"56", "3 - Não Cumulativa e Cumulativa", "2 - Raterio Proporc.", "56", true, receita,
         partes("56", {"53,33", "20,01", "26,66"})},
        {"50 exclusivo", "1 - Não Cumulativa", "2 - Raterio Proporc.", "50", true, receita, partes("50", {"100,00"})},
        {"sem vendas", "1 - Não Cumulativa", "2 - Raterio Proporc.", "53", false,
         {"|0111|0,00|0,00|0,00|0,00|0,00|"}, partes("53", {"100,00"})},
        {"cumulativo", "2 - Cumulativa", "2 - Raterio Proporc.", "53", true,
         {"|0111|0,00|0,00|0,00|150,01|150,01|"}, {}},
        {"apropriação direta", "1 - Não Cumulativa", "1 - Aprop.Direta", "53", true, {},
         partes("53", {"72,72", "27,28"})},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EfdInstall i;
        i.insere("cfops", {{"cfop", "1102"}, {"natop", "COMPRA PARA COMERCIALIZACAO"}});
        i.insere("cfops", {{"cfop", "7102"}, {"natop", "VENDA AO EXTERIOR"}});
        if (c.vendas) {
            i.nota({{"nfnr", "1"}, {"vrnf", 80}});
            i.item("1", {{"vrt", 80}, {"cstpis", "01"}, {"PPIS", 1.65}, {"pis", 1.32}, {"cstcf", "01"},
                         {"PCOFINS", 7.6}, {"cofins", 6.08}});
            i.nota({{"nfnr", "2"}, {"vrnf", 30.01}});
            i.item("2", {{"vrt", 30.01}, {"cstpis", "06"}, {"cstcf", "06"}});
            i.nota({{"nfnr", "3"}, {"vrnf", 40}});
            i.item("3", {{"vrt", 40}, {"cfop", "7102"}, {"cstpis", "08"}, {"cstcf", "08"}});
        }
        i.nota({{"nfnr", "4"}, {"tipop", "1"}, {"vrnf", 100}});
        i.item("4", {{"tipop", "1"}, {"cfop", "1102"}, {"vrt", 100}, {"cstpis", c.cst}, {"PPIS", 1.65}, {"pis", 1.65},
                     {"cstcf", c.cst}, {"PCOFINS", 7.6}, {"cofins", 7.6}});
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/x.txt";
        efd::Parametros p = EscolhasDoMes({2024, 3, 1}, QString::fromUtf8(c.regime));
        p.tipoCredito = QString::fromUtf8(c.metodo);
        const auto r = efd::Gera(*i.banco(), p, arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        EXPECT_EQ(RegistrosDoMes(l, "0111"), c.r0111);
        // In its place under 0110, though written after block C was read.
        if (!c.r0111.isEmpty()) {
            EXPECT_EQ(l.indexOf(c.r0111.first()), l.indexOf(RegistrosDoMes(l, "0110").first()) + 1);
        }
        EXPECT_EQ(RegistrosDoMes(l, "M105"), c.m105);
        EXPECT_EQ(RegistrosDoMes(l, "M505"), QStringList(c.m105).replaceInStrings("|M105|", "|M505|"));
        // The checker names a common credit shared otherwise than 0111 says.
        if (!c.r0111.isEmpty() && c.m105.size() == 2) {
            QStringList trocado = l;
            const qsizetype primeira = l.indexOf(c.m105[0]), segunda = l.indexOf(c.m105[1]);
            trocado[primeira] = c.m105[0].section('|', 0, 6) + '|' + c.m105[1].section('|', 7);
            trocado[segunda] = c.m105[1].section('|', 0, 6) + '|' + c.m105[0].section('|', 7);
            const QStringList erros = conferencia::Confere(conferencia::Tipo::Contribuicoes, (trocado.join("\r\n") + "\r\n").toLatin1());
            EXPECT_TRUE(erros.join('\n').contains("do crédito comum")) << erros.join('\n').toStdString();
        }
    }
}

TEST(EfdMes, SubstituicaoTributariaVaiAoM210ComOCodigo31)
{
    struct Caso {
        QDate mes;
        const char* regime;
        const char* m210;
    };
    // The same sale of 25,00 under code 05 in both regimes, and in the layout before 2019,
    // whose M210 has no adjustments of the base.
    const Caso casos[] = {
        {{2024, 3, 1}, "1 - Não Cumulativa", "|M210|31|25,00|0,00|0,00|0,00|0,00|0,0000|||0,00|0,00|0,00|0,00|0,00|0,00|"},
        {{2024, 3, 1}, "2 - Cumulativa", "|M210|31|25,00|0,00|0,00|0,00|0,00|0,0000|||0,00|0,00|0,00|0,00|0,00|0,00|"},
        {{2018, 12, 1}, "1 - Não Cumulativa", "|M210|31|25,00|0,00|0,0000|||0,00|0,00|0,00|0,00|0,00|0,00|"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mes.toString("MM/yyyy").toStdString() + " " + c.regime);
        EfdInstall i;
        const QString dia = c.mes.addDays(9).toString(Qt::ISODate);
        i.nota({{"nfnr", "1"}, {"vrnf", 45}, {"dte", dia}});
        i.item("1", {{"dte", dia}, {"vrt", 25}, {"cstpis", "05"}, {"PPIS", 1.65}, {"pis", 0}, {"cstcf", "05"},
                     {"PCOFINS", 7.6}, {"cofins", 0}});
        i.item("1", {{"dte", dia}, {"cstpis", "06"}, {"cstcf", "06"}});
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/x.txt";
        ASSERT_TRUE(efd::Gera(*i.banco(), EscolhasDoMes(c.mes, QString::fromUtf8(c.regime)), arquivo).completo);
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        const QString m210 = QString::fromLatin1(c.m210);
        EXPECT_EQ(RegistrosDoMes(l, "M210"), QStringList{m210});
        EXPECT_EQ(RegistrosDoMes(l, "M610"), QStringList{QString(m210).replace("|M210|", "|M610|")});
        // Only the revenue at rate zero stays without contribution.
        EXPECT_EQ(RegistrosDoMes(l, "M400"), QStringList{"|M400|06|20,00|||"});
        EXPECT_EQ(RegistrosDoMes(l, "M800"), QStringList{"|M800|06|20,00|||"});
    }
}

// A month of a non-cumulative company with a sale, a bonus, transfers both ways, a shipment, a
// return to a supplier, a customer's return and a purchase, each item coded and taxed by the item
// routine from its product's code (01, 1,65 % and 7,6 %) and the CFOP register's "Venda?" switch
// ("0 - Não" on all but the sale), as the item save and F7 do. Only the sale is revenue: M210/M610
// declare 1.000,00 (16,50 and 76,00); the exits go under 49 without contribution, the transfer
// and the bonus coming in under 98 without credit. The purchase (1.000,00, nature 01) and the
// customer's return (100,00, nature 12) are the credits: 18,15 and 83,60, less what the return to
// the supplier reverses of its purchase's credit, 300,00 x 1,65 % = 4,95 and x 7,6 % = 22,80
// (M110/M510, code 06): 13,20 and 60,80 discounted, 3,30 and 15,20 to pay.
TEST(EfdMes, DevolucoesTransferenciasEBonificacoesNaoSaoReceita)
{
    EfdInstall i;
    const QDate mes(2024, 3, 1);
    struct Operacao {
        const char* cfop;
        const char* nat;
        const char* venda;
        double valor;
        const char* cst;  // as the routine codes it
    };
    const Operacao operacoes[] = {
        {"5102", "VENDA", "1 - Sim", 1000, "1"},
        {"5910", "REMESSA EM BONIFICACAO", "0 - Não", 500, "49"},
        {"5152", "TRANSFERENCIA", "0 - Não", 2000, "49"},
        {"5915", "REMESSA PARA CONSERTO", "0 - Não", 150, "49"},
        {"5202", "DEVOLUCAO DE COMPRA", "0 - Não", 300, "49"},
        {"1152", "TRANSFERENCIA RECEBIDA", "0 - Não", 800, "98"},
        {"1910", "BONIFICACAO RECEBIDA", "0 - Não", 200, "98"},
        {"1202", "DEVOLUCAO DE VENDA", "0 - Não", 100, "1"},
        {"1102", "COMPRA PARA COMERCIALIZACAO", "0 - Não", 1000, "1"},
    };
    int numero = 200;
    for (const Operacao& o : operacoes) {
        SCOPED_TRACE(o.cfop);
        i.insere("cfops", {{"cfop", o.cfop}, {"natop", o.nat}, {"venda", QString::fromUtf8(o.venda)}});
        const QString nfnr = QString::number(++numero);
        const bool entrada = QString(o.cfop).startsWith('1');
        i.nota({{"nfnr", nfnr}, {"vrnf", o.valor}, {"tipop", entrada ? "1" : "0"}, {"finemis", QString(o.cfop).endsWith("202") ? 4 : 1},
                {"dte", "2024-03-10"}});
        const QString cst = saida::CstPisCofinsDaOperacao(*i.banco(), o.cfop, "1");
        EXPECT_EQ(cst, o.cst);
        i.item(nfnr, {{"cfop", o.cfop}, {"tipop", entrada ? "1" : "0"}, {"qtde", 1}, {"vru", o.valor}, {"vrt", o.valor},
                      {"cstpis", cst}, {"cstcf", saida::CstPisCofinsDaOperacao(*i.banco(), o.cfop, "1")},
                      {"PPIS", 1.65}, {"PCOFINS", 7.6}, {"calcicms", "1"}, {"calcst", "0"}, {"calcipi", "0"}});
        EXPECT_EQ(saida::RecalculaItensDaNota(*i.banco(), "1", nfnr), 1);
    }
    EXPECT_DOUBLE_EQ(i.banco()->Scalar("select sum(pis) from nf_corpo where cstpis = '49'").toDouble(), 0);
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + "sped/x.txt";
    const auto r = efd::Gera(*i.banco(), EscolhasDoMes(mes, "1 - Não Cumulativa"), arquivo);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
    const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
    EXPECT_EQ(RegistrosDoMes(l, "M210"),
              QStringList{"|M210|01|1000,00|1000,00|0,00|0,00|1000,00|1,6500|||16,50|0,00|0,00|0,00|0,00|16,50|"});
    EXPECT_EQ(RegistrosDoMes(l, "M610"),
              QStringList{"|M610|01|1000,00|1000,00|0,00|0,00|1000,00|7,6000|||76,00|0,00|0,00|0,00|0,00|76,00|"});
    EXPECT_EQ(RegistrosDoMes(l, "M100"),
              QStringList{"|M100|101|0|1100,00|1,6500|||18,15|0,00|4,95|0,00|13,20|0|13,20|0,00|"});
    EXPECT_EQ(RegistrosDoMes(l, "M105"), (QStringList{"|M105|01|50|1000,00|0,00|1000,00|1000,00||||",
                                                      "|M105|12|50|100,00|0,00|100,00|100,00||||"}));
    EXPECT_EQ(RegistrosDoMes(l, "M110"), QStringList{"|M110|0|4,95|06|205|Devolução de compra|31032024|"});
    EXPECT_EQ(RegistrosDoMes(l, "M200"),
              QStringList{"|M200|16,50|13,20|0,00|3,30|0,00|0,00|3,30|0,00|0,00|0,00|0,00|3,30|"});
    EXPECT_EQ(RegistrosDoMes(l, "M500"),
              QStringList{"|M500|101|0|1100,00|7,6000|||83,60|0,00|22,80|0,00|60,80|0|60,80|0,00|"});
    EXPECT_EQ(RegistrosDoMes(l, "M510"), QStringList{"|M510|0|22,80|06|205|Devolução de compra|31032024|"});
    EXPECT_EQ(RegistrosDoMes(l, "M600"),
              QStringList{"|M600|76,00|60,80|0,00|15,20|0,00|0,00|15,20|0,00|0,00|0,00|0,00|15,20|"});
    // The adjustment comes under its credit, after the credit's bases.
    EXPECT_EQ(l.indexOf(RegistrosDoMes(l, "M110").first()), l.indexOf(RegistrosDoMes(l, "M105").last()) + 1);
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join('\n').toStdString();
    EXPECT_TRUE(RegistrosDoMes(l, "M400").isEmpty());
    // Each document's item under the code the routine gave it.
    numero = 200;
    for (const Operacao& o : operacoes) {
        const QStringList c170 = ItensDoMes(l, C100DoMes(l, "1", QString::number(++numero)));
        ASSERT_EQ(c170.size(), 1) << o.cfop;
        const QString esperado = QString(o.cst) == "1" ? (QString(o.cfop).startsWith('1') ? "50" : "01")
                                                       : QString(o.cst);
        EXPECT_EQ(c170[0].section('|', 25, 25), esperado) << o.cfop;
        EXPECT_EQ(c170[0].section('|', 31, 31), esperado) << o.cfop;
    }
}

}  // namespace

// Block 0 declares what block C writes, chosen the same way: an invoice the clerk confirmed by
// hand (not processed by the monitor) brings its recipient; a model-1 invoice ("NT", no key) is
// model 01 without a key; items saved on 29/02 of an invoice then dated 01/03 are March's,
// their product, unit and CFOP with them, and February declares none of them.
TEST(EfdMes, BlocoZeroDeclaraOQueOBlocoCUsaPelaMesmaEscolha)
{
    const struct {
        const char* nome;
        QVariantMap nota, item;
        QDate mes;
        QStringList presentes;  // line beginnings the file must have
        QString ausente;        // a line beginning it must not have
    } casos[] = {
        {"confirmada à mão", {{"nfnr", "201"}, {"processada", "N"}, {"cdcli", 7}, {"nmcli", "Confirmada a Mao"}}, {},
         {2024, 3, 1}, {"|0150|7|Confirmada a Mao|", "|C100|1|0|7|55|00|1|201|3524"}, {}},
        {"modelo 1", {{"nfnr", "202"}, {"Chave", "NT"}}, {}, {2024, 3, 1},
         {"|0150|1|CLIENTE|", "|C100|1|0|1|01|00|1|202||10032024|"}, "|C100|1|0|1|55|"},
        {"itens de 29/02", {{"nfnr", "203"}, {"dte", "2024-03-01"}, {"dts", "2024-03-01"}},
         {{"dte", "2024-02-29"}, {"cdbarra", "P002"}, {"un", "KG"}, {"cfop", "6102"}}, {2024, 3, 1},
         {"|0190|KG|QUILOGRAMA|", "|0200|P002|Arruela Lisa|", "|0400|6102|VENDA FORA DO ESTADO|",
          "|C170|1|P002||2|KG|20,00|"},
         "|0200|P001|"},
        {"fevereiro sem os itens de 29/02", {{"nfnr", "203"}, {"dte", "2024-03-01"}, {"dts", "2024-03-01"}},
         {{"dte", "2024-02-29"}, {"cdbarra", "P002"}, {"un", "KG"}, {"cfop", "6102"}}, {2024, 2, 1},
         {"|C990|3|"}, "|0200|"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EfdInstall i;
        i.nota(c.nota);
        i.item(c.nota.value("nfnr").toString(), c.item);
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + efd::NomeArquivo("12.345.678/0001-95", c.mes);
        const auto r = efd::Gera(*i.banco(), EscolhasDoMes(c.mes, "1 - Não Cumulativa"), arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QString texto = text::ReadAllLines(arquivo).value_or(QStringList()).join('\n');
        for (const QString& p : c.presentes)
            EXPECT_TRUE(texto.contains(p)) << p.toStdString() << "\n" << texto.toStdString();
        if (!c.ausente.isEmpty()) {
            EXPECT_FALSE(texto.contains(c.ausente)) << texto.toStdString();
        }
    }
}

// Every revenue of the month's invoices in the file: invoice 110 with goods of 100,00 and an
// assembly service of 150,00 (its goods in C100/C170, its service in A100/A170), invoice 112
// of services only (480,00, in block A alone), under each of the three regimes; block M taxes
// the 730,00 and the file passes the program's own check.
TEST(EfdMes, ServicosDasNotasVaoAoBlocoAEAoBlocoM)
{
    struct Caso {
        const char* regime;
        double pis, cofins;
        const char* codigo;
    };
    const Caso casos[] = {
        {"1 - Não Cumulativa", 1.65, 7.6, "01"},
        {"2 - Cumulativa", 0.65, 3, "51"},
        {"3 - Não Cumulativa e Cumulativa", 1.65, 7.6, "01"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regime);
        EfdInstall i;
        i.insere("servicos", {{"cdsrv", 7}, {"nmsrv", "MONTAGEM DE MOVEIS"}, {"un", "UN"}, {"cfop", "5933"},
                              {"lc", "1401"}});
        auto taxas = [&](double valor) {
            return QVariantMap{{"PPIS", c.pis}, {"pis", vb::RoundHalfUp(valor * c.pis / 100, 2)},
                               {"PCOFINS", c.cofins}, {"cofins", vb::RoundHalfUp(valor * c.cofins / 100, 2)}};
        };
        auto servico = [&](const QString& nfnr, const QString& codigo, double valor, const QVariantMap& extra) {
            QVariantMap s = taxas(valor);
            for (const auto& [k, v] : std::initializer_list<std::pair<QString, QVariant>>{
                     {"tipoprod", "S"}, {"cdbarra", codigo}, {"un", "UN"}, {"cfop", "5933"}, {"qtde", 1},
                     {"vru", valor}, {"vrt", valor}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}, {"st", "040"},
                     {"iss", 5}, {"vriss", vb::RoundHalfUp(valor * 0.05, 2)}, {"movest", "0"}})
                s[k] = v;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                s[it.key()] = it.value();
            i.item(nfnr, s);
        };
        i.nota({{"nfnr", "110"}, {"fp", "001|0"}, {"vrnf", 250}, {"vrtlprod", 100}, {"vrtlsrv", 150},
                {"vpis", vb::RoundHalfUp(100 * c.pis / 100, 2)}, {"vcofins", vb::RoundHalfUp(100 * c.cofins / 100, 2)}});
        QVariantMap mercadoria = taxas(100);
        mercadoria.insert({{"cstpis", "01"}, {"cstcf", "01"}, {"vrt", 100}, {"qtde", 10}, {"bcicms", 100},
                           {"vricms", 18}});
        i.item("110", mercadoria);
        servico("110", "7", 150, {{"dspro", "MONTAGEM"}, {"lc", "14.01"}});
        i.nota({{"nfnr", "112"}, {"cdcli", 2}, {"nmcli", "OUTRO CLIENTE"}, {"cpf", "11.444.777/0001-61"},
                {"fp", "002|30;60"}, {"vrnf", 480}, {"vrtlprod", 0}, {"vrtlsrv", 480}});
        // A service the register lacks: its description and list item as the invoice carries them.
        servico("112", "8", 480, {{"dspro", "INSTALACAO ELETRICA"}, {"lc", "7.02"}});

        fs::CreateFolder(i.dados() + "sped");
        const QDate mes(2024, 3, 1);
        const QString arquivo = i.dados() + efd::NomeArquivo("12.345.678/0001-95", mes);
        const auto r = efd::Gera(*i.banco(), EscolhasDoMes(mes, QString::fromUtf8(c.regime)), arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        EXPECT_EQ(r.avisos, QStringList());
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        auto v = [](double x) { return QString::number(x, 'f', 2).replace('.', ','); };
        auto chave = [](const char* nfnr) {
            const QString corpo = QString("3524031234567800019555001") + nfnr + "100000001";
            return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
        };

        // Invoice 110: the goods in block C, with the goods' value only.
        const QString c100 = C100DoMes(l, "1", "110");
        EXPECT_EQ(c100.section('|', 12, 16), "100,00|0|0,00|0,00|100,00");
        EXPECT_EQ(ItensDoMes(l, c100).size(), 1);
        EXPECT_EQ(C100DoMes(l, "1", "112"), "");
        // Block A: both invoices, in the order of their recipients, each item under the code of
        // its 0200 (item type 09, the list item "nn.nn").
        EXPECT_EQ(RegistrosDoMes(l, "A001"), QStringList{"|A001|0|"});
        EXPECT_EQ(RegistrosDoMes(l, "A010"), QStringList{"|A010|12345678000195|"});
        const double pis150 = vb::RoundHalfUp(150 * c.pis / 100, 2), cof150 = vb::RoundHalfUp(150 * c.cofins / 100, 2);
        const double pis480 = vb::RoundHalfUp(480 * c.pis / 100, 2), cof480 = vb::RoundHalfUp(480 * c.cofins / 100, 2);
        EXPECT_EQ(RegistrosDoMes(l, "A100"),
                  (QStringList{"|A100|1|0|1|00|1||110|" + chave("000000110") + "|10032024|11032024|150,00|0|0,00|150,00|" +
                                   v(pis150) + "|150,00|" + v(cof150) + "|0,00|0,00|7,50|",
                               "|A100|1|0|2|00|1||112|" + chave("000000112") + "|10032024|11032024|480,00|1|0,00|480,00|" +
                                   v(pis480) + "|480,00|" + v(cof480) + "|0,00|0,00|24,00|"}));
        EXPECT_EQ(RegistrosDoMes(l, "A170"),
                  (QStringList{"|A170|1|7||150,00|0,00|||01|150,00|" + v(c.pis) + "|" + v(pis150) + "|01|150,00|" +
                                   v(c.cofins) + "|" + v(cof150) + "|||",
                               "|A170|1|8||480,00|0,00|||01|480,00|" + v(c.pis) + "|" + v(pis480) + "|01|480,00|" +
                                   v(c.cofins) + "|" + v(cof480) + "|||"}));
        EXPECT_EQ(RegistrosDoMes(l, "0200").filter("|09|"),
                  (QStringList{"|0200|7|MONTAGEM DE MOVEIS||||09||||14.01||",
                               "|0200|8|INSTALACAO ELETRICA||||09||||07.02||"}));
        // Both recipients declared.
        EXPECT_EQ(RegistrosDoMes(l, "0150").size(), 2);
        // Block M: the 730,00 of revenue, goods and services, under the regime's code.
        EXPECT_EQ(RegistrosDoMes(l, "M210").value(0).section('|', 2, 4), QString(c.codigo) + "|730,00|730,00");
        EXPECT_EQ(RegistrosDoMes(l, "M610").value(0).section('|', 2, 4), QString(c.codigo) + "|730,00|730,00");
        EXPECT_EQ(RegistrosDoMes(l, "A990"), QStringList{"|A990|7|"});
    }
}

// A service issued without PIS/COFINS rates went out in the NF-e with CST 06 (rate zero), and
// the authorised invoices cannot change. The month declares each as it was issued, under 06,
// whose M410/M810 needs the nature of the revenue: the run stops before writing, naming every
// document and the box of the service register to fill; with the box filled (a code of three
// digits, nothing else taken) the same month is written and passes the check.
TEST(EfdMes, ServicoSemAliquotasPedeANaturezaNoCadastroDeServicos)
{
    EfdInstall i;
    i.insere("servicos", {{"cdsrv", 8}, {"nmsrv", "INSTALACAO ELETRICA"}, {"un", "UN"}, {"cfop", "5933"},
                          {"lc", "0702"}});
    auto servico = [&](const QString& nfnr, double valor) {
        i.nota({{"nfnr", nfnr}, {"fp", "001|0"}, {"vrnf", valor}, {"vrtlprod", 0}, {"vrtlsrv", valor}});
        i.item(nfnr, {{"tipoprod", "S"}, {"cdbarra", "8"}, {"dspro", "INSTALACAO ELETRICA"}, {"un", "UN"},
                      {"cfop", "5933"}, {"qtde", 1}, {"vru", valor}, {"vrt", valor}, {"bcicms", 0}, {"Icms", 0},
                      {"vricms", 0}, {"st", "040"}, {"lc", "7.02"}, {"iss", 5},
                      {"vriss", vb::RoundHalfUp(valor * 0.05, 2)}, {"movest", "0"}, {"PPIS", 0}, {"pis", 0},
                      {"PCOFINS", 0}, {"cofins", 0}});
    };
    servico("112", 480);
    servico("113", 0.01);
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + "sped/x.txt";
    auto r = efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, "2 - Cumulativa"), arquivo);
    EXPECT_FALSE(r.completo);
    EXPECT_FALSE(fs::FileExists(arquivo));
    ASSERT_TRUE(r.parada.has_value());
    EXPECT_TRUE(r.parada->mensagem.contains(Q("no cadastro de serviços")));
    EXPECT_TRUE(r.parada->mensagem.contains(Q("Serviço 8 (CST 06) na NF 112 série 1\r\n"
                                              "Serviço 8 (CST 06) na NF 113 série 1\r\n")))
        << r.parada->mensagem.toStdString();
    EXPECT_TRUE(r.parada->mensagem.contains(Q("Informe-a no campo \"Nat.Receita Pis/Cof\" do cadastro de serviços")));
    EXPECT_FALSE(r.parada->mensagem.contains(Q("Produto(s)")));

    // The box of the service register, as the clerk fills it: three digits, or nothing.
    DialogScript dialogos;
    frmcadservico w;
    w.Load();
    for (const char* errado : {"12", "1234", "1A2"}) {
        w.txtcdsrv->setText("8");
        w.txtnatrec->setText(errado);
        dialogos.expectMsg(Q("A natureza da receita deve ter 3 dígitos"));
        w.Command1_Click();
        dialogos.verify();
        EXPECT_TRUE(i.banco()->Scalar("select natrec from servicos where cdsrv = 8").isNull()) << errado;
    }
    w.txtcdsrv->setText("8");
    w.txtnatrec->setText(" 999 ");
    w.Command1_Click();
    dialogos.verify();
    EXPECT_EQ(i.banco()->Scalar("select natrec from servicos where cdsrv = 8").toString(), "999");
    w.txtcdsrv->setText("8");
    EXPECT_EQ(w.txtnatrec->text(), "999");

    r = efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, "2 - Cumulativa"), arquivo);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
    const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
    // As issued: code 06, no base, no rate, no value.
    EXPECT_EQ(RegistrosDoMes(l, "A170"),
              (QStringList{"|A170|1|8||480,00|0,00|||06|0,00|0,00|0,00|06|0,00|0,00|0,00|||",
                           "|A170|1|8||0,01|0,00|||06|0,00|0,00|0,00|06|0,00|0,00|0,00|||"}));
    EXPECT_EQ(RegistrosDoMes(l, "M400"), QStringList{"|M400|06|480,01|||"});
    EXPECT_EQ(RegistrosDoMes(l, "M410"), QStringList{"|M410|999|480,01|||"});
    EXPECT_EQ(RegistrosDoMes(l, "M800"), QStringList{"|M800|06|480,01|||"});
    EXPECT_EQ(RegistrosDoMes(l, "M810"), QStringList{"|M810|999|480,01|||"});
}

// A service numbered as a product of the month: its 0200 gets another code, and its A170 the same.
TEST(EfdMes, ServicoComOCodigoDeUmProdutoTemCodigoProprio)
{
    EfdInstall i;
    i.nota({{"nfnr", "1"}, {"vrnf", 50}});
    i.item("1", {{"cstpis", "01"}, {"PPIS", 1.65}, {"pis", 0.33}, {"cstcf", "01"}, {"PCOFINS", 7.6}, {"cofins", 1.52}});
    i.item("1", {{"tipoprod", "S"}, {"cdbarra", "p001"}, {"dspro", "FRETE LOCAL"}, {"vrt", 30}, {"PPIS", 1.65},
                 {"pis", 0.5}, {"PCOFINS", 7.6}, {"cofins", 2.28}, {"bcicms", 0}, {"vricms", 0}});
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + "sped/x.txt";
    const auto r = efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, "1 - Não Cumulativa"), arquivo);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
    EXPECT_EQ(RegistrosDoMes(l, "0200").size(), 2);
    EXPECT_TRUE(RegistrosDoMes(l, "0200").contains("|0200|Sp001|FRETE LOCAL||||09||||||"));
    EXPECT_EQ(RegistrosDoMes(l, "A170").value(0).section('|', 3, 3), "Sp001");
}

// What C170 carries of the item as the invoice taxed it: its ICMS situation of the layout's table
// (none for a Simples Nacional code of operation), the ST rate the item was taxed with
// (the destination's, on an exit to another state; its own ICMS rate where it keeps none), the
// IPI base with the freight the invoice put in it; and a customer's return keyed with its
// product's sale code enters, in the cumulative regime, as another entry (98), never under a
// credit code.
TEST(EfdMes, ItemDoC170ComoANotaOTributou)
{
    EfdInstall i;
    const QDate mes(2024, 3, 1);
    UmMes(i, mes, "01");
    i.nota({{"nfnr", "120"}, {"vrnf", 161}});
    i.item("120", {{"cfop", "6102"}, {"Icms", 12}, {"vricms", 2.4}, {"bcicmsst", 30}, {"picmsst", 18},
                   {"vricmsst", 3}, {"cstpis", "01"}, {"PPIS", 1.65}, {"pis", 0.33}, {"cstcf", "01"},
                   {"PCOFINS", 7.6}, {"cofins", 1.52}});
    i.item("120", {{"cdbarra", "P002"}, {"un", "KG"}, {"Icms", 12}, {"vricms", 2.4}, {"bcicmsst", 30},
                   {"vricmsst", 1.2}, {"cstpis", "06"}, {"cstcf", "06"}});
    i.item("120", {{"vrt", 100}, {"VRFRETE", 10}, {"bcfrete", "S"}, {"bcicms", 110}, {"vricms", 19.8},
                   {"ipi", 10}, {"calcipi", "1"}, {"vripi", 11}, {"cstpis", "06"}, {"cstcf", "06"}});
    // A product whose NCM was kept with its points.
    i.banco()->Execute("update produtos set ncm = '7318.22.00' where cdbarra = 'P002'");
    // Kept with a Simples Nacional code of operation, which is no ICMS situation of the table.
    i.item("120", {{"st", "102"}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}, {"cstpis", "06"}, {"cstcf", "06"}});
    fs::CreateFolder(i.dados() + "sped");
    for (const char* regime : {"1 - Não Cumulativa", "2 - Cumulativa"}) {
        SCOPED_TRACE(regime);
        const QString arquivo = i.dados() + "sped/x.txt";
        const auto r = efd::Gera(*i.banco(), EscolhasDoMes(mes, QString::fromUtf8(regime)), arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        const QStringList itens = ItensDoMes(l, C100DoMes(l, "1", "120"));
        ASSERT_EQ(itens.size(), 4);
        EXPECT_EQ(itens[0].section('|', 10, 10), "000");
        EXPECT_EQ(itens[3].section('|', 10, 10), "");
        EXPECT_EQ(RegistrosDoMes(l, "0200").filter("|P002|").value(0).section('|', 8, 10), "73182200||73");
        EXPECT_EQ(itens[0].section('|', 16, 18), "30,00|18,00|3,00");
        EXPECT_EQ(itens[1].section('|', 16, 18), "30,00|12,00|1,20");
        EXPECT_EQ(itens[2].section('|', 20, 24), "50|999|110,00|10,00|11,00");
        const QString devolucao = ItensDoMes(l, C100DoMes(l, "1", "102")).value(0);
        const QString cst = QString(regime).startsWith('2') ? "98" : "50";
        EXPECT_EQ(devolucao.section('|', 25, 25) + devolucao.section('|', 31, 31), cst + cst) << devolucao.toStdString();
    }
}

// A service on an incoming invoice the company issued: block A with the operation "0"; an input
// with credit (code 50, base of nature 03) where the regime has credits, another entry (98)
// without a credit's nature in the cumulative regime.
TEST(EfdMes, ServicoDeEntradaSoDaCreditoNoRegimeNaoCumulativo)
{
    struct Caso {
        const char* regime;
        const char* a170;
        QStringList m105;
    };
    const Caso casos[] = {
        {"1 - Não Cumulativa", "|A170|1|9||40,00|0,00|03|0|50|40,00|1,65|0,66|50|40,00|7,60|3,04|||",
         {"|M105|03|50|40,00|0,00|40,00|40,00||||"}},
        {"2 - Cumulativa", "|A170|1|9||40,00|0,00|||98|40,00|1,65|0,66|98|40,00|7,60|3,04|||", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regime);
        EfdInstall i;
        i.insere("cfops", {{"cfop", "1933"}, {"natop", "SERVICO TOMADO"}});
        i.nota({{"nfnr", "5"}, {"tipop", "1"}, {"vrnf", 40}, {"vrtlprod", 0}, {"vrtlsrv", 40}});
        i.item("5", {{"tipoprod", "S"}, {"tipop", "1"}, {"cdbarra", "9"}, {"dspro", "MANUTENCAO"}, {"cfop", "1933"},
                     {"vrt", 40}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}, {"PPIS", 1.65}, {"pis", 0.66},
                     {"PCOFINS", 7.6}, {"cofins", 3.04}});
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/x.txt";
        const auto r = efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, QString::fromUtf8(c.regime)), arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        EXPECT_EQ(RegistrosDoMes(l, "A100").value(0).section('|', 2, 5), "0|0|1|00");
        EXPECT_EQ(RegistrosDoMes(l, "A170"), QStringList{c.a170});
        EXPECT_EQ(RegistrosDoMes(l, "M105"), c.m105);
    }
}

// A month begun on the 10th: refused as a normal month, written when the window names the
// special situation (the company's opening) that cuts the period.
TEST(EfdMes, PeriodoCortadoSoComSituacaoEspecial)
{
    for (const char* situacao : {"", "0- Abertura", "4 - Encerramento"}) {
        SCOPED_TRACE(situacao);
        EfdInstall i;
        i.nota({{"nfnr", "1"}});
        i.item("1", {{"cstpis", "06"}, {"cstcf", "06"}});
        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + "sped/x.txt";
        efd::Parametros p = EscolhasDoMes({2024, 3, 1}, "1 - Não Cumulativa");
        p.inicio = QDate(2024, 3, 10);
        p.situacao = QString::fromUtf8(situacao);
        const auto r = efd::Gera(*i.banco(), p, arquivo);
        EXPECT_EQ(r.completo, *situacao != '\0') << r.erro.toStdString();
        if (!*situacao) {
            EXPECT_TRUE(r.erro.contains(Q("DT_INI \"10032024\" não é o primeiro dia do mês"))) << r.erro.toStdString();
            EXPECT_FALSE(fs::FileExists(arquivo));
        }
    }
}

// A number given up where the authority ended the voiding of numbers (São Paulo, from 11/11/2026)
// is used by no document: the month's file declares it in no C100 (code 05 is a number the
// authority voided), the program's own check accepts the file, and the voided number 106 is
// still declared with code 05.
TEST(EfdMes, UmNumeroNaoUtilizadoNaoEDeclarado)
{
    EfdInstall i;
    const QDate mes(2024, 3, 1);
    UmMes(i, mes);
    {
        clk::TestClock relogio{QDateTime(QDate(2026, 11, 11), QTime(10, 0))};
        ASSERT_EQ(nfe::inut::RegistraNaoUtilizado(i.banco(), "1", "111", clk::Date(), "MARIA"), "");
    }
    ASSERT_EQ(nfe::inut::SituacaoDoNumero(i.banco(), "1", "111"), nfe::inut::Situacao::NaoUtilizado);
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + efd::NomeArquivo("12.345.678/0001-95", mes);
    const auto r = efd::Gera(*i.banco(), EscolhasDoMes(mes, "1 - Não Cumulativa"), arquivo);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
    const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
    EXPECT_EQ(C100DoMes(l, "1", "111"), "");
    EXPECT_EQ(C100DoMes(l, "1", "106").section('|', 6, 6), "05");
}
