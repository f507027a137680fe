// What the authority refuses between the header, the parties and the items, stopped before the
// request is written: a destination that disagrees with the recipient's state or an item's
// CFOP, an ICMS code of the other regime, a sale not made in person without its intermediary
// indicator or with a platform the authority cannot take.
#include "geraxml_fixture.h"
#include "invoice/itens_fixture.h"
#include "platform/vb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace geraxml_teste {

namespace {

struct Destino : NotaXml {
    void SetUp() override
    {
        NotaXml::SetUp();
        // The registers of the CFOPs the cases use, beside the fixture's.
        auto cfop = [this](const char* c, const char* estado, const char* tipo) {
            insere("cfops", {{"cfop", c}, {"natop", "OPERACAO"}, {"estado", Q(estado)}, {"tipo", Q(tipo)}});
        };
        cfop("2202", "1 - Sim", "1 - Entrada");
        cfop("2102", "1 - Sim", "1 - Entrada");
        cfop("6933", "1 - Sim", "0 - Saída");
    }
    void limpa()
    {
        for (const char* t : {"nf_dados", "nf_corpo"})
            sql(QString("delete from ") + t);
    }
    // The header of a recipient in the state, or abroad ("EX").
    void cabecalhoEm(const QString& uf, const Colunas& outras = {})
    {
        Colunas c;
        if (uf == "RJ")
            c = {{"uf", "RJ"}, {"RG", "99999993"}, {"cdUF", "33"}, {"CDCIDADE", "04557"}, {"cidade", "RIO DE JANEIRO"}, {"cep", "20010000"}};
        else if (uf == "EX")
            c = {{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
                 {"CDpais", "1600"}, {"cep", ""}, {"fone", ""}, {"cidade", "EXTERIOR"}};
        cabecalho(junta(c, outras));
    }
};

// The destination against the recipient's state and every item's CFOP (rules 731, 732, 733,
// 772, 773), with the exception the rules make for a final consumer, however served; the
// refusal names "Destino" and, for a CFOP, the item by its number in the request and its
// product, and nothing is written. A "Destino" that already agrees with the recipient's state
// is not named: the CFOP of the item is what the clerk corrects, so the two refusals of a CFOP
// that disagrees never send him from one choice of "Destino" to the other.
TEST_F(Destino, DestinoEstadosECfopsQueDiscordamSaoRecusados)
{
    struct Caso {
        const char* nome;
        const char* uf;      // the recipient's state, "EX" abroad
        const char* idDest;
        QStringList cfops;   // the product items' CFOPs, in order
        QStringList recusa;  // empty: written
        const char* tpatend = "1";
        const char* tpcons = "0";
        const char* servico = nullptr;  // a service item's CFOP
        const char* ausente = nullptr;  // a text the refusal must not hold
    };
    const std::vector<Caso> casos{
        // The first invoice of the new user: a customer in RJ, "Destino" left internal.
        {"RJ interna com 6102", "RJ", "1", {"6102"}, {"Destino", "\"1 - Op.Interna\"", "outro estado (RJ", "\"2 - Op.Interestadual\""}},
        {"773 RJ interna com 5102", "RJ", "1", {"5102"}, {"Destino", "outro estado (RJ, emitente em SP)"}},
        {"773 exterior interna", "EX", "1", {"7102"}, {"Destino", "no exterior", "\"3 - Op.Exterior\""}},
        {"773 presencial sem consumidor final", "RJ", "1", {"5102"}, {"Destino", "outro estado"}, "1", "0"},
        {"772 interestadual no mesmo estado", "SP", "2", {"6102"}, {"Destino", "\"2 - Op.Interestadual\"", "mesmo estado do emitente (SP)", "\"1 - Op.Interna\""}},
        // An uneven split: the third item of three disagrees, and it is the one named.
        // "Destino" agrees with the state: the CFOP and its item are named, never "Destino".
        {"732 terceiro item interestadual", "SP", "1", {"5102", "5102", "6102"}, {"item 3 (produto 789100 - PRODUTO TESTE)", "CFOP 6102", "interestadual", "mesmo estado do emitente (SP)", "Corrija o CFOP do item 3", "operação interna (iniciado por 5)"}, "1", "0", nullptr, "Destino"},
        {"732 entrada interestadual", "SP", "1", {"2202"}, {"item 1", "CFOP 2202", "interestadual", "(iniciado por 1)"}, "1", "0", nullptr, "Destino"},
        {"733 interna para outro estado", "RJ", "2", {"6102", "5102"}, {"item 2", "CFOP 5102", "interna", "outro estado (RJ, emitente em SP)", "operação interestadual (iniciado por 6)"}, "1", "0", nullptr, "Destino"},
        {"733 interna para o exterior", "EX", "3", {"5102"}, {"item 1", "CFOP 5102", "interna", "no exterior", "operação com o exterior (iniciado por 7)"}, "1", "0", nullptr, "Destino"},
        // "Destino" disagrees with the state as well: both may be what is wrong.
        // A buyer abroad is no other state's, whatever the CFOP (771).
        {"771 interestadual para o exterior", "EX", "2", {"7102"}, {"\"2 - Op.Interestadual\"", "exterior (UF EX)", "\"3 - Op.Exterior\"", "campo Destino"}},
        {"771 venda interestadual para o exterior", "EX", "2", {"6102"}, {"\"2 - Op.Interestadual\"", "exterior (UF EX)", "\"3 - Op.Exterior\"", "campo Destino"}},
        // Services follow the products in the request's numbering.
        {"732 servico depois dos produtos", "SP", "1", {"5102", "5102"}, {"item 3 (produto SRV1 - SERVICO TESTE)", "CFOP 6933", "(iniciado por 5)"}, "1", "0", "6933", "Destino"},
        // A final consumer served in person buys in the shop as an internal sale.
        {"consumidor final presencial de outro estado", "RJ", "1", {"5102"}, {}, "1", "1"},
        {"consumidor final de outro estado pela internet", "RJ", "1", {"5102"}, {}, "2", "1"},
        {"interna no estado", "SP", "1", {"5102", "5102"}, {}},
        {"interestadual", "RJ", "2", {"6102"}, {}},
        {"entrada interestadual", "RJ", "2", {"2102"}, {}},
        {"interestadual com servico", "RJ", "2", {"6102"}, {}, "1", "0", "6933"},
        {"exterior", "EX", "3", {"7102"}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalhoEm(c.uf, {{"tpop", c.idDest}, {"tpatend", c.tpatend}, {"tpcons", c.tpcons}});
        int n = 1;
        // An interstate exit at the interstate rate.
        for (const QString& cfop : c.cfops)
            item(cfop.startsWith('7') ? Colunas{{"NrItemNF", n++}, {"cfop", cfop}, {"st", "41"}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}}  // untaxed (527)
                                      : Colunas{{"NrItemNF", n++}, {"cfop", cfop}, {"Icms", cfop.startsWith('6') ? 12 : 18},
                                                {"vricms", cfop.startsWith('6') ? 12 : 18}});
        if (c.servico)
            servico({{"cfop", c.servico}});
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            if (c.ausente) {
                EXPECT_FALSE(resultado.erro.contains(c.ausente)) << resultado.erro.toStdString();
            }
            EXPECT_TRUE(dialogos.inputs().empty());  // refused before the country is asked
            continue;
        }
        Var.TipoOperacaoExterior = QString(c.uf) == "EX" ? "E" : "";
        if (QString(c.uf) == "EX")
            dialogos.queueInput("china").queueInput("SP").queueInput("SANTOS");
        geraOk(c.nome);
        EXPECT_EQ(v("//ide/idDest"), c.idDest);
    }
    confereGuardados();
}

// A CST from the Simples Nacional (CRT 1 and 4, rule 590) or a CSOSN from the other regimes
// (CRT 2 and 3, rule 591) is refused naming the item, whatever put the item in (the invoice
// window, order billing, imports); CST 61 goes under every regime.
TEST_F(Destino, CodigoDoIcmsDoOutroRegimeERecusado)
{
    struct Caso {
        const char* crt;
        QStringList codigos;  // the items' codes, in order
        QStringList recusa;
    };
    const std::vector<Caso> casos{
        {"1", {"102", "00"}, {"item 2 (produto 789100 - PRODUTO TESTE)", "CST 00", "Simples Nacional (CRT 1)", "CSOSN"}},
        {"1", {"90"}, {"item 1", "CST 90", "CRT 1"}},
        {"4", {"500", "102", "10"}, {"item 3", "CST 10", "Simples Nacional (CRT 4)"}},
        {"2", {"101"}, {"item 1", "CSOSN 101", "excesso de sublimite (CRT 2)", "CST"}},
        {"3", {"00", "900"}, {"item 2", "CSOSN 900", "regime normal (CRT 3)"}},
        {"3", {"102"}, {"item 1", "CSOSN 102", "CRT 3"}},
        {"1", {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900", "61"}, {}},
        {"4", {"102", "61"}, {}},
        {"2", {"00", "90", "61"}, {}},
        {"3", {"00", "10", "20", "40", "41", "51", "60", "61", "70", "90"}, {}},
    };
    insere("produtos", {{"cdbarra", "789100"}, {"qtribicm", 1}, {"icmadrem", 1.25}, {"cest", "0100100"}});
    for (const Caso& c : casos) {
        const QString nome = QString("CRT ") + c.crt + " " + c.codigos.join(",");
        SCOPED_TRACE(nome.toStdString());
        sql("delete from nf_dados");
        sql("delete from nf_corpo");
        sql("update empresa set Crt = ?", {c.crt});
        cabecalho();
        int n = 1;
        for (const QString& st : c.codigos)
            item({{"NrItemNF", n++}, {"st", st}, {"iva", 0}});
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        geraOk(nome);
        EXPECT_EQ(v("//emit/CRT"), c.crt);
        EXPECT_EQ(conta("//det"), c.codigos.size());
    }
    confereGuardados();
}

// A sale not made in person (indPres 2, 3, 4, 9) says whether a third party's platform took it
// (rule 434): 0 through the business's own channel, 1 with the platform's CNPJ and the seller's
// identification there, after the payment; one in person (0, 1, 5) carries neither. A platform
// the authority cannot take is refused naming the box.
TEST_F(Destino, IndicadorDoIntermediadorNaVendaNaoPresencial)
{
    struct Caso {
        const char* tpatend;
        QVariant indintermed, cnpj, id;
        const char* escrito;  // indIntermed, "" when absent
        QStringList recusa;
    };
    const QVariant nulo;
    const QString id60(60, 'L');
    const std::vector<Caso> casos{
        {"0", nulo, nulo, nulo, "", {}},
        {"1", "1", "11222333000181", "LOJA", "", {}},  // a stale platform of a sale in person is not written
        // Outside the establishment without the note the goods left with (864).
        {"5", nulo, nulo, nulo, "", {"5 - Presencial fora do estabelecimento", "Regra 864"}},
        {"2", nulo, nulo, nulo, "0", {}},  // an invoice saved before the box: own channel
        {"2", "0", nulo, nulo, "0", {}},
        {"3", "0", "", "", "0", {}},
        {"4", "1", "11222333000181", "AB", "1", {}},
        {"9", "1", "11.222.333/0001-81", id60, "1", {}},
        {"2", "1", "11222333000182", "LOJA", "", {"CNPJ do Intermediador", "11222333000182"}},
        {"9", "1", nulo, "LOJA", "", {"CNPJ do Intermediador"}},
        {"3", "1", "11222333000181", "L", "", {"Id. no Intermediador"}},
        {"2", "1", "11222333000181", "  ", "", {"Id. no Intermediador"}},
    };
    item();
    for (const Caso& c : casos) {
        const QString nome = QString("indPres ") + c.tpatend + " " + c.indintermed.toString() + " " + c.id.toString();
        SCOPED_TRACE(nome.toStdString());
        sql("delete from nf_dados");
        cabecalho({{"tpatend", c.tpatend}, {"indintermed", c.indintermed}, {"cnpjintermed", c.cnpj},
                   {"idintermed", c.id}});
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        geraOk(nome);
        EXPECT_EQ(v("//ide/indPres"), c.tpatend);
        EXPECT_EQ(v("//ide/indIntermed"), c.escrito);
        EXPECT_EQ(filhos("//ide").indexOf("indIntermed"),
                  QString(c.escrito).isEmpty() ? -1 : filhos("//ide").indexOf("indPres") + 1);
        if (QString(c.escrito) == "1") {
            EXPECT_EQ(filhos("//infIntermed"), (QStringList{"CNPJ", "idCadIntTran"}));
            EXPECT_EQ(v("//infIntermed/CNPJ"), "11222333000181");
            EXPECT_EQ(v("//infIntermed/idCadIntTran"), c.id.toString());
            const QStringList grupos = filhos("//infNFe");
            EXPECT_EQ(grupos.indexOf("infIntermed"), grupos.indexOf("pag") + 1);
        } else {
            EXPECT_FALSE(tem("//infIntermed"));
        }
    }
    confereGuardados();
}

// The clerk's road to a final consumer in another state: the customer chosen sets "Destino",
// the items take the interstate CFOP, and the request carries the interstate ICMS sharing,
// whose totals are the sums of the items.
TEST(DestinoEstrada, ConsumidorDeOutroEstadoLevaAPartilhaDoIcms)
{
    ItensInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30))};
    inst.banco()->Execute("update empresa set nmemp = 'EMPRESA EMITENTE LTDA', cpf = '12345678000195', "
                          "RG = '123456785016', rua = 'AV PAULISTA', nr = '1000', bairro = 'BELA VISTA', "
                          "cep = '01310100', cidade = 'SAO PAULO', uf = 'SP', CDcid = '50308', cdUF = '35', "
                          "CDpais = '1058', Crt = '3'");
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 9}, {"nmcli", "CONSUMIDOR DE MINAS"}, {"cpf", "123.456.789-09"},
                            {"RG", ""}, {"rua", "RUA DA BAHIA"}, {"nr", "50"}, {"bairro", "CENTRO"},
                            {"cep", "30160-010"}, {"cidade", "BELO HORIZONTE"}, {"uf", "MG"}, {"CDcid", "06200"},
                            {"cdUF", "31"}, {"CDpais", "1058"}});
    inst.linha("Icms_Partilha", {{"CDUF", "31"}, {"UF", "MG"}, {"IcmsIE", 18}, {"IcmsP", 12}});
    const QString m = inst.dados() + "uninfe/";
    Var.PastaEnvio = m + "envio/";
    Var.PastaRetorno = m + "retorno/";
    Var.ModoEmissao = "1";
    Var.FusoHorario = "-03:00";
    Var.UsaPartilhaIcms = "1";
    Var.LayoutNota = "00";

    DialogScript dialogs;
    frmsaida w;
    w.Load();
    IniciaNotaNova(w);
    ASSERT_EQ(w.txtnfnr->text(), "1");
    EXPECT_EQ(w.cboIdDest->currentText(), "1 - Op.Interna");
    w.txtCdCli->setText("9");
    EXPECT_EQ(w.cboIdDest->currentText(), "2 - Op.Interestadual");
    w.txtpcons->setCurrentIndex(1);
    w.txtNatOp->setText("VENDA");
    w.Command2->click();
    w.SSTab1->setCurrentIndex(1);
    for (const char* quantidade : {"2", "3"}) {
        // Typed at SP's 18 %, taxed at the 12 % between the states.
        PreencheItem(w, "7891", "6102");
        w.txtQtde->setText(quantidade);
        w.txtvrt->setText(vb::Format(QVariant(2.5 * vb::Val(quantidade)), "Currency"));
        w.Command1->click();
    }
    ASSERT_EQ(inst.itens(), 2);

    const nfe::ResultadoXml r = nfe::GeraXmlNfe(nfe::LeNotaTela());
    ASSERT_TRUE(r.ok()) << r.erro.toStdString();
    xml::Document doc;
    QFile f(r.caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(doc.LoadString(QString::fromUtf8(f.readAll())));
    auto v = [&doc](const QString& x) { return doc.SelectSingleNode(x).text(); };
    EXPECT_EQ(v("//ide/idDest"), "2");
    EXPECT_EQ(v("//dest/enderDest/UF"), "MG");
    ASSERT_EQ(doc.SelectNodes("//det/imposto/ICMSUFDest").size(), 2u);
    qint64 dest = 0, fcp = 0, remet = 0;
    for (const auto& p : doc.SelectNodes("//det/imposto/ICMS/ICMS00/pICMS"))
        EXPECT_EQ(p.text(), "12.00");
    for (const auto& g : doc.SelectNodes("//det/imposto/ICMSUFDest")) {
        EXPECT_EQ(g.child("pICMSInter").text(), "12.00");
        dest += std::llround(g.child("vICMSUFDest").text().toDouble() * 100);
        fcp += std::llround(g.child("vFCPUFDest").text().toDouble() * 100);
        remet += std::llround(g.child("vICMSUFRemet").text().toDouble() * 100);
    }
    EXPECT_GT(dest, 0);
    EXPECT_EQ(std::llround(v("//ICMSTot/vICMSUFDest").toDouble() * 100), dest);
    EXPECT_EQ(std::llround(v("//ICMSTot/vFCPUFDest").toDouble() * 100), fcp);
    EXPECT_EQ(std::llround(v("//ICMSTot/vICMSUFRemet").toDouble() * 100), remet);
    EXPECT_EQ(v("//ICMSTot/vProd"), "12.50");
    dialogs.verify();
    EXPECT_TRUE(dialogs.messages().empty());
    ConfereXsd({r.caminho});
}

}  // namespace

}  // namespace geraxml_teste
