#include "standin_uninfe_certificado.h"

#include "platform/text.h"

namespace standin {

void RegistraCertificado(StandInUniNfe& monitor, const QDateTime& validoAte)
{
    // The answer takes the request's name: N-cons-inf.txt is answered in N-ret-cons-inf.txt.
    monitor.Registra(QStringLiteral("-cons-inf.txt"), [validoAte](StandInUniNfe& s, const Pedido& p) {
        const QString linhas = QStringLiteral("cStat|1\r\nxMotivo|Consulta efetuada\r\ndValFin|") +
                               validoAte.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral("\r\n");
        s.Grava(s.Retorno(p.id + QStringLiteral("-ret-cons-inf.txt")), text::EncodeCp1252(linhas));
    });
}

}  // namespace standin
