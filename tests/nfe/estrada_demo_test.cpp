// The demo's roads, checked on every run: a demo prepared as --preparar-demo prepares it, the
// settings loaded as at start-up, both monitor stand-ins running as run.sh starts them, and
// each road walked as a new user walks it, touching no file by hand: the first NF-e keyed with
// the README's keys until the authorised XML and the DANFE PDF are there, the month's
// EFD-Contribuições file of that invoice, a manifest carrying it transmitted, printed and
// closed, and a CT-e keyed and saved.
#include "danfe_apoio.h"
#include "estrada_apoio.h"

#include "fiscalfiles/frmspedpis.h"
#include "nfe/monitor_pastas.h"
#include "output/monitor_acbr.h"
#include "platform/process.h"
#include "platform/vb.h"
#include "registers/demonstracao.h"
#include "registers/frmbuscaproduto.h"
#include "shell/settings.h"
#include "standin_comandos.h"
#include "standin_uninfe_demo.h"
#include "support/demo_iniciada.h"
#include "support/qt_env.h"
#include "support/xsd_check.h"
#include "transport/conhecimento.h"
#include "transport/cte_entrada.h"
#include "transport/frmCTE.h"
#include "transport/frmCTe_EMSS.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/frmMDF_Encerra.h"
#include "transport/frmMDF_XML.h"
#include "transport/mdfe_xml.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace emissao {

class EstradaDemo : public testing::Test {
protected:
    void SetUp() override
    {
        IniciaDemo(pasta.path(), demo);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Var.Ambiente, "2");
        ASSERT_EQ(Var.FormaEmissao, "0");  // F1 opens the invoice window
        // The two stand-ins run.sh starts beside the program.
        const auto pastas = standin::PastasUniNfe::DeCaminhoNfe(Var.PastaPrograma + "caminhonfe.txt");
        ASSERT_TRUE(pastas.has_value());
        uninfe = std::make_unique<standin::StandInUniNfe>(*pastas);
        standin::AtendeComoNaDemo(*uninfe);
        uninfe->Inicia();
        comandos = std::make_unique<StandInComandos>(acbr::Pasta(), acbr::PastaPdf());
        comandos->start(5);
        // The system's own print and e-mail actions of the emission monitor.
        janelas::Reinicia();
    }
    void TearDown() override
    {
        comandos.reset();
        uninfe.reset();
        janelas::Reinicia();
        Var = Variaveis{};
    }

    // The first NF-e, keyed with the README's keys; its access key.
    QString EmiteNotaComoOReadme();

    QTemporaryDir pasta;
    instalacao::Resultado demo;
    // The monitors' waits run at their own pace: a print waiting on the command-file monitor
    // must return before the test's own wait for it can end.
    clk::TestClock relogio{QDateTime(QDate(2026, 6, 1), QTime(9, 30, 0))};
    proc::Recorder programas;  // the PDF is opened with the desktop's viewer: recorded here
    std::unique_ptr<standin::StandInUniNfe> uninfe;
    std::unique_ptr<StandInComandos> comandos;
    DialogScript dialogs;
    QString pedido;  // the request the monitor took
    QTemporaryDir guarda;
};

// Each key goes to the field of the window that has the focus, as the keyboard sends it.
static void Tecla(QWidget& janela, int tecla, const QString& texto = {})
{
    QWidget* foco = janela.focusWidget() ? janela.focusWidget() : &janela;
    qtenv::keyClick(foco, tecla, Qt::NoModifier, texto);
    QApplication::processEvents();
}

static void Digita(QWidget* campo, const QString& texto)
{
    // The clerk's window is the active one again once a picker it opened has closed.
    qtenv::showActive(campo->window());
    campo->setFocus(Qt::MouseFocusReason);  // the clerk clicks into the field
    QApplication::processEvents();
    qtenv::keyClicks(campo, texto);
}

QString EstradaDemo::EmiteNotaComoOReadme()
{
    frmsaida w;
    [&] { ASSERT_TRUE(qtenv::showActive(&w)); }();
    Var.LayoutNota = settings::LastLine(Var.PastaDados, "nf.ini").value_or(QString()).left(2);

    // 1. F11 "NOVA NOTA FISCAL", series 001, "Iniciar".
    Tecla(w, Qt::Key_F11);
    EXPECT_TRUE(w.Frame1->isVisible());
    EXPECT_EQ(w.Combo1->currentText().left(3), "001");
    w.Command11->click();
    QApplication::processEvents();
    EXPECT_EQ(w.txtnfnr->text(), "1");
    const QString chave = w.txtchave->text();
    EXPECT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(6, 14), demonstracao::CnpjEmpresa);
    // The focus stays in the number, and what is typed there does not change it.
    EXPECT_EQ(w.focusWidget(), w.txtnfnr);
    Tecla(w, Qt::Key_1, "1");
    EXPECT_EQ(w.txtnfnr->text(), "1");
    EXPECT_EQ(w.txtchave->text(), chave);

    // 2. Tab leaves "Número" and opens "Destinatário"; "Código" 1; F3 "SALVAR".
    Tecla(w, Qt::Key_Tab);
    EXPECT_TRUE(w.SSTab1->isTabEnabled(0));
    EXPECT_TRUE(w.txtCdCli->isEnabled());
    Digita(w.txtCdCli, "1");
    EXPECT_EQ(w.txtNmCli->text(), "CLIENTE DEMONSTRACAO LTDA");
    Tecla(w, Qt::Key_F3);
    EXPECT_TRUE(w.SSTab1->isTabEnabled(1));

    // 3. "Produtos": F10 picks the screw (double click); "CFOP" 5102, "Quantidade" 10; "SALVAR".
    w.SSTab1->setCurrentIndex(1);
    dialogs.onModal<frmbuscaproduto>([](frmbuscaproduto& p) {
        for (int i = 0; i < p.DBGrid1->rowCount(); ++i)
            if (p.DBGrid1->valor(i, "cdbarra").toString() == demonstracao::ProdutoParafuso)
                p.DBGrid1->setCurrentCell(i, 0);
        p.DBGrid1_DblClick();
        return 0;
    });
    Tecla(w, Qt::Key_F10);
    EXPECT_EQ(w.txtCdPro->text(), demonstracao::ProdutoParafuso);
    w.txtcfop->clear();
    Digita(w.txtcfop, "5102");
    w.txtQtde->clear();
    Digita(w.txtQtde, "10");
    Tecla(w, Qt::Key_Tab);
    EXPECT_EQ(w.txtvrt->text(), vb::Format(QVariant(8.0), "Currency"));
    w.Command1->click();
    auto banco = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    EXPECT_EQ(banco->Scalar("select count(*) from nf_corpo where nfnr = '1'").toInt(), 1);

    // 4. "Transportador/Imp": "Frete por Conta" 9 - Sem Frete; "SALVAR DADOS", which goes on
    // to "NF Referênciada".
    w.SSTab1->setCurrentIndex(3);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
    w.Command5->click();
    EXPECT_EQ(w.SSTab1->tabText(w.SSTab1->currentIndex()), QString::fromUtf8("NF Referênciada"));
    EXPECT_TRUE(w.Command6->isEnabled());

    // 5. "Encerrramento": "Forma de Pagamento" starts empty, Down twice gives 001|0 (cash);
    // "Meio de Pagamento" 01-Dinheiro; "SALVAR MEIO PAGTO".
    w.SSTab1->setCurrentIndex(5);
    EXPECT_EQ(w.txtfp->currentIndex(), -1);
    qtenv::showActive(&w);
    w.txtfp->setFocus(Qt::MouseFocusReason);
    Tecla(w, Qt::Key_Down);
    EXPECT_EQ(w.txtfp->currentText(), "000|X;Outros");
    Tecla(w, Qt::Key_Down);
    EXPECT_EQ(w.txtfp->currentText(), "001|0");
    w.cboMeioPagto->setCurrentIndex(0);
    EXPECT_TRUE(w.cboMeioPagto->currentText().startsWith("01")) << w.cboMeioPagto->currentText().toStdString();
    w.Command7->click();

    // "SALVAR NOTA FISCAL": mode 1, followed to the authorisation; then no e-mail.
    pedido = SalvaEEmite(w, dialogs, chave, guarda.path(), [](frmnfe&) { return Var.EmitirNfe == "N"; });
    EXPECT_EQ(banco->Scalar("select ok || processada || st from nf_dados where nfnr = '1'").toString(), "SS100");
    return chave;
}

TEST_F(EstradaDemo, NfeComAsTeclasDoReadmeAteOXmlAutorizadoEOPdfDoDanfe)
{
    const QString chave = EmiteNotaComoOReadme();
    ASSERT_EQ(chave.size(), 44);
    auto banco = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    EXPECT_EQ(banco->Scalar("select ok from nf_controle where nfnr = '1'").toString(), "S");
    // The authorised archive, the DANFE beside it and its copy in the demo's PDF folder.
    const QString autorizado = nfe::ArquivoAutorizado("062026", chave);
    ASSERT_TRUE(fs::FileExists(autorizado));
    const QByteArray xml = lerArquivo(autorizado);
    EXPECT_TRUE(xml.contains("<cStat>100</cStat>"));
    EXPECT_TRUE(xml.contains("<vProd>8.00</vProd>"));
    EXPECT_TRUE(xml.contains("<vNF>8.00</vNF>"));
    const QString pdf = fs::Resolve(Var.PastaAutorizados + "062026/" + chave + "-nfe.pdf");
    EXPECT_TRUE(lerArquivo(pdf).startsWith("%PDF"));
    const QString copia = Var.PastaDados + demonstracao::PastaPdfNfe + "NF_1_CLIENTE DEMONSTRACAO LTDA.pdf";
    EXPECT_TRUE(lerArquivo(copia).startsWith("%PDF")) << copia.toStdString();
    ASSERT_EQ(comandos->linhas().size(), 1) << comandos->linhas().join("\n").toStdString();
    EXPECT_TRUE(comandos->linhas().first().startsWith("nfe.imprimirdanfepdf(")) << comandos->linhas().first().toStdString();
    ASSERT_EQ(programas.calls().size(), 1u);
    EXPECT_EQ(programas.calls().front().kind, proc::Recorder::Call::OpenDocument);
    EXPECT_EQ(fs::Resolve(programas.calls().front().program), pdf);

    // The request the monitor took validates against the authority's schema.
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
}

// The month's EFD-Contribuições file of the demo's invoice: the period typed digit by digit,
// the lists chosen, and the file written with the invoice, its product and its unit.
TEST_F(EstradaDemo, EfdContribuicoesDoMesDaNota)
{
    ASSERT_EQ(EmiteNotaComoOReadme().size(), 44);
    frmspedpis w;
    ASSERT_TRUE(qtenv::showActive(&w));
    for (QDateEdit* d : {w.txtdti, w.txtdtf}) {
        d->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        qtenv::keyClicks(d, d == w.txtdti ? "01062026" : "30062026");
    }
    EXPECT_EQ(w.txtdti->date(), QDate(2026, 6, 1));
    EXPECT_EQ(w.txtdtf->date(), QDate(2026, 6, 30));
    auto escolhe = [](QComboBox* c, const QString& texto) {
        c->setCurrentIndex(c->findText(texto));
        ASSERT_GE(c->currentIndex(), 0) << texto.toStdString();
        emit c->activated(c->currentIndex());
    };
    EXPECT_EQ(w.txtVersao->currentText(), "006");  // the version in force for the period, chosen by the system
    escolhe(w.txtfinalidade, "0 - Original");
    escolhe(w.txtatividade, QString::fromUtf8("2 - Atividade de Comércio"));
    escolhe(w.txtnat, "00 - P.Juridica Geral");
    escolhe(w.txtptrib, "2 - Cumulativa");
    escolhe(w.txtpcontr, "1 - Aliquota Basica");
    escolhe(w.txtfapurar, "2 - Por Registro Individualizado");
    dialogs.expectMsg(QString::fromUtf8("Concluído!"));
    w.Command1->click();
    dialogs.verify();
    const QString arquivo = Var.PastaDados + "sped/" + demonstracao::CnpjEmpresa + "_062026.txt";
    const QStringList linhas = text::ReadAllLines(arquivo).value_or(QStringList());
    ASSERT_FALSE(linhas.isEmpty()) << arquivo.toStdString();
    EXPECT_TRUE(linhas.contains("|0190|UN|UNIDADE|"));
    EXPECT_EQ(linhas.filter(QRegularExpression("^\\|C100\\|")).size(), 1);
    EXPECT_EQ(linhas.filter(QRegularExpression("^\\|0200\\|" + demonstracao::ProdutoParafuso + "\\|")).size(), 1);
    EXPECT_EQ(linhas.last(), QString("|9999|%1|").arg(linhas.size()));
}

// The CT-e from the main menu's list window: a new one in the demo's series, the parties found
// by their documents among the customers, saved with the rate between its states, its services and taxes saved.
TEST_F(EstradaDemo, CteDaListaAoConhecimentoGravado)
{
    ASSERT_TRUE(Var.CteHabilitado);
    frmCTE lista;
    ASSERT_TRUE(qtenv::showActive(&lista));
    EXPECT_TRUE(dialogs.messages().empty());  // neither the series nor the monitor missing
    ASSERT_TRUE(lista.Command1->isEnabled());
    QString numero;
    dialogs.onModal<frmCTe_EMSS>([&](frmCTe_EMSS& w) {
        numero = w.txtCtenr->text();
        EXPECT_EQ(w.txtSerie->text(), "1");
        auto escolhe = [](QComboBox* c, int i) {
            c->setCurrentIndex(i);
            emit c->activated(i);
        };
        escolhe(w.txtfpagto, 0);
        w.txtcfop->setText("5353");
        w.txtNatOp->setText("PRESTACAO DE SERVICO");
        escolhe(w.cboFinEms, 0);
        for (QLineEdit* c : {w.txtNmCidEms, w.txtNmCidIni, w.txtNmCidFim})
            c->setText(cte::NomeLocal("50308", QString::fromUtf8("São Paulo")));
        for (QLineEdit* c : {w.txtUFCidEMS, w.txtUFCidINI, w.txtUfCidFim})
            c->setText(cte::UfLocal("SP", "35"));
        // The demo's customer sends and receives.
        Digita(w.txtcpfr, "13.579.246/0001-01");
        EXPECT_EQ(w.txtnmrem->text(), "CLIENTE DEMONSTRACAO LTDA");
        Digita(w.txtcfpd, "13.579.246/0001-01");
        EXPECT_EQ(w.txtnmdest->text(), "CLIENTE DEMONSTRACAO LTDA");
        escolhe(w.cboReceb, 0);
        w.Command6->click();  // F7 Salvar: the rate from SP to SP is there
        EXPECT_EQ(w.SSTab1->currentIndex(), 1);
        EXPECT_EQ(w.txtcst->text(), "00");
        EXPECT_EQ(w.txticms->text(), "18");
        w.txtDsFrete->setText("FRETE PESO");
        Digita(w.txtVR, "100");
        w.Command7->click();
        w.txtVrOut->setText("0");
        w.Command8->click();  // F8 Salvar
        return 0;
    });
    dialogs.expectMsg("Confirma novo CTe?", dlg::vbYes);
    lista.Command1->click();
    ASSERT_EQ(numero, "1");
    const auto r = cte::LeCte(*cte::BancoCte(), "1", "1");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((*r)["cpfrem"].toString(), demonstracao::CnpjCliente);
    EXPECT_EQ((*r)["cst"].toString(), "00");
    EXPECT_DOUBLE_EQ((*r)["icms"].toDouble(), 18);
    EXPECT_EQ((*r)["chave"].toString().size(), 44);
}

// The manifest of the demo's invoice: keyed, transmitted to the monitor's stand-in, its copy
// made by the command-file monitor, then closed with the protocol read from the authorised copy.
TEST_F(EstradaDemo, MdfeDaNotaTransmitidoImpressoEEncerrado)
{
    ASSERT_EQ(EmiteNotaComoOReadme().size(), 44);
    programas.clear();
    comandos->Limpa();
    auto escolhe = [](QComboBox* c, const QString& inicio) {
        const int i = c->findText(inicio, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << inicio.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    };
    Var.NovoManifesto = "S";
    dialogs.queueInput("1");  // the series
    auto w = std::make_unique<frmMDF_EMSS>();
    ASSERT_TRUE(qtenv::showActive(w.get()));
    EXPECT_EQ(w->txtCtenr->text(), "1");
    // The documents' "Incluir" is ready at once.
    ASSERT_TRUE(w->Command6->isEnabled());
    Digita(w->txtSerCte, "1");
    Digita(w->txtNRcte, "1");
    dialogs.queueInput("0,3");  // the cargo's weight
    w->Command6->click();
    EXPECT_EQ(w->DBGrid2->rowCount(), 1);

    Digita(w->txtcpfMot, "123.456.789-09");
    w->txtNmMot->setText(QString::fromUtf8("José Conceição"));
    w->Command5->click();
    w->txtPlaca->setText("ABC1D23");
    w->txtUFPlaca->setText("SP");
    Digita(w->txtara, "8500");
    escolhe(w->txtpcarr, "02");
    escolhe(w->txtprod, "03");
    Digita(w->txtrntrc, "12345678");
    escolhe(w->cboCBVeic, "07");
    escolhe(w->cboTpCarga, "05");
    Digita(w->txtDsPro, "parafusos");
    Digita(w->txtCEPCarreg, "01001000");
    Digita(w->txtCEPDesc, "01002000");
    w->Command1->click();
    ASSERT_TRUE(w->Command4->isEnabled());
    const QString chave = w->txtchave->text();
    ASSERT_EQ(chave.size(), 44);

    bool autorizada = false;
    dialogs.onModal<frmMDF_XML>([&](frmMDF_XML& x) {
        autorizada = esperaAte([&] { return x.Command2->isEnabled(); });
        x.Command1->click();
        return 0;
    });
    w->Command4->click();
    EXPECT_TRUE(autorizada);
    // The DAMDFE made as a PDF by the command-file monitor and opened; no DANFE printer started.
    const QString pdf = fs::Resolve(acbr::PastaPdf() + chave + "-mdfe.pdf");
    EXPECT_TRUE(lerArquivo(pdf).startsWith("%PDF")) << pdf.toStdString();
    ASSERT_FALSE(programas.calls().empty());
    for (const auto& c : programas.calls())
        EXPECT_EQ(c.kind, proc::Recorder::Call::OpenDocument) << c.program.toStdString();
    w.reset();

    // The closing, its protocol already there.
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "1";
    frmMDF_Encerra e;
    ASSERT_TRUE(e.Load());
    EXPECT_EQ(e.txtnProt->text().size(), 15);
    EXPECT_EQ(e.txtnProt->text(), mdfe::ProtocoloAutorizado(clk::Date(), chave));
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    e.Command1_Click();
    e.Command3_Click();
    auto banco = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    EXPECT_EQ(banco->Scalar("select openc from mdf where serie = '1' and mdfnr = '1'").toString(), "S");
}

}  // namespace emissao
