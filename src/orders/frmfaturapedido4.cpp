/*
 * Bills an order that arrives as a text file, reusing the billing window of the base class.
 * Opening the window matches the company's CNPJ in the order-source database to find the folder of
 * pending files and lists them. F1 parses the chosen file, takes the customer and products from
 * that same database and appends the lines to the work table. F10 leaves the billing itself to the
 * base class and then deletes the file. The order number and file path kept at the end of a
 * complete load connect the two steps.
 */
#include "orders/frmfaturapedido4.h"

#include "invoice/impostos_item.h"

#include "invoice/frmsaida.h"
#include "orders/pedido_texto.h"
#include "orders/pedido_trabalho.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "registers/gradeproduto.h"
#include "shell/rotinas.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order-source database's product in the columns of the register that a work line reads.
constexpr const char* kSqlProdutoOrigem =
    "select ref, cdgtin, produto as dspro, un, origem, Cst as st, csosn as cfop, Icms, rbc as rbcicms, iva, pis, "
    "cofins, cstpis, cstcf, pfcp, ipi, ncm, cest, '' as cdanp, '' as ufanp, 0 as pesob, 0 as pesol "
    "from produtos where ref = ? order by ref limit 1";

// The CFOP a line shows until the customer's state gives its own.
QString CfopProvisorio(const QString& situacao, bool simples)
{
    // The list depends on the tax regime, and a code outside it, even an empty one, falls to 5405.
    // Under Simples Nacional "102" gives 5102 and "500" gives 5405; in the other regimes "00"
    // gives 5102 and "60" gives 5405.
    static const QStringList csosn{"101", "102", "103", "400"}, cst{"00", "40", "41", "20"};
    return (simples ? csosn : cst).contains(situacao) ? QStringLiteral("5102") : QStringLiteral("5405");
}

}  // namespace

frmfaturapedido4::frmfaturapedido4(QWidget* parent) : frmfaturapedido3(parent)
{
    setWindowTitle(QStringLiteral("Importação do Pedido de Venda"));
    setObjectName(QStringLiteral("frmfaturapedido4"));
    DefineGrade({QStringLiteral("xNPed"), QStringLiteral("xnitped"), QStringLiteral("cest")},
                {QStringLiteral("cdpro"), QStringLiteral("dspro"), QStringLiteral("un"), QStringLiteral("qtde")});
    // The order file brings no notes, receivables, open orders, inventory or BOX control.
    List1->hide();
    // The inherited widgets are hidden, not deleted, because shared code still uses them: the F1
    // handler here clears List1 on each load.
    List2->hide();
    DBGrid2->hide();
    Command6->hide();
    Command7->hide();

    Frame1 = new QGroupBox(QStringLiteral("Pedidos Pendentes"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    File1 = new QListWidget(Frame1);
    File1->setObjectName(QStringLiteral("File1"));
    auto* quadro = new QVBoxLayout(Frame1);
    quadro->addWidget(File1);
    if (auto* principal = qobject_cast<QVBoxLayout*>(layout()))
        principal->insertWidget(2, Frame1);
}

frmfaturapedido4::~frmfaturapedido4() = default;

void frmfaturapedido4::Form_Load()
{
    if (!AbreTrabalho())
        return;
    // The first line of caminho.txt names the order-source database itself.
    BaseOrigem = PastaVendas;
    if (!CriaTabelaNfPedido()) {
        Unload();
        return;
    }
    try {
        auto dados = pedidos::BancoDados();
        auto empresa = dados->OpenRecordset(QStringLiteral("select cpf from empresa"));
        // With more than one row in empresa the last one decides the CNPJ; with none, CnpjEmpresa
        // keeps the value it had.
        for (; !empresa.Eof(); empresa.MoveNext())
            CnpjEmpresa = rotinas::ValidarCpfCnpj(empresa["cpf"].toString()).formatado;
        // The window stays open after this message, but with File1 empty, so F1 can get no further
        // than asking for a file.
        if (BaseOrigem.isEmpty() || !fs::FileExists(BaseOrigem)) {
            dlg::MsgBox(QStringLiteral("Banco de dados dos pedidos não encontrado: ") + BaseOrigem +
                            QStringLiteral("\rConfira caminho.txt."),
                        dlg::vbCritical, pedidos::kAtencao);
            return;
        }
        auto origem = db::OpenSource(BaseOrigem);
        // By the digits, whatever mask the sales system keeps; a company without a valid CNPJ
        // is none of its companies.
        const QString cnpj = rotinas::DigitosDocumento(CnpjEmpresa);
        // The same digits are bound twice. The first test rejects an empty CNPJ, which would
        // otherwise match a row whose cgc has no digits.
        auto pasta = origem->OpenRecordset(
            QStringLiteral("select pasta from empresa where ? <> '' and digitos(cgc) = ? limit 1"), {cnpj, cnpj});
        if (pasta.Eof()) {
            dlg::MsgBox(QStringLiteral("Erro! Não foi possivel identificar a empresa!"), dlg::vbCritical);
            return;
        }
        PastaPedidos = fs::FromWindowsPath(vb::Trim(pasta["pasta"].toString()));
        File1->addItems(fs::ListFiles(PastaPedidos));
    } catch (const std::exception& e) {
        MostraErro(e, QStringLiteral("ler a pasta dos pedidos"));
    }
}

// Returns false before touching any field when the code is no usable key or has no row, so the
// customer boxes change only when a customer is found.
bool frmfaturapedido4::ClienteDaOrigem(db::Database& origem, const QString& codigo)
{
    if (rotinas::SemChave(codigo))
        return false;
    auto cli = origem.OpenRecordset(QStringLiteral("select * from clientes where codcli = ? limit 1"), {codigo});
    if (cli.Eof())
        return false;
    const std::vector<std::pair<QLineEdit*, const char*>> caixas{
        {txtcpf, "cpf"}, {txtNmCli, "nomecli"}, {txtrg, "RG"},  {txtRua, "rua"},      {txtNr, "nr"},
        {txtBairro, "bairro"}, {txtCEP, "cep"}, {txtCidade, "cidade"}, {txtUF, "uf"}, {txtcdcid, "CDcid"},
        {txtcduf, "cdUF"}, {txtcdpais, "CDpais"}};
    for (const auto& [caixa, campo] : caixas)
        caixa->setText(cli[campo].toString());
    // No column is read for the complement, so it is emptied; otherwise the previous customer's
    // would stay beside the new address.
    txtcomplemento->clear();
    CodCliVenda = codigo;
    // A code that is not a whole number becomes 0 here, while CodCliVenda keeps the text as it
    // came.
    CodigoCliente = codigo.toLongLong();
    return true;
}

void frmfaturapedido4::Command2_Click()
{
    LimpaItens();
    List1->clear();
    frmsaida* w = nota();
    if (!w)
        return;
    // Only Simples Nacional needs the credit percentage in this window; the other regimes load
    // with the box blank.
    const bool simples = rotinas::SimplesNacional(w->txtform->text());
    if (simples && !vb::IsNumeroDigitado(txticmsn->text())) {
        dlg::MsgBox(QStringLiteral("Informe o percentual de credito do icms do simples nacional!"), dlg::vbInformation,
                    pedidos::kAtencao);
        return;
    }
    const QListWidgetItem* escolhido = File1->currentItem();
    // No selection and a name that ArquivoNaPasta does not resolve both end as an empty optional,
    // and so in the same message.
    const auto arquivo = escolhido ? pedidos::ArquivoNaPasta(PastaPedidos, escolhido->text()) : std::nullopt;
    if (!arquivo) {
        dlg::MsgBox(QStringLiteral("Selecione o arquivo do pedido em \"Pedidos Pendentes\"!"), dlg::vbExclamation,
                    pedidos::kAtencao);
        return;
    }
    // The parser reports its outcome in separate fields, tested in turn: unreadable file, refused
    // line, value out of range. Each stops the load before a database is opened or a line
    // appended.
    const pedidos::PedidoTexto pedido = pedidos::LePedidoTexto(*arquivo);
    if (!pedido.lido) {
        dlg::MsgBox((pedido.erroLeitura.isEmpty()
                         ? QStringLiteral("Não foi possível abrir o arquivo do pedido!\r")
                         : QStringLiteral("Não foi possível ler o arquivo do pedido até o fim (%1)!\r").arg(pedido.erroLeitura)) +
                        *arquivo,
                    dlg::vbCritical, pedidos::kAtencao);
        return;
    }
    // A cut or misread order is refused whole: billed in part it would be another order.
    if (pedido.recusa) {
        dlg::MsgBox(QStringLiteral("Erro! Linha %1 do arquivo do pedido: %2!\r")
                            .arg(pedido.recusa->linha)
                            .arg(pedido.recusa->motivo) +
                        *arquivo + QStringLiteral("\rNada foi importado."),
                    dlg::vbCritical, pedidos::kAtencao);
        return;
    }
    if (pedido.foraDoLimite) {
        dlg::MsgBox(QStringLiteral("Erro! Valor grande demais na linha %1 do arquivo do pedido!\r").arg(*pedido.foraDoLimite) +
                        *arquivo + QStringLiteral("\rNenhum item foi carregado."),
                    dlg::vbCritical, pedidos::kAtencao);
        return;
    }
    // The order is looked up as the file numbers it: that is the number F10 records.
    if (pedido.numero)
        txtnrped->setText(*pedido.numero);
    // Read back from the box, so a file without a number uses the one the clerk typed.
    const QString numero = pedidos::NumeroPedido(txtnrped->text());
    // Cleared before the first step that can return or throw, so a No from the clerk, an unknown
    // customer or a database error leaves no order marked as loaded.
    pedidoCarregado_.clear();
    arquivoCarregado_.clear();
    try {
        auto dados = pedidos::BancoDados();
        if (!ConfirmaJaFaturado(*dados, numero))
            return;

        auto origem = db::OpenSource(BaseOrigem);
        // The customer first: an order without its customer loads nothing.
        if (pedido.cliente && !ClienteDaOrigem(*origem, *pedido.cliente)) {
            dlg::MsgBox(QStringLiteral("Erro! Não Foi Possivel Identificar o Cliente"), dlg::vbCritical,
                        QStringLiteral("Atenção"));
            return;
        }
        if (!pedido.itensIncompletos.isEmpty()) {
            QStringList linhas;
            for (int n : pedido.itensIncompletos)
                linhas << QString::number(n);
            dlg::MsgBox(QStringLiteral("ATENÇÃO!!!\rItens sem quantidade e/ou valor unitário no arquivo do pedido "
                                       "(linhas ") +
                            linhas.join(QStringLiteral(", ")) + QStringLiteral(").\rEsses itens serão ignorados."),
                        dlg::vbExclamation, pedidos::kAtencao);
        }
        for (const pedidos::ItemPedidoTexto& item : pedido.itens) {
            auto produto = origem->OpenRecordset(QString::fromLatin1(kSqlProdutoOrigem), {vb::Trim(item.ref)});
            // A product missing from the order source drops only its own line, with a warning; the
            // remaining lines still load.
            if (produto.Eof()) {
                AvisaProdutoIgnorado(item.ref);
                continue;
            }
            // The column called cfop really carries the product's CSOSN: kSqlProdutoOrigem renames
            // it so.
            const QString csosn = produto["cfop"].toString();
            // When the regime and CSOSN do not keep the ICMS rate, both the rate and the base
            // reduction go in as 0, whatever the product row says.
            const bool semIcms = !saida::MantemAliquotaIcms(simples, csosn);
            pedidos::OrigemLinha o;
            o.codigo = item.ref;
            // Accents are removed first and the text is then cut to 40 characters.
            o.descricao = rotinas::TiraAcentos(produto["dspro"].toString()).left(40);
            o.cst = simples ? csosn : produto["st"].toString();
            o.cfop = CfopProvisorio(*o.cst, simples);
            o.icms = semIcms ? 0.0 : pedidos::Numero(produto["Icms"].value());
            o.rbc = semIcms ? 0.0 : pedidos::Numero(produto["rbcicms"].value());
            o.qtde = item.qtde;
            o.vrun = item.vrun;
            // The total is worked out here from quantity and unit price, without rounding: 3 at
            // 2.50 gives 7.50, and 3 at 0.333 gives 0.999.
            o.vrtl = item.qtde * item.vrun;
            pedidos::AcrescentaLinha(*trabalho_, *dados, produto, simples, o);
        }
    } catch (const std::exception& e) {
        // Lines appended before the failure are still shown, but pedidoCarregado_ and
        // arquivoCarregado_ remain empty because they are filled only after the whole loop.
        MostraErro(e, QStringLiteral("carregar o pedido"));
        MostraItens();
        return;
    }
    pedidoCarregado_ = numero;
    arquivoCarregado_ = *arquivo;
    MostraItens();
    // Runs once all lines are in, since they carry only the provisional CFOP until then.
    DefineCfopPorCst();
    TotalizaItens();
    // Reached only by a complete load; the earlier returns leave the list and button as they were,
    // so another file can be tried.
    Frame1->hide();
    Command2->hide();
}

// The length test comes before any billing: "123456" goes on, "1234567" stops with nothing
// written.
void frmfaturapedido4::Command3_Click()
{
    // nrv keeps six characters: a longer number could not be recorded as billed.
    if (pedidoCarregado_.size() > 6) {
        dlg::MsgBox(QStringLiteral("PEDIDO NÃO PODE SER FATURADO!\rO número do pedido (") + pedidoCarregado_ +
                        QStringLiteral(") tem mais de 6 dígitos."),
                    dlg::vbExclamation, pedidos::kAtencao);
        return;
    }
    // The path is copied first, so the deletion below does not depend on what the base billing
    // does to the window's fields.
    const QString arquivo = arquivoCarregado_;
    // A window still open after this call counts as not billed, and the file stays pending. If the
    // deletion fails the billing stands; the file will be listed again next time, and
    // ConfirmaJaFaturado then asks about the earlier billing.
    frmfaturapedido3::Command3_Click();
    // Billed: the order leaves the pending list.
    if (isUnloaded() && !arquivo.isEmpty() && fs::FileExists(arquivo) && !fs::DeleteFile(arquivo))
        dlg::MsgBox(QStringLiteral("O pedido foi faturado, mas o arquivo do pedido não pôde ser apagado:\r") + arquivo,
                    dlg::vbExclamation, pedidos::kAtencao);
}
