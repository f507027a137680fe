/*
 * Keeps one default message in msgpadrao.txt and gives the user a window to edit it. Form_Load
 * shows what MensagemPadrao reads, and Command1_Click hands the text to GravaMensagemPadrao,
 * closing the window only when the write succeeded.
 */
#include "registers/frmsgpadrao.h"

#include "platform/dialogs.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fiscal {

QString MensagemPadrao()
{
    return settings::FirstLine(Var.PastaDados, QStringLiteral("msgpadrao.txt")).value_or(QString());
}

bool GravaMensagemPadrao(const QString& mensagem, QString* erro)
{
    text::TextWriter w;
    // Every workstation reads this file: it is replaced whole, never seen half written.
    if (!w.open(settings::PathIn(Var.PastaDados, QStringLiteral("msgpadrao.txt")), text::OpenMode::Output, true)) {
        if (erro)
            *erro = w.errorText();
        return false;
    }
    QString t = mensagem;
    // Line ends are first reduced to "\n" and then widened to "\r\n". Going straight to the second
    // step would turn an existing "\r\n" into "\r\r\n". With both, "a\r\nb\nc" becomes
    // "a\r\nb\r\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    w.Print(t);
    // Success is known only once Close has returned true, so its result must be checked like that
    // of open.
    if (!w.Close()) {
        if (erro)
            *erro = w.errorText();
        return false;
    }
    return true;
}

}  // namespace fiscal

frmsgpadrao::frmsgpadrao(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Mensagem Padrão - Definição"));
    txtmsg = new QPlainTextEdit(this);
    txtmsg->setTabChangesFocus(true);
    fiscal::LimitaTexto(txtmsg, 500);
    Command1 = new QPushButton(QStringLiteral("Salvar"), this);
    auto* rotulo = new QLabel(QStringLiteral("Mensagem Padrão"), this);
    rotulo->setBuddy(txtmsg);
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(rotulo);
    principal->addWidget(txtmsg, 1);
    principal->addWidget(Command1, 0, Qt::AlignRight);
    resize(600, 300);
    setTabOrder(txtmsg, Command1);

    setEnterAsTab();
    setEscCloses();
    markFocusAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmsgpadrao::Form_Load()
{
    // No file yet: no default message.
    txtmsg->setPlainText(fiscal::MensagemPadrao());
}

void frmsgpadrao::Form_KeyDown(QKeyEvent* e)
{
    fiscal::EnterNaCaixa(txtmsg, e);
}

void frmsgpadrao::Command1_Click()
{
    QString erro;
    // On a failure the window stays open with the text still in it, so nothing typed is lost.
    if (!fiscal::GravaMensagemPadrao(txtmsg->toPlainText(), &erro)) {
        fiscal::MostraErro(QStringLiteral("Não foi possível gravar msgpadrao.txt: %1").arg(erro));
        return;
    }
    dlg::MsgBox(QStringLiteral("Mensagem salva com sucesso!"), dlg::vbOKOnly + dlg::vbInformation,
                QStringLiteral("ATENÇÃO"));
    Unload();
}
