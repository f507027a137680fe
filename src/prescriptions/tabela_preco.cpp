#include "prescriptions/tabela_preco.h"

#include "platform/vb.h"
#include "reports/historico_nfs.h"

namespace receituario {

namespace {

constexpr int kLarguraTabela = 76;
constexpr int kLinhasPorPagina = 18;

QString Valor(const QVariant& v) { return vb::Format(v.isNull() ? 0.0 : v.toDouble(), "#####0.00"); }

}  // namespace

QString TituloTabelaPreco()
{
    using histnfs::Texto;
    return histnfs::Junta({Texto("Produto", 38), Texto("UN", 3), Texto("Valor", 9), Texto("Código", 13),
                           Texto("VRC.", 9)});
}

QStringList LinhasTabelaPreco(db::Database& dados)
{
    using histnfs::Texto;
    using histnfs::TextoDireita;
    QStringList codigos;
    for (auto rs = dados.OpenRecordset(QStringLiteral("select distinct codigo from Receitas")); !rs.Eof(); rs.MoveNext())
        codigos << rs["codigo"].toString();
    QStringList out;
    for (const QString& codigo : codigos) {
        auto p = dados.OpenRecordset(
            QStringLiteral("select dspro, un, venda, custo from produtos where cdbarra = ? order by rowid limit 1"),
            {codigo});
        if (p.Eof())
            continue;
        out << histnfs::Junta({Texto(p["dspro"].toString(), 38), Texto(p["un"].toString(), 3),
                               TextoDireita(Valor(p["venda"].value()), 9), TextoDireita(codigo, 13),
                               TextoDireita(Valor(p["custo"].value()), 9)});
    }
    return out;
}

QStringList RelatorioTabelaPreco(const QStringList& linhas, const QString& tituloPrincipal, const QDateTime& agora)
{
    const QString igual(kLarguraTabela, u'=');
    const QString traco(kLarguraTabela, u'-');
    const QString fim(kLarguraTabela, u'_');
    const QStringList cabecalho = {igual,
                                   tituloPrincipal.left(kLarguraTabela),
                                   igual,
                                   "Data/Hora.:" + agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                   QString(),
                                   "TABELA DE PREÇO - II",
                                   traco,
                                   TituloTabelaPreco(),
                                   traco};
    QStringList out = cabecalho;
    int naPagina = 0;
    for (const QString& l : linhas) {
        if (naPagina == kLinhasPorPagina) {
            out << fim << QString(QChar(12));
            out << cabecalho;
            naPagina = 0;
        }
        out << l;
        ++naPagina;
    }
    for (; naPagina < kLinhasPorPagina; ++naPagina)
        out << QString();
    out << fim;
    return out;
}

}  // namespace receituario
