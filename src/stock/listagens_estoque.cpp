#include "stock/listagens_estoque.h"

#include "platform/vb.h"
#include "stock/campos_estoque.h"
#include "reports/historico_nfs.h"

namespace estoque {

using histnfs::Junta;
using histnfs::Regua;
using histnfs::Texto;
using histnfs::TextoDireita;

namespace {

const QString kTodos = QStringLiteral("select * from produtos order by dspro");

QString DataHora(const QDateTime& agora)
{
    return QStringLiteral("Data e hora.:") + vb::Format(QVariant(agora.date()), QStringLiteral("Short Date")) + u' ' +
           vb::Format(QVariant(agora), QStringLiteral("Long Time"));
}

QString SqlDoFiltro(QChar filtro)
{
    switch (filtro.unicode()) {
    case u'1': return QStringLiteral("select * from produtos where qtde > 0 order by dspro");
    case u'2': return QStringLiteral("select * from produtos where qtde < 0 order by dspro");
    case u'3': return QStringLiteral("select * from produtos where qtde = 0 order by dspro");
    default: return kTodos;
    }
}

}  // namespace

std::optional<QChar> FiltroDaResposta(const std::optional<QString>& resposta)
{
    if (!resposta || resposta->size() != 1 || (*resposta)[0] < u'0' || (*resposta)[0] > u'5')
        return std::nullopt;
    return (*resposta)[0];
}

QStringList RelatorioEstoque(db::Database& dados, QChar filtro, const QString& tituloPrincipal,
                             const QDateTime& agora)
{
    const QString traco = Regua('-', 150);
    const QStringList cabecalho{
        traco,
        tituloPrincipal.left(150),
        traco,
        DataHora(agora),
        QStringLiteral("Listagem do estoque completa por ordem alfabetica"),
        traco,
        Junta({Texto("Código", 13), Texto("Descrição da mercadoria", 40), Texto("Un", 2), Texto("Estoque", 8),
               Texto("NCM/SH", 12), Texto("CST", 3), Texto("CSOSN", 5), Texto("Orig", 4), Texto("%RBCICMS", 7),
               Texto("IVA", 7), Texto("ICMS", 4), Texto("IPI", 3), Texto("Vr Custo", 12), Texto("Vr Venda", 12)}),
        traco,
    };
    QStringList linhas;
    for (auto rs = dados.OpenRecordset(SqlDoFiltro(filtro)); !rs.Eof(); rs.MoveNext()) {
        linhas << Junta({Texto(ValorCampo(rs["cdbarra"].value()), 13), Texto(ValorCampo(rs["dspro"].value()), 40),
                         Texto(ValorCampo(rs["un"].value()), 2),
                         TextoDireita(MascaraCampo(rs["qtde"].value(), "##########0.00##"), 8),
                         Texto(ValorCampo(rs["ncm"].value()), 12), Texto(ValorCampo(rs["st"].value()), 3),
                         Texto(ValorCampo(rs["cfop"].value()), 5), Texto(ValorCampo(rs["origem"].value()), 4),
                         TextoDireita(ValorCampo(rs["rbcicms"].value()), 7),
                         TextoDireita(ValorCampo(rs["iva"].value()), 7),
                         TextoDireita(ValorCampo(rs["Icms"].value()), 4),
                         TextoDireita(ValorCampo(rs["ipi"].value()), 3),
                         TextoDireita(MascaraCampo(rs["custo"].value(), "Currency"), 12),
                         TextoDireita(MascaraCampo(rs["venda"].value(), "Currency"), 12)});
    }
    QStringList out = histnfs::Pagina(cabecalho, 9, {Regua('_', 150)}, linhas);
    out << QString() << Regua('*', 150);
    return out;
}

QStringList RelatorioInventario(db::Database& dados, const QString& tituloPrincipal)
{
    const QString traco = Regua('-', 88);
    const QStringList cabecalho{
        traco,
        tituloPrincipal.left(88),
        traco,
        QStringLiteral("RELAÇÃO DO ESTOQUE"),
        traco,
        Junta({Texto("Código", 13), Texto("Descrição da mercadoria", 32), Texto("Un", 2), Texto("NCM/SH", 8),
               Texto("Estoque", 8), Texto("Vr Custo", 10), Texto("Vr Total", 9)}),
        traco,
    };
    QStringList linhas;
    histnfs::Total total;
    qint64 itens = 0;
    for (auto rs = dados.OpenRecordset(SqlDoFiltro(u'1')); !rs.Eof(); rs.MoveNext()) {
        const QVariant qtde = rs["qtde"].value();
        const QVariant custo = rs["custo"].value();
        // The stock value comes from the stored quantity and cost, to the cent: the printed
        // fields are cut to their widths and would lose digits of large values.
        const double valor = vb::RoundHalfUp(qtde.toDouble() * (custo.isNull() ? 0.0 : custo.toDouble()), 2);
        linhas << Junta({Texto(ValorCampo(rs["cdbarra"].value()), 13), Texto(ValorCampo(rs["dspro"].value()), 32),
                         Texto(ValorCampo(rs["un"].value()), 2), Texto(ValorCampo(rs["ncm"].value()), 8),
                         TextoDireita(vb::Format(qtde, "##########0.00##"), 8),
                         TextoDireita(MascaraCampo(custo, "####0.0000"), 10),
                         TextoDireita(vb::Format(QVariant(valor), "#####0.00"), 9)});
        total.soma(valor);
        ++itens;
    }
    QStringList out = histnfs::Pagina(cabecalho, 8, {Regua('_', 88)}, linhas, false);
    out << QString() << Regua('*', 88)
        << QStringLiteral("Quantidade de itens....: ") + QString::number(itens) + u' '
        << QStringLiteral("Valor Total............:") + total.mascara("#####################0.00");
    return out;
}

QStringList RelatorioCadastro(db::Database& dados, const QString& tituloPrincipal, const QDateTime& agora)
{
    const QString traco = Regua('-', 151);
    const QStringList cabecalho{
        traco,
        tituloPrincipal.left(150),
        traco,
        DataHora(agora),
        QStringLiteral("Listagem do cadastro de produtos"),
        traco,
        Junta({Texto("CÓDIGO", 13), Texto("DESCRIÇÃO", 50), Texto("UN", 2), Texto("NCM/SH", 8), Texto("CEST", 8),
               Texto("CST", 3), Texto("CSOSN", 4), Texto("RBC", 6), Texto("IVA", 6), Texto("ICMS", 4), Texto("IPI", 3),
               Texto("CSTPIS", 6), Texto("AL PIS", 6), Texto("CST CF", 6), Texto("AL COF", 6), Texto("% FCP", 5)}),
        traco,
    };
    QStringList linhas;
    for (auto rs = dados.OpenRecordset(kTodos); !rs.Eof(); rs.MoveNext()) {
        const QString origem = ValorCampo(rs["origem"].value());
        linhas << Junta({Texto(ValorCampo(rs["cdbarra"].value()), 13), Texto(ValorCampo(rs["dspro"].value()), 50),
                         Texto(ValorCampo(rs["un"].value()), 2), TextoDireita(ValorCampo(rs["ncm"].value()), 8),
                         TextoDireita(ValorCampo(rs["cest"].value()), 8),
                         TextoDireita(origem + ValorCampo(rs["st"].value()), 3),
                         TextoDireita(origem + ValorCampo(rs["cfop"].value()), 4),
                         TextoDireita(ValorCampo(rs["rbcicms"].value()), 6),
                         TextoDireita(ValorCampo(rs["iva"].value()), 6),
                         TextoDireita(ValorCampo(rs["Icms"].value()), 4),
                         TextoDireita(ValorCampo(rs["ipi"].value()), 3),
                         TextoDireita(ValorCampo(rs["cstpis"].value()), 6),
                         TextoDireita(MascaraCampo(rs["pis"].value(), "##0.00"), 6),
                         TextoDireita(ValorCampo(rs["cstcf"].value()), 6),
                         TextoDireita(MascaraCampo(rs["cofins"].value(), "##0.00"), 6),
                         TextoDireita(ValorCampo(rs["pfcp"].value()), 5)});
    }
    int contador = 0;
    QStringList out = histnfs::Pagina(cabecalho, 9, {Regua('_', 151)}, linhas, true, &contador);
    for (; contador <= 52; ++contador)
        out << QString();
    out << QStringLiteral("TOTAL DE ITENS CADASTRADOS: ") + QString::number(linhas.size()) << QString()
        << Regua('_', 151);
    return out;
}

}  // namespace estoque
