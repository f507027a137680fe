// Two workstations, two processes on one data folder, record the outcomes of one transport
// document: what the first records late (the authorisation its transmission was waiting for, a
// closing its window was waiting for) never writes over the cancellation the second recorded
// meanwhile.
#include "cte_xml_apoio.h"
#include "mdfe_eventos_apoio.h"
#include "segunda_estacao_apoio.h"

#include "invoice/controle_dados.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"
#include "transport/mdfe_eventos.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

// Run only as the child of the tests below (disabled, so that it never runs on its own): the
// second workstation, started on the installation the environment names at the moment it names.
// It records what the monitor filed as NX_TRANSP_DOC says (SegundaEstacaoRegistraEstacoes) and
// prints how many outcomes it recorded.
TEST(EstacaoTransporteFilho, DISABLED_RegistraOArquivado)
{
    Var = Variaveis{};
    Var.PastaPrograma = qEnvironmentVariable("NX_TRANSP_PROGRAMA");
    Var.PastaDados = qEnvironmentVariable("NX_TRANSP_DADOS");
    MdfeXmlInstall::PastasDoMonitor(Var.PastaPrograma);
    Var.CnpjEmitente = MdfeInstall::kCnpjEmitente;
    Var.UsuarioLogado = "JOAO";
    clk::TestClock relogio{QDateTime::fromString(qEnvironmentVariable("NX_TRANSP_AGORA"), Qt::ISODate)};
    const QString doc = qEnvironmentVariable("NX_TRANSP_DOC");
    int registrados = 0;
    if (doc == QLatin1String("cte")) {
        cte::RegistraAutorizadosArquivados(*cte::BancoCte());
        registrados = cte::RegistraCancelamentosArquivados(*cte::BancoCte(), clk::Date());
    } else if (doc == QLatin1String("mdfe-autorizados")) {
        registrados = mdfe::RegistraManifestosAutorizados(*saida::BancoDados());
    } else {
        registrados = mdfe::RegistraCancelamentosArquivados(*saida::BancoDados(), clk::Date());
    }
    std::printf("REGISTRADOS %d\n", registrados);
    std::fflush(stdout);
}

// Workstation 1 sent CT-e 15 and waits; the authority authorises it and the monitor files the
// copy. Workstation 2 opens its CT-e list (the authorisation is recorded), cancels the CT-e, and
// its registered cancellation is recorded. Workstation 1 then reads its answer and records it as
// its transmission window does: the CT-e stays cancelled, with workstation 2's moment and user.
TEST(EstacoesTransporte, LateCteAuthorisationKeepsTheOtherWorkstationsCancellation)
{
    CteXmlInstall inst;
    const QString chave = CteXmlInstall::ChaveCte("15");
    inst.conhecimento("1", "15", "2026-05-12", "P", chave, "TOMADORA LTDA", "11222333000181", 1500.0);
    const QString resposta = inst.autorizado(QDate(2026, 5, 12), chave);
    ArquivaEventoEstacoes(chave + "_110111_01-procEventoCTe.xml");
    inst.relogio.Advance(600);

    ASSERT_EQ(SegundaEstacaoRegistraEstacoes(inst, "cte"), 1);
    auto coluna = [&](const char* c) {
        return inst.cte()->Scalar(QStringLiteral("select %1 from cte where serie = '1' and ctenr = '15'").arg(c)).toString();
    };
    ASSERT_EQ(coluna("ok"), "C");
    const QString registrado = coluna("dtc") + " " + coluna("hrc") + " " + coluna("NmUsuC") + " " + coluna("motc");

    EXPECT_FALSE(cte::RegistraAutorizacao(*inst.cte(), "1", "15", chave, resposta));
    EXPECT_EQ(coluna("ok"), "C");
    EXPECT_EQ(coluna("dtc") + " " + coluna("hrc") + " " + coluna("NmUsuC") + " " + coluna("motc"), registrado);
    EXPECT_EQ(cte::EstadoDoConhecimento(*inst.cte(), "1", "15"), cte::Estado::Cancelado);
}

// Workstation 1 asked for manifest 5's closing and holds the registered answer; workstation 2
// starts and records the manifest's cancellation, registered first. Workstation 1's closing,
// recorded as its window records it, leaves the manifest cancelled and not closed.
TEST(EstacoesTransporte, LateManifestClosingKeepsTheOtherWorkstationsCancellation)
{
    MdfeXmlInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0))};
    const QString chave = inst.manifesto("5");
    inst.autorizaManifesto("5", chave);
    const auto encerramento = transporte::LeEvento(EventoRegistrado(mdfe::ArquivoEncerramento(chave)));
    ASSERT_TRUE(encerramento);
    ArquivaEventoEstacoes(mdfe::ArquivoCancelamento(chave));
    relogio.Advance(600);

    ASSERT_EQ(SegundaEstacaoRegistraEstacoes(inst, "mdfe"), 1);
    auto coluna = [&](const char* c) {
        return inst.banco()->Scalar(QStringLiteral("select %1 from mdf where serie = '1' and mdfnr = '5'").arg(c)).toString();
    };
    ASSERT_EQ(coluna("ok"), "C");

    EXPECT_EQ(mdfe::RegistraEncerramento(*inst.banco(), "1", "5", chave, *encerramento, clk::Now()),
              transporte::Gravacao::NaoGravada);
    EXPECT_EQ(coluna("ok") + "|" + coluna("openc") + "|" + coluna("dtenc") + "|" + coluna("HRenc"), "C|||");
    EXPECT_EQ(mdfe::EstadoDoManifesto(*inst.banco(), "1", "5"), mdfe::Estado::Cancelado);
}
