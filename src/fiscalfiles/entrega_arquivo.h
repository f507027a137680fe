// How the stock files (block K, Sintegra inventory) end: the user chooses to send the file by
// e-mail, to save it or to do nothing; the file is written for the first two, and the e-mail
// window of the workstation's channel gets it for the first.
#pragma once

#include "fiscalfiles/conferencia_arquivo.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace entrega {

enum Escolha { kEmail = 0, kSalvar = 1, kNada = 2 };

// Asks until the answer is exactly "0", "1" or "2" (a beep for anything else, Cancel too).
Escolha PerguntaDestino(const QString& titulo);

// The hand-over to the e-mail window the program folder's email.ini chooses: the mail
// client's, listing pasta through padrao, or the SMTP window with the file of
// Var.CaminhoArquivo as its only attachment and no recipient.
void EnviaPorEmail(const QString& pasta, const QString& padrao, const QString& assunto, const QString& mensagem);

// The choice, then for "0" and "1" the lines written to caminho (kept in Var.CaminhoArquivo)
// and for "0" email(); for "1" the message names the file saved. A file that cannot be
// written is reported by name and nothing is sent.
// Returns the choice, or -1 when the file was not written.
int Conclui(const QString& titulo, const QString& caminho, const QStringList& linhas,
            const std::function<void()>& email);

// The lines of a stock file checked against their layout before the run is called done: false,
// with the faults named in a message, when they fail.
bool ConfereLeiaute(conferencia::Tipo tipo, const QStringList& linhas);

// Before anything is made: the labels of the boxes that fill fields the layout requires and
// stand empty, named in one warning ("Erro! Preencha: ..."). True when none is empty.
bool CamposPreenchidos(const QStringList& faltam);

}  // namespace entrega
