// The manifest's printed copy (DAMDFE): through the outside DANFE printer, or, when the DANFE
// printer setting names the command-file monitor, as a PDF that monitor makes and the desktop
// opens, the same route the NF-e's copies take.
#pragma once

#include <QString>
#include <optional>

namespace mdfe {

// "MDFe.ImprimirDAMDFePDF(" + X + ")"; nullopt when the path cannot go whole into a command.
std::optional<QString> ComandoDamdfePdf(const QString& xml);
// Where the monitor leaves the DAMDFE PDF of the key: <pdf folder>/<key>-mdfe.pdf.
QString PdfDamdfeMonitor(const QString& chave);
// Prints the manifest file xml (whose name begins with its key). False after telling the user
// when it could not be printed.
bool ImprimeDamdfe(const QString& xml);

}  // namespace mdfe
