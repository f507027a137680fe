// "IMPRIMIR" of the emission monitor against the command-file monitor stand-in: the rows
// recorded again, the companion file, the PDF beside the XML and its saved copy, the DANFE
// printer's command line, and the failures of the command-file monitor.
#include "support/unidanfe_padrao.h"
#include "danfe_apoio.h"

#include "invoice/item_nota.h"
#include "nfe/cancelamento.h"
#include "nfe/monitor_pastas.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace copias {
using Call = proc::Recorder::Call;

namespace {

TEST(DanfeImpressao, NormalEmissionRecordsWritesTheCompanionSavesTheCopyAndPrints)
{
    Copias c;
    frmnfe& w = c.pronto();
    ASSERT_TRUE(text::WriteFileAtomic(nfe::ArquivoValidado(kChave), "<NFe/>"));
    DialogScript d;

    danfe::ImprimeDanfe(w);

    EXPECT_EQ(w.IniciaAoAtivar, "N");
    EXPECT_EQ(Var.NfeProcessada, "S");
    EXPECT_EQ(Var.EmitirNfe, "N");
    EXPECT_EQ(c.campo("nf_dados", "processada"), "S");
    EXPECT_EQ(c.campo("nf_dados", "ok"), "S");
    EXPECT_EQ(c.campo("nf_dados", "st"), "100");
    EXPECT_EQ(c.campo("nf_dados", "idnf"), kChave + "-procNFe.xml");
    EXPECT_EQ(c.campo("nf_controle", "ok"), "S");
    EXPECT_EQ(c.campo("nf_controle", "cdcli"), "7");
    EXPECT_EQ(c.campo("nf_controle", "nmcli"), kNome.left(40));
    // The validated copy is gone; the companion stands beside the XML.
    EXPECT_FALSE(fs::FileExists(nfe::ArquivoValidado(kChave)));
    const QString companheiro = Var.PastaAutorizados + "052024/" + kChave + "-procNFedanfe.xml";
    EXPECT_EQ(text::ReadAllLines(companheiro)->size(), 5);

    // The monitor got one command for the XML and made the PDF, moved beside the XML and
    // copied into the PDF folder under the customer's name.
    EXPECT_EQ(c.acbr->linhas(), QStringList{"nfe.imprimirdanfepdf(" + c.xml() + ")"});
    EXPECT_TRUE(fs::FileExists(c.pdfAoLado()));
    EXPECT_TRUE(lerArquivo(c.pdfAoLado()).startsWith("%PDF"));
    EXPECT_EQ(lerArquivo(c.copiaSalva()), lerArquivo(c.pdfAoLado()));
    EXPECT_EQ(fs::ListFiles(acbr::PastaPdf()), QStringList());
    EXPECT_FALSE(fs::FileExists(acbr::Saida()));

    const auto inicios = c.chamadas(Call::Start);
    ASSERT_EQ(inicios.size(), 1u);
    EXPECT_EQ(inicios[0].program, kUniDanfePadrao);
    EXPECT_EQ(inicios[0].args, QStringList({"a=" + c.xml(), "au=" + companheiro}));
    EXPECT_TRUE(c.chamadas(Call::OpenDocument).empty());
    auto& f = danfe::Ferramentas(w);
    EXPECT_FALSE(f.frmMail->isVisibleTo(&w));
    EXPECT_EQ(f.Label7->text(), "AGUARDE... ANEXANDO NF-e AO EMAIL!");
    EXPECT_TRUE(d.messages().empty());
}

// The emission monitor left open on the authorised invoice; the invoice is cancelled meanwhile
// (the cancellation window's recording). "IMPRIMIR" pressed again records nothing over the
// cancellation: the invoice stays cancelled, its row in nf_cancelada and its stock given back
// once, and no DANFE of a cancelled NF-e is printed.
TEST(DanfeImpressao, PrintingAgainNeverWritesOverACancellation)
{
    Copias c;
    frmnfe& w = c.pronto();
    DialogScript d;
    danfe::ImprimeDanfe(w);
    ASSERT_EQ(c.campo("nf_dados", "ok"), "S");
    const auto impressoes = c.chamadas(Call::Start).size();
    nfe::cancelamento::CopiaNota copia;
    copia.serie = "1";
    copia.nfnr = "123";
    copia.motivo = QString::fromUtf8("ERRO NA DIGITAÇÃO DO CLIENTE");
    copia.dte = QDate(2024, 5, 6);
    auto banco = c.inst.banco();
    ASSERT_EQ(nfe::cancelamento::Grava(*banco, saida::CadastroProdutos::Atual(), copia, clk::Date()).registro,
              nfe::cancelamento::Registro::Gravado);

    d.expectMsg("cancelada");
    danfe::ImprimeDanfe(w);
    EXPECT_EQ(c.campo("nf_dados", "ok"), "C");
    EXPECT_EQ(banco->Scalar("select count(*) from nf_cancelada").toInt(), 1);
    EXPECT_EQ(c.chamadas(Call::Start).size(), impressoes);
}

TEST(DanfeImpressao, CommandFileMonitorPrinterOpensThePdf)
{
    Copias c;
    Var.ImpressorDanfe = "1";
    Var.LogotipoDanfe = "/logos/loja.png";
    frmnfe& w = c.pronto();
    DialogScript d;

    danfe::ImprimeDanfe(w);

    const auto abertos = c.chamadas(Call::OpenDocument);
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_EQ(abertos[0].program, c.pdfAoLado());
    EXPECT_TRUE(c.chamadas(Call::Start).empty());
    EXPECT_TRUE(fs::FileExists(c.copiaSalva()));
    EXPECT_EQ(text::ReadAllLines(Var.PastaAutorizados + "052024/" + kChave + "-procNFedanfe.xml")->at(2),
              "<logotipo>/logos/loja.png</logotipo>");
    EXPECT_EQ(Var.EmitirNfe, "N");

    // A workstation with nothing that opens a PDF: the message names the file by its whole
    // path, so that the clerk can find it.
    c.programas.setHandler([](const Call& k) { return k.kind != Call::OpenDocument; });
    d.expectMsg("Erro! Não foi possível abrir o PDF " + c.pdfAoLado() + "!");
    danfe::ImprimeDanfePdfAcbr(w, "print");
    d.verify();
    EXPECT_EQ(d.messages().back().buttons, dlg::vbExclamation);
    EXPECT_TRUE(QFileInfo(c.pdfAoLado()).isAbsolute());
}

TEST(DanfeImpressao, ContingencyAndRetrievalRecordNothingAndGiveAnEmptyCompanion)
{
    for (const QString modo : {"2", "3"}) {
        SCOPED_TRACE(modo.toStdString());
        Copias c;
        c.autoriza();
        c.gravaNota();
        c.abreJanelaNota();
        Var.ModoEmissao = modo;
        frmnfe& w = c.abreMonitor();
        DialogScript d;
        danfe::ImprimeDanfe(w);
        EXPECT_EQ(c.campo("nf_dados", "ok"), "N");
        EXPECT_EQ(c.campo("nf_controle", "ok"), "N");
        EXPECT_FALSE(fs::FileExists(Var.PastaAutorizados + "052024/" + kChave + "-procNFedanfe.xml"));
        const auto inicios = c.chamadas(Call::Start);
        ASSERT_EQ(inicios.size(), 1u);
        EXPECT_EQ(inicios[0].args, QStringList({"a=" + c.xml(), "au="}));
    }
}

TEST(DanfeImpressao, PdfAlreadyBesideTheXmlSendsNoCommand)
{
    Copias c;
    frmnfe& w = c.pronto();
    ASSERT_TRUE(text::WriteFileAtomic(c.pdfAoLado(), "%PDF-1.4 antigo"));
    // No PDF folder configured: no saved copy and no wait for one.
    w.PastaPdf.clear();
    DialogScript d;
    danfe::ImprimeDanfe(w);
    EXPECT_TRUE(c.acbr->linhas().isEmpty());
    EXPECT_FALSE(fs::FileExists(c.copiaSalva()));
    EXPECT_EQ(c.chamadas(Call::Start).size(), 1u);

    // A DANFE printer that does not start is reported.
    c.programas.setHandler([](const Call&) { return false; });
    d.expectMsg("Erro! Não foi possível iniciar o UniDANFE (" + kUniDanfePadrao + ")!");
    danfe::ImprimeDanfe(w);
    c.programas.setHandler({});

    // Through the command-file monitor the old PDF is only copied and opened.
    Var.ImpressorDanfe = "1";
    w.PastaPdf = c.pastaPdf;
    c.programas.clear();
    danfe::ImprimeDanfePdfAcbr(w, "print");
    EXPECT_TRUE(c.acbr->linhas().isEmpty());
    EXPECT_EQ(lerArquivo(c.copiaSalva()), "%PDF-1.4 antigo");
    ASSERT_EQ(c.chamadas(Call::OpenDocument).size(), 1u);
}

TEST(DanfeImpressao, PathsWithBlanksCommasAndParenthesesReachTheMonitorWhole)
{
    Copias c(QStringLiteral("Uni NFe (loja 1), matriz"));
    frmnfe& w = c.pronto();
    DialogScript d;
    danfe::ImprimeDanfe(w);
    ASSERT_EQ(c.acbr->comandos().size(), 1u);
    EXPECT_EQ(c.acbr->comandos()[0].args, QStringList{c.xml()});
    EXPECT_TRUE(fs::FileExists(c.pdfAoLado()));
    EXPECT_TRUE(fs::FileExists(c.copiaSalva()));
    EXPECT_EQ(c.chamadas(Call::Start).at(0).args.at(0), "a=" + c.xml());
    EXPECT_TRUE(d.messages().empty());
}

TEST(DanfeImpressao, CustomerNameWithSeparatorsIsSavedInsideThePdfFolder)
{
    Copias c;
    c.autoriza();
    c.gravaNota();
    c.abreJanelaNota("../FORA/A/B");
    frmnfe& w = c.abreMonitor();
    DialogScript d;
    danfe::ImprimeDanfe(w);
    EXPECT_TRUE(fs::FileExists(c.pastaPdf + "NF_123_.._FORA_A_B.pdf"));
    EXPECT_FALSE(fs::FolderExists(c.inst.root() + "FORA"));
    EXPECT_TRUE(d.messages().empty());
}

TEST(DanfeImpressao, MissingRowsWarnButStillPrint)
{
    Copias c;
    c.autoriza();
    c.abreJanelaNota();
    frmnfe& w = c.abreMonitor();
    DialogScript d;
    d.expectMsg("Erro! A NFe foi autorizada e a impressão será gerada. Porém depois de imprimir sera necessário ir "
                "nas pendencias e confirmar o processamento!");
    danfe::ImprimeDanfe(w);
    EXPECT_EQ(d.messages().at(0).buttons, dlg::vbExclamation);
    EXPECT_EQ(d.messages().at(0).title, "Atenção");
    EXPECT_EQ(c.chamadas(Call::Start).size(), 1u);
}

TEST(DanfeImpressao, RepliesForOtherInvoicesAreNotTaken)
{
    Copias c;
    Var.ImpressorDanfe = "1";
    frmnfe& w = c.pronto();
    // The monitor answers with PDFs of another issuer and of another number.
    const QString outra1 = chaveDe("99999999000191", 1, 123);
    const QString outra2 = chaveDe(kCnpj, 1, 124);
    ASSERT_TRUE(fs::CreateFolder(acbr::PastaPdf(), true));
    QStringList resposta;
    for (const QString& k : {outra1, outra2}) {
        ASSERT_TRUE(text::WriteAllLines(acbr::PastaPdf() + k + "-nfe.pdf", {"%PDF"}));
        resposta << "OK: Arquivo criado em: " + acbr::PastaPdf() + k + "-nfe.pdf";
    }
    c.acbr->RespondeErro("nfe.imprimirdanfepdf", resposta);
    DialogScript d;
    d.expectMsg("Erro ao montar o DANFE dm PDF! Clique no botão IMPRIMIR novamente!");
    danfe::ImprimeDanfe(w);
    EXPECT_EQ(d.messages().at(0).buttons, dlg::vbExclamation);
    EXPECT_FALSE(fs::FileExists(acbr::Saida()));
    EXPECT_FALSE(fs::FileExists(c.pdfAoLado()));
    EXPECT_TRUE(c.chamadas(Call::OpenDocument).empty());
    // The other invoices' PDFs are left where they are.
    EXPECT_TRUE(fs::FileExists(acbr::PastaPdf() + outra1 + "-nfe.pdf"));
    EXPECT_TRUE(fs::FileExists(acbr::PastaPdf() + outra2 + "-nfe.pdf"));
}

TEST(DanfeImpressao, AStaleAnswerIsNotReadAsThisCommands)
{
    Copias c;
    Var.ImpressorDanfe = "1";
    frmnfe& w = c.pronto();
    // An answer left by an earlier command that names this invoice's PDF, and that PDF.
    ASSERT_TRUE(fs::CreateFolder(acbr::PastaPdf(), true));
    const QString velho = acbr::PastaPdf() + kChave + "-nfe.pdf";
    ASSERT_TRUE(text::WriteAllLines(velho, {"%PDF velho"}));
    ASSERT_TRUE(text::WriteAllLines(acbr::Pasta() + "sai.txt", {"OK: Arquivo criado em: " + velho}));
    // The monitor is slow this time and never answers.
    c.acbr->setMudo(true);
    c.relogio.SetFastTimers(true);
    DialogScript d;
    d.expectMsg("Erro! Problemas ao montar o DANFE! Tente novamente!");
    danfe::ImprimeDanfe(w);
    EXPECT_EQ(d.messages().at(0).buttons, dlg::vbCritical);
    EXPECT_FALSE(fs::FileExists(c.pdfAoLado()));
    EXPECT_TRUE(c.chamadas(Call::OpenDocument).empty());
}

TEST(DanfeImpressao, MonitorMissingOrSilentWithTheDanfePrinter)
{
    // Printer "0" without the command-file monitor: its message, the question on the copy,
    // and the DANFE printer still starts after No.
    Copias c;
    frmnfe& w = c.pronto();
    ASSERT_TRUE(QDir(acbr::Pasta()).removeRecursively());
    c.relogio.SetFastTimers(true);
    DialogScript d;
    d.expectMsg("Erro! Componente Gerador do PDF não instalado! Contate o suporte!");
    d.expectMsg("--- FALHA AO SALVA PDF DA NF-e NA PASTA PADRÃO! TENTAR NOVAMENTE?", dlg::vbYes);
    d.expectMsg("Erro! Componente Gerador do PDF não instalado! Contate o suporte!");
    d.expectMsg("--- FALHA AO SALVA PDF DA NF-e NA PASTA PADRÃO! TENTAR NOVAMENTE?", dlg::vbNo);
    danfe::ImprimeDanfe(w);
    ASSERT_EQ(d.messages().size(), 4u);
    EXPECT_EQ(d.messages()[1].title, "ATENÇÃO");
    EXPECT_EQ(d.messages()[1].buttons, dlg::vbYesNo + dlg::vbQuestion);
    EXPECT_EQ(c.chamadas(Call::Start).size(), 1u);
    EXPECT_EQ(Var.EmitirNfe, "N");
}

TEST(DanfeImpressao, TimerPrintsOnceTheAuthorisedXmlIsListed)
{
    Copias c;
    c.gravaNota();
    c.abreJanelaNota();
    janelas::Reinicia();
    frmnfe& w = c.abreMonitor();
    EXPECT_FALSE(w.Command3->isEnabled());
    DialogScript d;
    w.Timer2_Timer();  // nothing listed yet
    EXPECT_TRUE(c.acbr->linhas().isEmpty());
    c.autoriza();
    w.Timer2_Timer();
    EXPECT_EQ(c.acbr->linhas().size(), 1);
    EXPECT_EQ(c.chamadas(Call::Start).size(), 1u);
    EXPECT_TRUE(w.Command3->isEnabled());
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_EQ(c.campo("nf_dados", "ok"), "S");
    // Printed once: the print leaves EmitirNfe at "N", and the timer does nothing then.
    w.Timer2_Timer();
    EXPECT_EQ(c.chamadas(Call::Start).size(), 1u);
    janelas::Reinicia();
    nfe::Ganchos() = {};
}

// The watch prints once a file of the authorised XML's name is listed; the invoice is recorded
// authorised only from what that file's protocol says: an empty file, a refusal, another key's
// authorisation or one of the other environment proves nothing, and nothing is printed.
TEST(DanfeImpressao, TheWatchRecordsOnlyWhatTheListedFilesProtocolSays)
{
    const QString outra = chaveDe(kCnpj, 1, 124);
    struct Caso {
        const char* nome;
        QString conteudo;
        QString ambiente;  // the company's
    } casos[] = {
        {"vazio", {}, "2"},
        {"rejeicao", "<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>" + kChave +
                         "</chNFe><cStat>539</cStat></infProt></protNFe></nfeProc>", "2"},
        {"outra chave", "<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>" + outra +
                            "</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>", "2"},
        {"homologacao na producao", "<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>" + kChave +
                                        "</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>", "1"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Copias c;
        Var.Ambiente = caso.ambiente;
        c.gravaNota();
        c.abreJanelaNota();
        janelas::Reinicia();
        frmnfe& w = c.abreMonitor();
        ASSERT_TRUE(text::WriteFileAtomic(c.xml(), caso.conteudo.toUtf8()));
        DialogScript d;
        d.expectMsg("não comprova a autorização da NF-e");
        w.Timer2_Timer();
        d.verify();
        EXPECT_TRUE(c.acbr->linhas().isEmpty());
        EXPECT_TRUE(c.chamadas(Call::Start).empty());
        EXPECT_EQ(c.campo("nf_dados", "ok"), "N");
        EXPECT_EQ(c.campo("nf_dados", "processada"), "N");
        EXPECT_EQ(c.campo("nf_controle", "ok"), "N");
        janelas::Reinicia();
        nfe::Ganchos() = {};
    }
}

}  // namespace

}  // namespace copias
