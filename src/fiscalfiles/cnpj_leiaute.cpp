#include "fiscalfiles/cnpj_leiaute.h"

#include "platform/text.h"
#include "shell/rotinas.h"

namespace leiautecnpj {

QString RecusaCnpjComLetras(const QString& documento, const QString& leiaute)
{
    if (!rotinas::CnpjComLetras(text::DocumentoSemMascara(documento)))
        return {};
    return QStringLiteral("O CNPJ %1 tem letras, e o leiaute %2 só aceita CNPJ de 14 dígitos.")
        .arg(documento.trimmed(), leiaute);
}

}  // namespace leiautecnpj
