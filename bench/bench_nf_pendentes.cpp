// Times what reads the invoices still waiting for the authority's answer with one and five years
// of invoices kept: the "NF Pendentes" window's opening (the outcomes filed meanwhile recorded,
// then its list) and the recordings the start makes before the login. Each figure is set beside
// its floor: the same waiting invoices read by plain SQL by their number.
// A year is 60,000 invoices, each taken from the numbering box, handed over and authorised as the
// NF-e's owner records it; at each measure the month's last 20 are handed over and not answered.
// Usage: bench_nf_pendentes [invoices per year] [sem-indices]
//   (default 60000; runs in a temporary folder). With sem-indices the indexes of the open
//   invoices, of the requests still out and of the invoices' earlier keys are dropped once the
//   program has made them: the cost of reading every year, as before they were there.
#include "bench_tempo.h"
#include "invoice/chave_acesso.h"
#include "invoice/controle_dados.h"
#include "invoice/estoque_item.h"
#include "invoice/numeracao_nota.h"
#include "nfe/cancelamento.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "nfe/inutilizacao.h"
#include "nfe/registro_emissao.h"
#include "orders/vinculos_nota.h"
#include "platform/db.h"
#include "platform/schema.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"

#include "bench_instalacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr const char* kCnpj = "11222333000181";
constexpr int kAguardando = 20;

// The key of the company's NF-e of series 1, number n, issued in that month.
QString Chave(const QDate& dte, qint64 n)
{
    saida::DadosChave d;
    d.cUF = QStringLiteral("35");
    d.data = dte;
    d.cnpj = QString::fromLatin1(kCnpj);
    d.serie = QStringLiteral("1");
    d.numero = QString::number(n);
    d.cNF = QStringLiteral("%1").arg(n % 100000000, 8, 10, QChar('0'));
    return saida::MontaChaveAcesso(d).value_or(QString());
}

// The authority's result authorising the key, as the monitor leaves it.
QByteArray Autorizacao(const QString& chave, qint64 n)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb>"
                          "<cStat>104</cStat><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>%1</chNFe>"
                          "<dhRecbto>2026-01-01T10:00:00-03:00</dhRecbto><nProt>1352600%2</nProt><cStat>100</cStat>"
                          "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></retConsReciNFe>")
        .arg(chave)
        .arg(n, 8, 10, QChar('0'))
        .toUtf8();
}

struct Nota {
    QString numero, chave;
};

// One invoice keyed and handed over, as the invoice window and the NF-e's owner leave it.
Nota Entrega(const db::DatabasePtr& banco, const QDate& dte)
{
    saida::NovoNumero novo;
    novo.serie = QStringLiteral("1");
    novo.dte = dte;
    novo.hora = QTime(10, 0);
    novo.tipo = QStringLiteral("NOTA FISCAL ELETRONICA");
    const qint64 n = nfe::estado::AbreNumero(banco, novo);
    const Nota nota{QString::number(n), Chave(dte, n)};
    banco->Execute(QStringLiteral("insert into nf_dados (serie, nfnr, Chave, ok, dte, cdcli, nmcli) values ('1', ?, ?, "
                                  "'N', ?, 1, 'CLIENTE')"),
                   {nota.numero, nota.chave, db::DateIso(dte)});
    nfe::estado::RegistraEntrega(banco, QStringLiteral("1"), nota.numero, 1, nota.chave);
    return nota;
}

void Autoriza(const db::DatabasePtr& banco, const Nota& nota)
{
    nfe::estado::RegistraProtocoloLido(banco, QStringLiteral("1"), nota.numero,
                                       Autorizacao(nota.chave, nota.numero.toLongLong()),
                                       nota.chave + QStringLiteral("-pro-rec.xml"));
}

// A year of invoices, each authorised, from that month on. The first of each month goes through
// the owner's routines (a hand-over waits for the monitor's folders); the month's others are its
// rows as the owner left them, written again under their own number and key.
void UmAno(const db::DatabasePtr& banco, int porAno, const QDate& inicio)
{
    const QString controle = ColunasMenos(*banco, QStringLiteral("nf_controle"), {QStringLiteral("nfnr")});
    const QString dados = ColunasMenos(*banco, QStringLiteral("nf_dados"), {QStringLiteral("nfnr"), QStringLiteral("Chave")});
    const QString entregas =
        ColunasMenos(*banco, QStringLiteral("nf_entregas"), {QStringLiteral("nfnr"), QStringLiteral("Chave")});
    for (int m = 0; m < 12; ++m) {
        db::Transaction t(banco);
        const QDate dte = inicio.addMonths(m).addDays(9);
        const Nota modelo = Entrega(banco, dte);
        Autoriza(banco, modelo);
        for (int i = 1; i < porAno / 12; ++i) {
            const qint64 n = modelo.numero.toLongLong() + i;
            const QVariantList p{QString::number(n), Chave(dte, n), modelo.numero};
            banco->Execute(QStringLiteral("insert into nf_controle (nfnr, %1) select ?, %1 from nf_controle where serie = "
                                          "'1' and nfnr = ?")
                               .arg(controle),
                           {p[0], p[2]});
            banco->Execute(QStringLiteral("insert into nf_dados (nfnr, Chave, %1) select ?, ?, %1 from nf_dados where "
                                          "serie = '1' and nfnr = ?")
                               .arg(dados),
                           p);
            banco->Execute(QStringLiteral("insert into nf_entregas (nfnr, Chave, %1) select ?, ?, %1 from nf_entregas "
                                          "where serie = '1' and nfnr = ?")
                               .arg(entregas),
                           p);
        }
        t.Commit();
    }
}

// The recordings the start makes before the login, in its order (dialogs left out).
void Inicio(const db::DatabasePtr& banco, const QDate& hoje)
{
    nfe::RegistraDesfechosArquivados(banco);
    nfe::estado::AvisosNaoMostrados(banco);
    nfe::cancelamento::RegistraCancelamentosArquivados(*banco, saida::CadastroProdutos::Atual(), hoje);
    mdfe::RegistraEventosRespondidos(*banco);
    if (cte::BancoCteExiste())
        cte::RegistraEventosRespondidos(*cte::BancoCte());
    mdfe::RegistraCancelamentosArquivados(*banco, hoje);
    mdfe::RegistraEncerramentosArquivados(*banco, hoje);
    if (cte::BancoCteExiste())
        cte::RegistraCancelamentosArquivados(*cte::BancoCte(), hoje);
    nfe::inut::RegistraInutilizacoesArquivadas(*banco, hoje);
    nfe::inut::FechaNumerosInutilizados(*banco);
    vinculos::LiberaPendentesEAvisa(banco);
}

// What "NF Pendentes" does on opening, up to its list read whole (the grid's drawing left out).
int AbrePendentes(const db::DatabasePtr& banco, const QDate& hoje)
{
    QStringList ilegiveis;
    nfe::RegistraDesfechosArquivados(banco, &ilegiveis);
    nfe::cancelamento::RegistraCancelamentosArquivados(*banco, saida::CadastroProdutos::Atual(), hoje);
    nfe::inut::RegistraInutilizacoesArquivadas(*banco, hoje);
    nfe::estado::AvisosNaoMostrados(banco);
    int linhas = 0;
    auto rs = banco->OpenRecordset(QStringLiteral("select *, rowid as rid from nf_dados where ") +
                                   nfe::CondicaoNotaPendente(*banco) + QStringLiteral(" order by serie,nfnr"));
    for (; !rs.Eof(); rs.MoveNext())
        ++linhas;
    return linhas;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int porAno = argc > 1 ? std::max(1200, QString::fromLocal8Bit(argv[1]).toInt()) : 60000;
    QTemporaryDir dir;
    const auto banco = InstalacaoDaEmpresa(dir.path(), kCnpj);
    if (!banco)
        return 1;
    Var.Ambiente = QStringLiteral("2");
    nfe::estado::GaranteTabelaEntregas(*banco);
    nfe::estado::GaranteTabelaChaves(*banco);
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("sem-indices")) {
        for (const char* i : {"nf_dados_aberta", "nf_entregas_desfecho", "nf_chaves_chave"}) {
            schema::EnsureShippedIndex(*banco, QString::fromLatin1(i));
            banco->Execute(QStringLiteral("drop index %1").arg(QString::fromLatin1(i)));
        }
        std::printf("sem os índices das notas abertas\n");
    }

    QDate mes(2021, 1, 1);
    for (int anos = 1; anos <= 5; ++anos) {
        const double enche = Ms([&] { UmAno(banco, porAno, mes); });
        mes = mes.addYears(1);
        if (anos != 1 && anos != 5)
            continue;
        // The month's last invoices, handed over and not answered yet.
        const QDate hoje = mes.addMonths(-1).addDays(20);
        std::vector<Nota> aguardando;
        {
            db::Transaction t(banco);
            for (int i = 0; i < kAguardando; ++i)
                aguardando.push_back(Entrega(banco, hoje));
            t.Commit();
        }
        const qlonglong notas = banco->Scalar(QStringLiteral("select count(*) from nf_dados")).toLongLong();
        const qlonglong pedidos = banco->Scalar(QStringLiteral("select count(*) from nf_entregas")).toLongLong();
        std::printf("%d ano(s): %lld notas, %lld pedidos no registro, %d aguardando (preenchido em %.1f s o último ano)\n",
                    anos, notas, pedidos, kAguardando, enche / 1000.0);
        int listadas = 0;
        const Mediana abre = Mede(20, [&] { listadas = AbrePendentes(banco, hoje); });
        std::printf("  \"NF Pendentes\" ao abrir:                 mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms (%d listadas)\n",
                    abre.mediana, abre.pior, abre.processador, listadas);
        const Mediana inicio = Mede(20, [&] { Inicio(banco, hoje); });
        std::printf("  gravações do início antes do login:      mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms\n", inicio.mediana,
                    inicio.pior, inicio.processador);
        const Mediana piso = Mede(20, [&] {
            for (const Nota& n : aguardando) {
                auto rs = banco->OpenRecordset(QStringLiteral("select *, rowid as rid from nf_dados where serie = '1' and "
                                                              "nfnr = ?"),
                                               {n.numero});
                rs.MoveNext();
            }
        });
        std::printf("  piso: as %d notas lidas pelo número:     mediana %8.3f ms   pior %8.3f ms   processador %8.3f ms\n", kAguardando,
                    piso.mediana, piso.pior, piso.processador);
        std::fflush(stdout);
        // Their answers come: the next year begins with none waiting.
        db::Transaction t(banco);
        for (const Nota& n : aguardando)
            Autoriza(banco, n);
        t.Commit();
    }
    return 0;
}
