// A supplier's NF-e captured into the purchase entry, free of widgets: the emitter of the
// file, its check against the header the clerk typed, the link of its items to the product
// register, the invoice totals, the proposal of a product for an unlinked item and the
// posting of the items as rows of entrada with their stock and cost.
#pragma once

#include "invoice/impostos_item.h"
#include "platform/db.h"
#include "purchases/leitura_xml.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace compras {

// The emitter group of the note: its tax regime code and its identity, from the emit of its
// signed infNFe (never a referenced invoice's CNPJ, nor an emitter added outside it).
struct EmitenteXml {
    QString crt;
    QString documento;  // the CNPJ (or the CPF of a person) masked; "" when it is not valid
    QString nome;       // at most 40 characters
};
EmitenteXml LeEmitenteXml(const NotaXml& nota);

// The supplier's document in the purchase entry's supplier line ("<document> Cidade.:city-UF"):
// the text before " Cidade.:", trimmed; the whole line trimmed when it has none.
QString DocumentoDaLinha(const QString& linhaFornecedor);

// The file against the purchase header: "" when the emitter, the series and the number agree
// (the emitter by its document's characters, whatever its mask; the others as texts trimmed),
// else the message to show. The emitter is compared first.
QString ConfereCabecalho(const QString& documentoEntrada, const QString& serieEntrada,
                         const QString& nfEntrada, const QString& documentoXml,
                         const QString& serieXml, const QString& nfXml);

// The issue date of the captured file (its nfdados row); invalid when the file gave none.
QDate DataEmissaoCapturada(db::Database& tmp);
// The question put when the file's issue date is not the one typed in the purchase header: the
// entry's date decides the period of its credit. "" when they agree or the file gave no date.
QString PerguntaDataEmissao(const QDate& dataXml, const QDate& dataEntrada);

// The CNPJ the emitter writes into an access key (digits 7 to 20), masked; "" when the key is
// too short or they are no valid CNPJ.
QString CnpjDaChave(const QString& chave);

// The supplier of that document in clientes (tipo "F"), the first in cpf order; nullopt when
// none is registered.
std::optional<QString> FornecedorDoDocumento(db::Database& dados, const QString& documento);

// Each item whose GTIN a product carries is linked to it (the first product in cdgtin
// order), whatever link it had; the others keep theirs.
void LigaItensPorGtin(db::Database& tmp, const db::DatabasePtr& dados, const AndamentoLeitura& andamento = {});

struct TotaisXml {
    double bcicms = 0, vricms = 0, bcicmst = 0, vrst = 0, vripi = 0, vrprod = 0;
    double frete = 0, seguro = 0, outros = 0, desconto = 0;
    double vrnf = 0;  // products + IPI + freight + insurance + other + ST - discount
};
// Adds up the items of nfitem and writes the totals into the nfdados row (the first one,
// when there is one).
TotaisXml CalculaTotaisXml(db::Database& tmp);

// The product window's fields for registering the product of a captured item.
struct ProdutoProposto {
    QString cdbarra, cdgtin, dspro, un;
    int origem = 0;  // index of the origin list; -1 when the item's origin is no number
    QString st, csosn, iva, ipi, ncm, cest, cdanp, ufanp, custo, rbc, margem, icms;
    QString cstpis, cstcofins, pis, cofins, pfcp;
    QString gtinInvalido;  // the supplier's GTIN when its check digit or length is wrong
};
// The CST and CSOSN a product gets from the item's ICMS situation.
struct SituacaoProduto {
    QString st, csosn;
};
SituacaoProduto SituacaoDoItem(const QString& cst);
// crtEmpresa: the company's tax regime code ("3": normal regime).
struct ItemCapturado {
    QString cean, cdpro, dspro, un, orig, cst, ncm;
    double vrun = 0, icm = 0;
};
ProdutoProposto ProdutoDoItem(const ItemCapturado& item, const QString& crtEmpresa);

// The purchase invoice open in the purchase entry, as its header gives it.
struct NotaEntrada {
    QString codigoFornecedor;  // the code of the supplier list entry
    QString nomeFornecedor;
    QString nrnf, serie;
    QDate dte;
    QDate dtl;  // the entry date ("Dt.Lançamento") the header shows
};

struct LancamentoXml {
    enum Resultado {
        Lancado,         // every item posted
        ItemSemProduto,  // an item is linked to no product: nothing was written
        NotaComItens,    // the invoice already has rows and they were not accepted: nothing written
    } resultado = Lancado;
    int itens = 0;                // rows added
    QString ultimoProduto;        // the check pass's text of the last item ("dspro|un")
};
// The entry CFOP of a captured item: 1 within the state, 2 from another (the supplier's state
// and the company's; within the state when either is unknown), x403 for goods bought under tax
// substitution (ICMS situation 10, 30, 60, 70 or Simples code 201, 202, 203, 500), x102 for the
// other purchases for resale.
QString CfopEntradaCapturada(const QString& ufFornecedor, const QString& ufEmpresa, const QString& cstIcms);

// What a supplier's item declares of the ICMS-ST, as nfitem keeps it: where the supplier withheld
// the ST (vBCST, pICMSST, vICMS, vICMSST), or where it sold goods already under ST and declared
// what was withheld before (vBCSTRet, pST, vICMSSubstituto, vICMSSTRet).
struct StDoItemXml {
    double bcst = 0, picmsst = 0, vicms = 0, vst = 0;
    double bcstret = 0, pst = 0, vicmssubst = 0, vicmsstret = 0;
};
// The ST withheld on the item's goods as the purchase entry keeps it for their later exits under
// CST 60 or CSOSN 500: the supplier's own withholding (its ST base, its ST rate, its own ICMS and
// the ST), else the withholding before it declared; nullopt when the item declares neither.
std::optional<saida::StRetido> StRetidoDoItem(const StDoItemXml& i);

// Posts every captured item as one row of entrada of that invoice (its CfopEntradaCapturada:
// the supplier's state from the item's access key, else the supplier register's; moving stock,
// ok "N", the ST its supplier declared: StRetidoDoItem), raising its product's stock by the
// quantity and setting its cost to the unit value, all in one transaction. Every item must be
// linked to a product (cdproi = produtos.cdbarra); an invoice that already has rows is posted only when aceitaNotaComItens. Throws db::DbError
// when the database fails: nothing is then written.
LancamentoXml LancaCapturaNaEntrada(db::Database& tmp, const NotaEntrada& nota, bool aceitaNotaComItens);

// The hand-over file xmlimport.txt of the program folder, replaced by these lines; false when
// it could not be written.
bool GravaXmlImport(const QStringList& linhas);
// The four lines "Canc" left when a capture is dropped or put off.
bool GravaXmlImportCancelado();

}  // namespace compras
