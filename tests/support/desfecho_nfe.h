// An NF-e's outcome as the program records it: the invoice handed over to the monitor, then the
// protocol the monitor files for its key read by the NF-e's owner, as the follow-up reads it.
// Header-only, for the tests whose executable links the NF-e library.
#pragma once

#include "invoice/chave_acesso.h"
#include "nfe/estado_nfe.h"
#include "shell/variaveis.h"
#include "support/documento_valido.h"

#include <QDir>
#include <QFile>
#include <QVariant>
#include <gtest/gtest.h>

namespace desfecho_nfe {

// The key of NF-e numero of a series issued in São Paulo under cnpj (14 characters) on dia.
inline QString Chave(const QString& cnpj, const QString& serie, const QString& numero, const QDate& dia)
{
    saida::DadosChave d;
    d.cUF = "35";
    d.data = dia;
    d.cnpj = cnpj;
    d.serie = serie;
    d.numero = numero;
    return saida::MontaChaveAcesso(d).value_or(QString());
}

// The authority's answer for chave (100 authorised; 110, 301, 302 denied), in the company's
// environment (set to homologation when the test has set none).
inline QByteArray Protocolo(const QString& chave, const QString& cStat)
{
    if (Var.Ambiente.trimmed().isEmpty())
        Var.Ambiente = "2";
    // The NF-e as the monitor files it (the package's exit checks it against its schema).
    return documento_valido::ProcNFe(chave, Var.Ambiente.trimmed().left(1), cStat, QStringLiteral("135260000000001"));
}

// Hands the stored invoice over under chave (tpems 1 normal, 2 contingency) and records cStat from
// its protocol, read from a copy in the data folder that is removed afterwards.
inline void Registra(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr, const QString& chave,
                     const QString& cStat = QStringLiteral("100"), int tpems = 1)
{
    ASSERT_TRUE(nfe::estado::RegistraEntrega(banco, serie, nfnr, tpems, chave));
    const QString arquivo = QDir(Var.PastaDados).filePath(chave + "-procNFe.xml");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Protocolo(chave, cStat));
    f.close();
    const auto reg = nfe::estado::RegistraProtocolo(banco, serie, nfnr, arquivo);
    EXPECT_TRUE(reg.gravado) << reg.recusa.toStdString();
    QFile::remove(arquivo);
}

// The status query answers that the authority does not hold chave (217), recorded by the NF-e's
// owner as the query window records it: the request handed over under it is out no longer.
inline void NaoConsta(const db::DatabasePtr& banco, const QString& chave)
{
    if (Var.Ambiente.trimmed().isEmpty())
        Var.Ambiente = "2";
    const QString arquivo = QDir(Var.PastaDados).filePath(chave + "-sit.xml");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsSitNFe versao=\"4.00\"><tpAmb>" +
            Var.Ambiente.trimmed().left(1).toLatin1() +
            "</tpAmb><cStat>217</cStat><xMotivo>Rejeicao: NF-e nao consta na base de dados da SEFAZ</xMotivo>"
            "</retConsSitNFe>");
    f.close();
    EXPECT_EQ(nfe::RegistraConsultaSituacao(banco, chave, arquivo), std::optional<QString>("217"));
    QFile::remove(arquivo);
}

// The state columns the NF-e's owner leaves on an invoice row in the state ok says, for the
// fixtures of readers (reports, lists) that need many rows in a state and no road to it: "S" and
// "C" (cancelled after its authorisation) processed with the authorisation's status, "D" processed
// with a denial's, "I" voided; "N" as the invoice window saves it (neither).
struct ColunasEstado {
    QVariant processada, st;
};
inline ColunasEstado ColunasDoEstado(const QString& ok)
{
    const QString o = ok.trimmed().toUpper();
    if (o == "S" || o == "C")
        return {QStringLiteral("S"), QStringLiteral("100")};
    if (o == "D")
        return {QStringLiteral("S"), QStringLiteral("302")};
    if (o == "I")
        return {QStringLiteral("I"), QVariant()};
    return {};
}

}  // namespace desfecho_nfe
