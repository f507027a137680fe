#include "purchases/frmentrada.h"

#include "invoice/estoque_item.h"
#include "invoice/saida_quadro.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "purchases/entrada_nota.h"
#include "registers/clientes.h"
#include "registers/fiscal_comum.h"
#include "shell/chavesuporte.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString ATENCAO = QStringLiteral("ATENÇÃO");
const QString Atencao = QStringLiteral("Atenção");
constexpr int PerguntaSimNao = dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2;

QLineEdit* Caixa(QWidget* pai, const char* nome, int maximo = 0, bool travada = false)
{
    auto* c = new QLineEdit(pai);
    c->setObjectName(QString::fromLatin1(nome));
    if (maximo > 0)
        c->setMaxLength(maximo);
    c->setReadOnly(travada);
    return c;
}

QComboBox* ListaPartes(QWidget* pai, const char* nome)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // Name and code line up only in a fixed-pitch font.
    QFont fonte(QStringLiteral("Courier New"));
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setFixedPitch(true);
    c->setFont(fonte);
    return c;
}

using campos::Data;

QPushButton* Botao(QWidget* pai, const char* nome, const QString& titulo)
{
    auto* b = new QPushButton(titulo, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

QVariant NumeroOuNulo(const QString& texto)
{
    const auto v = vb::NumeroDigitado(texto);
    return v ? QVariant(*v) : QVariant();
}

// The first incoming CFOP with that code (an indexed lookup, run on every keystroke).
db::Recordset CfopEntrada(const QString& cfop)
{
    return saida::BancoDados()->OpenRecordset(
        QStringLiteral("select tipo, movimenta from cfops2 where cfop = ? and substr(tipo, 1, 1) = '1' "
                       "order by cfop limit 1"),
        {cfop});
}

// The first party of a kind with a code as the lists give it.
db::Recordset Parte(const QString& tipo, const QString& codigo, const QString& colunas)
{
    const auto c = partes::CriterioCodigo(codigo);
    if (c.nuncaAcha)
        return saida::BancoDados()->OpenRecordset(
            QStringLiteral("select %1 from clientes where 0 = 1").arg(colunas));
    QVariantList params{tipo};
    params << c.params;
    return saida::BancoDados()->OpenRecordset(
        QStringLiteral("select %1 from clientes where tipo = ? and %2 order by cdcli limit 1").arg(colunas, c.where),
        params);
}

void MensagemEstoque(const QString& codigo, const QString& descricao)
{
    dlg::MsgBox(QStringLiteral("Não foi possivel atualizar o estoque do produto ->") + codigo + u' ' + descricao,
                dlg::vbOKOnly);
}

}  // namespace

frmentrada::frmentrada(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmentrada"));
    setWindowTitle(QStringLiteral("Entrada - Lançamento de Nota Fiscal de Entrada"));
    setEnterAsTab(true);
    setEscCloses(true);

    txtcdfor = ListaPartes(this, "txtcdfor");
    lbldadosfor = new QLabel(this);
    lbldadosfor->setObjectName(QStringLiteral("lbldadosfor"));
    txtnfnr = Caixa(this, "txtnfnr", 10);
    txtSerie = Caixa(this, "txtSerie", 3);
    txtdte = Data(this, "txtdte");
    txtdts = Data(this, "txtdts");
    txtdtl = Data(this, "txtdtl");
    txtcfop = Caixa(this, "txtcfop", 5);
    txtipop = Caixa(this, "txtipop", 0, true);
    txtmovimenta = Caixa(this, "txtmovimenta", 0, true);
    txtCdCli = ListaPartes(this, "txtCdCli");

    txtCdPro = Caixa(this, "txtCdPro", 13);
    txtDsPro = Caixa(this, "txtDsPro", 0, true);
    txtUn = Caixa(this, "txtUn", 0, true);
    txtcfopnf = Caixa(this, "txtcfopnf", 5);
    txticms = Caixa(this, "txticms");
    txtipi = Caixa(this, "txtipi");
    txtQtde = Caixa(this, "txtQtde");
    txtvru = Caixa(this, "txtvru");
    txtvrt = Caixa(this, "txtvrt");
    txtmovimentaprod = Caixa(this, "txtmovimentaprod", 0, true);

    txtlitem = Caixa(this, "txtlitem", 0, true);
    txtlqtde = Caixa(this, "txtlqtde", 0, true);
    txtlnf = Caixa(this, "txtlnf", 0, true);
    for (QLineEdit* c : {txtlitem, txtlqtde, txtlnf})
        c->setAlignment(Qt::AlignRight);

    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"cdpro", "Cód.Interno", {}, 9},
                            {"cdbarra", "Cód.Barra", {}, 13},
                            {"dspro", "Descrição", {}, 30},
                            {"un", "Un", {}, 5},
                            {"qtde", "Qtde", {}, 8},
                            {"vru", "Vr Unit.", "#####0.00#####", 10},
                            {"vrt", "Vr Total", "Currency", 11},
                            {"cfopnf", "Cfop", {}, 6},
                            {"movimenta", "Movimenta?", {}, 8}});

    Command1 = Botao(this, "Command1", QStringLiteral("Salvar Item"));
    Command2 = Botao(this, "Command2", QStringLiteral("Excluir Item"));
    Command3 = Botao(this, "Command3", QStringLiteral("Encerrar Lançamento"));
    Command4 = Botao(this, "Command4", QStringLiteral("Cadastrar Fornecedor"));
    Command5 = Botao(this, "Command5", QStringLiteral("Cadastrar Cliente"));
    Command6 = Botao(this, "Command6", QStringLiteral("Cadastrar Produto"));
    Command7 = Botao(this, "Command7", QStringLiteral("F3 Produtos"));
    Command8 = Botao(this, "Command8", QStringLiteral("MNT BASE"));
    Command9 = Botao(this, "Command9", QStringLiteral("Capturar XML NFe"));
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setEnabled(false);

    // Header.
    auto* cab = new QGroupBox(this);
    auto* gc = new QGridLayout(cab);
    fiscal::PoeCampo(gc, 0, 0, QStringLiteral("Fornecedor"), txtcdfor, 4);
    gc->addWidget(lbldadosfor, 1, 4, 1, 3);
    gc->addWidget(Command4, 1, 7);
    fiscal::PoeCampo(gc, 1, 0, QStringLiteral("Nf nº"), txtnfnr);
    fiscal::PoeCampo(gc, 1, 1, QStringLiteral("Serie"), txtSerie);
    fiscal::PoeCampo(gc, 1, 2, QStringLiteral("Dt Emissão"), txtdte);
    fiscal::PoeCampo(gc, 1, 3, QStringLiteral("Dt.Saída"), txtdts);
    fiscal::PoeCampo(gc, 1, 4, QStringLiteral("Dt.Lançamento"), txtdtl);
    fiscal::PoeCampo(gc, 1, 5, QStringLiteral("CFOP"), txtcfop);
    fiscal::PoeCampo(gc, 1, 6, QStringLiteral("Tipo Op"), txtipop);
    fiscal::PoeCampo(gc, 1, 7, QStringLiteral("Movimenta Est."), txtmovimenta);
    fiscal::PoeCampo(gc, 2, 0, QStringLiteral("Cliente (remessa)"), txtCdCli, 4);
    gc->addWidget(Command5, 5, 4);
    gc->addWidget(Command9, 5, 5, 1, 2);
    gc->addWidget(Command8, 5, 7);

    // Item.
    auto* item = new QGroupBox(this);
    auto* gi = new QGridLayout(item);
    fiscal::PoeCampo(gi, 0, 0, QStringLiteral("Código"), txtCdPro);
    fiscal::PoeCampo(gi, 0, 1, QStringLiteral("Descrição"), txtDsPro, 4);
    fiscal::PoeCampo(gi, 0, 5, QStringLiteral("Un"), txtUn);
    fiscal::PoeCampo(gi, 1, 0, QStringLiteral("CFOP"), txtcfopnf);
    fiscal::PoeCampo(gi, 1, 1, QStringLiteral("ICMS"), txticms);
    fiscal::PoeCampo(gi, 1, 2, QStringLiteral("IPI"), txtipi);
    fiscal::PoeCampo(gi, 1, 3, QStringLiteral("Qtde"), txtQtde);
    fiscal::PoeCampo(gi, 1, 4, QStringLiteral("Vr Unit Final"), txtvru);
    fiscal::PoeCampo(gi, 1, 5, QStringLiteral("Vr Total"), txtvrt);
    fiscal::PoeCampo(gi, 1, 6, QStringLiteral("Mov.Est."), txtmovimentaprod);
    auto* botoesItem = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command6, Command7})
        botoesItem->addWidget(b);
    botoesItem->addStretch();
    gi->addLayout(botoesItem, 4, 0, 1, 7);

    // Totals.
    auto* totais = new QGridLayout;
    fiscal::PoeCampo(totais, 0, 0, QStringLiteral("Tl itens"), txtlitem);
    fiscal::PoeCampo(totais, 0, 1, QStringLiteral("Tl Qtde"), txtlqtde);
    fiscal::PoeCampo(totais, 0, 2, QStringLiteral("Vr Total"), txtlnf);
    auto* rodape = new QHBoxLayout;
    rodape->addLayout(totais);
    rodape->addStretch();
    rodape->addWidget(Command3);

    auto* v = new QVBoxLayout(this);
    v->addWidget(cab);
    v->addWidget(item);
    v->addWidget(DBGrid1, 1);
    v->addLayout(rodape);
    resize(1000, 680);

    // The order of the entry fields, as Enter moves through them.
    QWidget* ordem[] = {txtcdfor, txtnfnr, txtSerie, txtdte, txtdts, txtdtl, txtcfop, txtCdCli,
                        txtCdPro, txtcfopnf, txticms, txtipi, txtQtde, txtvru, Command1};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    Data5.grade = [this](db::Recordset& rs) { DBGrid1->Preenche(rs); };

    connect(txtcdfor, &QComboBox::activated, this, [this] { txtcdfor_Click(); });
    onChange(txtSerie, [this] { txtSerie_Change(); });
    onLostFocus(txtSerie, [this] { txtSerie_LostFocus(); });
    onChange(txtcfop, [this] { txtcfop_Change(); });
    onChange(txtCdPro, [this] { txtCdPro_Change(); });
    onChange(txtcfopnf, [this] { txtcfopnf_Change(); });
    onLostFocus(txtvru, [this] { txtvru_LostFocus(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

void frmentrada::Form_Load()
{
    const QDate hoje = clk::Date();
    for (QDateEdit* d : {txtdte, txtdts, txtdtl})
        d->setDate(hoje);
    PreencheFornecedores();
}

void frmentrada::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F3) {
        e->accept();
        Command7_Click();
    }
}

// ---- Header -------------------------------------------------------------------------------

namespace {

void PreencheLista(QComboBox* lista, const QString& tipo)
{
    lista->clear();
    try {
        auto rs = saida::BancoDados()->OpenRecordset(
            QStringLiteral("select nmcli, cdcli from clientes where tipo = ? order by cdcli"), {tipo});
        for (; !rs.Eof(); rs.MoveNext())
            lista->addItem(compras::EntradaParte(rs["nmcli"].toString(), rs["cdcli"].value()));
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    lista->setCurrentIndex(-1);
    lista->setEditText(QString());
}

}  // namespace

void frmentrada::PreencheFornecedores() { PreencheLista(txtcdfor, QStringLiteral("F")); }

void frmentrada::PreencheClientes() { PreencheLista(txtCdCli, QStringLiteral("C")); }

QString frmentrada::CodigoFornecedor() const { return compras::CodigoDaEntrada(txtcdfor->currentText()); }

void frmentrada::VinculaItens(const QString& codigoFornecedor)
{
    NotaItens = {codigoFornecedor, txtnfnr->text(), txtSerie->text()};
    const auto fonte = compras::FonteItens(NotaItens.codigo, NotaItens.nrnf, NotaItens.serie);
    Data5.Define(fonte.sql, fonte.params);
    Data5.Refresh();
}

void frmentrada::HabilitaItens(bool sim)
{
    Command1->setEnabled(sim);
    DBGrid1->setEnabled(sim);
    Command3->setEnabled(sim);
}

void frmentrada::txtcdfor_Click()
{
    const QString codigo = vb::Format(CodigoFornecedor(), QStringLiteral("####################0"));
    try {
        auto rs = Parte(QStringLiteral("F"), codigo, QStringLiteral("cpf, cidade, uf"));
        if (rs.Eof())
            lbldadosfor->setText(codigo + QStringLiteral(" Não encontrado..."));
        else
            lbldadosfor->setText(rotinas::DocumentoMostrado(rs["cpf"].toString()) + QStringLiteral(" Cidade.:") + rs["cidade"].toString() +
                                 u'-' + rs["uf"].toString());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
}

void frmentrada::txtSerie_Change()
{
    const QString codigo = CodigoFornecedor();
    try {
        const auto nota = compras::ProcuraNota(*saida::BancoDados(), codigo, txtnfnr->text(), txtSerie->text());
        if (nota) {
            StatusNota = nota->ok;
            txtdte->setDate(nota->dte);
            txtdts->setDate(nota->dts);
            txtdtl->setDate(nota->dtl);
            txtcfop->setText(nota->cfop);
            auto cli = Parte(QStringLiteral("C"), vb::CStr(nota->cdcli), QStringLiteral("nmcli, cdcli"));
            txtCdCli->setEditText(cli.Eof() ? QString()
                                            : compras::EntradaParte(cli["nmcli"].toString(), cli["cdcli"].value()));
        } else {
            StatusNota = QStringLiteral("N");
            const QDate hoje = clk::Date();
            for (QDateEdit* d : {txtdte, txtdts, txtdtl})
                d->setDate(hoje);
            txtcfop->clear();
            txtCdCli->setEditText(QString());
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    VinculaItens(codigo);
    CalculaTotalItem();
}

void frmentrada::txtSerie_LostFocus()
{
    if (StatusNota != QLatin1String("S")) {
        HabilitaItens(true);
        return;
    }
    if (dlg::MsgBox(QStringLiteral("N.F. ja encerrada!\rDeseja altera-la?"), PerguntaSimNao, ATENCAO) != dlg::vbYes) {
        txtcdfor->setFocus();
        HabilitaItens(false);
        return;
    }
    HabilitaItens(true);
}

void frmentrada::txtcfop_Change()
{
    try {
        auto rs = CfopEntrada(txtcfop->text());
        txtipop->setText(rs.Eof() ? QString() : rs["tipo"].toString());
        txtmovimenta->setText(rs.Eof() ? QString() : rs["movimenta"].toString());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
}

void frmentrada::CalculaTotalItem()
{
    if (!vb::IsNumeric(txtnfnr->text()))
        return;
    compras::TotaisNota t;
    if (Data5.Refresh()) {
        try {
            t = compras::SomaItens(Data5.Recordset());
        } catch (const db::DbError& e) {
            fiscal::MostraErro(e);
            return;
        }
    }
    txtlitem->setText(QString::number(t.itens));
    txtlqtde->setText(vb::CStr(t.qtde));
    txtlnf->setText(vb::Format(t.valor, QStringLiteral("Currency")));
}

void frmentrada::Command9_Click()
{
    if (!vb::Trim(txtSerie->text()).isEmpty() && !vb::Trim(txtnfnr->text()).isEmpty() &&
        !vb::Trim(txtcdfor->currentText()).isEmpty())
        janelas::Abre(QStringLiteral("frmEntradaCapXML"));
    else
        dlg::MsgBox(QStringLiteral("--- ERRO --- Preencha o cabeçalho da NF."), dlg::vbExclamation, Atencao);
    CalculaTotalItem();
}

void frmentrada::Command4_Click()
{
    janelas::Abre(QStringLiteral("frmcadfornecedor"));
    PreencheFornecedores();
}

void frmentrada::Command5_Click()
{
    janelas::Abre(QStringLiteral("frmcadcliente"));
    PreencheClientes();
}

void frmentrada::Command6_Click() { janelas::Abre(QStringLiteral("frmcadproduto")); }

void frmentrada::Command7_Click()
{
    Var.RetornoBusca = QString();
    janelas::Abre(QStringLiteral("frmbuscaproduto"));
    txtCdPro->setText(vb::Trim(Var.RetornoBusca.toString()));
    txtCdPro->setFocus();
}

void frmentrada::Command8_Click()
{
    const QString resposta = dlg::InputBox(QStringLiteral("Acesso restrito! Digite o código autorizador:"),
                                           QStringLiteral("Manutenção Base de Dados"), QString());
    if (!chavesuporte::Confere(Var.PastaPrograma, resposta, chavesuporte::ArquivoManutencaoBase)) {
        dlg::MsgBox(QStringLiteral("Erro!"), dlg::vbInformation, Atencao);
        return;
    }
    try {
        compras::AmpliaNumeroNF(*saida::BancoDados());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, Atencao);
}

// ---- Items --------------------------------------------------------------------------------

void frmentrada::txtCdPro_Change()
{
    try {
        auto rs = saida::CadastroProdutos::Proprio().Abre(txtCdPro->text());
        if (!rs.Eof()) {
            CdProItem = rs["cdpro"].toString();
            CdBarraItem = rs["cdbarra"].toString();
            CfopProItem = rs["cfop"].toString();
            txtDsPro->setText(rs["dspro"].toString());
            txtUn->setText(rs["un"].toString());
            txtcfopnf->setText(txtcfop->text());
            txticms->setText(fiscal::TextoCampo(rs["Icms"].value()));
            txtipi->setText(fiscal::TextoCampo(rs["ipi"].value()));
            const QVariant custo = rs["custo"].value();
            txtvru->setText(custo.isNull() ? QString() : vb::Format(custo, QStringLiteral("Currency")));
            return;
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    CdProItem.clear();
    CdBarraItem.clear();
    CfopProItem.clear();
    for (QLineEdit* c : {txtDsPro, txtUn, txtcfopnf, txticms, txtipi, txtvru})
        c->clear();
}

void frmentrada::txtcfopnf_Change()
{
    try {
        auto rs = CfopEntrada(txtcfopnf->text());
        txtmovimentaprod->setText(rs.Eof() ? QString() : rs["movimenta"].toString());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
}

void frmentrada::txtvru_LostFocus()
{
    if (vb::IsNumeroDigitado(txtvru->text()))
        txtvru->setText(vb::Format(txtvru->text(), QStringLiteral("######0.00######")));
    if (vb::IsNumeroDigitado(txtvru->text()) && vb::IsNumeroDigitado(txtQtde->text())) {
        txtvrt->setText(vb::Format(vb::CNumeroDigitado(txtvru->text()) * vb::CNumeroDigitado(txtQtde->text()), QStringLiteral("Currency")));
        return;
    }
    txtvrt->clear();
    dlg::MsgBox(QStringLiteral("Qtde ou Valor Unitário Incorreto!"), dlg::vbExclamation, ATENCAO);
}

void frmentrada::Command1_Click()
{
    const QString codigoFornecedor = CodigoFornecedor();
    bool completo = vb::IsNumeric(txtnfnr->text()) && vb::IsNumeric(codigoFornecedor) &&
                    !vb::Trim(txtDsPro->text()).isEmpty() && vb::IsNumeroDigitado(txtvrt->text()) &&
                    vb::IsNumeroDigitado(txtQtde->text()) && vb::IsNumeroDigitado(txtvru->text());
    for (QDateEdit* d : {txtdte, txtdts, txtdtl})
        completo = completo && d->date().isValid();
    if (!completo) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, ATENCAO);
        return;
    }
    const QChar tipo = txtipop->text().isEmpty() ? QChar() : txtipop->text().at(0);
    if (tipo != u'0' && tipo != u'1') {
        dlg::MsgBox(QStringLiteral("--- ERRO --- CFOP NÃO INFORMADO E/OU INVÁLIDO!"), dlg::vbCritical, ATENCAO);
        return;
    }
    if (vb::Trim(txtcfop->text()) != vb::Trim(txtcfopnf->text())) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- CFOP NÃO INFORMADO E/OU DIFERENTE DO INFORMADO ACIMA!"),
                    dlg::vbExclamation, ATENCAO);
        return;
    }

    compras::ItemEntrada item;
    item.cfop = txtcfop->text();
    item.cdfor = qlonglong(vb::CDbl(codigoFornecedor));
    item.nmfor = compras::NomeDaEntrada(txtcdfor->currentText());
    item.nrnf = txtnfnr->text().left(10);
    item.serie = txtSerie->text();
    item.dte = txtdte->date();
    item.dts = txtdts->date();
    item.dtl = txtdtl->date();
    item.cdpro = CdProItem.isEmpty() ? QVariant() : QVariant(CdProItem);
    item.cdbarra = CdBarraItem;
    item.dspro = txtDsPro->text().left(40);
    item.un = txtUn->text();
    item.cfopro = CfopProItem;
    item.cfopnf = txtcfopnf->text();
    item.icms = NumeroOuNulo(txticms->text());
    item.ipi = NumeroOuNulo(txtipi->text());
    item.qtde = vb::CNumeroDigitado(txtQtde->text());
    item.vru = vb::CNumeroDigitado(txtvru->text());
    // The total of the quantity and unit value saved, also when the quantity was changed after
    // the unit value was left.
    item.vrt = saida::ValorTexto(vb::Format(item.qtde * item.vru, QStringLiteral("Currency")));
    item.movimenta = txtmovimentaprod->text();
    const QString cliente = compras::CodigoDaEntrada(txtCdCli->currentText());
    item.cdcli = vb::IsNumeric(cliente) ? qlonglong(vb::CDbl(cliente)) : 0;

    compras::ItemGravado gravado;
    try {
        gravado = compras::GravaItemEntrada(item);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao gravar o item: ") + e.message(), dlg::vbCritical, ATENCAO);
        return;
    }
    if (!gravado.produtoAchado)
        MensagemEstoque(txtCdPro->text(), txtDsPro->text());

    VinculaItens(codigoFornecedor);
    CalculaTotalItem();
    for (QLineEdit* c : {txtCdPro, txtQtde, txtvru, txtvrt})
        c->clear();
    txtCdPro->setFocus();
}

void frmentrada::DBGrid1_DblClick() { Command2->setEnabled(true); }

void frmentrada::Command2_Click()
{
    const QVariant linha = DBGrid1->chave(DBGrid1->linhaAtual());
    if (!linha.isValid()) {
        dlg::MsgBox(QStringLiteral("Nenhum item selecionado!"), dlg::vbExclamation, ATENCAO);
        Command2->setEnabled(false);
        return;
    }
    if (dlg::MsgBox(QStringLiteral("Confirma o cancelamento do item selecionado?"), PerguntaSimNao, ATENCAO) !=
        dlg::vbYes) {
        Command2->setEnabled(false);
        return;
    }
    try {
        const auto r = compras::ExcluiItemEntrada(linha.toLongLong());
        if (r.excluido && !r.produtoAchado)
            MensagemEstoque(r.cdpro, r.dspro);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao excluir o item: ") + e.message(), dlg::vbCritical, ATENCAO);
    }
    Data5.Refresh();
    CalculaTotalItem();
    Command2->setEnabled(false);
    txtCdPro->setFocus();
}

void frmentrada::Command3_Click()
{
    if (vb::NumeroDigitado(txtlitem->text()).value_or(0) <= 0) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, ATENCAO);
        return;
    }
    if (dlg::MsgBox(QStringLiteral("Confirma o Encerramento da Nota Fiscal?"), PerguntaSimNao, ATENCAO) != dlg::vbYes)
        return;
    try {
        // The invoice the item list shows, whatever the header boxes hold now.
        compras::EncerraNota(*saida::BancoDados(), NotaItens.codigo, NotaItens.nrnf, NotaItens.serie);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    txtnfnr->clear();
    txtSerie->clear();
    CalculaTotalItem();
    txtcdfor->setFocus();
}
