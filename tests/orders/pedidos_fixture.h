// Order-billing tests: an installation with three products, the sale CFOPs of both states, the
// customer in the local register and the sales system's papel.mdb (tests/orders/fixtures) in
// the sales folder that caminho.txt names.
#pragma once

#include "invoice/itens_fixture.h"
#include "invoice/frmsaida.h"
#include "nfe/geraxml.h"
#include "support/xsd_check.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "registers/fiscal_comum.h"
#include "shell/variaveis.h"
#include "testpaths.h"

#include <QDir>
#include <QFile>

struct PedidosInstall : ItensInstall {
    PedidosInstall()
    {
        banco()->Execute("update empresa set uf = ?", {"SP"});
        // 7891 comes with the item fixture: CST 00, ICMS 18, stock 100, national.
        produto({{"cdbarra", "7892"}, {"cdpro", 2}, {"dspro", "PORCA"}, {"un", "UN"}, {"cdgtin", ""},
                 {"ncm", "73181600"}, {"st", "60"}, {"cfop", "500"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 0},
                 {"ipi", 0}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                 {"venda", 5}, {"qtde", 50}, {"origem", "0"}, {"pesob", 0.1}, {"pesol", 0.1},
                 {"cest", "01.075.00"}});
        produto({{"cdbarra", "7893"}, {"cdpro", 3}, {"dspro", "ARRUELA"}, {"un", "PC"}, {"cdgtin", "7891000100110"},
                 {"ncm", "73182200"}, {"st", "20"}, {"cfop", "102"}, {"Icms", 12}, {"rbcicms", 50}, {"iva", 0},
                 {"ipi", 0}, {"pfcp", 2}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                 {"venda", 100}, {"qtde", 10}, {"origem", "1"}});
        linha("indibt", {{"ncm", "73182200"}, {"tribnac", 13.45}, {"tribimp", 20}, {"pestado", 5},
                         {"pfederal", 8.45}, {"pimportado", 15}, {"pmun", 0}});
        linha("indibt", {{"ncm", "73181600"}, {"tribnac", 13.45}});  // every product's NCM is in the table
        cfop("5405", "0 - Saída", "0 - Não", "1 - Sim", "000", "1 - Sim");
        cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "000", "1 - Sim");
        linha("clientes", {{"cdcli", 7}, {"tipo", "C"}, {"nmcli", "MERCADO BOA VISTA LTDA"},
                           {"cpf", "11.222.333/0001-81"}, {"RG", "110042490114"}, {"rua", "RUA DAS FLORES"},
                           {"nr", "100"}, {"bairro", "CENTRO"}, {"cep", "01001-000"}, {"cidade", "SAO PAULO"},
                           {"uf", "SP"}, {"fone", "1133334444"}, {"email", "compras@boavista.com.br"},
                           {"CDcid", "50308"}, {"cdUF", "35"}, {"CDpais", "1058"}});
        QDir().mkpath(vendas());
        const QString sql = LeFixture("papel.sql");
        db::Database::CreateFromSchema(vendas() + "papel.mdb", sql);
        escrevePrograma("caminho.txt", {vendas()});
        EXPECT_TRUE(text::WriteAllLines(vendas() + "idvda.ini", {" Vendedor "}));
        escreveDados("imped.ini", {"2"});
    }

    QString vendas() const { return root() + "vendas/"; }

    static QString LeFixture(const QString& nome)
    {
        QFile f(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/orders/fixtures/") + nome);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
        return QString::fromUtf8(f.readAll());
    }

    db::DatabasePtr trabalho() const { return db::OpenDatabase(programa() + "nfetmp.mdb"); }
    int linhasTrabalho() const { return trabalho()->Scalar("select count(*) from corponf").toInt(); }
    double item(const QString& coluna, const QString& codigo) const
    {
        return banco()->Scalar("select " + coluna + " from nf_corpo where cdbarra = ?", {codigo}).toDouble();
    }
    QString itemTexto(const QString& coluna, const QString& codigo) const
    {
        return banco()->Scalar("select " + coluna + " from nf_corpo where cdbarra = ?", {codigo}).toString();
    }
};

// The order billing driven from the invoice window: an issuer able to sign an NF-e and the
// invoice begun by the clerk.
struct JanelaPedidoInstall : PedidosInstall {
    clk::TestClock relogio{QDateTime(QDate(2026, 6, 1), QTime(9, 30, 0))};
    JanelaPedidoInstall()
    {
        banco()->Execute("update empresa set nmemp = ?, nmfant = ?, cdUF = ?, cpf = ?, CDcid = ?, CDpais = ?, uf = ?, "
                         "cidade = ?, rua = ?, nr = ?, bairro = ?, cep = ?, RG = ?, Crt = ?",
                         {"NORDELIX COMERCIO LTDA", "NORDELIX", "35", "12345678000195", "50308", "1058", "SP",
                          "SAO PAULO", "RUA UM", "10", "CENTRO", "01001000", "111222330446", "3"});
        Var.UsuarioLogado = "MARIA";
        Var.FormaEmissao = "0";
        Var.ModoIntegracao = "N";
        Var.Ambiente = "2";
    }

    // The invoice begun in the invoice window, its header saved with another recipient.
    void iniciaNota(frmsaida& w) const
    {
        w.Load();
        Var.LayoutNota = "00";
        w.Combo1->clear();
        w.Combo1->addItem("001 NOTA FISCAL ELETRONICA");
        w.Combo1->setCurrentIndex(0);
        w.Combo1_Click();
        w.Command11->click();
        ASSERT_EQ(w.txtnfnr->text(), "1");
        w.txtufemite->setText("SP");
        w.txtform->setText("3");
        w.txtCdCli->setText("7");
        w.txtNatOp->setText("VENDA");
        w.Command2->click();
        w.SSTab1->setCurrentIndex(0);
    }

    // Carrier and payment as the clerk finishes an invoice, then the NF-e writer: the request
    // is schema-valid.
    void ValidaNfe(frmsaida& w) const
    {
        SemFreteEPagamento(w);
        Var.PastaEnvio = root() + "envio/";
        QDir().mkpath(Var.PastaEnvio);
        Var.ModoEmissao = "1";
        nfe::NotaTela tela;
        QString erro;
        ASSERT_TRUE(nfe::NotaTelaDoBanco("1", "1", &tela, &erro)) << erro.toStdString();
        const nfe::ResultadoXml r = nfe::GeraXmlNfe(tela);
        ASSERT_TRUE(r.ok()) << r.erro.toStdString();
        EXPECT_TRUE(xsdcheck::Valida({r.caminho}));
    }
};

