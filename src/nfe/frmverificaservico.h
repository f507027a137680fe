// "Consulta Status do Serviço": asks, through the signing monitor, whether the authority's NF-e
// service for the issuer's state is in operation, and shows the code with its text.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

class QListWidget;
class QPushButton;

class frmverificaservico : public Form {
    Q_OBJECT
public:
    explicit frmverificaservico(QWidget* parent = nullptr);

    QPushButton* Command1;  // "Consultar"
    QPushButton* Command2;  // "Fechar"
    QListWidget* List1;     // never cleared while the window is open

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    db::DatabasePtr db_;
    bool esperando_ = false;
};
