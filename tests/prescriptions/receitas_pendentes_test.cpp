// The pending prescriptions: which items are owed, by model, number and series, and the window
// that lists and prints them.
#include "support/desfecho_nfe.h"
#include "output/frmgerapdfp.h"
#include "platform/text.h"
#include "prescriptions/frmRA_ImpReceita.h"
#include "prescriptions/frmRA_RecPendente.h"
#include "prescriptions/receitas_pendentes.h"
#include "prescriptions/receituario.h"
#include "receituario_fixture.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

class ReceitasPendentesTeste : public ::testing::Test {
protected:
    ReceituarioInstall inst;
    db::DatabasePtr dados = inst.banco();

    void SetUp() override
    {
        receituario::CriaTabelaReceitas(*dados);
        receituario::CriaTabelaHistImpRec(*dados);
        receituario::GravaModelo(*dados, {"AGRO", "SOJA", QStringList(24, "")});
        receituario::GravaModelo(*dados, {"AGRO2", "SOJA", QStringList(24, "")});
        nota("100", "1", "S", "2026-12-01");
        nota("100", "2", "S", "2026-12-02");
        nota("101", "", "N", "2026-12-03");
        nota("102", "1", "C", "2026-12-04");  // cancelled
        item("100", "1", "AGRO", "1");
        item("100", "1", "SEMMODELO", "1");
        item("100", "2", "AGRO", "1");
        item("100", "2", "AGRO2", "5");  // not a sale
        item("101", "", "AGRO2", "1", QString(50, 'D'));
        item("102", "1", "AGRO", "1");
        // Printed for number 100 of series 1: hides it on series 2 as well.
        dados->Execute("insert into histimprec (nfnr, nrrec, nrart, dtimp, codmat) values ('100', '8', 'A', '2026-12-05', 'AGRO')");
    }
    void nota(const QString& nfnr, const QString& serie, const QString& ok, const QString& dte) const
    {
        const auto estado = desfecho_nfe::ColunasDoEstado(ok);
        dados->Execute("insert into nf_dados (nfnr, serie, ok, processada, st, dte) values (?, ?, ?, ?, ?, ?)",
                       {nfnr, serie, ok, estado.processada, estado.st, dte});
    }
    void item(const QString& nfnr, const QString& serie, const QString& cdbarra, const QString& vda,
              const QString& dspro = "PRODUTO") const
    {
        dados->Execute("insert into nf_corpo (nfnr, serie, cdbarra, vda, dspro, dte) values (?, ?, ?, ?, ?, '2026-12-01')",
                       {nfnr, serie, cdbarra, vda, dspro});
    }
    QStringList codigos(const receituario::ConsultaPendentes& c) const
    {
        QStringList out;
        for (const QString& l : receituario::ListaPendentes(*dados, c).linhas)
            out << l.section('|', 0, 0).trimmed() + "/" + l.section('|', 2, 2).trimmed();
        return out;
    }
};

TEST_F(ReceitasPendentesTeste, SelecaoPorModeloNumeroESerie)
{
    EXPECT_EQ(codigos({"55", "", ""}), QStringList({"AGRO2/101"}));
    EXPECT_EQ(codigos({"55", "", "12a"}), QStringList({"AGRO2/101"}));
    EXPECT_EQ(codigos({"55", "", "101"}), QStringList({"AGRO2/101"}));
    EXPECT_EQ(codigos({"55", "", "100"}), QStringList());  // no series-less invoice 100
    EXPECT_EQ(codigos({"55", "1", "102"}), QStringList({"AGRO/102"}));  // one invoice, whatever its state
    EXPECT_EQ(receituario::ListaPendentes(*dados, {"55", "2", "100"}).impressos, 1);
    const QString l = receituario::ListaPendentes(*dados, {"55", "", "101"}).linhas.at(0);
    // The invoice's day (03/12), not the one its row was saved on.
    EXPECT_EQ(l, "AGRO2     |" + QString(47, 'D') + "|101       |03/12/2026");
    EXPECT_EQ(receituario::CabecalhoPendentes().size(), 80);
}

TEST_F(ReceitasPendentesTeste, LeiauteAntigo)
{
    // Without the tables of the earlier layout the query fails and the window says so.
    EXPECT_THROW(receituario::ListaPendentes(*dados, {"1", "", ""}), db::DbError);
    dados->Execute("create table nfcabec (nrnf text, cfop text, serie text, es text)");
    dados->Execute("create table nfcorpo (nrnf text, cdpro text, dspro text, dt text)");
    dados->Execute("insert into nfcabec values ('7', '5102', 'S', 'S'), ('8', '5405', 'S', 'S')");
    dados->Execute("insert into nfcorpo values ('7', 'AGRO', 'X', '2026-01-02'), ('8', 'AGRO', 'X', '2026-01-02')");
    EXPECT_EQ(codigos({"1", "", ""}), QStringList({"AGRO/7"}));
    EXPECT_EQ(codigos({"1", "", "8"}), QStringList({"AGRO/8"}));
}

TEST_F(ReceitasPendentesTeste, JanelaAbertaPelaEmissaoListaEImprime)
{
    receituario::CriaTabelaArtigos(*dados);
    dados->Execute("insert into artigos (nra, qtde, usado, nrec, saldo) values ('A', 1, 0, '1', 1)");
    DialogScript s;
    bool assistente = false;
    s.onModal<frmRA_RecPendente>([&](frmRA_RecPendente& w) {
        EXPECT_EQ(w.txtmodelo->text(), "55");
        s.expectMsg("Concluído!");
        w.Command1->click();
        EXPECT_EQ(w.List1->count(), 3);
        EXPECT_EQ(w.List1->item(1)->text(), QString(80, '='));
        w.Command2->click();
        return 0;
    });
    s.onModal<frmgerapdfp>([&](frmgerapdfp&) {
        assistente = true;
        return 0;
    });
    frmRA_ImpReceita emissao;
    ASSERT_TRUE(emissao.Load());
    emissao.Command3->click();
    s.verify();
    EXPECT_TRUE(assistente);
    const auto rel = text::ReadAllLines(inst.programa() + "rel.txt");
    ASSERT_TRUE(rel);
    ASSERT_EQ(rel->size(), 9);
    EXPECT_TRUE(rel->at(2).startsWith("RECEITAS PENDENTES DATA IMPRESSAO.:"));
    EXPECT_TRUE(rel->at(6).startsWith("AGRO2"));
    EXPECT_EQ(rel->at(8), QString(QChar(12)));
    EXPECT_EQ(Var.CaminhoArquivoSaida, inst.programa() + "rel.pdf");
}
