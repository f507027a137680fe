#include "invoice/numeracao_nota.h"
#include "nfe/estado_nfe.h"
#include "platform/db_internal.h"
#include "saida_fixture.h"
#include "shell/estacao.h"
#include "support/processo_filho.h"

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

TEST(NumeracaoNota, NumerosEscritosDeOutrasFormas)
{
    // Each series holds the numbers as older releases and typing left them; only a whole
    // number counts, whatever its blanks, zeros or sign.
    struct Caso {
        const char* serie;
        QStringList numeros;
        qint64 proximo;
    };
    const Caso casos[] = {
        {"10", {"  12 ", "9"}, 13},
        {"11", {"0099", "100"}, 101},
        {"12", {"0099", "98"}, 100},
        {"13", {"99999abc", "12,5", "1e9", "40"}, 41},  // texts that only begin with a number
        {"14", {"99999999999999999999", "7"}, 8},     // too long for a whole number
        {"15", {"-5", "0"}, 1},
        {"16", {"+20", "19"}, 21},
        {"17", {"999999998", "999999999"}, 1000000000},
        {"18", {"abc", "", "x1", "-"}, 1},
        // More texts above the highest number than one reading gives.
        {"19", {"1a", "2a", "3a", "4a", "5a", "6a", "7a", "8a", "9a", "10a", "11a", "12a", "13a", "14a", "15a",
                "16a", "17a", "18a", "19a", "20a", "3"},
         4},
    };
    SaidaInstall inst;
    auto banco = inst.banco();
    for (const Caso& c : casos)
        for (const QString& n : c.numeros)
            inst.linha("nf_controle", {{"serie", c.serie}, {"nfnr", n}, {"ok", "S"}});
    for (const Caso& c : casos)
        EXPECT_EQ(saida::ProximoNumero(*banco, c.serie), c.proximo) << c.serie;
}

namespace {

// The steps SQLite runs for one reading of the next number.
qint64 PassosDoProximoNumero(db::Database& banco, const QString& serie)
{
    qint64 passos = 0;
    sqlite3_progress_handler(
        banco.impl().h, 1,
        [](void* p) {
            ++*static_cast<qint64*>(p);
            return 0;
        },
        &passos);
    EXPECT_GT(saida::ProximoNumero(banco, serie), 1);
    sqlite3_progress_handler(banco.impl().h, 0, nullptr, nullptr);
    return passos;
}

void AcrescentaNotas(db::Database& banco, const QString& serie, int de, int ate)
{
    banco.Execute("with recursive n(i) as (select ? union all select i + 1 from n where i < ?) "
                  "insert into nf_controle (serie, nfnr, ok) select ?, cast(i as text), 'S' from n",
                  {de, ate, serie});
}

}  // namespace

TEST(NumeracaoNota, ONumeroSeguinteCustaOMesmoQualquerQueSejaOTamanhoDaSerie)
{
    // The number is read under the write lock: its work must not grow with the rows of the
    // series, or every workstation waits longer as the box fills.
    SaidaInstall inst;
    auto banco = inst.banco();
    AcrescentaNotas(*banco, "1", 1, 500);
    AcrescentaNotas(*banco, "2", 1, 50);
    const qint64 pequena = PassosDoProximoNumero(*banco, "1");
    AcrescentaNotas(*banco, "1", 501, 30000);
    const qint64 grande = PassosDoProximoNumero(*banco, "1");
    EXPECT_LT(grande, pequena + 50) << pequena << " passos com 500 notas, " << grande << " com 30000";
    EXPECT_EQ(saida::ProximoNumero(*banco, "1"), 30001);
}

TEST(NumeracaoNota, BancoDeVersaoAnteriorGanhaOIndiceDoNumero)
{
    SaidaInstall inst;
    auto banco = inst.banco();
    banco->Execute("drop index nf_controle_valor");
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "41"}, {"ok", "S"}});
    EXPECT_EQ(nfe::estado::AbreNumero(banco, Novo("1")), 42);
    EXPECT_EQ(banco->Scalar("select count(*) from sqlite_master where type = 'index' and name = 'nf_controle_valor'").toInt(), 1);
}

// A file from before the claim's workstation column: the first number taken, with no other
// window opened on the file first, records who holds it.
TEST(NumeracaoNota, BancoAnteriorAEstacaoTomaNumero)
{
    SaidaInstall inst;
    inst.banco()->Execute("alter table nf_controle drop column estacao");
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "41"}, {"ok", "S"}});
    auto banco = inst.banco();
    EXPECT_EQ(nfe::estado::AbreNumero(banco, Novo("1")), 42);
    EXPECT_EQ(banco->Scalar("select estacao from nf_controle where nfnr = '42'").toString(), estacao::Processo());
}

TEST(NumeracaoNota, TomaNumeroGravaLinhaAberta)
{
    SaidaInstall inst;
    auto banco = inst.banco();
    inst.linha("nf_controle", {{"serie", "1"}, {"nfnr", "41"}, {"ok", "S"}});
    EXPECT_EQ(nfe::estado::AbreNumero(banco, Novo("1")), 42);
    EXPECT_EQ(nfe::estado::AbreNumero(banco, Novo("1")), 43);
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
        const qint64 n = nfe::estado::AbreNumero(banco, Novo("1", QString::number(QCoreApplication::applicationPid())));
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
        auto env = AmbienteDoFilho();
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
