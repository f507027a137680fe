#include "nfe/frmnfe_erro.h"

#include "nfe/entregas_nfe.h"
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
    // Only the start a window shows is read: the monitor's file may be of any size, and growing.
    const auto inicio = nfe::estado::LeInicioDoRelatorio(caminho);
    if (!inicio) {
        setPlainText(QStringLiteral("Arquivo não encontrado: ") + caminho);
        return;
    }
    // Kept across the cut: a character the start ends inside of is not taken for a wrong code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(inicio->texto);
    if (utf8.hasError())
        texto = text::DecodeCp1252(inicio->texto);
    if (inicio->cortado())
        texto += QStringLiteral("\n[... arquivo cortado na tela (%1 bytes ao todo)]").arg(inicio->tamanho);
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
