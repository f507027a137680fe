// The CEP service's XML answer: the address of one CEP.
#pragma once

#include <QString>

namespace buscacep {

struct Endereco {
    QString tipoLogradouro, logradouro, bairro, cidade, uf, ibge;
};

// Reads the child elements of the root in order, each value in capitals; an element without
// content leaves its value empty. False with *erro when the text is not an XML document.
bool LeRespostaCep(const QString& xml, Endereco& e, QString* erro);

struct Resultado {
    bool ok = false;
    Endereco endereco;
    QString falha;  // error number, a blank and the description
};

// Asks the CEP service (consultas.ini, "cep=") for "/ws/<cep>/xml/". cep must be 8 digits.
Resultado ConsultaCepXml(const QString& cep);

}  // namespace buscacep
