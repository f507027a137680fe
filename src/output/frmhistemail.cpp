#include "output/frmhistemail.h"

#include "platform/aplicacao.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "shell/settings.h"

#include <QDate>
#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>

frmhistemail::frmhistemail(QWidget* parent) : Form(parent)
{
    setObjectName("frmhistemail");
    setWindowTitle(QStringLiteral("Histórico de envio de email por nota fiscal"));
    auto* l = new QVBoxLayout(this);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    List1->setMaximumHeight(90);
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setVisible(false);
    DBGrid1 = new QTableWidget(0, 3, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Dia"), QStringLiteral("Horario"), QStringLiteral("email")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(List1);
    l->addWidget(DBGrid1, 1);
    resize(560, 360);
    setEscCloses();
}

bool frmhistemail::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        // A log that cannot be read (the data folder gone) is said once: the activation that
        // follows the closing of that message does not read it again.
        if (falhou_) {
            falhou_ = false;
        } else {
            try {
                Consulta();
            } catch (const std::exception& ex) {
                DBGrid1->setRowCount(0);
                falhou_ = true;
                dlg::MsgBox(aplicacao::TextoDaFalha(ex), dlg::vbCritical, dlg::kAtencao);
            }
        }
    }
    return Form::event(e);
}

void frmhistemail::Consulta()
{
    DBGrid1->setRowCount(0);
    db::DatabasePtr banco = db::OpenDatabase(settings::CaminhoDados());
    auto rs = banco->OpenRecordset(
        QStringLiteral("select * from envio_email where chave = ? order by dt, hr"), {Text1->text()});
    for (; !rs.Eof(); rs.MoveNext()) {
        const int r = DBGrid1->rowCount();
        DBGrid1->insertRow(r);
        const QDate d = QDate::fromString(rs["dt"].toString(), Qt::ISODate);
        DBGrid1->setItem(r, 0, new QTableWidgetItem(d.isValid() ? d.toString("dd/MM/yyyy") : rs["dt"].toString()));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(rs["hr"].toString()));
        DBGrid1->setItem(r, 2, new QTableWidgetItem(rs["Para"].toString()));
    }
}
