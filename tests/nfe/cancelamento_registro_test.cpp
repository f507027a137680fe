// Recording a confirmed cancellation: the stock given back, the invoice marked "C" and its
// copy in nf_cancelada, all at once, and never twice nor undone by an answer read later.
#include "cancelamento_apoio.h"

#include "invoice/frmconfirmanf.h"
#include "nfe/acoes_nfe.h"
#include "nfe/frmnfpendente.h"
#include "nfe/registro_emissao.h"
#include "platform/schema.h"
#include "support/dialog_script.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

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

// The sales system's product base beside the installation, with the rows the SQL inserts.
QString BaseExterna(Base& b, const char* linhas)
{
    const QString arquivo = b.e.inst.root() + "externa.mdb";
    db::Database::CreateFromSchema(arquivo, QStringLiteral("CREATE TABLE produtos (ref TEXT, cdbarra TEXT, qtfm REAL, "
                                                           "qtde REAL);") +
                                                QString::fromLatin1(linhas));
    return arquivo;
}

// The register the items' save used, as the settings name it.
saida::CadastroProdutos cadastro(const QString& externa = {}, const QString& layout = {})
{
    Var.UsaBaseExterna = externa.isEmpty() ? QString() : QStringLiteral("S");
    Var.CaminhoBaseExterna = externa;
    Var.TipoIntegracao = layout;
    return saida::CadastroProdutos::Atual();
}

TEST(CancelamentoRegistro, StockComesBackOnceAndTheInvoiceIsMarked)
{
    Base b;
    b.notaAutorizada();
    auto dados = b.e.inst.banco();
    // A second product row of code A1 further on: the first one found gets the stock.
    dados->Execute("insert into produtos (cdbarra, dspro, qtde) values ('A1', 'DUPLICADO', 100)");
    const char* item = "insert into nf_corpo (nfnr, serie, NrItemNF, tipoprod, cdbarra, qtde, movest, tipop, qtum) "
                       "values ('123', '1', ?, 'P', ?, ?, '1', ?, ?)";
    // A product item of a code no product has; the same product twice in the invoice; an
    // incoming item, whose save put 3 units in.
    dados->Execute(item, {5, "ZZ", 1.0, "0", 1.0});
    dados->Execute(item, {6, "B2", 1.0, "0", 1.0});
    dados->Execute(item, {7, "D4", 3.0, "1", 1.0});
    dados->Execute("insert into produtos (cdbarra, dspro, qtde) values ('D4', 'ENTRADA', 10)");

    EXPECT_EQ(canc::Situacao(*dados, "1", "123"), canc::SituacaoNota::Encontrada);
    const canc::Gravacao g = canc::Grava(*dados, cadastro(), copia(), QDate(2024, 6, 2));
    ASSERT_EQ(g.registro, canc::Registro::Gravado);
    EXPECT_EQ(g.semProduto, QStringList({"ZZ"}));

    // Exactly what each save took, in stock units and in the operation's direction.
    struct Estoque {
        const char* codigo;
        double qtde;
    } esperado[] = {
        {"A1", 10 + 2 * 12},  // 2 boxes of 12 sold
        {"B2", 10 + 2.5 + 1}, // factor 1 for the row without one; the service of code A1 moved nothing
        {"C3", 10},           // movest "0"
        {"D4", 10 - 3},       // an incoming item's units go out again
    };
    for (const auto& e : esperado)
        EXPECT_DOUBLE_EQ(b.estoque(e.codigo), e.qtde) << e.codigo;
    EXPECT_DOUBLE_EQ(dados->Scalar("select qtde from produtos where dspro = 'DUPLICADO'").toDouble(), 100);
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
    EXPECT_EQ(b.e.campo("nf_dados", "motivo"), QString(50, u'M'));
    // The numbering box and the authority's columns keep their values.
    EXPECT_EQ(b.e.campo("nf_dados", "processada"), "S");
    EXPECT_EQ(b.e.campo("nf_dados", "st"), "100");

    auto rs = dados->OpenRecordset("select * from nf_cancelada");
    ASSERT_EQ(rs.RecordCount(), 1);
    const std::vector<std::pair<const char*, QString>> linha = {
        {"serie", "1"}, {"nfnr", "123"}, {"motivo", QString(50, u'M')}, {"dtc", "2024-06-02"},
        {"dte", "2024-05-06"}, {"dts", "2024-05-06"}, {"hrs", ""}, {"natop", ""}, {"cfop", ""}, {"tipop", ""},
        {"cdcli", "7"}, {"nmcli", "CLIENTE TESTE LTDA"}, {"cpf", "12.345.678/0001-95"}, {"RG", "ISENTO"},
        {"rua", "RUA DAS FLORES"}, {"nr", "100"}, {"complemento", ""}, {"bairro", "CENTRO"},
        {"cidade", "CAMPINAS"}, {"uf", "SP"}, {"cep", "13000-000"}, {"fone", "(19) 3333-4444"}};
    for (const auto& [coluna, valor] : linha)
        EXPECT_EQ(rs[coluna].toString(), valor) << coluna;

    // A second confirmation changes nothing.
    EXPECT_EQ(canc::Situacao(*dados, "1", "123"), canc::SituacaoNota::JaCancelada);
    EXPECT_EQ(canc::Grava(*dados, cadastro(), copia(), QDate(2024, 6, 3)).registro, canc::Registro::JaCancelada);
    EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
    EXPECT_EQ(b.canceladas(), 1);
}

TEST(CancelamentoRegistro, MissingInvoiceWritesNothing)
{
    Base b;
    b.notaAutorizada();
    auto dados = b.e.inst.banco();
    canc::CopiaNota c = copia();
    c.nfnr = "124";
    EXPECT_EQ(canc::Situacao(*dados, "1", "124"), canc::SituacaoNota::NaoEncontrada);
    EXPECT_EQ(canc::Grava(*dados, cadastro(), c, QDate(2024, 6, 2)).registro, canc::Registro::NaoEncontrada);
    EXPECT_DOUBLE_EQ(b.estoque("A1"), 10);
    EXPECT_EQ(b.canceladas(), 0);
}

// The external product base of the authorised invoice's products: A1 by its reference (another
// product holds A1 as its barcode) and B2 with no stock in qtfm.
QString BaseExternaDaNota(Base& b)
{
    return BaseExterna(b, "INSERT INTO produtos VALUES ('A1', '999', 5, 50);"
                          "INSERT INTO produtos VALUES ('X', 'A1', 7, 70);"
                          "INSERT INTO produtos VALUES ('B2', 'B2', NULL, 1);");
}

TEST(CancelamentoRegistro, ExternalBaseTakesTheStockBackWhereTheSaveTookIt)
{
    Base b;
    b.notaAutorizada();
    auto dados = b.e.inst.banco();
    const QString arquivo = BaseExternaDaNota(b);
    auto externa = db::OpenDatabase(arquivo);

    // Layout "00": by ref, into qtfm (an empty stock counts as 0).
    const canc::Gravacao g = canc::Grava(*dados, cadastro(arquivo, "00"), copia(), QDate(2024, 6, 2));
    ASSERT_EQ(g.registro, canc::Registro::Gravado);
    EXPECT_EQ(g.semProduto, QStringList({"C3"}));
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtfm from produtos where ref = 'A1'").toDouble(), 5 + 24);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtde from produtos where ref = 'A1'").toDouble(), 50);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtfm from produtos where ref = 'B2'").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtfm from produtos where ref = 'X'").toDouble(), 7);
    EXPECT_DOUBLE_EQ(b.estoque("A1"), 10);  // dados.mdb's products untouched
    EXPECT_EQ(dados->Scalar("select count(*) from pragma_database_list where name <> 'main' and name <> 'temp'").toInt(),
              0)
        << "the base is let go";
}

// Layout "01": by cdbarra, into qtde.
TEST(CancelamentoRegistro, ExternalBaseOfLayout01TakesTheStockBackByBarcode)
{
    Base b;
    b.notaAutorizada();
    auto dados = b.e.inst.banco();
    const QString arquivo = BaseExternaDaNota(b);
    auto externa = db::OpenDatabase(arquivo);
    ASSERT_EQ(canc::Grava(*dados, cadastro(arquivo, "01"), copia(), QDate(2024, 6, 2)).registro,
              canc::Registro::Gravado);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtde from produtos where cdbarra = 'A1'").toDouble(), 70 + 24);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtfm from produtos where cdbarra = 'A1'").toDouble(), 7);
}

TEST(CancelamentoRegistro, BothFilesAreWrittenTogetherOrNotAtAll)
{
    // The external base cannot be written when the cancellation commits (another workstation
    // reads it): neither file changes, and the next confirmation records it all once.
    Base b;
    b.notaAutorizada();
    auto dados = b.e.inst.banco();
    const QString arquivo = BaseExterna(b, "INSERT INTO produtos VALUES ('A1', 'A1', 5, 50);");
    auto externa = db::OpenDatabase(arquivo);
    const auto cad = cadastro(arquivo, "00");
    dados->setBusyTimeout(200);
    externa->setBusyTimeout(200);
    sqlite3* outra = nullptr;
    ASSERT_EQ(sqlite3_open(arquivo.toUtf8().constData(), &outra), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outra, "BEGIN; SELECT count(*) FROM produtos;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(canc::Grava(*dados, cad, copia(), QDate(2024, 6, 2)), db::DbError);
    sqlite3_exec(outra, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(outra);
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
    EXPECT_EQ(b.canceladas(), 0);
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtfm from produtos where ref = 'A1'").toDouble(), 5);

    const canc::Gravacao g = canc::Grava(*dados, cad, copia(), QDate(2024, 6, 2));
    EXPECT_EQ(g.registro, canc::Registro::Gravado);
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
    EXPECT_DOUBLE_EQ(externa->Scalar("select qtfm from produtos where ref = 'A1'").toDouble(), 5 + 24);
    dados->setBusyTimeout(5000);
}

// Invoice 123 handed over and its request lost with the monitor's folders: the clerk confirms it
// authorised by hand in the confirmation window (its numbering row, then its invoice row), and
// it is then cancelled. The authorisation the monitor files afterwards, read by each road that
// reads a late answer (the start's sweep, the pending list, the status query by key, the
// follow-up's answer, the owner's question before an event), leaves the invoice cancelled: its
// stock is not taken again, nothing is recorded over it.
TEST(CancelamentoRegistro, ALateAuthorisationLeavesAnInvoiceConfirmedByHandCancelled)
{
    const QByteArray procNfe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe/><protNFe><infProt>"
                               "<tpAmb>2</tpAmb><chNFe>" + kChave.toLatin1() + "</chNFe><nProt>" +
                               kProtocolo.toLatin1() + "</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>";
    struct Caso {
        const char* via;
        std::function<void(Base&, const QString& arquivo)> le;
    };
    const Caso casos[] = {
        {"varredura do inicio",
         [](Base& b, const QString&) { EXPECT_EQ(nfe::RegistraDesfechosArquivados(b.e.inst.banco()), 0); }},
        {"lista de pendentes",
         [](Base&, const QString&) {
             frmnfpendente w;
             ASSERT_TRUE(w.Load());
             EXPECT_EQ(w.DBGrid1->rowCount(), 0);
         }},
        {"consulta pela chave",
         [](Base& b, const QString& arquivo) {
             EXPECT_EQ(nfe::RegistraConsultaSituacao(b.e.inst.banco(), kChave, arquivo), std::nullopt);
         }},
        {"acompanhamento",
         [&](Base& b, const QString&) {
             const auto r = nfe::estado::RegistraProtocoloLido(b.e.inst.banco(), "1", "123", procNfe,
                                                               kChave + "-procNFe.xml");
             EXPECT_FALSE(r.gravado);
             EXPECT_EQ(r.estado, nfe::estado::Estado::Cancelada);
         }},
        {"carta de correcao",
         [](Base& b, const QString&) {
             const QString recusa = nfe::RecusaAcao(b.e.inst.banco(), "1", "123", nfe::AcaoNota::CartaCorrecao);
             EXPECT_TRUE(recusa.contains("cancelada", Qt::CaseInsensitive)) << recusa.toStdString();
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.via);
        Base b;
        b.notaAutorizada("N");
        // The monitor reported the request not sent: the invoice is begun again.
        ASSERT_TRUE(b.e.monitor->Grava(b.e.pastas.retorno + kChave + "-nfe.err", "Falha no Schema XML\r\n"));
        auto dados = b.e.inst.banco();
        ASSERT_EQ(nfe::estado::LeSituacao(dados, "1", "123").estado, nfe::estado::Estado::EmDigitacao);
        {
            DialogScript d;
            frmconfirmanf w;
            w.Load();
            for (produtos::GradeLista* grade : {w.DBGrid1, w.DBGrid2}) {
                ASSERT_EQ(grade->rowCount(), 1);
                grade->setCurrentCell(0, 0);
                d.expectMsg("Confirma o processamento do item selecionado?", dlg::vbYes);
                if (grade == w.DBGrid1)
                    w.DBGrid1_DblClick();
                else
                    w.DBGrid2_DblClick();
            }
            d.verify();
        }
        ASSERT_EQ(b.e.campo("nf_dados", "ok") + b.e.campo("nf_dados", "processada"), "SN");
        ASSERT_EQ(canc::Grava(*dados, cadastro(), copia(), QDate(2024, 5, 7)).registro, canc::Registro::Gravado);
        ASSERT_DOUBLE_EQ(b.estoque("A1"), 34);

        const QString autorizado = b.e.pastas.autorizados + "052024/" + kChave + "-procNFe.xml";
        ASSERT_TRUE(b.e.monitor->Grava(autorizado, procNfe));
        c.le(b, autorizado);
        EXPECT_EQ(nfe::estado::LeSituacao(dados, "1", "123").estado, nfe::estado::Estado::Cancelada);
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        EXPECT_EQ(b.e.campo("nf_dados", "processada"), "N");
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
        EXPECT_DOUBLE_EQ(b.estoque("B2"), 12.5);
    }
}

}  // namespace
}  // namespace cancela
