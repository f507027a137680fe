/*
 * Lets the clerk add and change the rows of msgnf. The text in the code box drives the window: a
 * change there searches Data1 and fills or empties the message box, and a double click in the grid
 * only puts the row's code into that box. The save repeats the search to choose between changing
 * the row found and adding one, then runs the same reset as the new-entry button. That reset reads
 * the query again, so the next search and the grid see the saved row.
 */
#include "registers/frmcadmensagemnf.h"

#include "platform/dialogs.h"
#include "registers/fiscal_comum.h"
#include "shell/settings.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmcadmensagemnf::frmcadmensagemnf(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Mensagem NF -Cadastro - Manutenção"));
    txtcdmsg = new QLineEdit(this);
    txtmsg = new QPlainTextEdit(this);
    txtmsg->setTabChangesFocus(true);
    txtmsg->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Four text lines and 12 pixels more: a font 16 pixels high gives a box of 76.
    txtmsg->setFixedHeight(txtmsg->fontMetrics().height() * 4 + 12);
    fiscal::LimitaTexto(txtmsg, 200);
    Command1 = new QPushButton(QStringLiteral("Salvar"), this);
    Command2 = new QPushButton(QStringLiteral("Novo Cadastro"), this);
    DBGrid1 = new fiscal::GradeFiscal(this);
    DBGrid1->defineColunas({{"cdmsg", "Cód.Msg."}, {"msg", "Mensagem"}});

    auto* campos = new QGridLayout;
    fiscal::PoeCampo(campos, 0, 0, QStringLiteral("Cód.Msg."), txtcdmsg);
    fiscal::PoeCampo(campos, 0, 1, QStringLiteral("Mensagem"), txtmsg);
    campos->setColumnStretch(1, 1);
    campos->addWidget(Command1, 2, 0);
    campos->addWidget(Command2, 2, 1, Qt::AlignRight);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(campos);
    principal->addWidget(DBGrid1, 1);
    resize(760, 500);

    QWidget* ordem[] = {txtcdmsg, txtmsg, Command1, Command2, DBGrid1};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    setEnterAsTab();
    setEscCloses();
    setUpperCaseAll();
    markFocusAll();

    onChange(txtcdmsg, [this] { txtcdmsg_Change(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmcadmensagemnf::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        Data1 = db_->OpenRecordset(QStringLiteral("select * from msgnf order by cdmsg"));
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmcadmensagemnf::Form_KeyDown(QKeyEvent* e)
{
    fiscal::EnterNaCaixa(txtmsg, e);
}

void frmcadmensagemnf::txtcdmsg_Change()
{
    // A search that throws counts as not found: the message box is emptied with no dialog, since
    // this runs at each change of the code.
    try {
        const auto c = fiscal::CriterioLike(QStringLiteral("cdmsg"), txtcdmsg->text());
        Data1.FindFirst(c.sql, c.params);
        if (!Data1.NoMatch()) {
            // The box works with bare LF; Command1_Click puts the CR LF back, so a text stored
            // with CR LF keeps its line ends through a load and a save.
            txtmsg->setPlainText(Data1[QStringLiteral("msg")].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            return;
        }
    } catch (const std::exception&) {
    }
    txtmsg->clear();
}

void frmcadmensagemnf::DBGrid1_DblClick()
{
    const int r = DBGrid1->currentRow();
    if (r < 0)
        return;
    txtcdmsg->setText(DBGrid1->texto(r, QStringLiteral("cdmsg")));
    txtcdmsg->setFocus();
}

void frmcadmensagemnf::Command1_Click()
{
    if (txtmsg->toPlainText().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbOKOnly + dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    try {
        const auto c = fiscal::CriterioLike(QStringLiteral("cdmsg"), txtcdmsg->text());
        Data1.FindFirst(c.sql, c.params);
        // The typed code only selects the row. A code that matches none leads to a new row, into
        // which msg alone is written.
        if (Data1.NoMatch())
            Data1.AddNew();
        else
            Data1.Edit();
        // Stored with the CR LF line ends the invoice message carries.
        Data1[QStringLiteral("msg")] = txtmsg->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
        Data1.Update();
    } catch (const std::exception& e) {
        fiscal::CancelaEMostraErro(Data1, e);
        return;
    }
    Command2_Click();
}

void frmcadmensagemnf::Command2_Click()
{
    // Clearing the code fires txtcdmsg_Change, which may load a message, so the message box is
    // cleared after it.
    txtcdmsg->clear();
    txtmsg->clear();
    try {
        Data1.Requery();
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    txtcdmsg->setFocus();
}
