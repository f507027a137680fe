/*
 * Lists the products ordered by their cf flag and, on request, writes "0" over flags other than
 * "1" that are not "0" yet. Form_Load opens the database and fills the grid. Command1_Click runs
 * the single update and then reads the same recordset again, so the grid shows what was stored.
 */
#include "registers/frmntbuscaprod.h"

#include "platform/dialogs.h"
#include "shell/settings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace produtos {

int AtivaProdutos(const db::DatabasePtr& d)
{
    // NULL needs its own test, because trim(NULL) <> '1' is NULL and would not select the row.
    // Rows that already hold exactly '0' are left out, so the returned count is of real changes: '
    // 0' is rewritten to '0', while ' 1' is left as it is.
    return d->Execute("update produtos set cf = '0' where cf is null or "
                      "(trim(cf) <> '1' and cf is not '0')");
}

}  // namespace produtos

frmntbuscaprod::frmntbuscaprod(QWidget* parent) : Form(parent)
{
    setObjectName("frmntbuscaprod");
    setWindowTitle("Modulo de Manutenção da Busca de Produtos");
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({{"cdbarra", "Código"}, {"dspro", "Descrição"}, {"cf", "Ativo/Inativo"}});
    Command1 = new QPushButton("Efetuar Manutenção", this);
    Command2 = new QPushButton("Fechar", this);
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);
    auto* b = new QHBoxLayout;
    b->addWidget(Command1);
    b->addStretch();
    b->addWidget(Command2);
    auto* v = new QVBoxLayout(this);
    v->addWidget(DBGrid1, 1);
    v->addLayout(b);
    resize(760, 520);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmntbuscaprod::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        Data1 = db_->OpenRecordset("select * from produtos order by cf");
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        requestUnloadAfterLoad();
    }
}

void frmntbuscaprod::Command1_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString erro;
    try {
        produtos::AtivaProdutos(db_);
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    // The list is read again even when the update failed. An error here is dropped so that the
    // wait cursor is still restored and the update's own result is the one reported.
    try {
        Data1.Requery();
        DBGrid1->Preenche(Data1);
    } catch (const std::exception&) {
    }
    QApplication::restoreOverrideCursor();
    if (!erro.isEmpty()) {
        dlg::MsgBox("Erro! Os produtos não foram atualizados.\r\n" + erro, dlg::vbCritical, "Atenção");
        return;
    }
    dlg::MsgBox("Concluído!", dlg::vbInformation, "Atenção");
}

void frmntbuscaprod::Command2_Click()
{
    Unload();
}
