// Reading back the PDF files the writers produce: structure checks and the outside checkers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pdftest {

QByteArray ReadFile(const QString& path);

// Checks that startxref points at "xref" and that every in-use entry points at the line
// "N 0 obj" of its object. "" when all is well, else what is wrong.
QString CheckXref(const QByteArray& pdf);

// The text of object N, from its "N 0 obj" line (found through the xref) to its "endobj".
QByteArray ObjectText(const QByteArray& pdf, int number);

struct ToolResult {
    int exitCode = -1;
    QString output;  // stdout and stderr
};
ToolResult Run(const QString& program, const QStringList& args);

// qpdf --check; poppler's pdftotext (to stdout) and pdftoppm (first page, PNG).
ToolResult QpdfCheck(const QString& path);
QString PdfToText(const QString& path);
ToolResult RenderFirstPage(const QString& path, const QString& pngBase);

// The warning and error lines of qpdf's output (not its closing summary).
QStringList QpdfProblems(const ToolResult& check);

// qpdf --check of a file made by the text-report converter: "" when qpdf accepts it without a
// single warning; otherwise qpdf's whole output.
QString QpdfRecusaRelatorio(const QString& path);

}  // namespace pdftest
