// The emission monitor: follows one NF-e request through the signing monitor's three answers
// (batch, receipt, result), records the authorisation or denial, watches for the authorised
// XML to print it, and on "SAIR" offers the e-mail and answers a program that asked for the
// invoice. The invoice window stays open underneath; the monitor reads its fields.
//
// Waiting is a state machine driven by two timers: Timer2, the window's one-second countdown
// and watch of File1, and the pass timer that checks the answer awaited. Under a test clock
// with fast timers both tick at once and each Timer2 tick moves the clock on by one second.
#pragma once

#include "nfe/entregas_nfe.h"
#include "platform/forms.h"
#include "platform/fs.h"

#include <QString>
#include <QStringList>
#include <functional>

class ListaArquivos;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class frmnfe;

namespace nfe {

// The invoice window's fields the monitor reads (empty, with aberta false, when it is closed).
struct JanelaNota {
    bool aberta = false;
    QString txtchave, txtSerie, txtnfnr, txtCdCli, txtNmCli, txtemail, txtVrNF;
};
// Reads them from the open invoice window (frmnfe_janela.cpp).
JanelaNota LeJanelaNota();

// What the opener hands to the monitor before showing it.
struct EntregaMonitor {
    QString txtchave;   // the 44-digit key
    QString txtNF;      // the invoice number, 15 digits zero-filled
    QString txtSerie;
    QString txtarqxml, txtarqtxt, txtarqerr, txtpems;  // shown only
};
// From the open invoice window and the paths the writer left in CaminhoArquivo and
// CaminhoArquivoSaida.
EntregaMonitor EntregaDaJanelaNota();
// Fills a new monitor with the hand-over and shows it modally.
void AbreMonitorEmissao(const EntregaMonitor& e);

// Actions of other parts of the system that the monitor calls; unset, they do nothing.
struct GanchosMonitor {
    std::function<void(frmnfe&)> imprimir;     // "IMPRIMIR": DANFE print of the listed XML
    std::function<void(frmnfe&)> enviarEmail;  // "ENVIAR EMAIL": hand-over to the e-mail windows
    // The status query window, with the key and the lines to add to its list.
    std::function<void(const QString& chave, const QStringList& linhas)> consultarNfe;
};
GanchosMonitor& Ganchos();

}  // namespace nfe

class frmnfe : public Form {
    Q_OBJECT
public:
    // The folder whose names File1 shows (the owner lists them: File1 has no folder of its own).
    QString PastaMostrada() const { return pastaMostrada_; }
    // File1 shows the names the owner lists in pasta.
    void MostraPasta(const QString& pasta);
    explicit frmnfe(QWidget* parent = nullptr);
    ~frmnfe() override;

    QLineEdit* txtchave;   // "Chave de Acesso"
    QLineEdit* txtNF;      // "N.Fiscal Nº"
    QLineEdit* txtSerie;   // "Serie"
    QLineEdit* txtarqxml;  // "XML"
    QLineEdit* txtarqtxt;  // "TXT"
    QLineEdit* txtarqerr;
    QLineEdit* txtpems;
    QListWidget* List1;    // progress lines
    QLabel* l_Ret;         // the answer awaited
    QLabel* lbltempo;      // countdown
    ListaArquivos* File1;  // watch of the authorised (or validated) XML
    QTimer* Timer2;
    QPushButton* Command1;  // "TENTAR NOVAMENTE"
    QPushButton* Command6;  // "CONSULTAR NFe"
    QPushButton* Command3;  // "IMPRIMIR"
    QPushButton* Command2;  // "ENVIAR EMAIL"
    QPushButton* Command4;  // "SAIR"

    // Window values.
    float SegundosRestantes = 0;
    QString IniciaAoAtivar;
    QString EmailEnviado;
    QString PastaPdf;
    QString NumeroLote, NumeroRecibo, CodigoStatus;

    void Command1_Click();  // start action, by emission mode
    void Command6_Click();  // status query
    void Command3_Click();  // print
    void Command2_Click();  // e-mail
    void Command4_Click();  // finish
    void Timer2_Timer();
    void AcompanhaTransmissao();

    // True while a follow-up (or a contingency or archive wait) is running.
    bool Acompanhando() const { return etapa_ != Etapa::Parado; }

    // The listed XML proves no authorisation of this invoice (empty, cut, a refusal, another
    // key's or environment's): the watch passes it over, as if nothing were filed, until the
    // monitor writes it again.
    void RecusaArquivoListado();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;

private:
    enum class Etapa { Parado, Lote, Recibo, Resultado, Arquivo, Contingencia };
    void Ativacao();
    void iniciaPassos(Etapa etapa);
    void paraPassos();
    void passo();
    void passoEtapa();
    bool passoEspera();
    void passoLote();
    void passoRecibo();
    void passoResultado();
    void passoArquivo();
    void passoContingencia();
    void terminaAcompanhamento();
    void visualizaErro(const QString& caminho, bool erroLote, const nfe::estado::RespostaVista& lido);
    bool erro70();
    bool apaga(const QString& caminho, const std::optional<nfe::estado::RespostaVista>& lido);
    void registraResultado();
    bool concluiRegistro();  // true when it recorded an authorisation now
    void ligaTimer2(bool on);
    void finaliza();
    // An authorised XML is listed, other than one that proved nothing as it stands.
    bool arquivoListado();
    // File1 shows the names the owner lists in pastaMostrada_.
    void mostraPasta();

    QTimer* passos_;
    Etapa etapa_ = Etapa::Parado;
    bool ocupado_ = false;
    bool saindo_ = false;
    bool imprimindo_ = false;  // a print is waiting on the monitor (events run meanwhile)
    int contagem_ = 0;          // passes left of a bounded wait
    bool aguardaDenegada_ = false;
    QByteArray resultado_;  // the result answer as read, before its file was deleted
    // The digest of the request this follow-up handed over, as the monitor signed it ("" not
    // found): a result whose protocol echoes another is an earlier request's of the key.
    QString digestoPedido_;
    QStringList recibosAnteriores_;  // receipts whose result proved an earlier request's
    // The monitor writes its error report in place: it is read once its size settles.
    nfe::estado::RespostaParada erroInteiro_;
    // An earlier request's error report, put aside: the clerk is told what came, never as this
    // request's refusal, and where the authority's word is had.
    void contaRelatorioAnterior(const nfe::estado::InicioDoRelatorio& relatorio);
    // Read from the monitor's processing folder and kept in the owner's record of the hand-over;
    // once the request left that folder, the digest kept there (doRegistro).
    void guardaDigestoPedido(bool doRegistro = true);
    // The request followed was answered without an outcome: it is out no longer.
    void encerraEntrega(const QString& desfecho, bool recusada = false);
    // The answer's request in the clerk's words: this request's, or its batch and receipt.
    QString origemResposta(bool deste) const;
    // The result read is an earlier request's: it stays where it is, and the wait goes on.
    void ignoraResultadoAnterior(const QString& status);
    QString arquivoRecusado_;  // the listed XML that proved nothing: path, size and time written
    QString pastaMostrada_;    // the folder whose names File1 shows, as the owner lists them
};
