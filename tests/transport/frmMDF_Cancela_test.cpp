// The manifest cancellation window against the monitor stand-in, as the clerk uses it: the
// registered cancellation confirmed, a refusal, the error report, no answer, the archive that
// comes before any answer, and the checks before anything is written.
#include "mdfe_eventos_apoio.h"
#include "eventos_aceitos.h"
#include "resposta_meia_noite.h"

#include "platform/listas.h"
#include "registers/gradeproduto.h"
#include "support/qt_env.h"
#include "support/xsd_check.h"
#include "invoice/controle_dados.h"
#include "transport/frmMDF_Cancela.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/mdfe_eventos.h"

#include <QLineEdit>
#include <QPushButton>

class MdfeCancelamento : public MdfeEventosJanela {
protected:
    void Solicita(frmMDF_Cancela& w, const Mensagens& depois = {}, const QString& protocolo = "935260000012345",
                  const QString& motivo = Q("Erro na emissão do manifesto"))
    {
        w.txtnProt->setText(protocolo);
        w.txtMotivo->setText(motivo);
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        for (const auto& [texto, resposta] : depois)
            dialogs.expectMsg(texto, resposta);
        w.Command1_Click();
    }
    static bool Botoes(const frmMDF_Cancela& w, bool solicitar, bool voltar, bool confirmar)
    {
        return w.Command1->isEnabled() == solicitar && w.Command2->isEnabled() == voltar &&
               w.Command3->isEnabled() == confirmar && w.Command3->text() == "CONFIRMAR";
    }
};

TEST_F(MdfeCancelamento, RegistradoEConfirmado)
{
    const QString motivo = Q("Manifesto emitido com a placa errada do veículo de tração da empresa");
    frmMDF_Cancela w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.windowTitle(), "MDF-e - Cancelamento");
    EXPECT_EQ(w.txtchave->text(), chave);
    EXPECT_EQ(w.txtSerie->text() + "/" + w.txtCtenr->text(), "1/5");
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    Solicita(w, {}, "935260000012345", motivo);
    EXPECT_EQ(Itens(w.List1), (QStringList{"Crianvo Arquivo XML...", "XML Gerado Com Sucesso... Validando.....",
                                           Q("CÓDIGO DE RETORNO --> 135"),
                                           "MENSAGEM DE RETORNO > Evento registrado e vinculado a MDF-e",
                                           "CANCELAMENTO REGISTRADO PELA SEFAZ! GRAVANDO...", "CANCELAMENTO GRAVADO."}));
    EXPECT_TRUE(Botoes(w, true, true, true));
    EXPECT_EQ(Var.ProcessoConcluido, "S");
    EXPECT_EQ(w.File1->ListCount(), 1);  // the archive of the request day's month
    EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + chave + "-eve.xml"));
    EXPECT_EQ(Var.CaminhoArquivo, inst.pastas.envio + chave + "-env-canc.xml");
    EXPECT_EQ(Coluna("ok"), "C");  // recorded as the answer came
    EXPECT_EQ(w.DBGrid1->texto(0, "ok"), "C");

    relogio.Advance(24 * 3600);
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Coluna("ok"), "C");
    EXPECT_EQ(Coluna("dtc"), "2026-05-12");  // not written again by the confirmation
    EXPECT_EQ(Coluna("motc"), motivo.left(50));
}

// Cancelled at the authority (registered answer, or the archive alone): the manifest is
// recorded at once, so leaving by VOLTAR keeps it cancelled here too.
TEST_F(MdfeCancelamento, AceitoFicaGravadoAoSairPorVoltar)
{
    int numero = 10;
    for (const EventoAceito& c : kEventosAceitos) {
        SCOPED_TRACE(c.nome);
        // Each case on an authorised manifest of its own.
        Var.NumeroDocumento = QString::number(++numero);
        chave = inst.manifesto(Var.NumeroDocumento);
        inst.autorizaManifesto(Var.NumeroDocumento, chave);
        eventos->cancelamento.cStat = c.cStat;
        eventos->cancelamento.responde = c.responde;
        eventos->cancelamento.arquiva = c.arquiva;
        if (c.arquivoAntes)
            Arquiva("052026", mdfe::ArquivoCancelamento(chave));
        frmMDF_Cancela w;
        ASSERT_TRUE(w.Load());
        if (c.arquivoAntes) {
            // Filed before any request: recorded as the window opens, with the justification
            // the authority registered, and nothing is sent.
            EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), Q("MDF-e JÁ CANCELADO! CANCELAMENTO GRAVADO."));
            EXPECT_FALSE(w.Command1->isEnabled());
            w.Command2_Click();
            EXPECT_EQ(Coluna("ok", Var.NumeroDocumento) + " " + Coluna("dtc", Var.NumeroDocumento), "C 2026-05-12");
            EXPECT_EQ(Coluna("motc", Var.NumeroDocumento), "ERRO NA EMISSAO DO DOCUMENTO");
            continue;
        }
        Solicita(w, {}, "935260000012345", Q("Cancelado por duplicidade de emissão"));
        EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), "CANCELAMENTO GRAVADO.");
        w.Command2_Click();
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_EQ(Coluna("ok", Var.NumeroDocumento) + " " + Coluna("dtc", Var.NumeroDocumento), "C 2026-05-12");
        EXPECT_EQ(Coluna("motc", Var.NumeroDocumento), Q("Cancelado por duplicidade de emissão"));
    }
}

// A recording that fails is shown; the manifest stays as it was and CONFIRMAR tries again.
TEST_F(MdfeCancelamento, GravacaoQueFalhaEAvisadaEConfirmarTentaDeNovo)
{
    inst.banco()->Execute("create trigger trava_mdf before update on mdf begin select raise(abort, 'banco travado'); end");
    frmMDF_Cancela w;
    ASSERT_TRUE(w.Load());
    Solicita(w, {{"banco travado", dlg::vbOK}});
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbOKOnly + dlg::vbCritical);
    EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), Q("FALHA AO GRAVAR O CANCELAMENTO! CLIQUE NO BOTÃO CONFIRMAR."));
    EXPECT_TRUE(Botoes(w, true, true, true));
    EXPECT_EQ(Coluna("ok"), "S");

    inst.banco()->Execute("drop trigger trava_mdf");
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Coluna("ok"), "C");
}

// The window's recording failed; before its clerk pressed CONFIRMAR the start recorded the
// filed cancellation with the justification registered. The late confirmation keeps it.
TEST_F(MdfeCancelamento, ConfirmacaoTardiaNaoGravaDeNovo)
{
    inst.banco()->Execute("create trigger trava_mdf before update on mdf begin select raise(abort, 'banco travado'); end");
    frmMDF_Cancela w;
    ASSERT_TRUE(w.Load());
    Solicita(w, {{"banco travado", dlg::vbOK}}, "935260000012345", Q("Cancelado por duplicidade de emissão"));
    ASSERT_EQ(Coluna("ok"), "S");
    inst.banco()->Execute("drop trigger trava_mdf");

    relogio.Advance(24 * 3600);
    EXPECT_EQ(mdfe::RegistraCancelamentosArquivados(*inst.banco(), clk::Date()), 1);
    EXPECT_EQ(Coluna("ok") + "|" + Coluna("dtc") + "|" + Coluna("motc"),
              "C|2026-05-12|Cancelado por duplicidade de emissao");

    relogio.Advance(24 * 3600);
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), Q("CANCELAMENTO JÁ GRAVADO ANTES: NADA FOI ALTERADO."));
    EXPECT_EQ(Coluna("ok") + "|" + Coluna("dtc") + "|" + Coluna("motc"),
              "C|2026-05-12|Cancelado por duplicidade de emissao");
    dialogs.verify();
}

TEST_F(MdfeCancelamento, RecusadoNaoConfirma)
{
    eventos->cancelamento.cStat = "218";
    eventos->cancelamento.xMotivo = "Rejeicao: MDF-e ja cancelado";
    frmMDF_Cancela w;
    ASSERT_TRUE(w.Load());
    Solicita(w);
    EXPECT_EQ(Itens(w.List1).mid(2), (QStringList{Q("CÓDIGO DE RETORNO --> 218"),
                                                  "MENSAGEM DE RETORNO > Rejeicao: MDF-e ja cancelado"}));
    EXPECT_TRUE(Botoes(w, true, true, false));
    EXPECT_EQ(Coluna("ok"), "S");

    // Code 100 is no registered event: CONFIRMAR is there, but refuses.
    eventos->cancelamento.cStat = "100";
    eventos->cancelamento.arquiva = false;
    Solicita(w);
    EXPECT_TRUE(Botoes(w, true, true, true));
    EXPECT_EQ(Var.ProcessoConcluido, "N");
    dialogs.expectMsg(Q("Cancelamento não homologado!"));
    w.Command3_Click();
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_EQ(Coluna("ok"), "S");
}

TEST_F(MdfeCancelamento, RespostaDeErro)
{
    eventos->cancelamento.erro = true;
    eventos->cancelamento.textoErro = "Rejeicao: Falha no Schema XML;Elemento xJust com tamanho invalido";
    frmMDF_Cancela w;
    ASSERT_TRUE(w.Load());
    Solicita(w);
    EXPECT_EQ(Itens(w.List1).mid(2), (QStringList{"Erro a validar xml....", "Rejeicao: Falha no Schema XML",
                                                  "Elemento xJust com tamanho invalido"}));
    EXPECT_TRUE(Botoes(w, false, true, false));
    EXPECT_EQ(Var.ProcessoConcluido, "N");
    EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + chave + "-eve.err"));
    EXPECT_EQ(Coluna("ok"), "S");
}

TEST_F(MdfeCancelamento, SemRespostaRespostasVelhasNaoContamEAJanelaNaoFecha)
{
    // An earlier event's answers of this key would read as a registered cancellation.
    const QString outra = MdfeInstall::Chave("1", "6", "58");
    ASSERT_TRUE(text::WriteAllLines(inst.pastas.retorno + chave + "-eve.xml",
                                    {"<retEventoMDFe><cStat>135</cStat><xMotivo>velho</xMotivo></retEventoMDFe>"}));
    ASSERT_TRUE(text::WriteAllLines(inst.pastas.retorno + chave + "-eve.err", {"velho"}));
    ASSERT_TRUE(text::WriteAllLines(inst.pastas.retorno + outra + "-eve.xml", {"outro"}));
    monitor->Para();  // takes nothing: the request stays as written
    frmMDF_Cancela w;
    ASSERT_TRUE(qtenv::showActive(&w));
    int tentativas = 0;
    auto fecha = TentaFecharDuranteAEspera(w, tentativas);
    Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbYes}, {"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}});
    fecha->stop();
    EXPECT_GT(tentativas, 0);
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_EQ(Itens(w.List1).mid(2), QStringList{Q("Interrompido pelo usuário...")});
    EXPECT_TRUE(Botoes(w, false, true, false));
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(fs::ListFiles(inst.pastas.retorno), QStringList{outra + "-eve.xml"});

    // The request as the monitor would take it, against the event schema and its detail's.
    const QString pedido = inst.pastas.envio + chave + "-env-canc.xml";
    const QString texto = MdfeXmlInstall::Le(pedido);
    EXPECT_TRUE(texto.contains("<dhEvento>2026-05-12T10:00:00-03:00</dhEvento>")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("<xJust>Erro na emissao do manifesto</xJust>", Qt::CaseInsensitive));
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    w.Command2_Click();
    EXPECT_TRUE(w.isUnloaded());
}

// The archive filed while the window waits ends the wait and is recorded.
TEST_F(MdfeCancelamento, ArquivoAntesDaRespostaEncerraAEspera)
{
    eventos->cancelamento.responde = false;
    frmMDF_Cancela w;
    ASSERT_TRUE(w.Load());
    QTimer arquiva;
    arquiva.setInterval(0);
    QObject::connect(&arquiva, &QTimer::timeout, [&] {
        if (w.Aguardando()) {
            Arquiva("052026", mdfe::ArquivoCancelamento(chave));
            arquiva.stop();
        }
    });
    arquiva.start();
    Solicita(w);
    EXPECT_EQ(Itens(w.List1).mid(2), (QStringList{Q("CÓDIGO DE RETORNO --> "), "MENSAGEM DE RETORNO > ",
                                                  "CANCELAMENTO REGISTRADO PELA SEFAZ! GRAVANDO...",
                                                  "CANCELAMENTO GRAVADO."}));
    EXPECT_TRUE(Botoes(w, true, true, true));
    EXPECT_EQ(Coluna("ok"), "C");
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Coluna("ok"), "C");
}

// The authority registers the cancellation after the clerk gave the wait up: the window opened
// again records it, and sends nothing more (its answer stays where the monitor left it).
TEST_F(MdfeCancelamento, RegistradoDepoisDaEsperaEGravadoAoReabrir)
{
    eventos->cancelamento.atraso = 70;  // after the first "Tempo esgotado!"
    {
        frmMDF_Cancela w;
        ASSERT_TRUE(w.Load());
        Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}}, "935260000012345", "MANIFESTO EM DUPLICIDADE");
        EXPECT_EQ(Coluna("ok"), "S");
    }
    relogio.Advance(70);
    monitor->Processa();
    ASSERT_TRUE(fs::FileExists(inst.pastas.retorno + chave + "-eve.xml"));
    frmMDF_Cancela w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(Coluna("ok") + Coluna("motc"), "CMANIFESTO EM DUPLICIDADE");
    EXPECT_EQ(Itens(w.List1), QStringList{Q("MDF-e JÁ CANCELADO! CANCELAMENTO GRAVADO.")});
    EXPECT_EQ(w.DBGrid1->texto(0, "ok"), "C");
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_TRUE(fs::FileExists(inst.pastas.retorno + chave + "-eve.xml"));
}

// Registered after the wait and never shown again in its window: the start records it, once.
TEST_F(MdfeCancelamento, RegistradoDepoisDaEsperaEGravadoNoInicio)
{
    eventos->cancelamento.atraso = 70;  // after the first "Tempo esgotado!"
    {
        frmMDF_Cancela w;
        ASSERT_TRUE(w.Load());
        Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}}, "935260000012345", "MANIFESTO EM DUPLICIDADE");
    }
    relogio.Advance(70);
    monitor->Processa();
    relogio.Advance(40 * 86400);  // the next start, in another month
    EXPECT_EQ(Coluna("ok"), "S");
    EXPECT_EQ(mdfe::RegistraCancelamentosArquivados(*saida::BancoDados(), clk::Date()), 1);
    EXPECT_EQ(Coluna("ok") + Coluna("motc"), "CMANIFESTO EM DUPLICIDADE");
    EXPECT_EQ(mdfe::RegistraCancelamentosArquivados(*saida::BancoDados(), clk::Date()), 0);
}

TEST_F(MdfeCancelamento, ProtocoloConferidoAntesDePerguntar)
{
    frmMDF_Cancela w;
    ASSERT_TRUE(w.Load());
    for (const QString& p : {QString("93526000001234"), QString("9352600000123456"), QString("  93526000001234  ")}) {
        w.txtnProt->setText(p);
        dialogs.expectMsg("Erro! Numero do protocolo incorreto!");
        w.Command1_Click();
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
    }
    // No to "Confirma?" writes nothing.
    monitor->Para();
    w.txtnProt->setText("935260000012345");
    w.txtMotivo->setText(Q("Erro na emissão do manifesto"));
    dialogs.expectMsg("Confirma?", dlg::vbNo);
    w.Command1_Click();
    EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
    EXPECT_TRUE(Botoes(w, true, true, true));

    // Blanks around 15 characters are accepted and left out of the request.
    Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}}, "  935260000012345  ");
    EXPECT_TRUE(MdfeXmlInstall::Le(inst.pastas.envio + chave + "-env-canc.xml").contains("<nProt>935260000012345</nProt>"));
}

// A reason under the 15 characters the authority takes is asked again before anything is
// written; counted on the trimmed text, 15 is enough.
TEST_F(MdfeCancelamento, MotivoCurtoPerguntadoDeNovo)
{
    frmMDF_Cancela w;
    ASSERT_TRUE(w.Load());
    monitor->Para();
    w.txtnProt->setText("935260000012345");
    for (const QString& motivo : {QString("ERRO DIGITACAO"), QString("VALOR ERRADO"), QString("   ERRO DIGITACAO   "),
                                  QString(), Q("Nº ERRADO  ")}) {
        SCOPED_TRACE(motivo.toStdString());
        w.txtMotivo->setText(motivo);
        dialogs.expectMsg("Justificativa de cancelamento insuficiente!");
        w.Command1_Click();
        EXPECT_EQ(dialogs.messages().back().title, QString::fromUtf8("ATENÇÃO"));
        EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
        EXPECT_TRUE(Botoes(w, true, true, true));
    }
    Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}}, "935260000012345", "ERRO DE DIGITACAO");
    EXPECT_TRUE(MdfeXmlInstall::Le(inst.pastas.envio + chave + "-env-canc.xml").contains("<xJust>ERRO DE DIGITACAO</xJust>"));
}

TEST_F(MdfeCancelamento, AbertaPeloHistorico)
{
    inst.banco()->Execute("update mdf set dte = '2026-05-12' where mdfnr = '5'");
    Arquiva("052026", chave + "-procMDFe.xml");
    QString naCaixa;
    dialogs.onModal<frmMDF_Cancela>([&](frmMDF_Cancela& c) {
        naCaixa = c.txtchave->text();
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        c.txtnProt->setText("935260000012345");
        c.txtMotivo->setText("MANIFESTO EM DUPLICIDADE");
        c.Command1_Click();
        c.Command3_Click();
        return 0;
    });
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
    frmMDF_Reimp h;
    ASSERT_TRUE(qtenv::showActive(&h));
    ASSERT_TRUE(h.Command4->isEnabled());
    h.Command4_Click();
    EXPECT_EQ(naCaixa, chave);
    EXPECT_EQ(Coluna("ok"), "C");
    EXPECT_EQ(h.DBGrid1->rowCount(), 1);
}

// The authority takes a manifest's cancellation up to 24 hours after its authorisation (the
// protocol of the authorised copy, in whatever offset it was written); without the copy, up to
// 24 hours after the end of the day of issue (12/05/2026). A later one is refused, naming the
// limit, before anything is written.
TEST_F(MdfeCancelamento, ForaDasVinteEQuatroHorasRecusado)
{
    monitor->Para();
    const QString copia = "<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                          "<protMDFe versao=\"3.00\"><infProt><chMDFe>%1</chMDFe><dhRecbto>%2</dhRecbto>"
                          "<nProt>935260000012345</nProt><cStat>100</cStat></infProt></protMDFe></mdfeProc>";
    struct Caso {
        const char* dhRecbto;  // nullptr: no authorised copy filed
        QDateTime agora;
        const char* recusa;  // nullptr: goes on to "Confirma?"
    };
    const QDate dia13(2026, 5, 13);
    const Caso casos[] = {
        {"2026-05-12T10:00:00-03:00", QDateTime(dia13, QTime(10, 0, 0)), nullptr},
        {"2026-05-12T10:00:00-03:00", QDateTime(dia13, QTime(10, 0, 1)),
         "Erro! Cancelamento fora do prazo: a SEFAZ aceita o cancelamento do MDF-e até 24 horas após a autorização, que "
         "foi em 12/05/2026 10:00:00 (prazo encerrado em 13/05/2026 10:00:00)."},
        {"2026-05-12T09:00:00-04:00", QDateTime(dia13, QTime(10, 0, 0)), nullptr},
        {"2026-05-12T09:00:00-04:00", QDateTime(dia13, QTime(10, 0, 1)), "prazo encerrado em 13/05/2026 10:00:00"},
        {"2026-05-12T10:00:00-03:00", QDateTime(QDate(2026, 5, 21), QTime(18, 0, 0)), "24 horas"},
        {nullptr, QDateTime(dia13, QTime(23, 59, 59)), nullptr},
        {nullptr, QDateTime(QDate(2026, 5, 14), QTime(0, 0, 0)),
         "Erro! Cancelamento fora do prazo: a SEFAZ aceita o cancelamento do MDF-e até 24 horas após a autorização, e a "
         "emissão foi em 12/05/2026: o prazo se encerrou, no mais tardar, em 13/05/2026 23:59:59."},
    };
    const QString arquivo = inst.pastas.autorizados + "052026/" + chave + "-procMDFe.xml";
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.dhRecbto ? c.dhRecbto : "sem copia") + " " + c.agora.toString().toStdString());
        fs::DeleteFile(arquivo);
        if (c.dhRecbto) {
            fs::CreateFolder(inst.pastas.autorizados + "052026", true);
            ASSERT_TRUE(text::WriteAllLines(arquivo, {copia.arg(chave, c.dhRecbto)}));
        }
        relogio.Set(c.agora);
        frmMDF_Cancela w;
        ASSERT_TRUE(w.Load());
        w.txtnProt->setText("935260000012345");
        w.txtMotivo->setText(Q("Erro na emissão do manifesto"));
        dialogs.expectMsg(c.recusa ? Q(c.recusa) : QString("Confirma?"), c.recusa ? dlg::vbOK : dlg::vbNo);
        w.Command1_Click();
        if (c.recusa) {
            EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
        }
        EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
        EXPECT_TRUE(Botoes(w, true, true, true));
        w.Unload();
    }
    dialogs.verify();
    EXPECT_EQ(Coluna("ok"), "S");
}

// The wait crosses midnight: the authority registers the cancellation a second before it, and its
// answer is read after it. Recorded on the answer's own day, never the clock's; an answer stating
// no day records nothing, is named, and stays for the status query.
TEST_F(MdfeCancelamento, EsperaQueViraAMeiaNoiteGravaODiaDaResposta)
{
    struct Caso {
        const char* nome;
        const char* registro;  // dhRegEvento ("" none)
        const char* dtc;       // recorded ("" nothing)
    };
    const Caso casos[] = {
        {"um segundo antes da meia-noite", "2026-05-12T23:59:59-03:00", "2026-05-12"},
        {"sem fuso", "2026-05-12T23:59:59", "2026-05-12"},
        {"sem dia", "", ""},
    };
    int numero = 40;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Var.NumeroDocumento = QString::number(++numero);
        chave = inst.manifesto(Var.NumeroDocumento);
        inst.autorizaManifesto(Var.NumeroDocumento, chave);
        eventos->cancelamento.responde = false;
        eventos->cancelamento.arquiva = false;
        relogio.Set(QDateTime(QDate(2026, 5, 12), QTime(23, 59, 50)));
        const QString resposta = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
        meia_noite::EscreveQuando(relogio, QDateTime(QDate(2026, 5, 13), QTime(0, 0, 1)), resposta,
                                  meia_noite::RetornoEvento("MDFe", chave, "110111", c.registro));
        const bool grava = *c.dtc != '\0';
        frmMDF_Cancela w;
        ASSERT_TRUE(w.Load());
        Solicita(w);
        relogio.OnAdvance({});
        EXPECT_EQ(clk::Date(), QDate(2026, 5, 13));  // read after midnight
        EXPECT_EQ(Coluna("ok", Var.NumeroDocumento), grava ? "C" : "S");
        EXPECT_EQ(Coluna("dtc", Var.NumeroDocumento).left(10), QString::fromLatin1(c.dtc));
        const QStringList avisos = nfe::estado::AvisosNaoMostrados(inst.banco());
        if (grava) {
            EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), "CANCELAMENTO GRAVADO.");
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join('|').toStdString();
            continue;
        }
        meia_noite::ConfereSemDia(Itens(w.List1), w.Command3->isEnabled(), avisos, Q("MDF-e"), "CANCELAMENTO",
                                  mdfe::ArquivoRespostaEvento(chave), resposta);
    }
}
