// A supplier's invoice item entered in the purchases as the purchase window saves it (moving
// stock), for the tests that need a purchase on file.
#pragma once

#include "purchases/entrada_nota.h"

#include <QDate>
#include <QString>

inline void CompraLancada(qlonglong fornecedor, const QString& nome, const QString& numero, const QString& produto,
                          double icms, double qtde, double unitario, const QDate& data = QDate(2026, 5, 20))
{
    compras::ItemEntrada e;
    e.cfop = "2102";
    e.cdfor = fornecedor;
    e.nmfor = nome;
    e.nrnf = numero;
    e.serie = "1";
    e.dte = e.dts = e.dtl = data;
    e.cdbarra = produto;
    e.dspro = produto;
    e.un = "UN";
    e.icms = icms;
    e.ipi = 0;
    e.qtde = qtde;
    e.vru = unitario;
    e.vrt = qtde * unitario;
    e.movimenta = "1 - Sim";
    compras::GravaItemEntrada(e);
}
