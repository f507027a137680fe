// Shared by the product tests: an installation and product rows.
#pragma once

#include "support/temp_install.h"

#include <QVariantMap>

struct ProdutosInstall : TempInstall {
    // Adds a product; columns not given stay Null (cf "0", qtde 0 and venda 0 by default).
    qint64 produto(const QVariantMap& colunas) const
    {
        auto d = banco();
        auto rs = d->OpenRecordset("select * from produtos where cdpro = -1");
        rs.AddNew();
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            rs[it.key()] = it.value();
        rs.Update();
        return d->Scalar("select last_insert_rowid()").toLongLong();
    }
};
