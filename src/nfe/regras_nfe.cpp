// The NF-e side of the authority's rules (regras_pedido.h): the NF-e itself ("NFe"), its events
// ("envEvento": voiding, letter of correction) and the situation query ("consSitNFe").
//
// Every CPF and CNPJ the request carries has its check digits confirmed, party by party; every
// access key has its check digit and its own model; a recipient who pays no ICMS buys as a final
// consumer. A recipient abroad carries no document (idEstrangeiro) and meets no document rule.
#include "nfe/regras_pedido.h"

#include "invoice/chave_acesso.h"
#include "invoice/regras_nota.h"
#include "platform/db.h"
#include "platform/vb.h"

#include <algorithm>
#include <cstring>

namespace nfe {

namespace {

// A party of the NF-e whose CPF or CNPJ the request carries, in the clerk's words, with the box
// where it is corrected and the authority's rule for each kind of document (0: none given here;
// -1: the group takes no such document).
struct ParteNfe {
    const char* grupo;  // the path from the root to the group holding the document
    const char* quem;   // the party, after "O CNPJ"
    const char* caixa;  // where it is corrected, after "Corrija"
    int regraCnpj, regraCpf;
};

const ParteNfe kPartesNfe[] = {
    {"infNFe/emit", "do emitente", "o campo CPF/CNPJ do cadastro da empresa", 207, 407},
    {"infNFe/dest", "do destinatário", "o campo CPF/CNPJ da aba Destinatário", 208, 237},
    {"infNFe/retirada", "do local de retirada", "o CPF/CNPJ do local de retirada", 512, 540},
    {"infNFe/entrega", "do local de entrega", "o CPF/CNPJ do local de entrega", 514, 541},
    {"infNFe/autXML", "da pessoa autorizada a obter o XML", "o CPF/CNPJ da pessoa autorizada a obter o XML", 323, 325},
    {"infNFe/ide/NFref/refNF", "da nota fiscal referenciada", "o CNPJ da referência na aba NF Referênciada", 548, -1},
    {"infNFe/ide/NFref/refNFP", "da nota de produtor referenciada", "o CPF/CNPJ da referência na aba NF Referênciada", 549, 550},
    {"infNFe/det/prod/DI", "do adquirente ou encomendante da importação", "o CNPJ dos dados de importação do item", 332, 0},
    {"infNFe/transp/transporta", "do transportador", "o campo CPF/CNPJ da aba Transportador/Imp", 542, 543},
    {"infNFe/infIntermed", "do intermediador", "o campo CNPJ Intermediador da aba Destinatário", 440, -1},
};

// The document as the authority takes it: its own length, check digits right, not zeros nor one
// digit repeated.
bool DocumentoAceito(const QString& tag, const QString& valor)
{
    return valor.size() == (tag == QLatin1String("CPF") ? 11 : 14) && saida::CpfCnpjValido(valor);
}

QString RecusaDocumento(const QString& tag, const QString& valor, const ParteNfe& p, const QString& qual)
{
    return QStringLiteral("Erro! O %1 %2%3 (%4) não é válido: os dígitos verificadores não conferem! Corrija %5 e "
                          "tente novamente.")
        .arg(tag, QString::fromUtf8(p.quem), qual, valor.isEmpty() ? QStringLiteral("vazio") : valor,
             QString::fromUtf8(p.caixa));
}

// The elements at the path below de, each step a child's name: every match, in order. A walk
// down the groups the layout places, not a search through the whole request (990 items).
std::vector<xml::Node> Filhos(const xml::Node& de, const QString& caminho)
{
    std::vector<xml::Node> nos{de};
    for (const QString& passo : caminho.split(u'/')) {
        std::vector<xml::Node> proximos;
        for (const xml::Node& n : nos)
            for (const xml::Node& f : n.children(passo))
                proximos.push_back(f);
        nos = std::move(proximos);
    }
    return nos;
}
QString Texto(const xml::Node& de, const QString& caminho)
{
    const std::vector<xml::Node> nos = Filhos(de, caminho);
    return nos.empty() ? QString() : nos.front().text();
}

// Every CPF or CNPJ (tag) of the party's groups: the first one refused, naming which of them
// when the group repeats (an authorised person, a reference). An item's are checked in the walk
// over the items (RecusaDocumentosDoItem).
QString ConfereDocumentos(const xml::Node& raiz, const ParteNfe& p, const QString& tag)
{
    const QString grupo = QString::fromLatin1(p.grupo);
    // A repeating group (an authorised person, a reference) is numbered by its own place among
    // its kind, whichever document each one carries.
    for (const char* repetido : {"infNFe/autXML", "infNFe/ide/NFref"}) {
        const QString r = QString::fromLatin1(repetido);
        if (!grupo.startsWith(r))
            continue;
        const std::vector<xml::Node> grupos = Filhos(raiz, r);
        const QString resto = grupo.mid(r.size() + 1);
        for (std::size_t i = 0; i < grupos.size(); ++i)
            for (const xml::Node& no : Filhos(grupos[i], resto.isEmpty() ? tag : resto + u'/' + tag))
                if (!DocumentoAceito(tag, no.text()))
                    return RecusaDocumento(tag, no.text(), p, QStringLiteral(" (o %1º informado)").arg(i + 1));
        return {};
    }
    // The places of withdrawal and delivery take an empty CNPJ (the layout's optional CNPJ):
    // the rule reads a CNPJ given, and an empty one gives none.
    const bool cnpjOpcional = tag == QLatin1String("CNPJ") &&
                              (grupo == QLatin1String("infNFe/retirada") || grupo == QLatin1String("infNFe/entrega"));
    for (const xml::Node& no : Filhos(raiz, grupo + u'/' + tag))
        if (!(cnpjOpcional && no.text().isEmpty()) && !DocumentoAceito(tag, no.text()))
            return RecusaDocumento(tag, no.text(), p, QString());
    return {};
}

// The NF-e's referenced keys, one NFref after another as the request numbers them.
struct ChaveReferenciada {
    int numero;
    QString tag, chave;
};
std::vector<ChaveReferenciada> ChavesReferenciadas(const xml::Node& raiz)
{
    std::vector<ChaveReferenciada> r;
    int n = 0;
    for (const xml::Node& ref : Filhos(raiz, QStringLiteral("infNFe/ide/NFref"))) {
        ++n;
        for (const char* tag : {"refNFe", "refCTe"})
            if (const xml::Node k = ref.child(QString::fromLatin1(tag)); !k.isNull())
                r.push_back({n, QString::fromLatin1(tag), k.text()});
    }
    return r;
}

QString DocumentoDaReferencia(const QString& tag)
{
    return tag == QLatin1String("refCTe") ? QStringLiteral("do CT-e") : QStringLiteral("da NF-e");
}

QString RecusaReferencia(const ChaveReferenciada& c, const QString& motivo)
{
    return QStringLiteral("Erro! A chave de acesso %1 referenciada na referência %2 (%3) %4! Corrija a chave na aba NF "
                          "Referênciada e salve a nota novamente.")
        .arg(DocumentoDaReferencia(c.tag))
        .arg(c.numero)
        .arg(c.chave, motivo);
}

const QString kDigitoErrado = QStringLiteral("não é válida: o dígito verificador não confere");

QString ModeloErrado(const QString& chave, const QString& esperado)
{
    return QStringLiteral("é de um documento modelo ") + chave.mid(20, 2) + QStringLiteral(", não ") + esperado;
}

// The key an event or a query names, in its box "Chave de Acesso".
QString ConfereChaveNfe(const xml::Node& raiz, const QString& caminho, const QString& pedido, bool modelo,
                        const QStringList& modelos)
{
    const QString chave = Texto(raiz, caminho);
    const bool certo = modelo ? std::any_of(modelos.cbegin(), modelos.cend(),
                                            [&chave](const QString& m) { return saida::ChaveDoModelo(chave, m); })
                              : saida::ChaveAcessoValida(chave);
    if (certo || (modelo && !saida::ChaveAcessoValida(chave)))
        return {};
    return QStringLiteral("Erro! A chave de acesso %1 (%2) %3! Corrija o campo Chave de Acesso e tente novamente.")
        .arg(pedido, chave,
             modelo ? ModeloErrado(chave, QStringLiteral("de uma NF-e (") + modelos.join(QStringLiteral(" ou ")) +
                                              u')')
                    : kDigitoErrado);
}

QString PedidoDoEvento(const xml::Node& raiz)
{
    const QString tp = Texto(raiz, QStringLiteral("evento/infEvento/tpEvento"));
    if (tp == QLatin1String("110111"))
        return QStringLiteral("do pedido de cancelamento");
    if (tp == QLatin1String("110110"))
        return QStringLiteral("da carta de correção");
    return QStringLiteral("do evento");
}

// A normal interstate exit taxes no item above the rate between the two states (693), nor an
// imported item (origin 1, 2, 3 or 8) taxed as such (CST 00, 10, 20, 70, 90) above 4 % (663).
// Returns, annulments and sales to order, direct sales of new vehicles, goods delivered in
// another state than the issuer's or withdrawn in another than the recipient's and, before July
// 2016, a recipient who pays no ICMS stand outside them.
QString ConfereAliquotaInterestadual(const xml::Node& r)
{
    const QString ide = QStringLiteral("infNFe/ide/");
    if (Texto(r, ide + QStringLiteral("idDest")) != QLatin1String("2") ||
        Texto(r, ide + QStringLiteral("tpNF")) != QLatin1String("1") ||
        Texto(r, ide + QStringLiteral("finNFe")) != QLatin1String("1"))
        return {};
    const QString ufEmit = Texto(r, QStringLiteral("infNFe/emit/enderEmit/UF"));
    const QString ufDest = Texto(r, QStringLiteral("infNFe/dest/enderDest/UF"));
    const QString entrega = Texto(r, QStringLiteral("infNFe/entrega/UF"));
    const QString retirada = Texto(r, QStringLiteral("infNFe/retirada/UF"));
    if ((!entrega.isEmpty() && entrega != ufEmit) || (!retirada.isEmpty() && retirada != ufDest))
        return {};
    if (Texto(r, ide + QStringLiteral("dhEmi")).left(10) < QLatin1String("2016-07-01") &&
        Texto(r, QStringLiteral("infNFe/dest/indIEDest")) == QLatin1String("9"))
        return {};
    const std::vector<xml::Node> itens = Filhos(r, QStringLiteral("infNFe/det"));
    for (const xml::Node& det : itens) {
        const QString tpOp = Texto(det, QStringLiteral("prod/veicProd/tpOp"));
        if (tpOp == QLatin1String("2") || tpOp == QLatin1String("3"))
            return {};
    }
    static const QStringList importadas = {"1", "2", "3", "8"};
    static const QStringList tributadas = {"00", "10", "20", "70", "90"};
    for (const xml::Node& det : itens) {
        // The returns and annulments of the Tabela de CFOP (indRetor, indAnula) besides the list.
        const QString cfop = Texto(det, QStringLiteral("prod/CFOP"));
        if (saida::CfopForaDaAliquotaInterestadual(cfop) || regras_nfe_valores::CfopDeRetorno(cfop) ||
            regras_nfe_valores::CfopDeAnulacao(cfop))
            continue;
        for (const xml::Node& grupo : Filhos(det, QStringLiteral("imposto/ICMS"))) {
            for (const xml::Node& icms : grupo.children()) {
                const QString p = icms.child(QStringLiteral("pICMS")).text();
                const QString orig = icms.child(QStringLiteral("orig")).text().trimmed();
                const bool importada = importadas.contains(orig);
                const auto limite = saida::AliquotaInterestadual(ufEmit, ufDest, orig);
                if (p.isEmpty() || !limite || p.toDouble() <= *limite ||
                    (importada && !tributadas.contains(icms.child(QStringLiteral("CST")).text().trimmed())))
                    continue;
                return ComRegra(QStringLiteral("Erro! O item %1 (produto %2) está com alíquota de ICMS de %3%, acima da "
                                               "alíquota interestadual de %4 para %5 (%6%)! Corrija a alíquota no campo "
                                               "ICMS do item na aba Produtos e salve a nota novamente.")
                                    .arg(det.attribute(QStringLiteral("nItem")), Texto(det, QStringLiteral("prod/cProd")),
                                         QString::number(p.toDouble(), 'f', 2).replace(u'.', u','), ufEmit, ufDest,
                                         QString::number(*limite, 'f', 2).replace(u'.', u',')),
                                importada ? 663 : 693);
            }
        }
    }
    return {};
}

// The NF-e's own access key, from infNFe's Id ("NFe" and 44 digits).
QString ChaveDaNota(const xml::Node& r)
{
    const std::vector<xml::Node> inf = Filhos(r, QStringLiteral("infNFe"));
    return inf.empty() ? QString() : inf.front().attribute(QStringLiteral("Id")).mid(3);
}

QString ConfereDigitoDaChave(const xml::Node& r)
{
    // A request without its Id is the schema's to refuse.
    const QString chave = ChaveDaNota(r);
    if (chave.isEmpty() || saida::ChaveAcessoValida(chave))
        return {};
    return QStringLiteral("Erro! A chave de acesso da nota (%1) não é válida: o dígito verificador não confere! Salve a "
                          "nota novamente (F3) para refazer a chave.")
        .arg(chave);
}

// The access key against the identification it names: state, year and month of issue, issuer,
// model, series, number, emission type, numeric code and check digit. The first part that
// disagrees, in the clerk's words.
QString ConfereChaveDaNota(const xml::Node& r)
{
    const QString chave = ChaveDaNota(r);
    if (!saida::ChaveAcessoValida(chave))
        return {};
    auto recusa = [&chave](const QString& parte, const QString& naChave, const QString& naNota) {
        return QStringLiteral("Erro! A chave de acesso da nota (%1) não confere com a própria nota: %2 é %3 na chave e %4 "
                              "na nota! Salve a nota novamente (F3) para refazer a chave, ou transmita-a no modo em que "
                              "foi emitida.")
            .arg(chave, parte, naChave.isEmpty() ? QStringLiteral("vazio") : naChave,
                 naNota.isEmpty() ? QStringLiteral("vazio") : naNota);
    };
    const QString ide = QStringLiteral("infNFe/ide/");
    const QString dhEmi = Texto(r, ide + QStringLiteral("dhEmi"));
    QString emitente = Texto(r, QStringLiteral("infNFe/emit/CNPJ"));
    if (emitente.isEmpty())
        emitente = Texto(r, QStringLiteral("infNFe/emit/CPF")).rightJustified(14, u'0');
    auto numero = [](const QString& v, int tamanho) { return v.rightJustified(tamanho, u'0'); };
    const struct {
        const char* parte;
        int inicio, tamanho;
        QString naNota;
    } partes[] = {
        {"o estado (cUF)", 0, 2, Texto(r, ide + QStringLiteral("cUF"))},
        {"o ano e mês da emissão", 2, 4, dhEmi.mid(2, 2) + dhEmi.mid(5, 2)},
        {"o CNPJ do emitente", 6, 14, emitente},
        {"o modelo", 20, 2, Texto(r, ide + QStringLiteral("mod"))},
        {"a série", 22, 3, numero(Texto(r, ide + QStringLiteral("serie")), 3)},
        {"o número", 25, 9, numero(Texto(r, ide + QStringLiteral("nNF")), 9)},
        {"o tipo de emissão (tpEmis)", 34, 1, Texto(r, ide + QStringLiteral("tpEmis"))},
        {"o código numérico (cNF)", 35, 8, Texto(r, ide + QStringLiteral("cNF"))},
        {"o dígito verificador (cDV)", 43, 1, Texto(r, ide + QStringLiteral("cDV"))},
    };
    for (const auto& p : partes) {
        const QString naChave = chave.mid(p.inicio, p.tamanho);
        if (naChave != p.naNota)
            return recusa(QString::fromUtf8(p.parte), naChave, p.naNota);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// The buyer abroad (720, 790, 792, 925) and the destination state's group (694, 852's writer
// aside). One block: the rules read the recipient and the items as the request carries them.

// A recipient abroad: the operation with the exterior, or an address in state "EX".
bool DestinatarioNoExterior(const xml::Node& r)
{
    return Texto(r, QStringLiteral("infNFe/ide/idDest")) == QLatin1String("3") ||
           Texto(r, QStringLiteral("infNFe/dest/enderDest/UF")).trimmed().toUpper() == QLatin1String("EX");
}

// The operations with the exterior the authority excepts from 720 and 790: an item exporting
// goods received for that end (7501) or fixed assets (7552); fuel sold to a consumer or user
// abroad (7667, consumed in "EX"), whose buyer may be Brazilian.
struct ExcecoesExterior {
    bool exportacaoIndireta = false, combustivel = false;
};
ExcecoesExterior ExcecoesDoExterior(const xml::Node& r)
{
    ExcecoesExterior e;
    for (const xml::Node& det : Filhos(r, QStringLiteral("infNFe/det"))) {
        const QString cfop = Texto(det, QStringLiteral("prod/CFOP")).trimmed();
        e.exportacaoIndireta = e.exportacaoIndireta || cfop == QLatin1String("7501") || cfop == QLatin1String("7552");
        e.combustivel = e.combustivel || (cfop == QLatin1String("7667") &&
                                          Texto(det, QStringLiteral("prod/comb/UFCons")).trimmed() == QLatin1String("EX"));
    }
    return e;
}

QString ConfereEstrangeiro(const xml::Node& r, int regra)
{
    const std::vector<xml::Node> dest = Filhos(r, QStringLiteral("infNFe/dest"));
    if (dest.empty())
        return {};
    const xml::Node d = dest.front();
    const bool exterior = DestinatarioNoExterior(r);
    // The fuel's exception lets a CNPJ stand where idEstrangeiro would (720) only for a buyer
    // in Brazil (cPais 1058).
    const ExcecoesExterior excecoes = ExcecoesDoExterior(r);
    const bool compradorNoBrasil = Texto(d, QStringLiteral("enderDest/cPais")).trimmed() == QLatin1String("1058");
    const bool temId = !d.child(QStringLiteral("idEstrangeiro")).isNull();
    const QString ie = d.child(QStringLiteral("IE")).text().trimmed();
    const QString indIE = d.child(QStringLiteral("indIEDest")).text().trimmed();
    const QString caixa = QStringLiteral("o número de identificação do cliente no exterior no campo RG/IE da aba "
                                         "Destinatário");
    switch (regra) {
    case 720:
        if (!exterior || temId || excecoes.exportacaoIndireta || (excecoes.combustivel && compradorNoBrasil))
            return {};
        return QStringLiteral("Erro! O destinatário é do exterior (UF EX), mas a nota não traz a sua identificação de "
                              "estrangeiro (idEstrangeiro)%1! Informe %2 (o CPF/CNPJ fica vazio) e salve a nota "
                              "novamente (F3).")
            .arg(Texto(d, QStringLiteral("CNPJ")).isEmpty() && Texto(d, QStringLiteral("CPF")).isEmpty()
                     ? QString()
                     : QStringLiteral(", e sim um CPF/CNPJ brasileiro (%1)")
                           .arg(Texto(d, QStringLiteral("CNPJ")) + Texto(d, QStringLiteral("CPF"))),
                 caixa);
    case 792:
        // The rule reads the address abroad (UF EX), not the operation: an export billed to a
        // trading company in Brazil (7501) carries its registration.
        if (d.child(QStringLiteral("enderDest")).child(QStringLiteral("UF")).text().trimmed().toUpper() != QLatin1String("EX") ||
            ie.isEmpty())
            return {};
        return QStringLiteral("Erro! O destinatário é do exterior (UF EX) e a nota traz a inscrição estadual %1, que "
                              "a SEFAZ não aceita de um destinatário no exterior! Informe %2, não como inscrição, e "
                              "salve a nota novamente (F3).")
            .arg(ie, caixa);
    case 925:
        if (!temId || ie.isEmpty())
            return {};
        return QStringLiteral("Erro! A nota traz a identificação de estrangeiro (%1) e também a inscrição estadual "
                              "%2 do destinatário, que a SEFAZ não aceita juntas! Deixe só %3 e salve a nota "
                              "novamente (F3).")
            .arg(d.child(QStringLiteral("idEstrangeiro")).text().trimmed(), ie, caixa);
    case 790:
        if (!exterior || indIE.isEmpty() || indIE == QLatin1String("9") || excecoes.exportacaoIndireta ||
            excecoes.combustivel)
            return {};
        return QStringLiteral("Erro! O destinatário é do exterior (UF EX), mas a nota o indica como %1 (indIEDest %2): "
                              "no exterior o destinatário não é contribuinte do ICMS! Informe %3 (não como "
                              "inscrição nem ISENTO) e salve a nota novamente (F3).")
            .arg(indIE == QLatin1String("1") ? QStringLiteral("contribuinte do ICMS") : QStringLiteral("contribuinte isento"),
                 indIE, caixa);
    default:
        return {};
    }
}

// The CFOPs the authority excepts from 694: by name, and the returns and remittances of its
// Tabela de CFOP (indRetor, indRemes).
bool CfopForaDaPartilha(const QString& cfop)
{
    static const QStringList codigos = {"6552", "6922", "6929"};
    return codigos.contains(cfop) || regras_nfe_valores::CfopDeRetorno(cfop) || regras_nfe_valores::CfopDeRemessa(cfop);
}

QString ConferePartilhaPresente(const xml::Node& r)
{
    const QString ide = QStringLiteral("infNFe/ide/");
    if (Texto(r, ide + QStringLiteral("idDest")) != QLatin1String("2") ||
        Texto(r, ide + QStringLiteral("indFinal")) != QLatin1String("1") ||
        Texto(r, QStringLiteral("infNFe/dest/indIEDest")) != QLatin1String("9") || DestinatarioNoExterior(r))
        return {};
    const std::vector<xml::Node> itens = Filhos(r, QStringLiteral("infNFe/det"));
    // A note with services is outside the rule.
    for (const xml::Node& det : itens)
        if (!det.child(QStringLiteral("imposto")).child(QStringLiteral("ISSQN")).isNull())
            return {};
    ItemPartilha base;
    base.tpNF = Texto(r, ide + QStringLiteral("tpNF"));
    base.finNFe = Texto(r, ide + QStringLiteral("finNFe"));
    base.crt = Texto(r, QStringLiteral("infNFe/emit/CRT"));
    base.dhEmi = Texto(r, ide + QStringLiteral("dhEmi"));
    base.ufEmit = Texto(r, QStringLiteral("infNFe/emit/enderEmit/UF"));
    base.ufEntrega = Texto(r, QStringLiteral("infNFe/entrega/UF"));
    for (const ChaveReferenciada& c : ChavesReferenciadas(r))
        if (c.tag == QLatin1String("refNFe") && c.chave.size() == 44 && c.chave.mid(2, 2) < QLatin1String("16"))
            base.devolucaoAnterior2016 = true;
    for (const xml::Node& det : itens) {
        const xml::Node imposto = det.child(QStringLiteral("imposto"));
        if (!imposto.child(QStringLiteral("ICMSUFDest")).isNull())
            continue;
        ItemPartilha item = base;
        item.cfop = Texto(det, QStringLiteral("prod/CFOP"));
        item.cProdANP = Texto(det, QStringLiteral("prod/comb/cProdANP"));
        bool partilhaNoIcms = false;
        for (const xml::Node& grupo : Filhos(det, QStringLiteral("imposto/ICMS")))
            for (const xml::Node& icms : grupo.children()) {
                partilhaNoIcms = partilhaNoIcms || icms.name() == QLatin1String("ICMSPart");
                item.cst = icms.child(QStringLiteral("CST")).text().trimmed();
                if (item.cst.isEmpty())
                    item.cst = icms.child(QStringLiteral("CSOSN")).text().trimmed();
            }
        if (partilhaNoIcms || PartilhaDispensada(item))
            continue;
        return QStringLiteral("Erro! O item %1 (produto %2) vai a consumidor final não contribuinte de outro estado "
                              "(%3) e não traz o grupo do ICMS da UF de destino (a partilha do ICMS), que a SEFAZ "
                              "exige nessa venda! Salve a nota novamente (F3) para que a partilha seja escrita, ou "
                              "confira os campos Cons. Final e RG/IE da aba Destinatário.")
            .arg(det.attribute(QStringLiteral("nItem")), Texto(det, QStringLiteral("prod/cProd")),
                 Texto(r, QStringLiteral("infNFe/dest/enderDest/UF")));
    }
    return {};
}

std::vector<RegraPedido> MontaRegras()
{
    std::vector<RegraPedido> regras;
    const QString nfe = QStringLiteral("NFe"), evento = QStringLiteral("envEvento"),
                  consulta = QStringLiteral("consSitNFe");

    // Every CPF and CNPJ of the NF-e, party by party; an item's, in the walk over the items
    // (RecusaDocumentosDoItem).
    for (const ParteNfe& p : kPartesNfe) {
        if (QLatin1String(p.grupo).startsWith(QLatin1String("infNFe/det/")))
            continue;
        for (const auto& [tag, numero] : {std::pair{QStringLiteral("CNPJ"), p.regraCnpj}, std::pair{QStringLiteral("CPF"), p.regraCpf}})
            if (numero >= 0)
                regras.push_back({numero, nfe, [&p, tag](const xml::Node& r) { return ConfereDocumentos(r, p, tag); }});
    }

    // A recipient who pays no ICMS (no registration) buys as a final consumer, save abroad.
    regras.push_back({696, nfe, [](const xml::Node& r) -> QString {
                          const QString ide = QStringLiteral("infNFe/ide/");
                          if (Texto(r, QStringLiteral("infNFe/dest/indIEDest")) != QLatin1String("9") ||
                              Texto(r, ide + QStringLiteral("indFinal")) != QLatin1String("0") ||
                              Texto(r, ide + QStringLiteral("tpNF")) != QLatin1String("1") ||
                              Texto(r, ide + QStringLiteral("idDest")) == QLatin1String("3"))
                              return {};
                          return QStringLiteral(
                              "Erro! O destinatário não é contribuinte do ICMS (não tem inscrição estadual no campo "
                              "RG/IE da aba Destinatário), mas o campo Cons. Final está em \"0 - Não\"! A venda a um "
                              "não contribuinte é a consumidor final: escolha \"1 - Sim\" no campo Cons. Final, ou "
                              "informe a inscrição estadual do destinatário, e salve a nota novamente (F3).");
                      }});

    // The access key names the NF-e it is the key of.
    regras.push_back({253, nfe, ConfereDigitoDaChave});
    regras.push_back({502, nfe, ConfereChaveDaNota});

    // An interstate exit at no more than the rate between the two states.
    regras.push_back({0, nfe, ConfereAliquotaInterestadual});

    // The referenced keys: the check digit (547), then the model each reference takes (679),
    // an NF-e's and a CT-e's alike (BA02-10, BA19-10, BA02-34, BA19-34).
    regras.push_back({547, nfe, [](const xml::Node& r) -> QString {
                          for (const ChaveReferenciada& c : ChavesReferenciadas(r))
                              if (!saida::ChaveAcessoValida(c.chave))
                                  return RecusaReferencia(c, kDigitoErrado);
                          return {};
                      }});
    regras.push_back({0, nfe, [](const xml::Node& r) -> QString {
                          for (const ChaveReferenciada& c : ChavesReferenciadas(r)) {
                              if (c.tag == QLatin1String("refCTe") && !saida::ChaveDoModelo(c.chave, QStringLiteral("57")))
                                  return ComRegra(RecusaReferencia(c, ModeloErrado(c.chave, QStringLiteral("de um CT-e (57)"))), 679);
                              if (c.tag == QLatin1String("refNFe") && !saida::ChaveReferenciavelNfe(c.chave))
                                  return ComRegra(RecusaReferencia(c, ModeloErrado(c.chave, QStringLiteral(
                                                                                            "de uma NF-e (55), NFC-e (65) ou CF-e SAT (59)"))),
                                                  679);
                          }
                          return {};
                      }});

    // The events: the author's document, the key of the NF-e and its model.
    static const ParteNfe autorEvento = {"evento/infEvento", "do autor do evento (o emitente)",
                                         "o campo CPF/CNPJ do cadastro da empresa", 489, 490};
    for (const auto& [tag, numero] : {std::pair{QStringLiteral("CNPJ"), autorEvento.regraCnpj},
                                      std::pair{QStringLiteral("CPF"), autorEvento.regraCpf}})
        regras.push_back({numero, evento, [tag](const xml::Node& r) { return ConfereDocumentos(r, autorEvento, tag); }});
    regras.push_back({236, evento, [](const xml::Node& r) {
                          return ConfereChaveNfe(r, QStringLiteral("evento/infEvento/chNFe"), PedidoDoEvento(r), false, {});
                      }});
    regras.push_back({618, evento, [](const xml::Node& r) {
                          return ConfereChaveNfe(r, QStringLiteral("evento/infEvento/chNFe"), PedidoDoEvento(r), true,
                                                 {QStringLiteral("55")});
                      }});

    // The situation query: the key and its model (an NF-e or an NFC-e).
    regras.push_back({236, consulta, [](const xml::Node& r) {
                          return ConfereChaveNfe(r, QStringLiteral("chNFe"), QStringLiteral("da consulta"), false, {});
                      }});
    regras.push_back({618, consulta, [](const xml::Node& r) {
                          return ConfereChaveNfe(r, QStringLiteral("chNFe"), QStringLiteral("da consulta"), true,
                                                 {QStringLiteral("55"), QStringLiteral("65")});
                      }});

    // The buyer abroad: its foreign identification, no registration, no contributor; the
    // destination state's group where the sale requires it.
    for (const int numero : {720, 792, 925, 790})
        regras.push_back({numero, nfe, [numero](const xml::Node& r) { return ConfereEstrangeiro(r, numero); }});
    regras.push_back({694, nfe, ConferePartilhaPresente});

    AcrescentaRegrasValoresNfe(regras);
    AcrescentaRegrasConferenciasNfe(regras);
    AcrescentaRegrasOperacaoNfe(regras);
    AcrescentaRegrasReferenciasNfe(regras);
    return regras;
}

}  // namespace

QString RecusaDocumentosDoItem(const xml::Node& det, const xml::Node& di)
{
    static const ParteNfe& importacao = *std::find_if(std::begin(kPartesNfe), std::end(kPartesNfe), [](const ParteNfe& p) {
        return QLatin1String(p.grupo) == QLatin1String("infNFe/det/prod/DI");
    });
    for (const auto& [tag, numero] : {std::pair{"CNPJ", importacao.regraCnpj}, std::pair{"CPF", importacao.regraCpf}}) {
        for (xml::Node c = di.firstElement(); !c.isNull(); c = c.nextElement()) {
            if (std::strcmp(c.nameUtf8(), tag) != 0)
                continue;
            const QString valor = QString::fromUtf8(c.textUtf8());
            const QString t = QString::fromLatin1(tag);
            if (DocumentoAceito(t, valor))
                continue;
            const QString recusa = RecusaDocumento(t, valor, importacao, QStringLiteral(" do item ") + det.attribute(QStringLiteral("nItem")));
            return numero > 0 ? ComRegra(recusa, numero) : recusa;
        }
    }
    return {};
}

bool CombustivelNaoDerivadoDePetroleo(const QString& anp)
{
    static const QStringList codigos = {"820101001", "820101010", "810102001", "810102004", "810102002", "810102003",
                                        "810101002", "810101001", "810101003", "220101003", "220101004", "220101002",
                                        "220101001", "220101005", "220101006", "560101001"};
    return codigos.contains(anp);
}

bool PartilhaDispensada(const ItemPartilha& item)
{
    // The authority's exceptions to 694, in the order it publishes them (the group ICMSPart,
    // the request's own, is looked for where the request is read).
    if (item.dhEmi.left(10) < QLatin1String("2016-07-01"))
        return true;
    if (item.finNFe == QLatin1String("4") && item.devolucaoAnterior2016)
        return true;
    if (item.tpNF == QLatin1String("0"))
        return true;
    if (!item.cProdANP.isEmpty() && !CombustivelNaoDerivadoDePetroleo(item.cProdANP))
        return true;
    if (!item.ufEntrega.isEmpty() && item.ufEntrega == item.ufEmit)
        return true;
    if (CfopForaDaPartilha(item.cfop))
        return true;
    // Exempt, immune or untaxed items.
    static const QStringList isentos = {"40", "41", "103", "300", "400"};
    if (isentos.contains(item.cst))
        return true;
    // Complementary and adjustment notes; an issuer of the Simples Nacional, the individual
    // micro-entrepreneur (CRT 4) among them.
    if (item.finNFe == QLatin1String("2") || item.finNFe == QLatin1String("3") || item.crt == QLatin1String("1") ||
        item.crt == QLatin1String("4"))
        return true;
    return false;
}

QString MotivoSemPartilha(const NotaPartilha& nota)
{
    if (nota.exterior)
        return QStringLiteral("o destinatário está no exterior");
    if (nota.idDest != QLatin1String("2"))
        return QStringLiteral("a operação não é interestadual");
    if (vb::Left(vb::Trim(nota.tpcons), 1) != QLatin1String("1"))
        return QStringLiteral("a venda não é a consumidor final (\"Cons. Final\" 0 - Não)");
    if (nota.indIEDest == QLatin1String("1"))
        return QStringLiteral("o destinatário é contribuinte do ICMS (tem inscrição estadual) e paga ele mesmo o "
                              "ICMS do estado de destino");
    if (nota.indIEDest != QLatin1String("9"))
        return QStringLiteral("o destinatário é contribuinte isento de inscrição (ISENTO), não consumidor final não "
                              "contribuinte");
    if (nota.comServico)
        return QStringLiteral("a nota tem serviços");
    return {};
}

bool PartilhaNoItem(const NotaPartilha& nota, const ItemPartilha& item, bool chavePartilha)
{
    return PartilhaDevida(nota) && (chavePartilha || !PartilhaDispensada(item));
}

bool DestinatarioNoExterior(const QString& cpf, const QString& uf)
{
    return vb::Trim(cpf) == QLatin1String("EXTERIOR") || vb::Trim(uf).toUpper() == QLatin1String("EX");
}

QString IndIEDestinatario(bool exterior, const QString& rg)
{
    const QString ie = exterior ? QString() : vb::Trim(rg);
    if (ie.toUpper() == QLatin1String("ISENTO"))
        return QStringLiteral("2");
    return ie.isEmpty() ? QStringLiteral("9") : QStringLiteral("1");
}

bool NotaComServico(db::Database& banco, const QString& serie, const QString& nfnr)
{
    return banco.Scalar(QStringLiteral("select count(*) from nf_corpo where nfnr = ? and serie = ? and tipoprod = ?"),
                        {nfnr, serie, QStringLiteral("S")})
               .toLongLong() > 0;
}

const std::vector<RegraPedido>& RegrasNfe()
{
    static const std::vector<RegraPedido> regras = MontaRegras();
    return regras;
}

}  // namespace nfe
