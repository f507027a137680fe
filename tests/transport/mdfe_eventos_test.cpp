// The manifest event requests and answers without their windows: the text of the cancellation
// and closing requests against the event schema and its detail's, the event time's offset,
// the reading of the monitor's answer, and which earlier answers are read before a new request.
#include "transport/manifesto.h"
#include "transport/mdfe_eventos.h"

#include "mdfe_xml_apoio.h"

#include "platform/text.h"
#include "support/resposta_assentada.h"
#include "support/xsd_check.h"
#include "invoice/controle_dados.h"
#include "transport/entregas_transporte.h"

#include <QDateTime>

class MdfeEventos : public ::testing::Test {
protected:
    MdfeEventos() { chave = MdfeInstall::Chave("1", "5", "58"); }

    mdfe::CabecalhoEvento Cabecalho(const QString& dh = "2026-05-12T10:00:00-03:00") const
    {
        return {chave, "35", "2", MdfeInstall::kCnpjEmitente, dh};
    }
    QString Grava(const QString& nome, const QByteArray& bytes) const
    {
        const QString caminho = inst.root() + nome;
        EXPECT_TRUE(text::WriteFileAtomic(caminho, bytes));
        return caminho;
    }
    static QStringList Linhas(const QByteArray& b) { return QString::fromUtf8(b).split("\r\n"); }

    MdfeXmlInstall inst;
    QString chave;
};

TEST_F(MdfeEventos, PedidoDeCancelamentoValidoNoEsquema)
{
    const QByteArray b = mdfe::PedidoCancelamento(Cabecalho(), "  935260000012345  ", Q("  Erro de digitação & cálculo "));
    const QStringList l = Linhas(b);
    EXPECT_EQ(l.value(0), R"(<?xml version="1.0" encoding="UTF-8"?>)");
    EXPECT_EQ(l.value(1), R"(<eventoMDFe xmlns="http://www.portalfiscal.inf.br/mdfe" versao="3.00">)");
    const QString id = "ID110111" + chave + "01";
    EXPECT_EQ(id.size(), 54);
    EXPECT_EQ(l.value(2), "    <infEvento Id=\"" + id + "\">");
    EXPECT_EQ(l.value(6), "         <chMDFe>" + chave + "</chMDFe>");
    EXPECT_EQ(l.value(8), "         <tpEvento>110111</tpEvento>");
    EXPECT_EQ(l.value(10), R"(              <detEvento versaoEvento="3.00">)");
    EXPECT_EQ(l.value(13), "<nProt>935260000012345</nProt>");
    EXPECT_EQ(l.value(14), "<xJust>Erro de digitacao E calculo</xJust>");
    EXPECT_EQ(l.mid(15), (QStringList{"</evCancMDFe>", "</detEvento>", "</infEvento>", "</eventoMDFe>", ""}));
    EXPECT_TRUE(xsdcheck::Valida({Grava("canc.xml", b)}));
}

TEST_F(MdfeEventos, PedidoDeEncerramentoValidoNoEsquema)
{
    const QByteArray b = mdfe::PedidoEncerramento(Cabecalho("2019-05-03T14:22:05-03:00"), " 935260000012345 ",
                                                  QDate(2026, 5, 13), " 35 ", "50308 ");
    const QStringList l = Linhas(b);
    EXPECT_EQ(l.value(2), "    <infEvento Id=\"ID110112" + chave + "01\">");
    EXPECT_EQ(l.value(7), "         <dhEvento>2019-05-03T14:22:05-03:00</dhEvento>");
    EXPECT_EQ(l.mid(10, 11), (QStringList{R"(              <detEvento versaoEvento="3.00">)",
                                          "                   <evEncMDFe>",
                                          "                        <descEvento>Encerramento</descEvento>",
                                          "                        <nProt>935260000012345</nProt>",
                                          "                        <dtEnc>2026-05-13</dtEnc>",
                                          "                        <cUF>35</cUF>",
                                          "                        <cMun>3550308</cMun>",
                                          "                   </evEncMDFe>",
                                          "         </detEvento>",
                                          "    </infEvento>",
                                          "</eventoMDFe>"}));
    EXPECT_TRUE(xsdcheck::Valida({Grava("enc.xml", b)}));

    // A detail the event schema refuses is caught: the check reaches inside detEvento.
    QByteArray errado = b;
    errado.replace("<cMun>3550308</cMun>", "<cMun>35</cMun>");
    EXPECT_FALSE(xsdcheck::Valida({Grava("enc-errado.xml", errado)}));
}

TEST_F(MdfeEventos, FusoDoHorarioDeVerao)
{
    const QDateTime t(QDate(2019, 5, 3), QTime(14, 22, 5));
    for (const auto& [verao, fim] : std::vector<std::pair<QString, QString>>{
             {"0", "-03:00"}, {" 0 ", "-03:00"}, {"1", "-02:00"}, {"", "-02:00"}, {"S", "-02:00"}})
        EXPECT_EQ(mdfe::DataHoraEventoMdf(t, verao), "2019-05-03T14:22:05" + fim) << verao.toStdString();
}

TEST_F(MdfeEventos, LeituraDaResposta)
{
    struct Caso {
        QByteArray texto;
        QString codigo, mensagem;
    };
    const QString longo(600, u'A');
    const std::vector<Caso> casos = {
        {"<?xml version=\"1.0\"?><retEventoMDFe><infEvento><cStat>135</cStat><xMotivo>Evento registrado e vinculado a "
         "MDF-e</xMotivo><nProt>1</nProt></infEvento></retEventoMDFe>",
         "135", "Evento registrado e vinculado a MDF-e"},
        {"<retEventoMDFe><cStat>631</cStat><xMotivo>Rejeicao: Duplicidade &amp; evento</xMotivo></retEventoMDFe>", "631",
         "Rejeicao: Duplicidade & evento"},
        {"<retEventoMDFe><cStat>215</cStat><xMotivo>" + longo.toLatin1() + "</xMotivo></retEventoMDFe>", "215",
         longo.left(500)},
        {"<retEventoMDFe><xMotivo>sem status</xMotivo></retEventoMDFe>", "", ""},
        {"", "", ""},
    };
    for (const Caso& c : casos) {
        const mdfe::RespostaEvento r = mdfe::LeRespostaEvento(c.texto);
        EXPECT_EQ(r.codigo, c.codigo) << c.texto.left(60).toStdString();
        EXPECT_EQ(r.mensagem, c.mensagem) << c.texto.left(60).toStdString();
    }
}

// Only the key's event answers are read at a hand-over: the error report put aside, and an answer
// that stood settled and cannot be read too (it never will be: kept and shown by its start, never
// left under the name for the new request to take as its own); another name's answers are not
// touched. Read within the hand-over's lock, nothing goes: only the charge puts an answer aside.
TEST_F(MdfeEventos, SoAsRespostasDaChaveSaemAntesDoPedido)
{
    const QString outra = MdfeInstall::Chave("1", "6", "58");
    for (const QString& f : {chave + "-eve.xml", chave + "-EVE.ERR", chave + "-sit.xml", outra + "-eve.xml"}) {
        ASSERT_TRUE(text::WriteAllLines(inst.pastas.retorno + f, {"velho"}));
        ASSERT_TRUE(assentada::Assenta(inst.pastas.retorno + f));
    }
    const auto banco = saida::BancoDados();
    transporte::GaranteTabelaEntregas(*banco, "dados.mdb");
    auto poe = [&](const QString& c) {
        return transporte::PoeDeLadoNaEntrega(banco, transporte::EntregaDe(c, transporte::kPedidoCancelamento),
                                              inst.pastas.envio + c + "-ped-eve.xml", mdfe::RespostasDosEventos(c));
    };
    for (const QString& c : {QString(), chave.left(43), chave.left(10)}) {
        EXPECT_TRUE(mdfe::RespostasDosEventos(c).isEmpty());
        EXPECT_EQ(poe(c).postas, 0);
    }
    EXPECT_EQ(transporte::LeRespostasNaEntrega(mdfe::RespostasDosEventos(chave), chave, {}).foram, 0);
    const auto lidas = poe(chave);
    EXPECT_EQ(lidas.postas, 2);
    EXPECT_EQ(lidas.ficam, 0);
    QStringList restam = fs::ListFiles(inst.pastas.retorno);
    restam.sort();
    QStringList esperados{chave + "-sit.xml", outra + "-eve.xml"};
    esperados.sort();
    EXPECT_EQ(restam, esperados);
}

// An answer under the key one byte past any answer's size is never readable whole, however long it
// lies there: at the hand-over it is put aside (kept with its start and size, as every report put
// aside is), and nothing is recorded from it; one of the largest size an answer may have is read.
TEST_F(MdfeEventos, RespostaAlemDoTamanhoDeUmaRespostaEPostaDeLado)
{
    const auto banco = saida::BancoDados();
    transporte::GaranteTabelaEntregas(*banco, "dados.mdb");
    for (const qint64 tamanho : {nfe::kMaiorResposta, nfe::kMaiorResposta + 1}) {
        SCOPED_TRACE(tamanho);
        const bool legivel = tamanho <= nfe::kMaiorResposta;
        const QString resposta = inst.pastas.retorno + chave + "-eve.xml";
        // A registration of the key's cancellation, padded to the size by a comment after it.
        QByteArray texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoMDFe versao=\"3.00\" "
                           "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infEvento><tpAmb>2</tpAmb><cStat>135</cStat>"
                           "<xMotivo>Evento registrado</xMotivo><chMDFe>" +
                           chave.toLatin1() +
                           "</chMDFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                           "<dhRegEvento>2026-05-12T10:00:00-03:00</dhRegEvento></infEvento></retEventoMDFe><!--";
        texto += QByteArray(tamanho - texto.size() - 3, 'x') + "-->";
        ASSERT_EQ(texto.size(), tamanho);
        ASSERT_TRUE(text::WriteFileAtomic(resposta, texto));
        ASSERT_TRUE(assentada::Assenta(resposta));
        // Read within the hand-over's lock: a registration stays for the owner, the oversized one is
        // no answer.
        const auto lidas = transporte::LeRespostasNaEntrega({resposta}, chave, {});
        EXPECT_EQ(lidas.ficam, 1);
        EXPECT_EQ(lidas.gravadas, 0);
        const auto postas = transporte::PoeDeLadoNaEntrega(
            banco, transporte::EntregaDe(chave, transporte::kPedidoCancelamento),
            inst.pastas.envio + chave + "-ped-eve.xml", mdfe::RespostasDosEventos(chave));
        if (legivel) {
            // The registration is left for its owner to record: never put aside unread.
            EXPECT_EQ(postas.postas, 0);
            EXPECT_TRUE(fs::FileExists(resposta));
            fs::DeleteFile(fs::Resolve(resposta));
            continue;
        }
        // Put aside, charged to the name (no request of it out here to show it to), never left under
        // the name as one still being written.
        EXPECT_EQ(postas.postas, 1);
        EXPECT_FALSE(fs::FileExists(resposta));
    }
}

TEST_F(MdfeEventos, ArquivoProcuradoNosMeses)
{
    const QString nome = mdfe::ArquivoEncerramento(chave);
    EXPECT_FALSE(mdfe::ProcuraArquivado({QDate(2026, 5, 1), QDate()}, nome));  // no month folder yet
    ASSERT_TRUE(text::WriteAllLines(inst.pastas.autorizados + "062026/" + nome.toUpper(), {"<x/>"}) ||
                (fs::CreateFolder(inst.pastas.autorizados + "062026") &&
                 text::WriteAllLines(inst.pastas.autorizados + "062026/" + nome.toUpper(), {"<x/>"})));
    const auto achado = mdfe::ProcuraArquivado({QDate(2026, 5, 1), QDate(2026, 6, 20)}, nome);
    ASSERT_TRUE(achado);
    EXPECT_TRUE(achado->endsWith("062026/" + nome.toUpper()));
    EXPECT_EQ(mdfe::MesDaChave(chave), QDate(2026, 4, 1));
    EXPECT_FALSE(mdfe::MesDaChave(chave.left(43)).isValid());
}
