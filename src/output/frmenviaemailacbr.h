// Free e-mail through the command-file monitor: one complete e-mail per recipient, built in
// seven steps of one command and one answer each (new, recipient, subject, body, priority,
// attachments, send). The mail kind the opener leaves in DocValido chooses the subject; the
// opener adds the files to List1 and shows the window; the user types the recipients.
#pragma once

#include "platform/forms.h"

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace email {
// The subject of a mail kind: "PDF", "INV", "CCE..." or a month MMYYYY (case counts).
QString AssuntoMonitor(const QString& tipo, const QString& cnpjEmitente);
// "EMPRESA:" + CNPJ + " " + the main window's title.
QString CorpoMonitor(const QString& cnpjEmitente, const QString& tituloPrincipal);
// A step succeeded when the first two characters of the answer's last line are "OK".
bool RespostaMonitorOk(const QStringList& linhas);
}  // namespace email

class frmEnviaEmailACBR : public Form {
    Q_OBJECT
public:
    explicit frmEnviaEmailACBR(QWidget* parent = nullptr);

    QLineEdit* txtwDest;
    QListWidget* List1;
    QPushButton* Command2;  // "Enviar"
    QPushButton* Command1;  // "Voltar"
    QLabel* L_Msg;
    QLineEdit* Text1;       // hidden: the quotation mark around every argument

    // The mail kind, copied from DocValido when the window loads.
    QString TipoEmail;

    void Command2_Click();
    void Command1_Click();
    // Whether the monitor took this window's "EMAIL.Enviar" and its answer was not read (the
    // clerk stopped waiting): the monitor may still read the attachments.
    bool EnvioSemResposta() const { return envioSemResposta_; }

protected:
    void Form_Load() override;

private:
    // One command and its answer; false when the send ends (a failed answer, the user stops
    // waiting, an error).
    bool passo(const QString& comando, const QString& status);
    // Waits for the command file to be taken by the monitor.
    bool esperaComandoTomado();
    bool esperaResposta(QStringList* linhas);
    void paraDeEsperar();
    void falha(const QString& descricao);

    bool envioSemResposta_ = false;
};
