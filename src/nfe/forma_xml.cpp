#include "nfe/forma_xml.h"

#include "nfe/linhas_xml.h"
#include "registers/tabibge.h"
#include "shell/rotinas.h"

#include <QHash>
#include <algorithm>
#include <QMultiHash>

namespace nfe {

namespace {

using L = Leiaute;
using F = Forma;

// The elements whose schema type is stricter than what the entry boxes and registers hold.
// Lengths and counts as the authorities' schemas give them (NF-e 4.00, MDF-e 3.00, CT-e 3.00,
// events of those, GNRE 2.00).
const std::vector<RegraElemento> kRegras = {
    // NF-e
    {L::NFe, "ide", "cMunFG", F::Municipio, 7, 7, false},
    {L::NFe, "emit", "CNPJ", F::Cnpj, 14, 14, false},
    {L::NFe, "emit", "CPF", F::Digitos, 11, 11, false},
    {L::NFe, "emit", "IE", F::Ie, 2, 14, false, true},
    {L::NFe, "emit", "IEST", F::Digitos, 2, 14, true},
    {L::NFe, "emit", "CNAE", F::Digitos, 7, 7, true},
    {L::NFe, "enderEmit", "cMun", F::Municipio, 7, 7, false},
    {L::NFe, "enderEmit", "CEP", F::Digitos, 8, 8, false},
    {L::NFe, "enderEmit", "fone", F::Digitos, 6, 14, true},
    {L::NFe, "dest", "CNPJ", F::Cnpj, 14, 14, false},
    {L::NFe, "dest", "CPF", F::Digitos, 11, 11, false},
    {L::NFe, "dest", "IE", F::Digitos, 2, 14, true},
    {L::NFe, "enderDest", "cMun", F::Municipio, 7, 7, false},
    {L::NFe, "enderDest", "CEP", F::Digitos, 8, 8, true},
    {L::NFe, "enderDest", "fone", F::Digitos, 6, 14, true},
    {L::NFe, "transporta", "CNPJ", F::Cnpj, 14, 14, true},
    {L::NFe, "transporta", "CPF", F::Digitos, 11, 11, true},
    {L::NFe, "transporta", "IE", F::Ie, 2, 14, true, true},
    {L::NFe, "prod", "NCM", F::Digitos, 8, 8, false, false, "2"},
    {L::NFe, "prod", "CEST", F::Digitos, 7, 7, true},
    {L::NFe, "ISSQN", "cMunFG", F::Municipio, 7, 7, false},
    {L::NFe, "refNF", "CNPJ", F::Cnpj, 14, 14, false},
    {L::NFe, "refNFP", "CNPJ", F::Cnpj, 14, 14, false},
    {L::NFe, "refNFP", "CPF", F::Digitos, 11, 11, false},
    {L::NFe, "refNFP", "IE", F::Ie, 2, 14, false, true},

    // MDF-e
    {L::MDFe, "infMunCarrega", "cMunCarrega", F::Municipio, 7, 7, false},
    {L::MDFe, "emit", "CNPJ", F::Cnpj, 14, 14, false},
    {L::MDFe, "enderEmit", "cMun", F::Municipio, 7, 7, false},
    {L::MDFe, "emit", "IE", F::Ie, 2, 14, true},
    {L::MDFe, "enderEmit", "CEP", F::Digitos, 8, 8, true},
    {L::MDFe, "enderEmit", "fone", F::Digitos, 7, 12, true},
    {L::MDFe, "disp", "CNPJForn", F::Cnpj, 14, 14, false},
    {L::MDFe, "disp", "CNPJPg", F::Cnpj, 14, 14, true},
    {L::MDFe, "disp", "CPFPg", F::Digitos, 11, 11, true},
    {L::MDFe, "disp", "nCompra", F::Digitos, 1, 20, true},
    {L::MDFe, "infContratante", "CNPJ", F::Cnpj, 14, 14, false},
    {L::MDFe, "infContratante", "CPF", F::Digitos, 11, 11, false},
    // The owner's registration may be empty (written as an empty element), never letters.
    {L::MDFe, "prop", "IE", F::Ie, 0, 14, true, true},
    {L::MDFe, "prop", "CNPJ", F::Cnpj, 14, 14, false},
    {L::MDFe, "prop", "CPF", F::Digitos, 11, 11, false},
    {L::MDFe, "infCIOT", "CIOT", F::Digitos, 12, 12, true},
    {L::MDFe, "infCIOT", "CNPJ", F::Cnpj, 14, 14, false},
    {L::MDFe, "infCIOT", "CPF", F::Digitos, 11, 11, false},
    {L::MDFe, "infPag", "xNome", F::Texto, 2, 60, true},
    {L::MDFe, "infPag", "CNPJ", F::Cnpj, 14, 14, false},
    {L::MDFe, "infPag", "CPF", F::Digitos, 11, 11, false},
    {L::MDFe, "Comp", "xComp", F::Texto, 2, 60, true},
    {L::MDFe, "infBanc", "codBanco", F::Texto, 3, 5, false},
    {L::MDFe, "infBanc", "codAgencia", F::Texto, 1, 10, false},
    {L::MDFe, "infBanc", "CNPJIPEF", F::Cnpj, 14, 14, false},
    {L::MDFe, "infBanc", "PIX", F::Texto, 2, 60, false},
    {L::MDFe, "infMunDescarga", "cMunDescarga", F::Municipio, 7, 7, false},
    {L::MDFe, "condutor", "CPF", F::Digitos, 11, 11, false},
    {L::MDFe, "condutor", "xNome", F::Texto, 2, 60, false},
    {L::MDFe, "infResp", "CNPJ", F::Cnpj, 14, 14, true},
    {L::MDFe, "infResp", "CPF", F::Digitos, 11, 11, true},
    {L::MDFe, "infSeg", "xSeg", F::Texto, 1, 30, false},
    {L::MDFe, "infSeg", "CNPJ", F::Cnpj, 14, 14, false},
    {L::MDFe, "seg", "nApol", F::Texto, 1, 20, true},
    {L::MDFe, "seg", "nAver", F::Texto, 1, 40, true},
    {L::MDFe, "prodPred", "xProd", F::Texto, 1, 120, false},
    {L::MDFe, "prodPred", "NCM", F::Digitos, 8, 8, true, false, "2"},
    {L::MDFe, "infLocalCarrega", "CEP", F::Digitos, 8, 8, false},
    {L::MDFe, "infLocalDescarrega", "CEP", F::Digitos, 8, 8, false},
    {L::MDFe, "infAdic", "infCpl", F::Texto, 1, 5000, true},

    // CT-e
    {L::CTe, "ide", "cMunEnv", F::Municipio, 7, 7, false},
    {L::CTe, "ide", "cMunIni", F::Municipio, 7, 7, false},
    {L::CTe, "ide", "cMunFim", F::Municipio, 7, 7, false},
    {L::CTe, "emit", "CNPJ", F::Cnpj, 14, 14, false},
    {L::CTe, "enderEmit", "cMun", F::Municipio, 7, 7, false},
    {L::CTe, "emit", "IE", F::Ie, 2, 14, false},
    {L::CTe, "enderEmit", "CEP", F::Digitos, 8, 8, true},
    {L::CTe, "enderEmit", "fone", F::Digitos, 6, 14, true},
    {L::CTe, "toma4", "CNPJ", F::Cnpj, 14, 14, false},
    {L::CTe, "toma4", "CPF", F::Digitos, 11, 11, false},
    {L::CTe, "toma4", "IE", F::Ie, 2, 14, true, true},
    {L::CTe, "toma4", "fone", F::Digitos, 6, 14, true},
    {L::CTe, "enderToma", "cMun", F::Municipio, 7, 7, false},
    {L::CTe, "enderToma", "CEP", F::Digitos, 8, 8, true},
    {L::CTe, "rem", "CNPJ", F::Cnpj, 14, 14, false},
    {L::CTe, "rem", "CPF", F::Digitos, 11, 11, false},
    {L::CTe, "rem", "IE", F::Ie, 2, 14, true, true},
    {L::CTe, "rem", "fone", F::Digitos, 6, 14, true},
    {L::CTe, "enderReme", "cMun", F::Municipio, 7, 7, false},
    {L::CTe, "enderReme", "CEP", F::Digitos, 8, 8, true},
    {L::CTe, "dest", "CNPJ", F::Cnpj, 14, 14, false},
    {L::CTe, "dest", "CPF", F::Digitos, 11, 11, false},
    {L::CTe, "dest", "IE", F::Ie, 2, 14, true, true},
    {L::CTe, "dest", "fone", F::Digitos, 6, 14, true},
    {L::CTe, "enderDest", "cMun", F::Municipio, 7, 7, false},
    {L::CTe, "enderDest", "CEP", F::Digitos, 8, 8, true},
    {L::CTe, "compl", "xObs", F::Texto, 1, 2000, true},

    // Events of the MDF-e and the CT-e
    {L::Evento, "infEvento", "CNPJ", F::Cnpj, 14, 14, false},
    {L::Evento, "", "xJust", F::Texto, 15, 255, false},
    {L::Evento, "evEncMDFe", "cMun", F::Municipio, 7, 7, false},

    // GNRE batch
    {L::GNRE, "identificacao", "CNPJ", F::Cnpj, 14, 14, false},
    {L::GNRE, "identificacao", "CPF", F::Digitos, 11, 11, false},
    {L::GNRE, "identificacao", "IE", F::Digitos, 2, 16, true},
    {L::GNRE, "contribuinteEmitente", "cep", F::Digitos, 8, 8, true},
    {L::GNRE, "contribuinteEmitente", "telefone", F::Digitos, 6, 11, true},
};

// What a clerk types around digits: masks, blanks and brackets.
bool Separador(QChar c)
{
    return c == u'.' || c == u'-' || c == u'/' || c == u'(' || c == u')' || c == u' ' || c == u'+' || c == u',' ||
           c == u'_';
}

// The boxes' names, by the element written from them.
const QHash<QString, QString>& RotulosCampos()
{
    static const QHash<QString, QString> rotulos = {
        {QStringLiteral("CEP"), QStringLiteral("CEP")},
        {QStringLiteral("cep"), QStringLiteral("CEP")},
        {QStringLiteral("fone"), QStringLiteral("telefone")},
        {QStringLiteral("telefone"), QStringLiteral("telefone")},
        {QStringLiteral("IE"), QStringLiteral("inscrição estadual")},
        {QStringLiteral("IEST"), QStringLiteral("inscrição estadual do substituto")},
        {QStringLiteral("NCM"), QStringLiteral("NCM")},
        {QStringLiteral("CEST"), QStringLiteral("CEST")},
        {QStringLiteral("cMun"), QStringLiteral("Cód.IBGE do município")},
        {QStringLiteral("cMunFG"), QStringLiteral("Cód.IBGE do município do fato gerador")},
        {QStringLiteral("cMunEnv"), QStringLiteral("Cód.IBGE do local de emissão")},
        {QStringLiteral("cMunIni"), QStringLiteral("Cód.IBGE do local de início do frete")},
        {QStringLiteral("cMunFim"), QStringLiteral("Cód.IBGE do local de término do frete")},
        {QStringLiteral("cMunCarrega"), QStringLiteral("Cód.IBGE do município de carregamento")},
        {QStringLiteral("cMunDescarga"), QStringLiteral("Cód.IBGE do município de descarga")},
        {QStringLiteral("CNAE"), QStringLiteral("CNAE")},
        {QStringLiteral("CNPJ"), QStringLiteral("CNPJ")},
        {QStringLiteral("CPF"), QStringLiteral("CPF")},
        {QStringLiteral("CNPJForn"), QStringLiteral("CNPJ do fornecedor")},
        {QStringLiteral("CNPJPg"), QStringLiteral("CNPJ do pagador")},
        {QStringLiteral("CPFPg"), QStringLiteral("CPF do pagador")},
        {QStringLiteral("nCompra"), QStringLiteral("número da compra")},
        {QStringLiteral("xSeg"), QStringLiteral("nome")},
        {QStringLiteral("nApol"), QStringLiteral("número da apólice")},
        {QStringLiteral("nAver"), QStringLiteral("número da averbação")},
        {QStringLiteral("xProd"), QStringLiteral("descrição")},
        {QStringLiteral("xNome"), QStringLiteral("nome")},
        {QStringLiteral("xJust"), QStringLiteral("justificativa")},
        {QStringLiteral("xObs"), QStringLiteral("observação")},
        {QStringLiteral("infCpl"), QStringLiteral("informação adicional")},
        // Elements the schemas check and no form rule covers.
        {QStringLiteral("xFant"), QStringLiteral("nome fantasia")},
        {QStringLiteral("xLgr"), QStringLiteral("endereço")},
        {QStringLiteral("nro"), QStringLiteral("número")},
        {QStringLiteral("xCpl"), QStringLiteral("complemento")},
        {QStringLiteral("xBairro"), QStringLiteral("bairro")},
        {QStringLiteral("xMun"), QStringLiteral("cidade")},
        {QStringLiteral("UF"), QStringLiteral("UF")},
        {QStringLiteral("cUF"), QStringLiteral("UF")},
        {QStringLiteral("email"), QStringLiteral("e-mail")},
        {QStringLiteral("natOp"), QStringLiteral("Natureza da Operação")},
        {QStringLiteral("dhEmi"), QStringLiteral("data e hora de emissão")},
        {QStringLiteral("dhSaiEnt"), QStringLiteral("data e hora de saída")},
        {QStringLiteral("dhIniViagem"), QStringLiteral("Dt.Inicio Viagem / Hr.Inicio Viag.")},
        {QStringLiteral("dhEvento"), QStringLiteral("data e hora do evento")},
        {QStringLiteral("cProd"), QStringLiteral("código")},
        {QStringLiteral("cEAN"), QStringLiteral("código de barras")},
        {QStringLiteral("cEANTrib"), QStringLiteral("código de barras tributável")},
        {QStringLiteral("uCom"), QStringLiteral("unidade")},
        {QStringLiteral("qCom"), QStringLiteral("quantidade")},
        {QStringLiteral("vUnCom"), QStringLiteral("valor unitário")},
        {QStringLiteral("CFOP"), QStringLiteral("CFOP")},
        {QStringLiteral("infAdProd"), QStringLiteral("informação adicional")},
        {QStringLiteral("xPed"), QStringLiteral("número do pedido")},
        {QStringLiteral("placa"), QStringLiteral("Placa")},
        {QStringLiteral("RNTC"), QStringLiteral("RNTC")},
        {QStringLiteral("RNTRC"), QStringLiteral("RNTRC")},
        {QStringLiteral("tara"), QStringLiteral("Tara KG")},
        {QStringLiteral("capKG"), QStringLiteral("Cap.KG")},
        {QStringLiteral("RENAVAM"), QStringLiteral("RENAVAM")},
        {QStringLiteral("tpRod"), QStringLiteral("Tipo do Rodado")},
        {QStringLiteral("tpCar"), QStringLiteral("Tipo Carroceria")},
        {QStringLiteral("vCarga"), QStringLiteral("Valor Total da Carga")},
        {QStringLiteral("qCarga"), QStringLiteral("Peso Bruto Total")},
        {QStringLiteral("chNFe"), QStringLiteral("chave de acesso da NF-e")},
        {QStringLiteral("chCTe"), QStringLiteral("chave de acesso do CT-e")},
        {QStringLiteral("chMDFe"), QStringLiteral("chave de acesso do MDF-e")},
        {QStringLiteral("UFPer"), QStringLiteral("UF Percurso")},
        {QStringLiteral("xMunCarrega"), QStringLiteral("Local Carregamento")},
        {QStringLiteral("xMunDescarga"), QStringLiteral("Municipio de Descarga")},
        {QStringLiteral("nProt"), QStringLiteral("protocolo")},
        {QStringLiteral("xCorrecao"), QStringLiteral("texto da correção")},
        {QStringLiteral("valorAlterado"), QStringLiteral("valor corrigido")},
        {QStringLiteral("serie"), QStringLiteral("série")},
        {QStringLiteral("nNFIni"), QStringLiteral("número inicial")},
        {QStringLiteral("nNFFin"), QStringLiteral("número final")},
        {QStringLiteral("infDoc"), QStringLiteral("NF-e do manifesto")},
        {QStringLiteral("infMunDescarga"), QStringLiteral("NF-e do manifesto")},
        {QStringLiteral("dtEnc"), QStringLiteral("Data Encerramento")},
        {QStringLiteral("vComp"), QStringLiteral("valor")},
        {QStringLiteral("vTPrest"), QStringLiteral("valor total da prestação")},
        {QStringLiteral("proPred"), QStringLiteral("produto predominante")},
        {QStringLiteral("dataVencimento"), QStringLiteral("vencimento")},
        {QStringLiteral("valor"), QStringLiteral("valor")},
        {QStringLiteral("razaoSocial"), QStringLiteral("razão social")},
        {QStringLiteral("endereco"), QStringLiteral("endereço")},
        {QStringLiteral("municipio"), QStringLiteral("município")},
    };
    return rotulos;
}

QString RotuloCampo(QStringView tag)
{
    return RotulosCampos().value(tag.toString(), tag.toString());
}

QString RotuloGrupo(QStringView grupo)
{
    static const QHash<QString, QString> rotulos = {
        {QStringLiteral("emit"), QStringLiteral("do emitente")},
        {QStringLiteral("enderEmit"), QStringLiteral("do emitente")},
        {QStringLiteral("dest"), QStringLiteral("do destinatário")},
        {QStringLiteral("enderDest"), QStringLiteral("do destinatário")},
        {QStringLiteral("rem"), QStringLiteral("do remetente")},
        {QStringLiteral("enderReme"), QStringLiteral("do remetente")},
        {QStringLiteral("toma4"), QStringLiteral("do tomador")},
        {QStringLiteral("enderToma"), QStringLiteral("do tomador")},
        {QStringLiteral("transporta"), QStringLiteral("da transportadora")},
        {QStringLiteral("prod"), QStringLiteral("do produto")},
        {QStringLiteral("ISSQN"), QStringLiteral("do ISSQN do item")},
        {QStringLiteral("refNF"), QStringLiteral("da nota referenciada")},
        {QStringLiteral("refNFP"), QStringLiteral("da nota de produtor referenciada")},
        {QStringLiteral("disp"), QStringLiteral("do vale-pedágio")},
        {QStringLiteral("infContratante"), QStringLiteral("do contratante")},
        {QStringLiteral("prop"), QStringLiteral("do proprietário do veículo")},
        {QStringLiteral("condutor"), QStringLiteral("do condutor")},
        {QStringLiteral("infResp"), QStringLiteral("do responsável pelo seguro")},
        {QStringLiteral("infSeg"), QStringLiteral("da seguradora")},
        {QStringLiteral("seg"), QStringLiteral("do seguro")},
        {QStringLiteral("prodPred"), QStringLiteral("do produto predominante")},
        {QStringLiteral("infLocalCarrega"), QStringLiteral("do local de carregamento")},
        {QStringLiteral("infLocalDescarrega"), QStringLiteral("do local de descarregamento")},
        {QStringLiteral("infAdic"), QStringLiteral("do documento")},
        {QStringLiteral("compl"), QStringLiteral("do documento")},
        {QStringLiteral("infEvento"), QStringLiteral("do evento")},
        {QStringLiteral("detEvento"), QStringLiteral("do evento")},
        {QStringLiteral("evCancMDFe"), QStringLiteral("do cancelamento")},
        {QStringLiteral("evCancCTe"), QStringLiteral("do cancelamento")},
        {QStringLiteral("evEncMDFe"), QStringLiteral("do encerramento")},
        {QStringLiteral("contribuinteEmitente"), QStringLiteral("do contribuinte")},
        {QStringLiteral("contribuinteDestinatario"), QStringLiteral("do destinatário")},
        {QStringLiteral("identificacao"), QStringLiteral("do contribuinte")},
        {QStringLiteral("veicTracao"), QStringLiteral("do veículo")},
        {QStringLiteral("veicReboque"), QStringLiteral("do reboque")},
        {QStringLiteral("veicTransp"), QStringLiteral("do veículo")},
        {QStringLiteral("reboque"), QStringLiteral("do reboque")},
        {QStringLiteral("infANTT"), QStringLiteral("do emitente")},
        {QStringLiteral("infNFe"), QStringLiteral("da NF-e")},
        {QStringLiteral("infCTe"), QStringLiteral("do CT-e")},
        {QStringLiteral("infPercurso"), QStringLiteral("do percurso")},
        {QStringLiteral("infCarga"), QStringLiteral("da carga")},
        {QStringLiteral("infQ"), QStringLiteral("da carga")},
        {QStringLiteral("Comp"), QStringLiteral("do componente")},
        {QStringLiteral("vPrest"), QStringLiteral("do frete")},
        {QStringLiteral("infCorrecao"), QStringLiteral("da correção")},
        {QStringLiteral("evCCeCTe"), QStringLiteral("da carta de correção")},
        {QStringLiteral("det"), QStringLiteral("do produto")},
    };
    return rotulos.value(grupo.toString());
}

QString Quantos(const RegraElemento& r)
{
    if (r.forma == Forma::Cnpj)
        return QStringLiteral("14 caracteres, os 12 primeiros letras maiúsculas ou dígitos e os 2 últimos dígitos");
    if (r.forma == Forma::Municipio)
        return QStringLiteral("7 dígitos, os 2 primeiros o código da UF");
    if (r.forma == Forma::Texto)
        return r.minimo > 1 ? QStringLiteral("de %1 a %2 caracteres").arg(r.minimo).arg(r.maximo)
                            : QStringLiteral("até %1 caracteres").arg(r.maximo);
    QString n = r.minimo == r.maximo ? QString::number(r.maximo)
                                     : QStringLiteral("de %1 a %2").arg(qMax(r.minimo, 1)).arg(r.maximo);
    if (r.outraForma)
        n = QString::fromLatin1(r.outraForma) + QStringLiteral(" ou ") + n;
    QString s = n + QStringLiteral(" dígitos");
    if (r.aceitaIsento)
        s += QStringLiteral(" ou ISENTO");
    return s;
}

bool ContagemAceita(const RegraElemento& r, qsizetype n)
{
    if (n >= r.minimo && n <= r.maximo)
        return true;
    return r.outraForma && n == QString::fromLatin1(r.outraForma).toInt();
}

}  // namespace

QString RotuloElemento(QStringView grupo, QStringView tag)
{
    const QString campo = RotulosCampos().value(tag.toString());
    if (campo.isEmpty())
        return {};
    const QString dono = RotuloGrupo(grupo);
    // "Data Encerramento" needs no "do encerramento" after it.
    if (dono.isEmpty() || campo.contains(dono.section(u' ', 1), Qt::CaseInsensitive))
        return campo;
    return campo + u' ' + dono;
}

QString NomeLeiaute(Leiaute l)
{
    switch (l) {
    case Leiaute::NFe: return QStringLiteral("NF-e");
    case Leiaute::MDFe: return QStringLiteral("MDF-e");
    case Leiaute::CTe: return QStringLiteral("CT-e");
    case Leiaute::Evento: return QStringLiteral("evento");
    case Leiaute::GNRE: return QStringLiteral("GNRE");
    }
    return {};
}

const std::vector<RegraElemento>& RegrasElementos() { return kRegras; }

const RegraElemento* RegraDe(Leiaute l, QStringView grupo, QStringView tag)
{
    // Looked up for every element a request writes: by tag first.
    static const QMultiHash<QString, const RegraElemento*> porTag = [] {
        QMultiHash<QString, const RegraElemento*> h;
        for (const RegraElemento& r : kRegras)
            h.insert(QString::fromLatin1(r.tag), &r);
        return h;
    }();
    const RegraElemento* qualquer = nullptr;
    for (auto it = porTag.constFind(tag.toString()); it != porTag.cend() && it.key() == tag; ++it) {
        const RegraElemento& r = **it;
        if (r.leiaute != l)
            continue;
        if (grupo == QLatin1String(r.grupo))
            return &r;
        if (!*r.grupo)
            qualquer = &r;
    }
    return qualquer;
}

std::optional<QString> NaForma(const RegraElemento& r, const QString& valor)
{
    // A pasted text is made plain before it is cut: "…" takes three of the element's characters.
    const QString t = r.forma == Forma::Texto ? TextoPlano(valor).trimmed() : valor.trimmed();
    if (r.forma == Forma::Texto) {
        QString s = t.left(r.maximo);
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        if (s.size() < r.minimo)
            return std::nullopt;
        return s;
    }
    if (r.forma == Forma::Ie && r.aceitaIsento && t.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ISENTO");
    if (r.forma == Forma::Cnpj) {
        // The CNPJ's letters (since July 2026) are written as capitals.
        QString c;
        for (const QChar ch : t) {
            if (!Separador(ch))
                c += ch.toUpper();
        }
        if (!rotinas::FormaCnpj(c))
            return std::nullopt;
        return c;
    }
    QString d;
    d.reserve(t.size());
    for (const QChar c : t) {
        if (c >= u'0' && c <= u'9')
            d += c;
        else if (!Separador(c))
            return std::nullopt;  // letters: an identity number or an order code, not this field
    }
    if (d.isEmpty() && r.minimo > 0)
        return std::nullopt;
    if (!ContagemAceita(r, d.size()))
        return std::nullopt;
    // A municipality abroad has the layout's own code; any other starts with its state's.
    if (r.forma == Forma::Municipio && d != QLatin1String("9999999") && tabibge::SiglaUF(d.left(2)).isEmpty())
        return std::nullopt;
    return d;
}

bool TemForma(const RegraElemento& r, const QString& escrito)
{
    const auto v = NaForma(r, escrito);
    return v && *v == escrito;
}

QString MensagemForma(const RegraElemento& r, QStringView grupo, const QString& valor)
{
    QString campo = RotuloCampo(QString::fromLatin1(r.tag));
    const QString dono = RotuloGrupo(grupo);
    if (!dono.isEmpty())
        campo += u' ' + dono;
    const QString v = valor.trimmed();
    QString m = QStringLiteral("Erro! %1: campo %2 ").arg(NomeLeiaute(r.leiaute), campo);
    m += v.isEmpty() ? QStringLiteral("não informado") : QStringLiteral("inválido (\"%1\")").arg(v);
    m += QStringLiteral(": o leiaute pede %1. Corrija e gere o XML novamente.").arg(Quantos(r));
    return m;
}

std::optional<QString> ValorDoElemento(Leiaute l, QStringView grupo, QStringView tag, const QString& valor)
{
    const RegraElemento* r = RegraDe(l, grupo, tag);
    if (!r)
        return valor;
    if (auto v = NaForma(*r, valor))
        return v;
    if (r->opcional)
        return std::nullopt;
    throw FormaRecusada{MensagemForma(*r, grupo, valor)};
}

}  // namespace nfe
