// The state registration of every party of a CT-e and of the MDF-e's issuer, against the check
// its state publishes (shell/inscricao_estadual.h): a table of its own beside the transport
// side's (regras_pedido.h), read by RecusaRegras after it.
#include "nfe/regras_pedido.h"

#include "shell/inscricao_estadual.h"

namespace nfe {

// Named, not anonymous: the folder is built as one unit with the other tables.
namespace regras_transporte_inscricoes {

struct InscricaoTransporte {
    int regra;
    const char* raiz;   // "CTe", "MDFe"
    const char* grupo;  // the party's group, below the root
    const char* uf;     // the party's state, below its group
    const char* quem;   // the box and the party, as the window names them
};

const InscricaoTransporte kInscricoes[] = {
    {209, "CTe", ".//emit", "enderEmit/UF", "\"Inscr.Estadual\" do cadastro da empresa (emitente)"},
    {419, "CTe", ".//rem", "enderReme/UF", "\"Insc.Est.\" do Remetente"},
    {210, "CTe", ".//dest", "enderDest/UF", "\"Insc.Est.\" do Destinatário"},
    {448, "CTe", ".//toma4", "enderToma/UF", "\"Insc.Est.\" do Tomador"},
    {209, "MDFe", ".//emit", "enderEmit/UF", "\"Inscr.Estadual\" do cadastro da empresa (emitente)"},
};

std::vector<RegraPedido> Monta()
{
    std::vector<RegraPedido> regras;
    for (const InscricaoTransporte& i : kInscricoes)
        regras.push_back({i.regra, QString::fromLatin1(i.raiz), [&i](const xml::Node& r) -> QString {
                              const xml::Node g = r.SelectSingleNode(QString::fromLatin1(i.grupo));
                              if (g.isNull())
                                  return {};
                              const QString ie = g.child(QStringLiteral("IE")).text().trimmed();
                              const QString uf = g.SelectSingleNode(QString::fromLatin1(i.uf)).text().trimmed().toUpper();
                              const QString motivo = rotinas::ConfereInscricaoEscrita(ie, uf);
                              if (motivo.isEmpty())
                                  return {};
                              return QStringLiteral("Erro! O %1 (%2) não é uma inscrição estadual válida para a UF %3: %4! "
                                                    "Corrija-o e tente novamente.")
                                  .arg(QString::fromUtf8(i.quem), ie, uf, motivo);
                          }});
    return regras;
}

}  // namespace regras_transporte_inscricoes

const std::vector<RegraPedido>& RegrasInscricoesTransporte()
{
    static const std::vector<RegraPedido> regras = regras_transporte_inscricoes::Monta();
    return regras;
}

}  // namespace nfe
