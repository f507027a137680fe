// Login at start-up. An installation without users asks for its first user, who becomes
// the administrator.
#pragma once

#include "platform/forms.h"
#include "shell/usuarios.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class frmlogin : public Form {
    Q_OBJECT
public:
    explicit frmlogin(QWidget* parent = nullptr);

    QLabel* lblTitulo;
    QLineEdit* txtUsuario;
    QLineEdit* txtSenha;
    QLabel* lblConfirma;
    QLineEdit* txtConfirma;
    QPushButton* cmdEntrar;
    QPushButton* cmdSair;

    void cmdEntrar_Click();
    void cmdSair_Click();

    // The user who logged in; empty when the window was left without a login.
    const std::optional<usuarios::Usuario>& usuario() const { return usuario_; }
    bool primeiroAcesso() const { return primeiroAcesso_; }

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    std::optional<usuarios::Usuario> usuario_;
    bool primeiroAcesso_ = false;
    int tentativas_ = 0;
};
