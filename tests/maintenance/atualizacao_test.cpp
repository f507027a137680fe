#include "maintenance/atualizacao.h"
#include "maintenance/motor_download.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/segredos.h"
#include "support/arquivos_teste.h"
#include "support/dialog_script.h"
#include "support/local_http_server.h"
#include "support/servidor_http_teste.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using atualizacao::Oferta;

TEST(AtualizacaoVersao, NumbersReadWithAPointWhateverTheRegion)
{
    struct Caso {
        const char* texto;
        std::optional<double> numero;
    };
    const Caso casos[] = {
        {"4.05", 4.05}, {"4,05", 4.05}, {" 4.1 ", 4.1}, {"4.10", 4.1}, {"405", 405.0}, {"0", 0.0},
        {"999999999.999999999", 999999999.999999999}, {"4.0.5", std::nullopt}, {"", std::nullopt},
        {"v4", std::nullopt}, {"4.", std::nullopt}, {"-4.05", std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(atualizacao::NumeroVersao(c.texto), c.numero) << c.texto;
}

TEST(AtualizacaoVersao, ComparisonOffersNewerReleasesOnly)
{
    const QDate dia(2026, 3, 10);
    struct Caso {
        const char* numInst;
        QDate dataInst;
        const char* horaInst;
        const char* numPub;
        QDate dataPub;
        const char* horaPub;
        std::optional<Oferta> oferta;
    };
    const Caso casos[] = {
        {"4.05", dia, "10:30", "4.06", dia, "10:30", Oferta::Versao},
        {"4.05", dia, "10:30", "4.06", dia.addDays(-30), "09:00", Oferta::Versao},
        {"4.06", dia, "10:30", "4.06", dia.addDays(-1), "10:30", Oferta::Data},  // any other date
        {"4.06", dia, "10:30", "4.06", dia.addDays(1), "10:30", Oferta::Data},
        {"4.06", dia, "10:30", "4.06", dia, "10:31", Oferta::Hora},
        {"4.06", dia, "11:00", "4.06", dia, "10:59", Oferta::Nenhuma},
        {"4.06", dia, "10:30", "4.06", dia, "11:00", Oferta::Hora},
        {"4.06", dia, "10:30", "4.06", dia, "10:30", Oferta::Nenhuma},
        {"4.06", dia, "00:00", "4.06", dia, "23:59", Oferta::Hora},
        {"4.10", dia, "10:30", "4.1", dia.addDays(5), "12:00", Oferta::Nenhuma},  // equal numbers, other texts
        {"4.07", dia, "10:30", "4.06", dia.addDays(9), "23:00", Oferta::Nenhuma},  // older published
        {"4.05", dia, "10:30", "4,06", dia, "10:30", Oferta::Versao},
        {"4.06", dia, "10:30", "4.06", dia, "xx", std::nullopt},
        {"quatro", dia, "10:30", "4.06", dia, "10:30", std::nullopt},
    };
    for (const Caso& c : casos) {
        const atualizacao::Versao inst{c.numInst, c.dataInst, c.horaInst};
        const atualizacao::Versao pub{c.numPub, c.dataPub, c.horaPub};
        EXPECT_EQ(atualizacao::Compara(inst, pub), c.oferta) << c.numInst << " " << c.numPub << " " << c.horaPub;
    }
    EXPECT_EQ(atualizacao::TextoOferta(Oferta::Versao), Q("Existe uma versão mais recente disponivel - V!"));
    EXPECT_EQ(atualizacao::PerguntaOferta(Oferta::Hora, {"4.06", QDate(2026, 3, 9), "10:31"}),
              Q("Existe uma versão mais recente disponivel - H!\rVersão.:4.06 Data.:09/03/2026 Hora.:10:31\r"
                "Deseja Atualizar Agora?"));
}

TEST(AtualizacaoVersao, ReleaseFilesReadByTheirLayouts)
{
    const auto inst = atualizacao::LeVersaoInstalada({"Versao: 4.05", "Data  : 09/03/2026", "Hora  : 10:30     "});
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->numero, "4.05");
    EXPECT_EQ(inst->data, QDate(2026, 3, 9));
    EXPECT_EQ(inst->hora, "10:30");
    // The value stops after 10 characters.
    EXPECT_EQ(atualizacao::LeVersaoInstalada({"Versao: 12345678901", "Data  : 9/3/26", "Hora  : 1"})->numero,
              "1234567890");
    EXPECT_FALSE(atualizacao::LeVersaoInstalada({"Versao: 4.05", "Data  : 09/03/2026"}));
    EXPECT_FALSE(atualizacao::LeVersaoInstalada({"Versao: 4.05", "Data  : 31/02/2026", "Hora  : 10:30"}));

    const auto pub = atualizacao::LeVersaoPublicada({" 4.06 ", "10/03/2026", "11:00 "});
    ASSERT_TRUE(pub);
    EXPECT_EQ(pub->numero, "4.06");
    EXPECT_EQ(pub->data, QDate(2026, 3, 10));
    EXPECT_EQ(pub->hora, "11:00");
    EXPECT_FALSE(atualizacao::LeVersaoPublicada({"4.06", "10/03/2026"}));
}

TEST(AtualizacaoVersao, SwitchFileLastLineDecides)
{
    TempInstall inst;
    const QString p = inst.programa();
    EXPECT_EQ(atualizacao::ChaveAutomatica(p), u'0');
    EXPECT_EQ(atualizacao::OpcaoChave(p), 0);
    struct Caso {
        QStringList linhas;
        QChar chave;
        int opcao;
    };
    const Caso casos[] = {
        {{"1 - Não"}, u'1', 1},
        {{"1 - Não", "0 - Sim"}, u'0', 0},
        {{"0 - Sim", "1 - Não"}, u'1', 1},
        {{"1 - Não", "x"}, u'x', 1},  // a line that picks no option leaves the last choice
    };
    for (const Caso& c : casos) {
        inst.escrevePrograma("nfe_update.txt", c.linhas);
        EXPECT_EQ(atualizacao::ChaveAutomatica(p), c.chave) << c.linhas.join('/').toStdString();
        EXPECT_EQ(atualizacao::OpcaoChave(p), c.opcao) << c.linhas.join('/').toStdString();
    }
    for (int opcao : {1, 0}) {
        ASSERT_TRUE(atualizacao::GravaChave(p, opcao));
        EXPECT_EQ(*text::ReadAllLines(p + "nfe_update.txt"), QStringList{atualizacao::OpcoesChave[opcao]});
    }
}

TEST(AtualizacaoVersao, ServerAccountIsASettingAndTheSecretStore)
{
    TempInstall inst;
    // An installation that set nothing keeps the account the server knows; the password then
    // lives in the workstation's secret store, never in a settings file.
    const auto padrao = atualizacao::CredenciaisServidor();
    EXPECT_EQ(padrao.usuario, "usuario");
    EXPECT_EQ(padrao.senha, "brulo");
    EXPECT_EQ(segredos::Le("atualizacao.senha"), "brulo");
    EXPECT_FALSE(fs::FileExists(inst.programa() + "atualizacao.ini"));

    inst.escrevePrograma("atualizacao.ini", {"usuario=loja7", "atualizador=/opt/x/atualiza"});
    ASSERT_TRUE(atualizacao::DefineSenhaServidor("outra"));
    const auto definida = atualizacao::CredenciaisServidor();
    EXPECT_EQ(definida.usuario, "loja7");
    EXPECT_EQ(definida.senha, "outra");
    EXPECT_EQ(atualizacao::Url("/down/dor4/ver.txt"), "http://127.0.0.1:9/down/dor4/ver.txt");
}

TEST(AtualizacaoVersao, PublishedDigestAndCommands)
{
    const QByteArray hex(64, 'a');
    struct Caso {
        QByteArray conteudo;
        std::optional<QByteArray> digesto;
    };
    const Caso casos[] = {
        {hex + "  ndx_atu.exe\n", hex},
        {hex.toUpper() + "\r\n", hex},
        {hex, hex},
        {hex.left(63), std::nullopt},
        {hex + "b", std::nullopt},
        {QByteArray(63, 'a') + "g", std::nullopt},
        {"", std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(atualizacao::DigestoPublicado(c.conteudo), c.digesto) << c.conteudo.toStdString();

    TempInstall inst;
    const QString arquivo = inst.programa() + "ndx_atu.exe";
    ASSERT_TRUE(arquivosteste::Escreve(arquivo, "programa"));
    const QByteArray certo = QCryptographicHash::hash("programa", QCryptographicHash::Sha256).toHex();
    EXPECT_TRUE(atualizacao::ConfereDigesto(arquivo, certo));
    EXPECT_TRUE(atualizacao::ConfereDigesto(arquivo, certo.toUpper()));
    EXPECT_FALSE(atualizacao::ConfereDigesto(arquivo, hex));
    EXPECT_FALSE(atualizacao::ConfereDigesto(inst.programa() + "falta.exe", certo));

    // Only an https address may hand out a program to run; any other is refused and the
    // download deleted, before the digest is asked for.
    const struct {
        const char* url;
        bool seguro;
    } enderecos[] = {
        {"https://atualiza.exemplo.com.br/down/dor4/ndx_atu.exe", true},
        {"HTTPS://ATUALIZA.EXEMPLO.COM.BR/X.EXE", true},
        {"http://atualiza.exemplo.com.br/down/dor4/ndx_atu.exe", false},
        {"ftp://atualiza.exemplo.com.br/x.exe", false},
        {"https:/atualiza.exemplo.com.br/x.exe", false},
        {" https://atualiza.exemplo.com.br/x.exe", false},
        {"", false},
    };
    for (const auto& e : enderecos) {
        QString erro;
        EXPECT_EQ(atualizacao::EnderecoDeProgramaSeguro(e.url, &erro), e.seguro) << e.url;
        EXPECT_EQ(erro.contains("https"), !e.seguro) << e.url;
    }
    QString erro;
    EXPECT_FALSE(atualizacao::ConfereProgramaBaixado("http://127.0.0.1:9/down/dor4/ndx_atu.exe", arquivo, {}, &erro));
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(erro.contains("https")) << erro.toStdString();
    ASSERT_TRUE(arquivosteste::Escreve(arquivo, "programa"));

#ifndef Q_OS_WIN
    EXPECT_FALSE(atualizacao::ComandoPara("atualizador", arquivo));
    inst.escrevePrograma("atualizacao.ini", {"atualizador = /opt/nordelix/atualiza --pasta \"C:/a b\" ", "instalador="});
    const auto c = atualizacao::ComandoPara("atualizador", arquivo);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->programa, "/opt/nordelix/atualiza");
    EXPECT_EQ(c->argumentos, QStringList({"--pasta", "C:/a b", arquivo}));
    EXPECT_FALSE(atualizacao::ComandoPara("instalador", arquivo));
#endif
}

// The engine with the window's bar and label, against a server of the test.
class MotorDownloadTeste : public ::testing::Test {
protected:
    MotorDownload motor(int segundosSemDados = 0)
    {
        return MotorDownload({&barra, &rotulo, [this](const QString& t) { status << t; },
                              [this] { return abandonar; }, segundosSemDados});
    }
    QString destino() const { return inst.programa() + "baixado.bin"; }
    static QByteArray Corpo(int n)
    {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b += char('a' + i % 26);
        return b;
    }

    TempInstall inst;
    ServidorHttpTeste servidor;
    DialogScript dialogos;
    QProgressBar barra;
    QLabel rotulo;
    QStringList status;
    bool abandonar = false;
};

TEST_F(MotorDownloadTeste, WholeFileWithOrWithoutRangesAndLength)
{
    const QByteArray corpo = Corpo(70000);
    struct Caso {
        const char* nome;
        bool aceitaFaixa;
        bool semContentLength;
    };
    const Caso casos[] = {
        {"ranges", true, false}, {"no ranges", false, false}, {"no length", true, true}, {"neither", false, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ServidorHttpTeste::Resposta r;
        r.corpo = corpo;
        r.aceitaFaixa = c.aceitaFaixa;
        r.semContentLength = c.semContentLength;
        servidor.define("/f", r);
        // A longer file of an earlier download must not keep its tail.
        ASSERT_TRUE(arquivosteste::Escreve(destino(), Corpo(90000)));
        barra.setValue(0);
        auto m = motor();
        EXPECT_TRUE(m.DownloadFile(servidor.endereco() + "/f", destino(), "", ""));
        EXPECT_EQ(arquivosteste::Le(destino()), corpo);
        EXPECT_FALSE(m.recusado());
        EXPECT_EQ(barra.value(), 100);
        EXPECT_EQ(rotulo.text(), "100%");
        const auto pedidos = servidor.pedidosDe("/f");
        ASSERT_FALSE(pedidos.empty());
        EXPECT_EQ(pedidos.back().cabecalhos.value("range"), "bytes=0-");
        EXPECT_FALSE(pedidos.back().cabecalhos.contains("authorization"));
    }
    EXPECT_TRUE(status.isEmpty());
    EXPECT_TRUE(dialogos.messages().empty());
}

TEST_F(MotorDownloadTeste, BasicAuthenticationAndRefusals)
{
    ServidorHttpTeste::Resposta r;
    r.corpo = "4.06\r\n10/03/2026\r\n11:00\r\n";
    r.usuario = "usuario";
    r.senha = "s3nha:com dois";
    servidor.define("/ver.txt", r);
    EXPECT_TRUE(motor().DownloadFile(servidor.endereco() + "/ver.txt", destino(), "usuario", "s3nha:com dois"));
    EXPECT_EQ(arquivosteste::Le(destino()), r.corpo);
    EXPECT_EQ(servidor.pedidosDe("/ver.txt").back().cabecalhos.value("authorization"),
              "Basic " + QByteArray("usuario:s3nha:com dois").toBase64());

    ServidorHttpTeste::Resposta vazio;
    vazio.status = 204;
    servidor.define("/vazio", vazio);
    ServidorHttpTeste::Resposta erro;
    erro.status = 500;
    erro.corpo = "falhou";
    servidor.define("/erro", erro);
    struct Caso {
        QString url;
        QString senha;
        QString texto;  // "" for a silent refusal
    };
    const Caso casos[] = {
        {servidor.endereco() + "/ver.txt", "errada", Q("Autenticação Falho !!!")},
        {servidor.endereco() + "/ver.txt", "", Q("Autenticação Falho !!!")},
        {servidor.endereco() + "/falta.txt", "", Q("Arquivo não encontrado !!!")},
        {servidor.endereco() + "/erro", "", Q("Servidor não responde !!!")},
        {servidor.endereco() + "/vazio", "", ""},
        {QStringLiteral("http://127.0.0.1:%1/x").arg(LocalHttpServer::FreePort()), "", Q("Conexão não estabelecida !!!")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.url.toStdString());
        status.clear();
        fs::DeleteFile(destino());
        auto m = motor();
        EXPECT_FALSE(m.DownloadFile(c.url, destino(), "usuario", c.senha));
        EXPECT_TRUE(m.recusado());
        EXPECT_EQ(status, c.texto.isEmpty() ? QStringList{} : QStringList{c.texto});
        EXPECT_FALSE(fs::FileExists(destino()));
    }
    EXPECT_TRUE(dialogos.messages().empty());
}

TEST_F(MotorDownloadTeste, BrokenSlowOrAbandonedTransfersLeaveNoFile)
{
    ServidorHttpTeste::Resposta r;
    r.corpo = Corpo(50000);
    r.cortaApos = 20000;
    servidor.define("/quebra", r);
    dialogos.expectMsg(Q("Conexão não Estabelecida."));
    auto m = motor();
    EXPECT_FALSE(m.DownloadFile(servidor.endereco() + "/quebra", destino(), "", ""));
    EXPECT_FALSE(m.recusado());
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
    EXPECT_EQ(dialogos.messages().back().title, Q("Atenção !"));
    EXPECT_FALSE(fs::FileExists(destino()));

    // A server that stops sending: given up after the silence the window allows (waited for, its
    // answer would come after 4 s and the download succeed).
    ServidorHttpTeste::Resposta lento;
    lento.corpo = "x";
    lento.atrasoMs = 4000;
    servidor.define("/lento", lento);
    EXPECT_FALSE(motor(1).DownloadFile(servidor.endereco() + "/lento", destino(), "", ""));
    EXPECT_EQ(status, QStringList{Q("Conexão não estabelecida !!!")});

    // The window gives up (Cancelar, the watchdog): no message, no file.
    status.clear();
    abandonar = true;
    EXPECT_FALSE(motor().DownloadFile(servidor.endereco() + "/lento", destino(), "", ""));
    EXPECT_TRUE(status.isEmpty());
    EXPECT_FALSE(fs::FileExists(destino()));
    EXPECT_EQ(dialogos.messages().size(), 1u);
}
