// Hand-off to the workstation's mail client (xdg-email): recipient EmailCliente, the
// attachment text as subject, a fixed body, and the files attached. The user sends it there.
#pragma once

#include "platform/forms.h"

#include <QStringList>

class ListaArquivos;
class QPushButton;

class frmenvioemail2 : public Form {
    Q_OBJECT
public:
    explicit frmenvioemail2(QWidget* parent = nullptr);

    ListaArquivos* File1;
    QPushButton* Command1;  // "Enviar"
    QPushButton* Command2;  // "Sair"
    // Files the opener collected elsewhere; when given they are attached instead of File1's.
    QStringList Anexos;

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
};

namespace email {
// The xdg-email arguments: subject, body, one --attach per file, then the mailto: recipient.
QStringList ArgumentosClienteEmail(const QString& destinatario, const QString& assunto,
                                   const QString& corpo, const QStringList& anexos);
}
