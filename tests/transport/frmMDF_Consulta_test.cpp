// The manifest status query against the monitor stand-in: the request against its schema, the
// answer listed, the error answer, no answer, and the query's own earlier answers of the key removed.
#include "transport/manifesto.h"

#include "mdfe_xml_apoio.h"

#include "platform/clock.h"
#include "platform/text.h"
#include "shell/janelas.h"
#include "standin_uninfe_eventos.h"
#include "support/qt_env.h"
#include "support/xsd_check.h"
#include "transport/frmMDF_Consulta.h"
#include "transport/frmMDF_Reimp.h"

#include <QLineEdit>
#include <QListWidget>

class MdfeConsultaSituacao : public ::testing::Test {
protected:
    MdfeConsultaSituacao()
    {
        relogio.SetFastTimers(true);
        monitor = std::make_unique<standin::StandInUniNfe>(inst.pastas);
        respostas = standin::AtendeEventos(*monitor);
        monitor->Inicia();
        chave = MdfeInstall::Chave("1", "5", "58");
    }
    static QStringList Itens(const QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }

    MdfeXmlInstall inst;
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0, 0))};
    std::unique_ptr<standin::StandInUniNfe> monitor;
    std::shared_ptr<standin::RespostasEventos> respostas;
    QString chave;
};

TEST_F(MdfeConsultaSituacao, RespostaErroESemResposta)
{
    // Earlier answers of this query go before it asks; the key's answers of another kind (its
    // transmission's, its events') are their owner's to read and stay, as another manifest's do.
    const QString outra = MdfeInstall::Chave("1", "6", "58");
    const QStringList outras{chave + "-eve.err", chave + "-pro-rec.xml", outra + "-sit.xml"};
    for (const QString& f : QStringList{chave + "-sit.xml", chave + "-sit.err", chave + "-sit.txt"} + outras)
        ASSERT_TRUE(text::WriteAllLines(inst.pastas.retorno + f, {"velho"}));
    respostas->situacao.responde = false;
    frmMDF_Consulta w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.windowTitle(), Q("MDF-e Consulta Situação"));
    w.txtchave->setText(chave);
    dialogs.expectMsg("Tempo Esgotado!\rConsulta não concluída.", dlg::vbNo);
    w.Command1_Click();
    EXPECT_EQ(Itens(w.List1), (QStringList{"Aguarde......", Q("Abortado pelo usuário"), "", "Termino da Consulta."}));
    auto ordenadas = [](QStringList l) {
        l.sort();
        return l;
    };
    EXPECT_EQ(ordenadas(fs::ListFiles(inst.pastas.retorno)), ordenadas(outras));

    // The request the monitor took, against the query schema.
    const QStringList pedido = nfe::consulta::LinhasPedido(chave, "2", nfe::consulta::Documento::Mdfe);
    EXPECT_EQ(pedido.value(4), "<chMDFe>" + chave + "</chMDFe>");
    const QString copia = inst.root() + "sit.xml";
    ASSERT_TRUE(text::WriteAllLines(copia, pedido));
    EXPECT_TRUE(xsdcheck::Valida({copia}));

    respostas->situacao.responde = true;
    w.Command1_Click();
    const QStringList l = Itens(w.List1);
    ASSERT_GE(l.size(), 6);
    EXPECT_EQ(l[0], "cStat>100</cStat");
    EXPECT_TRUE(l.contains("xMotivo>Autorizado o uso do MDF-e</xMotivo")) << l.join("\n").toStdString();
    EXPECT_TRUE(l.filter("nProt>").size() == 1);
    EXPECT_EQ(l.mid(l.size() - 2), (QStringList{"", "Termino da Consulta."}));
    EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + chave + "-sit.xml"));

    respostas->situacao.erro = true;
    respostas->situacao.textoErro = "Rejeicao;Certificado vencido";
    w.Command1_Click();
    EXPECT_EQ(Itens(w.List1), (QStringList{"Rejeicao", "Certificado vencido", "", "Termino da Consulta."}));
    EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + chave + "-sit.err"));
    EXPECT_EQ(ordenadas(fs::ListFiles(inst.pastas.retorno)), ordenadas(outras));
}

TEST_F(MdfeConsultaSituacao, ChaveIncompletaNaoApagaNada)
{
    const QString outra = MdfeInstall::Chave("1", "6", "58");
    ASSERT_TRUE(text::WriteAllLines(inst.pastas.retorno + outra + "-sit.xml", {"velho"}));
    frmMDF_Consulta w;
    ASSERT_TRUE(w.Load());
    for (const QString& c : {QString(), outra.left(10), outra.left(43)}) {
        w.txtchave->setText(c);
        dialogs.expectMsg(Q("Chave de acesso inválida!"));
        w.Command1_Click();
    }
    EXPECT_EQ(fs::ListFiles(inst.pastas.retorno), QStringList{outra + "-sit.xml"});
    EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
}

TEST_F(MdfeConsultaSituacao, AbertaPeloHistoricoComAChave)
{
    janelas::Reinicia();
    const QString propria = MdfeInstall::ChaveManifesto("5");
    inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "5"}, {"dte", "2026-05-12"}, {"Chave", propria}, {"ok", "N"}});
    inst.linha("MdfCtrl", {{"serie", "1"}, {"ctenr", "5"}, {"ok", "N"}});
    inst.autorizaManifesto("5", propria);
    QString naCaixa;
    int linhas = -1;
    dialogs.onModal<frmMDF_Consulta>([&](frmMDF_Consulta& c) {
        naCaixa = c.txtchave->text();
        linhas = c.List1->count();
        return 0;
    });
    frmMDF_Reimp h;
    ASSERT_TRUE(h.Load());
    h.Command5_Click();
    EXPECT_EQ(naCaixa, propria);
    EXPECT_EQ(linhas, 0);
}
