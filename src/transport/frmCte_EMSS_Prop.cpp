#include "transport/frmCte_EMSS_Prop.h"

#include "invoice/controle_dados.h"
#include "nfe/regras_transporte.h"
#include "platform/dialogs.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using campos::Botao;
using campos::Caixa;

namespace {

std::vector<produtos::ColunaLista> ColunasDonos()
{
    return {{"cpf", QStringLiteral("Cpf/Cnpj"), {}, 16}, {"rg", QStringLiteral("Rg/Ie"), {}, 14},
            {"rntrc", QStringLiteral("Rntrc"), {}, 10},  {"nome", QStringLiteral("Nome"), {}, 30},
            {"uf", QStringLiteral("UF"), {}, 5},         {"tpdono", QStringLiteral("TAC"), {}, 12},
            {"tpveic", QStringLiteral("TpVeic."), {}, 10}};
}

// The owners of a CT-e's vehicles, read from the vehicle rows that hold them; they leave with
// their vehicle, in the CT-e window.
mdfe::OrigemFilhos DonosDoConhecimento()
{
    return {[] { return cte::BancoCte(); },
            QStringLiteral("select seq as rid, cpf, RG as rg, rntrc, nome, ufdono as uf, tpdono, tpveic "
                           "from CteVeiculos where serie = ? and ctenr = ? and "
                           "(trim(coalesce(cpf, '')) <> '' or trim(coalesce(nome, '')) <> '') order by seq"),
            [](db::Database&, qint64) {}};
}

}  // namespace

frmCte_EMSS_Prop::frmCte_EMSS_Prop(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Dados Proprietário do Veículo"));
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("Cnpj/Cpf                   IE/RG                        RNTRC              "
                                              "Nome                                                      UF    Tipo"),
                               this));
    auto* linha = new QHBoxLayout;
    txtcpf = Caixa(this, "txtcpf", 18);
    txtrg = Caixa(this, "txtrg", 20);
    txtrntrc = Caixa(this, "txtrntrc", 10);
    txtNome = Caixa(this, "txtNome", 60);
    txtUF = Caixa(this, "txtUF", 2);
    Combo4 = fiscal::ListaOpcoes(this, {QStringLiteral("0 - TAC Agreg."), QStringLiteral("1 - TAC Indep."),
                                        QStringLiteral("2 - Outros")});
    Combo4->setObjectName(QStringLiteral("Combo4"));
    Combo1 = fiscal::ListaOpcoes(this, {QStringLiteral("Reboque"), QStringLiteral("Tração")});
    Combo1->setObjectName(QStringLiteral("Combo1"));
    for (QWidget* w : std::initializer_list<QWidget*>{txtcpf, txtrg, txtrntrc})
        linha->addWidget(w, 2);
    linha->addWidget(txtNome, 5);
    linha->addWidget(txtUF, 1);
    linha->addWidget(Combo4, 2);
    linha->addWidget(new QLabel(QStringLiteral("Tipo?"), this));
    linha->addWidget(Combo1, 2);
    raiz->addLayout(linha);
    auto* botoes = new QHBoxLayout;
    Command1 = Botao(this, "Command1", QStringLiteral("Salvar"));
    Command2 = Botao(this, "Command2", QStringLiteral("Voltar"));
    botoes->addStretch(1);
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);
    raiz->addLayout(botoes);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    raiz->addWidget(DBGrid1, 1);
    grade_ = std::make_unique<mdfe::GradeFilhos>(mdfe::Filho::Proprietarios, DBGrid1, ColunasDonos());
    resize(900, 380);
    setUpperCaseAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

frmCte_EMSS_Prop::~frmCte_EMSS_Prop() = default;

void frmCte_EMSS_Prop::Form_Load()
{
    serie_ = Var.SerieDocumento;
    numero_ = Var.NumeroDocumento;
    if (doConhecimento)
        grade_ = std::make_unique<mdfe::GradeFilhos>(DonosDoConhecimento(), DBGrid1, ColunasDonos());
    grade_->Vincula(serie_, numero_);
}

bool frmCte_EMSS_Prop::podeAlterar()
{
    // Owners under an empty pair would belong to no document, or be listed under the wrong one.
    if (serie_.trimmed().isEmpty() || numero_.trimmed().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Documento sem série e número! Salve o documento e abra esta tela por ele."),
                    dlg::vbExclamation, dlg::kAtencao);
        return false;
    }
    if (!somenteLeitura.isEmpty()) {
        dlg::MsgBox(somenteLeitura, dlg::vbExclamation, dlg::kAtencao);
        return false;
    }
    return true;
}

void frmCte_EMSS_Prop::Command1_Click()
{
    if (!podeAlterar())
        return;
    mdfe::Proprietario p;
    p.cpf = rotinas::DocumentoGuardado(txtcpf->text());
    // The owner's document as the authority checks it in the manifest.
    if (const QString recusa = nfe::RecusaDocumentoParte(p.cpf, QStringLiteral("\"Cnpj/Cpf\" do proprietário"));
        !recusa.isEmpty()) {
        dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
        txtcpf->setFocus();
        return;
    }
    p.rg = txtrg->text();
    // The owner's RNTRC as the manifest carries it; the manifest's writer refuses an owner
    // without one.
    p.rntrc = txtrntrc->text();
    if (const auto recusa = mdfe::ConfereRntrc(QStringLiteral("\"RNTRC\" do proprietário"), p.rntrc, false)) {
        dlg::MsgBox(recusa->mensagem, recusa->icone, recusa->titulo);
        txtrntrc->setFocus();
        return;
    }
    p.nome = txtNome->text();
    p.uf = txtUF->text();
    p.tpdono = Combo4->currentText();
    p.tpveic = Combo1->currentText();
    if (doConhecimento) {
        // The manifests' owners under the same pair belong to the manifest of that number.
        DevolveDono(p);
        Unload();
        return;
    }
    try {
        mdfe::IncluiProprietario(*saida::BancoDados(), serie_, numero_, p);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    DevolveDono(p);
    grade_->Mostra();
    for (QLineEdit* c : {txtcpf, txtrg, txtrntrc, txtNome, txtUF})
        c->clear();
    txtcpf->setFocus();
}

void frmCte_EMSS_Prop::DevolveDono(const mdfe::Proprietario& p)
{
    // The owner last saved goes back to the opener: a transport document's vehicle row takes it.
    Var.DonoCpf = p.cpf;
    Var.DonoRg = p.rg;
    Var.DonoRntrc = p.rntrc;
    Var.DonoNome = p.nome;
    Var.DonoUf = p.uf;
    Var.DonoTipo = p.tpdono;
}

void frmCte_EMSS_Prop::DBGrid1_DblClick()
{
    if (doConhecimento || DBGrid1->linhaAtual() < 0 || !podeAlterar())
        return;
    grade_->RemoveAtual();
    grade_->Mostra();
    txtcpf->setFocus();
}

void frmCte_EMSS_Prop::Command2_Click()
{
    Unload();
}
