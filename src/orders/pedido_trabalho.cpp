#include "orders/pedido_trabalho.h"

#include <algorithm>
#include <cmath>

#include "invoice/impostos_item.h"
#include "nfe/acoes_nfe.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/segredos.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QRegularExpression>

namespace pedidos {

double Numero(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toDouble();
    const QString t = v.toString();
    return vb::IsNumeric(t) ? vb::CDbl(t) : 0.0;
}

db::DatabasePtr BancoTrabalho()
{
    const QString caminho = fs::Join(Var.PastaPrograma, QStringLiteral("nfetmp.mdb"));
    schema::CreateIfMissing(QStringLiteral("nfetmp.mdb"), caminho);
    auto d = db::OpenDatabase(caminho);
    d->EnsureSchema(QStringLiteral("select cdpro from corponf where 0 = 1"),
                    {schema::Statement(QStringLiteral("nfetmp.mdb"), QStringLiteral("CREATE TABLE corponf"))});
    return d;
}

db::DatabasePtr BancoDados() { return db::OpenDatabase(settings::CaminhoDados()); }

db::DatabasePtr BancoVendasComSenha(const QString& pastaVendas)
{
    // Name of the password in the workstation's secret store; the sales system ships its
    // database with this default. The file database of this build opens without it; it is
    // read here so that a server-side store can receive it.
    [[maybe_unused]] const QString senha = segredos::Le(QStringLiteral("papel.senha")).value_or(QStringLiteral("4702"));
    return db::OpenSource(fs::Join(pastaVendas, QStringLiteral("papel.mdb")));
}

void LimpaTrabalho(db::Database& trabalho) { trabalho.Execute(QStringLiteral("delete from corponf")); }

TotaisTrabalho TotalizaTrabalho(db::Database& trabalho)
{
    TotaisTrabalho t;
    db::Transaction tr(trabalho.shared_from_this());
    auto rs = trabalho.OpenRecordset(QString::fromLatin1(kSqlTrabalho));
    for (; !rs.Eof(); rs.MoveNext()) {
        const double qtde = Numero(rs["qtde"].value()), vrun = Numero(rs["vrun"].value());
        const double vrtl = saida::Centavos(qtde * vrun);
        ++t.itens;
        t.pecas += qtde;
        rs.Edit();
        rs["vrtl"] = vrtl;
        rs["vrimp"] = saida::Centavos(Numero(rs["peribt"].value()) * vrtl / 100);
        rs.Update();
        t.total += vrtl;
    }
    rs.Close();
    tr.Commit();
    return t;
}

QString TextoTotais(const TotaisTrabalho& t)
{
    return QStringLiteral("Itens.:") + QString::number(t.itens) + QStringLiteral(" Tl.Pçs.:") +
           vb::CStr(QVariant(t.pecas)) + QStringLiteral(" Valor Total.:") +
           vb::Format(QVariant(saida::Centavos(t.total)), QStringLiteral("Currency"));
}

QString NumeroPedido(const QString& texto)
{
    if (!vb::IsNumeric(texto))
        return texto;
    return vb::Format(QVariant(texto), QStringLiteral("000000"));
}

namespace {

struct Vinculo {
    qint64 rid = 0;
    QString serie, nfnr;
};

// The order's links to numbers that will never be issued, as the invoices' owner answers: no
// invoice, one being keyed, or a voided number; never one handed over, authorised, denied or
// cancelled.
QList<Vinculo> VinculosNaoEmitidos(db::Database& dados, const QString& pedido)
{
    QList<Vinculo> todos;
    {
        auto rs = dados.OpenRecordset(QStringLiteral("select rowid as rid, serie, nfnr from Nf_Pedido where nrv = ? "
                                                     "order by serie, nfnr"),
                                      {pedido});
        for (; !rs.Eof(); rs.MoveNext())
            todos.append({rs["rid"].value().toLongLong(), rs["serie"].toString(), rs["nfnr"].toString()});
    }
    QList<Vinculo> livres;
    for (const Vinculo& v : todos)
        if (nfe::RecusaAcao(dados.shared_from_this(), v.serie, v.nfnr, nfe::AcaoNota::LiberarPedido).isEmpty())
            livres << v;
    return livres;
}

}  // namespace

QStringList NotasNaoEmitidasDoPedido(db::Database& dados, const QString& pedido)
{
    QStringList notas;
    for (const Vinculo& v : VinculosNaoEmitidos(dados, pedido)) {
        const QString nota = v.serie + u'/' + v.nfnr;
        if (!notas.contains(nota))
            notas << nota;
    }
    return notas;
}

int LiberaPedidoNaoEmitido(db::Database& dados, const QString& pedido)
{
    int n = 0;
    for (const Vinculo& v : VinculosNaoEmitidos(dados, pedido))
        n += dados.Execute(QStringLiteral("delete from Nf_Pedido where rowid = ?"), {v.rid});
    return n;
}

QString DocumentoVendas(const QString& cpf)
{
    return vb::Mid(cpf, 16, 3) == QLatin1String("CPF") ? cpf.left(14) : cpf;
}

bool TemPedidoCliente(db::Database& papel)
{
    auto rs = papel.OpenRecordset(QStringLiteral("select * from vendas where 0 = 1"));
    bool nped = false, xped = false;
    for (int i = 0; i < rs.FieldCount(); ++i) {
        const QString nome = rs.FieldName(i);
        nped = nped || nome == QLatin1String("Nped");
        xped = xped || nome == QLatin1String("Xped");
    }
    return nped && xped;
}

bool ListaCarteiraLigada()
{
    const auto linhas = settings::Lines(Var.PastaDados, QStringLiteral("FatPedChkCart.txt"));
    return linhas && !linhas->isEmpty() && linhas->last().startsWith(u'1');
}

QString RotuloVendedor(const QString& pastaVendas)
{
    const auto l = text::ReadAllLines(fs::Join(pastaVendas, QStringLiteral("idvda.ini")));
    return l && !l->isEmpty() ? vb::Trim(l->first()) : QString();
}

QStringList LinhasObservacao(const QString& rotulo, const QString& vendedor, const QString& obs)
{
    QStringList linhas{vb::Trim(rotulo) + QStringLiteral(".:") + vb::Trim(vendedor)};
    if (!obs.isEmpty())
        linhas << QStringLiteral("Obs.:") + vb::Trim(obs);
    return linhas;
}

TaxasIbpt IbptDoNcm(db::Database& dados, const QString& ncm, const QString& origem)
{
    TaxasIbpt t;
    if (rotinas::NcmSemChave(ncm))
        return t;
    auto rs = dados.OpenRecordset(QStringLiteral("select * from indibt where ncm = ? order by ncm limit 1"), {ncm});
    if (rs.Eof())
        return t;
    static const QStringList nacionais{QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("4"),
                                       QStringLiteral("5")};
    const bool nacional = nacionais.contains(origem);
    t.total = Numero(rs[nacional ? "tribnac" : "tribimp"].value());
    t.estado = Numero(rs["pestado"].value());
    t.federal = Numero(rs[nacional ? "pfederal" : "pimportado"].value());
    return t;
}

db::Recordset ProdutoPorCodigo(db::Database& dados, const QString& codigo)
{
    // A row without a code is no product's: the query finds nothing for it.
    return dados.OpenRecordset(
        QStringLiteral("select * from produtos where ? = 0 and cdbarra = ? order by cdbarra limit 1"),
        {rotinas::SemChave(codigo) ? 1 : 0, codigo});
}

double MoedaDaLinha(double valor, const QString& codigo, const QString& descricao)
{
    try {
        return saida::ValorMoeda(valor);
    } catch (const vb::Error&) {
        throw std::runtime_error(
            QStringLiteral("Valor grande demais na linha do produto %1 (%2)!").arg(codigo, descricao.trimmed()).toStdString());
    }
}

void AcrescentaLinha(db::Database& trabalho, db::Database& dados, db::Recordset& p, bool simplesNacional,
                     const OrigemLinha& o)
{
    const QString descricaoLinha = o.descricao.value_or(p["dspro"].toString());
    const double vrun = MoedaDaLinha(o.vrun, o.codigo, descricaoLinha);
    MoedaDaLinha(o.vrtl, o.codigo, descricaoLinha);
    const double pfcp = Numero(p["pfcp"].value());
    const QString origem = p["origem"].toString();
    const QString ncm = p["ncm"].toString();
    const TaxasIbpt ibpt = IbptDoNcm(dados, ncm, origem);

    auto rs = trabalho.OpenRecordset(QStringLiteral("select * from corponf where 0 = 1"));
    rs.AddNew();
    rs["pfcp"] = pfcp;
    rs["pesob"] = Numero(p["pesob"].value());
    rs["pesol"] = Numero(p["pesol"].value());
    rs["cdpro"] = o.codigo;
    rs["xNPed"] = o.xNPed;
    rs["xnitped"] = o.xnitped;
    rs["cdanp"] = p["cdanp"].value();
    rs["ufanp"] = p["ufanp"].value();
    rs["cdgtin"] = p["cdgtin"].value();
    rs["dspro"] = rotinas::TiraAcentos(o.descricao.value_or(p["dspro"].toString())).left(50);
    rs["un"] = rotinas::TiraAcentos(p["un"].toString());
    rs["origem"] = origem;
    const QVariant situacao = o.cst ? QVariant(*o.cst) : simplesNacional ? p["cfop"].value() : p["st"].value();
    rs["Cst"] = situacao;
    rs["Icms"] = o.icms                                                    ? *o.icms
                 : saida::MantemAliquotaIcms(simplesNacional, situacao.toString()) ? Numero(p["Icms"].value())
                                                                                    : 0.0;
    rs["rbc"] = o.rbc ? *o.rbc : Numero(p["rbcicms"].value());
    rs["iva"] = Numero(p["iva"].value());
    const QVariant cstPis = p["cstpis"].value();
    const bool semPisCofins = o.pisCofinsPorCst && (cstPis.isNull() || !vb::IsNumeric(cstPis));
    rs["cstpis"] = semPisCofins ? QVariant(QStringLiteral("6")) : p["cstpis"].value();
    rs["pis"] = semPisCofins ? 0.0 : Numero(p["pis"].value());
    rs["cstcf"] = semPisCofins ? QVariant(QStringLiteral("6")) : p["cstcf"].value();
    rs["cofins"] = semPisCofins ? 0.0 : Numero(p["cofins"].value());
    rs["ipi"] = Numero(p["ipi"].value());
    rs["cfop"] = o.cfop;
    rs["qtde"] = o.qtde;
    rs["vrun"] = vrun;
    const double vrtl = saida::Centavos(o.vrtl);
    rs["vrtl"] = vrtl;
    rs["vfcp"] = saida::Centavos(vrtl * pfcp / 100);
    rs["ncm"] = ncm;
    rs["cest"] = p["cest"].value();
    rs["peribt"] = o.peribt ? *o.peribt : ibpt.total;
    rs["pibtest"] = ibpt.estado;
    rs["pIbtFed"] = ibpt.federal;
    rs["pIbtMun"] = 0.0;
    rs.Update();
}

bool AplicaTabelaPreco(const QString& tabela, double tl, double vru, double& qtde, double& vrun)
{
    if (tabela == QLatin1String("0")) {
        qtde = tl;
        vrun = vru;
    } else if (tabela == QLatin1String("1")) {
        qtde = std::max(1.0, std::nearbyint(tl / 2));  // the default rounding mode: halves to even
        vrun = vru;
    } else if (tabela == QLatin1String("2")) {
        qtde = tl;
        vrun = vru / 2;
    } else {
        return false;
    }
    return true;
}

QString CstPedidoConfeccao(db::Recordset& produto, bool simplesNacional, double creditoSN)
{
    if (!simplesNacional)
        return produto["st"].toString();
    const QString csosn = produto["cfop"].toString();
    return creditoSN != 0 && csosn == QLatin1String("102") ? QStringLiteral("101") : csosn;
}

double IbptConfeccao(db::Database& dados, const QString& ncm, const QString& origem)
{
    if (rotinas::NcmSemChave(ncm))
        return 0;
    auto rs = dados.OpenRecordset(QStringLiteral("select tribnac, tribimp from indibt where ncm = ? limit 1"), {ncm});
    if (rs.Eof())
        return 0;
    return Numero(origem == QLatin1String("0") ? rs["tribnac"].value() : rs["tribimp"].value());
}

}  // namespace pedidos
