// "Dados Proprietário do Veículo": the owners of the vehicles of one manifest (SerieDocumento
// and NumeroDocumento, set by the opener) when an owner is not the issuer, each marked as owner
// of the traction vehicle or of the trailer. The owner saved last is given back in the shared
// owner values (DonoCpf ... DonoTipo). Opened by a transport document (doConhecimento), it
// writes nothing: the two kinds of document are numbered apart, so a CT-e and a manifest may
// share series and number, and the CT-e keeps the owner on its vehicle row.
#pragma once

#include "platform/forms.h"
#include "transport/grade_filhos.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

class frmCte_EMSS_Prop : public Form {
    Q_OBJECT
public:
    explicit frmCte_EMSS_Prop(QWidget* parent = nullptr);
    ~frmCte_EMSS_Prop() override;

    QLineEdit* txtcpf;
    QLineEdit* txtrg;
    QLineEdit* txtrntrc;
    QLineEdit* txtNome;
    QLineEdit* txtUF;
    QComboBox* Combo4;  // owner type
    QComboBox* Combo1;  // "Reboque", "Tração"
    produtos::GradeLista* DBGrid1;
    QPushButton* Command1;  // "Salvar"
    QPushButton* Command2;  // "Voltar"

    // Set by an opener whose document may no longer change (an authorised manifest): the
    // owners are shown, and neither added nor removed.
    QString somenteLeitura;  // why the document may not be changed ("" when it may)
    // Set by the CT-e before loading: the grid lists the owners of the CT-e's vehicles, and
    // "Salvar" gives the owner back and closes.
    bool doConhecimento = false;

    void Command1_Click();
    void Command2_Click();
    void DBGrid1_DblClick();

protected:
    void Form_Load() override;

private:
    // False, with the reason shown, when no owner may be written now.
    bool podeAlterar();
    static void DevolveDono(const mdfe::Proprietario& p);
    QString serie_, numero_;
    std::unique_ptr<mdfe::GradeFilhos> grade_;
};
