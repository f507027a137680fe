// GNRE guides of interstate sales to final consumers: the guide value, the settings file
// GNREpath.txt, the batch id and the batch file of layout 2.00 that the user uploads on the
// GNRE portal. Free of widgets; the windows frmGNRE, frmGnre_CadAliq and frmGNRE_Param use it.
#pragma once

#include "platform/db.h"
#include "platform/vb.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace gnre {

// The only revenue the window offers; its first six characters are the code.
QString ReceitaPadrao();

// The 27 state codes of the rate window, in its order.
const QStringList& Estados();

// GNREpath.txt in the data folder: "<batch folder>|<portal address>", the last line counting.
struct Parametros {
    QString pasta;  // as written in the file (first field)
    QString url;    // second field
    QString linha;  // the line as read
};
std::optional<Parametros> LeParametros();
// Replaces the file with its one line, both values trimmed.
bool GravaParametros(const QString& pasta, const QString& url);

// A CPF's 11 digits or a CNPJ's 14 characters (its letters kept), masked or not
// (text::DocumentoSemMascara).
QString DigitosDocumento(const QString& cpf);
// The interstate sharing an authorised NF-e carries in its totals: the destination state's ICMS
// (vICMSUFDest), which the guide of revenue 100102 pays, and the destination's poverty fund
// (vFCPUFDest), which has a revenue of its own (100129) and stays out of that guide.
struct PartilhaNota {
    double icmsUFDest = 0, fcpUFDest = 0;
};
// Read from the authorised archive (<key>-procNFe.xml); nullopt when the file is missing or holds
// no NF-e totals. An NF-e without the sharing group carries 0 in both.
std::optional<PartilhaNota> LePartilha(const QString& arquivo);
// A month and year as the reference box takes it (see periodo::MesAno).
bool ReferenciaValida(const QString& referencia);
// "yyyymmddhhmmss-<user>".
QString IdLote(const QDateTime& agora, const QString& usuario);
// The stamp of OPg / OPp: user, " | ", date and time.
QString Carimbo(const QString& usuario, const QDateTime& agora);
// An amount as the batch file writes it: digits, a point and two decimals ("1234.50").
QString TextoValor(double valor);

// The issuer as the batch writes it (table empresa, the last row).
struct Emitente {
    QString cnpj, nome, rua, nr, municipio, uf, cep;
};
Emitente LeEmitente(db::Database& dados);

// One guide of the batch (a row of gnre).
struct Guia {
    QString uf, nf, mes, ano, codReceita, ie, documento, chave;
    double valor = 0;
    QDate vencimento;
};
Guia GuiaDe(db::Recordset& rs);

// The refusal of a batch holding a guide whose value the layout cannot carry (more than
// 9,999,999,999.99), naming its invoice; "" when every guide fits.
QString GuiaForaDoLote(const std::vector<Guia>& guias);
// A guide whose invoice no longer takes one (cancelled or denied after the guide was kept),
// with the NF-e owner's refusal.
struct GuiaRecusada {
    Guia guia;
    QString recusa;
};
// Asks the NF-e's owner about each guide's invoice: leaves in guias those it still allows and
// returns the others. Throws db::DbError.
std::vector<GuiaRecusada> SeparaGuiasRecusadas(const db::DatabasePtr& dados, std::vector<Guia>& guias);
// The clerk's warning naming each refused guide's invoice and why ("" for none).
QString AvisoGuiasRecusadas(const std::vector<GuiaRecusada>& recusadas);

// The batch file's text, UTF-8 with CR LF line ends.
QByteArray TextoLote(const Emitente& emitente, const std::vector<Guia>& guias);

// The file of a batch in the batch folder; "" when the id cannot name a file there.
QString ArquivoLote(const QString& pasta, const QString& idLote);

// The guides of a batch that go into its file: open or already written, by access key.
std::vector<Guia> GuiasDoLote(db::Database& dados, const QString& idLote);

}  // namespace gnre
