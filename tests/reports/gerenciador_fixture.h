// An installation with issued invoices of November and December 2024 in nf_dados and the
// signing monitor's authorised folder (under a path with blanks) holding their files:
//   1/45  03/12/2024  BETA    sale, with the DANFE companion
//   1/46  10/12/2024  ALFA    sale, cancelled (its cancellation event)
//   1/47  20/12/2024  GAMA    sale, with the cancellation event only
//   1/49  15/12/2024  DELTA   entry invoice (tpNF 0), its XML written over several lines
//   2/5   28/11/2024  ALFA    sale, no XML in its month folder
//   1/50  31/12/2024 23:10    ALFA    typed in the old way: no key, no XML
// The clock stands at 15/01/2025 10:00; the outside programs are recorded; the command-file
// monitor stand-in answers once monitor() is called.
#pragma once

#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "shell/variaveis.h"
#include "standin_comandos.h"
#include "support/arquivos_teste.h"
#include "support/documento_valido.h"
#include "support/temp_install.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <memory>

class GerenciadorNfeFixture : public ::testing::Test {
protected:
    static inline const QString kCnpj = QStringLiteral("12345678000195");

    static QString chave(int serie, int numero, const QString& aamm = QStringLiteral("2412"))
    {
        return "35" + aamm + kCnpj + "55" + QString::number(serie).rightJustified(3, u'0')
               + QString::number(numero).rightJustified(9, u'0') + "1" + "20241200" + "7";
    }

    void SetUp() override
    {
        Var.PastaAutorizados = inst.root() + "uni nfe/autorizados/";
        ASSERT_TRUE(fs::CreateFolder(Var.PastaAutorizados + "122024/", true));
        ASSERT_TRUE(fs::CreateFolder(Var.PastaAutorizados + "112024/", true));
        Var.ImpressorDanfe = QStringLiteral("0");
        Var.TipoEnvioEmail = QStringLiteral("0");
        Var.CnpjEmitente = kCnpj;
        auto b = inst.banco();
        // The company whose files the month's packages carry.
        b->Execute("update empresa set cpf = ?", {kCnpj});
        b->Execute("insert into clientes (cdcli, tipo, nmcli, cpf, email) values "
                   "(1, 'C', 'ALFA COMERCIO LTDA', '11.222.333/0001-81', 'alfa@cliente.com.br'),"
                   "(2, 'C', 'BETA MERCADO', '123.456.789-09', ''),"
                   "(3, 'C', 'GAMA INDUSTRIA', '33.333.333/0001-33', ''),"
                   "(4, 'F', 'DELTA FORNECEDOR', '44.444.444/0001-44', '')");
        nota("1", "45", "2024-12-03", 2, 150.5, chave(1, 45));
        nota("1", "46", "2024-12-10", 1, 80, chave(1, 46));
        nota("1", "47", "2024-12-20", 3, 1234.56, chave(1, 47));
        nota("1", "49", "2024-12-15", 4, 99.9, chave(1, 49));
        nota("2", "5", "2024-11-28", 1, 10, chave(2, 5, "2411"));
        nota("1", "50", "2024-12-31 23:10:00", 1, 20, QString());

        autorizado("122024", chave(1, 45), '1');
        companheiro("122024", chave(1, 45));
        autorizado("122024", chave(1, 46), '1');
        eventoCancelamento("122024", chave(1, 46));
        autorizado("122024", chave(1, 47), '1');
        eventoCancelamento("122024", chave(1, 47));
        autorizado("122024", chave(1, 49), '0', true);
    }

    void TearDown() override { acbr.reset(); }

    void nota(const QString& serie, const QString& nfnr, const QString& dte, int cdcli, double vrnf,
              const QString& chaveNota)
    {
        inst.banco()->Execute(
            "insert into nf_dados (serie, nfnr, dte, ok, processada, st, Chave, idnf, cdcli, nmcli, cpf, vrnf) "
            "select ?, ?, ?, 'S', 'S', '100', ?, ?, cdcli, nmcli, cpf, ? from clientes where cdcli = ?",
            {serie, nfnr, dte, chaveNota, chaveNota.isEmpty() ? QString() : chaveNota + "-procNFe.xml", vrnf, cdcli});
    }

    static QString mes(const QString& anoMes) { return Var.PastaAutorizados + anoMes + "/"; }

    // The authorised XML as the signing monitor archives it (valid against its schema): one line,
    // or (varias) the declaration and each element on its own line.
    static void autorizado(const QString& anoMes, const QString& k, char tpNF, bool varias = false)
    {
        QByteArray xml = documento_valido::ProcNFe(k, "2", "100", "135240000012345", QString(QChar(tpNF)));
        if (varias)
            xml.replace("><", ">\r\n<");
        ASSERT_TRUE(arquivosteste::Escreve(mes(anoMes) + k + "-procNFe.xml", xml));
    }
    static void companheiro(const QString& anoMes, const QString& k)
    {
        ASSERT_TRUE(arquivosteste::Escreve(mes(anoMes) + k + "-procNFedanfe.xml", "<outrasInfDANFe/>"));
    }
    // The cancellation of the retired 2.00 layout, whose schema is not shipped.
    static void cancelamento(const QString& anoMes, const QString& k)
    {
        ASSERT_TRUE(arquivosteste::Escreve(mes(anoMes) + k + "-procCancNFe.xml", "<procCancNFe>" + k.toUtf8() + "</procCancNFe>"));
    }
    static void eventoCancelamento(const QString& anoMes, const QString& k)
    {
        ASSERT_TRUE(arquivosteste::Escreve(mes(anoMes) + k + "_110111_01-procEventoNFe.xml",
                                           documento_valido::ProcEventoCancNFe(k, "2")));
    }

    // The SMTP account, and the channel of the program folder.
    void contaEmail() const
    {
        inst.escreveDados("email.ini", {"loja@loja.com.br|", "", "127.0.0.1", "2525", "loja"});
        inst.escrevePrograma("email.ini", {"0"});
    }

    // The command-file monitor installed and answering.
    void monitor()
    {
        ASSERT_TRUE(fs::CreateFolder(acbr::Pasta(), true));
        acbr = std::make_unique<StandInComandos>(acbr::Pasta(), acbr::PastaPdf());
        acbr->start(5);
    }

    static bool esperaAte(const std::function<bool()>& cond, int ms = 10000)
    {
        QDeadlineTimer limite(ms);
        while (!cond()) {
            if (limite.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    std::vector<proc::Recorder::Call> chamadas(proc::Recorder::Call::Kind tipo) const
    {
        std::vector<proc::Recorder::Call> out;
        for (const auto& c : programas.calls())
            if (c.kind == tipo)
                out.push_back(c);
        return out;
    }

    TempInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2025, 1, 15), QTime(10, 0, 0))};
    proc::Recorder programas;
    std::unique_ptr<StandInComandos> acbr;
};
