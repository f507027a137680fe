#include "nfe/acoes_nfe.h"
#include "orders/importacao_chamador.h"

#include "invoice/estoque_item.h"
#include "invoice/impostos_item.h"
#include "invoice/item_nota.h"
#include "invoice/totais_nota.h"
#include "orders/pedido_trabalho.h"
#include "orders/regras_cfop.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"

namespace importacoes {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

double Moeda(double v) { return saida::Centavos(v); }

bool CodigoSubstituicao(const QString& st)
{
    static const QStringList codigos = {QStringLiteral("10"),  QStringLiteral("30"),  QStringLiteral("60"),
                                        QStringLiteral("70"),  QStringLiteral("201"), QStringLiteral("202"),
                                        QStringLiteral("500")};
    return codigos.contains(st);
}

}  // namespace

Chamador ChamadorDe(const QString& codigo)
{
    if (codigo == QLatin1String("MS"))
        return Chamador::MS;
    if (codigo == QLatin1String("MSC"))
        return Chamador::MSC;
    if (codigo == QLatin1String("MSE"))
        return Chamador::MSE;
    if (codigo == QLatin1String("QRVL"))
        return Chamador::QRVL;
    return Chamador::Outro;
}

QString PerguntaClasse(const QString& modo)
{
    return QStringLiteral("ESCOLHA UMA OPÇÃO ABAIXO:") + QString(40, QLatin1Char('-')) + kCrLf +
           QStringLiteral("Modo : ") + modo + kCrLf + QStringLiteral("0 - PRODUTO DE CLASSE A") + kCrLf +
           QStringLiteral("1 - PRODUTO DE CLASSE B") + kCrLf + QStringLiteral("2 - PRODUTO DE CLASSE C") + kCrLf +
           QStringLiteral("3 - PRODUTO DE CLASSE D");
}

std::optional<double> PercentualClasse(const QString& resposta)
{
    if (resposta == QLatin1String("0"))
        return 100;
    if (resposta == QLatin1String("1"))
        return 50;
    if (resposta == QLatin1String("2"))
        return 30;
    if (resposta == QLatin1String("3"))
        return 20;
    return std::nullopt;
}

QList<LinhaChamador> LeOrdemChamador(Chamador c, const QString& pasta, const QString& numero)
{
    QString arquivo, sql, chave;
    switch (c) {
    case Chamador::MS:
    case Chamador::MSE:
        arquivo = c == Chamador::MS ? QStringLiteral("OrdSrv.mdb") : QStringLiteral("PedEquip.mdb");
        sql = QStringLiteral("select * from corpoos where osnr = ?");
        chave = vb::Format(QVariant(vb::Val(numero)), QStringLiteral("#####0"));
        break;
    case Chamador::MSC:
        arquivo = QStringLiteral("CSD.mdb");
        sql = QStringLiteral("select * from CsdCorpo where csdnr = ?");
        chave = vb::Format(QVariant(vb::Val(numero)), QStringLiteral("#####0"));
        break;
    case Chamador::QRVL:
        arquivo = QStringLiteral("Papel.mdb");
        sql = QStringLiteral("select * from vendas where nrv = ?");
        chave = vb::Format(QVariant(vb::Val(numero)), QStringLiteral("000000"));
        break;
    case Chamador::Outro:
        arquivo = QStringLiteral("Papel.mdb");
        sql = QStringLiteral("select * from vendas where nrv = ? and tipo = 'P'");
        chave = numero;
        break;
    }
    auto banco = db::OpenSource(fs::Resolve(fs::Join(pasta, arquivo)));
    QList<LinhaChamador> linhas;
    auto rs = banco->OpenRecordset(sql + QStringLiteral(" order by rowid"), {chave});
    for (; !rs.Eof(); rs.MoveNext()) {
        LinhaChamador l;
        switch (c) {
        case Chamador::MS:
        case Chamador::MSE:
            l.original = rs["cdpro"].toString();
            l.qtde = pedidos::Numero(rs["qt"].value());
            l.vru = pedidos::Numero(rs["vru"].value());
            l.pdesc = pedidos::Numero(rs["pdesc"].value());
            if (c == Chamador::MSE)
                l.vrbonif = pedidos::Numero(rs["vrbonif"].value());
            break;
        case Chamador::MSC:
            l.original = rs["cdpro"].toString();
            l.qtde = pedidos::Numero(rs["qtcsd"].value());
            l.vru = pedidos::Numero(rs["vr"].value());
            l.grade = rs["grade"].toString();
            break;
        case Chamador::QRVL:
        case Chamador::Outro:
            l.original = rs["codpro"].toString();
            l.qtde = pedidos::Numero(rs["qtde"].value());
            l.vru = pedidos::Numero(rs["vru"].value());
            break;
        }
        l.codigo = l.original;
        if (c == Chamador::Outro) {
            auto p = banco->OpenRecordset(QStringLiteral("select cdpronfe from produtos where ref = ? order by "
                                                         "cdpronfe limit 1"),
                                          {l.original});
            l.codigo = p.Eof() ? QString() : p["cdpronfe"].toString();
        }
        linhas << l;
    }
    return linhas;
}

QString CfopChamador(Chamador c, bool outroEstado, const QString& situacao, bool producaoPropria, bool modo1)
{
    auto par = [outroEstado](const char* dentro, const char* fora) {
        return QString::fromLatin1(outroEstado ? fora : dentro);
    };
    if (c == Chamador::Outro)
        return QStringLiteral("5102");
    if (c == Chamador::MSC)
        return par("5917", "6917");
    if (c != Chamador::QRVL && modo1)
        return par("5949", "6949");
    if (CodigoSubstituicao(situacao))
        return producaoPropria ? par("5401", "6401") : par("5405", "6403");
    return producaoPropria ? par("5101", "6101") : par("5102", "6102");
}

RegraLinha AplicaRegra(Chamador c, const LinhaChamador& l, double percentual, bool outroEstado,
                       const QString& situacao, bool producaoPropria, bool modo1)
{
    RegraLinha r;
    r.cfop = CfopChamador(c, outroEstado, situacao, producaoPropria, modo1);
    switch (c) {
    case Chamador::MSC:
        r.vru = Moeda(Moeda(l.vru) * percentual / 100);
        break;
    case Chamador::MS:
    case Chamador::MSE: {
        r.bonificado = c == Chamador::MSE ? l.vrbonif == l.vru : l.pdesc == 100;
        if (r.bonificado)
            r.cfop = outroEstado ? QStringLiteral("6910") : QStringLiteral("5910");
        const double base = c == Chamador::MSE && l.vrbonif > 0 && l.vru > l.vrbonif ? l.vru - l.vrbonif : l.vru;
        r.vru = Moeda(base * percentual / 100);
        if (c == Chamador::MSE && l.pdesc != 0 && percentual == 100)
            r.descontoUnitario = saida::ValorMoeda(r.vru * l.pdesc / 100);
        break;
    }
    case Chamador::QRVL:
    case Chamador::Outro:
        r.vru = l.vru;
        break;
    }
    r.vrt = Moeda(l.qtde * r.vru);
    return r;
}

QString MarcaPedidoChamador(const QString& pedido)
{
    const QString numero = vb::Trim(pedido);
    return rotinas::SemChave(numero) ? QString() : QStringLiteral("PV") + pedidos::NumeroPedido(numero);
}

QString ReimportacaoSemMarca(db::Database& dados, const pedidos::NotaAberta& nota, const QString& pedido)
{
    const QString marca = MarcaPedidoChamador(pedido);
    if (marca.isEmpty())
        return {};
    const QString numero = vb::Trim(pedido);
    // The invoice's link rows carry the order as the command line gave it.
    bool carrega = false;
    auto ped = dados.OpenRecordset(QStringLiteral("select nrv from Nf_Pedido where nfnr = ? and serie = ?"),
                                   {nota.nfnr, nota.serie});
    for (; !ped.Eof() && !carrega; ped.MoveNext())
        carrega = MarcaPedidoChamador(ped["nrv"].toString()) == marca;
    if (!carrega)
        return {};
    const int marcados = dados.Scalar(QStringLiteral("select count(*) from nf_corpo where serie = ? and nfnr = ? and "
                                                     "tipoprod = 'P' and nrop = ?"),
                                      {nota.serie, nota.nfnr, marca})
                             .toInt();
    const int semMarca = dados.Scalar(QStringLiteral("select count(*) from nf_corpo where serie = ? and nfnr = ? and "
                                                     "tipoprod = 'P' and (nrop is null or trim(nrop) = '')"),
                                      {nota.serie, nota.nfnr})
                             .toInt();
    if (marcados > 0 || semMarca == 0)
        return {};
    return QStringLiteral("O pedido %1 já foi importado nesta nota por uma versão anterior do programa, e seus %2 "
                          "item(ns) não trazem a marca do pedido: reimportá-lo somaria o pedido outra vez aos "
                          "itens da nota e baixaria o estoque duas vezes.\r\nExclua os itens da nota e importe o "
                          "pedido novamente.")
        .arg(numero)
        .arg(semMarca);
}

ResultadoChamador GravaPedidoChamador(const pedidos::NotaAberta& nota, const QString& pedido,
                                      const QList<ItemChamador>& itens, std::optional<double> frete)
{
    ResultadoChamador r;
    // An invoice handed over, or settled, takes no item (asked before the transaction: an
    // outcome filed meanwhile is recorded first).
    r.recusa = nfe::RecusaEdicao(pedidos::BancoDados(), nota.serie, nota.nfnr);
    if (!r.recusa.isEmpty())
        return r;
    const auto cadastro = saida::CadastroProdutos::Atual();
    // The item save's and the item deletion's own transactions nest in this one.
    saida::TransacaoItem t(cadastro);
    db::Database& dados = t.dados();
    const QString marca = MarcaPedidoChamador(pedido);
    r.recusa = ReimportacaoSemMarca(dados, nota, pedido);
    if (!r.recusa.isEmpty())
        return r;

    // Only what this order wrote goes: an item keyed by hand, or written by a production
    // order, is the clerk's and keeps its stock taken.
    QList<double> anteriores;
    if (!marca.isEmpty()) {
        auto rs = dados.OpenRecordset(QStringLiteral("select NrItemNF from nf_corpo where serie = ? and nfnr = ? and "
                                                     "tipoprod = 'P' and nrop = ? order by NrItemNF"),
                                      {nota.serie, nota.nfnr, marca});
        for (; !rs.Eof(); rs.MoveNext())
            anteriores << rs["NrItemNF"].toDouble();
    }
    for (double nr : anteriores)
        if (saida::ExcluiItemProduto(nota.serie, nota.nfnr, nr).excluido)
            ++r.substituidos;

    std::vector<double> pesos;
    for (const ItemChamador& i : itens)
        pesos.push_back(i.vrt);
    std::vector<double> fretes(itens.size(), 0.0);
    double soma = 0;
    for (double p : pesos)
        soma += p;
    if (frete && soma > 0) {
        fretes = totais::Rateia(*frete, pesos);
        r.frete = *frete;
    }

    for (int n = 0; n < itens.size(); ++n) {
        const ItemChamador& i = itens[n];
        const QString chaves = pedidos::ChavesCfop(dados, i.cfop);
        const bool move = pedidos::Chave(chaves, pedidos::kMovimenta) == QLatin1String("1");

        saida::EntradaImpostosItem e;
        e.valor = saida::Centavos(i.vrt);
        e.reducao = i.rbc;
        e.aliqIcms = i.icms;
        e.aliqFcp = i.pfcp;
        e.aliqIpi = i.ipi;
        e.iva = i.iva;
        e.aliqPis = i.pis;
        e.aliqCofins = i.cofins;
        e.percIbpt = i.peribt;
        // ICMS and ST always, as the calling program prices them; the IPI only where the
        // CFOP's switch charges it, as on every road.
        e.calculo = QStringLiteral("11") + saida::CalculoDoCfop(dados, i.cfop).mid(2, 1);
        e.pDif = saida::DiferimentoDoCfop(dados, i.cfop);
        e.situacao = i.st;
        // The ST base as the CFOP's switch forms it, the IPI in it, as the invoice window does.
        e.reduzBaseSt = saida::ReducaoStDoCfop(dados, i.cfop);
        e.quantidade = i.qtde;
        e.interestadual = saida::OperacaoInterestadual(i.cfop);
        if (const QString m = saida::RecusaDiferimento(i.st, e.pDif, i.cfop); !m.isEmpty())
            throw vb::Error(0, QStringLiteral("Produto ") + i.codigo + QStringLiteral(": ") + m);
        e.aliqIcmsSt = pedidos::AliquotaIcmsStDaLinha(dados, nota, e.calculo.mid(1, 1), i.iva, i.st, i.ncm);
        e.ncm = i.ncm;
        e.ufOrigem = nota.ufEmitente;
        e.ufDestino = nota.ufDestino;
        e.aliqFcpSt = saida::AliquotaFcpSt(nota.ufDestino, i.ncm, nota.dte, std::nullopt);
        // An operation that is no sale (a bonus) bears no contribution, whatever its product's code.
        const QString venda = pedidos::Chave(chaves, pedidos::kVenda);
        const QString cstPis = saida::CstPisCofinsDaOperacao(venda, i.cfop, i.cstpis);
        const QString cstCofins = saida::CstPisCofinsDaOperacao(venda, i.cfop, i.cstcf);
        e.cstPis = cstPis;
        e.cstCofins = cstCofins;
        e.dia = nota.dte;
        const saida::ImpostosItem tx = saida::CalculaImpostosItem(e);
        // ICMS, IPI and ST on the value after the item's discount, as the invoice window taxes
        // an item from all of its shares (the freight handed over stays out of the base): the
        // row's own recomputation, once its shares are written.
        const double freteItem = fretes[size_t(n)];
        const double descontoItem = saida::Centavos(i.descontoUnitario * i.qtde);
        const double fator = saida::FatorUnidade(i.codigo, i.un);

        QString aviso;
        saida::ItemNovo item;
        item.serie = nota.serie;
        item.nfnr = nota.nfnr;
        item.codigo = i.codigo;
        // The import always takes the goods out of stock, where the CFOP moves it.
        item.variacao = move ? saida::VariacaoEstoque(QStringLiteral("0"), i.qtde * fator) : std::nullopt;
        item.preenche = [&](db::Recordset& rs) {
            rs["xNPed"] = QString();
            rs["xnitped"] = QString();
            rs["cest"] = QString();
            rs["cdanp"] = QString();
            rs["ufanp"] = QString();
            rs["pesob"] = 0;
            rs["pesol"] = 0;
            rs["cf"] = QStringLiteral("1 - SIM");
            rs["cdgtin"] = i.cdgtin;
            rs["PPIS"] = i.pis;
            rs["PCOFINS"] = i.cofins;
            rs["cstpis"] = cstPis;
            rs["cstcf"] = cstCofins;
            rs["ok"] = QStringLiteral("N");
            rs["icmSN"] = 0;
            rs["vrcred"] = 0;
            rs["dte"] = db::DateIso(nota.dte);
            rs["dts"] = db::DateIso(nota.dts);
            rs["infocompl"] = i.infocompl;
            rs["ncm"] = i.ncm;
            rs["lc"] = QString();
            rs["st"] = i.st;
            rs["origem"] = i.origem.left(1);
            rs["cdpro"] = 0;
            rs["cdbarra"] = i.codigo;
            rs["dspro"] = i.dspro;
            rs["un"] = i.un;
            rs["cfop"] = i.cfop;
            rs["Icms"] = i.icms;
            rs["picmsst"] = e.aliqIcmsSt;
            rs["pfcpst"] = tx.pfcpst;
            rs["pfcp"] = i.pfcp;
            rs["calcicms"] = QStringLiteral("1");
            rs["rbcicms"] = i.rbc;
            rs["calcst"] = QStringLiteral("1");
            rs["iva"] = i.iva;
            rs["ivacad"] = i.ivaCadastro;
            rs["ipi"] = i.ipi;
            rs["calcipi"] = e.calculo.mid(2, 1);
            rs["calciss"] = QStringLiteral("0");
            rs["iss"] = 0;
            rs["vriss"] = 0;
            saida::GravaImpostos(rs, tx, saida::Imposto::PisCofins | saida::Imposto::Ibpt);
            rs["movest"] = pedidos::Chave(chaves, pedidos::kMovimenta);
            rs["tipop"] = QStringLiteral("0");
            rs["vda"] = i.bonificado ? QStringLiteral("0") : QStringLiteral("1");
            rs["retrem"] = QStringLiteral("0");
            rs["rement"] = e.reduzBaseSt;
            rs["pdif"] = e.pDif;
            rs["qtde"] = i.qtde;
            rs["qtum"] = fator;
            rs["vru"] = vb::RoundHalfUp(i.vru, 6);
            rs["vrt"] = e.valor;
            rs["peribt"] = i.peribt;
            rs["VRFRETE"] = freteItem;
            rs["VRSEG"] = 0;
            // The discount of the item: the unit discount for every unit billed.
            rs["VRDESC"] = descontoItem;
            rs["VROUT"] = 0;
            rs["nrop"] = marca.isEmpty() ? QVariant() : QVariant(marca);
            aviso = saida::RecalculaImpostos(rs);
        };
        saida::GravaItemProduto(item);
        if (!aviso.isEmpty())
            r.avisos << aviso;
        ++r.itens;
    }
    t.Commit();
    return r;
}

}  // namespace importacoes
