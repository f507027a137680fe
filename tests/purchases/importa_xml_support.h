// The product and client import tests: an installation with its scratch database, the
// suppliers' files of tests/purchases/fixtures, and files written by the test itself.
#pragma once

#include "platform/fs.h"
#include "platform/text.h"
#include "purchases/captura_xml.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"
#include "testpaths.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

inline QString ArquivoDeImportacao(const QString& nome)
{
    return QStringLiteral(NORDELIX_SOURCE_DIR "/tests/purchases/fixtures/") + nome;
}

// An NF-e 4.00 of one item whose recipient group is the text given (empty: none).
inline QString NotaComDestinatario(const QString& dest, const QString& numero = QStringLiteral("10"))
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><ide>"
               "<serie>1</serie><nNF>%1</nNF><dhEmi>2024-05-14T10:00:00-03:00</dhEmi></ide><emit>"
               "<CNPJ>11222333000181</CNPJ><xNome>EMITENTE DO ARQUIVO LTDA</xNome><enderEmit><xLgr>RUA DO "
               "EMITENTE</xLgr><nro>1</nro><xBairro>BAIRRO EMITENTE</xBairro><cMun>3550308</cMun><xMun>SAO "
               "PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><fone>1133334444</fone></enderEmit><IE>111</IE>"
               "</emit>%2<det nItem=\"1\"><prod><cProd>X1</cProd><cEAN>SEM GTIN</cEAN><xProd>ITEM</xProd>"
               "<NCM>1</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>1.00</vUnCom></prod>"
               "<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS>"
               "</imposto></det><transp><transporta><CNPJ>99888777000161</CNPJ><xNome>TRANSPORTADORA"
               "</xNome></transporta></transp><autXML><CNPJ>44555666000100</CNPJ></autXML></infNFe></NFe>")
        .arg(numero, dest);
}

struct ImportaXmlInstall : TempInstall {
    db::DatabasePtr tmp = compras::AbreBancoXml();
    QString pastaXml = root() + "xml/";

    ImportaXmlInstall() { QDir().mkpath(pastaXml); }

    // A fixture copied into the XML folder under a name of the test's choosing.
    QString copia(const QString& fixture, const QString& nome) const
    {
        const QString destino = pastaXml + nome;
        EXPECT_TRUE(QFile::copy(ArquivoDeImportacao(fixture), destino));
        return destino;
    }
    // A file of the XML folder with the text given, as UTF-8.
    QString escreve(const QString& nome, const QString& texto) const
    {
        QFile f(pastaXml + nome);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto.toUtf8());
        return pastaXml + nome;
    }
    qint64 insere(const db::DatabasePtr& d, const QString& tabela, const QVariantMap& colunas) const
    {
        QStringList nomes;
        QVariantList valores;
        for (auto it = colunas.begin(); it != colunas.end(); ++it) {
            nomes << it.key();
            valores << it.value();
        }
        d->Execute("insert into " + tabela + " (" + nomes.join(", ") + ") values (?" +
                       QStringLiteral(", ?").repeated(nomes.size() - 1) + ")",
                   valores);
        return d->Scalar("select last_insert_rowid()").toLongLong();
    }
    int conta(const db::DatabasePtr& d, const QString& sql) const { return d->Scalar(sql).toInt(); }
};
