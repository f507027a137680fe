// A grid of one document's child rows (a manifest's route states, documents, drivers or owners in
// dados.mdb; a transport document's rows in bdCTE.mdb), re-read whenever it is shown again, and
// the removal of its current row.
#pragma once

#include "registers/gradeproduto.h"
#include "transport/manifesto.h"

#include <QString>
#include <functional>
#include <vector>

namespace mdfe {

// Where a grid's rows come from: the database, the select of one document's rows (series and
// number as its two parameters, the row's id as "rid") and the removal of one row by that id.
struct OrigemFilhos {
    std::function<db::DatabasePtr()> banco;
    QString selecao;
    std::function<void(db::Database&, qint64)> remove;
};

class GradeFilhos {
public:
    GradeFilhos(OrigemFilhos origem, produtos::GradeLista* grade, const std::vector<produtos::ColunaLista>& colunas);
    GradeFilhos(Filho filho, produtos::GradeLista* grade, const std::vector<produtos::ColunaLista>& colunas);

    // Binds the grid to the manifest's rows and reads them.
    void Vincula(const QString& serie, const QString& numero);
    bool Vinculada() const { return vinculada_; }
    // Re-reads the rows of the bound manifest; a database failure is shown.
    void Mostra();
    // Deletes the row under the cursor at once. False when the grid has no current row.
    bool RemoveAtual();

    produtos::GradeLista* grade() const { return grade_; }
    // The manifest bound.
    const QString& serie() const { return serie_; }
    const QString& numero() const { return numero_; }

private:
    OrigemFilhos origem_;
    produtos::GradeLista* grade_;
    QString serie_, numero_;
    bool vinculada_ = false;
};

}  // namespace mdfe
