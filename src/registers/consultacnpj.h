// The public CNPJ registry and CEP service the party windows fill their fields from.
//
// Addresses: built-in defaults, overridden line by line by consultas.ini in the program folder
// ("cnpj=<base address>", "cep=<base address>", "tempo=<seconds>"), so that a site (or a test)
// can point the lookups elsewhere. Only digits ever reach the path, percent-encoded.
#pragma once

#include <QString>

namespace consulta {

struct Servicos {
    QString cnpj;     // base address of the CNPJ registry, without a trailing '/'
    QString cep;      // base address of the CEP service
    int tempo = 20;   // seconds a lookup may take
};
Servicos EnderecosServicos();

// The registry's answer for one CNPJ: "/v1/cnpj/" and the 14 digits of the given text.
// Returns the body of the answer, or "404 Error" when the registry answers 404. On a failure
// (not a CNPJ, unreachable, time-out, other error status) returns "" and sets *erro.
QString ConsultaCnpjReceita(const QString& cnpj, QString* erro = nullptr);

// The text value of a top-level key of a JSON object, read with the JSON bag. "" when the
// text is not a JSON object, the key is missing, or its value is not a text (a number is
// given as its JSON text). *achou tells a present text or number value from the rest.
QString CampoJson(const QString& json, const QString& key, bool* achou = nullptr);

// The CEP service's answer for the 8 digits of cep ("/ws/<cep>/json/"): the body, or "" with
// *erro set on a failure (not 8 digits, unreachable, time-out, error status).
QString ConsultaCep(const QString& cep, QString* erro = nullptr);

// What the registry answer holds, already checked: a JSON object without an error status.
// False with *erro (a message for the user) when the answer cannot be used.
bool RespostaCnpjValida(const QString& corpo, QString* erro);

}  // namespace consulta
