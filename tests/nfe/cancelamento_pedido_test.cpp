// The cancellation request without its window: the entry checks, the request's lines and
// schema, the reading of the answer and the answers removed before a new request.
#include "cancelamento_apoio.h"

#include "nfe/evento_xml.h"
#include "support/resposta_assentada.h"
#include "support/xsd_check.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cancela {
namespace canc = nfe::cancelamento;

namespace {

canc::Pedido pedido()
{
    canc::Pedido p;
    p.chave = kChave;
    p.cOrgao = "35";
    p.cnpj = "12345678000195";
    p.tpAmb = "2";
    p.horarioVerao = "0";
    p.data = QDate(2024, 5, 20);
    p.hora = "9";
    p.minuto = "05";
    p.protocolo = " " + kProtocolo + " ";
    p.justificativa = "  " + kJustificativa + "  ";
    return p;
}

TEST(CancelamentoPedido, EntriesAreCheckedInOrder)
{
    const QString j15 = "123456789012345";
    const QString k43 = kChave.left(43);
    struct Caso {
        QString justificativa, protocolo, chave, hora, minuto;
        QString mensagem;  // "" = accepted
        QString titulo;
    };
    const std::vector<Caso> casos = {
        {j15, kProtocolo, kChave, "10", "30", "", ""},
        {j15.left(14), kProtocolo, kChave, "10", "30", "Justificativa de cancelamento insuficiente!", "ATENÇÃO"},
        // What is written is trimmed, so blanks around do not count.
        {"  " + j15.left(14) + " ", kProtocolo, kChave, "10", "30", "Justificativa de cancelamento insuficiente!", "ATENÇÃO"},
        {j15, "13524000001234A", kChave, "10", "30", "No de protocolo incorreto!", "ATENÇÃO"},
        {j15, "", kChave, "10", "30", "No de protocolo incorreto!", "ATENÇÃO"},
        {j15, kProtocolo, "", "10", "30", "Chave de acesso ausente!", "ATENÇÃO"},
        {j15, kProtocolo, k43 + "X", "10", "30", "Chave de acesso ausente!", "ATENÇÃO"},
        {j15, kProtocolo, k43, "10", "30", "Chave de acesso incorreta!", "ATENÇÃO"},
        {j15, kProtocolo, kChave + "1", "10", "30", "Chave de acesso incorreta!", "ATENÇÃO"},
        {j15, kProtocolo.left(14), kChave, "10", "30", "No de protocolo incorreto!", "ATENÇÃO"},
        {j15, kProtocolo + "1", kChave, "10", "30", "No de protocolo incorreto!", "ATENÇÃO"},
        {j15, kProtocolo, kChave, "", "30", "Erro! Informe o horario de cancelamento!", "Atenção"},
        {j15, kProtocolo, kChave, "10", "3,", "Erro! Informe o horario de cancelamento!", "Atenção"},
        {j15, kProtocolo, kChave, "24", "00", "Erro! Hora informada inválida!", "Atenção"},
        {j15, kProtocolo, kChave, "23", "60", "Erro! Hora informada inválida!", "Atenção"},
        {j15, kProtocolo, kChave, "23", "59", "", ""},
        // The key of an issuer whose CNPJ has letters.
        {j15, kProtocolo, "35261212ABC34501DE35550010000000271122026124", "10", "30", "", ""},
        {j15, kProtocolo, "35261212abc34501de35550010000000271122026124", "10", "30", "Chave de acesso ausente!", "ATENÇÃO"},
    };
    for (const Caso& c : casos) {
        const auto f = canc::ConfereEntradas({c.justificativa, c.protocolo, c.chave, c.hora, c.minuto});
        SCOPED_TRACE(("[" + c.justificativa + "|" + c.protocolo + "|" + c.chave + "|" + c.hora + ":" + c.minuto + "]")
                         .toStdString());
        if (c.mensagem.isEmpty()) {
            EXPECT_FALSE(f.has_value());
        } else {
            ASSERT_TRUE(f.has_value());
            EXPECT_EQ(f->mensagem, c.mensagem);
            EXPECT_EQ(f->titulo, c.titulo);
        }
    }
}

TEST(CancelamentoPedido, RequestLinesFollowTheLayoutAndValidate)
{
    const QStringList l = canc::LinhasPedido(pedido());
    ASSERT_EQ(l.size(), 21);
    EXPECT_EQ(l[0], "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    EXPECT_EQ(l[0].size(), 38);
    EXPECT_EQ(l[1], "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">");
    EXPECT_EQ(l[2], "<idLote>1</idLote>");
    EXPECT_EQ(l[3], "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">");
    EXPECT_EQ(l[4], "<infEvento Id=\"ID110111" + kChave + "01\">");
    EXPECT_EQ(l[5], "<cOrgao>35</cOrgao>");
    EXPECT_EQ(l[6], "<tpAmb>2</tpAmb>");
    EXPECT_EQ(l[7], "<CNPJ>12345678000195</CNPJ>");
    EXPECT_EQ(l[8], "<chNFe>" + kChave + "</chNFe>");
    // Today's date whatever the hour typed; the hour and minute two digits each.
    EXPECT_EQ(l[9], "<dhEvento>2024-05-20T09:05:00-03:00</dhEvento>");
    EXPECT_EQ(l[10], "<tpEvento>110111</tpEvento>");
    EXPECT_EQ(l[11], "<nSeqEvento>1</nSeqEvento>");
    EXPECT_EQ(l[12], "<verEvento>1.00</verEvento>");
    EXPECT_EQ(l[13], "<detEvento versao=\"1.00\">");
    EXPECT_EQ(l[14], "<descEvento>Cancelamento</descEvento>");
    EXPECT_EQ(l[15], "<nProt>" + kProtocolo + "</nProt>");
    EXPECT_EQ(l[16], "<xJust>ERRO NA DIGITACAO DO CLIENTE</xJust>");
    EXPECT_EQ(l.mid(17), QStringList({"</detEvento>", "</infEvento>", "</evento>", "</envEvento>"}));
}

TEST(CancelamentoPedido, DaylightSavingSwitchChoosesTheSuffix)
{
    for (const auto& [chave, fuso] : std::vector<std::pair<QString, QString>>{
             {"0", "-03:00"}, {"1", "-02:00"}, {"", "-02:00"}, {"S", "-02:00"}}) {
        canc::Pedido p = pedido();
        p.horarioVerao = chave;
        EXPECT_EQ(canc::DataHora(p), "2024-05-20T09:05:00" + fuso) << chave.toStdString();
    }
}

TEST(CancelamentoPedido, WrittenRequestsValidateAgainstTheAuthoritySchema)
{
    QTemporaryDir d;
    struct Caso {
        QString justificativa;
        QString horarioVerao;
    };
    // Accents, the characters XML escapes, 15 characters exactly and the 50 the box allows.
    const std::vector<Caso> casos = {
        {kJustificativa, "0"},
        {"DEVOLUÇÃO & TROCA <CLIENTE> \"X\"", "1"},
        {"123456789012345", "0"},
        {QString(50, u'Ç'), ""},
    };
    int n = 0;
    for (const Caso& c : casos) {
        canc::Pedido p = pedido();
        p.justificativa = c.justificativa;
        p.horarioVerao = c.horarioVerao;
        const QString arquivo = d.path() + QStringLiteral("/%1-env-canc.xml").arg(++n);
        ASSERT_TRUE(nfe::GravaEvento(arquivo, canc::LinhasPedido(p)));
        EXPECT_TRUE(xsdcheck::Valida({arquivo})) << c.justificativa.toStdString();
    }
    // CR LF line ends, UTF-8.
    QFile f(d.path() + "/2-env-canc.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<envEvento"));
    // "&" becomes "E" with the accents; "<" and ">" are escaped.
    EXPECT_TRUE(bytes.contains("<xJust>DEVOLUCAO E TROCA &lt;CLIENTE&gt; \"X\"</xJust>\r\n"));
    EXPECT_TRUE(bytes.endsWith("</envEvento>\r\n"));
}

TEST(CancelamentoPedido, AnswerStatusComesFromTheLastLineWithAThirdField)
{
    QTemporaryDir d;
    struct Caso {
        QStringList linhas;
        QString status;
        bool registrado;
    };
    const std::vector<Caso> casos = {
        {{"2;SVRS;135;Evento registrado;" + kChave}, "135", true},
        {{"2;SVRS;155;Fora de prazo"}, "155", true},
        {{"2;SVRS"}, "", false},
        {{"2;X;573;Duplicidade", "2;X;135;ok", "sem campos"}, "135", true},
        {{"2;X;135;ok", "2;X;573;Rejeicao"}, "573", false},
    };
    for (const Caso& c : casos) {
        const QString arquivo = d.path() + "/r.txt";
        ASSERT_TRUE(text::WriteAllLines(arquivo, c.linhas));
        const auto r = canc::LeResposta(arquivo);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, c.status) << c.linhas.join('|').toStdString();
        EXPECT_EQ(r->registrado, c.registrado);
    }
    const auto r = canc::LeResposta(d.path() + "/r.txt");
    EXPECT_EQ(r->campos, QStringList({"2", "X", "135", "ok", "2", "X", "573", "Rejeicao"}));
    EXPECT_FALSE(canc::LeResposta(d.path() + "/falta.txt").has_value());
}

// Before a cancellation is handed over, what earlier requests left under the key is read: this
// key's refusal and error reports put aside, nothing else touched, and nothing at all for a key
// that is not 44 digits. Read within the hand-over's lock, nothing goes: only the charge puts an
// answer aside.
TEST(CancelamentoPedido, OnlyThisKeysCancellationAnswersAreReadAndPutAside)
{
    Base b;
    const QString outra = emissao::kOutraChave;
    const QStringList nomes = {kChave + "-ret-env-canc.txt", kChave + "-RET-ENV-CANC.err", kChave + "-env-canc.err",
                               kChave + "-env-lote.ERR",     kChave + "-num-lot.txt",      kChave + "-1-ret-env-cce.xml",
                               outra + "-ret-env-canc.txt",  "leia-me.txt"};
    for (const QString& n : nomes)
        ASSERT_TRUE(text::WriteFileAtomic(Var.PastaRetorno + n, "x"));
    ASSERT_TRUE(text::WriteFileAtomic(Var.PastaRetorno + kChave + "-ret-env-canc.txt",
                                      "2;X;501;Rejeicao;" + kChave.toLatin1() + ";110111;1;;2024-05-06T10:00:00\r\n"));
    for (const QString& n : nomes)
        ASSERT_TRUE(assentada::Assenta(Var.PastaRetorno + n));
    const auto banco = b.e.inst.banco();
    // A key that is not 44 digits reads nothing, an empty one above all.
    EXPECT_EQ(canc::PoeDeLadoNaEntrega(banco, "1", "123", "").postas, 0);
    EXPECT_EQ(canc::PoeDeLadoNaEntrega(banco, "1", "123", kChave.left(20)).postas, 0);
    EXPECT_EQ(canc::LeRespostasNaEntrega(*banco, "1", "123", kChave, false).foram, 0);
    EXPECT_EQ(fs::ListFiles(Var.PastaRetorno).size(), nomes.size());
    EXPECT_EQ(canc::PoeDeLadoNaEntrega(banco, "1", "123", kChave).postas, 4);
    EXPECT_EQ(fs::ListFiles(Var.PastaRetorno),
              QStringList({kChave + "-1-ret-env-cce.xml", kChave + "-num-lot.txt", outra + "-ret-env-canc.txt",
                           "leia-me.txt"}));
}

TEST(CancelamentoPedido, ProtocolIsTakenAfterTheLastMarkerOfTheArchive)
{
    QTemporaryDir d;
    const QString a = d.path() + "/a.xml";
    ASSERT_TRUE(text::WriteFileAtomic(a, "<nfeProc>\r\n<protNFe><infProt><nProt>" + kProtocolo.toLatin1()
                                             + "</nProt></infProt></protNFe>\r\n</nfeProc>\r\n"));
    EXPECT_EQ(canc::ProtocoloDoArquivo(a), kProtocolo);
    ASSERT_TRUE(text::WriteFileAtomic(a, "<nfeProc></nfeProc>"));
    EXPECT_EQ(canc::ProtocoloDoArquivo(a), "");
    EXPECT_EQ(canc::ProtocoloDoArquivo(d.path() + "/falta.xml"), "");
}

}  // namespace

}  // namespace cancela
