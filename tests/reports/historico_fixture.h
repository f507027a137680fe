// A small installation with the invoices of March 2024 (and a few around it) written into the
// system's own invoice tables: every state letter, both ends of the period, sale and non-sale
// items, both directions, an amount above R$ 100.000,00, a value of 12,3456, an item with an
// empty value column, a CFOP missing from the register and a city with an apostrophe.
#pragma once

#include "platform/clock.h"
#include "platform/db.h"
#include "support/desfecho_nfe.h"
#include "reports/historico_nfs.h"
#include "support/temp_install.h"

#include <QVariant>
#include <gtest/gtest.h>

class HistoricoFixture : public ::testing::Test {
protected:
    struct Item {
        QString cfop;
        double vrt;
        QString vda = "1";    // sale
        QString tipop = "0";  // outgoing
        double vru = 0, qtde = 1;
        double vrdesc = 0, vrfrete = 0, vripi = 0, vrseg = 0, vricmsst = 0, vrout = 0, iss = 0;
        bool vrsegVazio = false;
        QString dspro = "PRODUTO";
        QString movest = "1";
    };

    void SetUp() override
    {
        banco = inst.banco();
        cliente(1, "ALFA COMERCIO LTDA", "11.111.111/0001-11", QString::fromUtf8("SANTA BÁRBARA D'OESTE"));
        cliente(2, "BETA MERCADO", "222.222.222-22", "CAMPINAS");
        cliente(3, "GAMA INDUSTRIA E COMERCIO DE PRODUTOS ALIMENTICIOS DO INTERIOR LTDA", "33.333.333/0001-33",
                "CAMPINAS");
        banco->Execute("insert into clientes (cdcli, tipo, nmcli, cpf, cidade) values "
                       "(4, 'F', 'DELTA FORNECEDOR', '44.444.444/0001-44', 'CAMPINAS')");
        cfop("5102", "VENDA MERC ADQ TERCEIROS", QString::fromUtf8("0 - Saída"));
        cfop("1202", "DEVOLUCAO DE VENDA", "1 - Entrada");
        cfop("5933", "PRESTACAO DE SERVICO TRIBUTADA PELO ISSQN", QString::fromUtf8("0 - Saída"));

        Item grande{"5102", 100000.0};
        grande.vru = 50000;
        grande.qtde = 2;
        Item servico{"5933", 12.3456};
        servico.vru = 12.3456;
        servico.iss = 0.62;
        servico.dspro = "SERVICO DE INSTALACAO DE EQUIPAMENTOS INDUSTRIAIS";
        servico.movest = "0";
        nota("101", "2024-03-01", 1, "S", {grande, servico}, 12.35, 100012.35, 100012.35, 18000, 0,
             {{"BOLETO", 100000.0}, {"DINHEIRO", 12.35}});
        Item terco{"5102", 0.333};
        terco.vru = 0.333;
        terco.vrfrete = 10;
        terco.vripi = 5;
        terco.vricmsst = 5;
        terco.qtde = 1.125;
        Item remessa{"5949", 50, "0"};
        remessa.vrdesc = 2.5;
        nota("102", "2024-03-15", 2, "S", {terco, remessa}, 0, 50.33, 67.83, 9.06, 5, {{"DINHEIRO", 67.83}});
        nota("103", "2024-03-31", 1, "C", {{"5102", 200}}, 0, 200, 200, 36, 0, {{"PIX", 200}});
        nota("104", "2024-03-20", 3, "N", {{"5102", 30}}, 0, 30, 30, 5.4, 0, {});
        nota("105", "2024-03-21", 2, "I", {}, 0, 0, 0, 0, 0, {});
        nota("106", "2024-03-22", 2, "D", {{"5102", 40}}, 0, 40, 40, 7.2, 0, {});
        Item devolucao{"1202", 80, "0", "1"};
        Item vazio{"5102", 1000};
        vazio.vrsegVazio = true;
        nota("107", "2024-03-10", 3, "S", {devolucao, {"5102", 20}, vazio}, 0, 1100, 1100, 198, 0,
             {{"CARTAO", 1100}});
        nota("108", "2024-02-29", 1, "S", {{"5102", 999}}, 0, 999, 999, 0, 0, {{"DINHEIRO", 999}});
        nota("109", "2024-04-01", 2, "S", {{"5102", 7}}, 0, 7, 7, 0, 0, {{"DINHEIRO", 7}});
        nota("110", "2023-12-28", 2, "S", {{"5102", 15.5}}, 0, 15.5, 15.5, 0, 0, {});
    }

    void cliente(int cdcli, const QString& nome, const QString& cpf, const QString& cidade)
    {
        banco->Execute("insert into clientes (cdcli, tipo, nmcli, cpf, cidade, uf) values (?, 'C', ?, ?, ?, 'SP')",
                       {cdcli, nome, cpf, cidade});
    }

    void cfop(const QString& codigo, const QString& natop, const QString& tipo)
    {
        banco->Execute("insert into cfops (cfop, natop, tipo) values (?, ?, ?)", {codigo, natop, tipo});
    }

    // The header copies the recipient from the register, as the invoice window does.
    void nota(const QString& nfnr, const QString& dte, int cdcli, const QString& ok, const std::vector<Item>& itens,
              double vrtlsrv, double vrtlprod, double vrnf, double vricms, double vricmsst,
              const std::vector<std::pair<QString, double>>& meios, const QString& serie = "1")
    {
        const auto estado = desfecho_nfe::ColunasDoEstado(ok);
        banco->Execute("insert into nf_dados (nfnr, serie, dte, ok, processada, st, Chave, cdcli, nmcli, cpf, cidade, uf,"
                       " cfop1, cfop2, vrtlsrv, vrtlprod, vrnf, vricms, vricmsst) select ?, ?, ?, ?, ?, ?, ?, cdcli, nmcli,"
                       " cpf, cidade, uf, '5102', '', ?, ?, ?, ?, ? from clientes where cdcli = ?",
                       {nfnr, serie, dte, ok, estado.processada, estado.st,
                        QString("3524031111111100011155001000000%1100000001").arg(nfnr), vrtlsrv, vrtlprod, vrnf, vricms,
                        vricmsst, cdcli});
        int n = 0;
        for (const Item& it : itens) {
            const bool srv = it.cfop == "5933";
            banco->Execute(
                "insert into nf_corpo (NrItemNF, nfnr, serie, tipoprod, cdpro, cdbarra, dspro, un, cf, cfop, qtde, vru,"
                " vrt, Icms, ipi, iss, movest, tipop, vda, VRDESC, VRFRETE, vripi, VRSEG, vricmsst, VROUT, dte)"
                " values (?, ?, ?, ?, ?, ?, ?, 'UN', '1 - SIM', ?, ?, ?, ?, 18, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {srv ? QVariant() : QVariant(++n), nfnr, serie, srv ? "S" : "P", QString("P%1").arg(n),
                 QString("78912345%1%2").arg(nfnr).arg(n), it.dspro, it.cfop, it.qtde, it.vru, it.vrt, it.iss,
                 it.movest, it.tipop, it.vda, it.vrdesc, it.vrfrete, it.vripi,
                 it.vrsegVazio ? QVariant() : QVariant(it.vrseg), it.vricmsst, it.vrout, dte});
        }
        for (const auto& [dsmp, vrmp] : meios)
            banco->Execute("insert into Nf_MP (Serie, NfNr, cdmp, dsmp, vrmp) values (?, ?, '01', ?, ?)",
                           {serie, nfnr, dsmp, vrmp});
    }

    static histnfs::Periodo marco() { return {QDate(2024, 3, 1), QDate(2024, 3, 31)}; }

    TempInstall inst;
    db::DatabasePtr banco;
    clk::TestClock relogio{QDateTime(QDate(2024, 4, 2), QTime(10, 20, 30))};
};
