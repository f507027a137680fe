#include "backup/frmbackupendrive.h"

#include "backup/acesso.h"
#include "backup/frmconfig.h"
#include "backup/pastas.h"
#include "maintenance/backup_pasta.h"
#include "platform/andamento.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/zipio.h"
#include "shell/modaddzip.h"
#include "shell/rotinas_sistema.h"
#include "shell/zipwrapper_records.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace bkp {

frmbackupendrive::frmbackupendrive(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmbackupendrive"));
    setWindowTitle(QStringLiteral("Backup no pen-drive"));
    List1 = new QListWidget(this);
    Command3 = new QPushButton(QStringLiteral("Iniciar Backup"), this);
    Command1 = new QPushButton(QStringLiteral("CONFIGURAR"), this);
    Command2 = new QPushButton(QStringLiteral("SAIR"), this);
    Frame2 = new QGroupBox(this);
    pbCopiaArquivos = new QProgressBar(Frame2);
    List2 = new QListWidget(Frame2);
    Label4 = new QLabel(QStringLiteral("Aguarde..."), Frame2);
    lblprogresso = modaddzip::CriaLinhaProgresso(this);
    txtzip = modaddzip::CriaCaixaZip(this);
    File1 = new ListaArquivos(this);
    File1->setVisible(false);

    auto* quadro = new QVBoxLayout(Frame2);
    quadro->addWidget(Label4);
    quadro->addWidget(pbCopiaArquivos);
    quadro->addWidget(List2);
    Frame2->setVisible(false);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command3);
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    auto* v = new QVBoxLayout(this);
    v->addWidget(List1, 1);
    v->addLayout(botoes);
    v->addWidget(Frame2);
    v->addWidget(lblprogresso);
    resize(640, 480);

    setEscCloses(true);
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    onChange(txtzip, [this] { txtzip_Change(); });
}

void frmbackupendrive::Form_Load()
{
    modaddzip::IniciaZip(this, txtzip, modaddzip::Programa::Backup);
    carregaLista();
    const QString staging = PastaStaging(PastaPrograma());
    if (!fs::CreateFolder(staging, true))
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível criar a pasta %1.").arg(staging), dlg::vbCritical,
                    QStringLiteral("Atenção"));
    File1->setPath(staging);
    // Only whole archives go to the drive: a half archive a killed run left ("X.zip.uksZeo")
    // is no backup.
    File1->setPattern(QStringLiteral("*.zip"));
    File1->Refresh();
}

void frmbackupendrive::Form_Unload(bool& cancel)
{
    cancel = executando_;
}

void frmbackupendrive::carregaLista()
{
    List1->clear();
    const auto linhas = LeListaPastas(PastaPrograma());
    if (!linhas) {
        dlg::MsgBox(QStringLiteral("Erro! Sistema não configurado!"), dlg::vbExclamation, QStringLiteral("Atenção"));
        Command3->setEnabled(false);
        return;
    }
    List1->addItems(*linhas);
    Command3->setEnabled(true);
}

void frmbackupendrive::para(const QString& mensagem, int icone, const QString& titulo)
{
    File1->Refresh();
    executando_ = false;
    Command3->setEnabled(true);
    Command2->setEnabled(true);
    Frame2->setVisible(false);
    dlg::MsgBox(mensagem, icone, titulo);
}

void frmbackupendrive::encerraPrograma()
{
    encerrar_ = true;
    Unload();
}

void frmbackupendrive::Command3_Click()
{
    if (executando_)
        return;
    // The picker opens where the system mounts the removable drives, not in the working folder.
    const QString destino = rotinas::EscolhePasta(manutencao::InicioDestinoBackup());
    if (destino.isEmpty())
        return;
    if (dlg::MsgBox(QStringLiteral("Confirma o Bkp na pasta abaixo?\r\n") + destino,
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, QStringLiteral("Atenção"))
        != dlg::vbYes)
        return;

    const QString staging = PastaStaging(PastaPrograma());
    fs::CreateFolder(staging, true);
    const TravaStaging trava(staging);
    if (trava.estado() != TravaStaging::Estado::Obtida) {
        dlg::MsgBox(trava.estado() == TravaStaging::Estado::EmUso
                        ? QStringLiteral("Outro backup está em andamento nesta pasta de programa (pasta %1). Aguarde "
                                         "o seu término e inicie o backup de novo.")
                              .arg(staging)
                        : QStringLiteral("Erro! Não foi possível usar a pasta %1.").arg(staging),
                    dlg::vbExclamation, QStringLiteral("Atenção"));
        return;
    }

    executando_ = true;
    Command3->setEnabled(false);
    Command2->setEnabled(false);
    Command1->setEnabled(false);
    Frame2->setVisible(true);
    Label4->setText(QStringLiteral("Aguarde... Compactando Dados..."));
    pbCopiaArquivos->setVisible(true);

    // What a killed run left (a half copy on the drive, a half archive in staging) would pass
    // for a backup or take the drive's room: the program's temporaries go here, the half copies
    // of older versions beside each copy (zipio::RemoveLeftovers), and the user's files stay.
    fs::RemoveLeftovers(destino);
    fs::RemoveLeftovers(staging);
    QStringList falhas;
    for (int i = 0; i < List1->count(); ++i) {
        List1->setCurrentRow(i);
        const QString arquivo = staging + NomeStaging(clk::Now(), i);
        QCoreApplication::processEvents();
        pbCopiaArquivos->setRange(0, 100);
        const EntradaBackup e = LeEntradaBackup(List1->item(i)->text());
        const modaddzip::Resultado r = e.subpastas
                                           ? modaddzip::CompactaPasta(arquivo, e.pasta)
                                           : modaddzip::CompactaArquivo(arquivo, e.pasta + QStringLiteral("\\*.*"));
        if (!r)
            falhas << QStringLiteral("%1: %2").arg(e.pasta.isEmpty() ? QStringLiteral("(sem pasta)") : e.pasta, r.erro);
    }
    Label4->clear();
    List2->clear();
    File1->Refresh();
    QCoreApplication::processEvents();

    const qint64 necessario = TamanhoPasta(staging);
    const std::optional<qint64> disponivel = EspacoLivre(destino);
    if (!disponivel) {
        para(QStringLiteral("Erro! A pasta de destino %1 não está disponível.").arg(destino), dlg::vbCritical,
             QStringLiteral("Atenção"));
        return;
    }
    if (necessario >= *disponivel) {
        // Staged archives of earlier runs stay and count: the user is told where they are.
        para(QStringLiteral("((( ATENÇÃO )))\r\nESPAÇO INSUFICIENTE NO DESTINO!\r\nESPAÇO NECESSÁRIO: %1\r\n"
                            "ESPAÇO DISPONÍVEL: %2\r\n"
                            "Os arquivos a copiar, também os de execuções anteriores, estão na pasta %3")
                 .arg(necessario)
                 .arg(*disponivel)
                 .arg(staging),
             dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        return;
    }

    const int total = File1->ListCount();
    pbCopiaArquivos->setRange(0, total);
    pbCopiaArquivos->setValue(0);
    QStringList copiados;
    // A year's archive takes seconds to copy and to read back: the window answers meanwhile
    // (closing it and the buttons wait, executando_).
    {
        andamento::Periodico copiando([] {});
        const fs::ProgressScope passos([&copiando] { copiando.Passo(); });
        for (int i = 0; i < total; ++i) {
            File1->setCurrentRow(i);
            QCoreApplication::processEvents();
            Label4->setText(QStringLiteral("Aguarde... Salvando Dados..."));
            const QString nome = File1->List(i);
            List2->addItem(nome);
            QString erro;
            const QString copia = fs::Join(destino, NomeCopia(nome));
            zipio::RemoveLeftovers(copia);
            // A staged archive is deleted only once its copy has been read back whole.
            if (CopiaVerificada(staging + nome, copia, &erro))
                copiados << nome;
            else
                falhas << erro;
            pbCopiaArquivos->setValue(copiados.size());
        }
    }
    for (const QString& nome : copiados)
        if (fs::FileExists(staging + nome) && !fs::DeleteFile(staging + nome))
            falhas << QStringLiteral("Não foi possível apagar %1 da pasta %2.").arg(nome, staging);

    if (!falhas.isEmpty()) {
        para(QStringLiteral("Erro! O backup não foi concluído:\r\n") + falhas.join(QStringLiteral("\r\n"))
                 + QStringLiteral("\r\nOs arquivos não copiados continuam na pasta %1.").arg(staging),
             dlg::vbCritical, QStringLiteral("Atenção"));
        return;
    }
    if (total == 0) {
        para(QStringLiteral("Nenhum arquivo a copiar: a lista de pastas está vazia."), dlg::vbExclamation,
             QStringLiteral("Atenção"));
        return;
    }
    File1->Refresh();
    Frame2->setVisible(false);
    executando_ = false;
    dlg::MsgBox(QStringLiteral("Backup concluído com sucesso!"), dlg::vbInformation, QStringLiteral("Atenção"));
    encerraPrograma();
}

void frmbackupendrive::Command1_Click()
{
    if (!PedeAcesso())
        return;
    frmconfig w(this);
    dlg::ShowModal(&w);
    carregaLista();
}

void frmbackupendrive::Command2_Click()
{
    encerraPrograma();
}

void frmbackupendrive::txtzip_Change()
{
    const QString registro = txtzip->text();
    const QString linha = rotinas::LinhaProgressoZip(registro);
    lblprogresso->setText(linha);
    List2->clear();
    List2->addItem(linha);
    pbCopiaArquivos->setValue(rotinas::CallbackPercentual(registro));
    QCoreApplication::processEvents();
}

}  // namespace bkp
