#include "invoice/frminfocomplementar.h"

#include "invoice/frmsaida.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

frminfocomplementar::frminfocomplementar(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frminfocomplementar"));
    setWindowTitle(QStringLiteral("Produto - Informações Complementares"));
    auto* v = new QVBoxLayout(this);
    txtnmpro = new QLineEdit(this);
    txtnmpro->setReadOnly(true);
    txtnmpro->setFont(QFont(QStringLiteral("Arial Narrow")));
    Text1 = new QPlainTextEdit(this);
    Text1->setFont(QFont(QStringLiteral("Courier New"), 12));
    Command1 = new QPushButton(QStringLiteral("Confirma"), this);
    Command2 = new QPushButton(QStringLiteral("Voltar"), this);
    v->addWidget(new QLabel(QStringLiteral("Nome do Produto"), this));
    v->addWidget(txtnmpro);
    v->addWidget(new QLabel(QStringLiteral("Informações complementares"), this));
    v->addWidget(Text1, 1);
    auto* h = new QHBoxLayout;
    h->addWidget(Command1);
    h->addStretch(1);
    h->addWidget(Command2);
    v->addLayout(h);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, txtnmpro);
    setTabOrder(txtnmpro, Command2);
    resize(620, 360);
    setEnterAsTab(true);
    setUpperCaseAll(true);
    // The box holds at most 500 characters: what goes beyond is refused.
    connect(Text1, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = Text1->toPlainText();
        if (t.size() > kMaximo) {
            QSignalBlocker b(Text1);
            Text1->setPlainText(t.left(kMaximo));
            Text1->moveCursor(QTextCursor::End);
        }
    });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frminfocomplementar::Form_Load()
{
    Text1->clear();
    if (auto* nota = Forms::find<frmsaida>()) {
        if (!nota->txtDsPro->text().isEmpty())
            txtnmpro->setText(nota->txtDsPro->text());
        else
            txtnmpro->setText(nota->txtdssrv->currentText());
    }
    Text1->setFocus();
}

void frminfocomplementar::Command1_Click()
{
    if (txtnmpro->text().isEmpty() || Text1->toPlainText().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    if (dlg::MsgBox(QStringLiteral("Confirma os dados?"), dlg::vbYesNo + dlg::vbQuestion,
                    QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    Var.InfAdicionalItem = vb::Trim(rotinas::TiraAcentos(Text1->toPlainText()));
    Unload();
}

void frminfocomplementar::Command2_Click()
{
    Var.InfAdicionalItem.clear();
    Unload();
}
