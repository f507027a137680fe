// A throw-away installation for the prescription tests, with a few products and helpers that
// read the prescription tables back.
#pragma once

#include "platform/db.h"
#include "support/temp_install.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class ReceituarioInstall : public TempInstall {
public:
    void produto(const QString& cdbarra, const QString& dspro) const
    {
        banco()->Execute("insert into produtos (cdbarra, dspro) values (?, ?)", {cdbarra, dspro});
    }
    QVariant escalar(const QString& sql, const QVariantList& p = {}) const { return banco()->Scalar(sql, p); }
    int conta(const QString& tabela) const
    {
        return escalar(QStringLiteral("select count(*) from %1").arg(tabela)).toInt();
    }
    bool temTabela(const QString& tabela) const
    {
        return escalar("select count(*) from sqlite_master where type = 'table' and name = ? collate nocase",
                       {tabela}).toInt() > 0;
    }
    // Column names and declared types, in order.
    QStringList colunas(const QString& tabela) const
    {
        const QString l = escalar("select group_concat(name || ' ' || type, '|') from pragma_table_info(?)",
                                  {tabela}).toString();
        return l.isEmpty() ? QStringList() : l.split('|');
    }
};
