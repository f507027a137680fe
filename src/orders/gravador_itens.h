// The item writer of the order-billing windows: every work line (corponf) becomes a product
// item of the open invoice through the invoice's own item save, with its taxes from the one
// item tax routine and its stock moved by the one stock movement. One writer for every layout
// of the family, set per layout.
//
// A billing is one unit of work: the items, their stock, the invoice's instalments and the
// order link are written in one transaction on dados.mdb (and on the external product base
// when the register lives there), or nothing is. The writer says how it ended; the window
// goes on only when everything was written. A line whose product the register lacks is
// written all the same, its stock unmoved, and told to the clerk afterwards.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pedidos {

// What differs between the layouts' writers. The taxes do not: every layout taxes a line as the
// invoice window taxes the item, by the CFOP's switches (the ST base with the IPI in it).
struct ConfigGravador {
    bool monofasico = true;        // the monophasic PIS/COFINS rule (Var.LeiMonofasica)
    bool pedidoCliente = true;     // the customer's order number and item (xNPed, xnitped)
    bool semGtin = true;           // "SEM GTIN" for a product without a numeric GTIN (Var.SemGtin)
    bool movimentaEstoque = true;  // the stock of CFOPs that move it
    bool pesos = true;             // the product's gross and net weights (else 0)

    static ConfigGravador Layout2() { return {}; }
    // The clothing-trade orders: no monophasic rule, customer's order, GTIN stand-in or weights.
    static ConfigGravador Layout3() { return {false, false, false, true, false}; }
    // The orders billed from the two list boxes: as the clothing trade.
    static ConfigGravador Layout1() { return Layout3(); }
    // The order text files: products of the order's own database, no stock of the register is
    // moved (nor marked as moved).
    static ConfigGravador Layout4() { return {false, false, false, false, false}; }
    // The sales tables VdaCabec/VdaCorpo and the produce-market orders: the stock moves, none of
    // the other rules.
    static ConfigGravador Layout5() { return {false, false, false, true, false}; }
    static ConfigGravador Layout6() { return Layout5(); }
};

// One line to bill, as a work row (corponf) holds it or a layout builds it.
struct LinhaFatura {
    QString cdpro, dspro, un, ncm, cest, origem, cst, cfop, cstpis, cstcf, cdanp, ufanp, cdgtin, xNPed, xnitped;
    double icms = 0, rbc = 0, iva = 0, ipi = 0, pfcp = 0, pis = 0, cofins = 0, pesob = 0, pesol = 0;
    double qtde = 0, vrun = 0, vrtl = 0, peribt = 0, pibtest = 0, pIbtFed = 0, pIbtMun = 0;
};

// The open invoice the lines go into.
struct NotaAberta {
    QString serie, nfnr;
    QDate dte, dts;
    double creditoSN = 0;  // Simples Nacional credit rate of CSOSN 101, 201 and 900 lines, percent
    // The issuer's and the recipient's states of the invoice window: a line with ICMS-ST to
    // another state takes the destination's internal rate as its ST rate.
    QString ufEmitente, ufDestino;
};

// The ICMS-ST rate of a line of the open invoice for goods of the NCM (saida::AliquotaIcmsSt; 0
// where its own rate serves): for a line whose CFOP switch computes ST ("1"), with a margin and an
// ICMS code that carries ST. A line with ST to a state whose rate the register lacks stops the
// billing with the clerk's message (vb::Error), so that nothing of it is written.
double AliquotaIcmsStDaLinha(db::Database& dados, const NotaAberta& nota, const QString& calcSt, double iva,
                             const QString& situacao, const QString& ncm);

enum class SituacaoGravacao {
    Gravado,      // every line is an item
    CfopAusente,  // a line's CFOP is not in the register
    NotaFechada,  // the invoice was handed over or settled: it takes no item
};

struct ResultadoGravacao {
    SituacaoGravacao situacao = SituacaoGravacao::Gravado;
    int itens = 0;      // lines written (all of them when Gravado)
    QString codigo;     // the product of the line that stopped the writer
    QString cfop;       // its CFOP
    QString recusa;     // why the invoice takes no item (NotaFechada)
    // The product of every line written whose stock could not be moved because the register
    // lacks it (in a layout that keeps stock, whatever the line's CFOP), in line order. Those
    // items are marked as moving no stock, so that deleting them gives nothing back.
    QStringList semEstoque;
    // The item taxes' notices (a return whose document is not on file), in line order.
    QStringList avisos;
    bool ok() const { return situacao == SituacaoGravacao::Gravado; }
};

// The monophasic PIS/COFINS rule: a row of ncmmono holds the NCM or one of its prefixes.
bool NcmMonofasico(db::Database& dados, const QString& ncm);

// An instalment of the invoice.
struct Parcela {
    QDate dtv;
    double valor = 0;
    QString fatnr;
};

// The order's receivables in the sales system's contas (refdoc = the order number), by due date,
// as the invoice's instalments (due date, value, document number).
QList<Parcela> ParcelasContas(db::Database& papel, const QString& pedido);
// Replaces the invoice's instalments (faturas) by these, in the caller's transaction if any.
void GravaParcelas(db::Database& dados, const NotaAberta& nota, const QList<Parcela>& parcelas);

struct Faturamento {
    NotaAberta nota;
    ConfigGravador config;
    // The invoice's instalments are replaced by these (none: the invoice keeps its own).
    std::optional<QList<Parcela>> parcelas;
    // The order billed, recorded in Nf_Pedido with the invoice's date (none: no link).
    std::optional<QString> pedido;
};

// Writes the work lines, the instalments and the order link in one transaction. Nothing is
// written unless the result is Gravado. Throws db::DbError (nothing written) when the database
// fails. The work table is left as it was: the caller empties it once this succeeded.
ResultadoGravacao FaturaTrabalho(db::Database& trabalho, const Faturamento& f);
// The same for lines a window keeps itself.
ResultadoGravacao FaturaLinhas(const QList<LinhaFatura>& linhas, const Faturamento& f);

// What the clerk is told when the writer stopped ("ERRO NO CFOP!").
QString TextoFalhaGravacao(const ResultadoGravacao& r);
// "Não foi possivel atualizar o estoque!" once for every line of semEstoque, with its product;
// then the item taxes' notices, together.
void AvisaSemEstoque(const ResultadoGravacao& r);

}  // namespace pedidos
