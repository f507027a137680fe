// The days from which the authority applies the rules a technical note switched on after the
// layout (data/regras-vigencia.tsv): per rule, the issuer's states, the first day in production
// and in homologation and the last day when an act ended it. A rule of the tables is checked on
// the document's own day and environment, so the next note is a line of that file; a rule with
// no line applies as the layout always applied it.
#pragma once

#include "platform/xml.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace nfe {

struct VigenciaRegra {
    int numero = 0;
    QString raiz;    // "NFe", "MDFe", "CTe", "envEvento"; "inutNFe": a service a state ended
    QString codigo;  // the rule's field identifier in the act ("BA02-35")
    QString uf;      // "*" every state, "SP" one state, "-" none (known and off)
    QDate producao, homologacao, fim;  // fim: the last day in force; invalid: none
    QString fonte;   // the act and its version
};

// The lines of a table's text (UTF-8, tab-separated, one header line); a line without a rule
// number is left out.
std::vector<VigenciaRegra> LeVigencias(const QByteArray& texto);
// Every line of the shipped table, read once.
const std::vector<VigenciaRegra>& VigenciasRegras();

// The day, the environment (tpAmb "1" production, "2" homologation) and the issuer's state (two
// letters) a document is checked on.
struct DiaDoDocumento {
    QDate dia;
    QString tpAmb;
    QString uf;
};

// The day of a request as the authority reads it: the emission (dhEmi) of an NF-e, a CT-e or an
// MDF-e, the event's own moment (dhEvento) for an event; its tpAmb and its issuer's state.
DiaDoDocumento DiaDoPedido(const xml::Node& raiz);

// Whether the rule applies to a document of that day: true for a rule the table does not date.
bool RegraEmVigor(const QString& raiz, const QString& codigo, const DiaDoDocumento& d);
// Whether the table dates the rule at all.
bool RegraDatada(const QString& raiz, const QString& codigo);
// The first day the rule applies in that environment and state (invalid: never, or undated),
// and the act that sets it, for the messages.
QDate InicioDaRegra(const QString& raiz, const QString& codigo, const DiaDoDocumento& d);
QString FonteDaRegra(const QString& raiz, const QString& codigo);

// The company's environment: as loaded at the start, else as its settings file says now.
QString AmbienteConfigurado();

// The rules of a consumer's document referenced by an NF-e (the NFC-e, model 65; the CF-e SAT,
// model 59): an exit NF-e of a purpose other than complement (2) or return (4) may not carry one
// (679, BA02-35; per item VC02-40) and a CFOP 5929/6929 may not carry an NFC-e whatever its
// purpose (375, I08-180), each from its day. "" when the note may carry it; else the refusal in
// the clerk's words, *regra the rule's number. codigo picks one rule ("I08-180", "BA02-35",
// "VC02-40"); "" checks both, the CFOP's first.
struct NotaReferenciando {
    QString tpNF;     // "0" entry, "1" exit
    QString finNFe;   // "1".."4"
    QStringList cfops;
    DiaDoDocumento quando;
};
QString RecusaDocumentoDeConsumidor(const NotaReferenciando& nota, const QString& modelo, int* regra,
                                    const QString& codigo = {});

// Whether a reference of that kind ("refNF": a model 1 or 2 note, 681; "refNFP": a producer's
// note, 682; "refECF": a fiscal printer's coupon, 924) may still be written on that day; and
// the refusal that says why not and the way out (*regra: the rule's number).
bool ReferenciaAceita(const QString& tag, const DiaDoDocumento& d);
QString RecusaReferenciaProibida(const QString& tag, const DiaDoDocumento& d, int* regra = nullptr);

}  // namespace nfe
