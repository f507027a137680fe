#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "registers/frmimpibt.h"
#include "registers/ibpt.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/outra_estacao.h"
#include "testpaths.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QString kFixture = NORDELIX_SOURCE_DIR "/tests/registers/fixtures/fiscal2_tabelaibpt.csv";

TEST(Fiscal2IbptLeitura, CodesAndRates)
{
    const struct {
        const char* campo;
        const char* codigo;  // "" = refused
    } codigos[] = {{"01012100", "01012100"}, {"0101290", "00101290"}, {"2201", "00002201"}, {"1", "00000001"},
                   {"99999999", "99999999"}, {" 22030000 ", "22030000"}, {"220210001", ""}, {"-1", ""},
                   {"+1", ""}, {"1e20", ""}, {"2,5", ""}, {"2.5", ""}, {"2201.00", ""}, {"&H10", ""},
                   {"Ù¡Ù¢", ""}, {"SERVICO", ""}, {"", ""}};
    for (const auto& c : codigos) {
        const auto r = ibpt::CodigoNcm(Q(c.campo));
        EXPECT_EQ(r.value_or(QString()), Q(c.codigo)) << c.campo;
    }
    const struct {
        const char* campo;
        double valor;
        bool ok;
    } taxas[] = {{"13.45", 13.45, true}, {"4.2", 4.2, true}, {"12,5", 12.5, true}, {"18", 18, true},
                 {"", 0, true}, {"  0.00 ", 0, true}, {"1.234.5", 0, false}, {"abc", 0, false}, {"1e3", 0, false}};
    for (const auto& t : taxas) {
        const auto r = ibpt::Taxa(Q(t.campo));
        EXPECT_EQ(r.has_value(), t.ok) << t.campo;
        if (r && t.ok) {
            EXPECT_DOUBLE_EQ(*r, t.valor) << t.campo;
        }
    }
    EXPECT_EQ(ibpt::SeparaCampos(Q("1;\"a;b\";\"c\"\"d\";;x")), (QStringList{"1", "a;b", "c\"d", "", "x"}));
}

struct Fiscal2Ibpt : testing::Test {
    TempInstall inst;
    DialogScript dialogos;
    QString csv() const { return inst.programa() + "TabelaIbpt.csv"; }
    void poeArquivo(const QString& origem) { ASSERT_TRUE(fs::CopyFile(origem, csv())); }
    QVariant valor(const QString& sql, const QVariantList& p = {}) { return inst.banco()->Scalar(sql, p); }
    void importa(frmimpibt& w, const char* fim = "Concluído!")
    {
        dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q(fim));
        w.Command1_Click();
    }
};

TEST_F(Fiscal2Ibpt, ImportReplacesTableAndWritesMarkers)
{
    clk::TestClock relogio(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    inst.banco()->Execute("insert into indibt (ncm, tribnac, tribimp) values ('99999999', 1, 1)");
    poeArquivo(kFixture);
    frmimpibt w;
    w.Load();
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    importa(w);

    EXPECT_EQ(valor("select count(*) from indibt").toInt(), 6);  // the repeated code is kept twice
    EXPECT_EQ(valor("select count(*) from indibt where ncm = '99999999'").toInt(), 0);
    auto rs = inst.banco()->OpenRecordset("select * from indibt where ncm = '01012100'");
    EXPECT_NEAR(rs["Pfederal"].toDouble(), 4.20, 1e-9);
    EXPECT_NEAR(rs["Pimportado"].toDouble(), 5.10, 1e-9);
    EXPECT_NEAR(rs["Pestado"].toDouble(), 18.00, 1e-9);
    EXPECT_NEAR(rs["Pmun"].toDouble(), 0.0, 1e-9);
    EXPECT_NEAR(rs["tribnac"].toDouble(), 22.20, 1e-9);
    EXPECT_NEAR(rs["tribimp"].toDouble(), 23.10, 1e-9);
    EXPECT_EQ(rs["orig"].toString(), "0");
    EXPECT_NEAR(valor("select tribnac from indibt where ncm = '00002201'").toDouble(), 20.0, 1e-9);  // 7.5 + 12,5 + 0
    EXPECT_EQ(valor("select count(*) from indibt where ncm = '22030000'").toInt(), 1);  // quoted ';' in the text

    EXPECT_EQ(*text::ReadAllLines(inst.dados() + "NcmValidos.txt"),
              (QStringList{"01012100", "00101290", "00002201", "22021000", "22030000", "01012100"}));
    EXPECT_EQ(*text::LastLine(inst.dados() + "UPIBPT.TXT"), "05/03/2024");
    EXPECT_FALSE(fs::FileExists(csv()));
    EXPECT_EQ(Var.CaminhoArquivo, inst.programa() + "tabelaibpt.csv");
    EXPECT_EQ(w.DBGrid1->rowCount(), 6);
    EXPECT_EQ(w.DBGrid1->texto(0, "ncm"), "00002201");
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_TRUE(w.Frame1->isHidden());

    // The file is gone: a second import reports it.
    dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("--- ERRO --- TABELA NÃO BAIXADA!"));
    w.Command1_Click();
    EXPECT_EQ(dialogos.messages().back().title, Q("ATENÇÃO"));
}

TEST_F(Fiscal2Ibpt, BrokenFileKeepsTheTable)
{
    inst.banco()->Execute("insert into indibt (ncm, tribnac, tribimp) values ('22030000', 30, 40)");
    // The thirteen published fields: the rates, then the validity, key, version and source.
    const QString fim = ";01/01/2024;30/06/2024;A1B2C3;24.1.A;IBPT";
    const QString boa = "01012100;;0;x;4.20;5.10;18.00;0.00" + fim;
    const struct {
        const char* caso;
        QStringList linhas;
        qint64 falhaApos = -1;  // a read that fails after these bytes (the shared folder dropped)
        const char* motivo = "";  // what the message names
        bool semFimDeLinha = false;  // the last line stops without its line end
    } casos[] = {
        // A number that is no NCM, after a good line that would have been kept.
        {"nine digits", {"h", boa, "", "220210001;;0;y;4.20;5.10;18.00;0.00" + fim}, -1, "Linha 4: o código \"220210001\""},
        {"bad rate", {"h", boa, "22021000;;0;y;4.20;n/d;18.00;0.00" + fim}},
        {"short line", {"h", "01012100;;0;x;4.20;5.10"}, -1, "Linha 2 incompleta"},
        // A download cut inside each of the last five fields of its last line.
        {"cut in the validity start", {"h", boa, "22021000;;0;y;4.20;5.10;18.00;0.00;01/01"}, -1,
         "Linha 3 incompleta (código 22021000): 9 campos em vez de 13"},
        {"cut in the validity end", {"h", boa, "22021000;;0;y;4.20;5.10;18.00;0.00;01/01/2024;30/0"}, -1,
         "Linha 3 incompleta"},
        {"cut in the key", {"h", boa, "22021000;;0;y;4.20;5.10;18.00;0.00;01/01/2024;30/06/2024;A1"}, -1,
         "Linha 3 incompleta"},
        {"cut in the version", {"h", boa, "22021000;;0;y;4.20;5.10;18.00;0.00;01/01/2024;30/06/2024;A1B2C3;24"}, -1,
         "Linha 3 incompleta (código 22021000): 12 campos em vez de 13"},
        {"cut in the source", {"h", boa, "22021000;;0;y;4.20;5.10;18.00;0.00;01/01/2024;30/06/2024;A1B2C3;24.1.A;IB"},
         -1, "a linha 3 está cortada", true},
        {"a service row cut", {"h", boa, "115011000;;1;Servicos;11.00;12.00;0.00;3.00;01/01/2024"}, -1,
         "Linha 3 incompleta"},
        // The validity rule 778 reads a row by: a day the calendar lacks is no date.
        {"validity start no date", {"h", boa, "22021000;;0;y;4.20;5.10;18.00;0.00;31/02/2024;30/06/2024;A1B2C3;24.1.A;IBPT"},
         -1, "Linha 3 (código 22021000): data de vigência inválida \"31/02/2024\""},
        {"validity end no date", {"h", boa, "22021000;;0;y;4.20;5.10;18.00;0.00;01/01/2024;2024;A1B2C3;24.1.A;IBPT"},
         -1, "data de vigência inválida \"2024\""},
        // A row valid for one day passes; the next, ending the day before it starts, refuses the file.
        {"validity ends before it starts",
         {"h", boa, "65061010;;0;capacete;0.00;0.00;18.00;0.00;01/11/2026;01/11/2026;A1B2C3;26.2.A;IBPT",
          "65061090;;0;capacete;0.00;0.00;18.00;0.00;01/11/2026;31/10/2026;A1B2C3;26.2.A;IBPT", boa},
         -1, "Linha 4 (código 65061090): a vigência termina em 31/10/2026, antes de começar em 01/11/2026"},
        {"empty file", {}},
        {"header only", {"codigo;ex;tipo;descricao"}, -1, "nenhum NCM"},
        {"header and blank lines", {"codigo;ex;tipo;descricao", "", "  "}, -1, "nenhum NCM"},
        {"read fails after the first code", {"h", boa, "22021000;;0;y;4.20;5.10;18.00;0.00" + fim}, 82},
        {"read fails at once", {"h", boa}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.linhas.isEmpty() || c.semFimDeLinha)
            ASSERT_TRUE(text::WriteFileAtomic(csv(), text::EncodeCp1252(c.linhas.join("\r\n"))));
        else
            ASSERT_TRUE(text::WriteAllLines(csv(), c.linhas));
        std::optional<text::ReadFault> falha;
        if (c.falhaApos >= 0) {
            falha.emplace(csv(), c.falhaApos);
            dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Não foi possível ler o arquivo ") + csv());
        }
        frmimpibt w;
        w.Load();
        if (falha)
            w.Command1_Click();
        else
            importa(w, "ARQUIVO DA TABELA IBPT INVÁLIDO");
        EXPECT_TRUE(dialogos.messages().back().prompt.contains(Q(c.motivo))) << dialogos.messages().back().prompt.toStdString();
        EXPECT_EQ(valor("select count(*) from indibt").toInt(), 1);
        EXPECT_EQ(valor("select tribnac from indibt").toDouble(), 30.0);
        EXPECT_TRUE(fs::FileExists(csv()));
        EXPECT_FALSE(fs::FileExists(inst.dados() + "UPIBPT.TXT"));
        EXPECT_TRUE(w.Command1->isEnabled());
        EXPECT_TRUE(w.Command2->isEnabled());
        EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    }
}

// A table whose last line end is followed by the old end-of-file mark (Ctrl+Z), as older
// programs still write it, is read whole; a last line cut short stays refused with the mark
// after it, the table kept.
TEST_F(Fiscal2Ibpt, EndOfFileMarkAfterTheLastLineIsNoCut)
{
    inst.banco()->Execute("insert into indibt (ncm, tribnac, tribimp) values ('99999999', 1, 1)");
    const QString fim = ";01/01/2025;30/06/2025;9F3A1C;25.1.B;IBPT";
    const QStringList linhas = {"codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;"
                                "vigenciainicio;vigenciafim;chave;versao;fonte",
                                "01012100;;0;Reprodutores;4.20;5.10;18.00;0.00" + fim,
                                "22030000;;0;Cervejas;10.00;12.00;25.00;0.00" + fim};
    const struct {
        const char* caso;
        QByteArray fimDoArquivo;  // what follows the table's lines
        const char* mensagem;     // the last message of the import
        int linhasNaTabela;
    } casos[] = {
        {"Ctrl+Z depois do último fim de linha", "\r\n\x1A", "Concluído!", 2},
        {"dois Ctrl+Z", "\r\n\x1A\x1A", "Concluído!", 2},
        {"última linha cortada, Ctrl+Z depois", "\x1A", "a linha 3 está cortada", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QByteArray bytes = text::EncodeCp1252(linhas.join("\r\n"));
        if (c.linhasNaTabela == 1)
            bytes.chop(2);  // cut inside the source: "IB"
        ASSERT_TRUE(text::WriteFileAtomic(csv(), bytes + c.fimDoArquivo));
        frmimpibt w;
        w.Load();
        importa(w, c.linhasNaTabela == 1 ? "ARQUIVO DA TABELA IBPT INVÁLIDO" : "Concluído!");
        EXPECT_TRUE(dialogos.messages().back().prompt.contains(Q(c.mensagem)))
            << dialogos.messages().back().prompt.toStdString();
        EXPECT_EQ(valor("select count(*) from indibt").toInt(), c.linhasNaTabela);
        if (c.linhasNaTabela == 2) {
            EXPECT_NEAR(valor("select tribnac from indibt where ncm = '22030000'").toDouble(), 35.0, 1e-9);  // 10 + 25 + 0
            EXPECT_EQ(valor("select count(*) from indibt where ncm = '99999999'").toInt(), 0);
            // The next case starts from a table of its own.
            inst.banco()->Execute("delete from indibt");
            inst.banco()->Execute("insert into indibt (ncm, tribnac, tribimp) values ('99999999', 1, 1)");
        } else {
            EXPECT_EQ(valor("select count(*) from indibt where ncm = '99999999'").toInt(), 1);
        }
    }
}

// The table as it is published: the products (tipo 0) followed by the services, NBS codes of
// nine digits (tipo 1) and LC 116 codes (tipo 2), in the thirteen columns of the download.
TEST_F(Fiscal2Ibpt, PublishedFileTakesTheProductsAndLeavesTheServices)
{
    inst.banco()->Execute("insert into indibt (ncm, tribnac, tribimp) values ('99999999', 1, 1)");
    const QString fim = ";01/01/2025;30/06/2025;9F3A1C;25.1.B;IBPT";
    ASSERT_TRUE(text::WriteAllLines(
        csv(), {"codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                "vigenciafim;chave;versao;fonte",
                "00000000;;0;PRODUTO NAO ESPECIFICADO;13.45;15.45;18.00;0.00" + fim,
                "115011000;;1;Servicos de construcao;11.00;12.00;0.00;3.00" + fim,
                "01012100;;0;Reprodutores;4.20;5.10;18.00;0.00" + fim,
                "0101;;2;Analise e desenvolvimento de sistemas;13.45;15.45;0.00;2.00" + fim,
                "99999999;;0;Ultimo codigo;1.00;2.00;3.00;4.00" + fim,
                "1401;;2;Lubrificacao, limpeza;13.45;15.45;0.00;5.00" + fim,
                "129999999;;1;Ultimo NBS;11.00;12.00;0.00;5.00" + fim}));
    frmimpibt w;
    w.Load();
    importa(w, "Concluído!\r\n3 linha(s) de produtos (NCM) importada(s); 4 linha(s) de serviços (NBS e LC 116)");

    EXPECT_EQ(*text::ReadAllLines(inst.dados() + "NcmValidos.txt"), (QStringList{"00000000", "01012100", "99999999"}));
    EXPECT_EQ(valor("select count(*) from indibt").toInt(), 3);
    EXPECT_NEAR(valor("select tribnac from indibt where ncm = '99999999'").toDouble(), 8.0, 1e-9);
    EXPECT_NEAR(valor("select tribimp from indibt where ncm = '00000000'").toDouble(), 33.45, 1e-9);
    // Each row keeps the validity the file gives it, first and last day included.
    EXPECT_EQ(valor("select vigenciainicio || ' ' || vigenciafim from indibt where ncm = '01012100'").toString(),
              "2025-01-01 2025-06-30");
    // A four-digit service code is no NCM of the table.
    EXPECT_EQ(valor("select count(*) from indibt where ncm in ('00000101', '00001401')").toInt(), 0);
    EXPECT_FALSE(fs::FileExists(csv()));
    EXPECT_TRUE(fs::FileExists(inst.dados() + "UPIBPT.TXT"));
}

// A line whose code is no number (a sign, an exponent, a comma, a word, a note) is passed over
// without a word, as the import always did; the rows around it are the table.
TEST_F(Fiscal2Ibpt, LineWhoseCodeIsNoNumberIsPassedOver)
{
    inst.banco()->Execute("insert into indibt (ncm, tribnac, tribimp) values ('99999999', 1, 1)");
    const QString fim = ";01/01/2024;30/06/2024;A1B2C3;24.1.A;IBPT";
    ASSERT_TRUE(text::WriteAllLines(csv(), {"codigo;ex;tipo;descricao", "01012100;;0;x;4.20;5.10;18.00;0.00" + fim,
                                            "-1;;0;y;4.20;5.10;18.00;0.00" + fim, "1e20;;0;y;4.20;5.10;18.00;0.00" + fim,
                                            "\"2,5\";;0;y;4.20;5.10;18.00;0.00" + fim,
                                            "SERVICO;;0;y;1.00;1.00;1.00;1.00", "Fim da tabela",
                                            "22021000;;0;z;1.00;2.00;3.00;4.00" + fim}));
    frmimpibt w;
    w.Load();
    importa(w, "Concluído!");
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbInformation);
    EXPECT_EQ(*text::ReadAllLines(inst.dados() + "NcmValidos.txt"), (QStringList{"01012100", "22021000"}));
    EXPECT_EQ(valor("select count(*) from indibt").toInt(), 2);
    EXPECT_NEAR(valor("select tribnac from indibt where ncm = '22021000'").toDouble(), 8.0, 1e-9);
}

TEST_F(Fiscal2Ibpt, NoConfirmDoesNothing)
{
    inst.banco()->Execute("insert into indibt (ncm) values ('22030000')");
    ASSERT_TRUE(text::WriteAllLines(csv(), {"codigo;ex;tipo;descricao", "01012100;;0;x;4.20;5.10;18.00;0.00"}));
    frmimpibt w;
    w.Load();
    dialogos.expectMsg("Confirma?", dlg::vbNo);
    w.Command1_Click();
    EXPECT_EQ(valor("select count(*) from indibt").toInt(), 1);
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_TRUE(fs::FileExists(csv()));
}

TEST_F(Fiscal2Ibpt, DownloadHandsOverInIbptMode)
{
    frmimpibt w;
    w.Load();
    // Without the update window (or when the clerk leaves it), nothing is waiting.
    janelas::Registra("frmatual", [] {});
    dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("--- ERRO --- TABELA NÃO BAIXADA!"));
    w.Command3_Click();

    QString modo;
    janelas::Registra("frmatual", [&] {
        modo = Var.RetornoBusca.toString();
        fs::CopyFile(kFixture, csv());
    });
    dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Concluído!"));
    w.Command3_Click();
    EXPECT_EQ(modo, "IBPT");
    EXPECT_EQ(Var.RetornoBusca.toString(), "");
    EXPECT_EQ(valor("select count(*) from indibt").toInt(), 6);
    EXPECT_EQ(frmimpibt::LegendaDownload(), "INICIAR DOWNLOAD DA TABELA DO IBPT");
    janelas::Reinicia();
}

TEST_F(Fiscal2Ibpt, LoadAddsMissingColumnsOnce)
{
    auto d = inst.banco();
    d->Execute("drop table indibt");
    d->Execute("create table indibt (ncm TEXT, tribnac REAL, tribimp REAL)");
    d->Execute("insert into indibt values ('22030000', 1, 2)");
    // The window opens the file anew, as the program does at each start.
    d.reset();
    {
        frmimpibt w;
        w.Load();
        EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    }
    d = inst.banco();
    for (const char* c : {"orig", "Pfederal", "Pimportado", "Pestado", "Pmun", "vigenciainicio", "vigenciafim"})
        EXPECT_NO_THROW(d->OpenRecordset(QStringLiteral("select %1 from indibt").arg(Q(c)))) << c;
    EXPECT_FALSE(schema::AddLaterColumns(*d));
    // A fresh installation has them all.
    TempInstall nova;
    EXPECT_FALSE(schema::AddLaterColumns(*nova.banco()));
}

TEST_F(Fiscal2Ibpt, FullSizeTableImportsQuickly)
{
    QStringList linhas{"codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal"};
    for (int i = 0; i < 15000; ++i)
        linhas << QStringLiteral("%1;;0;Produto %2;%3.45;15.45;18.00;0.00;01/01/2024;30/06/2024;A1B2C3;24.1.A;IBPT")
                      .arg(10000000 + i)
                      .arg(i)
                      .arg(i % 30);
    ASSERT_TRUE(text::WriteAllLines(csv(), linhas));
    frmimpibt w;
    w.Load();
    QElapsedTimer t;
    t.start();
    // While the table is written no event runs: another workstation is never kept waiting
    // on a window, and no other window writes inside the transaction.
    OutraEstacao outra(inst.dados() + "dados.mdb");
    importa(w);
    EXPECT_GT(outra.tentativas(), 0);
    EXPECT_FALSE(outra.barrada());
    EXPECT_EQ(valor("select count(*) from indibt").toInt(), 15000);
    std::printf("15000 IBPT rows imported in %lld ms\n", static_cast<long long>(t.elapsed()));
}

TEST_F(Fiscal2Ibpt, CloseIsRefusedWhileImporting)
{
    poeArquivo(kFixture);
    frmimpibt w;
    w.Load();
    bool tentou = false;
    // The progress repaint runs the event loop: a close request then must not end the window.
    QMetaObject::invokeMethod(&w, [&] {
        tentou = true;
        w.Unload();
    }, Qt::QueuedConnection);
    importa(w);
    EXPECT_TRUE(tentou);
    EXPECT_EQ(valor("select count(*) from indibt").toInt(), 6);
}

}  // namespace
