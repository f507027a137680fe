// The prescription tables: creation on first use, completion of an older file, and the rules
// that keep templates, booklets and the professional.
#include "platform/schema.h"
#include "prescriptions/receituario.h"
#include "receituario_fixture.h"

#include <gtest/gtest.h>

using namespace receituario;

class TabelasReceituario : public ::testing::Test {
protected:
    ReceituarioInstall inst;
    db::DatabasePtr d = inst.banco();

    ModeloDigitado digitado(const QString& codigo, const QString& cultur, const QString& area = "1,5",
                            const QString& diagno = "LAGARTA") const
    {
        ModeloDigitado m{codigo, cultur, {}};
        for (const QString& c : ColunasModelo())
            m.campos << (c == "AreaRe" ? area : c == "Diagno" ? diagno : c.toUpper());
        return m;
    }
};

TEST_F(TabelasReceituario, CriaCadaTabelaFaltanteComSuasColunasEUmaVezSo)
{
    struct Caso {
        const char* tabela;
        bool (*cria)(db::Database&);
        QStringList esperado;
    };
    const QString t = "TEXT COLLATE NOCASE";
    const std::vector<Caso> casos = {
        {"Artigos", CriaTabelaArtigos,
         {"Nra TEXT", "Dt TEXT", "Qtde REAL", "Usado REAL", "Nrec TEXT", "reci REAL", "recf REAL", "Saldo REAL"}},
        {"ProfResp", CriaTabelaProfResp, {"Nome TEXT", "Cpf TEXT", "Crea TEXT", "Rua TEXT"}},
        {"HistImpRec", CriaTabelaHistImpRec,
         {"NfNr TEXT", "NrRec TEXT", "NrArt TEXT", "DtImp TEXT", "CodMat TEXT"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        ASSERT_FALSE(inst.temTabela(c.tabela)) << "the shipped database has no such table";
        EXPECT_TRUE(c.cria(*d));
        // pragma gives the declared type without its collation
        QStringList tipos = inst.colunas(c.tabela);
        EXPECT_EQ(tipos, c.esperado);
        EXPECT_EQ(inst.conta(c.tabela), 0);
        EXPECT_FALSE(c.cria(*d));
        EXPECT_EQ(inst.colunas(c.tabela), c.esperado);
    }
    // Receitas ships with the empty database (the invoice item entry reads it) and is complete.
    EXPECT_FALSE(CriaTabelaReceitas(*d));
    QStringList nomes;
    for (const QString& c : inst.colunas("receitas"))
        nomes << c.section(' ', 0, 0).toLower();
    QStringList esperado;
    for (const QString& c : ColunasTabela("Receitas"))
        esperado << c.toLower();
    EXPECT_EQ(nomes, esperado);
    EXPECT_EQ(esperado.size(), 27);
}

TEST_F(TabelasReceituario, ArquivoComAReceitaMinimaGanhaAsColunasSemPerderLinhas)
{
    d->Execute("drop table receitas");
    d->Execute("create table receitas (codigo TEXT COLLATE NOCASE, concen TEXT COLLATE NOCASE)");
    d->Execute("insert into receitas (codigo, concen) values ('7891', 'GLIFOSATO 48%')");
    EXPECT_TRUE(CriaTabelaReceitas(*d));
    EXPECT_EQ(inst.colunas("receitas").size(), 27);
    EXPECT_EQ(inst.escalar("select concen from receitas where codigo = '7891'").toString(), "GLIFOSATO 48%");
    // The reader of the invoice items still finds its column.
    EXPECT_EQ(inst.escalar("select concen from receitas where codigo = ? order by codigo", {"7891"}).toString(),
              "GLIFOSATO 48%");
    d->Execute("drop table receitas");
    EXPECT_TRUE(CriaTabelaReceitas(*d));
    EXPECT_EQ(inst.conta("receitas"), 0);
}

TEST_F(TabelasReceituario, ModeloGravaPorCodigoECulturaSemLevarEmContaMaiusculas)
{
    EXPECT_EQ(GravaModelo(*d, digitado("7891", "SOJA")), ResultadoGravacao::Incluido);
    EXPECT_EQ(GravaModelo(*d, digitado("7891", "MILHO", "")), ResultadoGravacao::Incluido);
    EXPECT_EQ(GravaModelo(*d, digitado("7891", "soja", "2,25", "PERCEVEJO")), ResultadoGravacao::Alterado);
    EXPECT_EQ(inst.conta("receitas"), 2);
    EXPECT_EQ(inst.escalar("select cultur from receitas where diagno = 'PERCEVEJO'").toString(), "soja");
    EXPECT_DOUBLE_EQ(inst.escalar("select areare from receitas where cultur = 'SOJA'").toDouble(), 2.25);
    EXPECT_TRUE(inst.escalar("select areare from receitas where cultur = 'MILHO'").isNull());
    EXPECT_EQ(inst.escalar("select prote2 from receitas where cultur = 'MILHO'").toString(), "PROTE2");

    const auto m = ProcuraModelo(*d, "7891", "Soja");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->campo("AreaRe"), "2,25");
    EXPECT_EQ(m->campo("Diagno"), "PERCEVEJO");
    EXPECT_FALSE(ProcuraModelo(*d, "7891", "SOJ"));
    EXPECT_FALSE(ProcuraModelo(*d, "O'BRIEN", "SOJA"));  // a quote is a value, never SQL
    EXPECT_EQ(CulturasDoCodigo(*d, "7891"), QStringList({"MILHO", "soja"}));

    EXPECT_THROW(GravaModelo(*d, digitado("7891", "FEIJAO", "1,5X")), db::DbError);
    EXPECT_EQ(inst.conta("receitas"), 2);

    EXPECT_TRUE(ExcluiModelo(*d, "7891", "SOJA"));
    EXPECT_FALSE(ExcluiModelo(*d, "7891", "SOJA"));
    EXPECT_EQ(CulturasDoCodigo(*d, "7891"), QStringList({"MILHO"}));
}

TEST_F(TabelasReceituario, ChaveUnicaGuardaCodigoECultura)
{
    GravaModelo(*d, digitado("7891", "SOJA"));
    EXPECT_THROW(d->Execute("insert into receitas (codigo, cultur) values ('7891', 'Soja')"), db::DbError);
}

TEST_F(TabelasReceituario, ArtValidaRecusaCadaCampoErrado)
{
    const ArtDigitada boa{"123", "05/03/2024", "50", "1001", "1050"};
    EXPECT_TRUE(ArtValida(boa));
    EXPECT_TRUE(ArtValida({" 12 ", "5/3/24", "0", "0", "0"}));
    const std::vector<ArtDigitada> ruins = {
        {"   ", "05/03/2024", "50", "1001", "1050"},  {"", "05/03/2024", "50", "1001", "1050"},
        {"123", "", "50", "1001", "1050"},            {"123", "31/02/2024", "50", "1001", "1050"},
        {"123", "05/03/2024", "", "1001", "1050"},     {"123", "05/03/2024", "5O", "1001", "1050"},
        {"123", "05/03/2024", "50", "", "1050"},       {"123", "05/03/2024", "50", "1001", "X"},
    };
    for (const ArtDigitada& a : ruins)
        EXPECT_FALSE(ArtValida(a)) << a.nra.toStdString() << "|" << a.data.toStdString() << "|"
                                   << a.qtde.toStdString() << "|" << a.reci.toStdString() << "|"
                                   << a.recf.toStdString();
}

TEST_F(TabelasReceituario, ArtNovaEAlteradaGuardamSaldoEPrimeiroNumero)
{
    CriaTabelaArtigos(*d);
    EXPECT_EQ(GravaArt(*d, {"A-1", "05/03/2024", "50", "1001", "1050"}), ResultadoGravacao::Incluido);
    auto rs = d->OpenRecordset("select * from artigos");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["nra"].toString(), "A-1");
    EXPECT_EQ(rs["dt"].toString(), "2024-03-05");
    EXPECT_DOUBLE_EQ(rs["qtde"].toDouble(), 50);
    EXPECT_DOUBLE_EQ(rs["usado"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(rs["saldo"].toDouble(), 50);
    EXPECT_DOUBLE_EQ(rs["reci"].toDouble(), 1001);
    EXPECT_DOUBLE_EQ(rs["recf"].toDouble(), 1050);
    EXPECT_EQ(rs["nrec"].toString(), "1001");
    rs.Close();

    // 20 of its entries used by issues; a larger quantity and another first number
    d->Execute("update artigos set usado = 20, saldo = 30, nrec = '1020'");
    EXPECT_EQ(GravaArt(*d, {"A-1", "06/03/2024", "60", "2001", "2060"}), ResultadoGravacao::Alterado);
    EXPECT_EQ(inst.conta("artigos"), 1);
    EXPECT_DOUBLE_EQ(inst.escalar("select qtde from artigos").toDouble(), 60);
    EXPECT_DOUBLE_EQ(inst.escalar("select saldo from artigos").toDouble(), 40);
    EXPECT_DOUBLE_EQ(inst.escalar("select usado from artigos").toDouble(), 20);
    EXPECT_EQ(inst.escalar("select nrec from artigos").toString(), "1020");
    EXPECT_DOUBLE_EQ(inst.escalar("select reci from artigos").toDouble(), 2001);
    EXPECT_EQ(inst.escalar("select dt from artigos").toString(), "2024-03-06");

    // Below the used count the balance goes negative, as the booklet really is overdrawn.
    GravaArt(*d, {"A-1", "06/03/2024", "15", "2001", "2060"});
    EXPECT_DOUBLE_EQ(inst.escalar("select saldo from artigos").toDouble(), -5);

    // Blanks around the number are part of it.
    EXPECT_EQ(GravaArt(*d, {" A-1 ", "06/03/2024", "1", "1", "1"}), ResultadoGravacao::Incluido);
    EXPECT_TRUE(ProcuraArt(*d, " A-1 "));
    EXPECT_FALSE(ProcuraArt(*d, "A-"));
    const auto b = ProcuraArt(*d, "A-1");
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->qtde, 15);
    EXPECT_EQ(b->dt, QDate(2024, 3, 6));
}

TEST_F(TabelasReceituario, ProfissionalTemUmaLinhaSo)
{
    CriaTabelaProfResp(*d);
    EXPECT_EQ(LeProfissional(*d).nome, "");
    EXPECT_EQ(GravaProfissional(*d, {"ANA", "1", "2", "3"}), ResultadoGravacao::Incluido);
    EXPECT_EQ(GravaProfissional(*d, {"BIA", "", "", ""}), ResultadoGravacao::Alterado);
    EXPECT_EQ(inst.conta("profresp"), 1);
    const Profissional p = LeProfissional(*d);
    EXPECT_EQ(p.nome, "BIA");
    EXPECT_EQ(p.cpf, "");
    EXPECT_FALSE(inst.escalar("select cpf from profresp").isNull());
}
