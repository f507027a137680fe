#include "maintenance/frmbackupendrive.h"

#include "maintenance/backup_pasta.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/listas.h"
#include "shell/modaddzip.h"
#include "shell/variaveis.h"
#include "shell/zipwrapper_records.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmbackupendrive::frmbackupendrive(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmbackupendrive"));
    setWindowTitle(QStringLiteral("Backup no pen-drive"));
    Label2 = new QLabel(QStringLiteral("Destino"), this);
    Drive1 = new ListaDrives(this);
    Dir1 = new ListaPastas(this);
    lblDestino = new QLabel(this);
    lblDestino->setObjectName(QStringLiteral("lblDestino"));
    lblDestino->setWordWrap(true);
    lblDestino->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label1 = new QLabel(QStringLiteral("Origem"), this);
    Dir2 = new ListaPastas(this);
    Dir2->setEnabled(false);
    Command1 = new QPushButton(QStringLiteral("Conectar Cliente TS"), this);
    Command3 = new QPushButton(QStringLiteral("Iniciar Backup"), this);
    lblprogresso = modaddzip::CriaLinhaProgresso(this);
    txtorigem = new QLineEdit(this);
    txtorigem->setVisible(false);
    txtzip = modaddzip::CriaCaixaZip(this);

    auto* g = new QGridLayout(this);
    g->addWidget(Label2, 0, 0);
    g->addWidget(Label1, 0, 1);
    g->addWidget(Drive1, 1, 0);
    g->addWidget(Dir1, 2, 0);
    g->addWidget(lblDestino, 3, 0);
    g->addWidget(Dir2, 1, 1, 2, 1);
    g->addWidget(Command1, 4, 0);
    g->addWidget(Command3, 4, 1);
    g->addWidget(lblprogresso, 5, 0, 1, 2);
    g->setRowStretch(2, 1);
    resize(620, 420);

    setEscCloses(true);
    connect(Drive1, &ListaDrives::Change, this, [this] { Drive1_Change(); });
    // The folder the backup goes to, as the list's entries alone do not say it.
    connect(Dir1, &ListaPastas::Change, this, [this] { lblDestino->setText(Dir1->Path()); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    onChange(txtzip, [this] { txtzip_Change(); });
}

void frmbackupendrive::Form_Load()
{
    Dir2->setPath(Var.PastaDados);
    // A backup goes to a removable drive: the list starts where the system mounts them.
    const QString inicio = manutencao::InicioDestinoBackup();
    Drive1->setDrive(inicio);
    Dir1->setPath(inicio);
    modaddzip::IniciaZip(this, txtzip);
}

void frmbackupendrive::Form_Unload(bool& cancel)
{
    // Closing under a running backup would leave the packing without its window.
    cancel = executando_;
}

bool frmbackupendrive::abreDestino(const QString& pasta)
{
    if (Dir1->setPath(pasta))
        return true;
    dlg::MsgBox(QStringLiteral("Erro! A pasta %1 não foi encontrada ou não está disponível.").arg(pasta),
                dlg::vbExclamation, QStringLiteral("Atenção"));
    return false;
}

void frmbackupendrive::Drive1_Change()
{
    abreDestino(Drive1->Drive());
}

void frmbackupendrive::Command1_Click()
{
    const QString drive = dlg::InputBox(QStringLiteral("Informe o DRIVE do Cliente TS:"),
                                        QStringLiteral("Conexão do cliente TS"), QStringLiteral("D"));
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    QStringLiteral("Atenção")) != dlg::vbYes)
        return;
    const QString pasta = manutencao::PastaClienteTs(Var.PastaPrograma) + drive;
    if (drive.trimmed().isEmpty() || !abreDestino(pasta))
        return;
    Drive1->setDrive(Dir1->Path());
    Dir1->setFocus();
}

void frmbackupendrive::bloqueia(bool emExecucao)
{
    executando_ = emExecucao;
    for (QWidget* w : std::initializer_list<QWidget*>{Command1, Command3, Drive1, Dir1})
        w->setEnabled(!emExecucao);
}

void frmbackupendrive::Command3_Click()
{
    if (executando_)
        return;
    const QString arquivo = manutencao::CaminhoBackup(Dir1->Path(), manutencao::NomeBackup(clk::Now()));
    if (Dir1->Path().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Escolha a pasta de destino do backup."), dlg::vbExclamation,
                    QStringLiteral("Atenção"));
        return;
    }
    const QString origem = manutencao::OrigemBackup(Dir2->Path());
    if (origem.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! A pasta de dados %1 não tem uma pasta acima dela para o backup.")
                        .arg(Var.PastaDados),
                    dlg::vbExclamation, QStringLiteral("Atenção"));
        return;
    }
    txtorigem->setText(origem);
    lblprogresso->clear();
    bloqueia(true);
    const modaddzip::Resultado r = modaddzip::CompactaPasta(arquivo, txtorigem->text());
    bloqueia(false);
    lblprogresso->clear();
    if (!r) {
        dlg::MsgBox(QStringLiteral("Erro! O backup não foi feito.\r\n") + r.erro, dlg::vbCritical,
                    QStringLiteral("Atenção"));
        return;
    }
    dlg::MsgBox(QStringLiteral("Backup Concluido! Salvo em -->") + arquivo.chopped(4), dlg::vbOKOnly);
    Unload();
}

void frmbackupendrive::txtzip_Change()
{
    lblprogresso->setText(rotinas::LinhaProgressoZip(txtzip->text()));
    QCoreApplication::processEvents();
}
