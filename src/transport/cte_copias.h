// The copies of a transport document's authorised files without their windows: where the
// printing monitor leaves the DACTE PDF, the export's file names, and the monthly package's
// work folder and month.
#pragma once

#include "nfe/pacote_mes.h"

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

// The monthly package's work folder: TempMovCte in the program folder.
QString PastaMovimento();
// Empties the work folder (fs::RenewFolder: made when missing; what it held removed outside the
// caller's wait, read-only files too) and copies into it every
// file of the month folder whose name ends in "cte.xml" in any case. The files copied, or
// nullopt with the reason. An empty month folder only empties the work folder.
std::optional<QStringList> PreparaMovimento(const QString& pastaMes, QString* erro);

// The month's package of "Enviar Movimentação": PreparaMovimento of the month folder, and the
// owner's authorised CT-e of the month (cte::AutorizadosDoMes) whose filed copy it did not take.
struct Movimento {
    std::optional<QStringList> copiados;  // PreparaMovimento's answer; nullopt: erro says why
    QString erro;
    QList<pacote::Autorizado> fora;
};
Movimento ReuneMovimento(const QString& pastaMes, const QList<pacote::Autorizado>& autorizados);

}  // namespace cte
