// The manifest closing window against the monitor stand-in, as the clerk uses it: the
// registered closing confirmed, a refusal and the retry menu, the error report, no answer, an
// archive already on file, the recovery through the validation folder and the status query,
// and another issuer's manifest, which no row of ours may record.
#include "mdfe_eventos_apoio.h"
#include "eventos_aceitos.h"
#include "resposta_meia_noite.h"
#include "mdfe_transmissao_apoio.h"

#include "platform/listas.h"
#include "registers/gradeproduto.h"
#include "support/qt_env.h"
#include "support/xsd_check.h"
#include "transport/frmMDF_Consulta.h"
#include "transport/frmMDF_Encerra.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/mdfe_eventos.h"

#include <QLineEdit>
#include <QPushButton>

class MdfeEncerramento : public MdfeEventosJanela {
protected:
    void Solicita(frmMDF_Encerra& w, const Mensagens& depois = {}, const QString& protocolo = "935260000012345",
                  bool confirma = true)
    {
        w.txtnProt->setText(protocolo);
        if (confirma)
            dialogs.expectMsg("Confirma?", dlg::vbYes);
        for (const auto& [texto, resposta] : depois)
            dialogs.expectMsg(texto, resposta);
        w.Command1_Click();
    }
    static bool Botoes(const frmMDF_Encerra& w, bool solicitar, bool voltar, bool confirmar)
    {
        return w.Command1->isEnabled() == solicitar && w.Command2->isEnabled() == voltar &&
               w.Command3->isEnabled() == confirmar && w.Command3->text() == "CONFIRMAR";
    }
    static constexpr const char* kMenu = "ENCERRAMENTO NÃO HOMOLOGADO!";
};

TEST_F(MdfeEncerramento, RegistradoEConfirmado)
{
    Var.RetornoBusca = QString("MDF_0");  // left by an earlier window: this one sends normally
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.windowTitle(), "MDF-e Encerramento");
    EXPECT_EQ(w.txtchave->text(), chave);
    EXPECT_EQ(w.txtdtEnc->text(), "12/05/2026");
    EXPECT_EQ(w.txthrEnc->text(), "10:00:00");
    EXPECT_TRUE(Botoes(w, true, true, true));
    Solicita(w);
    EXPECT_EQ(Itens(w.List1), (QStringList{"Montando XML...", "XML Gerado...", "XML Enviado a SEFAZ...",
                                           "Aguardando retorno SEFAZ...", "Retorno Obtido...",
                                           Q("CÓDIGO DE RETORNO --> 135"),
                                           "MENSAGEM DE RETORNO > Evento registrado e vinculado a MDF-e",
                                           "ENCERRAMENTO REGISTRADO PELA SEFAZ! GRAVANDO...", "ENCERRAMENTO GRAVADO."}));
    EXPECT_TRUE(Botoes(w, true, true, true));
    EXPECT_EQ(Var.CaminhoArquivo, inst.pastas.envio + chave + "-ped-eve.xml");
    // Recorded as the answer came, on the event's own moment as the authority's archive states it
    // (never the clock's when the wait read it); the confirmation does not write it again.
    const auto arquivado = transporte::LeEventoArquivo(inst.pastas.autorizados + "052026/" +
                                                       mdfe::ArquivoEncerramento(chave));
    ASSERT_TRUE(arquivado);
    const QString resposta = transporte::MomentoDoEvento(*arquivado)->toString("yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(resposta, "2026-05-12 10:00:00");  // the request's moment, sent at once
    EXPECT_EQ(Coluna("openc") + " " + Coluna("dtenc") + " " + Coluna("HRenc"), "S " + resposta);

    relogio.Advance(3600);
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Coluna("openc") + " " + Coluna("dtenc") + " " + Coluna("HRenc"), "S " + resposta);
}

// Closed at the authority (registered answer, or the archive alone): the manifest is recorded
// at once, so leaving by VOLTAR keeps it closed here too.
TEST_F(MdfeEncerramento, AceitoFicaGravadoAoSairPorVoltar)
{
    int numero = 10;
    for (const EventoAceito& c : kEventosAceitos) {
        SCOPED_TRACE(c.nome);
        // Each case on an authorised, open manifest of its own.
        Var.NumeroDocumento = QString::number(++numero);
        chave = inst.manifesto(Var.NumeroDocumento);
        inst.autorizaManifesto(Var.NumeroDocumento, chave);
        eventos->encerramento.cStat = c.cStat;
        eventos->encerramento.responde = c.responde;
        eventos->encerramento.arquiva = c.arquiva;
        frmMDF_Encerra w;
        ASSERT_TRUE(w.Load());
        if (c.arquivoAntes) {
            // Filed before the request: the manifest is closed at the authority already, so
            // the closing is recorded and no second request is sent (the authority refuses it).
            Arquiva("052026", mdfe::ArquivoEncerramento(chave));
            Solicita(w, {{Q("MDF-e já encerrado!"), dlg::vbOK}}, "935260000012345", false);
            EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
        } else {
            Solicita(w);
            EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), "ENCERRAMENTO GRAVADO.");
        }
        w.Command2_Click();
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_EQ(Coluna("openc", Var.NumeroDocumento) + " " + Coluna("dtenc", Var.NumeroDocumento), "S 2026-05-12");
    }
}

// A recording that fails is shown; the manifest stays open here and CONFIRMAR tries again.
TEST_F(MdfeEncerramento, GravacaoQueFalhaEAvisadaEConfirmarTentaDeNovo)
{
    inst.banco()->Execute("create trigger trava_mdf before update on mdf begin select raise(abort, 'banco travado'); end");
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    Solicita(w, {{"banco travado", dlg::vbOK}});
    EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), Q("FALHA AO GRAVAR O ENCERRAMENTO! CLIQUE NO BOTÃO CONFIRMAR."));
    EXPECT_TRUE(Botoes(w, true, true, true));
    EXPECT_EQ(Coluna("openc"), "");
    // Not recorded: the authority's answer stays where it lies, for the owner's next reading.
    EXPECT_TRUE(fs::FileExists(Var.PastaRetorno + mdfe::ArquivoRespostaEvento(chave)));

    inst.banco()->Execute("drop trigger trava_mdf");
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Coluna("openc"), "S");
}

// The window's recording failed; before its clerk pressed CONFIRMAR the start recorded the
// filed closing at the event's moment. The late confirmation keeps that moment.
TEST_F(MdfeEncerramento, ConfirmacaoTardiaNaoGravaDeNovo)
{
    inst.banco()->Execute("create trigger trava_mdf before update on mdf begin select raise(abort, 'banco travado'); end");
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    Solicita(w, {{"banco travado", dlg::vbOK}});
    ASSERT_EQ(Coluna("openc"), "");
    inst.banco()->Execute("drop trigger trava_mdf");

    relogio.Advance(3600);
    EXPECT_EQ(mdfe::RegistraEncerramentosArquivados(*inst.banco(), clk::Date()), 1);
    EXPECT_EQ(Coluna("openc") + " " + Coluna("dtenc") + " " + Coluna("HRenc"), "S 2026-05-12 10:00:00");

    relogio.Advance(3600);
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), Q("ENCERRAMENTO JÁ GRAVADO ANTES: NADA FOI ALTERADO."));
    EXPECT_EQ(Coluna("openc") + " " + Coluna("dtenc") + " " + Coluna("HRenc"), "S 2026-05-12 10:00:00");
    dialogs.verify();
}

TEST_F(MdfeEncerramento, RecusadoEOMenuDeNovaTentativa)
{
    // A refusal that ends the closing's wait (a duplicate, 631, says it is registered: that one
    // is not sent again while it waits for its archive).
    eventos->encerramento.cStat = "614";
    eventos->encerramento.xMotivo = "Rejeicao: Municipio de encerramento em outra UF";
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    Solicita(w);
    EXPECT_EQ(Itens(w.List1).mid(5), (QStringList{Q("CÓDIGO DE RETORNO --> 614"),
                                                  "MENSAGEM DE RETORNO > Rejeicao: Municipio de encerramento em outra UF"}));
    // Answers that are no choice ask again; "0" sends again in the normal way.
    for (const QString& r : {QString("00"), QString("3"), QString("X"), QString()})
        dialogs.queueInput(r);
    dialogs.queueInput("0");
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    w.Command3_Click();
    ASSERT_EQ(dialogs.inputs().size(), 5u);
    EXPECT_EQ(dialogs.inputs().front().title, "ENCERRAMENTO DO MDF-e");
    EXPECT_EQ(dialogs.inputs().front().prompt,
              Q("ENCERRAMENTO NÃO HOMOLOGADO!\r\n0 - TENTAR NOVAMENTE\r\n1 - RECUPERAR XML\r\n2 - SAIR"));
    EXPECT_EQ(Itens(w.List1).value(5), Q("CÓDIGO DE RETORNO --> 614"));
    EXPECT_EQ(Var.RetornoBusca.toString(), "");

    for (const QString& sair : {QString("2"), QString("02")}) {
        frmMDF_Encerra o;
        ASSERT_TRUE(o.Load());
        dialogs.queueInput(sair);
        o.Command3_Click();
        EXPECT_TRUE(o.isUnloaded()) << sair.toStdString();
    }
    dialogs.queueInputCancel();
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Coluna("openc"), "");
}

TEST_F(MdfeEncerramento, RespostaDeErro)
{
    eventos->encerramento.erro = true;
    eventos->encerramento.textoErro = "Rejeicao: Certificado vencido";
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    Solicita(w);
    EXPECT_EQ(Itens(w.List1).mid(4), (QStringList{"ERRO NO PROCESSO DE ENCERRAMENTO...", "Rejeicao: Certificado vencido"}));
    EXPECT_TRUE(Botoes(w, false, true, true));
    EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + chave + "-eve.err"));
}

TEST_F(MdfeEncerramento, SemRespostaRespostasVelhasNaoContamEAJanelaNaoFecha)
{
    // The cancellation answers under the same names: left over, they would read as this answer.
    ASSERT_TRUE(text::WriteAllLines(inst.pastas.retorno + chave + "-eve.xml",
                                    {"<retEventoMDFe><cStat>135</cStat><xMotivo>velho</xMotivo></retEventoMDFe>"}));
    monitor->Para();
    Var.HorarioVerao = " 1 ";
    frmMDF_Encerra w;
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtdtEnc->setText("13/05/2026");
    int tentativas = 0;
    auto fecha = TentaFecharDuranteAEspera(w, tentativas);
    Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}}, "935260000012345");
    fecha->stop();
    Var.HorarioVerao = "0";
    EXPECT_GT(tentativas, 0);
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_EQ(Itens(w.List1).mid(4), QStringList{"Processo cancelado..."});
    EXPECT_TRUE(Botoes(w, false, true, true));
    EXPECT_TRUE(fs::ListFiles(inst.pastas.retorno).isEmpty());

    const QString pedido = inst.pastas.envio + chave + "-ped-eve.xml";
    const QString texto = MdfeXmlInstall::Le(pedido);
    EXPECT_TRUE(texto.contains("<dhEvento>2026-05-12T10:00:00-02:00</dhEvento>")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("<dtEnc>2026-05-13</dtEnc>"));
    EXPECT_TRUE(texto.contains("<cMun>3550308</cMun>"));
    // The request passes the event schema and its detail's.
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
}

TEST_F(MdfeEncerramento, ProtocoloEDataConferidos)
{
    monitor->Para();
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    for (const QString& p : {QString("93526000001234"), QString("9352600000123456")}) {
        w.txtnProt->setText(p);
        dialogs.expectMsg("Erro! Numero do protocolo incorreto!");
        w.Command1_Click();
    }
    w.txtnProt->setText(" 935260000012345 ");
    w.txtdtEnc->setText("31/02/2026");
    dialogs.expectMsg(Q("Erro! Data de encerramento inválida!"));
    w.Command1_Click();
    EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
    EXPECT_TRUE(Botoes(w, true, true, true));
}

TEST_F(MdfeEncerramento, ArquivoJaExistenteEmOutroMes)
{
    // Filed under the month of the closing date typed earlier: the poll and the confirmation
    // look there too.
    Arquiva("062026", mdfe::ArquivoEncerramento(chave).toUpper());
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.List1->count(), 0);
    w.txtdtEnc->setText("20/06/2026");
    w.Timer2_Timer();
    EXPECT_EQ(Itens(w.List1), (QStringList{"", "", "", "MDF-e COM ENCERRAMENTO HOMOLOGADO...", "", "", "",
                                           Q("CLIQUE NO BOTÃO < CONFIRMAR >"), "ENCERRAMENTO GRAVADO."}));
    EXPECT_TRUE(Botoes(w, false, true, true));
    EXPECT_FALSE(w.Timer2->isActive());
    EXPECT_EQ(Coluna("openc"), "S");  // found by the poll: recorded at once
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Coluna("openc"), "S");
}

TEST_F(MdfeEncerramento, RecuperacaoPelaValidacaoEConsulta)
{
    eventos->encerramento.responde = false;  // the send folder's request is never answered
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}});
    int consultas = 0;
    dialogs.onModal<frmMDF_Consulta>([&](frmMDF_Consulta& c) {
        ++consultas;
        EXPECT_EQ(c.txtchave->text(), chave);
        EXPECT_TRUE(fs::FileExists(inst.pastas.enviados + "emprocessamento/" + chave + "-ped-eve.xml"));
        // The monitor files the event while the status query runs.
        EXPECT_TRUE(MdfeTransmissaoEstrada::EsperaAte([&] {
            return fs::FileExists(inst.pastas.autorizados + "052026/" + mdfe::ArquivoEncerramento(chave));
        }));
        return 0;
    });
    dialogs.queueInput("1");
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    w.Command3_Click();
    EXPECT_EQ(consultas, 1);
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Coluna("openc"), "S");
    EXPECT_EQ(Itens(w.List1), QStringList{"Montando XML..."});
    EXPECT_EQ(Var.RetornoBusca.toString(), "");
    EXPECT_FALSE(fs::FileExists(inst.pastas.enviados + "emprocessamento/" + chave + "-ped-eve.xml"));
    EXPECT_TRUE(fs::ListFiles(inst.pastas.validar).isEmpty());
}

TEST_F(MdfeEncerramento, RecuperacaoSemValidacao)
{
    eventos->encerramento.valida = false;
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    Var.RetornoBusca = QString("MDF_0");
    Solicita(w, {{"FALHA! DESEJA TENTAR NOVAMENTE?", dlg::vbYes}, {"FALHA! DESEJA TENTAR NOVAMENTE?", dlg::vbNo}});
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion);
    EXPECT_TRUE(fs::FileExists(inst.pastas.validar + chave + "-ped-eve.xml"));
    EXPECT_TRUE(Botoes(w, false, true, true));
    EXPECT_EQ(Coluna("openc"), "");
}

TEST_F(MdfeEncerramento, ManifestoDeOutroEmissorNaoMudaNossasLinhas)
{
    // Issued by the company on another installation: the authority takes the closing of a
    // manifest from its issuer only.
    const QString externa = *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "77");
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
    dialogs.queueInput(externa);
    dialogs.onModal<frmMDF_Encerra>([&](frmMDF_Encerra& e) {
        EXPECT_EQ(e.txtchave->text(), externa);
        EXPECT_EQ(e.txtSerie->text(), "");
        EXPECT_EQ(e.DBGrid1->rowCount(), 0);
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        e.txtnProt->setText("935260000012345");
        e.Command1_Click();
        EXPECT_EQ(Itens(e.List1).value(5), Q("CÓDIGO DE RETORNO --> 135"));
        e.Command3_Click();
        EXPECT_TRUE(e.isUnloaded());
        return 0;
    });
    frmMDF_Reimp h;
    ASSERT_TRUE(qtenv::showActive(&h));
    h.Command9_Click();
    EXPECT_EQ(dialogs.modals().size(), 1u);
    EXPECT_EQ(Coluna("openc"), "");
    EXPECT_TRUE(fs::FileExists(inst.pastas.autorizados + "052026/" + mdfe::ArquivoEncerramento(externa)));
}

TEST_F(MdfeEncerramento, AbertaPeloHistoricoParaOManifestoDaLinha)
{
    Arquiva("052026", chave + "-procMDFe.xml");
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
    dialogs.onModal<frmMDF_Encerra>([&](frmMDF_Encerra& e) {
        EXPECT_EQ(e.txtSerie->text() + "/" + e.txtCtenr->text(), "1/5");
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        e.txtnProt->setText("935260000012345");
        e.Command1_Click();
        e.Command3_Click();
        return 0;
    });
    frmMDF_Reimp h;
    ASSERT_TRUE(qtenv::showActive(&h));
    ASSERT_TRUE(h.Command8->isEnabled());
    h.Command8_Click();
    EXPECT_EQ(Coluna("openc"), "S");
    EXPECT_EQ(h.DBGrid1->texto(h.DBGrid1->linhaAtual(), "openc"), "S");
}

// The protocol comes from the authorised copy filed in the manifest's emission month; without
// one the box stays empty for the clerk. Either way the clerk may type over it.
TEST_F(MdfeEncerramento, ProtocoloLidoDaCopiaAutorizada)
{
    const QString copia = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                          "versao=\"3.00\"><MDFe><infMDFe Id=\"MDFe%1\"/></MDFe><protMDFe versao=\"3.00\"><infProt>"
                          "<tpAmb>2</tpAmb><chMDFe>%1</chMDFe><nProt>%2</nProt><cStat>100</cStat></infProt>"
                          "</protMDFe></mdfeProc>";
    struct Caso {
        const char* nome;
        const char* mes;  // "" = no copy filed
        QString texto;
        const char* esperado;
    };
    const Caso casos[] = {
        {"no mês da emissão", "052026", copia.arg(chave, "935260000054321"), "935260000054321"},
        {"em outro mês", "062026", copia.arg(chave, "935260000054321"), ""},
        {"sem protocolo", "052026", "<mdfeProc><MDFe/></mdfeProc>", ""},
        {"nenhuma cópia", "", QString(), ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const char* mes : {"052026", "062026"})
            fs::DeleteFile(inst.pastas.autorizados + mes + "/" + chave + "-procMDFe.xml");
        if (*c.mes) {
            fs::CreateFolder(inst.pastas.autorizados + c.mes, true);
            ASSERT_TRUE(text::WriteAllLines(inst.pastas.autorizados + c.mes + "/" + chave + "-procMDFe.xml", {c.texto}));
        }
        frmMDF_Encerra w;
        ASSERT_TRUE(w.Load());
        EXPECT_EQ(w.txtnProt->text(), c.esperado);
        EXPECT_TRUE(w.txtnProt->isEnabled());
        EXPECT_FALSE(w.txtnProt->isReadOnly());
        w.Unload();
    }
}

// A closing dated before the manifest's issue (12/05/2026) is refused, naming the issue date,
// before anything is written; the issue day itself and any later day go on to the question.
// Of another issuer's manifest (its key of 04/2026) only the month of issue is known: a day
// before that month is refused.
TEST_F(MdfeEncerramento, DataAnteriorAEmissaoRecusada)
{
    monitor->Para();
    struct Caso {
        const char* digitada;
        const char* recusa;  // nullptr: goes on to "Confirma?"
    };
    const Caso nossos[] = {
        {"11/05/2026", "Erro! Data de encerramento (11/05/2026) anterior à emissão do MDF-e (12/05/2026)"},
        {"11/5/26", "Erro! Data de encerramento (11/05/2026) anterior à emissão do MDF-e (12/05/2026)"},
        {"31/12/2025", "Erro! Data de encerramento (31/12/2025) anterior à emissão do MDF-e (12/05/2026)"},
        {"12/05/2026", nullptr},
        {"13/05/2026", nullptr},
    };
    // Issued by the company on another installation: the authority takes the closing of a
    // manifest from its issuer only.
    const QString externa = *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 4, 20), "1", "77");
    const Caso deOutro[] = {
        {"31/03/2026", "Erro! Data de encerramento (31/03/2026) anterior à emissão do MDF-e (mês 04/2026)"},
        {"01/04/2026", nullptr},
    };
    for (const bool nosso : {true, false}) {
        if (!nosso) {
            Var.SerieDocumento.clear();
            Var.NumeroDocumento.clear();
            mdfe::DeixaChave(externa);
        }
        frmMDF_Encerra w;
        ASSERT_TRUE(w.Load());
        ASSERT_EQ(w.txtchave->text(), nosso ? chave : externa);
        for (const Caso& c : nosso ? std::vector<Caso>(std::begin(nossos), std::end(nossos))
                                   : std::vector<Caso>(std::begin(deOutro), std::end(deOutro))) {
            SCOPED_TRACE(c.digitada);
            w.txtnProt->setText("935260000012345");
            w.txtdtEnc->setText(c.digitada);
            dialogs.expectMsg(c.recusa ? Q(c.recusa) : QString("Confirma?"), c.recusa ? dlg::vbOK : dlg::vbNo);
            w.Command1_Click();
            EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
        }
        w.Unload();
    }
    dialogs.verify();
    EXPECT_EQ(Coluna("openc"), "");
}

// The wait crosses midnight: the authority registers the closing a second before it, and its answer
// is read after it. Recorded on the answer's own moment, never the clock's; an answer stating none
// records nothing, is named, and stays for the status query.
TEST_F(MdfeEncerramento, EsperaQueViraAMeiaNoiteGravaOMomentoDaResposta)
{
    struct Caso {
        const char* nome;
        const char* registro;  // dhRegEvento ("" none)
        const char* gravado;   // dtenc and HRenc recorded ("" nothing)
    };
    const Caso casos[] = {
        {"um segundo antes da meia-noite", "2026-05-12T23:59:59-03:00", "2026-05-12 23:59:59"},
        {"no primeiro segundo do dia", "2026-05-12T00:00:00-03:00", "2026-05-12 00:00:00"},
        {"sem dia", "", ""},
    };
    int numero = 40;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Var.NumeroDocumento = QString::number(++numero);
        chave = inst.manifesto(Var.NumeroDocumento);
        inst.autorizaManifesto(Var.NumeroDocumento, chave);
        eventos->encerramento.responde = false;
        eventos->encerramento.arquiva = false;
        relogio.Set(QDateTime(QDate(2026, 5, 12), QTime(23, 59, 50)));
        const QString resposta = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
        meia_noite::EscreveQuando(relogio, QDateTime(QDate(2026, 5, 13), QTime(0, 0, 1)), resposta,
                                  meia_noite::RetornoEvento("MDFe", chave, "110112", c.registro));
        const bool grava = *c.gravado != '\0';
        frmMDF_Encerra w;
        ASSERT_TRUE(w.Load());
        Solicita(w);
        relogio.OnAdvance({});
        EXPECT_EQ(clk::Date(), QDate(2026, 5, 13));  // read after midnight
        EXPECT_EQ(Coluna("openc", Var.NumeroDocumento) == "S", grava);
        EXPECT_EQ(grava ? Coluna("dtenc", Var.NumeroDocumento).left(10) + " " + Coluna("HRenc", Var.NumeroDocumento)
                        : Coluna("dtenc", Var.NumeroDocumento),
                  QString::fromLatin1(c.gravado));
        const QStringList avisos = nfe::estado::AvisosNaoMostrados(inst.banco());
        if (grava) {
            EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), "ENCERRAMENTO GRAVADO.");
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join('|').toStdString();
            continue;
        }
        meia_noite::ConfereSemDia(Itens(w.List1), w.Command3->isEnabled(), avisos, Q("MDF-e"), "ENCERRAMENTO",
                                  mdfe::ArquivoRespostaEvento(chave), resposta);
    }
}
