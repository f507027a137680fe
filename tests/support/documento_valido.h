// Authorised files as a monitor files them and the shipped schemas take them, for the fixtures
// whose files go through a month's package (which checks each file where it leaves): the complete
// NF-e of tests/nfe/fixtures/geraxml, the CT-e of tests/fixtures/cte (layout 3.00) and the road
// manifest of tests/fixtures/mdfe, each under another key and environment, signed (a placeholder
// signature, structurally valid) and with the authority's protocol.
// Header-only; the benches take it too (their checkout is the build folder's parent).
#pragma once

#include "platform/clock.h"
#include "platform/xsd.h"
#if __has_include("testpaths.h")
#include "testpaths.h"
#endif

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace documento_valido {

// The moment the authority answers: the program's clock, as the monitor files it then.
inline QByteArray Agora()
{
    return clk::Now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "-03:00";
}

// The checkout the fixtures are read from.
inline QString PastaFonte()
{
#ifdef NORDELIX_SOURCE_DIR
    return QStringLiteral(NORDELIX_SOURCE_DIR);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/..");
#endif
}

// The NF-e of chave (44 digits, its CNPJ the issuer's), in environment tpAmb, of type tpNF, as the
// monitor files it once authorised (cStat 100, protocol nProt): nfeProc.
inline QByteArray ProcNFe(const QString& chave, const QString& tpAmb = QStringLiteral("2"),
                          const QString& cStat = QStringLiteral("100"),
                          const QString& nProt = QStringLiteral("135240000012345"),
                          const QString& tpNF = QStringLiteral("1"))
{
    static const QString modelo = [] {
        QFile f(PastaFonte() + QStringLiteral("/tests/nfe/fixtures/geraxml/nota_completa.xml"));
        QString t = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        t = t.mid(t.indexOf(QLatin1String("<NFe")));
        t.replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
        return t.trimmed();
    }();
    QString nfe = modelo;
    nfe.replace(QRegularExpression(QStringLiteral("Id=\"NFe[0-9]{44}\"")), QStringLiteral("Id=\"NFe%1\"").arg(chave));
    nfe.replace(QRegularExpression(QStringLiteral("<tpAmb>[0-9]</tpAmb>")), QStringLiteral("<tpAmb>%1</tpAmb>").arg(tpAmb));
    nfe.replace(QRegularExpression(QStringLiteral("<tpNF>[0-9]</tpNF>")), QStringLiteral("<tpNF>%1</tpNF>").arg(tpNF));
    nfe.replace(QRegularExpression(QStringLiteral("<emit><CNPJ>[0-9]{14}</CNPJ>")),
                QStringLiteral("<emit><CNPJ>%1</CNPJ>").arg(chave.mid(6, 14)));
    nfe.insert(nfe.lastIndexOf(QLatin1String("</NFe>")), QString::fromLatin1(xsd::AssinaturaProvisoria()));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
           nfe.toUtf8() + "<protNFe versao=\"4.00\"><infProt><tpAmb>" + tpAmb.toLatin1() +
           "</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + chave.toLatin1() +
           "</chNFe><dhRecbto>" + Agora() + "</dhRecbto><nProt>" + nProt.toLatin1() +
           "</nProt><cStat>" + cStat.toLatin1() +
           "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

// The cancellation event of chave (its CNPJ the author's) in environment tpAmb as the monitor files
// it once registered: procEventoNFe, signed, with the authority's answer.
inline QByteArray ProcEventoCancNFe(const QString& chave, const QString& tpAmb = QStringLiteral("2"),
                                    const QString& nProt = QStringLiteral("135240000099999"))
{
    const QByteArray k = chave.toLatin1(), a = tpAmb.toLatin1();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + k +
           "01\"><cOrgao>" + k.left(2) + "</cOrgao><tpAmb>" + a + "</tpAmb><CNPJ>" + k.mid(6, 14) + "</CNPJ><chNFe>" + k +
           "</chNFe><dhEvento>2024-05-06T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
           "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
           "<nProt>135240000012345</nProt><xJust>ERRO NA DIGITACAO DO CLIENTE</xJust></detEvento></infEvento>" +
           xsd::AssinaturaProvisoria() + "</evento><retEvento versao=\"1.00\"><infEvento><tpAmb>" + a +
           "</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>" + k.left(2) + "</cOrgao><cStat>135</cStat><xMotivo>"
           "Evento registrado e vinculado a NF-e</xMotivo><chNFe>" + k + "</chNFe><tpEvento>110111</tpEvento><xEvento>"
           "Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2024-05-06T10:10:00-03:00"
           "</dhRegEvento><nProt>" + nProt.toLatin1() + "</nProt></infEvento></retEvento></procEventoNFe>";
}

namespace detalhe {

// The signed element of a fixture file, its blanks between elements gone.
inline QString Modelo(const char* arquivo, const char* elemento)
{
    QFile f(PastaFonte() + QString::fromUtf8(arquivo));
    QString t = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    const QString abre = QStringLiteral("<") + QString::fromLatin1(elemento), fecha = QStringLiteral("</") + QString::fromLatin1(elemento) + u'>';
    t = t.mid(t.indexOf(abre + u' '));
    t = t.left(t.indexOf(fecha) + fecha.size());
    t.replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
    return t;
}

// The document under chave, of its key's CNPJ, in environment tpAmb.
inline QString Troca(QString doc, const char* prefixo, const QString& chave, const QString& tpAmb)
{
    doc.replace(QRegularExpression(QStringLiteral("Id=\"%1[0-9]{44}\"").arg(QLatin1String(prefixo))),
                QStringLiteral("Id=\"%1%2\"").arg(QLatin1String(prefixo), chave));
    doc.replace(QRegularExpression(QStringLiteral("<tpAmb>[0-9]</tpAmb>")), QStringLiteral("<tpAmb>%1</tpAmb>").arg(tpAmb));
    doc.replace(QRegularExpression(QStringLiteral("<emit><CNPJ>[0-9]{14}</CNPJ>")),
                QStringLiteral("<emit><CNPJ>%1</CNPJ>").arg(chave.mid(6, 14)));
    return doc;
}

inline QByteArray Protocolo(const char* elemento, const char* chaveElemento, const QString& chave, const QString& tpAmb,
                            const QString& nProt)
{
    const QByteArray e(elemento), k(chaveElemento);
    return "<" + e + " versao=\"3.00\"><infProt><tpAmb>" + tpAmb.toLatin1() + "</tpAmb><verAplic>RS20240101</verAplic><" + k +
           ">" + chave.toLatin1() + "</" + k + "><dhRecbto>" + Agora() + "</dhRecbto><nProt>" + nProt.toLatin1() +
           "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso</xMotivo></infProt></" + e + ">";
}

}  // namespace detalhe

// The CT-e of chave in environment tpAmb as the monitor files it once authorised: cteProc, layout 3.00.
inline QByteArray ProcCTe(const QString& chave, const QString& tpAmb = QStringLiteral("2"),
                          const QString& nProt = QStringLiteral("135240000054321"))
{
    static const QString modelo =
        detalhe::Modelo("/tests/fixtures/cte/35240111222333000181570010000000771110000778-procCTe.xml", "CTe");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc versao=\"3.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/cte\">" +
           detalhe::Troca(modelo, "CTe", chave, tpAmb).toUtf8() +
           detalhe::Protocolo("protCTe", "chCTe", chave, tpAmb, nProt) + "</cteProc>";
}

// The road manifest of chave in environment tpAmb as the monitor files it once authorised: mdfeProc.
inline QByteArray ProcMDFe(const QString& chave, const QString& tpAmb = QStringLiteral("2"),
                           const QString& nProt = QStringLiteral("935260000054321"))
{
    static const QString modelo = detalhe::Modelo("/tests/fixtures/mdfe/mdfe-rodoviario.xml", "MDFe");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/mdfe\">" +
           detalhe::Troca(modelo, "MDFe", chave, tpAmb).toUtf8() +
           detalhe::Protocolo("protMDFe", "chMDFe", chave, tpAmb, nProt) + "</mdfeProc>";
}

}  // namespace documento_valido
