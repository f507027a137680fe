// The CAT-52 file and its batch cancellation written from the tables: golden files of a month,
// an empty period and a batch, each record type checked field by field against its golden
// line, the file name, the document digits, and a failed run that leaves the old file.
#include "cat52_fixture.h"
#include "fiscalfiles/cat52.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/confere_sintegra_cat52.h"
#include "golden_fiscal.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <functional>
#include <gtest/gtest.h>

class Cat52Arquivo : public ::testing::Test {
protected:
    Cat52Install inst;

    void SetUp() override { ASSERT_TRUE(fs::CreateFolder(inst.nfp())); }
    cat52::Resultado gera(const QDate& inicio = {2024, 3, 1}, const QDate& fim = {2024, 3, 31})
    {
        return cat52::Gera(*inst.banco(), "12.345.678/0001-95 ", inicio, fim, inst.arquivoMarco());
    }
};

struct CampoCat52 {
    int linha;
    int campo;  // 1-based
    const char* valor;
};

void ConfereCampos(const QStringList& linhas, std::initializer_list<CampoCat52> casos)
{
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << "linha " << c.linha << " campo " << c.campo);
        ASSERT_LT(c.linha, linhas.size());
        const QStringList campos = linhas[c.linha].split(u'|');
        ASSERT_LE(c.campo, campos.size());
        EXPECT_EQ(campos[c.campo - 1], Q(c.valor));
    }
}

TEST_F(Cat52Arquivo, MesConfereComOArquivoDeReferenciaCampoACampo)
{
    inst.mes();
    const auto r = gera();
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    ConfereComGolden(inst.arquivoMarco(), "cat52_mes.txt");
    EXPECT_EQ(conferefiscal::ConfereCat52Arquivo(inst.arquivoMarco()), QStringList());
    EXPECT_EQ(inst.arquivosNfp(), QStringList{"12345678000195M132024.txt"});

    const QStringList l = LinhasGolden("cat52_mes.txt");
    // Four issued model-1 invoices (two items, one, one, three) and two cancellations; the NF-e,
    // the denied, voided and never-sent numbers and the cancelled invoice's own items are not here.
    const QStringList tipos = {"10", "20", "30", "30", "40", "50", "60", "20", "30", "40", "50", "60",
                               "20", "30", "40", "50", "60", "20", "30", "30", "30", "40", "50", "60",
                               "20", "20", "90"};
    ASSERT_EQ(l.size(), tipos.size());
    const QHash<QString, int> campos = {{"10", 5}, {"20", 25}, {"30", 12}, {"40", 15},
                                        {"50", 16}, {"60", 4},  {"90", 6}};
    QStringList numeros;
    for (int i = 0; i < l.size(); ++i) {
        SCOPED_TRACE(l[i].toStdString());
        EXPECT_EQ(l[i].section(u'|', 0, 0), tipos[i]);
        EXPECT_EQ(l[i].split(u'|').size(), campos.value(tipos[i]));
        if (tipos[i] == "20")
            numeros << l[i].section(u'|', 1, 1) + l[i].section(u'|', 4, 4) + "/" + l[i].section(u'|', 5, 5);
    }
    EXPECT_EQ(numeros, QStringList({"I1/123", "I2/124", "I1/126", "I1/128", "C1/129", "C1/77"}));
    EXPECT_EQ(l[5], "50|0|||||||||||||0,000|0,000");
    EXPECT_EQ(l[6], "60|||");
    EXPECT_TRUE(l[1].endsWith("|01310100||||")) << l[1].toStdString();
    ConfereCampos(l, {
        // The issuer's CNPJ as its digits, though stored with its mask.
        {0, 2, "1,00"}, {0, 3, "12345678000195"}, {0, 4, "01/03/2024"}, {0, 5, "31/03/2024"},
        // The sale to a CPF recipient.
        {1, 2, "I"}, {1, 3, ""}, {1, 4, "VENDA DE MERCADORIA"}, {1, 5, "1"}, {1, 6, "123"},
        {1, 7, "05/03/202414:30:00"}, {1, 8, "06/03/202414:30:00"}, {1, 9, "1"}, {1, 10, "5102"},
        {1, 11, ""}, {1, 12, ""}, {1, 13, "12345678909"}, {1, 14, "João da Silva"}, {1, 19, "São Paulo"},
        {1, 15, "Rua Um"}, {1, 16, "10"}, {1, 17, ""}, {1, 18, "Centro"}, {1, 20, "SP"}, {1, 21, "01310100"},
        {1, 25, ""},
        {2, 2, "P001"}, {2, 3, "Parafuso Sextavado CFOP 5102"}, {2, 4, ""}, {2, 5, "UN"}, {2, 6, "2,0000"},
        {2, 7, "10,0000"}, {2, 8, "20,00"}, {2, 9, "000"}, {2, 10, "18,00"}, {2, 12, ""},
        {3, 3, "Arruela   lisa CFOP 5405"}, {3, 6, "1,5000"}, {3, 7, "50,1235"}, {3, 8, "75,19"}, {3, 9, "060"},
        {3, 10, "12,00"},
        {4, 2, "95,00"}, {4, 3, "17,10"}, {4, 4, "0,00"}, {4, 5, "0,00"}, {4, 6, "100,00"}, {4, 7, "0,00"},
        {4, 9, "5,00"}, {4, 10, "1,25"}, {4, 11, "0,00"}, {4, 12, "95,00"}, {4, 15, ""},
        // The customer return: a CFOP missing from the register, a CNPJ recipient, an incoming
        // operation, no postal code and no ICMS value: the run goes on.
        {7, 4, ""}, {7, 5, "2"}, {7, 6, "124"}, {7, 9, "0"}, {7, 10, "1202"}, {7, 13, "98765432000198"},
        {7, 21, ""}, {9, 2, "1234567,80"}, {9, 3, "0,00"},
        // The complementary one: no time, no operation type, no document; an item without
        // quantity or CFOP.
        {12, 4, "VENDA FORA DO ESTADO"}, {12, 7, "20/03/2024"}, {12, 8, "20/03/2024"}, {12, 9, "0"}, {12, 13, ""},
        {13, 3, " CFOP "}, {13, 6, "0,0000"}, {13, 9, "090"},
        // The foreign customer: no document, never "EXERIR".
        {17, 6, "128"}, {17, 7, "31/03/202417:45:10"}, {17, 10, "7102"}, {17, 13, ""}, {17, 14, "Importadora del Sur"},
        {17, 20, "EX"}, {18, 2, "E1"}, {20, 2, "E3"},
        // The model-1 invoice cancelled in the month: its cancellation's date, no time; the
        // cancellation keeps no CFOP nor operation type, so the invoice's (a sale: exit) and its nature.
        {24, 2, "C"}, {24, 3, "Erro de digitacao do cliente"}, {24, 4, "VENDA DE MERCADORIA"}, {24, 5, "1"},
        {24, 6, "129"}, {24, 7, "15/03/2024"}, {24, 8, "15/03/2024"}, {24, 9, "1"}, {24, 10, "5102"},
        {24, 13, "98765432000198"},
        {24, 16, "10"}, {24, 21, "13010000"},
        // A keyed one: its own CFOP and time; a CNPJ stored bare gives its 14 digits.
        {25, 3, "Cancelada a pedido"}, {25, 4, "VENDA FORA DO ESTADO"}, {25, 7, "25/03/202410:15:00"},
        {25, 9, "1"}, {25, 10, "6102"}, {25, 13, "12345678000195"}, {25, 21, "01001-000"},
    });
    // Record 90, field by field: documents, items, totals, records 50 and 60 (6, 7, 4, 4, 4).
    ConfereCampos(l, {{26, 1, "90"}, {26, 2, "00006"}, {26, 3, "00007"}, {26, 4, "00004"}, {26, 5, "00004"},
                      {26, 6, "00004"}});
    EXPECT_EQ(r.contagem.r20, 6);
    EXPECT_EQ(r.contagem.r30, 7);
    EXPECT_EQ(r.contagem.r40, 4);
    EXPECT_EQ(r.contagem.r50, 4);
    EXPECT_EQ(r.contagem.r60, 4);
}

TEST_F(Cat52Arquivo, PeriodoSemDocumentosTemCabecalhoETrailer)
{
    const auto r = gera();
    ASSERT_TRUE(r.completo);
    ConfereComGolden(inst.arquivoMarco(), "cat52_vazio.txt");
    EXPECT_EQ(LinhasGolden("cat52_vazio.txt"),
              (QStringList{"10|1,00|12345678000195|01/03/2024|31/03/2024", "90|00000|00000|00000|00000|00000"}));
    EXPECT_EQ(conferefiscal::ConfereCat52Arquivo(inst.arquivoMarco()), QStringList());
    // A reversed period is no period of the layout: refused, naming it, and the file of the
    // month generated before stays.
    inst.mes();
    const auto invertido = gera({2024, 3, 31}, {2024, 3, 1});
    EXPECT_FALSE(invertido.completo);
    EXPECT_TRUE(invertido.erro.contains("31/03/2024 a 01/03/2024")) << invertido.erro.toStdString();
    EXPECT_EQ(text::ReadAllLines(inst.arquivoMarco())->last(), "90|00000|00000|00000|00000|00000");
}

TEST_F(Cat52Arquivo, LoteCanceladoDeclaraTodasAsNotasComSerieEJustificativaDigitadas)
{
    inst.mes();
    const auto antes = inst.banco()->Scalar("select group_concat(nfnr || ok, ',') from nf_dados").toString();
    const auto r = cat52::GeraCancelamento(*inst.banco(), "12.345.678/0001-95", {2024, 3, 1}, {2024, 3, 31},
                                           "   ", "", inst.arquivoMarco());
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    EXPECT_EQ(r.contagem.r20, 4);
    EXPECT_EQ(r.contagem.r30, 0);
    ConfereComGolden(inst.arquivoMarco(), "cat52_lote.txt");
    const QStringList l = LinhasGolden("cat52_lote.txt");
    ASSERT_EQ(l.size(), 6);
    ConfereCampos(l, {
        // Every model-1 invoice issued in the period, whatever its series; the typed series
        // (here none) in place of its own; a justification of blanks is empty. The NF-e, the
        // cancelled, denied, voided and never-sent numbers are not declared.
        {0, 3, "12345678000195"},
        {1, 2, "C"}, {1, 3, ""}, {1, 4, "VENDA DE MERCADORIA"}, {1, 5, ""}, {1, 6, "123"},
        {1, 7, "05/03/202414:30:00"}, {1, 8, "06/03/202414:30:00"}, {1, 10, "5102"}, {1, 16, "10"},
        {2, 5, ""}, {2, 6, "124"}, {2, 4, ""}, {3, 6, "126"}, {4, 6, "128"}, {4, 13, ""},
        {5, 2, "00004"}, {5, 3, "00000"}, {5, 4, "00000"}, {5, 5, "00000"}, {5, 6, "00000"},
    });
    for (const QString& linha : l.mid(1, 4))
        EXPECT_EQ(linha.split(u'|').size(), 25);
    EXPECT_EQ(conferefiscal::ConfereCat52Arquivo(inst.arquivoMarco()), QStringList());
    EXPECT_EQ(inst.banco()->Scalar("select group_concat(nfnr || ok, ',') from nf_dados").toString(), antes);

    const auto r2 = cat52::GeraCancelamento(*inst.banco(), "12.345.678/0001-95", {2024, 3, 1}, {2024, 3, 31},
                                            " Lote extraviado ", "U", inst.arquivoMarco());
    ASSERT_TRUE(r2.completo);
    const QStringList l2 = *text::ReadAllLines(inst.arquivoMarco());
    for (const QString& linha : l2.mid(1, 4)) {
        EXPECT_EQ(linha.section(u'|', 2, 2), "Lote extraviado");
        EXPECT_EQ(linha.section(u'|', 4, 4), "U");
    }
    EXPECT_EQ(conferefiscal::ConfereCat52Arquivo(inst.arquivoMarco()), QStringList());
}

TEST_F(Cat52Arquivo, FalhaNoMeioDoArquivoNaoTocaOArquivoAnterior)
{
    inst.mes();
    ASSERT_TRUE(gera().completo);
    EXPECT_EQ(conferefiscal::ConfereCat52Arquivo(inst.arquivoMarco()), QStringList());
    const QByteArray anterior = lerArquivo(inst.arquivoMarco());
    inst.banco()->Execute("drop table nf_cancelada");
    const auto r = gera();
    EXPECT_FALSE(r.completo);
    EXPECT_FALSE(r.erro.isEmpty());
    EXPECT_EQ(lerArquivo(inst.arquivoMarco()), anterior);
    EXPECT_EQ(inst.arquivosNfp(), QStringList{"12345678000195M132024.txt"});
}

// The file is checked against its layout before it is called complete: an invoice without its
// exit date, or a cancellation without a CFOP of its own or of the invoice it cancels, stops
// it; the message names the record and the value, and nothing is left under the name. A
// cancellation that keeps no CFOP takes its invoice's.
TEST_F(Cat52Arquivo, DocumentoForaDoLeiauteNaoGeraOArquivo)
{
    const struct {
        const char* nome;
        std::function<void(const Cat52Install&)> prepara;
        const char* falta;  // "" when the file passes
    } casos[] = {
        {"nota sem data de saída",
         [](const Cat52Install& i) {
             i.modelo1({{"nfnr", "140"}, {"dte", "2024-03-05"}, {"dts", QVariant()}, {"cfop1", "5102"}});
             i.item("140", {});
         },
         "linha 2, registro 20: data de saída \"\" vazia ou inválida na nota 140"},
        {"cancelamento sem CFOP nem nota",
         [](const Cat52Install& i) {
             i.insere("nf_cancelada", {{"serie", "1"}, {"nfnr", "79"}, {"dtc", "2024-03-31"}, {"tipop", "0"}});
         },
         "linha 2, registro 20: CFOP \"\" vazio ou inválido na nota 79"},
        {"nota com o CFOP 5100, título da tabela",
         [](const Cat52Install& i) {
             i.modelo1({{"nfnr", "142"}, {"dte", "2024-03-05"}, {"cfop1", "5100"}});
             i.item("142", {});
         },
         "linha 2, registro 20: CFOP \"5100\" não é um código de operação da tabela de CFOP na nota 142"},
        {"cancelamento com o CFOP da nota",
         [](const Cat52Install& i) {
             i.modelo1({{"nfnr", "141"}, {"dte", "2024-02-28"}, {"cfop1", "6102"}});
             i.insere("nf_cancelada", {{"serie", "1"}, {"nfnr", "141"}, {"dtc", "2024-03-01"}, {"tipop", "0"}});
         },
         ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Cat52Install i;
        ASSERT_TRUE(fs::CreateFolder(i.nfp()));
        c.prepara(i);
        // A file of the month generated before: a refused one leaves it whole, and nothing beside it.
        if (*c.falta) {
            ASSERT_TRUE(text::WriteAllLines(i.arquivoMarco(), {"gerado antes"}));
        }
        const auto r = cat52::Gera(*i.banco(), "12.345.678/0001-95", {2024, 3, 1}, {2024, 3, 31}, i.arquivoMarco());
        if (*c.falta) {
            EXPECT_FALSE(r.completo);
            EXPECT_TRUE(r.erro.contains(Q(c.falta))) << r.erro.toStdString();
            EXPECT_EQ(*text::ReadAllLines(i.arquivoMarco()), QStringList{"gerado antes"});
            EXPECT_EQ(i.arquivosNfp().size(), 1);
        } else {
            ASSERT_TRUE(r.completo) << r.erro.toStdString();
            EXPECT_EQ(conferefiscal::ConfereCat52Arquivo(i.arquivoMarco()), QStringList());
            EXPECT_EQ(text::ReadAllLines(i.arquivoMarco())->value(1).section(u'|', 3, 9),
                      "VENDA FORA DO ESTADO|1|141|01/03/2024|01/03/2024|1|6102");
        }
    }
}

// The cancellation routine keeps no operation type of its own: the record of a cancelled sale
// still says exit ("1"), and of a cancelled customer return entry ("0"), as its invoice does.
TEST_F(Cat52Arquivo, CancelamentoTemOTipoDeOperacaoDaNotaCancelada)
{
    const struct {
        const char* tipop;
        const char* cfop;
        const char* campo9;
    } casos[] = {{"0", "5102", "1"}, {"1", "1202", "0"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cfop);
        Cat52Install i;
        ASSERT_TRUE(fs::CreateFolder(i.nfp()));
        i.modelo1({{"nfnr", "150"}, {"dte", "2024-03-14"}, {"cfop1", c.cfop}, {"tipop", c.tipop}});
        i.item("150", {{"cfop", c.cfop}, {"tipop", c.tipop}});
        i.cancela("1", "150", "98.765.432/0001-98", {2024, 3, 15});
        ASSERT_EQ(i.banco()->Scalar("select tipop from nf_cancelada where nfnr = '150'").toString(), "");
        const auto r = cat52::Gera(*i.banco(), "12.345.678/0001-95", {2024, 3, 1}, {2024, 3, 31}, i.arquivoMarco());
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        const QStringList l = *text::ReadAllLines(i.arquivoMarco());
        ASSERT_EQ(l.size(), 3);
        EXPECT_EQ(l[1].section(u'|', 0, 1), "20|C");
        EXPECT_EQ(l[1].section(u'|', 5, 9), Q("150|15/03/2024|15/03/2024|") + c.campo9 + "|" + c.cfop);
        EXPECT_EQ(conferefiscal::ConfereCat52Arquivo(i.arquivoMarco()), QStringList());
    }
}

// The model by the stored key, as both files that list invoices read it (this one and the
// contributions file's C100): a model-1 invoice keeps "NT" or nothing, an NF-e its 44 digits.
TEST(Cat52Rotinas, Modelo1PelaChaveGuardada)
{
    const QString chave = "35240312345678000195550010000010011000000010";
    const struct {
        QString guardada;
        bool modelo1;
    } casos[] = {
        {"NT", true}, {"", true}, {"   ", true}, {chave, false}, {" " + chave + " ", false},
        {chave.left(43), true}, {chave + "1", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(cat52::Modelo1(c.guardada), c.modelo1) << c.guardada.toStdString();
}

TEST(Cat52Rotinas, NomeDoArquivoPeloMesDoPrimeiroDia)
{
    const struct {
        const char* cnpj;
        QDate inicio;
        const char* nome;
    } casos[] = {
        {"12345678000195", {2024, 1, 20}, "12345678000195M112024.txt"},
        {"12345678000195", {2024, 9, 1}, "12345678000195M192024.txt"},
        {"12345678000195", {2023, 10, 31}, "12345678000195M1102023.txt"},
        {"12345678000195", {2024, 12, 1}, "12345678000195M1122024.txt"},
        {"12345678000195 ", {2024, 3, 1}, "12345678000195 M132024.txt"},
        // The mask's "/" would name another folder: the digits alone.
        {"12.345.678/0001-95", {2024, 3, 1}, "12345678000195M132024.txt"},
        {"..\\x", {2024, 3, 1}, "M132024.txt"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(cat52::NomeArquivo(c.cnpj, c.inicio), c.nome) << c.cnpj;
}

TEST(Cat52Rotinas, DigitosDoDocumentoSoDeUmCpfOuCnpj)
{
    const struct {
        const char* cpf;
        const char* digitos;
    } casos[] = {
        {"123.456.789-09", "12345678909"},
        {"98.765.432/0001-98", "98765432000198"},
        {"", ""},
        // Stored bare, pasted with blanks, or written with another mask: the same digits.
        {"12345678909", "12345678909"},
        {"98765432000198", "98765432000198"},
        {" 123 456 789 09 ", "12345678909"},
        {"98.765.432.0001/98", "98765432000198"},
        // A foreign customer and partial numbers carry no document.
        {"EXTERIOR", ""},
        {"123.4", ""},
        {"1234567890", ""},
        {"123456789012", ""},
        {"987654320001980", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(cat52::DigitosDocumento(c.cpf), c.digitos) << c.cpf;
}

TEST(Cat52Rotinas, DataComHoraSoQuandoAColunaTemHora)
{
    EXPECT_EQ(cat52::DataTexto(QVariant("2024-03-05")), "05/03/2024");
    EXPECT_EQ(cat52::DataTexto(QVariant("2024-03-05 00:00:00")), "05/03/2024");
    EXPECT_EQ(cat52::DataTexto(QVariant("2024-03-05 09:07:00")), "05/03/2024 09:07:00");
    EXPECT_EQ(cat52::DataTexto(QVariant(QDate(2024, 12, 31))), "31/12/2024");
    EXPECT_EQ(cat52::DataTexto(QVariant()), "");
}

// The month the routine of "Gerar" wrote, with one field changed at a time: an item's ICMS
// situation outside its table (origin 0 to 8 and the taxation code, or a Simples Nacional code),
// an item's quantity or value or an invoice total with a sign. The check before "Gerado com
// sucesso!" names the record and the value; the edges of the table pass.
TEST_F(Cat52Arquivo, CamposForaDaTabelaOuComSinalSaoRecusados)
{
    inst.mes();
    const auto r = gera();
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    const QByteArray escrito = text::ReadAllBytes(inst.arquivoMarco()).value_or(QByteArray());
    ASSERT_FALSE(escrito.isEmpty());
    const struct {
        int linha;  // 0-based: 2 is the first item, 4 its invoice's totals
        int campo;  // 1-based
        const char* valor;
        const char* falta;  // "" when the file passes
    } casos[] = {
        {2, 9, "000", ""},
        {2, 9, "890", ""},
        {2, 9, "900", ""},
        {2, 9, "101", ""},
        {2, 9, "990", "linha 3, registro 30: situação tributária \"990\" fora da tabela"},
        {2, 9, "045", "linha 3, registro 30: situação tributária \"045\" fora da tabela"},
        {2, 9, "104", "linha 3, registro 30: situação tributária \"104\" fora da tabela"},
        {2, 6, "0,0000", ""},
        {2, 6, "-1,0000", "linha 3, registro 30: quantidade \"-1,0000\" negativo"},
        {2, 7, "-0,0001", "linha 3, registro 30: valor unitário \"-0,0001\" negativo"},
        {2, 8, "-0,01", "linha 3, registro 30: valor total do item \"-0,01\" negativo"},
        {2, 10, "-12,00", "linha 3, registro 30: alíquota do ICMS \"-12,00\" negativo"},
        {4, 3, "-17,10", "linha 5, registro 40: campo 3 \"-17,10\" negativo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << "linha " << c.linha << " campo " << c.campo << " " << c.valor);
        QList<QByteArray> linhas = escrito.split('\n');
        QList<QByteArray> campos = linhas[c.linha].split('|');
        ASSERT_LT(c.campo, campos.size() + 1);
        campos[c.campo - 1] = c.valor;
        linhas[c.linha] = campos.join('|');
        const QStringList faltas = conferencia::Confere(conferencia::Tipo::Cat52, linhas.join('\n'));
        if (*c.falta) {
            EXPECT_TRUE(faltas.join('\n').contains(Q(c.falta))) << faltas.join('\n').toStdString();
        } else {
            EXPECT_EQ(faltas, QStringList());
        }
    }
}
