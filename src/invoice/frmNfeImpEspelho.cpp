#include "invoice/frmNfeImpEspelho.h"

#include "invoice/controle_dados.h"
#include "invoice/frmsaida.h"
#include "platform/dialogs.h"
#include "platform/fs.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmNfeImpEspelho::frmNfeImpEspelho(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmNfeImpEspelho"));
    setWindowTitle(QStringLiteral("Importa Espelho de NFe de Importação"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    Command1 = new QPushButton(QStringLiteral("Selecionar Arquivo XML"), this);
    Command2 = new QPushButton(QStringLiteral("SAIR"), this);
    txtSerie = new QLineEdit(this);
    txtNF = new QLineEdit(this);
    txtASP = new QLineEdit(QStringLiteral("\""), this);
    for (QLineEdit* e : {txtSerie, txtNF, txtASP}) {
        e->setReadOnly(true);
        e->setMaximumWidth(90);
    }
    h->addWidget(Command1);
    h->addWidget(txtSerie);
    h->addWidget(txtNF);
    h->addWidget(txtASP);
    h->addStretch(1);
    h->addWidget(Command2);
    v->addLayout(h);
    QFont courier(QStringLiteral("Courier New"));
    for (int i = 0; i < 4; ++i) {
        List1[i] = new QListWidget(this);
        List1[i]->setObjectName(QStringLiteral("List1_%1").arg(i));
        List1[i]->setFont(courier);
    }
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setFont(courier);
    v->addWidget(List1[0], 1);
    auto* meio = new QHBoxLayout;
    meio->addWidget(List1[3], 1);
    meio->addWidget(List2, 1);
    v->addLayout(meio, 2);
    v->addWidget(List1[2], 1);
    v->addWidget(List1[1], 1);
    resize(900, 640);
    for (QPushButton* b : {Command1, Command2})
        b->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmNfeImpEspelho::Form_Load()
{
    if (auto* nota = Forms::find<frmsaida>()) {
        Serie = nota->txtSerie->text();
        Numero = nota->txtnfnr->text();
    }
    txtSerie->setText(Serie);
    txtNF->setText(Numero);
}

void frmNfeImpEspelho::mostraListas()
{
    for (int i = 0; i < 4; ++i) {
        List1[i]->clear();
        List1[i]->addItems(Leitor.Lista[i]);
    }
    List2->clear();
    List2->addItems(Leitor.Lista2);
}

void frmNfeImpEspelho::Command1_Click()
{
    Arquivo.clear();
    Arquivo = dlg::GetOpenFileName(QStringLiteral("XML da NFe de Importação"));
    if (Arquivo.isEmpty() || !fs::FileExists(Arquivo)) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- ARQUIVO NÃO ENCONTRADO!"), dlg::vbExclamation,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    QString motivo;
    if (!Leitor.Abre(Arquivo, &motivo)) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- O arquivo ") + Arquivo + QStringLiteral(" não foi lido: ") + motivo,
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Command2->setEnabled(false);
    QString erro;
    const auto r = espelho::Importa(saida::BancoDados(), Serie, Numero, Leitor, &erro);
    mostraListas();
    QApplication::restoreOverrideCursor();
    Command2->setEnabled(true);
    switch (r) {
    case espelho::ResultadoImportacao::Importado:
        Unload();
        return;
    case espelho::ResultadoImportacao::SemDestinatario:
        dlg::MsgBox(QStringLiteral("--- ERRO --- O ARQUIVO NÃO TRAZ O DESTINATÁRIO DA NOTA! "
                                   "Nada foi importado."),
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    case espelho::ResultadoImportacao::SemItem:
        dlg::MsgBox(QStringLiteral("--- ERRO --- O ARQUIVO NÃO TRAZ O ITEM %1 DA NOTA (CÓDIGO, "
                                   "QUANTIDADE E VALOR)! Nada foi importado.")
                        .arg(erro),
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    case espelho::ResultadoImportacao::Recusada:
        dlg::MsgBox(erro + QStringLiteral("\r\nArquivo: ") + Arquivo + QStringLiteral("\r\nNada foi importado."),
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    case espelho::ResultadoImportacao::Erro:
        dlg::MsgBox(QStringLiteral("--- ERRO --- NÃO FOI POSSÍVEL GRAVAR A IMPORTAÇÃO! Nada foi "
                                   "importado.\r\n") + erro,
                    dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        return;
    }
}

void frmNfeImpEspelho::Command2_Click()
{
    Unload();
}
