// The import invoice's mirror: the text reader and the import into the open invoice.
#include "invoice/espelho_xml.h"
#include "invoice/frmNfeImpEspelho.h"
#include "invoice/frmsaida.h"
#include "invoice/totais_nota.h"
#include "support/ambiente_nota.h"
#include "support/fora_da_assinatura.h"
#include "saida_fixture.h"
#include "testpaths.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QString Fixture(const QString& nome)
{
    return QStringLiteral(NORDELIX_SOURCE_DIR "/tests/invoice/fixtures/espelho/") + nome;
}

// The reader over a mirror file, its groups read as the import reads them.
espelho::LeitorEspelho LeArquivoEspelho(const QString& caminho)
{
    espelho::LeitorEspelho l;
    QString erro;
    EXPECT_TRUE(l.Abre(caminho, &erro)) << caminho.toStdString() << " " << erro.toStdString();
    return l;
}

espelho::LeitorEspelho Le(const QString& arquivo) { return LeArquivoEspelho(Fixture(arquivo)); }

// A mirror's text written as a file of its own (a fixture changed for one case); its path.
QString GravaEspelhoTeste(const QString& caminho, const QString& texto)
{
    QFile g(caminho);
    EXPECT_TRUE(g.open(QIODevice::WriteOnly)) << caminho.toStdString();
    g.write(texto.toUtf8());
    return caminho;
}

int Conta(const SaidaInstall& inst, const QString& tabela)
{
    return inst.banco()->Scalar("select count(*) from " + tabela).toInt();
}

// The invoice window open on invoice 9 of series 1, where the mirror window imports.
void AbreNotaNove(frmsaida& nota)
{
    nota.Load();
    QSignalBlocker a(nota.txtSerie), b(nota.txtnfnr);
    nota.txtSerie->setText(QStringLiteral("1"));
    nota.txtnfnr->setText(QStringLiteral("9"));
}

}  // namespace

// What was read is shown one element a line, each group in its list: the recipient, the
// transport, the additional information, every item and the items' import declarations.
TEST(EspelhoLeitor, ListasDoQueFoiLido)
{
    SaidaInstall inst;
    auto l = Le(QStringLiteral("espelho_linhas.xml"));
    ASSERT_EQ(espelho::Importa(inst.banco(), "1", "55", l), espelho::ResultadoImportacao::Importado);
    EXPECT_TRUE(l.Lista[0].contains(QStringLiteral("  <xNome>ACME TRADING LTD</xNome>")));
    EXPECT_TRUE(l.Lista[0].contains(QStringLiteral("    <cMun>9999999</cMun>")));
    EXPECT_TRUE(l.Lista[2].contains(QStringLiteral("    <UF>RJ</UF>")));
    EXPECT_TRUE(l.Lista[1].join('\n').contains(QStringLiteral("<infCpl>AAAA")));
    EXPECT_TRUE(l.Lista[3].contains(QStringLiteral("<det nItem=\"1\">")));
    EXPECT_TRUE(l.Lista[3].contains(QStringLiteral("    <cProd>IMP-02</cProd>")));
    EXPECT_TRUE(l.Lista2.contains(QStringLiteral("  <nDI>2400012345</nDI>")));
}

TEST(EspelhoImportacao, GravaCabecalhoItemEDeclaracaoComOProximoNumero)
{
    SaidaInstall inst;
    // The mirror is dated the day it is imported: a day the contributions it declares are in force.
    clk::TestClock relogio(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    inst.linha("nf_corpo", {{"serie", "1"}, {"nfnr", "55"}, {"tipoprod", "P"}, {"NrItemNF", 1}});
    auto l = Le(QStringLiteral("espelho_linhas.xml"));
    ASSERT_EQ(espelho::Importa(inst.banco(), "1", "55", l), espelho::ResultadoImportacao::Importado);

    auto h = inst.banco()->OpenRecordset("select * from nf_dados where serie = '1' and nfnr = '55'");
    ASSERT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(h["ok"].toString(), QStringLiteral("N"));
    EXPECT_EQ(h["cpf"].toString(), QStringLiteral("EXTERIOR"));
    // The buyer's own identification stays for the NF-e's idEstrangeiro, in "RG/IE".
    EXPECT_EQ(h["RG"].toString(), QStringLiteral("123456"));
    EXPECT_EQ(h["tpop"].toString(), QStringLiteral("3"));  // the destination of a recipient abroad
    EXPECT_EQ(h["nmcli"].toString(), QStringLiteral("ACME TRADING LTD"));
    EXPECT_EQ(h["cdUF"].toString(), QStringLiteral("99"));
    EXPECT_EQ(h["CDCIDADE"].toString(), QStringLiteral("99999"));
    EXPECT_EQ(h["nmpais"].toString(), QStringLiteral("ESTADOS UNIDOS"));
    // The carrier's state, not the vehicle's (RJ) written after it in transp.
    EXPECT_EQ(h["uftra"].toString(), QStringLiteral("SP"));
    EXPECT_EQ(h["nmtra"].toString(), QStringLiteral("TRANSPORTES RAPIDOS"));
    EXPECT_EQ(h["especie"].toString(), QStringLiteral("CAIXA"));
    EXPECT_EQ(h["pb"].toString(), QStringLiteral("13,750"));
    // The freight is the items': the row holds what the imported item carries.
    EXPECT_DOUBLE_EQ(h["VRFRETE"].toDouble(), 150);
    EXPECT_EQ(h["MSG1"].toString(), QString(200, 'A'));
    EXPECT_EQ(h["MSG3"].toString(), QString(200, 'C'));

    auto i = inst.banco()->OpenRecordset("select * from nf_corpo where cdbarra = 'IMP-01'");
    ASSERT_EQ(i.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(i["NrItemNF"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(i["qtde"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(i["vru"].toDouble(), 10.5);
    EXPECT_DOUBLE_EQ(i["vrt"].toDouble(), 21);
    EXPECT_DOUBLE_EQ(i["VRFRETE"].toDouble(), 150);
    EXPECT_EQ(i["st"].toString(), QStringLiteral("00"));  // the CST when there is no CSOSN
    EXPECT_DOUBLE_EQ(i["bcicms"].toDouble(), 200);
    EXPECT_DOUBLE_EQ(i["ipi"].toDouble(), 10);
    EXPECT_DOUBLE_EQ(i["vripi"].toDouble(), 2.1);
    EXPECT_EQ(i["cstpis"].toString(), QStringLiteral("01"));
    EXPECT_EQ(i["movest"].toString(), QStringLiteral("0 - Não"));

    // The mirror's second item follows the first, with its own row and declaration.
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select NrItemNF from nf_corpo where cdbarra = 'IMP-02'").toDouble(), 3);
    EXPECT_EQ(Conta(inst, "nf_importacao"), 2);
    auto d = inst.banco()->OpenRecordset("select * from nf_importacao where CdPro = 'IMP-01'");
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d["CdPro"].toString(), QStringLiteral("IMP-01"));
    EXPECT_DOUBLE_EQ(d["IdPro"].toDouble(), 2);
    EXPECT_EQ(d["NrDocImp"].toString(), QStringLiteral("2400012345"));
    EXPECT_DOUBLE_EQ(d["VrAfrmm"].toDouble(), 12.34);
    EXPECT_EQ(d["cdexp"].toString(), QStringLiteral("EXP-77"));
    EXPECT_EQ(d["cdfab"].toString(), QStringLiteral("EXP-77"));
    EXPECT_DOUBLE_EQ(d["vrimp"].toDouble(), 4.2);
}

// A mirror whose item carries ST with the destination's fund on it: the item keeps its ST rate
// and its FCP on the ST, which the request writes back.
TEST(EspelhoImportacao, StComFcpDoEspelho)
{
    SaidaInstall inst;
    QFile f(Fixture(QStringLiteral("espelho_linhas.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(f.readAll());
    const QString proprio = QStringLiteral("<vICMS>36.00</vICMS>");
    ASSERT_TRUE(texto.contains(proprio));
    texto.replace(QStringLiteral("<ICMS00>"), QStringLiteral("<ICMS10>"))
        .replace(QStringLiteral("</ICMS00>"), QStringLiteral("</ICMS10>"))
        .replace(QStringLiteral("<CST>00</CST>"), QStringLiteral("<CST>10</CST>"))
        .replace(proprio, proprio + QStringLiteral("<modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>280.00</vBCST>"
                                                   "<pICMSST>20.00</pICMSST><vICMSST>20.00</vICMSST>"
                                                   "<vBCFCPST>280.00</vBCFCPST><pFCPST>2.00</pFCPST>"
                                                   "<vFCPST>5.60</vFCPST>"));
    espelho::LeitorEspelho l = LeArquivoEspelho(GravaEspelhoTeste(inst.root() + "espelho_st.xml", texto));
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(espelho::Importa(inst.banco(), "1", "56", l), espelho::ResultadoImportacao::Importado);
    auto i = inst.banco()->OpenRecordset(
        "select st, picmsst, bcicmsst, vricmsst, pfcpst, vfcpst from nf_corpo where cdbarra = 'IMP-01'");
    ASSERT_EQ(i.RecordCount(), 1);
    EXPECT_EQ(i[0].toString(), QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(i[1].toDouble(), 20);
    EXPECT_DOUBLE_EQ(i[2].toDouble(), 280);
    EXPECT_DOUBLE_EQ(i[3].toDouble(), 20);
    EXPECT_DOUBLE_EQ(i[4].toDouble(), 2);
    EXPECT_DOUBLE_EQ(i[5].toDouble(), 5.6);
}

TEST(EspelhoImportacao, Utf8ComTabulacaoECsosn)
{
    SaidaInstall inst;
    auto l = Le(QStringLiteral("espelho_utf8.xml"));
    ASSERT_EQ(espelho::Importa(inst.banco(), "1", "7", l), espelho::ResultadoImportacao::Importado);
    auto h = inst.banco()->OpenRecordset("select nmcli from nf_dados");
    EXPECT_EQ(h[0].toString(), QStringLiteral("IMPORTAÇÃO SÃO JOSÉ & CIA"));
    auto i = inst.banco()->OpenRecordset("select st, NrItemNF from nf_corpo");
    EXPECT_EQ(i[0].toString(), QStringLiteral("101"));
    EXPECT_DOUBLE_EQ(i[1].toDouble(), 1);
}

TEST(EspelhoImportacao, SemDestinatarioNadaEGravado)
{
    SaidaInstall inst;
    auto l = Le(QStringLiteral("espelho_sem_dest.xml"));
    EXPECT_EQ(espelho::Importa(inst.banco(), "1", "7", l),
              espelho::ResultadoImportacao::SemDestinatario);
    espelho::LeitorEspelho vazio;
    ASSERT_TRUE(vazio.DefineTexto(QStringLiteral("<NFe><infNFe><dest>\r\n<xNome>A</xNome>\r\n</dest></infNFe></NFe>")));
    QString item;
    EXPECT_EQ(espelho::Importa(inst.banco(), "1", "7", vazio, &item), espelho::ResultadoImportacao::SemItem);
    EXPECT_EQ(item, QStringLiteral("1"));
    EXPECT_EQ(Conta(inst, "nf_dados"), 0);
    EXPECT_EQ(Conta(inst, "nf_corpo"), 0);
    EXPECT_EQ(Conta(inst, "nf_importacao"), 0);
}

// A mirror that carries the authority's refusal (a procNFe rejected or denied) writes nothing
// and names the status; one authorised, and the usual draft without a protocol, are imported.
TEST(EspelhoImportacao, ProtocoloRecusadoNadaEGravado)
{
    QByteArray rascunho;
    {
        QFile f(Fixture(QStringLiteral("espelho_linhas.xml")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        rascunho = f.readAll();
    }
    const struct {
        const char* protocolo;  // nullptr: the draft as it is
        const char* recusa;     // nullptr: imported
    } casos[] = {
        {"<cStat>539</cStat><xMotivo>Rejeicao: Duplicidade</xMotivo>", "(539 - Rejeicao: Duplicidade)"},
        {"<cStat>301</cStat><xMotivo>Uso Denegado</xMotivo>", "(301 - Uso Denegado)"},
        {"<chNFe>35240112345678000195550010000000011000000019</chNFe><cStat>100</cStat><xMotivo>Autorizado o uso "
         "da NF-e</xMotivo>",
         nullptr},
        {nullptr, nullptr},
    };
    int nota = 60;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.protocolo ? c.protocolo : "rascunho");
        SaidaInstall inst;
        QString texto = QString::fromUtf8(rascunho);
        if (c.protocolo) {
            texto.replace(QStringLiteral("<NFe xmlns"), QStringLiteral("<nfeProc versao=\"4.00\"><NFe xmlns"));
            texto += QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb>") +
                     QString::fromUtf8(c.protocolo) + QStringLiteral("</infProt></protNFe></nfeProc>");
        }
        espelho::LeitorEspelho l;
        ASSERT_TRUE(l.DefineTexto(texto));
        QString erro;
        const QString numero = QString::number(++nota);
        const auto r = espelho::Importa(inst.banco(), "1", numero, l, &erro);
        if (c.recusa) {
            EXPECT_EQ(r, espelho::ResultadoImportacao::Recusada);
            EXPECT_EQ(erro, QStringLiteral("--- ERRO --- A NF-e do arquivo não foi autorizada pela SEFAZ ") +
                                QString::fromUtf8(c.recusa) +
                                QStringLiteral(": somente NF-e autorizada (100 ou 150) é importada."));
            EXPECT_EQ(Conta(inst, "nf_dados"), 0);
            EXPECT_EQ(Conta(inst, "nf_corpo"), 0);
            EXPECT_EQ(Conta(inst, "nf_importacao"), 0);
        } else {
            EXPECT_EQ(r, espelho::ResultadoImportacao::Importado) << erro.toStdString();
            EXPECT_EQ(Conta(inst, "nf_corpo"), 2);
        }
    }
}

TEST(EspelhoImportacao, JanelaImportaNaNotaAbertaEFecha)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida nota;
    AbreNotaNove(nota);
    frmNfeImpEspelho w;
    w.Load();
    EXPECT_EQ(w.txtNF->text(), QStringLiteral("9"));

    dialogs.queueFile(QString()).expectMsg(QStringLiteral("--- ERRO --- ARQUIVO NÃO ENCONTRADO!"));
    w.Command1_Click();
    // A mirror cut short is no mirror with fewer items: refused, naming the file.
    const QString cortado = inst.root() + QStringLiteral("cortado.xml");
    {
        QFile inteiro(Fixture(QStringLiteral("espelho_linhas.xml")));
        ASSERT_TRUE(inteiro.open(QIODevice::ReadOnly));
        const QByteArray bytes = inteiro.readAll();
        QFile f(cortado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.indexOf("</det>") + 6));
    }
    dialogs.queueFile(cortado).expectMsg(QStringLiteral("--- ERRO --- O arquivo ") + cortado +
                                         QStringLiteral(" não foi lido: XML inválido"));
    w.Command1_Click();
    EXPECT_EQ(Conta(inst, "nf_corpo"), 0);
    EXPECT_FALSE(w.isUnloaded());
    dialogs.queueFile(Fixture(QStringLiteral("espelho_sem_dest.xml")))
        .expectMsg(QStringLiteral("DESTINATÁRIO"));
    w.Command1_Click();
    EXPECT_EQ(Conta(inst, "nf_dados"), 0);
    EXPECT_TRUE(w.Command2->isEnabled());

    dialogs.queueFile(Fixture(QStringLiteral("espelho_linhas.xml")));
    w.Command1_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(dialogs.paths().back().title, QStringLiteral("XML da NFe de Importação"));
    EXPECT_EQ(Conta(inst, "nf_corpo"), 2);
    EXPECT_EQ(inst.banco()->Scalar("select nfnr from nf_importacao").toString(), QStringLiteral("9"));
}

// A signed and authorised mirror (a procNFe that declares the schema instance's namespaces
// around the NF-e, its lines ended with CR LF) is imported; the same file with the first item's
// unit price keyed over after the signature is refused naming the file and both digests, and
// nothing is written.
TEST(EspelhoImportacao, EspelhoAlteradoDepoisDeAssinadoNaoEImportado)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida nota;
    AbreNotaNove(nota);
    QFile f(Fixture(QStringLiteral("espelho_assinado.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(f.readAll());
    ASSERT_TRUE(texto.contains(QStringLiteral("<vUnCom>10.5000</vUnCom>")));
    const QString alterado = GravaEspelhoTeste(
        inst.root() + QStringLiteral("espelho_alterado.xml"),
        texto.replace(QStringLiteral("<vUnCom>10.5000</vUnCom>"), QStringLiteral("<vUnCom>01.5000</vUnCom>")));

    frmNfeImpEspelho w;
    w.Load();
    dialogs.queueFile(alterado).expectMsg(
        QStringLiteral("--- ERRO --- O conteúdo da NF-e 35240112345678000195550010000000011000000019 foi alterado "
                       "depois de assinado"));
    w.Command1_Click();
    dialogs.verify();
    const QString recusa = dialogs.messages().back().prompt;
    EXPECT_TRUE(recusa.contains(QStringLiteral("difere do DigestValue FXZb9SHIU1eY9vKd14r9H2hPVAo= da assinatura")))
        << recusa.toStdString();
    EXPECT_TRUE(recusa.contains(QStringLiteral("Arquivo: ") + alterado)) << recusa.toStdString();
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_EQ(Conta(inst, "nf_dados"), 0);
    EXPECT_EQ(Conta(inst, "nf_corpo"), 0);
    EXPECT_EQ(Conta(inst, "nf_importacao"), 0);

    dialogs.queueFile(Fixture(QStringLiteral("espelho_assinado.xml")));
    w.Command1_Click();
    dialogs.verify();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Conta(inst, "nf_corpo"), 2);
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select vru from nf_corpo where NrItemNF = 1").toDouble(), 10.5);
}

// A mirror of an import on the issuer's own account (tpIntermedio 1, no buyer on order named)
// whose item carries the fund on its own ICMS (PR's perfume: 19,50 % and 2 %): the item keeps
// the FCP the mirror declares, and the import declaration no stand-in for the buyer or its state,
// which the request would carry as CNPJ "0" and UFTerceiro "0".
TEST(EspelhoImportacao, FcpDoItemEImportacaoPorContaPropria)
{
    SaidaInstall inst;
    QFile f(Fixture(QStringLiteral("espelho_linhas.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(f.readAll());
    ASSERT_TRUE(texto.contains("<tpIntermedio>1</tpIntermedio>"));
    ASSERT_FALSE(texto.contains("UFTerceiro"));
    texto.replace(QStringLiteral("<pICMS>18.00</pICMS>"), QStringLiteral("<pICMS>19.50</pICMS>"))
        .replace(QStringLiteral("<vICMS>36.00</vICMS>"),
                 QStringLiteral("<vICMS>39.00</vICMS><pFCP>2.00</pFCP><vFCP>4.00</vFCP>"));
    espelho::LeitorEspelho l = LeArquivoEspelho(GravaEspelhoTeste(inst.root() + "espelho_fcp.xml", texto));
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(espelho::Importa(inst.banco(), "1", "57", l), espelho::ResultadoImportacao::Importado);
    auto i = inst.banco()->OpenRecordset("select Icms, vricms, pfcp, vfcp from nf_corpo where cdbarra = 'IMP-01'");
    ASSERT_EQ(i.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(i["Icms"].toDouble(), 19.5);
    EXPECT_DOUBLE_EQ(i["vricms"].toDouble(), 39);
    EXPECT_DOUBLE_EQ(i["pfcp"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(i["vfcp"].toDouble(), 4);
    auto d = inst.banco()->OpenRecordset("select tpimp, cnpjimp, ufimp from nf_importacao where CdPro = 'IMP-01'");
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d["tpimp"].toString(), "1");
    EXPECT_EQ(d["cnpjimp"].toString(), "");
    EXPECT_EQ(d["ufimp"].toString(), "");
}

// The mirror's sale is the customs' own: the import stores each value the mirror declares (the
// ICMS on the customs base of 200,00 at 19,50 %, PR's 2 % fund, the IPI 2,10, the import tax
// 4,20 and the freight 150,00), and the invoice opened in the window sums them with the totals
// routine into the total the request writes for an import, its ICMS included: 21,00 + 150,00 +
// 2,10 + 4,20 + 39,00 = 216,30 for the first item, and the second item's 1,00 (no tax declared):
// 217,30. A road that taxed the mirror's item again on its own would put 171,00 (value and
// freight) in the ICMS base.
TEST(EspelhoImportacao, NotaDoEspelhoSomaOQueOEspelhoDeclara)
{
    SaidaInstall inst;
    // The mirror is dated the day it is imported: a day the contributions it declares are in force.
    clk::TestClock relogio(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    QFile f(Fixture(QStringLiteral("espelho_linhas.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(f.readAll());
    texto.replace(QStringLiteral("<pICMS>18.00</pICMS>"), QStringLiteral("<pICMS>19.50</pICMS>"))
        .replace(QStringLiteral("<vICMS>36.00</vICMS>"),
                 QStringLiteral("<vICMS>39.00</vICMS><pFCP>2.00</pFCP><vFCP>4.00</vFCP>"));
    const QString arquivo = GravaEspelhoTeste(inst.root() + "espelho_pr.xml", texto);
    ASSERT_FALSE(HasFailure());

    DialogScript dialogs;
    frmsaida nota;
    AbreNotaNove(nota);
    frmNfeImpEspelho w;
    w.Load();
    dialogs.queueFile(arquivo);
    w.Command1_Click();
    ASSERT_TRUE(w.isUnloaded());
    const struct {
        const char* coluna;
        double valor;
    } itens[] = {{"vrt", 21},      {"bcicms", 200}, {"Icms", 19.5}, {"vricms", 39},   {"pfcp", 2},
                 {"vfcp", 4},      {"vripi", 2.1},  {"pis", 0.44},  {"cofins", 2.03}, {"VRFRETE", 150}};
    for (const auto& c : itens)
        EXPECT_DOUBLE_EQ(
            inst.banco()->Scalar(QString("select %1 from nf_corpo where cdbarra = 'IMP-01'").arg(c.coluna)).toDouble(),
            c.valor)
            << c.coluna;

    frmsaida aberta;
    aberta.Load();
    aberta.txtSerie->setText(QStringLiteral("1"));
    aberta.txtnfnr->setText(QStringLiteral("9"));
    EXPECT_EQ(aberta.txtufcli->text(), QStringLiteral("EX"));
    EXPECT_EQ(aberta.txtbcicms->text(), totais::Moeda(200));
    EXPECT_EQ(aberta.txtvricms->text(), totais::Moeda(39));
    EXPECT_EQ(aberta.txtvripi->text(), totais::Moeda(2.1));
    EXPECT_EQ(aberta.txtVrNF->text(), totais::Moeda(217.3));
    // The invoice row holds what the imported items make.
    EXPECT_EQ(inst.banco()->Scalar("select vrnf || '/' || vricms || '/' || vripi from nf_dados where nfnr = '9'").toString(),
              "217.3/39.0/2.1");
}

namespace {

// The mirror window open over invoice 9 of series 1, on an installation of its own.
struct JanelaEspelhoNaNotaNove {
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida nota;
    frmNfeImpEspelho w;
    JanelaEspelhoNaNotaNove()
    {
        AbreNotaNove(nota);
        w.Load();
    }
};

// The mirror of an import with two additions, one item each: 6 x 100,00 under addition 1 and
// 4 x 100,00 under addition 2, 1.000,00 of goods.
QString EspelhoDeDuasAdicoes()
{
    QFile f(Fixture(QStringLiteral("espelho_linhas.xml")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(f.readAll());
    texto.replace(QStringLiteral("<qCom>2.0000</qCom>"), QStringLiteral("<qCom>6.0000</qCom>"))
        .replace(QStringLiteral("<vUnCom>10.5000</vUnCom>"), QStringLiteral("<vUnCom>100.0000</vUnCom>"))
        .replace(QStringLiteral("<vProd>21.00</vProd>"), QStringLiteral("<vProd>600.00</vProd>"));
    const qsizetype inicio1 = texto.indexOf(QStringLiteral("<det nItem=\"1\">"));
    const qsizetype fim1 = texto.indexOf(QStringLiteral("</det>"), inicio1) + 6;
    QString segundo = texto.mid(inicio1, fim1 - inicio1);
    segundo.replace(QStringLiteral("nItem=\"1\""), QStringLiteral("nItem=\"2\""))
        .replace(QStringLiteral("IMP-01"), QStringLiteral("IMP-02"))
        .replace(QStringLiteral("<qCom>6.0000</qCom>"), QStringLiteral("<qCom>4.0000</qCom>"))
        .replace(QStringLiteral("<vProd>600.00</vProd>"), QStringLiteral("<vProd>400.00</vProd>"))
        .replace(QStringLiteral("<nAdicao>1</nAdicao>"), QStringLiteral("<nAdicao>2</nAdicao>"));
    const qsizetype inicio2 = texto.indexOf(QStringLiteral("<det nItem=\"2\">"));
    const qsizetype fim2 = texto.indexOf(QStringLiteral("</det>"), inicio2) + 6;
    return texto.replace(inicio2, fim2 - inicio2, segundo);
}

}  // namespace

// A mirror of an import with two additions is imported whole: both items with their
// declarations, 1.000,00 of goods (600,00 + 400,00). A mirror that would lose part of it (an
// item without its value, an item with two declarations the invoice cannot keep) is refused,
// naming the item, and nothing is written.
TEST(EspelhoImportacao, TodosOsItensDoEspelhoOuNada)
{
    const QString inteiro = EspelhoDeDuasAdicoes();
    ASSERT_FALSE(HasFailure());
    const qsizetype item2 = inteiro.indexOf(QStringLiteral("<det nItem=\"2\">"));
    ASSERT_GT(item2, 0);
    QString semValor = inteiro;
    semValor.replace(semValor.indexOf(QStringLiteral("<vUnCom>100.0000</vUnCom>"), item2), 25, QString());
    QString duasDeclaracoes = inteiro;
    const qsizetype di = duasDeclaracoes.indexOf(QStringLiteral("<DI>"), item2);
    const qsizetype fimDi = duasDeclaracoes.indexOf(QStringLiteral("</DI>"), di) + 5;
    duasDeclaracoes.insert(fimDi, duasDeclaracoes.mid(di, fimDi - di).replace(QStringLiteral("2400012345"),
                                                                               QStringLiteral("2400099999")));
    const struct {
        const char* nome;
        QString texto;
        const char* mensagem;  // nullptr: imported
    } casos[] = {
        {"duas_adicoes.xml", inteiro, nullptr},
        {"item2_sem_valor.xml", semValor,
         "--- ERRO --- O ARQUIVO NÃO TRAZ O ITEM 2 DA NOTA (CÓDIGO, QUANTIDADE E VALOR)! Nada foi importado."},
        {"item2_duas_di.xml", duasDeclaracoes,
         "--- ERRO --- O item 2 do espelho traz 2 declarações de importação (DI), e a nota guarda uma por item: as "
         "outras ficariam de fora."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        JanelaEspelhoNaNotaNove j;
        auto& [inst, dialogs, nota, w] = j;
        dialogs.queueFile(GravaEspelhoTeste(inst.root() + QString::fromLatin1(c.nome), c.texto));
        if (c.mensagem)
            dialogs.expectMsg(QString::fromUtf8(c.mensagem));
        w.Command1_Click();
        dialogs.verify();
        if (c.mensagem) {
            EXPECT_FALSE(w.isUnloaded());
            EXPECT_EQ(Conta(inst, "nf_dados"), 0);
            EXPECT_EQ(Conta(inst, "nf_corpo"), 0);
            EXPECT_EQ(Conta(inst, "nf_importacao"), 0);
            continue;
        }
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_EQ(inst.banco()->Scalar("select group_concat(cdbarra || ':' || NrItemNF || ':' || vrt, '|') from "
                                       "(select * from nf_corpo order by NrItemNF)")
                      .toString(),
                  "IMP-01:1.0:600.0|IMP-02:2.0:400.0");
        EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select sum(vrt) from nf_corpo").toDouble(), 1000);
        EXPECT_EQ(inst.banco()->Scalar("select group_concat(CdPro || ':' || IdPro || ':' || NrDocImp, '|') from "
                                       "(select * from nf_importacao order by IdPro)")
                      .toString(),
                  "IMP-01:1.0:2400012345|IMP-02:2.0:2400012345");
    }
}

// The signed and authorised mirror with one more thing written after its protocol: only its
// signed infNFe is read (its recipient and its two items); a second infNFe or NFe refuses it,
// with the same words as the supplier's imports, and nothing is written. A note inside a web
// service's envelope is no mirror, as it is no supplier's note.
TEST(EspelhoImportacao, SoOInfNFeAssinadoELidoComoNasOutrasImportacoes)
{
    QByteArray assinado;
    {
        QFile f(Fixture(QStringLiteral("espelho_assinado.xml")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        assinado = f.readAll();
    }
    auto casos = fora_da_assinatura::Casos(assinado, "35240112345678000195550010000000011000000019");
    QByteArray envelope = assinado;
    envelope.replace("<nfeProc ", "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                                  "<nfeProc ")
        .replace("</nfeProc>", "</nfeProc></soap:Body></soap:Envelope>");
    casos.push_back({"g_envelope_soap.xml", envelope,
                     QStringLiteral("O arquivo não é uma NF-e: é uma mensagem SOAP de troca com o web service "
                                    "(Envelope).")});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        JanelaEspelhoNaNotaNove j;
        auto& [inst, dialogs, nota, w] = j;
        const QString caminho = GravaEspelhoTeste(inst.root() + QString::fromLatin1(c.nome), QString::fromUtf8(c.conteudo));
        dialogs.queueFile(caminho);
        if (!c.recusa.isEmpty()) {
            // The supplier's imports refuse the same file with the same words.
            auto lida = compras::NotaXml::DoArquivo(caminho);
            ASSERT_TRUE(lida.has_value());
            const QString recusaDasCompras = compras::RecusaArquivoNfe(*lida, true);
            EXPECT_TRUE(recusaDasCompras.startsWith(c.recusa)) << recusaDasCompras.toStdString();
            dialogs.expectMsg(QStringLiteral("--- ERRO --- ") + recusaDasCompras);
        }
        w.Command1_Click();
        dialogs.verify();
        if (!c.recusa.isEmpty()) {
            EXPECT_FALSE(w.isUnloaded());
            EXPECT_EQ(Conta(inst, "nf_dados"), 0);
            EXPECT_EQ(Conta(inst, "nf_corpo"), 0);
            continue;
        }
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_EQ(inst.banco()->Scalar("select nmcli from nf_dados").toString(), QStringLiteral("ACME TRADING LTD"));
        EXPECT_EQ(inst.banco()->Scalar("select group_concat(cdbarra, '|') from (select * from nf_corpo order by "
                                       "NrItemNF)")
                      .toString(),
                  "IMP-01|IMP-02");
    }
}

// The mirror of each environment of the authority in an installation of each: a production
// installation refuses a mirror of homologation (tpAmb 2 in its ide, in its protocol or in both)
// with the supplier's imports' words and writes nothing; a homologation installation imports
// both.
TEST(EspelhoImportacao, EspelhoDeHomologacaoRecusadoNumaInstalacaoEmProducao)
{
    QByteArray assinado;
    {
        QFile f(Fixture(QStringLiteral("espelho_assinado.xml")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        assinado = f.readAll();
    }
    for (const auto& c : ambiente_nota::Casos()) {
        SCOPED_TRACE(c.nome);
        JanelaEspelhoNaNotaNove j;
        auto& [inst, dialogs, nota, w] = j;
        ambiente_nota::Instalacao instalacao(c.instalacao);
        const QString caminho = GravaEspelhoTeste(inst.root() + QString::fromLatin1(c.nome),
                                                  QString::fromUtf8(ambiente_nota::DoAmbiente(assinado, c.ide, c.protocolo)));
        dialogs.queueFile(caminho);
        if (!c.recusa.isEmpty())
            dialogs.expectMsg(QStringLiteral("--- ERRO --- ") + c.recusa);
        w.Command1_Click();
        dialogs.verify();
        EXPECT_EQ(w.isUnloaded(), c.recusa.isEmpty());
        EXPECT_EQ(Conta(inst, "nf_corpo"), c.recusa.isEmpty() ? 2 : 0);
    }
}
