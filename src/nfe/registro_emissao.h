// Recording of an emission's outcome in the invoice tables: the invoice header (nf_dados) and
// its numbering row (nf_controle), written together or not at all.
#pragma once

#include "platform/db.h"

#include <QString>

namespace nfe {

struct DadosRegistro {
    QString numero;  // the monitor's txtNF (may hold leading zeros)
    QString serie;   // the monitor's txtSerie
    QString status;  // the authority's status code ("100", "110", "205")
    QString idnf;    // name of the authorised XML the monitor lists ("" when none)
    // The customer as the invoice window holds it; without the window the invoice's own
    // record gives them, so the numbering row never loses its customer.
    bool temCliente = false;
    QString cdcli;
    QString nmcli;
};

struct ResultadoRegistro {
    bool notaEncontrada = false;
    bool controleEncontrado = false;
};

bool StatusAutorizada(const QString& status);  // "100"
bool StatusDenegada(const QString& status);    // "110" or "205"

// Authorised: nf_dados processada "S", ok "S", st, idnf; nf_controle cdcli, nmcli (40
// characters), ok "S". Denied: the same with ok "D" and nmcli "DENEGADA". Without the invoice's
// row nothing is written; without the numbering row only the invoice is. Database errors are thrown (db::DbError) with nothing written.
ResultadoRegistro RegistraResultadoEmissao(const db::DatabasePtr& banco, const DadosRegistro& d);

}  // namespace nfe
