// The Sintegra inventory file (fixed-width records of 126 characters, Convênio ICMS 57/95):
// records 10 and 11 of the company, one 74 (inventory) and one 75 (product code) per product
// in stock at the end of the inventory day (the period's last), and 90 with the counts.
#pragma once

#include "fiscalfiles/estoque_na_data.h"
#include "platform/db.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace sintegra {

// The company as the window's boxes hold it at the run.
struct Informante {
    QDate inicio, fim;
    QString cnpj, ie, nome, municipio, uf, fone;
    QString rua, nr, complemento, bairro, cep, contato, foneContato;
};

// The product columns records 74 and 75 read.
struct Produto {
    QVariant cdbarra, qtde, custo, ncm, dspro, un, ipi, Icms;
};

// Left-justified in n characters: filled with blanks, cut at n.
QString Ajusta(const QString& texto, int n);
// The value times 10^decimais, to the nearest whole number, zero-filled to n, fitted to n.
QString Digitos(const QVariant& valor, int n, int decimais);
// The CNPJ's digits zero-filled to 14: the company's is stored with its mask.
QString Cnpj14(const QString& cnpj);
// The digits of a typed or stored text, the last n of them when there are more (a phone with
// its trunk prefix gives area code and number): what a numeric field of n positions takes.
QString UltimosDigitos(const QString& texto, int n);
// A numeric field from a typed text: its digits, zero-filled on the left; of more digits than
// the field holds, the last ones (the number without a trunk prefix). A text without digits
// ("S/N") gives zeros.
QString NumeroSintegra(const QString& texto, int n);

// The contact's phone as record 11 holds it (12 digits, zero-filled), from the company's
// stored phone; "" when that has no digits, so that no phone of zeros passes the check.
QString FoneContato(const QString& fone);
// The contact the run needs before anything is written: the message naming the box that
// fails ("Responsável", the contact's "Fone": exactly 12 digits), or nullopt.
std::optional<QString> ConfereContato(const QString& nome, const QString& fone);

// The labels of the window's boxes whose value fills a field of records 10 and 11 the layout
// requires and that stand empty: "Cnpj", "Razão Social", "Inscr.Estadual" ("ISENTO" counts),
// "UF", "Cod.Municipio", "Endereço", "Cep" (by its digits).
QStringList CamposSemValor(const Informante& i);

QString Registro10(const Informante& i);
QString Registro11(const Informante& i);
QString Registro74(const Produto& p, const Informante& i);
QString Registro75(const Produto& p, const Informante& i);
// The counts of records 74 and 75 and of every record of the file, 90 included.
QString Registro90(const Informante& i, int registros74, int registros75, int total);

// <cnpj>_<mm><yyyy>.txt, or with "_" + the time stamp yyyymmddhhmmss before ".txt" when a
// file of that month is kept. The CNPJ is kept to its digits: its mask's "/" cannot stand in a
// file name.
QString NomeArquivo(const QString& cnpj, const QDate& inicio, const QDateTime& carimbo = {});

// The products of the stock the file carries on the inventory day (EmEstoque) without a code or
// a description, which records 74 and 75 require: "código (sem descrição)" or "sem código:
// descrição", each once. Throws db::DbError.
QStringList ProdutosIncompletos(db::Database& dados, const QDate& dia);

// Every product, in description order: the file carries those EmEstoque finds in stock.
inline const QString kSqlProdutos = QStringLiteral("select * from produtos order by dspro");

// The quantity the inventory declares of a product whose register holds qtde now: its stock
// at the end of the inventory day (estoquedata::EstoqueNaData), nullopt when none is in stock.
std::optional<double> EmEstoque(const estoquedata::EstoqueNaData& naData, const QVariant& cdbarra, const QVariant& qtde);

}  // namespace sintegra
