// Register of the NCM codes under the monophasic PIS/COFINS regime (NcmMono), the default
// CSTs and rates of such products (PisMono.txt) and their push into the products.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QStringList>
#include <optional>

class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace fiscal {
class GradeFiscal;
}

namespace ncmmono {

struct PisCofins {
    QString cstPis = QStringLiteral("04"), aliqPis = QStringLiteral("0");
    QString cstCofins = QStringLiteral("04"), aliqCofins = QStringLiteral("0");
};

// The last line of PisMono.txt in the data folder; the defaults when the file is missing.
PisCofins LePisMono();
// One line, the four values trimmed and joined by "|".
bool GravaPisMono(const PisCofins& v);

// The code of a line: digits, dots allowed between them ("2710.12.59"), 2 to 8 digits once
// the dots are dropped; blanks around are ignored. nullopt for anything else.
std::optional<QString> CodigoNcm(const QString& linha);
// The codes of a file, one a line, as CodigoNcm gives them; blank lines and repeated codes
// left out (*repetidos counts the repeats). nullopt, with *erro naming the file and the line,
// when the file cannot be read or a line that is not blank holds no code.
std::optional<QStringList> LeCodigos(const QString& caminho, int* repetidos = nullptr, QString* erro = nullptr);

}  // namespace ncmmono

class frmCadNCMono : public Form {
    Q_OBJECT
public:
    explicit frmCadNCMono(QWidget* parent = nullptr);

    QLineEdit* txtncm;
    QPushButton* Command1;  // Salvar NCM
    QLineEdit* txtcstpis;
    QLineEdit* txtAliqPis;
    QLineEdit* txtcstcf;
    QLineEdit* txtAliqCF;
    QPushButton* Command5;  // Salvar PIS/Cofins
    QPushButton* Command2;  // Excluir NCM
    QPushButton* Command3;  // Importar TXT
    QPushButton* Command4;  // Atualizar Cadastro
    QGroupBox* Frame1;
    fiscal::GradeFiscal* DBGrid1;
    QProgressBar* barra;
    db::Recordset Data1;

    void txtncm_LostFocus();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void reabreLista();
    void aoMudarLinha(int linha);
    void ocupado(bool sim);
    db::DatabasePtr db_;
    qint64 atual_ = -1;  // rowid of the list's current row
    bool ocupado_ = false;
};
