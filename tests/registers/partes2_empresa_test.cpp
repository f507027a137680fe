#include "platform/schema.h"
#include "registers/empresa.h"
#include "registers/frmcadempresa.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/local_http_server.h"
#include "support/temp_install.h"
#include "testpaths.h"
#include "support/texto.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

const char* kContador[] = {"nmcont",  "cpfcont",    "crc",     "ruacont",    "nrcont", "compl",    "bairrocont",
                           "cepcont", "cidadecont", "ufcont",  "cdcidcont",  "fonecont", "email", "cnpjcont"};

class Partes2Empresa : public testing::Test {
protected:
    void SetUp() override { banco = inst.banco(); }
    QVariant coluna(const char* nome) { return banco->Scalar(QStringLiteral("select %1 from empresa").arg(nome)); }
    static void preenche(frmcadempresa& w)
    {
        w.txtcpf->setText("11.222.333/0001-81");
        w.txtNmCli->setText(Q("AÇÚCAR & CIA"));
        w.txtnmfant->setText(Q("DOCES SÃO JOÃO"));
        w.txtrg->setText("123456789");
        w.txtRua->setText(Q("RUA DAS ACÁCIAS"));
        w.txtNr->setText("10");
        w.txtBairro->setText("CENTRO");
        w.txtCEP->setText("01310100");
        w.txtCidade->setText(Q("SÃO PAULO"));
        w.txtUF->setText("SP");
        w.txtFone->setText("11333344445");
        w.txtnmcont->setText(Q("JOSÉ CONTADOR"));
        w.txtemail->setText("CONTATO@X.COM.BR");
    }

    TempInstall inst;
    DialogScript dialogs;
    db::DatabasePtr banco;
};

TEST_F(Partes2Empresa, FreshDatabaseHasOneRowAndEveryColumn)
{
    EXPECT_EQ(banco->Scalar("select count(*) from empresa").toInt(), 1);
    EXPECT_FALSE(schema::AddLaterColumns(*banco));
    for (const char* c : kContador)
        EXPECT_NO_THROW(coluna(c)) << c;
}

TEST_F(Partes2Empresa, AccountantColumnsAddedToAnOlderTable)
{
    banco->Execute("drop table empresa");
    banco->Execute("create table empresa (nmemp TEXT, nmfant TEXT, cpf TEXT, Crt TEXT, compl TEXT)");
    banco->Execute("insert into empresa (nmemp, Crt) values ('X', '3')");
    // The window opens the file anew: compl is already there while nmcont is missing, and the
    // others are still added.
    banco.reset();
    frmcadempresa w;
    w.Load();
    banco = inst.banco();
    for (const char* c : kContador)
        EXPECT_TRUE(coluna(c).isNull()) << c;
    EXPECT_FALSE(schema::AddLaterColumns(*banco));
    EXPECT_EQ(w.txtNmCli->text(), "X");
    EXPECT_EQ(w.txtcrt->currentText(), "3 - Regime Normal");
    EXPECT_EQ(w.txtnmcont->text(), "");
}

TEST_F(Partes2Empresa, SaveWritesEveryColumnAndRefreshesTheIssuer)
{
    banco->Execute("update empresa set Crt = '3', cnae = '4711302', cpfcont = '123'");
    frmcadempresa w;
    w.Load();
    EXPECT_EQ(w.txtcrt->currentIndex(), 2);
    EXPECT_EQ(w.txtcnae->text(), "4711302");
    EXPECT_EQ(w.txtcpfcont->text(), "123");
    preenche(w);
    w.txtcrt->setCurrentIndex(3);
    w.Command1_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(banco->Scalar("select count(*) from empresa").toInt(), 1);
    EXPECT_EQ(coluna("nmemp").toString(), "ACUCAR E CIA");
    EXPECT_EQ(coluna("nmfant").toString(), "DOCES SAO JOAO");
    EXPECT_EQ(coluna("rua").toString(), "RUA DAS ACACIAS");
    EXPECT_EQ(coluna("cidade").toString(), "SAO PAULO");
    EXPECT_EQ(coluna("nmcont").toString(), Q("JOSÉ CONTADOR"));  // the accountant's as typed
    EXPECT_EQ(coluna("cpf").toString(), "11222333000181");
    EXPECT_EQ(coluna("Crt").toString(), "4");
    EXPECT_EQ(coluna("cnae").toString(), "4711302");
    EXPECT_EQ(Var.CnpjEmitente, "11222333000181");
    EXPECT_EQ(Var.CrtEmitente, "4");
}

// The company's and the accountant's CNPJ kept in one form whatever the clerk typed: no mask,
// letters capital; the box shows it as soon as the focus leaves it.
TEST_F(Partes2Empresa, CnpjKeptWithoutMaskAndInCapitals)
{
    const struct {
        const char* digitado;
        const char* guardado;
    } casos[] = {
        {"mg.7k2.p9q/0001-99", "MG7K2P9Q000199"},
        {"MG7K2P9Q000199", "MG7K2P9Q000199"},
        {"zz.zzz.zzz/zzzz-62", "ZZZZZZZZZZZZ62"},
        {"11.222.333/0001-81", "11222333000181"},
        {"00000000000191", "00000000000191"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        frmcadempresa w;
        w.Load();
        preenche(w);
        w.txtcpf->setText(c.digitado);
        dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbNo);
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), c.guardado);
        w.txtCnpjCont->setText(c.digitado);
        w.Command1_Click();
        dialogs.verify();
        EXPECT_EQ(coluna("cpf").toString(), c.guardado);
        EXPECT_EQ(coluna("cnpjcont").toString(), c.guardado);
    }
}

TEST_F(Partes2Empresa, SaveRefusesIncompleteOrInvalidData)
{
    struct Caso {
        QLineEdit* frmcadempresa::*campo;
        const char* valor;
        const char* mensagem;
    };
    const Caso casos[] = {
        {&frmcadempresa::txtNmCli, "", "Dados incompletos!"},
        {&frmcadempresa::txtrg, "", "Dados incompletos!"},
        {&frmcadempresa::txtUF, "", "Dados incompletos!"},
        {&frmcadempresa::txtCEP, "01310-100", "Dados incompletos!"},
        {&frmcadempresa::txtCEP, "", "Dados incompletos!"},
        {&frmcadempresa::txtcpf, "11.222.333/0001-82", "--- ERRO --- CNPJ INVÁLIDO!"},
    };
    for (const Caso& c : casos) {
        frmcadempresa w;
        w.Load();
        preenche(w);
        (w.*c.campo)->setText(c.valor);
        dialogs.expectMsg(Q(c.mensagem));
        w.Command1_Click();
        EXPECT_FALSE(w.isUnloaded()) << c.valor;
        EXPECT_TRUE(coluna("nmemp").isNull()) << c.valor;
    }
    // A valid CPF passes the document check.
    frmcadempresa w;
    w.Load();
    preenche(w);
    w.txtcpf->setText("123.456.789-09");
    w.Command1_Click();
    EXPECT_EQ(coluna("cpf").toString(), "123.456.789-09");
}

TEST_F(Partes2Empresa, LookupFillsFromTheRegistryAndTheCepService)
{
    LocalHttpServer srv{NORDELIX_SOURCE_DIR "/tests/registers/fixtures/partes_servicos.py"};
    ASSERT_TRUE(srv.isRunning()) << srv.errorText().toStdString();
    inst.escrevePrograma("consultas.ini", {"cnpj=" + srv.baseUrl(), "cep=" + srv.baseUrl(), "tempo=3"});
    frmcadempresa w;
    w.Load();
    w.txtcpf->setText("11222333000181");
    w.txtrg->setText("999");
    // Leaving the CNPJ box always asks; No (the default) changes nothing.
    dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbNo);
    w.txtcpf_LostFocus();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(w.txtNmCli->text(), "");

    dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbYes);
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtNmCli->text(), Q("D'AVILA COMERCIO LTDA"));
    EXPECT_EQ(w.txtCEP->text(), "01310100");
    EXPECT_EQ(w.txtemail->text(), "contato@davila.com.br");  // the service's case
    EXPECT_EQ(w.txtcdcid->text(), "50308");
    EXPECT_EQ(w.txtcduf->text(), "35");
    EXPECT_EQ(w.txtcdpais->text(), "1058");
    EXPECT_EQ(w.txtrg->text(), "999");

    // Not found: a message, no box changed.
    w.txtcpf->setText("98765432000198");
    dialogs.expectMsg(Q("CNPJ não encontrado"));
    w.Command3_Click();
    EXPECT_EQ(w.txtNmCli->text(), Q("D'AVILA COMERCIO LTDA"));
}

TEST_F(Partes2Empresa, EveryWindowIsReachableByName)
{
    janelas::Reinicia();
    for (const char* n : {"frmcadempresa", "frmBsucaCEP", "frmibge", "frmtabibge", "frmbuscacli", "frmBuscaCliDetal",
                          "frmcadcliexcluir"})
        EXPECT_TRUE(janelas::Existe(n)) << n;
    dialogs.onModal<frmcadempresa>([](frmcadempresa& w) {
        EXPECT_EQ(w.windowTitle(), "Empresa Emitente - Dados");
        EXPECT_TRUE(w.txtcpf->hasFocus());
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmcadempresa"));
}

// The issuer's phone takes a mobile number with its marks, as the NF-e's fone takes it.
TEST_F(Partes2Empresa, PhoneKeepsAMobileNumber)
{
    frmcadempresa w;
    w.Load();
    preenche(w);
    w.txtFone->clear();
    qtenv::keyClicks(w.txtFone, "(11) 98765-4321");
    w.Command1_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(coluna("fone").toString(), "(11) 98765-4321");
}

}  // namespace
