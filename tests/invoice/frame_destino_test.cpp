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

// "Cons. Final" follows the customer's registration as "Destino" follows his state: chosen or
// changed, a customer without a registration (or "ISENTO") is a final consumer, one with a
// registration number is not; a customer abroad and a code that finds no one leave the choice,
// and the clerk may still choose. The F3 save stores what the box shows.
TEST(FrameDestino, ConsFinalSegueAInscricaoDoClienteEscolhidoOuTrocado)
{
    SaidaInstall inst;
    EmitenteEClientesPorEstado(inst);
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 5}, {"nmcli", "CONSUMIDOR"}, {"cpf", "123.456.789-09"},
                            {"RG", ""}, {"uf", "SP"}, {"cdUF", "35"}});
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 6}, {"nmcli", "REVENDA"}, {"cpf", "11.222.333/0001-81"},
                            {"RG", "99.999.99-3"}, {"uf", "RJ"}, {"cdUF", "33"}});
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 7}, {"nmcli", "CONDOMINIO"}, {"cpf", "11.222.333/0001-81"},
                            {"RG", " isento "}, {"uf", "SP"}, {"cdUF", "35"}});
    DialogScript dialogs;
    frmsaida w;
    AbreNotaNova(w);
    ASSERT_EQ(w.txtpcons->currentText(), Q("0 - Não"));
    const struct {
        const char* codigo;
        const char* consumidor;
    } passos[] = {
        {"5", "1 - Sim"},  // a new user's first invoice: a consumer with a CPF and no registration
        {"6", "0 - Não"},  // changed to a reseller
        {"7", "1 - Sim"},  // exempt, written as the register keeps it
        {"6", "0 - Não"},
        {"3", "0 - Não"},  // abroad: the last choice stays
        {"99", "0 - Não"}, // no such customer
        {"5", "1 - Sim"},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.codigo);
        w.txtCdCli->setText(p.codigo);
        EXPECT_EQ(w.txtpcons->currentText(), Q(p.consumidor));
    }
    // The registration typed over decides again; the clerk's own choice after it stays.
    w.txtrgcli->setText("110042490114");
    EXPECT_EQ(w.txtpcons->currentText(), Q("0 - Não"));
    w.txtrgcli->clear();
    EXPECT_EQ(w.txtpcons->currentText(), Q("1 - Sim"));
    w.txtCdCli->setText("6");
    w.txtpcons->setCurrentIndex(1);  // a contributor buying for his own use
    w.Command2->click();
    EXPECT_EQ(Gravado(inst, "tpcons"), "1");
    w.txtCdCli->setText("5");
    w.Command2->click();
    EXPECT_EQ(Gravado(inst, "tpcons") + Gravado(inst, "cpf"), "1123.456.789-09");
}

// The F3 save refuses the recipient's and the carrier's CPF/CNPJ when their check digits do not
// match, naming the party, the value and the box's tab, with the focus in the box and nothing
// stored; documents as a clerk types them (masked or bare) pass, and so does an empty box and a
// recipient abroad. The transport tab's save ("SALVAR DADOS") refuses the carrier's the same way.
TEST(FrameDestino, CpfCnpjComDigitoErradoRecusadoAoSalvar)
{
    SaidaInstall inst;
    EmitenteEClientesPorEstado(inst);
    DialogScript dialogs;
    frmsaida w;
    AbreNotaNova(w);
    w.show();
    w.SSTab1->setTabEnabled(0, true);  // as leaving the number box opens it
    w.txtCdCli->setText("1");
    const struct {
        const char* nome;
        const char* destinatario;
        const char* transportador;
        const char* recusa;  // nullptr: saved
    } casos[] = {
        {"cpf mascarado", "123.456.789-09", "", nullptr},
        {"cpf digitado", "12345678909", "11222333000181", nullptr},
        {"cnpj mascarado", " 11.222.333/0001-81 ", "123.456.789-09", nullptr},
        {"cpf com digito errado", "123.456.789-00", "", "O CPF/CNPJ do destinatário (123.456.789-00)"},
        {"cpf inventado", "12345678901", "", "do destinatário (12345678901)"},
        {"cpf de um digito repetido", "111.111.111-11", "", "do destinatário"},
        {"cnpj de zeros", "00000000000000", "", "do destinatário"},
        {"cnpj com digito errado", "11.222.333/0001-80", "", "do destinatário (11.222.333/0001-80)"},
        {"cnpj curto", "11.222.333/0001", "", "do destinatário"},
        {"transportador com digito errado", "123.456.789-09", "11.222.333/0001-18", "O CPF/CNPJ do transportador (11.222.333/0001-18)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        inst.banco()->Execute("delete from nf_dados");
        w.txtcpfcli->setText(c.destinatario);
        w.txtcpftra->setText(c.transportador);
        if (c.recusa)
            dialogs.expectMsg(c.recusa);
        w.Command2->click();
        dialogs.verify();
        if (c.recusa) {
            const bool transportador = QString(c.recusa).contains("transportador");
            EXPECT_TRUE(dialogs.messages().back().prompt.contains(transportador ? "aba Transportador/Imp" : "aba Destinatário"));
            EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_dados").toInt(), 0);
            EXPECT_EQ(w.focusWidget(), transportador ? w.txtcpftra : w.txtcpfcli);
            continue;
        }
        EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_dados").toInt(), 1);
    }

    // Abroad: no document, none checked.
    inst.banco()->Execute("delete from nf_dados");
    w.txtCdCli->setText("3");
    w.txtcpfcli->setText("");
    w.txtcpftra->clear();
    dialogs.expectMsg("Destinatário no exterior!", dlg::vbNo);
    w.Command2->click();
    EXPECT_EQ(Gravado(inst, "cpf"), "EXTERIOR");

    // The transport tab's save.
    w.txtCdCli->setText("1");
    w.txtcpfcli->setText("12345678909");
    w.txtcpftra->setText("11222333000181");
    w.Command2->click();
    w.txtcpftra->setText("112.223.330-00");
    dialogs.expectMsg("O CPF/CNPJ do transportador (112.223.330-00)");
    w.Command5->click();
    dialogs.verify();
    EXPECT_EQ(Gravado(inst, "cpftra"), "11222333000181");
    w.txtcpftra->setText("529.982.247-25");
    w.Command5->click();
    EXPECT_EQ(Gravado(inst, "cpftra"), "529.982.247-25");
}
