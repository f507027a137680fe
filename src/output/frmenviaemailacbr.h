// Free e-mail through the command-file monitor: one complete e-mail per recipient, built in
// seven steps of one command and one answer each (new, recipient, subject, body, priority,
// attachments, send). The mail kind the opener leaves in DocValido chooses the subject; the
// opener adds the files to List1 and shows the window; the user types the recipients.
#pragma once

#include "output/monitor_acbr.h"
#include "platform/forms.h"

#include <QList>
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
    // Lists anexo, a file of the monitor's attachment folder, that "Enviar" fills with a copy
    // of origem once the mail has the monitor's channel: another mail's file of the same name
    // is not replaced while the monitor may still read it. falha is what the clerk is told
    // when the copy cannot be made (the send then ends).
    void AnexaCopia(const QString& origem, const QString& anexo, const QString& falha);

protected:
    void Form_Load() override;

private:
    // One command and its answer; false when the send ends (a failed answer, the user stops
    // waiting, an error).
    bool passo(const QString& comando, const QString& status);
    // Waits for the command file to be taken by the monitor.
    bool esperaComandoTomado(acbr::Pedido& pedido);
    // Waits for the answer, read and removed; false (the clerk told) when it does not come.
    bool esperaResposta(acbr::Pedido& pedido, QStringList* linhas);
    void paraDeEsperar();
    void falha(const QString& descricao);
    // The copies AnexaCopia asked for, made under the channel; false (the clerk told) when one
    // could not be made.
    bool copiaAnexos();

    struct Copia {
        QString origem, anexo, falha;
    };
    QList<Copia> copias_;
    // The monitor's mail channel, held from the first step to the answer of the last send.
    acbr::CanalEmail canal_;
};
