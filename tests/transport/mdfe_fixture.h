// Shared by the manifest tests: an installation with the issuing company, a few municipalities
// and two issued invoices, and helpers to add rows and make access keys.
#pragma once

#include "invoice/chave_acesso.h"
#include "nfe/estado_nfe.h"
#include "nfe/registro_emissao.h"
#include "transport/estado_mdfe.h"
#include "transport/manifesto.h"
#include "support/desfecho_nfe.h"
#include "support/dialog_script.h"
#include "support/tabela_ibge.h"
#include "support/texto.h"
#include "support/temp_install.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

struct MdfeInstall : TempInstall {
    static constexpr const char* kCnpjEmitente = "11222333000181";

    MdfeInstall()
    {
        Var.CnpjEmitente = kCnpjEmitente;
        Var.UsuarioLogado = "MARIA";
        auto d = banco();
        d->Execute("update empresa set cdUF = '35', uf = 'SP', CDcid = '50308', cidade = 'SAO PAULO', cpf = ?",
                   {QString(kCnpjEmitente)});
        CarregaTabelaIbge(d);
    }

    qint64 linha(const QString& tabela, const QVariantMap& colunas) const
    {
        auto d = banco();
        auto rs = d->OpenRecordset("select * from " + tabela + " where 0 = 1");
        rs.AddNew();
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            rs[it.key()] = it.value();
        rs.Update();
        return d->Scalar("select last_insert_rowid()").toLongLong();
    }

    // A valid key of model 55 (or another) of issuer 24.681.357/0001-40.
    static QString Chave(const QString& serie, const QString& numero, const QString& modelo = "55")
    {
        saida::DadosChave d;
        d.cUF = "35";
        d.data = QDate(2026, 4, 20);
        d.cnpj = "24681357000140";
        d.modelo = modelo;
        d.serie = serie;
        d.numero = numero;
        return *saida::MontaChaveAcesso(d);
    }

    // The key of manifest numero of a series (1 unless given) issued by the company on 12/05/2026.
    static QString ChaveManifesto(const QString& numero, const QString& serie = "1")
    {
        return mdfe::ChaveMdf("35", kCnpjEmitente, QDate(2026, 5, 12), serie, numero).value_or(QString());
    }

    // The key of NF-e numero of series 1 issued by the company itself.
    static QString ChaveDaEmpresa(const QString& numero, const QString& cnpj = kCnpjEmitente)
    {
        return desfecho_nfe::Chave(cnpj, "1", numero, QDate(2026, 5, 12));
    }

    // An issued invoice the documents area finds by series and number: its data saved, its
    // authorisation recorded as the follow-up records the authority's answer.
    void nota(const QString& nfnr, const QString& chave, const QString& cdcidade, const QString& cidade,
              const QString& cduf, const QString& uf, const QString& pl, double vrnf) const
    {
        linha("nf_dados", {{"serie", "1"}, {"nfnr", nfnr}, {"Chave", chave}, {"CDCIDADE", cdcidade},
                           {"cidade", cidade}, {"cdUF", cduf}, {"uf", uf}, {"placa", "ABC1D23"},
                           {"ufplaca", "SP"}, {"placareb", "XYZ9E87"}, {"ufreb", "PR"}, {"pl", pl},
                           {"vrnf", vrnf}});
        autorizada(nfnr, chave);
    }
    // The authority's authorisation of invoice nfnr of series 1, recorded by the NF-e's owner from
    // the protocol the monitor files, as the follow-up does.
    void autorizada(const QString& nfnr, const QString& chave) const { desfecho(nfnr, chave, "100"); }
    // The same with any accepting or denying status (110: denied).
    void desfecho(const QString& nfnr, const QString& chave, const QString& cStat) const
    {
        desfecho_nfe::Registra(banco(), "1", nfnr, chave, cStat);
    }

    // The authority's authorisation of the manifest recorded by its owner from the authorised copy
    // the monitor files (read from the data folder and removed: no copy stays in the month folder).
    void autorizaManifesto(const QString& numero, const QString& chave, const QString& serie = "1") const
    {
        const QString arquivo = dados() + chave + "-procMDFe.xml";
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc><MDFe/><protMDFe><infProt><tpAmb>" +
                (Var.Ambiente.trimmed().isEmpty() ? QByteArray("2") : Var.Ambiente.trimmed().toLatin1()) + "</tpAmb><chMDFe>" + chave.toLatin1() +
                "</chMDFe><nProt>935260000054321</nProt><cStat>100</cStat></infProt></protMDFe></mdfeProc>");
        f.close();
        EXPECT_TRUE(mdfe::RegistraAutorizacao(*banco(), serie, numero, chave, arquivo));
        QFile::remove(arquivo);
    }

    // The authority's registered cancellation of the authorised manifest, recorded by its owner.
    void cancelaManifesto(const QString& numero, const QString& chave) const
    {
        mdfe::EventoLido e;
        e.status = "135";
        e.chave = chave;
        e.tpEvento = "110111";
        e.tpAmb = Var.Ambiente.trimmed().isEmpty() ? QString("2") : Var.Ambiente.trimmed();
        e.cnpj = kCnpjEmitente;
        e.dia = QDate(2026, 5, 12);
        EXPECT_EQ(mdfe::RegistraCancelamento(*banco(), "1", numero, chave, e, e.dia, "ERRO NA EMISSAO DO DOCUMENTO"),
                  mdfe::Gravacao::Gravada);
    }

    // The rows of one column of a manifest's child table, in the order they are read back.
    QStringList filhos(const QString& tabela, const QString& coluna, const QString& serie = "1",
                       const QString& numero = "1") const
    {
        QStringList out;
        auto rs = banco()->OpenRecordset("select " + coluna + " from " + tabela +
                                             " where serie = ? and mdfnr = ? order by seq",
                                         {serie, numero});
        for (; !rs.Eof(); rs.MoveNext())
            out << rs[0].toString();
        return out;
    }
};
