#include "maintenance/frmcompactapasta.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "shell/variaveis.h"
#include "shell/zipwrapper_records.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmcompactapasta::frmcompactapasta(QWidget* parent) : Form(parent)
{
    monta();
}

frmcompactapasta::frmcompactapasta(const QString& pasta, const QString& tipo, QWidget* parent)
    : Form(parent), explicito_(true), pacote_(manutencao::PacoteXmlDe(pasta, tipo))
{
    monta();
}

void frmcompactapasta::monta()
{
    setObjectName(QStringLiteral("frmcompactapasta"));
    setWindowTitle(QStringLiteral("Compactando....."));
    Command3 = new QPushButton(QStringLiteral("Aguarde..."), this);
    lblprogresso = modaddzip::CriaLinhaProgresso(this);
    txtorigem = new QLineEdit(this);
    txtorigem->setVisible(false);
    txtzip = modaddzip::CriaCaixaZip(this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Command3);
    v->addWidget(lblprogresso);
    resize(460, 120);
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    onChange(txtzip, [this] { txtzip_Change(); });
}

void frmcompactapasta::Form_Load()
{
    if (!explicito_)
        pacote_ = manutencao::PacoteXmlPorRetorno(Var.RetornoBusca);
    modaddzip::IniciaZip(this, txtzip);
}

void frmcompactapasta::Form_Activate()
{
    Command3_Click();
}

void frmcompactapasta::Form_Unload(bool& cancel)
{
    cancel = executando_;
}

void frmcompactapasta::Command3_Click()
{
    // The button stays pressable while the packing yields: a second run into the same
    // archive must not start.
    if (executando_)
        return;
    executando_ = true;
    txtorigem->setText(pacote_.pasta);
    lblprogresso->clear();
    resultado_ = modaddzip::CompactaPasta(pacote_.arquivo, txtorigem->text());
    feito_ = true;
    lblprogresso->clear();
    executando_ = false;
    if (!resultado_) {
        // The callers take the archive they find: one left by an earlier run is not this period's.
        fs::DeleteFile(pacote_.arquivo);
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível compactar os arquivos XML.\r\n") + resultado_.erro,
                    dlg::vbCritical, QStringLiteral("Atenção"));
    }
    Unload();
}

void frmcompactapasta::txtzip_Change()
{
    lblprogresso->setText(rotinas::LinhaProgressoZip(txtzip->text()));
    QCoreApplication::processEvents();
}
