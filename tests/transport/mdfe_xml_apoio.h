// Shared by the manifest request tests: an installation whose issuer has everything the
// request carries, the monitor's folders, and a saved manifest to build on.
#pragma once

#include "mdfe_fixture.h"

#include "platform/fs.h"
#include "shell/variaveis.h"
#include "transport/manifesto.h"
#include "transport/mdfe_pagamento.h"
#include "standin_uninfe.h"

#include <QFile>

struct MdfeXmlInstall : MdfeInstall {
    MdfeXmlInstall()
    {
        banco()->Execute("update empresa set RG = '111222330446', nmemp = 'TRANSPORTES & CIA LTDA', nmfant = 'TRANSCIA', "
                         "rua = 'RUA A', nr = '10', bairro = 'CENTRO', cep = '01001000', fone = '1133334444', "
                         "email = 'mdfe@transcia.com.br'");
        pastas = PastasDoMonitor(programa());
    }

    // The signing monitor's folders of caminhonfe.txt of the program folder, made and set as
    // the start-up sets them; homologation, daylight saving off.
    static standin::PastasUniNfe PastasDoMonitor(const QString& programa)
    {
        const auto p = standin::PastasUniNfe::DeCaminhoNfe(programa + "caminhonfe.txt");
        EXPECT_TRUE(p.has_value());
        const standin::PastasUniNfe pastas = p.value_or(standin::PastasUniNfe{});
        for (const QString& f : {pastas.envio, pastas.retorno, pastas.autorizados, pastas.validar, pastas.enviados})
            fs::CreateFolder(f, true);
        Var.PastaEnvio = pastas.envio;
        Var.PastaRetorno = pastas.retorno;
        Var.PastaAutorizados = pastas.autorizados;
        Var.PastaValidar = pastas.validar;
        Var.PastaEnviados = pastas.enviados;
        Var.Ambiente = "2";
        Var.HorarioVerao = "0";
        return pastas;
    }

    // A saved manifest of series 1 with a route state and one driver; colunas replace or add
    // header columns (an invalid QVariant removes one). Returns its key.
    QString manifesto(const QString& numero, const QVariantMap& colunas = {}, bool condutor = true) const
    {
        QVariantMap c{{"serie", "1"}, {"mdfnr", numero}, {"ok", "N"}};
        c.insert(Cabecalho(numero, colunas));
        linha("mdf", c);
        linha("MdfCtrl", {{"serie", "1"}, {"ctenr", numero}, {"ok", "N"}});
        linha("mdfufper", {{"serie", "1"}, {"mdfnr", numero}, {"ufper", "PR"}});
        if (condutor)
            linha("MDFmot", {{"serie", "1"}, {"mdfnr", numero}, {"cpf", "123.456.789-09"}, {"nmmot", "JOSE DA SILVA"}});
        return c.value("Chave").toString();
    }

    // The header's columns as the entry window saves them (series 1, issued 12/05/2026), with
    // colunas over them (an invalid value leaves the column out).
    static QVariantMap Cabecalho(const QString& numero, const QVariantMap& colunas = {})
    {
        const QString chave = ChaveManifesto(numero);
        QVariantMap c{{"Chave", chave}, {"dte", "2026-05-12"},
                      {"dtv", "2026-05-13"}, {"hrv", "08:00:00"}, {"tpemit", "2"}, {"tptransp", "1"},
                      {"ufini", "35SP"}, {"cidini", "50308SAO PAULO"}, {"ufdesc", "41PR"},
                      {"ciddesc", "06902CURITIBA"}, {"vrcarga", 0.0}, {"peso", 0.0}, {"un", "1 - KG"},
                      {"placa", "ABC1D23"}, {"ufplaca", "SP"}, {"tara", "8500"}, {"tprod", 1}, {"tpcarr", 2},
                      {"tpcarrR", 0}, {"respseg", "1"}, {"ValorVP", 0.0}, {"TpVP", "01"}, {"CbVeic", "02"},
                      {"TpCarga", "05"}, {"DsPro", "SOJA EM GRAOS"}, {"CepCar", "01001000"}, {"CepDes", "80010000"}};
        for (auto it = colunas.begin(); it != colunas.end(); ++it) {
            if (it.value().isValid())
                c[it.key()] = it.value();
            else
                c.remove(it.key());
        }
        return c;
    }

    void documento(const QString& numero, const QString& chave, const QString& uf, const QString& nmcid, double valor,
                   double peso) const
    {
        linha("MDFNF", {{"serie", "1"}, {"mdfnr", numero}, {"Chave", chave}, {"uf", uf}, {"nmcid", nmcid},
                        {"valor", valor}, {"qtde", peso}});
    }

    void proprietario(const QString& numero, const QString& tpveic, const QString& cpf, const QString& rg = {},
                      const QString& tpdono = "1 - TAC Indep.") const
    {
        linha("MDFPropV", {{"serie", "1"}, {"mdfnr", numero}, {"cpf", cpf}, {"RG", rg}, {"rntrc", "87654321"},
                           {"nome", "JOAO TRANSPORTES"}, {"uf", "PR"}, {"tpdono", tpdono}, {"tpveic", tpveic}});
    }

    // A sound payment of the freight as the clerk keys it (masked documents): 1500.00 of freight
    // and toll at once by PIX, or in two uneven instalments to a bank account; with the CIOT's
    // responsible when given.
    static mdfe::Pagamento Pagamento(bool prazo = false, const QString& docCiot = {})
    {
        mdfe::Pagamento p;
        p.nome = "EMBARCADORA SOJA LTDA";
        p.documento = "11.222.333/0001-81";
        p.componentes = {{"04", 1299.99, {}}, {"01", 200.01, {}}};
        p.contrato = 1500;
        if (prazo) {
            p.indPag = "1";
            p.parcelas = {{"001", QDate(2026, 6, 12), 0.01}, {"002", QDate(2026, 7, 12), 1499.99}};
            p.banco = "001";
            p.agencia = "1234-5";
        } else {
            p.pix = "frete@embarcadora.com.br";
        }
        p.docCiot = docCiot;
        return p;
    }
    void pagamento(const QString& numero, const mdfe::Pagamento& p = Pagamento()) const
    {
        mdfe::GravaPagamento(banco(), "1", numero, p);
    }
    // The insurance a carrier's manifest carries.
    static QVariantMap Seguro()
    {
        return {{"CnpjSeg", "11222333000181"}, {"CnpjSegur", "24681357000140"}, {"NmSegur", "SEGURADORA X"},
                {"NoAP", "AP-1"}, {"NoAV", "AV-2"}};
    }

    static QString Le(const QString& caminho)
    {
        QFile f(fs::Resolve(caminho));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    standin::PastasUniNfe pastas;
};
