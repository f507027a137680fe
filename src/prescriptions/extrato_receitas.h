// The technician's extract of the prescriptions printed under one ART number in a period: a PDF
// "Extrato de Receitas" with the issuing company and the responsible technician on every page
// and one line per prescription with its invoice's recipient. The lines can carry a running
// number from a start the technician gives (prescriptions numbered in the CFTA register).
// Free of widgets.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace receituario {

struct EmpresaExtrato {
    QString nome, rua, nr, bairro, cnpj, ie, fone;
};
struct TecnicoExtrato {
    QString nome, cpf;
};
struct CabecalhoExtrato {
    std::optional<EmpresaExtrato> empresa;  // none: the company lines are left out
    std::optional<TecnicoExtrato> tecnico;  // none: the technician line is left out
};

// The company (first row of empresa) and the technician (first row of ProfResp), as stored.
CabecalhoExtrato LeCabecalhoExtrato(db::Database& dados);

// The column titles and one listed line: ART number (18, left), prescription (16), date (10),
// client (30), CPF/CNPJ (18, right), joined by blanks; a longer value keeps its leftmost part.
QString TitulosExtrato();
QString LinhaExtrato(const QString& nrart, const QString& nrrec, const QDate& dtimp, const QString& cliente,
                     const QString& cpf);

// The listed lines: every distinct ART number, prescription number, invoice and print date of
// HistImpRec with that ART number (compared as typed) printed in the period, in print-date then
// invoice order, each with its invoice's recipient; a prescription whose invoice is not in
// nf_dados is left out. A start number that is not blank replaces the prescription numbers:
// shown as typed on the first line, then one more on each line while it is a number.
// aCada is told each invoice number before it is looked up.
QStringList LinhasExtrato(db::Database& dados, const QString& nrart, const QDate& inicio, const QDate& fim,
                          const QString& numeroInicial, const std::function<void(const QString&)>& aCada = {});

// The PDF's path: temp/ExtratoReceitas_<yyyyMMddhhmmss>.PDF under the program folder.
QString CaminhoExtrato(const QString& pastaPrograma, const QDateTime& agora);

// Writes the extract through the PDF writer (59 lines a page, the header on each) and opens it
// in the viewer. False when the file could not be written (the writer said why).
bool GeraExtratoPdf(const QString& caminho, const QString& pastaFontes, const CabecalhoExtrato& cabecalho,
                    const QStringList& linhas);

}  // namespace receituario
