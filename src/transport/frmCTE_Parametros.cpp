#include "transport/frmCTE_Parametros.h"

#include "platform/dialogs.h"
#include "transport/conhecimento.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

frmCTE_Parametros::frmCTE_Parametros(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmCTE_Parametros"));
    setWindowTitle(QStringLiteral("CT-e - Parametros"));
    txtSerie = campos::Caixa(this, "txtSerie", 3);
    txtRedeAcbr = campos::Caixa(this, "txtRedeAcbr");
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Pesquisar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Salvar"));
    Command3 = campos::Botao(this, "Command3", QStringLiteral("Sair sem Salvar"));
    auto* g = new QGridLayout(this);
    campos::Poe(g, 0, 0, QStringLiteral("Serie do CT-e"), txtSerie);
    campos::Poe(g, 1, 0, QStringLiteral("Caminho do ACBr Gerador do PDF"), txtRedeAcbr, 3);
    g->addWidget(Command1, 3, 3);
    g->addWidget(Command2, 4, 2);
    g->addWidget(Command3, 4, 3);
    resize(560, 200);

    setEscCloses(true);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

frmCTE_Parametros::~frmCTE_Parametros() = default;

void frmCTE_Parametros::Form_Load()
{
    txtSerie->setText(cte::SerieGravada());
    txtRedeAcbr->setText(cte::PastaMonitorGravada());
}

void frmCTE_Parametros::Command1_Click()
{
    txtRedeAcbr->setText(cte::PastaDoArquivo(dlg::GetOpenFileName(QStringLiteral("Caminho do Acbr para Geração do PDF"))));
}

void frmCTE_Parametros::Command2_Click()
{
    if (!cte::SerieAceita(txtSerie->text()) || txtRedeAcbr->text().trimmed().isEmpty()) {
        dlg::MsgBox(QStringLiteral("--- ERRO ---"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton2,
                    dlg::kAtencao) != dlg::vbYes)
        return;
    QString erro;
    if (!cte::GravaParametros(txtSerie->text(), txtRedeAcbr->text(), &erro)) {
        dlg::MsgBox(erro, dlg::vbCritical, dlg::kAtencao);
        return;
    }
    Unload();
}

void frmCTE_Parametros::Command3_Click() { Unload(); }
