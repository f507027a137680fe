// NF-e XML files mailed through the monitor's NF-e e-mail command: one command per pair of
// recipient and file, each answer shown in the status line.
#pragma once

#include "platform/forms.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class frmNfeEnviaMailAcbr : public Form {
    Q_OBJECT
public:
    explicit frmNfeEnviaMailAcbr(QWidget* parent = nullptr);

    QLineEdit* txtwDest;
    QListWidget* List1;
    QPushButton* Command2;  // "Enviar"
    QPushButton* Command1;  // "Voltar"
    QLabel* L_Msg;

    void Command2_Click();
    void Command1_Click();

protected:
    void Form_Load() override;
};
