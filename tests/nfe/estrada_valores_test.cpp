// What the invoice window keeps of a sale is what the owner of its values computes, and what the
// authorised request carries: an import's IPI on the customs value plus the import tax (RIPI,
// Decreto 7.212/2010 art. 190 I a), the insurance typed on the totals tab in the ICMS and IPI
// bases (LC 87/96 art. 13 § 1º II a; RIPI art. 190 § 1º), and a Simples Nacional company's ST
// under every CSOSN that carries it (LC 123/2006 art. 13 § 1º XIII a). Every amount is worked
// out here by hand; each request is checked against the schema, and was authorised past the
// program's own rules.
#include "estrada_janela.h"

#include "invoice/frmSaidaImportacao.h"
#include "invoice/importacao_fixture.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "support/escolhas_efd.h"
#include "support/xsd_check.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace emissao {

namespace {

// The request's value at each path, against the one worked by hand.
void ConfereCampos(const QString& pedido, const std::vector<std::pair<const char*, const char*>>& campos)
{
    ASSERT_FALSE(pedido.isEmpty());
    xml::Document doc;
    ASSERT_TRUE(doc.LoadFile(pedido)) << pedido.toStdString();
    for (const auto& [caminho, valor] : campos)
        EXPECT_EQ(doc.SelectSingleNode(caminho).text(), valor) << caminho;
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
}

// The header of a new invoice to the customer given saved (F3), the regime given.
void Cabecalho(frmsaida& w, const QString& cliente, const QString& regime = QStringLiteral("3"))
{
    w.Load();
    Var.LayoutNota = "00";
    IniciaNotaNova(w);
    w.txtufemite->setText("SP");
    w.txtform->setText(regime);
    w.txtCdCli->setText(cliente);
    w.txtNatOp->setText("VENDA");
    w.Command2->click();
}

// An item keyed in the products tab, "SALVAR".
void DigitaItem(frmsaida& w, const QString& codigo, const QString& cfop, const QString& qtde,
                const QString& unitario)
{
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText(codigo);
    w.txtcfop->setText(cfop);
    w.txtQtde->setText(qtde);
    w.txtvru->setText(unitario);
    w.txtvru_LostFocus();
    w.Command1->click();
}

double Coluna(EstradaJanela& base, const QString& coluna, const QString& codigo)
{
    return base.inst.banco()->Scalar(QString("select %1 from nf_corpo where cdbarra = ?").arg(coluna), {codigo}).toDouble();
}

}  // namespace

// Customer abroad, F3 ("IMPORTAÇÃO?" Yes), 10 x 100,00 of product 1103 (IPI 10 %) under 3102,
// its declaration: customs value 1.000,00, import tax 160,00, customs expenses 10,00, AFRMM
// 25,00. The IPI base is 1.160,00 and the IPI 116,00 in the row, the request and the
// contributions file's C170, which the program's own check passes; the ICMS is
// (1.160 + 116 + 35) / 0,82 = 1.598,78 at 18 %, 287,78.
TEST(EstradaValores, ImportacaoDeclaraABaseDoIpi)
{
    EstradaJanela base{0};
    auto& inst = base.inst;
    inst.linha("clientes", {{"cdcli", 31}, {"tipo", "C"}, {"nmcli", "SHENZHEN TOOLS CO"}, {"cpf", "EXTERIOR"},
                            {"RG", ""}, {"rua", "NANSHAN ROAD"}, {"nr", "88"}, {"bairro", "NANSHAN"}, {"cep", ""},
                            {"cidade", "EXTERIOR"}, {"uf", "EX"}, {"CDcid", "99999"}, {"cdUF", "99"},
                            {"CDpais", "1600"}});
    inst.produto({{"cdbarra", "1103"}, {"dspro", "FURADEIRA DE IMPACTO"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "84672100"}, {"st", "00"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 0},
                  {"ipi", 10}, {"pfcp", 0}, {"cstpis", 50}, {"pis", 0}, {"cstcf", 50}, {"cofins", 0},
                  {"peribt", 0}, {"venda", 100}, {"qtde", 100}, {"origem", "1"}});
    inst.cfop("3102", "1 - Entrada", "1 - Sim", "0 - Não", "101", "1 - Sim");
    janelas::Registra("frmSaidaImportacao", [] {
        frmSaidaImportacao d;
        d.Load();
        PreencheDeclaracao(d);
        d.txtVrAfrmm->setText("25,00");
        d.txtBCImp->setText("1.000,00");
        d.txtVrImp->setText("160,00");
        d.txtVRAD->setText("10,00");
        d.Command1_Click();
    });
    DialogScript dialogs;
    frmsaida w;
    dialogs.expectMsg("IMPORTAÇÃO", dlg::vbYes);
    Cabecalho(w, "31");
    DigitaItem(w, "1103", "3102", "10", "100,00");
    janelas::Registra("frmSaidaImportacao", nullptr);
    ASSERT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(Coluna(base, "bcipi", "1103"), 1160);
    EXPECT_DOUBLE_EQ(Coluna(base, "vripi", "1103"), 116);
    // No freight; the whole invoice, the taxes paid at customs with it, paid in cash.
    w.SSTab1->setCurrentIndex(3);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
    w.Command5->click();
    w.SSTab1->setCurrentIndex(5);
    w.cboMeioPagto->setCurrentIndex(0);
    w.txtVrMP->setText(w.txtVrNF->text());
    w.Command7->click();
    QTemporaryDir pasta;
    const QString pedido = base.autoriza(w, dialogs, pasta.path(), {"CHINA"});
    ConfereCampos(pedido, {{"//IPITrib/vBC", "1160.00"},
                           {"//IPITrib/pIPI", "10.00"},
                           {"//IPITrib/vIPI", "116.00"},
                           {"//ICMS00/vBC", "1598.78"},
                           {"//ICMS00/vICMS", "287.78"},
                           {"//II/vII", "160.00"},
                           {"//ICMSTot/vIPI", "116.00"}});

    // The month's contributions file declares the base the request declared, and passes.
    inst.banco()->Execute("update empresa set nmcont = ?, cpfcont = ?, crc = ?, cepcont = ?, ruacont = ?, nrcont = ?, "
                          "bairrocont = ?, fonecont = ?, email = ?, cdcidcont = ?",
                          {"JOSE CONTADOR", "123.456.789-09", "1SP123456", "01310-100", "AV PAULISTA", "1000",
                           "BELA VISTA", "1133334444", "contador@exemplo.com.br", "3550308"});
    inst.linha("cadunidade", {{"un", "UN"}, {"dsun", "UNIDADE"}});
    const efd::Parametros p = EscolhasEfdDoMes(QDate(2026, 6, 1), "1 - Não Cumulativa");
    const QString arquivo = pasta.path() + "/efd.txt";
    const efd::Resultado r = efd::Gera(*inst.banco(), p, arquivo);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    const QStringList linhas = text::ReadAllLines(arquivo).value_or(QStringList{});
    const auto c170 = std::find_if(linhas.begin(), linhas.end(), [](const QString& l) { return l.startsWith("|C170|"); });
    ASSERT_NE(c170, linhas.end());
    EXPECT_EQ(c170->section('|', 22, 24), "1160,00|10,00|116,00") << c170->toStdString();
}

// Two items of uneven values, 1 x 700,00 and 3 x 111,11, then "Seguro" 30,00 on the totals tab
// and Tab: the box keeps R$ 30,00, spread as 20,32 and 9,68, each in the item's ICMS base
// (720,32 and 343,01 at 18 %: 129,66 and 61,74) and IPI base (10 %: 72,03 and 34,30).
TEST(EstradaValores, SeguroDigitadoNosTotaisEntraNasBases)
{
    EstradaJanela base{0};
    auto& inst = base.inst;
    inst.produto({{"cdbarra", "1201"}, {"dspro", "BOMBA DAGUA"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "84137080"}, {"st", "00"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 0},
                  {"ipi", 10}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 700}, {"qtde", 100}, {"origem", "0"}});
    inst.produto({{"cdbarra", "1202"}, {"dspro", "REGISTRO DE GAVETA"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "84818093"}, {"st", "00"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 0},
                  {"ipi", 10}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 111.11}, {"qtde", 100}, {"origem", "0"}});
    inst.cfop("5101", "0 - Saída", "0 - Não", "1 - Sim", "101", "1 - Sim");
    DialogScript dialogs;
    frmsaida w;
    Cabecalho(w, "7");
    DigitaItem(w, "1201", "5101", "1", "700,00");
    DigitaItem(w, "1202", "5101", "3", "111,11");
    ASSERT_EQ(inst.itens(), 2);
    w.SSTab1->setCurrentIndex(3);
    w.txtvrseg->setFocus();
    w.txtvrseg->setText("30,00");
    w.txtvrseg_LostFocus();
    dialogs.verify();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(w.txtvrseg->text(), "R$ 30,00");
    const struct {
        const char* codigo;
        double vrseg, bcicms, vricms, bcipi, vripi;
    } itens[] = {{"1201", 20.32, 720.32, 129.66, 720.32, 72.03}, {"1202", 9.68, 343.01, 61.74, 343.01, 34.3}};
    for (const auto& i : itens) {
        SCOPED_TRACE(i.codigo);
        EXPECT_DOUBLE_EQ(Coluna(base, "VRSEG", i.codigo), i.vrseg);
        EXPECT_DOUBLE_EQ(Coluna(base, "bcicms", i.codigo), i.bcicms);
        EXPECT_DOUBLE_EQ(Coluna(base, "vricms", i.codigo), i.vricms);
        EXPECT_DOUBLE_EQ(Coluna(base, "bcipi", i.codigo), i.bcipi);
        EXPECT_DOUBLE_EQ(Coluna(base, "vripi", i.codigo), i.vripi);
    }
    SemFreteEPagamento(w);
    EXPECT_EQ(w.txtvrseg->text(), "R$ 30,00");
    QTemporaryDir pasta;
    const QString pedido = base.autoriza(w, dialogs, pasta.path());
    // vNF: 1.033,33 + 30,00 of insurance + 106,33 of IPI.
    ConfereCampos(pedido, {{"//det[@nItem='1']/prod/vSeg", "20.32"},
                           {"//det[@nItem='2']/prod/vSeg", "9.68"},
                           {"//det[@nItem='1']/imposto/ICMS/ICMS00/vBC", "720.32"},
                           {"//det[@nItem='2']/imposto/ICMS/ICMS00/vBC", "343.01"},
                           {"//det[@nItem='1']/imposto/IPI/IPITrib/vBC", "720.32"},
                           {"//det[@nItem='2']/imposto/IPI/IPITrib/vIPI", "34.30"},
                           {"//ICMSTot/vSeg", "30.00"},
                           {"//ICMSTot/vBC", "1063.33"},
                           {"//ICMSTot/vICMS", "191.40"},
                           {"//ICMSTot/vIPI", "106.33"},
                           {"//ICMSTot/vNF", "1169.66"}});
}

// A Simples Nacional company sells 1 x 1.000,00 (ICMS 18 %, margin 40 %) under 5403 with each
// CSOSN that carries ST: 1.400 x 18 % - 1.000 x 18 % = 72,00; 900 also carries its own ICMS,
// 180,00.
TEST(EstradaValores, StDoSimplesEmCadaCsosnQueALeva)
{
    const struct {
        const char* csosn;
        const char* grupo;
        const char* vICMS;  // the own ICMS in ICMSTot
        const char* vNF;
    } casos[] = {
        {"201", "ICMSSN201", "0.00", "1072.00"},
        {"202", "ICMSSN202", "0.00", "1072.00"},
        {"203", "ICMSSN202", "0.00", "1072.00"},
        {"900", "ICMSSN900", "180.00", "1072.00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.csosn);
        EstradaJanela base{0};
        auto& inst = base.inst;
        inst.banco()->Execute("update empresa set Crt = '1'");
        inst.produto({{"cdbarra", "1301"}, {"dspro", "LAMPADA LED"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                      {"ncm", "85395200"}, {"st", "00"}, {"cfop", c.csosn}, {"Icms", 18}, {"rbcicms", 0},
                      {"iva", 40}, {"ipi", 0}, {"pfcp", 0}, {"cstpis", 99}, {"pis", 0}, {"cstcf", 99},
                      {"cofins", 0}, {"peribt", 0}, {"venda", 1000}, {"qtde", 100}, {"origem", "0"},
                      {"cest", "0911200"}});
        inst.cfop("5403", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
        DialogScript dialogs;
        frmsaida w;
        Cabecalho(w, "7", "1");
        w.SSTab1->setCurrentIndex(1);
        w.txtCdPro->setText("1301");
        // The rate the clerk sees in the item box is the one the ST is computed with.
        EXPECT_EQ(w.txtST->text(), c.csosn);
        EXPECT_EQ(w.txticms->text(), "18");
        if (QString(c.csosn) == "201" || QString(c.csosn) == "900")
            dialogs.queueInput("0");  // no Simples credit
        DigitaItem(w, "1301", "5403", "1", "1.000,00");
        ASSERT_EQ(inst.itens(), 1);
        EXPECT_DOUBLE_EQ(Coluna(base, "vricmsst", "1301"), 72);
        SemFreteEPagamento(w);
        QTemporaryDir pasta;
        const QString pedido = base.autoriza(w, dialogs, pasta.path());
        const QByteArray grupo = QByteArray("//ICMS/") + c.grupo + "/";
        ConfereCampos(pedido, {{(grupo + "CSOSN").constData(), c.csosn},
                               {(grupo + "vBCST").constData(), "1400.00"},
                               {(grupo + "pICMSST").constData(), "18.00"},
                               {(grupo + "vICMSST").constData(), "72.00"},
                               {"//ICMSTot/vST", "72.00"},
                               {"//ICMSTot/vICMS", c.vICMS},
                               {"//ICMSTot/vNF", c.vNF}});
    }
}

}  // namespace emissao
