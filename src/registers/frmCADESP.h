// The web window: shows the tax authority's page whose address the opener put into
// Var.EnderecoWeb. The page opens in the desktop's browser (no web engine is built in); the
// window names the address, can open it again, and closes with "Fechar".
#pragma once

#include "platform/forms.h"

#include <QString>

class QLabel;
class QPushButton;

class frmCADESP : public Form {
    Q_OBJECT
public:
    explicit frmCADESP(QWidget* parent = nullptr);

    QLabel* WB;             // the address, as a link that opens it again
    QPushButton* Command1;  // "Fechar"

    void Command1_Click();
    // Opens the address in the browser; false when it is no web address or could not be opened.
    bool Navega(const QString& endereco);

protected:
    void Form_Load() override;
};
