/*
 * Lists the stock rows of another system's database and turns the selected one into the prefilled
 * boxes of a product window. Combo1_Click reads the rows into linhas_ and fills the grid in the
 * same order, so a grid row number is also an index into linhas_; both searches and CopiaLinha
 * depend on that, and sorting the grid alone would break them. This code writes to no database
 * itself: CopiaLinha fills frmcadproduto and shows it.
 */
#include "stock/frmimportaproduto.h"

#include "platform/dialogs.h"
#include "registers/frmcadproduto.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

frmimportaproduto::frmimportaproduto(QWidget* parent) : Form(parent)
{
    setObjectName("frmimportaproduto");
    setWindowTitle(QStringLiteral("Importação - Produtos"));
    setEscCloses(true);

    Label1 = new QLabel(QStringLiteral("Informe o software de origem"), this);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->setEditable(true);
    Combo1->addItems({"0 - Software Quorvelta 1.2", "1 - Software Brastolin 1.0"});
    Combo1->setCurrentIndex(-1);
    Command1 = campos::Botao(this, "Command1", QStringLiteral("F2 = Descrição"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("F3 = Código"));
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->setColumnCount(3);
    DBGrid1->setHorizontalHeaderLabels({"Código", "Descrição", "Un"});
    DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    auto* g = new QGridLayout(this);
    g->addWidget(Label1, 0, 0);
    g->addWidget(Combo1, 1, 0);
    g->addWidget(Command1, 1, 1);
    g->addWidget(Command2, 1, 2);
    g->addWidget(DBGrid1, 2, 0, 1, 3);
    resize(760, 480);
    markFocusAll();

    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { CopiaLinha(); });
}

// Combo1 is editable, so its text can be anything. "1 - ..." gives "1"; a text that begins with
// neither 0 nor 1 gives "", which the callers take as no source chosen.
QString frmimportaproduto::chave() const
{
    const QString c = Combo1->currentText().left(1);
    return c == "0" || c == "1" ? c : QString();
}

void frmimportaproduto::Form_KeyDown(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        e->accept();
        Command1_Click();
        break;
    case Qt::Key_F3:
        e->accept();
        Command2_Click();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter copies a row when the grid has the focus; elsewhere the key is left to its usual
        // handling.
        if (focusWidget() == DBGrid1) {
            e->accept();
            CopiaLinha();
        }
        break;
    default:
        break;
    }
}

void frmimportaproduto::Combo1_Click()
{
    if (chave().isEmpty())
        return;
    try {
        // linhas_ is replaced after the read has succeeded. If it throws, the former rows and the
        // grid stay as they were and still match each other.
        linhas_ = importacao::LeEstoqueIrmao(importacao::BancoDaEscolha(Var.PastaPrograma, chave()));
    } catch (const importacao::FonteInvalida& e) {
        dlg::MsgBox(e.mensagem() + QStringLiteral("\r\n\r\nINFORME AO SUPORTE!"), dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    // Going through 0 rows deletes the former items, which the table owns, and resets the current
    // row.
    DBGrid1->setRowCount(0);
    DBGrid1->setRowCount(int(linhas_.size()));
    for (int i = 0; i < int(linhas_.size()); ++i) {
        DBGrid1->setItem(i, 0, new QTableWidgetItem(linhas_[i].cdpro));
        DBGrid1->setItem(i, 1, new QTableWidgetItem(linhas_[i].dspro));
        DBGrid1->setItem(i, 2, new QTableWidgetItem(linhas_[i].un));
    }
    Posiciona(linhas_.empty() ? -1 : 0);
}

// A negative row moves no selection and just gives the grid the focus, as for an empty list.
void frmimportaproduto::Posiciona(int linha)
{
    if (linha >= 0)
        DBGrid1->setCurrentCell(linha, 1);
    DBGrid1->setFocus();
}

// Relies on linhas_ being ordered by description. With ABA, CAL and DADO, typing "B" or "CA" stops
// at CAL; "Z" finds nothing and leaves the current row where it was. An empty text stops at the
// first row.
void frmimportaproduto::Command1_Click()
{
    if (chave().isEmpty())
        return;
    const QString t = dlg::InputBox(QStringLiteral("Informe a descrição:"));
    // The first description that sorts at or after the typed text, as the list is ordered.
    for (int i = 0; i < int(linhas_.size()); ++i) {
        if (linhas_[i].dspro.compare(t, Qt::CaseInsensitive) >= 0) {
            Posiciona(i);
            return;
        }
    }
    DBGrid1->setFocus();
}

// Needs the whole code, ignoring case, where the description search accepts a beginning. The rows
// are not ordered by code, so they are scanned until one matches.
void frmimportaproduto::Command2_Click()
{
    if (chave().isEmpty())
        return;
    const QString t = dlg::InputBox(QStringLiteral("Digite o código do produto"));
    for (int i = 0; i < int(linhas_.size()); ++i) {
        if (linhas_[i].cdpro.compare(t, Qt::CaseInsensitive) == 0) {
            Posiciona(i);
            return;
        }
    }
    DBGrid1->setFocus();
}

void frmimportaproduto::CopiaLinha()
{
    if (dlg::MsgBox(QStringLiteral("Confirma a importação do produto selecionado?"),
                    dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton2, QStringLiteral("ATENÇÃO"))
        != dlg::vbYes)
        return;
    // Loaded before its boxes are filled, so that whatever the loading puts in them cannot
    // overwrite the copied values.
    frmcadproduto w;
    if (!w.Load())
        return;
    const int i = DBGrid1->currentRow();
    // Without a source or a current row the product window still opens, with its boxes as Load
    // left them.
    if (!chave().isEmpty() && i >= 0 && i < int(linhas_.size())) {
        const importacao::LinhaEstoque& l = linhas_[size_t(i)];
        // The first character of st is skipped and the next two are the CST: "060" gives "60", for
        // which CsosnDaEscolha returns "500".
        const QString cst = l.st.mid(1, 2);
        // The source's cdpro goes into the bar code box; the register's own code box is emptied,
        // as this is a new product.
        w.txtCdPro->setText(QString());
        w.txtcdbarra->setText(l.cdpro.trimmed());
        w.txtDsPro->setText(l.dspro.trimmed());
        w.txtUn->setText(l.un.trimmed());
        w.txtncm->setText(l.cf.trimmed());
        w.txtST->setText(cst);
        w.txtcsosn->setText(importacao::CsosnDaEscolha(cst));
        w.txticms->setText(l.icms.trimmed());
        w.txtrbc->setText("0");
        w.txtiva->setText("0");
        w.txtipi->setText(l.ipi.trimmed());
        w.Combo2->setCurrentIndex(0);
        // The stock row read carries no cost, margin or sale price, so these start at zero for the
        // clerk to complete.
        w.txtcusto->setText("0");
        w.txtmargem->setText("0");
        w.txtvenda->setText("0");
        w.txtQtde->setText(l.qtde.isEmpty() ? QStringLiteral("0") : l.qtde);
        w.txtcstcofins->setText("99");
        w.txtcstpis->setText("99");
        for (QLineEdit* e : {w.txtpFCP, w.txtpGLPp, w.txtpGNi, w.txtpGNn, w.txtVPart})
            e->setText("0");
    }
    dlg::ShowModal(&w);
}
