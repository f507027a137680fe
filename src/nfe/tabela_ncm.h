#pragma once
// The NCM codes in force, from the published nomenclature shipped with the program
// (data/ncm.tsv), for the authority's rule 778 and the register's warning: a code the
// authority no longer knows stops the emission, so it is told where the clerk keys it.
#include "platform/db.h"

#include <QDate>
#include <QHash>
#include <QString>

namespace tabela_ncm {

// Whether the 8-digit code is in the published table on that day (its start and end dates
// included). False for a blank, a code of another length, or one the table never had.
bool EmVigor(const QString& ncm, const QDate& dia);

// Whether the shipped table speaks for that day: it was read, and the day is not before the
// start of its oldest code (an edition knows nothing of the codes in force before it).
bool Cobre(const QDate& dia);

// The day of the shipped edition (the "Vigente em" date of its header): on a later day a code it
// lacks may have been created since, and its absence proves nothing.
QDate Edicao();

// What the tables say of a code on a document's day (rule 778).
struct Parecer {
    enum Tipo {
        Conhecido,    // in force that day by a table that speaks for it
        Extinto,      // its validity ended before the day (data: its last day)
        AindaNao,     // it comes into force after the day (data: its first day)
        Inexistente,  // a table in force that day, or not older than it, lacks it
        Incerto,      // only tables older than the day lack it: the clerk is asked
    };
    Tipo tipo = Conhecido;
    QDate data;
    QString tabela;  // the table that says so, or (Incerto) the tables with their dates
};

// The shipped nomenclature and the installation's IBPT table (indibt of dados, whose rows keep
// the validity the published file gave them) held against the codes of one day. A row without
// dates (imported before they were kept) tells that the code existed, not when.
class ConsultaNcm {
public:
    // dados may be null (or lack indibt): the shipped table alone answers.
    ConsultaNcm(const db::DatabasePtr& dados, const QDate& dia);
    Parecer Confere(const QString& ncm);

private:
    struct LinhaIbpt {
        QDate inicio, fim;
        bool datada = false;
    };
    QList<LinhaIbpt> LinhasIbpt(const QString& ncm);
    db::DatabasePtr dados_;
    QDate dia_;
    bool ibptVazia_ = true;
    bool ibptVigente_ = false;  // some row of the table covers the day
    QDate ibptAte_;             // the last day of its rows' validity (invalid: no dates kept)
    QHash<QString, Parecer> vistos_;
};

}  // namespace tabela_ncm
