/*
 * Shows the log of issued prescriptions, for one invoice or for all, and opens the stored PDF of
 * the chosen invoice. Listing reads the log afresh through a connection of its own, a double click
 * on a row enables the reprint button, and reprinting builds the file name from the invoice number
 * in column 0. Nothing is issued or numbered again.
 */
#include "prescriptions/frmRA_RecImpressa.h"

#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "prescriptions/receituario.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmRA_RecImpressa::frmRA_RecImpressa(QWidget* parent) : Form(parent)
{
    setObjectName("frmRA_RecImpressa");
    setWindowTitle("Receitas - Histórico de impressão");
    setEnterAsTab(true);
    setEscCloses(true);
    txtNF = campos::Caixa(this, "txtNF", 6);
    DBGrid1 = new QTableWidget(0, 5, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels({"N.F.", "Receita No", "Artigo", "Data", "Produto"});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->hide();
    Command1 = campos::Botao(this, "Command1", "Listar");
    Command2 = campos::Botao(this, "Command2", "Reimprimir");
    Command2->setEnabled(false);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Informe a Nota ou deixe em branco para ver todas", this));
    v->addWidget(txtNF);
    v->addWidget(Command1);
    v->addWidget(DBGrid1);
    v->addWidget(Command2);
    resize(620, 440);
    markFocusAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

void frmRA_RecImpressa::Command1_Click()
{
    // Emptied before the read, so that after an error the grid does not show the rows of an
    // earlier search.
    DBGrid1->setRowCount(0);
    try {
        auto dados = db::OpenDatabase(settings::CaminhoDados());
        receituario::CriaTabelaHistImpRec(*dados);
        // Prescription numbers are texts: ordered by their value, so that 10 follows 9.
        const bool uma = !txtNF->text().isEmpty();
        // One invoice is listed by prescription number, the whole log by date, then invoice, then
        // number. rowid settles ties, so products under the same number keep a fixed order. The
        // typed invoice number is bound as a parameter, not joined into the SQL.
        auto rs = dados->OpenRecordset(
            uma ? QStringLiteral("select nfnr, nrrec, nrart, dtimp, codmat from histimprec where nfnr = ? "
                                 "order by cast(nrrec as real), rowid")
                : QStringLiteral("select nfnr, nrrec, nrart, dtimp, codmat from histimprec "
                                 "order by dtimp, nfnr, cast(nrrec as real), rowid"),
            uma ? QVariantList{txtNF->text()} : QVariantList{});
        for (; !rs.Eof(); rs.MoveNext()) {
            const int r = DBGrid1->rowCount();
            DBGrid1->insertRow(r);
            // Only the first ten characters, year-month-day, are read, so a time after them does
            // no harm. Text that is not a date is shown as it is stored.
            const QDate d = QDate::fromString(rs["dtimp"].toString().left(10), Qt::ISODate);
            const QStringList v = {rs["nfnr"].toString(), rs["nrrec"].toString(), rs["nrart"].toString(),
                                   d.isValid() ? d.toString("dd/MM/yyyy") : rs["dtimp"].toString(),
                                   rs["codmat"].toString()};
            for (int c = 0; c < v.size(); ++c)
                DBGrid1->setItem(r, c, new QTableWidgetItem(v[c]));
        }
        if (DBGrid1->rowCount() > 0)
            DBGrid1->setCurrentCell(0, 0);
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! O histórico não pôde ser lido.\r\n" + QString::fromUtf8(e.what()), dlg::vbCritical,
                    QStringLiteral("ATENÇÃO"));
    }
}

// Only enables the button. Which invoice is opened depends on the row that is current when the
// button is pressed.
void frmRA_RecImpressa::DBGrid1_DblClick()
{
    if (DBGrid1->currentRow() >= 0)
        Command2->setEnabled(true);
}

// Opens the copy that already exists; it does not print the prescriptions anew.
void frmRA_RecImpressa::Command2_Click()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || !DBGrid1->item(r, 0))
        return;
    const QString nf = DBGrid1->item(r, 0)->text();
    // Invoice 1234 gives Receitas/Rec_1234.pdf under the data folder. There is one file for each
    // invoice, so any of its rows opens the same copy.
    const QString arq = fs::Resolve(Var.PastaDados + "Receitas/Rec_" + nf + ".pdf");
    // A number from the log never names a file outside the printer's folder.
    if (nf.contains('/') || nf.contains('\\') || !QFileInfo::exists(arq)) {
        dlg::MsgBox("A cópia das receitas desta nota não foi encontrada:\r\n" + arq, dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    proc::OpenDocument(arq);
}
