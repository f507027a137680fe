// "Importação do pedido de venda": bills one closed order of the produce-market sales system
// (vendas and contas of papel.mdb in the sales folder, line 1 of caminho.txt; the customers'
// codes and documents in baseunif.mdb, line 2) into the invoice open in the invoice window.
// F1 loads the order, F10 writes it into the invoice with its customer, notes and instalments;
// the inventory button replaces the invoice's items by an inventory file. It shares the
// layout-2 window's load (with the register's descriptions, and the credit percentage asked of
// a Simples Nacional issuer only), customer import, CFOP check and billing.
#pragma once

#include "orders/frmfaturapedido3.h"

class frmFaturaPedidoCeasa : public frmfaturapedido3 {
    Q_OBJECT
public:
    explicit frmFaturaPedidoCeasa(QWidget* parent = nullptr);
    ~frmFaturaPedidoCeasa() override;

    QString PastaBaseUnif;  // folder of baseunif.mdb

    // The produce-market window lists no open orders of the customer.
    void ListaCarteiraAberta() override {}

protected:
    void Form_Load() override;
    // Only a Simples Nacional issuer needs the credit percentage at the load.
    bool CreditoSNAceito(frmsaida& nota) override;
    // The market's order lines are described as the product register names the product.
    bool DescricaoDoCadastro() const override { return true; }
    db::DatabasePtr baseClientes() const override;
    pedidos::ConfigGravador Configuracao() const override { return pedidos::ConfigGravador::Layout6(); }
};
