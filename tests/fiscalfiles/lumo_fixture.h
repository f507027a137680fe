// The month of the fixed-width export tests: an issuer of the Simples Nacional, a sale on term
// in three instalments with two items, a sale without items or instalments, a cash sale whose
// one instalment falls on its emission day, and invoices the month must leave out.
#pragma once

#include "efd_fixture.h"

struct LumoInstall : EfdInstall {
    LumoInstall()
    {
        banco()->Execute("update empresa set Crt = '1', CDpais = '1058'");
    }

    void fatura(const QString& nfnr, const QString& dtv, double valor) const
    {
        insere("faturas", {{"serie", "1"}, {"nfnr", nfnr}, {"fatnr", nfnr + "A"}, {"dtv", dtv}, {"valor", valor}});
    }

    void mes() const
    {
        nota({{"nfnr", "10"}, {"dte", "2024-03-05"}, {"nmcli", "Cliente Com Um Nome Muito Comprido Que Passa Dos 40"},
              {"uf", "SP"}, {"cep", "01310100"}, {"NRCLI", "1234567"}, {"vrnf", 1500.5}, {"VRFRETE", 10},
              {"VRSEG", 2.5}, {"VRDESC", 3}, {"vpis", 9.75}, {"vcofins", 45}, {"cpftra", "11.222.333/0001-81"},
              {"nmtra", "Transportadora"}, {"rgtra", "123"}, {"especie", "CAIXA"}, {"placa", "ABC1D23"},
              {"ufplaca", "SP"}, {"pb", "1234,500"}, {"pl", "1200,250"}});
        item("10", {{"dspro", "Parafuso Sextavado"}, {"ncm", "73181500"}, {"ipi", 5}, {"vripi", 1},
                    {"VRDESC", 0.5}, {"VROUT", 1.5}});
        item("10", {{"cdbarra", "P002"}, {"dspro", Q("Arruela Lisa Inoxidável")}, {"un", "KG"}, {"cfop", "6102"},
                    {"st", "41"}, {"qtde", 1.5}, {"vru", 12.345678}, {"vrt", 18.52}, {"bcicms", 0}, {"vricms", 0},
                    {"bcicmsst", 22}, {"vricmsst", 1.98}, {"ipi", 5}, {"calcipi", "0"}});
        fatura("10", "2024-05-05", 500);
        fatura("10", "2024-06-05", 500.5);
        fatura("10", "2024-04-05", 500);
        nota({{"nfnr", "11"}, {"dte", "2024-03-05"}, {"cpf", "123.456.789-09"}, {"nmcli", Q("João")},
              {"cep", "01001-000"}, {"vrnf", 40}});
        nota({{"nfnr", "12"}, {"dte", "2024-03-20"}, {"nmcli", "A Vista"}, {"vrnf", 30}, {"pb", "5"}});
        item("12", {{"st", "060"}, {"movest", ""}, {"cfop", ""}, {"VROUT", 2}});
        fatura("12", "2024-03-20", 30);
        nota({{"nfnr", "13"}, {"ok", "C"}, {"dte", "2024-03-06"}, {"nmcli", "Cancelada"}});
        nota({{"nfnr", "14"}, {"dte", "2024-04-01"}, {"nmcli", "Abril"}});
        nota({{"nfnr", "15"}, {"ok", "N"}, {"processada", QVariant()}, {"dte", "2024-03-07"}, {"nmcli", "Digitada"}});
    }

    QString arquivoMarco() const { return dados() + "SAIDAS_032024.txt"; }
};
