// The copies of a transport document's authorised files without their windows: where the
// printing monitor leaves the DACTE PDF, the export's file names, and the monthly package's
// work folder and month.
#pragma once

#include "nfe/pacote_mes.h"
#include "nfe/porta_pacote.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace cte {

// The folder of the DACTE PDFs: the last line of CtePastaPdf.txt in the program folder when
// there is one, else the "pdf" sub-folder of the printing monitor's command folder.
QString PastaPdfDacte();
// <folder>/<key>-cte.pdf
QString PdfDacte(const QString& chave);

// The name proposed for an export: "CTe_" series "_" number.
QString NomeExportacao(const QString& serie, const QString& numero);

// The month proposed for the package: the month before that of the day, as MMYYYY.
QString CompetenciaAnterior(const QDate& hoje);

// Where the monthly packages are gathered: TempMovCte in the program folder, one folder of its
// own inside it for each click (fs::NewWorkFolder), so that two copies of the program sharing
// the program folder never gather into one.
QString PastaMovimentos();
// The folder of this process's latest package (PreparaMovimento's): the one its packing and
// e-mail take. "" before the first.
QString PastaMovimento();
// Makes the click's own work folder (fs::NewWorkFolder: the earlier package's removed outside
// the caller's wait) and copies into it every file of the month folder whose name ends in
// "cte.xml" in any case that the package's exit lets through (pacote::ConfereNaSaida, for the
// company of the data folder's database): those it refuses go into recusados, when given, and are
// never copied; those rewritten between the check and their copy go into alterados, when given,
// their copies removed. The files copied, or nullopt with the reason. An empty month folder only
// makes the work folder. pasta, when given, receives the click's folder.
std::optional<QStringList> PreparaMovimento(const QString& pastaMes, QString* erro, QString* pasta = nullptr,
                                            QList<pacote::Recusado>* recusados = nullptr,
                                            QList<pacote::Recusado>* alterados = nullptr);

// The month's package of "Enviar Movimentação": PreparaMovimento of the month folder, and the
// owner's authorised CT-e of the month (cte::AutorizadosDoMes) whose filed copy it did not take.
struct Movimento {
    std::optional<QStringList> copiados;  // PreparaMovimento's answer; nullopt: erro says why
    QString erro;
    QString pasta;  // the click's own folder, where the package is gathered and packed
    QList<pacote::Autorizado> fora;
    QList<pacote::Recusado> recusados;  // files the exit refused: never copied, named apart
    QList<pacote::Recusado> alterados;  // files changed after the exit checked them: not carried, named apart
};
Movimento ReuneMovimento(const QString& pastaMes, const QList<pacote::Autorizado>& autorizados);

}  // namespace cte
