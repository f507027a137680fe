// The scale load file: the fixed-width line of each model and shelf-life mode, the products
// that would not fit, the file as written and the window's checks.
#include "registers/balanca.h"
#include "registers/frmgeratxtcarga.h"

#include "platform/dialogs.h"
#include "platform/text.h"
#include "produtos_fixture.h"
#include "support/dialog_script.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using balanca::Modelo;
using balanca::Validade;

// One product with the model and shelf-life mode it is written under. Item holds code,
// description, unit, price and shelf life in days, in that order.
struct CasoLinha {
    const char* nome;
    balanca::Item item;
    Modelo modelo;
    Validade validade;
    const char* esperado;  // nullptr: left out
};

TEST(Produtos2Balanca, Linhas)
{
    // A double with no value, as an empty database column would give. As a price it leaves the
    // product out; as a shelf life it becomes 90.
    const QVariant nulo(QMetaType::fromType<double>());
    // The first line reads 01000 123456 001250 090 QUEIJO: a lead ending in 0 for KG or 1 for
    // other units, the code padded to six digits, the price in cents (12.50 is 1250) and three
    // digits of days. Hence 9999.99 fits as 999999, while 10000.00 would need seven digits.
    const CasoLinha casos[] = {
        {"6 digitos KG", {"123456", "QUEIJO", "KG", 12.5, 30}, Modelo::Seis, Validade::Noventa,
         "01000123456001250090QUEIJO"},
        {"6 digitos PCC, brancos em volta", {" 654321 ", "PAO  ", "PCC", 9.99, 0}, Modelo::Seis,
         Validade::Zero, "01001654321000999000PAO  "},
        {"4 digitos", {"0042", "FRIOS", "KG", 0.0, 30}, Modelo::Quatro, Validade::Cadastro,
         "01000000042000000030FRIOS"},
        {"validade zero do cadastro", {"1234", "X", "PCC", 1.0, 0}, Modelo::Quatro, Validade::Cadastro,
         "01001001234000100000X"},
        {"validade vazia vira 90", {"1234", "X", "PCC", 1.0, nulo}, Modelo::Quatro, Validade::Cadastro,
         "01001001234000100090X"},
        {"kg minúsculo vende por unidade", {"1234", "X", "kg", 1.0, 5}, Modelo::Quatro,
         Validade::Noventa, "01001001234000100090X"},
        {"acento em Windows-1252", {"1234", "MAÇÃ", "KG", 2.0, 5}, Modelo::Quatro, Validade::Noventa,
         "01000001234000200090MAÇÃ"},
        {"preço 9999,99 cabe", {"1234", "X", "KG", 9999.99, 5}, Modelo::Quatro, Validade::Noventa,
         "01000001234999999090X"},
        {"preço de 10.000 não cabe", {"1234", "X", "KG", 10000.0, 5}, Modelo::Quatro,
         Validade::Noventa, nullptr},
        {"preço negativo", {"1234", "X", "KG", -1.0, 5}, Modelo::Quatro, Validade::Noventa, nullptr},
        {"sem preço", {"1234", "X", "KG", nulo, 5}, Modelo::Quatro, Validade::Noventa, nullptr},
        {"código com letras", {"12AB", "X", "KG", 1.0, 5}, Modelo::Quatro, Validade::Noventa, nullptr},
        {"validade acima de 999", {"1234", "X", "KG", 1.0, 1000}, Modelo::Quatro, Validade::Cadastro,
         nullptr},
        {"validade acima de 999 ignorada no modo 0", {"1234", "X", "KG", 1.0, 1000}, Modelo::Quatro,
         Validade::Noventa, "01000001234000100090X"},
    };
    for (const auto& c : casos) {
        // Declared inside the loop, so a reason left by an earlier refusal cannot satisfy the
        // check below.
        QString motivo;
        const auto l = balanca::Linha(c.item, c.modelo, c.validade, &motivo);
        if (c.esperado) {
            // ASSERT ends the test here, before the empty optional would be dereferenced on the
            // next line.
            ASSERT_TRUE(l.has_value()) << c.nome << ": " << motivo.toStdString();
            EXPECT_EQ(*l, QString::fromUtf8(c.esperado)) << c.nome;
        } else {
            EXPECT_FALSE(l.has_value()) << c.nome;
            EXPECT_FALSE(motivo.isEmpty()) << c.nome;
        }
    }
}

// An installation with five products and an empty target folder. Only 200001 belongs in the
// 6-digit file, and 0042 and 9876 are the candidates for the 4-digit one. 200002 is sold by UN and
// 12345 has five digits, so neither model takes them.
class Produtos2Carga : public ::testing::Test {
protected:
    ProdutosInstall inst;
    DialogScript s;
    QString pasta;

    void SetUp() override
    {
        pasta = inst.root() + "carga";
        ASSERT_TRUE(QDir().mkpath(pasta));
        inst.produto({{"cdbarra", "200001"}, {"dspro", "QUEIJO MINAS"}, {"un", "KG"}, {"venda", 32.9}, {"vpart", 20}});
        inst.produto({{"cdbarra", "0042"}, {"dspro", "BOLO"}, {"un", "PCC"}, {"venda", 15.0}});
        inst.produto({{"cdbarra", "9876"}, {"dspro", "ALCATRA"}, {"un", "KG"}, {"venda", 12000.0}});
        inst.produto({{"cdbarra", "200002"}, {"dspro", "SABAO"}, {"un", "UN"}, {"venda", 3.0}});
        inst.produto({{"cdbarra", "12345"}, {"dspro", "CINCO"}, {"un", "KG"}, {"venda", 3.0}});
    }
    QByteArray arquivo() const
    {
        QFile f(pasta + "/TXITENS.TXT");
        // The marker keeps a missing file apart from one that was written empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
};

TEST_F(Produtos2Carga, ArquivoDosDoisModelos)
{
    // The price 32.90 becomes 003290 and the product's own shelf life of 20 days becomes 020.
    auto r = balanca::Gera(inst.banco(), pasta, Modelo::Seis, Validade::Cadastro);
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(arquivo(), QByteArray("01000200001003290020QUEIJO MINAS\r\n"));

    r = balanca::Gera(inst.banco(), pasta, Modelo::Quatro, Validade::Zero);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(arquivo(), QByteArray("01001000042001500000BOLO\r\n"));  // replaced, not appended
    // ALCATRA at 12000.00 is 1200000 cents, one digit too many, so it is reported as refused.
    // CINCO and SABAO are not, since they were no candidates for this model.
    ASSERT_EQ(r.recusados.size(), 1);
    EXPECT_TRUE(r.recusados[0].startsWith("9876 - ALCATRA")) << r.recusados[0].toStdString();
    EXPECT_TRUE(QDir(pasta).entryList(QDir::Files | QDir::Hidden).contains("TXITENS.TXT"));
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

TEST_F(Produtos2Carga, JanelaVerificaConfiguracaoEGera)
{
    frmgeratxtcarga w;
    ASSERT_TRUE(w.Load());

    // Messages and answers are scripted before the click, because the dialogs come up while the
    // handler is still running.
    s.expectMsg("Selecione um dispositivo!");
    w.Command1_Click();

    w.txtdisp->setCurrentIndex(0);
    w.txtdisp_Click();
    // Choosing the model fills the grid with its candidates, here 200001 alone.
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);

    s.expectMsg("-- ERRO -- ARQUIVO AUSENTE!\r\n" + inst.dados() + "PathTXItens.txt");
    w.Command1_Click();

    // The path file now exists, but its last line names a folder that does not.
    inst.escreveDados("PathTXItens.txt", {"antiga", inst.root() + "naoexiste"});
    s.expectMsg("-- ERRO -- CAMINHO AUSENTE!" + inst.root() + "naoexiste");
    w.Command1_Click();
    EXPECT_EQ(s.messages().back().title, "ATENÇÃO");

    // only the last line counts; a wrong answer is asked again; Cancel writes nothing
    inst.escreveDados("PathTXItens.txt", {"C:\\OUTRA", pasta});
    // " 2" is no valid answer, so the question comes a second time and is cancelled there.
    s.queueInput(" 2").queueInputCancel();
    w.Command1_Click();
    EXPECT_EQ(arquivo(), QByteArray("<ausente>"));

    // Answer 0 stands for 90 days, so the line carries 090 and not the product's 20; answer 1,
    // used further down, writes 000.
    s.queueInput("0");
    s.expectMsg("Carga gerada com sucesso!");
    w.Command1_Click();
    EXPECT_EQ(s.inputs().back().title, "VALIDADE");
    EXPECT_EQ(s.inputs().back().defaultText, "0");
    EXPECT_EQ(arquivo(), QByteArray("01000200001003290090QUEIJO MINAS\r\n"));

    // 4-digit model: the product that does not fit is listed, the rest written
    w.txtdisp->setCurrentIndex(1);
    w.txtdisp_Click();
    // The grid still counts ALCATRA, whose price is only rejected when the file is generated.
    EXPECT_EQ(w.DBGrid1->rowCount(), 2);
    s.queueInput("1");
    s.expectMsg("9876 - ALCATRA");
    s.expectMsg("Carga gerada com sucesso!");
    w.Command1_Click();
    EXPECT_EQ(arquivo(), QByteArray("01001000042001500000BOLO\r\n"));
}

}  // namespace
