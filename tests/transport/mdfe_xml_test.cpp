// The manifest request as the monitor gets it: schema-valid (the road modal against its own
// schema), its counts and totals those of the documents, and the forms of its values.
#include "mdfe_xml_apoio.h"

#include "platform/xml.h"
#include "support/xsd_check.h"
#include "transport/manifesto.h"
#include "transport/mdfe_xml.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
QString ChaveDocMdfeXml(const QString& numero, const QString& modelo) { return MdfeInstall::Chave("1", numero, modelo); }
}  // namespace

struct CasoMdfeXml {
    const char* nome;
    std::function<void(MdfeXmlInstall&, const QString& numero)> monta;
    int qNFe, qCTe;
    QStringList contem, ausente;
};

TEST(MdfeXmlTabela, ManifestosValidosComTotaisDosDocumentos)
{
    MdfeXmlInstall inst;
    const std::vector<CasoMdfeXml> casos = {
        {"sem documentos",
         [](MdfeXmlInstall& i, const QString& n) { i.manifesto(n, {{"tpemit", "2"}}); },
         0, 0, {}, {}},
        {"so NF-e",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"tpemit", "2"}, {"vrcarga", 2300.25}, {"peso", 1250.5}});
             i.documento(n, ChaveDocMdfeXml("20", "55"), "41PR", "13700LONDRINA", 1500.25, 1000.5);
             i.documento(n, ChaveDocMdfeXml("21", "55"), "41PR", "06902CURITIBA", 800, 250);
         },
         2, 0, {"<cMunDescarga>4113700</cMunDescarga>", "<cMunDescarga>4106902</cMunDescarga>", "<vCarga>2300.25</vCarga>", "<qCarga>1250.5000</qCarga>"},
         {"<qCTe>", "<seg>"}},
        {"NF-e de dois municipios",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"tpemit", "2"}, {"vrcarga", 400.0}, {"peso", 40.0}});
             for (const char* nf : {"30", "31", "32"})
                 i.documento(n, ChaveDocMdfeXml(nf, "55"), "41PR", "06902CURITIBA", 100, 10);
             i.documento(n, ChaveDocMdfeXml("33", "55"), "41PR", "13700LONDRINA", 50, 5);
             i.documento(n, ChaveDocMdfeXml("34", "55"), "41PR", "13700LONDRINA", 50, 5);
             // A manifest's key among the documents is not one of them, wherever it unloads.
             i.documento(n, ChaveDocMdfeXml("35", "58"), "35SP", "50308SAO PAULO", 0, 0);
         },
         5, 0, {"<qNFe>5</qNFe>"}, {"<qCTe>"}},
        {"carga propria",
         [](MdfeXmlInstall& i, const QString& n) {
             // Another's tractor: the kind of carrier of a shop's own cargo is TAC (rule 454); the
             // predominant product typed, its NCM among it, goes out as typed; the payment of the
             // freight the authority asks of such a full load too.
             i.manifesto(n, {{"tpemit", "2"}, {"tptransp", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}, {"ncm", "12019000"}});
             i.proprietario(n, QString::fromUtf8("Tração"), "24681357000140", "123456", "2 - Outros");
             i.documento(n, ChaveDocMdfeXml("40", "55"), "41PR", "06902CURITIBA", 10, 1);
             i.pagamento(n);
         },
         1, 0, {"<tpEmit>2</tpEmit>", "<tpTransp>2</tpTransp>", "<CNPJ>24681357000140</CNPJ>", "<prodPred>",
                "<xProd>SOJA EM GRAOS</xProd>", "<NCM>12019000</NCM>"}, {}},
        {"proprietario e pagador com CNPJ de letras",
         [](MdfeXmlInstall& i, const QString& n) {
             // The CNPJ the Receita issues since July 2026, typed masked in small letters: the
             // MDF-e's layout takes it in capitals.
             i.manifesto(n, {{"tpemit", "2"}, {"tptransp", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}, {"ncm", "12019000"}});
             i.proprietario(n, QString::fromUtf8("Tração"), "12.abc.345/01de-35", "123456", "2 - Outros");
             i.documento(n, ChaveDocMdfeXml("41", "55"), "41PR", "06902CURITIBA", 10, 1);
             i.pagamento(n);
         },
         1, 0, {"<CNPJ>12ABC34501DE35</CNPJ>"}, {"12.abc"}},
        {"reboque com proprietario",
         [](MdfeXmlInstall& i, const QString& n) {
             // A tractor unit with its trailer, owned by self-employed drivers: a full load of one
             // CT-e paid in instalments to a bank account, with the CIOT.
             QVariantMap c = MdfeXmlInstall::Seguro();
             c.insert({{"tpemit", "1"}, {"RNTRC", "12345678"}, {"tptransp", "2"}, {"tprod", 3}, {"placar", "XYZ9E87"}, {"ufplacar", "PR"},
                       {"tarar", "7000"}, {"capkgr", "30000"}, {"tpcarrR", 1}, {"vrcarga", 10.0}, {"peso", 1.0},
                       {"NCM", "1201.90.00"}});
             i.manifesto(n, c);
             i.proprietario(n, QString::fromUtf8("Tração"), "24681357000140", "123456");
             i.proprietario(n, "Reboque", "529.982.247-25");
             i.proprietario(n, "Reboque", "98765432100");  // the schema takes one owner a vehicle
             i.documento(n, ChaveDocMdfeXml("50", "57"), "41PR", "06902CURITIBA", 10, 1);
             i.pagamento(n, MdfeXmlInstall::Pagamento(true, "529.982.247-25"));
         },
         0, 1,
         {"<tpTransp>2</tpTransp>", "<tpRod>03</tpRod>", "<veicReboque>", "<CPF>52998224725</CPF>", "<IE/>",
          "<capKG>30000</capKG>", "<NCM>12019000</NCM>", "<infCIOT>", "<indPag>1</indPag>",
          "<nParcela>002</nParcela>", "<dVenc>2026-07-12</dVenc>", "<vParcela>1499.99</vParcela>",
          "<codAgencia>1234-5</codAgencia>", "<vContrato>1500.00</vContrato>", "<CNPJ>11222333000181</CNPJ>"},
         {"98765432100", "<CIOT>", "<PIX>"}},
        {"vale pedagio",
         [](MdfeXmlInstall& i, const QString& n) {
             // A carrier's manifest of one CT-e with every box filled: paid at once by PIX.
             i.manifesto(n, {{"tpemit", "1"}, {"RNTRC", "12345678"}, {"CnpjFVP", "24681357000140"}, {"NCM", "12019000"},
                             {"CnpjPVP", "11222333000181"}, {"nCompraVP", "555"}, {"ValorVP", 1234.5},
                             {"TpVP", "04"}, {"CbVeic", "07"}, {"CnpjCont", "24681357000140"},
                             {"CnpjSeg", "11222333000181"}, {"CnpjSegur", "24681357000140"},
                             {"NmSegur", "SEGURADORA <ACAO>"}, {"NoAP", "AP-1"}, {"NoAV", "AV-2"},
                             {"vrcarga", 10.0}, {"peso", 1.0}});
             i.documento(n, ChaveDocMdfeXml("60", "57"), "41PR", "06902CURITIBA", 10, 1);
             i.pagamento(n);
         },
         0, 1,
         {"<infPag>", "<xNome>EMBARCADORA SOJA LTDA</xNome>", "<tpComp>04</tpComp>", "<vComp>1299.99</vComp>",
          "<vComp>200.01</vComp>", "<indPag>0</indPag>", "<PIX>frete@embarcadora.com.br</PIX>",
          "<vValePed>1234.50</vValePed>", "<tpValePed>04</tpValePed>", "<categCombVeic>07</categCombVeic>",
          "<infContratante>", "<xSeg>SEGURADORA &lt;ACAO&gt;</xSeg>", "<RNTRC>12345678</RNTRC>"},
         {}},
        {"dois condutores",
         [](MdfeXmlInstall& i, const QString& n) {
             i.manifesto(n, {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
             i.linha("MDFmot", {{"serie", "1"}, {"mdfnr", n}, {"cpf", "52998224725"}, {"nmmot", "MARIA SOUZA"}});
             i.documento(n, ChaveDocMdfeXml("70", "55"), "41PR", "06902CURITIBA", 10, 1);
         },
         1, 0, {"<CPF>12345678909</CPF>", "<CPF>52998224725</CPF>"}, {}},
    };

    QTemporaryDir copias;
    QStringList validos;
    auto banco = inst.banco();
    for (size_t k = 0; k < casos.size(); ++k) {
        const CasoMdfeXml& c = casos[k];
        SCOPED_TRACE(c.nome);
        const QString n = QString::number(k + 1);
        c.monta(inst, n);
        mdfe::PedidoMdfe p{"1", n, "N", "2", "0", QTime(9, 30, 5)};
        const auto r = mdfe::GeraXmlMdfe(*banco, p);
        if (k == 0) {
            // The schema wants at least one unloading municipality: a manifest without documents
            // is refused before anything reaches the monitor, naming the box.
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.erro.startsWith("O campo NF-e do manifesto não foi informado")) << r.erro.toStdString();
            EXPECT_TRUE(QDir(inst.pastas.envio).entryList(QDir::Files | QDir::Hidden).isEmpty());
            continue;
        }
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        const QString texto = MdfeXmlInstall::Le(r.caminho);
        for (const QString& s : c.contem)
            EXPECT_TRUE(texto.contains(s)) << s.toStdString();
        for (const QString& s : c.ausente)
            EXPECT_FALSE(texto.contains(s)) << s.toStdString();

        // Counts and totals: those of the documents the request carries.
        xml::Document d;
        ASSERT_TRUE(d.LoadFile(r.caminho));
        EXPECT_EQ(int(d.SelectNodes("//infNFe").size()), c.qNFe);
        EXPECT_EQ(int(d.SelectNodes("//infCTe").size()), c.qCTe);
        EXPECT_EQ(d.SelectSingleNode("//tot/qNFe").text(), c.qNFe ? QString::number(c.qNFe) : QString());
        EXPECT_EQ(d.SelectSingleNode("//tot/qCTe").text(), c.qCTe ? QString::number(c.qCTe) : QString());
        const auto soma = mdfe::TotalDocumentos(*banco, "1", n);
        EXPECT_EQ(d.SelectSingleNode("//tot/vCarga").text(), QString::number(soma.valor, 'f', 2));
        EXPECT_EQ(d.SelectSingleNode("//tot/qCarga").text(), QString::number(soma.peso, 'f', 4));

        const QString copia = copias.path() + "/" + QString::fromUtf8(c.nome).replace(' ', '_') + ".xml";
        ASSERT_TRUE(QFile::copy(fs::Resolve(r.caminho), copia));
        validos << copia;
    }
    EXPECT_TRUE(xsdcheck::Valida(validos));
}

TEST(MdfeXmlLinhas, FormasDosValores)
{
    MdfeXmlInstall inst;
    auto banco = inst.banco();
    const QString chave = inst.manifesto("1", {{"tpemit", "1"}, {"un", "2 - TON"}, {"vrcarga", 1234.5}, {"peso", 12.3456},
                                              {"obs", "FRAGIL & LEVE"}, {"CnpjSegur", "24.681.357/0001-40"},
                                              {"NmSegur", "SEGURADORA X"}, {"NoAP", "AP-1"}, {"NoAV", "AV-2"},
                                              {"NCM", "1201.90.00"}});
    inst.documento("1", ChaveDocMdfeXml("20", "57"), "41PR", "06902CURITIBA", 1234.5, 12.3456);
    inst.pagamento("1");
    mdfe::PedidoMdfe p{"1", "1", "N", "2", "0", QTime(9, 30, 5)};
    QString erro;
    const auto xml = mdfe::MontaXmlMdfe(*banco, p, &erro);
    ASSERT_TRUE(xml) << erro.toStdString();
    const QString t = QString::fromUtf8(*xml);
    const QStringList linhas = t.split("\r\n");
    EXPECT_FALSE(t.contains(QRegularExpression("[^\r]\n")));
    EXPECT_EQ(linhas.value(0), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");
    EXPECT_EQ(linhas.value(1), "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">");
    EXPECT_EQ(linhas.value(2), "    <infMDFe Id=\"MDFe" + chave + "\"  versao=\"3.00\">");
    EXPECT_EQ(linhas.value(4), "              <cUF>35</cUF>");
    for (const char* s : {"<dhEmi>2026-05-12T09:30:05-03:00</dhEmi>", "<dhIniViagem>2026-05-13T08:00:00-03:00</dhIniViagem>",
                          "<cUnid>02</cUnid>", "<vCarga>1234.50</vCarga>", "<qCarga>12.3456</qCarga>",
                          "<infCpl>FRAGIL &amp; LEVE</infCpl>", "<xNome>CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>",
                          "<cMDF>", "<tpRod>01</tpRod>", "<tpCar>02</tpCar>", "\r\n<email>mdfe@transcia.com.br</email>"})
        EXPECT_TRUE(t.contains(s)) << s;
    EXPECT_TRUE(t.contains("<cDV>" + chave.right(1) + "</cDV>"));
    // The insurer's CNPJ typed with its mask is the insurer all the same, as its digits.
    EXPECT_TRUE(t.contains("<xSeg>SEGURADORA X</xSeg>\r\n                   <CNPJ>24681357000140</CNPJ>")) << t.toStdString();

    // Daylight saving, production, no observation, no bar code.
    banco->Execute("update mdf set obs = '', cBar = ' ', NCM = '12019000' where mdfnr = '1'");
    const auto xml2 = mdfe::MontaXmlMdfe(*banco, {"1", "1", "N", "1", "1", QTime(23, 59, 59)}, &erro);
    ASSERT_TRUE(xml2);
    const QString t2 = QString::fromUtf8(*xml2);
    EXPECT_TRUE(t2.contains("<dhEmi>2026-05-12T23:59:59-02:00</dhEmi>"));
    EXPECT_TRUE(t2.contains("<dhIniViagem>2026-05-13T08:00:00-02:00</dhIniViagem>"));
    EXPECT_TRUE(t2.contains("<xNome>TRANSPORTES &amp; CIA LTDA</xNome>"));
    EXPECT_TRUE(t2.contains("<NCM>12019000</NCM>"));
    EXPECT_FALSE(t2.contains("<infAdic>"));
    EXPECT_FALSE(t2.contains("<cEAN>"));
}

// A manifest kept by an earlier version holds the trip's start as that version stored it
// ("1430:00"): the request carries the time meant, as hh:mm:ss, whichever form is stored; a
// stored text that is no time is refused, never written.
TEST(MdfeXmlLinhas, HoraDaViagemComoGuardada)
{
    MdfeXmlInstall inst;
    auto banco = inst.banco();
    const struct {
        const char* guardada;
        const char* enviada;  // "" refused
    } casos[] = {{"1430:00", "14:30:00"}, {"830:00", "08:30:00"}, {"0000:00", "00:00:00"},
                 {"2359:00", "23:59:00"}, {"8:30:00", "08:30:00"}, {"23:59:59", "23:59:59"},
                 {" 14:30:00 ", "14:30:00"}, {"2530:00", ""},      {"14:30:60", ""}};
    int numero = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.guardada);
        const QString n = QString::number(++numero);
        inst.manifesto(n, {{"tpemit", "2"}, {"hrv", c.guardada}});
        QString erro;
        const auto xml = mdfe::MontaXmlMdfe(*banco, {"1", n, "N", "2", "0", QTime(9, 0)}, &erro);
        if (!*c.enviada) {
            EXPECT_FALSE(xml);
            EXPECT_TRUE(erro.contains(QString::fromUtf8("Hora de início da viagem inválida: ") + c.guardada))
                << erro.toStdString();
            continue;
        }
        ASSERT_TRUE(xml) << erro.toStdString();
        EXPECT_TRUE(QString::fromUtf8(*xml).contains(QString("<dhIniViagem>2026-05-13T") + c.enviada + "-03:00</dhIniViagem>"))
            << QString::fromUtf8(*xml).toStdString();
    }
}

TEST(MdfeXmlLinhas, RodadoNaoInformadoNaoVai)
{
    MdfeXmlInstall inst;
    auto banco = inst.banco();
    inst.manifesto("1", {{"tprod", 0}});  // the entry window's first item, "00 - Não Aplic."
    const auto r = mdfe::GeraXmlMdfe(*banco, {"1", "1", "N", "2", "0", QTime(9, 0)});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.contains("rodado")) << r.erro.toStdString();
    EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
}

TEST(MdfeXmlModos, CadaModoNaSuaPasta)
{
    MdfeXmlInstall inst;
    auto banco = inst.banco();
    const QString chave = inst.manifesto("1");
    inst.documento("1", ChaveDocMdfeXml("20", "55"), "41PR", "06902CURITIBA", 10, 1);
    const QString arquivo = chave + "-mdfe.xml";
    struct Caso {
        const char* modo;
        QString pasta;
    };
    for (const Caso& c : {Caso{"N", inst.pastas.envio}, Caso{"S", inst.programa() + "Temp/"},
                          Caso{"R", inst.pastas.enviados + "emprocessamento/"}}) {
        SCOPED_TRACE(c.modo);
        const auto r = mdfe::GeraXmlMdfe(*banco, {"1", "1", c.modo, "2", "0", QTime(9, 0)});
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        EXPECT_EQ(fs::Resolve(r.caminho), fs::Resolve(c.pasta + arquivo));
        EXPECT_EQ(fs::ListFiles(c.pasta), QStringList{arquivo});  // no temporary file left
        EXPECT_EQ(r.pastaMes, inst.pastas.autorizados + "052026");
    }
    const auto r = mdfe::GeraXmlMdfe(*banco, {"1", "1", "X", "2", "0", QTime(9, 0)});
    EXPECT_FALSE(r.ok);
    const auto sem = mdfe::GeraXmlMdfe(*banco, {"1", "9", "N", "2", "0", QTime(9, 0)});
    EXPECT_FALSE(sem.ok);
}
