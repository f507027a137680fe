#include "invoice/estoque_item.h"

#include "invoice/controle_dados.h"
#include "platform/vb.h"
#include "shell/variaveis.h"

namespace saida {

CadastroProdutos CadastroProdutos::Proprio()
{
    CadastroProdutos c;
    c.layout = LayoutProdutos::Proprio;
    c.chave = QStringLiteral("cdbarra");
    c.estoque = QStringLiteral("qtde");
    return c;
}

CadastroProdutos CadastroProdutos::Atual()
{
    CadastroProdutos c;
    if (Var.UsaBaseExterna != QLatin1String("S")) {
        c = Proprio();
    } else if (Var.TipoIntegracao == QLatin1String("00")) {
        c.layout = LayoutProdutos::Externo00;
        c.chave = QStringLiteral("ref");
        c.estoque = QStringLiteral("qtfm");
    } else if (Var.TipoIntegracao == QLatin1String("01")) {
        c.layout = LayoutProdutos::Externo01;
        c.chave = QStringLiteral("cdbarra");
        c.estoque = QStringLiteral("qtde");
    }
    return c;
}

db::DatabasePtr CadastroProdutos::banco() const
{
    if (layout == LayoutProdutos::Proprio)
        return BancoDados();
    return db::OpenDatabase(Var.CaminhoBaseExterna);
}

db::Recordset CadastroProdutos::Abre(const QString& codigo) const
{
    // The key column is one of two fixed names; only the code is a value.
    return banco()->OpenRecordset(QStringLiteral("select * from produtos where %1 = ? order by %1")
                                      .arg(chave),
                                  {codigo});
}

std::optional<double> CadastroProdutos::Estoque(const QString& codigo) const
{
    if (!valido())
        return std::nullopt;
    auto rs = Abre(codigo);
    if (rs.Eof())
        return std::nullopt;
    return rs[estoque].toDouble();
}

bool CadastroProdutos::Movimenta(db::Database& banco, const QString& esquema, const QString& codigo, double delta,
                                 std::optional<double> custo) const
{
    if (!valido())
        return false;
    QVariantList params{delta};
    if (custo)
        params << *custo;
    params << codigo;
    return banco.Execute(SqlMovimenta(esquema, custo.has_value()), params) > 0;
}

QString CadastroProdutos::SqlMovimenta(const QString& esquema, bool comCusto) const
{
    // Column and schema names are fixed by the code; only the amounts and the key are values.
    return QStringLiteral("update %3.produtos set %2 = coalesce(%2, 0) + ?%4 where rowid = "
                          "(select rowid from %3.produtos where %1 = ? order by %1, rowid limit 1)")
        .arg(chave, estoque, esquema, comCusto ? QStringLiteral(", custo = ?") : QString());
}

QString SqlFatorUnidade()
{
    // "Qtde Un X Un Mãe": qtuf units of sale hold qtum stock units (2 x 24: one holds 12). A
    // row without the first number (older registers) holds qtum in one.
    return QStringLiteral("(qtum / (case when qtuf > 0 then qtuf else 1 end))");
}

double FatorUnidade(const QString& codigo, const QString& un)
{
    auto rs = BancoDados()->OpenRecordset(
        QStringLiteral("select nmun, %1 as fator from unidades where cdbarra = ? order by nmun").arg(SqlFatorUnidade()),
        {codigo});
    double fator = 0;
    const QString procurada = vb::Trim(un);
    for (; !rs.Eof(); rs.MoveNext())
        if (vb::Trim(rs["nmun"].toString()) == procurada)
            fator = rs["fator"].toDouble();
    return fator == 0 ? 1 : fator;
}

std::optional<double> VariacaoEstoque(const QString& tipoOperacao, double quantidadeEstoque)
{
    if (tipoOperacao.startsWith(u'0'))
        return -quantidadeEstoque;
    if (tipoOperacao.startsWith(u'1'))
        return quantidadeEstoque;
    return std::nullopt;
}

}  // namespace saida
