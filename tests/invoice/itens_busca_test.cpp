#include "itens_fixture.h"
#include "platform/text.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

TEST(ItensBusca, CodigoDigitadoProcuraCadaPrefixoEPreencheNoUltimo)
{
    ItensInstall inst;
    inst.produto({{"cdbarra", "78"}, {"dspro", "OUTRO"}, {"un", "CX"}, {"ncm", "11111111"}});
    DialogScript dialogs;
    auto w = AbreNota();
    Digita(w->txtCdPro, "78");
    EXPECT_EQ(w->txtDsPro->text(), "OUTRO");
    w->txtcomplprod->setText("AZUL");
    Var.InfAdicionalItem = "OBS";
    Digita(w->txtCdPro, "9");  // "789" is no product: the fields are emptied
    EXPECT_EQ(w->txtDsPro->text(), "");
    EXPECT_EQ(w->txtcomplprod->text(), "");
    EXPECT_EQ(w->txtpis->text(), "0");
    EXPECT_EQ(w->txtncm->text(), "");
    EXPECT_EQ(Var.InfAdicionalItem, "");
    EXPECT_FALSE(w->Command29->isEnabled());
    Digita(w->txtCdPro, "1");
    EXPECT_EQ(w->txtDsPro->text(), "PARAFUSO CAO");
    EXPECT_EQ(w->txtunpro->text(), "UN");
    EXPECT_EQ(w->txtcdgtin->text(), "7891000100103");
    EXPECT_EQ(w->txtvru->text(), "R$ 2,50");
    EXPECT_EQ(w->txtpis->text(), "1,65");
    EXPECT_EQ(w->txtcstpis->text(), "1");
    EXPECT_EQ(w->txtST->text(), "00");
    EXPECT_EQ(w->txtcest->text(), "");  // normal regime, "00"
    EXPECT_EQ(w->txticms->text(), "18");
    EXPECT_EQ(w->l_Genero->text(), "73");
    EXPECT_EQ(w->CdBarraItem, "7891");
    EXPECT_DOUBLE_EQ(w->PesoBrutoItem, 1.5);
    // The NCM handler replaced the product's own percentage with the table's.
    EXPECT_EQ(w->txtperibt->text(), "13,45");
    EXPECT_DOUBLE_EQ(w->PercIbptFederal, 8.45);
    EXPECT_TRUE(w->Command29->isEnabled());
}

TEST(ItensBusca, SituacaoCestEAliquotaSeguemORegime)
{
    struct Caso {
        const char* regime;
        const char* st;
        const char* csosn;
        const char* usaCest;
        const char* txtST;
        const char* cest;
        const char* icms;
    };
    const Caso casos[] = {
        {"1", "10", "102", "", "202", "0100100", "18"},
        {"1", "00", "102", "", "102", "", "0"},
        {"4", "00", "500", "", "500", "0100100", "0"},
        {"3", "00", "102", "", "00", "", "18"},
        {"3", "60", "102", "", "60", "0100100", "18"},
        {"3", "60", "102", "0", "60", "", "18"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.regime) + "/" + c.st + "/" + c.usaCest);
        ItensInstall inst;
        inst.banco()->Execute("update produtos set st = ?, cfop = ?", {c.st, c.csosn});
        Var.UsaCest = c.usaCest;
        DialogScript dialogs;
        auto w = AbreNota();
        w->txtform->setText(c.regime);
        w->txtCdPro->setText("7891");
        EXPECT_EQ(w->txtST->text(), c.txtST);
        EXPECT_EQ(w->txtcest->text(), c.cest);
        EXPECT_EQ(w->txticms->text(), c.icms);
    }
}

TEST(ItensBusca, ColunaSemValorEsvaziaOCampoEOrigemInvalidaAvisa)
{
    ItensInstall inst;
    inst.produto({{"cdbarra", "78912"}, {"un", "UN"}, {"origem", "0"}});  // no description
    inst.produto({{"cdbarra", "555"}, {"dspro", "X"}, {"origem", "9"}, {"ncm", "99999999"}});
    DialogScript dialogs;
    auto w = AbreNota();
    w->txtCdPro->setText("7891");
    Digita(w->txtCdPro, "2");
    EXPECT_EQ(w->txtDsPro->text(), "");  // not the previous product's description
    EXPECT_EQ(w->txticms->text(), "");

    w->txtCdPro->setText("");
    dialogs.expectMsg("ERRO NOS DADOS DO PRODUTO.");
    w->txtCdPro->setText("555");
    EXPECT_EQ(w->txtDsPro->text(), "X");
    EXPECT_EQ(w->txtncm->text(), "");  // stopped before the NCM
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].title, "ATENÇÃO");
    EXPECT_EQ(dialogs.messages()[0].buttons, 16);
    EXPECT_TRUE(dialogs.messages()[0].prompt.startsWith("ERRO NOS DADOS DO PRODUTO.\r380 "));
}

TEST(ItensBusca, CodigoComApostrofoEGtinSemValor)
{
    ItensInstall inst;
    inst.produto({{"cdbarra", "AB'C"}, {"dspro", "ASPAS"}, {"cdgtin", "SEM"}, {"origem", "0"}});
    DialogScript dialogs;
    auto w = AbreNota();
    w->txtCdPro->setText("AB'C");
    EXPECT_EQ(w->txtDsPro->text(), "ASPAS");
    EXPECT_EQ(w->txtcdgtin->text(), "SEM");
    Var.SemGtin = "1";
    w->txtCdPro->setText("");
    w->txtCdPro->setText("AB'C");
    EXPECT_EQ(w->txtcdgtin->text(), "SEM GTIN");
}

TEST(ItensBusca, BaseExternaNosDoisLayouts)
{
    ItensInstall inst;
    const QString arquivo = inst.dados() + "externa.mdb";
    db::Database::CreateFromSchema(
        arquivo,
        "CREATE TABLE produtos (ref TEXT, cdbarra TEXT, produto TEXT, dspro TEXT, un TEXT, cdgtin TEXT,"
        " cdanp TEXT, ufanp TEXT, rbc REAL, rbcicms REAL, cdpro INTEGER, genero TEXT, pesob REAL,"
        " pesol REAL, pfcp REAL, ipi REAL, iva REAL, peribt REAL, cstpis REAL, pis REAL, cstcf REAL,"
        " cofins REAL, csosn TEXT, Cst TEXT, st TEXT, cfop TEXT, venda REAL, origem TEXT, ncm TEXT,"
        " cest TEXT, Icms REAL, qtfm REAL, qtde REAL);"
        "CREATE INDEX p_ref ON produtos (ref); CREATE INDEX p_cdbarra ON produtos (cdbarra);"
        "INSERT INTO produtos (ref, cdbarra, produto, dspro, un, rbc, rbcicms, cdpro, pesob, csosn,"
        " Cst, st, venda, origem, ncm, Icms, qtfm, qtde) VALUES ('R1', 'B1', 'EXTERNO 00', 'EXTERNO 01',"
        " 'KG', 10, 20, 77, 3, '101', '60', '40', 9.9, '1', '73181500', 12, 50, 60);");
    Var.UsaBaseExterna = "S";
    Var.CaminhoBaseExterna = arquivo;
    DialogScript dialogs;
    {
        Var.TipoIntegracao = "00";
        auto w = AbreNota();
        w->txtCdPro->setText("R1");
        EXPECT_EQ(w->txtDsPro->text(), "EXTERNO 00");
        EXPECT_EQ(w->txtrbcicms->text(), "10");
        EXPECT_EQ(w->txtvru->text(), "");
        EXPECT_EQ(w->CdProItem, "0");
        EXPECT_EQ(w->CdBarraItem, "R1");
        EXPECT_DOUBLE_EQ(w->PesoBrutoItem, 0);
        EXPECT_EQ(w->txtST->text(), "60");
        // Imported origin: the imported share.
        EXPECT_EQ(w->txtperibt->text(), "20,00");
        EXPECT_DOUBLE_EQ(w->PercIbptFederal, 15);
        w->txtform->setText("1");
        w->txtCdPro->setText("");
        w->txtCdPro->setText("R1");
        EXPECT_EQ(w->txtST->text(), "101");
        w->txtCdPro->setText("B1");  // keyed by ref: not found
        EXPECT_EQ(w->txtDsPro->text(), "");
    }
    {
        Var.TipoIntegracao = "01";
        auto w = AbreNota();
        w->txtCdPro->setText("B1");
        EXPECT_EQ(w->txtDsPro->text(), "EXTERNO 01");
        EXPECT_EQ(w->txtrbcicms->text(), "20");
        EXPECT_EQ(w->txtvru->text(), "R$ 9,90");
        EXPECT_EQ(w->CdProItem, "77");
        EXPECT_EQ(w->txtST->text(), "40");
    }
}

TEST(ItensBusca, NcmPartesDoIbptEMonofasico)
{
    ItensInstall inst;
    inst.linha("indibt", {{"ncm", "22021000"}, {"tribnac", 30}, {"tribimp", 35}, {"pestado", 18},
                          {"pfederal", 12}, {"pmun", 1}});  // no imported share
    inst.linha("ncmmono", {{"ncm", "2202"}});
    DialogScript dialogs;
    auto w = AbreNota();
    w->txtperibt->setText("7");
    w->txtncm->setText("22021000");
    EXPECT_EQ(w->txtperibt->text(), "30,00");
    EXPECT_DOUBLE_EQ(w->PercIbptFederal, 12);
    w->Combo2->setCurrentIndex(2);
    w->txtncm->setText("");
    w->txtncm->setText("22021000");
    EXPECT_EQ(w->txtperibt->text(), "35,00");
    EXPECT_DOUBLE_EQ(w->PercIbptFederal, 0);
    EXPECT_DOUBLE_EQ(w->PercIbptEstado, 18);
    // An NCM the table does not know keeps the percentage but carries no shares of another.
    w->txtperibt->setText("9,5");
    w->txtncm->setText("01019999");
    EXPECT_EQ(w->txtperibt->text(), "9,5");
    EXPECT_DOUBLE_EQ(w->PercIbptEstado, 0);
    EXPECT_DOUBLE_EQ(w->PercIbptMunicipal, 0);

    // Monophasic rules: the longest listed prefix decides.
    w->txtcstpis->setText("1");
    w->txtpis->setText("1,65");
    w->txtncm->setText("22021000");
    EXPECT_EQ(w->txtcstpis->text(), "1");  // rules off
    Var.LeiMonofasica = "1";
    Var.CstPisMono = "4";
    Var.PPisMono = "0";
    Var.CstCofinsMono = "4";
    Var.PCofinsMono = "0";
    w->txtncm->setText("22021001");
    EXPECT_EQ(w->txtcstpis->text(), "4");
    EXPECT_EQ(w->txtpis->text(), "0");
    EXPECT_EQ(w->txtcstcf->text(), "4");
    w->txtcstpis->setText("1");
    w->txtncm->setText("2203");
    EXPECT_EQ(w->txtcstpis->text(), "1");
}

TEST(ItensBusca, CfopDigitadoCarregaFlagsNoUltimoDigito)
{
    ItensInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    w->txtNatOp->setText("ANTES");
    Digita(w->txtcfop, "510");
    EXPECT_EQ(w->CfopTipo, " ");
    EXPECT_EQ(w->txtcalc->text(), "");
    Digita(w->txtcfop, "2");
    EXPECT_EQ(w->CfopTipo, "0");
    EXPECT_EQ(w->CfopEstado, "0");
    EXPECT_EQ(w->CfopVenda, "1");
    EXPECT_EQ(w->CfopRement, "0");
    EXPECT_EQ(w->txtcalc->text(), "100");
    EXPECT_EQ(w->txtmovimenta->text(), "1 - Sim");
    EXPECT_EQ(w->txtNatOp->text(), "NATUREZA 5102");

    // A service CFOP replaces the flags, not the product's fields.
    w->txtcfopsrv->setText("1202");
    EXPECT_EQ(w->CfopTipo, "1");
    EXPECT_EQ(w->txtcalcimp->text(), "1 - Sim");
    EXPECT_EQ(w->txtcalc->text(), "100");
    EXPECT_EQ(w->txtNatOp->text(), "NATUREZA 5102");

    // Leaving each field warns about its own code only.
    w->txtcfopsrv->setText("9999");
    EXPECT_EQ(w->CfopTipo, " ");
    EXPECT_EQ(w->txtcalcimp->text(), "");
    w->txtcfop_LostFocus();
    EXPECT_TRUE(dialogs.messages().empty());
    dialogs.expectMsg("CFOP não cadastrado!");
    w->txtcfopsrv_LostFocus();
    EXPECT_EQ(dialogs.messages().back().buttons, 48);

    w->txtcfop->setText("");
    EXPECT_EQ(w->txtcalc->text(), "");
    EXPECT_EQ(w->txtmovimenta->text(), "");
    EXPECT_EQ(w->txtNatOp->text(), "NATUREZA 5102");
    w->txtcfop->setText("5'1");  // an apostrophe is looked up, not an error
    EXPECT_EQ(w->CfopTipo, " ");
}

TEST(ItensBusca, SaidaDoCodigoAvisaListaEMostraUnidades)
{
    ItensInstall inst;
    inst.produto({{"cdbarra", "7891"}, {"dspro", "PARAFUSO LONGO"}, {"origem", "0"}});
    // "Qtde Un X Un Mãe" 2 x 24: a box holds 12.
    inst.linha("unidades", {{"cdbarra", "7891"}, {"nmun", "CX"}, {"qtuf", 2}, {"qtum", 24}, {"vr", 27.5}});
    inst.linha("unidades", {{"cdbarra", "7891"}, {"nmun", "PC"}, {"qtum", 6}, {"vr", 14}});
    inst.linha("nf_corpo", {{"nfnr", "000123"}, {"serie", "001"}, {"tipoprod", "P"}, {"cdbarra", "7891"}});
    inst.linha("receitas", {{"codigo", "7891"}, {"concen", "  CONCENTRACAO 10%  "}});
    Var.ModuloReceituario = "1";
    DialogScript dialogs;
    auto w = AbreNota();
    w->show();
    w->txtCdPro->setText("7891");
    w->txtpFCP->setText("");
    w->txtcstpis->setText("");
    w->txtpis->setText("0");
    dialogs.expectMsg("Código já lançado na NF!");
    w->txtCdPro_LostFocus();
    EXPECT_EQ(dialogs.messages().back().title, "Atenção");
    EXPECT_EQ(w->txtpFCP->text(), "0");
    EXPECT_TRUE(w->Frame2->isVisible());
    ASSERT_EQ(w->List1->count(), 2);
    EXPECT_EQ(w->List1->currentRow(), 0);
    EXPECT_TRUE(w->frmun->isVisible());
    EXPECT_EQ(w->focusWidget(), w->DBGrid5);
    EXPECT_DOUBLE_EQ(w->DBGrid5->valor(0, "qtum").toDouble(), 12);
    EXPECT_DOUBLE_EQ(w->DBGrid5->valor(1, "qtum").toDouble(), 6);
    EXPECT_EQ(w->txtcstpis->text(), "6");
    EXPECT_EQ(Var.InfAdicionalItem, "CONCENTRACAO 10%");

    // Choosing a unit: Enter on the grid, other keys do nothing.
    w->txtvru->setText("99");
    w->DBGrid5->setCurrentCell(1, 0);
    Tecla(w->DBGrid5, Qt::Key_Down);
    EXPECT_TRUE(w->frmun->isVisible());
    w->DBGrid5->setCurrentCell(1, 0);
    w->txtQtde->setText("3");
    Tecla(w->DBGrid5, Qt::Key_Return);
    EXPECT_FALSE(w->frmun->isVisible());
    EXPECT_EQ(w->txtunpro->text(), "PC");
    EXPECT_EQ(w->txtvru->text(), "R$ 14,00");
    EXPECT_EQ(w->txtQtde->text(), "3");
}

TEST(ItensBusca, LayoutDePapelSoPropoeOsCodigos)
{
    ItensInstall inst;
    inst.linha("unidades", {{"cdbarra", "7891"}, {"nmun", "CX"}, {"qtum", 12}, {"vr", 27.5}});
    inst.linha("nf_corpo", {{"nfnr", "000123"}, {"serie", "001"}, {"tipoprod", "P"}, {"cdbarra", "7891"}});
    DialogScript dialogs;
    auto w = AbreNota();
    Var.LayoutNota = "01";
    w->txtCdPro->setText("7891");
    w->txtCdPro->setText("");
    w->txtpFCP->setText("x");
    w->txtCdPro_LostFocus();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_FALSE(w->frmun->isVisibleTo(w.get()));
    EXPECT_EQ(w->txtpFCP->text(), "x");
    EXPECT_EQ(w->txtcstpis->text(), "6");
    EXPECT_EQ(w->txtcstcf->text(), "6");
}

TEST(ItensBusca, GtinAoSairDoCampo)
{
    ItensInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    for (const char* semAviso : {"", " SEM GTIN ", "7891000100103"}) {
        w->txtcdgtin->setText(semAviso);
        w->txtcdgtin_LostFocus();
    }
    EXPECT_TRUE(dialogs.messages().empty());
    for (const char* comAviso : {"78910A", "   "}) {
        dialogs.expectMsg("Erro! Código GTIN incorreto!");
        w->txtcdgtin->setText(comAviso);
        w->txtcdgtin_LostFocus();
        EXPECT_EQ(w->txtcdgtin->text(), comAviso);
    }
}

// Layout "00": only an empty code box skips the rest of leaving it. A code of zeros or blanks
// names no product (nothing is looked up under it), yet the PIS and COFINS situation codes are
// proposed from the rates as for any other code, and the clerk's item is saved.
TEST(ItensBusca, CodigoDeZerosPropoeSituacoesEGravaOItem)
{
    ItensInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    w->show();
    w->txtpFCP->setText("x");
    w->txtCdPro_LostFocus();  // the box left empty
    EXPECT_EQ(w->txtcstpis->text(), "");
    EXPECT_EQ(w->txtpFCP->text(), "x");

    int itens = 0;
    for (const char* codigo : {"0", "000", "  "}) {
        SCOPED_TRACE(std::string("[") + codigo + "]");
        w->txtCdPro->clear();
        Digita(w->txtCdPro, codigo);
        w->txtpFCP->setText("x");
        w->txtCdPro_LostFocus();
        EXPECT_EQ(w->txtcstpis->text(), "6");
        EXPECT_EQ(w->txtcstcf->text(), "6");
        EXPECT_EQ(w->txtpFCP->text(), "0");
        EXPECT_FALSE(w->Frame2->isVisible());
        EXPECT_TRUE(dialogs.messages().empty());

        // The rest of the item as the clerk types it, under a CFOP that moves no stock.
        w->txtDsPro->setText("SERVICO DE MONTAGEM AVULSO");
        w->txtunpro->setText("UN");
        w->txtncm->setText("73181500");
        w->txtST->setText("00");
        w->txticms->setText("18");
        w->txtipi->setText("0");
        w->txtcfop->setText("5949");
        w->txtQtde->setText("2");
        w->txtvru->setText("2,50");
        w->txtvrt->setText("5,00");
        w->Command1_Click();
        EXPECT_TRUE(dialogs.messages().empty());
        EXPECT_EQ(inst.itens(), ++itens);
    }
    // 5949 is no sale in the register: the codes the window proposed give way to 49, other exits.
    EXPECT_EQ(inst.banco()->Scalar("select group_concat(cstpis || cstcf, ',') from nf_corpo").toString(),
              "4949,4949,4949");
}

// A code that names nothing ("0", blanks) is no product's: the item takes nothing from the
// products, units or items kept under that text, and nothing is said.
TEST(ItensBusca, CodigoQueNaoNomeiaNadaNaoPropoeProduto)
{
    ItensInstall inst;
    for (const char* vazio : {"0", "  "}) {
        inst.produto({{"cdbarra", vazio}, {"dspro", "SEM CODIGO A"}});
        inst.produto({{"cdbarra", vazio}, {"dspro", "SEM CODIGO B"}});
        inst.linha("unidades", {{"cdbarra", vazio}, {"nmun", "CX"}, {"qtum", 12}, {"vr", 27.5}});
        inst.linha("nf_corpo", {{"nfnr", "000123"}, {"serie", "001"}, {"tipoprod", "P"}, {"cdbarra", vazio}});
    }
    DialogScript dialogs;
    auto w = AbreNota();
    w->show();
    for (const char* vazio : {"0", "  ", "000"}) {
        w->txtCdPro->setText(vazio);
        w->txtCdPro_LostFocus();
        EXPECT_TRUE(dialogs.messages().empty()) << "[" << vazio << "]";
        EXPECT_FALSE(w->Frame2->isVisible()) << "[" << vazio << "]";
        EXPECT_FALSE(w->frmun->isVisible()) << "[" << vazio << "]";
        EXPECT_EQ(w->List1->count(), 0) << "[" << vazio << "]";
    }
}
