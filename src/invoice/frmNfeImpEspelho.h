// "Importa Espelho de NFe de Importação": copies an import invoice's mirror XML into the
// invoice open in the invoice window (header, first item, import declaration).
#pragma once

#include "invoice/espelho_xml.h"
#include "platform/forms.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class frmNfeImpEspelho : public Form {
    Q_OBJECT
public:
    explicit frmNfeImpEspelho(QWidget* parent = nullptr);

    QPushButton* Command1;  // "Selecionar Arquivo XML"
    QPushButton* Command2;  // "SAIR"
    QLineEdit* txtSerie;
    QLineEdit* txtNF;
    QLineEdit* txtASP;
    QListWidget* List1[4];  // 0 recipient, 1 additional information, 2 transport, 3 item
    QListWidget* List2;     // sub-group

    QString Serie, Numero, Arquivo;
    espelho::LeitorEspelho Leitor;

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;

private:
    void mostraListas();
};
