// "Backup no pen-drive": packs the folder that contains the data folder into one dated zip
// archive in a folder the user picks, usually on a removable drive or on a drive of the
// remote-desktop client. Opened by F4 and the toolbar's backup button.
#pragma once

#include "platform/forms.h"

class ListaDrives;
class ListaPastas;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class frmbackupendrive : public Form {
    Q_OBJECT
public:
    explicit frmbackupendrive(QWidget* parent = nullptr);

    QLabel* Label2;        // "Destino"
    ListaDrives* Drive1;   // destination drive
    ListaPastas* Dir1;     // destination: the folder open in it
    QLabel* lblDestino;    // the path of that folder
    QLabel* Label1;        // "Origem"
    ListaPastas* Dir2;     // the data folder, shown and not changeable
    QPushButton* Command1; // "Conectar Cliente TS"
    QPushButton* Command3; // "Iniciar Backup"
    QLabel* lblprogresso;
    QLineEdit* txtorigem;  // hidden: source folder of the run
    QLineEdit* txtzip;     // hidden: progress records of the zip wrapper

    void Drive1_Change();
    void Command1_Click();
    void Command3_Click();
    void txtzip_Change();

    bool executando() const { return executando_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    bool abreDestino(const QString& pasta);
    void bloqueia(bool emExecucao);
    bool executando_ = false;
};
