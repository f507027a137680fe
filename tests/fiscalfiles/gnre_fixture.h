// Shared by the GNRE tests: an installation with the issuer, state rates, the batch folder
// and portal in GNREpath.txt, and outgoing invoices whose authorised archives the monitor left.
#pragma once

#include "efd_fixture.h"
#include "platform/fs.h"
#include "shell/variaveis.h"

#include <QDir>
#include <cmath>
#include <optional>

struct GnreInstall : EfdInstall {
    GnreInstall()
    {
        Var.UsuarioLogado = "MARIA";
        Var.PastaAutorizados = root() + "autorizados/";
        banco()->Execute("update empresa set rua = ?, nr = ?, cep = ?", {"Rua das Flores", "100", "01310-100"});
    }

    QString pastaLote() const { return root() + "gnre"; }

    // GNREpath.txt naming the batch folder (created) and the portal.
    void parametros(const QString& url = "https://www.gnre.pe.gov.br/gnre/portal/GNRE_Principal.jsp") const
    {
        QDir().mkpath(pastaLote());
        escreveDados("GNREpath.txt", {pastaLote() + "|" + url});
    }

    void aliquota(const QString& uf, double aliq) const { insere("gnrealiq", {{"uf", uf}, {"aliq", aliq}}); }

    // An outgoing invoice to a final consumer of another state, authorised (its archive is in
    // the month folder, with the destination's ICMS and FCP of the sharing in its totals: 4,5 %
    // of the invoice and none when not given) unless autorizada is false. Returns its access key.
    QString notaGnre(const QString& nfnr, const QString& uf, double vrnf, const QVariantMap& extra = {},
                     bool autorizada = true, std::optional<double> icmsUFDest = {}, double fcpUFDest = 0) const
    {
        QVariantMap c = {{"nfnr", nfnr}, {"uf", uf}, {"vrnf", vrnf}, {"nmcli", "CLIENTE " + nfnr},
                         {"cidade", "CIDADE " + uf}, {"CDCIDADE", "04557"}, {"cpf", "123.456.789-09"}, {"RG", ""}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            c[it.key()] = it.value();
        nota(c);
        const QString chave = banco()->Scalar("select Chave from nf_dados where serie = ? and nfnr = ?",
                                              {c.value("serie", "1"), nfnr}).toString();
        if (autorizada) {
            const QDate dte = QDate::fromString(c.value("dte", "2024-03-10").toString(), Qt::ISODate);
            const QString mes = Var.PastaAutorizados + dte.toString("MMyyyy") + "/";
            QDir().mkpath(mes);
            QFile f(mes + chave + "-procNFe.xml");
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            const double difal = icmsUFDest ? *icmsUFDest : std::round(vrnf * 4.5) / 100;
            f.write(QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe><total><ICMSTot>"
                                   "<vFCPUFDest>%1</vFCPUFDest><vICMSUFDest>%2</vICMSUFDest><vNF>%3</vNF>"
                                   "</ICMSTot></total></infNFe></NFe></nfeProc>")
                        .arg(fcpUFDest, 0, 'f', 2)
                        .arg(difal, 0, 'f', 2)
                        .arg(vrnf, 0, 'f', 2)
                        .toUtf8());
        }
        return chave;
    }
};
