#include "purchases/linhas_arquivo.h"

#include <QString>

namespace compras {

void LinhasArquivo::Define(const QByteArray& utf8)
{
    beginResetModel();
    texto_ = utf8;
    linhas_.clear();
    const char* p = texto_.constData();
    const qsizetype n = texto_.size();
    qsizetype inicio = -1, ultimo = -1;
    const auto fecha = [&] {
        if (inicio >= 0)
            linhas_.emplace_back(inicio, ultimo + 1);
        inicio = -1;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\n' || c == '\r') {
            fecha();
            continue;
        }
        if (c == ' ' || c == '\t')
            continue;
        // An element that begins right after another's end begins a row of its own.
        if (c == '<' && inicio >= 0 && p[ultimo] == '>')
            fecha();
        if (inicio < 0)
            inicio = i;
        ultimo = i;
    }
    fecha();
    endResetModel();
}

int LinhasArquivo::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : int(linhas_.size());
}

QVariant LinhasArquivo::data(const QModelIndex& indice, int papel) const
{
    if (papel != Qt::DisplayRole || !indice.isValid() || size_t(indice.row()) >= linhas_.size())
        return {};
    const auto [inicio, fim] = linhas_[size_t(indice.row())];
    return QString::fromUtf8(texto_.constData() + inicio, fim - inicio);
}

}  // namespace compras
