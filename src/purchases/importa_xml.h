// The product import from suppliers' NF-e and coupon (CF-e) files, free of windows: a file
// read for the import windows, its layout, the capture of its header and items into the
// scratch database, and the registration of the captured items as products.
#pragma once

#include "platform/db.h"
#include "purchases/captura_xml.h"
#include "purchases/leitura_xml.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace compras {

// The layout as the product import reads it: a coupon (its infCFe) is "CFe", code "0";
// an NF-e whose ide holds dEmi is "2.00" (code "2"), one with dhEmi "3.10" (code "3", also for
// 4.00); a note with neither is taken for a coupon too.
VersaoLayout DetectaVersaoXml(const NotaXml& nota);

// What the capture of one file left: its layout, the header as the file has it (for the
// window's boxes), the date stored in its nfdados row and the number of items.
struct CapturaProdutos {
    VersaoLayout layout;
    CabecalhoXml cabecalho;
    QDate dataGravada;
    int itens = 0;
};

// Reads the header and the items of one file into nfdados and nfitem, together or not at
// all. Layout "2": series stored as read when numeric, else 0, the file's date, else hoje.
// Layouts "3" and "0": series "0" and hoje. The key is always "0". A coupon's number is
// its nCFe. Products already registered (dados) give the items their sale price. andamento
// is told the stages of the items as the purchase capture tells them (CapturaItens).
CapturaProdutos CapturaProdutosXml(const NotaXml& nota, const QString& arquivo,
                                   const db::DatabasePtr& dados, db::Database& tmp,
                                   const QDate& hoje, const AndamentoCaptura& andamento = {});

// How PIS and COFINS of the new products are filled: the code in the first two characters
// of the option ("01" copies the item's, "08" and "99" set that code with rate 0); nullopt
// when the text starts with no number.
std::optional<QString> OpcaoPisCofins(const QString& texto);
inline const QStringList kOpcoesPisCofins = {QStringLiteral("01 - Copiar do XML"),
                                             QStringLiteral("08 -Simples Nacional com aliquota zero"),
                                             QStringLiteral("99 - Outros com aliquota zero")};

// The product code an item is registered under: its GTIN when it is all digits, else its
// supplier's code trimmed and cut to 13 characters; "" when it has neither.
QString CodigoDoItem(const QString& cean, const QString& cdpro);

enum class DestinoItem { Cadastrado, JaExistia, SemCodigo };

struct CadastroProdutos {
    int cadastrados = 0;
    int existentes = 0;  // a product of the same code was there: left unchanged
    int semCodigo = 0;   // left in the list: no GTIN and no supplier's code
    int ncmIncompleto = 0;   // left in the list: the supplier's NCM has not its 8 digits
    QStringList gtinInvalido;  // registered without the supplier's GTIN, which is invalid
    bool capturaAlheia = false;  // the items are the purchase entry's capture: nothing was done
};

// Items of a capture the purchase entry began are refused whole (capturaAlheia): its reader
// keeps the supplier's situation codes and cost, which are no product's.
// Walks the items of nfitem in their order: an item whose code is on a product (cdbarra)
// leaves the list and changes nothing; any other becomes a product (produtos::GravaProduto)
// and leaves the list, without the supplier's GTIN when that is invalid; an item whose NCM is
// incomplete stays in the list, for the clerk to register in the product window. The look-up and the new product are one write transaction, so two
// workstations do not both add the same code. aCada runs after each item (done, total, what
// became of it). Throws db::DbError or vb::Error: the products added before stay, and the
// items of the last batch stay in the list, where registering again finds their products.
CadastroProdutos CadastraProdutos(const db::DatabasePtr& dados, db::Database& tmp,
                                  const QString& opcaoPis, const QDate& hoje,
                                  const std::function<void(int, int, DestinoItem)>& aCada = {});

}  // namespace compras
