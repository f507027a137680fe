// The cancellation window: loads an issued invoice by series and number, sends the NF-e
// cancellation event to the signing monitor and shows its answer, records the confirmed
// cancellation (stock back, invoice "C", a row in nf_cancelada), recovers a lost answer
// through the status query, prints the event copy and mails the event archive. Invoices of
// the printed model-1 layouts are cancelled on the clerk's word, with no request.
#pragma once

#include "invoice/controle_dados.h"
#include "platform/db.h"
#include "platform/forms.h"

#include <QString>

class ListaArquivos;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace produtos {
class GradeLista;
}

class frmnfcancela : public Form {
    Q_OBJECT
public:
    explicit frmnfcancela(QWidget* parent = nullptr);
    ~frmnfcancela() override;

    QLineEdit* txtSerie;    // "Serie"
    QLineEdit* txtnfnr;     // "N.F. No"
    QLineEdit* txtMotivo;   // "Justificativa do cancelamento"
    QLineEdit* txtnproc;    // "No Protocolo de Autorização"
    QLineEdit* txthr;       // "Hr Canc."
    QLineEdit* txthrm;
    QPushButton* Command9;  // "SOLICITAR CANCELAMENTO"
    QPushButton* Command6;  // "CONFIRMAR CANCELAMENTO"
    QPushButton* Command2;  // "RECUPERAR PROTOCOLO DE CANCELAMENTO"
    QPushButton* Command1;  // "Enviar XML de Cancelamento Por Email"
    QLineEdit* txtchave;    // "Chave de Acesso" (from the invoice; not typed)
    QDateEdit* txtdte;      // "Emissão"
    QLineEdit* txtCdCli;
    QLineEdit* txtNmCli;
    QLineEdit* txtcpfcli;
    QLineEdit* txtrgcli;
    QLineEdit* txtfonecli;
    QLineEdit* txtruacli;
    QLineEdit* txtnrcli;
    QLineEdit* txtbairrocli;
    QLineEdit* txtcepcli;
    QLineEdit* txtcidadecli;
    QLineEdit* txtufcli;
    produtos::GradeLista* DBGrid1;  // the invoice's items
    produtos::GradeLista* DBGrid2;  // its recorded cancellations
    QGroupBox* Frame2;              // the wait panel
    QListWidget* List1;             // progress and answer lines
    QLabel* lbltempo;               // seconds left of the current wait round
    ListaArquivos* File1;           // return-folder files of the key
    QTimer* Timer1;

    saida::ControleDados Data2;   // items of the invoice shown
    saida::ControleDados Data12;  // its nf_cancelada rows

    // Window values.
    QString LayoutNota;           // "00" NF-e, else a printed model-1 layout
    QString ConfirmacaoForcada;   // "S" after F5
    QString SituacaoNota;         // ok of the invoice found ("" when none is loaded)

    void txtnfnr_Change();
    void txtnfnr_LostFocus();
    void txtchave_Change();
    void Timer1_Timer();
    void Command9_Click();  // request (event 110111)
    void Command6_Click();  // confirmation
    void Command2_Click();  // recovery of a lost answer
    void Command1_Click();  // e-mail of the event archive
    void ImprimeCancelamento();

    // True while the window waits for the monitor's answer or the event copy.
    bool Aguardando() const { return aguardando_ > 0; }

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;
    void Form_Unload(bool& cancel) override;

private:
    void confirmacaoForcada();
    // What a wait or the hand-over read that two requests of the key could own: shown once.
    void mostraRespostasIncertas();
    // The answer read refuses the cancellation (or the monitor reported an error): its request
    // is out no longer.
    void encerraPedido(const QString& desfecho);
    // An earlier request's answer read in the wait, or before the hand-over, registered the
    // cancellation, recorded by the owner: the clerk is told (fim: what became of this request),
    // and the window ends as after its own. talvezEste: read in this request's wait, so either
    // request may have earned it, and the clerk is told so.
    void cancelamentoAnteriorGravado(const QString& fim, bool talvezEste = false);
    // The authorised invoice found: the request's buttons and the authorisation's protocol.
    // Records the cancellation its archive shows registered, for an invoice still authorised.
    bool registraCancelamentoArquivado();
    void preparaSolicitacao();
    void mostraEspera(const QStringList& linhas);
    void aguardaResposta(const QString& chave);
    // Records the cancellation (stock back, invoice "C", its copy in nf_cancelada, dated dia: the
    // day the authority registered it, or of the clerk's own word where no authority answers) and
    // tells every result; true when it was recorded now.
    bool registraCancelamento(const QDate& dia);
    // An answer or archive (caminho) registering the cancellation that states no day of the
    // registration: never dated by this machine's clock, it is named to the clerk, nothing is
    // recorded, and the status query records the event. Whether dia was missing.
    bool semDiaDoRegistro(const QDate& dia, const QString& caminho);
    // After a recording: the print question, then the window closes.
    void encerraCancelamento();
    void adicionaArquivo(const QString& caminho);
    QString eventoArquivado() const;  // the cancellation archive, wherever filed ("" none)

    db::DatabasePtr dados_;
    QString chaveNota_;  // Chave of the invoice row found
    QString cOrgao_, cnpj_;
    bool notaEncontrada_ = false;
    int aguardando_ = 0;
    bool perguntando_ = false;
    bool fechando_ = false;
};
