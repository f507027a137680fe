// Several workstations saving invoice items into one dados.mdb at the same time, as real
// processes (children of this test executable), through the routine the invoice window uses.
#include "invoice/item_nota.h"
#include "invoice/numeracao_nota.h"
#include "nfe/estado_nfe.h"
#include "purchases/entrada_nota.h"
#include "saida_fixture.h"
#include "support/processo_filho.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

const char* const kPasta = "NORDELIX_TESTE_ITENS_PASTA";
const char* const kNota = "NORDELIX_TESTE_ITENS_NOTA";
const char* const kQuantos = "NORDELIX_TESTE_ITENS_QUANTOS";
const char* const kPara = "NORDELIX_TESTE_ITENS_PARA";
const double kEstoqueInicial = 1000000;

// One save as the window makes it: the unit factor of the unit of sale, the stock taken out.
void GravaUm(const QString& nfnr, int i)
{
    const QString un = i % 3 == 0 ? QStringLiteral("CX") : QStringLiteral("UN");
    const double qtde = (i % 7) + 1;
    const double fator = saida::FatorUnidade("789", un);
    saida::ItemNovo item;
    item.serie = "1";
    item.nfnr = nfnr;
    item.codigo = "789";
    item.variacao = saida::VariacaoEstoque("0", qtde * fator);
    item.preenche = [&](db::Recordset& rs) {
        rs["cdbarra"] = "789";
        rs["dspro"] = "PRODUTO CONCORRENTE";
        rs["un"] = un;
        rs["qtde"] = qtde;
        rs["qtum"] = fator;
        rs["movest"] = "1";
        rs["tipop"] = "0";
        rs["vru"] = 2.5;
        rs["vrt"] = 2.5 * qtde;
    };
    const saida::ItemGravado g = saida::GravaItemProduto(item);
    std::printf("GRAVADO %s %.0f %.0f\n", qPrintable(nfnr), g.nrItem, qtde * fator);
    std::fflush(stdout);
}

struct Relato {
    QList<QPair<QString, int>> gravados;  // invoice, item number
    double retirado = 0;
    int falhas = 0;
    QStringList mensagens;  // what each failed save said
};

Relato Le(QProcess& p)
{
    Relato r;
    for (const QByteArray& l : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> c = l.trimmed().split(' ');
        if (c.size() == 4 && c[0] == "GRAVADO") {
            r.gravados.append({QString::fromLatin1(c[1]), c[2].toInt()});
            r.retirado += c[3].toDouble();
        } else if (l.startsWith("FALHA")) {
            ++r.falhas;
            r.mensagens.append(QString::fromUtf8(l.mid(6)));
        }
    }
    return r;
}

}  // namespace

// Outside the anonymous namespace: the tests derive from it.
class ItensConcorrentes : public ::testing::Test {
protected:
    SaidaInstall inst;

    void SetUp() override
    {
        inst.linha("produtos", {{"cdbarra", "789"}, {"dspro", "PRODUTO CONCORRENTE"}, {"qtde", kEstoqueInicial}});
        inst.linha("unidades", {{"cdbarra", "789"}, {"nmun", "CX"}, {"qtum", 12}});
    }

    std::unique_ptr<QProcess> Filho(const QString& nfnr, int quantos)
    {
        auto p = std::make_unique<QProcess>();
        auto env = AmbienteDoFilho();
        env.insert(kPasta, inst.dados());
        env.insert(kNota, nfnr);
        env.insert(kQuantos, QString::number(quantos));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=ItensConcorrentesFilho.DISABLED_GravaItens"});
        return p;
    }

    // What must hold whatever happened: a sound file, every reported save stored, item numbers
    // unique per invoice, and the stock moved by exactly what the stored rows took.
    void ConfereBanco(const QList<Relato>& relatos)
    {
        auto d = inst.banco();
        EXPECT_EQ(d->Scalar("pragma integrity_check").toString(), "ok");
        for (const Relato& r : relatos)
            for (const auto& [nfnr, nr] : r.gravados)
                EXPECT_EQ(d->Scalar("select count(*) from nf_corpo where serie = '1' and nfnr = ? and "
                                    "tipoprod = 'P' and NrItemNF = ?",
                                    {nfnr, nr})
                              .toInt(),
                          1)
                    << "gravação relatada e não guardada: nota " << nfnr.toStdString() << " item " << nr;
        EXPECT_EQ(d->Scalar("select count(*) from (select nfnr, NrItemNF from nf_corpo group by nfnr, "
                            "NrItemNF having count(*) > 1)")
                      .toInt(),
                  0);
        const double tirado = d->Scalar("select coalesce(sum(qtde * qtum), 0) from nf_corpo").toDouble();
        EXPECT_DOUBLE_EQ(d->Scalar("select qtde from produtos where cdbarra = '789'").toDouble(),
                         kEstoqueInicial - tirado);
    }
};

// The work of one workstation: run by the tests below as a child process (disabled, so that
// it never runs on its own).
TEST(ItensConcorrentesFilho, DISABLED_GravaItens)
{
    const QString pasta = qEnvironmentVariable(kPasta);
    ASSERT_FALSE(pasta.isEmpty());
    Var.PastaDados = pasta;
    const QString nfnr = qEnvironmentVariable(kNota);
    const int quantos = qEnvironmentVariable(kQuantos).toInt();
    for (int i = 0; i < quantos; ++i) {
        try {
            GravaUm(nfnr, i);
        } catch (const db::DbError& e) {
            std::printf("FALHA %s\n", qPrintable(e.message()));
            std::fflush(stdout);
        }
    }
}

TEST_F(ItensConcorrentes, QuatroEstacoesGravamSemPerderNemRepetir)
{
    // Two workstations on invoices of their own, two more sharing a third invoice.
    const int quantos = 150;
    std::vector<std::unique_ptr<QProcess>> filhos;
    for (const char* nota : {"100", "101", "102", "102"})
        filhos.push_back(Filho(nota, quantos));
    QList<Relato> relatos;
    for (auto& p : filhos) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        relatos.append(Le(*p));
        EXPECT_EQ(relatos.last().gravados.size(), quantos);
        EXPECT_EQ(relatos.last().falhas, 0) << relatos.last().mensagens.join(u'\n').toStdString();
    }
    ConfereBanco(relatos);
    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("select count(*) from nf_corpo where nfnr = '102'").toInt(), 2 * quantos);
    // Numbers run 1..n within the shared invoice: none skipped, none repeated.
    EXPECT_EQ(d->Scalar("select max(NrItemNF) from nf_corpo where nfnr = '102'").toInt(), 2 * quantos);
    double retirado = 0;
    for (const Relato& r : relatos)
        retirado += r.retirado;
    EXPECT_DOUBLE_EQ(d->Scalar("select qtde from produtos where cdbarra = '789'").toDouble(),
                     kEstoqueInicial - retirado);
}

TEST_F(ItensConcorrentes, EstacaoDerrubadaNoMeioNaoCorrompeOBanco)
{
    QRandomGenerator aleatorio(20261213);
    for (int rodada = 0; rodada < 4; ++rodada) {
        auto vitima = Filho("200", 400);
        auto outra = Filho("200", 60);
        ASSERT_TRUE(vitima->waitForStarted());
        QThread::msleep(150 + aleatorio.bounded(400));
        ::kill(static_cast<pid_t>(vitima->processId()), SIGKILL);
        ASSERT_TRUE(vitima->waitForFinished(60000));
        ASSERT_TRUE(outra->waitForFinished(300000));
        EXPECT_EQ(outra->exitCode(), 0) << outra->readAllStandardError().toStdString();
        QList<Relato> relatos{Le(*vitima), Le(*outra)};
        EXPECT_EQ(relatos[1].gravados.size(), 60) << "rodada " << rodada;
        ConfereBanco(relatos);
    }
}

// Another workstation taking invoice numbers back to back until told to stop: each take holds
// the write lock a few milliseconds and lets go of it for a moment only.
TEST(ItensConcorrentesFilho, DISABLED_TomaNumerosSemParar)
{
    const QString pasta = qEnvironmentVariable(kPasta);
    const QString para = qEnvironmentVariable(kPara);
    ASSERT_FALSE(pasta.isEmpty());
    auto banco = db::OpenDatabase(pasta + "dados.mdb");
    saida::NovoNumero n;
    n.serie = "9";
    n.dte = QDate(2026, 5, 10);
    n.tipo = "NOTA FISCAL ELETRONICA";
    QElapsedTimer relogio;
    relogio.start();
    int tomados = 0;
    while (!QFile::exists(para) && relogio.elapsed() < 120000) {
        nfe::estado::AbreNumero(banco, n);
        if (++tomados == 1) {
            std::printf("COMECOU\n");
            std::fflush(stdout);
        }
    }
    std::printf("TOMADOS %d\n", tomados);
    std::fflush(stdout);
}

TEST_F(ItensConcorrentes, SavesNeverGiveUpWhileAnotherWorkstationWritesBackToBack)
{
    auto p = std::make_unique<QProcess>();
    auto env = AmbienteDoFilho();
    const QString para = inst.dados() + "para.txt";
    env.insert(kPasta, inst.dados());
    env.insert(kPara, para);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(),
             {"--gtest_also_run_disabled_tests", "--gtest_filter=ItensConcorrentesFilho.DISABLED_TomaNumerosSemParar"});
    QByteArray saida;
    while (!saida.contains("COMECOU") && p->waitForReadyRead(60000))
        saida += p->readAllStandardOutput();
    ASSERT_TRUE(saida.contains("COMECOU")) << p->readAllStandardError().toStdString();

    // Item saves of a sale, and a purchase entered item by item and closed, as the clerks
    // of this workstation make them meanwhile.
    Var.PastaDados = inst.dados();
    QStringList falhas;
    int gravados = 0;
    for (int i = 0; i < 50; ++i) {
        try {
            GravaUm("300", i);
            ++gravados;
        } catch (const db::DbError& e) {
            falhas << e.message();
        }
    }
    int compras = 0;
    for (int i = 0; i < 15; ++i) {
        compras::ItemEntrada e;
        e.cdfor = 7;
        e.nmfor = "FORNECEDOR";
        e.nrnf = "4512";
        e.serie = "1";
        e.dte = e.dts = e.dtl = QDate(2026, 5, 10);
        e.cdbarra = "789";
        e.dspro = "PRODUTO CONCORRENTE";
        e.un = "UN";
        e.qtde = i + 1;
        e.vru = 2;
        e.vrt = 2 * (i + 1);
        e.movimenta = "1";
        try {
            compras::GravaItemEntrada(e);
            ++compras;
        } catch (const db::DbError& erro) {
            falhas << erro.message();
        }
    }
    int encerradas = 0;
    try {
        encerradas = compras::EncerraNota(*inst.banco(), "7", "4512", "1");
    } catch (const db::DbError& erro) {
        falhas << erro.message();
    }

    QFile(para).open(QIODevice::WriteOnly);
    ASSERT_TRUE(p->waitForFinished(180000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    saida += p->readAllStandardOutput();
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
    EXPECT_EQ(gravados, 50);
    EXPECT_EQ(compras, 15);
    EXPECT_EQ(encerradas, 15);
    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("pragma integrity_check").toString(), "ok");
    EXPECT_EQ(d->Scalar("select count(*) from nf_corpo where nfnr = '300'").toInt(), 50);
    EXPECT_EQ(d->Scalar("select max(NrItemNF) from nf_corpo where nfnr = '300'").toInt(), 50);
    EXPECT_EQ(d->Scalar("select count(*) from entrada where nrnf = '4512' and ok = 'S'").toInt(), 15);
    // The stock: out what the sale's rows took, in what the purchase brought (1 + ... + 15).
    const double tirado = d->Scalar("select coalesce(sum(qtde * qtum), 0) from nf_corpo").toDouble();
    EXPECT_DOUBLE_EQ(d->Scalar("select qtde from produtos where cdbarra = '789'").toDouble(), kEstoqueInicial - tirado + 120);
    // The other workstation kept writing the whole time.
    const qsizetype at = saida.indexOf("TOMADOS ");
    ASSERT_GE(at, 0);
    const int tomados = saida.mid(at + 8, saida.indexOf('\n', at) - at - 8).trimmed().toInt();
    EXPECT_GT(tomados, 10);
    EXPECT_EQ(d->Scalar("select count(*) from nf_controle where serie = '9'").toInt(), tomados);
}
