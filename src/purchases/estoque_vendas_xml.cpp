#include "purchases/estoque_vendas_xml.h"

#include "platform/clock.h"
#include "platform/vb.h"
#include "purchases/captura_entrada.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

namespace compras {

QString NomeForVendas(const QString& codigo, const QString& nome)
{
    return vb::Format(codigo, QStringLiteral("000000")) + u'|' + vb::Left(nome, 30);
}

namespace {

// An amount of the item spread over its quantity; 0 for an item without a quantity.
QString PorUnidade(double valor, double qtde, const QString& mascara)
{
    return vb::Format(qtde == 0 ? 0.0 : valor / qtde, mascara);
}

}  // namespace

QString AtualizaEstoqueXml(db::Database& tmp, const NotaVendasXml& nota)
{
    const auto linha = settings::FirstLine(Var.PastaDados, QStringLiteral("banconfe.txt"));
    if (!linha)
        return QStringLiteral("Arquivo banconfe.txt não encontrado!");
    // The table and key columns are chosen here, never taken from the file.
    const bool tabelaEstoque = linha->startsWith(QStringLiteral("NT"));
    const QString bancoEstoque = tabelaEstoque ? Var.PastaDados + QStringLiteral("dados.mdb")
                                               : settings::AsFolder(*linha) + QStringLiteral("dados.mdb");
    // The stock file is attached to the sales connection: the purchase rows and the stock are
    // committed together, so a failure or a kill between them never raises the stock without
    // the purchase (which a retry would then raise again).
    const QString sqlEstoque =
        tabelaEstoque
            ? QStringLiteral("update estoque_vendas.estoque set qtde = coalesce(qtde, 0) + ? where rowid = "
                             "(select rowid from estoque_vendas.estoque where cdpro = ? order by cdpro, rowid limit 1)")
            : QStringLiteral("update estoque_vendas.produtos set qtde = coalesce(qtde, 0) + ? where rowid = "
                             "(select rowid from estoque_vendas.produtos where cdbarra = ? order by cdbarra, rowid "
                             "limit 1)");

    const db::DatabasePtr dados = db::OpenDatabase(Var.PastaDados + QStringLiteral("dados.mdb"));
    const db::DatabasePtr vendas = db::OpenDatabase(Var.PastaDados + QStringLiteral("papel.mdb"));
    // Opened first so that a missing or foreign file is refused as any database is.
    const QString arquivoEstoque = db::OpenDatabase(bancoEstoque)->path();
    const db::Anexo anexo(*vendas, arquivoEstoque, QStringLiteral("estoque_vendas"));
    db::Transaction tv(vendas);

    const QDate hoje = clk::Date();
    const QString agora = clk::Time().toString(QStringLiteral("HH:mm:ss"));
    const QString nomefor = NomeForVendas(nota.codFornecedor, nota.nomeFornecedor);
    auto compras = vendas->OpenRecordset(QStringLiteral("select * from compras where 0 = 1"));
    auto rs = tmp.OpenRecordset(QStringLiteral("select * from nfitem order by rowid"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString cdproi = rs["cdproi"].toString();
        const double qtde = rs["qtde"].toDouble();
        QString un = QStringLiteral("UN"), produto = QStringLiteral("Sem Cadastro");
        // An item linked to no product moves no product's stock.
        const bool semProduto = rotinas::SemChave(cdproi);
        auto p = dados->OpenRecordset(
            QStringLiteral("select un, dspro from produtos where ? = 0 and cdbarra = ? order by cdbarra, rowid limit 1"),
            {semProduto ? 1 : 0, cdproi});
        if (!p.Eof()) {
            un = p["un"].toString();
            produto = p["dspro"].toString();
        }

        compras.AddNew();
        compras["dtch"] = db::DateIso(hoje);
        compras["un"] = un;
        compras["qtde"] = qtde;
        compras["it"] = QStringLiteral("NAO");
        compras["dtems"] = nota.dte;
        compras["nomefor"] = nomefor;
        compras["produto"] = produto;
        compras["ref"] = cdproi;
        compras["custun"] = rs["vrun"].value();
        compras["custl"] = rs["vrtl"].value();
        compras["Loc"] = QString();
        compras["cfop"] = rs["cfop"].value();
        compras["Icms"] = rs["icm"].value();
        compras["ipi"] = rs["ipi"].value();
        compras["Cst"] = rs["orig"].toString() + rs["Cst"].toString();
        compras["VRDESC"] = PorUnidade(rs["VRDESC"].toDouble(), qtde, QStringLiteral("#########0.0000"));
        compras["VRFRETE"] = PorUnidade(rs["VRFRETE"].toDouble(), qtde, QStringLiteral("########0.0000"));
        compras["vroutro"] = PorUnidade(rs["vroutro"].toDouble(), qtde, QStringLiteral("#######0.0000"));
        compras["serie"] = nota.serie;
        compras["modelo"] = nota.modelo;
        compras["vrst"] = rs["vrst"].value();
        compras["nrnf"] = nota.nf;
        compras.Update();

        vendas->Execute(QStringLiteral("insert into hstmovest values (?, ?, ?, ?, ?, ?, ?)"),
                        {QStringLiteral("1"), nota.nf, cdproi, db::DateIso(hoje), qtde, agora, nota.usuario});
        if (!semProduto)
            vendas->Execute(sqlEstoque, {qtde, cdproi});
    }
    rs.Close();
    tv.Commit();
    GravaXmlImport({vb::Trim(nota.codFornecedor), vb::Trim(nota.nf), vb::Trim(nota.serie), vb::Trim(nota.modelo)});
    return {};
}

}  // namespace compras
