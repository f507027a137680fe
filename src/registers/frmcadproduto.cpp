#include "registers/frmcadproduto.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/vb.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/rotinas_sistema.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

namespace {

const char* const kTodos = "TODOS OS PRODUTOS";
const char* const kFiltra = "FILTRA DESCRIÇÃO ==> ";
const char* const kSqlProdutos = "select * from produtos order by dspro";

QString Texto(db::Field f)
{
    return f.IsNull() ? QString() : vb::CStr(f.value());
}

QString ComNull0(db::Field f)
{
    return f.IsNull() ? QStringLiteral("0") : vb::CStr(f.value());
}

// The list index a column holds, or -1 when it holds none the list has.
int Indice(db::Field f, int itens)
{
    if (f.IsNull() || !vb::IsNumeric(f.value()))
        return -1;
    const double v = vb::CDbl(f.value());
    if (v != vb::Int(v) || v < 0 || v >= itens)
        return -1;
    return int(v);
}

void Botao(QPushButton* b, const QString& nome, QRgb cor = 0)
{
    b->setObjectName(nome);
    b->setAutoDefault(false);
    if (cor)
        b->setStyleSheet(QString("background-color: %1;").arg(QColor(cor).name()));
}

}  // namespace

frmcadproduto::frmcadproduto(QWidget* parent) : Form(parent)
{
    setObjectName("frmcadproduto");
    setWindowTitle("Produtos - Cadastro - Manutenção | * = Campo de Preenchimento Obrigatório | "
                   "F2 = Importa Cadastro | F5 = Imprimir Estoque");
    setEnterAsTab(true);
    setEscCloses(true);
    setUpperCaseAll(true);

    std::vector<QWidget*> ordem;  // tab order
    std::map<QGridLayout*, int> colunas;
    auto proxima = [&](QGridLayout* g) { return colunas[g]++; };
    auto campo = [&](QGridLayout* g, const QString& rotulo, const QString& nome, int max = 0,
                     const QString& dica = {}, Qt::Alignment al = Qt::AlignLeft) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        if (max > 0)
            e->setMaxLength(max);
        if (!dica.isEmpty())
            e->setToolTip(dica);
        e->setAlignment(al | Qt::AlignVCenter);
        const int col = proxima(g);
        auto* l = new QLabel(rotulo, this);
        l->setBuddy(e);
        g->addWidget(l, 0, col);
        g->addWidget(e, 1, col);
        ordem.push_back(e);
        return e;
    };
    auto lista = [&](QGridLayout* g, const QString& rotulo, const QString& nome,
                     const QStringList& itens) {
        auto* c = new QComboBox(this);
        c->setObjectName(nome);
        c->addItems(itens);
        c->setEditable(false);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(14);
        const int col = proxima(g);
        g->addWidget(new QLabel(rotulo, this), 0, col);
        g->addWidget(c, 1, col);
        ordem.push_back(c);
        return c;
    };
    const auto C = Qt::AlignHCenter;
    const auto R = Qt::AlignRight;

    auto* l1 = new QGridLayout;
    txtCdPro = campo(l1, "Cod.Int.", "txtCdPro");
    txtcdbarra = campo(l1, "Cod.Produto *", "txtcdbarra", 13);
    txtcdgtin = campo(l1, "Código Barras", "txtcdgtin", 14);
    txtDsPro = campo(l1, "Descrição *", "txtDsPro", 50);
    txtUn = campo(l1, "Un *", "txtUn", 4);
    Combo2 = lista(l1, "Origem Produto *", "Combo2",
                   {"0 - Nacional", "1 - Estrangeira Imp Dir.", "2 - Estrangeira Adq Merc Int",
                    "3 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a  40%;",
                    "4 - Nacional, cuja produção tenha sido feita em conformidade com os processos "
                    "produtivos básicos;",
                    "5 - Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a "
                    "40%;",
                    "6 - Estrangeira - Importação direta, sem similar nacional;",
                    "7 - Estrangeira - Adquirida no mercado interno, sem similar nacional;",
                    "8 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%;"});
    l1->setColumnStretch(3, 4);

    auto* l2 = new QGridLayout;
    txtncm = campo(l2, "NCM *", "txtncm", 8,
                   "Código da Tabela de Classificação dos Produtos - Nomenclatura");
    txtcest = campo(l2, "CEST", "txtcest", 7);
    txtcsosn = campo(l2, "CSOSN *", "txtcsosn", 3);
    txtST = campo(l2, "ST *", "txtST", 2, "Código da Situação Tributária - Sempre tem que ser 3 digitos");
    txticms = campo(l2, "ICMS *", "txticms", 0, "Aliquota de ICMS");
    txtrbc = campo(l2, "RBC *", "txtrbc", 0,
                   "Informe o percentual da redução da base de calculo do ICMS a ser pago.");
    txtiva = campo(l2, "IVA *", "txtiva", 10,
                   "Percentual do Indice Variavel de Aliquota Para ICMS com Substituição Tributária");
    txtipi = campo(l2, "IPI *", "txtipi", 0, "Aliquota de IPI");
    txtcstpis = campo(l2, "Cst Pis*", "txtcstpis", 0, {}, C);
    txtpis = campo(l2, "PIS*", "txtpis", 0, {}, C);
    txtcstcofins = campo(l2, "Cst Cof*", "txtcstcofins", 0, {}, C);
    txtcofins = campo(l2, "Cofins*", "txtcofins", 0, {}, C);
    txtperibt = campo(l2, "%Trib.*", "txtperibt");
    txtcusto = campo(l2, "Vr Custo Final *", "txtcusto", 0,
                     "Informe um valor de custo - não pode ficar em branco");
    txtmargem = campo(l2, "Margem % *", "txtmargem", 0,
                      "informe um percentual de lucro  - não pode ficar em branco");
    txtvenda = campo(l2, "Vr Venda *", "txtvenda");

    auto* l3 = new QGridLayout;
    txtQtde = campo(l3, "Estoque", "txtQtde");
    cboGenero = lista(l3, "Genero", "cboGenero",
                      {"0 - Revenda", "1 - Revenda e Materia Prima", "2 - Revenda e Uso e Consumo",
                       "3 - Mateira Prima", "4 - Uso e Consumo", "5 - Produto de Produção"});
    txtpFCP = campo(l3, "% FCP*", "txtpFCP", 0, {}, C);
    txtNrConv = campo(l3, "Conversão", "txtNrConv", 20);
    txtpl = campo(l3, "Peso Liquido *", "txtpl", 20);
    txtpb = campo(l3, "Peso Bruto *", "txtpb", 20);
    // No length limit: a pasted code with blanks around it is trimmed by the save, not cut.
    txtnatrec = campo(l3, "Nat.Receita Pis/Cof", "txtnatrec", 0,
                      "Natureza da receita sem PIS/COFINS (CST 04 a 09): código de 3 dígitos da tabela da "
                      "EFD-Contribuições para o CST do produto",
                      C);
    l3->setColumnStretch(l3->columnCount(), 1);

    auto* l4 = new QGridLayout;
    txtcdanp = campo(l4, "CÓDIGO ANP", "txtcdanp", 12);
    txtufanp = campo(l4, "UF", "txtufanp", 2);
    txtDescANP = campo(l4, "DESCRIÇÃO ANP", "txtDescANP", 20);
    txtpGLPp = campo(l4, "% GLP Derivado Petroleo", "txtpGLPp", 0, {}, R);
    txtpGNn = campo(l4, "% Gás Nat.Nacional", "txtpGNn", 0, {}, R);
    txtpGNi = campo(l4, "% Gás Nat.Importador", "txtpGNi", 0, {}, R);
    txtVPart = campo(l4, "Valor de Partida / Tmp Validade", "txtVPart", 0, {}, R);

    auto* l5 = new QGridLayout;
    txtqTribIcm = campo(l5, "Qtde ICMS Mono", "txtqTribIcm", 0, {}, R);
    txtIcmAdRem = campo(l5, "Alíq ad rem ICMS", "txtIcmAdRem", 0, {}, R);

    Command1 = new QPushButton("Salvar", this);
    Botao(Command1, "Command1", 0xFFC0FFC0);
    Command14 = new QPushButton("Kit de Produtos", this);
    Botao(Command14, "Command14");
    Command3 = new QPushButton("Criar Unidades Filhas", this);
    Botao(Command3, "Command3");
    Command13 = new QPushButton("TABELA CÓD. ANP", this);
    Botao(Command13, "Command13");
    auto* linha5 = new QHBoxLayout;
    linha5->addLayout(l5);
    linha5->addWidget(Command1);
    linha5->addWidget(Command14);
    linha5->addWidget(Command3);
    linha5->addWidget(Command13);
    linha5->addStretch();

    Command2 = new QPushButton("Novo Cadastro", this);
    Botao(Command2, "Command2");
    Command10 = new QPushButton("Excluir", this);
    Botao(Command10, "Command10", 0xFFFFC0C0);
    Command10->setEnabled(false);
    Command11 = new QPushButton("Mnt Preço N/G", this);
    Botao(Command11, "Command11");
    Command6 = new QPushButton("Busca Cod.Interno", this);
    Botao(Command6, "Command6");
    Command8 = new QPushButton("Filtra Descrição", this);
    Botao(Command8, "Command8");
    Command9 = new QPushButton("Capturar Arquivo TXT", this);
    Botao(Command9, "Command9");
    Command12 = new QPushButton("Alterar Preço Venda", this);
    Botao(Command12, "Command12", 0xFFFFE0C0);
    Command7 = new QPushButton("Busca Cód. Produto", this);
    Botao(Command7, "Command7");
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command2, Command10, Command11, Command6, Command8, Command9, Command12,
                           Command7})
        botoes->addWidget(b);
    botoes->addStretch();

    lblDBGrid1 = new QLabel(kTodos, this);
    lblDBGrid1->setObjectName("lblDBGrid1");
    lblDBGrid1->setAlignment(Qt::AlignCenter);
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->setColumnCount(15);
    DBGrid1->setHorizontalHeaderLabels({"Cód.Interno", "Código do Produto", "Descrição", "Un",
                                        "Estoque", "NCM", "Origem", "CSOSN", "ST", "ICMS", "RBC",
                                        "IVA", "IPI", "PIS", "Cofins"});

    cmdHttp = new QPushButton("Aguarde", this);
    Botao(cmdHttp, "cmdHttp");
    cmdHttp->setFocusPolicy(Qt::NoFocus);
    cmdHttp->hide();

    auto* v = new QVBoxLayout(this);
    v->addLayout(l1);
    v->addLayout(l2);
    v->addLayout(l3);
    v->addLayout(l4);
    v->addLayout(linha5);
    v->addLayout(botoes);
    v->addWidget(lblDBGrid1);
    v->addWidget(DBGrid1, 1);
    resize(1200, 680);  // a laptop's 1366x768 less the title and task bars

    ordem.push_back(Command1);
    for (size_t i = 1; i < ordem.size(); ++i)
        QWidget::setTabOrder(ordem[i - 1], ordem[i]);
    markFocusAll();
    // What the registers keep reaches the fiscal files, whose fields hold no control character.
    campos::SemControleEmTodas(this);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
    connect(Command14, &QPushButton::clicked, this, [this] { Command14_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    onChange(txtCdPro, [this] { txtCdPro_Change(); });
    onChange(txtncm, [this] { txtncm_Change(); });
    onLostFocus(txtCdPro, [this] { txtCdPro_LostFocus(); });
    onLostFocus(txtcdbarra, [this] { txtcdbarra_LostFocus(); });
    onLostFocus(txtcdgtin, [this] { txtcdgtin_LostFocus(); });
    onLostFocus(txtcusto, [this] { txtcusto_LostFocus(); });
    onLostFocus(txtmargem, [this] { txtmargem_LostFocus(); });
    onLostFocus(txtvenda, [this] { txtvenda_LostFocus(); });
    onLostFocus(txtncm, [this] { txtncm_LostFocus(); });
}

frmcadproduto::~frmcadproduto() = default;

void frmcadproduto::Form_Load()
{
    ColocaBanner();
    Combo2->setCurrentIndex(-1);
    cboGenero->setCurrentIndex(0);
    txtQtde->setText("0");
    txtQtde->setReadOnly(true);
    txtpis->setText("0");
    txtcofins->setText("0");
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        Data1 = db_->OpenRecordset(kSqlProdutos);
        Data8 = db_->OpenRecordset(kSqlProdutos);
        PreencheGrade();
        Data3 = db_->OpenRecordset("select * from indibt order by ncm");
        temMonofasico_ = Var.LeiMonofasica == "1";
        if (temMonofasico_)
            Data9 = db_->OpenRecordset("select * from ncmmono order by ncm");
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        requestUnloadAfterLoad();
    }
}

void frmcadproduto::Form_Unload(bool& cancel)
{
    (void)cancel;
    Var.OrigemCapXml.clear();
}

void frmcadproduto::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        e->accept();
        if (janelas::Abre("frmimportacadastro"))
            ReleCadastro();
    } else if (e->key() == Qt::Key_F5) {
        e->accept();
        janelas::Abre("ImprimeEstoque");
    }
}

void frmcadproduto::Command9_Click()
{
    if (janelas::Abre("CapturaArquivoTXT"))
        ReleCadastro();
}

void frmcadproduto::ReleCadastro()
{
    if (!db_)
        return;
    Data1.Requery();
    Data8.Requery();
    PreencheGrade();
}

void frmcadproduto::resizeEvent(QResizeEvent* e)
{
    Form::resizeEvent(e);
    ColocaBanner();
}

void frmcadproduto::ColocaBanner()
{
    const QRect g = DBGrid1->geometry();
    cmdHttp->setGeometry(g.left(), g.top(), g.width(), std::max(1, g.height() / 3));
}

// --- the grid -------------------------------------------------------------------------------

void frmcadproduto::PreencheGrade()
{
    DBGrid1->setRowCount(0);
    QList<QStringList> linhas;
    QList<qint64> codigos;
    if (!Data8.Eof() || !Data8.Bof())
        Data8.MoveFirst();
    while (!Data8.Eof()) {
        codigos << Data8["cdpro"].toLongLong();
        linhas << QStringList{Texto(Data8["cdpro"]), Texto(Data8["cdbarra"]), Texto(Data8["dspro"]),
                              Texto(Data8["un"]), vb::Format(Data8["qtde"].value(), "##########0.00##"),
                              Texto(Data8["ncm"]), Texto(Data8["origem"]), Texto(Data8["cfop"]),
                              Texto(Data8["st"]), Texto(Data8["Icms"]), Texto(Data8["rbcicms"]),
                              Texto(Data8["iva"]), Texto(Data8["ipi"]), Texto(Data8["pis"]),
                              Texto(Data8["cofins"])};
        Data8.MoveNext();
    }
    DBGrid1->setRowCount(int(linhas.size()));
    for (int r = 0; r < linhas.size(); ++r) {
        for (int c = 0; c < 15; ++c) {
            auto* it = new QTableWidgetItem(linhas[r][c]);
            if (c == 0)
                it->setData(Qt::UserRole, codigos[r]);
            DBGrid1->setItem(r, c, it);
        }
    }
    if (!linhas.isEmpty())
        DBGrid1->setCurrentCell(0, 0);
}

int frmcadproduto::LinhaDaGrade(qint64 cdpro) const
{
    for (int r = 0; r < DBGrid1->rowCount(); ++r)
        if (DBGrid1->item(r, 0)->data(Qt::UserRole).toLongLong() == cdpro)
            return r;
    return -1;
}

// The grid follows Data8's current row after a search.
void frmcadproduto::PosicionaGrade()
{
    const int r = LinhaDaGrade(Data8["cdpro"].toLongLong());
    if (r >= 0)
        DBGrid1->setCurrentCell(r, 0);
}

// --- loading a product ------------------------------------------------------------------------

void frmcadproduto::txtCdPro_Change()
{
    try {
        const auto crit = produtos::CriterioCdPro(txtCdPro->text());
        Data1.FindFirst(crit.sql, crit.params);
        if (!Data1.NoMatch()) {
            // A Null empties its field, so that nothing of the previous product stays.
            txtqTribIcm->setText(Texto(Data1["qtribicm"]));
            txtIcmAdRem->setText(Texto(Data1["icmadrem"]));
            txtNrConv->setText(Texto(Data1["nrconv"]));
            txtQtde->setText(vb::Format(Data1["qtde"].value(), "########0.00##"));
            txtcdanp->setText(Texto(Data1["cdanp"]));
            txtufanp->setText(Texto(Data1["ufanp"]));
            txtcest->setText(Texto(Data1["cest"]));
            txtcdbarra->setText(Texto(Data1["cdbarra"]));
            txtcdgtin->setText(Texto(Data1["cdgtin"]));
            txtpis->setText(Texto(Data1["pis"]));
            txtcstpis->setText(Texto(Data1["cstpis"]));
            txtcstcofins->setText(Texto(Data1["cstcf"]));
            txtcofins->setText(Texto(Data1["cofins"]));
            txtDsPro->setText(Texto(Data1["dspro"]));
            txtrbc->setText(Texto(Data1["rbcicms"]));
            txtUn->setText(Texto(Data1["un"]));
            txtncm->setText(Texto(Data1["ncm"]));
            txtST->setText(Texto(Data1["st"]));
            Combo2->setCurrentIndex(Indice(Data1["origem"], Combo2->count()));
            txtiva->setText(Texto(Data1["iva"]));
            txtcsosn->setText(Texto(Data1["cfop"]));
            txticms->setText(Texto(Data1["Icms"]));
            txtipi->setText(Texto(Data1["ipi"]));
            txtcusto->setText(vb::Format(Data1["custo"].value(), "#######0.0000"));
            txtmargem->setText(Texto(Data1["margem"]));
            txtvenda->setText(vb::Format(Data1["venda"].value(), "#######0.0000"));
            cboGenero->setCurrentIndex(std::max(0, Indice(Data1["genero"], cboGenero->count())));
            txtpFCP->setText(ComNull0(Data1["pfcp"]));
            txtpb->setText(ComNull0(Data1["pesob"]));
            txtnatrec->setText(Texto(Data1["natrec"]));
            txtpl->setText(ComNull0(Data1["pesol"]));
            txtDescANP->setText(Texto(Data1["descanp"]));
            txtpGLPp->setText(Texto(Data1["pglpp"]));
            txtpGNn->setText(Texto(Data1["pgnn"]));
            txtpGNi->setText(Texto(Data1["pgni"]));
            txtVPart->setText(Texto(Data1["vpart"]));
            // The NCM was set before the origin: work the share out with the product's own.
            txtncm_Change();
            cdproCarregado_ = Data1["cdpro"].toLongLong();
            Command10->setEnabled(true);
        } else {
            for (QLineEdit* e : {txtDescANP, txtNrConv, txtcdanp, txtcest, txtufanp, txtcstpis,
                                 txtcstcofins, txtcdbarra, txtDsPro, txtUn, txtncm, txtcdgtin,
                                 txtST, txtcsosn, txtcusto, txtmargem, txtvenda, txtnatrec})
                e->clear();
            for (QLineEdit* e : {txtpGLPp, txtqTribIcm, txtIcmAdRem, txtpGNn, txtpGNi, txtpl, txtpb,
                                 txtVPart, txtpFCP, txtrbc, txtpis, txtcofins, txtiva, txticms,
                                 txtipi})
                e->setText("0");
            cboGenero->setCurrentIndex(0);
            Combo2->setCurrentIndex(0);
            cdproCarregado_ = 0;
            Command10->setEnabled(false);
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()) + "\rContacte o suporte técnico!", dlg::vbCritical,
                    "ATENÇÃO");
    }
}

void frmcadproduto::txtCdPro_LostFocus()
{
    const bool existente = vb::IsNumeric(txtCdPro->text());
    txtcdbarra->setReadOnly(existente);
    txtQtde->setReadOnly(existente);
}

void frmcadproduto::txtcdbarra_LostFocus()
{
    if (vb::IsNumeric(txtCdPro->text()) || rotinas::SemChave(txtcdbarra->text()))
        return;
    try {
        Data1.Requery();
        Data1.FindFirst("cdbarra = ?", {txtcdbarra->text()});
        if (!Data1.NoMatch()) {
            dlg::MsgBox("Código de barras já existente!", dlg::vbInformation, "ATENÇÃO");
            txtcdbarra->setFocus();
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
}

void frmcadproduto::txtcdgtin_LostFocus()
{
    // Told at once, the clerk stays on the field; the save refuses it anyway.
    const QString recusa = produtos::GtinRecusado(txtcdgtin->text());
    if (recusa.isEmpty())
        return;
    dlg::MsgBox(recusa, dlg::vbExclamation, "ATENÇÃO");
    txtcdgtin->setFocus();
}

// --- price and fiscal rules -------------------------------------------------------------------

void frmcadproduto::txtcusto_LostFocus()
{
    const auto custo = vb::NumeroDigitado(txtcusto->text());
    if (custo)
        txtcusto->setText(vb::Format(*custo, "#########0.0000"));
    else
        dlg::MsgBox("Valor de Custo incorreto!", dlg::vbExclamation, "ATENÇÃO");
}

void frmcadproduto::txtmargem_LostFocus()
{
    const auto margem = vb::NumeroDigitado(txtmargem->text());
    if (!margem) {
        txtmargem->setText("0");
        return;
    }
    // A cost that cannot be read has been reported already; no price is made up from it.
    const auto custo = vb::NumeroDigitado(txtcusto->text());
    if (!custo)
        return;
    txtvenda->setText(vb::Format(*custo + *custo * (*margem / 100), "Currency"));
}

void frmcadproduto::txtvenda_LostFocus()
{
    const auto venda = vb::NumeroDigitado(txtvenda->text());
    if (venda)
        txtvenda->setText(vb::Format(*venda, "########0.0000"));
    else
        dlg::MsgBox("Valor de Venda incorreto!", dlg::vbExclamation, "ATENÇÃO");
}

void frmcadproduto::txtncm_Change()
{
    if (!db_)
        return;
    try {
        const bool nacional = Combo2->currentText().left(1) == "0";
        txtperibt->setText(produtos::PercentualIbpt(Data3, txtncm->text(), nacional));
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
}

void frmcadproduto::txtncm_LostFocus()
{
    if (Var.LeiMonofasica != "1" || !db_)
        return;
    try {
        if (produtos::NcmMonofasico(db_, txtncm->text())) {
            txtcstpis->setText(Var.CstPisMono);
            txtpis->setText(Var.PPisMono);
            txtcstcofins->setText(Var.CstCofinsMono);
            txtcofins->setText(Var.PCofinsMono);
        } else if (txtcstpis->text().trimmed() == "4") {
            for (QLineEdit* e : {txtcstpis, txtpis, txtcstcofins, txtcofins})
                e->clear();
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
}

// --- the save ---------------------------------------------------------------------------------

produtos::CamposProduto frmcadproduto::Campos() const
{
    produtos::CamposProduto c;
    c.cdpro = txtCdPro->text();
    c.cdbarra = txtcdbarra->text();
    c.cdgtin = txtcdgtin->text();
    c.dspro = txtDsPro->text();
    c.un = txtUn->text();
    c.ncm = txtncm->text();
    c.cest = txtcest->text();
    c.origem = Combo2->currentIndex() < 0 ? QString() : Combo2->currentText().left(1);
    c.st = txtST->text();
    c.csosn = txtcsosn->text();
    c.icms = txticms->text();
    c.rbc = txtrbc->text();
    c.iva = txtiva->text();
    c.ipi = txtipi->text();
    c.cstpis = txtcstpis->text();
    c.pis = txtpis->text();
    c.cstcofins = txtcstcofins->text();
    c.cofins = txtcofins->text();
    c.peribt = txtperibt->text();
    c.pfcp = txtpFCP->text();
    c.qtribicm = txtqTribIcm->text();
    c.icmadrem = txtIcmAdRem->text();
    c.custo = txtcusto->text();
    c.margem = txtmargem->text();
    c.venda = txtvenda->text();
    c.genero = cboGenero->currentText().left(1);
    c.pesob = txtpb->text();
    c.pesol = txtpl->text();
    c.nrconv = txtNrConv->text();
    c.cdanp = txtcdanp->text();
    c.ufanp = txtufanp->text();
    c.descanp = txtDescANP->text();
    c.pglpp = txtpGLPp->text();
    c.pgnn = txtpGNn->text();
    c.pgni = txtpGNi->text();
    c.vpart = txtVPart->text();
    c.qtde = txtQtde->text();
    c.natrec = txtnatrec->text();
    return c;
}

void frmcadproduto::Command1_Click()
{
    const auto numerico = [](QLineEdit* e) { return vb::IsNumeroDigitado(e->text()); };

    // GTIN, and the NCM's length when one is typed (an empty one fails the required fields)
    const std::pair<QLineEdit*, QString> codigos[] = {
        {txtcdgtin, produtos::GtinRecusado(txtcdgtin->text())},
        {txtncm, txtncm->text().trimmed().isEmpty() ? QString() : produtos::NcmRecusado(txtncm->text())}};
    for (const auto& [campo, recusa] : codigos) {
        if (!recusa.isEmpty()) {
            dlg::MsgBox(recusa, dlg::vbExclamation, "ATENÇÃO");
            campo->setFocus();
            return;
        }
    }
    if (txtcdgtin->text().trimmed() == "SEM GTIN")
        dlg::Beep();

    // NCM in the published and approximate-tax tables, also when empty
    QString perguntaNcm;
    try {
        perguntaNcm = rotinas::PerguntaNcm(txtncm->text());
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        return;
    }
    if (!perguntaNcm.isEmpty() &&
        dlg::MsgBox(perguntaNcm, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "ATENÇÃO") != dlg::vbYes)
        return;

    if (!numerico(txtpFCP))
        txtpFCP->setText("0");

    std::vector<QWidget*> faltam;
    for (QLineEdit* e : {txtUn, txtDsPro})
        if (e->text().isEmpty())
            faltam.push_back(e);
    for (QLineEdit* e : {txtperibt, txtST, txtiva, txticms, txtipi, txtcusto, txtmargem, txtvenda,
                         txtncm, txtcstpis, txtcstcofins, txtpb, txtpl})
        if (!numerico(e))
            faltam.push_back(e);
    if (!faltam.empty()) {
        dlg::MsgBox("Dados incompletos!\r* = Campo(s) de preenchimento obrigatório!",
                    dlg::vbExclamation, "ATENÇÃO");
        // The clerk is taken to the first field missing, in the order the fields are typed.
        QWidget* primeiro = faltam.front();
        QWidget* w = txtCdPro;
        for (int passos = 0; w && passos < 200; ++passos, w = w->nextInFocusChain()) {
            if (std::find(faltam.begin(), faltam.end(), w) != faltam.end()) {
                primeiro = w;
                break;
            }
        }
        primeiro->setFocus();
        return;
    }

    if (txtcdbarra->text().trimmed().isEmpty()) {
        dlg::MsgBox("Erro! O campo Cod.Produto não pode ficar em branco!", dlg::vbExclamation,
                    "Atenção");
        return;
    }

    const std::initializer_list<QLineEdit*> combustivel{txtpGLPp, txtpGNn, txtpGNi, txtVPart};
    if (!std::all_of(combustivel.begin(), combustivel.end(), numerico))
        for (QLineEdit* e : combustivel)
            e->setText("0");
    if (!produtos::PercentuaisGlpOk(vb::CNumeroDigitado(txtpGLPp->text()), vb::CNumeroDigitado(txtpGNn->text()),
                                    vb::CNumeroDigitado(txtpGNi->text()))) {
        dlg::MsgBox("--- ERRO --- SOMATÓRIA DOS PERCENTUAIS DO GLP NÃO BATE!", dlg::vbCritical,
                    "ATENÇÃO");
        return;
    }

    if (!produtos::NaturezaReceita(txtnatrec->text())) {
        dlg::MsgBox("Erro! A natureza da receita deve ter 3 dígitos (ou ficar em branco).", dlg::vbExclamation,
                    "Atenção");
        txtnatrec->setFocus();
        return;
    }

    if (!numerico(txtqTribIcm))
        txtqTribIcm->setText("0");
    if (!numerico(txtIcmAdRem))
        txtIcmAdRem->setText("0");

    const produtos::CamposProduto c = Campos();
    // Nothing is written while a stored field holds a text its number column cannot take.
    const bool novo = !db_->Scalar("select cdpro from produtos where "
                                   + produtos::CriterioCdPro(c.cdpro).sql + " limit 1",
                                   produtos::CriterioCdPro(c.cdpro).params).isValid();
    const QString invalido = produtos::CampoNaoNumerico(c, novo);
    if (!invalido.isEmpty()) {
        dlg::MsgBox("Erro! O campo " + invalido + " não contém um número válido!",
                    dlg::vbExclamation, "Atenção");
        return;
    }

    try {
        produtos::GravaProduto(db_, c, clk::Date());
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! O produto não foi gravado.\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, "Atenção");
        return;
    }
    try {
        Data1.Requery();
    } catch (const std::exception&) {
        // Re-read again by the clear below.
    }

    // Shopping list
    if (fs::FolderExists(settings::PathIn(Var.PastaPrograma, "listacompra"))) {
        cmdHttp->setText("Aguarde.. sincronizando.. lista de compra..");
        ColocaBanner();
        cmdHttp->raise();
        cmdHttp->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cmdHttp->repaint();
        Var.EnderecoWeb = produtos::EnderecoListaCompra(produtos::ServidorListaCompra(), c, clk::Now());
        const net::Response r = produtos::EnviaListaCompra(Var.EnderecoWeb);
        QApplication::restoreOverrideCursor();
        if (r.status == 200) {
            cmdHttp->setText("Sucesso!");
            cmdHttp->repaint();
        } else if (r.status == 0) {
            cmdHttp->setText(r.error);
            dlg::MsgBox(r.error);
        } else {
            cmdHttp->setText(QString::fromUtf8(r.body));
            dlg::MsgBox(QString::number(r.status));
        }
        cmdHttp->hide();
    }

    // Quotation service
    const QString plendo = settings::PathIn(Var.PastaDados, "api_plendo.ini");
    if (fs::FileExists(plendo) && !txtcdgtin->text().trimmed().isEmpty())
        janelas::Abre("frmCadProdutoSinc");

    // Price terminal
    rotinas::AtualizaTabelaPrecoTerminal();

    if (Var.OrigemCapXml == "S") {
        Var.RetornoBusca = txtcdbarra->text();
        Var.OrigemCapXml.clear();
        Unload();
        return;
    }
    Command2_Click();
}

// --- commands ---------------------------------------------------------------------------------

void frmcadproduto::Command2_Click()
{
    try {
        Data1.Requery();
        if (lblDBGrid1->text().trimmed() == kTodos) {
            Data8.Requery();
        } else {
            Data8 = db_->OpenRecordset(kSqlProdutos);
            lblDBGrid1->setText(kTodos);
        }
        PreencheGrade();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
    Command10->setEnabled(false);
    for (QLineEdit* e : {txtqTribIcm, txtIcmAdRem, txtpGLPp, txtpGNn, txtpGNi, txtpl, txtpb,
                         txtVPart, txtpFCP, txtQtde, txtrbc, txtpis, txtcofins, txtiva, txtipi,
                         txticms})
        e->setText("0");
    for (QLineEdit* e : {txtcdanp, txtufanp, txtDescANP, txtNrConv, txtcest, txtcstpis,
                         txtcstcofins, txtperibt, txtCdPro, txtcdbarra, txtDsPro, txtUn, txtcdgtin,
                         txtST, txtncm, txtcusto, txtmargem, txtvenda, txtcsosn, txtnatrec})
        e->clear();
    txtCdPro->setFocus();
}

void frmcadproduto::Command10_Click()
{
    Command10->setEnabled(false);
    if (dlg::MsgBox("Confirma a exclusão do produto selecionado?",
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "Atenção") != dlg::vbYes)
        return;
    try {
        if (produtos::ExcluiProduto(db_, cdproCarregado_) == produtos::Exclusao::TemMovimento)
            dlg::MsgBox("Erro! Produto não pode ser excluído. Possui movimentação fiscal.!",
                        dlg::vbInformation, "Atenção");
        else
            rotinas::AtualizaTabelaPrecoTerminal();  // the terminal no longer offers it
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! O produto não foi excluído.\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, "Atenção");
    }
    Command2_Click();
}

void frmcadproduto::Command6_Click()
{
    const QString r = dlg::InputBox("Informe o código interno:", "Busca pelo código interno", "");
    if (!vb::IsNumeric(r))
        return;
    try {
        const auto crit = produtos::CriterioCdPro(r);
        Data8.FindFirst(crit.sql, crit.params);
        if (!Data8.NoMatch())
            PosicionaGrade();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
}

void frmcadproduto::Command7_Click()
{
    const QString r = dlg::InputBox("Informe o código do produto:", "Busca pelo código do produto", "");
    try {
        Data8.FindFirst("cdbarra = ?", {r});
        if (!Data8.NoMatch())
            PosicionaGrade();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
}

void frmcadproduto::Command8_Click()
{
    const QString r = dlg::InputBox("Informe a descrição:", "Busca pela descrição do produto", "");
    try {
        Data8 = db_->OpenRecordset(
            "select * from produtos where jetlike(dspro, ?) order by dspro", {"*" + r + "*"});
        PreencheGrade();
        lblDBGrid1->setText(kFiltra + r);
        DBGrid1->setFocus();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
}

void frmcadproduto::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0)
        return;
    txtCdPro->setText(QString::number(DBGrid1->item(r, 0)->data(Qt::UserRole).toLongLong()));
    txtCdPro->setFocus();
}

void frmcadproduto::Command11_Click()
{
    try {
        const bool criada = db_->EnsureSchema(
            "select * from TabPrecoNG",
            {"CREATE TABLE TabPrecoNG (cdpro TEXT COLLATE NOCASE, VRn REAL, VRg REAL)",
             "CREATE INDEX TabPrecoNG_cdpro ON TabPrecoNG (cdpro)"});
        if (criada) {
            dlg::MsgBox("Procedimento executado com sucesso! Clica novamente!", dlg::vbInformation,
                        "Tarvonel Diduzezuvuv");
            return;
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        return;
    }
    janelas::Abre("frmTabelaPrecoNG");
}

// The satellite windows get nothing from this one; each opens once it is registered.
void frmcadproduto::Command12_Click() { janelas::Abre("frmCadTabPre"); }
void frmcadproduto::Command14_Click() { janelas::Abre("frmCadProdutoKit"); }
void frmcadproduto::Command3_Click() { janelas::Abre("frmcadunidades"); }

void frmcadproduto::Command13_Click()
{
    proc::OpenDocument(Var.PastaPrograma + "tabela_anp.pdf");
}
