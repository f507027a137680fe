// Shared by the CT-e request and transmission tests: an installation whose issuer has
// everything the request carries, the signing monitor's folders, and a saved CT-e to build on.
#pragma once

#include "cte_fixture.h"
#include "mdfe_xml_apoio.h"

#include "platform/clock.h"
#include "transport/cte_xml.h"

struct CteXmlInstall : CteInstall {
    static constexpr const char* kChaveNfe1 = "35260424681357000140550010000001011000001019";
    // The NF-e a normal CT-e of the fixture carries.
    static QString ChaveNfeDaCarga() { return MdfeInstall::Chave("1", "100"); }

    CteXmlInstall()
    {
        banco()->Execute("update empresa set RG = '111222330446', nmemp = 'TRANSPORTES & CIA LTDA', nmfant = 'TRANSCIA', "
                         "rua = 'RUA A', nr = '10', bairro = 'CENTRO', cep = '01001000', fone = '1133334444'");
        pastas = MdfeXmlInstall::PastasDoMonitor(programa());
    }

    // The key of CT-e numero of series 1, dated 2026-05-12.
    static QString ChaveCte(const QString& numero)
    {
        return *cte::ChaveCte("35", kCnpjEmitente, QDate(2026, 5, 12), "1", numero);
    }

    // A CT-e of series 1 as the entry window saves it, normal, taker the sender, CST 00, one
    // service component, one cargo row and, when normal, one NF-e carried (without it the
    // authority refuses a normal CT-e; nota false leaves the keys to the test); colunas replace
    // or add header columns (an invalid QVariant removes one). Returns its key.
    QString conhecimentoCompleto(const QString& numero, const QVariantMap& colunas = {}, bool carga = true,
                                 bool nota = true) const
    {
        const QString chave = ChaveCte(numero);
        QVariantMap c{{"serie", "1"}, {"ctenr", numero}, {"ctenumero", numero.toLongLong()}, {"ok", "P"},
                      {"dte", "2026-05-12"}, {"Chave", chave}, {"finems", "0"}, {"fpagto", "0 - Normal"},
                      {"cfop", "6353"}, {"natop", "PRESTACAO DE SERVICO"}, {"nmcidems", "50308SAO PAULO"},
                      {"ufcidems", "SP35"}, {"nmcidini", "50308SAO PAULO"}, {"ufcidini", "SP35"},
                      {"nmcidfim", "06902CURITIBA"}, {"ufcidfim", "PR41"}, {"CpfRem", "24681357000140"},
                      {"rgrem", "ISENTO"}, {"nmrem", "REMETENTE LTDA"}, {"ruarem", "RUA SAO JOAO"}, {"nrrem", "100"},
                      {"bairrorem", "CENTRO"}, {"ceprem", "01000000"}, {"cidaderem", "SAO PAULO"}, {"ufrem", "SP"},
                      {"cdmunrem", "3550308"}, {"cpfdest", "12345678909"}, {"rgdest", ""}, {"NmDest", "JOSE DA SILVA"},
                      {"ruadest", "AV BRASIL"}, {"nrdest", "5"}, {"bairrodest", "BATEL"}, {"cepdest", "80000000"},
                      {"cidadedest", "CURITIBA"}, {"ufdest", "PR"}, {"cdmundest", "4106902"},
                      {"tpreceb", "0 - Remetente"}, {"cpftoma", "11222333000181"}, {"rgtoma", "9012345663"},
                      {"NmToma", "TOMADORA LTDA"}, {"ruaToma", "RUA UM"}, {"nrToma", "1"}, {"complToma", ""},
                      {"bairroToma", "BAIRRO"}, {"cepToma", "80000000"}, {"cidadeToma", "CURITIBA"}, {"ufToma", "PR"},
                      {"cdmunToma", "4106902"}, {"VrCte", 1000.0}, {"VROUT", 0.0}, {"Cst", "00"}, {"bcicms", 1000.0},
                      {"Icms", 12.0}, {"vricms", 120.0}, {"rntrc_emit", "12345678"}, {"obscte", ""}};
        for (auto it = colunas.begin(); it != colunas.end(); ++it) {
            if (it.value().isValid())
                c[it.key()] = it.value();
            else
                c.remove(it.key());
        }
        linhaCte("cte", c);
        // One component: with the other expenses, what the total declares.
        linhaCte("CteFrete", {{"serie", "1"}, {"ctenr", numero}, {"dspro", "FRETE PESO"},
                              {"valor", c.value("VrCte").toDouble() - c.value("VROUT").toDouble()}});
        if (carga)
            this->carga(numero, 1500, "SOJA", "1 - GRANEL", "01 - KG", "PESO BRUTO", 10);
        if (nota && c.value("finems").toString().startsWith(u'0'))
            linhaCte("CteNfs", {{"serie", "1"}, {"ctenr", numero}, {"Chave", ChaveNfeDaCarga()}});
        return chave;
    }

    void carga(const QString& numero, double valor, const QString& produto, const QString& tipo, const QString& un,
               const QString& medida, double qtde) const
    {
        linhaCte("CteCarga", {{"serie", "1"}, {"ctenr", numero}, {"vrcarga", valor}, {"dspro", produto},
                              {"dscarga", tipo}, {"un", un}, {"dsun", medida}, {"qtde", qtde}});
    }

    standin::PastasUniNfe pastas;
    // The CT-e of the fixture are written on their day, at its end: a CT-e written more than
    // 168 hours after its issue is late, and the authority refuses it.
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(23, 0))};
};
