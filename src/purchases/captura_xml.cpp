#include "purchases/captura_xml.h"

#include "platform/db_cursor.h"
#include "platform/schema.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <memory>
#include <optional>

namespace compras {

namespace {

const QString kBancoXml = QStringLiteral("bdtmpxml.mdb");

QVariant TextoOuNulo(bool nulo, const QString& texto)
{
    return nulo ? QVariant() : QVariant(texto);
}

}  // namespace

db::DatabasePtr AbreBancoXml()
{
    const QString caminho = Var.PastaPrograma + kBancoXml;
    schema::CreateIfMissing(kBancoXml, caminho);
    return db::OpenDatabase(caminho);
}

void LimpaCaptura(db::Database& tmp)
{
    db::Transaction tr(tmp.shared_from_this());
    tmp.Execute(QStringLiteral("delete from nfdados"));
    tmp.Execute(QStringLiteral("delete from nfitem"));
    tr.Commit();
}

bool CapturaEmAndamento(db::Database& tmp)
{
    return tmp.Scalar(QStringLiteral("select exists (select 1 from nfdados) and "
                                     "exists (select 1 from nfitem)"))
               .toInt() != 0;
}

DonoCaptura DonoDaCaptura(db::Database& tmp)
{
    auto rs = tmp.OpenRecordset(QStringLiteral("select count(*) as n, total(coalesce(Chave, '') <> '0') as alheios "
                                               "from nfdados"));
    if (rs["n"].toInt() == 0)
        return DonoCaptura::Nenhum;
    // One header that is not the import's makes the capture the entry's: the import writes
    // the same key on every header.
    return rs["alheios"].toDouble() > 0 ? DonoCaptura::Entrada : DonoCaptura::Importacao;
}

void GravaCabecalho(db::Database& tmp, const CabecalhoXml& c, const QString& arquivo)
{
    const QVariant data = c.data.isValid() ? QVariant(db::DateIso(c.data)) : QVariant();
    tmp.Execute(QStringLiteral("insert into nfdados (nf, serie, dte, Chave, NMArq) "
                               "values (?, ?, ?, ?, ?)"),
                {c.numero, c.serie, data, c.chave, arquivo});
}

int GravaItens(db::Database& tmp, const QList<ItemXml>& itens, const AndamentoLeitura& andamento)
{
    constexpr qint64 kPassoGravaItens = 250;
    const qint64 total = itens.size();
    qint64 gravados = 0;
    static const QString sql = QStringLiteral(
        "insert into nfitem (cditem, cdproi, dsproi, cdpro, cean, dspro, ncm, cfop, un, qtde, "
        "vrun, vrtl, VRFRETE, VRDESC, vroutro, VRSEG, orig, Cst, bcicms, icm, bcicmst, vricms, "
        "iva, vrst, cstipi, ipi, vripi, cstpis, pis, vrpis, cstcf, pcf, vrcf, picmsst, bcstret, pst, "
        "vicmssubst, vicmsstret, rbcicms) values "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    db::Transaction tr(tmp.shared_from_this());
    for (const ItemXml& i : itens) {
        tmp.Execute(sql, {i.cditem, i.cdproi, TextoOuNulo(i.dsproiNulo, QString()), i.cdpro,
                          i.cean, i.dspro, i.ncm, i.cfop, i.un, i.qtde, i.vrun, i.vrtl,
                          i.frete, i.desconto, i.outros, i.seguro, i.orig, i.cst, i.bcicms,
                          i.icm, i.bcicmst, i.vricms, i.iva, i.vrst, i.cstipi, i.ipi, i.vripi,
                          i.cstpis, i.pis, i.vrpis, i.cstcf, i.pcf, i.vrcf, i.picmsst, i.bcstret, i.pst,
                          i.vicmssubst, i.vicmsstret, i.rbcicms});
        if (andamento && ++gravados % kPassoGravaItens == 0)
            andamento(gravados, total);
    }
    tr.Commit();
    if (andamento)
        andamento(total, total);
    return int(itens.size());
}

BuscaProduto BuscaNoCadastro(const db::DatabasePtr& dados, LeitorItens leitor)
{
    const bool captura = leitor == LeitorItens::LeItensV2 || leitor == LeitorItens::LeItensV3;
    const QString ordem = captura ? QStringLiteral(" order by cdgtin, rowid limit 1")
                                  : QStringLiteral(" order by cdbarra, rowid limit 1");
    // A note of thousands of items looks up as many products: each column's query is prepared
    // once for all of them.
    struct Consultas {
        std::optional<db::Cursor> porGtin, porCodigo;
    };
    auto consultas = std::make_shared<Consultas>();
    return [dados, ordem, consultas](bool porGtin, const QString& valor) -> std::optional<ProdutoDoCadastro> {
        // An item without a GTIN or a code is no product's, least of all the first without one.
        if (rotinas::SemChave(valor))
            return std::nullopt;
        std::optional<db::Cursor>& c = porGtin ? consultas->porGtin : consultas->porCodigo;
        if (c)
            c->Rebind({valor});
        else
            c = db::OpenCursor(*dados,
                               QStringLiteral("select cdbarra, venda from produtos where ") +
                                   (porGtin ? QStringLiteral("cdgtin") : QStringLiteral("cdbarra")) +
                                   QStringLiteral(" = ?") + ordem,
                               {valor});
        if (!c->Next())
            return std::nullopt;
        ProdutoDoCadastro p{c->toString(0), c->toDouble(1)};
        // Read to its end, the statement lets go of the file between two items.
        c->Next();
        return p;
    };
}

int CapturaItens(LeitorItens leitor, const NotaXml& nota, const QString& crt,
                 const db::DatabasePtr& dados, db::Database& tmp, const AndamentoCaptura& andamento)
{
    const auto etapa = [&andamento](const QString& nome) -> AndamentoLeitura {
        if (!andamento)
            return {};
        return [andamento, nome](qint64 feitos, qint64 total) { andamento(nome, feitos, total); };
    };
    const QList<ItemXml> itens =
        LeItens(leitor, nota, crt, BuscaNoCadastro(dados, leitor), etapa(QStringLiteral("Lendo os itens do XML")));
    return GravaItens(tmp, itens, etapa(QStringLiteral("Gravando os itens")));
}

}  // namespace compras
