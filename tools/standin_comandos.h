// Stand-in for the command-file monitor, for the tests and the demo.
//
// It watches the monitor's folder for the one-line command files, ent.txt (answered in
// sai.txt) and EntNfe.TXT (answered in SaiNfe.txt), their names in any case. Each command is
// taken as the monitor takes it: the line is read, the command file deleted, the work done and
// the answer written (through a temporary file renamed into place, so that a reader never sees
// half an answer).
//
// Commands served (names without regard to case; arguments separated by ",", an argument in
// double quotation marks may hold commas and parentheses):
//   nfe.imprimirdanfepdf(xml)          DANFE PDF <pdf folder>/<key>-nfe.pdf and the answer
//                                      "OK: Arquivo criado em: <path of the PDF>"
//   nfe.imprimirdanfe(xml,...)         "printed": answer "OK: DANFE impresso"
//   NFe.ImprimirEventoPDF(ev,xml,...)  event PDF <type><key><seq>-procEventoNfe.pdf, same answer
//   CTE.IMPRIMIRDACTePDF(xml)          DACTE PDF <pdf folder>/<key>-cte.pdf, the same answer
//   CTE.IMPRIMIRDACTE(xml,...)         "printed": answer "OK: DACTE impresso"
//   MDFe.ImprimirDAMDFePDF(xml)        DAMDFE PDF <pdf folder>/<key>-mdfe.pdf, the same answer
//   CTE.ImprimirEvento(ev,xml,...)     the event "printed" (both files must exist): answer
//                                      "OK: Evento impresso"
//   NFE.EnviarEmail(to,xml,pdf,subj)   an NF-e e-mail (recorded)
//   EMAIL.Novo, EMAIL.AdicionaPara, EMAIL.Assunto, EMAIL.TextoAlternativo, EMAIL.SetPrioridade,
//   EMAIL.AdicionaAnexo, EMAIL.Enviar  a free e-mail built step by step (recorded on Enviar)
// Anything else, a missing file or an e-mail without recipient is answered "ERRO: ...".
// The key of a DANFE comes from the XML (chNFe, or the Id of infNFe; for a DACTE chCTe or the
// Id of infCte; for a DAMDFE chMDFe or the Id of infMDFe), else from the first 44 digits of the file name. The printed copies are listed
// in impressos() (for an event, the event XML).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

class StandInComandos : public QObject {
    Q_OBJECT
public:
    enum class Canal { Ent, EntNfe };

    struct Comando {
        Canal canal = Canal::Ent;
        QString linha;      // as read from the file
        QString nome;       // the command name as written
        QStringList args;   // quotation marks removed
    };

    // The kind of document of a copy (NF-e, CT-e or MDF-e).
    struct TipoDocumento;

    struct Email {
        QStringList para;
        QString assunto;
        QString corpo;
        QString prioridade;
        QStringList anexos;
    };

    StandInComandos(const QString& pastaMonitor, const QString& pastaPdf, QObject* parent = nullptr);

    // Looks at the folder every intervaloMs milliseconds while the event loop runs.
    void start(int intervaloMs = 10);
    void stop();
    bool isActive() const { return timer_.isActive(); }

    // Takes and answers the command files there now; how many were taken.
    int Processa();

    // The next `vezes` commands named `comando` (case ignored; "" = any command) get these
    // answer lines and have no other effect (-1: every such command from now on).
    void RespondeErro(const QString& comando, const QStringList& linhas, int vezes = 1);
    // A monitor that hangs: commands are taken (the file deleted) but neither carried out nor
    // answered.
    void setMudo(bool on) { mudo_ = on; }
    // A monitor that is not running: command files stay where they are.
    void setParado(bool on) { parado_ = on; }
    // A monitor that answers first and removes the command file only once its answer has been
    // read (deleted): the command file is still there when the next step begins.
    void setApagaAposResposta(bool on) { apagaDepois_ = on; }

    const std::vector<Comando>& comandos() const { return comandos_; }
    // The command lines taken, in order.
    QStringList linhas() const;
    const std::vector<Email>& emails() const { return emails_; }
    // The DANFEs "printed" (XML paths).
    const QStringList& impressos() const { return impressos_; }
    void Limpa();

    QString pastaMonitor() const { return pasta_; }
    QString pastaPdf() const { return pastaPdf_; }

    // Splits a command line into its name and arguments; false when the parentheses do not
    // close or a quotation mark is left open.
    static bool Analisa(const QString& linha, QString* nome, QStringList* args);
    // A small one-page PDF showing the lines.
    static QByteArray PdfSimples(const QStringList& linhas);

signals:
    void comandoTomado(const StandInComandos::Comando& comando);

private:
    bool tomaArquivo(Canal canal, const QString& nomeComando, const QString& nomeResposta);
    QStringList executa(const Comando& c);
    QStringList documentoPdf(const QStringList& args, const TipoDocumento& tipo);
    QStringList eventoPdf(const QStringList& args);
    QStringList emailNfe(const QStringList& args);
    QString criaPdf(const QString& nome, const QStringList& linhas, QString* erro);

    struct Erro {
        QString comando;
        QStringList linhas;
        int vezes;
    };

    QString pasta_;
    QString pastaPdf_;
    QTimer timer_;
    bool mudo_ = false;
    bool parado_ = false;
    bool apagaDepois_ = false;
    struct Pendente {
        QString comando;
        QString resposta;
    };
    std::vector<Pendente> pendentes_;
    bool ocupado_ = false;
    std::vector<Erro> erros_;
    std::vector<Comando> comandos_;
    std::vector<Email> emails_;
    QStringList impressos_;
    Email atual_;
    bool emailAberto_ = false;
};
