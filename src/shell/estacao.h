// This program on this workstation, as the names it shares with other workstations carry it:
// request files in the signing monitor's folders, the interlock files, the claim on an open
// invoice.
#pragma once

#include <QString>

namespace estacao {

// The workstation: its host name, letters, digits and '-' only ("CAIXA-2").
QString Nome();
// This running program: Nome() + "_" + its process id. No two running programs share it.
QString Processo();
// Whether a Processo() value names a program of this workstation that has ended.
bool ProcessoEncerrado(const QString& processo);
// A name no other request of any workstation has, fit for a file name: Processo() + "_" +
// a number that grows with each call.
QString IdPedido();

}  // namespace estacao
