// The second workstation of the transport tests: this test program started again as a child
// process on the same installation (EstacaoTransporteFilho.DISABLED_RegistraOArquivado, in
// estacoes_transporte_test.cpp), which records what the monitor filed as that workstation's own
// roads record it; and the archives the monitor files.
#pragma once

#include "mdfe_eventos_apoio.h"

#include "platform/clock.h"
#include "platform/text.h"
#include "support/temp_install.h"
#include "support/processo_filho.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

// The second workstation run to its end on this installation, now; doc says what it records:
// "cte" the CT-e authorisations and cancellations filed (as its CT-e list does as it opens),
// "mdfe" the manifests' cancellations filed (as it does as it starts), "mdfe-autorizados" the
// manifests' authorisations filed (as its manifest list does). Returns how many it recorded (-1 when it said nothing).
inline int SegundaEstacaoRegistraEstacoes(const TempInstall& inst, const QString& doc)
{
    QProcess p;
    auto env = AmbienteDoFilho();
    env.insert("NX_TRANSP_PROGRAMA", inst.programa());
    env.insert("NX_TRANSP_DADOS", inst.dados());
    env.insert("NX_TRANSP_DOC", doc);
    env.insert("NX_TRANSP_AGORA", clk::Now().toString(Qt::ISODate));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=EstacaoTransporteFilho.DISABLED_RegistraOArquivado"});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QByteArray saida = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << saida.toStdString() << p.readAllStandardError().toStdString();
    const qsizetype i = saida.indexOf("REGISTRADOS ");
    return i < 0 ? -1 : saida.mid(i + 12).split('\n').front().trimmed().toInt();
}

// A registered event's archive, filed in the document's month (May 2026) as the monitor files it.
inline void ArquivaEventoEstacoes(const QString& nome)
{
    const QString pasta = Var.PastaAutorizados + "052026/";
    QDir().mkpath(pasta);
    ASSERT_TRUE(text::WriteFileAtomic(pasta + nome, EventoRegistrado(nome)));
}
