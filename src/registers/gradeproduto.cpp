#include "registers/gradeproduto.h"

#include "platform/forms.h"
#include "platform/vb.h"

#include <QApplication>
#include <QHeaderView>
#include <QResizeEvent>

#include <algorithm>

namespace produtos {

QString TextoValor(const QVariant& v, const QString& formato)
{
    if (!v.isValid() || v.isNull())
        return QString();
    return formato.isEmpty() ? vb::CStr(v) : vb::Format(v, formato);
}

namespace {

// A cell of the list: the field's value, and the text shown made from it only when the view, a
// sort or a reader first asks for it. A list of a year's documents holds a hundred thousand
// cells, of which a screenful is ever shown: formatting each as it was read cost more than
// reading the rows. A text the user types in replaces it, as in any item.
class Celula : public QTableWidgetItem {
public:
    Celula(const QVariant& valor, const QString& formato) : valor_(valor), formato_(formato) {}

    QVariant data(int role) const override
    {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && !textoProprio_) {
            if (!formatado_) {
                texto_ = TextoValor(valor_, formato_);
                formatado_ = true;
            }
            return texto_;
        }
        if (role == Qt::UserRole && !valorProprio_)
            return valor_;
        return QTableWidgetItem::data(role);
    }
    void setData(int role, const QVariant& valor) override
    {
        // Set afterwards, a text or a value is kept as any item keeps it (and the view told).
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            textoProprio_ = true;
        else if (role == Qt::UserRole)
            valorProprio_ = true;
        QTableWidgetItem::setData(role, valor);
    }
    QTableWidgetItem* clone() const override { return new Celula(*this); }

private:
    QVariant valor_;
    QString formato_;
    mutable QString texto_;
    mutable bool formatado_ = false;
    bool textoProprio_ = false;
    bool valorProprio_ = false;
};

}  // namespace

GradeLista::GradeLista(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void GradeLista::defineColunas(const std::vector<ColunaLista>& colunas)
{
    colunas_ = colunas;
    setColumnCount(int(colunas.size()));
    QStringList t;
    for (const auto& c : colunas)
        t << c.titulo;
    setHorizontalHeaderLabels(t);
}

void GradeLista::Preenche(db::Recordset& rs, const QStringList& editaveis)
{
    const int antes = currentRow();
    setUpdatesEnabled(false);
    setRowCount(0);
    std::vector<int> indices;
    std::vector<Qt::ItemFlags> bandeiras;
    for (const auto& c : colunas_) {
        bandeiras.push_back(Qt::ItemIsSelectable | Qt::ItemIsEnabled |
                            (editaveis.contains(c.campo, Qt::CaseInsensitive) ? Qt::ItemIsEditable : Qt::NoItemFlags));
        int idx = -1;
        for (int i = 0; i < rs.FieldCount(); ++i)
            if (rs.FieldName(i).compare(c.campo, Qt::CaseInsensitive) == 0)
                idx = i;
        indices.push_back(idx);
    }
    int rid = -1;
    for (int i = 0; i < rs.FieldCount(); ++i)
        if (rs.FieldName(i).compare(QLatin1String("rid"), Qt::CaseInsensitive) == 0)
            rid = i;
    if (!(rs.Bof() && rs.Eof()))
        rs.MoveFirst();
    // The rows are made at once and sorted once: a note of 20,000 items made one by one, each
    // told to the view and sorted into place, takes longer than reading it. The cells are not
    // told one by one either (half a million signals for a note of 20,000 items): the view reads
    // them all when it is shown again.
    const bool ordena = isSortingEnabled();
    setSortingEnabled(false);
    setRowCount(rs.RecordCount());
    QSignalBlocker calado(model());
    int r = 0;
    for (; !rs.Eof(); ++r) {
        // A table another workstation writes meanwhile may give other rows than it counted.
        if (r >= rowCount()) {
            calado.unblock();
            setRowCount(r + 1);
            calado.reblock();
        }
        for (size_t c = 0; c < colunas_.size(); ++c) {
            auto* item = new Celula(indices[c] >= 0 ? rs[indices[c]].value() : QVariant(), colunas_[c].formato);
            item->setFlags(bandeiras[c]);
            if (c == 0 && rid >= 0)
                item->setData(Qt::UserRole + 1, rs[rid].value());
            setItem(r, int(c), item);
        }
        rs.MoveNext();
    }
    calado.unblock();
    if (r > 0)
        emit model()->dataChanged(model()->index(0, 0), model()->index(r - 1, columnCount() - 1));
    setRowCount(r);
    setSortingEnabled(ordena);
    setUpdatesEnabled(true);
    if (rowCount() > 0)
        setCurrentCell(qBound(0, antes, rowCount() - 1), 0);
    AjustaLarguras();
}

int GradeLista::coluna(const QString& campo) const
{
    for (size_t c = 0; c < colunas_.size(); ++c)
        if (colunas_[c].campo.compare(campo, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

QVariant GradeLista::valor(int linha, const QString& campo) const
{
    const int c = coluna(campo);
    if (c < 0 || linha < 0 || linha >= rowCount() || !item(linha, c))
        return QVariant();
    return item(linha, c)->data(Qt::UserRole);
}

QVariant GradeLista::chave(int linha) const
{
    if (linha < 0 || linha >= rowCount() || !item(linha, 0))
        return QVariant();
    return item(linha, 0)->data(Qt::UserRole + 1);
}

QString GradeLista::texto(int linha, const QString& campo) const
{
    const int c = coluna(campo);
    if (c < 0 || linha < 0 || linha >= rowCount() || !item(linha, c))
        return QString();
    return item(linha, c)->text();
}

void GradeLista::AjustaLarguras()
{
    const int w = viewport()->width();
    bool algum = false;
    for (size_t c = 0; c < colunas_.size(); ++c)
        if (colunas_[c].parte > 0) {
            // A share never cuts its heading or the values shown: the list scrolls sideways
            // instead.
            const int i = int(c);
            const int necessaria = std::max(sizeHintForColumn(i), horizontalHeader()->sectionSizeHint(i));
            setColumnWidth(i, std::max(int(w * colunas_[c].parte / 100), necessaria));
            algum = true;
        }
    if (!algum)
        resizeColumnsToContents();
}

void GradeLista::resizeEvent(QResizeEvent* e)
{
    QTableWidget::resizeEvent(e);
    for (const ColunaLista& c : colunas_)
        if (c.parte > 0) {
            AjustaLarguras();
            return;
        }
}

void GradeLista::FechaEdicao()
{
    campos::FechaEdicao(this);
}

int GradeLista::linhaAtual() const
{
    return rowCount() == 0 ? -1 : currentRow();
}

}  // namespace produtos
