// A stand-in for the signing monitor, for tests and the demo: it watches the monitor's folders
// and answers the request files with the answer files and archives the system reads, with the
// status codes a test (or the demo) chooses. It transmits nothing; it signs an NF-e as the
// monitor does, with the canonical digest of its infNFe as received (no real key), and
// the authority's protocol echoes that digest (digVal), so an answer can be told from another
// request's of the same key.
//
// Requests found in the send folder are dispatched by the end of their name through a table
// (suffix -> answer writer). The NF-e emission ("-nfe.xml") is built in; the event and query
// requests ("-env-canc.xml", "-env-cce.xml", "-ped-eve.xml", "-ped-inu.xml", "-ped-sit.xml",
// "-ped-sta.txt", "uninfe-cons-inf.txt", the cargo manifest "-mdfe.xml") are registered by whoever needs them with Registra().
// The validate folder (contingency) and the sent folder's in-processing sub-folder (retrieval
// of an NF-e in processing) are watched too.
//
// Answers can wait: every answer is scheduled on the clock (clk::Now), so a test with a
// TestClock decides when it appears. Processa() runs one pass; Inicia() runs a pass every
// second (at once, under a test clock with fast timers).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QDateTime;

namespace standin {

// Namespace and XML declaration of the answers the stand-in writes.
inline const QByteArray kNs = "http://www.portalfiscal.inf.br/nfe";
inline const QByteArray kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The monitor's five folders, each ending in '/'.
struct PastasUniNfe {
    QString envio, retorno, autorizados, validar, enviados;
    // From the five lines of caminhonfe.txt (Windows paths are read with '/' for '\').
    static std::optional<PastasUniNfe> DeCaminhoNfe(const QString& arquivo);
};

// How one NF-e is answered.
struct RespostaEmissao {
    QString cStat = QStringLiteral("100");      // the NF-e's status ("100", "110", "205", "539"...)
    QString xMotivo;                            // empty: the usual text of the code
    QString cStatLote = QStringLiteral("104");  // the batch's status in the result
    bool erro = false;                          // reject the request with K-nfe.err
    QString textoErro = QStringLiteral("Rejeicao: Falha no Schema XML da NF-e");
    // How many of the answers are written: 0 none (a monitor that never answers), 1 the batch,
    // 2 also the receipt, 3 also the result.
    int etapas = 3;
    int atraso = 0;         // seconds before each answer
    QString linhaLote;      // when set: the batch answer's last line, as it is (a monitor that
                            // reuses a batch number gives "1;..." to two requests)
    QString textoRecibo;    // when set: the text after "<nRec>" in the receipt answer
    bool arquiva = true;    // write the authorised XML or the denied copy
    // Seconds after the result before the archive is written; 0 writes the authorised XML
    // just before the result (as the monitor does) and the denied copy with it.
    int atrasoArquivo = 0;
    bool gemeos = true;     // also the twin answers (-num-lot.xml, -rec.txt, -pro-rec.txt)
    // The signed request leaves the in-processing folder once its batch answer is written, not
    // with its result: the key may then be sent again while this request's answers are to come.
    bool liberaNoLote = false;
};

// A request picked up from a folder.
struct Pedido {
    QString pasta;        // the folder it was found in
    QString nome;         // its file name as found
    QString sufixo;       // the registered end of name it matched
    QString id;           // the name without that end (key, key-sequence, identifier...)
    QByteArray conteudo;  // its bytes
};

class StandInUniNfe : public QObject {
    Q_OBJECT
public:
    using Tratador = std::function<void(StandInUniNfe&, const Pedido&)>;

    explicit StandInUniNfe(const PastasUniNfe& pastas, QObject* parent = nullptr);
    ~StandInUniNfe() override;

    const PastasUniNfe& pastas() const { return pastas_; }

    // The answer for every NF-e without its own, and for one key.
    void DefinePadrao(const RespostaEmissao& r) { padrao_ = r; }
    void Define(const QString& chave, const RespostaEmissao& r) { porChave_.insert(chave, r); }
    RespostaEmissao Resposta(const QString& chave) const;

    // The answer writer of the send-folder requests whose names end in sufixo (case ignored;
    // the longest matching end wins). Replaces an earlier one of the same end.
    void Registra(const QString& sufixo, Tratador t);
    // The same for the requests of that end whose text holds raiz (a root element such as
    // "<eventoMDFe"): two documents sharing a file name end are told apart by their content.
    // Such a writer wins over one without raiz.
    void Registra(const QString& sufixo, const QByteArray& raiz, Tratador t);
    // Writers of the files of these ends found in the validate folder or the sent folder's
    // in-processing sub-folder (besides the built-in NF-e handling there). Each file is handed
    // over once and left where it is; the writer decides what becomes of it.
    enum class Pasta { Validar, EmProcessamento };
    void RegistraPasta(Pasta pasta, const QString& sufixo, Tratador t);

    // One pass: requests picked up, due answers written.
    void Processa();
    void Inicia(int intervaloMs = 1000);
    void Para();

    // For answer writers. Runs acao after that many seconds of clk::Now (0: in this pass).
    void Agenda(int segundos, std::function<void()> acao);
    // Holds a request taken up (nome, its file name) in the sent folder's in-processing folder, as
    // the monitor does while the authority has it, and lets it out segundos later, answered or
    // not. The in-processing writers do not take it for a request of their own.
    void Retem(const QString& nome, const QByteArray& conteudo, int segundos);
    // Writes a file under a hidden name and renames it into place; folders are created.
    bool Grava(const QString& caminho, const QByteArray& bytes);
    // Writes a file in place, as a monitor that writes slowly does: its first `primeiros` bytes
    // now, the whole a second later (for readers that must wait for a file to be complete).
    void GravaAosPoucos(const QString& caminho, const QByteArray& bytes, int primeiros);
    // The return folder + name.
    QString Retorno(const QString& nome) const { return pastas_.retorno + nome; }
    // What the authority registered, whether or not its answer ever reaches the return folder
    // (a hidden folder of the authorised one, which the program never reads): each event as its
    // procEventoNFe (K_TTTTTT_NN.xml) and each voiding (I-inu.txt, its protocol). A request sent
    // again is answered from it as a duplicate, and the status query lists the key's events.
    QString BaseSefaz(const QString& nome) const { return pastas_.autorizados + ".sefaz/" + nome; }
    // Month folder M (two-digit month, four-digit year) of an NF-e: from its <dhEmi>, else
    // from the key's year and month.
    static QString AnoMes(const QByteArray& nfe, const QString& chave);
    // The result wrapper of an NF-e with its protocol (K-procNFe.xml / K-den.xml).
    QByteArray NfeProcessada(const QByteArray& nfe, const QString& chave, const QString& cStat,
                             const QString& xMotivo) const;
    QString ProximoNumero();  // 15 digits, increasing
    // The environment a request was sent to, which its answer's protocol carries: its <tpAmb>
    // ("1" production), else "2" (homologation).
    static QString Ambiente(const QByteArray& pedido);

    // An event the authority registered (its archive, procEvento...), kept where the authority's
    // events are (K_TTTTTT_NN.xml), which the status query of its document lists, filed or not.
    void RegistraNaAutoridade(const QString& chave, const QByteArray& procEvento);
    // The events registered for a key, in type and sequence order, without their XML declaration.
    QList<QByteArray> RegistradosNaAutoridade(const QString& chave) const;

    // What was picked up so far ("<folder name>/<file name>"), and files of the send folder
    // that no writer answers.
    const QStringList& atendidos() const { return atendidos_; }
    QStringList semTratador() const;

private:
    struct Agendado {
        qint64 quando;  // seconds since epoch on clk::Now
        std::function<void()> acao;
    };
    void atendeEnvio();
    void atendeValidar();
    void atendeEmProcessamento();
    void executaAgendados();
    void emissao(const Pedido& p);
    void escreveResultado(const QString& chave, const QByteArray& nfe, const RespostaEmissao& r,
                          const QString& recibo);
    void arquiva(const QString& chave, const QByteArray& nfe, const RespostaEmissao& r);
    void tiraDeProcessamento(const QString& chave, const QByteArray& nfe);
    QString protocolo(const QString& chave, const QString& cStat, const QString& xMotivo, const QString& tpAmb,
                      const QByteArray& digVal) const;

    PastasUniNfe pastas_;
    RespostaEmissao padrao_;
    QHash<QString, RespostaEmissao> porChave_;
    struct Registro {
        QString sufixo;
        QByteArray raiz;  // empty: any content
        Tratador tratador;
    };
    void atendePasta(Pasta qual, const QString& pasta);
    std::vector<Registro> tratadores_;
    std::vector<std::pair<Pasta, Registro>> tratadoresPasta_;
    std::vector<Agendado> agenda_;
    QSet<QString> vistos_;        // validate and in-processing files already taken
    QSet<QString> emAndamento_;   // keys sent through the send folder
    QStringList atendidos_;
    QTimer timer_;
    qint64 numero_ = 0;
};

// The clock's date-time as the answers carry it ("2024-05-06T10:00:00-03:00").
QByteArray AgoraIso();

// Usual text of an authority status code.
QString MotivoPadrao(const QString& cStat);
// A denial of use (the NF-e is filed among the denied): 110, 205, 301, 302, 303.
bool Denegacao(const QString& cStat);

// The text of the first <tag>...</tag> of a request (empty when it has none).
QByteArray ValorTag(const QByteArray& xml, const QByteArray& tag);

// The stand-in's digest of a document: the element's canonical digest (digesto::DigestoElemento,
// "infNFe", "infCte", "infMDFe"); for a text that is no XML, base64 of the SHA-1 of its first
// <elemento ...>...</elemento> as the text holds it; empty when it has none.
QByteArray DigestoStandIn(const QByteArray& xml, const QByteArray& elemento);
// The document signed as the monitor leaves it in processing: an enveloped signature whose
// Reference names the element's Id and carries DigestoStandIn, before the closing tag of raiz.
// A text already signed, or without that element, is returned as it is.
QByteArray AssinaStandIn(const QByteArray& xml, const QByteArray& elemento, const QByteArray& raiz);
// The event of a request (elemento: "evento", "eventoCTe", "eventoMDFe") as the authority keeps it:
// from its opening to its closing tag, without the request's line breaks, signed over its
// infEvento as the monitor signs it. Empty when the request holds none.
QByteArray EventoAssinadoStandIn(const QByteArray& pedido, const QByteArray& elemento);
// This request out of processing (arquivo, "<key>-cte.xml" in EmProcessamento), when what lies
// there is this request, the digest of its elemento told: a later one of the key, sent meanwhile,
// stays there.
void LiberaProcessamentoStandIn(StandInUniNfe& s, const QString& arquivo, const QByteArray& elemento,
                                const QByteArray& assinado);

}  // namespace standin
