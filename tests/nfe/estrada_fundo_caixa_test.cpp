// The item's "% FCP" box shows the rate the item was charged: the state's act decides the fund, not
// the box. Keyed in the invoice window, 10 x 100,00, the clerk typing a rate in the box: once the
// item is computed the box shows what its row keeps and the request the command-line writer makes
// of the invoice sends, and the clerk is told once where the rate typed is not the one charged.
#include "estrada_janela.h"

#include "nfe/geraxml.h"
#include "platform/xml.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextStream>

namespace emissao {

// Named, not anonymous: the test programs are built in unity.
namespace fundo_caixa {

// The issuer's state: its city and registration, and its customers' registration.
struct Estado {
    const char *uf, *cdUF, *cdCid, *cidade, *cep, *ieEmpresa, *ieCliente;
};
// São Paulo (its beer additional falls only on the operation to a final consumer) and Sergipe (its
// act not read: the goods it charges and who bears it).
const Estado kSP{"SP", "35", "50308", "SAO PAULO", "01001000", "111222330446", "110042490114"};
const Estado kSE{"SE", "28", "00308", "ARACAJU", "49010000", "270123458", "271234563"};

// The company in the state; a consumer there (51: a CPF, no registration), a contributor (52) and a
// contributor of Bahia (41) and a consumer of Rio de Janeiro (21); beer without ST with the register's fund given, whisky under ST with
// the register's 2 % (Bahia's rate for spirits, 25 %), brown rice with the register's 2 %, and the
// CFOPs.
void Cadastros(ItensInstall& inst, const Estado& e, double fundoDaCerveja)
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
    inst.linha("clientes", {{"cdcli", 41}, {"tipo", "C"}, {"nmcli", "EMPORIO BAIANO LTDA"}, {"cpf", "11.222.333/0001-81"},
                            {"RG", "12345771"}, {"rua", "RUA CHILE"}, {"nr", "10"}, {"bairro", "CENTRO"},
                            {"cep", "40020-000"}, {"cidade", "SALVADOR"}, {"uf", "BA"}, {"fone", "7133334444"},
                            {"CDcid", "27408"}, {"cdUF", "29"}, {"CDpais", "1058"}});
    inst.produto({{"cdbarra", "BEB"}, {"dspro", "CERVEJA LATA 350ML"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "22030000"}, {"st", "00"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 0},
                  {"ipi", 0}, {"pfcp", fundoDaCerveja}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 100}, {"qtde", 100}, {"origem", "0"}, {"cest", ""}});
    inst.linha("clientes", {{"cdcli", 21}, {"tipo", "C"}, {"nmcli", "MARIA DE SOUZA"}, {"cpf", "529.982.247-25"},
                            {"RG", ""}, {"rua", "RUA DO OUVIDOR"}, {"nr", "50"}, {"bairro", "CENTRO"},
                            {"cep", "20010-000"}, {"cidade", "RIO DE JANEIRO"}, {"uf", "RJ"}, {"fone", "2133334444"},
                            {"CDcid", "04557"}, {"cdUF", "33"}, {"CDpais", "1058"}});
    inst.produto({{"cdbarra", "ARROZI"}, {"dspro", "ARROZ INTEGRAL 1KG"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "10062020"}, {"st", "00"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 0},
                  {"ipi", 0}, {"pfcp", 2}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 100}, {"qtde", 100}, {"origem", "0"}, {"cest", ""}});
    inst.produto({{"cdbarra", "WHIS"}, {"dspro", "WHISKY 12 ANOS 1L"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "22083020"}, {"st", "10"}, {"cfop", "102"}, {"Icms", 25}, {"rbcicms", 0}, {"iva", 30},
                  {"ipi", 0}, {"pfcp", 2}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 100}, {"qtde", 100}, {"origem", "0"}, {"cest", "0200600"}});
    for (const char* ncm : {"22030000", "22083020", "10062020"})
        inst.linha("indibt", {{"ncm", ncm}, {"tribnac", 30}, {"tribimp", 30}, {"pestado", 18}, {"pfederal", 12},
                              {"pimportado", 20}, {"pmun", 0}});
    inst.cfop("5102", "0 - Saída", "0 - Não", "1 - Sim", "100", "1 - Sim");
    inst.cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
    inst.cfop("6102", "0 - Saída", "1 - Sim", "1 - Sim", "100", "1 - Sim");
}

struct Caso {
    const char* nome;
    const Estado* estado;
    int cliente;
    bool consumidorFinal;   // the header's "Cons. Final"
    const char *produto, *cfop;
    double fundoDoCadastro;  // the beer register's fund, which fills the box
    const char* digitado;    // what the clerk types in the box
    const char* aviso;       // the one message the save shows ("": none)
    const char* caixa;       // what the box shows while it is up
    double pfcp, vfcp, pfcpst, vfcpst;  // the row
    const char *pFCP, *vFCP, *vFCPST, *vFCPUFDest;  // the request: the item's pFCP ("": none), the totals
};

const QString kDiferente = QStringLiteral("não é o que o fundo de combate à pobreza de %1 cobra neste item");
const QString kIncidencia = QStringLiteral("não foi lido quanto a quem o suporta");

// 10 x 100,00 at 18 %:
//  - São Paulo's beer to a consumer, the register's 2 %, the clerk typing 0: the act (Lei SP
//    16.006/2015) charges 2 % on the operation to a final consumer: 20,00, and the box shows 2;
//  - the same typing 2: nothing to say;
//  - to a reseller ("Cons. Final" 0), the register without a fund, the clerk typing 2: the act
//    charges none there: the box shows 0, nothing is charged;
//  - Sergipe's beer to a reseller, the clerk typing 1 (a percentage its authority admits): the act
//    was not read, what is typed is charged (10,00) and the box keeps 1; the clerk is told the act
//    was not read on who bears the fund, and nothing more;
//  - from São Paulo, whisky under ST to a contributor of Bahia (6403, 25 %, margin 30 % adjusted to
//    61,2 %), the clerk typing 0: Bahia's act (art. 16-A) charges its 2 % on the whole ST base
//    1.612,00, 32,24, and the box shows 2;
//  - from São Paulo, brown rice to a consumer in Rio de Janeiro (6102), the clerk typing 0: Rio de
//    Janeiro's FECP falls on every good its cesta básica does not leave out, and the treasury reads
//    brown rice out of it: 2 % of 1.000,00 in the consumer's share, 20,00, and the box shows 2.
const Caso kCasos[] = {
    {"SP consumidor digita 0", &kSP, 51, true, "BEB", "5102", 2, "0", "SP", "2", 2, 20, 0, 0, "2.00", "20.00", "0.00", "0.00"},
    {"SP consumidor digita 2", &kSP, 51, true, "BEB", "5102", 2, "2", "", "", 2, 20, 0, 0, "2.00", "20.00", "0.00", "0.00"},
    {"SP revendedor digita 2", &kSP, 52, false, "BEB", "5102", 0, "2", "SP", "0", 0, 0, 0, 0, "", "0.00", "0.00", "0.00"},
    {"SE revendedor digita 1", &kSE, 52, false, "BEB", "5102", 0, "1", "?", "1", 1, 10, 0, 0, "1.00", "10.00", "0.00", "0.00"},
    {"SP a contribuinte da BA sob ST digita 0", &kSP, 41, false, "WHIS", "6403", 0, "0", "BA", "2", 0, 0, 2, 32.24,
     "", "0.00", "32.24", "0.00"},
    {"SP a consumidor do RJ digita 0", &kSP, 21, true, "ARROZI", "6102", 0, "0", "RJ", "2", 0, 0, 0, 0, "", "0.00",
     "0.00", "20.00"},
};

}  // namespace fundo_caixa

TEST(EstradaFundoCaixa, CaixaMostraOQueALinhaGuardaEOPedidoLeva)
{
    using namespace fundo_caixa;
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        EstradaJanela base(0);
        base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        Cadastros(base.inst, *c.estado, c.fundoDoCadastro);
        DialogScript dialogs;
        frmsaida w;
        w.Load();
        Var.LayoutNota = "00";
        IniciaNotaNova(w);
        w.txtufemite->setText(c.estado->uf);
        w.txtform->setText("3");
        w.txtCdCli->setText(QString::number(c.cliente));
        w.txtNatOp->setText("VENDA");
        w.txtpcons->setCurrentIndex(c.consumidorFinal ? 1 : 0);
        w.Command2->click();
        w.SSTab1->setCurrentIndex(1);
        w.txtCdPro->setText(c.produto);
        w.txtcfop->setText(c.cfop);
        w.txtQtde->setText("10");
        w.txtvru->setText("100,00");
        w.txtvrt->setText("1000,00");
        w.txtpFCP->clear();
        Digita(w.txtpFCP, c.digitado);
        QString caixa;
        const QString aviso = c.aviso;
        if (!aviso.isEmpty())
            dialogs.expectMsg(aviso == u'?' ? kIncidencia : kDiferente.arg(aviso), dlg::vbOK,
                              [&] { caixa = w.txtpFCP->text(); });
        w.Command1->click();
        dialogs.verify();
        // One message, and the box showed the rate charged while it was up.
        EXPECT_EQ(dialogs.messages().size(), aviso.isEmpty() ? 0u : 1u);
        EXPECT_EQ(caixa, QString(c.caixa));
        if (aviso == u'?') {
            EXPECT_FALSE(dialogs.messages().back().prompt.contains(QStringLiteral("não é o que o fundo")));
        }

        auto v = [&](const char* coluna) {
            return base.inst.banco()->Scalar(QStringLiteral("select %1 from nf_corpo").arg(coluna)).toDouble();
        };
        EXPECT_DOUBLE_EQ(v("pfcp"), c.pfcp);
        EXPECT_DOUBLE_EQ(v("vfcp"), c.vfcp);
        EXPECT_DOUBLE_EQ(v("pfcpst"), c.pfcpst);
        EXPECT_DOUBLE_EQ(v("vfcpst"), c.vfcpst);

        SemFreteEPagamento(w);
        QString entrada, saida;
        QTextStream in(&entrada, QIODevice::ReadOnly), out(&saida, QIODevice::WriteOnly);
        ASSERT_EQ(nfe::GeraXmlLinhaComando({Var.PastaDados, "v", w.txtSerie->text(), w.txtnfnr->text(), Var.PastaPrograma},
                                           in, out),
                  0)
            << saida.toStdString();
        xml::Document doc;
        ASSERT_TRUE(doc.LoadFile(fs::Resolve(saida.trimmed().split(QLatin1Char('\n')).last().trimmed())));
        auto x = [&](const QString& caminho) { return doc.SelectSingleNode(caminho).text(); };
        EXPECT_EQ(x("//det/imposto/ICMS/*/pFCP"), c.pFCP);
        EXPECT_EQ(x("//ICMSTot/vFCP"), c.vFCP);
        EXPECT_EQ(x("//ICMSTot/vFCPST"), c.vFCPST);
        EXPECT_EQ(x("//ICMSTot/vFCPUFDest"), c.vFCPUFDest);
    }
}

}  // namespace emissao
