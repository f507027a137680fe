// The IBGE municipality table (`tab_ibge`): its import from tabela.xls, the municipality list
// shipped with the program, and the state letters of a state code.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace db { class Database; }

namespace tabibge {

struct Linha {
    QString cdUF, nmuf, CDcid, cidade, cddist, distrito;
};

// The rows of the sheet `cidades` of the workbook, by the headers "uf", "nome_uf",
// "município", "nome_município", "distrito" and "nome_distrito" (other columns ignored; empty
// rows skipped). A municipality code written as a number gets back its leading zeros (five
// digits); a formula cell gives the value the file keeps. std::nullopt with *erro when the
// workbook, the sheet or a header is missing, or a row's uf is not one of the 27 state codes,
// its município not a code of five digits, or the seven digits of both not closed by IBGE's
// check digit (DigitoMunicipioConfere; the row named).
std::optional<QList<Linha>> LeTabelaXls(const QString& caminho, QString* erro);

// The rows of a tab-separated municipality list (UTF-8, one header line naming the columns
// "cUF", "estado", "cMun" and "municipio"; others ignored): one row per municipality, its
// 7-digit code split into the state code and the 5-digit municipality code, the
// municipality's name also as its district (the seat district bears it). std::nullopt with
// *erro when a column is missing, a line's cUF is not one of the 27 state codes or the line
// holds no 7-digit code of its state.
std::optional<QList<Linha>> LeMunicipiosTsv(const QByteArray& conteudo, QString* erro);

// The municipality list shipped with the program (data/municipios-ibge.tsv, compiled in).
QByteArray MunicipiosEmbutidos();

// Whether a 7-digit municipality code (state and municipality) carries IBGE's check digit:
// the seventh digit closes the first six weighted 1, 2, 1, 2, 1, 2 (a product over 9 counting
// its two digits) to a multiple of ten. The authority's rules accept nine codes IBGE gave
// before the digit was kept (Coronel Barros/RS, Bom Princípio do Piauí, Brejo do Piauí and
// Canavieira/PI, Quixaba/PE, Cônego Marinho and Ponto Chique/MG, Buriti de Goiás and
// Buritinópolis/GO), which the list shipped with the program holds. False for anything that
// is not seven digits. Every check of a municipality code goes through it: the load of the
// clerk's sheet and the table the NF-e, CT-e and MDF-e rules and the fiscal files read.
bool DigitoMunicipioConfere(const QString& codigo);
// The check digit the first six digits of a code call for ('0' to '9'); a null QChar when
// they are not six digits.
QChar DigitoMunicipio(const QString& codigo);

// The 7-digit codes (state and municipality) every municipality check knows: those of the
// list shipped with the program (IBGE's current one) and those of tab_ibge of dados.mdb in the
// data folder, as the clerk last loaded it. The clerk's table can add a municipality newer than
// the program, never take one of the list away: the authority accepts every code of IBGE's
// list. A code of the table whose check digit fails (loaded before the load checked it) is
// not taken: the authority refuses it. What was read is kept only while the file stays as it was read
// (db::Database::Marca): a load by this workstation or another is seen at the next question.
std::shared_ptr<const QSet<QString>> CodigosMunicipios();

// The one rule for a party's municipality as a register stores it (uf the state's two letters,
// codigo the 7-digit IBGE code: the state's two digits and the municipality's five): why it cannot
// be stored, empty where it can. A code of seven digits, of IBGE's list (CodigosMunicipios, its
// check digit closing it) and of the state the party's UF names; abroad (UF "EX"), 9999999. Every
// road that stores a party's municipality asks it: the imports of parties (a text file, another
// installation's database, the recipients of NF-e files) alike.
QString RecusaMunicipio(const QString& uf, const QString& codigo);

// What the refusal of a municipality code says of the table, naming its update (the menu
// entry kAtualizacaoDaTabela), and, for a code of seven digits whose check digit fails, the
// digit IBGE's rule calls for.
QString ForaDaTabela(const QString& codigo = {});
inline constexpr const char* kAtualizacaoDaTabela = "Atualizar Tabela do IBGE de Municipio";

// What rows of a municipality table leave out of the list shipped with the program: the
// states none of whose municipalities they hold, and every municipality they lack.
struct Ausentes {
    QStringList estados;       // the two letters
    QList<Linha> municipios;   // as the shipped list names them
    // States left out, or more municipalities than an older IBGE table lacks: a table the
    // clerk is asked about before it replaces the one in use, and never completed.
    bool Muitos() const;
    // The question the load asks then, naming what the sheet leaves out.
    QString Pergunta() const;
};
Ausentes FaltamNaLista(const QList<Linha>& linhas);

// Replaces every row of tab_ibge by the rows given (pais "1058"), in one transaction: on a
// failure the old rows stay. progresso(i, linha) runs before each row is written. Rows of an
// older IBGE table are then brought up (AtualizaTabelaAntiga) in the same transaction.
// Throws db::DbError.
void SubstituiTabela(db::Database& banco, const QList<Linha>& linhas,
                     const std::function<void(int, const Linha&)>& progresso = {});

// Brings a tab_ibge older than the list shipped with the program up to it, so that the
// picker and the names follow IBGE's current list: the municipalities it lacks are added (one
// row each, their state's name as the table writes it), and those IBGE renamed since take
// the new name (the seat district too, which bears it). Every code the table holds stays,
// those the list lacks too. An empty table, and one that leaves states or many municipalities
// out (Ausentes::Muitos, a table the clerk chose so), are left alone. Run by the start and by
// every load. Returns the rows added or renamed. Throws db::DbError.
int AtualizaTabelaAntiga(db::Database& banco);

// The two state letters of an IBGE state code ("35" -> "SP"); "" when unknown.
QString SiglaUF(const QString& codigo);
// The IBGE state code of its two letters ("PR" -> "41", any case); "" when unknown.
QString CodigoUF(const QString& sigla);

// One municipality of tab_ibge as an address takes it: the state's code, the 5-digit
// municipality code, the country ("1058") and the name.
struct Municipio {
    QString cdUF, CDcid, pais, cidade;
};

// The municipalities of the state (its two letters) whose name is nome, compared without
// accents, case or repeated blanks ("Londrina", "SÃO JOSÉ DOS PINHAIS"), one per code: none
// when the name is not one of that state's, several when it names more than one.
// Throws db::DbError.
QList<Municipio> MunicipiosDoNome(db::Database& banco, const QString& uf, const QString& nome);

}  // namespace tabibge
