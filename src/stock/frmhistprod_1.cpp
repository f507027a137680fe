#include "stock/frmhistprod_1.h"

#include "platform/dialogs.h"
#include "registers/gradeproduto.h"
#include "reports/relatorio_janela.h"
#include "shell/settings.h"
#include "stock/precos_cliente.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmhistprod_1::frmhistprod_1(QWidget* parent) : Form(parent)
{
    setObjectName("frmhistprod_1");
    setWindowTitle(QStringLiteral("Histórico do produto"));
    txtCdCli = campos::Caixa(this, "txtCdCli");
    txtNmCli = campos::Caixa(this, "txtNmCli");
    txtCdPro = campos::Caixa(this, "txtCdPro");
    txtDsPro = campos::Caixa(this, "txtDsPro");
    for (QLineEdit* c : {txtCdCli, txtNmCli, txtCdPro, txtDsPro})
        c->setReadOnly(true);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setFont(QFont(QStringLiteral("Arial Narrow")));
    DBGrid1->defineColunas({{"dte", "Data", "Short Date", 16},
                            {"serie", "Serie", {}, 10},
                            {"nfnr", "N.F.No", {}, 16},
                            {"cfop", "CFOP", {}, 12},
                            {"qtde", "Qtde", "######0.0000", 20},
                            {"vrun", "Vr.Unit.", "###########0.0000", 24}});
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Fechar"));

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Cliente"), this), 0, 0);
    g->addWidget(txtCdCli, 0, 1);
    g->addWidget(txtNmCli, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Produto"), this), 1, 0);
    g->addWidget(txtCdPro, 1, 1);
    g->addWidget(txtDsPro, 1, 2);
    g->setColumnStretch(2, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(Command1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(g);
    raiz->addWidget(DBGrid1, 1);
    raiz->addLayout(botoes);
    resize(640, 420);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    setEscCloses();
}

void frmhistprod_1::Form_Load()
{
    // Each opening starts from an empty table, whatever the last one left.
    try {
        precocli::Limpa(*precocli::BancoTrabalho());
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível preparar o histórico do produto.\r\n") + e.message(),
                    dlg::vbExclamation, dlg::kAtencao);
    }
    const precocli::Pedido p = precocli::TomaPedido();
    txtCdCli->setText(p.cdcli);
    txtNmCli->setText(p.nmcli);
    txtCdPro->setText(p.cdpro);
    txtDsPro->setText(p.dspro);
    mostra();
}

void frmhistprod_1::Form_Activate()
{
    relatorio::Ampulheta ampulheta;
    try {
        auto trabalho = precocli::BancoTrabalho();
        precocli::Preenche(*db::OpenDatabase(settings::CaminhoDados()), *trabalho, txtCdCli->text(),
                           txtCdPro->text());
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível ler as notas fiscais do cliente.\r\n") + e.message(),
                    dlg::vbExclamation, dlg::kAtencao);
    }
    mostra();
}

void frmhistprod_1::mostra()
{
    try {
        auto rs = precocli::BancoTrabalho()->OpenRecordset(QStringLiteral("select * from hstprod order by dte desc"));
        DBGrid1->Preenche(rs);
    } catch (const db::DbError&) {
        // The grid stays as it was; the failure was reported where the table is written.
    }
}

void frmhistprod_1::Command1_Click()
{
    Unload();
}
