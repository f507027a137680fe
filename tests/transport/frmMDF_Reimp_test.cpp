// The manifest history window as the clerk uses it: the list and its filters, the buttons that
// follow the authorised file of the current row, printing, the month's e-mail and the hand-overs
// to the cancellation, query, recovery and closing windows.
#include "support/documento_valido.h"
#include "mdfe_eventos_apoio.h"
#include "transport/estado_mdfe.h"
#include "transport/entregas_transporte.h"
#include "mdfe_fixture.h"

#include "output/frmenviaemail.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/process.h"
#include "platform/text.h"
#include "nfe/porta_pacote.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "support/qt_env.h"
#include "transport/frmMDF_EMS.h"
#include "transport/frmMDF_Reimp.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QListWidget>
#include <QPushButton>

class MdfeHistorico : public ::testing::Test {
protected:
    MdfeHistorico()
    {
        janelas::Reinicia();
        Var.PastaAutorizados = inst.dados() + "/Autorizados/";
        Var.Ambiente = "2";
        Var.SerieDocumento.clear();
        Var.NumeroDocumento.clear();
    }
    ~MdfeHistorico() override { janelas::Reinicia(); }

    // A manifest of the company, series 1, emitted on dte; its key from the number. Its state as
    // its owner records it: a cancelled one ("C") with the day and reason of its cancellation.
    QString manifesto(const QString& numero, const QString& dte, const QVariant& openc = {},
                      const QString& placa = "ABC1D23", const QString& ok = "N") const
    {
        const QString chave = *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate::fromString(dte, Qt::ISODate),
                                              "1", numero);
        QVariantMap c{{"serie", "1"}, {"mdfnr", numero}, {"dte", dte}, {"Chave", chave}, {"ok", ok},
                      {"openc", openc}, {"placa", placa}};
        if (ok == "C")
            c.insert({{"dtc", dte}, {"motc", "ERRO NA EMISSAO DO DOCUMENTO"}});
        inst.linha("mdf", c);
        return chave;
    }
    // A file in the authorised month folder MMYYYY, as the monitor files it: an event's
    // registration, or the manifest's authorised copy.
    QString arquivo(const QString& mes, const QString& nome) const
    {
        const QString pasta = Var.PastaAutorizados + mes;
        QDir().mkpath(pasta);
        QFile f(pasta + "/" + nome);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        if (nome.contains("_1101"))
            f.write(EventoRegistrado(nome));
        else
            f.write(documento_valido::ProcMDFe(nome.left(44), "2", "935260000012345"));
        return f.fileName();
    }
    static QStringList Numeros(const frmMDF_Reimp& w)
    {
        QStringList out;
        for (int r = 0; r < w.DBGrid1->rowCount(); ++r)
            out << w.DBGrid1->texto(r, "mdfnr");
        return out;
    }
    static bool LinhaLigada(const frmMDF_Reimp& w)
    {
        const bool l = w.Command1->isEnabled();
        EXPECT_EQ(w.Command4->isEnabled(), l);
        EXPECT_EQ(w.Command8->isEnabled(), l);
        return l;
    }

    MdfeInstall inst;
    DialogScript dialogs;
    proc::Recorder gravador;
};

TEST_F(MdfeHistorico, BotoesSeguemOArquivoAutorizadoEImprime)
{
    const QString c5 = manifesto("5", "2026-04-10");
    const QString c6 = manifesto("6", "2026-05-02", "S", "ABC1D23", "S");  // authorised and closed
    const QString c7 = manifesto("7", "2026-03-01");
    const QString copia = arquivo("042026", c5 + "-procMDFe.xml");
    // The closing archive of 7, in the monitor's own letter case.
    arquivo("032026", c7 + "_110112_01-PROCEVENTOMDFE.xml");
    frmMDF_Reimp w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_EQ(w.windowTitle(), "MDF-e");
    EXPECT_EQ(Numeros(w), (QStringList{"6", "5", "7"}));
    EXPECT_FALSE(LinhaLigada(w));  // 6: its month folder does not exist

    w.DBGrid1->setCurrentCell(1, 0);
    EXPECT_TRUE(LinhaLigada(w));
    w.Command1->click();
    ASSERT_EQ(gravador.calls().size(), 1u);
    EXPECT_EQ(gravador.calls()[0].args, QStringList{"a=" + fs::Resolve(copia)});

    EXPECT_EQ(inst.banco()->Scalar("select openc from mdf where mdfnr = '7'").toString(), "");
    w.DBGrid1->setCurrentCell(2, 0);
    EXPECT_FALSE(LinhaLigada(w));
    EXPECT_EQ(inst.banco()->Scalar("select openc from mdf where mdfnr = '7'").toString(), "S");
    EXPECT_EQ(w.DBGrid1->texto(2, "openc"), "S");

    qtenv::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Escape);
    EXPECT_TRUE(w.isUnloaded());
}

// A closing handed over and still owed its answer greys the closing and the cancellation; the
// status query that ends its wait gives them back as soon as its window closes, on the same row.
TEST_F(MdfeHistorico, ConsultaSituacaoDevolveOsBotoesDaLinha)
{
    const QString c5 = manifesto("5", "2026-04-10");
    arquivo("042026", c5 + "-procMDFe.xml");
    manifesto("6", "2026-04-12");
    frmMDF_Reimp primeira;  // the list records 5 authorised, as it does
    ASSERT_TRUE(qtenv::showActive(&primeira));
    primeira.Unload();
    // Handed over as the closing window hands it, the monitor taking it.
    ASSERT_TRUE(mdfe::EntregaSePermitida(inst.banco(), "1", "5", mdfe::Acao::Encerrar,
                                         transporte::EntregaDe(c5, transporte::kPedidoEncerramento),
                                         [] { return true; })
                    .permitida);
    // The status query as it ends the wait of an event the authority does not hold.
    janelas::Registra("frmMDF_Consulta", [&] {
        mdfe::TomaChave();
        transporte::EncerraEntregas(*inst.banco(), c5, transporte::kPedidoEncerramento,
                                    QString::fromUtf8("SEFAZ: evento não consta"));
    });
    frmMDF_Reimp w;
    ASSERT_TRUE(qtenv::showActive(&w));
    w.DBGrid1->setCurrentCell(1, 0);  // 5
    ASSERT_EQ(w.DBGrid1->texto(w.DBGrid1->linhaAtual(), "mdfnr"), "5");
    EXPECT_FALSE(w.Command8->isEnabled());
    EXPECT_FALSE(w.Command4->isEnabled());
    w.Command5_Click();
    EXPECT_EQ(w.DBGrid1->texto(w.DBGrid1->linhaAtual(), "mdfnr"), "5");
    EXPECT_TRUE(w.Command8->isEnabled());
    EXPECT_TRUE(w.Command4->isEnabled());
    EXPECT_TRUE(dialogs.messages().empty());
}

// Manifests of 30 April: one closed that day, one closed on 2 May after the closing window's
// wait was given up (its archive filed under May, the month of the request), one closed in
// July. Visited in the history in August, each is marked closed, as CONFIRMAR finds them; a
// cancellation registered after its wait is recorded the same way.
TEST_F(MdfeHistorico, EncerramentoArquivadoEmMesPosteriorMarcaOManifesto)
{
    clk::TestClock relogio(QDateTime(QDate(2026, 8, 3), QTime(9, 0)));
    const std::pair<const char*, const char*> casos[] = {{"8", "042026"}, {"9", "052026"}, {"10", "072026"}};
    for (const auto& [numero, mes] : casos)
        arquivo(mes, manifesto(numero, "2026-04-30") + "_110112_01-procEventoMDFe.xml");
    manifesto("11", "2026-04-30");  // not closed
    // Cancelled on 2 May after the cancellation window's wait was given up.
    const QString c12 = manifesto("12", "2026-04-30");
    QFile f(arquivo("052026", c12 + "_110111_01-procEventoMDFe.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<procEventoMDFe><eventoMDFe><infEvento><chMDFe>" + c12.toLatin1() +
            "</chMDFe><dhEvento>2026-05-02T10:00:00-03:00</dhEvento><detEvento>"
            "<evCancMDFe><xJust>CARGA DESISTIDA PELO CLIENTE</xJust></evCancMDFe></detEvento></infEvento>"
            "</eventoMDFe><retEventoMDFe><infEvento><tpAmb>2</tpAmb><cStat>135</cStat></infEvento></retEventoMDFe>"
            "</procEventoMDFe>");
    f.close();
    frmMDF_Reimp w;
    ASSERT_TRUE(qtenv::showActive(&w));
    for (int r = 0; r < w.DBGrid1->rowCount(); ++r)
        w.DBGrid1->setCurrentCell(r, 0);
    for (const auto& [numero, mes] : casos)
        EXPECT_EQ(inst.banco()->Scalar("select openc from mdf where mdfnr = ?", {numero}).toString(), "S") << mes;
    EXPECT_EQ(inst.banco()->Scalar("select openc from mdf where mdfnr = '11'").toString(), "");
    EXPECT_EQ(inst.banco()->Scalar("select ok || dtc || motc from mdf where mdfnr = '12'").toString(),
              "C2026-05-02CARGA DESISTIDA PELO CLIENTE");
    EXPECT_EQ(inst.banco()->Scalar("select ok from mdf where mdfnr = '11'").toString(), "N");
}

TEST_F(MdfeHistorico, Filtros)
{
    // Still to be closed: authorised and not closed (015's "N", which no save or closing writes,
    // reads as open); a cancelled one never is; closed ones (authorised before) are not.
    manifesto("015", "2026-04-10", "N", "AAA1111", "S");
    manifesto("16", "2026-04-20", QVariant(), "BBB2222", "S");
    manifesto("20", "2026-04-21", QVariant(), "DDD4444", "C");
    manifesto("17", "2026-05-02", "S", "AAA1111", "S");
    manifesto("18", "2026-05-03", "S", "", "S");         // kept without a plate
    manifesto("19", "2026-05-04", "S", "CCC-3D33", "S");  // kept by an earlier version as typed
    frmMDF_Reimp w;
    ASSERT_TRUE(w.Load());
    struct Caso {
        QStringList respostas;  // the menu answer, then the prompts'
        QStringList numeros;
    };
    const std::vector<Caso> casos{
        {{"0", "x", "15"}, {}},
        {{"0", "015"}, {"015"}},
        {{"1", "31/02/2026", "10/04/2026", "20/04/2026"}, {"015", "16"}},
        {{"2", "AAA1111"}, {"015", "17"}},
        // A plate typed with its hyphen or a blank finds the plate as the manifests keep it.
        {{"2", "bbb-2222"}, {"16"}},
        {{"2", "aaa 1111"}, {"015", "17"}},
        // The plate kept with its hyphen is found typed either way; a blank plate finds none of
        // the manifests kept without one.
        {{"2", "CCC3D33"}, {"19"}},
        {{"2", "ccc-3d33"}, {"19"}},
        {{"2", ""}, {}},
        {{"2", "  "}, {}},
        {{"3"}, {"015", "16"}},
    };
    for (const Caso& c : casos) {
        for (const QString& r : c.respostas)
            dialogs.queueInput(r);
        w.Command7_Click();
        dialogs.verify();
        EXPECT_EQ(Numeros(w), c.numeros) << c.respostas.join(' ').toStdString();
    }
    // Anything else is refused and leaves the list as it was.
    for (const QString& r : QStringList{"", " 0", "01", "4"}) {
        dialogs.expectMsg(Q("Opção Inválida!")).queueInput(r);
        w.Command7_Click();
        dialogs.verify();
        EXPECT_EQ(Numeros(w), (QStringList{"015", "16"})) << r.toStdString();
    }
    dialogs.queueInputCancel();
    w.Command7_Click();
    EXPECT_EQ(Numeros(w), (QStringList{"19", "18", "17", "20", "16", "015"}));
}

TEST_F(MdfeHistorico, JanelasDoManifestoRecebemOQueLhesCabe)
{
    const QString c5 = manifesto("5", "2026-04-10");
    arquivo("042026", c5 + "-procMDFe.xml");  // authorised: the list records it so
    const QString c6 = manifesto("6", "2026-04-12");
    arquivo("042026", manifesto("7", "2026-04-01") + "-procMDFe.xml");
    inst.linha("MdfCtrl", {{"serie", "1"}, {"ctenr", "6"}, {"ok", "N"}});
    QStringList abertas;
    janelas::Registra("frmMDF_Cancela", [&] {
        abertas << "canc " + Var.SerieDocumento + "/" + Var.NumeroDocumento;
        inst.cancelaManifesto(Var.NumeroDocumento,
                              inst.banco()->Scalar("select Chave from mdf where mdfnr = ?", {Var.NumeroDocumento}).toString());
    });
    janelas::Registra("frmMDF_Consulta", [&] { abertas << "cons " + mdfe::TomaChave(); });
    janelas::Registra("frmMDF_Encerra", [&] {
        abertas << "enc " + Var.SerieDocumento + "/" + Var.NumeroDocumento + mdfe::TomaChave();
    });
    bool arquiva = false;
    janelas::Registra("frmMDF_XML", [&] {
        abertas << "xml " + Var.ModoGeracaoXml + Var.SerieDocumento + "/" + Var.NumeroDocumento +
                       Var.EmissaoSolicitada.toString() + Var.ProcessoConcluido;
        if (arquiva)
            arquivo("042026", c6 + "-procMDFe.xml");
    });
    frmMDF_Reimp w;
    ASSERT_TRUE(qtenv::showActive(&w));
    w.DBGrid1->setCurrentCell(1, 0);  // 5
    w.Command4_Click();
    EXPECT_EQ(w.DBGrid1->linhaAtual(), 0);  // reloaded
    w.DBGrid1->setCurrentCell(1, 0);
    w.Command5_Click();
    // Cancelled now: its closing is neither offered nor opened.
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_FALSE(w.Command4->isEnabled());
    EXPECT_FALSE(w.Command8->isEnabled());
    dialogs.expectMsg(Q("MDF-e cancelado! Não pode ser encerrado."));
    w.Command8_Click();
    EXPECT_EQ(w.DBGrid1->texto(w.DBGrid1->linhaAtual(), "mdfnr"), "5");
    EXPECT_EQ(abertas, (QStringList{"canc 1/5", "cons " + c5}));
    EXPECT_EQ(inst.banco()->Scalar("select ok from mdf where mdfnr = '5'").toString(), "C");
    // The closing window gets the pair of an authorised, open manifest, and leaves nothing.
    abertas.clear();
    w.DBGrid1->setCurrentCell(2, 0);  // 7
    ASSERT_TRUE(w.Command8->isEnabled());
    w.Command8_Click();
    EXPECT_EQ(Var.SerieDocumento, "");
    EXPECT_EQ(abertas, QStringList{"enc 1/7"});

    // Recovery without the authorised file marks nothing; with it, both rows.
    abertas.clear();
    w.DBGrid1->setCurrentCell(0, 0);  // 6
    w.Command6_Click();
    EXPECT_EQ(abertas, (QStringList{"xml R1/6SN", "cons " + c6}));
    EXPECT_EQ(inst.banco()->Scalar("select ok from mdf where mdfnr = '6'").toString(), "N");
    arquiva = true;
    w.Command6_Click();
    EXPECT_EQ(inst.banco()->Scalar("select ok from mdf where mdfnr = '6'").toString(), "S");
    EXPECT_EQ(inst.banco()->Scalar("select ok from MdfCtrl where ctenr = '6'").toString(), "S");
    EXPECT_TRUE(LinhaLigada(w));

    // Another issuer's key: only 44 digits; the closing window gets no manifest of ours.
    abertas.clear();
    Var.SerieDocumento = "1";
    for (const QString& ruim : {QString("123"), c6.left(43) + "x", c6 + "0"}) {
        dialogs.queueInput(ruim).expectMsg(Q("Chave de acesso inválida!"));
        w.Command9_Click();
    }
    dialogs.queueInputCancel();
    w.Command9_Click();
    EXPECT_TRUE(abertas.isEmpty());
    dialogs.queueInput(" " + c6 + " ");
    w.Command9_Click();
    EXPECT_EQ(abertas, QStringList{"enc /" + c6});
    EXPECT_EQ(mdfe::TomaChave(), "");
}

TEST_F(MdfeHistorico, XmlDoMesPorEmail)
{
    const QString c5 = manifesto("5", "2026-04-10");
    const QString copia = arquivo("012016", c5 + "-procMDFe.xml");
    arquivo("012016", c5 + "_110112_01-procEventoMDFe.xml");
    clk::TestClock relogio{QDateTime(QDate(2016, 1, 20), QTime(9, 0))};
    frmMDF_Reimp w;
    ASSERT_TRUE(w.Load());
    // A month that is not MMYYYY never becomes a folder name.
    for (const QString& ruim : QStringList{"12016", "132016", "01/2016", "../x1"}) {
        dialogs.queueInput(ruim).expectMsg(Q("Mês inválido!"));
        w.Command3_Click();
    }
    dialogs.queueInput("022016").expectMsg(Q("Nenhum MDF-e autorizado em 022016!"));
    w.Command3_Click();
    dialogs.verify();

    QStringList anexos;
    dialogs.onModal<frmenviaemail>([&](frmenviaemail& m) {
        for (int i = 0; i < m.List1->count(); ++i)
            anexos << m.List1->item(i)->text();
        return 0;
    });
    dialogs.queueInput("012016").expectMsg("Conta email");
    w.Command3_Click();
    ASSERT_GE(dialogs.inputs().size(), 1u);
    EXPECT_EQ(dialogs.inputs().back().defaultText, "012016");
    EXPECT_EQ(dialogs.inputs().back().title, "ENVIO DE XML");
    // The mail is given the click's own copy of the file the exit checked, never the archive.
    const QString anexo = fs::Join(fs::LastWorkFolder(mdfe::PastaEnvioXml()), c5 + "-procMDFe.xml");
    EXPECT_EQ(anexos, QStringList{anexo});
    EXPECT_EQ(text::ReadAllBytes(anexo).value_or(QByteArray()), text::ReadAllBytes(copia).value_or(QByteArray("-")));
}

// The month's attachments are the very bytes the exit checked: a manifest rewritten between the
// check and its copy (in place to the same size, or anew to another size) is no attachment, its
// copy removed, and is named apart as changed after it was checked; the untouched one goes whole.
TEST_F(MdfeHistorico, XmlDoMesDeixaForaOArquivoAlteradoDepoisDeConferido)
{
    const QString c5 = manifesto("5", "2026-04-10");
    const QString c6 = manifesto("6", "2026-04-10");
    const QString mudado = arquivo("012016", c5 + "-procMDFe.xml");
    const QString intocado = arquivo("012016", c6 + "-procMDFe.xml");
    const QByteArray bom = text::ReadAllBytes(mudado).value_or(QByteArray());
    ASSERT_FALSE(bom.isEmpty());
    QByteArray mesmoTamanho = bom;
    mesmoTamanho.replace("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>");
    ASSERT_NE(mesmoTamanho, bom);
    struct Caso {
        const char* nome;
        bool noLugar;
        QByteArray xml;
    };
    const auto semGancho = qScopeGuard([] { pacote::SetAposConferirTestHook({}); });
    for (const Caso& caso : {Caso{"same size, in place", true, mesmoTamanho}, Caso{"another size", false, bom + "\n"}}) {
        SCOPED_TRACE(caso.nome);
        ASSERT_TRUE(text::WriteFileAtomic(mudado, bom));
        int reescritas = 0;
        pacote::SetAposConferirTestHook([&](const QStringList& arquivos) {
            if (reescritas > 0 || !arquivos.contains(fs::Resolve(mudado)))
                return;
            ++reescritas;
            if (caso.noLugar) {
                QFile f(mudado);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_EQ(f.write(caso.xml), caso.xml.size());
            } else {
                ASSERT_TRUE(text::WriteFileAtomic(mudado, caso.xml));
            }
        });
        const mdfe::XmlDoMes x = mdfe::ReuneXmlDoMes(QDate(2016, 1, 1), {});
        pacote::SetAposConferirTestHook({});
        EXPECT_EQ(reescritas, 1);
        EXPECT_EQ(x.erro, "");
        EXPECT_TRUE(x.recusados.isEmpty());
        const QString pasta = fs::LastWorkFolder(mdfe::PastaEnvioXml());
        EXPECT_EQ(x.anexos, QStringList{fs::Join(pasta, c6 + "-procMDFe.xml")});
        EXPECT_EQ(fs::ListFiles(pasta), QStringList{c6 + "-procMDFe.xml"});
        EXPECT_EQ(text::ReadAllBytes(fs::Join(pasta, c6 + "-procMDFe.xml")).value_or(QByteArray()),
                  text::ReadAllBytes(intocado).value_or(QByteArray("-")));
        ASSERT_EQ(x.alterados.size(), 1);
        EXPECT_EQ(QFileInfo(x.alterados[0].arquivo).fileName(), c5 + "-procMDFe.xml");
        const QString aviso = pacote::AvisoDoPacote("MDF-e", "012016", x.fora, x.recusados, x.alterados);
        EXPECT_TRUE(aviso.contains(Q("1 arquivo(s) XML de MDF-e de 012016 alterado(s) depois de conferido(s)")))
            << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(c5 + Q("-procMDFe.xml: alterado depois de conferido"))) << aviso.toStdString();
    }
}

TEST_F(MdfeHistorico, AbertaPelaListaDeManifestos)
{
    manifesto("5", "2026-04-10");
    QStringList vistos;
    dialogs.onModal<frmMDF_Reimp>([&vistos](frmMDF_Reimp& h) {
        vistos = Numeros(h);
        return 0;
    });
    frmMDF_EMS l;
    ASSERT_TRUE(qtenv::showActive(&l));
    qtenv::keyClick(l.focusWidget() ? l.focusWidget() : &l, Qt::Key_F2);
    EXPECT_EQ(vistos, QStringList{"5"});
}
