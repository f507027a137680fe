// The routines of the issued NF-e manager (frmnfereimprime), free of widgets: the list's
// queries, the files of one invoice in the monitor's authorised folder and the DANFE printer's
// command lines for them, the DANFE PDF of a key, the month's XML files gathered for the
// accountant's package and copied to a drive.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

#include "nfe/monitor_pastas.h"
#include "nfe/pacote_mes.h"
#include "nfe/porta_pacote.h"

namespace histnfe {

// ---- The list ------------------------------------------------------------------------------

// The sort key of a sort entry by its first character: "0" "dte", "1" "serie,nfnr",
// "2" "nmcli,dte,serie,nfnr"; "" for anything else.
QString OrdemDaEntrada(const QString& entrada);

// A condition on nf_dados with its bound values; an empty condition lists every invoice.
struct Filtro {
    QString condicao;
    QVariantList valores;
};
Filtro FiltroData(const QDate& dia);                           // emitted that day
Filtro FiltroCpf(const QString& documento);  // by its digits, under any mask; a blank key finds none
Filtro FiltroPeriodo(const QDate& inicio, const QDate& fim);   // both days included
Filtro FiltroNome(const QString& texto);                       // nmcli holding the text anywhere
// The list's statement: the grid's columns and the row id "rid", the filter, the sort key.
QString SqlLista(const Filtro& f, const QString& ordem);

// The number as the search compares it: the typed text without leading zeros ("######").
QString NumeroBusca(const QString& digitado);

// ---- Files of one invoice ----------------------------------------------------------------

// The month folder name of an emission date: "MMyyyy"; "" when dte is no date.
QString AnoMesDe(const QVariant& dte);

// What lies, or may lie, in the invoice's month folder (full paths; "" when the invoice has no
// month or, for xml, no usable file name).
struct ArquivosNota {
    QString pasta;                // PastaAutorizados + anoMes + "/"
    QString xml;                  // idnf
    QString companheiro;          // <key>-procNFedanfe.xml
    QString chave;                // the key, whose cancellation is looked for in pasta
    QString pdf;                  // <key>-nfe.pdf
};
// idnf names a file inside the month folder; a name holding a path (or "..") counts as none.
ArquivosNota ArquivosDaNota(const QString& anoMes, const QString& chave, const QString& idnf);

// Whether the invoice is cancelled: its cancellation or its cancellation event is in its month
// folder (danfe::NfeCancelada).
bool Cancelada(const ArquivosNota& a);
// The DANFE printer's arguments for the reprint: cancelled copy when cancelled, else the DANFE
// with its companion when that exists, else the DANFE alone.
QStringList ArgsReimpressao(const ArquivosNota& a);
// The same for the print of the whole list: the cancelled batch form when cancelled, else the
// batch form.
QStringList ArgsImpressaoLote(const ArquivosNota& a);

// ---- DANFE PDF of a key -----------------------------------------------------------------

// The month folder named by the key's characters 3 to 6 (year and month): "MM" + "20YY".
// "" when the key is not 44 digits.
QString AnoMesDaChave(const QString& chave);
// Leaves the DANFE PDF of the key in the command-file monitor's PDF folder: copied from the
// month folder when kept there, else asked of the monitor and awaited until the minute turns.
// "S" when it is there at the end, "N" otherwise (the user has been told why).
QString Gera_PDF(const QString& chave);

// ---- The month's XML files -------------------------------------------------------------

// MMYYYY with a month from 01 to 12.
bool MesAnoValido(const QString& mesAno);
// The month before the date's, "MMyyyy" (December of the year before in January).
QString MesAnterior(const QDate& hoje);

// What a gathering or a copy did: the owner of the archives reads and copies them.
using Resultado = nfe::ArquivadosCopiados;

// Copies into destino the month folder's authorised XML of the note type, then those of outros
// (the month's authorised copies the owner found filed elsewhere, and its copies of cancellations
// the monitor filed nowhere, these of any type) not copied yet, then every
// cancellation and cancellation event, in that order, replacing files of the same names. An empty
// pastaMes (the month has no folder) copies outros alone.
Resultado ReuneXmlDoMes(const QString& pastaMes, const QString& tipo, const QString& destino,
                        const QStringList& outros = {});

// A file the copy to a drive takes: after its 44-character key, exactly "-procNFe.xml" or
// "-procCancNFe.xml" (case as written), or the cancellation event "_110111_01-procEventoNFe.xml"
// (any case).
bool NomeCopiavel(const QString& nome);
// Copies the month folder's qualifying files, then those of outros not copied yet, into destino,
// replacing files of the same names.
Resultado CopiaXmlDoMes(const QString& pastaMes, const QString& destino, const QStringList& outros = {});

// The month's authorised NF-e as the owner lists them (nfe::estado::AutorizadasDoMes) that a
// package of the note type takes: every cancellation, and each NF-e whose type is the one asked
// (its filed copy's tpNF, else its CFOP's; an unknown type is taken).
QList<pacote::Autorizado> DoTipo(const QList<pacote::Autorizado>& autorizadas, const QString& tipo);
// Their filed copies.
QStringList CopiasArquivadas(const QList<pacote::Autorizado>& autorizadas);
// The file names of the paths.
QStringList NomesDe(const QStringList& caminhos);

// What a month's package or copy did, and the authorised NF-e it could not carry (no filed copy
// of theirs was copied): those the clerk is told of by number and key.
struct PacoteDoMes {
    bool preparado = true;  // false: the click's folder could not be made, nothing was copied
    QString pasta;          // the accountant's package: the click's own folder it was gathered in
    Resultado resultado;
    QList<pacote::Autorizado> fora;
};
// The accountant's package ("ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL"): the staging folder emptied,
// then the month folder's XML of the note type gathered there with the filed copies of the
// owner's authorised NF-e of that type (autorizadas: nfe::estado::AutorizadasDoMes). An empty
// pastaMes (no folder of the month) gathers those copies alone.
PacoteDoMes ReunePacoteDoMes(const QString& pastaMes, const QString& tipo,
                             const QList<pacote::Autorizado>& autorizadas);
// The month's copy to the folder the clerk chose ("EXPORTA MOVIMENTAÇÃO DO MÊS", then the copy
// button): CopiaXmlDoMes with the filed copies of every authorised NF-e of the month.
PacoteDoMes CopiaMesPara(const QString& pastaMes, const QString& destino,
                         const QList<pacote::Autorizado>& autorizadas);

// Where the accountant's packages are staged: the program folder's EnvioContador, one folder of
// its own inside it for each click (fs::NewWorkFolder), so that two copies of the program sharing
// the program folder never gather into one.
QString PastaPacotes();
// The folder of this process's latest package (PreparaPastaPacote's); "" before the first.
QString PastaPacote();
// Makes the click's own staging folder (fs::NewWorkFolder: the earlier package's removed outside
// the caller's wait): its path, or "" when it cannot be made (erro, when given, says why).
QString PreparaPastaPacote(QString* erro = nullptr);

}  // namespace histnfe
