// ICMS rates by state (Icms_Partilha): the internal rate and the interstate rate of each state,
// changed in place in the grid and written when the grid leaves the row.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

namespace fiscal {
class GradeFiscal;
}

class frmcadicmsestado : public Form {
    Q_OBJECT
public:
    explicit frmcadicmsestado(QWidget* parent = nullptr);

    db::Recordset Data1;
    fiscal::GradeFiscal* DBGrid1;

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    bool gravaLinhaGrade(int linha);
    db::DatabasePtr db_;
};
