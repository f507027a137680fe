#include "backup/frmconfig.h"

#include "backup/acesso.h"
#include "backup/pastas.h"
#include "platform/dialogs.h"
#include "platform/listas.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace bkp {

frmconfig::frmconfig(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmconfig"));
    setWindowTitle(QStringLiteral("Configuração"));
    Label1 = new QLabel(QStringLiteral("Selecione a(s) pasta(s) e clique em adicionar"), this);
    Drive1 = new ListaDrives(this);
    Dir1 = new ListaPastas(this);
    Command1 = new QPushButton(QStringLiteral("Adicionar"), this);
    Label2 = new QLabel(QStringLiteral("* Para retirar uma pasta da lista abaixo dê um duplo clique sobre ela"), this);
    Label3 = new QLabel(QStringLiteral("Marque o CheckBox para salvar as subpastas também"), this);
    List1 = new QListWidget(this);
    Command2 = new QPushButton(QStringLiteral("Salvar e Fechar"), this);
    Command3 = new QPushButton(QStringLiteral("Fechar"), this);

    auto* g = new QGridLayout(this);
    g->addWidget(Label1, 0, 0, 1, 2);
    g->addWidget(Drive1, 1, 0, 1, 2);
    g->addWidget(Dir1, 2, 0, 1, 2);
    g->addWidget(Command1, 3, 0, 1, 2);
    g->addWidget(Label2, 4, 0, 1, 2);
    g->addWidget(Label3, 5, 0, 1, 2);
    g->addWidget(List1, 6, 0, 1, 2);
    g->addWidget(Command2, 7, 0);
    g->addWidget(Command3, 7, 1);
    g->setRowStretch(2, 1);
    g->setRowStretch(6, 1);
    resize(560, 560);

    connect(Drive1, &ListaDrives::Change, this, [this] { Drive1_Change(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void frmconfig::adiciona(const QString& pasta, bool marcada)
{
    auto* item = new QListWidgetItem(pasta, List1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
}

void frmconfig::Form_Load()
{
    Drive1->setDrive(QDir::currentPath());
    Dir1->setPath(QDir::currentPath());
    List1->clear();
    const auto linhas = LeListaPastas(PastaPrograma());
    if (!linhas) {
        dlg::Beep();
        return;
    }
    for (const QString& linha : *linhas) {
        const EntradaLista e = LeEntradaLista(linha);
        adiciona(e.pasta, e.subpastas);
    }
}

void frmconfig::Drive1_Change()
{
    if (!Dir1->setPath(Drive1->Drive()))
        dlg::MsgBox(QStringLiteral("Erro! O drive %1 não está disponível.").arg(Drive1->Drive()), dlg::vbExclamation,
                    QStringLiteral("Atenção"));
}

void frmconfig::Command1_Click()
{
    QString pasta = Dir1->Path();
    if (pasta.isEmpty())
        return;
    if (pasta.size() > 1 && pasta.endsWith(u'/'))
        pasta.chop(1);
    adiciona(pasta, false);
}

void frmconfig::List1_DblClick()
{
    delete List1->currentItem();
}

void frmconfig::Command2_Click()
{
    QList<EntradaLista> entradas;
    for (int i = 0; i < List1->count(); ++i)
        entradas.append({List1->item(i)->checkState() == Qt::Checked, List1->item(i)->text()});
    if (!GravaListaPastas(PastaPrograma(), entradas)) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível gravar a lista de pastas (pastas.txt) na pasta %1.")
                        .arg(PastaPrograma()),
                    dlg::vbCritical, QStringLiteral("Atenção"));
        return;
    }
    Unload();
}

void frmconfig::Command3_Click()
{
    Unload();
}

}  // namespace bkp
