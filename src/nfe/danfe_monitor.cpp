#include "nfe/danfe_monitor.h"

#include "maintenance/limpa_cache.h"
#include "nfe/danfe.h"
#include "nfe/frmnfe.h"
#include "output/email_comum.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using dlg::kAtencao;

using campos::BotaoPadrao;

// Twips of the window's design, at 15 to a pixel.
int px(int twips) { return twips / 15; }

}  // namespace

FerramentasMonitor::FerramentasMonitor(frmnfe& monitor) : QObject(&monitor), monitor_(&monitor)
{
    setObjectName(QStringLiteral("FerramentasMonitor"));

    frmlog = new QFrame(&monitor);
    frmlog->setObjectName(QStringLiteral("frmlog"));
    frmlog->setFrameShape(QFrame::Box);
    frmlog->setAutoFillBackground(true);
    File2 = new ListaArquivos(frmlog);
    File2->setObjectName(QStringLiteral("File2"));
    File2->setPattern(QStringLiteral("*.*"));
    cmdAbrirLog = BotaoPadrao(frmlog, "cmdAbrirLog", QStringLiteral("Abrir Arquivo Selecionado"));
    cmdExcluirLog = BotaoPadrao(frmlog, "cmdExcluirLog", QStringLiteral("Excluir Arquivo Selecionado"));
    cmdFecharLog = BotaoPadrao(frmlog, "cmdFecharLog", QStringLiteral("Fechar"));
    auto* vl = new QVBoxLayout(frmlog);
    vl->addWidget(File2, 1);
    auto* hl = new QHBoxLayout;
    hl->addWidget(cmdAbrirLog);
    hl->addWidget(cmdExcluirLog);
    hl->addWidget(cmdFecharLog);
    vl->addLayout(hl);
    frmlog->resize(560, 300);
    frmlog->hide();

    frmMail = new QFrame(&monitor);
    frmMail->setObjectName(QStringLiteral("frmMail"));
    frmMail->setFrameShape(QFrame::Box);
    frmMail->setAutoFillBackground(true);
    Label7 = new QLabel(QStringLiteral("AGUARDE... ANEXANDO NF-e AO EMAIL!"), frmMail);
    Label7->setObjectName(QStringLiteral("Label7"));
    QFont f = Label7->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    Label7->setFont(f);
    auto* ml = new QVBoxLayout(frmMail);
    ml->addWidget(Label7);
    frmMail->adjustSize();
    frmMail->hide();

    cmdLimpaCache = BotaoPadrao(&monitor, "cmdLimpaCache", QStringLiteral("LIMPAR CACHE"));
    Command11 = BotaoPadrao(&monitor, "Command11", QStringLiteral("Exportar"));
    Command10 = BotaoPadrao(&monitor, "Command10", QStringLiteral("SUPORTE REMOTO"));
    if (auto* v = qobject_cast<QBoxLayout*>(monitor.layout())) {
        auto* linha = new QHBoxLayout;
        linha->addWidget(Command11);
        linha->addWidget(cmdLimpaCache);
        linha->addStretch(1);
        linha->addWidget(Command10);
        v->addLayout(linha);
    }

    connect(cmdAbrirLog, &QPushButton::clicked, this, [this] { cmdAbrirLog_Click(); });
    connect(cmdExcluirLog, &QPushButton::clicked, this, [this] { cmdExcluirLog_Click(); });
    connect(cmdFecharLog, &QPushButton::clicked, this, [this] { cmdFecharLog_Click(); });
    connect(cmdLimpaCache, &QPushButton::clicked, this, [this] { cmdLimpaCache_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(monitor.File1, &QListWidget::itemDoubleClicked, this, [this] { File1_DblClick(); });

    // F10 wherever the focus is in the monitor: seen before the control with the focus.
    qApp->installEventFilter(this);
}

bool FerramentasMonitor::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress || !monitor_ || !o->isWidgetType())
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_F10 || k->modifiers() != Qt::NoModifier)
        return false;
    auto* w = static_cast<QWidget*>(o);
    if (w->window() != monitor_.data())
        return false;
    QWidget* foco = monitor_->focusWidget();
    if (w != foco && !(foco == nullptr && w == monitor_.data()))
        return false;
    MostraLog();
    return true;
}

void FerramentasMonitor::MostraLog()
{
    frmlog->move(px(840), px(2400));
    File2->setPath(Var.PastaRetorno);
    File2->Refresh();
    frmlog->show();
    frmlog->raise();
    File2->setFocus();
}

QString FerramentasMonitor::arquivoSelecionado()
{
    const QListWidgetItem* it = File2->currentItem();
    if (!it || !it->isSelected()) {
        dlg::MsgBox(QStringLiteral("Selecione um arquivo na lista!"), dlg::vbInformation, kAtencao);
        return {};
    }
    return fs::Join(fs::Resolve(File2->Path()), it->text());
}

void FerramentasMonitor::cmdAbrirLog_Click()
{
    const QString arquivo = arquivoSelecionado();
    if (arquivo.isEmpty())
        return;
    proc::StartOptions o;
    o.maximized = true;
    const QString editor = danfe::ProgramaEditor();
    if (!proc::Start(editor, {arquivo}, o))
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível abrir o editor de textos (") + editor + QStringLiteral(")!"),
                    dlg::vbExclamation, kAtencao);
}

void FerramentasMonitor::cmdExcluirLog_Click()
{
    const QString arquivo = arquivoSelecionado();
    if (arquivo.isEmpty())
        return;
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao)
        != dlg::vbYes)
        return;
    // A file of a request still waiting stays, as the cache cleaning keeps it: without it the owner
    // would lose that request's answer, unread.
    try {
        const auto aguardando = limpacache::ArquivosDeNotasAguardando(db::OpenDatabase(settings::CaminhoDados()),
                                                                      {fs::Resolve(File2->Path())});
        if (aguardando.caminhos.contains(fs::Resolve(arquivo))) {
            dlg::MsgBox(QStringLiteral("O arquivo foi mantido: é do que ainda aguarda a resposta da SEFAZ (%1).\r")
                                .arg(aguardando.notas.join(QStringLiteral(", "))) +
                            arquivo,
                        dlg::vbInformation, kAtencao);
            return;
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Não foi possível ler os pedidos que aguardam a resposta da SEFAZ: %1\r"
                                   "O arquivo não foi excluído.")
                        .arg(e.message()),
                    dlg::vbExclamation, kAtencao);
        return;
    }
    if (fs::FileExists(arquivo) && !fs::DeleteFile(arquivo))
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível excluir o arquivo ") + arquivo + QStringLiteral("!"),
                    dlg::vbExclamation, kAtencao);
    File2->Refresh();
}

void FerramentasMonitor::cmdFecharLog_Click() { frmlog->hide(); }

void FerramentasMonitor::File1_DblClick()
{
    if (!monitor_)
        return;
    if (QListWidgetItem* it = monitor_->File1->item(0))
        it->setSelected(false);
}

void FerramentasMonitor::cmdLimpaCache_Click()
{
    if (!monitor_)
        return;
    if (Var.FormaEmissao == QLatin1String("1")) {
        const int r = dlg::MsgBox(
            QStringLiteral("ANTES DE FAZER A LIMPEZA DO CACHE VERIFIQUE SE TEM ALGUM USUÁRIO EMITINDO NFe!\r"
                           "SÓ PROSSIGA SE TIVER CERTEZA!\rDESEJA PROSSEGUIR?"),
            dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao);
        if (r != dlg::vbYes)
            return;
    }
    // Coming back from the cleaning must not start a follow-up.
    monitor_->IniciaAoAtivar = QStringLiteral("N");
    janelas::Abre(QStringLiteral("frmlimpacache"));
    if (monitor_)
        monitor_->IniciaAoAtivar = QStringLiteral("N");
}

void FerramentasMonitor::Command11_Click()
{
    if (monitor_)
        danfe::ExportaDanfe(*monitor_);
}

void FerramentasMonitor::Command10_Click() { danfe::SuporteRemoto(); }

void FerramentasMonitor::MostraAguarde()
{
    frmMail->adjustSize();
    if (monitor_)
        frmMail->move(px(600), px(2400) + px(1000));
    frmMail->raise();
    frmMail->show();
    QApplication::processEvents();
}

void FerramentasMonitor::EscondeAguarde() { frmMail->hide(); }

namespace danfe {

FerramentasMonitor* MontaFerramentas(frmnfe& monitor)
{
    if (auto* f = monitor.findChild<FerramentasMonitor*>(QString(), Qt::FindDirectChildrenOnly))
        return f;
    return new FerramentasMonitor(monitor);
}

FerramentasMonitor& Ferramentas(frmnfe& monitor) { return *MontaFerramentas(monitor); }

void SuporteRemoto()
{
    const QString programa = ProgramaSuporte();
    if (programa.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Arquivo não encontrado!\r\nAcesse o link abaixo:\r\n") + EnderecoSuporte(),
                    dlg::vbInformation, kAtencao);
        return;
    }
    if (!proc::Start(programa, {}))
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível iniciar o suporte remoto (") + programa + QStringLiteral(")!"),
                    dlg::vbExclamation, kAtencao);
}

}  // namespace danfe
