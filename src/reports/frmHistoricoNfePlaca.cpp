#include "reports/frmHistoricoNfePlaca.h"

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "registers/relclientes.h"
#include "reports/historico_diversos.h"
#include "reports/relatorio_janela.h"
#include "shell/settings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmHistoricoNfePlaca::frmHistoricoNfePlaca(QWidget* parent) : Form(parent)
{
    setObjectName("frmHistoricoNfePlaca");
    setWindowTitle(QStringLiteral("Histórico de NFe por Placa"));
    const QFont fixa = relatorio::FonteFixa();
    cboVeic = new QComboBox(this);
    cboVeic->setObjectName("cboVeic");
    cboVeic->addItems({QStringLiteral("0 - Veículos"), QStringLiteral("1 - Reboque")});
    txtPlaca = campos::Caixa(this, "txtPlaca");
    txtdti = campos::Data(this, "txtdti");
    txtdtf = campos::Data(this, "txtdtf");
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    Gerar = campos::Botao(this, "Gerar", QStringLiteral("Gear"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Imprimir"));
    lblTit = new QLabel(QStringLiteral("Label5"), this);
    lblTit->setObjectName("lblTit");
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setUniformItemSizes(true);
    for (QWidget* w : std::initializer_list<QWidget*>{cboVeic, lblTit, List1})
        w->setFont(fixa);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Tipo Veículo"), this), 0, 0);
    g->addWidget(cboVeic, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Placa"), this), 0, 2);
    g->addWidget(txtPlaca, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Período"), this), 1, 0);
    g->addWidget(txtdti, 1, 1);
    g->addWidget(txtdtf, 1, 2);
    g->addWidget(Gerar, 1, 3);
    g->addWidget(Command2, 1, 4);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(g);
    raiz->addWidget(lblTit);
    raiz->addWidget(List1, 1);
    resize(900, 600);

    connect(Gerar, &QPushButton::clicked, this, [this] { Gerar_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    setUpperCaseAll();
    setEnterAsTab();
    setEscCloses();
}

void frmHistoricoNfePlaca::Form_Load()
{
    const QDate hoje = clk::Date();
    txtdti->setDate(QDate(hoje.year(), hoje.month(), 1));
    txtdtf->setDate(hoje);
    cboVeic->setCurrentIndex(0);
    lblTit->setText(histdiv::CabecalhoPlaca());
}

void frmHistoricoNfePlaca::Gerar_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    List1->clear();
    const bool reboque = !cboVeic->currentText().startsWith(u'0');
    QStringList linhas;
    try {
        relatorio::Ampulheta ampulheta;
        linhas = histdiv::ListaPlaca(*db::OpenDatabase(settings::CaminhoDados()), reboque, txtPlaca->text(),
                                     {txtdti->date(), txtdtf->date()});
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível ler as notas fiscais.\r\n") + e.message(),
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    List1->addItems(linhas);
    dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, dlg::kAtencao);
}

void frmHistoricoNfePlaca::Command2_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    const QStringList linhas = relatorio::Linhas(List1);
    histdiv::CabecalhoPaginado cab;
    cab.titulo = relclientes::TituloPrincipal();
    cab.filtro = cboVeic->currentText();
    cab.placa = txtPlaca->text();
    cab.periodo = {txtdti->date(), txtdtf->date()};
    cab.impresso = clk::Now();
    relatorio::EntregaAoAssistente(QStringLiteral("HistPlaca.txt"), QStringLiteral("HistPlaca.pdf"),
                                   [&](const QString& c, QString* erro) {
                                       return histdiv::EscreveRelatorioPlaca(linhas, cab, c, erro);
                                   },
                                   dlg::kAtencao);
}
