// Removal of inactive clients: lists the clients without invoices and deletes the ones the
// clerk selects and confirms.
#pragma once

#include "platform/forms.h"

class QLabel;
class QListWidget;
class QPushButton;

class frmcadcliexcluir : public Form {
    Q_OBJECT
public:
    explicit frmcadcliexcluir(QWidget* parent = nullptr);

    QLabel* Label1;
    QListWidget* List1;      // the row text; the whole client code in Qt::UserRole
    QPushButton* Command1;   // "Confirma a Exclusão dos Selecionados"

    void Command1_Click();

protected:
    void Form_Load() override;
};
