#include "nfe/consulta_servico.h"

#include "platform/vb.h"
#include "shell/estacao.h"
#include "shell/variaveis.h"

namespace nfe::servico {

QString Carimbo(const QDateTime& agora)
{
    return agora.toString(QStringLiteral("yyyyMMddTHHmmss")) + u'_' + estacao::IdPedido();
}

QString ArquivoPedido(const QString& carimbo) { return Var.PastaEnvio + carimbo + "-ped-sta.txt"; }

QStringList ArquivosResposta(const QString& carimbo)
{
    return {Var.PastaRetorno + carimbo + "-sta.txt", Var.PastaRetorno + carimbo + "-sta.err",
            Var.PastaRetorno + carimbo + "-ped-sta.err"};
}

QStringList LinhasPedido(const QString& ambiente, const QString& cUF)
{
    return {QStringLiteral("TpEmis|1"), QStringLiteral("TpAmb|") + vb::Trim(ambiente),
            QStringLiteral("Cuf|") + vb::Trim(cUF)};
}

QString Codigo(const QString& ultimaLinha) { return vb::Mid(ultimaLinha, 3, 3); }

}  // namespace nfe::servico
