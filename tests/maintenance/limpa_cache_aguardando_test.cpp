// The monitor's cache cleaning while NF-e numbers wait for the authority.
#include "invoice/frmsaida.h"
#include "maintenance/frmlimpacache.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_nfe.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/listas.h"
#include "support/desfecho_nfe.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/inutilizacao.h"
#include "transport/cte_fixture.h"
#include "transport/cte_xml.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"
#include "transport/manifesto.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The company of the tests, and the monitor's folders under the installation; their base.
QString MonitorDoCacheAguardando(TempInstall& t)
{
    t.banco()->Execute("update empresa set cdUF = '35', CDcid = '3550308', CDpais = '1058', cpf = '11222333000181', "
                       "uf = 'SP'");
    const QString base = t.root() + "monitor/";
    Var.PastaRetorno = base + "Retorno/";
    Var.PastaEnviados = base + "Enviados/";
    Var.PastaEnvio = base + "Envio/";
    for (const char* p : {"Retorno", "Enviados/emprocessamento", "Envio", "xmlcomerro"})
        EXPECT_TRUE(QDir().mkpath(base + p));
    return base;
}

// "Limpar" pressed and confirmed, as the clerk does: the files ficam stay and the files vao go;
// the return folder's list counts antes files and, read again, depois (-1: not counted). The
// message that names what was kept.
QString LimpaEConfere(const QStringList& ficam, const QStringList& vao, int antes = -1, int depois = -1)
{
    DialogScript dialogs;
    frmlimpacache w;
    w.Load();
    if (antes >= 0) {
        EXPECT_EQ(w.File1->ListCount(), antes);
    }
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    dialogs.expectMsg(QString::fromUtf8("Os arquivos abaixo foram mantidos"), dlg::vbOK);
    w.Command1->click();
    dialogs.verify();
    for (const QString& c : ficam)
        EXPECT_TRUE(QFileInfo::exists(c)) << c.toStdString();
    for (const QString& c : vao)
        EXPECT_FALSE(QFileInfo::exists(c)) << c.toStdString();
    if (depois >= 0) {
        EXPECT_EQ(w.File1->ListCount(), depois);  // read again: what stays
    }
    return dialogs.messages().back().prompt;
}

void EscreveCacheAguardando(const QString& caminho, const QByteArray& conteudo = "x")
{
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

}  // namespace

// "Limpa Cache" with invoice 15 handed over and waiting (its request in processing, its batch,
// receipt and result answers in the return folder), 16 signed in contingency, 17 authorised:
// the files of 15 and 16 stay and the clerk is told which, the rest goes. The owner still takes
// 15 as waiting afterwards.
TEST(LimpaCacheAguardando, TheFilesOfANumberStillWaitingStayAndAreNamed)
{
    TempInstall t;
    auto d = t.banco();
    t.escreveDados("nf.ini", {"990", "00 - NFe"});
    t.escreveDados("series.ini", {"001 NOTA FISCAL ELETRONICA"});
    const QString base = MonitorDoCacheAguardando(t);
    d->Execute("insert into clientes (tipo, cdcli, nmcli, cpf) values ('C', 5, 'FULANO', '52998224725')");

    const QDate dia(2024, 12, 2);
    QMap<QString, QString> chaves;
    for (const char* numero : {"15", "16", "17"}) {
        DialogScript janela;
        frmsaida nota;
        nota.Load();
        nota.txtSerie->setText("1");
        nota.txtnfnr->setText(numero);
        nota.txtCdCli->setText("5");
        nota.txtdte->setDate(dia);
        nota.Command2->click();
        chaves[numero] = desfecho_nfe::Chave("11222333000181", "1", numero, dia);
    }
    ASSERT_TRUE(nfe::estado::RegistraEntrega(d, "1", "15", 1, chaves["15"]));
    ASSERT_TRUE(nfe::estado::RegistraEntrega(d, "1", "16", 2, chaves["16"]));
    desfecho_nfe::Registra(d, "1", "17", chaves["17"]);

    const QString k15 = chaves["15"], k16 = chaves["16"], k17 = chaves["17"];
    const QStringList ficam = {
        base + "Enviados/emprocessamento/" + k15 + "-nfe.xml",
        base + "Retorno/" + k15 + "-num-lot.txt",
        base + "Retorno/000000000000077-rec.xml",
        base + "Retorno/351000000000123-pro-rec.xml",
        base + "Retorno/" + k16 + "-ped-sit.xml",
        base + "xmlcomerro/" + k15 + "-nfe.err",
    };
    const QStringList vao = {
        base + "Retorno/" + k17 + "-num-lot.txt",
        base + "Retorno/000000000000078-rec.xml",
        base + "Retorno/1-ret.xml",
        base + "Enviados/emprocessamento/" + k17 + "-nfe.xml",
        base + "xmlcomerro/4-erro.xml",
    };
    for (const QString& c : ficam + vao)
        EscreveCacheAguardando(c);
    EscreveCacheAguardando(base + "Retorno/" + k15 + "-num-lot.txt", "000000000000077\r\n");
    EscreveCacheAguardando(base + "Retorno/000000000000077-rec.xml", "<retEnviNFe><nRec>351000000000123</nRec></retEnviNFe>");
    ASSERT_EQ(nfe::estado::LeSituacao(d, "1", "15").estado, nfe::estado::Estado::Aguardando);
    ASSERT_EQ(nfe::estado::LeSituacao(d, "1", "16").estado, nfe::estado::Estado::EmContingencia);

    const QString texto = LimpaEConfere(ficam, vao, 7, 4);
    for (const QString& c : ficam)
        EXPECT_TRUE(texto.contains(QFileInfo(c).fileName())) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QString::fromUtf8("aguarda a resposta da SEFAZ"))) << texto.toStdString();
    EXPECT_EQ(nfe::estado::LeSituacao(d, "1", "15").estado, nfe::estado::Estado::Aguardando);
    EXPECT_EQ(nfe::estado::LeSituacao(d, "1", "16").estado, nfe::estado::Estado::EmContingencia);
}

// "Limpa Cache" while manifest 1's request waits in the monitor's processing folder and the
// cancellation of NF-e 17 waits for its answer: every owner is asked, their files stay and the
// clerk is told whose they are; a file no request waits for goes. The manifest still waits.
TEST(LimpaCacheAguardando, TheFilesOfEveryOwnersRequestStillWaitingStay)
{
    TempInstall t;
    auto d = t.banco();
    const QString base = MonitorDoCacheAguardando(t);

    const QString manifesto = *mdfe::ChaveMdf("35", "11222333000181", QDate(2026, 5, 12), "1", "1");
    // Begun as "Novo MDFe" and its header's first save begin it.
    ASSERT_EQ(mdfe::TomaNumeroMdf(d, "1", "ANA", QDateTime(QDate(2026, 5, 12), QTime(9, 0))), 1);
    ASSERT_TRUE(mdfe::GravaCabecalho(d, "1", "1", {{"Chave", manifesto}, {"dte", QStringLiteral("2026-05-12")}}).permitida);
    const QString pedido = base + "Enviados/emprocessamento/" + manifesto + "-mdfe.xml";
    // Handed over as "Transmitir" hands it; the monitor has taken it into processing.
    ASSERT_TRUE(mdfe::EntregaSePermitida(d, "1", "1", mdfe::Acao::Transmitir,
                                         transporte::EntregaDe(manifesto, transporte::kPedidoDocumento),
                                         [&] { return text::WriteFileAtomic(pedido, "<MDFe/>"); })
                    .permitida);
    const QString nf17 = desfecho_nfe::Chave("11222333000181", "1", "17", QDate(2026, 5, 12));
    {
        db::Transaction tr(d);
        nfe::estado::RegistraPedidoEntregue(*d, nfe::estado::Pedido::Cancelamento, "1", "17", nf17);
        tr.Commit();
    }
    const QStringList ficam = {pedido, base + "Retorno/" + manifesto + "-pro-rec.err",
                               base + "Enviados/emprocessamento/" + nf17 + "-env-canc.xml"};
    const QStringList vao = {base + "Retorno/1-ret.xml", base + "xmlcomerro/4-erro.xml"};
    for (const QString& c : ficam + vao)
        if (c != pedido)
            EscreveCacheAguardando(c);
    ASSERT_EQ(mdfe::EstadoDoManifesto(*d, "1", "1"), mdfe::Estado::Aguardando);

    const QString texto = LimpaEConfere(ficam, vao);
    EXPECT_TRUE(texto.contains(QString::fromUtf8("MDF-e série 1 nº 1"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QString::fromUtf8("cancelamento da NF-e série 1 nº 17"))) << texto.toStdString();
    EXPECT_EQ(mdfe::EstadoDoManifesto(*d, "1", "1"), mdfe::Estado::Aguardando);
}

// "Limpa Cache" while the voiding of NF-e number 1, handed over, waits in the monitor's processing
// folder, and CT-e 15 waits there too with its batch report: their files stay, and the clerk
// is told whose they are; a file no request waits for goes. Both still wait, and the voiding's
// request is the monitor's to take.
TEST(LimpaCacheAguardando, TheFilesOfAVoidingAndOfACteStillWaitingStay)
{
    // Before São Paulo ended the voiding of numbers.
    clk::TestClock relogio{QDateTime(QDate(2026, 6, 1), QTime(10, 0))};
    CteInstall t;
    auto d = t.banco();
    const QString base = MonitorDoCacheAguardando(t);
    nfe::inut::Pedido p;
    p.cUF = "35";
    p.cnpj = "11222333000181";
    p.tpAmb = Var.Ambiente;
    p.hoje = clk::Date();
    p.serie = "1";
    p.numero = "1";
    const QString id = nfe::inut::Identificador(p);
    ASSERT_EQ(nfe::inut::Entrega(d, "1", "1", id,
                                 [&] {
                                     return text::WriteFileAtomic(nfe::inut::ArquivoPedido(id), "<inutNFe/>")
                                                ? QString()
                                                : QStringLiteral("falhou");
                                 }),
              "");
    // Taken by the monitor into its processing folder.
    const QString pedidoInut = base + "Enviados/emprocessamento/" + id + "-ped-inu.xml";
    ASSERT_TRUE(fs::MoveFile(nfe::inut::ArquivoPedido(id), pedidoInut));

    const QString chaveCte = *cte::ChaveCte("35", "11222333000181", QDate(2026, 5, 12), "1", "15");
    t.conhecimento("1", "15", "2026-05-12", "P", chaveCte, "TOMADOR LTDA", "24681357000140", 1500.0);
    const QString pedidoCte = base + "Enviados/emprocessamento/" + cte::ArquivoPedidoCte(chaveCte);
    ASSERT_TRUE(cte::EntregaSePermitida("1", "15", cte::Acao::Transmitir,
                                        transporte::EntregaDe(chaveCte, transporte::kPedidoDocumento),
                                        [&] { return text::WriteFileAtomic(pedidoCte, "<CTe/>"); })
                    .permitida);

    const QStringList ficam = {pedidoInut, pedidoCte, base + "Retorno/" + chaveCte + "-pro-rec.err"};
    const QStringList vao = {base + "Retorno/1-ret.xml", base + "xmlcomerro/4-erro.xml"};
    for (const QString& c : ficam + vao)
        if (c != pedidoInut && c != pedidoCte)
            EscreveCacheAguardando(c);
    ASSERT_EQ(nfe::inut::SituacaoDoNumero(d, "1", "1"), nfe::inut::Situacao::Solicitada);
    ASSERT_EQ(cte::EstadoDoConhecimento(*t.cte(), "1", "15"), cte::Estado::Aguardando);

    const QString texto = LimpaEConfere(ficam, vao);
    EXPECT_TRUE(texto.contains(QString::fromUtf8("inutilização série 1 nº 1"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QString::fromUtf8("CT-e série 1 nº 15"))) << texto.toStdString();
    EXPECT_EQ(nfe::inut::SituacaoDoNumero(d, "1", "1"), nfe::inut::Situacao::Solicitada);
    EXPECT_EQ(cte::EstadoDoConhecimento(*t.cte(), "1", "15"), cte::Estado::Aguardando);
}
