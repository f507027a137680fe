// Issuer and recipient, referenced documents, transport, instalments and payment means,
// additional information and export.
#include "geraxml_fixture.h"
#include "nfe/regras_pedido.h"
#include "invoice/chave_acesso.h"

namespace geraxml_teste {

namespace {

struct Partes : NotaXml {
    void SetUp() override
    {
        NotaXml::SetUp();
        inst.escreveDados("ambiente.ini", {"1 - Producao"});
        cabecalho();
        item();
    }
};

TEST_F(Partes, IssuerGroupTakesDigitsAndTheLayoutsPairs)
{
    // A full company with masked values.
    sql("update empresa set cep = '01310-100', fone = '(11) 3333-4444', RG = '123.456.785.016', "
        "ies = '110.042.490.114', inscmun = '998877', cnae = '4751-2/01'");
    geraOk("completa");
    EXPECT_EQ(filhos("//emit"), (QStringList{"CNPJ", "xNome", "xFant", "enderEmit", "IE", "IEST", "IM", "CNAE", "CRT"}));
    EXPECT_EQ(v("//emit/CNPJ"), "12345678000195");
    EXPECT_EQ(v("//emit/enderEmit/cMun"), "3550308");
    EXPECT_EQ(v("//emit/enderEmit/CEP"), "01310100");
    EXPECT_EQ(v("//emit/enderEmit/cPais"), "1058");
    EXPECT_EQ(v("//emit/enderEmit/xPais"), "Brasil");
    EXPECT_EQ(v("//emit/enderEmit/fone"), "1133334444");
    EXPECT_EQ(v("//emit/IE"), "123456785016");
    EXPECT_EQ(v("//emit/IEST"), "110042490114");
    EXPECT_EQ(v("//emit/CNAE"), "4751201");
    EXPECT_EQ(v("//emit/CRT"), "3");
    EXPECT_EQ(linha("<CRT>"), QString(19, ' ') + "<CRT>3</CRT>");
    EXPECT_EQ(linha("<xLgr>AV PAULISTA"), QString(24, ' ') + "<xLgr>AV PAULISTA</xLgr>");

    // A CNAE without a municipal registration is left out (the layout pairs them); no trade
    // name, no IEST, no phone: no element. A CPF issuer writes CPF.
    sql("update empresa set cpf = '12345678909', nmfant = '', ies = '', inscmun = '', fone = '', RG = 'ISENTO'");
    // Its key carries the CPF, zeros on the left, and a series of an issuer with CPF (920 to 969).
    const QString corpo = kChave.left(6) + "00012345678909" + kChave.mid(20, 2) + "920" + kChave.mid(25, 18);
    tela.txtchave = corpo + QString::number(saida::DigitoVerificadorChave(corpo));
    tela.txtSerie = "920";
    sql("update nf_dados set Chave = ?, serie = '920'", {tela.txtchave});
    sql("update nf_corpo set serie = '920'");
    geraOk("minima");
    EXPECT_EQ(filhos("//emit"), (QStringList{"CPF", "xNome", "enderEmit", "IE", "CRT"}));
    EXPECT_EQ(v("//emit/CPF"), "12345678909");
    EXPECT_EQ(v("//emit/IE"), "ISENTO");
    EXPECT_FALSE(tem("//emit/enderEmit/fone"));
    confereGuardados();
}

TEST_F(Partes, RecipientDocumentAddressAndIeIndicator)
{
    struct Caso {
        const char* nome;
        Colunas cabecalho;
        QString complemento;
        QString documento, valor;
        QString indIEDest, ie;  // "" = no IE element
    };
    const std::vector<Caso> casos = {
        {"cnpj contribuinte", {}, "SALA 2", "CNPJ", "11222333000181", "1", "110042490114"},
        {"cpf mascarado", {{"cpf", "123.456.789-09"}, {"RG", ""}, {"tpcons", "1"}}, "", "CPF", "12345678909", "9", ""},
        {"ie mascarada", {{"RG", "110.042.490.114"}}, "", "CNPJ", "11222333000181", "1", "110042490114"},
        // The exempt ones last: SP takes them only in an untaxed sale (805), their item made so.
        {"isento", {{"RG", "ISENTO"}}, "   ", "CNPJ", "11222333000181", "2", ""},
        // The word in small letters is the exempt recipient too: the layout takes no letters as IE.
        {"isento minusculo", {{"RG", "isento"}}, "", "CNPJ", "11222333000181", "2", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from nf_dados");
        cabecalho(c.cabecalho);
        if (c.indIEDest == "2")
            sql("update nf_corpo set st = '41', bcicms = 0, Icms = 0, vricms = 0");
        tela.txtcomplemento = c.complemento;
        geraOk(c.nome);
        EXPECT_EQ(v("//dest/" + c.documento), c.valor);
        EXPECT_EQ(v("//dest/xNome"), "CLIENTE TESTE LTDA");
        EXPECT_EQ(v("//dest/indIEDest"), c.indIEDest);
        EXPECT_EQ(tem("//dest/IE"), !c.ie.isEmpty());
        EXPECT_EQ(v("//dest/IE"), c.ie);
        EXPECT_EQ(tem("//dest/enderDest/xCpl"), !c.complemento.trimmed().isEmpty());
        EXPECT_EQ(v("//dest/enderDest/CEP"), "01001000");
        EXPECT_EQ(v("//dest/enderDest/cMun"), "3550308");
        EXPECT_EQ(v("//dest/enderDest/xPais"), "Brasil");
        EXPECT_EQ(v("//dest/enderDest/fone"), "1133334444");
    }
    EXPECT_TRUE(dialogos.inputs().empty());  // a Brazilian recipient is never asked for the country
    confereGuardados();
}

// A mobile number (DDD and nine digits) goes whole, whatever marks it was typed with; the layout
// takes up to 14 digits.
TEST_F(Partes, RecipientsMobileNumberGoesWhole)
{
    const std::pair<const char*, const char*> casos[] = {
        {"(11) 98765-4321", "11987654321"},
        {"11987654321", "11987654321"},
        {"+55 (11) 98765-4321", "5511987654321"},
        {"+55 (011) 98765-4321", "55011987654321"},
    };
    for (const auto& [digitado, fone] : casos) {
        SCOPED_TRACE(digitado);
        sql("delete from nf_dados");
        cabecalho({{"fone", digitado}});
        geraOk(digitado);
        EXPECT_EQ(v("//dest/enderDest/fone"), fone);
    }
}

TEST_F(Partes, ForeignRecipientIsAskedForTheCountry)
{
    sql("delete from nf_dados");
    cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
               {"CDpais", "1600"}, {"cep", ""}, {"fone", ""}, {"tpop", "3"}, {"cidade", "EXTERIOR"}});
    sql("update nf_corpo set cfop = '7102', st = '41', bcicms = 0, Icms = 0, vricms = 0");  // an export goes untaxed (rule 527)
    Var.TipoOperacaoExterior = "E";
    // Blanks ask again; the answer is written in capitals. The export questions follow at the end.
    dialogos.queueInput("  ").queueInput("china").queueInput("sp").queueInput("santos");
    geraOk("exportacao");
    ASSERT_EQ(dialogos.inputs().size(), 4u);
    EXPECT_EQ(dialogos.inputs()[0].title, Q("NF-e DE EXPORTAÇÃO"));
    EXPECT_EQ(dialogos.inputs()[0].prompt, Q("DIGITE O NOME DO PAIS DE EXPORTAÇÃO"));
    // No number typed: the group the authority requires, empty (rule 720).
    EXPECT_TRUE(tem("//dest/idEstrangeiro"));
    EXPECT_EQ(v("//dest/idEstrangeiro"), "");
    EXPECT_EQ(v("//dest/enderDest/cPais"), "1600");
    EXPECT_EQ(v("//dest/enderDest/xPais"), "CHINA");
    EXPECT_EQ(v("//dest/indIEDest"), "9");
    EXPECT_FALSE(tem("//dest/enderDest/CEP"));
    EXPECT_EQ(dialogos.inputs()[2].title, Q("NF DE EXPORTAÇÃO"));
    EXPECT_EQ(dialogos.inputs()[2].prompt, Q("UF DE EMBARQUE:\r\n*Para devolução deixe em branco"));
    EXPECT_EQ(dialogos.inputs()[3].prompt, Q("LOCAL DE EMBARQUE:\r\n*Para devolução deixe em branco"));
    EXPECT_EQ(v("//exporta/UFSaidaPais"), "SP");
    EXPECT_EQ(v("//exporta/xLocExporta"), "SANTOS");

    // Cancelling the country question writes no country name.
    dialogos.queueInputCancel().queueInput("SP").queueInput("SANTOS");
    geraOk("exportacao sem pais");
    EXPECT_FALSE(tem("//dest/enderDest/xPais"));
    // A blank place of departure writes no export group, which only a return of exported goods
    // may leave out: an export sale is refused (526).
    dialogos.queueInput("china").queueInput("SP").queueInput("");
    recusado({"exportação (CFOP 7102)", "LOCAL DE EMBARQUE", "Regra 526"});

    // An import asks with its own title (the item, still an export's, is then refused).
    Var.TipoOperacaoExterior = "I";
    dialogos.queueInput("Alemanha");
    recusado({"Regra 526"});
    EXPECT_EQ(dialogos.inputs().back().title, Q("NF-e DE IMPORTAÇÃO"));
    EXPECT_EQ(dialogos.inputs().back().prompt, Q("DIGITE O NOME DO PAIS DE IMPORTAÇÃO"));
    confereGuardados();
}

// A buyer abroad is written as the authority takes it whatever box its number was typed in:
// the number is idEstrangeiro, with no IE beside it nor a Brazilian document, and the buyer is no
// ICMS contributor (rules 720, 790, 792, 925).
TEST_F(Partes, ForeignBuyersNumberFromEitherBoxIsItsIdEstrangeiro)
{
    struct Caso {
        const char* nome;
        Colunas cabecalho;
        const char* id;
    };
    const std::vector<Caso> casos{
        {"numero de IVA no RG IE", {{"cpf", "EXTERIOR"}, {"RG", "DE 123 456 789"}}, "DE123456789"},
        {"UF EX com CNPJ guardado", {{"cpf", "11.222.333/0001-81"}, {"RG", ""}}, "11222333000181"},
        {"UF EX com o numero no CPF CNPJ e uma IE", {{"cpf", "GB-987654321"}, {"RG", "110042490114"}}, "GB-987654321"},
        {"isento no exterior", {{"cpf", "EXTERIOR"}, {"RG", "ISENTO"}}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from nf_dados");
        cabecalho(junta({{"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"}, {"CDpais", "0230"}, {"cep", ""},
                         {"fone", ""}, {"tpop", "3"}, {"tpcons", "1"}, {"cidade", "BERLIM"}},
                        c.cabecalho));
        sql("update nf_corpo set cfop = '7102', st = '41', bcicms = 0, Icms = 0, vricms = 0");  // an export goes untaxed
        Var.TipoOperacaoExterior = "E";
        dialogos.queueInput("alemanha").queueInput("SP").queueInput("SANTOS");
        geraOk(c.nome);
        EXPECT_EQ(filhos("//dest").mid(0, 2), (QStringList{"idEstrangeiro", "xNome"}));
        EXPECT_EQ(v("//dest/idEstrangeiro"), c.id);
        EXPECT_EQ(v("//dest/indIEDest"), "9");
        EXPECT_FALSE(tem("//dest/IE"));
        EXPECT_TRUE(nfe::RecusaRegras(xml.toUtf8()).isEmpty()) << nfe::RecusaRegras(xml.toUtf8()).toStdString();
    }
    confereGuardados();
}

TEST_F(Partes, ReferencedDocumentsInTheOrderOfTheirModel)
{
    // A note of a day the authority still took every kind of reference.
    emitidaEm(QDate(2026, 10, 4));
    auto ref = [this](const Colunas& c) { insere("nfref", junta({{"nrnf", "27"}, {"serienf", "1"}}, c)); };
    ref({{"modelo", "55"}, {"Chave", "35240112345678000195550010000000011000000019"}});
    ref({{"modelo", "1"}, {"uf", "35"}, {"dt", "2403"}, {"cpf", "12.345.678/0001-95"}, {"serie", "1"}, {"nf", "123"}});
    ref({{"modelo", "04"}, {"uf", "35"}, {"dt", "2312"}, {"cpf", "123.456.789-09"}, {"inscest", "110042490114"},
         {"serie", "0"}, {"nf", "55"}});
    ref({{"modelo", "01"}, {"uf", "35"}, {"dt", "2312"}, {"cpf", "12345678000195"}, {"inscest", "ISENTO"},
         {"serie", "2"}, {"nf", "56"}});
    ref({{"modelo", "2C"}, {"nrecf", "1"}, {"nrcoo", "4567"}});
    ref({{"modelo", ""}, {"Chave", "x"}});
    ref({{"modelo", "99"}, {"Chave", "x"}});
    // A reference of another invoice is not this one's.
    insere("nfref", {{"nrnf", "28"}, {"serienf", "1"}, {"modelo", "55"}, {"Chave", "1"}});
    geraOk("referencias");
    EXPECT_EQ(conta("//ide/NFref"), 5);
    const auto refs = doc.SelectNodes("//ide/NFref");
    ASSERT_EQ(refs.size(), 5u);
    EXPECT_EQ(refs[0].children()[0].name(), "refNFP");  // "01"
    EXPECT_EQ(refs[1].children()[0].name(), "refNFP");  // "04"
    EXPECT_EQ(refs[2].children()[0].name(), "refNF");   // "1"
    EXPECT_EQ(refs[3].children()[0].name(), "refECF");  // "2C"
    EXPECT_EQ(refs[4].children()[0].name(), "refNFe");  // "55"
    EXPECT_EQ(v("//NFref/refNF/AAMM"), "2403");
    EXPECT_EQ(v("//NFref/refNF/CNPJ"), "12345678000195");
    EXPECT_EQ(v("//NFref/refNF/mod"), "01");
    EXPECT_EQ(v("//NFref/refNF/serie"), "1");
    EXPECT_EQ(refs[1].SelectSingleNode("refNFP/CPF").text(), "12345678909");
    EXPECT_EQ(refs[1].SelectSingleNode("refNFP/mod").text(), "04");
    EXPECT_EQ(refs[0].SelectSingleNode("refNFP/CNPJ").text(), "12345678000195");
    EXPECT_EQ(refs[0].SelectSingleNode("refNFP/IE").text(), "ISENTO");
    EXPECT_EQ(v("//NFref/refECF/mod"), "2C");
    EXPECT_EQ(v("//NFref/refECF/nCOO"), "4567");
    EXPECT_EQ(v("//NFref/refNFe"), "35240112345678000195550010000000011000000019");
    EXPECT_EQ(linha("<NFref>"), QString(19, ' ') + "<NFref>");
    EXPECT_EQ(linha("<refNF>"), QString(24, ' ') + "<refNF>");
    // The references close the identification group.
    EXPECT_EQ(filhos("//ide").last(), "NFref");

    sql("delete from nfref");
    geraOk("sem referencias");
    EXPECT_FALSE(tem("//NFref"));
    confereGuardados();
}

TEST_F(Partes, TransportGroup)
{
    struct Caso {
        const char* nome;
        Colunas cabecalho;
        QString cfop;
        QStringList transp;  // children of transp (no vol when no volume box was filled)
        QStringList transporta;
        QStringList vol;
    };
    const std::vector<Caso> casos = {
        {"sem frete", {}, "5102", {"modFrete"}, {}, {}},
        {"transportadora cnpj",
         {{"tipofrete", "1 - Destina"}, {"nmtra", "TRANSPORTES RAPIDO LTDA"}, {"cpftra", "11222333000181"},
          {"rgtra", "110042490114"}, {"ruatra", "RUA A, 10"}, {"cidadetra", "CAMPINAS"}, {"uftra", "SP"},
          {"placa", "ABC1D23"}, {"ufplaca", "SP"}, {"placareb", "XYZ-9876"}, {"ufreb", "MG"}, {"qtdev", "3"},
          {"especie", "CAIXA"}, {"marca", "ACME"}, {"numero", "1 A 3"}, {"pl", "12.500"}, {"pb", "1000"}},
         "5102",
         {"modFrete", "transporta", "veicTransp", "reboque", "vol"},
         {"CNPJ", "xNome", "IE", "xEnder", "xMun", "UF"},
         {"qVol", "esp", "marca", "nVol", "pesoL", "pesoB"}},
        // No IE: no UF either, even when stored; a CPF of 11 digits.
        {"transportador cpf sem ie",
         {{"tipofrete", "0 - Remeten"}, {"nmtra", "JOSE TRANSPORTADOR"}, {"cpftra", "12345678909"}, {"uftra", "SP"},
          {"pl", "0"}, {"pb", "abc"}},
         "5102",
         {"modFrete", "transporta"},
         {"CPF", "xNome"},
         {}},
        // Only a trailer plate: only reboque.
        {"so reboque", {{"placareb", "XYZ9876"}, {"ufreb", "MG"}}, "5102", {"modFrete", "reboque"}, {}, {}},
        // Out of the state: the plate goes to the additional information.
        {"interestadual", {{"placa", "ABC1D23"}, {"ufplaca", "SP"}, {"placareb", "XYZ9876"}, {"ufreb", "MG"},
                           {"tpop", "2"}, {"uf", "RJ"}, {"RG", "99999993"}, {"cdUF", "33"}, {"CDCIDADE", "04557"}},
         "6102", {"modFrete"}, {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from nf_dados");
        cabecalho(c.cabecalho);
        // An interstate exit at the interstate rate.
        sql("update nf_corpo set cfop = ?, Icms = ?, vricms = ?", {c.cfop, c.cfop[0] == '6' ? 12 : 18, c.cfop[0] == '6' ? 12 : 18});
        geraOk(c.nome);
        EXPECT_EQ(filhos("//transp"), c.transp);
        EXPECT_EQ(filhos("//transp/transporta"), c.transporta);
        EXPECT_EQ(filhos("//transp/vol"), c.vol);
    }
    // The last case: the plate in the taxpayer's observation.
    EXPECT_EQ(doc.SelectSingleNode("//infAdic/obsCont").attribute("xCampo"), "veicTransp");
    EXPECT_EQ(v("//infAdic/obsCont/xTexto"), "ABC1D23;SP");
    EXPECT_EQ(linha("<obsCont"), R"(<obsCont xCampo="veicTransp">)");

    sql("delete from nf_dados");
    cabecalho(casos[1].cabecalho);
    sql("update nf_corpo set cfop = '5102'");
    geraOk("transportadora");
    EXPECT_EQ(v("//transp/modFrete"), "1");
    EXPECT_EQ(v("//transp/veicTransp/placa"), "ABC1D23");
    EXPECT_EQ(v("//transp/reboque/placa"), "XYZ9876");
    EXPECT_EQ(v("//transp/reboque/UF"), "MG");
    EXPECT_EQ(v("//vol/qVol"), "3");
    EXPECT_EQ(v("//vol/pesoL"), "12.500");
    EXPECT_EQ(v("//vol/pesoB"), "1000.000");
    EXPECT_EQ(linha("<vol>"), QString(19, ' ') + "<vol>");
    EXPECT_EQ(linha("</vol>"), QString(24, ' ') + "</vol>");
    EXPECT_FALSE(tem("//infAdic"));
    confereGuardados();
}

TEST_F(Partes, CodesFromTheRegistersAreEscapedLikeTexts)
{
    // Codes typed in a register or brought by an import file reach code elements: the
    // schema check refuses the request naming the first of them, nothing is written; the
    // preview, which the authority never sees, stays well-formed and carries them as they are.
    // (The municipality's code is refused before writing: it has its own form.)
    sql("delete from nf_dados");
    // (A consumer served in person: an internal sale whatever the recipient's state says.)
    cabecalho({{"uf", "S<P"}, {"placa", "ABC1D23"}, {"ufplaca", "M>G"}, {"tpcons", "1"}});
    emitidaEm(QDate(2026, 10, 4));  // a paper note's reference is still written
    sql("insert into nfref (nrnf, serienf, Chave, modelo, uf, dt, cpf, serie, nf) values "
        "('27', '1', '', '1', '3<5', '2612', '11222333000181', '1', '5')");
    recusado({"O campo UF da nota referenciada (3<5) não está no formato aceito pela SEFAZ"});
    Var.ModoEmissao = "V";
    const auto r = gera();
    ASSERT_TRUE(r.ok()) << r.erro.toStdString();
    EXPECT_EQ(v("//dest/enderDest/UF"), "S<P");
    EXPECT_EQ(v("//transp/veicTransp/UF"), "M>G");
    EXPECT_EQ(v("//NFref/refNF/cUF"), "3<5");
    EXPECT_TRUE(xml.contains("<UF>S&lt;P</UF>"));
}

TEST_F(Partes, InstalmentsAndPaymentMeans)
{
    auto mp = [this](const char* cd, double v) {
        insere("Nf_MP", {{"NfNr", "27"}, {"Serie", "1"}, {"cdmp", cd}, {"vrmp", v}});
    };
    auto fat = [this](const char* nr, const char* dtv, double v) {
        insere("faturas", {{"nfnr", "27"}, {"serie", "1"}, {"fatnr", nr}, {"dtv", dtv}, {"valor", v}});
    };
    // No instalments, no payment means: no cobr, one detPag 90 ("no payment") without an
    // amount, as the authority takes it.
    geraOk("sem pagamento");
    EXPECT_FALSE(tem("//cobr"));
    EXPECT_EQ(filhos("//pag/detPag"), (QStringList{"tPag", "vPag"}));
    EXPECT_EQ(v("//pag/detPag/tPag"), "90");
    EXPECT_EQ(v("//pag/detPag/vPag"), "0.00");

    // The payment means add up to the invoice's 100.00.
    mp("01", 40);
    mp("15", 50);
    mp("03", 10);
    fat("27B", "2027-04-05", 125);
    fat("27A", "2027-03-05", 125);
    geraOk("pagamentos");
    EXPECT_EQ(v("//cobr/fat/nFat"), "000027");
    EXPECT_EQ(v("//cobr/fat/vOrig"), "250.00");
    EXPECT_EQ(v("//cobr/fat/vLiq"), "250.00");
    const auto dups = doc.SelectNodes("//cobr/dup");
    ASSERT_EQ(dups.size(), 2u);
    // Stored 27B before 27A: numbered as the authority wants, three digits in due-date order.
    EXPECT_EQ(dups[0].child("nDup").text(), "001");
    EXPECT_EQ(dups[0].child("dVenc").text(), "2027-03-05");
    EXPECT_EQ(dups[1].child("nDup").text(), "002");
    EXPECT_EQ(dups[1].child("dVenc").text(), "2027-04-05");
    EXPECT_EQ(dups[1].child("vDup").text(), "125.00");
    const auto pags = doc.SelectNodes("//pag/detPag");
    ASSERT_EQ(pags.size(), 3u);
    // Instalments make every means a payment in term (rule 853), cash included.
    EXPECT_EQ(pags[0].child("indPag").text(), "1");
    EXPECT_EQ(pags[0].child("tPag").text(), "01");
    EXPECT_EQ(pags[1].child("indPag").text(), "1");
    EXPECT_EQ(pags[1].child("tPag").text(), "03");
    EXPECT_EQ(pags[2].child("indPag").text(), "1");
    EXPECT_EQ(pags[2].child("vPag").text(), "50.00");
    // The bill's values are the sum of its instalments, whatever the payment means (the
    // authority refuses a net value other than that sum), to the cent.
    sql("delete from Nf_MP where cdmp = '15'");
    sql("update Nf_MP set vrmp = 90 where cdmp = '01'");
    fat("27C", "2027-05-05", 0.333);
    geraOk("sem boleto");
    EXPECT_EQ(v("//cobr/fat/vOrig"), "250.33");
    EXPECT_EQ(v("//cobr/fat/vLiq"), "250.33");
    EXPECT_EQ(v("//cobr/dup/vDup"), "125.00");
    EXPECT_EQ(doc.SelectNodes("//cobr/dup")[2].child("vDup").text(), "0.33");
    EXPECT_EQ(doc.SelectNodes("//cobr/dup")[2].child("nDup").text(), "003");
    // Two instalments due the same day keep the order they were stored in; one stored after
    // them but due before takes its place by its date.
    fat("27E", "2027-05-05", 7);
    fat("27D", "2027-04-20", 3);
    geraOk("mesmo dia");
    QStringList ordem;
    for (const xml::Node& d : doc.SelectNodes("//cobr/dup"))
        ordem << d.child("nDup").text() + ' ' + d.child("dVenc").text() + ' ' + d.child("vDup").text();
    EXPECT_EQ(ordem, (QStringList{"001 2027-03-05 125.00", "002 2027-04-05 125.00", "003 2027-04-20 3.00",
                                  "004 2027-05-05 0.33", "005 2027-05-05 7.00"}));
    sql("delete from faturas where fatnr in ('27D', '27E')");

    // A means "99 - Outros" stored by another road carries its name as the description the
    // authority asks for (rule 441); without a name it is refused before the monitor's folder.
    sql("update Nf_MP set cdmp = '99', dsmp = 'VALE DA CASA' where cdmp = '03'");
    geraOk("outros com descricao");
    EXPECT_EQ(v("//pag/detPag[tPag='99']/xPag"), "VALE DA CASA");
    EXPECT_EQ(filhos("//pag/detPag[tPag='99']"), (QStringList{"indPag", "tPag", "xPag", "vPag"}));
    for (const char* nome : {"", "X"}) {
        SCOPED_TRACE(nome);
        sql("update Nf_MP set dsmp = ? where cdmp = '99'", {QString(nome)});
        dialogos.expectMsg("99 - Outros");
        const auto r = gera();
        dialogos.verify();
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.erro.contains("Meio de Pagamento") && r.erro.contains("Regra 441")) << r.erro.toStdString();
    }
    confereGuardados();
}

TEST_F(Partes, AdditionalInformationAndApproximateTaxes)
{
    // One item of 200.00 with IBPT rates: the sentence in the workstation's number forms.
    sql("update nf_corpo set vrt = 200, vru = 200, vrimp = 62.90, pIbtFed = 13.45, pIbtEstado = 18, "
        "pIbtMun = 0, peribt = 31.45");
    tela.txtVrNF = "R$ 200,00";
    geraOk("ibpt");
    const QString frase =
        Q("Valor Aprox. dos Tributos R$ 62,90 Trib.Estaduais: 36,00 (18,00%) Trib.Federais: 26,90 (13,45%) "
          "; (Conforme Lei Fed. 12.741/12) Fonte IBPT.;");
    EXPECT_EQ(v("//infAdic/infCpl"), frase);
    EXPECT_EQ(v("//det/imposto/vTotTrib"), "62.90");
    EXPECT_EQ(v("//ICMSTot/vTotTrib"), "62.90");

    // The overall rate below federal plus state: the difference half from each.
    sql("update nf_corpo set peribt = 30.45, pIbtMun = NULL");
    tela.Text5 = Q("I - EMPRESA OPTANTE PELO SIMPLES NACIONAL;");
    tela.txtmsg2 = "PEDIDO 55\nENTREGA RAPIDA";
    geraOk("ibpt e mensagens");
    EXPECT_EQ(v("//infAdic/infCpl"),
              Q("Valor Aprox. dos Tributos R$ 62,90 Trib.Estaduais: 35,00 (17,50%) Trib.Federais: 25,90 (12,95%) "
                "; (Conforme Lei Fed. 12.741/12) Fonte IBPT.;I - EMPRESA OPTANTE PELO SIMPLES NACIONAL;"
                "PEDIDO 55;ENTREGA RAPIDA"));

    // Only an order message: no ";" before it. Only blanks: no infAdic at all (no empty infCpl).
    sql("update nf_corpo set vrimp = 0, pIbtFed = 0, pIbtEstado = 0, peribt = 0");
    tela = {};
    tela.txtchave = kChave;
    tela.txtnfnr = "27";
    tela.txtSerie = "1";
    tela.txtNatOp = "VENDA";
    tela.txtMsgPed = "PEDIDO DE COMPRA 778";
    geraOk("mensagem pedido");
    EXPECT_EQ(v("//infAdic/infCpl"), "PEDIDO DE COMPRA 778");
    EXPECT_FALSE(tem("//ICMSTot/vTotTrib"));
    tela.txtMsgPed = "   ";
    geraOk("mensagem branca");
    EXPECT_FALSE(tem("//infAdic"));
    confereGuardados();
}

}  // namespace

}  // namespace geraxml_teste
