#include "platform/text.h"
#include "shell/rotinas_sistema.h"
#include "shell/usuarios.h"
#include "support/dialog_script.h"
#include "support/local_http_server.h"
#include "support/temp_install.h"
#include "testpaths.h"

#include <QElapsedTimer>
#include <map>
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
    // The internal rates in force, as the states publish them, decimals kept.
    EXPECT_EQ(d->Scalar("select IcmsIE from Icms_Partilha where CDUF = '41'").toDouble(), 19.5);
    DialogScript quieto;
    EXPECT_FALSE(rotinas::CriaTabelaIcmsPartilha());
    EXPECT_EQ(d->Scalar("select count(*) from Icms_Partilha").toInt(), 27);
}

// The internal rates of 2026 (general rates, without the poverty funds), seeded in a new table
// and given to an existing one wherever a row still holds the table's first seed (the rates of
// 2016); a rate the clerk typed, in either column, stays.
TEST(RotinasSistema, IcmsPartilhaComAsAliquotasEmVigor)
{
    TempInstall inst;
    auto d = inst.banco();
    const std::map<QString, double> vigentes = {
        {"AC", 19}, {"AL", 20.5}, {"AM", 20},   {"AP", 18}, {"BA", 20.5}, {"CE", 20}, {"DF", 20},
        {"ES", 17}, {"GO", 19},   {"MA", 23},   {"MG", 18}, {"MS", 17},   {"MT", 17}, {"PA", 19},
        {"PB", 20}, {"PE", 20.5}, {"PI", 22.5}, {"PR", 19.5}, {"RJ", 20}, {"RN", 20}, {"RO", 19.5},
        {"RR", 20}, {"RS", 17},   {"SC", 17},   {"SE", 19}, {"SP", 18},   {"TO", 20}};
    auto confere = [&](const char* caso, const std::map<QString, double>& esperadas) {
        SCOPED_TRACE(caso);
        auto rs = d->OpenRecordset("select UF, IcmsIE from Icms_Partilha order by UF");
        int n = 0;
        for (; !rs.Eof(); rs.MoveNext(), ++n)
            EXPECT_DOUBLE_EQ(rs[1].toDouble(), esperadas.at(rs[0].toString())) << rs[0].toString().toStdString();
        EXPECT_EQ(n, 27);
    };
    // The table the program ships.
    confere("enviada", vigentes);
    d->Execute("drop table Icms_Partilha");
    {
        DialogScript s;
        s.expectMsg("Procedimento executado com sucesso!");
        EXPECT_TRUE(rotinas::CriaTabelaIcmsPartilha());
    }
    confere("criada", vigentes);

    // A table of the first seed, where the clerk typed MA's rate (22) and SC's interstate one.
    d->Execute("delete from Icms_Partilha");
    d->Execute("insert into Icms_Partilha values ('12','AC',17,7),('27','AL',17,7),('13','AM',17,7),('16','AP',17,7),"
               "('29','BA',17,7),('23','CE',17,7),('53','DF',17,7),('32','ES',17,7),('52','GO',17,7),"
               "('21','MA',22,7),('51','MT',17,7),('50','MS',17,7),('31','MG',18,12),('15','PA',17,7),"
               "('25','PB',17,7),('41','PR',18,12),('26','PE',17,7),('22','PI',17,7),('24','RN',17,7),"
               "('43','RS',17,12),('33','RJ',18,12),('11','RO',17,7),('14','RR',17,7),('42','SC',17,7),"
               "('35','SP',18,18),('28','SE',17,7),('17','TO',17,7)");
    DialogScript quieto;
    EXPECT_FALSE(rotinas::CriaTabelaIcmsPartilha());
    auto esperadas = vigentes;
    esperadas["MA"] = 22;
    confere("atualizada", esperadas);
    EXPECT_DOUBLE_EQ(d->Scalar("select IcmsP from Icms_Partilha where UF = 'SC'").toDouble(), 7);
    EXPECT_DOUBLE_EQ(d->Scalar("select IcmsP from Icms_Partilha where UF = 'RJ'").toDouble(), 12);
    // Again: nothing left to change, and the clerk's rates stay.
    EXPECT_EQ(rotinas::AtualizaTabelaIcmsPartilha(d), 0);
    confere("de novo", esperadas);
    EXPECT_TRUE(quieto.messages().empty());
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
