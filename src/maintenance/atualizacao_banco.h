// The steps of the database upgrade screen, free of the window: each one brings one change of
// a later release into an older data database (a table, columns, a column's type) and tells
// whether it had anything to do.
//
// A step is due when its probe fails for a missing table or column, and for no other reason:
// a locked or unreadable file is reported, never taken for an old layout. A due step makes its
// whole change in one write transaction (probed again inside it, since another workstation
// may have run it meanwhile): tables and columns as the shipped schema defines them, the
// columns the old layout already has left alone, then the shipped indexes of the table.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

namespace atualizacao {

enum class Tipo {
    Sondado,   // probe, then create or add columns when due
    SemSonda,  // a column's width or type, checked on every click
    Mdf,       // the manifest columns, one probe each, behind the manifest table's gate
};

struct Passo {
    QString botao;     // "Command3"
    QString legenda;   // the button's caption
    Tipo tipo = Tipo::Sondado;
    bool relePasta = false;            // reads rede.tvn into the data folder before probing
    QString banco = QStringLiteral("dados.mdb");  // nfetmp.mdb lies in the program folder
    QString tabela;                    // as the shipped schema spells it
    QString sonda;                     // probe query
    QStringList colunas;               // columns added; empty: the step creates the table
    QStringList tiposJet;              // the old type of each column, for a table the schema lacks
    QString criacaoJet;                // the old CREATE TABLE, for a table the schema lacks
    // The value each column gets in the rows already stored, by position in colunas; an
    // invalid one leaves the column's default. Only a column the step adds is filled: one the
    // table already had keeps what it holds.
    QVariantList iniciais;
    QString mensagem;                  // shown when the step made its change
    bool numeraItens = false;          // running item number per invoice
    bool copiaPesos = false;           // product weights from the sibling system's stock
};

// The 27 steps in button order.
const std::vector<Passo>& Passos();
const Passo* PassoDoBotao(const QString& botao);

// The manifest columns in the order they are added, with their old types.
struct ColunaMdf {
    QString nome;
    int largura;  // 0: currency
};
const std::vector<ColunaMdf>& ColunasMdf();

enum class Situacao {
    JaExecutado,   // the probe found the change
    Executado,     // the change was made (or, without a probe, nothing was left to change)
    MdfAusente,    // no manifest table: the module is not in use
    Erro,
};

struct Resultado {
    Situacao situacao = Situacao::Erro;
    QString mensagem;  // the text the window shows
    QString titulo;
    QStringList avisos;  // indexes that the rows already stored do not allow
};

struct Ambiente {
    QString pastaPrograma;
    // Progress of the weight copy: the product being worked on. The window shows it and
    // lets its events run, the clerk's input kept out: the copy runs inside a write transaction.
    std::function<void(const QString& cdbarra)> progresso;
};

// Runs a step on the data database of Var.PastaDados (re-read first for the R steps) or on the
// program folder's scratch database.
Resultado Executa(const Passo& passo, const Ambiente& ambiente);


// Numbers the items of every invoice 1, 2, 3... in the order they were written, product and
// service rows each on their own.
void NumeraItens(db::Database& dados);

}  // namespace atualizacao
