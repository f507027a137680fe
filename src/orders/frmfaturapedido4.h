// "Importação do Pedido de Venda": bills one order that the furniture-trade system leaves as a
// text file in the issuing company's folder (named by pasta of empresa in the order-source
// database, whose path is the first line of caminho.txt) into the invoice open in the invoice
// window. F1 reads the chosen file into the work table with the description and tax data of
// the order-source database's products (a file cut in its last line, or with a quantity or
// unit value that does not read, loads nothing and names the line), F10 writes the lines into
// the invoice, gives it the order's customer, records the order as billed and deletes the
// order file. No stock moves: the products are not those of the register.
#pragma once

#include "orders/frmfaturapedido3.h"

class QGroupBox;
class QListWidget;

class frmfaturapedido4 : public frmfaturapedido3 {
    Q_OBJECT
public:
    explicit frmfaturapedido4(QWidget* parent = nullptr);
    ~frmfaturapedido4() override;

    QGroupBox* Frame1;   // "Pedidos Pendentes"
    QListWidget* File1;  // the order files of the company's folder

    QString BaseOrigem;     // the order-source database
    QString CnpjEmpresa;    // the issuing company's CNPJ, masked
    QString PastaPedidos;   // the company's folder of order files

    void Command2_Click() override;  // F1 load
    void Command3_Click() override;  // F10 bill
    // The customer boxes show the order-source database's customer: nothing to look up again.
    void BuscaCliente() override {}
    void ListaCarteiraAberta() override {}

protected:
    void Form_Load() override;
    pedidos::ConfigGravador Configuracao() const override { return pedidos::ConfigGravador::Layout4(); }
    std::optional<QList<pedidos::Parcela>> ParcelasDoPedido() override { return std::nullopt; }

private:
    // The order's customer of the order-source database into the boxes; false when it has none.
    bool ClienteDaOrigem(db::Database& origem, const QString& codigo);

    QString arquivoCarregado_;  // the order file loaded by the last complete F1
};
