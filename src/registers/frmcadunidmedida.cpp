#include "registers/frmcadunidmedida.h"

#include "platform/dialogs.h"
#include "shell/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace produtos {

bool CriaCadUnidade(const db::DatabasePtr& d)
{
    return d->EnsureSchema("select * from cadunidade",
                           {"CREATE TABLE CadUnidade (un TEXT COLLATE NOCASE, dsun TEXT COLLATE NOCASE)",
                            "CREATE INDEX CadUnidade_un ON CadUnidade (un)"});
}

}  // namespace produtos

frmcadunidmedida::frmcadunidmedida(QWidget* parent) : Form(parent)
{
    setObjectName("frmcadunidmedida");
    setWindowTitle("SPED - Cadastro de Unidades de Medida");
    setEnterAsTab(true);
    setEscCloses(true);
    setUpperCaseAll(true);

    txtUn = new QLineEdit(this);
    txtUn->setObjectName("txtUn");
    txtUn->setMaxLength(6);
    txtDSUn = new QLineEdit(this);
    txtDSUn->setObjectName("txtDSUn");
    txtDSUn->setMaxLength(50);
    Command1 = new QPushButton("Salvar", this);
    Command2 = new QPushButton("Excluir", this);
    Command3 = new QPushButton("Novo", this);
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setAutoDefault(false);
    Command2->setEnabled(false);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({{"un", "UN", {}, 20}, {"dsun", "Descrição", {}, 75}});

    auto* g = new QGridLayout;
    g->addWidget(new QLabel("UN", this), 0, 0);
    g->addWidget(new QLabel("Descrição", this), 0, 1);
    g->addWidget(txtUn, 1, 0);
    g->addWidget(txtDSUn, 1, 1);
    g->setColumnStretch(1, 1);
    auto* b = new QHBoxLayout;
    b->addWidget(Command1);
    b->addWidget(Command2);
    b->addWidget(Command3);
    b->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(b);
    v->addWidget(DBGrid1, 1);
    resize(560, 460);

    QWidget* ordem[] = {txtUn, txtDSUn, Command1, Command2, Command3};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    markFocusAll();
    // What the registers keep reaches the fiscal files, whose fields hold no control character.
    campos::SemControleEmTodas(this);

    onChange(txtUn, [this] { txtUn_Change(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

void frmcadunidmedida::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        produtos::CriaCadUnidade(db_);
        Data1 = db_->OpenRecordset("select * from cadunidade order by un");
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! A tabela de unidades não pôde ser aberta.\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, "Atenção");
        requestUnloadAfterLoad();
    }
}

void frmcadunidmedida::txtUn_Change()
{
    if (!db_)
        return;
    try {
        Data1.FindFirst("un = ?", {txtUn->text()});
        if (!Data1.NoMatch()) {
            txtDSUn->setText(Data1["dsun"].toString());
            Command2->setEnabled(true);
            return;
        }
    } catch (const std::exception&) {
    }
    txtDSUn->clear();
    Command2->setEnabled(false);
}

void frmcadunidmedida::Command1_Click()
{
    // A row without a code would be a unit no product can name.
    if (txtUn->text().trimmed().isEmpty()) {
        dlg::MsgBox("Erro! Informe a unidade!", dlg::vbExclamation, "Atenção");
        txtUn->setFocus();
        return;
    }
    try {
        Data1.Requery();
        Data1.FindFirst("un = ?", {txtUn->text()});
        if (Data1.NoMatch()) {
            Data1.AddNew();
            Data1["un"] = txtUn->text();
        } else {
            Data1.Edit();
        }
        Data1["dsun"] = txtDSUn->text();
        Data1.Update();
    } catch (const std::exception& e) {
        try {
            Data1.CancelUpdate();
        } catch (const std::exception&) {
        }
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        return;
    }
    Command3_Click();
}

void frmcadunidmedida::Command2_Click()
{
    if (dlg::MsgBox("Confirma a exclusão?", dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    "Atenção") == dlg::vbYes) {
        try {
            Data1.FindFirst("un = ?", {txtUn->text()});
            if (!Data1.NoMatch())
                Data1.Delete();
        } catch (const std::exception& e) {
            dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        }
    }
    Command3_Click();
}

void frmcadunidmedida::Command3_Click()
{
    Command2->setEnabled(false);
    txtUn->clear();
    txtDSUn->clear();
    try {
        Data1.Requery();
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
    txtUn->setFocus();
}

void frmcadunidmedida::DBGrid1_DblClick()
{
    const int r = DBGrid1->linhaAtual();
    if (r < 0)
        return;
    txtUn->setText(DBGrid1->valor(r, "un").toString());
    txtUn_Change();
    txtUn->setFocus();
}
