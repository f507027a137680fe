#include "nfe/regras_pedido.h"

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
    for (const auto* tabela : {&RegrasNfe(), &RegrasTransporte(), &RegrasInscricoesTransporte()}) {
        for (const RegraPedido& r : *tabela) {
            if (r.raiz != nome || !r.confere)
                continue;
            const QString recusa = r.confere(raiz);
            if (!recusa.isEmpty())
                return r.numero > 0 ? ComRegra(recusa, r.numero) : recusa;
        }
    }
    return {};
}

}  // namespace nfe
