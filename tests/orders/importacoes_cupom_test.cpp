// The coupon import as the clerk runs it from the invoice window: "Importação", answer 0, the
// coupon picked in the coupon window by device series and number, then the coupon's items in
// the invoice with their stock and the coupon's key among the referenced documents.
#include "orders/frmFaturaCupom.h"

#include "invoice/itens_fixture.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/janelas.h"
#include "support/qt_env.h"

#include <QComboBox>

struct CupomInstall : ItensInstall {
    QString cupom = root() + "pdv/cfe.mdb";
    CupomInstall()
    {
        QDir().mkpath(root() + "pdv");
        db::Database::CreateFromSchema(
            cupom, "CREATE TABLE cfecab (nrseriesat TEXT, cfenr INTEGER, nointerno TEXT, Chave TEXT, ok TEXT);"
                   "CREATE TABLE cfeitem (nointerno TEXT, item INTEGER, cdpro TEXT, dspro TEXT, un TEXT, "
                   "cfop TEXT, qtde REAL, vrun REAL, vrd REAL);"
                   "INSERT INTO cfecab VALUES ('900001', 45, '77', '35260612345678000195590009000010000450001234', 'S');"
                   "INSERT INTO cfecab VALUES ('900001', 46, '78', 'K46', 'N');"
                   "INSERT INTO cfeitem VALUES ('77', 2, '7891', 'PARAFUSO', 'UN', '5102', 3, 2.5, 0.5);"
                   "INSERT INTO cfeitem VALUES ('77', 1, '7891', 'PARAFUSO', 'UN', '5102', 1, 2.5, 0);"
                   "INSERT INTO cfeitem VALUES ('78', 1, '7891', 'PARAFUSO', 'UN', '5102', 9, 2.5, 0);");
        escrevePrograma("pathcupom.ini", {"outro.mdb", cupom});
    }
};

TEST(ImportacaoCupom, BalconistaEscolheCupomEItensEntramNaNota)
{
    CupomInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    w->show();
    dialogs.onModal<frmFaturaCupom>([&](frmFaturaCupom& c) {
        EXPECT_EQ(c.cboTipo->currentIndex(), 0);
        EXPECT_FALSE(c.Command2->isEnabled());
        c.cboTipo->setCurrentIndex(1);
        c.txtSerie->setText("900001");
        // Unauthorised coupon: nothing to import.
        c.txtCFe->setText("46");
        dialogs.expectMsg("CFe/NFCe NÃO AUTORIZADO!");
        c.Command1->click();
        EXPECT_FALSE(c.Command2->isEnabled());
        c.txtCFe->setText("00045");  // searched without its zeros, handed over as typed
        c.Command1->click();
        EXPECT_TRUE(c.Command2->isEnabled());
        EXPECT_EQ(c.DBGrid1->rowCount(), 2);
        EXPECT_EQ(c.DBGrid1->texto(0, "item"), "001");
        EXPECT_EQ(c.DBGrid1->texto(1, "vrd"), "0,50");
        c.Command2->click();
        EXPECT_TRUE(c.isUnloaded());
        return 0;
    });
    dialogs.queueInput("0");
    w->Command26->click();
    EXPECT_EQ(Var.RetornoBusca.toString(), "1|900001|00045|77|35260612345678000195590009000010000450001234");
    ASSERT_EQ(inst.itens(), 2);
    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("select group_concat(qtde || '/' || cfop || '/' || VRDESC, ',') from (select * from nf_corpo "
                        "order by NrItemNF)")
                  .toString(),
              "1.0/5102/0.0,3.0/5102/0.5");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 96);
    EXPECT_EQ(d->Scalar("select Chave from nfref").toString(), "35260612345678000195590009000010000450001234");
}

TEST(ImportacaoCupom, EscSemCupomEBancoAusente)
{
    CupomInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    w->show();
    // Esc after a search hands nothing over: no item comes in.
    dialogs.onModal<frmFaturaCupom>([&](frmFaturaCupom& c) {
        c.txtSerie->setText("900001");
        c.txtCFe->setText("45");
        c.Command1->click();
        qtenv::keyClick(c.txtCFe, Qt::Key_Escape);
        EXPECT_TRUE(c.isUnloaded());
        return 0;
    });
    dialogs.queueInput("0");
    w->Command26->click();
    EXPECT_EQ(inst.itens(), 0);
    EXPECT_EQ(Var.RetornoBusca.toString(), "");

    // The window alone, the coupon database gone: it says so and searches nothing.
    QFile::remove(inst.cupom);
    dialogs.expectMsg("FALHA AO CONECTA NA BASE DO CUPOM!");
    frmFaturaCupom c;
    c.Load();
    EXPECT_TRUE(c.CaminhoBanco.isEmpty());
    c.txtCFe->setText("45");
    dialogs.expectMsg("FALHA AO CONECTA NA BASE DO CUPOM!");
    c.Command1->click();
    EXPECT_FALSE(c.Command2->isEnabled());
}

TEST(ImportacaoCupom, SerieComApostrofoNaoMudaABusca)
{
    CupomInstall inst;
    const auto c = cupons::BuscaCupom(inst.cupom, "900001' or '1'='1", "45");
    EXPECT_TRUE(c.nointerno.isEmpty());
    EXPECT_TRUE(c.autorizado);
    EXPECT_EQ(cupons::RetornoCupom("0", "1", "2", c), "0|1|2||");
}
