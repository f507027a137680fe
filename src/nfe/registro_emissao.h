// Recording of an emission's outcome in the invoice tables: the invoice header (nf_dados) and
// its numbering row (nf_controle), written together or not at all.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <optional>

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
// The authority's "Uso Denegado" answers: 110, 205 (denied in its records), 301 (issuer's fiscal
// irregularity), 302 (recipient's), 303 (recipient not enabled in the state).
bool StatusDenegada(const QString& status);

// Authorised: nf_dados processada "S", ok "S", st, idnf; nf_controle cdcli, nmcli (40
// characters), ok "S". Denied: the same with ok "D" and nmcli "DENEGADA". Without the invoice's
// row nothing is written; without the numbering row only the invoice is. Database errors are thrown (db::DbError) with nothing written.
ResultadoRegistro RegistraResultadoEmissao(const db::DatabasePtr& banco, const DadosRegistro& d);

// The final answer the monitor filed for the NF-e of a key, wherever it was waited for: the
// authorised XML in the authorised folder of one of the months, else the denied copy in the
// sent folder's Denegados/ of one of them. Status: the protocol's cStat as filed ("100" when an
// authorised XML holds no denial code; "110" when a denied copy holds none). nullopt for a key
// that is not 44 digits or when nothing was filed.
struct DesfechoArquivado {
    QString status;
    QString arquivo;  // its file name as filed
};
std::optional<DesfechoArquivado> ProcuraDesfechoArquivado(const QString& chave, const QStringList& meses);

// The month folders where the monitor may have filed an invoice's answer: the month of its date
// (MMyyyy) and the month its key carries, each once.
QStringList MesesDaNota(const QVariant& dte, const QString& chave);

// Records, as the follow-up records it, the filed answer of the invoice of that series and number
// while it is still pending (ok and processada "N"). Returns the filed outcome it recorded
// (nullopt: nothing pending, or nothing filed). Database errors are thrown (db::DbError).
std::optional<DesfechoArquivado> RegistraDesfechoArquivado(const db::DatabasePtr& banco, const QString& serie,
                                                           const QString& numero);
// The same for every pending invoice. Returns how many were recorded.
int RegistraDesfechosArquivados(const db::DatabasePtr& banco);

}  // namespace nfe
