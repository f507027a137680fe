// One-off step that adds the PIS and COFINS CST columns to produtos and nf_corpo and fills
// them from each row's PIS and COFINS figures.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

class QPushButton;

namespace fiscal {
class GradeFiscal;
}

namespace cstpis {

// Whether the table has the column (compared without case).
bool TemColuna(const db::DatabasePtr& banco, const QString& tabela, const QString& coluna);

// Adds CstPis and CstCf where missing, each on its own, and fills only the columns it added:
// 6 where the row's pis (cofins) is zero, otherwise 1 (also when empty). Columns that
// were there keep the values the clerk gave them. One transaction. The columns added.
QStringList CriaColunas(const db::DatabasePtr& banco);

}  // namespace cstpis

class frmcriacstpis : public Form {
    Q_OBJECT
public:
    explicit frmcriacstpis(QWidget* parent = nullptr);

    QPushButton* Command1;
    fiscal::GradeFiscal* DBGrid1;
    fiscal::GradeFiscal* DBGrid2;
    db::Recordset Data1;
    db::Recordset Data2;

    void Command1_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    // Opens both lists; false when a table lacks its CST column.
    bool abreListas();
    db::DatabasePtr db_;
};
