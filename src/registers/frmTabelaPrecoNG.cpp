#include "registers/frmTabelaPrecoNG.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/frmbuscaproduto.h"
#include "shell/rotinas.h"
#include "shell/rotinas_sistema.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace produtos {

static void GravaPrecoNGUmaVez(const db::DatabasePtr& d, const QString& codigo, double natural, double gelado)
{
    db::Transaction t(d);
    auto rs = d->OpenRecordset("select * from tabprecong where cdpro = ?", {codigo});
    if (rs.Eof()) {
        rs.AddNew();
        rs["cdpro"] = codigo;
    } else {
        rs.Edit();
    }
    rs["VRg"] = gelado;
    rs["VRn"] = natural;
    rs.Update();
    // The product the product window's list finds first for the code.
    d->Execute("update produtos set venda = ? where cdpro = (select cdpro from produtos where "
               "cdbarra = ? order by dspro limit 1)",
               {natural, codigo});
    t.Commit();
}

void GravaPrecoNG(const db::DatabasePtr& d, const QString& codigo, double natural, double gelado)
{
    // Another workstation's short writes may keep the file a while: tried again whole.
    db::Repete(d, [&] { GravaPrecoNGUmaVez(d, codigo, natural, gelado); });
}

}  // namespace produtos

namespace {
const char* const kSqlLista =
    "SELECT tabprecong.cdpro,produtos.dspro,produtos.un, tabprecong.vrn,tabprecong.vrg from "
    "tabprecong,produtos WHERE tabprecong.cdpro = produtos.cdbarra order by produtos.dspro";
}

frmTabelaPrecoNG::frmTabelaPrecoNG(QWidget* parent) : Form(parent)
{
    setObjectName("frmTabelaPrecoNG");
    setWindowTitle("Tabela de Preço");
    setEnterAsTab(true);
    setEscCloses(true);

    auto campo = [this](const char* nome, bool leitura = false) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        if (leitura) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    txtCdPro = campo("txtCdPro");
    txtCdPro->setMaxLength(13);
    txtDsPro = campo("txtDsPro", true);
    txtUn = campo("txtUn", true);
    txtVN = campo("txtVN");
    txtVG = campo("txtVG");
    Command1 = new QPushButton("Salvar", this);
    Command2 = new QPushButton("F3 Produtos", this);
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({{"cdpro", "Cdpro"},
                            {"dspro", "Produto"},
                            {"un", "UN"},
                            {"vrn", "Valor Natural", "####0.0000"},
                            {"vrg", "Valor Gelado", "####0.0000"}});

    auto* g = new QGridLayout;
    const char* titulos[] = {"Código", "Descrição", "UN", "Valor Natural", "Valor Gelado"};
    for (int i = 0; i < 5; ++i)
        g->addWidget(new QLabel(titulos[i], this), 0, i);
    g->addWidget(txtCdPro, 1, 0);
    g->addWidget(txtDsPro, 1, 1);
    g->addWidget(txtUn, 1, 2);
    g->addWidget(txtVN, 1, 3);
    g->addWidget(txtVG, 1, 4);
    g->addWidget(Command1, 1, 5);
    g->addWidget(Command2, 1, 6);
    g->setColumnStretch(1, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(DBGrid1, 1);
    resize(860, 480);

    QWidget* ordem[] = {txtCdPro, txtVN, txtVG, Command1};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    markFocusAll();

    onLostFocus(txtCdPro, [this] { txtCdPro_LostFocus(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

void frmTabelaPrecoNG::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        Data1 = db_->OpenRecordset(kSqlLista);
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        requestUnloadAfterLoad();
    }
}

void frmTabelaPrecoNG::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F3) {
        e->accept();
        Command2_Click();
    }
}

void frmTabelaPrecoNG::Atualiza()
{
    Data1 = db_->OpenRecordset(kSqlLista);
    DBGrid1->Preenche(Data1);
}

// The natural price is always proposed from the sale price; the chilled one is typed anew.
void frmTabelaPrecoNG::txtCdPro_LostFocus()
{
    try {
        // A box without a code is no product's: the price table gets no row without one.
        auto rs = db_->OpenRecordset("select dspro, un, venda from produtos where ? = 0 and cdbarra = ? order by dspro",
                                     {rotinas::SemChave(txtCdPro->text()) ? 1 : 0, txtCdPro->text()});
        if (!rs.Eof()) {
            txtDsPro->setText(rs["dspro"].toString());
            txtUn->setText(rs["un"].toString());
            txtVN->setText(produtos::TextoValor(rs["venda"].value(), "######0.0000"));
            txtVG->clear();
            return;
        }
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
    txtDsPro->clear();
    txtUn->clear();
    txtVN->clear();
    txtVG->clear();
}

void frmTabelaPrecoNG::Command2_Click()
{
    Var.RetornoBusca = QString();
    {
        frmbuscaproduto w;
        dlg::ShowModal(&w);
    }
    txtCdPro->setText(Var.RetornoBusca.toString());
    txtCdPro->setFocus();
}

void frmTabelaPrecoNG::Command1_Click()
{
    if (txtDsPro->text().trimmed().isEmpty() || !vb::IsNumeroDigitado(txtVN->text()) ||
        !vb::IsNumeroDigitado(txtVG->text())) {
        dlg::MsgBox("Erro! Dados incompletos!", dlg::vbExclamation, "Atenção");
        return;
    }
    try {
        produtos::GravaPrecoNG(db_, txtCdPro->text(), vb::CCur(vb::CNumeroDigitado(txtVN->text())).toDouble(),
                               vb::CCur(vb::CNumeroDigitado(txtVG->text())).toDouble());
        Atualiza();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        return;
    }
    // The natural price is the product's sale price: the terminal shows it too.
    rotinas::AtualizaTabelaPrecoTerminal();
    for (QLineEdit* e : {txtCdPro, txtDsPro, txtUn, txtVN, txtVG})
        e->clear();
    txtCdPro->setFocus();
}

void frmTabelaPrecoNG::DBGrid1_DblClick()
{
    const int r = DBGrid1->linhaAtual();
    if (r < 0)
        return;
    if (dlg::MsgBox("Confirma o cancelamento do item selecionado?",
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "Atenção") == dlg::vbNo)
        return;
    try {
        if (db_->Execute("delete from tabprecong where cdpro = ?", {DBGrid1->valor(r, "cdpro")}) == 0)
            dlg::MsgBox("Erro!", dlg::vbExclamation, "Atenção");
        Atualiza();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
    txtCdPro->setFocus();
}
