// "MDF-e Emissão": the entry of one cargo manifest, named by the series and number in txtSerie
// and txtCtenr. Opened for a new manifest (Var.NovoManifesto "S": the next number is reserved
// on loading) or for an open one ("N": its opener writes the series and number into the two
// boxes, or leaves them in SerieDocumento and NumeroDocumento). Leaving the number box loads
// what is stored under the pair; route states, drivers and documents are written the moment
// they are added, the header by "Salvar". An authorised or cancelled manifest is not changed.
#pragma once

#include "platform/forms.h"
#include "transport/grade_filhos.h"

#include <QString>
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmMDF_EMSS : public Form {
    Q_OBJECT
public:
    explicit frmMDF_EMSS(QWidget* parent = nullptr);
    ~frmMDF_EMSS() override;

    // Identification.
    QLineEdit* txtSerie;
    QLineEdit* txtCtenr;
    QDateEdit* txtdte;
    QDateEdit* txtDTv;
    QLineEdit* txthrv;
    QLineEdit* txtchave;
    // Document to add.
    QLineEdit* txtSerCte;
    QLineEdit* txtNRcte;
    QLineEdit* txtchavecte;
    QPushButton* Command6;  // "Incluir"
    // Carrier and contract.
    QLineEdit* txtrntrc;
    QLineEdit* txtCnpjCont;
    QComboBox* cboTpEmit;
    QComboBox* CboTpTransp;
    // Places.
    QPushButton* Command8;  // "Local Carregamento"
    QLineEdit* txtnmcidcarr;
    QLineEdit* txtufcarr;
    QPushButton* Command9;  // "Local Descarga"
    QLineEdit* txtnmciddesc;
    QLineEdit* txtufdesc;
    // Route.
    QComboBox* txtUfPerc;
    QPushButton* Command2;  // "Incluir"
    // Cargo totals.
    QLineEdit* txtvrcarga;
    QLineEdit* txtpeso;
    QComboBox* txtUn;
    // Drivers.
    QLineEdit* txtcpfMot;
    QLineEdit* txtNmMot;
    QPushButton* Command5;  // "Incluir"
    // Vehicle and trailer.
    QLineEdit* txtPlaca;
    QLineEdit* txtUFPlaca;
    QLineEdit* txtara;
    QComboBox* txtpcarr;
    QComboBox* txtprod;
    QLineEdit* txtplacar;
    QLineEdit* txtufplacar;
    QLineEdit* txtarar;
    QLineEdit* txtcapkgr;
    QComboBox* txtpcarrr;
    QPushButton* Command7;  // "Informar Proprietário"
    // Toll voucher.
    QGroupBox* Frame1;
    QLineEdit* txtCnpjFVP;
    QLineEdit* txtCnpjPVP;
    QComboBox* cboTpVP;
    QLineEdit* txtnCompraVP;
    QLineEdit* txtValorVP;
    QComboBox* cboCBVeic;
    // Insurance.
    QComboBox* cboRespSeg;
    QLineEdit* txtCnpjResp;
    QLineEdit* txtCnpjSeg;
    QLineEdit* txtnmseg;
    QLineEdit* txtNoAp;
    QLineEdit* txtnoav;
    QPlainTextEdit* txtObs;
    // Predominant product.
    QGroupBox* Frame2;
    QComboBox* cboTpCarga;
    QLineEdit* txtCbar;
    QLineEdit* txtDsPro;
    QLineEdit* txtncm;
    QLineEdit* txtCEPCarreg;
    QLineEdit* txtCEPDesc;
    // Grids of the child rows.
    produtos::GradeLista* DBGrid1;  // route
    produtos::GradeLista* DBGrid2;  // documents
    produtos::GradeLista* DBGrid3;  // drivers
    produtos::GradeLista* DBGrid4;  // vehicle owners
    // Actions.
    QPushButton* Command1;  // "Salvar"
    QPushButton* Command3;  // "Visualizar"
    QPushButton* Command4;  // "Transmitir"
    QPushButton* cmdPagamento;  // "Pagamento do Frete"

    void FechaTela();
    void cboRespSeg_Click();
    void Command1_Click();
    // The refusal of a save on a manifest no longer changeable (authorised, cancelled, waiting),
    // naming why.
    void RecusaSomenteLeitura(const QString& motivo);
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void cmdPagamento_Click();
    void DBGrid1_DblClick();
    void DBGrid2_DblClick();
    void DBGrid3_DblClick();
    void txtObs_LostFocus();
    void txtCtenr_LostFocus();
    void txtNRcte_Change();

    // Asks the series and reserves the next number in MdfCtrl. False when it could not be
    // written (told to the clerk).
    bool ProximoNumeroMdf();
    // Builds the access key into txtchave. False, with the reason told, when the company's
    // state code or CNPJ, the series or the number cannot make a key.
    bool GeraChaveMdf();
    void TotalizaDocumentos(const QVariantMap* gravado = nullptr);

protected:
    void Form_Load() override;

private:
    // Before the transmission: asks for the CIOT and who generated it when the authority refuses
    // the manifest without them on its day, and keeps them for the request. False: nothing is sent.
    bool PedeCiot();
    void montaTela();
    void conecta();
    // The header controls from the stored row, or as for a new manifest.
    void mostraCabecalho(const QVariantMap& c);
    void cabecalhoNovo();
    // The header columns the save writes, from the controls.
    QVariantMap colunasCabecalho() const;
    // False, with the reason told, when no child row may be written under the pair.
    bool alteravel(const QString& serie, const QString& numero);
    // The pair in the boxes.
    QString serie() const;
    QString numero() const;
    // The places of a municipality picked in the picker; false when none was picked.
    bool escolheMunicipio(bool descarga);
    // Asks a number until the answer is one.
    static double perguntaNumero(const QString& prompt, const QString& titulo, const QString& padrao = {});

    std::unique_ptr<mdfe::GradeFilhos> Data4, Data7, Data8, Data9;
    // The invoice the last lookup found (series and number), for its value and weight.
    struct NotaAchada {
        QString serie, nfnr, chave;
    };
    std::optional<NotaAchada> nota_;
};
