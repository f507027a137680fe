#include "transport/frmTabelaICM.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmTabelaICM::frmTabelaICM(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmTabelaICM"));
    setWindowTitle(QStringLiteral("Aliquotas de ICMS"));
    auto lista = [this](const char* nome) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(nome));
        c->setEditable(false);
        return c;
    };
    cboOrig = lista("cboOrig");
    cboDest = lista("cboDest");
    txtICM = campos::Caixa(this, "txtICM", 10);
    Command1 = campos::Botao(this, "Command1", QStringLiteral("Salvar"));
    Command2 = campos::Botao(this, "Command2", QStringLiteral("Excluir"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    List1->setFocusPolicy(Qt::NoFocus);

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, QStringLiteral("UF ORIGEM"), cboOrig);
    campos::Poe(g, 0, 1, QStringLiteral("UF DESTINO"), cboDest);
    campos::Poe(g, 0, 2, QStringLiteral("ALIQ.ICMS"), txtICM);
    g->addWidget(Command1, 1, 3);
    g->addWidget(Command2, 1, 4);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(g);
    raiz->addWidget(List1, 1);
    resize(780, 480);

    setEscCloses(true);
    connect(cboDest, &QComboBox::activated, this, [this] { cboDest_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

frmTabelaICM::~frmTabelaICM() = default;

void frmTabelaICM::Form_Load()
{
    QStringList ufs = cte::UfsFederacao();
    ufs.sort();
    cboOrig->addItems(ufs);
    cboDest->addItems(ufs);
    cboOrig->setCurrentIndex(-1);
    cboDest->setCurrentIndex(-1);
    Command2->setEnabled(false);
    MontaListaAliquotas();
}

void frmTabelaICM::MontaListaAliquotas()
{
    List1->clear();
    try {
        List1->addItems(cte::ListaAliquotas(*cte::BancoCte(), ultimo_));
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
}

void frmTabelaICM::cboDest_Click()
{
    std::optional<double> aliquota;
    try {
        aliquota = cte::Aliquota(*cte::BancoCte(), cboOrig->currentText(), cboDest->currentText());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    if (aliquota) {
        txtICM->setText(vb::CStr(*aliquota));
        Command2->setEnabled(true);
        atualUf_ = cboOrig->currentText();
        atualDest_ = cboDest->currentText();
    } else {
        txtICM->clear();
        Command2->setEnabled(false);
    }
}

void frmTabelaICM::Command1_Click()
{
    const QString uf = cboOrig->currentText().trimmed();
    const QString dest = cboDest->currentText().trimmed();
    if (uf.isEmpty() || dest.isEmpty() || !vb::IsNumeroDigitado(txtICM->text())) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- Dados incompletos!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    try {
        cte::GravaAliquota(cte::BancoCte(), uf, dest, vb::CNumeroDigitado(txtICM->text()));
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    atualUf_ = uf;
    atualDest_ = dest;
    MontaListaAliquotas();
    cboOrig->setFocus();
}

void frmTabelaICM::Command2_Click()
{
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton2,
                    dlg::kAtencao) == dlg::vbYes) {
        try {
            cte::ExcluiAliquota(*cte::BancoCte(), atualUf_, atualDest_);
        } catch (const db::DbError& e) {
            fiscal::MostraErro(e);
        }
        atualUf_.clear();
        atualDest_.clear();
    }
    Command2->setEnabled(false);
    MontaListaAliquotas();
    cboOrig->setFocus();
}
