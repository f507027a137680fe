#include "orders/vinculos_nota.h"

#include "invoice/controle_dados.h"
#include "invoice/impostos_item.h"
#include "orders/pedido_trabalho.h"
#include "platform/clock.h"
#include "platform/schema.h"
#include "platform/vb.h"

namespace vinculos {

namespace {

// The invoice's number as a condition on a column that may keep it with leading zeros.
QString MesmoNumeroVinculo(const QString& coluna)
{
    return QStringLiteral("(%1 = ? or (trim(%1) <> '' and ltrim(trim(%1), '0') = ?))").arg(coluna);
}

QString SemZerosVinculo(const QString& nfnr)
{
    QString n = nfnr.trimmed();
    while (n.startsWith(u'0'))
        n.remove(0, 1);
    return n;
}

bool TemTabelaVinculo(db::Database& dados, const QString& esquema, const QString& tabela)
{
    return dados
               .Scalar(QStringLiteral("select count(*) from %1.sqlite_master where type = 'table' and name = ? "
                                      "collate nocase")
                           .arg(esquema),
                       {tabela})
               .toInt() > 0;
}

const QString kPendentes = QStringLiteral("vinculos_pendentes");

void GaranteTabelaPendentes(db::Database& dados)
{
    const QString arquivo = QStringLiteral("dados.mdb");
    dados.EnsureSchema(QStringLiteral("select cdpro from main.vinculos_pendentes where 0 = 1"),
                       {schema::Statement(arquivo, QStringLiteral("CREATE TABLE vinculos_pendentes")),
                        schema::Statement(arquivo, QStringLiteral("CREATE UNIQUE INDEX vinculos_pendentes_nota"))});
}

struct Pendente {
    QVariant rid;
    QString serie, nfnr, cdpro;
};

QList<Pendente> LePendentes(db::Database& dados)
{
    QList<Pendente> ps;
    if (!TemTabelaVinculo(dados, QStringLiteral("main"), kPendentes))
        return ps;
    auto rs = dados.OpenRecordset(
        QStringLiteral("select rowid as rid, serie, nfnr, cdpro from main.vinculos_pendentes order by rowid"));
    for (; !rs.Eof(); rs.MoveNext())
        ps.push_back({rs["rid"].value(), rs["serie"].toString(), rs["nfnr"].toString(), rs["cdpro"].toString()});
    return ps;
}

// A release waiting, in the clerk's words: the invoice with what became of it, or the product
// whose item left it.
QString DescrevePendente(db::Database& dados, const Pendente& p)
{
    const QString nota = QStringLiteral("NF ") + p.serie.trimmed() + u'/' + p.nfnr.trimmed();
    if (!p.cdpro.trimmed().isEmpty())
        return nota + QStringLiteral(": requisições do produto ") + p.cdpro.trimmed() +
               QStringLiteral(", cujo item foi excluído da nota");
    const QString ok = dados
                           .Scalar(QStringLiteral("select upper(trim(coalesce(ok, ''))) from main.nf_dados where "
                                                  "trim(serie) = trim(?) and ") +
                                       MesmoNumeroVinculo(QStringLiteral("nfnr")) + QStringLiteral(" limit 1"),
                                   {p.serie, p.nfnr.trimmed(), SemZerosVinculo(p.nfnr)})
                           .toString();
    const QString estado = ok == QLatin1String("C")   ? QStringLiteral(" (cancelada)")
                           : ok == QLatin1String("D") ? QStringLiteral(" (denegada)")
                           : ok == QLatin1String("I") ? QStringLiteral(" (inutilizada)")
                                                      : QString();
    return nota + estado + QStringLiteral(": todas as requisições carregadas nela e o seu lançamento no livro caixa");
}

}  // namespace

VinculosDaNota::VinculosDaNota(db::Database& dados) : dados_(dados), cooperativa_(dados)
{
    if (cooperativa_.foraDeAlcance())
        GaranteTabelaPendentes(dados_);  // the caller's transaction writes what waits
    else if (cooperativa_.existe())
        LiberaPendentes();
}

void VinculosDaNota::LiberaPendentes()
{
    const QList<Pendente> ps = LePendentes(dados_);
    if (ps.isEmpty())
        return;
    try {
        db::Transaction t(dados_.shared_from_this());
        for (const Pendente& p : ps) {
            if (vb::Trim(p.cdpro).isEmpty())
                LiberaNota(p.serie, p.nfnr);
            else
                LiberaProduto(p.serie, p.nfnr, p.cdpro);
            dados_.Execute(QStringLiteral("delete from main.vinculos_pendentes where rowid = ?"), {p.rid});
        }
        t.Commit();
    } catch (const db::DbError& e) {
        // A file held by another workstation is the caller's to wait for; anything else leaves
        // the releases waiting, and the clerk is told of them, rather than stop the caller's work.
        if (e.kind() == db::ErrorKind::Locked)
            throw;
        erroPendentes_ = e.message();
    }
}

void VinculosDaNota::Aguarda(const QString& serie, const QString& nfnr, const QString& codigo)
{
    dados_.Execute(QStringLiteral("insert or ignore into main.vinculos_pendentes (serie, nfnr, cdpro, desde) values "
                                  "(?, ?, ?, ?)"),
                   {serie.trimmed(), nfnr.trimmed(), vb::Trim(codigo), db::DateTimeIso(clk::Now())});
}

int VinculosDaNota::LiberaNota(const QString& serie, const QString& nfnr)
{
    const QString n = SemZerosVinculo(nfnr);
    if (n.isEmpty())
        return 0;
    int liberados = 0;
    if (cooperativa_.foraDeAlcance())
        Aguarda(serie, nfnr, QString());
    if (cooperativa_.existe()) {
        // Every spelling of the number the requisitions were loaded under.
        QStringList numeros;
        auto rs = dados_.OpenRecordset(QStringLiteral("select distinct nf from %1 where trim(serie) = trim(?) and ")
                                               .arg(cooperativa_.tabela(QStringLiteral("reqentrproduto"))) +
                                           MesmoNumeroVinculo(QStringLiteral("nf")),
                                       {serie, nfnr.trimmed(), n});
        for (; !rs.Eof(); rs.MoveNext())
            numeros << rs["nf"].toString();
        rs.Close();
        for (const QString& nf : numeros)
            liberados += cooperativa_.LiberaNota(serie.trimmed(), nf);
        // The cash book names the invoice "serie/nfnr" as the requisition window wrote it.
        const QString livro = cooperativa_.tabela(QStringLiteral("LivroCx"));
        if (TemTabelaVinculo(dados_, livro.section(u'.', 0, 0), QStringLiteral("LivroCx")))
            for (const QString& nf : QStringList{nfnr.trimmed(), n})
                dados_.Execute(QStringLiteral("delete from %1 where nrdoc = ?").arg(livro),
                               {importacoes::NotaRequisicao{serie.trimmed(), nf, {}, {}, {}}.nrdoc()});
    }
    if (TemTabelaVinculo(dados_, QStringLiteral("main"), QStringLiteral("Nf_Pedido")))
        liberados += dados_.Execute(QStringLiteral("delete from main.Nf_Pedido where trim(serie) = trim(?) and ") +
                                        MesmoNumeroVinculo(QStringLiteral("nfnr")),
                                    {serie, nfnr.trimmed(), n});
    return liberados;
}

int VinculosDaNota::LiberaProduto(const QString& serie, const QString& nfnr, const QString& codigo)
{
    const QString n = SemZerosVinculo(nfnr);
    if (n.isEmpty() || vb::Trim(codigo).isEmpty() || (!cooperativa_.existe() && !cooperativa_.foraDeAlcance()))
        return 0;
    // Another item of the product still carries them.
    const int restantes =
        dados_
            .Scalar(QStringLiteral("select count(*) from main.nf_corpo where tipoprod = 'P' and trim(serie) = trim(?) "
                                   "and trim(cdbarra) = trim(?) and ") +
                        MesmoNumeroVinculo(QStringLiteral("nfnr")),
                    {serie, codigo, nfnr.trimmed(), n})
            .toInt();
    if (restantes > 0)
        return 0;
    if (cooperativa_.foraDeAlcance()) {
        Aguarda(serie, nfnr, codigo);
        return 0;
    }
    const QString req = cooperativa_.tabela(QStringLiteral("reqentrproduto"));
    const QString daNota = QStringLiteral("trim(serie) = trim(?) and trim(cdpro) = trim(?) and ") +
                           MesmoNumeroVinculo(QStringLiteral("nf"));
    const QVariantList chave{serie, codigo, nfnr.trimmed(), n};
    if (TemTabelaVinculo(dados_, QStringLiteral("main"), QStringLiteral("Nf_Pedido")))
        dados_.Execute(QStringLiteral("delete from main.Nf_Pedido where trim(serie) = trim(?) and ") +
                           MesmoNumeroVinculo(QStringLiteral("nfnr")) +
                           QStringLiteral(" and nrv in (select nrreq from %1 where %2)").arg(req, daNota),
                       QVariantList{serie, nfnr.trimmed(), n} + chave);
    // The invoice's amount: what is still loaded on it, before these go.
    double total = 0;
    QString nrdoc;
    {
        auto rs = dados_.OpenRecordset(QStringLiteral("select serie, nf, cdpro, qtcarreg, vrun from %1 where "
                                                      "trim(serie) = trim(?) and ")
                                               .arg(req) +
                                           MesmoNumeroVinculo(QStringLiteral("nf")),
                                       {serie, nfnr.trimmed(), n});
        for (; !rs.Eof(); rs.MoveNext()) {
            nrdoc = importacoes::NotaRequisicao{rs["serie"].toString(), rs["nf"].toString(), {}, {}, {}}.nrdoc();
            if (vb::Trim(rs["cdpro"].toString()) != vb::Trim(codigo))
                total += pedidos::Numero(rs["qtcarreg"].value()) * pedidos::Numero(rs["vrun"].value());
        }
    }
    const int liberadas = dados_.Execute(
        QStringLiteral("update %1 set carreg = 'N', serie = '', nf = '', dtnf = ?, qtcarreg = 0 where ").arg(req) + daNota,
        QVariantList{db::DateIso(clk::Date())} + chave);
    const QString livro = cooperativa_.tabela(QStringLiteral("LivroCx"));
    if (liberadas > 0 && !nrdoc.isEmpty() &&
        TemTabelaVinculo(dados_, livro.section(u'.', 0, 0), QStringLiteral("LivroCx"))) {
        total = saida::Centavos(total);
        if (total <= 0) {
            dados_.Execute(QStringLiteral("delete from %1 where nrdoc = ?").arg(livro), {nrdoc});
        } else {
            // One entry for the invoice, as the requisition window writes it: the earliest keeps
            // its due date and takes the amount.
            const QVariant primeira = dados_.Scalar(
                QStringLiteral("select rowid from %1 where nrdoc = ? order by dtv limit 1").arg(livro), {nrdoc});
            if (primeira.isValid() && !primeira.isNull()) {
                dados_.Execute(QStringLiteral("delete from %1 where nrdoc = ? and rowid <> ?").arg(livro),
                               {nrdoc, primeira});
                dados_.Execute(QStringLiteral("update %1 set vr = ? where rowid = ?").arg(livro), {total, primeira});
            }
        }
    }
    return liberadas;
}

saida::ItemExcluido ExcluiItemComVinculos(const QString& serie, const QString& nfnr, double nrItem)
{
    const db::DatabasePtr banco = saida::BancoDados();
    // Another workstation's short writes may keep a file a while: the whole deletion is tried again.
    return db::Repete(banco, [&] {
        VinculosDaNota vinculos(*banco);
        // The item deletion's own transaction nests in this one.
        saida::TransacaoItem t(saida::CadastroProdutos::Atual());
        const QString codigo = t.dados()
                                   .Scalar(QStringLiteral("select cdbarra from nf_corpo where serie = ? and nfnr = ? "
                                                          "and tipoprod = 'P' and NrItemNF = ? limit 1"),
                                           {serie, nfnr, nrItem})
                                   .toString();
        const saida::ItemExcluido r = saida::ExcluiItemProduto(serie, nfnr, nrItem);
        if (r.excluido)
            vinculos.LiberaProduto(serie, nfnr, codigo);
        t.Commit();
        return r;
    });
}

int LiberaRequisicoesSemItem(const QString& serie, const QString& nfnr, const QString& codigo)
{
    const db::DatabasePtr banco = saida::BancoDados();
    return db::Repete(banco, [&] {
        VinculosDaNota vinculos(*banco);
        db::Transaction t(banco);
        const int n = vinculos.LiberaProduto(serie, nfnr, codigo);
        t.Commit();
        return n;
    });
}

Pendencias LiberaPendentes(const db::DatabasePtr& banco)
{
    Pendencias p;
    const int antes = int(LePendentes(*banco).size());
    if (antes == 0)
        return p;
    return db::Repete(banco, [&] {
        Pendencias r;
        // Its making does what waits when the cooperative is back.
        const VinculosDaNota vinculos(*banco);
        for (const Pendente& q : LePendentes(*banco))
            r.restantes << DescrevePendente(*banco, q);
        r.liberadas = antes - int(r.restantes.size());
        r.caminho = vinculos.caminhoCooperativa();
        r.motivo = vinculos.motivoPendentes();
        return r;
    });
}

QString AvisoPendencias(const Pendencias& p)
{
    if (p.restantes.isEmpty())
        return {};
    QString texto = QStringLiteral("Atenção! O banco de dados da cooperativa (") + p.caminho +
                    QStringLiteral(") não pôde ser usado");
    if (!p.motivo.isEmpty())
        texto += QStringLiteral(": ") + p.motivo;
    texto += QStringLiteral(".\r\nO que está abaixo continua carregado nas notas, e o livro caixa da cooperativa "
                            "mantém os seus lançamentos, até que ele volte; será liberado então (ao iniciar o "
                            "programa, ao abrir a nota fiscal ou a importação de requisições):");
    for (const QString& r : p.restantes)
        texto += QStringLiteral("\r\n- ") + r;
    return texto;
}

QString LiberaPendentesEAvisa(const db::DatabasePtr& banco)
{
    try {
        return AvisoPendencias(LiberaPendentes(banco));
    } catch (const db::DbError& e) {
        Pendencias p;
        p.motivo = e.message();
        if (const auto caminho = importacoes::CaminhoCooperativa())
            p.caminho = *caminho;
        try {
            for (const Pendente& q : LePendentes(*banco))
                p.restantes << DescrevePendente(*banco, q);
        } catch (const db::DbError&) {
            p.restantes << QStringLiteral("as liberações pendentes não puderam ser lidas agora");
        }
        return AvisoPendencias(p);
    }
}

}  // namespace vinculos
