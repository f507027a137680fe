#include "invoice/frmnfrefmod1.h"

#include "invoice/referencias.h"
#include "platform/dialogs.h"
#include "platform/vb.h"

#include <QComboBox>
#include <QLineEdit>

frmnfrefmod1::frmnfrefmod1(QWidget* parent) : frmnfrefmod1(parent, QStringLiteral("Cnpj")) {}

frmnfrefmod1::frmnfrefmod1(QWidget* parent, const QString& rotuloCnpj) : saida::DialogoReferencia(parent)
{
    setObjectName(QStringLiteral("frmnfrefmod1"));
    setWindowTitle(QStringLiteral("Nota Fiscal Referênciada - Modelo 1 ou 1A"));
    criaCamposNota(rotuloCnpj);
    defineGrade({{"serie", "Serie", {}, 12},
                 {"nf", "NF No", {}, 20},
                 {"uf", "UF", {}, 10},
                 {"dt", "Mes/Ano", {}, 15},
                 {"cpf", "Cnpj", {}, 38}});
}

void frmnfrefmod1::criaCamposNota(const QString& rotuloCnpj)
{
    auto caixa = [this](const char* nome, int tamanho) {
        auto* c = new QLineEdit(this);
        c->setObjectName(QString::fromLatin1(nome));
        c->setMaxLength(tamanho);
        return c;
    };
    txtSerie = caixa("txtSerie", 3);
    txtNF = caixa("txtNF", 10);
    txtUF = new QComboBox(this);
    txtUF->setObjectName(QStringLiteral("txtUF"));
    txtUF->addItems(saida::ListaUFsIbge());
    txtUF->setCurrentIndex(-1);
    txtmesano = caixa("txtmesano", 4);
    txtcpf = caixa("txtcpf", 14);
    adicionaCampo(QStringLiteral("Serie"), txtSerie);
    adicionaCampo(QStringLiteral("NF No"), txtNF);
    adicionaCampo(QStringLiteral("UF"), txtUF);
    adicionaCampo(QStringLiteral("Ano/Mês"), txtmesano);
    adicionaCampo(rotuloCnpj, txtcpf);
}

QString frmnfrefmod1::condicaoModelo() const
{
    return QStringLiteral("modelo = ?");
}

QVariantList frmnfrefmod1::modelos() const
{
    return {QStringLiteral("1")};
}

bool frmnfrefmod1::camposCompletos() const
{
    for (const QString& t : {txtSerie->text(), txtNF->text(), txtUF->currentText(), txtmesano->text(),
                             txtcpf->text()})
        if (vb::Trim(t).isEmpty()) {
            dlg::MsgBox(QStringLiteral("Dados incompletos!"), dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
            return false;
        }
    return true;
}

QString frmnfrefmod1::codigoUF() const
{
    return vb::Mid(txtUF->currentText(), 4, 2);
}

void frmnfrefmod1::Command1_Click()
{
    if (ReferenciaRecusada(QStringLiteral("refNF")) || !camposCompletos())
        return;
    if (!Grava({{"uf", codigoUF()},
                {"dt", txtmesano->text()},
                {"cpf", txtcpf->text()},
                {"serie", txtSerie->text()},
                {"nf", txtNF->text()},
                {"modelo", QStringLiteral("1")}}))
        return;
    txtSerie->clear();
    txtSerie->setFocus();
}
