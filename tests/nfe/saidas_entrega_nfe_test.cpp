// How the wait of an NF-e request ends, as its owner keeps it: every way out the clerk can reach
// (the protocol, a refusal or an error report of this request, the status query, the answer to
// the same request sent again) against what it ends and what it records. Each way out names the
// request it ends: an answer that names another request (an earlier digest, another batch, none)
// ends nothing, and the request of another number, out at the same time, stays out throughout.
#include "eventos_apoio.h"

#include "nfe/entregas_nfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"

#include <functional>

namespace eventos {

namespace {

using EstadoNfe = nfe::estado::Estado;

// The digests of the two requests as their writer keeps them, and of an earlier request of 123.
const QString kDigesto = QStringLiteral("n4bQgYhMfWWaL+qgxVrQFaO/TxsrC4Is0V1sFbDwCgg=");
const QString kDigestoOutra = QStringLiteral("Vh8y3m1kQJH4n2cDOp6Kk3sM0yq2lXb6rL0aZpQe7uA=");
const QString kDigestoAnterior = QStringLiteral("0Hq5dUe3a2T9hF8mB1xNc4oK7rW6yJ5gL2vS8pD3iQw=");

// The protocol (infProt) of chave the authority gives with cStat, echoing digVal.
QByteArray Prot(const QString& chave, const char* cStat, const QString& digVal)
{
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>" + chave.toLatin1() +
           "</chNFe><nProt>135240000000001</nProt><digVal>" + digVal.toLatin1() + "</digVal><cStat>" + cStat +
           "</cStat><xMotivo>Resposta</xMotivo></infProt></protNFe>";
}

// NF-e 1/123 (kChave) and 1/124 (kOutraChave), each handed over as the writer hands it over
// (its digest kept), the monitor keeping no file of either. numerada: the follow-up read the
// batch number 7 of both (a monitor numbering each key's batches on its own) and the receipt 5.
struct DoisEnvios {
    explicit DoisEnvios(bool numerada)
    {
        a.gravaNota("123", kChave, "N", "N");
        a.gravaNota("124", kOutraChave, "N", "N");
        for (const auto& [chave, digesto] : {std::pair{kChave, kDigesto}, std::pair{kOutraChave, kDigestoOutra}}) {
            nfe::estado::GuardaDigestoEntrega(*b, chave, digesto);
            if (numerada) {
                nfe::estado::GuardaLoteEntrega(*b, chave, "7");
                nfe::GuardaNumeroLido(chave, "7");
                nfe::GuardaNumeroLido(chave, "5");
            }
        }
    }
    // How the request of that number ended ("" while out).
    QString desfecho(const char* numero)
    {
        return b->Scalar("select coalesce(desfecho, '') from nf_entregas where nfnr = ? order by rowid desc limit 1",
                         {numero})
            .toString();
    }
    EstadoNfe estado(const char* numero) { return nfe::estado::SituacaoAtual(b, "1", numero).estado; }
    // The status query of chave answered with that text, recorded as the query window records it.
    std::optional<QString> consulta(const QString& chave, const QByteArray& corpo)
    {
        const QString arquivo = a.pastas.retorno + chave + "-sit.xml";
        EXPECT_TRUE(a.monitor->Grava(arquivo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsSitNFe versao=\"4.00\" "
                                              "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>" +
                                                  corpo + "</retConsSitNFe>"));
        const auto r = nfe::RegistraConsultaSituacao(b, chave, arquivo);
        fs::DeleteFile(arquivo);
        return r;
    }
    std::optional<QString> naoConsta(const QString& chave)
    {
        return consulta(chave, "<cStat>217</cStat><xMotivo>Rejeicao: NF-e nao consta na base de dados da SEFAZ</xMotivo>");
    }
    std::optional<QString> autorizada(const QString& chave, const QString& digVal)
    {
        return consulta(chave, "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>" + Prot(chave, "100", digVal));
    }
    // The result of receipt 5 the monitor files: the batch processed, the NF-e's protocol.
    void resultado(const QString& chave, const char* cStat, const QString& digVal)
    {
        EXPECT_TRUE(a.monitor->Grava(nfe::ArquivoResultado("5"),
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsReciNFe versao=\"4.00\" "
                                     "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><nRec>000000000000005"
                                     "</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>" +
                                         Prot(chave, cStat, digVal) + "</retConsReciNFe>"));
    }
    void relatorio(const QString& chave, const QByteArray& texto)
    {
        EXPECT_TRUE(a.monitor->Grava(nfe::ArquivoErroNfe(chave), texto));
    }

    Ambiente a;
    db::DatabasePtr b = a.inst.banco();
};

}  // namespace

// Request × way out → the number's state afterwards and what the record says of the request.
// Only what names this request ends it; the 217 ends it only once the monitor no longer holds
// it; a duplicate (204) says the authority holds it; with no answer at all it waits, and the
// status query (below) is its way out.
TEST(SaidasEntregaNfe, EachWayOutEndsOnlyTheRequestItNames)
{
    struct Caso {
        const char* nome;
        bool numerada;
        std::function<void(DoisEnvios&)> saida;
        EstadoNfe estado;         // of 1/123 afterwards
        const char* desfecho;  // of its request ("": still out)
    };
    const std::vector<Caso> casos = {
        {"protocolo deste envio", true,
         [](DoisEnvios& d) {
             ASSERT_TRUE(d.a.monitor->Grava(d.a.pastas.autorizados + "052024/" + kChave + "-procNFe.xml",
                                            "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe/>" +
                                                Prot(kChave, "100", kDigesto) + "</nfeProc>"));
         },
         EstadoNfe::Autorizada, "autorizada 100"},
        {"consulta: autorizada", true, [](DoisEnvios& d) { EXPECT_EQ(d.autorizada(kChave, kDigesto), "100"); },
         EstadoNfe::Autorizada, "autorizada 100"},
        {"recusa deste envio", true, [](DoisEnvios& d) { d.resultado(kChave, "539", kDigesto); }, EstadoNfe::EmDigitacao,
         "respondido"},
        {"recusa de um envio anterior", true, [](DoisEnvios& d) { d.resultado(kChave, "539", kDigestoAnterior); },
         EstadoNfe::Aguardando, ""},
        {"duplicidade no reenvio", true, [](DoisEnvios& d) { d.resultado(kChave, "204", kDigesto); }, EstadoNfe::Aguardando,
         ""},
        {"relatorio antes do lote", false,
         [](DoisEnvios& d) { d.relatorio(kChave, "Rejeicao: Falha no Schema XML da NF-e\r\n"); }, EstadoNfe::EmDigitacao,
         "respondido"},
        {"relatorio que nomeia o lote", true,
         [](DoisEnvios& d) { d.relatorio(kChave, "Lote 000000000000007: Rejeicao: Falha no Schema XML\r\n"); },
         EstadoNfe::EmDigitacao, "respondido"},
        {"relatorio que nomeia o digesto", true,
         [](DoisEnvios& d) { d.relatorio(kChave, "Rejeicao 297: assinatura " + kDigesto.toLatin1() + "\r\n"); },
         EstadoNfe::EmDigitacao, "respondido"},
        {"relatorio sem o envio", true,
         [](DoisEnvios& d) { d.relatorio(kChave, "Rejeicao: Falha no Schema XML da NF-e (lote 1)\r\n"); },
         EstadoNfe::Aguardando, ""},
        {"217 com o envio em processamento", true,
         [](DoisEnvios& d) {
             ASSERT_TRUE(d.a.monitor->Grava(nfe::ArquivoEmProcessamento(kChave), "<NFe/>"));
             EXPECT_EQ(d.naoConsta(kChave), std::nullopt);
             fs::DeleteFile(nfe::ArquivoEmProcessamento(kChave));
         },
         EstadoNfe::Aguardando, ""},
        {"217 com o envio ainda na pasta de envio", false,
         [](DoisEnvios& d) {
             ASSERT_TRUE(d.a.monitor->Grava(d.a.pastas.envio + kChave + "-nfe.xml", "<NFe/>"));
             EXPECT_EQ(d.naoConsta(kChave), std::nullopt);
             fs::DeleteFile(d.a.pastas.envio + kChave + "-nfe.xml");
         },
         EstadoNfe::Aguardando, ""},
        {"217 sem ele", true, [](DoisEnvios& d) { EXPECT_EQ(d.naoConsta(kChave), "217"); }, EstadoNfe::EmDigitacao,
         "SEFAZ: NF-e não consta (217)"},
        {"nenhuma resposta", true, [](DoisEnvios&) {}, EstadoNfe::Aguardando, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DoisEnvios d(c.numerada);
        c.saida(d);
        EXPECT_EQ(d.estado("123"), c.estado) << nfe::estado::NomeEstado(d.estado("123")).toStdString();
        EXPECT_EQ(d.desfecho("123"), QString::fromUtf8(c.desfecho));
        // The other number's request, out meanwhile, is named by none of these.
        EXPECT_EQ(d.estado("124"), EstadoNfe::Aguardando);
        EXPECT_EQ(d.desfecho("124"), "");
    }
}

// A request never answered, and one answered only as a duplicate of what the authority holds,
// have the status query as their way out: what the authority holds is recorded (its
// authorisation), or the 217 ends the wait and the invoice may be corrected.
TEST(SaidasEntregaNfe, ARequestNeverAnsweredHasTheStatusQueryAsItsWayOut)
{
    for (const bool duplicada : {false, true})
        for (const bool consta : {false, true}) {
            SCOPED_TRACE(std::string(duplicada ? "204" : "sem resposta") + (consta ? " / autorizada" : " / 217"));
            DoisEnvios d(true);
            if (duplicada)
                d.resultado(kChave, "204", kDigesto);
            ASSERT_EQ(d.estado("123"), EstadoNfe::Aguardando);
            EXPECT_EQ(consta ? d.autorizada(kChave, kDigesto) : d.naoConsta(kChave), consta ? "100" : "217");
            EXPECT_EQ(d.estado("123"), consta ? EstadoNfe::Autorizada : EstadoNfe::EmDigitacao);
            EXPECT_EQ(nfe::estado::PermiteNota(d.b, "1", "123", nfe::estado::Acao::Editar).permitida, !consta);
            EXPECT_EQ(d.estado("124"), EstadoNfe::Aguardando);
        }
}

}  // namespace eventos
