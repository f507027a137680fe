// A cooperative's requisitions billed through the invoice from the invoice window's
// "IMP. REQUISIÇÃO": one requisition marked at the typed unit value, the cash-book entry
// generated, the confirmation giving the invoice its instalment and its item; a cancellation
// undoing only what its own opening did; the invoice's number voided giving them all back.
#include "nfe/frminutilizanfe.h"
#include "orders/frmimportabrumazel.h"
#include "orders/importacao_requisicoes.h"
#include "nfe/acoes_nfe.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "orders/vinculos_nota.h"
#include "shell/frmpergunta.h"
#include "support/desfecho_nfe.h"
#include "pedidos_fixture.h"

#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "standin_uninfe.h"
#include "standin_uninfe_eventos.h"

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <sqlite3.h>

struct RequisicoesInstall : JanelaPedidoInstall {
    QString coop = root() + "coop/coop.mdb";
    RequisicoesInstall()
    {
        QDir().mkpath(root() + "coop");
        db::Database::CreateFromSchema(
            coop,
            "CREATE TABLE reqentrproduto (nrreq TEXT, dtentr TEXT, cdpro TEXT, dspro TEXT, qtliq REAL, qtcarreg REAL, "
            "vrun REAL, carreg TEXT, nf TEXT, serie TEXT, dtnf TEXT, nmfor TEXT, cdfor TEXT);"
            "CREATE TABLE LivroCx (ev TEXT, nrec TEXT, nrdoc TEXT, vr REAL, dte TEXT, dtv TEXT, dtp TEXT, pg TEXT, "
            "cdfor TEXT, nmfor TEXT);"
            "INSERT INTO reqentrproduto VALUES ('R2', '2026-05-20', '7891', 'PARAFUSO', 5, 0, 0, 'N', '', '', NULL, "
            "'JOSE', '11');"
            "INSERT INTO reqentrproduto VALUES ('R1', '2026-05-10', '7891', 'PARAFUSO', 10, 0, 0, 'N', '', '', NULL, "
            "'MARIA', '12');"
            "INSERT INTO reqentrproduto VALUES ('R3', '2026-05-01', '7892', 'PORCA', 4, 4, 2, 'S', '1', '1', "
            "'2026-06-01', 'JOAO', '13');"
            "INSERT INTO LivroCx VALUES ('01', '', '1/1', 8, '2026-06-01', '2026-06-05', '2026-06-01', 'N', '7', "
            "'ANTIGO');");
        escreveDados("ImpEspecificas.txt", {"1 - Brumazel - Requisições", coop});
    }
    db::DatabasePtr cooperativa() const { return db::OpenDatabase(coop); }
    // Another invoice's cash-book entry, which no release of invoice 1 touches.
    void outroLancamento() const
    {
        cooperativa()->Execute("insert into LivroCx values ('01', '', '1/2', 5, '2026-06-01', '2026-06-05', "
                               "'2026-06-01', 'N', '8', 'OUTRA')");
    }
    QString requisicoes() const
    {
        return cooperativa()
            ->Scalar("select group_concat(nrreq || ':' || carreg || ':' || qtcarreg || ':' || nf, ',') from (select * "
                     "from reqentrproduto order by nrreq)")
            .toString();
    }
    QString livro() const
    {
        return cooperativa()
            ->Scalar("select group_concat(nrdoc || '=' || vr || '@' || dtv || ':' || nmfor, ',') from LivroCx")
            .toString();
    }
};

namespace {

// Requisition linha of the available list loaded at vr through "IMP. REQUISIÇÃO", due in 30 days,
// confirmed: the invoice window saves its item.
void CarregaRequisicao(frmsaida& w, DialogScript& dialogs, int linha, const QString& vr)
{
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText("7891");
    dialogs.onModal<frmimportabrumazel>([&dialogs, linha, vr](frmimportabrumazel& r) {
        r.txtVR->setText(vr);
        r.DBGrid1->setCurrentCell(linha, 0);
        r.DBGrid1_DblClick();
        r.txtfp->setText("30");
        r.Command4->click();
        dialogs.expectMsg("Confirma os dados?", dlg::vbYes);
        r.Command2->click();
        return 0;
    });
    w.Command29->click();
}

// The item of row linha of the invoice window's grid deleted as the clerk does it.
void ExcluiItem(frmsaida& w, DialogScript& dialogs, int linha)
{
    w.Data7.Refresh();
    w.DBGrid1->setCurrentCell(linha, 0);
    dialogs.onModal<frmPergunta>([](frmPergunta& p) {
        EXPECT_TRUE(p.cmdTit->text().startsWith("EXCLUI O ITEM ABAIXO:"));
        p.cmdSim->click();
        return 0;
    });
    w.DBGrid1_DblClick();
}

// Invoice 1's cancellation recorded by its owner, as the cancellation window records it.
bool CancelaNota(const db::DatabasePtr& d)
{
    nfe::estado::CopiaCancelada copia;
    copia.serie = "1";
    copia.nfnr = "1";
    copia.motivo = "CLIENTE DESISTIU DA COMPRA";
    return nfe::estado::RegistraCancelamento(*d, saida::CadastroProdutos::Atual(), copia, QDate(2026, 6, 2)).registro ==
           nfe::estado::Cancelamento::Gravado;
}

QString LivroOrdenado(const RequisicoesInstall& inst)
{
    return inst.cooperativa()
        ->Scalar("select group_concat(nrdoc || '=' || vr, ',') from (select * from LivroCx order by nrdoc)")
        .toString();
}

}  // namespace

TEST(ImportacaoRequisicoes, MarcaGeraEConfirmaViramItemEParcela)
{
    RequisicoesInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    EXPECT_TRUE(w.Command29->isVisibleTo(&w));
    dialogs.expectMsg("Erro! Primeiro digite o código do produto!");
    w.Command29->click();
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText("7891");

    dialogs.onModal<frmimportabrumazel>([&](frmimportabrumazel& r) {
        EXPECT_EQ(r.txtDsPro->text(), "PARAFUSO ÇÃO");
        EXPECT_EQ(r.DBGrid1->rowCount(), 2);
        EXPECT_EQ(r.DBGrid1->texto(0, "nrreq"), "R1");  // oldest first
        EXPECT_EQ(r.DBGrid2->rowCount(), 1);  // R3 of another product, loaded earlier
        r.DBGrid1->setCurrentCell(0, 0);
        r.txtVR->setText("abc");
        dialogs.expectMsg("Erro! Informe o valor unitário!");
        r.DBGrid1_DblClick();
        r.txtVR->setText("0");
        dialogs.expectMsg("Erro! Valor unitário não pode ser igual ou menor que zero!");
        r.DBGrid1_DblClick();
        r.txtVR->setText("2,5");
        r.DBGrid1_DblClick();
        EXPECT_FALSE(r.DBGrid1->isEnabled());
        EXPECT_EQ(r.txtQtde->text(), "10");
        EXPECT_EQ(r.txtvrtl->text(), vb::Format(33.0, "Currency"));  // R3 counts in the total
        // A wrong due text replaces nothing.
        r.txtfp->setText("abc");
        dialogs.expectMsg("Erro! Vencimento inválido!");
        r.Command4->click();
        EXPECT_EQ(inst.livro(), "1/1=8.0@2026-06-05:ANTIGO");
        dialogs.expectMsg("Erro! Divergencia entre o valor total e o valor do vencimento!");
        r.Command2->click();
        r.txtfp->setText("30");
        r.Command4->click();
        EXPECT_EQ(inst.livro(), "1/1=33.0@2026-07-01:MERCADO BOA VISTA LTDA");
        dialogs.expectMsg("Confirma os dados?", dlg::vbYes);
        r.Command2->click();
        EXPECT_TRUE(r.isUnloaded());
        return 0;
    });
    w.Command29->click();

    EXPECT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:N:0.0:,R3:S:4.0:1");
    ASSERT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(inst.item("qtde", "7891"), 10);
    EXPECT_DOUBLE_EQ(inst.item("vru", "7891"), 2.5);
    EXPECT_DOUBLE_EQ(inst.item("vrt", "7891"), 25);
    EXPECT_EQ(inst.itemTexto("cfop", "7891"), "5102");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 90);
    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("select group_concat(fatnr || '=' || valor || '@' || dtv) from faturas").toString(),
              "1/1=33.0@2026-07-01");
    EXPECT_EQ(d->Scalar("select group_concat(nrv) from Nf_Pedido").toString(), "R1");
}

TEST(ImportacaoRequisicoes, CancelarDesfazSoOQueEstaAberturaFez)
{
    RequisicoesInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    inst.linha("Nf_Pedido", {{"nrv", "000999"}, {"nfnr", "1"}, {"serie", "1"}});
    inst.linha("faturas", {{"nfnr", "1"}, {"serie", "1"}, {"fatnr", "1-1"}, {"valor", 8}});
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText("7891");
    dialogs.onModal<frmimportabrumazel>([&](frmimportabrumazel& r) {
        r.txtVR->setText("1");
        r.DBGrid1->setCurrentCell(1, 0);
        r.DBGrid1_DblClick();
        EXPECT_EQ(inst.requisicoes(), "R1:N:0.0:,R2:S:5.0:1,R3:S:4.0:1");
        r.txtfp->setText("10/07/2026");
        r.Command4->click();
        EXPECT_EQ(inst.livro(), "1/1=13.0@2026-07-10:MERCADO BOA VISTA LTDA");
        dialogs.expectMsg("Confirma o cancelamento da importação?", dlg::vbYes);
        r.Command1->click();
        return 0;
    });
    w.Command29->click();
    EXPECT_EQ(inst.requisicoes(), "R1:N:0.0:,R2:N:0.0:,R3:S:4.0:1");
    EXPECT_EQ(inst.livro(), "1/1=8.0@2026-06-05:ANTIGO");
    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("select group_concat(nrv) from Nf_Pedido").toString(), "000999");
    EXPECT_EQ(d->Scalar("select count(*) from faturas").toInt(), 1);
    EXPECT_EQ(inst.itens(), 0);
}

TEST(ImportacaoRequisicoes, VencimentoPorDataOuDias)
{
    const QDate e(2026, 6, 1);
    EXPECT_EQ(importacoes::Vencimento("30", e), QDate(2026, 7, 1));
    EXPECT_EQ(importacoes::Vencimento("0", e), e);
    EXPECT_EQ(importacoes::Vencimento("15/08/2026", e), QDate(2026, 8, 15));
    EXPECT_FALSE(importacoes::Vencimento("  ", e));
    EXPECT_FALSE(importacoes::Vencimento("abc", e));
}

// Marking and releasing write the cooperative's requisition and the invoice's Nf_Pedido link in
// one commit: when dados.mdb cannot commit (another workstation still reading it), the
// requisition is left as it was too.
TEST(ImportacaoRequisicoes, MarcaELiberaComOVinculoNumSoCommit)
{
    RequisicoesInstall inst;
    auto dados = inst.banco();
    auto coop = inst.cooperativa();
    const importacoes::NotaRequisicao nota{"1", "1", QDate(2026, 6, 1), "7", "MERCADO BOA VISTA LTDA"};
    const qint64 r1 = coop->Scalar("select rowid from reqentrproduto where nrreq = 'R1'").toLongLong();
    auto vinculos = [&] { return dados->Scalar("select group_concat(nrv) from Nf_Pedido").toString(); };
    // Another workstation in the middle of reading dados.mdb: no commit there gets through.
    auto lendo = [&](const std::function<void()>& passo) {
        sqlite3* h = nullptr;
        sqlite3_open_v2(dados->path().toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(h, "BEGIN; SELECT count(*) FROM Nf_Pedido;", nullptr, nullptr, nullptr);
        dados->setBusyTimeout(50);
        EXPECT_THROW(passo(), db::DbError);
        dados->setBusyTimeout(5000);
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    };

    lendo([&] { importacoes::MarcaRequisicao(*coop, *dados, nota, r1, "2,5"); });
    EXPECT_EQ(inst.requisicoes(), "R1:N:0.0:,R2:N:0.0:,R3:S:4.0:1");
    EXPECT_EQ(vinculos(), "");

    ASSERT_TRUE(importacoes::MarcaRequisicao(*coop, *dados, nota, r1, "2,5"));
    EXPECT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:N:0.0:,R3:S:4.0:1");
    EXPECT_EQ(vinculos(), "R1");
    EXPECT_FALSE(importacoes::MarcaRequisicao(*coop, *dados, nota, r1, "2,5"));  // taken already
    EXPECT_EQ(vinculos(), "R1");

    lendo([&] { importacoes::LiberaRequisicao(*coop, *dados, nota, r1); });
    EXPECT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:N:0.0:,R3:S:4.0:1");
    EXPECT_EQ(vinculos(), "R1");

    importacoes::LiberaRequisicao(*coop, *dados, nota, r1);
    EXPECT_EQ(inst.requisicoes(), "R1:N:0.0:,R2:N:0.0:,R3:S:4.0:1");
    EXPECT_EQ(vinculos(), "");
}

// A begun invoice carrying requisitions and their cash-book entry, its number voided: the
// requisitions are available again, unlinked, and the entry is gone, with the stock, in the
// voiding's own transaction; another invoice's entry stays.
TEST(ImportacaoRequisicoes, AVoidedNumberReleasesItsRequisitionsAndItsCashBookEntry)
{
    // With the cooperative's database out of reach the voiding window names what waits for it, in
    // a box before its success, and the requisitions stay loaded until it is back.
    for (const bool foraDeAlcance : {false, true}) {
        SCOPED_TRACE(foraDeAlcance ? "cooperativa fora de alcance" : "cooperativa ao alcance");
        RequisicoesInstall inst;
        const auto pastas = standin::PastasUniNfe::DeCaminhoNfe(inst.programa() + "caminhonfe.txt");
        ASSERT_TRUE(pastas.has_value());
        Var.PastaEnvio = pastas->envio;
        Var.PastaRetorno = pastas->retorno;
        Var.PastaAutorizados = pastas->autorizados;
        Var.PastaValidar = pastas->validar;
        Var.PastaEnviados = pastas->enviados;
        inst.relogio.SetFastTimers(true);
        standin::StandInUniNfe monitor(*pastas);
        auto respostas = standin::AtendeEventos(monitor);
        monitor.Inicia();
        inst.outroLancamento();
        DialogScript dialogs;
        {
            frmsaida w;
            inst.iniciaNota(w);
            CarregaRequisicao(w, dialogs, 0, "2,5");
        }
        ASSERT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:N:0.0:,R3:S:4.0:1");
        ASSERT_DOUBLE_EQ(inst.estoque("7891"), 90);
        const QString guardado = inst.root() + "coop.guardado";
        if (foraDeAlcance) {
            ASSERT_TRUE(QFile::rename(inst.coop, guardado));
        }
        {
            frminutilizanfe v;
            v.Load();
            v.txtSerie->setText("1");
            v.txtnfi->setText("1");
            v.Command1_Click();
            if (foraDeAlcance)
                dialogs.expectMsg("NF 1/1 (inutilizada): todas as requisições carregadas nela");
            dialogs.expectMsg("Inutilização Concluída Com Sucesso!");
            v.Command2_Click();
        }
        dialogs.verify();
        EXPECT_EQ(inst.banco()->Scalar("select ok from nf_dados where nfnr = '1'").toString(), "I");
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
        if (foraDeAlcance) {
            EXPECT_EQ(inst.banco()->Scalar("select count(*) from vinculos_pendentes").toInt(), 1);
            ASSERT_TRUE(QFile::rename(guardado, inst.coop));
            EXPECT_EQ(vinculos::LiberaPendentesEAvisa(inst.banco()), "");
        }
        // R3 was loaded on 1/1 too (by an earlier opening): the voided number releases it as well.
        EXPECT_EQ(inst.requisicoes(), "R1:N:0.0:,R2:N:0.0:,R3:N:0.0:");
        EXPECT_EQ(inst.livro(), "1/2=5.0@2026-06-05:OUTRA");
        EXPECT_EQ(inst.banco()->Scalar("select count(*) from Nf_Pedido").toInt(), 0);
    }
}

// Whatever the invoice took comes back when it bills nothing, with its stock, in the same
// transaction as the outcome: a requisition loaded through "IMP. REQUISIÇÃO" (its cash-book entry
// and its instalment written) and an order billed on the same invoice. Cancelled or denied, the
// invoice lets go of every requisition, its cash-book entry and the order's link, so the order
// is open again; the requisition's item deleted in the invoice window lets go of that product's
// requisitions only, the cash-book entry keeping the amount still loaded. Another invoice's entry
// stays.
TEST(ImportacaoRequisicoes, NotaQueNaoFaturaDevolveRequisicoesLivroEPedido)
{
    enum class Desfecho { Cancelada, Denegada, ItemExcluido };
    const struct {
        const char* nome;
        Desfecho desfecho;
        const char* requisicoes;
        const char* livro;
        const char* pedidos;
        double estoque;
    } casos[] = {
        {"cancelada", Desfecho::Cancelada, "R1:N:0.0:,R2:N:0.0:,R3:N:0.0:", "1/2=5.0@2026-06-05:OUTRA", "", 100},
        {"denegada", Desfecho::Denegada, "R1:N:0.0:,R2:N:0.0:,R3:N:0.0:", "1/2=5.0@2026-06-05:OUTRA", "", 100},
        {"item da requisição excluído", Desfecho::ItemExcluido, "R1:N:0.0:,R2:N:0.0:,R3:S:4.0:1",
         "1/1=8.0@2026-07-01:MERCADO BOA VISTA LTDA,1/2=5.0@2026-06-05:OUTRA", "000777", 100},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        RequisicoesInstall inst;
        inst.outroLancamento();
        DialogScript dialogs;
        frmsaida w;
        inst.iniciaNota(w);
        CarregaRequisicao(w, dialogs, 0, "2,5");
        // Order 777 billed on the same invoice, as the order billing writes it.
        pedidos::Faturamento f;
        f.nota.serie = "1";
        f.nota.nfnr = w.txtnfnr->text();
        f.nota.dte = QDate(2026, 6, 1);
        f.nota.dts = f.nota.dte;
        f.config = pedidos::ConfigGravador::Layout4();
        f.pedido = "777";
        pedidos::LinhaFatura l;
        l.cdpro = "7893";
        l.dspro = "ARRUELA";
        l.un = "PC";
        l.cfop = "5102";
        l.cst = "00";
        l.qtde = 1;
        l.vrun = l.vrtl = 3;
        ASSERT_TRUE(pedidos::FaturaLinhas({l}, f).ok());
        ASSERT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:N:0.0:,R3:S:4.0:1");
        const auto livro = [&] {
            return inst.cooperativa()
                ->Scalar("select group_concat(nrdoc || '=' || vr || '@' || dtv || ':' || nmfor, ',') from (select * "
                         "from LivroCx order by nrdoc)")
                .toString();
        };
        ASSERT_EQ(livro(), "1/1=33.0@2026-07-01:MERCADO BOA VISTA LTDA,1/2=5.0@2026-06-05:OUTRA");
        ASSERT_DOUBLE_EQ(inst.estoque("7891"), 90);
        auto d = inst.banco();
        const QString chave = desfecho_nfe::Chave("12345678000195", "1", "1", QDate(2026, 6, 1));
        switch (c.desfecho) {
        case Desfecho::Cancelada: {
            desfecho_nfe::Registra(d, "1", "1", chave, "100");
            ASSERT_TRUE(CancelaNota(d));
            break;
        }
        case Desfecho::Denegada:
            desfecho_nfe::Registra(d, "1", "1", chave, "302");
            break;
        case Desfecho::ItemExcluido: {
            // The requisition's item is the first row of the grid.
            ExcluiItem(w, dialogs, 0);
            EXPECT_EQ(inst.itens(), 1);
            break;
        }
        }
        dialogs.verify();
        EXPECT_EQ(inst.requisicoes(), c.requisicoes);
        EXPECT_EQ(livro(), c.livro);
        EXPECT_EQ(d->Scalar("select coalesce(group_concat(nrv), '') from Nf_Pedido").toString(), c.pedidos);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), c.estoque);
    }
}

// Two items of one product, each loaded with a requisition: deleting either keeps both
// requisitions loaded and the invoice's cash-book entry whole, because the other item still
// bills the product; deleting the last lets them all go.
TEST(ImportacaoRequisicoes, AnItemDeletedKeepsTheRequisitionsAnotherItemOfTheProductStillBills)
{
    for (const int apagada : {0, 1}) {
        SCOPED_TRACE(apagada);
        RequisicoesInstall inst;
        DialogScript dialogs;
        frmsaida w;
        inst.iniciaNota(w);
        CarregaRequisicao(w, dialogs, 0, "2,5");  // R1, 10 x 2,50
        CarregaRequisicao(w, dialogs, 0, "3");    // R2, 5 x 3,00
        ASSERT_EQ(inst.itens(), 2);
        ASSERT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:S:5.0:1,R3:S:4.0:1");
        ASSERT_EQ(LivroOrdenado(inst), "1/1=48.0");
        ExcluiItem(w, dialogs, apagada);
        EXPECT_EQ(inst.itens(), 1);
        EXPECT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:S:5.0:1,R3:S:4.0:1");
        EXPECT_EQ(LivroOrdenado(inst), "1/1=48.0");
        ExcluiItem(w, dialogs, 0);
        EXPECT_EQ(inst.itens(), 0);
        EXPECT_EQ(inst.requisicoes(), "R1:N:0.0:,R2:N:0.0:,R3:S:4.0:1");
        EXPECT_EQ(LivroOrdenado(inst), "1/1=8.0");
        dialogs.verify();
    }
}

// Links kept under the number with its leading zeros (the cooperative's requisition and cash-book
// entry, an order) go with the cancelled invoice as those kept under the bare number do; another
// invoice's ("000011", "10") stay.
TEST(ImportacaoRequisicoes, LinksUnderTheNumberWithLeadingZerosGoWithTheCancelledInvoice)
{
    RequisicoesInstall inst;
    auto c = inst.cooperativa();
    c->Execute("update reqentrproduto set nf = '000001' where nrreq = 'R3'");
    c->Execute("update LivroCx set nrdoc = '1/000001' where nrdoc = '1/1'");
    c->Execute("insert into reqentrproduto values ('R4', '2026-05-02', '7892', 'PORCA', 3, 3, 2, 'S', '000011', '1', "
               "'2026-06-01', 'ANA', '14')");
    c->Execute("insert into LivroCx values ('01', '', '1/10', 7, '2026-06-01', '2026-06-05', '2026-06-01', 'N', '9', "
               "'DEZ')");
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    inst.linha("Nf_Pedido", {{"nrv", "000999"}, {"nfnr", "000001"}, {"serie", "1"}});
    inst.linha("Nf_Pedido", {{"nrv", "000888"}, {"nfnr", "000011"}, {"serie", "1"}});
    CarregaRequisicao(w, dialogs, 0, "2,5");
    ASSERT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:N:0.0:,R3:S:4.0:000001,R4:S:3.0:000011");
    auto d = inst.banco();
    const QString chave = desfecho_nfe::Chave("12345678000195", "1", "1", QDate(2026, 6, 1));
    desfecho_nfe::Registra(d, "1", "1", chave, "100");
    ASSERT_TRUE(CancelaNota(d));
    EXPECT_EQ(inst.requisicoes(), "R1:N:0.0:,R2:N:0.0:,R3:N:0.0:,R4:S:3.0:000011");
    EXPECT_EQ(LivroOrdenado(inst), "1/10=7.0");
    EXPECT_EQ(d->Scalar("select group_concat(nrv) from Nf_Pedido").toString(), "000888");
    dialogs.verify();
}

// The cooperative's database out of reach (its file missing, as when the machine sharing it is
// off, or a file that is no database) while an invoice's outcome is recorded: the outcome is
// recorded, and what it lets go of the cooperative waits, kept in dados.mdb, instead of staying
// loaded for good. The clerk is told exactly what waits; when the database is back, the invoice
// window's opening releases it.
TEST(ImportacaoRequisicoes, ReleaseWaitsForTheCooperativeOutOfReachAndIsDoneWhenItIsBack)
{
    enum class Desfecho { Denegada, Cancelada, Inutilizada, ItemExcluido };
    enum class Falta { Arquivo, NaoEBanco };
    const struct {
        const char* nome;
        Desfecho desfecho;
        Falta falta;
        const char* aviso;
        const char* requisicoes;
        const char* livro;
    } casos[] = {
        {"denegada", Desfecho::Denegada, Falta::Arquivo,
         "NF 1/1 (denegada): todas as requisições carregadas nela e o seu lançamento no livro caixa",
         "R1:N:0.0:,R2:N:0.0:,R3:N:0.0:", "1/2=5.0"},
        {"cancelada", Desfecho::Cancelada, Falta::NaoEBanco,
         "NF 1/1 (cancelada): todas as requisições carregadas nela e o seu lançamento no livro caixa",
         "R1:N:0.0:,R2:N:0.0:,R3:N:0.0:", "1/2=5.0"},
        {"inutilizada", Desfecho::Inutilizada, Falta::Arquivo,
         "NF 1/1 (inutilizada): todas as requisições carregadas nela e o seu lançamento no livro caixa",
         "R1:N:0.0:,R2:N:0.0:,R3:N:0.0:", "1/2=5.0"},
        {"item excluído", Desfecho::ItemExcluido, Falta::NaoEBanco,
         "NF 1/1: requisições do produto 7891, cujo item foi excluído da nota", "R1:N:0.0:,R2:N:0.0:,R3:S:4.0:1",
         "1/1=8.0,1/2=5.0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        RequisicoesInstall inst;
        inst.outroLancamento();
        DialogScript dialogs;
        frmsaida w;
        inst.iniciaNota(w);
        CarregaRequisicao(w, dialogs, 0, "2,5");
        ASSERT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:N:0.0:,R3:S:4.0:1");
        ASSERT_EQ(LivroOrdenado(inst), "1/1=33.0,1/2=5.0");

        // The cooperative's file goes out of reach.
        const QString guardado = inst.root() + "coop.guardado";
        ASSERT_TRUE(QFile::rename(inst.coop, guardado));
        if (c.falta == Falta::NaoEBanco) {
            QFile f(inst.coop);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        auto d = inst.banco();
        const QString chave = desfecho_nfe::Chave("12345678000195", "1", "1", QDate(2026, 6, 1));
        QString estado;
        switch (c.desfecho) {
        case Desfecho::Denegada:
            desfecho_nfe::Registra(d, "1", "1", chave, "302");
            estado = "D";
            break;
        case Desfecho::Cancelada: {
            desfecho_nfe::Registra(d, "1", "1", chave, "100");
            ASSERT_TRUE(CancelaNota(d));
            estado = "C";
            break;
        }
        case Desfecho::Inutilizada:
            ASSERT_EQ(nfe::inut::Registra(d, "1", "1", QDate(2026, 6, 1)), "");
            estado = "I";
            break;
        case Desfecho::ItemExcluido:
            dialogs.expectMsg(c.aviso);
            ExcluiItem(w, dialogs, 0);
            EXPECT_EQ(inst.itens(), 0);
            break;
        }
        dialogs.verify();
        if (!estado.isEmpty()) {
            EXPECT_EQ(d->Scalar("select ok from nf_dados where nfnr = '1'").toString(), estado);
        }
        // The stock came back with the outcome; the requisitions wait, and the clerk hears which.
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
        const QString aviso = vinculos::LiberaPendentesEAvisa(d);
        EXPECT_TRUE(aviso.contains(c.aviso)) << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(inst.coop)) << aviso.toStdString();
        EXPECT_EQ(d->Scalar("select count(*) from vinculos_pendentes").toInt(), 1);
        // The windows that record an outcome tell it there and then, in a box of its own.
        dialogs.expectMsg(c.aviso);
        nfe::AvisaLiberacoesPendentes(d);
        dialogs.verify();

        // Back: the invoice window's opening releases what waited, and nothing is left to tell.
        if (c.falta == Falta::NaoEBanco) {
            ASSERT_TRUE(QFile::remove(inst.coop));
        }
        ASSERT_TRUE(QFile::rename(guardado, inst.coop));
        {
            frmsaida outra;
            outra.Load();
        }
        dialogs.verify();
        EXPECT_EQ(inst.requisicoes(), c.requisicoes);
        EXPECT_EQ(LivroOrdenado(inst), c.livro);
        EXPECT_EQ(d->Scalar("select count(*) from vinculos_pendentes").toInt(), 0);
        EXPECT_EQ(vinculos::LiberaPendentesEAvisa(d), "");
        nfe::AvisaLiberacoesPendentes(d);  // nothing waits: no box
        dialogs.verify();
    }
}

// Requisition R1 loaded, the invoice handed over, its wait ended by the authority not holding
// the key (217); the clerk then loads R2. The first request is authorised: R2 is free again and
// unlinked, R1 (and R3, an earlier load of the number) stay loaded, and the cooperative's cash
// book holds the entry of the request authorised; the notice says so.
TEST(ImportacaoRequisicoes, ALateAuthorisationPutsTheRequisitionsBackToTheRequestAuthorised)
{
    RequisicoesInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    CarregaRequisicao(w, dialogs, 0, "2,5");
    ASSERT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:N:0.0:,R3:S:4.0:1");
    const QString livro = inst.livro();
    const auto d = inst.banco();
    const QString nfnr = w.txtnfnr->text();
    const QString chave = desfecho_nfe::Chave("12345678000195", "1", nfnr, QDate(2026, 6, 1));
    ASSERT_TRUE(nfe::estado::RegistraEntrega(d, "1", nfnr, 1, chave, nullptr, false, "RGlnZXN0b0RvRW52aW8="));
    desfecho_nfe::NaoConsta(d, chave);
    CarregaRequisicao(w, dialogs, 0, "3");
    ASSERT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:S:5.0:1,R3:S:4.0:1");
    ASSERT_NE(inst.livro(), livro);

    QByteArray protocolo = desfecho_nfe::Protocolo(chave, "100");
    protocolo.replace("<cStat>", "<digVal>RGlnZXN0b0RvRW52aW8=</digVal><cStat>");
    const QString arquivo = QDir(Var.PastaDados).filePath(chave + "-procNFe.xml");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(protocolo);
    }
    const auto r = nfe::estado::RegistraProtocolo(d, "1", nfnr, arquivo);
    ASSERT_TRUE(r.gravado) << r.recusa.toStdString();
    EXPECT_EQ(inst.requisicoes(), "R1:S:10.0:1,R2:N:0.0:,R3:S:4.0:1");
    EXPECT_EQ(inst.livro(), livro);
    EXPECT_EQ(d->Scalar("select group_concat(nrv) from (select nrv from Nf_Pedido order by nrv)").toString(), "R1");
    EXPECT_TRUE(r.aviso.contains(
        QString::fromUtf8("requisições da cooperativa: 3 carregada(s) depois do envio → 2 do envio autorizado")))
        << r.aviso.toStdString();
    dialogs.verify();
}
