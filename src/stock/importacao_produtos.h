// The bulk imports of the product register: from another database of the system, from the
// support text files, from the sibling sales system's databases and from the free NF-e
// emitter's product export. Free of widgets. Each one reads and checks its whole source
// before it writes, and writes the register in one transaction: a source that cannot be read
// changes nothing, and other workstations never see a half-replaced register.
#pragma once

#include "platform/db.h"
#include "registers/produtos.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace importacao {

// A source that cannot be used; what() is Portuguese and fit to show the user.
class FonteInvalida : public std::runtime_error {
public:
    explicit FonteInvalida(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromStdString(what()); }
};

struct Resultado {
    int adicionados = 0;
    int atualizados = 0;
    int recusados = 0;
    int excluidos = 0;       // rows emptied from the register by a replacement
    QStringList motivos;     // one line per refused source row
    bool desistiu = false;   // the user declined a replacement: nothing was written
};

// Called after each source row written (feitos of total), so that the window shows how far
// the import went and keeps repainting.
using Progresso = std::function<void(int feitos, int total)>;

// The end message of an import: the counts and, when some rows were refused, the first reasons.
// An import that changed nothing says so instead of calling itself concluded.
QString Resumo(const Resultado& r);
// The icon of that message: information when every row went in, exclamation when any was
// refused or nothing was imported.
int IconeResumo(const Resultado& r);

// --- another database of the system --------------------------------------------------------

enum class TipoImportacao { Substituir, Atualizar, Especifico };

// The type of the frame's list text ("01-...", "02-...", "03-..."); nullopt for other texts.
std::optional<TipoImportacao> TipoDoTexto(const QString& texto);

// Asked, before anything is written, for each product of the single-product import that the
// register already holds; false ends the import with nothing written (desistiu).
using ConfirmaSubstituicao = std::function<bool(const QString& cdbarra)>;

// Copies the products of fonte's produtos table into the register's. Replace empties the
// register first, and only for a source whose every row has a product code (else
// FonteInvalida names the row, as it does for a source without rows); update and the single product (codigo) match by product code, keep the
// stock of a matched product and give a new one stock 0. Throws FonteInvalida when fonte is
// the register's own database, cannot be opened, or lacks the table or one of its columns.
Resultado ImportaBaseSistema(const db::DatabasePtr& destino, const QString& fonte,
                             TipoImportacao tipo, const QString& codigo = {},
                             const ConfirmaSubstituicao& confirma = {}, const Progresso& progresso = {});

// --- the support text files ----------------------------------------------------------------

// The support text files, read in this order from the program folder.
QStringList ArquivosTextoSuporte();

// One product per line of the files (code|description|unit|NCM|...): a new code is added
// with stock and prices 0, CST "40", CSOSN 400; a code the register holds (or an earlier line
// added) gets the line's description, unit and NCM and counts as updated. Lines with fewer
// than four fields, no code or an NCM without its 8 digits are refused. A file whose last line
// is cut (no line end) or a line whose NCM is no number refuses the whole import, naming the
// line (nothing is written). A missing file is
// passed over, but FonteInvalida names the files when none is there, and names a file that
// cannot be read to its end, with the reason (nothing is written then).
Resultado ImportaTextoSuporte(const db::DatabasePtr& destino, const QStringList& arquivos,
                              const Progresso& progresso = {});

// --- the sibling sales system ----------------------------------------------------------------

// The CSOSN the conversion writes for a CST.
int CsosnDaConversao(const QString& st);

// Converts the products of Papel.mdb (table produtos) with their stock rows of Dados.mdb
// (table estoque) in pasta into the register: a product with the same code is updated, any
// other added; nothing is deleted. Throws FonteInvalida when a file, table or column is missing
// or a file cannot be opened.
Resultado ConverteProdutosQuorvelta(const db::DatabasePtr& destino, const QString& pasta,
                                    const Progresso& progresso = {});

// --- the free emitter's product export -------------------------------------------------------

// The products of the export, each from its "I" record and the records that follow it up to
// the next "I". crt: the issuer's tax regime ("1" Simples Nacional). indibt: a record set over
// indibt for the approximate-tax share. Products without a code are left out.
struct ProdutoEmissor {
    produtos::CamposProduto campos;
    int linha = 0;  // line of its "I" record
    // The first number field of its records that does not read (a price "1O.0000", an origin
    // "X"), said as such, and its line (0: the "I" record's); empty when every one reads.
    QString ilegivel;
    int linhaIlegivel = 0;
};
std::vector<ProdutoEmissor> LeTxtEmissor(const QStringList& linhas, const QString& crt,
                                         db::Recordset* indibt);

// Replaces the register with the products of the export file, in one transaction. Throws
// FonteInvalida, with the register unchanged, when the file cannot be read, its last line is
// cut (no line end), it holds no product, or holds a product whose price or origin does not
// read or that the register's save would refuse (no description, no price, a number field that
// is not a number); the message names the line.
Resultado ImportaTxtEmissor(const db::DatabasePtr& destino, const QString& arquivo,
                            const QString& crt, const QDate& hoje, const Progresso& progresso = {});

// --- the single-product pick from a sibling stock table --------------------------------------

// The CSOSN the single-product pick proposes for a CST.
QString CsosnDaEscolha(const QString& cst);

// A row of a sibling system's stock table, as texts.
struct LinhaEstoque {
    QString cdpro, dspro, un, cf, st, icms, ipi, qtde;
};

// The file of folder named nome whatever the letter case of the name on disk.
QString ArquivoDaPasta(const QString& pasta, const QString& nome);

// The sibling database the pick reads for a source key ("0" dados.mdb, "1" papel.mdb) under
// the folder named by the last line of caminho.txt in the program folder; "" for another key.
// Throws FonteInvalida when caminho.txt cannot be read.
QString BancoDaEscolha(const QString& pastaPrograma, const QString& chave);

// Every row of the stock table of a sibling database, in description order. Throws
// FonteInvalida when the file, the table or one of its columns is missing.
std::vector<LinhaEstoque> LeEstoqueIrmao(const QString& banco);

}  // namespace importacao
