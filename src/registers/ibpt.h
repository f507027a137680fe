// The IBPT approximate-tax table: reading the authority's CSV file (TabelaIbpt.csv) and
// replacing indibt with it.
//
// The whole file is read and checked before the table is touched, so that a truncated or
// damaged download leaves the table the NCM checks rely on as it was.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace ibpt {

struct LinhaIbpt {
    QString ncm;  // 8 characters, zero-filled
    double pfederal = 0, pimportado = 0, pestado = 0, pmun = 0;
    QDate inicio, fim;  // the row's validity as published (vigenciainicio, vigenciafim); invalid when blank
    double tribnac() const { return pfederal + pestado + pmun; }
    double tribimp() const { return pimportado + pestado + pmun; }
};

struct LeituraIbpt {
    bool ok = false;
    bool arquivoAusente = false;  // the file could not be opened
    QString erro;                 // why the file was refused (Portuguese, for the clerk)
    std::vector<LinhaIbpt> linhas;  // the product rows
    int servicos = 0;               // service rows (NBS, LC 116) left out
    int ignoradas = 0;              // lines whose code is no number, passed over
};

// Splits a line at ';'. A field that starts with '"' runs to its closing quote (a doubled
// quote inside it is one quote), so a description holding ';' does not shift the rates.
QStringList SeparaCampos(const QString& linha);

// The stored code of a code field: 1 to 8 digits (blanks around ignored), zero-filled to 8.
// nullopt for anything else (a sign, an exponent, a decimal comma, a ninth digit, a word).
std::optional<QString> CodigoNcm(const QString& campo);

// A rate as the file writes it ("13.45"; "13,45" is read alike), independent of the
// workstation's settings. Empty reads as 0; nullopt when not a number.
std::optional<double> Taxa(const QString& campo);

// Progress of long work: the item being handled, its number and the total (0 = unknown).
using Progresso = std::function<void(const QString& item, int n, int total)>;

// Whether a split line is a product row: its third field (tipo) is "0", or empty in a file
// without that column. The published table also lists services under tipo 1 (NBS codes of
// nine digits) and 2 (LC 116 codes).
bool LinhaDeProduto(const QStringList& campos);

// Reads the file: line 1 is a header, each further line that is not blank is a row. A line
// whose code is no number is passed over without a word (ignoradas); service rows are counted
// and left out. A row short of the 13 published fields, a product row whose code is not 1 to
// 8 digits, a rate that is not a number or a validity that ends before it starts refuses the
// whole file, naming the line, as does a file without even a header line, one without any
// product row, or one whose last line is cut.
LeituraIbpt LeArquivo(const QString& caminho, const Progresso& progresso = {});

// Replaces every row of indibt with the rows, in one transaction (all or nothing).
void SubstituiTabela(const db::DatabasePtr& banco, const std::vector<LinhaIbpt>& linhas,
                     const Progresso& progresso = {});

// Adds the rows whose NCM indibt does not hold yet; the rows it holds stay as they are.
void AcrescentaFaltantes(const db::DatabasePtr& banco, const std::vector<LinhaIbpt>& linhas);

}  // namespace ibpt
