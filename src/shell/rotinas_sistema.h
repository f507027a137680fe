// Shared routines that touch the database, the network or outside programs.
#pragma once

#include "platform/db.h"

#include <QString>

namespace rotinas {

// Asks the maker's web server for its root page; true when the answer is not empty.
// The address comes from the first line of internet.ini in the program folder.
bool VerificarConexaoInternet();
QString EnderecoTesteInternet();

// Looks the NCM up in the published table in force today, then in indibt; on a match sets
// Var.RespostaSN to "S" and writes the code (indibt's as stored) back into the argument. Never
// sets "N": the caller presets it.
void NcmNaTabelaIbpt(QString& ncm);

// The question the product register and the invoice item ask of an NCM the tables do not hold
// as in force today ("" when they do): an extinct or never published code as ever, with the day
// it ended or starts; a code that only tables older than today lack, naming their dates.
QString PerguntaNcm(const QString& ncm);

// Creates Icms_Partilha with the rates of each state when the table is missing (the internal
// rates in force); on a table that exists, upgrades it (AtualizaTabelaIcmsPartilha).
// Returns true when it created the table.
bool CriaTabelaIcmsPartilha();

// Gives the internal rate in force to every row of Icms_Partilha that still holds, exactly, its
// row of the table's first seed (the rates of 2016); a row the clerk changed in any of its
// columns stays as typed. Returns how many rows it changed.
int AtualizaTabelaIcmsPartilha(const db::DatabasePtr& banco);

// Writes PriceTab.txt (data folder) for the price-check terminal. False with a message in
// *erro when it could not; the old file is then left as it was.
bool GeraTabelaPrecoTerminal(QString* erro = nullptr);

// After any change of a sale price: when the installation feeds a price-check terminal
// (TerminalConsultaPreco "1"), rewrites PriceTab.txt, showing why when it could not.
void AtualizaTabelaPrecoTerminal();

// True when a program of that name runs on this machine.
bool ProcessoRodando(const QString& nome);

// Folder picker titled "Procura destino...", opening in inicio (the picker's own choice when
// empty); "" on cancel.
QString EscolhePasta(const QString& inicio = {});

}  // namespace rotinas
