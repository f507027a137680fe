#include "stock/frmhistprod.h"

#include "output/frmgerapdfp.h"
#include "output/janelas_saida.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "registers/relclientes.h"
#include "reports/relatorio_janela.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "stock/historico_produto.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmhistprod::frmhistprod(QWidget* parent) : Form(parent)
{
    setObjectName("frmhistprod");
    setWindowTitle(QStringLiteral("Histórico do Produto | F5 = Imprimir Tela | F6 = Exporta Excel"));
    // The window's font is the list's: the columns of the lines stay aligned.
    setFont(relatorio::FonteFixa());

    txtfiltro = new QComboBox(this);
    txtfiltro->setObjectName("txtfiltro");
    txtfiltro->setEditable(true);
    txtfiltro->setInsertPolicy(QComboBox::NoInsert);
    txtfiltro->addItems({QStringLiteral("0 - Entradas(MOD 1)"), QStringLiteral("1 - Saídas (NF-e)"),
                         QStringLiteral("2 - Resumo TL.Vendido"), QStringLiteral("3 - Entrada(NF-e)%"),
                         QStringLiteral("4 - NF-e (Tds) CFOP,CST,NCM Detalhado")});
    txtdti = campos::Data(this, "txtdti");
    txtdtf = campos::Data(this, "txtdtf");
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    txtCdPro = campos::Caixa(this, "txtCdPro");
    txtDsPro = campos::Caixa(this, "txtDsPro");
    Command2 = campos::Botao(this, "Command2", QStringLiteral("F10 Produtos"));
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Gerar"));
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setUniformItemSizes(true);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Filtro"), this), 0, 0);
    g->addWidget(txtfiltro, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Período"), this), 1, 0);
    g->addWidget(txtdti, 1, 1);
    g->addWidget(txtdtf, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Produto"), this), 2, 0);
    g->addWidget(txtCdPro, 2, 1);
    g->addWidget(txtDsPro, 2, 2, 1, 2);
    g->addWidget(Command2, 2, 4);
    g->addWidget(Command1, 1, 4);
    g->setColumnStretch(3, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(g);
    raiz->addWidget(List1, 1);
    resize(1000, 640);

    onChange(txtCdPro, [this] { txtCdPro_Change(); });
    connect(txtfiltro, &QComboBox::currentIndexChanged, this, [this] { txtfiltro_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    setEnterAsTab();
    setEscCloses();
}

void frmhistprod::Form_Load()
{
    const QDate hoje = clk::Date();
    txtdti->setDate(hoje);
    txtdtf->setDate(hoje);
    txtfiltro->setCurrentIndex(0);
    txtfiltro_Click();
}

void frmhistprod::Form_KeyDown(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5: e->accept(); ImprimeTela(); break;
    case Qt::Key_F6: e->accept(); ExportaExcel(); break;
    case Qt::Key_F10: e->accept(); Command2_Click(); break;
    default: break;
    }
}

void frmhistprod::txtfiltro_Click()
{
    txtCdPro->setEnabled(!txtfiltro->currentText().startsWith(u'2'));
}

void frmhistprod::txtCdPro_Change()
{
    QString descricao;
    try {
        descricao = histprod::DescricaoDoProduto(*histprod::BancoProdutos(), txtCdPro->text());
    } catch (const db::DbError&) {
        // An unreadable register shows no description, as an unknown code does.
    }
    txtDsPro->setText(descricao);
}

void frmhistprod::Command2_Click()
{
    txtCdPro->setText(janelas::Escolhe(QStringLiteral("frmbuscaproduto")).value_or(QString()));
}

void frmhistprod::Command1_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    List1->clear();
    const auto listagem = histprod::ListagemDoFiltro(txtfiltro->currentText());
    if (!listagem)
        return;
    const histprod::Pedido pedido{txtCdPro->text(), {txtdti->date(), txtdtf->date()}};
    const bool detalhada = *listagem == histprod::Listagem::NfeDetalhada;

    QStringList linhas;
    QString falha;
    setEnabled(false);
    {
        relatorio::Ampulheta ampulheta;
        try {
            auto dados = db::OpenDatabase(settings::CaminhoDados());
            auto produtos = histprod::BancoProdutos();
            linhas = histprod::GeraListagem(*listagem, *dados, *produtos, pedido);
        } catch (const db::DbError& e) {
            falha = e.message();
        }
    }
    setEnabled(true);
    if (!falha.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível gerar a listagem.\r\n") + falha, dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    List1->addItems(linhas);
    if (detalhada)
        dlg::MsgBox(QStringLiteral("OK"));
    else
        dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, QStringLiteral("ATENÇÃO"));
}

namespace {

histprod::Cabecalho CabecalhoDaJanela(const frmhistprod& w)
{
    histprod::Cabecalho cab;
    cab.titulo = relclientes::TituloPrincipal();
    cab.filtro = w.txtfiltro->currentText();
    cab.produto = w.txtCdPro->text();
    cab.descricao = w.txtDsPro->text();
    cab.periodo = {w.txtdti->date(), w.txtdtf->date()};
    cab.impresso = clk::Now();
    return cab;
}

}  // namespace

void frmhistprod::ImprimeTela()
{
    const QStringList linhas = relatorio::Linhas(List1);
    const histprod::Cabecalho cab = CabecalhoDaJanela(*this);
    // The listings are wider than a letter page: the 14 by 11 inch page, third of the list.
    relatorio::EntregaAoAssistente(QStringLiteral("relatorio.txt"), QStringLiteral("relatorio.pdf"),
                                   [&](const QString& c, QString* erro) {
                                       return histprod::EscreveRelatorio(linhas, cab, c, erro);
                                   },
                                   QStringLiteral("ATENÇÃO"), 2);
}

void frmhistprod::ExportaExcel()
{
    const QString planilha = dlg::GetSaveFileName(QString(), QString(), QString(), QStringLiteral("xlsx"));
    if (planilha.trimmed().isEmpty())
        return;
    QString erro;
    if (!gerapdf::GravaPlanilha(histprod::LinhasPlanilha(relatorio::Linhas(List1), CabecalhoDaJanela(*this)),
                                planilha, &erro)) {
        dlg::MsgBox(erro, dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    const int r = dlg::MsgBox(QStringLiteral("ARQUIVO EXPORTADO COM SUCESSO!\r\nDeseja enviar por email?"),
                              dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton2, dlg::kAtencao);
    if (r != dlg::vbYes)
        return;
    const QFileInfo salvo(planilha);
    saida::EntregaEmail entrega;
    entrega.anexos << salvo.absoluteFilePath();
    entrega.pastaArquivos = salvo.absolutePath();
    entrega.padraoArquivos = salvo.fileName();
    saida::AbreEmailCom(QStringLiteral("frmenviaemail"), entrega);
}
