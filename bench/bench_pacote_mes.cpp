// Times the month's packages through the routines their buttons run, with 2,000 and 40,000
// documents of June 2026, each recorded authorised and its copy (about 8 KB) filed in the month
// folder as the monitor leaves it:
//   - the NF-e manager's "ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL", type 2: the owner's month
//     (nfe::estado::AutorizadasDoMes), then histnfe::ReunePacoteDoMes (the click's own staging
//     folder made, the month folder and the filed copies gathered, the names left out told);
//   - its "EXPORTA MOVIMENTAÇÃO DO MÊS" then the copy button: the owner's month, then
//     histnfe::CopiaMesPara into a folder that already holds the month's files (a second copy
//     onto the same drive) and a killed run's temporaries;
//   - the CT-e list's "Enviar Movimentação": the owner's month (cte::AutorizadosDoMes), then
//     cte::ReuneMovimento (the click's own work folder made, the month gathered there);
//   - the manifest history's "ENVIAR XML DO MÊS": the owner's month (mdfe::AutorizadosDoMes),
//     then mdfe::ReuneXmlDoMes (its files listed for the mail, nothing copied);
// each against its floor: a plain copy loop of the same files (open, read, write, close; no
// rename, no look-up without regard to case) into a new folder followed by one sync of its drive.
// Then the package's zip as the "Compactando" window makes it (modaddzip::CompactaPasta, level 3)
// against `zip -3 -r -q` of the same folder, or a plain read of every file when no zip program is
// found. Wall time and processor time.
// Then the second click of the NF-e and the CT-e packages, each against its first click, the
// first package zipped in its folder as the packing window leaves it; the same clicks as a new
// start of the program makes them (the exit's verdicts kept in the database only); and a plain
// loop removing one package's flushed files, the drive's cost of clearing it.
// Last, the look-up of a name missing from the data folder (the folder of the answers the
// program keeps, "RespostasAutorizadoras") just after a save into the database that lies there,
// against the same look-up with the folder at rest.
// Usage: bench_pacote_mes [documentos...]   (default 2000 40000; runs in a temporary folder)
#include "bench_tempo.h"
#include "bench_instalacao.h"
#include "bench_mes.h"
#include "invoice/chave_acesso.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/porta_pacote.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "reports/gerenciador_nfe.h"
#include "shell/modaddzip.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_copias.h"
#include "transport/estado_cte.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/mdfe_xml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include <sys/wait.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchmes;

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

// The floor: the same files copied by a plain loop into a new folder, then one sync of its drive.
void CopiaSimples(const QString& de, const QStringList& nomes, const QString& para)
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
        if (out >= 0)
            ::close(out);
    }
    if (const int d = ::open(QFile::encodeName(para).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::syncfs(d);
        ::close(d);
    }
}

void Linha(const char* oque, const Tempo& t, const Tempo& piso, const char* nomePiso)
{
    std::printf("  %-52s %9.0f ms (processador %8.0f ms)   %s %8.0f ms (processador %7.0f ms)   %.2fx\n", oque,
                t.parede, t.processo, nomePiso, piso.parede, piso.processo,
                piso.parede > 0 ? t.parede / piso.parede : 0.0);
    std::fflush(stdout);
}

// The floor, measured just before the routine in the same conditions (a new folder on the same
// drive), and the routine beside it.
Tempo ComPiso(const char* oque, const QString& de, const char* fim, const QString& base,
              const std::function<void()>& rotina)
{
    static int n = 0;
    const QStringList nomes = QDir(de).entryList({QStringLiteral("*") + QLatin1String(fim)}, QDir::Files);
    const Tempo piso = Mede([&] { CopiaSimples(de, nomes, base + QStringLiteral("piso%1/").arg(++n)); });
    const Tempo t = Mede(rotina);
    Linha(oque, t, piso, "cópia simples + sync");
    return t;
}

int Contagem(const QString& pasta) { return int(QDir(pasta).entryList(QDir::Files).size()); }

// The temporaries a copy killed midway leaves in pasta: a child process writes them and ends
// before it renames any. How many there are.
int CopiaMorta(const QString& de, const QString& pasta, int quantos)
{
    const pid_t filho = ::fork();
    if (filho == 0) {
        const QStringList nomes = QDir(de).entryList({QStringLiteral("*-procNFe.xml")}, QDir::Files).mid(0, quantos);
        for (const QString& n : nomes) {
            QFile f(QFile::decodeName(fs::TempPath(QFile::encodeName(pasta + n))));
            if (f.open(QIODevice::WriteOnly))
                f.write("<parcial");
        }
        ::_exit(0);
    }
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    return int(QDir(pasta).entryList(QDir::Files | QDir::Hidden).size()) - Contagem(pasta);
}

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
    const QString zipExterno = QStandardPaths::findExecutable(QStringLiteral("zip"));
    Var.Ambiente = QStringLiteral("2");
    int rodada = 0;
    for (const int n : tamanhos) {
        const QString base = raiz + QStringLiteral("r%1/").arg(++rodada);
        const auto banco = InstalacaoDaEmpresa(base + QStringLiteral("instalacao"), kCnpj);
        if (!banco)
            return 1;
        const QString anoMes = kMes.toString(QStringLiteral("MMyyyy"));
        const QString mesNfe = nfe::PastaMesAutorizados(anoMes);
        NotasDoMes(banco, n);
        ConhecimentosDoMes(*cte::BancoCte(), n);
        ManifestosDoMes(*banco, n);
        Envelhece(mesNfe);
        ::sync();  // what the month's filing wrote is on disk before the first floor's sync
        std::printf("%d NF-e, %d CT-e e %d MDF-e no mês (%.0f MB de cada):\n", n, n, n, double(n) * 7.9 / 1024.0);
        std::fflush(stdout);

        // "ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL", type 2.
        histnfe::PacoteDoMes pacote;
        double dono = 0;
        const Tempo primeiroNfe = ComPiso("NF-e: ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL", mesNfe, "-procNFe.xml", base, [&] {
            QList<pacote::Autorizado> autorizadas;
            dono = Ms([&] { autorizadas = nfe::estado::AutorizadasDoMes(banco, kMes); });
            pacote = histnfe::ReunePacoteDoMes(mesNfe, QStringLiteral("2"), autorizadas);
        });
        std::printf("    dos quais o mês do dono (AutorizadasDoMes): %.0f ms\n", dono);
        if (pacote.resultado.copiados.size() != n || !pacote.resultado.falhas.isEmpty() || !pacote.fora.isEmpty())
            std::printf("  ERRO: o pacote tem %d de %d NF-e (%d falhas, %d fora)\n",
                        int(pacote.resultado.copiados.size()), n, int(pacote.resultado.falhas.size()),
                        int(pacote.fora.size()));

        // "EXPORTA MOVIMENTAÇÃO DO MÊS", then the copy, onto a drive where an earlier copy was
        // killed midway.
        const QString destino = base + QStringLiteral("pendrive/");
        QDir().mkpath(destino);
        const int restos = CopiaMorta(mesNfe, destino, std::min(n, 200));
        histnfe::PacoteDoMes copia;
        ComPiso("NF-e: EXPORTA MOVIMENTAÇÃO DO MÊS (COPIAR)", mesNfe, "-procNFe.xml", base, [&] {
            QList<pacote::Autorizado> autorizadas;
            dono = Ms([&] { autorizadas = nfe::estado::AutorizadasDoMes(banco, kMes); });
            copia = histnfe::CopiaMesPara(mesNfe, destino, autorizadas);
        });
        std::printf("    dos quais o mês do dono (AutorizadasDoMes): %.0f ms\n", dono);
        const int sobras = int(QDir(destino).entryList(QDir::Files | QDir::Hidden).size()) - Contagem(destino);
        if (copia.resultado.copiados.size() != n || !copia.resultado.falhas.isEmpty() || !copia.fora.isEmpty() || sobras)
            std::printf("  ERRO: a cópia tem %d de %d NF-e (%d fora); %d de %d temporários da cópia morta ficaram\n",
                        int(copia.resultado.copiados.size()), n, int(copia.fora.size()), sobras, restos);

        // The CT-e list's "Enviar Movimentação".
        cte::Movimento movimento;
        const auto cliqueCte = [&] {
            QList<pacote::Autorizado> autorizados;
            dono = Ms([&] { autorizados = cte::AutorizadosDoMes(*cte::BancoCte(), kMes); });
            movimento = cte::ReuneMovimento(mesNfe, autorizados);  // the month folder the window names
        };
        const Tempo primeiroCte = ComPiso("CT-e: Enviar Movimentação", mesNfe, "-proccte.xml", base, cliqueCte);
        std::printf("    dos quais o mês do dono (AutorizadosDoMes): %.0f ms\n", dono);
        if (!movimento.copiados || movimento.copiados->size() != n || !movimento.fora.isEmpty())
            std::printf("  ERRO: %d de %d CT-e, %d fora: %s\n", movimento.copiados ? int(movimento.copiados->size()) : 0,
                        n, int(movimento.fora.size()), qPrintable(movimento.erro));

        // The manifest history's "ENVIAR XML DO MÊS": the files listed for the mail.
        mdfe::XmlDoMes xml;
        ComPiso("MDF-e: ENVIAR XML DO MÊS (lista para o e-mail)", mesNfe, "-procMDFe.xml", base, [&] {
            xml = mdfe::ReuneXmlDoMes(kMes, mdfe::AutorizadosDoMes(*banco, kMes));
        });
        if (xml.anexos.size() != n || !xml.fora.isEmpty())
            std::printf("  ERRO: %d de %d MDF-e, %d fora\n", int(xml.anexos.size()), n, int(xml.fora.size()));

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
                for (const QString& nome : QDir(histnfe::PastaPacote()).entryList(QDir::Files)) {
                    QFile f(histnfe::PastaPacote() + nome);
                    if (f.open(QIODevice::ReadOnly))
                        soma = f.readAll().left(1);
                }
            });
        }
        Linha("zip do pacote (CompactaPasta, nível 3)", zip, piso, nomePiso);

        // The second click of each package, its first package (zipped in its folder, as the
        // packing window leaves it) flushed to the drive: against the first click. The removal
        // of the first package, where it is left to a thread, is waited for after the click and
        // shown apart; then the package must hold this month's files alone.
        // Each click gathers in a folder of its own: pastaAtual names the latest.
        const auto segundo = [&](const char* oque, const std::function<QString()>& pastaAtual, const Tempo& primeiro,
                                 const std::function<void()>& clique) {
            const QString anterior = pastaAtual();
            modaddzip::CompactaPasta(anterior + QStringLiteral("pacote.zip"), anterior);
            ::sync();
            const Tempo t = Mede(clique);
            Linha(oque, t, primeiro, "primeiro clique");
            const double resto = Ms([] { fs::WaitForSetAsideRemovals(); });
            std::printf("    remoção do pacote anterior depois do clique: %.0f ms\n", resto);
            const QString pasta = pastaAtual();
            const int nomes = int(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                        QDir::NoDotAndDotDot).size());
            // Beside the click's own folder, nothing of an earlier click is left.
            const int postos = int(QDir(QFileInfo(pasta.chopped(1)).path())
                                       .entryList({QStringLiteral(".*~nordelix-*")},
                                                  QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                       .size()) - 1;
            if (nomes != n || postos)
                std::printf("  ERRO: o pacote tem %d nomes para %d documentos; %d pastas postas de lado ficaram\n",
                            nomes, n, postos);
        };
        segundo("NF-e: ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL, 2º clique", [] { return histnfe::PastaPacote(); }, primeiroNfe, [&] {
            const QList<pacote::Autorizado> autorizadas = nfe::estado::AutorizadasDoMes(banco, kMes);
            pacote = histnfe::ReunePacoteDoMes(mesNfe, QStringLiteral("2"), autorizadas);
        });
        segundo("CT-e: Enviar Movimentação, 2º clique", [] { return cte::PastaMovimento(); }, primeiroCte, cliqueCte);
        if (!movimento.copiados || movimento.copiados->size() != n)
            std::printf("  ERRO: %d de %d CT-e no 2º clique\n", movimento.copiados ? int(movimento.copiados->size()) : 0, n);
        // The same clicks at a new start of the program: the exit's verdicts of this process
        // forgotten, those the data folder's database keeps still there.
        pacote::EsqueceVereditosDoProcesso();
        segundo("NF-e: ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL, nova partida", [] { return histnfe::PastaPacote(); }, primeiroNfe, [&] {
            const QList<pacote::Autorizado> autorizadas = nfe::estado::AutorizadasDoMes(banco, kMes);
            pacote = histnfe::ReunePacoteDoMes(mesNfe, QStringLiteral("2"), autorizadas);
        });
        segundo("CT-e: Enviar Movimentação, nova partida", [] { return cte::PastaMovimento(); }, primeiroCte, cliqueCte);
        if (!movimento.copiados || movimento.copiados->size() != n)
            std::printf("  ERRO: %d de %d CT-e na nova partida\n", movimento.copiados ? int(movimento.copiados->size()) : 0, n);
        // The drive's own cost of what the second click no longer waits for: a plain loop removing
        // the files of one package, flushed.
        {
            const QString velho = base + QStringLiteral("remocao/");
            CopiaSimples(mesNfe, QDir(mesNfe).entryList({QStringLiteral("*-procNFe.xml")}, QDir::Files), velho);
            const Tempo t = Mede([&] {
                for (const QString& nome : QDir(velho).entryList(QDir::Files))
                    ::unlink(QFile::encodeName(velho + nome).constData());
            });
            std::printf("  remoção simples de um pacote (laço de unlink): %.0f ms\n", t.parede);
        }
        QDir(base).removeRecursively();
    }
    DepoisDeGravar(raiz + QStringLiteral("dados/"));
    return 0;
}
