// The support tool: the request of a saved invoice written from the command line with the
// same writer, the invoice window's fields taken from what the invoice saved.
#include "geraxml_fixture.h"

#include "invoice/impostos_item.h"
#include "platform/db.h"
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

// The sale stored as every road stores it (the row's inputs, then the item routine on them): beer
// made in SP, 10 x 10,00, ICMS 18 % and SP's 2 % fund, IPI 10 % charged, CST 10, MVA 40 %, to a
// reseller ("Cons. Final" 0), whose purchase bears no own fund by SP's act (Lei 16.006/2015, only
// the operation destined to a final consumer), the ST carrying the whole fund. The command-line
// request carries what the routine gives, worked by hand: ICMS 18,00, no FCP, IPI 10,00, ST base
// (100 + 10) x 1,40 = 154,00, ST 154 x 18 % - 18 = 9,72, FCP-ST 154 x 2 % = 3,08, PIS 1,65,
// COFINS 7,60, and the invoice 100 + 10 + 9,72 + 3,08 = 122,80.
TEST_F(LinhaComando, CarregaOsValoresDaRotinaDoItem)
{
    cabecalho({{"vrnf", 122.8}, {"bcicmsst", 154}, {"vricmsst", 9.72}, {"vripi", 10}});
    item({{"cdbarra", "789200"}, {"ncm", "22030000"}, {"st", "10"}, {"cest", "0302100"}, {"qtde", 10},
          {"vru", 10}, {"vrt", 100}, {"iva", 40}, {"ipi", 10}, {"pfcp", 2}, {"pfcpst", 2}, {"calcicms", "1"},
          {"calcst", "1"}, {"calcipi", "1"}, {"rement", "0"}, {"bcicms", 0}, {"vricms", 0}, {"pis", 0},
          {"cofins", 0}});
    {
        auto rs = inst.banco()->OpenRecordset("select * from nf_corpo");
        rs.Edit();
        saida::RecalculaImpostos(rs);
        rs.Update();
    }
    saida::EntradaImpostosItem e;
    e.valor = 100;
    e.quantidade = 10;
    e.aliqIcms = 18;
    e.aliqFcp = 2;
    e.aliqFcpSt = 2;
    e.aliqIpi = 10;
    e.iva = 40;
    e.aliqPis = 1.65;
    e.aliqCofins = 7.6;
    e.cstPis = e.cstCofins = "1";
    e.calculo = "111";
    e.situacao = "10";
    e.reduzBaseSt = "0";
    e.ncm = "22030000";
    e.ufOrigem = e.ufDestino = "SP";
    e.dia = QDate(2026, 12, 12);
    e.indFinal = false;
    const saida::ImpostosItem t = saida::CalculaImpostosItem(e);
    ASSERT_EQ(executa(argumentos("1")), 0) << saida.toStdString();
    ASSERT_TRUE(doc.LoadFile(inst.dados() + "uninfe/envio/" + kChave + "-NFE.xml"));
    const QString icms = "//det/imposto/ICMS/ICMS10/";
    const struct {
        QString xpath;
        double mao, rotina;
    } valores[] = {
        {icms + "vBC", 100, t.bcicms},         {icms + "vICMS", 18, t.vricms},
        {icms + "vBCST", 154, t.bcicmsst},
        {icms + "vICMSST", 9.72, t.vricmsst},  {icms + "vFCPST", 3.08, t.vfcpst},
        {"//det/imposto/IPI/IPITrib/vIPI", 10, t.vripi}, {"//det/imposto/PIS/PISAliq/vPIS", 1.65, t.pis},
        {"//det/imposto/COFINS/COFINSAliq/vCOFINS", 7.6, t.cofins},
        {"//ICMSTot/vST", 9.72, t.vricmsst},   {"//ICMSTot/vFCPST", 3.08, t.vfcpst},
        {"//ICMSTot/vFCP", 0, t.vfcp},
        {"//ICMSTot/vIPI", 10, t.vripi},       {"//ICMSTot/vNF", 122.8, 100 + t.vripi + t.vricmsst + t.vfcpst},
    };
    for (const auto& c : valores) {
        SCOPED_TRACE(c.xpath.toStdString());
        EXPECT_DOUBLE_EQ(c.rotina, c.mao);
        EXPECT_EQ(v(c.xpath), QString::number(c.mao, 'f', 2));
    }
    // No own fund: the group carries none.
    EXPECT_EQ(v(icms + "pFCP"), "");
    EXPECT_EQ(v(icms + "vFCP"), "");
    ConfereXsd({inst.dados() + "uninfe/envio/" + kChave + "-NFE.xml"});
}

}  // namespace

}  // namespace geraxml_teste
