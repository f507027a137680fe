#include "fiscalfiles/conferencia_arquivo.h"
#include "nfe/regras_pedido.h"
#include "platform/db.h"
#include "platform/text.h"
#include "registers/frmibge.h"
#include "registers/frmtabibge.h"
#include "registers/leitorxls.h"
#include "registers/tabibge.h"
#include "support/dialog_script.h"
#include "support/local_http_server.h"
#include "support/temp_install.h"
#include "testpaths.h"
#include "support/texto.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <thread>

namespace {

class Partes2Ibge : public testing::Test {
protected:
    void SetUp() override
    {
        banco = inst.banco();
        linha("35", "SAO PAULO", "50308", Q("São Paulo"), Q("Sé"));
        linha("35", "SAO PAULO", "50308", Q("São Paulo"), "Bela Vista");
        linha("33", "RIO DE JANEIRO", "04557", "Rio de Janeiro", "Copacabana");
        linha("99", "EXTERIOR", "99999", "Exterior", "Zona Franca");
        linha("31", "MINAS GERAIS", "06200", Q("Belo Horizonte"), "Barreiro");
    }
    void linha(const char* uf, const char* nmuf, const char* cid, const QString& cidade, const QString& distrito)
    {
        banco->Execute("insert into tab_ibge (cdUF, nmuf, CDcid, cidade, cddist, distrito, pais) values (?,?,?,?,'05',?,'1058')",
                       {uf, nmuf, cid, cidade, distrito});
    }
    // Writes tabela.xls of the case into the data folder.
    void planilha(const char* caso, const QString& nome = "tabela.xls")
    {
        const int r = QProcess::execute(LocalHttpServer::Python(),
                                        {NORDELIX_SOURCE_DIR "/tests/registers/fixtures/partes2_xls.py", inst.dados() + nome, caso});
        ASSERT_EQ(r, 0);
    }
    // Writes tabela.xls of a case over IBGE's current list shipped with the program.
    void lista(const char* caso)
    {
        const int r = QProcess::execute(LocalHttpServer::Python(),
                                        {NORDELIX_SOURCE_DIR "/tests/registers/fixtures/partes2_xls.py",
                                         inst.dados() + "tabela.xls", caso, NORDELIX_SOURCE_DIR "/data/municipios-ibge.tsv"});
        ASSERT_EQ(r, 0);
    }
    int linhas() { return banco->Scalar("select count(*) from tab_ibge").toInt(); }
    QString cidade(const QString& codigo)
    {
        return banco->Scalar("select cidade from tab_ibge where cdUF = ? and CDcid = ?", {codigo.left(2), codigo.mid(2)})
            .toString();
    }

    TempInstall inst;
    DialogScript dialogs;
    db::DatabasePtr banco;
};

TEST_F(Partes2Ibge, ImportReplacesTheTable)
{
    planilha("normal");
    frmibge w;
    w.Load();
    EXPECT_EQ(w.DBGrid1->rowCount(), 5);
    dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes)
        .expectMsg(Q("deixa de fora"), dlg::vbYes)
        .expectMsg(Q("Atualização Concluída!"));
    w.Command1_Click();
    EXPECT_EQ(dialogs.messages().front().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(dialogs.messages().at(1).buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    ASSERT_EQ(linhas(), 3);  // the repeated row is kept
    auto rs = banco->OpenRecordset("select * from tab_ibge order by cidade, rowid");
    EXPECT_EQ(rs["cdUF"].toString(), "35");
    EXPECT_EQ(rs["CDcid"].toString(), "00006");  // a numeric cell keeps the five digits
    EXPECT_EQ(rs["cddist"].toString(), "05");    // and the district its two
    EXPECT_EQ(rs["cidade"].toString(), "Adamantina");
    rs.MoveLast();
    EXPECT_EQ(rs["CDcid"].toString(), "50308");
    EXPECT_EQ(rs["distrito"].toString(), Q("Sé"));
    EXPECT_EQ(rs["cddist"].toString(), "05");
    EXPECT_EQ(banco->Scalar("select count(*) from tab_ibge where pais = '1058'").toInt(), 3);
    EXPECT_EQ(w.DBGrid1->rowCount(), 3);
    EXPECT_EQ(w.Command1->text(), "Atualizar");
}

// A sheet of headers alone holds no municipality: replacing the table by it would only empty it.
TEST_F(Partes2Ibge, HeadersOnlyKeepsTheTable)
{
    planilha("vazia");
    frmibge w;
    w.Load();
    dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q("não tem nenhum município"));
    w.Command1_Click();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains(Q("não foi alterada")));
    EXPECT_EQ(linhas(), 5);
}

TEST_F(Partes2Ibge, UnreadableWorkbookKeepsTheRows)
{
    struct Caso {
        const char* caso;
        const char* arquivo;
    };
    // Sheet under another name, a header missing, dimensions no sheet can hold, a row whose
    // state code is no state's, a workbook under another name, no workbook.
    const Caso casos[] = {{"outra", "tabela.xls"},      {"semcoluna", "tabela.xls"}, {"enorme", "tabela.xls"},
                          {"ufinvalida", "tabela.xls"}, {"ufvazia", "tabela.xls"},   {"normal", "tabela2.xls"}};
    for (const Caso& c : casos) {
        QFile::remove(inst.dados() + "tabela.xls");
        planilha(c.caso, c.arquivo);
        frmibge w;
        w.Load();
        dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q("não foi alterada"));
        w.Command1_Click();
        EXPECT_EQ(linhas(), 5) << c.caso;
    }
    QFile::remove(inst.dados() + "tabela2.xls");
    QFile f(inst.dados() + "tabela.xls");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("isto nao e uma planilha");
    f.close();
    frmibge w;
    w.Load();
    dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q("não foi alterada"));
    w.Command1_Click();
    // No: nothing happens.
    dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbNo);
    w.Command1_Click();
    EXPECT_EQ(linhas(), 5);
}

// A malformed workbook (a download cut short, garbled records) gives a message and keeps the
// table: the spreadsheet library reads it in a process of its own, and is never loaded into
// the program's memory, where a file it mishandles could take the program down.
TEST_F(Partes2Ibge, MalformedWorkbookIsReadOutsideTheProgram)
{
    for (const char* caso : {"cortada", "embaralhada"}) {
        planilha(caso);
        QString erro;
        EXPECT_FALSE(tabibge::LeTabelaXls(inst.dados() + "tabela.xls", &erro)) << caso;
        EXPECT_TRUE(erro.contains(inst.dados() + "tabela.xls")) << caso << ": " << erro.toStdString();
        frmibge w;
        w.Load();
        dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q("não foi alterada"));
        w.Command1_Click();
        EXPECT_EQ(linhas(), 5) << caso;
    }
    planilha("normal");
    QString erro;
    const auto lidas = tabibge::LeTabelaXls(inst.dados() + "tabela.xls", &erro);
    ASSERT_TRUE(lidas) << erro.toStdString();
    EXPECT_EQ(lidas->size(), 3);
    const auto celulas = leitorxls::LePlanilha(inst.dados() + "tabela.xls", "CIDADES", &erro);
    ASSERT_TRUE(celulas) << erro.toStdString();
    ASSERT_EQ(celulas->size(), 4);
    EXPECT_EQ(celulas->at(1), (QStringList{"35", Q("São Paulo"), "50308", Q("São Paulo"), "05", Q("Sé"), "S\\E\tX\r\nY\\"}));
    EXPECT_EQ(celulas->at(3).value(2), "6");
    QFile mapas("/proc/self/maps");
    ASSERT_TRUE(mapas.open(QIODevice::ReadOnly));
    EXPECT_FALSE(mapas.readAll().contains("libfreexl"));
}

// What the request rules and the fiscal files' checks make of a municipality code: whether a
// CT-e's recipient there and a manifest's issuer there are refused as outside the table, and
// whether block K's opening register of a company there is.
struct Juizo {
    bool pedido, arquivo;
    bool operator==(const Juizo&) const = default;
    friend void PrintTo(const Juizo& j, std::ostream* os)
    {
        *os << "pedido " << (j.pedido ? "recusado" : "aceito") << ", arquivo " << (j.arquivo ? "recusado" : "aceito");
    }
};
Juizo JulgaMunicipio(const QString& codigo)
{
    const QString recusa = nfe::RecusaRegras(("<CTe><infCte><dest><enderDest><cMun>" + codigo + "</cMun><UF>" +
                                              tabibge::SiglaUF(codigo.left(2)) + "</UF></enderDest></dest></infCte></CTe>")
                                                 .toUtf8());
    const QString manifesto = nfe::RecusaRegras(("<MDFe><infMDFe><emit><IE>ISENTO</IE><enderEmit><cMun>" + codigo + "</cMun><UF>" +
                                                 tabibge::SiglaUF(codigo.left(2)) +
                                                 "</UF></enderEmit></emit></infMDFe></MDFe>")
                                                    .toUtf8());
    EXPECT_EQ(recusa.contains("Regra 533"), manifesto.contains("Regra 408")) << codigo.toStdString() << manifesto.toStdString();
    if (recusa.contains("Regra 533")) {
        EXPECT_TRUE(recusa.contains(Q("\"Atualizar Tabela do IBGE de Municipio\""))) << recusa.toStdString();
    }
    const QStringList bloco = {"|0000|020|0|01122026|31122026|LOJA|12345678000195||" + tabibge::SiglaUF(codigo.left(2)) +
                                   "||" + codigo + "|||A|1|",
                               "|0001|0|"};
    const QString faltas =
        conferencia::Confere(conferencia::Tipo::BlocoK, text::EncodeCp1252(bloco.join("\r\n") + "\r\n")).join('\n');
    return {recusa.contains("Regra 533"), faltas.contains("\"" + codigo + "\" não é um código de município")};
}

// The clerk's load of IBGE's table reaches every check: by the request rules and the fiscal
// files' checks alike, a code of the new sheet passes though the list shipped with the program
// lacks it, one of that list passes though the sheet dropped it, and a code neither holds is
// refused. A load by another workstation reaches this one's next question too.
TEST_F(Partes2Ibge, ImportReachesTheRulesAndTheFileChecks)
{
    const Juizo aceito{false, false}, recusado{true, true};
    EXPECT_EQ(JulgaMunicipio("3304557"), aceito);
    EXPECT_EQ(JulgaMunicipio("3500006"), recusado);
    planilha("normal");
    frmibge w;
    w.Load();
    dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes)
        .expectMsg(Q("deixa de fora"), dlg::vbYes)
        .expectMsg(Q("Atualização Concluída!"));
    w.Command1_Click();
    dialogs.verify();
    EXPECT_EQ(JulgaMunicipio("3500006"), aceito);
    EXPECT_EQ(JulgaMunicipio("3304557"), aceito);
    EXPECT_EQ(JulgaMunicipio("3550308"), aceito);
    EXPECT_EQ(tabibge::MunicipiosDoNome(*banco, "SP", "ADAMANTINA").value(0).CDcid, "00006");

    // Another workstation's connection (one of its own) loads a table of Boa Esperança do Norte.
    std::thread([caminho = banco->path()] {
        auto outra = db::OpenDatabase(caminho);
        tabibge::SubstituiTabela(*outra, {{"51", "MATO GROSSO", "01837", Q("Boa Esperança do Norte"), "05",
                                           Q("Boa Esperança do Norte")}});
    }).join();
    EXPECT_EQ(JulgaMunicipio("5101837"), aceito);
    EXPECT_EQ(JulgaMunicipio("3500006"), recusado);

    banco->Execute("delete from tab_ibge");
    EXPECT_EQ(JulgaMunicipio("3304557"), aceito);
    EXPECT_EQ(JulgaMunicipio("5101837"), aceito);
    EXPECT_EQ(JulgaMunicipio("3500006"), recusado);
}

// The municipalities installed since 2013 and the one installed in 2025, and a renamed one.
const char* const kNovos[] = {"4314548", "4212650", "4220000", "1504752", "5006275", "5101837"};

// A tabela.xls from before 2013 loads without a question: it is an older IBGE table, and the
// municipalities it lacks stay in the table, under the names IBGE gives them now.
TEST_F(Partes2Ibge, OlderSheetTakesNoMunicipalityAway)
{
    lista("antiga");
    frmibge w;
    w.Load();
    dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q("Atualização Concluída!"));
    w.Command1_Click();
    dialogs.verify();
    for (const char* codigo : kNovos)
        EXPECT_EQ(JulgaMunicipio(codigo), (Juizo{false, false})) << codigo;
    EXPECT_EQ(cidade("4314548"), "Pinto Bandeira");
    EXPECT_EQ(cidade("2306306"), Q("Itapajé"));
    EXPECT_EQ(banco->Scalar("select distrito from tab_ibge where cdUF = '23' and CDcid = '06306'").toString(), Q("Itapajé"));
    EXPECT_EQ(banco->Scalar("select count(distinct cdUF || CDcid) from tab_ibge").toInt(), 5571);
    ASSERT_EQ(tabibge::MunicipiosDoNome(*banco, "MT", Q("Boa Esperança do Norte")).size(), 1);
    EXPECT_EQ(tabibge::MunicipiosDoNome(*banco, "MT", Q("Boa Esperança do Norte")).front().CDcid, "01837");
    // The state's name as the sheet writes it.
    EXPECT_EQ(banco->Scalar("select nmuf from tab_ibge where cdUF = '43' and CDcid = '14548'").toString(),
              "Rio Grande do Sul");
}

// A sheet of one state asks before it leaves the others out of the table, naming them: No
// keeps the table; Yes loads it, and every check still accepts the other states' codes.
TEST_F(Partes2Ibge, OneStateSheetAsksFirst)
{
    lista("sp");
    frmibge w;
    w.Load();
    dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q("deixa de fora 4926 municípios"), dlg::vbNo);
    w.Command1_Click();
    dialogs.verify();
    const QString pergunta = dialogs.messages().back().prompt;
    EXPECT_TRUE(pergunta.contains(Q("26 estado(s) (RO, AC, AM, RR, PA, AP, TO, MA, PI, CE, RN, PB, PE, AL, SE, BA, MG, "
                                    "ES, RJ, PR, SC, RS, MS, MT, GO, DF)")))
        << pergunta.toStdString();
    EXPECT_TRUE(pergunta.contains(Q("Alta Floresta D'Oeste (RO, 1100015)"))) << pergunta.toStdString();
    EXPECT_EQ(linhas(), 5);
    EXPECT_EQ(cidade("3304557"), "Rio de Janeiro");

    dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes)
        .expectMsg(Q("deixa de fora"), dlg::vbYes)
        .expectMsg(Q("Atualização Concluída!"));
    w.Command1_Click();
    dialogs.verify();
    EXPECT_EQ(linhas(), 645);
    // The clerk chose a table of one state: the start leaves it so.
    EXPECT_EQ(tabibge::AtualizaTabelaAntiga(*banco), 0);
    EXPECT_EQ(linhas(), 645);
    for (const char* codigo : {"3304557", "4314548", "5101837", "1100015", "5300108", "3550308"})
        EXPECT_EQ(JulgaMunicipio(codigo), (Juizo{false, false})) << codigo;
    EXPECT_EQ(JulgaMunicipio("3599999"), (Juizo{true, true}));
}

// A formula cell is read as the value the file keeps; a code that is not five digits (a text,
// a blank cell) is named, and the table stays as it was.
TEST_F(Partes2Ibge, BadlyReadSheet)
{
    planilha("formula");
    QString erro;
    const auto celulas = leitorxls::LePlanilha(inst.dados() + "tabela.xls", "cidades", &erro);
    ASSERT_TRUE(celulas) << erro.toStdString();
    ASSERT_EQ(celulas->size(), 3);
    EXPECT_EQ(celulas->at(1).value(2), "50308");
    EXPECT_EQ(celulas->at(2).value(2), "00006");

    // IBGE's list re-saved with São Paulo's codes as formulas loads whole, without a question.
    lista("formulasp");
    {
        frmibge w;
        w.Load();
        dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q("Atualização Concluída!"));
        w.Command1_Click();
        dialogs.verify();
    }
    EXPECT_EQ(banco->Scalar("select count(*) from tab_ibge where cdUF = '35'").toInt(), 645);
    EXPECT_EQ(cidade("3550308"), Q("São Paulo"));
    EXPECT_EQ(cidade("3500105"), "Adamantina");
    EXPECT_EQ(linhas(), 5571);

    struct Caso {
        const char* caso;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"codigoabc", "Linha 5 da planilha cidades: código de município inválido (abc)"},
        {"codigovazio", "Linha 5 da planilha cidades: código de município inválido (vazio)"},
    };
    for (const Caso& c : casos) {
        planilha(c.caso);
        frmibge w;
        w.Load();
        dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q(c.mensagem));
        w.Command1_Click();
        dialogs.verify();
        EXPECT_TRUE(dialogs.messages().back().prompt.contains(Q("não foi alterada"))) << c.caso;
        EXPECT_EQ(linhas(), 5571) << c.caso;
        EXPECT_EQ(cidade("3550308"), Q("São Paulo")) << c.caso;
    }
}

// IBGE's check digit closes every code of its list, the nine its rules except among them, and
// a slip of one digit breaks it.
TEST(Partes2DigitoMunicipio, ListaDoIbgeExcecoesEDeslizes)
{
    QString erro;
    const auto lista = tabibge::LeMunicipiosTsv(tabibge::MunicipiosEmbutidos(), &erro);
    ASSERT_TRUE(lista) << erro.toStdString();
    QStringList foraDoDigito;
    for (const tabibge::Linha& l : *lista) {
        const QString codigo = l.cdUF + l.CDcid;
        EXPECT_TRUE(tabibge::DigitoMunicipioConfere(codigo)) << codigo.toStdString();
        if (tabibge::DigitoMunicipio(codigo) != codigo.at(6))
            foraDoDigito << codigo;
    }
    foraDoDigito.sort();
    EXPECT_EQ(foraDoDigito, (QStringList{"2201919", "2201988", "2202251", "2611533", "3117836", "3152131", "4305871",
                                         "5203939", "5203962"}));
    struct Caso {
        const char* codigo;
        bool confere;
    };
    const Caso casos[] = {
        {"3550308", true},  {"3550309", false}, {"3599999", false},  {"3599990", true},  {"5300108", true},
        {"1400100", true},  {"1600303", true},  {"4305871", true},   {"4305872", false}, {"4305876", true},
        {"5203962", true},  {"5203964", false}, {"1100015", true},   {"1100016", false}, {"355030", false},
        {"35503080", false}, {"35503a8", false}, {"", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(tabibge::DigitoMunicipioConfere(c.codigo), c.confere) << c.codigo;
}

// IBGE's table with one row the clerk typed after it: São Paulo with a slip of its last digit
// (50309 for 50308), or a code no municipality has (99999). The load names the row and keeps
// the table; the requests and the files refuse the code. The same table with a municipality
// newer than the program's list, its digit right, loads, and so does IBGE's table whole, the
// nine codes the authority excepts from the digit among its rows.
TEST_F(Partes2Ibge, CodigoDeDigitoErradoNomeadoETabelaMantida)
{
    struct Caso {
        const char* caso;
        const char* codigo;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"mais:35:50309:São Paulo", "3550309",
         "Linha 5573 da planilha cidades: código de município inválido (35 | 50309 = 3550309): o dígito verificador "
         "do IBGE não confere (seria 8 no lugar de 9)."},
        {"mais:35:99999:Nova Cidade", "3599999",
         "Linha 5573 da planilha cidades: código de município inválido (35 | 99999 = 3599999): o dígito verificador "
         "do IBGE não confere (seria 0 no lugar de 9)."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        lista(c.caso);
        frmibge w;
        w.Load();
        dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q(c.mensagem));
        w.Command1_Click();
        dialogs.verify();
        EXPECT_TRUE(dialogs.messages().back().prompt.contains(Q("A tabela do IBGE não foi alterada.")));
        EXPECT_EQ(linhas(), 5);
        EXPECT_EQ(JulgaMunicipio(c.codigo), (Juizo{true, true}));
    }

    lista("mais:35:99990:Nova Cidade");
    {
        frmibge w;
        w.Load();
        dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q("Atualização Concluída!"));
        w.Command1_Click();
        dialogs.verify();
    }
    EXPECT_EQ(linhas(), 5572);
    EXPECT_EQ(cidade("3599990"), "Nova Cidade");
    EXPECT_EQ(JulgaMunicipio("3599990"), (Juizo{false, false}));
    for (const char* excecao : {"4305871", "2201919", "2202251", "2201988", "2611533", "3117836", "3152131", "5203939",
                                "5203962"}) {
        EXPECT_FALSE(cidade(excecao).isEmpty()) << excecao;
        EXPECT_EQ(JulgaMunicipio(excecao), (Juizo{false, false})) << excecao;
    }
}

// A table an earlier release loaded with a code whose digit fails (it checked only the five
// digits) makes no municipality of it: every check refuses the code, saying the digit.
TEST_F(Partes2Ibge, CodigoDeDigitoErradoDeTabelaAntigaRecusado)
{
    linha("35", "SAO PAULO", "50309", Q("São Paulo"), Q("Sé"));
    EXPECT_EQ(JulgaMunicipio("3550309"), (Juizo{true, true}));
    const QString recusa = nfe::RecusaRegras(QByteArray("<CTe><infCte><dest><enderDest><cMun>3550309</cMun><UF>SP</UF>"
                                                        "</enderDest></dest></infCte></CTe>"));
    EXPECT_TRUE(recusa.contains(Q("tem o dígito verificador errado (pela regra do IBGE o último dígito seria 8)")))
        << recusa.toStdString();
}

// IBGE's table without the Federal District (one municipality), Roraima (15) or Amapá (16):
// fewer municipalities than an older table lacks, but a whole state, which the load asks about,
// naming it. No keeps the table; Yes loads the sheet, and every check still accepts the state's
// codes by the program's list.
TEST_F(Partes2Ibge, PlanilhaSemUmEstadoPequenoPergunta)
{
    struct Caso {
        const char* caso;
        const char* pergunta;
        const char* codigo;
    };
    const Caso casos[] = {
        {"sem:53", "deixa de fora 1 municípios da lista do IBGE que acompanha o programa, entre eles todos os de 1 "
                   "estado(s) (DF): Brasília (DF, 5300108).",
         "5300108"},
        {"sem:14", "deixa de fora 15 municípios da lista do IBGE que acompanha o programa, entre eles todos os de 1 "
                   "estado(s) (RR)",
         "1400100"},
        {"sem:16", "deixa de fora 16 municípios da lista do IBGE que acompanha o programa, entre eles todos os de 1 "
                   "estado(s) (AP)",
         "1600303"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        lista(c.caso);
        frmibge w;
        w.Load();
        dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes).expectMsg(Q(c.pergunta), dlg::vbNo);
        w.Command1_Click();
        dialogs.verify();
        EXPECT_EQ(linhas(), 5);
    }
    lista("sem:53");
    frmibge w;
    w.Load();
    dialogs.expectMsg(Q("Confirma a atualização?"), dlg::vbYes)
        .expectMsg(Q("(DF)"), dlg::vbYes)
        .expectMsg(Q("Atualização Concluída!"));
    w.Command1_Click();
    dialogs.verify();
    EXPECT_EQ(linhas(), 5570);
    EXPECT_EQ(tabibge::AtualizaTabelaAntiga(*banco), 0);  // the clerk's choice
    EXPECT_EQ(JulgaMunicipio("5300108"), (Juizo{false, false}));
}

// An installation whose table an earlier release filled (without Boa Esperança do Norte, with
// names IBGE has changed since) is brought up by the start, every code it holds kept.
TEST_F(Partes2Ibge, StartBringsAnOlderTableUp)
{
    banco->Execute("delete from tab_ibge");
    QString erro;
    const auto atual = tabibge::LeMunicipiosTsv(tabibge::MunicipiosEmbutidos(), &erro);
    ASSERT_TRUE(atual) << erro.toStdString();
    banco->BeginTrans();
    for (const tabibge::Linha& l : *atual) {
        if (l.cdUF + l.CDcid == "5101837")
            continue;
        const QString nome = l.cdUF + l.CDcid == "2306306" ? Q("ITAPAGÉ") : l.cidade.toUpper();
        linha(l.cdUF.toLatin1().constData(), l.nmuf.toUpper().toUtf8().constData(), l.CDcid.toLatin1().constData(), nome, nome);
    }
    banco->CommitTrans();
    linha("35", "SAO PAULO", "99990", "Nova Cidade", "Nova Cidade");  // the clerk's, newer than the list
    EXPECT_EQ(JulgaMunicipio("5101837"), (Juizo{false, false}));
    EXPECT_EQ(tabibge::AtualizaTabelaAntiga(*banco), 2);
    EXPECT_EQ(cidade("5101837"), Q("Boa Esperança do Norte"));
    EXPECT_EQ(banco->Scalar("select nmuf from tab_ibge where cdUF = '51' and CDcid = '01837'").toString(), "MATO GROSSO");
    EXPECT_EQ(cidade("2306306"), Q("Itapajé"));
    EXPECT_EQ(cidade("3550308"), Q("SÃO PAULO"));  // the table's own spelling of a name IBGE kept
    EXPECT_EQ(cidade("3599990"), "Nova Cidade");
    EXPECT_EQ(JulgaMunicipio("3599990"), (Juizo{false, false}));
    EXPECT_EQ(tabibge::MunicipiosDoNome(*banco, "MT", Q("Boa Esperança do Norte")).value(0).CDcid, "01837");
    EXPECT_EQ(tabibge::AtualizaTabelaAntiga(*banco), 0);
}

TEST_F(Partes2Ibge, NormalChoiceLeavesTheMunicipality)
{
    frmtabibge w;
    w.Load();
    ASSERT_EQ(w.DBGrid1->rowCount(), 5);
    EXPECT_EQ(w.DBGrid1->item(0, 0)->text(), "Belo Horizonte");  // by municipality name
    // F2: positioned on the first municipality at or after the typed text, whole list kept.
    dialogs.queueInput("sao");
    w.Command3_Click();
    EXPECT_EQ(w.DBGrid1->rowCount(), 5);
    EXPECT_EQ(w.DBGrid1->item(w.DBGrid1->currentRow(), 1)->text(), "Bela Vista");
    Var.CteCodMunicipio = "X";
    ASSERT_TRUE(w.DBGrid1_DblClick());
    EXPECT_EQ(Var.CodMunicipio, "50308");
    EXPECT_EQ(Var.CodUF, "35");
    EXPECT_EQ(Var.CodPais, "1058");
    EXPECT_EQ(Var.NomeMunicipio, "SAO PAULO");
    EXPECT_EQ(Var.SiglaUFEscolhida, "SP");
    EXPECT_EQ(Var.CodUFTexto, "35");
    EXPECT_EQ(Var.CteCodMunicipio, "X");
    EXPECT_TRUE(w.isUnloaded());

    // A state code outside the table keeps the letters of the earlier choice.
    frmtabibge w2;
    w2.Load();
    dialogs.queueInput("Zona");
    w2.Command2_Click();  // F1: by district
    EXPECT_EQ(w2.DBGrid1->item(w2.DBGrid1->currentRow(), 1)->text(), "Zona Franca");
    ASSERT_TRUE(w2.DBGrid1_DblClick());
    EXPECT_EQ(Var.CodUF, "99");
    EXPECT_EQ(Var.CodUFTexto, "99");
    EXPECT_EQ(Var.SiglaUFEscolhida, "SP");
}

TEST_F(Partes2Ibge, CteChoiceAndKeywordFilter)
{
    Var.RetornoBusca = "CTE";
    Var.CodMunicipio = "antes";
    frmtabibge w;
    w.Load();
    dialogs.queueInput("vist'a");  // an apostrophe is just a character
    w.Command1_Click();
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    EXPECT_FALSE(w.DBGrid1_DblClick());  // nothing listed: nothing chosen, the window stays
    EXPECT_FALSE(w.isUnloaded());
    dialogs.queueInput("VISTA");
    w.Command1_Click();
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    ASSERT_TRUE(w.DBGrid1_DblClick());
    EXPECT_EQ(Var.CteCodMunicipio, "50308");
    EXPECT_EQ(Var.CteCodUF, "35");
    EXPECT_EQ(Var.CteCodPais, "1058");
    EXPECT_EQ(Var.CpfCnpjFormatado, Q("São Paulo"));
    EXPECT_EQ(Var.UFSelecionada, "SP");
    EXPECT_EQ(Var.CodMunicipio, "antes");
    EXPECT_EQ(Var.RetornoBusca.toString(), "CTE");

    // An empty word lists every row, in district order.
    frmtabibge w2;
    w2.Load();
    dialogs.queueInputCancel();
    w2.Command1_Click();
    ASSERT_EQ(w2.DBGrid1->rowCount(), 5);
    EXPECT_EQ(w2.DBGrid1->item(0, 1)->text(), "Barreiro");
}

TEST(Partes2SiglaUF, StateCodes)
{
    EXPECT_EQ(tabibge::SiglaUF("35"), "SP");
    EXPECT_EQ(tabibge::SiglaUF("53"), "DF");
    EXPECT_EQ(tabibge::SiglaUF("11"), "RO");
    EXPECT_EQ(tabibge::SiglaUF("34"), "");
    EXPECT_EQ(tabibge::SiglaUF("5"), "");
}

// The searches by name find a municipality or district however the clerk types its accents
// and case: names that sort between the plain and the accented spelling (Sapeaçu, Sé) do not
// come first.
TEST_F(Partes2Ibge, SearchesFindTheNameTypedWithoutAccents)
{
    linha("29", "BAHIA", "29602", Q("Sapeaçu"), Q("Sapeaçu"));
    linha("35", "SAO PAULO", "50001", Q("Santos"), Q("Santos"));
    linha("35", "SAO PAULO", "50002", Q("São Paulo de Olivença"), Q("São Paulo de Olivença"));
    struct Caso {
        const char* digitado;
        const char* cidade;
    };
    const Caso municipios[] = {{"SAO PAULO", "São Paulo"},   {"são paulo", "São Paulo"},  {"Sao", "São Paulo"},
                               {"SAO PAULO DE", "São Paulo de Olivença"}, {"SAPE", "Sapeaçu"},
                               {"SANTOS", "Santos"},         {"A", "Belo Horizonte"},      {"ZZZ", "Sapeaçu"}};
    for (const Caso& c : municipios) {
        frmtabibge w;
        w.Load();
        EXPECT_EQ(w.DBGrid1->item(0, 0)->text(), "Belo Horizonte");
        dialogs.queueInput(Q(c.digitado));
        w.Command3_Click();
        ASSERT_GE(w.DBGrid1->currentRow(), 0) << c.digitado;
        EXPECT_EQ(w.DBGrid1->item(w.DBGrid1->currentRow(), 0)->text(), Q(c.cidade)) << c.digitado;
    }
    // By district: "SE" finds Sé, not Santos, São Paulo de Olivença or Sapeaçu before it.
    frmtabibge w;
    w.Load();
    dialogs.queueInput("SE");
    w.Command2_Click();
    EXPECT_EQ(w.DBGrid1->item(w.DBGrid1->currentRow(), 1)->text(), Q("Sé"));
}

}  // namespace
