#include "registers/frmCadTabPre.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/frmgeratxtcarga.h"
#include "shell/rotinas_sistema.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const kPreco = "#####0.0000";
const char* const kSqlTodos = "select *, rowid as rid from produtos order by dspro";
}  // namespace

frmCadTabPre::frmCadTabPre(QWidget* parent) : Form(parent)
{
    setObjectName("frmCadTabPre");
    setWindowTitle("Altera Preço de Venda");
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({{"venda", "Preço Venda", kPreco, 10},
                            {"dspro", "Descrição", {}, 45},
                            {"un", "UN", {}, 5},
                            {"cdbarra", "Código", {}, 12},
                            {"cdgtin", "Código Barras", {}, 12},
                            {"margem", "Margem", {}, 6},
                            {"custo", "Custo", kPreco, 10}});
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    Command1 = new QPushButton("F2 Filtra Pela Descrição", this);
    Command2 = new QPushButton("F3 Filtra Pelo Código", this);
    Command3 = new QPushButton("F4 Filtro Pelo Código Barras", this);
    Command4 = new QPushButton("F5 Gera TXITENS", this);
    Command5 = new QPushButton("Sair", this);
    auto* b = new QHBoxLayout;
    for (QPushButton* p : {Command1, Command2, Command3, Command4, Command5}) {
        p->setAutoDefault(false);
        b->addWidget(p);
    }
    auto* v = new QVBoxLayout(this);
    v->addWidget(DBGrid1, 1);
    v->addLayout(b);
    resize(1000, 600);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        if (preenchendo_ || !i)
            return;
        if (pendente_ >= 0 && pendente_ != i->row())
            (void)GravaPendente();  // said when refused; the row edited now is the pending one
        pendente_ = i->row();
    });
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int linha, int, int anterior, int) {
        if (linha != anterior && pendente_ >= 0 && pendente_ == anterior)
            (void)GravaPendente();  // said when refused; the row gets its stored values back
    });
}

void frmCadTabPre::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        Data1 = db_->OpenRecordset(kSqlTodos);
        Preenche();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        requestUnloadAfterLoad();
    }
}

void frmCadTabPre::Form_Activate() { DBGrid1->AjustaLarguras(); }

void frmCadTabPre::resizeEvent(QResizeEvent* e)
{
    Form::resizeEvent(e);
    DBGrid1->AjustaLarguras();
}

void frmCadTabPre::Form_KeyDown(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2: e->accept(); Command1_Click(); break;
    case Qt::Key_F3: e->accept(); Command2_Click(); break;
    case Qt::Key_F4: e->accept(); Command3_Click(); break;
    case Qt::Key_F5: e->accept(); Command4_Click(); break;
    default: break;
    }
}

// Only the sale price and the cost accept typing.
void frmCadTabPre::Preenche()
{
    preenchendo_ = true;
    pendente_ = -1;
    DBGrid1->Preenche(Data1);
    for (int r = 0; r < DBGrid1->rowCount(); ++r)
        for (int c : {0, 6})
            if (QTableWidgetItem* i = DBGrid1->item(r, c))
                i->setFlags(i->flags() | Qt::ItemIsEditable);
    preenchendo_ = false;
}

bool frmCadTabPre::GravaPendente()
{
    DBGrid1->FechaEdicao();
    const int r = pendente_;
    pendente_ = -1;
    return r < 0 || r >= DBGrid1->rowCount() || GravaLinha(r);
}

void frmCadTabPre::Form_Unload(bool& cancel)
{
    // A price typed and not yet left is written before the window closes, by any road; one
    // refused keeps the window open for the clerk to type it again.
    if (!GravaPendente()) {
        cancel = true;
        return;
    }
    // Every way out (the title bar, Esc, "Sair") hands the terminal the prices as they are now.
    rotinas::AtualizaTabelaPrecoTerminal();
}

bool frmCadTabPre::GravaLinha(int linha)
{
    auto restaura = [&] {
        preenchendo_ = true;
        for (int c : {0, 6})
            if (QTableWidgetItem* i = DBGrid1->item(linha, c))
                i->setText(produtos::TextoValor(i->data(Qt::UserRole), kPreco));
        preenchendo_ = false;
    };
    try {
        // A cell left as it was keeps its stored value (also an empty one); one typed holds a
        // number, or the row is refused naming it.
        auto valor = [&](int c) -> std::optional<QVariant> {
            const QTableWidgetItem* i = DBGrid1->item(linha, c);
            const QVariant antes = i->data(Qt::UserRole);
            if (i->text() == produtos::TextoValor(antes, kPreco))
                return antes;
            const auto v = campos::NumeroDaCelula(DBGrid1->horizontalHeaderItem(c)->text(), linha + 1, i->text());
            return v ? std::optional<QVariant>(*v) : std::nullopt;
        };
        const auto venda = valor(0);
        const auto custo = venda ? valor(6) : std::nullopt;
        if (!venda || !custo) {
            restaura();
            DBGrid1->setCurrentCell(linha, venda ? 6 : 0);
            return false;
        }
        db_->Execute("update produtos set venda = ?, custo = ? where rowid = ?",
                     {*venda, *custo, DBGrid1->chave(linha)});
        preenchendo_ = true;
        DBGrid1->item(linha, 0)->setData(Qt::UserRole, *venda);
        DBGrid1->item(linha, 6)->setData(Qt::UserRole, *custo);
        restaura();
        return true;
    } catch (const vb::Error& e) {
        dlg::MsgBox(QString::number(e.number()) + " " + e.description(), dlg::vbCritical, "Atenção");
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
    restaura();
    return false;
}

void frmCadTabPre::Filtra(const QString& titulo, const QString& prompt, const QString& coluna)
{
    if (!GravaPendente())
        return;
    const QString r = dlg::InputBox(prompt, titulo, "");
    try {
        if (r.isEmpty())
            Data1 = db_->OpenRecordset(kSqlTodos);
        else
            Data1 = db_->OpenRecordset("select *, rowid as rid from produtos where jetlike(" + coluna +
                                           ", ?) order by dspro",
                                       {"*" + r + "*"});
        Preenche();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
    DBGrid1->setFocus();
}

void frmCadTabPre::Command1_Click() { Filtra("Filtra pela descrição", "Descrição do produto:", "dspro"); }
void frmCadTabPre::Command2_Click() { Filtra("Filtra pelo código", "Código do produto:", "cdbarra"); }
void frmCadTabPre::Command3_Click()
{
    Filtra("Filtra pelo código de barras", "Código de Barras do produto:", "cdgtin");
}

void frmCadTabPre::Command4_Click()
{
    if (!GravaPendente())
        return;
    frmgeratxtcarga w;
    dlg::ShowModal(&w);
}

void frmCadTabPre::Command5_Click()
{
    // The closing writes the pending price and rewrites the terminal's file.
    Unload();
}
