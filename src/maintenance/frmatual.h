// "Atualizar Concetrador": downloads one file from the update server at the clerk's command
// and closes. The mode comes in Var.RetornoBusca, set by the opener:
//   "ACBR"  the PDF generator's installer ACBRPlus1.exe (program folder), started once it
//           matches the digest the server publishes beside it;
//   "NCM"   the valid NCM list, NcmValidos.TXT in the data folder;
//   "IBPT"  the IBPT table, TabelaIbpt.csv in the program folder, which the IBPT window
//           imports once this window has closed.
// Any other word leaves the button without effect.
#pragma once

#include "maintenance/motor_download.h"
#include "platform/forms.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

class frmatual : public Form {
    Q_OBJECT
public:
    explicit frmatual(QWidget* parent = nullptr);

    QPushButton* Command1;  // starts the download
    QPushButton* Command2;  // "Sair"
    QGroupBox* Frame1;      // "Aguarde....", shown while downloading
    QProgressBar* ProgressBar;
    QLabel* lblpercentual;

    void Command1_Click();
    void Command2_Click();

    // Where a mode's file goes; "" for a word that is no mode.
    static QString Destino(const QString& modo);

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    MotorDownload motor_;
    QString recusa_;
    bool baixando_ = false;
    bool abandonado_ = false;
};
