#include "stock/movimento_produto.h"

#include "platform/vb.h"
#include "stock/campos_estoque.h"

namespace movprod {

using histnfs::Junta;
using histnfs::Regua;
using histnfs::Texto;
using histnfs::TextoDireita;

namespace {

// A CFOP switch stored on a row ("1 - Sim", or "1" as order billing writes it) read by its
// first character, as the stock routines read it: "1" shows "Sim", anything else "Não".
QString Chave(const QVariant& v)
{
    return v.toString().startsWith(u'1') ? QStringLiteral("Sim") : QStringLiteral("Não");
}

// The quantity as its field shows it, read back as a number.
double LidoDoCampo(const QString& campo)
{
    const QString t = campo.trimmed();
    return vb::IsNumeric(QVariant(t)) && !t.isEmpty() ? vb::CDbl(QVariant(t)) : 0.0;
}

// The Sim and Não sums of quantities and the three lines that close a movement listing.
class SomasMovimento {
public:
    void soma(const QString& me, const QString& qt)
    {
        if (me == QStringLiteral("Sim"))
            sim_ += LidoDoCampo(qt);
        else if (me == QStringLiteral("Não"))
            nao_ += LidoDoCampo(qt);
    }
    void fecha(QStringList& out) const
    {
        out << Regua('-', 113) << QStringLiteral("SubTotal M.E.=Sim.:") + vb::CStr(QVariant(sim_))
            << QStringLiteral("SubTotal M.E.=Não.:") + vb::CStr(QVariant(nao_))
            << QStringLiteral("Total.............:") + vb::CStr(QVariant(nao_ + sim_));
    }

private:
    double sim_ = 0;
    double nao_ = 0;
};

QStringList ListaNfe(db::Database& dados, const QString& codigo, const Periodo& p, const QString& tipo)
{
    QStringList out{
        Junta({Texto("N.F.No", histnfs::kLarguraNumero), Texto("Serie", 3), Texto("Emissao", 10), Texto("CFOP", 4), Texto("M.E.", 3),
               Texto("Vda", 3), Texto("Qt", 8), Texto("Vr Un", 12), Texto("Vr Tl", 15), Texto("Destinatário", 40)}),
        Regua('-', 113)};
    AtualizaSituacaoItens(dados);
    const QVariantList lim = histnfs::Limites(p);
    auto rs = dados.OpenRecordset(
        // The invoice's day, not the one its row was keyed on (an invoice re-dated after its items
        // were keyed); a row without a header keeps its own.
        QStringLiteral("select * from (select i.nfnr, i.serie, coalesce((select h.dte from nf_dados h where "
                       "h.serie = i.serie and h.nfnr = i.nfnr order by h.rowid limit 1), i.dte) as dte, i.cfop, "
                       "i.movest, i.vda, i.qtde, i.vru, i.vrt, i.rowid as linha, "
                       "(select h.nmcli from nf_dados h where h.serie = i.serie and h.nfnr = i.nfnr "
                       "order by h.rowid limit 1) as nmcli, "
                       "exists (select 1 from nf_dados h where h.serie = i.serie and h.nfnr = i.nfnr) as temnota "
                       "from nf_corpo i where substr(i.tipop, 1, 1) = ? and i.tipoprod = 'P' and i.cdbarra = ? "
                       "and i.ok = 'S') where dte >= ? and dte < ? order by dte, linha"),
        {tipo, codigo, lim[0], lim[1]});
    SomasMovimento somas;
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString me = Texto(Chave(rs["movest"].value()), 3);
        const QString qt = TextoDireita(estoque::ValorCampo(rs["qtde"].value()), 8);
        const QString nome = rs["temnota"].value().toInt() ? estoque::ValorCampo(rs["nmcli"].value()) : QStringLiteral("Sem Registro");
        out << Junta({Texto(estoque::ValorCampo(rs["nfnr"].value()), histnfs::kLarguraNumero), Texto(estoque::ValorCampo(rs["serie"].value()), 3),
                      Texto(histnfs::DataCurta(rs["dte"].value()), 10), Texto(estoque::ValorCampo(rs["cfop"].value()), 4), me,
                      Texto(Chave(rs["vda"].value()), 3), qt, TextoDireita(estoque::MascaraCampo(rs["vru"].value(), QStringLiteral("Currency")), 12),
                      TextoDireita(estoque::MascaraCampo(rs["vrt"].value(), QStringLiteral("Currency")), 15), Texto(nome, 40)});
        somas.soma(me, qt);
    }
    somas.fecha(out);
    return out;
}

}  // namespace

void AtualizaSituacaoItens(db::Database& dados)
{
    dados.BeginTrans();
    try {
        dados.Execute(QStringLiteral(
            "update nf_corpo set ok = (select h.ok from nf_dados h where h.serie = nf_corpo.serie and "
            "h.nfnr = nf_corpo.nfnr order by h.rowid limit 1) "
            "where exists (select 1 from nf_dados h where h.serie = nf_corpo.serie and h.nfnr = nf_corpo.nfnr) "
            "and ok is not (select h.ok from nf_dados h where h.serie = nf_corpo.serie and "
            "h.nfnr = nf_corpo.nfnr order by h.rowid limit 1)"));
        dados.CommitTrans();
    } catch (...) {
        dados.Rollback();
        throw;
    }
}

QStringList ListaSaidasNfe(db::Database& dados, const QString& codigo, const Periodo& p)
{
    return ListaNfe(dados, codigo, p, QStringLiteral("0"));
}

QStringList ListaEntradasNfe(db::Database& dados, const QString& codigo, const Periodo& p)
{
    return ListaNfe(dados, codigo, p, QStringLiteral("1"));
}

QStringList ListaCompras(db::Database& dados, const QString& codigo, const Periodo& p)
{
    QStringList out{Junta({Texto("N.F.No", histnfs::kLarguraNumero), Texto("Serie", 3), Texto("Emissao", 10), Texto("CFOP", 4),
                           Texto("M.E.", 3), Texto("Qt", 8), Texto("Vr Un", 12), Texto("Vr Tl", 15),
                           Texto("Emitente", 40)}),
                    Regua('-', 113)};
    const QVariantList lim = histnfs::Limites(p);
    auto rs = dados.OpenRecordset(
        QStringLiteral("select nrnf, serie, dte, cfop, movimenta, qtde, vru, vrt, nmfor from entrada "
                       "where cdbarra = ? and dte >= ? and dte < ? and ok = 'S' order by dte, rowid"),
        {codigo, lim[0], lim[1]});
    SomasMovimento somas;
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString me = Texto(Chave(rs["movimenta"].value()), 3);
        const QString qt = TextoDireita(estoque::ValorCampo(rs["qtde"].value()), 8);
        out << Junta({Texto(estoque::ValorCampo(rs["nrnf"].value()), histnfs::kLarguraNumero), Texto(estoque::ValorCampo(rs["serie"].value()), 3),
                      Texto(histnfs::DataCurta(rs["dte"].value()), 10), Texto(estoque::ValorCampo(rs["cfop"].value()), 4), me, qt,
                      TextoDireita(estoque::MascaraCampo(rs["vru"].value(), QStringLiteral("Currency")), 12), TextoDireita(estoque::MascaraCampo(rs["vrt"].value(), QStringLiteral("Currency")), 15),
                      Texto(estoque::ValorCampo(rs["nmfor"].value()), 40)});
        somas.soma(me, qt);
    }
    somas.fecha(out);
    return out;
}

QStringList ListaNfeDetalhada(db::Database& dados, const QString& codigo, const Periodo& p)
{
    QStringList out{Junta({Texto("CÓDIGO", 13), Texto("DESCRIÇÃO", 40), Texto("NCM", 8), Texto("CST", 4),
                           Texto("CFOP", 4), Texto("SERIE", 3), Texto("NF", histnfs::kLarguraNumero), Texto("DT EMS", 10),
                           Texto("VR TL FINAL", 15)}),
                    Regua('-', 120)};
    const QVariantList lim = histnfs::Limites(p);
    QString sql = QStringLiteral(
        "select c.cdbarra, c.dspro, c.nfnr, c.serie, c.cfop, h.dte, c.ncm, c.origem, c.st, c.vrt "
        "from nf_corpo c join nf_dados h on h.serie = c.serie and h.nfnr = c.nfnr "
        "where h.ok = 'S' and h.dte >= ? and h.dte < ?");
    QVariantList param{lim[0], lim[1]};
    if (!codigo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and c.cdbarra = ?");
        param << codigo;
    }
    // The invoice's day, whatever day its rows were keyed on.
    sql += QStringLiteral(" order by c.cdbarra, c.cfop, h.dte, c.rowid");
    for (auto rs = dados.OpenRecordset(sql, param); !rs.Eof(); rs.MoveNext()) {
        out << Junta({Texto(estoque::ValorCampo(rs["cdbarra"].value()), 13), Texto(estoque::ValorCampo(rs["dspro"].value()), 40),
                      Texto(estoque::ValorCampo(rs["ncm"].value()), 8),
                      Texto(estoque::ValorCampo(rs["origem"].value()) + estoque::ValorCampo(rs["st"].value()), 4),
                      Texto(estoque::ValorCampo(rs["cfop"].value()), 4), TextoDireita(estoque::ValorCampo(rs["serie"].value()), 3),
                      TextoDireita(estoque::ValorCampo(rs["nfnr"].value()), histnfs::kLarguraNumero), Texto(histnfs::DataCurta(rs["dte"].value()), 10),
                      TextoDireita(estoque::MascaraCampo(rs["vrt"].value(), "###########0.00"), 15)});
    }
    return out;
}

QStringList ResumoTotalVendido(db::Database& dados, db::Database& produtos, const Periodo& p)
{
    QStringList out{Junta({Texto("Código", 13), Texto("Produto", 40), Texto("Un", 3), Texto("Qtde", 12),
                           Texto("VrTotal", 12)}),
                    Regua('-', 88)};
    const QVariantList lim = histnfs::Limites(p);
    auto rs = dados.OpenRecordset(
        QStringLiteral("select c.cdbarra, sum(c.qtde) as QtdeTotal, sum(c.qtde * c.vru) as VrTotal "
                       "from nf_dados h join nf_corpo c on h.serie = c.serie and h.nfnr = c.nfnr "
                       "where substr(c.vda, 1, 1) = '1' and h.ok = 'S' and h.dte >= ? and h.dte < ? "
                       "group by c.cdbarra order by sum(c.qtde) desc, c.cdbarra"),
        {lim[0], lim[1]});
    double qtdeTotal = 0;
    histnfs::Total valorTotal;
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant codigo = rs["cdbarra"].value();
        QString dspro, un;
        if (!codigo.isNull()) {
            auto pr = produtos.OpenRecordset(
                QStringLiteral("select dspro, un from produtos where cdbarra = ? order by rowid limit 1"), {codigo});
            if (!pr.Eof()) {
                dspro = estoque::ValorCampo(pr["dspro"].value());
                un = estoque::ValorCampo(pr["un"].value());
            }
        }
        const QString qt = TextoDireita(estoque::ValorCampo(rs["QtdeTotal"].value()), 12);
        const QString vr =
            TextoDireita(vb::Format(QVariant(rs["VrTotal"].value().toDouble()), QStringLiteral("########0.00")), 12);
        out << Junta({Texto(estoque::ValorCampo(codigo), 13), Texto(dspro, 40), Texto(un, 3), qt, vr});
        qtdeTotal += LidoDoCampo(qt);
        valorTotal.soma(LidoDoCampo(vr));
    }
    out << Regua('-', 88)
        << QStringLiteral("SubTotal..........:") + vb::CStr(QVariant(qtdeTotal)) + QStringLiteral(" Valor Total.:") +
               valorTotal.moeda();
    return out;
}

}  // namespace movprod
