#include "orders/importacao_op.h"

#include "invoice/estoque_item.h"
#include "invoice/item_nota.h"
#include "invoice/impostos_item.h"
#include "nfe/acoes_nfe.h"
#include "orders/pedido_trabalho.h"
#include "platform/vb.h"
#include "shell/rotinas.h"

namespace importacoes {

namespace {

// A reclassification moves goods inside the company: no revenue and no acquisition. Its
// PIS/COFINS code says so by direction, so that the contributions file leaves it out of the
// revenue and the credits: 49 (other exits) on the raw materials that leave, 98 (other
// entries) on the kit that enters; 99 is the code of the other operations of either direction,
// and an entry has its own.
QString CstPisCofinsOrdem(const QString& cfop)
{
    return cfop.startsWith(u'1') ? QStringLiteral("98") : QStringLiteral("49");
}

bool CfopDeEntrada(const QString& cfop)
{
    const QString c = cfop.trimmed();
    return c.startsWith(u'1') || c.startsWith(u'2') || c.startsWith(u'3');
}

bool CfopDeSaida(const QString& cfop)
{
    const QString c = cfop.trimmed();
    return c.startsWith(u'5') || c.startsWith(u'6') || c.startsWith(u'7');
}

}  // namespace

CargaOrdem CarregaOrdemProducao(db::Database& trabalho, db::Database& vendas, db::Database& dados,
                                const QString& tipo, const QString& nrop, bool simplesNacional)
{
    CargaOrdem c;
    auto cab = vendas.OpenRecordset(QStringLiteral("select cdpro, dspro, qtprod, custo from opdados where nrop like ? "
                                                   "order by rowid"),
                                    {nrop});
    struct Fonte {
        QString cdpro, dspro;
        double qtde = 0, vru = 0;
    };
    QList<Fonte> fontes;
    for (; !cab.Eof(); cab.MoveNext()) {
        c.produtoFabricado = cab["cdpro"].toString() + QStringLiteral(" - ") + cab["dspro"].toString();
        if (tipo == QLatin1String("1926"))
            fontes << Fonte{cab["cdpro"].toString(), cab["dspro"].toString(), pedidos::Numero(cab["qtprod"].value()),
                            pedidos::Numero(cab["custo"].value())};
    }
    if (tipo == QLatin1String("5926")) {
        auto corpo = vendas.OpenRecordset(QStringLiteral("select cdpro, dspro, qt, vru from opcorpo where nrop like ? "
                                                         "order by dspro, rowid"),
                                          {nrop});
        for (; !corpo.Eof(); corpo.MoveNext())
            fontes << Fonte{corpo["cdpro"].toString(), corpo["dspro"].toString(), pedidos::Numero(corpo["qt"].value()),
                            pedidos::Numero(corpo["vru"].value())};
    }

    db::Transaction t(trabalho.shared_from_this());
    pedidos::LimpaTrabalho(trabalho);
    auto rs = trabalho.OpenRecordset(QStringLiteral("select * from corponf where 0 = 1"));
    for (const Fonte& f : fontes) {
        auto p = pedidos::ProdutoPorCodigo(dados, f.cdpro);
        if (p.Eof()) {
            c.ignorados << ProdutoIgnorado{f.cdpro, f.dspro};
            continue;
        }
        const double vrun = vb::RoundHalfUp(f.vru, 4);
        rs.AddNew();
        rs["cdpro"] = f.cdpro;
        rs["cdgtin"] = p["cdgtin"].value();
        rs["dspro"] = rotinas::TiraAcentos(p["dspro"].toString());
        rs["un"] = rotinas::TiraAcentos(p["un"].toString());
        rs["origem"] = p["origem"].value();
        rs["Cst"] = simplesNacional ? QStringLiteral("400") : QStringLiteral("40");
        rs["Icms"] = 0;
        rs["rbc"] = 0;
        rs["iva"] = 0;
        rs["cstpis"] = CstPisCofinsOrdem(tipo);
        rs["pis"] = 0;
        rs["cstcf"] = CstPisCofinsOrdem(tipo);
        rs["cofins"] = 0;
        rs["ipi"] = 0;
        rs["cfop"] = tipo;
        rs["qtde"] = f.qtde;
        rs["vrun"] = vrun;
        rs["vrtl"] = saida::Centavos(f.qtde * vrun);
        rs["ncm"] = p["ncm"].value();
        rs["peribt"] = 0;
        rs["pfcp"] = 0;
        rs.Update();
        ++c.linhas;
    }
    t.Commit();
    return c;
}

QString NotaOrdemProducao(const QString& tipo, const QString& nrop, const QString& produto, const QString& nf,
                          const QString& serie, const QString& dte)
{
    const QString inicio = QStringLiteral("Ref.OP No:") + nrop + QStringLiteral(";");
    const QString kit = QStringLiteral("Lancamento efetuado a titulo de reclassificacao de mercadorias, decorrente de "
                                       "formacao do kit ") +
                        produto;
    if (tipo == QLatin1String("1926"))
        return inicio + kit + QStringLiteral(" conforme Nota Fiscal ") + nf + QStringLiteral(" de serie ") + serie +
               QStringLiteral(" com emissao de ") + dte;
    if (tipo == QLatin1String("5926"))
        return inicio + kit;
    return inicio;
}

ResultadoOrdem GravaOrdemProducao(db::Database& trabalho, const pedidos::NotaAberta& nota, const QString& tipo,
                                  const QString& nrop)
{
    ResultadoOrdem r;
    // Asked before the transaction: an outcome filed meanwhile is recorded first.
    r.recusa = nfe::RecusaEdicao(pedidos::BancoDados(), nota.serie, nota.nfnr);
    if (!r.recusa.isEmpty())
        return r;
    const auto cadastro = saida::CadastroProdutos::Atual();
    saida::TransacaoItem t(cadastro);
    db::Database& dados = t.dados();
    const QString ordem = nrop.trimmed();

    // This order's earlier conclusion of the same type is replaced, stock given back. An item
    // of another order, or keyed by hand with the same CFOP, is not this order's.
    QList<double> anteriores;
    if (!rotinas::SemChave(ordem)) {
        auto rs = dados.OpenRecordset(QStringLiteral("select NrItemNF from nf_corpo where serie = ? and nfnr = ? and "
                                                     "tipoprod = 'P' and cfop = ? and nrop = ? order by NrItemNF"),
                                      {nota.serie, nota.nfnr, tipo, ordem});
        for (; !rs.Eof(); rs.MoveNext())
            anteriores << rs["NrItemNF"].toDouble();
    }
    const bool entrada = tipo == QLatin1String("1926");

    // The rows keep the CFOP of the type they were loaded with; written under another type they
    // would move the stock against their CFOP.
    {
        auto rs = trabalho.OpenRecordset(QStringLiteral("select distinct trim(cfop) from corponf where trim(cfop) <> ?"),
                                         {tipo});
        if (!rs.Eof()) {
            r.recusa = QStringLiteral("Erro! Os itens da OP foram carregados com o tipo %1, e o tipo escolhido é %2. "
                                      "Clique em Importar com o tipo escolhido e conclua de novo.")
                           .arg(rs[0].toString(), tipo);
            return r;
        }
    }
    // An NF-e is an entry or an exit as a whole: the authority refuses an entry CFOP in an exit
    // (518) and an exit CFOP in an entry (519). The raw materials and the kit go in two invoices.
    {
        auto rs = dados.OpenRecordset(QStringLiteral("select trim(cfop) from nf_corpo where serie = ? and nfnr = ? and "
                                                     "upper(tipoprod) in ('P', 'S') order by NrItemNF"),
                                      {nota.serie, nota.nfnr});
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString cfop = rs[0].toString();
            if (entrada ? CfopDeSaida(cfop) : CfopDeEntrada(cfop)) {
                r.recusa = QStringLiteral("Erro! A nota já tem item de %1 (CFOP %2), e a OP tipo %3 lança itens de %4. "
                                          "Uma NF-e é só de entrada ou só de saída: lance esta OP em outra nota.")
                               .arg(entrada ? QStringLiteral("saída") : QStringLiteral("entrada"), cfop, tipo,
                                    entrada ? QStringLiteral("entrada") : QStringLiteral("saída"));
                return r;
            }
        }
    }

    for (double nr : anteriores)
        saida::ExcluiItemProduto(nota.serie, nota.nfnr, nr);

    auto w = trabalho.OpenRecordset(QStringLiteral("select * from corponf order by dspro, rowid"));
    for (; !w.Eof(); w.MoveNext()) {
        const QString codigo = w["cdpro"].toString();
        const double qtde = pedidos::Numero(w["qtde"].value());
        const double vrtl = pedidos::Numero(w["vrtl"].value());
        const double pfcp = pedidos::Numero(w["pfcp"].value());
        saida::ItemNovo item;
        item.serie = nota.serie;
        item.nfnr = nota.nfnr;
        item.codigo = codigo;
        // A product that left the register is written all the same, its stock unmoved.
        const bool cadastrado = cadastro.Estoque(codigo).has_value();
        if (cadastrado)
            item.variacao = entrada ? qtde : -qtde;
        item.preenche = [&](db::Recordset& rs) {
            rs["cf"] = QStringLiteral("1 - SIM");
            rs["cdgtin"] = w["cdgtin"].value();
            rs["cstpis"] = CstPisCofinsOrdem(tipo);
            rs["PPIS"] = 0;
            rs["cstcf"] = CstPisCofinsOrdem(tipo);
            rs["PCOFINS"] = 0;
            rs["pis"] = 0;
            rs["cofins"] = 0;
            rs["ok"] = QStringLiteral("N");
            rs["icmSN"] = 0;
            rs["vrcred"] = 0;
            rs["dte"] = db::DateIso(nota.dte);
            rs["infocompl"] = QString();
            rs["ncm"] = w["ncm"].value();
            rs["lc"] = QString();
            rs["st"] = w["Cst"].value();
            rs["origem"] = w["origem"].value();
            rs["dts"] = db::DateIso(nota.dts);
            rs["cdpro"] = 0;
            rs["cdbarra"] = codigo;
            rs["dspro"] = w["dspro"].value();
            rs["un"] = w["un"].value();
            rs["cfop"] = w["cfop"].value();
            for (const char* zero : {"Icms", "calcicms", "rbcicms", "bcicms", "vricms", "calcst", "iva", "bcicmsst",
                                     "vricmsst", "ipi", "calcipi", "vripi", "calciss", "iss", "vriss", "vda", "retrem",
                                     "rement", "peribt", "vrimp", "VRFRETE", "VRSEG", "VRDESC", "VROUT"})
                rs[QString::fromLatin1(zero)] = 0;
            rs["movest"] = cadastrado ? 1 : 0;
            rs["tipop"] = entrada ? 1 : 0;
            rs["qtde"] = qtde;
            rs["qtum"] = 1;  // moved as stored: the deletion gives back the same quantity
            rs["vru"] = w["vrun"].value();
            rs["vrt"] = vrtl;
            rs["pfcp"] = pfcp;
            rs["nrop"] = ordem;
            // The order's codes as keyed, and what the invoice's day declares of them.
            saida::EntradaImpostosItem e;
            e.cstPis = e.cstCofins = CstPisCofinsOrdem(tipo);
            e.dia = nota.dte;
            saida::GravaImpostos(rs, saida::CalculaImpostosItem(e), saida::Imposto::PisCofins);
            // The fund is an addition to the ICMS (ADCT art. 82 § 1º): the owner of the item's
            // values decides it, as on every road; an item that bears no ICMS bears none.
            saida::RecalculaImpostos(rs);
        };
        const saida::ItemGravado g = saida::GravaItemProduto(item);
        if (!cadastrado || !g.produtoAchado)
            r.semEstoque << codigo;
        ++r.itens;
    }
    t.Commit();
    return r;
}

}  // namespace importacoes
