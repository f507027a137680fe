// The NF-e's values the authority checks against its own tables and against one another (see
// regras_pedido.h): the dates of emission and exit, each item's CFOP against the note's
// direction and purpose, the GS1 prefix of each GTIN, the NCM against the program's NCM table,
// the municipality and country of each address against the IBGE list and the address's state;
// an event's identifier, author and date against the key it names; and the number voiding's
// CNPJ, year and range. The list of the authority's rules, checked here or not, is
// regras_nfe_lista.md beside this file.
#include "nfe/regras_pedido.h"
#include "nfe/regras_transporte.h"
#include "nfe/tabela_ncm.h"

#include "invoice/regras_nota.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "registers/tabibge.h"
#include "shell/settings.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <cstring>
#include <tuple>

namespace nfe {

// Named, not anonymous: the folder is built as one unit with the other tables.
namespace regras_nfe_valores {

QString Valor(const xml::Node& de, const QString& caminho)
{
    return de.SelectSingleNode(caminho).text().trimmed();
}

QString Br(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Each item's product group to f, walked by the names the document holds (up to 990 items,
// every request): the first refusal f gives.
template <typename F>
QString CadaProd(const xml::Node& raiz, F&& f)
{
    for (xml::Node det = raiz.child(QStringLiteral("infNFe")).firstElement(); !det.isNull(); det = det.nextElement()) {
        if (std::strcmp(det.nameUtf8(), "det") != 0)
            continue;
        for (xml::Node g = det.firstElement(); !g.isNull(); g = g.nextElement())
            if (std::strcmp(g.nameUtf8(), "prod") == 0)
                if (QString recusa = f(det, g); !recusa.isEmpty())
                    return recusa;
    }
    return {};
}

// The text of the product's element named tag, trimmed; "" when absent.
QString NoProd(const xml::Node& prod, const char* tag)
{
    for (xml::Node c = prod.firstElement(); !c.isNull(); c = c.nextElement())
        if (std::strcmp(c.nameUtf8(), tag) == 0)
            return QString::fromUtf8(c.textUtf8()).trimmed();
    return {};
}

// "item 2 (789100)": the item by its number and its product's code, as the Produtos tab lists
// them.
QString NomeItem(const xml::Node& det)
{
    return QStringLiteral("item %1 (%2)")
        .arg(det.attribute(QStringLiteral("nItem")), det.child(QStringLiteral("prod")).child(QStringLiteral("cProd")).text().trimmed());
}

// The CFOPs of a return of goods: the only ones a note of purpose 4 takes, and ones a normal
// note or an adjustment does not (a complementary note of a return may carry them). The
// authority's Tabela de CFOP (Portal da NF-e, published 04/09/2026), column indDevol.
bool CfopDeDevolucao(const QString& cfop)
{
    static const QSet<QString> lista = [] {
        QSet<QString> s;
        for (const char* c : {"1201", "1202", "1203", "1204", "1208", "1209", "1212", "1213", "1214", "1215", "1216",
                              "1410", "1411", "1503", "1504", "1505", "1506", "1553", "1660", "1661", "1662", "1918",
                              "1919", "2201", "2202", "2203", "2204", "2208", "2209", "2212", "2213", "2214", "2215",
                              "2216", "2410", "2411", "2503", "2504", "2505", "2506", "2553", "2660", "2661", "2662",
                              "2918", "2919", "3201", "3202", "3211", "3212", "3503", "3553", "5201", "5202", "5208",
                              "5209", "5210", "5213", "5214", "5215", "5216", "5410", "5411", "5412", "5413", "5503",
                              "5553", "5555", "5556", "5660", "5661", "5662", "5918", "5919", "5921", "6201", "6202",
                              "6208", "6209", "6210", "6213", "6214", "6215", "6216", "6410", "6411", "6412", "6413",
                              "6503", "6553", "6555", "6556", "6660", "6661", "6662", "6918", "6919", "6921", "7201",
                              "7202", "7210", "7211", "7212", "7553", "7556"})
            s.insert(QString::fromLatin1(c));
        return s;
    }();
    return lista.contains(cfop);
}

// The same table's columns indRetor, indAnula and indRemes, for the interstate CFOPs the rules
// that read them apply to (693, 694, 698).
bool CfopDeRetorno(const QString& cfop)
{
    static const QStringList lista = {"6453", "6454", "6455", "6664", "6665", "6902", "6903", "6906", "6907",
                                      "6909", "6913", "6916", "6925"};
    return lista.contains(cfop.trimmed());
}

bool CfopDeAnulacao(const QString& cfop)
{
    static const QStringList lista = {"6205", "6206", "6207"};
    return lista.contains(cfop.trimmed());
}

bool CfopDeRemessa(const QString& cfop)
{
    static const QStringList lista = {"6414", "6415", "6451", "6452", "6501", "6502", "6504", "6505", "6554",
                                      "6657", "6663", "6666", "6901", "6904", "6905", "6908", "6910", "6911",
                                      "6912", "6914", "6915", "6917", "6920", "6923", "6924", "6934"};
    return lista.contains(cfop.trimmed());
}

// The three-digit prefixes of the Tabela Prefixo GS1 the authority publishes in the Portal da
// NF-e, which rules 882 and 884 read: GS1's member organisations, and also the restricted
// circulation (020-029, 040-049, 200-299) and coupon (050-059, 981-984, 990-999) ranges it
// lists. A GTIN is read in its 13-digit form: a GTIN-14 without its packaging indicator, shorter
// ones zero-padded.
bool PrefixoGs1Emitido(const QString& gtin)
{
    struct Faixa {
        int de, ate;
    };
    static const Faixa emitidos[] = {
        {0, 139},   {200, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 389}, {400, 440}, {450, 471},
        {474, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 549}, {560, 560}, {569, 579}, {590, 590},
        {594, 594}, {599, 601}, {603, 604}, {608, 609}, {611, 611}, {613, 613}, {615, 616}, {618, 629},
        {640, 649}, {690, 709}, {729, 746}, {750, 750}, {754, 755}, {759, 771}, {773, 773}, {775, 775},
        {777, 780}, {784, 784}, {786, 786}, {789, 790}, {800, 850}, {858, 860}, {865, 865}, {867, 880},
        {884, 885}, {888, 888}, {890, 890}, {893, 893}, {896, 896}, {899, 919}, {930, 951}, {955, 955},
        {958, 958}, {960, 969}, {977, 984}, {990, 999},
    };
    const QString treze = gtin.size() == 14 ? gtin.mid(1) : gtin.rightJustified(13, u'0');
    bool ok = false;
    const int prefixo = treze.left(3).toInt(&ok);
    if (!ok)
        return true;  // not digits: the GTIN's own check (its digit and length) speaks for it
    for (const Faixa& f : emitidos)
        if (prefixo >= f.de && prefixo <= f.ate)
            return true;
    return false;
}

}  // namespace regras_nfe_valores

bool MunicipioForaDoIbge(const QString& cMun, const QSet<QString>& tabela)
{
    return !cMun.trimmed().isEmpty() && !tabela.isEmpty() && !tabela.contains(cMun.trimmed());
}

bool MunicipioForaDoIbge(const QString& cMun)
{
    return MunicipioForaDoIbge(cMun, *tabibge::CodigosMunicipios());
}

namespace regras_nfe_valores {

// An address of the NF-e, with the box where its municipality is corrected and the authority's
// rules: code not in the IBGE list, code of another state, abroad without 9999999 (-1: none).
struct EnderecoNfe {
    const char* grupo;
    const char* quem;
    const char* caixa;
    int regraCodigo, regraUf, regraExterior;
};
const EnderecoNfe kEnderecos[] = {
    {"infNFe/emit/enderEmit", "do emitente", "o campo Cod. Município do cadastro da empresa", 272, 273, -1},
    {"infNFe/dest/enderDest", "do destinatário", "o campo Cód. Município da aba Destinatário", 274, 275, 509},
    {"infNFe/retirada", "do local de retirada", "o município do local de retirada", 276, 277, 513},
    {"infNFe/entrega", "do local de entrega", "o município do local de entrega", 278, 279, 515},
};

enum class Falha { Nenhuma, Codigo, Uf, Exterior };

Falha FalhaMunicipio(const QString& cMun, const QString& uf)
{
    if (cMun.isEmpty())
        return Falha::Nenhuma;  // a code the layout requires is the schema's to ask for
    if (uf == QLatin1String("EX"))
        return cMun == QLatin1String("9999999") ? Falha::Nenhuma : Falha::Exterior;
    if (MunicipioForaDoIbge(cMun))
        return Falha::Codigo;
    if (!uf.isEmpty() && tabibge::SiglaUF(cMun.left(2)) != uf)
        return Falha::Uf;
    return Falha::Nenhuma;
}

QString RecusaMunicipio(const QString& cMun, const QString& uf, Falha f, const QString& quem, const QString& caixa)
{
    switch (f) {
    case Falha::Codigo:
        return QStringLiteral("Erro! O código de município %1 %2 %3! Corrija %4 e salve a nota novamente.")
            .arg(cMun, quem, tabibge::ForaDaTabela(cMun), caixa);
    case Falha::Uf:
        return QStringLiteral("Erro! O código de município %1 %2 é de outro estado (%3), não da UF %4 do endereço! "
                              "Corrija %5 (ou a UF) e salve a nota novamente.")
            .arg(cMun, quem, tabibge::SiglaUF(cMun.left(2)), uf, caixa);
    case Falha::Exterior:
        return QStringLiteral("Erro! O endereço %1 é no exterior (UF EX), mas o código de município é %2, não 9999999! "
                              "Corrija %3 e salve a nota novamente.")
            .arg(quem, cMun, caixa);
    case Falha::Nenhuma:
        break;
    }
    return {};
}

RegraPedido RegraEndereco(const EnderecoNfe& e, Falha qual, int numero)
{
    return {numero, QStringLiteral("NFe"), [&e, qual](const xml::Node& r) -> QString {
                const xml::Node g = r.SelectSingleNode(QString::fromLatin1(e.grupo));
                if (g.isNull())
                    return {};
                const QString cMun = g.child(QStringLiteral("cMun")).text().trimmed();
                const QString uf = g.child(QStringLiteral("UF")).text().trimmed().toUpper();
                const Falha f = FalhaMunicipio(cMun, uf);
                return f == qual ? RecusaMunicipio(cMun, uf, f, QString::fromUtf8(e.quem), QString::fromUtf8(e.caixa))
                                 : QString();
            }};
}

// The emission day and the tables' answer (tabela_ncm::ConsultaNcm: the published table that
// ships with the program and the installation's IBPT table, each by its dates) for each distinct
// NCM of the items, in item order: the one walk the refusal (rule 778) and the writer's question
// read. "00" (an item that is no goods) and "00000000" (goods the table does not classify) are
// outside the rule.
void ConfereNcms(const xml::Node& r, const std::function<void(const xml::Node& det, const QString& ncm,
                                                              const tabela_ncm::Parecer& p)>& cada)
{
    QDate emissao = QDate::fromString(Valor(r, QStringLiteral("infNFe/ide/dhEmi")).left(10), Qt::ISODate);
    if (!emissao.isValid())
        emissao = clk::Date();
    db::DatabasePtr banco;
    try {
        banco = db::OpenDatabase(settings::CaminhoDados());
    } catch (const db::DbError&) {
    }
    tabela_ncm::ConsultaNcm consulta(banco, emissao);
    QSet<QString> vistos;
    CadaProd(r, [&](const xml::Node& det, const xml::Node& prod) -> QString {
        const QString ncm = NoProd(prod, "NCM");
        if (ncm.isEmpty() || ncm == QLatin1String("00") || ncm == QLatin1String("00000000") || vistos.contains(ncm))
            return {};
        vistos.insert(ncm);
        cada(det, ncm, consulta.Confere(ncm));
        return {};
    });
}

// The first NCM the tables prove ended, not yet in force or nonexistent on the day, with its item.
QString RecusaNcm(const xml::Node& r)
{
    QString recusa;
    ConfereNcms(r, [&](const xml::Node& det, const QString& ncm, const tabela_ncm::Parecer& p) {
        if (!recusa.isEmpty())
            return;
        const QString corrija = QStringLiteral(" Corrija o campo NCM do produto e salve a nota novamente.");
        const QString data = p.data.toString(QStringLiteral("dd/MM/yyyy"));
        switch (p.tipo) {
        case tabela_ncm::Parecer::Extinto:
            recusa = QStringLiteral("Erro! O NCM %1 do %2 não existe na tabela de NCM em vigor: foi extinto em %3 (%4), "
                                    "e a SEFAZ recusa a nota!")
                         .arg(ncm, NomeItem(det), data, p.tabela) + corrija;
            break;
        case tabela_ncm::Parecer::AindaNao:
            recusa = QStringLiteral("Erro! O NCM %1 do %2 não existe na tabela de NCM em vigor na data da nota: só vigora "
                                    "a partir de %3 (%4), e a SEFAZ recusa a nota!")
                         .arg(ncm, NomeItem(det), data, p.tabela) + corrija;
            break;
        case tabela_ncm::Parecer::Inexistente:
            recusa = QStringLiteral("Erro! O NCM %1 do %2 não existe na tabela de NCM em vigor (inexistente ou extinto, "
                                    "%3), e a SEFAZ recusa a nota!")
                         .arg(ncm, NomeItem(det), p.tabela) + corrija;
            break;
        case tabela_ncm::Parecer::Conhecido:
        case tabela_ncm::Parecer::Incerto:
            break;
        }
    });
    return recusa;
}

}  // namespace regras_nfe_valores

QString RecusaGtinDoItem(const xml::Node& det, const QString& cEAN, const QString& cEANTrib)
{
    using namespace regras_nfe_valores;
    // An empty GTIN passes the schema; the authority wants "SEM GTIN" for goods without one. A
    // service's GTIN fields answer to their own rule (887).
    if (det.SelectSingleNode(QStringLiteral("imposto/ISSQN")).isNull()) {
        for (const auto& [gtin, tag, campo, regra] :
             {std::tuple{cEAN, "prod/cEAN", "GTIN (cEAN)", 883},
              std::tuple{cEANTrib, "prod/cEANTrib", "GTIN da unidade tributável (cEANTrib)", 888}})
            if (gtin.isEmpty() && !det.SelectSingleNode(QString::fromUtf8(tag)).isNull())
                return ComRegra(QStringLiteral("Erro! O %1 do %2 está vazio! Informe o GTIN do produto no campo "
                                               "Código Barras (ou \"SEM GTIN\", para mercadoria sem GTIN) e salve a "
                                               "nota novamente.")
                                    .arg(QString::fromUtf8(campo), NomeItem(det)),
                                regra);
    }
    for (const auto& [gtin, qual, regra] : {std::tuple{cEAN, "do", 882}, std::tuple{cEANTrib, "da unidade tributável do", 884}}) {
        if (gtin.isEmpty() || gtin == QLatin1String("SEM GTIN") || PrefixoGs1Emitido(gtin))
            continue;
        return ComRegra(QStringLiteral("Erro! O GTIN %1 %2 %3 começa por um prefixo (%4) que a GS1 não atribui a "
                                       "nenhuma empresa! Corrija o campo GTIN do produto (ou informe \"SEM GTIN\") "
                                       "e salve a nota novamente.")
                            .arg(gtin, QString::fromUtf8(qual), NomeItem(det),
                                 (gtin.size() == 14 ? gtin.mid(1) : gtin.rightJustified(13, u'0')).left(3)),
                        regra);
    }
    return {};
}

QString RecusaCfopDoItem(const xml::Node& det, const QString& cfop, const QString& tpNF, const QString& finNFe)
{
    using namespace regras_nfe_valores;
    const QString onde = QStringLiteral("Corrija o campo CFOP do item na aba Produtos e salve a nota novamente.");
    const QChar grupo = cfop.isEmpty() ? QChar() : cfop.front();
    const bool entrada = grupo == u'1' || grupo == u'2' || grupo == u'3';
    const bool saida = grupo == u'5' || grupo == u'6' || grupo == u'7';
    if (tpNF == QLatin1String("1") && entrada)
        return ComRegra(QStringLiteral("Erro! O CFOP %1 do %2 é de entrada, mas a nota é de saída! %3").arg(cfop, NomeItem(det), onde), 518);
    if (tpNF == QLatin1String("0") && saida)
        return ComRegra(QStringLiteral("Erro! O CFOP %1 do %2 é de saída, mas a nota é de entrada! %3").arg(cfop, NomeItem(det), onde), 519);
    // Besides the return CFOPs, a return takes 1949 and 2949, and the symbolic return of natural
    // gas (NCM 27112100) 5949 and 6949.
    const bool outraDevolucao =
        cfop == QLatin1String("1949") || cfop == QLatin1String("2949") ||
        ((cfop == QLatin1String("5949") || cfop == QLatin1String("6949")) &&
         det.child(QStringLiteral("prod")).child(QStringLiteral("NCM")).text().trimmed() == QLatin1String("27112100"));
    if (finNFe == QLatin1String("4") && !CfopDeDevolucao(cfop) && !outraDevolucao)
        return ComRegra(QStringLiteral("Erro! A Finalidade da nota é \"4 - Devolução\", mas o CFOP %1 do %2 não é de "
                                       "devolução! Corrija o CFOP do item na aba Produtos (ou o campo Finalidade) e "
                                       "salve a nota novamente.")
                            .arg(cfop, NomeItem(det)),
                        327);
    if ((finNFe == QLatin1String("1") || finNFe == QLatin1String("3")) && CfopDeDevolucao(cfop))
        return ComRegra(QStringLiteral("Erro! O CFOP %1 do %2 é de devolução, mas a Finalidade da nota não é de "
                                       "devolução! Escolha a Finalidade \"4 - Devolução\" (com a nota devolvida na "
                                       "aba NF Referênciada) ou corrija o CFOP do item, e salve a nota novamente.")
                            .arg(cfop, NomeItem(det)),
                        328);
    return {};
}

void AcrescentaRegrasValoresNfe(std::vector<RegraPedido>& regras)
{
    using namespace regras_nfe_valores;
    const QString nfe = QStringLiteral("NFe");

    // The dates: no emission in the future, no exit before the emission.
    regras.push_back({703, nfe, [](const xml::Node& r) -> QString {
                          const QDate emissao = QDate::fromString(Valor(r, QStringLiteral("infNFe/ide/dhEmi")).left(10), Qt::ISODate);
                          const QDate hoje = clk::Now().date();
                          if (!emissao.isValid() || emissao <= hoje)
                              return {};
                          return QStringLiteral("Erro! A data de emissão da nota (%1) é posterior a hoje (%2): a SEFAZ "
                                                "não aceita nota com data futura. Corrija o campo Emissão e salve a "
                                                "nota novamente (F3).")
                              .arg(Br(emissao), Br(hoje));
                      }});
    // An exit is not before the emission (506); an entry the company records may have come in
    // before its note, and the rule reads exits only (tpNF 1).
    regras.push_back({506, nfe, [](const xml::Node& r) -> QString {
                          if (Valor(r, QStringLiteral("infNFe/ide/tpNF")) != QLatin1String("1"))
                              return {};
                          const QString dhSai = Valor(r, QStringLiteral("infNFe/ide/dhSaiEnt"));
                          const QDateTime emissao = QDateTime::fromString(Valor(r, QStringLiteral("infNFe/ide/dhEmi")), Qt::ISODate);
                          const QDateTime saida = QDateTime::fromString(dhSai, Qt::ISODate);
                          if (!emissao.isValid() || !saida.isValid() || saida >= emissao)
                              return {};
                          return QStringLiteral("Erro! A data de saída (%1) é anterior à data de emissão (%2)! Corrija "
                                                "o campo Saída (ou Emissão) e salve a nota novamente (F3).")
                              .arg(Br(saida.date()), Br(emissao.date()));
                      }});

    // A contingency is not entered after the request reaches the authority (558): the clock
    // stands for the reception, with the five minutes the authority allows the two clocks.
    regras.push_back({558, nfe, [](const xml::Node& r) -> QString {
                          const QDateTime entrada = QDateTime::fromString(Valor(r, QStringLiteral("infNFe/ide/dhCont")), Qt::ISODate);
                          if (!entrada.isValid())
                              return {};
                          // The clock reads the company's hour, the one its notes are written in
                          // (dhEmi's offset): the entry is read in that hour.
                          const QDateTime emissao = QDateTime::fromString(Valor(r, QStringLiteral("infNFe/ide/dhEmi")), Qt::ISODate);
                          const QDateTime naHoraDaNota =
                              entrada.toOffsetFromUtc(emissao.isValid() ? emissao.offsetFromUtc() : entrada.offsetFromUtc());
                          const QDateTime agora = clk::Now();
                          if (QDateTime(naHoraDaNota.date(), naHoraDaNota.time()) <= agora.addSecs(5 * 60))
                              return {};
                          return QStringLiteral("Erro! A entrada em contingência (%1) é posterior ao horário atual "
                                                "(%2)! Confira a data e a hora do computador e salve a nota novamente "
                                                "(F3).")
                              .arg(entrada.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                   agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
                      }});

    // One walk over the items (990 at most) for every rule an item answers alone and every sum:
    // each item's CFOP against the note's direction and purpose (518, 519, 327, 328), its GTIN's
    // GS1 prefix (882, 884), its import's CNPJ (332), its values and taxes against their
    // factors, then the totals, the bill and the payments (regras_nfe_somas.cpp).
    AcrescentaRegrasSomasNfe(regras);

    // The NCM against the program's NCM table.
    regras.push_back({778, nfe, RecusaNcm});

    // The municipality of the place of the taxable event, then of each address.
    regras.push_back({270, nfe, [](const xml::Node& r) -> QString {
                          const QString cMun = Valor(r, QStringLiteral("infNFe/ide/cMunFG"));
                          if (!MunicipioForaDoIbge(cMun))
                              return {};
                          return RecusaMunicipio(cMun, {}, Falha::Codigo, QStringLiteral("do local da operação (o da empresa)"),
                                                 QStringLiteral("o campo Cod. Município do cadastro da empresa"));
                      }});
    regras.push_back({271, nfe, [](const xml::Node& r) -> QString {
                          const QString cMun = Valor(r, QStringLiteral("infNFe/ide/cMunFG"));
                          const QString cUF = Valor(r, QStringLiteral("infNFe/ide/cUF"));
                          if (cMun.size() != 7 || cUF.isEmpty() || cMun.left(2) == cUF)
                              return {};
                          return RecusaMunicipio(cMun, tabibge::SiglaUF(cUF), Falha::Uf,
                                                 QStringLiteral("do local da operação (o da empresa)"),
                                                 QStringLiteral("o campo Cod. Município do cadastro da empresa"));
                      }});
    for (const EnderecoNfe& e : kEnderecos) {
        regras.push_back(RegraEndereco(e, Falha::Codigo, e.regraCodigo));
        regras.push_back(RegraEndereco(e, Falha::Uf, e.regraUf));
        if (e.regraExterior > 0)
            regras.push_back(RegraEndereco(e, Falha::Exterior, e.regraExterior));
    }

    // The recipient's country: Brazil for an address in a state, another country abroad. A
    // foreigner identified as such (idEstrangeiro) and an operation with the exterior may name
    // another country beside a state (511's published exception and condition).
    regras.push_back({511, nfe, [](const xml::Node& r) -> QString {
                          const QString uf = Valor(r, QStringLiteral("infNFe/dest/enderDest/UF")).toUpper();
                          const QString pais = Valor(r, QStringLiteral("infNFe/dest/enderDest/cPais"));
                          if (uf.isEmpty() || uf == QLatin1String("EX") || pais.isEmpty() || pais == QLatin1String("1058") ||
                              Valor(r, QStringLiteral("infNFe/ide/idDest")) == QLatin1String("3") ||
                              !Valor(r, QStringLiteral("infNFe/dest/idEstrangeiro")).isEmpty())
                              return {};
                          return QStringLiteral("Erro! O destinatário é da UF %1, mas o campo Cód. País da aba "
                                                "Destinatário tem %2, não 1058 (Brasil)! Corrija o Cód. País e salve a "
                                                "nota novamente.")
                              .arg(uf, pais);
                      }});
    regras.push_back({510, nfe, [](const xml::Node& r) -> QString {
                          const QString uf = Valor(r, QStringLiteral("infNFe/dest/enderDest/UF")).toUpper();
                          const QString pais = Valor(r, QStringLiteral("infNFe/dest/enderDest/cPais"));
                          if (uf != QLatin1String("EX") || (!pais.isEmpty() && pais != QLatin1String("1058")))
                              return {};
                          return QStringLiteral("Erro! O destinatário é do exterior (UF EX), mas o campo Cód. País da "
                                                "aba Destinatário tem %1! Informe o código do país do destinatário e "
                                                "salve a nota novamente.")
                              .arg(pais.isEmpty() ? QStringLiteral("vazio") : pais);
                      }});

    // The references: none repeated (an NF-e's key 680, a model 1 note 681, a producer's note
    // 682, a coupon 684); a complementary note complements its own issuer's document (269) of
    // its own state (678).
    regras.push_back({0, nfe, [](const xml::Node& r) -> QString {
                          QHash<QString, int> vistas;
                          const xml::Node ide = r.child(QStringLiteral("infNFe")).child(QStringLiteral("ide"));
                          const bool complementar = Valor(ide, QStringLiteral("finNFe")) == QLatin1String("2");
                          const xml::Node emitenteNo = r.child(QStringLiteral("infNFe")).child(QStringLiteral("emit"));
                          const QString cnpj = Valor(emitenteNo, QStringLiteral("CNPJ"));
                          const QString cpf = Valor(emitenteNo, QStringLiteral("CPF"));
                          const QString emitente = !cnpj.isEmpty() ? cnpj : cpf.isEmpty() ? QString() : cpf.rightJustified(14, u'0');
                          const QString cUF = Valor(ide, QStringLiteral("cUF"));
                          int n = 0;
                          for (const xml::Node& ref : ide.children(QStringLiteral("NFref"))) {
                              ++n;
                              const xml::Node doc = ref.firstElement();
                              const QString tag = doc.name();
                              QString assinatura = tag + u':' + doc.text().trimmed();
                              for (const xml::Node& c : doc.children())
                                  assinatura += u'|' + c.text().trimmed();
                              static const QHash<QString, int> regraRepetida{{QStringLiteral("refNFe"), 680},
                                                                              {QStringLiteral("refNF"), 681},
                                                                              {QStringLiteral("refNFP"), 682},
                                                                              {QStringLiteral("refECF"), 684}};
                              if (const int anterior = vistas.value(assinatura); anterior > 0 && regraRepetida.contains(tag))
                                  return ComRegra(QStringLiteral("Erro! A referência %1 repete a referência %2 (o mesmo "
                                                                 "documento)! Retire a repetida na aba NF Referênciada e "
                                                                 "salve a nota novamente.")
                                                      .arg(n)
                                                      .arg(anterior),
                                                  regraRepetida.value(tag));
                              vistas.insert(assinatura, n);
                              if (!complementar || emitente.isEmpty())
                                  continue;
                              // The referenced document's issuer and state: in the key, or in a model 1 note's own fields.
                              const QString chave = tag == QLatin1String("refNFe") ? doc.text().trimmed() : QString();
                              const QString deQuem = tag == QLatin1String("refNF") ? Valor(doc, QStringLiteral("CNPJ"))
                                                                                    : chave.mid(6, 14);
                              const QString deOnde = tag == QLatin1String("refNF") ? Valor(doc, QStringLiteral("cUF")) : chave.left(2);
                              if (tag != QLatin1String("refNFe") && tag != QLatin1String("refNF"))
                                  continue;
                              if (!deQuem.isEmpty() && deQuem != emitente)
                                  return ComRegra(QStringLiteral("Erro! A nota é complementar, mas o documento da referência "
                                                                 "%1 é de outro emitente (%2), não da empresa (%3): só se "
                                                                 "complementa nota própria! Corrija a referência na aba NF "
                                                                 "Referênciada (ou o campo Finalidade) e salve a nota novamente.")
                                                      .arg(n)
                                                      .arg(deQuem, emitente),
                                                  269);
                              if (!deOnde.isEmpty() && !cUF.isEmpty() && deOnde != cUF)
                                  return ComRegra(QStringLiteral("Erro! A nota é complementar, mas o documento da referência "
                                                                 "%1 é de outro estado (%2), não do estado da empresa (%3)! "
                                                                 "Corrija a referência na aba NF Referênciada e salve a nota "
                                                                 "novamente.")
                                                      .arg(n)
                                                      .arg(tabibge::SiglaUF(deOnde), tabibge::SiglaUF(cUF)),
                                                  678);
                          }
                          return {};
                      }});

    // The persons authorised to obtain the XML: the recipient has it already (324, 326).
    regras.push_back({0, nfe, [](const xml::Node& r) -> QString {
                          const xml::Node inf = r.child(QStringLiteral("infNFe"));
                          const xml::Node dest = inf.child(QStringLiteral("dest"));
                          int n = 0;
                          for (const xml::Node& aut : inf.children(QStringLiteral("autXML"))) {
                              ++n;
                              for (const auto& [tag, regra] : {std::pair{"CNPJ", 324}, std::pair{"CPF", 326}}) {
                                  const QString t = QString::fromLatin1(tag);
                                  const QString doc = Valor(aut, t);
                                  if (doc.isEmpty() || doc != Valor(dest, t))
                                      continue;
                                  return ComRegra(QStringLiteral("Erro! O %1 da pessoa autorizada a obter o XML (o %2º "
                                                                 "informado) é o do destinatário (%3), que já tem o XML! "
                                                                 "Retire-o das pessoas autorizadas e salve a nota novamente.")
                                                      .arg(t)
                                                      .arg(n)
                                                      .arg(doc),
                                                  regra);
                              }
                          }
                          return {};
                      }});

    // The series of the program's numbering: an issuer's own application takes 0 to 889 or 920
    // to 969 (244); an issuer with CNPJ 0 to 909 or 980 to 989 (503), with CPF 890 to 899 or 910
    // to 979 (495). The first range the series falls out of is named.
    regras.push_back({0, nfe, [](const xml::Node& r) -> QString {
                          bool ok = false;
                          const int serie = Valor(r, QStringLiteral("infNFe/ide/serie")).toInt(&ok);
                          if (!ok)
                              return {};
                          const QString procEmi = Valor(r, QStringLiteral("infNFe/ide/procEmi"));
                          const bool cpf = !Valor(r, QStringLiteral("infNFe/emit/CPF")).isEmpty();
                          struct Faixas {
                              bool aplica;
                              int de1, ate1, de2, ate2, regra;
                              const char* quem;
                          };
                          const Faixas faixas[] = {
                              {procEmi == QLatin1String("0") || procEmi == QLatin1String("3"), 0, 889, 920, 969, 244,
                               "na emissão pelo programa do contribuinte"},
                              {!cpf, 0, 909, 980, 989, 503, "ao emitente com CNPJ"},
                              {cpf, 890, 899, 910, 979, 495, "ao emitente com CPF"},
                          };
                          for (const Faixas& f : faixas) {
                              if (!f.aplica || (serie >= f.de1 && serie <= f.ate1) || (serie >= f.de2 && serie <= f.ate2))
                                  continue;
                              return ComRegra(QStringLiteral("Erro! A série da nota (%1) está fora das faixas de %2 a %3 "
                                                             "e de %4 a %5 que a SEFAZ aceita %6! Corrija a série da "
                                                             "numeração de notas e salve a nota novamente.")
                                                  .arg(serie)
                                                  .arg(f.de1)
                                                  .arg(f.ate1)
                                                  .arg(f.de2)
                                                  .arg(f.ate2)
                                                  .arg(QString::fromUtf8(f.quem)),
                                              f.regra);
                          }
                          return {};
                      }});

    // The numeric code of the key: not the note's number, one digit repeated, nor a run of
    // digits counting up (9 followed by 0: "34567890"), the codes the authority lists (897). A
    // run counting down is not among them.
    regras.push_back({897, nfe, [](const xml::Node& r) -> QString {
                          const QString cNF = Valor(r, QStringLiteral("infNFe/ide/cNF"));
                          const QString nNF = Valor(r, QStringLiteral("infNFe/ide/nNF"));
                          if (cNF.size() != 8)
                              return {};
                          bool igual = true, sobe = true;
                          for (int i = 1; i < cNF.size(); ++i) {
                              const int d = (cNF[i].unicode() - cNF[i - 1].unicode() + 10) % 10;
                              igual = igual && d == 0;
                              sobe = sobe && d == 1;
                          }
                          if (!igual && !sobe && cNF != nNF.rightJustified(8, u'0'))
                              return {};
                          return QStringLiteral("Erro! O código numérico da chave de acesso (cNF %1) não é aceito pela "
                                                "SEFAZ (igual ao número da nota, um só algarismo repetido ou algarismos "
                                                "em sequência)! Salve a nota novamente (F3) para refazer a chave.")
                              .arg(cNF);
                      }});

    // The carrier: a registration without its state (559); no vehicle nor trailer in an
    // interstate operation (868).
    regras.push_back({559, nfe, [](const xml::Node& r) -> QString {
                          const xml::Node t = r.SelectSingleNode(QStringLiteral("infNFe/transp/transporta"));
                          if (t.isNull() || Valor(t, QStringLiteral("IE")).isEmpty() || !Valor(t, QStringLiteral("UF")).isEmpty())
                              return {};
                          return QStringLiteral("Erro! O transportador tem inscrição estadual (%1), mas não tem UF! "
                                                "Informe a UF do transportador na aba Transportador/Imp e salve a nota "
                                                "novamente.")
                              .arg(Valor(t, QStringLiteral("IE")));
                      }});
    regras.push_back({868, nfe, [](const xml::Node& r) -> QString {
                          if (Valor(r, QStringLiteral("infNFe/ide/idDest")) != QLatin1String("2"))
                              return {};
                          const xml::Node transp = r.child(QStringLiteral("infNFe")).child(QStringLiteral("transp"));
                          for (const char* grupo : {"veicTransp", "reboque"})
                              if (!transp.child(QString::fromLatin1(grupo)).isNull())
                                  return QStringLiteral("Erro! A operação é interestadual, e a SEFAZ não aceita nela a "
                                                        "placa do %1! Retire a placa na aba Transportador/Imp e salve a "
                                                        "nota novamente.")
                                      .arg(QString::fromLatin1(grupo) == QLatin1String("reboque") ? QStringLiteral("reboque")
                                                                                                  : QStringLiteral("veículo"));
                          return {};
                      }});

    // The events (voiding, letter of correction): the identifier, the author and the date, held
    // against the key of the NF-e they name (the schema keeps the sequence within 1 to 20).
    const QString evento = QStringLiteral("envEvento");
    auto info = [](const xml::Node& r) { return r.child(QStringLiteral("evento")).child(QStringLiteral("infEvento")); };
    regras.push_back({572, evento, [info](const xml::Node& r) -> QString {
                          const xml::Node e = info(r);
                          const QString seq = e.child(QStringLiteral("nSeqEvento")).text().trimmed();
                          const QString id = QStringLiteral("ID") + e.child(QStringLiteral("tpEvento")).text().trimmed() +
                                             e.child(QStringLiteral("chNFe")).text().trimmed() + seq.rightJustified(2, u'0');
                          if (e.isNull() || seq.isEmpty() || e.attribute(QStringLiteral("Id")) == id)
                              return {};
                          return QStringLiteral("Erro! O identificador do evento (%1) não é o tipo, a chave e a sequência "
                                                "%2 que ele traz (%3)! Registre o evento novamente.")
                              .arg(e.attribute(QStringLiteral("Id")), seq, id);
                      }});
    regras.push_back({574, evento, [info](const xml::Node& r) -> QString {
                          const xml::Node e = info(r);
                          const QString chave = e.child(QStringLiteral("chNFe")).text().trimmed();
                          const QString cnpj = e.child(QStringLiteral("CNPJ")).text().trimmed();
                          const QString cpf = e.child(QStringLiteral("CPF")).text().trimmed();
                          if (chave.size() != 44 || (cnpj.isEmpty() && cpf.isEmpty()))
                              return {};
                          const QString daChave = chave.mid(6, 14);
                          if (cnpj.isEmpty() ? daChave == QStringLiteral("000") + cpf : daChave == cnpj)
                              return {};
                          return QStringLiteral("Erro! A NF-e da chave %1 é de outro emitente (%2), não da empresa (%3): "
                                                "só o emitente registra este evento. Confira o campo Chave de Acesso e o "
                                                "CPF/CNPJ do cadastro da empresa e tente novamente.")
                              .arg(chave, daChave, cnpj.isEmpty() ? cpf : cnpj);
                      }});
    regras.push_back({578, evento, [info](const xml::Node& r) -> QString {
                          const QDate data = QDate::fromString(info(r).child(QStringLiteral("dhEvento")).text().trimmed().left(10), Qt::ISODate);
                          const QDate hoje = clk::Now().date();
                          if (!data.isValid() || data <= hoje)
                              return {};
                          return QStringLiteral("Erro! A data do evento (%1) é posterior a hoje (%2)! Confira a data "
                                                "do computador e tente novamente.")
                              .arg(Br(data), Br(hoje));
                      }});
    regras.push_back({577, evento, [info](const xml::Node& r) -> QString {
                          const xml::Node e = info(r);
                          const QDate data = QDate::fromString(e.child(QStringLiteral("dhEvento")).text().trimmed().left(10), Qt::ISODate);
                          const QString chave = e.child(QStringLiteral("chNFe")).text().trimmed();
                          const QDate mes(2000 + chave.mid(2, 2).toInt(), chave.mid(4, 2).toInt(), 1);
                          if (!data.isValid() || chave.size() != 44 || !mes.isValid() || data >= mes)
                              return {};
                          return QStringLiteral("Erro! A data do evento (%1) é anterior à emissão da NF-e (%2, pela "
                                                "chave de acesso)! Confira o campo Chave de Acesso e a data do "
                                                "computador e tente novamente.")
                              .arg(Br(data), mes.toString(QStringLiteral("MM/yyyy")));
                      }});

    // The number voiding: the company's CNPJ, the year and the range.
    const QString inut = QStringLiteral("inutNFe");
    regras.push_back({489, inut, [](const xml::Node& r) -> QString {
                          const QString cnpj = Valor(r, QStringLiteral("infInut/CNPJ"));
                          if (cnpj.size() == 14 && saida::CpfCnpjValido(cnpj))
                              return {};
                          return QStringLiteral("Erro! O CNPJ da empresa no pedido de inutilização (%1) não é válido: "
                                                "os dígitos verificadores não conferem! Corrija o campo CPF/CNPJ do "
                                                "cadastro da empresa e tente novamente.")
                              .arg(cnpj.isEmpty() ? QStringLiteral("vazio") : cnpj);
                      }});
    regras.push_back({453, inut, [](const xml::Node& r) -> QString {
                          bool ok = false;
                          const int ano = Valor(r, QStringLiteral("infInut/ano")).toInt(&ok);
                          const int atual = clk::Now().date().year() % 100;
                          if (!ok || ano <= atual)
                              return {};
                          return QStringLiteral("Erro! O ano do pedido de inutilização (%1) é posterior ao ano atual! "
                                                "Confira a data do computador e tente novamente.")
                              .arg(ano, 2, 10, QLatin1Char('0'));
                      }});
    regras.push_back({454, inut, [](const xml::Node& r) -> QString {
                          bool ok = false;
                          const int ano = Valor(r, QStringLiteral("infInut/ano")).toInt(&ok);
                          if (!ok || ano >= 6)
                              return {};
                          return QStringLiteral("Erro! O ano do pedido de inutilização (%1) é anterior a 2006! Confira "
                                                "a data do computador e tente novamente.")
                              .arg(ano, 2, 10, QLatin1Char('0'));
                      }});
    regras.push_back({224, inut, [](const xml::Node& r) -> QString {
                          const qlonglong de = Valor(r, QStringLiteral("infInut/nNFIni")).toLongLong();
                          const qlonglong ate = Valor(r, QStringLiteral("infInut/nNFFin")).toLongLong();
                          if (de <= ate)
                              return {};
                          return QStringLiteral("Erro! O número inicial da faixa a inutilizar (%1) é maior que o final "
                                                "(%2)! Corrija o campo Número e tente novamente.")
                              .arg(de)
                              .arg(ate);
                      }});
}

QStringList PerguntasRegras(const QByteArray& xml)
{
    xml::Document doc;
    if (!doc.LoadUtf8(xml))
        return {};
    return PerguntasRegras(doc.root());
}

QStringList PerguntasRegras(const xml::Node& r)
{
    QString nome = r.name();
    if (nome.mid(nome.indexOf(u':') + 1) != QLatin1String("NFe"))
        return {};
    QStringList perguntas;
    const QString dia = regras_nfe_valores::Valor(r, QStringLiteral("infNFe/ide/dhEmi")).left(10);
    const QString diaBr = QDate::fromString(dia, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
    regras_nfe_valores::ConfereNcms(r, [&](const xml::Node& det, const QString& ncm, const tabela_ncm::Parecer& p) {
        if (p.tipo != tabela_ncm::Parecer::Incerto)
            return;
        perguntas << QStringLiteral("Atenção! O NCM %1 do %2 não está %3, anterior(es) à data da nota (%4): pode ser um "
                                    "código criado depois delas, mas, se não existir, a SEFAZ recusa a nota (Regra 778 "
                                    "de validação da SEFAZ).\r\nConfirma o NCM %1 e envia a nota assim mesmo?")
                         .arg(ncm, regras_nfe_valores::NomeItem(det), p.tabela, diaBr);
    });
    return perguntas;
}

}  // namespace nfe
