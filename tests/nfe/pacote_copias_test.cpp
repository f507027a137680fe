// A run that looks at its folders again between its batches (pacote::CopiasNasPastas, as the late
// answers' recording keeps it): what a batch copies there itself, and what another program makes
// or removes there meanwhile, is what the next batch finds, on a drive of this machine (whose
// watch tells each change) as on a share (where every change has the folder listed anew).
#include "nfe/pacote_mes.h"
#include "platform/fs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// As another program writes and removes: straight to the system, past the program's layer.
void CriaDeOutro(const QString& caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
}

void RemoveDeOutro(const QString& caminho) { ASSERT_EQ(::unlink(QFile::encodeName(caminho).constData()), 0); }

struct Caso {
    const char* nome;
    std::function<void(const QString& pasta)> outro;  // what another program does in the while
    QStringList achados, ausentes;                    // asked of the next batch (any case)
};

class PacoteCopias : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { fs::SetFolderCacheTestHook(true, false); }
};

TEST_P(PacoteCopias, OQueOLoteEscreveEOQueOutroProgramaMudaSaoVistosNoLoteSeguinte)
{
    const Caso casos[] = {
        {"só as cópias do lote", [](const QString&) {}, {"Nosso1.xml", "NOSSO2.XML", "antigo.xml"}, {"Deles.xml"}},
        {"um arquivo de outro programa", [](const QString& p) { CriaDeOutro(p + "Deles.xml"); },
         {"Nosso1.xml", "nosso2.xml", "DELES.XML", "Antigo.xml"}, {}},
        {"um arquivo removido por outro programa", [](const QString& p) { RemoveDeOutro(p + "Antigo.xml"); },
         {"Nosso1.xml", "Nosso2.xml"}, {"Antigo.xml", "Deles.xml"}},
        {"uma cópia do lote removida por outro programa", [](const QString& p) { RemoveDeOutro(p + "Nosso1.xml"); },
         {"Nosso2.xml", "Antigo.xml"}, {"Nosso1.xml"}},
    };
    fs::SetFolderCacheTestHook(GetParam(), false);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        const QString pasta = dir.path() + "/Copias/";
        ASSERT_TRUE(QDir().mkpath(pasta));
        const QString fonte = dir.path() + "/resposta.txt";
        CriaDeOutro(fonte);
        CriaDeOutro(pasta + "Antigo.xml");
        pacote::CopiasNasPastas copias(true);
        copias.Confere();
        ASSERT_EQ(copias.Caminho(pasta + "ANTIGO.XML"), pasta + "Antigo.xml");
        ASSERT_EQ(copias.Caminho(pasta + "Nosso1.xml"), "");
        // The batch's copies, noted as its own; another program at work in the same while.
        const QList<fs::FileCopy> lote{{fonte, pasta + "Nosso1.xml"}, {fonte, pasta + "Nosso2.xml"}};
        ASSERT_EQ(fs::CopyFiles(lote), QList<bool>({true, true}));
        c.outro(pasta);
        copias.Escritos({pasta + "Nosso1.xml", pasta + "Nosso2.xml"});
        copias.Confere();
        for (const QString& n : c.achados)
            EXPECT_EQ(copias.Caminho(pasta + n).toLower(), (pasta + n).toLower()) << n.toStdString();
        for (const QString& n : c.ausentes)
            EXPECT_EQ(copias.Caminho(pasta + n), "") << n.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, PacoteCopias, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Local" : "Share"); });

}  // namespace
