// The order-text-file billing window (layout 4): the order files of the company's folder named
// by the order-source database, read by F1 with that database's products and customers, billed
// by F10 without moving any stock, and the billed file deleted.
#include "invoice/item_nota.h"
#include "orders/frmfaturapedido4.h"
#include "orders/pedido_texto.h"
#include "pedidos_fixture.h"

#include "platform/text.h"
#include "platform/vb.h"
#include "support/arquivos_teste.h"
#include "support/qt_env.h"
#include "support/texto.h"

#include <QGroupBox>
#include <QListWidget>

TEST(PedidoTexto, LinhasDoArquivo)
{
    TempInstall inst;
    const QString arquivo = inst.root() + "PED1.TXT";
    ASSERT_TRUE(text::WriteAllLines(arquivo, {
                                                 "P0000000099",
                                                 "P0000000123XYZ",        // a later P wins, 10 characters
                                                 "C000045|LOJA|X",
                                                 "I7891|PARAFUSO|UN|2|10,5",
                                                 "i7891|minuscula|UN|1|1",   // not an item line
                                                 "X qualquer coisa",
                                                 "",
                                                 "I7892|PORCA",              // no quantity of its own
                                                 "I7893|ARRUELA|UN|abc|1",   // quantity no number
                                                 "I  7893 |ARRUELA|PC|1,5|100",
                                             }));
    const pedidos::PedidoTexto p = pedidos::LePedidoTexto(arquivo);
    ASSERT_TRUE(p.lido);
    EXPECT_EQ(p.numero, "0000000123");
    EXPECT_EQ(p.cliente, "000045");
    ASSERT_EQ(p.itens.size(), 2);
    EXPECT_EQ(p.itens[0].ref, "7891");
    EXPECT_DOUBLE_EQ(p.itens[0].qtde, 2);
    EXPECT_DOUBLE_EQ(p.itens[0].vrun, 10.5);
    EXPECT_EQ(p.itens[1].ref, "  7893 ");
    EXPECT_EQ(p.itens[1].linha, 10);
    EXPECT_EQ(p.itensIncompletos, (QList<int>{8, 9}));
    // A quantity written that does not read refuses the order, where a missing one is passed over.
    ASSERT_TRUE(p.recusa);
    EXPECT_EQ(p.recusa->linha, 9);
    EXPECT_EQ(p.recusa->motivo, Q("a quantidade \"abc\" não é um número"));
    EXPECT_FALSE(pedidos::LePedidoTexto(inst.root() + "nao.txt").lido);
    EXPECT_FALSE(p.foraDoLimite);

    // A value no currency amount holds names its line; the items around it are still read.
    struct Limite {
        const char* qtde;
        const char* vrun;
        bool cabe;
    } limites[] = {{"1", "1e15", false},  {"1", "1e300", false}, {"1", "-1e15", false}, {"1e300", "0", false},
                   {"1000", "1e12", false}, {"900", "1e12", true}, {"1", "-9,22e14", true}};
    for (const Limite& c : limites) {
        ASSERT_TRUE(text::WriteAllLines(arquivo, {"I1|A|UN|1|1", QString("I2|B|UN|%1|%2").arg(c.qtde, c.vrun), "I3|C|UN|1|1"}));
        const pedidos::PedidoTexto l = pedidos::LePedidoTexto(arquivo);
        EXPECT_TRUE(l.lido);
        EXPECT_EQ(l.foraDoLimite, c.cabe ? std::nullopt : std::optional<int>(2)) << c.qtde << " x " << c.vrun;
        EXPECT_EQ(l.itens.size(), c.cabe ? 3 : 2) << c.qtde << " x " << c.vrun;
    }
    // A read that fails midway leaves the order unread.
    text::ReadFault falha(arquivo, 15);
    const pedidos::PedidoTexto metade = pedidos::LePedidoTexto(arquivo);
    EXPECT_FALSE(metade.lido);
    EXPECT_FALSE(metade.erroLeitura.isEmpty());

    // Only a bare name of the folder can be deleted.
    EXPECT_TRUE(pedidos::ArquivoNaPasta(inst.root(), "PED1.TXT"));
    for (const char* nome : {"../PED1.TXT", "sub/PED1.TXT", "..\\x", "..", ""})
        EXPECT_FALSE(pedidos::ArquivoNaPasta(inst.root(), nome)) << nome;
}

// The order-source database (its own layout of empresa, clientes and produtos) and the
// company's folder with one order.
struct TextoInstall : JanelaPedidoInstall {
    QString pasta = root() + "pedidos/";
    QString origem = root() + "origem/moveis.mdb";
    TextoInstall()
    {
        escreveDados("imped.ini", {"4 - Pendrawk"});
        QDir().mkpath(pasta);
        QDir().mkpath(root() + "origem/");
        db::Database::CreateFromSchema(
            origem,
            QString("CREATE TABLE empresa (cgc TEXT, pasta TEXT);"
            "CREATE TABLE clientes (codcli TEXT, cpf TEXT, nomecli TEXT, RG TEXT, rua TEXT, nr TEXT, bairro TEXT,"
            "  cep TEXT, cidade TEXT, uf TEXT, CDcid TEXT, cdUF TEXT, CDpais TEXT);"
            "CREATE TABLE produtos (ref TEXT, cdgtin TEXT, produto TEXT, un TEXT, origem TEXT, Cst TEXT, csosn TEXT,"
            "  Icms REAL, rbc REAL, iva REAL, pis REAL, cofins REAL, cstpis TEXT, cstcf TEXT, pfcp TEXT, ipi REAL,"
            "  ncm TEXT, cest TEXT);"
            "INSERT INTO empresa VALUES ('99.999.999/0001-99', '/nao/existe/'),"
            "  ('12.345.678/0001-95', '") + pasta + "');"
            "INSERT INTO clientes VALUES ('000045', '11.222.333/0001-81', 'MÓVEIS SÃO JOÃO', 'ISENTO', 'RUA A', '5',"
            "  'CENTRO', '01001-000', 'SAO PAULO', 'SP', '50308', '35', '1058');"
            "INSERT INTO produtos VALUES ('7891', '', 'CADEIRA DE MADEIRA MACIÇA COM ASSENTO ESTOFADO AZUL', 'PÇ',"
            "  '0', '00', '102', 18, 0, 0, 1.65, 7.6, '1', '1', 'x', 0, '94016100', '');");
        linha("indibt", {{"ncm", "94016100"}});  // the imported product's NCM is in the NCM table
        escrevePrograma("caminho.txt", {origem});
        // The register's own 7891 is another product: its stock is not the order's.
        escrevePedido("PED0123.TXT", {"P0000000123", "C000045|MOVEIS", "I7891|CADEIRA|PC|2|10,5",
                                      "I7891|CADEIRA", "I9999|MESA|PC|1|300"});
    }
    void escrevePedido(const QString& nome, const QStringList& linhas) const
    {
        ASSERT_TRUE(text::WriteAllLines(pasta + nome, linhas));
    }
};

TEST(PedidoTexto, BalconistaFaturaArquivoDoPedido)
{
    TextoInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmfaturapedido4>([&](frmfaturapedido4& p) {
        EXPECT_EQ(p.windowTitle(), "Importação do Pedido de Venda");
        EXPECT_EQ(p.File1->count(), 1);
        p.File1->setCurrentRow(0);
        dialogs.expectMsg("Itens sem quantidade e/ou valor unitário no arquivo do pedido (linhas 4)");
        dialogs.expectMsg("PRODUTO NÃO POSSUI OS DADOS FISCAIS! ELE SERÁ IGNORADO\r9999");
        qtenv::keyClick(p.File1, Qt::Key_F1);
        EXPECT_EQ(p.txtnrped->text(), "0000000123");
        EXPECT_EQ(p.txtNmCli->text(), "MÓVEIS SÃO JOÃO");
        EXPECT_FALSE(p.Frame1->isVisibleTo(&p));
        EXPECT_EQ(p.DBGrid1->rowCount(), 1);
        if (p.DBGrid1->rowCount() != 1)
            return 0;
        EXPECT_EQ(p.DBGrid1->texto(0, "dspro"), "CADEIRA DE MADEIRA MACICA COM ASSENTO ES");
        EXPECT_EQ(p.DBGrid1->texto(0, "cfop"), "5102");
        auto t = inst.trabalho();
        EXPECT_DOUBLE_EQ(t->Scalar("select vrtl from corponf").toDouble(), 21);
        EXPECT_EQ(t->Scalar("select un || '|' || pfcp from corponf").toString(), "PC|0.0");
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        qtenv::keyClick(p.File1, Qt::Key_F10);
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();

    auto d = inst.banco();
    ASSERT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(inst.item("vrt", "7891"), 21);
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7891"), 3.78);
    EXPECT_DOUBLE_EQ(inst.item("pesob", "7891"), 0);
    // No stock moves, and the row does not claim it did: deleting it gives nothing back.
    EXPECT_EQ(inst.itemTexto("movest", "7891"), "0");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
    EXPECT_EQ(d->Scalar("select nrv from Nf_Pedido").toString(), "000123");
    EXPECT_EQ(w.txtCdCli->text(), "45");
    EXPECT_FALSE(fs::FileExists(inst.pasta + "PED0123.TXT"));
    EXPECT_EQ(inst.linhasTrabalho(), 0);
    w.txtCdCli->setText("7");  // the recipient this installation registers
    inst.ValidaNfe(w);
    saida::ExcluiItemProduto("1", "1", d->Scalar("select NrItemNF from nf_corpo").toDouble());
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
}

// Orders that cannot be billed keep their file: a number longer than the six characters the
// billed-order table keeps, and a customer the order-source database lacks.
TEST(PedidoTexto, PedidosRecusadosFicamNaPasta)
{
    TextoInstall inst;
    inst.escrevePedido("PED0123.TXT", {"P1234567", "C000045", "I7891|CADEIRA|PC|1|10"});
    inst.escrevePedido("PED0124.TXT", {"P124", "C000046", "I7891|CADEIRA|PC|1|10"});
    inst.escrevePedido("PED0125.TXT", {"P125", "C000045", "I7891|CADEIRA|PC|1|10", "I7891|CADEIRA|PC|1|1e15"});
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmfaturapedido4>([&](frmfaturapedido4& p) {
        EXPECT_EQ(p.File1->count(), 3);
        // A value beyond a currency amount refuses the whole order, naming its line.
        p.File1->setCurrentRow(2);
        dialogs.expectMsg("Erro! Valor grande demais na linha 4 do arquivo do pedido!\r" + inst.pasta + "PED0125.TXT");
        p.Command2->click();
        EXPECT_EQ(p.DBGrid1->rowCount(), 0);
        p.File1->setCurrentRow(0);
        p.Command2->click();
        EXPECT_EQ(p.DBGrid1->rowCount(), 1);
        dialogs.expectMsg("tem mais de 6 dígitos");
        p.Command3->click();
        EXPECT_FALSE(p.isUnloaded());

        p.File1->setCurrentRow(1);
        dialogs.expectMsg("Erro! Não Foi Possivel Identificar o Cliente");
        p.Command2->click();
        EXPECT_EQ(p.DBGrid1->rowCount(), 0);
        p.Command1->click();  // F9: nothing billed, the files stay
        return 0;
    });
    w.Command15->click();
    EXPECT_EQ(inst.itens(), 0);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from Nf_Pedido").toInt(), 0);
    EXPECT_TRUE(fs::FileExists(inst.pasta + "PED0123.TXT"));
    EXPECT_TRUE(fs::FileExists(inst.pasta + "PED0124.TXT"));
    EXPECT_TRUE(fs::FileExists(inst.pasta + "PED0125.TXT"));
}

// An order file cut in its last line (no line end: a copy or a transfer that stopped there) or
// with a quantity or unit value that does not read is refused whole at F1, naming the file and
// the line: nothing reaches the work table, the file stays for the sales system to send again.
// The same order whole is loaded and billed with every item as written.
TEST(PedidoTexto, ArquivoCortadoOuIlegivelNaoCarregaNada)
{
    TextoInstall inst;
    const QString arquivo = inst.pasta + "PED0123.TXT";
    const QByteArray pc = "P0000000123\r\nC000045|MOVEIS\r\n";
    const struct {
        const char* nome;
        QByteArray conteudo;
        const char* recusa;  // "" loaded
        int linhas;          // work lines loaded
    } casos[] = {
        {"valor cortado", pc + "I7891|CADEIRA|PC|2|10,5\r\nI7891|CADEIRA|PC|3|12",
         "Linha 4 do arquivo do pedido: a linha está cortada", 0},
        {"quantidade cortada", pc + "I7891|CADEIRA|PC|2|10,5\r\nI7891|CADEIRA|PC|12",
         "Linha 4 do arquivo do pedido: a linha está cortada", 0},
        {"cortada no cliente", "P0000000123\r\nC0000", "Linha 2 do arquivo do pedido: a linha está cortada", 0},
        {"quantidade com letra", pc + "I7891|CADEIRA|PC|1O|10,5\r\nI7891|CADEIRA|PC|3|1.250,00\r\n",
         "Linha 3 do arquivo do pedido: a quantidade \"1O\" não é um número", 0},
        {"valor com letra na última", pc + "I7891|CADEIRA|PC|2|10,5\r\nI7891|CADEIRA|PC|3| 1.25O,00 \r\n",
         "Linha 4 do arquivo do pedido: o valor unitário \"1.25O,00\" não é um número", 0},
        {"letra antes do corte", pc + "I7891|CADEIRA|PC|2|1O,5\r\nI7891|CADEIRA|PC|3|12",
         "Linha 3 do arquivo do pedido: o valor unitário \"1O,5\" não é um número", 0},
        {"última linha em branco sem fim", pc + "I7891|CADEIRA|PC|2|10,5\r\n   ", "", 1},
        // The old end-of-file mark (Ctrl+Z) after the last line end is no line; after a line cut
        // short the line stays cut.
        {"cortada e Ctrl+Z", pc + "I7891|CADEIRA|PC|2|10,5\r\nI7891|CADEIRA|PC|3|12\x1A",
         "Linha 4 do arquivo do pedido: a linha está cortada", 0},
        {"Ctrl+Z depois do fim de linha", pc + "I7891|CADEIRA|PC|2|10,5\r\n\x1A", "", 1},
        {"inteiro", pc + "I7891|CADEIRA|PC|2|10,5\r\nI7891|CADEIRA|PC|3|1.250,00\r\n", "", 2},
    };
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmfaturapedido4>([&](frmfaturapedido4& p) {
        p.File1->setCurrentRow(0);
        for (const auto& c : casos) {
            SCOPED_TRACE(c.nome);
            EXPECT_TRUE(arquivosteste::Escreve(arquivo, c.conteudo));
            p.txtNmCli->clear();
            if (*c.recusa)
                dialogs.expectMsg(Q("Erro! ") + Q(c.recusa));
            p.Command2_Click();
            dialogs.verify();
            EXPECT_EQ(p.DBGrid1->rowCount(), c.linhas);
            EXPECT_EQ(inst.linhasTrabalho(), c.linhas);
            if (!*c.recusa)
                continue;
            EXPECT_TRUE(dialogs.messages().back().prompt.contains(arquivo + Q("\rNada foi importado.")))
                << dialogs.messages().back().prompt.toStdString();
            EXPECT_EQ(p.txtNmCli->text(), "");
            EXPECT_TRUE(fs::FileExists(arquivo));
        }
        EXPECT_EQ(p.DBGrid1->rowCount(), 2);
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        p.Command3_Click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    EXPECT_EQ(inst.itens(), 2);
    auto d = inst.banco();
    EXPECT_DOUBLE_EQ(d->Scalar("select sum(qtde) from nf_corpo").toDouble(), 5);
    EXPECT_DOUBLE_EQ(d->Scalar("select sum(vrt) from nf_corpo").toDouble(), 3771);
    EXPECT_FALSE(fs::FileExists(arquivo));
}

// No empresa row with the issuer's CNPJ: told, and the list stays empty.
TEST(PedidoTexto, EmpresaNaoIdentificada)
{
    TextoInstall inst;
    inst.banco()->Execute("update empresa set cpf = '11222333000181'");
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.expectMsg("Erro! Não foi possivel identificar a empresa!");
    dialogs.onModal<frmfaturapedido4>([&](frmfaturapedido4& p) {
        EXPECT_EQ(p.File1->count(), 0);
        return 0;
    });
    w.Command15->click();
    dialogs.verify();
}
