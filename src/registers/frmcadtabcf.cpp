#include "registers/frmcadtabcf.h"

#include "platform/dialogs.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmcadtabcf::frmcadtabcf(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Tabela Classificação Fiscal - Manutenção | * = preenchimento obrigatório"));
    txtcf = new QLineEdit(this);
    txtcf->setMaxLength(2);
    txtnrcf = new QLineEdit(this);
    txtnrcf->setMaxLength(15);
    txtdscf = new QLineEdit(this);
    txtdscf->setMaxLength(50);
    Command1 = new QPushButton(QStringLiteral("Salvar"), this);
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->defineColunas({{"cf", "Cód."}, {"nrcf", "C.F."}, {"dscf", "Descrição"}});

    auto* campos = new QGridLayout;
    fiscal::PoeCampo(campos, 0, 0, QStringLiteral("Cód. *"), txtcf);
    fiscal::PoeCampo(campos, 0, 1, QStringLiteral("C.F. *"), txtnrcf);
    fiscal::PoeCampo(campos, 0, 2, QStringLiteral("Descrição *"), txtdscf);
    campos->addWidget(Command1, 1, 3);
    campos->setColumnStretch(2, 1);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(DBGrid1, 1);
    resize(760, 480);

    setTabOrder(txtcf, txtnrcf);
    setTabOrder(txtnrcf, txtdscf);
    setTabOrder(txtdscf, Command1);
    setTabOrder(Command1, DBGrid1);

    setEnterAsTab();
    setEscCloses();
    setUpperCaseAll();
    markFocusAll();

    onChange(txtcf, [this] { txtcf_Change(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmcadtabcf::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        Data1 = db_->OpenRecordset(QStringLiteral("select * from tabcf order by cf"));
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmcadtabcf::txtcf_Change()
{
    bool achou = false;
    try {
        Data1.FindFirst(QStringLiteral("cf = ?"), {txtcf->text()});
        achou = !Data1.NoMatch();
        if (achou) {
            // A value that was never written shows as an empty box.
            txtnrcf->setText(Data1[QStringLiteral("nrcf")].toString());
            txtdscf->setText(Data1[QStringLiteral("dscf")].toString());
            const int r = DBGrid1->linhaCom(QStringLiteral("cf"), Data1[QStringLiteral("cf")].toString());
            if (r >= 0)
                DBGrid1->setCurrentCell(r, 0);
        }
    } catch (const std::exception&) {
        achou = false;
    }
    if (!achou) {
        txtnrcf->clear();
        txtdscf->clear();
    }
}

void frmcadtabcf::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0)
        return;
    txtcf->setText(DBGrid1->texto(r, QStringLiteral("cf")));
    txtnrcf->setText(DBGrid1->texto(r, QStringLiteral("nrcf")));
    txtdscf->setText(DBGrid1->texto(r, QStringLiteral("dscf")));
    txtcf->setFocus();
}

void frmcadtabcf::Command1_Click()
{
    if (txtcf->text().isEmpty() || txtnrcf->text().isEmpty() || txtdscf->text().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbOKOnly + dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    try {
        Data1.FindFirst(QStringLiteral("cf = ?"), {txtcf->text()});
        if (Data1.NoMatch()) {
            Data1.AddNew();
            Data1[QStringLiteral("cf")] = txtcf->text();
        } else {
            Data1.Edit();
        }
        Data1[QStringLiteral("nrcf")] = txtnrcf->text();
        Data1[QStringLiteral("dscf")] = txtdscf->text();
        Data1.Update();
        Data1.Requery();
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        fiscal::CancelaEMostraErro(Data1, e);
        return;
    }
    txtcf->clear();
    txtdscf->clear();
    txtnrcf->clear();
    txtcf->setFocus();
}
