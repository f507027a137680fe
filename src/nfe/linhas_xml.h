// The request files handed to the signing monitor are written as text, one element a line,
// each line starting at a fixed column and ended by CR LF, in UTF-8 as their declaration says.
// Shared by the NF-e and MDF-e request writers.
#pragma once

#include "nfe/forma_xml.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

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
    LinhasXml() = default;
    // A request of that document kind: every element written through Texto takes the form its
    // schema type asks (forma_xml.h).
    explicit LinhasXml(Leiaute leiaute) : leiaute_(leiaute) {}

    // The text starting at column col (col - 1 blanks), ended by CR LF. Start and end tags in
    // it open and close the group the following elements are written in. A group opened alone
    // on its line (no attributes) and closed with nothing written in it is left out whole: its
    // content would be only the line break and indentation, which a signer may keep or drop,
    // so the digest kept would not be the one the authority echoes.
    void Linha(int col, QStringView texto);
    // <tag>escapado</tag> at column col; the value is already escaped.
    void Elemento(int col, QStringView tag, QStringView escapado);
    // <tag>valor</tag> with the value escaped here; in a request of a known kind the value is
    // put in its element's form first, and an optional element that cannot be made valid is
    // left out (false). Throws FormaRecusada for a required one.
    bool Texto(int col, QStringView tag, const QString& valor);

    // The value in the form of the element tag of the open group; nullopt when it has not that
    // form (never throws: for choosing between two elements, CPF or CNPJ).
    std::optional<QString> NaForma(QStringView tag, const QString& valor) const;
    // The innermost open group ("" before the root).
    QString Grupo() const { return grupos_.isEmpty() ? QString() : grupos_.back(); }

    QByteArray& bytes() { return saida_; }
    const QByteArray& bytes() const { return saida_; }

private:
    // A group opened on a line of its own, where its line starts and whether anything was
    // written in it yet.
    struct Aberto {
        QString nome;
        qsizetype inicio = 0;
        bool vazio = true;
    };
    void escreveConteudo();

    QByteArray saida_;
    std::optional<Leiaute> leiaute_;
    QStringList grupos_;
    QList<Aberto> abertos_;
};

}  // namespace nfe
