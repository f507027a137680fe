// The text of a file as the capture window lists it: a row for each line, and for each element
// where several stand on one line, found in one pass over its bytes. A row's text is made only
// when the list shows it: a file of 20,000 items has more than a million rows, and a widget item
// for each kept the window still for seconds.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <utility>
#include <vector>

namespace compras {

class LinhasArquivo : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The rows of a text in UTF-8; an empty one leaves none.
    void Define(const QByteArray& utf8);
    void Limpa() { Define({}); }

    int rowCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;

private:
    QByteArray texto_;
    std::vector<std::pair<qsizetype, qsizetype>> linhas_;  // where each row begins and ends
};

}  // namespace compras
