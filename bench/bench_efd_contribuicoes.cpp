// Times the contributions file of a month of 10,000 authorised invoices of 10 taxed product
// items each (about 100,000 C170 lines and the block M they add up to), written through the
// same routine the window runs.
// The check of the finished file is then timed on its own, beside its floor: a plain write of
// the same lines.
// Usage: bench_efd_contribuicoes [invoices] [items]
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/efd_contribuicoes.h"
#include "fiscalfiles/verificador_efd.h"
#include "invoice/chave_acesso.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "shell/instalacao.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int notas = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int itens = argc > 2 ? std::atoi(argv[2]) : 10;
    QTemporaryDir dir;
    const auto inst = instalacao::PreparaInstalacao(dir.path());
    if (!inst.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(inst.erro));
        return 1;
    }
    auto d = db::OpenDatabase(inst.pastaDados + "dados.mdb");
    d->BeginTrans();
    // The file is refused without the accountant of record 0100, and the recipients' addresses
    // are the invoice window's (a Brazilian recipient with its IBGE municipality).
    d->Execute("update empresa set cpf = '12.345.678/0001-95', nmemp = 'EMPRESA', uf = 'SP', cdUF = '35', "
               "CDcid = '50308', nmcont = 'CONTADOR', cpfcont = '529.982.247-25', crc = 'SP-123456/O-7'");
    d->Execute("insert into cadunidade (un, dsun) values ('UN', 'UNIDADE')");
    d->Execute("insert into cfops (cfop, natop) values ('5102', 'VENDA')");
    for (int p = 0; p < 500; ++p)
        d->Execute("insert into produtos (cdbarra, dspro, cdgtin, un, ncm, Icms) values (?, ?, 'SEM GTIN', 'UN', "
                   "'73181500', 18)",
                   {QString("P%1").arg(p), QString("PRODUTO %1").arg(p)});
    for (int n = 1; n <= notas; ++n) {
        const QString nr = QString::number(n);
        const QString dia = QString("2024-03-%1").arg(1 + n % 31, 2, 10, QChar('0'));
        // The key the invoice window gives the number, check digit and all: the file's check
        // refuses any other.
        saida::DadosChave k;
        k.cUF = "35";
        k.data = QDate::fromString(dia, Qt::ISODate);
        k.cnpj = "12345678000195";
        k.serie = "1";
        k.numero = nr;
        QString erro;
        const auto chave = saida::MontaChaveAcesso(k, &erro);
        if (!chave) {
            std::fprintf(stderr, "chave da nota %d: %s\n", n, qPrintable(erro));
            return 1;
        }
        d->Execute("insert into nf_dados (serie, nfnr, ok, processada, finemis, dte, dts, cdcli, nmcli, cpf, "
                   "Chave, vrnf, vrtlprod, MSG1, fp, tipofrete, CDpais, cdUF, CDCIDADE, rua, NRCLI, bairro) values ('1', ?, "
                   "'S', 'S', 1, ?, ?, ?, ?, '98.765.432/0001-98', ?, 100, 100, 'Mensagem da nota', '0001 - A VISTA', "
                   "'9', '1058', '35', '50308', 'RUA UM', '10', 'CENTRO')",
                   {nr, dia, dia, n % 700, QString("CLIENTE %1").arg(n % 700),
                    *chave});
        for (int i = 0; i < itens; ++i)
            d->Execute("insert into nf_corpo (serie, nfnr, tipoprod, tipop, dte, cdbarra, un, cfop, origem, st, "
                       "movest, qtde, vru, vrt, bcicms, Icms, vricms, cstpis, PPIS, pis, cstcf, PCOFINS, cofins, NrItemNF) "
                       "values ('1', ?, 'P', '0', ?, ?, 'UN', '5102', '0', '00', '1 - Sim', 1, 10, 10, 10, 18, 1.8, "
                       "'01', 1.65, 0.17, '01', 7.6, 0.76, ?)",
                       {nr, dia, QString("P%1").arg((n + i) % 500), i + 1});
    }
    d->CommitTrans();

    fs::CreateFolder(inst.pastaDados + "sped");
    efd::Parametros p;
    p.inicio = QDate(2024, 3, 1);
    p.fim = QDate(2024, 3, 31);
    // Every list a clerk must choose before the file is written.
    p.finalidade = "0 - Original";
    p.atividade = "2 - Atividade de Comércio";
    p.tipoTributacao = "1 - Não Cumulativa";
    p.tipoCredito = "1 - Aprop.Direta";
    p.formaApuracao = "2 - Por Registro Individualizado";
    int chamadas = 0;
    efd::Observador obs;
    // The time of each step, to see where a slow run spends it.
    QStringList etapas;
    const auto t0 = std::chrono::steady_clock::now();
    // The processor time beside the wall time: on a machine other work shares, the wall time
    // also counts the waits for a processor.
    const std::clock_t c0 = std::clock();
    obs.progresso = [&](const QString& linha) {
        etapas << QString("  %1 s  %2")
                      .arg(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5, 'f', 2)
                      .arg(linha);
        QCoreApplication::processEvents();
    };
    obs.notas = [&](int, int) { ++chamadas; QCoreApplication::processEvents(); };
    const QString caminho = inst.pastaDados + efd::NomeArquivo("12.345.678/0001-95", p.inicio);
    const auto r = efd::Gera(*d, p, caminho, obs);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    if (!r.completo) {
        std::fprintf(stderr, "falhou: %s\n", qPrintable(r.erro));
        return 1;
    }
    std::printf("%d notas x %d itens: %d linhas em %.2f s, %.2f s de processador (%d avisos de progresso)\n", notas,
                itens, r.linhas, s, cpu, chamadas);
    for (const QString& e : etapas)
        std::printf("%s\n", qPrintable(e));

    auto processador = [](const std::function<void()>& f) {
        const std::clock_t c = std::clock();
        f();
        return double(std::clock() - c) / CLOCKS_PER_SEC;
    };
    QByteArray bytes;
    {
        QFile f(caminho);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    const double escrita = processador([&] {
        QFile f(caminho + ".copia");
        if (f.open(QIODevice::WriteOnly))
            for (qsizetype de = 0; de < bytes.size();) {
                const qsizetype fim = bytes.indexOf("\r\n", de);
                const qsizetype ate = fim < 0 ? bytes.size() : fim + 2;
                f.write(bytes.constData() + de, ate - de);
                de = ate;
            }
    });
    QStringList faltas;
    const double conferencia =
        processador([&] { faltas = conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, caminho); });
    const double guia =
        processador([&] { verificaefd::ConfereBytes(bytes, verificaefd::Arquivo::Contribuicoes); });
    std::printf("conferência do arquivo pronto (%lld faltas): %.2f s de processador, das quais as regras dos guias "
                "%.2f s; piso, a escrita simples das mesmas linhas: %.2f s\n",
                static_cast<long long>(faltas.size()), conferencia, guia, escrita);
    return 0;
}
