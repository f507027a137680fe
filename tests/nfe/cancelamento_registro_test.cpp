// Recording a confirmed cancellation: the stock given back, the invoice marked "C" and its
// copy in nf_cancelada, all at once, and never twice.
#include "cancelamento_apoio.h"

#include "platform/schema.h"

#include <gtest/gtest.h>

namespace cancela {
namespace canc = nfe::cancelamento;

namespace {

canc::CopiaNota copia()
{
    canc::CopiaNota c;
    c.serie = "1";
    c.nfnr = "123";
    c.motivo = QString(60, u'M');
    c.dte = QDate(2024, 5, 6);
    c.cdcli = "7";
    c.nmcli = "CLIENTE TESTE LTDA";
    c.cpf = "12.345.678/0001-95";
    c.rg = "ISENTO";
    c.rua = "RUA DAS FLORES";
    c.nr = "100";
    c.bairro = "CENTRO";
    c.cidade = "CAMPINAS";
    c.uf = "SP";
    c.cep = "13000-000";
    c.fone = "(19) 3333-4444";
    return c;
}

TEST(CancelamentoRegistro, StockComesBackOnceAndTheInvoiceIsMarked)
{
    Base b;
    b.notaAutorizada();
    auto dados = b.e.inst.banco();
    // A second product row of code A1 further on: the first one found gets the stock.
    dados->Execute("insert into produtos (cdbarra, dspro, qtde) values ('A1', 'DUPLICADO', 100)");
    // A product item of a code no product has.
    dados->Execute("insert into nf_corpo (nfnr, serie, NrItemNF, tipoprod, cdbarra, qtde, movest) "
                   "values ('123', '1', 5, 'P', 'ZZ', 1, '1')");
    // The same product twice in the invoice.
    dados->Execute("insert into nf_corpo (nfnr, serie, NrItemNF, tipoprod, cdbarra, qtde, movest) "
                   "values ('123', '1', 6, 'P', 'B2', 1, '1')");
    const canc::BaseProdutos base{dados, false};

    EXPECT_EQ(canc::Situacao(*dados, "1", "123"), canc::SituacaoNota::Encontrada);
    const canc::Devolucao d = canc::PlanejaDevolucao(*dados, base, "1", "123");
    EXPECT_EQ(d.semProduto, QStringList({"ZZ"}));
    ASSERT_EQ(canc::Grava(*dados, base, d, copia(), QDate(2024, 6, 2)), canc::Registro::Gravado);

    EXPECT_DOUBLE_EQ(b.estoque("C3"), 10);  // movest "0"
    EXPECT_DOUBLE_EQ(dados->Scalar("select qtde from produtos where cdbarra = 'A1' order by rowid").toDouble(), 12);
    EXPECT_DOUBLE_EQ(dados->Scalar("select qtde from produtos where dspro = 'DUPLICADO'").toDouble(), 100);
    EXPECT_DOUBLE_EQ(b.estoque("B2"), 13.5);  // 2.5 + 1; the service of code A1 moved nothing
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
    EXPECT_EQ(b.e.campo("nf_dados", "motivo"), QString(50, u'M'));
    // The numbering box and the authority's columns keep their values.
    EXPECT_EQ(b.e.campo("nf_dados", "processada"), "S");
    EXPECT_EQ(b.e.campo("nf_dados", "st"), "100");

    auto rs = dados->OpenRecordset("select * from nf_cancelada");
    ASSERT_EQ(rs.RecordCount(), 1);
    const std::vector<std::pair<const char*, QString>> esperado = {
        {"serie", "1"}, {"nfnr", "123"}, {"motivo", QString(50, u'M')}, {"dtc", "2024-06-02"},
        {"dte", "2024-05-06"}, {"dts", "2024-05-06"}, {"hrs", ""}, {"natop", ""}, {"cfop", ""}, {"tipop", ""},
        {"cdcli", "7"}, {"nmcli", "CLIENTE TESTE LTDA"}, {"cpf", "12.345.678/0001-95"}, {"RG", "ISENTO"},
        {"rua", "RUA DAS FLORES"}, {"nr", "100"}, {"complemento", ""}, {"bairro", "CENTRO"},
        {"cidade", "CAMPINAS"}, {"uf", "SP"}, {"cep", "13000-000"}, {"fone", "(19) 3333-4444"}};
    for (const auto& [coluna, valor] : esperado)
        EXPECT_EQ(rs[coluna].toString(), valor) << coluna;

    // A second confirmation changes nothing.
    EXPECT_EQ(canc::Situacao(*dados, "1", "123"), canc::SituacaoNota::JaCancelada);
    EXPECT_EQ(canc::Grava(*dados, base, canc::PlanejaDevolucao(*dados, base, "1", "123"), copia(), QDate(2024, 6, 3)),
              canc::Registro::JaCancelada);
    EXPECT_DOUBLE_EQ(b.estoque("B2"), 13.5);
    EXPECT_EQ(b.canceladas(), 1);
}

TEST(CancelamentoRegistro, MissingInvoiceWritesNothing)
{
    Base b;
    b.notaAutorizada();
    auto dados = b.e.inst.banco();
    const canc::BaseProdutos base{dados, false};
    canc::CopiaNota c = copia();
    c.nfnr = "124";
    EXPECT_EQ(canc::Situacao(*dados, "1", "124"), canc::SituacaoNota::NaoEncontrada);
    // Planned from invoice 123's items but recorded for a number that has no header.
    EXPECT_EQ(canc::Grava(*dados, base, canc::PlanejaDevolucao(*dados, base, "1", "123"), c, QDate(2024, 6, 2)),
              canc::Registro::NaoEncontrada);
    EXPECT_DOUBLE_EQ(b.estoque("A1"), 10);
    EXPECT_EQ(b.canceladas(), 0);
}

TEST(CancelamentoRegistro, ExternalBaseMatchesByRefIntoQtfm)
{
    Base b;
    b.notaAutorizada();
    auto dados = b.e.inst.banco();
    const QString arquivo = b.e.inst.root() + "externa.mdb";
    db::Database::CreateFromSchema(arquivo, "CREATE TABLE produtos (ref TEXT, cdbarra TEXT, qtfm REAL, qtde REAL);"
                                            "INSERT INTO produtos VALUES ('A1', '999', 5, 50);"
                                            "INSERT INTO produtos VALUES ('X', 'A1', 7, 70);"
                                            "INSERT INTO produtos VALUES ('B2', 'B2', NULL, 1);");
    auto externa = db::OpenDatabase(arquivo);

    // NF-e layout: by ref, into qtfm (an empty stock counts as 0).
    const canc::BaseProdutos porRef{externa, true};
    const canc::Devolucao d = canc::PlanejaDevolucao(*dados, porRef, "1", "123");
    EXPECT_EQ(d.semProduto, QStringList({"C3"}));
    ASSERT_EQ(canc::Grava(*dados, porRef, d, copia(), QDate(2024, 6, 2)), canc::Registro::Gravado);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtfm from produtos where ref = 'A1'").toDouble(), 7);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtde from produtos where ref = 'A1'").toDouble(), 50);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtfm from produtos where ref = 'B2'").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtfm from produtos where ref = 'X'").toDouble(), 7);
    EXPECT_DOUBLE_EQ(b.estoque("A1"), 10);  // dados.mdb's products untouched

    // A model-1 layout with the external base: by cdbarra, into qtde.
    dados->Execute("update nf_dados set ok = 'S'");
    const canc::BaseProdutos porCodigo{externa, false};
    ASSERT_EQ(canc::Grava(*dados, porCodigo, canc::PlanejaDevolucao(*dados, porCodigo, "1", "123"), copia(),
                          QDate(2024, 6, 2)),
              canc::Registro::Gravado);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtde from produtos where cdbarra = 'A1'").toDouble(), 72);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtfm from produtos where cdbarra = 'A1'").toDouble(), 7);
}

}  // namespace

}  // namespace cancela
