#include "registers/buscacep.h"
#include "registers/frmBsucaCEP.h"
#include "registers/frmcadcliente.h"
#include "support/dialog_script.h"
#include "support/local_http_server.h"
#include "support/temp_install.h"
#include "testpaths.h"
#include "support/texto.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class Partes2Cep : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(srv.isRunning()) << srv.errorText().toStdString();
        inst.escrevePrograma("consultas.ini", {"cep=" + srv.baseUrl(), "tempo=3"});
        cli.Load();
        cli.txtRua->setText("VELHA");
        cli.txtNr->setText("99");
        cli.txtBairro->setText("ANTIGO");
        cli.txtCidade->setText("OUTRA");
        cli.txtUF->setText("MG");
        cli.txtcdcid->setText("11111");
        cli.txtcduf->setText("31");
    }
    // Runs a lookup; true when the window closed.
    bool busca(const QString& cep)
    {
        frmBsucaCEP w;
        w.Load();
        w.txtCep->setText(cep);
        w.Command1_Click();
        EXPECT_TRUE(w.Command1->isEnabled() || w.isUnloaded());
        return w.isUnloaded();
    }

    TempInstall inst;
    DialogScript dialogs;
    LocalHttpServer srv{NORDELIX_SOURCE_DIR "/tests/registers/fixtures/partes2_cep.py"};
    frmcadcliente cli;
};

TEST_F(Partes2Cep, AddressGoesIntoTheClientWindow)
{
    ASSERT_TRUE(busca("01310100"));
    EXPECT_EQ(cli.txtRua->text(), "AVENIDA PAULISTA");
    EXPECT_EQ(cli.txtNr->text(), "");
    EXPECT_EQ(cli.txtBairro->text(), "BELA VISTA");
    EXPECT_EQ(cli.txtCEP->text(), "01310100");
    EXPECT_EQ(cli.txtCidade->text(), "SAO PAULO");
    EXPECT_EQ(cli.txtUF->text(), "SP");
    EXPECT_EQ(cli.txtcdcid->text(), "50308");
    EXPECT_EQ(cli.txtcduf->text(), "35");
    EXPECT_EQ(cli.txtcdpais->text(), "1058");
    EXPECT_TRUE(srv.log().contains("GET /ws/01310100/xml/\n"));
}

TEST_F(Partes2Cep, MissingElementsLeaveNothingFromBefore)
{
    // No street type, an empty district, a Latin-1 answer, "cidade" after "localidade".
    ASSERT_TRUE(busca("01001000"));
    EXPECT_EQ(cli.txtRua->text(), "PRACA DA SE");
    EXPECT_EQ(cli.txtBairro->text(), "");
    EXPECT_EQ(cli.txtCidade->text(), "JUNDIAI");
    EXPECT_EQ(cli.txtcdcid->text(), "25904");

    // An unknown CEP: every address field cleared, country and CEP written.
    ASSERT_TRUE(busca("99999999"));
    for (QLineEdit* t : {cli.txtRua, cli.txtNr, cli.txtBairro, cli.txtCidade, cli.txtUF, cli.txtcdcid, cli.txtcduf})
        EXPECT_EQ(t->text(), "") << t->objectName().toStdString();
    EXPECT_EQ(cli.txtcdpais->text(), "1058");
    EXPECT_EQ(cli.txtCEP->text(), "99999999");
}

TEST_F(Partes2Cep, InvalidCepIsRefusedBeforeAnyRequest)
{
    for (const char* cep : {"1234567", "12345-67", "", "1234567a"}) {
        dialogs.expectMsg(Q("--- ERRO --- CEP inválido!"));
        EXPECT_FALSE(busca(cep)) << cep;
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
        EXPECT_EQ(dialogs.messages().back().title, Q("Atenção"));
    }
    EXPECT_FALSE(srv.log().contains("/ws/"));
    EXPECT_EQ(cli.txtRua->text(), "VELHA");
}

TEST_F(Partes2Cep, FailuresKeepTheWindowOpenAndWriteNothing)
{
    dialogs.expectMsg(Q("CONEXÃO COM A INTERNET E/OU WEBSERVICE FALHOU!"));
    EXPECT_FALSE(busca("88888888"));  // not XML
    dialogs.expectMsg(Q("CONEXÃO COM A INTERNET E/OU WEBSERVICE FALHOU!"));
    EXPECT_FALSE(busca("55555555"));  // 404
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbInformation);
    EXPECT_EQ(cli.txtRua->text(), "VELHA");
    EXPECT_EQ(cli.txtNr->text(), "99");
}

TEST_F(Partes2Cep, OutsideEntitiesAreNeverFetched)
{
    buscacep::Resultado r = buscacep::ConsultaCepXml("77777777");
    // Whether the answer reads or not, the entity's address is never asked for.
    EXPECT_FALSE(srv.log().contains("/segredo"));
    if (r.ok) {
        EXPECT_FALSE(r.endereco.logradouro.contains("SEGREDO"));
    }
}

}  // namespace
