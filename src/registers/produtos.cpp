#include "registers/produtos.h"

#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace produtos {

Criterio CriterioCdPro(const QString& texto)
{
    static const QRegularExpression digitos("^[1-9][0-9]{0,17}$");
    if (digitos.match(texto).hasMatch())
        return {"cdpro = ?", {texto.toLongLong()}};
    // A pattern, or a text no counter value reads as ("012", " 1"): matched as Jet does.
    return {"jetlike(cdpro, ?)", {texto}};
}

std::optional<QString> NaturezaReceita(const QString& digitado)
{
    static const QRegularExpression forma("^[0-9]{3}$");
    const QString n = digitado.trimmed();
    if (n.isEmpty() || forma.match(n).hasMatch())
        return n;
    return std::nullopt;
}

bool PercentuaisGlpOk(double glpp, double gnn, double gni)
{
    if (glpp == 0 && gnn == 0 && gni == 0)
        return true;
    return vb::Round(glpp + gnn + gni, 4) == 100.0;
}

QVariant Numero(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return QVariant(QMetaType(QMetaType::Double));  // Null
    return vb::CNumeroDigitado(texto);
}

QString CampoNaoNumerico(const CamposProduto& c, bool novo)
{
    const struct {
        const QString* texto;
        const char* nome;
    } campos[] = {// FCP, the fuel shares and the ad rem ICMS the window turns into 0 instead.
                  {&c.icms, "ICMS"},
                  {&c.rbc, "RBC"},
                  {&c.iva, "IVA"},
                  {&c.ipi, "IPI"},
                  {&c.cstpis, "Cst Pis"},
                  {&c.pis, "PIS"},
                  {&c.cstcofins, "Cst Cof"},
                  {&c.cofins, "Cofins"},
                  {&c.peribt, "%Trib."},
                  {&c.custo, "Vr Custo Final"},
                  {&c.margem, "Margem %"},
                  {&c.venda, "Vr Venda"},
                  {&c.pesob, "Peso Bruto"},
                  {&c.pesol, "Peso Liquido"},
                  {&c.qtde, "Estoque"}};
    for (const auto& f : campos) {
        if (!novo && f.texto == &c.qtde)
            continue;
        if (!f.texto->trimmed().isEmpty() && !vb::IsNumeroDigitado(*f.texto))
            return QString::fromUtf8(f.nome);
    }
    return {};
}

namespace {

// Every column the window writes, except qtde and cf.
void EscreveColunas(db::Recordset& rs, const CamposProduto& c)
{
    rs["cdbarra"] = c.cdbarra;
    rs["cdgtin"] = c.cdgtin;
    rs["dspro"] = rotinas::TiraAcentos(c.dspro);
    rs["un"] = rotinas::TiraAcentos(c.un);
    rs["ncm"] = c.ncm;
    rs["cest"] = c.cest;
    rs["origem"] = c.origem;
    rs["st"] = c.st;
    rs["cfop"] = c.csosn;
    rs["Icms"] = Numero(c.icms);
    rs["rbcicms"] = Numero(c.rbc);
    rs["iva"] = Numero(c.iva);
    rs["ipi"] = Numero(c.ipi);
    rs["cstpis"] = Numero(c.cstpis);
    rs["pis"] = Numero(c.pis);
    rs["cstcf"] = Numero(c.cstcofins);
    rs["cofins"] = Numero(c.cofins);
    rs["peribt"] = Numero(c.peribt);
    rs["pfcp"] = Numero(c.pfcp);
    rs["qtribicm"] = Numero(c.qtribicm);
    rs["icmadrem"] = Numero(c.icmadrem);
    rs["custo"] = Numero(c.custo);
    rs["margem"] = Numero(c.margem);
    rs["venda"] = Numero(c.venda);
    rs["genero"] = c.genero;
    rs["pesob"] = Numero(c.pesob);
    rs["pesol"] = Numero(c.pesol);
    rs["nrconv"] = c.nrconv;
    rs["cdanp"] = c.cdanp;
    rs["ufanp"] = c.ufanp;
    rs["descanp"] = c.descanp;
    rs["pglpp"] = Numero(c.pglpp);
    rs["pgnn"] = Numero(c.pgnn);
    rs["pgni"] = Numero(c.pgni);
    rs["vpart"] = Numero(c.vpart);
    rs["natrec"] = NaturezaReceita(c.natrec).value_or(c.natrec);
}

}  // namespace

QString GtinRecusado(const QString& gtin)
{
    const QString g = gtin.trimmed();
    if (rotinas::GtinAceito(g))
        return {};
    return QStringLiteral("Erro! O Código Barras (GTIN) ") + g +
           QStringLiteral(" é inválido: o GTIN deve ter 8, 12, 13 ou 14 dígitos, com o dígito verificador "
                          "correto. Corrija o campo Código Barras ou informe SEM GTIN.");
}

QString NcmRecusado(const QString& ncm)
{
    if (rotinas::NcmCompleto(ncm))
        return {};
    return QStringLiteral("Erro! O NCM \"") + ncm.trimmed() +
           QStringLiteral("\" está incompleto: o NCM deve ter os 8 dígitos da tabela (00 somente para item que "
                          "não é mercadoria). Corrija o campo NCM.");
}

QString GtinNcmRecusado(const QString& gtin, const QString& ncm)
{
    const QString recusa = GtinRecusado(gtin);
    return recusa.isEmpty() ? NcmRecusado(ncm) : recusa;
}

static Gravacao GravaProdutoUmaVez(const db::DatabasePtr& d, const CamposProduto& c, const QDate& hoje)
{
    Gravacao g;
    const Criterio crit = CriterioCdPro(c.cdpro);
    db::Transaction t(d);
    // No counter value is empty: an empty code is a new product, found without a scan.
    const QVariant achado = c.cdpro.isEmpty()
        ? QVariant()
        : d->Scalar("select cdpro from produtos where " + crit.sql + " order by dspro, cdpro limit 1",
                    crit.params);
    if (achado.isValid() && !achado.isNull()) {
        g.cdpro = achado.toLongLong();
        auto rs = d->OpenRecordset("select * from produtos where cdpro = ?", {g.cdpro});
        rs.Edit();
        EscreveColunas(rs, c);
        rs.Update();
        t.Commit();
        return g;
    }

    // Read before anything is written: a stock that is not a number stops the whole save.
    const double qtde = c.qtde.trimmed().isEmpty() ? 0.0 : vb::CNumeroDigitado(c.qtde);
    auto rs = d->OpenRecordset("select * from produtos where cdpro = ?", {qlonglong(-1)});
    rs.AddNew();
    EscreveColunas(rs, c);
    rs["qtde"] = qtde;
    rs["cf"] = "0";
    rs.Update();
    g.criado = true;
    g.cdpro = d->Scalar("select last_insert_rowid()").toLongLong();

    if (qtde != 0) {
        const double custo = vb::NumeroDigitado(c.custo).value_or(0.0);
        const QString data = db::DateIso(hoje);
        d->Execute("insert into entrada (cfop, cfopro, cfopnf, cdfor, nmfor, nrnf, serie, dte, dts,"
                   " dtl, cdpro, cdbarra, dspro, un, Icms, ipi, qtde, vru, vrt, movimenta, cdcli, ok)"
                   " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {"1102", "1102", "1102", 0, "ESTOQUE INICIAL CADASTRADO",
                    vb::Format(hoje, "yyyymm"), "0", data, data, data, g.cdpro, c.cdbarra,
                    c.dspro.left(40), c.un, 0, 0, qtde, Numero(c.custo), custo * qtde, 1, 0,
                    "S"});
        g.estoqueInicial = true;
    }
    t.Commit();
    return g;
}

Gravacao GravaProduto(const db::DatabasePtr& d, const CamposProduto& c, const QDate& hoje)
{
    // Every route that saves a product comes here: none stores a code the invoice cannot carry.
    if (const QString recusa = GtinNcmRecusado(c.cdgtin, c.ncm); !recusa.isEmpty())
        throw vb::Error(5, recusa);
    // Another workstation's short writes may keep the file a while: tried again whole.
    return db::Repete(d, [&] { return GravaProdutoUmaVez(d, c, hoje); });
}

static Exclusao ExcluiProdutoUmaVez(const db::DatabasePtr& d, qint64 cdpro)
{
    db::Transaction t(d);
    auto rs = d->OpenRecordset("select cdpro, cdbarra from produtos where cdpro = ?", {cdpro});
    if (rs.Eof())
        return Exclusao::NaoEncontrado;
    // The code stored in the row, not the one on screen: that is what invoice items carry.
    const QString cdbarra = rs["cdbarra"].toString();
    if (d->Scalar("select count(*) from nf_corpo where cdbarra = ?", {cdbarra}).toInt() > 0)
        return Exclusao::TemMovimento;
    rs.Delete();
    t.Commit();
    return Exclusao::Excluido;
}

Exclusao ExcluiProduto(const db::DatabasePtr& d, qint64 cdpro)
{
    return db::Repete(d, [&] { return ExcluiProdutoUmaVez(d, cdpro); });
}

QString ServidorListaCompra()
{
    auto l = settings::FirstLine(Var.PastaPrograma, "listacompra.ini");
    QString s = l ? l->trimmed() : QString();
    if (s.isEmpty())
        s = "https://www.nordelix.com.br";
    while (s.endsWith('/'))
        s.chop(1);
    return s;
}

QString EnderecoListaCompra(const QString& servidor, const CamposProduto& c,
                            const QDateTime& agora)
{
    // Percent-encoded: an "&" or "#" in a description must not cut the product short or
    // add keys of its own.
    const auto v = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    const QString momento = vb::Format(agora, "General Date");
    return servidor + "/listacompra/addproduto.asp?cpro=" + v(c.cdbarra) + "&dpro=" + v(c.dspro)
           + "&un=" + v(c.un) + "&vc=" + v(vb::Format(c.custo, "##########0.00##"))
           + "&vv=" + v(vb::Format(c.venda, "##########0.00##")) + "&ua=" + v(momento)
           + "&ic=" + v(momento);
}

net::Response EnviaListaCompra(const QString& endereco)
{
    net::Request r;
    r.url = endereco;
    r.method = "POST";
    r.body = "Adicionar produto";
    return net::Send(r);
}

QString PercentualIbpt(db::Recordset& rs, const QString& ncm, bool nacional)
{
    // A product without an NCM has no rate, least of all that of a row without one.
    if (rotinas::NcmSemChave(ncm))
        return {};
    rs.FindFirst("ncm = ?", {ncm});
    if (rs.NoMatch())
        return {};
    return vb::Format(rs[nacional ? "tribnac" : "tribimp"].value(), "##0.00");
}

bool NcmMonofasico(const db::DatabasePtr& d, const QString& ncm)
{
    if (rotinas::NcmSemChave(ncm))
        return false;
    for (int n = ncm.size(); n >= 1; --n) {
        auto rs = d->OpenRecordset("select * from ncmmono where ncm = ?", {ncm.left(n)});
        if (!rs.Eof())
            return true;
    }
    return false;
}

}  // namespace produtos
