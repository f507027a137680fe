#include "nfe/tabela_ncm.h"

#include <QFile>
#include <QHash>

namespace tabela_ncm {

namespace {

struct VigenciaNcm {
    QDate inicio, fim;
};

struct TabelaNcmPublicada {
    QHash<QString, QList<VigenciaNcm>> codigos;
    QDate primeiroInicio;
};

// Read once: about ten thousand codes. Header line "codigo inicio fim" and the edition, then one line per code
// and period, the dates as the publication gives them (dd/mm/yyyy, 31/12/9999 for no end).
const TabelaNcmPublicada& TabelaCarregada()
{
    static const TabelaNcmPublicada tabela = [] {
        TabelaNcmPublicada t;
        QFile f(QStringLiteral(":/data/ncm.tsv"));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return t;
        f.readLine();  // the header, with the edition it was taken from
        while (!f.atEnd()) {
            const QString linha = QString::fromUtf8(f.readLine()).trimmed();
            const QStringList c = linha.split(u'\t');
            if (c.size() < 3 || c[0].size() != 8)
                continue;
            const QDate inicio = QDate::fromString(c[1], QStringLiteral("dd/MM/yyyy"));
            const QDate fim = QDate::fromString(c[2], QStringLiteral("dd/MM/yyyy"));
            t.codigos[c[0]].append({inicio, fim});
            if (inicio.isValid() && (!t.primeiroInicio.isValid() || inicio < t.primeiroInicio))
                t.primeiroInicio = inicio;
        }
        return t;
    }();
    return tabela;
}

}  // namespace

bool EmVigor(const QString& ncm, const QDate& dia)
{
    const QString codigo = ncm.trimmed();
    if (codigo.size() != 8)
        return false;
    const auto it = TabelaCarregada().codigos.constFind(codigo);
    if (it == TabelaCarregada().codigos.constEnd())
        return false;
    for (const VigenciaNcm& v : *it)
        if ((!v.inicio.isValid() || !dia.isValid() || v.inicio <= dia) && (!v.fim.isValid() || !dia.isValid() || dia <= v.fim))
            return true;
    return false;
}

bool Cobre(const QDate& dia)
{
    const TabelaNcmPublicada& t = TabelaCarregada();
    return !t.codigos.isEmpty() && (!dia.isValid() || !t.primeiroInicio.isValid() || t.primeiroInicio <= dia);
}

}  // namespace tabela_ncm
