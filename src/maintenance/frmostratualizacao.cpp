#include "maintenance/frmostratualizacao.h"

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/relclientes.h"
#include "reports/historico_nfs.h"
#include "reports/relatorio_janela.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTituloNovidades = QStringLiteral("Novidades da última atualização");

QString ArquivoLeiame()
{
    return settings::PathIn(Var.PastaPrograma, QStringLiteral("leiame.txt"));
}

}  // namespace

namespace atualizacao {

bool EscreveNovidades(const QString& caminho, const QStringList& notas, const QString& tituloPrincipal,
                      const QDateTime& agora, QString* erro)
{
    const QString regua = histnfs::Regua('=', 80);
    const QStringList cabecalho{
        tituloPrincipal.left(80),
        regua,
        QStringLiteral("Data e Hora da Impressão.:") + vb::Format(QVariant(agora), QStringLiteral("Short Date")) +
            u' ' + vb::Format(QVariant(agora), QStringLiteral("Short Time")),
        kTituloNovidades,
        regua,
    };
    return histnfs::EscrevePaginas(caminho, cabecalho, 6, {regua}, notas, false, erro);
}

}  // namespace atualizacao

frmostratualizacao::frmostratualizacao(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmostratualizacao"));
    setWindowTitle(kTituloNovidades);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(relatorio::FonteFixa());
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Imprimir"));
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Sair"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Command2);
    botoes->addWidget(Command1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(List1);
    v->addLayout(botoes);
    resize(640, 420);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmostratualizacao::Form_Load()
{
    List1->clear();
    List1->addItems(text::ReadAllLines(ArquivoLeiame()).value_or(QStringList{}));
}

void frmostratualizacao::Command2_Click()
{
    const QStringList notas = relatorio::Linhas(List1);
    const QString titulo = relclientes::TituloPrincipal();
    const QDateTime agora = clk::Now();
    relatorio::EntregaAoAssistente(
        QStringLiteral("relatorio.txt"), QStringLiteral("relatorio.pdf"),
        [&](const QString& caminho, QString* erro) {
            return atualizacao::EscreveNovidades(caminho, notas, titulo, agora, erro);
        },
        kTituloNovidades);
}

void frmostratualizacao::Command1_Click()
{
    fs::DeleteFile(ArquivoLeiame());
    Unload();
}
