// Shared by the invoice tests: an installation with the registers an invoice reads, and a
// helper to add rows to any table.
#pragma once

#include "support/dialog_script.h"
#include "support/temp_install.h"

#include <QVariantMap>

struct SaidaInstall : TempInstall {
    SaidaInstall()
    {
        // NF-e layout, one series, no item limit set.
        escreveDados("nf.ini", {"990", "00 - NFe"});
        escreveDados("series.ini", {"001 NOTA FISCAL ELETRONICA"});
    }

    // Adds a row to a table of dados.mdb; columns not given stay Null (or their default).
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
};
