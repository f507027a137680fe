// The work table, the sales records and the CFOP rules of the order billing, without a window.
#include "orders/gravador_itens.h"
#include "orders/pedido_trabalho.h"
#include "orders/regras_cfop.h"
#include "pedidos_fixture.h"
#include "platform/vb.h"

// Adds a work row with the columns given (the rest as the table's defaults).
inline void LinhaTrabalhoTeste(db::Database& t, const QVariantMap& colunas)
{
    // The condition is never true, so the query returns no rows and only supplies the columns
    // AddNew needs. Rows from earlier calls are neither read nor touched.
    auto rs = t.OpenRecordset("select * from corponf where 0 = 1");
    rs.AddNew();
    for (auto it = colunas.begin(); it != colunas.end(); ++it)
        rs[it.key()] = it.value();
    // The new row reaches the table only here; columns absent from the map keep their defaults.
    rs.Update();
}

TEST(PedidosRotinas, NumeroDoPedidoSeisDigitosQuandoNumero)
{
    // Only an all-digit text shorter than six is padded: 45 becomes 000045 and 0 becomes 000000.
    // Seven digits come back uncut, and a text with a letter or an empty one comes back as it is.
    const std::vector<std::pair<QString, QString>> casos{
        {"45", "000045"}, {"000045", "000045"}, {"999999", "999999"}, {"1234567", "1234567"},
        {"12A", "12A"},   {"", ""},             {"0", "000000"}};
    for (const auto& [entrada, esperado] : casos)
        EXPECT_EQ(pedidos::NumeroPedido(entrada), esperado) << entrada.toStdString();
}

TEST(PedidosRotinas, DocumentoDoClienteDeVendas)
{
    // The text after the document number is dropped while its punctuation stays, for both the CPF
    // and the CNPJ layout.
    EXPECT_EQ(pedidos::DocumentoVendas("123.456.789-09 CPF"), "123.456.789-09");
    EXPECT_EQ(pedidos::DocumentoVendas("11.222.333/0001-81"), "11.222.333/0001-81");
    EXPECT_EQ(pedidos::DocumentoVendas("123.456.789-09"), "123.456.789-09");
    EXPECT_EQ(pedidos::DocumentoVendas(""), "");
}

TEST(PedidosRotinas, TotaisRefazemValorEImpostoAproximado)
{
    PedidosInstall inst;
    auto t = pedidos::BancoTrabalho();
    // 3 x 0,333 = 0,999 gives 1,00; an edited line total is replaced by quantity x unit value.
    LinhaTrabalhoTeste(*t, {{"cdpro", "A"}, {"qtde", 3}, {"vrun", 0.333}, {"peribt", 10}, {"vrtl", 55}});
    // No line total is given here, so it has to be computed: 1.5 x 10 = 15.00, which with the 1.00
    // of line A makes the 16.00 expected below.
    LinhaTrabalhoTeste(*t, {{"cdpro", "B"}, {"qtde", 1.5}, {"vrun", 10}, {"peribt", 0}});
    // A null quantity still counts as an item but adds nothing to pieces or value: 3 items, 3 +
    // 1.5 + 0 = 4.5 pieces.
    LinhaTrabalhoTeste(*t, {{"cdpro", "C"}, {"qtde", QVariant()}, {"vrun", 7}});  // emptied in the grid
    const auto tot = pedidos::TotalizaTrabalho(*t);
    EXPECT_EQ(tot.itens, 3);
    EXPECT_DOUBLE_EQ(tot.pecas, 4.5);
    EXPECT_DOUBLE_EQ(tot.total, 16.0);
    // Totalizing also writes to the rows, so the table is read back: the 55 is now 1.00, and the
    // approximate tax is 10 percent of that, 0.10.
    EXPECT_DOUBLE_EQ(t->Scalar("select vrtl from corponf where cdpro = 'A'").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(t->Scalar("select vrimp from corponf where cdpro = 'A'").toDouble(), 0.1);
    // The piece count uses a decimal comma and drops needless zeros. The money part is built with
    // the same vb::Format, so the expectation does not fix a currency layout of its own.
    EXPECT_EQ(pedidos::TextoTotais(tot), "Itens.:3 Tl.Pçs.:4,5 Valor Total.:" + vb::Format(16.0, "Currency"));
    // With no rows left, the sums must come out as zero and still format as text.
    pedidos::LimpaTrabalho(*t);
    EXPECT_EQ(pedidos::TextoTotais(pedidos::TotalizaTrabalho(*t)),
              "Itens.:0 Tl.Pçs.:0 Valor Total.:" + vb::Format(0.0, "Currency"));
}

TEST(PedidosRotinas, CamposDoPedidoDoClienteComparadosExatamente)
{
    PedidosInstall inst;
    EXPECT_TRUE(pedidos::TemPedidoCliente(*db::OpenSource(inst.vendas() + "papel.mdb")));
    int n = 0;
    // Each list fails in its own way: both names in lower case, one name in capitals, and the
    // second field absent.
    for (const QString& campos : {QString("nped TEXT, xped TEXT"), QString("NPED TEXT, Xped TEXT"), QString("Nped TEXT")}) {
        const QString caminho = inst.root() + "outro" + QString::number(++n) + ".mdb";
        db::Database::CreateFromSchema(caminho, "CREATE TABLE vendas (nrv TEXT, " + campos + ");");
        EXPECT_FALSE(pedidos::TemPedidoCliente(*db::OpenSource(caminho))) << campos.toStdString();
    }
}

TEST(PedidosRotinas, CarteiraLigadaPelaUltimaLinha)
{
    PedidosInstall inst;
    // Before the test writes the settings file, the option reads as off.
    EXPECT_FALSE(pedidos::ListaCarteiraLigada());
    // Both files hold the same two lines, so only their order can change the answer: the last line
    // decides.
    inst.escreveDados("FatPedChkCart.txt", {"1 - SIM", "0 - NÃO"});
    EXPECT_FALSE(pedidos::ListaCarteiraLigada());
    inst.escreveDados("FatPedChkCart.txt", {"0 - NÃO", "1 - SIM"});
    EXPECT_TRUE(pedidos::ListaCarteiraLigada());
}

TEST(PedidosRotinas, LinhasDeObservacao)
{
    EXPECT_EQ(pedidos::LinhasObservacao(" Vendedor ", " JOAO ", ""), QStringList{"Vendedor.:JOAO"});
    // The observation is tested for emptiness before it is trimmed. An empty one adds no line, as
    // in the case above, while one made of blanks leaves a bare label.
    EXPECT_EQ(pedidos::LinhasObservacao("Vendedor", "JOAO", "   "), (QStringList{"Vendedor.:JOAO", "Obs.:"}));
    EXPECT_EQ(pedidos::LinhasObservacao("Vendedor", "JOAO", " Entregar "),
              (QStringList{"Vendedor.:JOAO", "Obs.:Entregar"}));
}

TEST(PedidosRotinas, IbptPorOrigem)
{
    PedidosInstall inst;
    auto d = inst.banco();
    // National origins take the national rates; 1, 2, 6, 7 and 8 the imported ones.
    for (const char* o : {"0", "3", "4", "5"}) {
        const auto t = pedidos::IbptDoNcm(*d, "73182200", o);
        EXPECT_DOUBLE_EQ(t.total, 13.45) << o;
        EXPECT_DOUBLE_EQ(t.federal, 8.45) << o;
        EXPECT_DOUBLE_EQ(t.estado, 5) << o;
    }
    for (const char* o : {"1", "2", "6", "7", "8"}) {
        // Same NCM as above, so only the origin changes the result: federal goes from 8.45 to 15
        // and the total from 13.45 to 20.
        const auto t = pedidos::IbptDoNcm(*d, "73182200", o);
        EXPECT_DOUBLE_EQ(t.total, 20) << o;
        EXPECT_DOUBLE_EQ(t.federal, 15) << o;
    }
    const auto nenhum = pedidos::IbptDoNcm(*d, "99999999", "0");
    EXPECT_DOUBLE_EQ(nenhum.total + nenhum.estado + nenhum.federal, 0);
}

// A code or NCM that names nothing finds no product, no rate and no single-phase regime, even
// when the register keeps rows under that very text; "00" stays the NCM of what is no goods.
TEST(PedidosRotinas, ChaveQueNaoNomeiaNadaNaoAchaProdutoNemTaxa)
{
    PedidosInstall inst;
    auto d = inst.banco();
    const char* vazias[] = {"", "   ", "0", "00000000", "..-/", "SEM GTIN"};
    // A running code gives each of these products its own cdpro.
    int cd = 90;
    // All the rows are stored before any lookup. A lookup that merely compared the text would find
    // a product, a rate of 50 or a single-phase row, and fail below.
    for (const char* v : vazias) {
        inst.produto({{"cdbarra", v}, {"cdpro", cd++}, {"dspro", "SEM CODIGO"}});
        inst.linha("indibt", {{"ncm", v}, {"tribnac", 50}, {"tribimp", 50}, {"pestado", 9}});
        inst.linha("ncmmono", {{"ncm", v}});
    }
    for (const char* v : vazias) {
        EXPECT_TRUE(pedidos::ProdutoPorCodigo(*d, v).Eof()) << "[" << v << "]";
        EXPECT_EQ(pedidos::IbptDoNcm(*d, v, "0").total, 0) << "[" << v << "]";
        EXPECT_EQ(pedidos::IbptConfeccao(*d, v, "0"), 0) << "[" << v << "]";
        EXPECT_FALSE(pedidos::NcmMonofasico(*d, v)) << "[" << v << "]";
    }
    // A real code must still be found with those rows in the register.
    EXPECT_EQ(pedidos::ProdutoPorCodigo(*d, "7892")["dspro"].toString(), "PORCA");
    inst.linha("indibt", {{"ncm", "00"}, {"tribnac", 7}});
    EXPECT_EQ(pedidos::IbptConfeccao(*d, "00", "0"), 7);
}

TEST(PedidosRotinas, LinhaDoProdutoPeloRegime)
{
    PedidosInstall inst;
    auto t = pedidos::BancoTrabalho();
    auto d = inst.banco();
    pedidos::OrigemLinha o;
    o.codigo = "7893";
    o.cfop = "5102";
    o.qtde = 2;
    o.vrun = 8.5;
    // The FCP of 0.4 expected below is 2 percent of this 20; taken from 2 x 8.5 = 17 it would be
    // 0.34.
    o.vrtl = 2 * 10;  // the load's value before the deduction: the FCP comes from it
    auto p = pedidos::ProdutoPorCodigo(*d, "7893");
    pedidos::AcrescentaLinha(*t, *d, p, false, o);
    auto p2 = pedidos::ProdutoPorCodigo(*d, "7893");
    pedidos::AcrescentaLinha(*t, *d, p2, true, o);
    // The checks rely on row order: first the line added with false, then the one added with true.
    // Both come from the same product and the same origin data, so the flag alone explains their
    // differences.
    auto rs = t->OpenRecordset(pedidos::kSqlTrabalho);
    EXPECT_EQ(rs["Cst"].toString(), "20");
    EXPECT_DOUBLE_EQ(rs["Icms"].toDouble(), 12);
    EXPECT_DOUBLE_EQ(rs["vfcp"].toDouble(), 0.4);
    EXPECT_DOUBLE_EQ(rs["peribt"].toDouble(), 20);  // origin 1: imported rates
    EXPECT_EQ(rs["dspro"].toString(), "ARRUELA");
    rs.MoveNext();
    // Simples Nacional issuer: the product's CSOSN and no ICMS rate.
    EXPECT_EQ(rs["Cst"].toString(), "102");
    EXPECT_DOUBLE_EQ(rs["Icms"].toDouble(), 0);
}

TEST(PedidosCfop, CfopPelaSituacaoEPeloEstado)
{
    struct Caso {
        const char* cst;
        bool fora;
        const char* cfop;
    };
    // Only the exact texts 60 and 500 select 5405 or 6403. 060 is a different text and falls to
    // 5102, as does any other situation here; the flag then swaps the in-state code for the
    // out-of-state one.
    for (const Caso& c : std::vector<Caso>{{"60", false, "5405"}, {"500", false, "5405"}, {"60", true, "6403"},
                                           {"500", true, "6403"}, {"00", false, "5102"}, {"101", false, "5102"},
                                           {"101", true, "6102"}, {"060", false, "5102"}, {"", true, "6102"}})
        EXPECT_EQ(pedidos::CfopPorCst(c.cst, c.fora), c.cfop) << c.cst << c.fora;

    PedidosInstall inst;
    auto t = pedidos::BancoTrabalho();
    LinhaTrabalhoTeste(*t, {{"Cst", "60"}, {"cfop", "5102"}});
    // The stored CFOP plays no part in the choice: even 9999 is overwritten from the Cst.
    LinhaTrabalhoTeste(*t, {{"Cst", "00"}, {"cfop", "9999"}});
    // An empty customer state counts as another state; states compare as exact text.
    pedidos::AplicaCfopPorCst(*t, " SP", "");
    EXPECT_EQ(t->Scalar("select group_concat(cfop, ',') from corponf").toString(), "6403,6102");
    // Blanks around the state are ignored, so these two are the same state and both rows return to
    // the in-state codes.
    pedidos::AplicaCfopPorCst(*t, "SP ", " SP");
    EXPECT_EQ(t->Scalar("select group_concat(cfop, ',') from corponf").toString(), "5405,5102");
    pedidos::AplicaCfopPorCst(*t, "SP", "sp");
    EXPECT_EQ(t->Scalar("select group_concat(cfop, ',') from corponf").toString(), "6403,6102");
}

TEST(PedidosCfop, ChecagemParaNaPrimeiraLinhaRecusada)
{
    PedidosInstall inst;
    auto d = inst.banco();
    // The keys of 5102 and 6102 differ only in the fourth character, which tells in-state from
    // out-of-state use. A CFOP not found gives N.
    EXPECT_EQ(pedidos::ChavesCfop(*d, "5102"), "010011");
    EXPECT_EQ(pedidos::ChavesCfop(*d, "6102"), "010111");
    EXPECT_EQ(pedidos::ChavesCfop(*d, "0000"), "N");

    struct Caso {
        const char* chaves;
        bool mesmo;
        bool recusa;
        const char* texto;
    };
    // In these cases a first character other than 0 is refused as an entry code, N included. The
    // fourth character then decides: 0 needs the same state, 1 needs another, and a blank is not
    // taken as 0.
    for (const Caso& c : std::vector<Caso>{{"010011", true, false, ""},
                                           {"010011", false, true, "DENTRO DO ESTADO"},
                                           {"010111", true, true, "FORA DO ESTADO"},
                                           {"010111", false, false, ""},
                                           {"110011", true, true, "DE ENTRADA"},
                                           {"N", true, true, "DE ENTRADA"},
                                           {"010 11", false, false, ""}}) {
        const auto r = pedidos::RecusaCfop(c.chaves, c.mesmo);
        EXPECT_EQ(r.has_value(), c.recusa) << c.chaves;
        // An accepted code returns no message, so the text is read only when there is one.
        if (r) {
            EXPECT_TRUE(r->contains(c.texto)) << r->toStdString();
        }
    }

    auto t = pedidos::BancoTrabalho();
    // With no lines there is nothing to refuse, even between different states.
    const auto vazia = pedidos::ValidaCfop(*t, *d, "SP", "RJ");
    EXPECT_TRUE(vazia.ok);
    LinhaTrabalhoTeste(*t, {{"cfop", "5102"}});
    LinhaTrabalhoTeste(*t, {{"cfop", "1202"}});
    // This line would be refused with the same message, but its keys would be N. That is why the
    // test looks at the keys to learn which line stopped the check.
    LinhaTrabalhoTeste(*t, {{"cfop", "0000"}});
    const auto v = pedidos::ValidaCfop(*t, *d, " SP", "SP ");
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.mensagem, "CFOP INFORMADO E DE ENTRADA E NÃO DE SAÍDA!");
    EXPECT_TRUE(v.chaves.startsWith('1'));  // the second line, the first refused
}
