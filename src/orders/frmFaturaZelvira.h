// "Faturamento - Importação de Pedido de Venda": bills one closed sale of the sibling sales
// system kept in its sales tables (header VdaCabec, lines VdaCorpo, customers clientes of
// papel.mdb in the sales folder that caminho.txt names) into the invoice open in the invoice
// window. F1 loads the sale, F10 writes it into the invoice with its customer and records the
// sale as billed; the inventory button replaces the invoice's items by an inventory file. It
// shares the layout-2 window's frame, customer import, CFOP check and billing.
#pragma once

#include "orders/frmfaturapedido3.h"

class frmFaturaZelvira : public frmfaturapedido3 {
    Q_OBJECT
public:
    explicit frmFaturaZelvira(QWidget* parent = nullptr);
    ~frmFaturaZelvira() override;

    void Command2_Click() override;  // F1 load
    // The invoicing system's customer of the sale's document (CpfCliente).
    void BuscaCliente() override;
    void ListaCarteiraAberta() override {}

protected:
    void Form_Load() override;
    pedidos::ConfigGravador Configuracao() const override { return pedidos::ConfigGravador::Layout5(); }
    // The sale's receivables are not billed here: the invoice keeps its instalments.
    std::optional<QList<pedidos::Parcela>> ParcelasDoPedido() override { return std::nullopt; }
};
