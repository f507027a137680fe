// The NF-e owner's answers: every state against every action.
#include "nfe/estado_nfe.h"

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
