// Pieces the e-mail windows share: the hidden/visible file list (File1), the account of
// email.ini and the channel test on the program folder's email.ini.
#pragma once

#include "platform/listas.h"

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace email {

// The SMTP account of the data folder's email.ini; the password comes from the workstation's
// secrets (an old email.ini that still holds it on line 2 is read as a fallback).
struct ContaEmail {
    QString remetente;   // line 1 up to the first "|"
    QString senha;
    QString servidor;    // line 3
    QString porta = QStringLiteral("25");  // line 4
    QString usuario;     // line 5 as written
};
ContaEmail LeConta();

// True when the first character of the first line of the program folder's email.ini is "1"
// (the hand-off to the mail client). A missing file counts as not "1".
bool CanalClienteEmail();

// The file name of a path written with '/' or '\'.
QString NomeArquivo(const QString& caminho);

// The controls the two monitor e-mail windows share, laid out on the window: recipients,
// attachments list, the waiting label and the buttons "Enviar" (Command2) and "Voltar" (Command1).
struct ControlesEnvioMonitor {
    QLineEdit* txtwDest;
    QListWidget* List1;
    QPushButton* Command2;
    QPushButton* Command1;
    QLabel* L_Msg;
};
ControlesEnvioMonitor MontaEnvioMonitor(QWidget* janela);

// Hands files to the e-mail window of the workstation's channel: the mail-client window (with
// exactly these files) or the SMTP window, addressed to the customer (Var.EmailCliente) unless
// aoCliente is false, with its list showing pasta (the monitor's PDF folder when empty) through
// the pattern.
void EntregaAnexos(const QStringList& anexos, const QString& padrao, const QString& assunto,
                   const QString& mensagem = {}, const QString& pasta = {}, bool aoCliente = true);
// The same for a folder of the monitors, whose files have one owner: the list shows the names
// nomes gives for the pattern (the owner's listing, nfe::NomesParaMostrar), the windows holding no
// way into the folder.
void EntregaAnexos(const QStringList& anexos, const QString& padrao, const QString& assunto, const QString& mensagem,
                   const std::function<QStringList(const QString& padrao)>& nomes, bool aoCliente);

// v cut or filled with blanks to n characters: a column of the fixed-width lists.
QString campo(const QString& v, int n);
// A warning box with an OK button.
void atencao(const QString& texto, const QString& titulo = QStringLiteral("Atenção"));

}  // namespace email
