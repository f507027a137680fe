// The coupon import as the clerk runs it from the invoice window: "Importação", answer 0, the
// coupon picked in the coupon window by device series and number, then the coupon's items in
// the invoice with their stock and the coupon's key among the referenced documents.
#include "orders/frmFaturaCupom.h"

#include "invoice/impostos_item.h"
#include "invoice/itens_fixture.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/janelas.h"
#include "support/qt_env.h"

#include <QComboBox>
#include <QDateEdit>

struct CupomInstall : ItensInstall {
    QString cupom = root() + "pdv/cfe.mdb";
    CupomInstall()
    {
        QDir().mkpath(root() + "pdv");
        db::Database::CreateFromSchema(
            cupom, "CREATE TABLE cfecab (nrseriesat TEXT, cfenr INTEGER, nointerno TEXT, Chave TEXT, ok TEXT);"
                   "CREATE TABLE cfeitem (nointerno TEXT, item INTEGER, cdpro TEXT, dspro TEXT, un TEXT, "
                   "cfop TEXT, qtde REAL, vrun REAL, vrd REAL);"
                   "INSERT INTO cfecab VALUES ('900001', 45, '77', '35260612345678000195590009000010000450001231', 'S');"
                   "INSERT INTO cfecab VALUES ('900001', 46, '78', 'K46', 'N');"
                   "INSERT INTO cfeitem VALUES ('77', 2, '7891', 'PARAFUSO', 'UN', '5102', 3, 2.5, 0.5);"
                   "INSERT INTO cfeitem VALUES ('77', 1, '7891', 'PARAFUSO', 'UN', '5102', 1, 2.5, 0);"
                   "INSERT INTO cfeitem VALUES ('78', 1, '7891', 'PARAFUSO', 'UN', '5102', 9, 2.5, 0);");
        escrevePrograma("pathcupom.ini", {"outro.mdb", cupom});
    }
};

// The invoice window on a sale of 31/08/2026, the last day the authority's homologation, where
// the installation is, took an exit NF-e that references the coupon it bills (production until
// 13/12/2026).
std::unique_ptr<frmsaida> AbreNotaDoCupom()
{
    auto w = AbreNota();
    w->txtdte->setDate(QDate(2026, 8, 31));
    return w;
}

TEST(ImportacaoCupom, BalconistaEscolheCupomEItensEntramNaNota)
{
    CupomInstall inst;
    DialogScript dialogs;
    auto w = AbreNotaDoCupom();
    w->show();
    dialogs.onModal<frmFaturaCupom>([&](frmFaturaCupom& c) {
        EXPECT_EQ(c.cboTipo->currentIndex(), 0);
        EXPECT_FALSE(c.Command2->isEnabled());
        c.cboTipo->setCurrentIndex(1);
        c.txtSerie->setText("900001");
        // Unauthorised coupon: nothing to import.
        c.txtCFe->setText("46");
        dialogs.expectMsg("CFe/NFCe NÃO AUTORIZADO!");
        c.Command1->click();
        EXPECT_FALSE(c.Command2->isEnabled());
        c.txtCFe->setText("00045");  // searched without its zeros, handed over as typed
        c.Command1->click();
        EXPECT_TRUE(c.Command2->isEnabled());
        EXPECT_EQ(c.DBGrid1->rowCount(), 2);
        EXPECT_EQ(c.DBGrid1->texto(0, "item"), "001");
        EXPECT_EQ(c.DBGrid1->texto(1, "vrd"), "0,50");
        c.Command2->click();
        EXPECT_TRUE(c.isUnloaded());
        return 0;
    });
    dialogs.queueInput("0");
    w->Command26->click();
    EXPECT_EQ(Var.RetornoBusca.toString(), "1|900001|00045|77|35260612345678000195590009000010000450001231");
    ASSERT_EQ(inst.itens(), 2);
    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("select group_concat(qtde || '/' || cfop || '/' || VRDESC, ',') from (select * from nf_corpo "
                        "order by NrItemNF)")
                  .toString(),
              "1.0/5102/0.0,3.0/5102/0.5");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 96);
    EXPECT_EQ(d->Scalar("select Chave from nfref").toString(), "35260612345678000195590009000010000450001231");
}

TEST(ImportacaoCupom, EscSemCupomEBancoAusente)
{
    CupomInstall inst;
    DialogScript dialogs;
    auto w = AbreNotaDoCupom();
    w->show();
    // Esc after a search hands nothing over: no item comes in.
    dialogs.onModal<frmFaturaCupom>([&](frmFaturaCupom& c) {
        c.txtSerie->setText("900001");
        c.txtCFe->setText("45");
        c.Command1->click();
        qtenv::keyClick(c.txtCFe, Qt::Key_Escape);
        EXPECT_TRUE(c.isUnloaded());
        return 0;
    });
    dialogs.queueInput("0");
    w->Command26->click();
    EXPECT_EQ(inst.itens(), 0);
    EXPECT_EQ(Var.RetornoBusca.toString(), "");

    // The window alone, the coupon database gone: it says so and searches nothing.
    QFile::remove(inst.cupom);
    dialogs.expectMsg("FALHA AO CONECTA NA BASE DO CUPOM!");
    frmFaturaCupom c;
    c.Load();
    EXPECT_TRUE(c.CaminhoBanco.isEmpty());
    c.txtCFe->setText("45");
    dialogs.expectMsg("FALHA AO CONECTA NA BASE DO CUPOM!");
    c.Command1->click();
    EXPECT_FALSE(c.Command2->isEnabled());
}

TEST(ImportacaoCupom, SerieComApostrofoNaoMudaABusca)
{
    CupomInstall inst;
    const auto c = cupons::BuscaCupom(inst.cupom, "900001' or '1'='1", "45");
    EXPECT_TRUE(c.nointerno.isEmpty());
    EXPECT_TRUE(c.autorizado);
    EXPECT_EQ(cupons::RetornoCupom("0", "1", "2", c), "0|1|2||");
}

// The coupon's key comes from another database and the invoice names it as its referenced
// document: a key with a wrong check digit, or of a document the NF-e cannot reference, stops
// the import before any item comes in, naming the key; a CF-e SAT's (59) and an NFC-e's (65)
// come in.
TEST(ImportacaoCupom, ChaveDoCupomConferidaAntesDeImportar)
{
    const struct {
        const char* chave;
        const char* recusa;  // nullptr: imported
    } casos[] = {
        {"35260612345678000195590009000010000450001234", "o dígito verificador não confere"},  // typed 4 for 1
        {"35260612345678000195570009000010000450001234", "modelo 57"},                       // a CT-e's
        {"3526061234567800019559000900001000045000123", "o dígito verificador não confere"},   // 43 digits
        {"", "o dígito verificador não confere"},
        {"35260612345678000195590009000010000450001231", nullptr},
        {"35260612345678000195650009000010000450001230", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave);
        CupomInstall inst;
        db::OpenDatabase(inst.cupom)->Execute("update cfecab set Chave = ? where cfenr = 45", {QString(c.chave)});
        DialogScript dialogs;
        auto w = AbreNotaDoCupom();
        dialogs.onModal<frmFaturaCupom>([&](frmFaturaCupom& f) {
            f.cboTipo->setCurrentIndex(1);
            f.txtSerie->setText("900001");
            f.txtCFe->setText("45");
            f.Command1->click();
            f.Command2->click();
            return 0;
        });
        dialogs.queueInput("0");
        if (c.recusa)
            dialogs.expectMsg("chave de acesso do cupom escolhido (" + QString(c.chave) + ")");
        w->Command26->click();
        dialogs.verify();
        auto d = inst.banco();
        if (c.recusa) {
            EXPECT_TRUE(dialogs.messages().back().prompt.contains(c.recusa)) << dialogs.messages().back().prompt.toStdString();
            EXPECT_EQ(inst.itens(), 0);
            EXPECT_EQ(d->Scalar("select count(*) from nfref").toInt(), 0);
        } else {
            EXPECT_EQ(inst.itens(), 2);
            EXPECT_EQ(d->Scalar("select Chave from nfref").toString(), c.chave);
        }
    }
}

// A coupon is one import: its second item carries a CFOP the register lacks, the item save says
// "Dados incompletos!" and the import is cancelled with nothing of the coupon left in the invoice
// (neither its first item nor its stock nor its reference). Once the register holds the CFOP, the
// same coupon comes in whole, once.
TEST(ImportacaoCupom, CupomRecusadoNaoDeixaMetadeNaNota)
{
    CupomInstall inst;
    db::OpenDatabase(inst.cupom)->Execute("update cfeitem set cfop = '5103' where nointerno = '77' and item = 2");
    auto importa = [&](DialogScript& dialogs, frmsaida& w) {
        dialogs.onModal<frmFaturaCupom>([&](frmFaturaCupom& f) {
            f.cboTipo->setCurrentIndex(1);
            f.txtSerie->setText("900001");
            f.txtCFe->setText("45");
            f.Command1->click();
            f.Command2->click();
            return 0;
        });
        dialogs.queueInput("0");
        w.Command26->click();
    };
    auto w = AbreNotaDoCupom();
    w->show();
    auto d = inst.banco();
    {
        DialogScript dialogs;
        dialogs.expectMsg("Dados incompletos!").expectMsg("IMPORTAÇÃO CANCELADA!\rNenhum item do cupom foi importado.");
        importa(dialogs, *w);
        dialogs.verify();
        EXPECT_EQ(inst.itens(), 0);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
        EXPECT_EQ(d->Scalar("select count(*) from nfref").toInt(), 0);
        EXPECT_EQ(w->DBGrid1->rowCount(), 0);
    }
    inst.cfop("5103", "0 - Saída", "0 - Não", "1 - Sim", "100", "1 - Sim");
    {
        DialogScript dialogs;
        importa(dialogs, *w);
        dialogs.verify();
        EXPECT_EQ(inst.itens(), 2);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 96);
        EXPECT_EQ(d->Scalar("select count(*) from nfref").toInt(), 1);
    }
}

// The coupon's sale comes in through the item save of the invoice window, and gives what the item
// routine gives for it: the product's ICMS 18 % (CFOP 5102 computing ICMS alone), PIS 1,65 % and
// COFINS 7,6 % on each line's value less its coupon discount. Worked by hand: 1 x 2,50 -> ICMS
// 0,45, PIS 0,04, COFINS 0,19; 3 x 2,50 less 0,50 -> base 7,00, ICMS 1,26, PIS 0,12 (0,1155),
// COFINS 0,53 (0,532); the invoice 10,00 - 0,50 = 9,50.
TEST(ImportacaoCupom, ItensDoCupomComoARotinaDoItem)
{
    CupomInstall inst;
    DialogScript dialogs;
    auto w = AbreNotaDoCupom();
    dialogs.onModal<frmFaturaCupom>([&](frmFaturaCupom& f) {
        f.cboTipo->setCurrentIndex(1);
        f.txtSerie->setText("900001");
        f.txtCFe->setText("45");
        f.Command1->click();
        f.Command2->click();
        return 0;
    });
    dialogs.queueInput("0");
    w->Command26->click();
    dialogs.verify();
    ASSERT_EQ(inst.itens(), 2);
    const struct {
        double qtde, vrt, desconto, bcicms, vricms, pis, cofins;
    } linhas[] = {{1, 2.5, 0, 2.5, 0.45, 0.04, 0.19}, {3, 7.5, 0.5, 7, 1.26, 0.12, 0.53}};
    auto rs = inst.banco()->OpenRecordset("select * from nf_corpo order by NrItemNF");
    for (const auto& l : linhas) {
        SCOPED_TRACE(l.qtde);
        ASSERT_FALSE(rs.Eof());
        saida::EntradaImpostosItem e;
        e.valor = l.vrt - l.desconto;
        e.basePisCofins = l.vrt - l.desconto;
        e.quantidade = l.qtde;
        e.aliqIcms = 18;
        e.aliqPis = 1.65;
        e.aliqCofins = 7.6;
        e.cstPis = e.cstCofins = "1";
        e.calculo = "100";
        e.situacao = "00";
        const saida::ImpostosItem rotina = saida::CalculaImpostosItem(e);
        const struct {
            const char* coluna;
            double mao, rotina;
        } valores[] = {{"vrt", l.vrt, l.vrt},          {"VRDESC", l.desconto, l.desconto},
                       {"bcicms", l.bcicms, rotina.bcicms}, {"vricms", l.vricms, rotina.vricms},
                       {"vripi", 0, rotina.vripi},      {"bcicmsst", 0, rotina.bcicmsst},
                       {"vricmsst", 0, rotina.vricmsst}, {"pis", l.pis, rotina.pis},
                       {"cofins", l.cofins, rotina.cofins}};
        for (const auto& v : valores) {
            EXPECT_DOUBLE_EQ(v.rotina, v.mao) << v.coluna;
            EXPECT_DOUBLE_EQ(rs[v.coluna].toDouble(), v.mao) << v.coluna;
        }
        rs.MoveNext();
    }
    EXPECT_EQ(w->txtVrNF->text(), vb::Format(9.5, "Currency"));
}
