#include "invoice/totais_nota.h"

#include "platform/db.h"

#include "platform/vb.h"
#include "shell/rotinas.h"

#include <algorithm>
#include <cmath>

namespace totais {

QString Moeda(double v) { return vb::Format(QVariant(v), QStringLiteral("Currency")); }

namespace {

// An item's amount as the NF-e writes it: each item's value in cents enters the sums, so a
// total is the sum of the item values the request carries.
double C(double v) { return vb::RoundHalfUp(v, 2); }
QString Numero(double v) { return vb::CStr(QVariant(v)); }
// A box just written, read back as the display rounded it.
double Volta(const QString& texto) { return vb::IsNumeric(texto) ? vb::CDbl(texto) : 0.0; }

bool Presente(const QVariant& v) { return v.isValid() && !v.isNull(); }
double Num(const QVariant& v)
{
    if (!Presente(v))
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d;
    return vb::IsNumeric(v) ? vb::CDbl(v) : 0.0;
}

}  // namespace

QString FraseCreditoSimples(const QString& msg2, const QString& numeral, double credito,
                            double aliquota)
{
    return vb::Trim(msg2) + numeral +
           QStringLiteral(" - PERMITE O APROVEITAMENTO DO CREDITO DE ICMS NO VALOR DE ") +
           Moeda(credito) + QStringLiteral(" ,CORRESPONDENTE A ALIQUOTA DE ") + Numero(aliquota) +
           QStringLiteral("% NOS TERMOS DO ART.23 DA LC 123.;");
}

Resultado CalculaTotais(const std::vector<LinhaProduto>& produtos,
                        const std::vector<LinhaServico>& servicos, const Entradas& e)
{
    Resultado r;
    r.aliqCreditoSN = e.aliqCreditoSN;
    r.valorFaturar = e.valorFaturar;
    r.text5 = e.text5;
    r.text6 = e.text6;
    r.text7 = e.text7;

    // The next item number follows every product row, also when the run stops at a GTIN:
    // the next item must never take a number a row already has.
    double prox = 1;
    for (const LinhaProduto& p : produtos)
        prox = Presente(p.nrItem) ? Num(p.nrItem) + 1 : 1;
    r.proxNrItem = prox;

    double desc = 0, out = 0, qtde = 0, vrt = 0, bc = 0, icms = 0, bcst = 0, st = 0, ipi = 0;
    double fcpSt = 0;
    double pis = 0, cofins = 0, cred = 0, frete = 0, seg = 0, foraTotal = 0, naoVenda = 0;
    double pesoB = 0;
    bool importacao = false;
    float pesoL = 0;
    bool itensComPeso = false;
    double aliq = e.aliqCreditoSN;
    int itens = 0;

    for (const LinhaProduto& p : produtos) {
        const QString gtin = vb::Trim(p.cdgtin);
        if (!gtin.isEmpty()) {
            if (gtin == QStringLiteral("SEM GTIN")) {
                ++r.avisosSemGtin;
            } else {
                QString copia = p.cdgtin;
                if (!rotinas::ValidaGtin(copia)) {
                    r.completo = false;
                    r.dsproGtinInvalido = p.dspro;
                    return r;
                }
            }
        }
        desc += C(p.vrdesc);
        ++itens;
        out += C(p.vrout);
        qtde += p.qtde;
        vrt += C(p.vrt);
        bc += C(p.bcicms);
        icms += C(p.vricms);
        bcst += C(p.bcicmsst);
        st += C(p.vricmsst);
        fcpSt += C(p.vfcpst);
        ipi += C(p.vripi);
        pis += C(p.pis);
        cofins += C(p.cofins);
        cred += p.vrcred;
        frete += C(p.vrfrete);
        seg += C(p.vrseg);
        if (p.icmSN > 0)
            aliq = p.icmSN;
        if (vb::Left(p.cf, 1) == QStringLiteral("0"))
            foraTotal += C(p.vrt);
        if (vb::Trim(p.cfop).startsWith(QLatin1Char('3')))
            importacao = true;
        if (vb::Left(p.vda, 1) == QStringLiteral("0"))
            naoVenda += p.vrt;
        if (Presente(p.pesob) && Num(p.pesob) != 0) {
            pesoB += Num(p.pesob) * p.qtde;
            itensComPeso = true;
        }
        if (Presente(p.pesol) && Num(p.pesol) != 0) {
            pesoL += float(Num(p.pesol) * p.qtde);
            itensComPeso = true;
        }
    }

    r.litemprod = Numero(itens);
    r.lqtdeprod = Numero(qtde);
    r.vrtlprod = Moeda(vrt);
    r.bcicms = Moeda(bc);
    r.vricms = Moeda(icms);
    r.bcicmsst = Moeda(bcst);
    r.vricmsst = Moeda(st);
    r.vripi = Moeda(ipi);

    double srv = 0, iss = 0;
    for (const LinhaServico& s : servicos) {
        srv += C(s.vrt);
        iss += C(s.vriss);
        desc += C(s.vrdesc);
        if (vb::Left(s.vda, 1) == QStringLiteral("0"))
            naoVenda += s.vrt;
    }

    r.outrasdesp = Moeda(out);
    r.vrdesc = Moeda(desc);
    r.vrtlsrv = Moeda(srv);
    r.vrtlsrvf = r.vrtlsrv;
    r.vriss = Moeda(iss);
    r.vpis = Moeda(pis);
    r.vcofins = Moeda(cofins);
    r.vrseg = Moeda(seg);
    r.vrf = Moeda(frete);

    // The invoice total is the authority's rule over the item values the request carries.
    // An import (goods entering from abroad, CFOP 3), which that rule leaves alone, also
    // carries its ICMS, as the system has always added it, and its import tax.
    const double G = Volta(r.vrtlprod), S = Volta(r.vrtlsrv), I = Volta(r.vricms);
    // The FCP on the ST goes into the total with the ST, as the authority adds vFCPST to vNF.
    const double P = Volta(r.vripi), T = Volta(r.vricmsst) + C(fcpSt), O = Volta(r.outrasdesp);
    const double D = Volta(r.vrdesc);
    r.vrtlprodf = Moeda(G + S - foraTotal);
    if (vb::Trim(e.ufcli) == QStringLiteral("EX") && importacao)
        r.vrnf = Moeda(S + seg + G + P + T + O + frete + I + C(e.impostoImportacao) - (D + foraTotal));
    else
        r.vrnf = Moeda(S + P + seg + G + T + O + frete - (D + foraTotal));

    const vb::Currency faturar = vb::CCur(r.vrnf) - vb::Currency::fromDouble(naoVenda);
    r.valorFaturar = faturar.toDouble();
    r.vrfatura = faturar.toString();

    const bool simples = rotinas::SimplesNacional(e.form);
    r.aliqCreditoSN = aliq;
    if (cred > 0) {
        r.valorCreditoSN = vb::Currency::fromDouble(cred).toDouble();
        if (simples) {
            r.text5 = kOptanteSimples;
            r.text6 = FraseCreditoSimples(e.msg2, QStringLiteral("II"), r.valorCreditoSN, aliq);
        }
    } else {
        if (simples) {
            r.text5 = kOptanteSimples;
            if (I <= 0)
                r.text6 = kNaoGeraCredito;
        }
        r.valorCreditoSN = 0;
        r.text7.clear();
    }

    r.escrevePesos = !e.abaTransporte;
    // Items without weights leave the weights typed on the transport tab as they are; items that
    // carry some give both sums, so that a typed gross weight never stands beside a summed net one.
    if (itensComPeso) {
        r.pb = Numero(pesoB);
        // The net weight is kept in single precision: seven significant digits.
        r.pl = Numero(QString::number(double(pesoL), 'g', 7).toDouble());
    }
    return r;
}

bool LimiteDeItensAtingido(int produtos, int servicos, const QString& limite)
{
    return vb::IsNumeric(limite) && double(produtos) + servicos >= vb::CDbl(limite);
}

std::vector<double> Rateia(double amount, const std::vector<double>& weights)
{
    // A share is counted in cents of 64 bits: an amount or weight beyond what any amount field
    // holds (or no number at all) would wrap them round.
    const auto foraDoLimite = [](double v) { return !std::isfinite(v) || std::fabs(v) >= vb::kLimiteDigitado; };
    if (foraDoLimite(amount) || std::any_of(weights.begin(), weights.end(), foraDoLimite))
        throw vb::Overflow();
    std::vector<double> out(weights.size(), 0.0);
    double total = 0;
    for (double w : weights)
        if (w > 0)
            total += w;
    qint64 centavos = std::llround(vb::RoundHalfUp(amount, 2) * 100);
    if (total <= 0 || centavos == 0)
        return out;
    // A negative amount (a credit) is spread as its size and handed back negative.
    const int sinal = centavos < 0 ? -1 : 1;
    centavos *= sinal;

    // Largest remainder: every row takes the whole cents of its exact share, and the cents
    // left over go one by one to the rows whose share lost most to that cut. Rounding each
    // share instead piles the half cents up on equal rows and leaves the last row to pay
    // them back, below zero.
    struct Resto {
        size_t linha;
        qint64 milionesimos;  // of a cent: two equal shares compare equal despite the binary noise
    };
    std::vector<qint64> partes(weights.size(), 0);
    std::vector<Resto> restos;
    qint64 dados = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] <= 0)
            continue;
        const double exata = double(centavos) * weights[i] / total;
        const double inteira = std::floor(exata + 1e-9);
        partes[i] = qint64(inteira);
        dados += partes[i];
        restos.push_back({i, std::llround(std::max(0.0, exata - inteira) * 1e6)});
    }
    // Equal remainders: the earlier row takes the cent.
    std::stable_sort(restos.begin(), restos.end(),
                     [](const Resto& a, const Resto& b) { return a.milionesimos > b.milionesimos; });
    for (qint64 sobra = centavos - dados, k = 0; sobra > 0; --sobra, ++k)
        ++partes[restos[size_t(k) % restos.size()].linha];
    for (size_t i = 0; i < weights.size(); ++i)
        out[i] = double(sinal * partes[i]) / 100;
    return out;
}

double ImpostoImportacao(db::Database& banco, const QString& serie, const QString& nfnr)
{
    auto rs = banco.OpenRecordset(
        QStringLiteral("select sum(i.vrimp) from nf_corpo c join nf_importacao i on i.Serie = c.serie and "
                       "i.NfNr = c.nfnr and lower(trim(i.CdPro)) = lower(trim(c.cdbarra)) and i.IdPro = c.NrItemNF "
                       "where c.serie = ? and c.nfnr = ? and c.tipoprod = 'P' group by c.rowid"),
        {serie, nfnr});
    double total = 0;
    for (; !rs.Eof(); rs.MoveNext())
        total += C(rs[0].toDouble());
    return total;
}

QString SqlValorNaNota(const QString& corpo, const QString& dados)
{
    const QString c = corpo + QLatin1Char('.');
    auto v = [&](const char* coluna) { return QStringLiteral("coalesce(%1%2, 0)").arg(c, QLatin1String(coluna)); };
    const QString importacao = QStringLiteral(
        "trim(%2.uf) = 'EX' and exists (select 1 from nf_corpo imp_vnf where imp_vnf.serie = %1serie"
        " and imp_vnf.nfnr = %1nfnr and substr(trim(imp_vnf.cfop), 1, 1) = '3')").arg(c, dados);
    const QString impostoImportacao = QStringLiteral(
        "case when upper(%1tipoprod) = 'P' then (select total(i_vnf.vrimp) from nf_importacao i_vnf"
        " where i_vnf.Serie = %1serie and i_vnf.NfNr = %1nfnr and lower(trim(i_vnf.CdPro)) = lower(trim(%1cdbarra))"
        " and i_vnf.IdPro = %1NrItemNF) else 0 end").arg(c);
    return QStringLiteral("(case when upper(%1tipoprod) = 'S' or substr(coalesce(%1cf, ''), 1, 1) <> '0' then ")
               .arg(c) +
           v("vrt") + QStringLiteral(" else 0 end + ") + v("vricmsst") + u'+' + v("vfcpst") + u'+' + v("vripi") + u'+' +
           v("vrfrete") + u'+' + v("vrseg") + u'+' + v("vrout") + u'-' + v("vrdesc") +
           QStringLiteral(" + case when ") + importacao + QStringLiteral(" then ") + v("vricms") + u'+' +
           impostoImportacao + QStringLiteral(" else 0 end)");
}

namespace {

// The invoice row's number as the header save stores it (no leading zeros), and as typed.
QVariantList NumerosDaLinha(const QString& nfnr)
{
    const QString t = vb::Trim(nfnr);
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return {t, ok ? QString::number(n) : t};
}

// The totals of the stored items; the GTIN is the window's to judge, so it never stops them here.
Resultado CalculaDoBanco(db::Database& banco, const QString& serie, const QString& nfnr, const Entradas& e)
{
    std::vector<LinhaProduto> produtos;
    std::vector<LinhaServico> servicos;
    auto rs = banco.OpenRecordset(QStringLiteral("select * from nf_corpo where serie = ? and nfnr = ? "
                                                 "and upper(tipoprod) in ('P', 'S') order by NrItemNF"),
                                  {vb::Trim(serie), vb::Trim(nfnr)});
    for (; !rs.Eof(); rs.MoveNext()) {
        if (vb::UCase(rs["tipoprod"].toString()) == QStringLiteral("S")) {
            servicos.push_back(LeServico(rs));
        } else {
            LinhaProduto p = LeProduto(rs);
            p.cdgtin.clear();
            produtos.push_back(p);
        }
    }
    return CalculaTotais(produtos, servicos, e);
}

}  // namespace

PesosItens PesosDosItens(db::Database& banco, const QString& serie, const QString& nfnr)
{
    const Resultado r = CalculaDoBanco(banco, serie, nfnr, {});
    return {Volta(r.pb), Volta(r.pl)};
}

double PesoGravado(const QVariant& v)
{
    QString t = vb::Trim(v.toString());
    if (t.contains(u','))
        t = t.remove(u'.').replace(u',', u'.');
    bool ok = false;
    const double p = t.toDouble(&ok);
    return ok && std::isfinite(p) ? p : 0.0;
}

bool PesoSegueItens(double peso, double somaAntes)
{
    // Kept with three decimals: a weight within half a gram of the sum is that sum.
    return peso == 0 || std::fabs(peso - somaAntes) < 0.0005;
}

NaturezaItens NaturezaDosItens(db::Database& banco, const QString& serie, const QString& nfnr)
{
    NaturezaItens n;
    QStringList naturezas;
    auto c = banco.OpenRecordset(
        QStringLiteral("select distinct cfop from nf_corpo where nfnr = ? and serie = ? order by cfop"),
        {vb::Trim(nfnr), vb::Trim(serie)});
    for (; !c.Eof(); c.MoveNext()) {
        const QString cfop = vb::Trim(c["cfop"].toString());
        if (cfop.isEmpty())
            continue;
        n.cfops << cfop;
        auto r = banco.OpenRecordset(QStringLiteral("select natop, tipo from cfops where cfop = ?"), {cfop});
        if (!r.Eof()) {
            naturezas << vb::Trim(r["natop"].toString());
            if (n.tipop.isEmpty())
                n.tipop = r["tipo"].toString().left(1);
        }
    }
    n.natop = naturezas.join(QLatin1Char('/'));
    return n;
}

namespace {

void GravaLinha(db::Database& banco, const QString& serie, const QString& nfnr, const PesosItens& antes,
                bool natureza)
{
    const QVariantList numeros = NumerosDaLinha(nfnr);
    auto linha = banco.OpenRecordset(QStringLiteral("select rowid as r, uf, pb, pl from nf_dados where serie = ? and "
                                                    "nfnr in (?, ?) order by rowid limit 1"),
                                     {vb::Trim(serie), numeros[0], numeros[1]});
    if (linha.Eof())
        return;
    const qint64 rowid = linha["r"].toLongLong();
    Entradas e;
    e.ufcli = linha["uf"].toString();
    if (vb::UCase(vb::Trim(e.ufcli)) == QStringLiteral("EX"))
        e.impostoImportacao = ImpostoImportacao(banco, vb::Trim(serie), vb::Trim(nfnr));
    const bool brutoSegue = PesoSegueItens(PesoGravado(linha["pb"].value()), antes.pb);
    const bool liquidoSegue = PesoSegueItens(PesoGravado(linha["pl"].value()), antes.pl);
    linha.Close();

    const Resultado r = CalculaDoBanco(banco, serie, nfnr, e);
    QStringList colunas;
    QVariantList valores;
    auto poe = [&](const char* coluna, const QVariant& valor) {
        colunas << QString::fromLatin1(coluna) + QStringLiteral(" = ?");
        valores << valor;
    };
    poe("bcicms", Volta(r.bcicms));
    poe("vricms", Volta(r.vricms));
    poe("bcicmsst", Volta(r.bcicmsst));
    poe("vricmsst", Volta(r.vricmsst));
    poe("vripi", Volta(r.vripi));
    poe("vpis", Volta(r.vpis));
    poe("vcofins", Volta(r.vcofins));
    poe("vriss", Volta(r.vriss));
    poe("outrasdesp", Volta(r.outrasdesp));
    poe("vrnf", Volta(r.vrnf));
    poe("vrtlsrv", Volta(r.vrtlsrv));
    // The goods alone, as the request's vProd: the services are kept apart in vrtlsrv.
    poe("vrtlprod", vb::RoundHalfUp(Volta(r.vrtlprodf) - Volta(r.vrtlsrv), 2));
    poe("VRFRETE", Volta(r.vrf));
    poe("VRSEG", Volta(r.vrseg));
    poe("VRDESC", Volta(r.vrdesc));
    // With three decimals and a point, as the window stores them.
    if (brutoSegue)
        poe("pb", QString::number(Volta(r.pb), 'f', 3));
    if (liquidoSegue)
        poe("pl", QString::number(Volta(r.pl), 'f', 3));
    if (natureza) {
        const NaturezaItens n = NaturezaDosItens(banco, serie, nfnr);
        if (!n.natop.isEmpty())
            poe("natop", n.natop);
        poe("cfop1", n.cfops.value(0));
        poe("cfop2", n.cfops.value(1));
        poe("tipop", n.tipop);
    }
    valores << rowid;
    banco.Execute(QStringLiteral("update nf_dados set ") + colunas.join(QStringLiteral(", ")) +
                      QStringLiteral(" where rowid = ?"),
                  valores);
}

}  // namespace

void GravaTotaisNota(db::Database& banco, const QString& serie, const QString& nfnr, const PesosItens& antes)
{
    GravaLinha(banco, serie, nfnr, antes, true);
}

void GravaTotaisNota(db::Database& banco, const QString& serie, const QString& nfnr)
{
    GravaLinha(banco, serie, nfnr, PesosDosItens(banco, serie, nfnr), false);
}

// The columns of an nf_corpo row that the totals read.
LinhaProduto LeProduto(db::Recordset& rs)
{
    LinhaProduto p;
    p.cdgtin = rs["cdgtin"].toString();
    p.dspro = rs["dspro"].toString();
    p.qtde = rs["qtde"].toDouble();
    p.vrt = rs["vrt"].toDouble();
    p.vrdesc = rs["VRDESC"].toDouble();
    p.vrout = rs["VROUT"].toDouble();
    p.vrfrete = rs["VRFRETE"].toDouble();
    p.vrseg = rs["VRSEG"].toDouble();
    p.bcicms = rs["bcicms"].toDouble();
    p.vricms = rs["vricms"].toDouble();
    p.bcicmsst = rs["bcicmsst"].toDouble();
    p.vricmsst = rs["vricmsst"].toDouble();
    p.vfcpst = rs["vfcpst"].toDouble();
    p.vripi = rs["vripi"].toDouble();
    p.pis = rs["pis"].toDouble();
    p.cofins = rs["cofins"].toDouble();
    p.vrcred = rs["vrcred"].toDouble();
    p.icmSN = rs["icmSN"].toDouble();
    p.cf = rs["cf"].toString();
    p.vda = rs["vda"].toString();
    p.cfop = rs["cfop"].toString();
    p.tipoprod = rs["tipoprod"].toString();
    p.nrItem = rs["NrItemNF"].value();
    p.pesob = rs["pesob"].value();
    p.pesol = rs["pesol"].value();
    return p;
}

LinhaServico LeServico(db::Recordset& rs)
{
    LinhaServico s;
    s.qtde = rs["qtde"].toDouble();
    s.vrt = rs["vrt"].toDouble();
    s.vriss = rs["vriss"].toDouble();
    s.vrdesc = rs["VRDESC"].toDouble();
    s.vda = rs["vda"].toString();
    return s;
}

}  // namespace totais
