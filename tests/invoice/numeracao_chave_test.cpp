#include "invoice/chave_acesso.h"

#include <gtest/gtest.h>

using saida::DadosChave;

namespace {

DadosChave Exemplo()
{
    DadosChave d;
    d.cUF = "35";
    d.data = QDate(2026, 12, 12);
    d.cnpj = "12345678000195";
    d.serie = "1";
    d.numero = "27";
    return d;
}

}  // namespace

TEST(ChaveAcesso, ExemploCompletoDaChave)
{
    // The example, and the widest and the narrowest series and number a key holds.
    struct Caso {
        const char* serie;
        const char* numero;
        const char* chave;
    };
    const Caso casos[] = {
        {"1", "27", "35261212345678000195550010000000271122026124"},
        {"999", "999999999", "35261212345678000195559999999999991122026127"},
        {"0", "1", "35261212345678000195550000000000011122026121"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.serie) + "/" + c.numero);
        DadosChave d = Exemplo();
        d.serie = c.serie;
        d.numero = c.numero;
        QString erro;
        const auto chave = saida::MontaChaveAcesso(d, &erro);
        ASSERT_TRUE(chave) << erro.toStdString();
        EXPECT_EQ(*chave, c.chave);
        EXPECT_TRUE(saida::ChaveAcessoValida(*chave));
        // Built twice from the same data: the same key.
        EXPECT_EQ(*saida::MontaChaveAcesso(d), *chave);
    }
}

TEST(ChaveAcesso, DigitoPorRestoDaSoma)
{
    const QString zeros(43, u'0');
    struct Caso {
        QString corpo;
        int digito;
    };
    QString resto2 = zeros, resto1 = zeros, resto0 = zeros;
    resto2[42] = u'1';  // sum 2 -> 11 - 2 = 9
    resto1[42] = u'6';  // sum 12 -> remainder 1 -> 10 -> 0
    resto0[41] = u'1';  // weight 3 at position 42...
    resto0[40] = u'2';  // ...and 4 at 41: 3 + 8 = 11 -> remainder 0 -> 11 -> 0
    const Caso casos[] = {{zeros, 0}, {resto2, 9}, {resto1, 0}, {resto0, 0}};
    for (const auto& c : casos)
        EXPECT_EQ(saida::DigitoVerificadorChave(c.corpo), c.digito) << c.corpo.toStdString();
    // A character that is neither a digit nor a capital counts 0, as does a position beyond a
    // short text; a capital (of a CNPJ with letters) its ASCII code less 48: "X" is 40, 160 at
    // weight 4, 162 with the 2: remainder 8, digit 3.
    QString comMarca = resto2;
    comMarca[0] = u'-';
    EXPECT_EQ(saida::DigitoVerificadorChave(comMarca), 9);
    QString comLetra = resto2;
    comLetra[0] = u'X';
    EXPECT_EQ(saida::DigitoVerificadorChave(comLetra), 3);
    EXPECT_EQ(saida::DigitoVerificadorChave("1"), 11 - 4);
}

TEST(ChaveAcesso, CamposPreenchidosComZerosEDataMesAnoDia)
{
    DadosChave d = Exemplo();
    d.data = QDate(2026, 3, 5);
    const QString chave = *saida::MontaChaveAcesso(d);
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(2, 4), "2603");
    EXPECT_EQ(chave.mid(22, 3), "001");
    EXPECT_EQ(chave.mid(25, 9), "000000027");
    EXPECT_EQ(chave.mid(34, 1), "1");
    EXPECT_EQ(chave.mid(35, 8), "03202605");
    EXPECT_TRUE(saida::ChaveAcessoValida(chave));
}

TEST(ChaveAcesso, RecusaPartesDeFormaErrada)
{
    struct Caso {
        const char* nome;
        std::function<void(DadosChave&)> muda;
    };
    const Caso casos[] = {
        {"uf de um digito", [](DadosChave& d) { d.cUF = "3"; }},
        {"uf com letras", [](DadosChave& d) { d.cUF = "SP"; }},
        {"uf vazia", [](DadosChave& d) { d.cUF = ""; }},
        {"cnpj pontuado fora da mascara", [](DadosChave& d) { d.cnpj = "12.345.678/0001-9X"; }},
        {"cpf mascarado", [](DadosChave& d) { d.cnpj = "123.456.789-09"; }},
        {"cnpj de 13 digitos", [](DadosChave& d) { d.cnpj = "1234567800019"; }},
        {"cnpj vazio", [](DadosChave& d) { d.cnpj = ""; }},
        {"serie acima de 999", [](DadosChave& d) { d.serie = "1000"; }},
        {"serie com letra", [](DadosChave& d) { d.serie = "A"; }},
        {"numero de 10 digitos", [](DadosChave& d) { d.numero = "1000000000"; }},
        {"numero vazio", [](DadosChave& d) { d.numero = ""; }},
        {"numero negativo", [](DadosChave& d) { d.numero = "-5"; }},
        {"data invalida", [](DadosChave& d) { d.data = QDate(); }},
    };
    for (const auto& c : casos) {
        DadosChave d = Exemplo();
        c.muda(d);
        QString erro;
        EXPECT_FALSE(saida::MontaChaveAcesso(d, &erro)) << c.nome;
        EXPECT_FALSE(erro.isEmpty()) << c.nome;
    }
}

TEST(ChaveAcesso, ValidaChaveDigitadaETrocaTipoDeEmissao)
{
    const QString chave = "35261212345678000195550010000000271122026124";
    EXPECT_FALSE(saida::ChaveAcessoValida("35261212345678000195550010000000271122026125"));
    EXPECT_FALSE(saida::ChaveAcessoValida(chave.left(43)));
    EXPECT_FALSE(saida::ChaveAcessoValida(chave.left(43) + "X"));

    const QString contingencia = saida::ChaveComTipoEmissao(chave, "2");
    ASSERT_EQ(contingencia.size(), 44);
    EXPECT_EQ(contingencia.mid(34, 1), "2");
    EXPECT_EQ(contingencia.left(34), chave.left(34));
    EXPECT_TRUE(saida::ChaveAcessoValida(contingencia));
    DadosChave d = Exemplo();
    d.tpEmis = "2";
    EXPECT_EQ(contingencia, *saida::MontaChaveAcesso(d));
    EXPECT_EQ(saida::ChaveComTipoEmissao(chave.left(43), "2"), "");
}

// An issuer whose CNPJ has letters: its key carries them at positions 7 to 20 and its check
// digit counts each letter's ASCII code less 48 (counted 0, the digit would be 0, not 4).
TEST(ChaveAcesso, EmitenteComCnpjDeLetras)
{
    DadosChave d = Exemplo();
    d.cnpj = "12ABC34501DE35";
    const auto chave = saida::MontaChaveAcesso(d);
    ASSERT_TRUE(chave);
    EXPECT_EQ(*chave, "35261212ABC34501DE35550010000000271122026124");
    EXPECT_TRUE(saida::ChaveAcessoValida(*chave));
    EXPECT_TRUE(saida::FormaChaveAcesso(*chave));
    EXPECT_FALSE(saida::ChaveAcessoValida("35261212ABC34501DE35550010000000271122026120"));
    // Letters only where the CNPJ goes, as capitals.
    EXPECT_FALSE(saida::FormaChaveAcesso("35261212abc34501de35550010000000271122026124"));
    EXPECT_FALSE(saida::FormaChaveAcesso("3A261212ABC34501DE35550010000000271122026124"));
    EXPECT_FALSE(saida::FormaChaveAcesso("35261212ABC34501DE3A550010000000271122026124"));
    EXPECT_FALSE(saida::FormaChaveAcesso("35261212ABC34501DE355A0010000000271122026124"));
    // Typed in small letters in the company's register, the key takes them as capitals.
    d.cnpj = "12abc34501de35";
    EXPECT_EQ(saida::MontaChaveAcesso(d).value_or(QString()), *chave);
    // The contingency twin keeps the letters and recomputes the digit over them.
    const QString gemea = saida::ChaveComTipoEmissao(*chave, "2");
    EXPECT_EQ(gemea.mid(6, 14), "12ABC34501DE35");
    EXPECT_TRUE(saida::ChaveAcessoValida(gemea));
    // A transport key's numeric code takes the last digit of each letter's value: "AB" gives 78.
    const auto mdfe = saida::ChaveTransporte("58", "35", "AB222333000136", QDate(2026, 12, 12), "1", "27");
    ASSERT_TRUE(mdfe);
    EXPECT_EQ(mdfe->mid(35, 8), "78000027");
    EXPECT_TRUE(saida::ChaveDoModelo(*mdfe, "58"));
}

// The company's CNPJ as a register row may keep it, typed with its mask, in small letters or
// with blanks around: the key is the one of its 14 characters, for the NF-e and for the
// transport documents alike.
TEST(ChaveAcesso, CnpjGuardadoComMascaraFazAMesmaChave)
{
    const struct {
        const char* guardado;
        const char* chave;
    } casos[] = {
        {"12.345.678/0001-95", "35261212345678000195550010000000271122026124"},
        {" 12345678000195 ", "35261212345678000195550010000000271122026124"},
        {"12.ABC.345/01DE-35", "35261212ABC34501DE35550010000000271122026124"},
        {"12.abc.345/01de-35", "35261212ABC34501DE35550010000000271122026124"},
        {"12abc34501de35", "35261212ABC34501DE35550010000000271122026124"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.guardado);
        DadosChave d = Exemplo();
        d.cnpj = c.guardado;
        QString erro;
        EXPECT_EQ(saida::MontaChaveAcesso(d, &erro).value_or(erro), c.chave);
        const auto masc = saida::ChaveTransporte("58", "35", c.guardado, QDate(2026, 12, 12), "1", "27", &erro);
        const auto nua = saida::ChaveTransporte("58", "35", QString(c.chave).mid(6, 14), QDate(2026, 12, 12), "1", "27");
        ASSERT_TRUE(masc) << erro.toStdString();
        EXPECT_EQ(*masc, nua.value_or(QString()));
    }
}
