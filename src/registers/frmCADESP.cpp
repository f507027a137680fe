#include "registers/frmCADESP.h"

#include "platform/process.h"
#include "shell/variaveis.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmCADESP::frmCADESP(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("CADESP"));
    WB = new QLabel(this);
    WB->setWordWrap(true);
    WB->setAlignment(Qt::AlignCenter);
    WB->setTextInteractionFlags(Qt::TextBrowserInteraction);
    Command1 = new QPushButton(QStringLiteral("Fechar"), this);
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(WB, 1);
    principal->addWidget(Command1, 0, Qt::AlignRight);
    resize(640, 240);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(WB, &QLabel::linkActivated, this, [this](const QString& link) { Navega(link); });
}

bool frmCADESP::Navega(const QString& endereco)
{
    // A browser window goes to web pages only: nothing else is handed to the desktop.
    return proc::OpenWebPage(endereco);
}

void frmCADESP::Form_Load()
{
    const QString endereco = Var.EnderecoWeb.trimmed();
    const bool aberto = Navega(endereco);
    const QString link = QStringLiteral("<a href=\"%1\">%1</a>").arg(endereco.toHtmlEscaped());
    if (aberto)
        WB->setText(QStringLiteral("A página foi aberta no navegador:<br>%1").arg(link));
    else if (endereco.isEmpty())
        WB->setText(QStringLiteral("Nenhum endereço informado."));
    else
        WB->setText(QStringLiteral("Não foi possível abrir a página no navegador:<br>%1")
                        .arg(endereco.toHtmlEscaped()));
}

void frmCADESP::Command1_Click()
{
    Unload();
}
