// Writes the item load file of the shop scales (TXITENS.TXT) for the chosen scale model into
// the folder named in PathTXItens.txt of the data folder.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

class QComboBox;
class QLabel;
class QPushButton;

class frmgeratxtcarga : public Form {
    Q_OBJECT
public:
    explicit frmgeratxtcarga(QWidget* parent = nullptr);

    QComboBox* txtdisp;
    produtos::GradeLista* DBGrid1;
    QLabel* Label1;
    QPushButton* Command1;  // Gerar TXT
    db::Recordset Data1;

    void txtdisp_Click();
    void Command1_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    db::DatabasePtr db_;
};
