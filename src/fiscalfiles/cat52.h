// The São Paulo CAT-52 file of model-1 invoices: fields separated by "|" (none before the
// first), one record a line, Windows-1252, CR LF. Record 10 heads the file; each invoice gives
// its document record 20, one record 30 per item, and the records 40, 50 and 60; each
// cancellation a record 20 of situation "C"; record 90 closes with the counts. The batch
// cancellation writes the same file with every invoice of a period as a record 20 "C".
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace cat52 {

// "nfp/" is the caller's: the issuer CNPJ, "M1", the month of the start without a leading
// zero, the four-digit year, ".txt". A CNPJ text holding a character a file name cannot carry
// (the "/" of its mask) gives it without its mask, a CNPJ's letters kept, so that the name
// never reaches another folder.
QString NomeArquivo(const QString& cnpj, const QDate& inicio);

// An NF-e keeps its 44-character access key; a model-1 invoice keeps none ("NT" or empty).
// Every file that lists invoices tells the two models apart by this.
bool Modelo1(const QString& chave);

// Field 13: the digits of a CPF (11) or a CNPJ (14), masked or not; empty for anything else,
// a foreign customer's "EXTERIOR" among them.
QString DigitosDocumento(const QString& cpf);

// A date column as the short date text (dd/mm/yyyy), with its time when it holds one.
QString DataTexto(const QVariant& valor);

// One document record (20), from an invoice or a cancellation.
struct Documento {
    QString situacao;   // "I" or "C"
    QString motivo;
    QString natureza;
    QString serie;
    QVariant nfnr;
    QString emissao;    // date text and time, not trimmed
    QString saida;
    QString tipop;      // as stored; field 9 is derived from it
    QString cfop;       // as stored
    QString cpf;        // as stored; field 13 takes its digits
    QString nmcli, rua, nr, bairro, cidade, uf, cep;
};

struct Contagem {
    int r20 = 0, r30 = 0, r40 = 0, r50 = 0, r60 = 0;
};

// The issuer's CNPJ as its 14 digits, whatever mask it is stored with.
QString Registro10(const QString& cnpj, const QDate& inicio, const QDate& fim);
QString Registro20(const Documento& d);
// An item of nf_corpo and the totals of nf_dados, from the current row of their record set.
QString Registro30(db::Recordset& item);
QString Registro40(db::Recordset& nota);
QString Registro50();
QString Registro60();
QString Registro90(const Contagem& c);

struct Resultado {
    bool completo = false;  // the file is in place under its name and passed the layout's check
    QString erro;           // why not: nothing was put under the name
    Contagem contagem;
};

// Called once per document written (done, of total), to show progress and keep the window alive.
using Progresso = std::function<void(int feitos, int total)>;

// The file of a period: every model-1 invoice of nf_dados issued (state "S") with its emission
// date in it, whatever its series, with its items and totals, then every model-1 cancellation of
// nf_cancelada cancelled in it. NF-e (an access key), denied, voided and never-sent numbers are
// left out. Written under a temporary name and renamed into place when complete.
Resultado Gera(db::Database& dados, const QString& cnpj, const QDate& inicio, const QDate& fim,
               const QString& caminho, const Progresso& progresso = {});

// The batch cancellation: every model-1 invoice issued in the period (as Gera selects them) as a
// record 20 "C" carrying the typed justification and series. Changes no table.
Resultado GeraCancelamento(db::Database& dados, const QString& cnpj, const QDate& inicio, const QDate& fim,
                           const QString& justificativa, const QString& serie, const QString& caminho,
                           const Progresso& progresso = {});

}  // namespace cat52
