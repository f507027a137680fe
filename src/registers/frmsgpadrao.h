// The default invoice message: the first line of msgpadrao.txt in the data folder, which the
// invoice window puts into an empty message box.
#pragma once

#include "platform/forms.h"

#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace fiscal {
// The default message ("" when the file is missing or empty).
QString MensagemPadrao();
// Replaces msgpadrao.txt with the message and a line end. False when it could not be written.
bool GravaMensagemPadrao(const QString& mensagem, QString* erro = nullptr);
}  // namespace fiscal

class frmsgpadrao : public Form {
    Q_OBJECT
public:
    explicit frmsgpadrao(QWidget* parent = nullptr);

    QPlainTextEdit* txtmsg;  // at most 500 characters
    QPushButton* Command1;   // "Salvar"

    void Command1_Click();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;
};
