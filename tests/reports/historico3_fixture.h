// An installation with March 2024 of customer 15 for the client history (products walked by
// description, invoices of every state, both ends of the period, sale, non-sale, incoming and
// bonus items, a product whose quantities cancel out, an item without quantity), purchase
// entries, monophasic NCM codes and invoices carried by plates.
#pragma once

#include "platform/clock.h"
#include "platform/db.h"
#include "support/desfecho_nfe.h"
#include "reports/historico_nfs.h"
#include "support/temp_install.h"

#include <QVariant>
#include <gtest/gtest.h>

class Historico3Fixture : public ::testing::Test {
protected:
    struct Item {
        QString nfnr, cdbarra;
        double qtde, vrt;
        QString tipop = "0", vda = "1", cfop = "5102", serie = "1";
        double vricmsst = 0, vripi = 0, vrfrete = 0, vrseg = 0, vrout = 0, vrdesc = 0;
        QString ncm = "", dspro = "";
    };

    void SetUp() override
    {
        banco = inst.banco();
        banco->Execute("insert into clientes (cdcli, tipo, nmcli, cidade) values (15, 'C', 'CLIENTE TESTE', 'CAMPINAS'),"
                       " (16, 'C', 'OUTRO CLIENTE', 'CAMPINAS'), (150, 'C', 'CENTO E CINQUENTA', 'SUMARE'),"
                       " (40, 'F', 'FORNECEDOR ALFA', 'CAMPINAS'), (41, 'F', 'BETA FORNECEDORA', 'AMERICANA')");
        for (auto [cd, ds] : {std::pair{"300", "CAFE"}, {"100", "ARROZ"}, {"400", "DOCE"}, {"200", "BANANA"}})
            banco->Execute("insert into produtos (cdbarra, dspro) values (?, ?)", {cd, ds});
        nota("1", "2024-03-01", 15, "S");
        nota("2", "2024-03-31", 15, "S");
        nota("3", "2024-03-15", 15, "C");
        nota("4", "2024-03-10", 16, "S");
        nota("5", "2024-04-01", 15, "S");
        nota("6", "2024-03-20", 15, "S", "2");
        item({"1", "100", 3, 10});
        Item somado{"1", "200", 1, 100, "0", "0"};
        somado.vricmsst = 10;
        somado.vripi = 5;
        somado.vrfrete = 2.5;
        somado.vrout = 1;
        somado.vrdesc = 3;
        item(somado);
        item({"2", "100", 2, 20, "0", "1", "5910"});
        item({"3", "100", 50, 500});
        item({"4", "100", 7, 70});
        item({"5", "100", 9, 90});
        item({"6", "300", 1, 5, "0", "1", "5102", "2"});
        item({"6", "300", -1, -5, "0", "1", "5102", "2"});
        item({"6", "300", 0, 7, "0", "1", "5102", "2"});
        item({"6", "200", 4, 40, "1", "0", "1202", "2"});
    }

    void nota(const QString& nfnr, const QString& dte, int cdcli, const QString& ok, const QString& serie = "1")
    {
        const auto estado = desfecho_nfe::ColunasDoEstado(ok);
        banco->Execute("insert into nf_dados (nfnr, serie, dte, ok, processada, st, cdcli, nmcli) select ?, ?, ?, ?, ?, ?,"
                       " cdcli, nmcli from clientes where cdcli = ?",
                       {nfnr, serie, dte, ok, estado.processada, estado.st, cdcli});
    }

    void item(const Item& i)
    {
        banco->Execute("insert into nf_corpo (nfnr, serie, tipoprod, cdbarra, dspro, qtde, vrt, tipop, vda, cfop,"
                       " vricmsst, vripi, VRFRETE, VRSEG, VROUT, VRDESC, ncm) values (?, ?, 'P', ?, ?, ?, ?, ?, ?, ?, ?,"
                       " ?, ?, ?, ?, ?, ?)",
                       {i.nfnr, i.serie, i.cdbarra, i.dspro.isEmpty() ? "ITEM " + i.cdbarra : i.dspro, i.qtde, i.vrt,
                        i.tipop, i.vda, i.cfop, i.vricmsst, i.vripi, i.vrfrete, i.vrseg, i.vrout, i.vrdesc, i.ncm});
    }

    static histnfs::Periodo marco() { return {QDate(2024, 3, 1), QDate(2024, 3, 31)}; }

    TempInstall inst;
    db::DatabasePtr banco;
    clk::TestClock relogio{QDateTime(QDate(2024, 4, 2), QTime(10, 20, 30))};
};
