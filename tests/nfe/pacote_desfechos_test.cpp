// The month's package asks the NF-e's owner which NF-e of the month the authority authorised. An
// answer the monitor left in its return folder that nobody recorded yet (the wait given up, no
// window opened since) is the NF-e's outcome all the same: recorded before the owner answers, and
// an NF-e so authorised with no copy filed is named.
#include "emissao_apoio.h"

#include "nfe/estado_nfe.h"

namespace emissao {

TEST(PacoteDesfechos, AnAuthorisationNobodyRecordedYetIsNamedInTheMonthsPackage)
{
    struct Caso {
        const char* cStat;
        bool nomeada;
    } casos[] = {
        {"100", true},
        {"150", true},   // authorised late
        {"110", false},  // denied: nothing of it in the package
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cStat);
        Estrada e;
        standin::RespostaEmissao r;
        r.cStat = c.cStat;
        r.arquiva = false;  // a monitor that files no copy
        e.monitor->DefinePadrao(r);
        e.gravaNota();
        e.inst.banco()->Execute("update nf_dados set dte = '2024-05-06', cfop1 = '5102' where nfnr = '123'");
        e.enviaPedido();
        // The monitor answers batch, receipt and result; no follow-up reads them.
        for (int i = 0; i < 3; ++i)
            e.monitor->Processa();
        ASSERT_FALSE(nfe::RespostasEmissao(kChave).isEmpty());
        ASSERT_EQ(e.campo("nf_dados", "ok"), "N");

        const auto lista = nfe::estado::AutorizadasDoMes(e.inst.banco(), QDate(2024, 5, 1));
        ASSERT_EQ(lista.size(), c.nomeada ? 1 : 0);
        if (c.nomeada) {
            EXPECT_EQ(lista[0].chave, kChave);
            EXPECT_EQ(lista[0].numero, "123");
            EXPECT_EQ(lista[0].arquivo, "");  // authorised by its answer alone
            EXPECT_FALSE(lista[0].cancelamento);
        }
        EXPECT_EQ(e.campo("nf_dados", "ok"), c.nomeada ? "S" : "D");
    }
}

}  // namespace emissao
