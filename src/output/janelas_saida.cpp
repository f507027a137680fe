#include "output/janelas_saida.h"

#include "output/frmetiquetas.h"
#include "output/frmgerapdfp.h"
#include "shell/janelas.h"

#include <QHash>

namespace janelas {

void RegistraJanelasSaida()
{
    Registra(QStringLiteral("frmgerapdfp"), Modal<frmgerapdfp>());
    Registra(QStringLiteral("frmetiquetas"), Modal<frmetiquetas>());
}

}  // namespace janelas

namespace saida {

static QHash<QString, EntregaEmail>& pendentes()
{
    static QHash<QString, EntregaEmail> p;
    return p;
}

bool AbreEmailCom(const QString& janela, const EntregaEmail& entrega)
{
    const QString chave = janela.toLower();
    if (!janelas::Existe(chave))
        return false;
    pendentes().insert(chave, entrega);
    const bool aberta = janelas::Abre(chave);
    pendentes().remove(chave);
    return aberta;
}

std::optional<EntregaEmail> TomaEntregaEmail(const QString& janela)
{
    const QString chave = janela.toLower();
    auto it = pendentes().find(chave);
    if (it == pendentes().end())
        return std::nullopt;
    EntregaEmail e = it.value();
    pendentes().erase(it);
    return e;
}

}  // namespace saida
