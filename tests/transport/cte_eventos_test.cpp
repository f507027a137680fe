// The transport document's events, status query and copies: the requests checked against the
// published schemas, the letters kept in CTEcartacorr, and the windows as the clerk uses them
// against the monitor stand-ins (answer, refusal, error report, no answer).
#include "resposta_meia_noite.h"
#include "cte_fixture.h"
#include "mdfe_eventos_apoio.h"
#include "mdfe_xml_apoio.h"

#include "nfe/consulta_situacao.h"
#include "nfe/estado_nfe.h"
#include "maintenance/frmcompactapasta.h"
#include "output/frmenviaemail.h"
#include "output/frmenvioemail2.h"
#include "shell/rotinas.h"
#include "platform/clock.h"
#include "platform/listas.h"
#include "platform/process.h"
#include "nfe/porta_pacote.h"
#include "platform/text.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "standin_comandos.h"
#include "standin_uninfe_cte_eventos.h"
#include "eventos_aceitos.h"
#include "standin_uninfe_eventos.h"
#include "support/estacao_filha.h"
#include "support/execucao_morta.h"
#include "support/qt_env.h"
#include "support/resposta_anterior_mostrada.h"
#include "support/resposta_assentada.h"
#include "support/xsd_check.h"
#include "transport/cte_copias.h"
#include "nfe/cartacorrecao.h"
#include "nfe/regras_pedido.h"
#include "transport/cte_eventos.h"
#include "transport/entregas_transporte.h"
#include "transport/estado_cte.h"
#include "transport/frmCTE.h"
#include "transport/frmCTE_CartaCorr.h"
#include "transport/frmCTE_ConsultaSIT.h"
#include "transport/frmCTe_Cancela.h"
#include "fiscalfiles/frmspedpis.h"
#include "support/escolhas_efd.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <cstdio>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

struct CteEventosInstall : CteInstall {
    CteEventosInstall() : pastas(MdfeXmlInstall::PastasDoMonitor(programa()))
    {
        Var.PastaAcbrCte = monitor();
    }
    standin::PastasUniNfe pastas;
};

class CteEventos : public ::testing::Test {
protected:
    CteEventos()
    {
        janelas::Reinicia();
        relogio.SetFastTimers(true);
        chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "15");
        // Keyed, then authorised by its owner from the copy the monitor filed.
        inst.conhecimento("1", "15", "2026-05-12", "P", chave, "TOMADOR LTDA", "24681357000140", 1500.0);
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "15";
        autorizado = inst.autorizado(QDate(2026, 5, 12), chave);
        EXPECT_TRUE(cte::RegistraAutorizacao(*inst.cte(), "1", "15", chave, autorizado));
        Var.RetornoBusca2 = autorizado;
        monitor = std::make_unique<standin::StandInUniNfe>(inst.pastas);
        eventos = standin::RegistraEventosCte(*monitor);
        consultas = standin::AtendeEventos(*monitor);
        monitor->Inicia();
    }
    ~CteEventos() override
    {
        Var.SerieDocumento.clear();
        Var.NumeroDocumento.clear();
        Var.RetornoBusca2 = QVariant();
        janelas::Reinicia();
    }

    static QStringList Itens(const QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    QString Coluna(const QString& coluna, const QString& numero = "15") const
    {
        return inst.cte()->Scalar("select " + coluna + " from cte where serie = '1' and ctenr = ?", {numero}).toString();
    }
    QString Arquivado(const QString& mes, const QString& nome) const { return inst.pastas.autorizados + mes + "/" + nome; }
    // The event a window handed over, as the monitor filed it with the authority's answer: the
    // request in layout 4.00 and valid against its schemas, the answer the 4.00 one.
    static testing::AssertionResult Evento400(const QString& arquivado)
    {
        const QByteArray proc = MdfeXmlInstall::Le(arquivado).toUtf8();
        const qsizetype ini = proc.indexOf("<eventoCTe"), fim = proc.indexOf("</eventoCTe>");
        if (ini < 0 || fim < ini)
            return testing::AssertionFailure() << "no eventoCTe in " << arquivado.toStdString();
        if (!proc.contains("<retEventoCTe versao=\"4.00\""))
            return testing::AssertionFailure() << "answer not in layout 4.00: " << proc.toStdString();
        QByteArray pedido = proc.mid(ini, fim + 12 - ini);
        // Without the signature the monitor added: the checker puts its own placeholder.
        if (const qsizetype a = pedido.indexOf("<Signature"); a >= 0)
            pedido.remove(a, pedido.indexOf("</Signature>") + 12 - a);
        if (!pedido.contains("versao=\"4.00\"") || !pedido.contains("versaoEvento=\"4.00\""))
            return testing::AssertionFailure() << "request not in layout 4.00: " << pedido.toStdString();
        QTemporaryDir dir;
        const QString caminho = dir.path() + "/evento.xml";
        if (!text::WriteFileAtomic(caminho, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + pedido))
            return testing::AssertionFailure() << "not written";
        return xsdcheck::Valida({caminho});
    }

    CteEventosInstall inst;
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0, 0))};
    std::unique_ptr<standin::StandInUniNfe> monitor;
    std::shared_ptr<standin::RespostasEventosCte> eventos;
    std::shared_ptr<standin::RespostasEventos> consultas;
    QString chave, autorizado;
};

// ---- requests and routines ----

TEST_F(CteEventos, PedidosValidamNoEsquema)
{
    QTemporaryDir dir;
    mdfe::CabecalhoEvento c{chave, "35", "2", MdfeInstall::kCnpjEmitente, "2026-05-12T10:00:00-03:00"};
    QStringList arquivos;
    auto grava = [&](const QString& nome, const QByteArray& bytes) {
        const QString caminho = dir.path() + "/" + nome;
        EXPECT_TRUE(text::WriteFileAtomic(caminho, bytes));
        arquivos << caminho;
        return QString::fromUtf8(bytes);
    };
    const QString canc = grava("canc.xml", cte::PedidoCancelamento(c, " 135260000012345 ",
                                                                     Q("  Erro de digitação & valor < correto  ")));
    // Layout 4.00: the frame's version, and the sequence in three digits at the end of the Id.
    EXPECT_TRUE(canc.contains("<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">"));
    EXPECT_TRUE(canc.contains("<detEvento versaoEvento=\"4.00\">"));
    EXPECT_TRUE(canc.contains("<infEvento Id=\"ID110111" + chave + "001\">"));
    EXPECT_TRUE(canc.contains("<xJust>Erro de digitacao E valor &lt; correto</xJust>"));
    EXPECT_TRUE(canc.contains("<nProt>135260000012345</nProt>"));
    // Letters: none, one with an empty item number, several; the smallest and largest sequence.
    const cte::ItemCarta a{0, 1, "ide", "natOp", Q("PRESTAÇÃO DE SERVIÇO"), ""};
    const cte::ItemCarta b{0, 1, "rem", "xNome", "REMETENTE & FILHOS", "1"};
    const QString uma = grava("cce-1.xml", cte::PedidoCarta(c, 1, {a}));
    EXPECT_TRUE(uma.contains("<infEvento Id=\"ID110110" + chave + "001\">"));
    EXPECT_TRUE(uma.contains("<nSeqEvento>1</nSeqEvento>"));
    EXPECT_FALSE(uma.contains("nroItemAlterado"));
    const QString duas = grava("cce-99.xml", cte::PedidoCarta(c, 99, {a, b}));
    EXPECT_TRUE(duas.contains("ID110110" + chave + "099\""));
    EXPECT_TRUE(duas.contains("<valorAlterado>REMETENTE &amp; FILHOS</valorAlterado>"));
    EXPECT_TRUE(duas.contains("<nroItemAlterado>1</nroItemAlterado>"));
    const QString sit =
        grava("sit.xml", (nfe::consulta::LinhasPedido(chave, "2", nfe::consulta::Documento::Cte).join("\r\n") + "\r\n").toUtf8());
    EXPECT_TRUE(sit.contains("<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">"));
    EXPECT_TRUE(xsdcheck::Valida(arquivos));
    // Every line ends with CR LF.
    EXPECT_EQ(uma.count("\r\n"), uma.count('\n'));
}

TEST_F(CteEventos, DataHoraDoEventoPeloHorarioDeVerao)
{
    const QDateTime t(QDate(2026, 1, 5), QTime(23, 59, 59));
    EXPECT_EQ(mdfe::DataHoraEventoMdf(t, "0"), "2026-01-05T23:59:59-03:00");
    EXPECT_EQ(mdfe::DataHoraEventoMdf(t, "1"), "2026-01-05T23:59:59-02:00");
}

// The authorisation's protocol is read from the copy only where the copy authorises this key of
// the company in its environment, on whichever line it stands; never markup, another key's, a
// refusal's or another environment's.
TEST_F(CteEventos, ProtocoloDaAutorizacao)
{
    QTemporaryDir dir;
    const QString cnpj = MdfeInstall::kCnpjEmitente;
    const QString amb = Var.Ambiente.trimmed();
    ASSERT_FALSE(amb.isEmpty());
    const QString outroAmb = amb == "1" ? "2" : "1";
    const QString outra = *cte::ChaveCte("35", cnpj, QDate(2026, 5, 12), "1", "16");
    auto prot = [&](const QString& ch, const QString& nProt, const QString& cStat, const QString& tpAmb) {
        return "<protCTe><infProt><tpAmb>" + tpAmb + "</tpAmb><chCTe>" + ch + "</chCTe><nProt>" + nProt +
               "</nProt><cStat>" + cStat + "</cStat></infProt></protCTe>";
    };
    const struct {
        QStringList linhas;
        QString protocolo;
    } casos[] = {
        {{"<cteProc>" + prot(chave, "135260000054321", "100", amb) + "</cteProc>"}, "135260000054321"},
        {{"<cteProc><protCTe><infProt>", "<tpAmb>" + amb + "</tpAmb><chCTe>" + chave + "</chCTe>",
          "<nProt>135260000054321</nProt>", "<cStat>150</cStat></infProt></protCTe></cteProc>"},
         "135260000054321"},
        // Another key's protocol beside this key's is not taken.
        {{"<x>" + prot(outra, "111111111111111", "100", amb) + prot(chave, "222222222222222", "100", amb) + "</x>"},
         "222222222222222"},
        {{"<cteProc>" + prot(chave, "13526000005432", "100", amb) + "</cteProc>"}, ""},
        {{"<cteProc>" + prot(chave, "135260000054321", "539", amb) + "</cteProc>"}, ""},
        {{"<cteProc>" + prot(chave, "135260000054321", "100", outroAmb) + "</cteProc>"}, ""},
        {{"<cteProc>" + prot(outra, "135260000054321", "100", amb) + "</cteProc>"}, ""},
        {{"<cteProc><protC"}, ""},
        {{""}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linhas.join("|").toStdString());
        ASSERT_TRUE(text::WriteAllLines(dir.path() + "/a.xml", c.linhas));
        EXPECT_EQ(transporte::ProtocoloDaAutorizacao(dir.path() + "/a.xml", "chCTe", chave, cnpj), c.protocolo);
    }
    EXPECT_EQ(transporte::ProtocoloDaAutorizacao(dir.path() + "/falta.xml", "chCTe", chave, cnpj), "");
    // The window's reading: the copy the fixture filed.
    EXPECT_EQ(cte::ProtocoloAutorizado(QDate(2026, 5, 12), chave), "135260000054321");
}

TEST_F(CteEventos, CartasNumeradasPorCte)
{
    auto banco = inst.cte();
    EXPECT_EQ(cte::ProximaCarta(*banco, "1", "15"), 1);
    cte::GravaItemCarta(*banco, "1", "15", {0, 1, "ide", "natOp", "A", ""});
    cte::GravaItemCarta(*banco, "1", "15", {0, 2, "rem", "xNome", Q("JOÃO"), "1"});
    cte::GravaItemCarta(*banco, "1", "15", {0, 2, "ide", "CFOP", "5353", "2"});
    cte::GravaItemCarta(*banco, "1", "150", {0, 9, "ide", "CFOP", "5353", ""});  // another CT-e
    EXPECT_EQ(cte::ProximaCarta(*banco, "1", "15"), 3);
    const auto itens = cte::ItensCarta(*banco, "1", "15", 2);
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0].idgrupo + itens[1].idgrupo, "iderem");
    EXPECT_EQ(itens[1].texto, "JOAO");
    EXPECT_EQ(cte::OutrasCartas(*banco, "1", "15", 2).size(), 1);
    for (const auto& i : itens)
        cte::ApagaItemCarta(*banco, i.id);
    EXPECT_EQ(cte::ProximaCarta(*banco, "1", "15"), 2);
    // The letter number compares as a number: 10 after 9.
    cte::GravaItemCarta(*banco, "1", "15", {0, 9, "a", "b", "c", ""});
    cte::GravaItemCarta(*banco, "1", "15", {0, 10, "a", "b", "c", ""});
    EXPECT_EQ(cte::ProximaCarta(*banco, "1", "15"), 11);
}

TEST_F(CteEventos, LinhasDaRespostaDaCarta)
{
    EXPECT_EQ(cte::LinhasRespostaCarta("<a><cStat>128</cStat><b><cStat>135</cStat><c>\r\n<x>\r\n"),
              QStringList{"135</cStat><c>"});
    EXPECT_EQ(cte::LinhasRespostaCarta("<r><cStat>135</cStat><x>"), QStringList{"135</cStat><x>"});
    EXPECT_TRUE(cte::LinhasRespostaCarta("<r>sem status</r>\r\n").isEmpty());

    // The event's status, not the batch's, decides whether the letter was registered.
    const struct {
        const char* resposta;
        const char* status;
        bool registrada;
    } casos[] = {
        {"<retEventoCTe><infEvento><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>", "135", true},
        {"<retEventoCTe><infEvento><cStat>136</cStat><xMotivo>Registrado sem vinculo</xMotivo>", "136", true},
        {"<lote><cStat>128</cStat><ret><cStat>135</cStat><xMotivo>ok</xMotivo>", "135", true},
        {"<lote><cStat>128</cStat><ret><cStat>631</cStat><xMotivo>Duplicidade</xMotivo>", "631", false},
        {"<retEventoCTe><infEvento><cStat>100</cStat></infEvento>", "100", false},
        {"<r>sem status</r>", "", false},
        {"", "", false},
    };
    for (const auto& c : casos) {
        const QString status = cte::StatusRespostaCarta(c.resposta);
        EXPECT_EQ(status, c.status) << c.resposta;
        EXPECT_EQ(nfe::cce::Registrada(status), c.registrada) << c.resposta;
    }
}

TEST_F(CteEventos, CompetenciaEPacoteDoMes)
{
    EXPECT_EQ(cte::CompetenciaAnterior(QDate(2024, 3, 31)), "022024");
    EXPECT_EQ(cte::CompetenciaAnterior(QDate(2024, 1, 1)), "122023");
    const QString mes = inst.pastas.autorizados + "042026/";
    fs::CreateFolder(mes, true);
    // The package's exit takes the CT-e (of the company, valid); the event is no archive it knows.
    const QString a = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 4, 10), "1", "1");
    const QString b = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 4, 10), "1", "2");
    ASSERT_TRUE(text::WriteFileAtomic(mes + "A-procCTe.xml", documento_valido::ProcCTe(a)));
    ASSERT_TRUE(text::WriteFileAtomic(mes + "B-PROCCTE.XML", documento_valido::ProcCTe(b)));
    for (const char* n : {"A_110111_01-procEventoCTe.xml", "C-procNFe.xml", "D-procMDFe.xml"})
        ASSERT_TRUE(text::WriteAllLines(mes + n, {"<x/>"}));
    // An older version's package, gathered straight into the work folder, goes into no click's.
    fs::CreateFolder(cte::PastaMovimentos(), true);
    ASSERT_TRUE(text::WriteAllLines(cte::PastaMovimentos() + "velho-procCTe.xml", {"<x/>"}));
    QFile(cte::PastaMovimentos() + "velho-procCTe.xml").setPermissions(QFileDevice::ReadOwner);
    QString erro;
    QList<pacote::Recusado> recusados;
    const auto copiados = cte::PreparaMovimento(mes, &erro, nullptr, &recusados);
    ASSERT_TRUE(copiados) << erro.toStdString();
    EXPECT_EQ(*copiados, (QStringList{"A-procCTe.xml", "B-PROCCTE.XML"}));
    EXPECT_EQ(fs::ListFiles(cte::PastaMovimento()), *copiados);
    ASSERT_EQ(recusados.size(), 1);
    EXPECT_EQ(QFileInfo(recusados[0].arquivo).fileName(), "A_110111_01-procEventoCTe.xml");
}

// The month's CT-e package carries the very bytes its exit checked: a CT-e rewritten between the
// check and its copy (same size in place, or another size) is not in the click's folder and comes
// back apart as changed after it was checked, through the package and its notice; the untouched
// one goes whole.
TEST_F(CteEventos, PacoteDoMesDeixaForaOArquivoAlteradoDepoisDeConferido)
{
    const QString mes = inst.pastas.autorizados + "042026/";
    fs::CreateFolder(mes, true);
    const QString a = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 4, 10), "1", "1");
    const QString b = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 4, 10), "1", "2");
    const QByteArray bom = documento_valido::ProcCTe(a);
    QByteArray mesmoTamanho = bom;
    mesmoTamanho.replace("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>");
    ASSERT_NE(mesmoTamanho, bom);
    ASSERT_TRUE(text::WriteFileAtomic(mes + "B-procCTe.xml", documento_valido::ProcCTe(b)));
    struct Caso {
        const char* nome;
        bool noLugar;
        QByteArray xml;
    };
    const auto semGancho = qScopeGuard([] { pacote::SetAposConferirTestHook({}); });
    for (const Caso& caso : {Caso{"same size, in place", true, mesmoTamanho}, Caso{"another size", false, bom + "\n"}}) {
        SCOPED_TRACE(caso.nome);
        ASSERT_TRUE(text::WriteFileAtomic(mes + "A-procCTe.xml", bom));
        int reescritas = 0;
        pacote::SetAposConferirTestHook([&](const QStringList& arquivos) {
            if (reescritas > 0 || !arquivos.contains(mes + "A-procCTe.xml"))
                return;
            ++reescritas;
            if (caso.noLugar) {
                QFile f(mes + "A-procCTe.xml");
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_EQ(f.write(caso.xml), caso.xml.size());
            } else {
                ASSERT_TRUE(text::WriteFileAtomic(mes + "A-procCTe.xml", caso.xml));
            }
        });
        const cte::Movimento m = cte::ReuneMovimento(mes, {});
        pacote::SetAposConferirTestHook({});
        EXPECT_EQ(reescritas, 1);
        ASSERT_TRUE(m.copiados) << m.erro.toStdString();
        EXPECT_EQ(*m.copiados, QStringList{"B-procCTe.xml"});
        EXPECT_EQ(fs::ListFiles(m.pasta), QStringList{"B-procCTe.xml"});
        EXPECT_EQ(text::ReadAllBytes(fs::Join(m.pasta, "B-procCTe.xml")).value_or(QByteArray()),
                  documento_valido::ProcCTe(b));
        EXPECT_TRUE(m.recusados.isEmpty());
        ASSERT_EQ(m.alterados.size(), 1);
        EXPECT_EQ(QFileInfo(m.alterados[0].arquivo).fileName(), "A-procCTe.xml");
        const QString aviso = pacote::AvisoDoPacote("CT-e", "042026", m.fora, m.recusados, m.alterados);
        EXPECT_TRUE(aviso.contains(Q("A-procCTe.xml: alterado depois de conferido"))) << aviso.toStdString();
    }
}

// ---- cancellation window ----

class CteCancelamento : public CteEventos {
protected:
    void Solicita(frmCTe_Cancela& w, const std::vector<std::pair<QString, int>>& depois = {},
                  const QString& motivo = Q("erro na emissão do conhecimento"))
    {
        w.txtMotivo->setText(motivo);
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        for (const auto& [texto, resposta] : depois)
            dialogs.expectMsg(texto, resposta);
        w.Command1_Click();
    }
    static bool Botoes(const frmCTe_Cancela& w, bool solicitar, bool voltar, bool confirmar)
    {
        return w.Command1->isEnabled() == solicitar && w.Command2->isEnabled() == voltar &&
               w.Command3->isEnabled() == confirmar && w.Command3->text() == "CONFIRMAR";
    }
};

TEST_F(CteCancelamento, RegistradoConfirmadoEImpresso)
{
    const QString motivo = Q("Conhecimento emitido com o tomador errado, será substituído por outro");
    frmCTe_Cancela w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.windowTitle(), "Cancelamnto do CTe");
    EXPECT_EQ(w.txtchave->text(), chave);
    EXPECT_EQ(w.txtnProt->text(), "135260000054321");
    Solicita(w, {}, motivo);
    // The reason was taken without accents before the question.
    EXPECT_EQ(dialogs.messages().front().prompt, "Confirma?");
    EXPECT_EQ(w.txtMotivo->text(), rotinas::TiraAcentos(motivo));
    EXPECT_EQ(Itens(w.List1), (QStringList{"Crianvo Arquivo XML...", "XML Gerado Com Sucesso... Validando.....",
                                           Q("CÓDIGO DE RETORNO --> 135"),
                                           "MENSAGEM DE RETORNO > Evento registrado e vinculado a CT-e",
                                           "CANCELAMENTO REGISTRADO PELA SEFAZ! GRAVANDO...", "CANCELAMENTO GRAVADO."}));
    EXPECT_TRUE(Botoes(w, true, true, true));
    EXPECT_EQ(Var.CaminhoArquivo, inst.pastas.envio + chave + "-env-canc.xml");
    EXPECT_EQ(Coluna("ok"), "C");  // recorded as the answer came
    EXPECT_EQ(w.DBGrid1->texto(0, "ok"), "C");

    relogio.Advance(3600);  // the confirmation does not write it again
    StandInComandos impressora(inst.monitor(), inst.monitor() + "pdf/");
    dialogs.expectMsg("Desejs imprimir?", dlg::vbYes);
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Coluna("ok") + Coluna("dtc") + Coluna("hrc"), "C2026-05-1210:00:00");
    EXPECT_EQ(Coluna("motc"), rotinas::TiraAcentos(motivo).left(50));
    EXPECT_EQ(Coluna("NmUsuC"), "MARIA");
    EXPECT_EQ(impressora.Processa(), 1);
    EXPECT_TRUE(impressora.linhas().value(0).startsWith("CTE.ImprimirEvento"));
    EXPECT_TRUE(impressora.linhas().value(0).contains(chave + "_110111_01-procEventoCTe.xml"));
    EXPECT_TRUE(Evento400(Arquivado("052026", chave + "_110111_01-procEventoCTe.xml")));
}

// Cancelled at the authority (registered answer, or the archive alone): the CT-e is recorded
// at once, so leaving by VOLTAR keeps it cancelled here too.
TEST_F(CteCancelamento, AceitoFicaGravadoAoSairPorVoltar)
{
    int numero = 20;
    for (const EventoAceito& c : kEventosAceitos) {
        SCOPED_TRACE(c.nome);
        // Each case on an authorised CT-e of its own.
        Var.NumeroDocumento = QString::number(++numero);
        chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", Var.NumeroDocumento);
        inst.conhecimento("1", Var.NumeroDocumento, "2026-05-12", "P", chave, "TOMADOR LTDA", "24681357000140", 1500.0);
        Var.RetornoBusca2 = inst.autorizado(QDate(2026, 5, 12), chave);
        ASSERT_TRUE(cte::RegistraAutorizacao(*inst.cte(), "1", Var.NumeroDocumento, chave, Var.RetornoBusca2.toString()));
        const QString arquivo = Arquivado("052026", chave + "_110111_01-procEventoCTe.xml");
        eventos->cancelamento.cStat = c.cStat;
        eventos->cancelamento.responde = c.responde;
        eventos->cancelamento.arquiva = c.arquiva;
        if (c.arquivoAntes) {
            fs::CreateFolder(inst.pastas.autorizados + "052026", true);
            ASSERT_TRUE(text::WriteFileAtomic(arquivo, EventoRegistrado(QFileInfo(arquivo).fileName())));
        }
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        w.txtnProt->setText("135260000054321");
        if (c.arquivoAntes) {
            // Filed before any request: recorded as the window opens; a request would be refused.
            EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), "CANCELAMENTO GRAVADO.");
            w.txtMotivo->setText(Q("Tomador errado no conhecimento"));
            dialogs.expectMsg(Q("CT-e já cancelado!"));
            w.Command1_Click();
            EXPECT_FALSE(fs::FileExists(inst.pastas.envio + chave + "-env-canc.xml"));
        } else {
            Solicita(w, {}, Q("Tomador errado no conhecimento"));
            EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), "CANCELAMENTO GRAVADO.");
        }
        w.Command2_Click();
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_EQ(Coluna("ok", Var.NumeroDocumento) + " " + Coluna("dtc", Var.NumeroDocumento) + " " + Coluna("hrc", Var.NumeroDocumento), "C 2026-05-12 10:00:00");
        EXPECT_EQ(Coluna("NmUsuC", Var.NumeroDocumento), "MARIA");
    }
}

// A recording that fails is shown; the CT-e stays as it was and CONFIRMAR tries again.
TEST_F(CteCancelamento, GravacaoQueFalhaEAvisadaEConfirmarTentaDeNovo)
{
    inst.cte()->Execute("create trigger trava_cte before update on cte begin select raise(abort, 'banco travado'); end");
    frmCTe_Cancela w;
    ASSERT_TRUE(w.Load());
    w.txtnProt->setText("135260000054321");
    Solicita(w, {{"banco travado", dlg::vbOK}});
    EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), Q("FALHA AO GRAVAR O CANCELAMENTO! CLIQUE NO BOTÃO CONFIRMAR."));
    EXPECT_TRUE(Botoes(w, true, true, true));
    EXPECT_EQ(Coluna("ok"), "A");

    inst.cte()->Execute("drop trigger trava_cte");
    dialogs.expectMsg("Desejs imprimir?", dlg::vbNo);
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Coluna("ok"), "C");
}

// The window's recording failed; before its clerk pressed CONFIRMAR the start recorded the
// filed cancellation. The late confirmation keeps that recording: its moment, reason and user.
TEST_F(CteCancelamento, ConfirmacaoTardiaNaoGravaDeNovo)
{
    inst.cte()->Execute("create trigger trava_cte before update on cte begin select raise(abort, 'banco travado'); end");
    frmCTe_Cancela w;
    ASSERT_TRUE(w.Load());
    Solicita(w, {{"banco travado", dlg::vbOK}}, Q("Conhecimento em duplicidade com o de número 14"));
    ASSERT_EQ(Coluna("ok"), "A");
    inst.cte()->Execute("drop trigger trava_cte");

    relogio.Advance(3600);
    EXPECT_EQ(cte::RegistraCancelamentosArquivados(*cte::BancoCte(), clk::Date()), 1);
    const QString gravado = Coluna("ok") + "|" + Coluna("dtc") + "|" + Coluna("hrc") + "|" + Coluna("motc") + "|" +
                            Coluna("NmUsuC");
    EXPECT_EQ(gravado, "C|2026-05-12|10:00:00|Conhecimento em duplicidade com o de numero 14|");

    relogio.Advance(3600);
    dialogs.expectMsg("Desejs imprimir?", dlg::vbNo);
    w.Command3_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), Q("CANCELAMENTO JÁ GRAVADO ANTES: NADA FOI ALTERADO."));
    EXPECT_EQ(Coluna("ok") + "|" + Coluna("dtc") + "|" + Coluna("hrc") + "|" + Coluna("motc") + "|" + Coluna("NmUsuC"),
              gravado);
    dialogs.verify();
}

// A reason under the 15 characters the authority takes is asked again before anything is
// written, in the request and in the recovery by the status query alike.
TEST_F(CteCancelamento, MotivoCurtoPerguntadoDeNovo)
{
    frmCTe_Cancela w;
    ASSERT_TRUE(w.Load());
    w.txtnProt->setText("135260000054321");
    for (const QString& motivo : {QString("ERRO DIGITACAO"), QString("VALOR ERRADO"), QString("  ERRO DIGITACAO  ")}) {
        SCOPED_TRACE(motivo.toStdString());
        w.txtMotivo->setText(motivo);
        dialogs.expectMsg("Justificativa de cancelamento insuficiente!");
        w.Command1_Click();
        EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
        w.txtMotivo->setText(motivo);
        dialogs.expectMsg("Justificativa de cancelamento insuficiente!");
        w.Command4_Click();
        EXPECT_FALSE(fs::FolderExists(inst.pastas.enviados + "emprocessamento/") &&
                     !fs::ListFiles(inst.pastas.enviados + "emprocessamento/").isEmpty());
        EXPECT_TRUE(w.Command1->isEnabled());
    }
    Solicita(w, {}, "ERRO DE DIGITACAO");
    EXPECT_EQ(Var.CaminhoArquivo, inst.pastas.envio + chave + "-env-canc.xml");
}

// The authority takes a CT-e's cancellation up to 168 hours after its authorisation (the
// protocol of the authorised copy); without the moment there, up to 168 hours after the end of
// the day of issue (12/05/2026). A later one, 212 hours after as a clerk once sent, is refused
// naming the limit before anything is written.
TEST_F(CteCancelamento, ForaDasCentoESessentaEOitoHorasRecusado)
{
    monitor->Para();
    struct Caso {
        const char* dhRecbto;  // nullptr: the authorised copy has none
        QDateTime agora;
        const char* recusa;  // nullptr: goes on to "Confirma?"
    };
    const Caso casos[] = {
        {"2026-05-12T10:00:00-03:00", QDateTime(QDate(2026, 5, 19), QTime(10, 0, 0)), nullptr},
        {"2026-05-12T10:00:00-03:00", QDateTime(QDate(2026, 5, 19), QTime(10, 0, 1)),
         "Erro! Cancelamento fora do prazo: a SEFAZ aceita o cancelamento do CT-e até 168 horas após a autorização, "
         "que foi em 12/05/2026 10:00:00 (prazo encerrado em 19/05/2026 10:00:00)."},
        {"2026-05-12T10:00:00-03:00", QDateTime(QDate(2026, 5, 21), QTime(6, 0, 0)), "até 168 horas"},
        {"2026-05-12T10:00:00-03:00", QDateTime(QDate(2026, 5, 12), QTime(10, 0, 0)), nullptr},
        {nullptr, QDateTime(QDate(2026, 5, 19), QTime(23, 59, 59)), nullptr},
        {nullptr, QDateTime(QDate(2026, 5, 20), QTime(0, 0, 0)),
         "Erro! Cancelamento fora do prazo: a SEFAZ aceita o cancelamento do CT-e até 168 horas após a autorização, e "
         "a emissão foi em 12/05/2026: o prazo se encerrou, no mais tardar, em 19/05/2026 23:59:59."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.dhRecbto ? c.dhRecbto : "sem dhRecbto") + " " + c.agora.toString().toStdString());
        const QString protocolo = c.dhRecbto ? QString("<dhRecbto>%1</dhRecbto>").arg(c.dhRecbto) : QString();
        ASSERT_TRUE(text::WriteAllLines(autorizado, {"<cteProc><protCTe><infProt><chCTe>" + chave + "</chCTe>" + protocolo +
                                                     "<nProt>135260000054321</nProt><cStat>100</cStat></infProt></protCTe>"
                                                     "</cteProc>"}));
        relogio.Set(c.agora);
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        w.txtMotivo->setText(Q("erro na emissão do conhecimento"));
        dialogs.expectMsg(c.recusa ? Q(c.recusa) : QString("Confirma?"), c.recusa ? dlg::vbOK : dlg::vbNo);
        w.Command1_Click();
        if (c.recusa) {
            EXPECT_EQ(Itens(w.List1).value(0), dialogs.messages().back().prompt);
        }
        EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
        EXPECT_TRUE(Botoes(w, true, true, true));
        w.Unload();
    }
    dialogs.verify();
    EXPECT_EQ(Coluna("ok"), "A");
}

TEST_F(CteCancelamento, RecusadoEOCodigo100SemEventoNaoCancela)
{
    eventos->cancelamento.cStat = "220";
    eventos->cancelamento.xMotivo = "Rejeicao: CT-e autorizado ha mais de 7 dias";
    frmCTe_Cancela w;
    ASSERT_TRUE(w.Load());
    Solicita(w);
    EXPECT_EQ(Itens(w.List1).mid(2), (QStringList{Q("CÓDIGO DE RETORNO --> 220"),
                                                  "MENSAGEM DE RETORNO > Rejeicao: CT-e autorizado ha mais de 7 dias"}));
    EXPECT_TRUE(Botoes(w, true, true, false));
    eventos->cancelamento.cStat = "100";
    eventos->cancelamento.arquiva = false;
    Solicita(w);
    EXPECT_TRUE(Botoes(w, true, true, true));
    dialogs.expectMsg(Q("Cancelamento não homologado!"));
    w.Command3_Click();
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_EQ(Coluna("ok"), "A");
}

// The CT-e's cancellation is handed over; the monitor lets it out of processing before the
// authority answers and the clerk gives the wait up. While it is out a second cancellation and a
// letter are refused, with nothing handed over; its late registration is then recorded.
TEST_F(CteCancelamento, ASecondEventWhileTheCancellationIsOutIsRefused)
{
    eventos->cancelamento.atraso = 1000;
    eventos->cancelamento.liberaApos = 0;
    {
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}});
    }
    dialogs.verify();
    EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
    const QString fora = Q("O cancelamento do CT-e foi enviado e aguarda o retorno da SEFAZ!");
    {
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        w.txtMotivo->setText(Q("erro na emissão do conhecimento"));
        dialogs.expectMsg(fora);
        w.Command1_Click();
        // The program's own refusal: nothing was sent, and it is not shown as the authority's 631.
        EXPECT_FALSE(dialogs.messages().back().prompt.contains(Q("Rejeição 631")));
        EXPECT_TRUE(dialogs.messages().back().prompt.contains(Q("Recusa do sistema")));
    }
    const auto carta = cte::PermiteConhecimento(*inst.cte(), "1", "15", cte::Acao::Corrigir);
    EXPECT_TRUE(carta.mensagem.startsWith(fora)) << carta.Texto().toStdString();
    dialogs.verify();
    EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
    EXPECT_EQ(Coluna("ok"), "A");

    // Registered late: recorded from its archive, the CT-e is cancelled.
    relogio.Advance(1000);
    monitor->Processa();
    EXPECT_EQ(cte::EstadoDoConhecimento(*inst.cte(), "1", "15"), cte::Estado::Cancelado);
}

TEST_F(CteCancelamento, RespostaDeErroESemResposta)
{
    eventos->cancelamento.erro = true;
    eventos->cancelamento.textoErro = "Rejeicao: Falha no Schema XML;Elemento xJust com tamanho invalido";
    // The authorised copy holds no protocol: nothing is proposed, the clerk types it.
    ASSERT_TRUE(text::WriteAllLines(autorizado, {"<cteProc><protCTe><infProt><chCTe>" + chave +
                                                 "</chCTe></infProt></protCTe></cteProc>"}));
    frmCTe_Cancela w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_EQ(w.txtnProt->text(), "");
    w.txtnProt->setText("135260000054321");
    Solicita(w);
    EXPECT_EQ(Itens(w.List1).mid(2), (QStringList{"Erro a validar xml....", "Rejeicao: Falha no Schema XML",
                                                  "Elemento xJust com tamanho invalido"}));
    EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + chave + "-eve.err"));
    // Every ending leaves the way to ask again or to leave.
    EXPECT_TRUE(Botoes(w, true, true, false));

    // An earlier answer of the key is no answer to this request.
    ASSERT_TRUE(text::WriteAllLines(inst.pastas.retorno + chave + "-eve.xml", {"<r><cStat>135</cStat></r>"}));
    eventos->cancelamento.erro = false;
    monitor->Para();
    Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbYes}, {"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}});
    EXPECT_EQ(Itens(w.List1).mid(2), QStringList{Q("Interrompido pelo usuário...")});
    EXPECT_TRUE(Botoes(w, true, true, false));
    EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + chave + "-eve.xml"));
    EXPECT_EQ(Coluna("ok"), "A");
    // The request as the monitor would take it.
    const QString pedido = inst.pastas.envio + chave + "-env-canc.xml";
    EXPECT_TRUE(QString::fromUtf8(lerArquivo(pedido)).contains("<dhEvento>2026-05-12T10:00:0"));
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
}

// The clerk gives the wait up while the monitor is not running; it sends the request later and
// files the registered event. The window opened again on the CT-e records the cancellation.
TEST_F(CteCancelamento, RegistradoDepoisDaEsperaEGravadoAoReabrir)
{
    monitor->Para();
    {
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}}, "CONHECIMENTO EM DUPLICIDADE");
        EXPECT_EQ(Coluna("ok"), "A");
    }
    monitor->Processa();
    ASSERT_TRUE(fs::FileExists(Arquivado("052026", chave + "_110111_01-procEventoCTe.xml")));
    frmCTe_Cancela w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(Coluna("ok") + Coluna("motc"), "CCONHECIMENTO EM DUPLICIDADE");
    EXPECT_EQ(Itens(w.List1).value(1), Q("CANCELAMENTO GRAVADO."));
}

// Registered after the wait and never shown again in its window: the start records it (on the
// event's day, with the justification sent), once.
TEST_F(CteCancelamento, RegistradoDepoisDaEsperaEGravadoNoInicio)
{
    monitor->Para();
    {
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}}, "CONHECIMENTO EM DUPLICIDADE");
    }
    monitor->Processa();
    const QDate enviado = clk::Date();
    relogio.Advance(40 * 86400);  // the next start, in another month
    EXPECT_EQ(Coluna("ok"), "A");
    EXPECT_EQ(cte::RegistraCancelamentosArquivados(*cte::BancoCte(), clk::Date()), 1);
    EXPECT_EQ(Coluna("ok") + Coluna("motc"), "CCONHECIMENTO EM DUPLICIDADE");
    EXPECT_EQ(Coluna("dtc").left(10), db::DateIso(enviado));
    EXPECT_EQ(cte::RegistraCancelamentosArquivados(*cte::BancoCte(), clk::Date()), 0);
}

// Registered after the wait, the monitor filing no archive: its answer alone lies in the return
// folder when the owner's run reads it forty days later. The cancellation is recorded on the moment
// the answer says the authority registered it, never on the day the run reads it; an answer that
// states no such moment records nothing, names the CT-e to the clerk once however many runs read
// it, and stays where it lies for the status query.
class CteCancelamentoTardio : public CteCancelamento, public ::testing::WithParamInterface<bool> {};

TEST_P(CteCancelamentoTardio, RespostaDatadaPeloRegistroDaSefazNuncaPeloRelogio)
{
    const bool comDia = GetParam();
    eventos->cancelamento.arquiva = false;
    monitor->Para();
    {
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}}, "CONHECIMENTO EM DUPLICIDADE");
    }
    relogio.Advance(5 * 60);
    monitor->Processa();
    const QString resposta = inst.pastas.retorno + chave + "-eve.xml";
    QByteArray texto = text::ReadAllBytes(resposta).value_or(QByteArray());
    const qsizetype a = texto.indexOf("<dhRegEvento>");
    ASSERT_GE(a, 0) << texto.toStdString();
    const QString registro = QString::fromLatin1(texto.mid(a + 13, 19));  // as written, before its offset
    ASSERT_TRUE(registro.startsWith("2026-05-12T10:0")) << registro.toStdString();
    if (!comDia) {
        texto.remove(a, texto.indexOf("</dhRegEvento>") + 14 - a);
        ASSERT_TRUE(monitor->Grava(resposta, texto));
    }
    ASSERT_TRUE(assentada::Assenta(resposta));
    relogio.Advance(40 * 86400);  // the run, in another month
    for (int vez = 0; vez < 2; ++vez)
        cte::RegistraEventosRespondidos(*cte::BancoCte());
    const QStringList avisos = nfe::estado::AvisosNaoMostrados(cte::BancoCte());
    if (comDia) {
        EXPECT_EQ(Coluna("ok") + "|" + Coluna("dtc").left(10) + "|" + Coluna("hrc"),
                  "C|" + registro.left(10) + "|" + registro.mid(11, 8));
        EXPECT_TRUE(avisos.isEmpty()) << avisos.join('|').toStdString();
        return;
    }
    EXPECT_EQ(Coluna("ok"), "A");
    EXPECT_EQ(Coluna("dtc"), "");
    EXPECT_TRUE(fs::FileExists(resposta));
    ASSERT_EQ(avisos.size(), 1) << avisos.join('|').toStdString();
    EXPECT_TRUE(avisos[0].startsWith(Q("CT-e 15 série 1 (chave %1): a resposta da SEFAZ que registra o cancelamento "
                                       "(%2-eve.xml) não traz o dia do registro.")
                                         .arg(chave, chave)))
        << avisos[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(ComESemDia, CteCancelamentoTardio, ::testing::Bool());

// The wait crosses midnight: the authority registers the cancellation a second before it, and its
// answer is read after it. Recorded on the answer's own moment, never the clock's; an answer stating
// none records nothing, is named, and stays for the status query.
TEST_F(CteCancelamento, EsperaQueViraAMeiaNoiteGravaOMomentoDaResposta)
{
    struct Caso {
        const char* nome;
        const char* registro;  // dhRegEvento ("" none)
        const char* gravado;   // dtc and hrc recorded ("" nothing)
    };
    const Caso casos[] = {
        {"um segundo antes da meia-noite", "2026-05-12T23:59:59-03:00", "2026-05-12 23:59:59"},
        {"sem fuso", "2026-05-12T23:59:59", "2026-05-12 23:59:59"},
        {"sem dia", "", ""},
    };
    int numero = 40;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString n = QString::number(++numero);
        chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", n);
        inst.conhecimento("1", n, "2026-05-12", "P", chave, "TOMADOR LTDA", "24681357000140", 1500.0);
        Var.NumeroDocumento = n;
        autorizado = inst.autorizado(QDate(2026, 5, 12), chave);
        ASSERT_TRUE(cte::RegistraAutorizacao(*inst.cte(), "1", n, chave, autorizado));
        Var.RetornoBusca2 = autorizado;
        eventos->cancelamento.responde = false;
        eventos->cancelamento.arquiva = false;
        relogio.Set(QDateTime(QDate(2026, 5, 12), QTime(23, 59, 50)));
        const QString resposta = inst.pastas.retorno + chave + "-eve.xml";
        meia_noite::EscreveQuando(relogio, QDateTime(QDate(2026, 5, 13), QTime(0, 0, 1)), resposta,
                                  meia_noite::RetornoEvento("CTe", chave, "110111", c.registro));
        const bool grava = *c.gravado != '\0';
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        Solicita(w);
        relogio.OnAdvance({});
        EXPECT_EQ(clk::Date(), QDate(2026, 5, 13));  // read after midnight
        EXPECT_EQ(Coluna("ok", n), grava ? "C" : "A");
        EXPECT_EQ(grava ? Coluna("dtc", n).left(10) + " " + Coluna("hrc", n) : Coluna("dtc", n),
                  QString::fromLatin1(c.gravado));
        const QStringList avisos = nfe::estado::AvisosNaoMostrados(cte::BancoCte());
        if (grava) {
            EXPECT_EQ(Itens(w.List1).value(w.List1->count() - 1), "CANCELAMENTO GRAVADO.");
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join('|').toStdString();
            continue;
        }
        meia_noite::ConfereSemDia(Itens(w.List1), w.Command3->isEnabled(), avisos, Q("CT-e"), "CANCELAMENTO",
                                  chave + "-eve.xml", resposta);
    }
}

// A carrier's May: CT-e 15 (1.500,00) and 16 (423,60) authorised; 15's cancellation taken by
// the monitor after the clerk gave up the wait, then registered and filed. The contributions
// window, with no restart or CT-e list in between, names only the CT-e still authorised, and
// the cancellation is recorded as the start would record it.
TEST_F(CteCancelamento, CanceladoDepoisDaEsperaForaDaNotaDoArquivoDeContribuicoes)
{
    const QString chave16 = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 20), "1", "16");
    inst.conhecimento("1", "16", "2026-05-20", "P", chave16, "TOMADOR LTDA", "24681357000140", 423.6);
    ASSERT_TRUE(cte::RegistraAutorizacao(*inst.cte(), "1", "16", chave16, inst.autorizado(QDate(2026, 5, 20), chave16)));
    monitor->Para();
    {
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        Solicita(w, {{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}}, "CONHECIMENTO EM DUPLICIDADE");
    }
    monitor->Processa();
    ASSERT_TRUE(fs::FileExists(Arquivado("052026", chave + "_110111_01-procEventoCTe.xml")));
    ASSERT_EQ(Coluna("ok"), "A");

    // The company's register as the contributions file asks it: its name, registration and
    // accountant.
    inst.banco()->Execute("update empresa set nmemp = 'TRANSPORTES EXEMPLO LTDA', RG = '110.042.490.114', "
                          "nmcont = 'JOSE CONTADOR', cpfcont = '123.456.789-09', crc = '1SP123456'");
    frmspedpis w;
    w.Load();
    efd::Parametros escolhas = EscolhasEfdDoMes({2026, 5, 1}, "2 - Cumulativa");
    escolhas.atividade = Q("1 - Prestador de Serviços");
    EscolheNaJanelaEfd(w, escolhas);
    dialogs.expectMsg(Q("Atenção! CT-e autorizados no período não declarados no arquivo: 1 CT-e, R$ 423,60.\r\n"));
    dialogs.expectMsg(Q("Concluído!"));
    w.Command1->click();
    dialogs.verify();
    EXPECT_EQ(Itens(w.List1).filter("CT-e"), (QStringList{Q("CT-e 1/16: autorizado, fora do arquivo"),
                                                          Q("CT-e autorizados fora do arquivo: 1, R$ 423,60")}));
    EXPECT_EQ(Coluna("ok") + Coluna("motc"), "CCONHECIMENTO EM DUPLICIDADE");
}

TEST_F(CteCancelamento, ConfirmacaoPelaConsultaDeSituacao)
{
    // A CT-e of an earlier month whose cancellation was registered but never filed.
    inst.cte()->Execute("update cte set dte = '2026-04-30' where ctenr = '15'");
    frmCTe_Cancela w;
    ASSERT_TRUE(w.Load());
    dialogs.expectMsg("Erro! Informe o protocolo e/ou o motivo!");
    w.Command4_Click();
    w.txtnProt->setText("135260000054321");
    w.txtMotivo->setText("CONHECIMENTO EM DUPLICIDADE");

    // The query finds nothing: nothing changes.
    eventos->cancelamento.cStat = "218";
    dialogs.onModal<frmCTE_ConsultaSIT>([&](frmCTE_ConsultaSIT& q) {
        EXPECT_EQ(q.txtchave->text(), chave);
        q.Command1_Click();
        return 0;
    });
    dialogs.expectMsg(Q("Erro! Protocolo de cancelamento não encontrado! Tente novamente!"));
    w.Command4_Click();
    const QString emProcessamento = inst.pastas.enviados + "emprocessamento/" + chave + "-env-canc.xml";
    EXPECT_TRUE(xsdcheck::Valida({emProcessamento}));
    EXPECT_EQ(Coluna("ok"), "A");

    // Registered: the monitor files it in the month of the request, where it is found.
    eventos->cancelamento.cStat = "135";
    QFile::remove(emProcessamento);
    monitor->Processa();  // the monitor sees it gone: the next one is a new request
    dialogs.expectMsg("CTe Cancelado com sucesso!");
    w.Command4_Click();
    EXPECT_TRUE(fs::FileExists(Arquivado("052026", chave + "_110111_01-procEventoCTe.xml")));
    EXPECT_EQ(Coluna("ok") + Coluna("motc"), "CCONHECIMENTO EM DUPLICIDADE");
    EXPECT_FALSE(w.isUnloaded());
}

// ---- status query window ----

TEST_F(CteEventos, ConsultaSituacaoRespostaRecusaErroESemResposta)
{
    frmCTE_ConsultaSIT w;
    Var.RetornoBusca2 = chave;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.windowTitle(), Q("Consulta Situação CTe"));
    EXPECT_EQ(w.txtchave->text(), chave);
    // Another operation's answer of the key stays; the query's own stale answer goes.
    ASSERT_TRUE(text::WriteAllLines(inst.pastas.retorno + chave + "-sit.xml", {"<cStat>999</cStat>"}));
    ASSERT_TRUE(text::WriteAllLines(inst.pastas.retorno + chave + "-01-eve.xml", {"<x/>"}));
    w.Command1_Click();
    QStringList l = Itens(w.List1);
    ASSERT_GE(l.size(), 4);
    EXPECT_EQ(l.first(), "cStat>100</cStat");
    EXPECT_TRUE(l.contains("xMotivo>Autorizado o uso do CT-e</xMotivo")) << l.join("\n").toStdString();
    EXPECT_EQ(l.mid(l.size() - 2), (QStringList{"", "Termino da Consulta."}));
    EXPECT_TRUE(fs::FileExists(inst.pastas.retorno + chave + "-01-eve.xml"));
    EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + chave + "-sit.xml"));

    consultas->situacao.cStat = "101";
    w.Command1_Click();
    EXPECT_EQ(Itens(w.List1).first(), "cStat>101</cStat");

    consultas->situacao.erro = true;
    consultas->situacao.textoErro = "999;Rejeicao: Erro nao catalogado";
    w.Command1_Click();
    EXPECT_EQ(Itens(w.List1), (QStringList{"999", "Rejeicao: Erro nao catalogado", "", "Termino da Consulta."}));

    monitor->Para();  // takes nothing: the request stays as written
    dialogs.expectMsg("Tempo Esgotado!", dlg::vbNo);
    w.Command1_Click();
    EXPECT_EQ(Itens(w.List1).mid(Itens(w.List1).size() - 3),
              (QStringList{Q("Abortado pelo usuário"), "", "Termino da Consulta."}));
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_TRUE(xsdcheck::Valida({inst.pastas.envio + chave + "-ped-sit.xml"}));
}

// ---- correction letter window ----

class CteCarta : public CteEventos {
protected:
    void Item(frmCTE_CartaCorr& w, const QString& grupo, const QString& campo, const QString& texto,
              const QString& item = {})
    {
        w.txtdtev->setText(grupo);
        w.txthrev->setText(campo);
        w.txtexto->setText(texto);
        w.txtnri->setText(item);
        w.Command8_Click();
    }
    void Transmite(frmCTE_CartaCorr& w, const std::vector<std::pair<QString, int>>& depois = {})
    {
        dialogs.expectMsg(Q("Confirma a emissão da carta de correção?"), dlg::vbYes);
        for (const auto& [texto, resposta] : depois)
            dialogs.expectMsg(texto, resposta);
        w.Command1_Click();
    }
};

TEST_F(CteCarta, PrimeiraCartaRegistradaEImpressa)
{
    frmCTE_CartaCorr w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.windowTitle(), Q("Cte - Carta de Correção"));
    EXPECT_EQ(w.txtnrev->text(), "1");
    EXPECT_TRUE(w.txtexto->isEnabled());
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    Item(w, "ide", "natOp", Q("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"));
    Item(w, "rem", "xNome", "REMETENTE LTDA", "1");
    EXPECT_EQ(w.DBGrid2->rowCount(), 2);
    EXPECT_EQ(w.DBGrid2->item(0, 2)->text(), "PRESTACAO DE SERVICO DE TRANSPORTE");

    Transmite(w);
    const QStringList l = Itens(w.List1);
    EXPECT_EQ(l.first(), "Aguarde.......Transmitindo.......");
    EXPECT_EQ(l.value(1), "Retorno Obtido Com Sucesso....");
    EXPECT_TRUE(l.value(2).startsWith("135</cStat><xMotivo>Evento registrado"));
    EXPECT_EQ(l.last(), Q("Termino da transmissão"));
    EXPECT_TRUE(w.Frame1->isVisibleTo(&w));
    EXPECT_TRUE(w.Command2->isEnabled() && w.Command5->isEnabled());
    EXPECT_FALSE(w.Command1->isEnabled());
    // The answers stay where the monitor left them.
    EXPECT_TRUE(fs::FileExists(inst.pastas.retorno + chave + "-01-eve.xml"));

    StandInComandos impressora(inst.monitor(), inst.monitor() + "pdf/");
    w.Command5_Click();
    EXPECT_EQ(impressora.Processa(), 1);
    EXPECT_TRUE(impressora.linhas().value(0).contains(chave + "_110110_01-procEventoCTe.xml"));
    EXPECT_TRUE(Evento400(Arquivado("052026", chave + "_110110_01-procEventoCTe.xml")));
    // A new letter is prepared: number 2, the first among the letters sent.
    EXPECT_EQ(w.txtnrev->text(), "2");
    EXPECT_EQ(w.DBGrid2->rowCount(), 0);
    EXPECT_EQ(w.DBGrid3->rowCount(), 2);
    EXPECT_EQ(w.DBGrid3->item(0, 0)->text(), "1");
}

// A CT-e cancelled through its window takes no letter: its items are refused and the letter is
// refused before any request leaves, naming the rule.
TEST_F(CteCarta, CteCanceladoNaoRecebeCarta)
{
    {
        frmCTe_Cancela c;
        ASSERT_TRUE(c.Load());
        c.txtMotivo->setText(Q("erro na emissão do conhecimento"));
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        c.Command1_Click();
    }
    ASSERT_EQ(Coluna("ok"), "C");
    frmCTE_CartaCorr w;
    ASSERT_TRUE(w.Load());
    dialogs.expectMsg(Q("CT-e Cancelado! Não aceita carta de correção."));
    Item(w, "ide", "natOp", Q("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"));
    EXPECT_EQ(w.DBGrid2->rowCount(), 0);
    dialogs.expectMsg(Q("CT-e Cancelado! Não aceita carta de correção."));
    w.Command1_Click();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains(Q("Rejeição 218")));
    EXPECT_FALSE(fs::FileExists(inst.pastas.envio + cte::ArquivoPedidoCarta(chave, 1)));
    EXPECT_EQ(monitor->atendidos().filter("-env-cce.xml").size(), 0);
}

// The other workstation: records the cancellation of CT-e 1/15 the authority registered.
TEST(CteCartaEstacaoFilha, DISABLED_RegistraCancelamento)
{
    const QString pasta = qEnvironmentVariable("NX_CTE_CARTA_DADOS");
    ASSERT_FALSE(pasta.isEmpty());
    Var.PastaDados = pasta;
    Var.Ambiente = qEnvironmentVariable("NX_CTE_CARTA_AMBIENTE");
    cte::EventoLido cancelamento;
    cancelamento.status = "135";
    cancelamento.chave = qEnvironmentVariable("NX_CTE_CARTA_CHAVE");
    cancelamento.tpEvento = "110111";
    cancelamento.tpAmb = Var.Ambiente;
    ASSERT_EQ(cte::RegistraCancelamento(*cte::BancoCte(), "1", "15", cancelamento.chave, cancelamento,
                                        QDateTime(QDate(2026, 5, 12), QTime(11, 0)), "ERRO NA EMISSAO", "MARIA"),
              cte::Gravacao::Gravada);
    std::printf("CANCELADO\n");
    std::fflush(stdout);
}

// While "Confirma a emissão da carta de correção?" stands open another workstation records the
// CT-e's cancellation: Yes then hands nothing over, and the refusal names the rule.
TEST_F(CteCarta, CancelamentoGravadoPorOutraEstacaoDuranteAPerguntaBarraACarta)
{
    frmCTE_CartaCorr w;
    ASSERT_TRUE(w.Load());
    Item(w, "ide", "natOp", Q("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"));
    dialogs
        .expectMsg(Q("Confirma a emissão da carta de correção?"), dlg::vbYes,
                   [&] {
                       RodaEstacaoFilha("CteCartaEstacaoFilha.DISABLED_RegistraCancelamento",
                                        {{"NX_CTE_CARTA_DADOS", inst.dados()},
                                         {"NX_CTE_CARTA_AMBIENTE", Var.Ambiente},
                                         {"NX_CTE_CARTA_CHAVE", chave}},
                                        "CANCELADO");
                   })
        .expectMsg(Q("CT-e Cancelado! Não aceita carta de correção."));
    w.Command1_Click();
    dialogs.verify();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains(Q("Rejeição 218")));
    EXPECT_EQ(Coluna("ok"), "C");
    EXPECT_FALSE(fs::FileExists(inst.pastas.envio + cte::ArquivoPedidoCarta(chave, 1)));
    EXPECT_EQ(monitor->atendidos().filter("-env-cce.xml").size(), 0);
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));
}

// The series typed as the CT-e list shows it ("001") finds the CT-e stored under "1": its letter
// is prepared, kept and sent under the stored series; "010" is another series.
TEST_F(CteCarta, SerieDigitadaComZerosAchaOConhecimento)
{
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
    frmCTE_CartaCorr w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    w.txtSerie->setText("010");
    w.txtNF->setText("15");
    w.txtNF_LostFocus();
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    EXPECT_FALSE(w.txtexto->isEnabled());
    w.txtSerie->setText("001");
    w.txtNF_LostFocus();
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_TRUE(w.txtexto->isEnabled());
    EXPECT_EQ(w.txtnrev->text(), "1");
    Item(w, "ide", "natOp", Q("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"));
    EXPECT_EQ(w.DBGrid2->rowCount(), 1);
    Transmite(w);
    EXPECT_EQ(Itens(w.List1).value(1), "Retorno Obtido Com Sucesso....");
    EXPECT_EQ(inst.cte()->Scalar("select serie || '/' || nf || '/' || nrev from CTEcartacorr").toString(), "1/15/1");
    EXPECT_EQ(monitor->atendidos().filter("-env-cce.xml").size(), 1);
}

// The CT-e list offers the cancellation and the letter only where the owner allows them, and asks
// again when pressed: once cancelled through the window, neither is offered nor opened, and the
// cancellation window opened on it shows why and offers no SOLICITAR.
TEST_F(CteCancelamento, CanceladoSemCancelamentoNemCartaNaLista)
{
    int aberturas = 0;
    janelas::Registra("frmCTE_CartaCorr", [&aberturas] { ++aberturas; });
    janelas::Registra("frmCTe_Cancela", [&aberturas] { ++aberturas; });
    frmCTE lista;
    ASSERT_TRUE(lista.Load());
    lista.Atualiza("1", "15");
    EXPECT_TRUE(lista.Command2->isEnabled() && lista.Command3->isEnabled());
    {
        frmCTe_Cancela c;
        ASSERT_TRUE(c.Load());
        Solicita(c);
    }
    ASSERT_EQ(Coluna("ok"), "C");
    lista.Atualiza("1", "15");
    EXPECT_FALSE(lista.Command2->isEnabled());
    EXPECT_FALSE(lista.Command3->isEnabled());
    EXPECT_TRUE(lista.Command10->isEnabled());  // its copy still prints
    dialogs.expectMsg(Q("CT-e já cancelado! O cancelamento não pode ser pedido de novo."));
    lista.Command2_Click();
    dialogs.expectMsg(Q("CT-e Cancelado! Não aceita carta de correção."));
    lista.Command3_Click();
    EXPECT_EQ(aberturas, 0);

    frmCTe_Cancela c;
    ASSERT_TRUE(c.Load());
    EXPECT_FALSE(c.Command1->isEnabled());
    EXPECT_FALSE(c.Command4->isEnabled());
    EXPECT_TRUE(Itens(c.List1).contains(Q("CT-e já cancelado! O cancelamento não pode ser pedido de novo.")));
}

// A list read before the CT-e was cancelled at another workstation prints its copy as the
// cancelled copy: the print asks the owner, not the row it read.
TEST_F(CteCancelamento, ListaLidaAntesDoCancelamentoImprimeCancelado)
{
    frmCTE lista;
    ASSERT_TRUE(lista.Load());
    lista.Atualiza("1", "15");
    ASSERT_TRUE(lista.Command10->isEnabled());
    ASSERT_EQ(lista.DBGrid1->texto(lista.DBGrid1->currentRow(), "ok"), "A");
    {
        frmCTe_Cancela c;
        ASSERT_TRUE(c.Load());
        Solicita(c);
    }
    ASSERT_EQ(Coluna("ok"), "C");
    StandInComandos impressora(inst.monitor(), inst.monitor() + "pdf/");
    lista.Command10_Click();
    EXPECT_EQ(impressora.Processa(), 1);
    EXPECT_EQ(impressora.linhas(), QStringList{"CTE.IMPRIMIRDACTE(\"" + lista.XmlAutorizadoLinha + "\",,1,,1,1)"});
    dialogs.verify();
}

// The cancellation's protocol is the authorisation's: one typed over the protocol the window
// filled from the authorised copy is refused before the monitor's folder, naming the box.
TEST_F(CteCancelamento, ProtocoloDigitadoSobreODaCopiaRecusado)
{
    frmCTe_Cancela c;
    ASSERT_TRUE(c.Load());
    ASSERT_EQ(c.txtnProt->text(), "135260000054321");
    c.txtnProt->setText("135260000099999");
    c.txtMotivo->setText(Q("erro na emissão do conhecimento"));
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    dialogs.expectMsg(Q("\"Protocolo No\" 135260000099999"));
    c.Command1_Click();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains("222"));
    EXPECT_FALSE(fs::FileExists(inst.pastas.envio + chave + "-env-canc.xml"));
    EXPECT_EQ(Coluna("ok"), "A");
}

// A letter handed over and let out of processing before its answer, the wait given up: a second
// letter is refused while it is out, nothing handed over; answered, the next one goes.
TEST_F(CteCarta, ASecondLetterWhileTheFirstIsOutIsRefused)
{
    eventos->carta.atraso = 1000;
    eventos->carta.liberaApos = 0;
    frmCTE_CartaCorr w;
    ASSERT_TRUE(w.Load());
    Item(w, "ide", "natOp", "X");
    Transmite(w, {{"Tempo esgotado! Deseja Abortar?", dlg::vbYes}});
    EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());
    w.Command7_Click();
    ASSERT_EQ(w.txtnrev->text(), "2");
    // Refused at its first item, before anything is kept or asked.
    dialogs.expectMsg(Q("A carta de correção do CT-e foi enviada e aguarda o retorno da SEFAZ!"));
    Item(w, "ide", "natOp", "Y");
    dialogs.verify();
    EXPECT_TRUE(fs::ListFiles(inst.pastas.envio).isEmpty());

    // The first one registered late and filed: the second one leaves.
    relogio.Advance(1000);
    monitor->Processa();
    eventos->carta.atraso = 0;
    eventos->carta.liberaApos = -1;
    Item(w, "ide", "natOp", "Y");
    Transmite(w);
    EXPECT_EQ(Itens(w.List1).value(1), Q("Retorno Obtido Com Sucesso...."));
}

TEST_F(CteCarta, RecusaErroESemResposta)
{
    frmCTE_CartaCorr w;
    ASSERT_TRUE(qtenv::showActive(&w));
    Item(w, "ide", "natOp", "X");
    eventos->carta.cStat = "631";
    eventos->carta.xMotivo = "Rejeicao: Duplicidade de evento";
    Transmite(w);
    // The list follows the event's status: a refusal is no success.
    EXPECT_EQ(Itens(w.List1).value(1), Q("Erro! Carta de Correção Não Homologada"));
    EXPECT_TRUE(Itens(w.List1).value(2).startsWith("631</cStat><xMotivo>Rejeicao: Duplicidade de evento"));
    // Not filed: printing refuses and writes no command.
    dialogs.expectMsg(Q("Erro! Carta de Correção Não Homologada!"));
    w.Command5_Click();
    EXPECT_FALSE(fs::FileExists(inst.monitor() + "ent.txt"));

    eventos->carta.erro = true;
    eventos->carta.textoErro = "Rejeicao: Falha no Schema XML;grupoAlterado invalido";
    w.Command1->setEnabled(true);
    Transmite(w);
    // The first request's refusal, read by its wait and left, goes at this hand-over with its text
    // shown once, labelled as an earlier request's, apart from this request's answer.
    const auto m = anterior_mostrada::Separa(Itens(w.List1).mid(1));
    EXPECT_EQ(m.rotulos, QStringList{anterior_mostrada::Rotulo(chave + "-01-eve.xml")});
    EXPECT_TRUE(m.trechos.join('|').contains("<cStat>631")) << m.trechos.join('|').toStdString();
    EXPECT_EQ(m.fora, (QStringList{Q("Erro! Carta de Correção Não Homologada"), "Rejeicao: Falha no Schema XML",
                                   "grupoAlterado invalido", Q("Termino da transmissão")}));

    // The earlier error of this letter is no answer to the new request.
    monitor->Para();
    Transmite(w, {{"Tempo esgotado! Deseja Abortar?", dlg::vbNo}, {"Tempo esgotado! Deseja Abortar?", dlg::vbYes}});
    EXPECT_EQ(Itens(w.List1).mid(1), (QStringList{Q("Processo Abortado Pelo Usuário"), "Termino",
                                                  Q("Termino da transmissão")}));
    EXPECT_TRUE(w.Command2->isEnabled() && w.Command5->isEnabled());
    const QString pedido = inst.pastas.envio + chave + "-01-env-cce.xml";
    EXPECT_TRUE(QString::fromUtf8(lerArquivo(pedido)).contains("<nSeqEvento>1</nSeqEvento>"));
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    w.Command7_Click();
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));
}

// What the law the letter quotes forbids correcting (the freight's value, a party's CNPJ, the
// issue date) is refused at the item's "Salvar", naming the group and the field, and not
// saved; an item saved before that check stops the transmission, with nothing sent; what a
// letter may correct is saved and sent.
TEST_F(CteCarta, CamposQueALeiNaoDeixaCorrigirRecusados)
{
    frmCTE_CartaCorr w;
    ASSERT_TRUE(w.Load());
    const std::pair<const char*, const char*> proibidos[] = {{"vPrest", "vTPrest"}, {"rem", "CNPJ"}, {"ide", "dhEmi"}};
    for (const auto& [grupo, campo] : proibidos) {
        SCOPED_TRACE(std::string(grupo) + "/" + campo);
        dialogs.expectMsg(QString("\"ID Grupo\" %1, \"ID Tag\" %2").arg(grupo, campo));
        Item(w, grupo, campo, "1500.00");
        EXPECT_EQ(w.DBGrid2->rowCount(), 0);
        EXPECT_EQ(w.txthrev->text(), campo);  // kept for the clerk to mend
    }
    // Stored before the window refused it: the letter goes nowhere.
    cte::GravaItemCarta(*inst.cte(), "1", "15", {0, 1, "vPrest", "vTPrest", "1500.00", ""});
    Item(w, "compl", "xObs", "ENTREGA NO PORTAO 2");
    EXPECT_EQ(w.DBGrid2->rowCount(), 2);
    dialogs.expectMsg(Q("Confirma a emissão da carta de correção?"), dlg::vbYes);
    dialogs.expectMsg("\"ID Grupo\" vPrest, \"ID Tag\" vTPrest");
    w.Command1_Click();
    EXPECT_FALSE(fs::FileExists(inst.pastas.envio + chave + "-01-env-cce.xml"));
    int proibido = 0;
    while (proibido < w.DBGrid2->rowCount() && w.DBGrid2->item(proibido, 0)->text() != "vPrest")
        ++proibido;
    dialogs.expectMsg("Excluir?", dlg::vbYes);
    w.DBGrid2_DblClick(proibido);
    ASSERT_EQ(w.DBGrid2->rowCount(), 1);
    // The request as written, the monitor held back to leave it in the send folder.
    monitor->Para();
    Transmite(w, {{"Tempo esgotado! Deseja Abortar?", dlg::vbYes}});
    const QString pedido = inst.pastas.envio + chave + "-01-env-cce.xml";
    EXPECT_TRUE(QString::fromUtf8(lerArquivo(pedido)).contains("<campoAlterado>xObs</campoAlterado>"));
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    dialogs.verify();
}

// The approximate total of the taxes (imp/vTotTrib, Lei 12.741/2012) informs and sets no tax: the
// letter takes it at "Salvar" as it takes compl/xObs, and the request carries both, schema-valid
// and registered.
TEST_F(CteCarta, TotalAproximadoDosTributosCorrigidoComoUmTexto)
{
    frmCTE_CartaCorr w;
    ASSERT_TRUE(w.Load());
    Item(w, "imp", "vTotTrib", "160.00");
    Item(w, "compl", "xObs", "ENTREGA NO PORTAO 2");
    ASSERT_EQ(w.DBGrid2->rowCount(), 2);
    monitor->Para();
    Transmite(w, {{"Tempo esgotado! Deseja Abortar?", dlg::vbYes}});
    const QString pedido = inst.pastas.envio + chave + "-01-env-cce.xml";
    const QString texto = QString::fromUtf8(lerArquivo(pedido));
    EXPECT_TRUE(texto.contains("<campoAlterado>vTotTrib</campoAlterado>")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("<campoAlterado>xObs</campoAlterado>"));
    EXPECT_TRUE(nfe::RecusaRegras(lerArquivo(pedido)).isEmpty());
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    dialogs.verify();
}

// What the CT-e 4.00 manual keeps out of a letter's reach (the keys of the NF-e carried, the
// series, the number, the modal), typed in any case: "Salvar" refuses it naming the item, what
// it is and why, and keeps nothing; an item kept before that check stops "Salvar e Transmitir"
// with the same message, before anything is handed to the monitor; with it taken out, the letter
// of what a letter may correct is kept, handed over and registered.
TEST_F(CteCarta, CamposQueOManualNaoDeixaCorrigirRecusados)
{
    frmCTE_CartaCorr w;
    ASSERT_TRUE(w.Load());
    struct Proibido {
        const char *grupo, *campo, *oque;
    };
    const Proibido proibidos[] = {
        {"infNFe", "chave", "a chave de acesso de uma NF-e transportada"},
        {"ide", "serie", "a série do CT-e"},
        {"IDE", "nCT", "o número do CT-e"},
        {"ide", "MODAL", "o modal do transporte"},
    };
    for (const Proibido& p : proibidos) {
        SCOPED_TRACE(std::string(p.grupo) + "/" + p.campo);
        dialogs.expectMsg(Q("Erro! A carta de correção não pode corrigir %1 (\"ID Grupo\" %2, \"ID Tag\" %3): está "
                            "entre os grupos e campos que o Manual de Orientação do Contribuinte do CT-e 4.00 (MOC "
                            "CT-e 4.00)")
                              .arg(Q(p.oque), Q(p.grupo), Q(p.campo)));
        Item(w, p.grupo, p.campo, "35260512345678000190550010000001231000001230");
        EXPECT_EQ(w.DBGrid2->rowCount(), 0);
        EXPECT_EQ(w.txthrev->text(), p.campo);  // kept for the clerk to mend
    }
    EXPECT_EQ(inst.cte()->Scalar("select count(*) from CTEcartacorr").toInt(), 0);

    // Kept before the window refused it: the letter goes nowhere.
    cte::GravaItemCarta(*inst.cte(), "1", "15",
                        {0, 1, "infNFe", "chave", "35260512345678000190550010000001231000001230", "1"});
    Item(w, "compl", "xObs", "ENTREGA NO PORTAO 2");
    ASSERT_EQ(w.DBGrid2->rowCount(), 2);
    dialogs.expectMsg(Q("Confirma a emissão da carta de correção?"), dlg::vbYes);
    dialogs.expectMsg(Q("não pode corrigir a chave de acesso de uma NF-e transportada (\"ID Grupo\" infNFe, \"ID Tag\" "
                        "chave)"));
    w.Command1_Click();
    EXPECT_TRUE(QDir(inst.pastas.envio).entryList({chave + "*"}, QDir::Files).isEmpty());
    EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + chave + "-01-eve.xml"));
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));

    int proibido = 0;
    while (proibido < w.DBGrid2->rowCount() && w.DBGrid2->item(proibido, 0)->text() != "infNFe")
        ++proibido;
    dialogs.expectMsg("Excluir?", dlg::vbYes);
    w.DBGrid2_DblClick(proibido);
    ASSERT_EQ(w.DBGrid2->rowCount(), 1);
    Transmite(w);
    EXPECT_TRUE(Itens(w.List1).value(2).startsWith("135</cStat>")) << Itens(w.List1).join('\n').toStdString();
    const QString arquivo = Arquivado("052026", chave + "_110110_01-procEventoCTe.xml");
    EXPECT_TRUE(Evento400(arquivo));
    const QString registrado = QString::fromUtf8(lerArquivo(arquivo));
    EXPECT_TRUE(registrado.contains("<grupoAlterado>compl</grupoAlterado>")) << registrado.toStdString();
    EXPECT_FALSE(registrado.contains("infNFe")) << registrado.toStdString();
    dialogs.verify();
}

TEST_F(CteCarta, ItensExcluidosOuRetomadosEOutrasCartas)
{
    cte::GravaItemCarta(*inst.cte(), "1", "15", {0, 1, "ide", "natOp", "A", ""});
    frmCTE_CartaCorr w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.txtnrev->text(), "2");
    Item(w, "rem", "xNome", "B", "1");
    dialogs.expectMsg("Excluir?", dlg::vbNo);
    w.DBGrid2_DblClick(0);
    EXPECT_EQ(w.txtdtev->text() + w.txthrev->text() + w.txtexto->text() + w.txtnri->text(), "remxNomeB1");
    dialogs.expectMsg("Excluir?", dlg::vbYes);
    w.DBGrid2_DblClick(0);
    EXPECT_EQ(w.DBGrid2->rowCount(), 0);
    w.Command6_Click();
    EXPECT_EQ(w.txtnrev->text(), "2");  // letter 2 had no rows left

    dialogs.queueInputCancel();
    w.DBGrid3_DblClick(0);
    EXPECT_EQ(dialogs.inputs().back().title, Q("CARTA DE CORREÇÃO"));
    EXPECT_EQ(w.txtnrev->text(), "2");
    dialogs.queueInput("1");
    w.DBGrid3_DblClick(0);
    EXPECT_EQ(w.txtnrev->text(), "1");
    EXPECT_EQ(w.DBGrid2->rowCount(), 1);
    EXPECT_TRUE(w.Command1->isEnabled());

    // A letter without items is refused: the layout takes none.
    w.Command6_Click();
    dialogs.expectMsg(Q("Confirma a emissão da carta de correção?"), dlg::vbYes);
    dialogs.expectMsg("Erro! Informe ao menos um item a ser corrigido!");
    w.Command1_Click();
    EXPECT_FALSE(fs::FileExists(inst.pastas.envio + chave + "-02-env-cce.xml"));

    // A CT-e that is not there.
    w.txtNF->setText("99");
    w.txtNF_LostFocus();
    EXPECT_FALSE(w.txtexto->isEnabled());
    dialogs.expectMsg("Erro! NF inexistente!");
    w.Command1_Click();
}

// A letter sent stays its number's: still waiting in the send folder, answered after the clerk
// gave the wait up, or filed with its answer since cleared away, it is not sent again (its
// answer stays), and the next letter takes the number after it even when its items were deleted.
TEST_F(CteCarta, CartaEnviadaNaoEReenviadaEGuardaOSeuNumero)
{
    enum Estado { Aguardando, RegistradaDepois, SoArquivada };
    for (const Estado estado : {Aguardando, RegistradaDepois, SoArquivada}) {
        SCOPED_TRACE(estado);
        inst.cte()->Execute("delete from CTEcartacorr");
        // Each case begins with no letter of the CT-e ever handed over.
        transporte::GaranteTabelaEntregas(*inst.cte(), "bdCTE.mdb");
        inst.cte()->Execute("delete from EntregasTransporte");
        QDir(inst.pastas.envio).removeRecursively();
        QDir(inst.pastas.retorno).removeRecursively();
        QDir(inst.pastas.autorizados + "052026").removeRecursively();
        QDir().mkpath(inst.pastas.envio);
        QDir().mkpath(inst.pastas.retorno);
        monitor->Para();
        if (estado != Aguardando) {
            eventos->carta.atraso = 70;  // after the first "Tempo esgotado!"
            monitor->Inicia();
        }
        frmCTE_CartaCorr w;
        ASSERT_TRUE(w.Load());
        Item(w, "ide", "natOp", "X");
        Transmite(w, {{"Tempo esgotado! Deseja Abortar?", dlg::vbYes}});
        const QString resposta = inst.pastas.retorno + chave + "-01-eve.xml";
        if (estado != Aguardando) {
            relogio.Advance(70);
            monitor->Processa();
            ASSERT_TRUE(fs::FileExists(resposta));
        }
        if (estado == SoArquivada) {
            ASSERT_TRUE(QFile::remove(resposta));
        }
        w.Command7_Click();
        ASSERT_EQ(w.txtnrev->text(), "2");

        dialogs.queueInput("1");
        w.DBGrid3_DblClick(0);
        ASSERT_EQ(w.txtnrev->text(), "1");
        dialogs.expectMsg(Q("Erro! A carta de correção nº 1 deste CTe já foi registrada ou ainda aguarda o retorno "
                            "da SEFAZ! Emita uma nova carta."));
        w.Command1_Click();
        EXPECT_EQ(fs::FileExists(resposta), estado == RegistradaDepois);

        dialogs.expectMsg("Excluir?", dlg::vbYes);
        w.DBGrid2_DblClick(0);
        w.Command6_Click();
        EXPECT_EQ(w.txtnrev->text(), "2");
    }
}

// Letter 1 taken by the monitor and never answered before the wait was given up, its wait ended
// by the status query; then letter 1 typed again, with another text or the same, and sent. 40 s
// into that wait the authority's registration of the first request lands under the same name: the
// letter is kept with the first text (from the monitor's archive; without it, from the status
// query), the clerk is told whether the new text is the one registered (compared as the request
// writer writes both; without the archive, that only the status query says), and the registration
// ends every request of the sequence, the new one's wait too. Another text is never kept as
// registered.
class CteCartaAnterior : public CteCarta, public testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(CteCartaAnterior, RegistroDoPedidoAnteriorNaEsperaDoNovoGuardaOTextoAnterior)
{
    {
        const bool arquiva = std::get<0>(GetParam());
        const bool mesmo = std::get<1>(GetParam());
        inst.cte()->Execute("delete from CTEcartacorr");
        transporte::GaranteTabelaEntregas(*inst.cte(), "bdCTE.mdb");
        inst.cte()->Execute("delete from EntregasTransporte");
        QDir(inst.pastas.retorno).removeRecursively();
        QDir(inst.pastas.autorizados + "052026").removeRecursively();
        QDir().mkpath(inst.pastas.retorno);
        frmCTE_CartaCorr w;
        ASSERT_TRUE(w.Load());
        ASSERT_EQ(w.txtnrev->text(), "1");
        Item(w, "compl", "xObs", "ENTREGA NO PORTAO 1");
        eventos->carta = standin::RespostaEventoCte{};
        eventos->carta.atraso = 100;
        eventos->carta.liberaApos = 0;
        eventos->carta.arquiva = arquiva;
        Transmite(w, {{"Tempo esgotado! Deseja Abortar?", dlg::vbYes}});
        {
            frmCTE_ConsultaSIT q;
            ASSERT_TRUE(q.Load());
            q.txtchave->setText(chave);
            q.Command1_Click();
        }
        ASSERT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
        w.Command7_Click();

        // Letter 1 again, with another text.
        dialogs.queueInput("1");
        w.DBGrid3_DblClick(0);
        ASSERT_EQ(w.txtnrev->text(), "1");
        dialogs.expectMsg("Excluir?", dlg::vbYes);
        w.DBGrid2_DblClick(0);
        // The same text typed with an accent and blanks around it: written as the first was.
        Item(w, "compl", "xObs", mesmo ? " ENTREGA NO PORTÃO 1 " : "ENTREGA NO PORTAO 2");
        eventos->carta = standin::RespostaEventoCte{};
        eventos->carta.cStat = "631";
        eventos->carta.xMotivo = "Rejeicao: Duplicidade de evento";
        eventos->carta.atraso = 50;
        const QString semArquivo = Q("A SEFAZ registrou a carta de correção nº 1 deste CTe, com o texto deste envio "
                                     "ou de um anterior: só a consulta da situação diz qual.");
        std::vector<std::pair<QString, int>> depois;
        if (!arquiva)
            depois.push_back({semArquivo, dlg::vbOK});
        Transmite(w, depois);
        dialogs.verify();
        const QStringList l = Itens(w.List1);
        const QString texto = l.join('|');
        EXPECT_FALSE(texto.contains(Q("Retorno Obtido Com Sucesso"))) << texto.toStdString();
        if (arquiva) {
            // The registration, recorded with the archive's text, ended every request of the
            // sequence: this wait too, before its own answer came.
            EXPECT_TRUE(l.contains(mesmo ? Q("A SEFAZ registrou a carta de correção nº 1 deste CTe com este texto: a "
                                             "carta foi gravada.")
                                         : Q("A SEFAZ registrou a carta de correção nº 1 deste CTe com o texto de um "
                                             "envio anterior: a carta foi gravada com o texto registrado; este texto "
                                             "não foi registrado.")))
                << texto.toStdString();
            EXPECT_FALSE(texto.contains("631</cStat>")) << texto.toStdString();
            EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
        } else {
            EXPECT_TRUE(l.contains(semArquivo)) << texto.toStdString();
            EXPECT_FALSE(texto.contains(Q("envio anterior:"))) << texto.toStdString();
            EXPECT_TRUE(l.contains(Q("Erro! Carta de Correção Não Homologada"))) << texto.toStdString();
            EXPECT_TRUE(l.contains(Q("Consulte a situação do CTe para gravar a carta registrada."))) << texto.toStdString();
            // Until the status query tells the registered text, the letter is not kept as registered.
            relogio.Advance(60);
            monitor->Processa();
            EXPECT_EQ(cte::EstadoDoConhecimento(*inst.cte(), "1", "15"), cte::Estado::Autorizado);
            frmCTE_ConsultaSIT q;
            ASSERT_TRUE(q.Load());
            q.txtchave->setText(chave);
            q.Command1_Click();
        }
        const QList<cte::ItemCarta> itens = cte::ItensCarta(*inst.cte(), "1", "15", 1);
        ASSERT_EQ(itens.size(), 1);
        EXPECT_EQ(itens.front().texto.trimmed(), "ENTREGA NO PORTAO 1");
        EXPECT_EQ(itens.front().idgrupo + "/" + itens.front().idtag, "compl/xObs");
        EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
        eventos->carta = standin::RespostaEventoCte{};
    }
}

INSTANTIATE_TEST_SUITE_P(ComESemArquivo, CteCartaAnterior, testing::Combine(testing::Bool(), testing::Bool()));

// What an earlier CT-e event request left under its name when the clerk asks for the same event
// again, its wait given up and ended by the status query (so that its answer is still owed): the
// authority's registration, a refusal, the monitor's error report, or a refusal the monitor is
// still writing; for the cancellation and for letter 1. A registration is recorded as the event
// it registers (the CT-e cancelled; the letter kept with the text the monitor's archive says,
// over the one typed since) and nothing is handed over, the clerk told; a refusal or an error
// report is read and charged to the earlier request, and the new request's own answer ends its
// wait; an answer still being written is left where it lies, the earlier request still owed it.
class CteEntregaLida : public CteCarta {
protected:
    // An authorised CT-e of its own; the windows open on it.
    void NovoConhecimento()
    {
        Var.NumeroDocumento = QString::number(++numero_);
        chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", Var.NumeroDocumento);
        inst.conhecimento("1", Var.NumeroDocumento, "2026-05-12", "P", chave, "TOMADOR LTDA", "24681357000140", 1500.0);
        Var.RetornoBusca2 = inst.autorizado(QDate(2026, 5, 12), chave);
        ASSERT_TRUE(cte::RegistraAutorizacao(*inst.cte(), "1", Var.NumeroDocumento, chave, Var.RetornoBusca2.toString()));
    }
    int Pedidos(const QString& tipo) const
    {
        return inst.cte()->Scalar("select count(*) from EntregasTransporte where Chave = ? and evento = ?", {chave, tipo}).toInt();
    }
    int Anteriores(const QString& tipo) const
    {
        return inst.cte()
            ->Scalar("select coalesce(anteriores, 0) from EntregasTransporte where Chave = ? and evento = ? order by rowid "
                     "desc limit 1",
                     {chave, tipo})
            .toInt();
    }
    void Consulta()
    {
        frmCTE_ConsultaSIT q;
        ASSERT_TRUE(q.Load());
        q.txtchave->setText(chave);
        q.Command1_Click();
    }
    // The cancellation asked in its window, with the messages after "Confirma?"; the lines listed.
    QStringList Cancela(const std::vector<std::pair<QString, int>>& depois = {})
    {
        frmCTe_Cancela w;
        EXPECT_TRUE(w.Load());
        w.txtMotivo->setText(Q("erro na emissão do conhecimento"));
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        for (const auto& [texto, resposta] : depois)
            dialogs.expectMsg(texto, resposta);
        w.Command1_Click();
        dialogs.verify();
        return Itens(w.List1);
    }
    int numero_ = 40;
};

TEST_F(CteEntregaLida, OQueOPedidoAnteriorDeixouELidoNaEntrega)
{
    const QString kCanc = transporte::kPedidoCancelamento, kCarta = transporte::kPedidoCarta;
    const QString parcial = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoCTe versao=\"4.00\"><infEvento>"
                            "<tpAmb>2</tpAmb><cStat>215</cStat><xMotivo>Rejeicao: Fal";
    for (const QString& tipo : {kCanc, kCarta}) {
        for (const Deixado deixado : {Deixado::Registro, Deixado::Recusa, Deixado::Erro, Deixado::RecusaEmEscrita}) {
            SCOPED_TRACE(testing::Message() << tipo.toStdString() << " " << NomeDoDeixado(deixado));
            NovoConhecimento();
            monitor->Inicia();
            const bool carta = tipo == kCarta;
            const QString resposta = inst.pastas.retorno + (carta ? cte::ArquivoRespostaCarta(chave, 1)
                                                                  : mdfe::ArquivoRespostaEvento(chave));
            const QString erro = inst.pastas.retorno + (carta ? cte::ArquivoErroCarta(chave, 1)
                                                              : mdfe::ArquivoErroEvento(chave));
            // The first request taken, answered 100 s later; its wait given up and ended. Only a
            // letter's archive says its text: the cancellation's registration lies alone.
            standin::RespostaEventoCte primeira;
            primeira.atraso = 100;
            primeira.liberaApos = 0;
            primeira.arquiva = carta;
            primeira.cStat = deixado == Deixado::Registro ? "135" : "215";
            primeira.erro = deixado == Deixado::Erro;
            (carta ? eventos->carta : eventos->cancelamento) = primeira;
            frmCTE_CartaCorr w;
            if (carta) {
                ASSERT_TRUE(w.Load());
                ASSERT_EQ(w.txtnrev->text(), "1");
                Item(w, "compl", "xObs", "ENTREGA NO PORTAO 1");
                Transmite(w, {{"Tempo esgotado! Deseja Abortar?", dlg::vbYes}});
            } else {
                Cancela({{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}});
            }
            Consulta();
            ASSERT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
            if (deixado == Deixado::RecusaEmEscrita) {
                monitor->Para();
                ASSERT_TRUE(text::WriteFileAtomic(resposta, parcial.toUtf8()));
            } else {
                relogio.Advance(100);
                monitor->Processa();
                ASSERT_TRUE(fs::FileExists(deixado == Deixado::Erro ? erro : resposta));
                // Landed a while before the next request: whole by then.
                ASSERT_TRUE(assentada::Assenta(deixado == Deixado::Erro ? erro : resposta));
            }
            (carta ? eventos->carta : eventos->cancelamento) = standin::RespostaEventoCte{};
            if (carta) {
                // Letter 1 again, its text typed anew.
                w.Command7_Click();
                dialogs.queueInput("1");
                w.DBGrid3_DblClick(0);
                ASSERT_EQ(w.txtnrev->text(), "1");
                if (deixado == Deixado::Registro) {
                    dialogs.expectMsg("Excluir?", dlg::vbYes);
                    w.DBGrid2_DblClick(0);
                    Item(w, "compl", "xObs", "ENTREGA NO PORTAO 2");
                }
            }

            if (deixado == Deixado::Registro) {
                QStringList lista;
                if (carta) {
                    dialogs.expectMsg(Q("A SEFAZ registrou a carta de correção nº 1 deste CTe com o texto de um envio "
                                        "anterior: a carta foi gravada com o texto registrado"));
                    w.Command1_Click();
                    lista = Itens(w.List1);
                    const QList<cte::ItemCarta> itens = cte::ItensCarta(*inst.cte(), "1", Var.NumeroDocumento, 1);
                    ASSERT_EQ(itens.size(), 1);
                    EXPECT_EQ(itens.front().texto, "ENTREGA NO PORTAO 1");
                    EXPECT_TRUE(lista.contains("Nenhum novo envio foi feito.")) << lista.join('|').toStdString();
                } else {
                    frmCTe_Cancela c;
                    ASSERT_TRUE(c.Load());
                    EXPECT_FALSE(c.Command1->isEnabled());
                    c.txtMotivo->setText(Q("erro na emissão do conhecimento"));
                    dialogs.expectMsg(Q("CT-e já cancelado!"));
                    c.Command1_Click();
                    lista = Itens(c.List1);
                    EXPECT_EQ(Coluna("ok", Var.NumeroDocumento), "C");
                }
                dialogs.verify();
                EXPECT_EQ(Pedidos(tipo), 1);
                EXPECT_FALSE(fs::FileExists(resposta)) << lista.join('|').toStdString();
                continue;
            }
            if (deixado == Deixado::RecusaEmEscrita) {
                // Handed over, its own wait given up: the answer being written is still there, and
                // still the first request's.
                if (carta)
                    Transmite(w, {{"Tempo esgotado! Deseja Abortar?", dlg::vbYes}});
                else
                    Cancela({{"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}});
                dialogs.verify();
                EXPECT_EQ(Pedidos(tipo), 2);
                EXPECT_EQ(text::ReadAllBytes(resposta).value_or(QByteArray()), parcial.toUtf8());
                EXPECT_EQ(Anteriores(tipo), 1);
                continue;
            }
            // The refusal or the error report is the first request's: read at the hand-over, its text
            // kept with the first request's record before it goes, and the new request's own
            // registration ends its wait, which shows that text once, labelled as the first's.
            const QString lido = QFileInfo(deixado == Deixado::Erro ? erro : resposta).fileName();
            QStringList lista;
            if (carta) {
                Transmite(w);
                dialogs.verify();
                lista = Itens(w.List1);
                const auto m = anterior_mostrada::Separa(lista);
                EXPECT_EQ(m.fora.value(1), "Retorno Obtido Com Sucesso....") << lista.join('|').toStdString();
            } else {
                lista = Cancela();
                EXPECT_TRUE(lista.contains(Q("CÓDIGO DE RETORNO --> 135"))) << lista.join('|').toStdString();
                EXPECT_EQ(Coluna("ok", Var.NumeroDocumento), "C");
            }
            const auto m = anterior_mostrada::Separa(lista);
            const QString texto = lista.join('|');
            EXPECT_EQ(m.rotulos, QStringList{anterior_mostrada::Rotulo(lido)}) << texto.toStdString();
            EXPECT_TRUE(m.trechos.join('|').contains(deixado == Deixado::Erro ? "Falha no Schema" : "<cStat>215"))
                << texto.toStdString();
            EXPECT_FALSE(m.fora.join('|').contains("215") || m.fora.join('|').contains("Falha no Schema"))
                << texto.toStdString();
            EXPECT_EQ(inst.cte()
                          ->Scalar("select count(*) from respostas_incertas where cobrada = 1 and entrega = (select "
                                   "min(rowid) from EntregasTransporte where Chave = ? and evento = ?)",
                                   {chave, tipo})
                          .toInt(),
                      1);
            // Shown once: the next wait of the name has nothing of it to show.
            EXPECT_TRUE(transporte::MostraRespostasIncertas(*inst.cte(), chave, tipo, 1).isEmpty());
            EXPECT_EQ(Pedidos(tipo), 2);
            EXPECT_EQ(Anteriores(tipo), 0);
            EXPECT_FALSE(fs::FileExists(erro));
            EXPECT_FALSE(text::ReadAllBytes(resposta).value_or(QByteArray()).contains("<cStat>215"));
        }
    }
}

// ---- the list's copies ----

TEST_F(CteEventos, ListaExportaEnviaEPacoteDoMes)
{
    relogio.SetFastTimers(false);
    inst.escreveDados("email.ini", {"cte@x.com|0", "", "127.0.0.1", "25", "usuario"});
    inst.escrevePrograma("email.ini", {"0"});
    dialogs.onModal<frmcompactapasta>([](frmcompactapasta&) { return 0; });
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    ASSERT_TRUE(w.Command6->isEnabled() && w.Command7->isEnabled() && w.Command8->isEnabled());
    // The event windows open from the list with its row.
    QStringList abertas;
    dialogs.onModal<frmCTe_Cancela>([&](frmCTe_Cancela& c) { abertas << c.txtchave->text(); return 0; });
    dialogs.onModal<frmCTE_CartaCorr>([&](frmCTE_CartaCorr& c) { abertas << c.txtNF->text(); return 0; });
    dialogs.onModal<frmCTE_ConsultaSIT>([&](frmCTE_ConsultaSIT& c) { abertas << c.txtchave->text(); return 0; });
    for (QPushButton* b : {w.Command2, w.Command3, w.Command4}) {
        EXPECT_TRUE(b->isEnabled());
        b->click();
    }
    EXPECT_EQ(abertas, (QStringList{chave, "15", chave}));

    StandInComandos impressora(inst.monitor(), inst.monitor() + "pdf/");
    impressora.start(5);
    // A stale PDF is never exported in place of the one asked now.
    fs::CreateFolder(inst.monitor() + "pdf/", true);
    ASSERT_TRUE(text::WriteAllLines(inst.monitor() + "pdf/" + chave + "-cte.pdf", {"velho"}));
    const QString destino = inst.root() + "export/";
    fs::CreateFolder(destino, true);
    // An earlier export into the folder was killed midway: its temporary goes with this one.
    const QString morto = morta::Temporario(destino + "CTe_1_15.xml", "<cteProc><parcial");
    ASSERT_FALSE(morto.isEmpty());
    dialogs.queueFile(destino + "CTe_1_15");
    dialogs.expectMsg("CT-e exportado com sucesso!");
    w.Command6_Click();
    EXPECT_FALSE(QFileInfo::exists(morto));
    EXPECT_EQ(dialogs.paths().back().dir, "CTe_1_15");
    EXPECT_EQ(dialogs.paths().back().title, "Informe onde salvar");
    EXPECT_TRUE(fs::FileExists(destino + "CTe_1_15.xml"));
    EXPECT_TRUE(QString::fromUtf8(lerArquivo(destino + "CTe_1_15.pdf")).startsWith("%PDF"));

    // A name typed with .xml gets the extensions all the same; the existing XML is asked for.
    dialogs.queueFile(destino + "CTe_1_15");
    dialogs.expectMsg(Q("Já existe um arquivo com esse mesmo nome"), dlg::vbNo);
    w.Command6_Click();
    dialogs.queueFile("");
    w.Command6_Click();
    impressora.stop();
    // No PDF comes: the export says so instead of reporting success.
    relogio.SetFastTimers(true);
    dialogs.queueFile(destino + "nome.xml");
    dialogs.expectMsg("O PDF do DACTE ainda não foi gerado", dlg::vbNo);
    dialogs.expectMsg("o PDF do DACTE não foi gerado pelo monitor");
    w.Command6_Click();
    EXPECT_TRUE(fs::FileExists(destino + "nome.xml.xml"));
    EXPECT_FALSE(fs::FileExists(destino + "nome.xml.pdf"));
    QFile::remove(inst.monitor() + "ent.txt");

    // E-mail: the XML, then the PDF; subject and message.
    QStringList anexos, lista;
    QString assunto, mensagem, pastaDaLista = "?";
    dialogs.onModal<frmenviaemail>([&](frmenviaemail& e) {
        for (int i = 0; i < e.List1->count(); ++i)
            anexos << e.List1->item(i)->text();
        for (int i = 0; i < e.File1->count(); ++i)
            lista << e.File1->List(i);
        pastaDaLista = e.File1->Path();
        assunto = e.txtassunto->text();
        mensagem = e.txtmsg->toPlainText();
        return 0;
    });
    // The monitor has not made this one's PDF yet (it is asked anew): another CT-e's lies there.
    const QString outroPdf = QString(44, u'9') + "-cte.pdf";
    ASSERT_TRUE(text::WriteAllLines(fs::Join(cte::PastaPdfDacte(), outroPdf), {"x"}));
    ASSERT_TRUE(text::WriteAllLines(fs::Join(cte::PastaPdfDacte(), "outro.pdf"), {"x"}));
    w.Command7_Click();
    EXPECT_EQ(anexos, (QStringList{fs::Resolve(autorizado), cte::PdfDacte(chave)}));
    EXPECT_EQ(assunto, "CTe N 15");
    EXPECT_EQ(mensagem, "Notificacao de emissao de CTe.\nSerie: 1 No: 15");
    // The list shows the DACTE PDFs as the folder's owner lists them; the window holds no way in.
    EXPECT_EQ(lista, QStringList{outroPdf});
    EXPECT_EQ(pastaDaLista, "");
    QFile::remove(inst.monitor() + "ent.txt");
    // Through the workstation's mail client: the same files, the subject naming the PDFs' folder.
    inst.escrevePrograma("email.ini", {"1"});
    {
        proc::Recorder cliente;
        dialogs.onModal<frmenvioemail2>([&](frmenvioemail2& e) {
            lista.clear();
            for (int i = 0; i < e.File1->count(); ++i)
                lista << e.File1->List(i);
            e.Command1_Click();
            return 0;
        });
        w.Command7_Click();
        EXPECT_EQ(lista, QStringList{outroPdf});
        ASSERT_EQ(cliente.calls().size(), 1u);
        const QStringList args = cliente.calls()[0].args;
        ASSERT_GE(args.size(), 3);
        EXPECT_EQ(args[2], fs::Folder(cte::PastaPdfDacte()) + "*.*");
        EXPECT_TRUE(args.contains(cte::PdfDacte(chave)));
    }
    inst.escrevePrograma("email.ini", {"0"});
    QFile::remove(inst.monitor() + "ent.txt");

    // The month's package: the previous month proposed; a month without folder.
    dialogs.queueInput("032026");
    dialogs.expectMsg("Sem Movimento!");
    w.Command8_Click();
    EXPECT_EQ(dialogs.inputs().back().defaultText, "042026");
    EXPECT_EQ(dialogs.inputs().back().title, Q("ENVIA MOVIMENTAÇÃO"));
    dialogs.queueInput("052026");
    anexos.clear();
    w.Command8_Click();
    EXPECT_EQ(anexos, QStringList{fs::Resolve(cte::PastaMovimento() + "CTe.zip")});
    EXPECT_EQ(assunto, Q("CTe do Mês 052026"));
    EXPECT_TRUE(fs::FileExists(cte::PastaMovimento() + chave + "-procCTe.xml"));
}

TEST_F(CteEventos, RecuperarXmlPelaValidacaoEConsulta)
{
    const QString outra = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "16");
    inst.conhecimento("1", "16", "2026-05-12", "P", outra);
    // The transmission window as a stand-in: what it was handed, and the monitor's validation.
    QStringList geracoes;
    bool valida = false;
    janelas::Registra("frmCTE_GeraXML", [&] {
        geracoes << Var.SerieDocumento + "/" + Var.NumeroDocumento + ":" + Var.ModoGeracaoXml + Var.ProcessoConcluido;
        if (valida) {
            fs::CreateFolder(inst.pastas.validar + "validado/", true);
            ASSERT_TRUE(text::WriteAllLines(inst.pastas.validar + "validado/" + outra + "-cte.xml", {"<CTe/>"}));
        }
    });
    int consultas = 0;
    dialogs.onModal<frmCTE_ConsultaSIT>([&](frmCTE_ConsultaSIT& c) {
        ++consultas;
        EXPECT_EQ(c.txtchave->text(), outra);
        if (valida)
            inst.autorizado(QDate(2026, 5, 12), outra);
        return 0;
    });
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    ASSERT_TRUE(w.Command5->isEnabled());
    for (int r = 0; r < w.DBGrid1->rowCount(); ++r)
        if (w.DBGrid1->valor(r, "ctenr").toString() == "16")
            w.DBGrid1->setCurrentCell(r, 0);
    ASSERT_EQ(w.DBGrid1->valor(w.DBGrid1->currentRow(), "ctenr").toString(), "16");

    dialogs.expectMsg("Falha! Deseja tenta novamente?", dlg::vbYes);
    dialogs.expectMsg("Falha! Deseja tenta novamente?", dlg::vbNo);
    w.Command5_Click();
    EXPECT_EQ(geracoes, QStringList{"1/16:RN"});
    EXPECT_EQ(consultas, 0);
    EXPECT_EQ(inst.cte()->Scalar("select ok from cte where ctenr = '16'").toString(), "P");

    valida = true;
    w.Command5_Click();
    EXPECT_EQ(consultas, 1);
    EXPECT_TRUE(fs::FileExists(inst.pastas.enviados + "emprocessamento/" + outra + "-cte.xml"));
    EXPECT_FALSE(fs::FileExists(inst.pastas.validar + "validado/" + outra + "-cte.xml"));
    EXPECT_EQ(inst.cte()->Scalar("select ok from cte where ctenr = '16'").toString(), "A");
    EXPECT_EQ(w.DBGrid1->valor(w.DBGrid1->currentRow(), "ctenr").toString(), "16");
    EXPECT_TRUE(Var.SerieDocumento.isEmpty() && Var.NumeroDocumento.isEmpty());

    // A cancelled CT-e has nothing to recover: refused before anything is written, naming the rule.
    cte::EventoLido cancelamento;
    cancelamento.status = "135";
    cancelamento.chave = outra;
    cancelamento.tpEvento = "110111";
    cancelamento.tpAmb = Var.Ambiente;
    ASSERT_EQ(cte::RegistraCancelamento(*inst.cte(), "1", "16", outra, cancelamento,
                                        QDateTime(QDate(2026, 5, 12), QTime(11, 0)), "ERRO NA EMISSAO", "MARIA"),
              cte::Gravacao::Gravada);
    dialogs.expectMsg(Q("CT-e Cancelado! Não há o que recuperar."));
    w.Command5_Click();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains(Q("Rejeição 218")));
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(inst.cte()->Scalar("select ok from cte where ctenr = '16'").toString(), "C");
}
