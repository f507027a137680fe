#include "transport/frmMDF_Consulta.h"

#include "invoice/controle_dados.h"
#include "transport/estado_mdfe.h"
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

QStringList frmMDF_Consulta::leRespostasDaChave(const QString& chave)
{
    // An event's answer the monitor left after its wait ended is the MDF-e's owner's to record.
    QStringList linhas;
    transporte::AnotaNoDono([&] {
        if (const int n = mdfe::RegistraEventosRespondidos(*saida::BancoDados(), chave); n > 0)
            linhas << QStringLiteral("Retorno de evento do MDF-e deixado pelo monitor gravado (%1 pedido(s) encerrado(s)).")
                          .arg(n);
    });
    return linhas;
}

void frmMDF_Consulta::registraSituacao(const QString& chave, const QString& caminho)
{
    // The manifest's authorisation, or the authority's word that it never received it, ends the
    // wait of the request the program handed over.
    transporte::AnotaNoDono([&] {
        if (mdfe::RegistraConsultaSituacao(*saida::BancoDados(), chave, caminho))
            List1->addItem(QStringLiteral("Situação gravada no MDF-e."));
    });
}
