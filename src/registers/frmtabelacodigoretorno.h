// The authority's return codes (tabcodret): the table the emission monitor reads to show an
// answer in words, refreshed from a text file (code in characters 1 to 3, text from character
// 5 to 104) or edited by hand in the grid.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QString>

class QPushButton;

namespace fiscal {
class GradeFiscal;

struct ResultadoCodRet {
    bool ok = false;
    int incluidos = 0;
    int alterados = 0;
    QString erro;
};

// Adds or replaces one row per line of the file (a code listed twice keeps its last text);
// codes the file does not list keep their rows. Blank lines are skipped. All or nothing.
ResultadoCodRet AtualizaCodigosRetorno(const db::DatabasePtr& banco, const QString& arquivo);
}  // namespace fiscal

class frmtabelacodigoretorno : public Form {
    Q_OBJECT
public:
    explicit frmtabelacodigoretorno(QWidget* parent = nullptr);

    QPushButton* Command1;  // "Atualizar"
    QPushButton* Command3;  // "Atualização Manual"
    QPushButton* Command2;  // "Fechar"
    db::Recordset Data1;
    fiscal::GradeFiscal* DBGrid1;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    bool gravaLinhaGrade(int linha, qint64* novaChave);
    void releTabela();
    db::DatabasePtr db_;
};
