// A production order brought into the invoice from the invoice window's button: the raw
// materials out (5926), the finished product in (1926) with the cited invoice in the note, a
// second conclusion of the same type replacing the first, and a product gone from the
// register billed with its stock unmoved.
#include "orders/frmImportaOP.h"
#include "orders/importacao_op.h"
#include "pedidos_fixture.h"

#include "platform/vb.h"
#include "registers/fiscal_comum.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

struct OrdemInstall : JanelaPedidoInstall {
    OrdemInstall()
    {
        auto papel = db::OpenDatabase(vendas() + "papel.mdb");
        const QString script = QStringLiteral("CREATE TABLE opdados (nrop INTEGER, cdpro TEXT, dspro TEXT, qtprod REAL, custo REAL);"
                            "CREATE TABLE opcorpo (nrop INTEGER, cdpro TEXT, dspro TEXT, qt REAL, vru REAL);"
                            "INSERT INTO opdados VALUES (55, '7891', 'KIT PARAFUSO', 2, 10.5);"
                            "INSERT INTO opcorpo VALUES (55, '7893', 'ARRUELA', 8, 1.25);"
                            "INSERT INTO opcorpo VALUES (55, '7892', 'PORCA', 3, 2);"
                            "INSERT INTO opcorpo VALUES (55, '9999', 'SUMIDO', 1, 1);"
                            "INSERT INTO opcorpo VALUES (55, '7892', 'PORCA', 1, 2);"
                            "INSERT INTO opcorpo VALUES (56, '7891', 'OUTRA', 1, 1)");
        for (const QString& sql : script.split(';'))
            papel->Execute(sql);
    }
    QString itensTexto() const
    {
        return banco()
            ->Scalar("select group_concat(cdbarra || ':' || cfop || ':' || qtde || ':' || tipop || ':' || st, ',') "
                     "from (select * from nf_corpo order by NrItemNF)")
            .toString();
    }
};

inline void OrdemCarrega(frmImportaOP& o, int tipo, const QString& nrop)
{
    o.Combo1->setCurrentIndex(tipo);
    o.txtnrop->setText(nrop);
    o.Command1->click();
}

// The clerk confirms the conclusion and the window closes.
inline void OrdemConclui(DialogScript& dialogs, frmImportaOP& o)
{
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    o.Command3->click();
    EXPECT_TRUE(o.isUnloaded());
}

TEST(ImportacaoOP, MateriasPrimasSaemEProdutoEntraComNotaCitada)
{
    OrdemInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);

    dialogs.onModal<frmImportaOP>([&](frmImportaOP& o) {
        EXPECT_FALSE(o.txtNF->isVisibleTo(&o));
        dialogs.expectMsg("Informe o tipo da importação e o numero da OP!");
        o.Command1->click();
        dialogs.expectMsg("9999 SUMIDO");
        OrdemCarrega(o, 1, "55");
        EXPECT_EQ(o.DBGrid1->rowCount(), 3);
        EXPECT_EQ(o.DBGrid1->texto(0, "dspro"), "ARRUELA");
        EXPECT_EQ(o.DBGrid1->texto(1, "cst"), "40");
        EXPECT_EQ(o.DBGrid1->texto(0, "vrun"), "1,2500");
        EXPECT_EQ(o.txtnmprod->text(), "7891 - KIT PARAFUSO");
        EXPECT_EQ(o.lblst->text(), "Itens.:3 Tl.Pçs.:12 Valor Total.:" + vb::Format(18.0, "Currency"));
        // Loading again gives the same rows once.
        dialogs.expectMsg("9999 SUMIDO");
        o.Command1->click();
        EXPECT_EQ(o.DBGrid1->rowCount(), 3);
        dialogs.expectMsg("Confirma?", dlg::vbNo);
        o.Command3->click();
        EXPECT_FALSE(o.isUnloaded());
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        o.Command3->click();
        EXPECT_TRUE(o.isUnloaded());
        return 0;
    });
    w.Command24->click();
    EXPECT_EQ(inst.itensTexto(), "7893:5926:8.0:0:40,7892:5926:3.0:0:40,7892:5926:1.0:0:40");
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 2);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 46);
    EXPECT_EQ(w.txtmsg2->toPlainText(), "Ref.OP No:55;Lancamento efetuado a titulo de reclassificacao de mercadorias, "
                                        "decorrente de formacao do kit 7891 - KIT PARAFUSO");
    EXPECT_EQ(inst.linhasTrabalho(), 0);
    EXPECT_EQ(w.txtvrtlprod->text(), vb::Format(18.0, "Currency"));

    // A reclassification is no revenue: the raw materials leave as other exits.
    EXPECT_EQ(inst.banco()->Scalar("select group_concat(distinct cstpis || '/' || cstcf) from nf_corpo").toString(),
              "49/49");

    // The finished product cannot enter on the same invoice: an NF-e is an entry or an exit.
    dialogs.onModal<frmImportaOP>([&](frmImportaOP& o) {
        OrdemCarrega(o, 0, "55");
        o.txtNF->setText("123");
        o.txtSerie->setText("1");
        o.txtdte->setText("01/06/2026");
        dialogs.expectMsg("Confirma?", dlg::vbYes)
            .expectMsg("Erro! A nota já tem item de saída (CFOP 5926), e a OP tipo 1926 lança itens de entrada. "
                       "Uma NF-e é só de entrada ou só de saída: lance esta OP em outra nota.\rNenhum item da OP "
                       "foi lançado na nota.");
        o.Command3->click();
        EXPECT_FALSE(o.isUnloaded());
        dialogs.expectMsg("Confirma o cancelamento da importação da OP?", dlg::vbYes);
        o.Command2->click();
        return 0;
    });
    w.Command24->click();
    dialogs.verify();
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
    EXPECT_EQ(inst.itens(), 3);

    // The raw materials concluded a second time replace the first ones: stock moved once.
    dialogs.onModal<frmImportaOP>([&](frmImportaOP& o) {
        dialogs.expectMsg("9999 SUMIDO");
        OrdemCarrega(o, 1, "55");
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        o.Command3->click();
        return 0;
    });
    w.Command24->click();
    EXPECT_EQ(inst.itens(), 3);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 2);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 46);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
}

// The finished product enters on an invoice of its own: the cited invoice is required, then
// taken as typed, and the kit enters as another entry (98).
// Rows loaded as raw materials are not concluded as the kit.
TEST(ImportacaoOP, ProdutoFabricadoEntraEmNotaPropriaComoOutraEntrada)
{
    OrdemInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);

    dialogs.onModal<frmImportaOP>([&](frmImportaOP& o) {
        dialogs.expectMsg("9999 SUMIDO");
        OrdemCarrega(o, 1, "55");
        o.Combo1->setCurrentIndex(0);
        EXPECT_TRUE(o.txtNF->isVisibleTo(&o));
        o.txtNF->setText("123");
        o.txtdte->setText("01/06/2026");
        dialogs.expectMsg("Confirma?", dlg::vbYes).expectMsg("Erro! Preencha os campos No NF / SERIE E DTE!");
        o.Command3->click();
        o.txtSerie->setText("1");
        dialogs.expectMsg("Confirma?", dlg::vbYes)
            .expectMsg("Erro! Os itens da OP foram carregados com o tipo 5926, e o tipo escolhido é 1926. Clique em "
                       "Importar com o tipo escolhido e conclua de novo.\rNenhum item da OP foi lançado na nota.");
        o.Command3->click();
        EXPECT_FALSE(o.isUnloaded());
        o.Command1->click();
        EXPECT_EQ(o.DBGrid1->rowCount(), 1);
        EXPECT_EQ(o.DBGrid1->texto(0, "cstpis"), "98");
        OrdemConclui(dialogs, o);
        return 0;
    });
    w.Command24->click();
    dialogs.verify();
    EXPECT_EQ(inst.itensTexto(), "7891:1926:2.0:1:40");
    EXPECT_EQ(inst.itemTexto("cstpis || '/' || cstcf", "7891"), "98/98");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 102);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 10);
    EXPECT_TRUE(w.txtmsg2->toPlainText().endsWith("kit 7891 - KIT PARAFUSO conforme Nota Fiscal 123 de serie 1 com "
                                                  "emissao de 01/06/2026"));
}

// Two orders concluded into one invoice beside an item keyed by hand with the same CFOP: each
// order's items are added after the last one, and concluding an order again replaces that
// order's items alone. Stock is exact after every step.
TEST(ImportacaoOP, OutraOrdemNaMesmaNotaSeSomaEARepetidaSoSubstituiAsSuas)
{
    OrdemInstall inst;
    inst.cfop("5926", "0 - Saída", "0 - Não", "0 - Não", "000", "1 - Sim");
    db::OpenDatabase(inst.vendas() + "papel.mdb")
        ->Execute("insert into opcorpo values (57, '7893', 'ARRUELA', 1, 1.25)");
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);

    // The clerk keys one raw material by hand, with the CFOP of the raw materials.
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w, "7893", "5926");
    w.Command1->click();
    ASSERT_EQ(inst.itens(), 1);
    ASSERT_DOUBLE_EQ(inst.estoque("7893"), 8);

    auto conclui = [&](const char* nrop) {
        dialogs.onModal<frmImportaOP>([&](frmImportaOP& o) {
            if (QString(nrop) == "55")
                dialogs.expectMsg("9999 SUMIDO");
            OrdemCarrega(o, 1, nrop);
            OrdemConclui(dialogs, o);
            return 0;
        });
        w.Command24->click();
        dialogs.verify();
    };
    auto itens = [&] {
        return inst.banco()
            ->Scalar("select group_concat(n || ':' || cdbarra || ':' || qtde || ':' || coalesce(nrop, '-'), ',') from "
                     "(select cast(NrItemNF as integer) as n, * from nf_corpo order by NrItemNF)")
            .toString();
    };

    conclui("55");
    EXPECT_EQ(itens(), "1:7893:2.0:-,2:7893:8.0:55,3:7892:3.0:55,4:7892:1.0:55");
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 0);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 46);

    conclui("57");
    EXPECT_EQ(itens(), "1:7893:2.0:-,2:7893:8.0:55,3:7892:3.0:55,4:7892:1.0:55,5:7893:1.0:57");
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), -1);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 46);

    // Order 55 again: its three items go (stock back) and come after the last one.
    conclui("55");
    EXPECT_EQ(itens(), "1:7893:2.0:-,5:7893:1.0:57,6:7893:8.0:55,7:7892:3.0:55,8:7892:1.0:55");
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), -1);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 46);
}

// A product that left the register between the load and the conclusion: its items are written
// all the same, their stock unmoved (and marked so), the other rows move theirs, and the clerk
// is told once per such row. Cancelling a loaded order empties the work table.
TEST(ImportacaoOP, ProdutoQueSaiuDoCadastroLancaOItemEAvisaECancelarEsvazia)
{
    OrdemInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    w.txtform->setText("4");  // the MEI states a CSOSN, as the Simples Nacional does
    dialogs.onModal<frmImportaOP>([&](frmImportaOP& o) {
        dialogs.expectMsg("9999 SUMIDO");
        OrdemCarrega(o, 1, "55");
        EXPECT_EQ(o.DBGrid1->texto(0, "cst"), "400");
        inst.banco()->Execute("delete from produtos where cdbarra = '7892'");
        dialogs.expectMsg("Confirma?", dlg::vbYes)
            .expectMsg("Erro ao atualizar o estoque!\rProduto: 7892")
            .expectMsg("Erro ao atualizar o estoque!\rProduto: 7892");
        o.Command3->click();
        EXPECT_EQ(dialogs.messages().back().title, "Atenção");
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbExclamation);
        EXPECT_TRUE(o.isUnloaded());
        return 0;
    });
    w.Command24->click();
    dialogs.verify();
    EXPECT_EQ(inst.banco()
                  ->Scalar("select group_concat(cdbarra || ':' || qtde || ':' || movest, ',') from "
                           "(select * from nf_corpo order by NrItemNF)")
                  .toString(),
              "7893:8.0:1,7892:3.0:0,7892:1.0:0");
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 2);
    EXPECT_TRUE(w.txtmsg2->toPlainText().startsWith("Ref.OP No:55;"));
    EXPECT_EQ(inst.linhasTrabalho(), 0);

    dialogs.onModal<frmImportaOP>([&](frmImportaOP& o) {
        OrdemCarrega(o, 1, "56");
        EXPECT_EQ(o.DBGrid1->rowCount(), 1);
        dialogs.expectMsg("Confirma o cancelamento da importação da OP?", dlg::vbYes);
        o.Command2->click();
        EXPECT_TRUE(o.isUnloaded());
        return 0;
    });
    w.Command24->click();
    EXPECT_EQ(inst.itens(), 3);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
    EXPECT_EQ(inst.linhasTrabalho(), 0);
}

TEST(ImportacaoOP, NotaDeReclassificacaoPorTipo)
{
    using importacoes::NotaOrdemProducao;
    EXPECT_EQ(NotaOrdemProducao("9999", "7", "P", "1", "2", "3"), "Ref.OP No:7;");
    EXPECT_TRUE(NotaOrdemProducao("5926", "7", "P", "1", "2", "3").endsWith("formacao do kit P"));
}
