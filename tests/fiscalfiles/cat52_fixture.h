// The invoices and cancellations of the CAT-52 tests: a month of March 2024 of model-1
// invoices (a sale to a CPF recipient, a customer return to a CNPJ one in a second series, a
// complementary invoice without a document, a foreign customer) with as many items, invoices
// and documents as differ from each other (7, 4, 6); a model-1 invoice cancelled in the month
// and a keyed cancellation; and what the file leaves out: an NF-e issued and one cancelled, a
// denied, a voided and a never-sent number, an invoice and a cancellation of April. Columns
// without a value and a CFOP missing from the register come along.
#pragma once

#include "efd_fixture.h"
#include "invoice/estoque_item.h"
#include "nfe/cancelamento.h"

#include <QDir>

struct Cat52Install : EfdInstall {
    // A model-1 invoice: no access key.
    void modelo1(QVariantMap colunas) const
    {
        colunas.insert("Chave", "NT");
        nota(colunas);
    }

    void cancela(const char* serie, const char* nfnr, const char* cpf, const QDate& quando) const
    {
        nfe::cancelamento::CopiaNota c;
        c.serie = serie;
        c.nfnr = nfnr;
        c.motivo = "Erro de digitacao do cliente";
        c.dte = {2024, 3, 20};
        c.nmcli = "Empresa Compradora";
        c.cpf = cpf;
        c.rua = "Rua Um";
        c.nr = "10";
        c.bairro = "Centro";
        c.cidade = "Campinas";
        c.uf = "SP";
        c.cep = "13010000";
        EXPECT_EQ(nfe::cancelamento::Grava(*banco(), saida::CadastroProdutos::Proprio(), c, quando).registro,
                  nfe::cancelamento::Registro::Gravado);
    }

    void mes() const
    {
        modelo1({{"nfnr", "000123"}, {"dte", "2024-03-05"}, {"dts", "2024-03-06"}, {"hr", "14:30:00"},
                 {"cfop1", "5102"}, {"cpf", "123.456.789-09"}, {"nmcli", Q("  João da Silva  ")}, {"rua", "Rua Um "},
                 {"NRCLI", " 10"}, {"bairro", "Centro"}, {"cidade", Q("São Paulo")}, {"uf", "SP"}, {"cep", "01310100"},
                 {"vrnf", 95}, {"vricms", 17.1}, {"VRDESC", 5}, {"vripi", 1.25}});
        item("000123", {{"dspro", "Parafuso Sextavado "}, {"st", "0"}});
        item("000123", {{"cdbarra", "P002"}, {"dspro", "Arruela | lisa"}, {"un", "KG"}, {"cfop", "5405"},
                        {"st", "60"}, {"qtde", 1.5}, {"vru", 50.123456}, {"vrt", 75.19}, {"Icms", 12}});
        // A customer return in series 2, its CFOP not in the register: its nature is not the
        // one of the invoice before.
        modelo1({{"nfnr", "124"}, {"serie", "2"}, {"dte", "2024-03-12"}, {"dts", "2024-03-12"}, {"hr", "08:00:00"},
                 {"cfop1", "1202"}, {"tipop", "1"}, {"finemis", 4}, {"cpf", "98.765.432/0001-98"},
                 {"nmcli", "Empresa Compradora"}, {"cidade", "Campinas"}, {"uf", "SP"}, {"cep", QVariant()},
                 {"vrnf", 1234567.8}, {"vricms", QVariant()}});
        item("124", {{"cfop", "1202"}, {"vrt", 1234567.8}}, "2");
        // A complementary invoice without a recipient document, time or operation type.
        modelo1({{"nfnr", "126"}, {"dte", "2024-03-20"}, {"dts", "2024-03-20"}, {"hr", QVariant()}, {"cfop1", "6102"},
                 {"tipop", QVariant()}, {"finemis", 2}, {"cpf", ""}, {"nmcli", "Sem Documento"}, {"vrnf", 10}});
        item("126", {{"st", "90"}, {"qtde", QVariant()}, {"cfop", QVariant()}, {"vrt", 10}});
        // A foreign customer: no Brazilian document.
        modelo1({{"nfnr", "128"}, {"dte", "2024-03-31"}, {"dts", "2024-03-31"}, {"hr", "17:45:10"}, {"cfop1", "7102"}, {"cpf", "EXTERIOR"},
                 {"nmcli", "Importadora del Sur"}, {"cidade", "Montevideo"}, {"uf", "EX"}, {"vrnf", 60}});
        for (const char* codigo : {"E1", "E2", "E3"})
            item("128", {{"cdbarra", codigo}, {"cfop", "7102"}});

        // Issued and cancelled within the month: declared once, as cancelled.
        modelo1({{"nfnr", "129"}, {"dte", "2024-03-14"}, {"cfop1", "5102"}, {"nmcli", "Desistente"}});
        item("129", {});
        cancela("1", "129", "98.765.432/0001-98", {2024, 3, 15});
        insere("nf_cancelada", {{"serie", "1"}, {"nfnr", "77"}, {"dtc", "2024-03-25"}, {"hrs", "10:15:00"},
                                {"cfop", "6102"}, {"tipop", "0"}, {"motivo", "  Cancelada a pedido  "},
                                {"cpf", "12345678000195"}, {"nmcli", "Outro Cliente"}, {"nr", "5"},
                                {"cep", "01001-000"}});

        // Left out: denied, voided and never-sent numbers, NF-e issued and cancelled, April.
        // Denied as an older release's pending list recorded it (processada "D"), still read.
        modelo1({{"nfnr", "130"}, {"dte", "2024-03-16"}, {"ok", "D"}, {"processada", "D"}});
        item("130", {});
        modelo1({{"nfnr", "131"}, {"dte", "2024-03-16"}, {"ok", "I"}, {"processada", "I"}});
        modelo1({{"nfnr", "132"}, {"dte", "2024-03-17"}, {"ok", "N"}, {"processada", QVariant()}});
        item("132", {});
        nota({{"nfnr", "133"}, {"dte", "2024-03-18"}, {"cfop1", "5102"}});
        item("133", {});
        nota({{"nfnr", "134"}, {"serie", "2"}, {"dte", "2024-03-19"}, {"cfop1", "5102"}});
        item("134", {}, "2");
        cancela("2", "134", "98.765.432/0001-98", {2024, 3, 21});
        modelo1({{"nfnr", "127"}, {"dte", "2024-04-01"}, {"cfop1", "5102"}, {"nmcli", "Fora do Periodo"}});
        item("127", {});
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
