// "Importação de Pedido": bills one order of the sales system into the invoice open in the
// invoice window, the simplest of the order-billing windows. "Carregar" loads the order typed
// with the CFOP typed into two list boxes (the client, and one row per product), "Confirmar"
// writes the products as items of the invoice with their taxes and stock and hands the order's
// client to the invoice. It keeps no work table and records no order link.
#pragma once

#include "orders/pedido_lista.h"
#include "platform/forms.h"

#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class frmsaida;

class frmimportapedido : public Form {
    Q_OBJECT
public:
    explicit frmimportapedido(QWidget* parent = nullptr);
    ~frmimportapedido() override;

    QLineEdit* txtnfnr;   // "N.Fiscal No"
    QLineEdit* txtSerie;  // "Serie No"
    QLineEdit* txtdte;    // "Dt Ems"
    QLineEdit* txtdts;    // "Dt Saida"
    QLineEdit* txtnrped;  // "Pedido No"
    QLineEdit* txtcfop;   // "CFOP"
    QLabel* lblTit;       // heading of the product rows
    QListWidget* List1;   // the client
    QListWidget* List2;   // the products, as text
    QLineEdit* Text1;     // "Tl.Peças"
    QLineEdit* Text2;     // "Vr Total"
    QLineEdit *txtcalc, *txtipomov, *txtmovimenta;  // the CFOP's switches as loaded
    QPushButton* Command1;  // "Carregar"
    QPushButton* Command2;  // "Confirmar"
    QPushButton* Command3;  // "Cancelar"

    // Window values.
    QString LayoutImportacao, PastaVendas, CodigoCliente;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void CarregaPedido();
    // Asks the billing type and bills the loaded products; true when items were written.
    bool GravaItensNF();

    // The products loaded, as they are billed.
    const QList<pedidos::LinhaPedidoLista>& linhas() const { return linhas_; }

protected:
    void Form_Load() override;

private:
    frmsaida* nota() const;

    QList<pedidos::LinhaPedidoLista> linhas_;
};
