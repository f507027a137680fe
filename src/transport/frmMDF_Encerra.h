// "MDF-e Encerramento": closes an authorised manifest at the authority (event 110112) through
// the signing monitor, for the manifest named by SerieDocumento and NumeroDocumento or for a
// manifest of another issuer whose key the opener leaves with mdfe::DeixaChave. "SOLICITAR"
// sends the request and waits for the answer; "CONFIRMAR" records the closing once the
// monitor has filed the registered event, and otherwise offers to send again, to recover the
// request through the monitor's validation and a status query, or to leave. A poll tells the
// clerk as soon as the closing is on file. Another issuer's manifest has no row here: nothing
// is recorded for it.
#pragma once

#include "platform/forms.h"
#include "transport/estado_mdfe.h"

#include <QDate>
#include <QString>

class ListaArquivos;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
namespace produtos {
class GradeLista;
}

class frmMDF_Encerra : public Form {
    Q_OBJECT
public:
    explicit frmMDF_Encerra(QWidget* parent = nullptr);
    ~frmMDF_Encerra() override;

    QLineEdit* txtchave;    // "Chave"
    QLineEdit* txtSerie;    // "Serie"
    QLineEdit* txtCtenr;    // "Numero"
    QLineEdit* txtnProt;    // "Protocolo No"
    QLineEdit* txtdtEnc;    // "Data Encerramento"
    QLineEdit* txthrEnc;    // time of loading
    QPushButton* Command1;  // "SOLICITAR"
    QPushButton* Command2;  // "VOLTAR"
    QPushButton* Command3;  // "CONFIRMAR"; the seconds left while waiting
    QListWidget* List1;
    ListaArquivos* File1;
    produtos::GradeLista* DBGrid1;
    QTimer* Timer2;  // archive poll, every three seconds

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Timer2_Timer();

    bool Aguardando() const { return aguardando_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void carregaManifesto();
    void pedido();
    void confirma();
    void RecuperaXmlEncerramento();
    // The key the confirmation and the recovery work on: the manifest row's, or the typed one.
    QString chaveDoManifesto() const;
    QDate dataEncerramento() const;
    // Buttons after a step that ends without an answer: leave or confirm, no new request.
    void voltaOuConfirma();

    bool temLinha_ = false;   // the manifest has its row in mdf (own manifest)
    QString serie_, numero_, chaveLinha_;
    QDate dte_;
    bool ocupado_ = false;    // a request step runs: the poll waits
    bool aguardando_ = false; // the wait for the monitor runs: the window stays
    bool aceito_ = false;     // the authority registered the closing
    bool registrado_ = false; // the closing is recorded in mdf
    bool semDia_ = false;     // the last recording found the answer stating no day of the registration
    std::optional<transporte::EventoLido> evento_;  // the registered closing, as the authority answered
    transporte::Gravacao registraEncerramento();
    bool gravaAceito();  // whether the closing is kept (or has nothing to keep)
    // The registered closing of this key in the file or answer given, kept in evento_.
    bool aceita(const std::optional<transporte::EventoLido>& evento);
};
