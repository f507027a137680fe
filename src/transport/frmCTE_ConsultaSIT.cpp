#include "transport/frmCTE_ConsultaSIT.h"

#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/estado_cte.h"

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

QStringList frmCTE_ConsultaSIT::leRespostasDaChave(const QString& chave)
{
    // An event's answer the monitor left after its wait ended is the CT-e's owner's to record.
    if (!cte::BancoCteExiste())
        return {};
    QStringList linhas;
    transporte::AnotaNoDono([&] {
        if (const int n = cte::RegistraEventosRespondidos(*cte::BancoCte(), chave); n > 0)
            linhas << QStringLiteral("Retorno de evento do CT-e deixado pelo monitor gravado (%1 pedido(s) encerrado(s)).")
                          .arg(n);
    });
    return linhas;
}

void frmCTE_ConsultaSIT::registraSituacao(const QString& chave, const QString& caminho)
{
    // The CT-e's authorisation, or the authority's word that it never received it, ends the wait
    // of the request the program handed over.
    if (!cte::BancoCteExiste())
        return;
    transporte::AnotaNoDono([&] {
        if (cte::RegistraConsultaSituacao(*cte::BancoCte(), chave, caminho))
            List1->addItem(QStringLiteral("Situação gravada no CT-e."));
    });
}
