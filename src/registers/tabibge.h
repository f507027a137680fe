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
// digits). std::nullopt with *erro when the workbook, the sheet or a header is missing, or a
// row's uf is not one of the 27 state codes (the row named).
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

// The 7-digit codes (state and municipality) of the one municipality table every check reads:
// tab_ibge of dados.mdb in the data folder, as the clerk last loaded it; the list shipped with
// the program where that table holds no row or cannot be read (an installation that never
// loaded one). What was read is kept only while the file stays as it was read
// (db::Database::Marca): a load by this workstation or another is seen at the next question.
std::shared_ptr<const QSet<QString>> CodigosMunicipios();

// Replaces every row of tab_ibge by the rows given (pais "1058"), in one transaction: on a
// failure the old rows stay. progresso(i, linha) runs before each row is written.
// Throws db::DbError.
void SubstituiTabela(db::Database& banco, const QList<Linha>& linhas,
                     const std::function<void(int, const Linha&)>& progresso = {});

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
