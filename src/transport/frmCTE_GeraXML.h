// "Criando XML": writes the request of the CT-e named by SerieDocumento and NumeroDocumento in
// the mode of ModoGeracaoXml. "N" issue: the request goes to the signing monitor's send folder
// and the window waits for its answer (the authority's, synchronous in layout 4.00), records the authorisation and
// has the DACTE printed as soon as the monitor files the authorised copy. "S" preview: the
// request goes to the program folder's Temp and is handed to the printing monitor. "R"
// recover: the request goes to the validation folder. The opener learns the outcome from
// ProcessoConcluido ("S" once the authorised copy was found).
#pragma once

#include "nfe/entregas_nfe.h"
#include "platform/forms.h"
#include "platform/fs.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class ListaArquivos;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

class frmCTE_GeraXML : public Form {
    Q_OBJECT
public:
    explicit frmCTE_GeraXML(QWidget* parent = nullptr);
    ~frmCTE_GeraXML() override;

    QListWidget* List1;     // progress lines and the monitor's messages
    ListaArquivos* File1;   // the return folder
    ListaArquivos* File2;   // the authorised copy in its month folder
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;         // countdown, shown while waiting
    QTimer* Timer2;         // watch of the authorised copy
    QPushButton* Command1;  // "Sair"
    QPushButton* Command2;  // "Imprimir"
    QPushButton* Command3;  // "Suporte Remoto"

    void TransmiteCte();
    void Timer2_Timer();
    void Command1_Click();
    void Command2_Click();

    // True while a wait for the monitor's answer runs.
    bool Aguardando() const { return aguardando_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;

private:
    enum class Chegada { Resposta, Erro, Interrompido, Saida };
    // Waits for the answer or one of its error reports in the return folder (the one that came
    // in *erroChegado), asking every 60 seconds. An answer that aceita refuses is left where it
    // is, and the wait goes on; so does a report that deOutro finds another request's (its owner
    // put it aside).
    Chegada aguarda(const QString& resposta, const QStringList& erros,
                    const std::function<bool(const QString&)>& aceita = {}, QString* erroChegado = nullptr,
                    const std::function<bool(const QString&)>& deOutro = {});
    // Whether the error report found (whole) is another request's, as the CT-e's owner tells it:
    // one an earlier request of the key could own is shown labelled and the wait goes on.
    bool relatorioDeOutroEnvio(const QString& erro);
    // The digest of the request this transmission handed over, once the monitor holds it signed.
    void guardaDigestoCte();
    // An answer that ends the request's wait with no outcome (status; "" the monitor's error
    // report), told to the CT-e's owner.
    bool terminaEspera(const QString& status);
    // Whether the answer in the return folder is this request's: one whose protocol echoes
    // another request's digest, or that is not this key's or environment's, is listed once as
    // ignored and left where it is.
    bool respostaDesteEnvio(const QString& caminho);
    // The answer's request in the clerk's words: this request's, or the CT-e's, with its protocol.
    QString origemRespostaCte(bool deste, const QString& protocolo) const;
    bool registraAutorizacao(const QString& arquivo);
    void imprime(const QString& xml);

    // An answer is read once whole by the one rule: an XML once it parses, a report once it stood
    // unchanged longer than the monitor pauses between passes.
    nfe::estado::RespostaParada completo_;
    bool inteira(const QString& caminho);
    QString chave_;
    // The digest of the request handed over, as the monitor signed it ("" not found): a result
    // whose protocol echoes another is an earlier request's of the key.
    QString digestoPedido_;
    QSet<QByteArray> respostasIgnoradas_;  // answers (their digest) that proved not this request's
    bool xmlGerado_ = false;
    bool aguardando_ = false;
    bool saindo_ = false;  // "Sair" during a wait: closes once the wait has ended
};
