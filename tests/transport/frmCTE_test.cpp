// The CT-e list, its parameters and the interstate ICMS rate table as the clerk uses them:
// reached from the main menu and from the list's menu, beginning CT-e, filtering, printing.
#include "cte_fixture.h"

#include "platform/clock.h"
#include "platform/text.h"
#include "registers/gradeproduto.h"
#include "support/inicio_programa.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/usuarios.h"
#include "standin_comandos.h"
#include "support/qt_env.h"
#include "transport/entregas_transporte.h"
#include "transport/estado_cte.h"
#include "transport/frmCTE.h"
#include "transport/frmCTE_Parametros.h"
#include "transport/frmTabelaICM.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

class CteLista : public ::testing::Test {
protected:
    CteLista()
    {
        janelas::Reinicia();
        // The entry window as a stand-in: what it was handed.
        janelas::Registra("frmCTe_EMSS", [this] {
            entradas << Var.SerieDocumento + "/" + Var.NumeroDocumento + ":" + Var.EmissaoSolicitada.toString();
        });
    }
    ~CteLista() override { janelas::Reinicia(); }

    static QStringList Numeros(const frmCTE& w)
    {
        QStringList out;
        for (int r = 0; r < w.DBGrid1->rowCount(); ++r)
            out << w.DBGrid1->valor(r, "serie").toString() + "/" + w.DBGrid1->valor(r, "ctenr").toString();
        return out;
    }
    static QString Atual(const frmCTE& w)
    {
        const int r = w.DBGrid1->currentRow();
        return w.DBGrid1->valor(r, "serie").toString() + "/" + w.DBGrid1->valor(r, "ctenr").toString();
    }

    CteInstall inst;
    DialogScript dialogs;
    QStringList entradas;
};

TEST_F(CteLista, ListaDoMaisNovoEColunas)
{
    inst.conhecimento("1", "5", "2024-03-01", "A", {}, "TRANSPORTES ALFA", "11222333000181", 1234.5);
    inst.conhecimento("1", "6", "2024-03-20", "P");
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_EQ(w.windowTitle(), "CT-e");
    EXPECT_EQ(w.GridCaption(), "CT-e");
    EXPECT_EQ(Numeros(w), (QStringList{"1/6", "1/5"}));
    EXPECT_EQ(w.SerieAtual, "1");
    EXPECT_EQ(Var.PastaAcbrCte, inst.monitor());
    EXPECT_EQ(w.DBGrid1->texto(1, "serie"), "001");
    EXPECT_EQ(w.DBGrid1->texto(1, "ctenr"), "0000000005");
    EXPECT_EQ(w.DBGrid1->texto(1, "dte"), "01/03/2024");
    EXPECT_EQ(w.DBGrid1->texto(1, "nmtoma"), "TRANSPORTES ALFA");
    EXPECT_EQ(w.DBGrid1->texto(1, "vrcte"), "R$ 1.234,50");
    EXPECT_TRUE(w.Command1->isEnabled());
    dialogs.expectMsg("Ainda não disponivel!");
    w.Command9->click();
    dialogs.verify();
}

TEST_F(CteLista, SemConfiguracaoNaoComecaCte)
{
    QFile::remove(inst.dados() + "CteSerie.txt");
    QFile::remove(inst.programa() + "RedeAcbrPDF.txt");
    dialogs.expectMsg("Serie do CTe não configurada!").expectMsg("Caminho do PDF Acbr não definido!");
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_TRUE(w.Command12->isEnabled());
    dialogs.verify();
}

TEST_F(CteLista, NovoCteTomaONumeroEAbreAEntrada)
{
    for (const char* n : {"1", "2", "3", "4", "5", "6", "7", "10"})
        inst.conhecimento("1", n, "2024-03-01", "A");
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    dialogs.expectMsg("Confirma novo CTe?", dlg::vbNo);
    w.Command1->click();
    EXPECT_EQ(inst.cte()->Scalar("select count(*) from cte").toInt(), 8);
    EXPECT_TRUE(entradas.isEmpty());

    dialogs.expectMsg("Confirma novo CTe?", dlg::vbYes);
    w.Command1->click();
    EXPECT_EQ(entradas, QStringList{"1/11:N"});
    // The row stays begun, dated today, and the list is on it.
    auto rs = inst.cte()->OpenRecordset("select * from cte where serie = '1' and ctenr = '11'");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["ok"].toString(), "P");
    EXPECT_EQ(rs["dte"].toString(), db::DateIso(clk::Date()));
    EXPECT_EQ(cte::EstadoDoConhecimento(*inst.cte(), "1", "11"), cte::Estado::Digitacao);
    EXPECT_EQ(Atual(w), "1/11");

    // "Editar" on a row of series 2 makes series 2 that of the next new CT-e.
    inst.conhecimento("2", "4", "2023-01-01", "P");
    w.Atualiza();
    w.DBGrid1->setCurrentCell(Numeros(w).indexOf("2/4"), 0);
    w.Command11->click();
    EXPECT_EQ(entradas.last(), "2/4:N");
    EXPECT_EQ(Atual(w), "2/4");
    dialogs.expectMsg("Confirma novo CTe?", dlg::vbYes);
    w.Command1->click();
    EXPECT_EQ(entradas.last(), "2/5:N");
    dialogs.verify();
}

TEST_F(CteLista, AutorizadoPeloXmlDoMesEImpressao)
{
    const QString chaveA = "35240311222333000181570010000000011110000011";
    const QString chaveC = "35240311222333000181570010000000021110000029";
    inst.conhecimento("1", "1", "2024-03-15", "P", chaveA);  // the letter plays no part
    inst.conhecimento("1", "2", "2024-03-10", "C", chaveC);
    inst.conhecimento("1", "3", "2024-03-05", "A", "35240311222333000181570010000000031110000037");
    const QString xmlA = inst.autorizado(QDate(2024, 3, 15), chaveA);
    const QString xmlC = inst.autorizado(QDate(2024, 3, 10), chaveC);
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    ASSERT_EQ(Atual(w), "1/1");
    EXPECT_EQ(w.XmlAutorizadoLinha, xmlA);
    EXPECT_TRUE(w.Command10->isEnabled());
    EXPECT_FALSE(w.Command11->isEnabled());
    w.DBGrid1->setCurrentCell(2, 0);  // no authorised copy
    EXPECT_FALSE(w.Command10->isEnabled());
    EXPECT_TRUE(w.Command11->isEnabled());

    StandInComandos monitor(inst.monitor(), inst.root() + "pdf/");
    w.DBGrid1->setCurrentCell(0, 0);
    w.Command10->click();
    w.DBGrid1->setCurrentCell(1, 0);
    EXPECT_EQ(w.XmlAutorizadoLinha, xmlC);
    w.Command10->click();
    EXPECT_EQ(text::ReadAllLines(inst.monitor() + "ent.txt"), QStringList{"CTE.IMPRIMIRDACTE(\"" + xmlC + "\",,1,,1,1)"});
    QFile::remove(inst.monitor() + "ent.txt");
    w.DBGrid1->setCurrentCell(0, 0);
    w.Command10->click();
    EXPECT_EQ(monitor.Processa(), 1);
    EXPECT_EQ(monitor.linhas(), QStringList{"CTE.IMPRIMIRDACTE(" + xmlA + ")"});
    EXPECT_EQ(monitor.impressos(), QStringList{xmlA});
    EXPECT_TRUE(dialogs.messages().empty());
}

// The list's buttons follow what the copy filed under the CT-e's name says, not its name: only this
// key's protocol authorising it (100, 150) opens printing, the events and the copies; an empty,
// cut, refused or another CT-e's copy leaves the CT-e as not authorised.
TEST_F(CteLista, BotoesSeguemOConteudoDaCopiaAutorizada)
{
    const QString chave = "35240311222333000181570010000000011110000011";
    const QString outra = "35240311222333000181570010000000021110000029";
    inst.conhecimento("1", "1", "2024-03-15", "C", chave);  // a cancelled CT-e is never marked again
    const QString xml = inst.autorizado(QDate(2024, 3, 15), chave);
    const QByteArray autorizada = standin::CteProcessado("<CTe></CTe>", chave, "100", "Autorizado", "135240000000001");
    const struct {
        const char* nome;
        QByteArray conteudo;
        bool autorizado;
    } casos[] = {
        {"vazia", QByteArray(), false},
        {"cortada", autorizada.left(autorizada.indexOf("<protCTe")), false},
        {"de outra chave", standin::CteProcessado("<CTe></CTe>", outra, "100", "Autorizado", "135240000000001"), false},
        {"recusada", standin::CteProcessado("<CTe></CTe>", chave, "539", "Rejeicao", "135240000000001"), false},
        {"denegada", standin::CteProcessado("<CTe></CTe>", chave, "110", "Denegado", "135240000000001"), false},
        {"autorizada", autorizada, true},
        {"fora do prazo", standin::CteProcessado("<CTe></CTe>", chave, "150", "Autorizado fora do prazo", "135240000000001"),
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(text::WriteFileAtomic(xml, c.conteudo));
        frmCTE w;
        ASSERT_TRUE(qtenv::showActive(&w));
        ASSERT_EQ(Atual(w), "1/1");
        for (QPushButton* b : {w.Command6, w.Command7, w.Command10})
            EXPECT_EQ(b->isEnabled(), c.autorizado) << b->text().toStdString();
        EXPECT_EQ(w.Command11->isEnabled(), !c.autorizado);
        w.Unload();
    }
    EXPECT_TRUE(dialogs.messages().empty());
}

// Authorised by the monitor's answer alone, no copy filed: the list records it, offers the
// cancellation and the letter (they need only the protocol, which the owner keeps once the
// monitor's answer is gone) and no editing, and leaves printing, the PDF and the e-mail to the
// copy the monitor files.
TEST_F(CteLista, AutorizadoSoPelaRespostaOfereceOsEventos)
{
    janelas::Registra("frmCTe_Cancela", [] {});
    janelas::Registra("frmCTE_CartaCorr", [] {});
    Var.PastaRetorno = inst.root() + "retorno/";
    QDir().mkpath(Var.PastaRetorno);
    const QString chave = "35240311222333000181570010000000011110000011";
    inst.conhecimento("1", "1", "2024-03-15", "P", chave);
    const QByteArray resposta =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
        "<tpAmb>" + Var.Ambiente.toLatin1() + "</tpAmb><cUF>35</cUF><verAplic>T</verAplic><cStat>100</cStat><xMotivo>Autorizado o "
        "uso do CT-e</xMotivo><protCTe versao=\"4.00\"><infProt><tpAmb>" + Var.Ambiente.toLatin1() + "</tpAmb><verAplic>T</verAplic>"
        "<chCTe>" + chave.toLatin1() + "</chCTe><dhRecbto>2024-03-15T10:00:00-03:00</dhRecbto><nProt>135240000000001</nProt>"
        "<cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe></retCTe>";
    ASSERT_TRUE(text::WriteFileAtomic(Var.PastaRetorno + chave + "-pro-rec.xml", resposta));
    for (const bool semResposta : {false, true}) {
        SCOPED_TRACE(semResposta ? "resposta do monitor removida" : "resposta do monitor");
        if (semResposta) {
            ASSERT_TRUE(QFile::remove(Var.PastaRetorno + chave + "-pro-rec.xml"));
        }
        frmCTE w;
        ASSERT_TRUE(qtenv::showActive(&w));
        ASSERT_EQ(Atual(w), "1/1");
        EXPECT_EQ(inst.cte()->Scalar("select ok from cte where ctenr = '1'").toString(), "A");
        EXPECT_TRUE(w.Command2->isEnabled());
        EXPECT_TRUE(w.Command3->isEnabled());
        for (QPushButton* b : {w.Command6, w.Command7, w.Command10, w.Command11})
            EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        EXPECT_EQ(cte::ProtocoloAutorizado(QDate(2024, 3, 15), chave), "135240000000001");
        w.Unload();
    }
    EXPECT_TRUE(dialogs.messages().empty());
}

// A cancellation handed over and still owed its answer greys "Cancelar CTe"; the status query
// that ends its wait gives the button back as soon as its window closes, the row read afresh.
TEST_F(CteLista, ConsultaSituacaoDevolveOsBotoesDaLinha)
{
    janelas::Registra("frmCTe_Cancela", [] {});
    janelas::Registra("frmCTE_CartaCorr", [] {});
    const QString chave = "35240311222333000181570010000000011110000011";
    // Keyed, then authorised as the monitor files it: the owner records it on its next read.
    inst.conhecimento("1", "1", "2024-03-15", "P", chave);
    inst.autorizado(QDate(2024, 3, 15), chave);
    // Handed over as the cancellation window hands it, the monitor taking it.
    ASSERT_TRUE(cte::EntregaSePermitida("1", "1", cte::Acao::Cancelar,
                                        transporte::EntregaDe(chave, transporte::kPedidoCancelamento),
                                        [] { return true; })
                    .permitida);
    // The status query as it ends the wait of an event the authority does not hold.
    janelas::Registra("frmCTE_ConsultaSIT", [&] {
        transporte::EncerraEntregas(*cte::BancoCte(), chave, transporte::kPedidoCancelamento,
                                    QString::fromUtf8("SEFAZ: evento não consta"));
    });
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    ASSERT_EQ(Atual(w), "1/1");
    EXPECT_FALSE(w.Command2->isEnabled());
    w.Command4->click();
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_TRUE(w.Command3->isEnabled());
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(CteLista, Filtros)
{
    inst.conhecimento("1", "1", "2024-01-31", "A", {}, "ALFA", "11222333000181");
    inst.conhecimento("1", "2", "2024-02-01", "C", {}, "BETA", "24681357000140");
    inst.conhecimento("1", "3", "2024-02-29", "P", {}, "ALFA", "11222333000181");
    inst.conhecimento("1", "4", "2024-03-01", "P");
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    const QStringList todos{"1/4", "1/3", "1/2", "1/1"};

    // Answers that are no option are asked again.
    dialogs.queueInput("6").queueInput(" 1").queueInput("").queueInput("1").queueInput("3");
    w.Command12->click();
    EXPECT_EQ(dialogs.inputs().size(), 5u);
    EXPECT_EQ(dialogs.inputs().front().title, "FILTRO");
    EXPECT_TRUE(dialogs.inputs().front().prompt.contains("\r\n5 - SOMENTE CTe PENDENTES"));
    EXPECT_EQ(Numeros(w), QStringList{"1/3"});
    EXPECT_EQ(w.GridCaption(), "LISTANDO O CTe No: 3");

    // Period: an invalid date is asked again; both days are included.
    dialogs.queueInput("0").queueInput("31/02/2024").queueInput("01/02/2024").queueInput("29/02/2024");
    w.Command12->click();
    EXPECT_EQ(Numeros(w), (QStringList{"1/2", "1/3"}));
    EXPECT_EQ(w.GridCaption(), "LISTANDO O PERÍODO: 01/02/2024 29/02/2024");
    EXPECT_EQ(dialogs.inputs()[6].defaultText,
              QString("01/%1/%2").arg(clk::Date().month()).arg(clk::Date().year()));

    // A cancelled period question leaves the list as it was.
    dialogs.queueInput("0").queueInputCancel();
    w.Command12->click();
    EXPECT_EQ(Numeros(w), (QStringList{"1/2", "1/3"}));

    // Tomador: the picker's document, masked, finds the rows holding its digits.
    janelas::Registra("frmbuscacli", [] {
        Var.RetornoBusca = "12";
        Var.RetornoBusca2 = "11.222.333/0001-81";
    });
    dialogs.queueInput("2");
    w.Command12->click();
    EXPECT_EQ(Numeros(w), (QStringList{"1/1", "1/3"}));
    EXPECT_EQ(w.GridCaption(), "LISTANDO CTe DO TOMADOR: 11.222.333/0001-81");
    // Closed without a choice: unchanged.
    janelas::Registra("frmbuscacli", [] {});
    dialogs.queueInput("2");
    w.Command12->click();
    EXPECT_EQ(Numeros(w), (QStringList{"1/1", "1/3"}));

    for (const auto& [opcao, numeros, titulo] :
         {std::tuple{"3", QStringList{"1/1"}, "SOMENTE CTe AUTORIZADOS"},
          std::tuple{"4", QStringList{"1/2"}, "SOMENTE CTe CANCELADOS"},
          std::tuple{"5", QStringList{"1/3", "1/4"}, "SOMENTE CTe PENDENTES"}}) {
        dialogs.queueInput(opcao);
        w.Command12->click();
        EXPECT_EQ(Numeros(w), numeros) << opcao;
        EXPECT_EQ(w.GridCaption(), titulo);
    }
    // Cancel on the option question: every row, newest first, the plain caption.
    dialogs.queueInputCancel();
    w.Command12->click();
    EXPECT_EQ(Numeros(w), todos);
    EXPECT_EQ(w.GridCaption(), "CT-e");
    dialogs.verify();
}

TEST_F(CteLista, MenusDaListaAbremParametrosETabela)
{
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    dialogs.onModal<frmCTE_Parametros>([](frmCTE_Parametros& p) {
        EXPECT_EQ(p.txtSerie->text(), "1");
        return 0;
    });
    dialogs.onModal<frmTabelaICM>([](frmTabelaICM& t) {
        EXPECT_EQ(t.windowTitle(), "Aliquotas de ICMS");
        return 0;
    });
    w.ctepar->trigger();
    w.tabIcm->trigger();
    EXPECT_EQ(dialogs.modals(), (std::vector<QString>{"frmCTE_Parametros", "frmTabelaICM"}));
}

TEST(CteListaMenu, MenuCteAbreALista)
{
    CteInstall inst;
    janelas::Reinicia();
    inst.escreveDados("ProcCte.txt", {"0", "1"});
    ASSERT_TRUE(usuarios::CriaUsuario(*inst.banco(), "ana", "segredo1", true));
    inst.escreveDados("UpIBPT.txt", {clk::Date().toString("dd/MM/yyyy")});
    inst.escreveDados("envxmldtb.txt", {"S|" + clk::Date().toString("MMyyyy")});
    inst.conhecimento("1", "9", "2024-03-01", "P");
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
    frmprincipal w;
    IniciaPrincipal(w);
    ASSERT_TRUE(w.inicializado());
    ASSERT_NE(w.item("mnucte"), nullptr);
    EXPECT_TRUE(w.item("mnucte")->isEnabled());
    QStringList lista;
    s.onModal<frmCTE>([&lista](frmCTE& l) {
        for (int r = 0; r < l.DBGrid1->rowCount(); ++r)
            lista << l.DBGrid1->valor(r, "ctenr").toString();
        return 0;
    });
    w.clicaItem("mnucte");
    EXPECT_EQ(lista, QStringList{"9"});
    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
}

TEST(CteParametrosJanela, ValidaConfirmaEGrava)
{
    CteInstall inst;
    DialogScript dialogs;
    inst.escreveDados("CteSerie.txt", {"9", "001"});
    frmCTE_Parametros w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_EQ(w.windowTitle(), "CT-e - Parametros");
    EXPECT_EQ(w.txtSerie->text(), "1");
    EXPECT_EQ(w.txtRedeAcbr->text(), inst.monitor());

    // Letters, an empty series or a folder of blanks: the same message, nothing written.
    for (const auto& [serie, pasta] : {std::pair{"AB", "/m/"}, std::pair{"", "/m/"}, std::pair{"2", "   "}}) {
        w.txtSerie->setText(serie);
        w.txtRedeAcbr->setText(pasta);
        dialogs.expectMsg("--- ERRO ---");
        w.Command2->click();
    }
    EXPECT_EQ(text::ReadAllLines(inst.dados() + "CteSerie.txt"), (QStringList{"9", "001"}));

    // Pesquisar: the folder of the chosen file; closed without a choice empties the box.
    dialogs.queueFile("/srv/acbr cte/ent.txt");
    w.Command1->click();
    EXPECT_EQ(w.txtRedeAcbr->text(), "/srv/acbr cte/");
    EXPECT_EQ(dialogs.paths().back().title, "Caminho do Acbr para Geração do PDF");
    dialogs.queueFile("");
    w.Command1->click();
    EXPECT_EQ(w.txtRedeAcbr->text(), "");
    dialogs.queueFile(inst.monitor() + "ent.txt");
    w.Command1->click();

    w.txtSerie->setText("002");
    dialogs.expectMsg("Confirma?", dlg::vbNo);
    w.Command2->click();
    EXPECT_TRUE(w.isVisible());
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    w.Command2->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(text::ReadAllLines(inst.dados() + "CteSerie.txt"), QStringList{"002"});
    EXPECT_EQ(text::ReadAllLines(inst.programa() + "RedeAcbrPDF.txt"), QStringList{inst.monitor()});
    EXPECT_EQ(cte::SerieConfigurada(), QString("2"));
    dialogs.verify();
}

TEST(CteTabelaIcmJanela, SalvaConsultaEExclui)
{
    CteInstall inst;
    DialogScript dialogs;
    frmTabelaICM w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_EQ(w.cboOrig->count(), 27);
    EXPECT_EQ(w.cboOrig->itemText(0), "AC");
    EXPECT_EQ(w.cboOrig->currentIndex(), -1);
    EXPECT_FALSE(w.Command2->isEnabled());
    EXPECT_EQ(w.List1->count(), 4);
    auto escolhe = [](QComboBox* c, const QString& uf) { c->setCurrentIndex(c->findText(uf)); };

    // Incomplete: nothing stored.
    w.txtICM->setText("12");
    dialogs.expectMsg("--- ERRO --- Dados incompletos!");
    w.Command1->click();
    escolhe(w.cboOrig, "SP");
    escolhe(w.cboDest, "MG");
    w.txtICM->setText("doze");
    dialogs.expectMsg("--- ERRO --- Dados incompletos!");
    w.Command1->click();
    EXPECT_EQ(inst.cte()->Scalar("select count(*) from TAbIcm").toInt(), 0);

    // A decimal comma is four and a half; saving the pair again changes its rate.
    w.txtICM->setText("4,5");
    w.Command1->click();
    EXPECT_EQ(cte::Aliquota(*inst.cte(), "SP", "MG"), 4.5);
    w.txtICM->setText("7");
    w.Command1->click();
    EXPECT_EQ(inst.cte()->Scalar("select count(*) from TAbIcm").toInt(), 1);
    EXPECT_EQ(cte::Aliquota(*inst.cte(), "SP", "MG"), 7.0);
    // The fill after the first save opened with the empty block; this one starts on SP, the
    // origin the first one ended with.
    ASSERT_EQ(w.List1->count(), 4);
    EXPECT_EQ(w.List1->item(0)->text(), "SP ");
    EXPECT_EQ(w.List1->item(2)->text(), "7  ");

    // Looking a pair up: found shows its rate, missing empties the box.
    escolhe(w.cboDest, "PA");
    w.cboDest_Click();
    EXPECT_EQ(w.txtICM->text(), "");
    EXPECT_FALSE(w.Command2->isEnabled());
    escolhe(w.cboDest, "MG");
    w.cboDest_Click();
    EXPECT_EQ(w.txtICM->text(), "7");
    EXPECT_TRUE(w.Command2->isEnabled());
    // Changing only the origin keeps the last pair for "Excluir"; No deletes nothing.
    escolhe(w.cboOrig, "RJ");
    dialogs.expectMsg("Confirma?", dlg::vbNo);
    w.Command2->click();
    EXPECT_FALSE(w.Command2->isEnabled());
    EXPECT_EQ(inst.cte()->Scalar("select count(*) from TAbIcm").toInt(), 1);
    escolhe(w.cboOrig, "SP");
    w.cboDest_Click();
    escolhe(w.cboOrig, "RJ");
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    w.Command2->click();
    EXPECT_EQ(inst.cte()->Scalar("select count(*) from TAbIcm").toInt(), 0);
    EXPECT_EQ(w.txtICM->text(), "7");

    // The same state as origin and destination is a pair like any other.
    escolhe(w.cboDest, "RJ");
    w.Command1->click();
    EXPECT_EQ(cte::Aliquota(*inst.cte(), "RJ", "RJ"), 7.0);
    dialogs.verify();
}
