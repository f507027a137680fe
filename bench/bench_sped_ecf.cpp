// Times the rework of a large fiscal-printer EFD file (by default about 3 million lines, some
// 200 MB: a year of coupons of a busy shop) and reports the peak memory, which must not grow
// with the file: the rework streams it.
// Usage: bench_sped_ecf [coupon lines] [products]
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/sped_ecf.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/instalacao.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

static long PicoMemoriaKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 linhasCupom = argc > 1 ? std::atoll(argv[1]) : 3000000;
    const int produtos = argc > 2 ? std::atoi(argv[2]) : 2000;
    QTemporaryDir dir;
    const auto inst = instalacao::PreparaInstalacao(dir.path());
    if (!inst.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(inst.erro));
        return 1;
    }
    auto d = db::OpenDatabase(inst.pastaDados + "dados.mdb");
    d->BeginTrans();
    for (int p = 0; p < produtos; ++p)
        d->Execute("insert into produtos (cdbarra, ref, dspro, cdgtin, un, ncm, Icms, st, origem, pis, cofins) "
                   "values (?, ?, ?, 'SEM GTIN', 'UN', '22011000', 18, ?, '0', 1.65, 7.6)",
                   {QString("P%1").arg(p), QString("R%1").arg(p), QString("PRODUTO %1").arg(p), p % 2 ? "60" : "00"});
    d->Execute("insert into Ecf_Tot (aliq, cdtot) values (18, 'T18'), (12, 'T12')");
    d->CommitTrans();

    const QString entrada = dir.path() + "/origem.txt";
    {
        text::TextWriter w;
        w.open(entrada);
        w.Print("|0000|018|0|01032024|31032024|LOJA EXEMPLO|12345678000195||SP|110042490114|3550308|||A|1|");
        for (int p = 0; p < produtos; ++p)
            w.Print(QString("|0200|R%1|PRODUTO %1|||UN|00|22011000||22||18|||").arg(p));
        for (qint64 i = 0; i < linhasCupom; ++i) {
            const int p = int(i % (produtos + 10));  // a few codes no product has
            switch (i % 4) {
            case 0: w.Print(QString("|C460|2D|00|%1|01032024|10,00|0,00|0,00|||").arg(i)); break;
            case 1: w.Print(QString("|C470|R%1|1,000|0|UN|10,00|000|5102|18,00|0,07|0,30|").arg(p)); break;
            case 2: w.Print(QString("|C425|R%1|3,000|UN|30,00|0,20|0,90|").arg(p)); break;
            default: w.Print("|C490|030|5102|0,00|30,00|0,00|0,00||"); break;
            }
        }
        w.Print("|9999|1|");
        if (!w.Close()) {
            std::fprintf(stderr, "falhou ao gravar a entrada\n");
            return 1;
        }
    }
    const double megas = double(QFile(entrada).size()) / (1024.0 * 1024.0);
    const long antes = PicoMemoriaKb();

    fs::CreateFolder(inst.pastaDados + "sped");
    const auto t0 = std::chrono::steady_clock::now();
    const auto lido = ecf::Le(entrada, 1000);
    ecf::Produtos busca(d, ecf::OrdemProdutos(false, "00"));
    ecf::Contexto ctx;
    ctx.produto = std::ref(busca);
    ctx.totalizadores = ecf::LeTotalizadores(*d);
    const QString saida = inst.pastaDados + "sped/" + ecf::NomeSaida(lido.cnpj, lido.inicio);
    const auto r = ecf::Gera(entrada, saida, ctx, 1000);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r.completo) {
        std::fprintf(stderr, "falhou: %s\n", qPrintable(r.erro));
        return 1;
    }
    std::printf("%.0f MB, %lld linhas: %.2f s (%.1f MB/s); pico de memoria %ld MB antes, %ld MB depois\n", megas,
                static_cast<long long>(r.linhas), s, megas / s, antes / 1024, PicoMemoriaKb() / 1024);
    // The window then checks the file against its layout, which must not hold it either.
    const auto t1 = std::chrono::steady_clock::now();
    const QStringList faltas = conferencia::ConfereArquivo(conferencia::Tipo::IcmsIpiEcf, saida);
    const double c = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    std::printf("conferencia do leiaute: %.2f s, %lld faltas; pico de memoria %ld MB\n", c,
                static_cast<long long>(faltas.size()), PicoMemoriaKb() / 1024);
    return 0;
}
