#include "reports/historico_cliente.h"

#include "invoice/totais_nota.h"
#include "platform/vb.h"

#include <QHash>

namespace histcli {

using histnfs::Junta;
using histnfs::Quantia;
using histnfs::Regua;
using histnfs::Texto;

namespace {

bool SoDigitos(const QString& s)
{
    if (s.isEmpty() || s.size() > 18)
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

bool Resumido(Tipo t)
{
    return t == Tipo::ResumidoGeral || t == Tipo::ResumidoVenda || t == Tipo::ResumidoBonificacao;
}

// The item filter of each listing, besides the product code and the product kind.
CondicaoCliente FiltroItens(const Pedido& p)
{
    switch (p.tipo) {
    case Tipo::ResumidoBonificacao:
    case Tipo::DetalhadoBonificacao:
        return {QStringLiteral(" and c.cfop in ('5910','6910')"), {}};
    case Tipo::ResumidoVenda:
    case Tipo::DetalhadoVenda:
        // Sales are an outgoing notion: incoming items are all taken, sale or not.
        if (p.operacao == u'0')
            return {QStringLiteral(" and substr(c.tipop,1,1) = '0' and substr(c.vda,1,1) = '1'"), {}};
        return {QStringLiteral(" and substr(c.tipop,1,1) = '1'"), {}};
    default:
        return {QStringLiteral(" and substr(c.tipop,1,1) = ?"), {QString(p.operacao)}};
    }
}

// The value an item adds to its invoice, as the totals compute it (totais::SqlValorNaNota).
double ValorItem(db::Recordset& r)
{
    return r["valor_nf"].toDouble();
}

QString Numero(double v)
{
    return vb::Format(QVariant(v));
}

}  // namespace

CondicaoCliente CondicaoDoCodigo(const QString& codigo, const QString& coluna)
{
    const QString c = codigo.trimmed();
    if (SoDigitos(c))
        return {coluna + QStringLiteral(" = ?"), {c.toLongLong()}};
    // A code selects one customer: a pattern or an empty code matches none.
    return {QStringLiteral("0"), {}};
}

QString CodigoRecusado(const QString& codigo)
{
    if (SoDigitos(codigo.trimmed()))
        return {};
    return QStringLiteral("Código de cliente inválido: %1\r\nInforme o código de um só cliente (sem * ou ?) "
                          "ou escolha-o na pesquisa de clientes.")
        .arg(codigo.trimmed());
}

QString NomeDoCliente(db::Database& banco, const QString& codigo)
{
    if (!CodigoRecusado(codigo).isEmpty())
        return {};
    const CondicaoCliente c = CondicaoDoCodigo(codigo);
    return banco.Scalar(QStringLiteral("select nmcli from clientes where ") + c.sql +
                            QStringLiteral(" order by cdcli limit 1"),
                        c.valores)
        .toString();
}

bool TipoDoCodigo(QChar c, Tipo* tipo)
{
    static const Tipo tipos[] = {Tipo::ResumidoGeral,  Tipo::ResumidoVenda,       Tipo::DetalhadoGeral,
                                 Tipo::DetalhadoVenda, Tipo::ResumidoBonificacao, Tipo::DetalhadoBonificacao};
    if (c < u'0' || c > u'5')
        return false;
    *tipo = tipos[c.unicode() - u'0'];
    return true;
}

QStringList Listagem(db::Database& banco, const Pedido& pedido, const Progresso& progresso)
{
    const bool resumido = Resumido(pedido.tipo);
    QStringList out;
    if (resumido)
        out << Junta({Texto(QStringLiteral("Codigo"), 13), Texto(QStringLiteral("Descrição"), 35),
                      Texto(QStringLiteral("Qtde"), 15), Texto(QStringLiteral("Vr.Total"), 13)});
    else
        out << Junta({Texto(QStringLiteral("Codigo"), 13), Texto(QStringLiteral("Descrição"), 20),
                      Texto(QStringLiteral("Qtde"), 8), Texto(QStringLiteral("Vr Unitario"), 9),
                      Texto(QStringLiteral("Emissão"), 10), Texto(QStringLiteral("Nota Fiscal No"), 10),
                      Texto(QStringLiteral("Serie"), 3), Texto(QStringLiteral("CFOP"), 4)});
    out << Regua('=', 88);

    // What the customer's authorised invoices of the period hold, product by product in
    // description order: a product no longer in the register keeps the description its items
    // carry, and its items count as the others do.
    const CondicaoCliente cliente = CondicaoDoCodigo(pedido.codigo, QStringLiteral("d.cdcli"));
    const CondicaoCliente filtro = FiltroItens(pedido);
    QVariantList v = cliente.valores;
    v += histnfs::Limites(pedido.periodo);
    v += filtro.valores;
    db::Recordset itens = banco.OpenRecordset(
        QStringLiteral("select i.*, coalesce((select p.dspro from produtos p where p.cdbarra = i.cdbarra"
                       " order by p.rowid limit 1), i.dsitem) as dsproduto from (select c.cdbarra as cdbarra,"
                       " c.dspro as dsitem, c.serie as serie, c.nfnr as nfnr, d.dte as dte, c.qtde as qtde,"
                       " c.cfop as cfop, c.vrt as vrt, c.vricmsst as vricmsst, c.vripi as vripi,"
                       " c.VRFRETE as VRFRETE, c.VRSEG as VRSEG, c.VROUT as VROUT, c.VRDESC as VRDESC, ") +
            totais::SqlValorNaNota(QStringLiteral("c"), QStringLiteral("d")) +
            QStringLiteral(" as valor_nf, c.rowid as rc"
                       " from nf_dados d join nf_corpo c on c.serie = d.serie and c.nfnr = d.nfnr where ") +
            cliente.sql +
            QStringLiteral(" and d.ok = 'S' and d.dte >= ? and d.dte < ? and c.tipoprod = 'P'") + filtro.sql +
            QStringLiteral(") i order by dsproduto, i.cdbarra, i.rc"),
        v);
    const bool quatroCasas = pedido.tipo == Tipo::DetalhadoVenda || pedido.tipo == Tipo::DetalhadoBonificacao;
    const QString mascaraUnit = quatroCasas ? QStringLiteral("###0.0000") : QStringLiteral("#######0.00");
    const int casasUnit = quatroCasas ? 4 : 2;

    histnfs::Total periodoResumo;
    double periodoDetalhe = 0;
    while (!itens.Eof()) {
        const QString cdbarra = itens["cdbarra"].toString();
        const QString dspro = itens["dsproduto"].toString();
        if (progresso)
            progresso(QStringLiteral("Coletando informações...... ") + cdbarra + QStringLiteral(" - ") + dspro);
        double qtdeTotal = 0;
        histnfs::Total valorResumo;
        double valorDetalhe = 0;
        for (; !itens.Eof() && itens["cdbarra"].toString() == cdbarra && itens["dsproduto"].toString() == dspro;
             itens.MoveNext()) {
            const double qtde = itens["qtde"].toDouble();
            qtdeTotal += qtde;
            const double valor = ValorItem(itens);
            if (resumido) {
                valorResumo.soma(valor);
                continue;
            }
            // An item without quantity has no unit value: it shows zero and adds nothing.
            const double unit = qtde == 0 ? 0.0 : vb::RoundHalfUp(valor / qtde, casasUnit);
            out << Junta({Texto(cdbarra, 13), Texto(dspro, 20), Quantia(Numero(qtde), 8),
                          Quantia(vb::Format(QVariant(unit), mascaraUnit), 9),
                          Texto(histnfs::DataCurta(itens["dte"].value()), 10), Texto(itens["nfnr"].toString(), 10),
                          Texto(itens["serie"].toString(), 3), Texto(itens["cfop"].toString(), 4)});
            valorDetalhe += unit * qtde;
        }
        if (qtdeTotal == 0)
            continue;
        if (resumido) {
            out << Junta({Texto(cdbarra, 13), Texto(dspro, 35), Quantia(Numero(qtdeTotal), 15),
                          Quantia(valorResumo.moeda(), 13)});
            periodoResumo.soma(valorResumo.valor());
        } else {
            out << QStringLiteral("Qtde Total do Produto:") + Numero(qtdeTotal) +
                       QStringLiteral(" Valor total do produto:") + histnfs::Moeda(valorDetalhe);
            periodoDetalhe += valorDetalhe;
            out << Regua('-', 88);
        }
    }

    switch (pedido.tipo) {
    case Tipo::ResumidoGeral:
        out << QString() << QStringLiteral("Valor total do período.:") + periodoResumo.moeda();
        break;
    case Tipo::ResumidoVenda:
    case Tipo::ResumidoBonificacao:
        out << QString() << QStringLiteral("Valor total do período:") + periodoResumo.moeda();
        break;
    case Tipo::DetalhadoGeral:
        out << QStringLiteral("Valor total do período:") + histnfs::Moeda(periodoDetalhe);
        break;
    default:
        out << QStringLiteral("Valor Total do Período.:") + histnfs::Moeda(periodoDetalhe);
        break;
    }
    return out;
}

bool EscreveRelatorio(const QStringList& linhas, const CabecalhoCliente& cab, const QString& caminho, QString* erro)
{
    const QString curta = QStringLiteral("Short Date");
    QStringList tudo{
        cab.titulo.left(88),
        Regua('=', 80),
        QStringLiteral("Data e Hora da Impressão.:") + vb::Format(cab.impresso, curta) + u' ' +
            vb::Format(cab.impresso, QStringLiteral("Long Time")),
        QStringLiteral("HISTÓRICO DO CLIENTE"),
        QStringLiteral("CLIENTE:") + cab.codigo + u' ' + cab.nome,
        QStringLiteral("PERÍODO.:") + vb::Format(QVariant(cab.periodo.inicio), curta) + u' ' +
            vb::Format(QVariant(cab.periodo.fim), curta) + QStringLiteral(" Tipo:") + cab.tipo +
            QStringLiteral(" OP:") + cab.operacao,
        Regua('=', 88),
    };
    tudo += linhas;
    return histnfs::EscreveLinhas(tudo, caminho, erro);
}

}  // namespace histcli
