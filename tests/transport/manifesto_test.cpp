// The manifest's tables without a window: number box, access key, header save, child rows.
#include "mdfe_fixture.h"
#include "numeracao_processos.h"

#include "transport/manifesto.h"

#include <QCoreApplication>
#include <QSet>

using mdfe::ChaveMdf;

TEST(MdfeSerie, RespostaDaSerie)
{
    struct Caso {
        const char* resposta;
        std::optional<QString> serie;
    };
    const Caso casos[] = {
        {"1", QString("1")},     {"001", QString("1")}, {" 12 ", QString("12")}, {"999", QString("999")},
        {"0", QString("0")},     {"0999", QString("999")}, {"1000", std::nullopt}, {"", std::nullopt},
        {"AB", std::nullopt},    {"1,5", std::nullopt}, {"-1", std::nullopt},   {"1'", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(mdfe::SerieDigitada(c.resposta), c.serie) << c.resposta;
}

TEST(MdfeChave, LayoutDoModelo58)
{
    QString erro;
    const auto chave = ChaveMdf("35", "11222333000181", QDate(2025, 12, 31), "1", "7", &erro);
    ASSERT_TRUE(chave) << erro.toStdString();
    EXPECT_EQ(chave->size(), 44);
    EXPECT_EQ(chave->left(2), "35");
    EXPECT_EQ(chave->mid(2, 4), "2512");  // the emission date's year and month
    EXPECT_EQ(chave->mid(6, 14), "11222333000181");
    EXPECT_EQ(chave->mid(20, 2), "58");
    EXPECT_EQ(chave->mid(22, 3), "001");
    EXPECT_EQ(chave->mid(25, 9), "000000007");
    EXPECT_EQ(chave->mid(34, 1), "1");
    EXPECT_EQ(chave->mid(35, 8), "11000007");  // CNPJ's first two digits and the number in six
    EXPECT_TRUE(saida::ChaveAcessoValida(*chave));
    EXPECT_EQ(QString::number(saida::DigitoVerificadorChave(chave->left(43))), chave->right(1));

    // Read back by position as every other window does.
    const auto p = mdfe::PartesDaChave(*chave);
    EXPECT_EQ(p.modelo, "58");
    EXPECT_EQ(p.serie, "1");
    EXPECT_EQ(p.numero, "7");
    EXPECT_FALSE(p.cte);
}

TEST(MdfeChave, LimitesDasPartes)
{
    struct Caso {
        const char* uf;
        const char* cnpj;
        const char* serie;
        const char* numero;
        bool aceita;
    };
    const Caso casos[] = {
        {"35", "11222333000181", "999", "999999", true},  // largest series and number the key holds
        {"35", "11222333000181", "0", "1", true},
        {"35", "11222333000181", "1", "1000000", false},  // does not fit the numeric code
        {"35", "11222333000181", "1000", "1", false},
        {"35", "1122233300018", "1", "1", false},         // CNPJ of 13 digits
        {"35", "11.222.333/0001-81", "1", "1", true},  // a register row kept with the mask
        {"35", "11.222.333/0001", "1", "1", false},     // the mask without the check digits
        {"", "11222333000181", "1", "1", false},
        {"35", "11222333000181", "", "1", false},
        {"35", "11222333000181", "1", "", false},
        {"35", "11222333000181", "1", "1'", false},
    };
    for (const auto& c : casos) {
        QString erro;
        const auto chave = ChaveMdf(c.uf, c.cnpj, QDate(2026, 1, 5), c.serie, c.numero, &erro);
        EXPECT_EQ(chave.has_value(), c.aceita) << c.uf << " " << c.cnpj << " " << c.serie << " " << c.numero;
        if (!c.aceita)
            EXPECT_FALSE(erro.isEmpty());
        else
            EXPECT_TRUE(saida::ChaveAcessoValida(*chave));
    }
}

TEST(MdfeChave, PartesDeChavesDeDocumentos)
{
    const QString nfe = MdfeInstall::Chave("1", "7");
    auto p = mdfe::PartesDaChave(nfe);
    EXPECT_EQ(p.modelo, "55");
    EXPECT_EQ(p.serie, "1");   // 001
    EXPECT_EQ(p.numero, "7");  // eight zeros and a 7
    EXPECT_FALSE(p.cte);
    p = mdfe::PartesDaChave(MdfeInstall::Chave("890", "123456789", "57"));
    EXPECT_TRUE(p.cte);
    EXPECT_EQ(p.serie, "890");
    EXPECT_EQ(p.numero, "123456789");
    p = mdfe::PartesDaChave("");
    EXPECT_FALSE(p.cte);
    EXPECT_EQ(p.numero, "");
}

TEST(MdfeValePedagio, ConferenciaDosQuatroCampos)
{
    const QString cnpj = "11222333000181";
    const QString cpf = "52998224725";
    struct Caso {
        QString fornecedor, pagador, compra, valor;
        QString recusa;     // part of the message, "" accepted
        QString valorFinal;
    };
    const Caso casos[] = {
        {"", "", "", "15,00", "", "0"},  // no voucher: any value becomes 0
        {"  ", "", " ", "0", "", "0"},
        {"", "", "", "", "Valor do vale pedágio incorreto!", ""},
        {"", "", "", "abc", "Valor do vale pedágio incorreto!", "abc"},
        {cnpj, cnpj, "123", "12,50", "", "12,50"},
        {cpf, cpf, "123", "0,01", "", "0,01"},  // a CPF passes as well
        {cnpj, cnpj, "123", "0", "VALOR DO VALE PEDÁGIO INCORRETO", "0"},
        {cnpj, cnpj, "123", "-5", "VALOR DO VALE PEDÁGIO INCORRETO", "-5"},
        {cnpj, "", "", "10", "DADOS DO VALE PEDÁGIO INCORRETO", "10"},
        {"", cnpj, "123", "10", "DADOS DO VALE PEDÁGIO INCORRETO", "10"},
        // The supplier is told before the payer, the payer before the value.
        {"11222333000180", "1", "", "", "FORNECEDOR", ""},
        {cnpj, "11222333000180", "", "", "PAGADOR", ""},
    };
    for (const auto& c : casos) {
        mdfe::ValePedagio vp{c.fornecedor, c.pagador, c.compra, c.valor};
        const auto r = mdfe::ConfereValePedagio(vp);
        if (c.recusa.isEmpty())
            EXPECT_FALSE(r) << r->mensagem.toStdString();
        else
            EXPECT_TRUE(r && r->mensagem.contains(c.recusa)) << c.recusa.toStdString();
        EXPECT_EQ(vp.valor, c.valorFinal) << c.fornecedor.toStdString() << "|" << c.valor.toStdString();
    }
}

// A plate typed with its hyphen, blanks or small letters is the plate; anything of no Brazilian
// form is refused naming the box. The first and last plate of each form, and what is one
// character off either way.
TEST(MdfeVeiculo, PlacaDigitadaComoOBalconista)
{
    struct Caso {
        const char* digitada;
        const char* placa;  // nullptr: refused
    };
    const Caso casos[] = {
        {"EJK-2B45", "EJK2B45"}, {"ejk 2b45", "EJK2B45"}, {" Ejk - 2B45 ", "EJK2B45"}, {"ABC1234", "ABC1234"},
        {"abc-1234", "ABC1234"}, {"AAA0000", "AAA0000"}, {"ZZZ9999", "ZZZ9999"},       {"AAA0A00", "AAA0A00"},
        {"ZZZ9Z99", "ZZZ9Z99"},  {"EJK-2B4", nullptr},   {"EJK2B456", nullptr},        {"EJ2B45", nullptr},
        {"1JK2B45", nullptr},    {"EJKL123", nullptr},   {"EJK2BB5", nullptr},         {"EJK2B4A", nullptr},
        {"EJK/2B45", nullptr},   {"EJK.2B45", nullptr},  {"ÉJK2B45", nullptr},         {"EJK２B45", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitada);
        for (const bool obrigatoria : {true, false}) {
            QString placa = QString::fromUtf8(c.digitada);
            const auto recusa = mdfe::ConferePlaca("\"Reboque Placa\"", placa, obrigatoria);
            if (c.placa) {
                EXPECT_FALSE(recusa);
                EXPECT_EQ(placa, c.placa);
                continue;
            }
            ASSERT_TRUE(recusa);
            EXPECT_TRUE(recusa->mensagem.startsWith("Erro! Placa inválida em \"Reboque Placa\": " +
                                                    QString::fromUtf8(c.digitada).trimmed()))
                << recusa->mensagem.toStdString();
            EXPECT_TRUE(recusa->mensagem.contains("ABC1234 (padrão antigo) ou ABC1D23 (Mercosul)"));
        }
    }
    // A blank box: refused only where the plate is required.
    for (const char* vazia : {"", "   "}) {
        QString placa = vazia;
        EXPECT_FALSE(mdfe::ConferePlaca("\"Reboque Placa\"", placa, false));
        EXPECT_EQ(placa, "");
        placa = vazia;
        const auto recusa = mdfe::ConferePlaca("\"Placa\"", placa, true);
        ASSERT_TRUE(recusa);
        EXPECT_TRUE(recusa->mensagem.contains("em \"Placa\": em branco")) << recusa->mensagem.toStdString();
    }
}

// The RNTRC is 8 digits, typed bare or with the dots of its mask; 7 or 9 digits, letters or
// "ISENTO" are refused naming the box.
TEST(MdfeVeiculo, RntrcDeOitoDigitos)
{
    struct Caso {
        const char* digitado;
        const char* rntrc;  // nullptr: refused
    };
    const Caso casos[] = {
        {"45123456", "45123456"}, {"45.123.456", "45123456"}, {" 45 123 456 ", "45123456"}, {"45123-456", "45123456"},
        {"00000000", "00000000"}, {"99999999", "99999999"},   {"4512345", nullptr},          {"451234567", nullptr},
        {"45.123.45", nullptr},   {"4512345A", nullptr},      {"ISENTO", nullptr},           {"45,123,456", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        QString rntrc = c.digitado;
        const auto recusa = mdfe::ConfereRntrc("\"RNTRC\"", rntrc, false);
        if (c.rntrc) {
            EXPECT_FALSE(recusa);
            EXPECT_EQ(rntrc, c.rntrc);
            continue;
        }
        ASSERT_TRUE(recusa);
        EXPECT_EQ(recusa->mensagem,
                  "Erro! RNTRC inválido em \"RNTRC\": " + QString(c.digitado) + ". O RNTRC tem 8 dígitos.");
    }
    QString vazio = " ";
    EXPECT_FALSE(mdfe::ConfereRntrc("\"RNTRC\"", vazio, false));
    vazio = " ";
    EXPECT_TRUE(mdfe::ConfereRntrc("\"RNTRC\"", vazio, true));
}

TEST(MdfeNumero, ProximoNumeroDaSerie)
{
    MdfeInstall inst;
    auto banco = inst.banco();
    const QDateTime quando(QDate(2026, 5, 10), QTime(9, 30, 5));
    EXPECT_EQ(mdfe::TomaNumeroMdf(banco, "1", "MARIA", quando), 1);  // a series without rows
    for (const char* n : {"3", "7", "5"})
        inst.linha("MdfCtrl", {{"serie", "2"}, {"ctenr", n}, {"ok", QString(n) == "7" ? "S" : "N"}});
    inst.linha("MdfCtrl", {{"serie", "3"}, {"ctenr", "9"}, {"ok", "N"}});
    inst.linha("MdfCtrl", {{"serie", "3"}, {"ctenr", "10"}, {"ok", "N"}});
    EXPECT_EQ(mdfe::TomaNumeroMdf(banco, "2", "MARIA", quando), 8);
    EXPECT_EQ(mdfe::TomaNumeroMdf(banco, "3", "JOAO", quando), 11);
    auto rs = banco->OpenRecordset("select * from MdfCtrl where serie = ? and ctenr = ?", {"3", "11"});
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["ok"].toString(), "N");
    EXPECT_EQ(rs["dte"].toString(), "2026-05-10");
    EXPECT_EQ(rs["hre"].toString(), "09:30:05");
    EXPECT_EQ(rs["nmusu"].toString(), "JOAO");
    // A number is never written twice in a series.
    EXPECT_THROW(inst.linha("MdfCtrl", {{"serie", "3"}, {"ctenr", "11"}, {"ok", "N"}}), db::DbError);
}

TEST(MdfeNumero, NumeroQueNaoCabeNaChaveERecusado)
{
    MdfeInstall inst;
    auto banco = inst.banco();
    const QDateTime quando(QDate(2026, 5, 10), QTime(9, 30, 5));
    inst.linha("MdfCtrl", {{"serie", "1"}, {"ctenr", "999998"}, {"ok", "S"}});
    inst.linha("MdfCtrl", {{"serie", "2"}, {"ctenr", "999999"}, {"ok", "S"}});
    EXPECT_EQ(mdfe::TomaNumeroMdf(banco, "1", "MARIA", quando), 999999);  // the last that fits the key
    EXPECT_EQ(mdfe::TomaNumeroMdf(banco, "1", "MARIA", quando), 0);
    EXPECT_EQ(mdfe::TomaNumeroMdf(banco, "2", "MARIA", quando), 0);
    EXPECT_EQ(mdfe::TomaNumeroMdf(banco, "3", "MARIA", quando), 1);  // other series go on
    EXPECT_EQ(banco->Scalar("select count(*) from MdfCtrl where cast(ctenr as integer) > 999999").toInt(), 0);
    EXPECT_EQ(mdfe::MsgNumeracaoEsgotada("2"),
              "A série 2 chegou ao número 999999, o maior que a chave de acesso do MDF-e comporta. Informe outra série.");
    QString erro;
    EXPECT_TRUE(mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 1), "1", "999999", &erro)) << erro.toStdString();
    EXPECT_FALSE(mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 1), "1", "1000000", &erro));
}

namespace {
const char* const kMdfeFilho = "NORDELIX_MDFE_NUMERACAO_FILHO";
constexpr int kMdfePorProcesso = 30;
}  // namespace

// Run only as a child of the test below: takes manifest numbers of series 1 and prints them.
TEST(MdfeNumeracaoConcorrente, DISABLED_ProcessoFilhoTomaNumeros)
{
    const QString caminho = qEnvironmentVariable(kMdfeFilho);
    ASSERT_FALSE(caminho.isEmpty());
    auto banco = db::OpenDatabase(caminho);
    const QString usuario = QString::number(QCoreApplication::applicationPid());
    for (int i = 0; i < kMdfePorProcesso; ++i) {
        const qint64 n = mdfe::TomaNumeroMdf(banco, "1", usuario, QDateTime(QDate(2026, 5, 10), QTime(8, 0)));
        std::printf("NUMERO %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

TEST(MdfeNumeracaoConcorrente, DoisProcessosNaoRepetemNumero)
{
    MdfeInstall inst;
    const QString caminho = inst.dados() + "dados.mdb";
    const QSet<qint64> vistos = NumerosDeDoisProcessos(
        kMdfeFilho, caminho, "MdfeNumeracaoConcorrente.DISABLED_ProcessoFilhoTomaNumeros", kMdfePorProcesso);
    EXPECT_EQ(vistos.size(), 2 * kMdfePorProcesso);
    auto banco = inst.banco();
    EXPECT_EQ(banco->Scalar("select count(distinct ctenr) from MdfCtrl where serie = '1'").toInt(), 2 * kMdfePorProcesso);
    EXPECT_EQ(banco->Scalar("select max(cast(ctenr as integer)) from MdfCtrl").toInt(), 2 * kMdfePorProcesso);
    EXPECT_EQ(banco->Scalar("select count(distinct nmusu) from MdfCtrl").toInt(), 2);
}

TEST(MdfeCabecalho, PrimeiraGravacaoCriaSegundaReescreve)
{
    MdfeInstall inst;
    auto banco = inst.banco();
    // Documents added before the first save stay tied to the pair.
    mdfe::IncluiDocumento(*banco, "1", "4", {MdfeInstall::Chave("1", "9"), 10, 20, "35SP", "50308SAO PAULO"});
    EXPECT_FALSE(mdfe::LeCabecalho(*banco, "1", "4"));
    EXPECT_FALSE(mdfe::EstadoDoManifesto(*banco, "1", "4"));
    ASSERT_TRUE(mdfe::GravaCabecalho(banco, "1", "4", {{"Chave", "A"}, {"placa", "ABC1234"}, {"dtc", "2026-05-01"}})
                    .permitida);
    ASSERT_TRUE(mdfe::GravaCabecalho(banco, "1", "4", {{"Chave", "B"}, {"placa", "DEF5678"}, {"dtc", "2026-05-02"}})
                    .permitida);
    EXPECT_EQ(banco->Scalar("select count(*) from mdf").toInt(), 1);
    const auto c = mdfe::LeCabecalho(*banco, "1", "4");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->value("ok").toString(), "N");
    EXPECT_EQ(c->value("chave").toString(), "B");
    EXPECT_EQ(c->value("placa").toString(), "DEF5678");
    EXPECT_TRUE(c->value("openc").isNull());
    EXPECT_TRUE(c->value("dtenc").isNull());
    EXPECT_EQ(inst.filhos("MDFNF", "nrnfe", "1", "4"), QStringList{"9"});
}

TEST(MdfeCabecalho, AutorizadoOuCanceladoNaoMuda)
{
    MdfeInstall inst;
    auto banco = inst.banco();
    const QString chave = MdfeInstall::ChaveManifesto("5");
    for (const char* ok : {"S", "C"}) {
        banco->Execute("delete from mdf");
        banco->Execute("delete from MdfCtrl");
        inst.linha("MdfCtrl", {{"serie", "1"}, {"ctenr", "5"}, {"ok", "N"}});
        inst.linha("mdf", {{"serie", "1"}, {"mdfnr", "5"}, {"ok", "N"}, {"Chave", chave}, {"dtc", "2026-03-01"},
                           {"motc", "ERRO DE DIGITACAO"}});
        inst.autorizaManifesto("5", chave);
        if (QString(ok) == "C")
            inst.cancelaManifesto("5", chave);
        const auto antes = mdfe::LeCabecalho(*banco, "1", "5");
        EXPECT_FALSE(mdfe::PermiteManifesto(*banco, "1", "5", mdfe::Acao::Alterar).permitida);
        const auto p = mdfe::GravaCabecalho(banco, "1", "5", {{"Chave", "NOVA"}, {"dtc", "2026-05-02"}, {"motc", ""}});
        EXPECT_FALSE(p.permitida);
        EXPECT_EQ(p.regra, QString(ok) == "S" ? "204" : "218");
        const auto c = mdfe::LeCabecalho(*banco, "1", "5");
        EXPECT_EQ(c->value("chave").toString(), chave);
        EXPECT_EQ(c->value("dtc").toString(), antes->value("dtc").toString());
        EXPECT_EQ(c->value("motc").toString(), antes->value("motc").toString());
        EXPECT_EQ(c->value("ok").toString(), ok);
    }
}

TEST(MdfeFilhos, OrdemDeInclusaoETotais)
{
    MdfeInstall inst;
    auto banco = inst.banco();
    for (const char* uf : {"SP", "PR", "SC", "SP"})
        mdfe::IncluiUfPercurso(*banco, "1", "1", uf);
    mdfe::IncluiUfPercurso(*banco, "2", "1", "RS");  // another manifest
    EXPECT_EQ(inst.filhos("mdfufper", "ufper"), (QStringList{"SP", "PR", "SC", "SP"}));
    // Removing the last row and adding again keeps the order of addition.
    const qint64 ultimo = banco->Scalar("select max(seq) from mdfufper where serie = '1'").toLongLong();
    mdfe::RemoveFilho(*banco, mdfe::Filho::Percurso, ultimo);
    mdfe::IncluiUfPercurso(*banco, "1", "1", "MG");
    EXPECT_EQ(inst.filhos("mdfufper", "ufper"), (QStringList{"SP", "PR", "SC", "MG"}));
    // The grid's own selection gives the same order.
    auto rs = banco->OpenRecordset(mdfe::SelecaoFilhos(mdfe::Filho::Percurso), {"1", "1"});
    QStringList grade;
    for (; !rs.Eof(); rs.MoveNext())
        grade << rs["ufper"].toString();
    EXPECT_EQ(grade, (QStringList{"SP", "PR", "SC", "MG"}));

    // Drivers: names cleaned, an empty one adds nothing, the CPF as typed.
    EXPECT_TRUE(mdfe::IncluiCondutor(*banco, "1", "1", "123.456.789-09", QString::fromUtf8("  José Conceição ")));
    EXPECT_TRUE(mdfe::IncluiCondutor(*banco, "1", "1", "", QString::fromUtf8("Irmãos & Cia")));
    EXPECT_TRUE(mdfe::IncluiCondutor(*banco, "1", "1", "1", QString::fromUtf8("Nº 1")));
    EXPECT_FALSE(mdfe::IncluiCondutor(*banco, "1", "1", "999", "   "));
    EXPECT_EQ(inst.filhos("MDFmot", "nmmot"), (QStringList{"Jose Conceicao", "Irmaos E Cia", "N  1"}));
    EXPECT_EQ(inst.filhos("MDFmot", "cpf"), (QStringList{"123.456.789-09", "", "1"}));

    mdfe::IncluiDocumento(*banco, "1", "1", {MdfeInstall::Chave("1", "10"), 100.50, 1000, "35SP", "50308SAO PAULO"});
    mdfe::IncluiDocumento(*banco, "1", "1", {MdfeInstall::Chave("2", "11", "57"), 200, 250.5, "41PR", "06902CURITIBA"});
    const auto t = mdfe::TotalDocumentos(*banco, "1", "1");
    EXPECT_DOUBLE_EQ(t.valor, 300.50);
    EXPECT_DOUBLE_EQ(t.peso, 1250.5);
    EXPECT_EQ(inst.filhos("MDFNF", "serienfe"), (QStringList{"1", "2"}));
    auto docs = banco->OpenRecordset(mdfe::SelecaoFilhos(mdfe::Filho::Documentos), {"1", "1"});
    ASSERT_FALSE(docs.Eof());
    EXPECT_EQ(docs["tpdoc"].toString(), "55");
    docs.MoveNext();
    EXPECT_EQ(docs["tpdoc"].toString(), "57");
}
