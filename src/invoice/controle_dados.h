// A Data control: a record source on dados.mdb of the data folder that a window refreshes and
// a grid shows. The query and its values are kept apart, so that values typed by the clerk
// never become SQL text.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QVariantList>
#include <functional>

namespace saida {

class ControleDados {
public:
    // The query to run on the next Refresh (values as ? parameters).
    void Define(const QString& sql, const QVariantList& params = {});
    // Runs the query again (opening dados.mdb when needed) and refills the bound grid; false
    // when no query is defined. A database that fails throws its db::DbError, as every reader of
    // the database does: no caller may take it for a source without rows. The record set then
    // stays as it was.
    bool Refresh();
    // Re-reads the grid only (after rows were added or changed through Recordset); a failure is
    // thrown as Refresh throws it.
    void Mostra();

    db::Recordset& Recordset() { return rs_; }
    bool Aberto() const { return aberto_; }
    const QString& RecordSource() const { return sql_; }
    const QVariantList& Parametros() const { return params_; }
    // Called with the record set after each Refresh and Mostra (a grid's Preenche).
    std::function<void(db::Recordset&)> grade;

private:
    QString sql_;
    QVariantList params_;
    db::Recordset rs_;
    bool aberto_ = false;
};

// dados.mdb of the data folder, shared by the windows of the invoice.
db::DatabasePtr BancoDados();

}  // namespace saida
