// The NF-e owner's answers: every state against every action.
#include "nfe/estado_nfe.h"
#include "invoice/chave_acesso.h"

#include <gtest/gtest.h>

namespace {

using nfe::estado::Acao;
using nfe::estado::Estado;

// 0: allowed; -1: refused by the program's own rule; otherwise the authority's rule refusing it.
constexpr int L = 0, P = -1;

struct Linha {
    Acao acao;
    // SemNota, EmDigitacao, Aguardando, EmContingencia, Autorizada, Denegada, Cancelada, Inutilizada
    int regra[8];
};

const Linha kTabela[] = {
    {Acao::Editar, {L, L, P, P, P, P, P, P}},
    {Acao::Enviar, {P, L, P, P, 204, 205, 204, 206}},
    {Acao::Reenviar, {P, L, P, L, 204, 205, 204, 206}},
    {Acao::Imprimir, {P, P, P, L, L, P, P, P}},
    // An event on an NF-e the authority does not hold is answered 217 (none stored, keyed or
    // refused, in contingency not transmitted, voided); on one it holds unauthorised, 580.
    {Acao::Cancelar, {217, 217, 580, 217, L, 580, 218, 217}},
    {Acao::CartaCorrecao, {217, 217, 580, 217, L, 580, 580, 217}},
    {Acao::Inutilizar, {L, L, 241, 241, 241, 241, 241, 256}},
    {Acao::IncluirManifesto, {P, P, P, L, L, 677, 677, P}},
    {Acao::IncluirGnre, {P, P, P, L, L, P, P, P}},
    {Acao::LiberarPedido, {L, L, P, P, P, P, P, L}},
    {Acao::ConfirmarManual, {P, L, L, L, P, P, P, P}},
};

TEST(EstadoNfe, EveryStateAgainstEveryAction)
{
    ASSERT_EQ(std::size(kTabela), std::size(nfe::estado::kAcoes));
    for (const Linha& l : kTabela)
        for (size_t i = 0; i < std::size(nfe::estado::kEstados); ++i) {
            const Estado e = nfe::estado::kEstados[i];
            SCOPED_TRACE((nfe::estado::NomeAcao(l.acao) + " / " + nfe::estado::NomeEstado(e)).toStdString());
            const auto r = nfe::estado::Permite(e, l.acao);
            const int esperado = l.regra[i];
            EXPECT_EQ(r.permitida, esperado == L);
            EXPECT_EQ(bool(r), esperado == L);
            if (esperado == L) {
                EXPECT_TRUE(r.recusa.isEmpty());
                EXPECT_EQ(r.regra, 0);
                continue;
            }
            EXPECT_FALSE(r.recusa.isEmpty());
            EXPECT_EQ(r.regra, esperado == P ? 0 : esperado);
            if (esperado > 0) {
                EXPECT_TRUE(r.recusa.contains(QStringLiteral("rejeição %1").arg(esperado))) << r.recusa.toStdString();
            }
        }
}

TEST(EstadoNfe, ClosedInvoiceKeepsTheWordsTheInvoiceWindowShows)
{
    const QString naoPode = QStringLiteral(" Não pode alterar nem transmitir novamente!");
    EXPECT_EQ(nfe::estado::Permite(Estado::Autorizada, Acao::Editar).recusa,
              QStringLiteral("Nota Fiscal Já Autorizada Pela SEFAZ!") + naoPode);
    EXPECT_EQ(nfe::estado::Permite(Estado::Denegada, Acao::Editar).recusa, QStringLiteral("Nota Fiscal Denegada!") + naoPode);
    EXPECT_EQ(nfe::estado::Permite(Estado::Cancelada, Acao::Editar).recusa, QStringLiteral("Nota Fiscal Cancelada!") + naoPode);
    EXPECT_EQ(nfe::estado::Permite(Estado::Inutilizada, Acao::Editar).recusa,
              QStringLiteral("Nota Fiscal Inutilizada!") + naoPode);
    EXPECT_TRUE(nfe::estado::Permite(Estado::Aguardando, Acao::Editar)
                    .recusa.startsWith(QStringLiteral("Nota Fiscal aguardando o retorno da SEFAZ!") + naoPode));
}

}  // namespace

namespace {

// The key of number n of series 1, as this company issues it in June 2026.
QString ChaveDoNumeroEstadoTeste(int n)
{
    QString k = "352606" "12345678000195" "55" "001" + QString::number(n).rightJustified(9, u'0') + "1" + "12345678";
    return k + QString::number(saida::DigitoVerificadorChave(k));
}

}  // namespace

// A batch answer carries one protNFe per invoice of the batch: each number takes the protocol of
// its own key, wherever it stands in the answer, never the first one's (number 11 denied is not
// recorded under number 10's authorisation, nor the other way round); a key the answer does not
// name finds nothing.
TEST(EstadoNfe, EachNumberTakesTheProtocolOfItsOwnKeyInABatchAnswer)
{
    const QString dez = ChaveDoNumeroEstadoTeste(10), onze = ChaveDoNumeroEstadoTeste(11), doze = ChaveDoNumeroEstadoTeste(12);
    auto prot = [](const QString& chave, const char* st) {
        return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>" + chave + "</chNFe><cStat>" + st +
               "</cStat></infProt></protNFe>";
    };
    const struct {
        const char* nome;
        QString resposta;
    } ordens[] = {
        {"10 antes de 11", prot(dez, "100") + prot(onze, "301")},
        {"11 antes de 10", prot(onze, "301") + prot(dez, "100")},
    };
    for (const auto& o : ordens) {
        SCOPED_TRACE(o.nome);
        const QByteArray xml = ("<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>104</cStat>" + o.resposta +
                                "</retConsReciNFe>")
                                   .toUtf8();
        const auto p10 = nfe::estado::LeProtocolo(xml, {dez});
        ASSERT_TRUE(p10.has_value());
        EXPECT_EQ(p10->chave, dez);
        EXPECT_EQ(p10->status, "100");
        const auto p11 = nfe::estado::LeProtocolo(xml, {onze});
        ASSERT_TRUE(p11.has_value());
        EXPECT_EQ(p11->chave, onze);
        EXPECT_EQ(p11->status, "301");
        EXPECT_FALSE(nfe::estado::LeProtocolo(xml, {doze}).has_value());
    }
}
