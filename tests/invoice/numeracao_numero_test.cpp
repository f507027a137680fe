#include "invoice/numeracao_nota.h"
#include "saida_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>

namespace {

saida::NovoNumero Novo(const QString& serie, const QString& operador = "MARIA")
{
    saida::NovoNumero n;
    n.serie = serie;
    n.dte = QDate(2026, 5, 10);
    n.hora = QTime(9, 30, 0);
    n.nmcli = "Iniciada...Emitindo...";
    n.operador = operador;
    n.tipo = "NOTA FISCAL ELETRONICA";
    return n;
}

const char* const kFilho = "NORDELIX_NUMERACAO_FILHO";
constexpr int kPorProcesso = 30;

}  // namespace

TEST(NumeracaoNota, SerieDaLinhaSemZerosAEsquerda)
{
    EXPECT_EQ(saida::SerieDaLinha("001 NOTA FISCAL ELETRONICA"), QString("1"));
    EXPECT_EQ(saida::SerieDaLinha(" 12 OUTRA"), QString("12"));
    EXPECT_EQ(saida::SerieDaLinha("900"), QString("900"));
    EXPECT_FALSE(saida::SerieDaLinha("ABC SERIE"));
    EXPECT_FALSE(saida::SerieDaLinha(""));
}

TEST(NumeracaoNota, ProximoNumeroComparaComoNumero)
{
    SaidaInstall inst;
    auto banco = inst.banco();
    EXPECT_EQ(saida::ProximoNumero(*banco, "1"), 1);
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "9"}, {"ok", "S"}});
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "10"}, {"ok", "N"}});
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "X7"}, {"ok", "N"}});  // passed over
    inst.linha("nf_controle", {{"serie", "2"}, {"nfnr", "500"}, {"ok", "N"}});
    inst.linha("nf_controle", {{"serie", "2"}, {"nfnr", "70"}, {"ok", "S"}});  // the last row, not the highest
    EXPECT_EQ(saida::ProximoNumero(*banco, "1"), 11);
    EXPECT_EQ(saida::ProximoNumero(*banco, "2"), 501);
    EXPECT_EQ(saida::ProximoNumero(*banco, "3"), 1);
}

TEST(NumeracaoNota, TomaNumeroGravaLinhaAberta)
{
    SaidaInstall inst;
    auto banco = inst.banco();
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "41"}, {"ok", "S"}});
    EXPECT_EQ(saida::TomaNumero(banco, Novo("1")), 42);
    EXPECT_EQ(saida::TomaNumero(banco, Novo("1")), 43);
    auto rs = banco->OpenRecordset("select * from nf_controle where serie = ? and nfnr = ?", {"1", "42"});
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["ok"].toString(), "N");
    EXPECT_EQ(rs["cdcli"].toInt(), 0);
    EXPECT_EQ(rs["dte"].toString(), "2026-05-10");
    EXPECT_EQ(rs["hora"].toString(), "09:30:00");
    EXPECT_EQ(rs["operador"].toString(), "MARIA");
    EXPECT_EQ(rs["nmcli"].toString(), "Iniciada...Emitindo...");
    EXPECT_EQ(rs["tipo"].toString(), "NOTA FISCAL ELETRONICA");
}

TEST(NumeracaoNota, NumeroRepetidoERecusadoPeloBanco)
{
    // A workstation that adds a number without the lock cannot duplicate one.
    SaidaInstall inst;
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "7"}, {"ok", "N"}});
    EXPECT_THROW(inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "7"}, {"ok", "N"}}), db::DbError);
}

// Run only as a child of the test below (disabled, so that it never runs on its own): takes
// numbers of series 1 in the database named by the environment and prints them.
TEST(NumeracaoConcorrente, DISABLED_ProcessoFilhoTomaNumeros)
{
    const QString caminho = qEnvironmentVariable(kFilho);
    ASSERT_FALSE(caminho.isEmpty());
    auto banco = db::OpenDatabase(caminho);
    for (int i = 0; i < kPorProcesso; ++i) {
        const qint64 n = saida::TomaNumero(banco, Novo("1", QString::number(QCoreApplication::applicationPid())));
        std::printf("NUMERO %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

TEST(NumeracaoConcorrente, DoisProcessosNaoRepetemNumero)
{
    SaidaInstall inst;
    const QString caminho = inst.dados() + "dados.mdb";
    std::vector<std::unique_ptr<QProcess>> filhos;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(kFilho, caminho);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests",
                  "--gtest_filter=NumeracaoConcorrente.DISABLED_ProcessoFilhoTomaNumeros"});
        filhos.push_back(std::move(p));
    }
    QSet<qint64> vistos;
    for (auto& p : filhos) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        int meus = 0;
        for (const QByteArray& l : p->readAllStandardOutput().split('\n'))
            if (l.startsWith("NUMERO ")) {
                const qint64 n = l.mid(7).trimmed().toLongLong();
                EXPECT_FALSE(vistos.contains(n)) << "numero repetido " << n;
                vistos.insert(n);
                ++meus;
            }
        EXPECT_EQ(meus, kPorProcesso);
    }
    // Every number from 1 to the total, once each, in the database as well.
    auto banco = inst.banco();
    EXPECT_EQ(banco->Scalar("select count(*) from nf_controle where serie = '1'").toInt(), 2 * kPorProcesso);
    EXPECT_EQ(banco->Scalar("select count(distinct nfnr) from nf_controle where serie = '1'").toInt(),
              2 * kPorProcesso);
    EXPECT_EQ(banco->Scalar("select max(cast(nfnr as integer)) from nf_controle").toInt(), 2 * kPorProcesso);
    EXPECT_EQ(banco->Scalar("select count(distinct operador) from nf_controle").toInt(), 2);
}
