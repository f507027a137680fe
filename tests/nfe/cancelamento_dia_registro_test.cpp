// The cancellation window records the event on the day the authority registered it, as its answer
// or archive states it, whatever the workstation's clock says when the wait reads it; an answer
// stating no day records nothing and is named to the clerk.
#include "cancelamento_apoio.h"

#include "shell/janelas.h"
#include "support/dialog_script.h"

#include <QListWidget>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace cancela {
using emissao::temLinha;

namespace {

void abreJanelaDoDia(DialogScript& d, std::function<void(frmnfcancela&)> durante)
{
    d.onModal<frmnfcancela>([durante](frmnfcancela& w) {
        durante(w);
        return 0;
    });
    ASSERT_TRUE(janelas::Abre("frmnfcancela"));
}

int avisosDoDia(Base& b)
{
    nfe::estado::GaranteTabelaAvisos(*b.e.inst.banco());
    return b.e.inst.banco()
        ->Scalar("select count(*) from nf_avisos where Chave = ? and texto like '%não traz o dia do registro%'",
                 {kChave})
        .toInt();
}

struct CasoDiaCanc {
    const char* nome;
    const char* registro;  // the answer's day of the registration ("" none)
    const char* gravado;   // nf_cancelada.dtc recorded ("" nothing)
};

}  // namespace

// The wait crosses midnight: the request goes at 23:59:58, the authority registers it at 23:59:59,
// and the wait reads the answer on the next day. The record is the answer's day, never the clock's.
TEST(CancelamentoDiaRegistro, TheWaitRecordsTheAnswersOwnDayAndNamesAnAnswerWithNone)
{
    const CasoDiaCanc casos[] = {
        {"registrada antes da meia-noite", "2024-05-06T23:59:59", "2024-05-06"},
        {"registrada com fuso", "2024-05-06T23:59:59-03:00", "2024-05-06"},
        {"registrada na véspera", "2024-05-05T08:00:00", "2024-05-05"},
        {"sem dia", "", ""},
    };
    for (const CasoDiaCanc& c : casos) {
        SCOPED_TRACE(c.nome);
        Base b;
        b.notaAutorizada();
        b.e.relogio.Set(QDateTime(QDate(2024, 5, 6), QTime(23, 59, 58)));
        b.e.monitor->Registra("-env-canc.xml", [&](standin::StandInUniNfe& s, const standin::Pedido& p) {
            const QByteArray linha = "2;SVRS;135;Evento registrado;" + p.id.toLatin1() +
                                     ";110111;1;135240000099999;" + QByteArray(c.registro) + "\r\n";
            s.GravaAosPoucos(s.Retorno(p.id + "-ret-env-canc.txt"), linha, 10);
        });
        b.e.monitor->Inicia();
        const bool grava = *c.gravado != '\0';
        DialogScript d;
        abreJanelaDoDia(d, [&](frmnfcancela& w) {
            abreNota(w);
            w.txtMotivo->setText(kJustificativa);
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes);
            if (grava)
                d.expectMsg("Deseja imprimir?", dlg::vbNo);
            w.Command9->click();
            // Read after midnight.
            EXPECT_EQ(clk::Date(), QDate(2024, 5, 7));
            EXPECT_TRUE(temLinha(w.List1, "Evento registrado"));
            if (!grava) {
                EXPECT_TRUE(temLinha(w.List1, "A RESPOSTA DA SEFAZ (" + kChave +
                                                  "-ret-env-canc.txt) NÃO TRAZ O DIA DO REGISTRO DO CANCELAMENTO: "
                                                  "NADA FOI GRAVADO POR ELA."));
                EXPECT_TRUE(temLinha(w.List1, "CLIQUE EM RECUPERAR PROTOCOLO DE CANCELAMENTO: A CONSULTA GRAVA O "
                                              "CANCELAMENTO REGISTRADO."));
                EXPECT_FALSE(w.Command6->isEnabled());
                EXPECT_TRUE(w.Command2->isEnabled());
                EXPECT_FALSE(w.isUnloaded());
                // The answer stays for the status query, and no second request goes meanwhile.
                EXPECT_TRUE(fs::FileExists(Var.PastaRetorno + kChave + "-ret-env-canc.txt"));
                EXPECT_TRUE(nfe::estado::EntregaAberta(*b.e.inst.banco(), nfe::estado::Pedido::Cancelamento, "1", "123")
                                .has_value());
            }
        });
        d.verify();
        EXPECT_EQ(b.canceladas(), grava ? 1 : 0);
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), grava ? "C" : "S");
        if (grava) {
            EXPECT_EQ(b.e.inst.banco()->Scalar("select dtc from nf_cancelada").toString(), c.gravado);
        } else {
            EXPECT_DOUBLE_EQ(b.estoque("A1"), 10);
        }
        EXPECT_EQ(avisosDoDia(b), grava ? 0 : 1);
    }
}

// The archive found when the invoice is shown, and the confirmation button, date the record by the
// archive's event: one stating no day records nothing and is named.
TEST(CancelamentoDiaRegistro, TheArchiveFoundLaterDatesTheRecordOrIsNamedWithoutADay)
{
    for (const bool comDia : {true, false}) {
        SCOPED_TRACE(comDia);
        Base b;
        b.notaAutorizada();
        // Registered a second before midnight; the invoice shown again after it.
        b.e.relogio.Set(QDateTime(QDate(2024, 5, 20), QTime(23, 59, 59)));
        ASSERT_TRUE(fs::CreateFolder(b.e.pastas.autorizados + "052024", true));
        QByteArray arquivo = standin::ProcEventoCancelamento(
            "<evento><infEvento><tpAmb>2</tpAmb><chNFe>" + kChave.toLatin1() + "</chNFe></infEvento></evento>", "135",
            "135240000099999");
        if (!comDia) {
            arquivo = QString::fromUtf8(arquivo)
                          .remove(QRegularExpression("<dhEvento>[^<]*</dhEvento>"))
                          .remove(QRegularExpression("<dhRegEvento>[^<]*</dhRegEvento>"))
                          .toUtf8();
        }
        ASSERT_TRUE(text::WriteFileAtomic(b.arquivoEvento(), arquivo));
        b.e.relogio.Set(QDateTime(QDate(2024, 5, 21), QTime(0, 0, 3)));
        const QDate dia = comDia ? QDate(2024, 5, 20) : QDate();
        DialogScript d;
        if (comDia)
            d.queueInput("2");  // shown cancelled: the already-cancelled question
        abreJanelaDoDia(d, [&](frmnfcancela& w) {
            abreNota(w);
            EXPECT_EQ(temLinha(w.List1, "CANCELAMENTO GRAVADO!"), comDia);
            EXPECT_EQ(temLinha(w.List1, "A RESPOSTA DA SEFAZ (" + kChave +
                                            "_110111_01-ProcEventoNfe.xml) NÃO TRAZ O DIA DO REGISTRO DO "
                                            "CANCELAMENTO: NADA FOI GRAVADO POR ELA."),
                      !comDia);
            if (!comDia) {
                // Nor does the confirmation date it by the clock.
                w.Command6->setEnabled(true);
                w.Command6->click();
                EXPECT_FALSE(w.isUnloaded());
            }
        });
        d.verify();
        EXPECT_EQ(b.canceladas(), comDia ? 1 : 0);
        if (comDia) {
            EXPECT_EQ(b.e.inst.banco()->Scalar("select dtc from nf_cancelada").toString(), db::DateIso(dia));
        }
        EXPECT_EQ(avisosDoDia(b), comDia ? 0 : 1);
    }
}

}  // namespace cancela
