// The CFOP rules of the order-billing windows: the CFOP a work line gets from its ICMS
// situation and the customer's state, and the check of every line's CFOP before billing.
// One implementation for every layout of the family. Free of widgets.
#pragma once

#include "platform/db.h"

#include <QString>
#include <optional>

namespace pedidos {

// The six switches of a CFOP of the register: the first character of tipo, movimenta, st,
// estado, venda and Icms, in this order ("010011"); an empty column gives a blank, so every
// switch keeps its place. "N" when the CFOP is not in the register.
QString ChavesCfop(db::Database& dados, const QString& cfop);

// Positions of the switches (0-based).
enum PosicaoChave { kTipo = 0, kMovimenta = 1, kSt = 2, kEstado = 3, kVenda = 4, kIcms = 5 };
inline QString Chave(const QString& chaves, PosicaoChave p) { return chaves.mid(p, 1); }

// The CFOPs a layout bills with: goods bought for resale (5102, 5405 under substitution) or
// goods of the issuer's own making (5101, 5401).
enum class FamiliaCfop { Revenda, Producao };

// The substitution CFOP for CST 60 and CSOSN 500 (compared as exact text), the plain sale CFOP
// for any other situation; the 6xxx of each for a customer of another state.
QString CfopPorCst(const QString& cst, bool outroEstado, FamiliaCfop familia = FamiliaCfop::Revenda);

// Gives every work line its CFOP by CfopPorCst; the states are compared trimmed, as text.
void AplicaCfopPorCst(db::Database& trabalho, const QString& ufEmpresa, const QString& ufCliente,
                      FamiliaCfop familia = FamiliaCfop::Revenda);

// The refusal of one line by its switches, or none.
std::optional<QString> RecusaCfop(const QString& chaves, bool mesmoEstado);

struct VerificacaoCfop {
    bool ok = true;
    QString mensagem;  // the refusal of the first line that failed
    QString chaves;    // the switches of the last line looked at
};
// Checks the work lines in order and stops at the first refusal: the CFOP must be an outgoing
// CFOP of the register whose in-state or out-of-state kind agrees with the two states (trimmed).
VerificacaoCfop ValidaCfop(db::Database& trabalho, db::Database& dados, const QString& ufEmite,
                           const QString& ufCliente);

}  // namespace pedidos
