#include "invoice/chave_acesso.h"
#include "invoice/frmsaida.h"
#include "invoice/numeracao_nota.h"
#include "nfe/frmnfe.h"
#include "platform/clock.h"
#include "saida_fixture.h"
#include "shell/estacao.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

// A company that can issue, a clock fixed on another day than the invoice date.
struct Inicio : SaidaInstall {
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 10), QTime(9, 30, 0))};
    Inicio()
    {
        banco()->Execute("update empresa set cdUF = ?, cpf = ?, CDcid = ?, CDpais = ?",
                         {"35", "12345678000195", "3550308", "1058"});
        Var.UsuarioLogado = "MARIA";
        Var.FormaEmissao = "0";
        Var.ModoIntegracao = "N";
    }
    // The window with the series line chosen, as "Iniciar" leaves it.
    void prepara(frmsaida& w, const QString& linha = "001 NOTA FISCAL ELETRONICA")
    {
        w.Load();
        w.Combo1->clear();
        w.Combo1->addItem(linha);
        w.Combo1->setCurrentIndex(0);
        w.Text4->setText(linha.mid(4, 20).trimmed());
        w.txtSerie->clear();
        w.txtnfnr->clear();
    }
    int linhasControle() const { return banco()->Scalar("select count(*) from nf_controle").toInt(); }
};

QString ChaveEsperada(frmsaida& w)
{
    saida::DadosChave d;
    d.cUF = "35";
    d.cnpj = "12345678000195";
    d.data = w.txtdte->date();
    d.serie = w.txtSerie->text();
    d.numero = w.txtnfnr->text();
    return *saida::MontaChaveAcesso(d);
}

}  // namespace

TEST(IniciaNota, SerieSemNotasRecebeNumeroUmELinhaAberta)
{
    Inicio inst;
    DialogScript dialogs;
    frmsaida w;
    inst.prepara(w);
    w.txtdte->setDate(QDate(2026, 6, 1));
    w.IniciaNota();

    EXPECT_EQ(w.txtnfnr->text(), "1");
    EXPECT_EQ(w.txtSerie->text(), "1");
    auto rs = inst.banco()->OpenRecordset("select * from nf_controle");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["nfnr"].toString(), "1");
    EXPECT_EQ(rs["serie"].toString(), "1");
    EXPECT_EQ(rs["ok"].toString(), "N");
    EXPECT_EQ(rs["nmcli"].toString(), "Iniciada...Emitindo...");
    EXPECT_EQ(rs["operador"].toString(), "MARIA");
    EXPECT_EQ(rs["tipo"].toString(), "NOTA FISCAL ELETRONI");  // characters 5 to 24 of the line
    // The day the number was taken, not the invoice date.
    EXPECT_EQ(rs["dte"].toString(), "2026-05-10");
    EXPECT_EQ(rs["hora"].toString(), "09:30:00");
    // The key of the number just taken, with the series as 001 and the company codes shared.
    EXPECT_EQ(w.txtchave->text(), ChaveEsperada(w));
    EXPECT_EQ(w.txtchave->text().mid(22, 3), "001");
    EXPECT_EQ(Var.CodUF, "35");
    EXPECT_EQ(Var.CodMunicipio, "3550308");
    EXPECT_EQ(Var.CodPais, "1058");
    EXPECT_EQ(w.Data10.RecordSource(), "select * from nf_controle order by nfnr,serie");
}

// "Iniciar" takes every line whose first three characters are a number, blanks allowed, and
// refuses the others before a number is taken.
TEST(IniciaNota, IniciarAceitaASerieComEspacos)
{
    Inicio inst;
    const struct {
        const char* linha;
        const char* serie;  // nullptr: refused
    } casos[] = {
        {"1   NORMAL", "1"}, {"002 NOTA FISCAL", "2"}, {" 12 SERIE DOZE", "12"}, {"13  SERIE TREZE", "13"},
        {"999 ULTIMA", "999"}, {"XYZ SEM NUMERO", nullptr}, {"    SEM NUMERO", nullptr}, {"1A  LETRA", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        DialogScript dialogs;
        frmsaida w;
        inst.prepara(w, c.linha);
        const int antes = inst.linhasControle();
        if (!c.serie)
            dialogs.expectMsg("Selecione a serie a NF!");
        w.Command11_Click();
        if (c.serie) {
            EXPECT_EQ(w.txtSerie->text(), c.serie);
            EXPECT_EQ(inst.linhasControle(), antes + 1);
        } else {
            EXPECT_EQ(inst.linhasControle(), antes);
        }
    }
}

TEST(IniciaNota, MaiorNumeroMaisUmMesmoForaDaOrdemDeTexto)
{
    Inicio inst;
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "9"}, {"ok", "S"}});
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "10"}, {"ok", "S"}});
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "8"}, {"ok", "S"}});  // the last row, not the highest
    inst.linha("nf_controle", {{"serie", "2"}, {"nfnr", "70"}, {"ok", "S"}});
    DialogScript dialogs;
    frmsaida w;
    inst.prepara(w);
    w.IniciaNota();
    EXPECT_EQ(w.txtnfnr->text(), "11");
    EXPECT_EQ(inst.linhasControle(), 5);
}

TEST(IniciaNota, NotaEmAbertoNaSerieOfereceContinuar)
{
    for (int resposta : {dlg::vbYes, dlg::vbNo}) {
        Inicio inst;
        inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "8"}, {"ok", "N"}});
        inst.linha("nf_controle", {{"serie", "2"}, {"nfnr", "3"}, {"ok", "N"}});
        DialogScript dialogs;
        dialogs.expectMsg("A N.F. 8 serie 1 está em aberto!\rDeseja Continuar a Emissão da NF?", resposta);
        frmsaida w;
        inst.prepara(w);
        w.IniciaNota();
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion);
        EXPECT_EQ(dialogs.messages()[0].title, "ATENÇÃO");
        if (resposta == dlg::vbYes) {
            EXPECT_EQ(w.txtnfnr->text(), "8");
            EXPECT_EQ(w.txtSerie->text(), "1");
        } else {
            EXPECT_EQ(w.txtnfnr->text(), "");
            EXPECT_EQ(w.txtSerie->text(), "");
        }
        EXPECT_TRUE(w.txtnfnr->isEnabled());
        EXPECT_TRUE(w.txtSerie->isEnabled());
        EXPECT_EQ(inst.linhasControle(), 2) << "no number is taken";
    }
}

TEST(IniciaNota, NotaQueOutraEstacaoContinuaSoComConcordancia)
{
    // The open invoice is held by another workstation's window: continuing it is asked, and
    // taken only from that holder.
    for (int resposta : {dlg::vbNo, dlg::vbYes}) {
        Inicio inst;
        inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "8"}, {"ok", "N"}, {"estacao", "CAIXA-2_77"}});
        DialogScript dialogs;
        dialogs.expectMsg("está em aberto!", dlg::vbYes)
            .expectMsg("A N.F. 8 serie 1 está sendo emitida em outra estação (CAIXA-2_77)!\rDeseja assumir a emissão "
                       "mesmo assim?",
                       resposta);
        frmsaida w;
        inst.prepara(w);
        w.IniciaNota();
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbExclamation + dlg::vbDefaultButton2);
        const bool assumiu = resposta == dlg::vbYes;
        EXPECT_EQ(w.txtnfnr->text(), assumiu ? "8" : "");
        EXPECT_EQ(inst.banco()->Scalar("select estacao from nf_controle").toString(),
                  assumiu ? estacao::Processo() : QString("CAIXA-2_77"));
        // Closing the window lets go of what it took.
        w.Unload();
        EXPECT_EQ(inst.banco()->Scalar("select coalesce(estacao, '') from nf_controle").toString(),
                  assumiu ? QString() : QString("CAIXA-2_77"));
    }
}

TEST(PosseDaNota, UmaAtualizacaoCondicionalDecide)
{
    const QString eu = estacao::Processo();
    const QString encerrado = estacao::Nome() + "_999999999";
    struct Caso {
        const char* nome;
        QVariant dono;    // estacao of the row
        QString ok;
        QString assumir;
        bool tomada;
        bool aberta;
        QString donoVisto;
    } casos[] = {
        {"livre", QVariant(), "N", "", true, true, ""},
        {"vazia", QString(""), "N", "", true, true, ""},
        {"minha", eu, "N", "", true, true, ""},
        {"outra estacao", QString("CAIXA-2_77"), "N", "", false, true, "CAIXA-2_77"},
        {"assumida do dono visto", QString("CAIXA-2_77"), "N", "CAIXA-2_77", true, true, ""},
        {"dono mudou depois da pergunta", QString("CAIXA-3_5"), "N", "CAIXA-2_77", false, true, "CAIXA-3_5"},
        {"programa encerrado desta estacao", encerrado, "N", "", true, true, ""},
        {"ja concluida", QVariant(), "S", "", false, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Inicio inst;
        inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "8"}, {"ok", c.ok}, {"nmcli", "Aguardando..."}, {"estacao", c.dono}});
        const saida::Posse p = saida::TomaNota(inst.banco(), "1", "8", "Editada... emitindo....", c.assumir);
        EXPECT_EQ(p.tomada, c.tomada);
        EXPECT_EQ(p.aberta, c.aberta);
        EXPECT_EQ(p.dono, c.donoVisto);
        EXPECT_EQ(inst.banco()->Scalar("select nmcli from nf_controle").toString(),
                  c.tomada ? "Editada... emitindo...." : "Aguardando...");
        if (c.tomada) {
            EXPECT_EQ(inst.banco()->Scalar("select estacao from nf_controle").toString(), eu);
        }
    }
}

TEST(IniciaNota, FilaDeEmissaoPermiteVariasAbertas)
{
    Inicio inst;
    Var.FormaEmissao = "1";
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "8"}, {"ok", "N"}});
    DialogScript dialogs;
    frmsaida w;
    inst.prepara(w);
    w.IniciaNota();
    EXPECT_EQ(w.txtnfnr->text(), "9");
    EXPECT_EQ(inst.linhasControle(), 2);
}

TEST(IniciaNota, ModoIntegracaoLigaPedidoEAchaCliente)
{
    Inicio inst;
    Var.ModoIntegracao = "I";
    Var.IdRequisicao = "123";
    Var.CpfCnpjRequisicao = "12345678000195";
    const qint64 cdcli = inst.linha("clientes", {{"tipo", "C"}, {"nmcli", "CLIENTE SA"}, {"cpf", "12.345.678/0001-95"}});
    DialogScript dialogs;
    frmsaida w;
    inst.prepara(w);
    w.txtdte->setDate(QDate(2026, 6, 1));
    w.IniciaNota();

    EXPECT_EQ(Var.SerieRequisicao, "1");
    EXPECT_EQ(Var.NumeroRequisicao, "1");
    EXPECT_EQ(Var.StatusRequisicao, "P");
    EXPECT_EQ(Var.CpfCnpjRequisicao, "12.345.678/0001-95");
    EXPECT_EQ(w.txtCdCli->text(), QString::number(cdcli));
    EXPECT_EQ(dialogs.beeps(), 0);
    auto controle = inst.banco()->OpenRecordset("select * from nf_controle");
    EXPECT_EQ(controle["nmcli"].toString(), "Emitindo.. Op.Retaguarda");
    EXPECT_EQ(controle["operador"].toString(), "123");
    auto ped = inst.banco()->OpenRecordset("select * from nf_pedido");
    ASSERT_FALSE(ped.Eof());
    EXPECT_EQ(ped["nrv"].toString(), "123");
    EXPECT_EQ(ped["nfnr"].toString(), "1");
    EXPECT_EQ(ped["serie"].toString(), "1");
    EXPECT_EQ(ped["dtnf"].toString(), db::DateIso(w.txtdte->date()));
    ped.MoveNext();
    EXPECT_TRUE(ped.Eof());
}

TEST(IniciaNota, ClienteDaLinhaDeComandoNaoCadastradoSoApita)
{
    Inicio inst;
    Var.ModoIntegracao = "I";
    Var.IdRequisicao = "123";
    Var.CpfCnpjRequisicao = "11222333000181";
    DialogScript dialogs;
    frmsaida w;
    inst.prepara(w);
    w.IniciaNota();
    EXPECT_EQ(w.txtnfnr->text(), "1");
    EXPECT_EQ(w.txtCdCli->text(), "");
    EXPECT_EQ(dialogs.beeps(), 1);
}

TEST(GeraChaveAcesso, EscreveNoMonitorAbertoERecusaCnpjIncompleto)
{
    Inicio inst;
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("27");
    w.txtdte->setDate(QDate(2026, 12, 12));
    {
        frmnfe monitor;
        w.GeraChaveAcesso();
        EXPECT_EQ(w.txtchave->text(), "35261212345678000195550010000000271122026124");
        EXPECT_EQ(monitor.txtchave->text(), w.txtchave->text());
    }

    // A company row kept with the mask makes the same key; one missing its check digits none.
    inst.banco()->Execute("update empresa set cpf = ?", {"12.345.678/0001-95"});
    w.GeraChaveAcesso();
    EXPECT_EQ(w.txtchave->text(), "35261212345678000195550010000000271122026124");
    inst.banco()->Execute("update empresa set cpf = ?", {"12.345.678/0001"});
    dialogs.expectMsg("NÃO FOI POSSÍVEL GERAR A CHAVE DE ACESSO!");
    w.GeraChaveAcesso();
    EXPECT_EQ(w.txtchave->text(), "") << "no malformed key is left in the field";
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
}
