#include "invoice/frmsaida.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "saida_fixture.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>

namespace {

const QString K = "35261212345678000195550010000000271122026124";

// The signing monitor's folders in the temporary installation.
struct Monitor : SaidaInstall {
    Monitor()
    {
        for (const char* p : {"autorizados/", "validar/", "enviados/"})
            fs::CreateFolder(root() + p);
        Var.PastaAutorizados = root() + "autorizados/";
        Var.PastaValidar = root() + "validar/";
        Var.PastaEnviados = root() + "enviados/";
        Var.LayoutNota = "00";
    }
    // A document of the monitor, its folders made on the way.
    void documento(const QString& caminho) const
    {
        const QString completo = root() + caminho;
        fs::CreateFolder(completo.left(completo.lastIndexOf('/')), true);
        ASSERT_TRUE(text::WriteAllLines(completo, {"<xml/>"}));
    }
};

// The invoice shown as the reload leaves it: number 27 of series 1 dated December 2026.
void Mostra(frmsaida& w, const QString& chave = K, const QString& ok = "N", const QString& st = "",
            const QString& processada = "N")
{
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("27");
    w.txtdte->setDate(QDate(2026, 12, 12));
    w.ChaveNota = chave;
    w.OkNota = ok;
    w.StNota = st;
    w.ProcessadaNota = processada;
}

}  // namespace

TEST(EstadoNota, DocumentosDoMonitorFechamAJanela)
{
    struct Caso {
        const char* nome;
        QStringList documentos;
        QString mensagem;
        int icone;
    };
    const Caso casos[] = {
        {"em processamento, pasta de enviados", {"enviados/emprocessamento/" + K + "-NFE.xml"},
         "NF ESTÁ EM PROCESSO DE PROCESSAMENTO", dlg::vbExclamation},
        {"em processamento, pasta de autorizados", {"autorizados/EmProcessamento/" + K + "-nfe.xml"},
         "AGUARDANDO RETORNO DA SEFAZ!", dlg::vbExclamation},
        {"autorizada no mes da emissao", {"autorizados/122026/" + K + "-procNFe.xml"}, "NOTA FISCAL JÁ AUTORIZADA!",
         dlg::vbInformation},
        {"autorizada e com evento de cancelamento: so a autorizacao",
         {"autorizados/122026/" + K + "-procNFe.xml", "autorizados/122026/" + K + "_110111_01-procEventoNFe.xml"},
         "NOTA FISCAL JÁ AUTORIZADA!", dlg::vbInformation},
        {"evento de cancelamento", {"autorizados/122026/" + K + "_110111_01-procEventoNFe.xml"},
         "NOTA FISCAL JÁ CANCELADA!", dlg::vbCritical},
        {"cancelada", {"autorizados/122026/" + K + "-procCancNFe.xml"}, "NOTA FISCAL JÁ CANCELADA!", dlg::vbCritical},
        {"denegada", {"enviados/Denegados/122026/" + K + "-den.xml"}, "NOTA FISCAL DENEGADA!", dlg::vbCritical},
    };
    for (const auto& c : casos) {
        Monitor inst;
        for (const auto& d : c.documentos)
            inst.documento(d);
        DialogScript dialogs;
        dialogs.expectMsg(c.mensagem);
        frmsaida w;
        Mostra(w);  // the register still shows the invoice open
        w.txtnfnr_LostFocus();
        ASSERT_EQ(dialogs.messages().size(), 1u) << c.nome;
        EXPECT_EQ(dialogs.messages()[0].buttons, c.icone) << c.nome;
        EXPECT_EQ(dialogs.messages()[0].title, "ATENÇÃO") << c.nome;
        EXPECT_TRUE(w.isUnloaded()) << c.nome;
        EXPECT_EQ(Var.AnoMesNota, c.icone == dlg::vbExclamation ? QString() : QString("122026")) << c.nome;
    }
}

TEST(EstadoNota, DocumentoDeOutroMesNaoConta)
{
    Monitor inst;
    inst.documento("autorizados/112026/" + K + "-procNFe.xml");
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "27"}, {"ok", "N"}, {"tipo", "NOTA"}});
    DialogScript dialogs;
    frmsaida w;
    Mostra(w);
    w.txtnfnr_LostFocus();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_FALSE(w.isUnloaded());
}

TEST(EstadoNota, EstadoGravadoDecideSeEditar)
{
    struct Caso {
        const char* nome;
        QString layout, ok, st, processada;
        QString mensagem;  // "" none
        int botoes;
        QString titulo;
    };
    // The states as the NF-e's owner records them; the batch in processing (st 105) and the denial
    // with processada "D" as older releases recorded them, still read.
    const Caso casos[] = {
        {"processada pela sefaz", "00", "S", "100", "S", "Nota Fiscal Já Processada Pela SEFAZ! Não pode alterar!",
         dlg::vbCritical, "ATENÇÃO"},
        {"lote em processamento", "00", "N", "105", "N", "Nota Fiscal em Processamento.....", dlg::vbCritical,
         "ATENÇÃO"},
        {"cancelada depois de autorizada", "00", "C", "100", "S",
         "Nota Fiscal Já Processada Pela SEFAZ! Não pode alterar!", dlg::vbCritical, "ATENÇÃO"},
        {"denegada", "00", "D", "302", "S", "Nota Fiscal Já Processada Pela SEFAZ! Não pode alterar!", dlg::vbCritical,
         "ATENÇÃO"},
        {"denegada pela lista de pendentes antiga", "00", "D", "0", "D", "Nota Fiscal Denegada!", dlg::vbExclamation,
         "Atenção"},
        {"papel processada nao conta", "01", "C", "", "S", "Nota Fiscal Cancelada!", dlg::vbExclamation, "ATENÇÃO"},
    };
    for (const auto& c : casos) {
        Monitor inst;
        Var.LayoutNota = c.layout;
        DialogScript dialogs;
        dialogs.expectMsg(c.mensagem);
        frmsaida w;
        Mostra(w, K, c.ok, c.st, c.processada);
        w.txtnfnr_LostFocus();
        ASSERT_EQ(dialogs.messages().size(), 1u) << c.nome;
        EXPECT_EQ(dialogs.messages()[0].prompt, c.mensagem) << c.nome;
        EXPECT_EQ(dialogs.messages()[0].buttons, c.botoes) << c.nome;
        EXPECT_EQ(dialogs.messages()[0].title, c.titulo) << c.nome;
        EXPECT_FALSE(w.isUnloaded()) << c.nome;
    }
}

TEST(EstadoNota, NfeEncerradaSoHabilitaAPrimeiraAba)
{
    Monitor inst;
    DialogScript dialogs;
    frmsaida w;
    Mostra(w, K, "S");
    w.SSTab1->setTabEnabled(0, false);
    w.txtnfnr_LostFocus();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(w.SSTab1->isTabEnabled(0));
    EXPECT_FALSE(w.isUnloaded());
}

TEST(EstadoNota, NotaDePapelEncerradaOfereceReimprimirEFecha)
{
    Monitor inst;
    Var.LayoutNota = "01";
    DialogScript dialogs;
    dialogs.expectMsg("NF já encerrada!\rClique Sim para Reimprimir?", dlg::vbNo);
    frmsaida w;
    Mostra(w, "NT", "S");
    w.txtnfnr_LostFocus();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton3);
    EXPECT_TRUE(w.isUnloaded());
}

TEST(EstadoNota, NumeroNuncaIniciadoENotaAberta)
{
    Monitor inst;
    {
        DialogScript dialogs;
        dialogs.expectMsg("NF não foi iniciada!");
        frmsaida w;
        Mostra(w, "");
        w.txtnfnr_LostFocus();
        EXPECT_EQ(dialogs.messages().at(0).buttons, dlg::vbCritical);
        EXPECT_FALSE(w.isUnloaded());
    }
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "27"}, {"ok", "N"}, {"tipo", "NOTA FISCAL ELETRONICA"}});
    inst.linha("nf_corpo", {{"serie", "1"}, {"nfnr", "27"}, {"tipoprod", "P"}, {"cdpro", "1"}});
    inst.linha("nf_corpo", {{"serie", "1"}, {"nfnr", "27"}, {"tipoprod", "S"}, {"cdpro", "2"}});
    inst.linha("nf_corpo", {{"serie", "2"}, {"nfnr", "27"}, {"tipoprod", "P"}, {"cdpro", "3"}});
    DialogScript dialogs;
    frmsaida w;
    Mostra(w);
    w.SSTab1->setTabEnabled(0, false);
    w.txtnfnr_LostFocus();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(w.Text4->text(), "NOTA FISCAL ELETRONICA");
    EXPECT_TRUE(w.SSTab1->isTabEnabled(0));
    ASSERT_TRUE(w.Data7.Aberto());
    EXPECT_EQ(w.Data7.Recordset().RecordCount(), 1);
    ASSERT_TRUE(w.Data8.Aberto());
    EXPECT_EQ(w.Data8.Recordset().RecordCount(), 1);
    EXPECT_TRUE(w.Data9.Aberto());
    EXPECT_TRUE(w.Data19.Aberto());
    ASSERT_TRUE(w.Data23.Aberto());
    EXPECT_EQ(w.Data5.RecordSource(), "select * from cfops order by cfop");
}

TEST(EstadoNota, NumeroNaoNumericoNaoFazNada)
{
    Monitor inst;
    inst.documento("autorizados/122026/" + K + "-procNFe.xml");
    DialogScript dialogs;
    frmsaida w;
    Mostra(w);
    w.txtnfnr->setText("2A");
    w.ChaveNota = K;
    w.txtnfnr_LostFocus();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_FALSE(w.Data19.Aberto());
}

TEST(EstadoNota, ContingenciaPerguntaAteResposta)
{
    const QString pergunta = "NOTA FISCAL FOI EMITIDA EM CONTIGÊNCIA!\r\n0 - EFETUAR A TRANSMISSÃO PARA AUTORIZAR\r\n"
                             "1 - EDITAR ANTES DE TRANSMITIR (não recomendado)\r\n2 - SAIR";
    {  // Cancel closes the window; so does 2.
        for (bool cancela : {true, false}) {
            Monitor inst;
            inst.documento("validar/validado/" + K + "-NFE.xml");
            DialogScript dialogs;
            if (cancela)
                dialogs.queueInputCancel();
            else
                dialogs.queueInput("2");
            frmsaida w;
            Mostra(w);
            w.txtnfnr_LostFocus();
            ASSERT_EQ(dialogs.inputs().size(), 1u);
            EXPECT_EQ(dialogs.inputs()[0].prompt, pergunta);
            EXPECT_EQ(dialogs.inputs()[0].title, "ESCOLHA UMA OPÇÃO ABAIXO");
            EXPECT_EQ(dialogs.inputs()[0].defaultText, "");
            EXPECT_TRUE(w.isUnloaded());
        }
    }
    // An empty answer asks again; 1 goes on to the stored state and is not asked again.
    Monitor inst;
    inst.documento("validar/Validado/" + K + "-nfe.xml");
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "27"}, {"ok", "N"}, {"tipo", "T"}});
    DialogScript dialogs;
    dialogs.queueInput("").queueInput("9").queueInput("1");
    frmsaida w;
    Mostra(w);
    w.txtnfnr_LostFocus();
    EXPECT_EQ(dialogs.inputs().size(), 3u);
    EXPECT_EQ(w.ContingenciaRespondida, "S");
    EXPECT_EQ(w.Text4->text(), "T");
    EXPECT_FALSE(w.isUnloaded());
    w.txtnfnr_LostFocus();
    EXPECT_EQ(dialogs.inputs().size(), 3u);
}

TEST(EstadoNota, ContingenciaZeroSalvaTransporteEEmite)
{
    Monitor inst;
    inst.documento("validar/validado/" + K + "-NFE.xml");
    DialogScript dialogs;
    dialogs.queueInput("0");
    // The transport save and the emission checks run, each refusing here on its first check.
    dialogs.expectMsg("Peso Bruto e/ou liquido incorreto!").expectMsg("UF da placa do transportador");
    frmsaida w;
    Mostra(w);
    w.txtpb->setText("abc");
    w.txtPlaca->setText("ABC1234");
    w.txtUFPlaca->clear();
    for (int i = 0; i < 6; ++i)
        w.SSTab1->setTabEnabled(i, false);
    w.txtnfnr_LostFocus();
    EXPECT_EQ(w.ContingenciaRespondida, "S");
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(w.SSTab1->isTabEnabled(i)) << i;
    EXPECT_EQ(w.SSTab1->currentIndex(), 3);
    EXPECT_FALSE(w.isUnloaded());
    // Answered once: leaving the number box again goes straight to the stored state.
    dialogs.expectMsg("NF não foi iniciada!");
    w.txtnfnr_LostFocus();
    EXPECT_EQ(dialogs.inputs().size(), 1u);
}
