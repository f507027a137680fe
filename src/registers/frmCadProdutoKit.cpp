#include "registers/frmCadProdutoKit.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/frmbuscaproduto.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace produtos {

QString NovoIdKit(const db::DatabasePtr& d, const QDateTime& agora)
{
    static std::set<QString> dados;  // ids handed out by this program
    for (QDateTime t = agora;; t = t.addSecs(1)) {
        const QString id = t.toString("yyyyMMddHHmmss");
        if (dados.count(id))
            continue;
        if (d->Scalar("select count(*) from produtoskit where idkit = ?", {id}).toInt() > 0)
            continue;
        dados.insert(id);
        return id;
    }
}

}  // namespace produtos

namespace {
const char* const kSqlKits = "select idkit,nmkit,sum(qtde * valor) as VrKit from produtoskit "
                             "group by idkit,nmkit order by nmkit";
}

frmCadProdutoKit::frmCadProdutoKit(QWidget* parent) : Form(parent)
{
    setObjectName("frmCadProdutoKit");
    setWindowTitle("Cadastro de Kit de Produto");
    setEnterAsTab(true);
    setEscCloses(true);
    setUpperCaseAll(true);

    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({{"idkit", "ID KIT", {}, 28}, {"nmkit", "NOME DO KIT", {}, 47},
                            {"VrKit", "VR DO KIT", "Currency", 22}});
    Command1 = new QPushButton("Novo", this);
    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::StyledPanel);
    auto campo = [this](const char* nome, int max, bool leitura = false) {
        auto* e = new QLineEdit(Frame1);
        e->setObjectName(nome);
        if (max)
            e->setMaxLength(max);
        e->setReadOnly(leitura);
        return e;
    };
    txtIdKit = campo("txtIdKit", 14, true);
    txtNmKit = campo("txtNmKit", 30);
    txtCbar = campo("txtCbar", 13);
    txtDsPro = campo("txtDsPro", 60, true);
    txtDsPro->setFocusPolicy(Qt::NoFocus);
    txtQT = campo("txtQT", 0);
    txtVR = campo("txtVR", 0);
    lblCbar = new QLabel("Código - F10 Pesquisar", Frame1);
    lblCbar->installEventFilter(this);
    Command2 = new QPushButton("Salvar", Frame1);
    DBGrid2 = new produtos::GradeLista(Frame1);
    DBGrid2->setObjectName("DBGrid2");
    DBGrid2->defineColunas({{"cdpro", "CÓDIGO", {}, 18}, {"dspro", "DESCRIÇÃO", {}, 50},
                            {"qtde", "QTDE", {}, 12}, {"valor", "VR UN", "Currency", 17}});
    cmdVR = new QPushButton("Vr KIT: R$ 0,00", Frame1);
    cmdVR->setFocusPolicy(Qt::NoFocus);
    Command5 = new QPushButton("Excluir", Frame1);
    Command6 = new QPushButton("Atualizar Valores", Frame1);
    Command5->setEnabled(false);
    Command6->setEnabled(false);
    for (QPushButton* b : {Command1, Command2, cmdVR, Command5, Command6})
        b->setAutoDefault(false);

    auto* g = new QGridLayout(Frame1);
    g->addWidget(new QLabel("ID Kit", Frame1), 0, 0);
    g->addWidget(new QLabel("Nome do Kit", Frame1), 0, 1, 1, 3);
    g->addWidget(txtIdKit, 1, 0);
    g->addWidget(txtNmKit, 1, 1, 1, 3);
    g->addWidget(lblCbar, 2, 0);
    g->addWidget(new QLabel("Descrição", Frame1), 2, 1);
    g->addWidget(new QLabel("Qtde", Frame1), 2, 2);
    g->addWidget(new QLabel("Vr Unit.", Frame1), 2, 3);
    g->addWidget(txtCbar, 3, 0);
    g->addWidget(txtDsPro, 3, 1);
    g->addWidget(txtQT, 3, 2);
    g->addWidget(txtVR, 3, 3);
    g->addWidget(Command2, 3, 4);
    g->addWidget(new QLabel("ITENS DO KIT", Frame1), 4, 0, 1, 5);
    g->addWidget(DBGrid2, 5, 0, 1, 5);
    auto* rod = new QHBoxLayout;
    rod->addWidget(cmdVR);
    rod->addStretch();
    rod->addWidget(Command5);
    rod->addWidget(Command6);
    g->addLayout(rod, 6, 0, 1, 5);
    g->setColumnStretch(1, 1);

    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("KITs CADASTRADOS", this));
    v->addWidget(DBGrid1, 1);
    v->addWidget(Command1, 0, Qt::AlignLeft);
    v->addWidget(Frame1, 2);
    resize(820, 680);

    QWidget* ordem[] = {txtIdKit, txtNmKit, txtCbar, txtQT, txtVR, Command2};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    markFocusAll();
    // What the registers keep reaches the fiscal files, whose fields hold no control character.
    campos::SemControleEmTodas(this);

    onLostFocus(txtIdKit, [this] { txtIdKit_LostFocus(); });
    onLostFocus(txtCbar, [this] { txtCbar_LostFocus(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid2_DblClick(); });
}

void frmCadProdutoKit::Form_Load()
{
    picker_ = Var.RetornoBusca.toString() == "KITP";
    if (picker_) {
        Frame1->setEnabled(false);
        Command1->setEnabled(false);
        Command5->setEnabled(false);
        Command6->setEnabled(false);
    }
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        LeKits();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        requestUnloadAfterLoad();
    }
}

// The mode word must not outlive the pick: the next opening from the product window would
// otherwise come up as a picker.
void frmCadProdutoKit::Form_Unload(bool& cancel)
{
    (void)cancel;
    if (Var.RetornoBusca.toString() == "KITP")
        Var.RetornoBusca = QString();
}

void frmCadProdutoKit::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F10) {
        e->accept();
        if (!picker_)
            lblCbar_DblClick();
    }
}

bool frmCadProdutoKit::eventFilter(QObject* o, QEvent* e)
{
    if (o == lblCbar && e->type() == QEvent::MouseButtonDblClick && !picker_) {
        lblCbar_DblClick();
        return true;
    }
    return Form::eventFilter(o, e);
}

void frmCadProdutoKit::LeKits()
{
    Data1 = db_->OpenRecordset(kSqlKits);
    DBGrid1->Preenche(Data1);
}

void frmCadProdutoKit::LeItens()
{
    Data3 = db_->OpenRecordset("select *, rowid as rid from produtoskit where idkit = ?", {txtIdKit->text()});
    DBGrid2->Preenche(Data3);
}

void frmCadProdutoKit::Command1_Click()
{
    try {
        txtIdKit->setText(produtos::NovoIdKit(db_, clk::Now()));
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        return;
    }
    txtIdKit->setFocus();
}

void frmCadProdutoKit::txtIdKit_LostFocus()
{
    try {
        int linha = -1;  // the first line of the id in the list's order (by name)
        for (int r = 0; r < DBGrid1->rowCount() && linha < 0; ++r)
            if (DBGrid1->valor(r, "idkit").toString() == txtIdKit->text())
                linha = r;
        if (!txtIdKit->text().isEmpty() && linha >= 0) {
            txtNmKit->setText(DBGrid1->valor(linha, "nmkit").toString());
            cmdVR->setText("Vr KIT: " + vb::Format(DBGrid1->valor(linha, "VrKit").toDouble(), "Currency"));
            Command5->setEnabled(!picker_);
            Command6->setEnabled(!picker_);
        } else {
            Command5->setEnabled(false);
            Command6->setEnabled(false);
            txtNmKit->clear();
            cmdVR->setText("Vr Kit: " + vb::Format(0.0, "Currency"));
        }
        LeItens();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
}

void frmCadProdutoKit::DBGrid1_DblClick()
{
    const int r = DBGrid1->linhaAtual();
    if (r < 0)
        return;
    if (picker_) {
        Var.RetornoBusca = DBGrid1->valor(r, "idkit").toString();
        Var.RetornoBusca2 = DBGrid1->valor(r, "nmkit").toString();
        Unload();
        return;
    }
    txtIdKit->setText(DBGrid1->valor(r, "idkit").toString());
    txtNmKit->clear();
    txtIdKit->setFocus();
}

void frmCadProdutoKit::lblCbar_DblClick()
{
    Var.RetornoBusca = QString();
    {
        frmbuscaproduto w;
        dlg::ShowModal(&w);
    }
    txtCbar->setText(Var.RetornoBusca.toString());
    txtCbar->setFocus();
}

void frmCadProdutoKit::txtCbar_LostFocus()
{
    try {
        auto rs = db_->OpenRecordset("select cdbarra,dspro,venda from produtos where ? = 0 and cdbarra = ?",
                                     {rotinas::SemChave(txtCbar->text()) ? 1 : 0, txtCbar->text()});
        if (!rs.Eof()) {
            txtDsPro->setText(rs["dspro"].toString());
            txtVR->setText(produtos::TextoValor(rs["venda"].value(), "###########0.00##"));
            return;
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
    txtDsPro->clear();
    txtVR->clear();
}

void frmCadProdutoKit::Command2_Click()
{
    if (txtDsPro->text().trimmed().isEmpty() || txtNmKit->text().trimmed().isEmpty() ||
        txtIdKit->text().trimmed().isEmpty() || !vb::IsNumeroDigitado(txtVR->text()) ||
        !vb::IsNumeroDigitado(txtQT->text())) {
        dlg::MsgBox("--- ERRO --- DADOS INCOMPLETOS!", dlg::vbInformation, "ATENÇÃO");
        return;
    }
    if (vb::CNumeroDigitado(txtQT->text()) <= 0) {
        dlg::MsgBox("--- ERRO --- QTDE INVÁLIDA!", dlg::vbInformation, "ATENÇÃO");
        return;
    }
    if (vb::CNumeroDigitado(txtVR->text()) < 0) {
        dlg::MsgBox("--- ERRO --- VR UNITÁRIO INVÁLIDO!", dlg::vbInformation, "ATENÇAO");
        return;
    }
    try {
        auto rs = db_->OpenRecordset("select * from produtoskit where rowid = -1");
        rs.AddNew();
        rs["idkit"] = txtIdKit->text();
        rs["nmkit"] = txtNmKit->text();
        rs["cdpro"] = txtCbar->text();
        rs["dspro"] = txtDsPro->text();
        rs["qtde"] = vb::CNumeroDigitado(txtQT->text());
        rs["valor"] = vb::CCur(vb::CNumeroDigitado(txtVR->text())).toDouble();
        rs.Update();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        return;
    }
    for (QLineEdit* e : {txtCbar, txtDsPro, txtQT, txtVR})
        e->clear();
    RecalculaKit();
    txtCbar->setFocus();
}

void frmCadProdutoKit::RecalculaKit()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        LeItens();
        double soma = 0;
        for (Data3.Bof() && Data3.Eof() ? void() : Data3.MoveFirst(); !Data3.Eof(); Data3.MoveNext())
            soma += Data3["qtde"].toDouble() * Data3["valor"].toDouble();
        cmdVR->setText("Vr KIT: " + vb::Format(soma, "Currency"));
        LeKits();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        return;
    }
    QApplication::restoreOverrideCursor();
}

void frmCadProdutoKit::DBGrid2_DblClick()
{
    const int r = DBGrid2->linhaAtual();
    if (r < 0 || picker_)
        return;
    if (dlg::MsgBox("Confirma a exclusão do item selecionado?",
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "Atenção") != dlg::vbYes)
        return;
    try {
        db_->Execute("delete from produtoskit where rowid = ?", {DBGrid2->chave(r)});
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
    RecalculaKit();
}

void frmCadProdutoKit::Command5_Click()
{
    Command5->setEnabled(false);
    Command6->setEnabled(false);
    if (dlg::MsgBox("Confirma a exclusão do KIT -> " + txtIdKit->text() + " " + txtNmKit->text(),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "Atenção") != dlg::vbYes)
        return;
    try {
        db_->Execute("delete from produtoskit where idkit = ?", {txtIdKit->text()});
        txtIdKit->clear();
        txtNmKit->clear();
        LeItens();
        LeKits();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        return;
    }
    dlg::MsgBox("Excluído com sucesso!", dlg::vbInformation, "Atenção");
}

void frmCadProdutoKit::Command6_Click()
{
    Command5->setEnabled(false);
    Command6->setEnabled(false);
    if (dlg::MsgBox("Confirma a atualização dos valores unitário do itens que compõe o Kit?",
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "Atenção") != dlg::vbYes)
        return;
    try {
        LeItens();
        struct Item { QVariant rid; QString cdpro, dspro; };
        std::vector<Item> itens;
        for (Data3.Bof() && Data3.Eof() ? void() : Data3.MoveFirst(); !Data3.Eof(); Data3.MoveNext())
            itens.push_back({Data3["rid"].value(), Data3["cdpro"].toString(), Data3["dspro"].toString()});
        for (const Item& it : itens) {
            auto p = db_->OpenRecordset("select venda from produtos where cdbarra = ?", {it.cdpro});
            if (p.Eof()) {
                dlg::MsgBox("--- ERRO --- PRODUTO NÃO ENCONTRADO -> " + it.cdpro + " " + it.dspro,
                            dlg::vbInformation, "Atenção");
                continue;
            }
            db_->Execute("update produtoskit set valor = ? where rowid = ?", {p["venda"].value(), it.rid});
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
    RecalculaKit();
}
