// The DANFE routines without a window: the DANFE printer's command lines, the companion file,
// the names of the copies and the commands for the command-file monitor.
#include "support/unidanfe_padrao.h"
#include "danfe_apoio.h"

#include "support/dialog_script.h"

#include <gtest/gtest.h>

namespace copias {

namespace {

TEST(DanfeRotinas, EveryDanfePrinterLineReachesTheProgramAsSeparateArguments)
{
    TempInstall inst;
    proc::Recorder rec;
    // A path with blanks, commas and parentheses stays one argument.
    const QString x = "/dados/Notas (2024), maio/" + kChave + "-procNFe.xml";
    const QString c = "/dados/Notas (2024), maio/" + kChave + "-procNFedanfe.xml";
    struct Caso {
        QStringList args;
        QStringList esperado;
    };
    const std::vector<Caso> casos = {
        {danfe::ArgsDanfe(x, c), {"a=" + x, "au=" + c}},
        {danfe::ArgsDanfe(x, ""), {"a=" + x, "au="}},
        {danfe::ArgsXml(x), {"a=" + x}},
        {danfe::ArgsCancelada(x), {"a=" + x, "cc=1"}},
        {danfe::ArgsSimplificado("/dados/Notas (2024), maio/", kChave + "-procNFe.xml"), {"a=" + x, "c=DANFE_SIMPL"}},
        {danfe::ArgsSimplificado("/dados/Notas (2024), maio", kChave + "-procNFe.xml"), {"a=" + x, "c=DANFE_SIMPL"}},
        {danfe::ArgsLoteCancelada(x), {"v=0", "cc=1", "v=1", "a=" + x}},
        {danfe::ArgsLote(x), {"v=0", "m=1", "a=" + x}},
        {danfe::ArgsConfigurar(), {"configurar=1"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.esperado.join(' ').toStdString());
        rec.clear();
        EXPECT_TRUE(danfe::IniciaUniDanfe(caso.args));
        ASSERT_EQ(rec.calls().size(), 1u);
        EXPECT_EQ(rec.calls()[0].kind, proc::Recorder::Call::Start);
        EXPECT_EQ(rec.calls()[0].program, kUniDanfePadrao);
        EXPECT_EQ(rec.calls()[0].args, caso.esperado);
        EXPECT_TRUE(rec.calls()[0].options.maximized);
        EXPECT_FALSE(rec.calls()[0].options.wait);
    }
}

TEST(DanfeRotinas, OutsideProgramsComeFromTheWorkstationSettingsWithTheDefaults)
{
    TempInstall inst;
    EXPECT_EQ(danfe::ProgramaUniDanfe(), kUniDanfePadrao);
    EXPECT_EQ(danfe::ProgramaEditor(), "notepad.exe");
    EXPECT_EQ(danfe::ProgramaSuporte(), "");

    ASSERT_TRUE(fs::CreateFolder(inst.programa() + "UniDanfe", true));
    ASSERT_TRUE(text::WriteAllLines(inst.programa() + "UniDanfe/unidanfe", {"#!/bin/sh"}));
    inst.escrevePrograma("unidanfe.ini", {inst.programa() + "unidanfe/UNIDANFE  "});
    inst.escrevePrograma("editor.ini", {"/usr/bin/mousepad"});
    ASSERT_TRUE(text::WriteAllLines(inst.programa() + "suporte.exe", {"MZ"}));
    EXPECT_EQ(danfe::ProgramaUniDanfe(), inst.programa() + "UniDanfe/unidanfe");
    EXPECT_EQ(danfe::ProgramaEditor(), "/usr/bin/mousepad");
    EXPECT_EQ(danfe::ProgramaSuporte(), inst.programa() + "suporte.exe");
}

TEST(DanfeRotinas, CompanionFileWithAndWithoutLogo)
{
    TempInstall inst;
    Var.PastaAutorizados = inst.root() + "aut/";
    ASSERT_TRUE(fs::CreateFolder(Var.PastaAutorizados + "052024", true));
    const QString c = danfe::ArquivoCompanheiro("052024", kChave);
    EXPECT_EQ(c, Var.PastaAutorizados + "052024/" + kChave + "-procNFedanfe.xml");

    ASSERT_TRUE(danfe::GravaCompanheiro(c, "NT"));
    EXPECT_EQ(lerArquivo(c), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                             "<outrasInfDANFe>\r\n"
                             "<poweredby>Tarvonel Informatica (11) 3000-4500</poweredby>\r\n"
                             "<poweredsite>www.nordelix.com.br</poweredsite>\r\n"
                             "</outrasInfDANFe>\r\n");

    // Written anew each time; a logo path is escaped and kept in UTF-8, as the file declares.
    ASSERT_TRUE(danfe::GravaCompanheiro(c, "C:\\Logos\\Pão & Cia.bmp"));
    const QStringList linhas = QString::fromUtf8(lerArquivo(c)).split("\r\n");
    ASSERT_EQ(linhas.size(), 7);  // six lines and the end of the last one
    EXPECT_EQ(linhas[2], "<logotipo>C:\\Logos\\Pão &amp; Cia.bmp</logotipo>");
    EXPECT_EQ(linhas[5], "</outrasInfDANFe>");
}

TEST(DanfeRotinas, SavedCopyNamesDropLeadingZerosAndStayInTheirFolder)
{
    const QString pasta = "/home/loja/pdf/";
    EXPECT_EQ(danfe::CopiaSalva(pasta, "000000000000123", "JOSE DA SILVA"), pasta + "NF_123_JOSE DA SILVA.pdf");
    EXPECT_EQ(danfe::CopiaSalva("/home/loja/pdf", "123", "A"), pasta + "NF_123_A.pdf");
    // A name that would climb out of the folder, or name another one, stays a plain name.
    EXPECT_EQ(danfe::CopiaSalva(pasta, "7", "../../etc/passwd"), pasta + "NF_7_.._.._etc_passwd.pdf");
    EXPECT_EQ(danfe::CopiaSalva(pasta, "7", "C:\\Windows\\X"), pasta + "NF_7_C__Windows_X.pdf");
    EXPECT_EQ(danfe::CopiaSalva(pasta, "7", "A*B?\"C\"<D>|E\r\n"), pasta + "NF_7_A_B__C__D__E__.pdf");

    EXPECT_EQ(danfe::NomeExportacaoPdf("001", "000000123"), "NFe_1_123.pdf");
    EXPECT_EQ(danfe::NomeExportacaoXml("001", "000000123"), "NFe_1_123.xml");
    EXPECT_EQ(danfe::NomeExportacaoPdf("1", "000000000000123"), "NFe_1_123.pdf");
    EXPECT_EQ(danfe::NomeExportacaoXml("10", "000000000001234"), "NFe_10_1234.xml");
}

TEST(DanfeRotinas, MonitorCommandsKeepEveryPathWhole)
{
    EXPECT_EQ(danfe::ComandoDanfePdf("/a/b c/K-procNFe.xml"), "nfe.imprimirdanfepdf(/a/b c/K-procNFe.xml)");
    EXPECT_EQ(danfe::ComandoDanfePdf("/a/Notas (1), b/K.xml"), "nfe.imprimirdanfepdf(\"/a/Notas (1), b/K.xml\")");
    EXPECT_EQ(danfe::ComandoDanfeImpressao("/a/K.xml"), "nfe.imprimirdanfe(/a/K.xml,,,,1,,,,)");
    EXPECT_EQ(danfe::ComandoEventoPdf("/a/E.xml", "/a/N.xml", true), "NFe.ImprimirEventoPDF(/a/E.xml,/a/N.xml,,true)");
    EXPECT_EQ(danfe::ComandoEventoPdf("/a/E.xml", "/a/N (2).xml", false),
              "NFe.ImprimirEventoPDF(/a/E.xml,\"/a/N (2).xml\")");
    // A path that could end the command and start another one is refused.
    EXPECT_EQ(danfe::ComandoDanfePdf("/a/x\").nfe.outro(\"y.xml"), std::nullopt);
    EXPECT_EQ(danfe::ComandoDanfePdf("/a/x\r\nnfe.outro(y).xml"), std::nullopt);
    EXPECT_EQ(danfe::ComandoEventoPdf("/a/E.xml", "/a/N\".xml", true), std::nullopt);
}

TEST(DanfeRotinas, CommandReplacesTheFileAndDropsAnEarlierAnswer)
{
    TempInstall inst;
    ASSERT_TRUE(fs::CreateFolder(acbr::Pasta(), true));
    ASSERT_TRUE(text::WriteAllLines(acbr::Pasta() + "SAI.TXT", {"OK: Arquivo criado em: /velho.pdf"}));
    ASSERT_TRUE(text::WriteAllLines(acbr::Pasta() + "Ent.txt", {"linha antiga", "outra"}));
    QString erro;
    ASSERT_TRUE(danfe::EnviaComando("nfe.imprimirdanfepdf(/a/K.xml)", &erro)) << erro.toStdString();
    EXPECT_FALSE(fs::FileExists(acbr::Pasta() + "sai.txt"));
    EXPECT_EQ(lerArquivo(acbr::Pasta() + "ent.txt"), "nfe.imprimirdanfepdf(/a/K.xml)\r\n");
    EXPECT_EQ(fs::ListFiles(acbr::Pasta()), QStringList{"Ent.txt"});
}

TEST(DanfeRotinas, WaitEndsWhenTheMinuteTurnsUnlessTheUserWaitsOn)
{
    TempInstall inst;
    clk::TestClock relogio(QDateTime(QDate(2024, 5, 6), QTime(10, 41, 30)));
    relogio.SetFastTimers(true);
    int perguntas = 0;
    EXPECT_FALSE(danfe::AguardaAteVirarMinuto([] { return false; }));
    EXPECT_EQ(relogio.Now().time().minute(), 42);
    // Yes waits until the next change of minute; the question comes once per minute.
    EXPECT_FALSE(danfe::AguardaAteVirarMinuto([] { return false; }, [&] { return ++perguntas < 3; }));
    EXPECT_EQ(perguntas, 3);
    EXPECT_EQ(relogio.Now().time().minute(), 45);
    EXPECT_TRUE(danfe::AguardaAteVirarMinuto([&] { return relogio.Now().time().second() == 10; }));
}

}  // namespace

}  // namespace copias
