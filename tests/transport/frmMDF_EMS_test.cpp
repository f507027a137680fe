// The manifest list window as the clerk uses it: reached from the main menu, listing the open
// numbers, beginning a new manifest and reopening an open one in the entry window.
#include "mdfe_fixture.h"

#include "platform/clock.h"
#include "support/inicio_programa.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/usuarios.h"
#include "support/qt_env.h"
#include "transport/frmMDF_EMS.h"
#include "transport/frmMDF_EMSS.h"

#include <QLineEdit>
#include <QPushButton>

class MdfeLista : public ::testing::Test {
protected:
    MdfeLista() { janelas::Reinicia(); }
    ~MdfeLista() override { janelas::Reinicia(); }

    void numero(const QString& serie, const QString& ctenr, const QString& dte, const QString& ok) const
    {
        inst.linha("MdfCtrl", {{"serie", serie}, {"ctenr", ctenr}, {"dte", dte}, {"hre", "10:00:00"},
                               {"nmusu", "MARIA"}, {"ok", ok}});
    }
    // A key as the clerk presses it: to the control with the focus.
    static void Tecla(frmMDF_EMS& w, int tecla)
    {
        qtenv::keyClick(w.focusWidget() ? w.focusWidget() : &w, tecla);
    }
    static QStringList Numeros(const frmMDF_EMS& w)
    {
        QStringList out;
        for (int r = 0; r < w.DBGrid1->rowCount(); ++r)
            out << w.DBGrid1->texto(r, "serie") + "/" + w.DBGrid1->texto(r, "ctenr");
        return out;
    }

    MdfeInstall inst;
    DialogScript dialogs;
};

TEST_F(MdfeLista, ListaOsNumerosAbertosDoMaisNovo)
{
    numero("1", "5", "2026-04-01", "N");
    numero("1", "6", "2026-04-20", "S");
    numero("2", "7", "2026-05-02", "N");
    numero("1", "8", "2026-03-30", "N");
    frmMDF_EMS w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_EQ(w.windowTitle(), "MDF-e");
    EXPECT_EQ(Numeros(w), (QStringList{"2/7", "1/5", "1/8"}));
    EXPECT_EQ(w.DBGrid1->texto(0, "dte"), "02/05/2026");
    EXPECT_EQ(w.DBGrid1->texto(0, "nmusu"), "MARIA");
    EXPECT_EQ(w.DBGrid1->texto(0, "ok"), "N");

    // Authorised on another workstation meanwhile: gone once the window comes back to the front.
    inst.autorizaManifesto("5", MdfeInstall::ChaveManifesto("5"));
    w.Atualiza();
    EXPECT_EQ(Numeros(w), (QStringList{"2/7", "1/8"}));
    Tecla(w, Qt::Key_Escape);
    EXPECT_TRUE(w.isUnloaded());
}

TEST_F(MdfeLista, NovoManifestoReservaONumeroConfirmado)
{
    numero("1", "4", "2026-04-01", "S");
    frmMDF_EMS w;
    ASSERT_TRUE(qtenv::showActive(&w));

    // Answered No, by the button and by F1 alike: nothing reserved, no window.
    dialogs.expectMsg(Q("CONFIRMA A EMISSÃO?"), dlg::vbNo);
    w.Command1->click();
    dialogs.expectMsg(Q("CONFIRMA A EMISSÃO?"), dlg::vbNo);
    Tecla(w, Qt::Key_F1);
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(dialogs.messages()[0].title, Q("Atenção"));
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbYesNo | dlg::vbQuestion);
    EXPECT_TRUE(dialogs.modals().empty());
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from MdfCtrl").toInt(), 1);

    // Yes: the entry window opens on the next number of the series, and closing it at once
    // leaves the number in the list to be completed later.
    Var.NovoManifesto = "N";
    Var.EmissaoSolicitada = "S";
    dialogs.expectMsg(Q("CONFIRMA A EMISSÃO?"), dlg::vbYes).queueInput("1");
    QString aberto;
    dialogs.onModal<frmMDF_EMSS>([&aberto](frmMDF_EMSS& e) {
        aberto = e.txtSerie->text() + "/" + e.txtCtenr->text();
        return 0;
    });
    Tecla(w, Qt::Key_F1);
    EXPECT_EQ(aberto, "1/5");
    EXPECT_EQ(Var.NovoManifesto, "S");
    EXPECT_EQ(Var.EmissaoSolicitada.toString(), "N");
    EXPECT_EQ(Numeros(w), QStringList{"1/5"});
    EXPECT_EQ(inst.banco()->Scalar("select nmusu from MdfCtrl where ctenr = '5'").toString(), "MARIA");
}

TEST_F(MdfeLista, ManifestoAbertoReabertoPelaGrade)
{
    frmMDF_EMS w;
    ASSERT_TRUE(qtenv::showActive(&w));
    // An empty list: nothing happens.
    w.DBGrid1_DblClick();
    EXPECT_TRUE(dialogs.modals().empty());

    numero("1", "9", "2026-04-01", "N");
    numero("3", "12", "2026-04-02", "N");
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "9"}, {"ok", "N"}, {"placa", "ABC1D23"}});
    w.Atualiza();
    Var.NovoManifesto = "S";
    Var.EmissaoSolicitada = "S";
    QString aberto, placa;
    dialogs.onModal<frmMDF_EMSS>([&](frmMDF_EMSS& e) {
        aberto = e.txtSerie->text() + "/" + e.txtCtenr->text();
        // Its stored contents come when the clerk leaves the number box.
        e.txtCtenr->setFocus();
        qtenv::keyClick(e.txtCtenr, Qt::Key_Tab);
        placa = e.txtPlaca->text();
        return 0;
    });
    w.DBGrid1->setCurrentCell(1, 0);
    w.DBGrid1_DblClick();
    EXPECT_EQ(aberto, "1/9");
    EXPECT_EQ(placa, "ABC1D23");
    EXPECT_EQ(Var.NovoManifesto, "N");
    EXPECT_EQ(Var.EmissaoSolicitada.toString(), "N");
    EXPECT_TRUE(dialogs.inputs().empty());  // no number reserved
    EXPECT_EQ(Numeros(w), (QStringList{"3/12", "1/9"}));

    // Authorised from the entry window: it leaves the list.
    dialogs.onModal<frmMDF_EMSS>([this](frmMDF_EMSS& e) {
        inst.autorizaManifesto(e.txtCtenr->text(), MdfeInstall::ChaveManifesto(e.txtCtenr->text(), e.txtSerie->text()),
                               e.txtSerie->text());
        return 0;
    });
    w.DBGrid1->setCurrentCell(0, 0);
    w.DBGrid1_DblClick();
    EXPECT_EQ(Numeros(w), QStringList{"1/9"});
}

TEST(MdfeListaMenu, MenuMdfeAbreALista)
{
    MdfeInstall inst;
    janelas::Reinicia();
    ASSERT_TRUE(usuarios::CriaUsuario(*inst.banco(), "ana", "segredo1", true));
    inst.escreveDados("UpIBPT.txt", {clk::Date().toString("dd/MM/yyyy")});
    inst.escreveDados("envxmldtb.txt", {"S|" + clk::Date().toString("MMyyyy")});
    inst.linha("MdfCtrl", {{"serie", "1"}, {"ctenr", "2"}, {"dte", "2026-04-01"}, {"ok", "N"}});
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
    frmprincipal w;
    IniciaPrincipal(w);
    ASSERT_TRUE(w.inicializado());
    ASSERT_NE(w.item("mnu_mdf"), nullptr);
    EXPECT_TRUE(w.item("mnu_mdf")->isEnabled());
    QString aberto;
    s.onModal<frmMDF_EMSS>([&aberto](frmMDF_EMSS& e) {
        aberto = e.txtSerie->text() + "/" + e.txtCtenr->text();
        return 0;
    });
    QStringList lista;
    s.onModal<frmMDF_EMS>([&lista](frmMDF_EMS& l) {
        for (int r = 0; r < l.DBGrid1->rowCount(); ++r)
            lista << l.DBGrid1->texto(r, "ctenr");
        l.DBGrid1->setCurrentCell(0, 0);
        l.DBGrid1_DblClick();
        return 0;
    });
    w.clicaItem("mnu_mdf");
    EXPECT_EQ(lista, QStringList{"2"});
    EXPECT_EQ(aberto, "1/2");
    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
}
