#include "fiscalfiles/frmGNRE_Param.h"

#include "fiscalfiles/gnre.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "shell/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dlg;

frmGNRE_Param::frmGNRE_Param(QWidget* parent) : Form(parent)
{
    setObjectName("frmGNRE_Param");
    setWindowTitle(QStringLiteral("GNRE - Parametros"));

    txtpathnfe = campos::Caixa(this, "txtpathnfe");
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Buscar..."));
    txtpath = campos::Caixa(this, "txtpath");
    Command3 = campos::Botao(this, "Command3", QStringLiteral("Salvar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Cancelar"));

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, QStringLiteral("Pasta"), txtpathnfe);
    g->addWidget(Command1, 1, 1);
    campos::Poe(g, 1, 0, QStringLiteral("URL"), txtpath, 2);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Command3);
    botoes->addWidget(Command2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(botoes);
    resize(560, 160);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void frmGNRE_Param::Form_Load()
{
    if (const auto p = gnre::LeParametros()) {
        txtpathnfe->setText(p->pasta);
        txtpath->setText(p->url);
    }
}

void frmGNRE_Param::Command1_Click()
{
    const QString arquivo = GetOpenFileName(QStringLiteral("Caminho da base de dados do sistema de retaguarda"));
    if (arquivo.isEmpty())
        return;
    // The folder that holds the chosen file, without its closing separator.
    QString pasta = fs::FromWindowsPath(arquivo);
    pasta = pasta.left(pasta.lastIndexOf(u'/'));
    txtpathnfe->setText(pasta.isEmpty() ? QStringLiteral("/") : pasta);
}

void frmGNRE_Param::Command2_Click() { Unload(); }

void frmGNRE_Param::Command3_Click()
{
    if (MsgBox(QStringLiteral("Confirma os dados?"), vbYesNo + vbQuestion + vbDefaultButton2, kAtencao) != vbYes)
        return;
    const QString pasta = txtpathnfe->text().trimmed();
    const QString folder = settings::AsFolder(pasta);
    if (pasta.isEmpty() || (!fs::FolderExists(folder) && !fs::CreateFolder(folder))) {
        MsgBox(QStringLiteral("--- ERRO --- NÃO FOI POSSÍVEL CRIAR A PASTA: ") + pasta, vbCritical, kAtencao);
        return;
    }
    if (!gnre::GravaParametros(pasta, txtpath->text())) {
        MsgBox(QStringLiteral("--- ERRO --- NÃO FOI POSSÍVEL GRAVAR O ARQUIVO GNREpath.txt!"), vbCritical, kAtencao);
        return;
    }
    Unload();
}
