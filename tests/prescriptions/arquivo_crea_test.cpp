// The CREA-SP ART file: its lines checked whole against the file the council's import reads,
// the filler lines, the document digits, and the window that writes and shows it.
#include "support/desfecho_nfe.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "prescriptions/arquivo_crea.h"
#include "prescriptions/frmRA_ArquivoCrea.h"
#include "prescriptions/receituario.h"
#include "receituario_fixture.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QDateEdit>
#include <QFile>
#include <QListWidget>
#include <gtest/gtest.h>

class ArquivoCreaTeste : public ::testing::Test {
protected:
    ReceituarioInstall inst;
    db::DatabasePtr dados = inst.banco();

    void SetUp() override
    {
        receituario::CriaTabelaReceitas(*dados);
        QStringList campos(24, "X");
        campos[0] = "1";
        receituario::GravaModelo(*dados, {"AGRO1", "SOJA", campos});
        receituario::GravaModelo(*dados, {"AGRO2", "MILHO", campos});
    }
    void nota(const QString& nfnr, const QString& ok, const QString& dte, const QString& cpf, const QString& fone,
              double vrnf) const
    {
        const auto estado = desfecho_nfe::ColunasDoEstado(ok);
        dados->Execute("insert into nf_dados (nfnr, serie, ok, processada, st, dte, nmcli, fone, cpf, rua, NRCLI, cep, vrnf) "
                       "values (?, '1', ?, ?, ?, ?, ' CLIENTE ' || ?, ?, ?, ' RUA A ', ' 12 ', '13600-000', ?)",
                       {nfnr, ok, estado.processada, estado.st, dte, nfnr, fone, cpf, vrnf});
    }
    void item(const QString& nfnr, const QString& cdbarra, const QString& tipoprod = "P") const
    {
        dados->Execute("insert into nf_corpo (nfnr, serie, cdbarra, tipoprod, qtde) values (?, '1', ?, ?, 1)",
                       {nfnr, cdbarra, tipoprod});
    }
};

TEST_F(ArquivoCreaTeste, ArquivoDoMesComNotasEPreenchimento)
{
    nota("10", "S", "2024-03-28", "12345678909", "", 1234.5);  // stored without its mask
    item("10", "AGRO1");
    item("10", "AGRO1");
    item("10", "AGRO2");
    item("10", "OUTRO");
    item("10", "AGRO1", "S");  // a service item never counts
    nota("11", "C", "2024-03-29", "123.456.789-09", "1", 10);  // cancelled
    nota("12", "S", "2024-04-05", "12.345.678/0001-95", " 1933334444 ", 0.5);
    item("12", "OUTRO");
    nota("13", "S", "2024-04-06", "123.456.789-09", "", 9);  // after the period
    const QStringList l = receituario::LinhasArquivoCrea(*dados, QDate(2024, 3, 28), QDate(2024, 4, 5), "1900000000");
    ASSERT_EQ(l.size(), 56);
    EXPECT_EQ(l[0], "#Contratante#Telefone#CPF/CNPJ#Logradouro#Número#CEP#Contrato#Valor do Contrato#"
                    "Custo da Obrada Obra#Início#Término#Quantidade#Unidade#");
    EXPECT_EQ(l[1], "#CLIENTE 10#1900000000#12345678909#RUA A#12#13600-000#10#1234,50#1234,50#28/03/2024#28/03/2024#3#Unidade#");
    // The fillers repeat the last invoice read, which wrote no line of its own.
    for (int n = 1; n <= 54; ++n)
        EXPECT_EQ(l[n + 1], QString("#CLIENTE 12#1933334444#12345678000195#RUA A#12#13600-000# %1 #0,50#0,50#"
                                    "05/04/2024#05/04/2024#0#Unidade#").arg(n));
    EXPECT_EQ(Var.CpfCnpjSemMascara, "12345678000195");
    EXPECT_EQ(receituario::CaminhoArquivoCrea(inst.dados(), QDate(2024, 3, 28)), inst.dados() + "ArqCREASP/Art_03_2024.txt");
}

TEST_F(ArquivoCreaTeste, PreenchimentoAte55Linhas)
{
    // No invoice: counters 0 to 54 with every other field empty.
    QStringList l = receituario::LinhasArquivoCrea(*dados, QDate(2024, 3, 1), QDate(2024, 3, 31), "T");
    ASSERT_EQ(l.size(), 56);
    EXPECT_EQ(l[1], "####### 0 #######");
    EXPECT_EQ(l[55], "####### 54 #######");
    // 54 invoice lines leave one filler (counter 54); 55 leave none.
    for (int i = 1; i <= 55; ++i) {
        const QString nf = QString("%1").arg(i, 3, 10, QChar('0'));  // numbers sort as texts
        nota(nf, "S", "2024-03-10", "123.456.789-09", "F", 1);
        item(nf, "AGRO1");
        if (i < 54)
            continue;
        l = receituario::LinhasArquivoCrea(*dados, QDate(2024, 3, 1), QDate(2024, 3, 31), "T");
        ASSERT_EQ(l.size(), 56) << i;
        EXPECT_EQ(l.last().section('#', 7, 7), i == 54 ? " 54 " : "055");
    }
}

TEST_F(ArquivoCreaTeste, DigitosDoDocumentoComOuSemMascara)
{
    const std::vector<std::pair<QString, QString>> casos = {
        {"123.456.789-09", "12345678909"},
        {"12.345.678/0001-95", "12345678000195"},
        {"12345678909", "12345678909"},
        {"12345678000195", "12345678000195"},
        {" 12345678909 ", "12345678909"},
        {"12.345.678/000195", "12345678000195"},
        {"", ""},
    };
    for (const auto& [doc, digitos] : casos)
        EXPECT_EQ(receituario::DigitosDocumento(doc), digitos) << doc.toStdString();
}

TEST_F(ArquivoCreaTeste, JanelaPedeLeiauteGravaEMostra)
{
    nota("10", "S", "2024-03-28", "123.456.789-09", "F", 2);
    item("10", "AGRO1");
    DialogScript s;
    frmRA_ArquivoCrea w;
    ASSERT_TRUE(w.Load());
    w.txtdti->setDate(QDate(2024, 3, 1));
    w.txtdtf->setDate(QDate(2024, 3, 31));
    // A cancelled prompt does nothing; an answer other than 0 or 1 asks again.
    s.queueInputCancel();
    w.Command1_Click();
    EXPECT_FALSE(QFile::exists(inst.dados() + "ArqCREASP/Art_03_2024.txt"));
    s.queueInput(" 0").queueInput("0").expectMsg("Arquivo gerado com sucesso!");
    w.Command1_Click();
    s.verify();
    const QString arq = inst.dados() + "ArqCREASP/Art_03_2024.txt";
    EXPECT_EQ(Var.CaminhoArquivo, arq);
    const auto lidas = text::ReadAllLines(arq);
    ASSERT_TRUE(lidas);
    EXPECT_EQ(lidas->size(), 56);
    EXPECT_EQ(w.List1->count(), 56);
    EXPECT_TRUE(w.List1->item(1)->text().startsWith("#CLIENTE 10#F#12345678909#"));
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("N\xFAmero#"));  // Windows-1252
    EXPECT_TRUE(bytes.endsWith("Unidade#\r\n"));
}

// A customer named "SITIO #2 AGRO" at "RUA 7 # FUNDOS", and every other text the line carries
// with the separator or a line break, written through the window: each value keeps its column
// (its "#" a blank), so every line of the file, the fillers repeating that customer among them,
// has the header's 14 separators and 13 values.
TEST_F(ArquivoCreaTeste, SeparadorNoTextoNaoDeslocaOsCampos)
{
    dados->Execute("insert into nf_dados (nfnr, serie, ok, processada, st, dte, nmcli, fone, cpf, rua, NRCLI, cep, vrnf) "
                   "values ('20', '1', 'S', ?, ?, '2024-03-10', 'SITIO #2 AGRO', '19#3333', '123.456.789-09', "
                   "'RUA 7 # FUNDOS', '12#A', '13600#000', 5)",
                   {desfecho_nfe::ColunasDoEstado("S").processada, desfecho_nfe::ColunasDoEstado("S").st});
    item("20", "AGRO1");
    dados->Execute("insert into nf_dados (nfnr, serie, ok, processada, st, dte, nmcli, fone, cpf, rua, NRCLI, cep, vrnf) "
                   "values ('21', '1', 'S', ?, ?, '2024-03-11', 'JOSE\r\nDA SILVA#', 'F', '123.456.789-09', "
                   "'#RUA B', '1', '13600-000', 7)",
                   {desfecho_nfe::ColunasDoEstado("S").processada, desfecho_nfe::ColunasDoEstado("S").st});
    item("21", "AGRO2");
    DialogScript s;
    frmRA_ArquivoCrea w;
    ASSERT_TRUE(w.Load());
    w.txtdti->setDate(QDate(2024, 3, 1));
    w.txtdtf->setDate(QDate(2024, 3, 31));
    s.queueInput("0").expectMsg("Arquivo gerado com sucesso!");
    w.Command1_Click();
    s.verify();
    const auto lidas = text::ReadAllLines(inst.dados() + "ArqCREASP/Art_03_2024.txt");
    ASSERT_TRUE(lidas);
    ASSERT_EQ(lidas->size(), 56);
    const qsizetype separadores = lidas->first().count(u'#');
    ASSERT_EQ(separadores, 14);
    for (qsizetype i = 0; i < lidas->size(); ++i)
        EXPECT_EQ(lidas->at(i).count(u'#'), separadores) << i << ": " << lidas->at(i).toStdString();
    EXPECT_EQ(lidas->at(1), "#SITIO 2 AGRO#19 3333#12345678909#RUA 7 FUNDOS#12 A#13600 000#20#5,00#5,00#"
                            "10/03/2024#10/03/2024#1#Unidade#");
    EXPECT_EQ(lidas->at(2), "#JOSE DA SILVA#F#12345678909#RUA B#1#13600-000#21#7,00#7,00#"
                            "11/03/2024#11/03/2024#1#Unidade#");
    EXPECT_EQ(lidas->at(3).section(u'#', 1, 1), "JOSE DA SILVA");
    EXPECT_EQ(lidas->at(3).section(u'#', 7, 7), " 2 ");
}
