// The issued NF-e manager as a clerk uses it: the list sorted, filtered and searched, the
// per-invoice buttons following the authorised XML, the hand-offs to the neighbouring windows,
// the reprints through the recorded DANFE printer and through the command-file monitor
// stand-in, the export, the accountant's package read back from its archive, and the copy of
// a month to a folder.
#include "gerenciador_fixture.h"

#include "maintenance/frmcompactapasta.h"
#include "nfe/cartacorrecao.h"
#include "nfe/danfe.h"
#include "nfe/frmcartacorr.h"
#include "nfe/frmconsitnfe.h"
#include "nfe/frmnfcancela.h"
#include "output/frmenviaemail.h"
#include "output/frmenviaemailacbr.h"
#include "output/frmenviaemailporcliente.h"
#include "output/frmenvioemail2.h"
#include "output/frmhistemail.h"
#include "platform/listas.h"
#include "platform/trava_pasta.h"
#include "platform/vb.h"
#include "platform/zipio.h"
#include "registers/gradeproduto.h"
#include "reports/frmnfereimprime.h"
#include "shell/frmlogin.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/usuarios.h"
#include "platform/text.h"
#include "support/dialog_script.h"
#include "support/como_usuario.h"
#include "support/qt_env.h"

#include <QRegularExpression>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

// A clerk who takes a moment in the save dialog: long enough for the monitor's PDF to come.
class DialogoSalvarDemorado : public DialogScript {
public:
    QString onSaveFile(const QString& title, const QString& dir, const QString& filter,
                       const QString& defaultExt) override
    {
        esperaPdf();
        return DialogScript::onSaveFile(title, dir, filter, defaultExt);
    }
    std::function<void()> esperaPdf = [] {};
};

class GerenciadorNfeJanela : public GerenciadorNfeFixture {
protected:
    void SetUp() override
    {
        GerenciadorNfeFixture::SetUp();
        janelas::Reinicia();
        contaEmail();
    }

    static QStringList linhas(const frmnfereimprime& w)
    {
        QStringList out;
        for (int l = 0; l < w.DBGrid1->rowCount(); ++l)
            out << w.DBGrid1->valor(l, "serie").toString() + "/" + w.DBGrid1->valor(l, "nfnr").toString();
        return out;
    }

    static void vaiPara(frmnfereimprime& w, const QString& serie, const QString& numero)
    {
        w.txtSerie->setText(serie);
        w.txtNF->setText(numero);
        w.Command1_Click();
    }

    static bool botoesDaNota(const frmnfereimprime& w)
    {
        const bool e = w.Command2->isEnabled();
        EXPECT_EQ(w.Command5->isEnabled(), e);
        EXPECT_EQ(w.Command15->isEnabled(), e);
        EXPECT_EQ(w.Command16->isEnabled(), e);
        return e;
    }

    static QStringList itens(const QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }

    // The entries of an archive and their bytes, read back through a fresh extraction.
    QMap<QString, QByteArray> conteudoZip(const QString& zip)
    {
        QMap<QString, QByteArray> out;
        const QString pasta = inst.root() + "extraido " + QString::number(++extracoes_) + "/";
        QString erro;
        EXPECT_TRUE(zipio::ExtractAll(zip, pasta, &erro)) << erro.toStdString();
        for (const QString& n : fs::ListFiles(pasta, "*"))
            out[n] = arquivosteste::Le(pasta + n);
        return out;
    }

    QMap<QString, QByteArray> doMes(const QStringList& nomes)
    {
        QMap<QString, QByteArray> out;
        for (const QString& n : nomes)
            out[n] = arquivosteste::Le(mes("122024") + n);
        return out;
    }

    int extracoes_ = 0;
};

TEST_F(GerenciadorNfeJanela, AbreOrdenaLocalizaEAcompanhaOXml)
{
    ASSERT_TRUE(janelas::Existe("frmnfereimprime"));
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Reimpressão de DANFE"));
    EXPECT_EQ(w.Combo1->currentText(), QString::fromUtf8("0 - Data de emissão"));
    EXPECT_EQ(w.OrdemLista, "dte");
    EXPECT_EQ(linhas(w), QStringList({"2/5", "1/45", "1/46", "1/49", "1/47", "1/50"}));
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));
    EXPECT_FALSE(w.lblmsg->isVisibleTo(&w));
    EXPECT_EQ(w.DBGrid1->texto(1, "vrnf"), vb::Format(150.5, "Currency"));
    // Dates as the clerk reads them, never as they are stored.
    for (int l = 0; l < w.DBGrid1->rowCount(); ++l)
        EXPECT_TRUE(QRegularExpression("^\\d{2}/\\d{2}/\\d{4}$").match(w.DBGrid1->texto(l, "dte")).hasMatch())
            << w.DBGrid1->texto(l, "dte").toStdString();
    // The first invoice (November, no XML) is current: nothing to print.
    EXPECT_EQ(Var.AnoMesNota, "112024");
    EXPECT_FALSE(botoesDaNota(w));

    vaiPara(w, "1", "000045");
    EXPECT_EQ(w.DBGrid1->linhaAtual(), 1);
    EXPECT_EQ(Var.AnoMesNota, "122024");
    EXPECT_TRUE(botoesDaNota(w));
    EXPECT_EQ(itens(w.File1), QStringList({chave(1, 45) + "-procNFe.xml"}));
    EXPECT_EQ(w.File1->currentRow(), 0);
    vaiPara(w, "2", "5");
    EXPECT_FALSE(botoesDaNota(w));
    EXPECT_EQ(w.File1->count(), 0);
    vaiPara(w, "9", "1");  // no match: the current row stays
    EXPECT_EQ(w.DBGrid1->linhaAtual(), 0);
    vaiPara(w, "1", "50");  // no key and no XML
    EXPECT_FALSE(botoesDaNota(w));

    // A period filter, then the sort by recipient lists everything again.
    DialogScript s;
    s.queueInput("3").queueInput("31/02/2024").queueInput("01/12/2024").queueInput("31/12/2024");
    w.Command11_Click();
    EXPECT_EQ(linhas(w), QStringList({"1/45", "1/46", "1/49", "1/47", "1/50"}));
    s.queueInput("3").queueInputCancel();
    w.Command11_Click();  // Cancel leaves the filter as it was
    EXPECT_EQ(linhas(w).size(), 5);
    w.Combo1->setCurrentIndex(2);
    w.Combo1_Click();
    EXPECT_EQ(w.OrdemLista, "nmcli,dte,serie,nfnr");
    EXPECT_EQ(linhas(w), QStringList({"2/5", "1/46", "1/50", "1/45", "1/49", "1/47"}));
    EXPECT_EQ(s.inputs().at(0).title, "Filtro");
    EXPECT_EQ(s.inputs().at(0).defaultText, "0");
    EXPECT_TRUE(s.inputs().at(0).prompt.startsWith("APLICAR FILTRO!\r0 PARA REMOVER FILTRO\r1 PARA"));
    EXPECT_EQ(s.inputs().at(1).title, QString::fromUtf8("Filtrando por período"));
}

TEST_F(GerenciadorNfeJanela, FiltrosDigitados)
{
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    DialogScript s;
    s.queueInput("2").queueInput("11222333000181");
    w.Command11_Click();
    EXPECT_EQ(linhas(w), QStringList({"2/5", "1/46", "1/50"}));
    s.queueInput("1").queueInput("10/12/2024");
    w.Command11_Click();
    EXPECT_EQ(linhas(w), QStringList({"1/46"}));
    EXPECT_EQ(s.inputs().at(3).defaultText, "15/01/2025");
    s.queueInput("1").queueInput("32/12/2024").expectMsg("Data incorreta!");
    w.Command11_Click();
    EXPECT_EQ(linhas(w), QStringList({"1/46"}));
    s.queueInput("4").queueInput("gama");
    w.Command11_Click();
    EXPECT_EQ(linhas(w), QStringList({"1/47"}));
    for (const char* invalido : {"5", "", "01"}) {
        s.queueInput(invalido).expectMsg(QString::fromUtf8("Tipo inválido!"));
        w.Command11_Click();
    }
    s.queueInputCancel().expectMsg(QString::fromUtf8("Tipo inválido!"));
    w.Command11_Click();
    EXPECT_EQ(linhas(w), QStringList({"1/47"}));
    s.queueInput("0");
    w.Command11_Click();
    EXPECT_EQ(linhas(w).size(), 6);
    EXPECT_EQ(s.messages().back().title, QString::fromUtf8("ATENÇÃO"));
}

TEST_F(GerenciadorNfeJanela, PassaANotaAsOutrasJanelas)
{
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    vaiPara(w, "1", "46");
    DialogScript s;
    s.onModal<frmhistemail>([&](frmhistemail& h) {
        EXPECT_EQ(itens(h.List1), QStringList({"NF:46", "Serie:1", "Data:10/12/2024", "Cliente:ALFA COMERCIO LTDA"}));
        EXPECT_EQ(h.Text1->text(), chave(1, 46));
        return 0;
    });
    w.Command10_Click();
    s.onModal<frmconsitnfe>([&](frmconsitnfe& c) {
        EXPECT_EQ(c.txtchave->text(), chave(1, 46));
        return 0;
    });
    w.Command3_Click();
    s.onModal<frmenviaemailporcliente>([&](frmenviaemailporcliente& e) {
        EXPECT_EQ(e.txtCdCli->text(), "1");
        QStringList selecionadas;
        for (QListWidgetItem* i : e.List1->selectedItems())
            selecionadas << i->text().mid(24, 44).trimmed();
        EXPECT_EQ(e.List1->count(), 3);
        EXPECT_EQ(selecionadas, QStringList({chave(1, 46)}));
        return 0;
    });
    w.Command4_Click();
    // Without a logged-in session nobody has the right to cancel or correct.
    s.expectMsg(QString::fromUtf8("SEU PERFIL DE USUÁRIO NÃO TEM PERMISSÃO")).expectMsg(
        QString::fromUtf8("SEU PERFIL DE USUÁRIO NÃO TEM PERMISSÃO"));
    w.Command15_Click();
    w.Command16_Click();
    EXPECT_EQ(s.modals(), std::vector<QString>({"frmhistemail", "frmconsitnfe", "frmenviaemailporcliente"}));
}

TEST_F(GerenciadorNfeJanela, ReimprimePeloUniDanfe)
{
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    DialogScript s;
    const QString m = mes("122024");
    struct Caso {
        int numero;
        QStringList args;
    };
    const Caso casos[] = {
        {45, {"a=" + m + chave(1, 45) + "-procNFe.xml", "au=" + m + chave(1, 45) + "-procNFedanfe.xml"}},
        {46, {"a=" + m + chave(1, 46) + "-procNFe.xml", "cc=1"}},
        {47, {"a=" + m + chave(1, 47) + "-procNFe.xml", "cc=1"}},
        {49, {"a=" + m + chave(1, 49) + "-procNFe.xml"}},
    };
    for (const Caso& c : casos) {
        programas.clear();
        vaiPara(w, "1", QString::number(c.numero));
        w.Command2->click();
        const auto inicios = chamadas(proc::Recorder::Call::Start);
        ASSERT_EQ(inicios.size(), 1u) << c.numero;
        EXPECT_EQ(inicios[0].program, danfe::ProgramaUniDanfe());
        EXPECT_EQ(inicios[0].args, c.args);
        EXPECT_TRUE(inicios[0].options.maximized);
    }
    // The invoice keyed without a key: the button is off, and the routine refuses it too.
    programas.clear();
    vaiPara(w, "1", "50");
    s.expectMsg(QString::fromUtf8("DANFE não foi emitida por esse modulo! Não pode ser reimpressa aqui.!"));
    w.Command2_Click();
    EXPECT_TRUE(programas.calls().empty());
    EXPECT_EQ(s.messages().back().title, QString::fromUtf8("ATENÇÃO"));

    // The whole list: every keyed invoice in the batch form, the one without a key skipped.
    s.expectMsg("Confirma a impressão de todas a NFs?", dlg::vbNo);
    w.Command12_Click();
    EXPECT_TRUE(programas.calls().empty());
    EXPECT_EQ(s.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    s.expectMsg("Confirma a impressão de todas a NFs?", dlg::vbYes);
    w.Command12_Click();
    QStringList lote;
    for (const auto& c : chamadas(proc::Recorder::Call::Start))
        lote << c.args.join(' ');
    EXPECT_EQ(lote, QStringList({"v=0 m=1 a=" + mes("112024") + chave(2, 5, "2411") + "-procNFe.xml",
                                 "v=0 m=1 a=" + m + chave(1, 45) + "-procNFe.xml",
                                 "v=0 cc=1 v=1 a=" + m + chave(1, 46) + "-procNFe.xml",
                                 "v=0 m=1 a=" + m + chave(1, 49) + "-procNFe.xml",
                                 "v=0 cc=1 v=1 a=" + m + chave(1, 47) + "-procNFe.xml"}));

    // An empty list: the question, then nothing.
    inst.banco()->Execute("delete from nf_dados");
    programas.clear();
    s.expectMsg("Confirma a impressão de todas a NFs?", dlg::vbYes);
    w.Command12_Click();
    EXPECT_TRUE(programas.calls().empty());
}

TEST_F(GerenciadorNfeJanela, ReimprimeEExportaPeloMonitorDeComandos)
{
    Var.ImpressorDanfe = QStringLiteral("1");
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    vaiPara(w, "1", "45");
    const QString guardado = mes("122024") + chave(1, 45) + "-nfe.pdf";
    // Each step names the command it gives the monitor and the PDF the save dialog waits for.
    // Any other command fails the test at once and ends the program's wait for its PDF (the
    // minute turns), so that a wrong name never keeps the test waiting.
    QStringList comandosEsperados;
    QString pdfEsperado = danfe::PdfDanfeMonitor(chave(1, 45));
    bool inesperado = false;
    QObject vigilancia;  // the watch below ends with the test's body
    DialogoSalvarDemorado s;
    s.esperaPdf = [&] {
        if (!pdfEsperado.isEmpty()) {
            EXPECT_TRUE(esperaAte([&] { return inesperado || (acbr && acbr::PdfCompleto(pdfEsperado)); }, 5000));
        }
    };
    auto vigia = [&] {
        QObject::connect(acbr.get(), &StandInComandos::comandoTomado, &vigilancia, [&](const StandInComandos::Comando& c) {
            if (comandosEsperados.contains(c.linha.trimmed()))
                return;
            inesperado = true;
            ADD_FAILURE() << "comando inesperado: " << c.linha.toStdString();
            relogio.Advance(60);
        });
    };
    {
        SCOPED_TRACE("monitor ausente");
        s.expectMsg("Componente Gerador do PDF não instalado");
        w.Command2_Click();
        s.expectMsg("Componente Gerador do PDF não instalado");
        w.Command5_Click();
        EXPECT_FALSE(fs::FileExists(guardado));
    }
    monitor();
    vigia();
    comandosEsperados = {"nfe.imprimirdanfepdf(" + mes("122024") + chave(1, 45) + "-procNFe.xml)"};
    {
        SCOPED_TRACE("PDF pedido, guardado no mes e aberto");
        w.Command2_Click();
        ASSERT_EQ(acbr->linhas().size(), 1);
        EXPECT_EQ(acbr->linhas().at(0), "nfe.imprimirdanfepdf(" + mes("122024") + chave(1, 45) + "-procNFe.xml)");
        EXPECT_TRUE(acbr::PdfCompleto(guardado));
        EXPECT_FALSE(fs::FileExists(danfe::PdfDanfeMonitor(chave(1, 45))));
        const auto abertos = chamadas(proc::Recorder::Call::OpenDocument);
        ASSERT_EQ(abertos.size(), 1u);
        EXPECT_EQ(abertos[0].program, guardado);
    }
    {
        SCOPED_TRACE("PDF ja guardado: nenhum comando");
        acbr->Limpa();
        w.Command2_Click();
        EXPECT_TRUE(acbr->linhas().isEmpty());
        EXPECT_EQ(chamadas(proc::Recorder::Call::OpenDocument).size(), 2u);
    }
    const QString pasta = inst.root() + "exportadas (contador)/";
    ASSERT_TRUE(fs::CreateFolder(pasta));
    {
        SCOPED_TRACE("exportacao");
        acbr->Limpa();
        s.queueFile(pasta + "NFe_1_45.pdf").expectMsg(QString::fromUtf8("Procedimento concluído com sucesso!"));
        w.Command5_Click();
        EXPECT_EQ(acbr->linhas().size(), 1);
        EXPECT_EQ(s.paths().back().dir, "NFe_1_45.pdf");
        EXPECT_TRUE(acbr::PdfCompleto(pasta + "NFe_1_45.pdf"));
        EXPECT_EQ(arquivosteste::Le(pasta + "NFe_1_45.xml"),
                  arquivosteste::Le(mes("122024") + chave(1, 45) + "-procNFe.xml"));
    }
    {
        SCOPED_TRACE("exportacao cancelada e recusada");
        s.queueFile("");
        w.Command5_Click();
        ASSERT_TRUE(arquivosteste::Escreve(pasta + "NFe_1_45.pdf", "meu arquivo"));
        s.queueFile(pasta + "NFe_1_45.pdf").expectMsg("Já existe um arquivo com esse mesmo nome", dlg::vbNo);
        w.Command5_Click();
        EXPECT_EQ(arquivosteste::Le(pasta + "NFe_1_45.pdf"), "meu arquivo");
    }
    {
        SCOPED_TRACE("cancelada: o PDF do cancelamento, nunca o DANFE guardado na emissao");
        const QString k = chave(1, 46);
        const QString evento = mes("122024") + k + "_110111_01-procEventoNFe.xml";
        ASSERT_TRUE(arquivosteste::Escreve(evento, "<procEventoNFe><evento><infEvento><chNFe>" + k.toUtf8() +
                                                       "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1"
                                                       "</nSeqEvento></infEvento></evento></procEventoNFe>"));
        ASSERT_TRUE(arquivosteste::Escreve(mes("122024") + k + "-nfe.pdf", "DANFE valido %%EOF"));
        const QString cancelamento = mes("122024") + k + "_110111_01-procEventoNfe.pdf";
        comandosEsperados = {"NFe.ImprimirEventoPDF(" + evento + "," + mes("122024") + k + "-procNFe.xml,,true)"};
        pdfEsperado.clear();  // the export takes the PDF made for the print
        vaiPara(w, "1", "46");
        acbr->Limpa();
        w.Command2_Click();
        ASSERT_EQ(acbr->linhas().size(), 1);
        EXPECT_EQ(acbr->linhas().at(0),
                  "NFe.ImprimirEventoPDF(" + evento + "," + mes("122024") + k + "-procNFe.xml,,true)");
        EXPECT_EQ(chamadas(proc::Recorder::Call::OpenDocument).back().program, cancelamento);
        s.queueFile(pasta + "NFe_1_46.pdf").expectMsg(QString::fromUtf8("Procedimento concluído com sucesso!"));
        w.Command5_Click();
        EXPECT_EQ(arquivosteste::Le(pasta + "NFe_1_46.pdf"), arquivosteste::Le(cancelamento));
        EXPECT_EQ(acbr->linhas().size(), 1);  // kept beside the event: made once
    }
    {
        SCOPED_TRACE("monitor que nao responde");
        comandosEsperados = {"NFe.ImprimirEventoPDF(" + mes("122024") + chave(1, 47) + "_110111_01-procEventoNFe.xml," +
                             mes("122024") + chave(1, 47) + "-procNFe.xml,,true)",
                             "nfe.imprimirdanfepdf(" + mes("122024") + chave(1, 47) + "-procNFe.xml)"};
        vaiPara(w, "1", "47");
        acbr->setMudo(true);
        relogio.SetFastTimers(true);
        s.expectMsg("Erro! Tente novamente!");
        w.Command2_Click();
        EXPECT_FALSE(fs::FileExists(mes("122024") + chave(1, 47) + "-nfe.pdf"));
        EXPECT_EQ(s.messages().back().buttons, dlg::vbExclamation);
    }
}

TEST_F(GerenciadorNfeJanela, PacoteDoMesPeloSmtpLidoDeVolta)
{
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    // Whatever the staging folder held before (an older version's package) is gone; the shared
    // PDF folder is not touched.
    ASSERT_TRUE(arquivosteste::Escreve(histnfe::PastaPacotes() + "antigo.xml", "de outro mes"));
    ASSERT_TRUE(arquivosteste::Escreve(acbr::PastaPdf() + "outro.pdf", "de outra janela"));
    Var.RetornoBusca = QStringLiteral("CTE");  // a leftover pick: the package names its own folder
    DialogScript s;
    s.queueInput("122024").queueInput("1");
    s.onModal<frmcompactapasta>([](frmcompactapasta&) { return 0; });
    QString zip;
    s.onModal<frmenviaemail>([&](frmenviaemail& e) {
        EXPECT_EQ(e.txtassunto->text(), QString::fromUtf8("NFe do Mês 122024"));
        EXPECT_EQ(e.txtmsg->toPlainText(), QString::fromUtf8("Segue NFe do mês 122024"));
        EXPECT_EQ(e.txtpara->text(), "");
        EXPECT_EQ(e.List1->count(), 1);
        zip = e.List1->item(0)->text();
        EXPECT_EQ(e.File1->Pattern(), "NFe.zip");
        return 0;
    });
    w.Command9_Click();
    EXPECT_EQ(s.inputs().at(0).title, "Envio de XML ao contador");
    EXPECT_EQ(s.inputs().at(0).prompt, QString::fromUtf8("Informe o mês/ano:\rExemplo Janeiro de 2010 digite assim 012010"));
    EXPECT_EQ(s.inputs().at(0).defaultText, "");
    EXPECT_EQ(s.inputs().at(1).title, "Envio de xml");
    EXPECT_EQ(s.inputs().at(1).defaultText, "2");
    EXPECT_FALSE(w.lblmsg->isVisibleTo(&w));
    ASSERT_EQ(zip, histnfe::PastaPacote() + "NFe.zip");
    EXPECT_EQ(conteudoZip(zip), doMes({chave(1, 45) + "-procNFe.xml", chave(1, 46) + "-procNFe.xml",
                                       chave(1, 47) + "-procNFe.xml",
                                       chave(1, 46) + "_110111_01-procEventoNFe.xml",
                                       chave(1, 47) + "_110111_01-procEventoNFe.xml"}));
    EXPECT_FALSE(fs::FileExists(histnfe::PastaPacote() + "antigo.xml"));
    fs::WaitForSetAsideRemovals();
    EXPECT_FALSE(fs::FileExists(histnfe::PastaPacotes() + "antigo.xml"));
    EXPECT_EQ(arquivosteste::Le(acbr::PastaPdf() + "outro.pdf"), "de outra janela");
    EXPECT_EQ(s.modals(), std::vector<QString>({"frmcompactapasta", "frmenviaemail"}));

    // Entry invoices only: the entry invoice and the cancellations.
    s.queueInput("122024").queueInput("0");
    w.Command9_Click();
    EXPECT_EQ(conteudoZip(zip), doMes({chave(1, 49) + "-procNFe.xml",
                                       chave(1, 46) + "_110111_01-procEventoNFe.xml",
                                       chave(1, 47) + "_110111_01-procEventoNFe.xml"}));
}

TEST_F(GerenciadorNfeJanela, PacoteDoMesPerguntasQueEncerram)
{
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    DialogScript s;
    s.queueInputCancel();
    w.Command9_Click();
    s.queueInput("12/2024").expectMsg(QString::fromUtf8("Mês/ano inválido"));
    w.Command9_Click();
    s.queueInput("../../").expectMsg(QString::fromUtf8("Mês/ano inválido"));
    w.Command9_Click();
    s.queueInput("012024").expectMsg("Erro! Data base sem movimento!");
    w.Command9_Click();
    EXPECT_EQ(s.messages().back().title, QString::fromUtf8("Atenção"));
    EXPECT_EQ(s.messages().back().buttons, dlg::vbInformation);
    s.queueInput("122024").queueInputCancel();
    w.Command9_Click();
    s.queueInput("122024").queueInput("3").expectMsg(QString::fromUtf8("Tipo inválido!"));
    w.Command9_Click();
    // A month whose folder holds nothing of the type: nothing is packed or mailed.
    ASSERT_TRUE(fs::CreateFolder(mes("102024")));
    s.queueInput("102024").queueInput("2").expectMsg("Nada foi enviado");
    w.Command9_Click();
    EXPECT_TRUE(s.modals().empty());
}

TEST_F(GerenciadorNfeJanela, PacoteDoLembretePeloMonitorEPeloProgramaDeEmail)
{
    // The reminder's hand-over: the month offered is the one before the clock's.
    Var.MesAnoEnvioXml = QStringLiteral("S");
    Var.TipoEnvioEmail = QStringLiteral("2");
    monitor();
    DialogScript s;
    s.queueInput("122024").queueInput("2");
    s.onModal<frmcompactapasta>([](frmcompactapasta&) { return 0; });
    s.onModal<frmEnviaEmailACBR>([&](frmEnviaEmailACBR& e) {
        EXPECT_EQ(e.TipoEmail, "122024");
        EXPECT_EQ(itens(e.List1), QStringList({fs::Resolve(acbr::Pasta() + "anexos/nfe.zip")}));
        // The archive reaches the attachment folder once the clerk sends.
        EXPECT_FALSE(fs::FileExists(acbr::Pasta() + "anexos/nfe.zip"));
        e.txtwDest->setText("contador@escritorio.com.br");
        e.Command2_Click();
        return 0;
    });
    int abertas = 0;
    s.onModal<frmnfereimprime>([&](frmnfereimprime& w) {
        ++abertas;
        EXPECT_EQ(w.MesAnoPacote, "122024");
        return 0;
    });
    ASSERT_TRUE(janelas::Abre("frmnfereimprime"));
    EXPECT_EQ(abertas, 1);
    ASSERT_GE(s.inputs().size(), 1u);
    EXPECT_EQ(s.inputs().at(0).defaultText, "122024");
    EXPECT_EQ(Var.MesAnoEnvioXml, "");
    EXPECT_EQ(arquivosteste::Le(acbr::Pasta() + "anexos/nfe.zip"), arquivosteste::Le(histnfe::PastaPacote() + "NFe.zip"));
    EXPECT_EQ(conteudoZip(acbr::Pasta() + "anexos/nfe.zip").size(), 6);

    // The workstation's own mail program, chosen by the program folder's email.ini.
    Var.TipoEnvioEmail = QStringLiteral("0");
    inst.escrevePrograma("email.ini", {"1 - cliente de email"});
    s.queueInput("122024").queueInput("2");
    s.onModal<frmenvioemail2>([&](frmenvioemail2& e) {
        EXPECT_EQ(fs::Folder(e.File1->Path()), histnfe::PastaPacote());
        EXPECT_EQ(e.File1->Pattern(), "NFe.zip");
        EXPECT_EQ(itens(e.File1), QStringList({"NFe.zip"}));
        return 0;
    });
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    w.Command9_Click();
    EXPECT_EQ(s.modals().back(), "frmenvioemail2");
}

// Two copies of the program on one program folder mail their months through the command-file
// monitor. The monitor's mail channel is held from "Enviar" to the monitor's answer to the send:
// while the first copy's clerk types the address another process may mail (the channel is free),
// and nothing of the month is in the attachment folder yet. While the first month's send is with
// the monitor, taken and not yet answered, the second copy's "Enviar" (a window of its own here)
// is told another mail is being sent, another process is refused the channel, and nothing of the
// second month replaces the attachment the monitor is reading; once the first is answered, the
// second mails its own month under the same name.
TEST_F(GerenciadorNfeJanela, DuasCopiasPeloMonitorCadaUmaEnviaOSeuMes)
{
    Var.TipoEnvioEmail = QStringLiteral("2");
    monitor();
    acbr->start(0);
    relogio.SetFastTimers(true);  // the second copy's moment of waiting for the channel passes at once
    autorizado("112024", chave(2, 5, "2411"), '1');
    const QString anexos = acbr::Pasta() + "anexos/";
    const QString emUso = QString::fromUtf8("Outro e-mail está sendo enviado pelo monitor nesta pasta do sistema");
    auto outroProcesso = [] {
        const auto r = comousuario::NoFilho([] { return QByteArray::number(acbr::TentaCanalEmail() != nullptr); });
        return QString::fromLatin1(r.value_or("sem resposta"));
    };
    frmnfereimprime primeira, segunda;
    ASSERT_TRUE(primeira.Load());
    ASSERT_TRUE(segunda.Load());
    DialogScript s;
    QMap<QString, QMap<QString, QByteArray>> enviado;  // by subject: the attachment as the monitor sent it
    QStringList processos;
    bool segundaAoMesmoTempo = true;
    QObject vigia;
    QObject::connect(acbr.get(), &StandInComandos::comandoTomado, &vigia, [&](const StandInComandos::Comando& c) {
        if (c.nome != "EMAIL.Enviar" || acbr->emails().empty())
            return;
        if (std::exchange(segundaAoMesmoTempo, false)) {
            s.queueInput("112024").queueInput("2").expectMsg(emUso);
            segunda.Command9_Click();
            processos << outroProcesso();
        }
        // The monitor reads the attachment as it sends.
        const auto& e = acbr->emails().back();
        EXPECT_FALSE(enviado.contains(e.assunto));
        EXPECT_EQ(e.anexos, QStringList({fs::Resolve(anexos + "nfe.zip")}));
        enviado[e.assunto] = conteudoZip(e.anexos.value(0));
    });
    QStringList listados, mostrados;
    s.onModal<frmcompactapasta>([](frmcompactapasta&) { return 0; });
    s.onModal<frmEnviaEmailACBR>([&](frmEnviaEmailACBR& e) {
        listados << itens(e.List1);
        if (e.TipoEmail == "122024") {
            EXPECT_FALSE(fs::FileExists(anexos + "nfe.zip"));
            processos << outroProcesso();
        }
        e.txtwDest->setText("contador@escritorio.com.br");
        e.Command2_Click();
        mostrados << (e.L_Msg->isHidden() ? QString() : e.L_Msg->text());
        return 0;
    });
    s.queueInput("122024").queueInput("2");
    primeira.Command9_Click();
    s.queueInput("112024").queueInput("2");
    segunda.Command9_Click();
    s.verify();
    EXPECT_EQ(s.messages().size(), 1u);
    EXPECT_EQ(processos, QStringList({"1", "0"}));
    ASSERT_EQ(acbr->emails().size(), 2u);
    EXPECT_EQ(s.inputs().size(), 6u);
    EXPECT_EQ(listados, QStringList(3, fs::Resolve(anexos + "nfe.zip")));
    EXPECT_EQ(mostrados, QStringList({"", "OK: E-MAIL ENVIADO COM SUCESSO", "OK: E-MAIL ENVIADO COM SUCESSO"}));
    const QMap<QString, QByteArray> dezembro = enviado.value("MOVIMENTO DO MES: 122024 EMPRESA:" + kCnpj);
    EXPECT_EQ(dezembro.size(), 6);
    EXPECT_EQ(dezembro.value(chave(1, 45) + "-procNFe.xml"),
              arquivosteste::Le(mes("122024") + chave(1, 45) + "-procNFe.xml"));
    const QString novembro = chave(2, 5, "2411") + "-procNFe.xml";
    const QMap<QString, QByteArray> doNovembro = enviado.value("MOVIMENTO DO MES: 112024 EMPRESA:" + kCnpj);
    EXPECT_EQ(doNovembro.keys(), QStringList({novembro}));
    EXPECT_EQ(doNovembro.value(novembro), arquivosteste::Le(mes("112024") + novembro));
    // The attachment is the monitor's to read after the window: it stays, and the channel is free.
    EXPECT_TRUE(fs::FileExists(anexos + "nfe.zip"));
    EXPECT_NE(acbr::TentaCanalEmail(), nullptr);
}

// Two copies on one program folder mail at once through the command-file monitor: the first the
// month's package to the accountant, the second a correction letter to the customer. While the
// package's mail is with the monitor (at its first step, at its attachment, and with its send
// taken but not yet answered) the letter's "Enviar", in another window of this copy, is told that
// another mail is being sent and nothing of the letter reaches the monitor or the attachment
// folder; another process is refused the channel too. Once the package's send is answered the
// letter goes whole. Each mail reaches only its own address with its own attachments, as the
// monitor read them when it sent.
TEST_F(GerenciadorNfeJanela, UmPacoteEUmaCartaAoMesmoTempoPeloMonitor)
{
    Var.TipoEnvioEmail = QStringLiteral("2");
    monitor();
    acbr->start(0);
    relogio.SetFastTimers(true);  // the letter's moment of waiting for the channel passes at once
    const QString anexos = acbr::Pasta() + "anexos/";
    const QString emUso = QString::fromUtf8("Outro e-mail está sendo enviado pelo monitor nesta pasta do sistema");
    // Letter 1 of invoice 1/45, registered by the authority and printed: its archive and its PDF
    // as the monitors filed them.
    const QString k = chave(1, 45);
    const QString cartaXml = mes("122024") + k + "_01-procEventoNfe.xml";
    const QString cartaPdf = mes("122024") + k + "_01-procEventoNfe.pdf";
    ASSERT_TRUE(arquivosteste::Escreve(
        cartaXml, ("<procEventoNFe><evento><infEvento><chNFe>" + k + "</chNFe><dhEvento>2024-12-05T10:00:00-03:00"
                   "</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento><detEvento><xCorrecao>ONDE SE LE "
                   "PESO BRUTO 10 KG LEIA-SE 12 KG</xCorrecao></detEvento></infEvento></evento><retEvento><infEvento>"
                   "<cStat>135</cStat></infEvento></retEvento></procEventoNFe>")
                      .toUtf8()));
    ASSERT_TRUE(arquivosteste::Escreve(cartaPdf, "%PDF-1.4 carta de correcao %%EOF"));
    frmcartacorr carta;
    ASSERT_TRUE(carta.Load());
    carta.txtSerie->setText("1");
    carta.txtNF->setText("45");
    carta.txtNF_LostFocus();
    ASSERT_EQ(carta.DBGrid2->rowCount(), 1);
    carta.DBGrid2->setCurrentCell(0, 0);
    carta.DBGrid2_RowColChange();
    frmnfereimprime pacote;
    ASSERT_TRUE(pacote.Load());

    struct Enviado {
        QStringList para;
        QString assunto;
        QMap<QString, QByteArray> anexos;  // by name, as the monitor read them when it sent
    };
    std::vector<Enviado> enviados;
    QStringList recusas;     // the letter's status line after each refused "Enviar"
    QStringList outroProcesso;
    QStringList momentos{"EMAIL.Novo", "EMAIL.AdicionaAnexo", "EMAIL.Enviar"};
    bool recusando = false;
    // The letter's clerk presses "Enviar" while the package's mail is at one of its moments.
    auto cartaAoMesmoTempo = [&] {
        recusando = true;
        carta.Command4_Click();
        recusando = false;
        const auto outro = comousuario::NoFilho([] { return QByteArray::number(acbr::TentaCanalEmail() != nullptr); });
        outroProcesso << QString::fromLatin1(outro.value_or("sem resposta"));
    };
    QObject vigia;
    QObject::connect(acbr.get(), &StandInComandos::comandoTomado, &vigia, [&](const StandInComandos::Comando& c) {
        const bool doPacote = pacote.Executando();
        if (doPacote && momentos.contains(c.nome)) {
            momentos.removeAll(c.nome);
            cartaAoMesmoTempo();
        }
        if (c.nome != "EMAIL.Enviar" || acbr->emails().empty())
            return;
        const auto& e = acbr->emails().back();
        Enviado v{e.para, e.assunto, {}};
        for (const QString& a : e.anexos)
            v.anexos[QFileInfo(a).fileName()] = arquivosteste::Le(a);
        enviados.push_back(v);
    });
    DialogScript s;
    s.onModal<frmcompactapasta>([](frmcompactapasta&) { return 0; });
    s.onModal<frmEnviaEmailACBR>([&](frmEnviaEmailACBR& e) {
        if (e.TipoEmail == "CCE_45") {
            if (recusando)
                s.expectMsg(emUso);
            e.txtwDest->setText("beta@cliente.com.br");
            e.Command2_Click();
            if (recusando) {
                EXPECT_FALSE(fs::FileExists(nfe::cce::CopiaEmailXml("45")));
                EXPECT_FALSE(fs::FileExists(nfe::cce::CopiaEmailPdf("45")));
                recusas << (e.L_Msg->isHidden() ? QString() : e.L_Msg->text());
                EXPECT_TRUE(e.Command2->isEnabled());
            }
            return 0;
        }
        e.txtwDest->setText("contador@escritorio.com.br");
        e.Command2_Click();
        EXPECT_EQ(e.L_Msg->text(), "OK: E-MAIL ENVIADO COM SUCESSO");
        return 0;
    });
    s.queueInput("122024").queueInput("2");
    pacote.Command9_Click();
    s.verify();
    EXPECT_TRUE(momentos.isEmpty()) << momentos.join(' ').toStdString();
    EXPECT_EQ(recusas, QStringList({"", "", ""}));
    EXPECT_EQ(outroProcesso, QStringList({"0", "0", "0"}));
    // The package's mail answered, the letter goes whole.
    carta.Command4_Click();
    s.verify();

    std::vector<QString> nomes;
    for (const auto& c : acbr->comandos())
        nomes.push_back(c.nome);
    EXPECT_EQ(nomes, std::vector<QString>({"EMAIL.Novo", "EMAIL.AdicionaPara", "EMAIL.Assunto",
                                           "EMAIL.TextoAlternativo", "EMAIL.SetPrioridade", "EMAIL.AdicionaAnexo",
                                           "EMAIL.Enviar", "EMAIL.Novo", "EMAIL.AdicionaPara", "EMAIL.Assunto",
                                           "EMAIL.TextoAlternativo", "EMAIL.SetPrioridade", "EMAIL.AdicionaAnexo",
                                           "EMAIL.AdicionaAnexo", "EMAIL.Enviar"}));
    ASSERT_EQ(enviados.size(), 2u);
    EXPECT_EQ(enviados[0].para, QStringList({"contador@escritorio.com.br"}));
    EXPECT_EQ(enviados[0].assunto, "MOVIMENTO DO MES: 122024 EMPRESA:" + kCnpj);
    EXPECT_EQ(enviados[0].anexos.keys(), QStringList({"nfe.zip"}));
    const QString zip = inst.root() + "pacote enviado.zip";
    ASSERT_TRUE(arquivosteste::Escreve(zip, enviados[0].anexos.value("nfe.zip")));
    const auto conteudo = conteudoZip(zip);
    EXPECT_EQ(conteudo.size(), 6);
    EXPECT_EQ(conteudo.value(k + "-procNFe.xml"), arquivosteste::Le(mes("122024") + k + "-procNFe.xml"));
    EXPECT_FALSE(conteudo.contains(QFileInfo(cartaXml).fileName()));
    EXPECT_EQ(enviados[1].para, QStringList({"beta@cliente.com.br"}));
    EXPECT_EQ(enviados[1].assunto, "CCE_45");
    EXPECT_EQ(enviados[1].anexos, (QMap<QString, QByteArray>{{"cce_45.xml", arquivosteste::Le(cartaXml)},
                                                             {"cce_45.pdf", arquivosteste::Le(cartaPdf)}}));
    EXPECT_NE(acbr::TentaCanalEmail(), nullptr);
}

TEST_F(GerenciadorNfeJanela, CopiaOMesParaUmaPasta)
{
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    ASSERT_TRUE(arquivosteste::Escreve(mes("122024") + chave(1, 61) + "-procnfe.xml", "minusculas"));
    const QString pen = inst.root() + "pen drive/NFe dezembro/";
    ASSERT_TRUE(fs::CreateFolder(pen, true));
    DialogScript s;
    s.queueInput("122024");
    w.Command8_Click();
    EXPECT_EQ(Var.ModoListaServico.toInt(), 2);
    EXPECT_TRUE(w.Frame1->isVisibleTo(&w));
    EXPECT_EQ(w.Frame1->title(), QString::fromUtf8("Copia do XML para um dispositivo movél"));
    EXPECT_EQ(w.File1->count(), 8);
    ASSERT_TRUE(w.Dir1->setPath(pen));
    EXPECT_EQ(fs::Folder(w.File2->Path()), pen);

    // A row change between the question and the copy does not narrow the copy.
    vaiPara(w, "1", "45");
    s.expectMsg("Processo completado com sucesso!\r\n6 arquivo(s) copiado(s).");
    w.Command6_Click();
    EXPECT_EQ(s.messages().back().title, "Tarvonel Diduzezuvuv");
    EXPECT_EQ(w.File2->count(), 6);
    EXPECT_EQ(arquivosteste::Le(pen + chave(1, 46) + "_110111_01-procEventoNFe.xml"),
              arquivosteste::Le(mes("122024") + chave(1, 46) + "_110111_01-procEventoNFe.xml"));
    // The 4.00 cancellation goes with its invoice.
    EXPECT_EQ(arquivosteste::Le(pen + chave(1, 47) + "_110111_01-procEventoNFe.xml"),
              arquivosteste::Le(mes("122024") + chave(1, 47) + "_110111_01-procEventoNFe.xml"));
    EXPECT_FALSE(fs::FileExists(pen + chave(1, 61) + "-procnfe.xml"));
    // Again onto the same folder: replaced without a question.
    s.expectMsg("6 arquivo(s) copiado(s)");
    w.Command6_Click();
    EXPECT_EQ(w.File2->count(), 6);

    // A file that cannot be written at the destination is reported, not called a success.
    const QString outra = inst.root() + "outra pasta/";
    ASSERT_TRUE(fs::CreateFolder(outra + chave(1, 47) + "-procNFe.xml", true));
    ASSERT_TRUE(w.Dir1->setPath(outra));
    s.expectMsg(QString::fromUtf8("Erro! 5 arquivo(s) copiado(s), 1 não copiado(s)"));
    w.Command6_Click();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbCritical);
    EXPECT_TRUE(s.messages().back().prompt.endsWith(chave(1, 47) + "-procNFe.xml"));

    w.Command7_Click();
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));

    // A month without invoices, and a typing error.
    s.queueInput("062024").expectMsg("Erro! Data base sem movimento!");
    w.Command8_Click();
    s.queueInput("6/2024").expectMsg(QString::fromUtf8("Mês/ano inválido"));
    w.Command8_Click();
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));
}

// While the copy runs (here at the drive's flush, its slowest step) the window shows its progress
// and answers, but the same button, the month's other road and the closing of the window neither
// start a second run nor cut the first; once it is over the window is open to them again.
TEST_F(GerenciadorNfeJanela, CopiaEmAndamentoNaoComecaOutraNemFechaAJanela)
{
    frmnfereimprime w;
    w.show();
    const QString pen = inst.root() + "pen/";
    ASSERT_TRUE(fs::CreateFolder(pen, true));
    DialogScript s;
    s.queueInput("122024");
    w.Command8_Click();
    ASSERT_TRUE(w.Dir1->setPath(pen));
    int flushes = 0;
    QString linha;
    bool linhaVisivel = false;
    fs::SetFlushTestHook([&](fs::Flush tipo, const QString&) {
        if (tipo != fs::Flush::Drive || flushes++ > 0)
            return 0;
        linha = w.lblmsg->text();
        linhaVisivel = w.lblmsg->isVisible();
        EXPECT_TRUE(w.Executando());
        for (QPushButton* b : {w.Command6, w.Command8, w.Command9, w.Command7})
            b->click();
        w.Command6_Click();
        w.Command8_Click();
        w.Command9_Click();
        w.close();
        w.Unload();
        return 0;
    });
    s.expectMsg("Processo completado com sucesso!\r\n6 arquivo(s) copiado(s).");
    w.Command6->click();
    fs::SetFlushTestHook({});
    s.verify();
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(s.messages().size(), 1u);
    EXPECT_TRUE(s.inputs().size() == 1u) << "a month question was asked during the copy";
    EXPECT_TRUE(linhaVisivel);
    EXPECT_TRUE(linha.startsWith(QString::fromUtf8("Aguarde...copiando os arquivos do mês... "))) << linha.toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Frame1->isVisible());
    EXPECT_FALSE(w.lblmsg->isVisible());
    EXPECT_EQ(fs::ListFiles(pen, "*.xml").size(), 6);
    // Open again to every road.
    EXPECT_FALSE(w.Executando());
    for (QWidget* c : std::initializer_list<QWidget*>{w.Command6, w.Command8, w.Command9, w.DBGrid1, w.Frame1})
        EXPECT_TRUE(c->isEnabled());
    s.expectMsg("6 arquivo(s) copiado(s)");
    w.Command6->click();
    s.verify();
    w.close();
    EXPECT_FALSE(w.isVisible());
}

// From the main window: the menu item opens the manager, the logged-in user's rights decide the
// cancellation and the correction letter, and the start-up's reminder hands over the package.
class GerenciadorNfePrincipal : public GerenciadorNfeJanela {
protected:
    void SetUp() override
    {
        GerenciadorNfeJanela::SetUp();
        auto d = inst.banco();
        ASSERT_TRUE(usuarios::CriaUsuario(*d, "ana", "segredo1", false));
        const qint64 id = d->Scalar("select IdUsu from usuario where NmUsu = 'ana'").toLongLong();
        d->Execute("insert into UsuPermi (IdUsu, NmUsu, Campo, Valor) values (?, 'ana', 'movcce', 1)", {id});
        inst.escreveDados("AcessControl.Ini", {"1 - Ativado"});
        inst.escreveDados("UpIBPT.txt", {clk::Date().toString("dd/MM/yyyy")});
        inst.escreveDados("nf.ini", {"00 - NF-e"});
        // The start-up reads the monitor's folders from the program folder.
        const QString base = inst.root() + "uni nfe/";
        inst.escrevePrograma("caminhonfe.txt", {base + "envio", base + "retorno", base + "autorizados", base + "validar",
                                               base + "enviados"});
    }

    static void entra(DialogScript& s)
    {
        s.onModal<frmlogin>([](frmlogin& f) {
            f.txtUsuario->setText("ana");
            f.txtSenha->setText("segredo1");
            f.cmdEntrar_Click();
            return f.result();
        });
    }

    static void inicia(frmprincipal& w)
    {
        w.show();
        for (int i = 0; i < 400 && !w.inicializado() && w.isVisible(); ++i)
            qtenv::processEvents(5);
    }
};

TEST_F(GerenciadorNfePrincipal, MenuEDireitosDoUsuario)
{
    DialogScript s;
    entra(s);
    s.expectMsg("DESEJA EFETUAR O ENVIO DOS XMLs DO MÊS ANTERIOR", dlg::vbNo);
    frmprincipal w;
    inicia(w);
    ASSERT_TRUE(w.inicializado());
    EXPECT_TRUE(w.item("reimprime")->isEnabled());
    int cancelamentos = 0;
    s.onModal<frmnfcancela>([&](frmnfcancela& c) {
        ++cancelamentos;
        EXPECT_EQ(c.txtSerie->text(), "1");
        EXPECT_EQ(c.txtnfnr->text(), "45");
        EXPECT_TRUE(c.txtSerie->isReadOnly());
        EXPECT_TRUE(c.txtnfnr->isReadOnly());
        EXPECT_EQ(c.txtchave->text(), chave(1, 45));
        return 0;
    });
    s.onModal<frmnfereimprime>([&](frmnfereimprime& g) {
        vaiPara(g, "1", "45");
        g.Command15->click();
        s.expectMsg(QString::fromUtf8("--- ERRO --- SEU PERFIL DE USUÁRIO NÃO TEM PERMISSÃO!"));
        g.Command16->click();
        return 0;
    });
    w.clicaItem("reimprime");
    EXPECT_EQ(cancelamentos, 1);
    // F2 opens it too.
    w.teclaF(2);
    EXPECT_EQ(cancelamentos, 2);
    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
}

TEST_F(GerenciadorNfePrincipal, LembreteMensalAbreOPacote)
{
    DialogScript s;
    entra(s);
    s.expectMsg("DESEJA EFETUAR O ENVIO DOS XMLs DO MÊS ANTERIOR", dlg::vbYes);
    // The month offered is December 2024; Cancel ends the package.
    s.queueInputCancel();
    s.onModal<frmnfereimprime>([&](frmnfereimprime&) {
        EXPECT_EQ(Var.MesAnoEnvioXml, "");
        return 0;
    });
    frmprincipal w;
    inicia(w);
    ASSERT_TRUE(w.inicializado());
    ASSERT_EQ(s.inputs().size(), 1u);
    EXPECT_EQ(s.inputs().at(0).defaultText, "122024");
    EXPECT_EQ(text::LastLine(inst.dados() + "envxmldtb.txt").value_or(""), "S|012025");
    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
}
