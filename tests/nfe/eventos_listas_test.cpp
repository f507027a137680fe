// The pending NF-e list (row check, confirmation by hand, denial, re-submission from the
// monitor's error folder) and the denied NF-e list (PDF view, e-mail of every file).
#include "eventos_apoio.h"

#include "nfe/danfe.h"
#include "nfe/frmconsitnfe.h"
#include "nfe/frmnfe.h"
#include "nfe/frmnfedenegada.h"
#include "nfe/frmnfpendente.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "output/email_comum.h"
#include "output/frmenviaemail.h"
#include "output/monitor_acbr.h"
#include "registers/gradeproduto.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <sqlite3.h>

namespace eventos {

namespace {

// The monitor's archive of the answer to chave's request, with its protocol of status cStat.
void arquiva(Ambiente& a, const QString& caminho, const QString& chave, const QString& cStat = QStringLiteral("100"))
{
    ASSERT_TRUE(a.monitor->Grava(caminho, a.monitor->NfeProcessada({}, chave, cStat, {})));
}

// Another workstation tries to write dados.mdb while each message is on screen: a message
// shown inside a write transaction keeps it out, and the test sees it in barradas.
class DialogosComOutraEstacao : public DialogScript {
public:
    explicit DialogosComOutraEstacao(QString arquivo) : arquivo_(std::move(arquivo)) {}
    int onMsgBox(const QString& prompt, int buttons, const QString& title) override
    {
        sqlite3* h = nullptr;
        sqlite3_open_v2(arquivo_.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        if (sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        else
            barradas << prompt;
        sqlite3_close(h);
        return DialogScript::onMsgBox(prompt, buttons, title);
    }
    QStringList barradas;

private:
    QString arquivo_;
};

void clica(frmnfpendente& w, int linha)
{
    w.DBGrid1->setCurrentCell(linha, 0);
    w.VerificaSelecao();
}

}  // namespace

TEST(EventosPendentes, RowCheckSettlesButtonsByTheMonitorsFiles)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota("123", kChave, "N", "N", "2024-01-31");
    a.gravaNota("124", kOutraChave, "N", "N", "2024-05-06");
    a.gravaNota("125", kChave.left(43) + "9", "N", "S");  // answered: not listed
    a.inst.banco()->Execute("insert into nf_controle (nfnr, serie, cdcli, nmcli, ok) values ('123', '1', 0, 'x', 'N')");
    frmnfpendente w;
    w.Load();
    // Filed while the list is open (a file there at the loading is recorded by itself).
    arquiva(a, a.pastas.autorizados + "012024/" + kChave + "-procNFe.xml", kChave);  // January's folder, checked in May
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_TRUE(w.Command4->isEnabled());

    clica(w, 0);
    EXPECT_TRUE(w.Command1->isEnabled() && w.Command2->isEnabled());
    EXPECT_FALSE(w.Command3->isEnabled());
    EXPECT_EQ(w.txtchave->text(), a.pastas.autorizados + "012024/" + kChave + "-procNFe.xml");
    EXPECT_EQ(Var.AnoMesNota, "012024");
    clica(w, 1);
    EXPECT_FALSE(w.Command1->isEnabled() || w.Command2->isEnabled());
    EXPECT_TRUE(w.txtchave->text().isEmpty());

    // Printing through the DANFE printer.
    proc::Recorder r;
    clica(w, 0);
    Var.ImpressorDanfe = "0";
    w.Command1_Click();
    ASSERT_EQ(r.calls().size(), 1u);
    EXPECT_EQ(r.calls()[0].args, danfe::ArgsXml(w.XmlSelecionado));

    // Confirmed by hand: both tables, the list reloaded, the buttons for the row now current.
    d.expectMsg("Confirma a retirada da pasta de pendencia?", dlg::vbYes);
    w.Command2_Click();
    auto b = a.inst.banco();
    EXPECT_EQ(b->Scalar("select processada || st || ok from nf_dados where nfnr = '123'").toString(), "S100S");
    EXPECT_EQ(b->Scalar("select ok || nmcli from nf_controle where nfnr = '123'").toString(), "SCLIENTE DE TESTE");
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.ChaveSelecionada, kOutraChave);
    EXPECT_FALSE(w.Command2->isEnabled());
}

TEST(EventosPendentes, DeniedInvoiceIsRecordedOnlyWithItsNumberingRow)
{
    Ambiente a;
    DialogosComOutraEstacao d(a.inst.dados() + "dados.mdb");
    a.gravaNota("0124", kOutraChave, "N", "N");
    frmnfpendente w;
    w.Load();
    arquiva(a, a.pastas.enviados + "Denegados/052024/" + kOutraChave + "-den.xml", kOutraChave, "110");
    d.expectMsg("Atenção! NF esta denegada!");
    clica(w, 0);
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_FALSE(w.Command2->isEnabled());
    EXPECT_TRUE(w.Command3->isEnabled());

    d.expectMsg("Confirma?", dlg::vbYes).expectMsg("Erro!");
    w.Command3_Click();
    auto b = a.inst.banco();
    EXPECT_EQ(b->Scalar("select ok from nf_dados").toString(), "N");
    EXPECT_TRUE(d.barradas.isEmpty()) << d.barradas.join(" | ").toStdString();

    // The numbering row is found with the number stripped of its leading zero.
    b->Execute("insert into nf_controle (nfnr, serie, cdcli, nmcli, ok) values ('124', '1', 0, 'x', 'N')");
    d.expectMsg("Confirma?", dlg::vbYes);
    w.Command3_Click();
    EXPECT_EQ(b->Scalar("select processada || st || ok from nf_dados").toString(), "S110D");
    EXPECT_EQ(b->Scalar("select ok || nmcli from nf_controle").toString(), "SDENEGADA");
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
}

// Invoice 124 (kOutraChave) handed over, one item taking 24 units of product A1 (10 left).
void notaComItem(Ambiente& a)
{
    a.gravaNota("124", kOutraChave, "N", "N");
    auto b = a.inst.banco();
    b->Execute("insert into nf_controle (nfnr, serie, cdcli, nmcli, ok) values ('124', '1', 7, 'x', 'N')");
    b->Execute("insert into nf_corpo (nfnr, serie, NrItemNF, tipoprod, cdbarra, dspro, qtde, movest, tipop, qtum, un) "
               "values ('124', '1', 1, 'P', 'A1', 'PRODUTO A', 2, '1', '0', 12, 'CX')");
    b->Execute("insert into produtos (cdbarra, dspro, qtde) values ('A1', 'PRODUTO A', 10)");
}

double estoqueA1(Ambiente& a)
{
    return a.inst.banco()->Scalar("select qtde from produtos where cdbarra = 'A1'").toDouble();
}

// A denied copy that does not say a denial of this key (empty, or holding an authorisation)
// neither opens "Processar NFe Denegada" nor lets it record anything.
TEST(EventosPendentes, ADeniedCopyThatSaysNoDenialRecordsNothing)
{
    for (const QByteArray& conteudo : {QByteArray(), QByteArray("<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>") +
                                                         kOutraChave.toLatin1() +
                                                         "</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>"}) {
        SCOPED_TRACE(conteudo.isEmpty() ? "vazio" : "autorizada");
        Ambiente a;
        DialogScript d;
        notaComItem(a);
        frmnfpendente w;
        w.Load();
        ASSERT_TRUE(a.monitor->Grava(a.pastas.enviados + "Denegados/052024/" + kOutraChave + "-den.xml", conteudo));
        clica(w, 0);
        EXPECT_FALSE(w.Command3->isEnabled());
        d.expectMsg("Confirma?", dlg::vbYes).expectMsg("Erro! NF não está denegada!");
        w.Command3_Click();
        d.verify();
        EXPECT_EQ(a.inst.banco()->Scalar("select ok || processada from nf_dados").toString(), "NN");
        EXPECT_DOUBLE_EQ(estoqueA1(a), 10);
    }
}

// "Processar NFe Denegada" gives the stock back; a list loaded before the denial was recorded
// elsewhere (another workstation's list, the start) finds it recorded: the stock comes back
// once and the status the authority gave stays.
TEST(EventosPendentes, ADenialGivesTheStockBackOnceWhateverListRecordsIt)
{
    Ambiente a;
    DialogScript d;
    notaComItem(a);
    frmnfpendente aqui, outra;
    aqui.Load();
    outra.Load();
    arquiva(a, a.pastas.enviados + "Denegados/052024/" + kOutraChave + "-den.xml", kOutraChave, "301");
    d.expectMsg("Atenção! NF esta denegada!").expectMsg("Confirma?", dlg::vbYes);
    clica(aqui, 0);
    aqui.Command3_Click();
    auto b = a.inst.banco();
    EXPECT_EQ(b->Scalar("select ok || processada || st from nf_dados").toString(), "DS301");
    EXPECT_DOUBLE_EQ(estoqueA1(a), 34);
    EXPECT_EQ(aqui.DBGrid1->rowCount(), 0);

    ASSERT_EQ(outra.DBGrid1->rowCount(), 1);  // loaded before
    d.expectMsg("Atenção! NF esta denegada!").expectMsg("Confirma?", dlg::vbYes);
    clica(outra, 0);
    outra.Command3_Click();
    d.verify();
    EXPECT_EQ(b->Scalar("select ok || processada || st from nf_dados").toString(), "DS301");
    EXPECT_DOUBLE_EQ(estoqueA1(a), 34);
    // Recorded again by the start's reading of the filed answers: nothing changes either.
    EXPECT_EQ(nfe::RegistraDesfechosArquivados(b), 0);
    EXPECT_DOUBLE_EQ(estoqueA1(a), 34);
}

TEST(EventosPendentes, ExecuteCommandPutsTheNfeBackFromTheErrorFolderAndQueriesIt)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota("123", kChave, "N", "N");
    a.monitor->Para();  // the copy is looked at before the monitor takes it
    frmnfpendente w;
    w.Load();
    clica(w, 0);
    d.expectMsg("CONFIRMA O COMANDO?", dlg::vbYes).expectMsg("Arquivo de configuração do UniNFe não encontrado");
    w.Command4_Click();

    const QString erro = a.inst.root() + "uninfe_erro/";
    const QString config = Var.PastaPrograma + "unimake/UniNfe/" + kCnpj + "/UniNfeConfig.XML";
    ASSERT_TRUE(fs::CreateFolder(Var.PastaPrograma + "unimake/UniNfe/" + kCnpj, true));
    ASSERT_TRUE(text::WriteAllLines(config, {"<nfe_configuracoes>", "   <PastaXmlErro>" + erro + "</PastaXmlErro>  ",
                                             "</nfe_configuracoes>"}));
    d.expectMsg("CONFIRMA O COMANDO?", dlg::vbYes).expectMsg("TRANSMITA A NFe NOVAMENTE NO MODO DE EMISSÃO 3.");
    w.Command4_Click();

    arquiva(a, erro + kChave + "-NFE.xml", kChave);
    arquiva(a, a.pastas.enviados + "EmProcessamento/" + kChave + "-NFE.xml.old", kChave);
    QString chaveNaConsulta;
    d.onModal<frmconsitnfe>([&](frmconsitnfe& c) {
        chaveNaConsulta = c.txtchave->text();
        return 0;
    });
    d.expectMsg("CONFIRMA O COMANDO?", dlg::vbYes);
    w.Command4_Click();
    EXPECT_EQ(chaveNaConsulta, kChave);
    EXPECT_TRUE(fs::FileExists(a.pastas.enviados + "emprocessamento/" + kChave + "-NFE.xml"));
    EXPECT_TRUE(fs::FileExists(erro + kChave + "-NFE.xml"));  // the source stays
}

TEST(EventosDenegadas, ViewAKeptCopyOrAskTheMonitorAndMailEveryFile)
{
    Ambiente a;
    DialogScript d;
    proc::Recorder r;
    const QString mes = a.pastas.enviados + "Denegados/052024/";
    arquiva(a, mes + kChave + "-den.xml", kChave, "110");
    arquiva(a, mes + kOutraChave + "-den.xml", kOutraChave, "110");
    ASSERT_TRUE(fs::CreateFolder(a.pastas.enviados + "Denegados/042024/", true));
    frmnfedenegada w;
    w.Load();
    EXPECT_TRUE(w.File1->count() == 0);  // only the month folders lie in the denied folder
    // The clerk walks the denied folder's months as its owner lists them, and back to its top
    // (never above it: the window holds no way into the sent folder).
    ASSERT_EQ(itens(w.Dir1), (QStringList{"042024", "052024"}));
    emit w.Dir1->itemActivated(w.Dir1->item(0));
    EXPECT_EQ(itens(w.Dir1), QStringList{".."});
    EXPECT_EQ(w.File1->count(), 0);
    emit w.Dir1->itemActivated(w.Dir1->item(0));
    EXPECT_EQ(itens(w.Dir1), (QStringList{"042024", "052024"}));
    emit w.Dir1->itemActivated(w.Dir1->item(1));
    ASSERT_EQ(w.File1->count(), 2);
    w.File1->setCurrentRow(0);
    w.File1_DblClick();
    EXPECT_TRUE(w.Command1->isEnabled());

    d.expectMsg("--- ERRO --- PASTA C:\\PDF - NÃO EXISTE!");
    w.Command1_Click();
    ASSERT_TRUE(fs::CreateFolder(acbr::PastaPdf(), true));
    ASSERT_TRUE(fs::CreateFolder(acbr::Pasta(), true));
    // The monitor never makes the PDF: the countdown ends with the message.
    w.File1->setCurrentRow(0);
    d.expectMsg("--- ERRO --- FALHA AO GERAR!");
    w.Command1_Click();
    EXPECT_EQ(text::FirstLine(acbr::Entrada()).value_or(""), "nfe.imprimirdanfepdf(" + mes + kChave + "-den.xml)");
    EXPECT_TRUE(w.Command2->isEnabled() && w.Dir1->isEnabled());
    EXPECT_FALSE(w.Command1->isEnabled());

    // A PDF the monitor is still writing is neither copied nor opened.
    ASSERT_TRUE(text::WriteFileAtomic(acbr::PastaPdf() + kChave + "-nfe.pdf", "%PDF-1.4\n1 0 obj"));
    d.expectMsg("--- ERRO --- FALHA AO GERAR!");
    w.Command1_Click();
    EXPECT_FALSE(fs::FileExists(mes + kChave + "-nfe.pdf"));
    EXPECT_TRUE(r.calls().empty());

    ASSERT_TRUE(text::WriteFileAtomic(acbr::PastaPdf() + kChave + "-nfe.pdf", "%PDF-1.4\n1 0 obj\n%%EOF\n"));
    w.Command1_Click();
    EXPECT_TRUE(fs::FileExists(mes + kChave + "-nfe.pdf"));
    ASSERT_EQ(r.calls().size(), 1u);
    EXPECT_EQ(r.calls()[0].program, mes + kChave + "-nfe.pdf");
    fs::DeleteFile(acbr::Entrada());
    w.Command1_Click();  // the kept copy, no command
    EXPECT_FALSE(fs::FileExists(acbr::Entrada()));
    EXPECT_EQ(r.calls().size(), 2u);

    a.inst.escreveDados("email.ini", {"loja@empresa.com.br", "", "127.0.0.1", "2525", "loja"});
    QStringList anexos;
    QString assunto, texto;
    d.onModal<frmenviaemail>([&](frmenviaemail& e) {
        anexos = itens(e.List1);
        assunto = e.txtassunto->text();
        texto = e.txtmsg->toPlainText();
        return 0;
    });
    w.Command2_Click();
    EXPECT_EQ(anexos, (QStringList{mes + kChave + "-den.xml", mes + kOutraChave + "-den.xml"}));
    EXPECT_EQ(assunto, "NF-e DENEGADA(s)");
    EXPECT_EQ(texto, "SEGUE XML(s) EM ANEXO");
}

// The denied folder's window stands only inside it: a place that would leave it names no folder
// and lists none.
TEST(EventosDenegadas, ThePlaceTheWindowStandsNamesAFolderOnlyInsideTheDeniedFolder)
{
    Ambiente a;
    const QString topo = a.pastas.enviados + "Denegados/";
    ASSERT_TRUE(fs::CreateFolder(topo + "052024/", true));
    const struct {
        const char* relativa;
        QString pasta;
        QStringList pastas;
    } casos[] = {
        {"", topo, {"052024"}},
        {"052024/", topo + "052024/", {}},
        {"../", {}, {}},
        {"052024/../../", {}, {}},
        {"./", {}, {}},
        {"052024", {}, {}},  // a place ends in '/'
        {"05\\2024/", {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.relativa);
        EXPECT_EQ(nfe::PastaDenegadas(QString::fromUtf8(c.relativa)), c.pasta);
        EXPECT_EQ(nfe::PastasDenegadas(QString::fromUtf8(c.relativa)), c.pastas);
    }
}

TEST(EventosJanelas, MenuNamesOpenTheWindowsAndTheMonitorQueriesThroughTheStatusWindow)
{
    Ambiente a;
    DialogScript d;
    janelas::Reinicia();
    for (const char* nome : {"frmcartacorr", "frminutilizanfe", "frmverificaservico", "frmnfpendente", "frmnfedenegada",
                             "frmconsitnfe"})
        EXPECT_TRUE(janelas::Existe(nome)) << nome;
    ASSERT_TRUE(bool(nfe::Ganchos().consultarNfe));
    QStringList vistas;
    d.onModal<frmconsitnfe>([&](frmconsitnfe& c) {
        vistas = QStringList{c.txtchave->text()} + itens(c.List1);
        return 0;
    });
    nfe::Ganchos().consultarNfe(kChave, {"### ATENÇÃO ###"});
    EXPECT_EQ(vistas, (QStringList{kChave, "### ATENÇÃO ###"}));
    nfe::Ganchos() = {};
}

}  // namespace eventos
