#include "shell/frmpergunta.h"

#include "platform/dialogs.h"
#include "shell/variaveis.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmPergunta::frmPergunta(QWidget* parent) : Form(parent)
{
    setObjectName("frmPergunta");
    setWindowTitle("Atenção");
    cmdTit = new QLabel(this);
    cmdTit->setObjectName("cmdTit");
    // Questions carry names and texts from the records: never read them as markup.
    cmdTit->setTextFormat(Qt::PlainText);
    cmdTit->setWordWrap(true);
    cmdTit->setAlignment(Qt::AlignCenter);
    cmdTit->setMinimumWidth(360);
    QFont f = cmdTit->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    cmdTit->setFont(f);

    cmdSim = new QPushButton("F10 SIM", this);
    cmdSim->setObjectName("cmdSim");
    cmdNao = new QPushButton("<esc> NÃO", this);
    cmdNao->setObjectName("cmdNao");

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdSim);
    botoes->addWidget(cmdNao);
    botoes->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(cmdTit, 1);
    v->addLayout(botoes);

    connect(cmdSim, &QPushButton::clicked, this, [this] { cmdSim_Click(); });
    connect(cmdNao, &QPushButton::clicked, this, [this] { cmdNao_Click(); });
}

void frmPergunta::Form_Load()
{
    sim_ = false;
    cmdNao->setFocus();
}

void frmPergunta::setVisible(bool visible)
{
    // Callers build their questions with CR LF.
    if (visible && cmdTit->text().contains(u'\r'))
        cmdTit->setText(QString(cmdTit->text()).replace("\r\n", "\n").replace(u'\r', u'\n'));
    Form::setVisible(visible);
}

void frmPergunta::cmdSim_Click()
{
    sim_ = true;
    Var.RespostaPergunta = "S";
    done(Accepted);
}

void frmPergunta::cmdNao_Click()
{
    sim_ = false;
    Var.RespostaPergunta = "N";
    done(Rejected);
}

void frmPergunta::Form_KeyDown(QKeyEvent* e)
{
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return;
    if (e->key() == Qt::Key_F10) {
        e->accept();
        cmdSim_Click();
    } else if (e->key() == Qt::Key_Escape) {
        e->accept();
        cmdNao_Click();
    }
}

void frmPergunta::Form_Unload(bool& cancel)
{
    (void)cancel;
    // Every road out but "SIM" (the close box included) answers no.
    if (!sim_)
        Var.RespostaPergunta = "N";
}

bool Pergunta(const QString& texto)
{
    Var.RespostaPergunta = "N";
    frmPergunta w;
    w.Load();
    w.cmdTit->setText(texto);
    dlg::ShowModal(&w);
    return Var.RespostaPergunta == "S";
}
