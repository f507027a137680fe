// Routines of the party register windows that need no window: the table step, the list
// queries, the code criterion and the release code for a duplicate CPF/CNPJ.
#pragma once

#include <QString>
#include <QVariantList>

namespace db { class Database; }

namespace partes {

// The list of one kind ("C", "F", "T"): the query and its parameters.
struct Consulta {
    QString sql;
    QVariantList params;
};
enum class Ordem { Nome, Codigo };
enum class Filtro { Nenhum, RazaoSocial, Municipio, Endereco };
Consulta ConsultaLista(const QString& tipo, Ordem ordem = Ordem::Nome, Filtro filtro = Filtro::Nenhum,
                       const QString& palavra = {});

// The condition, on a party code column (a fixed name, never input), that an invoice header or
// a purchase names the party (the supplier of a purchase, or the customer it names): such a
// party may not leave the register, or the document would point at a code nobody has.
QString ParteReferida(const QString& colunaCodigo);

// The criterion that finds a party by the text of the code field, as Jet's "cdcli like"
// did: a plain number finds that code, "*", "?", "#" and [lists] are wildcards, anything
// else finds nothing (nuncaAcha). A plain number goes through the key's index.
struct Criterio {
    QString where;
    QVariantList params;
    bool nuncaAcha = false;
};
Criterio CriterioCodigo(const QString& texto);

// The code that releases a second customer with a CPF/CNPJ already registered: the first
// line of LiberaCpfCnpj.ini in the data folder, either the code itself or its hash
// ("pbkdf2-sha256$..."). With no such file no code releases a duplicate.
bool ConfereCodigoLiberacao(const QString& digitado);
// Whether the installation has such a code at all, and the message that says it has none and
// where it is set.
bool CodigoLiberacaoDefinido();
QString AvisoSemCodigoLiberacao();

}  // namespace partes
