#include "orders/frmImportaOP.h"

#include "invoice/frmsaida.h"
#include "orders/importacao_op.h"
#include "orders/pedido_trabalho.h"
#include "platform/dialogs.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kAtencaoOp = QStringLiteral("Atenção");
}

frmImportaOP::frmImportaOP(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmImportaOP"));
    setWindowTitle(QStringLiteral("Importação de Ordem de Produção"));
    setEnterAsTab();
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("1926 - Entrada Estoque PF"), QStringLiteral("5926- Saída Estoque MP")});
    Combo1->setCurrentIndex(-1);
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    txtnrop = campos::Caixa(this, "txtnrop");
    txtnmprod = campos::Caixa(this, "txtnmprod");
    txtNF = campos::Caixa(this, "txtNF");
    txtSerie = campos::Caixa(this, "txtSerie");
    txtdte = campos::Caixa(this, "txtdte");
    Label3 = new QLabel(QStringLiteral("No NF"), this);
    Label4 = new QLabel(QStringLiteral("Serie"), this);
    Label5 = new QLabel(QStringLiteral("Dt.Emissão"), this);
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{QStringLiteral("cdpro"), QStringLiteral("Código"), false},
                            {QStringLiteral("dspro"), QStringLiteral("Descrição"), false},
                            {QStringLiteral("un"), QStringLiteral("UN"), false},
                            {QStringLiteral("ncm"), QStringLiteral("NCM"), false},
                            {QStringLiteral("origem"), QStringLiteral("Origem"), false},
                            {QStringLiteral("cst"), QStringLiteral("CST"), false},
                            {QStringLiteral("cfop"), QStringLiteral("CFOP"), false},
                            {QStringLiteral("vrun"), QStringLiteral("Vr Un"), false, QStringLiteral("######0.0000")},
                            {QStringLiteral("qtde"), QStringLiteral("Qtde"), false},
                            {QStringLiteral("vrtl"), QStringLiteral("Vr Tl"), false, QStringLiteral("######0.00")},
                            {QStringLiteral("icms"), QStringLiteral("ICMS"), false},
                            {QStringLiteral("ipi"), QStringLiteral("IPI"), false},
                            {QStringLiteral("cstpis"), QStringLiteral("Cst Pis"), false},
                            {QStringLiteral("pis"), QStringLiteral("Pis"), false},
                            {QStringLiteral("cstcf"), QStringLiteral("Cst Cofins"), false},
                            {QStringLiteral("cofins"), QStringLiteral("Cofins"), false},
                            {QStringLiteral("iva"), QStringLiteral("IVA"), false},
                            {QStringLiteral("rbc"), QStringLiteral("RBC"), false},
                            {QStringLiteral("peribt"), QStringLiteral("% Imp"), false},
                            {QStringLiteral("vrimp"), QStringLiteral("Vr Imp"), false, QStringLiteral("######0.00")},
                            {QStringLiteral("cdgtin"), QStringLiteral("Cod.Bar"), false}});
    lblst = new QLabel(QStringLiteral("Valor Total:"), this);
    lblst->setObjectName(QStringLiteral("lblst"));
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Importar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Cancelar"));
    Command3 = campos::Botao(this, "Command3", QStringLiteral("Concluir Importação"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

    auto* topo = new QGridLayout;
    campos::Poe(topo, 0, 0, QStringLiteral("Tipo Importação?"), Combo1);
    campos::Poe(topo, 0, 1, QStringLiteral("Nº OP"), txtnrop);
    campos::Poe(topo, 0, 2, QStringLiteral("Produto Fabricaco"), txtnmprod, 2);
    campos::Poe(topo, 1, 0, Label3, txtNF);
    campos::Poe(topo, 1, 1, Label4, txtSerie);
    campos::Poe(topo, 1, 2, Label5, txtdte);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(lblst, 1);
    for (QPushButton* b : {Command1, Command2, Command3})
        botoes->addWidget(b);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(new QLabel(QStringLiteral("Itens da OP"), this));
    principal->addWidget(DBGrid1, 1);
    principal->addLayout(botoes);
    for (QWidget* c : std::initializer_list<QWidget*>{Label3, Label4, Label5, txtNF, txtSerie, txtdte})
        c->setVisible(false);
    resize(900, 520);
}

frmImportaOP::~frmImportaOP() = default;

QString frmImportaOP::Tipo() const { return Combo1->currentText().left(4); }

void frmImportaOP::Form_Load()
{
    const auto linhas = text::ReadAllLines(settings::PathIn(Var.PastaPrograma, QStringLiteral("caminho.txt")));
    PastaVendas = linhas && !linhas->isEmpty() ? fs::FromWindowsPath(vb::Trim(linhas->first())) : QString();
    try {
        trabalho_ = pedidos::BancoTrabalho();
        CalculaTotaisOP();
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao abrir a tabela de trabalho: ") + e.message(), dlg::vbCritical, kAtencaoOp);
        Unload();
    }
}

void frmImportaOP::Combo1_Click()
{
    const bool citada = Tipo() == QLatin1String("1926");
    for (QWidget* c : std::initializer_list<QWidget*>{Label3, Label4, Label5, txtNF, txtSerie, txtdte})
        c->setVisible(citada);
}

void frmImportaOP::Command1_Click()
{
    if (!vb::IsNumeric(txtnrop->text()) || !vb::IsNumeric(Tipo())) {
        dlg::MsgBox(QStringLiteral("Erro! Informe o tipo da importação e o numero da OP!"), dlg::vbExclamation,
                    kAtencaoOp);
        return;
    }
    frmsaida* nota = Forms::find<frmsaida>();
    const bool simples = nota && rotinas::SimplesNacional(nota->txtform->text());
    try {
        auto vendas = db::OpenSource(fs::Join(PastaVendas, QStringLiteral("papel.mdb")));
        auto dados = pedidos::BancoDados();
        const QString ordem = vb::CStr(QVariant(vb::Val(txtnrop->text())));
        const auto c = importacoes::CarregaOrdemProducao(*trabalho_, *vendas, *dados, Tipo(), ordem, simples);
        ordemCarregada_ = ordem;
        if (!c.produtoFabricado.isEmpty())
            txtnmprod->setText(c.produtoFabricado);
        for (const auto& i : c.ignorados)
            dlg::MsgBox(QStringLiteral("ATENÇÃO!!!\rPRODUTO NÃO POSSUI OS DADOS FISCAIS! ELE SERÁ IGNORADO\r") + i.cdpro +
                            QStringLiteral(" ") + i.dspro,
                        dlg::vbCritical, QStringLiteral("ATENÇÃO"));
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao ler a ordem de produção: ") + e.message(), dlg::vbCritical, kAtencaoOp);
        return;
    }
    CalculaTotaisOP();
}

void frmImportaOP::CalculaTotaisOP()
{
    const pedidos::TotaisTrabalho t = pedidos::TotalizaTrabalho(*trabalho_);
    lblst->setText(pedidos::TextoTotais(t));
    auto rs = trabalho_->OpenRecordset(QStringLiteral("select rowid as rid, * from corponf order by dspro, rowid"));
    DBGrid1->Preenche(rs);
}

void frmImportaOP::Command2_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma o cancelamento da importação da OP?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencaoOp) != dlg::vbYes)
        return;
    pedidos::LimpaTrabalho(*trabalho_);
    Unload();
}

void frmImportaOP::Command3_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    const QString tipo = Tipo();
    campos::DataComBarras(txtdte);  // the invoice's message carries the date as the documents write it
    if (tipo == QLatin1String("1926") &&
        (!vb::DataDigitada(txtdte->text(), clk::Date()) || !vb::IsNumeric(txtSerie->text()) ||
         !vb::IsNumeric(txtNF->text()))) {
        dlg::MsgBox(QStringLiteral("Erro! Preencha os campos No NF / SERIE E DTE!"), dlg::vbExclamation, kAtencaoOp);
        return;
    }
    frmsaida* nota = Forms::find<frmsaida>();
    if (!nota)
        return;
    pedidos::NotaAberta aberta;
    aberta.serie = nota->txtSerie->text();
    aberta.nfnr = nota->txtnfnr->text();
    aberta.dte = nota->txtdte->date();
    aberta.dts = nota->txtdts->date();
    aberta.ufEmitente = nota->txtufemite->text();
    aberta.ufDestino = nota->txtufcli->text();
    importacoes::ResultadoOrdem r;
    try {
        r = importacoes::GravaOrdemProducao(*trabalho_, aberta, tipo, ordemCarregada_);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao lançar os itens da OP: ") + e.message() +
                        QStringLiteral("\rNenhum item da OP foi lançado na nota."),
                    dlg::vbCritical, kAtencaoOp);
        return;
    }
    if (!r.recusa.isEmpty()) {
        dlg::MsgBox(r.recusa + QStringLiteral("\rNenhum item da OP foi lançado na nota."), dlg::vbExclamation, kAtencaoOp);
        return;
    }
    // The item is in the invoice; only its stock could not be moved.
    for (const QString& codigo : r.semEstoque)
        dlg::MsgBox(QStringLiteral("Erro ao atualizar o estoque!\rProduto: ") + codigo, dlg::vbExclamation, kAtencaoOp);
    nota->txtmsg2->setPlainText(importacoes::NotaOrdemProducao(tipo, txtnrop->text(), txtnmprod->text(), txtNF->text(),
                                                               txtSerie->text(), txtdte->text()));
    nota->Data7.Refresh();
    pedidos::LimpaTrabalho(*trabalho_);
    Unload();
}
