#include "testpaths.h"
#include "registers/consultacnpj.h"
#include "support/local_http_server.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <gtest/gtest.h>

namespace {

class PartesConsulta : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(srv.isRunning()) << srv.errorText().toStdString();
        inst.escrevePrograma("consultas.ini", {"cnpj=" + srv.baseUrl() + "/", "cep=" + srv.baseUrl(), "tempo=2"});
    }
    TempInstall inst;
    LocalHttpServer srv{NORDELIX_SOURCE_DIR "/tests/registers/fixtures/partes_servicos.py"};
};

TEST_F(PartesConsulta, AddressesComeFromTheSettingsFile)
{
    const auto s = consulta::EnderecosServicos();
    EXPECT_EQ(s.cnpj, srv.baseUrl());
    EXPECT_EQ(s.cep, srv.baseUrl());
    EXPECT_EQ(s.tempo, 2);
    TempInstall outra;  // no consultas.ini: the public services over HTTPS
    EXPECT_TRUE(consulta::EnderecosServicos().cnpj.startsWith("https://"));
    EXPECT_TRUE(consulta::EnderecosServicos().cep.startsWith("https://"));
}

TEST_F(PartesConsulta, CnpjAnswersAndFailures)
{
    QString erro;
    // Found: the masked number is sent as its 14 digits.
    const QString corpo = consulta::ConsultaCnpjReceita("11.222.333/0001-81", &erro);
    EXPECT_TRUE(consulta::RespostaCnpjValida(corpo, &erro));
    EXPECT_EQ(consulta::CampoJson(corpo, "nome"), Q("D'AVILA COMERCIO LTDA"));
    EXPECT_EQ(consulta::CampoJson(corpo, "fantasia"), Q("LOJA \"CENTRO\""));
    EXPECT_TRUE(srv.log().contains("GET /v1/cnpj/11222333000181\n"));

    EXPECT_EQ(consulta::ConsultaCnpjReceita("98765432000198", &erro), Q("404 Error"));
    EXPECT_FALSE(consulta::RespostaCnpjValida("404 Error", &erro));
    EXPECT_EQ(erro, Q("CNPJ não encontrado na receita!"));

    const QString html = consulta::ConsultaCnpjReceita("44556677000186", &erro);
    EXPECT_FALSE(consulta::RespostaCnpjValida(html, &erro));
    EXPECT_EQ(consulta::CampoJson(html, "nome"), QString());

    const QString recusa = consulta::ConsultaCnpjReceita("66778899000186", &erro);
    EXPECT_FALSE(consulta::RespostaCnpjValida(recusa, &erro));
    EXPECT_TRUE(erro.contains("CNPJ rejeitado"));

    // A CPF never reaches the registry.
    erro.clear();
    EXPECT_EQ(consulta::ConsultaCnpjReceita("123.456.789-09", &erro), QString());
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(srv.log().contains("12345678909"));
}

TEST_F(PartesConsulta, SlowOrUnreachableServiceFailsWithAMessage)
{
    // The service answers after 4 s; the request gives up at its 2 s, and says so.
    QString erro;
    EXPECT_EQ(consulta::ConsultaCnpjReceita("55667788000186", &erro), QString());
    EXPECT_TRUE(erro.contains(QString::fromUtf8("não respondeu a tempo"))) << erro.toStdString();

    inst.escrevePrograma("consultas.ini", {QStringLiteral("cnpj=http://127.0.0.1:%1").arg(LocalHttpServer::FreePort())});
    erro.clear();
    EXPECT_EQ(consulta::ConsultaCnpjReceita("11222333000181", &erro), QString());
    EXPECT_FALSE(erro.isEmpty());
}

TEST_F(PartesConsulta, CampoJsonReadsOnlyTheKeysValue)
{
    bool achou = true;
    // "nome" occurs first inside another value: the key's own value comes back.
    const QString json = Q(R"({"obs": "nome antigo", "nome":"B", "n": 12, "o": {"nome": "x"}, "z": null})");
    EXPECT_EQ(consulta::CampoJson(json, "nome", &achou), Q("B"));
    EXPECT_TRUE(achou);
    EXPECT_EQ(consulta::CampoJson(json, "n"), Q("12"));
    EXPECT_EQ(consulta::CampoJson(json, "email", &achou), QString());
    EXPECT_FALSE(achou);
    EXPECT_EQ(consulta::CampoJson(json, "o", &achou), QString());
    EXPECT_FALSE(achou);
    EXPECT_EQ(consulta::CampoJson(json, "z"), QString());
    EXPECT_EQ(consulta::CampoJson("nao e json", "nome"), QString());
}

TEST_F(PartesConsulta, CepSendsOnlyEightDigits)
{
    QString erro;
    EXPECT_EQ(consulta::CampoJson(consulta::ConsultaCep("01310100", &erro), "ibge"), Q("3550308"));
    EXPECT_EQ(consulta::ConsultaCep("01310-100/../x", &erro), QString());
    EXPECT_EQ(consulta::ConsultaCep("1234", &erro), QString());
    EXPECT_FALSE(srv.log().contains(".."));
}

}  // namespace
