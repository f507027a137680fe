#include "nfe/acoes_nfe.h"

#include "nfe/estado_nfe.h"
#include "platform/dialogs.h"
#include "shell/variaveis.h"

namespace nfe {

QString RecusaAcao(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao)
{
    // A paper invoice has no answer to wait for.
    if ((acao == AcaoNota::Editar || acao == AcaoNota::ConfirmarManual) && estado::NotaEmPapel())
        return {};
    using estado::Acao;
    const estado::Situacao s = estado::SituacaoAtual(banco, serie, numero);
    switch (acao) {
    case AcaoNota::Editar:
        return estado::Permite(s.estado, Acao::Editar).recusa;
    case AcaoNota::Enviar:
        // A request signed in contingency is written again to be transmitted.
        return estado::Permite(s.estado, s.estado == estado::Estado::EmContingencia ? Acao::Reenviar : Acao::Enviar)
            .recusa;
    case AcaoNota::Recuperar:
        // The retrieval of an NF-e in processing hands over nothing new: it waits for the answer
        // of the request already out.
        if (s.estado == estado::Estado::Aguardando)
            return {};
        return estado::Permite(s.estado, Acao::Enviar).recusa;
    case AcaoNota::CartaCorrecao:
        return estado::Permite(s.estado, Acao::CartaCorrecao).recusa;
    case AcaoNota::Cancelar:
        if (const auto r = estado::Permite(s.estado, Acao::Cancelar); !r)
            return r.recusa;
        return RecusaCancelamentoPorManifesto(*banco, estado::ChavesDoNumero(banco, s.serie, s.numero));
    case AcaoNota::ConfirmarManual:
        // Marked processed without any answer of the authority: only what could still be
        // changed, never an NF-e handed over, whose outcome would then never be recorded.
        return estado::Permite(s.estado, Acao::Editar).recusa;
    case AcaoNota::LiberarPedido:
        return estado::Permite(s.estado, Acao::LiberarPedido).recusa;
    }
    return {};
}

bool AcaoRecusada(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao)
{
    QString motivo;
    try {
        motivo = RecusaAcao(banco, serie, numero, acao);
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        return true;
    }
    if (motivo.isEmpty())
        return false;
    dlg::MsgBox(motivo, dlg::vbCritical, QStringLiteral("ATENÇÃO"));
    return true;
}

QString RecusaCancelamentoPorManifesto(db::Database& banco, const QStringList& chaves)
{
    QString marcas;
    QVariantList valores;
    for (const QString& k : chaves) {
        if (k.trimmed().isEmpty())
            continue;  // an empty key names no invoice
        marcas += marcas.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        valores << k.trimmed();
    }
    if (valores.isEmpty())
        return {};
    auto rs = banco.OpenRecordset(
        QStringLiteral("select m.serie, m.mdfnr from mdf m join MDFNF n on n.serie = m.serie and n.mdfnr = m.mdfnr "
                       "where upper(trim(coalesce(m.ok, ''))) = 'S' and upper(trim(coalesce(m.openc, ''))) <> 'S' "
                       "and trim(n.Chave) in (%1) order by m.serie, m.mdfnr limit 1")
            .arg(marcas),
        valores);
    if (rs.Eof())
        return {};
    return QStringLiteral("A NF-e é transportada pelo MDF-e %1/%2, autorizado e não encerrado: encerre ou cancele o "
                          "manifesto antes de cancelar a NF-e. (SEFAZ: rejeição 690)")
        .arg(rs["serie"].toString().trimmed(), rs["mdfnr"].toString().trimmed());
}

}  // namespace nfe
