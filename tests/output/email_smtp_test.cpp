#include "output/email_comum.h"
#include "output/frmenviaemail.h"
#include "output/janelas_saida.h"
#include "output/smtp.h"
#include "platform/db.h"
#include "platform/listas.h"
#include "platform/text.h"
#include "shell/janelas.h"
#include "shell/segredos.h"
#include "support/consultas_disco.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/local_http_server.h"
#include "support/temp_install.h"
#include "testpaths.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kChave = "35240112345678000199550010000001231000001234";

QString fixture(const QString& nome) { return QString(NORDELIX_SOURCE_DIR) + "/tests/output/fixtures/" + nome; }

struct Recebida {
    QString rcpt;
    QString conteudo;
};

// The messages the test server stored, in arrival order.
std::vector<Recebida> recebidas(const QString& pasta)
{
    std::vector<Recebida> out;
    for (const QString& eml : QDir(pasta).entryList({"*.eml"}, QDir::Files, QDir::Name)) {
        QFile f(pasta + "/" + eml), r(pasta + "/" + QString(eml).replace(".eml", ".rcpt"));
        f.open(QIODevice::ReadOnly);
        r.open(QIODevice::ReadOnly);
        out.push_back({QString::fromUtf8(r.readAll()), QString::fromUtf8(f.readAll())});
    }
    return out;
}

class EmailSmtp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(servidor.isRunning()) << servidor.errorText().toStdString();
        inst.escreveDados("email.ini", {"Loja@Exemplo.com.br|0", "", "127.0.0.1",
                                        QString::number(servidor.port()), " Usuario "});
        ASSERT_TRUE(segredos::Grava("smtp.senha", "s3nha"));
        Var.UsuarioLogado = "MARIA";
        xml = anexos.filePath(kChave + "-procNFe.xml");
        pdf = anexos.filePath(kChave + "-nfe.pdf");
        ASSERT_TRUE(text::WriteAllLines(xml, {"<nfeProc/>"}));
        ASSERT_TRUE(text::WriteAllLines(pdf, {"%PDF-1.4"}));
    }

    // The window's answer to sending the XML alone to para.
    QString enviaUmAnexo(const QString& para)
    {
        DialogScript dialogs;
        frmenviaemail w;
        w.Load();
        w.txtpara->setText(para);
        w.List1->addItem(xml);
        w.Command1_Click();
        return w.Label2->text();
    }

    int linhasLog()
    {
        return inst.banco()->Scalar("select count(*) from envio_email").toInt();
    }

    TempInstall inst;
    QTemporaryDir caixa;
    LocalHttpServer servidor{fixture("email_smtp.py"), {caixa.path()}};
    QTemporaryDir anexos;
    QString xml, pdf;
};

// The accountant's address typed key by key while the window's file list shows a month folder of
// thousands of files (the manifests' package attaches from the month folder): a key reads nothing
// of that folder, so it costs the same whatever the folder holds, and the list still shows it.
TEST_F(EmailSmtp, AKeyInParaReadsNothingOfTheFolderListed)
{
    const QString mes = anexos.filePath("mes") + "/";
    ASSERT_TRUE(QDir().mkpath(mes));
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(text::WriteAllLines(mes + QString("%1-procMDFe.xml").arg(i), {"<x/>"}));
    DialogScript dialogs;
    frmenviaemail w;
    w.Load();
    w.File1->setPath(mes);
    w.File1->setPattern("*-procMDFe.xml");
    w.File1->Refresh();
    ASSERT_EQ(w.File1->count(), 2000);
    const QString para = "contador@escritorio.com.br";
    {
        ConsultasDisco consultas(mes);
        for (const QChar c : para) {
            QKeyEvent tecla(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w.txtpara, &tecla);
        }
        EXPECT_EQ(consultas.Quantas(), 0);
    }
    EXPECT_EQ(w.txtpara->text(), para);
    EXPECT_EQ(w.File1->count(), 2000);
}

TEST_F(EmailSmtp, OneMessagePerRecipientWithEveryAttachmentAndOneLogRowEach)
{
    smtp::PermiteSemTlsLocal semTls;
    DialogScript dialogs;
    frmenviaemail w;
    w.Load();
    EXPECT_EQ(w.txtde->text(), "Loja@Exemplo.com.br");
    EXPECT_EQ(w.UsuarioSmtp, "usuario");
    EXPECT_EQ(w.txtsenha->text(), "s3nha");
    EXPECT_TRUE(w.txtsenha->isHidden());
    w.txtpara->setText(" Cliente@Exemplo.COM ;outro@exemplo.com");
    w.txtassunto->setText("Nota Fiscal Eletrônica");
    w.txtmsg->setPlainText("Segue a nota.");
    w.List1->addItems({xml, pdf});
    w.Command1_Click();

    EXPECT_EQ(w.Label2->text(), "email enviado com sucesso ...");
    const auto m = recebidas(caixa.path());
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].rcpt, "cliente@exemplo.com");
    EXPECT_EQ(m[1].rcpt, "outro@exemplo.com");
    for (const auto& r : m) {
        EXPECT_TRUE(r.conteudo.contains(kChave + "-procNFe.xml"));
        EXPECT_TRUE(r.conteudo.contains(kChave + "-nfe.pdf"));
        EXPECT_TRUE(r.conteudo.contains("loja@exemplo.com.br"));
        EXPECT_TRUE(r.conteudo.contains("=?UTF-8?B?")) << "accented subject is encoded";
    }
    // Only the XML is logged, once per recipient, the address as typed (trimmed).
    auto rs = inst.banco()->OpenRecordset("select * from envio_email order by id");
    QStringList para;
    for (; !rs.Eof(); rs.MoveNext()) {
        EXPECT_EQ(rs["Chave"].toString(), kChave);
        EXPECT_EQ(rs["nmusu"].toString(), "MARIA");
        EXPECT_FALSE(rs["dt"].toString().isEmpty());
        para << rs["Para"].toString();
    }
    EXPECT_EQ(para, QStringList({"Cliente@Exemplo.COM", "outro@exemplo.com"}));
}

TEST_F(EmailSmtp, TrailingSeparatorTriesAnEmptyRecipientAndShowsItsFailure)
{
    smtp::PermiteSemTlsLocal semTls;
    DialogScript dialogs;
    frmenviaemail w;
    w.Load();
    w.txtpara->setText("a@exemplo.com;");
    w.List1->addItem(xml);
    w.Command1_Click();
    EXPECT_EQ(recebidas(caixa.path()).size(), 1u);
    EXPECT_NE(w.Label2->text(), "email enviado com sucesso ...");
    EXPECT_FALSE(w.Label2->text().isEmpty());
    EXPECT_EQ(linhasLog(), 1);
}

TEST_F(EmailSmtp, AFailureForOneRecipientIsNotHiddenByTheNextOnesSuccess)
{
    smtp::PermiteSemTlsLocal semTls;
    DialogScript dialogs;
    frmenviaemail w;
    w.Load();
    w.txtpara->setText(";a@exemplo.com");
    w.List1->addItem(xml);
    w.Command1_Click();
    EXPECT_EQ(recebidas(caixa.path()).size(), 1u);
    EXPECT_TRUE(w.Label2->text().startsWith(QString::fromUtf8("Não enviado para: (vazio) ("))) << w.Label2->text().toStdString();
    EXPECT_FALSE(w.Label2->text().contains("a@exemplo.com"));
    EXPECT_EQ(linhasLog(), 1);
}

TEST_F(EmailSmtp, TlsIsRequiredOutsideTests)
{
    // The test server offers no STARTTLS: the production path must refuse to send in clear.
    const QString texto = enviaUmAnexo("a@exemplo.com");
    EXPECT_TRUE(recebidas(caixa.path()).empty());
    EXPECT_TRUE(texto.startsWith("64 ")) << texto.toStdString();  // CURLE_USE_SSL_FAILED
    EXPECT_EQ(linhasLog(), 0);
}

TEST_F(EmailSmtp, AFailureSaysWhatToCheck)
{
    // No server listens on the port: the clerk reads libcurl's code and text, then what to check.
    smtp::PermiteSemTlsLocal semTls;
    int porta = 0;
    {
        QTcpServer livre;
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
        porta = livre.serverPort();
    }
    inst.escreveDados("email.ini", {"Loja@Exemplo.com.br|0", "", "127.0.0.1", QString::number(porta), "Usuario"});
    const QString texto = enviaUmAnexo("a@exemplo.com");
    EXPECT_TRUE(texto.startsWith("7 ")) << texto.toStdString();  // CURLE_COULDNT_CONNECT
    EXPECT_TRUE(texto.contains(QString::fromUtf8("verifique o servidor SMTP e a porta em Util > \"Configuração\", aba \"E-mail\"")))
        << texto.toStdString();
    EXPECT_EQ(linhasLog(), 0);

    // No server set (a fresh installation), or one that is no address: the clerk reads where to
    // set it, not libcurl's "URL using bad/illegal format or missing URL" alone.
    const struct {
        const char* servidor;
        const char* texto;
    } semServidor[] = {
        {"", "3 O servidor de e-mail (SMTP) não está configurado: informe o servidor, a porta, o usuário e a senha "
             "em Util > \"Configuração\", aba \"E-mail\"."},
        {"   ", "3 O servidor de e-mail (SMTP) não está configurado"},
        {"smtp.exemplo.com.br:25", "O endereço do servidor de e-mail não é válido: verifique o servidor SMTP e a "
                                   "porta em Util > \"Configuração\", aba \"E-mail\"."},
        {"smtp exemplo", "O endereço do servidor de e-mail não é válido"},
    };
    for (const auto& c : semServidor) {
        inst.escreveDados("email.ini", {"Loja@Exemplo.com.br|0", "", c.servidor, "587", "Usuario"});
        const QString t = enviaUmAnexo("a@exemplo.com");
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.texto))) << c.servidor << ": " << t.toStdString();
        EXPECT_TRUE(t.startsWith("3 ")) << c.servidor << ": " << t.toStdString();
    }
    EXPECT_EQ(linhasLog(), 0);

    // Every failure a clerk can mend names what to look at; the rest keep libcurl's text alone.
    const struct {
        int numero;
        const char* trecho;
    } casos[] = {
        {6, "nome do servidor SMTP"},   {7, "servidor SMTP e a porta"}, {28, "servidor SMTP e a porta"},
        {67, "usuário e a senha"},      {64, "conexão segura"},         {35, "conexão segura"},
        {55, "verifique a rede"},       {56, "verifique a rede"},       {52, "verifique a rede"},
        {60, "conexão segura"},         {3, "servidor SMTP e a porta"},
    };
    for (const auto& c : casos)
        EXPECT_TRUE(smtp::Conselho(c.numero).contains(QString::fromUtf8(c.trecho))) << c.numero;
    EXPECT_TRUE(smtp::Conselho(0).isEmpty());
    EXPECT_TRUE(smtp::Conselho(26).isEmpty());  // a local read error: nothing in the settings to check
}

// A failure's text, however long (here for several recipients), wraps within the e-mail window,
// which stays whole on the screen even opened beside its right edge.
TEST_F(EmailSmtp, UmErroLongoQuebraNaJanelaQueFicaNaTela)
{
    inst.escreveDados("email.ini", {"Loja@Exemplo.com.br|0", "", "", "587", "Usuario"});
    DialogScript dialogs;
    frmenviaemail w;
    ASSERT_TRUE(qtenv::showActive(&w));
    const QRect livre = w.screen()->availableGeometry();
    w.move(livre.right() - w.frameGeometry().width() - 10, livre.y() + 20);
    qtenv::processEvents();
    w.txtpara->setText("cliente@exemplo.com;financeiro@exemplo.com");
    w.List1->addItem(xml);
    w.Command1->click();
    qtenv::waitUntil([&] {
        return w.Label2->height() > 2 * w.Label2->fontMetrics().height() && livre.contains(w.frameGeometry());
    });
    ASSERT_TRUE(w.Label2->text().startsWith(QString::fromUtf8("Não enviado para: cliente@exemplo.com (3 ")))
        << w.Label2->text().toStdString();
    ASSERT_GT(w.Label2->fontMetrics().horizontalAdvance(w.Label2->text()), livre.width());
    EXPECT_TRUE(livre.contains(w.frameGeometry()))
        << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
        << w.frameGeometry().height();
    EXPECT_LE(w.Label2->geometry().right(), w.rect().right());
    EXPECT_GT(w.Label2->height(), 2 * w.Label2->fontMetrics().height());  // wrapped over lines
}

TEST_F(EmailSmtp, EmptyRecipientsAndMissingAttachments)
{
    smtp::PermiteSemTlsLocal semTls;
    DialogScript dialogs;
    {
        frmenviaemail w;
        w.Load();
        w.Label2->setText("antes");
        w.List1->addItem(xml);
        w.Command1_Click();
        EXPECT_EQ(w.Label2->text(), "antes");
    }
    {
        frmenviaemail w;
        w.Load();
        w.txtpara->setText("a@exemplo.com");
        w.List1->addItems({xml, anexos.filePath("sumiu.pdf")});
        dialogs.expectMsg("Erro ao gerar o PDF! Volte na tela anterior", dlg::vbOK);
        w.Command1_Click();
        EXPECT_TRUE(w.isUnloaded());
    }
    EXPECT_TRUE(recebidas(caixa.path()).empty());
    EXPECT_EQ(dialogs.messages().back().title, "Atenção");
    EXPECT_EQ(linhasLog(), 0);
}

// A shared folder that drops while an attachment is read: the message is not sent with the
// piece read so far, the window says which file and nothing is logged as sent.
TEST_F(EmailSmtp, AnAttachmentThatCannotBeReadToTheEndIsNotSent)
{
    smtp::PermiteSemTlsLocal semTls;
    QByteArray grande(300 * 1024, 'x');
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(grande), grande.size());
    }
    // The window's answer to sending the XML and the PDF.
    auto enviaOsDois = [&] {
        DialogScript dialogs;
        frmenviaemail w;
        w.Load();
        w.txtpara->setText("cliente@exemplo.com");
        w.List1->addItems({xml, pdf});
        w.Command1_Click();
        return w.Label2->text();
    };
    // Fails in the first piece, in the middle, and one byte before the end.
    for (const qint64 lidos : {qint64(0), qint64(100 * 1024), qint64(grande.size() - 1)}) {
        SCOPED_TRACE(lidos);
        text::ReadFault falha(pdf, lidos);
        const QString resposta = enviaOsDois();
        EXPECT_TRUE(resposta.contains(pdf)) << resposta.toStdString();
        EXPECT_TRUE(resposta.contains(QString::fromUtf8("não foi enviado"))) << resposta.toStdString();
    }
    EXPECT_TRUE(recebidas(caixa.path()).empty());
    EXPECT_EQ(linhasLog(), 0);
    // Read whole, the same file goes out whole (base64 makes four characters of three bytes).
    EXPECT_EQ(enviaOsDois(), "email enviado com sucesso ...");
    const auto m = recebidas(caixa.path());
    ASSERT_EQ(m.size(), 1u);
    EXPECT_GT(m[0].conteudo.size(), grande.size() * 4 / 3);
    EXPECT_EQ(linhasLog(), 1);
}

TEST(EmailConta, LoadsTheAccountLineByLine)
{
    struct Caso {
        QStringList linhas;  // empty: no email.ini
        QString porta;
        bool incompleta;
    };
    const Caso casos[] = {
        {{"a@b.com|0", "velha", "smtp.b.com", "587", "User"}, "587", false},
        {{"a@b.com|0", "velha", "smtp.b.com", "587"}, "587", true},
        {{"a@b.com|0", "velha", "smtp.b.com"}, "25", true},
        {{"1"}, "25", true},
        {{}, "25", true},
    };
    for (const Caso& c : casos) {
        TempInstall inst;
        if (!c.linhas.isEmpty())
            inst.escreveDados("email.ini", c.linhas);
        DialogScript dialogs;
        if (c.incompleta)
            dialogs.expectMsg("Erro! Conta email não está corretamente configurada!", dlg::vbOK);
        frmenviaemail w;
        w.Load();
        EXPECT_EQ(w.txtporta->text(), c.porta);
        if (c.linhas.size() >= 2 && c.linhas[1] == "velha") {
            EXPECT_EQ(w.txtsenha->text(), "velha") << "an old file's password is still read";
        }
        if (!c.incompleta) {
            EXPECT_EQ(w.UsuarioSmtp, "user");
        }
        if (c.linhas == QStringList{"1"}) {
            EXPECT_EQ(w.txtde->text(), "1");
        }
    }
}

TEST(EmailConta, StoredSecretWinsOverAnOldPasswordLine)
{
    TempInstall inst;
    inst.escreveDados("email.ini", {"a@b.com|0", "velha", "smtp.b.com", "587", "u"});
    ASSERT_TRUE(segredos::Grava("smtp.senha", "nova"));
    DialogScript dialogs;
    frmenviaemail w;
    w.Load();
    EXPECT_EQ(w.txtsenha->text(), "nova");
}

TEST(EmailEntrega, TheWizardHandOffFillsTheAttachmentsAndFileList)
{
    TempInstall inst;
    inst.escreveDados("email.ini", {"a@b.com|0", "", "smtp.b.com", "587", "u"});
    inst.escrevePrograma("relatorio.pdf", {"x"});
    janelas::Reinicia();
    DialogScript dialogs;
    QStringList anexos, arquivos;
    dialogs.onModal<frmenviaemail>([&](frmenviaemail& w) {
        for (int i = 0; i < w.List1->count(); ++i)
            anexos << w.List1->item(i)->text();
        for (int i = 0; i < w.File1->count(); ++i)
            arquivos << w.File1->item(i)->text();
        return 0;
    });
    saida::EntregaEmail e;
    e.anexos << inst.programa() + "relatorio.pdf";
    e.pastaArquivos = inst.programa();
    e.padraoArquivos = "relatorio.pdf";
    EXPECT_TRUE(saida::AbreEmailCom("frmenviaemail", e));
    EXPECT_EQ(anexos, QStringList{inst.programa() + "relatorio.pdf"});
    EXPECT_EQ(arquivos, QStringList{"relatorio.pdf"});
}

}  // namespace
