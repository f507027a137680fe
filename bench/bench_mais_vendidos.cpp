// Times the best-seller ranking of the product history over a year of sales: 2,000 products
// and 12,000 invoices of 10 items (120,000 items), a tenth of them not authorised and a few
// items not sales, written into the system's own tables. Also times the movement listings of
// one product over the same year, whose first step aligns every item's state letter. Each line
// gives the elapsed time and the processor time.
// Usage: bench_mais_vendidos   (runs in a temporary installation)
#include "platform/db.h"
#include "shell/instalacao.h"
#include "shell/variaveis.h"
#include "stock/movimento_produto.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProdutos = 2000;
constexpr int kNotas = 12000;
constexpr int kItens = 10;

const char* const kEstados[] = {"S", "S", "S", "S", "S", "S", "S", "S", "S", "C"};

QString CodigoProduto(int p)
{
    return QStringLiteral("789%1").arg(p, 10, 10, QChar('0'));
}

void Gera(db::Database& d)
{
    for (int p = 1; p <= kProdutos; ++p)
        d.Execute(QStringLiteral("insert into produtos (cdbarra, dspro, un, qtde) values (?, ?, 'UN', 10)"),
                  {CodigoProduto(p), QStringLiteral("PRODUTO %1").arg(p, 4, 10, QChar('0'))});
    for (int n = 1; n <= kNotas; ++n) {
        const QDate dia = QDate(2024, 1, 1).addDays(n % 366);
        const QString nfnr = QString::number(n), dte = db::DateIso(dia);
        d.Execute(QStringLiteral("insert into nf_dados (nfnr, serie, dte, ok, nmcli) values (?, '1', ?, ?, 'CLIENTE')"),
                  {nfnr, dte, QString::fromLatin1(kEstados[n % 10])});
        for (int i = 1; i <= kItens; ++i) {
            // Uneven sales: low codes sell far more often than high ones.
            const int p = 1 + int((qint64(n) * 7919 + i * 104729) % kProdutos * ((n + i) % 3 + 1) / 3) % kProdutos;
            d.Execute(QStringLiteral("insert into nf_corpo (NrItemNF, nfnr, serie, tipoprod, cdbarra, dspro, un, cfop,"
                                     " qtde, vru, vrt, movest, tipop, vda, ok, dte) values (?, ?, '1', 'P', ?, 'X', 'UN',"
                                     " '5102', ?, ?, ?, '1 - Sim', '0', ?, 'S', ?)"),
                      {i, nfnr, CodigoProduto(p), 1 + (n + i) % 5, 9.9, 9.9 * (1 + (n + i) % 5),
                       (n + i) % 17 == 0 ? QStringLiteral("0") : QStringLiteral("1"), dte});
        }
    }
}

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
    {
        const auto t0 = Clock::now();
        d->BeginTrans();
        Gera(*d);
        d->CommitTrans();
        std::printf("dados: %d produtos, %d notas de %d itens, em %.1f s\n", kProdutos, kNotas, kItens,
                    std::chrono::duration<double>(Clock::now() - t0).count());
    }
    auto& b = *d;
    const movprod::Periodo ano{QDate(2024, 1, 1), QDate(2024, 12, 31)};
    const movprod::Periodo marco{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    const QString codigo = CodigoProduto(1);
    const struct {
        const char* nome;
        std::function<QStringList()> lista;
    } listagens[] = {
        {"mais vendidos, ano", [&] { return movprod::ResumoTotalVendido(b, b, ano); }},
        {"mais vendidos, março", [&] { return movprod::ResumoTotalVendido(b, b, marco); }},
        {"saídas NF-e, ano", [&] { return movprod::ListaSaidasNfe(b, codigo, ano); }},
        {"NF-e detalhada, ano", [&] { return movprod::ListaNfeDetalhada(b, codigo, ano); }},
        {"NF-e detalhada, todos", [&] { return movprod::ListaNfeDetalhada(b, QString(), marco); }},
    };
    double ranking = 0;
    for (const auto& l : listagens) {
        const auto t0 = Clock::now();
        const std::clock_t c0 = std::clock();
        const QStringList linhas = l.lista();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
        std::printf("%-24s %7lld linhas  %6.3f s (processador %.3f s)\n", l.nome, qlonglong(linhas.size()), s, cpu);
        if (ranking == 0)
            ranking = s;
    }
    std::printf("mais vendidos de um ano: %.3f s (limite 2 s) %s\n", ranking, ranking < 2.0 ? "OK" : "LENTO");
    return ranking < 2.0 ? 0 : 1;
}
