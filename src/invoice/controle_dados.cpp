#include "invoice/controle_dados.h"

#include "shell/settings.h"

namespace saida {

db::DatabasePtr BancoDados() { return db::OpenDatabase(settings::CaminhoDados()); }

void ControleDados::Define(const QString& sql, const QVariantList& params)
{
    sql_ = sql;
    params_ = params;
}

bool ControleDados::Refresh()
{
    if (sql_.isEmpty())
        return false;
    // A database that fails is no empty result: the failure goes to the clerk, and the record
    // set stays as it was.
    db::Recordset novo = BancoDados()->OpenRecordset(sql_, params_);
    rs_ = std::move(novo);
    aberto_ = true;
    Mostra();
    return true;
}

void ControleDados::Mostra()
{
    if (!aberto_ || !grade)
        return;
    grade(rs_);
    if (rs_.RecordCount() > 0)
        rs_.MoveFirst();
}

}  // namespace saida
