// Shared by the fiscal-file tests: an installation with the issuer, its accountant, units,
// products and CFOPs, and invoices keyed as the invoice window stores them.
#pragma once

#include "invoice/chave_acesso.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QMap>
#include <QStringList>
#include <QVariantMap>

struct EfdInstall : TempInstall {
    EfdInstall()
    {
        auto d = banco();
        d->Execute("update empresa set nmemp = ?, cpf = ?, RG = ?, uf = ?, cdUF = ?, CDcid = ?, inscmun = ?, "
                   "nmcont = ?, cpfcont = ?, crc = ?, cnpjcont = ?, cepcont = ?, ruacont = ?, nrcont = ?, "
                   "compl = ?, bairrocont = ?, fonecont = ?, email = ?, cdcidcont = ?",
                   {Q("Comércio Exemplo Ltda "), "12.345.678/0001-95", "110.042.490.114", "sp", "35", "50308",
                    "98765", Q("José Contador"), "123.456.789-09", "1SP123456", "11.222.333/0001-81", "01310-100",
                    "Av Paulista", "1000", "sala 5", "Bela Vista", "1133334444", "Contador@Exemplo.com.br",
                    "3550308"});
        insere("cadunidade", {{"un", "UN"}, {"dsun", "UNIDADE"}});
        insere("cadunidade", {{"un", "KG"}, {"dsun", "QUILOGRAMA"}});
        // Each with the nature of its revenue without contribution, as the register keeps it.
        insere("produtos", {{"cdbarra", "P001"}, {"ref", "R001"}, {"dspro", Q("Parafuso Sextavado")},
                            {"cdgtin", "SEM GTIN"}, {"un", "UN"}, {"ncm", "73181500"}, {"Icms", 18},
                            {"natrec", "101"}});
        insere("produtos", {{"cdbarra", "P002"}, {"ref", "R002"}, {"dspro", Q("Arruela Lisa")},
                            {"cdgtin", "7891234567895"}, {"un", "KG"}, {"ncm", "73182200"}, {"Icms", 12},
                            {"natrec", "105"}});
        insere("cfops", {{"cfop", "5102"}, {"natop", "VENDA DE MERCADORIA"}});
        insere("cfops", {{"cfop", "6102"}, {"natop", "VENDA FORA DO ESTADO"}});
    }

    void insere(const QString& tabela, const QVariantMap& colunas) const
    {
        QStringList nomes, marcas;
        QVariantList valores;
        for (auto it = colunas.begin(); it != colunas.end(); ++it) {
            nomes << it.key();
            marcas << "?";
            valores << it.value();
        }
        banco()->Execute("insert into " + tabela + " (" + nomes.join(",") + ") values (" + marcas.join(",") + ")",
                         valores);
    }

    // An authorised normal invoice unless the columns say otherwise.
    void nota(const QVariantMap& colunas) const
    {
        QVariantMap c = {{"serie", "1"}, {"ok", "S"}, {"processada", "S"}, {"finemis", 1}, {"tipop", "0"},
                         {"dte", "2024-03-10"}, {"dts", "2024-03-11"}, {"cdcli", 1}, {"nmcli", "CLIENTE"},
                         {"cpf", "98.765.432/0001-98"}, {"RG", "ISENTO"}, {"cdUF", "35"}, {"CDCIDADE", "09007"},
                         {"CDpais", "1058"}, {"rua", "Rua Um"}, {"NRCLI", "10"}, {"bairro", "Centro"},
                         {"tipofrete", "9 - Sem frete"}, {"fp", "0001 - A VISTA"}};
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            c[it.key()] = it.value();
        // The key the NF-e of that number carries, its check digit included.
        if (!c.contains("Chave")) {
            const QString corpo =
                QString("3524031234567800019555001%1").arg(c["nfnr"].toString(), 9, QChar('0')) + "100000001";
            c["Chave"] = corpo + QString::number(saida::DigitoVerificadorChave(corpo));
        }
        insere("nf_dados", c);
    }

    // A product item of an invoice, dated as the invoice.
    void item(const QString& nfnr, const QVariantMap& colunas, const QString& serie = "1") const
    {
        QVariantMap c = {{"serie", serie}, {"nfnr", nfnr}, {"tipoprod", "P"}, {"tipop", "0"},
                         {"dte", "2024-03-10"}, {"cdbarra", "P001"}, {"un", "UN"}, {"cfop", "5102"},
                         {"origem", "0"}, {"st", "00"}, {"movest", "1 - Sim"}, {"qtde", 2}, {"vru", 10},
                         {"vrt", 20}, {"bcicms", 20}, {"Icms", 18}, {"vricms", 3.6}};
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            c[it.key()] = it.value();
        insere("nf_corpo", c);
    }
};
