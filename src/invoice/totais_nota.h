// The invoice totals and the spreading of an amount over the item rows, free of widgets: the
// invoice window reads its rows and boxes into these structures, calls the routines and shows
// the texts they return.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace totais {

// A value in the workstation's currency format.
QString Moeda(double v);

// A product row of nf_corpo as the totals read it (Null amounts read as 0).
struct LinhaProduto {
    QString cdgtin;
    QString dspro;
    double qtde = 0, vrt = 0, vrdesc = 0, vrout = 0, vrfrete = 0, vrseg = 0;
    double bcicms = 0, vricms = 0, bcicmsst = 0, vricmsst = 0, vripi = 0;
    double vfcpst = 0;  // the FCP on the ST, which the buyer pays with it
    double pis = 0, cofins = 0, vrcred = 0, icmSN = 0;
    QString cf, vda, cfop, tipoprod = QStringLiteral("P");
    QVariant nrItem;          // NrItemNF; invalid or null when empty
    QVariant pesob, pesol;    // per unit; invalid or null when absent
};

// A service row.
struct LinhaServico {
    double qtde = 0, vrt = 0, vriss = 0, vrdesc = 0;
    QString vda;
};

// What the routine reads of the window besides the rows.
struct Entradas {
    QString ufcli;            // "EX" for a recipient abroad
    double impostoImportacao = 0;  // import tax of the items' import declarations
    QString form;             // tax regime code ("1" and "4" Simples Nacional)
    QString msg2;             // the invoice's second message
    bool abaTransporte = false;  // the carrier/volumes/totals tab is the one shown
    // Values kept between runs.
    QString text5, text6, text7;
    double aliqCreditoSN = 0;
    double valorFaturar = 0;
};

// The texts of the totals boxes and the window values after a run.
struct Resultado {
    // False when the run stopped at a product row whose GTIN is invalid: the boxes and the
    // window values are then not to be written (they keep the previous run's), except
    // proxNrItem, which always follows every product row of the invoice.
    bool completo = true;
    QString dsproGtinInvalido;
    int avisosSemGtin = 0;    // rows whose GTIN is "SEM GTIN": one beep each

    double proxNrItem = 1;
    double aliqCreditoSN = 0;
    double valorCreditoSN = 0;
    double valorFaturar = 0;

    QString litemprod, lqtdeprod, vrtlprod, bcicms, vricms, bcicmsst, vricmsst, vripi;
    QString outrasdesp, vrdesc, vrtlsrv, vrtlsrvf, vriss, vpis, vcofins, vrseg, vrf;
    QString vrtlprodf, vrnf, vrfatura;
    QString text5, text6, text7;
    bool escrevePesos = true;  // false while the carrier tab is shown
    // The sums of the items' weights; both empty when no item carries one, so that the weights
    // typed on the transport tab and stored stay.
    QString pb, pl;
};

// The Simples Nacional statements.
inline const QString kOptanteSimples = QStringLiteral("I - EMPRESA OPTANTE PELO SIMPLES NACIONAL;");
inline const QString kNaoGeraCredito = QStringLiteral("II - NAO GERA CREDITO FISCAL DE ISS,ICMS E IPI;");
// heading "II" or "III"; the credit in the currency format; the rate as a plain number.
QString FraseCreditoSimples(const QString& msg2, const QString& numeral, double credito,
                            double aliquota);

Resultado CalculaTotais(const std::vector<LinhaProduto>& produtos,
                        const std::vector<LinhaServico>& servicos, const Entradas& e);

// Whether an invoice of that many product and service rows has reached the item limit the
// window keeps (the first line of nf.ini): a limit that is no number is never reached.
bool LimiteDeItensAtingido(int produtos, int servicos, const QString& limite);

// Spreads amount over rows in proportion to their weights, in whole cents that add up to the
// amount exactly (largest remainder; on equal remainders the earlier row takes the cent), so
// that no share has the other sign from the amount. Rows of weight 0 or less get 0; with no
// positive weight every share is 0 (nothing to spread over). An amount or a weight that is no
// finite number or reaches 10^13 either way (vb::kLimiteDigitado) throws vb::Overflow.
std::vector<double> Rateia(double amount, const std::vector<double>& weights);

// The import tax of the invoice's product items: the sum of their import declarations'
// vrimp (nf_importacao rows of the item's code and number), each item's in cents.
double ImpostoImportacao(db::Database& banco, const QString& serie, const QString& nfnr);

// What one stored item (nf_corpo row of alias corpo, its invoice's nf_dados row of alias dados)
// adds to its invoice's vNF, as an SQL expression over the stored values, by CalculaTotais's own
// rule: the value (a product out of the total, cf "0...", leaves it out), its ST with the FCP on
// the ST, IPI, freight, insurance and other expenses, less its discount; an import from abroad
// also carries its ICMS and import tax. The ISS is no part of it: a service's rate is no money,
// and its tax is inside the service's value. An empty column is 0, as the totals read it.
QString SqlValorNaNota(const QString& corpo, const QString& dados);

// One nf_corpo row (product or service) as the totals read it.
LinhaProduto LeProduto(db::Recordset& rs);
LinhaServico LeServico(db::Recordset& rs);

// The sums of an invoice's stored item weights, gross and net, as the totals give them (0 when
// no item carries one).
struct PesosItens {
    double pb = 0, pl = 0;
};
PesosItens PesosDosItens(db::Database& banco, const QString& serie, const QString& nfnr);

// A weight as the invoice row keeps it: "12.500" as the window stores it, "12,5" as a mirror's
// import does; 0 when empty or no number.
double PesoGravado(const QVariant& v);

// Whether a volume's weight follows the items: it is empty, or it is what the items weighed
// before the change. Any other weight was typed (or brought by a mirror) and is kept.
bool PesoSegueItens(double peso, double somaAntes);

// The nature of the operation from the items' CFOPs: the register's natures joined by "/" (empty
// when no CFOP is registered), the CFOPs in order, the first registered one's type.
struct NaturezaItens {
    QString natop;
    QStringList cfops;
    QString tipop;
};
NaturezaItens NaturezaDosItens(db::Database& banco, const QString& serie, const QString& nfnr);

// Writes the invoice row (nf_dados) from its stored items, inside the caller's transaction: the
// totals as CalculaTotais gives them, the nature of the operation from the items' CFOPs, and the
// volumes' weights where they follow the items (antes: what the items weighed before the change).
// Every road that saves, deletes or re-keys an item, or spreads an amount over them, calls it, so
// that the row is always the document its items make. Throws db::DbError.
void GravaTotaisNota(db::Database& banco, const QString& serie, const QString& nfnr, const PesosItens& antes);
// The totals alone, where no item came or went (an amount spread over the items, a save of the
// header, the request written): the weights and the nature as they stand.
void GravaTotaisNota(db::Database& banco, const QString& serie, const QString& nfnr);

}  // namespace totais
