// The month's packages (the NF-e manager's "ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL" and "EXPORTA
// MOVIMENTAÇÃO DO MÊS") after a cancellation the authority registered once the clerk had given up
// its wait, the monitor answering ten minutes later in its return folder and filing no archive,
// and no window opened since: the package records it before it gathers, carries the event from
// the owner's copy of the answer, and the invoice goes as cancelled.
#include "cancelamento_apoio.h"

#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "reports/gerenciador_nfe.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/resposta_assentada.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace cancela {
namespace {

// The clerk asks the cancellation of invoice 123 through its window and gives up the wait; the
// stand-in registers it (135) and answers after the window closed, filing no archive.
void CancelaSemEsperar(Base& b)
{
    standin::RespostaCancelamento r;
    r.atraso = 600;  // ten minutes after the request
    r.arquiva = false;
    standin::RegistraCancelamento(*b.e.monitor, r);
    b.e.monitor->Inicia();
    DialogScript d;
    d.onModal<frmnfcancela>([&](frmnfcancela& w) {
        abreNota(w);
        w.txtMotivo->setText(kJustificativa);
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes)
            .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
        w.Command9->click();
        EXPECT_TRUE(emissao::temLinha(w.List1, "SEM RESPOSTA DO MONITOR DE NFe!"));
        return 0;
    });
    ASSERT_TRUE(janelas::Abre("frmnfcancela"));
    d.verify();
    b.e.monitor->Para();
    const QString resposta = nfe::cancelamento::ArquivoResposta(kChave);
    for (int i = 0; i < 10 && !fs::FileExists(resposta); ++i) {
        b.e.relogio.Advance(100);
        b.e.monitor->Processa();
    }
    ASSERT_TRUE(fs::FileExists(resposta));
    ASSERT_EQ(b.e.campo("nf_dados", "ok"), "S");
}

struct CasoPacote {
    const char* nome;
    bool assentada;  // the answer settled (false: the monitor still writing it)
};

}  // namespace

TEST(PacoteCancelamentoTardio, BothPackagesCarryTheCancellationTheMonitorOnlyAnswered)
{
    for (const CasoPacote c : {CasoPacote{"answer settled", true}, CasoPacote{"answer still being written", false}}) {
        SCOPED_TRACE(c.nome);
        Base b;
        b.e.relogio.Set(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        b.notaAutorizada();
        CancelaSemEsperar(b);
        const QString resposta = nfe::cancelamento::ArquivoResposta(kChave);
        if (c.assentada) {
            ASSERT_TRUE(assentada::Assenta(resposta));
        } else {
            ASSERT_TRUE(assentada::Fresca(resposta));
        }
        const QString evento = kChave + "_110111_01-procEventoNFe.xml";
        const QString pastaMes = nfe::PastaMesAutorizados("052024");
        ASSERT_FALSE(fs::FileExists(pastaMes + evento));

        const QList<pacote::Autorizado> lista = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
        // Recorded from the answer before the package says what the month holds, and never removed.
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), c.assentada ? "C" : "S");
        EXPECT_EQ(b.canceladas(), c.assentada ? 1 : 0);
        EXPECT_TRUE(fs::FileExists(resposta));
        ASSERT_EQ(lista.size(), c.assentada ? 2 : 1);
        EXPECT_FALSE(lista[0].cancelamento);
        if (c.assentada) {
            EXPECT_TRUE(lista[1].cancelamento);
            EXPECT_EQ(QFileInfo(lista[1].arquivo).fileName(), evento);
        }

        const QString pen = b.e.inst.root() + "pen/";
        ASSERT_TRUE(fs::CreateFolder(pen, true));
        const histnfe::PacoteDoMes email = histnfe::ReunePacoteDoMes(pastaMes, "2", lista);
        ASSERT_TRUE(email.preparado);
        const histnfe::PacoteDoMes copia = histnfe::CopiaMesPara(pastaMes, pen, lista);
        // The exits alone: the cancellation goes all the same.
        const histnfe::PacoteDoMes saidas = histnfe::ReunePacoteDoMes(pastaMes, "1", lista);
        EXPECT_EQ(fs::FileExists(histnfe::PastaPacote() + evento), c.assentada);
        const histnfe::PacoteDoMes todas = histnfe::ReunePacoteDoMes(pastaMes, "2", lista);
        ASSERT_TRUE(saidas.preparado && todas.preparado);
        for (const auto& [nome, p, destino] : {std::tuple{"email", email, histnfe::PastaPacote()},
                                              std::tuple{"copia", copia, pen}}) {
            SCOPED_TRACE(nome);
            EXPECT_TRUE(p.resultado.falhas.isEmpty());
            EXPECT_TRUE(p.fora.isEmpty());
            EXPECT_TRUE(fs::FileExists(destino + kChave + "-procNFe.xml"));
            // The event as the archive would hold it: the authority's registration of this key.
            EXPECT_EQ(fs::FileExists(destino + evento), c.assentada);
            if (c.assentada) {
                const auto lido = nfe::cancelamento::LeEventoArquivado(destino + evento);
                ASSERT_TRUE(lido);
                EXPECT_EQ(lido->tpAmb, "2");
                const QByteArray texto = text::ReadAllBytes(destino + evento).value_or(QByteArray());
                EXPECT_TRUE(texto.contains("<chNFe>" + kChave.toLatin1() + "</chNFe>"));
                EXPECT_TRUE(texto.contains("<cStat>135</cStat>"));
            }
        }
    }
}

}  // namespace cancela
