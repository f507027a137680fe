#include "registers/frmcadunidades.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/frmbuscaproduto.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* Campo(QWidget* pai, const char* nome, int max = 0, bool somenteLeitura = false)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    if (max > 0)
        e->setMaxLength(max);
    if (somenteLeitura) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

bool Vazio(const QLineEdit* e) { return e->text().trimmed().isEmpty(); }

}  // namespace

frmcadunidades::frmcadunidades(QWidget* parent) : Form(parent)
{
    setObjectName("frmcadunidades");
    setWindowTitle("Unidades de Medidas - Manutenção");
    setEnterAsTab(true);
    setEscCloses(true);

    txtcdbarra = Campo(this, "txtcdbarra", 13);
    txtDsPro = Campo(this, "txtDsPro", 0, true);
    txtUn = Campo(this, "txtUn", 0, true);
    txtVR = Campo(this, "txtVR", 0, true);
    txtunf = Campo(this, "txtunf", 3);
    txtqtuf = Campo(this, "txtqtuf");
    txtqtum = Campo(this, "txtqtum");
    txtvrun = Campo(this, "txtvrun");
    Command1 = new QPushButton("F2 Produtos", this);
    Command3 = new QPushButton("Salvar", this);
    Command1->setAutoDefault(false);
    Command3->setAutoDefault(false);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({{"nmun", "Un"}, {"qtuf", "Qt"}, {"qtum", "Un Mãe"}, {"vr", "Valor", "Currency"}});

    auto* g = new QGridLayout;
    g->addWidget(new QLabel("Produto", this), 0, 0);
    g->addWidget(txtcdbarra, 1, 0);
    g->addWidget(txtDsPro, 1, 1, 1, 3);
    g->addWidget(Command1, 1, 4);
    g->addWidget(new QLabel("Un", this), 2, 0);
    g->addWidget(new QLabel("Vr Unitário", this), 2, 1);
    g->addWidget(txtUn, 3, 0);
    g->addWidget(txtVR, 3, 1);
    g->addWidget(new QLabel("Un", this), 4, 0);
    g->addWidget(new QLabel("Qtde Un X Un Mãe", this), 4, 1, 1, 2);
    g->addWidget(txtunf, 5, 0);
    g->addWidget(txtqtuf, 5, 1);
    g->addWidget(txtqtum, 5, 2);
    g->addWidget(new QLabel("Vr Unitário", this), 6, 0);
    g->addWidget(txtvrun, 7, 0);
    g->addWidget(Command3, 7, 1);
    g->setColumnStretch(3, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(DBGrid1, 1);
    resize(640, 480);

    QWidget* ordem[] = {txtcdbarra, txtunf, txtqtuf, txtqtum, txtvrun, Command3};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    markFocusAll();
    // What the registers keep reaches the fiscal files, whose fields hold no control character.
    campos::SemControleEmTodas(this);

    onChange(txtcdbarra, [this] { txtcdbarra_Change(); });
    onLostFocus(txtvrun, [this] { txtvrun_LostFocus(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

void frmcadunidades::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        requestUnloadAfterLoad();
    }
}

void frmcadunidades::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        e->accept();
        Command1_Click();
    }
}

// Each keystroke looks the whole code up through the index; only an exact code matches.
void frmcadunidades::txtcdbarra_Change()
{
    if (!db_)
        return;
    const QString codigo = txtcdbarra->text();
    try {
        Data1 = db_->OpenRecordset("select * from produtos where ? = 0 and cdbarra = ?",
                                   {rotinas::SemChave(codigo) ? 1 : 0, codigo});
        if (!Data1.Eof()) {
            txtDsPro->setText(Data1["dspro"].toString());
            txtUn->setText(Data1["un"].toString());
            txtVR->setText(produtos::TextoValor(Data1["venda"].value(), "Currency"));
        } else {
            txtDsPro->clear();
            txtUn->clear();
            txtVR->clear();
        }
        LeUnidades();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
}

void frmcadunidades::LeUnidades()
{
    Data2 = db_->OpenRecordset("select *, rowid as rid from unidades where cdbarra = ? order by nmun",
                               {txtcdbarra->text()});
    DBGrid1->Preenche(Data2);
}

void frmcadunidades::txtvrun_LostFocus()
{
    if (vb::IsNumeroDigitado(txtvrun->text()))
        txtvrun->setText(vb::Format(vb::CCur(vb::CNumeroDigitado(txtvrun->text())), "Currency"));
}

void frmcadunidades::Command1_Click()
{
    Var.RetornoBusca = QString();
    {
        frmbuscaproduto w;
        dlg::ShowModal(&w);
    }
    txtcdbarra->setText(Var.RetornoBusca.toString());
    txtcdbarra->setFocus();
}

void frmcadunidades::Command3_Click()
{
    if (Vazio(txtUn) || Vazio(txtunf) || !vb::IsNumeroDigitado(txtqtuf->text()) ||
        !vb::IsNumeroDigitado(txtqtum->text()) || !vb::IsNumeroDigitado(txtvrun->text())) {
        dlg::MsgBox("Erro! Dados incompletos!", dlg::vbCritical, "Atenção");
        return;
    }
    // One unit of sale holds the second number divided by the first: neither may be 0.
    if (vb::CNumeroDigitado(txtqtuf->text()) <= 0 || vb::CNumeroDigitado(txtqtum->text()) <= 0) {
        dlg::MsgBox("Erro! As quantidades de \"Qtde Un X Un Mãe\" devem ser maiores que zero!", dlg::vbCritical,
                    "Atenção");
        txtqtuf->setFocus();
        return;
    }
    try {
        auto rs = db_->OpenRecordset("select * from unidades where rowid = -1");
        rs.AddNew();
        rs["cdbarra"] = txtcdbarra->text();
        rs["nmun"] = txtunf->text();
        rs["unmae"] = txtUn->text();
        rs["qtuf"] = vb::CNumeroDigitado(txtqtuf->text());
        rs["qtum"] = vb::CNumeroDigitado(txtqtum->text());
        rs["vr"] = vb::CCur(vb::CNumeroDigitado(txtvrun->text())).toDouble();
        rs.Update();
        LeUnidades();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        return;
    }
    txtunf->clear();
    txtqtuf->clear();
    txtqtum->clear();
    txtvrun->clear();
    txtunf->setFocus();
}

void frmcadunidades::DBGrid1_DblClick()
{
    const int r = DBGrid1->linhaAtual();
    if (r < 0)
        return;
    if (dlg::MsgBox("Confirma a exclusão o item selecionado?",
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "Atenção") == dlg::vbNo)
        return;
    try {
        db_->Execute("delete from unidades where rowid = ?", {DBGrid1->chave(r)});
        LeUnidades();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
}
