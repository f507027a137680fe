// A month of ordinary invoices as the system keeps them (sales in two series, a customer
// return, a complementary invoice, cancelled, denied and voided numbers, monophasic items, an
// own-issued incoming invoice, a services-only invoice, a foreign customer), written as the
// contributions file and checked by the project's own EFD checker; and the block K file of
// a product table with stock above, at and below zero.
#include "efd_fixture.h"
#include "fiscalfiles/bloco_k.h"
#include "fiscalfiles/efd_contribuicoes.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "verificador_efd.h"

#include <gtest/gtest.h>

namespace {

QString DiaDoMes(const QDate& mes, int dia)
{
    return QDate(mes.year(), mes.month(), dia).toString(Qt::ISODate);
}

// The month's invoices, dated in the month of mes.
void UmMes(const EfdInstall& i, const QDate& mes)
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
    item("102", {{"cstpis", "98"}, {"PPIS", 1.65}, {"pis", 0.33}, {"cstcf", "98"}, {"PCOFINS", 7.6}, {"cofins", 1.52}},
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
    // Services only.
    nota(beta, {{"nfnr", "108"}, {"vrnf", 80}, {"MSG1", "Mao de obra"}});
    item("108", {}, {{"tipoprod", "S"}, {"cdbarra", "SRV1"}, {"un", "HR"}, {"cfop", "5933"}});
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
    efd::Parametros p;
    p.inicio = QDate(mes.year(), mes.month(), 1);
    p.fim = p.inicio.addMonths(1).addDays(-1);
    p.finalidade = "0 - Original";
    p.atividade = "2 - Atividade de Comércio";
    p.natureza = "00 - P.Juridica Geral";
    p.tipoTributacao = regime;
    p.tipoCredito = regime.startsWith('2') ? "   - Outros" : "1 - Aprop.Direta";
    p.tipoContribuicao = "1 - Aliquota Basica";
    p.formaApuracao = "2 - Por Registro Individualizado";
    return p;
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
        {{2013, 7, 1}, "1 - Não Cumulativa", "004"}, {{2013, 6, 1}, "2 - Cumulativa", "003"},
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
        EXPECT_EQ(verificaefd::Confere(arquivo, verificaefd::Arquivo::Contribuicoes), QStringList());
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        EXPECT_EQ(l.first().section('|', 2, 2), c.versao);
        EXPECT_EQ(efd::VersaoLeiaute(c.mes), c.versao);
        // The payment of an invoice without term: "2" from 07/2012, "9" before.
        EXPECT_EQ(C100DoMes(l, "1", "1234567").section('|', 13, 13), c.mes >= QDate(2012, 7, 1) ? "2" : "9");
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
    auto chave = [](const char* nfnr) { return QString("3524031234567800019555001") + nfnr + "1000000010"; };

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
    // Texts numbered in the file: series 1 and 2 of number 101 and a seven-digit number apart.
    QStringList textos;
    for (const QString& t : RegistrosDoMes(l, "0450"))
        textos << t.section('|', 2, 3);
    EXPECT_EQ(textos.size(), 6);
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

    // Services only: out of block C, and said so.
    EXPECT_EQ(C100DoMes(l, "1", "108"), "");
    EXPECT_EQ(r.avisos, QStringList{Q("NF 108 série 1 fora do arquivo: nota só de serviços (sem itens de mercadoria).")});

    // Block M from the outgoing items: 20 + 20 + 20 + 5 taxed; 15 monophasic; 60 exported.
    EXPECT_EQ(RegistrosDoMes(l, "M210"),
              QStringList{"|M210|01|65,00|65,00|0,00|0,00|65,00|1,6500|||1,07|0,00|0,00|0,00|0,00|1,07|"});
    EXPECT_EQ(RegistrosDoMes(l, "M200"), QStringList{"|M200|1,07|0,00|0,00|1,07|0,00|0,00|1,07|0,00|0,00|0,00|0,00|1,07|"});
    EXPECT_EQ(RegistrosDoMes(l, "M205"), QStringList{"|M205|08|691201|1,07|"});
    EXPECT_EQ(RegistrosDoMes(l, "M610"),
              QStringList{"|M610|01|65,00|65,00|0,00|0,00|65,00|7,6000|||4,94|0,00|0,00|0,00|0,00|4,94|"});
    EXPECT_EQ(RegistrosDoMes(l, "M400"), (QStringList{"|M400|04|15,00|||", "|M400|08|60,00|||"}));
    EXPECT_EQ(RegistrosDoMes(l, "M810"), (QStringList{"|M810||15,00|||", "|M810||60,00|||"}));
    for (const char* reg : {"I001", "P001", "1001"})
        EXPECT_EQ(RegistrosDoMes(l, reg), QStringList{QString("|%1|1|").arg(reg)});
}

TEST(EfdMes, NadaTributadoDeixaM200EM600ZeradosNoRegimeCumulativo)
{
    EfdInstall i;
    i.nota({{"nfnr", "1"}});
    i.item("1", {{"cstpis", "06"}, {"cstcf", "06"}});
    fs::CreateFolder(i.dados() + "sped");
    const QString arquivo = i.dados() + "sped/x.txt";
    ASSERT_TRUE(efd::Gera(*i.banco(), EscolhasDoMes({2024, 3, 1}, "2 - Cumulativa"), arquivo).completo);
    EXPECT_EQ(verificaefd::Confere(arquivo, verificaefd::Arquivo::Contribuicoes), QStringList());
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
    EXPECT_EQ(verificaefd::Confere(arquivo, verificaefd::Arquivo::Contribuicoes), QStringList());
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
        {{2013, 7, 1}, "004", "010"},  {{2016, 1, 1}, "004", "010"}, {{2018, 12, 31}, "004", "012"},
        {{2019, 1, 1}, "005", "013"},  {{2019, 12, 31}, "005", "013"}, {{2020, 1, 1}, "006", "014"},
        {{2024, 3, 15}, "006", "018"}, {{2026, 12, 31}, "006", "020"}, {{2031, 1, 1}, "006", "020"},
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
    EXPECT_EQ(linhas.mid(4), (QStringList{"|K200|31032024|P001|12,50|0||", "|K200|31032024|P002|0,00|0||", "|K990|5|"}));
    const QString arquivo = i.dados() + "k.txt";
    ASSERT_TRUE(text::WriteAllLines(arquivo, linhas));
    EXPECT_EQ(verificaefd::Confere(arquivo, verificaefd::Arquivo::BlocoK), QStringList());
}

}  // namespace
