// The fund on a good and the fund on its substitution follow one rule on every road: keyed in the
// invoice window and authorised ("SALVAR NOTA FISCAL"), and billed from an order. A Salvador
// company's whisky to a contributor of Bahia (Lei BA 7.014/1996 arts. 16 II b and 16-A: 25 % plus
// the 2 % fund) bears the fund on its own ICMS and on the ST alike.
#include "estrada_janela.h"

#include "platform/xml.h"
#include "support/xsd_check.h"

#include "invoice/aliquotas_estados.h"
#include "nfe/geraxml.h"
#include "orders/importacao_chamador.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

namespace emissao {

namespace {

// The company's state: Salvador (its 8-digit registration, Bahia's older form) or São Paulo.
void EmpresaDoFundoSt(ItensInstall& inst, const QString& uf)
{
    if (uf == QLatin1String("BA"))
        inst.banco()->Execute("update empresa set cdUF = '29', CDcid = '27408', uf = 'BA', cidade = 'SALVADOR', "
                              "cep = '40010000', RG = '12345663'");
}

// A contributor of Bahia (41) and one of São Paulo (42).
void ContribuinteDoFundoSt(ItensInstall& inst)
{
    inst.linha("clientes", {{"cdcli", 41}, {"tipo", "C"}, {"nmcli", "EMPORIO BAIANO LTDA"}, {"cpf", "11.222.333/0001-81"},
                            {"RG", "12345771"}, {"rua", "RUA CHILE"}, {"nr", "10"}, {"bairro", "CENTRO"},
                            {"cep", "40020-000"}, {"cidade", "SALVADOR"}, {"uf", "BA"}, {"fone", "7133334444"},
                            {"CDcid", "27408"}, {"cdUF", "29"}, {"CDpais", "1058"}});
}

// A product under ST (CST 10) with the register's ICMS rate, fund and margin.
void ProdutoDoFundoSt(ItensInstall& inst, const QString& codigo, const QString& descricao, const QString& ncm,
                     double icms, double pfcp, double iva, const QString& cest)
{
    inst.produto({{"cdbarra", codigo}, {"dspro", descricao}, {"un", "UN"}, {"cdgtin", "SEM GTIN"}, {"ncm", ncm},
                  {"st", "10"}, {"cfop", "102"}, {"Icms", icms}, {"rbcicms", 0}, {"iva", iva}, {"ipi", 0},
                  {"pfcp", pfcp}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6}, {"peribt", 0},
                  {"venda", 100}, {"qtde", 100}, {"origem", "0"}, {"cest", cest}});
    inst.linha("indibt", {{"ncm", ncm}, {"tribnac", 30}, {"tribimp", 30}, {"pestado", 18}, {"pfederal", 12},
                          {"pimportado", 20}, {"pmun", 0}});
}

void ProdutosDoFundoSt(ItensInstall& inst)
{
    ProdutoDoFundoSt(inst, "WHIS", "WHISKY 12 ANOS 1L", "22083020", 25, 2, 30, "0200600");
    ProdutoDoFundoSt(inst, "CERV", "CERVEJA LATA 350ML", "22030000", 18, 0, 30, "0302100");
    ProdutoDoFundoSt(inst, "PARA", "PARAFUSO SEXTAVADO", "73181500", 20.5, 0, 30, "0100100");
    inst.cfop("5403", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
    inst.cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
}

// The invoice keyed as the clerk keys it: the customer, 10 x 100,00 of the product under the
// CFOP, no freight, the payment.
void DigitaDezPorCem(frmsaida& w, DialogScript& dialogs, const QString& emitente, int cliente, const QString& produto,
                     const QString& cfop)
{
    w.Load();
    Var.LayoutNota = "00";
    IniciaNotaNova(w);
    w.txtufemite->setText(emitente);
    w.txtform->setText("3");
    w.txtCdCli->setText(QString::number(cliente));
    w.txtNatOp->setText("VENDA");
    w.Command2->click();
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText(produto);
    w.txtcfop->setText(cfop);
    w.txtQtde->setText("10");
    w.txtvru->setText("100,00");
    w.txtvrt->setText("1000,00");
    w.Command1->click();
    dialogs.verify();
    SemFreteEPagamento(w);
}

}  // namespace

// 10 x 100,00 under ST, keyed in the window and authorised, the own fund and the fund on the ST by
// the one rule, the total carrying both:
//  - whisky inside Bahia, the register's 25 % and 2 % (CST 10, margin 30 %, 5403): ICMS 250,00,
//    the own fund 20,00, ST base 1.300,00, ST 1.300 x 25 % - 250 = 75,00, the fund on the ST
//    1.300 x 2 % - 20 = 6,00 (arts. 16 II b and 16-A), total 1.081,00;
//  - beer inside São Paulo, whose line keeps beer (Lei SP 16.006/2015), registered without a fund, to
//    a reseller ("Cons. Final" 0): the additional falls only on the operation destined to a final
//    consumer, the ST carrying it whole: ICMS 180,00, no own fund, ST 1.300 x 18 % - 180 = 54,00,
//    fund on the ST 1.300 x 2 % = 26,00, total 1.080,00;
//  - a screw inside Bahia, no fund on it: ICMS 205,00, ST 1.300 x 20,5 % - 205 = 61,50, total
//    1.061,50;
//  - whisky from São Paulo to the contributor of Bahia (6403): own ICMS at 7 %, 70,00, no own fund;
//    the margin adjusted for the inter-state rate and Bahia's own rate for spirits (art. 16 II b,
//    25 %: 1,30 x 0,93 / 0,75 = 1,612: 61,2 %), ST base 1.612,00, ST 1.612,00 x 25 % - 70 = 333,00,
//    Bahia's fund on the whole base 1.612,00 x 2 % = 32,24, total 1.365,24.
TEST(EstradaFundoSt, ProprioEStDoBemPelaMesmaRegra)
{
    struct Caso {
        const char *nome, *emitente;
        int cliente;
        const char *produto, *cfop, *vICMS, *pFCP, *vFCP, *vBCST, *vICMSST, *pFCPST, *vFCPST, *vNF;
    };
    const Caso casos[] = {
        {"whisky na Bahia", "BA", 41, "WHIS", "5403", "250.00", "2.00", "20.00", "1300.00", "75.00", "2.00", "6.00",
         "1081.00"},
        {"cerveja em Sao Paulo", "SP", 7, "CERV", "5403", "180.00", "", "", "1300.00", "54.00", "2.00", "26.00",
         "1080.00"},
        {"parafuso na Bahia", "BA", 41, "PARA", "5403", "205.00", "", "", "1300.00", "61.50", "", "0.00", "1061.50"},
        {"whisky de SP para a Bahia", "SP", 41, "WHIS", "6403", "70.00", "", "", "1612.00", "333.00", "2.00", "32.24",
         "1365.24"},
    };
    QTemporaryDir guarda;
    QStringList pedidos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EstradaJanela base(0);
        base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        EmpresaDoFundoSt(base.inst, c.emitente);
        ContribuinteDoFundoSt(base.inst);
        ProdutosDoFundoSt(base.inst);
        DialogScript dialogs;
        frmsaida w;
        DigitaDezPorCem(w, dialogs, c.emitente, c.cliente, c.produto, c.cfop);
        const QString pasta = guarda.filePath(QString::number(pedidos.size()));
        ASSERT_TRUE(QDir().mkpath(pasta));
        const QString pedido = base.autoriza(w, dialogs, pasta);
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        xml::Document doc;
        ASSERT_TRUE(doc.LoadFile(pedido));
        auto v = [&](const QString& caminho) { return doc.SelectSingleNode(caminho).text(); };
        EXPECT_EQ(v("//ICMS10/vICMS"), c.vICMS);
        EXPECT_EQ(v("//ICMS10/pFCP"), c.pFCP);
        EXPECT_EQ(v("//ICMS10/vFCP"), c.vFCP);
        EXPECT_EQ(v("//ICMS10/vBCST"), c.vBCST);
        EXPECT_EQ(v("//ICMS10/vICMSST"), c.vICMSST);
        EXPECT_EQ(v("//ICMS10/pFCPST"), c.pFCPST);
        EXPECT_EQ(v("//ICMS10/vFCPST"), QString(c.pFCPST).isEmpty() ? "" : c.vFCPST);
        EXPECT_EQ(v("//ICMSTot/vFCP"), QString(c.vFCP).isEmpty() ? "0.00" : c.vFCP);
        EXPECT_EQ(v("//ICMSTot/vFCPST"), c.vFCPST);
        EXPECT_EQ(v("//ICMSTot/vNF"), c.vNF);
        // The invoice's row holds what the request says.
        EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select vfcpst from nf_corpo").toDouble(),
                         QString(c.vFCPST).toDouble());
        EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select vrnf from nf_dados").toDouble(), QString(c.vNF).toDouble());
        dialogs.verify();
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));
}

// The Bahia whisky billed from an order into the Salvador company's invoice (the billing writer,
// F8), 10 x 100,00: the same own fund 20,00, ST 75,00 and fund on the ST 6,00, the invoice
// 1.081,00.
TEST(EstradaFundoSt, PedidoFaturadoPelaMesmaRegra)
{
    EstradaJanela base(0);
    base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    EmpresaDoFundoSt(base.inst, "BA");
    ContribuinteDoFundoSt(base.inst);
    ProdutosDoFundoSt(base.inst);
    DialogScript dialogs;
    frmsaida w;
    EstradaJanela::cabecalho(w, "41");
    pedidos::LinhaFatura l = EstradaJanela::linhaFatura(10);
    l.cdpro = "WHIS";
    l.dspro = "WHISKY 12 ANOS 1L";
    l.ncm = "22083020";
    l.cdgtin = "SEM GTIN";
    l.cest = "0200600";
    l.cfop = "5403";
    l.cst = "10";
    l.icms = 25;
    l.pfcp = 2;
    l.iva = 30;
    l.vrun = 100;
    l.vrtl = 1000;
    pedidos::NotaAberta nota = EstradaJanela::aberta(w);
    nota.ufEmitente = nota.ufDestino = "BA";
    pedidos::Faturamento f;
    f.nota = nota;
    ASSERT_EQ(pedidos::FaturaLinhas({l}, f).itens, 1);
    auto rs = base.inst.banco()->OpenRecordset("select * from nf_corpo");
    ASSERT_FALSE(rs.Eof());
    EXPECT_DOUBLE_EQ(rs["vricms"].toDouble(), 250);
    EXPECT_DOUBLE_EQ(rs["vfcp"].toDouble(), 20);
    EXPECT_DOUBLE_EQ(rs["bcicmsst"].toDouble(), 1300);
    EXPECT_DOUBLE_EQ(rs["vricmsst"].toDouble(), 75);
    EXPECT_DOUBLE_EQ(rs["pfcpst"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(rs["vfcpst"].toDouble(), 6);
    EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select vrnf from nf_dados").toDouble(), 1081);
    dialogs.verify();
}


// Named, not anonymous: the test programs are built in unity.
namespace fundo_incidencia {

// The issuer's state: its city, registration and the goods of its fund sold in each case.
struct Estado {
    const char *uf, *cdUF, *cdCid, *cidade, *cep, *ieEmpresa, *ieCliente, *ncm;
};
// São Paulo's beer and Minas Gerais's whisky (their acts: only the operation to a final consumer),
// Bahia's whisky (art. 16-A: every internal operation), Paraná's beer (its act not read on who bears
// the fund).
const Estado kSP{"SP", "35", "50308", "SAO PAULO", "01001000", "111222330446", "110042490114", "22030000"};
const Estado kMG{"MG", "31", "06200", "BELO HORIZONTE", "30110000", "0623079040081", "0623079040081", "22083020"};
const Estado kBA{"BA", "29", "27408", "SALVADOR", "40010000", "12345663", "12345771", "22083020"};
const Estado kPR{"PR", "41", "06902", "CURITIBA", "80010000", "8765432141", "1234567850", "22030000"};

// The company in the state, a consumer there (51: a CPF, no registration) and a contributor (52),
// the goods without ST ("BEB", CST 00) and under ST ("BEBST", CST 10, margin 30 %), both at 18 %
// and the register's fund of 2 %, and the CFOPs.
void Cadastros(ItensInstall& inst, const Estado& e)
{
    inst.banco()->Execute("update empresa set cdUF = ?, CDcid = ?, uf = ?, cidade = ?, cep = ?, RG = ?",
                          {e.cdUF, e.cdCid, e.uf, e.cidade, e.cep, e.ieEmpresa});
    for (const bool contribuinte : {false, true})
        inst.linha("clientes", {{"cdcli", contribuinte ? 52 : 51}, {"tipo", "C"},
                                {"nmcli", contribuinte ? "EMPORIO CENTRAL LTDA" : "JOANA DA SILVA"},
                                {"cpf", contribuinte ? "11.222.333/0001-81" : "529.982.247-25"},
                                {"RG", contribuinte ? e.ieCliente : ""}, {"rua", "RUA DAS FLORES"}, {"nr", "100"},
                                {"bairro", "CENTRO"}, {"cep", e.cep}, {"cidade", e.cidade}, {"uf", e.uf},
                                {"fone", "1133334444"}, {"CDcid", e.cdCid}, {"cdUF", e.cdUF}, {"CDpais", "1058"}});
    for (const bool st : {false, true}) {
        inst.produto({{"cdbarra", st ? "BEBST" : "BEB"}, {"dspro", "BEBIDA"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                      {"ncm", e.ncm}, {"st", st ? "10" : "00"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0},
                      {"iva", st ? 30 : 0}, {"ipi", 0}, {"pfcp", 2}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1},
                      {"cofins", 7.6}, {"peribt", 0}, {"venda", 100}, {"qtde", 100}, {"origem", "0"},
                      {"cest", st ? "0302100" : ""}});
    }
    inst.linha("indibt", {{"ncm", e.ncm}, {"tribnac", 30}, {"tribimp", 30}, {"pestado", 18}, {"pfederal", 12},
                          {"pimportado", 20}, {"pmun", 0}});
    inst.cfop("5102", "0 - Saída", "0 - Não", "1 - Sim", "100", "1 - Sim");
    inst.cfop("5403", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
}

// "Iniciar", the customer, its "Cons. Final" (1 - Sim or 0 - Não) and F3.
void Cabecalho(frmsaida& w, const Estado& e, int cliente, bool consumidorFinal)
{
    w.Load();
    Var.LayoutNota = "00";
    IniciaNotaNova(w);
    w.txtufemite->setText(e.uf);
    w.txtform->setText("3");
    w.txtCdCli->setText(QString::number(cliente));
    w.txtNatOp->setText("VENDA");
    w.txtpcons->setCurrentIndex(consumidorFinal ? 1 : 0);
    w.Command2->click();
}

// The products tab: 10 x 100,00 of the product under the CFOP, "SALVAR".
void DigitaDez(frmsaida& w, const QString& produto, const QString& cfop)
{
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText(produto);
    w.txtcfop->setText(cfop);
    w.txtQtde->setText("10");
    w.txtvru->setText("100,00");
    w.txtvrt->setText("1000,00");
    w.Command1->click();
}

struct Caso {
    const char* nome;
    const Estado* estado;
    int cliente;
    bool consumidorFinal;  // the operation's mark (indFinal)
    bool st;               // under ST (CST 10, 5403), else CST 00, 5102
    double vfcp, vfcpst;   // the own fund and the fund on the ST
    bool aviso;            // the clerk is told the act was not read on who bears the fund
};

// 10 x 100,00 at 18 %, the fund 2 %: a final consumer's sale bears the own fund, 20,00, under every
// act; a sale to a reseller bears none where the act charges only the operation to a final
// consumer (São Paulo, Minas Gerais), its ST (base 1.300,00) carrying the fund whole, 26,00;
// where the act charges every operation (Bahia) the own fund and the rest on the ST, 20,00 and
// 6,00; where the act was not read on this point (Paraná) the same, and the clerk is told.
const Caso kCasos[] = {
    {"SP consumidor", &kSP, 51, true, false, 20, 0, false},
    {"SP contribuinte para uso proprio", &kSP, 52, true, false, 20, 0, false},
    {"SP revendedor", &kSP, 52, false, false, 0, 0, false},
    {"SP revendedor sob ST", &kSP, 52, false, true, 0, 26, false},
    {"MG consumidor", &kMG, 51, true, false, 20, 0, false},
    {"MG contribuinte para uso proprio", &kMG, 52, true, false, 20, 0, false},
    {"MG revendedor", &kMG, 52, false, false, 0, 0, false},
    {"MG revendedor sob ST", &kMG, 52, false, true, 0, 26, false},
    {"BA consumidor", &kBA, 51, true, false, 20, 0, false},
    {"BA contribuinte para uso proprio", &kBA, 52, true, false, 20, 0, false},
    {"BA revendedor", &kBA, 52, false, false, 20, 0, false},
    {"BA revendedor sob ST", &kBA, 52, false, true, 20, 6, false},
    {"PR consumidor", &kPR, 51, true, false, 20, 0, false},
    {"PR contribuinte para uso proprio", &kPR, 52, true, false, 20, 0, false},
    {"PR revendedor", &kPR, 52, false, false, 20, 0, true},
    {"PR revendedor sob ST", &kPR, 52, false, true, 20, 6, true},
};

const QString kAvisoIncidencia = QStringLiteral("não foi lido quanto a quem o suporta");

// What the item's row holds: its own fund and the fund on its ST.
void ConfereLinha(EstradaJanela& base, const Caso& c)
{
    auto v = [&](const char* coluna) {
        return base.inst.banco()->Scalar(QStringLiteral("select %1 from nf_corpo").arg(coluna)).toDouble();
    };
    EXPECT_DOUBLE_EQ(v("vfcp"), c.vfcp);
    EXPECT_DOUBLE_EQ(v("pfcp"), c.vfcp > 0 ? 2.0 : 0.0);
    EXPECT_DOUBLE_EQ(v("vfcpst"), c.vfcpst);
    EXPECT_DOUBLE_EQ(v("pfcpst"), c.st ? 2.0 : 0.0);
}

}  // namespace fundo_incidencia

// Who bears the issuer's state's fund, by its act, on every road that taxes an item: keyed in the
// window (and the request the command-line writer makes of it), taxed again when the header's
// "Cons. Final" changes, billed from an order and from the calling program's order. The table's
// reading is the one rule on each.
TEST(EstradaFundoSt, QuemSuportaOFundoPeloAtoEmCadaEstrada)
{
    using namespace fundo_incidencia;
    // The table says what the cases assume of each act.
    EXPECT_EQ(saida::LinhaDoFundoProprio("SP", "22030000", QDate(2026, 12, 17))->incidencia,
              saida::IncidenciaFundo::ConsumidorFinal);
    EXPECT_EQ(saida::LinhaDoFundoProprio("MG", "22083020", QDate(2026, 12, 17))->incidencia,
              saida::IncidenciaFundo::ConsumidorFinal);
    EXPECT_EQ(saida::LinhaDoFundoProprio("BA", "22083020", QDate(2026, 12, 17))->incidencia,
              saida::IncidenciaFundo::TodaOperacao);
    EXPECT_EQ(saida::LinhaDoFundoProprio("PR", "22030000", QDate(2026, 12, 17))->incidencia,
              saida::IncidenciaFundo::NaoLida);
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const QString produto = c.st ? QStringLiteral("BEBST") : QStringLiteral("BEB");
        const QString cfop = c.st ? QStringLiteral("5403") : QStringLiteral("5102");
        // The window, and the request the command-line writer makes of the invoice.
        {
            SCOPED_TRACE("janela");
            EstradaJanela base(0);
            base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
            Cadastros(base.inst, *c.estado);
            DialogScript dialogs;
            frmsaida w;
            Cabecalho(w, *c.estado, c.cliente, c.consumidorFinal);
            if (c.aviso)
                dialogs.expectMsg(kAvisoIncidencia);
            DigitaDez(w, produto, cfop);
            dialogs.verify();
            ConfereLinha(base, c);
            SemFreteEPagamento(w);
            QString entrada, saida;
            QTextStream in(&entrada, QIODevice::ReadOnly), out(&saida, QIODevice::WriteOnly);
            ASSERT_EQ(nfe::GeraXmlLinhaComando(
                          {Var.PastaDados, "v", w.txtSerie->text(), w.txtnfnr->text(), Var.PastaPrograma}, in, out),
                      0)
                << saida.toStdString();
            xml::Document doc;
            ASSERT_TRUE(doc.LoadFile(fs::Resolve(saida.trimmed().split(QLatin1Char('\n')).last().trimmed())));
            auto v = [&](const QString& caminho) { return doc.SelectSingleNode(caminho).text(); };
            EXPECT_EQ(v("//ide/indFinal"), c.consumidorFinal ? "1" : "0");
            EXPECT_EQ(v("//ICMSTot/vFCP"), QString::number(c.vfcp, 'f', 2));
            EXPECT_EQ(v("//ICMSTot/vFCPST"), QString::number(c.vfcpst, 'f', 2));
        }
        // The retax: the item keyed under the other mark (a consumer's under its own), the header's
        // "Cons. Final" then saved as the case has it.
        {
            SCOPED_TRACE("retaxa pelo cabecalho");
            EstradaJanela base(0);
            base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
            Cadastros(base.inst, *c.estado);
            DialogScript dialogs;
            frmsaida w;
            const bool inicial = c.cliente == 51 ? c.consumidorFinal : !c.consumidorFinal;
            Cabecalho(w, *c.estado, c.cliente, inicial);
            // The act not read on who bears the fund: a sale keyed as no final consumer's is told.
            if (c.estado == &kPR && !inicial)
                dialogs.expectMsg(kAvisoIncidencia);
            DigitaDez(w, produto, cfop);
            w.txtpcons->setCurrentIndex(c.consumidorFinal ? 1 : 0);
            if (c.aviso)
                dialogs.expectMsg(kAvisoIncidencia);
            w.Command2->click();
            dialogs.verify();
            ConfereLinha(base, c);
        }
        // The order billing (F8) and the calling program's order into the header so marked.
        for (const bool chamador : {false, true}) {
            SCOPED_TRACE(chamador ? "pedido do programa chamador" : "faturamento de pedido");
            EstradaJanela base(0);
            base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
            Cadastros(base.inst, *c.estado);
            DialogScript dialogs;
            frmsaida w;
            Cabecalho(w, *c.estado, c.cliente, c.consumidorFinal);
            pedidos::NotaAberta nota = EstradaJanela::aberta(w);
            nota.ufEmitente = nota.ufDestino = c.estado->uf;
            QStringList avisos;
            if (chamador) {
                Var.SistemaChamador = "MS";
                importacoes::ItemChamador it;
                it.codigo = produto;
                it.dspro = "BEBIDA";
                it.un = "UN";
                it.ncm = c.estado->ncm;
                it.origem = "0";
                it.cdgtin = "SEM GTIN";
                it.cfop = cfop;
                it.st = c.st ? "10" : "00";
                it.cstpis = it.cstcf = "1";
                it.icms = 18;
                it.pfcp = 2;
                it.iva = it.ivaCadastro = c.st ? 30 : 0;
                it.pis = 1.65;
                it.cofins = 7.6;
                it.qtde = 10;
                it.vru = 100;
                it.vrt = 1000;
                const auto r = importacoes::GravaPedidoChamador(nota, "55", {it}, std::nullopt);
                ASSERT_EQ(r.itens, 1);
                avisos = r.avisos;
            } else {
                pedidos::LinhaFatura l = EstradaJanela::linhaFatura(10);
                l.cdpro = produto;
                l.dspro = "BEBIDA";
                l.ncm = c.estado->ncm;
                l.cdgtin = "SEM GTIN";
                l.cest = c.st ? "0302100" : "";
                l.cfop = cfop;
                l.cst = c.st ? "10" : "00";
                l.icms = 18;
                l.pfcp = 2;
                l.iva = c.st ? 30 : 0;
                l.vrun = 100;
                l.vrtl = 1000;
                pedidos::Faturamento f;
                f.nota = nota;
                const auto r = pedidos::FaturaLinhas({l}, f);
                ASSERT_TRUE(r.ok());
                avisos = r.avisos;
            }
            EXPECT_EQ(avisos.join(u' ').contains(kAvisoIncidencia), c.aviso) << avisos.join(u' ').toStdString();
            ConfereLinha(base, c);
            dialogs.verify();
        }
    }
}

}  // namespace emissao
