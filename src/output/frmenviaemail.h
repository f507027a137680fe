// The system's own e-mail sender: one plain-text message per recipient over SMTP, with the
// files of List1 attached; every authorised NF-e XML sent is logged in envio_email. Openers
// fill txtpara, txtassunto, txtmsg and List1 (after Load) and show it modally.
#pragma once

#include "platform/forms.h"

#include <QString>

class ListaArquivos;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class frmenviaemail : public Form {
    Q_OBJECT
public:
    explicit frmenviaemail(QWidget* parent = nullptr);

    QLineEdit* txtde;
    QLineEdit* txtsenha;     // hidden
    QLineEdit* txtservidor;  // hidden
    QLineEdit* txtporta;     // hidden
    QLineEdit* txtpara;      // a key here reads nothing of the folder (File1): its cost does not grow with it
    QLineEdit* txtassunto;
    QListWidget* List1;      // attachments, one full path each
    QPlainTextEdit* txtmsg;
    QLabel* Label2;          // status line
    QPushButton* Command1;   // "Enviar"
    ListaArquivos* File1;    // hidden; never read when sending
    QPushButton* Command2;   // hidden; refreshes File1

    QString UsuarioSmtp;
    QString DestinatarioAtual;

    void Command1_Click();
    void Command2_Click();

    // Sends to DestinatarioAtual; false when it failed (Label2 then says why).
    bool EnviaParaDestinatario();
    void GravaLogEnvio();

protected:
    void Form_Load() override;
    void Form_Activate() override;
};
