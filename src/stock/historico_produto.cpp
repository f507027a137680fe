/*
 * Looks up products, picks the listing a filter stands for, and turns finished listing lines into
 * a paged text file or spreadsheet rows. Both outputs take the same lines and the same Cabecalho,
 * so they agree on period and product. Nothing is kept between calls: the caller holds the lines
 * and passes them in.
 */
#include "stock/historico_produto.h"

#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

namespace histprod {

db::DatabasePtr BancoProdutos()
{
    if (Var.UsaBaseExterna == QLatin1String("S"))
        return db::OpenSource(Var.CaminhoBaseExterna);
    return db::OpenDatabase(settings::CaminhoDados());
}

// A code that is not found and a product whose description is null give the same empty string.
QString DescricaoDoProduto(db::Database& produtos, const QString& codigo)
{
    const QVariant v = produtos.Scalar(QStringLiteral("select dspro from produtos where cdbarra = ? limit 1"),
                                       {codigo});
    return v.isNull() ? QString() : v.toString();
}

// Just the first character counts, so "2" and "2-xyz" both give ResumoVendido. The empty text is
// turned away first because at(0) needs a character.
std::optional<Listagem> ListagemDoFiltro(const QString& filtro)
{
    if (filtro.isEmpty())
        return std::nullopt;
    switch (filtro.at(0).unicode()) {
    case u'0': return Listagem::Compras;
    case u'1': return Listagem::SaidasNfe;
    case u'2': return Listagem::ResumoVendido;
    case u'3': return Listagem::EntradasNfe;
    case u'4': return Listagem::NfeDetalhada;
    default: return std::nullopt;
    }
}

namespace {

QString DataCurta(const QDate& d) { return vb::Format(QVariant(d), QStringLiteral("Short Date")); }

}  // namespace

bool EscreveRelatorio(const QStringList& linhas, const Cabecalho& cab, const QString& caminho, QString* erro)
{
    // The print time comes from cab.impresso, not from the clock, so the pages of one report carry
    // the same time.
    const QStringList cabecalho{
        cab.titulo.left(80),
        histnfs::Regua('=', 113),
        QStringLiteral("Data e Hora da Impressão.:") + vb::Format(QVariant(cab.impresso), QStringLiteral("Short Date")) +
            u' ' + vb::Format(QVariant(cab.impresso), QStringLiteral("Short Time")),
        QStringLiteral("HISTÓRIDO DO PRODUTO"),
        QStringLiteral("FILTRO.:") + cab.filtro + QStringLiteral(" - ") + QStringLiteral("PERÍODO.:") +
            DataCurta(cab.periodo.inicio) + u' ' + DataCurta(cab.periodo.fim),
        QStringLiteral("PRODUTO.:") + cab.produto + u' ' + cab.descricao,
        histnfs::Regua('=', 113),
    };
    return histnfs::EscrevePaginas(caminho, cabecalho, 8, {histnfs::Regua('_', 113)}, linhas, false, erro);
}

QList<QStringList> LinhasPlanilha(const QStringList& linhas, const Cabecalho& cab)
{
    QList<QStringList> out{
        {QStringLiteral("PLANILHA DE ") + cab.filtro + QStringLiteral("  POR PERÍODO")},
        {QStringLiteral("PERÍODO:") + DataCurta(cab.periodo.inicio) + u' ' + DataCurta(cab.periodo.fim)},
        {QStringLiteral("PRODUTO.:") + cab.produto + u' ' + cab.descricao},
    };
    for (const QString& linha : linhas) {
        QStringList celulas;
        // An empty line becomes a row without cells, so the spreadsheet keeps the listing's blank
        // rows.
        if (!linha.isEmpty()) {
            for (const QString& peca : linha.split(u'|')) {
                // "12 | CAFE |-----" becomes "12", "CAFE" and a null entry, so rules drawn for the
                // fixed-width report do not appear as text in cells.
                const bool regua = peca.startsWith(QStringLiteral("===")) || peca.startsWith(QStringLiteral("---"));
                celulas << (regua ? QString() : vb::Trim(peca));
            }
        }
        out << celulas;
    }
    return out;
}

}  // namespace histprod
