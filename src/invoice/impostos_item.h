// The taxes of one product item of an outgoing invoice: ICMS with its base reduction, FCP,
// IPI, ICMS-ST with the value-added margin, PIS/COFINS and the approximate tax (IBPT).
//
// One routine for every place that taxes an item, so that an item never gets two different
// taxes: the item save computes it from the fields of the products tab, and the operations
// that change an item's value later (freight, insurance, other expenses, discount) compute it
// again from the stored row with the value they want taxed:
//
//     // spreading other expenses (shares into the ICMS base)
//     rs.Edit(); rs["VROUT"] = vrout; rs["bcout"] = "S";      // rs: an nf_corpo row
//     RecalculaImpostos(rs); rs.Update();                     // ICMS, IPI and ST again
//
// Every road that writes an item row (item save, order billing, imports) fills the row's inputs
// and shares and then calls RecalculaImpostos, so that the ICMS, IPI and ICMS-ST of an item come
// from all of its shares whatever was typed last; every road that taxes a saved row again
// (freight, insurance and other expenses spread, discount, the header's save) calls
// RetaxaLinhaGravada, which leaves a row copied from another document as it was copied.
//
// The computation (V the value, R the base reduction, A the ICMS rate, A' the ST rate (the
// destination state's internal rate on an interstate exit, A itself otherwise), F the FCP
// rate, F' the FCP-ST rate between two states (the destination's fund on the goods), I the IPI rate, M the margin, P/C the PIS/COFINS rates, T the approximate-tax
// percentage). F, the fund of the issuer's state on the goods, is FcpDoEstado of the issuer's state
// (ufOrigem), the item's NCM, the day and the rate keyed (aliqFcp): the state's line where the table
// keeps its goods, the rate keyed where it does not yet, none outside the fund's term (Minas Gerais's
// FEM ends on 31/12/2026). Every amount stored is in cents, and a later step reads the
// amount in cents, so the invoice's totals are the sums of the values its request writes:
//   - PIS = W x P / 100, COFINS = W x C / 100, in cents, where the item's PIS (COFINS) code
//     owes it (PisCofinsDevido, with the operation's sale switch); 0 under the other codes, 49
//     among them, and under 98 and 99 in an operation that is no sale. W is the PIS/COFINS base:
//     the item's value less its unconditional discount (BasePisCofins), V when none is given;
//     an import's (CFOP 3) the customs value of its declaration (Lei 10.865/2004, art. 7º, I, as
//     Lei 12.865/2013 wrote it), where the declaration gives one. W is stored with them
//     (bcpiscofins), and every reader takes it from there.
//     Under code 3 (taxed by quantity) P and C are amounts per unit: PIS = Q x P, COFINS = Q x C,
//     Q the item's quantity.
//   - IPI, when the third flag is a digit other than "0": base x I / 100 in cents, the base
//     being V (freight, insurance and other expenses in it, RIPI art. 190 II and § 1º), an
//     import's (CFOP 3) its customs value (the declaration's, V when none) plus the import tax II
//     (RIPI art. 190 I a); the base is stored with it, and every reader takes it from there;
//     else both 0.
//   - The rate A* = E where the exit to another state is bound to the rate E between the two
//     states and A is above it, A otherwise: for every regime, so that the own ICMS a Simples
//     Nacional item deducts from its ST is the operation's.
//   - ICMS, when the ICMS flag (first character of the flags) is "1" and A* > 0, on the value
//     VB: V, plus the IPI where the buyer is a final consumer (ipiNaBaseIcms); an import's
//     (customs value + II + IPI + customs expenses and other duties + PIS + COFINS)
//     / (1 - (A* + F0)/100), the ICMS inside its own base with the fund the item bears on it
//     (LC 87/96 art. 13 § 1º I and V; ADCT art. 82 § 1º: the fund is an addition to the rate),
//     F0 being F where the own fund is charged (a code that carries own ICMS), 0 otherwise;
//       B (reduced base) = VB - VB x R / 100, as a currency value (four decimals);
//       O (own ICMS, deducted from ST) = A* x B / 100, but 0 under CST 30, whose own operation
//       is exempt or not taxed (LC 87/96 art. 8º § 5º: only the tax due on it is deducted);
//       codes that carry no own ICMS (SemIcmsProprio): base, value, FCP rate and FCP value
//       0, but O stays (a Simples Nacional item with ST still deducts it);
//       otherwise base = VB - VB x R / 100 in cents, value = base x A* / 100 in cents, FCP
//       rate F, FCP value = F x B / 100 in cents, where the act's fund falls on this operation
//       (FundoNaOperacaoPropria: under an act that charges only the operation destined to a final
//       consumer, none on a sale whose indFinal is 0, its ST then bearing the whole fund); under
//       CST 51 the value is the ICMS due, the operation's less the part deferred (DiferimentoIcms
//       with D). An operation between two states (interestadual) carries no fund of its own: its
//       rate is the one between the states, and the destination's fund falls on the ST (FCP-ST)
//       or the consumer's share.
//       Where F is 0 (the state's act does not charge the goods, or not on the day): FCP rate
//       and value 0 and F0 = 0, the rate keyed staying the item's (fcpDoItem) for another day.
//     Otherwise everything 0, and O = 0.
//   - ST, when the second flag is "1", M > 0 and the code's group carries ICMS-ST
//     (ComIcmsSt): S = V + IPI (reduction flag "0") or
//     V - V x R / 100 + IPI (any other reduction flag), as a currency value, on every road;
//     M being the row's margin, or, where it keeps the register's (ivacad), that one adjusted
//     for an exit bound by E (MargemStDaOperacao, Convênio ICMS 142/2018 cl. 11ª), and R, for a
//     machine of Convênio ICMS 52/91 leaving for another state, the reduction of the load of the
//     operation's direction (CargaDoConvenio5291), in the ICMS base as here;
//     ST base = S + S x M / 100 (the margin as a currency value) in cents;
//     ST value = ST base x A' / 100 - O in cents (A' being A* inside the state);
//     FCP-ST, where the fund falls on the goods: rate G, value = ST base x G / 100 - the own FCP
//     value, in cents, never below 0, G being F inside the state (the fund on the ST is the
//     issuer's state's on the same goods, under CST 30 too) and F' between two states (the
//     own FCP being 0 there, the destination's fund on the whole ST base).
//     Otherwise all 0.
//   - Simples Nacional credit, under CSOSN 101, 201 and 900 with a credit rate K: V x K / 100
//     in cents, V being the operation's value after its discount.
//   - A return (devolucao) bears the ICMS of the document it returns, so that the credit of a
//     sale returned is the debit of the sale and a return to a supplier reverses the credit of
//     the purchase (LC 87/96 art. 19 and 20; RICMS/SP art. 61 § 16): A is the rate the document
//     taxed the item at (ItemDoDocumentoDevolvido) and, where it keeps its base, the base is
//     V x P in cents (VB = V x P, no reduction, no IPI added: the document's base had them);
//     where the document is not on file, A* is bound by the rate between the two states in the
//     direction of the operation returned (E of a purchase from the other state, of a sale to
//     it), never the internal rate (Constituição art. 155 § 2º IV; Resolução do Senado
//     22/1989 and 13/2012). Where the document keeps what it declared (DeclaradoDevolvido), the
//     return declares its share s = min(Q / Q0, 1), Q0 the quantity of all the document's rows of
//     the product: the own ICMS with its reduction and FCP, the ST and FCP-ST it withheld, the IPI
//     and the ST withheld before, each amount x s in cents (LC 87/96 arts. 10 and 19-20: the
//     return undoes the operation it names).
//   - ST withheld before (DeclaraStRetido: CST 60 and CSOSN 500 sold to a buyer who is not a
//     final consumer, indFinal 0), from the purchase that brought the goods (StRetidoDaEntrada:
//     its quantity N, ST base Bn, rate p, substitute's own ICMS Sn and ST withheld Rn) and the
//     item's quantity in stock units q: vBCSTRet = Bn x q / N, vICMSSubstituto = Sn x q / N,
//     vICMSSTRet = Rn x q / N, each in cents, pST = p. Otherwise, or with no such purchase, all 0.
//   - PIS and COFINS under 98 and 99 of an operation that is no sale (semVenda): 0, as under 49.
//   - PIS and COFINS on a document of a day from 01/01/2027 (the day e.dia, PisCofinsEmVigor):
//     0 under every code, the item's codes becoming 08, both contributions being extinct for
//     taxable events from that day (EC 132/2023, ADCT art. 126 II; LC 214/2025). An import's
//     day is its declaration's registration (e.registroDeclaracao, Lei 10.865/2004 art. 4º I):
//     a declaration registered before that day keeps both, and its ICMS base carries them
//     (LC 87/96 art. 13 V "e"); one registered from that day, neither.
//   - Approximate tax = V x T / 100 in cents.
// "In cents" rounds half away from zero, as the workstation's currency format does.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Database;
class Recordset;
}

namespace saida {

// The ICMS-ST withheld before on goods, as their purchase declared it (vBCSTRet, pST,
// vICMSSubstituto, vICMSSTRet): the ST base, the rate the final consumer bears (percent), the
// substitute's own ICMS and the ST withheld.
struct StRetido {
    double base = 0, aliquota = 0, icmsSubstituto = 0, valor = 0;
};

// A purchase of the goods whose NF-e declared the ST: its quantity in stock units and the ST
// on that whole quantity.
struct StRetidoEntrada {
    double quantidade = 0;
    StRetido st;
};

// What the document a return gives back declared of the item (its rows of the product), for the
// document's whole quantity Q0: the return declares their share by the quantity it gives back
// (LC 87/96 arts. 10 and 19-20: a return undoes the operation it names). Each group only where
// the document keeps it: an invoice of this program keeps all of them; a supplier's invoice its
// own ICMS and ST where its NF-e was captured, none where it was keyed by hand.
struct DeclaradoDevolvido {
    bool icms = false;  // the own ICMS: reduction (pRedBC), base, value, FCP rate and value
    double reducao = 0, bcicms = 0, vricms = 0, pfcp = 0, vfcp = 0;
    bool st = false;    // the ICMS-ST: base, value, FCP-ST rate and value
    double bcicmsst = 0, vricmsst = 0, pfcpst = 0, vfcpst = 0;
    // The margin (pMVAST) and ST rate (pICMSST) its ST was formed with; below 0 where it keeps
    // none (a supplier's invoice).
    double iva = -1, aliqIcmsSt = -1;
    bool ipi = false;   // the IPI: base and value
    double bcipi = 0, vripi = 0;
    StRetido stRetido;  // the ST withheld before it declared (base 0: none)
};

struct EntradaImpostosItem {
    double valor = 0;      // V: the value taxed (the item value, or the value after a share)
    double reducao = 0;    // R: reduction of the ICMS base, percent
    double aliqIcms = 0;   // A: ICMS rate, percent
    double aliqIcmsSt = 0; // A': ICMS-ST rate, percent; 0: the ICMS rate A
    double aliqFcp = 0;    // the FCP rate the product's register (or the clerk) keys for the goods, percent
    // F': the FCP rate on the ST of an operation between two states, percent: the destination's fund
    // on the goods on the day (AliquotaFcpSt). Inside the state the ST's fund is F, whatever this says.
    double aliqFcpSt = 0;
    // The fund's rate the clerk typed in the item's fund box for this sale (the row's pfcpvenda),
    // apart from the register's it was filled with: what another state's road charges on goods of
    // its act's items not read (FcpDeOutroEstado); nullopt where nothing was typed.
    std::optional<double> fcpDaVenda;
    QString ncm;           // the goods' NCM, by which the state's fund falls on them (FcpDoEstado)
    double aliqIpi = 0;    // I: IPI rate, percent
    double iva = 0;        // M: value-added margin of ST, percent
    double aliqPis = 0;    // P
    double aliqCofins = 0; // C
    double percIbpt = 0;   // T
    QString calculo;       // three flags: ICMS, ST, IPI ("110")
    QString situacao;      // ICMS code: CST of two digits or CSOSN of three
    QString reduzBaseSt;   // the CFOP's "reduce the ST base" flag ("0" no)
    bool interestadual = false;  // the operation goes to (or comes from) another state (OperacaoInterestadual)
    double quantidade = 0;       // Q: the item's quantity (PIS/COFINS by quantity)
    QString cstPis, cstCofins;  // PIS and COFINS situation codes ("1", "49", ...)
    double basePisCofins = -1;  // the PIS/COFINS base (BasePisCofins); below 0: the value V
    double pDif = 0;            // D: the share of the ICMS deferred under CST 51, percent
    // The operation's final-consumer mark (the header's indFinal, the window's "Cons. Final"): 1
    // for a non-contributor and for a contributor buying for its own use or consumption, whether or
    // not it keeps a state registration. Where the issuer's state's act charges its fund only on
    // the operation destined to a final consumer (FundoNaOperacaoPropria), a sale marked 0 bears no
    // own fund and its ST carries the fund on the whole ST base.
    bool indFinal = true;
    // The IPI enters the ICMS base (the destination's share and the funds on it too): the buyer
    // is a final consumer (indFinal 1: a non-contributor, or a contributor buying for its own use
    // or consumption). Between contributors, for resale or industrialisation, it stays out.
    bool ipiNaBaseIcms = false;
    // E: the rate between the two states of an exit to another state that binds it
    // (AliquotaDaOperacao); 0 where none does, the rate typed then standing alone.
    double aliqInterestadual = 0;
    // An import (CFOP 3): its declaration's customs value (0: the value V), import tax and the
    // other duties and customs expenses (IOF, AFRMM, customs expenses).
    bool importacao = false;
    double valorAduaneiro = 0, impostoImportacao = 0, despesasAduaneiras = 0;
    double aliqCreditoSN = 0;   // K: the Simples Nacional credit rate of CSOSN 101, 201 and 900
    // A return of goods (the invoice's purpose 4, or a CFOP of a return): the ICMS base is the
    // value V times the share the document returned kept as its base (P, its base over its
    // value, the reduction in it; below 0 where it keeps none, the base then formed as above),
    // and the share of the goods returned (pDevol) is Q over the quantity Q0 the document
    // carried (0 where it is not on file: the whole).
    bool devolucao = false;
    double proporcaoBase = -1;  // P
    double quantidadeOriginal = 0;  // Q0
    // What that document declared on Q0 (ItemDoDocumentoDevolvido); where given, with Q0 above 0,
    // the return declares s = min(Q / Q0, 1) of each group it keeps, each amount in cents, its
    // rates as they stand: the own ICMS (under a code that carries it, the ICMS flag "1" and a
    // rate above 0) with its reduction, the ICMS-ST and FCP-ST (under a code that carries ST,
    // whatever the CFOP's ST switch or the margin: the sale withheld it), the IPI (where the
    // operation charges it). The groups it does not keep are formed as above.
    std::optional<DeclaradoDevolvido> declarado;
    // The clerk's notice about the rate a return was taxed at, where the document returned is
    // not on file (EntradaDaLinha); empty otherwise.
    QString aviso;
    // The operation is no sale (the CFOP register's "Venda?" switch "0"): under PIS/COFINS 98 and
    // 99 it bears no contribution, as under 49.
    bool semVenda = false;
    // The purchase whose ST the item declares as withheld before (StRetidoDaEntrada), given only
    // where it is declared: CST 60 or CSOSN 500 sold to a buyer who is not a final consumer.
    std::optional<StRetidoEntrada> stEntrada;
    double quantidadeEstoque = 0;  // q: the item's quantity in stock units (quantity x unit factor)
    // The register's ICMS-ST margin where the item's margin comes from it (the row's ivacad): the
    // margin M is then MargemStDaOperacao of it, adjusted for an exit bound by the rate between
    // the states (E above 0); 0 where the clerk typed the margin, iva then standing as given.
    double ivaCadastro = 0;
    // The issuer's and the recipient's states (the invoice's), for the load Convênio ICMS 52/91
    // sets by direction: an exit bound by E of an item whose own load (A x (100 - R) / 100) is
    // the convention's (CargaDoConvenio5291) has R = ReducaoParaCarga of the direction's load at
    // A*, in the ICMS base and in the ST base alike; and the issuer's, whose fund on the goods is
    // F (FcpDoEstado). Empty where the invoice is not known (F then the rate keyed).
    QString ufOrigem, ufDestino;
    // The document's own day (its emission), which decides the taxes in force (PisCofinsEmVigor)
    // and the funds charged; invalid: today's, for a document being keyed now.
    QDate dia{};
    // An import's: the day its declaration (DI, DUIMP) was registered, the latest of them where the
    // item has several, by which its PIS and COFINS fall due instead (DiaDasContribuicoes);
    // invalid where none is keyed.
    QDate registroDeclaracao{};
};

// An item's PIS and COFINS codes and rates as keyed: the register's (the product's, the
// single-phase table's, the operation's, CstPisCofinsDaOperacao) or the ones the clerk typed.
// The row keeps them (cstpisdig, cstcfdig, ppisdig, pcofinsdig) apart from the ones its
// document's day declares (cstpis, cstcf, PPIS, PCOFINS: 08 and no rate from the day the
// contributions ended), so that moving the document to another day taxes the item as one keyed
// on that day, never by a code the owner stored for the other day.
struct PisCofinsDoItem {
    QString cstPis, cstCofins;
    double aliqPis = 0, aliqCofins = 0;
};

struct ImpostosItem {
    double bcicms = 0, vricms = 0;
    double pfcp = 0, vfcp = 0;
    double vripi = 0;
    double bcipi = 0;  // the base vripi was computed on (0 where the operation charges no IPI)
    double bcicmsst = 0, vricmsst = 0;
    double pfcpst = 0, vfcpst = 0;  // FCP on the ST: rate and value (its base is the ST base)
    double pis = 0, cofins = 0;
    double basePisCofins = -1;  // W, the base both were taxed on; below 0 where none was computed
    double vrimp = 0;
    double baseReduzida = 0;  // B
    double icmsProprio = 0;   // O
    double aliqIcms = 0;      // A*: the rate the own ICMS was taxed at (A, or E where E binds it)
    double vrcred = 0;        // the Simples Nacional credit
    // The share of the goods the return gives back (pDevol), percent: Q / Q0 x 100 to two
    // decimals, at most 100; 100 where Q0 is not known; 0 for an item that is no return.
    double pDevol = 0;
    StRetido stRetido;        // the ST withheld before, shared out to the item (all 0: none declared)
    double iva = 0;           // M: the margin the ST base was formed with (iva or the adjusted one)
    double reducao = 0;       // R: the reduction the ICMS base took (reducao or the direction's)
    // A return's share of the reduction of the ICMS base the document returned declared
    // (pRedBC), written on the row with its ICMS; below 0 where the row keeps its own.
    double reducaoDevolvida = -1;
    // And the margin and ST rate its ST was formed with, written on the row with its ST, so that
    // the request states the ones of the ST it declares; below 0 where the row keeps its own.
    double ivaDevolvido = -1, aliqIcmsStDevolvida = -1;
    // The PIS and COFINS codes the document's day imposes on the item (kCstSemContribuicao from
    // the day the contributions ended); empty: the item keeps the codes it was given.
    QString cstPis, cstCofins;
    // The codes and rates the item was keyed with (the inputs' cstPis, aliqPis, cstCofins,
    // aliqCofins), whatever its day: GravaImpostos keeps them on the row apart from the ones
    // the day declares. Unset where the amounts were not computed from an item's inputs.
    std::optional<PisCofinsDoItem> doItem;
    // The own fund's rate the item was keyed with (the inputs' aliqFcp), whatever its day and
    // state: GravaImpostos keeps it on the row (pfcpdig) apart from the rate charged (pfcp, F, 0
    // outside the term of the fund's act or where its act leaves the goods out). Unset where the amounts were not computed from an item's inputs.
    std::optional<double> fcpDoItem;
};

ImpostosItem CalculaImpostosItem(const EntradaImpostosItem& e);

// The codes whose group declares the ICMS-ST withheld before: CST 60 and CSOSN 500.
bool DeclaraStRetido(const QString& situacao);

// The latest purchase of the product (entrada by cdbarra) whose supplier's NF-e declared the ST
// (its ST base above 0), with a quantity above 0; nullopt when none is on file.
std::optional<StRetidoEntrada> StRetidoDaEntrada(db::Database& banco, const QString& cdbarra);

// The clerk's message when an item of CST 60 or CSOSN 500 of the invoice goes to a buyer who is
// not a final consumer and no purchase of the product declared its ST: the request leaves
// the withheld ST out rather than declare zeros. Empty when nothing is to be said.
QString AvisoSemStRetido(db::Database& banco, const QString& serie, const QString& nfnr, const QString& situacao,
                         const QString& cdbarra, const QString& descricao);

// The ICMS of a deferral (CST 51): the operation's ICMS (vICMSOp = base x rate / 100), the part
// deferred (vICMSDif = vICMSOp x pDif / 100) and the ICMS due (vICMS, the difference), each in
// cents. With no deferral the whole of the operation's ICMS is due.
struct DiferimentoIcms {
    double operacao = 0, diferido = 0, devido = 0;
};
DiferimentoIcms Diferimento(double base, double aliquota, double pDif);

// ICMS codes whose group in the NF-e carries no ICMS of the item's own operation: the CSTs
// 30, 40, 41, 50, 60 and 61 and the Simples Nacional codes but 900.
bool SemIcmsProprio(const QString& situacao);

// CSOSNs whose group in the NF-e carries the Simples Nacional credit (pCredSN, vCredICMSSN):
// 101, 201 and 900.
bool CreditoSimples(const QString& situacao);

// ICMS codes whose group in the NF-e carries ICMS-ST: the CSTs 10, 30, 70 and 90 and the
// CSOSNs 201, 202, 203 and 900.
bool ComIcmsSt(const QString& situacao);

// Whether an item keeps its product's ICMS rate: any issuer's but a Simples Nacional one's, whose
// items keep it only under a CSOSN that carries ICMS-ST (ComIcmsSt: 201, 202, 203, 900): their
// ST is the rate on the ST base less the own ICMS the operation would carry, paid outside the
// Simples (LC 123/2006 art. 13 § 1º XIII a), and 900 carries that own ICMS too. Under the other
// CSOSNs the item carries no rate (0).
bool MantemAliquotaIcms(bool simplesNacional, const QString& situacao);

// PIS or COFINS situation codes whose group in the NF-e carries an amount (taxed by rate or
// quantity, 1 to 3, and the other operations, 49 to 99); the rest (4 to 9: not taxed) carry
// none. Codes are read as numbers ("01" is 1).
bool PisCofinsComValor(const QString& cst);

// Whether the item owes (or, on the way in, credits) the contribution under the code: every
// code that carries an amount but 49, the other exits, which are no revenue and so bear none.
// An item of code 49 goes out with its group's base, rate and value at zero, whatever rates
// its product keeps, and stays out of the month's contributions.
bool PisCofinsDevido(const QString& cst);
// The same for an operation whose CFOP register's "Venda?" switch is venda (the row's vda): one
// that is no sale ("0") bears none under 98 and 99 either (Lei 10.637/2002 and Lei 10.833/2003,
// art. 1º: the contributions fall on revenue).
bool PisCofinsDevido(const QString& cst, const QString& venda);

// Every code of the PIS/COFINS situation table (01 to 09, 49 to 56, 60 to 67, 70 to 75, 98 and
// 99), however it is typed ("1", "01", " 01"): the code as the item rows keep it, a number
// without leading zeros ("1", "49"); nullopt for anything else.
std::optional<QString> CstPisCofins(const QString& digitado);

// A customer's return of goods sold coming in (1.201, 2.202, 1.410, 3.201...): an entry CFOP
// whose last three digits are 201, 202, 203, 204, 410, 411, 660, 661 or 662.
bool DevolucaoDeVenda(const QString& cfop);

// An entry that is no acquisition: a transfer (x.151-x.159, x.408, x.409, x.552, x.557, x.658,
// x.659) or one of the other entries of group x.900 (a bonus, a shipment, a return of one), but
// the billings of a purchase for later delivery and of a sale to order (x.922, x.923).
bool EntradaSemAquisicao(const QString& cfop);

// The PIS and COFINS code of an item of the CFOP whose product (or the clerk) gave it cst, venda
// being the CFOP register's "Venda?" switch. An operation the register marks as no sale ("0") is
// no revenue, and bears no contribution: an exit (a transfer, a bonus, a shipment, a return to a
// supplier) goes under 49, an entry that is no acquisition (EntradaSemAquisicao) under 98. A
// purchase and a customer's return (DevolucaoDeVenda) keep their codes, the credits the month's
// file takes them in as; so does a CFOP the register marks as a sale, or does not hold.
QString CstPisCofinsDaOperacao(const QString& venda, const QString& cfop, const QString& cst);
// The same with the switch read from the register (cfops).
QString CstPisCofinsDaOperacao(db::Database& banco, const QString& cfop, const QString& cst);

// Whether an item of the CFOP leaves for (or comes from) another state: CFOPs of group 2 and 6.
bool OperacaoInterestadual(const QString& cfop);

// The clerk's message when an item of CST 51 (deferral) has no share deferred: the CFOP's
// "% Diferimento" empty or 0 would charge the whole ICMS of a deferred operation. Empty when the
// item may be written.
QString RecusaDiferimento(const QString& situacao, double pDif, const QString& cfop);

// The ISS, PIS and COFINS of a service item of value V: ISS = V x I / 100 where the ISS is
// computed (calcula), PIS = V x P / 100, COFINS = V x C / 100, each in cents; PIS and COFINS 0
// on a document of a day they are no longer charged on (dia, PisCofinsEmVigor; invalid: today).
struct ImpostosServico {
    double vriss = 0, pis = 0, cofins = 0;
};
ImpostosServico CalculaImpostosServico(double valor, bool calcula, double aliqIss, double aliqPis, double aliqCofins,
                                       const QDate& dia = {});

// The quantity of an item as the NF-e carries it: four decimals at most.
double QuantidadeItem(double quantidade);

// The shares an item takes after it is saved, and which of them the ICMS base holds: the
// freight and the other expenses where the clerk had them "destacado" (bcfrete, bcout "S"),
// the insurance always (LC 87/96 art. 13 § 1º II a: the insurance paid by the buyer is part of
// the value of the operation, and so of the IPI's, RIPI art. 190 § 1º), the discount always
// taken off.
struct ParcelasItem {
    double valor = 0, frete = 0, seguro = 0, outras = 0, desconto = 0;
    bool freteNaBase = false, seguroNaBase = false, outrasNaBase = false;
};

// The value an item's taxes are computed on: its value plus the freight, insurance and other
// expenses in the base, less the discount. One routine from all the shares, whatever order
// they were spread in.
double ValorTributado(const ParcelasItem& p);

// Whether a share is in the ICMS base by its row's mark (bcfrete, bcout): "S", any case.
bool ParcelaNaBase(const QString& marca);

// The shares of an nf_corpo row (vrt, VRFRETE, VRSEG, VROUT, VRDESC, bcfrete, bcout), the
// insurance in the base.
ParcelasItem ParcelasDaLinha(db::Recordset& rs);

// The IPI base an item was issued with, as the request and the fiscal files declare it: the one
// its row stored (bcipi); a row of an earlier release, which stored none, was taxed on its value
// with the shares its marks put in the base (p, as the row keeps them, the insurance out).
double BaseIpiGravada(const QVariant& bcipi, const ParcelasItem& p);

// The item's inputs as an nf_corpo row stores them (rbcicms, Icms, picmsst, pfcpst, pfcp, ipi, iva, PPIS,
// PCOFINS, peribt, calcicms + calcst + calcipi, st, rement, cstpis, cstcf, pdif, qtde, qtum, cfop,
// vda), the value taxed being ValorTributado of its shares. Null columns read as 0.
EntradaImpostosItem EntradaDaLinha(db::Recordset& rs);

// What an item's taxes take from its invoice's header (nf_dados) and the company: the two
// states and whether the buyer is a final consumer (indFinal 1, or no state registration: a
// non-contributor), whose purchase carries the IPI in the ICMS base.
struct ContextoNota {
    QString ufEmitente, ufDestinatario;
    bool consumidorFinal = false;
    // The invoice's purpose is a return (finemis 4), and the access keys of the documents it
    // refers to (nfref), in the order they were keyed.
    bool devolucao = false;
    QStringList chavesReferenciadas;
    // The header's indFinal as the request writes it: 0 (not a final consumer) only where its
    // tpcons begins with "0".
    bool indFinal = true;
    // The invoice's emission day (dte): the day its taxes are charged by.
    QDate dia{};
    // Its day of exit (dts), which its rows repeat.
    QDate saida{};
};

// The header of the invoice of series and number (with or without the zeros in front); nullopt
// when the invoice has none yet.
std::optional<ContextoNota> ContextoDaNota(db::Database& banco, const QString& serie, const QString& nfnr);
// The whole access keys (44 characters) the invoice references in "NF Referênciada", in the
// order they were keyed (the number with or without the zeros in front of it).
QStringList ChavesReferenciadasDaNota(db::Database& banco, const QString& serie, const QString& nfnr);

// The rate between the two states that binds an item of the CFOP and the goods' origin: an exit to
// another state (CFOP 6) but the returns, annulments and sales to order that rate does not bind
// (CfopForaDaAliquotaInterestadual); 0 where none binds.
double AliquotaDaOperacao(const ContextoNota& c, const QString& cfop, const QString& origem);

// What the document a return gives back says of the item (product code as nf_corpo and entrada
// keep it): the ICMS rate it was taxed at, the share of its value that formed its base (its
// ICMS base over its value taxed; -1 where the document keeps no base) and its quantity.
struct ItemDevolvido {
    double aliquota = 0;
    double proporcaoBase = -1;
    double quantidade = 0;
    DeclaradoDevolvido declarado;  // what it declared on that quantity
};
// The first of the keys that names a document on file with the product: an invoice this program
// issued (nf_dados or nf_chaves by the key, its items in nf_corpo: the rate its first row stored,
// and the quantity, base, value and every amount of all its rows of the product added up, a
// product carried in several rows being returned from all of them) or a supplier's invoice
// entered in the purchases (entrada by the key the capture kept, else the supplier by the CNPJ in
// the key and the rows by its number and series: the rate of the first row, the quantities added
// up and, where the capture kept them, the ICMS, ST and ST withheld before its NF-e declared).
// nullopt when none is.
std::optional<ItemDevolvido> ItemDoDocumentoDevolvido(db::Database& banco, const QStringList& chaves,
                                                      const QString& produto);

// Whether an item of the CFOP on an invoice of the context is a return of goods: the invoice's
// purpose is a return, or the CFOP is one of a return (CfopDeDevolucao).
bool ItemDeDevolucao(const std::optional<ContextoNota>& c, const QString& cfop);

// The row's inputs (EntradaDaLinha) with what its invoice gives them: the IPI in the ICMS base of
// a final consumer's purchase, the rate between the states of an exit, the purchase whose ST an
// item of CST 60 or CSOSN 500 declares to a buyer who is not a final consumer, and an import's (CFOP 3)
// declaration (nf_importacao of the item's code and number: customs value, import tax, customs
// expenses, IOF and AFRMM); a return's item (ItemDeDevolucao) the rate, base share and
// quantity of the document it returns, or, where that is not on file, the rate between the two
// states with a notice to the clerk (aviso).
EntradaImpostosItem EntradaDaLinha(db::Recordset& rs, db::Database& banco);
// The same with the invoice's header already read (ContextoDaNota), for a loop over its items.
EntradaImpostosItem EntradaDaLinha(db::Recordset& rs, db::Database& banco, const std::optional<ContextoNota>& contexto);

// Which columns GravaImpostos writes.
namespace Imposto {
enum : unsigned {
    Icms = 1,       // Icms (the rate taxed at), bcicms, vricms, pfcp, vfcp
    Ipi = 2,        // vripi, bcipi
    St = 4,         // bcicmsst, vricmsst, pfcpst, vfcpst
    PisCofins = 8,  // pis, cofins
    Ibpt = 16,      // vrimp
    CreditoSN = 32, // vrcred
    Devolucao = 64, // pdevol
    Retido = 128,   // bcstret, pst, vicmssubst, vicmsstret
    Todos = 255,
};
}

// Writes the chosen amounts into the row being added or edited (the caller runs Edit/AddNew
// and Update).
void GravaImpostos(db::Recordset& rs, const ImpostosItem& t, unsigned quais = Imposto::Todos);

// The ICMS, IPI, ICMS-ST, PIS, COFINS and Simples Nacional credit of the row being added or
// edited, computed from the inputs, all the shares it holds and its invoice (EntradaDaLinha with
// the data folder's database) and written into it. The approximate tax stays on the item's own
// value. Returns the notice for the clerk (EntradaImpostosItem::aviso), empty when there is none.
QString RecalculaImpostos(db::Recordset& rs);
// The same with the invoice's header read once (ContextoDaNota) for a loop over its items.
QString RecalculaImpostos(db::Recordset& rs, const std::optional<ContextoNota>& contexto);

// The fund's rate the computed row charges on its item, as the item's "% FCP" box shows it once the
// item is computed (what a box shows is what the row keeps and the request sends): inside the state
// the own fund (pfcp); between two states the destination's, on the ST the item carries into it
// (pfcpst) or, to a final consumer there, on the consumer's share (FcpDeOutroEstado with the rate
// typed for the sale, as the request takes it); 0 where the item carries none.
double FcpCobradoDaLinha(db::Recordset& rs, const std::optional<ContextoNota>& contexto);
// The state whose fund falls on the row's item: the issuer's inside the state, the destination's
// between two states; empty without the invoice's header.
QString EstadoDoFundoDaLinha(db::Recordset& rs, const std::optional<ContextoNota>& contexto);

// The mark (nf_corpo.procedencia) of an item copied from an import invoice's mirror: its taxes are
// what the mirror declared.
inline constexpr char kProcedenciaEspelho[] = "ESPELHO";
// Whether the row's taxes were copied from another document (its procedencia is given): they
// stay as copied when the invoice is taxed again.
bool ImpostosCopiados(db::Recordset& rs);

// Whether the saved row's taxes are copied from another document: a mirror's (ImpostosCopiados) or
// a return's that copies the document it returns (CopiaDoDocumento).
bool LinhaCopiada(db::Recordset& rs, db::Database& banco, const std::optional<ContextoNota>& contexto);

// A saved row taxed again after its shares or its invoice's header changed (a spread of freight,
// insurance or other expenses, the discount, the header's save): a mirror's row keeps what the
// mirror declared, its day alone following the document; a return's row that copies its
// document keeps what it copied, only its own PIS and COFINS following the day and its base;
// any other is taxed from all of its shares as RecalculaImpostos taxes it. The row is being
// edited (the caller runs Edit and Update). Returns the clerk's notice, empty when none.
QString RetaxaLinhaGravada(db::Recordset& rs, db::Database& banco, const std::optional<ContextoNota>& contexto);

// The clerk's line naming a copied row (LinhaCopiada) whose taxed value (ValorTributado) would
// change to the shares novas: the taxes it copied no longer hold for it. Empty for a row that is
// not copied or whose taxed value stays.
QString CopiadaQueMuda(db::Recordset& rs, db::Database& banco, const std::optional<ContextoNota>& contexto,
                       const ParcelasItem& novas);

// The question before a share (parcela: "o frete", "o seguro", "as outras despesas", "o
// desconto") changes the taxed value of copied rows (the lines of CopiadaQueMuda): they keep
// what they copied. Its default is No.
QString AvisoCopiadosNoRateio(const QString& parcela, const QStringList& itens);

// Every item of the invoice taxed again for its header as it stands (the recipient, the final
// consumer, the day, the documents it refers to), as RecalculaImpostos taxes a product row keyed
// on that day and the service entry taxes a service (CalculaImpostosServico with the rates it
// keeps); every row's dte becomes its document's. One transaction. Returns how many there are;
// the items' notices (RecalculaImpostos) go into avisos. With mantemCopiados (the header's save)
// every product row is taxed as RetaxaLinhaGravada taxes it; without (the documents referred to
// changed) a return's row copies its document again, while a mirror's keeps what it declared.
int RecalculaItensDaNota(db::Database& banco, const QString& serie, const QString& nfnr,
                         QStringList* avisos = nullptr, bool mantemCopiados = false);

// Whether the item's groups are copied from the document a return names (the document on file
// with what it declared, and a quantity to share it by): its ICMS, ST and IPI are that
// document's share, not computed from the row.
bool CopiaDoDocumento(const EntradaImpostosItem& e);

// The clerk's notice before the header of the invoice is saved under the day novoDia: the rows
// that copy their document (CopiaDoDocumento) whose PIS and COFINS the new day changes (the day
// stored and the new one on two sides of the contributions' end, PisCofinsEmVigor), each named.
// Empty when nothing is to be said.
QString AvisoCopiadosNoNovoDia(db::Database& banco, const QString& serie, const QString& nfnr, const QDate& novoDia);

// The product's PIS and COFINS codes and rates in the register (produtos by its code), the
// codes as the operation of the CFOP takes them (CstPisCofinsDaOperacao); nullopt for a product
// the register does not hold.
std::optional<PisCofinsDoItem> PisCofinsDoCadastro(db::Database& banco, const QString& cdbarra, const QString& cfop);

// The base of PIS and COFINS: the item's value less its discount, an unconditional discount
// being outside the revenue they tax; freight, insurance and other expenses stay out of it. An
// import's is its customs value (CalculaImpostosItem). The NF-e's vBC of both and the
// EFD-Contribuições's VL_BC_PIS and VL_BC_COFINS are the base the row stored
// (BasePisCofinsGravada).
double BasePisCofins(double valor, double desconto);
// The base a saved row's PIS and COFINS were taxed on (its bcpiscofins); a row of an earlier
// release, which kept none, was taxed on its value less its discount.
double BasePisCofinsGravada(const QVariant& gravada, double valor, double desconto);

// The ICMS-ST rate of an item of the NCM leaving ufOrigem for ufDestino: within the state (or
// abroad) 0, the item's own rate serving both; to another state the destination's internal rate
// on the goods (AliquotaInternaDestino, the general one kept in the register of the states'
// rates, Icms_Partilha, IcmsIE), while the item's own ICMS stays at the interstate rate. nullopt
// when the register has no rate above 0 for the destination.
std::optional<double> AliquotaIcmsSt(db::Database& banco, const QString& ufOrigem, const QString& ufDestino,
                                     const QString& ncm);

// The destination's internal rate on goods of the NCM, without its fund: the rate its law sets
// apart for those goods where the table of the states keeps one (AliquotaInternaDaMercadoria),
// else its general rate as the register of the states' rates keeps it (geral).
double AliquotaInternaDestino(double geral, const QString& ufDestino, const QString& ncm);

// The destination's share of an item sold to a consumer of another state who pays no ICMS (the
// ICMSUFDest group), on the base B: R the destination's internal rate on the goods
// (AliquotaInternaDestino of its general rate), F its fund on them on the document's day dia, its
// emission, by its own act (FcpDeOutroEstado: the issuer's register never stands for it; on goods
// of items of the act not read, the rate the clerk typed for the sale, daVenda; none outside the
// fund's term), I the rate between the states, P the
// destination's part of the difference in the year of issue, percent.
// D = B x max(R - I, 0) / 100 in cents; vFCPUFDest = B x F / 100, vICMSUFDest = D x P / 100 and
// vICMSUFRemet = D x (100 - P) / 100, each in cents.
struct PartilhaConsumidor {
    double pICMSUFDest = 0, pFCPUFDest = 0;
    double vFCPUFDest = 0, vICMSUFDest = 0, vICMSUFRemet = 0;
};
PartilhaConsumidor CalculaPartilha(double base, double internaGeral, const QString& ufDestino, const QString& ncm,
                                   double interestadual, double partilha, const QDate& dia,
                                   std::optional<double> daVenda = std::nullopt);

// The clerk's message when AliquotaIcmsSt has no rate for the destination.
QString SemAliquotaIcmsSt(const QString& ufDestino);

// The FCP rate on the ICMS-ST of goods of the NCM going to ufDestino on a document of the day
// (its emission): the destination state's fund on those goods by its own act (FcpDeOutroEstado),
// the rate the clerk typed for the sale (daVenda) charged only on goods of items of the act not
// read, the issuer's register never; 0 outside the fund's term.
double AliquotaFcpSt(const QString& ufDestino, const QString& ncm, const QDate& dia,
                     std::optional<double> daVenda = std::nullopt);

// Whether the item's operation charges the IPI: the CFOP's IPI switch (the row's calcipi, the
// third flag of the item entry) is a digit other than "0". An item with an IPI rate whose
// operation does not charge it goes out with the group of IPI not charged, without a rate.
bool IpiCobrado(const QString& flagIpi);

// The three flags of an item's taxes (ICMS, ST, IPI: "110") as the CFOP register sets them: the
// first character of its Icms, st and ipi switches, a blank for an empty one. The one meaning of
// the switches on every road that taxes an item (the item entry, order billing, the imports):
// the IPI switch says whether the operation charges the IPI (IpiCobrado). Empty when the CFOP
// is not in the register.
QString CalculoDoCfop(db::Database& banco, const QString& cfop);

// The CFOP register's "reduce the ST base" switch (rement): its first character, a blank for an
// empty one, as the item entry reads it; a blank too when the CFOP is not in the register.
QString ReducaoStDoCfop(db::Database& banco, const QString& cfop);

// The CFOP register's share of the ICMS deferred by the operation ("% Diferimento", pdif), percent:
// what an item of CST 51 billed under the CFOP defers, on every road. 0 when the CFOP is not in
// the register or defers nothing.
double DiferimentoDoCfop(db::Database& banco, const QString& cfop);

// Half away from zero to two decimals (the currency format), and to four (a currency value).
double Centavos(double v);
double ValorMoeda(double v);

}  // namespace saida
