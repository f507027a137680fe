#include "shell/janelas.h"

#include "platform/vb.h"
#include "shell/variaveis.h"

#include <QHash>

namespace janelas {

static QHash<QString, Abridor>& registro()
{
    static QHash<QString, Abridor> r;
    return r;
}

static bool& registrado()
{
    static bool r = false;
    return r;
}

static void garante()
{
    if (!registrado()) {
        registrado() = true;
        RegistraJanelasDoSistema();
    }
}

void Registra(const QString& nomeJanela, Abridor abrir)
{
    garante();  // the system's own windows first, so that a later registration replaces them
    registro().insert(nomeJanela.toLower(), std::move(abrir));
}

bool Existe(const QString& nomeJanela)
{
    garante();
    return registro().contains(nomeJanela.toLower());
}

QStringList Nomes()
{
    garante();
    QStringList nomes = registro().keys();
    nomes.sort();
    return nomes;
}

bool Abre(const QString& nomeJanela)
{
    garante();
    auto it = registro().constFind(nomeJanela.toLower());
    if (it == registro().constEnd())
        return false;
    Abridor a = it.value();  // a copy: the window may register or reset while open
    a();
    return true;
}

std::optional<QString> Escolhe(const QString& nomeJanela)
{
    Var.RetornoBusca = QString();
    if (!Abre(nomeJanela))
        return std::nullopt;
    const QString escolha = vb::Trim(Var.RetornoBusca.toString());
    if (escolha.isEmpty())
        return std::nullopt;
    return escolha;
}

void Retira(const QString& nomeJanela)
{
    garante();
    registro().remove(nomeJanela.toLower());
}

void Reinicia()
{
    registro().clear();
    registrado() = true;
    RegistraJanelasDoSistema();
}

}  // namespace janelas
