// The inventory file import as a clerk runs it from the order-billing window: F8 in the invoice
// window, "Importa Arquivo do Inventário", the file and the CFOP; the invoice's product items
// replaced by the file's lines, nothing changed on any error.
#include "orders/frmfaturapedido3.h"
#include "orders/importa_inventario.h"
#include "pedidos_fixture.h"

#include "platform/text.h"
#include "platform/vb.h"
#include "support/qt_env.h"

#include <QLineEdit>

// One line of the listing: code in columns 1-13, unit value right-aligned in 51-60, a blank,
// quantity right-aligned in 62-71, and a remark after it.
inline QString InventarioLinha(const QString& codigo, const QString& valor, const QString& qtde)
{
    return codigo.leftJustified(13) + QString(37, u'.') + valor.rightJustified(10) + u' ' + qtde.rightJustified(10) +
           QStringLiteral(" OBS");
}

TEST(PedidoInventario, ColunasDoArquivo)
{
    TempInstall inst;
    const QString arquivo = inst.root() + "inventario.txt";
    ASSERT_TRUE(text::WriteAllLines(arquivo, {
                                                 "INVENTARIO DE ESTOQUE EM 31/12/2025",  // title
                                                 "",
                                                 InventarioLinha("7891000100103", "12,50", "3,00"),
                                                 InventarioLinha("   7891", "1.234,5678", "0,5"),
                                                 InventarioLinha("7892", "10", "QTDE"),  // no number: skipped
                                                 InventarioLinha("7893", "10", "1").left(61),  // 61 characters
                                                 InventarioLinha("", "2", "7"),
                                             }));
    const pedidos::LeituraInventario l = pedidos::LeInventario(arquivo);
    ASSERT_TRUE(l.lido);
    EXPECT_FALSE(l.valorInvalido);
    EXPECT_EQ(l.quantidadeInvalida, 5);  // a unit value, and no quantity to bill it
    ASSERT_EQ(l.linhas.size(), 3);
    EXPECT_EQ(l.linhas[0].numero, 3);
    EXPECT_EQ(l.linhas[0].codigo, "7891000100103");
    EXPECT_DOUBLE_EQ(l.linhas[0].valor, 12.5);
    EXPECT_DOUBLE_EQ(l.linhas[0].qtde, 3);
    EXPECT_EQ(l.linhas[1].codigo, "7891");
    EXPECT_DOUBLE_EQ(l.linhas[1].valor, 1234.5678);
    EXPECT_DOUBLE_EQ(l.linhas[1].qtde, 0.5);
    EXPECT_EQ(l.linhas[2].numero, 7);  // blank code columns: a code like any other
    EXPECT_EQ(l.linhas[2].codigo, "");

    // A used line whose unit value is no number is named; a missing file is told apart.
    ASSERT_TRUE(text::WriteAllLines(arquivo, {InventarioLinha("7891", "1", "1"), InventarioLinha("7892", "", "2")}));
    EXPECT_EQ(pedidos::LeInventario(arquivo).valorInvalido, 2);
    EXPECT_FALSE(pedidos::LeInventario(inst.root() + "nao_existe.txt").lido);

    // A value no currency amount holds is named by its line, whichever column holds it; the
    // largest one that fits is read.
    struct Limite {
        const char* valor;
        const char* qtde;
        bool cabe;
    } limites[] = {
        {"1e15", "1", false},  {"1e300", "1", false},  {"-1e15", "1", false}, {"1", "1e300", false},
        {"1e14", "10", false}, {"1e14", "9", true},    {"-9e14", "1", true},  {"9,22e14", "1", true},
        {"9,23e14", "1", false},
    };
    for (const Limite& c : limites) {
        ASSERT_TRUE(text::WriteAllLines(arquivo, {InventarioLinha("7891", "1", "1"), InventarioLinha("7892", c.valor, c.qtde),
                                                  InventarioLinha("7893", "1e15", "1")}));
        const pedidos::LeituraInventario l = pedidos::LeInventario(arquivo);
        EXPECT_TRUE(l.lido);
        EXPECT_EQ(l.foraDoLimite, c.cabe ? 3 : 2) << c.valor << " x " << c.qtde;
        EXPECT_EQ(l.linhas.size(), c.cabe ? 2 : 1) << c.valor << " x " << c.qtde;
    }

    // A read that fails midway, as when the shared folder drops, reads nothing.
    QStringList mil;
    for (int i = 1; i <= 1000; ++i)
        mil << InventarioLinha(QString::number(7000 + i), "1", "1");
    ASSERT_TRUE(text::WriteAllLines(arquivo, mil));
    ASSERT_EQ(pedidos::LeInventario(arquivo).linhas.size(), 1000);
    text::ReadFault falha(arquivo, 500 * (mil[0].size() + 2));
    const pedidos::LeituraInventario metade = pedidos::LeInventario(arquivo);
    EXPECT_FALSE(metade.lido);
    EXPECT_FALSE(metade.erroLeitura.isEmpty());
    EXPECT_TRUE(metade.linhas.isEmpty());
}

// The invoice with one product item that took 2 units of 7891 from the stock, and a service
// item; the billing window of layout 2 opened from F8.
struct InventarioInstall : JanelaPedidoInstall {
    QString arquivo = root() + "inventario.txt";

    void notaComItens(frmsaida& w) const
    {
        iniciaNota(w);
        banco()->Execute("update produtos set qtde = 98 where cdbarra = '7891'");
        linha("nf_corpo", {{"nfnr", "1"}, {"serie", "1"}, {"tipoprod", "P"}, {"NrItemNF", 1}, {"cdbarra", "7891"},
                           {"qtde", 2}, {"qtum", 1}, {"un", "UN"}, {"movest", "1"}, {"tipop", "0"}, {"vrt", 5}});
        linha("nf_corpo", {{"nfnr", "1"}, {"serie", "1"}, {"tipoprod", "S"}, {"NrItemNF", 1}, {"cdbarra", "SRV"},
                           {"vrt", 30}});
    }
    // Runs the import from the billing window; true when the window closed.
    bool importa(DialogScript& dialogs, frmsaida& w, const std::function<void(DialogScript&)>& roteiro) const
    {
        bool fechou = false;
        dialogs.onModal<frmfaturapedido3>([&](frmfaturapedido3& p) {
            roteiro(dialogs);
            p.Command6->click();
            fechou = p.isUnloaded();
            return 0;
        });
        w.Command15->click();
        return fechou;
    }
    QString itensProduto() const
    {
        return banco()
            ->Scalar("select group_concat(cdbarra || ':' || cast(NrItemNF as integer), ',') from (select * from nf_corpo where "
                     "tipoprod = 'P' order by NrItemNF)")
            .toString();
    }
};

TEST(PedidoInventario, ArquivoSubstituiOsItensDaNota)
{
    InventarioInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.notaComItens(w);
    ASSERT_TRUE(text::WriteAllLines(inst.arquivo, {"RELACAO DO INVENTARIO", InventarioLinha("7891", "12,50", "3,00"),
                                                   "", InventarioLinha("7893", "10,00", "2")}));
    EXPECT_TRUE(inst.importa(dialogs, w, [&](DialogScript& d) {
        d.queueFile(inst.arquivo).queueInput("5102");
        d.expectMsg("Concluído!");
    }));

    auto d = inst.banco();
    EXPECT_EQ(inst.itensProduto(), "7891:1,7893:2");
    EXPECT_EQ(d->Scalar("select count(*) from nf_corpo where tipoprod = 'S'").toInt(), 1);
    // The old item's 2 units came back; the imported ones move nothing and say so.
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 10);
    EXPECT_EQ(d->Scalar("select group_concat(movest || tipop || cf || '|' || vda, ',') from nf_corpo where "
                        "tipoprod = 'P'")
                  .toString(),
              "001 - SIM|0 - NAO,001 - SIM|0 - NAO");
    EXPECT_DOUBLE_EQ(inst.item("qtde", "7891"), 3);
    EXPECT_DOUBLE_EQ(inst.item("vru", "7891"), 12.5);
    EXPECT_DOUBLE_EQ(inst.item("vrt", "7891"), 37.5);
    EXPECT_DOUBLE_EQ(inst.item("pis", "7891"), 0.62);      // 37,50 x 1,65 %
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7891"), 6.75);   // 18 %
    EXPECT_DOUBLE_EQ(inst.item("vrimp", "7891"), 5.04);    // 13,45 % of the NCM
    EXPECT_DOUBLE_EQ(inst.item("pIbtFed", "7891"), 8.45);
    EXPECT_EQ(inst.itemTexto("cfop", "7891"), "5102");
    EXPECT_EQ(inst.itemTexto("dspro", "7891"), "PARAFUSO CAO");
    // 7893: CST 20 with 50 % taken off the base, ICMS 12, imported goods.
    EXPECT_DOUBLE_EQ(inst.item("bcicms", "7893"), 10);
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7893"), 1.2);
    EXPECT_DOUBLE_EQ(inst.item("vfcp", "7893"), 0);
    EXPECT_EQ(inst.itemTexto("origem", "7893"), "1");
    // The entry fields are left empty, the invoice's totals follow its new items.
    EXPECT_TRUE(w.txtCdPro->text().isEmpty());
    EXPECT_TRUE(w.txtQtde->text().isEmpty());
    EXPECT_EQ(w.txtVrNF->text(), vb::Format(57.5 + 30, "Currency"));
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from Nf_Pedido").toInt(), 0);

    // Imported again under an incoming CFOP: the items that moved no stock give none back.
    ASSERT_TRUE(text::WriteAllLines(inst.arquivo, {InventarioLinha("7892", "5", "4")}));
    EXPECT_TRUE(inst.importa(dialogs, w, [&](DialogScript& d) {
        d.queueFile(inst.arquivo).queueInput("1202");
        d.expectMsg("Concluído!");
    }));
    EXPECT_EQ(inst.itensProduto(), "7892:1");
    EXPECT_EQ(inst.itemTexto("tipop || movest", "7892"), "10");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 10);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 50);
}

// Every stop leaves the invoice as it was and the billing window open.
TEST(PedidoInventario, ErrosNaoAlteramANota)
{
    InventarioInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.notaComItens(w);
    ASSERT_TRUE(text::WriteAllLines(inst.arquivo, {InventarioLinha("7891", "1", "1"), InventarioLinha("4444", "1", "1"),
                                                   InventarioLinha("7893", "1", "1")}));
    struct Caso {
        const char* nome;
        std::function<void(DialogScript&)> roteiro;
    };
    const QString vazio = inst.root() + "vazio.txt";
    ASSERT_TRUE(text::WriteAllLines(vazio, {"SEM ITENS", ""}));
    const QString grande = inst.root() + "grande.txt";
    ASSERT_TRUE(text::WriteAllLines(grande, {InventarioLinha("7891", "1", "1"), InventarioLinha("7893", "1e300", "1")}));
    std::optional<text::ReadFault> falha;
    for (const Caso& c : std::vector<Caso>{
             {"cfop fora do cadastro",
              [&](DialogScript& d) { d.queueFile(inst.arquivo).queueInput("5999").expectMsg("ERRO NO CFOP!"); }},
             {"cfop cancelado",
              [&](DialogScript& d) { d.queueFile(inst.arquivo).queueInputCancel().expectMsg("ERRO NO CFOP!"); }},
             {"produto ausente na segunda linha",
              [&](DialogScript& d) { d.queueFile(inst.arquivo).queueInput("5102").expectMsg("ERRO!\rProduto não encontrado: 4444 (linha 2)"); }},
             {"nenhuma linha com quantidade",
              [&](DialogScript& d) { d.queueFile(vazio).queueInput("5102").expectMsg("nenhuma linha de inventário"); }},
             {"arquivo sumiu", [&](DialogScript& d) {
                  d.queueFile(inst.root() + "sumiu.txt").queueInput("5102").expectMsg("Não foi possível abrir");
              }},
             {"valor grande demais", [&](DialogScript& d) {
                  d.queueFile(grande).queueInput("5102").expectMsg("Erro! Valor grande demais na linha 2 do arquivo do inventário!");
              }},
             {"leitura interrompida", [&](DialogScript& d) {
                  d.queueFile(inst.arquivo).queueInput("5102").expectMsg(
                      "Não foi possível ler o arquivo do inventário até o fim (Erro de entrada/saída)!\r" + inst.arquivo);
                  falha.emplace(inst.arquivo, 80);
              }},
             {"nenhum arquivo escolhido", [&](DialogScript& d) { d.queueFile(""); }},
         }) {
        SCOPED_TRACE(c.nome);
        EXPECT_FALSE(inst.importa(dialogs, w, c.roteiro));
        dialogs.verify();
        EXPECT_EQ(inst.itensProduto(), "7891:1");
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    }
}

// An item line (one with a unit value) whose quantity is cut short or misspelt stops the import
// naming its line, the invoice untouched: the file's last line ending in the middle of its
// quantity (no line end after it), a letter O typed for a zero, a blank quantity, a line that ends
// before its quantity. A last line without its line end is cut wherever it stops, inside the code
// too, where it has neither value nor quantity. A whole file is read, its last quantity whole, and
// a blank or title line after the items changes nothing.
TEST(PedidoInventario, QuantidadeCortadaOuIlegivelRecusaOArquivo)
{
    const QString completa = InventarioLinha("7893", "10,00", "1250").left(71);
    const QString ilegivel = QStringLiteral("Erro! Quantidade ilegível ou incompleta na linha 3 do arquivo do inventário "
                                            "(colunas 62 a 71)!\rNenhum item da nota foi alterado.");
    const QString cortada = QStringLiteral("Erro! A linha 3 do arquivo do inventário está cortada (o arquivo termina no "
                                           "meio dela, sem o fim de linha)!\rNenhum item da nota foi alterado.");
    const struct {
        const char* nome;
        QByteArray fim;  // what the file holds after its item line, as written
        QString recusa;  // empty: imported
    } casos[] = {
        {"cortada no meio da quantidade", completa.left(69).toLatin1(), ilegivel},
        {"letra O no lugar do zero", InventarioLinha("7893", "10,00", "1O").toLatin1(), ilegivel},
        {"quantidade em branco", InventarioLinha("7893", "10,00", "").toLatin1(), ilegivel},
        {"termina antes da quantidade", completa.left(61).toLatin1(), ilegivel},
        {"um caractere antes do fim", completa.left(70).toLatin1(), ilegivel},
        {"cortada na coluna 1 do código", completa.left(1).toLatin1(), cortada},
        {"cortada na coluna 30", completa.left(30).toLatin1(), cortada},
        {"cortada na coluna 50, antes do valor", completa.left(50).toLatin1(), cortada},
        // The quantity reaches column 71: whole, though the editor left the last line end out.
        {"até a coluna 71 sem fim de linha", completa.toLatin1(), {}},
        {"arquivo inteiro", completa.toLatin1() + "\r\n", {}},
        {"linha em branco no fim, sem fim de linha", completa.toLatin1() + "\r\n   ", {}},
        {"título no fim", completa.toLatin1() + "\r\nFIM DO INVENTARIO\r\n", {}},
        // The old end-of-file mark (Ctrl+Z) after the last line end, as older programs write it,
        // is no line; after a line cut short the line is still cut.
        {"Ctrl+Z depois do último fim de linha", completa.toLatin1() + "\r\n\x1A", {}},
        {"Ctrl+Z depois de uma linha cortada na coluna 30", completa.left(30).toLatin1() + "\x1A", cortada},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        InventarioInstall inst;
        DialogScript dialogs;
        frmsaida w;
        inst.notaComItens(w);
        QFile f(inst.arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("INVENTARIO\r\n" + InventarioLinha("7891", "12,50", "3,00").toLatin1() + "\r\n" + c.fim);
        f.close();
        const bool fechou = inst.importa(dialogs, w, [&](DialogScript& d) {
            d.queueFile(inst.arquivo).queueInput("5102").expectMsg(c.recusa.isEmpty() ? QStringLiteral("Concluído!")
                                                                                        : c.recusa);
        });
        dialogs.verify();
        EXPECT_EQ(fechou, c.recusa.isEmpty());
        if (!c.recusa.isEmpty()) {
            EXPECT_EQ(inst.itensProduto(), "7891:1");
            EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
        } else {
            EXPECT_EQ(inst.itensProduto(), "7891:1,7893:2");
            EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select qtde from nf_corpo where cdbarra = '7893'").toDouble(), 1250);
        }
    }
}

// The inventory billed to a consumer of Mato Grosso (6102): the washer (7318.22.00), whose register
// keys the São Paulo company's 2 % fund, is goods no line of Mato Grosso's act read takes, one of
// its lines standing for items not read (art. 14, § 9º, on IV, a, 8 to 11, and V, a). The register
// speaks for São Paulo's fund only: the item keeps no rate for the sale, and the import's end tells
// the clerk the state and act.
TEST(PedidoInventario, FundoDeOutroEstadoSemOCadastro)
{
    InventarioInstall inst;
    inst.banco()->Execute("update clientes set uf = 'MT', cdUF = '51', CDcid = '03403', cidade = 'CUIABA', "
                          "cep = '78005-000', RG = '', cpf = '529.982.247-25' where cdcli = 7");
    inst.cfop("6102", "0 - Saída", "1 - Sim", "1 - Sim", "100", "1 - Sim");
    DialogScript dialogs;
    frmsaida w;
    inst.notaComItens(w);
    // The destination's share (and its fund) goes only on an invoice of goods alone: the fixture's
    // service line would take it away, and with it the notice.
    inst.banco()->Execute("delete from nf_corpo where nfnr = '1' and serie = '1' and tipoprod = 'S'");
    ASSERT_TRUE(text::WriteAllLines(inst.arquivo, {InventarioLinha("7893", "10,00", "2")}));
    EXPECT_TRUE(inst.importa(dialogs, w, [&](DialogScript& d) {
        d.queueFile(inst.arquivo).queueInput("6102");
        d.expectMsg("Concluído!");
    }));
    const QString fim = dialogs.messages().back().prompt;
    EXPECT_TRUE(fim.contains("de MT não foi lido por inteiro")) << fim.toStdString();
    EXPECT_TRUE(fim.contains("Lei 7.098/1998")) << fim.toStdString();
    EXPECT_TRUE(inst.banco()->Scalar("select pfcpvenda from nf_corpo where cdbarra = '7893'").isNull());
    EXPECT_DOUBLE_EQ(inst.item("pfcpst", "7893"), 0);
}
