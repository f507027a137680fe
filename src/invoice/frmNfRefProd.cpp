#include "invoice/frmNfRefProd.h"

#include "platform/dialogs.h"
#include "platform/vb.h"

#include <QComboBox>
#include <QLineEdit>

frmNfRefProd::frmNfRefProd(QWidget* parent) : frmnfrefmod1(parent, QStringLiteral("Cnpj/Cpf"))
{
    setObjectName(QStringLiteral("frmNfRefProd"));
    setWindowTitle(QStringLiteral("Nota Fiscal Referênciada - Produtor"));
    txtmesano->setToolTip(QStringLiteral(
        "Informe os dois últimos digito do ano e o mês com dois digitos sem a barra separadora."));
    txtIE = new QLineEdit(this);
    txtIE->setObjectName(QStringLiteral("txtIE"));
    txtmodelo = new QComboBox(this);
    txtmodelo->setObjectName(QStringLiteral("txtmodelo"));
    txtmodelo->addItems({QStringLiteral("01"), QStringLiteral("04")});
    adicionaCampo(QStringLiteral("IE"), txtIE);
    adicionaCampo(QStringLiteral("Modelo"), txtmodelo);
    criaFunRural();
}

QString frmNfRefProd::condicaoModelo() const
{
    return QStringLiteral("modelo in (?, ?)");
}

QVariantList frmNfRefProd::modelos() const
{
    return {QStringLiteral("01"), QStringLiteral("04")};
}

void frmNfRefProd::Command1_Click()
{
    if (ReferenciaRecusada(QStringLiteral("refNFP")) || !camposCompletos())
        return;
    if (vb::Trim(txtmesano->text()).size() != 4) {
        dlg::MsgBox(QStringLiteral("Erro! Ano e mês informado no formato incorreto!"), dlg::vbCritical,
                    QStringLiteral("Atenção"));
        return;
    }
    if (!Grava({{"uf", codigoUF()},
                {"dt", txtmesano->text()},
                {"cpf", txtcpf->text()},
                {"serie", txtSerie->text()},
                {"nf", txtNF->text()},
                {"modelo", txtmodelo->currentText()},
                {"inscest", txtIE->text()}}))
        return;
    EscreveFunRural();
    txtSerie->clear();
    txtSerie->setFocus();
}
