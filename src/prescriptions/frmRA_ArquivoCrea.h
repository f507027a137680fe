// The CREA-SP ART file of a period, written into the data folder for the user to hand to the
// regional engineering council and shown line by line once written; or the technician's PDF
// extract of the prescriptions printed under one ART number in the period.
#pragma once

#include "platform/forms.h"

class QDateEdit;
class QListWidget;
class QPushButton;

class frmRA_ArquivoCrea : public Form {
    Q_OBJECT
public:
    explicit frmRA_ArquivoCrea(QWidget* parent = nullptr);

    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QPushButton* Command1;  // Gerar Arquivo
    QListWidget* List1;
    QPushButton* cmd2;  // status line

    void Command1_Click();

protected:
    void Form_Load() override;

private:
    void GeraArquivoCrea();
    void GeraExtratoTecnico();
};
