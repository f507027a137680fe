#include "transport/frmMDF_Pag.h"

#include "invoice/controle_dados.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using campos::Botao;
using campos::Caixa;
using campos::Poe;

namespace {

QTableWidget* PagGrade(QWidget* pai, const char* nome, const QStringList& titulos)
{
    auto* g = new QTableWidget(0, int(titulos.size()), pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(titulos);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    g->setMaximumHeight(110);
    return g;
}

// A typed amount ("1.234,56", "1234,56"); nullopt when it is none.
std::optional<double> PagValorDigitado(const QString& texto)
{
    const auto v = vb::NumeroDigitado(texto);
    if (!v)
        return std::nullopt;
    return vb::RoundHalfUp(*v, 2);
}

QString PagMostraValor(double v) { return vb::Format(v, "#########0.00"); }

}  // namespace

frmMDF_Pag::frmMDF_Pag(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Pagamento do Frete"));
    auto* raiz = new QVBoxLayout(this);
    auto* quem = new QGroupBox(QStringLiteral("Responsável pelo Pagamento"), this);
    auto* g = new QGridLayout(quem);
    txtNomePag = Caixa(this, "txtNomePag", 60);
    txtDocPag = Caixa(this, "txtDocPag", 18);
    txtContrato = Caixa(this, "txtContrato", 16);
    cboIndPag = fiscal::ListaOpcoes(this, {QStringLiteral("0 - À Vista"), QStringLiteral("1 - A Prazo")});
    cboIndPag->setObjectName(QStringLiteral("cboIndPag"));
    Poe(g, 0, 0, QStringLiteral("Nome"), txtNomePag, 2);
    Poe(g, 0, 2, QStringLiteral("Cpf/Cnpj"), txtDocPag);
    Poe(g, 1, 0, QStringLiteral("Valor do Contrato"), txtContrato);
    Poe(g, 1, 1, QStringLiteral("Forma Pagamento"), cboIndPag);
    raiz->addWidget(quem);

    auto* comp = new QGroupBox(QStringLiteral("Componentes do Pagamento - duplo clique exclui"), this);
    g = new QGridLayout(comp);
    cboTpComp = fiscal::ListaOpcoes(this, mdfe::ItensComponentePag());
    cboTpComp->setObjectName(QStringLiteral("cboTpComp"));
    txtVComp = Caixa(this, "txtVComp", 16);
    txtXComp = Caixa(this, "txtXComp", 60);
    cmdComp = Botao(this, "cmdComp", QStringLiteral("Incluir"));
    Poe(g, 0, 0, QStringLiteral("Tipo"), cboTpComp);
    Poe(g, 0, 1, QStringLiteral("Valor"), txtVComp);
    Poe(g, 0, 2, QStringLiteral("Descrição (99 - Outros)"), txtXComp);
    g->addWidget(cmdComp, 1, 3);
    grdComp = PagGrade(this, "grdComp", {QStringLiteral("Tipo"), QStringLiteral("Valor"), QStringLiteral("Descrição")});
    g->addWidget(grdComp, 2, 0, 1, 4);

    auto* parc = new QGroupBox(QStringLiteral("Parcelas (A Prazo) - duplo clique exclui"), this);
    g = new QGridLayout(parc);
    txtVenc = campos::Data(this, "txtVenc");
    txtVParc = Caixa(this, "txtVParc", 16);
    cmdParc = Botao(this, "cmdParc", QStringLiteral("Incluir"));
    Poe(g, 0, 0, QStringLiteral("Vencimento"), txtVenc);
    Poe(g, 0, 1, QStringLiteral("Valor"), txtVParc);
    g->addWidget(cmdParc, 1, 2);
    grdParc = PagGrade(this, "grdParc", {QStringLiteral("Parcela"), QStringLiteral("Vencimento"), QStringLiteral("Valor")});
    g->addWidget(grdParc, 2, 0, 1, 3);
    auto* listas = new QHBoxLayout;
    listas->addWidget(comp, 3);
    listas->addWidget(parc, 2);
    raiz->addLayout(listas);

    auto* banc = new QGroupBox(QStringLiteral("Dados Bancários (informe um: Banco e Agência, Cnpj da Inst. de Pagamento ou "
                                              "Chave PIX) e CIOT"),
                               this);
    g = new QGridLayout(banc);
    txtBanco = Caixa(this, "txtBanco", 5);
    txtAgencia = Caixa(this, "txtAgencia", 10);
    txtCnpjIpef = Caixa(this, "txtCnpjIpef", 18);
    txtPix = Caixa(this, "txtPix", 60);
    txtCiot = Caixa(this, "txtCiot", 12);
    txtDocCiot = Caixa(this, "txtDocCiot", 18);
    Poe(g, 0, 0, QStringLiteral("Banco"), txtBanco);
    Poe(g, 0, 1, QStringLiteral("Agência"), txtAgencia);
    Poe(g, 0, 2, QStringLiteral("Cnpj Inst. Pagamento"), txtCnpjIpef);
    Poe(g, 0, 3, QStringLiteral("Chave PIX"), txtPix);
    Poe(g, 1, 0, QStringLiteral("CIOT"), txtCiot);
    Poe(g, 1, 1, QStringLiteral("Cpf/Cnpj Resp. CIOT"), txtDocCiot, 2);
    raiz->addWidget(banc);

    auto* botoes = new QHBoxLayout;
    Command1 = Botao(this, "Command1", QStringLiteral("Salvar"));
    Command2 = Botao(this, "Command2", QStringLiteral("Voltar"));
    botoes->addStretch(1);
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    raiz->addLayout(botoes);
    resize(900, 560);
    setEnterAsTab();
    setEscCloses();
    connect(cmdComp, &QPushButton::clicked, this, [this] { cmdComp_Click(); });
    connect(cmdParc, &QPushButton::clicked, this, [this] { cmdParc_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Unload(); });
    connect(grdComp, &QTableWidget::cellDoubleClicked, this, [this](int linha) {
        if (linha >= 0 && linha < int(componentes_.size()))
            componentes_.erase(componentes_.begin() + linha);
        mostraListas();
    });
    connect(grdParc, &QTableWidget::cellDoubleClicked, this, [this](int linha) {
        if (linha >= 0 && linha < int(parcelas_.size()))
            parcelas_.erase(parcelas_.begin() + linha);
        mostraListas();
    });
}

frmMDF_Pag::~frmMDF_Pag() = default;

void frmMDF_Pag::Form_Load()
{
    serie_ = Var.SerieDocumento;
    numero_ = Var.NumeroDocumento;
    txtVenc->setDate(clk::Date());
    cboIndPag->setCurrentIndex(0);
    cboTpComp->setCurrentIndex(3);  // the freight itself
    try {
        if (const auto p = mdfe::LePagamento(*saida::BancoDados(), serie_, numero_))
            mostra(*p);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    mostraListas();
}

void frmMDF_Pag::mostra(const mdfe::Pagamento& p)
{
    txtNomePag->setText(p.nome);
    txtDocPag->setText(p.documento);
    txtContrato->setText(PagMostraValor(p.contrato));
    cboIndPag->setCurrentIndex(p.indPag == QLatin1String("1") ? 1 : 0);
    txtBanco->setText(p.banco);
    txtAgencia->setText(p.agencia);
    txtCnpjIpef->setText(p.cnpjIpef);
    txtPix->setText(p.pix);
    txtCiot->setText(p.ciot);
    txtDocCiot->setText(p.docCiot);
    componentes_ = p.componentes;
    parcelas_ = p.parcelas;
}

void frmMDF_Pag::mostraListas()
{
    grdComp->setRowCount(int(componentes_.size()));
    for (int i = 0; i < int(componentes_.size()); ++i) {
        grdComp->setItem(i, 0, new QTableWidgetItem(componentes_[size_t(i)].tipo));
        grdComp->setItem(i, 1, new QTableWidgetItem(PagMostraValor(componentes_[size_t(i)].valor)));
        grdComp->setItem(i, 2, new QTableWidgetItem(componentes_[size_t(i)].descricao));
    }
    grdParc->setRowCount(int(parcelas_.size()));
    for (int i = 0; i < int(parcelas_.size()); ++i) {
        // Numbered in their order: a removal renumbers the rest.
        parcelas_[size_t(i)].numero = QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        grdParc->setItem(i, 0, new QTableWidgetItem(parcelas_[size_t(i)].numero));
        grdParc->setItem(i, 1, new QTableWidgetItem(parcelas_[size_t(i)].vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
        grdParc->setItem(i, 2, new QTableWidgetItem(PagMostraValor(parcelas_[size_t(i)].valor)));
    }
}

void frmMDF_Pag::cmdComp_Click()
{
    const auto valor = PagValorDigitado(txtVComp->text());
    if (!valor || *valor <= 0) {
        dlg::MsgBox(QStringLiteral("Valor do componente incorreto!"), dlg::vbExclamation, dlg::kAtencao);
        txtVComp->setFocus();
        return;
    }
    componentes_.push_back({cboTpComp->currentText().left(2), *valor, txtXComp->text().trimmed()});
    // The contract is the sum of its components until the clerk types another value.
    double soma = 0;
    for (const auto& c : componentes_)
        soma += c.valor;
    txtContrato->setText(PagMostraValor(soma));
    txtVComp->clear();
    txtXComp->clear();
    mostraListas();
}

void frmMDF_Pag::cmdParc_Click()
{
    const auto valor = PagValorDigitado(txtVParc->text());
    if (!valor || *valor <= 0) {
        dlg::MsgBox(QStringLiteral("Valor da parcela incorreto!"), dlg::vbExclamation, dlg::kAtencao);
        txtVParc->setFocus();
        return;
    }
    parcelas_.push_back({QString(), txtVenc->date(), *valor});
    txtVParc->clear();
    mostraListas();
}

mdfe::Pagamento frmMDF_Pag::Pagamento() const
{
    mdfe::Pagamento p;
    p.nome = txtNomePag->text().trimmed();
    p.documento = txtDocPag->text().trimmed();
    p.contrato = PagValorDigitado(txtContrato->text()).value_or(0);
    p.indPag = cboIndPag->currentText().left(1);
    p.banco = txtBanco->text().trimmed();
    p.agencia = txtAgencia->text().trimmed();
    p.cnpjIpef = txtCnpjIpef->text().trimmed();
    p.pix = txtPix->text().trimmed();
    p.ciot = txtCiot->text().trimmed();
    p.docCiot = txtDocCiot->text().trimmed();
    p.componentes = componentes_;
    p.parcelas = parcelas_;
    return p;
}

void frmMDF_Pag::Command1_Click()
{
    if (serie_.trimmed().isEmpty() || numero_.trimmed().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Documento sem série e número! Salve o documento e abra esta tela por ele."),
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (!somenteLeitura.isEmpty()) {
        dlg::MsgBox(somenteLeitura, dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    const mdfe::Pagamento p = Pagamento();
    if (const auto recusa = mdfe::ConferePagamento(p)) {
        dlg::MsgBox(recusa->mensagem, recusa->icone, recusa->titulo);
        return;
    }
    try {
        mdfe::GravaPagamento(saida::BancoDados(), serie_, numero_, p);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    Unload();
}
