#include "platform/xsd.h"
#include "support/documento_valido.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The shipped NF-e situation query: its schema includes two files and imports the signature's
// from beside it, all read from the program's resources.
const QString kConsulta = QStringLiteral(":/xsd/nfe-4.00/consSitNFe_v4.00.xsd");

QByteArray Consulta(const QByteArray& corpo)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">\r\n" +
           corpo + "\r\n</consSitNFe>\r\n";
}

const QByteArray kChave = "35261212345678000195550010000000271122026124";

TEST(Xsd, ResourceSchemaWithItsIncludesTellsTheElementAtFault)
{
    struct Caso {
        const char* nome;
        QByteArray corpo;
        bool valido;
        xsd::Falha::Tipo tipo;
        QStringList caminho;
        QString valor;
        QStringList esperados;
    };
    const QByteArray tp = "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>";
    const std::vector<Caso> casos = {
        {"valid", tp + "<chNFe>" + kChave + "</chNFe>", true, xsd::Falha::Outra, {}, {}, {}},
        {"a key one digit short", tp + "<chNFe>" + kChave.left(43) + "</chNFe>", false, xsd::Falha::Valor,
         {"consSitNFe", "chNFe"}, QString::fromLatin1(kChave.left(43)), {}},
        {"a key typed with blanks", tp + "<chNFe>3526 1212 3456</chNFe>", false, xsd::Falha::Valor,
         {"consSitNFe", "chNFe"}, "3526 1212 3456", {}},
        {"an empty key", tp + "<chNFe></chNFe>", false, xsd::Falha::Valor, {"consSitNFe", "chNFe"}, "", {}},
        {"the environment left out", "<xServ>CONSULTAR</xServ><chNFe>" + kChave + "</chNFe>", false,
         xsd::Falha::Falta, {"consSitNFe"}, {}, {"tpAmb"}},
        {"the key left out at the end", tp, false, xsd::Falha::Falta, {"consSitNFe"}, {}, {"chNFe"}},
        {"an element too many", tp + "<chNFe>" + kChave + "</chNFe><extra>1</extra>", false, xsd::Falha::Sobra,
         {"consSitNFe", "extra"}, "1", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        xsd::Documento doc(Consulta(c.corpo));
        ASSERT_TRUE(doc.lido()) << doc.erroLeitura().toStdString();
        EXPECT_EQ(doc.raiz(), "consSitNFe");
        EXPECT_EQ(doc.espacoRaiz(), "http://www.portalfiscal.inf.br/nfe");
        std::vector<xsd::Falha> falhas;
        EXPECT_EQ(doc.Valida(kConsulta, &falhas), c.valido);
        ASSERT_EQ(falhas.empty(), c.valido);
        if (c.valido)
            continue;
        const xsd::Falha& f = falhas.front();
        EXPECT_EQ(f.tipo, c.tipo) << f.detalhe.toStdString();
        EXPECT_EQ(f.caminho, c.caminho) << f.detalhe.toStdString();
        EXPECT_EQ(f.valor, c.valor);
        EXPECT_EQ(f.esperados, c.esperados) << f.detalhe.toStdString();
        EXPECT_FALSE(f.detalhe.contains("{http")) << f.detalhe.toStdString();
    }
}

TEST(Xsd, FragmentAddedWhereMissingAndOpenPartsCheckedOnTheirOwn)
{
    // A voiding request must carry a signature after infInut: the fragment stands in for it
    // once, and an element that already has one is left alone.
    const QString inut = QStringLiteral(":/xsd/nfe-4.00/inutNFe_v4.00.xsd");
    const QByteArray pedido =
        "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"ID35261234567800019555001000000001000000001\">"
        "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano><CNPJ>12345678000195</CNPJ><mod>55</mod>"
        "<serie>1</serie><nNFIni>1</nNFIni><nNFFin>1</nNFFin><xJust>NUMERO PULADO POR ERRO DO SISTEMA</xJust>"
        "</infInut></inutNFe>";
    const QByteArray assinatura = xsd::AssinaturaProvisoria();
    {
        xsd::Documento doc(pedido);
        std::vector<xsd::Falha> falhas;
        EXPECT_FALSE(doc.Valida(inut, &falhas));
        ASSERT_FALSE(falhas.empty());
        EXPECT_EQ(falhas.front().tipo, xsd::Falha::Falta);
        EXPECT_EQ(falhas.front().esperados, QStringList{"Signature"});
    }
    {
        xsd::Documento doc(pedido);
        doc.Acrescenta({"inutNFe", "evento"}, assinatura);
        doc.Acrescenta({"inutNFe"}, assinatura);  // already there: not twice
        std::vector<xsd::Falha> falhas;
        EXPECT_TRUE(doc.Valida(inut, &falhas)) << (falhas.empty() ? "" : falhas.front().detalhe.toStdString());
    }

    // The MDF-e closing's detail is open in the event schema: it is checked against its own.
    const QByteArray detalhe =
        "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><detEvento versaoEvento=\"3.00\">"
        "<evEncMDFe><descEvento>Encerramento</descEvento><nProt>935260000000001</nProt><dtEnc>2026-05-13</dtEnc>"
        "<cUF>41</cUF><cMun>%1</cMun></evEncMDFe></detEvento></eventoMDFe>";
    const auto esquemaDe = [](const QString& nome) {
        return nome == "evEncMDFe" ? QStringLiteral(":/xsd/mdfe-3.00/evEncMDFe_v3.00.xsd") : QString();
    };
    for (const auto& [cMun, valido] : {std::pair{"4106902", true}, std::pair{"41069", false}}) {
        SCOPED_TRACE(cMun);
        xsd::Documento doc(QString::fromLatin1(detalhe).arg(cMun).toLatin1());
        std::vector<xsd::Falha> falhas;
        EXPECT_EQ(doc.ValidaPartes("detEvento", esquemaDe, &falhas), valido);
        if (!valido) {
            ASSERT_FALSE(falhas.empty());
            EXPECT_EQ(falhas.front().caminho, (QStringList{"eventoMDFe", "detEvento", "evEncMDFe", "cMun"}));
            EXPECT_EQ(falhas.front().valor, "41069");
        }
    }
    // A part no schema is known for is a failure, never a pass.
    xsd::Documento outro("<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><detEvento><evNovo/></detEvento></eventoMDFe>");
    std::vector<xsd::Falha> falhas;
    EXPECT_FALSE(outro.ValidaPartes("detEvento", esquemaDe, &falhas));
    ASSERT_EQ(falhas.size(), 1u);
    EXPECT_EQ(falhas.front().caminho, (QStringList{"eventoMDFe", "detEvento", "evNovo"}));
}

TEST(Xsd, NeverPassesByNotRunning)
{
    // A schema that is not there, a file that is no XML, and an external entity: refused, and
    // nothing is fetched.
    std::vector<xsd::Falha> falhas;
    xsd::Documento doc(Consulta("<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + kChave + "</chNFe>"));
    EXPECT_FALSE(doc.Valida(":/xsd/nfe-4.00/naoexiste.xsd", &falhas));
    ASSERT_EQ(falhas.size(), 1u);
    EXPECT_TRUE(falhas.front().detalhe.contains("naoexiste.xsd")) << falhas.front().detalhe.toStdString();
    QString erro;
    EXPECT_FALSE(xsd::Carrega(":/xsd/nfe-4.00/naoexiste.xsd", &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_TRUE(xsd::Carrega(kConsulta));

    xsd::Documento quebrado("<consSitNFe><tpAmb>2</consSitNFe>");
    EXPECT_FALSE(quebrado.lido());
    EXPECT_FALSE(quebrado.erroLeitura().isEmpty());
    falhas.clear();
    EXPECT_FALSE(quebrado.Valida(kConsulta, &falhas));
    EXPECT_EQ(falhas.size(), 1u);

    QTemporaryDir dir;
    QFile segredo(dir.filePath("segredo.txt"));
    ASSERT_TRUE(segredo.open(QIODevice::WriteOnly));
    segredo.write("35261212345678000195550010000000271122026124");
    segredo.close();
    const QByteArray entidade = "<?xml version=\"1.0\"?><!DOCTYPE consSitNFe [<!ENTITY k SYSTEM \"file://" +
                                QFile::encodeName(segredo.fileName()) + "\">]>" +
                                Consulta("<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>&k;</chNFe>").mid(40);
    xsd::Documento comEntidade(entidade);
    falhas.clear();
    EXPECT_FALSE(comEntidade.lido() && comEntidade.Valida(kConsulta, &falhas));
}

TEST(Xsd, ChecksOnSeveralThreadsShareOneCompiledSchema)
{
    // The first checks race to compile the schema; every one sees it whole.
    const QString cte = QStringLiteral(":/xsd/cte-3.00/consSitCTe_v3.00.xsd");
    const QByteArray bom = "<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><tpAmb>2</tpAmb>"
                           "<xServ>CONSULTAR</xServ><chCTe>35260512345678000195570010000000011000000015</chCTe></consSitCTe>";
    QByteArray ruim = bom;
    ruim.replace("<tpAmb>2<", "<tpAmb>7<");
    std::atomic<int> certos{0};
    std::vector<std::thread> fios;
    for (int t = 0; t < 4; ++t)
        fios.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                std::vector<xsd::Falha> fb, fr;
                if (xsd::Documento(bom).Valida(cte, &fb) && !xsd::Documento(ruim).Valida(cte, &fr) && fr.size() >= 1 &&
                    fr.front().caminho == QStringList{"consSitCTe", "tpAmb"})
                    ++certos;
            }
        });
    for (auto& f : fios)
        f.join();
    EXPECT_EQ(certos.load(), 40);
}

TEST(Xsd, EachDocumentIsReadAndCheckedAsIfItWereTheThreadsFirst)
{
    // A thread reads and checks one document after another with the reader and the validation
    // kept for it: nothing of one reading or check reaches the next. The same identifiers (the
    // NF-e's Id) in the next document, a refusal or a broken text before a good one, a check
    // against another schema in between: each answered as it would be alone. Then the same at
    // once on several threads, each document read on one thread and checked and freed on another.
    const QString nfe = QStringLiteral(":/xsd/nfe-4.00/nfe_v4.00.xsd");
    const QString chave = QString::fromLatin1(kChave);
    const QByteArray nota = documento_valido::ProcNFe(chave, QStringLiteral("2"));
    QByteArray notaForaDoPadrao = nota;
    notaForaDoPadrao.replace("<tpAmb>2</tpAmb>", "<tpAmb>7</tpAmb>");
    ASSERT_NE(notaForaDoPadrao, nota);
    const QByteArray consulta = Consulta("<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + kChave + "</chNFe>");
    struct Caso {
        const char* nome;
        QByteArray xml;
        QString esquema;  // the schema of the NFe element when nfe, else of the whole document
        bool lido;
        QString erro;     // how the reading's refusal starts
        bool valido;
        QStringList caminho;  // of the first complaint
    };
    const std::vector<Caso> casos = {
        {"an NF-e", nota, nfe, true, {}, true, {}},
        {"the same NF-e again, its Id once more", nota, nfe, true, {}, true, {}},
        {"broken on its third line", "<a>\n<b>\n</a>", nfe, false, "linha 3", false, {}},
        {"a query against its own schema", consulta, kConsulta, true, {}, true, {}},
        {"an NF-e out of a pattern", notaForaDoPadrao, nfe, true, {}, false, {"nfeProc", "NFe", "infNFe", "ide", "tpAmb"}},
        {"broken on its first line", "<a><b></a>", nfe, false, "linha 1", false, {}},
        {"the NF-e after the refusals", nota, nfe, true, {}, true, {}},
        {"a query out of its pattern", Consulta("<tpAmb>7</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + kChave + "</chNFe>"),
         kConsulta, true, {}, false, {"consSitNFe", "tpAmb"}},
    };
    const auto confere = [&](const Caso& c, const xsd::Documento& doc) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(doc.lido(), c.lido) << doc.erroLeitura().toStdString();
        EXPECT_TRUE(doc.erroLeitura().startsWith(c.erro)) << doc.erroLeitura().toStdString();
        std::vector<xsd::Falha> falhas;
        const bool ok = c.esquema == nfe ? doc.ValidaElemento(QStringLiteral("NFe"), nfe, &falhas)
                                         : doc.Valida(c.esquema, &falhas);
        EXPECT_EQ(ok, c.valido);
        EXPECT_EQ(falhas.empty(), c.valido);
        if (!falhas.empty() && !c.caminho.isEmpty()) {
            EXPECT_EQ(falhas.front().caminho, c.caminho) << falhas.front().detalhe.toStdString();
        }
    };
    for (const Caso& c : casos)
        confere(c, xsd::Documento(c.xml));

    // Several threads: each reads every case for the next thread to check and free.
    constexpr int kFios = 4;
    std::vector<std::vector<std::unique_ptr<xsd::Documento>>> lidos(kFios);
    std::vector<std::thread> leitores;
    for (int t = 0; t < kFios; ++t)
        leitores.emplace_back([&, t] {
            for (int volta = 0; volta < 5; ++volta)
                for (const Caso& c : casos)
                    lidos[size_t(t)].push_back(std::make_unique<xsd::Documento>(c.xml));
        });
    for (auto& f : leitores)
        f.join();
    std::vector<std::thread> conferentes;
    for (int t = 0; t < kFios; ++t)
        conferentes.emplace_back([&, t] {
            auto& meus = lidos[size_t((t + 1) % kFios)];
            for (size_t i = 0; i < meus.size(); ++i) {
                confere(casos[i % casos.size()], *meus[i]);
                meus[i].reset();
                // And a reading of this thread's own between two of the other's.
                confere(casos[(i + 3) % casos.size()], xsd::Documento(casos[(i + 3) % casos.size()].xml));
            }
        });
    for (auto& f : conferentes)
        f.join();
}

}  // namespace
