// Imports of parties into clientes without a window: the reading of the source databases
// (another installation's clientes, the sales system's old supplier table) and the writing
// of the rows into dados.mdb in one transaction.
#pragma once

#include "platform/db.h"
#include "registers/clientes.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace importapartes {

// The columns an import writes, in the order they are written (tipo comes first, on new
// rows only, and is not in the list).
const QStringList& ColunasCopiadas();

// One party to write: the values of ColunasCopiadas(), in that order; a null value stays null.
using Linha = std::vector<QVariant>;

// A row an import cannot store: its number (from 1: the file's line, the source's row in the
// order read) and why.
struct FalhaLinha {
    int numero = 0;
    QString motivo;
};

// The first row whose municipality the one rule refuses (tabibge::RecusaMunicipio on the row's uf
// and its cdUF and CDcid, colunas naming the row's columns), numbered from 1 in the order given,
// the party named by its name and CPF/CNPJ with the refusal; nullopt where every row's holds. A row
// that gives no municipality at all (cdUF and CDcid both empty: the old supplier table's) stores
// none and passes. Grava refuses the same rows (db::DbError, nothing written).
std::optional<FalhaLinha> MunicipioRecusado(const std::vector<Linha>& linhas,
                                            const QStringList& colunas = ColunasCopiadas());

// The parties of kind tipo of another database's clientes, ordered by cpf; with a key only
// those whose CPF/CNPJ has the key's digits (none for a key that names no party). The file is read in full before anything is written, so a
// file that is not a database of this system, or whose clientes lacks one of the columns,
// throws db::DbError here and nothing has changed.
std::vector<Linha> LeClientesOrigem(const QString& caminho, const QString& tipo,
                                    const std::optional<QString>& chave = std::nullopt);

// The suppliers of the sales system's old table fornecedor, ordered by razao, already
// mapped onto the party columns (street cut to 40 characters, municipality codes empty).
// Throws db::DbError as LeClientesOrigem.
std::vector<Linha> LeFornecedoresAntigos(const QString& caminho);

enum class Modo {
    Substituir,  // every party of the kind is deleted, every source row added
    Atualizar,   // a row whose cpf is registered overwrites the first such party, others are added
    Especifico,  // as Atualizar, each overwrite confirmed first
    Incluir,     // every source row added, nothing matched
    Novos,       // a row whose cpf is on a party of any kind is left out, the others are added;
                 // a row without cpf is neither matched nor added
};

struct Resultado {
    bool parado = false;  // a No to the overwrite question stopped the import
    int excluidos = 0;
    int mantidos = 0;     // Substituir: parties kept because invoices or purchases name them
    int incluidos = 0;
    int atualizados = 0;
    int existentes = 0;    // Novos: rows left out, their cpf already registered
    int semDocumento = 0;  // Novos: rows left out for want of a cpf
    int foraDaLista = 0;   // Substituir over a list: updates of parties outside it (in atualizados)
    bool semLinhas = false;  // Substituir without a row: nothing was deleted or written
};

// Writes the rows into clientes of the database as parties of kind tipo, in one
// transaction: a failure undoes everything (the db::DbError propagates). A row whose municipality
// the one rule refuses (MunicipioRecusado) is refused before anything is written (db::DbError
// naming it). Documents are
// compared by their digits, whatever the mask of either side; a document that is empty,
// blank, zeros or punctuation meets no party, so such a row is added (Novos leaves it out)
// and never written over a party. The search for a registered cpf covers every party of the
// kind, first by name (then code); rows added in the same run take part. In Especifico mode confirmaSubstituir is asked, before anything is
// written, once for each row that will meet a registered cpf; a No stops the import there
// and only the rows before it are written. progresso(feitas, total) runs between rows.
// Substituir without a single row changes nothing (semLinhas): an empty or wrong source never
// empties the register. Substituir keeps the parties an invoice header or a purchase names (their code
// stays with the document):
// the first source row of the same cpf overwrites such a party, the others are added.
// colunas: the columns of the rows when they are not ColunasCopiadas() (they hold cpf).
// lista: under Substituir, the query of the window's list whose parties are replaced (a
// keyword filter leaves the others alone); every party of the kind when its text is empty. A
// row whose CPF/CNPJ (its digits: masked or not) is on a party of the kind outside the list
// updates that party (the first by name, then code) rather than adding a second one.
Resultado Grava(const db::DatabasePtr& destino, const QString& tipo, Modo modo, const std::vector<Linha>& linhas,
                const std::function<bool()>& confirmaSubstituir = {},
                const std::function<void(int, int)>& progresso = {},
                const QStringList& colunas = ColunasCopiadas(), const partes::Consulta& lista = {});

// What Substituir over the list would do: the parties it lists, and of them those an invoice or a
// purchase names (kept); the others are deleted.
struct Substituicao {
    int listados = 0;
    int comNotas = 0;
};
Substituicao ContaSubstituicao(db::Database& banco, const QString& tipo, const partes::Consulta& lista);

// The text-file import: a customer line starts with a capital "E"; its fields are split at "|".
bool LinhaDeCliente(const QString& linha);

// The customers of a text file, each checked and written as the customer window's save
// checks and writes an entry (names in capitals without accents, CPF/CNPJ masked, the IBGE
// codes of field 10, country 1058), and the state as two letters. The whole file is read
// before anything is written: the first line that cannot be saved stops it, named by its
// number in the file (from 1), and then no row comes back.
struct ClientesTexto {
    std::vector<Linha> linhas;
    std::optional<FalhaLinha> falha;
};
ClientesTexto LeClientesTexto(const QStringList& linhasArquivo);

}  // namespace importapartes
