// What an exit to another state changes in an item's ICMS beyond the rate between the states: the
// ICMS-ST margin the destination's law adjusts for the two rates, and the load a convention sets
// for the direction of the operation. The item-tax routine (CalculaImpostosItem) applies both, so
// that every road that taxes an item gets them.
#pragma once

#include <QString>

#include <optional>

namespace saida {

// The ICMS-ST margin of an interstate operation (Convênio ICMS 142/2018 cl. 11ª; RICMS/SC
// Anexo 3 art. 159 II b; RICMS/BA art. 289): the original margin M (percent) adjusted for the
// rate between the states (inter) and the destination's internal rate (intra, without its
// poverty fund), MVA ajustada = [(1 + M) x (1 - inter) / (1 - intra)] - 1, in percent to two
// decimals, half away from zero. The formula names the internal rate of the goods; the fund is an
// addition to it of up to two points (ADCT art. 82 § 1º) that the NF-e charges apart on the same
// ST base (pFCPST, vFCPST, NT 2016.002), and so stays out of intra. M itself where intra is not above inter (the adjustment would
// lower the margin) or either rate is not between 0 and 100.
double MargemStAjustada(double original, double interestadual, double interna);

// The margin an item's ICMS-ST takes from the register's margin M: the adjusted one
// (MargemStAjustada) where the operation is bound by a rate between the states (aliqOperacao,
// the rate the item's own ICMS is taxed at; 0 within the state, abroad or where none binds) and
// the issuer is of the normal regime; M where the issuer is of the Simples Nacional (its code a
// CSOSN of three digits), which applies the original margin (Convênio ICMS 142/2018 cl. 11ª).
double MargemStDaOperacao(double original, const QString& situacao, double aliqOperacao, double interna);

// The ICMS load Convênio ICMS 52/91 cl. 1ª sets for a machine or appliance of its Anexo I leaving
// ufOrigem for ufDestino (data/convenio-52-91.tsv): 5,14 % from the South and Southeast but
// Espírito Santo to the North, Northeast, Centre-West and Espírito Santo, 8,80 % in the other
// interstate operations. An item is taken as one of the convention where its own load, its rate
// times the share of the base it keeps (aliquota x (100 - reducao) / 100), is one of the loads
// the table sets (the register's reduction of 51,11 % at 18 % gives the internal 8,80 %; a row
// already taxed for a direction keeps that direction's load). nullopt for any other item, within
// the state and abroad.
std::optional<double> CargaDoConvenio5291(const QString& ufOrigem, const QString& ufDestino, double aliquota,
                                          double reducao);

// The base reduction (percent, two decimals) that makes the rate carry the load: (1 - carga /
// aliquota) x 100; 0 where the rate is not above the load (an imported good at 4 %).
double ReducaoParaCarga(double carga, double aliquota);

}  // namespace saida
