// "Exportar" of the emission monitor: the DANFE PDF made by the command-file monitor while the
// user chooses the file, saved there with a copy of the XML beside it.
#include "danfe_apoio.h"

#include "support/dialog_script.h"
#include "support/execucao_morta.h"

#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

namespace copias {

namespace {

// The user takes a moment in the save dialog: long enough for the monitor to make the PDF
// when it is working.
class UsuarioLento : public DialogScript {
public:
    QString onSaveFile(const QString& title, const QString& dir, const QString& filter,
                       const QString& defaultExt) override
    {
        if (espera)
            esperaAte([] { return fs::FileExists(danfe::PdfDanfeMonitor(kChave)); }, 5000);
        return DialogScript::onSaveFile(title, dir, filter, defaultExt);
    }
    bool espera = true;
};

TEST(DanfeExporta, PdfAndXmlGoWhereTheUserChose)
{
    Copias c;
    frmnfe& w = c.pronto();
    const QString pasta = c.inst.root() + "Exportadas (maio), 2024/";
    ASSERT_TRUE(fs::CreateFolder(pasta));
    // An earlier export into the folder was killed midway: its temporary goes with this one.
    const QString morto = morta::Temporario(pasta + "NFe_1_123.xml", "<nfeProc><parcial");
    ASSERT_FALSE(morto.isEmpty());
    UsuarioLento d;
    d.queueFile(pasta + "cliente sete.pdf");
    d.expectMsg("Procedimento concluído com sucesso!");

    danfe::Ferramentas(w).Command11->click();

    ASSERT_EQ(d.paths().size(), 1u);
    EXPECT_EQ(d.paths()[0].kind, AskedPath::Save);
    EXPECT_EQ(d.paths()[0].title, "ONDE SALVAR O ARQUIVO");
    EXPECT_EQ(d.paths()[0].dir, "NFe_1_123.pdf");
    EXPECT_EQ(c.acbr->linhas(), QStringList{"nfe.imprimirdanfepdf(" + c.xml() + ")"});
    EXPECT_TRUE(lerArquivo(pasta + "cliente sete.pdf").startsWith("%PDF"));
    // The XML copy keeps its fixed name, whatever the PDF was called.
    EXPECT_EQ(lerArquivo(pasta + "NFe_1_123.xml"), lerArquivo(c.xml()));
    EXPECT_EQ(fs::ListFiles(pasta).size(), 2);
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden).size(), 2) << "temporário da exportação morta";
    EXPECT_EQ(fs::ListFiles(acbr::PastaPdf()), QStringList());
    EXPECT_EQ(d.messages().at(0).buttons, dlg::vbInformation);
    EXPECT_EQ(d.messages().at(0).title, "Atenção");
}

TEST(DanfeExporta, AnExistingFileIsReplacedOnlyOnceTheNewPdfIsThere)
{
    Copias c;
    frmnfe& w = c.pronto();
    const QString destino = c.inst.root() + "NFe_1_123.pdf";
    ASSERT_TRUE(text::WriteFileAtomic(destino, "meu arquivo"));
    const QString pergunta = "Já existe um arquivo com esse mesmo nome no caminho informado! Deseja prosseguir?";

    {  // No: nothing changes, though the monitor had the command.
        UsuarioLento d;
        d.queueFile(destino).expectMsg(pergunta, dlg::vbNo);
        danfe::ExportaDanfe(w);
        EXPECT_EQ(d.messages().at(0).buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
        EXPECT_EQ(lerArquivo(destino), "meu arquivo");
        EXPECT_EQ(c.acbr->linhas().size(), 1);
    }
    fs::DeleteFile(danfe::PdfDanfeMonitor(kChave));
    {  // Yes, but the monitor is too slow: the user's file is kept.
        c.acbr->setMudo(true);
        UsuarioLento d;
        d.espera = false;
        d.queueFile(destino).expectMsg(pergunta, dlg::vbYes);
        d.expectMsg("--- ERRO --- Problemas ao exportar NF-e em PDF! Tenta novamente!");
        danfe::ExportaDanfe(w);
        EXPECT_EQ(d.messages().at(1).buttons, dlg::vbCritical);
        EXPECT_EQ(lerArquivo(destino), "meu arquivo");
        EXPECT_FALSE(fs::FileExists(c.inst.root() + "NFe_1_123.xml"));
    }
    {  // Yes with the PDF made: replaced.
        c.acbr->setMudo(false);
        UsuarioLento d;
        d.queueFile(destino).expectMsg(pergunta, dlg::vbYes).expectMsg("Procedimento concluído com sucesso!");
        danfe::ExportaDanfe(w);
        EXPECT_TRUE(lerArquivo(destino).startsWith("%PDF"));
        EXPECT_TRUE(fs::FileExists(c.inst.root() + "NFe_1_123.xml"));
    }
}

TEST(DanfeExporta, CancelMissingMonitorAndNothingListed)
{
    Copias c;
    frmnfe& w = c.pronto();
    {
        UsuarioLento d;
        d.espera = false;
        d.queueFile("");
        danfe::ExportaDanfe(w);
        EXPECT_TRUE(d.messages().empty());
    }
    {
        ASSERT_TRUE(QDir(acbr::Pasta()).removeRecursively());
        c.acbr->stop();
        DialogScript d;
        d.expectMsg("Erro! Componente Gerador do PDF não instalado! Contate o suporte!");
        danfe::ExportaDanfe(w);
        EXPECT_EQ(d.messages().at(0).buttons, dlg::vbExclamation);
        EXPECT_TRUE(d.paths().empty());
        EXPECT_FALSE(fs::FolderExists(acbr::Pasta()));
    }
    {
        ASSERT_TRUE(fs::CreateFolder(acbr::Pasta()));
        w.File1->setPattern("nada-procNFe.xml");
        w.File1->Refresh();
        DialogScript d;
        d.expectMsg("--- ERRO --- Problemas ao exportar NF-e em PDF! Tenta novamente!");
        danfe::ExportaDanfe(w);
        EXPECT_TRUE(d.paths().empty());
        EXPECT_FALSE(fs::FileExists(acbr::Entrada()));
    }
}

}  // namespace

}  // namespace copias
