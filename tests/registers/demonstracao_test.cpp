// The demo installation: what --preparar-demo leaves for a clerk who registers nothing, and
// that preparing it again over a used demo keeps what the user changed.
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "registers/demonstracao.h"
#include "registers/tabibge.h"
#include "shell/instalacao.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_copias.h"
#include "support/texto.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DemoPreparada : public testing::Test {
protected:
    void SetUp() override
    {
        Var = Variaveis{};
        r = demonstracao::Prepara(dir.path());
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        banco = db::OpenDatabase(r.pastaDados + "dados.mdb");
    }
    void TearDown() override { Var = Variaveis{}; }
    // The settings as the program loads them at start-up.
    void carrega()
    {
        Var.PastaPrograma = r.pastaPrograma;
        ASSERT_TRUE(settings::CarregaPastaDados());
        settings::CarregaConfiguracoes();
    }
    int conta(const QString& sql, const QVariantList& p = {}) { return banco->Scalar(sql, p).toInt(); }

    QTemporaryDir dir;
    instalacao::Resultado r;
    db::DatabasePtr banco;
};

TEST_F(DemoPreparada, EmpresaEmHomologacaoComCnpjValidoEstadoERegime)
{
    carrega();
    EXPECT_EQ(Var.Ambiente, "2");
    auto e = banco->OpenRecordset("select * from empresa");
    ASSERT_FALSE(e.Eof());
    const auto cnpj = rotinas::ValidarCpfCnpj(e["cpf"].toString());
    EXPECT_TRUE(cnpj.valido) << e["cpf"].toString().toStdString();
    EXPECT_EQ(e["cpf"].toString().size(), 14);
    EXPECT_EQ(e["uf"].toString(), "SP");
    EXPECT_EQ(e["Crt"].toString(), "1");
    // The company's municipality is one of the table's, under its state.
    EXPECT_EQ(conta("select count(*) from tab_ibge where cdUF = ? and CDcid = ?", {e["cdUF"].value(), e["CDcid"].value()}), 1);
    e.MoveNext();
    EXPECT_TRUE(e.Eof());
    EXPECT_EQ(settings::CarregaEmpresa(), "NORDELIX DEMO 1130000000 Crt.:1");
}

// The accountant the contributions file requires: name, a CPF with valid check digits, a CRC.
// A demo prepared before it had one gets it on the next preparation; one the user typed stays.
TEST_F(DemoPreparada, ContadorComNomeCpfValidoECrc)
{
    auto contador = [this] {
        auto e = banco->OpenRecordset("select nmcont, cpfcont, crc, cdcidcont from empresa");
        return QStringList{e["nmcont"].toString(), e["cpfcont"].toString(), e["crc"].toString(),
                           e["cdcidcont"].toString()};
    };
    const QStringList demo = contador();
    EXPECT_EQ(demo, (QStringList{"MARIA CONTADORA DEMONSTRACAO", "52998224725", "SP-123456/O-7", "3550308"}));
    EXPECT_TRUE(rotinas::ValidarCpfCnpj(demo[1]).valido);

    banco->Execute("update empresa set nmcont = null, cpfcont = '', crc = ' '");
    ASSERT_TRUE(demonstracao::Prepara(dir.path()).ok);
    EXPECT_EQ(contador(), demo);

    banco->Execute("update empresa set nmcont = 'MEU CONTADOR', cpfcont = '', crc = ''");
    ASSERT_TRUE(demonstracao::Prepara(dir.path()).ok);
    EXPECT_EQ(contador().mid(0, 3), (QStringList{"MEU CONTADOR", "", ""}));
}

TEST_F(DemoPreparada, TabelaDoIbgeComOsMunicipiosECodigosDeCincoDigitos)
{
    EXPECT_EQ(conta("select count(*) from tab_ibge"), 5571);
    EXPECT_EQ(conta("select count(*) from tab_ibge where length(CDcid) <> 5 or length(cdUF) <> 2 or pais <> '1058'"), 0);
    struct Caso {
        const char* uf;
        const char* codigo;
        const char* cidade;
    };
    // The first of the list, a hyphen and an accent, the demo's city, the municipality installed
    // in 2025, a name IBGE changed since the list was first taken, the last of the list (the
    // only municipality of its state).
    const Caso casos[] = {{"11", "00015", "Alta Floresta D'Oeste"}, {"35", "15103", "Embu-Guaçu"},
                          {"35", "50308", "São Paulo"},           {"51", "01837", "Boa Esperança do Norte"},
                          {"17", "08254", "Tabocão"},             {"53", "00108", "Brasília"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cidade);
        auto rs = banco->OpenRecordset("select * from tab_ibge where cdUF = ? and CDcid = ?", {c.uf, c.codigo});
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs["cidade"].toString(), Q(c.cidade));
        EXPECT_EQ(rs["distrito"].toString(), Q(c.cidade));
    }
}

TEST_F(DemoPreparada, CfopsPrazosClienteEProdutosProntosParaANota)
{
    // The CFOPs as the register stores them: sales and returns, in and out of the state, with ST.
    struct Caso {
        const char* cfop;
        const char* tipo;
        const char* estado;
        const char* st;
        const char* icms;
    };
    const Caso casos[] = {{"5102", "0 - Saída", "0", "0", "1 - Siim"}, {"6102", "0 - Saída", "1", "0", "1 - Siim"},
                          {"5403", "0 - Saída", "0", "1", "1 - Siim"}, {"6403", "0 - Saída", "1", "1", "1 - Siim"},
                          {"5405", "0 - Saída", "0", "0", "0 - Não"},  {"5202", "0 - Saída", "0", "0", "1 - Siim"},
                          {"6411", "0 - Saída", "1", "1", "1 - Siim"}, {"1202", "1 - Entrad", "0", "0", "1 - Siim"},
                          {"2411", "1 - Entrad", "1", "1", "1 - Siim"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cfop);
        auto rs = banco->OpenRecordset("select * from cfops where cfop = ?", {c.cfop});
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs["tipo"].toString(), Q(c.tipo));
        EXPECT_EQ(rs["estado"].toString().left(1), c.estado);
        EXPECT_EQ(rs["st"].toString().left(1), c.st);
        EXPECT_EQ(rs["Icms"].toString(), Q(c.icms));
        EXPECT_LE(rs["natop"].toString().size(), 30);
    }
    EXPECT_EQ(conta("select count(*) from cfops"), 13);
    EXPECT_EQ(conta("select count(distinct cfop) from cfops"), 13);

    // Each payment term has as many days as instalments.
    auto fp = banco->OpenRecordset("select * from fpagto order by qtp, intervalo");
    int prazos = 0;
    for (; !fp.Eof(); fp.MoveNext(), ++prazos)
        EXPECT_EQ(fp["intervalo"].toString().count(';') + 1, fp["qtp"].toInt()) << fp["intervalo"].toString().toStdString();
    EXPECT_EQ(prazos, 5);

    auto c = banco->OpenRecordset("select * from clientes where tipo = 'C'");
    ASSERT_FALSE(c.Eof());
    const auto doc = rotinas::ValidarCpfCnpj(demonstracao::CnpjCliente);
    EXPECT_TRUE(doc.valido);
    EXPECT_EQ(c["cpf"].toString(), doc.formatado);
    EXPECT_EQ(conta("select count(*) from tab_ibge where cdUF = ? and CDcid = ?", {c["cdUF"].value(), c["CDcid"].value()}), 1);
    // The company itself among the parties, as a carrier: the CT-e finds its sender there.
    auto t = banco->OpenRecordset("select * from clientes where tipo = 'T'");
    ASSERT_FALSE(t.Eof());
    EXPECT_EQ(t["cpf"].toString(), rotinas::ValidarCpfCnpj(demonstracao::CnpjEmpresa).formatado);
    EXPECT_EQ(t["nmcli"].toString(), banco->Scalar("select nmemp from empresa").toString());
    EXPECT_EQ(t["cdUF"].toString() + t["CDcid"].toString(), "3550308");

    // Both products active (the picker lists them) and their NCMs known to the NCM check.
    for (const QString& codigo : {demonstracao::ProdutoParafuso, demonstracao::ProdutoChave}) {
        SCOPED_TRACE(codigo.toStdString());
        auto p = banco->OpenRecordset("select * from produtos where cdbarra = ?", {codigo});
        ASSERT_FALSE(p.Eof());
        EXPECT_EQ(p["cf"].toString(), "0");
        EXPECT_GT(p["venda"].toDouble(), 0);
        EXPECT_EQ(conta("select count(*) from indibt where ncm = ?", {p["ncm"].value()}), 1);
        EXPECT_DOUBLE_EQ(p["peribt"].toDouble(),
                         banco->Scalar("select tribnac from indibt where ncm = ?", {p["ncm"].value()}).toDouble());
    }
}

TEST_F(DemoPreparada, DanfePelaRotaDeArquivosDeComandoComSuaPastaDePdf)
{
    carrega();
    EXPECT_EQ(Var.ImpressorDanfe, "1");
    EXPECT_TRUE(acbr::Instalado());
    EXPECT_TRUE(fs::FolderExists(acbr::PastaPdf()));
    const auto pdf = settings::LastLine(Var.PastaDados, "pastapdf.txt");
    ASSERT_TRUE(pdf.has_value());
    EXPECT_EQ(*pdf, r.pastaDados + demonstracao::PastaPdfNfe);
    EXPECT_TRUE(fs::FolderExists(*pdf));
    // NF-e in series 1, and the monitor's folders ready.
    EXPECT_EQ(settings::LastLine(Var.PastaDados, "nf.ini").value_or(QString()).left(2), "00");
    EXPECT_EQ(settings::FirstLine(Var.PastaDados, "series.ini").value_or(QString()).left(3), "001");
    for (const QString& p : {Var.PastaEnvio, Var.PastaRetorno, Var.PastaAutorizados, Var.PastaValidar, Var.PastaEnviados,
                             Var.PastaEnviados + "emprocessamento/"})
        EXPECT_TRUE(fs::FolderExists(p)) << p.toStdString();
}

TEST_F(DemoPreparada, PrepararDeNovoGuardaOQueOUsuarioMudou)
{
    banco->Execute("update empresa set nmfant = 'MINHA LOJA', Crt = '3'");
    banco->Execute("delete from cfops where cfop = '5405'");
    banco->Execute("update produtos set venda = 1.25 where cdbarra = ?", {demonstracao::ProdutoParafuso});
    banco->Execute("delete from clientes");
    banco->Execute("insert into clientes (tipo, nmcli) values ('C', 'MEU CLIENTE')");
    banco->Execute("delete from fpagto where intervalo = '15'");
    banco->Execute("delete from tab_ibge where cdUF <> '35'");
    banco->Execute("update indibt set tribnac = 99 where ncm = '73181500'");
    ASSERT_TRUE(fs::DeleteFile(r.pastaDados + "pastapdf.txt"));
    ASSERT_TRUE(text::WriteAllLines(r.pastaDados + "SisPrintDanfe.txt", {"0 - UniDanfe"}));
    const int municipiosSp = conta("select count(*) from tab_ibge");

    const auto de_novo = demonstracao::Prepara(dir.path());
    ASSERT_TRUE(de_novo.ok) << de_novo.erro.toStdString();
    EXPECT_EQ(banco->Scalar("select nmfant || Crt from empresa").toString(), "MINHA LOJA3");
    EXPECT_EQ(conta("select count(*) from cfops"), 12);
    EXPECT_EQ(banco->Scalar("select venda from produtos where cdbarra = ?", {demonstracao::ProdutoParafuso}).toDouble(), 1.25);
    EXPECT_EQ(conta("select count(*) from produtos"), 2);
    EXPECT_EQ(banco->Scalar("select group_concat(nmcli) from clientes").toString(), "MEU CLIENTE");
    EXPECT_EQ(conta("select count(*) from fpagto"), 4);
    EXPECT_EQ(conta("select count(*) from tab_ibge"), municipiosSp);
    EXPECT_EQ(banco->Scalar("select tribnac from indibt where ncm = '73181500'").toDouble(), 99);
    EXPECT_EQ(conta("select count(*) from indibt"), 2);
    // A settings file the user changed stays; one that went missing comes back.
    EXPECT_EQ(settings::FirstLine(r.pastaDados, "SisPrintDanfe.txt").value_or(QString()), "0 - UniDanfe");
    EXPECT_TRUE(fs::FileExists(r.pastaDados + "pastapdf.txt"));
}

// The roads the guide walks beyond the invoice: the order billing of layout 1 with a sales
// database holding one order of the demo's customer, and the prescriptions menu. Prepared
// again, the sales database the user changed stays as it is.
TEST_F(DemoPreparada, FaturamentoDePedidoEReceituarioLigados)
{
    carrega();
    EXPECT_EQ(Var.ModuloReceituario, "1");
    EXPECT_EQ(settings::FirstLine(r.pastaDados, "imped.ini").value_or(QString()), "1");
    const QString vendas = settings::AsFolder(settings::FirstLine(r.pastaPrograma, "caminho.txt").value_or(QString()));
    ASSERT_FALSE(vendas.isEmpty());
    {
        auto papel = db::OpenSource(vendas + demonstracao::PapelDemo);
        EXPECT_EQ(papel->Scalar("select group_concat(codpro) from (select codpro from vendas where nrv = ? and fecha = 'S' "
                                "order by codpro)",
                                {demonstracao::PedidoDemo})
                      .toString(),
                  demonstracao::ProdutoParafuso + "," + demonstracao::ProdutoChave);
        // The order's customer is the demo's, found by its document.
        EXPECT_EQ(rotinas::TiraMascara(papel->Scalar("select cpf from clientes where codcli = 1").toString()),
                  demonstracao::CnpjCliente);
        db::OpenDatabase(vendas + demonstracao::PapelDemo)
            ->Execute("delete from vendas where codpro = ?", {demonstracao::ProdutoChave});
    }
    ASSERT_TRUE(demonstracao::Prepara(dir.path()).ok);
    EXPECT_EQ(db::OpenSource(vendas + demonstracao::PapelDemo)->Scalar("select count(*) from vendas").toInt(), 1);
}

// The IBPT rows the demo ships count as loaded the day the demo was prepared, in the form the
// exit reads (an old date there offers the table's update); a later preparation keeps it.
TEST_F(DemoPreparada, DataDaTabelaIbptQueADemoTraz)
{
    EXPECT_EQ(settings::LastLine(r.pastaDados, "UpIBPT.txt").value_or(QString()),
              clk::Date().toString("dd/MM/yyyy"));
    ASSERT_TRUE(text::WriteAllLines(r.pastaDados + "UpIBPT.txt", {"01/02/2026"}));
    ASSERT_TRUE(demonstracao::Prepara(dir.path()).ok);
    EXPECT_EQ(settings::LastLine(r.pastaDados, "UpIBPT.txt").value_or(QString()), "01/02/2026");
}

// The CT-e reachable from the menu and ready in its list window: enabled, in series 1, its
// copies through the same command-file monitor as the DANFE, whose PDFs it finds.
TEST_F(DemoPreparada, CteHabilitadoComSerieEMonitorDeCopias)
{
    carrega();
    EXPECT_TRUE(Var.CteHabilitado);
    EXPECT_EQ(cte::SerieConfigurada().value_or("?"), "1");
    const auto monitor = cte::PastaMonitorConfigurada();
    ASSERT_TRUE(monitor.has_value());
    EXPECT_EQ(fs::Resolve(*monitor), fs::Resolve(acbr::Pasta()));
    Var.PastaAcbrCte = *monitor;
    EXPECT_EQ(fs::Resolve(cte::PastaPdfDacte()), fs::Resolve(acbr::PastaPdf()));
    // No setting of the demo names a Windows folder.
    for (const QString& pasta : {r.pastaPrograma, r.pastaDados})
        for (const QString& nome : fs::ListFiles(pasta, "*.t*")) {
            const auto linhas = settings::Lines(pasta, nome);
            for (const QString& l : linhas.value_or(QStringList()))
                EXPECT_FALSE(l.contains(":\\") || l.contains("\\")) << nome.toStdString() << ": " << l.toStdString();
        }
}

// The CT-e's rate between its start and end states: 7 % from the South and Southeast (but
// Espírito Santo) to the rest, 12 % otherwise, the state's own rate within it.
TEST_F(DemoPreparada, AliquotasDeIcmsEntreOsEstados)
{
    auto cte = db::OpenDatabase(r.pastaDados + "bdCTE.mdb");
    EXPECT_EQ(cte->Scalar("select count(*) from TAbIcm").toInt(), 27 * 27);
    EXPECT_EQ(cte->Scalar("select count(*) from TAbIcm where uf <> ufdest and aliqicm not in (7, 12)").toInt(), 0);
    struct Caso {
        const char* uf;
        const char* ufdest;
        double aliquota;
    };
    const Caso casos[] = {
        {"SP", "SP", 18},   {"SP", "RJ", 12}, {"SP", "BA", 7},  {"BA", "SP", 12}, {"SP", "ES", 7},
        {"ES", "SP", 12},   {"MG", "DF", 7},  {"AC", "TO", 12}, {"RS", "SC", 12}, {"PR", "AM", 7},
        {"MA", "MA", 23},   {"ES", "ES", 17}, {"RJ", "RJ", 22}, {"BA", "BA", 20.5}, {"AL", "AL", 21.5},
        {"PI", "PI", 22.5}, {"RN", "RN", 20}, {"SE", "SE", 19},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " -> " + c.ufdest);
        const auto a = cte::Aliquota(*cte, c.uf, c.ufdest);
        ASSERT_TRUE(a.has_value());
        EXPECT_DOUBLE_EQ(*a, c.aliquota);
    }
    // A rate the user changed stays when the demo is prepared again.
    cte->Execute("update TAbIcm set aliqicm = 12 where uf = 'SP' and ufdest = 'SP'");
    ASSERT_TRUE(demonstracao::Prepara(dir.path()).ok);
    EXPECT_DOUBLE_EQ(cte::Aliquota(*cte, "SP", "SP").value_or(0), 12);
    EXPECT_EQ(cte->Scalar("select count(*) from TAbIcm").toInt(), 27 * 27);
}

TEST(TabelaDeAliquotas, LinhasRecusadas)
{
    struct Caso {
        const char* nome;
        QByteArray tsv;
        bool aceita;
    };
    const QByteArray cab = "uf_origem\tuf_destino\taliquota\n";
    const Caso casos[] = {
        {"a tabela enviada", demonstracao::AliquotasIcmsEmbutidas(), true},
        {"uma linha, fim CR LF", cab + "SP\tRJ\t12\r\n", true},
        {"taxa zero", cab + "SP\tRJ\t0\n", true},
        {"taxa cem", cab + "SP\tRJ\t100\n", true},
        {"taxa acima de cem", cab + "SP\tRJ\t100.5\n", false},
        {"taxa negativa", cab + "SP\tRJ\t-1\n", false},
        {"taxa com vírgula", cab + "SP\tRJ\t12,5\n", false},
        {"estado de três letras", cab + "SPO\tRJ\t12\n", false},
        {"coluna faltando", cab + "SP\t12\n", false},
        {"só o cabeçalho", cab, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QString erro;
        const auto linhas = demonstracao::LeAliquotasIcms(c.tsv, &erro);
        EXPECT_EQ(linhas.has_value(), c.aceita) << erro.toStdString();
        if (!c.aceita) {
            EXPECT_FALSE(erro.isEmpty());
        }
    }
}

// Every unit a demo product uses has its description, which the fiscal files ask for.
TEST_F(DemoPreparada, UnidadesDosProdutosCadastradas)
{
    EXPECT_EQ(conta("select count(*) from produtos p where not exists "
                    "(select 1 from CadUnidade u where u.un = trim(p.un))"),
              0);
    EXPECT_EQ(banco->Scalar("select dsun from CadUnidade where un = 'UN'").toString(), "UNIDADE");
    // A product in a unit of its own, a description the user changed: the next preparation
    // adds the one and keeps the other.
    banco->Execute("insert into produtos (cdbarra, dspro, un) values ('2001', 'CABO', 'RL')");
    banco->Execute("update CadUnidade set dsun = 'UNID.' where un = 'UN'");
    ASSERT_TRUE(demonstracao::Prepara(dir.path()).ok);
    EXPECT_EQ(banco->Scalar("select dsun from CadUnidade where un = 'RL'").toString(), "RL");
    EXPECT_EQ(banco->Scalar("select dsun from CadUnidade where un = 'UN'").toString(), "UNID.");
    EXPECT_EQ(conta("select count(*) from CadUnidade where un = 'UN'"), 1);
}

TEST(DemoSobreEmpresaCadastrada, AEmpresaFicaEORestoEPreenchido)
{
    QTemporaryDir dir;
    Var = Variaveis{};
    const auto base = instalacao::PreparaInstalacao(dir.path());
    ASSERT_TRUE(base.ok);
    auto banco = db::OpenDatabase(base.pastaDados + "dados.mdb");
    banco->Execute("update empresa set cpf = '11222333000181', nmemp = 'EMPRESA DO USUARIO', uf = 'MG', Crt = '3'");
    const auto r = demonstracao::Prepara(dir.path());
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(banco->Scalar("select nmemp || uf || Crt || cpf from empresa").toString(), "EMPRESA DO USUARIOMG311222333000181");
    EXPECT_EQ(banco->Scalar("select count(*) from empresa").toInt(), 1);
    EXPECT_EQ(banco->Scalar("select count(*) from produtos").toInt(), 2);
    // The user's company gets no fictitious accountant.
    EXPECT_EQ(banco->Scalar("select coalesce(nmcont, '') || coalesce(cpfcont, '') || coalesce(crc, '') from empresa")
                  .toString(),
              "");
    Var = Variaveis{};
}

TEST(ListaDeMunicipios, LinhasEColunas)
{
    const QByteArray cabecalho = "cUF\tUF\testado\tcMun\tmunicipio\n";
    // Columns found by name, in any order, CR LF line ends and blank lines accepted.
    {
        QString erro;
        const auto l = tabibge::LeMunicipiosTsv(
            "municipio\tcMun\testado\tcUF\r\nSanta Rita\t2513703\tPara\xc3\xad" "ba\t25\r\n\r\nBrasil\xc3\xa2ndia\t5002001\tMS\t50\r\n", &erro);
        ASSERT_TRUE(l.has_value()) << erro.toStdString();
        ASSERT_EQ(l->size(), 2);
        EXPECT_EQ(l->at(0).cdUF, "25");
        EXPECT_EQ(l->at(0).CDcid, "13703");
        EXPECT_EQ(l->at(0).nmuf, Q("Paraíba"));
        EXPECT_EQ(l->at(1).cidade, Q("Brasilândia"));
        EXPECT_EQ(l->at(1).cddist, "");
    }
    // Every state's code is taken.
    {
        const char* const estados[] = {"11", "12", "13", "14", "15", "16", "17", "21", "22", "23", "24", "25", "26", "27",
                                       "28", "29", "31", "32", "33", "35", "41", "42", "43", "50", "51", "52", "53"};
        QByteArray texto = cabecalho;
        for (const char* uf : estados)
            texto += QByteArray(uf) + "\tXX\tEstado " + uf + "\t" + uf + "00108\tMunicipio " + uf + "\n";
        QString erro;
        const auto l = tabibge::LeMunicipiosTsv(texto, &erro);
        ASSERT_TRUE(l.has_value()) << erro.toStdString();
        ASSERT_EQ(l->size(), 27);
        for (int i = 0; i < 27; ++i) {
            EXPECT_EQ(l->at(i).cdUF, estados[i]);
            EXPECT_EQ(l->at(i).CDcid, "00108");
        }
    }
    struct Caso {
        const char* nome;
        QByteArray texto;
    };
    const Caso recusados[] = {
        {"sem a coluna cMun", "cUF\tUF\testado\tmunicipio\n35\tSP\tSao Paulo\tSao Paulo\n"},
        {"codigo de seis digitos", cabecalho + "35\tSP\tSao Paulo\t355030\tSao Paulo\n"},
        {"codigo de oito digitos", cabecalho + "35\tSP\tSao Paulo\t35503080\tSao Paulo\n"},
        {"codigo de outro estado", cabecalho + "33\tRJ\tRio\t3550308\tSao Paulo\n"},
        // A state code that is not a state's, though the municipality's code starts with it.
        {"UF vazia", cabecalho + "\tSP\tSao Paulo\t3550308\tSao Paulo\n"},
        {"UF de um digito", cabecalho + "3\tSP\tSao Paulo\t3550308\tSao Paulo\n"},
        {"UF 99", cabecalho + "99\tEX\tExterior\t9999999\tExterior\n"},
        {"UF 34, entre dois estados", cabecalho + "34\tXX\tNenhum\t3400108\tNenhum\n"},
        {"UF 00", cabecalho + "00\tXX\tNenhum\t0000108\tNenhum\n"},
        {"UF 54, depois do ultimo", cabecalho + "54\tXX\tNenhum\t5400108\tNenhum\n"},
        {"UF 10, antes do primeiro", cabecalho + "10\tXX\tNenhum\t1000108\tNenhum\n"},
        {"UF valida depois de uma invalida", cabecalho + "35\tSP\tSao Paulo\t3550308\tSao Paulo\n3\tSP\tSP\t3500105\tX\n"},
        {"codigo com letra", cabecalho + "35\tSP\tSao Paulo\t35503O8\tSao Paulo\n"},
        {"sem nome", cabecalho + "35\tSP\tSao Paulo\t3550308\t\n"},
        {"arquivo vazio", QByteArray()},
    };
    for (const Caso& c : recusados) {
        SCOPED_TRACE(c.nome);
        QString erro;
        EXPECT_FALSE(tabibge::LeMunicipiosTsv(c.texto, &erro).has_value());
        EXPECT_FALSE(erro.isEmpty());
    }
    QString erro;
    const auto so = tabibge::LeMunicipiosTsv(cabecalho, &erro);
    ASSERT_TRUE(so.has_value());
    EXPECT_TRUE(so->isEmpty());
}

}  // namespace
