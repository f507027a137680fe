// "NFe - Denegadas": the denied NF-e the signing monitor files under its sent folder (one
// sub-folder per month); one can be shown as a DANFE PDF made by the command-file monitor, and
// all the listed files handed to the e-mail window.
#pragma once

#include "platform/forms.h"
#include "platform/listas.h"

#include <QListWidget>
#include <QString>

class QLabel;
class QPushButton;

class frmnfedenegada : public Form {
    Q_OBJECT
public:
    explicit frmnfedenegada(QWidget* parent = nullptr);

    ListaPastas* Dir1;
    ListaArquivos* File1;   // "*.xml" of Dir1's folder
    QPushButton* Command1;  // "Vizualizar NF"
    QPushButton* Command2;  // "Enviar Por Email (Todas)"
    QLabel* Label1;         // progress message

    void Dir1_Change();
    void File1_DblClick();
    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;

private:
    QString pastaMostrada_;  // the folder whose names File1 shows, as the owner lists them
    void devolveControles();
};
