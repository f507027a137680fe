#include "purchases/importa_xml.h"

#include "platform/vb.h"
#include "purchases/captura_xml.h"
#include "registers/produtos.h"
#include "shell/rotinas.h"

#include <memory>

namespace compras {

VersaoLayout DetectaVersaoXml(const NotaXml& nota)
{
    const arvore::No ide = nota.info().e("infNFe") ? nota.info().filho("ide") : arvore::No();
    // The first of the two dates met decides.
    for (arvore::No c = ide.primeiro(); c; c = c.proximo()) {
        if (c.e("dEmi"))
            return {QStringLiteral("2.00"), QStringLiteral("2")};
        if (c.e("dhEmi"))
            return {QStringLiteral("3.10"), QStringLiteral("3")};
    }
    return {QStringLiteral("CFe"), QStringLiteral("0")};
}

CapturaProdutos CapturaProdutosXml(const NotaXml& nota, const QString& arquivo,
                                   const db::DatabasePtr& dados, db::Database& tmp,
                                   const QDate& hoje, const AndamentoCaptura& andamento)
{
    CapturaProdutos r;
    r.layout = DetectaVersaoXml(nota);
    const bool v2 = r.layout.codigo == u"2";
    r.cabecalho = v2 ? LeCabecalhoV2(nota) : LeCabecalhoV3(nota);
    if (r.layout.codigo == u"0" && r.cabecalho.numero.isEmpty())
        r.cabecalho.numero = nota.info().filho("ide").filho("nCFe").texto().trimmed().left(10);

    CabecalhoXml gravado = r.cabecalho;
    gravado.chave = QStringLiteral("0");
    if (v2) {
        if (!NumeroXml(gravado.serie))
            gravado.serie = QStringLiteral("0");
        if (!gravado.data.isValid())
            gravado.data = hoje;
    } else {
        gravado.serie = QStringLiteral("0");
        gravado.data = hoje;
    }
    r.dataGravada = gravado.data;

    db::Transaction tr(tmp.shared_from_this());
    GravaCabecalho(tmp, gravado, arquivo);
    r.itens = CapturaItens(v2 ? LeitorItens::LeItensXml : LeitorItens::LeItensXmlV3, nota, QString(),
                           dados, tmp, andamento);
    tr.Commit();
    return r;
}

std::optional<QString> OpcaoPisCofins(const QString& texto)
{
    const QString codigo = texto.left(2);
    if (!rotinas::SoDigitos(codigo, 2))
        return std::nullopt;
    return codigo;
}

QString CodigoDoItem(const QString& cean, const QString& cdpro)
{
    const QString gtin = cean.trimmed();
    if (rotinas::SoDigitos(gtin))
        return gtin;
    return cdpro.trimmed().left(13).trimmed();
}

namespace {

constexpr int kItensPorLote = 200;

QString TextoNumero(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? vb::Format(v) : QStringLiteral("0");
}

// The situation the item reader proposed, as the product's CSOSN: taxed, substitution or
// any other (exempt, not taxed...).
QString CsosnDaSituacao(const QString& cst)
{
    if (cst == u"00")
        return QStringLiteral("102");
    if (cst == u"60")
        return QStringLiteral("500");
    return QStringLiteral("400");
}

}  // namespace

CadastroProdutos CadastraProdutos(const db::DatabasePtr& dados, db::Database& tmp,
                                  const QString& opcaoPis, const QDate& hoje,
                                  const std::function<void(int, int, DestinoItem)>& aCada)
{
    CadastroProdutos r;
    if (DonoDaCaptura(tmp) == DonoCaptura::Entrada) {
        r.capturaAlheia = true;
        return r;
    }
    const bool copiaPis = opcaoPis == u"01";
    db::Recordset itens = tmp.OpenRecordset(QStringLiteral("select * from nfitem order by rowid"));
    const int total = itens.RecordCount();
    int feitos = 0;
    // The items leave the list in batches: one write of the scratch file per item would cost
    // more than the products themselves. A batch cut short by a failure stays in the list,
    // and registering it again finds its products.
    auto lote = std::make_unique<db::Transaction>(tmp.shared_from_this());
    for (; !itens.Eof(); itens.MoveNext()) {
        if (feitos > 0 && feitos % kItensPorLote == 0) {
            lote->Commit();
            lote = std::make_unique<db::Transaction>(tmp.shared_from_this());
        }
        const QString codigo = CodigoDoItem(itens["cean"].toString(), itens["cdpro"].toString());
        DestinoItem destino = DestinoItem::SemCodigo;
        if (rotinas::SemChave(codigo)) {
            ++r.semCodigo;
        } else if (!rotinas::NcmCompleto(itens["ncm"].toString())) {
            ++r.ncmIncompleto;
        } else {
            db::Transaction tr(dados);
            if (dados->Scalar(QStringLiteral("select 1 from produtos where cdbarra = ? limit 1"), {codigo})
                    .isValid()) {
                destino = DestinoItem::JaExistia;
                ++r.existentes;
            } else {
                const QString cst = itens["Cst"].toString();
                const QString ncm = itens["ncm"].toString();
                const bool nacional = itens["orig"].toString() == u"0";
                db::Recordset ibpt = dados->OpenRecordset(
                    QStringLiteral("select ncm, tribnac, tribimp from indibt where ncm = ?"), {ncm.trimmed()});
                const QString peribt = produtos::PercentualIbpt(ibpt, ncm.trimmed(), nacional);

                produtos::CamposProduto c;
                c.cdbarra = codigo;
                c.cdgtin = itens["cean"].toString();
                if (!produtos::GtinRecusado(c.cdgtin).isEmpty()) {
                    r.gtinInvalido << c.cdgtin.trimmed();
                    c.cdgtin.clear();
                }
                c.dspro = itens["dspro"].toString().trimmed().left(40).trimmed().toUpper();
                c.un = itens["un"].toString().trimmed().left(3).trimmed().toUpper();
                c.ncm = ncm;
                c.origem = itens["orig"].toString();
                c.st = cst;
                c.csosn = CsosnDaSituacao(cst);
                c.icms = cst == u"00" ? TextoNumero(itens["icm"].value()) : QStringLiteral("0");
                c.peribt = peribt.isEmpty() ? QStringLiteral("22") : peribt;
                c.venda = TextoNumero(itens["vrun"].value());
                c.cstpis = copiaPis ? itens["cstpis"].toString() : opcaoPis;
                c.cstcofins = copiaPis ? itens["cstcf"].toString() : opcaoPis;
                c.pis = copiaPis ? TextoNumero(itens["pis"].value()) : QStringLiteral("0");
                c.cofins = copiaPis ? TextoNumero(itens["pcf"].value()) : QStringLiteral("0");
                c.qtde = c.custo = c.rbc = c.iva = c.ipi = c.genero = QStringLiteral("0");
                c.margem = QStringLiteral("30");
                produtos::GravaProduto(dados, c, hoje);
                destino = DestinoItem::Cadastrado;
                ++r.cadastrados;
            }
            tr.Commit();
            itens.Delete();
        }
        if (aCada)
            aCada(++feitos, total, destino);
        else
            ++feitos;
    }
    lote->Commit();
    return r;
}

}  // namespace compras
