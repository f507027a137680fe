// A supplier's NF-e captured from the purchase entry as the clerk captures it: the invoice's
// header chosen, the file picked in the capture window, an item linked to a product with the
// picker (F3), the capture posted. Shared by the capture's own tests and the road tests that
// sell what a purchase brought.
#pragma once

#include "platform/dialogs.h"
#include "purchases/entrada_nota.h"
#include "purchases/frmEntradaCapXML.h"
#include "purchases/frmentrada.h"
#include "registers/frmbuscaproduto.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>

// The purchase header: the supplier of that code in the list, the number and the series.
inline void CabecalhoDaCompra(frmentrada& w, const QString& fornecedor, const QString& numero, const QString& serie)
{
    for (int i = 0; i < w.txtcdfor->count(); ++i)
        if (compras::CodigoDaEntrada(w.txtcdfor->itemText(i)) == fornecedor) {
            w.txtcdfor->setCurrentIndex(i);
            emit w.txtcdfor->activated(i);
        }
    w.txtnfnr->setText(numero);
    w.txtSerie->setText(serie);
    w.txtSerie_LostFocus();
}

// The capture window opened from the purchase entry's button (with the file the selector is
// answered with, when one is given: "" cancels the choice) and worked by clerk.
inline void AbreCaptura(DialogScript& dialogos, frmentrada& w, std::function<void(frmEntradaCapXML&)> clerk,
                        const std::optional<QString>& arquivo = std::nullopt)
{
    if (arquivo)
        dialogos.queueFile(*arquivo);
    dialogos.onModal<frmEntradaCapXML>([clerk = std::move(clerk)](frmEntradaCapXML& c) {
        clerk(c);
        return 0;
    });
    w.Command9->click();
}

// The picker on F3 in the grid's row, answered with that product.
inline void EscolheProdutoDaCaptura(DialogScript& dialogos, frmEntradaCapXML& c, int linha, const QString& codigo)
{
    dialogos.onModal<frmbuscaproduto>([codigo](frmbuscaproduto&) {
        Var.RetornoBusca = codigo;
        return 0;
    });
    c.DBGrid2->setCurrentCell(linha, 0);
    c.DBGrid2->setFocus();
    c.DBGrid2_KeyDown(114);
}

// A purchase of the product as the capture posts it (supplier 7, series 1, CFOP 1403, moving
// stock at 50,00 a unit), with the ST its supplier's NF-e declared, if any.
inline void CompraDoProduto(const QString& cdbarra, const QString& nrnf, const QDate& data, double qtde,
                            const std::optional<saida::StRetido>& st)
{
    compras::ItemEntrada i;
    i.cfop = i.cfopro = i.cfopnf = QStringLiteral("1403");
    i.cdfor = 7;
    i.nmfor = QStringLiteral("FORNECEDOR SP");
    i.nrnf = nrnf;
    i.serie = QStringLiteral("1");
    i.dte = i.dts = i.dtl = data;
    i.cdbarra = cdbarra;
    i.dspro = cdbarra;
    i.un = QStringLiteral("UN");
    i.qtde = qtde;
    i.vru = 50;
    i.vrt = 50 * qtde;
    i.movimenta = QStringLiteral("1 - Sim");
    i.st = st;
    compras::GravaItemEntrada(i);
}
