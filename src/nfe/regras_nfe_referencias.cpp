// The references an NF-e may no longer carry from the day a technical note closed them
// (NT 2026.002): a consumer's document on an exit note that neither complements nor returns
// (679: BA02-35 on the note, VC02-40 on an item), an NFC-e under the coupon's CFOP 5929/6929
// (375: I08-180), and the paper notes (681), the producer's notes (682) and, where a state
// switches it on, the fiscal printer's coupons (924). Each row is dated in
// data/regras-vigencia.tsv; the same judgement answers the reference tab and the coupon import.
#include "nfe/regras_pedido.h"
#include "nfe/vigencia_regras.h"

#include <tuple>

namespace nfe {

namespace {

QString TextoDoFilho(const xml::Node& de, std::initializer_list<const char*> caminho)
{
    xml::Node n = de;
    for (const char* passo : caminho)
        n = n.child(QString::fromLatin1(passo));
    return n.isNull() ? QString() : n.text();
}

// The note as the reference rules read it.
NotaReferenciando NotaDoPedido(const xml::Node& raiz)
{
    NotaReferenciando nota;
    const xml::Node inf = raiz.child(QStringLiteral("infNFe"));
    nota.tpNF = TextoDoFilho(inf, {"ide", "tpNF"});
    nota.finNFe = TextoDoFilho(inf, {"ide", "finNFe"});
    for (const xml::Node& det : inf.children(QStringLiteral("det")))
        nota.cfops << TextoDoFilho(det, {"prod", "CFOP"});
    nota.quando = DiaDoPedido(raiz);
    return nota;
}

// The model of a referenced key (its characters 21-22).
QString ModeloDaChave(const QString& chave)
{
    return chave.size() == 44 ? chave.mid(20, 2) : QString();
}

// The first key of a consumer's document on the note (or, for VC02-40, on an item) the rule
// refuses, with the reference named.
QString RecusaConsumidor(const xml::Node& raiz, const QString& codigo)
{
    const NotaReferenciando nota = NotaDoPedido(raiz);
    const xml::Node inf = raiz.child(QStringLiteral("infNFe"));
    if (codigo == QLatin1String("VC02-40")) {
        for (const xml::Node& det : inf.children(QStringLiteral("det"))) {
            const QString chave = TextoDoFilho(det, {"DFeReferenciado", "chaveAcesso"});
            if (const QString r = RecusaDocumentoDeConsumidor(nota, ModeloDaChave(chave), nullptr, codigo); !r.isEmpty())
                return QStringLiteral("Item %1: ").arg(det.attribute(QStringLiteral("nItem"))) + r;
        }
        return {};
    }
    int n = 0;
    for (const xml::Node& ref : inf.child(QStringLiteral("ide")).children(QStringLiteral("NFref"))) {
        ++n;
        const QString chave = ref.child(QStringLiteral("refNFe")).text();
        if (const QString r = RecusaDocumentoDeConsumidor(nota, ModeloDaChave(chave), nullptr, codigo); !r.isEmpty())
            return r + QStringLiteral(" (Referência %1: %2.)").arg(n).arg(chave);
    }
    return {};
}

QString RecusaReferenciaDaTag(const xml::Node& raiz, const QString& tag)
{
    const xml::Node ide = raiz.child(QStringLiteral("infNFe")).child(QStringLiteral("ide"));
    for (const xml::Node& ref : ide.children(QStringLiteral("NFref")))
        if (!ref.child(tag).isNull())
            return RecusaReferenciaProibida(tag, DiaDoPedido(raiz));
    return {};
}

}  // namespace

void AcrescentaRegrasReferenciasNfe(std::vector<RegraPedido>& regras)
{
    const QString nfe = QStringLiteral("NFe");
    regras.push_back({375, nfe, [](const xml::Node& r) { return RecusaConsumidor(r, QStringLiteral("I08-180")); },
                      QStringLiteral("I08-180")});
    regras.push_back({679, nfe, [](const xml::Node& r) { return RecusaConsumidor(r, QStringLiteral("BA02-35")); },
                      QStringLiteral("BA02-35")});
    regras.push_back({679, nfe, [](const xml::Node& r) { return RecusaConsumidor(r, QStringLiteral("VC02-40")); },
                      QStringLiteral("VC02-40")});
    for (const auto& [numero, tag, codigo] : {std::tuple{681, "refNF", "BA03-10"}, std::tuple{682, "refNFP", "BA10-10"},
                                              std::tuple{924, "refECF", "BA20-30"}})
        regras.push_back({numero, nfe,
                          [t = QString::fromLatin1(tag)](const xml::Node& r) { return RecusaReferenciaDaTag(r, t); },
                          QString::fromLatin1(codigo)});
}

}  // namespace nfe
