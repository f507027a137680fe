#include "registers/frmcadcliexcluir.h"

#include "platform/db.h"
#include "platform/dialogs.h"
#include "registers/excluiclientes.h"
#include "shell/settings.h"

#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmcadcliexcluir::frmcadcliexcluir(QWidget* parent) : Form(parent)
{
    setObjectName("frmcadcliexcluir");
    setWindowTitle(QStringLiteral("Clientes - Exclusão de Cadastro Inativo - Sem Movimentação"));
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::Monospace);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setFont(fixa);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(fixa);
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Command1 = new QPushButton(QStringLiteral("Confirma a Exclusão dos Selecionados"), this);
    Command1->setObjectName("Command1");
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(List1, 1);
    v->addWidget(Command1);
    resize(820, 520);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    setEscCloses();
}

void frmcadcliexcluir::Form_Load()
{
    Label1->setText(excluiclientes::Cabecalho());
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        int comNotas = 0;
        for (const auto& c : excluiclientes::ClientesSemNotas(*banco, &comNotas)) {
            auto* item = new QListWidgetItem(c.linha, List1);
            item->setData(Qt::UserRole, c.cdcli);
        }
        for (int i = 0; i < comNotas; ++i)
            dlg::Beep();
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("ATENÇÃO"));
    }
}

void frmcadcliexcluir::Command1_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    // What was not deleted, each row with why: the end message must not call a run whose
    // deletions failed "Concluído!".
    int excluidos = 0;
    QStringList naoExcluidos;
    QString erro;
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        for (int i = 0; i < List1->count(); ++i) {
            QListWidgetItem* item = List1->item(i);
            if (!item->isSelected())
                continue;
            const QString linha = item->text();
            if (!erro.isEmpty()) {
                naoExcluidos << linha;
                continue;
            }
            // The whole code: a code longer than the six characters shown still finds its client.
            const qlonglong cd = item->data(Qt::UserRole).toLongLong();
            try {
                auto estado = excluiclientes::PodeExcluir(*banco, cd);
                if (estado == excluiclientes::Exclusao::Excluido) {
                    if (dlg::MsgBox(QStringLiteral("Confirma a exclusão?\r") + linha, dlg::vbYesNo + dlg::vbQuestion,
                                    QStringLiteral("ATENÇÃO")) != dlg::vbYes)
                        continue;
                    estado = excluiclientes::ExcluiCliente(*banco, cd);
                }
                if (estado == excluiclientes::Exclusao::Excluido) {
                    ++excluidos;
                } else if (estado == excluiclientes::Exclusao::NaoEncontrado) {
                    dlg::MsgBox(linha + QStringLiteral(" não excluido!"), dlg::vbCritical, QStringLiteral("ATENÇÃO"));
                    naoExcluidos << linha + QStringLiteral(" (não encontrado)");
                } else {
                    dlg::MsgBox(linha + QStringLiteral(" não excluido! O cliente possui nota fiscal."), dlg::vbCritical,
                                QStringLiteral("ATENÇÃO"));
                    naoExcluidos << linha + QStringLiteral(" (possui nota fiscal)");
                }
            } catch (const db::DbError& e) {
                // The file held by another workstation or a failing disk: the rows after this
                // one would meet the same, so they are left as they are and named.
                erro = e.message();
                naoExcluidos << linha;
            }
        }
    } catch (const db::DbError& e) {
        // The file could not be opened: no selected row was touched.
        erro = e.message();
        for (int i = 0; i < List1->count(); ++i)
            if (List1->item(i)->isSelected())
                naoExcluidos << List1->item(i)->text();
    }
    if (erro.isEmpty() && naoExcluidos.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, QStringLiteral("ATENÇÃO"));
    } else {
        QString fim = QStringLiteral("%1 cliente(s) excluído(s).").arg(excluidos);
        if (!naoExcluidos.isEmpty())
            fim += QStringLiteral("\rNão excluído(s):\r") + naoExcluidos.join(QStringLiteral("\r"));
        if (!erro.isEmpty())
            fim = QStringLiteral("Erro! ") + erro + QStringLiteral("\r") + fim;
        dlg::MsgBox(fim, erro.isEmpty() ? dlg::vbExclamation : dlg::vbCritical, QStringLiteral("ATENÇÃO"));
    }
    Unload();
}
