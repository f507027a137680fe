// The captured-XML scratch database bdtmpxml.mdb of this workstation (program folder) and
// what the XML windows of the purchases write into it: the header row of a captured file in
// nfdados and its items in nfitem (Clientes holds the captured recipients).
//
// A row in nfdados with at least one row in nfitem is a capture in progress, which the next
// opening of a capture window offers to continue.
#pragma once

#include "platform/db.h"
#include "purchases/leitura_xml.h"

#include <QString>
#include <functional>

namespace compras {

// Opens bdtmpxml.mdb in the program folder, creating it from the shipped schema when the
// installation lacks it. Throws db::DbError when it cannot be opened.
db::DatabasePtr AbreBancoXml();

// Deletes every row of nfdados, then of nfitem.
void LimpaCaptura(db::Database& tmp);
// nfdados holds a row and nfitem at least one.
bool CapturaEmAndamento(db::Database& tmp);

// Which window began the capture: the product import writes its headers with the key "0",
// the purchase entry with the file's own access key. Each window takes up only its own, for
// the two read the same file differently (situation codes, the price of an item).
enum class DonoCaptura { Nenhum, Entrada, Importacao };
DonoCaptura DonoDaCaptura(db::Database& tmp);

// Adds the nfdados row of one file: number, series, date (empty when the file's is no
// date), key and the file's full path.
void GravaCabecalho(db::Database& tmp, const CabecalhoXml& cabecalho, const QString& arquivo);

// Adds one nfitem row per item, in one transaction; the number of rows added.
int GravaItens(db::Database& tmp, const QList<ItemXml>& itens, const AndamentoLeitura& andamento = {});

// What a capture tells while it goes: the stage, as the window shows it ("Lendo os itens do
// XML"), and how far it is (feitos of total).
using AndamentoCaptura = std::function<void(const QString& etapa, qint64 feitos, qint64 total)>;

// The product register of dados.mdb searched by the item readers: the first product whose
// cdgtin (or cdbarra) is the value, in the order of the reader's record set (cdbarra for the
// product import, cdgtin for the capture).
BuscaProduto BuscaNoCadastro(const db::DatabasePtr& dados, LeitorItens leitor);

// Reads the items of the note with one member of the family and adds them to nfitem; the
// number of rows added (0 tells the window that the file holds no item it could read).
// The stages told are "Lendo os itens do XML" and "Gravando os itens" (items).
int CapturaItens(LeitorItens leitor, const NotaXml& nota, const QString& crt,
                 const db::DatabasePtr& dados, db::Database& tmp, const AndamentoCaptura& andamento = {});

}  // namespace compras
