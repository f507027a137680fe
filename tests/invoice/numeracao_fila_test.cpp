#include "invoice/frmconfirmanf.h"
#include "invoice/frmsaida.h"
#include "invoice/frmsaidamultipla.h"
#include "nfe/estado_nfe.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "saida_fixture.h"
#include "shell/janelas.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// A calling program's request as the command line leaves it.
struct Requisicao : SaidaInstall {
    Requisicao(const QString& acao, const QString& serie = "", const QString& numero = "",
               const QString& chamador = "MS")
    {
        Var.ModoIntegracao = "I";
        Var.IdRequisicao = "123";
        Var.AcaoRequisicao = acao;
        Var.SerieRequisicao = serie;
        Var.NumeroRequisicao = numero;
        Var.SistemaChamador = chamador;
    }
    std::optional<QStringList> resposta(const QString& nome) const { return text::ReadAllLines(dados() + nome); }
};

struct Vista {
    QString serie, nfnr;
};

}  // namespace

TEST(FilaEmissao, RegistradaPorNome)
{
    SaidaInstall inst;
    janelas::Reinicia();
    EXPECT_TRUE(janelas::Existe("frmsaidamultipla"));
    EXPECT_TRUE(janelas::Existe("frmconfirmanf"));
}

TEST(FilaEmissao, NovaNotaDeChamadorSemAutorizacaoRespondePendente)
{
    for (const QString chamador : {"MS", "MSC"}) {
        Requisicao inst("N", "", "", chamador);
        const QString arquivo = chamador == "MSC" ? "RetCSD_123.txt" : "Ret_123.txt";
        inst.escreveDados(arquivo, {"resposta antiga", "de outra vez"});
        DialogScript dialogs;
        std::vector<Vista> vistas;
        dialogs.onModal<frmsaida>([&](frmsaida& w) {
            vistas.push_back({w.txtSerie->text(), w.txtnfnr->text()});
            return 0;  // closed without beginning an invoice
        });
        dialogs.expectMsg("NFe não autorizada! Tente mais tarde!");
        frmsaidamultipla q;
        EXPECT_FALSE(q.Load()) << "the queue closes before it is ever shown";
        ASSERT_EQ(vistas.size(), 1u);
        EXPECT_EQ(vistas[0].serie, "");
        EXPECT_EQ(vistas[0].nfnr, "");
        EXPECT_EQ(dialogs.messages().at(0).buttons, dlg::vbExclamation);
        EXPECT_EQ(dialogs.messages().at(0).title, "Atenção");
        EXPECT_EQ(inst.resposta(arquivo), QStringList{"123|||P"}) << chamador.toStdString();
        // The answer is one line ended by CR LF, replacing what the file held.
        QFile f(inst.dados() + arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("123|||P\r\n"));
        EXPECT_TRUE(q.ProgramaEncerrado);
    }
}

TEST(FilaEmissao, NotaAutorizadaDuranteAEdicaoNaoRespondeDeNovo)
{
    Requisicao inst("N");
    DialogScript dialogs;
    dialogs.onModal<frmsaida>([&](frmsaida&) {
        Var.StatusRequisicao = "A";  // the monitor answered "A" meanwhile
        return 0;
    });
    frmsaidamultipla q;
    EXPECT_FALSE(q.Load()) << "the queue closes before it is ever shown";
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_FALSE(fs::FileExists(inst.dados() + "Ret_123.txt"));
    EXPECT_TRUE(q.ProgramaEncerrado);
}

TEST(FilaEmissao, RetomaNotaDaSerieENumeroPedidos)
{
    Requisicao inst("T", "1", "456");
    inst.linha("nf_controle", {{"serie", "2"}, {"nfnr", "456"}, {"ok", "N"}, {"nmcli", "Iniciada...Emitindo..."}});
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "456"}, {"ok", "N"}, {"nmcli", "Iniciada...Emitindo..."}});
    DialogScript dialogs;
    std::vector<Vista> vistas;
    dialogs.onModal<frmsaida>([&](frmsaida& w) {
        vistas.push_back({w.txtSerie->text(), w.txtnfnr->text()});
        return 0;
    });
    dialogs.expectMsg("NF-e não autorizada! Tente mais tarde!");
    frmsaidamultipla q;
    EXPECT_FALSE(q.Load()) << "the queue closes before it is ever shown";
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].serie, "1");
    EXPECT_EQ(vistas[0].nfnr, "456");
    auto banco = inst.banco();
    EXPECT_EQ(banco->Scalar("select nmcli from nf_controle where serie = '1'").toString(), "Editada... emitindo....");
    EXPECT_EQ(banco->Scalar("select nmcli from nf_controle where serie = '2'").toString(), "Iniciada...Emitindo...");
    EXPECT_EQ(inst.resposta("Ret_123.txt"), QStringList{"123|1|456|P"});
    EXPECT_TRUE(q.ProgramaEncerrado);
}

TEST(FilaEmissao, RetomaNumeroNaoAbertoSoAvisa)
{
    Requisicao inst("T", "1", "456");
    inst.linha("nf_controle", {{"serie", "2"}, {"nfnr", "456"}, {"ok", "N"}});
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "456"}, {"ok", "S"}});
    DialogScript dialogs;
    dialogs.expectMsg("1 123 ");
    frmsaidamultipla q;
    EXPECT_FALSE(q.Load()) << "the queue closes before it is ever shown";
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].prompt, "1 123 ");
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbOKOnly);
    EXPECT_EQ(dialogs.messages()[0].title, dlg::AppTitle());
    EXPECT_TRUE(dialogs.modals().empty());
    EXPECT_FALSE(fs::FileExists(inst.dados() + "Ret_123.txt"));
    EXPECT_TRUE(q.ProgramaEncerrado);
}

TEST(FilaEmissao, ListaVaziaESaida)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaidamultipla q;
    q.Load();
    EXPECT_EQ(q.DBGrid1->rowCount(), 0);
    EXPECT_FALSE(q.Command2->isEnabled());
    q.DBGrid1_DblClick();
    EXPECT_FALSE(q.Command2->isEnabled());
    q.Command4_Click();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(q.isUnloaded());
    EXPECT_FALSE(q.ProgramaEncerrado);
}

TEST(FilaEmissao, SaidaComPendenteAvisaEFechaMesmoAssim)
{
    SaidaInstall inst;
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "7"}, {"ok", "N"}});
    DialogScript dialogs;
    dialogs.expectMsg("ATENÇÃO!!! EXISTE NFe PENDENTE DE AUTORIZAÇÃO!!! NÃO ENCERRE O DIA SEM ANTES AUTORIZA-LÁS!!!");
    frmsaidamultipla q;
    q.Load();
    q.Command4_Click();
    EXPECT_EQ(dialogs.messages().at(0).title, "ATENÇÃO");
    EXPECT_TRUE(q.isUnloaded());
}

TEST(FilaEmissao, ReabreDaListaETentaMaisTarde)
{
    SaidaInstall inst;
    Var.ModoIntegracao = "N";
    inst.linha("nf_controle", {{"serie", "2"}, {"nfnr", "3"}, {"ok", "N"}, {"operador", "JOAO"}});
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "10"}, {"ok", "N"}, {"operador", "MARIA"}});
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "8"}, {"ok", "S"}, {"operador", "ANA"}});
    DialogScript dialogs;
    frmsaidamultipla q;
    q.Load();
    // Open numbers only, by series and then number.
    ASSERT_EQ(q.DBGrid1->rowCount(), 2);
    EXPECT_EQ(q.DBGrid1->texto(0, "nfnr"), "10");
    EXPECT_EQ(q.DBGrid1->texto(1, "operador"), "JOAO");

    // No to the question: nothing changes, but "try later" is now available.
    dialogs.expectMsg("CONFIRMA A EDIÇÃO DA NFe SELECIONADA?", dlg::vbNo);
    q.DBGrid1->setCurrentCell(0, 0);
    q.DBGrid1_DblClick();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_TRUE(q.Command2->isEnabled());
    EXPECT_TRUE(dialogs.modals().empty());

    std::vector<Vista> vistas;
    dialogs.onModal<frmsaida>([&](frmsaida& w) {
        vistas.push_back({w.txtSerie->text(), w.txtnfnr->text()});
        return 0;
    });
    dialogs.expectMsg("CONFIRMA A EDIÇÃO DA NFe SELECIONADA?", dlg::vbYes);
    q.DBGrid1_DblClick();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].serie, "1");
    EXPECT_EQ(vistas[0].nfnr, "10");
    EXPECT_EQ(inst.banco()->Scalar("select nmcli from nf_controle where nfnr = '10'").toString(),
              "Editada... emitindo....");
    EXPECT_EQ(q.DBGrid1->texto(0, "nmcli"), "Editada... emitindo....");

    // Try later, answered No: the button is off until the next double click.
    dialogs.expectMsg("Confirma a operação para a NFe selecionado?", dlg::vbNo);
    q.Command2_Click();
    EXPECT_FALSE(q.Command2->isEnabled());
    EXPECT_FALSE(q.ProgramaEncerrado);

    dialogs.expectMsg("CONFIRMA A EDIÇÃO", dlg::vbNo);
    q.DBGrid1->setCurrentCell(0, 0);
    q.DBGrid1_DblClick();
    int encerrou = 0;
    auto antes = frmsaidamultipla::EncerraPrograma();
    frmsaidamultipla::EncerraPrograma() = [&] { ++encerrou; };
    dialogs.expectMsg("Confirma a operação para a NFe selecionado?", dlg::vbYes);
    q.Command2_Click();
    frmsaidamultipla::EncerraPrograma() = antes;
    // Answered in the name of the clerk who began it, always with the "Ret_" prefix.
    EXPECT_EQ(text::ReadAllLines(inst.dados() + "Ret_MARIA.txt"), QStringList{"MARIA|1|10|P"});
    EXPECT_TRUE(q.ProgramaEncerrado);
    EXPECT_EQ(encerrou, 1);
    EXPECT_TRUE(q.isUnloaded());
}

TEST(FilaEmissao, NotaQueOutraEstacaoEditaNaoAbreSemConcordancia)
{
    SaidaInstall inst;
    Var.ModoIntegracao = "N";
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "10"}, {"ok", "N"}, {"nmcli", "Editada... emitindo...."},
                               {"estacao", "CAIXA-2_77"}});
    DialogScript dialogs;
    std::vector<Vista> vistas;
    dialogs.onModal<frmsaida>([&](frmsaida& w) {
        vistas.push_back({w.txtSerie->text(), w.txtnfnr->text()});
        return 0;
    });
    frmsaidamultipla q;
    q.Load();
    q.DBGrid1->setCurrentCell(0, 0);
    dialogs.expectMsg("CONFIRMA A EDIÇÃO DA NFe SELECIONADA?", dlg::vbYes)
        .expectMsg("está sendo emitida em outra estação (CAIXA-2_77)", dlg::vbNo);
    q.DBGrid1_DblClick();
    EXPECT_TRUE(vistas.empty());
    EXPECT_EQ(inst.banco()->Scalar("select estacao from nf_controle").toString(), "CAIXA-2_77");

    // Taken over: opened, and let go when the invoice window closes.
    q.DBGrid1->setCurrentCell(0, 0);
    dialogs.expectMsg("CONFIRMA A EDIÇÃO DA NFe SELECIONADA?", dlg::vbYes)
        .expectMsg("está sendo emitida em outra estação (CAIXA-2_77)", dlg::vbYes);
    q.DBGrid1_DblClick();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].nfnr, "10");
    EXPECT_EQ(inst.banco()->Scalar("select coalesce(estacao, '') from nf_controle").toString(), "");
}

TEST(FilaEmissao, TentarMaisTardeRecusaOperadorQueNaoNomeiaArquivo)
{
    SaidaInstall inst;
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "10"}, {"ok", "N"}, {"operador", "../fora"}});
    DialogScript dialogs;
    frmsaidamultipla q;
    q.Load();
    q.DBGrid1->setCurrentCell(0, 0);
    dialogs.expectMsg("CONFIRMA A EDIÇÃO", dlg::vbNo);
    q.DBGrid1_DblClick();
    dialogs.expectMsg("Confirma a operação", dlg::vbYes).expectMsg("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO DE RETORNO");
    q.Command2_Click();
    EXPECT_FALSE(q.ProgramaEncerrado);
    EXPECT_FALSE(fs::FileExists(inst.root() + "fora.txt"));
    EXPECT_TRUE(fs::ListFiles(inst.dados(), "Ret_*").isEmpty());

    // The reopened row left the list meanwhile (confirmed by hand on another workstation): nothing
    // is answered, nothing fails.
    ASSERT_EQ(nfe::estado::RegistraConfirmacaoManual(inst.banco(), "1", "10", nfe::estado::Confirmada::Numeracao),
              QString());
    q.Command5_Click();
    q.DBGrid1_DblClick();  // empty list: asks nothing
    q.Command2->setEnabled(true);
    dialogs.expectMsg("Confirma a operação", dlg::vbYes).expectMsg("Nenhuma NFe selecionada");
    q.Command2_Click();
    EXPECT_FALSE(q.ProgramaEncerrado);
}

TEST(ConfirmaNumeracao, DuploCliqueConfirmaUmaLinhaDeCadaVez)
{
    SaidaInstall inst;
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "5"}, {"ok", "N"}, {"dte", "2026-05-10"}});
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "4"}, {"ok", "S"}});
    inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "5"}, {"ok", "N"}, {"nmcli", "CLIENTE"}});
    DialogScript dialogs;
    frmconfirmanf w;
    w.Load();
    EXPECT_EQ(w.windowTitle(), "Confirmação de processamento de autonumeração da NFe");
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    ASSERT_EQ(w.DBGrid2->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->texto(0, "dte"), "10/05/2026");
    EXPECT_EQ(w.DBGrid2->texto(0, "nmcli"), "CLIENTE");

    w.DBGrid1->setCurrentCell(0, 0);
    dialogs.expectMsg("Confirma o processamento do item selecionado?", dlg::vbNo);
    w.DBGrid1_DblClick();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(dialogs.messages().back().title, "Atenção");
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);

    dialogs.expectMsg("Confirma o processamento do item selecionado?", dlg::vbYes);
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    auto banco = inst.banco();
    EXPECT_EQ(banco->Scalar("select ok from nf_controle where nfnr = '5'").toString(), "S");
    EXPECT_EQ(banco->Scalar("select ok from nf_dados where nfnr = '5'").toString(), "N") << "the header stays pending";
    EXPECT_EQ(w.DBGrid2->rowCount(), 1);

    w.DBGrid1_DblClick();  // empty list: no question
    dialogs.expectMsg("Confirma o processamento", dlg::vbYes);
    w.DBGrid2->setCurrentCell(0, 0);
    w.DBGrid2_DblClick();
    EXPECT_EQ(banco->Scalar("select ok from nf_dados where nfnr = '5'").toString(), "S");
    EXPECT_EQ(w.DBGrid2->rowCount(), 0);
    w.Command2_Click();
    EXPECT_TRUE(w.isUnloaded());
}
