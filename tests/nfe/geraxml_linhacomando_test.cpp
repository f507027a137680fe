// The support tool: the request of a saved invoice written from the command line with the
// same writer, the invoice window's fields taken from what the invoice saved.
#include "geraxml_fixture.h"

#include "registers/demonstracao.h"
#include "shell/variaveis.h"

#include <QBuffer>
#include <QDir>
#include <QTextStream>

namespace geraxml_teste {

namespace {

struct LinhaComando : NotaXml {
    QString saida;
    int executa(const QStringList& args, const QString& entrada = {})
    {
        QString in = entrada;
        QTextStream ein(&in, QIODevice::ReadOnly);
        saida.clear();
        QTextStream eout(&saida, QIODevice::WriteOnly);
        return nfe::GeraXmlLinhaComando(args, ein, eout);
    }
    QStringList argumentos(const QString& modo) { return {inst.dados(), modo, "1", "27", inst.programa()}; }
};

TEST_F(LinhaComando, WritesTheRequestAsTheWindowWould)
{
    // The message's blank at the cut between its first two parts is kept.
    cabecalho({{"MSG1", QString(191, 'M') + "PRIMEIRA "}, {"MSG2", "SEGUNDA"}});
    item({{"vrcred", 2.5}, {"icmSN", 2.5}, {"st", "101"}});
    sql("update empresa set Crt = '1'");
    // The settings come from the installation's files, not from the values set by the test.
    Var.PastaEnvio.clear();
    ASSERT_EQ(executa(argumentos("1")), 0) << saida.toStdString();
    const QString caminho = inst.dados() + "uninfe/envio/" + kChave + "-NFE.xml";
    EXPECT_TRUE(saida.contains("Ambiente.:2"));
    EXPECT_TRUE(saida.trimmed().endsWith(caminho)) << saida.toStdString();
    ASSERT_TRUE(doc.LoadFile(caminho));
    EXPECT_EQ(v("//ide/natOp"), "VENDA DE MERCADORIA");
    EXPECT_EQ(v("//ide/indFinal"), "0");
    // The Simples Nacional statements of the totals and the invoice message.
    const QString infCpl = v("//infAdic/infCpl");
    EXPECT_TRUE(infCpl.startsWith(Q("I - EMPRESA OPTANTE PELO SIMPLES NACIONAL;"))) << infCpl.toStdString();
    EXPECT_TRUE(infCpl.endsWith("MPRIMEIRA SEGUNDA")) << infCpl.toStdString();
    ConfereXsd({caminho});

    // Preview mode.
    ASSERT_EQ(executa(argumentos("v")), 0) << saida.toStdString();
    EXPECT_TRUE(QFileInfo::exists(inst.programa() + "Espelho/" + kChave + "-nfe.xml"));
}

TEST_F(LinhaComando, AsksOnTheTerminalAndReportsErrors)
{
    cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
               {"CDpais", "1600"}, {"cep", ""}, {"tpop", "3"}});
    item({{"cfop", "7102"}, {"st", "41"}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}});  // an export goes untaxed (rule 527)
    // Not an import: an export; the country and the place of departure are typed.
    ASSERT_EQ(executa(argumentos("1"), "n\nchina\nsp\nsantos\n"), 0) << saida.toStdString();
    EXPECT_EQ(Var.TipoOperacaoExterior, "E");
    ASSERT_TRUE(doc.LoadFile(inst.dados() + "uninfe/envio/" + kChave + "-NFE.xml"));
    EXPECT_EQ(v("//dest/enderDest/xPais"), "CHINA");
    EXPECT_EQ(v("//exporta/xLocExporta"), "SANTOS");

    EXPECT_EQ(executa({inst.dados(), "1"}), 2);
    EXPECT_TRUE(saida.contains("uso:"));
    EXPECT_EQ(executa(argumentos("E")), 2);
    EXPECT_EQ(executa({inst.dados(), "1", "1", "99", inst.programa()}), 1);
    EXPECT_TRUE(saida.contains(Q("não encontrada")));
    EXPECT_EQ(executa({inst.root() + "nada", "1", "1", "27", inst.programa()}), 1);
}

// A fresh demo installation has the monitor's in-processing folder: the forced retrieval of an
// invoice in processing (mode 3) writes its request there.
TEST_F(LinhaComando, ForcedRetrievalOnAFreshDemo)
{
    cabecalho();
    item();
    const QString enviados = inst.dados() + "uninfe/enviados/";
    ASSERT_TRUE(QDir(enviados + "EmProcessamento").removeRecursively());
    ASSERT_FALSE(QFileInfo(enviados + "emprocessamento").exists());
    const auto demo = demonstracao::Prepara(inst.root());
    ASSERT_TRUE(demo.ok) << demo.erro.toStdString();
    EXPECT_TRUE(QFileInfo(enviados + "emprocessamento").isDir());
    insere("indibt", {{"ncm", "84713012"}});  // the demo's NCM table holds its own products' only
    ASSERT_EQ(executa(argumentos("3")), 0) << saida.toStdString();
    EXPECT_TRUE(QFileInfo::exists(enviados + "emprocessamento/" + kChave + "-NFE.xml"));
}

}  // namespace

}  // namespace geraxml_teste
