#include "nfe/acoes_nfe.h"

#include "nfe/registro_emissao.h"
#include "nfe/regras_pedido.h"
#include "platform/dialogs.h"
#include "shell/variaveis.h"

namespace nfe {

QString RecusaEdicao(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    // A paper invoice has no answer to wait for.
    if (Var.LayoutNota != QLatin1String("00"))
        return {};
    return MotivoNotaFechada(banco, serie, numero);
}

bool EdicaoRecusada(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    QString motivo;
    try {
        motivo = RecusaEdicao(banco, serie, numero);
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
