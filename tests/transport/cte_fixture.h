// Shared by the transport-document tests: an installation with the issuing company, the CT-e
// series and printing-monitor settings, the monitor's authorised folder, and helpers to add
// rows to bdCTE.mdb.
#pragma once

#include "mdfe_fixture.h"
#include "platform/fs.h"
#include "standin_uninfe_cte.h"
#include "support/documento_valido.h"
#include "transport/conhecimento.h"

struct CteInstall : MdfeInstall {
    CteInstall()
    {
        escreveDados("CteSerie.txt", {"001"});
        QDir().mkpath(monitor());
        escrevePrograma("RedeAcbrPDF.txt", {"  " + monitor() + "  "});
        Var.PastaAutorizados = root() + "autorizados/";
        QDir().mkpath(Var.PastaAutorizados);
        // The tax regime the CT-e carries (emit/CRT), as the company's register keeps it.
        banco()->Execute("update empresa set Crt = '3 - Regime Normal'");
    }

    QString monitor() const { return root() + "acbrcte/"; }
    db::DatabasePtr cte() const { return cte::BancoCte(); }

    void linhaCte(const QString& tabela, const QVariantMap& colunas) const
    {
        auto rs = cte()->OpenRecordset("select * from " + tabela + " where 0 = 1");
        rs.AddNew();
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            rs[it.key()] = it.value();
        rs.Update();
    }
    // A CT-e header row as "Novo CTe" and the later saves leave it, in the state ok names with the
    // columns its owner writes with it: "P" keyed, "A" authorised, "C" cancelled (on its emission
    // day, with the reason and the user).
    void conhecimento(const QString& serie, const QString& numero, const QString& dte, const QString& ok,
                      const QString& chave = {}, const QString& nmtoma = {}, const QString& cpftoma = {},
                      double vrcte = 0) const
    {
        QVariantMap c{{"serie", serie}, {"ctenr", numero}, {"ctenumero", numero.toLongLong()}, {"dte", dte},
                      {"ok", ok}, {"Chave", chave}, {"NmToma", nmtoma}, {"cpftoma", cpftoma}, {"VrCte", vrcte}};
        if (ok == "C")
            c.insert({{"dtc", dte}, {"hrc", "11:00:00"}, {"motc", "ERRO NA EMISSAO DO DOCUMENTO"}, {"NmUsuC", "MARIA"}});
        linhaCte("cte", c);
    }
    // The authorised copy of a CT-e in its month folder, as the monitor files it.
    QString autorizado(const QDate& dte, const QString& chave) const
    {
        const QString caminho = cte::XmlAutorizado(dte, chave);
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // In the installation's environment, as the monitor answers the request it was sent, valid
        // against its schema (the month's package checks each file).
        f.write(documento_valido::ProcCTe(chave, Var.Ambiente.trimmed().isEmpty() ? QStringLiteral("2") : Var.Ambiente.trimmed(),
                                          QStringLiteral("135260000054321")));
        return caminho;
    }
};
