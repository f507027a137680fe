// The NF-e's rules answered by the request with the clock and the published check routines
// (see regras_pedido.h): the state registration of every party against its state's check
// digits, each country code against its own check digit, an emission older than the authority
// takes, an export item taxed, and the exit date a state may refuse, which is told as a warning.
#include "nfe/regras_pedido.h"

#include "platform/clock.h"
#include "platform/text.h"
#include "registers/tabibge.h"
#include "shell/inscricao_estadual.h"
#include "shell/rotinas.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

#include <cmath>

#include <cstring>

namespace nfe {

// Named, not anonymous: the folder is built as one unit with the other tables.
namespace regras_nfe_conferencias {

QString Valor(const xml::Node& de, const QString& caminho)
{
    return de.SelectSingleNode(caminho).text().trimmed();
}

QString DataBr(const QDateTime& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// A date-time of the request as the clock that wrote it reads it: the wall time it names,
// without its offset from UTC (the clock is the issuer's own local time).
QDateTime HoraLocal(const QString& valor)
{
    return QDateTime::fromString(valor.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// A party of the NF-e with a state registration, the path of the state it is checked against
// and the box where it is corrected.
struct InscricaoNfe {
    const char* grupo;  // the group holding the registration
    const char* tag;    // "IE", "IEST"
    const char* uf;     // the path from the root to the state the registration is of
    const char* quem;   // after "A inscrição estadual"
    const char* caixa;  // after "Corrija"
    int regra;
};

const InscricaoNfe kInscricoes[] = {
    {"infNFe/emit", "IE", "infNFe/emit/enderEmit/UF", "do emitente", "o campo Inscr.Estadual do cadastro da empresa", 209},
    {"infNFe/emit", "IEST", "infNFe/dest/enderDest/UF", "de substituto tributário do emitente",
     "o campo I.E. Subst. do cadastro da empresa", 211},
    {"infNFe/dest", "IE", "infNFe/dest/enderDest/UF", "do destinatário", "o campo RG/IE da aba Destinatário (e o cadastro do cliente)", 210},
    {"infNFe/retirada", "IE", "infNFe/retirada/UF", "do local de retirada", "a inscrição estadual do local de retirada", 971},
    {"infNFe/entrega", "IE", "infNFe/entrega/UF", "do local de entrega", "a inscrição estadual do local de entrega", 971},
    {"infNFe/transp/transporta", "IE", "infNFe/transp/transporta/UF", "do transportador",
     "o campo IE da aba Transportador/Imp (e o cadastro da transportadora)", 544},
};

QString RecusaInscricao(const QString& ie, const QString& uf, const QString& quem, const QString& caixa, const QString& motivo)
{
    return QStringLiteral("Erro! A inscrição estadual %1 (%2) não é válida para a UF %3: %4! Corrija %5 e salve a nota "
                          "novamente.")
        .arg(quem, ie, uf, motivo, caixa);
}

// A country code of the authority's table (the BACEN's), leading zeros may be left out.
struct PaisNfe {
    const char* grupo;
    const char* quem;
    const char* caixa;
    int regra;
};
const PaisNfe kPaises[] = {
    {"infNFe/emit/enderEmit", "do emitente", "o campo Cód.Pais do cadastro da empresa", 405},
    {"infNFe/dest/enderDest", "do destinatário", "o campo Cód. País da aba Destinatário (e o cadastro do cliente)", 377},
    {"infNFe/retirada", "do local de retirada", "o país do local de retirada", 970},
    {"infNFe/entrega", "do local de entrega", "o país do local de entrega", 970},
};

// The item's ICMS group: its CST or CSOSN, "" when the item has none (a service).
QString SituacaoIcms(const xml::Node& det, bool* simples)
{
    const xml::Node icms = det.child(QStringLiteral("imposto")).child(QStringLiteral("ICMS"));
    for (xml::Node g = icms.firstElement(); !g.isNull(); g = g.nextElement()) {
        if (const xml::Node csosn = g.child(QStringLiteral("CSOSN")); !csosn.isNull()) {
            *simples = true;
            return csosn.text().trimmed();
        }
        if (const xml::Node cst = g.child(QStringLiteral("CST")); !cst.isNull()) {
            *simples = false;
            return cst.text().trimmed();
        }
    }
    return {};
}

}  // namespace regras_nfe_conferencias

bool CodigoPaisValido(const QString& codigo)
{
    // The authority's table (data/paises-bacen.tsv), read once: some of its codes carry no
    // check digit of their own (0153, 0420, 3595...), and a code it replaced is no longer in it.
    static const QSet<QString> tabela = text::CodigosDaTabela(QStringLiteral(":/data/paises-bacen.tsv"));
    const QString c = codigo.trimmed();
    if (c.isEmpty() || c.size() > 4 || !rotinas::SoDigitos(c))
        return false;
    return tabela.contains(c.rightJustified(4, u'0'));
}

void AcrescentaRegrasConferenciasNfe(std::vector<RegraPedido>& regras)
{
    using namespace regras_nfe_conferencias;
    const QString nfe = QStringLiteral("NFe");

    // The state registration of every party, against the state it is of. ISENTO is the
    // schema's to take or refuse in each place.
    for (const InscricaoNfe& i : kInscricoes)
        regras.push_back({i.regra, nfe, [&i](const xml::Node& r) -> QString {
                              const xml::Node g = r.SelectSingleNode(QString::fromLatin1(i.grupo));
                              if (g.isNull())
                                  return {};
                              const QString ie = g.child(QString::fromLatin1(i.tag)).text().trimmed();
                              const QString uf = Valor(r, QString::fromLatin1(i.uf)).toUpper();
                              const QString motivo = rotinas::ConfereInscricaoEscrita(ie, uf);
                              return motivo.isEmpty() ? QString()
                                                      : RecusaInscricao(ie, uf, QString::fromUtf8(i.quem),
                                                                        QString::fromUtf8(i.caixa), motivo);
                          }});
    // A producer's note referenced, each of its state (cUF).
    regras.push_back({551, nfe, [](const xml::Node& r) -> QString {
                          int n = 0;
                          for (const xml::Node& ref : r.SelectNodes(QStringLiteral("infNFe/ide/NFref"))) {
                              ++n;
                              const xml::Node p = ref.child(QStringLiteral("refNFP"));
                              if (p.isNull())
                                  continue;
                              const QString ie = p.child(QStringLiteral("IE")).text().trimmed();
                              const QString uf = tabibge::SiglaUF(p.child(QStringLiteral("cUF")).text().trimmed());
                              if (const QString motivo = rotinas::ConfereInscricaoEscrita(ie, uf); !motivo.isEmpty())
                                  return RecusaInscricao(ie, uf, QStringLiteral("da nota de produtor referenciada (o %1º informado)").arg(n),
                                                         QStringLiteral("a IE da referência na aba NF Referênciada"), motivo);
                          }
                          return {};
                      }});

    // Each country code against the authority's table: a code typed with one digit wrong names
    // no country.
    for (const PaisNfe& p : kPaises)
        regras.push_back({p.regra, nfe, [&p](const xml::Node& r) -> QString {
                              const QString cPais = Valor(r, QString::fromLatin1(p.grupo) + QStringLiteral("/cPais"));
                              if (cPais.isEmpty() || CodigoPaisValido(cPais))
                                  return {};
                              return QStringLiteral("Erro! O código de país %1 (%2) não existe na tabela de países do "
                                                    "BACEN (o Brasil é 1058)! Corrija %3 e salve a nota novamente.")
                                  .arg(QString::fromUtf8(p.quem), cPais, QString::fromUtf8(p.caixa));
                          }});

    // An emission older than 30 days when the request leaves: the authority receives it later
    // still, and a state may only shorten the delay. A contingency note may be taken late, at
    // the state's discretion.
    regras.push_back({228, nfe, [](const xml::Node& r) -> QString {
                          const QString tpEmis = Valor(r, QStringLiteral("infNFe/ide/tpEmis"));
                          if (!tpEmis.isEmpty() && tpEmis != QLatin1String("1") && tpEmis != QLatin1String("6") &&
                              tpEmis != QLatin1String("7"))
                              return {};
                          const QDateTime emissao = HoraLocal(Valor(r, QStringLiteral("infNFe/ide/dhEmi")));
                          const QDateTime agora = clk::Now();
                          if (!emissao.isValid() || emissao.addDays(30) >= agora)
                              return {};
                          return QStringLiteral("Erro! A data de emissão da nota (%1) é de mais de 30 dias antes de agora "
                                                "(%2): a SEFAZ não aceita nota emitida há mais de 30 dias. Corrija o campo "
                                                "Emissão e salve a nota novamente (F3).")
                              .arg(DataBr(emissao), DataBr(agora));
                      }});

    // An export item is not taxed: CST 41 (or CSOSN 300), but in a return.
    regras.push_back({527, nfe, [](const xml::Node& r) -> QString {
                          if (Valor(r, QStringLiteral("infNFe/ide/finNFe")) == QLatin1String("4"))
                              return {};
                          for (const xml::Node& det : r.SelectNodes(QStringLiteral("infNFe/det"))) {
                              const xml::Node prod = det.child(QStringLiteral("prod"));
                              const QString cfop = prod.child(QStringLiteral("CFOP")).text().trimmed();
                              if (!cfop.startsWith(u'7'))
                                  continue;
                              bool simples = false;
                              const QString situacao = SituacaoIcms(det, &simples);
                              if (situacao.isEmpty() || situacao == (simples ? QLatin1String("300") : QLatin1String("41")))
                                  continue;
                              return QStringLiteral("Erro! O item %1 (%2) é de exportação (CFOP %3), mas está com o %4 %5 do "
                                                    "ICMS: a exportação não é tributada (%6)! Corrija o %4 do item na aba "
                                                    "Produtos (ou o CFOP) e salve a nota novamente.")
                                  .arg(det.attribute(QStringLiteral("nItem")), prod.child(QStringLiteral("cProd")).text().trimmed(), cfop,
                                       simples ? QStringLiteral("CSOSN") : QStringLiteral("CST"), situacao,
                                       simples ? QStringLiteral("CSOSN 300 - Imune") : QStringLiteral("CST 41 - Não tributada"));
                          }
                          return {};
                      }});

    // The share of the destination state in the interstate sale to a consumer follows the year
    // of issue: 40 % in 2016, 60 % in 2017, 80 % in 2018, all of it from 2019. A note that is
    // not a normal one (a complement, an adjustment, a return) follows the year of the note it
    // references (699's published observation): an NF-e's key or a model 1 note's AAMM.
    regras.push_back({699, nfe, [](const xml::Node& r) -> QString {
                          int ano = Valor(r, QStringLiteral("infNFe/ide/dhEmi")).left(4).toInt();
                          bool daReferencia = false;
                          if (Valor(r, QStringLiteral("infNFe/ide/finNFe")) != QLatin1String("1")) {
                              const QString chave = Valor(r, QStringLiteral("infNFe/ide/NFref/refNFe"));
                              const QString aamm = Valor(r, QStringLiteral("infNFe/ide/NFref/refNF/AAMM"));
                              bool ok = false;
                              const int referenciado = (chave.size() == 44 ? chave.mid(2, 2) : aamm.left(2)).toInt(&ok);
                              if (ok && (chave.size() == 44 || aamm.size() == 4)) {
                                  ano = 2000 + referenciado;
                                  daReferencia = true;
                              }
                          }
                          const double devida = ano <= 2015 ? -1 : ano == 2016 ? 40 : ano == 2017 ? 60 : ano == 2018 ? 80 : 100;
                          for (const xml::Node& det : r.SelectNodes(QStringLiteral("infNFe/det"))) {
                              const xml::Node p = det.child(QStringLiteral("imposto")).child(QStringLiteral("ICMSUFDest")).child(QStringLiteral("pICMSInterPart"));
                              if (p.isNull() || devida < 0 || std::abs(p.text().toDouble() - devida) < 0.005)
                                  continue;
                              return QStringLiteral("Erro! O percentual de partilha do item %1 (%2) é %3%, mas numa nota %4 "
                                                    "a UF de destino fica com %5%! Salve a nota novamente (F3) para "
                                                    "refazer a partilha.")
                                  .arg(det.attribute(QStringLiteral("nItem")),
                                       det.child(QStringLiteral("prod")).child(QStringLiteral("cProd")).text().trimmed(),
                                       QString::number(p.text().toDouble(), 'f', 2).replace(u'.', u','),
                                       (daReferencia ? QStringLiteral("que referencia uma de ") : QStringLiteral("emitida em ")) +
                                           QString::number(ano),
                                       QString::number(devida, 'f', 2).replace(u'.', u','));
                          }
                          return {};
                      }});

    // The service totals the rest of ISSQNtot carries, each against its items' ISSQN groups
    // (the ISS itself is 607's, in the sums' walk).
    static const struct {
        const char* tag;
        const char* nome;
        int regra;
    } totaisIss[] = {
        {"vDeducao", "da dedução do ISS", 364},           {"vOutro", "de outras retenções", 365},
        {"vDescIncond", "do desconto incondicionado", 366}, {"vDescCond", "do desconto condicionado", 367},
        {"vISSRet", "do ISS retido", 368},
    };
    for (const auto& t : totaisIss)
        regras.push_back({t.regra, nfe, [&t](const xml::Node& r) -> QString {
                              const QString tag = QString::fromLatin1(t.tag);
                              const xml::Node total = r.SelectSingleNode(QStringLiteral("infNFe/total/ISSQNtot/") + tag);
                              if (total.isNull())
                                  return {};
                              qint64 soma = 0;
                              for (const xml::Node& det : r.SelectNodes(QStringLiteral("infNFe/det")))
                                  soma += std::llround(det.child(QStringLiteral("imposto")).child(QStringLiteral("ISSQN")).child(tag).text().toDouble() * 100);
                              const qint64 informado = std::llround(total.text().toDouble() * 100);
                              if (informado == soma)
                                  return {};
                              auto reais = [](qint64 c) { return QString::number(double(c) / 100, 'f', 2).replace(u'.', u','); };
                              return QStringLiteral("Erro! O total %1 da nota (ISSQNtot/%2: R$ %3) difere da soma dos itens de "
                                                    "serviço (R$ %4)! Salve os serviços da nota novamente (aba Produtos) e "
                                                    "tente outra vez.")
                                  .arg(QString::fromUtf8(t.nome), tag, reais(informado), reais(soma));
                          }});
}

QString AvisoRegras(const QByteArray& xml)
{
    xml::Document doc;
    if (!doc.LoadUtf8(xml))
        return {};
    return AvisoRegras(doc.root());
}

QString AvisoRegras(const xml::Node& r)
{
    using namespace regras_nfe_conferencias;
    // Rule 504 counts 30 days from the authorisation, and each state chooses whether to apply
    // it: an exit more than 30 days after the request leaves is refused where it does.
    const QDateTime saida = HoraLocal(Valor(r, QStringLiteral("infNFe/ide/dhSaiEnt")));
    const QDateTime agora = clk::Now();
    if (saida.isValid() && saida > agora.addDays(30))
        return QStringLiteral("Atenção! A data de saída da nota (%1) é de mais de 30 dias depois de agora (%2): a SEFAZ de "
                              "algumas UF recusa essa nota (Regra 504 de validação da SEFAZ, facultativa). A nota foi "
                              "gerada; se a SEFAZ a recusar, corrija o campo Saída e salve a nota novamente (F3).")
            .arg(DataBr(saida), DataBr(agora));
    // Rule 592: a note of services alone, with no item of goods under the ICMS. The states that
    // take services on the NF-e only beside goods (or not at all) refuse it; the others take it.
    bool servico = false, mercadoria = false;
    for (const xml::Node& det : r.SelectNodes(QStringLiteral("infNFe/det"))) {
        const xml::Node imposto = det.child(QStringLiteral("imposto"));
        servico = servico || !imposto.child(QStringLiteral("ISSQN")).isNull();
        mercadoria = mercadoria || !imposto.child(QStringLiteral("ICMS")).isNull();
    }
    if (servico && !mercadoria)
        return QStringLiteral("Atenção! A nota só tem serviços, sem nenhum produto sujeito ao ICMS: a SEFAZ de algumas UF "
                              "recusa essa nota (Regra 592 de validação da SEFAZ, a critério de cada UF). A nota foi "
                              "gerada; se a SEFAZ a recusar, emita os serviços em nota fiscal de serviço da prefeitura.");
    return {};
}

}  // namespace nfe
