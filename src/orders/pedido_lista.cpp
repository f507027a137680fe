#include "orders/pedido_lista.h"

#include "invoice/impostos_item.h"
#include "invoice/regras_nota.h"
#include "orders/pedido_trabalho.h"
#include "orders/regras_cfop.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"

#include <algorithm>

namespace pedidos {

namespace {

struct CampoLista {
    const char* cabecalho;
    int largura;
    bool direita;
};

// Ref, Descricao, Vr Un, ICMS, RBC, IVA, PIS, COFINS, IPI, CSOSN, CFOP, NCM/SH, Qtde, Vr Tl.
constexpr CampoLista kCamposLista[] = {{"Ref", 4, false},   {"Descricao", 35, false}, {"Vr Un", 8, true},
                                       {"ICMS", 2, false},  {"RBC", 5, false},        {"IVA", 5, false},
                                       {"PIS", 5, false},   {"COFINS", 5, false},     {"IPI", 2, false},
                                       {"CSOSN", 3, false}, {"CFOP", 4, false},       {"NCM/SH", 8, false},
                                       {"Qtde", 4, false},  {"Vr Tl", 12, true}};

// The heading keeps every title at the left of its field.
QString JuntaCamposLista(const QStringList& textos, bool cabecalho = false)
{
    QStringList campos;
    for (int i = 0; i < textos.size(); ++i) {
        const CampoLista& c = kCamposLista[i];
        campos << (c.direita && !cabecalho ? textos[i].rightJustified(c.largura) : textos[i].leftJustified(c.largura));
    }
    return campos.join(u'|');
}

QString NumeroLista(double v) { return vb::CStr(QVariant(v)); }
QString MoedaLista(double v) { return vb::Format(QVariant(v), QStringLiteral("Currency")); }

// A rate of the product: 0 when Null or when the line carries none (sem).
double TaxaProdutoLista(db::Recordset& p, const char* coluna, bool sem)
{
    return sem ? 0.0 : Numero(p[coluna].value());
}

// A column of the product as text, the default when Null.
QString TextoProdutoLista(db::Recordset& p, const char* coluna, const QString& padrao)
{
    const QVariant v = p[coluna].value();
    return v.isNull() ? padrao : v.toString();
}

bool Vazio(const QVariant& v) { return !v.isValid() || v.isNull(); }

}  // namespace

QString CabecalhoLista()
{
    QStringList textos;
    for (const CampoLista& c : kCamposLista)
        textos << QString::fromLatin1(c.cabecalho).left(c.largura);
    return JuntaCamposLista(textos, true);
}

QString TextoLinhaLista(const LinhaPedidoLista& l)
{
    return JuntaCamposLista({l.ref, l.descricao.left(35), MoedaLista(l.vrun), NumeroLista(l.icms),
                             NumeroLista(l.rbc), NumeroLista(l.iva), NumeroLista(l.pis), NumeroLista(l.cofins),
                             NumeroLista(l.ipi), l.csosn, l.cfop, l.ncm, NumeroLista(l.qtde), MoedaLista(l.vrtl)});
}

QStringList LinhasClienteLista(const ClientePedidoLista& c)
{
    return {QStringLiteral("Cliente.:") + c.nome + QStringLiteral(" Cpf/Cnpj.:") + c.documento +
                QStringLiteral(" RG/IE.:") + c.rg,
            QStringLiteral("Endereço.:") + c.rua + QStringLiteral(" ") + c.numero + QStringLiteral(" Bairro.:") +
                c.bairro,
            QStringLiteral("CEP.:") + c.cep + QStringLiteral(" Cidade.:") + c.cidade + QStringLiteral("/") + c.uf};
}

CargaPedidoLista CarregaPedidoLista(db::Database& papel, db::Database& dados, const QString& pedido,
                                    const QString& cfop, const QString& ufEmite, bool simplesNacional)
{
    CargaPedidoLista r;
    const QString nrv = NumeroPedido(pedido);
    auto para = [&r](const QString& mensagem, int icone) {
        r.mensagem = mensagem;
        r.icone = icone;
        return r;
    };

    // The client of the order's first line, as the sales system keeps it.
    ClientePedidoLista& c = r.cliente;
    auto primeira = papel.OpenRecordset(QStringLiteral("select codcli from vendas where nrv = ? limit 1"), {nrv});
    if (!primeira.Eof()) {
        const QVariant codcli = primeira["codcli"].value();
        auto cli = papel.OpenRecordset(QStringLiteral("select * from clientes where codcli = ? limit 1"),
                                       {Vazio(codcli) ? QVariant() : codcli});
        if (!Vazio(codcli) && !cli.Eof()) {
            c.documento = cli["cpf"].toString();
            c.rg = cli["RG"].toString();
            c.nome = cli["nomecli"].toString();
            c.rua = cli["rua"].toString();
            c.bairro = cli["bairro"].toString();
            c.cep = cli["cep"].toString();
            c.cidade = cli["cidade"].toString();
            c.uf = cli["uf"].toString();
        } else {
            const QString nt = QStringLiteral("NT");
            c = {nt, nt, nt, nt, nt, nt, nt, nt, nt};
        }
    }
    primeira.Close();
    c.documento = DocumentoVendas(c.documento);

    // The CFOP typed: an outgoing sale of the client's side of the state line.
    const QString chaves = ChavesCfop(dados, cfop);
    if (chaves == QLatin1String("N"))
        return para(QStringLiteral("CFOP NÃO CADASTRADO!!!!"), dlg::vbInformation);
    r.movimenta = Chave(chaves, kMovimenta);
    r.tipomov = Chave(chaves, kTipo);
    r.calc = saida::CalculoDoCfop(dados, cfop);
    if (Chave(chaves, kTipo) != QLatin1String("0") || Chave(chaves, kVenda) != QLatin1String("1"))
        return para(QStringLiteral("CFOP INFORMADO NÃO E DE VENDA!!!!"), dlg::vbCritical);
    const bool mesmoEstado = ufEmite == vb::Trim(c.uf);
    if (mesmoEstado && Chave(chaves, kEstado) != QLatin1String("0"))
        return para(QStringLiteral("CFOP INFORMADO E PARA VENDA FORA DO ESTADO!!!!"), dlg::vbExclamation);
    if (!mesmoEstado && Chave(chaves, kEstado) != QLatin1String("1"))
        return para(QStringLiteral("CFOP INFOMADO E PARA VENDA DENTRO DO ESTADO!!!"), dlg::vbExclamation);
    r.mostraCliente = true;

    // By the digits, whatever mask either system keeps; an order without a document is no
    // customer's.
    const QString digitos = rotinas::DigitosDocumento(c.documento);
    auto local = dados.OpenRecordset(
        QStringLiteral("select cdcli from clientes where tipo = 'C' and ? <> '' and digitos(cpf) = ? "
                       "order by cpf, cdcli limit 1"),
        {digitos, digitos});
    if (local.Eof()) {
        r.codigoCliente = QStringLiteral("0");
        return para(QStringLiteral("Cliente não encontrado!"), dlg::vbExclamation);
    }
    r.codigoCliente = local["cdcli"].toString();
    local.Close();

    // The ICMS rate of the client's state: the interstate rate from the issuer's state to a
    // client elsewhere (the lines are billed as origin 0), the state's own internal rate, when
    // the table has one, inside it (the interstate column holds the rates from SP, whatever the
    // issuer's state).
    std::optional<double> icmsEstado;
    if (!simplesNacional && !mesmoEstado) {
        icmsEstado = saida::AliquotaInterestadual(ufEmite, c.uf, QStringLiteral("0"));
    } else if (!simplesNacional) {
        auto uf = dados.OpenRecordset(
            QStringLiteral("select IcmsIE from Icms_Partilha where uf = ? and IcmsIE > 0 limit 1"), {vb::Trim(c.uf)});
        if (!uf.Eof())
            icmsEstado = Numero(uf["IcmsIE"].value());
    }

    auto refs = papel.OpenRecordset(QStringLiteral("select distinct ref from vendas where nrv = ?"), {nrv});
    for (; !refs.Eof(); refs.MoveNext()) {
        LinhaPedidoLista l;
        l.ref = refs["ref"].toString();
        bool contou = false;
        auto linhas = papel.OpenRecordset(
            QStringLiteral("select codpro, qtde, vru from vendas where nrv = ? and ref is ? order by rowid"),
            {nrv, refs["ref"].value()});
        for (; !linhas.Eof(); linhas.MoveNext()) {
            if (linhas["codpro"].toString().left(3) == QLatin1String("XXX"))
                continue;
            if (Vazio(linhas["qtde"].value()) || Vazio(linhas["vru"].value())) {
                // A line without quantity or price would bill the product wrong: nothing is loaded.
                r.linhas.clear();
                r.pecas = r.total = 0;
                return para(QStringLiteral("Linha do pedido sem quantidade ou valor unitário!\rRef.: ") + l.ref,
                            dlg::vbCritical);
            }
            contou = true;
            l.vrun = saida::Centavos(Numero(linhas["vru"].value()));
            l.qtde += Numero(linhas["qtde"].value());
        }
        if (!contou)
            continue;
        l.vrtl = saida::Centavos(l.qtde * l.vrun);
        l.cfop = cfop;
        auto p = ProdutoPorCodigo(dados, l.ref);
        if (!p.Eof()) {
            l.descricao = p["dspro"].toString();
            l.csosn = simplesNacional ? TextoProdutoLista(p, "cfop", QStringLiteral("102"))
                                      : TextoProdutoLista(p, "st", QStringLiteral("00"));
            // A Simples Nacional line under a CSOSN with ST keeps the rate, reduction and margin
            // its ST is computed with.
            const bool semIcms = !saida::MantemAliquotaIcms(simplesNacional, vb::Trim(l.csosn.left(3)));
            // Inside the state its law's rate for the goods, where it sets one apart.
            l.icms = semIcms || Vazio(p["Icms"].value()) ? 0.0
                     : !icmsEstado                       ? Numero(p["Icms"].value())
                     : mesmoEstado ? saida::AliquotaInternaDestino(*icmsEstado, c.uf, p["ncm"].toString())
                                   : *icmsEstado;
            l.rbc = TaxaProdutoLista(p, "rbcicms", semIcms);
            l.iva = TaxaProdutoLista(p, "iva", semIcms);
            l.pis = TaxaProdutoLista(p, "pis", simplesNacional);
            l.cofins = TaxaProdutoLista(p, "cofins", simplesNacional);
            l.ipi = TaxaProdutoLista(p, "ipi", simplesNacional);
            l.ncm = TextoProdutoLista(p, "ncm", QStringLiteral("00"));
        }
        r.linhas << l;
        r.pecas += l.qtde;
        r.total += l.vrtl;
    }
    return r;
}

double QuantidadeFaturadaLista(const QString& tipo, double qtde)
{
    if (tipo == QLatin1String("2") && qtde > 1)
        return std::max(1.0, vb::Int(qtde / 2));
    return qtde;
}

QList<LinhaFatura> LinhasFaturaLista(db::Database& dados, const QList<LinhaPedidoLista>& linhas, const QString& tipo)
{
    QList<LinhaFatura> fatura;
    for (const LinhaPedidoLista& l : linhas) {
        LinhaFatura f;
        f.cdpro = l.ref;
        f.dspro = rotinas::TiraAcentos(l.descricao);
        f.un = QStringLiteral("PC");
        f.ncm = l.ncm;
        f.origem = QStringLiteral("0");
        f.cst = vb::Trim(l.csosn.left(3));
        f.cfop = l.cfop;
        f.cstpis = l.pis != 0 ? QStringLiteral("1") : QStringLiteral("6");
        f.cstcf = l.cofins != 0 ? QStringLiteral("1") : QStringLiteral("6");
        f.icms = l.icms;
        f.rbc = l.rbc;
        f.iva = l.iva;
        f.ipi = l.ipi;
        f.pis = l.pis;
        f.cofins = l.cofins;
        f.qtde = QuantidadeFaturadaLista(tipo, l.qtde);
        f.vrun = l.vrun;
        f.vrtl = f.qtde * f.vrun;
        // Another product's rate would be wrong for this one: an NCM not in the table has none.
        auto ibpt = dados.OpenRecordset(
            QStringLiteral("select tribnac, pestado, pfederal, pmun from indibt where ? = 0 and ncm = ? "
                           "order by ncm limit 1"),
            {rotinas::NcmSemChave(l.ncm) ? 1 : 0, l.ncm});
        if (!ibpt.Eof()) {
            f.peribt = saida::Centavos(Numero(ibpt["tribnac"].value()));
            f.pibtest = Numero(ibpt["pestado"].value());
            f.pIbtFed = Numero(ibpt["pfederal"].value());
            f.pIbtMun = Numero(ibpt["pmun"].value());
        }
        fatura << f;
    }
    return fatura;
}

}  // namespace pedidos
