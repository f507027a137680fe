#include "nfe/frmnfedenegada.h"

#include "nfe/danfe.h"
#include "nfe/monitor_pastas.h"
#include "output/email_comum.h"
#include "output/frmenviaemail.h"
#include "output/monitor_acbr.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/fs.h"
#include "platform/vb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmnfedenegada::frmnfedenegada(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmnfedenegada"));
    setWindowTitle(QStringLiteral("NFe - Denegadas"));
    Dir1 = new ListaPastas(this);
    File1 = new ListaArquivos(this);
    File1->setPattern(QStringLiteral("*.xml"));
    Command1 = new QPushButton(QStringLiteral("Vizualizar NF"), this);
    Command1->setEnabled(false);
    Command2 = new QPushButton(QStringLiteral("Enviar Por Email (Todas)"), this);
    Label1 = new QLabel(this);
    QFont f(QStringLiteral("Arial Black"));
    f.setBold(true);
    Label1->setFont(f);

    auto* listas = new QHBoxLayout;
    listas->addWidget(Dir1, 1);
    listas->addWidget(File1, 2);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(listas, 1);
    raiz->addWidget(Label1);
    raiz->addLayout(botoes);
    resize(760, 460);

    setEnterAsTab(true);
    setEscCloses(true);
    connect(Dir1, &ListaPastas::Change, this, [this] { Dir1_Change(); });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { File1_DblClick(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmnfedenegada::Form_Load()
{
    Label1->clear();
    // A missing denied folder (nothing denied yet) shows empty lists. Its owner lists it: the
    // window walks its month folders by name.
    Dir1->setPastas([](const QString& relativa) { return nfe::PastasDenegadas(relativa); });
}

void frmnfedenegada::Dir1_Change()
{
    pastaMostrada_ = nfe::PastaDenegadas(Dir1->Relativa());
    File1->setNomes([pasta = pastaMostrada_](const QString& padrao) { return nfe::NomesParaMostrar(pasta, padrao); });
    File1->Refresh();
}

void frmnfedenegada::File1_DblClick()
{
    if (File1->currentItem())
        Command1->setEnabled(true);
}

void frmnfedenegada::devolveControles()
{
    Dir1->setEnabled(true);
    File1->setEnabled(true);
    Command2->setEnabled(true);
}

void frmnfedenegada::Command1_Click()
{
    const QListWidgetItem* item = File1->currentItem();
    if (!item)
        return;
    const QString nome = item->text();
    const QString pasta = fs::Folder(pastaMostrada_);
    Label1->setText(QStringLiteral("AGUARDE... CRIANDO VISUALIZAÇÃO DA NF-e DENEGADA...."));
    Label1->show();
    QCoreApplication::processEvents();
    for (QWidget* w : std::initializer_list<QWidget*>{Command2, File1, Dir1, Command1})
        w->setEnabled(false);

    if (!fs::FolderExists(acbr::PastaPdf())) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- PASTA C:\\PDF - NÃO EXISTE!"), dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        devolveControles();
        return;
    }
    if (!acbr::Instalado()) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- COMPONENTE ACBr ( C:\\ACBRMONITORPLUS ) NÃO ENCONTRADO!"),
                    dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        devolveControles();
        return;
    }
    const QString pdf = vb::Left(nome, 44) + "-nfe.pdf";
    const QString copia = pasta + pdf;
    if (fs::FileExists(copia)) {
        proc::OpenDocument(fs::Resolve(copia));
        Label1->hide();
        devolveControles();
        return;
    }
    auto falha = [this](const QString& texto, int icone, const QString& titulo) {
        dlg::MsgBox(texto, icone, titulo);
        Label1->hide();
        devolveControles();
    };
    const auto comando = danfe::ComandoDanfePdf(pasta + nome);
    QString erro;
    if (!comando)
        return falha(QStringLiteral("Erro! O caminho do XML não pode ser passado ao monitor: ") + pasta + nome,
                     dlg::vbInformation, QStringLiteral("Atenção"));
    auto pedido = danfe::EnviaComando(*comando, &erro);
    if (!pedido)
        return falha(erro, dlg::vbInformation, QStringLiteral("Atenção"));

    const QString feito = acbr::PastaPdf() + pdf;
    const bool pronto = acbr::Espera(
        [&] { return acbr::PdfCompleto(feito); }, {}, Label1,
        [this](int n) {
            // The message blinks while the countdown runs.
            Label1->setVisible(!Label1->isVisible());
            return QStringLiteral("... AGUARDE.. CRIANDO VISUALIZAÇÃO... ") + QString::number(n) +
                   QStringLiteral(" Segundo(s)...");
        },
        60, 60);
    if (!pronto) {
        pedido->Desiste();
        dlg::MsgBox(QStringLiteral("--- ERRO --- FALHA AO GERAR!"), dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        devolveControles();
        return;
    }
    if (!fs::CopyFile(fs::Resolve(feito), copia, true))
        return falha(QStringLiteral("Erro! Não foi possível copiar o PDF para ") + copia, dlg::vbInformation,
                     QStringLiteral("Atenção"));
    Label1->hide();
    proc::OpenDocument(fs::Resolve(copia));
    devolveControles();
}

void frmnfedenegada::Command2_Click()
{
    frmenviaemail w;
    w.Load();
    w.List1->clear();
    for (int i = 0; i < File1->count(); ++i)
        w.List1->addItem(fs::Folder(fs::Resolve(pastaMostrada_)) + File1->List(i));
    w.txtpara->setText(QString());
    w.txtassunto->setText(QStringLiteral("NF-e DENEGADA(s)"));
    w.txtmsg->setPlainText(QStringLiteral("SEGUE XML(s) EM ANEXO"));
    dlg::ShowModal(&w);
}
