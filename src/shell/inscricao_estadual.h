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

// ConfereInscricaoEstadual(ie, uf) is "".
bool InscricaoEstadualValida(const QString& ie, const QString& uf);

}  // namespace rotinas
