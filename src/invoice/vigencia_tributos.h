// The days a tax is charged on (data/tributos-vigencia.tsv): a tax whose act ended it, or that
// an act began later, is charged on a document of a day between its first and its last. A tax
// is charged by the day of its taxable event, the document's own day, never today's.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <vector>

namespace saida {

struct VigenciaTributo {
    QString tributo;     // "PIS", "COFINS"
    QDate inicio, fim;   // the first and the last day charged; invalid: no bound on that side
    QString fonte;       // the acts
};

// A day as the dated tables write it (dd/mm/yyyy); invalid for an empty field (no bound).
QDate DiaDaTabela(const QString& texto);
// Whether the day falls between the first and the last (an invalid one: no bound on that side).
bool DiaNoPeriodo(const QDate& dia, const QDate& inicio, const QDate& fim);

// The lines of a table's text (UTF-8, tab-separated, one header line); a line without a tax is
// left out.
std::vector<VigenciaTributo> LeVigenciasTributos(const QByteArray& texto);
// Every line of the shipped table, read once.
const std::vector<VigenciaTributo>& VigenciasTributos();

// Whether the tax is charged on a taxable event of that day (a tax without a line: always).
bool TributoEmVigor(const QString& tributo, const QDate& dia);

// Whether PIS and COFINS are charged on a document of that day (invalid: today's). Both end
// for taxable events from 01/01/2027 (EC 132/2023, ADCT art. 126 II; LC 214/2025), the CBS
// replacing them.
bool PisCofinsEmVigor(const QDate& dia);
// The first day neither is charged (invalid: no end in the table), and the acts that end them.
QDate FimDePisCofins();

// The day an item's PIS and COFINS fall due by. On an import (CFOP 3) they are the PIS/PASEP-
// and COFINS-Importação, due on the day the import declaration (DI, DUIMP) is registered for
// clearance (Lei 10.865/2004, art. 4º, I): registro, that day. Any other item's, and an import
// whose declaration carries no day, by the document's own day (documento): the NF-e of an import
// is issued once the goods are cleared, never before the declaration's registration, and the
// request cannot carry a declaration without its day (dDI), so no earlier day can be shown.
QDate DiaDasContribuicoes(const QDate& documento, const QString& cfop, const QDate& registro);
QString AtoDoFimDePisCofins();

// The code an item's PIS and COFINS groups carry on a document of a day the contributions no
// longer exist: 08, "operação sem incidência da contribuição", in the groups PISNT/COFINSNT,
// which carry no base, rate or value. No technical note of the NF-e up to NT 2025.002 and NT
// 13/2026 gives another code for 2027, and rules 745/748 still require both groups.
inline constexpr char kCstSemContribuicao[] = "08";

}  // namespace saida
