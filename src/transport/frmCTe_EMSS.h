// "CT-e": one transport document entered and handed over for issue. The header (series,
// number, date, service type, CFOP, nature, key, finality) and four tabs: the places and the
// parties, the services and taxes with the cargo, the NF-e keys with the road data, driver and
// vehicles, and the instalments with the complement keys, observations and the issue.
//
// The list window hands the series and number over in SerieDocumento and NumeroDocumento;
// leaving the number field loads the CT-e and enables the tabs.
#pragma once

#include <optional>

#include "platform/forms.h"
#include "transport/cte_entrada.h"
#include "transport/grade_filhos.h"

#include <QDate>
#include <memory>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class frmCTe_EMSS : public Form {
    Q_OBJECT
public:
    explicit frmCTe_EMSS(QWidget* parent = nullptr);
    ~frmCTe_EMSS() override;

    // Header.
    QLineEdit *txtSerie, *txtCtenr, *txtcfop, *txtNatOp, *txtchave;
    QDateEdit* txtdte;
    QComboBox *txtfpagto, *cboFinEms;
    QTabWidget* SSTab1;

    // "Remetente/Destinatário".
    QLineEdit *txtNmCidEms, *txtUFCidEMS, *txtNmCidIni, *txtUFCidINI, *txtNmCidFim, *txtUfCidFim;
    QLineEdit *txtcpfr, *txtrgr, *txtnmrem, *txtruarem, *txtnrrem, *txtcomplrem, *txtbairrorem, *txtceprem,
        *txtcidaderem, *txtufrem, *txtcdmunrem;
    QLineEdit *txtcfpd, *txtrgd, *txtnmdest, *txtruadest, *txtnrdest, *txtcompldest, *txtbairrodest, *txtcepdest,
        *txtcidadedest, *txtufdest, *txtcdmundest;
    QComboBox* cboReceb;
    QLineEdit *txtCpfReceb, *txtRGReceb, *txtNmReceb, *txtRuaReceb, *txtNrReceb, *txtComplReceb, *txtBairroReceb,
        *txtCepReceb, *txtCidadeReceb, *txtUFReceb, *txtIbgeReceb;
    QPushButton *Command20, *Command1, *Command2, *Command3, *Command4, *Command5, *Command6;

    // "Serviços e Impostos".
    QLineEdit *txtDsFrete, *txtVR, *txtTotal, *txtVrOut, *txtVRTotal, *txtcst, *txticms, *txtvricms;
    QComboBox* txtCobICMS;
    QPushButton *Command7, *Command8, *Command22;
    produtos::GradeLista* DBGrid1;
    QLineEdit *txtCpfToma, *txtRgToma, *txtNmToma, *txtRuaToma, *txtNrToma, *txtComplToma, *txtBairroToma,
        *txtCepToma, *txtCidadeToma, *txtUfToma, *txtCdMunToma;
    QLineEdit *txtvCARGA, *txtDsPro, *txtDSUn, *txtQtde;
    QComboBox *Combo1, *Combo2;
    QPushButton *Command9, *Command21, *Command19;
    produtos::GradeLista* DBGrid2;

    // "Informações da Carga".
    QLineEdit *txtchavenfe, *txtdtentr;
    QPushButton* Command10;
    produtos::GradeLista* DBGrid3;
    QComboBox *txtnmresp, *txtlot;
    QLineEdit *txtnmseg, *txtnrap, *txtnoav, *txtvrav, *txtrntrc_emit, *txtdtfrete, *txtciot;
    QPushButton* Command11;
    QLineEdit *txtcpfMot, *txtNmMot;
    QPushButton* Command12;
    QLineEdit *txtIDVeiculo, *txtPlaca, *txtUFPlaca, *txtRenavam, *txtara, *txtcapkg, *txtcapm;
    QComboBox *txtprod, *txtpcarr, *txtpveic, *txtpropr, *Combo5;
    QPushButton *Command13, *Command14;
    produtos::GradeLista* DBGrid4;

    // "Cobrança".
    produtos::GradeLista* DBGrid7;
    QPushButton* Command23;
    QLineEdit* txtObs;
    QGroupBox* frmCTeCompl;
    QLineEdit* txtChaveCteCompl;
    QPushButton* Command18;
    produtos::GradeLista* DBGrid6;
    QLineEdit* txtfp;
    QPushButton* Command15;
    produtos::GradeLista* DBGrid5;
    QPushButton *Command17, *Command16;
    QLabel* Label34;

    QString CidadeEmpresa, UFEmpresa;
    QString ChaveValida;

    // Header and window.
    void txtCtenr_LostFocus();
    bool Carregado() const;
    // Grid deletions (double-click).
    void DBGrid1_DblClick();
    void DBGrid2_DblClick();
    void DBGrid3_DblClick();
    void DBGrid4_DblClick();
    void DBGrid5_DblClick();
    void DBGrid6_DblClick();
    void DBGrid7_DblClick();

    // Places and parties.
    void txtcpfr_Change();
    void txtcfpd_Change();
    void txtCpfReceb_Change();
    void txtCpfToma_Change();
    void txtcpfMot_Change();
    void cboFinEms_Click();
    void cboReceb_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    bool MontaChaveAcesso();

    // Services and taxes, cargo.
    void txtVR_LostFocus();
    void Command7_Click();
    void CalculaTotaisFrete();
    // "Cobr.ICMS" asks for the tax on top and the CST charges it.
    bool cobraIcmsPorFora() const;
    void txticms_LostFocus();
    void Command8_Click();
    // The totals recomputed from the components and "Out.Desp." as the tab shows them, and saved
    // with the ICMS (and the columns mais); false (told) when "Out.Desp." is no amount or the save
    // fails. "F8 Salvar" and "F12 Encerrar" both save through it.
    bool GravaTotaisDoFrete(const QVariantMap& mais = {});
    // "Out.Desp." empty or an amount; otherwise told, with its tab shown and the box focused.
    bool TotaisDoFreteValidos();
    void Command20_Click();
    void Command22_Click();
    void txtvCARGA_LostFocus();
    void Command9_Click();

    // Keys carried, road data, vehicles.
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Command14_Click();
    // The keys also carried by another CT-e, each confirmed by the clerk; false on a No.
    bool ConfereChavesEmOutrosCte();

    // Instalments, complement, issue.
    void Command15_Click();
    void Command18_Click();
    void txtObs_LostFocus();
    void Command17_Click();
    void Command16_Click();
    // After the issue window: marks the CT-e authorised and closes, or tells the failure.
    void ResultadoEmissao();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    void montaCabecalho(QWidget* raiz);
    QWidget* montaPartes();
    QWidget* montaServicos();
    QWidget* montaCarga();
    QWidget* montaCobranca();
    void preencheDoRegistro(const cte::Parte* p, const std::vector<QLineEdit*>& campos);
    void buscaParte(QLineEdit* documento, const std::vector<QLineEdit*>& campos, bool limpa);
    void escolheParte(QLineEdit* documento);
    void escolheLocal(QLineEdit* nome, QLineEdit* uf);
    void carregaCte();
    void limpaCte();
    void vinculaGrades();
    // A grid's current row removed after the question (empty: none asked).
    bool removeLinha(mdfe::GradeFilhos& grade, const QString& pergunta);
    // Told and true when the stored CT-e may no longer be changed nor sent (authorised, cancelled,
    // waiting for the monitor), read afresh: a window left open never writes over an outcome
    // recorded meanwhile.
    bool cteFechado();
    QString serie() const;
    QString numero() const;
    db::DatabasePtr dados() const;
    double valor(const QLineEdit* campo) const;
    // The value columns of the tab ("Vr.Total", "Out.Desp.", CST, base, rate, ICMS value computed).
    QVariantMap colunasDoFrete();
    bool outrasDespesasValidas();

    std::unique_ptr<mdfe::GradeFilhos> grade1_, grade2_, grade3_, grade4_, grade5_, grade6_, grade7_;
    bool carregando_ = false;
    // The ICMS charged on top that leaving the rate put into "Out.Desp." (none once a CT-e is
    // opened): while the box still holds it, it follows the subtotal.
    std::optional<double> icmsPorFora_;
};
