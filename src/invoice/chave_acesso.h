// The 44-digit access key of an electronic fiscal document (NF-e, and with another model the
// CT-e and MDF-e): state, year and month, issuer CNPJ, model, series, number, emission type,
// numeric code and a modulus-11 check digit. One check-digit routine serves the keys built
// here and the keys a user types (referenced documents).
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace saida {

// Check digit of the first 43 characters of a key: weights 4,3,2,9,8,...,2 from the left
// (2 to 9 from the right, again and again); a digit or a capital letter (of an issuer's CNPJ
// with letters) counts its ASCII code less 48, any other character and a position beyond the
// text's end 0; 11 minus the sum modulo 11, or 0 when that is above 9.
int DigitoVerificadorChave(const QString& corpo);

// The form of a key: 44 digits, but for the issuer's CNPJ (positions 7-20), which may carry
// capital letters (rotinas::FormaCnpj). The check digit is not checked.
bool FormaChaveAcesso(const QString& chave);
// A key of that form whose last character is the check digit of the first 43.
bool ChaveAcessoValida(const QString& chave);
// A valid key (ChaveAcessoValida) of the document model given ("55" NF-e, "65" NFC-e, "57"
// CT-e, "58" MDF-e), read at positions 21-22.
bool ChaveDoModelo(const QString& chave, const QString& modelo);

struct DadosChave {
    QString cUF;      // IBGE state code, 2 digits
    QDate data;       // date of issue
    QString cnpj;     // issuer CNPJ, 14 digits (no punctuation)
    QString modelo = QStringLiteral("55");
    QString serie;    // 0..999
    QString numero;   // 1..999999999
    QString tpEmis = QStringLiteral("1");  // emission type, 1 digit
    QString cNF;      // numeric code, 8 digits; empty: the date as "mmyyyydd"
};

// The key, or nullopt with the reason in *erro (Portuguese, fit to show) when a part has the
// wrong form: the key is never built from a state code, CNPJ, series, number or numeric code
// that would not give 44 digits.
std::optional<QString> MontaChaveAcesso(const DadosChave& dados, QString* erro = nullptr);

// The key of a transport document (model "57" CT-e, "58" MDF-e): the issuer's state code and
// CNPJ as stored, the emission date's year and month, the model, series, number, emission type
// 1 and the numeric code made of the CNPJ's first two characters (a letter's value less 48, its
// last digit) and the number in six digits.
// A number above 999999 would not fit that code and is refused like any other part that would
// not give 44 digits (nullopt, the reason in *erro).
inline constexpr qint64 kMaiorNumeroTransporte = 999999;
std::optional<QString> ChaveTransporte(const QString& modelo, const QString& cUF, const QString& cnpj,
                                       const QDate& emissao, const QString& serie, const QString& numero,
                                       QString* erro = nullptr);

// What the clerk is told when a series of a transport document (documento "CT-e", "MDF-e")
// has no number left that fits the key; outra says where another series is chosen.
QString TextoSerieEsgotada(const QString& documento, const QString& serie, const QString& outra);

// The same key with another emission type (position 35) and its check digit recomputed, for
// the emission in contingency; "" when the key is not a valid one or the type not one digit.
QString ChaveComTipoEmissao(const QString& chave, const QString& tpEmis);

}  // namespace saida
