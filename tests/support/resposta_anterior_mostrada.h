// What a wait's list shows of an earlier request's answer a hand-over charged and removed: the
// labelled block ("Resposta de um envio anterior desta chave (<file>): não é o retorno deste
// envio:" and the report's own lines, indented), and the rest of the list, where it must never
// appear as this request's answer.
#pragma once

#include <QString>
#include <QStringList>

namespace anterior_mostrada {

inline const QString kRotulo = QStringLiteral("Resposta de um envio anterior desta chave (");

struct Lista {
    int blocos = 0;        // labelled blocks shown
    QStringList rotulos;   // their labels
    QStringList trechos;   // the lines shown inside them
    QStringList fora;      // every other line of the list
};

inline Lista Separa(const QStringList& linhas)
{
    Lista l;
    bool dentro = false;
    for (const QString& linha : linhas) {
        if (linha.startsWith(kRotulo)) {
            ++l.blocos;
            l.rotulos << linha;
            dentro = true;
            continue;
        }
        if (dentro && linha.startsWith(QStringLiteral("    "))) {
            l.trechos << linha;
            continue;
        }
        dentro = false;
        l.fora << linha;
    }
    return l;
}

inline QString Rotulo(const QString& arquivo)
{
    return kRotulo + arquivo + QStringLiteral("): não é o retorno deste envio:");
}

}  // namespace anterior_mostrada
