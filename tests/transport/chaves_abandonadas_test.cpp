// A key the company's CT-e went out under and left after a 217 (its date, and so its key, written
// again, and the number authorised under the new key) is no other issuer's: the manifest's
// "Incluir", its check at transmission and the CT-e complement's "Incluir" refuse it and name the
// key the authority authorised, shortly after the authorisation or years later.
#include "cte_transmissao_apoio.h"

#include "support/texto.h"
#include "transport/cte_entrada.h"
#include "transport/estado_cte.h"
#include "transport/frmCTe_EMSS.h"
#include "transport/frmMDF_EMSS.h"

#include "support/qt_env.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

struct Chaves {
    QString deixada, autorizada;
};

// CT-e 1 of 01/05/2026 handed over through the transmission window under its key, let out by the
// monitor and never answered; the status query: 217; its date moved to 30/04/2026 and saved as the
// entry window saves it (another month, another key); handed over again and authorised under that
// key, recorded where its owner reads the state.
Chaves DeixadaDepoisDo217(CteTransmissaoEstrada& e)
{
    auto banco = e.inst.cte();
    e.relogio.Set(QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
    const QString deixada = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 1), "1", "1");
    e.inst.conhecimentoCompleto("1", {{"dte", "2026-05-01"}, {"Chave", deixada}});
    e.resposta->responde = false;
    e.resposta->liberaApos = 0;
    e.Transmite217(deixada);
    // The header saved as the entry window saves it: the date and the key made from it.
    const QString autorizada = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 4, 30), "1", "1");
    EXPECT_TRUE(cte::GravaCabecalho(banco, "1", "1", {{"dte", "2026-04-30"}, {"Chave", autorizada}}, clk::Date()).permitida);
    EXPECT_NE(autorizada, deixada);
    *e.resposta = standin::RespostaCte{};
    e.resposta->atraso = 1200;
    e.TransmiteEDesiste();
    e.dialogs.verify();
    for (int etapa = 0; etapa < 3; ++etapa) {
        e.relogio.Advance(600);
        e.monitor->Processa();
    }
    EXPECT_EQ(cte::EstadoDoConhecimento(*banco, "1", "1"), cte::Estado::Autorizado);
    EXPECT_EQ(banco->Scalar("select Chave from cte where ctenr = '1'").toString().trimmed(), autorizada);
    return {deixada, autorizada};
}

}  // namespace

// Typed shortly after the authorisation under the other key, or years later: the CT-e's owner
// refuses the key left as a document of a manifest and as the CT-e complemented, naming the key
// authorised, which travels. The clerk's roads: the manifest window's "Incluir" with the key under
// "Chave de Acesso da NF-e" includes nothing, and another CT-e's "Incluir" of the complement takes
// nothing; each says the key to carry. A complement carrying it is refused at its transmission.
TEST(ChavesAbandonadas, CteDeixadaDepoisDo217NaoEDeOutroEmitente)
{
    const struct {
        const char* nome;
        QDateTime agora;  // when the key is typed
    } casos[] = {
        {"logo depois da autorizacao", QDateTime(QDate(2026, 5, 1), QTime(12, 0))},
        {"anos depois", QDateTime(QDate(2031, 2, 3), QTime(9, 0))},
    };
    for (const auto& q : casos) {
        SCOPED_TRACE(q.nome);
        CteTransmissaoEstrada e;
        const Chaves k = DeixadaDepoisDo217(e);
        e.relogio.Set(q.agora);
        auto banco = e.inst.cte();
        const transporte::Permissao p = cte::PermiteCteNoManifesto(*banco, k.deixada);
        EXPECT_FALSE(p.permitida);
        const QString recusa = Q("CT-e 1: a chave %1 não foi autorizada pela SEFAZ. O CT-e foi autorizado com a chave "
                                 "%2: informe esta chave no MDF-e.")
                                   .arg(k.deixada, k.autorizada);
        EXPECT_EQ(p.mensagem, recusa);
        EXPECT_TRUE(cte::PermiteCteNoManifesto(*banco, k.autorizada).permitida);
        EXPECT_EQ(cte::ChaveAutorizadaEmOutra(*banco, k.deixada), k.autorizada);
        EXPECT_EQ(cte::ChaveAutorizadaEmOutra(*banco, k.autorizada), "");
        // Another number of the company, never written here, is left to the authority.
        const QString outro = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 1), "1", "2");
        EXPECT_TRUE(cte::PermiteCteNoManifesto(*banco, outro).permitida);
        EXPECT_EQ(cte::ChaveAutorizadaEmOutra(*banco, outro), "");

        {
            frmMDF_EMSS w;
            AbreManifestoNaJanela(w, "7");
            w.txtchavecte->setText(k.deixada);
            e.dialogs.expectMsg(recusa);
            w.Command6->click();  // "Incluir"
            e.dialogs.verify();
            EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from MDFNF").toInt(), 0);
        }
        if (q.agora.date() == QDate(2026, 5, 1)) {
            // A complement of it under the key left, handed to the transmission: refused before
            // anything leaves.
            const QString chave3 = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 1), "1", "3");
            e.inst.conhecimentoCompleto("3", {{"dte", "2026-05-01"}, {"Chave", chave3}, {"finems", "1 - CTe Compl.Valores"}});
            e.inst.linhaCte("CteCompl", {{"serie", "1"}, {"ctenr", "3"}, {"Chave", k.deixada}});
            Var.SerieDocumento = "1";
            Var.NumeroDocumento = "3";
            Var.ModoGeracaoXml = "N";
            Var.ProcessoConcluido = "N";
            e.dialogs.onModal<frmCTE_GeraXML>([](frmCTE_GeraXML&) { return 0; });
            e.dialogs.expectMsg(Q("não foi autorizada pela SEFAZ. O CT-e foi autorizado com a chave %1").arg(k.autorizada));
            janelas::Abre("frmCTE_GeraXML");
            e.dialogs.verify();
            EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("671"));
            EXPECT_EQ(e.ok("3"), "P");
            EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + chave3 + "-cte.xml"));
        }
        e.inst.conhecimentoCompleto("2", {{"dte", q.agora.date().toString(Qt::ISODate)}});
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "2";
        frmCTe_EMSS w;
        ASSERT_TRUE(qtenv::showActive(&w));
        ASSERT_TRUE(w.Carregado());
        w.cboFinEms->setCurrentIndex(1);  // a complement
        w.txtChaveCteCompl->setText(k.deixada);
        e.dialogs.expectMsg(Q("Erro! A chave %1 em \"Chave de Acesso\" do CTe Complemento não foi autorizada pela "
                              "SEFAZ. O CT-e foi autorizado com a chave %2: informe esta chave.")
                                .arg(k.deixada, k.autorizada));
        w.Command18->click();
        e.dialogs.verify();
        EXPECT_EQ(e.inst.cte()->Scalar("select count(*) from CteCompl where ctenr = '2'").toInt(), 0);
    }
}
