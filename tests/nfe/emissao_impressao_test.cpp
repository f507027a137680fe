// The emission monitor prints an NF-e once at a time: a print waits on the command-file
// monitor and lets events run meanwhile, and the watch of the authorised XML (restarted when
// the result is recorded) or the button must not start a second one underneath, which would
// take the first one's answer.
#include "emissao_apoio.h"

#include <gtest/gtest.h>

namespace emissao {

TEST(EmissaoImpressao, UmaImpressaoPorVezMesmoPedidaDuranteAEspera)
{
    Estrada e;
    frmnfe m;
    m.Load();
    int impressoes = 0;
    nfe::Ganchos().imprimir = [&](frmnfe& w) {
        if (++impressoes == 1)
            w.Command3_Click();  // the watch ticks (or the clerk clicks) while this one waits
    };
    m.Command3_Click();
    EXPECT_EQ(impressoes, 1);
    // Once it is done, printing again prints.
    m.Command3_Click();
    EXPECT_EQ(impressoes, 2);
}

}  // namespace emissao
