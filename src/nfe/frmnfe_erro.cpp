#include "nfe/frmnfe_erro.h"

#include "platform/fs.h"
#include "platform/text.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

VisorArquivo::VisorArquivo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void VisorArquivo::Navigate(const QString& caminho)
{
    caminho_ = caminho;
    QFile f(fs::Resolve(caminho));
    if (!f.open(QIODevice::ReadOnly)) {
        setPlainText(QStringLiteral("Arquivo não encontrado: ") + caminho);
        return;
    }
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError())
        texto = text::DecodeCp1252(bytes);
    setPlainText(texto);
}

frmNfe_Erro::frmNfe_Erro(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmNfe_Erro"));
    setWindowTitle(QStringLiteral("LOGs"));
    WB = new VisorArquivo(this);
    WB->setObjectName(QStringLiteral("WB"));
    Command1 = new QPushButton(QStringLiteral("FECHAR"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(WB, 1);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(Command1);
    v->addLayout(h);
    resize(760, 520);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmNfe_Erro::Command1_Click() { Unload(); }
