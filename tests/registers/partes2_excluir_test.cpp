#include "registers/excluiclientes.h"
#include "registers/frmcadcliente.h"
#include "registers/frmcadcliexcluir.h"
#include "platform/db.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QListWidget>
#include <sqlite3.h>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

class Partes2Excluir : public testing::Test {
protected:
    void SetUp() override
    {
        banco = inst.banco();
        cliente(1, "C", "SEM NOTA UM");
        cliente(2, "C", "COM NOTA");
        cliente(3, "F", "FORNECEDOR");
        cliente(4, "T", "TRANSPORTADORA");
        cliente(5, "C", "SEM NOTA CINCO");
        cliente(1234567, "C", "CODIGO LONGO");
        nota(2, "C");  // a cancelled invoice counts as well
    }
    void cliente(qlonglong cd, const char* tipo, const char* nome)
    {
        banco->Execute("insert into clientes (cdcli, tipo, nmcli, nmfant, cpf, cidade) values (?,?,?,'APELIDO','11.222.333/0001-81','SAO PAULO')",
                       {cd, tipo, nome});
    }
    void nota(qlonglong cd, const char*)
    {
        // One invoice per series and number: each customer's invoice gets its own number.
        banco->Execute("insert into nf_dados (nfnr, serie, cdcli) values (?, '1', ?)", {QString::number(cd), cd});
    }
    bool existe(qlonglong cd) { return banco->Scalar("select count(*) from clientes where cdcli = ?", {cd}).toInt() > 0; }
    void seleciona(frmcadcliexcluir& w, std::initializer_list<int> linhas)
    {
        for (int l : linhas)
            w.List1->item(l)->setSelected(true);
    }

    TempInstall inst;
    DialogScript dialogs;
    db::DatabasePtr banco;
};

TEST_F(Partes2Excluir, ListsOnlyCustomersWithoutInvoices)
{
    frmcadcliexcluir w;
    w.Load();
    ASSERT_EQ(w.List1->count(), 3);
    EXPECT_EQ(dialogs.beeps(), 1);
    EXPECT_EQ(w.List1->item(0)->text(),
              "1     |SEM NOTA UM                   |11.222.333/000|SAO PAULO          |APELIDO             ");
    EXPECT_EQ(w.List1->item(0)->text().size(), 93);
    EXPECT_EQ(w.Label1->text().size(), 93);
    EXPECT_TRUE(w.Label1->text().startsWith(Q("Código|Razão Social")));
    EXPECT_EQ(w.List1->item(2)->text().left(7), "123456|");
}

TEST_F(Partes2Excluir, DeletesTheConfirmedOnes)
{
    frmcadcliexcluir w;
    w.Load();
    // No to the general question: nothing happens.
    seleciona(w, {0, 1, 2});
    dialogs.expectMsg("Confirma?", dlg::vbNo);
    w.Command1_Click();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_FALSE(w.isUnloaded());

    // Client 5 was invoiced elsewhere after the list was built; No keeps client 1; the long
    // code is found by its whole code.
    nota(5, "N");
    dialogs.expectMsg("Confirma?", dlg::vbYes)
        .expectMsg(Q("Confirma a exclusão?\r1     |SEM NOTA UM"), dlg::vbNo)
        .expectMsg(Q("SEM NOTA CINCO                |11.222.333/000|SAO PAULO          |APELIDO              não excluido!"))
        .expectMsg(Q("Confirma a exclusão?\r123456|CODIGO LONGO"), dlg::vbYes)
        .expectMsg(Q("1 cliente(s) excluído(s).\rNão excluído(s):\r5     |SEM NOTA CINCO"));
    w.Command1_Click();
    // Declining one is the clerk's choice; the one invoiced meanwhile is named at the end.
    EXPECT_TRUE(dialogs.messages().back().prompt.endsWith(Q("(possui nota fiscal)")));
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbExclamation);
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_TRUE(existe(1));
    EXPECT_TRUE(existe(5));
    EXPECT_FALSE(existe(1234567));
    EXPECT_TRUE(existe(3) && existe(4) && existe(2));
}

TEST_F(Partes2Excluir, NothingSelectedOrDeletedMeanwhile)
{
    {
        frmcadcliexcluir w;
        w.Load();
        dialogs.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Concluído!"));
        w.Command1_Click();
        EXPECT_TRUE(w.isUnloaded());
    }
    frmcadcliexcluir w;
    w.Load();
    seleciona(w, {0});
    banco->Execute("delete from clientes where cdcli = 1");
    dialogs.expectMsg("Confirma?", dlg::vbYes)
        .expectMsg(Q("1     |SEM NOTA UM                   |11.222.333/000|SAO PAULO          |APELIDO              não excluido!"))
        .expectMsg(Q("0 cliente(s) excluído(s).\rNão excluído(s):\r1     |SEM NOTA UM"));
    w.Command1_Click();
    EXPECT_EQ(dialogs.messages().at(dialogs.messages().size() - 2).buttons, dlg::vbCritical);
    EXPECT_TRUE(dialogs.messages().back().prompt.endsWith(Q("(não encontrado)")));
}

// Another workstation holds dados.mdb from the second confirmation on: the first client is
// deleted, the second and the third are not, and the end message says so instead of
// "Concluído!".
class DialogosQueSeguramOBanco : public DialogScript {
public:
    explicit DialogosQueSeguramOBanco(QString arquivo) : arquivo_(std::move(arquivo)) {}
    ~DialogosQueSeguramOBanco() override
    {
        if (h_) {
            sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(h_);
        }
    }
    int onMsgBox(const QString& prompt, int buttons, const QString& title) override
    {
        if (prompt.startsWith(Q("Confirma a exclusão?")) && ++confirmacoes == 2) {
            sqlite3_open_v2(arquivo_.toUtf8().constData(), &h_, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(h_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        }
        return DialogScript::onMsgBox(prompt, buttons, title);
    }
    int confirmacoes = 0;

private:
    QString arquivo_;
    sqlite3* h_ = nullptr;
};

TEST(Partes2ExcluirEmUso, ADeletionRefusedMidwayIsNamedInTheEndMessage)
{
    TempInstall inst;
    auto banco = inst.banco();
    for (int cd : {1, 5, 7})
        banco->Execute("insert into clientes (cdcli, tipo, nmcli, cpf, cidade) values (?, 'C', ?, '', 'SANTOS')",
                       {cd, QString("CLIENTE %1").arg(cd)});
    banco.reset();
    const int espera = db::EsperaPadrao();
    db::DefineEsperaPadrao(200);
    {
        DialogosQueSeguramOBanco dialogs(inst.dados() + "dados.mdb");
        frmcadcliexcluir w;
        w.Load();
        ASSERT_EQ(w.List1->count(), 3);
        for (int l : {0, 1, 2})
            w.List1->item(l)->setSelected(true);
        dialogs.expectMsg("Confirma?", dlg::vbYes)
            .expectMsg(Q("Confirma a exclusão?\r1     |CLIENTE 1"), dlg::vbYes)
            .expectMsg(Q("Confirma a exclusão?\r5     |CLIENTE 5"), dlg::vbYes)
            .expectMsg(Q("Erro! "));
        w.Command1_Click();
        const ShownMessage fim = dialogs.messages().back();
        EXPECT_EQ(fim.buttons, dlg::vbCritical);
        EXPECT_TRUE(fim.prompt.contains(Q("1 cliente(s) excluído(s).\rNão excluído(s):\r5     |CLIENTE 5"))) << fim.prompt.toStdString();
        EXPECT_TRUE(fim.prompt.contains(Q("\r7     |CLIENTE 7"))) << fim.prompt.toStdString();
        for (const ShownMessage& m : dialogs.messages())
            EXPECT_FALSE(m.prompt.contains(Q("Concluído"))) << m.prompt.toStdString();
        EXPECT_TRUE(w.isUnloaded());
    }
    db::DefineEsperaPadrao(espera);
    banco = inst.banco();
    EXPECT_EQ(banco->Scalar("select count(*) from clientes where cdcli = 1").toInt(), 0);
    EXPECT_EQ(banco->Scalar("select count(*) from clientes where cdcli in (5, 7)").toInt(), 2);
}

TEST_F(Partes2Excluir, GuardedDeleteNeverRemovesAnInvoicedClient)
{
    using excluiclientes::Exclusao;
    EXPECT_EQ(excluiclientes::ExcluiCliente(*banco, 2), Exclusao::TemNotas);
    EXPECT_EQ(excluiclientes::ExcluiCliente(*banco, 3), Exclusao::NaoEncontrado);  // a supplier
    EXPECT_EQ(excluiclientes::ExcluiCliente(*banco, 1), Exclusao::Excluido);
    EXPECT_EQ(excluiclientes::ExcluiCliente(*banco, 1), Exclusao::NaoEncontrado);
    EXPECT_TRUE(existe(2) && existe(3));

    // A purchase that names the client (a return) holds it too; rows without a code hold nobody.
    banco->Execute("insert into entrada (cdfor, nrnf, serie, cdcli) values (3, '123', '1', 5)");
    banco->Execute("insert into entrada (cdfor, nrnf, serie, cdcli) values (null, '124', '1', null)");
    banco->Execute("insert into nf_dados (nfnr, serie, cdcli) values ('99', '1', null)");
    EXPECT_EQ(excluiclientes::PodeExcluir(*banco, 5), Exclusao::TemNotas);
    EXPECT_EQ(excluiclientes::ExcluiCliente(*banco, 5), Exclusao::TemNotas);
    EXPECT_EQ(excluiclientes::ExcluiCliente(*banco, 1234567), Exclusao::Excluido);
    EXPECT_TRUE(existe(5));
}

TEST_F(Partes2Excluir, ClientWindowF3OpensItAndReadsItsListAgain)
{
    frmcadcliente c;
    c.Load();
    EXPECT_EQ(c.DBGrid1->rowCount(), 4);
    dialogs.onModal<frmcadcliexcluir>([this](frmcadcliexcluir& w) {
        w.List1->item(0)->setSelected(true);
        dialogs.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Confirma a exclusão?"), dlg::vbYes).expectMsg(Q("Concluído!"));
        w.Command1_Click();
        return 0;
    });
    ASSERT_TRUE(qtenv::showActive(&c));
    qtenv::keyClick(c.DBGrid1, Qt::Key_F3);
    EXPECT_EQ(dialogs.modals().size(), 1u);
    EXPECT_EQ(c.DBGrid1->rowCount(), 3);
}

}  // namespace
