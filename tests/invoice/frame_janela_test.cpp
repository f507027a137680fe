#include "invoice/frmsaida.h"
#include "registers/frmbuscacli.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "saida_fixture.h"
#include "support/desfecho_nfe.h"
#include "support/qt_env.h"
#include "shell/estacao.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

QString Moeda(double v) { return vb::Format(QVariant(v), QStringLiteral("Currency")); }

// The button's own state: a button on a disabled tab reads as disabled through its page.
bool Ativo(QWidget* b) { return !b->testAttribute(Qt::WA_ForceDisabled); }

// The issuer the access key is built from.
void Emitente(const SaidaInstall& inst)
{
    inst.banco()->Execute("update empresa set cdUF = '35', CDcid = '3550308', CDpais = '1058', "
                          "cpf = '11222333000181', uf = 'SP'");
}

// A stored invoice 1 of series 1 with the parts the reload reads, saved as the invoice window
// saves it and authorised by the NF-e's owner from its protocol (the status the reload reads is the
// one recorded). Returns its key.
QString NotaGravada(const SaidaInstall& inst)
{
    Emitente(inst);
    const QString chave = desfecho_nfe::Chave("11222333000181", "1", "1", QDate(2024, 5, 2));
    inst.linha("nf_dados", {{"nfnr", "1"}, {"serie", "1"}, {"Chave", chave}, {"ok", "N"},
                            {"tipofrete", "9 - Sem Fr"}, {"finemis", 4},
                            {"dte", "2024-05-02"}, {"dts", "2024-05-03"}, {"hr", "14:30:00"},
                            {"cdcli", 7}, {"nmcli", "CLIENTE DA NOTA"}, {"uf", "SP"},
                            {"MSG1", " PRIMEIRA "}, {"MSG2", "SEGUNDA "}, {"MSG3", ""},
                            {"VRFRETE", 12.5}, {"pb", "10.000"}, {"pl", "9.500"},
                            {"nmtra", "TRANSPORTADORA"}, {"cdtra", 3}});
    desfecho_nfe::Registra(inst.banco(), "1", "1", chave);
    return chave;
}

// A key press as the clerk gives it: to the field with the focus, or to the window.
void Tecla(frmsaida& w, Qt::Key k)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w.focusWidget() ? w.focusWidget() : static_cast<QWidget*>(&w), &e);
}

// Invoice 15 of series 1 open in the window, billing 514,40 under the term "002|30;60" chosen
// for it: the instalments made for that total.
void NotaEmDuasParcelasDe514(SaidaInstall& inst, frmsaida& w)
{
    inst.linha("fpagto", {{"qtp", 2}, {"intervalo", "30;60"}});
    inst.linha("nf_dados", {{"nfnr", "15"}, {"serie", "1"}, {"fp", ""}});
    inst.banco()->Execute("update empresa set cdUF = '35', cpf = '12345678000195', uf = 'SP'");
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    w.txtdte->setDate(QDate(2024, 1, 10));
    w.txtdts->setDate(QDate(2024, 1, 10));
    w.txtCdCli->setText("");
    w.txtNmCli->setText("CONSUMIDOR");
    w.Command2_Click();  // the header saved (F3), as before every final save
    w.ValorFaturar = 514.4;
    w.txtfp->setCurrentIndex(1);
    w.txtfp_Click();
}

}  // namespace

TEST(FrameRecarga, DigitosDoNumeroMostramNotaGravadaDepoisPadroesDeNumeroNovo)
{
    SaidaInstall inst;
    const QString chave = NotaGravada(inst);
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 7}, {"nmcli", "NOME DO CADASTRO"}, {"email", "c@x.com.br"},
                            {"complemento", "SALA 2"}, {"uf", "MG"}});
    inst.linha("nf_dados", {{"nfnr", "2"}, {"serie", "1"}, {"MSG1", "MENSAGEM PROPRIA"}});
    inst.escreveDados("msgpadrao.txt", {"MENSAGEM PADRAO"});
    clk::TestClock relogio(QDateTime(QDate(2024, 6, 10), QTime(8, 5, 30)));
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("1");

    EXPECT_TRUE(Ativo(w.Command5));
    EXPECT_FALSE(Ativo(w.Command6));
    EXPECT_EQ(w.txtfrete->currentText(), QStringLiteral("9 - Sem Frete"));
    EXPECT_EQ(w.txtemis->currentText(), QStringLiteral("4 - Devolução"));
    EXPECT_EQ(w.txtdte->date(), QDate(2024, 5, 2));
    EXPECT_EQ(w.txtdts->date(), QDate(2024, 5, 3));
    EXPECT_EQ(w.txthr->text(), QStringLiteral("14:30"));
    EXPECT_EQ(w.ChaveNota, chave);
    EXPECT_EQ(w.StNota, QStringLiteral("100"));
    // The stored copy of the recipient wins; e-mail and complement come from the register.
    EXPECT_EQ(w.txtNmCli->text(), QStringLiteral("CLIENTE DA NOTA"));
    EXPECT_EQ(w.txtufcli->text(), QStringLiteral("SP"));
    EXPECT_EQ(w.txtemail->text(), QStringLiteral("c@x.com.br"));
    EXPECT_EQ(w.txtcomplemento->text(), QStringLiteral("SALA 2"));
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("PRIMEIRA SEGUNDA"));  // the whole trimmed
    // txtvrf and the weights are recomputed from the items by the totals.
    EXPECT_EQ(w.txtvrfrete->text(), Moeda(12.5));
    EXPECT_EQ(w.txtcdtra->currentText(), QStringLiteral("TRANSPORTADORA").leftJustified(40) + "|3");
    EXPECT_EQ(w.SSTab1->currentIndex(), 0);

    // Second keystroke: 15 is not stored.
    w.txtnfnr->setText("15");
    EXPECT_FALSE(Ativo(w.Command5));
    EXPECT_FALSE(Ativo(w.Command6));
    EXPECT_EQ(w.ChaveNota, QString());
    EXPECT_EQ(w.OkNota, QStringLiteral("N"));
    EXPECT_EQ(w.txtfrete->currentIndex(), 0);
    EXPECT_EQ(w.txtemis->currentIndex(), 0);
    EXPECT_EQ(w.txthr->text(), QStringLiteral("08:05"));
    EXPECT_EQ(w.txtdte->date(), QDate(2024, 6, 10));
    EXPECT_EQ(w.txtvrdesc->text(), Moeda(0));
    EXPECT_EQ(w.txtCdCli->text(), QString());
    EXPECT_EQ(w.txtemail->text(), QString()) << "a new number keeps no e-mail of the last customer";
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("MENSAGEM PADRAO"));

    // A stored message is kept rather than the standard one; letters change nothing.
    w.txtnfnr->setText("2");
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("MENSAGEM PROPRIA"));
    w.txtnfnr->setText("2a");
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("MENSAGEM PROPRIA"));
}

TEST(FrameRecarga, GradesDaNotaSoComAsLinhasDelaEOTipoExteriorApagado)
{
    SaidaInstall inst;
    inst.linha("nfref", {{"nrnf", "15"}, {"serienf", "1"}, {"Chave", "A"}});
    inst.linha("nfref", {{"nrnf", "15"}, {"serienf", "2"}, {"Chave", "B"}});
    inst.linha("nfref", {{"nrnf", "150"}, {"serienf", "1"}, {"Chave", "C"}});
    inst.linha("Nf_MP", {{"NfNr", "15"}, {"Serie", "1"}, {"cdmp", "01"}, {"vrmp", 5.0}});
    inst.linha("Nf_MP", {{"NfNr", "16"}, {"Serie", "1"}, {"cdmp", "01"}, {"vrmp", 5.0}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    Var.TipoOperacaoExterior = "I";
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    EXPECT_EQ(w.Data13.Recordset().RecordCount(), 1);
    EXPECT_EQ(w.Data13.Recordset()["Chave"].toString(), QStringLiteral("A"));
    EXPECT_EQ(w.Data22.Recordset().RecordCount(), 1);
    EXPECT_EQ(Var.TipoOperacaoExterior, QString());
}

TEST(FrameCliente, CodigoAchadoPreencheENaoAchadoEsvaziaInclusiveEmail)
{
    SaidaInstall inst;
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 5}, {"nmcli", "FULANO"}, {"email", "f@x.com"},
                            {"cpf", "123.456.789-09"}, {"cidade", "SANTOS"}, {"CDcid", "3548500"}, {"nr", "10"}});
    inst.linha("clientes", {{"tipo", "T"}, {"cdcli", 6}, {"nmcli", "TRANSPORTADOR"}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtCdCli->setText("5");
    EXPECT_EQ(w.txtNmCli->text(), QStringLiteral("FULANO"));
    EXPECT_EQ(w.txtemail->text(), QStringLiteral("f@x.com"));
    EXPECT_EQ(w.txtcidadenfe->text(), QStringLiteral("3548500"));
    EXPECT_EQ(w.txtnrcli->text(), QStringLiteral("10"));
    // A carrier is not a customer; an empty code is harmless.
    for (const char* cod : {"6", "", "99"}) {
        w.txtCdCli->setText("5");
        w.txtCdCli->setText(cod);
        EXPECT_EQ(w.txtNmCli->text(), QString()) << cod;
        EXPECT_EQ(w.txtemail->text(), QString()) << cod;
    }
    // The carrier list holds the carriers only.
    ASSERT_EQ(w.txtcdtra->count(), 1);
    EXPECT_EQ(w.txtcdtra->itemText(0), QStringLiteral("TRANSPORTADOR").leftJustified(40) + "|6");
}

TEST(FrameCabecalho, SalvarGravaCabecalhoEAbreAsAbasDeItens)
{
    SaidaInstall inst;
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 5}, {"nmcli", QString(70, 'N')}, {"rua", "RUA SÃO JOÃO"},
                            {"cpf", "52998224725"}});
    Emitente(inst);
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    w.txtCdCli->setText("5");
    w.txthr->setText("09:41");
    w.txtmsg2->setPlainText(QString(210, 'M'));
    w.cboIdDest->setCurrentIndex(1);
    w.Command2->click();

    auto rs = inst.banco()->OpenRecordset("select * from nf_dados where nfnr = '15' and serie = '1'");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["hr"].toString(), QStringLiteral("09:41:00"));
    EXPECT_EQ(rs["nmcli"].toString().size(), 60);
    EXPECT_EQ(rs["rua"].toString(), QStringLiteral("RUA SAO JOAO"));
    EXPECT_EQ(rs["cpf"].toString(), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(rs["cdcli"].toInt(), 5);
    EXPECT_EQ(rs["ok"].toString(), QStringLiteral("N"));
    EXPECT_EQ(rs["tpop"].toString(), QStringLiteral("2"));
    EXPECT_EQ(rs["finemis"].toInt(), 1);
    EXPECT_EQ(rs["MSG1"].toString().size(), 200);
    EXPECT_EQ(rs["MSG2"].toString(), QString(10, 'M'));
    EXPECT_EQ(rs["tipofrete"].toString(), QStringLiteral("0 - Remete"));
    EXPECT_EQ(rs["pb"].toString(), QStringLiteral("0.000"));
    EXPECT_EQ(rs["Chave"].toString().size(), 44);
    EXPECT_TRUE(Ativo(w.Command5));
    for (int aba : {1, 2, 3})
        EXPECT_TRUE(w.SSTab1->isTabEnabled(aba)) << aba;
    EXPECT_FALSE(w.SSTab1->isTabEnabled(4));

    // Saving again edits the same row.
    w.Command2->click();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_dados").toInt(), 1);
}

// A message over 200 characters is stored in parts cut at fixed places: a blank at a cut (the
// 200th or the 401st character) is the message's own and comes back, through the reload and
// the next save.
TEST(FrameCabecalho, MensagemComBrancoNoCorteVoltaComoDigitada)
{
    SaidaInstall inst;
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 5}, {"nmcli", "FULANO"}, {"cpf", "52998224725"}});
    Emitente(inst);
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    w.txtCdCli->setText("5");
    const QString mensagem = QString(196, 'A') + "RUA DEPOIS" + QString(194, 'B') + " FIM";
    ASSERT_EQ(mensagem.at(199), ' ');
    ASSERT_EQ(mensagem.at(400), ' ');
    w.txtmsg2->setPlainText(mensagem);
    w.Command2->click();
    const QString sql = "select MSG1 || MSG2 || MSG3 from nf_dados where nfnr = '15'";
    EXPECT_EQ(inst.banco()->Scalar(sql).toString(), mensagem);

    w.txtnfnr->setText("1");
    w.txtnfnr->setText("15");
    EXPECT_EQ(w.txtmsg2->toPlainText(), mensagem);
    w.Command2->click();
    EXPECT_EQ(inst.banco()->Scalar(sql).toString(), mensagem);
}

// The customer picker appends the register's "Outras Informações" to what was typed: the row
// keeps the message whole, as the request carries it; one longer than the request's infCpl
// takes is refused before anything is stored.
TEST(FrameCabecalho, MensagemAlemDe600GuardaOQueARequisicaoLeva)
{
    SaidaInstall inst;
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 5}, {"nmcli", "FULANO"}, {"cpf", "52998224725"}});
    Emitente(inst);
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    w.txtmsg2->setPlainText(QString(590, 'M'));
    const QString outras = "ENTREGAR NO DEPOSITO DOS FUNDOS, PORTAO AZUL, DAS 8 AS 17 HORAS";
    dialogs.onModal<frmbuscacli>([&](frmbuscacli&) {
        Var.RetornoBusca = "5";
        Var.OutInfCliente = outras;
        return 0;
    });
    w.cmdBuscaCli_Click();
    const QString mensagem = QString(590, 'M') + ";" + outras;
    ASSERT_EQ(w.txtmsg2->toPlainText(), mensagem);
    ASSERT_GT(mensagem.size(), 600);
    w.Command2->click();
    const QString sql = "select MSG1 || MSG2 || MSG3 || msg4 from nf_dados where nfnr = '15'";
    EXPECT_EQ(inst.banco()->Scalar(sql).toString(), mensagem);
    w.txtnfnr->setText("1");
    w.txtnfnr->setText("15");
    EXPECT_EQ(w.txtmsg2->toPlainText(), mensagem);

    const struct {
        int tamanho;
        bool guarda;
    } casos[] = {{5000, true}, {5001, false}};
    for (const auto& c : casos) {
        w.txtmsg2->setPlainText(QString(c.tamanho, 'X'));
        if (!c.guarda)
            dialogs.expectMsg(QString::fromUtf8("A mensagem da nota tem 5001 caracteres: a NF-e leva no máximo 5000 "
                                                "nas informações complementares. Encurte a mensagem."));
        w.Command2->click();
        dialogs.verify();
        EXPECT_EQ(inst.banco()->Scalar(sql).toString(), QString(c.guarda ? c.tamanho : 5000, 'X')) << c.tamanho;
    }
}

// The time box is read as the date boxes are: what the clerk types is stored as the request
// carries it (hh:mm:ss); what is no time is refused naming the box, and nothing is stored.
TEST(FrameCabecalho, HoraDigitadaGravadaComoARequisicaoALeva)
{
    SaidaInstall inst;
    Emitente(inst);
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    const struct {
        const char* digitado;
        const char* gravada;  // "" refused
    } casos[] = {
        {"8:30", "08:30:00"}, {"830", "08:30:00"},      {"0830", "08:30:00"}, {"1430", "14:30:00"},
        {"14:30:15", "14:30:15"}, {"0:00", "00:00:00"}, {"23:59:59", "23:59:59"}, {" 09:41 ", "09:41:00"},
        {"25:00", ""}, {"12:60", ""}, {"24:00", ""}, {"8h30", ""}, {"83", ""},
    };
    int numero = 20;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        const QString nf = QString::number(++numero);
        w.txtSerie->setText("1");
        w.txtnfnr->setText(nf);
        w.txthr->clear();
        qtenv::keyClicks(w.txthr, QString::fromLatin1(c.digitado));
        if (!*c.gravada)
            dialogs.expectMsg(QString::fromUtf8("Erro! Hora inválida!\r\nHora: ") + QString::fromLatin1(c.digitado).trimmed());
        w.txtNmCli->setText("CLIENTE DA NOTA");  // the recipient, typed
        w.Command2->click();
        dialogs.verify();
        const QVariant hr = inst.banco()->Scalar("select hr from nf_dados where nfnr = ?", {nf});
        EXPECT_EQ(hr.toString(), QString::fromLatin1(c.gravada));
        EXPECT_EQ(hr.isValid(), *c.gravada != 0) << "a refused time stores nothing";
    }
}

// The weights read a typed number as every box of numbers does (the product register's "Peso
// Líquido" among them): a point followed by three digits groups thousands, a lone point or a
// comma is the decimal separator.
TEST(FrameTransporte, PesosLidosComoTodaCaixaDeNumeros)
{
    SaidaInstall inst;
    Emitente(inst);
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("31");
    w.txtNmCli->setText("CLIENTE DA NOTA");  // the recipient, typed
    w.Command2->click();  // the header is saved; the transport tab stores the weights
    w.txtfrete->setCurrentIndex(1);
    w.txtPlaca->setText("ABC1D23");
    const struct {
        const char* digitado;
        const char* gravado;
    } casos[] = {
        {"1.234", "1234.000"},  {"12.500", "12500.000"}, {"12,5", "12.500"}, {"7.5", "7.500"},
        {"1.234,5", "1234.500"}, {"0,001", "0.001"},     {"0", "0.000"},     {"", "0.000"},
        {"9.999.999.999,999", "9999999999.999"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        w.txtpb->clear();
        w.txtpl->clear();
        qtenv::keyClicks(w.txtpb, QString::fromLatin1(c.digitado));
        qtenv::keyClicks(w.txtpl, QString::fromLatin1(c.digitado));
        w.Command5_Click();
        auto rs = inst.banco()->OpenRecordset("select pb, pl from nf_dados where nfnr = '31'");
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs["pb"].toString(), QString::fromLatin1(c.gravado));
        EXPECT_EQ(rs["pl"].toString(), QString::fromLatin1(c.gravado));
    }
    // The product register reads the same text as the same weight.
    EXPECT_EQ(vb::NumeroDigitado("1.234"), 1234.0);

    // "Peso Bruto" under "Peso Líquido" is refused whichever way each was typed.
    w.txtpb->setText("999,5");
    w.txtpl->setText("1.000");
    dialogs.expectMsg("Peso Bruto e/ou liquido incorreto!");
    w.Command5_Click();
    dialogs.verify();
}

// A date typed into "Saída" and saved at once with F3, the focus never leaving the box, is the
// date typed, read under the clock's year as leaving the box reads it. What is no date is refused
// naming the box, and F3 then saves nothing.
TEST(FrameCabecalho, DataDigitadaSalvaComF3SemSairDaCaixa)
{
    clk::TestClock relogio(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
    const struct {
        const char* digitado;
        const char* gravada;  // "": refused
    } casos[] = {
        {"311226", "2026-12-31"}, {"31/12/26", "2026-12-31"}, {"15/03/27", "2027-03-15"},
        {"010100", "2000-01-01"}, {"310226", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        SaidaInstall inst;
        Emitente(inst);
        DialogScript dialogs;
        if (!*c.gravada)
            dialogs.expectMsg(QString::fromUtf8("Erro! Data inválida!\r\nSaída: ") + QString::fromLatin1(c.digitado));
        frmsaida w;
        w.Load();
        w.txtSerie->setText("1");
        w.txtnfnr->setText("40");
        w.txtNmCli->setText("CLIENTE DA NOTA");  // the recipient, typed
        w.txtdte->setDate(QDate(2000, 1, 1));  // no exit date typed here is before the emission
        ASSERT_TRUE(qtenv::showActive(&w));
        w.txtdts->setFocus(Qt::TabFocusReason);
        qtenv::typeOnScreen(w.txtdts, QString::fromLatin1(c.digitado));
        qtenv::keyOnScreen(w.txtdts, Qt::Key_F3);
        dialogs.verify();
        EXPECT_TRUE(w.txtdts->hasFocus());
        const QVariant dts = inst.banco()->Scalar("select dts from nf_dados where nfnr = '40'");
        EXPECT_EQ(dts.toString().left(10), QString::fromLatin1(c.gravada));
        w.hide();
    }
}

// "Emissão" moved after a "Saída" already typed: F3 refuses with the box's own message, leaves
// the focus in "Saída" and stores nothing; the same day or a later exit is stored.
TEST(FrameCabecalho, SaidaAntesDaEmissaoNaoESalvaComF3)
{
    clk::TestClock relogio(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
    const struct {
        QDate saida;
        bool gravada;
    } casos[] = {{QDate(2027, 1, 3), false}, {QDate(2027, 1, 4), true}, {QDate(2027, 1, 5), true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.saida.toString().toStdString());
        SaidaInstall inst;
        Emitente(inst);
        DialogScript dialogs;
        frmsaida w;
        w.Load();
        w.txtSerie->setText("1");
        w.txtnfnr->setText("40");
        w.txtNmCli->setText("CLIENTE DA NOTA");  // the recipient, typed
        ASSERT_TRUE(qtenv::showActive(&w));
        w.txtdte->setDate(QDate(2027, 1, 1));
        w.txtdts->setDate(c.saida);
        w.txtdte->setFocus(Qt::TabFocusReason);
        qtenv::typeOnScreen(w.txtdte, "04/01/27");
        if (!c.gravada)
            dialogs.expectMsg("Data de SAÍDA não pode ser menor que a data de emissão!");
        qtenv::keyOnScreen(w.txtdte, Qt::Key_F3);
        dialogs.verify();
        const QVariant dts = inst.banco()->Scalar("select dts from nf_dados where nfnr = '40'");
        EXPECT_EQ(dts.toString().left(10), c.gravada ? c.saida.toString(Qt::ISODate) : QString());
        if (!c.gravada) {
            EXPECT_TRUE(w.txtdts->hasFocus());
        }
        w.hide();
    }
}

// Weights typed on the transport tab stay when the invoice is reopened and saved, whether its
// items carry weights or not: the clerk's weight is not the items' sum, and it is not replaced.
TEST(FrameTransporte, PesosDigitadosFicamAoReabrirANota)
{
    const struct {
        const char* nome;
        QVariant pesob, pesol;  // of each of the 3 units of the item
        const char* pb;
        const char* pl;
    } casos[] = {
        {"itens sem peso", {}, {}, "12.500", "12.000"},
        {"itens com peso zero", 0.0, 0.0, "12.500", "12.000"},
        {"itens com peso", 2.5, 2.0, "12.500", "12.000"},
        {"só o peso bruto nos itens", 0.5, {}, "12.500", "12.000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        SaidaInstall inst;
        Emitente(inst);
        inst.linha("nf_dados", {{"nfnr", "20"}, {"serie", "1"}, {"ok", "N"}, {"tipofrete", "9 - Sem Fr"},
                                {"dte", "2024-05-02"}, {"dts", "2024-05-02"}, {"pb", "0.000"}, {"pl", "0.000"}});
        inst.linha("nf_corpo", {{"nfnr", "20"}, {"serie", "1"}, {"NrItemNF", 1}, {"tipoprod", "P"}, {"cfop", "5102"},
                                {"cdbarra", "A1"}, {"dspro", "PRODUTO"}, {"qtde", 3.0}, {"pesob", c.pesob},
                                {"pesol", c.pesol}});
        DialogScript dialogs;
        const auto abre = [](frmsaida& w) {
            w.Load();
            w.txtSerie->setText("1");
            w.txtnfnr->setText("20");
        };
        {
            frmsaida w;
            abre(w);
            w.txtpb->setText("12,5");
            w.txtpl->setText("12");
            w.Command5_Click();
        }
        auto gravados = [&] {
            auto rs = inst.banco()->OpenRecordset("select pb, pl from nf_dados where nfnr = '20'");
            return std::pair{rs["pb"].toString(), rs["pl"].toString()};
        };
        EXPECT_EQ(gravados(), (std::pair<QString, QString>{"12.500", "12.000"}));
        frmsaida w;
        abre(w);
        w.Command5_Click();
        EXPECT_EQ(gravados(), (std::pair<QString, QString>{c.pb, c.pl}));
        dialogs.verify();
    }
}

// The recipient's mobile number, kept in the register with its marks, goes whole into the invoice.
TEST(FrameCabecalho, TelefoneCelularDoClienteGravadoInteiro)
{
    SaidaInstall inst;
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 5}, {"nmcli", "CLIENTE"}, {"cpf", "52998224725"},
                            {"fone", "+55 (011) 98765-4321"}});
    Emitente(inst);
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("41");
    w.txtCdCli->setText("5");
    EXPECT_EQ(w.txtfonecli->text(), "+55 (011) 98765-4321");
    w.Command2->click();
    EXPECT_EQ(inst.banco()->Scalar("select fone from nf_dados where nfnr = '41'").toString(), "+55 (011) 98765-4321");
}

TEST(FrameCabecalho, RecusaNotaNaoIniciadaEPerguntaImportacaoParaExterior)
{
    SaidaInstall inst;
    Emitente(inst);
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    dialogs.expectMsg("NF NÃO INICIADA");
    w.txtNmCli->setText("CLIENTE DA NOTA");  // the recipient, typed
    w.Command2->click();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_dados").toInt(), 0);

    w.txtSerie->setText("1");
    w.txtnfnr->setText("3");
    w.txtufcli->setText("EX");
    dialogs.expectMsg("IMPORTAÇÃO", dlg::vbNo);
    w.txtNmCli->setText("CLIENTE DA NOTA");  // the recipient, typed
    w.Command2->click();
    EXPECT_EQ(Var.TipoOperacaoExterior, QStringLiteral("E"));
    EXPECT_EQ(inst.banco()->Scalar("select cpf from nf_dados").toString(), QStringLiteral("EXTERIOR"));
    dialogs.expectMsg("IMPORTAÇÃO", dlg::vbYes);
    w.txtNmCli->setText("CLIENTE DA NOTA");  // the recipient, typed
    Tecla(w, Qt::Key_F3);  // F3 presses "F3 SALVAR"
    EXPECT_EQ(Var.TipoOperacaoExterior, QStringLiteral("I"));
}

TEST(FrameTransporte, PesosIncorretosRecusadosENaturezaDosCfops)
{
    SaidaInstall inst;
    inst.linha("nf_dados", {{"nfnr", "15"}, {"serie", "1"}});
    inst.linha("nf_corpo", {{"nfnr", "15"}, {"serie", "1"}, {"tipoprod", "P"}, {"cfop", "5102"}});
    inst.linha("nf_corpo", {{"nfnr", "15"}, {"serie", "1"}, {"tipoprod", "P"}, {"cfop", "5405"}});
    inst.linha("nf_corpo", {{"nfnr", "15"}, {"serie", "1"}, {"tipoprod", "P"}, {"cfop", "5102"}});
    inst.linha("cfops", {{"cfop", "5102"}, {"natop", "VENDA"}, {"tipo", "0 - Saída"}});
    inst.linha("cfops", {{"cfop", "5405"}, {"natop", "VENDA ST"}, {"tipo", "0 - Saída"}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");

    struct Caso {
        const char* pb;
        const char* pl;
    };
    for (Caso c : {Caso{"abc", "1"}, Caso{"-1", "0"}, Caso{"5", "6"}, Caso{"12kg", "1"}}) {
        w.txtpb->setText(c.pb);
        w.txtpl->setText(c.pl);
        dialogs.expectMsg("Peso Bruto e/ou liquido incorreto!");
        w.Command5_Click();
        EXPECT_FALSE(Ativo(w.Command6)) << c.pb;
    }

    w.txtpb->setText("12,5");
    w.txtpl->setText("12");
    w.txtfrete->setCurrentIndex(1);
    w.txtPlaca->setText("ABC1D23");
    w.Command5_Click();
    EXPECT_EQ(w.txtNatOp->text(), QStringLiteral("VENDA/VENDA ST"));
    EXPECT_TRUE(Ativo(w.Command6));
    EXPECT_TRUE(w.SSTab1->isTabEnabled(4));
    EXPECT_TRUE(w.SSTab1->isTabEnabled(5));
    EXPECT_EQ(w.SSTab1->currentIndex(), 4);
    auto rs = inst.banco()->OpenRecordset("select * from nf_dados where nfnr = '15'");
    EXPECT_EQ(rs["tipofrete"].toString(), QStringLiteral("1 - Destin"));
    EXPECT_EQ(rs["pb"].toString(), QStringLiteral("12.500"));
    EXPECT_EQ(rs["pl"].toString(), QStringLiteral("12.000"));
    EXPECT_EQ(rs["placa"].toString(), QStringLiteral("ABC1D23"));
    EXPECT_EQ(rs["natop"].toString(), QStringLiteral("VENDA/VENDA ST"));
    EXPECT_EQ(rs["cfop1"].toString(), QStringLiteral("5102"));
    EXPECT_EQ(rs["cfop2"].toString(), QStringLiteral("5405"));
    EXPECT_EQ(rs["tipop"].toString(), QStringLiteral("0"));
}

TEST(FrameTransporte, SemCabecalhoGravadoDadosIncompletos)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    dialogs.expectMsg("Dados incompletos!");
    w.Command5_Click();
    EXPECT_FALSE(Ativo(w.Command6));
}

TEST(FrameFinal, NotaDePapelFechaCabecalhoEFila)
{
    SaidaInstall inst;
    inst.escreveDados("nf.ini", {"20", "01 - Layout 1"});
    inst.linha("nf_dados", {{"nfnr", "15"}, {"serie", "1"}, {"Chave", "X"}, {"finemis", 4}});
    inst.linha("nf_controle", {{"nfnr", "15"}, {"serie", "1"}, {"ok", "N"}, {"nmcli", "Iniciada"}});
    inst.linha("nf_controle", {{"nfnr", "150"}, {"serie", "1"}, {"ok", "N"}});
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 5}, {"nmcli", QString(50, 'C')}});
    inst.banco()->Execute("update empresa set cdUF = '35', cpf = '12345678000195', uf = 'SP'");
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    w.txtCdCli->setText("5");
    w.Command2_Click();  // the header saved (F3), as before every final save
    w.txtmsg2->setPlainText("OBS FINAL");
    dialogs.expectMsg("Imprimir?", dlg::vbNo);  // the model-1 print that follows
    w.Command6_Click();
    auto rs = inst.banco()->OpenRecordset("select * from nf_dados where nfnr = '15'");
    EXPECT_EQ(rs["ok"].toString(), QStringLiteral("S"));
    EXPECT_EQ(rs["processada"].toString(), QStringLiteral("S"));
    EXPECT_EQ(rs["Chave"].toString(), QStringLiteral("NT"));
    EXPECT_EQ(rs["tpems"].toInt(), 1);
    EXPECT_EQ(rs["finemis"].toInt(), 1);
    EXPECT_EQ(rs["MSG1"].toString(), QStringLiteral("OBS FINAL"));
    auto c = inst.banco()->OpenRecordset("select * from nf_controle order by nfnr");
    EXPECT_EQ(c["ok"].toString(), QStringLiteral("S"));
    EXPECT_EQ(c["nmcli"].toString(), QString(40, 'C'));
    EXPECT_EQ(c["cdcli"].toInt(), 5);
    c.MoveNext();
    EXPECT_EQ(c["ok"].toString(), QStringLiteral("N")) << "only the invoice's own row leaves the queue";
}

TEST(FrameFinal, NfeConfereAsPlacasAntesDaEmissao)
{
    SaidaInstall inst;
    inst.linha("nf_dados", {{"nfnr", "15"}, {"serie", "1"}});
    inst.banco()->Execute("update empresa set cdUF = '35', cpf = '12345678000195', uf = 'SP'");
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    w.txtNmCli->setText("CONSUMIDOR");
    w.Command2_Click();  // the header saved (F3), as before every final save
    struct Caso {
        const char *placa, *uf, *reb, *ufreb, *msg;
    };
    for (Caso c : {Caso{"ABC1234", "", "", "", "UF da placa do transportador não foi informada!"},
                   Caso{"", "SP", "", "", "Placa do transportador incorreta!"},
                   Caso{"ABC1234", "SP", "XYZ9876", "", "UF da placa do reboque não foi informada!"},
                   Caso{"", "", "", "PR", "Placa do reboque incorreta!"}}) {
        w.txtPlaca->setText(c.placa);
        w.txtUFPlaca->setText(c.uf);
        w.txtplacareb->setText(c.reb);
        w.txtufreb->setText(c.ufreb);
        dialogs.expectMsg(QString::fromUtf8(c.msg));
        w.Command6_Click();
        EXPECT_EQ(Var.EmitirNfe, QStringLiteral("N")) << c.msg;
    }
}

TEST(FrameFinal, NfeComModoPerguntadoDeixaAsRespostasAntigasParaODono)
{
    SaidaInstall inst;
    inst.linha("nf_dados", {{"nfnr", "15"}, {"serie", "1"}});
    Var.PastaRetorno = inst.root() + "retorno/";
    ASSERT_TRUE(fs::CreateFolder(Var.PastaRetorno));
    const QString chave = QString(43, '3') + "1";
    for (const char* suf : {"-num-lot.xml", "-pro-rec.xml", "-nfe.err", "-procNFe.xml"})
        ASSERT_TRUE(text::WriteAllLines(Var.PastaRetorno + chave + suf, {"x"}));
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    w.txtchave->setText(chave);
    w.txtdte->setDate(QDate(2024, 5, 2));
    int geracoes = 0;
    janelas::Registra("frmgeraxml", [&geracoes] { ++geracoes; });
    dialogs.queueInput("7").queueInput("2");
    w.ValidaEmissao();
    EXPECT_EQ(geracoes, 1);
    EXPECT_EQ(Var.ModoEmissao, QStringLiteral("2"));
    EXPECT_EQ(Var.EmitirNfe, QStringLiteral("S"));
    EXPECT_EQ(Var.AnoMesNota, QStringLiteral("052024"));
    // An earlier request's answers are read by the owner before the writer removes them (the
    // writer is not run here): the window deletes none of them unread.
    for (const char* suf : {"-num-lot.xml", "-pro-rec.xml", "-nfe.err", "-procNFe.xml"})
        EXPECT_TRUE(fs::FileExists(Var.PastaRetorno + chave + suf)) << suf;
    // The emission form and the hand-over mark are the writer's, when the request leaves
    // (EstradaTarde.ARequestTheRulesRefuseIsNotMarkedHandedOver).
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_dados where tpems is null and processada is null").toInt(), 1);

    // Cancel stops before anything is handed over.
    Var.EmitirNfe = "N";
    dialogs.queueInputCancel();
    w.ValidaEmissao();
    EXPECT_EQ(Var.EmitirNfe, QStringLiteral("N"));
    EXPECT_EQ(geracoes, 1);
    janelas::Reinicia();
}

TEST(FramePagamento, MeioDePagamentoGravaCincoColunasESomaOAberto)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    w.ValorFaturar = 100;
    w.SomaMeiosPagto();
    EXPECT_EQ(w.txtVrMP->text(), Moeda(100));
    EXPECT_EQ(w.txtVrBol->text(), Moeda(0));

    w.cboMeioPagto->setCurrentIndex(2);  // "03-Cartão Crédito"
    w.txtVrMP->setText("60,00");
    w.Command7_Click();
    auto rs = inst.banco()->OpenRecordset("select * from Nf_MP");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["Serie"].toString(), QStringLiteral("1"));
    EXPECT_EQ(rs["NfNr"].toString(), QStringLiteral("15"));
    EXPECT_EQ(rs["cdmp"].toString(), QStringLiteral("03"));
    EXPECT_EQ(rs["dsmp"].toString(), QStringLiteral("Cartão Crédito"));
    EXPECT_DOUBLE_EQ(rs["vrmp"].toDouble(), 60);
    EXPECT_EQ(w.txtVrMP->text(), Moeda(40));

    w.txtVrMP->setText("R$ 50,00");
    w.Command7_Click();
    EXPECT_EQ(w.txtVrMP->text(), Moeda(-10)) << "more than the invoice shows a negative amount";

    for (const char* ruim : {"0", "abc", "-5", ""}) {
        w.txtVrMP->setText(ruim);
        dialogs.expectMsg("Valor do meio de pagamento incorreto!");
        w.Command7_Click();
    }
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from Nf_MP").toInt(), 2);
}

TEST(FramePagamento, ParcelasDoPrazoEscolhido)
{
    SaidaInstall inst;
    inst.linha("fpagto", {{"qtp", 3}, {"intervalo", "30;60;90"}});
    inst.linha("faturas", {{"nfnr", "15"}, {"serie", "1"}, {"fatnr", "VELHA"}, {"valor", 1.0}});
    inst.linha("faturas", {{"nfnr", "15"}, {"serie", "2"}, {"fatnr", "OUTRA"}, {"valor", 1.0}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    ASSERT_EQ(w.txtfp->count(), 2);
    EXPECT_EQ(w.txtfp->itemText(0), QStringLiteral("000|X;Outros"));
    EXPECT_EQ(w.txtfp->itemText(1), QStringLiteral("003|30;60;90"));
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    w.txtdte->setDate(QDate(2024, 1, 10));
    w.txtCdCli->setText("");
    w.ValorFaturar = 100;

    w.txtfp->setCurrentIndex(-1);
    dialogs.expectMsg("Escolha uma forma de pagamento!");
    w.txtfp_Click();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from faturas where serie = '1'").toInt(), 1);

    w.txtfp->setCurrentIndex(1);
    w.txtfp_Click();
    auto rs = inst.banco()->OpenRecordset("select * from faturas where serie = '1' order by dtv");
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs["fatnr"].toString(), QStringLiteral("15A"));
    EXPECT_EQ(vb::CDate(rs["dtv"].value()), QDate(2024, 2, 9));
    rs.MoveLast();
    EXPECT_DOUBLE_EQ(rs["valor"].toDouble(), 33.34);
    EXPECT_EQ(w.txtVrBol->text(), Moeda(100));
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from faturas where serie = '2'").toInt(), 1);
}

// Instalments made for a total the invoice no longer has (its items replaced afterwards): the
// save stops and says so, writing nothing, until the term is chosen again for the new total.
TEST(FramePagamento, ParcelasDeOutroTotalParamOSalvar)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    NotaEmDuasParcelasDe514(inst, w);
    ASSERT_DOUBLE_EQ(inst.banco()->Scalar("select sum(valor) from faturas").toDouble(), 514.4);

    // The items replaced: the invoice now bills 294,40 (and one cent less, the smallest gap).
    for (double total : {294.4, 514.39}) {
        w.ValorFaturar = total;
        dialogs.expectMsg(QString("As parcelas somam %1, mas o valor a faturar da nota é %2!")
                              .arg(Moeda(514.4), Moeda(total)));
        w.Command6_Click();
        dialogs.verify();
        EXPECT_EQ(inst.banco()->Scalar("select fp from nf_dados").toString(), "");
    }
    w.ValorFaturar = 294.4;
    w.txtfp_Click();
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select sum(valor) from faturas").toDouble(), 294.4);
    EXPECT_EQ(w.txtVrBol->text(), Moeda(294.4));
}

// The walk: invoice 15 sold in "002|30;60" with a boleto of its 514,40; reopened, its items
// replaced (294,40) and the term chosen again. The boleto of the old total (and the 220,00 of
// change the NF-e would compute from it) stops the save until the clerk takes the means again for
// the new total: No keeps everything as it was, Yes re-keys the one means to 294,40.
TEST(FramePagamento, MeioDePagamentoDeOutroTotalParamOSalvarERefeito)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    NotaEmDuasParcelasDe514(inst, w);
    w.cboMeioPagto->setCurrentIndex(w.cboMeioPagto->findText(QString::fromUtf8("15-Boleto Bancário")));
    w.txtVrMP->setText("514,40");
    w.Command7_Click();
    ASSERT_DOUBLE_EQ(inst.banco()->Scalar("select vrmp from nf_mp where cdmp = '15'").toDouble(), 514.4);

    w.ValorFaturar = 294.4;
    w.txtfp_Click();
    ASSERT_DOUBLE_EQ(inst.banco()->Scalar("select sum(valor) from faturas").toDouble(), 294.4);
    dialogs.expectMsg(QString::fromUtf8("Os meios de pagamento somam %1, mas o valor a faturar da nota é %2!")
                          .arg(Moeda(514.4), Moeda(294.4)),
                      dlg::vbNo);
    w.Command6_Click();
    dialogs.verify();
    EXPECT_EQ(inst.banco()->Scalar("select fp from nf_dados").toString(), "");
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select vrmp from nf_mp").toDouble(), 514.4);

    dialogs.expectMsg(QString::fromUtf8("Os meios de pagamento somam %1").arg(Moeda(514.4)), dlg::vbYes)
        .expectMsg(QString::fromUtf8("Meio de pagamento refeito com o valor da nota."));
    w.Command6_Click();
    dialogs.verify();
    EXPECT_EQ(inst.banco()->Scalar("select fp from nf_dados").toString(), "") << "the clerk sees the new means first";
    EXPECT_EQ(inst.banco()->Scalar("select count(*) || '|' || cdmp || '|' || vrmp from nf_mp").toString(), "1|15|294.4");
    EXPECT_EQ(w.SSTab1->currentIndex(), 5);
    EXPECT_TRUE(w.MeiosPagtoDoTotal());
}

// Which means of payment a total takes: the means keyed (code, value) for the total of 294,40
// (or keyed when the total was another, "antes"). Only cash above the total leaves a change.
// Refused means are offered again: Yes re-keys the one means, or clears several to key again.
TEST(FramePagamento, MeiosDePagamentoQueOTotalAceita)
{
    struct Caso {
        const char* meios;  // "cd:valor" separated by spaces
        double antes;       // the total when they were keyed
        bool aceito;
        const char* depois;  // nf_mp after Yes: "cd:valor ..." or "" (cleared)
    };
    const Caso casos[] = {
        {"15:294.40", 294.4, true, nullptr},
        {"01:300.00", 294.4, true, nullptr},             // change 5,60 from cash
        {"15:200.00 01:100.00", 294.4, true, nullptr},   // change 5,60, less than the cash
        {"15:100.00 90:0.01", 294.4, true, nullptr},     // the rest without payment
        {"90:0.01", 294.4, true, nullptr},
        {"01:294.40", 294.41, true, nullptr},            // keyed before, but it is the total
        {"17:294.41", 294.4, false, "17:294.4"},         // a PIX a cent above: no change from it
        {"15:294.39", 294.4, false, "15:294.4"},         // a cent short
        {"01:514.40", 514.4, false, "01:294.4"},         // cash of the old total: no change of 220,00
        {"01:294.42", 294.41, false, "01:294.4"},        // a change of 0,02 from the total before
        {"15:294.40 01:10.00", 294.4, false, ""},        // the whole cash would be change
        {"03:150.00 04:144.39", 294.4, false, ""},       // two cards a cent short
        {"15:514.40 90:0.01", 514.4, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.meios);
        SaidaInstall inst;
        inst.linha("nf_dados", {{"nfnr", "15"}, {"serie", "1"}, {"fp", ""}});
        DialogScript dialogs;
        frmsaida w;
        w.Load();
        w.txtSerie->setText("1");
        w.txtnfnr->setText("15");
        w.ValorFaturar = c.antes;
        for (const QString& m : QString::fromLatin1(c.meios).split(' ')) {
            w.cboMeioPagto->setCurrentIndex(w.cboMeioPagto->findText(m.left(2) + "-", Qt::MatchStartsWith));
            w.txtVrMP->setText(Moeda(m.mid(3).toDouble()));
            w.Command7_Click();
        }
        w.ValorFaturar = 294.4;
        if (c.aceito) {
            EXPECT_TRUE(w.MeiosPagtoDoTotal());
            dialogs.verify();
            continue;
        }
        dialogs.expectMsg(QString::fromUtf8("mas o valor a faturar da nota é %1!").arg(Moeda(294.4)), dlg::vbYes)
            .expectMsg(QString::fromLatin1(c.depois).isEmpty() ? QString::fromUtf8("Informe os meios de pagamento novamente")
                                                               : QString::fromUtf8("Meio de pagamento refeito"));
        EXPECT_FALSE(w.MeiosPagtoDoTotal());
        dialogs.verify();
        EXPECT_EQ(inst.banco()->Scalar("select coalesce(group_concat(cdmp || ':' || vrmp, ' '), '') from nf_mp").toString(),
                  QString::fromLatin1(c.depois));
        EXPECT_EQ(w.txtVrMP->text(), QString::fromLatin1(c.depois).isEmpty() ? Moeda(294.4) : Moeda(0));
        EXPECT_TRUE(w.MeiosPagtoDoTotal()) << "the means taken again are those of the total";
    }
}

TEST(FrameInicio, SerieNaoEscolhidaERecusadaETextoDaLinhaGuardado)
{
    SaidaInstall inst;
    Emitente(inst);
    inst.escreveDados("series.ini", {"001 NOTA FISCAL ELETRONICA", "XYZ SEM NUMERO"});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.Command21_Click();
    EXPECT_TRUE(w.Frame1->isVisibleTo(&w));
    ASSERT_EQ(w.Combo1->count(), 2);
    EXPECT_EQ(w.Text4->text(), QStringLiteral("NOTA FISCAL ELETRONI"));
    // Pressed twice, the list is not doubled.
    w.Command21_Click();
    EXPECT_EQ(w.Combo1->count(), 2);

    w.Combo1->setCurrentIndex(1);
    dialogs.expectMsg("Selecione a serie a NF!");
    w.Command11_Click();
    EXPECT_TRUE(w.Frame1->isVisibleTo(&w));

    w.Combo1->setCurrentIndex(0);
    w.txtnfnr->setText("9");
    w.Command11_Click();
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));
}

TEST(FrameCampos, SaidaAntesDaEmissaoVoltaELimpezaDeTextos)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtdte->setDate(QDate(2024, 5, 2));
    w.txtdts->setDate(QDate(2024, 5, 2));
    w.txtdts_LostFocus();  // equal dates pass
    w.txtdts->setDate(QDate(2024, 5, 1));
    dialogs.expectMsg("Data de SAÍDA não pode ser menor que a data de emissão!");
    w.txtdts_LostFocus();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);

    w.txtmsg2->setPlainText("Atenção à entrega ");
    w.LimpaTexto(w.txtmsg2);
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("Atencao a entrega"));
    w.txtNatOp->setText(" Remessa p/ demonstração");
    w.LimpaTexto(w.txtNatOp);
    EXPECT_EQ(w.txtNatOp->text(), QStringLiteral("Remessa p/ demonstracao"));

    w.txtpb->setText("0.000");
    w.txtpb->setCursorPosition(0);
    w.txtpb_GotFocus();
    EXPECT_EQ(w.txtpb->selectedText(), QStringLiteral("0.000"));
}

TEST(FrameBotoes, JanelasPorNomeEAvisosDoF8)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    // An invoice of a day the authority still took a model 1 note's reference (before
    // 01/09/2026 in homologation, where the installation is).
    w.txtdte->setDate(QDate(2026, 8, 31));
    QStringList abertas;
    for (const char* nome : {"frmnfrefeletro", "frmnfrefmod1", "frmNfRefProd", "frmnfrefecf", "frmfaturapedido3"})
        janelas::Registra(nome, [&abertas, nome] { abertas << nome; });
    w.Combo3->setCurrentIndex(1);
    w.Command13_Click();
    w.Combo3->setCurrentIndex(3);
    w.Command13_Click();
    EXPECT_EQ(abertas, QStringList({"frmnfrefmod1", "frmnfrefecf"}));

    w.SSTab1->setTabEnabled(1, true);
    w.SSTab1->setCurrentIndex(1);
    dialogs.expectMsg("F8 não pode ser acionado aqui!");
    w.Command15_Click();
    w.SSTab1->setCurrentIndex(0);
    dialogs.expectMsg("LAYOUT DE IMPORTAÇÃO NÃO DEFINIDO!\r\nO layout do faturamento de pedidos é o número (1 a 6) "
                      "da primeira linha de imped.ini na pasta de dados: " + Var.PastaDados);
    w.Command15_Click();
    inst.escreveDados("imped.ini", {"0"});
    dialogs.expectMsg("NÃO EXISTE LAYOUT DEFINIDO PARA ESSE CNPJ!");
    w.Command15_Click();
    inst.escreveDados("imped.ini", {"2"});
    w.Command15_Click();
    EXPECT_EQ(abertas.back(), QStringLiteral("frmfaturapedido3"));
    janelas::Reinicia();
}

TEST(FrameBotoes, CupomSemPathCupomECanceladoNaPergunta)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    dialogs.queueInputCancel();
    w.Command26->click();
    dialogs.queueInput("5").queueInput("0");
    dialogs.expectMsg("ARQUIVO PathCupom.ini NÃO ENCONTRADO!");
    w.Command26->click();
    inst.escrevePrograma("pathcupom.ini", {inst.root() + "naoexiste.mdb"});
    dialogs.queueInput("0");
    dialogs.expectMsg("FALHA AO CONECTA NA BASE DO CUPOM!");
    w.Command26->click();
}

TEST(FrameBotoes, ReferenciasQueNaoSeGravamOuApagamSaoAvisadas)
{
    SaidaInstall inst;
    inst.linha("nf_dados", {{"nfnr", "15"}, {"serie", "1"}});
    inst.linha("nfref", {{"nrnf", "15"}, {"serienf", "1"}, {"Chave", "A"}});
    // The coupon base: a coupon without items, chosen in the coupon window.
    const QString cupom = inst.root() + "cupom.db";
    db::Database::CreateFromSchema(cupom, "CREATE TABLE cfeitem (nointerno TEXT, item INTEGER, cdpro TEXT, "
                                          "cfop TEXT, qtde REAL, vrun REAL, vrd REAL);");
    inst.escrevePrograma("pathcupom.ini", {cupom});
    janelas::Registra("frmFaturaCupom", [] { Var.RetornoBusca = QStringLiteral("1|x|x|77|35260612345678000195590009000010000450001231"); });
    inst.banco()->Execute("CREATE TRIGGER trava_i BEFORE INSERT ON nfref BEGIN SELECT RAISE(ABORT, 'sem acesso'); END");
    inst.banco()->Execute("CREATE TRIGGER trava_d BEFORE DELETE ON nfref BEGIN SELECT RAISE(ABORT, 'sem acesso'); END");
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    // A sale of a day the authority still took a coupon's reference on an exit note (before
    // 01/09/2026 in homologation, where the installation is).
    w.txtdte->setDate(QDate(2026, 8, 31));
    // The reference is part of the import: without it nothing of the coupon stays.
    dialogs.queueInput("0").expectMsg("IMPORTAÇÃO CANCELADA!\rNenhum item do cupom foi importado.\rO registro não pode ser gravado");
    w.Command26->click();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);

    ASSERT_EQ(w.Data13.Recordset().RecordCount(), 1);
    w.DBGrid4->setCurrentCell(0, 0);
    dialogs.expectMsg("Cancela o item selecionado?", dlg::vbYes).expectMsg("Erro ao excluir a referência");
    w.DBGrid4_DblClick();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from nfref").toInt(), 1);
    janelas::Reinicia();
}

TEST(FrameBotoes, ClientePesquisadoAcrescentaOutrasInformacoesAMensagem)
{
    SaidaInstall inst;
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 5}, {"nmcli", "FULANO"}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    janelas::Registra("frmbuscadestinatario", [] {
        Var.RetornoBusca = 5;
        Var.OutInfCliente = "ENTREGAR NO DEPOSITO";
    });
    w.txtmsg2->setPlainText("MSG");
    w.cmdBuscaCli_Click();
    EXPECT_EQ(w.txtNmCli->text(), QStringLiteral("FULANO"));
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("MSG;ENTREGAR NO DEPOSITO"));
    janelas::Reinicia();
}

TEST(FrameAtivacao, TravaComOutroProgramaEArquivoDeBloqueio)
{
    SaidaInstall inst;
    inst.escreveDados("nf.ini", {"20", "01 - Layout 1"});
    const QString comunic = inst.dados() + "comunic/";
    ASSERT_TRUE(fs::CreateFolder(comunic));
    {
        DialogScript dialogs;
        frmsaida w;
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.isActivated());
        EXPECT_TRUE(fs::FileExists(comunic + "bloq.txt"));
        EXPECT_EQ(Var.LayoutNota, QStringLiteral("01"));
        EXPECT_TRUE(w.Command21->isEnabled());
        w.Unload();
        EXPECT_FALSE(fs::FileExists(comunic + "bloq.txt"));
    }
    // Another workstation works too: the first to close leaves bloq.txt to the other, and the
    // file another one wrote is not written over.
    const QString outra = comunic + "bloq_CAIXA-2_4242.txt";
    {
        DialogScript dialogs;
        ASSERT_TRUE(text::WriteAllLines(outra, {"x"}));
        ASSERT_TRUE(text::WriteAllLines(comunic + "bloq.txt", {"DA OUTRA"}));
        frmsaida w;
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.isActivated());
        EXPECT_EQ(text::ReadAllLines(comunic + "bloq.txt").value_or(QStringList{}), QStringList{"DA OUTRA"});
        EXPECT_EQ(fs::ListFiles(comunic, "bloq_*").size(), 2);
        w.Unload();
        EXPECT_TRUE(fs::FileExists(comunic + "bloq.txt"));
        EXPECT_EQ(fs::ListFiles(comunic, "bloq_*"), QStringList{"bloq_CAIXA-2_4242.txt"});
    }
    // A registration a program of this workstation left when it ended holds nothing.
    fs::DeleteFile(outra);
    ASSERT_TRUE(text::WriteAllLines(comunic + "bloq_" + estacao::Nome() + "_999999999.txt", {"x"}));
    {
        DialogScript dialogs;
        frmsaida w;
        w.show();
        QApplication::processEvents();
        w.Unload();
        EXPECT_FALSE(fs::FileExists(comunic + "bloq.txt"));
        EXPECT_TRUE(fs::ListFiles(comunic, "bloq_*").isEmpty());
    }
    ASSERT_TRUE(text::WriteAllLines(comunic + "nfe_p.txt", {"x"}));
    {
        DialogScript dialogs;
        dialogs.expectMsg("Erro! Processo em execução por outro usuário!");
        frmsaida w;
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_FALSE(fs::FileExists(comunic + "bloq.txt"));
        EXPECT_TRUE(fs::ListFiles(comunic, "bloq_*").isEmpty());
    }
}

TEST(FrameAtivacao, ModoFilaMostraPainelDeInicioEEscDevolveANotaAFila)
{
    SaidaInstall inst;
    inst.escreveDados("nf.ini", {"20", "01 - Layout 1"});
    inst.linha("nf_controle", {{"nfnr", "15"}, {"serie", "1"}, {"ok", "N"}, {"nmcli", "Iniciada...Emitindo..."}});
    inst.linha("nf_controle", {{"nfnr", "150"}, {"serie", "1"}, {"ok", "N"}, {"nmcli", "OUTRA"}});
    Var.FormaEmissao = "1";
    DialogScript dialogs;
    frmsaida w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.beeps(), 1) << "no comunic folder: a beep and no interlock";
    EXPECT_FALSE(w.Command21->isEnabled());
    EXPECT_TRUE(w.Frame1->isVisible());
    EXPECT_EQ(w.Combo1->currentText(), QStringLiteral("001 NOTA FISCAL ELETRONICA"));

    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    Tecla(w, Qt::Key_Escape);
    EXPECT_TRUE(w.isUnloaded());
    auto rs = inst.banco()->OpenRecordset("select nmcli from nf_controle order by nfnr");
    EXPECT_EQ(rs["nmcli"].toString(), QStringLiteral("Aguardando..."));
    rs.MoveNext();
    EXPECT_EQ(rs["nmcli"].toString(), QStringLiteral("OUTRA"));
}

// A return to a supplier, as a new clerk tries it: the supplier the program holds is the
// invoice's recipient, by its code or from the window's search, which lists it beside the
// customers (and no transporter); a transporter's code or a code of nobody still stops F3. A
// customer registered from the window's own search is found at once by the open window.
TEST(FrameCliente, FornecedorEDestinatarioDaDevolucaoEClienteNovoDaBuscaValeNaHora)
{
    SaidaInstall inst;
    Emitente(inst);
    inst.linha("clientes", {{"tipo", "F"}, {"cdcli", 7}, {"nmcli", "DISTRIBUIDORA PAULISTA"}, {"cpf", "11.222.333/0001-81"},
                            {"uf", "SP"}});
    inst.linha("clientes", {{"tipo", "T"}, {"cdcli", 8}, {"nmcli", "TRANSPORTES RAPIDO"}, {"uf", "SP"}});
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 9}, {"nmcli", "CLIENTE BALCAO"}, {"cpf", "52998224725"}, {"uf", "SP"}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("15");
    const struct {
        const char* codigo;
        const char* mensagem;
    } casos[] = {
        {"", "Destinatário não informado!"},
        {"8", "O código 8 é de uma transportadora, não de um cliente ou fornecedor: a nota fiscal está sem destinatário!"},
        {"99", "O código 99 não é de um cliente ou fornecedor cadastrado: a nota fiscal está sem destinatário!"},
    };
    for (const auto& c : casos) {
        w.txtCdCli->setText(QString::fromUtf8(c.codigo));
        EXPECT_EQ(w.txtNmCli->text(), "") << c.codigo;
        dialogs.expectMsg(QString::fromUtf8(c.mensagem) + "\r\nInforme o código do cliente, ou escolha-o na busca de "
                                                          "clientes (F4 = Novo Cliente cadastra um novo), antes de "
                                                          "salvar a nota fiscal.");
        w.Command2->click();
        dialogs.verify();
        EXPECT_TRUE(w.txtCdCli->hasFocus() || !w.isVisible()) << c.codigo;
        EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_dados").toInt(), 0) << c.codigo;
    }

    // The supplier's code, typed: its register fills the recipient, and F3 saves the invoice.
    w.txtCdCli->setText("7");
    EXPECT_EQ(w.txtNmCli->text(), "DISTRIBUIDORA PAULISTA");
    EXPECT_EQ(w.txtcpfcli->text(), "11.222.333/0001-81");
    w.Command2->click();
    dialogs.verify();
    EXPECT_EQ(inst.banco()->Scalar("select cdcli || ' ' || nmcli from nf_dados where nfnr = '15'").toString(),
              "7 DISTRIBUIDORA PAULISTA");

    // The search lists the supplier beside the customer, by name; chosen, it is the recipient.
    QStringList listados;
    dialogs.onModal<frmbuscacli>([&](frmbuscacli& busca) {
        for (int r = 0; r < busca.DBGrid1->rowCount(); ++r)
            listados << busca.DBGrid1->item(r, 0)->text();
        Var.RetornoBusca = "7";
        return 0;
    });
    w.txtCdCli->setText("9");
    EXPECT_EQ(w.txtNmCli->text(), "CLIENTE BALCAO");
    w.cmdBuscaCli_Click();
    EXPECT_EQ(listados, QStringList({"CLIENTE BALCAO", "DISTRIBUIDORA PAULISTA"}));
    EXPECT_EQ(w.txtCdCli->text(), "7");
    EXPECT_EQ(w.txtNmCli->text(), "DISTRIBUIDORA PAULISTA");

    // "F4 = Novo Cliente" in the search registers a customer, which is chosen.
    dialogs.onModal<frmbuscacli>([&](frmbuscacli&) {
        inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 12}, {"nmcli", "COMERCIAL NOVA"},
                                {"cpf", "11.444.777/0001-61"}, {"uf", "SP"}, {"cidade", "SAO PAULO"}});
        Var.RetornoBusca = "12";
        return 0;
    });
    w.cmdBuscaCli_Click();
    EXPECT_EQ(w.txtCdCli->text(), "12");
    EXPECT_EQ(w.txtNmCli->text(), "COMERCIAL NOVA");
    EXPECT_EQ(w.txtufcli->text(), "SP");
    EXPECT_EQ(w.txtcpfcli->text(), "11.444.777/0001-61");
    w.Command2->click();
    dialogs.verify();
    EXPECT_EQ(inst.banco()->Scalar("select cdcli || ' ' || nmcli from nf_dados where nfnr = '15'").toString(),
              "12 COMERCIAL NOVA");
}
