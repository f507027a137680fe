// The technician's prescription extract: the PDF the CREA-SP window writes for answer "1",
// checked whole against the file kept in fixtures/extrato_receitas.pdf, its lines, running
// numbers and pages. Set NORDELIX_REGRAVA_RELATORIOS=1 to write the golden file again after a
// deliberate change, then look at it before committing it.
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/text.h"
#include "prescriptions/extrato_receitas.h"
#include "prescriptions/frmRA_ArquivoCrea.h"
#include "prescriptions/receituario.h"
#include "receituario_fixture.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/pdftestutil.h"
#include "testpaths.h"

#include <QDateEdit>
#include <QFile>
#include <QListWidget>
#include <gtest/gtest.h>

class ExtratoReceitasTeste : public ::testing::Test {
protected:
    ReceituarioInstall inst;
    db::DatabasePtr dados = inst.banco();
    clk::TestClock relogio{QDateTime(QDate(2024, 4, 10), QTime(9, 30, 5))};
    proc::Recorder processos;

    void SetUp() override
    {
        receituario::CriaTabelaHistImpRec(*dados);
        receituario::CriaTabelaProfResp(*dados);
        dados->Execute("delete from empresa");
        dados->Execute("insert into empresa (NMEMP, RUA, NR, BAIRRO, cpf, rg, fone) values "
                       "('AGRO CAMPO LTDA', 'AV BRASIL', '100', 'CENTRO', '12.345.678/0001-95', '111222333444', "
                       "'1933334444')");
        dados->Execute("delete from profresp");
        dados->Execute("insert into profresp (Nome, Cpf) values ('JOAO AGRONOMO', '123.456.789-09')");
    }
    void nota(const QString& nfnr, const QString& serie, const QString& nmcli, const QString& cpf) const
    {
        dados->Execute("insert into nf_dados (nfnr, serie, ok, processada, st, nmcli, cpf) values (?, ?, 'S', 'S', '100', ?, ?)",
                       {nfnr, serie, nmcli, cpf});
    }
    void impressa(const QString& nfnr, const QString& nrrec, const QString& nrart, const QString& dia,
                  const QString& codmat = "AGRO1") const
    {
        dados->Execute("insert into HistImpRec (NfNr, NrRec, NrArt, DtImp, CodMat) values (?, ?, ?, ?, ?)",
                       {nfnr, nrrec, nrart, dia, codmat});
    }
    QStringList linhas(const QString& art, const QString& inicial = "") const
    {
        return receituario::LinhasExtrato(*dados, art, QDate(2024, 3, 1), QDate(2024, 3, 31), inicial);
    }
    // One column of each line.
    static QStringList coluna(const QStringList& l, int inicio, int largura)
    {
        QStringList out;
        for (const QString& s : l)
            out << s.mid(inicio, largura);
        return out;
    }
};

// A text shown by the writer: Windows-1252, parentheses escaped.
static QByteArray ExtratoTexto(const QString& s)
{
    QByteArray t = text::EncodeCp1252(s);
    t.replace("(", "\\(").replace(")", "\\)");
    return "(" + t + ") Tj";
}

TEST_F(ExtratoReceitasTeste, ClerkWritesTheExtractAsTheGoldenFile)
{
    nota("10", "1", "MARIA DA SILVA", "123.456.789-09");
    nota("11", "1", "FAZENDA BOA ESPERANCA AGROPECUARIA LTDA", "12.345.678/0001-95");
    impressa("11", "501", "ART-2024-001", "2024-03-05");
    impressa("10", "500", "ART-2024-001", "2024-03-05");
    impressa("10", "500", "ART-2024-001", "2024-03-05", "AGRO2");  // the same prescription, once
    impressa("12", "502", "ART-2024-001", "2024-03-06");  // no such invoice: left out
    impressa("10", "499", "ART-2024-001", "2024-02-29");  // before the period
    impressa("11", "600", "ART-2024-002", "2024-03-07");  // another ART

    DialogScript s;
    frmRA_ArquivoCrea w;
    ASSERT_TRUE(w.Load());
    w.txtdti->setDate(QDate(2024, 3, 1));
    w.txtdtf->setDate(QDate(2024, 3, 31));
    // A blank ART number asks again; a cancelled one does nothing.
    s.queueInput("1").queueInputCancel();
    w.Command1_Click();
    EXPECT_TRUE(processos.calls().empty());
    s.queueInput("1").queueInput("  ").queueInput("ART-2024-001").queueInputCancel();  // no start number
    w.Command1_Click();
    s.verify();
    EXPECT_EQ(w.List1->count(), 0);

    const QString pdf = inst.programa() + "temp/ExtratoReceitas_20240410093005.PDF";
    ASSERT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(processos.calls().size(), 1u);  // opened once in the viewer
    EXPECT_EQ(processos.calls()[0].program, pdf);

    const QString golden = QStringLiteral(NORDELIX_SOURCE_DIR "/tests/prescriptions/fixtures/extrato_receitas.pdf");
    if (qEnvironmentVariableIntValue("NORDELIX_REGRAVA_RELATORIOS") == 1) {
        QFile::remove(golden);
        ASSERT_TRUE(QFile::copy(pdf, golden));
    }
    const QByteArray obtido = pdftest::ReadFile(pdf), esperado = pdftest::ReadFile(golden);
    ASSERT_FALSE(esperado.isEmpty()) << "golden file missing";
    EXPECT_EQ(pdftest::CheckXref(obtido), "");
    EXPECT_EQ(obtido, esperado);
    // What the golden file holds, said in words.
    EXPECT_EQ(obtido.count(ExtratoTexto("LISTAGEM DE RECEITURÁRIOS EMITIDOS")), 1);
    EXPECT_EQ(obtido.count(ExtratoTexto("Técnico: JOAO AGRONOMO(CPF: 123.456.789-09)")), 1);
    EXPECT_EQ(obtido.count(ExtratoTexto("Ins.Est.:111222333444 Telefone: 1933334444")), 1);
    EXPECT_EQ(obtido.count(ExtratoTexto("ART-2024-001          ART-2024RA500 05/03/2024 MARIA DA SILVA             "
                                        "        123.456.789-09")),
              1);
    EXPECT_EQ(obtido.count(ExtratoTexto("ART-2024-001          ART-2024RA501 05/03/2024 FAZENDA BOA ESPERANCA AGROPECU "
                                        "12.345.678/0001-95")),
              1);
    EXPECT_FALSE(obtido.contains("RA502"));
    EXPECT_FALSE(obtido.contains("RA499"));
    EXPECT_FALSE(obtido.contains("RA600"));
}

// The columns: widths, alignment and the cut of longer values.
TEST_F(ExtratoReceitasTeste, ColumnsOfALine)
{
    EXPECT_EQ(receituario::TitulosExtrato(),
              "Nº TRT             Nº RECEITA       DATA       CLIENTE                        CPF/CNPJ          ");
    EXPECT_EQ(receituario::TitulosExtrato().size(), 96);
    const QString curta = receituario::LinhaExtrato("123", "7", QDate(2024, 3, 5), "ANA", "1");
    EXPECT_EQ(curta.size(), 96);
    // A short ART number is filled to 8 before "RA"; the document ends at the right edge.
    EXPECT_EQ(curta, "123                     123     RA7 05/03/2024 ANA                                             1");
    const QString longa =
        receituario::LinhaExtrato("ART-NUMERO-MUITO-LONGO", "1234567890", QDate(2024, 3, 5), QString(40, 'C'),
                                  "12.345.678/0001-95-EXTRA");
    EXPECT_EQ(longa.size(), 96);
    EXPECT_EQ(longa.mid(0, 18), "ART-NUMERO-MUITO-L");
    EXPECT_EQ(longa.mid(19, 16), "ART-NUMERA123456");
    EXPECT_EQ(longa.mid(47, 30), QString(30, 'C'));
    EXPECT_EQ(longa.mid(78, 18), "12.345.678/0001-95");
}

// The running number from a start the technician gives.
TEST_F(ExtratoReceitasTeste, StartNumberReplacesThePrescriptionNumbers)
{
    nota("10", "1", "ANA", "1");
    nota("11", "1", "BIA", "2");
    nota("12", "1", "CAU", "3");
    impressa("10", "500", "ART1", "2024-03-01");
    impressa("11", "501", "ART1", "2024-03-02");
    impressa("13", "509", "ART1", "2024-03-02");  // no invoice: takes no number
    impressa("12", "502", "ART1", "2024-03-03");
    const struct {
        const char* inicial;
        QStringList numeros;
    } casos[] = {
        {"", {"   ART1    RA500", "   ART1    RA501", "   ART1    RA502"}},
        {"   ", {"   ART1    RA500", "   ART1    RA501", "   ART1    RA502"}},
        {"150", {"ART1    RA150   ", "ART1    RA151   ", "ART1    RA152   "}},
        {"0150", {"ART1    RA0150  ", "ART1    RA151   ", "ART1    RA152   "}},
        {" 150 ", {"ART1    RA 150  ", "ART1    RA151   ", "ART1    RA152   "}},
        {"A1", {"ART1    RAA1    ", "ART1    RAA1    ", "ART1    RAA1    "}},
        {"99999999", {"ART1    RA999999", "ART1    RA100000", "ART1    RA100000"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.inicial);
        EXPECT_EQ(coluna(linhas("ART1", c.inicial), 19, 16), c.numeros);
    }
    EXPECT_EQ(coluna(linhas("ART1"), 47, 3), QStringList({"ANA", "BIA", "CAU"}));
    // The ART number is compared as typed: blanks around it find nothing.
    EXPECT_TRUE(linhas(" ART1").isEmpty());
}

// 59 lines fill a page; the 60th starts a second page with the whole header. Without company
// and technician only the frame, rules and column titles head the pages.
TEST_F(ExtratoReceitasTeste, FiftyNineLinesAPage)
{
    auto conta = [](const QByteArray& pdf, const QByteArray& trecho) { return int(pdf.count(trecho)); };
    const QString caminho = inst.programa() + "extrato.PDF";
    const auto cab = receituario::LeCabecalhoExtrato(*dados);
    ASSERT_TRUE(cab.empresa && cab.tecnico);
    QStringList l;
    for (int i = 1; i <= 59; ++i)
        l << receituario::LinhaExtrato("ART", QString::number(i), QDate(2024, 3, 1), "CLIENTE", "1");
    ASSERT_TRUE(receituario::GeraExtratoPdf(caminho, inst.programa() + "fonts", cab, l));
    QByteArray pdf = pdftest::ReadFile(caminho);
    EXPECT_EQ(conta(pdf, "/Count 1\r"), 1);
    EXPECT_EQ(conta(pdf, ExtratoTexto("LISTAGEM DE RECEITURÁRIOS EMITIDOS")), 1);
    // The first line at y 128, the 59th at y 824 (the writer counts y up from the bottom).
    EXPECT_EQ(conta(pdf, "6.00 714.00 Td"), 1);
    EXPECT_EQ(conta(pdf, "6.00 18.00 Td\r\n/F4 10.00 Tf\r\n" + ExtratoTexto(l.last())), 1);

    l << receituario::LinhaExtrato("ART", "60", QDate(2024, 3, 1), "CLIENTE", "1");
    ASSERT_TRUE(receituario::GeraExtratoPdf(caminho, inst.programa() + "fonts", cab, l));
    pdf = pdftest::ReadFile(caminho);
    EXPECT_EQ(conta(pdf, "/Count 2\r"), 1);
    EXPECT_EQ(conta(pdf, ExtratoTexto("LISTAGEM DE RECEITURÁRIOS EMITIDOS")), 2);
    EXPECT_EQ(conta(pdf, ExtratoTexto(receituario::TitulosExtrato())), 2);
    EXPECT_EQ(conta(pdf, "6.00 714.00 Td\r\n/F4 10.00 Tf\r\n" + ExtratoTexto(l.last())), 1);

    ASSERT_TRUE(receituario::GeraExtratoPdf(caminho, inst.programa() + "fonts", {}, {}));
    pdf = pdftest::ReadFile(caminho);
    EXPECT_EQ(conta(pdf, ExtratoTexto("LISTAGEM DE RECEITURÁRIOS EMITIDOS")), 0);
    EXPECT_FALSE(pdf.contains("JOAO AGRONOMO"));
    EXPECT_EQ(conta(pdf, ExtratoTexto(receituario::TitulosExtrato())), 1);
    EXPECT_EQ(processos.calls().size(), 3u);
}
