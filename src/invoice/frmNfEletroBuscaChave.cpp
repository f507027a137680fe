#include "invoice/frmNfEletroBuscaChave.h"

#include "invoice/referencias.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString ErroBase = QStringLiteral("--- ERRO --- Não foi possivel acessar base do quorvelta!");
}

frmNfEletroBuscaChave::frmNfEletroBuscaChave(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmNfEletroBuscaChave"));
    setWindowTitle(QStringLiteral("Localiza Chave de Acesso"));
    auto* raiz = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Selcione um fornecedor"), this);
    cboFor = new QComboBox(this);
    cboFor->setObjectName(QStringLiteral("cboFor"));
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    cboFor->setFont(fixa);
    Label1->setBuddy(cboFor);
    auto* titulo = new QLabel(QStringLiteral("NF-e do Fornecedor Selecionado"), this);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"dte", "Emissão", "dd/mm/yyyy", 14},
                            {"serie", "Serie", {}, 8},
                            {"nf", "NF No", {}, 12},
                            {"vrnf", "Vr Total NF", "Currency", 16},
                            {"chave", "Chave de Acesso", {}, 48}});
    Command1 = new QPushButton(QStringLiteral("Selecionar"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    Command1->setEnabled(false);
    Command2 = new QPushButton(QStringLiteral("Cancelar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    raiz->addWidget(Label1);
    raiz->addWidget(cboFor);
    raiz->addWidget(titulo);
    raiz->addWidget(DBGrid1, 1);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(Command1);
    h->addWidget(Command2);
    raiz->addLayout(h);
    resize(820, 460);

    connect(cboFor, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            cboFor_Click();
    });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmNfEletroBuscaChave::Form_Load()
{
    const QString arquivo = settings::PathIn(Var.PastaPrograma, QStringLiteral("caminho.txt"));
    if (!fs::FileExists(arquivo)) {
        semBase();
        return;
    }
    const QString linha = vb::Trim(settings::LastLine(Var.PastaPrograma, QStringLiteral("caminho.txt")).value_or(QString()));
    pasta_ = linha.isEmpty() ? QString() : settings::AsFolder(linha);
    if (pasta_.isEmpty() || !fs::FileExists(pasta_ + QStringLiteral("Papel.mdb"))) {
        semBase();
        return;
    }
    try {
        db::DatabasePtr papel = db::OpenSource(fs::Resolve(pasta_ + QStringLiteral("papel.mdb")));
        db::Recordset rs = papel->OpenRecordset(QStringLiteral("select * from fornecedor"));
        QStringList itens;
        while (!rs.Eof()) {
            itens << saida::ItemFornecedor(rs["razao"].toString(), rs["cpf"].toString());
            rs.MoveNext();
        }
        const QSignalBlocker bloqueio(cboFor);
        cboFor->addItems(itens);
        cboFor->setCurrentIndex(-1);
    } catch (const db::DbError&) {
        semBase();
    }
}

void frmNfEletroBuscaChave::semBase()
{
    dlg::MsgBox(ErroBase, dlg::vbCritical, QStringLiteral("Atenção"));
    cboFor->setEnabled(false);
    DBGrid1->setEnabled(false);
    Command1->setEnabled(false);
}

void frmNfEletroBuscaChave::cboFor_Click()
{
    const QString cnpj = saida::CnpjDoItem(cboFor->currentText());
    try {
        if (!sped_)
            sped_ = db::OpenSource(fs::Resolve(pasta_ + QStringLiteral("sped.mdb")));
        Data1 = sped_->OpenRecordset(
            QStringLiteral("select * from nfdados where mid(chave, 7, 14) = ? order by dte desc"), {cnpj});
        DBGrid1->Preenche(Data1);
    } catch (const db::DbError&) {
        // sped.mdb missing or without its table: the supplier's NF-e cannot be listed.
        sped_.reset();
        DBGrid1->setRowCount(0);
        dlg::MsgBox(ErroBase, dlg::vbCritical, QStringLiteral("Atenção"));
    }
}

void frmNfEletroBuscaChave::DBGrid1_DblClick()
{
    if (DBGrid1->linhaAtual() >= 0)
        Command1->setEnabled(true);
}

void frmNfEletroBuscaChave::Command1_Click()
{
    const int r = DBGrid1->linhaAtual();
    // A supplier without NF-e chosen after a row of another one: nothing to hand back yet.
    if (r < 0)
        return;
    Var.RetornoBusca = DBGrid1->valor(r, QStringLiteral("chave")).toString();
    Data1.Close();
    sped_.reset();
    Unload();
}

void frmNfEletroBuscaChave::Command2_Click()
{
    Var.RetornoBusca = QString();
    Data1.Close();
    sped_.reset();
    Unload();
}
