// The NF-e's rules of the operation as a whole (see regras_pedido.h): the ICMS code an item may
// carry to a recipient who pays no ICMS (508) or is registered as exempt (529), the issuer's
// municipal registration when the note carries services (530), the place of shipment of an
// export (526), the fuel group of a fuel CFOP (660), and the reference of a sale made outside the
// establishment (864), the states that take no exempt contributor in a taxed operation (805)
// and the IPI group of an import (597). Each rule takes
// the exceptions the authority publishes with it; where an exception rests on a table the
// program does not hold, the rule keeps to the cases it can tell and lets the rest pass.
#include "nfe/regras_pedido.h"

#include "invoice/vigencia_tributos.h"

#include <QDate>

namespace nfe {

// Named, not anonymous: the folder is built as one unit with the other tables.
namespace regras_nfe_operacao {

QString Valor(const xml::Node& de, const QString& caminho)
{
    return de.SelectSingleNode(caminho).text().trimmed();
}

bool Em(const QString& codigo, std::initializer_list<const char*> lista)
{
    for (const char* c : lista)
        if (codigo == QLatin1String(c))
            return true;
    return false;
}

// "item 2 (789100)", as the Produtos tab lists the items.
QString NomeItem(const xml::Node& det)
{
    return QStringLiteral("item %1 (%2)")
        .arg(det.attribute(QStringLiteral("nItem")), Valor(det, QStringLiteral("prod/cProd")));
}

// The CFOPs of the operations with fuels and lubricants (x.651 to x.667), the ones the
// authority's CFOP table marks as requiring the fuel group.
bool CfopDeCombustivel(const QString& cfop)
{
    if (cfop.size() != 4 || !QStringLiteral("1235670").contains(cfop.front()))
        return false;
    bool ok = false;
    const int resto = cfop.mid(1).toInt(&ok);
    return ok && resto >= 651 && resto <= 667;
}

QString RecusaCodigoDoDestinatario(const xml::Node& det, const QString& cst, const QString& quem, const QString& aceitos)
{
    return QStringLiteral("Erro! O %1 está com o CST %2 do ICMS, que a SEFAZ não aceita numa operação com %3 (aceita: "
                          "%4)! Corrija o CST do item na aba Produtos, ou a inscrição estadual no campo RG/IE da aba "
                          "Destinatário (e no cadastro do cliente), e salve a nota novamente.")
        .arg(NomeItem(det), cst, quem, aceitos);
}

// 508: a recipient who pays no ICMS (indIEDest 9) takes an item of CST 00, 20, 40, 41 or 60
// (10 at each state's choice, and the monophasic fuel codes, the rule being older than them).
// Exceptions: entries; emissions before July 2016; a new vehicle sold; CST 30 of a fuel derived
// from petroleum to another state; CST 50 and 51 in a return; CST 51 within the state or under
// CFOP 5123, 5922, 6123, 6922 (or 5906, 5907); CST 50 under CFOP 5949 and 6949 and the return and
// remittance CFOPs of the authority's table, which the program does not hold: only a sale (CFOP
// x.1xx) under CST 50 is refused.
QString ConfereNaoContribuinte(const xml::Node& r)
{
    const QString ide = QStringLiteral("infNFe/ide/");
    if (Valor(r, QStringLiteral("infNFe/dest/indIEDest")) != QLatin1String("9") ||
        Valor(r, ide + QStringLiteral("tpNF")) != QLatin1String("1") ||
        Valor(r, ide + QStringLiteral("dhEmi")).left(10) < QLatin1String("2016-07-01"))
        return {};
    const std::vector<xml::Node> itens = r.SelectNodes(QStringLiteral("infNFe/det"));
    for (const xml::Node& det : itens)
        if (!det.SelectSingleNode(QStringLiteral("prod/veicProd")).isNull())
            return {};
    const bool devolucao = Valor(r, ide + QStringLiteral("finNFe")) == QLatin1String("4");
    const QString idDest = Valor(r, ide + QStringLiteral("idDest"));
    for (const xml::Node& det : itens) {
        bool simples = false;
        const QString cst = regras_nfe_conferencias::SituacaoIcms(det, &simples);
        if (simples || !Em(cst, {"30", "50", "51", "70", "90"}))
            continue;
        const QString cfop = Valor(det, QStringLiteral("prod/CFOP"));
        if (cst == QLatin1String("30")) {
            const QString anp = Valor(det, QStringLiteral("prod/comb/cProdANP"));
            if (idDest == QLatin1String("2") && !anp.isEmpty() && !CombustivelNaoDerivadoDePetroleo(anp))
                continue;
        }
        if ((cst == QLatin1String("50") || cst == QLatin1String("51")) && devolucao)
            continue;
        if (cst == QLatin1String("51") &&
            (idDest == QLatin1String("1") || Em(cfop, {"5123", "5922", "6123", "6922", "5906", "5907"})))
            continue;
        if (cst == QLatin1String("50") && (cfop.size() != 4 || cfop[1] != u'1'))
            continue;
        return ComRegra(RecusaCodigoDoDestinatario(det, cst, QStringLiteral("não contribuinte do ICMS"),
                                                   QStringLiteral("00, 20, 40, 41 ou 60")),
                        508);
    }
    return {};
}

// 529: a recipient registered as exempt (indIEDest 2) takes no item of CST 50 or 51. Exceptions:
// CST 50 under the CFOPs of repair (x915, x916) and of demonstration (x912, x913; the earlier
// text's x901 too); emissions before July 2016. CST 51 within the state to a company each state
// may let pass: that one is not refused here.
QString ConfereIsento(const xml::Node& r)
{
    const QString ide = QStringLiteral("infNFe/ide/");
    if (Valor(r, QStringLiteral("infNFe/dest/indIEDest")) != QLatin1String("2") ||
        Valor(r, ide + QStringLiteral("dhEmi")).left(10) < QLatin1String("2016-07-01"))
        return {};
    const bool pessoaJuridica = !r.SelectSingleNode(QStringLiteral("infNFe/dest/CNPJ")).isNull();
    const bool interna = Valor(r, ide + QStringLiteral("idDest")) == QLatin1String("1");
    for (const xml::Node& det : r.SelectNodes(QStringLiteral("infNFe/det"))) {
        bool simples = false;
        const QString cst = regras_nfe_conferencias::SituacaoIcms(det, &simples);
        if (simples || !Em(cst, {"50", "51"}))
            continue;
        const QString cfop = Valor(det, QStringLiteral("prod/CFOP"));
        if (cst == QLatin1String("50") && cfop.size() == 4 && Em(cfop.mid(1), {"915", "916", "912", "913", "901"}))
            continue;
        if (cst == QLatin1String("51") && interna && pessoaJuridica)
            continue;
        return ComRegra(RecusaCodigoDoDestinatario(det, cst, QStringLiteral("contribuinte isento de inscrição estadual (ISENTO)"),
                                                   QStringLiteral("outro que 50 e 51")),
                        529);
    }
    return {};
}

// 805 (NT 2025.001): the states that take no contributor registered as exempt (indIEDest 2)
// in a taxed operation. Exceptions: ST highlighted (vICMSST) or retained earlier (vICMSSTRet)
// on any item; an operation whose every item is exempt, immune or not taxed (CST 40, 41; CSOSN
// 103, 300, 400); emissions before July 2016.
QString ConfereIsentoNaUf(const xml::Node& r)
{
    static const QStringList ufs = {"AM", "BA", "CE", "GO", "MG", "MS", "MT", "PA", "PE", "RN", "SE", "SP"};
    const QString uf = Valor(r, QStringLiteral("infNFe/dest/enderDest/UF")).toUpper();
    if (Valor(r, QStringLiteral("infNFe/dest/indIEDest")) != QLatin1String("2") || !ufs.contains(uf) ||
        Valor(r, QStringLiteral("infNFe/ide/dhEmi")).left(10) < QLatin1String("2016-07-01"))
        return {};
    const std::vector<xml::Node> itens = r.SelectNodes(QStringLiteral("infNFe/det"));
    for (const xml::Node& det : itens)
        for (xml::Node g = det.child(QStringLiteral("imposto")).child(QStringLiteral("ICMS")).firstElement(); !g.isNull();
             g = g.nextElement()) {
            const xml::Node st = g.child(QStringLiteral("vICMSST"));
            if ((!st.isNull() && st.text().trimmed().toDouble() > 0) || !g.child(QStringLiteral("vICMSSTRet")).isNull())
                return {};
        }
    for (const xml::Node& det : itens) {
        bool simples = false;
        const QString codigo = regras_nfe_conferencias::SituacaoIcms(det, &simples);
        if (codigo.isEmpty() || (simples ? Em(codigo, {"103", "300", "400"}) : Em(codigo, {"40", "41"})))
            continue;
        const QString cnpj = Valor(r, QStringLiteral("infNFe/dest/CNPJ"));
        const QString documento = cnpj.isEmpty() ? QStringLiteral("CPF ") + Valor(r, QStringLiteral("infNFe/dest/CPF"))
                                                 : QStringLiteral("CNPJ ") + cnpj;
        return ComRegra(QStringLiteral("Erro! O destinatário (%1) está cadastrado como contribuinte isento de inscrição "
                                       "estadual (ISENTO), e a SEFAZ de %2 não aceita contribuinte isento numa operação "
                                       "tributada (o %3 tem o %4 %5)! Informe a inscrição estadual do cliente no campo "
                                       "RG/IE da aba Destinatário e no cadastro do cliente (vazio para não contribuinte) "
                                       "e salve a nota novamente.")
                            .arg(documento, uf, NomeItem(det),
                                 simples ? QStringLiteral("CSOSN") : QStringLiteral("CST"), codigo),
                        805);
    }
    return {};
}

// 597: goods coming in from abroad (an entry under CFOP 3) carry the IPI group.
QString ConfereIpiDaImportacao(const xml::Node& r)
{
    if (Valor(r, QStringLiteral("infNFe/ide/tpNF")) != QLatin1String("0"))
        return {};
    for (const xml::Node& det : r.SelectNodes(QStringLiteral("infNFe/det"))) {
        const QString cfop = Valor(det, QStringLiteral("prod/CFOP"));
        if (!cfop.startsWith(u'3') || !det.SelectSingleNode(QStringLiteral("imposto/IPI")).isNull())
            continue;
        return ComRegra(QStringLiteral("Erro! O %1 é uma importação (CFOP %2) e não traz o grupo do IPI, que a SEFAZ "
                                       "exige na importação! Salve a nota novamente (F3) para que o grupo seja "
                                       "escrito.")
                            .arg(NomeItem(det), cfop),
                        597);
    }
    return {};
}

// PIS and COFINS end for taxable events from 01/01/2027 (EC 132/2023, ADCT art. 126, II; LC
// 214/2025): a request of a day from then carries no value of either, whatever road put it in the
// item (a row kept from an earlier day, a copied document, a code typed). An import's are the
// exception the law makes: due on the day its declaration (DI, DUIMP: dDI) was registered (Lei
// 10.865/2004, art. 4º, I), they stand on a note of a later day when that day came before the end.
QString ConferePisCofinsExtintos(const xml::Node& r)
{
    const QDate dia = QDate::fromString(Valor(r, QStringLiteral("infNFe/ide/dhEmi")).left(10), Qt::ISODate);
    if (!dia.isValid() || saida::PisCofinsEmVigor(dia))
        return {};
    auto valor = [](const xml::Node& det, const QString& caminho) {
        return Valor(det, caminho).toDouble();
    };
    for (const xml::Node& det : r.SelectNodes(QStringLiteral("infNFe/det"))) {
        const double pis = valor(det, QStringLiteral("imposto/PIS/*/vPIS"));
        const double cofins = valor(det, QStringLiteral("imposto/COFINS/*/vCOFINS"));
        if (pis == 0 && cofins == 0)
            continue;
        const QString cfop = Valor(det, QStringLiteral("prod/CFOP"));
        QDate registro;
        for (const xml::Node& di : det.SelectNodes(QStringLiteral("prod/DI"))) {
            const QDate d = QDate::fromString(Valor(di, QStringLiteral("dDI")).left(10), Qt::ISODate);
            if (d.isValid() && (!registro.isValid() || d > registro))
                registro = d;
        }
        if (saida::PisCofinsEmVigor(saida::DiaDasContribuicoes(dia, cfop, registro)))
            continue;
        auto moeda = [](double v) { return QString::number(v, 'f', 2).replace(u'.', u','); };
        const QString fim = saida::FimDePisCofins().toString(QStringLiteral("dd/MM/yyyy"));
        QString texto = QStringLiteral("Erro! O item %1 (%2 - %3) traz PIS de %4 e COFINS de %5 numa NF-e emitida em %6: "
                                       "a partir de %7 não há PIS nem COFINS (%8).")
                            .arg(det.attribute(QStringLiteral("nItem")), Valor(det, QStringLiteral("prod/cProd")),
                                 Valor(det, QStringLiteral("prod/xProd")), moeda(pis), moeda(cofins),
                                 dia.toString(QStringLiteral("dd/MM/yyyy")), fim, saida::AtoDoFimDePisCofins());
        if (cfop.startsWith(u'3'))
            texto += QStringLiteral(" Na importação elas são devidas no registro da declaração de importação (Lei "
                                    "10.865/2004, art. 4º, I), e a declaração do item %1.")
                         .arg(registro.isValid()
                                  ? QStringLiteral("foi registrada em ") + registro.toString(QStringLiteral("dd/MM/yyyy"))
                                  : QStringLiteral("não tem a data de registro"));
        return texto + QStringLiteral(" Grave o item novamente para que seja tributado na data que vale, e gere a NF-e "
                                      "de novo.");
    }
    return {};
}

}  // namespace regras_nfe_operacao

void AcrescentaRegrasOperacaoNfe(std::vector<RegraPedido>& regras)
{
    using namespace regras_nfe_operacao;
    const QString nfe = QStringLiteral("NFe");

    regras.push_back({0, nfe, ConfereNaoContribuinte});
    regras.push_back({0, nfe, ConfereIsento});
    regras.push_back({0, nfe, ConfereIsentoNaUf});
    regras.push_back({0, nfe, ConfereIpiDaImportacao});
    regras.push_back({0, nfe, ConferePisCofinsExtintos});

    // Services (ISSQN) are taxed by the municipality where the issuer is registered.
    regras.push_back({530, nfe, [](const xml::Node& r) -> QString {
                          if (!Valor(r, QStringLiteral("infNFe/emit/IM")).isEmpty())
                              return {};
                          for (const xml::Node& det : r.SelectNodes(QStringLiteral("infNFe/det")))
                              if (!det.SelectSingleNode(QStringLiteral("imposto/ISSQN")).isNull())
                                  return QStringLiteral("Erro! O %1 é um serviço (ISSQN), e a empresa não tem inscrição "
                                                        "municipal: a SEFAZ não aceita serviço sem ela! Informe o campo "
                                                        "Inscr.Municipal do cadastro da empresa e salve a nota novamente.")
                                      .arg(NomeItem(det));
                          return {};
                      }});

    // An export names where the goods leave the country; a return sent abroad does not.
    regras.push_back({526, nfe, [](const xml::Node& r) -> QString {
                          if (!r.SelectSingleNode(QStringLiteral("infNFe/exporta")).isNull() ||
                              Valor(r, QStringLiteral("infNFe/ide/finNFe")) == QLatin1String("4"))
                              return {};
                          for (const xml::Node& det : r.SelectNodes(QStringLiteral("infNFe/det"))) {
                              const QString cfop = Valor(det, QStringLiteral("prod/CFOP"));
                              if (!cfop.startsWith(u'7') || regras_nfe_valores::CfopDeDevolucao(cfop))
                                  continue;
                              return QStringLiteral("Erro! O %1 é de exportação (CFOP %2), e a nota não traz o local de "
                                                    "embarque, que a SEFAZ exige na exportação! Gere a nota novamente e "
                                                    "informe a UF DE EMBARQUE e o LOCAL DE EMBARQUE quando perguntados.")
                                  .arg(NomeItem(det), cfop);
                          }
                          return {};
                      }});

    // A fuel CFOP carries the fuel group, written from the product's ANP code.
    regras.push_back({660, nfe, [](const xml::Node& r) -> QString {
                          for (const xml::Node& det : r.SelectNodes(QStringLiteral("infNFe/det"))) {
                              const QString cfop = Valor(det, QStringLiteral("prod/CFOP"));
                              if (!CfopDeCombustivel(cfop) || !det.SelectSingleNode(QStringLiteral("prod/comb")).isNull())
                                  continue;
                              return QStringLiteral("Erro! O %1 tem CFOP de combustível (%2), mas o produto não tem o "
                                                    "código ANP, e a SEFAZ exige nesse CFOP o grupo do combustível! "
                                                    "Informe o código e a descrição ANP no cadastro de produtos (ou "
                                                    "corrija o CFOP do item) e salve a nota novamente.")
                                  .arg(NomeItem(det), cfop);
                          }
                          return {};
                      }});

    // A sale made in person outside the establishment refers to the note the goods left with.
    regras.push_back({864, nfe, [](const xml::Node& r) -> QString {
                          if (Valor(r, QStringLiteral("infNFe/ide/indPres")) != QLatin1String("5") ||
                              !r.SelectSingleNode(QStringLiteral("infNFe/ide/NFref")).isNull())
                              return {};
                          return QStringLiteral("Erro! O campo Presença está em \"5 - Presencial fora do "
                                                "estabelecimento\", e a nota não referencia a nota com que as "
                                                "mercadorias saíram, que a SEFAZ exige nessa venda! Informe-a na aba NF "
                                                "Referênciada (ou corrija o campo Presença) e salve a nota novamente.");
                      }});
}

}  // namespace nfe
