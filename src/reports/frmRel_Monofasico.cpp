#include "reports/frmRel_Monofasico.h"

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "registers/relclientes.h"
#include "reports/historico_diversos.h"
#include "reports/relatorio_janela.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmRel_Monofasico::frmRel_Monofasico(QWidget* parent) : Form(parent)
{
    setObjectName("frmRel_Monofasico");
    setWindowTitle(QStringLiteral("Resumo do Faturamento Monofásico"));
    txtdti = campos::Data(this, "txtdti");
    txtdtf = campos::Data(this, "txtdtf");
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Gerar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Imprimir"));
    lblTit = new QLabel(QStringLiteral("Label2"), this);
    lblTit->setObjectName("lblTit");
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setUniformItemSizes(true);
    lblTit->setFont(relatorio::FonteFixa());
    List1->setFont(relatorio::FonteFixa());

    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Período"), this));
    topo->addWidget(txtdti);
    topo->addWidget(txtdtf);
    topo->addStretch(1);
    topo->addWidget(Command1);
    topo->addWidget(Command2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo);
    raiz->addWidget(lblTit);
    raiz->addWidget(List1, 1);
    resize(900, 600);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    setEscCloses();
}

QString frmRel_Monofasico::ArquivoCupons() const
{
    return fs::Resolve(fs::Join(fs::FromWindowsPath(PastaCupons), QStringLiteral("cfe.mdb")));
}

void frmRel_Monofasico::Form_Load()
{
    const std::optional<QString> pasta = histdiv::PastaCupons(Var.PastaDados);
    UsaCupons = pasta ? QStringLiteral("S") : QStringLiteral("N");
    PastaCupons = pasta.value_or(QString());
    if (pasta && (PastaCupons.isEmpty() || !fs::FileExists(ArquivoCupons()))) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- ARQUIVO NAO ENCONTRADO --> ") + PastaCupons + QStringLiteral("\\cfe.mdb"));
        Command1->setEnabled(false);
        return;
    }
    lblTit->setText(histdiv::CabecalhoMonofasico());
    const QDate hoje = clk::Date();
    txtdti->setDate(QDate(hoje.year(), hoje.month(), 1));
    txtdtf->setDate(hoje);
}

void frmRel_Monofasico::Command1_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    List1->clear();
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    QStringList linhas;
    bool ok = true;
    try {
        relatorio::Ampulheta ampulheta;
        const histnfs::Periodo p{txtdti->date(), txtdtf->date()};
        auto dados = db::OpenDatabase(settings::CaminhoDados());
        // The coupon program's own file: read only, never written.
        db::DatabasePtr cupons = UsaCupons == u"S" ? db::OpenSource(ArquivoCupons()) : nullptr;
        linhas = histdiv::ListaMonofasico(*dados, cupons.get(), p);
    } catch (const db::DbError& e) {
        ok = false;
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível ler as vendas do período.\r\n") + e.message(),
                    dlg::vbExclamation, dlg::kAtencao);
    }
    if (ok) {
        List1->addItems(linhas);
        dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, dlg::kAtencao);
    }
    Command1->setEnabled(true);
    Command2->setEnabled(true);
}

void frmRel_Monofasico::Command2_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    const QStringList linhas = relatorio::Linhas(List1);
    histdiv::CabecalhoPaginado cab;
    cab.titulo = relclientes::TituloPrincipal();
    cab.usuario = Var.UsuarioLogado;
    cab.periodo = {txtdti->date(), txtdtf->date()};
    cab.impresso = clk::Now();
    relatorio::EntregaAoAssistente(histdiv::NomeMonofasico(cab.periodo.inicio, QStringLiteral(".txt")),
                                   histdiv::NomeMonofasico(cab.periodo.inicio, QStringLiteral(".pdf")),
                                   [&](const QString& c, QString* erro) {
                                       return histdiv::EscreveRelatorioMonofasico(linhas, cab, c, erro);
                                   },
                                   dlg::kAtencao);
}
