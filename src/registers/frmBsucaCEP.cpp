#include "registers/frmBsucaCEP.h"

#include "platform/dialogs.h"
#include "registers/buscacep.h"
#include "registers/frmcadcliente.h"
#include "shell/rotinas.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

frmBsucaCEP::frmBsucaCEP(QWidget* parent) : Form(parent)
{
    setObjectName("frmBsucaCEP");
    setWindowTitle(QStringLiteral("Busca CEP"));
    Label1 = new QLabel(QStringLiteral("CEP"), this);
    Label1->setObjectName("Label1");
    txtCep = new QLineEdit(this);
    txtCep->setObjectName("txtCep");
    txtCep->setMaxLength(8);
    Command1 = new QPushButton(QStringLiteral("Buscar"), this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton(QStringLiteral("Sair"), this);
    Command2->setObjectName("Command2");
    Label2 = new QLabel(QStringLiteral("Aguarde..."), this);
    Label2->setObjectName("Label2");
    Label2->setVisible(false);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    auto* g = new QGridLayout(this);
    g->addWidget(Label1, 0, 0);
    g->addWidget(txtCep, 1, 0);
    g->addWidget(Command1, 1, 1);
    g->addWidget(Command2, 1, 2);
    g->addWidget(Label2, 2, 0, 1, 3);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    setEnterAsTab();
    setEscCloses();
}

void frmBsucaCEP::Timer1_Timer()
{
    Label2->setVisible(Label2->isHidden());
}

void frmBsucaCEP::Command1_Click()
{
    // Only the eight digits go to the service.
    const QString cep = txtCep->text().trimmed();
    bool valido = cep.size() == 8;
    for (const QChar c : cep)
        valido = valido && c >= u'0' && c <= u'9';
    if (!valido) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- CEP inválido!"), dlg::vbCritical, QStringLiteral("Atenção"));
        return;
    }
    Timer1->start();
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const buscacep::Resultado r = buscacep::ConsultaCepXml(cep);
    Timer1->stop();
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        Label2->setVisible(false);
        dlg::MsgBox(r.falha + QStringLiteral("\rCONEXÃO COM A INTERNET E/OU WEBSERVICE FALHOU!"), dlg::vbInformation,
                    QStringLiteral("Atenção"));
        Command1->setEnabled(true);
        Command2->setEnabled(true);
        return;
    }
    const buscacep::Endereco& e = r.endereco;
    if (auto* cli = Forms::find<frmcadcliente>()) {
        cli->txtRua->setText(rotinas::TiraAcentos((e.tipoLogradouro + QStringLiteral(" ") + e.logradouro).toUpper().trimmed()));
        cli->txtNr->clear();
        cli->txtBairro->setText(rotinas::TiraAcentos(e.bairro.toUpper().trimmed()));
        cli->txtCEP->setText(txtCep->text());
        cli->txtCidade->setText(rotinas::TiraAcentos(e.cidade.toUpper().trimmed()));
        cli->txtUF->setText(e.uf.trimmed());
        cli->txtcdcid->setText(e.ibge.mid(2, 10));
        cli->txtcduf->setText(e.ibge.left(2));
        cli->txtcdpais->setText(QStringLiteral("1058"));
    }
    Unload();
}
