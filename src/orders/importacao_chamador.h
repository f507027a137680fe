// The order of the program that started this one (command-line mode), read from the caller's
// own database and turned into product items of the open invoice. Free of widgets: the rules
// that give each line its CFOP, unit value and total, and the writer that puts the items in.
//
// The import is one unit of work: the items, their stock and the freight shares are written
// in one transaction on dados.mdb, or nothing is. A second import of the same order replaces
// the items that order wrote (their stock given back) rather than adding them twice; items the
// clerk keyed by hand stay.
#pragma once

#include "orders/gravador_itens.h"

#include <QList>
#include <QString>
#include <optional>

namespace importacoes {

// The caller codes, compared exactly (letter case included).
enum class Chamador { MS, MSC, MSE, QRVL, Outro };
Chamador ChamadorDe(const QString& codigo);

// The class prompt of "MS" and "MSE", and the share of the unit value each answer bills:
// "0" 100, "1" 50, "2" 30, "3" 20; none for any other answer (blanks included).
QString PerguntaClasse(const QString& modo);
std::optional<double> PercentualClasse(const QString& resposta);

// One line of the caller's order as the rules read it.
struct LinhaChamador {
    QString codigo;    // the product code written into the invoice (empty: not found in Data2)
    QString original;  // the code the caller's row holds (cdpro or codpro)
    double qtde = 0, vru = 0, pdesc = 0, vrbonif = 0;
    QString grade;     // "MSC" only
};

// The lines of the caller's order in the folder of Caminho.txt: OrdSrv.mdb ("MS"), CSD.mdb
// ("MSC"), PedEquip.mdb ("MSE"), Papel.mdb ("QRVL" and any other code, the others' products
// through the sales system's own product table). Read-only. Throws db::DbError.
QList<LinhaChamador> LeOrdemChamador(Chamador c, const QString& pasta, const QString& numero);

// The CFOP a line gets (before the bonus step).
QString CfopChamador(Chamador c, bool outroEstado, const QString& situacao, bool producaoPropria, bool modo1);

// What the rules give a line.
struct RegraLinha {
    QString cfop;
    double vru = 0;  // unit value written, two decimals
    double vrt = 0;  // quantity x unit value, two decimals
    double descontoUnitario = 0;
    bool bonificado = false;
};
RegraLinha AplicaRegra(Chamador c, const LinhaChamador& l, double percentual, bool outroEstado,
                       const QString& situacao, bool producaoPropria, bool modo1);

// One item as it goes into the invoice: the product's fiscal data as the invoice window's
// lookups found it, and the rules' values.
struct ItemChamador {
    QString codigo, dspro, un, cdgtin, ncm, origem, cfop, st, cstpis, cstcf, infocompl;
    double icms = 0, rbc = 0, iva = 0, ipi = 0, pis = 0, cofins = 0, peribt = 0, pfcp = 0;
    double ivaCadastro = 0;  // the register's margin iva was adjusted from (0: typed, iva stands)
    double qtde = 0, vru = 0, vrt = 0, descontoUnitario = 0;
    bool bonificado = false;
};

struct ResultadoChamador {
    int itens = 0;
    int substituidos = 0;  // product items of an earlier import taken out
    std::optional<double> frete;  // freight spread, when it was
    QString recusa;  // why nothing was written (an earlier import whose items carry no mark)
    QStringList avisos;  // the item taxes' notices (a return whose document is not on file)
};

// Why the order cannot be imported into the invoice again, or "": the invoice carries the
// order (Nf_Pedido.nrv) and holds product items, none of them marked as the order's, as an
// import made before the items were marked left them. Re-importing would add the order beside
// them and take its stock twice; which of them are the order's the rows cannot tell.
QString ReimportacaoSemMarca(db::Database& dados, const pedidos::NotaAberta& nota, const QString& pedido);

// What marks an item as written by the caller's order in nf_corpo.nrop: "PV" and the order's
// number as the order windows show it, so that "00123" and "123" are one order and no
// production order's number (digits alone) is ever the same. Empty for an order without a number.
QString MarcaPedidoChamador(const QString& pedido);

// Writes the items of the order into the invoice, replacing the items the same order wrote
// before (an order without a number replaces none), and spreads the freight (when given and
// the items have a value) over the new items in proportion to their values, the shares adding
// up to the freight. Throws db::DbError with nothing written.
ResultadoChamador GravaPedidoChamador(const pedidos::NotaAberta& nota, const QString& pedido,
                                      const QList<ItemChamador>& itens, std::optional<double> frete);

}  // namespace importacoes
