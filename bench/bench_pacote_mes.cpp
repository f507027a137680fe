// Times the loops that copy a month of authorised XML file by file, each beside its floor, with
// 2,000 and 40,000 files (about 8 KB each, as the monitor files them):
//   - the accountant's package of the reprint window ("Envio de xml", type 2:
//     histnfe::ReuneXmlDoMes into the package folder, emptied first as the window does);
//   - the carrier's copies for "Enviar Movimentação" (cte::PreparaMovimento);
//   - the month's copy to a folder (histnfe::CopiaXmlDoMes);
// each against a plain copy loop of the same files (open, read, write, close; no rename, no
// look-up without regard to case); then the package's zip as the "Compactando" window makes it
// (modaddzip::CompactaPasta, level 3) against `zip -3 -r -q` of the same folder, or against a
// plain read of every file when no zip program is found. Wall time and processor time.
// Last, the look-up of a name missing from the data folder (the folder of the answers the
// program keeps, "RespostasAutorizadoras") just after a save into the database that lies there,
// against the same look-up with the folder at rest.
// Usage: bench_pacote_mes [arquivos...]   (default 2000 40000; runs in a temporary folder)
#include "bench_tempo.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "reports/gerenciador_nfe.h"
#include "shell/modaddzip.h"
#include "shell/variaveis.h"
#include "transport/cte_copias.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

struct Tempo {
    double parede = 0;    // ms
    double processo = 0;  // ms of processor
};

Tempo Mede(const std::function<void()>& f)
{
    const std::clock_t c0 = std::clock();
    Tempo t;
    t.parede = Ms(f);
    t.processo = 1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC;
    return t;
}

// An authorised document of about 8 KB: its key, its type of operation, and filler in the
// shape of items.
QByteArray Conteudo(const QByteArray& chave, const char* raiz)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + QByteArray(raiz) + " versao=\"4.00\"><ide><tpNF>1</tpNF>"
                   "</ide><chave>" + chave + "</chave>";
    while (x.size() < 7800)
        x += "<det nItem=\"1\"><prod><cProd>000123</cProd><xProd>PRODUTO DE TESTE</xProd><NCM>84713012</NCM>"
             "<vProd>123.45</vProd></prod></det>";
    return x + "</" + QByteArray(raiz) + ">";
}

QByteArray Chave(const char* modelo, int n)
{
    // cUF, AAMM, CNPJ, model, series, number, form of issue, code, check digit: 44 digits.
    return QByteArray("352606") + "12345678000195" + modelo + "001" + QByteArray::number(100000000 + n).right(9)
           + "1" + QByteArray::number(10000000 + n).right(8) + "0";
}

// The month's folder as the monitor leaves it: n documents, written with plain calls.
QStringList Enche(const QString& pasta, int n, const char* modelo, const char* fim, const char* raiz)
{
    QDir().mkpath(pasta);
    QStringList nomes;
    for (int i = 0; i < n; ++i) {
        const QByteArray chave = Chave(modelo, i);
        const QByteArray nome = chave + fim;
        QFile f(pasta + QString::fromLatin1(nome));
        if (f.open(QIODevice::WriteOnly))
            f.write(Conteudo(chave, raiz));
        nomes << QString::fromLatin1(nome);
    }
    // Filed over the month, as the monitor files them: none written a moment ago.
    timespec t[2] {};
    clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= 86400;
    t[1] = t[0];
    for (const QString& n : nomes)
        utimensat(AT_FDCWD, QFile::encodeName(pasta + n).constData(), t, 0);
    return nomes;
}

// The floor: the same files copied by a plain loop into a new folder; with sincroniza, each
// file is also put on disk before the next (what a file written whole or not at all needs).
void CopiaSimples(const QString& de, const QStringList& nomes, const QString& para, bool sincroniza = false)
{
    QDir().mkpath(para);
    std::vector<char> buf(1 << 16);
    for (const QString& n : nomes) {
        const int in = ::open(QFile::encodeName(de + n).constData(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(QFile::encodeName(para + n).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ssize_t lido = 0;
        while (in >= 0 && out >= 0 && (lido = ::read(in, buf.data(), buf.size())) > 0)
            if (::write(out, buf.data(), size_t(lido)) != lido)
                break;
        if (in >= 0)
            ::close(in);
        if (out >= 0) {
            if (sincroniza)
                ::fsync(out);
            ::close(out);
        }
    }
}

void Linha(const char* oque, const Tempo& t, const Tempo& piso, const char* nomePiso)
{
    std::printf("  %-44s %9.0f ms (processador %8.0f ms)   %s %8.0f ms (processador %7.0f ms)   %.2fx\n", oque,
                t.parede, t.processo, nomePiso, piso.parede, piso.processo,
                piso.parede > 0 ? t.parede / piso.parede : 0.0);
    std::fflush(stdout);
}

// Both floors, measured just before the routine in the same conditions (new folders on the same
// drive, nothing removed in between), and the routine beside each.
Tempo ComPisos(const char* oque, const QString& de, const QStringList& nomes, const QString& base,
               const std::function<void()>& rotina)
{
    static int n = 0;
    ++n;
    const Tempo piso = Mede([&] { CopiaSimples(de, nomes, base + QStringLiteral("piso%1/").arg(n)); });
    const Tempo pisoSync = Mede([&] { CopiaSimples(de, nomes, base + QStringLiteral("pisosync%1/").arg(n), true); });
    const Tempo t = Mede(rotina);
    Linha(oque, t, piso, "cópia simples");
    Linha("", t, pisoSync, "cópia simples com fsync");
    return t;
}

int Contagem(const QString& pasta) { return int(QDir(pasta).entryList(QDir::Files).size()); }

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A save, then the look-up of the answers' folder in the data folder, n times; and the same
// look-up with the folder left alone for three seconds.
void DepoisDeGravar(const QString& dados)
{
    QDir().mkpath(dados);
    const QString arquivo = dados + QStringLiteral("nordelix.db");
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(h, "create table t (x integer)", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    const QString respostas = dados + QStringLiteral("respostasautorizadoras/2606/x-procNFe.xml");
    const auto banco = db::OpenDatabase(arquivo);
    banco->Execute(QStringLiteral("insert into t values (0)"));
    std::vector<double> logo, parado;
    for (int i = 1; i <= 20; ++i) {
        banco->Execute(QStringLiteral("insert into t values (?)"), {i});
        logo.push_back(Ms([&] { fs::FileExists(respostas); }));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    for (int i = 0; i < 20; ++i)
        parado.push_back(Ms([&] { fs::FileExists(respostas); }));
    std::printf("procura de RespostasAutorizadoras logo depois de gravar no banco: mediana %.3f ms, pior %.2f ms;"
                " com a pasta parada: mediana %.3f ms, pior %.2f ms\n",
                Mediana(logo), *std::max_element(logo.begin(), logo.end()), Mediana(parado),
                *std::max_element(parado.begin(), parado.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<int> tamanhos = Tamanhos(argc, argv, {2000, 40000}, 10);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "pasta temporária não criada\n");
        return 1;
    }
    const QString raiz = dir.path() + u'/';
    Var.PastaPrograma = raiz + QStringLiteral("programa/");
    QDir().mkpath(Var.PastaPrograma);
    const QString zipExterno = QStandardPaths::findExecutable(QStringLiteral("zip"));
    int rodada = 0;
    for (const int n : tamanhos) {
        const QString base = raiz + QStringLiteral("r%1/").arg(++rodada);
        const QString mesNfe = base + QStringLiteral("autorizados/062026/");
        const QString mesCte = base + QStringLiteral("cte/062026/");
        const QStringList nfes = Enche(mesNfe, n, "55", "-procNFe.xml", "nfeProc");
        const QStringList ctes = Enche(mesCte, n, "57", "-procCTe.xml", "cteProc");
        std::printf("%d arquivos no mês (%.0f MB):\n", n, double(n) * 7.9 / 1024.0);
        std::fflush(stdout);

        histnfe::PreparaPastaPacote();
        histnfe::Resultado pacote;
        ComPisos("pacote do mês (ReuneXmlDoMes, tipo 2)", mesNfe, nfes, base, [&] {
            histnfe::PreparaPastaPacote();
            pacote = histnfe::ReuneXmlDoMes(mesNfe, QStringLiteral("2"), histnfe::PastaPacote());
        });
        if (pacote.copiados.size() != n || !pacote.falhas.isEmpty() || Contagem(histnfe::PastaPacote()) != n)
            std::printf("  ERRO: o pacote tem %d de %d arquivos (%d falhas)\n", int(pacote.copiados.size()), n,
                        int(pacote.falhas.size()));

        QString erro;
        cte::PreparaMovimento(QString(), &erro);  // emptied before, as a run of an earlier month leaves it
        std::optional<QStringList> copiados;
        ComPisos("cópias do transportador (PreparaMovimento)", mesCte, ctes, base,
                 [&] { copiados = cte::PreparaMovimento(mesCte, &erro); });
        if (!copiados || copiados->size() != n)
            std::printf("  ERRO: %s\n", qPrintable(erro));

        const QString destino = base + QStringLiteral("copia/");
        QDir().mkpath(destino);
        histnfe::Resultado copia;
        ComPisos("cópia do mês para uma pasta (CopiaXmlDoMes)", mesNfe, nfes, base,
                 [&] { copia = histnfe::CopiaXmlDoMes(mesNfe, destino); });
        if (copia.copiados.size() != n || !copia.falhas.isEmpty())
            std::printf("  ERRO: a cópia tem %d de %d arquivos\n", int(copia.copiados.size()), n);

        // The zip, of the package just gathered, as the window makes it inside that folder.
        const QString arquivo = histnfe::PastaPacote() + QStringLiteral("NFe.zip");
        modaddzip::Resultado z;
        const Tempo zip = Mede([&] { z = modaddzip::CompactaPasta(arquivo, histnfe::PastaPacote()); });
        if (!z.ok)
            std::printf("  ERRO no zip: %s\n", qPrintable(z.erro));
        QFile::remove(arquivo);
        Tempo piso;
        const char* nomePiso = "zip -3";
        if (!zipExterno.isEmpty()) {
            const QString fora = base + QStringLiteral("externo.zip");
            piso = Mede([&] {
                QProcess p;
                p.setWorkingDirectory(histnfe::PastaPacote());
                p.start(zipExterno, {QStringLiteral("-3"), QStringLiteral("-r"), QStringLiteral("-q"), fora,
                                     QStringLiteral(".")});
                p.waitForFinished(-1);
            });
            // zip runs in a process of its own: its processor time is not this process's.
            piso.processo = 0;
        } else {
            nomePiso = "leitura";
            piso = Mede([&] {
                QByteArray soma;
                for (const QString& nome : nfes) {
                    QFile f(histnfe::PastaPacote() + nome);
                    if (f.open(QIODevice::ReadOnly))
                        soma = f.readAll().left(1);
                }
            });
        }
        Linha("zip do pacote (CompactaPasta, nível 3)", zip, piso, nomePiso);
        QDir(base).removeRecursively();
    }
    DepoisDeGravar(raiz + QStringLiteral("dados/"));
    return 0;
}
