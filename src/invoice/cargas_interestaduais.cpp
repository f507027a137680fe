#include "invoice/cargas_interestaduais.h"

#include "invoice/aliquotas_estados.h"
#include "platform/vb.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <cmath>

namespace saida {

double MargemStAjustada(double original, double interestadual, double interna)
{
    if (!(interestadual > 0 && interestadual < 100 && interna > 0 && interna < 100) || !(interna > interestadual))
        return original;
    const double ajustada = ((1 + original / 100) * (1 - interestadual / 100) / (1 - interna / 100) - 1) * 100;
    // The states publish and apply the adjusted margin in percent with two decimals (RICMS/SC
    // Anexo 3 art. 159 II b; RICMS/BA art. 289), and the NF-e declares it so (pMVAST, written with
    // two): the ST base is the one the document's own margin gives.
    return vb::RoundHalfUp(ajustada, 2);
}

double MargemStDaOperacao(double original, const QString& situacao, double aliqOperacao, double interna)
{
    // A Simples Nacional sender applies the original margin (Convênio ICMS 142/2018 cl. 11ª).
    if (original <= 0 || aliqOperacao <= 0 || situacao.trimmed().size() == 3)
        return original;
    return MargemStAjustada(original, aliqOperacao, interna);
}

namespace {

struct CargaConvenio {
    QStringList origens, destinos;  // "*" any other state, "=" the same state
    double carga = 0;
};

QList<CargaConvenio> LeCargas()
{
    QList<CargaConvenio> cargas;
    QFile f(QStringLiteral(":/data/convenio-52-91.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return cargas;
    const QList<QByteArray> linhas = f.readAll().split('\n');
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QStringList c = QString::fromUtf8(linhas.at(i)).remove(u'\r').split(u'\t');
        if (c.size() < 4)
            continue;
        CargaConvenio l;
        l.origens = c.at(1).trimmed().toUpper().split(u',', Qt::SkipEmptyParts);
        l.destinos = c.at(2).trimmed().toUpper().split(u',', Qt::SkipEmptyParts);
        l.carga = c.at(3).trimmed().replace(u',', u'.').toDouble();
        if (l.carga > 0)
            cargas << l;
    }
    return cargas;
}

const QList<CargaConvenio>& Cargas()
{
    static const QList<CargaConvenio> cargas = LeCargas();
    return cargas;
}

// Whether a row's states hold the state of an operation between two states: "=" (the internal
// load) holds none.
bool Cabe(const QStringList& lista, const QString& uf)
{
    return !lista.contains(QStringLiteral("=")) && (lista.contains(QStringLiteral("*")) || lista.contains(uf));
}

}  // namespace

std::optional<double> CargaDoConvenio5291(const QString& ufOrigem, const QString& ufDestino, double aliquota,
                                          double reducao)
{
    const QString de = ufOrigem.trimmed().toUpper(), para = ufDestino.trimmed().toUpper();
    if (de.isEmpty() || para.isEmpty() || de == para || !EstadoIcmsDe(de) || !EstadoIcmsDe(para) || aliquota <= 0)
        return std::nullopt;
    // The item's own load, to the precision a reduction of two decimals leaves it.
    const double propria = aliquota * (100 - reducao) / 100;
    bool doConvenio = false;
    for (const CargaConvenio& c : Cargas())
        doConvenio = doConvenio || std::fabs(propria - c.carga) < 0.005;
    if (!doConvenio)
        return std::nullopt;
    for (const CargaConvenio& c : Cargas())
        if (Cabe(c.origens, de) && Cabe(c.destinos, para))
            return c.carga;
    return std::nullopt;
}

double ReducaoParaCarga(double carga, double aliquota)
{
    if (!(aliquota > carga) || carga <= 0)
        return 0;
    return vb::RoundHalfUp((1 - carga / aliquota) * 100, 2);
}

}  // namespace saida
