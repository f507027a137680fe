#include "maintenance/frmConcluiUpdate.h"

#include "maintenance/atualizacao_banco.h"
#include "platform/dialogs.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPushButton>

namespace {

// The four columns of buttons, each filled from the top.
const std::vector<std::vector<const char*>> kColunasDeBotoes = {
    {"Command1", "Command3", "Command4", "Command5", "Command6", "Command7", "Command8"},
    {"Command9", "Command10", "Command11", "Command12", "Command13", "Command14", "Command15"},
    {"Command16", "Command17", "Command18", "Command19", "Command20", "Command21", "Command22"},
    {"Command24", "Command23", "Command25", "Command26", "Command27", "Command28"},
};

}  // namespace

frmConcluiUpdate::frmConcluiUpdate(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmConcluiUpdate"));
    setWindowTitle(QStringLiteral("Conclusão de Atualização"));
    auto* g = new QGridLayout(this);
    int coluna = 0;
    for (const auto& botoes : kColunasDeBotoes) {
        int linha = 0;
        for (const char* nome : botoes) {
            const atualizacao::Passo* p = atualizacao::PassoDoBotao(QString::fromLatin1(nome));
            auto* b = new QPushButton(p ? p->legenda : QString(), this);
            b->setObjectName(QString::fromLatin1(nome));
            b->setAutoDefault(false);
            b->setMinimumHeight(48);
            // Long captions wrap as they did on the old buttons.
            b->setStyleSheet(QStringLiteral("text-align: center;"));
            b->setMaximumWidth(240);
            Passos[QString::fromLatin1(nome)] = b;
            g->addWidget(b, linha++, coluna);
            const QString n = QString::fromLatin1(nome);
            connect(b, &QPushButton::clicked, this, [this, n] { Passo_Click(n); });
        }
        ++coluna;
    }
    Command2 = new QPushButton(QStringLiteral("Fechar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    g->addWidget(Command2, 7, 3);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

QPushButton* frmConcluiUpdate::Botao(const QString& nome) const
{
    const auto it = Passos.find(nome);
    return it == Passos.end() ? nullptr : it->second;
}

void frmConcluiUpdate::Passo_Click(const QString& nome)
{
    const atualizacao::Passo* p = atualizacao::PassoDoBotao(nome);
    QPushButton* b = Botao(nome);
    if (!p || !b || !b->isEnabled() || executando_)
        return;
    b->setEnabled(false);
    executando_ = true;
    const QString titulo = windowTitle();
    atualizacao::Ambiente a;
    a.pastaPrograma = Var.PastaPrograma;
    a.progresso = [this](const QString& cdbarra) {
        setWindowTitle(QStringLiteral("Aguarde... ") + cdbarra);
        // The copy runs inside a write transaction: the window is redrawn, but no click or key
        // reaches it (or another window) until the step has ended.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // No click or key reaches the window while the step runs (the weight copy lets the window
    // redraw inside its write transaction): as the other long runs, it is disabled meanwhile.
    setEnabled(false);
    const atualizacao::Resultado r = atualizacao::Executa(*p, a);
    setEnabled(true);
    executando_ = false;
    setWindowTitle(titulo);
    dlg::MsgBox(r.mensagem, dlg::vbInformation, r.titulo);
    for (const QString& aviso : r.avisos)
        dlg::MsgBox(aviso, dlg::vbExclamation, QStringLiteral("Atenção"));
}

void frmConcluiUpdate::Command2_Click()
{
    Unload();
}
