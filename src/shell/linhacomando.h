// The command line by which a sibling program asks for an invoice emission:
// "/id/series/number/action/document/caller/origin doc/origin value" split at "/".
#pragma once

#include <QString>
#include <QStringList>

namespace linhacomando {

struct Campos {
    QStringList brutos;  // elements 1 to 9 of the split, "" when missing
    QString IdRequisicao, SerieRequisicao, NumeroRequisicao, AcaoRequisicao;
    QString CpfCnpjRequisicao, SistemaChamador;
    QString NrDocOrigem = "0";
    double VrDocOrigem = 0;
    QString ModoIntegracao = "N";
    QString erro;  // why an integration request was refused; empty when fine
};

Campos Interpreta(const QString& linha);

// Fills the shared values from the parsed fields.
void Aplica(const Campos& c);

}  // namespace linhacomando
