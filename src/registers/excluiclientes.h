// Removal of clients that were never invoiced: the list of candidates and the guarded
// deletion of one of them.
#pragma once

#include <QList>
#include <QString>

namespace db { class Database; }

namespace excluiclientes {

struct Candidato {
    qlonglong cdcli = 0;
    QString linha;  // the list row: code, name, CPF/CNPJ, city and nickname in fixed widths
};

// The headings row, in the layout of the list rows.
QString Cabecalho();
QString LinhaLista(const QString& cdcli, const QString& nmcli, const QString& cpf, const QString& cidade,
                   const QString& nmfant);

// The clients of type "C" in code order; those with an invoice header are left out and
// counted in *comNotas.
QList<Candidato> ClientesSemNotas(db::Database& banco, int* comNotas = nullptr);

enum class Exclusao { Excluido, NaoEncontrado, TemNotas };
// Looks the client up again and deletes it only if it still is a client without any invoice
// header, in one statement, so that an invoice entered meanwhile elsewhere keeps its client.
Exclusao ExcluiCliente(db::Database& banco, qlonglong cdcli);
// The same checks without deleting.
Exclusao PodeExcluir(db::Database& banco, qlonglong cdcli);

}  // namespace excluiclientes
