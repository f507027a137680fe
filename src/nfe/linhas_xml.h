// The request files handed to the signing monitor are written as text, one element a line,
// each line starting at a fixed column and ended by CR LF, in UTF-8 as their declaration says.
// Shared by the NF-e and MDF-e request writers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace nfe {

// The text in the characters a request's text elements take (Latin-1 letters, accents kept):
// what e-mails and word processors put in a pasted text becomes its plain form (curly quotes
// ' and ", dashes and the minus sign -, "…" ..., special blanks a blank, invisible marks
// nothing, letters written with a separate accent composed, "€" EUR); any other character
// beyond Latin-1 is left out; blanks a replacement leaves at either end are dropped, as a text
// element neither starts nor ends with one. A text already plain comes back as it is.
QString TextoPlano(const QString& texto);

// The text as XML content, plain (TextoPlano): "&", "<", ">" escaped; line ends and other
// control characters, which no element may hold, become ";" (line feed) or a blank; blanks a
// replaced character leaves at either end are dropped.
QString EscapaXml(const QString& texto);

// A number with a point as the decimal separator whatever the workstation uses, no thousands
// separator, exactly d decimals, halves rounded away from zero as the masks round
// (ValorPonto(1234.5, 2) = "1234.50"; never "-0.00").
QString ValorPonto(double v, int decimais);

// The request's bytes, built line by line.
class LinhasXml {
public:
    // The text starting at column col (col - 1 blanks), ended by CR LF.
    void Linha(int col, QStringView texto);
    // <tag>escapado</tag> at column col; the value is already escaped.
    void Elemento(int col, QStringView tag, QStringView escapado);
    // <tag>valor</tag> with the value escaped here.
    void Texto(int col, QStringView tag, const QString& valor) { Elemento(col, tag, EscapaXml(valor)); }

    QByteArray& bytes() { return saida_; }
    const QByteArray& bytes() const { return saida_; }

private:
    QByteArray saida_;
};

}  // namespace nfe
