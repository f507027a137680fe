// Invoices keyed in the invoice window (its item and service saves, the spreads, the totals and
// the header's totals save) and written by the NF-e writer: every total of the request is the
// sum of its items, vNF follows the authority's rule, each item's value is its quantity times
// its unit price, the header holds the request's totals, and the request passes the schema.
#include "geraxml_fixture.h"

#include "invoice/frmSaidaImportacao.h"
#include "invoice/importacao_fixture.h"
#include "invoice/frmsaida.h"
#include "shell/janelas.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <cmath>

namespace geraxml_teste {

namespace {

qint64 Centavos(double v) { return std::llround(v * 100); }

// A product item as the clerk keys it over the product 789100 of the register.
struct Produto {
    QString st = "00";
    QString cfop = "5102";
    QString qtde = "2";
    QString vru = "10,00";
    QString icms = "18", ipi = "0", iva = "0", rbc = "0", fcp = "0";
    QString cstpis = "1", pis = "1,65", cstcf = "1", cofins = "7,6";
    int origem = 0;
    QString credito;  // the answer to the Simples Nacional credit question, when it is asked
};

struct Somas : NotaXml {
    std::unique_ptr<frmsaida> w;

    void SetUp() override
    {
        NotaXml::SetUp();
        inst.escreveDados("nf.ini", {"990", "00 - NFe"});
        // The CFOPs as the item saves read them: ICMS and IPI computed, no stock movement.
        sql(Q("update cfops set venda = '1 - Sim', retrem = '0 - Não', rement = '0 - Não', Icms = '1 - Sim', "
              "st = '0 - Não', ipi = '1 - Sim', movimenta = '0 - Não', iss = '1 - Sim', sn = '0'"));
        cfop("5405", "0 - Não", "0 - Saída", "1 - Sim", "0 - Não");   // with ICMS-ST
        cfop("5403", "0 - Não", "0 - Saída", "1 - Sim", "1 - Sim");   // ICMS-ST on a reduced base
        cfop("6108", "1 - Sim", "0 - Saída", "0 - Não", "0 - Não");   // to a consumer in another state
        cfop("5934", "0 - Não", "0 - Saída", "0 - Não", "0 - Não", "0 - Não");  // service without ISS
        cfop("5101", "0 - Não", "0 - Saída", "0 - Não", "0 - Não");   // a deferral of a third (CST 51)
        sql("update cfops set pdif = 33.33 where cfop = '5101'");
        insere("produtos", {{"cdbarra", "789100"}, {"cdpro", 1}, {"dspro", "PRODUTO TESTE"}, {"un", "UN"},
                            {"cdgtin", "SEM GTIN"}, {"ncm", "84713012"}, {"st", "00"}, {"Icms", 18}, {"origem", "0"},
                            {"venda", 10}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                            {"peribt", 10}, {"pfcp", 0}, {"ipi", 0}, {"iva", 0}, {"rbcicms", 0}, {"qtde", 100000},
                            {"qtribicm", 13}, {"icmadrem", 1.25}, {"pesob", 1}, {"pesol", 1},
                            {"cest", "01.001.00"}});
        insere("indibt", {{"ncm", "84713012"}, {"tribnac", 13.45}, {"tribimp", 20}, {"pestado", 5},
                          {"pfederal", 8.45}, {"pimportado", 15}, {"pmun", 0}});
        insere("servicos", {{"cdsrv", 5}, {"nmsrv", "MANUTENCAO"}, {"lc", "14.01"}, {"pis", 0.65}, {"cofins", 3},
                            {"un", "UN"}});
    }
    void TearDown() override
    {
        w.reset();
        janelas::Reinicia();
    }

    void cfop(const char* c, const char* estado, const char* tipo, const char* st, const char* rement,
              const char* iss = "1 - Sim")
    {
        insere("cfops", {{"cfop", c}, {"natop", "OPERACAO"}, {"estado", Q(estado)}, {"tipo", Q(tipo)},
                         {"venda", Q("1 - Sim")}, {"retrem", Q("0 - Não")}, {"rement", Q(rement)},
                         {"Icms", "1 - Sim"}, {"st", Q(st)}, {"ipi", "1 - Sim"}, {"movimenta", Q("0 - Não")},
                         {"iss", Q(iss)}, {"sn", "0"}});
    }

    // A new invoice 1/27 open in the invoice window. regime: the issuer's tax regime code.
    void abre(const QString& regime = "3", const QString& uf = "SP", const Colunas& cab = {})
    {
        w.reset();
        sql("delete from nf_corpo");
        sql("delete from nf_dados");
        sql("delete from nf_importacao");
        // The request the previous case wrote under the same number and key is no request of
        // this invoice: left in the send folder, it would be one the monitor still holds.
        for (const QString& pasta : {Var.PastaEnvio, Var.PastaValidar})
            TomaERecusa(pasta);
        sql("update empresa set Crt = ?", {regime == "1" || regime == "4" ? "1" : "3"});
        cabecalho(cab);
        w = std::make_unique<frmsaida>();
        w->Load();
        {
            QSignalBlocker a(w->txtSerie), b(w->txtnfnr);
            w->txtSerie->setText("1");
            w->txtnfnr->setText("27");
        }
        w->Data7.Define("select * from nf_corpo where serie = ? and nfnr = ? and tipoprod = ? order by nritemnf",
                        {"1", "27", "P"});
        w->Data8.Define("select * from nf_corpo where nfnr = ? and serie = ? and tipoprod = ?", {"27", "1", "S"});
        w->txtform->setText(regime);
        w->txtufemite->setText("SP");
        w->txtufcli->setText(uf);
        w->txtdte->setDate(QDate(2026, 12, 12));
        w->txtdts->setDate(QDate(2026, 12, 12));
        for (int i = 0; i < w->SSTab1->count(); ++i)
            w->SSTab1->setTabEnabled(i, true);
        w->SSTab1->setCurrentIndex(1);
    }

    int linhas() { return inst.banco()->Scalar("select count(*) from nf_corpo").toInt(); }

    void produto(const Produto& p)
    {
        w->txtCdPro->setText("789100");
        w->txtST->setText(p.st);
        w->txticms->setText(p.icms);
        w->txtipi->setText(p.ipi);
        w->txtiva->setText(p.iva);
        w->txtrbcicms->setText(p.rbc);
        w->txtpFCP->setText(p.fcp);
        w->txtcstpis->setText(p.cstpis);
        w->txtpis->setText(p.pis);
        w->txtcstcf->setText(p.cstcf);
        w->txtcofins->setText(p.cofins);
        w->Combo2->setCurrentIndex(p.origem);
        w->txtcfop->setText(p.cfop);
        w->txtQtde->setText(p.qtde);
        w->txtvru->setText(p.vru);
        w->txtvru_LostFocus();
        if (!p.credito.isEmpty())
            dialogos.queueInput(p.credito);
        // Goods of CST 60 or CSOSN 500 to a contributor, no purchase of which declared their ST.
        if (p.st == "60" || p.st == "500")
            dialogos.expectMsg(Q("nenhuma compra dele no arquivo informa o ICMS-ST retido"));
        const int antes = linhas();
        w->Command1_Click();
        ASSERT_EQ(linhas(), antes + 1) << "item " << p.st.toStdString() << " not saved";
    }

    void servico(const QString& valor, bool iss, const QString& qtde = "1")
    {
        w->txtcdsrv->setText("5");
        w->txtcfopsrv->setText(iss ? "5933" : "5934");
        w->txtiss->setText("5");
        w->txtqtdesrv->setText(qtde);
        w->txtvrusrv->setText(valor);
        w->txtibt->setText("6");
        w->txtvdesc->setText("0");
        const int antes = linhas();
        w->Command4_Click();
        ASSERT_EQ(linhas(), antes + 1);
    }

    // The totals routine, the header's totals save and the writer, as the window runs them.
    void fecha(const QString& caso)
    {
        ASSERT_TRUE(w->CalculaTotais());
        {
            auto rs = inst.banco()->OpenRecordset("select * from nf_dados where nfnr = '27' and serie = '1'");
            ASSERT_FALSE(rs.Eof());
            rs.Edit();
            w->GravaTransporte(rs);
            rs.Update();
        }
        tela.txtVrNF = w->txtVrNF->text();
        tela.Text5 = w->Text5->text();
        tela.Text6 = w->Text6->text();
        tela.Text7 = w->Text7->text();
        geraOk(caso);
        confereSomas();
    }

    qint64 soma(const QString& xpath)
    {
        qint64 s = 0;
        for (const auto& n : doc.SelectNodes(xpath))
            s += Centavos(n.text().toDouble());
        return s;
    }
    qint64 total(const QString& xpath) { return tem(xpath) ? Centavos(v(xpath).toDouble()) : 0; }
    qint64 cabecalhoGravado(const char* coluna)
    {
        return Centavos(inst.banco()->Scalar(QString("select %1 from nf_dados where nfnr = '27'").arg(coluna)).toDouble());
    }

    void confereSomas()
    {
        struct Soma {
            const char* total;
            const char* itens;
        };
        const Soma icmsTot[] = {
            {"vBC", "//det/imposto/ICMS/*/vBC"},
            {"vICMS", "//det/imposto/ICMS/*/vICMS"},
            {"vFCPUFDest", "//det/imposto/ICMSUFDest/vFCPUFDest"},
            {"vICMSUFDest", "//det/imposto/ICMSUFDest/vICMSUFDest"},
            {"vICMSUFRemet", "//det/imposto/ICMSUFDest/vICMSUFRemet"},
            {"vFCP", "//det/imposto/ICMS/*/vFCP"},
            {"vBCST", "//det/imposto/ICMS/*/vBCST"},
            {"vST", "//det/imposto/ICMS/*/vICMSST"},
            {"vProd", "//det/prod[indTot='1']/vProd"},
            {"vFrete", "//det/prod/vFrete"},
            {"vSeg", "//det/prod/vSeg"},
            {"vDesc", "//det/prod/vDesc"},
            {"vII", "//det/imposto/II/vII"},
            {"vIPI", "//det/imposto/IPI/IPITrib/vIPI"},
            {"vIPIDevol", "//det/impostoDevol/IPI/vIPIDevol"},
            {"vPIS", "//det[imposto/ICMS]/imposto/PIS/*/vPIS"},
            {"vCOFINS", "//det[imposto/ICMS]/imposto/COFINS/*/vCOFINS"},
            {"vOutro", "//det/prod/vOutro"},
            {"vTotTrib", "//det/imposto/vTotTrib"},
        };
        for (const Soma& s : icmsTot)
            EXPECT_EQ(total(QString("//total/ICMSTot/") + s.total), soma(s.itens)) << s.total;
        const Soma issqnTot[] = {
            {"vServ", "//det[imposto/ISSQN]/prod/vProd"},
            {"vBC", "//det/imposto/ISSQN/vBC"},
            {"vISS", "//det/imposto/ISSQN/vISSQN"},
            {"vPIS", "//det[imposto/ISSQN]/imposto/PIS/*/vPIS"},
            {"vCOFINS", "//det[imposto/ISSQN]/imposto/COFINS/*/vCOFINS"},
        };
        for (const Soma& s : issqnTot)
            EXPECT_EQ(total(QString("//total/ISSQNtot/") + s.total), soma(s.itens)) << "ISSQNtot " << s.total;
        EXPECT_EQ(tem("//total/ISSQNtot"), tem("//det/imposto/ISSQN"));

        // vNF by the authority's rule; an import (CFOP 3) carries its ICMS as well.
        auto t = [this](const char* e) { return total(QString("//total/ICMSTot/") + e); };
        qint64 vnf = t("vProd") - t("vDesc") - t("vICMSDeson") + t("vST") + t("vFCPST") + t("vFrete") + t("vSeg") +
                     t("vOutro") + t("vII") + t("vIPI") + t("vIPIDevol") + total("//total/ISSQNtot/vServ");
        if (tem("//det/prod[starts-with(CFOP, '3')]"))
            vnf += t("vICMS");
        EXPECT_EQ(t("vNF"), vnf);

        // Each item's value is its quantity times its unit price, in cents.
        for (const auto& p : doc.SelectNodes("//det/prod")) {
            const double q = p.SelectSingleNode("qCom").text().toDouble();
            const double u = p.SelectSingleNode("vUnCom").text().toDouble();
            EXPECT_EQ(Centavos(p.SelectSingleNode("vProd").text().toDouble()), std::llround(q * u * 100))
                << p.SelectSingleNode("qCom").text().toStdString() << " x " << p.SelectSingleNode("vUnCom").text().toStdString();
        }

        // What the window stored is what the request says.
        const std::pair<const char*, qint64> cabecalho[] = {
            {"bcicms", t("vBC")},           {"vricms", t("vICMS")},     {"bcicmsst", t("vBCST")},
            {"vricmsst", t("vST")},         {"vripi", t("vIPI") + t("vIPIDevol")},
            {"vpis", t("vPIS")},            {"vcofins", t("vCOFINS")},  {"VRFRETE", t("vFrete")},
            {"VRSEG", t("vSeg")},           {"VRDESC", t("vDesc")},     {"outrasdesp", t("vOutro")},
            {"vrnf", t("vNF")},             {"vrtlsrv", total("//total/ISSQNtot/vServ")},
            {"vriss", total("//total/ISSQNtot/vISS")},
            {"vrtlprod", t("vProd")},
        };
        for (const auto& [coluna, esperado] : cabecalho)
            EXPECT_EQ(cabecalhoGravado(coluna), esperado) << "nf_dados." << coluna;
    }
};

const QStringList kPisCofins = {"1", "4", "6", "7", "8", "9", "49", "50", "70", "99"};

TEST_F(Somas, EveryCodeEveryRegimeServicesImportsLongTextsAndQuantities)
{
    struct Caso {
        const char* nome;
        std::function<void()> digita;
    };
    const std::vector<Caso> casos = {
        {"cst", [&] {
             abre("3");
             // Every CST with a rate stored, each with another PIS and COFINS code.
             const QStringList cst = {"00", "10", "20", "30", "40", "41", "50", "51", "60", "61", "70", "90"};
             for (int i = 0; i < cst.size(); ++i) {
                 Produto p;
                 p.st = cst[i];
                 p.cstpis = kPisCofins[i % kPisCofins.size()];
                 p.cstcf = kPisCofins[(i + 3) % kPisCofins.size()];
                 p.qtde = QString::number(i + 1);
                 p.vru = "33,33";
                 p.fcp = "2";
                 p.ipi = i % 2 ? "5" : "0";
                 if (QStringList{"10", "30", "70", "90"}.contains(p.st)) {
                     p.cfop = p.st == "70" ? "5403" : "5405";
                     p.iva = "40";
                 }
                 if (QStringList{"20", "51", "70"}.contains(p.st))
                     p.rbc = "10";
                 if (p.st == "51")
                     p.cfop = "5101";
                 produto(p);
             }
         }},
        {"csosn", [&] {
             abre("1");
             const QStringList csosn = {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
             for (int i = 0; i < csosn.size(); ++i) {
                 Produto p;
                 p.st = csosn[i];
                 p.cstpis = kPisCofins[(i + 5) % kPisCofins.size()];
                 p.cstcf = kPisCofins[i % kPisCofins.size()];
                 p.vru = "17,77";
                 p.qtde = "3";
                 if (p.st == "101" || p.st == "201" || p.st == "900")
                     p.credito = "2,5";
                 if (QStringList{"201", "202", "203", "900"}.contains(p.st)) {
                     p.cfop = "5405";
                     p.iva = "35";
                 }
                 produto(p);
             }
         }},
        {"servicos", [&] {
             abre("3");
             produto({});
             servico("150,00", true);
             servico("99,99", false, "3");
         }},
        {"consumidor em outro estado", [&] {
             Var.UsaPartilhaIcms = "1";
             sql("delete from Icms_Partilha where cduf = '31'");
             insere("Icms_Partilha", {{"CDUF", "31"}, {"UF", "MG"}, {"IcmsIE", 17}, {"IcmsP", 12}});
             abre("3", "MG",
                  {{"uf", "MG"}, {"cdUF", "31"}, {"CDCIDADE", "06200"}, {"tpop", "2"}, {"RG", ""},
                   {"tpcons", "1"}, {"cpf", "111.444.777-35"}});
             Produto importado;
             importado.cfop = "6108";
             importado.origem = 1;
             importado.icms = "4";
             importado.vru = "100,00";
             importado.qtde = "1";
             produto(importado);
             Produto nacional = importado;
             nacional.origem = 0;
             nacional.icms = "12";
             produto(nacional);
         }},
        {"importacao", [&] {
             janelas::Registra("frmSaidaImportacao", [] {
                 frmSaidaImportacao d;
                 d.Load();
                 PreencheDeclaracao(d);
                 d.txtVrImp->setText("22,22");
                 d.Command1_Click();
             });
             abre("3", "EX",
                  {{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
                   {"CDpais", "1600"}, {"cep", ""}, {"tpop", "3"}});
             Var.TipoOperacaoExterior = "I";
             Produto p;
             p.cfop = "3102";
             p.vru = "100,00";
             p.ipi = "10";
             produto(p);
             produto(p);
             dialogos.queueInput("CHINA");
         }},
        {"textos e quantidades longos", [&] {
             abre("3");
             Produto p;
             p.qtde = "1,234567";  // more decimals than the layout's four
             p.vru = "3,33";
             produto(p);
             p.qtde = "0,00005";
             p.vru = "1234,5678";
             produto(p);
             // Rows imported or saved before the windows cut their texts.
             const QString longo = QString("DESCRICAO MUITO LONGA ").repeated(12);
             sql("update nf_corpo set dspro = ?, infocompl = ?", {longo, longo.repeated(3)});
             sql("update nf_dados set nmcli = ?", {longo});
             // The message is the clerk's and is never cut: it fits the request whole.
             tela.txtmsg2 = longo.repeated(18);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Var.UsaPartilhaIcms = "0";
        Var.TipoOperacaoExterior.clear();
        tela.txtmsg2.clear();
        c.digita();
        fecha(c.nome);
    }
    // The quantity was kept with the layout's four decimals and the value computed from it.
    EXPECT_EQ(inst.banco()->Scalar("select qtde from nf_corpo where NrItemNF = 1").toDouble(), 1.2346);
    EXPECT_EQ(inst.banco()->Scalar("select vrt from nf_corpo where NrItemNF = 1").toDouble(), 4.11);
    confereGuardados();
}

// Freight, insurance, other expenses and a discount spread over items of uneven values: the
// header's totals and the request's totals are the sums of the items' written shares and taxes.
TEST_F(Somas, SpreadsAddUpInTheRequest)
{
    abre("3");
    const QStringList precos = {"33,33", "0,07", "1234,56", "9,99", "100,00", "0,01", "77,77"};
    for (int i = 0; i < precos.size(); ++i) {
        Produto p;
        p.vru = precos[i];
        p.qtde = QString::number(i % 3 + 1);
        p.ipi = "10";
        p.iva = i % 2 ? "40" : "0";
        p.cfop = i % 2 ? "5405" : "5102";
        p.rbc = i == 2 ? "33,33" : "0";
        produto(p);
    }
    servico("45,45", true);
    // Insurance as another window leaves it on the rows.
    sql("update nf_corpo set VRSEG = NrItemNF / 3.0 where tipoprod = 'P'");
    ASSERT_TRUE(w->CalculaTotais());
    w->SSTab1->setCurrentIndex(3);
    dialogos.expectMsg("Destacar no ICMS?", dlg::vbYes);
    w->txtvrfrete->setText("10");
    w->txtvrfrete_LostFocus();
    dialogos.expectMsg("Destacar no ICMS?", dlg::vbNo);
    w->txtoutrasdesp->setText("7,01");
    w->txtoutrasdesp_LostFocus();
    dialogos.queueInput("1").queueInput("12,34");
    w->Command18_Click();
    EXPECT_EQ(w->txtvrf->text(), "R$ 10,00");
    EXPECT_EQ(w->txtoutrasdesp->text(), "R$ 7,01");
    EXPECT_EQ(w->txtvrdesc->text(), "R$ 12,34");
    // Every stored tax is in cents.
    EXPECT_EQ(inst.banco()
                  ->Scalar("select count(*) from nf_corpo where round(vricms, 2) <> vricms or round(vripi, 2) <> vripi "
                           "or round(vricmsst, 2) <> vricmsst or round(bcicms, 2) <> bcicms or round(pis, 2) <> pis "
                           "or round(cofins, 2) <> cofins or round(bcicmsst, 2) <> bcicmsst")
                  .toInt(),
              0);
    fecha("rateios");
    confereGuardados();
}

// Many items whose taxes have fractions of a cent: the sum of the rounded item values is the
// total, not the rounded sum of the unrounded values.
TEST_F(Somas, ManyItemsWithFractionsOfACent)
{
    abre("3");
    for (int i = 0; i < 120; ++i) {
        Produto p;
        p.qtde = "3";
        p.vru = i % 2 ? "3,33" : "2,77";
        p.icms = "17";
        p.ipi = "3,5";
        produto(p);
    }
    fecha("120 itens");
    // 60 x 1.70 + 60 x 1.41; the unrounded item values would add up to 186.66.
    EXPECT_EQ(v("//ICMSTot/vICMS"), "186.60");
    confereGuardados();
}

}  // namespace

}  // namespace geraxml_teste
