// The program's start as the user goes through it: the login window answered, then the main
// window's start-up run to its end.
#pragma once

#include "shell/frmlogin.h"
#include "shell/frmprincipal.h"
#include "support/qt_env.h"

#include <QLineEdit>

// Name and password typed, the password again at the first access (which creates the user),
// "Entrar"; the window's result.
inline int EntraNoLogin(frmlogin& f, const QString& usuario, const QString& senha)
{
    f.txtUsuario->setText(usuario);
    f.txtSenha->setText(senha);
    if (f.primeiroAcesso())
        f.txtConfirma->setText(senha);
    f.cmdEntrar_Click();
    return f.result();
}

// Shows the main window and runs its start-up to its end (or until it closes itself).
inline void IniciaPrincipal(frmprincipal& w, const QString& linha = {})
{
    w.setLinhaComando(linha);
    w.show();
    for (int i = 0; i < 200 && !w.inicializado() && w.isVisible(); ++i)
        qtenv::processEvents(5);
}
