// The month's packages for the accountant (NF-e, CT-e, MDF-e) as their owners list them: each
// owner says which of its documents of the month are authorised, and where the signed copy the
// monitor filed for each lies. A monitor may answer and file no copy: such a document is
// authorised all the same, and the package that cannot carry it names it.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pacote {

// A document the owner holds authorised in the month (or its cancellation, registered).
struct Autorizado {
    QString serie, numero, chave;
    // The signed copy the monitor filed (full path); "" when the program has only the authority's
    // answer (the document authorised by its answer alone, or its cancellation so registered).
    QString arquivo;
    bool cancelamento = false;  // the entry is the document's cancellation event, not the document
    QString tipo;               // the NF-e's tpNF as its CFOP tells ("0" entry, "1" exit; "" unknown)
    // The event the entry is, as the clerk reads it ("Cancelamento", "Encerramento"); "" for the
    // document (a cancellation without it reads "Cancelamento").
    QString evento = {};
};

// The month typed as MMYYYY (012026), as its first day; nullopt for anything else.
std::optional<QDate> MesDoPacote(const QString& mesAno);

// The first and the day after the last of the month of dia: the range of a month's query.
QDate InicioDoMes(const QDate& dia);
QDate InicioDoMesSeguinte(const QDate& dia);

// File names as a set to look names up in without regard to case: each name case-folded, so a
// month of many thousand files costs one look-up a name, not a pass over the list.
QSet<QString> NomesSemCaixa(const QStringList& nomes);
// A name's key in that set.
inline QString NomeSemCaixa(const QString& nome) { return nome.toCaseFolded(); }

// Where the files asked for lie, each folder listed once: a month's package asks after the copy
// of each of tens of thousands of documents, and a look at the disk for each cost more than
// copying it. Answers for the folders as they were when first asked about, unless conferidas:
// then each folder's stamp is taken before it is listed, and Confere lists anew, at its next
// look, a folder changed since (a run that lasts, looking again between its batches).
class CopiasNasPastas {
public:
    explicit CopiasNasPastas(bool conferidas = false) : conferidas_(conferidas) {}
    // Forgets each folder whose stamp moved since it was listed: what it says of a folder is then
    // no older than this look. Nothing without conferidas.
    void Confere();
    // Files this run wrote itself (as asked of Caminho) into folders it listed: at Confere their
    // making is taken into the listing, and the folder is listed anew only when something else
    // changed what it holds (another program's file, a removal). On a share every change has
    // it listed anew.
    void Escritos(const QStringList& arquivos);
    // The file (a full path) as it lies on disk, found as fs::Resolve finds it (as spelled, else
    // the first spelling without regard to case); "" when its folder holds no such file.
    QString Caminho(const QString& arquivo);
    // Where the event archive nome of the document of that key issued on emissao lies, looked for
    // where nfe::ProcuraEventoArquivado looks (nfe::MesesDoEvento, up to hoje when valid); "" when
    // no folder holds it.
    QString EventoArquivado(const QString& chave, const QString& nome, const QDate& emissao, const QDate& hoje = {});
    // The file that carries a registered event of the document of that key in its month's
    // package, by one rule for every kind: the monitor's archive (named nome, or one of outros),
    // else the owner's copy of the whole event (nfe::EventoGuardadoExistente), else "": the
    // package names the event as lacking its file. An answer alone is never carried: no schema
    // takes it. nullopt when the archive is filed and comAPasta: it goes with the files of the
    // month folder it was filed under.
    std::optional<QString> EventoDoPacote(const QString& chave, const QString& nome, const QDate& emissao,
                                          bool comAPasta, const QStringList& outros = {});

private:
    struct Pasta {
        QString caminho;                  // the folder as on disk, with its '/'
        QSet<QString> nomes;              // as spelled on disk
        QHash<QString, QString> semCaixa; // case-folded -> the first spelling in name order
        QByteArray selo;                  // taken before the listing (conferidas)
        QSet<QString> escritos;           // names written here since the stamp (Escritos)
    };
    // Takes the changes between the folder's stamp and agora into its listing, when they are all
    // the making of names it wrote itself; false when the folder must be listed anew.
    static bool SoOsEscritos(Pasta& p, const QByteArray& agora);
    QHash<QString, Pasta> pastas_;
    bool conferidas_ = false;
};

// The entries whose signed copy is not among the names packed (file names, any case).
QList<Autorizado> ForaDoPacote(const QList<Autorizado>& autorizados, const QStringList& empacotados);

// The clerk's notice naming the documents left out of the package of the month (number and key),
// documento the kind as the clerk says it ("NF-e", "CT-e", "MDF-e"); "" when none.
QString AvisoForaDoPacote(const QString& documento, const QString& mesAno, const QList<Autorizado>& fora);

// Tells the clerk, before the package goes, what it leaves out (fora: AvisoForaDoPacote's). With
// nothing packed (vazio) nothing goes: the names are followed by vazioComFora, or, when nothing
// was left out either, the package's own word for an empty month (semMovimento, with its icon) is
// shown. Whether the package goes on.
bool AvisaAntesDeEnviar(const QString& fora, bool vazio, const QString& semMovimento, int iconeSemMovimento,
                        const QString& vazioComFora = QStringLiteral("Nenhum XML autorizado arquivado no mês! Nada foi "
                                                                     "enviado."));

// Run by the NF-e's and the CT-e's month's package once it is gathered in its click's folder and
// before it is packed, with that folder: nothing in the program. Tests set it to hold one click
// there while another copy of the program clicks (an empty function removes it).
void SetAntesDeEmpacotarTestHook(std::function<void(const QString& pasta)> pausa);
void AntesDeEmpacotar(const QString& pasta);

}  // namespace pacote
