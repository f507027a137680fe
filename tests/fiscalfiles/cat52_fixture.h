// The invoices and cancellations of the CAT-52 tests: a month of March 2024 with a CPF and a
// CNPJ recipient, a CFOP missing from the register after a registered one, columns without a
// value, an invoice outside the period, one cancellation recorded by the NF-e cancellation and
// one keyed with its own CFOP and time.
#pragma once

#include "efd_fixture.h"
#include "invoice/estoque_item.h"
#include "nfe/cancelamento.h"

#include <QDir>

struct Cat52Install : EfdInstall {
    void mes() const
    {
        nota({{"nfnr", "000123"}, {"dte", "2024-03-05"}, {"dts", "2024-03-06"}, {"hr", "14:30:00"},
              {"cfop1", "5102"}, {"cpf", "123.456.789-09"}, {"nmcli", Q("  João da Silva  ")}, {"rua", "Rua Um "},
              {"NRCLI", " 10"}, {"bairro", "Centro"}, {"cidade", Q("São Paulo")}, {"uf", "SP"}, {"cep", "01310100"},
              {"vrnf", 95}, {"vricms", 17.1}, {"VRDESC", 5}, {"vripi", 1.25}});
        item("000123", {{"dspro", "Parafuso Sextavado "}, {"st", "0"}});
        item("000123", {{"cdbarra", "P002"}, {"dspro", "Arruela | lisa"}, {"un", "KG"}, {"cfop", "5405"},
                        {"st", "60"}, {"qtde", 1.5}, {"vru", 50.123456}, {"vrt", 75.19}, {"Icms", 12}});
        // Not in the register: its nature is not the one of the invoice before.
        nota({{"nfnr", "124"}, {"serie", "2"}, {"dte", "2024-03-20"}, {"dts", "2024-03-20"}, {"hr", "08:00:00"},
              {"cfop1", "9999"}, {"tipop", "1"}, {"nmcli", "Empresa Compradora"}, {"cidade", "Campinas"},
              {"uf", "SP"}, {"cep", QVariant()}, {"vrnf", 1234567.8}, {"vricms", QVariant()}});
        nota({{"nfnr", "126"}, {"dte", "2024-03-31"}, {"dts", QVariant()}, {"hr", QVariant()}, {"cfop1", "6102"},
              {"tipop", QVariant()}, {"cpf", ""}, {"nmcli", "Sem Documento"}, {"vrnf", 10}});
        item("126", {{"st", QVariant()}, {"qtde", QVariant()}, {"cfop", QVariant()}, {"vrt", 10}});
        nota({{"nfnr", "127"}, {"dte", "2024-04-01"}, {"cfop1", "5102"}, {"nmcli", "Fora do Periodo"}});
        item("127", {});

        nfe::cancelamento::CopiaNota c;
        c.serie = "2";
        c.nfnr = "124";
        c.motivo = "Erro de digitacao do cliente";
        c.dte = {2024, 3, 20};
        c.nmcli = "Empresa Compradora";
        c.cpf = "98.765.432/0001-98";
        c.rua = "Rua Um";
        c.nr = "10";
        c.bairro = "Centro";
        c.cidade = "Campinas";
        c.uf = "SP";
        c.cep = "13010000";
        EXPECT_EQ(nfe::cancelamento::Grava(*banco(), saida::CadastroProdutos::Proprio(), c, {2024, 3, 21}).registro,
                  nfe::cancelamento::Registro::Gravado);
        insere("nf_cancelada", {{"serie", "1"}, {"nfnr", "77"}, {"dtc", "2024-03-25"}, {"hrs", "10:15:00"},
                                {"cfop", "6102"}, {"tipop", "0"}, {"motivo", "  Cancelada a pedido  "},
                                {"cpf", "12345678000195"}, {"nmcli", "Outro Cliente"}, {"nr", "5"},
                                {"cep", "01001-000"}});
        insere("nf_cancelada", {{"serie", "1"}, {"nfnr", "78"}, {"dtc", "2024-04-02"}, {"motivo", "fora"}});
    }

    QString nfp() const { return dados() + "nfp/"; }
    QString arquivoMarco() const { return nfp() + "12345678000195M132024.txt"; }
    // Files of the folder, hidden temporary ones included.
    QStringList arquivosNfp() const
    {
        return QDir(nfp()).entryList(QDir::Files | QDir::Hidden);
    }
};
