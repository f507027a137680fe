#include "orders/gravador_itens.h"

#include "invoice/controle_dados.h"
#include "invoice/estoque_item.h"
#include "invoice/impostos_item.h"
#include "invoice/item_nota.h"
#include "nfe/acoes_nfe.h"
#include "orders/pedido_trabalho.h"
#include "orders/regras_cfop.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

namespace pedidos {

double AliquotaIcmsStDaLinha(db::Database& dados, const NotaAberta& nota, const QString& calcSt, double iva,
                             const QString& situacao, const QString& ncm)
{
    if (calcSt.left(1) != QLatin1String("1") || iva <= 0 || !saida::ComIcmsSt(situacao))
        return 0;
    const auto aliquota = saida::AliquotaIcmsSt(dados, nota.ufEmitente, nota.ufDestino, ncm);
    if (!aliquota)
        throw vb::Error(0, saida::SemAliquotaIcmsSt(nota.ufDestino));
    return *aliquota;
}

namespace {

QList<LinhaFatura> LeTrabalho(db::Database& trabalho)
{
    QList<LinhaFatura> linhas;
    auto rs = trabalho.OpenRecordset(QString::fromLatin1(kSqlTrabalho));
    for (; !rs.Eof(); rs.MoveNext()) {
        LinhaFatura l;
        l.cdpro = rs["cdpro"].toString();
        l.dspro = rs["dspro"].toString();
        l.un = rs["un"].toString();
        l.ncm = rs["ncm"].toString();
        l.cest = rs["cest"].toString();
        l.origem = rs["origem"].toString();
        l.cst = rs["Cst"].toString();
        l.cfop = rs["cfop"].toString();
        l.cstpis = rs["cstpis"].toString();
        l.cstcf = rs["cstcf"].toString();
        l.cdanp = rs["cdanp"].toString();
        l.ufanp = rs["ufanp"].toString();
        l.cdgtin = rs["cdgtin"].toString();
        l.xNPed = rs["xNPed"].toString();
        l.xnitped = rs["xnitped"].toString();
        l.icms = Numero(rs["Icms"].value());
        l.rbc = Numero(rs["rbc"].value());
        l.iva = Numero(rs["iva"].value());
        l.ipi = Numero(rs["ipi"].value());
        l.pfcp = Numero(rs["pfcp"].value());
        l.pis = Numero(rs["pis"].value());
        l.cofins = Numero(rs["cofins"].value());
        l.pesob = Numero(rs["pesob"].value());
        l.pesol = Numero(rs["pesol"].value());
        l.qtde = Numero(rs["qtde"].value());
        l.vrun = Numero(rs["vrun"].value());
        l.vrtl = Numero(rs["vrtl"].value());
        l.peribt = Numero(rs["peribt"].value());
        l.pibtest = Numero(rs["pibtest"].value());
        l.pIbtFed = Numero(rs["pIbtFed"].value());
        linhas << l;
    }
    return linhas;
}

// Writes the lines through the invoice's item save, in order, until one cannot be written.
ResultadoGravacao GravaLinhas(const QList<LinhaFatura>& linhas, db::Database& dados, const ConfigGravador& cfg,
                              const NotaAberta& nota)
{
    ResultadoGravacao r;
    const auto cadastro = saida::CadastroProdutos::Atual();
    for (const LinhaFatura& l : linhas) {
        const QString chaves = ChavesCfop(dados, l.cfop);
        if (chaves == QLatin1String("N")) {
            r.situacao = SituacaoGravacao::CfopAusente;
            r.codigo = l.cdpro;
            r.cfop = l.cfop;
            return r;
        }
        const double fator = saida::FatorUnidade(l.cdpro, l.un);
        // A layout that keeps stock looks the product up for every line, whatever its CFOP: one
        // the register lacks is written all the same, its stock unmoved, and told afterwards.
        const bool cadastrado = !cfg.movimentaEstoque || cadastro.Estoque(l.cdpro).has_value();
        const bool move = cfg.movimentaEstoque && cadastrado && Chave(chaves, kMovimenta) == QLatin1String("1");
        const auto variacao = move ? saida::VariacaoEstoque(Chave(chaves, kTipo), l.qtde * fator) : std::nullopt;

        QString cstPis = l.cstpis, cstCofins = l.cstcf;
        double pPis = l.pis, pCofins = l.cofins;
        if (cfg.monofasico && Var.LeiMonofasica == QLatin1String("1") && NcmMonofasico(dados, l.ncm)) {
            cstPis = Var.CstPisMono;
            cstCofins = Var.CstCofinsMono;
            pPis = vb::Val(Var.PPisMono);
            pCofins = vb::Val(Var.PCofinsMono);
        }
        // An operation that is no sale bears no contribution, whatever its product's code.
        cstPis = saida::CstPisCofinsDaOperacao(Chave(chaves, kVenda), l.cfop, cstPis);
        cstCofins = saida::CstPisCofinsDaOperacao(Chave(chaves, kVenda), l.cfop, cstCofins);

        saida::EntradaImpostosItem e;
        e.valor = saida::Centavos(l.vrtl);
        e.reducao = l.rbc;
        e.aliqIcms = l.icms;
        e.aliqFcp = l.pfcp;
        e.aliqIpi = l.ipi;
        e.iva = l.iva;
        e.aliqPis = pPis;
        e.aliqCofins = pCofins;
        e.percIbpt = l.peribt;
        // ICMS, ST and IPI by the CFOP's switches, as the invoice window taxes the item.
        e.calculo = saida::CalculoDoCfop(dados, l.cfop);
        e.pDif = saida::DiferimentoDoCfop(dados, l.cfop);
        e.situacao = l.cst;
        // The ST base as the CFOP's switch forms it, the IPI in it, as the invoice window does.
        e.reduzBaseSt = saida::ReducaoStDoCfop(dados, l.cfop);
        e.quantidade = l.qtde;
        e.interestadual = saida::OperacaoInterestadual(l.cfop);
        if (const QString m = saida::RecusaDiferimento(l.cst, e.pDif, l.cfop); !m.isEmpty())
            throw vb::Error(0, QStringLiteral("Produto ") + l.cdpro + QStringLiteral(": ") + m);
        e.aliqIcmsSt = AliquotaIcmsStDaLinha(dados, nota, Chave(chaves, kSt), l.iva, l.cst, l.ncm);
        e.ncm = l.ncm;
        e.ufOrigem = nota.ufEmitente;
        e.ufDestino = nota.ufDestino;
        e.aliqFcpSt = saida::AliquotaFcpSt(nota.ufDestino, l.ncm, nota.dte, std::nullopt);
        e.cstPis = cstPis;
        e.cstCofins = cstCofins;
        e.dia = nota.dte;
        const saida::ImpostosItem t = saida::CalculaImpostosItem(e);

        const bool credito = saida::CreditoSimples(l.cst);
        const QString gtin = cfg.semGtin && Var.SemGtin == QLatin1String("1") && !vb::IsNumeric(l.cdgtin)
                                 ? QStringLiteral("SEM GTIN")
                                 : l.cdgtin;

        QString aviso;
        saida::ItemNovo item;
        item.serie = nota.serie;
        item.nfnr = nota.nfnr;
        item.codigo = l.cdpro;
        item.variacao = variacao;
        item.preenche = [&](db::Recordset& rs) {
            rs["cdanp"] = l.cdanp;
            rs["ufanp"] = l.ufanp;
            rs["cf"] = QStringLiteral("1 - Sim");
            rs["cstpis"] = cstPis;
            rs["cstcf"] = cstCofins;
            rs["PPIS"] = pPis;
            rs["PCOFINS"] = pCofins;
            rs["ok"] = QStringLiteral("N");
            // The credit rate only: the credit is the item's taxes', on its value after discount.
            rs["icmSN"] = credito ? nota.creditoSN : 0.0;
            rs["dte"] = db::DateIso(nota.dte);
            rs["infocompl"] = QString();
            rs["ncm"] = l.ncm;
            rs["cest"] = l.cest;
            rs["lc"] = QString();
            if (cfg.pedidoCliente) {
                rs["xNPed"] = l.xNPed;
                rs["xnitped"] = l.xnitped;
            }
            rs["peribt"] = l.peribt;
            rs["pIbtEstado"] = l.pibtest;
            rs["pIbtFed"] = l.pIbtFed;
            rs["pIbtMun"] = l.pIbtMun;
            rs["pesob"] = cfg.pesos ? l.pesob : 0.0;
            rs["pesol"] = cfg.pesos ? l.pesol : 0.0;
            rs["st"] = l.cst;
            rs["origem"] = l.origem;
            rs["dts"] = db::DateIso(nota.dts);
            rs["cdpro"] = 0;
            rs["cdbarra"] = l.cdpro;
            rs["cdgtin"] = gtin;
            rs["dspro"] = l.dspro;
            rs["un"] = l.un;
            rs["cfop"] = l.cfop;
            rs["Icms"] = l.icms;
            rs["picmsst"] = e.aliqIcmsSt;
            rs["pfcpst"] = t.pfcpst;
            rs["calcicms"] = Chave(chaves, kIcms);
            rs["rbcicms"] = l.rbc;
            rs["calcst"] = Chave(chaves, kSt);
            rs["iva"] = l.iva;
            // The register's margin: the item's own taxes adjust it for an exit to another state.
            rs["ivacad"] = l.iva;
            rs["ipi"] = l.ipi;
            rs["calcipi"] = e.calculo.mid(2, 1);
            rs["calciss"] = QStringLiteral("0");
            rs["iss"] = 0;
            rs["vriss"] = 0;
            rs["pfcp"] = l.pfcp;
            saida::GravaImpostos(rs, t, saida::Imposto::PisCofins | saida::Imposto::Ibpt);
            // A row marked as moving stock gives it back when deleted: only a moved one says so.
            rs["movest"] = cfg.movimentaEstoque && cadastrado ? Chave(chaves, kMovimenta) : QStringLiteral("0");
            rs["tipop"] = Chave(chaves, kTipo);
            rs["vda"] = Chave(chaves, kVenda);
            rs["retrem"] = QStringLiteral("0");
            rs["rement"] = e.reduzBaseSt;
            rs["pdif"] = e.pDif;
            rs["qtde"] = l.qtde;
            rs["qtum"] = fator;  // the item's deletion gives back exactly this factor
            rs["vru"] = vb::RoundHalfUp(l.vrun, 4);
            rs["vrt"] = e.valor;
            rs["VRFRETE"] = 0;
            rs["VRSEG"] = 0;
            rs["VRDESC"] = 0;
            rs["VROUT"] = 0;
            // The ICMS, IPI and ST from the row, as every road and every later share computes them.
            aviso = saida::RecalculaImpostos(rs);
        };
        const saida::ItemGravado g = saida::GravaItemProduto(item);
        if (!cadastrado || (item.variacao && !g.produtoAchado))
            r.semEstoque << l.cdpro;
        if (!aviso.isEmpty())
            r.avisos << aviso;
        ++r.itens;
    }
    return r;
}

}  // namespace

bool NcmMonofasico(db::Database& dados, const QString& ncm)
{
    if (rotinas::NcmSemChave(ncm))
        return false;
    for (int n = ncm.size(); n >= 1; --n)
        if (!dados.OpenRecordset(QStringLiteral("select ncm from ncmmono where ncm = ? limit 1"), {ncm.left(n)})
                 .Eof())
            return true;
    return false;
}

QList<Parcela> ParcelasContas(db::Database& papel, const QString& pedido)
{
    QList<Parcela> parcelas;
    auto contas = papel.OpenRecordset(QStringLiteral("select dtvct, vrdoc, nrdoc from contas where refdoc = ? order by dtvct"),
                                      {pedido});
    for (; !contas.Eof(); contas.MoveNext()) {
        const QVariant dtvct = contas["dtvct"].value();
        const QDate dtv = dtvct.typeId() == QMetaType::QDate
                              ? dtvct.toDate()
                              : QDate::fromString(dtvct.toString().left(10), Qt::ISODate);
        parcelas << Parcela{dtv, contas["vrdoc"].toDouble(), contas["nrdoc"].toString()};
    }
    return parcelas;
}

void GravaParcelas(db::Database& dados, const NotaAberta& nota, const QList<Parcela>& parcelas)
{
    db::Transaction t(dados.shared_from_this());
    dados.Execute(QStringLiteral("delete from faturas where nfnr = ? and serie = ?"), {nota.nfnr, nota.serie});
    auto rs = dados.OpenRecordset(QStringLiteral("select * from faturas where 0 = 1"));
    for (const Parcela& p : parcelas) {
        rs.AddNew();
        rs["nfnr"] = nota.nfnr;
        rs["serie"] = nota.serie;
        rs["dte"] = db::DateIso(nota.dte);
        rs["dtv"] = db::DateIso(p.dtv);
        rs["valor"] = p.valor;
        rs["fatnr"] = p.fatnr;
        rs.Update();
    }
    t.Commit();
}

ResultadoGravacao FaturaTrabalho(db::Database& trabalho, const Faturamento& f)
{
    return FaturaLinhas(LeTrabalho(trabalho), f);
}

QString TextoFalhaGravacao(const ResultadoGravacao& r)
{
    if (r.situacao == SituacaoGravacao::NotaFechada)
        return r.recusa;
    return QStringLiteral("ERRO NO CFOP!\rCFOP: ") + r.cfop + QStringLiteral("\rNenhum item foi incluído na nota.");
}

void AvisaSemEstoque(const ResultadoGravacao& r)
{
    for (const QString& codigo : r.semEstoque)
        dlg::MsgBox(QStringLiteral("Não foi possivel atualizar o estoque!\rProduto: ") + codigo, dlg::vbCritical,
                    kAtencao);
    if (!r.avisos.isEmpty())
        dlg::MsgBox(r.avisos.join(QStringLiteral("\n\n")), dlg::vbInformation, kAtencao);
}

ResultadoGravacao FaturaLinhas(const QList<LinhaFatura>& linhas, const Faturamento& f)
{
    // Asked before the transaction: an outcome filed meanwhile is recorded first.
    if (QString recusa = nfe::RecusaEdicao(BancoDados(), f.nota.serie, f.nota.nfnr); !recusa.isEmpty()) {
        ResultadoGravacao r;
        r.situacao = SituacaoGravacao::NotaFechada;
        r.recusa = recusa;
        return r;
    }
    const auto cadastro = saida::CadastroProdutos::Atual();
    // The item save's own transactions nest in these: one line that fails takes the earlier
    // ones back with it.
    saida::TransacaoItem t(cadastro);
    db::Database& dados = t.dados();

    ResultadoGravacao r = GravaLinhas(linhas, dados, f.config, f.nota);
    if (!r.ok())
        return r;  // rolled back

    if (f.parcelas)
        GravaParcelas(dados, f.nota, *f.parcelas);
    if (f.pedido) {
        dados.Execute(QStringLiteral("insert into Nf_Pedido (nrv, nfnr, serie, dtnf) values (?, ?, ?, ?)"),
                      {NumeroPedido(*f.pedido), f.nota.nfnr, f.nota.serie, db::DateIso(f.nota.dte)});
    }
    t.Commit();
    return r;
}

}  // namespace pedidos
