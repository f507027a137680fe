// Times the taking of invoice numbers from a numbering box of 200,000 rows in the series: each
// take reads the highest number and adds the new row under the write lock that every other
// workstation waits for. Gives the time of the reading alone (inside a write transaction, as the
// take does it) and of whole takes, mean and worst.
// Usage: bench_numeracao [rows]   (runs in a temporary folder; default 200000 rows)
#include "bench_tempo.h"
#include "invoice/numeracao_nota.h"
#include "nfe/estado_nfe.h"
#include "platform/db.h"
#include "platform/schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {



void Mostra(const char* nome, const std::vector<double>& tempos)
{
    double soma = 0;
    for (double t : tempos)
        soma += t;
    std::printf("%-40s media %8.3f ms   pior %8.3f ms   (%zu vezes)\n", nome, soma / double(tempos.size()),
                *std::max_element(tempos.begin(), tempos.end()), tempos.size());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int linhas = argc > 1 ? std::atoi(argv[1]) : 200000;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("dados.mdb");
    schema::CreateIfMissing("dados.mdb", caminho);
    auto banco = db::OpenDatabase(caminho);
    {
        db::Transaction t(banco);
        // Two series, the one timed holding most rows; a few texts that are not numbers.
        banco->Execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                       "insert into nf_controle (serie, nfnr, ok, dte) select case when i % 10 = 0 then '2' else '1' end, "
                       "cast(i as text), 'S', '2026-05-10' from n",
                       {linhas});
        banco->Execute("insert into nf_controle (serie, nfnr, ok) values ('1', 'X7', 'N'), ('1', ' 12 ', 'N')");
        t.Commit();
    }
    std::printf("%d linhas em nf_controle\n", linhas + 2);

    std::vector<double> leituras, tomadas;
    qint64 ultimo = 0;
    for (int i = 0; i < 200; ++i) {
        leituras.push_back(Ms([&] {
            db::Transaction t(banco);
            ultimo = saida::ProximoNumero(*banco, "1");
        }));
    }
    saida::NovoNumero n;
    n.serie = "1";
    n.dte = QDate(2026, 5, 10);
    n.hora = QTime(9, 30);
    n.tipo = "NOTA FISCAL ELETRONICA";
    for (int i = 0; i < 200; ++i)
        tomadas.push_back(Ms([&] { ultimo = nfe::estado::AbreNumero(banco, n); }));
    Mostra("leitura do numero (sob a trava)", leituras);
    Mostra("tomada de um numero (com a gravacao)", tomadas);
    std::printf("ultimo numero tomado: %lld\n", static_cast<long long>(ultimo));
    return 0;
}
