// A carrier's CT-e for the benches, as their owner leaves them: authorised, a third of them
// cancelled since, each with the files the monitor filed for it in its month's folder (the
// authorised copy, and the cancellation's event beside it).
#pragma once

#include "invoice/chave_acesso.h"
#include "platform/db.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace bench_cte {

constexpr const char* kCnpj = "11222333000181";

// The key of the company's CT-e number n of series 1, issued on dte.
inline QString Chave(const QDate& dte, int n)
{
    const QString corpo = QStringLiteral("35") + dte.toString(QStringLiteral("yyMM")) + QString::fromLatin1(kCnpj) +
                          QStringLiteral("57001") + QStringLiteral("%1").arg(n, 9, 10, QChar('0')) +
                          QStringLiteral("1") + QStringLiteral("%1").arg(n, 8, 10, QChar('0'));
    return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
}

inline void Escreve(const QString& caminho, const QByteArray& conteudo)
{
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly))
        f.write(conteudo);
}

// The archive the monitor files of the registered cancellation of the CT-e of that key.
inline QByteArray CancelamentoRegistrado(const QString& chave)
{
    const QByteArray k = chave.toLatin1(), amb = Var.Ambiente.toLatin1();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoCTe><eventoCTe><infEvento><cOrgao>35</cOrgao>"
           "<tpAmb>" + amb + "</tpAmb><CNPJ>" + QByteArray(kCnpj) + "</CNPJ><chCTe>" + k + "</chCTe>"
           "<dhEvento>" + QDate::currentDate().toString(Qt::ISODate).toLatin1() + "T10:00:00-03:00</dhEvento>"
           "<tpEvento>110111</tpEvento><detEvento><evCancCTe><nProt>935260000012345</nProt><xJust>ERRO NA EMISSAO "
           "DO DOCUMENTO</xJust></evCancCTe></detEvento></infEvento></eventoCTe><retEventoCTe><infEvento><tpAmb>" + amb +
           "</tpAmb><cStat>135</cStat><chCTe>" + k + "</chCTe><tpEvento>110111</tpEvento></infEvento></retEventoCTe>"
           "</procEventoCTe>";
}

// The CT-e numbered from primeiro on, quantos of them issued in the month of mes (on its days up
// to ate, when ate falls in that month), every third cancelled. Returns the next number.
inline int ConhecimentosDoMes(db::Database& ctes, const QDate& mes, int quantos, int primeiro, const QDate& ate = {})
{
    const QDate inicio(mes.year(), mes.month(), 1);
    int dias = inicio.daysInMonth();
    if (ate.isValid() && ate.year() == inicio.year() && ate.month() == inicio.month())
        dias = std::max(1, ate.day());
    db::Transaction t(ctes.shared_from_this());
    int n = primeiro;
    for (int i = 0; i < quantos; ++i, ++n) {
        const QDate dte = inicio.addDays(i % dias);
        const QString chave = Chave(dte, n);
        const bool cancelado = n % 3 == 0;
        ctes.Execute(QStringLiteral("insert into cte (serie, ctenr, ctenumero, dte, ok, Chave, VrCte, NmToma, cpftoma, "
                                    "dtc, hrc, motc) values ('1', ?, ?, ?, ?, ?, ?, 'TOMADORA LTDA', '24681357000140', "
                                    "?, ?, ?)"),
                     {QString::number(n), n, dte.toString(Qt::ISODate), cancelado ? "C" : "A", chave, 100 + n % 900,
                      cancelado ? QVariant(dte.toString(Qt::ISODate)) : QVariant(),
                      cancelado ? QVariant(QStringLiteral("11:00:00")) : QVariant(),
                      cancelado ? QVariant(QStringLiteral("ERRO NA EMISSAO DO DOCUMENTO")) : QVariant()});
        Escreve(cte::XmlAutorizado(dte, chave), "<cteProc/>");
        if (cancelado)
            Escreve(cte::EventoCancelamento(dte, chave), "<procEventoCTe/>");
    }
    t.Commit();
    return n;
}

// A year of them: porMes in each of the twelve months up to the month of ate (its days up to
// ate). Returns how many.
inline int AnoDeConhecimentos(db::Database& ctes, const QDate& ate, int porMes)
{
    int n = 1;
    for (int i = 11; i >= 0; --i)
        n = ConhecimentosDoMes(ctes, ate.addMonths(-i), porMes, n, ate);
    return n - 1;
}

}  // namespace bench_cte
