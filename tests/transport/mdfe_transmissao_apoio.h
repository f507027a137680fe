// Shared by the transmission tests: the request folders, the monitor stand-in answering
// manifests, a test clock with fast timers, the DANFE printer recorded, and the transmission
// window opened by name as the entry and history windows open it.
#pragma once

#include "mdfe_xml_apoio.h"

#include "platform/clock.h"
#include "platform/process.h"
#include "shell/janelas.h"
#include "standin_uninfe_eventos.h"
#include "standin_uninfe_mdfe.h"
#include "support/qt_env.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/frmMDF_XML.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QListWidget>

// The clerk's status query of a key through its window (Janela: frmMDF_Consulta,
// frmCTE_ConsultaSIT), the running stand-in answering cStat ("217": the authority does not hold
// the document).
template <class Janela>
void ConsultaSituacao(standin::StandInUniNfe& monitor, const QString& chave, const QString& cStat)
{
    auto sit = standin::AtendeEventos(monitor);
    sit->situacao.cStat = cStat;
    Janela q;
    ASSERT_TRUE(q.Load());
    q.txtchave->setText(chave);
    q.Command1_Click();
}

// The manifest entry window begun on manifest numero of series 1 as the clerk begins it: the
// number typed and the number box left with Enter.
inline void AbreManifestoNaJanela(frmMDF_EMSS& w, const QString& numero)
{
    Var.NovoManifesto = "N";
    w.Load();
    w.txtSerie->setText("1");
    w.txtCtenr->setText(numero);
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtCtenr->setFocus();
    qtenv::keyClick(w.txtCtenr, Qt::Key_Return);
}

struct MdfeTransmissaoEstrada {
    MdfeTransmissaoEstrada()
    {
        relogio.SetFastTimers(true);
        janelas::Registra("frmMDF_XML", janelas::Modal<frmMDF_XML>());
        monitor = std::make_unique<standin::StandInUniNfe>(inst.pastas);
        resposta = standin::RegistraMdfe(*monitor);
        monitor->Inicia();
    }

    // Runs events until cond holds (or 20 s of real time go by).
    static bool EsperaAte(const std::function<bool()>& cond)
    {
        QDeadlineTimer limite(20000);
        while (!cond()) {
            if (limite.hasExpired())
                return false;
            QCoreApplication::processEvents();
        }
        return true;
    }

    // Manifest 1's entry window opened on it, and "Transmitir" pressed; the wait given up at its
    // first question, the manifest is told not authorised.
    void TransmiteEDesiste(frmMDF_EMSS& w)
    {
        Var.NovoManifesto = "N";
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "1";
        ASSERT_TRUE(w.Load());
        dialogs.onModal<frmMDF_XML>([](frmMDF_XML&) { return 0; });
        dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo).expectMsg(QString::fromUtf8("MDF-e não autorizado!"));
        w.Command4_Click();  // "Transmitir"
    }

    static QStringList Linhas(const QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }

    QString ok(const QString& tabela, const QString& coluna, const QString& numero = "1") const
    {
        return inst.banco()->Scalar("select ok from " + tabela + " where serie = '1' and " + coluna + " = ?", {numero}).toString();
    }

    // The programs started with their arguments ("program|arg|arg").
    QStringList iniciados() const
    {
        QStringList out;
        for (const auto& c : gravador.calls())
            out << (QStringList{c.program} + c.args).join('|');
        return out;
    }

    MdfeXmlInstall inst;
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0))};
    proc::Recorder gravador;
    std::unique_ptr<standin::StandInUniNfe> monitor;
    std::shared_ptr<standin::RespostaMdfe> resposta;
};
