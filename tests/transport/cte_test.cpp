// The transport document's routines without a window: its database, the number taken for a
// new CT-e (also by two processes at once), the access key, the settings files, the list's
// selections, the printing monitor's command lines and the interstate ICMS rate table.
#include "cte_fixture.h"
#include "numeracao_processos.h"

#include "invoice/chave_acesso.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/trava_pasta.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "transport/manifesto.h"
#include "standin_comandos.h"

#include <QCoreApplication>

namespace {
const char* const kCteFilho = "NORDELIX_CTE_NUMERACAO_FILHO";
constexpr int kCtePorProcesso = 30;
}  // namespace

TEST(CteBanco, TabelasDoArquivoEmQualquerGrafia)
{
    CteInstall inst;
    inst.conhecimento("1", "15", "2024-03-15", "P");
    auto banco = inst.cte();
    // The windows spell tables and columns in several ways; all reach the same row.
    for (const char* sql : {"select ok from cte where serie = ? and ctenr = ?", "select OK from CTe where Serie = ? and CteNr = ?",
                            "select ok from Cte where SERIE = ? and CTENR = ?"})
        EXPECT_EQ(banco->Scalar(sql, {"1", "15"}).toString(), "P") << sql;
    for (const char* tabela : {"CteFrete", "CTeFrete", "CteCarga", "ctecarga", "CteNfs", "CteNFs", "ctenfs", "CteVeiculos",
                               "CteVct", "CteCompl", "ctecoleta", "TAbIcm"})
        EXPECT_NO_THROW(banco->Scalar(QString("select count(*) from %1").arg(tabela))) << tabela;
    // An amount in the currency format is stored as the number it shows.
    banco->Execute("update cte set VrCte = ? where serie = '1'", {vb::CDbl("R$ 1.234,56")});
    EXPECT_DOUBLE_EQ(banco->Scalar("select vrcte from cte").toDouble(), 1234.56);
    // One header per CT-e.
    EXPECT_THROW(inst.conhecimento("1", "15", "2024-03-16", "P"), db::DbError);
}

TEST(CteBanco, ArquivoVazioDeInstalacaoAntigaGanhaAsTabelas)
{
    CteInstall inst;
    const QString caminho = inst.dados() + "bdCTE.mdb";
    ASSERT_TRUE(QFile::remove(caminho));
    db::Database::CreateFromSchema(caminho, "-- empty\nCREATE TABLE antiga (x TEXT);");
    EXPECT_EQ(inst.cte()->Scalar("select count(*) from cte").toInt(), 0);
    EXPECT_EQ(inst.cte()->Scalar("select count(*) from TAbIcm").toInt(), 0);
}

TEST(CteNumeracao, ProximoNumeroDaSerie)
{
    CteInstall inst;
    auto banco = inst.cte();
    // A new series starts at 1.
    EXPECT_EQ(cte::TomaNumeroCte(banco, "1", QDate(2026, 5, 10)), 1);
    EXPECT_EQ(cte::TomaNumeroCte(banco, "1", QDate(2026, 5, 10)), 2);
    // Gaps are not filled; numbers compare as numbers; other series do not count.
    for (const char* n : {"7", "10", "9"})
        inst.conhecimento("1", n, "2026-05-01", "A");
    inst.conhecimento("2", "500", "2026-05-01", "A");
    EXPECT_EQ(cte::TomaNumeroCte(banco, "1", QDate(2026, 5, 11)), 11);
    EXPECT_EQ(cte::TomaNumeroCte(banco, "3", QDate(2026, 5, 11)), 1);
    auto rs = banco->OpenRecordset("select * from cte where serie = ? and ctenr = ?", {"1", "11"});
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["ctenumero"].toLongLong(), 11);
    EXPECT_EQ(rs["ok"].toString(), "P");
    EXPECT_EQ(rs["dte"].toString(), "2026-05-11");
    // A row that was only begun has nothing else.
    for (const char* c : {"Chave", "NmToma", "cpftoma", "VrCte", "CpfRem"})
        EXPECT_TRUE(rs[c].IsNull()) << c;
}

TEST(CteNumeracao, NumeroQueNaoCabeNaChaveERecusado)
{
    CteInstall inst;
    auto banco = inst.cte();
    inst.conhecimento("1", "999998", "2026-05-01", "A");
    EXPECT_EQ(cte::TomaNumeroCte(banco, "1", QDate(2026, 5, 10)), 999999);
    EXPECT_EQ(cte::TomaNumeroCte(banco, "1", QDate(2026, 5, 10)), 0);
    EXPECT_EQ(banco->Scalar("select count(*) from cte where ctenumero > 999999").toInt(), 0);
    EXPECT_EQ(cte::MsgNumeracaoEsgotada("1"), "A série 1 chegou ao número 999999, o maior que a chave de acesso do "
                                              "CT-e comporta. Configure outra série em Parametros.");
    QString erro;
    EXPECT_FALSE(cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 1), "1", "1000000", &erro));
    EXPECT_TRUE(erro.contains("CT-e acima de 999999")) << erro.toStdString();
}

// Run only as a child of the test below: takes CT-e numbers of series 1 and prints them.
TEST(CteNumeracaoConcorrente, DISABLED_ProcessoFilhoTomaNumeros)
{
    const QString caminho = qEnvironmentVariable(kCteFilho);
    ASSERT_FALSE(caminho.isEmpty());
    auto banco = db::OpenDatabase(caminho);
    for (int i = 0; i < kCtePorProcesso; ++i) {
        const qint64 n = cte::TomaNumeroCte(banco, "1", QDate(2026, 5, 10));
        std::printf("NUMERO %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

TEST(CteNumeracaoConcorrente, DoisProcessosNaoRepetemNumero)
{
    CteInstall inst;
    inst.cte();  // the tables exist before the two processes start
    const QSet<qint64> vistos = NumerosDeDoisProcessos(
        kCteFilho, inst.dados() + "bdCTE.mdb", "CteNumeracaoConcorrente.DISABLED_ProcessoFilhoTomaNumeros",
        kCtePorProcesso);
    EXPECT_EQ(vistos.size(), 2 * kCtePorProcesso);
    EXPECT_FALSE(vistos.contains(0));
    auto banco = inst.cte();
    EXPECT_EQ(banco->Scalar("select count(distinct ctenr) from cte where serie = '1'").toInt(), 2 * kCtePorProcesso);
    EXPECT_EQ(banco->Scalar("select max(ctenumero) from cte").toInt(), 2 * kCtePorProcesso);
}

TEST(CteChave, TabelaDeChaves)
{
    struct Caso {
        const char *uf, *cnpj;
        QDate data;
        const char *serie, *numero, *chave;
    };
    // Expected keys worked out apart from the program; the check digits cover the remainders
    // that give 0 (r 10), 9 (remainder 2), 1 and 4.
    const Caso casos[] = {
        {"35", "11222333000181", {2024, 12, 15}, "1", "15", "35241211222333000181570010000000151110000151"},
        {"41", "24681357000140", {2026, 1, 31}, "0", "1", "41260124681357000140570000000000011240000011"},
        {"53", "99888777000166", {2025, 7, 1}, "999", "999999", "53250799888777000166579990009999991999999999"},
        {"12", "11222333000181", {2024, 3, 9}, "12", "123456", "12240311222333000181570120001234561111234560"},
        {"35", "11222333000181", {2026, 5, 10}, "1", "60", "35260511222333000181570010000000601110000604"},
    };
    for (const Caso& c : casos) {
        const auto chave = cte::ChaveCte(c.uf, c.cnpj, c.data, c.serie, c.numero);
        ASSERT_TRUE(chave) << c.chave;
        EXPECT_EQ(*chave, c.chave);
        EXPECT_TRUE(saida::ChaveAcessoValida(*chave));
    }
    // Series 1 and number 15: 001 at 23-25, 000000015 at 26-34, 000015 at 38-43; December 2024
    // gives 2412 at 3-6.
    const QString k = casos[0].chave;
    EXPECT_EQ(k.mid(22, 3), "001");
    EXPECT_EQ(k.mid(25, 9), "000000015");
    EXPECT_EQ(k.mid(37, 6), "000015");
    EXPECT_EQ(k.mid(2, 4), "2412");
    // Parts that would not give 44 digits.
    for (const auto& [uf, cnpj, serie] : {std::tuple{"3", "11222333000181", "1"}, std::tuple{"35", "11.222.333/0001", "1"},
                                          std::tuple{"35", "11222333000181", "1000"}})
        EXPECT_FALSE(cte::ChaveCte(uf, cnpj, QDate(2026, 5, 1), serie, "1")) << uf << cnpj << serie;
    // A register row kept with the CNPJ's mask makes the key of its 14 digits.
    EXPECT_EQ(cte::ChaveCte("35", "11.222.333/0001-81", QDate(2026, 5, 1), "1", "1"),
              cte::ChaveCte("35", "11222333000181", QDate(2026, 5, 1), "1", "1"));
    // The MDF-e key is the same routine with model 58.
    EXPECT_EQ(mdfe::ChaveMdf("35", "11222333000181", QDate(2024, 12, 15), "1", "15")->mid(20, 2), "58");
}

TEST(CteParametros, SerieEPastaDoMonitor)
{
    CteInstall inst;
    EXPECT_EQ(cte::SerieConfigurada(), QString("1"));
    EXPECT_EQ(cte::PastaMonitorConfigurada(), inst.monitor());
    // A file of several lines counts by its last line.
    inst.escreveDados("CteSerie.txt", {"3", "020"});
    EXPECT_EQ(cte::SerieConfigurada(), QString("20"));
    EXPECT_EQ(cte::SerieGravada(), "20");
    // Written as typed: 001 is read back as series 1.
    ASSERT_TRUE(cte::GravaParametros("001", "/srv/acbr/"));
    EXPECT_EQ(text::ReadAllLines(inst.dados() + "CTeSerie.txt"), QStringList{"001"});
    EXPECT_EQ(cte::SerieConfigurada(), QString("1"));
    EXPECT_EQ(cte::PastaMonitorGravada(), "/srv/acbr/");
    // A Windows folder without the final separator still takes file names after a separator.
    ASSERT_TRUE(cte::GravaParametros("2", "\\\\servidor\\acbr"));
    EXPECT_EQ(cte::PastaMonitorConfigurada(), QString("//servidor/acbr/"));
    QFile::remove(settings::PathIn(inst.dados(), "CteSerie.txt"));
    EXPECT_FALSE(cte::SerieConfigurada());
    EXPECT_EQ(cte::SerieGravada(), "");

    for (const char* s : {"0", "1", "001", "999"})
        EXPECT_TRUE(cte::SerieAceita(s)) << s;
    for (const char* s : {"", " ", "1000", "1,5", "-1", "A1"})
        EXPECT_FALSE(cte::SerieAceita(s)) << s;
    EXPECT_EQ(cte::PastaDoArquivo("C:\\ACBrMonitorPLUS\\ent.txt"), "C:\\ACBrMonitorPLUS\\");
    EXPECT_EQ(cte::PastaDoArquivo("/srv/acbr/ent.txt"), "/srv/acbr/");
    EXPECT_EQ(cte::PastaDoArquivo(""), "");
}

TEST(CteSelecao, FiltrosDaLista)
{
    CteInstall inst;
    inst.conhecimento("1", "1", "2024-01-31", "A", {}, "ALFA", "11222333000181");
    inst.conhecimento("1", "2", "2024-02-01", "C", {}, "BETA", "24681357000140");
    inst.conhecimento("1", "3", "2024-02-29", "P", {}, "ALFA", "11222333000181");
    inst.conhecimento("2", "3", "2024-03-01", "P");
    auto numeros = [&](const cte::Selecao& s) {
        QStringList out;
        auto rs = inst.cte()->OpenRecordset(s.sql, s.params);
        for (; !rs.Eof(); rs.MoveNext())
            out << rs["serie"].toString() + "/" + rs["ctenr"].toString();
        return out;
    };
    EXPECT_EQ(numeros(cte::SelecaoTodos()), (QStringList{"2/3", "1/3", "1/2", "1/1"}));
    const auto periodo = cte::SelecaoPeriodo(QDate(2024, 2, 1), QDate(2024, 2, 29), "01/02/2024", "29/02/2024");
    EXPECT_EQ(numeros(periodo), (QStringList{"1/2", "1/3"}));
    EXPECT_EQ(periodo.titulo, "LISTANDO O PERÍODO: 01/02/2024 29/02/2024");
    EXPECT_EQ(numeros(cte::SelecaoNumero("3")), (QStringList{"1/3", "2/3"}));
    // A typed number is a value, never SQL.
    EXPECT_TRUE(numeros(cte::SelecaoNumero("3' or '1' = '1")).isEmpty());
    const auto tomador = cte::SelecaoTomador("11.222.333/0001-81");
    EXPECT_EQ(numeros(tomador), (QStringList{"1/1", "1/3"}));
    EXPECT_EQ(tomador.titulo, "LISTANDO CTe DO TOMADOR: 11.222.333/0001-81");
    // The payer found by its digits, bare or masked; a payer without a document (the sales
    // system's register gives none) lists none of the rows kept without one.
    EXPECT_EQ(numeros(cte::SelecaoTomador("11222333000181")), (QStringList{"1/1", "1/3"}));
    for (const char* semChave : {"", "   ", "ABC", "00.000.000/0000-00"})
        EXPECT_EQ(numeros(cte::SelecaoTomador(semChave)), QStringList()) << semChave;
    EXPECT_EQ(numeros(cte::SelecaoSituacao("A")), (QStringList{"1/1"}));
    EXPECT_EQ(numeros(cte::SelecaoSituacao("C")), (QStringList{"1/2"}));
    EXPECT_EQ(numeros(cte::SelecaoSituacao("P")), (QStringList{"1/3", "2/3"}));
    EXPECT_EQ(cte::SelecaoSituacao("A").titulo, "SOMENTE CTe AUTORIZADOS");
    EXPECT_EQ(cte::SelecaoSituacao("C").titulo, "SOMENTE CTe CANCELADOS");
    EXPECT_EQ(cte::SelecaoSituacao("P").titulo, "SOMENTE CTe PENDENTES");
}

TEST(CteComandos, LinhasDoMonitorDeImpressao)
{
    CteInstall inst;
    const QString chave = "35240311222333000181570010000000151110000151";
    const QString xml = cte::XmlAutorizado(QDate(2024, 3, 15), chave);
    EXPECT_EQ(xml, Var.PastaAutorizados + "032024/" + chave + "-proccte.xml");
    EXPECT_EQ(cte::LinhaImprimeDacte(xml, false), "CTE.IMPRIMIRDACTE(" + xml + ")");
    EXPECT_EQ(cte::LinhaImprimeDacte(xml, true), "CTE.IMPRIMIRDACTE(\"" + xml + "\",,1,,1,1)");
    EXPECT_EQ(cte::LinhaDactePdf(xml), "CTE.IMPRIMIRDACTePDF(\"" + xml + "\")");
    const QString canc = cte::EventoCancelamento(QDate(2024, 3, 15), chave);
    EXPECT_TRUE(canc.endsWith("032024/" + chave + "_110111_01-procEventoCTe.xml"));
    const QString carta = cte::EventoCartaCorrecao(QDate(2024, 3, 15), chave, 3);
    EXPECT_TRUE(carta.endsWith(chave + "_110110_03-procEventoCTe.xml"));
    EXPECT_EQ(cte::LinhaImprimeEvento(carta, xml), "CTE.ImprimirEvento(" + carta + "," + xml + ",,1,1)");
    // A path that would break the line is never sent.
    EXPECT_FALSE(cte::LinhaDactePdf("/x/a\"b.xml"));
    EXPECT_FALSE(cte::LinhaImprimeDacte("/x/a\nb.xml", false));

    // Written into the monitor's folder, one line each time; the stand-in makes the DACTE PDF.
    Var.PastaAcbrCte = inst.monitor();
    inst.autorizado(QDate(2024, 3, 15), chave);
    ASSERT_TRUE(cte::EnviaComando(*cte::LinhaImprimeDacte(xml, false)));
    ASSERT_TRUE(cte::EnviaComando(*cte::LinhaDactePdf(xml)));
    EXPECT_EQ(text::ReadAllLines(inst.monitor() + "ent.txt"), QStringList{*cte::LinhaDactePdf(xml)});
    StandInComandos monitor(inst.monitor(), inst.root() + "pdf/");
    EXPECT_EQ(monitor.Processa(), 1);
    EXPECT_TRUE(QFile::exists(inst.root() + "pdf/" + chave + "-cte.pdf"));
    ASSERT_TRUE(cte::EnviaComando(*cte::LinhaImprimeDacte(xml, true)));
    ASSERT_TRUE(cte::EnviaComando(*cte::LinhaImprimeEvento(xml, xml)));
    EXPECT_EQ(monitor.Processa(), 1);
    EXPECT_EQ(monitor.impressos(), QStringList{xml});
    EXPECT_EQ(monitor.linhas().last(), *cte::LinhaImprimeEvento(xml, xml));
    // Its channel held by another exchange (another window, another copy on this folder): told,
    // never written between that one's command and its answer; an answer an ended exchange left
    // is never read as the next one's, and goes before its command.
    {
        clk::TestClock relogio{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
        relogio.SetFastTimers(true);  // the moment of waiting for the channel passes at once
        auto outro = std::make_unique<fs::FolderHold>(inst.monitor());
        ASSERT_EQ(outro->state(), fs::FolderHold::State::Held);
        QString erro;
        EXPECT_FALSE(cte::EnviaComando(*cte::LinhaDactePdf(xml), &erro));
        EXPECT_TRUE(erro.startsWith("O monitor está atendendo outro pedido")) << erro.toStdString();
        EXPECT_FALSE(QFile::exists(inst.monitor() + "ent.txt"));
        outro.reset();
        ASSERT_TRUE(text::WriteAllLines(inst.monitor() + "sai.txt", {"OK: resposta de um pedido encerrado"}));
        {
            auto pedido = cte::EnviaComando(*cte::LinhaDactePdf(xml), &erro);
            ASSERT_TRUE(pedido.has_value()) << erro.toStdString();
            EXPECT_FALSE(QFile::exists(inst.monitor() + "sai.txt"));
            EXPECT_EQ(text::ReadAllLines(inst.monitor() + "ent.txt"), QStringList{*cte::LinhaDactePdf(xml)});
            // Held from the command to its answer.
            EXPECT_NE(fs::FolderHold(inst.monitor()).state(), fs::FolderHold::State::Held);
        }
        EXPECT_EQ(fs::FolderHold(inst.monitor()).state(), fs::FolderHold::State::Held);
        EXPECT_EQ(monitor.Processa(), 1);
    }
    // Without a configured folder nothing is written.
    Var.PastaAcbrCte.clear();
    QString erro;
    EXPECT_FALSE(cte::EnviaComando("CTE.IMPRIMIRDACTE(x)", &erro));
    EXPECT_EQ(erro, "Caminho do PDF Acbr não definido!");
}

TEST(CteAliquotas, ParesEListaPorOrigem)
{
    CteInstall inst;
    auto banco = inst.cte();
    cte::UltimoListado ultimo;
    // An empty table: three empty lines and the separator.
    const QString sep(81, '-');
    EXPECT_EQ(cte::ListaAliquotas(*banco, ultimo), (QStringList{"", "", "", sep}));
    cte::GravaAliquota(banco, "SP", "PA", 7);
    cte::GravaAliquota(banco, "SP", "MG", 12);
    cte::GravaAliquota(banco, "SP", "MG", 4.5);  // the pair's rate changes, no second row
    cte::GravaAliquota(banco, "RJ", "RJ", 17.5);
    EXPECT_EQ(banco->Scalar("select count(*) from TAbIcm").toInt(), 3);
    EXPECT_EQ(cte::Aliquota(*banco, "SP", "MG"), 4.5);
    EXPECT_EQ(cte::Aliquota(*banco, "RJ", "RJ"), 17.5);
    EXPECT_FALSE(cte::Aliquota(*banco, "MG", "SP"));
    // First fill after the empty one: origin RJ differs from the kept blank, so a block opens.
    cte::UltimoListado novo;
    EXPECT_EQ(cte::ListaAliquotas(*banco, novo),
              (QStringList{"", "", "", sep, "RJ ", "RJ ", "17,", sep, "SP SP ", "MG PA ", "4,57  ", sep}));
    // A later fill whose first origin is the last one listed opens without the empty block.
    cte::ExcluiAliquota(*banco, "RJ", "RJ");
    cte::GravaAliquota(banco, "SP", "SP", 18);
    EXPECT_EQ(cte::ListaAliquotas(*banco, novo), (QStringList{"SP SP SP ", "MG PA SP ", "4,57  18 ", sep}));
    EXPECT_EQ(cte::UfsFederacao().size(), 27);
    EXPECT_EQ(cte::UfsFederacao().first(), "RO");
    EXPECT_EQ(cte::UfsFederacao().last(), "DF");
}
