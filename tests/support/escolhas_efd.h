// The lists of the contributions file's window as the clerk of a trading company chooses them
// for one month, under the regime given: every choice the file needs before it is written.
#pragma once

#include "fiscalfiles/efd_contribuicoes.h"

#include <QDate>
#include <QString>

inline efd::Parametros EscolhasEfdDoMes(const QDate& inicio, const QString& regime)
{
    efd::Parametros p;
    p.inicio = inicio;
    p.fim = inicio.addMonths(1).addDays(-1);
    p.finalidade = "0 - Original";
    p.atividade = "2 - Atividade de Comércio";
    p.natureza = "00 - P.Juridica Geral";
    p.tipoTributacao = regime;
    p.tipoCredito = regime.startsWith('2') ? "   - Outros" : "1 - Aprop.Direta";
    p.tipoContribuicao = "1 - Aliquota Basica";
    p.formaApuracao = "2 - Por Registro Individualizado";
    return p;
}
