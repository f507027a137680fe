// "MDF-e": writes the request of the manifest named by SerieDocumento and NumeroDocumento in the
// mode of ModoGeracaoXml and follows it. "N" issue: the request goes to the monitor's send
// folder, the window waits for the answer, records the authorisation and prints the authorised
// copy as soon as the monitor files it. "S" preview: the request goes to the program folder's
// Temp and is handed to the DANFE printer. "R" recover: the request goes to the sent folder's
// in-processing folder. The opener learns the outcome from ProcessoConcluido ("S" once the
// authorised copy was found).
#pragma once

#include "nfe/entregas_nfe.h"
#include "platform/forms.h"
#include "platform/fs.h"

#include <QString>
#include <QStringList>

class ListaArquivos;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class frmMDF_XML : public Form {
    Q_OBJECT
public:
    explicit frmMDF_XML(QWidget* parent = nullptr);
    ~frmMDF_XML() override;

    QListWidget* List1;     // progress lines and answer codes
    QLineEdit* txtMotivo;   // reason of the answer
    ListaArquivos* File1;   // the return folder
    ListaArquivos* File2;   // the authorised copy in its month folder
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;         // countdown, shown while waiting
    QTimer* Timer2;         // watch of the authorised copy
    QPushButton* Command1;  // "Sair"
    QPushButton* Command2;  // "Imprimir"

    void AguardaRetornoMdfe();
    void Timer2_Timer();
    void Command1_Click();
    void Command2_Click();

    // True while the wait for the monitor's answer runs.
    bool Aguardando() const { return aguardando_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;

private:
    enum class Resposta { Nenhuma, Erro, Retorno, Copia, Saida };
    Resposta respostaChegou();
    // Whether the error report found (whole) is another request's, as the manifest's owner tells
    // it: one an earlier request of the key could own is shown labelled and the wait goes on.
    bool relatorioDeOutroEnvio(const QString& erro);
    void leRetorno(const QString& caminho);
    void leErro(const QString& caminho);
    bool registraAutorizacao(const QString& arquivo);
    bool copiaArquivada();
    // The digest of the request this transmission handed over, once the monitor took it up and
    // holds it signed.
    void guardaDigestoMdfe();
    // The answer is named by the key alone: an earlier request's late answer comes under the same
    // name. Told by the digest its protocol echoes, it is said once and left for the monitor to
    // write this request's over it.
    bool retornoAnterior(const QString& caminho);

    QString digestoPedido_;           // "" not found: an answer cannot be told from another's
    QStringList digestosAnteriores_;  // earlier requests' answers seen and said

    // The error report, read once it stood unchanged longer than the monitor pauses between passes.
    nfe::estado::RespostaParada erroCompleto_;
    QString chave_;
    QString resultado_;       // "", "100" or the answer's cStat
    bool xmlGerado_ = false;  // the request was written
    bool aguardando_ = false;
    bool saindo_ = false;     // "Sair" during the wait: closes once the wait has ended
};
