// What the event and query tests share: an installation with the signing monitor's folders,
// the stand-in answering the event and query requests, the issuing company, an authorised
// invoice, a test clock with fast timers.
#pragma once

#include "nfe/estado_inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "nfe/inutilizacao.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "standin_uninfe.h"
#include "standin_uninfe_eventos.h"
#include "support/dialog_script.h"
#include "support/resposta_assentada.h"
#include "support/temp_install.h"
#include "support/xsd_check.h"
#include "testpaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace eventos {

// State 35, May 2024, CNPJ 12345678000195, series 1, number 123.
inline const QString kChave = QStringLiteral("35240512345678000195550010000001231052024064");
inline const QString kOutraChave = QStringLiteral("35240512345678000195550010000001241052024061");
inline const QString kCnpj = QStringLiteral("12345678000195");

// This company's voiding of number 123 of series 1 asked on the clock's day, its state cUF ("31",
// Minas Gerais, where the authority still voids numbers).
inline QString IdInutilizacao(const QString& cUF)
{
    nfe::inut::Pedido p;
    p.cUF = cUF;
    p.cnpj = kCnpj;
    p.tpAmb = "2";
    p.hoje = clk::Date();
    p.serie = "1";
    p.numero = "123";
    return nfe::inut::Identificador(p);
}

inline QStringList itens(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

inline QByteArray le(const QString& caminho)
{
    QFile f(fs::Resolve(caminho));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Ambiente {
public:
    Ambiente()
    {
        const auto p = standin::PastasUniNfe::DeCaminhoNfe(inst.programa() + "caminhonfe.txt");
        EXPECT_TRUE(p.has_value());
        pastas = *p;
        Var.PastaEnvio = pastas.envio;
        Var.PastaRetorno = pastas.retorno;
        Var.PastaAutorizados = pastas.autorizados;
        Var.PastaValidar = pastas.validar;
        Var.PastaEnviados = pastas.enviados;
        Var.Ambiente = QStringLiteral("2");
        Var.HorarioVerao = QStringLiteral("0");
        relogio.SetFastTimers(true);
        monitor = std::make_unique<standin::StandInUniNfe>(pastas);
        respostas = standin::AtendeEventos(*monitor);
        monitor->Inicia();
        inst.banco()->Execute("update empresa set cpf = ?, cdUF = '35', CDcid = '3550308', CDpais = '1058'", {kCnpj});
    }

    // An invoice of series 1, as the invoice window leaves it.
    // An invoice of series 1 saved as the invoice window saves it, then taken where the roads
    // take it: ok "N" with processada "N" handed over to the monitor; ok "S" also authorised
    // by the owner from the answer the stand-in files (taken away afterwards); "I" voided by the
    // voiding's recording.
    void gravaNota(const QString& numero = QStringLiteral("123"), const QString& chave = kChave,
                   const QString& ok = QStringLiteral("S"), const QString& processada = QStringLiteral("S"),
                   const QString& dte = QStringLiteral("2024-05-06"))
    {
        auto b = inst.banco();
        b->Execute("insert into nf_dados (nfnr, serie, Chave, cdcli, nmcli, cpf, ok, dte, vrnf) "
                   "values (?, '1', ?, 7, 'CLIENTE DE TESTE', '11222333000181', 'N', ?, 150)",
                   {numero, chave, dte});
        if (ok == QLatin1String("I")) {
            EXPECT_EQ(nfe::inut::Registra(b, QStringLiteral("1"), numero, QDate::fromString(dte, Qt::ISODate)), QString());
            return;
        }
        if (processada == QLatin1String("N") || processada == QLatin1String("S"))
            nfe::estado::RegistraEntrega(b, QStringLiteral("1"), numero, 1, chave);
        if (ok == QLatin1String("S") || processada == QLatin1String("S")) {
            const QString mes = dte.mid(5, 2) + dte.left(4);
            const QString arquivo = pastas.autorizados + mes + "/" + chave + "-procNFe.xml";
            EXPECT_TRUE(monitor->Grava(arquivo, monitor->NfeProcessada({}, chave, QStringLiteral("100"), {})));
            EXPECT_TRUE(nfe::estado::RegistraProtocolo(b, QStringLiteral("1"), numero, arquivo).gravado);
            // The tests file the archives they need themselves.
            fs::DeleteFile(arquivo);
        }
    }

    // The monitor reports the NF-e request of that key not sent (its error report): the number is
    // out no longer, begun again.
    void recusaEnvio(const QString& chave = kChave)
    {
        EXPECT_TRUE(monitor->Grava(pastas.retorno + chave + "-nfe.err", "Rejeicao: Falha no Schema XML da NF-e\r\n"));
        // Written whole a while ago: a report is read only once it settled.
        EXPECT_TRUE(assentada::Assenta(pastas.retorno + chave + "-nfe.err"));
    }
    TempInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2024, 5, 6), QTime(10, 0, 0))};
    standin::PastasUniNfe pastas;
    std::unique_ptr<standin::StandInUniNfe> monitor;
    std::shared_ptr<standin::RespostasEventos> respostas;
};

}  // namespace eventos
