#include "purchases/captura_entrada.h"

#include "invoice/controle_dados.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "purchases/captura_xml.h"
#include "purchases/entrada_nota.h"
#include "registers/tabibge.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <algorithm>

namespace compras {

EmitenteXml LeEmitenteXml(const NotaXml& nota)
{
    EmitenteXml e;
    QString documento;
    const arvore::No emitente = nota.info().filho("emit");
    for (arvore::No v = emitente.primeiro(); v; v = v.proximo()) {
        if (v.e("CRT"))
            e.crt = v.texto().trimmed();
        // A person who issues NF-e (a rural producer) is identified by the CPF.
        if (v.e("CNPJ") || v.e("CPF"))
            documento = v.texto().trimmed();
        if (v.e("xNome"))
            e.nome = v.texto().trimmed().left(40);
    }
    // Only the bare digits are checked: an 18-character text ending in "CPF" is no document
    // of a file.
    if (rotinas::FormaCnpj(documento) || rotinas::SoDigitos(documento, 11))
        e.documento = rotinas::ValidarCpfCnpj(documento).formatado;
    return e;
}

QString DocumentoDaLinha(const QString& linhaFornecedor)
{
    const qsizetype fim = linhaFornecedor.indexOf(QStringLiteral(" Cidade.:"));
    return vb::Trim(fim < 0 ? linhaFornecedor : linhaFornecedor.left(fim));
}

QString ConfereCabecalho(const QString& documentoEntrada, const QString& serieEntrada,
                         const QString& nfEntrada, const QString& documentoXml,
                         const QString& serieXml, const QString& nfXml)
{
    // By the document's characters: the register keeps a CNPJ bare, an earlier release kept it
    // masked, and the file's emitter comes masked.
    const QString doXml = rotinas::DigitosDocumento(documentoXml);
    if (doXml.isEmpty() || rotinas::DigitosDocumento(documentoEntrada) != doXml)
        return QStringLiteral("--- ERRO --- Emitente da NF-e diverge do informado no cabeçalho!");
    if (vb::Trim(serieEntrada) != vb::Trim(serieXml) || vb::Trim(nfEntrada) != vb::Trim(nfXml))
        return QStringLiteral("--- ERRO --- Serie, Numero da NF-e diverge do informado no cabeçalho!");
    return {};
}

QDate DataEmissaoCapturada(db::Database& tmp)
{
    return QDate::fromString(
        tmp.Scalar(QStringLiteral("select dte from nfdados order by rowid limit 1")).toString().left(10), Qt::ISODate);
}

QString PerguntaDataEmissao(const QDate& dataXml, const QDate& dataEntrada)
{
    if (!dataXml.isValid() || dataXml == dataEntrada)
        return {};
    const QString formato = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("--- ATENÇÃO --- Data de emissão da NF-e (") + dataXml.toString(formato) +
           QStringLiteral(") diverge da informada no cabeçalho (") + dataEntrada.toString(formato) +
           QStringLiteral(")!\r\nLançar os itens com a data de emissão da NF-e?");
}

QString CnpjDaChave(const QString& chave)
{
    const QString cnpj = chave.trimmed().mid(6, 14);
    if (!rotinas::FormaCnpj(cnpj))
        return {};
    return rotinas::ValidarCpfCnpj(cnpj).formatado;
}

std::optional<QString> FornecedorDoDocumento(db::Database& dados, const QString& documento)
{
    // By the digits: the supplier registered as printed on the invoice, the XML bare. An
    // issuer without a document is no supplier's.
    const QString digitos = rotinas::DigitosDocumento(documento);
    if (digitos.isEmpty())
        return std::nullopt;
    auto rs = dados.OpenRecordset(QStringLiteral("select cdcli from clientes where tipo = 'F' and digitos(cpf) = ? "
                                                 "order by cpf, rowid limit 1"),
                                  {digitos});
    if (rs.Eof())
        return std::nullopt;
    return rs["cdcli"].toString();
}

void LigaItensPorGtin(db::Database& tmp, const db::DatabasePtr& dados, const AndamentoLeitura& andamento)
{
    constexpr qint64 kPassoLigaGtin = 250;
    const BuscaProduto busca = BuscaNoCadastro(dados, LeitorItens::LeItensV3);
    db::Transaction tr(tmp.shared_from_this());
    const qint64 total = andamento ? tmp.Scalar(QStringLiteral("select count(*) from nfitem")).toLongLong() : 0;
    qint64 vistos = 0;
    auto rs = tmp.OpenRecordset(QStringLiteral("select rowid as rid, cean from nfitem order by rowid"));
    for (; !rs.Eof(); rs.MoveNext()) {
        if (andamento && ++vistos % kPassoLigaGtin == 0)
            andamento(vistos, total);
        const QString gtin = vb::Trim(rs["cean"].toString());
        if (gtin.isEmpty())
            continue;
        if (const auto produto = busca(true, gtin))
            tmp.Execute(QStringLiteral("update nfitem set cdproi = ? where rowid = ?"),
                        {produto->cdbarra, rs["rid"].value()});
    }
    tr.Commit();
    if (andamento)
        andamento(total, total);
}

TotaisXml CalculaTotaisXml(db::Database& tmp)
{
    TotaisXml t;
    auto rs = tmp.OpenRecordset(QStringLiteral(
        "select total(bcicms) as bcicms, total(vricms) as vricms, total(bcicmst) as bcicmst, "
        "total(vrst) as vrst, total(vripi) as vripi, total(vrtl) as vrtl, total(VRFRETE) as frete, "
        "total(VRSEG) as seguro, total(vroutro) as outros, total(VRDESC) as desconto from nfitem"));
    t.bcicms = rs["bcicms"].toDouble();
    t.vricms = rs["vricms"].toDouble();
    t.bcicmst = rs["bcicmst"].toDouble();
    t.vrst = rs["vrst"].toDouble();
    t.vripi = rs["vripi"].toDouble();
    t.vrprod = rs["vrtl"].toDouble();
    t.frete = rs["frete"].toDouble();
    t.seguro = rs["seguro"].toDouble();
    t.outros = rs["outros"].toDouble();
    t.desconto = rs["desconto"].toDouble();
    t.vrnf = t.vripi + t.vrprod + t.frete + t.seguro + t.outros + t.vrst - t.desconto;
    tmp.Execute(QStringLiteral("update nfdados set BcIcm = ?, VrIcm = ?, bcicmst = ?, vricmst = ?, vripi = ?, "
                               "VRFRETE = ?, VRSEG = ?, vroutro = ?, VRDESC = ?, vrprod = ?, vrnf = ? "
                               "where rowid = (select min(rowid) from nfdados)"),
                {t.bcicms, t.vricms, t.bcicmst, t.vrst, t.vripi, t.frete, t.seguro, t.outros, t.desconto,
                 t.vrprod, t.vrnf});
    return t;
}

SituacaoProduto SituacaoDoItem(const QString& cst)
{
    static const QStringList isentas = {"40", "41"};
    static const QStringList substituicao = {"30", "60", "70", "201", "202", "203", "500"};
    if (isentas.contains(cst))
        return {QStringLiteral("40"), QStringLiteral("400")};
    if (substituicao.contains(cst))
        return {QStringLiteral("60"), QStringLiteral("500")};
    // Taxed situations, and every other one, as a taxed product.
    return {QStringLiteral("00"), QStringLiteral("102")};
}

ProdutoProposto ProdutoDoItem(const ItemCapturado& item, const QString& crtEmpresa)
{
    ProdutoProposto p;
    // An item without a GTIN is registered under the supplier's own code.
    const QString gtin = vb::Trim(item.cean);
    const bool semGtin = gtin.isEmpty() || gtin == u"rib/";
    p.cdbarra = semGtin ? item.cdpro : item.cean;
    p.cdgtin = semGtin ? QString() : item.cean;
    // A supplier's GTIN the authority would refuse stays the product's code, never its GTIN:
    // the invoice still goes in, and the clerk is told.
    if (!semGtin && !rotinas::GtinAceito(gtin)) {
        p.gtinInvalido = gtin;
        p.cdgtin.clear();
    }
    p.dspro = item.dspro.toUpper();
    p.un = item.un.toUpper();
    bool ok = false;
    const int origem = vb::Trim(item.orig).toInt(&ok);
    p.origem = ok ? origem : -1;
    const SituacaoProduto s = SituacaoDoItem(item.cst);
    p.st = s.st;
    p.csosn = s.csosn;
    p.iva = p.ipi = p.rbc = p.pfcp = QStringLiteral("0");
    p.ncm = item.ncm;
    p.custo = vb::Format(item.vrun, QStringLiteral("######0.00##"));
    p.margem = QStringLiteral("100");
    const bool regimeNormal = vb::Trim(crtEmpresa) == u"3";
    p.icms = regimeNormal ? vb::CStr(item.icm) : QStringLiteral("0");
    p.cstpis = p.cstcofins = regimeNormal ? QStringLiteral("1") : QStringLiteral("99");
    p.pis = regimeNormal ? vb::CStr(0.65) : QStringLiteral("0");
    p.cofins = regimeNormal ? QStringLiteral("3") : QStringLiteral("0");
    return p;
}

QString CfopEntradaCapturada(const QString& ufFornecedor, const QString& ufEmpresa, const QString& cstIcms)
{
    const QString de = vb::Trim(ufFornecedor).toUpper(), para = vb::Trim(ufEmpresa).toUpper();
    // Both states known and apart: an interstate purchase; otherwise one within the state.
    const QString origem = !de.isEmpty() && !para.isEmpty() && de != para ? QStringLiteral("2") : QStringLiteral("1");
    // Goods the supplier sold under tax substitution (its ICMS situation or Simples code).
    static const QStringList comSt = {"10", "30", "60", "70", "201", "202", "203", "500"};
    QString cst = vb::Trim(cstIcms);
    if (cst.size() == 3 && cst.startsWith(u'0'))
        cst = cst.mid(1);  // origin and situation together
    return origem + (comSt.contains(cst) ? QStringLiteral("403") : QStringLiteral("102"));
}

std::optional<saida::StRetido> StRetidoDoItem(const StDoItemXml& i)
{
    if (i.bcst > 0 && i.vst > 0) {
        saida::StRetido r;
        r.base = i.bcst;
        r.valor = i.vst;
        // The ST is the rate on its base less the supplier's own ICMS (LC 87/96 art. 8º § 5º):
        // where the file gives no ST rate, its amounts do; where it gives no own ICMS (a Simples
        // supplier's group carries none), the rate does.
        r.aliquota = i.picmsst > 0 ? i.picmsst : vb::RoundHalfUp((i.vst + i.vicms) / i.bcst * 100, 4);
        r.icmsSubstituto =
            i.vicms > 0 ? i.vicms : std::max(0.0, saida::Centavos(i.bcst * r.aliquota / 100 - i.vst));
        return r;
    }
    if (i.bcstret > 0) {
        saida::StRetido r;
        r.base = i.bcstret;
        r.aliquota = i.pst;
        r.icmsSubstituto = i.vicmssubst;
        r.valor = i.vicmsstret;
        return r;
    }
    return std::nullopt;
}

namespace {

// The supplier's state of a captured item: the state code its access key begins with, else the
// supplier register's state; "" when neither tells.
QString UfFornecedorCaptura(const QString& chaveItem, const QString& ufCadastro)
{
    const QString chave = vb::Trim(chaveItem);
    if (chave.size() == 44) {
        const QString uf = tabibge::SiglaUF(chave.left(2));
        if (!uf.isEmpty())
            return uf;
    }
    return vb::Trim(ufCadastro).toUpper();
}

}  // namespace

LancamentoXml LancaCapturaNaEntrada(db::Database& tmp, const NotaEntrada& nota, bool aceitaNotaComItens)
{
    LancamentoXml r;
    const db::DatabasePtr dados = saida::BancoDados();
    // The items, their products and the invoice's rows are read inside the transaction that
    // writes, so another workstation's posting of the same invoice cannot slip between them.
    db::Transaction tr(dados);

    struct Linha {
        QString cdproi, dspro, un;
        QVariant cdpro, icm, ipi;
        double qtde = 0, vrun = 0;
        QString cfop;
        std::optional<saida::StRetido> st;
        ItemEntrada::IcmsDeclarado icms;
        QString chave;
    };
    // The entry's CFOP follows the supplier's state and the company's, and whether the goods
    // came under tax substitution.
    const QString ufEmpresa = dados->Scalar(QStringLiteral("select uf from empresa order by rowid limit 1")).toString();
    const QString ufCadastro =
        vb::IsNumeric(nota.codigoFornecedor)
            ? dados->Scalar(QStringLiteral("select uf from clientes where cdcli = ? order by rowid limit 1"),
                            {qlonglong(vb::CDbl(nota.codigoFornecedor))})
                  .toString()
            : QString();
    const QString chaveArquivo = tmp.Scalar(QStringLiteral("select Chave from nfdados order by rowid limit 1")).toString();
    QList<Linha> linhas;
    auto rs = tmp.OpenRecordset(QStringLiteral("select cdproi, icm, ipi, qtde, vrun, Cst, chave, bcicmst, picmsst, "
                                               "vricms, vrst, bcstret, pst, vicmssubst, vicmsstret, bcicms, rbcicms "
                                               "from nfitem "
                                               "order by rowid"));
    for (; !rs.Eof(); rs.MoveNext()) {
        Linha l;
        l.cdproi = rs["cdproi"].toString();
        auto p = dados->OpenRecordset(QStringLiteral("select cdpro, dspro, un from produtos where cdbarra = ? "
                                                     "order by cdbarra, rowid limit 1"),
                                      {l.cdproi});
        if (rotinas::SemChave(l.cdproi) || p.Eof()) {
            r.resultado = LancamentoXml::ItemSemProduto;
            return r;
        }
        l.cdpro = p["cdpro"].value();
        l.dspro = p["dspro"].toString();
        l.un = p["un"].toString();
        r.ultimoProduto = l.dspro + u'|' + l.un;
        l.icm = rs["icm"].value();
        l.ipi = rs["ipi"].value();
        l.qtde = rs["qtde"].toDouble();
        l.vrun = rs["vrun"].toDouble();
        const QString chave = vb::Trim(rs["chave"].toString()).isEmpty() ? chaveArquivo : rs["chave"].toString();
        l.cfop = CfopEntradaCapturada(UfFornecedorCaptura(chave, ufCadastro), ufEmpresa, rs["Cst"].toString());
        StDoItemXml st;
        st.bcst = rs["bcicmst"].toDouble();
        st.picmsst = rs["picmsst"].toDouble();
        st.vicms = rs["vricms"].toDouble();
        st.vst = rs["vrst"].toDouble();
        st.bcstret = rs["bcstret"].toDouble();
        st.pst = rs["pst"].toDouble();
        st.vicmssubst = rs["vicmssubst"].toDouble();
        st.vicmsstret = rs["vicmsstret"].toDouble();
        l.st = StRetidoDoItem(st);
        // The own ICMS as the supplier declared it, its base with whatever reduction, freight or
        // expenses it took in: what a return of the goods takes its share of.
        l.icms.base = rs["bcicms"].toDouble();
        l.icms.valor = rs["vricms"].toDouble();
        l.icms.reducao = rs["rbcicms"].toDouble();
        l.chave = vb::Trim(chave);
        linhas.append(l);
    }
    rs.Close();

    if (!aceitaNotaComItens && !linhas.isEmpty()) {
        const auto c = CondicaoNota(nota.codigoFornecedor, nota.nrnf.left(10), nota.serie);
        if (dados->Scalar(QStringLiteral("select exists (select 1 from entrada where ") + c.sql + u')', c.params)
                .toInt() != 0) {
            r.resultado = LancamentoXml::NotaComItens;
            return r;
        }
    }

    for (const Linha& l : linhas) {
        ItemEntrada item;
        item.cfop = item.cfopro = item.cfopnf = l.cfop;
        item.cdfor = vb::IsNumeric(nota.codigoFornecedor) ? qlonglong(vb::CDbl(nota.codigoFornecedor)) : 0;
        item.nmfor = nota.nomeFornecedor;
        item.nrnf = nota.nrnf.left(10);
        item.serie = nota.serie;
        item.dte = item.dts = nota.dte;
        item.dtl = nota.dtl;
        // The product's internal code, as the entry grid shows it.
        item.cdpro = l.cdpro;
        item.cdbarra = l.cdproi;
        item.dspro = l.dspro.left(40);
        item.un = l.un.left(2);
        item.icms = l.icm;
        item.ipi = l.ipi;
        item.qtde = l.qtde;
        item.vru = l.vrun;
        item.vrt = l.qtde * l.vrun;
        item.movimenta = QStringLiteral("1 - Sim");
        item.cdcli = 0;
        item.custoSempre = true;
        item.st = l.st;
        item.icmsDeclarado = l.icms;
        item.chave = l.chave.size() == 44 ? l.chave : QString();
        GravaItemEntrada(item);
        ++r.itens;
    }
    tr.Commit();
    return r;
}

bool GravaXmlImport(const QStringList& linhas)
{
    return text::WriteAllLines(Var.PastaPrograma + QStringLiteral("xmlimport.txt"), linhas, true);
}

bool GravaXmlImportCancelado()
{
    const QString canc = QStringLiteral("Canc");
    return GravaXmlImport({canc, canc, canc, canc});
}

}  // namespace compras
