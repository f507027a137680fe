#include "reports/frmHistoricoNfeDsPro.h"
#include "reports/historico_cliente.h"

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "registers/gradeproduto.h"
#include "reports/gerenciador_nfe.h"
#include "reports/historico_diversos.h"
#include "reports/relatorio_janela.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmHistoricoNfeDsPro::frmHistoricoNfeDsPro(QWidget* parent) : Form(parent)
{
    setObjectName("frmHistoricoNfeDsPro");
    setWindowTitle(QStringLiteral("Histórico de NFe por Descrição do Produto"));
    txtCdCli = campos::Caixa(this, "txtCdCli");
    Text2 = campos::Caixa(this, "Text2");
    Command3 = campos::Botao(this, "Command3", QStringLiteral("Pesquisar"));
    txtdti = campos::Data(this, "txtdti");
    txtdtf = campos::Data(this, "txtdtf");
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    txtCh1 = campos::Caixa(this, "txtCh1");
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Processar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Imprimir"));
    cmdST = campos::Botao(this, "cmdST", QStringLiteral("AGUARDE!"));
    DBGrid2 = new QTableWidget(0, 1, this);
    DBGrid2->setObjectName("DBGrid2");
    DBGrid2->setHorizontalHeaderLabels({QStringLiteral("CHAVE DE ACESSO")});
    DBGrid2->horizontalHeader()->setStretchLastSection(true);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({
        {"dte", QStringLiteral("EMISSÃO")},
        {"serie", "SERIE No"},
        {"nfnr", "NFe No"},
        {"dspro", QStringLiteral("DESCRIÇÃO")},
    });

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Destinatário"), this), 0, 0);
    g->addWidget(txtCdCli, 0, 1);
    g->addWidget(Text2, 0, 2, 1, 2);
    g->addWidget(Command3, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Período"), this), 1, 0);
    g->addWidget(txtdti, 1, 1);
    g->addWidget(txtdtf, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Palavra chave 1"), this), 2, 0);
    g->addWidget(txtCh1, 2, 1, 1, 2);
    g->addWidget(Command1, 2, 3);
    g->addWidget(Command2, 2, 4);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(g);
    raiz->addWidget(cmdST);
    raiz->addWidget(new QLabel(QStringLiteral("CHAVE DE NFs ENCONTRADAS - Duplo Clique Imprime somente a selecionada"),
                               this));
    raiz->addWidget(DBGrid2, 1);
    raiz->addWidget(new QLabel(QStringLiteral("CORPO DA NFe SELECIONADA"), this));
    raiz->addWidget(DBGrid1, 1);
    resize(900, 640);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(DBGrid2, &QTableWidget::currentCellChanged, this, [this](int linha) {
        if (posicao_ >= 0)
            posicao_ = linha < 0 ? DBGrid2->rowCount() : linha;
        DBGrid2_RowColChange();
    });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid2_DblClick(); });
    setEnterAsTab();
    setEscCloses();
}

void frmHistoricoNfeDsPro::Form_Load()
{
    const QDate hoje = clk::Date();
    txtdti->setDate(hoje);
    txtdtf->setDate(hoje);
    cmdST->setVisible(false);
}

void frmHistoricoNfeDsPro::Command3_Click()
{
    Var.NomeClienteBusca.clear();
    txtCdCli->setText(janelas::Escolhe(QStringLiteral("frmbuscacli")).value_or(QString()));
    Text2->setText(Var.NomeClienteBusca);
}

void frmHistoricoNfeDsPro::Command1_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    // An empty code searches every customer's invoices; one given names one customer.
    if (const QString recusa = histcli::CodigoRecusado(txtCdCli->text());
        !txtCdCli->text().trimmed().isEmpty() && !recusa.isEmpty()) {
        dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
        txtCdCli->setFocus();
        return;
    }
    QStringList chaves;
    try {
        relatorio::Ampulheta ampulheta;
        chaves = histdiv::BuscaPorDescricao(*db::OpenDatabase(settings::CaminhoDados()), txtCdCli->text(),
                                            {txtdti->date(), txtdtf->date()}, txtCh1->text());
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível pesquisar as notas fiscais.\r\n") + e.message(),
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    posicao_ = -1;
    DBGrid2->setRowCount(0);
    DBGrid2->setRowCount(int(chaves.size()));
    for (int i = 0; i < chaves.size(); ++i)
        DBGrid2->setItem(i, 0, new QTableWidgetItem(chaves[i]));
    posicao_ = 0;
    if (!chaves.isEmpty())
        DBGrid2->setCurrentCell(0, 0);
    DBGrid2_RowColChange();
    dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, QStringLiteral("ATENÇÃO"));
}

QString frmHistoricoNfeDsPro::ChaveAtual() const
{
    if (posicao_ < 0 || posicao_ >= DBGrid2->rowCount() || !DBGrid2->item(posicao_, 0))
        return {};
    return DBGrid2->item(posicao_, 0)->text();
}

void frmHistoricoNfeDsPro::DBGrid2_RowColChange()
{
    if (posicao_ < 0)
        return;
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        // Past the last key the item list shows nothing.
        db::Recordset rs = posicao_ >= DBGrid2->rowCount()
                               ? banco->OpenRecordset(QStringLiteral("select * from nf_corpo where 0"))
                               : histdiv::ItensDaChave(*banco, ChaveAtual());
        DBGrid1->Preenche(rs);
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbExclamation, dlg::kAtencao);
    }
}

void frmHistoricoNfeDsPro::PedePdf(const QString& chave)
{
    StatusPdf = QStringLiteral("N");
    StatusPdf = histnfe::Gera_PDF(chave);
    QApplication::processEvents();
}

void frmHistoricoNfeDsPro::DBGrid2_DblClick()
{
    // Nothing to print before a search or past the last key.
    if (posicao_ < 0 || posicao_ >= DBGrid2->rowCount())
        return;
    cmdST->raise();
    cmdST->setVisible(true);
    QApplication::processEvents();
    PedePdf(ChaveAtual());
    cmdST->setVisible(false);
    if (StatusPdf == u"S")
        dlg::MsgBox(QStringLiteral("Sucesso!"), dlg::vbInformation, dlg::kAtencao);
}

void frmHistoricoNfeDsPro::Command2_Click()
{
    if (posicao_ < 0)
        return;
    cmdST->raise();
    cmdST->setVisible(true);
    QApplication::processEvents();
    for (;;) {
        if (posicao_ >= DBGrid2->rowCount()) {
            cmdST->setVisible(false);
            dlg::MsgBox(QStringLiteral("Sucesso!"), dlg::vbInformation, dlg::kAtencao);
            return;
        }
        PedePdf(ChaveAtual());
        if (StatusPdf != u"S") {
            // Gera_PDF has said why; the cursor stays on this key.
            cmdST->setVisible(false);
            return;
        }
        if (posicao_ + 1 < DBGrid2->rowCount())
            DBGrid2->setCurrentCell(posicao_ + 1, 0);
        else
            posicao_ = DBGrid2->rowCount();
    }
}
