// The rework of an EFD ICMS/IPI file made by a fiscal-printer program: the item register 0200
// rebuilt with the product's fiscal data (its description cut to the guide's 255 characters,
// each cut named in the run's list; a code is never cut: the layout's check refuses its line), the PIS and COFINS amounts of C425 and C470
// recomputed from the product's rates, the printer's totalizer code put into C470, the tax
// situation 30 of C490 turned into 60, an item or analytic record of a situation without ICMS
// (x30, x40, x41, x50, x60) written without rate, base or tax, and two analytic records that
// thereby share a key joined into one. Every other line passes as it was read, in its place.
// Input and output are streamed line by line: the files of a year of coupons run to hundreds
// of megabytes.
#pragma once

#include "platform/db.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace ecf {

// The product columns the rework writes, as stored.
struct Produto {
    QVariant cdgtin, ncm, Icms, cdgru, grupo, csosn, Cst, origem, rbc, ipi, pis, cofins;
};

// The first product whose ref is the item code of the file, or nullopt.
using BuscaProduto = std::function<std::optional<Produto>(const QString& codigo)>;

// Looks products up by ref in a products table, in the order the rework reads them (by
// cdbarra, or by ref in the external base of integration "00"), keeping each answer for the
// run: the item codes of a file repeat on every coupon line.
class Produtos {
public:
    Produtos(db::DatabasePtr banco, const QString& ordem);
    std::optional<Produto> operator()(const QString& codigo);

private:
    db::DatabasePtr banco_;
    QString sql_;
    QHash<QString, std::optional<Produto>> vistos_;
};

// The order of the lookups: the local base by cdbarra; the external base by ref for the
// integration "00", by cdbarra otherwise.
QString OrdemProdutos(bool baseExterna, const QString& tipoIntegracao);

// The printer's totalizer codes by ICMS rate as the table holds them ("18" -> "T18"); a
// rate that is not whole can never match a file's rate, which is taken to a whole number.
QHash<QString, QString> LeTotalizadores(db::Database& dados);
// Creates the table of totalizer codes when it is missing.
void CriaEcfTot(db::Database& dados);

struct Contexto {
    BuscaProduto produto;
    QHash<QString, QString> totalizadores;
    // Called for an item of 0200 or C470 that no product has.
    std::function<void()> naoEncontrado;
    // From the last 0000 line met.
    QString cnpj, inicio;
    // The 1-based place of the line being reworked, and the run's list of the texts cut to the
    // guide's size (efd::AvisoCorte), each naming its line.
    qint64 linha = 0;
    QStringList cortes;
};

// The line as it goes to the output file. A line with fewer fields than the register is
// read with the missing ones empty: nothing is carried over from the line before.
QString ReescreveLinha(const QString& linha, Contexto& ctx);

// A reduction Z's analytic records (C490) as reworked, in their order, the records of a situation
// without ICMS of one CST_ICMS and CFOP joined into the first: VL_OPR their sum, COD_OBS the
// first given. Any other record, or one whose VL_OPR is no amount, stays as it is.
QStringList JuntaAnaliticos(const QStringList& linhas);

// The output file's name for the CNPJ and period start (ddmmyyyy) of the 0000 line:
// CNPJ + "_" + mmyyyy + "_ecf.txt". The CNPJ is kept to its digits, so that a file's
// content cannot lead the name out of the folder; "" when either is missing.
QString NomeSaida(const QString& cnpj, const QString& inicio);

// What a first pass over the input finds: its lines and the last 0000 line's values.
struct Leitura {
    // False also when a read failed midway; erro then says why.
    bool aberto = false;
    QString erro;
    qint64 linhas = 0;
    QString cnpj, inicio, fim;
    // The first lines, for the window's list.
    QStringList primeiras;
};
Leitura Le(const QString& entrada, int guardar, const std::function<void(qint64 linhas)>& progresso = {});

// The warning for a period (0000's DT_FIN, ddmmyyyy) that ends before its month's last day: the
// guide admits it only for a business that closed on that day. "" for a month's last day or a
// text that is no date.
QString AvisoFimAntesDoMes(const QString& fim);

struct Resultado {
    bool completo = false;
    QString erro;
    QString caminho;
    qint64 linhas = 0;
    QStringList primeiras;
};

// Reads entrada again and writes the reworked lines to caminho, under a temporary name that
// is renamed into place only once complete. confere (when given) sees the whole file under
// that temporary name first: a text back refuses it (erro is that text), and a file of the
// period already under the name stays as it was.
Resultado Gera(const QString& entrada, const QString& caminho, Contexto& ctx, int guardar,
               const std::function<void(qint64 linhas)>& progresso = {},
               const std::function<QString(const QString& escrito)>& confere = {});

}  // namespace ecf
