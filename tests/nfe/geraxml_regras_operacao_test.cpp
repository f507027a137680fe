// The authority's rules of the operation as a whole, run by the writer on a saved invoice: an
// ICMS code a recipient who pays no ICMS or is exempt cannot take, services without the
// company's municipal registration, an export without its place of shipment, a fuel CFOP without
// the fuel group, a sale outside the establishment without its reference. Each is refused before
// anything reaches the monitor's folder, naming the box; each published exception passes. And
// the exceptions of rules already in the table: an import's total, a payment "90 - Sem
// pagamento" beside another, an empty CNPJ of the place of delivery.
#include "geraxml_fixture.h"
#include "invoice/chave_acesso.h"
#include "nfe/regras_pedido.h"
#include "support/recusa_esperada.h"
#include "support/troca_xml.h"

namespace geraxml_teste {

struct RegrasOperacao : NotaXml {
    void SetUp() override
    {
        NotaXml::SetUp();
        for (const char* c : {"5949", "5915", "6915", "5101", "5656", "5405"})
            insere("cfops", {{"cfop", c}, {"natop", "OPERACAO"}, {"estado", Q("0 - Não")}, {"tipo", Q("0 - Saída")}});
    }
    void nota(const Colunas& cabecalhoNota, const Colunas& itemNota)
    {
        sql("delete from nf_dados");
        sql("delete from nf_corpo");
        cabecalho(cabecalhoNota);
        item(itemNota);
    }
    struct Caso {
        const char* nome;
        Colunas cabecalho, item;
        QStringList recusa;  // empty: written
    };
    void confere(const std::vector<Caso>& casos)
    {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            nota(c.cabecalho, c.item);
            if (c.recusa.isEmpty())
                geraOk(c.nome);
            else
                recusado(c.recusa);
        }
        confereGuardados();
    }
};

namespace {

// A consumer who pays no ICMS: no CPF/CNPJ registration, a final consumer.
const Colunas kConsumidor = {{"cpf", "123.456.789-09"}, {"RG", ""}, {"tpcons", "1"}};
// A company registered as exempt.
const Colunas kIsento = {{"RG", "ISENTO"}};
// The same company in Rio de Janeiro, a state that takes an exempt contributor (805).
const Colunas kIsentoNoRio = {{"RG", "ISENTO"}, {"uf", "RJ"}, {"cdUF", "33"}, {"CDCIDADE", "04557"},
                              {"cidade", "RIO DE JANEIRO"}, {"cep", "20010000"}, {"tpop", "2"}};
// CST 50 or 90 carry no own ICMS in these rows.
const Colunas kSemIcms = {{"bcicms", 0}, {"Icms", 0}, {"vricms", 0}};

}  // namespace

// 508 and 529: the ICMS code against the recipient's registration, with the published
// exceptions (a CFOP of remittance under CST 50, a deferral within the state, repairs).
TEST_F(RegrasOperacao, CstQueODestinatarioNaoAceita)
{
    auto com = [](Colunas base, const Colunas& mais) {
        for (auto it = mais.begin(); it != mais.end(); ++it)
            base.insert(it.key(), it.value());
        return base;
    };
    confere({
        {"508 consumidor com CST 50", kConsumidor, com(kSemIcms, {{"st", "50"}}),
         {"item 1 (789100)", "CST 50", "não contribuinte", "00, 20, 40, 41 ou 60", "aba Produtos", "RG/IE", "Regra 508"}},
        {"508 consumidor com CST 90", kConsumidor, com(kSemIcms, {{"st", "90"}}), {"CST 90", "Regra 508"}},
        {"consumidor com CST 00", kConsumidor, {}, {}},
        {"consumidor com CST 41", kConsumidor, com(kSemIcms, {{"st", "41"}}), {}},
        {"consumidor, CST 50 numa remessa 5949", kConsumidor, com(kSemIcms, {{"st", "50"}, {"cfop", "5949"}}), {}},
        {"consumidor, diferimento dentro do estado", kConsumidor, {{"st", "51"}}, {}},
        {"529 isento com CST 50", kIsento, com(kSemIcms, {{"st", "50"}}),
         {"item 1 (789100)", "CST 50", "ISENTO", "RG/IE", "Regra 529"}},
        // SP takes an exempt contributor only in an untaxed sale (805): the exceptions of 529
        // pass in a state that takes one, and SP's own refusal follows them.
        {"isento do RJ, CST 50 num conserto 6915", kIsentoNoRio, com(kSemIcms, {{"st", "50"}, {"cfop", "6915"}}), {}},
        {"805 isento de SP, CST 50 num conserto 5915", kIsento, com(kSemIcms, {{"st", "50"}, {"cfop", "5915"}}),
         {"ISENTO", "SEFAZ de SP", "CST 50", "Regra 805"}},
        {"805 isento de SP, diferimento a empresa dentro do estado", kIsento, {{"st", "51"}},
         {"ISENTO", "SEFAZ de SP", "CST 51", "Regra 805"}},
        {"contribuinte com CST 50", {}, com(kSemIcms, {{"st", "50"}}), {}},
    });
}

// 530: a service needs the company's municipal registration; 864: a sale made in person outside
// the establishment refers to the note the goods left with; 660: a fuel CFOP carries the fuel
// group, which a product without its ANP code cannot give.
TEST_F(RegrasOperacao, ServicoForaDoEstabelecimentoECombustivel)
{
    sql("delete from nf_dados");
    sql("delete from nf_corpo");
    cabecalho();
    item();
    servico({{"NrItemNF", 2}});
    sql("update empresa set inscmun = ''");
    recusado({"item 2 (SRV1)", "serviço (ISSQN)", "inscrição municipal", "Inscr.Municipal", "Regra 530"});
    sql("update empresa set inscmun = '1234567'");
    geraOk("servico com inscricao municipal");
    EXPECT_EQ(v("//emit/IM"), "1234567");

    sql("delete from nf_corpo");
    item();
    sql("update nf_dados set tpatend = '5'");
    recusado({"Presença", "5 - Presencial fora do estabelecimento", "aba NF Referênciada", "Regra 864"});
    const QString remessa = QStringLiteral("352612") + "12345678000195" + "55" + "001" + "000000012" + "1" + "00000034";
    insere("nfref", {{"nrnf", "27"}, {"serienf", "1"}, {"modelo", "55"},
                     {"Chave", remessa + QString::number(saida::DigitoVerificadorChave(remessa))}});
    geraOk("fora do estabelecimento com a nota de remessa");
    EXPECT_EQ(v("//ide/indPres"), "5");

    sql("delete from nfref");
    sql("update nf_dados set tpatend = '1'");
    sql("update nf_corpo set cfop = '5656'");
    recusado({"item 1 (789100)", "CFOP de combustível (5656)", "código ANP", "cadastro de produtos", "Regra 660"});
    sql("update nf_corpo set cfop = '5405'");
    geraOk("cfop vizinho, de outro grupo");
    confereGuardados();
}

// 526: an export names its place of shipment; the clerk who leaves the writer's questions blank
// sees the refusal, and a return sent abroad needs none.
TEST_F(RegrasOperacao, ExportacaoSemLocalDeEmbarque)
{
    sql("delete from nf_dados");
    sql("delete from nf_corpo");
    cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
               {"CDpais", "1600"}, {"cep", ""}, {"fone", ""}, {"tpop", "3"}, {"cidade", "EXTERIOR"}});
    item({{"cfop", "7102"}, {"st", "41"}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}});
    Var.TipoOperacaoExterior = "E";
    dialogos.queueInput("CHINA").queueInput("").queueInput("");
    recusado({"item 1 (789100)", "exportação (CFOP 7102)", "local de embarque", "UF DE EMBARQUE", "Regra 526"});
    dialogos.queueInput("CHINA").queueInput("SP").queueInput("");
    recusado({"Regra 526"});
    dialogos.queueInput("CHINA").queueInput("sp").queueInput("porto de santos");
    geraOk("exportacao com local de embarque");
    EXPECT_EQ(v("//exporta/UFSaidaPais"), "SP");
    EXPECT_EQ(v("//exporta/xLocExporta"), "PORTO DE SANTOS");
    Var.TipoOperacaoExterior.clear();
    confereGuardados();

    // A return of goods sent abroad (finNFe 4, CFOP 7201) leaves with no place of shipment.
    const QByteArray certo = xml.toUtf8();
    QByteArray devolucao = trocaxml::Troca(trocaxml::Troca(certo, "ide", "finNFe", "4"), "det", "CFOP", "7201");
    const int de = devolucao.indexOf("<exporta>"), ate = devolucao.indexOf("</exporta>") + 10;
    devolucao.remove(de, ate - de);
    EXPECT_FALSE(nfe::RecusaRegras(devolucao).contains("Regra 526"));
}

// An item saved under a deferral (CST 51) and one with a discount, as the item entry stored them,
// written by the writer: the deferral's group states the operation's ICMS (1.850,00 x 18 % =
// 333,00), its share (33,33 %) and the part deferred (110,99), the ICMS due (222,01) being the
// item's; PIS and COFINS are based on the value less the discount (1.000,00 - 50,00 = 950,00).
TEST_F(RegrasOperacao, DiferimentoEDescontoComoOItemOsGuardou)
{
    sql("delete from nf_dados");
    sql("delete from nf_corpo");
    cabecalho();
    item({{"st", "51"}, {"qtde", 10}, {"vru", 185}, {"vrt", 1850}, {"bcicms", 1850}, {"vricms", 222.01},
          {"pdif", 33.33}, {"pis", 30.53}, {"cofins", 140.6}});
    item({{"NrItemNF", 2}, {"cdbarra", "789200"}, {"qtde", 40}, {"vru", 25}, {"vrt", 1000}, {"VRDESC", 50},
          {"bcicms", 950}, {"vricms", 171}, {"pis", 15.68}, {"cofins", 72.2}});
    geraOk("diferimento e desconto");
    const QString g = "//det[@nItem='1']/imposto/ICMS/ICMS51/";
    EXPECT_EQ(v(g + "vBC"), "1850.00");
    EXPECT_EQ(v(g + "vICMSOp"), "333.00");
    EXPECT_EQ(v(g + "pDif"), "33.33");
    EXPECT_EQ(v(g + "vICMSDif"), "110.99");
    EXPECT_EQ(v(g + "vICMS"), "222.01");
    EXPECT_EQ(v("//ICMSTot/vICMS"), "393.01");  // 222,01 + 171,00
    EXPECT_EQ(v("//det[@nItem='2']/imposto/PIS/PISAliq/vBC"), "950.00");
    EXPECT_EQ(v("//det[@nItem='2']/imposto/COFINS/COFINSAliq/vBC"), "950.00");
    EXPECT_EQ(v("//det[@nItem='2']/imposto/PIS/PISAliq/vPIS"), "15.68");
    const QByteArray certo = xml.toUtf8();
    EXPECT_TRUE(nfe::RecusaRegras(certo).isEmpty()) << nfe::RecusaRegras(certo).toStdString();
    EXPECT_TRUE(nfe::RecusaRegras(trocaxml::Troca(certo, "ICMS51", "vICMSDif", "111.10")).contains("Regra 352"));
    confereGuardados();
}

// The exceptions of rules already in the table that refused notes the authority authorised.
TEST_F(RegrasOperacao, ExcecoesPublicadasDasRegrasDeSomas)
{
    sql("delete from nf_dados");
    sql("delete from nf_corpo");
    cabecalho();
    item();
    geraOk("nota certa");
    const QByteArray certo = xml.toUtf8();
    ASSERT_TRUE(nfe::RecusaRegras(certo).isEmpty()) << nfe::RecusaRegras(certo).toStdString();
    const QByteArray comPagamento = trocaxml::Troca(trocaxml::Troca(certo, "detPag", "tPag", "01"), "detPag", "vPag", "100.00");
    auto doisMeios = [&](const char* segundo, const char* valor) {
        return QByteArray(comPagamento)
            .replace("<tPag>01</tPag>", "<tPag>99</tPag><xPag>VALE</xPag>")
            .replace("<vPag>100.00</vPag>", QByteArray("<vPag>") + valor + "</vPag>")
            .replace("</detPag>", QByteArray("</detPag><detPag><tPag>") + segundo + "</tPag><vPag>0.00</vPag></detPag>");
    };
    // The entrega group with an empty CNPJ, which the layout's type allows.
    QByteArray entrega = certo;
    entrega.replace("<det ", "<entrega><CNPJ></CNPJ><xLgr>RUA B</xLgr><nro>1</nro><xBairro>CENTRO</xBairro>"
                             "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></entrega><det ");
    QByteArray entregaErrada = entrega;
    entregaErrada.replace("<CNPJ></CNPJ><xLgr>", "<CNPJ>11222333000180</CNPJ><xLgr>");
    const QByteArray importacao =
        trocaxml::Troca(trocaxml::Troca(certo, "det", "CFOP", "3102"), "ICMSTot", "vNF", "131.45")
            .replace("</prod>", "<DI><nDI>2401234567</nDI><dDI>2026-11-20</dDI><xLocDesemb>SANTOS</xLocDesemb>"
                                "<UFDesemb>SP</UFDesemb><dDesemb>2026-11-25</dDesemb><tpViaTransp>1</tpViaTransp>"
                                "<vAFRMM>0.00</vAFRMM><tpIntermedio>1</tpIntermedio><cExportador>EXP</cExportador>"
                                "<adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB</cFabricante></adi>"
                                "</DI></prod>")
            .replace("<tpNF>1</tpNF>", "<tpNF>0</tpNF>");
    struct Caso {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;
    };
    const std::vector<Caso> casos{
        {"865 pago a menos", trocaxml::Troca(comPagamento, "detPag", "vPag", "99.99"), {"somam menos", "Regra 865"}},
        {"99 de 100,00 e 90 de 0,00", doisMeios("90", "100.00"), {}},
        {"99 a menos ao lado de 90 de 0,00", doisMeios("90", "60.00"), {}},
        {"865 99 a menos ao lado de 01 de 0,00", doisMeios("01", "60.00"), {"Regra 865"}},
        {"610 total um centavo fora", trocaxml::Troca(certo, "ICMSTot", "vNF", "100.01"), {"Regra 610"}},
        {"importacao com o total da nota acrescido",
         QByteArray(importacao).replace("<PIS>", "<IPI><cEnq>999</cEnq><IPINT><CST>01</CST></IPINT></IPI><PIS>"), {}},
        // The same import without the IPI group (597).
        {"597 importacao sem o grupo do IPI", importacao,
         {"item 1 (789100)", "importação (CFOP 3102)", "grupo do IPI", "Regra 597"}},
        {"entrega com CNPJ vazio", entrega, {}},
        {"514 entrega com CNPJ errado", entregaErrada, {"local de entrega", "11222333000180", "Regra 514"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusa(nfe::RecusaRegras(c.pedido), c.recusa);
    }
}

}  // namespace geraxml_teste
