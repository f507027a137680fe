// The manifest entry window driven as a clerk would: keyed, saved, reloaded, its child rows
// added and removed, its hand-overs to the owner, picker and transmission windows.
#include "mdfe_fixture.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "support/desfecho_nfe.h"

#include "platform/clock.h"
#include "registers/frmtabibge.h"
#include "shell/janelas.h"
#include "support/desfecho_nfe.h"
#include "support/qt_env.h"
#include "transport/frmCte_EMSS_Prop.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/manifesto.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

class MdfeJanela : public ::testing::Test {
protected:
    MdfeJanela()
    {
        chave10 = MdfeInstall::ChaveDaEmpresa("10");
        chave11 = MdfeInstall::ChaveDaEmpresa("11");
        inst.nota("10", chave10, "50308", "SAO PAULO", "35", "SP", "1000.500", 1500.25);
        inst.nota("11", chave11, "06902", "CURITIBA", "41", "PR", "250.000", 800);
    }
    ~MdfeJanela() override { janelas::Retira("frmMDF_XML"); }

    // A window on the manifest, loaded as the clerk leaves the number box.
    std::unique_ptr<frmMDF_EMSS> abre(const QString& serie, const QString& numero)
    {
        Var.NovoManifesto = "N";
        auto w = std::make_unique<frmMDF_EMSS>();
        w->Load();
        w->txtSerie->setText(serie);
        w->txtCtenr->setText(numero);
        EXPECT_TRUE(qtenv::showActive(w.get()));
        saiDoNumero(*w);
        return w;
    }
    static void saiDoNumero(frmMDF_EMSS& w)
    {
        w.txtCtenr->setFocus();
        qtenv::keyClick(w.txtCtenr, Qt::Key_Return);
    }
    static void escolhe(QComboBox* lista, const QString& inicio)
    {
        const int i = lista->findText(inicio, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << inicio.toStdString();
        // As picked by the clerk: the choice counts also when the item was already shown.
        lista->setCurrentIndex(i);
        emit lista->activated(i);
    }
    // The picker answers with a municipality (0 Curitiba, 1 São Paulo), or closes without a
    // choice for -1; it leaves its caption in *titulo.
    void picker(int linha, QString* titulo = nullptr)
    {
        EscolheNoSeletorIbge(dialogs, linha < 0 ? nullptr : linha == 0 ? "Curitiba" : "São Paulo", {}, titulo);
    }
    // Every header control as the clerk sees it.
    static QMap<QString, QString> Campos(const frmMDF_EMSS& w)
    {
        static const QStringList fora{"txtSerCte", "txtNRcte", "txtchavecte", "txtcpfMot", "txtNmMot", "txtUfPerc", "txtchave"};
        QMap<QString, QString> m;
        for (const auto* c : w.findChildren<QLineEdit*>())
            if (!c->objectName().startsWith("qt_") && !c->objectName().isEmpty() && !fora.contains(c->objectName()))
                m[c->objectName()] = c->text();
        for (const auto* c : w.findChildren<QComboBox*>())
            if (!fora.contains(c->objectName()))
                m[c->objectName()] = c->currentText();
        for (const auto* c : w.findChildren<QDateEdit*>())
            m[c->objectName()] = c->date().toString(Qt::ISODate);
        m["txtObs"] = w.txtObs->toPlainText();
        return m;
    }
    static QStringList Coluna(const produtos::GradeLista* g, const QString& campo)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->texto(r, campo);
        return out;
    }

    MdfeInstall inst;
    DialogScript dialogs;
    QString chave10, chave11;
};

TEST_F(MdfeJanela, ManifestoDigitadoERecarregadoCampoACampo)
{
    clk::TestClock relogio(QDateTime(QDate(2026, 5, 12), QTime(10, 20, 30)));
    Var.NovoManifesto = "S";
    dialogs.queueInput("001");
    auto w = std::make_unique<frmMDF_EMSS>();
    ASSERT_TRUE(qtenv::showActive(w.get()));
    ASSERT_EQ(dialogs.inputs().size(), 1u);
    EXPECT_EQ(dialogs.inputs()[0].prompt, "INFORME A SERIE:");
    EXPECT_EQ(dialogs.inputs()[0].defaultText, "1");
    EXPECT_EQ(w->txtSerie->text(), "1");
    EXPECT_EQ(w->txtCtenr->text(), "1");
    EXPECT_EQ(inst.banco()->Scalar("select nmusu from MdfCtrl where serie = '1' and ctenr = '1' and ok = 'N'").toString(), "MARIA");
    // The new manifest is loaded with its number: its documents can be added at once.
    EXPECT_TRUE(w->Command6->isEnabled());
    saiDoNumero(*w);
    EXPECT_TRUE(w->Command6->isEnabled());
    EXPECT_EQ(w->cboTpEmit->currentText(), QString::fromUtf8("2 T.Carga Própria"));
    EXPECT_TRUE(w->Frame2->isEnabled());

    // Route of two states.
    escolhe(w->txtUfPerc, "SP");
    w->Command2->click();
    escolhe(w->txtUfPerc, "PR");
    w->Command2->click();

    // Two NF-e found by series and number, unloaded in two municipalities.
    w->txtSerCte->setText("1");
    qtenv::keyClicks(w->txtNRcte, "10");
    EXPECT_EQ(w->txtchavecte->text(), chave10);
    EXPECT_EQ(w->txtnmciddesc->text(), "50308SAO PAULO");
    EXPECT_EQ(w->txtufdesc->text(), "35SP");
    EXPECT_EQ(w->txtufcarr->text(), "35SP");  // the issuer's place
    EXPECT_EQ(w->txtnmcidcarr->text(), "50308SAO PAULO");
    dialogs.queueInput("1000");
    w->Command6->click();
    ASSERT_EQ(dialogs.inputs().size(), 2u);
    EXPECT_EQ(dialogs.inputs().back().prompt, "Informe o Peso da carga do NFe:");
    EXPECT_EQ(dialogs.inputs().back().defaultText, "1000,5");
    w->txtNRcte->clear();
    qtenv::keyClicks(w->txtNRcte, "11");
    EXPECT_EQ(w->txtnmciddesc->text(), "06902CURITIBA");
    dialogs.queueInput("250,5");
    w->Command6->click();
    EXPECT_EQ(w->txtvrcarga->text(), "R$ 2.300,25");
    EXPECT_EQ(w->txtpeso->text(), "1250,5");

    // One driver.
    qtenv::keyClicks(w->txtcpfMot, "123.456.789-09");
    w->txtNmMot->setText(QString::fromUtf8("  José Conceição "));
    w->Command5->click();
    EXPECT_TRUE(w->txtNmMot->text().isEmpty());

    // Vehicle and trailer (their plates came with the invoices), and the trailer's owner.
    EXPECT_EQ(w->txtPlaca->text(), "ABC1D23");
    EXPECT_EQ(w->txtplacar->text(), "XYZ9E87");
    qtenv::keyClicks(w->txtara, "8500");
    escolhe(w->txtpcarr, "02");
    escolhe(w->txtprod, "03");
    qtenv::keyClicks(w->txtarar, "7000");
    qtenv::keyClicks(w->txtcapkgr, "30000");
    escolhe(w->txtpcarrr, "01");
    dialogs.onModal<frmCte_EMSS_Prop>([](frmCte_EMSS_Prop& p) {
        qtenv::keyClicks(p.txtcpf, "52998224725");
        qtenv::keyClicks(p.txtNome, "joao transportes");
        qtenv::keyClicks(p.txtUF, "pr");
        qtenv::keyClicks(p.txtrntrc, "87654321");
        p.Combo4->setCurrentIndex(1);
        p.Combo1->setCurrentIndex(0);
        p.Command1->click();
        p.Command2->click();
        return 0;
    });
    w->Command7->click();

    // Carrier, insurance, toll voucher, product.
    qtenv::keyClicks(w->txtrntrc, "12345678");
    qtenv::keyClicks(w->txtCnpjCont, "24681357000140");
    escolhe(w->cboTpEmit, "1");
    EXPECT_TRUE(w->Frame2->isEnabled());
    escolhe(w->CboTpTransp, "3");
    escolhe(w->cboRespSeg, "1");
    EXPECT_EQ(w->txtCnpjResp->text(), MdfeInstall::kCnpjEmitente);
    qtenv::keyClicks(w->txtCnpjSeg, "24681357000140");
    w->txtnmseg->setText(QString::fromUtf8("Seguradora Ação"));
    qtenv::keyClicks(w->txtNoAp, "ap-1");
    qtenv::keyClicks(w->txtnoav, "av-2");
    qtenv::keyClicks(w->txtCnpjFVP, "24681357000140");
    qtenv::keyClicks(w->txtCnpjPVP, "11222333000181");
    qtenv::keyClicks(w->txtnCompraVP, "555");
    w->txtValorVP->setText("12,50");
    escolhe(w->cboTpVP, "04");
    escolhe(w->cboCBVeic, "07");
    escolhe(w->cboTpCarga, "05");
    qtenv::keyClicks(w->txtCbar, "7891234567895");
    qtenv::keyClicks(w->txtDsPro, "soja em graos");
    qtenv::keyClicks(w->txtncm, "12019000");
    qtenv::keyClicks(w->txtCEPCarreg, "01001000");
    qtenv::keyClicks(w->txtCEPDesc, "80010000");
    w->txtObs->setPlainText("CARGA COM LONA");
    w->Command1->click();
    EXPECT_TRUE(w->Command3->isEnabled());
    EXPECT_TRUE(w->Command4->isEnabled());
    EXPECT_EQ(w->txtnmseg->text(), "Seguradora Acao");
    const QString chave = w->txtchave->text();
    EXPECT_TRUE(saida::ChaveAcessoValida(chave));
    EXPECT_TRUE(chave.startsWith("3526051122233300018158001000000001111000001")) << chave.toStdString();

    // What is stored.
    auto banco = inst.banco();
    const auto c = mdfe::LeCabecalho(*banco, "1", "1");
    ASSERT_TRUE(c);
    const QMap<QString, QVariant> esperado{
        {"ok", "N"}, {"chave", chave}, {"dte", "2026-05-12"}, {"dtv", "2026-05-12"}, {"hrv", "10:20:30"},
        {"tpemit", "1"}, {"tptransp", "3"}, {"ufini", "35SP"}, {"cidini", "50308SAO PAULO"}, {"ufdesc", "41PR"},
        {"ciddesc", "06902CURITIBA"}, {"vrcarga", 2300.25}, {"peso", 1250.5}, {"un", "1 - KG"},
        {"placa", "ABC1D23"}, {"ufplaca", "SP"}, {"tara", "8500"}, {"tprod", 3}, {"tpcarr", 2},
        {"placar", "XYZ9E87"}, {"ufplacar", "PR"}, {"tarar", "7000"}, {"capkgr", "30000"}, {"tpcarrr", 1},
        {"rntrc", "12345678"}, {"cnpjcont", "24681357000140"}, {"respseg", "1"}, {"cnpjseg", MdfeInstall::kCnpjEmitente},
        {"cnpjsegur", "24681357000140"}, {"nmsegur", "Seguradora Acao"}, {"noap", "AP-1"}, {"noav", "AV-2"},
        {"cnpjfvp", "24681357000140"}, {"cnpjpvp", "11222333000181"}, {"ncompravp", "555"}, {"valorvp", 12.5},
        {"tpvp", "04"}, {"cbveic", "07"}, {"tpcarga", "05"}, {"dspro", "SOJA EM GRAOS"}, {"cbar", "7891234567895"},
        {"ncm", "12019000"}, {"cepcar", "01001000"}, {"cepdes", "80010000"}, {"dtc", "2026-05-12"}, {"motc", ""},
        {"obs", "CARGA COM LONA"}};
    for (auto it = esperado.begin(); it != esperado.end(); ++it)
        EXPECT_EQ(c->value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    EXPECT_TRUE(c->value("openc").isNull());
    EXPECT_EQ(inst.filhos("mdfufper", "ufper"), (QStringList{"SP", "PR"}));
    EXPECT_EQ(inst.filhos("MDFNF", "Chave"), (QStringList{chave10, chave11}));
    EXPECT_EQ(inst.filhos("MDFNF", "nmcid"), (QStringList{"50308SAO PAULO", "06902CURITIBA"}));
    EXPECT_EQ(inst.filhos("MDFNF", "uf"), (QStringList{"35SP", "41PR"}));
    EXPECT_EQ(inst.filhos("MDFNF", "valor"), (QStringList{"1500.25", "800"}));
    EXPECT_EQ(inst.filhos("MDFmot", "nmmot"), QStringList{"Jose Conceicao"});
    EXPECT_EQ(inst.filhos("MDFmot", "cpf"), QStringList{"123.456.789-09"});
    EXPECT_EQ(inst.filhos("MDFPropV", "nome"), QStringList{"JOAO TRANSPORTES"});
    EXPECT_EQ(inst.filhos("MDFPropV", "tpveic"), QStringList{"Reboque"});
    EXPECT_EQ(inst.filhos("MDFPropV", "tpdono"), QStringList{"1 - TAC Indep."});

    // Reloaded in a new window on another day: every field as it was keyed.
    const auto antes = Campos(*w);
    w.reset();
    relogio.Set(QDateTime(QDate(2026, 6, 1), QTime(7, 0, 0)));
    auto w2 = abre("1", "1");
    const auto depois = Campos(*w2);
    EXPECT_EQ(depois.keys(), antes.keys());
    for (auto it = antes.begin(); it != antes.end(); ++it)
        EXPECT_EQ(depois.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(Coluna(w2->DBGrid1, "ufper"), (QStringList{"SP", "PR"}));
    EXPECT_EQ(Coluna(w2->DBGrid2, "Chave"), (QStringList{chave10, chave11}));
    EXPECT_EQ(Coluna(w2->DBGrid2, "tpdoc"), (QStringList{"55", "55"}));
    EXPECT_EQ(Coluna(w2->DBGrid2, "valor"), (QStringList{"R$ 1.500,25", "R$ 800,00"}));
    EXPECT_EQ(Coluna(w2->DBGrid3, "nmmot"), QStringList{"Jose Conceicao"});
    EXPECT_EQ(Coluna(w2->DBGrid4, "tpveic"), QStringList{"Reboque"});
    // Saved again without touching the lists: the same codes.
    w2->Command1->click();
    const auto c2 = mdfe::LeCabecalho(*banco, "1", "1");
    for (const char* k : {"tpemit", "tptransp", "tpvp", "cbveic", "tpcarga", "tpcarr", "tprod", "tpcarrr", "un", "respseg"})
        EXPECT_EQ(c2->value(k).toString(), c->value(k).toString()) << k;
    EXPECT_EQ(banco->Scalar("select count(*) from mdf").toInt(), 1);
    EXPECT_EQ(c2->value("dtc").toString(), "2026-06-01");
}

// The cargo of an NF-e is its total as the authority authorised it: NF 10's authorised archive
// says 1.600,00 where its row, kept by an earlier release, says 1.500,25. NF 11, whose archive is
// out of reach, takes its row's 800,00.
TEST_F(MdfeJanela, CargaDaNfePeloTotalAutorizado)
{
    clk::TestClock relogio(QDateTime(QDate(2026, 5, 12), QTime(10, 20, 30)));
    Var.PastaAutorizados = inst.dados() + "autorizados/";
    const QString arquivo = nfe::ArquivoAutorizado("052026", chave10);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(arquivo).path()));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only what the manifest reads of it: its totals and its protocol.
    if (Var.Ambiente.trimmed().isEmpty())
        Var.Ambiente = "2";
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe><infNFe><total><ICMSTot><vProd>1600.00</vProd>"
            "<vNF>1600.00</vNF></ICMSTot></total></infNFe></NFe><protNFe><infProt><tpAmb>" +
            Var.Ambiente.trimmed().left(1).toLatin1() + "</tpAmb><chNFe>" + chave10.toLatin1() +
            "</chNFe><nProt>135260000000001</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>");
    f.close();

    Var.NovoManifesto = "S";
    dialogs.queueInput("001");
    auto w = std::make_unique<frmMDF_EMSS>();
    ASSERT_TRUE(qtenv::showActive(w.get()));
    saiDoNumero(*w);
    w->txtSerCte->setText("1");
    qtenv::keyClicks(w->txtNRcte, "10");
    dialogs.queueInput("1000");
    w->Command6->click();
    EXPECT_EQ(w->txtvrcarga->text(), "R$ 1.600,00");
    w->txtNRcte->clear();
    qtenv::keyClicks(w->txtNRcte, "11");
    dialogs.queueInput("250");
    w->Command6->click();
    EXPECT_EQ(w->txtvrcarga->text(), "R$ 2.400,00");
    dialogs.verify();
}

TEST_F(MdfeJanela, SerieEsgotadaNaoAbreManifesto)
{
    inst.linha("MdfCtrl", {{"serie", "4"}, {"ctenr", "999999"}, {"ok", "S"}});
    Var.NovoManifesto = "S";
    dialogs.queueInput("4");
    dialogs.expectMsg("A série 4 chegou ao número 999999, o maior que a chave de acesso do MDF-e comporta. "
                      "Informe outra série.");
    frmMDF_EMSS w;
    w.Load();
    dialogs.verify();
    ASSERT_FALSE(dialogs.messages().empty());
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from MdfCtrl").toInt(), 1);
}

TEST_F(MdfeJanela, SeriePerguntadaAteSerNumero)
{
    inst.linha("MdfCtrl", {{"serie", "2"}, {"ctenr", "41"}, {"ok", "S"}});
    Var.NovoManifesto = "S";
    dialogs.queueInputCancel().queueInput("ab").queueInput("2");
    frmMDF_EMSS w;
    // The window opens whole on a laptop's 1366x768 screen, under its title bar.
    EXPECT_LE(w.width(), 1366);
    EXPECT_LE(w.height(), 768 - 60);
    ASSERT_TRUE(w.Load());
    ASSERT_EQ(dialogs.inputs().size(), 3u);
    for (const auto& i : dialogs.inputs()) {
        EXPECT_EQ(i.title, "NOVO MDFe");
        EXPECT_EQ(i.defaultText, "1");
    }
    EXPECT_EQ(w.txtSerie->text(), "2");
    EXPECT_EQ(w.txtCtenr->text(), "42");

    // An open manifest asks nothing; opened by name it takes the hand-over pair.
    Var.NovoManifesto = "N";
    Var.SerieDocumento = "2";
    Var.NumeroDocumento = "42";
    frmMDF_EMSS w2;
    ASSERT_TRUE(w2.Load());
    EXPECT_EQ(dialogs.inputs().size(), 3u);
    EXPECT_EQ(w2.txtSerie->text(), "2");
    EXPECT_EQ(w2.txtCtenr->text(), "42");
}

TEST_F(MdfeJanela, ValePedagioRecusadoDeixaBotoesDesligados)
{
    auto w = abre("1", "7");
    escolhe(w->txtprod, "01");
    EXPECT_EQ(w->txtValorVP->text(), "0,00");
    // No voucher: any numeric value becomes 0.
    w->txtValorVP->setText("33");
    w->Command1->click();
    EXPECT_EQ(w->txtValorVP->text(), "0");
    EXPECT_EQ(inst.banco()->Scalar("select valorVP from mdf where mdfnr = '7'").toDouble(), 0);
    struct Caso {
        QString fvp, pvp, compra, valor, mensagem;
    };
    const Caso casos[] = {
        {"", "", "", "", "Valor do vale pedágio incorreto!"},
        {"24681357000140", "", "", "10", "--- ERRO --- DADOS DO VALE PEDÁGIO INCORRETO!"},
        {"24681357000140", "11222333000181", "9", "0", "--- ERRO --- VALOR DO VALE PEDÁGIO INCORRETO!"},
        {"11222333000180", "x", "", "", "--- ERRO --- CNPJ DO FORNECEDOR DO VALE PEDÁGIO INVÁLIDO!"},
    };
    for (const auto& c : casos) {
        w->txtCnpjFVP->setText(c.fvp);
        w->txtCnpjPVP->setText(c.pvp);
        w->txtnCompraVP->setText(c.compra);
        w->txtValorVP->setText(c.valor);
        dialogs.expectMsg(c.mensagem);
        w->Command1->click();
        EXPECT_FALSE(w->Command3->isEnabled());
        EXPECT_FALSE(w->Command4->isEnabled());
    }
    w->txtCnpjFVP->setText("24681357000140");
    w->txtCnpjPVP->setText("52998224725");
    w->txtnCompraVP->setText("9");
    w->txtValorVP->setText("1,5");
    w->Command1->click();
    EXPECT_TRUE(w->Command3->isEnabled());
    EXPECT_TRUE(w->Command4->isEnabled());
    EXPECT_EQ(inst.banco()->Scalar("select valorVP from mdf where mdfnr = '7'").toDouble(), 1.5);
    // A cargo value that is no number is refused before anything is written.
    w->txtvrcarga->setText("muito");
    dialogs.expectMsg("Valor total da carga incorreto!");
    w->Command1->click();
    EXPECT_FALSE(w->Command4->isEnabled());
}

TEST_F(MdfeJanela, CabecalhoGravadoMostraOsCodigos)
{
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "3"}, {"ok", "N"}, {"tpemit", "1"}, {"tptransp", "3"}, {"TPVP", "04"},
                       {"cbveic", "07"}, {"un", "2 - TON"}, {"tpcarr", 3}, {"tprod", 6}, {"tpcarrR", -1},
                       {"respseg", "2"}, {"cnpjseg", "99"}, {"tpcarga", "11"}, {"valorVP", 12.5}, {"vrcarga", 900},
                       {"peso", 70}, {"dte", "2026-02-03"}, {"hrv", "08:00:00"}});
    // A header stored before the later columns: every one of them Null.
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "4"}, {"ok", "N"}, {"un", "X"}, {"respseg", "9"}});
    auto w = abre("1", "3");
    EXPECT_EQ(w->cboTpEmit->currentText(), "1 Prest.Srv.");
    EXPECT_EQ(w->CboTpTransp->currentText(), "3 - CTC");
    EXPECT_EQ(w->cboTpVP->currentText(), "04 - Leitura de Placa");
    EXPECT_EQ(w->cboCBVeic->currentText(), "07 -Veic.5 Eixos");
    EXPECT_EQ(w->txtUn->currentText(), "2 - TON");
    EXPECT_EQ(w->txtpcarr->currentText(), "03 - Graneleiro");
    EXPECT_EQ(w->txtprod->currentText(), "06 - Outros");
    EXPECT_EQ(w->txtpcarrr->currentIndex(), -1);
    EXPECT_EQ(w->cboRespSeg->currentText(), "2 - Contratante");
    EXPECT_EQ(w->txtCnpjResp->text(), "99");
    EXPECT_EQ(w->cboTpCarga->currentText(), "11 - Perigosa (carga geral)");
    EXPECT_EQ(w->txtValorVP->text(), "12,50");
    EXPECT_TRUE(w->txtCbar->text().isEmpty());
    EXPECT_EQ(w->txtdte->date(), QDate(2026, 2, 3));
    // No documents: the value and weight stored stay.
    EXPECT_EQ(w->txtvrcarga->text(), "R$ 900,00");
    EXPECT_EQ(w->txtpeso->text(), "70");
    // Edited and left again without saving: the stored header comes back.
    w->txtPlaca->setText("ZZZ0000");
    escolhe(w->CboTpTransp, "1");
    saiDoNumero(*w);
    EXPECT_EQ(w->txtPlaca->text(), "");
    EXPECT_EQ(w->CboTpTransp->currentText(), "3 - CTC");

    auto w2 = abre("1", "4");
    EXPECT_EQ(w2->cboTpEmit->currentText(), QString::fromUtf8("2 T.Carga Própria"));
    EXPECT_EQ(w2->CboTpTransp->currentText(), "2 - TAC");
    EXPECT_EQ(w2->cboTpVP->currentText(), "01 - TAG");
    EXPECT_EQ(w2->cboCBVeic->currentText(), "02 -Veic.2 Eixos");
    EXPECT_EQ(w2->cboTpCarga->currentText(), QString::fromUtf8("01 - Granel Sólido"));
    EXPECT_EQ(w2->txtUn->currentIndex(), -1);
    EXPECT_EQ(w2->cboRespSeg->currentIndex(), -1);
    EXPECT_EQ(w2->txtValorVP->text(), "0,00");
}

TEST_F(MdfeJanela, ListasDoEmitenteEDoSeguro)
{
    auto w = abre("1", "2");
    escolhe(w->cboTpEmit, "1");
    EXPECT_TRUE(w->Frame2->isEnabled());
    escolhe(w->cboTpEmit, "2");
    EXPECT_TRUE(w->Frame2->isEnabled());
    w->txtCnpjResp->setText("55");
    escolhe(w->cboRespSeg, "2");
    EXPECT_EQ(w->txtCnpjResp->text(), "55");
    escolhe(w->cboRespSeg, "1");
    EXPECT_EQ(w->txtCnpjResp->text(), MdfeInstall::kCnpjEmitente);
    // Typed letters become capitals.
    qtenv::keyClicks(w->txtPlaca, "abc1d23");
    EXPECT_EQ(w->txtPlaca->text(), "ABC1D23");
    // Leaving the additional information cleans it: no accents, a line break becomes ";".
    w->txtObs->setFocus();
    w->txtObs->setPlainText(Q("  Carga Ação\nfrágil "));
    w->txtPlaca->setFocus();
    qtenv::processEvents();
    EXPECT_EQ(w->txtObs->toPlainText(), "Carga Acao;fragil");
    // Esc closes the window.
    qtenv::keyClick(w->txtPlaca, Qt::Key_Escape);
    EXPECT_TRUE(w->isUnloaded());
}

TEST_F(MdfeJanela, PercursoEDocumentosRemovidosPelaGrade)
{
    inst.linha("mdfufper", {{"serie", "1"}, {"mdfnr", "5"}, {"ufper", "SP"}});
    auto w = abre("1", "5");
    // A new manifest with route rows already: defaults, and the rows listed.
    EXPECT_EQ(Coluna(w->DBGrid1, "ufper"), QStringList{"SP"});
    EXPECT_EQ(w->txtdte->date(), clk::Date());
    escolhe(w->txtUfPerc, "SP");
    w->Command2->click();
    EXPECT_EQ(Coluna(w->DBGrid1, "ufper"), (QStringList{"SP", "SP"}));
    w->txtUfPerc->setCurrentIndex(-1);
    dialogs.expectMsg("Selecione a UF do percurso!");
    w->Command2->click();
    EXPECT_EQ(inst.filhos("mdfufper", "ufper", "1", "5").size(), 2);

    w->DBGrid1->setCurrentCell(0, 0);
    dialogs.expectMsg("Confirma o cancelamento do item selecionado?", dlg::vbNo);
    w->DBGrid1_DblClick();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbDefaultButton2 + dlg::vbQuestion);
    EXPECT_EQ(w->DBGrid1->rowCount(), 2);
    EXPECT_EQ(w->focusWidget(), w->txtUfPerc);
    dialogs.expectMsg("Confirma o cancelamento", dlg::vbYes);
    w->DBGrid1_DblClick();
    EXPECT_EQ(w->DBGrid1->rowCount(), 1);

    // Documents: the totals drop at once by the removed one.
    auto banco = inst.banco();
    mdfe::IncluiDocumento(*banco, "1", "5", {chave10, 100.50, 1000, "35SP", "50308SAO PAULO"});
    mdfe::IncluiDocumento(*banco, "1", "5", {chave11, 200, 250.5, "41PR", "06902CURITIBA"});
    w->TotalizaDocumentos();
    EXPECT_EQ(w->txtvrcarga->text(), "R$ 300,50");
    EXPECT_EQ(w->txtpeso->text(), "1250,5");
    w->DBGrid2->setCurrentCell(1, 0);
    w->DBGrid2_DblClick();
    EXPECT_EQ(w->txtvrcarga->text(), "R$ 100,50");
    EXPECT_EQ(w->txtpeso->text(), "1000");
    w->DBGrid2_DblClick();
    w->DBGrid2_DblClick();  // an empty grid: nothing
    EXPECT_EQ(w->txtvrcarga->text(), "R$ 0,00");

    mdfe::IncluiCondutor(*banco, "1", "5", "1", "A");
    w->Command5->click();  // an empty name: nothing added, the grid re-read
    EXPECT_EQ(w->DBGrid3->rowCount(), 1);
    w->DBGrid3->setCurrentCell(0, 0);
    w->DBGrid3_DblClick();
    EXPECT_EQ(w->DBGrid3->rowCount(), 0);
}

TEST_F(MdfeJanela, DocumentosPorChaveEPicker)
{
    auto w = abre("1", "6");
    // A CT-e asks weight and value and always opens the picker; closed without a choice the
    // unloading place stays as it was.
    w->txtnmciddesc->setText("50308SAO PAULO");
    w->txtufdesc->setText("35SP");
    w->txtchavecte->setText(MdfeInstall::Chave("3", "77", "57"));
    QString titulo;
    picker(-1, &titulo);
    dialogs.queueInputCancel().queueInput("1.500,5").queueInput("").queueInput("2000");
    w->Command6->click();
    EXPECT_EQ(dialogs.inputs()[0].title, "CTe");
    EXPECT_EQ(dialogs.inputs()[1].prompt, "Informe o Peso da Carga:");
    EXPECT_EQ(dialogs.inputs()[3].prompt, "Informe o Valor da Carga:");
    EXPECT_EQ(titulo, "Localiza Código Cidade - Tabela Ibge");
    EXPECT_EQ(inst.filhos("MDFNF", "qtde", "1", "6"), QStringList{"1500.5"});
    EXPECT_EQ(inst.filhos("MDFNF", "valor", "1", "6"), QStringList{"2000"});
    EXPECT_EQ(inst.filhos("MDFNF", "nmcid", "1", "6"), QStringList{"50308SAO PAULO"});
    EXPECT_EQ(inst.filhos("MDFNF", "nrnfe", "1", "6"), QStringList{"77"});
    EXPECT_EQ(inst.filhos("MDFNF", "serienfe", "1", "6"), QStringList{"3"});
    EXPECT_EQ(Coluna(w->DBGrid2, "tpdoc"), QStringList{"57"});

    // An NF-e key typed by hand, with no unloading place: its value is asked, and the picker,
    // captioned for the unloading, gives the place.
    w->txtnmciddesc->clear();
    w->txtufdesc->clear();
    w->txtchavecte->setText(chave11);
    picker(0, &titulo);
    dialogs.queueInput("10").queueInput("99,9");
    w->Command6->click();
    EXPECT_EQ(titulo, "SELECIONE O MUNICIPIO DE DESCARGA");
    EXPECT_EQ(dialogs.inputs()[4].title, "NFe");
    EXPECT_TRUE(dialogs.inputs()[4].defaultText.isEmpty());
    EXPECT_EQ(w->txtnmciddesc->text(), "06902CURITIBA");
    EXPECT_EQ(w->txtufdesc->text(), "41PR");
    EXPECT_EQ(inst.filhos("MDFNF", "valor", "1", "6"), (QStringList{"2000", "99.9"}));

    // Keys the authority would refuse add nothing.
    for (const QString& ruim : {QString(), chave11.left(43) + QString::number((chave11.right(1).toInt() + 1) % 10),
                                MdfeInstall::Chave("1", "5", "58"), QString("1234")}) {
        w->txtchavecte->setText(ruim);
        dialogs.expectMsg(QString::fromUtf8("Chave de acesso inválida!"));
        w->Command6->click();
    }
    EXPECT_EQ(inst.filhos("MDFNF", "Chave", "1", "6").size(), 2);

    // Loading place from the picker.
    picker(1);
    w->Command8_Click();
    EXPECT_EQ(w->txtnmcidcarr->text(), "50308SAO PAULO");
    EXPECT_EQ(w->txtufcarr->text(), "35SP");
}

TEST_F(MdfeJanela, ConsultaDaNotaPorNumero)
{
    auto w = abre("1", "8");
    w->txtSerCte->setText("1");
    w->txtNRcte->setText("10");
    EXPECT_EQ(w->txtchavecte->text(), chave10);
    // A number without invoice empties key, driver and plates, keeps the unloading place.
    w->txtNRcte->setText("1'0");
    EXPECT_TRUE(w->txtchavecte->text().isEmpty());
    EXPECT_TRUE(w->txtPlaca->text().isEmpty());
    EXPECT_TRUE(w->txtplacar->text().isEmpty());
    EXPECT_EQ(w->txtnmciddesc->text(), "50308SAO PAULO");
    EXPECT_EQ(w->txtufcarr->text(), "35SP");
    // An invoice with a Null trailer leaves the trailer box as it was; its carrier drives
    // when it is a person with a CPF.
    inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "12"}, {"Chave", chave11}, {"placa", "QQQ1111"},
                            {"cpftra", "529.982.247-25"}, {"nmtra", "TRANSP X"}, {"pl", "5,5"}, {"vrnf", 10}});
    inst.autorizada("12", chave11);
    w->txtplacar->setText("KEEP123");
    w->txtNRcte->setText("12");
    EXPECT_EQ(w->txtplacar->text(), "KEEP123");
    EXPECT_EQ(w->txtPlaca->text(), "QQQ1111");
    EXPECT_EQ(w->txtNmMot->text(), "TRANSP X");
    w->txtnmciddesc->setText("06902CURITIBA");
    w->txtufdesc->setText("41PR");
    dialogs.queueInput("5,5");
    w->Command6->click();
    EXPECT_EQ(dialogs.inputs().back().defaultText, "5,5");
    EXPECT_EQ(inst.filhos("MDFmot", "nmmot", "1", "8"), QStringList{"TRANSP X"});
    EXPECT_EQ(w->focusWidget(), w->txtara);
}

// "Incluir" asks the owner of the manifest's state and the NF-e's recorded state: the company's
// own NF-e denied by the authority carries no cargo, refused naming the rule; authorised, it goes in.
TEST_F(MdfeJanela, NfePropriaDenegadaNaoEntra)
{
    auto w = abre("1", "22");
    const auto chave = [](const QString& n) { return MdfeInstall::ChaveDaEmpresa(n); };
    for (const char* n : {"40", "41"})
        inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", n}, {"Chave", chave(n)}, {"CDCIDADE", "06902"},
                                {"cidade", "CURITIBA"}, {"cdUF", "41"}, {"uf", "PR"}, {"pl", "10"}, {"vrnf", 100}});
    inst.desfecho("40", chave("40"), "110");  // denied, as the follow-up records the authority's answer
    inst.autorizada("41", chave("41"));

    w->txtSerCte->setText("1");
    w->txtNRcte->setText("40");
    ASSERT_EQ(w->txtchavecte->text(), chave("40"));
    dialogs.expectMsg(Q("NF-e 40 denegada!"));
    w->Command6->click();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains("677"));
    EXPECT_FALSE(inst.filhos("MDFNF", "Chave", "1", "22").contains(chave("40")));

    w->txtNRcte->setText("41");
    dialogs.queueInput("10");
    w->Command6->click();
    EXPECT_TRUE(inst.filhos("MDFNF", "Chave", "1", "22").contains(chave("41")));
    dialogs.verify();
}

// NF-e 91 handed over under a first key, never answered, and authorised under a second: the first
// key typed in the window is refused at "Incluir", naming the authorised key, and never reaches
// the manifest; the authorised key is allowed.
TEST_F(MdfeJanela, NfeKeySupersededByItsAuthorisedKeyIsRefusedNamingIt)
{
    auto w = abre("1", "22");
    const QString primeira = MdfeInstall::ChaveDaEmpresa("91");
    const QString autorizada = desfecho_nfe::Chave(MdfeInstall::kCnpjEmitente, "1", "91", QDate(2026, 5, 13));
    inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "91"}, {"Chave", primeira}, {"CDCIDADE", "06902"},
                            {"cidade", "CURITIBA"}, {"cdUF", "41"}, {"uf", "PR"}, {"pl", "10"}, {"vrnf", 100},
                            {"dte", "2026-05-12"}});
    ASSERT_TRUE(nfe::estado::RegistraEntrega(inst.banco(), "1", "91", 1, primeira));
    desfecho_nfe::NaoConsta(inst.banco(), primeira);  // the status query: never reached the authority
    inst.autorizada("91", autorizada);

    w->txtchavecte->setText(primeira);
    dialogs.expectMsg(Q("NF-e 91: a chave %1 não foi autorizada pela SEFAZ. A NF-e foi autorizada com a chave %2")
                          .arg(primeira, autorizada));
    w->Command6->click();  // "Incluir"
    dialogs.verify();
    EXPECT_TRUE(inst.filhos("MDFNF", "Chave", "1", "22").isEmpty());

    EXPECT_TRUE(mdfe::PermiteNfeNoManifesto(*inst.banco(), autorizada).permitida);
}

// The NF-e's key left after a 217 (the invoice authorised under another key of its number),
// typed shortly after that authorisation or years later: "Incluir" refuses it, naming the key to
// carry, and includes nothing.
TEST_F(MdfeJanela, NfeKeyLeftAfterA217IsRefusedHoweverLongAgo)
{
    const struct {
        const char* nome;
        QString nfnr;
        QDateTime agora;
    } casos[] = {
        {"logo depois", "93", QDateTime(QDate(2026, 5, 13), QTime(9, 0))},
        {"anos depois", "94", QDateTime(QDate(2031, 2, 3), QTime(9, 0))},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        clk::TestClock relogio(QDateTime(QDate(2026, 5, 12), QTime(10, 0)));
        const QString primeira = MdfeInstall::ChaveDaEmpresa(c.nfnr);
        const QString autorizada = desfecho_nfe::Chave(MdfeInstall::kCnpjEmitente, "1", c.nfnr, QDate(2026, 5, 13));
        inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", c.nfnr}, {"Chave", primeira}, {"CDCIDADE", "06902"},
                                {"cidade", "CURITIBA"}, {"cdUF", "41"}, {"uf", "PR"}, {"pl", "10"}, {"vrnf", 100},
                                {"dte", "2026-05-12"}});
        ASSERT_TRUE(nfe::estado::RegistraEntrega(inst.banco(), "1", c.nfnr, 1, primeira));
        desfecho_nfe::NaoConsta(inst.banco(), primeira);
        inst.autorizada(c.nfnr, autorizada);
        relogio.Set(c.agora);

        auto w = abre("1", "2" + c.nfnr);
        w->txtchavecte->setText(primeira);
        dialogs.expectMsg(Q("NF-e %1: a chave %2 não foi autorizada pela SEFAZ. A NF-e foi autorizada com a chave %3")
                              .arg(c.nfnr, primeira, autorizada));
        w->Command6->click();  // "Incluir"
        dialogs.verify();
        EXPECT_TRUE(inst.filhos("MDFNF", "Chave", "1", "2" + c.nfnr).isEmpty());
        EXPECT_TRUE(mdfe::PermiteNfeNoManifesto(*inst.banco(), autorizada).permitida);
    }
}

// The carrier of an invoice becomes a driver only when it is a person with a valid CPF: a
// company (the issuer itself on its own cargo) or a document that is no CPF is left out.
TEST_F(MdfeJanela, TransportadorDaNotaSoViraCondutorComCpf)
{
    struct Caso {
        QString cpftra;
        bool condutor;
    };
    const Caso casos[] = {
        {"11.222.333/0001-81", false},  // the issuer, own cargo
        {"11222333000181", false},
        {"111", false},
        {"", false},
        {"123.456.789-00", false},  // wrong check digits
        {"529.982.247-25", true},
        {"12345678909", true},
        {"52998224725", false},  // the carrier of an earlier invoice: listed already
    };
    auto w = abre("1", "20");
    int nf = 30;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cpftra.toStdString());
        const QString nfnr = QString::number(nf++);
        const QString chave = MdfeInstall::ChaveDaEmpresa(nfnr);
        inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", nfnr}, {"Chave", chave}, {"CDCIDADE", "06902"},
                                {"cidade", "CURITIBA"}, {"cdUF", "41"}, {"uf", "PR"}, {"cpftra", c.cpftra},
                                {"nmtra", "TRANSP " + nfnr}, {"pl", "10"}, {"vrnf", 100}});
        inst.autorizada(nfnr, chave);
        w->txtSerCte->setText("1");
        w->txtNRcte->setText(nfnr);
        ASSERT_EQ(w->txtchavecte->text(), chave);
        dialogs.queueInput("10");
        w->Command6->click();
        EXPECT_EQ(inst.filhos("MDFNF", "Chave", "1", "20").contains(chave), true);
        EXPECT_EQ(inst.filhos("MDFmot", "nmmot", "1", "20").contains("TRANSP " + nfnr), c.condutor);
    }
    EXPECT_EQ(inst.filhos("MDFmot", "cpf", "1", "20"), (QStringList{"529.982.247-25", "12345678909"}));
}

// A driver kept from before, without a valid CPF, refuses the save until it is removed.
TEST_F(MdfeJanela, CondutorSemCpfValidoRecusaASalva)
{
    inst.linha("MDFmot", {{"serie", "1"}, {"mdfnr", "21"}, {"cpf", "52998224725"}, {"nmmot", "MARIA SOUZA"}});
    inst.linha("MDFmot", {{"serie", "1"}, {"mdfnr", "21"}, {"cpf", "11.222.333/0001-81"}, {"nmmot", "TRANSCIA LTDA"}});
    auto w = abre("1", "21");
    escolhe(w->txtprod, "01");
    dialogs.expectMsg(QString::fromUtf8("--- ERRO --- O CONDUTOR TRANSCIA LTDA NÃO TEM CPF VÁLIDO (11.222.333/0001-81)!"));
    w->Command1->click();
    EXPECT_FALSE(w->Command4->isEnabled());
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from mdf where mdfnr = '21'").toInt(), 0);
    // Removed from the grid, the save goes through.
    ASSERT_EQ(w->DBGrid3->rowCount(), 2);
    w->DBGrid3->setCurrentCell(1, 0);
    w->DBGrid3_DblClick();
    w->Command1->click();
    EXPECT_TRUE(w->Command4->isEnabled());
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from mdf where mdfnr = '21'").toInt(), 1);
}

// The wheel type "00 - Não Aplic." is refused at the save, as the transmission would refuse
// it; each of the schema's codes is saved.
TEST_F(MdfeJanela, RodadoNaoAplicavelRecusadoAoSalvar)
{
    auto w = abre("1", "22");
    escolhe(w->txtprod, "00");
    dialogs.expectMsg(QString::fromUtf8("Erro! Informe o tipo do rodado do veículo (01 a 06)!"));
    w->Command1->click();
    EXPECT_FALSE(w->Command3->isEnabled());
    EXPECT_FALSE(w->Command4->isEnabled());
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from mdf where mdfnr = '22'").toInt(), 0);
    for (const char* codigo : {"01", "02", "03", "04", "05", "06"}) {
        SCOPED_TRACE(codigo);
        escolhe(w->txtprod, codigo);
        w->Command1->click();
        EXPECT_TRUE(w->Command4->isEnabled());
        EXPECT_EQ(inst.banco()->Scalar("select tprod from mdf where mdfnr = '22'").toInt(), QString(codigo).toInt());
    }
}

// Plates and the RNTRC are kept as the manifest carries them, typed as the clerk types them
// (hyphen, blank, small letters, the RNTRC's dots); a value of no such form is refused naming
// its box, and nothing is saved.
TEST_F(MdfeJanela, PlacasERntrcDigitadosComoOBalconista)
{
    struct Caso {
        const char* caixa;
        const char* digitado;
        const char* coluna;
        const char* gravado;  // nullptr: refused with the message
        const char* recusa;
    };
    const Caso casos[] = {
        {"txtPlaca", "EJK-2B45", "placa", "EJK2B45", nullptr},
        {"txtPlaca", "ejk 2b45", "placa", "EJK2B45", nullptr},
        {"txtPlaca", "abc-1234", "placa", "ABC1234", nullptr},
        {"txtplacar", "xyz-9e87", "placar", "XYZ9E87", nullptr},
        {"txtplacar", "", "placar", "", nullptr},
        {"txtrntrc", "45.123.456", "rntrc", "45123456", nullptr},
        {"txtrntrc", "00000000", "rntrc", "00000000", nullptr},
        {"txtrntrc", "", "rntrc", "", nullptr},
        {"txtPlaca", "EJK-2B4", "placa", nullptr, "Erro! Placa inválida em \"Placa\": EJK-2B4."},
        {"txtPlaca", "EJKB2345", "placa", nullptr, "Erro! Placa inválida em \"Placa\": EJKB2345."},
        {"txtplacar", "12-3456", "placar", nullptr, "Erro! Placa inválida em \"Reboque Placa\": 12-3456."},
        {"txtrntrc", "4512345", "rntrc", nullptr, "Erro! RNTRC inválido em \"RNTRC\": 4512345. O RNTRC tem 8 dígitos."},
        {"txtrntrc", "451234567", "rntrc", nullptr, "Erro! RNTRC inválido em \"RNTRC\": 451234567."},
        // The weights as every number box reads them, in whole kilograms.
        {"txtara", "8.500", "tara", "8500", nullptr},
        {"txtara", "0", "tara", "0", nullptr},
        {"txtcapkgr", "999.999", "capkgr", "999999", nullptr},
        {"txtarar", "12500", "tarar", "12500", nullptr},
        {"txtarar", "8,5", "tarar", nullptr, "Erro! Peso inválido em \"Tara KG\" do reboque: 8,5."},
        {"txtcapkgr", "1.000.000", "capkgr", nullptr, "Erro! Peso inválido em \"Cap.KG\" do reboque: 1.000.000."},
        {"txtara", "8 t", "tara", nullptr, "Erro! Peso inválido em \"Tara KG\" do veículo: 8 T."},
    };
    int numero = 40;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.caixa) + " " + c.digitado);
        const QString n = QString::number(numero++);
        auto w = abre("1", n);
        escolhe(w->txtprod, "01");
        w->txtPlaca->setText("ABC1D23");
        auto* caixa = w->findChild<QLineEdit*>(c.caixa);
        ASSERT_TRUE(caixa);
        caixa->clear();
        qtenv::keyClicks(caixa, c.digitado);
        if (c.recusa)
            dialogs.expectMsg(Q(c.recusa));
        w->Command1->click();
        dialogs.verify();
        if (c.recusa) {
            EXPECT_EQ(w->focusWidget(), caixa);
            EXPECT_FALSE(w->Command4->isEnabled());
            EXPECT_EQ(inst.banco()->Scalar("select count(*) from mdf where mdfnr = ?", {n}).toInt(), 0);
            continue;
        }
        EXPECT_TRUE(w->Command4->isEnabled());
        EXPECT_EQ(caixa->text(), c.gravado);
        const QString sql = QString("select coalesce(%1, '') from mdf where mdfnr = ?").arg(c.coluna);
        EXPECT_EQ(inst.banco()->Scalar(sql, {n}).toString(), c.gravado);
    }
}

// A carrier providing the service ("Tp.Emitente" 1) gives its RNTRC, and the contractor who
// insures the cargo ("Resp.Seguro" 2) its document: "Salvar" refuses either left blank, naming
// the box and focusing it, and stores nothing; filled in, the header is stored.
TEST_F(MdfeJanela, RntrcDoPrestadorEDocumentoDoSeguroDoContratante)
{
    auto w = abre("1", "70");
    escolhe(w->txtprod, "01");
    w->txtPlaca->setText("ABC1D23");
    escolhe(w->cboTpEmit, "1");
    w->txtrntrc->clear();
    dialogs.expectMsg(QString::fromUtf8("(\"Tp.Emitente\" 1) informa no MDF-e o seu \"RNTRC\", que está em branco"));
    w->Command1->click();
    EXPECT_EQ(w->focusWidget(), w->txtrntrc);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from mdf where mdfnr = '70'").toInt(), 0);
    qtenv::keyClicks(w->txtrntrc, "12345678");
    escolhe(w->cboRespSeg, "2");
    w->txtCnpjResp->clear();
    dialogs.expectMsg("\"Cnpj.Resp.Seg.\" está em branco");
    w->Command1->click();
    EXPECT_EQ(w->focusWidget(), w->txtCnpjResp);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from mdf where mdfnr = '70'").toInt(), 0);
    qtenv::keyClicks(w->txtCnpjResp, "11.222.333/0001-81");
    w->Command1->click();
    dialogs.verify();
    EXPECT_EQ(inst.banco()->Scalar("select rntrc from mdf where mdfnr = '70'").toString(), "12345678");
    // A shop's own cargo gives no RNTRC.
    auto w2 = abre("1", "71");
    escolhe(w2->txtprod, "01");
    w2->txtPlaca->setText("ABC1D23");
    escolhe(w2->cboTpEmit, "2");
    w2->txtrntrc->clear();
    w2->Command1->click();
    dialogs.verify();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from mdf where mdfnr = '71'").toInt(), 1);
}

// The trip's start is read as every time box reads it and stored as the manifest carries it;
// what is no time is refused naming the box, and nothing is stored.
TEST_F(MdfeJanela, HoraDoInicioDaViagemDigitada)
{
    const struct {
        const char* digitado;
        const char* gravada;  // "" refused
    } casos[] = {
        {"830", "08:30:00"}, {"8:30", "08:30:00"}, {"1430", "14:30:00"}, {"0:00", "00:00:00"},
        {"23:59:59", "23:59:59"}, {"25:00", ""}, {"12:60", ""}, {"8H", ""},
    };
    int numero = 40;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        const QString nr = QString::number(++numero);
        auto w = abre("1", nr);
        escolhe(w->txtprod, "01");
        w->txthrv->clear();
        qtenv::keyClicks(w->txthrv, c.digitado);
        if (!*c.gravada)
            dialogs.expectMsg(QString::fromUtf8("Erro! Hora inválida!\r\nHr.Inicio Viag.: ") + c.digitado);
        w->Command1->click();
        dialogs.verify();
        EXPECT_EQ(inst.banco()->Scalar("select hrv from mdf where mdfnr = ?", {nr}).toString(), c.gravada);
        EXPECT_EQ(w->Command4->isEnabled(), *c.gravada != 0);
    }
}

// A manifest kept by an earlier version, its trip's start stored in that version's form, opens
// with the time as the manifest carries it and is saved so, without a refusal.
TEST_F(MdfeJanela, HoraDaViagemGuardadaPorVersaoAnterior)
{
    const struct {
        const char* guardada;
        const char* mostrada;
    } casos[] = {{"1430:00", "14:30:00"}, {"830:00", "08:30:00"}, {"0000:00", "00:00:00"}, {"8:30:00", "08:30:00"}};
    int numero = 60;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.guardada);
        const QString nr = QString::number(++numero);
        inst.linha("mdf", {{"serie", "1"}, {"mdfnr", nr}, {"ok", "N"}, {"tpemit", "2"}, {"tprod", 1},
                           {"dte", "2026-05-12"}, {"dtv", "2026-05-12"}, {"hrv", c.guardada}});
        auto w = abre("1", nr);
        EXPECT_EQ(w->txthrv->text(), c.mostrada);
        w->Command1->click();
        dialogs.verify();
        EXPECT_EQ(inst.banco()->Scalar("select hrv from mdf where mdfnr = ?", {nr}).toString(), c.mostrada);
    }
}

// Only the toll-voucher types the schema takes are offered; a row stored with a type no longer
// offered shows none and is saved without one.
TEST_F(MdfeJanela, TiposDeValePedagioDoEsquema)
{
    auto w = abre("1", "23");
    QStringList itens;
    for (int i = 0; i < w->cboTpVP->count(); ++i)
        itens << w->cboTpVP->itemText(i);
    EXPECT_EQ(itens, (QStringList{"01 - TAG", "04 - Leitura de Placa"}));
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "24"}, {"ok", "N"}, {"tprod", 1}, {"TPVP", "03"}});
    auto w2 = abre("1", "24");
    EXPECT_EQ(w2->cboTpVP->currentIndex(), -1);
    w2->Command1->click();
    EXPECT_EQ(inst.banco()->Scalar("select TPVP from mdf where mdfnr = '24'").toString(), "");
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "25"}, {"ok", "N"}, {"tprod", 1}, {"TPVP", "04"}});
    auto w3 = abre("1", "25");
    EXPECT_EQ(w3->cboTpVP->currentText(), "04 - Leitura de Placa");
}

TEST_F(MdfeJanela, AutorizadoNaoMuda)
{
    const QString chave = MdfeInstall::ChaveManifesto("9");
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "9"}, {"ok", "N"}, {"Chave", chave}, {"placa", "AAA0001"}});
    inst.linha("MdfCtrl", {{"serie", "1"}, {"ctenr", "9"}, {"ok", "N"}});
    inst.autorizaManifesto("9", chave);
    inst.linha("mdfufper", {{"serie", "1"}, {"mdfnr", "9"}, {"ufper", "SP"}});
    auto w = abre("1", "9");
    w->txtPlaca->setText("BBB0002");
    dialogs.expectMsg("MDF-e Já Autorizado Pela SEFAZ! Não pode alterar nem transmitir novamente!");
    w->Command1->click();
    EXPECT_EQ(inst.banco()->Scalar("select Chave || placa from mdf where mdfnr = '9'").toString(), chave + "AAA0001");
    escolhe(w->txtUfPerc, "PR");
    dialogs.expectMsg("MDF-e Já Autorizado Pela SEFAZ! Não pode alterar nem transmitir novamente!");
    w->Command2->click();
    w->DBGrid1->setCurrentCell(0, 0);
    dialogs.expectMsg("Confirma o cancelamento", dlg::vbYes).expectMsg("MDF-e Já Autorizado Pela SEFAZ! Não pode alterar nem transmitir novamente!");
    w->DBGrid1_DblClick();
    EXPECT_EQ(inst.filhos("mdfufper", "ufper", "1", "9"), QStringList{"SP"});
    // The owners are shown and not changed.
    dialogs.onModal<frmCte_EMSS_Prop>([this](frmCte_EMSS_Prop& p) {
        dialogs.expectMsg("MDF-e Já Autorizado Pela SEFAZ! Não pode alterar nem transmitir novamente!");
        p.Command1->click();
        return 0;
    });
    w->Command7->click();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from MDFPropV").toInt(), 0);
}

// A save refused because the manifest is authorised or cancelled changes nothing: "Visualizar"
// and "Transmitir" stay available.
TEST_F(MdfeJanela, SalvarRecusadoDeixaVisualizarETransmitir)
{
    for (const char* ok : {"S", "C"}) {
        SCOPED_TRACE(ok);
        const QString chave = MdfeInstall::ChaveManifesto("9");
        inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "9"}, {"ok", "N"}, {"Chave", chave}});
        inst.linha("MdfCtrl", {{"serie", "1"}, {"ctenr", "9"}, {"ok", "N"}});
        inst.autorizaManifesto("9", chave);
        if (std::string(ok) == "C")
            inst.cancelaManifesto("9", chave);
        auto w = abre("1", "9");
        dialogs.expectMsg(std::string(ok) == "S" ? "MDF-e Já Autorizado Pela SEFAZ! Não pode alterar" : "MDF-e Cancelado! Não pode alterar");
        w->Command1->click();
        EXPECT_TRUE(w->Command3->isEnabled());
        EXPECT_TRUE(w->Command4->isEnabled());
        EXPECT_EQ(inst.banco()->Scalar("select Chave from mdf where mdfnr = '9'").toString(), chave);
        inst.banco()->Execute("delete from mdf");
        inst.banco()->Execute("delete from MdfCtrl");
    }
    dialogs.verify();
}

TEST_F(MdfeJanela, TransmissaoAutorizadaFechaAJanela)
{
    inst.linha("MdfCtrl", {{"serie", "1"}, {"ctenr", "3"}, {"ok", "N"}});
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "3"}, {"ok", "N"}});
    // Not authorised: told, and the window stays.
    QString modo;
    janelas::Registra("frmMDF_XML", [&modo] { modo = Var.ModoGeracaoXml + Var.SerieDocumento + Var.NumeroDocumento; });
    auto w = abre("1", "3");
    dialogs.expectMsg(QString::fromUtf8("MDF-e não autorizado!"));
    w->Command4->click();
    EXPECT_EQ(modo, "N13");
    EXPECT_EQ(Var.EmissaoSolicitada.toString(), "S");
    EXPECT_TRUE(w->isVisible());
    w->Command3->click();  // preview
    EXPECT_EQ(modo, "S13");
    EXPECT_EQ(Var.ProcessoConcluido, "N");

    janelas::Registra("frmMDF_XML", [] { Var.ProcessoConcluido = "S"; });
    w->Command4->click();
    EXPECT_TRUE(w->isUnloaded());
    // The transmission window records what the protocol says; a flag alone records nothing.
    EXPECT_EQ(inst.banco()->Scalar("select ok from mdf where mdfnr = '3'").toString(), "N");
    EXPECT_EQ(inst.banco()->Scalar("select ok from MdfCtrl where ctenr = '3'").toString(), "N");
}

TEST_F(MdfeJanela, AlteracaoSemManifestoCarregadoRecusada)
{
    Var.NovoManifesto = "N";
    frmMDF_EMSS w;
    ASSERT_TRUE(w.Load());
    w.txtSerie->setText("1");
    w.txtCtenr->setText("20");
    w.txtUfPerc->setCurrentIndex(0);
    dialogs.expectMsg(QString::fromUtf8("Informe a série e o número do MDF-e!"));
    w.Command2_Click();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from mdfufper").toInt(), 0);
}

// "Incluir" of the documents follows the manifest being loaded, whoever gave its number: the
// new number taken, an open manifest handed over by its opener; with no number nothing is
// loaded and it stays off.
TEST_F(MdfeJanela, IncluirDocumentoProntoSemSairDoNumero)
{
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "7"}, {"ok", "N"}, {"dte", "2026-05-12"}});
    inst.linha("MdfCtrl", {{"serie", "1"}, {"ctenr", "7"}, {"ok", "N"}});
    struct Caso {
        const char* nome;
        const char* novo;
        const char* serie;
        const char* numero;
        bool incluir;
    };
    const Caso casos[] = {
        {"aberto pelo nome", "N", "1", "7", true},
        {"sem número", "N", "", "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Var.NovoManifesto = c.novo;
        Var.SerieDocumento = c.serie;
        Var.NumeroDocumento = c.numero;
        frmMDF_EMSS w;
        ASSERT_TRUE(w.Load());
        EXPECT_EQ(w.Command6->isEnabled(), c.incluir);
        EXPECT_EQ(w.txtCtenr->text(), c.numero);
        w.Unload();
    }
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
}

TEST(MdfeProprietarios, SalvaListaERemove)
{
    MdfeInstall inst;
    DialogScript dialogs;
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "30";
    inst.linha("MDFPropV", {{"serie", "1"}, {"mdfnr", "31"}, {"nome", "OUTRO"}});
    frmCte_EMSS_Prop w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Dados Proprietário do Veículo"));
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    qtenv::keyClicks(w.txtcpf, "11222333000181");
    qtenv::keyClicks(w.txtNome, "transp ltda");
    w.Combo4->setCurrentIndex(2);
    w.Combo1->setCurrentIndex(1);
    w.Command1->click();
    EXPECT_TRUE(w.txtcpf->text().isEmpty());
    EXPECT_EQ(w.focusWidget(), w.txtcpf);
    EXPECT_EQ(w.Combo1->currentText(), QString::fromUtf8("Tração"));
    qtenv::keyClicks(w.txtNome, "segundo");
    w.Command1->click();
    EXPECT_EQ(inst.filhos("MDFPropV", "nome", "1", "30"), (QStringList{"TRANSP LTDA", "SEGUNDO"}));
    EXPECT_EQ(inst.filhos("MDFPropV", "tpveic", "1", "30"), (QStringList{QString::fromUtf8("Tração"), QString::fromUtf8("Tração")}));
    EXPECT_EQ(inst.filhos("MDFPropV", "tpdono", "1", "30"), (QStringList{"2 - Outros", "2 - Outros"}));
    w.DBGrid1->setCurrentCell(0, 0);
    w.DBGrid1_DblClick();
    EXPECT_EQ(inst.filhos("MDFPropV", "nome", "1", "30"), QStringList{"SEGUNDO"});
    EXPECT_EQ(inst.filhos("MDFPropV", "nome", "1", "31"), QStringList{"OUTRO"});
    w.Command2->click();
    EXPECT_TRUE(w.isUnloaded());

    // Without a document the owners would land under another one's pair: refused.
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
    frmCte_EMSS_Prop w2;
    ASSERT_TRUE(w2.Load());
    w2.txtNome->setText("X");
    dialogs.expectMsg("Documento sem série e número");
    w2.Command1_Click();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from MDFPropV").toInt(), 2);
}

// The owner's RNTRC, typed bare or with its dots, is kept as its 8 digits; any other count of
// digits is refused naming the box and no owner is saved. A blank one is left for the manifest's
// writer, which refuses it.
TEST(MdfeProprietarios, RntrcDoProprietarioDeOitoDigitos)
{
    MdfeInstall inst;
    DialogScript dialogs;
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "32";
    frmCte_EMSS_Prop w;
    ASSERT_TRUE(qtenv::showActive(&w));
    struct Caso {
        const char* digitado;
        const char* gravado;  // nullptr: refused
    };
    const Caso casos[] = {{"87.654.321", "87654321"}, {"99999999", "99999999"}, {"", ""},
                          {"8765432", nullptr},       {"876543210", nullptr},   {"ISENTO", nullptr}};
    QStringList gravados;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        qtenv::keyClicks(w.txtcpf, "11222333000181");
        qtenv::keyClicks(w.txtrntrc, c.digitado);
        qtenv::keyClicks(w.txtNome, "transp ltda");
        if (!c.gravado)
            dialogs.expectMsg(Q("Erro! RNTRC inválido em \"RNTRC\" do proprietário: ") + c.digitado +
                              Q(". O RNTRC tem 8 dígitos."));
        w.Command1->click();
        dialogs.verify();
        if (c.gravado) {
            gravados << c.gravado;
        } else {
            EXPECT_EQ(w.focusWidget(), w.txtrntrc);
            for (QLineEdit* caixa : {w.txtcpf, w.txtrntrc, w.txtNome})
                caixa->clear();
        }
        EXPECT_EQ(inst.filhos("MDFPropV", "coalesce(rntrc, '')", "1", "32"), gravados);
    }
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
}

// The owner's document as typed, masked or bare: one with wrong check digits is refused naming
// the box, and no owner is saved. A CNPJ is kept without its mask, its letters in capitals; a
// CPF as typed.
TEST(MdfeProprietarios, DocumentoDoProprietarioConferido)
{
    MdfeInstall inst;
    DialogScript dialogs;
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "33";
    frmCte_EMSS_Prop w;
    ASSERT_TRUE(qtenv::showActive(&w));
    const struct {
        const char* digitado;
        const char* gravado;  // nullptr: refused
    } casos[] = {{"123.456.789-00", nullptr},
                 {"11.222.333/0001-80", nullptr},
                 {"00000000000", nullptr},
                 {"M4.Q8Z.B7W/0001-60", nullptr},
                 {"123.456.789-09", "123.456.789-09"},
                 {"12345678909", "12345678909"},
                 {"11222333000181", "11222333000181"},
                 {"11.222.333/0001-81", "11222333000181"},
                 {"M4.Q8Z.B7W/0001-66", "M4Q8ZB7W000166"},
                 {"mg7k2p9q000199", "MG7K2P9Q000199"},
                 {"00.000.000/0001-91", "00000000000191"},
                 {"ZZ.ZZZ.ZZZ/ZZZZ-62", "ZZZZZZZZZZZZ62"}};
    QStringList gravados;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        qtenv::keyClicks(w.txtcpf, c.digitado);
        qtenv::keyClicks(w.txtrntrc, "87654321");
        qtenv::keyClicks(w.txtNome, "joao transportes");
        if (!c.gravado)
            dialogs.expectMsg(Q("informado em \"Cnpj/Cpf\" do proprietário não é válido"));
        w.Command1->click();
        dialogs.verify();
        if (c.gravado) {
            gravados << c.gravado;
        } else {
            EXPECT_EQ(w.focusWidget(), w.txtcpf);
            for (QLineEdit* caixa : {w.txtcpf, w.txtrntrc, w.txtNome})
                caixa->clear();
        }
        EXPECT_EQ(inst.filhos("MDFPropV", "cpf", "1", "33"), gravados);
    }
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
}

TEST(MdfeJanelas, AbertasPeloNome)
{
    janelas::Reinicia();
    EXPECT_TRUE(janelas::Existe("frmMDF_EMSS"));
    EXPECT_TRUE(janelas::Existe("frmCte_EMSS_Prop"));
}

TEST_F(MdfeJanela, BancoSemAsTabelasDoManifesto)
{
    inst.banco()->Execute("drop table mdf");
    Var.NovoManifesto = "S";
    dialogs.expectMsg(Q("MODULO DE MDF-e NÃO HABILITADO!"));
    frmMDF_EMSS w;
    EXPECT_FALSE(w.Load());
    EXPECT_EQ(dialogs.messages().back().title, Q("ATENÇÃO"));
    EXPECT_TRUE(dialogs.inputs().empty());
}

// The clerk scrolls the window with the wheel, the pointer crossing a list and a date box: the
// page scrolls and neither changes. A box takes the wheel only once it has the focus.
TEST_F(MdfeJanela, RodaRolaAJanelaSemMudarAListaQueCruza)
{
    auto w = abre("1", "1");
    w->resize(1100, 400);  // a laptop's screen: the page scrolls
    qtenv::processEvents();
    QWidget* p = w->txtpcarr;
    while (p && !qobject_cast<QScrollArea*>(p))
        p = p->parentWidget();
    auto* area = qobject_cast<QScrollArea*>(p);
    ASSERT_TRUE(area);
    escolhe(w->txtpcarr, "02");
    struct Caso {
        QWidget* caixa;
        std::function<QString()> valor;
    };
    const Caso casos[] = {{w->txtpcarr, [&] { return w->txtpcarr->currentText(); }},
                          {w->txtdte, [&] { return w->txtdte->date().toString(Qt::ISODate); }}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caixa->objectName().toStdString());
        const QString antes = c.valor();
        // Over the box without the focus: the page moves down, the box keeps its value and
        // does not take the focus.
        w->txtCtenr->setFocus(Qt::TabFocusReason);
        area->ensureWidgetVisible(c.caixa, 0, 0);
        const int rolagem = area->verticalScrollBar()->value();
        ASSERT_LT(rolagem, area->verticalScrollBar()->maximum());
        qtenv::wheelOnScreen(c.caixa, -1);
        EXPECT_EQ(c.valor(), antes);
        EXPECT_GT(area->verticalScrollBar()->value(), rolagem);
        EXPECT_FALSE(c.caixa->hasFocus());
        // Once the clerk has moved into it, the wheel goes through its values.
        area->ensureWidgetVisible(c.caixa, 0, 0);
        c.caixa->setFocus(Qt::TabFocusReason);
        const int parada = area->verticalScrollBar()->value();
        qtenv::wheelOnScreen(c.caixa, -1);
        EXPECT_NE(c.valor(), antes);
        EXPECT_EQ(area->verticalScrollBar()->value(), parada);
    }
}

// The save refuses a road whose consecutive states do not border, naming "Percurso" and the
// pair, and a contractor's or the insurance's document with a wrong check digit, naming its box;
// corrected, the manifest is saved.
TEST_F(MdfeJanela, PercursoEDocumentosConferidosAoSalvar)
{
    auto w = abre("1", "30");
    escolhe(w->txtprod, "01");
    w->txtufcarr->setText("41PR");
    w->txtufdesc->setText("29BA");
    escolhe(w->txtUfPerc, "SP");
    w->Command2->click();
    dialogs.expectMsg("No percurso PR, SP, BA, SP e BA não fazem divisa: informe na \"UF Percurso\"");
    w->Command1->click();
    EXPECT_FALSE(w->Command4->isEnabled());
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from mdf where mdfnr = '30'").toInt(), 0);
    escolhe(w->txtUfPerc, "MG");
    w->Command2->click();
    w->Command1->click();
    EXPECT_TRUE(w->Command4->isEnabled());
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from mdf where mdfnr = '30'").toInt(), 1);

    struct Caso {
        QLineEdit* caixa;
        const char *errado, *certo, *recusa;
    };
    const Caso casos[] = {
        {w->txtCnpjCont, "11.222.333/0001-80", "11.222.333/0001-81", "\"Cnpj Contr/Tomador\""},
        {w->txtCnpjCont, "529.982.247-24", "52998224725", "\"Cnpj Contr/Tomador\""},
        {w->txtCnpjResp, "11222333000180", "11222333000181", "\"Cnpj.Resp.Seg.\""},
        {w->txtCnpjSeg, "24681357000141", "24681357000140", "\"Cnpj.Seguradora\""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.errado);
        c.caixa->setText(c.errado);
        dialogs.expectMsg(c.recusa);
        w->Command1->click();
        EXPECT_FALSE(w->Command4->isEnabled());
        c.caixa->setText(c.certo);
        w->Command1->click();
        EXPECT_TRUE(w->Command4->isEnabled());
    }
    dialogs.verify();
}

// A driver keyed by hand is a person with a valid CPF, masked or bare: any other document is
// refused as it is added, naming "Cpf Motorista", and nothing is added.
TEST_F(MdfeJanela, CondutorDigitadoConferidoAoIncluir)
{
    auto w = abre("1", "31");
    const struct {
        const char* cpf;
        const char* recusa;  // nullptr: added
    } casos[] = {
        {"123.456.789-00", "O CPF 123.456.789-00 informado em \"Cpf Motorista\" não é válido"},
        {"000.000.000-00", "\"Cpf Motorista\" não é válido"},
        {"11.222.333/0001-81", "O condutor deve ser uma pessoa"},
        {"", "O condutor deve ser uma pessoa"},
        {"529.982.247-25", nullptr},
        {"12345678909", nullptr},
        // A driver listed already, typed bare or masked.
        {"52998224725", "O condutor de CPF 52998224725 informado em \"Cpf Motorista\" já está na lista"},
        {"123.456.789-09", "já está na lista de condutores deste MDF-e"},
    };
    QStringList incluidos;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cpf);
        w->txtcpfMot->setText(c.cpf);
        w->txtNmMot->setText("PEDRO ALVES");
        if (c.recusa)
            dialogs.expectMsg(QString::fromUtf8(c.recusa));
        w->Command5->click();
        dialogs.verify();
        if (!c.recusa)
            incluidos << c.cpf;
        EXPECT_EQ(inst.filhos("MDFmot", "cpf", "1", "31"), incluidos);
    }
}

// The value and weight typed and stored stay when the manifest is reopened and its documents
// carry none; documents that carry them give their sums.
TEST_F(MdfeJanela, ValorEPesoDigitadosFicamQuandoOsDocumentosNaoTem)
{
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "6"}, {"ok", "N"}, {"vrcarga", 900.5}, {"peso", 70}});
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "7"}, {"ok", "N"}, {"vrcarga", 900.5}, {"peso", 70}});
    auto banco = inst.banco();
    mdfe::IncluiDocumento(*banco, "1", "6", {chave10, 0, 0, "35SP", "50308SAO PAULO"});
    mdfe::IncluiDocumento(*banco, "1", "7", {chave10, 100.5, 1000, "35SP", "50308SAO PAULO"});
    {
        auto w = abre("1", "6");
        EXPECT_EQ(w->txtvrcarga->text(), "R$ 900,50");
        EXPECT_EQ(w->txtpeso->text(), "70");
    }
    auto w = abre("1", "7");
    EXPECT_EQ(w->txtvrcarga->text(), "R$ 100,50");
    EXPECT_EQ(w->txtpeso->text(), "1000");
}

// A document counted twice is refused by the authority: the same NF-e or CT-e key added again
// is refused at "Incluir", naming it, before weight or value are asked; the manifest keeps one.
TEST_F(MdfeJanela, DocumentoRepetidoRecusadoAoIncluir)
{
    auto w = abre("1", "32");
    w->txtnmciddesc->setText("06902CURITIBA");
    w->txtufdesc->setText("41PR");
    const QString cte = MdfeInstall::Chave("3", "78", "57");
    for (const QString& chave : {chave11, cte}) {
        SCOPED_TRACE(chave.toStdString());
        w->txtchavecte->setText(chave);
        if (chave == cte)
            picker(-1);
        dialogs.queueInput("10").queueInput("9000");
        w->Command6->click();
        const auto perguntas = dialogs.inputs().size();
        w->txtchavecte->setText(chave);
        dialogs.expectMsg("A chave " + chave + QString::fromUtf8(" informada em \"Chave de Acesso da NF-e\" já está nos "
                                                                 "documentos deste MDF-e"));
        w->Command6->click();
        dialogs.verify();
        EXPECT_EQ(dialogs.inputs().size(), perguntas);
        EXPECT_EQ(inst.filhos("MDFNF", "Chave", "1", "32").count(chave), 1);
    }
    EXPECT_EQ(w->txtvrcarga->text(), "R$ 18.000,00");
}
