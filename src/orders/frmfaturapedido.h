// "Faturamento do pedido de venda": bills one order of the clothing-trade sales system (its
// papel.mdb keeps an order as a header in cabecped, lines in corpoped1 and clients in climat)
// into the invoice open in the invoice window. F1 loads the order under one of three price
// tables, F10 writes it into the invoice with its client and records the order link. It shares
// the layout-2 window's fields, client import, CFOP check and billing.
#pragma once

#include "orders/frmfaturapedido3.h"

class frmfaturapedido : public frmfaturapedido3 {
    Q_OBJECT
public:
    explicit frmfaturapedido(QWidget* parent = nullptr);
    ~frmfaturapedido() override;

    QString CodigoProduto;  // product of the order line being loaded

    void Command2_Click() override;  // F1 load
    void BuscaCliente() override;

protected:
    void Form_Load() override;
    db::DatabasePtr papel() const override;
    pedidos::ConfigGravador Configuracao() const override { return pedidos::ConfigGravador::Layout3(); }
    std::optional<QList<pedidos::Parcela>> ParcelasDoPedido() override { return std::nullopt; }
    pedidos::FamiliaCfop Familia() const override { return pedidos::FamiliaCfop::Producao; }
};
