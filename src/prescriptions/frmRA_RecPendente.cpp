#include "prescriptions/frmRA_RecPendente.h"

#include "output/frmgerapdfp.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "prescriptions/receitas_pendentes.h"
#include "prescriptions/receituario.h"
#include "registers/relclientes.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmRA_RecPendente::frmRA_RecPendente(QWidget* parent) : Form(parent)
{
    setObjectName("frmRA_RecPendente");
    setWindowTitle("Listagem de Receitas Pendentes de Ser Impressa");
    setEnterAsTab(true);
    setEscCloses(true);
    txtmodelo = campos::Caixa(this, "txtmodelo", 2);
    txtSerie = campos::Caixa(this, "txtSerie", 3);
    txtnrnf = campos::Caixa(this, "txtnrnf", 10);
    Command1 = campos::Botao(this, "Command1", "Consultar");
    Command2 = campos::Botao(this, "Command2", "Imprimir");
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, "Modelo", txtmodelo);
    campos::Poe(g, 0, 1, "Serie", txtSerie);
    campos::Poe(g, 0, 2, "No NF", txtnrnf);
    g->addWidget(Command1, 1, 3);
    g->addWidget(Command2, 1, 4);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Informe No NF ou deixa em branco para todas", this));
    v->addLayout(g);
    v->addWidget(List1);
    resize(760, 480);
    markFocusAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmRA_RecPendente::Form_Load() { txtmodelo->setText("55"); }

void frmRA_RecPendente::Command1_Click()
{
    List1->clear();
    List1->addItem(receituario::CabecalhoPendentes());
    List1->addItem(QString(80, u'='));
    try {
        auto dados = db::OpenDatabase(settings::CaminhoDados());
        receituario::CriaTabelaReceitas(*dados);
        receituario::CriaTabelaHistImpRec(*dados);
        const auto r = receituario::ListaPendentes(*dados, {txtmodelo->text(), txtSerie->text(), txtnrnf->text()},
                                                   [] { QApplication::processEvents(); });
        List1->addItems(r.linhas);
        for (int i = 0; i < r.impressos; ++i)
            dlg::Beep();
    } catch (const std::exception& e) {
        dlg::MsgBox("Erro! As notas deste modelo não puderam ser lidas.\r\n" + QString::fromUtf8(e.what()),
                    dlg::vbCritical, QStringLiteral("Atenção"));
        return;
    }
    dlg::MsgBox("Concluído!", dlg::vbInformation, QStringLiteral("Atenção"));
}

void frmRA_RecPendente::Command2_Click()
{
    Var.CaminhoArquivo = Var.PastaPrograma + "rel.txt";
    Var.CaminhoArquivoSaida = Var.PastaPrograma + "rel.pdf";
    QStringList lista;
    for (int i = 0; i < List1->count(); ++i)
        lista << List1->item(i)->text();
    if (!text::WriteAllLines(Var.CaminhoArquivo,
                             receituario::RelatorioPendentes(lista, relclientes::TituloPrincipal(), clk::Now()))) {
        dlg::MsgBox("Não foi possível gravar o arquivo " + Var.CaminhoArquivo, dlg::vbExclamation,
                    QStringLiteral("Atenção"));
        return;
    }
    gerapdf::MostraAssistente(0);
}
