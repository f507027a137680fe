// The lists of the contributions file's window as the clerk of a trading company chooses them
// for one month, under the regime given: every choice the file needs before it is written.
#pragma once

#include "fiscalfiles/efd_contribuicoes.h"
#include "fiscalfiles/frmspedpis.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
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

// The same choices made in the window, list by list as the clerk picks them, and its period.
inline void EscolheNaJanelaEfd(frmspedpis& w, const efd::Parametros& p)
{
    const auto escolhe = [](QComboBox* c, const QString& texto) {
        c->setCurrentIndex(c->findText(texto));
        emit c->activated(c->currentIndex());
    };
    escolhe(w.txtfinalidade, p.finalidade);
    escolhe(w.txtatividade, p.atividade);
    escolhe(w.txtnat, p.natureza);
    escolhe(w.txtptrib, p.tipoTributacao);
    if (w.txtpcred->isEnabled())
        escolhe(w.txtpcred, p.tipoCredito);
    escolhe(w.txtpcontr, p.tipoContribuicao);
    escolhe(w.txtfapurar, p.formaApuracao);
    w.txtdti->setDate(p.inicio);
    w.txtdtf->setDate(p.fim);
}
