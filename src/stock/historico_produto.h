// What the product history window (frmhistprod) does besides its widgets: the product look-up,
// the choice of listing, the report file and the rows of its spreadsheet.
//
// The listings are fixed-width lines joined by "|"; the report copies them unchanged under its
// heading block and the spreadsheet splits them into cells, so both work on whatever the
// window's list holds.
#pragma once

#include "platform/db.h"
#include "reports/historico_nfs.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace histprod {

// The product register the window looks codes up in: the sibling system's database in the
// external database mode, the data folder's otherwise.
db::DatabasePtr BancoProdutos();
// The description of the first product of that code; "" when there is none.
QString DescricaoDoProduto(db::Database& produtos, const QString& codigo);

// The listings, by the first character of the filter.
enum class Listagem { Compras, SaidasNfe, ResumoVendido, EntradasNfe, NfeDetalhada };
std::optional<Listagem> ListagemDoFiltro(const QString& filtro);

// What a listing reads: the product code as typed (not trimmed) and the period, both days
// included.
struct Pedido {
    QString produto;
    histnfs::Periodo periodo;
};
// The lines of the listing the filter names, for the window's list.
QStringList GeraListagem(Listagem l, db::Database& dados, db::Database& produtos, const Pedido& p);

// The boxes of the window as the report and the spreadsheet show them.
struct Cabecalho {
    QString titulo;     // the main window's title
    QString filtro;     // text of the filter box
    QString produto;    // text of the product code box
    QString descricao;  // text of the description box
    histnfs::Periodo periodo;
    QDateTime impresso;
};
// The report: pages of at most 47 lines under the seven-line heading block, each page but the
// last closed by a rule of "_" and a form feed. False, with the reason, when it cannot be
// written.
bool EscreveRelatorio(const QStringList& linhas, const Cabecalho& cab, const QString& caminho,
                      QString* erro = nullptr);
// The spreadsheet's rows: three title rows, then one row per line split at "|", each piece
// trimmed, a piece beginning with "===" or "---" an empty cell (a null entry).
QList<QStringList> LinhasPlanilha(const QStringList& linhas, const Cabecalho& cab);

}  // namespace histprod
