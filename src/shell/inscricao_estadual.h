// The state registration (inscrição estadual, IE) held against the check its own state
// publishes: the length, the fixed prefix where the state has one, and the check digits. One
// routine for every road: the register windows, the NF-e rule table and the transport one.
#pragma once

#include <QString>

namespace rotinas {

// "" when the registration keeps its state's rule; otherwise the reason in the clerk's words,
// to follow "A inscrição estadual 123 ... " ("o dígito verificador não confere", "tem 13
// dígitos, e as de SP têm 12", "as de AL começam por 24"). The mask a clerk types (".", "/",
// "-", blanks) is dropped, and so are leading zeros, as the authority reads the number; the
// letter of São Paulo's rural producer ("P-01100424.3/002") is read with its own check.
// "ISENTO" and a state of no check ("EX", blank, unknown) answer "": whether the layout takes
// ISENTO where the registration goes is the caller's to say.
QString ConfereInscricaoEstadual(const QString& ie, const QString& uf);

// The registration as the layouts write it: its digits at its state's length, the leading
// zeros a clerk left out put back (AP's "3.012.345-9" is "030123459"); for SP's rural producer
// the 12 digits after its P, the layouts taking digits only; RO's nine digits of before
// August 2000 as the fourteen the state gave them. A registration that keeps no rule
// of its state, ISENTO, and one of a state of no check come back as typed (trimmed, capitals),
// for the check where it is written to refuse.
QString InscricaoNaForma(const QString& ie, const QString& uf);

// The check of a registration as a request or a file carries it, the one every writer's and
// reader's check goes through: ConfereInscricaoEstadual, and digits only at a length its state
// writes, each form by its own rule: BA's eight digits and nine, MT's nine and eleven, RO's nine
// of before August 2000 and fourteen, PE's nine and fourteen, RN's nine and ten, TO's nine and
// eleven. A form with the zeros before it left out where the state writes them (AP's
// "30123459") is refused, as the authority refuses it. SP's rural producer is P and its 12
// digits, or (where a layout takes digits only) the 12 digits, starting with 0, that keep the
// producer's rule.
QString ConfereInscricaoEscrita(const QString& ie, const QString& uf);

// ConfereInscricaoEstadual(ie, uf) is "".
bool InscricaoEstadualValida(const QString& ie, const QString& uf);

}  // namespace rotinas
