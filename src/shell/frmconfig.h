// The configuration screen: the shared settings files of the data folder, the printer port of
// this workstation, and the e-mail account (its password goes to segredos, never to the shared
// email.ini). Values loaded at start-up change only at the next start.
#pragma once

#include "platform/forms.h"

#include <QString>
#include <QStringList>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

class frmconfig : public Form {
    Q_OBJECT
public:
    explicit frmconfig(QWidget* parent = nullptr);

    // Geral
    QComboBox* cboAmbiente;        // ambiente.ini
    QComboBox* cboFormaOstrev;     // FormaOstrev.ini
    QComboBox* cboDadosExt;        // dadosext.ini
    QComboBox* cboHrVerao;         // HrVerao.ini
    QComboBox* cboPartilhaIcms;    // PartilhaICMS.ini
    QComboBox* cboCodCest;         // CodCEST.ini
    QComboBox* cboLeiMono;         // LeiMono.txt
    QComboBox* cboAcessControl;    // AcessControl.Ini
    QLineEdit* txtFunRural;        // pFunRural.txt
    // Nota fiscal
    QComboBox* cboLayoutNf;        // nf.ini, line 2
    QLineEdit* txtLinhasNf;        // nf.ini, line 1
    QComboBox* cboMonitor;         // monitor.ini
    QLineEdit* txtPortaLpt;        // porta.ini (program folder)
    // DANFE
    QComboBox* cboSisPrintDanfe;   // SisPrintDanfe.txt
    QPushButton* cmdConfigUniDanfe;
    QLineEdit* txtPastaPdf;        // pastapdf.txt
    QPushButton* cmdPastaPdf;
    // Pedidos
    QComboBox* cboImpPed;          // imped.ini
    QComboBox* cboFatPedChkCart;   // FatPedChkCart.txt
    QComboBox* cboImpEspecificas;  // ImpEspecificas.txt
    QLineEdit* txtBaseImpEspecificas;  // its line 2 (read-only; asked when option 1 is chosen)
    // E-mail (email.ini)
    QComboBox* cboTipoEmail;
    QLineEdit* txtEmail;
    QLineEdit* txtSenha;           // never shows a stored password; typing replaces it
    QLineEdit* txtSmtp;
    QLineEdit* txtPortaSmtp;
    QLineEdit* txtUsuarioSmtp;

    QPushButton* cmdSalvar;

    void cmdSalvar_Click();
    void cmdPastaPdf_Click();
    void cmdConfigUniDanfe_Click();
    // The user picked an option of cboImpEspecificas.
    void cboImpEspecificas_Click();

    // UniDANFE's program, as every part of the system starts it.
    static QString ProgramaUniDanfe();

protected:
    void Form_Load() override;

private:
    struct Opcao {
        QComboBox* cbo;
        QString arquivo;
        bool ultimaLinha;  // read back from the last line (else the first)
        bool soCodigo;     // the file holds the option's code alone
        int padrao;        // option shown when the file is missing or unknown
    };
    bool grava(const QString& caminho, const QStringList& linhas);

    std::vector<Opcao> opcoes_;
    QString senhaAntiga_;      // a password still held in clear by email.ini, moved on save
    bool senhaGuardada_ = false;
    int impEspecificasAnterior_ = 0;
};
