// Times the month's packages' exit alone (pacote::ConfereNaSaida) over June 2026's NF-e, CT-e and
// road manifests, each filed valid as the monitor files it (bench_mes.h): the first check of files
// never checked (no verdict in the process nor in the data folder's database), then the same files
// answered by the process's verdicts, then by the database's (a new start). Beside them, each part
// of a file's first check alone on one thread over the NF-e: reading and hashing, the XML reading,
// and the schema's check of a reading kept, so the profile's share of each can be read in time.
// Wall time and processor time.
// Usage: bench_porta_saida [documentos...]   (default 10000 40000; runs in a temporary folder)
#include "bench_instalacao.h"
#include "bench_mes.h"
#include "bench_tempo.h"
#include "nfe/esquema_pedido.h"
#include "nfe/porta_pacote.h"
#include "platform/xsd.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace benchmes;

struct Tempo {
    double parede = 0;
    double processo = 0;
};

Tempo Mede(const std::function<void()>& f)
{
    const double p0 = Processador();
    Tempo t;
    t.parede = Ms(f);
    t.processo = Processador() - p0;
    return t;
}

void Linha(const char* oque, qsizetype n, const Tempo& t)
{
    std::printf("  %-58s %8.0f ms (processador %8.0f ms)  %6.1f us/arquivo de processador\n", oque, t.parede,
                t.processo, n ? 1000.0 * t.processo / double(n) : 0.0);
    std::fflush(stdout);
}

QStringList Arquivos(const QString& pasta, const char* fim)
{
    QStringList out;
    for (const QString& nome : QDir(pasta).entryList({QStringLiteral("*") + QLatin1String(fim)}, QDir::Files))
        out << pasta + nome;
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<int> tamanhos = Tamanhos(argc, argv, {10000, 40000}, 10);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "pasta temporária não criada\n");
        return 1;
    }
    Var.Ambiente = QStringLiteral("2");
    int rodada = 0;
    for (const int n : tamanhos) {
        const QString base = dir.path() + QStringLiteral("/r%1/").arg(++rodada);
        const auto banco = InstalacaoDaEmpresa(base + QStringLiteral("instalacao"), kCnpj);
        if (!banco)
            return 1;
        const QString mes = nfe::PastaMesAutorizados(kMes.toString(QStringLiteral("MMyyyy")));
        NotasDoMes(banco, n);
        ConhecimentosDoMes(*cte::BancoCte(), n);
        ManifestosDoMes(*banco, n);
        Envelhece(mes);
        const QStringList nfe = Arquivos(mes, "-procNFe.xml");
        const QStringList cte = Arquivos(mes, "-proccte.xml");
        const QStringList mdfe = Arquivos(mes, "-procMDFe.xml");
        std::printf("%d NF-e, %d CT-e e %d MDF-e no mês:\n", int(nfe.size()), int(cte.size()), int(mdfe.size()));
        const pacote::Emitente e = pacote::EmitenteAtual();

        // Each schema compiled before any timing: the process pays it once, at its first file.
        for (const QStringList* l : {&nfe, &cte, &mdfe})
            pacote::ConfereNaSaida(l->mid(0, 1), e);
        banco->Execute(QStringLiteral("delete from pacote_vereditos"));
        pacote::EsqueceVereditosDoProcesso();

        struct Caso {
            const char* nome;
            const QStringList* arquivos;
        };
        for (const Caso& c : {Caso{"NF-e", &nfe}, Caso{"CT-e", &cte}, Caso{"MDF-e", &mdfe}}) {
            qsizetype recusados = -1;
            const Tempo t = Mede([&] { recusados = pacote::ConfereNaSaida(*c.arquivos, e).size(); });
            Linha(qPrintable(QStringLiteral("%1: primeira conferência").arg(QLatin1String(c.nome))), c.arquivos->size(), t);
            if (recusados != 0)
                std::printf("  ERRO: %lld recusados\n", qlonglong(recusados));
        }
        {
            pacote::Contagem k;
            const Tempo t = Mede([&] { pacote::ConfereNaSaida(nfe, e, &k); });
            Linha("NF-e: pelos vereditos do processo", nfe.size(), t);
            pacote::EsqueceVereditosDoProcesso();
            const Tempo t2 = Mede([&] { pacote::ConfereNaSaida(nfe, e, &k); });
            Linha("NF-e: pelos vereditos do banco (nova partida)", nfe.size(), t2);
            if (k.daTabela != nfe.size())
                std::printf("  ERRO: %lld de %lld pela tabela\n", qlonglong(k.daTabela), qlonglong(nfe.size()));
        }

        // The parts of a first check, on this thread alone, over the NF-e.
        const qsizetype parte = std::min<qsizetype>(nfe.size(), 5000);
        std::vector<QByteArray> lidos;
        lidos.reserve(size_t(parte));
        Linha("NF-e, um fio: leitura e SHA-1", parte, Mede([&] {
                  for (qsizetype i = 0; i < parte; ++i) {
                      QFile f(nfe.at(i));
                      if (f.open(QIODevice::ReadOnly))
                          lidos.push_back(f.readAll());
                      QCryptographicHash::hash(lidos.back(), QCryptographicHash::Sha1);
                  }
              }));
        std::vector<std::unique_ptr<xsd::Documento>> docs;
        docs.reserve(lidos.size());
        Linha("NF-e, um fio: leitura do XML", parte, Mede([&] {
                  for (const QByteArray& x : lidos)
                      docs.push_back(std::make_unique<xsd::Documento>(x));
              }));
        Linha("NF-e, um fio: esquema", parte, Mede([&] {
                  for (const auto& d : docs)
                      if (!nfe::RecusaEsquemaArquivo(*d).isEmpty())
                          std::printf("  ERRO: esquema\n");
              }));
        Linha("NF-e, um fio: a conferência inteira de cada arquivo", parte, Mede([&] {
                  for (qsizetype i = 0; i < parte; ++i)
                      if (!pacote::RecusaNaSaida(lidos[size_t(i)], nfe.at(i).mid(mes.size()), e).isEmpty())
                          std::printf("  ERRO: recusado\n");
              }));
        QDir(base).removeRecursively();
    }
    return 0;
}
