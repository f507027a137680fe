// What the authority's validation rules refuse, stopped before the request is written: a
// return or complementary invoice without its referenced document, an instalment due before
// the issue, a CSOSN with credit to a non-contributor, a contributor without a registration the
// layout takes; and what they take instead of the clerk's keying: "no payment" without an
// amount on returns and adjustments. Spread amounts reach the request as the window showed them.
#include "geraxml_fixture.h"

#include "invoice/totais_nota.h"

#include <cmath>

namespace geraxml_teste {

namespace {

// A 44-digit key of another invoice, as the referenced-documents tab stores it.
const char* const kChaveReferenciada = "35240112345678000195550010000000011000000019";

struct Regras : NotaXml {
    void SetUp() override { NotaXml::SetUp(); }
    void referencia(const Colunas& c = {{"modelo", "55"}, {"Chave", kChaveReferenciada}})
    {
        insere("nfref", junta({{"nrnf", "27"}, {"serienf", "1"}}, c));
    }
    void pagamento(const char* cd, double v) { insere("Nf_MP", {{"NfNr", "27"}, {"Serie", "1"}, {"cdmp", cd}, {"vrmp", v}}); }
    void parcela(const char* nr, const QVariant& dtv, double v)
    {
        insere("faturas", {{"nfnr", "27"}, {"serie", "1"}, {"fatnr", nr}, {"dtv", dtv}, {"valor", v}});
    }
    void limpa()
    {
        for (const char* t : {"nf_dados", "nf_corpo", "nfref", "Nf_MP", "faturas"})
            sql(QString("delete from ") + t);
    }
    // The detPag groups as "tPag vPag", in order.
    QStringList pagamentos()
    {
        QStringList r;
        for (const auto& p : doc.SelectNodes("//pag/detPag"))
            r << p.child("tPag").text() + " " + p.child("vPag").text();
        return r;
    }
};

qint64 Cents(const QString& v) { return std::llround(v.toDouble() * 100); }

// Returns and adjustments carry "no payment" whatever the clerk chose (rule 871); "90" chosen
// from the list is written without its amount wherever it comes from. Other purposes keep the
// clerk's means.
TEST_F(Regras, DevolucaoEAjustePagamSemPagamento)
{
    struct Caso {
        const char* nome;
        int finalidade;
        std::vector<std::pair<const char*, double>> meios;
        QStringList escritos;
    };
    const std::vector<Caso> casos{
        {"devolução em dinheiro", 4, {{"01", 100}}, {"90 0.00"}},
        {"devolução sem meio", 4, {}, {"90 0.00"}},
        {"devolução em dois meios", 4, {{"01", 60}, {"15", 40}}, {"90 0.00"}},
        {"devolução já sem pagamento", 4, {{"90", 100}}, {"90 0.00"}},
        {"ajuste em boleto", 3, {{"15", 100}}, {"90 0.00"}},
        {"ajuste sem meio", 3, {}, {"90 0.00"}},
        {"normal, 90 da lista com valor", 1, {{"90", 100}}, {"90 0.00"}},
        {"normal, dinheiro e 90", 1, {{"01", 100}, {"90", 25}}, {"01 100.00", "90 0.00"}},
        {"normal em dinheiro", 1, {{"01", 100}}, {"01 100.00"}},
        {"complementar em PIX", 2, {{"17", 100}}, {"17 100.00"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho({{"finemis", c.finalidade}});
        item(c.finalidade == 4 ? Colunas{{"cfop", "5202"}} : Colunas{});  // a return carries a return CFOP
        referencia();
        for (const auto& [cd, v] : c.meios)
            pagamento(cd, v);
        geraOk(c.nome);
        EXPECT_EQ(v("//ide/finNFe"), QString::number(c.finalidade));
        EXPECT_EQ(pagamentos(), c.escritos);
        if (c.escritos.front().startsWith("90")) {
            EXPECT_FALSE(tem("//pag/detPag[tPag='90']/indPag"));
        }
    }
    confereGuardados();
}

// A return (rule 321) and a complementary invoice (rule 254) name the document they return or
// complement; a reference the request does not carry (an unknown model) is none.
TEST_F(Regras, DevolucaoEComplementarSemReferenciaSaoRecusadas)
{
    struct Caso {
        const char* nome;
        int finalidade;
        Colunas ref;  // empty: no reference row
        QStringList recusa;
    };
    const Colunas nfe{{"modelo", "55"}, {"Chave", kChaveReferenciada}};
    const Colunas modelo1{{"modelo", "1"}, {"uf", "35"}, {"dt", "2403"}, {"cpf", "13.579.246/0001-01"},
                          {"serie", "1"}, {"nf", "123"}};
    const Colunas cupom{{"modelo", "2D"}, {"nrecf", "1"}, {"nrcoo", "4567"}};
    const Colunas desconhecido{{"modelo", "65"}, {"Chave", kChaveReferenciada}};
    const std::vector<Caso> casos{
        {"devolução sem referência", 4, {}, {"Devolução", "NF Referênciada", "nota devolvida"}},
        {"devolução de modelo que não vai", 4, desconhecido, {"Devolução", "NF Referênciada"}},
        {"complementar sem referência", 2, {}, {"Complementar", "NF Referênciada", "chave de acesso"}},
        {"devolução de NF-e", 4, nfe, {}},
        // From 05/10/2026 the authority takes no paper note's reference: a return of one alone
        // is refused saying so (the fixture's note is of 12/12/2026).
        {"devolução de nota modelo 1", 4, modelo1, {"nota fiscal modelo 1, 1A ou 2", "Regra 681"}},
        {"devolução de cupom", 4, cupom, {}},
        {"complementar de NF-e", 2, nfe, {}},
        {"normal sem referência", 1, {}, {}},
        {"ajuste sem referência", 3, {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho({{"finemis", c.finalidade}});
        item(c.finalidade == 4 ? Colunas{{"cfop", "5202"}} : Colunas{});  // a return carries a return CFOP
        if (!c.ref.isEmpty())
            referencia(c.ref);
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        geraOk(c.nome);
        EXPECT_EQ(conta("//ide/NFref"), c.ref.isEmpty() ? 0 : 1);
    }
    confereGuardados();
}

// An instalment without a due date or due before the issue (rule 898) is refused by its number;
// one due on the issue day goes. The exit date, later or not kept, changes nothing.
TEST_F(Regras, ParcelaVencidaAntesDaEmissaoERecusada)
{
    struct Caso {
        const char* nome;
        QVariant vencimento;
        QStringList recusa;
        QVariant saida = "2026-12-12";
    };
    const std::vector<Caso> casos{
        {"véspera da emissão", "2026-12-11", {"27B", "11/12/2026", "12/12/2026", "Encerrramento"}},
        {"digitada, ano anterior", "31/12/2025", {"27B", "31/12/2025"}},
        {"gravada como data", QDate(2026, 1, 12), {"27B", "12/01/2026"}},
        {"sem vencimento", QVariant(), {"27B", "não tem data de vencimento", "Encerrramento"}},
        {"no dia da emissão", "2026-12-12", {}},
        {"digitada, mês seguinte", "12/01/2027", {}},
        {"entre a emissão e a saída", "2026-12-15", {}, "2026-12-20"},
        {"véspera, saída vazia", "2026-12-11", {"27B", "11/12/2026", "12/12/2026"}, QVariant()},
        {"véspera, saída em branco", "2026-12-11", {"27B", "11/12/2026"}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho({{"dts", c.saida}});
        item();
        pagamento("15", 100);
        parcela("27A", "2027-01-12", 50);
        parcela("27B", c.vencimento, 50);
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        geraOk(c.nome);
        for (const auto& d : doc.SelectNodes("//cobr/dup"))
            EXPECT_GE(d.child("dVenc").text(), "2026-12-12");
        EXPECT_EQ(conta("//cobr/dup"), 2);
    }
    confereGuardados();
}

// One instalment due the day of issue is a payment in cash: the bill names the invoice and its
// value and carries no instalment, which the authority refuses there (rule 853). One due the
// next day, or two with one of them the day of issue, keep their instalments.
TEST_F(Regras, ParcelaUnicaNoDiaDaEmissaoNaoVaiNaFatura)
{
    struct Caso {
        const char* nome;
        std::vector<std::pair<const char*, const char*>> parcelas;
        int dups;
    };
    const std::vector<Caso> casos{
        {"uma no dia da emissão", {{"27A", "2026-12-12"}}, 0},
        {"uma no dia seguinte", {{"27A", "2026-12-13"}}, 1},
        {"duas, a primeira no dia da emissão", {{"27A", "2026-12-12"}, {"27B", "2027-01-12"}}, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho();
        item();
        pagamento("15", 100);
        for (const auto& [nr, dtv] : c.parcelas)
            parcela(nr, dtv, 100.0 / double(c.parcelas.size()));
        geraOk(c.nome);
        EXPECT_EQ(conta("//cobr/dup"), c.dups);
        EXPECT_EQ(v("//cobr/fat/vLiq"), "100.00");
        EXPECT_TRUE(nfe::RecusaRegras(xml.toUtf8()).isEmpty()) << nfe::RecusaRegras(xml.toUtf8()).toStdString();
    }
    confereGuardados();
}

// Whether a means is paid in cash or in term (indPag) is the payment term's: instalments make
// every means a payment in term, cash paid later included ("002|30;60" with "01 - Dinheiro"),
// as the authority refuses instalments beside a means marked in cash (rule 853); without
// instalments, or with one due the day of issue, cash is in cash.
TEST_F(Regras, IndicadorDePagamentoVemDoPrazo)
{
    struct Caso {
        const char* nome;
        std::vector<std::pair<const char*, double>> meios;
        std::vector<const char*> vencimentos;
        int dups;
        std::vector<const char*> indPag;  // per detPag, "" when absent
    };
    const std::vector<Caso> casos{
        {"dinheiro sem parcelas", {{"01", 100}}, {}, 0, {"0"}},
        {"dinheiro 30;60", {{"01", 100}}, {"2027-01-11", "2027-02-10"}, 2, {"1"}},
        {"dinheiro numa parcela no dia da emissão", {{"01", 100}}, {"2026-12-12"}, 0, {"0"}},
        {"dinheiro numa parcela no dia seguinte", {{"01", 100}}, {"2026-12-13"}, 1, {"1"}},
        {"boleto sem parcelas", {{"15", 100}}, {}, 0, {"1"}},
        {"cartão de crédito em parcelas", {{"03", 100}}, {"2027-01-11", "2027-02-10"}, 2, {"1"}},
        {"cartão sem parcelas", {{"03", 100}}, {}, 0, {""}},
        {"dinheiro e cheque em 12 parcelas", {{"01", 40}, {"02", 60}},
         {"2027-01-11", "2027-02-10", "2027-03-12", "2027-04-11", "2027-05-11", "2027-06-10", "2027-07-10",
          "2027-08-09", "2027-09-08", "2027-10-08", "2027-11-07", "2027-12-07"},
         12, {"1", "1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho();
        item();
        for (const auto& [meio, valor] : c.meios)
            pagamento(meio, valor);
        for (size_t i = 0; i < c.vencimentos.size(); ++i)
            parcela(QString("27%1").arg(QChar('A' + int(i))).toUtf8().constData(), c.vencimentos[i],
                    100.0 / double(c.vencimentos.size()));
        geraOk(c.nome);
        EXPECT_EQ(conta("//cobr/dup"), c.dups);
        const auto detPag = doc.SelectNodes("//pag/detPag");
        ASSERT_EQ(detPag.size(), c.indPag.size());
        for (size_t i = 0; i < detPag.size(); ++i)
            EXPECT_EQ(detPag[i].child("indPag").text(), c.indPag[i]) << i;
        EXPECT_TRUE(nfe::RecusaRegras(xml.toUtf8()).isEmpty()) << nfe::RecusaRegras(xml.toUtf8()).toStdString();
    }
    confereGuardados();
}

// To a recipient who is no ICMS contributor (indIEDest 9) the authority takes only the CSOSN
// without credit or own ST (rule 600); incoming invoices, repairs and in-state demonstrations
// are outside the rule.
TEST_F(Regras, CsosnComCreditoParaNaoContribuinteERecusado)
{
    struct Caso {
        const char* nome;
        QString rg;     // the customer's RG/IE box
        QString csosn;
        QString cfop;
        QStringList recusa;
        const char* crt = "1";
    };
    const std::vector<Caso> casos{
        {"101 a não contribuinte", "", "101", "5102", {"item 1", "789100", "CSOSN 101", "RG/IE", "Destinatário"}},
        // The micro-entrepreneur's CSOSN 900 in the sale of a fixed asset and the remittance
        // for a sale outside the establishment (rule 600's exceptions 4 and 5).
        {"900 do MEI na venda do ativo", "", "900", "5551", {}, "4"},
        {"900 do MEI na venda do ativo fora do estado", "", "900", "6551", {}, "4"},
        {"900 do MEI em remessa para venda fora do estabelecimento", "", "900", "5904", {}, "4"},
        {"900 do MEI numa venda", "", "900", "5102", {"CSOSN 900"}, "4"},
        {"900 do simples na venda do ativo", "", "900", "5551", {"CSOSN 900"}},
        {"900 a não contribuinte", "", "900", "5102", {"CSOSN 900", "102, 103, 300, 400 ou 500"}},
        {"201 a não contribuinte", "", "201", "5102", {"CSOSN 201"}},
        {"102 a não contribuinte", "", "102", "5102", {}},
        {"500 a não contribuinte", "", "500", "5102", {}},
        {"101 a contribuinte", "110.042.490.114", "101", "5102", {}},
        // An exempt contributor in SP buys only what goes untaxed (805), which 600 leaves alone.
        {"805 101 a isento em SP", "ISENTO", "101", "5102", {"ISENTO", "SEFAZ de SP", "CSOSN 101", "RG/IE", "Regra 805"}},
        {"103 a isento", "ISENTO", "103", "5102", {}},
        {"101 em conserto", "", "101", "5915", {}},
        {"101 em demonstração", "", "101", "5912", {}},
        {"101 na entrada", "", "101", "1102", {}},
        {"103 a não contribuinte", "", "103", "5102", {}},
        {"300 a não contribuinte", "", "300", "5102", {}},
        {"400 a não contribuinte", "", "400", "5102", {}},
        {"101 em retorno de conserto", "", "101", "5916", {}},
        {"101 em conserto fora do estado", "", "101", "6915", {}},
        {"101 em retorno de conserto fora do estado", "", "101", "6916", {}},
        {"101 em retorno de demonstração", "", "101", "5913", {}},
        {"101 em demonstração fora do estado", "", "101", "6912", {"CSOSN 101"}},
    };
    for (const char* cfop : {"5915", "5916", "6915", "6916"})
        insere("cfops", {{"cfop", cfop}, {"natop", "CONSERTO"}, {"estado", Q("0 - Não")}, {"tipo", Q("0 - Saída")}});
    for (const char* cfop : {"5912", "5913", "6912"})
        insere("cfops", {{"cfop", cfop}, {"natop", "DEMONSTRACAO"}, {"estado", Q("0 - Não")}, {"tipo", Q("0 - Saída")}});
    for (const char* cfop : {"5551", "6551", "5904"})
        insere("cfops", {{"cfop", cfop}, {"natop", "ATIVO"}, {"estado", Q("0 - Não")}, {"tipo", Q("0 - Saída")}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("update empresa set Crt = ?", {c.crt});
        limpa();
        // The CFOPs of operations out of the state go to a recipient in another state.
        const bool foraDoEstado = QString(c.cfop).startsWith('6');
        // One who pays no ICMS buys as a final consumer.
        cabecalho({{"RG", c.rg}, {"tpcons", c.rg.isEmpty() ? "1" : "0"}, {"vricms", 0}, {"bcicms", 0}, {"tpop", foraDoEstado ? "2" : "1"},
                   {"uf", foraDoEstado ? "RJ" : "SP"}, {"cdUF", foraDoEstado ? "33" : "35"},
                   {"CDCIDADE", foraDoEstado ? "04557" : "50308"}});
        // 500 is tax substitution, which carries the product's CEST.
        item({{"st", c.csosn}, {"cfop", c.cfop}, {"icmSN", 2.5}, {"vrcred", 2.5}, {"bcicms", 0}, {"Icms", 0},
              {"vricms", 0}, {"cest", "0100100"}});
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        geraOk(c.nome);
        EXPECT_EQ(v("//det/imposto/ICMS/*/CSOSN"), c.csosn);
    }
    confereGuardados();
}

// A GTIN whose check digit or length the authority refuses (rule 611, cEAN and cEANTrib) and
// an NCM of its chapter alone (rule 777) stop the request naming the item and its product;
// "SEM GTIN", every GTIN length and "00" for an item that is no goods go.
TEST_F(Regras, GtinENcmQueAAutoridadeRecusaSaoRecusados)
{
    struct Caso {
        const char* nome;
        Colunas produto, segundo;  // segundo empty: one item
        bool servico;
        QStringList recusa;
    };
    const std::vector<Caso> casos{
        {"GTIN-13 com dígito errado", {{"cdgtin", "7891000101118"}}, {}, false,
         {"item 1", "789100", "PRODUTO TESTE", "GTIN 7891000101118", "cEAN e cEANTrib", "SEM GTIN"}},
        {"GTIN de 11 dígitos", {{"cdgtin", "12345678905"}}, {}, false, {"item 1", "GTIN 12345678905"}},
        {"GTIN-14 com dígito errado", {{"cdgtin", "17891000101115"}}, {}, false, {"GTIN 17891000101115"}},
        {"segundo item com GTIN errado", {}, {{"NrItemNF", 2}, {"cdbarra", "789200"}, {"cdgtin", "12345671"}},
         false, {"item 2", "789200", "GTIN 12345671"}},
        {"NCM só do capítulo", {{"ncm", "84"}}, {}, false, {"item 1", "789100", "NCM \"84\" incompleto"}},
        {"serviço com NCM de capítulo", {{"ncm", "99"}}, {}, true, {"item 1", "SRV1", "NCM \"99\""}},
        {"GTIN-8", {{"cdgtin", "12345670"}}, {}, false, {}},
        {"GTIN-12", {{"cdgtin", "036000291452"}}, {}, false, {}},
        {"GTIN-13", {{"cdgtin", "7891000101117"}}, {}, false, {}},
        {"GTIN-14", {{"cdgtin", "17891000101114"}}, {}, false, {}},
        {"SEM GTIN e NCM zerado", {{"cdgtin", "SEM GTIN"}, {"ncm", "00000000"}}, {}, false, {}},
        {"item que não é mercadoria", {{"ncm", "00"}}, {}, false, {}},
        {"serviço", {}, {}, true, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho();
        if (c.servico)
            servico(c.produto);
        else
            item(c.produto);
        if (!c.segundo.isEmpty())
            item(c.segundo);
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        if (c.servico)
            dialogos.expectMsg("Regra 592");  // services alone: some states refuse them on the NF-e
        geraOk(c.nome);
        if (!c.servico) {
            const QString gtin = c.produto.value("cdgtin", "SEM GTIN").toString();
            EXPECT_EQ(v("//det/prod/cEAN"), gtin);
            EXPECT_EQ(v("//det/prod/cEANTrib"), gtin);
        }
        EXPECT_EQ(v("//det/prod/NCM"), c.produto.value("ncm", c.servico ? "00" : "84713012").toString());
    }
    confereGuardados();
}

// A customer kept as a contributor whose registration the layout cannot take is refused by
// name (rule 232), not sent with indIEDest 1 and no IE.
TEST_F(Regras, ContribuinteSemInscricaoValidaERecusado)
{
    struct Caso {
        QString rg;
        QString indIEDest, ie;  // empty ie: no element; empty indIEDest: refused
        bool digito = false;    // refused by SP's check digits (rule 210), the layout taking it
    };
    const std::vector<Caso> casos{
        {"IE 110.042.490.114 X", "1", "110042490114"},  // digits of what was typed, as always
        {"RG 35.123.456-X", "1", "35123456", true},
        {"NAO CONTRIBUINTE", "", ""},
        {"1", "", ""},
        {"123.456.789.012.345", "", ""},
        {"12", "1", "000000000012"},  // SP's check digits kept, written at SP's 12 digits
        {"12.345.678.901.234", "1", "12345678901234", true},
        {"110.042.490.114", "1", "110042490114"},
        {"isento", "2", ""},
        {"", "9", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rg.toStdString());
        limpa();
        cabecalho({{"RG", c.rg}, {"cdcli", 482}, {"tpcons", c.indIEDest == "9" ? "1" : "0"}});
        item();
        // SP takes an exempt contributor only in an untaxed sale (805).
        if (c.indIEDest == "2")
            sql("update nf_corpo set st = '41', bcicms = 0, Icms = 0, vricms = 0");
        if (c.indIEDest.isEmpty()) {
            recusado({"CLIENTE TESTE LTDA", "código 482", c.rg, "RG/IE", "Destinatário"});
            continue;
        }
        if (c.digito) {
            recusado({"inscrição estadual do destinatário (" + c.ie + ")", "UF SP", "RG/IE", "Regra 210"});
            continue;
        }
        geraOk(c.rg);
        EXPECT_EQ(v("//dest/indIEDest"), c.indIEDest);
        EXPECT_EQ(v("//dest/IE"), c.ie);
        EXPECT_EQ(tem("//dest/IE"), !c.ie.isEmpty());
    }
    confereGuardados();
}

// Freight, other expenses and a discount spread over many items of like value reach the request
// as the window showed them: no share left out below zero, each total the sum of its items and
// the amount typed, vNF the window's total and the single payment equal to it.
TEST_F(Regras, RateioDeMuitosItensChegaInteiroAoXml)
{
    struct Caso {
        const char* nome;
        int itens;
        double valorItem, frete, outras, desconto;
    };
    const Caso casos[] = {
        {"1,00 em 40 itens de 0,50", 40, 0.5, 1, 1, 1},
        {"15,00 em 400 itens", 400, 1, 15, 0, 0},
        {"7,00 em 200 itens", 200, 1, 0, 7, 0},
        {"10,00 em 3 itens", 3, 100, 10, 10, 10},
        {"um item", 1, 100, 12.34, 0, 0.01},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho();
        const std::vector<double> pesos(size_t(c.itens), c.valorItem);
        const auto fretes = totais::Rateia(c.frete, pesos);
        const auto outras = totais::Rateia(c.outras, pesos);
        const auto descontos = totais::Rateia(c.desconto, pesos);
        for (int i = 0; i < c.itens; ++i)
            item({{"NrItemNF", i + 1}, {"cdbarra", QString("P%1").arg(i + 1)}, {"vru", c.valorItem},
                  {"vrt", c.valorItem}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}, {"st", "41"}, {"pis", 0},
                  {"cofins", 0}, {"VRFRETE", fretes[size_t(i)]}, {"VROUT", outras[size_t(i)]},
                  {"VRDESC", descontos[size_t(i)]}});
        const double total = c.itens * c.valorItem + c.frete + c.outras - c.desconto;
        pagamento("01", total);
        geraOk(c.nome);
        for (const char* tag : {"vFrete", "vOutro", "vDesc"}) {
            qint64 soma = 0;
            for (const auto& n : doc.SelectNodes(QString("//det/prod/") + tag)) {
                EXPECT_GT(Cents(n.text()), 0) << tag;
                soma += Cents(n.text());
            }
            EXPECT_EQ(soma, Cents(v(QString("//ICMSTot/") + tag))) << tag;
        }
        EXPECT_EQ(Cents(v("//ICMSTot/vFrete")), std::llround(c.frete * 100));
        EXPECT_EQ(Cents(v("//ICMSTot/vOutro")), std::llround(c.outras * 100));
        EXPECT_EQ(Cents(v("//ICMSTot/vDesc")), std::llround(c.desconto * 100));
        EXPECT_EQ(Cents(v("//ICMSTot/vNF")), std::llround(total * 100));
        EXPECT_EQ(v("//pag/detPag/vPag"), v("//ICMSTot/vNF"));
    }
    confereGuardados();
}

}  // namespace

}  // namespace geraxml_teste
