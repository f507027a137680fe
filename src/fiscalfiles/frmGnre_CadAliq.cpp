#include "fiscalfiles/frmGnre_CadAliq.h"

#include "fiscalfiles/gnre.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/gradeproduto.h"
#include "shell/settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dlg;

frmGnre_CadAliq::frmGnre_CadAliq(QWidget* parent) : Form(parent)
{
    setObjectName("frmGnre_CadAliq");
    setWindowTitle(QStringLiteral("GNRE - Aliquotas"));
    setEscCloses(true);

    cboOrig = new QComboBox(this);
    cboOrig->setObjectName("cboOrig");
    txtICM = campos::Caixa(this, "txtICM");
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Salvar"));
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({{"uf", "UF", {}, 40}, {"aliq", "Aliq.", {}, 55}});

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, QStringLiteral("UF"), cboOrig);
    campos::Poe(g, 0, 1, QStringLiteral("ALIQUOTA"), txtICM);
    g->addWidget(Command1, 1, 2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(new QLabel(QStringLiteral("Aliquotas"), this));
    v->addWidget(DBGrid1, 1);
    resize(360, 420);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

frmGnre_CadAliq::~frmGnre_CadAliq() = default;

void frmGnre_CadAliq::Form_Load()
{
    cboOrig->addItems(gnre::Estados());
    cboOrig->setCurrentIndex(-1);
    db_ = db::OpenDatabase(settings::CaminhoDados());
    relista();
}

void frmGnre_CadAliq::relista()
{
    Data1 = db_->OpenRecordset(QStringLiteral("select rowid as rid, * from gnrealiq order by uf"));
    DBGrid1->Preenche(Data1);
}

void frmGnre_CadAliq::Command1_Click()
{
    const QString uf = cboOrig->currentText().trimmed();
    if (uf.isEmpty() || !vb::IsNumeroDigitado(txtICM->text())) {
        MsgBox(QStringLiteral("--- ERRO --- Dados incompletos!"), vbExclamation, kAtencao);
        return;
    }
    // One row per state, kept by the unique key on uf whoever saves at the same time.
    db_->Execute(QStringLiteral("insert into gnrealiq (uf, aliq) values (?, ?) "
                                "on conflict (uf) do update set aliq = excluded.aliq"),
                 {uf, vb::CNumeroDigitado(txtICM->text())});
    relista();
    txtICM->clear();
    cboOrig->setFocus();
}

void frmGnre_CadAliq::DBGrid1_DblClick()
{
    const int linha = DBGrid1->linhaAtual();
    if (linha < 0)
        return;
    if (MsgBox(QStringLiteral("Excluir item selecionado?"), vbYesNo + vbQuestion + vbDefaultButton2, kAtencao) != vbYes)
        return;
    db_->Execute(QStringLiteral("delete from gnrealiq where rowid = ?"), {DBGrid1->chave(linha)});
    relista();
}
