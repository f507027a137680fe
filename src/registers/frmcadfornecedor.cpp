#include "registers/frmcadfornecedor.h"

#include "platform/dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Label above field, in a grid of rows.
using campos::Poe;
}  // namespace

frmcadfornecedor::frmcadfornecedor(QWidget* parent) : frmcadparte(QStringLiteral("F"), parent)
{
    setObjectName("frmcadfornecedor");
    setWindowTitle(QStringLiteral("Fornecedores - Cadastro - Manutenção | * = Campos de preenchimento obrigatório | F2 = Importa Cadastro"));
    txtFone->setMaxLength(30);

    auto* g = new QGridLayout;
    Poe(g, 0, 0, QStringLiteral("Código"), txtCdCli);
    Poe(g, 0, 1, QStringLiteral("Cnpj *"), txtcpf);
    Poe(g, 0, 2, QStringLiteral("Razão Social *"), txtNmCli, 2);
    Poe(g, 0, 4, QStringLiteral("Fantasia *"), txtnmfant, 2);
    Poe(g, 1, 0, QStringLiteral("Inscr.Estadual"), txtrg);
    Poe(g, 1, 1, QStringLiteral("Endereço *"), txtRua, 3);
    Poe(g, 1, 4, QStringLiteral("Nº *"), txtNr);
    Poe(g, 1, 5, QStringLiteral("Bairro *"), txtBairro);
    Poe(g, 2, 0, QStringLiteral("Cep *"), txtCEP);
    Poe(g, 2, 1, QStringLiteral("Municipio *"), txtCidade, 2);
    Poe(g, 2, 3, QStringLiteral("UF *"), txtUF);
    Poe(g, 2, 4, QStringLiteral("Fone"), txtFone);
    Poe(g, 2, 5, QStringLiteral("Contato"), txtcontato);
    g->addWidget(Command1, 5, 5);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(DBGrid1, 1);
    resize(900, 560);

    setTabOrder(txtCdCli, txtcpf);
    setTabOrder(txtcpf, txtNmCli);
    setTabOrder(txtNmCli, txtnmfant);
    setTabOrder(txtnmfant, txtrg);
    setTabOrder(txtrg, txtRua);
    setTabOrder(txtRua, txtNr);
    setTabOrder(txtNr, txtBairro);
    setTabOrder(txtBairro, txtCEP);
    setTabOrder(txtCEP, txtCidade);
    setTabOrder(txtCidade, txtUF);
    setTabOrder(txtUF, txtFone);
    setTabOrder(txtFone, txtcontato);
    setTabOrder(txtcontato, Command1);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    onLostFocus(txtcpf, [this] { txtcpf_LostFocus(); });
    markFocusAll();
    // What the registers keep reaches the fiscal files, whose fields hold no control character.
    campos::SemControleEmTodas(this);
}

void frmcadfornecedor::Command1_Click()
{
    GravaParteSimples(false);
}

void frmcadfornecedor::LimpaCampos()
{
    LimpaCamposSimples();
}

void frmcadfornecedor::txtcpf_LostFocus()
{
    const QString digitado = MascaraCpf();
    if (ParteSalvaNaTela())
        return;
    try {
        if (AchaCpf(txtcpf->text())) {
            dlg::MsgBox(QStringLiteral("CNPJ já cadastrado!"), dlg::vbExclamation, QStringLiteral("ATENÇAO"));
            txtcpf->setFocus();
        }
    } catch (const db::DbError& e) {
        MostraErro(e);
        return;
    }
    OfereceBuscaReceita(digitado, {{"nome", txtNmCli},
                                   {"fantasia", txtnmfant},
                                   {"cep", txtCEP},
                                   {"logradouro", txtRua},
                                   {"numero", txtNr},
                                   {"bairro", txtBairro},
                                   {"municipio", txtCidade},
                                   {"uf", txtUF}});
}
