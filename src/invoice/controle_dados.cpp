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
    try {
        db::Recordset novo = BancoDados()->OpenRecordset(sql_, params_);
        rs_ = std::move(novo);
        aberto_ = true;
    } catch (const db::DbError&) {
        return false;
    }
    Mostra();
    return true;
}

void ControleDados::Mostra()
{
    if (!aberto_ || !grade)
        return;
    try {
        grade(rs_);
        if (rs_.RecordCount() > 0)
            rs_.MoveFirst();
    } catch (const db::DbError&) {
    }
}

}  // namespace saida
