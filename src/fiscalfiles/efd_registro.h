// The line form shared by the EFD files (contributions, ICMS/IPI pieces): one register per
// line, "|" + code + "|" + every field followed by "|", Windows-1252, CR LF; and the file
// writer that keeps the count of lines per register that block 9 closes the file with.
#pragma once

#include "platform/text.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QFile>
#include <QVariant>
#include <memory>

namespace efd {

// What no field may hold: "|" splits the register, and the guides leave the non-printable
// characters (00 to 31 of the ASCII table: tab, line breaks, NUL, ESC...) out of every field.
constexpr bool ForaDoCampo(char16_t c)
{
    return c < 0x20 || c == u'|';
}
// A field as the line carries it: each character ForaDoCampo names becomes a blank (CR LF one).
QString Campo(const QString& texto);
// A text cut to the size its field has in the layout, trimmed of the blanks the cut leaves at
// its end; the text as it is when it fits.
QString CortaCampo(const QString& texto, int tamanho);
// What a run's list says of a text cut to its field's size: the field, where it stood, the
// characters it had and the size it was cut to.
QString AvisoCorte(const QString& campo, const QString& onde, qsizetype tinha, int tamanho);
// A text column, made a field and trimmed of blanks (Null gives "").
QString Texto(const QVariant& valor);
// The line of one register (without its line end), as the file carries it: a character
// outside the code page is a '?'.
QString Registro(const QString& codigo, const QStringList& campos);

// An amount with a mask ("####0.00", "#0"): decimal comma, minus sign, no grouping. A column
// without a value counts as zero: the layout wants the amount fields filled.
QString Valor(const QVariant& valor, const QString& mascara);
QString Valor(double valor, const QString& mascara);
// A rate as a register keeps it: a whole one as "#0" ("18"), one with decimals with two
// ("20,50"); one of more decimals with its own ("12,125"), which the layouts' two refuse. The
// noise a stored single leaves (7,6 kept as 7,5999999) is not a decimal of the rate.
QString Aliquota(const QVariant& valor);
// A stored date (ISO text) as ddmmyyyy; "" when there is none.
QString Data(const QVariant& valor);
QString Data(const QDate& data);
// The digits of a text (a masked CPF, CNPJ or CEP as the layout's numeric fields want it).
QString Digitos(const QString& texto);
// A state registration as the fiscal files write it: the digits of the form the requests carry
// (rotinas::InscricaoNaForma: its state's length, the leading zeros a clerk left out put back,
// SP's rural producer's 12 digits without the P), which the files' check holds against its
// state's rule by rotinas::ConfereInscricaoEscrita; "" for ISENTO. uf: the state's letters.
QString Inscricao(const QString& ie, const QString& uf);
// A CPF or CNPJ as the SPED layouts take it: without its mask, a CNPJ's letters kept
// ("M4.Q8Z.B7W/0001-66" -> "M4Q8ZB7W000166"); cutting them would name another party.
QString Documento(const QString& texto);

// Writes the file under a hidden temporary name beside it and renames it into place only when
// complete, so a stopped run never leaves a partial file under the file's own name.
class Arquivo {
public:
    bool abre(const QString& caminho);
    void escreve(const QString& codigo, const QStringList& campos);
    // Keeps the place of lines known only later (block 0 declares what block C writes): the
    // lines after it wait in a temporary file until preenche() writes the kept ones and then
    // them, so the file keeps its order, and the kept registers count in their place.
    void reserva();
    void preenche(const QList<QPair<QString, QStringList>>& linhas);
    // Lines written so far.
    int linhas() const { return linhas_; }
    // Register codes in the order of their first line, and how many lines carry each.
    const QStringList& codigos() const { return codigos_; }
    int quantos(const QString& codigo) const { return contagem_.value(codigo); }
    // Renames the complete file into place; false (with erro()) when a write failed.
    // confere (when given) sees the whole file under its temporary name first: a text back
    // refuses it, and erro() is that text.
    bool conclui(const std::function<QString(const QString& escrito)>& confere = {});
    // Drops the temporary file; a file already under the name stays as it was.
    void descarta();
    QString erro() const { return erro_; }

private:
    void conta(const QString& codigo);
    void adia(const QByteArray& linha);
    std::unique_ptr<text::TextWriter> w_;
    int linhas_ = 0;
    QStringList codigos_;
    QHash<QString, int> contagem_;
    QString erro_;
    QByteArray linha_;  // the line being written
    bool reservado_ = false;  // a place kept by reserva(), until preenche()
    qsizetype posicao_ = 0;   // where its registers stand among codigos_
    // The lines written after it meanwhile, kept in a temporary file: the month's documents
    // held in memory would cost more than writing them twice.
    std::unique_ptr<QFile> adiado_;
};

// Block 9 of an EFD file: "|9001|0|", one "|9900|" line per register code of the file (9001
// included), the 9900 lines for 9990, 9999 and 9900 themselves, "|9990|" and "|9999|".
// Returns the number of lines it wrote.
int EscreveBloco9(Arquivo& arquivo);

}  // namespace efd
