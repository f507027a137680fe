#include "nfe/leiaute_cte.h"

#include "platform/xml.h"

#include <QHash>

namespace nfe {

QString VersaoCte() { return QStringLiteral("4.00"); }

QString VersaoDoCte(const QByteArray& xml)
{
    xml::Document doc;
    if (!doc.LoadUtf8(xml))
        return {};
    const xml::Node inf = doc.SelectSingleNode(QStringLiteral("//infCte"));
    return inf.isNull() ? QString() : inf.attribute(QStringLiteral("versao")).trimmed();
}

QString LeiauteEventoCte(const QString& versaoDoCte)
{
    const QString v = versaoDoCte.trimmed();
    if (v.isEmpty() || v == QLatin1String("3.00") || v == QLatin1String("4.00"))
        return QStringLiteral("4.00");
    return {};
}

QString UrlQrCodeCte(const QString& cUF, const QString& tpAmb)
{
    // The consultation addresses of the CT-e authorisers (MOC CT-e 4.00, QR Code of the DACTE;
    // the list of services of the CT-e portal): MG, MS, MT, PR and SP authorise their own CT-e,
    // SEFAZ Virtual de São Paulo those of AP, PE and RR, SEFAZ Virtual do RS all others.
    struct Endereco {
        const char* producao;
        const char* homologacao;
    };
    static const Endereco kSvrs{"https://dfe-portal.svrs.rs.gov.br/cte/qrCode", "https://dfe-portal.svrs.rs.gov.br/cte/qrCode"};
    static const Endereco kSp{"https://nfe.fazenda.sp.gov.br/CTeConsulta/qrCode",
                              "https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode"};
    static const QHash<QString, Endereco> kProprios = {
        {QStringLiteral("31"), {"https://cte.fazenda.mg.gov.br/portalcte/sistema/qrcode.xhtml",
                                "https://cte.fazenda.mg.gov.br/portalcte/sistema/qrcode.xhtml"}},
        {QStringLiteral("50"), {"http://www.dfe.ms.gov.br/cte/qrcode", "http://www.dfe.ms.gov.br/cte/qrcode"}},
        {QStringLiteral("51"), {"https://www.sefaz.mt.gov.br/cte/qrcode", "https://homologacao.sefaz.mt.gov.br/cte/qrcode"}},
        {QStringLiteral("41"), {"http://www.fazenda.pr.gov.br/cte/qrcode", "http://www.fazenda.pr.gov.br/cte/qrcode"}},
        {QStringLiteral("35"), kSp},
        {QStringLiteral("16"), kSp},
        {QStringLiteral("26"), kSp},
        {QStringLiteral("14"), kSp},
    };
    static const QStringList kSvrsUfs = {QStringLiteral("12"), QStringLiteral("27"), QStringLiteral("13"), QStringLiteral("29"),
                                         QStringLiteral("23"), QStringLiteral("53"), QStringLiteral("32"), QStringLiteral("52"),
                                         QStringLiteral("21"), QStringLiteral("15"), QStringLiteral("25"), QStringLiteral("22"),
                                         QStringLiteral("33"), QStringLiteral("24"), QStringLiteral("11"), QStringLiteral("43"),
                                         QStringLiteral("42"), QStringLiteral("28"), QStringLiteral("17")};
    const QString uf = cUF.trimmed();
    const Endereco* e = nullptr;
    if (const auto it = kProprios.constFind(uf); it != kProprios.cend())
        e = &it.value();
    else if (kSvrsUfs.contains(uf))
        e = &kSvrs;
    if (!e)
        return {};
    return QString::fromLatin1(tpAmb.trimmed() == QLatin1String("2") ? e->homologacao : e->producao);
}

QString QrCodeCte(const QString& chave, const QString& tpAmb)
{
    const QString url = UrlQrCodeCte(chave.left(2), tpAmb);
    if (url.isEmpty())
        return {};
    return url + QStringLiteral("?chCTe=") + chave + QStringLiteral("&tpAmb=") + tpAmb.trimmed();
}

}  // namespace nfe
