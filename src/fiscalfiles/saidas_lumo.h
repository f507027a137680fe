// The fixed-width export of one month's authorised invoices made for one customer firm
// (layout "2011-A.2"): the version line, then per invoice its record, one record per item and,
// for sales on term, one record per instalment. Every field has its place and width; nothing
// separates them. Windows-1252, CR LF.
#pragma once

#include "platform/db.h"

#include <QString>
#include <functional>
#include <optional>

namespace lumo {

inline constexpr const char* kCabecalho = "VERSAO LAYOUT:2011-A.2";

// The issuer's values as the window keeps them from its opening, widths already applied.
struct Emitente {
    QString regime;     // "1" for the Simples Nacional, else "0"
    QString cnpj;       // formatted with its mask (18 characters, a CPF 14); "" when not valid
    QString nome;       // 40
    QString rg;         // 20
    QString codigo;     // 9: country, state and municipality codes joined
    QString inscmun;    // 11
};
// From the first row of empresa; nullopt when the table has none.
std::optional<Emitente> LeEmitente(db::Database& dados);

// The text left-aligned in its width, padded with spaces and cut there.
QString Fixo(const QString& texto, int largura);
// A weight text stored as "<integer><separator><3 decimals>": 14 zero-filled integer digits,
// a comma and the decimals (18 characters).
QString Peso(const QString& texto);

// The month box checked as the run checks it, before anything is written: the message and
// its icon, or nullopt for a month and year (periodo::MesAno gives it as "MMAAAA").
struct Recusa {
    QString mensagem;
    int icone = 0;
};
std::optional<Recusa> ConfereDataBase(const QString& digitado);

// "SAIDAS_" + the month ("MMAAAA") + ".txt" (in the data folder).
QString NomeArquivo(const QString& mmaaaa);

// The instalments of an invoice as its record needs them.
struct Parcelas {
    int quantidade = 0;
    QString ultimoVencimento;  // short date of the last due date
    QString nfnr;              // nfnr of the last instalment row
    bool aPrazo = false;       // the payment flag: the last due date is a date other than the emission's
};

// The records, from the current row of their record sets.
QString RegistroNota(const Emitente& e, db::Recordset& nota, int itens, const Parcelas& p);
QString RegistroItem(int sequencia, db::Recordset& item);
QString RegistroParcela(db::Recordset& fatura);

struct Resultado {
    bool completo = false;
    QString erro;
    int notas = 0;
};
using Progresso = std::function<void(int feitas, int total)>;

// Writes the file of the month (mmaaaa already checked) at caminho under a temporary name,
// renamed into place when complete; a failure leaves any earlier file as it was.
Resultado Gera(db::Database& dados, const Emitente& e, const QString& mmaaaa, const QString& caminho,
               const Progresso& progresso = {});

}  // namespace lumo
