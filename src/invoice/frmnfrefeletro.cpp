#include "invoice/frmnfrefeletro.h"

#include "invoice/frmNfEletroBuscaChave.h"
#include "invoice/referencias.h"
#include "invoice/regras_nota.h"
#include "nfe/regras_pedido.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/variaveis.h"

#include <QLineEdit>
#include <QPushButton>

frmnfrefeletro::frmnfrefeletro(QWidget* parent) : saida::DialogoReferencia(parent)
{
    setObjectName(QStringLiteral("frmnfrefeletro"));
    setWindowTitle(QStringLiteral("Nota Fiscal Referência - Modelo 55"));
    txtchave = new QLineEdit(this);
    txtchave->setObjectName(QStringLiteral("txtchave"));
    txtchave->setMaxLength(44);
    adicionaCampo(QStringLiteral("Informe a chave de acesso"), txtchave);
    Command2 = new QPushButton(QStringLiteral("Localizar Chave de Acesso Pelo CNPJ"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    adicionaCampo(QString(), Command2);
    criaFunRural();
    defineGrade({{"chave", "Chave de Acesso", {}, 95}});
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

QString frmnfrefeletro::condicaoModelo() const
{
    return QStringLiteral("modelo = ?");
}

QVariantList frmnfrefeletro::modelos() const
{
    return {QStringLiteral("55")};
}

void frmnfrefeletro::Command1_Click()
{
    const QString chave = txtchave->text();
    switch (saida::ConfereChaveReferencia(chave)) {
    case saida::ChaveReferencia::Tamanho:
        // The key stays for the clerk to correct, as after any refused save.
        dlg::MsgBox(QStringLiteral("Erro! Chave de acesso incorreta! Não contém 44 digitos."), dlg::vbCritical,
                    QStringLiteral("Atenção"));
        txtchave->setFocus();
        return;
    case saida::ChaveReferencia::Invalida:
        dlg::MsgBox(QStringLiteral("Chave de acesso inválida!"), dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    case saida::ChaveReferencia::Valida:
        break;
    }
    // The key of another kind of document (a CT-e, an MDF-e) is not an NF-e's reference.
    if (!saida::ChaveReferenciavelNfe(chave)) {
        dlg::MsgBox(QStringLiteral("Erro! A chave de acesso informada é de um documento modelo ") + chave.mid(20, 2) +
                        QStringLiteral(": a referência da NF-e aceita aqui a chave de uma NF-e (55), NFC-e (65) ou "
                                       "CF-e SAT (59)."),
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        txtchave->setFocus();
        return;
    }
    // A consumer's document (an NFC-e, a CF-e SAT) only where the authority still takes it on
    // the invoice's day.
    int regra = 0;
    if (const QString recusa = nfe::RecusaDocumentoDeConsumidor(saida::NotaParaReferencia(nota()), chave.mid(20, 2), &regra);
        !recusa.isEmpty()) {
        dlg::MsgBox(nfe::ComRegra(recusa, regra), dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        txtchave->setFocus();
        return;
    }
    if (!Grava({{"Chave", chave}, {"modelo", QStringLiteral("55")}}))
        return;
    EscreveFunRural();
    txtchave->clear();
    txtchave->setFocus();
}

void frmnfrefeletro::Command2_Click()
{
    Var.RetornoBusca = QString();
    frmNfEletroBuscaChave busca(this);
    dlg::ShowModal(&busca);
    const QString chave = vb::Trim(Var.RetornoBusca.toString());
    if (!chave.isEmpty()) {
        txtchave->setText(chave);
        txtchave->setFocus();
    }
}
