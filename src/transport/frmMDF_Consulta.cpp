#include "transport/frmMDF_Consulta.h"

#include "transport/frmMDF_Reimp.h"

#include <QLineEdit>

frmMDF_Consulta::frmMDF_Consulta(QWidget* parent) : frmconsitnfe(nfe::consulta::Documento::Mdfe, parent)
{
    setObjectName(QStringLiteral("frmMDF_Consulta"));
    setWindowTitle(QStringLiteral("MDF-e Consulta Situação"));
}

void frmMDF_Consulta::Form_Load()
{
    const QString chave = mdfe::TomaChave();
    if (!chave.isEmpty())
        txtchave->setText(chave);
}
