#include "shell/frmmsg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmmsg::frmmsg(QWidget* parent) : Form(parent)
{
    setObjectName("frmmsg");
    setWindowTitle("Mensagem");
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    QFont f = Label1->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    Label1->setFont(f);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label2->setTextFormat(Qt::PlainText);
    Label2->setWordWrap(true);
    Label2->setMinimumWidth(380);
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cmdOk = new QPushButton("OK", this);
    cmdOk->setObjectName("cmdOk");
    cmdOk->setDefault(true);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdOk);
    botoes->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Label2, 1);
    v->addLayout(botoes);

    setEscCloses(true);
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
}

void frmmsg::setVisible(bool visible)
{
    if (visible) {
        for (QLabel* l : {Label1, Label2})
            if (l->text().contains(u'\r'))
                l->setText(QString(l->text()).replace("\r\n", "\n").replace(u'\r', u'\n'));
        cmdOk->setFocus();
    }
    Form::setVisible(visible);
}

void frmmsg::cmdOk_Click()
{
    done(Accepted);
}
