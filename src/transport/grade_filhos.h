// A grid of one manifest's child rows (route states, documents, drivers or owners), re-read from
// dados.mdb whenever it is shown again, and the removal of its current row.
#pragma once

#include "registers/gradeproduto.h"
#include "transport/manifesto.h"

#include <QString>
#include <vector>

namespace mdfe {

class GradeFilhos {
public:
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
    Filho filho_;
    produtos::GradeLista* grade_;
    QString serie_, numero_;
    bool vinculada_ = false;
};

}  // namespace mdfe
