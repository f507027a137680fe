// Times looking up a file that is not there in a folder of many files, as the checks before each
// action do in the month's folder of authorised NF-e: with 10,000 and 40,000 files, the lookup
// without regard to case (fs::Resolve, fs::FileExists) beside its floor (one stat of the exact
// name) and beside a walk of the folder (what a lookup cost when it walked the folder). Then the
// check of an unsettled invoice at start (its state read again, answers looked for under its
// keys in its months) with that month's folder. The folders are dated ten minutes back, as a
// month's folder the monitor last wrote a while ago; the first lookup after a change lists the
// folder once and is shown apart.
// Usage: bench_pastas [runs]   (default 200 lookups per measure)
#include "invoice/chave_acesso.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "shell/variaveis.h"

#include "bench_instalacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

double Mediana(int n, const std::function<void()>& f)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        v.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Uma(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The folder dated ten minutes back.
void Envelhece(const QString& pasta)
{
    timespec t[2] {};
    clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= 600;
    t[1] = t[0];
    utimensat(AT_FDCWD, QFile::encodeName(pasta).constData(), t, 0);
}

// A key of the company's series 1, number n, issued in June 2026.
QString Chave(int n)
{
    const QString corpo = QStringLiteral("3526061234567800019555001%1112345678").arg(n, 9, 10, QChar('0'));
    return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
}

void Enche(const QString& pasta, int de, int ate)
{
    QDir().mkpath(pasta);
    for (int i = de; i < ate; ++i) {
        QFile f(pasta + Chave(100000 + i) + QStringLiteral("-procNFe.xml"));
        f.open(QIODevice::WriteOnly);
    }
    Envelhece(pasta);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    QTemporaryDir dir;
    if (!InstalacaoDeBench(dir.path()))
        return 1;
    Var.PastaAutorizados = Var.PastaDados + QStringLiteral("uninfe/autorizados/");
    for (const QString& p : {Var.PastaEnvio, Var.PastaRetorno, Var.PastaValidar, Var.PastaEnviados}) {
        QDir().mkpath(p);
        Envelhece(p);
    }
    const QString mes = Var.PastaAutorizados + QStringLiteral("062026/");

    // The unsettled invoice: number 27, handed over, no answer filed.
    const auto banco = db::OpenDatabase(Var.PastaDados + QStringLiteral("dados.mdb"));
    const QString chave = Chave(27);
    banco->Execute(QStringLiteral("insert into nf_dados (nfnr, serie, Chave, ok, dte, tpems) values ('27', '1', ?, 'N', "
                                  "'2026-06-12', 1)"),
                   {chave});
    if (!nfe::estado::RegistraEntrega(banco, QStringLiteral("1"), QStringLiteral("27"), 1, chave)) {
        std::fprintf(stderr, "a entrega não foi registrada\n");
        return 1;
    }
    const QString ausente = mes + Chave(27) + QStringLiteral("-procnfe.XML");
    int feitos = 0;
    for (const int arquivos : {10000, 40000}) {
        Enche(mes, feitos, arquivos);
        // Every folder of the installation written a while ago, as at a real start.
        for (QDirIterator pastas(dir.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
             pastas.hasNext();)
            Envelhece(pastas.next());
        Envelhece(dir.path());
        feitos = arquivos;
        const double primeira = Uma([&] { fs::FileExists(ausente); });
        const double busca = Mediana(runs, [&] { fs::FileExists(ausente); });
        const double piso = Mediana(runs, [&] { QFileInfo::exists(ausente); });
        const double varredura = Mediana(std::max(5, runs / 20), [&] {
            QDirIterator it(mes, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            while (it.hasNext())
                it.next();
        });
        std::printf("%d arquivos na pasta do mês:\n", arquivos);
        std::printf("  arquivo ausente procurado sem distinção de caixa: mediana %.4f ms (a primeira, que lista a "
                    "pasta: %.2f ms)\n",
                    busca, primeira);
        std::printf("  piso, o nome exato: %.4f ms; uma varredura da pasta: %.2f ms\n", piso, varredura);
        const double situacao = Mediana(std::max(5, runs / 10), [&] {
            nfe::estado::SituacaoAtual(banco, QStringLiteral("1"), QStringLiteral("27"));
        });
        const double notas = Mediana(std::max(5, runs / 10), [&] { nfe::RegistraDesfechosArquivados(banco); });
        const double inicio = Mediana(std::max(5, runs / 10), [&] { nfe::estado::RegistraDesfechosPendentes(banco); });
        std::printf("  uma nota aguardando, sua situação lida: mediana %.3f ms; os desfechos das notas aguardando "
                    "procurados no início: mediana %.3f ms\n",
                    situacao, notas);
        std::printf("  o início inteiro (mais os cancelamentos dos últimos 13 meses e as inutilizações, cada pasta "
                    "listada uma vez): mediana %.3f ms\n",
                    inicio);
    }
    return 0;
}
