// Shared by the CT-e transmission tests: the CT-e database with the monitor's folders, the
// monitor stand-in answering CT-e, a test clock with fast timers, and the transmission window
// opened by name as the list and the entry window open it.
#pragma once

#include "cte_xml_apoio.h"
#include "mdfe_transmissao_apoio.h"

#include "platform/text.h"
#include "shell/janelas.h"
#include "standin_uninfe_cte.h"
#include "transport/frmCTE_ConsultaSIT.h"
#include "transport/frmCTE_GeraXML.h"

struct CteTransmissaoEstrada {
    CteTransmissaoEstrada()
    {
        relogio.SetFastTimers(true);
        janelas::Registra("frmCTE_GeraXML", janelas::Modal<frmCTE_GeraXML>());
        Var.PastaAcbrCte = inst.monitor();
        monitor = std::make_unique<standin::StandInUniNfe>(inst.pastas);
        resposta = standin::RegistraCte(*monitor);
        monitor->Inicia();
    }
    // The command the printing monitor was left ("" when none).
    QString comando() const
    {
        const auto l = text::ReadAllLines(inst.monitor() + "ent.txt");
        return l && !l->isEmpty() ? l->first() : QString();
    }
    // CT-e numero handed over through the transmission window as its openers open it, and the wait
    // given up at its first question.
    void TransmiteEDesiste(const QString& numero = "1")
    {
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = numero;
        Var.ModoGeracaoXml = "N";
        Var.ProcessoConcluido = "N";
        dialogs.onModal<frmCTE_GeraXML>([](frmCTE_GeraXML&) { return 0; });
        dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
        janelas::Abre("frmCTE_GeraXML");
    }
    // CT-e 1 under chave handed over (the stand-in answering as resposta says), the wait given
    // up; once the monitor let it out, the status query finds it not at the authority (217).
    void Transmite217(const QString& chave)
    {
        TransmiteEDesiste();
        dialogs.verify();
        relogio.Advance(600);
        monitor->Processa();
        ConsultaSituacao<frmCTE_ConsultaSIT>(*monitor, chave, "217");
    }
    QString ok(const QString& numero = "1") const
    {
        return inst.cte()->Scalar("select ok from cte where serie = '1' and ctenr = ?", {numero}).toString();
    }

    CteXmlInstall inst;
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0))};
    std::unique_ptr<standin::StandInUniNfe> monitor;
    std::shared_ptr<standin::RespostaCte> resposta;
};
