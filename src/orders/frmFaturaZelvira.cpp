#include "orders/frmFaturaZelvira.h"

#include "invoice/frmsaida.h"
#include "invoice/impostos_item.h"
#include "orders/pedido_trabalho.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "registers/gradeproduto.h"
#include "shell/rotinas.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

frmFaturaZelvira::frmFaturaZelvira(QWidget* parent) : frmfaturapedido3(parent)
{
    setWindowTitle(QStringLiteral("Faturamento - Importação de Pedido de Venda"));
    setObjectName(QStringLiteral("frmFaturaZelvira"));
    DefineGrade({QStringLiteral("xNPed"), QStringLiteral("xnitped")},
                {QStringLiteral("cdpro"), QStringLiteral("dspro"), QStringLiteral("un"), QStringLiteral("peribt")});
    // No notes, receivables, open orders or BOX control in this sales system.
    List1->hide();
    List2->hide();
    DBGrid2->hide();
    Command7->hide();
}

frmFaturaZelvira::~frmFaturaZelvira() = default;

void frmFaturaZelvira::Form_Load()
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
    if (!CriaTabelaNfPedido())
        Unload();
}

void frmFaturaZelvira::Command2_Click()
{
    if (!Command2->isEnabled())
        return;
    LimpaItens();
    frmsaida* w = nota();
    if (!w)
        return;
    const bool simples = rotinas::SimplesNacional(w->txtform->text());
    if (simples && pedidos::Numero(txticmsn->text()) == 0) {
        dlg::MsgBox(QStringLiteral("Informe o percentual de credito do icms do simples nacional!"), dlg::vbInformation,
                    pedidos::kAtencao);
        return;
    }
    const QString venda = pedidos::NumeroPedido(txtnrped->text());
    txtnrped->setText(venda);
    pedidoCarregado_.clear();
    try {
        auto dados = pedidos::BancoDados();
        if (!ConfirmaJaFaturado(*dados, venda)) {
            txtnrped->clear();
            txtnrped->setFocus();
            return;
        }

        auto papelDb = papel();
        auto cab = papelDb->OpenRecordset(
            QStringLiteral("select cdcli from VdaCabec where nrv = ? and ok = 'S' and tipo = 'V' limit 1"), {venda});
        if (cab.Eof()) {
            dlg::MsgBox(QStringLiteral("Atenção!!! Venda inexistente e/ou não fechada!"), dlg::vbExclamation,
                        QStringLiteral("Atenção"));
            return;
        }
        CodCliVenda = vb::Format(cab["cdcli"].value(), QStringLiteral("#####0"));
        cab.Close();
        auto cli = papelDb->OpenRecordset(QStringLiteral("select cpf from clientes where codcli = ? limit 1"),
                                          {CodCliVenda});
        if (cli.Eof()) {
            dlg::MsgBox(QStringLiteral("Erro! Cliente não possui cadastrado!"), dlg::vbCritical,
                        QStringLiteral("Atenção"));
            return;
        }
        CpfCliente = vb::Trim(pedidos::DocumentoVendas(cli["cpf"].toString()));
        cli.Close();
        if (CpfCliente.isEmpty()) {
            dlg::MsgBox(QStringLiteral("Erro! Dados do cliente incompleto!"), dlg::vbExclamation,
                        QStringLiteral("Atenção"));
            return;
        }
        BuscaCliente();

        auto linhas = papelDb->OpenRecordset(
            QStringLiteral("select * from VdaCorpo where nrv = ? and tipo = 'P'"), {venda});
        for (; !linhas.Eof(); linhas.MoveNext()) {
            const QString codigo = linhas["cdpro"].toString();
            auto produto = pedidos::ProdutoPorCodigo(*dados, codigo);
            if (produto.Eof()) {
                AvisaProdutoIgnorado(codigo + u' ' + linhas["dspro"].toString());
                continue;
            }
            pedidos::OrigemLinha o;
            o.codigo = codigo;
            o.cfop = QStringLiteral("5102");
            o.qtde = pedidos::Numero(linhas["qtde"].value());
            // The discount is per unit, in money.
            o.vrun = pedidos::MoedaDaLinha(pedidos::Numero(linhas["vrun"].value()) - pedidos::Numero(linhas["Desc"].value()),
                                           codigo, linhas["dspro"].toString());
            o.vrtl = o.qtde * o.vrun;
            o.pisCofinsPorCst = true;
            pedidos::AcrescentaLinha(*trabalho_, *dados, produto, simples, o);
        }
        linhas.Close();
        pedidoCarregado_ = venda;
        MostraItens();
        DefineCfopPorCst();
        TotalizaItens();
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("carregar a venda"));
        // Nothing of a sale that did not load whole stays to be billed.
        LimpaItens();
        MostraItens();
    }
}

void frmFaturaZelvira::BuscaCliente()
{
    try {
        PreencheClienteLocal();
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("buscar o cliente"));
    }
}
