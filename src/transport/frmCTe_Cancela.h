// "Cancelamnto do CTe": cancels the authorised transport document named by SerieDocumento and
// NumeroDocumento. "SOLICITAR" sends the cancellation event (110111) to the signing monitor and
// waits for its answer; "CONFIRMAR" records the cancellation once the monitor has filed the
// registered event; "Confirmar Cancelamento do CTe" settles a cancellation whose event was not
// filed by writing the request to the monitor's in-processing folder and running the status
// query. Opened by the list window's "Cancelar CTe", which reloads its rows when it closes.
#pragma once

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

class frmCTe_Cancela : public Form {
    Q_OBJECT
public:
    explicit frmCTe_Cancela(QWidget* parent = nullptr);
    ~frmCTe_Cancela() override;

    QLineEdit* txtchave;    // "Chave"
    QLineEdit* txtSerie;    // "Serie"
    QLineEdit* txtCtenr;    // "Numero"
    QLineEdit* txtnProt;    // "Protocolo No"
    QLineEdit* txtMotivo;   // "Motivo do cancelamento"
    QPushButton* Command1;  // "SOLICITAR"
    QPushButton* Command2;  // "VOLTAR"
    QPushButton* Command3;  // "CONFIRMAR"; the seconds left while waiting
    QPushButton* Command4;  // "Confirmar Cancelamento do CTe"
    QListWidget* List1;     // progress, answer and error lines
    ListaArquivos* File1;   // the return folder, then the filed event watched for
    produtos::GradeLista* DBGrid1;  // the CT-e's row

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    // True while the window waits for the monitor.
    bool Aguardando() const { return aguardando_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void carregaConhecimento();
    // An answer that ends the cancellation's wait with no outcome (status; "" the monitor's error
    // report), told to the CT-e's owner.
    bool terminaEspera(const QString& chave, const QString& status);
    QByteArray pedido(QString* erro) const;
    // The filed event: in the month folder of the CT-e's date, or of today, where the monitor
    // files it when the CT-e is of an earlier month. Empty when neither holds it.
    void registraCancelamentoArquivado();
    QString cnpjEmpresa() const;
    QByteArray resposta_;  // the authority's answer to this window's request
    QString eventoArquivado() const;
    transporte::Gravacao registraCancelamento();
    bool gravaAceito();

    QDate dte_;
    bool aguardando_ = false;
    bool aceito_ = false;      // the authority registered this window's request
    bool registrado_ = false;  // the cancellation is recorded in cte
    bool semDia_ = false;      // the last recording found the answer stating no day of the registration
};
