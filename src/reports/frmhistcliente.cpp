#include "reports/frmhistcliente.h"

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "registers/relclientes.h"
#include "reports/historico_cliente.h"
#include "reports/relatorio_janela.h"
#include "shell/janelas.h"
#include "shell/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmhistcliente::frmhistcliente(QWidget* parent) : Form(parent)
{
    setObjectName("frmhistcliente");
    setWindowTitle(QStringLiteral("Histórico de NF do cliente"));
    const QFont fixa = relatorio::FonteFixa();

    txtCdCli = campos::Caixa(this, "txtCdCli");
    txtNmCli = campos::Caixa(this, "txtNmCli");
    Command3 = campos::Botao(this, "Command3", QStringLiteral("F2 Clientes"));
    txtdti = campos::Data(this, "txtdti");
    txtdtf = campos::Data(this, "txtdtf");
    // The period's boxes share one caption; a refusal names each by these.
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    for (QDateEdit* d : {txtdti, txtdtf})
        d->setFont(fixa);
    txtipo = new QComboBox(this);
    txtipo->setObjectName("txtipo");
    txtipo->addItems({QStringLiteral("0 - Resumido Geral"), QStringLiteral("1 - Resumido Somente Venda"),
                      QStringLiteral("2 - Detalhado Geral"), QStringLiteral("3 - Detalhado Somente Venda"),
                      QStringLiteral("4 - Resumido Bonificação"), QStringLiteral("5 - Detalhado Bonificação")});
    txtop = new QComboBox(this);
    txtop->setObjectName("txtop");
    txtop->addItems({QStringLiteral("0 - Saída"), QStringLiteral("1 - Entrada")});
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Gerar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Imprimir"));
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setUniformItemSizes(true);
    Frame1 = new QGroupBox(QStringLiteral("Aguarde...."), this);
    Frame1->setObjectName("Frame1");
    Label4 = new QLabel(Frame1);
    Label4->setObjectName("Label4");
    (new QVBoxLayout(Frame1))->addWidget(Label4);
    for (QWidget* w : std::initializer_list<QWidget*>{txtCdCli, txtNmCli, txtipo, txtop, List1, Label4})
        w->setFont(fixa);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Cliente"), this), 0, 0);
    g->addWidget(txtCdCli, 0, 1);
    g->addWidget(txtNmCli, 0, 2, 1, 2);
    g->addWidget(Command3, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Período"), this), 1, 0);
    g->addWidget(txtdti, 1, 1);
    g->addWidget(txtdtf, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Tipo do Relatório"), this), 2, 0);
    g->addWidget(txtipo, 2, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Operação"), this), 3, 0);
    g->addWidget(txtop, 3, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(g);
    raiz->addLayout(botoes);
    raiz->addWidget(Frame1);
    raiz->addWidget(List1, 1);
    resize(900, 600);

    onChange(txtCdCli, [this] { txtCdCli_Change(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    setEnterAsTab();
    setEscCloses();
}

void frmhistcliente::Form_Load()
{
    const QDate hoje = clk::Date();
    txtdti->setDate(hoje);
    txtdtf->setDate(hoje);
    txtipo->setCurrentIndex(0);
    txtop->setCurrentIndex(0);
    Frame1->setVisible(false);
}

void frmhistcliente::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        e->accept();
        Command3_Click();
    }
}

void frmhistcliente::txtCdCli_Change()
{
    QString nome;
    try {
        nome = histcli::NomeDoCliente(*db::OpenDatabase(settings::CaminhoDados()), txtCdCli->text());
    } catch (const db::DbError&) {
        // The name stays empty, which the run refuses.
    }
    txtNmCli->setText(nome);
}

void frmhistcliente::Command3_Click()
{
    txtCdCli->setText(janelas::Escolhe(QStringLiteral("frmbuscacli")).value_or(QString()));
    txtCdCli->setFocus();
}

void frmhistcliente::Command1_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    List1->clear();
    if (const QString recusa = histcli::CodigoRecusado(txtCdCli->text());
        !txtCdCli->text().trimmed().isEmpty() && !recusa.isEmpty()) {
        dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
        txtCdCli->setFocus();
        return;
    }
    if (txtNmCli->text().trimmed().isEmpty() || !txtdti->date().isValid() || !txtdtf->date().isValid()) {
        dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    histcli::Pedido pedido;
    const QString tipo = txtipo->currentText();
    if (tipo.isEmpty() || !histcli::TipoDoCodigo(tipo.at(0), &pedido.tipo))
        return;
    pedido.codigo = txtCdCli->text();
    pedido.periodo = {txtdti->date(), txtdtf->date()};
    pedido.operacao = txtop->currentText().isEmpty() ? QChar(u'0') : txtop->currentText().at(0);

    // A second run must not start inside the event turns that this one gives.
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Frame1->setVisible(true);
    QStringList linhas;
    bool ok = true;
    try {
        linhas = histcli::Listagem(*db::OpenDatabase(settings::CaminhoDados()), pedido, [this](const QString& t) {
            Label4->setText(t);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const db::DbError& e) {
        ok = false;
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível ler as notas fiscais.\r\n") + e.message(),
                    dlg::vbExclamation, dlg::kAtencao);
    }
    Frame1->setVisible(false);
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    if (!ok)
        return;
    List1->addItems(linhas);
    dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, dlg::kAtencao);
    List1->setFocus();
}

void frmhistcliente::Command2_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    const QStringList linhas = relatorio::Linhas(List1);
    histcli::CabecalhoCliente cab;
    cab.titulo = relclientes::TituloPrincipal();
    cab.codigo = txtCdCli->text();
    cab.nome = txtNmCli->text();
    cab.periodo = {txtdti->date(), txtdtf->date()};
    cab.tipo = txtipo->currentText();
    cab.operacao = txtop->currentText();
    cab.impresso = clk::Now();
    relatorio::EntregaAoAssistente(QStringLiteral("relatorio.txt"), QStringLiteral("relatorio.pdf"),
                                   [&](const QString& c, QString* erro) {
                                       return histcli::EscreveRelatorio(linhas, cab, c, erro);
                                   },
                                   dlg::kAtencao);
}
