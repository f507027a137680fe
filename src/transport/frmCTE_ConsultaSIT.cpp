#include "transport/frmCTE_ConsultaSIT.h"

#include "shell/variaveis.h"

#include <QLineEdit>

frmCTE_ConsultaSIT::frmCTE_ConsultaSIT(QWidget* parent) : frmconsitnfe(nfe::consulta::Documento::Cte, parent)
{
    setObjectName(QStringLiteral("frmCTE_ConsultaSIT"));
    setWindowTitle(QStringLiteral("Consulta Situação CTe"));
}

void frmCTE_ConsultaSIT::Form_Load()
{
    const QString chave = Var.RetornoBusca2.toString();
    if (!chave.isEmpty())
        txtchave->setText(chave);
}
