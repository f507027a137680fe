#include "purchases/leitura_xml.h"

#include "platform/digesto_xml.h"
#include "shell/rotinas.h"
#include "shell/xml_texto.h"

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
    xmltexto::Trilha t;
    for (const QString& peca : pecas) {
        t.Passa(peca);
        const QStringView nome = xmltexto::Nome(peca);
        if (nome == u"infNFe") {
            QString id = xmltexto::Atributo(peca, u"Id").value_or(QString()).trimmed();
            if (id.startsWith(QStringLiteral("NFe"), Qt::CaseInsensitive))
                id.remove(0, 3);
            c.chave = Corta(id, 44);
        }
        if (!t.Sob({u"ide"}))
            continue;
        if (nome == tagData)
            c.dataTexto = Corta(xmltexto::Texto(peca), 10);
        if (!serieAchada && nome == u"serie") {
            c.serie = Corta(xmltexto::Texto(peca), 3);
            serieAchada = NumeroXml(c.serie).has_value();
        }
        if (!numeroAchado && nome == u"nNF") {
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

ProtocoloXml LeProtocoloXml(const QStringList& pecas)
{
    ProtocoloXml p;
    xmltexto::Trilha t;
    for (const QString& peca : pecas) {
        t.Passa(peca);
        const QStringView nome = xmltexto::Nome(peca);
        if (nome == u"infNFe" && p.chaveNota.isEmpty()) {
            QString id = xmltexto::Atributo(peca, u"Id").value_or(QString()).trimmed();
            if (id.startsWith(QStringLiteral("NFe"), Qt::CaseInsensitive))
                id.remove(0, 3);
            p.chaveNota = id;
        }
        if (nome == u"DigestValue" && t.Sob({u"NFe", u"Signature", u"SignedInfo", u"Reference"}))
            p.digestNota = xmltexto::Texto(peca).trimmed();
        if (nome == u"infProt" && t.Sob({u"protNFe"}))
            p.presente = true;
        if (!t.Sob({u"protNFe", u"infProt"}))
            continue;
        if (nome == u"cStat")
            p.status = Corta(xmltexto::Texto(peca), 3);
        else if (nome == u"xMotivo")
            p.motivo = Corta(xmltexto::Texto(peca), 255);
        else if (nome == u"chNFe")
            p.chave = xmltexto::Texto(peca).trimmed();
        else if (nome == u"digVal")
            p.digest = xmltexto::Texto(peca).trimmed();
    }
    return p;
}

QString RecusaProtocoloXml(const QStringList& pecas)
{
    const ProtocoloXml p = LeProtocoloXml(pecas);
    if (!p.presente)
        return {};
    if (p.status != u"100" && p.status != u"150") {
        const QString situacao = p.status.isEmpty() ? QStringLiteral("sem status")
                                 : p.motivo.isEmpty() ? p.status
                                                      : p.status + QStringLiteral(" - ") + p.motivo;
        return QStringLiteral("A NF-e do arquivo não foi autorizada pela SEFAZ (%1): somente NF-e "
                              "autorizada (100 ou 150) é importada.")
            .arg(situacao);
    }
    // An authorisation proves the NF-e it names: a protocol copied from another note proves
    // nothing of this one (an empty key matches nothing).
    if (p.chave.isEmpty() || p.chave != p.chaveNota)
        return QStringLiteral("O protocolo de autorização do arquivo é de outra NF-e (chave %1), não da NF-e do "
                              "arquivo (chave %2): o arquivo não prova que a nota foi autorizada e não é importado.")
            .arg(p.chave.isEmpty() ? QStringLiteral("vazia") : p.chave,
                 p.chaveNota.isEmpty() ? QStringLiteral("vazia") : p.chaveNota);
    if (!p.digest.isEmpty() && !p.digestNota.isEmpty() && p.digest != p.digestNota)
        return QStringLiteral("O protocolo de autorização do arquivo foi dado a outro conteúdo da NF-e %1 (o resumo "
                              "digVal %2 do protocolo difere do DigestValue %3 da assinatura): a nota do arquivo não "
                              "é a que a SEFAZ autorizou e não é importada.")
            .arg(p.chaveNota, p.digest, p.digestNota);
    return {};
}

namespace {

// The documents of the authorities (and what their exchanges leave on a disk) that a file of
// the wrong kind usually is, by the root element; the rest are named by their root.
struct OutroDocumento {
    const char16_t* raiz;
    const char* nome;
};
constexpr OutroDocumento kOutrosDocumentos[] = {
    {u"CTe", "um CT-e"}, {u"cteProc", "um CT-e"}, {u"CTeOS", "um CT-e OS"}, {u"cteOSProc", "um CT-e OS"},
    {u"GTVe", "uma GTV-e"}, {u"GTVeProc", "uma GTV-e"}, {u"MDFe", "um MDF-e"}, {u"mdfeProc", "um MDF-e"},
    {u"procEventoNFe", "um evento de NF-e"}, {u"evento", "um evento"}, {u"envEvento", "um pedido de evento"},
    {u"retEnvEvento", "a resposta de um evento"}, {u"procEventoCTe", "um evento de CT-e"},
    {u"eventoCTe", "um evento de CT-e"}, {u"procEventoMDFe", "um evento de MDF-e"},
    {u"eventoMDFe", "um evento de MDF-e"}, {u"resNFe", "um resumo de NF-e"}, {u"resEvento", "um resumo de evento"},
    {u"procInutNFe", "uma inutilização de numeração"}, {u"inutNFe", "um pedido de inutilização"},
    {u"envNFe", "um lote de envio de NF-e"}, {u"CFe", "um cupom fiscal eletrônico (CF-e SAT)"},
};

}  // namespace

QString RecusaOutroDocumento(const QStringList& pecas, bool aceitaCupom, bool soConhecidos)
{
    for (const QString& peca : pecas) {
        QStringView raiz = xmltexto::Nome(peca);
        // The declaration, comments and a doctype come before the root.
        if (raiz.startsWith(u'?') || raiz.startsWith(u'!'))
            continue;
        raiz = raiz.mid(raiz.indexOf(u':') + 1);  // a prefix changes no kind
        if (raiz == u"NFe" || raiz == u"nfeProc" || (aceitaCupom && raiz == u"CFe"))
            return {};
        QString nome;
        for (const OutroDocumento& d : kOutrosDocumentos)
            if (raiz == QStringView(d.raiz))
                nome = QString::fromUtf8(d.nome) + QStringLiteral(" (%1)").arg(raiz.toString());
        if (nome.isEmpty() && soConhecidos)
            return {};
        if (nome.isEmpty())
            nome = QStringLiteral("um documento <%1>").arg(raiz.toString());
        return QStringLiteral("O arquivo não é uma NF-e: é %1. Somente NF-e (modelo 55 ou 65) é importada aqui.")
            .arg(nome);
    }
    return QStringLiteral("O arquivo não tem nenhum documento XML: somente NF-e é importada aqui.");
}

QString RecusaConteudoAlterado(const QStringList& pecas)
{
    const ProtocoloXml p = LeProtocoloXml(pecas);
    // What the emitter signed, else what the authority says it received: a note that carries
    // neither (a draft, an unsigned mirror) has no digest to hold its content against.
    const bool daAssinatura = !p.digestNota.isEmpty();
    const QString esperado = daAssinatura ? p.digestNota : p.digest;
    if (esperado.isEmpty())
        return {};
    // The pieces joined again are the file without the blanks between its tags, which the
    // signer took out too; the digest is taken over the NF-e alone, as it was signed.
    const QString texto = QStringLiteral("<") + pecas.join(QStringLiteral("><")) + QStringLiteral(">");
    const QString calculado = QString::fromLatin1(
        digesto::DigestoComoAssinado(texto.toUtf8(), QByteArrayLiteral("NFe"), QByteArrayLiteral("infNFe")));
    if (calculado == esperado)
        return {};
    const QString nota = p.chaveNota.isEmpty() ? QString() : QStringLiteral(" ") + p.chaveNota;
    const QString origem = daAssinatura ? QStringLiteral("o DigestValue %1 da assinatura").arg(esperado)
                                        : QStringLiteral("o resumo digVal %1 do protocolo").arg(esperado);
    if (calculado.isEmpty())
        return QStringLiteral("O arquivo traz %1, mas não tem o grupo infNFe de uma NF-e para conferir com ele: "
                              "a nota do arquivo não é a que foi assinada e não é importada.")
            .arg(origem);
    return QStringLiteral("O conteúdo da NF-e%1 foi alterado depois de assinado: o resumo do grupo infNFe calculado "
                          "do arquivo (%2) difere d%3. A nota do arquivo não é a que foi assinada e autorizada e não "
                          "é importada.")
        .arg(nota, calculado, origem);
}

QString RecusaArquivoNfe(const QStringList& pecas, bool aceitaCupom, bool soConhecidos)
{
    if (QString outro = RecusaOutroDocumento(pecas, aceitaCupom, soConhecidos); !outro.isEmpty())
        return outro;
    if (QString protocolo = RecusaProtocoloXml(pecas); !protocolo.isEmpty())
        return protocolo;
    return RecusaConteudoAlterado(pecas);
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
    AliquotaPis, ValorPis, SituacaoCofins, AliquotaCofins, ValorCofins, AliquotaSt, BaseStRetido,
    AliquotaStRetido, IcmsSubstituto, ValorStRetido, NumCampos
};

// Where a value of the item stands inside its det.
enum class Lugar { Produto, Icms, Ipi, Pis, Cofins };

struct Linha {
    const char16_t* nome;  // the element's exact name
    Lugar lugar;
    Campo campo;
    int largura = 0;  // most characters kept, 0 the whole value
};

// The elements around a value, from its item det inward: a tax's values lie in its group's
// one child (ICMS00, ICMSSN102, IPITrib, PISAliq...). Read by name alone, the IS group's pIS
// would open the PIS group and IBSCBS's CST 000 become the PIS situation.
bool NoLugar(const xmltexto::Trilha& t, Lugar lugar)
{
    switch (lugar) {
    case Lugar::Produto: return t.Sob({u"det", u"prod"});
    case Lugar::Icms: return t.Sob({u"det", u"imposto", u"ICMS", u"*"});
    case Lugar::Ipi: return t.Sob({u"det", u"imposto", u"IPI", u"*"});
    case Lugar::Pis: return t.Sob({u"det", u"imposto", u"PIS", u"*"});
    case Lugar::Cofins: return t.Sob({u"det", u"imposto", u"COFINS", u"*"});
    }
    return false;
}

// The close of an item: its det, straight under the NF-e's or the coupon's information.
bool FechaItem(const xmltexto::Trilha& t, QStringView peca)
{
    return xmltexto::Nome(peca) == u"/det" && (t.Sob({u"infNFe"}) || t.Sob({u"infCFe"}));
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
    const Lugar p = Lugar::Produto;
    return {{u"cProd", p, CodProduto, 13}, {u"cEAN", p, Gtin},         {u"xProd", p, Descricao, 40},
            {u"NCM", p, Ncm, 8},           {u"CFOP", p, Cfop, 4},      {u"uCom", p, Unidade, 6},
            {u"qCom", p, Quantidade},      {u"vUnCom", p, PrecoUnitario}, {u"vFrete", p, Frete},
            {u"vDesc", p, Desconto},       {u"vOutro", p, Outros},     {u"vSeg", p, Seguro},
            {u"vProd", p, TotalItem}};
}

// The origin: orig in the NF-e, Orig in the coupon.
void Origens(std::vector<Linha>& l, int largura)
{
    Acrescenta(l, {{u"orig", Lugar::Icms, Origem, largura}, {u"Orig", Lugar::Icms, Origem, largura}});
}

void Csosn(std::vector<Linha>& l, int largura)
{
    l.push_back({u"CSOSN", Lugar::Icms, SituacaoIcms, largura});
}

void Icms(std::vector<Linha>& l, bool leCst)
{
    const Lugar g = Lugar::Icms;
    if (leCst)
        l.push_back({u"CST", g, SituacaoIcms, 2});
    Acrescenta(l, {{u"vBC", g, BaseIcms}, {u"pICMS", g, AliquotaIcms}, {u"vICMS", g, ValorIcms},
                   {u"vBCST", g, BaseSt}, {u"pMVAST", g, Mva}, {u"vICMSST", g, ValorSt},
                   {u"pICMSST", g, AliquotaSt}, {u"vBCSTRet", g, BaseStRetido}, {u"pST", g, AliquotaStRetido},
                   {u"vICMSSubstituto", g, IcmsSubstituto}, {u"vICMSSTRet", g, ValorStRetido}});
}

void Ipi(std::vector<Linha>& l)
{
    const Lugar g = Lugar::Ipi;
    Acrescenta(l, {{u"CST", g, SituacaoIpi, 2}, {u"pIPI", g, AliquotaIpi}, {u"vIPI", g, ValorIpi}});
}

// PIS and COFINS. The substitution groups PISST and COFINSST are other groups: their rates
// and values are not those of the item's PIS and COFINS.
void PisCofins(std::vector<Linha>& l)
{
    Acrescenta(l, {{u"CST", Lugar::Pis, SituacaoPis, 2}, {u"pPIS", Lugar::Pis, AliquotaPis},
                   {u"vPIS", Lugar::Pis, ValorPis}, {u"CST", Lugar::Cofins, SituacaoCofins, 2},
                   {u"pCOFINS", Lugar::Cofins, AliquotaCofins}, {u"vCOFINS", Lugar::Cofins, ValorCofins}});
}

Membro Configura(LeitorItens leitor, bool simplesNacional)
{
    Membro m;
    std::vector<Linha>& l = m.linhas;
    l = Produto();
    switch (leitor) {
    case LeitorItens::LeItensXml:
        Origens(l, 1);
        Csosn(l, 3);
        Icms(l, true);
        Ipi(l);
        m.propoeProduto = true;
        m.busca = Busca::GtinOuCodigo;
        m.precoDeVenda = true;
        m.dsproiNulo = true;
        break;
    case LeitorItens::LeItensXmlV3:
        Origens(l, 10);
        Csosn(l, 3);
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
            Origens(l, 10);
            Csosn(l, 10);
        } else {
            Origens(l, 1);
            Icms(l, true);
        }
        Ipi(l);
        break;
    case LeitorItens::LeItensV3:
        Origens(l, 10);
        if (simplesNacional)
            Csosn(l, 10);
        Icms(l, !simplesNacional);
        Ipi(l);
        m.busca = Busca::Gtin;
        m.ligaProduto = true;
        m.exigeQuantidade = true;
        break;
    }
    PisCofins(l);
    return m;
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
    {AliquotaSt, &ItemXml::picmsst},     {BaseStRetido, &ItemXml::bcstret},
    {AliquotaStRetido, &ItemXml::pst},   {IcmsSubstituto, &ItemXml::vicmssubst},
    {ValorStRetido, &ItemXml::vicmsstret},
};

}  // namespace

QList<ItemXml> LeItens(LeitorItens leitor, const QStringList& pecas, const QString& crt,
                       const BuscaProduto& busca, const AndamentoLeitura& andamento)
{
    // A piece costs little: the walk is told in steps large enough not to slow it.
    constexpr qint64 kPassoPecasLeitura = 4096;
    const qint64 totalPecas = pecas.size();
    qint64 pecasLidas = 0;
    const Membro m = Configura(leitor, rotinas::SimplesNacional(crt));
    QList<ItemXml> itens;
    QString valores[NumCampos];
    xmltexto::Trilha trilha;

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
        if (andamento && ++pecasLidas % kPassoPecasLeitura == 0)
            andamento(pecasLidas, totalPecas);
        trilha.Passa(peca);
        if (FechaItem(trilha, peca)) {
            fechaItem();
            for (QString& v : valores)
                v.clear();
            continue;
        }
        // The name once per piece, not once per row of the table: a file of 20,000 items has
        // more than a million pieces.
        const QStringView nome = xmltexto::Nome(peca);
        for (const Linha& linha : m.linhas)
            if (nome == QStringView(linha.nome) && NoLugar(trilha, linha.lugar))
                valores[linha.campo] = Corta(xmltexto::Texto(peca), linha.largura);
    }
    if (andamento)
        andamento(totalPecas, totalPecas);
    return itens;
}

}  // namespace compras
