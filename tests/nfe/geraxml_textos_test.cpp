// Every text the request carries is cut to the length the layout gives its element, whatever
// the stored rows hold (imported and older rows are longer than the windows let a clerk type).
#include "geraxml_fixture.h"

#include "nfe/geraxml_interno.h"

namespace geraxml_teste {

namespace {

// Letters only, so that a cut never ends in a blank and every element comes out exactly as
// long as the layout allows.
QString Longo(int tamanho)
{
    QString s;
    while (s.size() < tamanho)
        s += QStringLiteral("ABCDEFGHIJ");
    return s.left(tamanho);
}

struct Corte {
    const char* xpath;
    int maximo;
};

struct Textos : NotaXml {
    void confere(const std::vector<Corte>& cortes)
    {
        for (const Corte& c : cortes) {
            SCOPED_TRACE(c.xpath);
            ASSERT_TRUE(tem(c.xpath));
            EXPECT_EQ(v(c.xpath).size(), c.maximo);
        }
    }
};

TEST_F(Textos, EveryTextOfASaleIsCutToItsElement)
{
    inst.escreveDados("ambiente.ini", {"1 - Producao"});
    const QString l = Longo(600);
    sql("update empresa set nmemp = ?, nmfant = ?, rua = ?, nr = ?, bairro = ?, cidade = ?, inscmun = ?",
        {l, l, l, l, l, l, l});
    // An interstate sale with a carrier and a vehicle (kept for the taxpayer's observation).
    cabecalho({{"nmcli", l}, {"rua", l}, {"NRCLI", l}, {"bairro", l}, {"cidade", l}, {"uf", "MG"}, {"cdUF", "31"}, {"RG", "0623079040081"},
               {"CDCIDADE", "06200"}, {"tpop", "2"}, {"nmtra", l}, {"cpftra", "11222333000181"},
               {"ruatra", l}, {"cidadetra", l}, {"especie", l}, {"marca", l}, {"numero", l},
               {"placa", l}, {"ufplaca", "SP"}, {"qtdev", "1"}});
    item({{"cfop", "6102"}, {"Icms", 12}, {"vricms", 12}, {"cdbarra", Longo(80)}, {"dspro", l}, {"un", l}, {"xNPed", l}, {"xnitped", "1"},
          {"infocompl", Longo(900)}, {"cdanp", "210203001"}, {"ufanp", "MG"}});
    insere("produtos", {{"cdbarra", Longo(80)}, {"cdanp", "210203001"}, {"descanp", l}});
    servico({{"NrItemNF", 2}, {"cfop", "6933"}, {"cdbarra", Longo(80)}, {"dspro", l}, {"un", l},
             {"infocompl", Longo(900)}});
    insere("cfops", {{"cfop", "6933"}, {"natop", "SERVICO"}, {"estado", "1 - Sim"}, {"tipo", "0 - Saída"}});
    insere("faturas", {{"nfnr", "27"}, {"serie", "1"}, {"fatnr", l}, {"dtv", "2027-01-12"}, {"valor", 250}});
    tela.txtNatOp = l;
    tela.txtcomplemento = l;
    tela.txtmsg2 = Longo(5000);
    geraOk("venda");
    confere({
        {"//ide/natOp", 60},
        {"//emit/xNome", 60},
        {"//emit/xFant", 60},
        {"//emit/enderEmit/xLgr", 60},
        {"//emit/enderEmit/nro", 60},
        {"//emit/enderEmit/xBairro", 60},
        {"//emit/enderEmit/xMun", 60},
        {"//emit/IM", 15},
        {"//dest/xNome", 60},
        {"//dest/enderDest/xLgr", 60},
        {"//dest/enderDest/nro", 60},
        {"//dest/enderDest/xCpl", 60},
        {"//dest/enderDest/xBairro", 60},
        {"//dest/enderDest/xMun", 60},
        {"//det[@nItem='1']/prod/cProd", 60},
        {"//det[@nItem='1']/prod/xProd", 120},
        {"//det[@nItem='1']/prod/uCom", 6},
        {"//det[@nItem='1']/prod/uTrib", 6},
        {"//det[@nItem='1']/prod/xPed", 15},
        {"//det[@nItem='1']/prod/comb/descANP", 95},
        {"//det[@nItem='1']/infAdProd", 500},
        {"//det[@nItem='2']/prod/cProd", 60},
        {"//det[@nItem='2']/prod/xProd", 120},
        {"//det[@nItem='2']/prod/uCom", 6},
        {"//det[@nItem='2']/prod/uTrib", 6},
        {"//det[@nItem='2']/infAdProd", 500},
        {"//transp/transporta/xNome", 60},
        {"//transp/transporta/xEnder", 60},
        {"//transp/transporta/xMun", 60},
        {"//transp/vol/esp", 60},
        {"//transp/vol/marca", 60},
        {"//transp/vol/nVol", 60},
        {"//infAdic/infCpl", 5000},
        {"//infAdic/obsCont/xTexto", 60},
    });
    // However long the stored instalment number, the request carries the authority's own.
    EXPECT_EQ(v("//cobr/dup/nDup"), "001");
    confereGuardados();
}

TEST_F(Textos, TheTextsOfAnImportAndOfAnExport)
{
    const QString l = Longo(600);
    cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
               {"CDpais", "1600"}, {"cep", ""}, {"tpop", "3"}});
    item({{"cfop", "3102"}, {"st", "00"}});
    insere("nf_importacao", {{"Serie", "1"}, {"NfNr", "27"}, {"CdPro", "789100"}, {"IdPro", 1}, {"nve", "AA0001"},
                             {"NrDocImp", l}, {"DtDocImp", "2026-11-30"}, {"LocDesemb", l}, {"ufDesemb", "SP"},
                             {"DtDesemb", "2026-12-01"}, {"TpVia", "01"}, {"VrAfrmm", 10}, {"tpimp", "1"},
                             {"cnpjimp", "11222333000181"}, {"ufimp", "SP"}, {"cdexp", l}, {"cdfab", l},
                             {"bcimp", 100}, {"vrad", 5}, {"vrimp", 12}, {"vriof", 1}});
    Var.TipoOperacaoExterior = "I";
    dialogos.queueInput(l);  // the country's name
    geraOk("importacao");
    confere({
        {"//dest/enderDest/xPais", 60},
        {"//det/prod/DI/nDI", 15},
        {"//det/prod/DI/xLocDesemb", 60},
        {"//det/prod/DI/cExportador", 60},
        {"//det/prod/DI/adi/cFabricante", 60},
    });

    sql("delete from nf_importacao");
    sql("update nf_corpo set cfop = '7102', st = '41', bcicms = 0, Icms = 0, vricms = 0");  // an export goes untaxed (rule 527)
    Var.TipoOperacaoExterior = "E";
    dialogos.queueInput(l).queueInput("SP").queueInput(l);  // country, state and place of departure
    geraOk("exportacao");
    confere({{"//dest/enderDest/xPais", 60}, {"//exporta/xLocExporta", 60}});
    confereGuardados();
}

// The messages are never cut: the request's infCpl takes 5000 characters of the invoice's
// message and the order's together, and one more is refused before the monitor's folder.
TEST_F(Textos, MessagesBeyondTheAdditionalInformationAreRefusedNotCut)
{
    const struct {
        int mensagem;
        const char* pedido;
        bool aceita;
    } casos[] = {{5000, "", true}, {4989, "PEDIDO 1234", true}, {4990, "PEDIDO 1234", false}, {5001, "", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        sql("delete from nf_dados");
        sql("delete from nf_corpo");
        cabecalho();
        item();
        tela.txtmsg2 = Longo(c.mensagem);
        tela.txtMsgPed = c.pedido;
        if (!c.aceita) {
            recusado({"Erro! As informações complementares da nota", "têm 5001 caracteres", "no máximo 5000",
                      "Encurte a mensagem da nota"});
            continue;
        }
        geraOk();
        EXPECT_EQ(v("//infAdic/infCpl"), Longo(c.mensagem) + c.pedido);
    }
    confereGuardados();
}

// The one place that cuts: a text at its length stays whole, a longer one loses its end and
// the blanks the cut leaves; codes and values of closed lists are never cut.
TEST(TextosDoPedido, CutAtTheElementsLength)
{
    using nfe::detail::CortaTexto;
    EXPECT_EQ(CortaTexto(u"uCom", "CAIXA1"), "CAIXA1");
    EXPECT_EQ(CortaTexto(u"uCom", "CAIXA12"), "CAIXA1");
    EXPECT_EQ(CortaTexto(u"uCom", "CX    DE 12"), "CX");
    EXPECT_EQ(CortaTexto(u"xProd", Longo(121)), Longo(120));
    EXPECT_EQ(CortaTexto(u"infCpl", Longo(5001)).size(), 5000);
    EXPECT_EQ(CortaTexto(u"cEAN", Longo(30)), Longo(30));
    EXPECT_EQ(CortaTexto(u"cListServ", Longo(30)), Longo(30));
}

}  // namespace

}  // namespace geraxml_teste
