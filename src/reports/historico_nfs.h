// The listings of the issued-invoice history (frmhistoriconfs): each one reads the invoice
// tables of one period and gives the lines the window shows in its list and prints.
//
// Lines are fixed-width fields joined by "|": texts are blank-filled or cut to their field,
// amounts are justified in theirs but never cut (a wider amount pushes the rest of the line to
// the right), so what a line shows is the whole value. Totals add the amounts as the lines show
// them, to the cent.
#pragma once

#include "platform/db.h"
#include "platform/vb.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace histnfs {

// Both days included.
struct Periodo {
    QDate inicio;
    QDate fim;
};

// The period as bound values: from the first day to the day after the last, so that a date
// stored with a time of day still falls inside.
QVariantList Limites(const Periodo& p);

// Amounts as the lines show them: two decimals, half away from zero, added to the cent.
class Total {
public:
    void soma(double v) { c_ += vb::Currency::fromDouble(vb::RoundHalfUp(v, 2)); }
    QString moeda() const { return vb::Format(c_, QStringLiteral("Currency")); }
    QString mascara(const QString& m) const { return vb::Format(c_, m); }
    double valor() const { return c_.toDouble(); }
    friend Total operator-(Total a, const Total& b)
    {
        a.c_ -= b.c_;
        return a;
    }

private:
    vb::Currency c_;
};

// Field helpers shared by the listings.
QString Regua(char c, int n);
// The fields joined by "|".
QString Junta(std::initializer_list<QString> campos);
// The width of an invoice's number in the listings: the NF-e's nine digits, never cut.
inline constexpr int kLarguraNumero = 9;
QString Texto(const QString& s, int largura);         // left, blank-filled or cut
QString TextoDireita(const QString& s, int largura);  // right, cut to its first characters
// An amount in its field, right-justified (or left), never cut.
QString Quantia(const QString& s, int largura, bool aEsquerda = false);
QString Moeda(double valor);
// The emission date as the workstation shows a short date; "" when empty.
QString DataCurta(const QVariant& dte);

// Codes 0, 1, 2, 4 and B: the invoices of the period, one line each, and three total lines
// (under code 0 without the cancelled, denied and voided invoices, which billed nothing).
// conteudo is the text of the content box (code 4: the CPF/CNPJ is its characters 52 to 69).
QStringList ListaPeriodo(db::Database& banco, QChar codigo, const Periodo& p, const QString& conteudo);
// Code E: amounts by payment means of the period's authorised invoices.
QStringList ResumoMeioPagamento(db::Database& banco, const Periodo& p);

// Codes 9 and A: the rows of the selection list.
QStringList CarregaListaClientes(db::Database& banco);
QStringList CarregaListaMunicipios(db::Database& banco);
// The invoices of the chosen recipients (rows of CarregaListaClientes), in detail, or of every
// customer of the chosen municipalities (rows of CarregaListaMunicipios), one line each.
QStringList ListaNotasPorClientes(db::Database& banco, const Periodo& p, const QStringList& escolhidos);
QStringList ListaNotasPorMunicipio(db::Database& banco, const Periodo& p, const QStringList& escolhidos);

// Code 5: sales billed per recipient (simplificado) or per invoice.
QStringList ListaVendasPorDestinatario(db::Database& banco, const Periodo& p, bool simplificado,
                                       const QString& conteudo);

// The CFOP summary; sentido 'T' every item, 'E' incoming items, 'S' outgoing items.
QStringList ResumoPorCfop(db::Database& banco, const Periodo& p, QChar sentido);
// Code 3: the billed total of the CFOP at the start of conteudo, or its invoices (detalhado).
QStringList ListaPorCfop(db::Database& banco, const Periodo& p, bool detalhado, const QString& conteudo);

// Codes 7 (incoming, with subtotals per sender) and 8 (outgoing), followed by the CFOP summary
// of the same direction.
QStringList ListaNotasEntradaSaida(db::Database& banco, const Periodo& p, QChar filtro);

// Code D: billed sales month by month.
QStringList ResumoFaturadoPorMes(db::Database& banco, const Periodo& p);

// The invoice a list line names, for the item view; empty texts when it names none.
struct NotaDaLinha {
    QString serie;
    QString nfnr;
};
NotaDaLinha NotaDaLinhaDoCodigo(QChar codigo, const QString& linha);

// What the report file carries besides the lines.
struct CabecalhoRelatorio {
    QString titulo;    // the main window's title
    QString filtro;    // text of the filter box
    QString conteudo;  // text of the content box
    Periodo periodo;
    QDateTime impresso;
};
// Writes the lines into caminho as pages of 47 entries under the seven-line header, each page
// but the last closed by a rule, the maker's line and a form feed. False, with the reason in
// erro, when the file cannot be written.
bool EscreveRelatorio(const QStringList& linhas, const CabecalhoRelatorio& cab, const QString& caminho,
                      QString* erro = nullptr);

// The lines as Windows-1252 text, each ended by CR LF, replacing the file.
bool EscreveLinhas(const QStringList& linhas, const QString& caminho, QString* erro = nullptr);
// A paged report: the header at the top of every page, then the lines, the line counter
// starting at contadorInicial after each header; a line that finds the counter above 54 first
// closes the page with the footer and a form-feed line. completaUltima: the last page is
// filled with empty lines up to line 54 and closed by the footer (no form feed).
// The paging of EscrevePaginas without the file: the header, the lines and, before a line that
// finds the counter above 54, the footer and (saltaPagina) a form-feed line. contadorFinal, when
// given, receives the counter after the last line.
QStringList Pagina(const QStringList& cabecalho, int contadorInicial, const QStringList& rodape,
                   const QStringList& linhas, bool saltaPagina = true, int* contadorFinal = nullptr);
bool EscrevePaginas(const QString& caminho, const QStringList& cabecalho, int contadorInicial,
                    const QStringList& rodape, const QStringList& linhas, bool completaUltima,
                    QString* erro = nullptr);

}  // namespace histnfs
