// Times every listing of the issued-invoice history over one month of 10,000 invoices of 10
// items each (with a month of the same size before and after it, so that the period has to be
// found), written into the system's own invoice tables. The listings by recipients and by
// municipality are timed with every customer and every municipality chosen. Each line gives the
// elapsed time and the processor time (the part that does not depend on other work running on
// the machine), then, side by side:
//   - "consulta": the listing's floor, its own queries alone: every statement the listing ran
//     (on its connection and on its readers'), with the values it bound, run again one after the
//     other on one connection and stepped to its last row, each value read once, nothing laid out;
//   - "x consulta": the listing's time over that floor (the bar: within 2x);
//   - "janela": the lines put into the window's list as the window puts them (its List1, filled
//     with its updates held), and the list emptied again as the next listing's click empties it.
// Figures (100,002 invoices, `bench_historico_nfs 33334`) are kept in bench/README.md.
// Run with a tenth of the invoices, to see that each listing grows with the period and no faster.
// Usage: bench_historico_nfs [invoices per month [listing code [months]]]   (default 10,000; runs
// in a temporary installation; the customers grow with the invoices, one for each 12.5; a code
// such as 9 times only the listings whose name starts with it, for a profiler, "" all of them;
// months, default 3, the months written, the last one after March 2024 and the others before it:
// with the same invoices a month, a listing of March should cost the same whatever the years kept)
#include "platform/db.h"
#include "platform/db_internal.h"
#include "reports/frmhistoriconfs.h"
#include "reports/historico_nfs.h"
#include "shell/instalacao.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <mutex>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int kNotasPorMes = 10000;
constexpr int kItens = 10;
int kClientes = 800;
constexpr int kCidades = 40;

const char* const kCfops[] = {"5102", "5405", "6102", "5949", "1202", "5933"};
const char* const kEstados[] = {"S", "S", "S", "S", "S", "S", "C", "N", "D", "I"};

// A month's invoices numbered in the order of their days, as a series is numbered.
void Gera(db::Database& d, int ano, int mes, int primeiro)
{
    for (int n = 0; n < kNotasPorMes; ++n) {
        const int nr = primeiro + n;
        const int cli = 1 + (nr * 7) % kClientes;
        const QString nfnr = QString::number(nr), dte = QStringLiteral("%1-%2-%3")
                                                            .arg(ano)
                                                            .arg(mes, 2, 10, QChar('0'))
                                                            .arg(1 + n * 28 / kNotasPorMes, 2, 10, QChar('0'));
        d.Execute(QStringLiteral("insert into nf_dados (nfnr, serie, dte, ok, Chave, cdcli, nmcli, cpf, cidade, uf,"
                                 " cfop1, cfop2, vrtlsrv, vrtlprod, vrnf, vricms, vricmsst) select ?, '1', ?, ?, ?,"
                                 " cdcli, nmcli, cpf, cidade, uf, '5102', '', 0, 1000, 1012.5, 180, 12.5"
                                 " from clientes where cdcli = ?"),
                  {nfnr, dte, QString::fromLatin1(kEstados[nr % 10]),
                   QStringLiteral("35240311111111000111550010%1").arg(nr, 18, 10, QChar('0')), cli});
        for (int i = 1; i <= kItens; ++i) {
            const char* cfop = kCfops[(nr + i) % 6];
            d.Execute(QStringLiteral("insert into nf_corpo (NrItemNF, nfnr, serie, tipoprod, cdpro, cdbarra, dspro, un,"
                                     " cf, cfop, qtde, vru, vrt, Icms, ipi, iss, movest, tipop, vda, VRDESC,"
                                     " VRFRETE, vripi, VRSEG, vricmsst, VROUT, dte) values (?, ?, '1', 'P', ?, ?, ?,"
                                     " 'UN', '0', ?, 2, 50, 100, 18, 0, 0, '1', ?, ?, 1, 2, 0, 0, 1.25, 0, ?)"),
                      {i, nfnr, QString::number(i), QStringLiteral("7891234%1").arg(i, 6, 10, QChar('0')),
                       QStringLiteral("PRODUTO %1").arg(i), QString::fromLatin1(cfop),
                       cfop[0] == '1' ? QStringLiteral("1") : QStringLiteral("0"),
                       cfop[3] == '9' ? QStringLiteral("0") : QStringLiteral("1"), dte});
        }
        d.Execute(QStringLiteral("insert into Nf_MP (Serie, NfNr, cdmp, dsmp, vrmp) values ('1', ?, '01', ?, 1012.5)"),
                  {nfnr, nr % 3 == 0 ? QStringLiteral("DINHEIRO") : QStringLiteral("BOLETO")});
    }
}

// The statements a listing runs, on its connection and on its readers' (opened meanwhile): each
// read-only statement as SQLite runs it, its bound values written in place.
std::atomic<bool> gravando {false};
std::mutex travaRodadas;
QStringList rodadas;

int AnotaConsulta(unsigned, void*, void* p, void*)
{
    auto* st = static_cast<sqlite3_stmt*>(p);
    if (!gravando || !sqlite3_stmt_readonly(st) || sqlite3_column_count(st) == 0)
        return 0;
    if (char* sql = sqlite3_expanded_sql(st)) {
        std::lock_guard trava(travaRodadas);
        rodadas << QString::fromUtf8(sql);
        sqlite3_free(sql);
    }
    return 0;
}

int VigiaConexao(sqlite3* h, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, &AnotaConsulta, nullptr);
    return SQLITE_OK;
}

// The statements run again on a connection of their own, stepped to the end, every value read:
// seconds of wall time.
double Consultas(const QString& arquivo, const QStringList& sqls)
{
    const auto fonte = db::OpenSource(arquivo);
    sqlite3* h = fonte->impl().h;
    qint64 lidos = 0;
    const auto t0 = Clock::now();
    for (const QString& sql : sqls) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "consulta: %s\n", sqlite3_errmsg(h));
            continue;
        }
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < n; ++c)
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: lidos += sqlite3_column_int64(st, c) != 0; break;
                case SQLITE_FLOAT: lidos += sqlite3_column_double(st, c) != 0; break;
                case SQLITE_NULL: break;
                default: lidos += sqlite3_column_bytes16(st, c);  // as the program reads a text
                }
        sqlite3_finalize(st);
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (lidos < 0)
        std::printf("?");
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&VigiaConexao));
    if (argc > 1) {
        kNotasPorMes = std::max(100, std::atoi(argv[1]));
        kClientes = std::max(kCidades, kNotasPorMes * 2 / 25);
    }
    const int meses = argc > 3 ? std::max(3, std::atoi(argv[3])) : 3;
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
        for (int c = 1; c <= kClientes; ++c)
            d->Execute(QStringLiteral("insert into clientes (cdcli, tipo, nmcli, cpf, cidade, uf) values (?, 'C', ?, ?, ?, 'SP')"),
                       {c, QStringLiteral("CLIENTE %1").arg(c, 4, 10, QChar('0')),
                        QStringLiteral("%1.111.111/0001-11").arg(c, 3, 10, QChar('0')),
                        QStringLiteral("CIDADE %1").arg(c % kCidades)});
        for (const char* cfop : kCfops)
            d->Execute(QStringLiteral("insert into cfops (cfop, natop, tipo) values (?, 'NATUREZA', '0 - Saída')"),
                       {QString::fromLatin1(cfop)});
        // March 2024 the second month from the end, its invoices numbered as they were without
        // the earlier months.
        const QDate abril(2024, 4, 1);
        for (int m = 0; m < meses; ++m) {
            const QDate mes = abril.addMonths(m - meses + 1);
            const int ordem = m >= meses - 3 ? m - (meses - 3) : m + 3;
            Gera(*d, mes.year(), mes.month(), 1 + ordem * kNotasPorMes);
        }
        d->CommitTrans();
        std::printf("dados: %d notas de %d itens por mês, %d meses, em %.1f s\n", kNotasPorMes, kItens, meses,
                    std::chrono::duration<double>(Clock::now() - t0).count());
    }

    const histnfs::Periodo marco{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    auto& b = *d;
    const QStringList clientes = histnfs::CarregaListaClientes(b);
    const QStringList cidades = histnfs::CarregaListaMunicipios(b);
    const QString conteudo = QStringLiteral("CLIENTE 0008").leftJustified(50) + "|008.111.111/0001-11";
    const struct {
        const char* nome;
        std::function<QStringList()> lista;
    } listagens[] = {
        {"0 período", [&] { return histnfs::ListaPeriodo(b, u'0', marco, {}); }},
        {"4 por cliente", [&] { return histnfs::ListaPeriodo(b, u'4', marco, conteudo); }},
        {"B ICMS ST", [&] { return histnfs::ListaPeriodo(b, u'B', marco, {}); }},
        {"E meios de pagamento", [&] { return histnfs::ResumoMeioPagamento(b, marco); }},
        {"3 CFOP resumido", [&] { return histnfs::ListaPorCfop(b, marco, false, "5102"); }},
        {"3 CFOP detalhado", [&] { return histnfs::ListaPorCfop(b, marco, true, "5102"); }},
        {"5 venda simplificado", [&] { return histnfs::ListaVendasPorDestinatario(b, marco, true, {}); }},
        {"5 venda detalhado", [&] { return histnfs::ListaVendasPorDestinatario(b, marco, false, {}); }},
        {"6 resumo CFOP", [&] { return histnfs::ResumoPorCfop(b, marco, u'T'); }},
        {"7 entrada", [&] { return histnfs::ListaNotasEntradaSaida(b, marco, u'7'); }},
        {"8 saída", [&] { return histnfs::ListaNotasEntradaSaida(b, marco, u'8'); }},
        {"9 todos os clientes", [&] { return histnfs::ListaNotasPorClientes(b, marco, clientes); }},
        {"A todos os municípios", [&] { return histnfs::ListaNotasPorMunicipio(b, marco, cidades); }},
        {"D por mês", [&] { return histnfs::ResumoFaturadoPorMes(b, marco); }},
    };
    const QByteArray so = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    double pior = 0, piorRazao = 0;
    const char* qual = "";
    const char* qualRazao = "";
    frmhistoriconfs janela;
    for (const auto& l : listagens) {
        if (!QByteArray(l.nome).startsWith(so))
            continue;
        {
            std::lock_guard trava(travaRodadas);
            rodadas.clear();
        }
        gravando = true;
        const auto t0 = Clock::now();
        const std::clock_t c0 = std::clock();
        const QStringList linhas = l.lista();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
        gravando = false;
        const double consulta = Consultas(d->path(), rodadas);
        const auto t2 = Clock::now();
        janela.List1->setUpdatesEnabled(false);
        janela.List1->addItems(linhas);
        janela.List1->setUpdatesEnabled(true);
        const double enche = std::chrono::duration<double>(Clock::now() - t2).count();
        const auto t3 = Clock::now();
        janela.List1->clear();
        const double limpa = std::chrono::duration<double>(Clock::now() - t3).count();
        histnfs::CabecalhoRelatorio cab;
        cab.periodo = marco;
        const auto t1 = Clock::now();
        histnfs::EscreveRelatorio(linhas, cab, Var.PastaPrograma + "relatorio.txt");
        const double imp = std::chrono::duration<double>(Clock::now() - t1).count();
        const double razao = consulta > 0 ? s / consulta : 0;
        std::printf("%-24s %7lld linhas  %6.3f s (processador %.3f s)  consulta %6.3f s (%lld)  %4.1fx consulta  "
                    "janela %.3f s + %.3f s  relatorio.txt %.3f s\n",
                    l.nome, qlonglong(linhas.size()), s, cpu, consulta, qlonglong(rodadas.size()), razao, enche,
                    limpa, imp);
        std::fflush(stdout);
        if (s + enche > pior) {
            pior = s + enche;
            qual = l.nome;
        }
        // Below a tenth of a second the ratio says little: opening a statement weighs in it.
        if (s > 0.1 && razao > piorRazao) {
            piorRazao = razao;
            qualRazao = l.nome;
        }
    }
    std::printf("maior sobre a consulta: %s, %.1fx (limite 2x)\n", qualRazao, piorRazao);
    std::printf("mais lenta com a janela: %s, %.3f s (limite 2 s)\n", qual, pior);
    return pior < 2.0 && piorRazao <= 2.0 ? 0 : 2;
}
