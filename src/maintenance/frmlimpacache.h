// "Cache do sistema": shows and empties the monitor's return folder, the in-processing folder
// of its sent folder and its folder of files with errors. Only the files listed when the lists
// were last read are deleted; what the monitor writes afterwards stays.
#pragma once

#include "platform/forms.h"

class ListaArquivos;
class QLabel;
class QPushButton;

class frmlimpacache : public Form {
    Q_OBJECT
public:
    explicit frmlimpacache(QWidget* parent = nullptr);

    ListaArquivos* File1;  // the return folder
    ListaArquivos* File2;  // the sent folder's "emprocessamento"
    ListaArquivos* File3;  // the error folder, or the program folder's *.ooo
    QLabel* lblretorno;
    QLabel* lblvalido;
    QLabel* lblerro;
    QPushButton* Command1;  // "Limpar"
    QPushButton* Command2;  // "Sair"

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
};
