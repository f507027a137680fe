#include "nfe/regras_pedido.h"

#include "nfe/vigencia_regras.h"

#include <optional>

namespace nfe {

QString ComRegra(const QString& recusa, int numero)
{
    return recusa + QStringLiteral("\r\r(Regra %1 de validação da SEFAZ)").arg(numero);
}

QString RecusaRegras(const QByteArray& xml)
{
    xml::Document doc;
    if (!doc.LoadUtf8(xml))
        return QStringLiteral("O XML gerado não pôde ser lido para a conferência (%1). Nada foi enviado.").arg(doc.errorText());
    return RecusaRegras(doc.root());
}

QString RecusaRegras(const xml::Node& raiz)
{
    QString nome = raiz.name();
    // pugixml keeps prefixes; the requests are written without them, but a prefix changes no rule.
    nome = nome.mid(nome.indexOf(u':') + 1);
    // The request's day, read once and only for a dated rule.
    std::optional<DiaDoDocumento> dia;
    for (const auto* tabela : {&RegrasNfe(), &RegrasTransporte(), &RegrasInscricoesTransporte()}) {
        for (const RegraPedido& r : *tabela) {
            if (r.raiz != nome || !r.confere)
                continue;
            if (!r.codigo.isEmpty()) {
                if (!dia)
                    dia = DiaDoPedido(raiz);
                if (!RegraEmVigor(nome, r.codigo, *dia))
                    continue;
            }
            const QString recusa = r.confere(raiz);
            if (!recusa.isEmpty())
                return r.numero > 0 ? ComRegra(recusa, r.numero) : recusa;
        }
    }
    return {};
}

}  // namespace nfe
