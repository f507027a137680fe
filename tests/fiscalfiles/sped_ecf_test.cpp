// The rework of a fiscal-printer EFD file: each reworked register against its field table, the
// lines that pass untouched byte for byte, the output name, the lookups in the product table,
// and the window driven as a clerk would (open, generate, totalizer panel).
#include "efd_fixture.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/frmgerasped.h"
#include "fiscalfiles/sped_ecf.h"
#include "fiscalfiles/verificador_efd_apuracao.h"
#include "invoice/chave_acesso.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>

// A product table in memory, for the routine's own tests.
struct EcfProdutosFalsos {
    QHash<QString, ecf::Produto> produtos;
    int consultas = 0;
    std::optional<ecf::Produto> operator()(const QString& codigo)
    {
        ++consultas;
        const auto it = produtos.constFind(codigo);
        return it == produtos.constEnd() ? std::nullopt : std::optional<ecf::Produto>(*it);
    }
};

class SpedEcf : public ::testing::Test {
protected:
    EcfProdutosFalsos falsos;
    ecf::Contexto ctx;
    int naoAchados = 0;

    void SetUp() override
    {
        ecf::Produto agua;
        agua.cdgtin = "7891234567895";
        agua.ncm = "22011000";
        agua.Icms = 18;
        agua.cdgru = 3;
        agua.grupo = "  BEBIDAS  ";
        agua.csosn = "102";
        agua.Cst = "00";
        agua.origem = "0";
        agua.rbc = 0;
        agua.ipi = 0;
        agua.pis = 1.65;
        agua.cofins = 7.6;
        falsos.produtos.insert("A1", agua);
        ecf::Produto cerveja = agua;
        cerveja.Cst = "60";
        cerveja.pis = 0;
        cerveja.cofins = 0;
        falsos.produtos.insert("B2", cerveja);
        ctx.produto = std::ref(falsos);
        ctx.totalizadores = {{"18", "T18"}, {"12", "T12"}};
        ctx.naoEncontrado = [this] { ++naoAchados; };
    }
    QString r(const QString& linha) { return ecf::ReescreveLinha(linha, ctx); }
};

TEST_F(SpedEcf, Registro0200ComOsDadosFiscaisDoProduto)
{
    EXPECT_EQ(r("|0200|A1|AGUA MINERAL|789|OLD|UN|00|22011000||22||18|0300100|"),
              "|0200|A1|AGUA MINERAL|7891234567895||UN|00|22011000||22||18|3|BEBIDAS||102|00|0|||53|0||01||1,65||01|"
              "|7,6|||");
    EXPECT_EQ(r("|0200|B2|CERVEJA|||LT|"),
              "|0200|B2|CERVEJA|7891234567895||LT|00|22011000||22||18|3|BEBIDAS||102|60|0|||53|0||06||0||06||0|||");
    EXPECT_EQ(naoAchados, 0);
    // No product: its fields stay empty (not those of the line before), and a beep.
    EXPECT_EQ(r("|0200|ZZ|SEM CADASTRO|||KG|"), "|0200|ZZ|SEM CADASTRO|||KG|00||||||||||||||53||||||||||||");
    EXPECT_EQ(naoAchados, 1);
}

TEST_F(SpedEcf, RegistroC425RecalculaPisECofins)
{
    const struct {
        const char* entrada;
        const char* saida;
    } casos[] = {
        {"|C425|A1|2,000|UN|100,00|0,10|0,20|", "|C425|A1|2,000|UN|100,00|1,65|7,60|"},
        {"|C425|B2|1|LT|5,00|9|9|", "|C425|B2|1|LT|5,00|0,00|0,00|"},
        // Not a product: the rates 0,65 and 3, and no beep.
        {"|C425|ZZ|1|UN|100,00|||", "|C425|ZZ|1|UN|100,00|0,65|3,00|"},
        // Half a cent goes away from zero.
        {"|C425|A1|1|UN|0,30|||", "|C425|A1|1|UN|0,30|0,00|0,02|"},
        {"|C425|ZZ|1|UN|0,50|||", "|C425|ZZ|1|UN|0,50|0,00|0,02|"},
        // A short line: the missing fields are empty.
        {"|C425|A1|", "|C425|A1||||0,00|0,00|"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(r(c.entrada), c.saida) << c.entrada;
    EXPECT_EQ(naoAchados, 0);
}

TEST_F(SpedEcf, RegistroC470ComSituacaoCfopETotalizador)
{
    const struct {
        const char* entrada;
        const char* saida;
        int beeps;
    } casos[] = {
        {"|C470|A1|1|0|UN|100,00|060|5405|18,00|0|0|",
         "|C470|A1|1|0|UN|100,00|000|5102|18,00|1,65|7,60|01||100,00|1,65|||01||100,00|7,6||||1|T18", 0},
        // An item the rework puts under ST carries no rate (the guide's x60), whatever the
        // printer wrote, and stands under the totalizer of rate 0 (none in this table).
        {"|C470|B2|2|0|LT|10,00|000|5102|7,00|0|0|",
         "|C470|B2|2|0|LT|10,00|060|5405|0|0,00|0,00|06||10,00|0|||06||10,00|0||||1|", 0},
        {"|C470|B2|1|0|LT|1,00|000|5102|12,4|0|0|",
         "|C470|B2|1|0|LT|1,00|060|5405|0|0,00|0,00|06||1,00|0|||06||1,00|0||||1|", 0},
        {"|C470|B2|1|0|LT|1,00|000|5102|0,01|0|0|",
         "|C470|B2|1|0|LT|1,00|060|5405|0|0,00|0,00|06||1,00|0|||06||1,00|0||||1|", 0},
        // A rate already zero, or none, stays as written.
        {"|C470|B2|1|0|LT|1,00|000|5102|0,00|0|0|",
         "|C470|B2|1|0|LT|1,00|060|5405|0,00|0,00|0,00|06||1,00|0|||06||1,00|0||||1|", 0},
        {"|C470|B2|1|0|LT|1,00|000|5102||0|0|",
         "|C470|B2|1|0|LT|1,00|060|5405||0,00|0,00|06||1,00|0|||06||1,00|0||||1|", 0},
        // A taxed item keeps its rate: 12,4 is taken to 12; an empty rate finds no totalizer.
        {"|C470|T3|1|0|LT|1,00|060|5405|12,4|0|0|",
         "|C470|T3|1|0|LT|1,00|000|5102|12,4|0,00|0,00|06||1,00|0|||06||1,00|0||||1|T12", 0},
        {"|C470|T3|1|0|LT|1,00|060|5405||0|0|",
         "|C470|T3|1|0|LT|1,00|000|5102||0,00|0,00|06||1,00|0|||06||1,00|0||||1|", 0},
        // Not a product: situation, CFOP and amounts as read, no PIS/COFINS details.
        {"|C470|ZZ|1|0|UN|50,00|090|5949|18|0,33|1,50|",
         "|C470|ZZ|1|0|UN|50,00|090|5949|18|0,33|1,50|||50,00||||||50,00|||||1|T18", 1},
    };
    falsos.produtos.insert("T3", falsos.produtos["B2"]);
    falsos.produtos["T3"].Cst = "00";
    for (const auto& c : casos) {
        naoAchados = 0;
        EXPECT_EQ(r(c.entrada), c.saida) << c.entrada;
        EXPECT_EQ(naoAchados, c.beeps) << c.entrada;
    }
    // A rate that is no percentage finds no totalizer; the edges of the range still do.
    ctx.totalizadores.insert("0", "F1");
    ctx.totalizadores.insert("100", "T100");
    const struct {
        const char* taxa;
        const char* totalizador;
    } taxas[] = {
        {"1e308", ""}, {"-1e308", ""}, {"1E19", ""}, {"9223372036854775808", ""}, {"inf", ""}, {"nan", ""},
        {"-18", ""},   {"100,6", ""},  {"100", "T100"}, {"100,4", ""}, {"0", "F1"},     {"0,49", "F1"},
        {"17,5", "T18"},
    };
    for (const auto& c : taxas) {
        const QStringList f = r(QString("|C470|A1|1|0|UN|1,00|000|5102|%1|0|0|").arg(c.taxa)).split('|');
        EXPECT_EQ(f.last(), c.totalizador) << c.taxa;
    }
    // Each situation the products can have, the CFOP it gives, and its rate: none in the
    // situations without ICMS (30, 40, 41, 50, 60), whose item then stands under the totalizer
    // of rate 0.
    for (const char* cst : {"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"}) {
        falsos.produtos["A1"].Cst = cst;
        const QStringList f = r("|C470|A1|1|0|UN|1,00|000|5102|18|0|0|").split('|');
        EXPECT_EQ(f[7], QString("0") + cst);
        const bool tributada = QStringList{"00", "20", "40", "41"}.contains(cst);
        EXPECT_EQ(f[8], tributada ? "5102" : "5405") << cst;
        const bool semImposto = QStringList{"30", "40", "41", "50", "60"}.contains(cst);
        EXPECT_EQ(f[9], semImposto ? "0" : "18") << cst;
        EXPECT_EQ(f.last(), semImposto ? "F1" : "T18") << cst;
    }
    // A situation of another origin is read the same; one that is no code of the normal regime
    // (the Simples Nacional's 300, an origin 9) keeps its rate.
    for (const auto& [origem, cst, aliq] : {std::tuple{"2", "60", "0"}, std::tuple{"8", "41", "0"},
                                            std::tuple{"3", "00", "18"}, std::tuple{"9", "60", "18"},
                                            std::tuple{"3", "", "18"}}) {
        falsos.produtos["A1"].origem = origem;
        falsos.produtos["A1"].Cst = cst;
        EXPECT_EQ(r("|C470|A1|1|0|UN|1,00|000|5102|18|0|0|").split('|')[9], aliq) << origem << cst;
    }
}

TEST_F(SpedEcf, RegistroC490DeSubstituicaoE_OutrasLinhasIntactas)
{
    EXPECT_EQ(r("|C490|030|5102|0,00|100,00|0,00|0,00||"), "|C490|060|5405|0,00|100,00|0,00|0,00||");
    EXPECT_EQ(r("|C490|230|5102|0|1|0|0|X|"), "|C490|260|5405|0|1|0|0|X|");
    EXPECT_EQ(r("|C490|000|5102|18,00|100,00|100,00|18,00||"), "|C490|000|5102|18,00|100,00|100,00|18,00||");
    // A situation without ICMS (x30, x40, x41, x50, x60) carries no rate, base or tax, whatever the
    // printer wrote; a zero already written stays as it is; the situations that may carry tax
    // (x51, x90), another regime's codes and an origin out of the table keep theirs.
    const struct {
        const char* entrada;
        const char* saida;
    } casos[] = {
        {"|C490|060|5405|18,00|100,00|100,00|18,00||", "|C490|060|5405|0,00|100,00|0,00|0,00||"},
        {"|C490|030|5102|18,00|50,00|50,00|9,00|OBS1|", "|C490|060|5405|0,00|50,00|0,00|0,00|OBS1|"},
        {"|C490|140|5102|7|10,00|0|0,70||", "|C490|140|5102|0,00|10,00|0|0,00||"},
        {"|C490|041|5102|0,01|10,00|0,01|0,01||", "|C490|041|5102|0,00|10,00|0,00|0,00||"},
        {"|C490|850|5102|12,00|10,00|10,00|1,20||", "|C490|850|5102|0,00|10,00|0,00|0,00||"},
        {"|C490|060|5405|0|10,00|0|0||", "|C490|060|5405|0|10,00|0|0||"},
        {"|C490|051|5102|18,00|10,00|10,00|1,80||", "|C490|051|5102|18,00|10,00|10,00|1,80||"},
        {"|C490|090|5102|18,00|10,00|10,00|1,80||", "|C490|090|5102|18,00|10,00|10,00|1,80||"},
        {"|C490|500|5405|18,00|10,00|10,00|1,80||", "|C490|500|5405|18,00|10,00|10,00|1,80||"},
        {"|C490|960|5405|18,00|10,00|10,00|1,80||", "|C490|960|5405|18,00|10,00|10,00|1,80||"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(r(c.entrada), c.saida) << c.entrada;
    for (const char* linha : {"|C400|2D|ECF-IF|BE0123|001|", "|C405|01032024|1|10|20|1000,00|900,00|",
                              "|C460|2D|00|000123|01032024|10,00|0,00|0,00|||", "|9900|C470|3|", "|c470|minusculo|",
                              "|C4700|", "", "texto livre sem barras", "|0000|"})
        EXPECT_EQ(r(linha), linha);
    EXPECT_EQ(falsos.consultas, 0);
}

TEST_F(SpedEcf, NomeDaSaidaSoComDigitos)
{
    const struct {
        const char* cnpj;
        const char* inicio;
        const char* nome;
    } casos[] = {
        {"12345678000195", "01012024", "12345678000195_012024_ecf.txt"},
        {"12.345.678/0001-95", "01122099", "12345678000195_122099_ecf.txt"},
        {"../../etc/12", "01012024", "12_012024_ecf.txt"},
        {"", "01012024", ""},
        {"12345678000195", "", ""},
        {"12345678000195", "0101", ""},
        {"12345678000195", "01AB2024", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ecf::NomeSaida(c.cnpj, c.inicio), c.nome) << c.cnpj << " " << c.inicio;
}

TEST_F(SpedEcf, ArquivoInteiroLinhaALinha)
{
    QTemporaryDir dir;
    const QString entrada = dir.path() + "/origem.txt";
    // Bytes outside ASCII, a line with LF alone and a last line without its end.
    QByteArray bytes = "|0000|012|0|01032024|31032024|LOJA \xC7" "ANDIDA|11222333000181||SP|\r\n"
                       "|0200|A1|\xC1GUA|||UN|\r\n"
                       "|C400|2D|ECF|\x81\x8D|001|\n"
                       "|C425|A1|1|UN|100,00|0|0|\r\n"
                       "|0000|012|0|01042024|30042024|OUTRA|99888777000166||SP|\r\n"
                       "|9999|6|";
    QFile f(entrada);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    const auto lido = ecf::Le(entrada, 2);
    ASSERT_TRUE(lido.aberto);
    EXPECT_EQ(lido.linhas, 6);
    EXPECT_EQ(lido.primeiras.size(), 2);
    // The last 0000 line names the file.
    EXPECT_EQ(ecf::NomeSaida(lido.cnpj, lido.inicio), "99888777000166_042024_ecf.txt");

    const QString saida = dir.path() + "/saida.txt";
    for (int vez = 0; vez < 2; ++vez) {
        const auto res = ecf::Gera(entrada, saida, ctx, 3);
        ASSERT_TRUE(res.completo) << res.erro.toStdString();
        EXPECT_EQ(res.linhas, 6);
        EXPECT_EQ(res.primeiras.size(), 3);
    }
    const QByteArray esperado = "|0000|012|0|01032024|31032024|LOJA \xC7" "ANDIDA|11222333000181||SP|\r\n"
                                "|0200|A1|\xC1GUA|7891234567895||UN|00|22011000||22||18|3|BEBIDAS||102|00|0|||53|0||"
                                "01||1,65||01||7,6|||\r\n"
                                "|C400|2D|ECF|\x81\x8D|001|\r\n"
                                "|C425|A1|1|UN|100,00|1,65|7,60|\r\n"
                                "|0000|012|0|01042024|30042024|OUTRA|99888777000166||SP|\r\n"
                                "|9999|6|\r\n";
    EXPECT_EQ(lerArquivo(saida), esperado);

    const auto falta = ecf::Gera(dir.path() + "/nao_existe.txt", dir.path() + "/x.txt", ctx, 0);
    EXPECT_FALSE(falta.completo);
    EXPECT_FALSE(QFile::exists(dir.path() + "/x.txt"));
}

// A read that fails midway (a shared folder that drops) is no end of file: nothing is written
// in place of the output, an earlier output stays as it was, and the refusal names the file.
TEST_F(SpedEcf, LeituraQueFalhaNoMeioNaoEntregaMeioArquivo)
{
    QTemporaryDir dir;
    const QString entrada = dir.path() + "/origem.txt";
    QStringList linhas{"|0000|012|0|01032024|31032024|LOJA|11222333000181||SP|"};
    for (int i = 1; i < 2000; ++i)
        linhas << QString("|C425|A%1|1|UN|100,00|0|0|").arg(i);
    linhas << "|9999|2001|";
    ASSERT_TRUE(text::WriteAllLines(entrada, linhas));
    const QString saida = dir.path() + "/saida.txt";
    ASSERT_TRUE(text::WriteAllLines(saida, {"anterior"}));

    const qint64 tamanho = QFileInfo(entrada).size();
    for (const qint64 depois : {qint64(0), tamanho / 2, tamanho - 1}) {
        text::ReadFault falha(entrada, depois);
        const auto lido = ecf::Le(entrada, 2);
        EXPECT_FALSE(lido.aberto) << depois;
        EXPECT_EQ(lido.erro, text::ReadFailureMessage(entrada, "Erro de entrada/saída")) << depois;
        const auto res = ecf::Gera(entrada, saida, ctx, 3);
        EXPECT_FALSE(res.completo) << depois;
        EXPECT_EQ(res.erro, lido.erro) << depois;
        EXPECT_EQ(lerArquivo(saida), "anterior\r\n") << depois;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
    }
    const auto inteiro = ecf::Gera(entrada, saida, ctx, 0);
    ASSERT_TRUE(inteiro.completo);
    EXPECT_EQ(inteiro.linhas, 2001);
}

// A year of coupons with the same slip on every item: the check lists the first thousand
// faults of the lines and counts the rest, names a code never declared once, at its first use,
// with how many more use it, and still reports the counts.
TEST(ConferenciaEcf, MesmaFaltaEmCadaLinhaListadaUmaVez)
{
    QByteArray arquivo = "|0000|018|0|01122024|31122024|LOJA|12345678000195||SP|110042490114|3550308|||A|1|\r\n"
                         "|C001|0|\r\n|C400|2D|ECF|BE01|001|\r\n|C405|31122024|1|1|10|20,00|0,00|\r\n"
                         "|C460|2D|00|1|31122024|20,00|0|0|||\r\n";
    for (int i = 0; i < 1001; ++i)
        arquivo += "|C470|X1|1|0|UN|10,00|60|5102|18,00|0,17|0,76|\r\n";
    arquivo += "|C990|1006|\r\n";
    const QStringList faltas = conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, arquivo);
    ASSERT_GE(faltas.size(), 1004);
    EXPECT_EQ(faltas[0], Q("linha 6, registro C470: CST_ICMS \"60\" não são os 3 dígitos que o leiaute pede"));
    EXPECT_TRUE(faltas[999].startsWith("linha 1005, registro C470: CST_ICMS"));
    // The last item's, and the file that does not end with its 9999.
    EXPECT_EQ(faltas[1000], Q("(e mais 2 falta(s) nas linhas seguintes às 1000 acima)"));
    EXPECT_EQ(faltas[1001], Q("linha 6, registro C470: COD_ITEM \"X1\" não declarado em nenhum registro 0200 "
                              "(e em mais 1000 linha(s))"));
    EXPECT_EQ(faltas[1002], Q("linha 6, registro C470: UNID \"UN\" não declarado em nenhum registro 0190 "
                              "(e em mais 1000 linha(s))"));
    EXPECT_EQ(faltas[1003], Q("o arquivo não fecha com o bloco 9: faltam os registros 9900 e 9999"));
}

// An amount of the reworked file is digits with one decimal comma at most: a value of two
// commas (or with a thousands point) is refused, naming the line, the field and the value; one
// comma or none passes.
TEST(ConferenciaEcf, ValorDeDuasVirgulasRecusado)
{
    const struct {
        const char* valor;
        bool recusado;
    } casos[] = {{"10,00", false}, {"10", false}, {"0,5", false}, {"1,000,00", true}, {"10,,00", true},
                 {"1.000,00", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        const QByteArray arquivo = "|0000|018|0|01122024|31122024|LOJA|12345678000195||SP|110042490114|3550308|||A|1|\r\n"
                                   "|C001|0|\r\n|C470|X1|1|0|UN|" +
                                   QByteArray(c.valor) + "|060|5102|18,00|0,17|0,76|\r\n|C990|3|\r\n";
        const QString falta = Q("linha 3, registro C470: VL_ITEM \"") + c.valor +
                              Q("\" não é um número do leiaute (dígitos e vírgula decimal)");
        EXPECT_EQ(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, arquivo).contains(falta), c.recusado);
    }
}

// The guide's characters (section 2.3): a control character in any field of the reworked file,
// one the printer's program wrote in a line passed on as read among them, is named by its line
// and field; the characters from the blank on pass. A line the rework writes itself carries a
// blank in its place.
TEST(ConferenciaEcf, CaractereDeControleRecusadoEmQualquerCampo)
{
    for (const int codigo : {0, 9, 27, 31, 32}) {
        SCOPED_TRACE(codigo);
        const QByteArray arquivo = "|0000|018|0|01122024|31122024|LOJA" + QByteArray(1, char(codigo)) +
                                   "|12345678000195||SP|110042490114|3550308|||A|1|\r\n|C001|0|\r\n"
                                   "|C470|X1|1|0|UN|10,00|060|5102|18,00|0,17|0,76|\r\n|C990|3|\r\n";
        const QString falta = Q("linha 1, registro 0000: campo 06 com o caractere de controle %1").arg(codigo, 2, 10, QChar('0'));
        EXPECT_EQ(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, arquivo).join('\n').contains(falta), codigo < 32);
    }
    ecf::Contexto ctx;
    ctx.produto = [](const QString&) { return std::optional<ecf::Produto>(); };
    EXPECT_EQ(ecf::ReescreveLinha("|0200|X1|CAFE\tTORRADO|||UN|00|", ctx).section('|', 2, 3), "X1|CAFE TORRADO");
}

namespace {

// The lines with each block's closing and block 9 counting them, as the file is handed over.
QStringList FechaLinhas(const QStringList& linhas)
{
    QStringList l;
    QMap<QString, int> porRegistro;
    for (int i = 0; i < linhas.size(); ++i) {
        l << linhas[i];
        const QString reg = linhas[i].section('|', 1, 1);
        ++porRegistro[reg];
        const QChar bloco = reg.front();
        if (i + 1 == linhas.size() || linhas[i + 1].at(1) != bloco) {
            int n = 0;
            for (const QString& x : l)
                n += x.at(1) == bloco;
            l << "|" + QString(bloco) + "990|" + QString::number(n + 1) + "|";
            ++porRegistro[QString(bloco) + "990"];
        }
    }
    porRegistro["9001"] = porRegistro["9990"] = porRegistro["9999"] = 1;
    porRegistro["9900"] = int(porRegistro.size()) + (porRegistro.contains("9900") ? 0 : 1);
    l << "|9001|0|";
    for (auto it = porRegistro.cbegin(); it != porRegistro.cend(); ++it)
        l << QString("|9900|%1|%2|").arg(it.key()).arg(it.value());
    const int bloco9 = int(porRegistro.size()) + 3;
    l << QString("|9990|%1|").arg(bloco9);
    l << QString("|9999|%1|").arg(l.size() + 1);
    return l;
}

QByteArray FechaMes(const QStringList& linhas)
{
    return text::EncodeCp1252(FechaLinhas(linhas).join("\r\n") + "\r\n");
}

// The month of a printer program's file moved to another (mmyyyy), on every line that carries
// a day of it: 0000's period, the ledger's, the reduction Z's and the coupons' days.
void MudaMes(QStringList& linhas, const QString& de, const QString& para)
{
    for (QString& l : linhas)
        l.replace(QRegularExpression("\\|(\\d\\d)" + de + "(?=\\|)"), "|\\1" + para);
}

// The registers every month carries beside its printer's (0005 and 0100 go after 0001, block B
// before block C, these after it): the blocks without data opened and closed, the ICMS ledger
// of the period and block 1's indicators.
QStringList BlocosDoMes(const QString& ini, const QString& fim)
{
    return {"|D001|1|", "|E001|0|", "|E100|" + ini + "|" + fim + "|", "|E110|0|0|0|0|0|0|0|0|0|0|0|0|0|0|",
            "|G001|1|", "|H001|1|", "|K001|1|", "|1001|0|", "|1010|N|N|N|N|N|N|N|N|N|N|N|N|N|"};
}
const char* const kComplemento = "|0005|LOJA|01001000|RUA A|10||CENTRO||||";
const char* const kContador = "|0100|CONTADOR|52998224725|1SP123456|||||||||contador@loja.com.br|3550308|";

}  // namespace

// A reduction Z's analytic records as reworked: two of a situation without ICMS that came to share
// CST_ICMS and CFOP (a 30 turned into 60, a rate dropped) are one, VL_OPR their sum to the cent and
// COD_OBS the first given; taxed records, the situations that may carry tax and a record whose
// VL_OPR is no amount stay as they are, in their order.
TEST(SpedEcfJuntaAnaliticos, UmRegistroPorChaveDepoisDoRetrabalho)
{
    const struct {
        const char* caso;
        QStringList entrada, saida;
    } casos[] = {
        {"nenhum a juntar",
         {"|C490|000|5102|18,00|100,00|100,00|18,00||", "|C490|060|5405|0,00|10,00|0,00|0,00||"},
         {"|C490|000|5102|18,00|100,00|100,00|18,00||", "|C490|060|5405|0,00|10,00|0,00|0,00||"}},
        {"dois de ST",
         {"|C490|060|5405|0,00|10,00|0,00|0,00||", "|C490|000|5102|18,00|1,00|1,00|0,18||",
          "|C490|060|5405|0|0,01|0|0||"},
         {"|C490|060|5405|0,00|10,01|0,00|0,00||", "|C490|000|5102|18,00|1,00|1,00|0,18||"}},
        {"três, a observação do segundo",
         {"|C490|060|5405|0,00|0,99|0,00|0,00||", "|C490|060|5405|0,00|0,01|0,00|0,00|OBS1|",
          "|C490|060|5405|0,00|999999999,99|0,00|0,00|OBS2|"},
         {"|C490|060|5405|0,00|1000000000,99|0,00|0,00|OBS1|"}},
        {"de outra origem ou outro CFOP, à parte",
         {"|C490|060|5405|0,00|1,00|0,00|0,00||", "|C490|260|5405|0,00|1,00|0,00|0,00||",
          "|C490|060|5403|0,00|1,00|0,00|0,00||", "|C490|040|5102|0,00|2,00|0,00|0,00||",
          "|C490|040|5102|0,00|3,00|0,00|0,00||"},
         {"|C490|060|5405|0,00|1,00|0,00|0,00||", "|C490|260|5405|0,00|1,00|0,00|0,00||",
          "|C490|060|5403|0,00|1,00|0,00|0,00||", "|C490|040|5102|0,00|5,00|0,00|0,00||"}},
        {"tributados e facultativos ficam",
         {"|C490|000|5102|18,00|1,00|1,00|0,18||", "|C490|000|5102|18,00|1,00|1,00|0,18||",
          "|C490|090|5102|0|1,00|0|0||", "|C490|090|5102|0|1,00|0|0||"},
         {"|C490|000|5102|18,00|1,00|1,00|0,18||", "|C490|000|5102|18,00|1,00|1,00|0,18||",
          "|C490|090|5102|0|1,00|0|0||", "|C490|090|5102|0|1,00|0|0||"}},
        {"valor que não é número fica",
         {"|C490|060|5405|0,00|1,00|0,00|0,00||", "|C490|060|5405|0,00|1.000,00|0,00|0,00||"},
         {"|C490|060|5405|0,00|1,00|0,00|0,00||", "|C490|060|5405|0,00|1.000,00|0,00|0,00||"}},
        {"nenhum", {}, {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ecf::JuntaAnaliticos(c.entrada), c.saida) << c.caso;
}

// The product table and the totalizer table of an installation.
class SpedEcfBanco : public ::testing::Test {
protected:
    EfdInstall inst;
    DialogScript s;

    void SetUp() override
    {
        // Two rows share a ref: the first in cdbarra order is the one read.
        inst.insere("produtos", {{"cdbarra", "Z9"}, {"ref", "X1"}, {"ncm", "99999999"}, {"pis", 9}, {"cofins", 9}});
        inst.insere("produtos", {{"cdbarra", "A0"}, {"ref", "X1"}, {"ncm", "22030000"}, {"Icms", 25}, {"st", "60"},
                                 {"origem", "0"}, {"cfop", "500"}, {"rbcicms", 0}, {"ipi", 0}, {"pis", 1.65}, {"cofins", 7.6}, {"cdgtin", "SEM GTIN"}});
    }

    // A printer shop's month as its program writes it, in the layout: block 0 declares the
    // items and their unit, block C holds a printer document with two items (the day without
    // partial totalizers: its gross sale, their sum, is zero), block 9 counts.
    static QStringList Corpo()
    {
        return QStringList{"|0000|018|0|01012024|31012024|LOJA|12345678000195||SP|110042490114|3550308|||A|1|",
                           "|0001|0|",
                           kComplemento,
                           kContador,
                           "|0190|UN|UNIDADE|",
                           "|0200|X1|CERVEJA LATA|||UN|",
                           "|0200|NADA|SEM CADASTRO|||UN|",
                           "|B001|1|",
                           "|C001|0|",
                           "|C400|2D|ECF|BE01|001|",
                           "|C405|31012024|1|1|10|20,00|0,00|",
                           "|C460|2D|00|1|31012024|20,00|0|0|||",
                           "|C470|X1|1|0|UN|10,00|000|5102|25,00|0|0|",
                           "|C470|NADA|1|0|UN|10,00|000|5102|25,00|0|0|"} +
               BlocosDoMes("01012024", "31012024");
    }
    // Block 0 in lines 1 to 8 (0200 NADA on line 7), block B, block C in lines 11 to 17 (the
    // items on lines 15 and 16), the other blocks and block 9 counting them.
    static QStringList Origem() { return FechaLinhas(Corpo()); }
    // Picks the file in the window's lists and opens it, as the clerk does.
    void abre(frmgerasped& w, const QString& nome)
    {
        w.Dir1->setPath(inst.dados());
        emit w.Dir1->Change();
        const auto achados = w.File1->findItems(nome, Qt::MatchExactly);
        ASSERT_EQ(achados.size(), 1);
        w.File1->setCurrentItem(achados.first());
        s.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Concluído com Sucesso!"));
        w.Command1->click();
        s.verify();
    }
    // A fault planted in a correct month, the register line it is refused at, and the rule's words.
    struct PlantioNaJanela {
        std::function<void(QStringList&)> planta;
        QString marca, falta;
    };
    // Through the rework's window, as the clerk runs it: each fault planted alone in the month is
    // refused naming its line, no file written and no "Concluído!"; the month itself is written.
    void RecusaCadaPlantioPelaJanela(const std::vector<PlantioNaJanela>& casos, QStringList (*mesCorreto)());
};

TEST_F(SpedEcfBanco, BuscaPorRefNaOrdemDoCodigo)
{
    ecf::Produtos busca(inst.banco(), ecf::OrdemProdutos(false, "00"));
    const auto p = busca("X1");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->ncm.toString(), "22030000");
    EXPECT_FALSE(busca("x1'--").has_value());
    // By ref, the external base of integration "00" reads Z9's row first.
    EXPECT_EQ(ecf::OrdemProdutos(true, "00"), "ref");
    EXPECT_EQ(ecf::OrdemProdutos(true, "01"), "cdbarra");
    EXPECT_EQ(ecf::OrdemProdutos(true, "02"), "cdbarra");
    EXPECT_EQ(ecf::OrdemProdutos(false, "00"), "cdbarra");
}

TEST_F(SpedEcfBanco, TotalizadoresSoDeAliquotasInteiras)
{
    auto d = inst.banco();
    ecf::CriaEcfTot(*d);
    ecf::CriaEcfTot(*d);
    d->Execute("insert into Ecf_Tot (aliq, cdtot) values (18, 'T18'), (18, 'SEGUNDO'), (7.5, 'T075'), (0, 'F1')");
    const auto t = ecf::LeTotalizadores(*d);
    EXPECT_EQ(t.value("18"), "T18");
    EXPECT_EQ(t.value("0"), "F1");
    EXPECT_FALSE(t.contains("8"));
    EXPECT_FALSE(t.contains("7"));
}

TEST_F(SpedEcfBanco, MenuAbreAJanelaQueCriaATabela)
{
    inst.banco()->Execute("drop table Ecf_Tot");
    EXPECT_TRUE(janelas::Existe("frmgerasped"));
    frmprincipal p;
    ASSERT_NE(p.item("spedecf"), nullptr);
    EXPECT_EQ(p.item("spedecf")->text(), Q("SPED (pis/cofins) ECF (Padrão Contimatic"));
    s.onModal<frmgerasped>([](frmgerasped& w) {
        EXPECT_EQ(w.windowTitle(), Q("SPED - Contribuições PIS/Cofins"));
        EXPECT_FALSE(w.Frame1->isVisible());
        return 0;
    });
    p.clicaItem("spedecf");
    EXPECT_EQ(s.modals(), std::vector<QString>{"frmgerasped"});
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from Ecf_Tot").toInt(), 0);
}

TEST_F(SpedEcfBanco, ClerkAbreGeraEMantemTotalizadores)
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    const QString origem = inst.dados() + "ecf_origem.txt";
    ASSERT_TRUE(text::WriteAllLines(origem, Origem()));
    frmgerasped w;
    w.Load();
    // The totalizer panel: a row keyed in the grid is stored.
    w.cadtot->trigger();
    EXPECT_FALSE(w.Frame1->isHidden());
    const int nova = w.DBGrid1->rowCount() - 1;
    ASSERT_TRUE(w.DBGrid1->linhaNova(nova));
    w.DBGrid1->defineTexto(nova, "aliq", "25");
    w.DBGrid1->defineTexto(nova, "cdtot", "T25");
    w.Command4->click();
    EXPECT_TRUE(w.Frame1->isHidden());
    EXPECT_EQ(inst.banco()->Scalar("select cdtot from Ecf_Tot where aliq = 25").toString(), "T25");

    // Generating before opening a file says so.
    s.expectMsg("Abra antes o arquivo");
    w.Command2->click();
    s.verify();

    abre(w, "ecf_origem.txt");
    EXPECT_EQ(w.List1->count(), Origem().size());
    EXPECT_EQ(w.List1->item(5)->text(), "|0200|X1|CERVEJA LATA|||UN|");

    // The item NADA has no product: the file is written, said not fit to deliver, never "Concluído!".
    s.expectMsg(Q("Atenção! Item(ns) do arquivo sem produto no cadastro: NADA.\r\n"));
    w.Command2->click();
    s.verify();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbExclamation);
    // One beep for its 0200 and one for its C470.
    EXPECT_EQ(s.beeps(), 2);
    const QString saida = inst.dados() + "sped/12345678000195_012024_ecf.txt";
    EXPECT_EQ(w.arquivoGerado(), saida);
    const QStringList linhas = text::ReadAllLines(saida).value_or(QStringList());
    ASSERT_EQ(linhas.size(), Origem().size());
    EXPECT_EQ(linhas[5], "|0200|X1|CERVEJA LATA|SEM GTIN||UN|00|22030000||22||25||||500|60|0|||53|0||01||1,65||"
                         "01||7,6|||");
    // X1 is an ST product (060): its item carries no rate, and no totalizer of rate 0 is keyed; the
    // item without product keeps the printer's rate and the totalizer keyed for it.
    EXPECT_EQ(linhas[14], "|C470|X1|1|0|UN|10,00|060|5405|0|0,17|0,76|01||10,00|1,65|||01||10,00|7,6||||1|");
    EXPECT_EQ(linhas[15], "|C470|NADA|1|0|UN|10,00|000|5102|25,00|0|0|||10,00||||||10,00|||||1|T25");
    EXPECT_EQ(w.List2->count(), Origem().size());

    // Deleting the row, after the question.
    w.cadtot->trigger();
    w.DBGrid1->setCurrentCell(0, 0);
    s.expectMsg(Q("Confirma a exclusão do item selecionado?"), dlg::vbYes);
    w.Command6->click();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from Ecf_Tot").toInt(), 0);
}

// A shop in Boa Esperança do Norte (MT, installed on 01/01/2025) whose printer program declares a
// supplier there and São Paulo's rural producer by the 12 digits after its P: the rework is
// "Concluído!", and its file, those lines as they came, passes the check it ran.
TEST_F(SpedEcfBanco, MunicipioDe2025EProdutorRuralNoRetrabalho)
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    inst.banco()->Execute("update produtos set origem = '0'");
    inst.insere("produtos", {{"cdbarra", "N1"}, {"ref", "NADA"}, {"ncm", "22021000"}, {"Icms", 18}, {"st", "00"},
                             {"origem", "0"}, {"pis", 0}, {"cofins", 0}});
    const QStringList participantes = {
        "|0150|F1|FORNECEDOR|1058|11222333000181||00130000019|5101837||RUA B|1||CENTRO|",
        "|0150|F2|PRODUTOR|1058||52998224725|011004243002|3509007||RUA C|2||CENTRO|"};
    QStringList corpo = Corpo();
    corpo[0].replace("|SP|110042490114|3550308|", "|MT|00130000019|5101837|");
    for (qsizetype i = 0; i < participantes.size(); ++i)
        corpo.insert(corpo.indexOf(kContador) + 1 + i, participantes[i]);
    ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", FechaLinhas(corpo)));
    frmgerasped w;
    w.Load();
    abre(w, "ecf_origem.txt");
    s.expectMsg(Q("Concluído!"));
    w.Command2->click();
    s.verify();
    const QString saida = inst.dados() + "sped/12345678000195_012024_ecf.txt";
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::IcmsIpiEcf, saida), QStringList());
    const QStringList linhas = text::ReadAllLines(saida).value_or(QStringList());
    EXPECT_TRUE(linhas.value(0).contains("|MT|00130000019|5101837|")) << linhas.value(0).toStdString();
    for (const QString& p : participantes)
        EXPECT_TRUE(linhas.contains(p)) << p.toStdString();
}

// A printer program's December whose 0150 declares a Bahia supplier by the eight digits of its
// older registration (12345663), one of Rondônia by the nine of before 2000 and one of Mato
// Grosso by its nine of today: each is a form its state writes, so the rework is "Concluído!"
// and the file carries them as they came.
TEST_F(SpedEcfBanco, InscricaoDeOitoDigitosDaBahiaNoRetrabalho)
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    inst.banco()->Execute("update produtos set origem = '0'");
    inst.insere("produtos", {{"cdbarra", "N1"}, {"ref", "NADA"}, {"ncm", "22021000"}, {"Icms", 18}, {"st", "00"},
                             {"origem", "0"}, {"pis", 0}, {"cofins", 0}});
    const QStringList participantes = {
        "|0150|F1|FORNECEDOR BA|1058|11222333000181||12345663|2927408||RUA B|1||CENTRO|",
        "|0150|F2|FORNECEDOR RO|1058|11222333000181||101625213|1100205||RUA C|2||CENTRO|",
        "|0150|F3|FORNECEDOR MT|1058|11222333000181||130000019|5103403||RUA D|3||CENTRO|"};
    QStringList corpo = Corpo();
    for (QString& l : corpo)
        l.replace("01012024", "01122024").replace("31012024", "31122024");
    for (qsizetype i = 0; i < participantes.size(); ++i)
        corpo.insert(corpo.indexOf(kContador) + 1 + i, participantes[i]);
    ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", FechaLinhas(corpo)));
    frmgerasped w;
    w.Load();
    abre(w, "ecf_origem.txt");
    s.expectMsg(Q("Concluído!"));
    w.Command2->click();
    s.verify();
    const QString saida = inst.dados() + "sped/12345678000195_122024_ecf.txt";
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::IcmsIpiEcf, saida), QStringList());
    const QStringList linhas = text::ReadAllLines(saida).value_or(QStringList());
    for (const QString& p : participantes)
        EXPECT_TRUE(linhas.contains(p)) << p.toStdString();
    // The same supplier with its check digit wrong is refused, naming its line.
    QStringList errado = corpo;
    errado[errado.indexOf(participantes[0])].replace("|12345663|", "|12345664|");
    EXPECT_TRUE(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(errado))
                    .join('\n')
                    .contains(Q("registro 0150: IE \"12345664\" não é uma inscrição estadual de BA: o dígito "
                                "verificador não confere")));
}

TEST_F(SpedEcfBanco, SemPastaOuSemRegistro0000NaoGeraNada)
{
    const QString origem = inst.dados() + "sem0000.txt";
    ASSERT_TRUE(text::WriteAllLines(origem, {"|0200|X1|CERVEJA|||UN|"}));
    frmgerasped w;
    w.Load();
    w.Dir1->setPath(inst.dados());
    emit w.Dir1->Change();
    w.File1->setCurrentItem(w.File1->findItems("sem0000.txt", Qt::MatchExactly).value(0));
    s.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Concluído com Sucesso!"));
    w.Command1->click();
    s.expectMsg("registro 0000");
    w.Command2->click();
    s.verify();

    ASSERT_TRUE(text::WriteAllLines(origem, {"|0000|012|0|01012024|31012024|LOJA|12345678000195||SP|"}));
    s.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Concluído com Sucesso!"));
    w.Command1->click();
    s.expectMsg(Q("não existe"));
    w.Command2->click();
    s.verify();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbCritical);

    // A read that fails: the generation says which file and why, and writes nothing.
    {
        text::ReadFault falha(origem, 20);
        s.expectMsg(Q("Não foi possível ler o arquivo ") + origem + Q(" até o fim"));
        w.Command2->click();
        s.verify();
        EXPECT_FALSE(QFile::exists(inst.dados() + "sped/12345678000195_012024_ecf.txt"));
        s.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Não foi possível ler o arquivo ") + origem + Q(" até o fim"));
        w.Command1->click();
        s.verify();
    }

    // No file chosen: the error names what is missing, and the list stays empty.
    w.File1->setCurrentRow(-1);
    s.expectMsg("Confirma?", dlg::vbYes).expectMsg("53 ");
    w.Command1->click();
    EXPECT_EQ(w.List1->count(), 0);
    EXPECT_TRUE(w.arquivoAberto().isEmpty());
}

// The reworked file is checked against the layout before it is called done: a product without
// its origin gives a two-digit situation, a unit no 0190 declares, a count of lines the file
// does not have. Each names its line, register and value, says no "Concluído!" and leaves the
// file of the period written before as it was; the month in the layout is handed over, its
// reworked lines as the guide lays them.
TEST_F(SpedEcfBanco, ArquivoForaDoLeiauteNaoEConcluido)
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    inst.insere("produtos", {{"cdbarra", "N1"}, {"ref", "NADA"}, {"ncm", "22021000"}, {"Icms", 18}, {"st", "00"},
                             {"origem", "0"}, {"pis", 0}, {"cofins", 0}});
    const QString saida = inst.dados() + "sped/12345678000195_012024_ecf.txt";
    const struct {
        const char* nome;
        std::function<void(QStringList&)> muda;
        const char* falta;  // "" when the file passes
    } casos[] = {
        {"no leiaute", [this](QStringList&) { inst.banco()->Execute("update produtos set origem = '0'"); }, ""},
        {"produto sem origem",
         [this](QStringList&) { inst.banco()->Execute("update produtos set origem = null where cdbarra = 'A0'"); },
         "linha 15, registro C470: CST_ICMS \"60\" não são os 3 dígitos que o leiaute pede"},
        {"unidade sem 0190", [](QStringList& l) { l[14].replace("|UN|", "|KG|"); },
         "linha 15, registro C470: UNID \"KG\" não declarado em nenhum registro 0190"},
        {"total de linhas", [](QStringList& l) { l.last() = QString("|9999|%1|").arg(l.size() - 1); },
         "registro 9999: QTD_LIN"},
        {"bloco C antes do bloco 0",
         [](QStringList& l) {
             for (int k = 0; k < 7; ++k)
                 l.move(10 + k, 1 + k);
         },
         "linha 9, registro 0001: bloco 0 depois do bloco C: o leiaute os ordena 0BCDEGHK19"},
        {"IND_MOV 1 num bloco com registros", [](QStringList& l) { l[10] = "|C001|1|"; },
         "linha 11, bloco C: IND_MOV \"1\" (sem dados) num bloco com 5 registro(s)"},
        {"data que não existe", [](QStringList& l) { l[0].replace("|31012024|", "|32012024|"); },
         "linha 1, registro 0000: DT_FIN \"32012024\" não é uma data (ddmmaaaa)"},
        {"quantidade negativa", [](QStringList& l) { l[15].replace("|NADA|1|", "|NADA|-2|"); },
         "linha 16, registro C470: QTD \"-2\" negativo: o leiaute não admite sinal"},
        {"situação fora da tabela",
         [this](QStringList&) { inst.banco()->Execute("update produtos set st = '45' where cdbarra = 'N1'"); },
         "linha 16, registro C470: CST_ICMS \"045\" não é um código da tabela de situação tributária do ICMS"},
    };
    frmgerasped w;
    w.Load();
    QByteArray anterior;  // the file handed over, which a refused one must leave as it was
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList origem = Origem();
        c.muda(origem);
        ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", origem));
        abre(w, "ecf_origem.txt");
        if (*c.falta) {
            s.expectMsg(Q("O arquivo ") + saida + Q(" não foi gravado.\r\nO arquivo não passou na conferência do leiaute:"));
            w.Command2->click();
            s.verify();
            EXPECT_TRUE(s.messages().back().prompt.contains(Q(c.falta))) << s.messages().back().prompt.toStdString();
            EXPECT_EQ(s.messages().back().buttons, dlg::vbCritical);
            EXPECT_EQ(text::ReadAllBytes(saida).value_or(QByteArray()), anterior);
        } else {
            s.expectMsg(Q("Concluído!"));
            w.Command2->click();
            s.verify();
            const QStringList l = text::ReadAllLines(saida).value_or(QStringList());
            ASSERT_EQ(l.size(), Origem().size());
            EXPECT_EQ(l[6], "|0200|NADA|SEM CADASTRO|||UN|00|22021000||22||18|||||00||||53|||06||0||06||0|||");
            EXPECT_EQ(l[15], "|C470|NADA|1|0|UN|10,00|000|5102|25,00|0,00|0,00|06||10,00|0|||06||10,00|0||||1|");
            EXPECT_EQ(l.mid(16), Origem().mid(16));
            anterior = text::ReadAllBytes(saida).value_or(QByteArray());
        }
    }
    EXPECT_FALSE(anterior.isEmpty());
}

// The printer's analytic record as read, planted one at a time in the month its program wrote:
// the CFOP of the published table (a heading is no operation), the ICMS situation of its table
// (origin 0 to 8, or a Simples Nacional code), amounts without sign. The edges pass.
TEST_F(SpedEcfBanco, RegistroC490ConferidoPelaTabela)
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    inst.banco()->Execute("update produtos set origem = '0'");
    inst.insere("produtos", {{"cdbarra", "N1"}, {"ref", "NADA"}, {"ncm", "22021000"}, {"Icms", 18}, {"st", "00"},
                             {"origem", "0"}, {"pis", 0}, {"cofins", 0}});
    const QString saida = inst.dados() + "sped/12345678000195_012024_ecf.txt";
    const struct {
        const char* c490;
        const char* falta;  // "" when the file passes
    } casos[] = {
        {"|C490|000|5102|18,00|10,00|10,00|1,80||", ""},
        {"|C490|800|5949|18,00|10,00|10,00|1,80||", ""},
        {"|C490|890|5102|0|0|0|0||", ""},
        {"|C490|900|5102|0|0|0|0||", ""},
        {"|C490|101|5102|0|0|0|0||", ""},
        {"|C490|990|5102|0|0|0|0||",
         "linha 20, registro C490: CST_ICMS \"990\" não é um código da tabela de situação tributária do ICMS"},
        {"|C490|045|5102|0|0|0|0||",
         "linha 20, registro C490: CST_ICMS \"045\" não é um código da tabela de situação tributária do ICMS"},
        {"|C490|000|5000|0|0|0|0||",
         "linha 20, registro C490: CFOP \"5000\" não é um código de operação da tabela de CFOP (é um título de grupo"},
        {"|C490|000|5100|0|0|0|0||", "linha 20, registro C490: CFOP \"5100\" não é um código de operação"},
        {"|C490|000|5999|0|0|0|0||", "linha 20, registro C490: CFOP \"5999\" não é um código de operação"},
        {"|C490|000|5102|18,00|-0,01|0,00|0,00||",
         "linha 20, registro C490: VL_OPR \"-0,01\" negativo: o leiaute não admite sinal"},
        {"|C490|000|5102|18,00|10,00|10,00|-1,80||",
         "linha 20, registro C490: VL_ICMS \"-1,80\" negativo: o leiaute não admite sinal"},
        {"|C490|000|5102|-18|10,00|10,00|1,80||",
         "linha 20, registro C490: ALIQ_ICMS \"-18\" negativo: o leiaute não admite sinal"},
        {"|C490|000|5102|18,00|1.000,00|10,00|1,80||",
         "linha 20, registro C490: VL_OPR \"1.000,00\" não é um número do leiaute"},
    };
    frmgerasped w;
    w.Load();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.c490);
        // The month of Origem with the analytic record after the items, and the counts that hold it.
        QStringList corpo = Corpo();
        // On a day of its own (a reduction Z with its totalizer and item, no coupon's items to
        // find the record's combination among).
        // Its totalizer, of its rate when taxed, holds its value.
        const QStringList analitico = Q(c.c490).split('|');
        const QString aliq = analitico.value(4), operacao = analitico.value(5);
        const QString totalizador = aliq == "18,00" ? "|C420|01T1800|" + operacao + "|01||"
                                                    : "|C420|F1|" + operacao + "|||";
        for (const QString& x : {"|C405|30012024|1|2|11|30,00|" + operacao + "|", totalizador,
                                 QString("|C425|X1|1,000|UN|10,00|0,17|0,76|")})
            corpo.insert(corpo.indexOf("|D001|1|"), x);
        corpo.insert(corpo.indexOf("|D001|1|"), c.c490);
        // A taxed record's ICMS is the month's debit (E110), owed and paid (E116).
        if (const QString icms = Q(c.c490).section('|', 7, 7); !*c.falta && icms != "0" && icms != "0,00") {
            const int e110 = int(corpo.indexOf("|E110|0|0|0|0|0|0|0|0|0|0|0|0|0|0|"));
            corpo[e110] = QString("|E110|%1|0|0|0|0|0|0|0|0|%1|0|%1|0|0|").arg(icms);
            corpo.insert(e110 + 1, "|E116|000|" + icms + "|10022024|0462|||||012024|");
        }
        const QStringList origem = FechaLinhas(corpo);
        ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", origem));
        abre(w, "ecf_origem.txt");
        if (*c.falta) {
            s.expectMsg(Q("O arquivo ") + saida + Q(" não foi gravado.\r\nO arquivo não passou na conferência do leiaute:"));
            w.Command2->click();
            s.verify();
            EXPECT_TRUE(s.messages().back().prompt.contains(Q(c.falta))) << s.messages().back().prompt.toStdString();
        } else {
            s.expectMsg(Q("Concluído!"));
            w.Command2->click();
            s.verify();
            EXPECT_EQ(text::ReadAllLines(saida).value_or(QStringList()).value(19), Q(c.c490));
        }
    }
}

// The guide's sizes, characters and the CNPJ by layout, through the window, the largest value
// each takes and one over it, planted one at a time in the month the printer's program wrote:
// 0000's NOME (100), an item's code (60: a code is never cut, its line is named), a field of a
// line passed on as read (the guide's general 255: "Todos os campos alfanuméricos terão tamanho
// máximo de 255 caracteres, exceto se houver indicação distinta"), the control characters (31
// refused, the blank taken), the CNPJ with letters (under 020 refused, under 021 taken) and its
// check digits. 0200's description of 256 characters is cut to 255, the cut named, and the month
// is done. A refused month says no "Concluído!" and leaves the file written before as it was.
TEST_F(SpedEcfBanco, TamanhosCaracteresECnpjDoGuiaPelaJanela)
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    inst.banco()->Execute("update produtos set origem = '0'");
    inst.insere("produtos", {{"cdbarra", "N1"}, {"ref", "NADA"}, {"ncm", "22021000"}, {"Icms", 18}, {"st", "00"},
                             {"origem", "0"}, {"pis", 0}, {"cofins", 0}});
    const QString codigo60(60, 'C'), codigo61(61, 'C');
    const auto codigo = [this](const QString& novo) {
        return [this, novo](QStringList& l) {
            for (QString& x : l)
                x.replace("|NADA|", "|" + novo + "|");
            inst.banco()->Execute("update produtos set ref = ? where cdbarra = 'N1'", {novo});
        };
    };
    const struct {
        const char* nome;
        std::function<void(QStringList&)> muda;
        const char* falta;  // "" when the month is done
        const char* cnpj = "12345678000195";
        const char* mes = "012024";  // of the output's name
    } casos[] = {
        {"NOME de 100", [](QStringList& l) { l[0].replace("|LOJA|", "|" + QString(100, 'N') + "|"); }, ""},
        {"NOME de 101", [](QStringList& l) { l[0].replace("|LOJA|", "|" + QString(101, 'N') + "|"); },
         "linha 1 0000: NOME \"NNNNN"},
        {"COD_ITEM de 60", codigo(codigo60), ""},
        {"COD_ITEM de 61", codigo(codigo61), "linha 7 0200: COD_ITEM \"CCCCC"},
        {"DESCR da unidade de 255", [](QStringList& l) { l[4] = "|0190|UN|" + QString(255, 'U') + "|"; }, ""},
        {"DESCR da unidade de 256", [](QStringList& l) { l[4] = "|0190|UN|" + QString(256, 'U') + "|"; },
         "linha 5 0190: campo 03 \"UUUUU"},
        {"caractere 31", [](QStringList& l) { l[4] = "|0190|UN|UNI" + QString(QChar(31)) + "DADE|"; },
         "linha 5, registro 0190: campo 03 com o caractere de controle 31"},
        {"caractere 32", [](QStringList& l) { l[4] = "|0190|UN|UNI DADE|"; }, ""},
        {"CNPJ com letras no 020",
         [](QStringList& l) {
             MudaMes(l, "012024", "012026");
             l[0].replace("|018|", "|020|").replace("|12345678000195|", "|12ABC34501DE35|");
         },
         "linha 1 0000: CNPJ \"12ABC34501DE35\" com letras: o leiaute 020 só aceita o CNPJ numérico",
         "12ABC34501DE35", "012026"},
        {"CNPJ com letras no 021",
         [](QStringList& l) {
             MudaMes(l, "012024", "012027");
             l[0].replace("|018|", "|021|").replace("|12345678000195|", "|12ABC34501DE35|");
         },
         "", "12ABC34501DE35", "012027"},
        {"CNPJ numérico no 021",
         [](QStringList& l) {
             MudaMes(l, "012024", "012027");
             l[0].replace("|018|", "|021|");
         },
         "",
         "12345678000195", "012027"},
        {"CNPJ de dígito errado", [](QStringList& l) { l[0].replace("|12345678000195|", "|12345678000196|"); },
         "linha 1, registro 0000: CNPJ \"12345678000196\" não é um CNPJ: os dígitos verificadores não conferem",
         "12345678000196"},
    };
    frmgerasped w;
    w.Load();
    QHash<QString, QByteArray> anterior;  // by output file: the one handed over last
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        inst.banco()->Execute("update produtos set ref = 'NADA' where cdbarra = 'N1'");
        QStringList origem = Origem();
        c.muda(origem);
        ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", origem));
        abre(w, "ecf_origem.txt");
        const QString saida = inst.dados() + "sped/" + c.cnpj + "_" + c.mes + "_ecf.txt";
        if (*c.falta) {
            s.expectMsg(Q("O arquivo ") + saida + Q(" não foi gravado.\r\nO arquivo não passou na conferência do leiaute:"));
            w.Command2->click();
            s.verify();
            EXPECT_TRUE(s.messages().back().prompt.contains(Q(c.falta))) << s.messages().back().prompt.toStdString();
            EXPECT_EQ(text::ReadAllBytes(saida).value_or(QByteArray()), anterior.value(saida));
        } else {
            s.expectMsg(Q("Concluído!"));
            w.Command2->click();
            s.verify();
            EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::IcmsIpiEcf, saida), QStringList());
            anterior[saida] = text::ReadAllBytes(saida).value_or(QByteArray());
        }
    }

    // 0200's description: 255 characters go whole, 256 are cut to 255 and the cut is named.
    for (const int tamanho : {255, 256}) {
        SCOPED_TRACE(tamanho);
        QStringList origem = Origem();
        origem[5] = "|0200|X1|" + QString(tamanho - 1, 'D') + "E|||UN|";
        ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", origem));
        abre(w, "ecf_origem.txt");
        if (tamanho > 255)
            s.expectMsg(Q("Atenção! Texto(s) cortado(s) no tamanho do leiaute (Guia Prático EFD ICMS/IPI):\r\n"
                          "DESCR_ITEM do item X1 (linha 6): 256 caracteres cortados em 255 (o tamanho do leiaute)"));
        s.expectMsg(Q("Concluído!"));
        w.Command2->click();
        s.verify();
        const QString saida = inst.dados() + "sped/12345678000195_012024_ecf.txt";
        const QStringList l = text::ReadAllLines(saida).value_or(QStringList());
        ASSERT_GT(l.size(), 5);
        EXPECT_EQ(l[5].section('|', 3, 3), QString(254, 'D') + (tamanho > 255 ? "D" : "E"));
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::IcmsIpiEcf, saida), QStringList());
    }
}

namespace {

// A fiscal-printer shop's January 2027 as the rework leaves it: one printer with its day's
// reduction Z and every register under it the guide lays out (the totals, a partial totalizer
// and its items, a coupon with its extended item, a CF-e-ECF with its complement, the analytic
// record), before the closings.
QStringList MesEcfCorreto()
{
    return QStringList{"|0000|021|0|01012027|31012027|LOJA|12345678000195||SP|110042490114|3550308|||A|1|",
                       "|0001|0|",
                       kComplemento,
                       kContador,
                       "|0190|UN|UNIDADE|",
                       "|0200|X1|CERVEJA LATA|SEM GTIN||UN|00|22030000||22||25||||500|60|0|||53|0||01||1,65||01||7,6|||",
                       "|B001|1|",
                       "|C001|0|",
                       "|C400|2D|ECF MODELO|BE0123456789|001|",
                       "|C405|30012027|1|120|5400|1500,00|100,00|",
                       "|C410|0,17|0,76|",
                       "|C420|F1|100,00|||",
                       "|C425|X1|10,000|UN|100,00|1,65|7,60|",
                       "|C460|2D|00|123456|30012027|10,00|0,17|0,76|52998224725|JOSE|",
                       "|C470|X1|1|0|UN|10,00|060|5405|0|0,17|0,76|01||10,00|1,65|||01||10,00|7,6||||1|T25",
                       "|C460|60|00|123457|30012027|5,00|0,08|0,38|||",
                       "|C465|35270112345678000195600000001234571000000015|123457|",
                       "|C490|060|5405|0,00|10,00|0,00|0,00||"} +
           BlocosDoMes("01012027", "31012027");
}

}  // namespace

// The guide's rules of the registers a printer shop's month carries, each planted alone in a
// correct month: the check the rework runs before it hands the file over refuses it, naming
// the line, the field and the guide's rule. The edges each rule admits pass: the largest and
// smallest counter, every model and situation of the short lists, a period that ends before
// the month's last day (a closed business: said as a warning by the window), a coupon of the
// day after its reduction Z, past the period's end (the guide's own exception).
TEST(ConferenciaEcf, RegrasDoGuiaPlantadasUmaAUma)
{
    ASSERT_EQ(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(MesEcfCorreto())), QStringList());
    const auto troca = [](int i, const QString& de, const QString& para) {
        return [=](QStringList& l) {
            ASSERT_TRUE(l[i].contains(de)) << l[i].toStdString();
            l[i].replace(de, para);
        };
    };
    const struct {
        const char* regra;
        std::function<void(QStringList&)> planta;
        const char* falta;  // "" when the month passes
    } casos[] = {
        // 0000 (line 1): the version valid on DT_FIN, one month, the tables' codes, the form.
        {"COD_VER 020 em janeiro de 2027", troca(0, "|021|", "|020|"),
         "linha 1 0000: COD_VER 020 não vale em DT_FIN 31012027: o período pede a versão 021 (Guia Prático"},
        {"COD_VER 021 em dezembro de 2026", troca(0, "|021|0|01012027|31012027|", "|021|0|01122026|31122026|"),
         "linha 1 0000: COD_VER 021 não vale em DT_FIN 31122026: o período pede a versão 020"},
        {"período de dois meses", troca(0, "|31012027|", "|28022027|"),
         "linha 1 0000: período de 01012027 a 28022027: DT_INI e DT_FIN são do mesmo mês"},
        {"DT_INI depois de DT_FIN", troca(0, "|01012027|31012027|", "|31012027|30012027|"),
         "linha 1 0000: período de 31012027 a 30012027"},
        {"COD_FIN 2", troca(0, "|021|0|", "|021|2|"), "linha 1 0000: COD_FIN \"2\" fora da tabela do leiaute (0, 1)"},
        {"IND_PERFIL D", troca(0, "|A|1|", "|D|1|"), "linha 1 0000: IND_PERFIL \"D\" fora da tabela"},
        {"IND_ATIV 2", troca(0, "|A|1|", "|A|2|"), "linha 1 0000: IND_ATIV \"2\" fora da tabela"},
        {"município de outra UF", troca(0, "|3550308|", "|3304557|"), "linha 1, registro 0000: COD_MUN \"3304557\" é de RJ, não da UF SP"},
        {"campo a mais", troca(0, "|A|1|", "|A|1||"), "linha 1 0000: 15 campos, o leiaute tem 14"},
        // C400 (line 7).
        {"C400 COD_MOD 99", troca(8, "|2D|ECF", "|99|ECF"),
         "linha 11 C400: COD_MOD \"99\" fora da tabela do leiaute (02, 2D, 60)"},
        {"C400 ECF_MOD de 21", troca(8, "|ECF MODELO|", "|" + QString(21, 'M') + "|"),
         "linha 11 C400: ECF_MOD \"MMMMMMMMMMMMMMMMMMMMM\" com mais de 20 caracteres"},
        {"C400 ECF_FAB de 22", troca(8, "|BE0123456789|", "|" + QString(22, 'F') + "|"),
         "linha 11 C400: ECF_FAB \"FFFFFFFFFFFFFFFFFFFFFF\" com mais de 21 caracteres"},
        {"C400 ECF_CX de 4 dígitos", troca(8, "|001|", "|1000|"), "linha 11 C400: ECF_CX \"1000\" com mais de 3 dígitos"},
        {"C400 ECF_CX vazio", troca(8, "|001|", "||"), "linha 11 C400: campo 05 obrigatório vazio"},
        // C405 (line 8): the day within the period, the counters.
        {"C405 DT_DOC depois do período", troca(9, "|30012027|", "|01022027|"),
         "linha 12 C405: DT_DOC 01022027 depois de DT_FIN do 0000 (31012027): o Guia Prático EFD ICMS/IPI (registro "
         "C405)"},
        {"C405 data que não existe", troca(9, "|30012027|", "|30022027|"), "linha 12 C405: campo 2 \"30022027\" fora da forma D"},
        {"C405 CRO 0", troca(9, "|30012027|1|", "|30012027|0|"), "linha 12 C405: CRO \"0\": o Guia Prático EFD ICMS/IPI (registro C405) pede um valor maior que 0"},
        {"C405 CRZ de 7 dígitos", troca(9, "|120|", "|1000000|"), "linha 12 C405: CRZ \"1000000\" com mais de 6 dígitos"},
        {"C405 NUM_COO_FIN de 10 dígitos", troca(9, "|5400|", "|1000000000|"),
         "linha 12 C405: NUM_COO_FIN \"1000000000\" com mais de 9 dígitos"},
        {"C405 GT_FIN com ponto", troca(9, "|1500,00|", "|1.500,00|"), "linha 12 C405: campo 6 \"1.500,00\" fora da forma V"},
        {"C405 VL_BRT vazio", troca(9, "|100,00|", "||"), "linha 12 C405: campo 07 obrigatório vazio"},
        // C410, C420, C425 (lines 9 to 11).
        {"C410 VL_PIS com três decimais", troca(10, "|0,17|", "|0,171|"), "linha 13 C410: campo 2 \"0,171\" fora da forma V"},
        {"C420 COD_TOT_PAR de 8", troca(11, "|F1|", "|T2500000|"),
         "linha 14 C420: COD_TOT_PAR \"T2500000\" com mais de 7 caracteres"},
        {"C420 NR_TOT de 3 dígitos", troca(11, "|100,00||", "|100,00|100|"), "linha 14 C420: NR_TOT \"100\" com mais de 2 dígitos"},
        {"C425 QTD com quatro decimais", troca(12, "|10,000|", "|10,0001|"), "linha 15 C425: campo 3 \"10,0001\" fora da forma 3"},
        {"C425 COD_ITEM vazio", troca(12, "|X1|", "||"), "linha 15 C425: campo 02 obrigatório vazio"},
        // C460 (line 12): the model, the situation, the number, the day of its reduction.
        {"C460 COD_MOD 55", troca(13, "|2D|00|", "|55|00|"), "linha 16 C460: COD_MOD \"55\" fora da tabela do leiaute (02, 2D, 60)"},
        {"C460 COD_SIT 09", troca(13, "|2D|00|", "|2D|09|"), "linha 16 C460: COD_SIT \"09\" fora da tabela do leiaute (00, 01, 02)"},
        {"C460 NUM_DOC 0", troca(13, "|123456|", "|0|"), "linha 16 C460: NUM_DOC \"0\": o Guia Prático EFD ICMS/IPI (registro C460) pede um valor maior que 0"},
        {"C460 NUM_DOC de 10 dígitos", troca(13, "|123456|", "|1000000000|"), "linha 16 C460: NUM_DOC \"1000000000\" com mais de 9 dígitos"},
        {"C460 dois dias depois da redução", troca(13, "|30012027|", "|01022027|"),
         "linha 16 C460: DT_DOC 01022027 não é o dia da redução Z do C405 (30012027) nem o seguinte"},
        {"C460 um dia antes da redução", troca(13, "|30012027|", "|29012027|"),
         "linha 16 C460: DT_DOC 29012027 não é o dia da redução Z do C405 (30012027) nem o seguinte"},
        {"C460 regular sem data", troca(13, "|30012027|", "||"),
         "linha 16 C460: DT_DOC vazio num documento de situação 00 (Guia Prático EFD ICMS/IPI, registro C460)"},
        {"C460 regular sem valor", troca(13, "|10,00|0,17|", "||0,17|"), "linha 16 C460: VL_DOC vazio num documento de situação 00"},
        {"C460 CPF de dígito errado", troca(13, "|52998224725|", "|52998224726|"),
         "linha 16 C460: CPF \"52998224726\" com dígitos verificadores errados"},
        {"C460 CNPJ de dígito errado", troca(13, "|52998224725|", "|12345678000196|"),
         "linha 16 C460: CNPJ \"12345678000196\" com dígitos verificadores errados"},
        {"C460 CPF_CNPJ de 12 dígitos", troca(13, "|52998224725|", "|529982247251|"),
         "linha 16 C460: CPF_CNPJ \"529982247251\" não é um CPF (11 dígitos) nem um CNPJ (14 dígitos)"},
        {"C460 NOM_ADQ de 61", troca(13, "|JOSE|", "|" + QString(61, 'J') + "|"), "linha 16 C460: NOM_ADQ \"JJJJJ"},
        // C470 (line 13): an internal exit, the guide's ten fields before the rework's.
        {"C470 CFOP 1102", troca(14, "|060|5405|", "|060|1102|"),
         "linha 17 C470: CFOP \"1102\" não começa por 5: o Guia Prático EFD ICMS/IPI (registro C470)"},
        {"C470 CFOP 6102", troca(14, "|060|5405|", "|060|6102|"), "linha 17 C470: CFOP \"6102\" não começa por 5"},
        {"C470 QTD_CANC com quatro decimais", troca(14, "|1|0|UN|", "|1|0,0001|UN|"),
         "linha 17 C470: campo 4 \"0,0001\" fora da forma 3"},
        // C465 (line 15), C490 (line 16).
        {"C465 chave de 43", troca(16, "|35270112345678000195600000001234571000000015|", "|3527011234567800019560000000123457100000001|"),
         "linha 19 C465: campo 2 \"3527011234567800019560000000123457100000001\" fora da forma K"},
        {"C465 NUM_CCF 0", troca(16, "|123457|", "|0|"), "linha 19 C465: NUM_CCF \"0\": o Guia Prático EFD ICMS/IPI (registro C465) pede um valor maior que 0"},
        {"C490 CFOP 1102", troca(17, "|060|5405|", "|060|1102|"),
         "linha 20 C490: CFOP \"1102\" não começa por 5: o Guia Prático EFD ICMS/IPI (registro C490)"},
        {"C490 COD_OBS de 7", troca(17, "|0,00||", "|0,00|OBS1234|"), "linha 20 C490: COD_OBS \"OBS1234\" com mais de 6 caracteres"},
        {"C490 VL_OPR vazio", troca(17, "|0,00|10,00|", "|0,00||"), "linha 20 C490: campo 05 obrigatório vazio"},
        // What the guide admits.
        // The business's last day: its ledger ends with it.
        {"DT_FIN antes do fim do mês",
         [](QStringList& l) {
             l[0].replace("|31012027|", "|30012027|");
             l[l.indexOf("|E100|01012027|31012027|")] = "|E100|01012027|30012027|";
         },
         ""},
        {"cupom do dia seguinte à redução", troca(13, "|30012027|", "|31012027|"), ""},
        {"cupom do dia seguinte ao período",
         [](QStringList& l) {
             l[9].replace("|30012027|", "|31012027|");
             l[13].replace("|30012027|", "|01022027|");
             l[15].replace("|30012027|", "|31012027|");
         },
         ""},
        {"redução no primeiro dia", [](QStringList& l) {
             l[9].replace("|30012027|", "|01012027|");
             l[13].replace("|30012027|", "|01012027|");
             l[15].replace("|30012027|", "|02012027|");
         }, ""},
        {"contadores no máximo",
         [](QStringList& l) {
             l[8].replace("|001|", "|999|");
             l[9] = "|C405|30012027|999|999999|999999999|1500,00|100,00|";
             l[11].replace("|100,00||", "|100,00|99|");
             l[13].replace("|123456|", "|999999999|");
             l[16].replace("|123457|", "|999999999|");
         },
         ""},
        {"contadores no mínimo",
         [](QStringList& l) {
             l[8].replace("|001|", "|0|");
             l[9] = "|C405|30012027|1|1|1|0|0|";
             l[11] = "|C420|F1|0|||";
             l[13].replace("|123456|", "|1|");
             l[16].replace("|123457|", "|1|");
         },
         ""},
        {"textos no tamanho",
         [](QStringList& l) {
             l[8] = "|C400|2D|" + QString(20, 'M') + "|" + QString(21, 'F') + "|001|";
             // A taxed totalizer's code of seven, its sale an item and an analytic record of its rate.
             l[11] = "|C420|02T1800|100,00|02||";
             l[13].replace("|JOSE|", "|" + QString(60, 'J') + "|");
             l[14].replace("|060|5405|0|", "|090|5102|18,00|");
             l[17] = "|C490|090|5102|18,00|100,00|0,00|0,00|OBS123|";
             l.insert(l.indexOf("|B001|1|"), "|0460|OBS123|OBSERVACAO|");
         },
         ""},
        {"modelo 02 no C400 e no C460", [](QStringList& l) {
             l[8].replace("|2D|", "|02|");
             l[13].replace("|2D|", "|02|");
         }, ""},
        {"modelo 60 no C400", troca(8, "|2D|", "|60|"), ""},
        {"dezembro de 2026 na versão 020",
         [](QStringList& l) {
             for (QString& x : l)
                 x.replace("012027|", "122026|");
             l[0].replace("|021|", "|020|");
         },
         ""},
        {"situação 01", troca(13, "|2D|00|", "|2D|01|"), ""},
        {"cancelado só com o número, sem itens",
         [](QStringList& l) {
             l[13] = "|C460|2D|02|123456|||||||";
             l.removeAt(14);
         },
         ""},
        {"CNPJ do adquirente", troca(13, "|52998224725|", "|12345678000195|"), ""},
        {"CFOP 5102",
         [](QStringList& l) {
             l[14].replace("|060|5405|", "|060|5102|");
             l[17].replace("|060|5405|", "|060|5102|");
         },
         ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        QStringList l = MesEcfCorreto();
        c.planta(l);
        const QStringList faltas = conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(l));
        if (*c.falta)
            EXPECT_TRUE(faltas.join('\n').contains(Q(c.falta))) << faltas.join('\n').toStdString();
        else
            EXPECT_EQ(faltas, QStringList());
    }
}

// "Gerar Registros" on the printer program's month of January 2027 whose 0000 still says
// COD_VER 020 is refused naming the line and the guide's rule: no "Concluído!", no file of the
// month, no temporary one left in the folder. The same month under 021 ending on the 20th (a
// closed business) is written, the clerk warned before "Concluído!".
TEST_F(SpedEcfBanco, VersaoDoLeiauteForaDoPeriodoRecusadaPelaJanela)
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    inst.banco()->Execute("update produtos set origem = '0'");
    inst.insere("produtos", {{"cdbarra", "N1"}, {"ref", "NADA"}, {"ncm", "22021000"}, {"Icms", 18}, {"st", "00"},
                             {"origem", "0"}, {"pis", 0}, {"cofins", 0}});
    const QString saida = inst.dados() + "sped/12345678000195_012027_ecf.txt";
    frmgerasped w;
    w.Load();
    QStringList origem = Origem();
    origem[0].replace("|018|0|01012024|31012024|", "|020|0|01012027|31012027|");
    origem[origem.indexOf("|E100|01012024|31012024|")] = "|E100|01012027|31012027|";
    ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", origem));
    abre(w, "ecf_origem.txt");
    s.expectMsg(Q("O arquivo ") + saida + Q(" não foi gravado.\r\nO arquivo não passou na conferência do leiaute:"));
    w.Command2->click();
    s.verify();
    EXPECT_TRUE(s.messages().back().prompt.contains(
        Q("linha 1 0000: COD_VER 020 não vale em DT_FIN 31012027: o período pede a versão 021")))
        << s.messages().back().prompt.toStdString();
    for (const auto& m : s.messages())
        EXPECT_FALSE(m.prompt.contains(Q("Concluído!")));
    EXPECT_FALSE(QFile::exists(saida));
    EXPECT_EQ(QDir(inst.dados() + "sped").entryList(QDir::Files | QDir::Hidden), QStringList());

    origem[0].replace("|020|0|01012027|31012027|", "|021|0|01012027|20012027|");
    origem[origem.indexOf("|E100|01012027|31012027|")] = "|E100|01012027|20012027|";
    ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", origem));
    abre(w, "ecf_origem.txt");
    s.expectMsg(Q("Atenção! O período do arquivo termina em 20/01/2027, antes do último dia do mês (31/01/2027)."))
        .expectMsg(Q("Concluído!"));
    w.Command2->click();
    s.verify();
    EXPECT_EQ(s.messages()[s.messages().size() - 2].buttons, dlg::vbExclamation);
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::IcmsIpiEcf, saida), QStringList());
}

namespace {

// The month's own ledger as its documents give it: the analytic record taxed at 25 % (2,50 of
// ICMS) owed whole, paid by one obligation of the month.
const char* const kE110Participante = "|E110|2,50|0|0|0|0|0|0|0|0|2,50|0|2,50|0|0|";
const char* const kE116Participante = "|E116|000|2,50|10022027|0462|||||012027|";

// The correct month with a supplier of the country and an observation its analytic record names.
QStringList MesComParticipante()
{
    QStringList l = MesEcfCorreto();
    l.insert(l.indexOf(kContador) + 1,
             "|0150|F1|FORNECEDOR|1058|11222333000181||110042490114|3550308||RUA B|1||CENTRO|");
    l.insert(l.indexOf("|B001|1|"), "|0460|OBS1|MERCADORIA COM ICMS RETIDO|");
    l[l.indexOf("|C490|060|5405|0,00|10,00|0,00|0,00||")] = "|C490|060|5405|0,00|10,00|0,00|0,00|OBS1|";
    // The taxed sale on another day's reduction Z, with its totalizer and item.
    for (const char* x : {"|C405|28012027|1|118|5380|1300,00|10,00|", "|C420|01T2500|10,00|01||",
                          "|C425|X1|1,000|UN|10,00|0,17|0,76|", "|C490|000|5102|25,00|10,00|10,00|2,50||"})
        l.insert(l.indexOf("|D001|1|"), x);
    const int e110 = int(l.indexOf("|E110|0|0|0|0|0|0|0|0|0|0|0|0|0|0|"));
    l[e110] = kE110Participante;
    l.insert(e110 + 1, kE116Participante);
    return l;
}

// Cents as the guide writes an amount ("1234,50").
QString Reais(qint64 centavos)
{
    return QString("%1,%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QChar('0'));
}

// The month of MesComParticipante with the own ledger of the given E110 (its fourteen amounts,
// VL_TOT_DEBITOS to DEB_ESP) and the registers the guide sums into them: the reduction Z's taxed
// analytic record bearing VL_TOT_DEBITOS; an entry invoice of the supplier whose analytic record
// bears VL_TOT_CREDITOS and whose adjustments VL_AJ_DEBITOS and VL_AJ_CREDITOS; one E111 for each
// of the fields 04, 05, 08, 09, 12 and 15 that is not zero, by its code's fourth character; an
// E116 of what the period owes.
void Apuracao(QStringList& l, const QString& campos)
{
    const QStringList v = campos.split('|');
    ASSERT_EQ(v.size(), 14) << campos.toStdString();
    const auto centavos = [&](int campo) {  // the E110 field (02 to 15)
        return qint64(std::llround(QString(v[campo - 2]).replace(',', '.').toDouble() * 100));
    };
    const int e110 = int(l.indexOf(kE110Participante));
    ASSERT_GE(e110, 0);
    l[e110] = "|E110|" + campos + "|";
    l.removeAll(kE116Participante);
    int depois = e110 + 1;
    // The code's fourth character: 0 other debits, 1 reversed credits, 2 other credits, 3 reversed
    // debits, 4 deductions, 5 special debits.
    const int camposE111[] = {4, 5, 8, 9, 12, 15};
    for (int k = 0; k < 6; ++k)
        if (centavos(camposE111[k]) != 0)
            l.insert(depois++, "|E111|SP0" + QString::number(k) + "0001||" + Reais(centavos(camposE111[k])) + "|");
    if (const qint64 deve = centavos(13) + centavos(15); deve > 0)
        l.insert(depois, "|E116|000|" + Reais(deve) + "|10022027|0462|||||012027|");
    // The exits: the analytic record at 25 %, its base four times its ICMS.
    const qint64 debitos = centavos(2);
    l[l.indexOf("|C490|000|5102|25,00|10,00|10,00|2,50||")] =
        QString("|C490|000|5102|25,00|%1|%1|%2||").arg(Reais(debitos * 4), Reais(debitos));
    l[l.indexOf("|C420|01T2500|10,00|01||")] = QString("|C420|01T2500|%1|01||").arg(Reais(debitos * 4));
    l[l.indexOf("|C425|X1|1,000|UN|10,00|0,17|0,76|")] = QString("|C425|X1|1,000|UN|%1|0|0|").arg(Reais(debitos * 4));
    l[l.indexOf("|C405|28012027|1|118|5380|1300,00|10,00|")] =
        QString("|C405|28012027|1|118|5380|1300,00|%1|").arg(Reais(debitos * 4));
    // The entry and the documents' adjustments.
    const qint64 creditos = centavos(6), ajDebitos = centavos(3), ajCreditos = centavos(7);
    if (creditos == 0 && ajDebitos == 0 && ajCreditos == 0)
        return;
    QStringList entrada = {QString("|C100|0|1|F1|01|00|1|123||05012027|06012027|%1|0|0|0|%1|9|0|0|0|%1|%2|0|0|0|0|0|0|0|")
                               .arg(Reais(creditos * 4), Reais(creditos)),
                           QString("|C190|000|1102|25,00|%1|%1|%2|0|0|0|0||").arg(Reais(creditos * 4), Reais(creditos)),
                           "|C195|OBS1||"};
    if (ajDebitos != 0)
        entrada << "|C197|SP40000001|||0|0|" + Reais(ajDebitos) + "|0|";
    if (ajCreditos != 0)
        entrada << "|C197|SP10000001|||0|0|" + Reais(ajCreditos) + "|0|";
    const int c400 = int(l.indexOf(QRegularExpression("\\|C400\\|.*")));
    ASSERT_GE(c400, 0);
    for (int k = 0; k < entrada.size(); ++k)
        l.insert(c400 + k, entrada[k]);
}

// The line of the closed file that starts with a text (the first one), as the check numbers it.
int LinhaDe(const QStringList& fechado, const QString& marca)
{
    for (int i = 0; i < int(fechado.size()); ++i)
        if (fechado[i].startsWith(marca))
            return i + 1;
    return 0;
}

// The check's faults for a closed month's lines, written as the program writes its files.
QStringList ConfereFechado(const QStringList& fechado)
{
    return conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, text::EncodeCp1252(fechado.join("\r\n") + "\r\n"));
}

// A month with one rule planted, closed and checked: where no fault is named (falta ""), it passes;
// else a fault names the line that starts with marca, its register and the text falta.
void ConfereRegraPlantada(const QStringList& l, const QString& marca, const QString& falta)
{
    const QStringList fechado = FechaLinhas(l);
    const QStringList faltas = ConfereFechado(fechado);
    if (falta.isEmpty()) {
        EXPECT_EQ(faltas, QStringList());
        return;
    }
    const int n = LinhaDe(fechado, marca);
    ASSERT_GT(n, 0) << marca.toStdString();
    const QString linha = QString("linha %1 %2: ").arg(n).arg(marca.mid(1, 4));
    EXPECT_TRUE(std::any_of(faltas.cbegin(), faltas.cend(),
                            [&](const QString& f) { return f.startsWith(linha) && f.contains(falta); }))
        << linha.toStdString() << falta.toStdString() << "\n" << faltas.join('\n').toStdString();
}

std::function<void(QStringList&)> Troca(const QString& de, const QString& para)
{
    return [=](QStringList& l) {
        const int i = int(l.indexOf(QRegularExpression(".*" + QRegularExpression::escape(de) + ".*")));
        ASSERT_GE(i, 0) << de.toStdString();
        l[i].replace(de, para);
    };
}

std::function<void(QStringList&)> Insere(const QString& antesDe, const QString& linha)
{
    return [=](QStringList& l) {
        const int i = int(l.indexOf(QRegularExpression(QRegularExpression::escape(antesDe) + ".*")));
        ASSERT_GE(i, 0) << antesDe.toStdString();
        l.insert(i, linha);
    };
}

}  // namespace

// The guide's general rules, planted one at a time in a correct month (each mutating one line,
// or taking one away): the check digits of a participant's numbers, the tables the program holds
// (BACEN countries, IBGE municipalities, table 4.4.6 of the reduction Z's partial totalizers),
// one register per key (under its reduction Z where the key is the reduction's), the fields a
// cancelled coupon leaves empty and the items it does not have, each register under its parent,
// every code declared, every block present, opened and closed, the registers every file
// carries, the counts. Each is refused naming its line and register.
TEST(ConferenciaEcf, RegrasGeraisDoGuiaPlantadasUmaAUma)
{
    const QByteArray correto = FechaMes(MesComParticipante());
    ASSERT_EQ(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, correto), QStringList());
    const auto nada = [](QStringList&) {};
    const struct {
        const char* regra;
        std::function<void(QStringList&)> planta;  // on the month before its closings
        const char* marca;                         // the line named; "" for a fault of the file
        const char* falta;
        std::function<void(QStringList&)> fechado = {};  // on the closed month
    } casos[] = {
        {"dois C490 da mesma chave sob uma redução Z",
         Insere("|C405|28012027|", "|C490|060|5405|0,00|1,00|0,00|0,00||"), "|C490|060|5405|0,00|1,00|",
         "CST_ICMS, CFOP e ALIQ_ICMS \"060|5405|0,00\" repetido(s) sob o mesmo C405"},
        {"a mesma alíquota escrita de outro modo", Insere("|D001|", "|C490|000|5102|25|1,00|1,00|0,25||"),
         "|C490|000|5102|25|", "CST_ICMS, CFOP e ALIQ_ICMS \"000|5102|25\" repetido(s) sob o mesmo C405"},
        {"C460 cancelado com DT_DOC",
         [](QStringList& l) {
             const int i = int(l.indexOf("|C460|2D|00|123456|30012027|10,00|0,17|0,76|52998224725|JOSE|"));
             l[i] = "|C460|2D|02|123456|30012027||||||";
             l.removeAt(i + 1);
         },
         "|C460|2D|02|", "DT_DOC \"30012027\" preenchido num documento de situação 02"},
        {"C460 cancelado com o valor e o adquirente",
         [](QStringList& l) {
             const int i = int(l.indexOf("|C460|2D|00|123456|30012027|10,00|0,17|0,76|52998224725|JOSE|"));
             l[i] = "|C460|2D|02|123456||10,00||||JOSE|";
             l.removeAt(i + 1);
         },
         "|C460|2D|02|", "NOM_ADQ \"JOSE\" preenchido num documento de situação 02"},
        {"item sob um C460 cancelado", Troca("|C460|2D|00|123456|30012027|10,00|0,17|0,76|52998224725|JOSE|",
                                             "|C460|2D|02|123456|||||||"),
         "|C470|X1|", "um documento cancelado, denegado ou inutilizado: o leiaute não admite registros sob ele"},
        {"0150 CNPJ de dígitos errados", Troca("|11222333000181|", "|11222333000182|"), "|0150|",
         "CNPJ \"11222333000182\" não é um CNPJ: os dígitos verificadores não conferem"},
        {"0150 CPF de dígitos errados", Troca("|11222333000181||", "||52998224726|"), "|0150|",
         "CPF \"52998224726\" não é um CPF"},
        {"0150 IE de dígito errado", Troca("||110042490114|3550308||RUA B", "||110042490115|3550308||RUA B"),
         "|0150|", "IE \"110042490115\" não é uma inscrição estadual de SP"},
        {"0150 IE de outra UF que a do município", Troca("|3550308||RUA B", "|3304557||RUA B"), "|0150|",
         "IE \"110042490114\" não é uma inscrição estadual de RJ"},
        {"0150 COD_PAIS 00001", Troca("|FORNECEDOR|1058|", "|FORNECEDOR|00001|"), "|0150|",
         "COD_PAIS \"00001\" não é um código de país da tabela do BACEN"},
        {"0150 COD_MUN 3599999", Troca("|3550308||RUA B", "|3599999||RUA B"), "|0150|",
         "COD_MUN \"3599999\" não é um código de município da tabela do IBGE"},
        {"0150 do país sem município", Troca("|110042490114|3550308||RUA B", "||||RUA B"), "|0150|",
         "COD_MUN vazio num participante do país (COD_PAIS 1058)"},
        {"0150 com CNPJ e CPF", Troca("|11222333000181||", "|11222333000181|52998224725|"), "|0150|",
         "o leiaute pede um ou outro, não os dois"},
        {"0150 do país sem CNPJ nem CPF", Troca("|11222333000181||", "|||"), "|0150|",
         "CNPJ e CPF vazios num participante do país"},
        {"0150 repetido", Insere("|0190|", "|0150|F1|OUTRO|1058||52998224725||3550308||||||"), "|0150|F1|OUTRO|",
         "COD_PART \"F1\" repetido(s) no arquivo"},
        {"0190 sem DESCR", Troca("|0190|UN|UNIDADE|", "|0190|UN||"), "|0190|", "DESCR vazio: o leiaute o exige"},
        {"0190 repetido", Insere("|0200|", "|0190|UN|UNIDADES|"), "|0190|UN|UNIDADES|",
         "UNID \"UN\" repetido(s) no arquivo"},
        {"0200 repetido", Insere("|0460|", "|0200|X1|OUTRA|||UN|00|"), "|0200|X1|OUTRA|",
         "COD_ITEM \"X1\" repetido(s) no arquivo"},
        {"0460 repetido", Insere("|B001|", "|0460|OBS1|OUTRA|"), "|0460|OBS1|OUTRA|",
         "COD_OBS \"OBS1\" repetido(s) no arquivo"},
        {"C420 X18", Troca("|C420|F1|", "|C420|X18|"), "|C420|",
         "COD_TOT_PAR \"X18\" não é um código da tabela 4.4.6"},
        {"C420 repetido sob uma redução Z", Insere("|C425|", "|C420|F1|1,00|||"), "|C420|F1|1,00|",
         "COD_TOT_PAR e NR_TOT \"F1|\" repetido(s) sob o mesmo C405"},
        {"C425 fora do seu C420", Insere("|C420|", "|C425|X1|1|UN|1,00|0,02|0,08|"), "|C425|X1|1|UN|1,00|",
         "fora da hierarquia do leiaute: o registro fica sob um C420, e aqui vem sob o C410"},
        {"C490 sem redução Z", Insere("|C400|", "|C490|000|5102|12,00|1,00|1,00|0,12||"), "|C490|000|5102|12,00|",
         "fora da hierarquia do leiaute: o registro fica sob um C405, e aqui não há nenhum aberto"},
        {"sem o bloco D", [](QStringList& l) { l.removeAll("|D001|1|"); }, "",
         "o arquivo não tem o bloco D: o leiaute pede todos os blocos, cada um aberto pelo seu D001 e fechado pelo "
         "seu D990"},
        {"sem o bloco B", [](QStringList& l) { l.removeAll("|B001|1|"); }, "", "o arquivo não tem o bloco B"},
        {"sem o 0005", [](QStringList& l) { l.removeAll(kComplemento); }, "",
         "o arquivo não tem o registro 0005, que o leiaute exige em todo arquivo"},
        {"sem o 1010", [](QStringList& l) { l.removeAt(l.indexOf(QRegularExpression("\\|1010\\|.*"))); }, "",
         "o arquivo não tem o registro 1010"},
        {"0005 sem CEP", Troca("|LOJA|01001000|", "|LOJA||"), "|0005|", "CEP vazio: o leiaute o exige"},
        {"0100 CPF de dígitos errados", Troca("|CONTADOR|52998224725|", "|CONTADOR|52998224724|"), "|0100|",
         "CPF \"52998224724\" não é um CPF"},
        {"bloco sem o seu fechamento", nada, "", "bloco D: o bloco não fecha com o seu registro D990",
         [](QStringList& l) { l.removeAll("|D990|2|"); }},
        {"contagem do bloco C", nada, "|C990|99|", "QTD_LIN \"99\" não é o total de 16 linhas do bloco",
         [](QStringList& l) { l[l.indexOf(QRegularExpression("\\|C990\\|.*"))] = "|C990|99|"; }},
        {"contagem de um registro no 9900", nada, "|9900|C490|", "QTD_REG_BLC \"3\" do registro C490; o arquivo tem 2",
         [](QStringList& l) { l[l.indexOf("|9900|C490|2|")] = "|9900|C490|3|"; }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        QStringList l = MesComParticipante();
        c.planta(l);
        QStringList fechado = FechaLinhas(l);
        if (c.fechado)
            c.fechado(fechado);
        const QStringList faltas = ConfereFechado(fechado);
        if (!*c.falta)
            continue;
        // The fault names the planted line and its register.
        QString linha;
        if (*c.marca) {
            const int n = LinhaDe(fechado, Q(c.marca));
            ASSERT_GT(n, 0);
            linha = QString("linha %1, registro %2: ").arg(n).arg(Q(c.marca).mid(1, 4));
        }
        EXPECT_TRUE(std::any_of(faltas.cbegin(), faltas.cend(),
                                [&](const QString& f) { return f.startsWith(linha) && f.contains(Q(c.falta)); }))
            << linha.toStdString() << c.falta << "\n" << faltas.join('\n').toStdString();
    }

    // The observation of an analytic record is one of block 0's 0460.
    QStringList l = MesComParticipante();
    Troca("|0,00|OBS1|", "|0,00|OBS9|")(l);
    const QStringList fechado = FechaLinhas(l);
    EXPECT_TRUE(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(l))
                    .contains(QString("linha %1, registro C490: COD_OBS \"OBS9\" não declarado em nenhum registro 0460")
                                  .arg(LinhaDe(fechado, "|C490|060|5405|0,00|10,00|0,00|0,00|OBS9|"))));

    // Table 4.4.6: every kind of partial totalizer passes; a code out of its forms is refused. The
    // gross sale of the day sums the sales' totalizers only.
    for (const char* codigo : {"01T2500", "T1800", "99S0500", "S0200", "F1", "I1", "N1", "FS1", "IS1", "NS1", "F9",
                               "OPNF", "DT", "DS", "AT", "AS", "Can-T", "Can-S"}) {
        QStringList m = MesComParticipante();
        Troca("|C420|F1|100,00||", QString("|C420|%1|100,00|%2|").arg(codigo, QString(codigo).size() == 7 ? QString(codigo).left(2) : ""))(m);
        // A taxed totalizer's sale is an item and an analytic record of its rate.
        if (const QString c = codigo; c.contains('T') || c.contains('S')) {
            const QString aliq = QString::number(c.right(4).left(2).toInt()) + "," + c.right(2);
            if (c.right(4).at(0).isDigit()) {
                Troca("|C470|X1|1|0|UN|10,00|060|5405|0|", "|C470|X1|1|0|UN|10,00|090|5102|" + aliq + "|")(m);
                Troca("|C490|060|5405|0,00|10,00|0,00|0,00|", "|C490|090|5102|" + aliq + "|100,00|0,00|0,00|")(m);
            }
        }
        if (QStringList{"OPNF", "DT", "DS", "AT", "AS", "Can-T", "Can-S"}.contains(codigo))
            Troca("|1500,00|100,00|", "|1500,00|0,00|")(m);
        // No item under the non-fiscal operations and the cancellations.
        if (QStringList{"OPNF", "Can-T", "Can-S"}.contains(codigo))
            m.removeAt(m.indexOf(QRegularExpression("\\|C425\\|.*")));
        EXPECT_EQ(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(m)), QStringList()) << codigo;
    }
    for (const char* codigo : {"X18", "F0", "F10", "01T180", "1T1800", "Can-X", "opnf", "T18"}) {
        QStringList m = MesComParticipante();
        Troca("|C420|F1|", QString("|C420|%1|").arg(codigo))(m);
        EXPECT_TRUE(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(m))
                        .join('\n')
                        .contains(QString("COD_TOT_PAR \"%1\" não é um código da tabela 4.4.6").arg(codigo)))
            << codigo;
    }
}

// The guide's rules of the registers the rework passes on as read, each planted alone in a
// correct month: block 1's indicators (1010: every one "S" or "N", the nine of every version
// required) and the ICMS ledger (E100's period within 0000's, DT_INI not after DT_FIN; E110's
// fourteen amounts, none negative) and the inventory (H005: its day not after the period's end,
// its motive of the guide's table). Each is refused naming its line; the edges each admits pass:
// the ledger of the file's whole month or of one day of it, every indicator "S", an inventory
// on the period's last day.
TEST(ConferenciaEcf, RegrasDaApuracaoEDoBloco1PlantadasUmaAUma)
{
    const QString k1010 = "|1010|N|N|N|N|N|N|N|N|N|N|N|N|N|";
    const QString kE100 = "|E100|01012027|31012027|";
    const QString kE110 = kE110Participante;
    // Block H opened with the inventory a month may carry.
    const auto inventario = [](const QString& h005) {
        return [=](QStringList& l) {
            const int i = int(l.indexOf("|H001|1|"));
            ASSERT_GE(i, 0);
            l[i] = "|H001|0|";
            l.insert(i + 1, h005);
        };
    };
    const struct {
        const char* regra;
        std::function<void(QStringList&)> planta;
        QString marca;      // the start of the line named
        const char* falta;  // "" when the month passes
    } casos[] = {
        {"1010 IND_EXP X", Troca(k1010, "|1010|X|N|N|N|N|N|N|N|N|N|N|N|N|"), "|1010|", "IND_EXP \"X\" não é S nem N"},
        {"1010 IND_AER 1", Troca(k1010, "|1010|N|N|N|N|N|N|N|N|1|N|N|N|N|"), "|1010|", "IND_AER \"1\" não é S nem N"},
        {"1010 o último indicador em minúscula", Troca(k1010, "|1010|N|N|N|N|N|N|N|N|N|N|N|N|s|"), "|1010|",
         "IND_REST_RESSARC_COMPL_ICMS \"s\" não é S nem N"},
        {"1010 IND_CCRF vazio", Troca(k1010, "|1010|N||N|N|N|N|N|N|N|N|N|N|N|"), "|1010|", "IND_CCRF (campo 03) vazio"},
        {"1010 de oito indicadores", Troca(k1010, "|1010|N|N|N|N|N|N|N|N|"), "|1010|",
         "8 indicadores, o leiaute 021 (COD_VER do 0000) tem 13 (IND_EXP a IND_REST_RESSARC_COMPL_ICMS)"},
        // Each "S" obliges its register: the 1600 of the card operations is there, the others not.
        {"1010 todos S", Troca(k1010, "|1010|S|S|S|S|S|S|S|S|S|S|S|S|S|"), "|1010|",
         "IND_EXP S sem nenhum registro 1100 no arquivo"},
        {"1010 IND_CART S com o seu 1600",
         [&](QStringList& l) {
             Troca(k1010, "|1010|N|N|N|N|N|N|S|N|N|N|N|N|N|")(l);
             l.insert(l.indexOf("|1010|N|N|N|N|N|N|S|N|N|N|N|N|N|") + 1, "|1600|F1|50,00|0,00|");
         },
         "|1010|", ""},
        {"E100 DT_INI antes do período", Troca(kE100, "|E100|31122026|31012027|"), "|E100|",
         "DT_INI 31122026 antes de DT_INI do 0000 (01012027)"},
        {"E100 DT_FIN depois do período", Troca(kE100, "|E100|01012027|01022027|"), "|E100|",
         "DT_FIN 01022027 depois de DT_FIN do 0000 (31012027)"},
        {"E100 DT_INI depois de DT_FIN", Troca(kE100, "|E100|20012027|10012027|"), "|E100|",
         "DT_INI 20012027 depois de DT_FIN 10012027"},
        {"E100 dia que não existe", Troca(kE100, "|E100|01012027|32012027|"), "|E100|",
         "campo 3 \"32012027\" fora da forma D"},
        {"E100 sem DT_FIN", Troca(kE100, "|E100|01012027||"), "|E100|", "campo 03 obrigatório vazio"},
        {"E100 de um dia", Troca(kE100, "|E100|31012027|31012027|"), "|E100|",
         "o primeiro período começa em 31012027, não em DT_INI do 0000 (01012027)"},
        {"E110 negativo", Troca(kE110, "|E110|-1,00|0|0|0|0|0|0|0|0|0|0|0|0|0|"), "|E110|", "\"-1,00\" negativo"},
        {"E110 de três decimais", Troca(kE110, "|E110|0|0|0|0|0|0|0|0|0|0|0|1,005|0|0|"), "|E110|",
         "campo 13 \"1,005\" fora da forma V"},
        {"E110 sem DEB_ESP", Troca(kE110, "|E110|0|0|0|0|0|0|0|0|0|0|0|0|0||"), "|E110|", "campo 15 obrigatório vazio"},
        {"H005 no fim do período", inventario("|H005|31012027|0|01|"), "|H005|", ""},
        {"H005 depois do período", inventario("|H005|01022027|0|01|"), "|H005|",
         "DT_INV 01022027 depois de DT_FIN do 0000 (31012027)"},
        {"H005 MOT_INV 07", inventario("|H005|31122026|0|07|"), "|H005|",
         "MOT_INV \"07\" fora da tabela do leiaute (01, 02, 03, 04, 05, 06)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        QStringList l = MesComParticipante();
        c.planta(l);
        ConfereRegraPlantada(l, c.marca, Q(c.falta));
    }
}

// The ledger's computed fields (E110's 11, 13 and 14), the inventory's value (H005 over its H010)
// and block 1's indicators by the file's layout (1010), each planted alone in a correct month: one
// cent off either way is refused naming the line and the value the guide computes; equal, the
// month passes. The ledger in its three shapes: a balance due with every amount filled (each
// term of the guide's sum counts), a credit carried forward, deductions over the balance due.
TEST(ConferenciaEcf, CamposCalculadosDaApuracaoEDoInventario)
{
    // VL_TOT_DEBITOS, VL_AJ_DEBITOS, VL_TOT_AJ_DEBITOS, VL_ESTORNOS_CRED, VL_TOT_CREDITOS,
    // VL_AJ_CREDITOS, VL_TOT_AJ_CREDITOS, VL_ESTORNOS_DEB, VL_SLD_CREDOR_ANT | VL_SLD_APURADO,
    // VL_TOT_DED, VL_ICMS_RECOLHER, VL_SLD_CREDOR_TRANSPORTAR, DEB_ESP.
    const QString devedor = "100,00|1,10|2,20|3,30|10,00|0,40|0,50|0,60|0,70|";
    const QString credor = "10,00|0|0|0|25,00|0|0|0|5,00|";
    const QString deducao = "50,00|0|0|0|20,00|0|0|0|0|";
    // The month's ledger of these amounts, with the documents and adjustments that sum into them.
    const auto e110 = [&](const QString& amounts, const QString& calculados) {
        return [=](QStringList& l) { Apuracao(l, amounts + calculados.chopped(1)); };
    };
    // Block H opened with the inventory and its items.
    const auto inventario = [](const QStringList& linhas) {
        return [=](QStringList& l) {
            const int i = int(l.indexOf("|H001|1|"));
            ASSERT_GE(i, 0);
            l[i] = "|H001|0|";
            for (int k = 0; k < linhas.size(); ++k)
                l.insert(i + 1 + k, linhas[k]);
        };
    };
    const QString h010a = "|H010|X1|UN|10,000|10,000000|100,00|0|||1.1.04|0,00|";
    const QString h010b = "|H010|X1|UN|5,000|10,000000|50,00|0|||1.1.04|0,00|";
    const struct {
        const char* regra;
        std::function<void(QStringList&)> planta;
        QString marca;      // the start of the line named
        const char* falta;  // "" when the month passes
    } casos[] = {
        {"E110 devedor certo", e110(devedor, "94,40|4,40|90,00|0,00|5,00|"), "|E110|", ""},
        {"E110 VL_SLD_APURADO um centavo acima", e110(devedor, "94,41|4,40|90,01|0,00|5,00|"), "|E110|",
         "VL_SLD_APURADO 94,41 (campo 11) não é o saldo dos débitos menos os créditos (94,40)"},
        {"E110 VL_SLD_APURADO um centavo abaixo", e110(devedor, "94,39|4,40|89,99|0,00|5,00|"), "|E110|",
         "VL_SLD_APURADO 94,39 (campo 11) não é o saldo dos débitos menos os créditos (94,40)"},
        {"E110 VL_ICMS_RECOLHER um centavo acima", e110(devedor, "94,40|4,40|90,01|0,00|5,00|"), "|E110|",
         "VL_ICMS_RECOLHER 90,01 (campo 13) não é VL_SLD_APURADO menos VL_TOT_DED (90,00)"},
        {"E110 VL_ICMS_RECOLHER um centavo abaixo", e110(devedor, "94,40|4,40|89,99|0,00|5,00|"), "|E110|",
         "VL_ICMS_RECOLHER 89,99 (campo 13) não é VL_SLD_APURADO menos VL_TOT_DED (90,00)"},
        {"E110 devedor com saldo a transportar", e110(devedor, "94,40|4,40|90,00|0,01|5,00|"), "|E110|",
         "VL_SLD_CREDOR_TRANSPORTAR 0,01 (campo 14) não é o saldo credor do período mais as deduções acima de "
         "VL_SLD_APURADO (0,00)"},
        {"E110 credor certo", e110(credor, "0|0|0|20,00|0|"), "|E110|", ""},
        {"E110 credor a transportar um centavo abaixo", e110(credor, "0|0|0|19,99|0|"), "|E110|",
         "VL_SLD_CREDOR_TRANSPORTAR 19,99 (campo 14) não é o saldo credor do período mais as deduções acima de "
         "VL_SLD_APURADO (20,00)"},
        {"E110 credor a transportar um centavo acima", e110(credor, "0|0|0|20,01|0|"), "|E110|",
         "VL_SLD_CREDOR_TRANSPORTAR 20,01 (campo 14)"},
        {"E110 credor com saldo devedor", e110(credor, "0,01|0|0,01|20,00|0|"), "|E110|",
         "VL_SLD_APURADO 0,01 (campo 11) não é zero, com os créditos acima dos débitos (0,00)"},
        {"E110 deduções acima do saldo certo", e110(deducao, "30,00|40,00|0|10,00|0|"), "|E110|", ""},
        {"E110 deduções acima do saldo, a transportar um centavo acima", e110(deducao, "30,00|40,00|0|10,01|0|"),
         "|E110|", "VL_SLD_CREDOR_TRANSPORTAR 10,01 (campo 14)"},
        {"E110 deduções acima do saldo, a recolher", e110(deducao, "30,00|40,00|0,01|10,00|0|"), "|E110|",
         "VL_ICMS_RECOLHER 0,01 (campo 13) não é zero, com VL_TOT_DED acima de VL_SLD_APURADO (0,00)"},
        {"E110 do arquivo do programa emissor", e110("36,00|0|0|0|0|0|0|0|0|", "30,00|0,00|36,00|0,00|0,00|"), "|E110|",
         "VL_SLD_APURADO 30,00 (campo 11) não é o saldo dos débitos menos os créditos (36,00)"},
        {"H005 a soma dos itens", inventario({"|H005|31012027|150,00|01|", h010a, h010b}), "|H005|", ""},
        {"H005 um centavo acima", inventario({"|H005|31012027|150,01|01|", h010a, h010b}), "|H005|",
         "VL_INV 150,01 não é a soma dos VL_ITEM dos seus 2 registro(s) H010 (150,00)"},
        {"H005 um centavo abaixo", inventario({"|H005|31012027|149,99|01|", h010a, h010b}), "|H005|",
         "VL_INV 149,99 não é a soma dos VL_ITEM dos seus 2 registro(s) H010 (150,00)"},
        {"H005 do arquivo do programa emissor", inventario({"|H005|31122026|999,00|01|", h010a, h010b}), "|H005|",
         "VL_INV 999,00 não é a soma dos VL_ITEM dos seus 2 registro(s) H010 (150,00)"},
        {"H005 de um item só", inventario({"|H005|31012027|100,00|01|", h010a}), "|H005|", ""},
        {"H005 sem itens com valor", inventario({"|H005|31012027|0,01|01|"}), "|H005|",
         "VL_INV 0,01 não é a soma dos VL_ITEM dos seus 0 registro(s) H010 (0,00)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        QStringList l = MesComParticipante();
        c.planta(l);
        ConfereRegraPlantada(l, c.marca, Q(c.falta));
    }
}

// Block 1's indicators as the layout of the file's version has them: the nine of every version
// up to "012", the three of the GIAF from "013", the restitution's from "014" ("020", the
// month of December 2026, among them). Fewer, more, or one empty is refused naming the line;
// the month with its version's own passes.
TEST(ConferenciaEcf, IndicadoresDoBloco1PelaVersaoDoArquivo)
{
    const QString nove = "|1010|N|N|N|N|N|N|N|N|N|";
    const QString doze = "|1010|N|N|N|N|N|N|N|N|N|N|N|N|";
    const QString treze = "|1010|N|N|N|N|N|N|N|N|N|N|N|N|N|";
    const struct {
        const char* versao;
        const char* mes;  // mmyyyy of the period
        QString indicadores;
        const char* falta;  // "" when the line passes
    } casos[] = {
        {"012", "012018", nove, ""},
        {"012", "012018", treze, "13 indicadores, o leiaute 012 (COD_VER do 0000) tem 9 (IND_EXP a IND_AER)"},
        {"013", "012019", doze, ""},
        {"013", "012019", nove, "9 indicadores, o leiaute 013 (COD_VER do 0000) tem 12 (IND_EXP a IND_GIAF4)"},
        {"013", "012019", treze, "13 indicadores, o leiaute 013 (COD_VER do 0000) tem 12"},
        {"014", "012020", treze, ""},
        {"014", "012020", doze, "12 indicadores, o leiaute 014 (COD_VER do 0000) tem 13"},
        {"020", "122026", treze, ""},
        {"020", "122026", nove,
         "9 indicadores, o leiaute 020 (COD_VER do 0000) tem 13 (IND_EXP a IND_REST_RESSARC_COMPL_ICMS)"},
        {"020", "122026", "|1010|N|N|N|N|N|N|N|N|N|N||N|N|", "IND_GIAF3 (campo 12) vazio: o leiaute 020"},
        {"020", "122026", "|1010|N|N|N|N|N|N|N|N|N|N|N|N||", "IND_REST_RESSARC_COMPL_ICMS (campo 14) vazio"},
        {"021", "012027", "|1010|N|N|N|N|N|N|S|N|N|N|N|N|N|", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.versao) + " " + c.indicadores.toStdString());
        QStringList l = MesComParticipante();
        MudaMes(l, "012027", c.mes);
        l[0].replace("|0000|021|", QString("|0000|%1|").arg(c.versao));
        Troca(treze, c.indicadores)(l);
        // An "S" of the card operations with its register.
        if (c.indicadores.section('|', 8, 8) == "S")
            l.insert(l.indexOf(c.indicadores) + 1, "|1600|F1|50,00|0,00|");
        const QStringList fechado = FechaLinhas(l);
        const QString linha = QString("linha %1 1010: ").arg(LinhaDe(fechado, "|1010|"));
        const QStringList faltas =
            ConfereFechado(fechado)
                .filter(QRegularExpression("^" + QRegularExpression::escape(linha)));
        if (!*c.falta)
            EXPECT_EQ(faltas, QStringList());
        else
            EXPECT_TRUE(faltas.size() == 1 && faltas.first().contains(Q(c.falta))) << faltas.join('\n').toStdString();
    }
}

// Through the window: the printer program's month with an IND_EXP "X" in its 1010, or an E100
// that starts before the 0000's period, opened and reworked, is refused naming the line, writes
// no file and says no "Concluído!".
TEST_F(SpedEcfBanco, ApuracaoEBloco1ForaDoGuiaRecusadosPelaJanela)
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    inst.banco()->Execute("update produtos set origem = '0'");
    inst.insere("produtos", {{"cdbarra", "N1"}, {"ref", "NADA"}, {"ncm", "22021000"}, {"Icms", 18}, {"st", "00"},
                             {"origem", "0"}, {"pis", 0}, {"cofins", 0}});
    const QString saida = inst.dados() + "sped/12345678000195_012024_ecf.txt";
    const struct {
        QString de, para, falta;
    } casos[] = {
        {"|1010|N|", "|1010|X|", "1010: IND_EXP \"X\" não é S nem N"},
        {"|E100|01012024|", "|E100|31122023|", "E100: DT_INI 31122023 antes de DT_INI do 0000 (01012024)"},
        {"|E110|0|0|0|0|0|0|0|0|0|0|0|0|0|0|", "|E110|36,00|0|0|0|0|0|0|0|0|30,00|0|36,00|0|0|",
         "E110: VL_SLD_APURADO 30,00 (campo 11) não é o saldo dos débitos menos os créditos (36,00)"},
        {"|1010|N|N|N|N|N|N|N|N|N|N|N|N|N|", "|1010|N|N|N|N|N|N|N|N|N|",
         "1010: 9 indicadores, o leiaute 018 (COD_VER do 0000) tem 13"},
    };
    frmgerasped w;
    w.Load();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falta.toStdString());
        QStringList corpo = Corpo();
        Troca(c.de, c.para)(corpo);
        const QStringList origem = FechaLinhas(corpo);
        ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", origem));
        abre(w, "ecf_origem.txt");
        s.expectMsg(Q("O arquivo ") + saida + Q(" não foi gravado.\r\nO arquivo não passou na conferência do leiaute:"));
        w.Command2->click();
        s.verify();
        const QString linha = QString("linha %1 ").arg(LinhaDe(origem, c.para));
        EXPECT_TRUE(s.messages().back().prompt.contains(linha + c.falta)) << s.messages().back().prompt.toStdString();
        for (const auto& m : s.messages())
            EXPECT_FALSE(m.prompt.contains(Q("Concluído!")));
        EXPECT_FALSE(QFile::exists(saida));
    }
}

// A 0000 whose months agree and whose years do not is a period of thirteen months, not one.
TEST(ConferenciaEcf, PeriodoDeMesmoMesEmAnosDiferentesRecusado)
{
    for (const auto& [de, para] : {std::pair{"|021|0|01012027|31012027|", "|020|0|01122025|31122026|"},
                                   std::pair{"|021|0|01012027|31012027|", "|021|0|01012026|31012027|"}}) {
        QStringList l = MesEcfCorreto();
        l[0].replace(de, para);
        const QString ini = QString(para).section('|', 3, 3), fim = QString(para).section('|', 4, 4);
        EXPECT_TRUE(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(l))
                        .join('\n')
                        .contains(QString("linha 1 0000: período de %1 a %2: DT_INI e DT_FIN são do mesmo mês").arg(ini, fim)))
            << para;
    }
}

// Correct months of several shapes pass whole: with and without the optional registers, a
// cancelled coupon written as the guide says, several reductions Z (the same analytic key under
// each), two printers, the partial totalizers of each kind, a party abroad and one by its CPF,
// the layout of 2026.
TEST(ConferenciaEcf, MesesCorretosAceitos)
{
    const auto segundaReducao = [](QStringList& l) {
        const int d = int(l.indexOf("|D001|1|"));
        l.insert(d, "|C405|31012027|1|121|5410|1600,00|110,00|");
        l.insert(d + 1, "|C420|F1|110,00|||");
        l.insert(d + 2, "|C425|X1|11,000|UN|110,00|1,82|8,36|");
        l.insert(d + 3, "|C490|060|5405|0,00|110,00|0,00|0,00||");
    };
    const struct {
        const char* nome;
        std::function<void(QStringList&)> muda;
    } meses[] = {
        {"com participante e observação", [](QStringList&) {}},
        {"sem os opcionais",
         [](QStringList& l) {
             l = MesEcfCorreto();
         }},
        {"cupom cancelado só com o número",
         [](QStringList& l) {
             const int i = int(l.indexOf("|C460|2D|00|123456|30012027|10,00|0,17|0,76|52998224725|JOSE|"));
             l[i] = "|C460|2D|02|123456|||||||";
             l.removeAt(i + 1);
         }},
        {"duas reduções Z", segundaReducao},
        {"três reduções Z",
         [&](QStringList& l) {
             segundaReducao(l);
             segundaReducao(l);
             l[l.indexOf("|C405|31012027|1|121|5410|1600,00|110,00|")] = "|C405|29012027|1|119|5390|1400,00|110,00|";
         }},
        {"dois equipamentos",
         [](QStringList& l) {
             const int d = int(l.indexOf("|D001|1|"));
             l.insert(d, "|C400|2D|ECF MODELO|BE0123456790|002|");
             l.insert(d + 1, "|C405|30012027|1|7|300|900,00|50,00|");
             l.insert(d + 2, "|C420|F1|50,00|||");
             l.insert(d + 3, "|C425|X1|5,000|UN|50,00|0,83|3,80|");
             l.insert(d + 4, "|C420|Can-T|5,00|||");
             l.insert(d + 5, "|C490|060|5405|0,00|10,00|0,00|0,00||");
         }},
        {"participante do exterior e um por CPF",
         [](QStringList& l) {
             const int i = int(l.indexOf(QRegularExpression("\\|0150\\|.*")));
             l.insert(i + 1, "|0150|E1|IMPORTADORA|0639||||||CALLE 1|1||CENTRO|");
             l.insert(i + 2, "|0150|P1|JOSE|01058||52998224725||3304557||||||");
         }},
        {"dezembro de 2026 no leiaute 020",
         [](QStringList& l) {
             for (QString& x : l)
                 x.replace("012027|", "122026|");
             l[0].replace("|021|", "|020|");
         }},
        {"totalizadores de cada espécie",
         [](QStringList& l) {
             int i = int(l.indexOf("|C425|X1|10,000|UN|100,00|1,65|7,60|"));
             for (const char* c : {"F2", "I1", "N1", "DT", "AT", "Can-T", "OPNF"}) {
                 l.insert(++i, QString("|C420|%1|1,00|||").arg(c));
                 // The ST, exempt and untaxed sales name their items.
                 if (QStringList{"F2", "I1", "N1"}.contains(c))
                     l.insert(++i, "|C425|X1|0,100|UN|1,00|0,02|0,08|");
             }
             // The day's gross sale counts the exempt, untaxed and ST sales too.
             Troca("|1500,00|100,00|", "|1500,00|103,00|")(l);
         }},
        {"duas unidades e dois itens",
         [](QStringList& l) {
             l.insert(l.indexOf("|0190|UN|UNIDADE|") + 1, "|0190|CX|CAIXA|");
             l.insert(l.indexOf("|0460|OBS1|MERCADORIA COM ICMS RETIDO|"), "|0200|X2|AGUA|SEM GTIN||CX|00|22011000||22||18||||102|00|0|||53|0||06||0||06||0|||");
             l.insert(l.indexOf("|C425|X1|10,000|UN|100,00|1,65|7,60|") + 1, "|C425|X2|1,000|CX|5,00|0,00|0,00|");
         }},
    };
    for (const auto& m : meses) {
        SCOPED_TRACE(m.nome);
        QStringList l = MesComParticipante();
        m.muda(l);
        EXPECT_EQ(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(l)), QStringList());
    }
}

// Through the window: the printer program's month with two analytic records of one key under a
// reduction Z, opened with "Abrir Arquivo" and reworked with "Gerar Registros", is refused naming
// the line, writes no file and says no "Concluído!"; the same month without block D too.
TEST_F(SpedEcfBanco, RegrasGeraisDoGuiaRecusadasPelaJanela)
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    inst.banco()->Execute("update produtos set origem = '0'");
    inst.insere("produtos", {{"cdbarra", "N1"}, {"ref", "NADA"}, {"ncm", "22021000"}, {"Icms", 18}, {"st", "00"},
                             {"origem", "0"}, {"pis", 0}, {"cofins", 0}});
    const QString saida = inst.dados() + "sped/12345678000195_012024_ecf.txt";
    QStringList duplo = Corpo();
    duplo.insert(duplo.indexOf("|D001|1|"), "|C490|000|5102|25,00|20,00|20,00|5,00||");
    duplo.insert(duplo.indexOf("|D001|1|"), "|C490|000|5102|25,00|1,00|1,00|0,25||");
    QStringList semD = Corpo();
    semD.removeAll("|D001|1|");
    const struct {
        QStringList origem;
        QString falta;
    } casos[] = {
        {FechaLinhas(duplo), Q("linha 18, registro C490: CST_ICMS, CFOP e ALIQ_ICMS \"000|5102|25,00\" repetido(s) "
                               "sob o mesmo C405 (linha 13): já na linha 17")},
        {FechaLinhas(semD), Q("o arquivo não tem o bloco D")},
    };
    frmgerasped w;
    w.Load();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falta.toStdString());
        ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", c.origem));
        abre(w, "ecf_origem.txt");
        s.expectMsg(Q("O arquivo ") + saida + Q(" não foi gravado.\r\nO arquivo não passou na conferência do leiaute:"));
        w.Command2->click();
        s.verify();
        EXPECT_TRUE(s.messages().back().prompt.contains(c.falta)) << s.messages().back().prompt.toStdString();
        for (const auto& m : s.messages())
            EXPECT_FALSE(m.prompt.contains(Q("Concluído!")));
        EXPECT_FALSE(QFile::exists(saida));
    }
    // The same month in the guide's form is written.
    ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", Origem()));
    abre(w, "ecf_origem.txt");
    s.expectMsg(Q("Concluído!"));
    w.Command2->click();
    s.verify();
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::IcmsIpiEcf, saida), QStringList());
}

namespace {

// An NF-e of the customer's, series 1, number 456, with its check digit.
const QString kChaveE113 = [] {
    const QString corpo = "3526121144477700016155001000000456100000001";
    return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
}();

// The printer program's December 2026 (layout 020) with every ledger the guide computes from the
// file's own registers, each field equal to its sum:
// - the documents: an entry of the supplier (ICMS 18,00, an adjustment to credit of 1,00), an
//   exit to a customer in Rio de Janeiro under ST (ICMS 12,00, ST 8,00, an adjustment to debit of
//   2,00), the reduction Z's taxed analytic records (18,00 and 18,00);
// - E110: debits 48,00 (36,00 + 12,00), 03 2,00, the E111 of each kind (04 3,00, 05 1,00, 08
//   2,00, 09 0,50, 12 1,50, 15 0,70), credits 18,00, 07 1,00, 5,00 carried from before: balance
//   27,50, 26,00 to pay and 0,70 of special debits, the two E116 of 26,70;
// - Rio de Janeiro's ST (E200, E210): the retention 8,00, other credits 1,00 and other debits 0,50
//   of its E220, 7,50 before 0,50 of deductions, 7,00 to pay in one E250;
// - 1010 saying the card operations (IND_CART S) with their 1600.
QStringList MesDezembro()
{
    QStringList l = MesEcfCorreto();
    for (QString& x : l)
        x.replace("012027|", "122026|");
    l[0].replace("|021|", "|020|");
    const int contador = int(l.indexOf(kContador));
    l.insert(contador + 1, "|0150|F1|FORNECEDOR|1058|11222333000181||110042490114|3550308||RUA B|1||CENTRO|");
    l.insert(contador + 2, "|0150|F2|CLIENTE|1058|11444777000161|||3304557||RUA C|2||CENTRO|");
    l.insert(l.indexOf("|B001|1|"), "|0460|OBS1|AJUSTE DO DOCUMENTO|");
    const int c400 = int(l.indexOf(QRegularExpression("\\|C400\\|.*")));
    const QStringList documentos = {
        "|C100|0|1|F1|01|00|1|123||05122026|06122026|100,00|0|0|0|100,00|9|0|0|0|100,00|18,00|0|0|0|0|0|0|0|",
        "|C190|000|1102|18,00|100,00|100,00|18,00|0|0|0|0||",
        "|C195|OBS1||",
        "|C197|SP10000001|||0|0|1,00|0|",
        "|C100|1|0|F2|01|00|1|456||10122026|10122026|108,00|0|0|0|100,00|9|0|0|0|100,00|12,00|50,00|8,00|0|0|0|0|0|",
        "|C190|010|6403|12,00|108,00|100,00|12,00|50,00|8,00|0|0||",
        "|C195|OBS1||",
        "|C197|SP40000001|||0|0|2,00|0|",
    };
    for (int k = 0; k < documentos.size(); ++k)
        l.insert(c400 + k, documentos[k]);
    for (const char* x : {"|C405|28122026|1|118|5380|1300,00|172,00|", "|C420|01T1800|100,00|01||",
                          "|C425|X1|10,000|UN|100,00|1,65|7,60|", "|C420|02T2500|72,00|02||",
                          "|C425|X1|7,200|UN|72,00|1,19|5,47|", "|C490|000|5102|18,00|100,00|100,00|18,00||",
                          "|C490|000|5102|25,00|72,00|72,00|18,00||"})
        l.insert(l.indexOf("|D001|1|"), x);
    const int e110 = int(l.indexOf("|E110|0|0|0|0|0|0|0|0|0|0|0|0|0|0|"));
    l[e110] = "|E110|48,00|2,00|3,00|1,00|18,00|1,00|2,00|0,50|5,00|27,50|1,50|26,00|0|0,70|";
    const QStringList apuracao = {
        "|E111|SP000001||3,00|", "|E111|SP010001||1,00|", "|E111|SP020001||2,00|", "|E111|SP030001||0,50|",
        "|E111|SP040001||1,50|", "|E111|SP050001||0,70|", "|E116|000|26,00|10012027|0462|||||122026|",
        "|E116|090|0,70|10012027|0462|||||122026|", "|E200|RJ|01122026|31122026|",
        "|E210|1|0|0|0|1,00|0|8,00|0,50|0|7,50|0,50|7,00|0|0|", "|E220|RJ120001||1,00|", "|E220|RJ100001||0,50|",
        "|E220|RJ140001||0,50|", "|E250|001|7,00|09012027|0462|||||122026|"};
    for (int k = 0; k < apuracao.size(); ++k)
        l.insert(e110 + 1 + k, apuracao[k]);
    const int i1010 = int(l.indexOf("|1010|N|N|N|N|N|N|N|N|N|N|N|N|N|"));
    l[i1010] = "|1010|N|N|N|N|N|N|S|N|N|N|N|N|N|";
    l.insert(i1010 + 1, "|1600|F1|50,00|0,00|");
    return l;
}

// Lines put after the line that starts with a text.
std::function<void(QStringList&)> InsereDepois(const QString& inicio, const QStringList& linhas)
{
    return [=](QStringList& l) {
        const int i = int(l.indexOf(QRegularExpression(QRegularExpression::escape(inicio) + ".*")));
        ASSERT_GE(i, 0) << inicio.toStdString();
        for (int k = 0; k < linhas.size(); ++k)
            l.insert(i + 1 + k, linhas[k]);
    };
}

std::function<void(QStringList&)> Remove(const QString& inicio)
{
    return [=](QStringList& l) {
        const int i = int(l.indexOf(QRegularExpression(QRegularExpression::escape(inicio) + ".*")));
        ASSERT_GE(i, 0) << inicio.toStdString();
        l.removeAt(i);
    };
}

}  // namespace

// The fields the guide computes from other registers of the reworked file, each planted wrong
// alone in the correct December (which passes whole): E110 against the period's documents and
// their adjustments (02, 03, 06, 07) and against its E111 by the code's fourth character (04,
// 05, 08, 09, 12, 15); E116 against what E110 owes, or missing; E210 against the ST documents of
// its state (08), its E220 (09) and its own fields (11, 13, 14); E250 against what E210 owes; an
// E200 of November; the E111, E116, E220 and E250 codes and months; a state with ST and no E200;
// the ledger's periods; 1010's IND_CART S without its 1600; the reduction Z's gross sale against
// its totalizers; block K's K010. Each is refused naming its line and the guide's rule; one cent
// either way is a fault.
TEST(ConferenciaEcf, CamposCruzadosDoGuiaPlantadosUmAUm)
{
    ASSERT_EQ(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(MesDezembro())), QStringList());
    const QString e110 = "|E110|48,00|2,00|3,00|1,00|18,00|1,00|2,00|0,50|5,00|27,50|1,50|26,00|0|0,70|";
    const QString e210 = "|E210|1|0|0|0|1,00|0|8,00|0,50|0|7,50|0,50|7,00|0|0|";
    const auto semEntrada = [](QStringList& l) {
        const int i = int(l.indexOf(QRegularExpression("\\|C100\\|0\\|1\\|F1\\|.*")));
        ASSERT_GE(i, 0);
        l.erase(l.begin() + i, l.begin() + i + 4);
    };
    const auto semSt = [](QStringList& l) {
        const int i = int(l.indexOf("|E200|RJ|01122026|31122026|"));
        ASSERT_GE(i, 0);
        l.erase(l.begin() + i, l.begin() + i + 6);
    };
    const auto blocoK = [](const QStringList& linhas) {
        return [=](QStringList& l) {
            const int i = int(l.indexOf("|K001|1|"));
            ASSERT_GE(i, 0);
            l[i] = "|K001|0|";
            for (int k = 0; k < linhas.size(); ++k)
                l.insert(i + 1 + k, linhas[k]);
        };
    };
    const struct {
        const char* regra;
        std::function<void(QStringList&)> planta;
        QString marca;  // the start of the line named
        QString falta;  // "" when the month passes
    } casos[] = {
        // E110 against the documents of its period.
        {"E110 02 de 40,00", Troca(e110, "|E110|40,00|2,00|3,00|1,00|18,00|1,00|2,00|0,50|5,00|19,50|1,50|18,00|0|0,70|"),
         "|E110|",
         "VL_TOT_DEBITOS 40,00 (campo 02) não é a soma dos VL_ICMS das saídas com débito (C190, C490 e D190 de CFOP 5, 6 "
         "e 7 ou 1605, fora 5605 e os extemporâneos) do período do E100 (01122026 a 31122026) (48,00)"},
        {"E110 02 um centavo acima", Troca("|E110|48,00|", "|E110|48,01|"), "|E110|",
         "VL_TOT_DEBITOS 48,01 (campo 02)"},
        {"E110 02 um centavo abaixo", Troca("|E110|48,00|", "|E110|47,99|"), "|E110|",
         "VL_TOT_DEBITOS 47,99 (campo 02)"},
        {"E110 02 com a saída extemporânea", Troca("|C100|1|0|F2|01|00|", "|C100|1|0|F2|01|01|"), "|E110|",
         "VL_TOT_DEBITOS 48,00 (campo 02) não é a soma dos VL_ICMS das saídas com débito (C190, C490 e D190 de CFOP 5, 6 "
         "e 7 ou 1605, fora 5605 e os extemporâneos) do período do E100 (01122026 a 31122026) (36,00)"},
        {"E110 03 sem o C197", Remove("|C197|SP40000001|"), "|E110|", "VL_AJ_DEBITOS 2,00 (campo 03) não é"},
        {"E110 07 sem o C197", Remove("|C197|SP10000001|"), "|E110|", "VL_AJ_CREDITOS 1,00 (campo 07) não é"},
        {"E110 06 sem a entrada", semEntrada, "|E110|", "VL_TOT_CREDITOS 18,00 (campo 06) não é"},
        // The documents' adjustments by their code's third and fourth characters: the own ledger's
        // deductions and special debits, and the ST's of the document's state.
        {"E110 12 com o C197 de dedução", InsereDepois("|C197|SP40000001|", {"|C197|SP60000001|||0|0|0,20|0|"}),
         "|E110|", "VL_TOT_DED 1,50 (campo 12) não é a soma dos E111 de quarto caractere 4 (deduções) e dos C197 e D197 "
                   "de terceiro caractere 6 do período do E100 (01122026 a 31122026) (1,70)"},
        {"E110 15 com o C197 de débito especial", InsereDepois("|C197|SP40000001|", {"|C197|SP70000001|||0|0|0,20|0|"}),
         "|E110|", "DEB_ESP 0,70 (campo 15) não é"},
        {"E210 07 com o C197 de crédito da ST", InsereDepois("|C197|SP40000001|", {"|C197|SP01000001|||0|0|0,30|0|"}),
         "|E210|",
         "VL_AJ_CREDITOS_ST 0,00 (campo 07) não é a soma dos VL_ICMS dos C197 e D197 de terceiro caractere 0, 1 ou 2 e "
         "quarto 1 dos documentos de RJ do período do E200 (01122026 a 31122026) (0,30)"},
        {"E210 10 com o C197 de débito da ST", InsereDepois("|C197|SP40000001|", {"|C197|SP51000001|||0|0|0,30|0|"}),
         "|E210|", "VL_AJ_DEBITOS_ST 0,00 (campo 10) não é"},
        {"E210 12 com o C197 de dedução da ST", InsereDepois("|C197|SP40000001|", {"|C197|SP61000001|||0|0|0,30|0|"}),
         "|E210|", "VL_DEDUCOES_ST 0,50 (campo 12) não é"},
        {"E210 15 com o C197 de débito especial da ST",
         InsereDepois("|C197|SP40000001|", {"|C197|SP71000001|||0|0|0,30|0|"}), "|E210|", "DEB_ESP_ST 0,00 (campo 15) não é"},
        // The ST of the entries from the customer's state: a return, a reimbursement, another entry.
        {"E210 04 com a devolução",
         InsereDepois("|C197|SP40000001|",
                      {"|C100|0|1|F2|01|00|1|789||12122026|12122026|10,00|0|0|0|10,00|9|0|0|0|0|0|10,00|1,00|0|0|0|0|0|",
                       "|C190|010|2411|0|10,00|0|0|10,00|1,00|0|0||"}),
         "|E210|", "VL_DEVOL_ST 0,00 (campo 04) não é"},
        {"E210 05 com o ressarcimento",
         InsereDepois("|C197|SP40000001|",
                      {"|C100|0|1|F2|01|00|1|789||12122026|12122026|10,00|0|0|0|10,00|9|0|0|0|0|0|10,00|1,00|0|0|0|0|0|",
                       "|C190|010|2603|0|10,00|0|0|10,00|1,00|0|0||"}),
         "|E210|", "VL_RESSARC_ST 0,00 (campo 05) não é"},
        {"E210 06 com outra entrada",
         InsereDepois("|C197|SP40000001|",
                      {"|C100|0|1|F2|01|00|1|789||12122026|12122026|10,00|0|0|0|10,00|9|0|0|0|0|0|10,00|1,00|0|0|0|0|0|",
                       "|C190|010|2102|0|10,00|0|0|10,00|1,00|0|0||"}),
         "|E210|", "VL_OUT_CRED_ST 1,00 (campo 06) não é"},
        // A transport document's analytic record: an entry's credit.
        {"E110 06 com o CT-e de entrada",
         [](QStringList& l) {
             Troca("|D001|1|", "|D001|0|")(l);
             InsereDepois("|D001|0|",
                          {"|D100|0|1|F1|57|00|1||789||05122026|05122026|0||50,00|0|1|50,00|50,00|6,00|0|||3550308|3304557|",
                           "|D190|000|1352|12,00|50,00|50,00|6,00|0||"})(l);
         },
         "|E110|", "VL_TOT_CREDITOS 18,00 (campo 06) não é"},
        // E110 against its E111, by the code's fourth character.
        {"E110 04 sem o E111", Remove("|E111|SP000001|"), "|E110|",
         "VL_TOT_AJ_DEBITOS 3,00 (campo 04) não é a soma dos VL_AJ_APUR dos seus E111 de código com o quarto caractere 0 "
         "(outros débitos) (0,00)"},
        {"E110 04 um centavo abaixo do E111", Troca("|E111|SP000001||3,00|", "|E111|SP000001||3,01|"), "|E110|",
         "VL_TOT_AJ_DEBITOS 3,00 (campo 04) não é a soma dos VL_AJ_APUR dos seus E111 de código com o quarto caractere 0 "
         "(outros débitos) (3,01)"},
        {"E110 05 sem o E111", Remove("|E111|SP010001|"), "|E110|", "VL_ESTORNOS_CRED 1,00 (campo 05) não é"},
        {"E110 08 sem o E111", Remove("|E111|SP020001|"), "|E110|", "VL_TOT_AJ_CREDITOS 2,00 (campo 08) não é"},
        {"E110 09 sem o E111", Remove("|E111|SP030001|"), "|E110|", "VL_ESTORNOS_DEB 0,50 (campo 09) não é"},
        {"E110 12 sem o E111", Remove("|E111|SP040001|"), "|E110|", "VL_TOT_DED 1,50 (campo 12) não é"},
        {"E110 15 sem o E111", Remove("|E111|SP050001|"), "|E110|", "DEB_ESP 0,70 (campo 15) não é"},
        {"E110 15 de outro quarto caractere", Troca("|E111|SP050001|", "|E111|SP000002|"), "|E110|",
         "DEB_ESP 0,70 (campo 15) não é"},
        {"E111 de código da ST", Troca("|E111|SP000001|", "|E111|SP100001|"), "|E111|SP100001|",
         "COD_AJ_APUR \"SP100001\" de terceiro caractere 1"},
        {"E111 de quarto caractere 6", Troca("|E111|SP000001|", "|E111|SP060001|"), "|E111|SP060001|",
         "COD_AJ_APUR \"SP060001\" de quarto caractere 6"},
        // The documents the adjustments name (E113, E240) and the processes (E112).
        {"E113 da NF-e pela chave", InsereDepois("|E111|SP000001|", {"|E113|F2|55|1||456|10122026||3,00|" + kChaveE113 + "|"}),
         "", ""},
        {"E113 de NF-e com a chave de outro número",
         InsereDepois("|E111|SP000001|", {"|E113|F2|55|1||457|10122026||3,00|" + kChaveE113 + "|"}), "|E113|",
         "CHV_DOCe \"" + kChaveE113 + "\" de série 001 e número 000000456, não os da linha (SER 1, NUM_DOC 457)"},
        {"E113 de chave de dígito errado",
         InsereDepois("|E111|SP000001|", {"|E113|F2|55|1||456|10122026||3,00|" + kChaveE113.left(43) +
                                          QString::number((kChaveE113.right(1).toInt() + 1) % 10) + "|"}),
         "|E113|", "não é uma chave do modelo 55 (dígito verificador ou modelo errado)"},
        {"E113 de NFC-e com participante", InsereDepois("|E111|SP000001|", {"|E113|F2|65|1||123|10122026||3,00||"}),
         "|E113|", "COD_PART \"F2\" num documento de modelo 65: o guia o pede vazio"},
        {"E113 de nota sem participante", InsereDepois("|E111|SP000001|", {"|E113||01|1||123|10122026||3,00||"}), "|E113|",
         "COD_PART vazio num documento de modelo 01: o guia o exige"},
        {"E113 de NFC-e sem participante", InsereDepois("|E111|SP000001|", {"|E113||65|1||123|10122026||3,00||"}), "", ""},
        {"E113 de número zero", InsereDepois("|E111|SP000001|", {"|E113|F2|01|1||0|10122026||3,00||"}), "|E113|",
         "NUM_DOC \"0\": o Guia Prático EFD ICMS/IPI (registro E113) pede um valor maior que 0"},
        {"E240 sem participante", InsereDepois("|E220|RJ120001|", {"|E240||01|1||123|10122026||1,00||"}), "|E240|",
         "campo 02 obrigatório vazio"},
        {"E112 IND_PROC 3", InsereDepois("|E111|SP000001|", {"|E112||P1|3|PROCESSO||"}), "|E112|",
         "IND_PROC \"3\" fora da tabela do leiaute (0, 1, 2, 9)"},
        {"E112 de processo da SEFAZ", InsereDepois("|E111|SP000001|", {"|E112||P1|0|PROCESSO||"}), "", ""},
        // E116 against what E110 owes.
        {"E116 um centavo abaixo", Troca("|E116|000|26,00|", "|E116|000|25,99|"), "|E110|",
         "VL_ICMS_RECOLHER 26,00 mais DEB_ESP 0,70 (26,70) não é a soma dos VL_OR dos seus 2 E116 (26,69)"},
        {"E116 ausente",
         [](QStringList& l) {
             Remove("|E116|000|")(l);
             Remove("|E116|090|")(l);
         },
         "|E110|", "VL_ICMS_RECOLHER 26,00 mais DEB_ESP 0,70 sem nenhum E116"},
        {"E116 COD_OR 999", Troca("|E116|090|", "|E116|999|"), "|E116|999|", "COD_OR \"999\" fora da tabela do leiaute"},
        {"E116 de janeiro", Troca("|E116|090|0,70|10012027|0462|||||122026|", "|E116|090|0,70|10012027|0462|||||012027|"),
         "|E116|090|", "MES_REF 012027 depois da competência de DT_INI do 0000 (122026)"},
        {"E116 com processo sem origem", Troca("|E116|090|0,70|10012027|0462||", "|E116|090|0,70|10012027|0462|P1|"),
         "|E116|090|", "NUM_PROC \"P1\" sem IND_PROC e PROC"},
        // E210 against its documents, its E220 and its own fields; E250 against it.
        {"E210 08 um centavo acima", Troca(e210, "|E210|1|0|0|0|1,00|0|8,01|0,50|0|7,51|0,50|7,01|0|0|"), "|E210|",
         "VL_RETENCAO_ST 8,01 (campo 08) não é a soma dos VL_ICMS_ST dos C190 de saída (CFOP 5 e 6) dos documentos de "
         "RJ do período do E200 (01122026 a 31122026) (8,00)"},
        {"E210 09 sem o E220", Remove("|E220|RJ100001|"), "|E210|",
         "VL_OUT_DEB_ST 0,50 (campo 09) não é a soma dos VL_AJ_APUR dos seus E220 de quarto caractere 0 ou 1 (0,00)"},
        {"E210 06 sem o E220", Remove("|E220|RJ120001|"), "|E210|", "VL_OUT_CRED_ST 1,00 (campo 06) não é"},
        {"E210 12 sem o E220", Remove("|E220|RJ140001|"), "|E210|", "VL_DEDUCOES_ST 0,50 (campo 12) não é"},
        {"E210 11 um centavo acima", Troca(e210, "|E210|1|0|0|0|1,00|0|8,00|0,50|0|7,51|0,50|7,00|0|0|"), "|E210|",
         "VL_SLD_DEV_ANT_ST 7,51 (campo 11) não é"},
        {"E210 13 um centavo acima", Troca(e210, "|E210|1|0|0|0|1,00|0|8,00|0,50|0|7,50|0,50|7,01|0|0|"), "|E210|",
         "VL_ICMS_RECOL_ST 7,01 (campo 13) não é VL_SLD_DEV_ANT_ST menos VL_DEDUCOES_ST (7,00)"},
        {"E210 14 de um centavo", Troca(e210, "|E210|1|0|0|0|1,00|0|8,00|0,50|0|7,50|0,50|7,00|0,01|0|"), "|E210|",
         "VL_SLD_CRED_ST_TRANSPORTAR 0,01 (campo 14) não é"},
        {"E210 IND_MOV_ST 2", Troca(e210, "|E210|2|0|0|0|1,00|0|8,00|0,50|0|7,50|0,50|7,00|0|0|"), "|E210|",
         "IND_MOV_ST \"2\" fora da tabela do leiaute (0, 1)"},
        {"E250 abaixo do que o E210 deve", Troca("|E250|001|7,00|", "|E250|001|6,99|"), "|E210|",
         "VL_ICMS_RECOL_ST 7,00 mais DEB_ESP_ST 0,00 (7,00) não é a soma dos VL_OR dos seus 1 E250 (6,99)"},
        {"E250 COD_OR 000", Troca("|E250|001|", "|E250|000|"), "|E250|", "COD_OR \"000\" fora da tabela do leiaute"},
        {"E220 de código próprio", Troca("|E220|RJ120001|", "|E220|RJ020001|"), "|E220|RJ020001|",
         "COD_AJ_APUR \"RJ020001\" de terceiro caractere 0"},
        {"E220 de valor zero", Troca("|E220|RJ120001||1,00|", "|E220|RJ120001||0|"), "|E220|RJ120001|",
         "VL_AJ_APUR 0: o Guia Prático EFD ICMS/IPI (registro E220, campo 04) o pede maior que zero"},
        {"E200 de novembro", Troca("|E200|RJ|01122026|31122026|", "|E200|RJ|01112026|30112026|"), "|E200|",
         "DT_INI 01112026 fora do período do 0000 (01122026 a 31122026)"},
        {"E200 de metade do mês", Troca("|E200|RJ|01122026|31122026|", "|E200|RJ|01122026|15122026|"), "|E200|",
         "o último período termina em 15122026, antes de DT_FIN do 0000 (31122026)"},
        {"ST de RJ sem o seu E200", semSt, "|C190|010|6403|", "ICMS ST de RJ num documento e nenhum E200 de RJ"},
        {"industrial sem o E500", Troca("|||A|1|", "|||A|0|"), "|0000|",
         "IND_ATIV 0 (industrial ou equiparado) sem o E500"},
        {"E100 sem o último dia", Troca("|E100|01122026|31122026|", "|E100|01122026|30122026|"), "|E100|",
         "o último período termina em 30122026, antes de DT_FIN do 0000 (31122026)"},
        // Block 1, the reduction Z, block K.
        {"1010 IND_CART S sem o 1600", Remove("|1600|"), "|1010|",
         "IND_CART S sem nenhum registro 1600 no arquivo: o Guia Prático EFD ICMS/IPI (registro 1010) obriga o registro "
         "de cada indicador S"},
        {"C405 VL_BRT de 120,00", Troca("|1500,00|100,00|", "|1500,00|120,00|"), "|C405|",
         "VL_BRT 120,00 não é a soma dos VLR_ACUM_TOT dos seus totalizadores de venda C420 (100,00)"},
        {"C405 VL_BRT um centavo abaixo", Troca("|1500,00|100,00|", "|1500,00|99,99|"), "|C405|",
         "VL_BRT 99,99 não é a soma dos VLR_ACUM_TOT dos seus totalizadores de venda C420 (100,00)"},
        {"C405 GT_FIN abaixo de VL_BRT", Troca("|1500,00|100,00|", "|99,99|100,00|"), "|C405|",
         "GT_FIN 99,99 menor que VL_BRT 100,00"},
        {"K001 com dados sem o K010", blocoK({"|K100|01122026|31122026|", "|K200|31122026|X1|1,000|0||"}), "|K001|",
         "IND_MOV 0 (bloco com dados) sem o K010 logo depois"},
        {"K010 dos saldos com um K230", blocoK({"|K010|2|", "|K100|01122026|31122026|", "|K230|||OP1|X1|1,000|"}),
         "|K230|", "registro K230 num bloco K de IND_TP_LEIAUTE 2 (leiaute restrito aos saldos de estoque)"},
        {"K010 3", blocoK({"|K010|3|", "|K100|01122026|31122026|", "|K200|31122026|X1|1,000|0||"}), "|K010|",
         "IND_TP_LEIAUTE \"3\" fora da tabela do leiaute"},
        // What the guide admits.
        {"K010 dos saldos com os estoques", blocoK({"|K010|2|", "|K100|01122026|31122026|", "|K200|31122026|X1|1,000|0||"}),
         "|K010|", ""},
        {"K010 simplificado", blocoK({"|K010|0|", "|K100|01122026|31122026|", "|K200|31122026|X1|0|0||"}), "|K010|", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        QStringList l = MesDezembro();
        c.planta(l);
        ASSERT_NO_FATAL_FAILURE(ConfereRegraPlantada(l, c.marca, c.falta));
    }
    // The parties and items block H, block K, the adjustments' documents and the card operations
    // name are block 0's.
    using Declarado = std::pair<std::function<void(QStringList&)>, QString>;
    for (const auto& [planta, falta] :
         {Declarado{Troca("|1600|F1|", "|1600|F9|"), Q("registro 1600: COD_PART \"F9\" não declarado em nenhum registro 0150")},
          Declarado{blocoK({"|K010|2|", "|K100|01122026|31122026|", "|K200|31122026|ZZ|1,000|0||"}),
                    Q("registro K200: COD_ITEM \"ZZ\" não declarado em nenhum registro 0200")},
          Declarado{InsereDepois("|E111|SP000001|", {"|E113|F9|01|1||123|10122026||3,00||"}),
                    Q("registro E113: COD_PART \"F9\" não declarado em nenhum registro 0150")}}) {
        QStringList l = MesDezembro();
        planta(l);
        const QStringList faltas = conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(l));
        EXPECT_TRUE(faltas.join('\n').contains(falta)) << faltas.join('\n').toStdString();
    }
}

namespace {

// The December of MesDezembro as an industrial establishment's (IND_ATIV 0), with its IPI ledger:
// the exit to the customer bears 5,00 of IPI (C100 and its C190 of CFOP 6403), consolidated in the
// E510 of that CFOP and CST_IPI 50 beside the entry's E510 without IPI; the ledger (E520) carries
// 2,00 from before, 5,00 of debits, an adjustment to debit of 1,00 and one to credit of 1,50 (E530,
// a fiscal document's, IND_DOC 3: its NF-e in an E531 by its key, series 001): 2,50 to pay.
QStringList MesIndustrial()
{
    QStringList l = MesDezembro();
    l[0].replace("|||A|1|", "|||A|0|");
    const int saida = int(l.indexOf(QRegularExpression("\\|C100\\|1\\|0\\|F2\\|.*")));
    l[saida].replace("|50,00|8,00|0|0|0|0|0|", "|50,00|8,00|5,00|0|0|0|0|");
    l[saida + 1] = "|C190|010|6403|12,00|108,00|100,00|12,00|50,00|8,00|0|5,00||";
    const int e250 = int(l.indexOf(QRegularExpression("\\|E250\\|.*")));
    const QStringList ipi = {"|E500|0|01122026|31122026|",
                             "|E510|1102|49|100,00|0|0|",
                             "|E510|6403|50|108,00|100,00|5,00|",
                             "|E520|2,00|5,00|0|1,00|1,50|0|2,50|",
                             "|E530|0|1,00|101|9||ESTORNO DE CREDITO|",
                             "|E530|1|1,50|001|3||ESTORNO DE DEBITO|",
                             "|E531|F2|55|001||456|10122026||1,50|" + kChaveE113 + "|"};
    for (int k = 0; k < ipi.size(); ++k)
        l.insert(e250 + 1 + k, ipi[k]);
    return l;
}

// A line put in the place of the one that starts with a text.
std::function<void(QStringList&)> Substitui(const QString& inicio, const QString& linha)
{
    return [=](QStringList& l) {
        const int i = int(l.indexOf(QRegularExpression(QRegularExpression::escape(inicio) + ".*")));
        ASSERT_GE(i, 0) << inicio.toStdString();
        l[i] = linha;
    };
}

// Plants in a month, each refused naming its line and the guide's rule, or passing (falta "").
struct Plantio {
    QString regra;
    std::function<void(QStringList&)> planta;
    QString marca;
    QString falta;
};
void ConferePlantios(const std::function<QStringList()>& mes, const std::vector<Plantio>& casos)
{
    ASSERT_EQ(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(mes())), QStringList());
    for (const Plantio& c : casos) {
        SCOPED_TRACE(c.regra.toStdString());
        QStringList l = mes();
        c.planta(l);
        ASSERT_NO_FATAL_FAILURE(ConfereRegraPlantada(l, c.marca, c.falta));
    }
}

}  // namespace

// The IPI ledger of an industrial month, read register by register, each rule planted alone:
// E500's indicator and period; E510's CFOP, CST_IPI (table 4.3.2 by the CFOP's direction) and the
// exits' IPI against the documents of the period, by CFOP; E520's debits and credits as the sums of
// its E510, its other debits and credits as the sums of its E530, its balances; E530's indicator,
// code (table 4.5.4) and document; E531's model and key. One cent either way is a fault; the
// creditor balance, the codes at the ends of table 4.5.4 and a month of three ten-day periods (the
// exit on the first one's last day) pass.
TEST(ConferenciaEcf, ApuracaoDoIpiPlantadaUmaAUma)
{
    const QString e520 = "|E520|2,00|5,00|0|1,00|1,50|0|2,50|";
    // The month in three ten-day periods, the exit's E510 in the first or in the second.
    const auto decendial = [](bool saidaNoSegundo) {
        return [=](QStringList& l) {
            Substitui("|E500|", "|E500|1|01122026|10122026|")(l);
            const int i = int(l.indexOf(QRegularExpression("\\|E531\\|.*")));
            ASSERT_GE(i, 0);
            l.insert(i + 1, "|E500|1|11122026|20122026|");
            l.insert(i + 2, "|E520|0|0|0|0|0|0|0|");
            l.insert(i + 3, "|E500|1|21122026|31122026|");
            l.insert(i + 4, "|E520|0|0|0|0|0|0|0|");
            if (!saidaNoSegundo)
                return;
            Remove("|E510|6403|")(l);
            Substitui("|E520|2,00|5,00|", "|E520|2,00|0|0|1,00|1,50|0|0|")(l);
            l.insert(int(l.indexOf("|E500|1|11122026|20122026|")) + 1, "|E510|6403|50|108,00|100,00|5,00|");
            l[int(l.indexOf("|E500|1|11122026|20122026|")) + 2] = "|E520|0|5,00|0|0|0|0|5,00|";
        };
    };
    ConferePlantios(MesIndustrial, {
        // E520 against its E510 and E530, and its balances.
        {"E520 03 um centavo acima", Substitui(e520, "|E520|2,00|5,01|0|1,00|1,50|0|2,51|"), "|E520|",
         "VL_DEB_IPI 5,01 (campo 03) não é a soma dos VL_IPI dos E510 do período de CFOP iniciado por 5, 6 ou 7 "
         "(5,00)"},
        {"E520 04 sem o IPI da entrada", Substitui("|E510|1102|", "|E510|1102|00|100,00|100,00|0,01|"), "|E520|",
         "VL_CRED_IPI 0,00 (campo 04) não é a soma dos VL_IPI dos E510 do período de CFOP iniciado por 1, 2 ou 3 "
         "(0,01)"},
        {"E520 05 sem o E530 a débito", Remove("|E530|0|"), "|E520|",
         "VL_OD_IPI 1,00 (campo 05) não é a soma dos VL_AJ dos E530 de IND_AJ 0 (débito) (0,00)"},
        {"E520 06 sem o E530 a crédito",
         [](QStringList& l) {
             Remove("|E531|")(l);
             Remove("|E530|1|")(l);
         },
         "|E520|", "VL_OC_IPI 1,50 (campo 06) não é a soma dos VL_AJ dos E530 de IND_AJ 1 (crédito) (0,00)"},
        {"E520 07 credor num devedor", Substitui(e520, "|E520|2,00|5,00|0|1,00|1,50|0,01|2,50|"), "|E520|",
         "VL_SC_IPI 0,01 (campo 07) não é"},
        {"E520 08 um centavo abaixo", Substitui(e520, "|E520|2,00|5,00|0|1,00|1,50|0|2,49|"), "|E520|",
         "VL_SD_IPI 2,49 (campo 08) não é os débitos e os outros débitos (03, 05) menos o saldo anterior, os créditos "
         "e os outros créditos (02, 04, 06), zero quando negativo (2,50)"},
        {"E520 credor", Substitui(e520, "|E520|10,00|5,00|0|1,00|1,50|5,50|0|"), "", ""},
        {"E520 credor um centavo acima", Substitui(e520, "|E520|10,00|5,00|0|1,00|1,50|5,51|0|"), "|E520|",
         "VL_SC_IPI 5,51 (campo 07) não é"},
        {"E500 sem o E520", Remove("|E520|"), "|E500|", "período de apuração do IPI sem o E520"},
        // E500's own fields.
        {"E500 IND_APUR 2", Substitui("|E500|", "|E500|2|01122026|31122026|"), "|E500|",
         "IND_APUR \"2\" fora da tabela do leiaute (0 mensal, 1 decendial)"},
        {"E500 decendial do mês", Substitui("|E500|", "|E500|1|01122026|31122026|"), "", ""},
        {"E500 de novembro", Substitui("|E500|", "|E500|0|01112026|30112026|"), "|E500|",
         "DT_INI 01112026 fora do período do 0000 (01122026 a 31122026)"},
        {"E500 de metade do mês", Substitui("|E500|", "|E500|0|01122026|15122026|"), "|E500|",
         "o último período termina em 15122026, antes de DT_FIN do 0000 (31122026)"},
        {"E500 de fim antes do início", Substitui("|E500|", "|E500|0|31122026|01122026|"), "|E500|",
         "DT_INI 31122026 depois de DT_FIN 01122026"},
        // Ten-day periods: the exit of 10 December (the first period's last day) in the first.
        {"E500 decendial com a saída no primeiro decêndio", decendial(false), "", ""},
        {"E500 decendial com a saída no segundo decêndio", decendial(true), "|E510|6403|",
         "VL_IPI dos E510 de CFOP 6403 (5,00) não é a soma dos VL_IPI dos C190 de CFOP 6403 dos documentos do período "
         "do E500 (11122026 a 20122026) (0,00)"},
        {"E500 decendial sem a saída no primeiro decêndio", decendial(true), "|E500|",
         "nenhum E510 de CFOP 6403, e os C190 de CFOP 6403 dos documentos do período do E500 (01122026 a 10122026) "
         "somam 5,00 de VL_IPI"},
        {"E500 decendial sem o último decêndio",
         [=](QStringList& l) {
             decendial(false)(l);
             Remove("|E500|1|21122026|")(l);
             Remove("|E520|0|0|0|0|0|0|0|")(l);
         },
         "|E500|1|11122026|", "o último período termina em 20122026, antes de DT_FIN do 0000 (31122026)"},
        // E510's codes.
        {"E510 de CFOP de título", Substitui("|E510|1102|", "|E510|1100|49|100,00|0|0|"), "|E510|1100|",
         "CFOP \"1100\" não é um código de operação da tabela de CFOP"},
        {"E510 de CST_IPI 06", Substitui("|E510|1102|", "|E510|1102|06|100,00|0|0|"), "|E510|1102|",
         "CST_IPI \"06\" fora da tabela 4.3.2"},
        {"E510 de CST_IPI 98", Substitui("|E510|6403|", "|E510|6403|98|108,00|100,00|5,00|"), "|E510|6403|",
         "CST_IPI \"98\" fora da tabela 4.3.2"},
        {"E510 de saída com CST de entrada", Substitui("|E510|6403|", "|E510|6403|49|108,00|100,00|5,00|"),
         "|E510|6403|", "CST_IPI 49 de entrada com o CFOP 6403 de saída"},
        {"E510 de entrada com CST de saída", Substitui("|E510|1102|", "|E510|1102|50|100,00|0|0|"), "|E510|1102|",
         "CST_IPI 50 de saída com o CFOP 1102 de entrada"},
        {"E510 de entrada de CST 00", Substitui("|E510|1102|", "|E510|1102|00|100,00|0|0|"), "", ""},
        {"E510 de saída de CST 99", Substitui("|E510|6403|", "|E510|6403|99|108,00|100,00|5,00|"), "", ""},
        // The exits' IPI against the documents of the period.
        {"E510 um centavo abaixo dos documentos",
         [](QStringList& l) {
             Substitui("|E510|6403|", "|E510|6403|50|108,00|100,00|4,99|")(l);
             Substitui("|E520|", "|E520|2,00|4,99|0|1,00|1,50|0|2,49|")(l);
         },
         "|E510|6403|",
         "VL_IPI dos E510 de CFOP 6403 (4,99) não é a soma dos VL_IPI dos C190 de CFOP 6403 dos documentos do "
         "período do E500 (01122026 a 31122026) (5,00)"},
        {"documento com IPI sem o seu E510",
         [](QStringList& l) {
             Remove("|E510|6403|")(l);
             Substitui("|E520|", "|E520|2,00|0|0|1,00|1,50|0|0|")(l);
         },
         "|E500|", "nenhum E510 de CFOP 6403, e os C190 de CFOP 6403 dos documentos do período do E500 (01122026 a "
         "31122026) somam 5,00 de VL_IPI"},
        {"E510 com IPI de documento sem IPI", Substitui("|C190|010|6403|", "|C190|010|6403|12,00|108,00|100,00|12,00|50,00|8,00|0|0||"),
         "|E510|6403|", "VL_IPI dos E510 de CFOP 6403 (5,00) não é a soma"},
        // E530's codes.
        {"E530 IND_AJ 2", Substitui("|E530|0|", "|E530|2|1,00|101|9||ESTORNO DE CREDITO|"), "|E530|2|",
         "IND_AJ \"2\" fora da tabela do leiaute (0 ajuste a débito, 1 ajuste a crédito)"},
        {"E530 de código 201", Substitui("|E530|0|", "|E530|0|1,00|201|9||ESTORNO DE CREDITO|"), "|E530|0|",
         "COD_AJ \"201\" fora da tabela 4.5.4"},
        {"E530 de código 100", Substitui("|E530|0|", "|E530|0|1,00|100|9||ESTORNO DE CREDITO|"), "|E530|0|",
         "COD_AJ \"100\" fora da tabela 4.5.4"},
        {"E530 a débito de código de crédito", Substitui("|E530|0|", "|E530|0|1,00|001|9||ESTORNO DE CREDITO|"),
         "|E530|0|", "COD_AJ 001 de crédito com IND_AJ 0"},
        {"E530 a crédito de código de débito", Substitui("|E530|1|", "|E530|1|1,50|199|9||ESTORNO DE DEBITO|"),
         "|E530|1|", "COD_AJ 199 de débito com IND_AJ 1"},
        {"E530 a débito de código 199", Substitui("|E530|0|", "|E530|0|1,00|199|9||OUTROS DEBITOS|"), "", ""},
        {"E530 a crédito de código 099", Substitui("|E530|1|", "|E530|1|1,50|099|3||OUTROS CREDITOS|"), "", ""},
        {"E530 de código 003, entre os de crédito", Substitui("|E530|1|", "|E530|1|1,50|003|3||ESTORNO DE DEBITO|"),
         "|E530|1|", "COD_AJ \"003\" fora da tabela 4.5.4 (de crédito 001, 002, 010, 011, 012, 013, 019, 098, 099; de "
                     "débito 101, 102, 103, 199)"},
        {"E530 de código 104, entre os de débito", Substitui("|E530|0|", "|E530|0|1,00|104|9||ESTORNO DE CREDITO|"),
         "|E530|0|", "COD_AJ \"104\" fora da tabela 4.5.4"},
        {"E530 IND_DOC 4", Substitui("|E530|0|", "|E530|0|1,00|101|4|P1|ESTORNO DE CREDITO|"), "|E530|0|",
         "IND_DOC \"4\" fora da tabela do leiaute (0 processo judicial, 1 processo administrativo, 2 PER/DCOMP, 3 "
         "documento fiscal, 9 outros)"},
        {"E530 IND_DOC 8", Substitui("|E530|0|", "|E530|0|1,00|101|8|P1|ESTORNO DE CREDITO|"), "|E530|0|",
         "IND_DOC \"8\" fora da tabela do leiaute"},
        {"E530 sem IND_DOC", Substitui("|E530|0|", "|E530|0|1,00|101||P1|ESTORNO DE CREDITO|"), "|E530|0|",
         "campo 05 obrigatório vazio"},
        {"E530 a débito de documento fiscal", Substitui("|E530|0|", "|E530|0|1,00|101|3||ESTORNO DE CREDITO|"), "", ""},
        {"E530 de processo judicial", Substitui("|E530|0|", "|E530|0|1,00|101|0|P1|ESTORNO DE CREDITO|"), "", ""},
        {"E530 de processo administrativo", Substitui("|E530|0|", "|E530|0|1,00|101|1|P1|ESTORNO DE CREDITO|"), "", ""},
        {"E530 de PER/DCOMP", Substitui("|E530|0|", "|E530|0|1,00|101|2|P1|ESTORNO DE CREDITO|"), "", ""},
        // E531's document.
        {"E531 de NFC-e", Substitui("|E531|", "|E531|F2|65|1||456|10122026||1,50||"), "|E531|",
         "COD_MOD 65: o Guia Prático EFD ICMS/IPI (registro E531, campo 03) só admite os modelos 01, 55"},
        {"E531 de modelo 56", Substitui("|E531|", "|E531|F2|56|1||456|10122026||1,50||"), "|E531|",
         "COD_MOD \"56\" não é um modelo da tabela 4.1.1 dos documentos fiscais"},
        {"E531 de nota modelo 1B", Substitui("|E531|", "|E531|F2|1B|1||456|10122026||1,50||"), "|E531|",
         "COD_MOD 1B: o Guia Prático EFD ICMS/IPI (registro E531, campo 03) só admite os modelos 01, 55"},
        {"E531 de nota de produtor", Substitui("|E531|", "|E531|F2|04|1||456|10122026||1,50||"), "|E531|",
         "COD_MOD 04: o Guia Prático EFD ICMS/IPI (registro E531, campo 03) só admite os modelos 01, 55"},
        {"E531 de nota modelo 01", Substitui("|E531|", "|E531|F2|01|1||456|10122026||1,50||"), "", ""},
        {"E531 de NF-e sem a chave", Substitui("|E531|", "|E531|F2|55|001||456|10122026||1,50||"), "|E531|",
         "NF-e sem a CHV_NFE: o Guia Prático EFD ICMS/IPI (registro E531, campo 10) a pede quando COD_MOD é 55"},
        {"E531 de NF-e de série 1", Substitui("|E531|", "|E531|F2|55|1||456|10122026||1,50|" + kChaveE113 + "|"),
         "|E531|", "SER \"1\" de NF-e: o Guia Prático EFD ICMS/IPI (registro E531, campo 04) pede a série da NF-e com "
                   "três posições"},
        {"E531 de ajuste de outros", Substitui("|E530|1|", "|E530|1|1,50|001|9||ESTORNO DE DEBITO|"), "|E531|",
         "documento de um ajuste cujo E530 (linha"},
        {"E531 de ajuste de processo judicial", Substitui("|E530|1|", "|E530|1|1,50|001|0|P1|ESTORNO DE DEBITO|"),
         "|E531|",
         "tem IND_DOC \"0\": o Guia Prático EFD ICMS/IPI (registro E531) só o admite sob um E530 de IND_DOC 3 "
         "(documento fiscal)"},
        {"E531 de NF-e com a chave de outro número",
         Substitui("|E531|", "|E531|F2|55|001||457|10122026||1,50|" + kChaveE113 + "|"), "|E531|",
         "CHV_DOCe \"" + kChaveE113 + "\" de série 001 e número 000000456, não os da linha (SER 001, NUM_DOC 457)"},
        {"E531 de número zero", Substitui("|E531|", "|E531|F2|01|1||0|10122026||1,50||"), "|E531|",
         "NUM_DOC \"0\": o Guia Prático EFD ICMS/IPI (registro E531) pede um valor maior que 0"},
    });
}

// The document models the adjustments name (E113, E240, E531) and block 1's documents used (1700)
// are those of table 4.1.1 (data/modelos-documentos.tsv): every code of the table passes in E240,
// a code out of it is refused in each register, naming its line.
TEST(ConferenciaEcf, ModelosDosDocumentosPelaTabela)
{
    const QStringList tabela = {"01", "1B", "02", "2D", "2E", "04", "06", "07", "08", "8B", "09", "10",
                                "11", "13", "14", "15", "16", "17", "18", "20", "21", "22", "23", "24",
                                "25", "26", "27", "28", "29", "30", "55", "57", "59", "60", "62", "63",
                                "65", "66", "67"};
    for (const QString& mod : tabela) {
        SCOPED_TRACE(mod.toStdString());
        EXPECT_TRUE(verificaefd::ModeloDaTabela(mod));
        QStringList l = MesDezembro();
        InsereDepois("|E220|RJ120001|", {"|E240|F2|" + mod + "|1||123|10122026||1,00||"})(l);
        ASSERT_NO_FATAL_FAILURE(ConfereRegraPlantada(l, "", ""));
    }
    for (const char* fora :
         {"", "00", "03", "05", "12", "19", "31", "56", "58", "61", "64", "68", "99", "2d", "1", "055"})
        EXPECT_FALSE(verificaefd::ModeloDaTabela(QString::fromLatin1(fora))) << fora;
    const auto bloco1 = [](QStringList& l) {
        Substitui("|1010|", "|1010|N|N|N|N|N|N|S|S|N|N|N|N|N|")(l);
        InsereDepois("|1600|", {"|1700|04|01|1||1|50|123|"})(l);
    };
    const std::vector<Plantio> casos = {
        {"E113 de modelo 56", InsereDepois("|E111|SP000001|", {"|E113|F2|56|1||123|10122026||3,00||"}), "|E113|",
         "COD_MOD \"56\" não é um modelo da tabela 4.1.1 dos documentos fiscais (Guia Prático EFD ICMS/IPI, registro "
         "E113, campo 03)"},
        {"E240 de modelo 2d", InsereDepois("|E220|RJ120001|", {"|E240|F2|2d|1||123|10122026||1,00||"}), "|E240|",
         "COD_MOD \"2d\" não é um modelo da tabela 4.1.1"},
        {"E240 de modelo 00", InsereDepois("|E220|RJ120001|", {"|E240|F2|00|1||123|10122026||1,00||"}), "|E240|",
         "COD_MOD \"00\" não é um modelo da tabela 4.1.1"},
        {"1700 de blocos da nota", bloco1, "", ""},
        {"1700 de modelo 99",
         [&](QStringList& l) {
             bloco1(l);
             Substitui("|1700|", "|1700|04|99|1||1|50|123|")(l);
         },
         "|1700|", "COD_MOD \"99\" não é um modelo da tabela 4.1.1"},
    };
    for (const Plantio& c : casos) {
        SCOPED_TRACE(c.regra.toStdString());
        QStringList l = MesDezembro();
        c.planta(l);
        ASSERT_NO_FATAL_FAILURE(ConfereRegraPlantada(l, c.marca, c.falta));
    }
}

// The IPI ledger's adjustments (E530) by the guide's table 4.5.4 (data/ajustes-apuracao-ipi.tsv):
// every code of the table passes with the IND_AJ of its nature and is refused with the other one;
// the codes beside the table's (either side of each run, 000 and 200) are refused.
TEST(ConferenciaEcf, AjustesDoIpiPelaTabela454)
{
    const std::vector<std::pair<QString, QString>> tabela = {
        {"001", "C"}, {"002", "C"}, {"010", "C"}, {"011", "C"}, {"012", "C"}, {"013", "C"}, {"019", "C"},
        {"098", "C"}, {"099", "C"}, {"101", "D"}, {"102", "D"}, {"103", "D"}, {"199", "D"}};
    for (const auto& [cod, natureza] : tabela) {
        SCOPED_TRACE(cod.toStdString());
        EXPECT_EQ(verificaefd::NaturezaDoAjusteIpi(cod), natureza);
        // The adjustment of its nature stands in its own line of the month (0 debit, 1 credit), and
        // with the other indicator it is refused.
        const bool credito = natureza == u"C";
        const QString proprio = credito ? "|E530|1|1,50|" + cod + "|3||AJUSTE|" : "|E530|0|1,00|" + cod + "|9||AJUSTE|";
        const QString trocado = credito ? "|E530|0|1,00|" + cod + "|9||AJUSTE|" : "|E530|1|1,50|" + cod + "|3||AJUSTE|";
        QStringList l = MesIndustrial();
        Substitui(credito ? "|E530|1|" : "|E530|0|", proprio)(l);
        ASSERT_NO_FATAL_FAILURE(ConfereRegraPlantada(l, "", ""));
        l = MesIndustrial();
        Substitui(credito ? "|E530|1|" : "|E530|0|", trocado)(l);
        // The debit's line of the month and the credit's swap their sums: E520 is planted to match.
        Substitui("|E520|", credito ? "|E520|2,00|5,00|0|2,00|0|0|5,00|" : "|E520|2,00|5,00|0|0|3,00|0|0|")(l);
        const QString falta =
            QString("COD_AJ %1 de %2 com IND_AJ %3").arg(cod, credito ? "crédito" : "débito", credito ? "0" : "1");
        ASSERT_NO_FATAL_FAILURE(ConfereRegraPlantada(l, trocado, falta));
    }
    for (const char* fora : {"", "000", "003", "009", "014", "018", "020", "097", "100", "104", "198", "200", "01",
                             "0010", "1", "A01"})
        EXPECT_EQ(verificaefd::NaturezaDoAjusteIpi(QString::fromLatin1(fora)), QString()) << fora;
}

// A state where the company is registered as ST substitute (0015) has its ST ledger (E200), as
// the guide's E200 asks; with it the month passes.
TEST(ConferenciaEcf, ApuracaoDaStDeCadaUfDoRegistro0015)
{
    ConferePlantios(MesDezembro, {
        {"0015 de RJ com o E200 de RJ", InsereDepois(kComplemento, {"|0015|RJ|12345674|"}), "", ""},
        {"0015 do ES sem E200 do ES", InsereDepois(kComplemento, {"|0015|ES|082560013|"}), "|0015|",
         "UF_ST ES sem nenhum E200 de ES: o Guia Prático EFD ICMS/IPI (registro E200, \"Validação do Registro\") pede "
         "a apuração do ICMS ST de cada UF em que o contribuinte é inscrito como substituto (registro 0015)"},
        {"0015 do ES com o seu E200",
         [](QStringList& l) {
             InsereDepois(kComplemento, {"|0015|ES|082560013|"})(l);
             InsereDepois("|E250|", {"|E200|ES|01122026|31122026|", "|E210|0|0|0|0|0|0|0|0|0|0|0|0|0|0|"})(l);
         },
         "", ""},
    });
}

// Block 1's registers the program passes on, by the guide's fields: the exports (1100), the
// credit's control (1200) and its uses (1210), the ST's restitution (1250) and its motives (1255),
// a fuel's day (1300), its tanks (1310) and nozzles (1320), the documents used (1700) and their
// cancelled numbers (1710), another ledger of the ICMS (1900, 1910, 1920, 1921, 1926); each field
// the guide computes planted wrong alone, one thousandth of a litre or one cent either way.
TEST(ConferenciaEcf, RegistrosDoBloco1PlantadosUmAUm)
{
    // A mill's day of alcohol (the cane's bagasse its residue) and of sugar (DDG and WDG).
    static const QString kAlcool = "|1391|15122026|100,00|1000,00|500,00|10,00|0|5,00|0|0|400,00|1105,00||||||X1|01|30,00|"
                                   "0|0|30,00|";
    static const QString kAcucar = "|1391|15122026|100,00|2000,00|800,00||0|0|0||700,00|2100,00|50,00|20,00|10,00|5,00||X1|"
                                   "04|12,00|7,00|5,00|0|";
    const auto mes = [] {
        QStringList l = MesDezembro();
        Substitui("|1010|", "|1010|S|S|S|S|N|N|S|S|N|N|N|N|S|")(l);
        // The other ledger's documents: an entry's credit (third character 5, fourth 3), an
        // exit's debit (2 and 3) and deduction (6 and 3), which E110 reads too (03 and 07).
        InsereDepois("|C197|SP10000001|", {"|C197|SP53000001|||0|0|4,00|0|"})(l);
        InsereDepois("|C197|SP40000001|", {"|C197|SP23000001|||0|0|10,00|0|", "|C197|SP63000001|||0|0|1,00|0|"})(l);
        Substitui("|E110|", "|E110|48,00|6,00|3,00|1,00|18,00|11,00|2,00|0,50|5,00|21,50|1,50|20,00|0|0,70|")(l);
        Substitui("|E116|000|", "|E116|000|20,00|10012027|0462|||||122026|")(l);
        InsereDepois("|1010|", {"|1100|0|DE123|10122026|0|123456789012|10122026|CHC1|10122026|15122026|01|013|",
                                "|1200|SP000001|10,00|5,00|0|3,00|12,00|", "|1210|001|DOC1|1,00||",
                                "|1210|001|DOC2|2,00||", "|1250|10,00|5,00|0,50|2,00|0,20|",
                                "|1255|001|6,00|3,00|0,30|1,00|0,10|", "|1255|002|4,00|2,00|0,20|1,00|0,10|",
                                "|1300|X1|15122026|1000,000|500,000|1500,000|400,000|1100,000|0|0|1100,000|",
                                "|1310|01|1000,000|500,000|1500,000|400,000|1100,000|0|0|1100,000|",
                                "|1320|1||||||5400,000|5000,000|0|400,000|", "|1390|01|", kAlcool, "|1390|03|",
                                kAcucar})(l);
        InsereDepois("|1600|", {"|1700|04|01|1||1|50|123|", "|1710|10|12|", "|1900|3|OUTRA APURACAO|",
                                "|1910|01122026|31122026|",
                                "|1920|10,00|1,00|0,50|4,00|2,00|0,50|1,00|4,00|1,00|3,00|0|0,20|",
                                "|1921|SP000001||1,00|", "|1921|SP010001||0,50|", "|1921|SP020001||2,00|",
                                "|1921|SP030001||0,50|", "|1921|SP050001||0,20|",
                                "|1926|000|3,20|10012027|0462|||||122026|"})(l);
        return l;
    };
    const QString r1300 = "|1300|X1|15122026|1000,000|500,000|1500,000|400,000|1100,000|0|0|1100,000|";
    const QString r1310 = "|1310|01|1000,000|500,000|1500,000|400,000|1100,000|0|0|1100,000|";
    std::vector<Plantio> casos = {
        {"1200 SLD_CRED_FIM um centavo acima", Substitui("|1200|", "|1200|SP000001|10,00|5,00|0|3,00|12,01|"), "|1200|",
         "SLD_CRED_FIM 12,01 (campo 07) não é SLD_CRED mais CRED_APR mais CRED_RECEB menos CRED_UTIL (12,00)"},
        {"1200 sem um 1210", Remove("|1210|001|DOC2|"), "|1200|",
         "CRED_UTIL 3,00 (campo 06) não é a soma dos VL_CRED_UTIL dos seus 1210 (1,00)"},
        {"1300 VOL_DISP um milésimo acima", Substitui(r1300, QString(r1300).replace("|1500,000|400,000|", "|1500,001|400,000|")),
         "|1300|", "VOL_DISP 1500,001 (campo 06) não é ESTQ_ABERT mais VOL_ENTR (1500,000)"},
        {"1300 ESTQ_ESCR um milésimo abaixo",
         Substitui(r1300, "|1300|X1|15122026|1000,000|500,000|1500,000|400,000|1099,999|0|0,001|1100,000|"), "|1300|",
         "ESTQ_ESCR 1099,999 (campo 08) não é VOL_DISP menos VOL_SAIDAS (1100,000)"},
        // The loss and the gain the guide gives no account of: a day whose closing falls short of the
        // book stock, or passes it, with no loss or gain stated, passes.
        {"1300 e 1310 com perda sem o ajuste",
         [&](QStringList& l) {
             Substitui(r1300, "|1300|X1|15122026|1000,000|500,000|1500,000|400,000|1100,000|0|0|1099,000|")(l);
             Substitui(r1310, "|1310|01|1000,000|500,000|1500,000|400,000|1100,000|0|0|1099,000|")(l);
         },
         "", ""},
        {"1300 e 1310 com ganho sem o ajuste",
         [&](QStringList& l) {
             Substitui(r1300, "|1300|X1|15122026|1000,000|500,000|1500,000|400,000|1100,000|0|0|1100,500|")(l);
             Substitui(r1310, "|1310|01|1000,000|500,000|1500,000|400,000|1100,000|0|0|1100,500|")(l);
         },
         "", ""},
        {"1300 FECH_FISICO um milésimo acima dos 1310",
         Substitui(r1300, "|1300|X1|15122026|1000,000|500,000|1500,000|400,000|1100,000|0|0|1100,001|"), "|1300|",
         "FECH_FISICO 1100,001 não é a soma dos FECH_FISICO dos seus 1310 (1100,000)"},
        {"1300 FECH_FISICO um milésimo abaixo dos 1310",
         Substitui(r1300, "|1300|X1|15122026|1000,000|500,000|1500,000|400,000|1100,000|0|0|1099,999|"), "|1300|",
         "FECH_FISICO 1099,999 não é a soma dos FECH_FISICO dos seus 1310 (1100,000)"},
        // The same fuel on the next day (one day per fuel; the repeated day is below).
        {"1300 do mesmo combustível no dia seguinte",
         InsereDepois("|1320|", {QString(r1300).replace("|15122026|", "|16122026|"), r1310,
                                 "|1320|1||||||5400,000|5000,000|0|400,000|"}),
         "", ""},
        {"1300 fechamento de outro tanque",
         Substitui(r1300, "|1300|X1|15122026|1000,000|500,000|1500,000|400,000|1100,000|100,000|0|1000,000|"),
         "|1300|", "FECH_FISICO 1000,000 não é a soma dos FECH_FISICO dos seus 1310 (1100,000)"},
        {"1310 VOL_SAIDAS acima dos bicos",
         [&](QStringList& l) {
             Substitui(r1310, "|1310|01|1000,000|500,000|1500,000|400,001|1099,999|0|0|1099,999|")(l);
         },
         "|1310|", "VOL_SAIDAS 400,001 não é a soma dos VOL_VENDAS dos seus 1320 (400,000)"},
        {"1320 VOL_VENDAS sem a aferição", Substitui("|1320|", "|1320|1||||||5400,000|5000,000|0,500|400,000|"),
         "|1320|", "VOL_VENDAS 400,000 (campo 11) não é VAL_FECHA menos VAL_ABERT menos VOL_AFERI (399,500)"},
        {"1300 de outro mês",
         Substitui(r1300, QString(r1300).replace("|15122026|", "|15112026|")), "|1300|",
         "DT_FECH 15112026 fora do período do 0000 (01122026 a 31122026)"},
        {"1700 COD_DISP 06", Substitui("|1700|", "|1700|06|01|1||1|50|123|"), "|1700|",
         "COD_DISP \"06\" fora da tabela do leiaute (00 a 05)"},
        {"1700 de formulário de segurança", Substitui("|1700|", "|1700|00|01|1||1|50|123|"), "", ""},
        // NUM_DOC_INI and NUM_DOC_FIN have the guide's twelve digits ("N 012").
        {"1700 e 1710 de doze dígitos",
         [](QStringList& l) {
             Substitui("|1700|", "|1700|04|01|1||100000000001|999999999999|123|")(l);
             Substitui("|1710|", "|1710|100000000010|999999999999|")(l);
         },
         "", ""},
        // The guide asks no number above zero here (its "maior que 0" is the documents' NUM_DOC's).
        {"1700 e 1710 de número zero",
         [](QStringList& l) {
             Substitui("|1700|", "|1700|04|01|1||0|50|123|")(l);
             Substitui("|1710|", "|1710|0|0|")(l);
         },
         "", ""},
        {"1700 de treze dígitos", Substitui("|1700|", "|1700|04|01|1||1|1000000000000|123|"), "|1700|",
         "NUM_DOC_FIN \"1000000000000\" com mais de 12 dígitos"},
        {"1710 de treze dígitos", Substitui("|1710|", "|1710|1000000000000|1000000000000|"), "|1710|",
         "NUM_DOC_INI \"1000000000000\" com mais de 12 dígitos"},
        {"1700 de faixa invertida", Substitui("|1700|", "|1700|04|01|1||50|1|123|"), "|1700|",
         "NUM_DOC_INI 50 maior que NUM_DOC_FIN 1"},
        {"1710 de faixa invertida", Substitui("|1710|", "|1710|12|10|"), "|1710|", "NUM_DOC_INI 12 maior que NUM_DOC_FIN 10"},
        {"1710 fora da faixa do 1700", Substitui("|1710|", "|1710|49|51|"), "|1710|",
         "a faixa cancelada de 49 a 51 sai da faixa do 1700 da linha"},
        {"1710 nas pontas da faixa", Substitui("|1710|", "|1710|1|50|"), "", ""},
        {"1100 IND_DOC 3", Substitui("|1100|", "|1100|3|DE123|10122026|0|123456789012|10122026|CHC1|10122026|15122026|01|013|"),
         "|1100|", "IND_DOC \"3\" fora da tabela do leiaute"},
        {"1100 de declaração única", Substitui("|1100|", "|1100|2|DE123|10122026|0|123456789012|10122026|CHC1|10122026|15122026|01|013|"),
         "", ""},
        {"1105 e 1110 da NF-e pela chave",
         InsereDepois("|1100|", {"|1105|55|1|456|" + kChaveE113 + "|10122026|X1|",
                                 "|1110|F2|01|1|789|10122026||MEMO1|1,000|UN|"}),
         "", ""},
        // COD_MOD by the guide's "Valores Válidos": 01 and 55 in 1105; 01, 1B, 04 and 55 in 1110.
        {"1105 de nota modelo 01 e 1110 de nota avulsa e de produtor",
         InsereDepois("|1100|", {"|1105|01|1|456||10122026|X1|", "|1110|F2|1B|1|789|10122026||MEMO1|1,000|UN|",
                                 "|1110|F2|04|1|790|10122026||MEMO1|1,000|UN|"}),
         "", ""},
        {"1105 emitida no último dia do período", InsereDepois("|1100|", {"|1105|01|1|456||31122026|X1|"}), "", ""},
        {"1105 emitida um dia depois do período", InsereDepois("|1100|", {"|1105|01|1|456||01012027|X1|"}), "|1105|",
         "DT_DOC 01012027 depois do DT_FIN do 0000 (31122026): o Guia Prático EFD ICMS/IPI (registro 1105, campo 06) "
         "pede a data até o fim do período"},
        {"1110 de quantidade zero",
         InsereDepois("|1100|", {"|1105|01|1|456||10122026|X1|", "|1110|F2|01|1|789|10122026||MEMO1|0,000|UN|"}),
         "|1110|", "QTD \"0,000\": o Guia Prático EFD ICMS/IPI (registro 1110, campo 09) pede um valor maior que 0"},
        {"1110 de um milésimo",
         InsereDepois("|1100|", {"|1105|01|1|456||10122026|X1|", "|1110|F2|01|1|789|10122026||MEMO1|0,001|UN|"}),
         "", ""},
        {"1105 de NF-e sem a chave", InsereDepois("|1100|", {"|1105|55|1|456||10122026|X1|"}), "|1105|",
         "NF-e sem a CHV_NFE: o Guia Prático EFD ICMS/IPI (registro 1105, campo 05) a pede quando COD_MOD é 55"},
        {"1110 de NF-e sem a chave",
         InsereDepois("|1100|", {"|1105|01|1|456||10122026|X1|", "|1110|F2|55|1|789|10122026||MEMO1|1,000|UN|"}),
         "|1110|",
         "NF-e sem a CHV_NFE: o Guia Prático EFD ICMS/IPI (registro 1110, campo 07) a pede quando COD_MOD é 55"},
        {"1110 de NF-e pela chave",
         InsereDepois("|1100|", {"|1105|01|1|456||10122026|X1|",
                                 "|1110|F2|55|001|456|10122026|" + kChaveE113 + "|MEMO1|1,000|UN|"}),
         "", ""},
        {"1105 de nota de produtor", InsereDepois("|1100|", {"|1105|04|1|456||10122026|X1|"}), "|1105|",
         "COD_MOD 04: o Guia Prático EFD ICMS/IPI (registro 1105, campo 02) só admite os modelos 01, 55"},
        {"1105 de nota avulsa", InsereDepois("|1100|", {"|1105|1B|1|456||10122026|X1|"}), "|1105|",
         "COD_MOD 1B: o Guia Prático EFD ICMS/IPI (registro 1105, campo 02) só admite os modelos 01, 55"},
        {"1110 de NFC-e",
         InsereDepois("|1100|", {"|1105|01|1|456||10122026|X1|", "|1110|F2|65|1|789|10122026||MEMO1|1,000|UN|"}),
         "|1110|",
         "COD_MOD 65: o Guia Prático EFD ICMS/IPI (registro 1110, campo 03) só admite os modelos 01, 1B, 04, 55"},
        {"1110 de nota de venda a consumidor",
         InsereDepois("|1100|", {"|1105|01|1|456||10122026|X1|", "|1110|F2|02|1|789|10122026||MEMO1|1,000|UN|"}),
         "|1110|",
         "COD_MOD 02: o Guia Prático EFD ICMS/IPI (registro 1110, campo 03) só admite os modelos 01, 1B, 04, 55"},
        {"1105 de modelo 56", InsereDepois("|1100|", {"|1105|56|1|456||10122026|X1|"}), "|1105|",
         "COD_MOD \"56\" não é um modelo da tabela 4.1.1 dos documentos fiscais (Guia Prático EFD ICMS/IPI, registro "
         "1105, campo 02)"},
        {"1105 com a chave de outro número", InsereDepois("|1100|", {"|1105|55|1|457|" + kChaveE113 + "|10122026|X1|"}),
         "|1105|", "CHV_NFE \"" + kChaveE113 + "\" de número 000000456, não o NUM_DOC da linha (457)"},
        {"1105 de NFC-e com a chave da NF-e", InsereDepois("|1100|", {"|1105|65|1|456|" + kChaveE113 + "|10122026|X1|"}),
         "|1105|", "não é uma chave do modelo 65"},
        {"1105 de número zero", InsereDepois("|1100|", {"|1105|01|1|0||10122026|X1|"}), "|1105|",
         "NUM_DOC \"0\": o Guia Prático EFD ICMS/IPI (registro 1105) pede um valor maior que 0"},
        {"1110 de modelo 3",
         InsereDepois("|1100|", {"|1105|01|1|456||10122026|X1|", "|1110|F2|3|1|789|10122026||MEMO1|1,000|UN|"}),
         "|1110|", "COD_MOD \"3\" não é um modelo da tabela 4.1.1 dos documentos fiscais (Guia Prático EFD ICMS/IPI, "
                   "registro 1110, campo 03)"},
        {"1100 NAT_EXP 2", Substitui("|1100|", "|1100|0|DE123|10122026|2|123456789012|10122026|CHC1|10122026|15122026|01|013|"),
         "|1100|", "NAT_EXP \"2\" fora da tabela do leiaute (0 exportação direta, 1 exportação indireta)"},
        {"1250 um centavo acima dos 1255", Substitui("|1250|", "|1250|10,00|5,01|0,50|2,00|0,20|"), "|1250|",
         "VL_ICMS_ST_REST 5,01 (campo 03) não é a soma dos VL_ICMS_ST_REST dos seus 2 1255 (5,00)"},
        {"1250 sem um 1255", Remove("|1255|002|"), "|1250|",
         "VL_CREDITO_ICMS_OP 10,00 (campo 02) não é a soma dos VL_CREDITO_ICMS_OP dos seus 1 1255 (6,00)"},
        {"1900 IND_APUR_ICMS 2", Substitui("|1900|", "|1900|2|OUTRA APURACAO|"), "|1900|",
         "IND_APUR_ICMS \"2\" fora da tabela do leiaute (3 a 8, as apurações 1 a 6)"},
        {"1900 IND_APUR_ICMS 9", Substitui("|1900|", "|1900|9|OUTRA APURACAO|"), "|1900|",
         "IND_APUR_ICMS \"9\" fora da tabela do leiaute"},
        // The sixth ledger reads its documents' adjustments of fourth character 8.
        {"1900 da sexta apuração",
         [](QStringList& l) {
             Substitui("|1900|", "|1900|8|OUTRA APURACAO|")(l);
             for (const char* c : {"|C197|SP23", "|C197|SP53", "|C197|SP63"})
                 Troca(QString(c) + "000001|", QString(c).replace("3", "8") + "000001|")(l);
         },
         "", ""},
        {"1910 de novembro", Substitui("|1910|", "|1910|01112026|30112026|"), "|1910|",
         "DT_INI 01112026 fora do período do 0000 (01122026 a 31122026)"},
        {"1910 de fim antes do início", Substitui("|1910|", "|1910|31122026|01122026|"), "|1910|",
         "DT_INI 31122026 depois de DT_FIN 01122026"},
        {"1920 03 sem o 1921", Remove("|1921|SP000001|"), "|1920|",
         "VL_TOT_AJ_DEBITOS_OA 1,00 (campo 03) não é a soma dos VL_AJ_APUR dos seus 1921 de código com o quarto "
         "caractere 0 (0,00)"},
        {"1920 04 sem o 1921", Remove("|1921|SP010001|"), "|1920|", "VL_ESTORNOS_CRED_OA 0,50 (campo 04) não é"},
        {"1920 06 sem o 1921", Remove("|1921|SP020001|"), "|1920|", "VL_TOT_AJ_CREDITOS_OA 2,00 (campo 06) não é"},
        {"1920 07 sem o 1921", Remove("|1921|SP030001|"), "|1920|", "VL_ESTORNOS_DEB_OA 0,50 (campo 07) não é"},
        {"1920 09 um centavo acima",
         Substitui("|1920|", "|1920|10,00|1,00|0,50|4,00|2,00|0,50|1,00|4,01|1,00|3,00|0|0,20|"), "|1920|",
         "VL_SLD_APURADO_OA 4,01 (campo 09) não é os débitos (02 a 04) menos os créditos (05 a 08), zero quando "
         "negativo (4,00)"},
        {"1920 11 um centavo abaixo",
         Substitui("|1920|", "|1920|10,00|1,00|0,50|4,00|2,00|0,50|1,00|4,00|1,00|2,99|0|0,20|"), "|1920|",
         "VL_ICMS_RECOLHER_OA 2,99 (campo 11) não é VL_SLD_APURADO_OA menos VL_TOT_DED"},
        {"1920 12 credor num devedor",
         Substitui("|1920|", "|1920|10,00|1,00|0,50|4,00|2,00|0,50|1,00|4,00|1,00|3,00|0,01|0,20|"), "|1920|",
         "VL_SLD_CREDOR_TRANSP_OA 0,01 (campo 12) não é"},
        {"1926 um centavo abaixo", Substitui("|1926|", "|1926|000|3,19|10012027|0462|||||122026|"), "|1920|",
         "VL_ICMS_RECOLHER_OA 3,00 mais DEB_ESP_OA 0,20 (3,20) não é a soma dos VL_OR dos seus 1 1926 (3,19)"},
        {"1926 COD_OR 999", Substitui("|1926|", "|1926|999|3,20|10012027|0462|||||122026|"), "|1926|",
         "COD_OR \"999\" fora da tabela do leiaute"},
        {"1921 de quarto caractere 6", Substitui("|1921|SP050001|", "|1921|SP060001||0,20|"), "|1921|SP060001|",
         "COD_AJ_APUR \"SP060001\" não tem os 8 caracteres da tabela 5.1.1 com o quarto de 0 a 5"},
        // The adjustments' processes and documents, as E112's and E113's.
        {"1922 e 1923 da NF-e pela chave",
         InsereDepois("|1921|SP000001|", {"|1922||P1|0|PROCESSO||", "|1923|F2|55|1||456|10122026||1,00|" + kChaveE113 + "|"}),
         "", ""},
        {"1922 IND_PROC 3", InsereDepois("|1921|SP000001|", {"|1922||P1|3|PROCESSO||"}), "|1922|",
         "IND_PROC \"3\" fora da tabela do leiaute (0, 1, 2, 9)"},
        {"1923 de modelo 56", InsereDepois("|1921|SP000001|", {"|1923|F2|56|1||456|10122026||1,00||"}), "|1923|",
         "COD_MOD \"56\" não é um modelo da tabela 4.1.1 dos documentos fiscais"},
        {"1923 de NF-e com a chave de outro número",
         InsereDepois("|1921|SP000001|", {"|1923|F2|55|1||457|10122026||1,00|" + kChaveE113 + "|"}), "|1923|",
         "CHV_DOCe \"" + kChaveE113 + "\" de série 001 e número 000000456, não os da linha (SER 1, NUM_DOC 457)"},
        {"1923 de NFC-e com participante", InsereDepois("|1921|SP000001|", {"|1923|F2|65|1||456|10122026||1,00||"}),
         "|1923|",
         "COD_PART \"F2\" num documento de modelo 65: o guia o pede vazio (Guia Prático EFD ICMS/IPI, registro 1923)"},
        {"1923 de NFC-e sem participante", InsereDepois("|1921|SP000001|", {"|1923||65|1||456|10122026||1,00||"}), "",
         ""},
        {"1923 de nota sem participante", InsereDepois("|1921|SP000001|", {"|1923||01|1||456|10122026||1,00||"}),
         "|1923|", "COD_PART vazio num documento de modelo 01: o guia o exige (Guia Prático EFD ICMS/IPI, registro 1923)"},
        {"1923 de número zero", InsereDepois("|1921|SP000001|", {"|1923|F2|01|1||0|10122026||1,00||"}), "|1923|",
         "NUM_DOC \"0\": o Guia Prático EFD ICMS/IPI (registro 1923) pede um valor maior que 0"},
        {"1921 de código da ST", Substitui("|1921|SP050001|", "|1921|SP150001||0,20|"), "|1921|SP150001|",
         "COD_AJ_APUR \"SP150001\" de terceiro caractere 1: o Guia Prático EFD ICMS/IPI (registro 1921, campo 02) pede "
         "o terceiro caractere 0"},
    };
    // The export's days, the register of export a declaration of export (IND_DOC 0) requires, the
    // bill of lading's kind and the country of destination.
    const QString r1100 = "|1100|0|DE123|10122026|0|123456789012|10122026|CHC1|10122026|15122026|01|013|";
    const auto campo1100 = [&](int campo, const QString& valor) {
        QStringList f = r1100.split('|');
        f[campo] = valor;
        return Substitui("|1100|", f.join('|'));
    };
    for (const auto& [campo, nome] : {std::pair{4, "DT_DE"}, std::pair{7, "DT_RE"}, std::pair{9, "DT_CHC"},
                                      std::pair{10, "DT_AVB"}}) {
        casos.push_back({QString("1100 %1 um dia depois do período").arg(nome), campo1100(campo, "01012027"), "|1100|",
                         QString("%1 01012027 depois do DT_FIN do 0000 (31122026): o Guia Prático EFD ICMS/IPI (registro "
                                 "1100, campo %2) pede a data até o fim do período")
                             .arg(nome)
                             .arg(campo, 2, 10, QChar('0'))});
        casos.push_back({QString("1100 %1 no último dia").arg(nome), campo1100(campo, "31122026"), "", ""});
    }
    // The guide bounds each day by the period's end only: a bill of lading before its declaration
    // passes.
    casos.push_back({"1100 conhecimento antes da declaração", campo1100(9, "01122026"), "", ""});
    for (const auto& [campo, nome] : {std::pair{6, "NRO_RE"}, std::pair{7, "DT_RE"}}) {
        casos.push_back({QString("1100 declaração de exportação sem %1").arg(nome), campo1100(campo, ""), "|1100|",
                         QString("%1 vazio numa declaração de exportação (IND_DOC 0): o Guia Prático EFD ICMS/IPI "
                                 "(registro 1100, campo %2) pede o campo preenchido quando IND_DOC for 0")
                             .arg(nome)
                             .arg(campo, 2, 10, QChar('0'))});
        for (const char* ind : {"1", "2"})
            casos.push_back({QString("1100 IND_DOC %1 sem %2").arg(ind, nome),
                             [=](QStringList& l) {
                                 QStringList f = r1100.split('|');
                                 f[2] = ind;
                                 f[campo] = "";
                                 Substitui("|1100|", f.join('|'))(l);
                             },
                             "", ""});
    }
    casos.push_back({"1100 NRO_RE de 13 dígitos", campo1100(6, "1234567890123"), "|1100|",
                     "NRO_RE \"1234567890123\" com mais de 12 dígitos"});
    for (const char* tipo : {"01", "02", "03", "04", "06", "07", "08", "09", "10", "11", "12", "13", "14", "16", "17",
                             "18", "19", "20", "91", "92", "93", "99"})
        casos.push_back({QString("1100 TP_CHC %1").arg(tipo), campo1100(11, tipo), "", ""});
    for (const char* tipo : {"00", "05", "15", "21", "90", "94", "98", "1"})
        casos.push_back({QString("1100 TP_CHC %1").arg(tipo), campo1100(11, tipo), "|1100|",
                         QString("TP_CHC \"%1\" fora da tabela do leiaute (01, 02, 03, 04, 06").arg(tipo)});
    // SISCOMEX's code is the second to fourth digits of the Central Bank's five: the table's first
    // (Afghanistan, 0132) and last (8907) and Brazil's pass; a code of no country, the Central
    // Bank's four digits and two digits do not.
    for (const char* pais : {"013", "890", "105"})
        casos.push_back({QString("1100 PAIS %1").arg(pais), campo1100(12, pais), "", ""});
    for (const char* pais : {"012", "014", "891", "000", "0132", "13"})
        casos.push_back({QString("1100 PAIS %1").arg(pais), campo1100(12, pais), "|1100|",
                         QString("PAIS \"%1\" não está na tabela de países do SISCOMEX").arg(pais)});
    // The mill's days: the day within the period; the alcohols' transformation and the sugar's
    // molasses each only on its product; the residue's kind, its sum and the kinds it leaves at
    // zero, one cent either way.
    const auto dia1391 = [&](const QString& linha, int campo, const QString& valor) {
        QStringList f = linha.split('|');
        f[campo] = valor;
        return Substitui(linha, f.join('|'));
    };
    casos.push_back({"1391 um dia depois do período", dia1391(kAlcool, 2, "01012027"), "|1391|01012027|",
                     "DT_REGISTRO 01012027 depois do DT_FIN do 0000 (31122026): o Guia Prático EFD ICMS/IPI (registro "
                     "1391, campo 02) pede a data até o fim do período"});
    casos.push_back({"1391 no último dia", dia1391(kAlcool, 2, "31122026"), "", ""});
    casos.push_back({"1391 do açúcar com álcool transformado", dia1391(kAcucar, 6, "0,01"), "|1391|15122026|100,00|2000,00|",
                     "ENT_ANID_HID \"0,01\" num produto de COD_PROD 03: o Guia Prático EFD ICMS/IPI (registro 1391, "
                     "campo 06) só o admite preenchido nos álcoois (COD_PROD 01 ou 02)"});
    casos.push_back({"1391 do açúcar com álcool transformado zero", dia1391(kAcucar, 6, "0"), "|1391|15122026|100,00|2000,00|",
                     "ENT_ANID_HID \"0\" num produto de COD_PROD 03"});
    casos.push_back({"1391 do álcool anidro", [&](QStringList& l) { Substitui("|1390|01|", "|1390|02|")(l); }, "", ""});
    for (const auto& [campo, nome] : {std::pair{13, "ESTQ_INI_MEL"}, std::pair{14, "PROD_DIA_MEL"},
                                      std::pair{15, "UTIL_MEL"}})
        casos.push_back({QString("1391 do álcool com %1").arg(nome), dia1391(kAlcool, campo, "0,01"),
                         "|1391|15122026|100,00|1000,00|",
                         QString("%1 \"0,01\" num produto de COD_PROD 01: o Guia Prático EFD ICMS/IPI (registro 1391, "
                                 "campo %2) só o admite preenchido no açúcar (COD_PROD 03)")
                             .arg(nome)
                             .arg(campo)});
    for (const char* tipo : {"00", "05"})
        casos.push_back({QString("1391 TP_RESIDUO %1").arg(tipo), dia1391(kAcucar, 19, tipo),
                         "|1391|15122026|100,00|2000,00|",
                         QString("TP_RESIDUO \"%1\" fora da tabela do leiaute (01 bagaço de cana, 02 DDG, 03 WDG, 04 DDG "
                                 "e WDG)")
                             .arg(tipo)});
    // Each kind with the residue it admits, the others at zero.
    const struct {
        const char* tipo;
        const char* residuos;  // QTD_RESIDUO, DDG, WDG, CANA
    } tipos[] = {{"01", "9,00|0|0|9,00"}, {"02", "9,00|9,00|0|0"}, {"03", "9,00|0|9,00|0"}, {"04", "9,00|4,50|4,50|0"}};
    for (const auto& t : tipos)
        casos.push_back({QString("1391 TP_RESIDUO %1 com o seu resíduo").arg(t.tipo),
                         Substitui(kAcucar, QString(kAcucar).replace("|04|12,00|7,00|5,00|0|",
                                                                     QString("|%1|%2|").arg(t.tipo, t.residuos))),
                         "", ""});
    for (const char* soma : {"12,01", "11,99"})
        casos.push_back({QString("1391 QTD_RESIDUO %1").arg(soma), dia1391(kAcucar, 20, soma),
                         "|1391|15122026|100,00|2000,00|",
                         QString("QTD_RESIDUO %1 (campo 20) não é a soma de QTD_RESIDUO_DDG, QTD_RESIDUO_WDG e "
                                 "QTD_RESIDUO_CANA (12,00)")
                             .arg(soma)});
    // A kind of residue with another kind's quantity: the smallest above zero refused.
    const struct {
        const char* tipo;
        int campo;
        const char* nome;
        const char* residuos;
        const char* admite;
    } fora[] = {{"01", 21, "QTD_RESIDUO_DDG", "0,01|0,01|0|0", "01, 03"},
                {"03", 21, "QTD_RESIDUO_DDG", "0,01|0,01|0|0", "01, 03"},
                {"01", 22, "QTD_RESIDUO_WDG", "0,01|0|0,01|0", "01, 02"},
                {"02", 22, "QTD_RESIDUO_WDG", "0,01|0|0,01|0", "01, 02"},
                {"02", 23, "QTD_RESIDUO_CANA", "0,01|0|0|0,01", "02, 03, 04"},
                {"03", 23, "QTD_RESIDUO_CANA", "0,01|0|0|0,01", "02, 03, 04"},
                {"04", 23, "QTD_RESIDUO_CANA", "0,01|0|0|0,01", "02, 03, 04"}};
    for (const auto& f : fora)
        casos.push_back({QString("1391 TP_RESIDUO %1 com %2").arg(f.tipo, f.nome),
                         Substitui(kAcucar, QString(kAcucar).replace("|04|12,00|7,00|5,00|0|",
                                                                     QString("|%1|%2|").arg(f.tipo, f.residuos))),
                         "|1391|15122026|100,00|2000,00|",
                         QString("%1 0,01 (campo %2) acima de zero com TP_RESIDUO %3: o Guia Prático EFD ICMS/IPI "
                                 "(registro 1391, campo %2) não o admite maior que zero com TP_RESIDUO %4")
                             .arg(f.nome)
                             .arg(f.campo)
                             .arg(f.tipo, f.admite)});
    // The day's layout: the older layouts' 16 fields (up to OBS) and 19 (up to QTD_RESIDUO) pass,
    // a count of none of them does not; each quantity an amount without sign, the day a date, the
    // final stock required.
    const auto primeiros = [&](int campos) {
        const QStringList f = kAlcool.split('|');
        return Substitui(kAlcool, QStringList(f.mid(0, campos + 2)).join('|') + '|');
    };
    casos.push_back({"1391 de 16 campos", primeiros(16), "", ""});
    casos.push_back({"1391 de 19 campos", primeiros(19), "", ""});
    casos.push_back({"1391 de 21 campos", primeiros(21), "|1391|15122026|100,00|1000,00|", "21 campos, o leiaute tem 22"});
    casos.push_back({"1391 de estoque negativo", dia1391(kAlcool, 4, "-1,00"), "|1391|15122026|100,00|-1,00|", "-1,00"});
    casos.push_back({"1391 sem estoque final", dia1391(kAlcool, 12, ""), "|1391|15122026|100,00|1000,00|",
                     "campo 12 obrigatório vazio"});
    casos.push_back({"1391 de dia que não existe", dia1391(kAlcool, 2, "32122026"), "|1391|32122026|", "32122026"});
    // One product once in the file, one day of an input once under its product.
    casos.push_back({"1391 do dia seguinte", InsereDepois(kAlcool, {QString(kAlcool).replace("|15122026|", "|16122026|")}),
                     "", ""});
    // The other ledger (1920) against its documents' adjustments: 02 the exits' debits, 05 the
    // entries' credits, 10 the deductions with the 1921 of fourth character 4, 13 the special
    // debits with the 1921 of fourth character 5; one cent either way, an adjustment of another
    // ledger (fourth character 4) or of the ledger's period's end passing.
    const QString r1920 = "|1920|10,00|1,00|0,50|4,00|2,00|0,50|1,00|4,00|1,00|3,00|0|0,20|";
    const auto campo1920 = [&](int campo, const QString& valor) {
        QStringList f = r1920.split('|');
        f[campo] = valor;
        return Substitui("|1920|", f.join('|'));
    };
    casos.push_back({"1920 02 um centavo acima", campo1920(2, "10,01"), "|1920|",
                     "VL_TOT_TRANSF_DEBITOS_OA 10,01 (campo 02) não é a soma dos VL_ICMS dos C197 e D197 dos documentos de "
                     "saída do período do 1910 de código de terceiro caractere 2 e de quarto caractere 3 (o IND_APUR_ICMS "
                     "do 1900), fora os extemporâneos (10,00)"});
    casos.push_back({"1920 02 sem o C197", Remove("|C197|SP23000001|"), "|1920|",
                     "VL_TOT_TRANSF_DEBITOS_OA 10,00 (campo 02) não é a soma dos VL_ICMS dos C197 e D197 dos documentos de "
                     "saída do período do 1910 de código de terceiro caractere 2 e de quarto caractere 3 (o IND_APUR_ICMS "
                     "do 1900), fora os extemporâneos (0,00)"});
    casos.push_back({"1920 02 de outra apuração", Troca("|C197|SP23000001|", "|C197|SP24000001|"), "|1920|",
                     "VL_TOT_TRANSF_DEBITOS_OA 10,00 (campo 02) não é"});
    casos.push_back({"1920 05 um centavo abaixo", campo1920(5, "3,99"), "|1920|",
                     "VL_TOT_TRANSF_CREDITOS_OA 3,99 (campo 05) não é a soma dos VL_ICMS dos C197 e D197 dos documentos de "
                     "entrada do período do 1910 de código de terceiro caractere 5 e de quarto caractere 3 (o "
                     "IND_APUR_ICMS do 1900), os extemporâneos no primeiro período (4,00)"});
    casos.push_back({"1920 05 do período que acaba antes da entrada", Substitui("|1910|", "|1910|01122026|05122026|"),
                     "|1920|", "VL_TOT_TRANSF_CREDITOS_OA 4,00 (campo 05) não é"});
    // A period that ends on the entry's day takes it, and leaves the exit's debit and deduction
    // (of the 10th) out.
    casos.push_back({"1920 05 do período que acaba no dia da entrada", [&](QStringList& l) {
                         Substitui("|1910|", "|1910|01122026|06122026|")(l);
                         Substitui("|1920|", "|1920|0|1,00|0,50|4,00|2,00|0,50|1,00|0|0|0|6,00|0,20|")(l);
                         Substitui("|1926|", "|1926|000|0,20|10012027|0462|||||122026|")(l);
                     },
                     "", ""});
    casos.push_back({"1920 10 um centavo acima", campo1920(10, "1,01"), "|1920|",
                     "VL_TOT_DED 1,01 (campo 10) não é a soma dos VL_ICMS dos C197 e D197 do período do 1910 de código de "
                     "terceiro caractere 6 e de quarto caractere 3 (o IND_APUR_ICMS do 1900) e dos VL_AJ_APUR dos seus "
                     "1921 de quarto caractere 4 (1,00)"});
    casos.push_back({"1920 10 com o 1921 de dedução", InsereDepois("|1921|SP050001|", {"|1921|SP040001||0,01|"}), "|1920|",
                     "VL_TOT_DED 1,00 (campo 10) não é a soma dos VL_ICMS dos C197 e D197 do período do 1910 de código de "
                     "terceiro caractere 6 e de quarto caractere 3 (o IND_APUR_ICMS do 1900) e dos VL_AJ_APUR dos seus "
                     "1921 de quarto caractere 4 (1,01)"});
    // The guide's text of 10 names every ledger's fourth character (3 to 8): a deduction of
    // another ledger is read either way.
    casos.push_back({"1920 10 com a dedução de outra apuração", Troca("|C197|SP63000001|", "|C197|SP64000001|"), "", ""});
    casos.push_back({"1920 13 um centavo abaixo", campo1920(13, "0,19"), "|1920|",
                     "DEB_ESP_OA 0,19 (campo 13) não é a soma dos VL_ICMS dos C197 e D197 do período do 1910 de código de "
                     "terceiro caractere 7 e de quarto caractere 3 (o IND_APUR_ICMS do 1900) e dos VL_AJ_APUR dos seus "
                     "1921 de quarto caractere 5 (0,20)"});
    casos.push_back({"1920 13 com o débito especial do documento", InsereDepois("|C197|SP63000001|", {"|C197|SP73000001|||0|0|0,05|0|"}),
                     "|1920|", "DEB_ESP_OA 0,20 (campo 13) não é a soma dos VL_ICMS dos C197 e D197 do período do 1910 de "
                               "código de terceiro caractere 7 e de quarto caractere 3 (o IND_APUR_ICMS do 1900) e dos "
                               "VL_AJ_APUR dos seus 1921 de quarto caractere 5 (0,25)"});
    ConferePlantios(mes, casos);
    // The layout's rules of keys and declared codes: the second register of a key is named (the
    // first passes), and an input no 0200 declares.
    QString semItem = kAlcool;
    semItem.replace("|X1|", "|CANA9|");
    const struct {
        const char* regra;
        std::function<void(QStringList&)> planta;
        QString linha, falta;
    } doLeiaute[] = {
        {"1390 do mesmo produto duas vezes", InsereDepois(kAcucar, {"|1390|01|"}), "|1390|01|",
         "COD_PROD \"01\" repetido(s) no arquivo"},
        {"1391 do mesmo dia e insumo duas vezes", InsereDepois(kAlcool, {kAlcool}), kAlcool,
         "DT_REGISTRO e COD_ITEM \"15122026|X1\" repetido(s) sob o mesmo 1390"},
        {"1391 de insumo sem 0200", Substitui(kAlcool, semItem), semItem,
         "COD_ITEM \"CANA9\" não declarado em nenhum registro 0200"},
        // One day per fuel, one line per tank under it.
        {"1300 repetido no mesmo dia", InsereDepois("|1320|", {"|1300|X1|15122026|0|0|0|0|0|0|0|0|"}),
         "|1300|X1|15122026|0|0|0|0|0|0|0|0|", "COD_ITEM e DT_FECH \"X1|15122026\" repetido(s) no arquivo"},
        {"1310 repetido sob o mesmo 1300", InsereDepois("|1320|", {"|1310|01|0|0|0|0|0|0|0|0|"}),
         "|1310|01|0|0|0|0|0|0|0|0|", "NUM_TANQUE \"01\" repetido(s) sob o mesmo 1300"},
    };
    for (const auto& c : doLeiaute) {
        SCOPED_TRACE(c.regra);
        QStringList l = mes();
        c.planta(l);
        const QStringList fechado = FechaLinhas(l);
        const QString linha =
            QString("linha %1, registro %2: ").arg(fechado.lastIndexOf(c.linha) + 1).arg(c.linha.mid(1, 4));
        const QStringList faltas = ConfereFechado(fechado);
        EXPECT_TRUE(std::any_of(faltas.cbegin(), faltas.cend(),
                                [&](const QString& f) { return f.startsWith(linha) && f.contains(c.falta); }))
            << linha.toStdString() << "\n" << faltas.join('\n').toStdString();
    }
}

// The block 1 rules read line by line (ApuracaoIpiEBloco1), on the few lines each needs.
QStringList RegrasDoBloco1(const QStringList& linhas)
{
    verificaefd::ApuracaoIpiEBloco1 regras;
    QStringList faltas;
    for (int i = 0; i < int(linhas.size()); ++i)
        faltas << regras.linha(linhas[i].toLatin1(), i + 1);
    return faltas + regras.termina();
}

// The mill's control (1390) only in the periods of apuração after July 2012: July's is refused,
// August's passes.
TEST(ConferenciaEcf, ControleDaUsinaSoDepoisDeJulhoDe2012)
{
    EXPECT_EQ(RegrasDoBloco1({"|0000|006|0|01072012|31072012|LOJA|", "|1390|01|"}),
              QStringList{"linha 2 1390: registro num período de 01072012: o Guia Prático EFD ICMS/IPI (registro 1390) "
                          "só o admite nos períodos de apuração posteriores a julho de 2012"});
    EXPECT_EQ(RegrasDoBloco1({"|0000|006|0|01082012|31082012|LOJA|", "|1390|01|"}), QStringList());
}

// The other ledger's transfers from a bill of transport's adjustment (D100, D197), its day the
// DT_A_P: an exit's within the ledger's period counts in 02; an extemporaneous one (COD_SIT 01)
// does not, and leaves 13 unsettled; an entry's counts in 05, in the first period only when
// extemporaneous.
TEST(ConferenciaEcf, OutraApuracaoPelosAjustesDosConhecimentos)
{
    const auto mes = [](const QString& d100, const QString& d197, const QString& v1920, const QString& recolher) {
        return QStringList{"|0000|020|0|01122026|31122026|LOJA|", d100, d197, "|1900|3|OUTRA|", "|1910|01122026|31122026|",
                           v1920, "|1926|000|" + recolher + "|10012027|0462|||||122026|"};
    };
    const QString saida = "|D100|1|0|F2|57|00|1||123||01122026|31122026|";
    const QString entrada = "|D100|0|1|F1|57|00|1||124||01122026|31122026|";
    const QString debito = "|D197|SP23000001|||0|0|7,00|0|";
    const QString credito = "|D197|SP53000001|||0|0|7,00|0|";
    const QString deve = "|1920|7,00|0|0|0|0|0|0|7,00|0|7,00|0|0,01|";
    EXPECT_EQ(RegrasDoBloco1(mes(saida, debito, deve, "7,01")), QStringList{
        "linha 6 1920: DEB_ESP_OA 0,01 (campo 13) não é a soma dos VL_ICMS dos C197 e D197 do período do 1910 de código "
        "de terceiro caractere 7 e de quarto caractere 3 (o IND_APUR_ICMS do 1900) e dos VL_AJ_APUR dos seus 1921 de "
        "quarto caractere 5 (0,00): o Guia Prático EFD ICMS/IPI (registro 1920, campo 13) o pede assim"});
    const QString certo = "|1920|7,00|0|0|0|0|0|0|7,00|0|7,00|0|0|";
    EXPECT_EQ(RegrasDoBloco1(mes(saida, debito, certo, "7,00")), QStringList());
    // The exit's day past the ledger's period.
    QStringList fora = mes(saida, debito, certo, "7,00");
    fora[4] = "|1910|01122026|30122026|";
    EXPECT_TRUE(RegrasDoBloco1(fora).join('\n').contains("VL_TOT_TRANSF_DEBITOS_OA 7,00 (campo 02) não é"));
    // Extemporaneous: out of 02, and 13 not read.
    const QString extemporaneo = QString(saida).replace("|57|00|", "|57|01|");
    const QStringList faltas = RegrasDoBloco1(mes(extemporaneo, debito, deve, "7,01"));
    EXPECT_TRUE(faltas.join('\n').contains("VL_TOT_TRANSF_DEBITOS_OA 7,00 (campo 02) não é")) << faltas.join('\n').toStdString();
    EXPECT_FALSE(faltas.join('\n').contains("DEB_ESP_OA")) << faltas.join('\n').toStdString();
    // The entry's credit in 05; extemporaneous, in the first period too.
    const QString credor = "|1920|0|0|0|7,00|0|0|0|0|0|0|7,00|0|";
    EXPECT_EQ(RegrasDoBloco1(mes(entrada, credito, credor, "0")), QStringList());
    EXPECT_TRUE(RegrasDoBloco1(mes(entrada, credito, "|1920|0|0|0|0|0|0|0|0|0|0|0|0|", "0"))
                    .join('\n')
                    .contains("VL_TOT_TRANSF_CREDITOS_OA 0,00 (campo 05) não é"));
    QStringList primeiro = mes(QString(entrada).replace("|57|00|", "|57|07|"), credito, credor, "0");
    primeiro[4] = "|1910|01122026|15122026|";
    EXPECT_EQ(RegrasDoBloco1(primeiro), QStringList());
}

void SpedEcfBanco::RecusaCadaPlantioPelaJanela(const std::vector<PlantioNaJanela>& casos, QStringList (*mesCorreto)())
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    inst.banco()->Execute("update produtos set origem = '0'");
    const QString saida = inst.dados() + "sped/12345678000195_122026_ecf.txt";
    frmgerasped w;
    w.Load();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falta.toStdString());
        QStringList mes = mesCorreto();
        c.planta(mes);
        const QStringList origem = FechaLinhas(mes);
        ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", origem));
        abre(w, "ecf_origem.txt");
        s.expectMsg(Q("O arquivo ") + saida + Q(" não foi gravado.\r\nO arquivo não passou na conferência do leiaute:"));
        w.Command2->click();
        s.verify();
        const QString linha = QString("linha %1 %2: ").arg(LinhaDe(origem, c.marca)).arg(c.marca.mid(1, 4));
        EXPECT_TRUE(s.messages().back().prompt.contains(linha + c.falta)) << s.messages().back().prompt.toStdString();
        for (const auto& m : s.messages())
            EXPECT_FALSE(m.prompt.contains(Q("Concluído!")));
        EXPECT_FALSE(QFile::exists(saida));
    }
    ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", FechaLinhas(mesCorreto())));
    abre(w, "ecf_origem.txt");
    s.expectMsg(Q("Concluído!"));
    w.Command2->click();
    s.verify();
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::IcmsIpiEcf, saida), QStringList());
}

// The IPI ledger, a substitute state's ST ledger, the adjustments' models and block 1 through the
// rework's window, as the clerk runs it: each fault planted in the industrial December is refused
// naming its line and no file is written; the correct month is written with "Concluído!".
TEST_F(SpedEcfBanco, ApuracaoDoIpiEBloco1RecusadosPelaJanela)
{
    const std::vector<PlantioNaJanela> casos = {
        {Substitui("|E520|", "|E520|2,00|5,01|0|1,00|1,50|0|2,51|"), "|E520|",
         Q("VL_DEB_IPI 5,01 (campo 03) não é a soma dos VL_IPI dos E510 do período de CFOP iniciado por 5, 6 ou 7")},
        {Substitui("|E531|", "|E531|F2|65|1||456|10122026||1,50||"), "|E531|",
         Q("COD_MOD 65: o Guia Prático EFD ICMS/IPI (registro E531, campo 03) só admite os modelos 01, 55")},
        {InsereDepois(kComplemento, {"|0015|ES|082560013|"}), "|0015|", Q("UF_ST ES sem nenhum E200 de ES")},
        {[](QStringList& l) {
             Substitui("|1010|", "|1010|N|S|N|N|N|N|S|N|N|N|N|N|N|")(l);
             InsereDepois("|1010|", {"|1200|SP000001|10,00|5,00|0|3,00|12,01|", "|1210|001|DOC1|3,00||"})(l);
         },
         "|1200|", Q("SLD_CRED_FIM 12,01 (campo 07) não é SLD_CRED mais CRED_APR mais CRED_RECEB menos CRED_UTIL")},
        // An export to the Central Bank's code of a country, not SISCOMEX's.
        {[](QStringList& l) {
             Substitui("|1010|", "|1010|S|N|N|N|N|N|S|N|N|N|N|N|N|")(l);
             InsereDepois("|1010|", {"|1100|0|DE123|10122026|0|123456789012|10122026|CHC1|10122026|15122026|01|0132|"})(l);
         },
         "|1100|", Q("PAIS \"0132\" não está na tabela de países do SISCOMEX")},
        // A sugar mill's day whose residue is not its three kinds' sum.
        {[](QStringList& l) {
             Substitui("|1010|", "|1010|N|N|N|S|N|N|S|N|N|N|N|N|N|")(l);
             InsereDepois("|1010|", {"|1390|03|", "|1391|15122026|100,00|2000,00|800,00||0|0|0||700,00|2100,00|50,00|"
                                                  "20,00|10,00|5,00||X1|04|12,01|7,00|5,00|0|"})(l);
         },
         "|1391|", Q("QTD_RESIDUO 12,01 (campo 20) não é a soma de QTD_RESIDUO_DDG, QTD_RESIDUO_WDG e QTD_RESIDUO_CANA")},
        // Another ledger's debits with no document's adjustment to give them.
        {InsereDepois("|1600|", {"|1900|3|OUTRA APURACAO|", "|1910|01122026|31122026|",
                                 "|1920|0,01|0|0|0|0|0|0|0,01|0|0,01|0|0|", "|1926|000|0,01|10012027|0462|||||122026|"}),
         "|1920|", Q("VL_TOT_TRANSF_DEBITOS_OA 0,01 (campo 02) não é a soma dos VL_ICMS dos C197 e D197")},
    };
    RecusaCadaPlantioPelaJanela(casos, MesIndustrial);
}

// The inventory of a change of taxation (MOT_INV 02): each item followed by its H020, the value
// the sum of every item's, however many H020 stand between them; a wrong value is refused naming
// the H005 whichever line closes the inventory, the next block's opening when block H has no H990
// (itself a fault of the block).
TEST(ConferenciaEcf, InventarioDeItensComH020)
{
    const QStringList inventario = {"|H005|31122026|150,00|02|", "|H010|X1|UN|10,000|10,000000|100,00|0|||1.1.04|0,00|",
                                    "|H020|060|100,00|18,00|", "|H010|X1|UN|5,000|10,000000|50,00|0|||1.1.04|0,00|",
                                    "|H020|060|50,00|9,00|"};
    const auto mes = [&](const QString& valor) {
        QStringList l = MesDezembro();
        const int i = int(l.indexOf("|H001|1|"));
        l[i] = "|H001|0|";
        for (int k = 0; k < inventario.size(); ++k)
            l.insert(i + 1 + k, k == 0 ? QString(inventario[k]).replace("|150,00|", "|" + valor + "|") : inventario[k]);
        return FechaLinhas(l);
    };
    const auto confere = [](const QStringList& fechado) {
        return ConfereFechado(fechado);
    };
    EXPECT_EQ(confere(mes("150,00")), QStringList());
    for (const char* valor : {"149,99", "150,01", "100,00"}) {
        SCOPED_TRACE(valor);
        QStringList fechado = mes(valor);
        const QString falta = QString("linha %1 H005: VL_INV %2 não é a soma dos VL_ITEM dos seus 2 registro(s) H010 (150,00)")
                                  .arg(LinhaDe(fechado, "|H005|"))
                                  .arg(valor);
        EXPECT_TRUE(confere(fechado).join('\n').contains(falta)) << confere(fechado).join('\n').toStdString();
        // Block H without its closing: the inventory is still checked, and the block refused.
        fechado.removeAt(fechado.indexOf(QRegularExpression("\\|H990\\|.*")));
        const QStringList faltas = confere(fechado);
        EXPECT_TRUE(faltas.join('\n').contains(falta)) << faltas.join('\n').toStdString();
        EXPECT_TRUE(faltas.join('\n').contains("o bloco não fecha com o seu registro H990")) << faltas.join('\n').toStdString();
    }
}

// Through the window: the printer program's December file, opened with "Abrir Arquivo" and
// reworked with "Gerar Registros", is written and "Concluído!" when every computed field is its
// sum; with E110's debits of 40,00 beside documents of 48,00, with a gross sale of 120,00 beside
// totalizers of 100,00, with the card operations said and no 1600, with an E200 of November,
// without the E116 of what the period owes, or with an E250 below what E210 owes, it is refused
// naming the line and the rule, no file written, no "Concluído!".
TEST_F(SpedEcfBanco, CamposCruzadosRecusadosPelaJanela)
{
    const std::vector<PlantioNaJanela> casos = {
        {Troca("|E110|48,00|", "|E110|40,00|"), "|E110|", Q("VL_TOT_DEBITOS 40,00 (campo 02) não é a soma")},
        {Troca("|1500,00|100,00|", "|1500,00|120,00|"), "|C405|",
         Q("VL_BRT 120,00 não é a soma dos VLR_ACUM_TOT dos seus totalizadores de venda C420 (100,00)")},
        {Remove("|1600|"), "|1010|", Q("IND_CART S sem nenhum registro 1600 no arquivo")},
        {Troca("|E200|RJ|01122026|31122026|", "|E200|RJ|01112026|30112026|"), "|E200|",
         Q("DT_INI 01112026 fora do período do 0000 (01122026 a 31122026)")},
        {[](QStringList& l) {
             Remove("|E116|000|")(l);
             Remove("|E116|090|")(l);
         },
         "|E110|", Q("VL_ICMS_RECOLHER 26,00 mais DEB_ESP 0,70 sem nenhum E116")},
        {Troca("|E250|001|7,00|", "|E250|001|6,99|"), "|E210|",
         Q("VL_ICMS_RECOL_ST 7,00 mais DEB_ESP_ST 0,00 (7,00) não é a soma dos VL_OR dos seus 1 E250 (6,99)")},
    };
    RecusaCadaPlantioPelaJanela(casos, MesDezembro);
}

// The inventory's registers by the guide, each fault planted alone in the correct December with
// its inventory: no item under an inventory of value 0; the owner's indicator (0, 1, 2) and the
// party it asks for; the item's unit its 0200's UNID_INV, the item declared; H020 only with
// MOT_INV 02 to 05, H030 only and always with 06, one of each under an item; the inventory at the
// period's end given by the second month after its day at the latest. Each is refused naming its
// line; the shapes the guide admits pass.
TEST(ConferenciaEcf, RegrasDoInventarioPlantadasUmaAUma)
{
    const QString a = "|H010|X1|UN|10,000|10,000000|100,00|0|||1.1.04|0,00|";
    const QString b = "|H010|X1|UN|5,000|10,000000|50,00|0|||1.1.04|0,00|";
    const QString h030 = "|H030|1,000000|10,000000|1,800000|0,000000|";
    const struct {
        const char* regra;
        QStringList inventario;  // block H's lines after H001
        QString marca;           // the start of the line named
        const char* falta;       // "" when the month passes
    } casos[] = {
        {"no fim do período", {"|H005|31122026|150,00|01|", a, b}, "", ""},
        {"de outubro em dezembro", {"|H005|31102026|150,00|01|", a, b}, "", ""},
        {"de setembro em dezembro", {"|H005|30092026|150,00|01|", a, b}, "|H005|",
         "DT_INV 30092026 de MOT_INV 01 num arquivo de 12/2026"},
        {"sem estoque", {"|H005|31122026|0|01|"}, "", ""},
        {"item num inventário de valor zero", {"|H005|31122026|0|01|", "|H010|X1|UN|0|0|0|0|||1.1.04|0|"}, "|H010|",
         "item de um inventário de VL_INV 0"},
        {"IND_PROP 3", {"|H005|31122026|100,00|01|", "|H010|X1|UN|10,000|10,000000|100,00|3|||1.1.04|0,00|"}, "|H010|",
         "IND_PROP \"3\" fora da tabela do leiaute (0, 1, 2)"},
        {"IND_PROP 1 sem participante", {"|H005|31122026|100,00|01|", "|H010|X1|UN|10,000|10,000000|100,00|1|||1.1.04|0,00|"},
         "|H010|", "IND_PROP 1 sem o participante (COD_PART)"},
        {"IND_PROP 2 do fornecedor", {"|H005|31122026|100,00|01|", "|H010|X1|UN|10,000|10,000000|100,00|2|F1||1.1.04|0,00|"},
         "", ""},
        {"outra unidade", {"|H005|31122026|100,00|01|", "|H010|X1|CX|10,000|10,000000|100,00|0|||1.1.04|0,00|"}, "|H010|",
         "UNID \"CX\" não é a UNID_INV \"UN\" do 0200 do item X1"},
        {"H020 no fim do período", {"|H005|31122026|150,00|01|", a, "|H020|060|10,00|1,80|", b}, "|H020|",
         "num inventário de MOT_INV 01"},
        {"H020 na mudança de tributação", {"|H005|31122026|150,00|02|", a, "|H020|060|10,00|1,80|", b}, "", ""},
        {"H020 por determinação do fisco",
         {"|H005|31122026|150,00|05|", a, "|H020|060|10,00|1,80|", b, "|H020|060|5,00|0,90|"}, "", ""},
        {"H030 na mudança de tributação", {"|H005|31122026|150,00|02|", a, h030, b}, "|H030|",
         "num inventário de MOT_INV 02"},
        {"ST com o H030 de cada item", {"|H005|31122026|150,00|06|", a, h030, b, h030}, "", ""},
        {"ST sem o H030 do último item", {"|H005|31122026|150,00|06|", a, h030, b}, "|H010|X1|UN|5,000|",
         "item sem o seu H030 num inventário de MOT_INV 06"},
        {"ST sem o H030 do primeiro item", {"|H005|31122026|150,00|06|", a, b, h030}, "|H010|X1|UN|10,000|",
         "item sem o seu H030 num inventário de MOT_INV 06"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        QStringList l = MesDezembro();
        const int i = int(l.indexOf("|H001|1|"));
        l[i] = "|H001|0|";
        for (int k = 0; k < c.inventario.size(); ++k)
            l.insert(i + 1 + k, c.inventario[k]);
        ConfereRegraPlantada(l, c.marca, Q(c.falta));
    }
    // The item declared in block 0; one H020 under its item.
    for (const auto& [inventario, falta] :
         {std::pair{QStringList{"|H005|31122026|100,00|01|", "|H010|ZZ|UN|10,000|10,000000|100,00|0|||1.1.04|0,00|"},
                    Q("registro H010: COD_ITEM \"ZZ\" não declarado em nenhum registro 0200")},
          std::pair{QStringList{"|H005|31122026|100,00|02|", a, "|H020|060|10,00|1,80|", "|H020|060|10,00|1,80|"},
                    Q("registro H020: um segundo registro H020 sob o mesmo H010")}}) {
        QStringList l = MesDezembro();
        const int i = int(l.indexOf("|H001|1|"));
        l[i] = "|H001|0|";
        for (int k = 0; k < inventario.size(); ++k)
            l.insert(i + 1 + k, inventario[k]);
        const QStringList faltas = conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(l));
        EXPECT_TRUE(faltas.join('\n').contains(falta)) << faltas.join('\n').toStdString();
    }
}

namespace {

// A block of the month opened with data (its x001 from IND_MOV 1 to 0) and the lines after it.
std::function<void(QStringList&)> AbreBloco(const QString& bloco, const QStringList& linhas)
{
    return [=](QStringList& l) {
        const int i = int(l.indexOf("|" + bloco + "001|1|"));
        ASSERT_GE(i, 0) << bloco.toStdString();
        l[i] = "|" + bloco + "001|0|";
        for (int k = 0; k < linhas.size(); ++k)
            l.insert(i + 1 + k, linhas[k]);
    };
}

// An invoice item (C170) of the guide's 37 fields after REG: the item X1, its CST_ICMS, CFOP and
// rate, the ICMS base and tax and the ST's.
QString ItemDaNota(const QString& cst, const QString& cfop, const QString& aliq, const QString& base,
                   const QString& icms, const QString& baseSt = "0", const QString& icmsSt = "0")
{
    QStringList c(37);
    c[0] = "1";
    c[1] = "X1";
    c[3] = "10,000";
    c[4] = "UN";
    c[5] = base;
    c[6] = "0";
    c[7] = "0";
    c[8] = cst;
    c[9] = cfop;
    c[11] = base;
    c[12] = aliq;
    c[13] = icms;
    c[14] = baseSt;
    c[15] = "0";
    c[16] = icmsSt;
    return "|C170|" + c.join('|') + "|";
}

}  // namespace

// The guide's rules that tie a register of the reworked file to the lines under it or to block 0,
// each planted alone in the correct December (which passes whole) and refused naming its line:
// - the reduction Z's totalizers (C420): the items (C425) of every Tnnnn, xxTnnnn, Fn, In and Nn,
//   none under OPNF, Can-T, Can-S and Can-O; in profile B VLR_ACUM_TOT the sum of their VL_ITEM,
//   one cent either way a fault (profile A is not held to it);
// - the day's analytic record (C490): base, rate and tax zero in the situations x30, x40, x41, x50
//   and x60, above zero in the others but x51 and x90, the tax the rate times the base to the cent
//   either way of its fraction;
// - an invoice's analytic record (C190) against its items (C170) of the same CST_ICMS, CFOP and
//   rate, the split uneven; VL_RED_BC of the situations x20 and x70;
// - the inventory's account (H010, profiles A and B, not C) and its complement (H020 under every
//   item with MOT_INV 03, 04 and 05; with 02 only the items whose taxation changed);
// - the stock's item (K200) of a TIPO_ITEM the guide admits, every code of the list.
TEST(ConferenciaEcf, RegrasDeItensDoGuiaPlantadasUmaAUma)
{
    ASSERT_EQ(conferencia::Confere(conferencia::Tipo::IcmsIpiEcf, FechaMes(MesDezembro())), QStringList());
    const QString a = "|H010|X1|UN|10,000|10,000000|100,00|0|||1.1.04|0,00|";
    const QString b = "|H010|X1|UN|5,000|10,000000|50,00|0|||1.1.04|0,00|";
    const QString h020a = "|H020|060|10,00|1,80|", h020b = "|H020|060|5,00|0,90|";
    const auto inventario = [&](const QString& motivo, const QStringList& itens) {
        return AbreBloco("H", QStringList{"|H005|31122026|150,00|" + motivo + "|"} + itens);
    };
    const auto estoque = [](const QString& tipo) {
        return [=](QStringList& l) {
            Troca("|UN|00|22030000|", "|UN|" + tipo + "|22030000|")(l);
            AbreBloco("K", {"|K010|2|", "|K100|01122026|31122026|", "|K200|31122026|X1|1,000|0||"})(l);
        };
    };
    const auto perfil = [](const QString& p) { return Troca("|||A|1|", "|||" + p + "|1|"); };
    const auto juntos = [](std::function<void(QStringList&)> x, std::function<void(QStringList&)> y) {
        return [=](QStringList& l) {
            x(l);
            y(l);
        };
    };
    // The entry of 100,00 at 18 % and the exit under ST of 100,00 at 12 % (ST base 50,00, 8,00).
    const QString entrada = "|C100|0|1|F1|01|00|1|123|", saida = "|C100|1|0|F2|01|00|1|456|";
    const auto itens = [](const QString& nota, const QStringList& linhas) { return InsereDepois(nota, linhas); };
    // A taxed item of the day's first coupon (12 %, its value each of valores), its totalizer and its
    // analytic record of base 5,00 and tax 0,60, the ledger owing it.
    const auto cupomTributado = [](const QStringList& valores) {
        return [=](QStringList& l) {
            QStringList linhas;
            for (const QString& v : valores)
                linhas << "|C470|X1|1|0|UN|" + v + "|000|5102|12,00|0|0|";
            InsereDepois("|C470|X1|", linhas)(l);
            InsereDepois("|C490|060|", {"|C490|000|5102|12,00|5,00|5,00|0,60||"})(l);
            InsereDepois("|C425|X1|10,000|UN|100,00|", {"|C420|01T1200|5,00|01||", "|C425|X1|0,500|UN|5,00|0,08|0,38|"})(l);
            Troca("|1500,00|100,00|", "|1500,00|105,00|")(l);
            Troca("|E110|48,00|2,00|3,00|1,00|18,00|1,00|2,00|0,50|5,00|27,50|1,50|26,00|0|0,70|",
                  "|E110|48,60|2,00|3,00|1,00|18,00|1,00|2,00|0,50|5,00|28,10|1,50|26,60|0|0,70|")(l);
            Troca("|E116|000|26,00|", "|E116|000|26,60|")(l);
        };
    };
    const struct {
        const char* regra;
        std::function<void(QStringList&)> planta;
        QString marca;  // the start of the line named
        QString falta;  // "" when the month passes
    } casos[] = {
        // C420 and its C425.
        {"perfil B com os itens do totalizador", perfil("B"), "", ""},
        {"perfil B com itens um centavo abaixo", juntos(perfil("B"), Troca("|UN|100,00|1,65|", "|UN|99,99|1,65|")),
         "|C420|", "VLR_ACUM_TOT 100,00 de F1 não é a soma dos VL_ITEM dos seus 1 C425 (99,99)"},
        {"perfil B com itens um centavo acima", juntos(perfil("B"), Troca("|UN|100,00|1,65|", "|UN|100,01|1,65|")),
         "|C420|", "VLR_ACUM_TOT 100,00 de F1 não é a soma dos VL_ITEM dos seus 1 C425 (100,01)"},
        {"perfil B com dois itens de soma desigual",
         juntos(perfil("B"), juntos(Troca("|UN|100,00|1,65|", "|UN|33,33|1,65|"), [](QStringList& l) {
             const int i = int(l.indexOf(QRegularExpression("\\|0200\\|X1\\|.*")));
             ASSERT_GE(i, 0);
             l.insert(i + 1, QString(l[i]).replace("|X1|", "|Y1|"));
             InsereDepois("|C425|", {"|C425|Y1|1,000|UN|66,67|0|0|"})(l);
         })),
         "", ""},
        {"perfil A com itens um centavo abaixo", Troca("|UN|100,00|1,65|", "|UN|99,99|1,65|"), "", ""},
        {"totalizador tributado sem itens", Remove("|C425|X1|7,200|"), "|C420|02T2500|",
         "COD_TOT_PAR 02T2500 sem nenhum C425: o Guia Prático EFD ICMS/IPI (registro C425) exige os itens"},
        {"totalizador F1 sem itens", Remove("|C425|"), "|C420|", "COD_TOT_PAR F1 sem nenhum C425"},
        {"totalizador I1 sem itens", juntos(Troca("|C420|F1|", "|C420|I1|"), Remove("|C425|")), "|C420|",
         "COD_TOT_PAR I1 sem nenhum C425"},
        {"totalizador N1 sem itens", juntos(Troca("|C420|F1|", "|C420|N1|"), Remove("|C425|")), "|C420|",
         "COD_TOT_PAR N1 sem nenhum C425"},
        {"totalizador T1800 sem itens", juntos(Troca("|C420|F1|", "|C420|T1800|"), Remove("|C425|")), "|C420|",
         "COD_TOT_PAR T1800 sem nenhum C425"},
        {"desconto sem itens",
         juntos(juntos(Troca("|C420|F1|", "|C420|DT|"), Remove("|C425|")), Troca("|1500,00|100,00|", "|1500,00|0,00|")), "",
         ""},
        {"item sob OPNF", juntos(Troca("|C420|F1|", "|C420|OPNF|"), Troca("|1500,00|100,00|", "|1500,00|0,00|")), "|C425|",
         "item do totalizador OPNF"},
        {"item sob Can-T", juntos(Troca("|C420|F1|", "|C420|Can-T|"), Troca("|1500,00|100,00|", "|1500,00|0,00|")),
         "|C425|", "item do totalizador Can-T"},
        {"item sob Can-S", juntos(Troca("|C420|F1|", "|C420|Can-S|"), Troca("|1500,00|100,00|", "|1500,00|0,00|")),
         "|C425|", "item do totalizador Can-S"},
        {"item sob desconto", juntos(Troca("|C420|F1|", "|C420|DS|"), Troca("|1500,00|100,00|", "|1500,00|0,00|")), "", ""},
        // C420's number and description, C425's quantity and value.
        {"NR_TOT de outro número que o do código", Troca("|C420|02T2500|72,00|02||", "|C420|02T2500|72,00|01||"),
         "|C420|02T2500|",
         "NR_TOT \"01\" num totalizador 02T2500: o Guia Prático EFD ICMS/IPI (registro C420, campo 04) pede nele o "
         "número 02 do código"},
        {"NR_TOT vazio num totalizador numerado", Troca("|C420|02T2500|72,00|02||", "|C420|02T2500|72,00|||"),
         "|C420|02T2500|", "NR_TOT \"\" num totalizador 02T2500"},
        {"NR_TOT 0", Troca("|C420|F1|100,00|||", "|C420|F1|100,00|0||"), "|C420|F1|",
         "NR_TOT \"0\": o Guia Prático EFD ICMS/IPI (registro C420, campo 04) o pede maior que 0"},
        {"NR_TOT 1 com a sua descrição", Troca("|C420|F1|100,00|||", "|C420|F1|100,00|1|ST|"), "", ""},
        {"NR_TOT 99 num totalizador 99S", juntos(InsereDepois("|C425|X1|7,200|", {"|C420|99S0500|5,00|99||"}),
                                                 juntos(InsereDepois("|C490|000|5102|25,00|", {"|C490|090|5102|5,00|5,00|0|0||"}),
                                                        Troca("|1300,00|172,00|", "|1300,00|177,00|"))),
         "", ""},
        {"dois F1 de números diferentes",
         juntos(Troca("|C420|F1|100,00|||", "|C420|F1|60,00|1||"),
                InsereDepois("|C425|X1|10,000|UN|100,00|", {"|C420|F1|40,00|2||", "|C425|X1|4,000|UN|40,00|0,66|3,04|"})),
         "", ""},
        {"descrição sem o número", Troca("|C420|F1|100,00|||", "|C420|F1|100,00||ST|"), "|C420|F1|",
         "DESCR_NR_TOT sem NR_TOT: o Guia Prático EFD ICMS/IPI (registro C420, campo 05) só o admite com o número"},
        {"C425 de quantidade zero", Troca("|C425|X1|10,000|UN|100,00|", "|C425|X1|0,000|UN|100,00|"), "|C425|",
         "QTD \"0,000\": o Guia Prático EFD ICMS/IPI (registro C425, campo 03) o pede maior que 0"},
        {"C425 de valor zero",
         juntos(Troca("|C425|X1|10,000|UN|100,00|", "|C425|X1|10,000|UN|0|"), Troca("|C420|F1|100,00|", "|C420|F1|0|")),
         "|C425|", "VL_ITEM \"0\": o Guia Prático EFD ICMS/IPI (registro C425, campo 05) o pede maior que 0"},
        {"C425 da menor quantidade e do menor valor",
         juntos(juntos(Troca("|C425|X1|10,000|UN|100,00|", "|C425|X1|0,001|UN|0,01|"), Troca("|C420|F1|100,00|", "|C420|F1|0,01|")),
                Troca("|1500,00|100,00|", "|1500,00|0,01|")),
         "", ""},
        // The taxed totalizers against the analytic records of their rate.
        {"totalizador acima dos C490 da sua alíquota",
         juntos(Troca("|C420|01T1800|100,00|", "|C420|01T1800|100,01|"), Troca("|1300,00|172,00|", "|1300,00|172,01|")),
         "|C420|01T1800|",
         "VLR_ACUM_TOT 100,01 dos totalizadores de alíquota 18,00 não é a soma dos VL_OPR dos C490 de ALIQ_ICMS 18,00 da "
         "redução Z (100,00): o Guia Prático EFD ICMS/IPI (registro C420, campo 03) os pede iguais"},
        {"totalizador abaixo dos C490 da sua alíquota",
         juntos(Troca("|C420|02T2500|72,00|", "|C420|02T2500|71,99|"), Troca("|1300,00|172,00|", "|1300,00|171,99|")),
         "|C420|02T2500|", "VLR_ACUM_TOT 71,99 dos totalizadores de alíquota 25,00 não é a soma dos VL_OPR"},
        {"dois totalizadores de uma alíquota de soma desigual",
         [](QStringList& l) {
             const int i = int(l.indexOf("|C420|01T1800|100,00|01||"));
             ASSERT_GE(i, 0);
             l[i] = "|C420|01T1800|33,33|01||";
             l[i + 1] = "|C425|X1|3,333|UN|33,33|0,55|2,53|";
             l.insert(i + 2, "|C420|03T1800|66,67|03||");
             l.insert(i + 3, "|C425|X1|6,667|UN|66,67|1,10|5,07|");
         },
         "", ""},
        {"C490 de alíquota sem totalizador", InsereDepois("|C490|000|5102|25,00|", {"|C490|090|5102|12,00|5,00|0|0||"}),
         "|C490|090|5102|12,00|",
         "ALIQ_ICMS 12,00 sem nenhum totalizador Tnnnn ou Snnnn dessa alíquota no C420 da redução Z"},
        {"totalizador de ISS com o seu C490",
         juntos(InsereDepois("|C425|X1|7,200|", {"|C420|S0500|5,00|||"}),
                juntos(InsereDepois("|C490|000|5102|25,00|", {"|C490|090|5102|5,00|5,00|0|0||"}),
                       Troca("|1300,00|172,00|", "|1300,00|177,00|"))),
         "", ""},
        // C490 by its own fields.
        {"C490 de ST com alíquota", Troca("|C490|060|5405|0,00|", "|C490|060|5405|25,00|"), "|C490|060|",
         "ALIQ_ICMS 25,00 com CST_ICMS 060: o Guia Prático EFD ICMS/IPI (registro C490, campo 02) pede VL_BC_ICMS, "
         "ALIQ_ICMS e VL_ICMS iguais a 0"},
        {"C490 de ST com base", Troca("|C490|060|5405|0,00|10,00|0,00|", "|C490|060|5405|0,00|10,00|0,01|"),
         "|C490|060|", "VL_BC_ICMS 0,01 com CST_ICMS 060"},
        {"C490 isento com base", Troca("|C490|060|5405|0,00|10,00|0,00|", "|C490|040|5102|0,00|10,00|0,01|"),
         "|C490|040|", "VL_BC_ICMS 0,01 com CST_ICMS 040"},
        {"C490 tributado sem base",
         InsereDepois("|C490|000|5102|25,00|", {"|C490|000|5102|12,00|5,00|0|0||"}), "|C490|000|5102|12,00|",
         "VL_BC_ICMS 0,00, VL_ICMS 0,00 com CST_ICMS 000"},
        {"C490 tributado sem alíquota", InsereDepois("|C490|000|5102|25,00|", {"|C490|020|5102|0|5,00|5,00|0||"}),
         "|C490|020|", "ALIQ_ICMS 0,00, VL_ICMS 0,00 com CST_ICMS 020"},
        {"C490 diferido sem imposto", InsereDepois("|C490|000|5102|25,00|", {"|C490|051|5102|0|5,00|0|0||"}), "", ""},
        {"C490 de outras sem imposto", InsereDepois("|C490|000|5102|25,00|", {"|C490|090|5102|0|5,00|0|0||"}), "", ""},
        {"C490 x30 sem imposto", InsereDepois("|C490|000|5102|25,00|", {"|C490|030|5102|0|5,00|0|0||"}), "", ""},
        {"C490 x41 sem imposto", InsereDepois("|C490|000|5102|25,00|", {"|C490|041|5102|0|5,00|0|0||"}), "", ""},
        {"C490 x50 sem imposto", InsereDepois("|C490|000|5102|25,00|", {"|C490|150|5102|0|5,00|0|0||"}), "", ""},
        {"C490 imposto um centavo acima", Troca("|5102|18,00|100,00|100,00|18,00|", "|5102|18,00|100,00|100,00|18,01|"),
         "|C490|000|5102|18,00|", "VL_ICMS 18,01 não é ALIQ_ICMS 18,00 % de VL_BC_ICMS 100,00 (18,000000)"},
        {"C490 imposto um centavo abaixo", Troca("|5102|18,00|100,00|100,00|18,00|", "|5102|18,00|100,00|100,00|17,99|"),
         "|C490|000|5102|18,00|", "VL_ICMS 17,99 não é ALIQ_ICMS 18,00 % de VL_BC_ICMS 100,00"},
        {"C490 imposto arredondado para baixo", Troca("|5102|18,00|100,00|100,00|18,00|", "|5102|18,00|100,00|100,05|18,00|"),
         "", ""},
        {"C490 imposto arredondado para cima", Troca("|5102|18,00|100,00|100,00|18,00|", "|5102|18,00|100,00|99,95|18,00|"), "",
         ""},
        {"C490 imposto abaixo da fração", Troca("|5102|18,00|100,00|100,00|18,00|", "|5102|18,00|100,00|100,06|18,00|"),
         "|C490|000|5102|18,00|", "VL_ICMS 18,00 não é ALIQ_ICMS 18,00 % de VL_BC_ICMS 100,06 (18,010800)"},
        {"C490 imposto acima da fração", Troca("|5102|18,00|100,00|100,00|18,00|", "|5102|18,00|100,00|99,94|18,00|"),
         "|C490|000|5102|18,00|", "VL_ICMS 18,00 não é ALIQ_ICMS 18,00 % de VL_BC_ICMS 99,94 (17,989200)"},
        // C490 against the day's coupon items (profile A).
        {"C490 tributado com o seu item", cupomTributado({"5,00"}), "", ""},
        {"C490 tributado com dois itens de soma desigual", cupomTributado({"2,49", "2,51"}), "", ""},
        {"C490 com base acima dos itens", cupomTributado({"4,99"}), "|C490|000|5102|12,00|",
         "VL_BC_ICMS 5,00 não é a soma dos VL_ITEM dos C470 de CST_ICMS 000, CFOP 5102 e ALIQ_ICMS 12,00 da redução Z "
         "(4,99): no perfil A, o Guia Prático EFD ICMS/IPI (registro C490, campo 06) os pede iguais"},
        {"C490 com base abaixo dos itens", cupomTributado({"2,49", "2,52"}), "|C490|000|5102|12,00|",
         "VL_BC_ICMS 5,00 não é a soma dos VL_ITEM dos C470 de CST_ICMS 000, CFOP 5102 e ALIQ_ICMS 12,00 da redução Z "
         "(5,01)"},
        {"C490 com base acima dos itens no perfil B", juntos(perfil("B"), cupomTributado({"4,99"})), "", ""},
        {"C490 de combinação que nenhum item tem", Troca("|C490|060|5405|", "|C490|060|5102|"), "|C490|060|5102|",
         "CST_ICMS 060, CFOP 5102 e ALIQ_ICMS 0,00 em nenhum C470 da redução Z: o Guia Prático EFD ICMS/IPI (registro "
         "C490) pede a combinação nos itens dos cupons"},
        {"C490 de outra alíquota que o item", Troca("|C470|X1|1|0|UN|10,00|060|5405|0|", "|C470|X1|1|0|UN|10,00|060|5405|0,01|"),
         "|C490|060|5405|", "CST_ICMS 060, CFOP 5405 e ALIQ_ICMS 0,00 em nenhum C470 da redução Z"},
        {"redução Z sem itens de cupom, de combinação livre",
         [](QStringList& l) {
             const int i = int(l.indexOf(QRegularExpression("\\|C460\\|2D\\|00\\|123456\\|.*")));
             ASSERT_GE(i, 0);
             l[i] = "|C460|2D|02|123456|||||||";
             l.removeAt(i + 1);
             Troca("|C490|060|5405|", "|C490|060|5102|")(l);
         },
         "", ""},
        // C190 against its C170.
        {"entrada com o seu item", itens(entrada, {ItemDaNota("000", "1102", "18,00", "100,00", "18,00")}), "", ""},
        {"entrada com dois itens de soma desigual",
         itens(entrada, {ItemDaNota("000", "1102", "18,00", "33,33", "6,00"),
                         ItemDaNota("000", "1102", "18,00", "66,67", "12,00")}),
         "", ""},
        {"entrada com a base do item um centavo abaixo",
         itens(entrada, {ItemDaNota("000", "1102", "18,00", "99,99", "18,00")}), "|C190|000|1102|",
         "VL_BC_ICMS 100,00 (campo 06) não é a soma dos VL_BC_ICMS dos C170 do documento de CST_ICMS 000, CFOP 1102 e "
         "ALIQ_ICMS 18,00 (99,99)"},
        {"entrada com o imposto do item um centavo acima",
         itens(entrada, {ItemDaNota("000", "1102", "18,00", "100,00", "18,01")}), "|C190|000|1102|",
         "VL_ICMS 18,00 (campo 07) não é a soma dos VL_ICMS dos C170"},
        {"entrada com o item de outra alíquota",
         itens(entrada, {ItemDaNota("000", "1102", "12,00", "100,00", "18,00")}), "|C190|000|1102|",
         "VL_BC_ICMS 100,00 (campo 06) não é a soma dos VL_BC_ICMS dos C170 do documento de CST_ICMS 000, CFOP 1102 e "
         "ALIQ_ICMS 18,00 (0,00)"},
        {"saída com o seu item da ST",
         itens(saida, {ItemDaNota("010", "6403", "12,00", "100,00", "12,00", "50,00", "8,00")}), "", ""},
        {"saída com a base da ST do item abaixo",
         itens(saida, {ItemDaNota("010", "6403", "12,00", "100,00", "12,00", "49,99", "8,00")}), "|C190|010|6403|",
         "VL_BC_ICMS_ST 50,00 (campo 08) não é a soma dos VL_BC_ICMS_ST dos C170"},
        {"saída com a ST do item acima",
         itens(saida, {ItemDaNota("010", "6403", "12,00", "100,00", "12,00", "50,00", "8,01")}), "|C190|010|6403|",
         "VL_ICMS_ST 8,00 (campo 09) não é a soma dos VL_ICMS_ST dos C170"},
        {"redução de base sem valor reduzido", Troca("|C190|000|1102|", "|C190|020|1102|"), "|C190|020|",
         "VL_RED_BC 0 com CST_ICMS 020 num documento de COD_SIT 00"},
        {"x70 sem valor reduzido", Troca("|C190|010|6403|", "|C190|070|6403|"), "|C190|070|",
         "VL_RED_BC 0 com CST_ICMS 070 num documento de COD_SIT 00"},
        {"redução de base com valor reduzido",
         Troca("|C190|000|1102|18,00|100,00|100,00|18,00|0|0|0|0||", "|C190|020|1102|18,00|100,00|100,00|18,00|0|0|20,00|0||"),
         "", ""},
        // H010's account and H020.
        {"H010 sem conta no perfil A", inventario("01", {QString(a).replace("|1.1.04|", "||"), b}), "|H010|X1|UN|10,000|",
         "COD_CTA vazio num arquivo de perfil A (IND_PERFIL do 0000): o Guia Prático EFD ICMS/IPI (registro H010, campo "
         "10) o exige nos perfis A e B"},
        {"H010 sem conta no perfil B",
         juntos(perfil("B"), inventario("01", {a, QString(b).replace("|1.1.04|", "||")})), "|H010|X1|UN|5,000|",
         "COD_CTA vazio num arquivo de perfil B"},
        {"H010 sem conta no perfil C",
         juntos(perfil("C"), inventario("01", {QString(a).replace("|1.1.04|", "||"), QString(b).replace("|1.1.04|", "||")})),
         "", ""},
        {"H020 de cada item na baixa", inventario("03", {a, h020a, b, h020b}), "", ""},
        {"baixa sem o H020 do último item", inventario("03", {a, h020a, b}), "|H010|X1|UN|5,000|",
         "item sem o seu H020 num inventário de MOT_INV 03"},
        {"mudança de regime sem o H020 do primeiro item", inventario("04", {a, b, h020b}), "|H010|X1|UN|10,000|",
         "item sem o seu H020 num inventário de MOT_INV 04"},
        {"fisco sem nenhum H020", inventario("05", {a, b}), "|H010|X1|UN|10,000|",
         "item sem o seu H020 num inventário de MOT_INV 05"},
        {"mudança de tributação de um item só", inventario("02", {a, h020a, b}), "", ""},
        {"fim do período sem H020", inventario("01", {a, b}), "", ""},
        // K200's item type, every code of the guide's list and its neighbours.
        {"K200 de mercadoria para revenda", estoque("00"), "", ""},
        {"K200 de matéria-prima", estoque("01"), "", ""},
        {"K200 de embalagem", estoque("02"), "", ""},
        {"K200 de produto em processo", estoque("03"), "", ""},
        {"K200 de produto acabado", estoque("04"), "", ""},
        {"K200 de subproduto", estoque("05"), "", ""},
        {"K200 de produto intermediário", estoque("06"), "", ""},
        {"K200 de outros insumos", estoque("10"), "", ""},
        {"K200 de material de uso e consumo", estoque("07"), "|K200|",
         "COD_ITEM X1 de TIPO_ITEM \"07\" no 0200: o Guia Prático EFD ICMS/IPI (registro K200, campo 03) só admite os "
         "itens de tipo 00, 01, 02, 03, 04, 05, 06 e 10"},
        {"K200 de ativo imobilizado", estoque("08"), "|K200|", "COD_ITEM X1 de TIPO_ITEM \"08\""},
        {"K200 de serviço", estoque("09"), "|K200|", "COD_ITEM X1 de TIPO_ITEM \"09\""},
        {"K200 de outras", estoque("99"), "|K200|", "COD_ITEM X1 de TIPO_ITEM \"99\""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        QStringList l = MesDezembro();
        c.planta(l);
        ASSERT_NO_FATAL_FAILURE(ConfereRegraPlantada(l, c.marca, c.falta));
    }
    // The general rules' key and table of these registers: one C420 per COD_TOT_PAR and NR_TOT
    // under a reduction Z; H020's situation from table 4.3.1, of three digits.
    const struct {
        const char* regra;
        std::function<void(QStringList&)> planta;
        QString marca, falta;
    } gerais[] = {
        {"dois F1 do mesmo número",
         juntos(Troca("|C420|F1|100,00|||", "|C420|F1|60,00|1||"),
                InsereDepois("|C425|X1|10,000|UN|100,00|", {"|C420|F1|40,00|1||", "|C425|X1|4,000|UN|40,00|0,66|3,04|"})),
         "|C420|F1|40,00|", "registro C420: COD_TOT_PAR e NR_TOT \"F1|1\" repetido(s) sob o mesmo C405"},
        {"H020 de situação fora da tabela", inventario("02", {a, "|H020|045|10,00|1,80|", b}), "|H020|",
         "registro H020: CST_ICMS \"045\" não é um código da tabela de situação tributária do ICMS"},
        {"H020 de situação de dois dígitos", inventario("02", {a, "|H020|60|10,00|1,80|", b}), "|H020|",
         "registro H020: CST_ICMS"},
    };
    for (const auto& c : gerais) {
        SCOPED_TRACE(c.regra);
        QStringList l = MesDezembro();
        c.planta(l);
        const QStringList fechado = FechaLinhas(l);
        const QString falta = QString("linha %1, ").arg(LinhaDe(fechado, c.marca)) + c.falta;
        EXPECT_TRUE(ConfereFechado(fechado).join('\n').contains(falta)) << ConfereFechado(fechado).join('\n').toStdString();
    }
}

// A printer program that writes its ST items with the product's rate (a C470 of 060/5405 at
// 25,00 and its analytic record with rate, base and tax) and an exempt record of situation 30
// beside it: the month as read breaks the guide's x60 (no rate, base or tax). Reworked through
// the window, as the clerk runs it, the item carries no rate and stands under the totalizer of
// rate 0, the two records, now of one key (060, 5405, 0), are one of their summed operations, the
// counts of block C and of the file lose the line, and the month is "Concluído!" with a file its
// own check passes.
TEST_F(SpedEcfBanco, ItemDeStComAliquotaRetrabalhadoSemEla)
{
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    inst.banco()->Execute("update produtos set origem = '0'");
    inst.banco()->Execute("insert into Ecf_Tot (aliq, cdtot) values (25, 'T25'), (0, 'F1')");
    QStringList mes = MesEcfCorreto();
    Troca("|C470|X1|1|0|UN|10,00|060|5405|0|", "|C470|X1|1|0|UN|10,00|060|5405|25,00|")(mes);
    Substitui("|C490|060|5405|", "|C490|060|5405|25,00|10,00|10,00|2,50||")(mes);
    InsereDepois("|C490|060|5405|", {"|C490|030|5102|0,00|5,00|0,00|0,00||"})(mes);
    const QStringList origem = FechaLinhas(mes);
    const QStringList comoLido = ConfereFechado(origem);
    EXPECT_TRUE(comoLido.join('\n').contains(
        QString("linha %1 C490: ").arg(LinhaDe(origem, "|C490|060|5405|25,00|"))))
        << comoLido.join('\n').toStdString();
    ASSERT_TRUE(text::WriteAllLines(inst.dados() + "ecf_origem.txt", origem));
    frmgerasped w;
    w.Load();
    abre(w, "ecf_origem.txt");
    s.expectMsg(Q("Concluído!"));
    w.Command2->click();
    s.verify();
    const QString saida = inst.dados() + "sped/12345678000195_012027_ecf.txt";
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::IcmsIpiEcf, saida), QStringList());
    const QStringList linhas = text::ReadAllLines(saida).value_or(QStringList());
    ASSERT_EQ(linhas.size(), origem.size() - 1);
    EXPECT_TRUE(linhas.contains("|C470|X1|1|0|UN|10,00|060|5405|0|0,17|0,76|01||10,00|1,65|||01||10,00|7,6||||1|F1"))
        << linhas.join('\n').toStdString();
    const QStringList analiticos = linhas.filter(QRegularExpression("^\\|C490\\|"));
    EXPECT_EQ(analiticos, QStringList{"|C490|060|5405|0,00|15,00|0,00|0,00||"});
    for (const QString& contagem : {QString("|C990|"), QString("|9900|C490|"), QString("|9999|")}) {
        const QString antes = origem.filter(QRegularExpression("^" + QRegularExpression::escape(contagem))).value(0);
        const QString depois = linhas.filter(QRegularExpression("^" + QRegularExpression::escape(contagem))).value(0);
        const int campo = contagem == "|9900|C490|" ? 3 : 2;
        EXPECT_EQ(depois.section('|', campo, campo).toInt(), antes.section('|', campo, campo).toInt() - 1) << contagem.toStdString();
    }
}
