// The authority's answer to a CT-e's or a manifest's event, written in the monitor's place once
// the test clock reaches a moment: a wait that crosses midnight reads an answer the authority
// registered on the day before.
#pragma once

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/variaveis.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace meia_noite {

// retEventoCTe (documento "CTe") or retEventoMDFe ("MDFe") registering (135) the event tpEvento of
// the key, with dhRegEvento as given ("" none).
inline QByteArray RetornoEvento(const QString& documento, const QString& chave, const QString& tpEvento,
                                const QString& dhRegEvento)
{
    const bool cte = documento == QLatin1String("CTe");
    const QString ns = cte ? QStringLiteral("http://www.portalfiscal.inf.br/cte")
                           : QStringLiteral("http://www.portalfiscal.inf.br/mdfe");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEvento%1 versao=\"%2\" xmlns=\"%3\"><infEvento>"
                          "<tpAmb>%8</tpAmb><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e "
                          "vinculado a %4</xMotivo><ch%1>%5</ch%1><tpEvento>%6</tpEvento><nSeqEvento>1</nSeqEvento>%7"
                          "<nProt>935260000099999</nProt></infEvento></retEvento%1>")
        .arg(documento, cte ? QStringLiteral("4.00") : QStringLiteral("3.00"), ns,
             cte ? QStringLiteral("CT-e") : QStringLiteral("MDF-e"), chave, tpEvento,
             dhRegEvento.isEmpty() ? QString() : "<dhRegEvento>" + dhRegEvento + "</dhRegEvento>",
             Var.Ambiente.trimmed().isEmpty() ? QStringLiteral("2") : Var.Ambiente.trimmed())
        .toUtf8();
}

// Writes texto to caminho on the first move of the clock at or past quando.
inline void EscreveQuando(clk::TestClock& relogio, const QDateTime& quando, const QString& caminho,
                          const QByteArray& texto)
{
    relogio.OnAdvance([&relogio, quando, caminho, texto, escrito = false]() mutable {
        if (!escrito && relogio.Now() >= quando)
            escrito = text::WriteFileAtomic(caminho, texto);
    });
}

// What a wait shows and leaves after an answer stating no day of the registration of evento
// ("CANCELAMENTO", "ENCERRAMENTO") of documento ("CT-e", "MDF-e"): the answer (arquivo, its name; resposta,
// its path) named in the list and once among the notices, nothing recorded, CONFIRMAR not offered, and
// the answer left for the status query (removed here for the next case).
inline void ConfereSemDia(const QStringList& lista, bool confirmar, const QStringList& avisos, const QString& documento,
                          const QString& evento, const QString& arquivo, const QString& resposta)
{
    EXPECT_TRUE(lista.contains(QStringLiteral("A RESPOSTA DA SEFAZ (%1) NÃO TRAZ O DIA DO REGISTRO DO %2: NADA FOI "
                                              "GRAVADO POR ELA.")
                                   .arg(arquivo, evento)))
        << lista.join('|').toStdString();
    EXPECT_TRUE(lista.contains(
        QStringLiteral("CONSULTE A SITUAÇÃO DO %1: A CONSULTA GRAVA O %2 REGISTRADO NA SEFAZ.").arg(documento, evento)));
    EXPECT_FALSE(lista.contains(QStringLiteral("FALHA AO GRAVAR O %1! CLIQUE NO BOTÃO CONFIRMAR.").arg(evento)));
    EXPECT_FALSE(confirmar);
    EXPECT_TRUE(fs::FileExists(resposta));
    ASSERT_EQ(avisos.size(), 1) << avisos.join('|').toStdString();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("não traz o dia do registro"))) << avisos[0].toStdString();
    fs::DeleteFile(fs::Resolve(resposta));
}

}  // namespace meia_noite
