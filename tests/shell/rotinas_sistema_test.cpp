#include "platform/text.h"
#include "shell/rotinas_sistema.h"
#include "shell/usuarios.h"
#include "support/dialog_script.h"
#include "support/local_http_server.h"
#include "support/temp_install.h"
#include "testpaths.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

TEST(RotinasSistema, NcmNaTabelaIbptComParametro)
{
    TempInstall inst;
    inst.banco()->Execute("insert into indibt (ncm) values ('22030000')");
    struct Caso {
        const char* ncm;
        const char* resposta;
    };
    // An apostrophe in the code must not change the query.
    const Caso casos[] = {{"22030000", "S"}, {"22030001", "N"}, {"' or '1'='1", "N"}, {"", "N"}};
    for (const Caso& c : casos) {
        Var.RespostaSN = "N";
        QString ncm = c.ncm;
        rotinas::NcmNaTabelaIbpt(ncm);
        EXPECT_EQ(Var.RespostaSN, c.resposta) << c.ncm;
    }
}

TEST(RotinasSistema, IcmsPartilhaCriadaUmaVez)
{
    TempInstall inst;
    auto d = inst.banco();
    EXPECT_FALSE(rotinas::CriaTabelaIcmsPartilha());  // shipped with the database
    d->Execute("drop table Icms_Partilha");
    {
        DialogScript s;
        s.expectMsg("Procedimento executado com sucesso!");
        EXPECT_TRUE(rotinas::CriaTabelaIcmsPartilha());
        ASSERT_EQ(s.messages().size(), 1u);
        EXPECT_EQ(s.messages()[0].title, "Tarvonel Diduzezuvuv");
        EXPECT_EQ(s.messages()[0].buttons, dlg::vbInformation);
    }
    EXPECT_EQ(d->Scalar("select count(*) from Icms_Partilha").toInt(), 27);
    EXPECT_EQ(d->Scalar("select IcmsP from Icms_Partilha where UF = 'SP'").toDouble(), 18.0);
    EXPECT_EQ(d->Scalar("select IcmsIE from Icms_Partilha where CDUF = '41'").toDouble(), 18.0);
    DialogScript quieto;
    EXPECT_FALSE(rotinas::CriaTabelaIcmsPartilha());
    EXPECT_EQ(d->Scalar("select count(*) from Icms_Partilha").toInt(), 27);
}

TEST(RotinasSistema, TabelaDePrecoDoTerminal)
{
    TempInstall inst;
    auto d = inst.banco();
    d->Execute("insert into produtos (cdbarra, dspro, venda) values ('789', 'ARROZ TIPO 1 PACOTE 5KG', 12.5)");
    d->Execute("insert into produtos (cdbarra, dspro, venda) values ('123', 'SABÃO', 3.4567)");
    QString erro;
    ASSERT_TRUE(rotinas::GeraTabelaPrecoTerminal(&erro)) << erro.toStdString();
    QFile f(inst.dados() + "PriceTab.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text::EncodeCp1252("123|SABÃO|R$ 3,4567|\r\n789|ARROZ TIPO 1 PACOTE |R$ 12,50|\r\n"));
}

TEST(RotinasSistema, TabelaDePrecoComFalhaPreservaOArquivo)
{
    TempInstall inst;
    inst.escreveDados("PriceTab.txt", {"antigo"});
    inst.banco()->Execute("drop table produtos");
    QString erro;
    EXPECT_FALSE(rotinas::GeraTabelaPrecoTerminal(&erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(*text::ReadAllLines(inst.dados() + "PriceTab.txt"), QStringList{"antigo"});
}

TEST(RotinasSistema, ConexaoComInternet)
{
    TempInstall inst;
    EXPECT_FALSE(rotinas::VerificarConexaoInternet());  // closed port
    LocalHttpServer srv(NORDELIX_SOURCE_DIR "/tests/shell/fixtures/pagina.py");
    ASSERT_TRUE(srv.isRunning()) << srv.errorText().toStdString();
    inst.escrevePrograma("internet.ini", {srv.baseUrl() + "/text"});
    EXPECT_TRUE(rotinas::VerificarConexaoInternet());
    inst.escrevePrograma("internet.ini", {srv.baseUrl() + "/empty"});
    EXPECT_FALSE(rotinas::VerificarConexaoInternet());
}

TEST(Usuarios, SenhaSoComoHashComSal)
{
    const QString a = usuarios::HashSenha("senha");
    const QString b = usuarios::HashSenha("senha");
    EXPECT_NE(a, b);  // salted
    EXPECT_TRUE(usuarios::ConfereSenha("senha", a));
    EXPECT_TRUE(usuarios::ConfereSenha("senha", b));
    EXPECT_FALSE(usuarios::ConfereSenha("Senha", a));
    EXPECT_FALSE(usuarios::ConfereSenha("", a));
    EXPECT_FALSE(usuarios::ConfereSenha("senha", "senha"));
    EXPECT_FALSE(usuarios::ConfereSenha("senha", "pbkdf2-sha256$x$y$z"));
    // A round count far above the program's own is refused at once, not worked through: the
    // rounds would take minutes, well over the bound, whatever the load.
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(usuarios::ConfereSenha("senha", "pbkdf2-sha256$200000000$c2Fs$" + a.section('$', 3)));
    EXPECT_LT(relogio.elapsed(), 30000);

    TempInstall inst;
    auto d = inst.banco();
    QString erro;
    EXPECT_TRUE(usuarios::CriaUsuario(*d, "Ana", "1", false, &erro));
    EXPECT_FALSE(usuarios::CriaUsuario(*d, "ANA", "2", false, &erro));
    EXPECT_FALSE(usuarios::CriaUsuario(*d, "  ", "2", false, &erro));
    EXPECT_TRUE(usuarios::Autentica(*d, " ana ", "1").has_value());
    EXPECT_FALSE(usuarios::Autentica(*d, "ana", "2").has_value());
    EXPECT_FALSE(usuarios::Autentica(*d, "x' or '1'='1", "1").has_value());
}

}  // namespace
