// Widget-free pieces of the invoice window's frame: the message split over four header
// columns, the carrier and service list lines, the instalments of a payment term, the parts
// of an access key that must agree with the header, and the text of the exit time.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace saida {

// The invoice message as the header keeps it: characters 1-200, 201-400 and 401-600 in
// MSG1..MSG3 and the rest, however long, in msg4: the clerk types at most 600, but the
// customer's "Outras Informações" is appended to them, and the row keeps what the request carries.
struct MensagemNota {
    QString msg1, msg2, msg3, msg4;
};
MensagemNota DivideMensagem(const QString& texto);
// The most the NF-e's infCpl takes, in which the message goes.
inline constexpr int kMaximoMensagem = 5000;
// Why the message cannot go as it is (longer than infCpl takes, counted as stored), or "".
QString MensagemRecusada(const QString& texto);
// The parts joined as stored, with nothing between them, and the whole trimmed: the message as
// typed. Null parts count as empty.
QString JuntaMensagem(const QVariant& m1, const QVariant& m2, const QVariant& m3, const QVariant& m4);

// A name left-aligned in exactly 40 characters (cut or padded with blanks), "|", the code.
QString LinhaLista40(const QString& nome, const QString& codigo);
// The code after the "|" of such a line, trimmed ("" when there is none).
QString CodigoDaLinha(const QString& linha);

// Index of the entry whose text begins with codigo's first character; -1 when none does.
int EntradaPorCodigo(const QStringList& entradas, const QString& codigo);

// One instalment of an invoice.
struct Parcela {
    QString fatnr;  // invoice number + "A", "B", ...
    QDate dtv;      // due date
    double valor = 0;
};
// The instalments of a payment-term entry ("003|30;60;90": from the 5th character, the days
// of each instalment after the emission date, separated by ";"). The amount is split to the
// cent, the remainder on the last instalment. An "X" term ("000|X;Outros") and an entry
// without days give no instalment. ok false when a day count is not a whole number.
struct Parcelamento {
    bool ok = true;
    QList<Parcela> parcelas;
};
Parcelamento MontaParcelas(const QString& prazo, const QString& numero, const QDate& emissao,
                           double valor);

// The exit time as the header stores it: "HH:MM:00" from the box's "HH:MM".
QString HoraGravada(const QString& txthr);

// True when a 44-digit key carries the year and month of emission, the series and the
// number given (the parts a change of the header makes stale).
bool ChaveConfere(const QString& chave, const QString& serie, const QString& numero,
                  const QDate& emissao);

// A value box's amount as a clerk types it (vb::NumeroDigitado: "R$ 1.234,50", "12,5",
// "7.50"), 0 when it holds none.
double ValorTexto(const QString& texto);

}  // namespace saida
