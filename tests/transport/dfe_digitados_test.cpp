// Manifests and CT-e of a carrier's ordinary days, with the values a clerk types (masked
// documents, postal codes with a hyphen, phones with brackets, an identity number in the
// registration box, own cargo, one municipality typed in two cases), written by the writers:
// each request either validates against the schemas with its counts and totals those of its
// documents, or is refused with a message naming the field before anything is written. Every
// element the writers emit is checked against the one table of element forms.
#include "cte_xml_apoio.h"
#include "mdfe_xml_apoio.h"

#include "nfe/forma_xml.h"
#include "platform/xml.h"
#include "support/formas_xml.h"
#include "support/xsd_check.h"
#include "transport/cte_eventos.h"
#include "transport/mdfe_eventos.h"
#include "transport/mdfe_xml.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>

namespace {

QString ChaveDigitada(const QString& numero, const QString& modelo = "55") { return MdfeInstall::Chave("1", numero, modelo); }

using formasxml::ConfereFormas;

qint64 Centavos(const QString& v) { return std::llround(v.toDouble() * 100); }

// What a writer left for one case of a table: refused with the expected message and no file at
// the request's place, or the request's bytes holding and lacking what the case says, every
// element in its form. False when refused (or not readable).
bool Escrito(bool ok, const QString& erro, const char* recusa, const QString& destino, const QString& caminho,
             const QStringList& contem, const QStringList& ausente, nfe::Leiaute leiaute)
{
    if (recusa) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(erro.contains(QString::fromUtf8(recusa))) << erro.toStdString();
        EXPECT_FALSE(QFile::exists(fs::Resolve(destino)));
        return false;
    }
    EXPECT_TRUE(ok) << erro.toStdString();
    QFile f(fs::Resolve(caminho));
    if (!ok || !f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no request at " << caminho.toStdString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    const QString texto = QString::fromUtf8(bytes);
    for (const QString& s : contem)
        EXPECT_TRUE(texto.contains(s)) << s.toStdString();
    for (const QString& s : ausente)
        EXPECT_FALSE(texto.contains(s)) << s.toStdString();
    ConfereFormas(leiaute, bytes);
    return true;
}

struct CasoMdfe {
    const char* nome;
    std::function<void(MdfeXmlInstall&, const QString& numero)> monta;
    const char* recusa;  // nullptr: the request validates
    QStringList contem, ausente;
};

TEST(DfeDigitados, ManifestosDeUmDiaDeTrabalho)
{
    MdfeXmlInstall inst;
    auto banco = inst.banco();
    const auto empresa = [&inst](const QString& sql) { inst.banco()->Execute(sql); };
    // A carrier's full load of one CT-e: insured, its product's NCM given, its freight's payment
    // keyed; colunas replace the defaults.
    const auto lotacao = [](const QVariantMap& colunas) {
        QVariantMap c = MdfeXmlInstall::Seguro();
        c.insert({{"tpemit", "1"}, {"RNTRC", "12345678"}, {"ncm", "12019000"}});
        c.insert(colunas);
        return c;
    };
    const std::vector<CasoMdfe> casos = {
        {"cadastro do emitente digitado com mascaras",
         [&](MdfeXmlInstall& i, const QString& n) {
             empresa("update empresa set cep = '40301-155', fone = '(71) 3333-4444', RG = '111.222.330.446'");
             i.manifesto(n);
             i.documento(n, ChaveDigitada("101"), "41PR", "06902CURITIBA", 100, 10);
         },
         nullptr, {"<CEP>40301155</CEP>", "<fone>7133334444</fone>", "<IE>111222330446</IE>"}, {}},
        {"telefone com DDI e nono digito",
         [&](MdfeXmlInstall& i, const QString& n) {
             empresa("update empresa set fone = '+55 (71) 9 8765-4321', RG = '111222330446', cep = ''");
             // No full-load places either: the only CEP would be the issuer's.
             i.manifesto(n, {{"CepCar", QVariant()}, {"CepDes", QVariant()}});
             i.documento(n, ChaveDigitada("102"), "41PR", "06902CURITIBA", 100, 10);
         },
         nullptr, {"<IE>111222330446</IE>"}, {"<fone>", "<CEP>"}},
        // ISENTO is no registration of a manifest's issuer: the layout takes digits only, and the
        // authority refuses the manifest without one (rule 229).
        {"inscricao ISENTO no cadastro da empresa",
         [&](MdfeXmlInstall& i, const QString& n) {
             empresa("update empresa set fone = '1133334444', RG = 'ISENTO', cep = '01001000'");
             i.manifesto(n);
             i.documento(n, ChaveDigitada("104"), "41PR", "06902CURITIBA", 100, 10);
         },
         "Regra 229", {}, {}},
        {"carga propria com proprietario de RG",
         [&](MdfeXmlInstall& i, const QString& n) {
             empresa("update empresa set cep = '01001000', fone = '1133334444', RG = '111222330446'");
             i.manifesto(n, {{"tpemit", "2"}, {"tptransp", "2"}, {"ncm", "1201.90.00"}});
             i.proprietario(n, QString::fromUtf8("Tração"), "529.982.247-25", "35123456X", "2 - Outros");
             i.documento(n, ChaveDigitada("103"), "41PR", "06902CURITIBA", 18650.50, 1200);
             i.pagamento(n);
         },
         // The predominant product typed goes out for a shop's own cargo too, with the NCM and the
         // payment the authority requires of a full load on another's truck.
         nullptr, {"<CPF>52998224725</CPF>", "<IE/>", "<xProd>SOJA EM GRAOS</xProd>", "<NCM>12019000</NCM>", "<infPag>"},
         {"35123456"}},
        {"NCM com pontos e compra com letras",
         [&](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, lotacao({{"ncm", "1701.14.00"}, {"RNTRC", "12345678"},
                                     {"CnpjFVP", "24.681.357/0001-40"}, {"CnpjPVP", "529.982.247-25"},
                                     {"nCompraVP", "PED-000987"}, {"ValorVP", 85.9}, {"TpVP", "04"},
                                     {"CnpjCont", "24.681.357/0001-40"}}));
             i.documento(n, ChaveDigitada("104", "57"), "41PR", "06902CURITIBA", 100, 10);
             i.pagamento(n);
         },
         nullptr,
         {"<NCM>17011400</NCM>", "<CNPJForn>24681357000140</CNPJForn>", "<CPFPg>52998224725</CPFPg>",
          "<tpValePed>04</tpValePed>", "<infContratante>"},
         {"<nCompra>", "PED"}},
        {"vale-pedagio de cupom gravado antes",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"CnpjFVP", "24681357000140"}, {"CnpjPVP", "11222333000181"}, {"nCompraVP", "77"},
                             {"ValorVP", 10.0}, {"TpVP", "02"}});
             i.documento(n, ChaveDigitada("105"), "41PR", "06902CURITIBA", 100, 10);
         },
         nullptr, {"<nCompra>77</nCompra>"}, {"<tpValePed>"}},
        {"descarga em municipios com nomes em caixas diferentes",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"tpemit", "2"}});
             i.documento(n, ChaveDigitada("110"), "41PR", "06902CURITIBA", 1000.10, 100);
             i.documento(n, ChaveDigitada("111"), "41PR", "06902Curitiba", 2000.20, 200.5);
             i.documento(n, ChaveDigitada("112"), "41PR", "13700LONDRINA", 3000.30, 300.25);
             i.documento(n, ChaveDigitada("113"), "41PR", "06902curitiba ", 4000.40, 400);
             i.documento(n, ChaveDigitada("114"), "41PR", "13700Londrina", 5000.50, 500);
         },
         nullptr, {"<qNFe>5</qNFe>", "<vCarga>15001.50</vCarga>", "<qCarga>1500.7500</qCarga>"}, {"<qCTe>"}},
        {"documento incluido depois de salvar",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"tpemit", "2"}, {"vrcarga", 18650.50}, {"peso", 1200.0}});
             i.documento(n, ChaveDigitada("120"), "41PR", "06902CURITIBA", 18650.50, 1200);
             i.documento(n, ChaveDigitada("121"), "41PR", "06902CURITIBA", 6100.25, 300);
         },
         nullptr, {"<vCarga>24750.75</vCarga>", "<qCarga>1500.0000</qCarga>"}, {"18650.50"}},
        {"lotacao com seguradora mascarada de nome longo",
         [&](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, lotacao({{"CnpjSegur", "24.681.357/0001-40"}, {"CnpjSeg", "11.222.333/0001-81"},
                                     {"NmSegur", "COMPANHIA NACIONAL DE SEGUROS GERAIS S A"}, {"NoAP", "AP-2026-0001"}}));
             i.documento(n, ChaveDigitada("130", "57"), "41PR", "06902CURITIBA", 100, 10);
             i.pagamento(n);
         },
         nullptr,
         {"<xSeg>COMPANHIA NACIONAL DE SEGUROS</xSeg>", "<CNPJ>24681357000140</CNPJ>", "<CNPJ>11222333000181</CNPJ>",
          "<infLotacao>"},
         {}},
        // A carrier's manifest of two CT-e is no full load: without postal codes it has no group.
        {"prestador de dois CT-e sem CEP",
         [&](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, lotacao({{"CepCar", ""}, {"CepDes", QVariant()}}));
             i.documento(n, ChaveDigitada("132", "57"), "41PR", "06902CURITIBA", 100, 10);
             i.documento(n, ChaveDigitada("133", "57"), "41PR", "06902CURITIBA", 100, 10);
         },
         nullptr, {"<prodPred>"}, {"<infLotacao>"}},
        {"lotacao com CEP digitado com hifen",
         [&](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, lotacao({{"CepCar", "01001-000"}, {"CepDes", "80.010-000"}}));
             i.documento(n, ChaveDigitada("131", "57"), "41PR", "06902CURITIBA", 100, 10);
             i.pagamento(n);
         },
         nullptr, {"<CEP>01001000</CEP>", "<CEP>80010000</CEP>"}, {}},
        {"percurso com os estados de carga e descarga",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"ufdesc", "42SC"}, {"ciddesc", "05407FLORIANOPOLIS"}});
             i.linha("mdfufper", {{"serie", "1"}, {"mdfnr", n}, {"ufper", "SP"}});
             i.linha("mdfufper", {{"serie", "1"}, {"mdfnr", n}, {"ufper", "SC"}});
             i.documento(n, ChaveDigitada("140"), "42SC", "05407FLORIANOPOLIS", 100, 10);
         },
         nullptr, {"<UFPer>PR</UFPer>"}, {"<UFPer>SP</UFPer>", "<UFPer>SC</UFPer>"}},
        // Plates and RNTRC kept as they were typed before the windows checked them.
        {"placas com hifen e RNTRC com mascara",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"placa", "EJK-2B45"}, {"RNTRC", "45.123.456"}, {"placar", " xyz 9e87"},
                             {"ufplacar", "PR"}, {"tarar", "7000"}, {"capkgr", "30000"}, {"tpcarrR", 1}});
             i.linha("MDFPropV", {{"serie", "1"}, {"mdfnr", n}, {"cpf", "24.681.357/0001-40"}, {"rntrc", "87.654.321"},
                                  {"nome", "LOCADORA DE REBOQUES"}, {"uf", "PR"}, {"tpdono", "2 - Outros"},
                                  {"tpveic", "Reboque"}});
             i.documento(n, ChaveDigitada("160"), "41PR", "06902CURITIBA", 100, 10);
         },
         nullptr,
         {"<placa>EJK2B45</placa>", "<placa>XYZ9E87</placa>", "<RNTRC>45123456</RNTRC>", "<RNTRC>87654321</RNTRC>"},
         {"EJK-2B45", "45.123", "87.654", "xyz"}},
        // Refused before anything is written.
        {"RNTRC de sete digitos",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"RNTRC", "4512345"}});
             i.documento(n, ChaveDigitada("161"), "41PR", "06902CURITIBA", 100, 10);
         },
         "Erro! RNTRC inválido em \"RNTRC\": 4512345. O RNTRC tem 8 dígitos.", {}, {}},
        {"placa de seis caracteres",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"placa", "EJK-2B4"}});
             i.documento(n, ChaveDigitada("162"), "41PR", "06902CURITIBA", 100, 10);
         },
         "Erro! Placa inválida em \"Placa\": EJK-2B4.", {}, {}},
        {"manifesto sem placa",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"placa", QVariant()}});
             i.documento(n, ChaveDigitada("163"), "41PR", "06902CURITIBA", 100, 10);
         },
         "Erro! Placa inválida em \"Placa\": em branco.", {}, {}},
        {"reboque de placa estrangeira",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"placar", "AB-123-CD"}, {"ufplacar", "PR"}, {"tarar", "7000"}, {"capkgr", "30000"}});
             i.documento(n, ChaveDigitada("164"), "41PR", "06902CURITIBA", 100, 10);
         },
         "Erro! Placa inválida em \"Reboque Placa\": AB-123-CD.", {}, {}},
        {"proprietario com RNTRC de nove digitos",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n);
             i.linha("MDFPropV", {{"serie", "1"}, {"mdfnr", n}, {"cpf", "529.982.247-25"}, {"rntrc", "451234567"},
                                  {"nome", "JOAO DONO"}, {"uf", "PR"}, {"tpdono", "2 - Outros"},
                                  {"tpveic", QString::fromUtf8("Tração")}});
             i.documento(n, ChaveDigitada("165"), "41PR", "06902CURITIBA", 100, 10);
         },
         "Erro! RNTRC inválido em \"RNTRC\" do proprietário do veículo JOAO DONO: 451234567.", {}, {}},
        {"proprietario sem RNTRC",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n);
             i.linha("MDFPropV", {{"serie", "1"}, {"mdfnr", n}, {"cpf", "529.982.247-25"}, {"nome", "JOAO DONO"},
                                  {"uf", "PR"}, {"tpdono", "2 - Outros"}, {"tpveic", QString::fromUtf8("Tração")}});
             i.documento(n, ChaveDigitada("166"), "41PR", "06902CURITIBA", 100, 10);
         },
         "Erro! RNTRC inválido em \"RNTRC\" do proprietário do veículo JOAO DONO: em branco.", {}, {}},
        {"lotacao sem CEP",
         [&](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, lotacao({{"CepCar", ""}, {"CepDes", QVariant()}}));
             i.documento(n, ChaveDigitada("153", "57"), "41PR", "06902CURITIBA", 100, 10);
             i.pagamento(n);
         },
         "informe CEP Carregamento e CEP Descarga (8 dígitos)", {}, {}},
        {"lotacao com um CEP so",
         [&](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, lotacao({{"CepCar", "01001-000"}, {"CepDes", ""}}));
             i.documento(n, ChaveDigitada("150", "57"), "41PR", "06902CURITIBA", 100, 10);
             i.pagamento(n);
         },
         "informe CEP Descarga (8 dígitos)", {}, {}},
        {"dois CT-e com um CEP so",
         [&](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, lotacao({{"CepCar", "01001-000"}, {"CepDes", ""}}));
             i.documento(n, ChaveDigitada("154", "57"), "41PR", "06902CURITIBA", 100, 10);
             i.documento(n, ChaveDigitada("155", "57"), "41PR", "06902CURITIBA", 100, 10);
         },
         "MDF-e: campo CEP do local de descarregamento não informado", {}, {}},
        {"empresa como condutor",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {}, false);
             i.linha("MDFmot", {{"serie", "1"}, {"mdfnr", n}, {"cpf", "11.222.333/0001-81"}, {"nmmot", "TRANSCIA"}});
             i.documento(n, ChaveDigitada("151"), "41PR", "06902CURITIBA", 100, 10);
         },
         "MDF-e: campo CPF do condutor inválido (\"11.222.333/0001-81\")", {}, {}},
        {"seguradora sem nome",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"CnpjSegur", "24681357000140"}, {"NmSegur", ""}});
             i.documento(n, ChaveDigitada("152"), "41PR", "06902CURITIBA", 100, 10);
         },
         "MDF-e: campo nome da seguradora não informado", {}, {}},
    };

    QTemporaryDir copias;
    QStringList validos;
    for (size_t k = 0; k < casos.size(); ++k) {
        const CasoMdfe& c = casos[k];
        SCOPED_TRACE(c.nome);
        const QString n = QString::number(k + 1);
        c.monta(inst, n);
        const QString chave = banco->Scalar("select Chave from mdf where mdfnr = ?", {n}).toString();
        mdfe::PedidoMdfe p{"1", n, "N", "2", "0", QTime(9, 30, 5)};
        const auto r = mdfe::GeraXmlMdfe(*banco, p);
        if (!Escrito(r.ok, r.erro, c.recusa, mdfe::DestinoPedido("N", chave), r.caminho, c.contem, c.ausente,
                     nfe::Leiaute::MDFe))
            continue;

        // One group a municipality code; counts and sums those of the documents written.
        xml::Document d;
        ASSERT_TRUE(d.LoadFile(r.caminho));
        QStringList codigos;
        for (const auto& m : d.SelectNodes("//infMunDescarga/cMunDescarga"))
            codigos << m.text();
        EXPECT_EQ(codigos.size(), QSet<QString>(codigos.begin(), codigos.end()).size()) << codigos.join(",").toStdString();
        qint64 valor = 0, peso = 0;
        int nfe = 0, cte = 0;
        for (auto rs = banco->OpenRecordset("select Chave, valor, qtde from MDFNF where mdfnr = ?", {n}); !rs.Eof(); rs.MoveNext()) {
            const QString modelo = rs["Chave"].toString().mid(20, 2);
            (modelo == "55" ? nfe : cte) += 1;
            valor += std::llround(rs["valor"].toDouble() * 100);
            peso += std::llround(rs["qtde"].toDouble() * 10000);
        }
        EXPECT_EQ(int(d.SelectNodes("//infNFe").size()), nfe);
        EXPECT_EQ(int(d.SelectNodes("//infCTe").size()), cte);
        EXPECT_EQ(d.SelectSingleNode("//tot/qNFe").text(), nfe ? QString::number(nfe) : QString());
        EXPECT_EQ(d.SelectSingleNode("//tot/qCTe").text(), cte ? QString::number(cte) : QString());
        EXPECT_EQ(Centavos(d.SelectSingleNode("//tot/vCarga").text()), valor);
        EXPECT_EQ(std::llround(d.SelectSingleNode("//tot/qCarga").text().toDouble() * 10000), peso);

        const QString copia = copias.path() + "/mdfe_" + n + ".xml";
        ASSERT_TRUE(QFile::copy(fs::Resolve(r.caminho), copia));
        validos << copia;
    }
    EXPECT_TRUE(xsdcheck::Valida(validos));
}

struct CasoCte {
    const char* nome;
    QString empresa;  // update of the issuer, "" for none
    QVariantMap colunas;
    const char* recusa;
    QStringList contem, ausente;
};

TEST(DfeDigitados, ConhecimentosDeUmDiaDeTrabalho)
{
    CteXmlInstall inst;
    const std::vector<CasoCte> casos = {
        {"partes digitadas com mascaras",
         "update empresa set cep = '01001-000', fone = '(11) 3333-4444', RG = '111.222.330.446'",
         {{"ceprem", "01000-000"}, {"cepdest", "40301-155"}, {"rgrem", "123.456.785.016"}, {"CpfRem", "24.681.357/0001-40"},
          {"cpfdest", "123.456.789-09"}, {"rgdest", "isento"}},
         nullptr,
         {"<CEP>01001000</CEP>", "<fone>1133334444</fone>", "<IE>111222330446</IE>", "<CEP>01000000</CEP>",
          "<CEP>40301155</CEP>", "<IE>123456785016</IE>", "<IE>ISENTO</IE>", "<CNPJ>24681357000140</CNPJ>",
          "<CPF>12345678909</CPF>"},
         {"01001-000", "01000-000", "40301-155", "(11)", "111.222", "24.681"}},
        {"destinatario com RG e CEP incompleto",
         "update empresa set cep = '', fone = '3333-444', RG = '111222330446'",
         {{"rgdest", "12.345.678-X"}, {"cepdest", "4030-155"}},
         nullptr, {"<fone>3333444</fone>"}, {"<IE>12345678", "<CEP>4030155"}},
        {"tomador outros com cadastro mascarado",
         "update empresa set cep = '01001000', fone = '+55 (11) 9 8765-4321', RG = '111222330446'",
         {{"tpreceb", "2 - Outros"}, {"cpftoma", "11.222.333/0001-81"}, {"rgtoma", "901.234.566-3"},
          {"cepToma", "80000-000"}},
         nullptr, {"<toma>4</toma>", "<IE>9012345663</IE>", "<CEP>80000000</CEP>", "<fone>5511987654321</fone>"}, {}},
        {"RNTRC do emitente com mascara", "update empresa set RG = '111222330446'", {{"rntrc_emit", "45.123.456"}},
         nullptr, {"<RNTRC>45123456</RNTRC>"}, {"45.123"}},
        {"RNTRC do emitente de sete digitos", {}, {{"rntrc_emit", "4512345"}},
         "Erro! RNTRC inválido em \"RNTRC\": 4512345. O RNTRC tem 8 dígitos.", {}, {}},
        {"RNTRC do emitente em branco", {}, {{"rntrc_emit", ""}}, "Erro! RNTRC inválido em \"RNTRC\": em branco.", {},
         {}},
        {"emitente sem inscricao estadual",
         "update empresa set RG = 'ISENTO'", {}, "CT-e: campo inscrição estadual do emitente inválido (\"ISENTO\")", {}, {}},
        {"remetente sem documento",
         "update empresa set RG = '111222330446'", {{"CpfRem", ""}}, "CT-e: campo CNPJ do remetente não informado", {}, {}},
    };
    QTemporaryDir copias;
    QStringList validos;
    for (size_t k = 0; k < casos.size(); ++k) {
        const CasoCte& c = casos[k];
        SCOPED_TRACE(c.nome);
        const QString n = QString::number(k + 1);
        if (!c.empresa.isEmpty())
            inst.banco()->Execute(c.empresa);
        const QString chave = inst.conhecimentoCompleto(n, c.colunas);
        cte::PedidoCte p{"1", n, "N", "2", "0", QTime(9, 30, 5), {}, {}};
        const auto r = cte::GeraXmlCte(*inst.banco(), *inst.cte(), p);
        if (!Escrito(r.ok, r.erro, c.recusa, cte::DestinoPedidoCte("N", chave), r.caminho, c.contem, c.ausente,
                     nfe::Leiaute::CTe))
            continue;

        // The service's value is the sum of its components, the cargo's that of its rows.
        xml::Document d;
        ASSERT_TRUE(d.LoadFile(r.caminho));
        qint64 componentes = 0;
        for (const auto& v : d.SelectNodes("//vPrest/Comp/vComp"))
            componentes += Centavos(v.text());
        EXPECT_EQ(componentes, Centavos(d.SelectSingleNode("//vPrest/vTPrest").text()));
        qint64 carga = 0;
        for (auto rs = inst.cte()->OpenRecordset("select vrcarga from CteCarga where ctenr = ?", {n}); !rs.Eof(); rs.MoveNext())
            carga += std::llround(rs["vrcarga"].toDouble() * 100);
        EXPECT_EQ(Centavos(d.SelectSingleNode("//infCarga/vCarga").text()), carga);

        const QString copia = copias.path() + "/cte_" + n + ".xml";
        ASSERT_TRUE(QFile::copy(fs::Resolve(r.caminho), copia));
        validos << copia;
    }
    EXPECT_TRUE(xsdcheck::Valida(validos));
}

}  // namespace

namespace {

// The events take the same forms: the issuer's CNPJ as registered with its mask goes as its
// digits; a justification under 15 characters refuses the request.
TEST(DfeDigitados, EventosComCadastroMascarado)
{
    mdfe::CabecalhoEvento c;
    c.chave = *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "7");
    c.cOrgao = "35";
    c.tpAmb = "2";
    c.cnpj = "11.222.333/0001-81";
    c.dhEvento = "2026-05-13T10:00:00-03:00";
    QTemporaryDir pasta;
    QStringList arquivos;
    const QByteArray canc = mdfe::PedidoCancelamento(c, "935260000012345", "ERRO DE DIGITACAO");
    const QByteArray enc = mdfe::PedidoEncerramento(c, "935260000012345", QDate(2026, 5, 14), "41", "06902");
    const QByteArray cteCanc = cte::PedidoCancelamento(c, "135260000054321", "CONHECIMENTO EM DUPLICIDADE");
    for (const QByteArray& b : {canc, enc, cteCanc}) {
        EXPECT_TRUE(QString::fromUtf8(b).contains("<CNPJ>11222333000181</CNPJ>"));
        ConfereFormas(nfe::Leiaute::Evento, b);
    }
    for (const auto& [nome, bytes] : {std::pair{"canc.xml", canc}, std::pair{"enc.xml", enc}}) {
        QFile f(pasta.path() + "/" + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        arquivos << f.fileName();
    }
    EXPECT_TRUE(xsdcheck::Valida(arquivos));
    for (const QString& curta : {QString("ERRO DIGITACAO"), QString("VALOR ERRADO"), QString()}) {
        EXPECT_THROW(mdfe::PedidoCancelamento(c, "935260000012345", curta), nfe::FormaRecusada);
        EXPECT_THROW(cte::PedidoCancelamento(c, "135260000054321", curta), nfe::FormaRecusada);
    }
}

}  // namespace
