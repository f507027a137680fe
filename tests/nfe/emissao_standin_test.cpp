// The signing monitor's stand-in: its table of request writers and its answers on the clock.
#include "emissao_apoio.h"

#include "standin_uninfe_certificado.h"
#include "standin_uninfe_demo.h"
#include "standin_uninfe_mdfe.h"
#include "support/dialog_script.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace emissao {

namespace {

bool xmlBemFormado(const QByteArray& bytes)
{
    QXmlStreamReader r(bytes);
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

QByteArray le(const QString& caminho)
{
    QFile f(fs::Resolve(caminho));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(EmissaoStandIn, RequestsGoToTheWriterOfTheirNameEnd)
{
    Estrada e;
    std::vector<standin::Pedido> vistos;
    e.monitor->Registra("-ped-sit.xml", [&](standin::StandInUniNfe& s, const standin::Pedido& p) {
        vistos.push_back(p);
        s.Grava(s.Retorno(p.id + "-sit.xml"), "<retConsSitNFe/>");
    });
    e.monitor->Registra("-eve.xml", [&](standin::StandInUniNfe&, const standin::Pedido&) { ADD_FAILURE(); });
    e.monitor->Registra("-ped-eve.xml", [&](standin::StandInUniNfe&, const standin::Pedido& p) { vistos.push_back(p); });
    ASSERT_TRUE(text::WriteFileAtomic(e.pastas.envio + kChave + "-PED-SIT.xml", "<consSitNFe/>"));
    ASSERT_TRUE(text::WriteFileAtomic(e.pastas.envio + kChave + "-ped-eve.xml", "<envEvento/>"));
    ASSERT_TRUE(text::WriteFileAtomic(e.pastas.envio + "20240506-ped-sta.txt", "TpEmis|1"));
    e.monitor->Processa();
    ASSERT_EQ(vistos.size(), 2u);  // in the order of their names
    EXPECT_EQ(vistos[0].sufixo, "-ped-eve.xml");
    EXPECT_EQ(vistos[1].id, kChave);
    EXPECT_EQ(vistos[1].sufixo, "-ped-sit.xml");
    EXPECT_EQ(vistos[1].conteudo, "<consSitNFe/>");
    EXPECT_TRUE(fs::FileExists(e.pastas.retorno + kChave + "-sit.xml"));
    // Picked-up requests leave the send folder; one nobody answers stays there.
    EXPECT_EQ(fs::ListFiles(e.pastas.envio), QStringList({"20240506-ped-sta.txt"}));
    EXPECT_EQ(e.monitor->semTratador(), QStringList({"20240506-ped-sta.txt"}));
}

TEST(EmissaoStandIn, EmissionAnswersOneStageAtATimeOnTheClock)
{
    Estrada e;
    standin::RespostaEmissao r;
    r.atraso = 5;
    e.monitor->Define(kChave, r);
    e.enviaPedido();
    e.monitor->Processa();
    EXPECT_EQ(fs::ListFiles(e.pastas.retorno), QStringList());
    EXPECT_TRUE(fs::FileExists(e.pastas.enviados + "EmProcessamento/" + kChave + "-nfe.xml"));
    e.relogio.Advance(5);
    e.monitor->Processa();
    EXPECT_EQ(fs::ListFiles(e.pastas.retorno), QStringList({kChave + "-num-lot.txt", kChave + "-num-lot.xml"}));
    EXPECT_EQ(text::LastLine(e.pastas.retorno + kChave + "-num-lot.txt")->section(';', 0, 0), "1");
    e.relogio.Advance(5);
    e.monitor->Processa();
    EXPECT_TRUE(fs::FileExists(e.pastas.retorno + "000000000000001-rec.xml"));
    EXPECT_TRUE(fs::FileExists(e.pastas.retorno + "000000000000001-rec.txt"));
    EXPECT_FALSE(fs::FileExists(e.pastas.autorizados + "052024/" + kChave + "-procNFe.xml"));
    e.relogio.Advance(5);
    e.monitor->Processa();
    const QByteArray resultado = le(e.pastas.retorno + "000000000000002-pro-rec.xml");
    EXPECT_TRUE(xmlBemFormado(resultado));
    EXPECT_TRUE(resultado.contains("<cStat>104</cStat>"));
    EXPECT_TRUE(resultado.contains("<chNFe>" + kChave.toLatin1() + "</chNFe>"));
    EXPECT_TRUE(fs::FileExists(e.pastas.retorno + "000000000000002-pro-rec.txt"));
    // The authorised XML: the request with its protocol, in the month of its emission date.
    const QByteArray proc = le(e.pastas.autorizados + "052024/" + kChave + "-procNFe.xml");
    EXPECT_TRUE(xmlBemFormado(proc));
    EXPECT_TRUE(proc.contains("<nfeProc versao=\"4.00\""));
    EXPECT_TRUE(proc.contains("Id=\"NFe" + kChave.toLatin1() + "\""));
    EXPECT_TRUE(proc.contains("<cStat>100</cStat>"));
    EXPECT_FALSE(fs::FileExists(e.pastas.enviados + "EmProcessamento/" + kChave + "-nfe.xml"));
}

// The demo's monitor with a delay (standin_uninfe --atraso): the NF-e's answers, an event's and
// a manifest's all come that many seconds after their request, not a second before.
TEST(EmissaoStandIn, TheDemosDelayHoldsEveryAnswer)
{
    Estrada e;
    standin::RespostaEmissao r;
    r.atraso = 90;
    standin::AtendeComoNaDemo(*e.monitor, r);
    e.enviaPedido();
    ASSERT_TRUE(text::WriteFileAtomic(e.pastas.envio + "20240506-ped-sta.txt", "TpEmis|1"));
    ASSERT_TRUE(text::WriteFileAtomic(e.pastas.envio + kChave + "-mdfe.xml",
                                      "<MDFe xmlns=\"" + standin::kNsMdfe + "\"><infMDFe Id=\"MDFe" + kChave.toLatin1() +
                                          "\"><ide><dhEmi>2024-05-06T10:00:00-03:00</dhEmi></ide></infMDFe></MDFe>"));
    e.monitor->Processa();
    e.relogio.Advance(89);
    e.monitor->Processa();
    EXPECT_EQ(fs::ListFiles(e.pastas.retorno), QStringList());
    e.relogio.Advance(1);
    e.monitor->Processa();
    const QStringList respostas = fs::ListFiles(e.pastas.retorno);
    EXPECT_TRUE(respostas.contains(kChave + "-num-lot.txt")) << respostas.join(' ').toStdString();
    EXPECT_TRUE(respostas.contains("20240506-sta.txt")) << respostas.join(' ').toStdString();
    EXPECT_TRUE(respostas.contains(kChave + "-pro-rec.xml")) << respostas.join(' ').toStdString();
}

TEST(EmissaoStandIn, DenialErrorAndSilenceAsChosen)
{
    Estrada e;
    standin::RespostaEmissao denegada;
    denegada.cStat = "110";
    e.monitor->Define(kChave, denegada);
    standin::RespostaEmissao erro;
    erro.erro = true;
    e.monitor->Define(kOutraChave, erro);
    e.enviaPedido(kChave);
    e.enviaPedido(kOutraChave);
    e.monitor->Processa();
    EXPECT_TRUE(fs::FileExists(e.pastas.enviados + "Denegados/052024/" + kChave + "-den.xml"));
    EXPECT_FALSE(fs::FileExists(e.pastas.autorizados + "052024/" + kChave + "-procNFe.xml"));
    EXPECT_TRUE(fs::FileExists(e.pastas.retorno + kOutraChave + "-nfe.err"));
    EXPECT_FALSE(fs::FileExists(e.pastas.retorno + kOutraChave + "-num-lot.txt"));

    Estrada muda;
    standin::RespostaEmissao nada;
    nada.etapas = 0;
    muda.monitor->DefinePadrao(nada);
    muda.enviaPedido();
    muda.monitor->Processa();
    muda.relogio.Advance(3600);
    muda.monitor->Processa();
    EXPECT_EQ(fs::ListFiles(muda.pastas.retorno), QStringList());
    EXPECT_EQ(muda.monitor->atendidos(), QStringList({"envio/" + kChave + "-nfe.xml"}));
}

TEST(EmissaoStandIn, MonthFolderFromTheEmissionDateOrTheKey)
{
    EXPECT_EQ(standin::StandInUniNfe::AnoMes("<dhEmi>2023-11-30T23:00:00-03:00</dhEmi>", kChave), "112023");
    EXPECT_EQ(standin::StandInUniNfe::AnoMes("", kChave), "052024");
}

TEST(EmissaoStandIn, ReadsTheFoldersOfAnInstallation)
{
    TempInstall inst;
    inst.escrevePrograma("caminhonfe.txt", {"C:\\uninfe\\envio", "C:\\uninfe\\retorno\\", "x", "y", "z"});
    const auto p = standin::PastasUniNfe::DeCaminhoNfe(inst.programa() + "CAMINHONFE.TXT");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->envio, "C:/uninfe/envio/");
    EXPECT_EQ(p->retorno, "C:/uninfe/retorno/");
    inst.escrevePrograma("caminhonfe.txt", {"a", "b"});
    EXPECT_FALSE(standin::PastasUniNfe::DeCaminhoNfe(inst.programa() + "caminhonfe.txt").has_value());
}

}  // namespace

// The certificate query of the invoice window, answered by the stand-in in the form the
// window reads: the validity end goes into the window's title.
TEST(EmissaoStandIn, CertificateQueryAnswerIsReadByTheInvoiceWindow)
{
    Estrada e;
    standin::RegistraCertificado(*e.monitor, QDateTime(QDate(2025, 3, 1), QTime(23, 59, 59)));
    DialogScript d;
    frmsaida w;
    w.Load();
    // The window's wait lets no event run: the request is put and answered before it.
    ASSERT_TRUE(text::WriteAllLines(w.ArquivoPedidoCertificado(), {"xServ|CONS-INF"}));
    e.monitor->Processa();
    ASSERT_TRUE(fs::FileExists(w.ArquivoRespostaCertificado()));
    w.VerificaCertificado();
    EXPECT_TRUE(w.windowTitle().endsWith("Seu certificado expira em 01/03/2025 23:59:59")) << w.windowTitle().toStdString();
}

}  // namespace emissao
