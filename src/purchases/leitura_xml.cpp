#include "purchases/leitura_xml.h"

#include "shell/rotinas.h"
#include "shell/xml_texto.h"

#include <array>
#include <utility>
#include <vector>

namespace compras {

namespace {

// Trimmed, cut to the width (0: whole) and trimmed again: the same text whether it is stored
// or searched, so that a product is found again by the code it was stored with.
QString Corta(const QString& texto, int largura)
{
    QString t = texto.trimmed();
    if (largura > 0 && t.size() > largura)
        t = t.left(largura).trimmed();
    return t;
}

double Numero(const QString& texto)
{
    return NumeroXml(texto).value_or(0.0);
}

}  // namespace

std::optional<double> NumeroXml(QStringView texto)
{
    const QStringView t = texto.trimmed();
    qsizetype i = 0;
    if (i < t.size() && t[i] == u'-')
        ++i;
    const qsizetype inteiros = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    if (i == inteiros)
        return std::nullopt;
    if (i < t.size() && t[i] == u'.') {
        const qsizetype decimais = ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            ++i;
        if (i == decimais)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);  // QString reads the C locale: the point is the decimal
    if (!ok)
        return std::nullopt;
    return v;
}

VersaoLayout VersaoXml(const QStringList& pecas)
{
    for (const QString& peca : pecas) {
        const auto versao = xmltexto::Atributo(peca, u"versao");
        if (!versao)
            continue;
        if (*versao == u"4.00" || *versao == u"3.10")
            return {*versao, QStringLiteral("3")};
        if (*versao == u"2.00")
            return {*versao, QStringLiteral("2")};
    }
    return {};
}

namespace {

CabecalhoXml LeCabecalho(const QStringList& pecas, QStringView tagData)
{
    CabecalhoXml c;
    bool numeroAchado = false, serieAchada = false;
    for (const QString& peca : pecas) {
        if (xmltexto::NomeIgual(peca, tagData))
            c.dataTexto = Corta(xmltexto::Texto(peca), 10);
        if (xmltexto::NomeIgual(peca, u"infNFe")) {
            QString id = xmltexto::Atributo(peca, u"Id").value_or(QString()).trimmed();
            if (id.startsWith(QStringLiteral("NFe"), Qt::CaseInsensitive))
                id.remove(0, 3);
            c.chave = Corta(id, 44);
        }
        if (!serieAchada && xmltexto::NomeIgual(peca, u"serie")) {
            c.serie = Corta(xmltexto::Texto(peca), 3);
            serieAchada = NumeroXml(c.serie).has_value();
        }
        if (!numeroAchado && xmltexto::NomeIgual(peca, u"nNF")) {
            c.numero = Corta(xmltexto::Texto(peca), 10);
            numeroAchado = NumeroXml(c.numero).has_value();
        }
    }
    c.data = QDate::fromString(c.dataTexto, Qt::ISODate);
    return c;
}

}  // namespace

CabecalhoXml LeCabecalhoV2(const QStringList& pecas)
{
    return LeCabecalho(pecas, u"dEmi");
}

CabecalhoXml LeCabecalhoV3(const QStringList& pecas)
{
    return LeCabecalho(pecas, u"dhEmi");
}

bool GtinXml(const QString& texto)
{
    const auto n = texto.size();
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return false;
    for (QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// ---- The item-parser engine ------------------------------------------------------------

namespace {

// The values of the item being read, as text.
enum Campo {
    CodProduto, Gtin, Descricao, Ncm, Cfop, Unidade, Quantidade, PrecoUnitario, Frete,
    Desconto, Outros, Seguro, TotalItem, Origem, SituacaoIcms, BaseIcms, AliquotaIcms,
    ValorIcms, BaseSt, Mva, ValorSt, SituacaoIpi, AliquotaIpi, ValorIpi, SituacaoPis,
    AliquotaPis, ValorPis, SituacaoCofins, AliquotaCofins, ValorCofins, NumCampos
};

enum Grupo { SemGrupo, GrupoIcms, GrupoIpi, GrupoPis, GrupoCofins, NumGrupos };

enum class Casa {
    Nome,          // the piece names this element
    Prefixo,       // the piece's name begins so (also a closing piece: "/ICMS00")
    PrefixoSemSt,  // begins so, but is not the substitution group (PISST, COFINSST)
};

enum class Acao { Valor, Liga, Desliga, FechaItem };

struct Linha {
    const char16_t* etiqueta;
    Casa casa;
    Grupo so;  // tried only while this group is open
    Acao acao;
    Campo campo = NumCampos;  // Valor
    int largura = 0;          // Valor: most characters kept, 0 the whole value
    Grupo alvo = SemGrupo;    // Liga, Desliga
};

constexpr Linha V(const char16_t* e, Campo c, int largura = 0, Grupo so = SemGrupo)
{
    return {e, Casa::Nome, so, Acao::Valor, c, largura, SemGrupo};
}
constexpr Linha Abre(const char16_t* e, Grupo g, Casa casa = Casa::Prefixo)
{
    return {e, casa, SemGrupo, Acao::Liga, NumCampos, 0, g};
}
constexpr Linha Fecha(const char16_t* e, Grupo g, Grupo so = SemGrupo)
{
    return {e, Casa::Prefixo, so, Acao::Desliga, NumCampos, 0, g};
}

// How a member closes an item.
enum class Busca { GtinOuCodigo, Gtin, Nenhuma };

struct Membro {
    std::vector<Linha> linhas;
    bool propoeProduto = false;     // outgoing CFOP and situation, origin 1 becomes 2
    Busca busca = Busca::Nenhuma;
    bool precoDeVenda = false;      // the product's sale price, else 0, instead of the item's
    bool ligaProduto = false;       // cdproi = the product found
    bool exigeQuantidade = false;   // an item without a numeric quantity gives no row
    bool dsproiNulo = false;
};

void Acrescenta(std::vector<Linha>& l, std::initializer_list<Linha> mais)
{
    l.insert(l.end(), mais.begin(), mais.end());
}

std::vector<Linha> Produto()
{
    return {V(u"cProd", CodProduto, 13), V(u"cEAN", Gtin), V(u"xProd", Descricao, 40),
            V(u"NCM", Ncm, 8),           V(u"CFOP", Cfop, 4), V(u"uCom", Unidade, 6),
            V(u"qCom", Quantidade),      V(u"vUnCom", PrecoUnitario), V(u"vFrete", Frete),
            V(u"vDesc", Desconto),       V(u"vOutro", Outros), V(u"vSeg", Seguro),
            V(u"vProd", TotalItem)};
}

// The ICMS group: the opening of the PIS group also ends it, then the group's own rows.
void Icms(std::vector<Linha>& l, bool leCst)
{
    Acrescenta(l, {Fecha(u"pis", GrupoIcms, GrupoIcms), Abre(u"icms", GrupoIcms)});
    if (leCst)
        l.push_back(V(u"CST", SituacaoIcms, 2, GrupoIcms));
    Acrescenta(l, {V(u"vBC", BaseIcms, 0, GrupoIcms), V(u"pICMS", AliquotaIcms, 0, GrupoIcms),
                   V(u"vICMS", ValorIcms, 0, GrupoIcms), V(u"vBCST", BaseSt, 0, GrupoIcms),
                   V(u"pMVAST", Mva, 0, GrupoIcms), V(u"vICMSST", ValorSt, 0, GrupoIcms),
                   Fecha(u"/icms", GrupoIcms, GrupoIcms)});
}

void Ipi(std::vector<Linha>& l)
{
    Acrescenta(l, {Abre(u"ipi", GrupoIpi), Fecha(u"/ipi", GrupoIpi),
                   V(u"CST", SituacaoIpi, 2, GrupoIpi), V(u"pIPI", AliquotaIpi, 0, GrupoIpi),
                   V(u"vIPI", ValorIpi, 0, GrupoIpi)});
}

// PIS and COFINS, then the end of the item. The substitution groups PISST and COFINSST open
// neither group: their rates and values are not those of the item's PIS and COFINS.
void PisCofinsEFim(std::vector<Linha>& l)
{
    Acrescenta(l, {Abre(u"pis", GrupoPis, Casa::PrefixoSemSt), Fecha(u"/pis", GrupoPis),
                   V(u"CST", SituacaoPis, 2, GrupoPis), V(u"pPIS", AliquotaPis, 0, GrupoPis),
                   V(u"vPIS", ValorPis, 0, GrupoPis),
                   Abre(u"cofins", GrupoCofins, Casa::PrefixoSemSt),
                   Fecha(u"/cofins", GrupoCofins), V(u"CST", SituacaoCofins, 2, GrupoCofins),
                   V(u"pCOFINS", AliquotaCofins, 0, GrupoCofins),
                   V(u"vCOFINS", ValorCofins, 0, GrupoCofins),
                   {u"/det", Casa::Nome, SemGrupo, Acao::FechaItem}});
}

Membro Configura(LeitorItens leitor, bool simplesNacional)
{
    Membro m;
    std::vector<Linha>& l = m.linhas;
    l = Produto();
    switch (leitor) {
    case LeitorItens::LeItensXml:
        Acrescenta(l, {V(u"orig", Origem, 1), V(u"CSOSN", SituacaoIcms, 3)});
        Icms(l, true);
        Ipi(l);
        m.propoeProduto = true;
        m.busca = Busca::GtinOuCodigo;
        m.precoDeVenda = true;
        m.dsproiNulo = true;
        break;
    case LeitorItens::LeItensXmlV3:
        Acrescenta(l, {V(u"orig", Origem, 10), V(u"CSOSN", SituacaoIcms, 3, GrupoIcms)});
        Icms(l, true);
        m.propoeProduto = true;
        m.busca = Busca::GtinOuCodigo;
        m.precoDeVenda = true;
        m.exigeQuantidade = true;
        m.dsproiNulo = true;
        break;
    case LeitorItens::LeItensV2:
        // Under the Simples Nacional the ICMS group gives only the origin and the CSOSN.
        if (simplesNacional) {
            Acrescenta(l, {V(u"orig", Origem, 10), V(u"CSOSN", SituacaoIcms, 10)});
        } else {
            l.push_back(V(u"orig", Origem, 1));
            Icms(l, true);
        }
        Ipi(l);
        break;
    case LeitorItens::LeItensV3:
        l.push_back(V(u"orig", Origem, 10));
        if (simplesNacional)
            l.push_back(V(u"CSOSN", SituacaoIcms, 10));
        Icms(l, !simplesNacional);
        Ipi(l);
        m.busca = Busca::Gtin;
        m.ligaProduto = true;
        m.exigeQuantidade = true;
        break;
    }
    PisCofinsEFim(l);
    return m;
}

bool Satisfaz(const Linha& linha, QStringView peca, const std::array<bool, NumGrupos>& aberto)
{
    if (linha.so != SemGrupo && !aberto[linha.so])
        return false;
    const QStringView etiqueta(linha.etiqueta);
    switch (linha.casa) {
    case Casa::Nome:
        return xmltexto::NomeIgual(peca, etiqueta);
    case Casa::Prefixo:
        return xmltexto::NomeComeca(peca, etiqueta);
    case Casa::PrefixoSemSt:
        return xmltexto::NomeComeca(peca, etiqueta) &&
               !xmltexto::Nome(peca).mid(etiqueta.size()).startsWith(u"ST", Qt::CaseInsensitive);
    }
    return false;
}

// The outgoing CFOP and situation of a product proposed from a supplier's item: goods bought
// under tax substitution are sold under 5405 with situation 60 and no ICMS rate.
void PropoeSituacao(QString valores[])
{
    if (valores[Origem] == u"1")
        valores[Origem] = QStringLiteral("2");
    static const QStringList st = {"10", "30", "60", "70", "201", "202", "203", "500"};
    static const QStringList tributada = {"20", "51", "90", "900", "300", "101", "102", "103"};
    QString& situacao = valores[SituacaoIcms];
    if (st.contains(situacao)) {
        valores[Cfop] = QStringLiteral("5405");
        situacao = QStringLiteral("60");
        valores[AliquotaIcms] = QStringLiteral("0");
        return;
    }
    valores[Cfop] = QStringLiteral("5102");
    if (tributada.contains(situacao))
        situacao = QStringLiteral("00");
    else if (situacao == u"400")
        situacao = QStringLiteral("40");
}

// Where each value of the item goes in its row.
constexpr std::pair<Campo, QString ItemXml::*> kTextos[] = {
    {CodProduto, &ItemXml::cdpro},       {Descricao, &ItemXml::dspro},
    {Ncm, &ItemXml::ncm},                {Cfop, &ItemXml::cfop},
    {Unidade, &ItemXml::un},             {Origem, &ItemXml::orig},
    {SituacaoIcms, &ItemXml::cst},       {SituacaoIpi, &ItemXml::cstipi},
    {SituacaoPis, &ItemXml::cstpis},     {SituacaoCofins, &ItemXml::cstcf},
};
constexpr std::pair<Campo, double ItemXml::*> kNumeros[] = {
    {PrecoUnitario, &ItemXml::vrun},     {TotalItem, &ItemXml::vrtl},
    {Frete, &ItemXml::frete},            {Desconto, &ItemXml::desconto},
    {Outros, &ItemXml::outros},          {Seguro, &ItemXml::seguro},
    {BaseIcms, &ItemXml::bcicms},        {AliquotaIcms, &ItemXml::icm},
    {ValorIcms, &ItemXml::vricms},       {BaseSt, &ItemXml::bcicmst},
    {Mva, &ItemXml::iva},                {ValorSt, &ItemXml::vrst},
    {AliquotaIpi, &ItemXml::ipi},        {ValorIpi, &ItemXml::vripi},
    {AliquotaPis, &ItemXml::pis},        {ValorPis, &ItemXml::vrpis},
    {AliquotaCofins, &ItemXml::pcf},     {ValorCofins, &ItemXml::vrcf},
};

}  // namespace

QList<ItemXml> LeItens(LeitorItens leitor, const QStringList& pecas, const QString& crt,
                       const BuscaProduto& busca)
{
    const Membro m = Configura(leitor, rotinas::SimplesNacional(crt));
    QList<ItemXml> itens;
    QString valores[NumCampos];
    std::array<bool, NumGrupos> aberto{};

    auto fechaItem = [&] {
        const auto quantidade = NumeroXml(valores[Quantidade]);
        if (m.exigeQuantidade && !quantidade)
            return;
        if (m.propoeProduto)
            PropoeSituacao(valores);
        const bool temGtin = GtinXml(valores[Gtin]);
        std::optional<ProdutoDoCadastro> produto;
        if (busca && m.busca == Busca::GtinOuCodigo)
            produto = temGtin ? busca(true, valores[Gtin]) : busca(false, valores[CodProduto]);
        else if (busca && m.busca == Busca::Gtin && temGtin)
            produto = busca(true, valores[Gtin]);
        ItemXml i;
        i.cditem = int(itens.size()) + 1;
        i.cdproi = m.ligaProduto && produto ? produto->cdbarra : QString();
        i.dsproiNulo = m.dsproiNulo;
        for (const auto& [campo, membro] : kTextos)
            i.*membro = valores[campo];
        for (const auto& [campo, membro] : kNumeros)
            i.*membro = Numero(valores[campo]);
        i.cean = temGtin ? valores[Gtin] : QString();
        i.qtde = quantidade.value_or(0.0);
        if (m.precoDeVenda)
            i.vrun = produto ? produto->venda : 0.0;
        itens.append(i);
    };

    for (const QString& peca : pecas) {
        for (const Linha& linha : m.linhas) {
            if (!Satisfaz(linha, peca, aberto))
                continue;
            switch (linha.acao) {
            case Acao::Valor:
                valores[linha.campo] = Corta(xmltexto::Texto(peca), linha.largura);
                break;
            case Acao::Liga:
                aberto[linha.alvo] = true;
                break;
            case Acao::Desliga:
                aberto[linha.alvo] = false;
                break;
            case Acao::FechaItem:
                fechaItem();
                for (QString& v : valores)
                    v.clear();
                break;
            }
        }
    }
    return itens;
}

}  // namespace compras
