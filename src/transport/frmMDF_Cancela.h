// "MDF-e - Cancelamento": cancels the authorised manifest named by SerieDocumento and
// NumeroDocumento. "SOLICITAR" sends the cancellation event (110111) with the typed protocol
// and justification to the signing monitor and waits for its answer; "CONFIRMAR" marks the
// manifest cancelled once the monitor has filed the registered event. Opened by the history
// window, which reloads its rows when it closes.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "transport/estado_mdfe.h"

#include <QDate>
#include <QString>

class ListaArquivos;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace produtos {
class GradeLista;
}

class frmMDF_Cancela : public Form {
    Q_OBJECT
public:
    explicit frmMDF_Cancela(QWidget* parent = nullptr);
    ~frmMDF_Cancela() override;

    QLineEdit* txtchave;    // "Chave" (from mdf)
    QLineEdit* txtSerie;    // "Serie"
    QLineEdit* txtCtenr;    // "Numero"
    QLineEdit* txtnProt;    // "Protocolo No"
    QLineEdit* txtMotivo;   // "Motivo do cancelamento"
    QPushButton* Command1;  // "SOLICITAR"
    QPushButton* Command2;  // "VOLTAR"
    QPushButton* Command3;  // "CONFIRMAR"; the seconds left while waiting
    QListWidget* List1;     // progress, answer and error lines
    ListaArquivos* File1;   // the return folder, then the archived event watched for
    produtos::GradeLista* DBGrid1;  // the manifest's row

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // True while the window waits for the monitor.
    bool Aguardando() const { return aguardando_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    QByteArray resposta_;  // the authority's answer to this window's request
    void carregaManifesto();
    void verificaCancelado();
    // The answer (or the archive) arrived: the buttons and lines of the end of a request.
    // Whether what the answer registers is kept (nothing to keep for a refusal).
    bool fimDoPedido(const QString& codigo, const QString& mensagem);
    bool arquivado() const;

    QString arquivoMes_;  // the archived event in the month folder of the request day
    QDate dte_;           // the manifest's issue date
    bool aguardando_ = false;
    bool registrado_ = false;  // the cancellation is recorded in mdf
    bool semDia_ = false;      // the last recording found the answer stating no day of the registration
    transporte::Gravacao registraCancelamento();
};
