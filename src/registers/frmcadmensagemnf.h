// The invoice message register: keeps msgnf, the standard messages that the message picker
// (frmbuscamsg) offers to the invoice window.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace fiscal {
class GradeFiscal;
}

class frmcadmensagemnf : public Form {
    Q_OBJECT
public:
    explicit frmcadmensagemnf(QWidget* parent = nullptr);

    QLineEdit* txtcdmsg;
    QPlainTextEdit* txtmsg;  // at most 200 characters
    QPushButton* Command1;   // "Salvar"
    QPushButton* Command2;   // "Novo Cadastro"
    db::Recordset Data1;
    fiscal::GradeFiscal* DBGrid1;

    void txtcdmsg_Change();
    void DBGrid1_DblClick();
    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    db::DatabasePtr db_;
};
