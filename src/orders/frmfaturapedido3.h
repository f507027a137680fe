// "Pedido de Venda": bills one closed order of the sales system (papel.mdb of the sales folder
// named by caminho.txt) into the invoice open in the invoice window. F1 loads the order into
// the work table, F10 writes it into the invoice with its customer, message and instalments;
// the BOX button bills the goods of one shipment-control number instead.
#pragma once

#include "orders/gravador_itens.h"
#include "orders/quadro_faturamento.h"
#include "orders/regras_cfop.h"

#include <QString>
#include <QStringList>

class QLineEdit;
class QListWidget;
class frmsaida;

namespace produtos {
class GradeLista;
}

class frmfaturapedido3 : public QuadroFaturaPedido {
    Q_OBJECT
public:
    explicit frmfaturapedido3(QWidget* parent = nullptr);
    ~frmfaturapedido3() override;

    QLineEdit* txtnrped;     // "Pedido No"
    QLineEdit* txtserienf;   // "Serie Nf"
    QLineEdit* txtnfnr;      // "NF No"
    QLineEdit* txtdte;       // "Dt Emissão"
    QLineEdit* txtufemite;   // issuer's state (hidden)
    QLineEdit* txticmsn;     // "% Cred.SN"
    QLineEdit *txtcpf, *txtNmCli, *txtrg, *txtRua, *txtNr, *txtcomplemento, *txtBairro, *txtCEP, *txtCidade,
        *txtUF, *txtcdcid, *txtcduf, *txtcdpais;
    QLineEdit* txtcfop;      // the CFOP switches of the last line looked at (hidden)
    QListWidget* List1;      // notes lines for the invoice message
    QListWidget* List2;      // the customer's open orders not yet billed
    produtos::GradeLista* DBGrid2;  // the order's receivables
    QPushButton* Command6;   // "Importa Arquivo do Inventário"
    QPushButton* Command7;   // "Importa Controle Envio BOX"

    // Window values.
    QString PastaVendas, TemPedidoCliente, CodCliVenda, CpfCliente, PodeFaturar;
    qlonglong CodigoCliente = 0;

    void Command2_Click() override;  // F1 load
    void Command4_Click() override;  // F4 customer import
    void Command1_Click() override;  // F9 cancel
    void LiberaPedidoAbandonado();   // asks to drop the order's links to invoices never issued
    void Command3_Click() override;  // F10 bill
    void Command7_Click();           // BOX import
    void Command6_Click();           // inventory file import
    void Chk_Nped();
    virtual void BuscaCliente();
    void ValidaCfop();
    virtual void DefineCfopPorCst();
    virtual void ListaCarteiraAberta();
    void txtnrped_LostFocus();

protected:
    void Form_Load() override;

    // The sales database.
    virtual db::DatabasePtr papel() const;
    // The database whose clientes holds the sales system's customer codes.
    virtual db::DatabasePtr baseClientes() const { return papel(); }
    frmsaida* nota() const;
    // What the billing hands the item writer besides the lines.
    virtual pedidos::ConfigGravador Configuracao() const { return pedidos::ConfigGravador::Layout2(); }
    // The invoice's new instalments; none: the invoice keeps its own.
    virtual std::optional<QList<pedidos::Parcela>> ParcelasDoPedido();

    // The invoice's number, series, date and issuer's state copied and the work table open;
    // false (the window closing) without an invoice or work table.
    bool AbreTrabalho();
    // The client of the local register whose document is CpfCliente into the client fields and
    // CodigoCliente (0 and only the document when there is none). Throws db::DbError.
    void PreencheClienteLocal();
    // The customer the sales system's row names, filled in from the local register; false, with
    // the message given and the items cleared, when there is no row.
    bool ClienteDaVenda(db::Recordset& vendas);
    virtual pedidos::FamiliaCfop Familia() const { return pedidos::FamiliaCfop::Revenda; }
    // The Simples Nacional credit percentage as F1 needs it; false, with the clerk told, when
    // the load must stop. Here every regime needs a number in it.
    virtual bool CreditoSNAceito(frmsaida& nota);
    // Whether a work line is described by the product register (dspro) instead of the order line.
    virtual bool DescricaoDoCadastro() const { return false; }
    // One question per earlier billing of the order (Nf_Pedido); false when the clerk says No.
    bool ConfirmaJaFaturado(db::Database& dados, const QString& pedido);
    // The order line left out because its product has no fiscal data, named by linha.
    static void AvisaProdutoIgnorado(const QString& linha);

    QString pedidoCarregado_;  // the order loaded (and whose receivables the grid shows)

private:
    void MostraCarteira();

    bool carteira_ = false;    // the receivables were imported at F1
};
