// The demo's roads, checked on every run: a demo prepared as --preparar-demo prepares it, the
// settings loaded as at start-up, both monitor stand-ins running as run.sh starts them, and
// each road walked with the README's keys as a new user walks it, touching no file by hand but
// the supplier's XML he receives: the first NF-e until the authorised XML and the DANFE PDF are
// there, the month's EFD-Contribuições file of that invoice, a purchase captured from a
// supplier's NF-e, a manifest carrying the invoice transmitted, printed and closed, and a CT-e
// carrying it issued. (The backup road is in the backup program's tests.)
#include "danfe_apoio.h"
#include "estrada_apoio.h"

#include "fiscalfiles/frmGNRE.h"
#include "fiscalfiles/frmspedpis.h"
#include "nfe/monitor_pastas.h"
#include "purchases/frmEntradaCapXML.h"
#include "purchases/entrada_nota.h"
#include "purchases/frmentrada.h"
#include "registers/frmcadfornecedor.h"
#include "registers/frmcadproduto.h"
#include "shell/frmprincipal.h"
#include "support/inicio_programa.h"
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
#include "testpaths.h"
#include "transport/conhecimento.h"
#include "transport/cte_entrada.h"
#include "registers/frmtabibge.h"
#include "orders/frmimportapedido.h"
#include "shell/chavesuporte.h"
#include "transport/cte_xml.h"
#include "transport/frmCTE.h"
#include "transport/frmCTE_GeraXML.h"
#include "transport/frmCTe_EMSS.h"
#include "transport/frmMDF_EMS.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/frmMDF_Encerra.h"
#include "transport/frmMDF_XML.h"
#include "transport/mdfe_eventos.h"
#include "transport/mdfe_xml.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QAction>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <map>
#include <tuple>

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
static void TeclaNaJanela(QWidget& janela, int tecla, const QString& texto = {})
{
    QWidget* foco = janela.focusWidget() ? janela.focusWidget() : &janela;
    qtenv::keyClick(foco, tecla, Qt::NoModifier, texto);
    QApplication::processEvents();
}

static void DigitaNoCampo(QWidget* campo, const QString& texto)
{
    // The clerk's window is the active one again once a picker it opened has closed.
    qtenv::showActive(campo->window());
    // The clerk clicks into the field, which he sees (on the tab shown) and may change.
    EXPECT_TRUE(campo->isVisible() && campo->isEnabled()) << campo->objectName().toStdString();
    campo->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    qtenv::keyClicks(campo, texto);
}

// The product picker the next F3/F10 opens: the row of that product code, double clicked.
static void EscolheNoSeletor(DialogScript& dialogs, const QString& codigo)
{
    dialogs.onModal<frmbuscaproduto>([codigo](frmbuscaproduto& p) {
        for (int i = 0; i < p.DBGrid1->rowCount(); ++i)
            if (p.DBGrid1->valor(i, "cdbarra").toString() == codigo)
                p.DBGrid1->setCurrentCell(i, 0);
        p.DBGrid1_DblClick();
        return 0;
    });
}

QString EstradaDemo::EmiteNotaComoOReadme()
{
    frmsaida w;
    [&] { ASSERT_TRUE(qtenv::showActive(&w)); }();
    Var.LayoutNota = settings::LastLine(Var.PastaDados, "nf.ini").value_or(QString()).left(2);

    // 1. F11 "NOVA NOTA FISCAL", series 001, "Iniciar".
    TeclaNaJanela(w, Qt::Key_F11);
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
    TeclaNaJanela(w, Qt::Key_1, "1");
    EXPECT_EQ(w.txtnfnr->text(), "1");
    EXPECT_EQ(w.txtchave->text(), chave);

    // 2. Tab leaves "Número" and opens "Destinatário"; "Código" 1; F3 "SALVAR".
    TeclaNaJanela(w, Qt::Key_Tab);
    EXPECT_TRUE(w.SSTab1->isTabEnabled(0));
    EXPECT_TRUE(w.txtCdCli->isEnabled());
    DigitaNoCampo(w.txtCdCli, "1");
    EXPECT_EQ(w.txtNmCli->text(), "CLIENTE DEMONSTRACAO LTDA");
    TeclaNaJanela(w, Qt::Key_F3);
    EXPECT_TRUE(w.SSTab1->isTabEnabled(1));

    // 3. "Produtos": F10 picks the screw (double click); "CFOP" 5102, "Quantidade" 10; "SALVAR".
    w.SSTab1->setCurrentIndex(1);
    EscolheNoSeletor(dialogs, demonstracao::ProdutoParafuso);
    TeclaNaJanela(w, Qt::Key_F10);
    EXPECT_EQ(w.txtCdPro->text(), demonstracao::ProdutoParafuso);
    w.txtcfop->clear();
    DigitaNoCampo(w.txtcfop, "5102");
    w.txtQtde->clear();
    DigitaNoCampo(w.txtQtde, "10");
    TeclaNaJanela(w, Qt::Key_Tab);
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
    TeclaNaJanela(w, Qt::Key_Down);
    EXPECT_EQ(w.txtfp->currentText(), "000|X;Outros");
    TeclaNaJanela(w, Qt::Key_Down);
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
    // Each box clicked, then clicked again on its year, and the whole date typed.
    for (QDateEdit* d : {w.txtdti, w.txtdtf}) {
        auto* texto = d->findChild<QLineEdit*>();
        ASSERT_NE(texto, nullptr);
        qtenv::clickOnScreen(texto);
        qtenv::clickOnScreen(texto, QPoint(texto->width() - 12, texto->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), d);
        qtenv::typeOnScreen(d, d == w.txtdti ? "01062026" : "30062026");
    }
    EXPECT_EQ(w.txtdti->date(), QDate(2026, 6, 1));
    EXPECT_EQ(w.txtdtf->date(), QDate(2026, 6, 30));
    EXPECT_EQ(w.txtVersao->currentText(), "006");  // the version in force for the period, chosen by the system
    // Each list chosen by typing its code.
    for (const auto& [lista, codigo, escolhido] : std::initializer_list<std::tuple<QComboBox*, QString, QString>>{
             {w.txtfinalidade, "0", "0 - Original"},
             {w.txtatividade, "2", QString::fromUtf8("2 - Atividade de Comércio")},
             {w.txtnat, "00", "00 - P.Juridica Geral"},
             {w.txtptrib, "2", "2 - Cumulativa"},
             {w.txtpcontr, "1", "1 - Aliquota Basica"},
             {w.txtfapurar, "2", "2 - Por Registro Individualizado"}}) {
        DigitaNoCampo(lista, codigo);
        EXPECT_EQ(lista->currentText(), escolhido);
    }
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

// A GNRE guide of the demo's first NF-e, as the README's road goes: the window opens with its
// batch folder and portal set and the customer's state rated, "Novo Lote", the invoice typed;
// a sale within SP carries no share of the destination's ICMS, so "Incluir" refuses it.
TEST_F(EstradaDemo, GuiaGnreDaNotaNumLote)
{
    ASSERT_EQ(EmiteNotaComoOReadme().size(), 44);
    auto banco = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    const QString serie = banco->Scalar("select serie from nf_dados where nfnr = '1'").toString();
    dialogs.onModal<frmGNRE>([&](frmGNRE& w) {
        EXPECT_TRUE(qtenv::showActive(&w));  // and no message at its opening
        w.Command3->click();
        const QString lote = w.txtIdLote->text();
        EXPECT_FALSE(lote.isEmpty());
        w.txtSerie->setFocus(Qt::MouseFocusReason);
        qtenv::keyClicks(w.txtSerie, serie);
        TeclaNaJanela(w, Qt::Key_Tab);
        qtenv::keyClicks(w.txtNF, "1");
        TeclaNaJanela(w, Qt::Key_Tab);
        EXPECT_EQ(w.txtNmCli->text(), "CLIENTE DEMONSTRACAO LTDA");
        EXPECT_EQ(w.txtAliq->text(), "18");
        EXPECT_EQ(w.txtVrGuia->text(), "0,00");  // the NF-e's vICMSUFDest, not 18 % of its R$ 8,00
        EXPECT_EQ(w.txtRef->text(), "062026");
        w.txtDTv->setDate(QDate(2026, 6, 10));
        dialogs.expectMsg("--- ERRO --- A NF-e não tem ICMS da UF de destino");
        w.Command1->click();
        EXPECT_EQ(w.DBGrid2->rowCount(), 0);
        w.close();
        return 0;
    });
    frmprincipal menu;
    menu.item("efdgnre")->trigger();
    dialogs.verify();
    EXPECT_EQ(banco->Scalar("select count(*) from gnre").toInt(), 0);
}

// The element elemento of an archived copy (the request the monitor took inside the answer it
// filed), written alone into pasta for the schema check; its path.
static QString Recorta(const QString& arquivo, const QString& elemento, const QString& pasta)
{
    const QString texto = QString::fromUtf8(lerArquivo(fs::Resolve(arquivo)));
    const qsizetype ini = texto.indexOf(QRegularExpression("<" + elemento + "[ >]"));
    const qsizetype fim = texto.indexOf("</" + elemento + ">");
    EXPECT_TRUE(ini >= 0 && fim > ini) << arquivo.toStdString();
    const QString destino = pasta + "/" + elemento + "-" + QFileInfo(arquivo).fileName();
    if (ini >= 0 && fim > ini) {
        EXPECT_TRUE(text::WriteFileAtomic(destino, texto.mid(ini, fim + elemento.size() + 3 - ini).toUtf8()));
    }
    return destino;
}

// A click (or a double click) on a cell of a grid, as the mouse sends it.
static void Clique(QTableWidget* grade, int linha, int coluna, bool duplo = false)
{
    grade->scrollToItem(grade->item(linha, coluna));
    const QPoint ponto = grade->visualItemRect(grade->item(linha, coluna)).center();
    QWidget* area = grade->viewport();
    const QPointF global = area->mapToGlobal(QPointF(ponto));
    std::vector<QEvent::Type> tipos = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (duplo)
        tipos.insert(tipos.end(), {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
    for (QEvent::Type tipo : tipos) {
        QMouseEvent e(tipo, QPointF(ponto), global, Qt::LeftButton,
                      tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    }
    QApplication::processEvents();
}

// The purchase of a supplier's NF-e: the file the clerk received saved into the data folder's
// xml-compras, the purchase entry opened from "Movimento", the supplier registered from it,
// the file picked in the capture's file dialog, the screw linked to the demo's product with F3,
// the screwdriver registered from its item (the product window naming the fields it misses),
// the items posted with their stock and the purchase closed.
TEST_F(EstradaDemo, CompraCapturadaDoXmlDoFornecedor)
{
    // The demo ships the supplier's document where the clerk saves such files, named as the
    // README's road names it, and it is a valid NF-e.
    const QString pastaCompras = Var.PastaDados + "xml-compras/";
    const QString arquivo = pastaCompras + "35260545987321000160550010000012341403020107-procNFe.xml";
    ASSERT_EQ(arquivo, pastaCompras + demonstracao::XmlCompraDemo);
    ASSERT_TRUE(fs::FileExists(arquivo));
    ASSERT_TRUE(xsdcheck::Valida({Recorta(arquivo, "NFe", guarda.path())}));
    auto banco = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    const double parafusos = banco->Scalar("select qtde from produtos where cdbarra = ?", {demonstracao::ProdutoParafuso}).toDouble();

    dialogs.onModal<frmentrada>([&](frmentrada& e) {
        EXPECT_TRUE(qtenv::showActive(&e));
        // "Cadastrar Fornecedor": the CNPJ typed as printed on the invoice, no lookup on the
        // internet, the fields marked * typed.
        dialogs.onModal<frmcadfornecedor>([&](frmcadfornecedor& f) {
            EXPECT_TRUE(qtenv::showActive(&f));
            DigitaNoCampo(f.txtcpf, "45.987.321/0001-60");
            TeclaNaJanela(f, Qt::Key_Tab);
            EXPECT_EQ(f.focusWidget(), f.txtNmCli);
            for (const auto& [campo, texto] : std::initializer_list<std::pair<QLineEdit*, QString>>{
                     {f.txtNmCli, "DISTRIBUIDORA DE FERRAGENS PAULISTA LTDA"}, {f.txtnmfant, "FERRAGENS PAULISTA"},
                     {f.txtrg, "459873218117"}, {f.txtRua, "RUA DOS ATACADISTAS"}, {f.txtNr, "850"},
                     {f.txtBairro, "BRAS"}, {f.txtCEP, "03010000"}, {f.txtCidade, "SAO PAULO"}, {f.txtUF, "SP"}})
                DigitaNoCampo(campo, texto);
            f.Command1->click();
            return 0;
        });
        e.Command4->click();
        dialogs.verify();

        // The header: the supplier chosen in its list, the invoice's number and series.
        qtenv::showActive(&e);
        e.txtcdfor->setFocus(Qt::MouseFocusReason);
        TeclaNaJanela(e, Qt::Key_Down);
        EXPECT_TRUE(e.txtcdfor->currentText().startsWith("DISTRIBUIDORA DE FERRAGENS PAULISTA LTDA"))
            << e.txtcdfor->currentText().toStdString();
        EXPECT_TRUE(e.lbldadosfor->text().startsWith("45.987.321/0001-60")) << e.lbldadosfor->text().toStdString();
        TeclaNaJanela(e, Qt::Key_Tab);
        EXPECT_EQ(e.focusWidget(), e.txtnfnr);
        qtenv::keyClicks(e.txtnfnr, "1234");
        TeclaNaJanela(e, Qt::Key_Tab);
        qtenv::keyClicks(e.txtSerie, "1");
        TeclaNaJanela(e, Qt::Key_Tab);

        // "Capturar XML NFe": the file dialog opens in xml-compras, where the file is picked.
        dialogs.queueFile(arquivo);
        dialogs.onModal<frmEntradaCapXML>([&](frmEntradaCapXML& c) {
            EXPECT_EQ(dialogs.paths().back().dir, fs::Folder(pastaCompras));
            EXPECT_EQ(c.Text2->text(), "35260545987321000160550010000012341403020107");
            EXPECT_EQ(c.txtcdfor->text(), compras::CodigoDaEntrada(e.txtcdfor->currentText()));
            EXPECT_EQ(c.txtVrNF->text(), vb::Format(QVariant(124.0), "Currency"));
            EXPECT_EQ(c.DBGrid2->rowCount(), 2);
            if (c.DBGrid2->rowCount() != 2)
                return 0;
            EXPECT_EQ(c.DBGrid2->texto(0, "cdproi"), "");
            EXPECT_EQ(c.DBGrid2->texto(1, "cdproi"), "");

            // The supplier's screw is the demo's: F3 on its row, the product picked.
            EscolheNoSeletor(dialogs, demonstracao::ProdutoParafuso);
            qtenv::showActive(&c);
            c.DBGrid2->setFocus(Qt::MouseFocusReason);
            c.DBGrid2->setCurrentCell(0, 0);
            TeclaNaJanela(c, Qt::Key_F3);
            EXPECT_EQ(c.DBGrid2->texto(0, "cdproi"), demonstracao::ProdutoParafuso);
            EXPECT_EQ(c.lblproduto->text(), "PARAFUSO SEXTAVADO ZINCADO 1/4 X 2 | UN");

            // The screwdriver is new: a double click on its row, "CADASTRAR PRODUTO".
            Clique(c.DBGrid2, 1, 4, true);
            EXPECT_TRUE(c.Command4->isEnabled());
            QStringList faltaram;
            dialogs.onModal<frmcadproduto>([&](frmcadproduto& p) {
                EXPECT_TRUE(qtenv::showActive(&p));
                EXPECT_EQ(p.txtcdbarra->text(), "7898765432104");
                EXPECT_EQ(p.txtDsPro->text(), "CHAVE DE FENDA PHILLIPS 1/8 X 4");
                EXPECT_EQ(p.txtcusto->text(), "4,50");
                // "Salvar" says what is missing by taking the clerk to it, one field after the
                // other, in the order they are typed.
                const std::vector<std::pair<QLineEdit*, QString>> faltam = {
                    {p.txtvenda, "9,90"}, {p.txtpl, "0,05"}, {p.txtpb, "0,06"}};
                for (const auto& [campo, valor] : faltam) {
                    dialogs.expectMsg("Dados incompletos!");
                    p.Command1->click();
                    EXPECT_EQ(p.focusWidget(), campo) << (p.focusWidget() ? p.focusWidget()->objectName().toStdString() : "");
                    faltaram << (p.focusWidget() ? p.focusWidget()->objectName() : QString());
                    qtenv::keyClicks(campo, valor);
                }
                p.Command1->click();
                EXPECT_TRUE(p.isUnloaded());
                return 0;
            });
            c.Command4->click();
            EXPECT_EQ(faltaram, QStringList({"txtvenda", "txtpl", "txtpb"}));
            EXPECT_EQ(c.DBGrid2->texto(1, "cdproi"), "7898765432104");

            // The header still shows the day the entry was opened: the supplier's issue date
            // is taken for the rows.
            dialogs.expectMsg("Confirma?", dlg::vbYes)
                .expectMsg(QString::fromUtf8("Data de emissão da NF-e (28/05/2026) diverge da informada no "
                                             "cabeçalho (01/06/2026)"),
                           dlg::vbYes);
            c.Command2->click();
            EXPECT_TRUE(c.isUnloaded());
            return 0;
        });
        e.Command9->click();
        EXPECT_EQ(e.txtdte->date(), QDate(2026, 5, 28));
        EXPECT_EQ(banco->Scalar("select group_concat(distinct dte) from entrada").toString(), "2026-05-28");
        EXPECT_EQ(e.txtlitem->text(), "2");
        // The entry grid shows each product's internal code, the new one's too.
        EXPECT_EQ(e.DBGrid1->rowCount(), 2);
        for (int i = 0; i < e.DBGrid1->rowCount(); ++i) {
            const QString codigo = banco->Scalar("select cdpro from produtos where cdbarra = ?",
                                                 {e.DBGrid1->texto(i, "cdbarra")}).toString();
            EXPECT_FALSE(codigo.isEmpty());
            EXPECT_EQ(e.DBGrid1->texto(i, "cdpro"), codigo) << e.DBGrid1->texto(i, "cdbarra").toStdString();
        }
        EXPECT_EQ(e.txtlnf->text(), vb::Format(QVariant(124.0), "Currency"));

        // "Encerrar Lançamento".
        dialogs.expectMsg("Confirma o Encerramento da Nota Fiscal?", dlg::vbYes);
        e.Command3->click();
        return 0;
    });
    frmprincipal menu;
    menu.item("movnfe")->trigger();
    dialogs.verify();

    // The purchase stored: two closed rows of the supplier's invoice; the stock raised by the
    // quantities bought, the costs those of the invoice.
    auto rs = banco->OpenRecordset("select * from entrada order by rowid");
    ASSERT_EQ(rs.RecordCount(), 2);
    for (const auto& [codigo, qtde, vru] : {std::tuple<QString, double, double>{demonstracao::ProdutoParafuso, 200, 0.35},
                                           {"7898765432104", 12, 4.5}}) {
        SCOPED_TRACE(codigo.toStdString());
        EXPECT_EQ(rs["cdbarra"].toString(), codigo);
        EXPECT_EQ(rs["nrnf"].toString() + "/" + rs["serie"].toString(), "1234/1");
        EXPECT_EQ(rs["nmfor"].toString(), "DISTRIBUIDORA DE FERRAGENS PAULISTA LTDA");
        EXPECT_DOUBLE_EQ(rs["qtde"].toDouble(), qtde);
        EXPECT_DOUBLE_EQ(rs["vru"].toDouble(), vru);
        EXPECT_EQ(rs["ok"].toString(), "S");
        EXPECT_DOUBLE_EQ(banco->Scalar("select custo from produtos where cdbarra = ?", {codigo}).toDouble(), vru);
        rs.MoveNext();
    }
    EXPECT_DOUBLE_EQ(banco->Scalar("select qtde from produtos where cdbarra = ?", {demonstracao::ProdutoParafuso}).toDouble(),
                     parafusos + 200);
    EXPECT_DOUBLE_EQ(banco->Scalar("select qtde from produtos where cdbarra = '7898765432104'").toDouble(), 12);
    EXPECT_EQ(banco->Scalar("select dspro from produtos where cdbarra = '7898765432104'").toString(),
              "CHAVE DE FENDA PHILLIPS 1/8 X 4");
}

// A municipality picked in the IBGE picker: "F2=Municipio", its name typed, its row double
// clicked.
static void EscolheMunicipio(DialogScript& dialogs, const QString& nome)
{
    dialogs.onModal<frmtabibge>([&dialogs, nome](frmtabibge& p) {
        EXPECT_TRUE(qtenv::showActive(&p));
        dialogs.queueInput(nome);
        p.Command3->click();
        EXPECT_GE(p.DBGrid1->currentRow(), 0);
        if (p.DBGrid1->currentRow() >= 0)
            Clique(p.DBGrid1, p.DBGrid1->currentRow(), 0, true);
        return 0;
    });
}

// The CT-e of the demo's invoice, keyed as the README keys it from the menu "CT-e": the
// places picked, the parties found by their documents in the party register, saved with the
// rate between its states, and issued with F12 against the monitor's stand-in.
TEST_F(EstradaDemo, CteDaListaAoConhecimentoAutorizado)
{
    const QString chaveNfe = EmiteNotaComoOReadme();
    ASSERT_EQ(chaveNfe.size(), 44);
    comandos->Limpa();
    ASSERT_TRUE(Var.CteHabilitado);
    QString numero, chave;
    QStringList progresso;
    dialogs.onModal<frmCTE>([&](frmCTE& lista) {
        EXPECT_TRUE(qtenv::showActive(&lista));
        EXPECT_TRUE(dialogs.messages().empty());  // neither the series nor the monitor missing
        dialogs.onModal<frmCTe_EMSS>([&](frmCTe_EMSS& w) {
            EXPECT_TRUE(qtenv::showActive(&w));
            numero = w.txtCtenr->text();
            EXPECT_EQ(w.txtSerie->text(), "1");
            // The header.
            DigitaNoCampo(w.txtfpagto, "0");
            DigitaNoCampo(w.txtcfop, "5353");
            DigitaNoCampo(w.txtNatOp, "PRESTACAO DE SERVICO");
            DigitaNoCampo(w.cboFinEms, "0");
            // The places: F4, F5 and F6 open the municipality picker.
            for (int tecla : {Qt::Key_F4, Qt::Key_F5, Qt::Key_F6}) {
                EscolheMunicipio(dialogs, "SAO PAULO");
                TeclaNaJanela(w, tecla);
            }
            for (QLineEdit* c : {w.txtNmCidEms, w.txtNmCidIni, w.txtNmCidFim})
                EXPECT_EQ(c->text(), cte::NomeLocal("50308", QString::fromUtf8("São Paulo"))) << c->objectName().toStdString();
            // The invoice's issuer, the demo company, sends (found in the party register, where
            // the demo keeps it as a carrier) and the demo's customer receives, each found by the
            // CNPJ typed; the sender takes the service ("Tomador" 0 - Remetente).
            DigitaNoCampo(w.txtcpfr, "24.681.357/0001-40");
            EXPECT_EQ(w.txtnmrem->text(), "NORDELIX DEMONSTRACAO LTDA");
            EXPECT_EQ(w.txtcidaderem->text(), "SAO PAULO");
            DigitaNoCampo(w.txtcfpd, "13.579.246/0001-01");
            EXPECT_EQ(w.txtnmdest->text(), "CLIENTE DEMONSTRACAO LTDA");
            DigitaNoCampo(w.cboReceb, "0");
            EXPECT_EQ(w.cboReceb->currentText(), "0 - Remetente");
            TeclaNaJanela(w, Qt::Key_F7);  // F7 Salvar: the rate from SP to SP is there
            EXPECT_EQ(w.SSTab1->currentIndex(), 1);
            EXPECT_EQ(w.txtcst->text(), "00");
            EXPECT_EQ(w.txticms->text(), "18");
            // The service and the cargo.
            DigitaNoCampo(w.txtDsFrete, "FRETE PESO");
            DigitaNoCampo(w.txtVR, "100");
            w.Command7->click();
            DigitaNoCampo(w.txtVrOut, "0");
            DigitaNoCampo(w.txtvCARGA, "8");
            DigitaNoCampo(w.txtDsPro, "PARAFUSOS");
            DigitaNoCampo(w.Combo1, "4");
            DigitaNoCampo(w.Combo2, "01");
            if (w.txtDSUn->text().isEmpty())
                DigitaNoCampo(w.txtDSUn, "PESO BRUTO");
            DigitaNoCampo(w.txtQtde, "0,3");
            w.Command9->click();
            TeclaNaJanela(w, Qt::Key_F8);  // F8 Salvar
            EXPECT_EQ(w.SSTab1->currentIndex(), 2);
            // The invoice carried, the insurance and the driver.
            DigitaNoCampo(w.txtchavenfe, chaveNfe);
            DigitaNoCampo(w.txtdtentr, "02062026");  // typed as in the date boxes, without slashes
            w.Command10->click();
            EXPECT_EQ(w.DBGrid3->rowCount(), 1);
            EXPECT_EQ(w.DBGrid3->texto(0, "dt"), "02/06/2026");
            // Then the vehicle, the company's own; lists by their code.
            for (const auto& [campo, texto] : std::initializer_list<std::pair<QWidget*, QString>>{
                     {w.txtnmresp, "4"}, {w.txtlot, "0"}, {w.txtrntrc_emit, "12345678"}, {w.txtdtfrete, "02062026"},
                     {w.txtcpfMot, "123.456.789-09"}, {w.txtNmMot, QString::fromUtf8("José Conceição")},
                     {w.txtIDVeiculo, "1"}, {w.txtPlaca, "ABC1D23"}, {w.txtUFPlaca, "SP"}, {w.txtRenavam, "12345678901"},
                     {w.txtara, "8500"}, {w.txtcapkg, "20000"}, {w.txtcapm, "60"}, {w.txtprod, "02"}, {w.txtpcarr, "02"},
                     {w.txtpveic, "0"}, {w.txtpropr, "0"}, {w.Combo5, "0"}})
                DigitaNoCampo(campo, texto);
            w.Command14->click();
            EXPECT_EQ(w.DBGrid4->rowCount(), 1);
            // F11 Salvar; the demo's goods travel without insurance.
            dialogs.expectMsg(QString::fromUtf8("Valor de Averbação do Seguro não informado!"), dlg::vbYes);
            TeclaNaJanela(w, Qt::Key_F11);
            EXPECT_EQ(w.SSTab1->currentIndex(), 3);
            // F12 Encerrar: the monitor's answers followed until the authorisation.
            dialogs.onModal<frmCTE_GeraXML>([&](frmCTE_GeraXML& g) {
                // Followed until the CT-e's status is read (the copy is printed before it).
                EXPECT_TRUE(esperaAte([&] {
                    return g.List1->count() > 0 && g.List1->item(g.List1->count() - 1)->text().startsWith(
                                                       QString::fromUtf8("Código do Protocolo.:"));
                }));
                qtenv::processEvents(50);
                EXPECT_TRUE(g.Command2->isEnabled());
                for (int i = 0; i < g.List1->count(); ++i)
                    progresso << g.List1->item(i)->text();
                return 0;
            });
            chave = w.txtchave->text();
            // The transmission window polls the monitor's answers once a second of the clock:
            // those seconds pass at once, for the window and the monitor alike.
            relogio.SetFastTimers(true);
            uninfe->Inicia();
            TeclaNaJanela(w, Qt::Key_F12);
            relogio.SetFastTimers(false);
            uninfe->Inicia();
            return 0;
        });
        dialogs.expectMsg("Confirma novo CTe?", dlg::vbYes);
        lista.Command1->click();
        if (chave.size() != 44)
            return 0;

        // "Exportar PDF" of the CT-e's row: the save dialog proposes CTe_<series>_<number> in
        // the program's current folder; the XML and the DACTE's PDF are written under the name
        // chosen.
        int linha = -1;
        for (int i = 0; i < lista.DBGrid1->rowCount(); ++i)
            if (lista.DBGrid1->valor(i, "Chave").toString().trimmed() == chave)
                linha = i;
        EXPECT_GE(linha, 0);
        if (linha < 0)
            return 0;
        Clique(lista.DBGrid1, linha, 0);
        const QString destino = guarda.path() + "/dacte-do-demo";
        dialogs.queueFile(destino);
        dialogs.expectMsg("CT-e exportado com sucesso!");
        lista.Command6->click();
        EXPECT_EQ(dialogs.paths().back().kind, AskedPath::Save);
        EXPECT_EQ(dialogs.paths().back().dir, "CTe_1_1");
        EXPECT_TRUE(lerArquivo(destino + ".pdf").startsWith("%PDF"));
        EXPECT_TRUE(lerArquivo(destino + ".xml").contains("<cStat>100</cStat>"));
        return 0;
    });
    frmprincipal menu;
    ASSERT_TRUE(menu.item("mnuCTe"));
    menu.item("mnuCTe")->trigger();
    dialogs.verify();
    ASSERT_EQ(numero, "1");
    ASSERT_EQ(chave.size(), 44);
    EXPECT_FALSE(progresso.isEmpty());
    EXPECT_EQ(progresso.isEmpty() ? QString() : progresso.last(), QString::fromUtf8("Código do Protocolo.:100"));
    const auto r = cte::LeCte(*cte::BancoCte(), "1", "1");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(cte::SoDigitosDoc((*r)["cpfrem"].toString()), demonstracao::CnpjEmpresa);
    EXPECT_EQ((*r)["cst"].toString(), "00");
    EXPECT_DOUBLE_EQ((*r)["icms"].toDouble(), 18);
    EXPECT_EQ((*r)["chave"].toString(), chave);
    EXPECT_EQ((*r)["ok"].toString(), "A");
    // The DACTE asked of the command-file monitor, and the request the monitor took valid.
    const QString autorizado = fs::Join(cte::PastaMesAutorizadosCte(clk::Date()), cte::ArquivoAutorizadoCte(chave));
    ASSERT_EQ(comandos->linhas().size(), 2) << comandos->linhas().join("\n").toStdString();
    // The copy printed at the authorisation, and the PDF the export asked for.
    EXPECT_EQ(comandos->linhas().filter(QRegularExpression("^CTE\\.IMPRIMIRDACTE\\(")).size(), 1)
        << comandos->linhas().join("\n").toStdString();
    EXPECT_EQ(comandos->linhas().filter(QRegularExpression("^CTE\\.IMPRIMIRDACTePDF\\(")).size(), 1);
    EXPECT_TRUE(xsdcheck::Valida({Recorta(autorizado, "CTe", guarda.path())}));
}

// The manifest of the demo's invoice, keyed as the README keys it from the menu "MDF-e":
// transmitted to the monitor's stand-in, its copy made by the command-file monitor, then closed
// from the history with the protocol the window read from the authorised copy.
TEST_F(EstradaDemo, MdfeDaNotaTransmitidoImpressoEEncerrado)
{
    ASSERT_EQ(EmiteNotaComoOReadme().size(), 44);
    programas.clear();
    comandos->Limpa();
    QString chave;
    dialogs.onModal<frmMDF_EMS>([&](frmMDF_EMS& lista) {
        EXPECT_TRUE(qtenv::showActive(&lista));
        // "F1 Novo MDFe", confirmed; the series asked.
        dialogs.expectMsg(QString::fromUtf8("CONFIRMA A EMISSÃO?"), dlg::vbYes);
        dialogs.queueInput("1");
        dialogs.onModal<frmMDF_EMSS>([&](frmMDF_EMSS& w) {
            EXPECT_TRUE(qtenv::showActive(&w));
            EXPECT_EQ(w.txtCtenr->text(), "1");
            // The invoice by its series and number; "Incluir" asks the weight.
            EXPECT_TRUE(w.Command6->isEnabled());
            DigitaNoCampo(w.txtSerCte, "1");
            DigitaNoCampo(w.txtNRcte, "1");
            EXPECT_EQ(w.txtchavecte->text().size(), 44);
            dialogs.queueInput("0,3");
            w.Command6->click();
            EXPECT_EQ(w.DBGrid2->rowCount(), 1);
            // The driver.
            DigitaNoCampo(w.txtcpfMot, "123.456.789-09");
            TeclaNaJanela(w, Qt::Key_Tab);
            EXPECT_EQ(w.focusWidget(), w.txtNmMot);
            qtenv::keyClicks(w.txtNmMot, QString::fromUtf8("José Conceição"));
            w.Command5->click();
            EXPECT_EQ(w.DBGrid3->rowCount(), 1);
            // The vehicle, each list chosen by typing its code.
            DigitaNoCampo(w.txtPlaca, "ABC1D23");
            TeclaNaJanela(w, Qt::Key_Tab);
            qtenv::keyClicks(w.txtUFPlaca, "SP");
            TeclaNaJanela(w, Qt::Key_Tab);
            qtenv::keyClicks(w.txtara, "8500");
            for (const auto& [lista, codigo] : std::initializer_list<std::pair<QComboBox*, QString>>{
                     {w.txtpcarr, "02"}, {w.txtprod, "01"}, {w.cboCBVeic, "07"}}) {
                DigitaNoCampo(lista, codigo);
                EXPECT_TRUE(lista->currentText().startsWith(codigo)) << lista->currentText().toStdString();
            }
            DigitaNoCampo(w.txtrntrc, "12345678");
            // The shop carries its own goods on its own truck: the predominant product is offered
            // (a full load on another's truck needs it) but not asked.
            EXPECT_TRUE(w.cboTpEmit->currentText().startsWith("2")) << w.cboTpEmit->currentText().toStdString();
            EXPECT_TRUE(w.Frame2->isEnabled());
            w.Command1->click();  // "Salvar"
            EXPECT_TRUE(w.Command4->isEnabled());
            chave = w.txtchave->text();
            EXPECT_EQ(chave.size(), 44);
            // "Transmitir": the monitor's answers followed until the authorisation.
            bool autorizada = false;
            dialogs.onModal<frmMDF_XML>([&](frmMDF_XML& x) {
                autorizada = esperaAte([&] { return x.Command2->isEnabled(); });
                // The DAMDFE is open before "Sair".
                EXPECT_TRUE(esperaAte([&] { return !programas.calls().empty(); }));
                x.Command1->click();
                return 0;
            });
            w.Command4->click();
            EXPECT_TRUE(autorizada);
            return 0;
        });
        TeclaNaJanela(lista, Qt::Key_F1);
        if (chave.size() != 44)
            return 0;

        // "F2 Outros Serviço": the history, the manifest's row, "Encerramento MDFe".
        dialogs.onModal<frmMDF_Reimp>([&](frmMDF_Reimp& h) {
            EXPECT_TRUE(qtenv::showActive(&h));
            int linha = -1;
            for (int i = 0; i < h.DBGrid1->rowCount(); ++i)
                if (h.DBGrid1->valor(i, "Chave").toString() == chave)
                    linha = i;
            EXPECT_GE(linha, 0);
            if (linha < 0)
                return 0;
            Clique(h.DBGrid1, linha, 0);
            dialogs.onModal<frmMDF_Encerra>([&](frmMDF_Encerra& e) {
                // The protocol is there, read from the authorised copy.
                EXPECT_EQ(e.txtnProt->text().size(), 15);
                EXPECT_EQ(e.txtnProt->text(), mdfe::ProtocoloAutorizado(clk::Date(), chave));
                dialogs.expectMsg("Confirma?", dlg::vbYes);
                e.Command1->click();  // "SOLICITAR"
                e.Command3->click();  // "CONFIRMAR"
                EXPECT_TRUE(e.isUnloaded());
                return 0;
            });
            h.Command8->click();
            return 0;
        });
        TeclaNaJanela(lista, Qt::Key_F2);
        return 0;
    });
    frmprincipal menu;
    menu.item("mnu_mdf")->trigger();
    dialogs.verify();
    ASSERT_EQ(chave.size(), 44);

    // The DAMDFE made as a PDF by the command-file monitor and opened; no DANFE printer started.
    const QString pdf = fs::Resolve(acbr::PastaPdf() + chave + "-mdfe.pdf");
    EXPECT_TRUE(lerArquivo(pdf).startsWith("%PDF")) << pdf.toStdString();
    ASSERT_FALSE(programas.calls().empty());
    for (const auto& c : programas.calls())
        EXPECT_EQ(c.kind, proc::Recorder::Call::OpenDocument) << c.program.toStdString();
    auto banco = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    EXPECT_EQ(banco->Scalar("select openc from mdf where serie = '1' and mdfnr = '1'").toString(), "S");
    EXPECT_EQ(banco->Scalar("select Chave from MDFNF where serie = '1' and mdfnr = '1'").toString(),
              banco->Scalar("select Chave from nf_dados where nfnr = '1'").toString());
    // The manifest and its closing as the monitor took them (out of the authorised copies)
    // validate against the authority's schemas.
    const QString mes = mdfe::PastaMesAutorizados(clk::Date());
    EXPECT_TRUE(xsdcheck::Valida({Recorta(fs::Join(mes, mdfe::ArquivoAutorizado(chave)), "MDFe", guarda.path()),
                                  Recorta(fs::Join(mes, mdfe::ArquivoEncerramento(chave)), "eventoMDFe", guarda.path())}));
}

// Order billing on the demo: F8 in a new invoice of the demo's customer, the demo's order of
// the sibling sales database with the CFOP, "Carregar", "Confirmar", Yes, "1 - NORMAL".
TEST_F(EstradaDemo, FaturamentoDoPedidoDaDemo)
{
    frmsaida w;
    ASSERT_TRUE(qtenv::showActive(&w));
    Var.LayoutNota = settings::LastLine(Var.PastaDados, "nf.ini").value_or(QString()).left(2);
    TeclaNaJanela(w, Qt::Key_F11);
    w.Command11->click();
    QApplication::processEvents();
    ASSERT_EQ(w.txtnfnr->text(), "1");
    TeclaNaJanela(w, Qt::Key_Tab);
    DigitaNoCampo(w.txtCdCli, "1");
    TeclaNaJanela(w, Qt::Key_F3);
    w.SSTab1->setCurrentIndex(0);
    bool carregou = false;
    dialogs.onModal<frmimportapedido>([&](frmimportapedido& p) {
        DigitaNoCampo(p.txtnrped, "1");
        TeclaNaJanela(p, Qt::Key_Return);
        DigitaNoCampo(p.txtcfop, "5102");
        p.Command1->click();
        EXPECT_EQ(p.txtnrped->text(), demonstracao::PedidoDemo);
        carregou = p.List2->count() == 2;
        EXPECT_EQ(p.List2->count(), 2);
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.queueInput("1");  // "1 - NORMAL"
        p.Command2->click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    TeclaNaJanela(w, Qt::Key_F8);
    dialogs.verify();
    ASSERT_TRUE(carregou);
    auto banco = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    EXPECT_EQ(banco->Scalar("select group_concat(cdbarra || ':' || qtde) from (select cdbarra, qtde from nf_corpo "
                            "where nfnr = '1' order by cdbarra)")
                  .toString(),
              demonstracao::ProdutoParafuso + ":10.0," + demonstracao::ProdutoChave + ":1.0");
    EXPECT_DOUBLE_EQ(banco->Scalar("select sum(vrt) from nf_corpo where nfnr = '1'").toDouble(), 20.90);
}

// The prescriptions menu is shown on the demo, with its windows, once the program has started
// and the administrator has logged in.
TEST_F(EstradaDemo, MenuDeReceituarioNaDemo)
{
    dialogs.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ADMIN", "segredo1"); });
    // The monthly reminder of the accountant's XML files, as on every first start of a month.
    dialogs.expectMsg(QString::fromUtf8("DESEJA EFETUAR O ENVIO DOS XMLs DO MÊS ANTERIOR"), dlg::vbNo);
    frmprincipal p;
    IniciaPrincipal(p);
    ASSERT_TRUE(p.inicializado());
    ASSERT_NE(p.menu("MnuRA"), nullptr);
    EXPECT_TRUE(p.menu("MnuRA")->menuAction()->isVisible());
    ASSERT_NE(p.item("RA_CADREC"), nullptr);
    EXPECT_TRUE(p.item("RA_CADREC")->isEnabled());
}

// The product text import of the README: produto.txt in the program folder, one product a
// line (code|description|unit|NCM); the demo's code updates its product, a new code is added.
TEST_F(EstradaDemo, ImportacaoDeProdutosDoArquivoTexto)
{
    ASSERT_TRUE(chavesuporte::Define(Var.PastaPrograma, "4821", chavesuporte::ArquivoImportaTexto));
    ASSERT_TRUE(text::WriteAllLines(Var.PastaPrograma + "produto.txt",
                                    {"1001|PARAFUSO SEXTAVADO ZINCADO 1/4 X 2|UN|73181500",
                                     "2001|ARRUELA LISA ZINCADA 1/4|UN|73182200"}));
    dialogs.queueInput("4821");
    dialogs.expectMsg(QString::fromUtf8("Concluído!\r\n\r\nIncluídos: 1\r\nAtualizados: 1\r\nRecusados: 0"));
    dialogs.onModal<frmcadproduto>([](frmcadproduto& w) {
        w.Command9->click();
        return 0;
    });
    janelas::Abre("frmcadproduto");
    dialogs.verify();
    auto banco = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    EXPECT_EQ(banco->Scalar("select count(*) from produtos where cdbarra = ?", {demonstracao::ProdutoParafuso}).toInt(), 1);
    EXPECT_DOUBLE_EQ(
        banco->Scalar("select qtde from produtos where cdbarra = ?", {demonstracao::ProdutoParafuso}).toDouble(), 500);
    EXPECT_EQ(banco->Scalar("select dspro from produtos where cdbarra = '2001'").toString(), "ARRUELA LISA ZINCADA 1/4");
}

}  // namespace emissao
