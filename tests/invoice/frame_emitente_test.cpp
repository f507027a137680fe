// The invoice window takes the issuer's state and regime from the company register, shows
// the stored nature of the operation on reload, and picks a product with F10.
#include "invoice/frmsaida.h"
#include "itens_fixture.h"
#include "platform/clock.h"
#include "registers/frmbuscaproduto.h"
#include "support/texto.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

void EmpresaComUfECrt(const SaidaInstall& inst, const QVariant& uf, const QVariant& crt)
{
    inst.banco()->Execute("update empresa set cdUF = '35', CDcid = '50308', CDpais = '1058', cpf = '24681357000140', "
                          "uf = ?, Crt = ?",
                          {uf, crt});
}

// The invoice begun as the clerk does: F11, the series line, "Iniciar".
void IniciaPelaF11(frmsaida& w)
{
    w.Command21->click();
    w.Combo1->setCurrentIndex(0);
    w.Combo1_Click();
    w.Command11->click();
}

}  // namespace

TEST(FrameEmitente, EstadoERegimeDaEmpresaAoIniciarEAoRecarregar)
{
    struct Caso {
        const char* uf;
        const char* crt;  // as the company window stores it
        const char* regime;
    };
    // Every regime code, one of them stored with trailing blanks.
    const Caso casos[] = {{"SP", "1", "1"}, {"MG", "2", "2"}, {"RJ", "3 ", "3"}, {"BA", "4", "4"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.crt);
        SaidaInstall inst;
        clk::TestClock relogio{QDateTime(QDate(2026, 6, 1), QTime(9, 30))};
        Var.FormaEmissao = "0";
        Var.ModoIntegracao = "N";
        EmpresaComUfECrt(inst, c.uf, c.crt);
        DialogScript dialogs;
        frmsaida w;
        w.Load();
        IniciaPelaF11(w);
        ASSERT_EQ(w.txtnfnr->text(), "1");
        EXPECT_EQ(w.txtufemite->text(), c.uf);
        EXPECT_EQ(w.txtform->text(), c.regime);

        // Saved, then shown again after the boxes were emptied: they come back.
        w.txtCdCli->setText("");
        w.txtNmCli->setText("CLIENTE DA NOTA");  // the recipient, typed
        w.Command2->click();
        w.txtufemite->clear();
        w.txtform->clear();
        w.txtnfnr->setText("");
        w.txtnfnr->setText("1");
        EXPECT_EQ(w.txtufemite->text(), c.uf);
        EXPECT_EQ(w.txtform->text(), c.regime);
    }
}

TEST(FrameEmitente, EmpresaSemEstadoOuRegimeDeixaOQueFoiDigitado)
{
    SaidaInstall inst;
    EmpresaComUfECrt(inst, QVariant(), "  ");
    frmsaida w;
    w.Load();
    w.txtufemite->setText("PR");
    w.txtform->setText("3");
    w.txtSerie->setText("1");
    w.txtnfnr->setText("5");
    EXPECT_EQ(w.txtufemite->text(), "PR");
    EXPECT_EQ(w.txtform->text(), "3");
    // The state alone registered: the regime typed stays.
    inst.banco()->Execute("update empresa set uf = 'SC'");
    w.txtnfnr->setText("6");
    EXPECT_EQ(w.txtufemite->text(), "SC");
    EXPECT_EQ(w.txtform->text(), "3");
}

TEST(FrameRecarga, NaturezaDaOperacaoGravadaVoltaENumeroNovoAEsvazia)
{
    SaidaInstall inst;
    inst.linha("nf_dados", {{"nfnr", "1"}, {"serie", "1"}, {"natop", "VENDA DE MERCADORIA/DEVOLUCAO DE COMPRA"}});
    inst.linha("nf_dados", {{"nfnr", "2"}, {"serie", "1"}});
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("1");
    EXPECT_EQ(w.txtNatOp->text(), "VENDA DE MERCADORIA/DEVOLUCAO DE COMPRA");
    // A stored header without a nature keeps the box as it was (a Null column is skipped).
    w.txtnfnr->setText("2");
    EXPECT_EQ(w.txtNatOp->text(), "VENDA DE MERCADORIA/DEVOLUCAO DE COMPRA");
    w.txtnfnr->setText("3");
    EXPECT_EQ(w.txtNatOp->text(), "");
}

TEST(FrameItens, F10EscolheOProdutoNoSeletorEOPoeNoCodigo)
{
    ItensInstall inst;
    inst.produto({{"cdbarra", "555"}, {"dspro", "ARRUELA LISA"}, {"un", "CX"}, {"ncm", "73182200"}, {"venda", 4.2},
                  {"origem", "0"}, {"cf", "0"}});
    DialogScript dialogs;
    auto w = AbreNota();
    QStringList listados;
    dialogs.onModal<frmbuscaproduto>([&](frmbuscaproduto& p) {
        for (int i = 0; i < p.DBGrid1->rowCount(); ++i)
            listados << p.DBGrid1->valor(i, "dspro").toString();
        p.DBGrid1->setCurrentCell(0, 0);  // the list is in description order: ARRUELA first
        p.DBGrid1_DblClick();
        return 0;
    });
    Var.RetornoBusca = "resto de outra busca";
    Tecla(w->focusWidget() ? w->focusWidget() : w.get(), Qt::Key_F10);  // to the field with the focus
    EXPECT_EQ(dialogs.modals(), std::vector<QString>{"frmbuscaproduto"});
    EXPECT_EQ(listados, QStringList({"ARRUELA LISA", Q("PARAFUSO ÇÃO")}));
    EXPECT_EQ(w->txtCdPro->text(), "555");
    EXPECT_EQ(w->txtDsPro->text(), "ARRUELA LISA");  // the code's lookup ran
    EXPECT_EQ(w->txtunpro->text(), "CX");
    EXPECT_EQ(w->focusWidget(), w->txtCdPro);

    // Closed without a choice (Esc): the item keeps its code.
    dialogs.onModal<frmbuscaproduto>([](frmbuscaproduto&) { return 0; });
    w->Command16->click();
    EXPECT_EQ(dialogs.modals().size(), 2u);
    EXPECT_EQ(w->txtCdPro->text(), "555");
    EXPECT_EQ(Var.RetornoBusca.toString(), "");

    // Off the products tab the key does nothing.
    w->SSTab1->setCurrentIndex(0);
    w->setFocus();
    Tecla(w->focusWidget() ? w->focusWidget() : w.get(), Qt::Key_F10);  // to the field with the focus
    EXPECT_EQ(dialogs.modals().size(), 2u);
}
