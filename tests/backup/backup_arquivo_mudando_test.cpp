#include "backup_fixture.h"

#include "backup/frmbackupendrive.h"
#include "platform/clock.h"
#include "support/dialog_script.h"
#include "support/escritor_mapeado.h"
#include "support/qt_env.h"

#include <QFileInfo>
#include <QPushButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The monitor's answer the backup reads while the monitor rewrites it in place, line by line:
// when the backup reads it, the first lines are the new ones and the rest still the old.
QByteArray LinhasResposta(char versao, int de, int ate)
{
    QByteArray linhas;
    for (int i = de; i < ate; ++i)
        linhas += QByteArray("cStat=") + versao + QByteArray::number(100 + i) + "|xMotivo=linha " + versao + "\r\n";
    return linhas;
}

class BackupArquivoMudando : public BackupFixture {
protected:
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9))};

    void TearDown() override
    {
        zipio::SetReadTestHook({});
        BackupFixture::TearDown();
    }

    // The backup run from its window to the folder destino, as the clerk confirms it, ending in
    // success or in the failure: the copies it left there.
    QStringList BackupPelaJanela(const QString& destino, bool conclui)
    {
        bkp::frmbackupendrive w;
        w.Load();
        dialogs.queueFolder(destino);
        dialogs.expectMsg("Confirma o Bkp na pasta abaixo?\r\n" + destino, dlg::vbYes);
        dialogs.expectMsg(conclui ? QStringLiteral("Backup concluído com sucesso!")
                                  : QStringLiteral("Erro! O backup não foi concluído"));
        w.Command3->click();
        dialogs.verify();
        zipio::SetReadTestHook({});
        return QDir(destino).entryList(QDir::Files);
    }

    // A file that changed at each of the five reads: nothing copied, the failure names it.
    void ConfereQueMudouSempre(int leituras, const QStringList& copias, const QString& arquivo)
    {
        EXPECT_EQ(leituras, 5);
        EXPECT_TRUE(copias.isEmpty());
        const QString texto = dialogs.messages().back().prompt;
        EXPECT_TRUE(texto.contains(arquivo)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromUtf8("mudou a cada uma das 5 leituras"))) << texto.toStdString();
    }

    // Rewrites the file in place with conteudo; horaMantida puts its time back as it was, as
    // when the writing falls in the clock tick of the read.
    static void Reescreve(const QString& arquivo, const QByteArray& conteudo, bool horaMantida)
    {
        const QByteArray nome = QFile::encodeName(arquivo);
        struct stat antes {};
        ASSERT_EQ(::stat(nome.constData(), &antes), 0);
        const int fd = ::open(nome.constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, conteudo.constData(), size_t(conteudo.size()), 0), conteudo.size());
        if (conteudo.size() < antes.st_size) {
            ASSERT_EQ(::ftruncate(fd, conteudo.size()), 0);
        }
        if (horaMantida) {
            const struct timespec tempos[2] = {antes.st_atim, antes.st_mtim};
            ASSERT_EQ(::futimens(fd, tempos), 0);
        }
        ::close(fd);
    }
};

// Rewritten during its reads, the answer goes into the backup whole as it then is: read again
// until a read finds it still, up to five reads. One that changes at every one of the five
// reads fails the backup, naming it and saying it kept changing; nothing is copied then.
TEST_F(BackupArquivoMudando, AFileRewrittenWhileReadIsReadAgainOrTheBackupSaysItKeptChanging)
{
    const QByteArray velho = LinhasResposta('A', 0, 40);
    const QByteArray novo = LinhasResposta('B', 0, 40);
    const QByteArray rasgado = LinhasResposta('B', 0, 17) + LinhasResposta('A', 17, 40);
    struct Caso {
        const char* nome;
        int leiturasQueMudam;  // the reads after which the monitor writes again
        bool horaMantida;      // its writing keeps the file's time (the read's clock tick)
        QByteArray finalEscrito;  // what the monitor leaves at its last writing
        bool conclui;
    };
    const QByteArray maior = novo + "cStat=B999|xMotivo=linha nova\r\n";
    const QByteArray menor = novo.left(200);
    const Caso casos[] = {
        {"hora mantida, termina depois da 1a leitura", 1, true, novo, true},
        {"hora nova, termina depois da 1a leitura", 1, false, novo, true},
        {"cresce depois da 1a leitura", 1, false, maior, true},
        {"encolhe depois da 1a leitura", 1, true, menor, true},
        {"muda depois de 4 leituras, a 5a o acha parado", 4, true, novo, true},
        {"muda depois de cada uma das 5 leituras", 5, true, novo, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString pasta = caminho(QStringLiteral("dados-%1").arg(int(&c - casos)));
        const QString resposta = pasta + "/retorno/000123-num-lot.txt";
        const QString destino = caminho(QStringLiteral("pendrive-%1").arg(int(&c - casos)));
        ASSERT_TRUE(arquivosteste::Escreve(pasta + "/leia.txt", "outro arquivo"));
        ASSERT_TRUE(arquivosteste::Escreve(resposta, c.leiturasQueMudam > 1 ? velho : rasgado));
        ASSERT_TRUE(QDir().mkpath(destino));
        pastas({"S|" + pasta});

        int leituras = 0;
        zipio::SetReadTestHook([&](const QString& arquivo, int leitura) {
            if (arquivo != resposta)
                return;
            ++leituras;
            if (leitura > c.leiturasQueMudam)
                return;
            // Between the reads the file goes from the old lines to the new and back; the last
            // writing leaves what the case says.
            const QByteArray agora = leitura == c.leiturasQueMudam ? c.finalEscrito : leitura % 2 ? rasgado : velho;
            Reescreve(resposta, agora, c.horaMantida);
        });

        const QStringList copias = BackupPelaJanela(destino, c.conclui);
        if (c.conclui) {
            EXPECT_EQ(leituras, c.leiturasQueMudam + 1);
            ASSERT_EQ(copias.size(), 1);
            ASSERT_TRUE(zipio::ExtractAll(destino + "/" + copias[0], caminho("volta")));
            EXPECT_EQ(le(caminho("volta/retorno/000123-num-lot.txt")), c.finalEscrito);
            EXPECT_EQ(le(caminho("volta/leia.txt")), QByteArray("outro arquivo"));
            QDir(caminho("volta")).removeRecursively();
        } else {
            ConfereQueMudouSempre(leituras, copias, resposta);
        }
    }
}

// A file larger than the backup's piece of work (1 MiB, a monitor's long answer, another
// program's log) is read in several pieces: rewritten between them, the pieces read before hold
// the old lines and those after the new. It follows the rule of the small ones: read again,
// what was already packed of it dropped, until a read finds it still; one changing at every
// one of the five reads fails the backup, naming it, and nothing is copied.
TEST_F(BackupArquivoMudando, AFileOfSeveralPiecesRewrittenWhileReadIsReadAgainOrTheBackupSaysItKeptChanging)
{
    // About 3.3 MB: four pieces, the last one short.
    const QByteArray velho = LinhasResposta('A', 0, 110'000);
    const QByteArray novo = LinhasResposta('B', 0, 110'000);
    const QByteArray outro = LinhasResposta('C', 0, 110'000);
    ASSERT_GT(velho.size(), 3 << 20);
    ASSERT_EQ(velho.size(), novo.size());
    const QByteArray maior = novo + LinhasResposta('D', 0, 40'000);
    const QByteArray menorQueUmPedaco = novo.left((1 << 20) - 7);
    struct Caso {
        const char* nome;
        int leiturasQueMudam;  // the reads in which the program writes again
        int depoisDoPedaco;    // after which piece of such a read
        bool horaMantida;
        QByteArray finalEscrito;
        bool conclui;
    };
    const Caso casos[] = {
        {"hora mantida, reescrito depois do 1o pedaço", 1, 1, true, novo, true},
        {"hora mantida, reescrito depois do 3o pedaço", 1, 3, true, novo, true},
        {"hora nova, reescrito depois do 2o pedaço", 1, 2, false, novo, true},
        {"cresce depois do 1o pedaço", 1, 1, false, maior, true},
        {"encolhe para menos de um pedaço, hora mantida", 1, 1, true, menorQueUmPedaco, true},
        {"muda em 4 leituras, a 5a o acha parado", 4, 2, true, novo, true},
        {"muda em cada uma das 5 leituras", 5, 1, false, novo, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString pasta = caminho(QStringLiteral("grande-%1").arg(int(&c - casos)));
        const QString log = pasta + "/retorno/monitor.log";
        const QString destino = caminho(QStringLiteral("pendrive-grande-%1").arg(int(&c - casos)));
        ASSERT_TRUE(arquivosteste::Escreve(pasta + "/leia.txt", "outro arquivo"));
        ASSERT_TRUE(arquivosteste::Escreve(pasta + "/retorno/zz-depois.txt", "o arquivo seguinte"));
        ASSERT_TRUE(arquivosteste::Escreve(log, velho));
        ASSERT_TRUE(QDir().mkpath(destino));
        pastas({"S|" + pasta});

        int leituras = 0, leituraAtual = 0, pedacos = 0;
        zipio::SetReadTestHook([&](const QString& arquivo, int leitura) {
            if (arquivo != log)
                return;
            if (leitura != leituraAtual) {
                leituraAtual = leitura;
                pedacos = 0;
                ++leituras;
            }
            if (++pedacos != c.depoisDoPedaco || leitura > c.leiturasQueMudam)
                return;
            const QByteArray agora = leitura == c.leiturasQueMudam ? c.finalEscrito : leitura % 2 ? outro : velho;
            Reescreve(log, agora, c.horaMantida);
        });

        const QStringList copias = BackupPelaJanela(destino, c.conclui);
        if (c.conclui) {
            EXPECT_EQ(leituras, c.leiturasQueMudam + 1);
            ASSERT_EQ(copias.size(), 1);
            const QString zip = destino + "/" + copias[0];
            EXPECT_EQ(UnzipTest(zip), QString());
            ASSERT_TRUE(zipio::ExtractAll(zip, caminho("volta")));
            const QByteArray lido = le(caminho("volta/retorno/monitor.log"));
            EXPECT_EQ(lido.size(), c.finalEscrito.size());
            EXPECT_TRUE(lido == c.finalEscrito) << "arquivado rasgado";
            EXPECT_EQ(le(caminho("volta/leia.txt")), QByteArray("outro arquivo"));
            EXPECT_EQ(le(caminho("volta/retorno/zz-depois.txt")), QByteArray("o arquivo seguinte"));
            QDir(caminho("volta")).removeRecursively();
        } else {
            ConfereQueMudouSempre(leituras, copias, log);
        }
    }
}

// The backup program packs with the same routine: a file whose dirty pages take a new pass
// through another program's mapping while it is read, its time 4 s old and unmoved, is read
// again and archived as the last pass whole, whether the pass fell after its first piece or its
// last.
TEST_F(BackupArquivoMudando, AFileRewrittenThroughAMappingIsReadAgain)
{
    const QString pasta = caminho("mapeado");
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString arquivo = pasta + "/indice.dat";
    EscritorMapeado escritor(arquivo);
    ASSERT_TRUE(escritor.aberto());
    pastas({"S|" + pasta});
    for (const int depoisDoPedaco : {1, 16}) {
        SCOPED_TRACE(depoisDoPedaco);
        escritor.escrevePasso();
        ASSERT_TRUE(escritor.envelhece(4));
        int pedacos = 0;
        zipio::SetReadTestHook([&](const QString& lido, int leitura) {
            if (lido == arquivo && leitura == 1 && ++pedacos == depoisDoPedaco)
                escritor.escrevePasso();
        });
        const QString destino = caminho(QStringLiteral("pendrive-mapeado-%1").arg(depoisDoPedaco));
        ASSERT_TRUE(QDir().mkpath(destino));
        const QStringList copias = BackupPelaJanela(destino, true);
        ASSERT_EQ(copias.size(), 1);
        ASSERT_TRUE(zipio::ExtractAll(destino + "/" + copias[0], caminho("volta-mapeado")));
        EXPECT_EQ(EscritorMapeado::passoUnico(le(caminho("volta-mapeado/indice.dat"))), escritor.passo());
        QDir(caminho("volta-mapeado")).removeRecursively();
    }
}

}  // namespace
