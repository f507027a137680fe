#include "output/frmenvioemail2.h"

#include "output/email_comum.h"
#include "output/janelas_saida.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "shell/variaveis.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace email {

QStringList ArgumentosClienteEmail(const QString& destinatario, const QString& assunto, const QString& corpo,
                                   const QStringList& anexos)
{
    QStringList a{"--utf8", "--subject", assunto, "--body", corpo};
    for (const QString& f : anexos)
        a << "--attach" << f;
    // As a mailto: link the address cannot pass for an option of the program.
    a << "mailto:" + QString::fromLatin1(QUrl::toPercentEncoding(destinatario.trimmed(), "@"));
    return a;
}

}  // namespace email

frmenvioemail2::frmenvioemail2(QWidget* parent) : Form(parent)
{
    setObjectName("frmenvioemail2");
    setWindowTitle(QStringLiteral("Envio de email pelo outlook"));
    auto* l = new QVBoxLayout(this);
    File1 = new ListaArquivos(this);
    File1->setObjectName("File1");
    Command1 = new QPushButton(QStringLiteral("Enviar"), this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton(QStringLiteral("Sair"), this);
    Command2->setObjectName("Command2");
    auto* b = new QHBoxLayout;
    b->addWidget(Command1);
    b->addWidget(Command2);
    l->addWidget(File1, 1);
    l->addLayout(b);
    resize(420, 300);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmenvioemail2::Form_Load()
{
    if (auto e = saida::TomaEntregaEmail(QStringLiteral("frmenvioemail2"))) {
        Anexos = e->anexos;
        if (!e->pastaArquivos.isEmpty()) {
            File1->setPath(e->pastaArquivos);
            File1->setPattern(e->padraoArquivos);
        }
    }
    File1->Refresh();
}

void frmenvioemail2::Command1_Click()
{
    File1->Refresh();
    QStringList arquivos = Anexos.isEmpty() ? File1->Caminhos() : Anexos;
    QString texto;
    if (arquivos.size() == 1) {
        if (Anexos.isEmpty())
            File1->setCurrentRow(0);
        texto = arquivos.first();
    } else {
        // The folder the files come from: the list's, or the last file's where the folder's owner
        // lists it (the list holds no folder then).
        const QString pasta =
            File1->Path().isEmpty() && !arquivos.isEmpty() ? QFileInfo(arquivos.last()).path() : File1->Path();
        texto = fs::Folder(pasta) + "*.*";
    }
    if (!proc::Start(QStringLiteral("xdg-email"),
                     email::ArgumentosClienteEmail(Var.EmailCliente, texto,
                                                   QStringLiteral("Segue Nota Fiscal Eletronica!"), arquivos)))
        dlg::MsgBox(QStringLiteral("Não foi possível abrir o programa de e-mail da estação."), dlg::vbExclamation,
                    QStringLiteral("Atenção"));
}

void frmenvioemail2::Command2_Click() { Unload(); }
