// The month a package bench gathers: June 2026's documents of one company (NF-e, CT-e and
// manifests), each recorded authorised by its owner and its copy (valid, 3 to 10 KB) filed in the month
// folder as the monitor leaves it. Shared by the benches of the month's packages and of the
// windows that gather them.
#pragma once

#include "../tests/support/documento_valido.h"
#include "bench_instalacao.h"
#include "invoice/chave_acesso.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "transport/conhecimento.h"
#include "transport/cte_copias.h"
#include "transport/mdfe_xml.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace benchmes {

constexpr const char* kCnpj = "11222333000181";
inline const QDate kMes(2026, 6, 1);

// The key of the company's document of that model, series 1, number n, issued on dte.
inline QString Chave(const char* modelo, const QDate& dte, int n)
{
    saida::DadosChave d;
    d.cUF = QStringLiteral("35");
    d.data = dte;
    d.cnpj = QString::fromLatin1(kCnpj);
    d.modelo = QString::fromLatin1(modelo);
    d.serie = QStringLiteral("1");
    d.numero = QString::number(n);
    d.cNF = QStringLiteral("%1").arg(n % 100000000, 8, 10, QChar('0'));
    return saida::MontaChaveAcesso(d).value_or(QString());
}

// The day of the month the document n was issued on: spread over the month, as a month's are.
inline QDate Dia(int n) { return kMes.addDays(n % kMes.daysInMonth()); }

// An authorised document as the monitor files it, valid against its schema (the package checks
// each file where it leaves): the fixtures' complete NF-e (about 10 KB), CT-e and road manifest
// (about 3 KB) under its key, of the company its key names, in homologation, signed, with the
// authority's protocol.
inline QByteArray Conteudo(const QString& chave, const char* raiz, const char*, const char*)
{
    const QByteArray r(raiz);
    if (r == "nfeProc")
        return documento_valido::ProcNFe(chave, QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("135260000000001"));
    if (r == "cteProc")
        return documento_valido::ProcCTe(chave, QStringLiteral("2"), QStringLiteral("135260000000001"));
    return documento_valido::ProcMDFe(chave, QStringLiteral("2"), QStringLiteral("935260000000001"));
}

inline void Escreve(const QString& caminho, const QByteArray& conteudo)
{
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly))
        f.write(conteudo);
}

// Filed over the month, as the monitor files them: none written a moment ago.
inline void Envelhece(const QString& pasta)
{
    timespec t[2] {};
    clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= 86400;
    t[1] = t[0];
    for (const QString& n : QDir(pasta).entryList(QDir::Files))
        utimensat(AT_FDCWD, QFile::encodeName(pasta + n).constData(), t, 0);
}

// The month's n NF-e, each authorised and filed. The first is keyed, handed over and authorised
// by the owner's routines from the copy the monitor filed; the others are its rows as the owner
// left them, written again under their own number, day and key, their copies filed beside it.
inline void NotasDoMes(const db::DatabasePtr& banco, int n)
{
    nfe::estado::GaranteTabelaEntregas(*banco);
    const QString anoMes = kMes.toString(QStringLiteral("MMyyyy"));
    db::Transaction t(banco);
    const QString primeira = Chave("55", Dia(1), 1);
    banco->Execute(QStringLiteral("insert into nf_dados (serie, nfnr, dte, ok, Chave, cfop1, cdcli, nmcli) "
                                  "values ('1', '1', ?, 'N', ?, '5102', 1, 'CLIENTE')"),
                   {db::DateIso(Dia(1)), primeira});
    nfe::estado::RegistraEntrega(banco, QStringLiteral("1"), QStringLiteral("1"), 1, primeira);
    Escreve(nfe::ArquivoAutorizado(anoMes, primeira), Conteudo(primeira, "nfeProc", "protNFe", "chNFe"));
    if (!nfe::estado::RegistraProtocolo(banco, QStringLiteral("1"), QStringLiteral("1"),
                                        nfe::ArquivoAutorizado(anoMes, primeira)).gravado)
        std::printf("  ERRO: a primeira NF-e não foi registrada autorizada\n");
    const QString dados = ColunasMenos(*banco, QStringLiteral("nf_dados"),
                                       {QStringLiteral("nfnr"), QStringLiteral("Chave"), QStringLiteral("dte")});
    const QString entregas =
        ColunasMenos(*banco, QStringLiteral("nf_entregas"), {QStringLiteral("nfnr"), QStringLiteral("Chave")});
    for (int i = 2; i <= n; ++i) {
        const QString chave = Chave("55", Dia(i), i);
        const QVariantList p{QString::number(i), chave, db::DateIso(Dia(i))};
        banco->Execute(QStringLiteral("insert into nf_dados (nfnr, Chave, dte, %1) select ?, ?, ?, %1 from nf_dados "
                                      "where serie = '1' and nfnr = '1'").arg(dados), p);
        banco->Execute(QStringLiteral("insert into nf_entregas (nfnr, Chave, %1) select ?, ?, %1 from nf_entregas "
                                      "where serie = '1' and nfnr = '1'").arg(entregas), {p[0], p[1]});
        Escreve(nfe::ArquivoAutorizado(anoMes, chave), Conteudo(chave, "nfeProc", "protNFe", "chNFe"));
    }
    t.Commit();
}

// The month's n CT-e as their owner leaves them authorised, each copy filed.
inline void ConhecimentosDoMes(db::Database& ctes, int n)
{
    db::Transaction t(ctes.shared_from_this());
    for (int i = 1; i <= n; ++i) {
        const QString chave = Chave("57", Dia(i), i);
        ctes.Execute(QStringLiteral("insert into cte (serie, ctenr, ctenumero, dte, ok, Chave, VrCte) "
                                    "values ('1', ?, ?, ?, 'A', ?, 100)"),
                     {QString::number(i), i, Dia(i).toString(Qt::ISODate), chave});
        Escreve(cte::XmlAutorizado(Dia(i), chave), Conteudo(chave, "cteProc", "protCTe", "chCTe"));
    }
    t.Commit();
}

// The month's n manifests as their owner leaves them authorised, each copy filed.
inline void ManifestosDoMes(db::Database& banco, int n)
{
    db::Transaction t(banco.shared_from_this());
    for (int i = 1; i <= n; ++i) {
        const QString chave = Chave("58", Dia(i), i);
        banco.Execute(QStringLiteral("insert into mdf (serie, mdfnr, ok, Chave, dte) values ('1', ?, 'S', ?, ?)"),
                      {QString::number(i), chave, Dia(i).toString(Qt::ISODate)});
        Escreve(fs::Join(mdfe::PastaMesAutorizados(Dia(i)), mdfe::ArquivoAutorizado(chave)),
                Conteudo(chave, "mdfeProc", "protMDFe", "chMDFe"));
    }
    t.Commit();
}

}  // namespace benchmes
