// The one table of element forms: what a clerk types becomes what the schema takes, a value
// that cannot be made valid is left out (optional) or refuses the request naming the field
// and the document.
#include "nfe/forma_xml.h"
#include "nfe/linhas_xml.h"
#include "platform/xml.h"
#include "testpaths.h"

#include <QHash>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using nfe::Leiaute;

struct CasoForma {
    Leiaute leiaute;
    const char* grupo;
    const char* tag;
    QString digitado;
    std::optional<QString> escrito;  // nullopt: left out
    const char* recusa = nullptr;    // part of the refusal's message, when refused
};

TEST(FormaXml, OQueOClerkDigitaNaFormaDoEsquema)
{
    const std::optional<QString> fora;
    const CasoForma casos[] = {
        // Postal codes: masked, exact, one short, one long, blank.
        {Leiaute::MDFe, "enderEmit", "CEP", "40301-155", QString("40301155")},
        {Leiaute::CTe, "enderDest", "CEP", " 01.001-000 ", QString("01001000")},
        {Leiaute::CTe, "enderReme", "CEP", "0100100", fora},
        {Leiaute::CTe, "enderReme", "CEP", "010010001", fora},
        {Leiaute::CTe, "enderToma", "CEP", "", fora},
        {Leiaute::MDFe, "infLocalCarrega", "CEP", "", fora, "MDF-e: campo CEP do local de carregamento não informado"},
        {Leiaute::MDFe, "infLocalDescarrega", "CEP", "8001-000", fora,
         "MDF-e: campo CEP do local de descarregamento inválido (\"8001-000\")"},
        // The issuer's postal code is required in the NF-e: a wrong one refuses, never goes missing.
        {Leiaute::NFe, "enderEmit", "CEP", "1310-100", fora, "NF-e: campo CEP do emitente inválido (\"1310-100\")"},
        {Leiaute::NFe, "enderEmit", "CEP", "01310-100", QString("01310100")},
        // Phones: the MDF-e takes 7 to 12 digits, the CT-e and the NF-e 6 to 14.
        {Leiaute::MDFe, "enderEmit", "fone", "(11) 3333-4444", QString("1133334444")},
        {Leiaute::MDFe, "enderEmit", "fone", "333-4444", QString("3334444")},
        {Leiaute::MDFe, "enderEmit", "fone", "+55 (11) 9 8765-4321", fora},
        {Leiaute::MDFe, "enderEmit", "fone", "(55) 119876-5432", QString("551198765432")},
        {Leiaute::MDFe, "enderEmit", "fone", "33-4444", fora},
        {Leiaute::CTe, "enderEmit", "fone", "33-4444", QString("334444")},
        {Leiaute::CTe, "enderEmit", "fone", "+55 (11) 9 8765-4321", QString("5511987654321")},
        {Leiaute::NFe, "enderDest", "fone", "RAMAL 22", fora},
        // State registrations: digits; ISENTO where the element takes it; an identity number
        // (with its letter) is no registration.
        {Leiaute::MDFe, "emit", "IE", "111.222.333.444", QString("111222333444")},
        {Leiaute::MDFe, "emit", "IE", "ISENTO", fora},
        {Leiaute::MDFe, "prop", "IE", "35123456X", fora},
        {Leiaute::MDFe, "prop", "IE", "isento", QString("ISENTO")},
        {Leiaute::MDFe, "prop", "IE", "", QString("")},
        {Leiaute::CTe, "emit", "IE", "1", fora, "CT-e: campo inscrição estadual do emitente inválido (\"1\")"},
        {Leiaute::CTe, "emit", "IE", "12", QString("12")},
        {Leiaute::CTe, "emit", "IE", "123.456.789.012.34", QString("12345678901234")},
        {Leiaute::CTe, "emit", "IE", "123.456.789.012.345", fora, "CT-e: campo inscrição estadual do emitente"},
        {Leiaute::CTe, "dest", "IE", "Isento", QString("ISENTO")},
        {Leiaute::CTe, "rem", "IE", "RG 12.345.678-9", fora},
        {Leiaute::NFe, "emit", "IE", "ISENTO", QString("ISENTO")},
        // NCM: 2 or 8 digits.
        {Leiaute::MDFe, "prodPred", "NCM", "1701.14.00", QString("17011400")},
        {Leiaute::MDFe, "prodPred", "NCM", "17", QString("17")},
        {Leiaute::MDFe, "prodPred", "NCM", "170", fora},
        {Leiaute::NFe, "prod", "NCM", "1701.14", fora, "NF-e: campo NCM do produto inválido (\"1701.14\"): o leiaute pede 2 ou 8 dígitos"},
        // Purchase number of the toll voucher: 1 to 20 digits, letters leave it out.
        {Leiaute::MDFe, "disp", "nCompra", "PED-000987", fora},
        {Leiaute::MDFe, "disp", "nCompra", "1", QString("1")},
        {Leiaute::MDFe, "disp", "nCompra", "12345678901234567890", QString("12345678901234567890")},
        {Leiaute::MDFe, "disp", "nCompra", "123456789012345678901", fora},
        // Documents: the mask goes, the count stays.
        {Leiaute::MDFe, "emit", "CNPJ", "12.345.678/0001-95", QString("12345678000195")},
        {Leiaute::MDFe, "condutor", "CPF", "123.456.789-09", QString("12345678909")},
        {Leiaute::MDFe, "condutor", "CPF", "11.222.333/0001-81", fora, "MDF-e: campo CPF do condutor inválido"},
        {Leiaute::CTe, "toma4", "CNPJ", "", fora, "CT-e: campo CNPJ do tomador não informado"},
        // A CNPJ of letters and digits: its capitals, which every layout written takes (the CT-e
        // since its layout 4.00).
        {Leiaute::NFe, "dest", "CNPJ", "12.abc.345/01de-35", QString("12ABC34501DE35")},
        {Leiaute::NFe, "transporta", "CNPJ", "12.ABC.345/01DE-35", QString("12ABC34501DE35")},
        {Leiaute::NFe, "transporta", "CNPJ", "12.ABC.345/01DE-3A", fora},
        {Leiaute::MDFe, "infContratante", "CNPJ", "12ABC34501DE35", QString("12ABC34501DE35")},
        {Leiaute::GNRE, "identificacao", "CNPJ", "12.ABC.345/01DE-35", QString("12ABC34501DE35")},
        {Leiaute::Evento, "infEvento", "CNPJ", "12ABC34501DE35", QString("12ABC34501DE35")},
        {Leiaute::CTe, "rem", "CNPJ", "12.ABC.345/01DE-35", QString("12ABC34501DE35")},
        {Leiaute::CTe, "emit", "CNPJ", "12ABC34501DE35", QString("12ABC34501DE35")},
        {Leiaute::CTe, "emit", "CNPJ", "12ABC34501DE3A", fora, "CT-e: campo CNPJ"},
        {Leiaute::CTe, "dest", "CNPJ", "11.222.333/0001-81", QString("11222333000181")},
        {Leiaute::GNRE, "identificacao", "IE", "1234567890123456", QString("1234567890123456")},
        {Leiaute::GNRE, "identificacao", "IE", "ISENTO", fora},
        {Leiaute::GNRE, "contribuinteEmitente", "cep", "01001-000", QString("01001000")},
        // Texts: cut to the element's length without a blank at the end.
        {Leiaute::MDFe, "infSeg", "xSeg", "COMPANHIA DE SEGUROS DO BRASIL S A", QString("COMPANHIA DE SEGUROS DO BRASIL")},
        {Leiaute::MDFe, "infSeg", "xSeg", "SEGURADORA XYZ LTDA  ATE TRINTA X", QString("SEGURADORA XYZ LTDA  ATE TRINT")},
        {Leiaute::MDFe, "infSeg", "xSeg", "  ", fora, "MDF-e: campo nome da seguradora não informado"},
        {Leiaute::MDFe, "seg", "nApol", "", fora},
        {Leiaute::Evento, "evCancMDFe", "xJust", "ERRO DIGITACAO", fora, "evento: campo justificativa do cancelamento inválido (\"ERRO DIGITACAO\"): o leiaute pede de 15 a 255 caracteres"},
        {Leiaute::Evento, "evCancCTe", "xJust", "ERRO DE DIGITACAO", QString("ERRO DE DIGITACAO")},
        // Municipality codes: 7 digits whose first two are a state's (11 to 53, not 10, 18,
        // 20, 34 or 54), 9999999 abroad; never empty.
        {Leiaute::CTe, "enderReme", "cMun", "", fora, "CT-e: campo Cód.IBGE do município do remetente não informado"},
        {Leiaute::CTe, "enderDest", "cMun", " 35 50308 ", QString("3550308")},
        {Leiaute::CTe, "enderToma", "cMun", "355030", fora, "CT-e: campo Cód.IBGE do município do tomador inválido (\"355030\")"},
        {Leiaute::CTe, "enderEmit", "cMun", "35503080", fora, "CT-e: campo Cód.IBGE do município do emitente"},
        {Leiaute::CTe, "ide", "cMunIni", "", fora, "CT-e: campo Cód.IBGE do local de início do frete não informado"},
        {Leiaute::CTe, "ide", "cMunFim", "41", fora, "CT-e: campo Cód.IBGE do local de término do frete inválido"},
        {Leiaute::NFe, "enderEmit", "cMun", "1100015", QString("1100015")},
        {Leiaute::NFe, "enderDest", "cMun", "5300108", QString("5300108")},
        {Leiaute::NFe, "enderDest", "cMun", "9999999", QString("9999999")},
        {Leiaute::NFe, "enderDest", "cMun", "1000000", fora, "NF-e: campo Cód.IBGE do município do destinatário inválido"},
        {Leiaute::NFe, "ide", "cMunFG", "3450308", fora, "o leiaute pede 7 dígitos, os 2 primeiros o código da UF"},
        {Leiaute::NFe, "ISSQN", "cMunFG", "5450308", fora, "NF-e: campo Cód.IBGE do município do fato gerador do ISSQN"},
        {Leiaute::MDFe, "enderEmit", "cMun", "1850308", fora, "MDF-e: campo Cód.IBGE do município do emitente"},
        {Leiaute::MDFe, "infMunCarrega", "cMunCarrega", "2050308", fora, "MDF-e: campo Cód.IBGE do município de carregamento"},
        {Leiaute::MDFe, "infMunDescarga", "cMunDescarga", "4106902", QString("4106902")},
        {Leiaute::Evento, "evEncMDFe", "cMun", "41", fora, "evento: campo Cód.IBGE do município do encerramento inválido"},
        // Elements outside the table pass unchanged.
        {Leiaute::MDFe, "ide", "UFIni", "sp", QString("sp")},
    };
    for (const CasoForma& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1/%2 \"%3\"").arg(QLatin1String(c.grupo), QLatin1String(c.tag), c.digitado).toStdString());
        if (c.recusa) {
            try {
                nfe::ValorDoElemento(c.leiaute, QString::fromLatin1(c.grupo), QString::fromLatin1(c.tag), c.digitado);
                ADD_FAILURE() << "not refused";
            } catch (const nfe::FormaRecusada& r) {
                EXPECT_TRUE(r.mensagem.contains(QString::fromUtf8(c.recusa))) << r.mensagem.toStdString();
                EXPECT_TRUE(r.mensagem.startsWith("Erro! ")) << r.mensagem.toStdString();
            }
            continue;
        }
        EXPECT_EQ(nfe::ValorDoElemento(c.leiaute, QString::fromLatin1(c.grupo), QString::fromLatin1(c.tag), c.digitado),
                  c.escrito);
    }
}

// Each rule accepts the values it writes and nothing else: the table test of the writers
// relies on it.
TEST(FormaXml, CadaRegraAceitaOQueEscreve)
{
    for (const nfe::RegraElemento& r : nfe::RegrasElementos()) {
        SCOPED_TRACE(std::string(r.grupo) + "/" + r.tag);
        EXPECT_LE(r.minimo, r.maximo);
        if (r.forma == nfe::Forma::Texto) {
            const QString longo(r.maximo + 5, u'A');
            EXPECT_EQ(nfe::NaForma(r, longo), QString(r.maximo, u'A'));
            EXPECT_TRUE(nfe::TemForma(r, QString(r.maximo, u'A')));
            EXPECT_FALSE(nfe::TemForma(r, QStringLiteral(" A")));
            continue;
        }
        const QString menor(qMax(r.minimo, 1), u'1'), maior(r.maximo, u'9');
        EXPECT_TRUE(nfe::TemForma(r, menor));
        EXPECT_TRUE(nfe::TemForma(r, maior));
        EXPECT_FALSE(nfe::TemForma(r, maior + u'9'));
        EXPECT_FALSE(nfe::TemForma(r, menor.left(menor.size() - 1) + u'-' + menor.right(1)));
        EXPECT_EQ(nfe::TemForma(r, QStringLiteral("ISENTO")), r.aceitaIsento);
        EXPECT_FALSE(nfe::TemForma(r, maior.left(maior.size() - 1) + u'X'));
    }
}

// The request follows its groups through the lines that open and close them, so the same
// tag takes the form of its group.
TEST(FormaXml, OGrupoDecideAForma)
{
    nfe::LinhasXml x(Leiaute::MDFe);
    x.Linha(1, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    x.Linha(1, u"<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">");
    x.Linha(5, u"<emit>");
    EXPECT_TRUE(x.Texto(10, u"IE", "111.222.333.444"));
    x.Linha(10, u"<enderEmit>");
    EXPECT_FALSE(x.Texto(10, u"fone", "RAMAL 22"));
    x.Linha(10, u"</enderEmit></emit>");
    x.Linha(1, u"<prop>");
    x.Linha(1, u"<IE/>");
    EXPECT_EQ(x.Grupo(), "prop");
    EXPECT_EQ(x.NaForma(u"IE", "35123456X"), std::nullopt);
    EXPECT_EQ(x.NaForma(u"CNPJ", "123.456.789-09"), std::nullopt);
    EXPECT_EQ(x.NaForma(u"CPF", "123.456.789-09"), QString("12345678909"));
    x.Linha(1, u"<tpProp>0</tpProp>");
    x.Linha(1, u"</prop>");
    EXPECT_EQ(x.Grupo(), "MDFe");
    const QString texto = QString::fromUtf8(x.bytes());
    EXPECT_TRUE(texto.contains("<IE>111222333444</IE>"));
    EXPECT_FALSE(texto.contains("fone"));
    // Without a document kind nothing is changed: the writers of other files keep theirs.
    nfe::LinhasXml livre;
    livre.Linha(1, u"<enderEmit>");
    EXPECT_TRUE(livre.Texto(1, u"CEP", "40301-155"));
    EXPECT_TRUE(QString::fromUtf8(livre.bytes()).contains("<CEP>40301-155</CEP>"));
}

// A group opened on a line of its own and closed with nothing written in it is left out whole,
// also when what it held was itself such a group: its content would be blanks alone. A group that holds an element, or carries attributes, stays.
TEST(FormaXml, UmGrupoSemNadaDentroFicaDeFora)
{
    struct Caso {
        const char* nome;
        std::function<void(nfe::LinhasXml&)> escreve;
        const char* esperado;  // what the lines written inside <transp> leave, formatting out
    } casos[] = {
        {"vazio", [](nfe::LinhasXml& x) { x.Linha(20, u"<vol>"); x.Linha(25, u"</vol>"); }, ""},
        {"grupos vazios um dentro do outro",
         [](nfe::LinhasXml& x) {
             x.Linha(20, u"<vol>");
             x.Linha(25, u"<lacres>");
             x.Linha(25, u"</lacres>");
             x.Linha(25, u"</vol>");
         },
         ""},
        {"com um elemento",
         [](nfe::LinhasXml& x) {
             x.Linha(20, u"<vol>");
             x.Linha(25, u"<lacres>");
             x.Linha(25, u"</lacres>");
             x.Texto(25, u"pesoB", QStringLiteral("3.000"));
             x.Linha(25, u"</vol>");
         },
         "<vol><pesoB>3.000</pesoB></vol>"},
        {"com atributos", [](nfe::LinhasXml& x) { x.Linha(1, u"<obsCont xCampo=\"placa\">"); x.Linha(1, u"</obsCont>"); },
         "<obsCont xCampo=\"placa\"></obsCont>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        nfe::LinhasXml x(Leiaute::NFe);
        x.Linha(15, u"<transp>");
        x.Texto(20, u"modFrete", QStringLiteral("9"));
        c.escreve(x);
        x.Linha(15, u"</transp>");
        const QString texto =
            QString::fromUtf8(x.bytes()).replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><")).trimmed();
        EXPECT_EQ(texto, QString("<transp><modFrete>9</modFrete>") + c.esperado + "</transp>");
        EXPECT_EQ(x.Grupo(), "");
    }
}

// ---- The table against the authorities' schemas ---------------------------------------------

// The schema files of one layout folder and the simple types they name.
class EsquemasDaPasta {
public:
    EsquemasDaPasta(const QString& pasta, const QStringList& arquivos)
    {
        for (const QString& a : arquivos) {
            auto d = std::make_unique<xml::Document>();
            const QString caminho = QStringLiteral(NORDELIX_SOURCE_DIR "/data/xsd/") + pasta + "/" + a;
            EXPECT_TRUE(d->LoadFile(caminho)) << caminho.toStdString();
            for (const xml::Node& t : d->SelectNodes("/xs:schema/xs:simpleType[@name]"))
                simples_.insert(t.attribute("name"), t);
            for (const xml::Node& t : d->SelectNodes("/xs:schema/xs:complexType[@name]"))
                complexos_.insert(t.attribute("name"), t);
            docs_.push_back(std::move(d));
        }
    }

    // Each declaration of tag written in grupo ("" for any), with whether the schema lets it out.
    struct Declaracao {
        xml::Node elemento;
        bool opcional;
    };
    std::vector<Declaracao> Declaracoes(const QString& grupo, const QString& tag)
    {
        std::vector<Declaracao> r;
        auto junta = [&](const xml::Node& e) {
            // Left out when the element or a sequence or choice between it and its group may be.
            const size_t fundo = e.SelectNodes("ancestor::xs:element").size();
            bool opcional = e.attribute("minOccurs") == "0";
            for (const xml::Node& c : e.SelectNodes("ancestor::xs:sequence[@minOccurs='0'] | ancestor::xs:choice[@minOccurs='0']"))
                if (c.SelectNodes("ancestor::xs:element").size() == fundo)
                    opcional = true;
            r.push_back({e, opcional});
        };
        for (const auto& d : docs_) {
            if (grupo.isEmpty()) {
                for (const xml::Node& e : d->SelectNodes("//xs:element[@name='" + tag + "']"))
                    junta(e);
                continue;
            }
            for (const xml::Node& g : d->SelectNodes("//xs:element[@name='" + grupo + "']")) {
                const QString tipo = SemPrefixo(g.attribute("type"));
                if (!tipo.isEmpty() && complexos_.contains(tipo)) {
                    for (const xml::Node& e :
                         complexos_.value(tipo).SelectNodes(".//xs:element[@name='" + tag + "'][not(ancestor::xs:element)]"))
                        junta(e);
                    continue;
                }
                const size_t fundo = g.SelectNodes("ancestor::xs:element").size() + 1;
                for (const xml::Node& e : g.SelectNodes(".//xs:element[@name='" + tag + "']"))
                    if (e.SelectNodes("ancestor::xs:element").size() == fundo)
                        junta(e);
            }
        }
        return r;
    }

    // Whether the element's type takes the value: every level of restriction, from the
    // element's own to the last named base, with its patterns (any of one level) and lengths.
    bool Aceita(const xml::Node& elemento, const QString& valor) const
    {
        xml::Node restricao = elemento.SelectSingleNode("xs:simpleType/xs:restriction");
        QString base = restricao.isNull() ? SemPrefixo(elemento.attribute("type")) : QString();
        for (int nivel = 0; nivel < 10; ++nivel) {
            if (restricao.isNull()) {
                if (base.isEmpty() || !simples_.contains(base))
                    return true;  // a built-in type: any text
                restricao = simples_.value(base).SelectSingleNode("xs:restriction");
                if (restricao.isNull())
                    return true;
            }
            bool algum = false, padroes = false;
            for (const xml::Node& p : restricao.SelectNodes("xs:pattern")) {
                padroes = true;
                const QRegularExpression re("^(?:" + p.attribute("value") + ")$");
                EXPECT_TRUE(re.isValid()) << p.attribute("value").toStdString();
                algum = algum || re.match(valor).hasMatch();
            }
            if (padroes && !algum)
                return false;
            auto faceta = [&restricao](const char* nome) {
                const xml::Node f = restricao.SelectSingleNode(QString("xs:") + nome);
                return f.isNull() ? -1 : f.attribute("value").toInt();
            };
            if (const int n = faceta("length"); n >= 0 && valor.size() != n)
                return false;
            if (const int n = faceta("minLength"); n >= 0 && valor.size() < n)
                return false;
            if (const int n = faceta("maxLength"); n >= 0 && valor.size() > n)
                return false;
            base = SemPrefixo(restricao.attribute("base"));
            restricao = xml::Node();
        }
        ADD_FAILURE() << "restriction chain too long";
        return false;
    }

private:
    static QString SemPrefixo(const QString& tipo)
    {
        return tipo.startsWith("xs:") ? QString() : tipo.section(':', -1);
    }
    std::vector<std::unique_ptr<xml::Document>> docs_;
    QHash<QString, xml::Node> simples_, complexos_;
};

// Where each layout's rules are read: the folder and the files that declare the elements the
// system writes, with the files of their types.
struct FonteLeiaute {
    Leiaute leiaute;
    const char* pasta;
    QStringList arquivos;
};

// Where a rule is knowingly stricter than the schema.
struct ExcecaoEsquema {
    Leiaute leiaute;
    const char* grupo;
    const char* tag;
    bool obrigatorio;     // the schema lets the element out (somewhere), the rule refuses without it
    int digitosAbaixo;    // the schema takes fewer digits than this, the rule does not
};
const ExcecaoEsquema kExcecoesEsquema[] = {
    // Left out only under the special regime of tpEmis 3, which the system does not emit.
    {Leiaute::CTe, "emit", "IE", true, 0},
    // Left out only in the identification of the passenger transport's CT-e, which the system
    // does not emit.
    {Leiaute::CTe, "ide", "cMunIni", true, 0},
    {Leiaute::CTe, "ide", "cMunFim", true, 0},
    // The CT-e's recipient-side registration type takes 0 to 14 digits; one digit is no state's
    // registration, and an empty one is left out rather than written empty.
    {Leiaute::CTe, "toma4", "IE", false, 2},
    {Leiaute::CTe, "rem", "IE", false, 2},
    {Leiaute::CTe, "dest", "IE", false, 2},
    // The identification lets each of CNPJ, CPF and IE out so that any one of them may be it:
    // the document the batch identifies the taxpayer by is required.
    {Leiaute::GNRE, "identificacao", "CNPJ", true, 0},
    {Leiaute::GNRE, "identificacao", "CPF", true, 0},
};
const ExcecaoEsquema* ExcecaoDe(const nfe::RegraElemento& r)
{
    for (const ExcecaoEsquema& e : kExcecoesEsquema)
        if (e.leiaute == r.leiaute && qstrcmp(e.grupo, r.grupo) == 0 && qstrcmp(e.tag, r.tag) == 0)
            return &e;
    return nullptr;
}

// Each rule of the table against its element in the shipped schemas: the digit counts or the
// lengths the rule takes are the ones the schema takes, ISENTO where the schema takes it, and
// the rule leaves the element out only where the schema lets it out. The table is otherwise
// checked only against what it writes itself.
TEST(FormaXml, CadaRegraConfereComOEsquemaPublicado)
{
    const FonteLeiaute fontes[] = {
        {Leiaute::NFe, "nfe-4.00", {"leiauteNFe_v4.00.xsd", "tiposBasico_v4.00.xsd"}},
        {Leiaute::MDFe, "mdfe-3.00", {"mdfeTiposBasico_v3.00.xsd", "mdfeModalRodoviario_v3.00.xsd", "tiposGeralMDFe_v3.00.xsd"}},
        {Leiaute::CTe, "cte-4.00", {"cteTiposBasico_v4.00.xsd", "cteModalRodoviario_v4.00.xsd", "tiposGeralCTe_v4.00.xsd"}},
        {Leiaute::Evento, "mdfe-3.00", {"eventoMDFeTiposBasico_v3.00.xsd", "evCancMDFe_v3.00.xsd",
                                                "evEncMDFe_v3.00.xsd", "tiposGeralMDFe_v3.00.xsd"}},
        {Leiaute::Evento, "cte-4.00", {"eventoCTeTiposBasico_v4.00.xsd", "evCancCTe_v4.00.xsd", "tiposGeralCTe_v4.00.xsd"}},
        {Leiaute::GNRE, "gnre-2.00", {"dados_gnre_v2.00.xsd", "tiposBasicoGNRE_v2.00.xsd", "tiposBasicoGNRE_v1.00.xsd"}},
    };
    for (const nfe::RegraElemento& r : nfe::RegrasElementos()) {
        const QString grupo = QString::fromLatin1(r.grupo), tag = QString::fromLatin1(r.tag);
        SCOPED_TRACE((nfe::NomeLeiaute(r.leiaute) + " " + grupo + "/" + tag).toStdString());
        int achadas = 0;
        for (const FonteLeiaute& f : fontes) {
            if (f.leiaute != r.leiaute)
                continue;
            EsquemasDaPasta esquemas(QString::fromLatin1(f.pasta), f.arquivos);
            for (const auto& d : esquemas.Declaracoes(grupo, tag)) {
                ++achadas;
                SCOPED_TRACE("linha do esquema " + std::string(f.pasta));
                const ExcecaoEsquema* excecao = ExcecaoDe(r);
                if (excecao && excecao->obrigatorio) {
                    EXPECT_FALSE(r.opcional);
                } else {
                    EXPECT_EQ(d.opcional, r.opcional) << "minOccurs";
                }
                if (r.forma == nfe::Forma::Texto) {
                    EXPECT_TRUE(esquemas.Aceita(d.elemento, QString(r.maximo, u'A'))) << "maximo " << r.maximo;
                    EXPECT_FALSE(esquemas.Aceita(d.elemento, QString(r.maximo + 1, u'A'))) << "maximo " << r.maximo;
                    EXPECT_TRUE(esquemas.Aceita(d.elemento, QString(qMax(r.minimo, 1), u'A'))) << "minimo " << r.minimo;
                    if (r.minimo > 1) {
                        EXPECT_FALSE(esquemas.Aceita(d.elemento, QString(r.minimo - 1, u'A'))) << "minimo " << r.minimo;
                    }
                    continue;
                }
                for (int n = excecao ? qMax(1, excecao->digitosAbaixo) : 1; n <= 20; ++n) {
                    const QString digitos(n, u'1');
                    EXPECT_EQ(esquemas.Aceita(d.elemento, digitos), nfe::TemForma(r, digitos)) << n << " dígitos";
                }
                // A CNPJ of letters: the schema and the rule agree.
                if (r.forma == nfe::Forma::Cnpj) {
                    EXPECT_EQ(esquemas.Aceita(d.elemento, "12ABC34501DE35"), nfe::TemForma(r, "12ABC34501DE35"))
                        << "CNPJ com letras";
                }
                if (nfe::TemForma(r, QString())) {
                    EXPECT_TRUE(esquemas.Aceita(d.elemento, QString())) << "vazio";
                }
                EXPECT_EQ(esquemas.Aceita(d.elemento, "ISENTO"), r.aceitaIsento) << "ISENTO";
            }
        }
        EXPECT_GT(achadas, 0) << "no declaration in the schemas";
    }
}

}  // namespace
