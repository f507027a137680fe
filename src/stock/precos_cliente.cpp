#include "stock/precos_cliente.h"

#include "platform/fs.h"
#include "platform/schema.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"

#include <optional>

namespace precocli {

db::DatabasePtr BancoTrabalho()
{
    const QString arquivo = QStringLiteral("nfetmp.mdb");
    const QString caminho = fs::Join(Var.PastaPrograma, arquivo);
    schema::CreateIfMissing(arquivo, caminho);
    auto d = db::OpenDatabase(caminho);
    d->EnsureSchema(QStringLiteral("select vrun from hstprod where 0 = 1"),
                    {schema::Statement(arquivo, QStringLiteral("CREATE TABLE hstprod")),
                     schema::Statement(arquivo, QStringLiteral("CREATE INDEX hstprod_dte"))});
    return d;
}

void Limpa(db::Database& trabalho) { trabalho.Execute(QStringLiteral("delete from hstprod")); }

int Preenche(db::Database& dados, db::Database& trabalho, const QString& cdcli, const QString& cdpro)
{
    // The customer code is a number: anything else (an empty box included) names nobody,
    // rather than reaching the query as text.
    bool numero = false;
    const qlonglong cliente = cdcli.trimmed().toLongLong(&numero);
    if (!numero)
        return 0;
    auto rs = dados.OpenRecordset(
        QStringLiteral("select nf_dados.dte, nf_dados.serie, nf_dados.nfnr, nf_corpo.cfop, nf_corpo.qtde, "
                       "nf_corpo.vru from nf_dados inner join nf_corpo on nf_corpo.nfnr = nf_dados.nfnr "
                       "and nf_corpo.serie = nf_dados.serie where nf_dados.cdcli = ? and nf_dados.ok = 'S' "
                       "and nf_corpo.cdbarra = ?"),
        {cliente, cdpro});
    int n = 0;
    db::Transaction tr(trabalho.shared_from_this());
    for (; !rs.Eof(); rs.MoveNext(), ++n)
        trabalho.Execute(QStringLiteral("insert into hstprod (dte, serie, nfnr, cfop, qtde, vrun) "
                                        "values (?, ?, ?, ?, ?, ?)"),
                         {rs["dte"].value(), rs["serie"].value(), rs["nfnr"].value(), rs["cfop"].value(),
                          rs["qtde"].value(), rs["vru"].value()});
    rs.Close();
    tr.Commit();
    return n;
}

namespace {

std::optional<Pedido>& Pendente()
{
    static std::optional<Pedido> p;
    return p;
}

}  // namespace

bool Abre(const Pedido& p)
{
    const QString nome = QStringLiteral("frmhistprod_1");
    if (!janelas::Existe(nome))
        return false;
    Pendente() = p;
    const bool aberta = janelas::Abre(nome);
    Pendente().reset();
    return aberta;
}

Pedido TomaPedido()
{
    Pedido p = Pendente().value_or(Pedido{});
    Pendente().reset();
    return p;
}

}  // namespace precocli
