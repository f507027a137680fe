#include "maintenance/frmconfigupdate.h"

#include "maintenance/atualizacao.h"
#include "platform/dialogs.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmconfigupdate::frmconfigupdate(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmconfigupdate"));
    setWindowTitle(QStringLiteral("Atualização Automática"));
    Label16 = new QLabel(QStringLiteral("Ativar Atualizações Automáticas?"), this);
    Combo6 = new QComboBox(this);
    Combo6->setObjectName(QStringLiteral("Combo6"));
    Combo6->addItems(atualizacao::OpcoesChave);
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Salvar"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label16);
    v->addWidget(Combo6);
    v->addWidget(Command1);
    setEnterAsTab();
    setEscCloses();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmconfigupdate::Form_Load()
{
    Combo6->setCurrentIndex(atualizacao::OpcaoChave(Var.PastaPrograma));
}

void frmconfigupdate::Command1_Click()
{
    if (!atualizacao::GravaChave(Var.PastaPrograma, Combo6->currentIndex())) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível gravar o arquivo nfe_update.txt na pasta do programa."),
                    dlg::vbCritical, QStringLiteral("Atenção"));
        return;
    }
    Unload();
}
