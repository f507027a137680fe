#include "registers/empresa.h"

#include "platform/db.h"

namespace empresa {

const QStringList& ListaCrt()
{
    static const QStringList lista = {QStringLiteral("1 - Simples Nacional"),
                                      QStringLiteral("2 - Simples Nacional - excesso de sublimite de receita bruta"),
                                      QStringLiteral("3 - Regime Normal"), QStringLiteral("4 - MEI")};
    return lista;
}

}  // namespace empresa
