// The complementary text of an item and the import declaration windows.
#include "invoice/frmSaidaImportacao.h"
#include "invoice/frminfocomplementar.h"
#include "invoice/frmsaida.h"
#include "importacao_fixture.h"
#include "saida_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

TEST(EspelhoJanelas, InformacaoComplementarConfirmaEVolta)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida nota;
    nota.Load();
    nota.txtDsPro->setText(QStringLiteral("ADUBO"));
    {
        frminfocomplementar w;
        w.Load();
        EXPECT_EQ(w.txtnmpro->text(), QStringLiteral("ADUBO"));
        dialogs.expectMsg(QStringLiteral("Dados incompletos!"));
        w.Command1_Click();
        w.Text1->setPlainText(QStringLiteral("  APLICAÇÃO FOLIAR  "));
        dialogs.expectMsg(QStringLiteral("Confirma os dados?"), dlg::vbNo);
        w.Command1_Click();
        EXPECT_FALSE(w.isUnloaded());
        dialogs.expectMsg(QStringLiteral("Confirma os dados?"), dlg::vbYes);
        w.Command1_Click();
        EXPECT_EQ(Var.InfAdicionalItem, QStringLiteral("APLICACAO FOLIAR"));
        EXPECT_TRUE(w.isUnloaded());
    }
    {
        frminfocomplementar w;
        w.Load();
        w.Text1->setPlainText(QString(501, 'X'));
        EXPECT_EQ(w.Text1->toPlainText().size(), 500);
        w.Command2_Click();
        EXPECT_TRUE(Var.InfAdicionalItem.isEmpty());
    }
    // Without a product, the service's name; with neither, nothing to confirm.
    nota.txtDsPro->clear();
    nota.txtdssrv->setEditText(QStringLiteral("MANUTENCAO"));
    frminfocomplementar w;
    w.Load();
    EXPECT_EQ(w.txtnmpro->text(), QStringLiteral("MANUTENCAO"));
}


// The declaration typed for an item goes to the invoice window, which writes it with the item.
TEST(EspelhoJanelas, DeclaracaoDeImportacaoVaiParaONotaComOItem)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida nota;
    nota.Load();
    Var.RetornoBusca2 = 3;
    frmSaidaImportacao w;
    w.Load();

    // Another way of transport zeroes and locks the AFRMM; back to sea opens it again.
    w.cboTpVia->setCurrentIndex(1);
    w.cboTpVia_Click();
    EXPECT_EQ(w.txtVrAfrmm->text(), QStringLiteral("0"));
    EXPECT_FALSE(w.txtVrAfrmm->isEnabled());
    w.cboTpVia->setCurrentIndex(0);
    w.cboTpVia_Click();
    EXPECT_TRUE(w.txtVrAfrmm->isEnabled());

    struct Falta {
        const char* nome;
        std::function<void()> estraga;
    };
    const std::vector<Falta> faltas = {
        {"NVE", [&] { w.txtNVE->clear(); }},
        {"data", [&] { w.txtdtDI->clear(); }},
        {"via", [&] { w.cboTpVia->setCurrentIndex(-1); }},
        {"forma", [&] { w.cboFI->setCurrentIndex(-1); }},
        {"afrmm", [&] { w.txtVrAfrmm->clear(); }},
        {"iof", [&] { w.txtVrIOF->setText(QStringLiteral("x")); }},
    };
    for (const Falta& f : faltas) {
        PreencheDeclaracao(w);
        f.estraga();
        dialogs.expectMsg(QStringLiteral("--- ERRO --- DADOS INCOMPLETOS!"));
        w.Command1_Click();
        EXPECT_FALSE(nota.DeclaracaoItem.has_value()) << f.nome;
    }
    // A date that is none is refused naming its box; a short one is the date the clerk means.
    for (const auto& [caixa, rotulo] : {std::pair{w.txtdtDI, "Data do Documento"}, std::pair{w.txtdtDesemb, "Data do Desembaraço"}}) {
        PreencheDeclaracao(w);
        caixa->setText(QStringLiteral("31/02/2024"));
        dialogs.expectMsg(QString::fromUtf8("Erro! Data inválida!\r\n") + QString::fromUtf8(rotulo) + ": 31/02/2024");
        w.Command1_Click();
        dialogs.verify();
        EXPECT_FALSE(nota.DeclaracaoItem.has_value());
    }
    // A CNPJ with a wrong check digit: the window stays open without a word.
    PreencheDeclaracao(w);
    w.txtCnpjIMP->setText(QStringLiteral("11.222.333/0001-82"));
    w.Command1_Click();
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_FALSE(nota.DeclaracaoItem.has_value());

    PreencheDeclaracao(w);
    w.txtdtDI->setText(QStringLiteral("100124"));  // typed short: 10/01/2024
    w.Command1_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_FALSE(Var.RetornoBusca2.isValid());
    // Nothing is written before the item is.
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_importacao").toInt(), 0);
    ASSERT_TRUE(nota.DeclaracaoItem.has_value());
    const saida::DeclaracaoImportacao& d = *nota.DeclaracaoItem;
    EXPECT_EQ(d.locDesemb, QStringLiteral(" SANTOS "));
    EXPECT_EQ(d.dtDI, QDate(2024, 1, 10));
    EXPECT_EQ(d.tpVia, QStringLiteral("01"));
    EXPECT_EQ(d.tpimp, QStringLiteral("1"));
    EXPECT_EQ(d.cnpjimp, QStringLiteral("11222333000181"));
    EXPECT_EQ(d.cdexp, QStringLiteral("EXP'1"));
    EXPECT_DOUBLE_EQ(d.bcimp, 1000.5);
    EXPECT_DOUBLE_EQ(d.vrimp, 4.2);
    EXPECT_DOUBLE_EQ(d.vrAfrmm, 12.34);

    // Written by the item save as typed: the texts as they are, the dates and amounts as values.
    saida::GravaDeclaracaoImportacao(*inst.banco(), d, QStringLiteral("1"), QStringLiteral("9"),
                                     QStringLiteral("P-1"), 3);
    auto rs = inst.banco()->OpenRecordset("select * from nf_importacao");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs["CdPro"].toString(), QStringLiteral("P-1"));
    EXPECT_DOUBLE_EQ(rs["IdPro"].toDouble(), 3);
    EXPECT_EQ(rs["LocDesemb"].toString(), QStringLiteral(" SANTOS "));
    EXPECT_EQ(rs["DtDocImp"].toString(), QStringLiteral("2024-01-10"));
    EXPECT_EQ(rs["TpVia"].toString(), QStringLiteral("01"));
    EXPECT_EQ(rs["cnpjimp"].toString(), QStringLiteral("11222333000181"));
    EXPECT_DOUBLE_EQ(rs["bcimp"].toDouble(), 1000.5);
    EXPECT_DOUBLE_EQ(rs["VrAfrmm"].toDouble(), 12.34);
}

// The document's number as the NF-e's nDI takes it, up to 15 characters: a DUIMP's
// "26BR00000000015" goes whole to the item and its stored declaration; one of 16 is refused by
// the save, naming it, and nothing goes to the item.
TEST(EspelhoJanelas, NumeroDaDuimpInteiro)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida nota;
    nota.Load();
    Var.RetornoBusca2 = 3;
    frmSaidaImportacao w;
    w.Load();
    PreencheDeclaracao(w);
    w.txtnDI->setText(QStringLiteral("26BR000000000150"));
    EXPECT_EQ(w.txtnDI->text(), QStringLiteral("26BR000000000150"));
    dialogs.expectMsg(QString::fromUtf8("O No Documento de Importação \"26BR000000000150\" tem 16 caracteres: a NF-e "
                                        "aceita até 15 (DI, DSI, DIRE ou DUImp). Confira o número no documento."));
    w.Command1_Click();
    dialogs.verify();
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_FALSE(nota.DeclaracaoItem.has_value());

    w.txtnDI->setText(QStringLiteral("26BR00000000015"));
    w.Command1_Click();
    EXPECT_TRUE(w.isUnloaded());
    ASSERT_TRUE(nota.DeclaracaoItem.has_value());
    EXPECT_EQ(nota.DeclaracaoItem->nDI, QStringLiteral("26BR00000000015"));
    saida::GravaDeclaracaoImportacao(*inst.banco(), *nota.DeclaracaoItem, "1", "7", "P1", 1);
    EXPECT_EQ(inst.banco()->Scalar("select NrDocImp from nf_importacao").toString(), QStringLiteral("26BR00000000015"));
}
