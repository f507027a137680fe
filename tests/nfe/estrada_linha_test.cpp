// The invoice row is the document its items make, on every road that writes items: the totals,
// the nature of the operation and the volumes' weights follow each item saved, deleted or keyed
// again, so that the request, the history listing, the correction letter window and the manifest
// read what was authorised. A weight the clerk typed stays.
#include "estrada_janela.h"

#include "invoice/item_nota.h"
#include "nfe/frmcartacorr.h"
#include "nfe/geraxml.h"
#include "nfe/monitor_pastas.h"
#include "platform/xml.h"
#include "reports/historico_nfs.h"
#include "shell/frmpergunta.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

namespace emissao {

namespace {

// A drill at 120,00 (3,0 kg gross, 2,5 kg net a unit) and a wall plug under ST charged before
// (CST 60) at 12,00 (70 g and 50 g), registered without its CEST; the ST sale's CFOP.
void CadastraProdutos(ItensInstall& inst)
{
    const QVariantMap comum = {{"un", "UN"}, {"cdgtin", "SEM GTIN"}, {"ncm", "73181500"}, {"cfop", "102"},
                               {"Icms", 18}, {"rbcicms", 0}, {"iva", 0}, {"ipi", 0}, {"pfcp", 0},
                               {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6}, {"peribt", 0},
                               {"qtde", 100}, {"origem", "0"}, {"genero", "73"}};
    QVariantMap furadeira = comum, bucha = comum;
    furadeira.insert({{"cdbarra", "3001"}, {"dspro", "FURADEIRA DE IMPACTO 650W"}, {"st", "00"}, {"venda", 120},
                      {"pesob", 3.0}, {"pesol", 2.5}});
    bucha.insert({{"cdbarra", "3003"}, {"dspro", "BUCHA NYLON 8MM"}, {"st", "60"}, {"venda", 12}, {"pesob", 0.07},
                  {"pesol", 0.05}});
    inst.produto(furadeira);
    inst.produto(bucha);
    inst.cfop("5405", "0 - Saída", "0 - Não", "1 - Sim", "000", "1 - Sim");
}

// An item as the clerk keys it on the products tab, "SALVAR".
void Item(frmsaida& w, const QString& codigo, const QString& cfop, const QString& qtde, const QString& unitario)
{
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText(codigo);
    w.txtcfop->setText(cfop);
    w.txtQtde->setText(qtde);
    w.txtvru->setText(unitario);
    w.txtvrt->setText(QString());
    w.txtvru_LostFocus();
    w.Command1->click();
}

// The request the monitor took, read.
QString Valor(const QString& pedido, const QString& caminho)
{
    xml::Document doc;
    EXPECT_TRUE(doc.LoadFile(pedido)) << pedido.toStdString();
    return doc.SelectSingleNode(caminho).text();
}

}  // namespace

// The clerk keys NF 1 with 2 x 3001 and 10 x 3003; "SALVAR NOTA FISCAL" is refused for the wall
// plug's missing CEST; the clerk deletes item 2, keys it again with 12 units and its CEST, has the
// payment redone as asked, and the NF-e is authorised with 384,00. The row, the request, the
// history listing, the correction letter window and the manifest then all carry 384,00 and the
// items' weights (6,840 kg gross, 5,600 kg net).
TEST(EstradaLinha, ItemExcluidoEDigitadoDeNovoLevaALinhaDaNota)
{
    EstradaJanela base(0);
    CadastraProdutos(base.inst);
    DialogScript dialogs;
    frmsaida w;
    EstradaJanela::cabecalho(w);
    const QString chave = w.txtchave->text();
    Item(w, "3001", "5102", "2", "120,00");
    // The wall plug (CST 60) goes to a contributor, and no purchase of it declared its ST.
    const QString semCompra = "3003 - BUCHA NYLON 8MM vai com CST 60";
    dialogs.expectMsg(semCompra);
    Item(w, "3003", "5405", "10", "12,00");
    ASSERT_EQ(base.inst.itens(), 2);
    EXPECT_EQ(base.nota("vrnf || '/' || pb || '/' || pl"), "360.0/6.700/5.500");
    SemFreteEPagamento(w);

    // The writer refuses the ST item without its CEST; nothing is handed over.
    dialogs.queueInput("1");
    dialogs.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    dialogs.expectMsg("Erro! O item 2");
    w.Command6->click();
    dialogs.verify();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains("mas o produto não tem CEST")) << dialogs.messages().back().prompt.toStdString();
    EXPECT_FALSE(QFile::exists(Var.PastaEnvio + chave + "-nfe.xml"));

    // Item 2 deleted, and keyed again with 12 units and the CEST.
    dialogs.onModal<frmPergunta>([](frmPergunta& p) {
        p.cmdSim->click();
        return 0;
    });
    w.SSTab1->setCurrentIndex(1);
    w.DBGrid1->setCurrentCell(1, 0);
    w.DBGrid1_DblClick();
    ASSERT_EQ(base.inst.itens(), 1);
    EXPECT_EQ(base.nota("vrnf || '/' || pb || '/' || pl"), "240.0/6.000/5.000");
    EXPECT_EQ(w.txtpb->text(), "6");
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText("3003");
    w.txtcest->setText("1000100");
    w.txtcfop->setText("5405");
    w.txtQtde->setText("12");
    w.txtvru->setText("12,00");
    w.txtvrt->setText(QString());
    w.txtvru_LostFocus();
    dialogs.expectMsg(semCompra);
    w.Command1->click();
    ASSERT_EQ(base.inst.itens(), 2);
    EXPECT_EQ(base.nota("vrnf || '/' || vrtlprod || '/' || pb || '/' || pl || '/' || natop"),
              "384.0/384.0/6.840/5.600/NATUREZA 5102/NATUREZA 5405");
    EXPECT_EQ(w.txtNatOp->text(), "NATUREZA 5102/NATUREZA 5405");

    // The payment keyed for 360,00 is redone for 384,00 as the save asks; then the NF-e goes.
    w.SSTab1->setCurrentIndex(5);
    dialogs.expectMsg("Os meios de pagamento somam R$ 360,00, mas o valor a faturar da nota é R$ 384,00!", dlg::vbYes)
        .expectMsg("Meio de pagamento refeito com o valor da nota.");
    w.Command6->click();
    dialogs.verify();
    QTemporaryDir guarda;
    const QString pedido = SalvaEEmite(w, dialogs, chave, guarda.path(), [&](frmnfe&) { return base.impressoes > 0; });
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_EQ(base.nota("ok || st"), "S100");

    EXPECT_EQ(Valor(pedido, "//total/ICMSTot/vNF"), "384.00");
    EXPECT_EQ(Valor(pedido, "//transp/vol/pesoL"), "5.600");
    EXPECT_EQ(Valor(pedido, "//transp/vol/pesoB"), "6.840");
    EXPECT_EQ(Valor(pedido, "//ide/natOp"), "NATUREZA 5102/NATUREZA 5405");
    EXPECT_EQ(base.nota("vrnf || '/' || pb || '/' || pl"), "384.0/6.840/5.600");

    // The sales history of the month.
    auto banco = base.inst.banco();
    const QStringList historico = histnfs::ListaPeriodo(*banco, u'1', {QDate(2026, 6, 1), QDate(2026, 6, 30)}, "");
    ASSERT_GE(historico.size(), 3);
    const QStringList linha = historico[2].split('|');
    ASSERT_EQ(linha.size(), 10) << historico[2].toStdString();
    EXPECT_EQ(linha[0].trimmed(), "1");
    EXPECT_EQ(linha[8].trimmed(), "R$ 384,00");
    EXPECT_EQ(linha[9].trimmed(), "R$ 384,00");
    EXPECT_EQ(historico.last(), "Valor Total Faturado....:R$ 384,00");

    // The correction letter window's "Valor da NF".
    {
        frmcartacorr carta;
        carta.Load();
        carta.txtSerie->setText("1");
        carta.txtNF->setText("1");
        carta.txtNF_LostFocus();
        ASSERT_EQ(carta.DBGrid1->rowCount(), 1);
        EXPECT_EQ(carta.DBGrid1->texto(0, "vrnf"), "R$ 384,00");
    }
    EXPECT_TRUE(fs::FileExists(nfe::ArquivoAutorizado("062026", chave)));
}

// The other roads that write items into an invoice keyed in the window (one item of 2 x 7891 at
// 2,50, 1,5 kg gross and 1,25 kg net a unit): the order billing's writer (F8) adds 4 units, the
// deletion every import runs takes the first item out, and the command-line writer writes the
// request. After each the row holds what the items make; the gross weight the clerk typed stays,
// the net weight, left as the items' sum, follows them.
TEST(EstradaLinha, CadaEstradaDeItensEscreveALinhaDaNota)
{
    EstradaJanela base(0);
    frmsaida w;
    EstradaJanela::cabecalho(w);
    const QString chave = w.txtchave->text();
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w);
    w.Command1->click();
    EXPECT_EQ(base.nota("vrnf || '/' || pb || '/' || pl"), "5.0/3.000/2.500");
    // The clerk types the gross weight with the packing and saves the carrier tab.
    w.SSTab1->setCurrentIndex(3);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
    w.txtpb->setText("9,500");
    w.Command5->click();
    EXPECT_EQ(base.nota("pb || '/' || pl"), "9.500/2.500");

    pedidos::LinhaFatura l = EstradaJanela::linhaFatura(4);
    l.pesob = 1.5;
    l.pesol = 1.25;
    pedidos::Faturamento f;
    f.nota = EstradaJanela::aberta(w);
    ASSERT_EQ(pedidos::FaturaLinhas({l}, f).situacao, pedidos::SituacaoGravacao::Gravado);
    EXPECT_EQ(base.nota("vrnf || '/' || vrtlprod || '/' || pb || '/' || pl"), "15.0/15.0/9.500/7.500");

    ASSERT_TRUE(saida::ExcluiItemProduto(f.nota.serie, f.nota.nfnr, 1).excluido);
    EXPECT_EQ(base.nota("vrnf || '/' || vrtlprod || '/' || pb || '/' || pl"), "10.0/10.0/9.500/5.000");

    // The window shows the items the writers left: the typed gross weight stays, the net one
    // follows; the carrier tab saved again, the payment keyed for the total.
    w.Data7.Refresh();
    w.CalculaTotais();
    EXPECT_EQ(w.txtpb->text(), "9,500");
    EXPECT_EQ(w.txtpl->text(), "5");
    w.SSTab1->setCurrentIndex(3);
    w.Command5->click();
    EXPECT_EQ(base.nota("vrnf || '/' || pb || '/' || pl"), "10.0/9.500/5.000");
    w.SSTab1->setCurrentIndex(5);
    w.cboMeioPagto->setCurrentIndex(0);
    w.Command7->click();

    // The command-line writer writes the request from what the invoice stored.
    base.monitor->Para();
    QByteArray entrada("1\n"), saidaTexto;
    QTextStream in(&entrada, QIODevice::ReadOnly), out(&saidaTexto, QIODevice::WriteOnly);
    ASSERT_EQ(nfe::GeraXmlLinhaComando({base.inst.dados(), "1", "1", "1", base.inst.programa()}, in, out), 0)
        << saidaTexto.toStdString();
    // The writer names the request it handed over on its last line.
    const QString pedido = QString::fromUtf8(saidaTexto).trimmed().split('\n').last().trimmed();
    EXPECT_TRUE(pedido.endsWith(chave + "-NFE.xml")) << pedido.toStdString();
    EXPECT_EQ(Valor(pedido, "//total/ICMSTot/vNF"), "10.00");
    EXPECT_EQ(Valor(pedido, "//transp/vol/pesoB"), "9.500");
    EXPECT_EQ(Valor(pedido, "//transp/vol/pesoL"), "5.000");
}

}  // namespace emissao
