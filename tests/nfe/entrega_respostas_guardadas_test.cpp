// An NF-e sent again under its key after two sendings the monitor numbered and never answered: what
// the earlier requests left in the return folder is read at the hand-over, charged to the request it
// names (by the digest it carries, or the batch number a plain report names; else the latest earlier
// request of the key) and removed only once its text is kept with that request's record, committed
// with the charge. The wait of the request handed over shows it once, labelled as an earlier
// request's answer, from the start kept (never more than a window shows, whatever the report's size).
#include "eventos_apoio.h"

#include "nfe/entregas_nfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "support/resposta_assentada.h"
#include "support/resposta_inapagavel.h"

#include <QFile>
#include <QFileInfo>
#include <sys/resource.h>

namespace guardadas {

namespace {

using eventos::kChave;

const QString kDigestoUm = QStringLiteral("ZGlnZXN0byBkbyBwZWRpZG8gVU0gMDAw");
const QString kDigestoDois = QStringLiteral("ZGlnZXN0byBkbyBwZWRpZG8gRE9JUyAw");
const QString kDigestoTres = QStringLiteral("ZGlnZXN0byBkbyBwZWRpZG8gVFJFUyAw");
const QString kRecibo = QStringLiteral("351000000000007");

// The NF-e 1/123 handed over twice as the emission hands it over (batches 1 and 2, each digest
// kept), each wait ended by the status query's "não consta". The two requests' record ids.
std::pair<qint64, qint64> DoisEnviosPerdidos(eventos::Ambiente& a)
{
    const auto b = a.inst.banco();
    a.gravaNota("123", kChave, "N", "N");
    nfe::estado::GuardaDigestoEntrega(*b, kChave, kDigestoUm);
    nfe::estado::GuardaLoteEntrega(*b, kChave, "000000000000001");
    const qint64 um = nfe::estado::EntregaAbertaDaChave(*b, kChave)->id;
    nfe::estado::EncerraEntregasDaChave(*b, kChave, QStringLiteral("SEFAZ: não consta"));
    QString recusa;
    EXPECT_TRUE(nfe::estado::RegistraEntrega(b, "1", "123", 1, kChave, &recusa, false, kDigestoDois))
        << recusa.toStdString();
    nfe::estado::GuardaLoteEntrega(*b, kChave, "000000000000002");
    // The receipt the follow-up read, leading to the result that may come after the wait.
    nfe::GuardaNumeroLido(kChave, kRecibo);
    const qint64 dois = nfe::estado::EntregaAbertaDaChave(*b, kChave)->id;
    nfe::estado::EncerraEntregasDaChave(*b, kChave, QStringLiteral("SEFAZ: não consta"));
    return {um, dois};
}

// The authority's refusal of the request whose digest is digesto, as the monitor writes the result.
QByteArray Recusa(const QString& digesto)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsReciNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal."
           "inf.br/nfe\"><tpAmb>2</tpAmb><nRec>" + kRecibo.toLatin1() + "</nRec><cStat>104</cStat><xMotivo>Lote "
           "processado</xMotivo><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>" + kChave.toLatin1() +
           "</chNFe><digVal>" + digesto.toLatin1() + "</digVal><cStat>225</cStat><xMotivo>Rejeicao: Falha no Schema "
           "XML da NFe</xMotivo></infProt></protNFe></retConsReciNFe>";
}

// The third request handed over as the emission hands it over, and once written, what its
// hand-over read removed.
nfe::estado::MarcasEntrega TerceiroEnvio(eventos::Ambiente& a)
{
    const auto b = a.inst.banco();
    QString recusa;
    const auto m = nfe::estado::RegistraEntrega(b, "1", "123", 1, kChave, &recusa, false, kDigestoTres);
    EXPECT_TRUE(m) << recusa.toStdString();
    if (!m)
        return {};
    nfe::estado::RetiraRespostasLidas(b, *m);
    return *m;
}

QString Rotulo(const QString& caminho)
{
    return QStringLiteral("Resposta de um envio anterior desta chave (%1): não é o retorno deste envio:")
        .arg(QFileInfo(caminho).fileName());
}

// The process's peak of memory so far, in KB.
long PicoDeMemoria()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

}  // namespace

// Each answer lying at the hand-over: read, kept with the request it names (an error report naming
// nothing, the latest; one naming the first's batch or digest, the first; a refusal's result by the
// digest it echoes), and gone. The request handed over owes one answer less. Its wait shows it once,
// labelled, with the report's own lines; a large one cut, with its size said.
TEST(RespostasNaEntregaDaEmissao, AnEarlierRequestsAnswerIsKeptWithTheRequestItNamesAndShownOnce)
{
    const QString err = QStringLiteral("-nfe.err");
    QByteArray longo = "Rejeicao: Falha no Schema XML da NF-e\r\n";
    for (int i = 1; i <= 5000; ++i)
        longo += "Linha " + QByteArray::number(i) + " " + QByteArray(100, 'x') + "\r\n";
    const struct Caso {
        const char* nome;
        QString arquivo;  // where the monitor left it ("" the error report under the key)
        QByteArray texto;
        int dono;          // 1 the first request, 2 the second
        QString segunda;   // the second line shown ("" not told)
    } casos[] = {
        {"relatorio que nao nomeia pedido", {}, "Rejeicao: Falha no Schema XML da NF-e\r\n", 2,
         "    Rejeicao: Falha no Schema XML da NF-e"},
        {"relatorio que nomeia o lote do primeiro", {}, "Lote: 000000000000001 - Rejeicao: Falha no Schema\r\n", 1,
         "    Lote: 000000000000001 - Rejeicao: Falha no Schema"},
        {"relatorio que nomeia o lote do segundo", {}, "Lote: 000000000000002 - Rejeicao: Falha no Schema\r\n", 2, {}},
        {"relatorio que traz o digesto do primeiro", {}, "Rejeicao: digesto " + kDigestoUm.toLatin1() + "\r\n", 1, {}},
        // Lying before this request was written, it is never this one's, whatever it carries.
        {"relatorio que traz o digesto deste envio", {}, "Rejeicao: digesto " + kDigestoTres.toLatin1() + "\r\n", 2,
         {}},
        {"recusa XML do primeiro", kRecibo, Recusa(kDigestoUm), 1, {}},
        {"recusa XML do segundo", kRecibo, Recusa(kDigestoDois), 2, {}},
        // Larger than what is kept: its start kept and shown, its size said.
        {"relatorio longo", {}, longo, 2, "    Rejeicao: Falha no Schema XML da NF-e"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        eventos::Ambiente a;
        a.monitor->Para();
        const auto b = a.inst.banco();
        const auto [um, dois] = DoisEnviosPerdidos(a);
        const QString caminho =
            c.arquivo.isEmpty() ? a.pastas.retorno + kChave + err : nfe::ArquivoResultado(c.arquivo);
        ASSERT_TRUE(a.monitor->Grava(caminho, c.texto));
        ASSERT_TRUE(assentada::Assenta(caminho));

        const auto m = TerceiroEnvio(a);
        EXPECT_FALSE(fs::FileExists(caminho));
        EXPECT_EQ(nfe::estado::EntregaAbertaDaChave(*b, kChave)->anteriores, 1);
        auto rs = b->OpenRecordset("select entrega, texto, tamanho, mostrada from respostas_incertas");
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs["entrega"].value().toLongLong(), c.dono == 1 ? um : dois);
        EXPECT_EQ(rs["texto"].value().toByteArray(), c.texto.left(nfe::estado::kBytesMostrados));
        EXPECT_EQ(rs["tamanho"].value().toLongLong(), c.texto.size());
        EXPECT_EQ(rs["mostrada"].value().toInt(), 0);
        rs.MoveNext();
        EXPECT_TRUE(rs.Eof());
        rs.Close();

        const QStringList linhas = nfe::estado::LinhasRespostasDaEmissao(*b, kChave);
        ASSERT_GE(linhas.size(), 2);
        EXPECT_EQ(linhas.front(), Rotulo(caminho));
        if (!c.segunda.isEmpty()) {
            EXPECT_EQ(linhas.at(1), c.segunda);
        }
        // Cut where a window cuts a report: past what is kept, past the lines shown, or a line too long.
        int escritas = 0;
        bool longa = false;
        for (const QByteArray& l : c.texto.split('\n'))
            if (!l.trimmed().isEmpty()) {
                ++escritas;
                longa = longa || l.trimmed().size() > nfe::estado::kCaracteresMostrados;
            }
        const bool cortado =
            c.texto.size() > nfe::estado::kBytesMostrados || escritas > nfe::estado::kLinhasMostradas || longa;
        EXPECT_EQ(linhas.back().contains(QString::number(c.texto.size()) + " bytes ao todo"), cortado)
            << linhas.back().toStdString();
        EXPECT_LE(linhas.size(), nfe::estado::kLinhasMostradas + 2);
        // Shown once.
        EXPECT_TRUE(nfe::estado::LinhasRespostasDaEmissao(*b, kChave).isEmpty());
    }
}

// An answer the hand-over read that cannot be removed stays where it lies: its charge given back
// (the wait reads it as the earlier request's) and nothing kept of it to show, so that it is not
// told twice. Once it can go, the next hand-over keeps and charges it as any other.
TEST(RespostasNaEntregaDaEmissao, AnAnswerThatCannotBeRemovedIsNeitherChargedNorKept)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    DoisEnviosPerdidos(a);
    const QString caminho = a.pastas.retorno + kChave + "-nfe.err";
    const QByteArray texto = "Rejeicao: Falha no Schema XML da NF-e\r\n";
    ASSERT_TRUE(a.monitor->Grava(caminho, texto));
    ASSERT_TRUE(assentada::Assenta(caminho));
    {
        const inapagavel::Inapagavel preso(caminho);
        TerceiroEnvio(a);
        EXPECT_EQ(eventos::le(caminho), texto);
        EXPECT_EQ(nfe::estado::EntregaAbertaDaChave(*b, kChave)->anteriores, 2);
        EXPECT_EQ(b->Scalar("select count(*) from respostas_incertas").toInt(), 0);
        EXPECT_TRUE(nfe::estado::LinhasRespostasDaEmissao(*b, kChave).isEmpty());
    }
    nfe::estado::EncerraEntregasDaChave(*b, kChave, QStringLiteral("SEFAZ: não consta"));
    TerceiroEnvio(a);
    EXPECT_FALSE(fs::FileExists(caminho));
    const QStringList linhas = nfe::estado::LinhasRespostasDaEmissao(*b, kChave);
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_EQ(linhas.front(), Rotulo(caminho));
}

// A report of a gigabyte lying at the hand-over (its first line written, the rest a hole the file
// system never stores): read for its start only, kept so with its size, and shown cut. The same for
// a result of the batch's receipt grown past any answer's size: never read whole to be parsed.
TEST(RespostasNaEntregaDaEmissao, AReportOfAGigabyteIsReadOnlyForWhatIsKept)
{
    const struct {
        const char* nome;
        QString recibo;      // the result's receipt ("" the error report under the key)
        QByteArray inicio;   // what the monitor wrote before the hole
        QString segunda;     // the first of its lines shown
    } casos[] = {
        {"relatorio de erro", {}, "Rejeicao: Falha no Schema XML da NF-e\r\n",
         "    Rejeicao: Falha no Schema XML da NF-e"},
        {"resultado XML", kRecibo, Recusa(kDigestoUm) + "\r\n", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        eventos::Ambiente a;
        a.monitor->Para();
        const auto b = a.inst.banco();
        DoisEnviosPerdidos(a);
        const QString caminho =
            c.recibo.isEmpty() ? a.pastas.retorno + kChave + "-nfe.err" : nfe::ArquivoResultado(c.recibo);
        const qint64 gigabyte = qint64(1) << 30;
        {
            QFile f(fs::Resolve(caminho));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_GT(f.write(c.inicio), 0);
            ASSERT_TRUE(f.resize(gigabyte));
        }
        ASSERT_TRUE(assentada::Assenta(caminho));
        const long antes = PicoDeMemoria();
        TerceiroEnvio(a);
        const QStringList linhas = nfe::estado::LinhasRespostasDaEmissao(*b, kChave);
        // Nothing near the report's size was ever held.
        EXPECT_LT(PicoDeMemoria() - antes, 256L * 1024);
        EXPECT_FALSE(fs::FileExists(caminho));
        EXPECT_EQ(b->Scalar("select length(texto) from respostas_incertas").toLongLong(), nfe::estado::kBytesMostrados);
        EXPECT_EQ(b->Scalar("select tamanho from respostas_incertas").toLongLong(), gigabyte);
        ASSERT_GE(linhas.size(), 3);
        EXPECT_EQ(linhas.front(), Rotulo(caminho));
        if (!c.segunda.isEmpty()) {
            EXPECT_EQ(linhas.at(1), c.segunda);
        } else {
            EXPECT_TRUE(linhas.at(1).contains("retConsReciNFe")) << linhas.at(1).toStdString();
        }
        EXPECT_TRUE(linhas.back().contains(QString::number(gigabyte) + " bytes ao todo")) << linhas.back().toStdString();
    }
}

}  // namespace guardadas
