// The month's packages of the CT-e list and of the manifest history with a monitor that files the
// authorised copy of some documents and only answers for others: the package carries the filed
// ones and names the others (number and key) before it is done; a month that holds only documents
// authorised by their answer is never called empty.
#include "cte_transmissao_apoio.h"
#include "mdfe_transmissao_apoio.h"

#include "maintenance/frmcompactapasta.h"
#include "output/frmenviaemail.h"
#include "platform/fs.h"
#include "platform/zipio.h"
#include "standin_uninfe_mdfe.h"
#include "support/qt_env.h"
#include "support/texto.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"
#include "transport/frmCTE.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/frmMDF_XML.h"

#include <QListWidget>

namespace {

QStringList AnexosDoPacote(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// How the month's documents were authorised: the monitor filed the copy, or answered alone.
struct CasoPacoteMes {
    const char* nome;
    QList<bool> arquivados;  // one per document, numbered from 1
};

const CasoPacoteMes kMesesDoPacote[] = {
    {"arquivado e so respondido", {true, false}},
    {"so respondido", {false}},
    {"dois so respondidos, um arquivado no meio", {false, true, false}},
    {"so arquivado", {true}},
};

}  // namespace

namespace {

// CT-e numero handed over through the transmission window and authorised, its copy filed or only
// the answer written.
void AutorizaCte(CteTransmissaoEstrada& e, const QString& numero, bool arquiva)
{
        e.inst.conhecimentoCompleto(numero);
        e.resposta->arquiva = arquiva;
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = numero;
        Var.ModoGeracaoXml = "N";
        Var.ProcessoConcluido = "N";
        e.dialogs.onModal<frmCTE_GeraXML>([](frmCTE_GeraXML&) { return 0; });
        janelas::Abre("frmCTE_GeraXML");
        ASSERT_EQ(e.ok(numero), "A");
}

}  // namespace

TEST(PacoteCteDoMes, LevaOsArquivadosENomeiaOsSoRespondidos)
{
    for (const CasoPacoteMes& c : kMesesDoPacote) {
        SCOPED_TRACE(c.nome);
        CteTransmissaoEstrada e;
        for (int i = 0; i < c.arquivados.size(); ++i)
            AutorizaCte(e, QString::number(i + 1), c.arquivados[i]);

        // The owner's list: every authorised CT-e of the month, with the copy where one is filed.
        const QList<pacote::Autorizado> lista = cte::AutorizadosDoMes(*e.inst.cte(), QDate(2026, 5, 1));
        ASSERT_EQ(lista.size(), c.arquivados.size());
        for (int i = 0; i < lista.size(); ++i)
            EXPECT_EQ(lista[i].arquivo.isEmpty(), !c.arquivados[i]) << i;
        EXPECT_TRUE(cte::AutorizadosDoMes(*e.inst.cte(), QDate(2026, 4, 1)).isEmpty());
        EXPECT_TRUE(cte::AutorizadosDoMes(*e.inst.cte(), QDate(2026, 6, 1)).isEmpty());

        e.inst.escreveDados("email.ini", {"cte@x.com|0", "", "127.0.0.1", "25", "usuario"});
        e.inst.escrevePrograma("email.ini", {"0"});
        e.dialogs.onModal<frmcompactapasta>([](frmcompactapasta&) { return 0; });
        QStringList anexos;
        e.dialogs.onModal<frmenviaemail>([&](frmenviaemail& m) {
            anexos = AnexosDoPacote(m.List1);
            return 0;
        });
        frmCTE w;
        ASSERT_TRUE(qtenv::showActive(&w));
        const bool algumArquivado = c.arquivados.contains(true);
        const bool algumSoRespondido = c.arquivados.contains(false);
        e.dialogs.queueInput("052026");
        if (algumSoRespondido)
            e.dialogs.expectMsg(Q("fora do pacote"));
        w.Command8_Click();
        e.dialogs.verify();
        const QString aviso = algumSoRespondido ? e.dialogs.messages().back().prompt : QString();
        EXPECT_FALSE(aviso.contains("Sem Movimento")) << aviso.toStdString();
        const QStringList naPasta = fs::ListFiles(cte::PastaMovimento(), "*-procCTe.xml");
        for (int i = 0; i < c.arquivados.size(); ++i) {
            const QString chave = CteXmlInstall::ChaveCte(QString::number(i + 1));
            EXPECT_EQ(naPasta.contains(chave + "-procCTe.xml", Qt::CaseInsensitive), c.arquivados[i]) << i;
            // Named by number and key exactly when left out.
            EXPECT_EQ(aviso.contains(Q("CT-e Nº %1 Série 1 - Chave %2").arg(i + 1).arg(chave)), !c.arquivados[i]) << i;
        }
        // Nothing filed: nothing goes, and the clerk was told so with the names.
        EXPECT_EQ(anexos.isEmpty(), !algumArquivado);
        if (!algumArquivado) {
            EXPECT_TRUE(aviso.contains("Nada foi enviado")) << aviso.toStdString();
        }
    }
}

TEST(PacoteCteDoMes, MesSemNadaAutorizadoSemMovimento)
{
    CteTransmissaoEstrada e;
    AutorizaCte(e, "1", false);
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    e.dialogs.queueInput("042026").expectMsg("Sem Movimento!");
    w.Command8_Click();
    e.dialogs.verify();
}

// ---- The manifest history's "ENVIAR XML DO MÊS" ----

namespace {

// Manifest numero transmitted through its window, its copy filed or only the answer written; each
// of its own vehicle (the authority refuses a second open manifest of one).
void AutorizaMdfe(MdfeTransmissaoEstrada& e, const QString& numero, bool arquiva)
{
        e.inst.manifesto(numero, {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}, {"placa", "ABC1D2" + numero}});
        e.inst.documento(numero, MdfeInstall::Chave("1", QString::number(20 + numero.toInt())), "41PR", "06902CURITIBA",
                         10, 1);
        e.resposta->arquiva = arquiva;
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = numero;
        Var.ModoGeracaoXml = "N";
        Var.ProcessoConcluido = "N";
        e.dialogs.onModal<frmMDF_XML>([](frmMDF_XML&) { return 0; });
        janelas::Abre("frmMDF_XML");
        ASSERT_EQ(e.ok("mdf", "mdfnr", numero), "S");
}

}  // namespace

TEST(PacoteMdfeDoMes, LevaOsArquivadosENomeiaOsSoRespondidos)
{
    for (const CasoPacoteMes& c : kMesesDoPacote) {
        SCOPED_TRACE(c.nome);
        MdfeTransmissaoEstrada e;
        for (int i = 0; i < c.arquivados.size(); ++i)
            AutorizaMdfe(e, QString::number(i + 1), c.arquivados[i]);
        const QList<pacote::Autorizado> lista = mdfe::AutorizadosDoMes(*e.inst.banco(), QDate(2026, 5, 1));
        ASSERT_EQ(lista.size(), c.arquivados.size());

        QStringList anexos;
        e.dialogs.onModal<frmenviaemail>([&](frmenviaemail& m) {
            anexos = AnexosDoPacote(m.List1);
            return 0;
        });
        frmMDF_Reimp w;
        ASSERT_TRUE(w.Load());
        const bool algumArquivado = c.arquivados.contains(true);
        const bool algumSoRespondido = c.arquivados.contains(false);
        e.dialogs.queueInput("052026");
        if (algumSoRespondido)
            e.dialogs.expectMsg(Q("fora do pacote"));
        if (algumArquivado)
            e.dialogs.expectMsg("Conta email");
        w.Command3_Click();
        e.dialogs.verify();
        QString aviso;
        for (const auto& m : e.dialogs.messages())
            if (m.prompt.contains(Q("fora do pacote")))
                aviso = m.prompt;
        EXPECT_EQ(aviso.isEmpty(), !algumSoRespondido);
        EXPECT_FALSE(aviso.contains(Q("Nenhum MDF-e autorizado")));
        for (int i = 0; i < c.arquivados.size(); ++i) {
            const QString chave = lista[i].chave;
            EXPECT_EQ(anexos.join('|').contains(chave + "-procMDFe.xml", Qt::CaseInsensitive), c.arquivados[i]) << i;
            EXPECT_EQ(aviso.contains(Q("MDF-e Nº %1 Série 1 - Chave %2").arg(i + 1).arg(chave)), !c.arquivados[i]) << i;
        }
        EXPECT_EQ(anexos.isEmpty(), !algumArquivado);
    }
}
