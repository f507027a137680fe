// The correction letter: its request against the schema, the checks of the clerk's entries,
// the window's loading, sequence and length rules, the transmission against the stand-in
// monitor (answer, error report, no answer), and the print and mail of a letter.
#include "eventos_apoio.h"

#include "invoice/chave_acesso.h"
#include "nfe/cartacorrecao.h"
#include "nfe/entregas_nfe.h"
#include "nfe/evento_xml.h"
#include "nfe/frmcartacorr.h"
#include "nfe/registro_emissao.h"
#include "output/frmenviaemail.h"
#include "output/frmenviaemailacbr.h"
#include "output/monitor_acbr.h"
#include "registers/gradeproduto.h"
#include "standin_comandos.h"
#include "support/resposta_assentada.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QApplication>
#include <QGroupBox>

namespace eventos {

namespace {

const QString kTexto = QStringLiteral("ONDE SE LE PESO BRUTO 10 KG LEIA-SE 12 KG");

nfe::cce::Pedido pedido(int nSeq, const QString& texto = kTexto)
{
    nfe::cce::Pedido p;
    p.chave = kChave;
    p.nSeq = nSeq;
    p.cOrgao = "35";
    p.cnpj = kCnpj;
    p.tpAmb = "2";
    p.horarioVerao = "0";
    p.data = QDate(2024, 5, 6);
    p.hora = "10:00:00";
    p.texto = texto;
    return p;
}

// The window opened on invoice 1/123 with the letter text typed.
struct Janela {
    explicit Janela(Ambiente& a) : amb(a)
    {
        w.Load();
        w.txtSerie->setText("1");
        w.txtNF->setText("123");
        w.txtNF_LostFocus();
    }
    void escreve(const QString& texto)
    {
        w.txtexto->setPlainText(texto);
        w.txtexto_LostFocus();
    }
    Ambiente& amb;
    frmcartacorr w;
};

}  // namespace

TEST(EventosCce, RequestLinesNamesAndSchema)
{
    Ambiente a;
    const auto linhas = nfe::cce::LinhasPedido(pedido(7, "PESO <BRUTO> & LIQUIDO CORRIGIDOS"));
    ASSERT_EQ(linhas.size(), 21);
    EXPECT_EQ(linhas[4], "<infEvento Id=\"ID110110" + kChave + "07\">");
    EXPECT_EQ(linhas[9], "<dhEvento>2024-05-06T10:00:00-03:00</dhEvento>");
    EXPECT_EQ(linhas[11], "<nSeqEvento>7</nSeqEvento>");
    EXPECT_EQ(linhas[15], "<xCorrecao>PESO &lt;BRUTO&gt; &amp; LIQUIDO CORRIGIDOS</xCorrecao>");
    EXPECT_EQ(nfe::cce::ArquivoPedido(kChave, 7), a.pastas.envio + kChave + "-07-env-cce.xml");
    EXPECT_EQ(nfe::cce::NomeResposta(kChave, 7), kChave + "-07-ret-env-cce.xml");
    EXPECT_EQ(nfe::cce::TextoCondicoesUso().right(19), "emissao ou de saida");

    // Both ends of the sequence range, with both time-zone suffixes.
    auto p20 = pedido(20);
    p20.horarioVerao = "1";
    const QString c1 = a.inst.root() + "c1.xml", c20 = a.inst.root() + "c20.xml";
    ASSERT_TRUE(nfe::GravaEvento(c1, linhas));
    ASSERT_TRUE(nfe::GravaEvento(c20, nfe::cce::LinhasPedido(p20)));
    EXPECT_TRUE(le(c20).contains("T10:00:00-02:00</dhEvento>"));
    EXPECT_TRUE(xsdcheck::Valida({c1, c20}));
}

TEST(EventosCce, EntriesThatCannotGoIntoARequest)
{
    const QString incompletos = "Erro! Dados Incompletos!";
    const QString faixa = "Erro! O número do evento deve estar entre 1 e 20!";
    const QString tamanho = "Erro! O texto de correção deve ter entre 15 e 1000 caracteres!";
    struct Caso {
        nfe::cce::Entradas e;
        QString mensagem;  // "" = accepted
    } casos[] = {
        {{"1", "06/05/2024", "10:00:00", kTexto}, ""},
        {{"20", "06/05/2024", "23:59:59", QString(1000, u'A')}, ""},
        {{"ABC", "06/05/2024", "10:00:00", kTexto}, incompletos},
        {{"1", "", "10:00:00", kTexto}, incompletos},
        {{"1", "06/05/2024", " ", kTexto}, incompletos},
        // Date and time as the boxes read them: the short forms are taken, what is none is named.
        {{"1", "31/02/2024", "10:00:00", kTexto}, "Erro! Data inválida!\r\nData: 31/02/2024"},
        {{"1", "32052024", "10:00:00", kTexto}, "Erro! Data inválida!\r\nData: 32052024"},
        {{"1", "06/05/2024", "10:00", kTexto}, ""},
        {{"1", "060524", "830", kTexto}, ""},
        {{"1", "06/05/24", "0:00:00", kTexto}, ""},
        {{"1", "06/05/2024", "25:00", kTexto}, "Erro! Hora inválida!\r\nHora: 25:00"},
        {{"1", "06/05/2024", "12:60", kTexto}, "Erro! Hora inválida!\r\nHora: 12:60"},
        {{"1", "06/05/2024", "10h", kTexto}, "Erro! Hora inválida!\r\nHora: 10h"},
        {{"0", "06/05/2024", "10:00:00", kTexto}, faixa},
        {{"21", "06/05/2024", "10:00:00", kTexto}, faixa},
        {{"100", "06/05/2024", "10:00:00", kTexto}, faixa},
        {{"1,5", "06/05/2024", "10:00:00", kTexto}, faixa},
        {{"1", "06/05/2024", "10:00:00", QString(14, u'A')}, tamanho},
        {{"1", "06/05/2024", "10:00:00", QString(1001, u'A')}, tamanho},
    };
    for (const auto& c : casos) {
        const auto f = nfe::cce::ConfereEntradas(c.e);
        EXPECT_EQ(f ? f->mensagem : QString(), c.mensagem) << c.e.nrev.toStdString() << " " << c.e.dtev.toStdString();
    }
    // Accents go, blanks at the ends go, a line break becomes what the shared routine makes of it.
    EXPECT_EQ(nfe::cce::NormalizaTexto("  CORREÇÃO\r\nDO PESO  "), "CORRECAO ;DO PESO");
}

TEST(EventosCce, LoadingProposesTheNextNumberAndTheLengthRuleGuardsTheButton)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota();
    {
        Janela j(a);  // creates CartaCorr on load
        EXPECT_TRUE(j.w.txtexto->isEnabled());
        EXPECT_EQ(j.w.txtnrev->text(), "1");
        EXPECT_EQ(j.w.txtdtev->text(), "06/05/2024");
        EXPECT_EQ(j.w.txthrev->text(), "10:00:00");
        j.w.txtexto->setPlainText(QString(15, u'A'));
        EXPECT_FALSE(j.w.Command1->isEnabled());
        j.w.txtexto->setPlainText(QString(16, u'A'));
        EXPECT_TRUE(j.w.Command1->isEnabled());
        j.w.txtexto->setPlainText("  " + QString(14, u'A'));
        EXPECT_TRUE(j.w.Command1->isEnabled());  // blanks count until the box is left
        j.w.txtexto_LostFocus();
        EXPECT_FALSE(j.w.Command1->isEnabled());
    }
    for (int n : {1, 2, 5})
        a.inst.banco()->Execute("insert into CartaCorr (Serie, Nf, NrEv, DtEv, HrEv, texto) values ('1', '123', ?, "
                                "'2024-05-06', '09:00:00', 'X')", {n});
    a.inst.banco()->Execute("insert into CartaCorr (Serie, Nf, NrEv, DtEv, HrEv, texto) values ('1', '777', 3, "
                            "'2024-05-06', '09:00:00', 'SEM NOTA')");
    Janela j(a);
    EXPECT_EQ(j.w.txtnrev->text(), "6");
    EXPECT_EQ(j.w.DBGrid2->rowCount(), 3);

    // A number with a leading zero is another number; letters without their invoice are listed
    // but no new letter can be written.
    j.w.txtnrev->clear();
    j.w.txtNF->setText("0123");
    j.w.txtNF_LostFocus();
    EXPECT_FALSE(j.w.txtexto->isEnabled());
    EXPECT_EQ(j.w.DBGrid2->rowCount(), 0);
    j.w.txtNF->setText("777");
    j.w.txtNF_LostFocus();
    EXPECT_FALSE(j.w.txtexto->isEnabled());
    EXPECT_EQ(j.w.DBGrid2->rowCount(), 1);
    EXPECT_TRUE(j.w.txtnrev->text().isEmpty());
}

TEST(EventosCce, TypedLettersBecomeCapitalsAndEnterBreaksTheLineAndMovesOn)
{
    Ambiente a;
    a.gravaNota();
    Janela j(a);
    j.w.show();
    QApplication::setActiveWindow(&j.w);
    j.w.txtexto->setFocus();
    SendKeysToFocus("peso~");
    EXPECT_EQ(j.w.txtexto->toPlainText(), "PESO ;");  // CR and LF as the shared routine makes them
    EXPECT_FALSE(j.w.txtexto->hasFocus());
    j.w.hide();
}

TEST(EventosCce, SendingRecordsTheLetterWritesTheRequestAndListsTheAnswer)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota();
    // This letter's stale answers go; a cancellation answer of the same invoice, which another
    // window may be waiting for, and another invoice's stay.
    for (const QString& nome : {kChave + "-01-ret-env-cce.xml", kChave + "-01-ret-env-cce.err",
                                kChave + "-ret-env-canc.txt", kChave + "-02-ret-env-cce.err",
                                kOutraChave + "-ret-env-canc.txt"}) {
        ASSERT_TRUE(text::WriteAllLines(a.pastas.retorno + nome, {"velho"}));
        ASSERT_TRUE(assentada::Assenta(a.pastas.retorno + nome));
    }
    std::vector<QByteArray> pedidos;
    a.monitor->Registra("-env-cce.xml", [&](standin::StandInUniNfe& s, const standin::Pedido& p) {
        pedidos.push_back(p.conteudo);
        // Written in place: half of it first, the rest a moment later.
        const QByteArray inteiro = "<?xml version=\"1.0\"?>\r\n<retEnvEvento><cStat>128</cStat><xMotivo>Lote</xMotivo>"
                                   "<retEvento><infEvento><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
                                   "</infEvento></retEvento></retEnvEvento>\r\n";
        s.GravaAosPoucos(s.Retorno(p.id + "-ret-env-cce.xml"), inteiro, 60);
    });
    Janela j(a);
    j.escreve(QString::fromUtf8("  onde se lê peso 10 kg leia-se 12 kg  "));
    d.expectMsg("Confirma a emissão da carta de correção?", dlg::vbYes);
    j.w.Command1_Click();

    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_TRUE(pedidos[0].contains("<xCorrecao>onde se le peso 10 kg leia-se 12 kg</xCorrecao>"));
    // The stale answer and report, of no request on record, go with their texts shown once as an
    // earlier one's: an answer that never parses is not left waiting to be read whole.
    EXPECT_EQ(itens(j.w.List1),
              (QStringList{"Aguarde.......Transmitindo.......",
                           "Resposta de um envio anterior desta chave (" + kChave +
                               "-01-ret-env-cce.xml): não é o retorno deste envio:",
                           "    velho",
                           "Resposta de um envio anterior desta chave (" + kChave +
                               "-01-ret-env-cce.err): não é o retorno deste envio:",
                           "    velho", "Retorno Obtido Com Sucesso....",
                           "135</cStat><xMotivo>Evento registrado</xMotivo></infEvento></retEvento></retEnvEvento>",
                           "Termino da transmissão"}));
    EXPECT_TRUE(j.w.Frame1->isVisibleTo(&j.w));
    EXPECT_TRUE(j.w.Command2->isEnabled());
    EXPECT_TRUE(j.w.Command5->isEnabled());
    EXPECT_FALSE(j.w.Command1->isEnabled());
    EXPECT_FALSE(fs::FileExists(a.pastas.retorno + kChave + "-01-ret-env-cce.err"));
    for (const QString& nome : {kChave + "-ret-env-canc.txt", kChave + "-02-ret-env-cce.err",
                                kOutraChave + "-ret-env-canc.txt"})
        EXPECT_TRUE(fs::FileExists(a.pastas.retorno + nome)) << nome.toStdString();
    EXPECT_EQ(Var.CaminhoArquivo, a.pastas.envio + kChave + "-01-env-cce.xml");
    auto b = a.inst.banco();
    EXPECT_EQ(b->Scalar("select count(*) from CartaCorr where serie = '1' and nf = '123'").toInt(), 1);
    EXPECT_EQ(b->Scalar("select texto from CartaCorr where nrev = 1").toString(), "onde se le peso 10 kg leia-se 12 kg");
    EXPECT_EQ(b->Scalar("select dtev from CartaCorr where nrev = 1").toString(), "2024-05-06");
    EXPECT_EQ(j.w.DBGrid2->rowCount(), 1);

    // A registered letter chosen from the list is not sent again under its number: the
    // authority takes a sequence once, and its row stays as registered.
    j.w.Command7_Click();
    EXPECT_FALSE(j.w.Frame1->isVisibleTo(&j.w));
    EXPECT_EQ(j.w.txtnrev->text(), "2");
    j.w.DBGrid2->setCurrentCell(0, 0);
    j.w.DBGrid2_RowColChange();
    EXPECT_EQ(j.w.txtnrev->text(), "1");
    EXPECT_EQ(j.w.txtdtev->text(), "06/05/2024");
    EXPECT_TRUE(j.w.Command3->isEnabled() && j.w.Command4->isEnabled() && j.w.Command1->isEnabled());
    j.escreve("ONDE SE LE PESO 10 KG LEIA-SE 13 KG");
    d.expectMsg(QString::fromUtf8("Erro! A carta de correção nº 1 desta NF já foi registrada! Emita uma nova carta."));
    j.w.Command1_Click();
    EXPECT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(b->Scalar("select count(*) from CartaCorr").toInt(), 1);
    EXPECT_EQ(b->Scalar("select texto from CartaCorr").toString(), "onde se le peso 10 kg leia-se 12 kg");
    // The unique index backs the rule, whoever writes.
    EXPECT_FALSE(nfe::cce::GravaCarta(*b, "1", "123", 1, QDate(2024, 5, 9), "15:30:00", "OUTRA"));
    EXPECT_THROW(b->Execute("insert into CartaCorr (Serie, Nf, NrEv, texto) values ('1', '123', 1, 'x')"), db::DbError);
}

TEST(EventosCce, OnlyLettersTheAuthorityRegistersAreRecorded)
{
    struct Caso {
        const char* cStat;
        bool gravada;
    } casos[] = {{"135", true}, {"136", true}, {"573", false}, {"594", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cStat);
        Ambiente a;
        DialogScript d;
        a.gravaNota();
        a.respostas->cce.cStat = QString::fromLatin1(c.cStat);
        a.respostas->cce.xMotivo = QStringLiteral("Motivo ") + c.cStat;
        Janela j(a);
        j.escreve(kTexto);
        d.expectMsg("Confirma", dlg::vbYes);
        // A duplicate: the authority holds an earlier text, which the status query would record.
        if (QByteArray(c.cStat) == "573")
            d.expectMsg("A SEFAZ já tem a carta de correção nº 1 desta NF registrada (retorno 573)", dlg::vbNo);
        j.w.Command1_Click();
        const QStringList l = itens(j.w.List1);
        ASSERT_GE(l.size(), 3);
        EXPECT_EQ(l.at(1), c.gravada ? QString::fromUtf8("Retorno Obtido Com Sucesso....")
                                     : QString::fromUtf8("Erro! Carta de Correção Não Homologada"));
        EXPECT_TRUE(l.join("|").contains(QStringLiteral("Motivo ") + c.cStat));
        EXPECT_EQ(a.inst.banco()->Scalar("select count(*) from CartaCorr").toInt(), c.gravada ? 1 : 0);
        EXPECT_EQ(j.w.DBGrid2->rowCount(), c.gravada ? 1 : 0);
    }
}

// The clerk gives the wait up while the monitor is not running: the request stays in its folder.
// Until the authority answers its number stays taken; once the monitor files the registered
// letter, the window records it the next time it shows the invoice.
TEST(EventosCce, LetterRegisteredAfterTheWaitWasGivenUpIsRecordedAndItsNumberNotUsedAgain)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota();
    a.monitor->Para();
    Janela j(a);
    j.escreve(kTexto);
    d.expectMsg("Confirma", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbYes);
    j.w.Command1_Click();
    const QString pedido1 = a.pastas.envio + kChave + "-01-env-cce.xml";
    ASSERT_TRUE(fs::FileExists(pedido1));

    j.w.txtNF_LostFocus();
    EXPECT_EQ(j.w.txtnrev->text(), "2");
    j.w.txtnrev->setText("1");
    j.escreve(kTexto);
    d.expectMsg(QString::fromUtf8("Erro! A carta de correção nº 1 desta NF ainda aguarda o retorno da SEFAZ!"));
    j.w.Command1_Click();
    EXPECT_TRUE(fs::FileExists(pedido1));

    a.monitor->Inicia();
    const QString resposta = a.pastas.retorno + kChave + "-01-ret-env-cce.xml";
    QDeadlineTimer limite(20000);
    while (!fs::FileExists(resposta) && !limite.hasExpired())
        QCoreApplication::processEvents();
    ASSERT_TRUE(fs::FileExists(resposta));
    Janela reaberta(a);
    EXPECT_EQ(reaberta.w.txtnrev->text(), "2");
    EXPECT_EQ(reaberta.w.DBGrid2->rowCount(), 1);
    auto b = a.inst.banco();
    EXPECT_EQ(b->Scalar("select texto from CartaCorr where serie = '1' and nf = '123' and nrev = 1").toString(), kTexto);
    EXPECT_EQ(b->Scalar("select dtev from CartaCorr where nrev = 1").toString(), "2024-05-06");
    EXPECT_EQ(b->Scalar("select hrev from CartaCorr where nrev = 1").toString(), "10:00:00");
    // Shown again, nothing is recorded twice; the registered answer is still there.
    reaberta.w.txtNF_LostFocus();
    EXPECT_EQ(b->Scalar("select count(*) from CartaCorr").toInt(), 1);
    EXPECT_TRUE(fs::FileExists(resposta));
}

// A letter the monitor filed as registered while no window waited for it is recorded when its
// invoice is shown, whether the key's CNPJ is all digits or has letters.
TEST(EventosCce, LetterFiledAsRegisteredIsRecordedWhenItsInvoiceIsShown)
{
    saida::DadosChave d;
    d.cUF = "35";
    d.data = QDate(2024, 5, 6);
    d.cnpj = "12ABC34501DE35";
    d.modelo = "55";
    d.serie = "1";
    d.numero = "123";
    const auto comLetras = saida::MontaChaveAcesso(d);
    ASSERT_TRUE(comLetras.has_value());
    for (const QString& chave : {kChave, *comLetras}) {
        SCOPED_TRACE(chave.toStdString());
        Ambiente a;
        DialogScript dialogs;
        // The company issues under the key's CNPJ.
        a.inst.banco()->Execute("update empresa set cpf = ?", {chave.mid(6, 14)});
        a.gravaNota("123", chave);
        const QString arquivo = a.pastas.autorizados + "052024/" + chave + "_01-procEventoNfe.xml";
        ASSERT_TRUE(fs::CreateFolder(a.pastas.autorizados + "052024", true));
        ASSERT_TRUE(text::WriteFileAtomic(
            arquivo, ("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
                      "<infEvento><chNFe>" + chave + "</chNFe><dhEvento>2024-05-06T10:00:00-03:00</dhEvento>"
                      "<tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versao=\"1.00\"><xCorrecao>" +
                      kTexto + "</xCorrecao></detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento>"
                      "<cStat>135</cStat></infEvento></retEvento></procEventoNFe>")
                         .toUtf8()));
        Janela j(a);
        EXPECT_EQ(j.w.DBGrid2->rowCount(), 1);
        EXPECT_EQ(j.w.txtnrev->text(), "2");
        EXPECT_EQ(a.inst.banco()->Scalar("select texto from CartaCorr where serie = '1' and nf = '123' and nrev = 1").toString(),
                  kTexto);
    }
}

// Letters 1 and 2 both sent and waiting: the number offered next is 3, and sending it is not
// refused as waiting. The invoice is saved as its window leaves it and authorised by the
// follow-up's routine.
TEST(EventosCce, WithTwoLettersWaitingTheThirdIsOfferedAndSent)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota("123", kChave, "S", "S");
    a.monitor->Para();
    Janela j(a);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(j.w.txtnrev->text(), QString::number(n));
        j.escreve(kTexto);
        d.expectMsg("Confirma", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbYes);
        j.w.Command1_Click();
        EXPECT_TRUE(fs::FileExists(a.pastas.envio + kChave + "-0" + QString::number(n) + "-env-cce.xml"));
        j.w.txtNF_LostFocus();
    }
    EXPECT_EQ(j.w.txtnrev->text(), "4");
    d.verify();
}

// An error report of any size: the list shows a bounded part of it, saying it was cut.
TEST(EventosCce, AHugeErrorReportIsShownInPart)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota();
    QStringList linhas{"Rejeicao: Falha no Schema XML"};
    for (int i = 0; i < 60; ++i)
        linhas << QStringLiteral("Linha %1 ").arg(i + 1) + QString(300, u'x');
    a.respostas->cce.erro = true;
    a.respostas->cce.textoErro = linhas.join(QStringLiteral("\r\n"));
    Janela j(a);
    j.escreve(kTexto);
    d.expectMsg("Confirma", dlg::vbYes);
    j.w.Command1_Click();
    const QStringList l = itens(j.w.List1);
    EXPECT_EQ(l.filter(QRegularExpression("^Linha ")).size(), nfe::estado::kLinhasMostradas - 1);
    EXPECT_EQ(l.filter("[... resposta cortada na tela (").size(), 1);
    for (const QString& linha : l)
        EXPECT_LE(linha.size(), nfe::estado::kCaracteresMostrados + 60);
    EXPECT_EQ(l.last(), QString::fromUtf8("Termino da transmissão"));
}

TEST(EventosCce, ErrorReportNoAnswerAndRefusals)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota();
    a.respostas->cce.erro = true;
    Janela j(a);
    j.escreve(kTexto);
    d.expectMsg("Confirma", dlg::vbYes);
    j.w.Command1_Click();
    EXPECT_EQ(itens(j.w.List1), (QStringList{"Aguarde.......Transmitindo.......", "Erro! Carta de Correção Não Homologada",
                                             "Rejeicao: Falha no Schema XML;Arquivo nao assinado", "Termino da transmissão"}));

    // No answer: the question comes when the minute turns; No waits on, Yes gives up.
    a.respostas->cce.responde = false;
    j.w.Command7_Click();
    j.escreve(kTexto);
    d.expectMsg("Confirma", dlg::vbYes)
        .expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbNo)
        .expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbYes);
    j.w.Command1_Click();
    // The first request's report, read by its wait and left, goes at this hand-over with its text
    // shown once, labelled as an earlier request's.
    EXPECT_EQ(itens(j.w.List1).mid(1),
              (QStringList{"Resposta de um envio anterior desta chave (" + kChave +
                               "-01-ret-env-cce.err): não é o retorno deste envio:",
                           "    Rejeicao: Falha no Schema XML;Arquivo nao assinado", "Processo Abortado Pelo Usuário",
                           "Termino", "Termino da transmissão"}));
    EXPECT_EQ(a.inst.banco()->Scalar("select count(*) from CartaCorr").toInt(), 0);  // nothing registered

    // Refusals write nothing.
    j.w.Command7_Click();
    j.escreve(kTexto);
    j.w.txtnrev->setText("21");
    d.expectMsg("Erro! O número do evento deve estar entre 1 e 20!");
    j.w.Command1_Click();
    d.expectMsg("Confirma", dlg::vbNo);
    j.w.txtnrev->setText("3");
    j.w.Command1_Click();
    a.inst.banco()->Execute("delete from nf_dados");
    d.expectMsg("Erro! NF inexistente!");
    j.w.Command1_Click();
    EXPECT_EQ(a.inst.banco()->Scalar("select count(*) from CartaCorr").toInt(), 0);
    EXPECT_EQ(d.messages().back().buttons, dlg::vbCritical);
}

TEST(EventosCce, PrintFindsTheArchiveInEitherMonthAndFilesThePdfUnderTheLettersMonth)
{
    Ambiente a;
    DialogScript d;
    proc::Recorder r;
    a.gravaNota(QStringLiteral("123"), kChave, "S", "S", "2024-04-30");  // an April invoice corrected in May
    nfe::cce::CriaTabelaCartaCorr(*a.inst.banco());
    a.inst.banco()->Execute("insert into CartaCorr (Serie, Nf, NrEv, DtEv, HrEv, texto) values ('1', '123', 1, "
                            "'2024-05-06', '10:00:00', ?)", {kTexto});
    ASSERT_TRUE(fs::CreateFolder(a.pastas.autorizados + "042024/", true));
    ASSERT_TRUE(text::WriteFileAtomic(a.pastas.autorizados + "042024/" + kChave + "_01-procEventoNfe.xml", "<x/>"));
    Janela j(a);

    // Without the command-file monitor: the message, nothing opened.
    j.w.DBGrid2->setCurrentCell(0, 0);
    j.w.DBGrid2_RowColChange();
    d.expectMsg("Erro! Componente gerador do PDF não encontrado!");
    j.w.Command3_Click();
    EXPECT_TRUE(r.calls().empty());

    ASSERT_TRUE(fs::CreateFolder(acbr::Pasta(), true));
    ASSERT_TRUE(fs::CreateFolder(acbr::PastaPdf(), true));
    ASSERT_TRUE(text::WriteFileAtomic(acbr::PastaPdf() + "110110" + kChave + "01-procEventoNfe.PDF",
                                      "%PDF-1.4\n%%EOF\n"));
    j.w.DBGrid2->setCurrentCell(0, 0);
    j.w.DBGrid2_RowColChange();
    j.w.Command3_Click();
    const QString pdf = a.pastas.autorizados + "052024/" + kChave + "_01-procEventoNfe.pdf";
    EXPECT_TRUE(fs::FileExists(pdf));  // May's folder made for it
    const auto comando = text::FirstLine(acbr::Entrada());
    ASSERT_TRUE(comando.has_value());
    EXPECT_EQ(*comando, "NFe.ImprimirEventoPDF(" + a.pastas.autorizados + "042024/" + kChave +
                            "_01-procEventoNfe.xml," + a.pastas.autorizados + "042024/" + kChave + "-ProcNfe.xml)");
    ASSERT_EQ(r.calls().size(), 1u);
    EXPECT_EQ(r.calls()[0].program, pdf);
    EXPECT_TRUE(j.w.txtnrev->text() == "2");  // a new letter is started

    // The second print opens the PDF filed by the first, without a command.
    fs::DeleteFile(acbr::Entrada());
    j.w.DBGrid2->setCurrentCell(0, 0);
    j.w.DBGrid2_RowColChange();
    j.w.Command3_Click();
    EXPECT_FALSE(fs::FileExists(acbr::Entrada()));
    ASSERT_EQ(r.calls().size(), 2u);
    EXPECT_EQ(r.calls()[1].program, pdf);

    // SMTP mail: the letter's own archive and its PDF.
    Var.TipoEnvioEmail = "0";
    a.inst.escreveDados("email.ini", {"loja@empresa.com.br", "", "127.0.0.1", "2525", "loja"});
    QStringList anexos;
    d.onModal<frmenviaemail>([&](frmenviaemail& w) {
        anexos = itens(w.List1);
        return 0;
    });
    j.w.DBGrid2->setCurrentCell(0, 0);
    j.w.DBGrid2_RowColChange();
    j.w.Command4_Click();
    EXPECT_EQ(anexos, (QStringList{a.pastas.autorizados + "042024/" + kChave + "_01-procEventoNfe.xml", pdf}));

    // Through the command-file monitor: staged copies, made once the clerk sends, and the tag.
    Var.TipoEnvioEmail = "2";
    StandInComandos comandos(acbr::Pasta(), acbr::PastaPdf());
    comandos.start(0);  // on every pass of the loop, as the fast countdown ticks
    QStringList acbrAnexos;
    d.onModal<frmEnviaEmailACBR>([&](frmEnviaEmailACBR& w) {
        acbrAnexos = itens(w.List1);
        EXPECT_EQ(w.TipoEmail, "CCE_123");
        EXPECT_FALSE(fs::FileExists(nfe::cce::CopiaEmailPdf("123")));
        w.txtwDest->setText("cliente@x.com.br");
        w.Command2_Click();
        return 0;
    });
    ASSERT_TRUE(fs::CopyFile(a.pastas.autorizados + "042024/" + kChave + "_01-procEventoNfe.xml",
                             a.pastas.autorizados + "052024/" + kChave + "_01-procEventoNfe.xml"));
    j.w.DBGrid2->setCurrentCell(0, 0);
    j.w.DBGrid2_RowColChange();
    j.w.Command4_Click();
    EXPECT_EQ(acbrAnexos, (QStringList{nfe::cce::CopiaEmailXml("123"), nfe::cce::CopiaEmailPdf("123")}));
    EXPECT_EQ(le(nfe::cce::CopiaEmailPdf("123")), "%PDF-1.4\n%%EOF\n");
    ASSERT_EQ(comandos.emails().size(), 1u);
    EXPECT_EQ(comandos.emails()[0].anexos, (QStringList{nfe::cce::CopiaEmailXml("123"), nfe::cce::CopiaEmailPdf("123")}));
    EXPECT_EQ(Var.DocValido.toString(), "CCE_123");
}

}  // namespace eventos

namespace eventos {

// Letter 1 sent, taken by the monitor and not answered, the wait given up: the window shown again
// offers letter 2, and letter 1 typed again is refused, not handed over a second time (the
// authority would refuse it as a duplicate, 573).
TEST(EventosCce, ALetterTakenByTheMonitorAndNotAnsweredIsNotSentAgain)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota();
    a.respostas->cce.responde = false;
    Janela j(a);
    j.escreve(kTexto);
    d.expectMsg("Confirma", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbYes);
    j.w.Command1_Click();
    EXPECT_FALSE(fs::FileExists(a.pastas.envio + kChave + "-01-env-cce.xml"));  // taken by the monitor
    Janela reaberta(a);
    EXPECT_EQ(reaberta.w.txtnrev->text(), "2");
    reaberta.w.txtnrev->setText("1");
    reaberta.escreve(kTexto);
    d.expectMsg(QString::fromUtf8("Erro! A carta de correção nº 1 desta NF ainda aguarda o retorno da SEFAZ!"));
    reaberta.w.Command1_Click();
    a.monitor->Processa();
    EXPECT_EQ(a.monitor->atendidos().count("envio/" + kChave + "-01-env-cce.xml"), 1);
    d.verify();
}

}  // namespace eventos
