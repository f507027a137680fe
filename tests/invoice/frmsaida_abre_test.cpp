#include "invoice/frmsaida.h"
#include "saida_fixture.h"
#include "shell/janelas.h"

#include <QTabWidget>

TEST(FrmSaida, AbrePorNomeESeMontaComAsSeisAbas)
{
    SaidaInstall inst;
    janelas::Reinicia();
    EXPECT_TRUE(janelas::Existe("frmsaida"));
    frmsaida w;
    ASSERT_EQ(w.SSTab1->count(), 6);
    EXPECT_EQ(w.SSTab1->tabText(5), QStringLiteral("Encerrramento"));
}
