// Shared by the fiscal-file tests: an installation with the issuer, its accountant, units,
// products and CFOPs, and invoices keyed as the invoice window stores them.
#pragma once

#include "invoice/chave_acesso.h"
#include "invoice/estoque_item.h"
#include "nfe/cancelamento.h"
#include "nfe/estado_inutilizacao.h"
#include "support/desfecho_nfe.h"
#include "support/temp_install.h"
#include "platform/text.h"
#include "support/texto.h"

#include <QMap>
#include <QRegularExpression>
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

    // An authorised normal invoice unless the columns say otherwise. An NF-e's row is saved as the
    // invoice window saves it (ok "N") and its state is then recorded by the road that records it:
    // "S" authorised and "D" denied from the authority's protocol, "C" cancelled after its
    // authorisation, "I" voided, processada "N" handed over (and ok "S" with it: refused, then
    // confirmed by hand). A paper invoice (key "NT") keeps what its final save writes, as given.
    void nota(const QVariantMap& colunas) const
    {
        QVariantMap c = {{"serie", "1"}, {"ok", "S"}, {"processada", "S"}, {"finemis", 1}, {"tipop", "0"},
                         {"dte", "2024-03-10"}, {"dts", "2024-03-11"}, {"cdcli", 1}, {"nmcli", "CLIENTE"},
                         {"cpf", "98.765.432/0001-98"}, {"RG", "ISENTO"}, {"cdUF", "35"}, {"CDCIDADE", "09007"},
                         {"CDpais", "1058"}, {"rua", "Rua Um"}, {"NRCLI", "10"}, {"bairro", "Centro"},
                         {"tipofrete", "9 - Sem frete"}, {"fp", "0001 - A VISTA"}};
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            c[it.key()] = it.value();
        // The key the NF-e of that series and number carries, its check digit included.
        if (!c.contains("Chave")) {
            // A CNPJ with letters keeps them in the key, as the authority's keys carry them.
            const QString emitente = text::DocumentoSemMascara(banco()->Scalar("select cpf from empresa").toString());
            const QString corpo = "352403" + emitente.rightJustified(14, '0') +
                                  QString("55%1%2").arg(c["serie"].toString(), 3, QChar('0')).arg(c["nfnr"].toString(), 9, QChar('0')) +
                                  "100000001";
            c["Chave"] = corpo + QString::number(saida::DigitoVerificadorChave(corpo));
        }
        const QString ok = c["ok"].toString(), processada = c["processada"].toString();
        const QString serie = c["serie"].toString(), nfnr = c["nfnr"].toString(), chave = c["Chave"].toString();
        const QDate dte = QDate::fromString(c["dte"].toString(), Qt::ISODate);
        const bool autorizada = ok == "S" && processada == "S";
        const bool estrada = chave != "NT" && (autorizada || (ok == "S" && processada == "N") ||
                                               (ok == "D" && processada != "D") || (ok == "C" && processada == "S") ||
                                               (ok == "I" && processada == "I") || (ok == "N" && processada == "N"));
        if (!estrada) {
            insere("nf_dados", c);
            return;
        }
        c["ok"] = "N";
        c.remove("processada");
        insere("nf_dados", c);
        const auto b = banco();
        if (ok == "I") {
            EXPECT_EQ(nfe::inut::Registra(b, serie, nfnr, dte), QString());
        } else if (processada == "N" && ok != "D") {
            ASSERT_TRUE(nfe::estado::RegistraEntrega(b, serie, nfnr, 1, chave));
            if (ok == "N")  // typed: its request never reached the authority
                desfecho_nfe::NaoConsta(b, chave);
            if (ok == "S") {
                // Confirmed by hand once the authority said it does not hold the key.
                desfecho_nfe::NaoConsta(b, chave);
                EXPECT_EQ(nfe::estado::RegistraConfirmacaoManual(b, serie, nfnr, nfe::estado::Confirmada::Nota),
                          QString());
            }
        } else {
            desfecho_nfe::Registra(b, serie, nfnr, chave, ok == "D" ? "302" : "100");
            if (ok == "C") {
                nfe::cancelamento::CopiaNota copia;
                copia.serie = serie;
                copia.nfnr = nfnr;
                copia.motivo = "Cancelada a pedido do cliente";
                copia.dte = dte;
                EXPECT_EQ(nfe::cancelamento::Grava(*b, saida::CadastroProdutos::Proprio(), copia, dte).registro,
                          nfe::cancelamento::Registro::Gravado);
            }
        }
    }

    // A product item of an invoice, dated as the invoice. The invoice's products total is then
    // the sum of its product items, as the invoice window keeps it.
    void item(const QString& nfnr, const QVariantMap& colunas, const QString& serie = "1") const
    {
        QVariantMap c = {{"serie", serie}, {"nfnr", nfnr}, {"tipoprod", "P"}, {"tipop", "0"},
                         {"dte", "2024-03-10"}, {"cdbarra", "P001"}, {"un", "UN"}, {"cfop", "5102"},
                         {"origem", "0"}, {"st", "00"}, {"movest", "1 - Sim"}, {"qtde", 2}, {"vru", 10},
                         {"vrt", 20}, {"bcicms", 20}, {"Icms", 18}, {"vricms", 3.6}};
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            c[it.key()] = it.value();
        insere("nf_corpo", c);
        if (c["tipoprod"].toString() == "P")
            banco()->Execute("update nf_dados set vrtlprod = (select sum(vrt) from nf_corpo where serie = ? and "
                             "nfnr = ? and tipoprod = 'P') where serie = ? and nfnr = ?",
                             {serie, nfnr, serie, nfnr});
    }
};
