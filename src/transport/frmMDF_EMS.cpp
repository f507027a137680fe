#include "transport/frmMDF_EMS.h"

#include "invoice/controle_dados.h"
#include "platform/dialogs.h"
#include "registers/fiscal_comum.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "transport/manifesto.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

frmMDF_EMS::frmMDF_EMS(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmMDF_EMS"));
    setWindowTitle(QStringLiteral("MDF-e"));
    Command1 = new QPushButton(QStringLiteral("F1 Novo MDFe"), this);
    Command2 = new QPushButton(QStringLiteral("F2 Outros Serviço"), this);
    Command6 = new QPushButton(QStringLiteral("ESC Sair"), this);
    auto* quadro = new QGroupBox(QStringLiteral("MDF-e emitidos"), this);
    DBGrid1 = new produtos::GradeLista(quadro);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"dte", "Emissão", "dd/mm/yyyy", 18},
                            {"hre", "HR EMS", {}, 14},
                            {"serie", "Serie", {}, 10},
                            {"ctenr", "MDFe No", {}, 18},
                            {"nmusu", "Usuário", {}, 26},
                            {"ok", "Situação", {}, 12}});
    auto* lq = new QVBoxLayout(quadro);
    lq->addWidget(DBGrid1);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command6})
        botoes->addWidget(b);
    botoes->addStretch(1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(botoes);
    raiz->addWidget(quadro, 1);
    resize(760, 460);

    setEscCloses(true);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { DBGrid1_DblClick(); });
}

frmMDF_EMS::~frmMDF_EMS() = default;

void frmMDF_EMS::Form_Load() { Atualiza(); }

void frmMDF_EMS::Form_Activate() { Atualiza(); }

void frmMDF_EMS::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        e->accept();
        Command1_Click();
    } else if (e->key() == Qt::Key_F2) {
        e->accept();
        Command2_Click();
    }
}

void frmMDF_EMS::Atualiza()
{
    try {
        // A manifest authorised after its issue's wait was given up leaves the queue.
        mdfe::RegistraManifestosAutorizados(*saida::BancoDados());
        Data2 = saida::BancoDados()->OpenRecordset(
            QStringLiteral("select * from MdfCtrl where ") + mdfe::CondicaoNumeroAEmitir() +
            QStringLiteral(" order by dte desc"));
        DBGrid1->Preenche(Data2);
    } catch (const db::DbError& e) {
        DBGrid1->setRowCount(0);
        fiscal::MostraErro(e);
    }
}

void frmMDF_EMS::Command1_Click()
{
    if (dlg::MsgBox(QStringLiteral("CONFIRMA A EMISSÃO?"), dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton1,
                    dlg::kAtencao) != dlg::vbYes)
        return;
    Var.NovoManifesto = QStringLiteral("S");
    Var.EmissaoSolicitada = QStringLiteral("N");
    janelas::Abre(QStringLiteral("frmMDF_EMSS"));
    Atualiza();
}

void frmMDF_EMS::Command2_Click()
{
    janelas::Abre(QStringLiteral("frmMDF_Reimp"));
    Atualiza();
}

void frmMDF_EMS::Command6_Click() { Unload(); }

void frmMDF_EMS::DBGrid1_DblClick()
{
    const int l = DBGrid1->linhaAtual();
    if (l < 0 || l >= DBGrid1->rowCount())
        return;
    Var.EmissaoSolicitada = QStringLiteral("N");
    Var.NovoManifesto = QStringLiteral("N");
    // The entry window takes the pair from the hand-over values when it loads.
    Var.SerieDocumento = DBGrid1->valor(l, QStringLiteral("serie")).toString();
    Var.NumeroDocumento = DBGrid1->valor(l, QStringLiteral("ctenr")).toString();
    janelas::Abre(QStringLiteral("frmMDF_EMSS"));
    Atualiza();
}
