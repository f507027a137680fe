// The answers and archives the monitors write are parsed for what they say only while they are of
// a size an answer can have (nfe::kMaiorResposta): a file past it (another program appending to it,
// a report grown out of bounds) is never read whole into memory, whatever reader looks at it. It
// reads as an unreadable answer: nothing is recorded from it. One of the largest size accepted is
// read as the answer it is.
#include "cancelamento_apoio.h"

#include "nfe/cartacorrecao.h"
#include "support/resposta_assentada.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/eventos_consultados.h"
#include "nfe/inutilizacao.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "transport/cte_resposta.h"
#include "transport/estado_mdfe.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace respostas_limitadas {
namespace {

using cancela::kChave;

// The process's peak of memory so far, in KB.
long PicoDeMemoria()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

// How a file of the answer's text is laid: the answer alone at the bounds of the size read, or with
// a gigabyte after it that the file system never stores (as another program appending leaves it).
enum class Tamanho { NoLimite, UmAcima, Gigabyte };

// Writes texto at caminho, padded after its root element with blanks (which leave the document as
// it was) to the size asked.
void Escreve(const QString& caminho, const QByteArray& texto, Tamanho tamanho)
{
    QFile f(fs::Resolve(caminho));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(texto), texto.size());
    const qint64 total = tamanho == Tamanho::NoLimite ? nfe::kMaiorResposta
                         : tamanho == Tamanho::UmAcima ? nfe::kMaiorResposta + 1
                                                       : qint64(1) << 30;
    if (tamanho == Tamanho::Gigabyte) {
        ASSERT_TRUE(f.resize(total));
        return;
    }
    const QByteArray brancos(total - texto.size(), ' ');
    ASSERT_EQ(f.write(brancos), brancos.size());
    f.close();
    ASSERT_EQ(QFileInfo(fs::Resolve(caminho)).size(), total);
}

const QString kChaveCte = QStringLiteral("35260512345678000195570010000000151000000155");

QByteArray RetornoEventoCte()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoCTe versao=\"4.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><tpAmb>2</tpAmb><verAplic>X</verAplic><cOrgao>35"
           "</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a CT-e</xMotivo><chCTe>" +
           kChaveCte.toLatin1() +
           "</chCTe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>"
           "2026-05-12T10:05:00-03:00</dhRegEvento><nProt>935260000099999</nProt></infEvento></retEventoCTe>";
}

QByteArray RetornoCte()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
           "<tpAmb>2</tpAmb><cUF>35</cUF><verAplic>X</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e"
           "</xMotivo><protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>X</verAplic><chCTe>" +
           kChaveCte.toLatin1() +
           "</chCTe><dhRecbto>2026-05-12T10:00:00-03:00</dhRecbto><nProt>135260000000001</nProt><cStat>100</cStat>"
           "<xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe></retCTe>";
}

struct Leitor {
    const char* nome;
    std::function<QByteArray()> texto;               // the answer as the monitor writes it
    std::function<bool(const QString& caminho)> le;  // whether the reader read it as that answer
};

}  // namespace

// Every reader of an answer or archive, handed one at the largest size accepted, one a byte larger
// and one of a gigabyte: the first read as the answer it is; the others as no answer, the gigabyte
// never held in memory by any of them.
TEST(RespostasLimitadas, EachReaderReadsAnAnswerUpToTheBoundAndNothingPastIt)
{
    cancela::Base b;
    const QString caminho = b.e.pastas.retorno + kChave + "-resposta.xml";
    const Leitor leitores[] = {
        {"leitura inteira", [] { return documento_valido::ProcEventoCancNFe(kChave); },
         [](const QString& c) {
             const auto bytes = nfe::LeRespostaInteira(c);
             return bytes && bytes->size() == nfe::kMaiorResposta;
         }},
        {"resposta XML inteira", [] { return documento_valido::ProcEventoCancNFe(kChave); },
         [](const QString& c) { return nfe::estado::XmlInteiro(c); }},
        {"evento arquivado do cancelamento", [] { return documento_valido::ProcEventoCancNFe(kChave); },
         [](const QString& c) {
             const auto e = nfe::cancelamento::LeEventoArquivado(c);
             return e && e->chave == kChave && e->dia == QDate(2024, 5, 6);
         }},
        {"status da resposta de um evento", [] { return documento_valido::ProcEventoCancNFe(kChave); },
         [](const QString& c) { return nfe::cce::StatusResposta(c) == "135"; }},
        {"protocolo do documento", [] { return documento_valido::ProcNFe(kChave, "2", "100", cancela::kProtocolo); },
         [](const QString& c) {
             const auto p = nfe::estado::LeProtocoloArquivado(c, {kChave}, QStringLiteral("chNFe"));
             return p && p->status == "100";
         }},
        {"status do protocolo arquivado", [] { return documento_valido::ProcNFe(kChave, "2", "100", cancela::kProtocolo); },
         [](const QString& c) { return nfe::StatusProtocoloArquivado(c, QStringLiteral("chNFe"), kChave).value_or(QString()) == "100"; }},
        {"protocolo no arquivo do cancelamento",
         [] { return documento_valido::ProcNFe(kChave, "2", "100", cancela::kProtocolo); },
         [](const QString& c) { return nfe::cancelamento::ProtocoloDoArquivo(c) == cancela::kProtocolo; }},
        {"evento do transporte", RetornoEventoCte,
         [](const QString& c) {
             const auto e = transporte::LeEventoArquivo(c);
             return e && e->chave == kChaveCte && e->registro == QDateTime(QDate(2026, 5, 12), QTime(10, 5));
         }},
        {"resposta do envio do CT-e", RetornoCte,
         [](const QString& c) {
             const auto r = cte::LeRespostaCte(c, kChaveCte);
             return r && r->status == "100";
         }},
    };
    // The gigabyte first, each reader in turn: the peak of memory says what any of them held.
    const long antes = PicoDeMemoria();
    for (const Leitor& l : leitores) {
        SCOPED_TRACE(l.nome);
        Escreve(caminho, l.texto(), Tamanho::Gigabyte);
        EXPECT_FALSE(l.le(caminho));
    }
    EXPECT_LT(PicoDeMemoria() - antes, 1024L);
    for (const Leitor& l : leitores) {
        SCOPED_TRACE(l.nome);
        Escreve(caminho, l.texto(), Tamanho::UmAcima);
        EXPECT_FALSE(l.le(caminho)) << "um byte acima";
        Escreve(caminho, l.texto(), Tamanho::NoLimite);
        EXPECT_TRUE(l.le(caminho)) << "no limite";
    }
    ASSERT_TRUE(fs::DeleteFile(fs::Resolve(caminho)));
}

// The roads that record from a file of the authority's: the cancellation's archive a run finds, and
// the status query's answer listing the cancellation. At the largest size accepted each records the
// cancellation on the event's day; past it, or a gigabyte, nothing is recorded and the file stays.
TEST(RespostasLimitadas, NothingIsRecordedFromAFilePastTheBound)
{
    const struct {
        const char* nome;
        std::function<QString(cancela::Base&)> arquivo;
        std::function<QByteArray()> texto;
        std::function<void(cancela::Base&, const QString&)> registra;
    } estradas[] = {
        {"arquivo do evento numa passagem", [](cancela::Base& b) { return b.arquivoEvento(); },
         [] { return documento_valido::ProcEventoCancNFe(kChave); },
         [](cancela::Base& b, const QString&) {
             nfe::cancelamento::RegistraCancelamentosArquivados(*b.e.inst.banco(), saida::CadastroProdutos::Atual(),
                                                                QDate(2024, 5, 6));
         }},
        {"resposta da consulta da situacao", [](cancela::Base& b) { return b.e.pastas.retorno + kChave + "-sit.xml"; },
         [] {
             QByteArray evento = documento_valido::ProcEventoCancNFe(kChave);
             evento.remove(0, evento.indexOf("?>") + 2);
             return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsSitNFe versao=\"4.00\" "
                    "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>101"
                    "</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF><chNFe>" +
                    kChave.toLatin1() + "</chNFe>" + evento + "</retConsSitNFe>";
         },
         [](cancela::Base& b, const QString& c) {
             nfe::estado::RegistraEventosConsultados(b.e.inst.banco(), kChave, c);
         }},
    };
    for (const auto& e : estradas) {
        for (const Tamanho t : {Tamanho::Gigabyte, Tamanho::UmAcima, Tamanho::NoLimite}) {
            SCOPED_TRACE(std::string(e.nome) + (t == Tamanho::NoLimite ? " no limite"
                                                : t == Tamanho::UmAcima ? " um byte acima"
                                                                        : " de um gigabyte"));
            cancela::Base b;
            b.notaAutorizada();
            const QString arquivo = e.arquivo(b);
            ASSERT_TRUE(fs::CreateFolder(QFileInfo(arquivo).path(), true));
            Escreve(arquivo, e.texto(), t);
            const long antes = PicoDeMemoria();
            e.registra(b, arquivo);
            const bool gravado = t == Tamanho::NoLimite;
            EXPECT_EQ(b.e.campo("nf_dados", "ok"), gravado ? "C" : "S");
            EXPECT_EQ(b.canceladas(), gravado ? 1 : 0);
            if (gravado) {
                EXPECT_EQ(b.e.inst.banco()->Scalar("select dtc from nf_cancelada").toString().left(10), "2024-05-06");
            }
            if (t == Tamanho::Gigabyte) {
                EXPECT_LT(PicoDeMemoria() - antes, 1024L);
            }
            EXPECT_TRUE(fs::FileExists(arquivo));
            fs::DeleteFile(fs::Resolve(arquivo));
        }
    }
}

// The letter's answer lying under its name at the next hand-over of the sequence: one at the
// largest size an answer may have is read (a registration, left for its owner to record); one a
// byte larger is never readable whole, however long it lies there, so it is no answer still being
// written: it is put aside (kept with its start and size, as every report put aside is), and
// nothing is recorded from it.
TEST(RespostasLimitadas, ALettersAnswerPastTheBoundIsPutAsideAtTheHandOver)
{
    for (const Tamanho t : {Tamanho::NoLimite, Tamanho::UmAcima}) {
        SCOPED_TRACE(t == Tamanho::NoLimite ? "no limite" : "um byte acima");
        cancela::Base b;
        b.notaAutorizada();
        const QString resposta = b.e.pastas.retorno + nfe::cce::NomeResposta(kChave, 1);
        Escreve(resposta,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEvento versao=\"1.00\" "
                "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infEvento><tpAmb>2</tpAmb><verAplic>X</verAplic>"
                "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
                    kChave.toLatin1() +
                    "</chNFe><tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2024-05-06T10:00:00-03:00"
                    "</dhRegEvento><nProt>135240000099999</nProt></infEvento></retEvento>",
                t);
        ASSERT_TRUE(assentada::Assenta(resposta));
        const auto banco = b.e.inst.banco();
        nfe::cce::CriaTabelaCartaCorr(*banco);
        const auto postas = nfe::cce::PoeDeLadoNaEntrega(banco, "1", "123", kChave, 1);
        EXPECT_FALSE(nfe::cce::CartaGravada(*banco, "1", "123", 1));
        if (t == Tamanho::NoLimite) {
            EXPECT_EQ(postas.postas, 0);
            EXPECT_TRUE(fs::FileExists(resposta));
            continue;
        }
        // Put aside, charged to the name, never left under it as one still being written.
        EXPECT_EQ(postas.postas, 1);
        EXPECT_FALSE(fs::FileExists(resposta));
    }
}

}  // namespace respostas_limitadas
