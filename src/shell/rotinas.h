// Shared routines used by windows all over the system: text cleaning, document checks and
// the date text of SQL literals. Pure functions; the shared values they used to leave behind
// (CpfCnpjFormatado, DocValido, GtinValido) are set by thin wrappers in the Variaveis module.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

namespace rotinas {

// Same length as the input: accented letters lose their accent (same case), "&" -> "E",
// "€" -> "C", "ª", "´", "º" and CR -> blank, LF -> ";". Exact (case-sensitive) match;
// every other character is kept.
QString TiraAcentos(const QString& texto);

struct ResultadoCpfCnpj {
    QString formatado;  // masked document, or "" when not valid
    bool valido = false;
};

// Checks a CPF (11 digits, or 14 characters masked) or a CNPJ (14 characters, or 18 masked)
// by its check digits. A CNPJ's first 12 characters may be capital letters (small ones typed are
// taken as capitals), each counting its ASCII code less 48; its last 2 are digits; one of a single digit repeated (zeros included) is no document. An 18-character text ending
// in "CPF" is accepted as it is.
// Also leaves the result in Var.CpfCnpjFormatado and Var.DocValido, where windows read it.
ResultadoCpfCnpj ValidarCpfCnpj(const QString& doc);
// The same check, leaving the shared values alone: for a document that is not the one a window
// shows (the intermediary's CNPJ beside the recipient's).
ResultadoCpfCnpj ConfereCpfCnpj(const QString& doc);

// EAN-8, UPC-A and EAN-13 through their 13-digit form, and GTIN-14: a text of digits only is
// rewritten zero-padded to 13 digits (a GTIN-14 not starting with 0 stays as it is); true when
// it then has a right check digit. Also sets Var.GtinValido to "S" or "N".
bool ValidaGtin(QString& gtin);

// A GTIN-8, -12, -13 or -14 as the authority takes it: digits only, nothing around them, and
// the check digit right. "SEM GTIN" is no GTIN: callers let it through themselves.
bool GtinCorreto(const QString& gtin);
// What an invoice item may carry as its GTIN: none, "SEM GTIN", or one GtinCorreto takes.
bool GtinAceito(const QString& gtin);

// An item's NCM as the authority takes it: 8 digits (the dots of a typed code aside), or "00"
// for an item that is no goods. A 2-digit chapter alone is refused.
bool NcmCompleto(const QString& ncm);

// A vehicle plate as a clerk types it ("EJK-2B45", "ejk 2b45"): the plate in capitals without
// its hyphen or blanks, when it has a Brazilian form (the old ABC1234 or the Mercosul ABC1D23);
// nullopt for anything else, empty included.
std::optional<QString> PlacaVeiculo(const QString& texto);

// An RNTRC as typed, bare or masked ("45123456", "45.123.456"): its 8 digits; nullopt for any
// other count of digits, letters, or nothing.
std::optional<QString> RntrcDigitado(const QString& texto);

// Month "00", "/", day without leading zero, "/", four-digit year: "03/5/2024".
// An invalid date gives "".
QString DataSql(const QDate& data);

// Removes ".", "/" and "-" (a masked CPF/CNPJ becomes its bare digits).
QString TiraMascara(const QString& texto);

// A key from outside (a CPF/CNPJ, a product's code or GTIN, an NCM, a municipality code, an
// order number) that names nothing: blank, punctuation only, zeros only, or "SEM GTIN". A
// lookup by such a key matches no row: the register's rows without one are not its match.
bool SemChave(const QString& chave);

// The tax regime code (CRT) of a company or of an NF-e's issuer, read by its first character:
// "1" and "4" (the individual micro-entrepreneur, MEI) are both the Simples Nacional, whose
// items state a CSOSN where the other regimes state a CST.
bool SimplesNacional(const QString& crt);

// As SemChave for an NCM, where "00" (an item that is no goods) is a code of its own.
bool NcmSemChave(const QString& ncm);

// The characters of a CPF/CNPJ, whatever its mask ("529.982.247/25", "529 982 247-25",
// "12.ABC.345/01DE-35"): its digits, or the 14 characters of a CNPJ with letters
// (text::DocumentoSemMascara), to compare documents by; "" when it names no party (SemChave).
QString DigitosDocumento(const QString& documento);

// A CPF/CNPJ as every register keeps it: a right CNPJ, whatever mask, blanks or small letters it
// was typed with, as its 14 characters ("mg.7k2.p9q/0001-99" -> "MG7K2P9Q000199"), the one form
// the files, keys and searches take; any other text (a CPF, "EXTERIOR", a CNPJ whose check digits
// are wrong) as given, for the register to keep or refuse as before.
QString DocumentoGuardado(const QString& digitado);
// A document kept by a register as the windows show it: a bare CNPJ with its mask, so that the
// clerk sees it as typed; anything else (a row kept masked by an earlier release, a CPF) as kept.
QString DocumentoMostrado(const QString& guardado);

// The forms a CPF/CNPJ is kept under, to find it through an index on the stored column whatever
// the mask it was typed with: its digits and, with the 11 digits of a CPF or the 14 of a CNPJ, the
// same digits masked ("52998224725", "529.982.247-25"). Empty when it names no party (SemChave).
QStringList FormasDoDocumento(const QString& documento);
// The condition that finds a document in a column through its index: "coluna in (?, ?)" with the
// forms above as its parameters, or "0" (no row) when the document names no party.
struct CondicaoSql {
    QString condicao;
    QVariantList params;
};
CondicaoSql BuscaPorDocumento(const QString& coluna, const QString& documento);

// A CNPJ as the layouts write it: 12 digits or capital letters, then 2 digits (the check
// digits are not checked).
bool FormaCnpj(const QString& cnpj);
// FormaCnpj with at least one letter: the form the Receita issues since July 2026, which the
// fixed layouts of the state files cannot carry.
bool CnpjComLetras(const QString& cnpj);

// A text of ASCII digits only, not empty; with tamanho, of exactly that many.
bool SoDigitos(const QString& texto, int tamanho = -1);

// Every "." becomes ",".
QString PontoParaVirgula(const QString& texto);

// Same length as the input: "." -> ","; "/", "<", CR, LF and every character that
// TiraAcentos replaces -> blank.
QString LimpaValorXml(const QString& texto);

// The text before the first "<" of a piece of XML; a number there comes back with its
// decimal point turned into a comma ("10.50</x>" -> "10,50").
QString ValorAntesTag(const QString& texto);

}  // namespace rotinas
