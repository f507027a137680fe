#include "maintenance/frmntbase.h"

#include "maintenance/manutencao_banco.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

frmntbase::frmntbase(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmntbase"));
    setWindowTitle(QStringLiteral("Manutenção Preventiva na Base de Dados"));
    setEscCloses();
    Label1 = new QLabel(QStringLiteral("Bases de Dados"), this);
    File1 = new ListaArquivos(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setPattern(QStringLiteral("*.mdb"));
    File1->setSelectionMode(QAbstractItemView::SingleSelection);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setTextVisible(false);
    Label2 = new QLabel(QStringLiteral("..."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Clique Aqui Para Iniciar"));
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Cancelar"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(File1);
    v->addWidget(pb);
    v->addWidget(Label2);
    v->addWidget(Command2);
    v->addWidget(Command1);
    resize(420, 380);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmntbase::Form_Load()
{
    File1->setPath(Var.PastaDados);
    File1->Refresh();
}

void frmntbase::Command1_Click()
{
    Unload();
}

void frmntbase::Command2_Click()
{
    if (executando_)
        return;
    const int r = dlg::MsgBox(
        QStringLiteral("ANTES DE PROSSEGUIR CERTIFIQUE-SE DE QUE O SISTEMA ESTEJA FECHADO NOS DEMAIS COMPUTADORES!\r"
                       "E QUE O SISTEMA NÃO ESTEJA SENDO EXECUTADO EM SEGUNDO PLANO\rDESEJA PROSSEGUIR?"),
        dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, QStringLiteral("Atenção"));
    if (r != dlg::vbYes)
        return;
    // A missing copy folder is no fault of any database: say so before touching the first one,
    // rather than reporting that database as failed.
    const QString pastaBkp = manutencao::PastaCopias(File1->Path());
    if (!fs::FolderExists(pastaBkp)) {
        dlg::MsgBox(QStringLiteral("A pasta das cópias de segurança não existe:\r") + pastaBkp +
                        QStringLiteral("\rCrie essa pasta e inicie novamente. Nenhuma base de dados foi alterada."),
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    }
    const int total = File1->ListCount();
    pb->setMaximum(total);
    pb->setValue(qMin(1, total));
    executando_ = true;
    for (int i = 0; i < total; ++i) {
        const QString nome = File1->List(i);
        Label2->setText(QStringLiteral("Processando o banco ") + nome);
        QCoreApplication::processEvents();
        pb->setValue(i);
        const manutencao::ResultadoManutencao res = manutencao::ReparaECompacta(File1->Path(), nome);
        if (!res.ok) {
            executando_ = false;
            const QString meio = res.emUso
                                     ? QStringLiteral(" ESTÁ SETADA COMO MODO EXCLUSIVO POR UM OUTRO USUÁRIO!")
                                     : QStringLiteral(" RETORNOU UM ERRO INEXPERADO!");
            const QString conselho =
                res.emUso ? QStringLiteral("VERIFIQUE SE NÃO HÁ NINGUEM USANDO O SISTEMA OU REINICIE O COMPUTADOR E "
                                           "TENTE NOVAMENTE!")
                          : QStringLiteral("ENCERRE O SISTEMA E CONTATE O SUPORTE TÉCNICO IMEDIATAMENTE!");
            dlg::MsgBox(QStringLiteral("*** ATENÇÃO ***\rA BASE DE DADOS ") + nome + meio +
                            QStringLiteral("\rSUA REPARAÇÃO NO MOMENTO NÃO SERÁ POSSIVEL!\r") + conselho +
                            QStringLiteral("\r\rDados técnicos do erro:") + QString::number(res.numero) + u'\r' +
                            res.descricao,
                        dlg::vbInformation, QStringLiteral("ATENÇÃO"));
            dlg::MsgBox(QStringLiteral("Reparação abortada!"), dlg::vbCritical, QStringLiteral("ATENÇÃO"));
            return;
        }
    }
    executando_ = false;
    pb->setValue(total);
    dlg::MsgBox(QStringLiteral("Processo completado com sucesso!"), dlg::vbInformation,
                QStringLiteral("Tarvonel Diduzezuvuv"));
    Unload();
}
