// "Manutenção Preventiva na Base de Dados": checks, backs up into bkp and compacts every
// database file of the data folder (manutencao_banco.h), after the user confirms that the
// system is closed on the other workstations.
#pragma once

#include "platform/forms.h"

class ListaArquivos;
class QLabel;
class QProgressBar;
class QPushButton;

class frmntbase : public Form {
    Q_OBJECT
public:
    explicit frmntbase(QWidget* parent = nullptr);

    QLabel* Label1;        // "Bases de Dados"
    ListaArquivos* File1;  // the data folder's *.mdb
    QProgressBar* pb;
    QLabel* Label2;        // the database being processed
    QPushButton* Command2; // "Clique Aqui Para Iniciar"
    QPushButton* Command1; // "Cancelar"

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override { cancel = executando_; }

private:
    bool executando_ = false;
};
