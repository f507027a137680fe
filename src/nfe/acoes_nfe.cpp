#include "nfe/acoes_nfe.h"

#include "nfe/estado_inutilizacao.h"
#include "nfe/registro_emissao.h"
#include "nfe/regras_pedido.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/variaveis.h"

namespace nfe {

QString RecusaAcao(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao)
{
    // A paper invoice has no answer to wait for.
    if (Var.LayoutNota != QLatin1String("00") && (acao == AcaoNota::Editar || acao == AcaoNota::ConfirmarManual))
        return {};
    const QString s = serie.trimmed();
    const QString n = vb::IsNumeric(numero.trimmed()) ? QString::number(vb::CLng(numero.trimmed())) : numero.trimmed();
    using inut::Situacao;
    const QString motivo = MotivoNotaFechada(banco, s, n);
    const Situacao estado = inut::SituacaoDoNumero(banco, s, n);
    const QString nota = QStringLiteral("NF-e ") + s + u'/' + n;
    switch (acao) {
    case AcaoNota::Editar:
    case AcaoNota::Enviar:
        return motivo;
    case AcaoNota::Recuperar:
        return estado == Situacao::Aguardando ? QString() : motivo;
    case AcaoNota::CartaCorrecao:
        if (estado == Situacao::Autorizada)
            return {};
        return ComRegra(nota + QStringLiteral(" não autorizada (") + NomeSituacao(estado) +
                            QStringLiteral("): a carta de correção só pode ser enviada para uma NF-e autorizada!"),
                        580);
    case AcaoNota::Cancelar:
        if (estado == Situacao::Autorizada)
            return RecusaCancelamentoPorManifesto(
                *banco, ChavesDaNota(banco->Scalar(QStringLiteral("select Chave from nf_dados where serie = ? and "
                                                                  "nfnr = ?"),
                                                   {s, n})
                                         .toString()
                                         .trimmed()));
        if (estado == Situacao::Cancelada)
            return ComRegra(nota + QStringLiteral(" já cancelada!"), 218);
        return ComRegra(nota + QStringLiteral(" não autorizada (") + NomeSituacao(estado) +
                            QStringLiteral("): só uma NF-e autorizada pode ser cancelada!"),
                        580);
    case AcaoNota::ConfirmarManual:
        return estado == Situacao::Aguardando ? motivo : QString();
    case AcaoNota::LiberarPedido:
        if (estado == Situacao::Livre || estado == Situacao::Iniciada || estado == Situacao::Inutilizada)
            return {};
        return nota + QStringLiteral(" ") + NomeSituacao(estado) +
               QStringLiteral(": o pedido só é liberado de um número que nunca será emitido!");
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
    return ComRegra(QStringLiteral("A NF-e é transportada pelo MDF-e %1/%2, autorizado e não encerrado: encerre ou "
                                   "cancele o manifesto antes de cancelar a NF-e.")
                        .arg(rs["serie"].toString().trimmed(), rs["mdfnr"].toString().trimmed()),
                    690);
}

}  // namespace nfe
