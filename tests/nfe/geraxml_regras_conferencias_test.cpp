// The rules the request answers with the clock and the published check routines: every party's
// state registration (209, 210, 211, 544, 551, 971), each country code against the authority's
// table (405, 377, 970), an emission older than 30 days (228), an export item taxed (527), an exit more than 30
// days ahead told as a warning (504, a rule each state chooses), and the boundaries of 506 and
// 528. Read on a request alone (whatever road stored the values) and through the writer.
#include "geraxml_fixture.h"
#include "invoice/chave_acesso.h"
#include "nfe/regras_pedido.h"
#include "support/troca_xml.h"

namespace geraxml_teste {

namespace {

QString Doc(const QString& tag, const QString& v)
{
    return "<" + tag + ">" + v + "</" + tag + ">";
}

// A request of the parts given, the identification first.
QByteArray Nota(const QString& ide, const QString& corpo)
{
    return ("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide>" + Doc("cUF", "35") +
            Doc("tpNF", "1") + ide + "</ide>" + corpo + "</infNFe></NFe>")
        .toUtf8();
}

void Confere(const char* nome, const QByteArray& pedido, const QStringList& recusa)
{
    SCOPED_TRACE(nome);
    const QString r = nfe::RecusaRegras(pedido);
    if (recusa.isEmpty()) {
        EXPECT_TRUE(r.isEmpty()) << r.toStdString();
        return;
    }
    for (const QString& t : recusa)
        EXPECT_TRUE(r.contains(t)) << r.toStdString() << " / " << t.toStdString();
}

struct Caso {
    const char* nome;
    QString ide, corpo;
    QStringList recusa;  // empty: kept
};

}  // namespace

// Each party's registration against the state it is of: SP's, PR's, SC's, MG's, RJ's examples
// go; the same with a digit changed is refused naming the party, the number, the state and the
// box. ISENTO (where the schema takes it) and a party abroad are not checked.
TEST_F(NotaXml, InscricaoEstadualDeCadaParteConferida)
{
    auto emitente = [](const QString& ie, const QString& iest = {}) {
        return "<emit>" + Doc("CNPJ", "12345678000195") + "<enderEmit>" + Doc("UF", "SP") + "</enderEmit>" + Doc("IE", ie) +
               (iest.isEmpty() ? QString() : Doc("IEST", iest)) + "</emit>";
    };
    auto dest = [](const QString& uf, const QString& ie) {
        return "<dest><enderDest>" + Doc("UF", uf) + "</enderDest>" + (ie.isEmpty() ? QString() : Doc("IE", ie)) + "</dest>";
    };
    auto lugar = [](const QString& grupo, const QString& uf, const QString& ie) {
        return "<" + grupo + ">" + Doc("UF", uf) + Doc("IE", ie) + "</" + grupo + ">";
    };
    auto transporta = [](const QString& ie, const QString& uf) {
        return "<transp><transporta>" + Doc("IE", ie) + Doc("UF", uf) + "</transporta></transp>";
    };
    auto produtor = [](const QString& cUF, const QString& ie) {
        return "<NFref><refNFP>" + Doc("cUF", cUF) + Doc("CPF", "52998224725") + Doc("IE", ie) + "</refNFP></NFref>";
    };
    const std::vector<Caso> casos{
        {"todas certas", "", emitente("110042490114", "0623079040081") + dest("MG", "0623079040081") + lugar("retirada", "PR", "1234567850") +
                                 lugar("entrega", "SC", "251040852") + transporta("ISENTO", "RJ"), {}},
        {"transportador do RJ", "", transporta("99999993", "RJ"), {}},
        {"209 emitente", "", emitente("110042490115"),
         {"inscrição estadual do emitente (110042490115)", "UF SP", "dígito verificador", "Inscr.Estadual do cadastro da empresa", "Regra 209"}},
        {"211 substituto tributario", "", emitente("110042490114", "0623079040082") + dest("MG", ""),
         {"de substituto tributário do emitente (0623079040082)", "UF MG", "I.E. Subst.", "Regra 211"}},
        {"210 destinatario", "", dest("SP", "123456789"),
         {"inscrição estadual do destinatário (123456789)", "UF SP", "RG/IE da aba Destinatário", "Regra 210"}},
        {"210 destinatario de outro estado", "", dest("RJ", "110042490114"), {"UF RJ", "as de RJ têm 8", "Regra 210"}},
        {"971 retirada", "", lugar("retirada", "PR", "1234567851"), {"do local de retirada (1234567851)", "UF PR", "Regra 971"}},
        {"971 entrega", "", lugar("entrega", "SC", "251040853"), {"do local de entrega (251040853)", "UF SC", "Regra 971"}},
        {"544 transportador", "", transporta("0623079040082", "MG"),
         {"do transportador (0623079040082)", "UF MG", "aba Transportador/Imp", "Regra 544"}},
        {"produtor referenciado isento", Doc("finNFe", "1") + produtor("35", "ISENTO"), "", {}},
        {"produtor referenciado de SP", Doc("finNFe", "1") + produtor("35", "110042490114"), "", {}},
        {"551 segundo produtor referenciado", Doc("finNFe", "1") + produtor("35", "110042490114") + produtor("41", "1234567851"), "",
         {"nota de produtor referenciada (o 2º informado) (1234567851)", "UF PR", "aba NF Referênciada", "Regra 551"}},
        {"transportador no exterior", "", transporta("123", "EX"), {}},
    };
    // The requests carry no emission and are read on the clock's day: one before 05/10/2026, when
    // the authority still took a producer's note.
    relogio->Set(QDateTime(QDate(2026, 10, 4), QTime(10, 20, 30)));
    for (const Caso& c : casos)
        Confere(c.nome, Nota(c.ide, c.corpo), c.recusa);
    relogio->Set(QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));

    // Through the writer: a customer's registration as stored, refused before the monitor's
    // folder; the same customer with SP's example goes.
    cabecalho({{"RG", "123.456.789.012"}});
    item();
    recusado({"inscrição estadual do destinatário (123456789012)", "RG/IE da aba Destinatário", "Regra 210"});
    sql("update nf_dados set RG = '110.042.490.114'");
    geraOk("ie certa");
    EXPECT_EQ(v("//dest/IE"), "110042490114");
    // The company's, stored before the rule.
    sql("update empresa set RG = '123456789012'");
    recusado({"inscrição estadual do emitente (123456789012)", "cadastro da empresa", "Regra 209"});
    confereGuardados();
}

// A registration goes out at its state's length, the zeros a clerk left out put back (AP's
// "3.012.345-9" is 9 digits, not 8), and SP's rural producer as the 12 digits after its P, which
// 209 and 210 take; a short registration written by another road is refused as the authority
// refuses it.
TEST_F(NotaXml, InscricaoNoTamanhoDoEstadoEProdutorRural)
{
    auto limpa = [this] {
        sql("delete from nf_dados");
        sql("delete from nf_corpo");
    };
    const struct {
        const char* uf;
        const char* cdUF;
        const char* cidade;
        const char* rg;
        const char* escrita;
    } clientes[] = {
        {"AP", "16", "00303", "3.012.345-9", "030123459"},
        {"AC", "12", "00401", "1.004.823/001-12", "0100482300112"},
        {"CE", "23", "04400", "6000001-5", "060000015"},
        {"DF", "53", "00108", "7300001001-09", "0730000100109"},
        {"RO", "11", "00205", "62521-3", "00000000625213"},
        {"BA", "29", "27408", "12345663", "012345663"},
        {"PE", "26", "11606", "321418-40", "032141840"},
        {"SP", "35", "50308", "P-01100424.3/002", "011004243002"},
    };
    for (const auto& c : clientes) {
        SCOPED_TRACE(c.uf);
        limpa();
        const bool dentro = QString(c.uf) == "SP";
        // Out of SP, the interstate rate (7 % to the North, Northeast and Centre-West).
        const double icms = dentro ? 18 : 7;
        cabecalho({{"RG", c.rg}, {"uf", c.uf}, {"cdUF", c.cdUF}, {"CDCIDADE", c.cidade}, {"tpop", dentro ? "1" : "2"},
                   {"vricms", icms}});
        item({{"cfop", dentro ? "5102" : "6102"}, {"Icms", icms}, {"vricms", icms}});
        geraOk(QString("cliente ") + c.uf);
        EXPECT_EQ(v("//dest/IE"), c.escrita);
        EXPECT_EQ(v("//dest/indIEDest"), "1");
    }
    // The rural producer as the issuer: 209 takes its digits.
    limpa();
    sql("update empresa set RG = 'P-01100424.3/002'");
    cabecalho();
    item();
    geraOk("emitente produtor rural");
    EXPECT_EQ(v("//emit/IE"), "011004243002");
    sql("update empresa set RG = 'P-01100424.4/002'");
    limpa();
    cabecalho();
    item();
    recusado({"inscrição estadual do emitente", "Regra 209"});
    confereGuardados();

    // Written short by another road, the request is refused naming the length.
    const std::vector<Caso> casos{
        {"210 curta do AP", "", "<dest><enderDest>" + Doc("UF", "AP") + "</enderDest>" + Doc("IE", "30123459") + "</dest>",
         {"(30123459)", "UF AP", "tem 8 dígitos, e as de AP têm 9", "Regra 210"}},
        {"produtor rural de SP", "", "<dest><enderDest>" + Doc("UF", "SP") + "</enderDest>" + Doc("IE", "011004243002") + "</dest>", {}},
    };
    for (const Caso& c : casos)
        Confere(c.nome, Nota(c.ide, c.corpo), c.recusa);
}

// The country code against the authority's table (data/paises-bacen.tsv): 2496 goes and 2497 is
// refused; leading zeros may be left out (639, Argentina); the seven codes of the table that
// carry no check digit of their own go; the codes the table replaced or excluded, right digit
// or not, are refused.
TEST_F(NotaXml, CodigoDePaisDaTabelaDoBacen)
{
    for (const char* c : {"1058", "2496", "639", "0639", "1600", "0230", "6076", "8451", "132", "0153", "153", "0420",
                          "3595", "4985", "5780", "7370", "7600", "8907", "0990", "3212", "3930", "2003", "4898"})
        EXPECT_TRUE(nfe::CodigoPaisValido(c)) << c;
    for (const char* c : {"2497", "1059", "1601", "0231", "10580", "", "10A8", "0000", "9999", "0200", "1504", "1508",
                          "3599", "4885", "0477", "1511", "4235", "8737", "0154"})
        EXPECT_FALSE(nfe::CodigoPaisValido(c)) << c;

    auto ender = [](const QString& grupo, const QString& pais) { return "<" + grupo + ">" + Doc("cPais", pais) + "</" + grupo + ">"; };
    const std::vector<Caso> casos{
        {"estados unidos", "", "<dest>" + ender("enderDest", "2496") + "</dest>", {}},
        {"servia", "", "<dest>" + ender("enderDest", "7370") + "</dest>", {}},
        {"sudao do sul na entrega", "", ender("entrega", "7600"), {}},
        {"aland na retirada", "", ender("retirada", "0153"), {}},
        {"377 destinatario", "", "<dest>" + ender("enderDest", "2497") + "</dest>",
         {"país do destinatário (2497)", "tabela de países do BACEN", "Cód. País da aba Destinatário", "Regra 377"}},
        {"377 codigo substituido", "", "<dest>" + ender("enderDest", "1504") + "</dest>", {"(1504)", "Regra 377"}},
        {"405 emitente", "", "<emit>" + ender("enderEmit", "1059") + "</emit>", {"país do emitente (1059)", "Cód.Pais do cadastro", "Regra 405"}},
        {"970 entrega", "", ender("entrega", "1601"), {"país do local de entrega (1601)", "Regra 970"}},
        {"970 retirada", "", ender("retirada", "0231"), {"local de retirada", "Regra 970"}},
    };
    for (const Caso& c : casos)
        Confere(c.nome, Nota(c.ide, c.corpo), c.recusa);

    // Through the writer: a foreign buyer in each of the seven countries goes; one typed one
    // digit off is refused.
    auto limpa = [this] {
        sql("delete from nf_dados");
        sql("delete from nf_corpo");
        for (const QString& pasta : {Var.PastaEnvio, Var.PastaValidar})
            TomaERecusa(pasta);
    };
    for (const char* pais : {"0153", "0420", "3595", "4985", "5780", "7370", "7600"}) {
        SCOPED_TRACE(pais);
        limpa();
        cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"}, {"CDpais", pais},
                   {"cep", ""}, {"fone", ""}, {"cidade", "EXTERIOR"}, {"tpop", "3"}});
        item({{"cfop", "7102"}, {"st", "41"}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}});
        Var.TipoOperacaoExterior = "E";
        dialogos.queueInput("EXTERIOR").queueInput("SP").queueInput("SANTOS");
        geraOk(pais);
        EXPECT_EQ(v("//dest/enderDest/cPais"), QString::number(QString(pais).toInt()));
    }
    confereGuardados();
    limpa();
    cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"}, {"CDpais", "2497"},
               {"cep", ""}, {"fone", ""}, {"cidade", "EXTERIOR"}, {"tpop", "3"}});
    item({{"cfop", "7102"}, {"st", "41"}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}});
    Var.TipoOperacaoExterior = "E";
    dialogos.queueInput("estados unidos").queueInput("SP").queueInput("SANTOS");
    recusado({"país do destinatário (2497)", "Regra 377"});
}

// The emission against the clock (12/12/2026 10:20:30): thirty days to the second go, a second
// more is refused naming the box; a note in contingency may be taken late where the state takes
// it. An exit more than 30 days ahead is told, and the request written.
TEST_F(NotaXml, EmissaoAtrasadaESaidaDistante)
{
    auto emissao = [](const char* dhEmi, const char* tpEmis = "1") { return Nota(Doc("dhEmi", dhEmi) + Doc("tpEmis", tpEmis), ""); };
    Confere("trinta dias exatos", emissao("2026-11-12T10:20:30-03:00"), {});
    Confere("228 um segundo a mais", emissao("2026-11-12T10:20:29-03:00"),
            {"data de emissão da nota (12/11/2026 10:20)", "mais de 30 dias", "campo Emissão", "Regra 228"});
    Confere("228 em SVC", emissao("2026-10-01T08:00:00-03:00", "6"), {"Regra 228"});
    Confere("contingencia em formulario", emissao("2026-10-01T08:00:00-03:00", "2"), {});

    auto saida = [](const char* dhSaiEnt) {
        return Nota(Doc("dhEmi", "2026-12-12T10:20:30-03:00") + Doc("dhSaiEnt", dhSaiEnt), "");
    };
    EXPECT_EQ(nfe::AvisoRegras(saida("2027-01-11T10:20:30-03:00")), QString());
    const QString aviso = nfe::AvisoRegras(saida("2027-01-11T10:20:31-03:00"));
    for (const char* t : {"data de saída da nota (11/01/2027 10:20)", "mais de 30 dias", "Regra 504", "facultativa", "campo Saída"})
        EXPECT_TRUE(aviso.contains(QString::fromUtf8(t))) << aviso.toStdString() << " / " << t;
    EXPECT_TRUE(nfe::RecusaRegras(saida("2027-01-11T10:20:31-03:00")).isEmpty());

    // Through the writer: an old emission refused, a far exit written with the warning.
    tela.txtchave = ChaveDoMes("2611");
    cabecalho({{"dte", "2026-11-11"}, {"dts", "2026-11-11"}, {"Chave", tela.txtchave}});
    item();
    recusado({"data de emissão da nota (11/11/2026", "campo Emissão", "Regra 228"});
    tela.txtchave = kChave;
    sql("update nf_dados set dte = '2026-12-12', dts = '2027-01-20', Chave = ?", {kChave});
    dialogos.expectMsg("Regra 504");
    geraOk("saida distante");
    dialogos.verify();
    EXPECT_EQ(v("//ide/dhSaiEnt").left(10), "2027-01-20");
    confereGuardados();
}

// An export item (CFOP 7) goes untaxed: CST 41, or CSOSN 300 in the Simples Nacional; any other
// code is refused naming the item, but in a return, which the authority excepts.
TEST_F(NotaXml, ExportacaoComIcmsIncompativel)
{
    // An export names its place of shipment (526).
    auto item = [](const char* cfop, const QString& icms) {
        return "<det nItem=\"1\"><prod>" + Doc("cProd", "789100") + Doc("CFOP", cfop) + "</prod><imposto><ICMS>" + icms +
               "</ICMS></imposto></det><exporta>" + Doc("UFSaidaPais", "SP") + Doc("xLocExporta", "SANTOS") + "</exporta>";
    };
    auto cst = [](const char* c) { return "<ICMS" + QString(c) + ">" + Doc("orig", "0") + Doc("CST", c) + "</ICMS" + QString(c) + ">"; };
    auto csosn = [](const char* c) { return "<ICMSSN" + QString(c) + ">" + Doc("orig", "0") + Doc("CSOSN", c) + "</ICMSSN" + QString(c) + ">"; };
    const QString normal = Doc("finNFe", "1"), devolucao = Doc("finNFe", "4");
    const std::vector<Caso> casos{
        {"exportacao nao tributada", normal, item("7102", cst("41")), {}},
        {"exportacao imune no simples", normal, item("7101", csosn("300")), {}},
        {"527 exportacao tributada", normal, item("7102", cst("00")),
         {"item 1 (789100) é de exportação (CFOP 7102)", "CST 00", "CST 41 - Não tributada", "aba Produtos", "Regra 527"}},
        {"527 exportacao isenta", normal, item("7949", cst("40")), {"CST 40", "Regra 527"}},
        {"527 csosn 102 na exportacao", normal, item("7102", csosn("102")), {"CSOSN 102", "CSOSN 300 - Imune", "Regra 527"}},
        {"527 csosn 400 na exportacao", normal, item("7102", csosn("400")), {"CSOSN 400", "Regra 527"}},
        {"devolucao de exportacao tributada", devolucao, item("7201", cst("00")), {}},
        {"venda interna tributada", normal, item("5102", cst("00")), {}},
    };
    for (const Caso& c : casos)
        Confere(c.nome, Nota(c.ide, c.corpo), c.recusa);
}

// The destination state's share follows the year of issue (699): a note issued today whose
// item row carries an old date shares all of it; the share of another year is refused.
TEST_F(NotaXml, PartilhaPeloAnoDaEmissao)
{
    auto nota = [](const char* dhEmi, const char* parte) {
        // An interstate sale to a consumer who pays no ICMS, where the group goes.
        return Nota(Doc("dhEmi", dhEmi) + Doc("idDest", "2") + Doc("indFinal", "1"),
                    "<dest>" + Doc("indIEDest", "9") + "</dest><det nItem=\"1\"><prod>" + Doc("cProd", "789100") + "</prod><imposto><ICMSUFDest>" +
                                             Doc("pICMSInterPart", parte) + "</ICMSUFDest></imposto></det>");
    };
    // The clock on the day of issue, as when the note was written.
    auto confere = [this, &nota](const char* nome, const char* dhEmi, const char* parte, const QStringList& recusa) {
        relogio->Set(QDateTime::fromString(QString(dhEmi).left(19), Qt::ISODate));
        Confere(nome, nota(dhEmi, parte), recusa);
    };
    confere("2026 com tudo", "2026-12-12T10:00:00-03:00", "100.00", {});
    confere("2018 com 80", "2018-06-01T10:00:00-03:00", "80.00", {});
    confere("2019 com tudo, o primeiro dia", "2019-01-01T00:00:00-03:00", "100.00", {});
    confere("699 2026 com 80", "2026-12-12T10:00:00-03:00", "80.00",
            {"partilha do item 1 (789100) é 80,00%", "emitida em 2026", "100,00%", "Regra 699"});
    confere("699 2016 com 60", "2016-12-31T23:59:00-03:00", "60.00", {"emitida em 2016", "40,00%", "Regra 699"});
    // A note that is not a normal one follows the year of the note it references.
    auto referente = [&nota](const char* finNFe, const char* parte, const QString& referencia,
                             const char* dhEmi = "2026-12-12T10:00:00-03:00") {
        return QByteArray(nota(dhEmi, parte))
            .replace("<idDest>", QByteArray("<finNFe>") + finNFe + "</finNFe><NFref>" + referencia.toUtf8() + "</NFref><idDest>")
            .replace("</ide>", "</ide><emit><CNPJ>12345678000195</CNPJ><enderEmit><UF>SP</UF></enderEmit></emit>");
    };
    relogio->Set(QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));
    const QString chave2018 = ChaveDoMes("1806");
    const QString refNF2017 = Doc("refNF", Doc("cUF", "35") + Doc("AAMM", "1703") + Doc("CNPJ", "12345678000195") +
                                               Doc("mod", "01") + Doc("serie", "1") + Doc("nNF", "10"));
    Confere("complementar de uma nota de 2018 com 80", referente("2", "80.00", Doc("refNFe", chave2018)), {});
    Confere("699 complementar de uma nota de 2018 com tudo", referente("2", "100.00", Doc("refNFe", chave2018)),
            {"que referencia uma de 2018", "80,00%", "Regra 699"});
    // A paper note's reference, on a note of a day the authority still took it.
    relogio->Set(QDateTime(QDate(2026, 10, 2), QTime(10, 20, 30)));
    Confere("complementar de uma nota modelo 1 de 2017 com 60", referente("2", "60.00", refNF2017, "2026-10-02T10:00:00-03:00"), {});
    relogio->Set(QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));
    Confere("699 normal que referencia uma de 2018 com 80", referente("1", "80.00", Doc("refNFe", chave2018)),
            {"emitida em 2026", "Regra 699"});

    relogio->Set(QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));
    Var.UsaPartilhaIcms = "1";
    sql("delete from Icms_Partilha where cduf = '31'");
    insere("Icms_Partilha", {{"CDUF", "31"}, {"UF", "MG"}, {"IcmsIE", 18}, {"IcmsP", 12}});
    cabecalho({{"tpop", "2"}, {"tpcons", "1"}, {"RG", ""}, {"cpf", "123.456.789-09"}, {"uf", "MG"}, {"cdUF", "31"},
               {"CDCIDADE", "06200"}, {"cidade", "BELO HORIZONTE"}});
    item({{"cfop", "6102"}, {"Icms", 12}, {"vricms", 12}, {"dte", "2018-06-01"}});
    geraOk("item de 2018 numa nota de hoje");
    Var.UsaPartilhaIcms = "0";
    EXPECT_EQ(v("//ICMSUFDest/pICMSInterPart"), "100.00");
    EXPECT_EQ(v("//ICMSUFDest/vICMSUFRemet"), "0.00");
    confereGuardados();
}

// The service totals of ISSQNtot against the items' ISSQN groups (364 to 368): two services
// whose withheld ISS adds up go; a cent off is refused naming the total.
TEST_F(NotaXml, TotaisDoIssConferidos)
{
    auto servico = [](int n, const QString& tag, const char* valor) {
        return QString("<det nItem=\"%1\"><prod>").arg(n) + Doc("cProd", "SRV1") + "</prod><imposto><ISSQN>" + Doc(tag, valor) +
               "</ISSQN></imposto></det>";
    };
    const struct {
        const char* tag;
        const char* nome;
        int regra;
    } totais[] = {{"vDeducao", "da dedução do ISS", 364}, {"vOutro", "de outras retenções", 365},
                  {"vDescIncond", "do desconto incondicionado", 366}, {"vDescCond", "do desconto condicionado", 367},
                  {"vISSRet", "do ISS retido", 368}};
    for (const auto& t : totais) {
        SCOPED_TRACE(t.tag);
        // The company's municipal registration, which a note with services carries (530).
        const QString itens = "<emit>" + Doc("IM", "1234567") + "</emit>" + servico(1, t.tag, "1.10") + servico(2, t.tag, "2.25");
        auto total = [&t](const char* v) { return "<total><ISSQNtot>" + Doc(t.tag, v) + "</ISSQNtot></total>"; };
        Confere("soma certa", Nota("", itens + total("3.35")), {});
        Confere("um centavo a mais", Nota("", itens + total("3.36")),
                {QString("total %1 da nota (ISSQNtot/%2: R$ 3,36)").arg(QString::fromUtf8(t.nome), t.tag), "(R$ 3,35)",
                 QString("Regra %1").arg(t.regra)});
    }
}

// Boundaries the rules must hold: an exit at 09:00 on a note issued at 10:00 the same day is
// before the emission (506, not by the day alone), and CST 20's ICMS is held against base ×
// rate as every other code's (528).
TEST_F(NotaXml, SaidaNaMesmaDataEIcmsDoCst20)
{
    Confere("506 saida uma hora antes no mesmo dia",
            Nota(Doc("dhEmi", "2026-12-12T10:00:00-03:00") + Doc("dhSaiEnt", "2026-12-12T09:00:00-03:00"), ""),
            {"data de saída (12/12/2026)", "Saída", "Regra 506"});
    Confere("saida na mesma hora", Nota(Doc("dhEmi", "2026-12-12T10:00:00-03:00") + Doc("dhSaiEnt", "2026-12-12T10:00:00-03:00"), ""), {});

    cabecalho();
    item({{"st", "20"}, {"rbcicms", 0}});
    geraOk("cst 20");
    const QByteArray certo = xml.toUtf8();
    ASSERT_TRUE(tem("//ICMS20")) << xml.toStdString();
    ASSERT_TRUE(nfe::RecusaRegras(certo).isEmpty()) << nfe::RecusaRegras(certo).toStdString();
    const QString recusa = nfe::RecusaRegras(trocaxml::Troca(trocaxml::Troca(certo, "ICMS20", "vICMS", "20.00"), "ICMSTot", "vICMS", "20.00"));
    for (const char* t : {"ICMS do item 1 (789100) (R$ 20,00)", "R$ 100,00 × 18,00% = R$ 18,00", "Regra 528"})
        EXPECT_TRUE(recusa.contains(QString::fromUtf8(t))) << recusa.toStdString() << " / " << t;
    confereGuardados();
}

}  // namespace geraxml_teste

namespace geraxml_teste {

// The CNPJ of letters and digits in every party's place the rules check: the Receita's example
// goes; the same with the check digits the letters counted as 0 would give is refused, naming
// the party's rule.
TEST_F(NotaXml, CnpjDeLetrasEmCadaParte)
{
    const struct {
        const char* grupo;  // the party's group, as written inside infNFe
        int regra;
    } partes[] = {
        {"<emit>%1</emit>", 207},         {"<dest>%1</dest>", 208},
        {"<retirada>%1</retirada>", 512}, {"<entrega>%1</entrega>", 514},
        {"<autXML>%1</autXML>", 323},     {"<transp><transporta>%1</transporta></transp>", 542},
    };
    for (const auto& p : partes) {
        const QString certo = QString::fromLatin1(p.grupo).arg(Doc("CNPJ", "12ABC34501DE35"));
        const QString errado = QString::fromLatin1(p.grupo).arg(Doc("CNPJ", "12ABC34501DE06"));
        Confere(p.grupo, Nota("", certo), {});
        Confere(p.grupo, Nota("", errado), {"12ABC34501DE06", QString("Regra %1").arg(p.regra)});
    }
}

}  // namespace geraxml_teste
