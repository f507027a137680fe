// "Gerador do XML em Lote para integração": GNRE guides of interstate sales to final consumers.
// The clerk names an authorised invoice, the window computes the guide from the recipient
// state's rate and "Incluir" stores it in the current batch; "Gerar XML do Lote" writes the
// batch file for the GNRE portal, and the waiting-batches grid records the portal's protocol.
// Opened from EFD > "Emitir GNRE"; its menu opens the rates and the settings windows.
#pragma once

#include "fiscalfiles/gnre.h"
#include "platform/db.h"
#include "platform/forms.h"

#include <QDate>
#include <QString>
#include <QVariantList>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
namespace produtos {
class GradeLista;
}

class frmGNRE : public Form {
    Q_OBJECT
public:
    explicit frmGNRE(QWidget* parent = nullptr);
    ~frmGNRE() override;

    QLineEdit* txtSerie;    // "Serie / N.Fiscal No"
    QLineEdit* txtNF;
    QLineEdit* txtNmCli;    // "Destinatário"
    QLineEdit* txtCidade;   // "Municipio"
    QLineEdit* txtVrNF;     // "Vr NF"
    QLineEdit* txtAliq;     // "Aliq"
    QLineEdit* txtVrGuia;   // "Vr Guia"
    QComboBox* cboRec;      // "Receita"
    QLineEdit* txtRef;      // "Referência" MMYYYY
    QDateEdit* txtDTv;      // "Vencimento"
    QPushButton* Command1;  // "Incluir"
    QLineEdit* txtIdLote;   // "ID do Lote"
    QPushButton* Command3;  // "Novo Lote"
    QPushButton* Command2;  // "Gerar XML do Lote"
    QLabel* lblLote;        // caption of DBGrid2: the batch summary
    produtos::GradeLista* DBGrid2;  // the open batch
    produtos::GradeLista* DBGrid1;  // "LOTES PENDENTE DE CONFIRMAÇÃO DE ENVIO"
    QLabel* Label11;
    QAction* gnrealiq;   // "Tabela Aliquota"
    QAction* gnreparam;  // "Parametros"
    QAction* gnreurl;    // "Acessar URL"

    void txtNF_LostFocus();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void DBGrid1_DblClick();
    void DBGrid2_DblClick();
    void gnrealiq_Click();
    void gnreparam_Click();
    void gnreurl_Click();
    void MostraResumoLote();

    // The settings read when the window opened.
    QString PastaLote() const { return pasta_; }
    QString UrlPortal() const { return url_; }

protected:
    void Form_Load() override;

private:
    // The open-batch grid: every open guide, or those of one batch.
    void mostraLote(const QString& idLote);
    void reabreLote(const QString& idLote);
    void confirmaTransmissao(const QString& idLote);
    void limpaCampos();
    // The authorised archive of the invoice found (<key>-procNFe.xml in its month folder).
    QString ArquivoAutorizado() const;

    // The invoice of the last successful lookup.
    struct Nota {
        bool achada = false;
        QString serie, nf, chave, uf, municipio, documento, nome, cidade, ie;
        QDate emissao;
    };
    Nota nota_;
    db::DatabasePtr db_;
    db::Recordset Data2;  // open guides
    db::Recordset Data3;  // batches waiting for the protocol
    QString consultaData2_;
    QVariantList parametrosData2_;
    QString pasta_, url_;
};
