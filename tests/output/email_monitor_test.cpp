// The windows that talk to the command-file monitor (customer NF-e mailing, batch DANFE PDFs,
// NF-e e-mail and free e-mail through the monitor), driven against the monitor stand-in with
// the test clock.
#include "support/desfecho_nfe.h"
#include "output/email_comum.h"
#include "output/frmenviaemail.h"
#include "output/frmenviaemailacbr.h"
#include "output/frmenviaemailporcliente.h"
#include "output/frmenvioemail2.h"
#include "output/frmgerapdf.h"
#include "output/frmhistemail.h"
#include "output/frmnfeenviamailacbr.h"
#include "output/janelas_saida.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/janelas.h"
#include "standin_comandos.h"
#include "nfe/danfe.h"
#include "support/como_usuario.h"
#include "support/dialog_script.h"
#include "support/execucao_morta.h"
#include "support/temp_install.h"
#include "testpaths.h"

#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kCnpj = "12345678000199";
const QString kTitulo = "MERCADO BOA VISTA LTDA 1133334444 Crt.:1 - filial centro";
const QString Q = "\"";

// A 44-digit access key: state, year-month, CNPJ, model, series, number, form, code, digit.
QString chave(int serie, int numero, const QString& cnpj = kCnpj)
{
    return "352403" + cnpj + "55" + QString::number(serie).rightJustified(3, u'0')
           + QString::number(numero).rightJustified(9, u'0') + "1" + "00000001" + "0";
}

QString linhaLista(const QString& data, const QString& nfnr, const QString& serie, const QString& k)
{
    return data.leftJustified(11) + nfnr.leftJustified(7) + serie.leftJustified(6) + k.leftJustified(60);
}

QStringList lista(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

class EmailMonitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        Var.PastaAutorizados = inst.root() + "autorizados/";
        Var.CnpjEmitente = kCnpj;
        Var.UsuarioLogado = "MARIA";
        ASSERT_TRUE(fs::CreateFolder(acbr::Pasta(), true));
        // The SMTP window loads its account on opening; a complete one keeps it quiet.
        inst.escreveDados("email.ini", {"loja@x.com|0", "", "127.0.0.1", "25", "usuario"});
        monitor = std::make_unique<StandInComandos>(acbr::Pasta(), acbr::PastaPdf());
        monitor->start(5);
        principal.setWindowTitle(kTitulo);
    }
    void TearDown() override { janelas::Reinicia(); }

    QString pastaMes(const QDate& d) const { return Var.PastaAutorizados + d.toString("MMyyyy") + "/"; }
    QString xml(const QString& k, const QDate& d) const { return pastaMes(d) + k + "-procNFe.xml"; }
    QString pdf(const QString& k, const QDate& d) const { return pastaMes(d) + k + "-nfe.pdf"; }

    // An invoice in nf_dados; authorised ones get their XML in the month folder.
    QString nota(int numero, const QDate& d, int cdcli = 1, const QString& ok = "S", bool comPdf = false,
                 int serie = 1)
    {
        const QString k = chave(serie, numero);
        const auto estado = desfecho_nfe::ColunasDoEstado(ok);
        inst.banco()->Execute("insert into nf_dados (nfnr, serie, Chave, ok, processada, st, dte, cdcli, nmcli) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {QString::number(numero), QString::number(serie), k, ok, estado.processada, estado.st,
                               db::DateIso(d), cdcli, "CLIENTE"});
        if (ok == "S") {
            escreveXml(k, d);
            if (comPdf) {
                EXPECT_TRUE(text::WriteAllLines(pdf(k, d), {"%PDF-1.4"}));
            }
        }
        return k;
    }

    void escreveXml(const QString& k, const QDate& d)
    {
        EXPECT_TRUE(fs::CreateFolder(pastaMes(d), true));
        EXPECT_TRUE(text::WriteAllLines(
            xml(k, d), {"<nfeProc><protNFe><infProt><chNFe>" + k + "</chNFe></infProt></protNFe></nfeProc>"}));
    }

    void cliente(int cdcli, const QString& nome, const QString& cpf, const QString& email)
    {
        inst.banco()->Execute("insert into clientes (cdcli, tipo, nmcli, cpf, email) values (?, 'C', ?, ?, ?)",
                              {cdcli, nome, cpf, email});
    }

    QString arquivo(const QString& nome)
    {
        const QString p = inst.programa() + nome;
        EXPECT_TRUE(text::WriteAllLines(p, {"conteudo"}));
        return p;
    }

    TempInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2024, 3, 15), QTime(10, 0, 30))};
    std::unique_ptr<StandInComandos> monitor;
    MainForm principal;
};

// ---------------------------------------------------------------- the stand-in itself

TEST_F(EmailMonitor, StandInAnswersEachCommandAndRemovesItsFile)
{
    monitor->stop();
    const QDate d(2024, 3, 1);
    const QString k = nota(5, d);
    const QString estranha = inst.root() + "a (1), b/";
    ASSERT_TRUE(fs::CreateFolder(estranha));
    ASSERT_TRUE(QFile::copy(xml(k, d), estranha + k + "-procNFe.xml"));
    const QString evento = inst.root() + "evento.xml";
    ASSERT_TRUE(text::WriteAllLines(evento, {"<procEventoNFe><evento><infEvento><chNFe>" + k
                                             + "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                                               "</infEvento></evento></procEventoNFe>"}));
    const QString criado = "OK: Arquivo criado em: " + acbr::PastaPdf();
    const struct {
        QString arquivo, linha, resposta, saida;
    } casos[] = {
        {"ENT.TXT", "nfe.imprimirdanfepdf(" + xml(k, d) + ")", criado + k + "-nfe.pdf", "sai.txt"},
        {"ent.txt", "NFE.ImprimirDanfePDF(" + Q + estranha + k + "-procNFe.xml" + Q + ")", criado + k + "-nfe.pdf",
         "sai.txt"},
        {"Ent.txt", "NFe.ImprimirEventoPDF(" + evento + "," + xml(k, d) + ",,true)",
         criado + "110111" + k + "01-procEventoNfe.pdf", "sai.txt"},
        {"ent.txt", "nfe.imprimirdanfepdf(/nao/existe.xml)", "ERRO: Arquivo não encontrado: /nao/existe.xml",
         "sai.txt"},
        {"ent.txt", "EMAIL.Enviar", "ERRO: Nenhum e-mail iniciado (EMAIL.Novo)", "sai.txt"},
        {"ent.txt", "nfe.qualquer(1)", "ERRO: Comando inválido: nfe.qualquer", "sai.txt"},
        {"EntNfe.TXT", "NFE.EnviarEmail(a@x.com," + xml(k, d) + ",1,Nota Fiscal Eletronica)",
         "OK: Email enviado com sucesso", "SaiNfe.txt"},
    };
    for (const auto& c : casos) {
        ASSERT_TRUE(text::WriteAllLines(acbr::Pasta() + c.arquivo, {c.linha}));
        EXPECT_EQ(monitor->Processa(), 1) << c.linha.toStdString();
        EXPECT_FALSE(fs::FileExists(acbr::Pasta() + c.arquivo)) << c.linha.toStdString();
        const auto resposta = text::ReadAllLines(acbr::Pasta() + c.saida);
        ASSERT_TRUE(resposta.has_value()) << c.linha.toStdString();
        EXPECT_EQ(*resposta, QStringList{c.resposta}) << c.linha.toStdString();
        if (c.resposta.startsWith("OK: Arquivo criado em: ")) {
            QFile f(c.resposta.mid(23));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.linha.toStdString();
            EXPECT_TRUE(f.readAll().startsWith("%PDF-"));
            f.remove();
        }
        QFile::remove(acbr::Pasta() + c.saida);
    }
    ASSERT_EQ(monitor->emails().size(), 1u);
    EXPECT_EQ(monitor->emails()[0].para, QStringList{"a@x.com"});
}

TEST_F(EmailMonitor, StandInPdfHasAConsistentCrossReference)
{
    const QByteArray p = StandInComandos::PdfSimples({"DANFE", "Chave (teste)"});
    const qsizetype xref = p.mid(p.lastIndexOf("startxref") + 10).trimmed().split('\n').first().toLongLong();
    ASSERT_TRUE(p.mid(xref).startsWith("xref\n0 6\n"));
    const QList<QByteArray> entradas = p.mid(xref).split('\n').mid(3, 5);
    for (int i = 0; i < entradas.size(); ++i)
        EXPECT_TRUE(p.mid(entradas[i].left(10).toLongLong()).startsWith(QByteArray::number(i + 1) + " 0 obj"));
}

TEST_F(EmailMonitor, StandInErrorsChosenByTheTestMuteAndStopped)
{
    monitor->stop();
    monitor->RespondeErro("email.novo", {"ERRO: sem conexão"});
    ASSERT_TRUE(text::WriteAllLines(acbr::Pasta() + "ent.txt", {"EMAIL.Novo"}));
    monitor->Processa();
    EXPECT_EQ(text::ReadAllLines(acbr::Saida()).value_or(QStringList()), QStringList{"ERRO: sem conexão"});
    ASSERT_TRUE(text::WriteAllLines(acbr::Pasta() + "ent.txt", {"EMAIL.Novo"}));
    monitor->Processa();
    EXPECT_EQ(text::ReadAllLines(acbr::Saida()).value_or(QStringList()), QStringList{"OK:"}) << "only once";
    QFile::remove(acbr::Saida());

    monitor->setParado(true);
    ASSERT_TRUE(text::WriteAllLines(acbr::Pasta() + "ent.txt", {"EMAIL.Novo"}));
    EXPECT_EQ(monitor->Processa(), 0);
    EXPECT_TRUE(fs::FileExists(acbr::Entrada()));
    monitor->setParado(false);
    monitor->setMudo(true);
    EXPECT_EQ(monitor->Processa(), 1);
    EXPECT_FALSE(fs::FileExists(acbr::Entrada()));
    EXPECT_FALSE(fs::FileExists(acbr::Saida()));
}

// ---------------------------------------------------------------- batch DANFE PDFs

TEST_F(EmailMonitor, BatchListsTheAuthorisedInvoicesOfThePeriodAllSelected)
{
    const QString primeiro = nota(9, QDate(2024, 2, 14));
    const QString hoje = nota(12, QDate(2024, 3, 15), 1, "S", false, 2);
    const QString meio = nota(10, QDate(2024, 3, 1));
    nota(8, QDate(2024, 2, 13));  // before the period
    int n = 20;
    for (const char* ok : {"N", "C", "I", "D"})
        nota(n++, QDate(2024, 3, 2), 1, ok);

    frmgerapdf w;
    w.Load();
    EXPECT_EQ(w.windowTitle(), "Modulo de envio de DANFE em PDF por email");
    EXPECT_EQ(w.txtdti->date(), QDate(2024, 2, 14));
    EXPECT_EQ(w.txtdtf->date(), QDate(2024, 3, 15));
    w.Command1_Click();
    EXPECT_EQ(lista(w.List1), QStringList({linhaLista("14/02/2024", "9", "1", primeiro),
                                           linhaLista("01/03/2024", "10", "1", meio),
                                           linhaLista("15/03/2024", "12", "2", hoje)}));
    EXPECT_EQ(w.List1->item(0)->text().size(), 84);
    EXPECT_EQ(w.List1->selectedItems().size(), 3);

    w.txtdti->setDate(QDate(2024, 1, 1));
    w.txtdtf->setDate(QDate(2024, 1, 31));
    w.Command1_Click();
    EXPECT_EQ(w.List1->count(), 0);
    DialogScript dialogs;
    dialogs.expectMsg("PDFs criados com sucesso!");
    w.Command2_Click();
    EXPECT_TRUE(w.Anexos.isEmpty());
}

TEST_F(EmailMonitor, BatchMakesTheMissingPdfsAndFilesThemBesideTheXml)
{
    const QDate fev(2024, 2, 20), mar(2024, 3, 5), mar2(2024, 3, 6);
    const QString k1 = nota(1, fev), k2 = nota(2, mar), k3 = nota(3, mar2, 1, "S", true);
    DialogScript dialogs;
    dialogs.expectMsg("PDFs criados com sucesso!");
    frmgerapdf w;
    w.Load();
    w.Command1_Click();
    w.Command2_Click();
    EXPECT_EQ(dialogs.messages().back().title, "Atenção");
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbInformation);
    EXPECT_EQ(w.Anexos, QStringList({pdf(k1, fev), pdf(k2, mar), pdf(k3, mar2)}));
    for (const QString& p : w.Anexos)
        EXPECT_TRUE(fs::FileExists(p)) << p.toStdString();
    // The invoice whose PDF was already there costs no command.
    EXPECT_EQ(monitor->linhas(), QStringList({"nfe.imprimirdanfepdf(" + xml(k1, fev) + ")",
                                              "nfe.imprimirdanfepdf(" + xml(k2, mar) + ")"}));
    EXPECT_TRUE(fs::ListFiles(acbr::PastaPdf()).isEmpty());
    EXPECT_FALSE(fs::FileExists(acbr::Saida()));
    EXPECT_EQ(Var.AnoMesNota, "032024");

    // Run again: the list is rebuilt, not added to, and the monitor is not asked again.
    monitor->Limpa();
    w.List1->item(1)->setSelected(false);
    dialogs.expectMsg("PDFs criados com sucesso!");
    w.Command2_Click();
    EXPECT_EQ(w.Anexos, QStringList({pdf(k1, fev), pdf(k3, mar2)}));
    EXPECT_TRUE(monitor->linhas().isEmpty());
}

// An NF-e cancelled after its DANFE was kept at issue goes with its cancellation's PDF, made
// from the event and the NF-e, never with the DANFE that shows it valid.
TEST_F(EmailMonitor, BatchGivesACancelledInvoiceItsCancellationPdf)
{
    const QDate d(2024, 3, 5);
    const QString k = nota(5, d, 1, "S", true);
    const QString evento = pastaMes(d) + k + "_110111_01-procEventoNFe.xml";
    ASSERT_TRUE(text::WriteAllLines(evento, {"<procEventoNFe><evento><infEvento><chNFe>" + k +
                                             "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                                             "</infEvento></evento></procEventoNFe>"}));
    DialogScript dialogs;
    frmgerapdf w;
    w.Load();
    w.Command1_Click();
    for (int vez = 0; vez < 2; ++vez) {
        dialogs.expectMsg("PDFs criados com sucesso!");
        w.Command2_Click();
        const QString cancelamento = pastaMes(d) + k + "_110111_01-procEventoNfe.pdf";
        EXPECT_EQ(w.Anexos, QStringList({cancelamento}));
        EXPECT_TRUE(acbr::PdfCompleto(cancelamento));
    }
    // Made once, then kept beside the event.
    EXPECT_EQ(monitor->linhas(), QStringList({"NFe.ImprimirEventoPDF(" + evento + "," + xml(k, d) + ",,true)"}));
}

TEST_F(EmailMonitor, BatchMovesOnlyThePdfThatTheAnswerNamesForThisInvoice)
{
    const QDate d(2024, 3, 5), d2(2024, 3, 6);
    const QString k = nota(7, d, 1, "S", false, 3);
    const QString outra = nota(8, d2);  // made normally after each case
    const QString pdfs = acbr::PastaPdf();
    const QString certo = pdfs + k + "-nfe.pdf";
    const struct {
        const char* caso;
        QStringList resposta;
        QString arquivoNaPastaPdf;  // what lies in the PDF folder
        bool movido;
    } casos[] = {
        {"error", {"ERRO: Falha ao gerar o DANFE"}, "", false},
        {"other CNPJ", {"OK: Arquivo criado em: " + pdfs + chave(3, 7, "99999999000199") + "-nfe.pdf"},
         chave(3, 7, "99999999000199") + "-nfe.pdf", false},
        {"other series", {"OK: Arquivo criado em: " + pdfs + chave(4, 7) + "-nfe.pdf"}, chave(4, 7) + "-nfe.pdf",
         false},
        {"other number", {"OK: Arquivo criado em: " + pdfs + chave(3, 70) + "-nfe.pdf"}, chave(3, 70) + "-nfe.pdf",
         false},
        {"right line among others", {"Gerando DANFE...", "OK: Arquivo criado em:  " + certo + " "},
         k + "-nfe.pdf", true},
    };
    for (const auto& c : casos) {
        fs::CreateFolder(pdfs);
        for (const QString& f : fs::ListFiles(pdfs))
            fs::DeleteFile(pdfs + f);
        fs::DeleteFile(pdf(k, d));
        fs::DeleteFile(pdf(outra, d2));
        if (!c.arquivoNaPastaPdf.isEmpty()) {
            ASSERT_TRUE(text::WriteAllLines(pdfs + c.arquivoNaPastaPdf, {"%PDF-1.4"}));
        }
        monitor->RespondeErro("nfe.imprimirdanfepdf", c.resposta, 1);
        DialogScript dialogs;
        // The run goes on with the next invoice; one whose PDF was not made is named, with the
        // monitor's answer, and not attached.
        if (c.movido)
            dialogs.expectMsg("PDFs criados com sucesso!");
        else
            dialogs.expectMsg("Erro! 1 PDF(s) não foram criados:\r\nNF 7 série 3: " + c.resposta.join(" ") +
                              "\r\nSomente os 1 PDF(s) criados serão enviados.");
        frmgerapdf w;
        w.Load();
        w.Command1_Click();
        w.Command2_Click();
        dialogs.verify();
        EXPECT_EQ(dialogs.messages().back().buttons, c.movido ? dlg::vbInformation : dlg::vbExclamation) << c.caso;
        EXPECT_EQ(w.Anexos, c.movido ? QStringList({pdf(k, d), pdf(outra, d2)}) : QStringList{pdf(outra, d2)})
            << c.caso;
        EXPECT_EQ(fs::FileExists(pdf(k, d)), c.movido) << c.caso;
        EXPECT_TRUE(fs::FileExists(pdf(outra, d2))) << c.caso;
        if (!c.movido && !c.arquivoNaPastaPdf.isEmpty()) {
            EXPECT_TRUE(fs::FileExists(pdfs + c.arquivoNaPastaPdf)) << c.caso;
        }
    }
}

TEST_F(EmailMonitor, BatchAnswerLineWithTheMonitorsOwnFolder)
{
    const QString k = chave(1, 123);
    QString caminho;
    EXPECT_TRUE(email::LinhaPdfDaNota("OK: Arquivo criado em: c:\\pdf\\" + k + "-nfe.pdf", k, kCnpj, &caminho));
    EXPECT_EQ(caminho, "c:/pdf/" + k + "-nfe.pdf");
    EXPECT_FALSE(email::LinhaPdfDaNota("OK: Arquivo criado em: c:\\pdf\\" + k + "-nfe.pdf", k, "11111111000111"));
    EXPECT_FALSE(email::LinhaPdfDaNota("Ok: Arquivo criado em: c:\\pdf\\" + k + "-nfe.pdf", k, kCnpj));
    EXPECT_FALSE(email::LinhaPdfDaNota("OK: Arquivo criado em: c:\\pdf\\curto.pdf", k, kCnpj));
}

TEST_F(EmailMonitor, BatchStopsAtTheFirstLineWithoutTheMonitorFolder)
{
    const QDate d(2024, 3, 5);
    nota(1, d, 1, "S", true);
    nota(2, d);
    ASSERT_TRUE(QDir(acbr::Pasta()).removeRecursively());
    DialogScript dialogs;
    dialogs.expectMsg("Erro! Componente Gerador do PDF não instalado! Contate o suporte!");
    frmgerapdf w;
    w.Load();
    w.Command1_Click();
    w.Command2_Click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbExclamation);
    EXPECT_TRUE(w.Anexos.isEmpty());
}

TEST_F(EmailMonitor, BatchAsksAtEachChangeOfMinuteAndNoEndsTheRun)
{
    const QDate d(2024, 3, 5);
    nota(1, d);
    monitor->setMudo(true);
    monitor->start(0);  // the fast countdown ticks on every pass of the loop: so does the monitor
    relogio.SetFastTimers(true);
    const QString pergunta = "Erro! Modulo ACBrMonitorPlus não está respondendo!\rDeseja aguardar pois mais 60 segundos?";
    DialogScript dialogs;
    dialogs.expectMsg(pergunta, dlg::vbYes).expectMsg(pergunta, dlg::vbNo);
    frmgerapdf w;
    w.Load();
    w.Command1_Click();
    bool aceitaEntrada = true;
    QTimer::singleShot(0, &w, [&] { aceitaEntrada = w.Command2->isEnabled() || w.List1->isEnabled(); });
    w.Command2_Click();
    EXPECT_FALSE(aceitaEntrada) << "the window takes no input while it waits";
    EXPECT_TRUE(w.Command2->isEnabled());
    ASSERT_EQ(dialogs.messages().size(), 2u) << "no success message after No";
    EXPECT_EQ(dialogs.messages()[0].prompt, pergunta);
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    // Started at 10:00:30: the first question at 10:01:00, the second at 10:02:00.
    EXPECT_EQ(relogio.Now().time(), QTime(10, 2, 0));
    EXPECT_TRUE(w.Anexos.isEmpty());
}

TEST_F(EmailMonitor, BatchDoesNotTakeALeftoverAnswerForTheNewOne)
{
    const QDate d(2024, 3, 5);
    const QString k = nota(1, d);
    ASSERT_TRUE(text::WriteAllLines(acbr::Pasta() + "Sai.txt", {"ERRO: resposta de outro comando"}));
    DialogScript dialogs;
    dialogs.expectMsg("PDFs criados com sucesso!");
    frmgerapdf w;
    w.Load();
    w.Command1_Click();
    w.Command2_Click();
    EXPECT_TRUE(fs::FileExists(pdf(k, d)));
}

TEST_F(EmailMonitor, BatchSendsThroughTheWorkstationsChannel)
{
    const QDate d(2024, 3, 5);
    const QString k = nota(1, d, 1, "S", true);
    Var.EmailCliente = "cliente@x.com";
    const struct {
        const char* emailIni;  // program folder; nullptr = missing
        bool clienteEmail;
    } casos[] = {{"1", true}, {"2|x", false}, {"0", false}, {nullptr, false}};
    for (const auto& c : casos) {
        QFile::remove(inst.programa() + "email.ini");
        if (c.emailIni)
            inst.escrevePrograma("email.ini", {c.emailIni});
        DialogScript dialogs;
        dialogs.expectMsg("PDFs criados com sucesso!");
        QStringList anexos, lista1;
        QString pasta, padrao, para, assunto;
        dialogs.onModal<frmenvioemail2>([&](frmenvioemail2& j) {
            anexos = j.Anexos;
            pasta = j.File1->Path();
            padrao = j.File1->Pattern();
            return 0;
        });
        dialogs.onModal<frmenviaemail>([&](frmenviaemail& j) {
            lista1 = lista(j.List1);
            pasta = j.File1->Path();
            padrao = j.File1->Pattern();
            para = j.txtpara->text();
            assunto = j.txtassunto->text();
            return 0;
        });
        frmgerapdf w;
        w.Load();
        w.Command1_Click();
        w.Command2_Click();
        w.Command3_Click();
        ASSERT_EQ(dialogs.modals().size(), 1u) << c.emailIni;
        EXPECT_EQ(dialogs.modals()[0], c.clienteEmail ? "frmenvioemail2" : "frmenviaemail");
        EXPECT_EQ(pasta, acbr::PastaPdf());
        EXPECT_EQ(padrao, "*.pdf");
        if (c.clienteEmail) {
            EXPECT_EQ(anexos, QStringList{pdf(k, d)});
        } else {
            EXPECT_EQ(lista1, QStringList{pdf(k, d)});
            EXPECT_EQ(para, "cliente@x.com");
            EXPECT_EQ(assunto, "Danfe");
        }
    }
}

TEST_F(EmailMonitor, BatchIsReachedThroughTheHiddenButtonAndTheWindowsAreRegistered)
{
    frmenviaemailporcliente w;
    w.Load();
    EXPECT_TRUE(w.Command2->isHidden());
    EXPECT_EQ(w.Command2->text(), "Envia somente PDF");
    DialogScript dialogs;
    dialogs.onModal<frmgerapdf>([](frmgerapdf&) { return 0; });
    w.Command2_Click();
    EXPECT_EQ(dialogs.modals(), std::vector<QString>{"frmgerapdf"});
    for (const char* nome : {"frmgerapdf", "frmhistemail", "frmEnviaEmailACBR", "frmNfeEnviaMailAcbr"})
        EXPECT_TRUE(janelas::Existe(nome)) << nome;
    dialogs.onModal<frmhistemail>([](frmhistemail& j) {
        EXPECT_EQ(j.windowTitle(), "Histórico de envio de email por nota fiscal");
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmhistemail"));
}

// ---------------------------------------------------------------- free e-mail (monitor)

class EmailLivre : public EmailMonitor {
protected:
    void SetUp() override
    {
        EmailMonitor::SetUp();
        zip = arquivo("nfe.zip");
        txt = arquivo("relatorio.pdf");
    }
    // The seven steps of one e-mail.
    QStringList passos(const QString& para, const QString& assunto, const QStringList& anexos) const
    {
        QStringList l{"EMAIL.Novo", "EMAIL.AdicionaPara(" + Q + para + Q + ")", "EMAIL.Assunto(" + Q + assunto + Q + ")",
                      "EMAIL.TextoAlternativo(" + Q + "EMPRESA:" + kCnpj + " " + kTitulo + Q + ")",
                      "EMAIL.SetPrioridade(" + Q + "alta" + Q + ")"};
        for (const QString& a : anexos)
            l << "EMAIL.AdicionaAnexo(" + Q + a + Q + "," + Q + "Arquivo ZIP" + Q + ")";
        l << "EMAIL.Enviar";
        return l;
    }
    std::unique_ptr<frmEnviaEmailACBR> janela(const QString& tipo, const QStringList& anexos)
    {
        Var.DocValido = tipo;
        auto w = std::make_unique<frmEnviaEmailACBR>();
        w->Load();
        w->List1->addItems(anexos);
        return w;
    }
    QString zip, txt;
};

TEST_F(EmailLivre, EachRecipientGetsACompleteEmailWithEveryAttachment)
{
    auto w = janela("032024", {zip, txt});
    EXPECT_EQ(w->windowTitle(), "Envio de Email");
    EXPECT_EQ(w->Text1->text(), Q);
    Var.DocValido = "outro";  // the kind was copied on loading
    w->txtwDest->setText("  Ana@X.com ;bob@y.com");
    w->Command2_Click();
    const QString assunto = "MOVIMENTO DO MES: 032024 EMPRESA:" + kCnpj;
    EXPECT_EQ(monitor->linhas(), passos("ana@x.com", assunto, {zip, txt}) + passos("bob@y.com", assunto, {zip, txt}));
    ASSERT_EQ(monitor->emails().size(), 2u);
    EXPECT_EQ(monitor->emails()[0].anexos, QStringList({zip, txt}));
    EXPECT_EQ(monitor->emails()[1].para, QStringList{"bob@y.com"});
    EXPECT_EQ(w->L_Msg->text(), "OK: E-MAIL ENVIADO COM SUCESSO");
    EXPECT_FALSE(w->Command2->isEnabled());
    // Each command went through the program folder into the monitor's, and nothing is left.
    EXPECT_FALSE(fs::FileExists(inst.programa() + "Ent.txt"));
    EXPECT_TRUE(fs::ListFiles(acbr::Pasta()).isEmpty());
}

TEST_F(EmailLivre, TheKindChoosesTheSubject)
{
    const struct {
        QString tipo, assunto;
    } casos[] = {{"PDF", "RELATORIO"},
                 {"INV", "INVENTARIO"},
                 {"CCE_000123", "CCE_000123"},
                 {"pdf", "MOVIMENTO DO MES: pdf EMPRESA:" + kCnpj},
                 {"032024", "MOVIMENTO DO MES: 032024 EMPRESA:" + kCnpj}};
    for (const auto& c : casos)
        EXPECT_EQ(email::AssuntoMonitor(c.tipo, kCnpj), c.assunto) << c.tipo.toStdString();
    // A quotation mark in the kind cannot close the subject's argument.
    auto w = janela("CCE_1\") EMAIL.Enviar(\"", {zip});
    w->txtwDest->setText("a@x.com");
    w->Command2_Click();
    ASSERT_GE(monitor->linhas().size(), 3);
    EXPECT_EQ(monitor->linhas()[2], "EMAIL.Assunto(\"CCE_1') EMAIL.Enviar('\")");
    EXPECT_EQ(monitor->emails().size(), 1u);
}

TEST_F(EmailLivre, AStepIsJudgedByTheFirstTwoCharactersOfTheLastLine)
{
    const struct {
        QStringList linhas;
        bool ok;
    } casos[] = {{{"OK: feito"}, true},       {{"ERRO: falhou"}, false}, {{"OK: parte", "Falhou"}, false},
                 {{"Aviso", "OK fim"}, true}, {{"OK", ""}, false},       {{}, false},
                 {{" OK"}, false},            {{"ok"}, false}};
    for (const auto& c : casos)
        EXPECT_EQ(email::RespostaMonitorOk(c.linhas), c.ok) << c.linhas.join("|").toStdString();
}

TEST_F(EmailLivre, AFailingAnswerStopsTheSendAndShowsTheAnswer)
{
    const struct {
        QStringList resposta;
        QString mostrada;
    } casos[] = {{{"Erro: assunto inválido"}, "ERRO: ASSUNTO INVÁLIDO"},
                 {{" OK: recebido ", "  falha no servidor "}, "OK: RECEBIDOFALHA NO SERVIDOR"},
                 {{"OK", ""}, "OK"}};
    for (const auto& c : casos) {
        monitor->Limpa();
        monitor->RespondeErro("EMAIL.Assunto", c.resposta, 1);
        auto w = janela("PDF", {zip});
        w->txtwDest->setText("a@x.com;b@x.com");
        w->Command2_Click();
        EXPECT_EQ(monitor->linhas(), passos("a@x.com", "RELATORIO", {}).mid(0, 3)) << c.mostrada.toStdString();
        EXPECT_TRUE(monitor->emails().empty());
        EXPECT_EQ(w->L_Msg->text(), c.mostrada);
        EXPECT_FALSE(w->L_Msg->isHidden());
        EXPECT_FALSE(w->Command2->isEnabled());
    }
}

TEST_F(EmailLivre, AnEmptyRecipientsBoxSendsNothing)
{
    auto w = janela("PDF", {zip});
    w->Command2_Click();
    EXPECT_TRUE(monitor->linhas().isEmpty());
    EXPECT_FALSE(w->L_Msg->isHidden());
    EXPECT_EQ(w->L_Msg->text(), "AGUARDE... ENVIANDO...");
    EXPECT_FALSE(w->Command2->isEnabled());
}

TEST_F(EmailLivre, FirstWaitIsThirtySecondsThenSixtyAndNoEndsTheSend)
{
    monitor->setMudo(true);
    monitor->start(0);  // the fast countdown ticks on every pass of the loop: so does the monitor
    relogio.SetFastTimers(true);
    const QDateTime inicio = relogio.Now();
    const QString pergunta = "Tempo esgotado! Deseja Aguardar mais 60 segundos?";
    DialogScript dialogs;
    dialogs.expectMsg(pergunta, dlg::vbYes).expectMsg(pergunta, dlg::vbNo);
    auto w = janela("PDF", {zip});
    w->txtwDest->setText("a@x.com");
    w->Command2_Click();
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion);
    EXPECT_EQ(dialogs.messages()[0].title, "Atenção");
    EXPECT_EQ(inicio.secsTo(relogio.Now()), 90);
    EXPECT_EQ(monitor->linhas(), QStringList{"EMAIL.Novo"});
    EXPECT_TRUE(w->L_Msg->isHidden());
    EXPECT_TRUE(w->Command2->isEnabled());
}

TEST_F(EmailLivre, ACommandStillWaitingIsWaitedForNeverPassedOver)
{
    // A monitor that removes each command file only after its answer was read: every next
    // step finds the previous file still there.
    monitor->setApagaAposResposta(true);
    auto w = janela("INV", {zip, txt});
    w->txtwDest->setText("a@x.com");
    w->Command2_Click();
    EXPECT_EQ(monitor->linhas(), passos("a@x.com", "INVENTARIO", {zip, txt}));
    ASSERT_EQ(monitor->emails().size(), 1u);
    EXPECT_EQ(monitor->emails()[0].anexos, QStringList({zip, txt}));
}

TEST_F(EmailLivre, ACommandLeftFromBeforeIsTakenAndAnsweredFirst)
{
    monitor->setParado(true);
    const QString antigo = "nfe.imprimirdanfe(/nao/existe.xml,,,,1,,,,)";
    ASSERT_TRUE(text::WriteAllLines(acbr::Pasta() + "Ent.txt", {antigo}));
    QTimer::singleShot(300, monitor.get(), [this] { monitor->setParado(false); });
    auto w = janela("PDF", {zip});
    w->txtwDest->setText("a@x.com");
    w->Command2_Click();
    // Its error answer is not taken for the first step's.
    EXPECT_EQ(monitor->linhas(), QStringList{antigo} + passos("a@x.com", "RELATORIO", {zip}));
    EXPECT_EQ(monitor->emails().size(), 1u);
    EXPECT_EQ(w->L_Msg->text(), "OK: E-MAIL ENVIADO COM SUCESSO");
}

TEST_F(EmailLivre, AMonitorThatNeverTakesTheLeftoverCommandStopsTheSendOnNo)
{
    monitor->setParado(true);
    ASSERT_TRUE(text::WriteAllLines(acbr::Pasta() + "ent.txt", {"EMAIL.Novo"}));
    relogio.SetFastTimers(true);
    DialogScript dialogs;
    dialogs.expectMsg("Tempo esgotado! Deseja Aguardar mais 60 segundos?", dlg::vbNo);
    auto w = janela("PDF", {zip});
    w->txtwDest->setText("a@x.com");
    w->Command2_Click();
    EXPECT_TRUE(monitor->linhas().isEmpty());
    EXPECT_EQ(text::ReadAllLines(acbr::Entrada()).value_or(QStringList()), QStringList{"EMAIL.Novo"});
    EXPECT_TRUE(w->L_Msg->isHidden());
    EXPECT_TRUE(w->Command2->isEnabled());
}

// The monitor keeps one mail open at a time, whichever command file hands it over: the NF-e
// e-mail's one command (the DANFE's "ENVIAR EMAIL" and the customer's e-mail open its window)
// never falls between the steps of a free e-mail, nor a free e-mail's steps between NF-e mails.
// While one holds the monitor's mail channel the other's "Enviar" is told, after a moment of
// waiting, and writes nothing (nor removes an answer); once the first is answered it goes whole.
TEST_F(EmailLivre, AnNfeEmailAndTheStepsOfAnotherMailNeverMix)
{
    monitor->start(0);
    relogio.SetFastTimers(true);  // the moment of waiting for the channel passes at once
    const QString emUso = "Outro e-mail está sendo enviado pelo monitor nesta pasta do sistema";
    const QDate d(2024, 3, 5);
    const QString x1 = xml(nota(1, d), d);
    const QString nfeMail = "NFE.EnviarEmail(cliente@y.com," + x1 + ",1,Nota Fiscal Eletronica)";
    auto livre = janela("PDF", {zip});
    livre->txtwDest->setText("ana@x.com");
    frmNfeEnviaMailAcbr nfe;
    nfe.Load();
    nfe.List1->addItem(x1);
    nfe.txtwDest->setText("cliente@y.com");
    DialogScript dialogs;
    // Each moment of one mail at which the other one's clerk presses "Enviar".
    QStringList momentos{"EMAIL.Novo", "EMAIL.AdicionaAnexo", "EMAIL.Enviar", "NFE.EnviarEmail"};
    QStringList recusados;
    QObject vigia;
    QObject::connect(monitor.get(), &StandInComandos::comandoTomado, &vigia, [&](const StandInComandos::Comando& c) {
        if (!momentos.removeOne(c.nome))
            return;
        dialogs.expectMsg(emUso, dlg::vbOK);
        if (c.nome.startsWith("EMAIL.")) {
            nfe.Command2_Click();
            recusados << QString::number(nfe.L_Msg->isHidden() && nfe.Command2->isEnabled());
        } else {
            livre->Command2_Click();
            recusados << QString::number(livre->L_Msg->isHidden() && livre->Command2->isEnabled());
        }
        EXPECT_FALSE(fs::FileExists(acbr::Entrada()));
        EXPECT_FALSE(fs::FileExists(acbr::EntradaNfe()));
    });
    livre->Command2_Click();
    EXPECT_EQ(livre->L_Msg->text(), "OK: E-MAIL ENVIADO COM SUCESSO");
    nfe.Command2_Click();
    EXPECT_EQ(nfe.L_Msg->text(), "OK: EMAIL ENVIADO COM SUCESSO");
    dialogs.verify();
    EXPECT_EQ(recusados, QStringList({"1", "1", "1", "1"}));
    EXPECT_TRUE(momentos.isEmpty());
    EXPECT_EQ(monitor->linhas(), passos("ana@x.com", "RELATORIO", {zip}) + QStringList{nfeMail});
    ASSERT_EQ(monitor->emails().size(), 2u);
    EXPECT_EQ(monitor->emails()[0].para, QStringList{"ana@x.com"});
    EXPECT_EQ(monitor->emails()[0].anexos, QStringList{zip});
    EXPECT_EQ(monitor->emails()[1].para, QStringList{"cliente@y.com"});
    EXPECT_EQ(monitor->emails()[1].anexos, QStringList{x1});

    // The free e-mail refused at the NF-e mail's command goes whole once the clerk sends again.
    livre = janela("PDF", {zip});
    livre->txtwDest->setText("ana@x.com");
    livre->Command2_Click();
    EXPECT_EQ(monitor->emails().size(), 3u);
    EXPECT_NE(acbr::TentaCanalEmail(), nullptr);
}

// A send the monitor takes and never answers keeps the channel while the clerk waits, and ends
// it at the wait's limit, when the clerk stops waiting: the next mail is not kept out by it.
TEST_F(EmailLivre, ASendNeverAnsweredEndsTheHoldWhenTheClerkStopsWaiting)
{
    monitor->start(0);
    relogio.SetFastTimers(true);
    bool mudaNoEnvio = true;
    QObject vigia;
    QObject::connect(monitor.get(), &StandInComandos::comandoTomado, &vigia, [&](const StandInComandos::Comando& c) {
        if (c.nome == "EMAIL.Enviar" && mudaNoEnvio)
            monitor->setMudo(true);
    });
    const QString pergunta = "Tempo esgotado! Deseja Aguardar mais 60 segundos?";
    std::vector<bool> livreNaPergunta;
    DialogScript dialogs;
    dialogs.expectMsg(pergunta, dlg::vbYes, [&] { livreNaPergunta.push_back(acbr::TentaCanalEmail() != nullptr); })
        .expectMsg(pergunta, dlg::vbNo, [&] { livreNaPergunta.push_back(acbr::TentaCanalEmail() != nullptr); });
    auto w = janela("PDF", {zip});
    w->txtwDest->setText("ana@x.com");
    w->Command2_Click();
    dialogs.verify();
    EXPECT_EQ(livreNaPergunta, std::vector<bool>({false, false}));
    EXPECT_NE(acbr::TentaCanalEmail(), nullptr);
    // The monitor comes back; the next mail is its own.
    monitor->setMudo(false);
    mudaNoEnvio = false;
    monitor->Limpa();
    auto outra = janela("PDF", {txt});
    outra->txtwDest->setText("bob@y.com");
    outra->Command2_Click();
    EXPECT_EQ(monitor->linhas(), passos("bob@y.com", "RELATORIO", {txt}));
    EXPECT_EQ(outra->L_Msg->text(), "OK: E-MAIL ENVIADO COM SUCESSO");
}

// A copy of the program killed while its mail holds the channel leaves it free.
TEST_F(EmailLivre, TheChannelOfAKilledCopyIsFree)
{
    // The hold is left to the process's end: the kill, no destructor.
    const auto tomou = morta::Executa([] { return QByteArray::number(acbr::TentaCanalEmail().release() != nullptr); });
    ASSERT_TRUE(tomou.has_value());
    EXPECT_EQ(*tomou, "1");
    auto w = janela("PDF", {zip});
    w->txtwDest->setText("ana@x.com");
    w->Command2_Click();
    EXPECT_EQ(monitor->linhas(), passos("ana@x.com", "RELATORIO", {zip}));
    EXPECT_EQ(w->L_Msg->text(), "OK: E-MAIL ENVIADO COM SUCESSO");
}

// Two copies on one monitor folder: a PDF command of one copy falls while the other copy's
// stepped mail holds the channel (at each step the monitor takes). The PDF copy is told and
// writes nothing, nor removes the mail's answer; the mail goes whole and is answered as sent;
// then the PDF command goes and its answer is its own, read and removed by it. The other way
// round, while the PDF's exchange is out no other copy's mail has the channel.
TEST_F(EmailLivre, APdfCommandOfAnotherCopyNeverFallsBetweenAMailsSteps)
{
    monitor->start(0);
    relogio.SetFastTimers(true);  // the moment of waiting for the channel passes at once
    const QDate d(2024, 3, 5);
    const QString k = nota(1, d);
    const QString pedidoPdf = "nfe.imprimirdanfepdf(" + xml(k, d) + ")";
    const QString emUso = "O monitor está atendendo outro pedido ou e-mail nesta pasta do sistema";
    auto outraCopiaPedePdf = [&] {
        return comousuario::NoFilho([&] {
            QString erro;
            auto pedido = danfe::EnviaComando(pedidoPdf, &erro);
            return QByteArray(pedido ? "escreveu" : "recusado:") + erro.toUtf8();
        });
    };
    QStringList momentos{"EMAIL.Novo", "EMAIL.AdicionaAnexo", "EMAIL.Enviar"};
    QStringList recusas;
    QObject vigia;
    QObject::connect(monitor.get(), &StandInComandos::comandoTomado, &vigia, [&](const StandInComandos::Comando& c) {
        if (!momentos.removeOne(c.nome))
            return;
        const auto r = outraCopiaPedePdf();
        ASSERT_TRUE(r.has_value()) << c.nome.toStdString();
        recusas << QString::fromUtf8(*r).section(u'.', 0, 0);
        EXPECT_FALSE(fs::FileExists(acbr::Entrada())) << c.nome.toStdString();
    });
    auto w = janela("PDF", {zip});
    w->txtwDest->setText("ana@x.com");
    w->Command2_Click();
    EXPECT_EQ(w->L_Msg->text(), "OK: E-MAIL ENVIADO COM SUCESSO");
    EXPECT_TRUE(momentos.isEmpty());
    EXPECT_EQ(recusas, QStringList(3, "recusado:" + emUso));
    EXPECT_EQ(monitor->linhas(), passos("ana@x.com", "RELATORIO", {zip}));
    ASSERT_EQ(monitor->emails().size(), 1u);
    EXPECT_EQ(monitor->emails()[0].para, QStringList{"ana@x.com"});
    EXPECT_EQ(monitor->emails()[0].anexos, QStringList{zip});

    // Once the mail is answered the PDF command goes, and the answer read is the PDF's.
    std::optional<QByteArray> mailDaOutra;
    QObject::connect(monitor.get(), &StandInComandos::comandoTomado, &vigia, [&](const StandInComandos::Comando& c) {
        if (c.nome.toLower() == "nfe.imprimirdanfepdf")
            mailDaOutra = comousuario::NoFilho([] { return QByteArray::number(acbr::TentaCanalEmail() != nullptr); });
    });
    QString erro;
    auto pedido = danfe::EnviaComando(pedidoPdf, &erro);
    ASSERT_TRUE(pedido.has_value()) << erro.toStdString();
    ASSERT_TRUE(pedido->AguardaResposta({}, nullptr, {}, 5, 5));
    const auto resposta = pedido->LeResposta(&erro);
    ASSERT_TRUE(resposta.has_value()) << erro.toStdString();
    EXPECT_TRUE(resposta->join(" ").contains(k + "-nfe.pdf")) << resposta->join(" ").toStdString();
    EXPECT_FALSE(fs::FileExists(acbr::Saida()));
    EXPECT_EQ(mailDaOutra, QByteArray("0"));
    pedido.reset();
    EXPECT_EQ(monitor->linhas(), passos("ana@x.com", "RELATORIO", {zip}) + QStringList{pedidoPdf});
    EXPECT_NE(acbr::TentaCanalEmail(), nullptr);
}

// An exchange made inside a hold its caller already has (a mail's) is given that hold: it
// neither waits on itself nor is refused; without it the same run is told, never blocked.
TEST_F(EmailLivre, AnExchangeInsideAMailsHoldIsGivenThatHold)
{
    monitor->start(0);
    relogio.SetFastTimers(true);
    const QDate d(2024, 3, 5);
    const QString k = nota(1, d);
    const QString pedidoPdf = "nfe.imprimirdanfepdf(" + xml(k, d) + ")";
    acbr::CanalEmail canal = acbr::TomaCanalEmail(nullptr);
    ASSERT_NE(canal, nullptr);
    QString erro;
    EXPECT_FALSE(danfe::EnviaComando(pedidoPdf, &erro).has_value());
    EXPECT_TRUE(erro.startsWith("O monitor está atendendo outro pedido ou e-mail")) << erro.toStdString();
    EXPECT_TRUE(monitor->linhas().isEmpty());
    {
        auto pedido = danfe::EnviaComando(pedidoPdf, &erro, &canal);
        ASSERT_TRUE(pedido.has_value()) << erro.toStdString();
        ASSERT_TRUE(pedido->AguardaResposta({}, nullptr, {}, 5, 5));
        const auto resposta = pedido->LeResposta(&erro);
        ASSERT_TRUE(resposta.has_value()) << erro.toStdString();
        EXPECT_TRUE(resposta->join(" ").contains(k + "-nfe.pdf"));
    }
    // The exchange ended; the mail's hold is still the caller's.
    EXPECT_EQ(acbr::TentaCanalEmail(), nullptr);
    canal.reset();
    EXPECT_NE(acbr::TentaCanalEmail(), nullptr);
    EXPECT_EQ(monitor->linhas(), QStringList{pedidoPdf});
}

// The door of the monitor's mail channel: a mail command is written by the two monitor e-mail
// windows only, both of which take the channel, and nothing else puts a file into the monitor's
// attachment folder (the openers hand their copies to the window, which makes them under the
// channel); and no code but the monitor's own door names its command file or answer file, so
// every command and answer (PDFs, prints, the mail's steps) goes through the exchange that holds
// the channel. A road that went around it fails here.
TEST(CanalEmailMonitor, OnlyTheMonitorsMailWindowsSpeakToItAndTakeTheChannel)
{
    const QString raiz = QStringLiteral(NORDELIX_SOURCE_DIR "/");
    const QStringList janelas{"src/output/frmenviaemailacbr.cpp", "src/output/frmnfeenviamailacbr.cpp"};
    static const QRegularExpression comando(QStringLiteral("\"\\s*(EMAIL\\.(?!ini\\b)|NFE\\.EnviarEmail)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression copiaAoAnexo(
        QStringLiteral("\\b(CopyFile|CopyFiles|MoveFile|RenameFile|WriteFileAtomic|WriteAllLines|Escreve)\\s*\\(.*"
                       "(anexos/|CopiaEmail|PastaAnexos)"),
        QRegularExpression::CaseInsensitiveOption);
    // The command files and their answers (ent.txt/sai.txt, EntNfe.TXT/SaiNfe.txt) are named, and a
    // command line written (acbr::GravaComando), only in the one place that speaks to the monitor
    // (acbr::Pedido), which holds the channel from the command to its answer; the CT-e's monitor,
    // of its own folder (Var.PastaAcbrCte), too.
    const QStringList portaDoMonitor{"src/output/monitor_acbr.cpp", "src/output/monitor_acbr.h"};
    static const QRegularExpression arquivoDoCanal(
        QStringLiteral("\\bacbr::((Entrada|Saida)(Nfe)?|GravaComando)\\s*\\(|\"[^\"]*\\b(ent|sai)(nfe)?\\.txt\""),
        QRegularExpression::CaseInsensitiveOption);
    QStringList fora;
    int lidos = 0;
    for (QDirIterator it(raiz + QStringLiteral("src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString caminho = it.next();
        const QString relativo = caminho.mid(raiz.size());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
        ++lidos;
        const QString texto = QString::fromUtf8(f.readAll());
        const bool janela = janelas.contains(relativo);
        if (janela && !texto.contains(QStringLiteral("acbr::TomaCanalEmail(")))
            fora << relativo + QStringLiteral(": escreve comandos de e-mail sem tomar o canal");
        const QStringList linhas = texto.split(u'\n');
        for (int i = 0; i < linhas.size(); ++i) {
            if (!janela && comando.match(linhas[i]).hasMatch())
                fora << relativo + u':' + QString::number(i + 1) + u' ' + linhas[i].trimmed();
            if (!janela && copiaAoAnexo.match(linhas[i]).hasMatch())
                fora << relativo + u':' + QString::number(i + 1) + u' ' + linhas[i].trimmed();
            if (!portaDoMonitor.contains(relativo)
                && !linhas[i].trimmed().startsWith(QStringLiteral("//"))
                && arquivoDoCanal.match(linhas[i]).hasMatch())
                fora << relativo + u':' + QString::number(i + 1) + u' ' + linhas[i].trimmed();
        }
    }
    EXPECT_GT(lidos, 100);
    EXPECT_TRUE(fora.isEmpty()) << fora.join(u'\n').toStdString();
}

TEST_F(EmailLivre, ARecipientOrPathThatWouldCloseItsArgumentIsRefused)
{
    for (const auto& [para, anexo] : {std::pair<QString, QString>{"a@x.com\") EMAIL.Enviar(\"", zip},
                                      std::pair<QString, QString>{"a@x.com", inst.programa() + "x\".zip"}}) {
        DialogScript dialogs;
        dialogs.expectMsg("caractere não permitido");
        auto w = janela("PDF", {anexo});
        w->txtwDest->setText(para);
        w->Command2_Click();
        EXPECT_TRUE(monitor->linhas().isEmpty());
        EXPECT_TRUE(w->Command2->isEnabled());
    }
}

TEST_F(EmailLivre, TheReportWizardHandsItsPdfOver)
{
    Var.TipoEnvioEmail = "2";
    Var.DocValido = "PDF";
    QStringList recebidos;
    QString tipo;
    DialogScript dialogs;
    dialogs.onModal<frmEnviaEmailACBR>([&](frmEnviaEmailACBR& j) {
        recebidos = lista(j.List1);
        tipo = j.TipoEmail;
        return 0;
    });
    saida::EntregaEmail e;
    e.anexos << txt;
    EXPECT_TRUE(saida::AbreEmailCom("frmEnviaEmailACBR", e));
    EXPECT_EQ(recebidos, QStringList{txt});
    EXPECT_EQ(tipo, "PDF");
}

// ---------------------------------------------------------------- NF-e e-mail (monitor)

TEST_F(EmailMonitor, NfeEmailOneCommandPerRecipientAndFileInOrder)
{
    const QDate d(2024, 3, 5);
    const QString x1 = xml(nota(1, d), d), x2 = xml(nota(2, d), d);
    monitor->RespondeErro("NFE.EnviarEmail", {"ERRO: Falha na conexão com o servidor"}, 1);
    frmNfeEnviaMailAcbr w;
    w.Load();
    w.List1->addItems({x1, x2});
    w.txtwDest->setText("a@x.com;b@y.com");
    w.Command2_Click();
    auto cmd = [](const QString& para, const QString& x) {
        return "NFE.EnviarEmail(" + para + "," + x + ",1,Nota Fiscal Eletronica)";
    };
    // An error answer does not stop the pairs after it.
    EXPECT_EQ(monitor->linhas(), QStringList({cmd("a@x.com", x1), cmd("a@x.com", x2), cmd("b@y.com", x1),
                                              cmd("b@y.com", x2)}));
    EXPECT_EQ(monitor->emails().size(), 3u);
    EXPECT_EQ(w.L_Msg->text(), "OK: EMAIL ENVIADO COM SUCESSO");
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_FALSE(fs::FileExists(acbr::SaidaNfe()));

    // The last answer stays in the status line.
    monitor->Limpa();
    w.txtwDest->setText("c@x.com;");
    w.List1->clear();
    w.List1->addItem(x1);
    w.Command2_Click();
    EXPECT_EQ(monitor->linhas(), QStringList({cmd("c@x.com", x1), cmd("", x1)}));
    EXPECT_EQ(w.L_Msg->text(), QString("ERRO: ENDEREÇO DE E-MAIL NÃO INFORMADO"));
}

TEST_F(EmailMonitor, NfeEmailEmptyRecipientsOrListSendNothing)
{
    frmNfeEnviaMailAcbr w;
    w.Load();
    w.Command2_Click();
    EXPECT_FALSE(w.L_Msg->isHidden());
    EXPECT_EQ(w.L_Msg->text(), "AGUARDE... ENVIANDO...");
    EXPECT_TRUE(w.Command2->isEnabled());
    w.txtwDest->setText("a@x.com");
    w.Command2_Click();
    EXPECT_TRUE(monitor->linhas().isEmpty());
}

TEST_F(EmailMonitor, NfeEmailTimeoutAsksAfterSixtySecondsAndNoEndsTheSend)
{
    const QDate d(2024, 3, 5);
    const QString x1 = xml(nota(1, d), d);
    monitor->setMudo(true);
    monitor->start(0);  // the fast countdown ticks on every pass of the loop: so does the monitor
    relogio.SetFastTimers(true);
    const QDateTime inicio = relogio.Now();
    DialogScript dialogs;
    dialogs.expectMsg("Tempo esgotado! Deseja Aguardar mais 60 segundos?", dlg::vbNo);
    frmNfeEnviaMailAcbr w;
    w.Load();
    w.List1->addItems({x1, x1});
    w.txtwDest->setText("a@x.com");
    w.Command2_Click();
    EXPECT_EQ(inicio.secsTo(relogio.Now()), 60);
    EXPECT_EQ(monitor->linhas().size(), 1);
    EXPECT_TRUE(w.L_Msg->isHidden());
    EXPECT_TRUE(w.Command2->isEnabled());
}

TEST_F(EmailMonitor, NfeEmailProposesTheRecipientsOfTheOpenInvoice)
{
    cliente(7, "CLIENTE SETE", "123.456.789-01", " Cli@X.com ");
    const struct {
        QString codigo, digitado, esperado;
    } casos[] = {
        {"7", " CLI@x.COM ", "cli@x.com"},       // same address: not proposed twice
        {"7", "Outro@Y.com", "cli@x.com;Outro@Y.com"},
        {"abc", " Z@Y.com ", "z@y.com"},          // code not numeric: only the typed address
        {"99", "", ""},                            // no such customer: the box is emptied
        {"", "", ""},                              // no invoice open
    };
    for (const auto& c : casos) {
        Form saida;
        saida.setObjectName("frmsaida");
        auto* cd = new QLineEdit(c.codigo, &saida);
        cd->setObjectName("txtCdCli");
        auto* mail = new QLineEdit(c.digitado, &saida);
        mail->setObjectName("txtemail");
        frmNfeEnviaMailAcbr w;
        w.Load();
        EXPECT_EQ(w.txtwDest->text(), c.esperado) << c.codigo.toStdString() << " " << c.digitado.toStdString();
    }
}

// ---------------------------------------------------------------- customer NF-e mailing

TEST_F(EmailMonitor, CustomerCodeListsItsAuthorisedInvoicesNewestFirst)
{
    cliente(1, "CLIENTE UM", "123.456.789-01", "um@x.com");
    cliente(12, "EMPRESA DOZE", "12.345.678/0001-99", "doze@x.com");
    const QString a = nota(1, QDate(2024, 1, 10), 1), b = nota(2, QDate(2024, 3, 1), 1);
    nota(3, QDate(2024, 3, 2), 1, "C");
    const QString c = nota(4, QDate(2024, 2, 1), 12), semCadastro = nota(5, QDate(2024, 2, 2), 30);
    frmenviaemailporcliente w;
    w.Load();
    w.txtCdCli->setText("1");
    EXPECT_EQ(lista(w.List1), QStringList({linhaLista("01/03/2024", "2", "1", b), linhaLista("10/01/2024", "1", "1", a)}));
    EXPECT_EQ(w.txtNmCli->text(), "CLIENTE UM");
    EXPECT_EQ(Var.EmailCliente, "um@x.com");
    EXPECT_EQ(Var.CpfCnpjSemMascara, "12345678901");
    w.txtCdCli->setText("12");
    EXPECT_EQ(lista(w.List1), QStringList{linhaLista("01/02/2024", "4", "1", c)});
    EXPECT_EQ(Var.CpfCnpjSemMascara, "12345678000199");
    w.txtCdCli->setText("12x");  // not numeric: nothing changes
    EXPECT_EQ(w.List1->count(), 1);
    // The picker closed without a choice leaves whatever the shared pick result holds.
    janelas::Registra("frmbuscacli", [] {});
    Var.RetornoBusca = 30;
    w.Command1_Click();
    EXPECT_EQ(w.txtCdCli->text(), "30");
    EXPECT_EQ(lista(w.List1), QStringList{linhaLista("02/02/2024", "5", "1", semCadastro)});
    EXPECT_EQ(w.txtNmCli->text(), "");
    EXPECT_EQ(Var.EmailCliente, "");
}

class EmailCliente : public EmailMonitor {
protected:
    void SetUp() override
    {
        EmailMonitor::SetUp();
        cliente(1, "CLIENTE UM", "123.456.789-01", "um@x.com");
        k1 = nota(1, fev, 1);
        k2 = nota(2, mar, 1, "S", true);
        w = std::make_unique<frmenviaemailporcliente>();
        w->Load();
        w->txtCdCli->setText("1");
        // Newest first: line 0 is March, line 1 February.
        w->List1->selectAll();
    }
    const QDate fev{2024, 2, 20}, mar{2024, 3, 5};
    QString k1, k2;
    std::unique_ptr<frmenviaemailporcliente> w;
};

TEST_F(EmailCliente, SmtpChannelGetsTheXmlAndPdfOfEachInvoiceMakingTheMissingPdf)
{
    QStringList anexos;
    QString para, assunto, corpo;
    DialogScript dialogs;
    dialogs.onModal<frmenviaemail>([&](frmenviaemail& j) {
        anexos = lista(j.List1);
        para = j.txtpara->text();
        assunto = j.txtassunto->text();
        corpo = j.txtmsg->toPlainText();
        return 0;
    });
    w->Command3_Click();
    EXPECT_EQ(anexos, QStringList({xml(k2, mar), pdf(k2, mar), xml(k1, fev), pdf(k1, fev)}));
    EXPECT_TRUE(fs::FileExists(pdf(k1, fev)));
    EXPECT_EQ(monitor->linhas(), QStringList{"nfe.imprimirdanfepdf(" + xml(k1, fev) + ")"});
    EXPECT_EQ(para, "um@x.com");
    EXPECT_EQ(assunto, "Nota Fiscal Eletronica");
    EXPECT_EQ(corpo, "Notificacao de emissao de Nota Fiscal Eletronica - " + kTitulo.left(40));
    EXPECT_TRUE(w->frmsg->isHidden());
}

TEST_F(EmailCliente, MailClientGetsTheCollectedFilesAndMonitorChannelTheXmls)
{
    inst.escrevePrograma("email.ini", {"1"});
    QStringList anexos;
    DialogScript dialogs;
    dialogs.onModal<frmenvioemail2>([&](frmenvioemail2& j) {
        anexos = j.Anexos;
        return 0;
    });
    w->Command3_Click();
    EXPECT_EQ(anexos, QStringList({xml(k2, mar), pdf(k2, mar), xml(k1, fev), pdf(k1, fev)}));

    Var.TipoEnvioEmail = "2";
    monitor->Limpa();
    QStringList xmls;
    QString dest;
    dialogs.onModal<frmNfeEnviaMailAcbr>([&](frmNfeEnviaMailAcbr& j) {
        xmls = lista(j.List1);
        dest = j.txtwDest->text();
        return 0;
    });
    w->Command3_Click();
    EXPECT_EQ(xmls, QStringList({xml(k2, mar), xml(k1, fev)}));
    EXPECT_EQ(dest, "um@x.com");
    EXPECT_TRUE(monitor->linhas().isEmpty()) << "no PDF is made on the monitor channel";
}

TEST_F(EmailCliente, NothingSelectedOpensTheSmtpWindowWithoutAttachments)
{
    w->List1->clearSelection();
    QStringList anexos{"x"};
    DialogScript dialogs;
    dialogs.onModal<frmenviaemail>([&](frmenviaemail& j) {
        anexos = lista(j.List1);
        return 0;
    });
    w->Command3_Click();
    EXPECT_TRUE(anexos.isEmpty());
    EXPECT_TRUE(monitor->linhas().isEmpty());
}

TEST_F(EmailCliente, FailuresStopBeforeAnyMailWindow)
{
    // Without the monitor's folder.
    ASSERT_TRUE(QDir(acbr::Pasta()).removeRecursively());
    {
        DialogScript dialogs;
        dialogs.expectMsg("--- ERRO --- COMPONENTE GERADOR DO PDF NÃO CONFIGURADO!");
        w->Command3_Click();
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].title, "ATENÇÃO");
        EXPECT_TRUE(dialogs.modals().empty());
    }
    ASSERT_TRUE(fs::CreateFolder(acbr::Pasta()));

    // An invoice without its XML.
    QFile::remove(xml(k1, fev));
    {
        DialogScript dialogs;
        dialogs.expectMsg("--- ERRO --- A NF-e abaixo não está autorizada!\r\n" + w->List1->item(1)->text());
        w->Command3_Click();
        EXPECT_TRUE(dialogs.modals().empty());
        EXPECT_TRUE(w->frmsg->isHidden());
    }
    escreveXml(k1, fev);

    // The PDF never comes: asked when the minute changes; No stops.
    monitor->setMudo(true);
    monitor->start(0);  // the fast countdown ticks on every pass of the loop: so does the monitor
    relogio.SetFastTimers(true);
    {
        DialogScript dialogs;
        dialogs.expectMsg("Falha ao anexar NF-e! Deseja tentar novamente?", dlg::vbNo);
        w->Command3_Click();
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion);
        EXPECT_EQ(relogio.Now().time(), QTime(10, 1, 0));
        EXPECT_TRUE(dialogs.modals().empty());
        EXPECT_TRUE(w->frmsg->isHidden());
    }
}

}  // namespace
