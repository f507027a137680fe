// Reading of the answers the monitor files for an NF-e, and the roads that record them. The
// recording itself is the NF-e owner's (estado_nfe.h), which writes the invoice header (nf_dados)
// and its numbering row (nf_controle) together or not at all.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace nfe {

// The authority's authorisations of use: 100, and 150 (authorised out of time).
bool StatusAutorizada(const QString& status);
// The authority's "Uso Denegado" answers: 110, 205 (denied in its records), 301 (issuer's fiscal
// irregularity), 302 (recipient's), 303 (recipient not enabled in the state).
bool StatusDenegada(const QString& status);

// The status the authority gave the document of that key in a filed answer: the cStat of the
// protocol (infProt) whose key element (elementoChave: "chNFe", "chCTe", "chMDFe") holds the
// key. nullopt when the file does not read as such: missing, empty, cut short, or without a
// protocol of this key (another document's). ambiente, when given, receives that protocol's
// tpAmb.
std::optional<QString> StatusProtocoloArquivado(const QString& caminho, const QString& elementoChave,
                                                const QString& chave, QString* ambiente = nullptr);

// Every key the program may have written for the invoice whose stored key is chave: that key,
// then its twins of emission type 1 (normal) and 2 (the contingency writing replaces the one by
// the other), each once. None for a key that is not a valid access key.
QStringList ChavesDaNota(const QString& chave);

// The final answer the monitor filed for the NF-e under one of its keys, wherever it was waited
// for, as the answer itself says: the authorised XML in the authorised folder of one of the
// months whose protocol for that key authorises it (100, 150) or denies it (a denial code), else
// the denied copy in the sent folder's Denegados/ of one of them whose protocol denies it. A
// file there that does not read as such (empty, cut short, another key's, a refusal) records
// nothing: its path is added to ilegiveis. nullopt when nothing readable was filed.
struct DesfechoArquivado {
    QString status;   // the protocol's cStat
    QString arquivo;  // its file name as filed
    QString chave;    // the key it answers
};
std::optional<DesfechoArquivado> ProcuraDesfechoArquivado(const QStringList& chaves, const QStringList& meses,
                                                          QStringList* ilegiveis = nullptr);

// The invoice's total (vNF) as the authority authorised it: read from the authorised archive of
// one of chaves, in one of meses, whose protocol authorises it (100, 150). nullopt when none is
// filed or it carries no total.
std::optional<double> ValorAutorizado(const QStringList& chaves, const QStringList& meses);

// The month folders where the monitor may have filed an invoice's answer: the month of its date
// (MMyyyy) and the month its key carries, each once.
QStringList MesesDaNota(const QVariant& dte, const QString& chave);

// The invoices handed to the monitor whose outcome is not recorded, as a condition on nf_dados
// (the pending list): ok "N" and processada "N", or processada empty on an invoice whose
// hand-over wrote its emission form (tpems). The index on the state it is read by is made first
// in a file of an older release.
QString CondicaoNotaPendente(db::Database& banco);

// Records, as the follow-up records it, the filed answer of the invoice of that series and number
// while its outcome is not recorded (ok "N", whatever processada holds), under any of its keys.
// Returns the filed outcome it recorded (nullopt: nothing pending, or nothing readable filed);
// the filed files that do not read as an answer are added to ilegiveis. Database errors are
// thrown (db::DbError).
std::optional<DesfechoArquivado> RegistraDesfechoArquivado(const db::DatabasePtr& banco, const QString& serie,
                                                           const QString& numero, QStringList* ilegiveis = nullptr);
// The same for every invoice whose outcome is not recorded. Returns how many were recorded.
int RegistraDesfechosArquivados(const db::DatabasePtr& banco, QStringList* ilegiveis = nullptr);
// The message naming the filed files that were not recorded ("" when there are none).
QString AvisoArquivosIlegiveis(const QStringList& ilegiveis);

// Records what a status query (its answer file, retConsSitNFe) learned of the invoice of that
// key whose outcome is not recorded: an authorisation or a denial of this key, as the follow-up
// records it; or that the authority does not hold the key (217), which ends the request handed
// over under it (the owners' record) unless the monitor still holds it. Returns the status
// recorded (nullopt: nothing). Throws db::DbError.
std::optional<QString> RegistraConsultaSituacao(const db::DatabasePtr& banco, const QString& chave,
                                                const QString& resposta);

// Why the stored invoice of that series and number may no longer be changed or sent, read afresh
// ("" when it may): an answer filed meanwhile is recorded first; then authorised, cancelled,
// denied, voided, or waiting for the authority (st "105", or its request still in the monitor's
// send or in-processing folders under any of its keys). A number without a stored invoice may.
// Throws db::DbError.
QString MotivoNotaFechada(const db::DatabasePtr& banco, const QString& serie, const QString& numero);

}  // namespace nfe
