// "Carta de Correção Eletrônica (CCE)": correction letters of an issued NF-e. The clerk names
// the invoice by series and number, sees the invoice and its letters, writes the correction
// and sends it through the signing monitor; a letter can be printed as a PDF and mailed.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QDate>
#include <QString>

class ListaArquivos;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
namespace produtos {
class GradeLista;
}

class frmcartacorr : public Form {
    Q_OBJECT
public:
    explicit frmcartacorr(QWidget* parent = nullptr);
    ~frmcartacorr() override;

    QLineEdit* txtSerie;        // "Serie"
    QLineEdit* txtNF;           // "NF No"
    QLineEdit* txtnrev;         // "No Evento"
    QLineEdit* txtdtev;         // "Data"
    QLineEdit* txthrev;         // "Hora"
    QPlainTextEdit* txtexto;    // "Texto de Correção"
    QPushButton* Command1;      // "Salvar e Transmitir"
    QPushButton* Command2;      // "Fechar"
    QPushButton* Command3;      // "Reimprimir Carta"
    QPushButton* Command4;      // "Enviar Por E-mail"
    QPushButton* Command6;      // "Emitir Uma Nova Carta"
    produtos::GradeLista* DBGrid1;  // the invoice found
    produtos::GradeLista* DBGrid2;  // "Cartas Já Emitidas Para a NF Informada"
    QLabel* Label7;             // conditions of use
    QGroupBox* Frame1;          // "Transmissão da Carta de Correção"
    QListWidget* List1;         // progress and answer lines
    ListaArquivos* File1;       // the return folder
    QPushButton* Command5;      // "Imprmir Carta"
    QPushButton* Command7;      // "Fechar" of the panel

    // Set by the print, read by the print buttons and the mail.
    QString CaminhoEventoXml;
    QString CaminhoEventoPdf;
    QString PdfGerado = QStringLiteral("N");

    void txtNF_LostFocus();
    void txtexto_Change();
    void txtexto_LostFocus();
    void DBGrid2_RowColChange();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void ImprimeCce();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    void CarregaNota();
    void LeCartas();
    // The letter in transmission: recorded only when the authority registers it.
    struct Carta {
        QString chave, serie, nf, hora, texto;
        int nSeq = 0;
        QDate data;
    };
    void AguardaRetornoCce(const Carta& carta);
    // The authority answered that the sequence is registered already (573): the text to record
    // is the one it holds, which the status query lists.
    void cartaJaRegistrada(const Carta& carta, const QString& status);
    // The letter's answer read refuses it: its request is out no longer.
    void encerraPedido(const Carta& carta, const QString& desfecho);
    bool notaCarregada();
    QString chaveNota();
    QString serieNota() const;  // the typed series as the invoices store it
    QDate emissaoNota();  // first day of the NF-e's month (invalid without one)
    QString anoMesNota();  // month folder of the invoice's date
    int sequenciaAtual() const;  // nrev of the current row of the letters list

    db::DatabasePtr db_;
    db::Recordset Data1;  // the invoice
    db::Recordset Data2;  // its letters
    db::Recordset Data3;  // the issuing company
    bool preenchendo_ = false;  // the letters list is being filled: its row events are not the clerk's
    bool notaAberta_ = false;   // Data1 has been opened once
    bool esperando_ = false;    // waiting for the monitor's answer
};
