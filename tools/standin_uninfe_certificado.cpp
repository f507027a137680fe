#include "standin_uninfe_certificado.h"

#include "platform/text.h"

namespace standin {

void RegistraCertificado(StandInUniNfe& monitor, const QDateTime& validoAte)
{
    monitor.Registra(QStringLiteral("uninfe-cons-inf.txt"), [validoAte](StandInUniNfe& s, const Pedido&) {
        const QString linhas = QStringLiteral("cStat|1\r\nxMotivo|Consulta efetuada\r\ndValFin|") +
                               validoAte.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral("\r\n");
        s.Grava(s.Retorno(QStringLiteral("uninfe-ret-cons-inf.txt")), text::EncodeCp1252(linhas));
    });
}

}  // namespace standin
