// The installation a bench runs in: made in a temporary folder, the program's shared values
// naming it, and the signing monitor's folders under its data folder.
#pragma once

#include "invoice/controle_dados.h"
#include "platform/db.h"
#include "shell/instalacao.h"
#include "shell/variaveis.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdio>

// False, the reason printed, when the installation could not be made.
inline bool InstalacaoDeBench(const QString& raiz)
{
    const auto inst = instalacao::PreparaInstalacao(raiz);
    if (!inst.ok) {
        std::fprintf(stderr, "%s\n", inst.erro.toUtf8().constData());
        return false;
    }
    Var.PastaPrograma = inst.pastaPrograma;
    Var.PastaDados = inst.pastaDados;
    const QString monitor = inst.pastaDados + QStringLiteral("uninfe/");
    Var.PastaEnvio = monitor + QStringLiteral("envio/");
    Var.PastaRetorno = monitor + QStringLiteral("retorno/");
    Var.PastaValidar = monitor + QStringLiteral("validar/");
    Var.PastaEnviados = monitor + QStringLiteral("enviados/");
    return true;
}

// The company's CNPJ, and the monitor's folders made, its authorised folder with them.
inline void MonitorDeBench(const char* cnpj)
{
    Var.CnpjEmitente = QString::fromLatin1(cnpj);
    Var.PastaAutorizados = Var.PastaDados + QStringLiteral("autorizados/");
    for (const QString& p : {Var.PastaEnvio, Var.PastaRetorno, Var.PastaValidar, Var.PastaEnviados, Var.PastaAutorizados})
        QDir().mkpath(p);
}

// An installation with the monitor's folders made, and the company of that CNPJ (in São Paulo)
// issuing: its data file.
inline db::DatabasePtr InstalacaoDaEmpresa(const QString& raiz, const char* cnpj)
{
    if (!InstalacaoDeBench(raiz))
        return nullptr;
    MonitorDeBench(cnpj);
    const auto dados = saida::BancoDados();
    dados->Execute(QStringLiteral("update empresa set cdUF = '35', uf = 'SP', cpf = ?"), {QString::fromLatin1(cnpj)});
    return dados;
}

// The columns of a table but those given, as a list for SQL: to write a row the owner left again
// under another number and key.
inline QString ColunasMenos(db::Database& banco, const QString& tabela, const QStringList& fora)
{
    QStringList c;
    for (auto rs = banco.OpenRecordset(QStringLiteral("select name from pragma_table_info(?)"), {tabela}); !rs.Eof();
         rs.MoveNext())
        if (!fora.contains(rs["name"].toString(), Qt::CaseInsensitive))
            c << rs["name"].toString();
    return c.join(QStringLiteral(", "));
}
