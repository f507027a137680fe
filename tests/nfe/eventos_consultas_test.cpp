// The status query by key, the service status query and the number voiding, each against the
// stand-in monitor: requests against their schemas, answers, error answers and no answer.
#include "eventos_apoio.h"

#include "invoice/frmsaida.h"
#include "nfe/consulta_servico.h"
#include "nfe/entregas_nfe.h"
#include "nfe/consulta_situacao.h"
#include "nfe/frmconsitnfe.h"
#include "nfe/frminutilizanfe.h"
#include "nfe/frmverificaservico.h"
#include "nfe/inutilizacao.h"
#include "registers/gradeproduto.h"
#include "shell/estacao.h"
#include "shell/usuarios.h"
#include "support/inicio_programa.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

namespace eventos {

TEST(EventosConsulta, QueryByKeyListsTheAnswerAndRemovesStaleFiles)
{
    Ambiente a;
    DialogScript d;
    ASSERT_TRUE(text::WriteAllLines(a.pastas.retorno + kChave + "-sit.txt", {"velho"}));
    a.respostas->situacao.responde = false;  // the request is kept to be checked
    frmconsitnfe w;
    w.Load();
    w.txtchave->setText(kChave);
    w.List1->addItems({"### ATENÇÃO ###", "CLIQUE NO BOTÃO CONSULTAR NFe"});
    d.expectMsg("Tempo Esgotado!\rConsulta não concluída.", dlg::vbNo);
    w.Command1_Click();
    EXPECT_EQ(itens(w.List1), (QStringList{"Aguarde......", "Abortado pelo usuário", "", "Termino da Consulta."}));
    EXPECT_FALSE(fs::FileExists(a.pastas.retorno + kChave + "-sit.txt"));
    EXPECT_FALSE(w.pBar->isVisibleTo(&w));

    // The request the monitor took, against the schema.
    const QString copia = a.inst.root() + "sit.xml";
    ASSERT_TRUE(text::WriteAllLines(copia, nfe::consulta::LinhasPedido(kChave, "2")));
    EXPECT_TRUE(xsdcheck::Valida({copia}));

    a.respostas->situacao.responde = true;
    w.Command1_Click();
    const QStringList l = itens(w.List1);
    ASSERT_GE(l.size(), 6);
    EXPECT_EQ(l[0], "cStat>100</cStat");
    EXPECT_EQ(l[1], "xMotivo>Autorizado o uso da NF-e</xMotivo");
    EXPECT_TRUE(l.contains("nProt>" + l.filter("nProt>").value(0).mid(6, 15) + "</nProt"));
    EXPECT_EQ(l.mid(l.size() - 2), (QStringList{"", "Termino da Consulta."}));
    EXPECT_FALSE(fs::FileExists(a.pastas.retorno + kChave + "-sit.xml"));

    // The error answer, piece by piece; empty pieces stay.
    a.respostas->situacao.erro = true;
    a.respostas->situacao.textoErro = "Erro;;Certificado vencido";
    w.Command1_Click();
    EXPECT_EQ(itens(w.List1), (QStringList{"Erro", "", "Certificado vencido", "", "Termino da Consulta."}));
    EXPECT_FALSE(fs::FileExists(a.pastas.retorno + kChave + "-sit.err"));
}

// An error answer of any size: the list shows a bounded part of it, piece by piece, saying it was
// cut, and the answer goes once read.
TEST(EventosConsulta, AHugeErrorAnswerIsShownInPart)
{
    Ambiente a;
    DialogScript d;
    frmconsitnfe w;
    w.Load();
    w.txtchave->setText(kChave);
    QStringList pecas{"Erro"};
    for (int i = 0; i < 60; ++i)
        pecas << QStringLiteral("Peca %1 ").arg(i + 1) + QString(300, u'x');
    a.respostas->situacao.erro = true;
    a.respostas->situacao.textoErro = pecas.join(u';');
    w.Command1_Click();
    const QStringList l = itens(w.List1);
    EXPECT_EQ(l.value(0), "Erro");
    EXPECT_EQ(l.filter(QRegularExpression("^Peca ")).size(), nfe::estado::kLinhasMostradas - 1);
    EXPECT_EQ(l.value(1), "Peca 1 " + QString(nfe::estado::kCaracteresMostrados - 7, u'x') + " [...]");
    EXPECT_TRUE(l.filter("[... resposta cortada na tela (").size() == 1) << l.join('|').left(300).toStdString();
    EXPECT_EQ(l.last(), "Termino da Consulta.");
    EXPECT_FALSE(fs::FileExists(a.pastas.retorno + kChave + "-sit.err"));
}

TEST(EventosConsulta, AKeyThatIsNotFortyFourDigitsNamesNoFile)
{
    Ambiente a;
    DialogScript d;
    frmconsitnfe w;
    w.Load();
    for (const QString& chave : {QString(), QStringLiteral("../../x"), kChave.left(43)}) {
        w.txtchave->setText(chave);
        d.expectMsg("Chave de acesso inválida!");
        w.Command1_Click();
    }
    EXPECT_TRUE(fs::ListFiles(a.pastas.envio).isEmpty());
    EXPECT_TRUE(w.List1->count() == 0);
}

TEST(EventosConsulta, ServiceStatusShowsTheCodeAndItsText)
{
    Ambiente a;
    DialogScript d;
    a.inst.banco()->Execute("insert into tabcodret (cdret, dserro) values ('107', 'Servico em Operacao')");
    a.inst.escreveDados("ambiente.ini", {"1 - Producao"});
    std::vector<QByteArray> pedidos;
    a.monitor->Registra("-ped-sta.txt", [&](standin::StandInUniNfe& s, const standin::Pedido& p) {
        pedidos.push_back(p.conteudo);
        s.Grava(s.Retorno(p.id + "-sta.txt"), "cabecalho\r\nS|107|Servico em Operacao\r\n");
    });
    frmverificaservico w;
    w.Load();
    w.Command1_Click();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0], "TpEmis|1\r\nTpAmb|1\r\nCuf|35\r\n");
    EXPECT_EQ(Var.Ambiente, "1");
    EXPECT_EQ(Var.CodMunicipio, "3550308");
    EXPECT_EQ(itens(w.List1), (QStringList{"Consultando o servidor......", "107 - Servico em Operacao", "Termino da consulta"}));

    // A second query in the same second does not read the first one's answer.
    a.monitor->Registra("-ped-sta.txt", [&](standin::StandInUniNfe& s, const standin::Pedido& p) {
        s.Grava(s.Retorno(p.id + "-ped-sta.err"), "S|999|Rejeitado\r\n");
    });
    a.relogio.SetFastTimers(false);  // the clock stands still until the answer
    a.relogio.Set(QDateTime(QDate(2024, 5, 6), QTime(11, 0, 0)));
    ASSERT_TRUE(text::WriteAllLines(a.pastas.retorno + "20240506T110000-sta.txt", {"S|107|Servico em Operacao"}));
    a.monitor->Inicia(0);
    w.Command1_Click();
    EXPECT_EQ(itens(w.List1).mid(3), (QStringList{"Consultando o servidor......", "Retorno desconhecido.", "Termino da consulta"}));
    EXPECT_EQ(nfe::servico::Codigo("ab"), "");
    // Queries of one second, here or on another workstation, have names of their own.
    const QDateTime instante(QDate(2024, 3, 7), QTime(9, 15, 0));
    const QString c1 = nfe::servico::Carimbo(instante);
    EXPECT_TRUE(c1.startsWith("20240307T091500_" + estacao::Processo() + "_")) << c1.toStdString();
    EXPECT_NE(nfe::servico::Carimbo(instante), c1);

    a.inst.banco();
    QFile::remove(a.inst.dados() + "ambiente.ini");
    d.expectMsg("ERRO NA CONSULTA!");
    w.Command1_Click();
    EXPECT_EQ(w.List1->count(), 6);
}

TEST(EventosInutilizacao, RequestIdentifierAndSchema)
{
    Ambiente a;
    nfe::inut::Pedido p;
    p.cUF = "35";
    p.cnpj = kCnpj;
    p.tpAmb = "2";
    p.hoje = QDate(2024, 5, 6);
    p.serie = *nfe::inut::Serie("001");
    p.numero = *nfe::inut::Numero("00045");
    EXPECT_EQ(nfe::inut::Identificador(p), "3524" + kCnpj + "55001000000045000000045");
    const QStringList l = nfe::inut::LinhasPedido(p);
    EXPECT_EQ(l[9], "<serie>1</serie>");
    EXPECT_EQ(l[10], "<nNFIni>45</nNFIni>");
    EXPECT_EQ(l[11], "<nNFFin>45</nNFFin>");
    const QString copia = a.inst.root() + "inu.xml";
    ASSERT_TRUE(text::WriteAllLines(copia, l));
    EXPECT_TRUE(xsdcheck::Valida({copia}));
    EXPECT_EQ(*nfe::inut::Serie("0"), "0");
    EXPECT_FALSE(nfe::inut::Serie("1/2").has_value());
    EXPECT_FALSE(nfe::inut::Numero("0").has_value());
    EXPECT_FALSE(nfe::inut::Numero("").has_value());
}

TEST(EventosInutilizacao, RequestAnswerAndConfirmationOfWhatWasRequested)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota("45", kChave, "N", "N", "2024-05-02");
    a.recusaEnvio();
    frminutilizanfe w;
    w.Load();
    d.expectMsg("Erro! XML de confirmação de Inutilização não encontrado!");
    w.Command2_Click();  // before any request

    a.respostas->inutilizacao.erro = true;
    w.txtSerie->setText("001");
    w.txtnfi->setText("45");
    w.Command1_Click();
    EXPECT_EQ(itens(w.List1), (QStringList{"Gerando XML", "Enviando XML", "Erro! Confira os dados digitados e tente novamente...."}));
    EXPECT_TRUE(w.Command1->isEnabled());

    // The first request's report, which its wait read as its answer and left, goes at the next
    // request's hand-over: its text is shown once, labelled as an earlier request's.
    a.respostas->inutilizacao.erro = false;
    w.Command1_Click();
    const QStringList l = itens(w.List1);
    ASSERT_EQ(l.size(), 8);
    EXPECT_EQ(l.mid(2, 2), (QStringList{"Resposta de um envio anterior desta chave (3524" + kCnpj +
                                            "55001000000045000000045-inu.err): não é o retorno deste envio:",
                                        "    Rejeicao: Falha no Schema XML;Arquivo nao assinado"}));
    EXPECT_EQ(l.mid(4, 2), (QStringList{"102", "Inutilizacao de numero homologado"}));
    EXPECT_FALSE(w.Command1->isEnabled());

    // The boxes changed after the request: the requested number is what gets recorded.
    w.txtnfi->setText("46");
    d.expectMsg("Inutilização Concluída Com Sucesso!");
    w.Command2_Click();
    EXPECT_EQ(d.messages().back().title, "Atençãp");
    auto b = a.inst.banco();
    EXPECT_EQ(b->Scalar("select ok || processada || motivo from nf_dados where nfnr = '45'").toString(), "IINF Inutilizada");
    EXPECT_EQ(b->Scalar("select count(*) from nf_dados where nfnr = '46'").toInt(), 0);
    EXPECT_TRUE(w.isUnloaded());
}

// The company's CNPJ as the register may keep it (bare, masked, with letters, typed in small
// letters by an older register): the window asks for the voiding with its 14 characters in the
// identifier and in the CNPJ, in the form the schema takes; a CNPJ of another shape is refused.
TEST(EventosInutilizacao, TheCompanysCnpjWhateverItsFormGoesWholeIntoTheRequest)
{
    const struct {
        const char* guardado;
        const char* cnpj;  // "" refused
    } casos[] = {
        {"MG.7K2.P9Q/0001-99", "MG7K2P9Q000199"},
        {"mg7k2p9q000199", "MG7K2P9Q000199"},
        {"ZZZZZZZZZZZZ62", "ZZZZZZZZZZZZ62"},
        {"12.345.678/0001-95", "12345678000195"},
        {"00000000000191", "00000000000191"},
        {"MG7K2P9Q0001", ""},
        {"MG7K2P9Q0001A9", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.guardado);
        Ambiente a;
        DialogScript d;
        a.inst.banco()->Execute("update empresa set cpf = ?, cdUF = '31'", {c.guardado});
        QByteArray pedido;
        a.monitor->Registra("-ped-inu.xml", [&](standin::StandInUniNfe& s, const standin::Pedido& p) {
            pedido = p.conteudo;
            s.Grava(s.Retorno(p.id + "-inu.err"), "Rejeitado\r\n");
        });
        frminutilizanfe w;
        w.Load();
        w.txtSerie->setText("001");
        w.txtnfi->setText("45");
        if (!*c.cnpj) {
            d.expectMsg("Erro! CNPJ ou código da UF da empresa não cadastrado!");
            w.Command1_Click();
            d.verify();
            EXPECT_TRUE(pedido.isEmpty());
            continue;
        }
        w.Command1_Click();
        d.verify();
        const QString texto = QString::fromUtf8(pedido);
        EXPECT_TRUE(texto.contains(QString("Id=\"ID3124") + c.cnpj + "55001000000045000000045\""))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString("<CNPJ>%1</CNPJ>").arg(c.cnpj))) << texto.toStdString();
        const QString copia = a.inst.root() + "inu.xml";
        ASSERT_TRUE(text::WriteAllLines(copia, {texto}));
        EXPECT_TRUE(xsdcheck::Valida({copia}));
    }
}

// The invoice window as the emission form, its series list holding these lines.
static void AbreParaIniciar(frmsaida& w, const QStringList& series)
{
    Var.FormaEmissao = "0";
    Var.LayoutNota = "00";
    w.Load();
    w.Combo1->clear();
    w.Combo1->addItems(series);
}

// "Iniciar" on a line of the series list, the number boxes empty.
static void Inicia(frmsaida& w, int linha)
{
    w.Combo1->setCurrentIndex(linha);
    w.txtSerie->clear();
    w.txtnfnr->clear();
    w.IniciaNota();
}

// A begun number voided leaves the open numbers: "Iniciar" in its series takes the next number
// without asking, and the voided invoice reopened is shown, never edited.
TEST(EventosInutilizacao, AVoidedBegunNumberNoLongerBlocksItsSeriesAndOpensForReadingOnly)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota("124", kChave, "N", "N");
    a.recusaEnvio();
    auto b = a.inst.banco();
    b->Execute("insert into nf_controle (nfnr, serie, cdcli, nmcli, ok, tipo) values "
               "('123', '1', 7, 'CLIENTE', 'S', 'NOTA'), ('124', '1', 7, 'Iniciada...Emitindo...', 'N', 'NOTA')");
    frminutilizanfe v;
    v.Load();
    v.txtSerie->setText("1");
    v.txtnfi->setText("124");
    v.Command1_Click();
    d.expectMsg("Inutilização Concluída Com Sucesso!");
    v.Command2_Click();
    EXPECT_EQ(b->Scalar("select ok || nmcli from nf_controle where nfnr = '124'").toString(), "SNF Inutilizada");
    EXPECT_EQ(b->Scalar("select ok from nf_controle where nfnr = '123'").toString(), "S");

    frmsaida w;
    AbreParaIniciar(w, {"001 NOTA FISCAL ELETRONICA"});
    Inicia(w, 0);
    EXPECT_TRUE(d.messages().size() == 1u) << d.messages().back().prompt.toStdString();  // no "em aberto"
    EXPECT_EQ(w.txtnfnr->text(), "125");

    frmsaida r;
    r.Load();
    r.txtSerie->setText("1");
    r.txtnfnr->setText("124");
    r.OkNota = b->Scalar("select ok from nf_dados where nfnr = '124'").toString();
    r.ProcessadaNota = b->Scalar("select processada from nf_dados where nfnr = '124'").toString();
    r.SSTab1->setTabEnabled(0, false);
    d.expectMsg("Nota Fiscal Inutilizada!");
    r.txtnfnr_LostFocus();
    EXPECT_FALSE(r.SSTab1->isTabEnabled(0));
}

// A number voided before the voiding closed its numbering row, or voided by the authority after
// the window's wait was given up: the next start closes it, and only it, so "Iniciar" in its
// series takes the next number while a number truly begun in another series is still offered.
TEST(EventosInutilizacao, ANumberVoidedEarlierOrAfterTheWaitIsClosedAtTheNextStart)
{
    Ambiente a;
    auto b = a.inst.banco();
    a.gravaNota("124", kChave, "I", "I");
    a.gravaNota("50", kOutraChave, "N", "N");
    b->Execute("update nf_dados set serie = '2' where nfnr = '50'");
    b->Execute("insert into nf_controle (nfnr, serie, cdcli, nmcli, ok, tipo) values "
               "('124', '1', 7, 'Iniciada...Emitindo...', 'N', 'NOTA'), ('50', '2', 7, 'CLIENTE', 'N', 'NOTA'), "
               "('124', '3', 7, 'CLIENTE', 'N', 'NOTA')");
    // Series 4's begun 9 voided in the window, the wait given up; the authority accepts it later.
    b->Execute("insert into nf_controle (nfnr, serie, cdcli, nmcli, ok, tipo) values ('9', '4', 7, 'CLIENTE', 'N', 'NOTA')");
    a.respostas->inutilizacao.atraso = 600;
    DialogScript d;
    {
        frminutilizanfe v;
        v.Load();
        v.txtSerie->setText("4");
        v.txtnfi->setText("9");
        d.expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbNo);
        v.Command1_Click();
        EXPECT_EQ(itens(v.List1).last(), "Abortado");
    }
    a.relogio.Advance(600);
    a.monitor->Processa();
    ASSERT_TRUE(usuarios::CriaUsuario(*b, "ana", "segredo1", true));
    a.inst.escreveDados("UpIBPT.txt", {clk::Date().toString("dd/MM/yyyy")});
    a.inst.escreveDados("envxmldtb.txt", {"S|" + clk::Date().toString("MMyyyy")});
    d.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
    {
        frmprincipal p;
        IniciaPrincipal(p);
        ASSERT_TRUE(p.inicializado());
    }
    const auto controle = [&](const char* serie) {
        return b->Scalar("select ok || '|' || nmcli from nf_controle where serie = ?", {serie}).toString();
    };
    EXPECT_EQ(controle("1"), "S|NF Inutilizada");
    EXPECT_EQ(controle("2"), "N|CLIENTE");
    EXPECT_EQ(controle("3"), "N|CLIENTE");  // the voided 124 is series 1's, not this one
    EXPECT_EQ(controle("4"), "S|NF Inutilizada");
    EXPECT_EQ(b->Scalar("select ok || processada from nf_dados where serie = '4' and nfnr = '9'").toString(), "II");

    frmsaida w;
    AbreParaIniciar(w, {"001 NOTA FISCAL ELETRONICA", "002 NOTA FISCAL ELETRONICA"});
    const auto antes = d.messages().size();
    Inicia(w, 0);
    EXPECT_EQ(d.messages().size(), antes);  // nothing "em aberto" in series 1
    EXPECT_EQ(w.txtnfnr->text(), "125");
    d.expectMsg(QString::fromUtf8("A N.F. 50 serie 2 está em aberto!\rDeseja Continuar a Emissão da NF?"), dlg::vbNo);
    Inicia(w, 1);
    EXPECT_TRUE(w.txtnfnr->text().isEmpty());
}

TEST(EventosInutilizacao, ANewRowForAnUnknownNumberAndNoneOverAnAuthorisedInvoice)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota("50", kChave, "S", "S");
    frminutilizanfe w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfi->setText("50");
    d.expectMsg("NF 1/50: NF-e autorizada: um número já utilizado não pode ser inutilizado!");
    w.Command1_Click();
    EXPECT_EQ(w.List1->count(), 0);
    d.expectMsg("Erro! XML de confirmação de Inutilização não encontrado!");
    w.Command2_Click();
    auto b = a.inst.banco();
    EXPECT_EQ(b->Scalar("select ok from nf_dados where nfnr = '50'").toString(), "S");

    frminutilizanfe w2;
    w2.Load();
    w2.txtSerie->setText("1");
    w2.txtnfi->setText("0077");
    w2.Command1_Click();
    d.expectMsg("Inutilização Concluída Com Sucesso!");
    w2.Command2_Click();
    EXPECT_EQ(b->Scalar("select dte || ok || processada from nf_dados where serie = '1' and nfnr = '77'").toString(),
              "2024-05-06II");

    // No answer: the question at the turn of the minute; No ends it.
    a.respostas->inutilizacao.responde = false;
    frminutilizanfe w3;
    w3.Load();
    w3.txtSerie->setText("1");
    w3.txtnfi->setText("78");
    d.expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbYes).expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbNo);
    w3.Command1_Click();
    EXPECT_EQ(itens(w3.List1).last(), "Abortado");
    EXPECT_TRUE(w3.Command1->isEnabled());
    w3.txtSerie->setText("A");
    d.expectMsg("Erro! Informe a série");
    w3.Command1_Click();
}

// A voiding sent just before midnight at the month's end: a monitor that files the acceptance by
// the receipt's month puts it under either month, and "Confirmar" pressed in either month finds it
// where the owner looks (the request's month, the next, today's), and records the accepted voiding.
TEST(EventosInutilizacao, ConfirmarAchaOAceiteDeUmLadoOuDoOutroDaViradaDoMes)
{
    struct Caso {
        const char* nome;
        QString arquivadoEm;  // the month folder the monitor filed the acceptance in
        QDateTime confirmado;
    };
    const QDateTime pedido(QDate(2024, 10, 31), QTime(23, 50, 0));
    const Caso casos[] = {
        {"arquivado em outubro, confirmado em novembro", "102024", QDateTime(QDate(2024, 11, 1), QTime(0, 5, 0))},
        {"arquivado em novembro, confirmado em outubro", "112024", QDateTime(QDate(2024, 10, 31), QTime(23, 59, 0))},
        {"arquivado em novembro, confirmado em novembro", "112024", QDateTime(QDate(2024, 11, 1), QTime(0, 5, 0))},
        {"arquivado em outubro, confirmado em dezembro", "102024", QDateTime(QDate(2024, 12, 2), QTime(9, 0, 0))},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        DialogScript d;
        a.relogio.Set(pedido);
        a.respostas->inutilizacao.anoMes = c.arquivadoEm;
        frminutilizanfe w;
        w.Load();
        w.txtSerie->setText("1");
        w.txtnfi->setText("77");
        w.Command1_Click();
        ASSERT_FALSE(w.Command1->isEnabled());
        ASSERT_EQ(fs::ListFiles(a.pastas.autorizados + c.arquivadoEm, "*-ProcInutNfe.xml").size(), 1);
        a.relogio.Set(c.confirmado);
        d.expectMsg(QString::fromUtf8("Inutilização Concluída Com Sucesso!"));
        w.Command2_Click();
        d.verify();
        EXPECT_EQ(a.inst.banco()->Scalar("select ok || processada from nf_dados where serie = '1' and nfnr = '77'").toString(),
                  "II");
    }
}

}  // namespace eventos
