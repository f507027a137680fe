// The GNRE routines without a window: document digits, guide value, reference, amounts, the
// settings file, and the batch file against the published 2.00 schema.
#include "fiscalfiles/gnre.h"
#include "nfe/esquema_pedido.h"
#include "platform/fs.h"
#include "gnre_fixture.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "shell/settings.h"
#include "support/texto.h"
#include "support/xsd_check.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct GnreRotinas : ::testing::Test {
    GnreInstall inst;

    static gnre::Guia GuiaTeste(const QString& uf, double valor, const QString& ie, const QString& doc,
                                const QString& chave)
    {
        gnre::Guia g;
        g.uf = uf;
        g.nf = "123";
        g.mes = "03";
        g.ano = "2024";
        g.codReceita = "100102";
        g.ie = ie;
        g.documento = doc;
        g.chave = chave;
        g.valor = valor;
        g.vencimento = QDate(2024, 3, 5);
        return g;
    }
    static gnre::Emitente EmitenteTeste()
    {
        return {"12.345.678/0001-95", Q("Comércio & Filhos <Ltda>"), "Rua das Flores", "100", "50308", "SP",
                "01310-100"};
    }
    QString grava(const QByteArray& texto, const QString& nome) const
    {
        const QString caminho = inst.root() + nome;
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        return caminho;
    }
    // Every guide's valorGNRE next to the sum of its items' values, in cents.
    static std::vector<std::pair<qint64, qint64>> TotaisPorGuia(const QByteArray& texto)
    {
        std::vector<std::pair<qint64, qint64>> r;
        QXmlStreamReader x(texto);
        qint64 itens = 0;
        QStringList caminho;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                caminho << x.name().toString();
                if (x.name() == QLatin1String("TDadosGNRE"))
                    itens = 0;
                else if (x.name() == QLatin1String("valor") && caminho.value(caminho.size() - 2) == "item")
                    itens += qRound64(x.readElementText().toDouble() * 100), caminho.removeLast();
                else if (x.name() == QLatin1String("valorGNRE"))
                    r.push_back({qRound64(x.readElementText().toDouble() * 100), itens}), caminho.removeLast();
            } else if (x.isEndElement()) {
                caminho.removeLast();
            }
        }
        EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
        return r;
    }
};

TEST_F(GnreRotinas, DigitosDoDocumentoPeloTamanhoDaMascara)
{
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"123.456.789-09", "12345678909"},      // masked CPF: 14 characters
        {"98.765.432/0001-98", "98765432000198"},  // masked CNPJ: 18 characters
        {"12.345", "12345"},                    // shorter: the positions past the end give nothing
        {"", ""},
    };
    for (const auto& [cpf, digitos] : casos)
        EXPECT_EQ(gnre::DigitosDocumento(Q(cpf)), Q(digitos)) << cpf;
}

TEST_F(GnreRotinas, ValorDaGuiaEReferencia)
{
    // The guide's value is the destination's ICMS the authorised NF-e carries in its totals.
    QTemporaryDir dir;
    auto arquivo = [&](const QByteArray& texto) {
        const QString nome = dir.filePath(QString::number(qHash(texto)) + "-procNFe.xml");
        QFile f(nome);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        return nome;
    };
    const auto comPartilha = gnre::LePartilha(arquivo(
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe><total><ICMSTot><vNF>40.00</vNF>"
        "<vFCPUFDest>0.40</vFCPUFDest><vICMSUFDest>2.00</vICMSUFDest></ICMSTot></total></infNFe></NFe></nfeProc>"));
    ASSERT_TRUE(comPartilha);
    EXPECT_DOUBLE_EQ(comPartilha->icmsUFDest, 2.00);
    EXPECT_DOUBLE_EQ(comPartilha->fcpUFDest, 0.40);
    const auto semPartilha = gnre::LePartilha(
        arquivo("<nfeProc><NFe><infNFe><total><ICMSTot><vNF>40.00</vNF></ICMSTot></total></infNFe></NFe></nfeProc>"));
    ASSERT_TRUE(semPartilha);
    EXPECT_DOUBLE_EQ(semPartilha->icmsUFDest, 0);
    EXPECT_FALSE(gnre::LePartilha(arquivo("<nfeProc/>")));
    EXPECT_FALSE(gnre::LePartilha(dir.filePath("nada-procNFe.xml")));

    const std::vector<std::pair<const char*, bool>> refs = {
        {"012024", true}, {"122024", true}, {" 032024 ", true}, {"132024", false}, {"002024", false},
        {"AB2024", false}, {"01202", false}, {"0120245", false}, {"", false},
        {"03ABCD", false},  // the year goes into the file, whose schema takes four digits
        {"12/2026", true}, {"01/2026", true}, {"13/2026", false}, {"00/2026", false}, {"311220", false},
        {"31122026", false}, {"12/202", false},
        {"012000", true}, {"12/2028", true}, {"121999", false}, {"12/0000", false}, {"012029", false},
    };
    clk::TestClock relogio(QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
    for (const auto& [ref, valida] : refs)
        EXPECT_EQ(gnre::ReferenciaValida(Q(ref)), valida) << ref;
}

TEST_F(GnreRotinas, ValorNoArquivoComPontoEDuasDecimais)
{
    const std::vector<std::pair<double, const char*>> casos = {
        {1234.5, "1234.50"}, {0.07, "0.07"}, {0, "0.00"}, {45, "45.00"}, {999999999999.99, "999999999999.99"},
    };
    for (const auto& [valor, texto] : casos)
        EXPECT_EQ(gnre::TextoValor(valor), Q(texto)) << valor;
}

TEST_F(GnreRotinas, ParametrosPelaUltimaLinhaEGravadosNumaSo)
{
    EXPECT_FALSE(gnre::LeParametros());
    inst.escreveDados("gnrepath.txt", {"/antiga|http://velho", "/pasta/lotes|https://portal"});
    auto p = gnre::LeParametros();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pasta, "/pasta/lotes");
    EXPECT_EQ(p->url, "https://portal");
    ASSERT_TRUE(gnre::GravaParametros("  /nova  ", " http://x "));
    EXPECT_EQ(*text::ReadAllLines(settings::PathIn(inst.dados(), "GNREpath.txt")), QStringList{"/nova|http://x"});
}

TEST_F(GnreRotinas, ArquivoDoLoteSoDentroDaPasta)
{
    EXPECT_EQ(gnre::ArquivoLote("/lotes", "20240305101500-MARIA"), "/lotes/Lote_20240305101500-MARIA.xml");
    EXPECT_EQ(gnre::ArquivoLote("", "20240305101500-MARIA"), "");  // no folder configured
    EXPECT_EQ(gnre::ArquivoLote("/lotes", "  "), "");
    EXPECT_EQ(gnre::ArquivoLote("/lotes", "20240305101500-../../etc"), "");
    EXPECT_EQ(gnre::ArquivoLote("/lotes", "20240305101500-a/b"), "");
    EXPECT_EQ(gnre::IdLote(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 0)), "MARIA"), "20240305101500-MARIA");
}

// Each state with its own rate, recipients with and without a state registration, several
// guides in one batch: every file validates and each guide's total is the sum of its items.
TEST_F(GnreRotinas, LoteValidaPeloEsquemaComTotaisDasGuias)
{
    const QString k = "3524031234567800019555001";
    struct Caso {
        const char* nome;
        std::vector<gnre::Guia> guias;
        const char* destinatario;  // what identifies the first guide's recipient ("" none)
    };
    const std::vector<Caso> casos = {
        {"ie", {GuiaTeste("RJ", 1234.5, "12.345.678", "12345678909", k + "0000000011000000010")}, "<IE>12345678</IE>"},
        {"sem_ie_cpf", {GuiaTeste("MG", 0.07, "", "12345678909", k + "0000000021000000010")}, "<CPF>12345678909</CPF>"},
        {"isento_cnpj",
         {GuiaTeste("BA", 45, "ISENTO", "98765432000198", k + "0000000031000000010")},
         "<CNPJ>98765432000198</CNPJ>"},
        {"sem_documento", {GuiaTeste("AC", 1, "", "", k + "0000000041000000010")}, ""},
        // An AP registration typed without its leading zero goes at its state's nine digits.
        {"ie_ap_sem_zero", {GuiaTeste("AP", 10, "30123459", "", k + "0000000091000000010")}, "<IE>030123459</IE>"},
        {"ie_ap_mascarada", {GuiaTeste("AP", 10, "03.012.345-9", "", k + "0000000101000000010")}, "<IE>030123459</IE>"},
        {"varias",
         {GuiaTeste("AM", 9999999999.99, "0123456789012345", "", k + "0000000051000000010"),
          GuiaTeste("DF", 0, "", "12345678909", k + "0000000061000000010"),
          GuiaTeste("TO", 23.33, "", "98765432000198", k + "0000000071000000010"),
          GuiaTeste("rs", 10, "  12 ", "", k + "0000000081000000010")},
         "<IE>0123456789012345</IE>"},
    };
    for (const Caso& c : casos) {
        const QByteArray texto = gnre::TextoLote(EmitenteTeste(), c.guias);
        const QString arquivo = grava(texto, QString("Lote_%1.xml").arg(c.nome));
        EXPECT_TRUE(xsdcheck::Valida({arquivo})) << c.nome;
        const auto totais = TotaisPorGuia(texto);
        ASSERT_EQ(totais.size(), c.guias.size()) << c.nome;
        for (size_t i = 0; i < totais.size(); ++i) {
            EXPECT_EQ(totais[i].first, totais[i].second) << c.nome << " guide " << i;
            EXPECT_EQ(totais[i].first, qRound64(c.guias[i].valor * 100)) << c.nome << " guide " << i;
        }
        const QString s = QString::fromUtf8(texto);
        if (*c.destinatario)
            EXPECT_TRUE(s.contains(QString("<identificacao>") + c.destinatario + "</identificacao>")) << c.nome;
        else
            EXPECT_FALSE(s.contains("contribuinteDestinatario")) << c.nome;
        EXPECT_FALSE(s.contains("<IE></IE>")) << c.nome;
    }
}

// The batch's amounts take ten digits before the point: the largest guide goes, one cent more
// is refused by its invoice before any file is written.
TEST_F(GnreRotinas, GuiaAcimaDoMaiorValorDoLoteRecusada)
{
    const QString k = "3524031234567800019555001";
    struct Caso {
        double valor;
        bool aceita;
    };
    for (const Caso& c : {Caso{0, true}, Caso{0.01, true}, Caso{9999999999.99, true}, Caso{10000000000.00, false},
                          Caso{999999999999.99, false}}) {
        SCOPED_TRACE(c.valor);
        std::vector<gnre::Guia> guias{GuiaTeste("RJ", 10, "", "", k + "0000000011000000010"),
                                      GuiaTeste("SP", c.valor, "", "", k + "0000000021000000010")};
        guias[1].nf = "777";
        const QString recusa = gnre::GuiaForaDoLote(guias);
        EXPECT_EQ(recusa.isEmpty(), c.aceita) << recusa.toStdString();
        if (!c.aceita) {
            EXPECT_TRUE(recusa.contains("NOTA FISCAL 777")) << recusa.toStdString();
            EXPECT_TRUE(recusa.contains(vb::Format(c.valor, "Currency"))) << recusa.toStdString();
        }
    }
}

TEST_F(GnreRotinas, LinhasDoLoteComoOLayout)
{
    auto e = EmitenteTeste();
    e.nr = "";  // an empty number leaves no blank the schema would refuse
    const QString k = "3524031234567800019555001";
    const std::vector<gnre::Guia> guias = {GuiaTeste("RJ", 1234.5, "12345678", "", k + "0000000011000000010"),
                                           GuiaTeste("SP", 1, "12345678", "", k + "0000000021000000010"),
                                           GuiaTeste("PR", 2, "12345678", "", k + "0000000031000000010")};
    const QByteArray texto = gnre::TextoLote(e, guias);
    EXPECT_TRUE(texto.endsWith("</TLote_GNRE>\r\n"));
    const QStringList l = QString::fromUtf8(texto).split("\r\n");
    ASSERT_EQ(l.size(), 3 + 3 * 30 + 2 + 1);  // and the empty rest after the last CR LF
    EXPECT_EQ(l[0], "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    EXPECT_EQ(l[1], "<TLote_GNRE versao=\"2.00\" xmlns=\"http://www.gnre.pe.gov.br\">");
    EXPECT_EQ(l[3], "    <TDadosGNRE versao=\"2.00\">");
    EXPECT_EQ(l[7], "              <identificacao><CNPJ>12345678000195</CNPJ></identificacao>");
    EXPECT_EQ(l[8], Q("              <razaoSocial>Comércio &amp; Filhos &lt;Ltda&gt;</razaoSocial>"));
    EXPECT_EQ(l[9], "              <endereco>Rua das Flores</endereco>");
    EXPECT_EQ(l[12], "              <cep>01310100</cep>");
    EXPECT_EQ(l[17], "                   <documentoOrigem tipo=\"10\">123</documentoOrigem>");
    EXPECT_EQ(l[19], "                   <dataVencimento>2024-03-05</dataVencimento>");
    EXPECT_EQ(l[20], "                   <valor tipo=\"11\">1234.50</valor>");
    EXPECT_EQ(l[22], "                        <identificacao><IE>12345678</IE></identificacao>");
    EXPECT_EQ(l[26], "                        <valor>" + k + "0000000011000000010</valor>");
    EXPECT_EQ(l[30], "         <valorGNRE>1234.50</valorGNRE>");
    EXPECT_EQ(l[31], "         <dataPagamento>2024-03-05</dataPagamento>");
    EXPECT_EQ(l[32], "    </TDadosGNRE>");
    EXPECT_EQ(l[93], "</guias>");
    EXPECT_TRUE(xsdcheck::Valida({grava(texto, "Lote_linhas.xml")}));
}

TEST_F(GnreRotinas, UmaGuiaPorChaveMesmoDeOutraEstacao)
{
    auto d = inst.banco();
    d->Execute("insert into gnre (Chave, IDLote, SitLote) values ('K1', 'L1', 'T')");
    try {
        d->Execute("insert into gnre (Chave, IDLote, SitLote) values ('K1', 'L2', 'A')");
        ADD_FAILURE() << "a second guide for the same invoice was stored";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::Constraint);
    }
}

// The batch is checked against the portal's schema before it is saved for upload: a sound one
// is written, one spoiled in a field the clerk keeps (the company's register, the guide) is
// refused naming it, and the batch folder stays empty.
TEST_F(GnreRotinas, LoteConferidoPeloEsquemaAntesDeSerGravado)
{
    const QString k = "3524031234567800019555001";
    struct Caso {
        const char* nome;
        gnre::Emitente emitente;
        gnre::Guia guia;
        const char* recusa;
    };
    gnre::Emitente municipioComUf = EmitenteTeste();
    municipioComUf.municipio = "3550308";
    gnre::Emitente semEndereco = EmitenteTeste();
    semEndereco.rua = "";
    semEndereco.nr = "";
    gnre::Guia mesSemZero = GuiaTeste("RJ", 10, "", "", k + "0000000011000000010");
    mesSemZero.mes = "3";
    gnre::Guia receitaDigitada = GuiaTeste("RJ", 10, "", "", k + "0000000011000000010");
    receitaDigitada.codReceita = "10010-2";
    const std::vector<Caso> casos = {
        {"sound", EmitenteTeste(), GuiaTeste("RJ", 10, "", "", k + "0000000011000000010"), nullptr},
        {"largest value", EmitenteTeste(), GuiaTeste("AM", 9999999999.99, "", "", k + "0000000011000000010"), nullptr},
        {"smallest value", EmitenteTeste(), GuiaTeste("AC", 0.01, "", "", k + "0000000011000000010"), nullptr},
        {"municipality with the state's code", municipioComUf, GuiaTeste("RJ", 10, "", "", k + "0000000011000000010"),
         "O campo município do contribuinte (3550308) não está no formato aceito pelo portal da GNRE"},
        {"no street", semEndereco, GuiaTeste("RJ", 10, "", "", k + "0000000011000000010"),
         "O campo endereço do contribuinte não foi informado"},
        {"month without its zero", EmitenteTeste(), mesSemZero, "O campo mes do grupo referencia (3)"},
        {"revenue code with a hyphen", EmitenteTeste(), receitaDigitada, "O campo receita do grupo item (10010-2)"},
    };
    const QString pasta = inst.root() + "lotes/";
    ASSERT_TRUE(fs::CreateFolder(pasta, true));
    QStringList validos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = pasta + "Lote_" + QString::number(validos.size()) + ".xml";
        QString erro;
        const bool ok = nfe::GravaPedido(arquivo, gnre::TextoLote(c.emitente, {c.guia}), &erro);
        if (c.recusa) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.recusa))) << erro.toStdString();
            EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), validos);
        } else {
            EXPECT_TRUE(ok) << erro.toStdString();
            validos << QFileInfo(arquivo).fileName();
        }
    }
    QStringList caminhos;
    for (const QString& v : validos)
        caminhos << pasta + v;
    EXPECT_TRUE(xsdcheck::Valida(caminhos));
}
