#include "orders/frmfaturapedido.h"

#include "invoice/frmsaida.h"
#include "orders/pedido_trabalho.h"
#include "orders/regras_cfop.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "registers/gradeproduto.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

frmfaturapedido::frmfaturapedido(QWidget* parent) : frmfaturapedido3(parent)
{
    setWindowTitle(QStringLiteral("Faturamento do pedido de venda"));
    setObjectName(QStringLiteral("frmfaturapedido"));
    // These orders carry no customer's order nor CEST. Code, description, unit and the order's
    // quantity are locked; every other value, the CFOP included, may be corrected before billing.
    DefineGrade({QStringLiteral("xNPed"), QStringLiteral("xnitped"), QStringLiteral("cest")},
                {QStringLiteral("cdpro"), QStringLiteral("dspro"), QStringLiteral("un"), QStringLiteral("qtde")});
    // Receivables, open orders, the inventory file and the BOX control belong to the other
    // sales system.
    List2->hide();
    DBGrid2->hide();
    Command6->hide();
    Command7->hide();
}

frmfaturapedido::~frmfaturapedido() = default;

db::DatabasePtr frmfaturapedido::papel() const { return pedidos::BancoVendasComSenha(PastaVendas); }

void frmfaturapedido::Form_Load()
{
    if (!AbreTrabalho())
        return;
    const QString arquivo = fs::Join(PastaVendas, QStringLiteral("papel.mdb"));
    if (PastaVendas.isEmpty() || !fs::FileExists(arquivo)) {
        dlg::MsgBox(QStringLiteral("Banco de dados de vendas não encontrado: ") + arquivo +
                        QStringLiteral("\rConfira a pasta em caminho.txt."),
                    dlg::vbCritical, pedidos::kAtencao);
        Unload();
        return;
    }
    try {
        papel()->OpenRecordset(QStringLiteral("select nrped, cdcli from cabecped where 0 = 1"));
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("abrir o banco de dados de vendas"));
        Unload();
        return;
    }
    if (!CriaTabelaNfPedido())
        Unload();
}

void frmfaturapedido::Command2_Click()
{
    if (!Command2->isEnabled())
        return;
    LimpaItens();
    if (!vb::IsNumeroDigitado(txticmsn->text())) {
        dlg::MsgBox(QStringLiteral("Informe o percentual de credito do icms do simples nacional!"),
                    dlg::vbInformation, pedidos::kAtencao);
        return;
    }
    const double credito = vb::CNumeroDigitado(txticmsn->text());
    const QString pedido = pedidos::NumeroPedido(txtnrped->text());
    txtnrped->setText(pedido);
    // No number (or zeros) is no order, least of all one stored without a number.
    if (rotinas::SemChave(pedido)) {
        dlg::MsgBox(QStringLiteral("Informe o número do pedido!"), dlg::vbExclamation, pedidos::kAtencao);
        return;
    }
    frmsaida* w = nota();
    if (!w)
        return;
    try {
        auto dados = pedidos::BancoDados();
        if (!ConfirmaJaFaturado(*dados, pedido))
            return;

        QString tabela;
        for (;;) {
            tabela = dlg::InputBox(QStringLiteral("DETERMINE A TABELA DE PREÇO:\r0 - A VISTA\r1 - A PRAZO\r"
                                                  "2 - BONIFICAÇÃO"),
                                   QStringLiteral("FATURAMENTO"), QStringLiteral("0"));
            if (vb::IsNumeric(tabela))
                break;
        }
        double qtde = 0, vrun = 0;
        if (!pedidos::AplicaTabelaPreco(tabela, 1, 0, qtde, vrun)) {
            dlg::MsgBox(QStringLiteral("Erro! Tabela de preço inválida!"), dlg::vbCritical, QStringLiteral("Atenção"));
            return;
        }
        dlg::Beep();
        pedidoCarregado_ = pedido;
        MostraStatus(QStringLiteral("Capturando pedido... aguarde..."));
        const bool simples = rotinas::SimplesNacional(w->txtform->text());
        auto linhas = papel()->OpenRecordset(
            QStringLiteral("select cb, tl, vru from corpoped1 where nrped = ? order by cb"), {pedido});
        for (; !linhas.Eof(); linhas.MoveNext()) {
            const double tl = pedidos::Numero(linhas["tl"].value());
            if (tl == 0)
                continue;
            const QString cb = linhas["cb"].toString();
            CodigoProduto = cb.left(6);
            pedidos::AplicaTabelaPreco(tabela, tl, pedidos::Numero(linhas["vru"].value()), qtde, vrun);
            auto produto = pedidos::ProdutoPorCodigo(*dados, CodigoProduto);
            if (produto.Eof()) {
                EscondeStatus();
                AvisaProdutoIgnorado(cb);
                continue;
            }
            pedidos::OrigemLinha o;
            o.codigo = CodigoProduto;
            o.cfop = QStringLiteral("5102");
            o.qtde = qtde;
            o.vrun = vrun;
            o.vrtl = qtde * vrun;
            o.cst = pedidos::CstPedidoConfeccao(produto, simples, credito);
            o.icms = pedidos::Numero(produto["Icms"].value());
            o.peribt = pedidos::IbptConfeccao(*dados, produto["ncm"].toString(), produto["origem"].toString());
            pedidos::AcrescentaLinha(*trabalho_, *dados, produto, simples, o);
        }
        linhas.Close();
        EscondeStatus();
        MostraItens();
        BuscaCliente();
        DefineCfopPorCst();
    } catch (const std::exception& e) {
        EscondeStatus();
        MostraErro(e, QStringLiteral("carregar o pedido"));
        // Nothing of an order that did not load whole stays to be billed.
        pedidoCarregado_.clear();
        LimpaItens();
        MostraItens();
    }
}

void frmfaturapedido::BuscaCliente()
{
    MostraStatus(QStringLiteral("Aguarde... buscando cliente"));
    try {
        auto banco = papel();
        auto cab = banco->OpenRecordset(QStringLiteral("select cdcli from cabecped where nrped = ?"),
                                        {pedidos::NumeroPedido(txtnrped->text())});
        for (; !cab.Eof(); cab.MoveNext()) {
            CodCliVenda = cab["cdcli"].toString();
            CodigoCliente = CodCliVenda.toLongLong();
            auto cli = banco->OpenRecordset(QStringLiteral("select cpf from climat where cdcli = ? limit 1"),
                                            {vb::Format(QVariant(CodCliVenda), QStringLiteral("000000"))});
            if (!ClienteDaVenda(cli))
                return;
        }
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("buscar o cliente"));
    }
    EscondeStatus();
}
