// Times the client history's summary and detailed listings of one customer over a year of
// invoices: 2,000 products, 12,000 invoices of 10 items (120,000 items), 300 customers, written
// into the system's own tables. Each line gives the elapsed time and the processor time.
// Usage: bench_historico_cliente   (runs in a temporary installation)
#include "platform/db.h"
#include "reports/historico_cliente.h"
#include "shell/instalacao.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProdutos = 2000;
constexpr int kNotas = 12000;
constexpr int kItens = 10;
constexpr int kClientes = 300;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const auto inst = instalacao::PreparaInstalacao(dir.path());
    if (!inst.ok) {
        std::fprintf(stderr, "instalação: %s\n", qPrintable(inst.erro));
        return 1;
    }
    Var.PastaPrograma = inst.pastaPrograma;
    Var.PastaDados = inst.pastaDados;
    auto d = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    d->BeginTrans();
    for (int c = 1; c <= kClientes; ++c)
        d->Execute(QStringLiteral("insert into clientes (cdcli, tipo, nmcli) values (?, 'C', ?)"),
                   {c, QStringLiteral("CLIENTE %1").arg(c)});
    for (int p = 1; p <= kProdutos; ++p)
        d->Execute(QStringLiteral("insert into produtos (cdbarra, dspro) values (?, ?)"),
                   {QString::number(7890000000000LL + p), QStringLiteral("PRODUTO %1").arg((p * 7919) % kProdutos, 5)});
    for (int n = 1; n <= kNotas; ++n) {
        const QString nfnr = QString::number(n);
        const QString dte = QStringLiteral("2024-%1-%2").arg(1 + n % 12, 2, 10, QChar('0')).arg(1 + n % 28, 2, 10, QChar('0'));
        d->Execute(QStringLiteral("insert into nf_dados (nfnr, serie, dte, ok, cdcli) values (?, '1', ?, ?, ?)"),
                   {nfnr, dte, n % 10 == 0 ? QStringLiteral("C") : QStringLiteral("S"), 1 + n % kClientes});
        for (int i = 0; i < kItens; ++i)
            d->Execute(QStringLiteral("insert into nf_corpo (nfnr, serie, tipoprod, cdbarra, qtde, vrt, tipop, vda, cfop)"
                                      " values (?, '1', 'P', ?, 2, 10.5, '0', '1', ?)"),
                       {nfnr, QString::number(7890000000000LL + 1 + (n * 13 + i * 197) % kProdutos),
                        i == 9 ? QStringLiteral("5910") : QStringLiteral("5102")});
    }
    d->CommitTrans();

    auto mede = [&](const char* nome, histcli::Tipo tipo) {
        histcli::Pedido p{QStringLiteral("7"), {QDate(2024, 1, 1), QDate(2024, 12, 31)}, u'0', tipo};
        const auto t0 = Clock::now();
        const std::clock_t c0 = std::clock();
        int passos = 0;
        const QStringList linhas = histcli::Listagem(*d, p, [&](const QString&) { ++passos; });
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
        std::printf("%-28s %6.3f s (cpu %6.3f s)  %d produtos, %lld linhas\n", nome, s, cpu, passos,
                    static_cast<long long>(linhas.size()));
    };
    mede("Resumido Geral", histcli::Tipo::ResumidoGeral);
    mede("Resumido Somente Venda", histcli::Tipo::ResumidoVenda);
    mede("Detalhado Geral", histcli::Tipo::DetalhadoGeral);
    mede("Resumido Bonificacao", histcli::Tipo::ResumidoBonificacao);
    return 0;
}
