// The transport document's events without their windows: the cancellation (110111) and the
// correction letter (110110) requests in the CT-e layout, the names of their requests and
// answers in the signing monitor's folders, the letters kept in CTEcartacorr, and the
// recording of a cancellation. The frame of the events and the wait are the manifest's.
#pragma once

#include "platform/db.h"
#include "transport/estado_cte.h"
#include "transport/mdfe_eventos.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cte {

const mdfe::LeiauteEvento& LeiauteCte();

// K-NN-env-cce.xml (send folder), K-NN-eve.xml and K-NN-eve.err (return folder).
QString ArquivoPedidoCarta(const QString& chave, int seq);
QString ArquivoRespostaCarta(const QString& chave, int seq);
QString ArquivoErroCarta(const QString& chave, int seq);

// The cancellation request: the protocol trimmed, the justification trimmed and without accents.
QByteArray PedidoCancelamento(const mdfe::CabecalhoEvento& c, const QString& protocolo, const QString& justificativa);

// One corrected field of a letter, as CTEcartacorr keeps it.
struct ItemCarta {
    qint64 id = 0;  // rowid
    int nrev = 0;
    QString idgrupo, idtag, texto, iditem;
};
// The letter's request with its items in the order given (an empty item number is left out).
QByteArray PedidoCarta(const mdfe::CabecalhoEvento& c, int seq, const QList<ItemCarta>& itens);

// The layout takes a letter's sequence from 1 to 99.
inline constexpr int kSequenciaMaximaCarta = 99;
// Whether the letter of that sequence is registered or may still be: its request still in the
// send folder, a registered answer in the return folder, or its event filed in a month folder
// from the CT-e's emission dte on. Such a letter is never sent again under its number: that
// would delete its answer and meet the authority's refusal of a repeated sequence. A letter
// refused or answered with an error may be.
bool CartaEnviada(const QString& chave, int seq, const QDate& dte);

// The letters of a CT-e in CTEcartacorr. Throw db::DbError.
// The sequence number of a new letter: the largest of the CT-e plus 1, or 1; with the key, above
// every letter of the key sent too (CartaEnviada).
int ProximaCarta(db::Database& banco, const QString& serie, const QString& nf, const QString& chave = {},
                 const QDate& dte = {});
// The items of one letter ordered by group and item; of the other letters ordered by number.
QList<ItemCarta> ItensCarta(db::Database& banco, const QString& serie, const QString& nf, int nrev);
QList<ItemCarta> OutrasCartas(db::Database& banco, const QString& serie, const QString& nf, int nrev);
// Adds an item (the text stored without accents).
void GravaItemCarta(db::Database& banco, const QString& serie, const QString& nf, const ItemCarta& item);
void ApagaItemCarta(db::Database& banco, qint64 id);
// The items of letter seq of that key as the authority registered them, read from a file that
// carries its request wrapped with the registration (the monitor's archive procEventoCTe, or the
// status query's answer listing it); nullopt when the file holds no such registered letter.
std::optional<QList<ItemCarta>> ItensRegistrados(const QString& arquivo, const QString& chave, int seq);
// Whether two letters correct the same (the items as the request writer writes them: each field
// trimmed, the value without accents; in any order): the text the authority registered and a
// request's.
bool MesmosItens(const QList<ItemCarta>& a, const QList<ItemCarta>& b);
// The letter nrev of the CT-e kept with the items the authority registered, in place of those
// typed for it since (a later request of the number carried another text). Throws db::DbError.
void GravaItensRegistrados(db::Database& banco, const QString& serie, const QString& nf, int nrev,
                           const QList<ItemCarta>& itens);

// The lines the letter window lists from its answer: every line split at "<cStat>", the pieces
// from the third on (from the second on a line with a single status, the event's own answer).
QStringList LinhasRespostaCarta(const QByteArray& texto);
// The event's status in the letter's answer: the first three characters of the first line
// LinhasRespostaCarta lists; empty when the answer holds none.
QString StatusRespostaCarta(const QByteArray& texto);

}  // namespace cte
