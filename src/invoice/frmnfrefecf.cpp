#include "invoice/frmnfrefecf.h"

#include <QComboBox>
#include <QLineEdit>

frmnfrefecf::frmnfrefecf(QWidget* parent) : saida::DialogoReferencia(parent)
{
    setObjectName(QStringLiteral("frmnfrefecf"));
    setWindowTitle(QStringLiteral("Nota Fiscal Referênciada - ECF"));
    txtnrecf = new QLineEdit(this);
    txtnrecf->setObjectName(QStringLiteral("txtnrecf"));
    txtnrecf->setMaxLength(20);
    txtnrcoo = new QLineEdit(this);
    txtnrcoo->setObjectName(QStringLiteral("txtnrcoo"));
    txtnrcoo->setMaxLength(10);
    txtmodelo = new QComboBox(this);
    txtmodelo->setObjectName(QStringLiteral("txtmodelo"));
    txtmodelo->addItems({QStringLiteral("2B"), QStringLiteral("2C"), QStringLiteral("2D")});
    adicionaCampo(QStringLiteral("NR ECF"), txtnrecf);
    adicionaCampo(QStringLiteral("COO No"), txtnrcoo);
    adicionaCampo(QStringLiteral("Modelo"), txtmodelo);
    defineGrade({{"nrecf", "NR ECF", {}, 45}, {"nrcoo", "COO No", {}, 35}, {"modelo", "Modelo", {}, 15}});
}

QString frmnfrefecf::condicaoModelo() const
{
    return QStringLiteral("modelo in (?, ?, ?)");
}

QVariantList frmnfrefecf::modelos() const
{
    return {QStringLiteral("2B"), QStringLiteral("2C"), QStringLiteral("2D")};
}

void frmnfrefecf::Command1_Click()
{
    if (ReferenciaRecusada(QStringLiteral("refECF")))
        return;
    if (!Grava({{"modelo", txtmodelo->currentText()}, {"nrecf", txtnrecf->text()}, {"nrcoo", txtnrcoo->text()}}))
        return;
    txtnrecf->clear();
    txtnrecf->setFocus();
}
