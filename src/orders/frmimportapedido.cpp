#include "orders/frmimportapedido.h"

#include "invoice/frmsaida.h"
#include "orders/gravador_itens.h"
#include "orders/pedido_trabalho.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* CaixaImportaPedido(QWidget* pai, const char* nome, bool travada)
{
    QLineEdit* c = campos::Caixa(pai, nome);
    c->setReadOnly(travada);
    return c;
}

QDate DataImportaPedido(const QLineEdit* c)
{
    return QDate::fromString(vb::Trim(c->text()), QStringLiteral("dd/MM/yyyy"));
}

}  // namespace

frmimportapedido::frmimportapedido(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Importação de Pedido"));
    setObjectName(QStringLiteral("frmimportapedido"));
    // The invoice's number, series and dates come from the invoice window: items can only go
    // into the invoice that is open there.
    txtnfnr = CaixaImportaPedido(this, "txtnfnr", true);
    txtSerie = CaixaImportaPedido(this, "txtSerie", true);
    txtdte = CaixaImportaPedido(this, "txtdte", true);
    txtdts = CaixaImportaPedido(this, "txtdts", true);
    txtnrped = CaixaImportaPedido(this, "txtnrped", false);
    txtcfop = CaixaImportaPedido(this, "txtcfop", false);
    txtcalc = CaixaImportaPedido(this, "txtcalc", true);
    txtipomov = CaixaImportaPedido(this, "txtipomov", true);
    txtmovimenta = CaixaImportaPedido(this, "txtmovimenta", true);
    for (QLineEdit* c : {txtcalc, txtipomov, txtmovimenta})
        c->hide();
    Text1 = CaixaImportaPedido(this, "Text1", true);
    Text2 = CaixaImportaPedido(this, "Text2", true);

    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    lblTit = new QLabel(this);
    lblTit->setObjectName(QStringLiteral("lblTit"));
    lblTit->setFont(courier);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(courier);
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setFont(courier);

    Command1 = campos::Botao(this, "Command1", QStringLiteral("Carregar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Confirmar"));
    Command3 = campos::Botao(this, "Command3", QStringLiteral("Cancelar"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

    auto* topo = new QGridLayout;
    campos::Poe(topo, 0, 0, QStringLiteral("N.Fiscal No"), txtnfnr);
    campos::Poe(topo, 0, 1, QStringLiteral("Serie No"), txtSerie);
    campos::Poe(topo, 0, 2, QStringLiteral("Dt Ems"), txtdte);
    campos::Poe(topo, 0, 3, QStringLiteral("Dt Saida"), txtdts);
    campos::Poe(topo, 0, 4, QStringLiteral("Pedido No"), txtnrped);
    campos::Poe(topo, 0, 5, QStringLiteral("CFOP"), txtcfop);
    auto* totais = new QGridLayout;
    campos::Poe(totais, 0, 0, QStringLiteral("Tl.Peças"), Text1);
    campos::Poe(totais, 0, 1, QStringLiteral("Vr Total"), Text2);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command3})
        botoes->addWidget(b);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(List1, 1);
    principal->addWidget(lblTit);
    principal->addWidget(List2, 3);
    principal->addLayout(totais);
    principal->addLayout(botoes);
    for (QLineEdit* c : {txtcalc, txtipomov, txtmovimenta})
        principal->addWidget(c);
    setEnterAsTab(true);
    resize(1000, 600);
}

frmimportapedido::~frmimportapedido() = default;

frmsaida* frmimportapedido::nota() const { return Forms::find<frmsaida>(); }

void frmimportapedido::Form_Load()
{
    frmsaida* w = nota();
    if (!w) {
        dlg::MsgBox(QStringLiteral("Abra a nota fiscal antes de faturar um pedido."), dlg::vbExclamation,
                    pedidos::kAtencao);
        Unload();
        return;
    }
    LayoutImportacao = settings::FirstLine(Var.PastaDados, QStringLiteral("imped.ini")).value_or(QString()).left(1);
    PastaVendas = fs::FromWindowsPath(
        vb::Trim(settings::FirstLine(Var.PastaPrograma, QStringLiteral("caminho.txt")).value_or(QString())));
    txtnfnr->setText(w->txtnfnr->text());
    txtSerie->setText(w->txtSerie->text());
    txtdte->setText(w->txtdte->date().toString(QStringLiteral("dd/MM/yyyy")));
    txtdts->setText(w->txtdts->date().toString(QStringLiteral("dd/MM/yyyy")));
    // Without the sales database no order can be loaded: said at once, not at the first load.
    const QString arquivo = fs::Join(PastaVendas, QStringLiteral("papel.mdb"));
    if (PastaVendas.isEmpty() || !fs::FileExists(arquivo)) {
        dlg::MsgBox(QStringLiteral("Banco de dados de vendas não encontrado: ") + arquivo +
                        QStringLiteral("\rConfira a pasta em caminho.txt."),
                    dlg::vbCritical, pedidos::kAtencao);
        Unload();
    }
}

void frmimportapedido::Command1_Click()
{
    List1->clear();
    List2->clear();
    linhas_.clear();
    if (LayoutImportacao == QLatin1String("1"))
        CarregaPedido();
}

void frmimportapedido::CarregaPedido()
{
    frmsaida* w = nota();
    if (!w)
        return;
    lblTit->setText(pedidos::CabecalhoLista());
    pedidos::CargaPedidoLista c;
    try {
        auto papel = pedidos::BancoVendasComSenha(PastaVendas);
        auto dados = pedidos::BancoDados();
        c = pedidos::CarregaPedidoLista(*papel, *dados, txtnrped->text(), txtcfop->text(), w->txtufemite->text(),
                                        rotinas::SimplesNacional(w->txtform->text()));
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("Erro ao carregar o pedido: ") + QString::fromUtf8(e.what()), dlg::vbCritical,
                    pedidos::kAtencao);
        return;
    }
    txtnrped->setText(pedidos::NumeroPedido(txtnrped->text()));
    if (c.calc) {
        txtcalc->setText(*c.calc);
        txtipomov->setText(*c.tipomov);
        txtmovimenta->setText(*c.movimenta);
    }
    if (c.mostraCliente)
        List1->addItems(pedidos::LinhasClienteLista(c.cliente));
    if (c.codigoCliente)
        CodigoCliente = *c.codigoCliente;
    if (!c.ok()) {
        dlg::MsgBox(c.mensagem, c.icone, pedidos::kAtencao);
        return;
    }
    linhas_ = c.linhas;
    for (const auto& l : linhas_)
        List2->addItem(pedidos::TextoLinhaLista(l));
    Text1->setText(vb::CStr(QVariant(c.pecas)));
    Text2->setText(vb::Format(QVariant(c.total), QStringLiteral("Currency")));
}

bool frmimportapedido::GravaItensNF()
{
    QString tipo;
    do {
        tipo = dlg::InputBox(QStringLiteral("INFORME O TIPO DO FATURAMENTO:\r\r1 - NORMAL\r2 - DIFERENCIADO"),
                             QStringLiteral("FATURAMENTO DE PEDIDO DE VENDA"), QStringLiteral("1"));
    } while (!vb::IsNumeric(tipo));
    if (tipo != QLatin1String("1") && tipo != QLatin1String("2")) {
        dlg::MsgBox(QStringLiteral("TIPO DE FATURAMENTO INCORRETO!"), dlg::vbCritical, pedidos::kAtencao);
        return false;
    }
    dlg::Beep();
    if (linhas_.isEmpty())
        return false;

    pedidos::Faturamento f;
    f.nota.serie = txtSerie->text();
    f.nota.nfnr = txtnfnr->text();
    f.nota.dte = DataImportaPedido(txtdte);
    f.nota.dts = DataImportaPedido(txtdts);
    if (frmsaida* w = nota()) {
        f.nota.ufEmitente = w->txtufemite->text();
        f.nota.ufDestino = w->txtufcli->text();
    }
    f.config = pedidos::ConfigGravador::Layout1();
    pedidos::ResultadoGravacao r;
    try {
        auto dados = pedidos::BancoDados();
        r = pedidos::FaturaLinhas(pedidos::LinhasFaturaLista(*dados, linhas_, tipo), f);
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("Erro ao faturar o pedido (nada foi gravado na nota): ") +
                        QString::fromUtf8(e.what()),
                    dlg::vbCritical, pedidos::kAtencao);
        return false;
    }
    if (!r.ok()) {
        dlg::MsgBox(pedidos::TextoFalhaGravacao(r), dlg::vbCritical, pedidos::kAtencao);
        return false;
    }
    pedidos::AvisaSemEstoque(r);
    return true;
}

void frmimportapedido::Command2_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma o faturamento?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    pedidos::kAtencao) == dlg::vbNo)
        return;
    const bool faturou = LayoutImportacao == QLatin1String("1") && GravaItensNF();
    if (!faturou && !linhas_.isEmpty())
        return;  // nothing was written: the loaded order stays for another try
    // The invoice's client changes only with the order's items.
    if (faturou) {
        if (frmsaida* w = nota()) {
            w->txtCdCli->setText(CodigoCliente);
            w->Data7.Refresh();
        }
    }
    Unload();
}

void frmimportapedido::Command3_Click() { Unload(); }
