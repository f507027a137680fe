#include "importacao_fixture.h"
#include "invoice/controle_dados.h"
#include "invoice/impostos_item.h"
#include "invoice/item_nota.h"
#include "itens_fixture.h"
#include "shell/frmpergunta.h"
#include "shell/janelas.h"
#include "support/qt_env.h"
#include "support/texto.h"
#include "support/processo_filho.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QProcess>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

QVariantMap Linha(const ItensInstall& inst, const QString& where = "1 = 1")
{
    auto rs = inst.banco()->OpenRecordset("select * from nf_corpo where " + where + " order by rowid");
    QVariantMap m;
    if (!rs.Eof())
        for (int i = 0; i < rs.FieldCount(); ++i)
            m[rs.FieldName(i).toLower()] = rs[i].value();
    return m;
}

void Sim(DialogScript& d)
{
    d.onModal<frmPergunta>([](frmPergunta& p) {
        p.cmdSim->click();
        return 0;
    });
}

}  // namespace

TEST(ItensGravar, GravaLinhaMovimentaEstoqueELimpaOsCampos)
{
    ItensInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    w->txtdte->setDate(QDate(2024, 5, 3));
    w->txtdts->setDate(QDate(2024, 5, 4));
    PreencheItem(*w);
    w->txtcomplprod->setText("AÇO");
    w->txtxNPed->setText(" PED1 ");
    Var.InfAdicionalItem = "OBSERVAÇÃO  ";
    w->DescontoCupom = "x";
    // A stale number on the screen is not used: the item takes the invoice's next one in the
    // database, whatever another workstation added meanwhile.
    w->ProximoItemNF = 3;
    w->show();
    w->Command1->click();
    EXPECT_TRUE(dialogs.messages().empty());

    const auto r = Linha(inst);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r["nritemnf"].toDouble(), 1);
    EXPECT_EQ(r["nfnr"].toString(), "000123");
    EXPECT_EQ(r["serie"].toString(), "001");
    EXPECT_EQ(r["tipoprod"].toString(), "P");
    EXPECT_EQ(r["dspro"].toString(), "PARAFUSO CAO ACO");
    EXPECT_EQ(r["infocompl"].toString(), "OBSERVACAO");
    EXPECT_EQ(r["xnped"].toString(), "PED1");
    EXPECT_EQ(r["cf"].toString(), "1 - SIM");
    EXPECT_EQ(r["cstpis"].toString(), "1");
    EXPECT_DOUBLE_EQ(r["ppis"].toDouble(), 1.65);
    EXPECT_DOUBLE_EQ(r["pis"].toDouble(), 0.08);  // 5 x 1,65 % = 0,0825, in cents
    EXPECT_DOUBLE_EQ(r["bcicms"].toDouble(), 5);
    EXPECT_NEAR(r["vricms"].toDouble(), 0.9, 1e-12);
    EXPECT_EQ(r["calcicms"].toString(), "1");
    EXPECT_EQ(r["calcipi"].toString(), "0");
    EXPECT_EQ(r["tipop"].toString(), "0");
    EXPECT_EQ(r["vda"].toString(), "1");
    EXPECT_EQ(r["dte"].toString(), "2024-05-03");
    EXPECT_EQ(r["dts"].toString(), "2024-05-04");
    EXPECT_DOUBLE_EQ(r["vru"].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(r["qtde"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(r["vrimp"].toDouble(), 0.67);  // 5 x 13,45 %
    EXPECT_DOUBLE_EQ(r["pibtfed"].toDouble(), 8.45);
    EXPECT_DOUBLE_EQ(r["vrdesc"].toDouble(), 0);
    EXPECT_EQ(r["iss"].toDouble(), 0);
    EXPECT_FALSE(r["iss"].isNull());
    EXPECT_EQ(r["origem"].toString(), "0");
    EXPECT_DOUBLE_EQ(r["pesob"].toDouble(), 1.5);
    EXPECT_EQ(inst.banco()->Scalar("select cdgtin from produtos where cdbarra = '7891'").toString(),
              "7891000100103");

    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_EQ(w->ItemGravado, "S");
    EXPECT_EQ(w->txtCdPro->text(), "");
    EXPECT_EQ(w->txtcfop->text(), "");
    EXPECT_EQ(w->txtvrt->text(), "");
    EXPECT_EQ(w->CfopTipo, " ");
    EXPECT_TRUE(w->Command16->isEnabled());
    EXPECT_FALSE(w->txtCdPro->isReadOnly());
    EXPECT_EQ(w->focusWidget(), w->txtCdPro);
}

TEST(ItensGravar, SemComplementoGuardaUmBrancoEDescontoDoCupom)
{
    ItensInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    PreencheItem(*w);
    w->DescontoCupom = "1,25";
    w->Command1_Click();
    const auto r = Linha(inst);
    EXPECT_EQ(r["dspro"].toString(), "PARAFUSO CAO ");
    EXPECT_DOUBLE_EQ(r["vrdesc"].toDouble(), 1.25);
}

// One factor rule for the save and the deletion: the deletion gives back what the save took.
TEST(ItensGravar, UnidadeDeVendaNaGravacaoENaExclusao)
{
    struct Caso {
        const char* nome;
        const char* cfop;
        const char* un;
        double qtum;
        double depoisDaGravacao;
        QVariant qtuf = QVariant();  // "Qtde Un X Un Mãe": qtuf units of sale hold qtum; empty in older rows
    };
    const Caso casos[] = {
        {"caixa de 12, saida", "5102", "CX", 12, 76},
        {"caixa de 12, entrada", "1202", "CX", 12, 124},
        {"unidade sem correspondente", "5102", "PC", 12, 98},
        {"qtum zero", "5102", "CX", 0, 98},
        {"CFOP sem movimento", "5949", "CX", 12, 100},
        {"2 x 24, saida", "5102", "CX", 24, 76, 2},
        {"3 x 20, entrada", "1202", "CX", 20, 100 + 40.0 / 3, 3},
        {"1 x 12", "5102", "CX", 12, 76, 1},
        {"primeiro numero zero", "5102", "CX", 12, 76, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ItensInstall inst;
        inst.linha("unidades", {{"cdbarra", "7891"}, {"nmun", "CX"}, {"qtuf", c.qtuf}, {"qtum", c.qtum}, {"vr", 30}});
        DialogScript dialogs;
        auto w = AbreNota();
        if (QString(c.cfop) == "1202")
            w->txtcstpis->setText("1");
        PreencheItem(*w, "7891", c.cfop);
        w->txtunpro->setText(c.un);
        w->Command1_Click();
        ASSERT_EQ(inst.itens(), 1);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), c.depoisDaGravacao);

        // The register changes meanwhile: the deletion still gives back what was taken.
        inst.banco()->Execute("update unidades set qtum = 5");
        Sim(dialogs);
        w->DBGrid1->setCurrentCell(0, 0);
        w->DBGrid1_DblClick();
        EXPECT_EQ(inst.itens(), 0);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
    }
}

TEST(ItensGravar, EstoqueMudaPorIncrementoENaoPerdeOutraEstacao)
{
    ItensInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    PreencheItem(*w);
    // Another workstation sells 50 after this one looked the product up.
    inst.banco()->Execute("update produtos set qtde = qtde - 50 where cdbarra = '7891'");
    w->Command1_Click();
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 48);
}

// The item's row, its stock, the GTIN and the invoice's row with the new totals are one write:
// whichever of them fails, the clerk is told the save failed and none of them stays.
TEST(ItensGravar, LinhaQueNaoGravaNaoMexeNoEstoqueNemNoGtin)
{
    const struct {
        const char* nome;
        const char* gatilho;
    } falhas[] = {
        {"a linha do item", "BEFORE INSERT ON nf_corpo"},
        {"o estoque", "BEFORE UPDATE OF qtde ON produtos"},
        {"a linha da nota, depois do item e do estoque", "BEFORE UPDATE ON nf_dados"},
    };
    for (const auto& f : falhas) {
        SCOPED_TRACE(f.nome);
        ItensInstall inst;
        CabecalhoDaNota(inst, "SP", "SP");
        inst.banco()->Execute("update produtos set cdgtin = 'velho'");
        inst.banco()->Execute(QString("CREATE TRIGGER recusa %1 BEGIN SELECT RAISE(ABORT, 'disco cheio'); END")
                                  .arg(f.gatilho));
        DialogScript dialogs;
        auto w = AbreNota();
        PreencheItem(*w);
        w->txtcdgtin->setText("7891000100103");
        dialogs.expectMsg("Erro ao gravar o item");
        w->Command1_Click();
        dialogs.verify();
        EXPECT_EQ(inst.itens(), 0);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
        EXPECT_EQ(inst.banco()->Scalar("select cdgtin from produtos").toString(), "velho");
        EXPECT_EQ(w->txtCdPro->text(), "7891");  // the clerk keeps the item
        EXPECT_EQ(w->ItemGravado, QString());
    }
}

TEST(ItensGravar, CadaRecusaMostraUmaMensagemENaoGravaNada)
{
    struct Caso {
        const char* nome;
        std::function<void(frmsaida&, ItensInstall&)> prepara;
        const char* mensagem;
        int botoes;
    };
    const Caso casos[] = {
        {"CFOP vazio", [](frmsaida& w, ItensInstall&) { w.txtcfop->setText(""); }, "Dados incompletos!\rCFOP---->0\rCALC---->0\rTpMo---->Falso", 64},
        // Codes outside the PIS/COFINS table, next to the ones in it (9, 49, 56, 60, 67, 70, 75, 98).
        {"CST PIS 10", [](frmsaida& w, ItensInstall&) { w.txtcstpis->setText("10"); }, "Erro! CST Pis informado incorreto!", 16},
        {"CST PIS 48", [](frmsaida& w, ItensInstall&) { w.txtcstpis->setText("48"); }, "Erro! CST Pis informado incorreto!", 16},
        {"CST PIS 001", [](frmsaida& w, ItensInstall&) { w.txtcstpis->setText("001"); }, "Erro! CST Pis informado incorreto!", 16},
        {"CST COFINS 57", [](frmsaida& w, ItensInstall&) { w.txtcstcf->setText("57"); }, "Erro! CST Cofins informado incorreto!", 16},
        {"CST COFINS 68", [](frmsaida& w, ItensInstall&) { w.txtcstcf->setText("68"); }, "Erro! CST Cofins informado incorreto!", 16},
        {"CST COFINS 76", [](frmsaida& w, ItensInstall&) { w.txtcstcf->setText("76"); }, "Erro! CST Cofins informado incorreto!", 16},
        {"CST COFINS 97", [](frmsaida& w, ItensInstall&) { w.txtcstcf->setText("97"); }, "Erro! CST Cofins informado incorreto!", 16},
        {"CST COFINS 0", [](frmsaida& w, ItensInstall&) { w.txtcstcf->setText("0"); }, "Erro! CST Cofins informado incorreto!", 16},
        {"ANP 0", [](frmsaida& w, ItensInstall&) { w.txtcdanp->setText("0"); }, "Atenção! COD.ANP e/ou UF incorreto!", 48},
        {"CEST de 6", [](frmsaida& w, ItensInstall&) { w.txtcest->setText("123456"); }, "Atenção! CEST inválido!", 48},
        {"UN vazia", [](frmsaida& w, ItensInstall&) { w.txtunpro->setText("  "); }, "Erro! Campo UN incorreto!", 48},
        {"CFOP interestadual no estado", [](frmsaida& w, ItensInstall&) { w.txtcfop->setText("6102"); }, "ATENÇÃO !!! DIVERGÊNCIA DE CFOP!!!", 16},
        // Without a recipient the CFOP has no state to be held to: the message names what is missing.
        {"sem destinatário", [](frmsaida& w, ItensInstall&) { w.txtufcli->clear(); w.txtNmCli->clear(); w.txtCdCli->clear(); }, "Destinatário não informado!\r\nInforme o código do cliente", 48},
        {"NCM de 7", [](frmsaida& w, ItensInstall& i) { i.linha("indibt", {{"ncm", "7318150"}}); w.txtncm->setText("7318150"); w.txtperibt->setText("1"); }, "Nomenclatura incorreta!", 16},
        {"regime 2 com 00", [](frmsaida& w, ItensInstall&) { w.txtform->setText("2"); }, "CSOSN e/ou ST informado incorreto!", 16},
        {"quantidade", [](frmsaida& w, ItensInstall&) { w.txtQtde->setText("dois"); }, "Quantidade, redução da base de cálculo e/ou IVA incorretos!", 48},
        {"limite de itens", [](frmsaida&, ItensInstall& i) { i.escreveDados("nf.ini", {"1", "01 - Mod 1"}); i.linha("nf_corpo", {{"nfnr", "000123"}, {"serie", "001"}, {"tipoprod", "S"}}); }, "Quantidade de itens permitido na nf atingido!", 16},
        {"nf.ini incompleto", [](frmsaida&, ItensInstall& i) { i.escreveDados("nf.ini", {"10"}); }, "nf.ini", 16},
        {"estoque", [](frmsaida& w, ItensInstall&) { w.txtQtde->setText("101"); }, "Erro! Estoque insuficiente!", 16},
        {"estoque sem monitor.ini", [](frmsaida& w, ItensInstall& i) { QFile::remove(i.dados() + "monitor.ini"); w.txtQtde->setText("101"); }, "Erro! Estoque insuficiente!", 16},
        {"IBPT vazio", [](frmsaida& w, ItensInstall&) { w.txtperibt->setText(""); }, "Erro! Percentual de tributos não informado!", 48},
        {"UF ANP sem codigo", [](frmsaida& w, ItensInstall&) { w.txtufanp->setText("SP"); }, "--- ERRO --- UF ANP PREENCHIDA INCORRETAMENTE!", 48},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ItensInstall inst;
        inst.banco()->Execute("update produtos set cdgtin = 'velho'");
        auto w = AbreNota();
        PreencheItem(*w);
        w->txtcdgtin->setText("");
        c.prepara(*w, inst);
        const int antes = inst.itens();
        DialogScript dialogs;
        dialogs.expectMsg(c.mensagem);
        w->Command1_Click();
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].buttons, c.botoes);
        EXPECT_EQ(inst.itens(), antes);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
        EXPECT_EQ(inst.banco()->Scalar("select cdgtin from produtos").toString(), "velho");
        EXPECT_EQ(w->txtCdPro->text(), "7891");
    }
}

// An entry puts its quantity in stock: a customer's return, an entry from another state and an
// import are saved whatever the stock holds (none, or less than none), and the stock goes up by
// the quantity in stock units. Only an exit is held to the stock, up to all of it.
TEST(ItensGravar, EntradaNuncaEhRecusadaPorFaltaDeEstoque)
{
    struct Caso {
        const char* nome;
        const char* cfop;
        const char* ufcli;
        double estoqueAntes;
        const char* qtde;
        const char* un;
        double estoqueDepois;  // the stock before when the item is refused
        bool recusa = false;
    };
    const Caso casos[] = {
        {"devolução de cliente no estado, sem estoque", "1202", "SP", 0, "150", "UN", 150},
        {"entrada de outro estado acima do estoque", "2202", "RJ", 10, "10,5", "UN", 20.5},
        {"importação de 100 sem estoque", "3101", "EX", 0, "100", "UN", 100},
        {"importação em caixas de 12 com estoque negativo", "3102", "EX", -5, "3", "CX", 31},
        {"importação da menor quantidade", "3101", "EX", 0, "0,0001", "UN", 0.0001},
        {"saída de todo o estoque", "5102", "SP", 24, "2", "CX", 0},
        {"saída acima do estoque", "5102", "SP", 23, "2", "CX", 23, true},
    };
    int declaracoes = 0;
    janelas::Registra("frmSaidaImportacao", [&] {
        ++declaracoes;
        frmSaidaImportacao d;
        d.Load();
        PreencheDeclaracao(d);
        d.Command1_Click();
    });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ItensInstall inst;
        inst.cfop("2202", "1 - Entrada", "1 - Sim", "0 - Não", "100", "1 - Sim");
        inst.cfop("3101", "1 - Entrada", "1 - Sim", "0 - Não", "100", "1 - Sim");
        inst.cfop("3102", "1 - Entrada", "1 - Sim", "0 - Não", "100", "1 - Sim");
        inst.linha("unidades", {{"cdbarra", "7891"}, {"nmun", "CX"}, {"qtuf", 1}, {"qtum", 12}, {"vr", 30}});
        inst.banco()->Execute("update produtos set qtde = ?", {c.estoqueAntes});
        declaracoes = 0;
        DialogScript dialogs;
        if (c.recusa)
            dialogs.expectMsg("Erro! Estoque insuficiente!");
        auto w = AbreNota();
        // "IMPORTAÇÃO?" answered Sim at the header's save.
        const bool importacao = QString(c.ufcli) == "EX";
        Var.TipoOperacaoExterior = importacao ? "I" : "";
        w->txtufcli->setText(c.ufcli);
        PreencheItem(*w, "7891", c.cfop);
        w->txtcstpis->setText("1");
        w->txtunpro->setText(c.un);
        w->txtQtde->setText(c.qtde);
        w->txtvru_LostFocus();
        w->Command1_Click();
        dialogs.verify();
        EXPECT_EQ(inst.itens(), c.recusa ? 0 : 1);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), c.estoqueDepois);
        EXPECT_EQ(declaracoes, importacao ? 1 : 0);
    }
    Var.TipoOperacaoExterior.clear();
    janelas::Reinicia();
}

TEST(ItensGravar, CasosAceitos)
{
    struct Caso {
        const char* nome;
        std::function<void(frmsaida&, ItensInstall&)> prepara;
    };
    const Caso casos[] = {
        {"destinatario no exterior", [](frmsaida& w, ItensInstall&) { w.txtufcli->setText("EX"); w.txtcfop->setText("6102"); w.txtcfop->setText("5102"); }},
        {"regime 4 com 61", [](frmsaida& w, ItensInstall&) { w.txtform->setText("4"); w.txtST->setText("61"); }},
        {"regime 2 com 61", [](frmsaida& w, ItensInstall&) { w.txtform->setText("2"); w.txtST->setText("61"); }},
        {"NCM de 2", [](frmsaida& w, ItensInstall& i) { i.linha("indibt", {{"ncm", "00"}}); w.txtncm->setText("00"); w.txtperibt->setText("0"); }},
        {"sem controle de estoque", [](frmsaida& w, ItensInstall& i) { i.escreveDados("monitor.ini", {"N - Não"}); w.txtQtde->setText("101"); }},
        {"layout 00 sem limite", [](frmsaida&, ItensInstall& i) { i.escreveDados("nf.ini", {"0", "00 - NFe"}); }},
        {"GTIN SEM GTIN", [](frmsaida& w, ItensInstall&) { w.txtcdgtin->setText("SEM GTIN"); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ItensInstall inst;
        auto w = AbreNota();
        PreencheItem(*w);
        c.prepara(*w, inst);
        DialogScript dialogs;
        w->Command1_Click();
        EXPECT_TRUE(dialogs.messages().empty());
        EXPECT_EQ(inst.itens(), 1);
    }
}

TEST(ItensGravar, PerguntasDoGtinDoNcmEDaAliquotaZero)
{
    ItensInstall inst;
    auto w = AbreNota();
    PreencheItem(*w);
    DialogScript dialogs;
    w->txtcdgtin->setText("7891000100104");
    dialogs.expectMsg("Cod. CEAN --> 7891000100104", dlg::vbNo);
    w->Command1_Click();
    EXPECT_EQ(dialogs.messages()[0].buttons, 292);
    EXPECT_EQ(inst.itens(), 0);

    dialogs.expectMsg("NÃO E UM EAN8", dlg::vbYes).expectMsg("NCM INFORMADO INVALIDO", dlg::vbNo);
    w->txtncm->setText("73181599");
    w->Command1_Click();
    EXPECT_EQ(Var.RespostaSN, "");
    EXPECT_EQ(inst.itens(), 0);

    w->txtncm->setText("73181500");
    w->txtcdgtin->setText("");
    w->txticms->setText("0");
    dialogs.expectMsg("CST TRIBUTADA COM ALIQUOTA DE ICMS ZERO!", dlg::vbNo);
    w->Command1_Click();
    EXPECT_EQ(inst.itens(), 0);
    dialogs.expectMsg("CST TRIBUTADA COM ALIQUOTA DE ICMS ZERO!", dlg::vbYes);
    w->Command1_Click();
    EXPECT_EQ(inst.itens(), 1);
}

TEST(ItensGravar, CreditoDoSimplesPerguntaAteUmNumeroECancelarDesiste)
{
    ItensInstall inst;
    auto w = AbreNota();
    w->txtform->setText("1");
    PreencheItem(*w);
    w->txtST->setText("101");
    w->txtvrt->setText("200");
    DialogScript dialogs;
    dialogs.queueInput("").queueInput("abc").queueInputCancel();
    w->Command1_Click();
    EXPECT_EQ(dialogs.inputs().size(), 3u);
    EXPECT_EQ(dialogs.inputs()[0].title, "Simples Nacional");
    EXPECT_EQ(inst.itens(), 0);

    dialogs.queueInput("2,5");
    w->Command1_Click();
    const auto r = Linha(inst);
    EXPECT_DOUBLE_EQ(r["icmsn"].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(r["vrcred"].toDouble(), 5);

    // Regime 3: no question (a CSOSN is refused there), and no question for CSOSN 102.
    PreencheItem(*w);
    w->txtST->setText("101");
    w->txtform->setText("3");
    dialogs.expectMsg("CSOSN 101");
    w->Command1_Click();
    EXPECT_EQ(inst.itens(), 1);
    PreencheItem(*w);
    w->txtST->setText("102");
    w->txtform->setText("1");
    w->Command1_Click();
    EXPECT_EQ(inst.itens(), 2);
    EXPECT_EQ(dialogs.inputs().size(), 4u);
}

// The ICMS code against the issuer's regime at the item's save: the Simples Nacional (CRT 1,
// 4) states a CSOSN, the others (CRT 2, 3) a CST, and CST 61 goes under every regime; the
// refusal names the item and nothing is written.
TEST(ItensGravar, CodigoDoIcmsDoOutroRegimeERecusadoNomeandoOItem)
{
    struct Caso {
        const char* regime;
        const char* codigo;
        QStringList recusa;  // empty: saved
    };
    const Caso casos[] = {
        {"1", "00", {"produto 7891 - PARAFUSO", "CST 00", "Simples Nacional (CRT 1)", "CSOSN"}},
        {"1", "90", {"CST 90", "CRT 1"}},
        {"4", "10", {"CST 10", "Simples Nacional (CRT 4)"}},
        {"4", "41", {"CST 41", "CRT 4"}},
        {"2", "102", {"produto 7891", "CSOSN 102", "excesso de sublimite (CRT 2)"}},
        {"2", "900", {"CSOSN 900", "CRT 2"}},
        {"3", "101", {"CSOSN 101", "regime normal (CRT 3)", "CST"}},
        {"3", "500", {"CSOSN 500", "CRT 3"}},
        // Neither list: the old message.
        {"1", "7", {"CSOSN e/ou ST informado incorreto!"}},
        {"1", "102", {}},
        {"1", "500", {}},
        {"1", "61", {}},
        {"4", "103", {}},
        {"4", "61", {}},
        {"2", "10", {}},
        {"2", "61", {}},
        {"3", "00", {}},
        {"3", "90", {}},
        {"3", "61", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.regime) + " " + c.codigo);
        ItensInstall inst;
        auto w = AbreNota();
        PreencheItem(*w);
        w->txtform->setText(c.regime);
        w->txtST->setText(c.codigo);
        DialogScript dialogs;
        if (!c.recusa.isEmpty())
            dialogs.expectMsg(c.recusa.front());
        w->Command1_Click();
        dialogs.verify();
        if (c.recusa.isEmpty()) {
            EXPECT_TRUE(dialogs.messages().empty());
            EXPECT_EQ(inst.itens(), 1);
            EXPECT_EQ(inst.banco()->Scalar("select st from nf_corpo").toString(), c.codigo);
            continue;
        }
        ASSERT_EQ(dialogs.messages().size(), 1u);
        for (const QString& t : c.recusa)
            EXPECT_TRUE(dialogs.messages()[0].prompt.contains(t)) << dialogs.messages()[0].prompt.toStdString();
        EXPECT_EQ(dialogs.messages()[0].buttons, 16);
        EXPECT_EQ(inst.itens(), 0);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
        EXPECT_EQ(w->txtCdPro->text(), "7891");
    }
}

TEST(ItensGravar, CfopDeServicoDigitadoDepoisNaoMudaOItem)
{
    ItensInstall inst;
    auto w = AbreNota();
    PreencheItem(*w);
    w->txtcfopsrv->setText("1202");  // incoming, no sale
    DialogScript dialogs;
    w->Command1_Click();
    const auto r = Linha(inst);
    EXPECT_EQ(r["tipop"].toString(), "0");
    EXPECT_EQ(r["vda"].toString(), "1");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
}

// An interstate sale is taxed at most at the rate between the two states, for every regime and
// without a question: the item keyed at 18 % is stored at that rate, from the company's state to
// the recipient's as the invoice's header keeps them (4 % for imported goods, a national similar
// of origin 6 at the general rate). A sale inside the state, a sale to order and a rate typed
// below the one between the states keep the rate typed.
TEST(ItensGravar, VendaInterestadualPelaAliquotaEntreOsEstados)
{
    struct Caso {
        const char* de;
        const char* para;
        int origem;
        const char* cfop;
        const char* regime;
        const char* st;
        const char* digitada;
        double gravada;
    };
    const Caso casos[] = {
        {"SP", "MG", 0, "6102", "3", "00", "18", 12},  {"SP", "BA", 0, "6102", "3", "00", "18", 7},
        {"SP", "ES", 0, "6102", "3", "00", "18", 7},   {"RS", "MT", 0, "6102", "3", "00", "18", 7},
        {"ES", "BA", 0, "6102", "3", "00", "18", 12},  {"BA", "SP", 0, "6102", "3", "00", "18", 12},
        {"SP", "MG", 1, "6102", "3", "00", "18", 4},   {"SP", "BA", 2, "6102", "3", "00", "18", 4},
        {"SP", "MG", 3, "6102", "3", "00", "18", 4},   {"SP", "MG", 8, "6102", "3", "00", "18", 4},
        {"SP", "MG", 6, "6102", "3", "00", "18", 12},  {"SP", "MG", 0, "6102", "1", "102", "18", 12},
        {"SP", "MG", 0, "6102", "3", "00", "7", 7},    {"SP", "MG", 0, "6102", "3", "00", "12", 12},
        {"SP", "SP", 0, "5102", "3", "00", "18", 18},  {"SP", "MG", 0, "6119", "3", "00", "18", 18},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.de) + " " + c.para + " " + std::to_string(c.origem) + " " + c.cfop + " " + c.st +
                     " " + c.digitada);
        ItensInstall inst;
        inst.cfop("6119", "0 - Saída", "1 - Sim", "1 - Sim", "100", "1 - Sim");
        CabecalhoDaNota(inst, c.de, c.para);
        auto w = AbreNota();
        w->txtufemite->setText(c.de);
        w->txtufcli->setText(c.para);
        w->txtform->setText(c.regime);
        PreencheItem(*w, "7891", c.cfop);
        w->txtST->setText(c.st);
        w->txticms->setText(c.digitada);
        w->Combo2->setCurrentIndex(c.origem);
        DialogScript dialogs;
        w->Command1_Click();
        dialogs.verify();
        EXPECT_TRUE(dialogs.messages().empty());
        const auto r = Linha(inst);
        ASSERT_FALSE(r.isEmpty());
        EXPECT_DOUBLE_EQ(r["icms"].toDouble(), c.gravada);
        EXPECT_DOUBLE_EQ(r["vricms"].toDouble(), QString(c.st) == "00" ? std::round(5 * c.gravada) / 100 : 0);
    }
}

// An import invoice asks the declaration of each item before the item is written; the
// declaration is written with the item, under the number the item took, or not at all.
TEST(ItensGravar, NotaDeImportacaoGravaADeclaracaoComOItem)
{
    ItensInstall inst;
    std::vector<QVariant> itens;
    bool preenche = true;
    janelas::Registra("frmSaidaImportacao", [&] {
        itens.push_back(Var.RetornoBusca2);
        frmSaidaImportacao d;
        d.Load();
        if (preenche) {
            PreencheDeclaracao(d);
            d.Command1_Click();
        }
    });
    auto w = AbreNota();
    Var.TipoOperacaoExterior = "I";
    w->ProximoItemNF = 4;
    DialogScript dialogs;
    PreencheItem(*w);
    w->Command1_Click();
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_EQ(itens[0].toDouble(), 4);
    PreencheItem(*w);
    w->Command1_Click();
    auto declaracoes = [&] {
        QStringList r;
        auto rs = inst.banco()->OpenRecordset("select CdPro, IdPro from nf_importacao order by IdPro");
        for (; !rs.Eof(); rs.MoveNext())
            r << rs[0].toString() + "/" + QString::number(rs[1].toDouble());
        return r;
    };
    EXPECT_EQ(declaracoes(), (QStringList{"7891/1", "7891/2"}));

    // The item fails after its declaration was written: neither stays.
    inst.banco()->Execute("CREATE TRIGGER recusa BEFORE UPDATE OF qtde ON produtos BEGIN "
                          "SELECT RAISE(ABORT, 'disco cheio'); END");
    PreencheItem(*w);
    dialogs.expectMsg("Erro ao gravar o item");
    w->Command1_Click();
    EXPECT_EQ(inst.itens(), 2);
    EXPECT_EQ(declaracoes(), (QStringList{"7891/1", "7891/2"}));
    inst.banco()->Execute("DROP TRIGGER recusa");

    // Leaving the declaration window without saving: the item is saved without one, and no
    // declaration typed for an earlier item is taken for it.
    preenche = false;
    w->Command1_Click();
    EXPECT_EQ(inst.itens(), 3);
    EXPECT_EQ(declaracoes(), (QStringList{"7891/1", "7891/2"}));
    janelas::Reinicia();
}

// A quantity keyed with more decimals than the NF-e's four is kept with four, and the item's
// value is computed from the quantity kept.
TEST(ItensGravar, QuantidadeComQuatroDecimais)
{
    ItensInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    const struct {
        const char* qtde;
        const char* vru;
        double guardada, valor;
    } casos[] = {{"1,234567", "3,33", 1.2346, 4.11}, {"2,5", "2,50", 2.5, 6.25}, {"0,00005", "1234,5678", 0.0001, 0.12}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.qtde);
        PreencheItem(*w);
        w->txtQtde->setText(c.qtde);
        w->txtvru->setText(c.vru);
        w->txtvru_LostFocus();
        w->Command1_Click();
        const auto r = Linha(inst, QString("NrItemNF = %1").arg(inst.itens()));
        EXPECT_DOUBLE_EQ(r["qtde"].toDouble(), c.guardada);
        EXPECT_DOUBLE_EQ(r["vrt"].toDouble(), c.valor);
        EXPECT_DOUBLE_EQ(r["vricms"].toDouble(), saida::Centavos(c.valor * 0.18));
    }
}

// An external product base of integration 00 holding product R1 with 40 in stock, in use.
static void UsaBaseExternaR1(const QString& arquivo)
{
    db::Database::CreateFromSchema(
        arquivo,
        "CREATE TABLE produtos (ref TEXT, produto TEXT, un TEXT, cdgtin TEXT, rbc REAL, csosn TEXT,"
        " Cst TEXT, origem TEXT, ncm TEXT, Icms REAL, pis REAL, cstpis REAL, cofins REAL, cstcf REAL,"
        " peribt REAL, ipi REAL, iva REAL, pfcp REAL, cdanp TEXT, ufanp TEXT, cest TEXT, qtfm REAL);"
        "CREATE INDEX p_ref ON produtos (ref);"
        "INSERT INTO produtos VALUES ('R1', 'EXT', 'UN', '', 0, '102', '00', '0', '73181500', 18, 0,"
        " 6, 0, 6, 10, 0, 0, 0, NULL, NULL, NULL, 40);");
    Var.UsaBaseExterna = "S";
    Var.CaminhoBaseExterna = arquivo;
    Var.TipoIntegracao = "00";
}

TEST(ItensGravar, BaseExterna00MexeEmQtfmSemDevolverGtin)
{
    ItensInstall inst;
    const QString arquivo = inst.dados() + "externa.mdb";
    UsaBaseExternaR1(arquivo);
    DialogScript dialogs;
    auto w = AbreNota();
    PreencheItem(*w, "R1");
    w->txtcdgtin->setText("7891000100103");
    w->Command1_Click();
    ASSERT_EQ(inst.itens(), 1);
    auto ext = db::OpenDatabase(arquivo);
    EXPECT_DOUBLE_EQ(ext->Scalar("select qtfm from produtos").toDouble(), 38);
    EXPECT_EQ(ext->Scalar("select cdgtin from produtos").toString(), "");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);

    Sim(dialogs);
    w->DBGrid1->setCurrentCell(0, 0);
    w->DBGrid1_DblClick();
    EXPECT_DOUBLE_EQ(ext->Scalar("select qtfm from produtos").toDouble(), 40);
}

// Another workstation reading the external product base: its read lock keeps the commit out
// until it lets go, from another thread, after ms (never, with a negative ms).
class LeituraDaBaseExterna {
public:
    LeituraDaBaseExterna(const QString& arquivo, int ms)
    {
        sqlite3_open(arquivo.toUtf8().constData(), &h_);
        sqlite3_exec(h_, "BEGIN; SELECT count(*) FROM produtos", nullptr, nullptr, nullptr);
        if (ms >= 0)
            solta_ = std::thread([this, ms] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
            });
    }
    ~LeituraDaBaseExterna()
    {
        if (solta_.joinable())
            solta_.join();
        sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(h_);
    }

private:
    sqlite3* h_ = nullptr;
    std::thread solta_;
};

TEST(ItensGravar, BaseExternaPresaNaGravacaoGravaItemEEstoqueJuntosOuNenhum)
{
    ItensInstall inst;
    const QString arquivo = inst.dados() + "externa.mdb";
    UsaBaseExternaR1(arquivo);
    auto ext = db::OpenDatabase(arquivo);
    auto estoque = [&] { return ext->Scalar("select qtfm from produtos").toDouble(); };
    // Each try waits a short while; the save is tried a few times before it gives up.
    const auto dados = saida::BancoDados();
    dados->setBusyTimeout(100);
    DialogScript dialogs;
    auto w = AbreNota();
    const QString emUso = "Erro ao gravar o item: O banco de dados " + QFileInfo(arquivo).canonicalFilePath() +
                          " está em uso por outra estação";

    // Held through every try: neither the item nor the stock.
    {
        LeituraDaBaseExterna outra(arquivo, -1);
        PreencheItem(*w, "R1");
        dialogs.expectMsg(emUso);
        w->Command1_Click();
    }
    EXPECT_EQ(inst.itens(), 0);
    EXPECT_DOUBLE_EQ(estoque(), 40);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);

    // Let go while the commit waits: both.
    {
        LeituraDaBaseExterna outra(arquivo, 60);
        PreencheItem(*w, "R1");
        w->Command1_Click();
    }
    ASSERT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(estoque(), 38);

    // The deletion likewise: the row stays with the stock it took, then both go.
    Sim(dialogs);
    dialogs.expectMsg("está em uso por outra estação");
    {
        LeituraDaBaseExterna outra(arquivo, -1);
        w->DBGrid1->setCurrentCell(0, 0);
        w->DBGrid1_DblClick();
    }
    EXPECT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(estoque(), 38);
    Sim(dialogs);
    {
        LeituraDaBaseExterna outra(arquivo, 60);
        w->DBGrid1->setCurrentCell(0, 0);
        w->DBGrid1_DblClick();
    }
    EXPECT_EQ(inst.itens(), 0);
    EXPECT_DOUBLE_EQ(estoque(), 40);
    EXPECT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(db::OpenDatabase(arquivo)->Scalar("PRAGMA integrity_check").toString(), "ok");
    dados->setBusyTimeout(5000);
}

// Run only as a child of the tests below (disabled, so that it never runs on its own): another
// workstation's process on the file the environment names. "prende" holds its write lock and
// "le" a read, for NX_ESTACAO_MS ms after printing PRONTO, and print SOLTOU when they let go. "comita" writes the table estacao
// (which must exist) and prints PRONTO before its commit, which waits as long as a read keeps it
// out. "grava" writes it in short transactions for NX_ESTACAO_MS ms and prints the longest it
// waited for the file.
TEST(EstacaoProcesso, DISABLED_Filho)
{
    const QByteArray arquivo = qgetenv("NX_ESTACAO_ARQUIVO");
    const QByteArray modo = qgetenv("NX_ESTACAO_MODO");
    const int ms = qEnvironmentVariableIntValue("NX_ESTACAO_MS");
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(arquivo.constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(h, 20000);
    auto pronto = [] {
        std::printf("PRONTO\n");
        std::fflush(stdout);
    };
    if (modo == "prende" || modo == "le") {
        ASSERT_EQ(sqlite3_exec(h, modo == "prende" ? "BEGIN IMMEDIATE" : "BEGIN; SELECT count(*) FROM sqlite_master",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        pronto();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        std::printf("SOLTOU\n");
        std::fflush(stdout);
    } else if (modo == "comita") {
        ASSERT_EQ(sqlite3_exec(h, "BEGIN IMMEDIATE; INSERT INTO estacao VALUES (1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        pronto();
        EXPECT_EQ(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
        ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE IF NOT EXISTS estacao (x)", nullptr, nullptr, nullptr), SQLITE_OK);
        pronto();
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        qint64 maior = 0;
        while (std::chrono::steady_clock::now() < fim) {
            const auto antes = std::chrono::steady_clock::now();
            EXPECT_EQ(sqlite3_exec(h, "BEGIN IMMEDIATE; INSERT INTO estacao VALUES (1); COMMIT", nullptr, nullptr,
                                   nullptr),
                      SQLITE_OK);
            maior = std::max<qint64>(maior, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - antes)
                                                .count());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::printf("ESPEROU %lld\n", static_cast<long long>(maior));
    }
    sqlite3_close(h);
}

namespace {

// Another workstation's process (the test above), started and ready once constructed.
class EstacaoProcesso {
public:
    EstacaoProcesso(const QString& modo, const QString& arquivo, int ms)
    {
        auto env = AmbienteDoFilho();
        env.insert("NX_ESTACAO_ARQUIVO", arquivo);
        env.insert("NX_ESTACAO_MODO", modo);
        env.insert("NX_ESTACAO_MS", QString::number(ms));
        p_.setProcessEnvironment(env);
        p_.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=EstacaoProcesso.DISABLED_Filho"});
        while (!saida_.contains("PRONTO") && p_.waitForReadyRead(10000))
            saida_ += p_.readAllStandardOutput();
        EXPECT_TRUE(saida_.contains("PRONTO")) << p_.readAllStandardError().toStdString();
    }
    ~EstacaoProcesso() { termina(); }
    // Waits for the process to end; its output.
    QByteArray termina()
    {
        if (p_.state() != QProcess::NotRunning) {
            EXPECT_TRUE(p_.waitForFinished(30000));
            saida_ += p_.readAllStandardOutput();
            EXPECT_EQ(p_.exitCode(), 0) << saida_.toStdString() << p_.readAllStandardError().toStdString();
        }
        return saida_;
    }
    // "prende", "le": it has let go of the file.
    bool soltou()
    {
        p_.waitForReadyRead(0);
        saida_ += p_.readAllStandardOutput();
        return saida_.contains("SOLTOU") || p_.state() == QProcess::NotRunning;
    }
    // "grava": the longest it waited for the file.
    int esperou()
    {
        const QByteArray s = termina();
        const qsizetype i = s.indexOf("ESPEROU ");
        if (i < 0)
            return -1;
        bool ok = false;
        const int ms = s.mid(i + 8).split('\n').front().trimmed().toInt(&ok);
        return ok ? ms : -1;
    }

private:
    QProcess p_;
    QByteArray saida_;
};

}  // namespace

// Another program holding the external product base never holds up the workstations that only
// use dados.mdb: the save waits for that file holding nothing of dados.mdb, gives up while the
// other program still holds it, and then names the file that is held. Had dados.mdb been held
// while the save waited, another workstation writing it would have waited as long: it waits well
// under that, however loaded the machine.
TEST(ItensGravar, BaseExternaPresaPorOutroProgramaNaoSeguraDadosENomeiaOArquivo)
{
    ItensInstall inst;
    const QString arquivo = inst.dados() + "externa.mdb";
    UsaBaseExternaR1(arquivo);
    auto ext = db::OpenDatabase(arquivo);
    const int espera = 2000;
    const auto dados = saida::BancoDados();
    dados->setBusyTimeout(espera);
    DialogScript dialogs;
    auto w = AbreNota();
    const QString externa = QFileInfo(arquivo).canonicalFilePath();
    const QString emUso = "Erro ao gravar o item: O banco de dados " + externa + " está em uso por outra estação";

    const struct {
        const char* modo;  // how the other program holds the file
        int ms;            // for how long
        bool grava;        // let go within the wait: the save goes through
        // Another workstation reads dados.mdb meanwhile instead of writing it: the message still
        // names the file the save gave up on, not one that is merely busy when it is told.
        bool dadosLido;
    } casos[] = {// Held twice the save's wait and more: a loaded machine may start the save late.
                 {"prende", 8000, false, false},
                 {"le", 8000, false, false},
                 {"prende", 8000, false, true},
                 {"le", 250, true, false},
                 {"prende", 250, true, false}};
    int itens = 0;
    for (const auto& c : casos) {
        const std::string nome = std::string(c.modo) + " " + std::to_string(c.ms) + (c.dadosLido ? " lendo dados" : "");
        QCoreApplication::processEvents();  // the window's grids let go of their reads, as when idle
        EstacaoProcesso outroPrograma(c.modo, arquivo, c.ms);
        EstacaoProcesso outraEstacao(c.dadosLido ? "le" : "grava", inst.dados() + "dados.mdb", espera + 500);
        PreencheItem(*w, "R1");
        if (!c.grava)
            dialogs.expectMsg(emUso);
        w->Command1_Click();
        if (!c.grava) {
            EXPECT_FALSE(outroPrograma.soltou()) << nome << ": the save waited for the other program to let go";
        }
        QCoreApplication::processEvents();
        if (c.grava)
            ++itens;
        EXPECT_EQ(inst.itens(), itens) << nome;
        EXPECT_DOUBLE_EQ(ext->Scalar("select qtfm from produtos").toDouble(), 40 - 2 * itens) << nome;
        // dados.mdb was never held while the other file was waited for.
        if (!c.dadosLido) {
            const int esperou = outraEstacao.esperou();
            EXPECT_GE(esperou, 0) << nome;
            // Held, it would have waited the save's whole wait: the margin is for a loaded machine.
            EXPECT_LT(esperou, espera * 3 / 4) << nome;
        }
        for (const auto& m : dialogs.messages())
            EXPECT_FALSE(m.prompt.contains("dados.mdb")) << nome << ": " << m.prompt.toStdString();
    }
    dados->setBusyTimeout(5000);
}

// A save that opens dados.mdb while another workstation waits at its commit (a third one's read
// keeps it out) waits inside its tries, as any of its statements does, and goes through.
TEST(ItensGravar, GravacaoQueAbreDadosDuranteOCommitDeOutraEstacaoEspera)
{
    ItensInstall inst;
    const QString arquivo = inst.dados() + "dados.mdb";
    const int padrao = db::EsperaPadrao();
    db::DefineEsperaPadrao(500);
    saida::ItemNovo item;
    item.serie = "001";
    item.nfnr = "000123";
    item.codigo = "7891";
    item.variacao = -2;
    inst.banco()->Execute("create table estacao (x)");
    QCoreApplication::processEvents();
    {
        EstacaoProcesso leitura("le", arquivo, 2000);
        EstacaoProcesso comitando("comita", arquivo, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // its commit waits for the read
        // A thread of its own opens its own connection, as a workstation starting its save does.
        QString erro;
        std::thread salva([&] {
            try {
                saida::GravaItemProduto(item);
            } catch (const db::DbError& e) {
                erro = e.message();
            }
        });
        salva.join();
        EXPECT_EQ(erro, "");
    }
    db::DefineEsperaPadrao(padrao);
    EXPECT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from estacao").toInt(), 1);
}

TEST(ItensGravar, ProdutoSemCadastroGravaOItemEAvisaDoEstoque)
{
    ItensInstall inst;
    auto w = AbreNota();
    PreencheItem(*w);
    inst.banco()->Execute("update produtos set cdbarra = 'outro'");
    DialogScript dialogs;
    dialogs.expectMsg("Não foi possivel atualizar o estoque!");
    w->Command1_Click();
    EXPECT_EQ(inst.itens(), 1);
    // The row says what was moved: deleting it once the product is back gives nothing back.
    EXPECT_EQ(inst.banco()->Scalar("select movest from nf_corpo").toString(), Q("0 - Não"));
    inst.banco()->Execute("update produtos set cdbarra = '7891'");
    Sim(dialogs);
    w->DBGrid1->setCurrentCell(0, 0);
    w->DBGrid1_DblClick();
    EXPECT_EQ(inst.itens(), 0);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
}

TEST(ItensGravar, ExclusaoDeProdutoPerguntaEApagaSoADeclaracaoDoItem)
{
    ItensInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    w->ProximoItemNF = 1;
    PreencheItem(*w);
    w->Command1_Click();
    w->ProximoItemNF = 2;
    PreencheItem(*w);
    w->Command1_Click();
    ASSERT_EQ(inst.itens(), 2);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 96);
    for (int item : {1, 2})
        inst.linha("nf_importacao", {{"nfnr", "000123"}, {"serie", "001"}, {"cdpro", "7891"}, {"idpro", item}});

    // "<esc> NÃO": nothing changes.
    QString pergunta;
    dialogs.onModal<frmPergunta>([&](frmPergunta& p) {
        pergunta = p.cmdTit->text();
        p.cmdNao->click();
        return 0;
    });
    w->DBGrid1->setCurrentCell(1, 0);
    w->DBGrid1_DblClick();
    EXPECT_EQ(pergunta.remove(u'\r'), "EXCLUI O ITEM ABAIXO:\n7891 PARAFUSO CAO ");
    EXPECT_EQ(inst.itens(), 2);

    Sim(dialogs);
    w->DBGrid1->setCurrentCell(1, 0);
    w->DBGrid1_DblClick();
    EXPECT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_EQ(inst.banco()->Scalar("select NrItemNF from nf_corpo").toDouble(), 1);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_importacao").toInt(), 1);
    EXPECT_EQ(inst.banco()->Scalar("select idpro from nf_importacao").toDouble(), 1);

    // An empty grid: nothing is asked.
    w->DBGrid1->setCurrentCell(0, 0);
    w->DBGrid1_DblClick();
    EXPECT_EQ(inst.itens(), 0);
    w->DBGrid1_DblClick();
}

TEST(ItensGravar, ExclusaoDeServicoPergunta)
{
    ItensInstall inst;
    inst.linha("nf_corpo", {{"nfnr", "000123"}, {"serie", "001"}, {"tipoprod", "S"}, {"cdbarra", "S1"}});
    DialogScript dialogs;
    auto w = AbreNota();
    w->Data8.Define("select * from nf_corpo where serie = ? and nfnr = ? and tipoprod = 'S'", {"001", "000123"});
    w->Data8.Refresh();
    w->DBGrid2->setCurrentCell(0, 0);
    dialogs.expectMsg("Deseja cancelar o item selecionado?", dlg::vbNo);
    w->DBGrid2_DblClick();
    EXPECT_EQ(dialogs.messages().back().buttons, 292);
    EXPECT_EQ(inst.itens(), 1);
    dialogs.expectMsg("Deseja cancelar o item selecionado?", dlg::vbYes);
    w->DBGrid2_DblClick();
    EXPECT_EQ(inst.itens(), 0);
}

// An item saved without a code (an import's line that named none) writes its GTIN back to no
// product, least of all to one the register keeps without a code.
TEST(ItensGravar, ItemSemCodigoNaoGravaOGtinEmProdutoSemCodigo)
{
    ItensInstall inst;
    for (const char* vazio : {"", "0"})
        inst.produto({{"cdbarra", vazio}, {"dspro", "SEM CODIGO"}, {"cdgtin", "ANTIGO"}});
    for (const char* vazio : {"", "   ", "0"}) {
        saida::ItemNovo item;
        item.serie = "001";
        item.nfnr = "000123";
        item.codigo = vazio;
        item.gtin = QStringLiteral("7891000100110");
        saida::GravaItemProduto(item);
    }
    EXPECT_EQ(inst.itens(), 3);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from produtos where cdgtin = 'ANTIGO'").toInt(), 2);
}

// Every code of the PIS/COFINS table is taken however it is typed, kept as a number, with the
// amount its group requires: by rate (01, 02 at the drinks' 2,32 %), per unit (03: 2 units x
// 0,1234), none for the codes not taxed (04 to 09) nor for the other exits (49, no revenue), and
// by rate for the other operations.
TEST(ItensGravar, TodoCstDoPisEDaCofinsPelaJanela)
{
    const struct {
        const char *digitado, *guardado, *aliquota;
        double valor;
    } casos[] = {
        {"01", "1", "1,65", 0.08},  {" 1", "1", "1,65", 0.08},  {"2", "2", "2,32", 0.12},   {"02", "2", "2,32", 0.12},
        {"3", "3", "0,1234", 0.25}, {"4", "4", "1,65", 0},      {"05", "5", "1,65", 0},     {"9", "9", "1,65", 0},
        {"49", "49", "1,65", 0},    {"56", "56", "1,65", 0.08}, {"60", "60", "1,65", 0.08}, {"67", "67", "1,65", 0.08},
        {"70", "70", "1,65", 0.08}, {"75", "75", "1,65", 0.08}, {"98", "98", "1,65", 0.08}, {"99", "99", "1,65", 0.08},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        ItensInstall inst;
        auto w = AbreNota();
        PreencheItem(*w);  // 2 x 2,50
        w->txtcstpis->setText(c.digitado);
        w->txtpis->setText(c.aliquota);
        w->txtcstcf->setText(c.digitado);
        w->txtcofins->setText(c.aliquota);
        DialogScript dialogs;
        w->Command1_Click();
        EXPECT_TRUE(dialogs.messages().empty());
        ASSERT_EQ(inst.itens(), 1);
        const QVariantMap l = Linha(inst);
        EXPECT_EQ(l["cstpis"].toString(), c.guardado);
        EXPECT_EQ(l["cstcf"].toString(), c.guardado);
        EXPECT_DOUBLE_EQ(l["pis"].toDouble(), c.valor);
        EXPECT_DOUBLE_EQ(l["cofins"].toDouble(), c.valor);
    }
}

// An item of CST 51 under a CFOP whose "% Diferimento" is empty or 0 would charge the whole ICMS
// of a deferred operation without a word: the save stops naming the box; with the share the item
// owes what is not deferred (18 % of 5,00 = 0,90, a third deferred 0,30, 0,60 due).
TEST(ItensGravar, Cst51SemPercentualDeDiferimentoERecusado)
{
    for (const char* pdif : {"null", "0", "33.33"}) {
        SCOPED_TRACE(pdif);
        ItensInstall inst;
        inst.banco()->Execute(QString("update cfops set pdif = %1 where cfop = '5102'").arg(pdif));
        auto w = AbreNota();
        PreencheItem(*w);
        w->txtST->setText("51");
        DialogScript dialogs;
        const bool deferido = QString(pdif) == "33.33";
        if (!deferido)
            dialogs.expectMsg("não tem \"% Diferimento\"");
        w->Command1_Click();
        dialogs.verify();
        ASSERT_EQ(inst.itens(), deferido ? 1 : 0);
        if (deferido) {
            EXPECT_DOUBLE_EQ(Linha(inst)["vricms"].toDouble(), 0.6);
        }
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), deferido ? 98 : 100);
    }
}

// An import keyed in the window under 3102 with its declaration: customs value 1.000,00, import
// tax 160,00, customs expenses 10,00; IPI 10 % on 1.160,00 = 116,00; ICMS 18 % on
// (1.000 + 160 + 116 + 10) / 0,82 = 1.568,29, 282,29. The item is taxed with the declaration it
// was written with.
TEST(ItensGravar, ImportacaoTributadaPelaDeclaracao)
{
    ItensInstall inst;
    inst.cfop("3102", "1 - Entrada", "1 - Sim", "0 - Não", "101", "1 - Sim");
    janelas::Registra("frmSaidaImportacao", [&] {
        frmSaidaImportacao d;
        d.Load();
        PreencheDeclaracao(d);
        d.txtBCImp->setText("1.000,00");
        d.txtVRAD->setText("10,00");
        d.txtVrImp->setText("160,00");
        d.txtVrIOF->setText("0");
        d.txtVrAfrmm->setText("0");
        d.Command1_Click();
    });
    auto w = AbreNota();
    w->txtufcli->setText("EX");
    Var.TipoOperacaoExterior = "I";
    w->txtCdPro->setText("7891");
    w->txtcfop->setText("3102");
    w->txtipi->setText("10");
    // No PIS/COFINS-import keyed on this item (they would enter the ICMS base too).
    w->txtpis->setText("0");
    w->txtcofins->setText("0");
    w->txtQtde->setText("1");
    w->txtvru->setText("1000,00");
    w->txtvrt->setText("1000,00");
    DialogScript dialogs;
    w->Command1_Click();
    const auto r = Linha(inst);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_DOUBLE_EQ(r["vripi"].toDouble(), 116);
    EXPECT_DOUBLE_EQ(r["bcicms"].toDouble(), 1568.29);
    EXPECT_DOUBLE_EQ(r["vricms"].toDouble(), 282.29);
    Var.TipoOperacaoExterior.clear();
}

// An item under a CFOP the register marks as no sale (a bonus, a transfer, a return to a
// supplier, a 5926 keyed by hand) goes under PIS/COFINS 49, an entry of a transfer or a bonus
// under 98, with no contribution, whatever the product's code (1, 1,65 % and 7,6 %); a
// customer's return keeps the sale's code. A code the clerk types holds.
TEST(ItensGravar, OperacaoQueNaoEVendaSemPisCofins)
{
    const struct {
        const char* cfop;
        const char* tipo;
        const char* digitado;  // typed by the clerk over the product's code; empty: none
        const char* cst;
        double valor;  // PIS on 5,00
    } casos[] = {
        {"5910", "0 - Saída", "", "49", 0},   {"5152", "0 - Saída", "", "49", 0},
        {"5901", "0 - Saída", "", "49", 0},   {"5926", "0 - Saída", "", "49", 0},
        {"5202", "0 - Saída", "", "49", 0},   {"1152", "1 - Entrada", "", "98", 0},
        {"1202", "1 - Entrada", "", "1", 0.08}, {"5910", "0 - Saída", "01", "1", 0.08},
        {"5102", "0 - Saída", "", "1", 0.08},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.cfop) + " " + c.digitado);
        ItensInstall inst;
        for (const char* cfop : {"5910", "5152", "5901", "5926", "5202", "1152"})
            inst.cfop(cfop, QString(cfop).startsWith('1') ? "1 - Entrada" : "0 - Saída", "0 - Não", "0 - Não", "100",
                      "1 - Sim");
        auto w = AbreNota();
        PreencheItem(*w, "7891", c.cfop);
        ASSERT_EQ(w->txtcstpis->text(), "1");  // the product's
        if (*c.digitado) {
            w->show();
            for (QLineEdit* campo : {w->txtcstpis, w->txtcstcf}) {
                campo->setFocus();
                campo->selectAll();
                qtenv::keyClicks(campo, c.digitado);
            }
        }
        DialogScript dialogs;
        w->Command1_Click();
        EXPECT_TRUE(dialogs.messages().empty());
        ASSERT_EQ(inst.itens(), 1);
        const QVariantMap l = Linha(inst);
        EXPECT_EQ(l["cstpis"].toString(), c.cst);
        EXPECT_EQ(l["cstcf"].toString(), c.cst);
        EXPECT_DOUBLE_EQ(l["pis"].toDouble(), c.valor);
        EXPECT_DOUBLE_EQ(l["cofins"].toDouble(), c.valor == 0 ? 0 : 0.38);  // 7,6 % of 5,00
        // F7 taxes the row again from what it stored: the code holds.
        EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123"), 1);
        EXPECT_DOUBLE_EQ(Linha(inst)["pis"].toDouble(), c.valor);
    }
}

// CST 30 entered in the window: 1 x 1.000,00 under 5403, 18 %, margin 40 %: ST base 1.400,00 and
// the whole 18 % of it, 252,00, the own operation bearing no ICMS to deduct.
TEST(ItensGravar, Cst30PelaJanelaSemDeduzirIcmsProprio)
{
    ItensInstall inst;
    inst.cfop("5403", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
    CabecalhoDaNota(inst, "SP", "SP");
    auto w = AbreNota();
    PreencheItem(*w, "7891", "5403");
    w->txtST->setText("30");
    w->txtiva->setText("40");
    w->txtQtde->setText("1");
    w->txtvru->setText("1000,00");
    w->txtvrt->setText("1000,00");
    DialogScript dialogs;
    w->Command1_Click();
    EXPECT_TRUE(dialogs.messages().empty());
    ASSERT_EQ(inst.itens(), 1);
    const QVariantMap l = Linha(inst);
    EXPECT_DOUBLE_EQ(l["bcicms"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(l["vricms"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(l["bcicmsst"].toDouble(), 1400);
    EXPECT_DOUBLE_EQ(l["vricmsst"].toDouble(), 252);
}
