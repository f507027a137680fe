#include "platform/schema.h"
#include "registers/clientes.h"
#include "registers/frmcadcliente.h"
#include "registers/frmcadfornecedor.h"
#include "registers/frmcadtransportadora.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "shell/usuarios.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/local_http_server.h"
#include "support/temp_install.h"
#include "testpaths.h"
#include "support/texto.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

class PartesJanelas : public testing::Test {
protected:
    void SetUp() override { banco = inst.banco(); }

    void insere(qlonglong cd, const char* tipo, const char* nome, const char* cpf = "", const QVariant& email = {})
    {
        banco->Execute("insert into clientes (cdcli, tipo, nmcli, nmfant, cpf, cidade, email, CDcid) "
                       "values (?, ?, ?, ?, ?, 'SAO PAULO', ?, '12345')",
                       {cd, Q(tipo), Q(nome), Q(nome), Q(cpf), email});
    }
    QVariant coluna(qlonglong cd, const char* nome)
    {
        return banco->Scalar(QStringLiteral("select %1 from clientes where cdcli = ?").arg(nome), {cd});
    }
    int conta(const char* tipo)
    {
        return banco->Scalar("select count(*) from clientes where tipo = ?", {Q(tipo)}).toInt();
    }
    static void preenche(frmcadparte& w)
    {
        w.txtNmCli->setText(Q("JOSÉ D'ÁVILA"));
        w.txtnmfant->setText(Q("ZÉ"));
        w.txtcpf->setText("11.222.333/0001-81");
        w.txtRua->setText(Q(" RUA DAS ACÁCIAS "));
        w.txtNr->setText("10");
        w.txtBairro->setText("CENTRO");
        w.txtCEP->setText("01310100");
        w.txtCidade->setText(Q("SÃO PAULO"));
        w.txtUF->setText("SP");
        w.txtFone->setText("1133334444");
        w.txtcontato->setText("ANA");
    }
    static void preencheCodigos(frmcadcliente& w)
    {
        w.txtcdcid->setText("50308");
        w.txtcduf->setText("35");
        w.txtcdpais->setText("1058");
    }

    TempInstall inst;
    DialogScript dialogs;
    db::DatabasePtr banco;
};

TEST_F(PartesJanelas, MenuReachesTheThreeWindows)
{
    janelas::Reinicia();
    for (const char* nome : {"frmcadcliente", "frmcadfornecedor", "frmcadtransportadora"})
        EXPECT_TRUE(janelas::Existe(nome)) << nome;
    dialogs.onModal<frmcadcliente>([](frmcadcliente& w) {
        EXPECT_EQ(w.tipo(), "C");
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmcadcliente"));
    EXPECT_EQ(dialogs.modals().size(), 1u);
}

TEST_F(PartesJanelas, ClientSaveAddsThenEditsTheRow)
{
    insere(7, "F", "OUTRO");
    frmcadcliente w;
    w.Load();
    w.txtCdCli->setText("7");  // a supplier's code: not a client, so a new row
    preenche(w);
    preencheCodigos(w);
    w.txtemail->setText("ANA@EXEMPLO.COM.BR ");
    w.Command1_Click();
    ASSERT_EQ(conta("C"), 1);
    const qlonglong cd = banco->Scalar("select cdcli from clientes where tipo = 'C'").toLongLong();
    EXPECT_NE(cd, 7);
    EXPECT_EQ(coluna(cd, "nmcli").toString(), Q("JOSE D'AVILA"));
    EXPECT_EQ(coluna(cd, "rua").toString(), Q("RUA DAS ACACIAS"));
    EXPECT_EQ(coluna(cd, "cidade").toString(), Q("SAO PAULO"));
    EXPECT_EQ(coluna(cd, "email").toString(), Q("ana@exemplo.com.br"));
    EXPECT_EQ(coluna(cd, "cpf").toString(), Q("11222333000181"));
    for (QLineEdit* t : {w.txtCdCli, w.txtNmCli, w.txtemail, w.txtOI, w.txtcdcid})
        EXPECT_TRUE(t->text().isEmpty()) << t->objectName().toStdString();
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);

    // Loading the code brings the stored values; saving writes the same row.
    w.txtCdCli->setText(QString::number(cd));
    EXPECT_EQ(w.txtNmCli->text(), Q("JOSE D'AVILA"));
    EXPECT_EQ(w.txtemail->text(), Q("ana@exemplo.com.br"));
    w.txtOI->setText("PAGA EM DIA");
    w.Command1_Click();
    EXPECT_EQ(conta("C"), 1);
    EXPECT_EQ(coluna(cd, "outinf").toString(), Q("PAGA EM DIA"));
    EXPECT_EQ(coluna(cd, "tipo").toString(), Q("C"));
}

// Names and addresses reach the fiscal files: each box of the three windows takes a pasted tab
// or line break as a blank, and what is saved has none.
TEST_F(PartesJanelas, PastedControlCharactersBecomeBlanks)
{
    const auto cola = [](QLineEdit* caixa, const QString& texto) {
        caixa->clear();
        QGuiApplication::clipboard()->setText(texto);
        caixa->paste();
    };
    frmcadcliente cliente;
    frmcadfornecedor fornecedor;
    frmcadtransportadora transportadora;
    for (frmcadparte* w : std::initializer_list<frmcadparte*>{&cliente, &fornecedor, &transportadora})
        for (QLineEdit* caixa : {w->txtNmCli, w->txtRua, w->txtBairro, w->txtNr}) {
            SCOPED_TRACE(w->objectName().toStdString() + " " + caixa->objectName().toStdString());
            cola(caixa, QString("A\tB") + QChar(0) + "C" + QChar(31));
            EXPECT_EQ(caixa->text(), "A B C ");
        }
    cliente.Load();
    preenche(cliente);
    preencheCodigos(cliente);
    cola(cliente.txtNmCli, "LOJA\tDO ZE");
    cliente.Command1_Click();
    EXPECT_EQ(banco->Scalar("select nmcli from clientes where tipo = 'C'").toString(), "LOJA DO ZE");
}

TEST_F(PartesJanelas, ClientSaveRefusesIncompleteEntries)
{
    struct Caso {
        const char* campo;
        const char* valor;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"txtNmCli", "   ", "Dados incompletos!"},
        {"txtNr", "", "Dados incompletos!"},
        {"txtCEP", "01310-100", "Dados incompletos!"},
        {"txtcdcid", "", "-- ERRO -- CÓDIGO IBGE DO MUNICIPIO INVÁLIDO OU NÃO INFORMADO!"},
        {"txtcdpais", "BR", "-- ERRO -- CÓDIGO IBGE DO MUNICIPIO INVÁLIDO OU NÃO INFORMADO!"},
    };
    for (const Caso& c : casos) {
        frmcadcliente w;
        w.Load();
        preenche(w);
        preencheCodigos(w);
        w.findChild<QLineEdit*>(c.campo)->setText(c.valor);
        dialogs.expectMsg(Q(c.mensagem));
        w.Command1_Click();
        EXPECT_EQ(conta("C"), 0) << c.campo;
        EXPECT_EQ(w.txtNmCli->text(), c.campo == QString("txtNmCli") ? Q("   ") : Q("JOSÉ D'ÁVILA"));
    }
    // A foreign client with the suggested codes passes.
    frmcadcliente w;
    w.Load();
    preenche(w);
    w.txtcpf->setText("EXTERIOR");
    w.txtcdcid->setText("999999");
    w.txtcduf->setText("99");
    w.txtcdpais->setText("0249");
    w.Command1_Click();
    EXPECT_EQ(conta("C"), 1);
}

TEST_F(PartesJanelas, SupplierAndCarrierSaves)
{
    {
        frmcadfornecedor w;
        w.Load();
        preenche(w);
        w.Command1_Click();
    }
    {
        frmcadtransportadora w;
        w.Load();
        preenche(w);
        w.Command1_Click();
    }
    const qlonglong f = banco->Scalar("select cdcli from clientes where tipo = 'F'").toLongLong();
    const qlonglong t = banco->Scalar("select cdcli from clientes where tipo = 'T'").toLongLong();
    EXPECT_EQ(coluna(f, "nmcli").toString(), Q("JOSÉ D'ÁVILA"));   // as typed
    EXPECT_EQ(coluna(f, "rua").toString(), Q(" RUA DAS ACÁCIAS "));
    EXPECT_EQ(coluna(t, "nmcli").toString(), Q("JOSE D'AVILA"));   // accents stripped
    EXPECT_EQ(coluna(f, "CDcid").toString(), QString());
    EXPECT_FALSE(coluna(f, "CDcid").isNull());

    // An existing supplier keeps the codes an import gave it.
    banco->Execute("update clientes set CDcid = '50308' where cdcli = ?", {f});
    frmcadfornecedor w;
    w.Load();
    w.txtCdCli->setText(QString::number(f));
    EXPECT_EQ(w.txtNmCli->text(), Q("JOSÉ D'ÁVILA"));
    w.txtFone->setText("11999998888");
    w.Command1_Click();
    EXPECT_EQ(coluna(f, "fone").toString(), Q("11999998888"));
    EXPECT_EQ(coluna(f, "CDcid").toString(), Q("50308"));
    EXPECT_EQ(conta("F"), 1);
}

TEST_F(PartesJanelas, LoadFindsOnlyTheExactCodeOfItsKind)
{
    insere(12, "C", "BETA", "", Q("b@x.com"));
    insere(123, "C", "ALFA");
    insere(5, "F", "FORNECEDOR");
    frmcadcliente w;
    w.Load();
    struct Caso {
        const char* codigo;
        const char* nome;
    };
    const Caso casos[] = {
        {"123", "ALFA"}, {"12", "BETA"}, {"0123", ""}, {" 123", ""}, {"123 ", ""},
        {"5", ""},       {"*", "ALFA"},  {"12?", "ALFA"}, {"1*", "ALFA"}, {"'", ""}, {"", ""},
    };
    for (const Caso& c : casos) {
        w.txtNmCli->setText("ANTES");
        w.txtCdCli->setText(c.codigo);
        EXPECT_EQ(w.txtNmCli->text(), Q(c.nome)) << c.codigo;
        EXPECT_EQ(w.txtCdCli->text(), Q(c.codigo));
    }
    // A null column empties its field after a party that had a value.
    w.txtCdCli->setText("12");
    EXPECT_EQ(w.txtemail->text(), Q("b@x.com"));
    w.txtCdCli->setText("123");
    EXPECT_EQ(w.txtemail->text(), QString());
    EXPECT_EQ(w.CodigoLinhaAtual(), 123);
    // Typed digit by digit, each prefix is looked up and the last one counts.
    w.txtCdCli->clear();
    qtenv::keyClicks(w.txtCdCli, "123");
    EXPECT_EQ(w.txtNmCli->text(), Q("ALFA"));
}

TEST_F(PartesJanelas, ClientCpfEntry)
{
    insere(1, "C", "JA EXISTE", "11.222.333/0001-81");
    insere(2, "F", "FORNECEDOR", "12.345.678/0001-95");
    inst.escreveDados("LiberaCpfCnpj.ini", {"4321"});
    frmcadcliente w;
    w.Load();

    // "EXTERIOR" unlocks the codes; nothing is asked.
    w.txtcpf->setText(" EXTERIOR ");
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtcpf->text(), Q("EXTERIOR"));
    EXPECT_FALSE(w.txtcdcid->isReadOnly());

    // A number of a supplier is no duplicate here; 14 digits get the lookup offer.
    w.txtcpf->setText("12345678000195");
    dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbNo);
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtcpf->text(), Q("12.345.678/0001-95"));
    EXPECT_TRUE(w.txtcdcid->isReadOnly());

    // Duplicate: a wrong release code asks again, the right one goes on.
    w.txtcpf->setText("11.222.333/0001-81");
    dialogs.expectMsg("CNPJ/CPF já existente!", dlg::vbYes).queueInput("1").queueInput("").queueInput("4321");
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtcpf->text(), Q("11.222.333/0001-81"));
    EXPECT_EQ(dialogs.inputs().size(), 3u);
    EXPECT_EQ(dialogs.inputs().back().title, Q("AUTORIZAR DUPLICIDADE DE CNPJ/CPF"));

    // Cancel, or No, empties the box.
    dialogs.expectMsg("CNPJ/CPF já existente!", dlg::vbYes).queueInputCancel();
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtcpf->text(), QString());
    w.txtcpf->setText("11222333000181");
    dialogs.expectMsg("CNPJ/CPF já existente!", dlg::vbNo);
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtcpf->text(), QString());

    // An invalid number is emptied without a word; a saved party on screen is not tested.
    w.txtcpf->setText("11222333000180");
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtcpf->text(), QString());
    w.txtCdCli->setText("1");
    w.txtcpf->setText("11222333000181");
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtcpf->text(), Q("11.222.333/0001-81"));
    EXPECT_EQ(dialogs.messages().size(), 4u);
}

// An installation without a release code says so, and where it is set, instead of asking for
// a code none could match; a code kept as its hash releases as the plain one does.
TEST_F(PartesJanelas, WithoutAReleaseCodeTheClerkIsToldWhereToSetIt)
{
    insere(1, "C", "JA EXISTE", "11.222.333/0001-81");
    const struct {
        const char* nome;
        std::optional<QStringList> arquivo;
    } semCodigo[] = {{"sem arquivo", std::nullopt}, {"arquivo vazio", QStringList{}},
                     {"primeira linha em branco", QStringList{"   ", "4321"}}};
    for (const auto& c : semCodigo) {
        SCOPED_TRACE(c.nome);
        QFile::remove(inst.dados() + "LiberaCpfCnpj.ini");
        if (c.arquivo)
            inst.escreveDados("LiberaCpfCnpj.ini", *c.arquivo);
        frmcadcliente w;
        w.Load();
        w.txtcpf->setText("11222333000181");
        const size_t perguntas = dialogs.inputs().size();
        dialogs.expectMsg("CNPJ/CPF já existente!", dlg::vbYes)
            .expectMsg(Q("Nenhum código de liberação de CNPJ/CPF duplicado foi definido nesta instalação"));
        w.txtcpf_LostFocus();
        dialogs.verify();
        const QString aviso = dialogs.messages().back().prompt;
        EXPECT_TRUE(aviso.contains(QDir::toNativeSeparators(inst.dados() + "LiberaCpfCnpj.ini")))
            << aviso.toStdString();
        EXPECT_EQ(dialogs.inputs().size(), perguntas);
        EXPECT_EQ(w.txtcpf->text(), QString());
    }

    inst.escreveDados("LiberaCpfCnpj.ini", {usuarios::HashSenha("98")});
    frmcadcliente w;
    w.Load();
    w.txtcpf->setText("11222333000181");
    dialogs.expectMsg("CNPJ/CPF já existente!", dlg::vbYes)
        .queueInput("9")
        .queueInput("98")
        .expectMsg("Buscar dados cadastrais na receita?", dlg::vbNo);
    w.txtcpf_LostFocus();
    dialogs.verify();
    EXPECT_EQ(w.txtcpf->text(), Q("11.222.333/0001-81"));
}

TEST_F(PartesJanelas, SupplierAndCarrierDuplicateIsAWarning)
{
    insere(1, "F", "F1", "11.222.333/0001-81");
    insere(2, "T", "T1", "11.222.333/0001-81");
    {
        frmcadfornecedor w;
        w.Load();
        w.txtcpf->setText("11222333000181");
        dialogs.expectMsg("CNPJ já cadastrado!").expectMsg("Buscar dados cadastrais na receita?", dlg::vbNo);
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), Q("11.222.333/0001-81"));
        EXPECT_EQ(dialogs.messages()[0].title, Q("ATENÇAO"));
        w.txtcpf->setText("EXTERIOR");
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), QString());
    }
    {
        frmcadtransportadora w;
        w.Load();
        w.txtcpf->setText("11222333000181");
        dialogs.expectMsg("CNPJ já cadastrado!");
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), Q("11.222.333/0001-81"));
    }
}

// The CNPJ of letters and digits (the Receita's example), typed in each party window in small
// letters or bare: the box keeps it masked in capitals and the save stores it bare; the duplicate
// check meets it under any mask, and the check digits counted with letters as 0 are refused.
TEST_F(PartesJanelas, CnpjDeLetrasEmCadaJanela)
{
    {
        frmcadcliente w;
        w.Load();
        w.txtcpf->setText("12.abc.345/01de-35");
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), Q("12.ABC.345/01DE-35"));
        preenche(w);
        w.txtcpf->setText("12ABC34501DE35");
        dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbNo);
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), Q("12.ABC.345/01DE-35"));
        preencheCodigos(w);
        w.Command1_Click();
        EXPECT_EQ(banco->Scalar("select cpf from clientes where tipo = 'C'").toString(), Q("12ABC34501DE35"));
        // The same number again is a duplicate, found by its characters.
        w.txtcpf->setText("12ABC34501DE35");
        dialogs.expectMsg("CNPJ/CPF já existente!", dlg::vbNo);
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), QString());
        // The check digits of the letters counted as 0 are no CNPJ.
        w.txtcpf->setText("12.ABC.345/01DE-06");
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), QString());
    }
    {
        frmcadfornecedor w;
        w.Load();
        preenche(w);
        w.txtcpf->setText("12.abc.345/01de-35");
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), Q("12.ABC.345/01DE-35"));
        w.Command1_Click();
    }
    {
        frmcadtransportadora w;
        w.Load();
        preenche(w);
        w.txtcpf->setText("12.ABC.345/01DE-35");
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), Q("12.ABC.345/01DE-35"));
        w.Command1_Click();
        // A second carrier with it: the warning, the box kept.
        w.LimpaCampos();
        w.txtcpf->setText("12ABC34501DE35");
        dialogs.expectMsg("CNPJ já cadastrado!");
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtcpf->text(), Q("12.ABC.345/01DE-35"));
    }
    EXPECT_EQ(banco->Scalar("select count(*) from clientes where cpf = '12ABC34501DE35'").toInt(), 3);
    dialogs.verify();
}

// In each party window the duplicate check meets a stored document under any mask (bare, or
// with "/" for the "-"), and an empty box (an invalid number emptied) is nobody's duplicate,
// whatever parties without a document the register keeps. Command8's search by CPF/CNPJ alike.
TEST_F(PartesJanelas, DuplicateCheckByDigitsAndNeverForAnEmptyBox)
{
    for (const char* tipo : {"C", "F", "T"}) {
        SCOPED_TRACE(tipo);
        banco->Execute("delete from clientes");
        insere(1, tipo, "SEM DOCUMENTO", "");
        insere(2, tipo, "ZERADO", "000.000.000-00");
        insere(3, tipo, "BARRA", "529.982.247/25");
        insere(4, tipo, "SEM MASCARA", "11222333000181");
        std::unique_ptr<frmcadparte> w;
        const QString tipoTexto = Q(tipo);
        if (tipoTexto == "C")
            w = std::make_unique<frmcadcliente>();
        else if (tipoTexto == "F")
            w = std::make_unique<frmcadfornecedor>();
        else
            w = std::make_unique<frmcadtransportadora>();
        w->Load();
        auto sai = [&] {
            if (tipoTexto == "C")
                static_cast<frmcadcliente&>(*w).txtcpf_LostFocus();
            else if (tipoTexto == "F")
                static_cast<frmcadfornecedor&>(*w).txtcpf_LostFocus();
            else
                static_cast<frmcadtransportadora&>(*w).txtcpf_LostFocus();
        };
        for (const char* vazio : {"", "   ", "00000000000", "11222333000182"}) {
            const size_t antes = dialogs.messages().size();
            w->txtcpf->setText(vazio);
            sai();
            EXPECT_EQ(dialogs.messages().size(), antes) << "[" << vazio << "]";
        }
        // The customer window asks (No stops there); the others warn.
        for (const char* digitado : {"529.982.247-25", "11.222.333/0001-81"}) {
            if (tipoTexto == "C")
                dialogs.expectMsg(Q("CNPJ/CPF já existente!"), dlg::vbNo);
            else
                dialogs.expectMsg(Q("CNPJ já cadastrado!"));
            w->txtcpf->setText(digitado);
            sai();
            dialogs.verify();
        }
    }

    banco->Execute("delete from clientes");
    insere(1, "C", "SEM DOCUMENTO", "");
    insere(2, "C", "ZERADO", "000.000.000-00");
    insere(3, "C", "BARRA", "529.982.247/25");
    frmcadcliente w;
    w.Load();
    for (const char* vazio : {"", "000.000.000-00", "11222333000182"}) {
        dialogs.queueInput(vazio).expectMsg(Q("CNPJ/CPF não encontrado!"));
        w.Command8_Click();
        dialogs.verify();
    }
    dialogs.queueInput("52998224725");
    w.Command8_Click();
    dialogs.verify();
    EXPECT_EQ(w.CodigoLinhaAtual(), 3);
}

// A CNPJ typed in any party window, masked or bare, its letters small or capital: the box shows
// it masked in capitals, the register keeps its 14 characters without the mask, and the party
// loaded again shows it masked. A CPF is kept masked, as it always was. The duplicate check meets
// the bare row from the masked entry, and a row an earlier release kept masked from a bare one.
TEST_F(PartesJanelas, CnpjGuardadoSemMascaraEmCadaJanela)
{
    const struct {
        const char* digitado;
        const char* naTela;
        const char* guardado;
    } casos[] = {
        {"M4.Q8Z.B7W/0001-66", "M4.Q8Z.B7W/0001-66", "M4Q8ZB7W000166"},
        {"m4.q8z.b7w/0001-66", "M4.Q8Z.B7W/0001-66", "M4Q8ZB7W000166"},
        {"MG7K2P9Q000199", "MG.7K2.P9Q/0001-99", "MG7K2P9Q000199"},
        {"mg7k2p9q000199", "MG.7K2.P9Q/0001-99", "MG7K2P9Q000199"},
        {"11.222.333/0001-81", "11.222.333/0001-81", "11222333000181"},
        {"11222333000181", "11.222.333/0001-81", "11222333000181"},
        {"00.000.000/0001-91", "00.000.000/0001-91", "00000000000191"},
        {"zz.zzz.zzz/zzzz-62", "ZZ.ZZZ.ZZZ/ZZZZ-62", "ZZZZZZZZZZZZ62"},
        {"ZZZZZZZZZZZZ62", "ZZ.ZZZ.ZZZ/ZZZZ-62", "ZZZZZZZZZZZZ62"},
        {"529.982.247-25", "529.982.247-25", "529.982.247-25"},
        {"52998224725", "529.982.247-25", "529.982.247-25"},
    };
    for (const char* tipo : {"C", "F", "T"}) {
        const QString tipoTexto = Q(tipo);
        auto janela = [&]() -> std::unique_ptr<frmcadparte> {
            if (tipoTexto == "C")
                return std::make_unique<frmcadcliente>();
            if (tipoTexto == "F")
                return std::make_unique<frmcadfornecedor>();
            return std::make_unique<frmcadtransportadora>();
        };
        auto sai = [&](frmcadparte& w) {
            if (tipoTexto == "C")
                static_cast<frmcadcliente&>(w).txtcpf_LostFocus();
            else if (tipoTexto == "F")
                static_cast<frmcadfornecedor&>(w).txtcpf_LostFocus();
            else
                static_cast<frmcadtransportadora&>(w).txtcpf_LostFocus();
        };
        auto salva = [&](frmcadparte& w) {
            if (tipoTexto == "C")
                static_cast<frmcadcliente&>(w).Command1_Click();
            else if (tipoTexto == "F")
                static_cast<frmcadfornecedor&>(w).Command1_Click();
            else
                static_cast<frmcadtransportadora&>(w).Command1_Click();
        };
        // The registry lookup is offered for a bare CNPJ typed in the customer and supplier windows.
        auto ofereceBusca = [&](const QString& digitado) {
            if (tipoTexto != "T" && digitado.size() == 14 &&
                rotinas::ConfereCpfCnpj(digitado).formatado.size() == 18)
                dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbNo);
        };
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(tipo) + " " + c.digitado);
            banco->Execute("delete from clientes");
            std::unique_ptr<frmcadparte> w = janela();
            w->Load();
            preenche(*w);
            if (tipoTexto == "C")
                preencheCodigos(static_cast<frmcadcliente&>(*w));
            w->txtcpf->setText(Q(c.digitado));
            ofereceBusca(Q(c.digitado));
            sai(*w);
            dialogs.verify();
            EXPECT_EQ(w->txtcpf->text(), Q(c.naTela));
            salva(*w);
            const qlonglong cd = banco->Scalar("select cdcli from clientes where tipo = ?", {tipoTexto}).toLongLong();
            ASSERT_GT(cd, 0);
            EXPECT_EQ(coluna(cd, "cpf").toString(), Q(c.guardado));
            w->txtCdCli->setText(QString::number(cd));
            EXPECT_EQ(w->txtcpf->text(), Q(c.naTela));

            // Typed again as the box shows it, it is the same party's.
            std::unique_ptr<frmcadparte> outra = janela();
            outra->Load();
            outra->txtcpf->setText(Q(c.naTela));
            if (tipoTexto == "C")
                dialogs.expectMsg(Q("CNPJ/CPF já existente!"), dlg::vbNo);
            else
                dialogs.expectMsg(Q("CNPJ já cadastrado!"));
            sai(*outra);
            dialogs.verify();
        }
        // A row an earlier release kept masked is met by the bare entry, and loads as it was kept.
        banco->Execute("delete from clientes");
        insere(9, tipo, "GUARDADO COM MASCARA", "M4.Q8Z.B7W/0001-66");
        std::unique_ptr<frmcadparte> w = janela();
        w->Load();
        w->txtcpf->setText("M4Q8ZB7W000166");
        if (tipoTexto == "C")
            dialogs.expectMsg(Q("CNPJ/CPF já existente!"), dlg::vbNo);
        else
            dialogs.expectMsg(Q("CNPJ já cadastrado!"));
        if (tipoTexto == "F")
            ofereceBusca("M4Q8ZB7W000166");
        sai(*w);
        dialogs.verify();
        w->txtCdCli->setText("9");
        EXPECT_EQ(w->txtcpf->text(), Q("M4.Q8Z.B7W/0001-66"));
    }
}

class PartesBusca : public PartesJanelas {
protected:
    void SetUp() override
    {
        PartesJanelas::SetUp();
        ASSERT_TRUE(srv.isRunning()) << srv.errorText().toStdString();
        inst.escrevePrograma("consultas.ini", {"cnpj=" + srv.baseUrl(), "cep=" + srv.baseUrl(), "tempo=1"});
    }
    LocalHttpServer srv{NORDELIX_SOURCE_DIR "/tests/registers/fixtures/partes_servicos.py"};
};

TEST_F(PartesBusca, RegistryAndCepFillANewClient)
{
    frmcadcliente w;
    w.Load();
    w.txtcpf->setText("11222333000181");
    dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbYes);
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtNmCli->text(), Q("D'AVILA COMERCIO LTDA"));
    EXPECT_EQ(w.txtnmfant->text(), Q("LOJA \"CENTRO\""));
    EXPECT_EQ(w.txtCEP->text(), Q("01310100"));
    EXPECT_EQ(w.txtcomplemento->text(), Q("ANDAR 5"));
    EXPECT_EQ(w.txtemail->text(), Q("contato@davila.com.br"));
    EXPECT_EQ(w.txtcdcid->text(), Q("50308"));
    EXPECT_EQ(w.txtcduf->text(), Q("35"));
    EXPECT_EQ(w.txtcdpais->text(), Q("1058"));
    // The filled client saves as it stands, apostrophe included.
    w.Command1_Click();
    EXPECT_EQ(banco->Scalar("select nmcli from clientes where tipo = 'C'").toString(), Q("D'AVILA COMERCIO LTDA"));
}

TEST_F(PartesBusca, FailedLookupsLeaveTheFieldsAsTheyWere)
{
    struct Caso {
        const char* cnpj;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"98765432000198", "CNPJ não encontrado na receita!"},
        {"44556677000186", "Resposta inválida"},
        {"66778899000186", "CNPJ rejeitado"},
        {"55667788000186", "Não foi possível consultar o CNPJ"},
    };
    for (const Caso& c : casos) {
        frmcadcliente w;
        w.Load();
        w.txtNmCli->setText("MANTIDO");
        w.txtcdcid->setText("111");
        w.txtcpf->setText(c.cnpj);
        dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbYes).expectMsg(Q(c.mensagem));
        w.txtcpf_LostFocus();
        EXPECT_EQ(w.txtNmCli->text(), Q("MANTIDO")) << c.cnpj;
        EXPECT_EQ(w.txtcdcid->text(), Q("111")) << c.cnpj;
    }
    // Keys missing from the answer leave their fields; a CEP the service does not know
    // leaves the codes.
    frmcadcliente w;
    w.Load();
    w.txtnmfant->setText("MANTIDO");
    w.txtcdcid->setText("111");
    w.txtcpf->setText("12345678000195");
    dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbYes).expectMsg("CEP");
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtNmCli->text(), Q("SEM FANTASIA SA"));
    EXPECT_EQ(w.txtnmfant->text(), Q("MANTIDO"));
    EXPECT_EQ(w.txtCEP->text(), Q("99999999"));
    EXPECT_EQ(w.txtcdcid->text(), Q("111"));
}

TEST_F(PartesBusca, UnreachableRegistryAndCpfsAreNotSent)
{
    frmcadcliente w;
    w.Load();
    // A CPF typed with its punctuation is 14 characters and valid: still no registry offer.
    w.txtcpf->setText("123.456.789-09");
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtcpf->text(), Q("123.456.789-09"));
    EXPECT_FALSE(srv.log().contains("12345678909"));

    inst.escrevePrograma("consultas.ini", {QStringLiteral("cnpj=http://127.0.0.1:%1").arg(LocalHttpServer::FreePort())});
    w.txtNmCli->setText("MANTIDO");
    w.txtcpf->setText("11222333000181");
    dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbYes).expectMsg("Não foi possível consultar o CNPJ");
    w.txtcpf_LostFocus();
    EXPECT_EQ(w.txtNmCli->text(), Q("MANTIDO"));
}

TEST_F(PartesJanelas, ClientListSearchesFiltersAndOrder)
{
    insere(1, "C", "MARIA D'AVILA", "11.222.333/0001-81");
    insere(2, "C", "ANTONIO", "12.345.678/0001-95");
    insere(3, "C", "ZECA");
    banco->Execute("update clientes set cidade = 'CAMPINAS' where cdcli = 3");
    frmcadcliente w;
    w.Load();
    ASSERT_EQ(w.DBGrid1->rowCount(), 3);
    EXPECT_EQ(w.DBGrid1->item(0, 1)->text(), Q("ANTONIO"));

    dialogs.queueInput("11222333000181");
    w.Command8_Click();
    EXPECT_EQ(w.CodigoLinhaAtual(), 1);
    EXPECT_EQ(dialogs.beeps(), 1);
    EXPECT_TRUE(w.txtNmCli->text().isEmpty());  // the fields are not loaded
    dialogs.queueInput("98765432000198").expectMsg(Q("CNPJ/CPF não encontrado!"));
    w.Command8_Click();

    dialogs.queueInput("M");
    w.Command9_Click();
    EXPECT_EQ(w.CodigoLinhaAtual(), 1);

    // An apostrophe in a keyword is only text.
    dialogs.queueInput("1").queueInput("D'AV");
    w.Command10_Click();
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->item(0, 0)->text(), Q("1"));
    // The filter holds for the code lookup too.
    w.txtCdCli->setText("2");
    EXPECT_TRUE(w.txtNmCli->text().isEmpty());
    dialogs.queueInput("2").queueInput("campinas");
    w.Command10_Click();
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    dialogs.queueInput("9").expectMsg("Tipo incorreto!");
    w.Command10_Click();
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);

    dialogs.queueInput("2");
    w.Command12_Click();
    ASSERT_EQ(w.DBGrid1->rowCount(), 3);
    EXPECT_EQ(w.DBGrid1->item(0, 1)->text(), Q("MARIA D'AVILA"));
    dialogs.queueInput("x").expectMsg(Q("Opção inválida!"));
    w.Command12_Click();
    EXPECT_EQ(w.DBGrid1->rowCount(), 3);
}

TEST_F(PartesJanelas, OpeningAddsTheActivityColumnOnce)
{
    banco->Execute("alter table clientes drop column ativprod");
    EXPECT_EQ(banco->Scalar("select count(*) from pragma_table_info('clientes') where name = 'ativprod'").toInt(), 0);
    // The window opens the file anew, as the program does at each start.
    banco.reset();
    {
        frmcadcliente w;
        w.Load();
    }
    banco = inst.banco();
    EXPECT_EQ(banco->Scalar("select count(*) from pragma_table_info('clientes') where name = 'ativprod'").toInt(), 1);
    EXPECT_FALSE(schema::AddLaterColumns(*banco));
}

TEST_F(PartesJanelas, TradeNameTakesTheLegalNameWhenEmpty)
{
    frmcadcliente w;
    w.Load();
    w.txtNmCli->setText("ACME");
    w.txtnmfant_GotFocus();
    EXPECT_EQ(w.txtnmfant->text(), Q("ACME"));
    w.txtNmCli->setText("OUTRA");
    w.txtnmfant_GotFocus();
    EXPECT_EQ(w.txtnmfant->text(), Q("ACME"));
}

// The phone boxes of the three registers take what the NF-e's fone takes: an 11-digit mobile
// typed with its marks is kept whole, and digits past the 14th are refused as typed.
TEST_F(PartesJanelas, PhoneBoxesKeepAMobileNumberAsTyped)
{
    const struct {
        const char* digitado;
        const char* guardado;
    } casos[] = {
        {"(11) 98765-4321", "(11) 98765-4321"},
        {"11987654321", "11987654321"},
        {"+55 (011) 98765-4321", "+55 (011) 98765-4321"},  // 14 digits, the most
        {"119876543210123", "11987654321012"},             // the 15th digit refused
        {"(11) 3333-4444", "(11) 3333-4444"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        banco->Execute("delete from clientes");
        const auto guarda = [&](frmcadparte& w) {
            w.Load();
            preenche(w);
            w.txtFone->clear();
            qtenv::keyClicks(w.txtFone, Q(c.digitado));
            EXPECT_EQ(w.txtFone->text(), Q(c.guardado));
            w.Command1->click();
        };
        {
            frmcadcliente w;
            preencheCodigos(w);
            guarda(w);
        }
        {
            frmcadfornecedor w;
            guarda(w);
        }
        {
            frmcadtransportadora w;
            guarda(w);
        }
        for (const char* tipo : {"C", "F", "T"})
            EXPECT_EQ(banco->Scalar("select fone from clientes where tipo = ?", {Q(tipo)}).toString(), Q(c.guardado))
                << tipo;
    }
}

}  // namespace
