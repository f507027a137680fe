#include "prescriptions/frmRA_TabPreco.h"

#include "output/frmgerapdfp.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "prescriptions/receituario.h"
#include "prescriptions/tabela_preco.h"
#include "registers/relclientes.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmRA_TabPreco::frmRA_TabPreco(QWidget* parent) : Form(parent)
{
    setObjectName("frmRA_TabPreco");
    setWindowTitle("Tabela de Preço de Produtos Com Receita");
    setEscCloses(true);
    const QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    l_Tit = new QLabel(this);
    l_Tit->setObjectName("l_Tit");
    l_Tit->setFont(fixa);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(fixa);
    Command1 = campos::Botao(this, "Command1", "Sair");
    Command2 = campos::Botao(this, "Command2", "Imprimir");
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(Command2);
    b->addWidget(Command1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(l_Tit);
    v->addWidget(List1);
    v->addLayout(b);
    resize(760, 480);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmRA_TabPreco::Form_Load()
{
    l_Tit->setText(receituario::TituloTabelaPreco());
    try {
        auto dados = db::OpenDatabase(settings::CaminhoDados());
        receituario::CriaTabelaReceitas(*dados);
        List1->addItems(receituario::LinhasTabelaPreco(*dados));
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! A tabela de preço não pôde ser lida.\r\n" + QString::fromUtf8(e.what()), dlg::vbCritical,
                    QStringLiteral("ATENÇÃO"));
    }
}

void frmRA_TabPreco::Command1_Click() { Unload(); }

void frmRA_TabPreco::Command2_Click()
{
    const QDateTime agora = clk::Now();
    const QString base = Var.PastaPrograma + "TabelaRA_" + agora.toString(QStringLiteral("yyyyMMddHHmmss"));
    QStringList linhas;
    for (int i = 0; i < List1->count(); ++i)
        linhas << List1->item(i)->text();
    Var.CaminhoArquivo = base + ".txt";
    Var.CaminhoArquivoSaida = base + ".pdf";
    if (!text::WriteAllLines(Var.CaminhoArquivo,
                             receituario::RelatorioTabelaPreco(linhas, relclientes::TituloPrincipal(), agora))) {
        dlg::MsgBox("Não foi possível gravar o arquivo " + Var.CaminhoArquivo, dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    gerapdf::MostraAssistente(2, 5);  // 14" x 11", 20 pt
}
