#include "purchases/leitura_xml.h"

#include "platform/digesto_xml.h"
#include "platform/memoria.h"
#include "shell/rotinas.h"
#include "shell/xml_texto.h"

#include <cstring>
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

std::optional<NotaXml> NotaXml::DoUtf8(const QByteArray& utf8, QString* erro)
{
    NotaXml n;
    n.utf8_ = utf8;
    // Every road of a large file (a capture, an import, a mirror) builds its tree in memory
    // readied for it, unless the window reading it already did.
    const memoria::ReservaDeLote reserva(utf8.size());
    auto doc = arvore::Documento::Le(n.utf8_, erro);
    if (!doc)
        return std::nullopt;
    n.doc_ = std::move(*doc);
    return n;
}

std::optional<NotaXml> NotaXml::DoTexto(const QString& texto, QString* erro)
{
    return DoUtf8(texto.toUtf8(), erro);
}

std::optional<NotaXml> NotaXml::DoArquivo(const QString& caminho, QString* erro)
{
    const auto utf8 = xmltexto::LeArquivoUtf8(caminho, erro);
    if (!utf8)
        return std::nullopt;
    return DoUtf8(*utf8, erro);
}

namespace {

// The key an infNFe's Id gives, without its "NFe" prefix.
QString ChaveDoId(const arvore::No& info)
{
    QString id = info.atributo("Id").value_or(QString()).trimmed();
    if (id.startsWith(QStringLiteral("NFe"), Qt::CaseInsensitive))
        id.remove(0, 3);
    return id;
}

// The text of the child of that name, trimmed; "" when there is none.
QString TextoDe(const arvore::No& grupo, const char* nome)
{
    return grupo.filho(nome).texto().trimmed();
}

}  // namespace

VersaoLayout VersaoXml(const NotaXml& nota)
{
    const QString versao = nota.info().atributo("versao").value_or(QString());
    if (versao == u"4.00" || versao == u"3.10")
        return {versao, QStringLiteral("3")};
    if (versao == u"2.00")
        return {versao, QStringLiteral("2")};
    return {};
}

namespace {

CabecalhoXml LeCabecalho(const NotaXml& nota, const char* tagData)
{
    CabecalhoXml c;
    if (!nota.info())
        return c;
    c.chave = Corta(ChaveDoId(nota.info()), 44);
    // A series or a number that is no number is replaced by the next; the first numeric one stays.
    bool numeroAchado = false, serieAchada = false;
    for (arvore::No v = nota.info().filho("ide").primeiro(); v; v = v.proximo()) {
        if (v.e(tagData))
            c.dataTexto = Corta(v.texto(), 10);
        if (!serieAchada && v.e("serie")) {
            c.serie = Corta(v.texto(), 3);
            serieAchada = NumeroXml(c.serie).has_value();
        }
        if (!numeroAchado && v.e("nNF")) {
            c.numero = Corta(v.texto(), 10);
            numeroAchado = NumeroXml(c.numero).has_value();
        }
    }
    c.data = QDate::fromString(c.dataTexto, Qt::ISODate);
    return c;
}

}  // namespace

CabecalhoXml LeCabecalhoV2(const NotaXml& nota)
{
    return LeCabecalho(nota, "dEmi");
}

CabecalhoXml LeCabecalhoV3(const NotaXml& nota)
{
    return LeCabecalho(nota, "dhEmi");
}

namespace {

// The protocol and the signature of a document that holds its signed element.
ProtocoloXml LeProtocolo(const arvore::No& documento, const arvore::No& info, const arvore::No& infProt)
{
    ProtocoloXml p;
    p.chaveNota = ChaveDoId(info);
    p.digestNota = documento.filho("Signature").filho("SignedInfo").filho("Reference").filho("DigestValue").texto().trimmed();
    if (!infProt)
        return p;
    p.presente = true;
    p.status = Corta(TextoDe(infProt, "cStat"), 3);
    p.motivo = Corta(TextoDe(infProt, "xMotivo"), 255);
    p.chave = TextoDe(infProt, "chNFe");
    p.digest = TextoDe(infProt, "digVal");
    return p;
}

QString RecusaProtocolo(const ProtocoloXml& p)
{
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

QString RecusaConteudo(const ProtocoloXml& p, const arvore::No& documento, const arvore::No& info)
{
    // What the emitter signed, else what the authority says it received.
    const bool daAssinatura = !p.digestNota.isEmpty();
    const QString esperado = daAssinatura ? p.digestNota : p.digest;
    if (esperado.isEmpty())
        return {};
    // The digest of the very element the readers read, over the NF-e alone, as it was signed.
    const QString calculado = QString::fromLatin1(digesto::DigestoComoAssinado(documento, info));
    if (calculado == esperado)
        return {};
    const QString nota = p.chaveNota.isEmpty() ? QString() : QStringLiteral(" ") + p.chaveNota;
    const QString origem = daAssinatura ? QStringLiteral("o DigestValue %1 da assinatura").arg(esperado)
                                        : QStringLiteral("o resumo digVal %1 do protocolo").arg(esperado);
    return QStringLiteral("O conteúdo da NF-e%1 foi alterado depois de assinado: o resumo do grupo infNFe calculado "
                          "do arquivo (%2) difere d%3. A nota do arquivo não é a que foi assinada e autorizada e não "
                          "é importada.")
        .arg(nota, calculado, origem);
}

// A note of the authority's test environment in a production installation: an NF-e authorised
// in homologation has no fiscal value (the authority has its recipient named "NF-E EMITIDA EM
// AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"), so its ICMS is no credit and its parties are no
// real register. Both the note's ide and its protocol are read: either alone
// proves the test environment.
QString RecusaAmbiente(const arvore::No& info, const arvore::No& infProt, const QString& tipo)
{
    if (AmbienteDaInstalacao() != u"1")
        return {};
    const bool daNota = TextoDe(info.filho("ide"), "tpAmb") == u"2";
    const bool doProtocolo = infProt && TextoDe(infProt, "tpAmb") == u"2";
    if (!daNota && !doProtocolo)
        return {};
    const QString onde = daNota && doProtocolo ? QStringLiteral("na identificação da nota e no protocolo")
                         : daNota              ? QStringLiteral("na identificação da nota")
                                               : QStringLiteral("no protocolo de autorização");
    return QStringLiteral("A %1 do arquivo foi emitida no ambiente de homologação (teste) da SEFAZ (tpAmb 2 %2) e "
                          "não tem valor fiscal: esta instalação emite em produção e não importa nota de "
                          "homologação.")
        .arg(tipo, onde);
}

// The documents of the authorities (and what their exchanges leave on a disk) that a file of
// the wrong kind usually is, by the root element; the rest are named by their root.
struct OutroDocumento {
    const char* raiz;
    const char* nome;
};
constexpr OutroDocumento kOutrosDocumentos[] = {
    {"CTe", "um CT-e"}, {"cteProc", "um CT-e"}, {"CTeOS", "um CT-e OS"}, {"cteOSProc", "um CT-e OS"},
    {"GTVe", "uma GTV-e"}, {"GTVeProc", "uma GTV-e"}, {"MDFe", "um MDF-e"}, {"mdfeProc", "um MDF-e"},
    {"procEventoNFe", "um evento de NF-e"}, {"evento", "um evento"}, {"envEvento", "um pedido de evento"},
    {"retEnvEvento", "a resposta de um evento"}, {"procEventoCTe", "um evento de CT-e"},
    {"eventoCTe", "um evento de CT-e"}, {"procEventoMDFe", "um evento de MDF-e"},
    {"eventoMDFe", "um evento de MDF-e"}, {"resNFe", "um resumo de NF-e"}, {"resEvento", "um resumo de evento"},
    {"procInutNFe", "uma inutilização de numeração"}, {"inutNFe", "um pedido de inutilização"},
    {"envNFe", "um lote de envio de NF-e"}, {"enviNFe", "um lote de envio de NF-e"},
    {"Envelope", "uma mensagem SOAP de troca com o web service"}, {"CFe", "um cupom fiscal eletrônico (CF-e SAT)"},
};

QString RecusaOutroDocumento(const arvore::No& raiz, bool aceitaCupom)
{
    if (!raiz)
        return QStringLiteral("O arquivo não tem nenhum documento XML: somente NF-e é importada aqui.");
    if (raiz.e("NFe") || raiz.e("nfeProc") || (aceitaCupom && raiz.e("CFe")))
        return {};
    const QString nomeRaiz = QString::fromUtf8(raiz.nome());
    QString nome = QStringLiteral("um documento <%1>").arg(nomeRaiz);
    for (const OutroDocumento& d : kOutrosDocumentos)
        if (std::strcmp(raiz.nome(), d.raiz) == 0)
            nome = QString::fromUtf8(d.nome) + QStringLiteral(" (%1)").arg(nomeRaiz);
    return QStringLiteral("O arquivo não é uma NF-e: é %1. Somente NF-e (modelo 55 ou 65) é importada aqui.").arg(nome);
}

// How many elements of each of two names the tree holds, wherever they stand.
void ContaElementos(const arvore::No& raiz, const char* a, const char* b, int& quantosA, int& quantosB)
{
    quantosA = quantosB = 0;
    arvore::No n = raiz;
    while (n) {
        if (n.e(a))
            ++quantosA;
        else if (n.e(b))
            ++quantosB;
        if (arvore::No filho = n.primeiro()) {
            n = filho;
            continue;
        }
        while (n && n != raiz && !n.proximo())
            n = n.pai();
        n = n && n != raiz ? n.proximo() : arvore::No();
    }
}

}  // namespace

ProtocoloXml LeProtocoloXml(const NotaXml& nota)
{
    return nota.info() ? LeProtocolo(nota.documento(), nota.info(), nota.protocolo()) : ProtocoloXml{};
}

QString RecusaArquivoNfe(NotaXml& nota, bool aceitaCupom)
{
    nota.info_ = nota.documento_ = nota.protocolo_ = arvore::No();
    const arvore::No raiz = nota.raiz();
    if (QString outro = RecusaOutroDocumento(raiz, aceitaCupom); !outro.isEmpty())
        return outro;
    const bool cupom = raiz.e("CFe");
    const char* nomeDocumento = cupom ? "CFe" : "NFe";
    const char* nomeInfo = cupom ? "infCFe" : "infNFe";
    // One note, one signed group: whatever else a file holds beside them is never read, but a
    // second note or group would be read as this one's by any reader that looked for it.
    int documentos = 0, grupos = 0;
    ContaElementos(raiz, nomeDocumento, nomeInfo, documentos, grupos);
    const QString tipo = cupom ? QStringLiteral("CF-e") : QStringLiteral("NF-e");
    if (documentos > 1 || grupos > 1)
        return QStringLiteral("O arquivo traz %1 <%2> e %3 <%4>, e uma %5 tem um só de cada: o que está fora da nota "
                              "assinada não é lido como dela, e o arquivo não é importado.")
            .arg(documentos)
            .arg(QString::fromLatin1(nomeDocumento))
            .arg(grupos)
            .arg(QString::fromLatin1(nomeInfo), tipo);
    const arvore::No documento = raiz.e(nomeDocumento) ? raiz : raiz.filho(nomeDocumento);
    const arvore::No info = documento.filho(nomeInfo);
    if (!info)
        return QStringLiteral("O arquivo não tem o grupo %1 de uma %2 (dentro de <%3>): não há nota a importar.")
            .arg(QString::fromLatin1(nomeInfo), tipo, QString::fromLatin1(nomeDocumento));
    arvore::No infProt;
    if (raiz.e("nfeProc")) {
        int protocolos = 0;
        for (arvore::No c = raiz.primeiro(); c; c = c.proximo())
            if (c.e("protNFe")) {
                ++protocolos;
                infProt = c.filho("infProt");
            }
        if (protocolos > 1)
            return QStringLiteral("O arquivo traz %1 protocolos <protNFe>, e uma NF-e tem um só: o arquivo não é "
                                  "importado.")
                .arg(protocolos);
    }
    if (!cupom) {
        const ProtocoloXml p = LeProtocolo(documento, info, infProt);
        if (QString protocolo = RecusaProtocolo(p); !protocolo.isEmpty())
            return protocolo;
        if (QString ambiente = RecusaAmbiente(info, infProt, tipo); !ambiente.isEmpty())
            return ambiente;
        if (QString alterado = RecusaConteudo(p, documento, info); !alterado.isEmpty())
            return alterado;
    } else if (QString ambiente = RecusaAmbiente(info, {}, tipo); !ambiente.isEmpty()) {
        return ambiente;
    }
    nota.info_ = info;
    nota.documento_ = documento;
    nota.protocolo_ = infProt;
    return {};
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
    AliquotaStRetido, IcmsSubstituto, ValorStRetido, ReducaoIcms, NumCampos
};

// Where a value of the item stands inside its det.
enum class Lugar { Produto, Icms, Ipi, Pis, Cofins };

struct Linha {
    const char* nome;  // the element's exact name
    Lugar lugar;
    Campo campo;
    int largura = 0;  // most characters kept, 0 the whole value
};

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
    return {{"cProd", p, CodProduto, 13}, {"cEAN", p, Gtin},          {"xProd", p, Descricao, 40},
            {"NCM", p, Ncm, 8},            {"CFOP", p, Cfop, 4},       {"uCom", p, Unidade, 6},
            {"qCom", p, Quantidade},       {"vUnCom", p, PrecoUnitario}, {"vFrete", p, Frete},
            {"vDesc", p, Desconto},        {"vOutro", p, Outros},      {"vSeg", p, Seguro},
            {"vProd", p, TotalItem}};
}

// The origin: orig in the NF-e, Orig in the coupon.
void Origens(std::vector<Linha>& l, int largura)
{
    Acrescenta(l, {{"orig", Lugar::Icms, Origem, largura}, {"Orig", Lugar::Icms, Origem, largura}});
}

void Csosn(std::vector<Linha>& l, int largura)
{
    l.push_back({"CSOSN", Lugar::Icms, SituacaoIcms, largura});
}

void Icms(std::vector<Linha>& l, bool leCst)
{
    const Lugar g = Lugar::Icms;
    if (leCst)
        l.push_back({"CST", g, SituacaoIcms, 2});
    Acrescenta(l, {{"vBC", g, BaseIcms}, {"pICMS", g, AliquotaIcms}, {"vICMS", g, ValorIcms},
                   {"vBCST", g, BaseSt}, {"pMVAST", g, Mva}, {"vICMSST", g, ValorSt},
                   {"pICMSST", g, AliquotaSt}, {"vBCSTRet", g, BaseStRetido}, {"pST", g, AliquotaStRetido},
                   {"vICMSSubstituto", g, IcmsSubstituto}, {"vICMSSTRet", g, ValorStRetido},
                   {"pRedBC", g, ReducaoIcms}});
}

void Ipi(std::vector<Linha>& l)
{
    const Lugar g = Lugar::Ipi;
    Acrescenta(l, {{"CST", g, SituacaoIpi, 2}, {"pIPI", g, AliquotaIpi}, {"vIPI", g, ValorIpi}});
}

// PIS and COFINS. The substitution groups PISST and COFINSST are other groups: their rates
// and values are not those of the item's PIS and COFINS.
void PisCofins(std::vector<Linha>& l)
{
    Acrescenta(l, {{"CST", Lugar::Pis, SituacaoPis, 2}, {"pPIS", Lugar::Pis, AliquotaPis},
                   {"vPIS", Lugar::Pis, ValorPis}, {"CST", Lugar::Cofins, SituacaoCofins, 2},
                   {"pCOFINS", Lugar::Cofins, AliquotaCofins}, {"vCOFINS", Lugar::Cofins, ValorCofins}});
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
    {ValorStRetido, &ItemXml::vicmsstret}, {ReducaoIcms, &ItemXml::rbcicms},
};

}  // namespace

namespace {

// The tax groups of det/imposto, by their exact names. Read by name alone, the IS group's pIS
// would open the PIS group and IBSCBS's CST 000 become the PIS situation.
constexpr std::pair<const char*, Lugar> kGruposImposto[] = {
    {"ICMS", Lugar::Icms}, {"IPI", Lugar::Ipi}, {"PIS", Lugar::Pis}, {"COFINS", Lugar::Cofins}};

constexpr int kLugares = 5;

// The values of one group read by the rows of its place.
void LeValores(const std::vector<Linha>& linhas, const arvore::No& grupo, QString valores[])
{
    for (arvore::No v = grupo.primeiro(); v; v = v.proximo())
        for (const Linha& linha : linhas)
            if (v.e(linha.nome))
                valores[linha.campo] = Corta(v.texto(), linha.largura);
}

}  // namespace

QList<ItemXml> LeItens(LeitorItens leitor, const NotaXml& nota, const QString& crt,
                       const BuscaProduto& busca, const AndamentoLeitura& andamento)
{
    constexpr qint64 kPassoItensLeitura = 250;
    const Membro m = Configura(leitor, rotinas::SimplesNacional(crt));
    std::vector<Linha> porLugar[kLugares];
    for (const Linha& linha : m.linhas)
        porLugar[int(linha.lugar)].push_back(linha);
    QList<ItemXml> itens;
    const arvore::No info = nota.info();
    qint64 total = 0;
    if (andamento)
        for (arvore::No det = info.primeiro(); det; det = det.proximo())
            total += det.e("det") ? 1 : 0;
    qint64 lidos = 0;
    QString valores[NumCampos];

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

    // Every det of the signed element, in order; nothing outside it.
    for (arvore::No det = info.primeiro(); det; det = det.proximo()) {
        if (!det.e("det"))
            continue;
        if (andamento && ++lidos % kPassoItensLeitura == 0)
            andamento(lidos, total);
        for (QString& v : valores)
            v.clear();
        // A value met twice is read as its last one, in the file's order.
        for (arvore::No grupo = det.primeiro(); grupo; grupo = grupo.proximo()) {
            if (grupo.e("prod"))
                LeValores(porLugar[int(Lugar::Produto)], grupo, valores);
            if (!grupo.e("imposto"))
                continue;
            // A tax's values lie in its group's child (ICMS00, IPITrib...).
            for (arvore::No imposto = grupo.primeiro(); imposto; imposto = imposto.proximo())
                for (const auto& [nome, lugar] : kGruposImposto)
                    if (imposto.e(nome))
                        for (arvore::No filho = imposto.primeiro(); filho; filho = filho.proximo())
                            LeValores(porLugar[int(lugar)], filho, valores);
        }
        fechaItem();
    }
    if (andamento)
        andamento(total, total);
    return itens;
}

}  // namespace compras
