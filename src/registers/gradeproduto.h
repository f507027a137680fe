// The read-only lists of the product satellite windows: a table filled from a record set,
// each column a field with its display format and its share of the grid's width.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QTableWidget>
#include <QVariant>
#include <vector>

namespace produtos {

struct ColunaLista {
    ColunaLista(const QString& c, const QString& t, const QString& f = {}, double p = 0)
        : campo(c), titulo(t), formato(f), parte(p) {}
    QString campo;    // field of the record set
    QString titulo;   // heading
    QString formato;  // vb::Format mask ("" shows the value as it is)
    double parte = 0; // percent of the grid's width (0 leaves the width alone)
};

class GradeLista : public QTableWidget {
    Q_OBJECT
public:
    explicit GradeLista(QWidget* parent = nullptr);

    void defineColunas(const std::vector<ColunaLista>& colunas);
    // Reads the record set from its first row. The current row is kept by index when it
    // still exists. The cells of the fields named in editaveis can be changed by the user.
    void Preenche(db::Recordset& rs, const QStringList& editaveis = {});
    // The stored value of a cell by field name (invalid out of range), and the shown text.
    QVariant valor(int linha, const QString& campo) const;
    QString texto(int linha, const QString& campo) const;
    int coluna(const QString& campo) const;
    // The row's field "rid" (the record source selects "rowid as rid"); invalid without it.
    QVariant chave(int linha) const;
    // Each column's width := grid width x share / 100.
    void AjustaLarguras();
    // Commits the text of a cell being edited.
    void FechaEdicao();
    // The current row, -1 when the list is empty.
    int linhaAtual() const;

protected:
    // The columns keep their shares of the width when the window is resized.
    void resizeEvent(QResizeEvent* e) override;

private:
    std::vector<ColunaLista> colunas_;
};

// A value as a list or a text box shows it: the mask, or CStr with the decimal comma.
QString TextoValor(const QVariant& v, const QString& formato = {});

}  // namespace produtos
