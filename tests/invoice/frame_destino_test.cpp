// The header's "Destino" follows the recipient's state, and the intermediary of a sale not made
// in person is keyed, checked, saved and shown again with the invoice.
#include "invoice/frmsaida.h"
#include "platform/vb.h"
#include "saida_fixture.h"
#include "shell/variaveis.h"
#include "support/texto.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Issuer in SP; customers in SP, RJ and abroad, as the customer register keeps them.
void EmitenteEClientesPorEstado(const SaidaInstall& inst)
{
    inst.banco()->Execute("update empresa set cdUF = '35', CDcid = '50308', CDpais = '1058', "
                          "cpf = '11222333000181', uf = 'SP', Crt = '3'");
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 1}, {"nmcli", "CLIENTE SP"}, {"uf", "SP"}, {"cdUF", "35"}});
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 2}, {"nmcli", "CLIENTE RJ"}, {"uf", "RJ"}, {"cdUF", "33"}});
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 3}, {"nmcli", "CLIENTE EXTERIOR"}, {"uf", "EX"}, {"cdUF", "99"}});
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 4}, {"nmcli", "CLIENTE MG"}, {"uf", " mg "}, {"cdUF", "31"}});
}

// The window on a new invoice 15 of series 1, as "Iniciar" leaves it.
void AbreNotaNova(frmsaida& w)
{
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
}

QString Gravado(const SaidaInstall& inst, const QString& coluna)
{
    return inst.banco()->Scalar("select " + coluna + " from nf_dados where nfnr = '15' and serie = '1'").toString();
}

}  // namespace

// Choosing or changing the customer sets "Destino" from the customer's state against the
// issuer's: the same state internal, another interstate, "EX" abroad; a code that finds no one
// leaves the choice, and the clerk may still choose.
TEST(FrameDestino, DestinoSegueOEstadoDoClienteEscolhidoOuTrocado)
{
    SaidaInstall inst;
    EmitenteEClientesPorEstado(inst);
    DialogScript dialogs;
    frmsaida w;
    AbreNotaNova(w);
    ASSERT_EQ(w.txtufemite->text(), "SP");
    const struct {
        const char* codigo;
        const char* destino;
    } passos[] = {
        {"2", "2 - Op.Interestadual"},  // a company in RJ
        {"1", "1 - Op.Interna"},        // changed to one in SP
        {"3", "3 - Op.Exterior"},
        {"4", "2 - Op.Interestadual"},  // the state as the register keeps it, blanks and small letters
        {"1", "1 - Op.Interna"},
        {"99", "1 - Op.Interna"},       // no such customer: the last choice stays
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.codigo);
        w.txtCdCli->setText(p.codigo);
        EXPECT_EQ(w.cboIdDest->currentText(), Q(p.destino));
    }
    // Typed over, the state decides again.
    w.txtufcli->setText("RJ");
    EXPECT_EQ(w.cboIdDest->currentText(), "2 - Op.Interestadual");

    // The F3 save stores the destination of the customer chosen.
    w.txtCdCli->setText("2");
    w.Command2->click();
    EXPECT_EQ(Gravado(inst, "tpop"), "2");
    EXPECT_EQ(Gravado(inst, "uf"), "RJ");
}

// A saved invoice shows again the choices it was saved with ("Destino", "Cons. Final",
// "Presença" and the intermediary), over what its recipient's state would choose; a new number
// starts without the last sale's intermediary.
TEST(FrameDestino, NotaRecarregadaMostraAsEscolhasGravadas)
{
    SaidaInstall inst;
    EmitenteEClientesPorEstado(inst);
    DialogScript dialogs;
    frmsaida w;
    AbreNotaNova(w);
    // A consumer from RJ served in the shop: an internal sale the clerk chooses himself.
    w.txtCdCli->setText("2");
    w.cboIdDest->setCurrentIndex(0);
    w.txtpcons->setCurrentIndex(1);
    w.txtpatend->setCurrentIndex(w.txtpatend->findText("9 - Outros"));
    w.cboIntermed->setCurrentIndex(1);
    w.txtcnpjintermed->setText("11.222.333/0001-81");
    w.txtidintermed->setText("  LOJA NORDELIX  ");
    w.Command2->click();
    EXPECT_EQ(Gravado(inst, "tpop") + Gravado(inst, "tpcons") + Gravado(inst, "tpatend"), "119");
    EXPECT_EQ(Gravado(inst, "indintermed"), "1");
    EXPECT_EQ(Gravado(inst, "cnpjintermed"), "11222333000181");
    EXPECT_EQ(Gravado(inst, "idintermed"), "LOJA NORDELIX");

    w.txtnfnr->setText("16");
    EXPECT_EQ(w.cboIntermed->currentIndex(), 0);
    EXPECT_TRUE(w.txtcnpjintermed->text().isEmpty());
    EXPECT_TRUE(w.txtidintermed->text().isEmpty());
    w.txtpatend->setCurrentIndex(0);
    w.txtpcons->setCurrentIndex(0);
    w.txtCdCli->setText("1");

    w.txtnfnr->setText("15");
    EXPECT_EQ(w.txtufcli->text(), "RJ");
    EXPECT_EQ(w.cboIdDest->currentText(), "1 - Op.Interna");
    EXPECT_EQ(w.txtpcons->currentText(), Q("1 - Sim"));
    EXPECT_EQ(w.txtpatend->currentText(), "9 - Outros");
    EXPECT_EQ(w.cboIntermed->currentText(), "1 - Sim");
    EXPECT_TRUE(w.cboIntermed->isEnabled());
    EXPECT_EQ(w.txtcnpjintermed->text(), "11222333000181");
    EXPECT_EQ(w.txtidintermed->text(), "LOJA NORDELIX");
    EXPECT_TRUE(w.txtcnpjintermed->isEnabled());
}

// The intermediary's boxes open only for a sale not made in person; a platform is saved with a
// valid CNPJ and the seller's identification, else the save is refused naming the box and
// nothing is written; a sale in person stores none of it.
TEST(FrameDestino, IntermediadorSoNaVendaNaoPresencialEComCnpjValido)
{
    SaidaInstall inst;
    EmitenteEClientesPorEstado(inst);
    DialogScript dialogs;
    frmsaida w;
    AbreNotaNova(w);
    w.txtCdCli->setText("1");

    // Every "Presença" of the list.
    const struct {
        const char* presenca;
        bool aberto;
    } presencas[] = {{"0 - Não se Aplica", false}, {"1 - Presencial", false}, {"2 - Internet", true},
                     {"3 - Telefone", true},       {"9 - Outros", true}};
    for (const auto& p : presencas) {
        SCOPED_TRACE(p.presenca);
        w.txtpatend->setCurrentIndex(w.txtpatend->findText(Q(p.presenca)));
        w.cboIntermed->setCurrentIndex(1);
        EXPECT_EQ(w.cboIntermed->isEnabled(), p.aberto);
        EXPECT_EQ(w.txtcnpjintermed->isEnabled(), p.aberto);
        EXPECT_EQ(w.txtidintermed->isEnabled(), p.aberto);
        w.cboIntermed->setCurrentIndex(0);
        EXPECT_FALSE(w.txtcnpjintermed->isEnabled());
    }

    struct Caso {
        const char* nome;
        const char* cnpj;
        QString id;
        const char* mensagem;  // nullptr: saved
    };
    const Caso casos[] = {
        {"CNPJ com digito errado", "11.222.333/0001-82", "LOJA", "CNPJ do Intermediador"},
        {"CPF no lugar do CNPJ", "529.982.247-25", "LOJA", "CNPJ do Intermediador"},
        {"CNPJ vazio", "", "LOJA", "CNPJ do Intermediador"},
        {"identificacao de 1", "11222333000181", "L", "Id. no Intermediador"},
        {"identificacao em branco", "11222333000181", "   ", "Id. no Intermediador"},
        {"identificacao de 2", "11222333000181", "AB", nullptr},
        {"identificacao de 60", "11.222.333/0001-81", QString(60, 'X'), nullptr},
    };
    w.txtpatend->setCurrentIndex(w.txtpatend->findText("2 - Internet"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        inst.banco()->Execute("delete from nf_dados");
        w.cboIntermed->setCurrentIndex(1);
        w.txtcnpjintermed->setText(c.cnpj);
        w.txtidintermed->setText(c.id);
        if (c.mensagem)
            dialogs.expectMsg(c.mensagem);
        w.Command2->click();
        dialogs.verify();
        if (c.mensagem) {
            EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_dados").toInt(), 0);
            EXPECT_EQ(w.focusWidget(), QString(c.mensagem).startsWith("CNPJ") ? w.txtcnpjintermed : w.txtidintermed);
            continue;
        }
        EXPECT_EQ(Gravado(inst, "tpatend") + Gravado(inst, "indintermed"), "21");
        EXPECT_EQ(Gravado(inst, "cnpjintermed"), "11222333000181");
        EXPECT_EQ(Gravado(inst, "idintermed"), c.id);
    }

    // The business's own channel: the indicator alone. In person: nothing, whatever the boxes hold.
    w.cboIntermed->setCurrentIndex(0);
    w.Command2->click();
    EXPECT_EQ(Gravado(inst, "indintermed") + "|" + Gravado(inst, "cnpjintermed") + "|" + Gravado(inst, "idintermed"), "0||");
    w.cboIntermed->setCurrentIndex(1);
    w.txtcnpjintermed->setText("11.222.333/0001-82");
    w.txtpatend->setCurrentIndex(w.txtpatend->findText("1 - Presencial"));
    w.Command2->click();
    EXPECT_EQ(Gravado(inst, "tpatend") + "|" + Gravado(inst, "indintermed") + "|" + Gravado(inst, "cnpjintermed"), "1||");
}
