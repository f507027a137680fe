#include "shell/frmlogin.h"

#include "platform/db.h"
#include "platform/dialogs.h"
#include "shell/settings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kMaxTentativas = 5;
}

frmlogin::frmlogin(QWidget* parent) : Form(parent)
{
    setObjectName("frmlogin");
    setWindowTitle("Login");
    lblTitulo = new QLabel("Informe o usuário e a senha:", this);
    txtUsuario = new QLineEdit(this);
    txtUsuario->setObjectName("txtUsuario");
    txtUsuario->setMaxLength(40);
    txtSenha = new QLineEdit(this);
    txtSenha->setObjectName("txtSenha");
    txtSenha->setEchoMode(QLineEdit::Password);
    lblConfirma = new QLabel("Confirme a senha:", this);
    txtConfirma = new QLineEdit(this);
    txtConfirma->setObjectName("txtConfirma");
    txtConfirma->setEchoMode(QLineEdit::Password);
    cmdEntrar = new QPushButton("Entrar", this);
    cmdEntrar->setObjectName("cmdEntrar");
    cmdSair = new QPushButton("Sair", this);
    cmdSair->setObjectName("cmdSair");

    auto* form = new QFormLayout;
    form->addRow("Usuário:", txtUsuario);
    form->addRow("Senha:", txtSenha);
    form->addRow(lblConfirma, txtConfirma);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdEntrar);
    buttons->addWidget(cmdSair);
    auto* v = new QVBoxLayout(this);
    v->addWidget(lblTitulo);
    v->addLayout(form);
    v->addLayout(buttons);

    setEnterAsTab(true);
    setEscCloses(true);
    markFocusAll();
    cmdEntrar->setDefault(true);
    connect(cmdEntrar, &QPushButton::clicked, this, [this] { cmdEntrar_Click(); });
    connect(cmdSair, &QPushButton::clicked, this, [this] { cmdSair_Click(); });
}

void frmlogin::Form_Load()
{
    usuario_.reset();
    tentativas_ = 0;
    try {
        auto d = db::OpenDatabase(settings::CaminhoDados());
        primeiroAcesso_ = !usuarios::ExisteUsuario(*d);
    } catch (const std::exception& e) {
        dlg::MsgBox("--- ERRO --- NÃO FOI POSSÍVEL ABRIR O BANCO DE DADOS!\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, "ATENÇÃO");
        primeiroAcesso_ = false;
    }
    lblConfirma->setVisible(primeiroAcesso_);
    txtConfirma->setVisible(primeiroAcesso_);
    if (primeiroAcesso_)
        lblTitulo->setText("Nenhum usuário cadastrado.\nCrie o usuário administrador do sistema:");
}

// Enter in the last box of the form logs in, as the default button promises; in the boxes
// before it Enter goes on to the next box.
void frmlogin::Form_KeyDown(QKeyEvent* e)
{
    if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) ||
        (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return;
    QLineEdit* ultima = primeiroAcesso_ ? txtConfirma : txtSenha;
    if (focusWidget() != ultima)
        return;
    e->accept();
    cmdEntrar->click();
}

void frmlogin::cmdEntrar_Click()
{
    try {
        auto d = db::OpenDatabase(settings::CaminhoDados());
        if (primeiroAcesso_) {
            if (txtSenha->text().size() < 4) {
                dlg::MsgBox("A senha deve ter pelo menos 4 caracteres!", dlg::vbExclamation, "Atenção");
                return;
            }
            if (txtSenha->text() != txtConfirma->text()) {
                dlg::MsgBox("A confirmação não confere com a senha!", dlg::vbExclamation, "Atenção");
                txtConfirma->clear();
                return;
            }
            QString erro;
            if (!usuarios::CriaUsuario(*d, txtUsuario->text(), txtSenha->text(), true, &erro)) {
                dlg::MsgBox(erro, dlg::vbExclamation, "Atenção");
                return;
            }
        }
        usuario_ = usuarios::Autentica(*d, txtUsuario->text(), txtSenha->text());
    } catch (const std::exception& e) {
        dlg::MsgBox("--- ERRO --- " + QString::fromUtf8(e.what()), dlg::vbCritical, "ATENÇÃO");
        return;
    }
    if (!usuario_) {
        ++tentativas_;
        txtSenha->clear();
        if (tentativas_ >= kMaxTentativas) {
            dlg::MsgBox("Erro! Número de tentativas esgotado!", dlg::vbCritical, "Atenção");
            done(QDialog::Rejected);
            return;
        }
        dlg::MsgBox("Erro! Usuário ou senha inválidos!", dlg::vbExclamation, "Atenção");
        txtSenha->setFocus();
        return;
    }
    done(QDialog::Accepted);
}

void frmlogin::cmdSair_Click()
{
    usuario_.reset();
    done(QDialog::Rejected);
}
