// The customer listing of the client window: the customers of its print record source as a
// paged text report (cadastro.txt in the program folder) that the report wizard turns into
// cadastro.pdf. The client window's two print buttons call ImprimeCadastroSelecionado and
// ImprimeTodoCadastro.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QVariant>

namespace relclientes {

// "Tarvonel Diduzezuvuv Fone <phone> <web address>".
QString LinhaFabricante();
// The maker's support telephone number, as the report footers print it.
QString FoneFabricante();

// Writes the report of the rows of data3, from its first row to its last, into caminho
// (replacing it): pages of seven customer blocks under the title line (cut to 88 characters).
// False, with the reason in erro, when the file cannot be written.
bool EscreveListagem(db::Recordset& data3, const QString& caminho, const QString& tituloPrincipal,
                     QString* erro = nullptr);

// The main window's title as the reports print it.
QString TituloPrincipal();

// Runs Data3 again, writes cadastro.txt, hands it to the report wizard (letter size) and
// returns when the wizard closes. A report that cannot be written is reported and the wizard
// is not shown.
void ImprimeCadastro(db::Recordset& Data3);

// "Imprimir Cadastro Selecionado": the customer of that code, after the user confirms.
void ImprimeCadastroSelecionado(const QVariant& cdcli);
// "Imprimir Todo Cadastro": every customer by name and city, after the user confirms.
void ImprimeTodoCadastro();

}  // namespace relclientes
