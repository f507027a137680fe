// Reading one sheet of an Excel 97-2003 workbook (.xls) as rows of texts.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace leitorxls {

// Every row of the sheet, the first (headers) included, each with as many cells as the
// sheet is wide. Texts as stored; whole numbers without decimals ("35"), other numbers with
// a point. The sheet name is compared without regard to case. std::nullopt with *erro when
// the file or the sheet cannot be read. The workbook is read by the program nordelix_leitorxls
// beside the system's own executable, so a malformed file that ends it gives a message here.
std::optional<QList<QStringList>> LePlanilha(const QString& caminho, const QString& planilha, QString* erro);

}  // namespace leitorxls
