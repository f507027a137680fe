// A supplier as an invoice's recipient (a return of goods to it): its register keeps the town's
// name and state as typed; the IBGE codes the NF-e takes come from the municipality table the
// program ships, by that name in that state, or from the clerk's pick, once, and stay in the
// register.
#include "itens_fixture.h"
#include "nfe/geraxml.h"
#include "platform/clock.h"
#include "platform/xml.h"
#include "support/dialog_script.h"
#include "support/tabela_ibge.h"
#include "support/xsd_check.h"
#include "registers/frmcadfornecedor.h"
#include "registers/frmtabibge.h"
#include "registers/tabibge.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

// The supplier window fills the codes when the name is one town of that state, whatever its
// accents, case and blanks; a name that state does not have, or has twice, is told and picked
// once; no pick leaves the codes empty, and the row is saved all the same.
TEST(DevolucaoAoFornecedor, CadastroDoFornecedorGuardaOsCodigosDoMunicipio)
{
    ItensInstall inst;
    CarregaTabelaIbge(inst.banco());
    // A name the table holds twice in one state (a test's own row).
    inst.linha("tab_ibge", {{"cdUF", "41"}, {"nmuf", "Paraná"}, {"CDcid", "99901"}, {"cidade", "Toledo"},
                            {"cddist", "05"}, {"distrito", "Toledo"}, {"pais", "1058"}});
    DialogScript dialogos;
    struct Caso {
        const char* nome;
        const char* cidade;
        const char* uf;
        const char* aviso;    // the message before the picker; nullptr: none
        const char* escolha;  // the picker's pick; nullptr: none
        const char* codigos;  // CDcid, cdUF and CDpais kept
    };
    const Caso casos[] = {
        {"londrina", "Londrina", "PR", nullptr, nullptr, "13700|41|1058"},
        {"caixa, acentos e brancos", "sao jose dos  PINHAIS", "pr", nullptr, nullptr, "25506|41|1058"},
        {"o primeiro do estado", "ABATIA", "PR", nullptr, nullptr, "00103|41|1058"},
        {"nome que o estado nao tem", "Londrína do Norte", "PR",
         "O município \"Londrína do Norte\" não foi encontrado na tabela do IBGE na UF PR.", "Londrina", "13700|41|1058"},
        {"nome de dois municipios", "TOLEDO", "PR", "Há 2 municípios \"TOLEDO\" na tabela do IBGE na UF PR.", "Toledo", nullptr},
        {"municipio de outro estado sem escolha", "Curitiba", "SC", "na UF SC.", nullptr, "||"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nome = QString("FORNECEDOR %1 LTDA").arg(++n);
        frmcadfornecedor w;
        w.Load();
        w.txtcpf->setText("11.222.333/0001-81");
        w.txtNmCli->setText(nome);
        w.txtnmfant->setText(nome);
        w.txtRua->setText("RUA XV DE NOVEMBRO");
        w.txtNr->setText("700");
        w.txtBairro->setText("CENTRO");
        w.txtCEP->setText("80020310");
        w.txtCidade->setText(QString::fromUtf8(c.cidade));
        w.txtUF->setText(c.uf);
        if (c.aviso) {
            dialogos.expectMsg(QString::fromUtf8(c.aviso));
            EscolheNoSeletorIbge(dialogos, c.escolha, QString::fromUtf8(QString(c.uf).toUpper() == "PR" ? "Paraná" : "Santa Catarina"));
        }
        w.Command1->click();
        dialogos.verify();
        const QString guardados = inst.banco()
                                      ->Scalar("select CDcid || '|' || cdUF || '|' || CDpais from clientes where tipo = 'F' "
                                               "and nmcli = ?",
                                               {nome})
                                      .toString();
        if (c.codigos)
            EXPECT_EQ(guardados, c.codigos);
        else  // one of the two of that name, the one picked
            EXPECT_TRUE(guardados == "27700|41|1058" || guardados == "99901|41|1058") << guardados.toStdString();
        EXPECT_EQ(inst.banco()->Scalar("select cidade from clientes where nmcli = ?", {nome}).toString(),
                  QString::fromUtf8(c.cidade));
    }

    // The row saved again with its town asks nothing and keeps its codes; another town takes its own.
    frmcadfornecedor w;
    w.Load();
    const QVariant cod = inst.banco()->Scalar("select cdcli from clientes where nmcli = 'FORNECEDOR 5 LTDA'");
    const QString antes = inst.banco()->Scalar("select CDcid from clientes where cdcli = ?", {cod}).toString();
    w.txtCdCli->setText(cod.toString());
    w.txtNmCli->setText("FORNECEDOR 5 LTDA");
    w.txtnmfant->setText("FORNECEDOR 5 LTDA");
    w.txtcpf->setText("11.222.333/0001-81");
    w.txtRua->setText("RUA XV DE NOVEMBRO");
    w.txtNr->setText("700");
    w.txtBairro->setText("CENTRO");
    w.txtCEP->setText("80020310");
    w.txtCidade->setText("TOLEDO");
    w.txtUF->setText("PR");
    w.Command1->click();
    dialogos.verify();
    EXPECT_EQ(inst.banco()->Scalar("select CDcid from clientes where cdcli = ?", {cod}).toString(), antes);
}

// The shop's invoice to its supplier in PR, registered by an earlier release with its town's
// name and state only: the header's save ("SALVAR") takes the codes of Curitiba (41 06902,
// 1058) without a question, keeps them in the supplier's register, and the request carries the
// town's code; a name PR does not have is told and picked once.
TEST(DevolucaoAoFornecedor, NotaAoFornecedorLevaOCodigoDoMunicipio)
{
    ItensInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30))};
    EmitenteEmSaoPaulo(inst, "3");
    CarregaTabelaIbge(inst.banco());
    for (const auto& [cod, cidade] : {std::pair{7, "CURITIBA"}, std::pair{8, "CURITIBINHA"}})
        inst.linha("clientes", {{"tipo", "F"}, {"cdcli", cod}, {"nmcli", "DISTRIBUIDORA CURITIBANA LTDA"},
                                {"cpf", "11.222.333/0001-81"}, {"RG", "1234567850"}, {"rua", "RUA XV DE NOVEMBRO"},
                                {"nr", "700"}, {"bairro", "CENTRO"}, {"cep", "80020-310"}, {"cidade", cidade},
                                {"uf", "PR"}, {"CDcid", ""}, {"cdUF", ""}, {"CDpais", ""}});
    DialogScript dialogs;
    {
        // A town PR does not have: told, picked once, kept.
        frmsaida w;
        w.Load();
        IniciaNotaNova(w);
        w.txtCdCli->setText("8");
        dialogs.expectMsg("O município \"CURITIBINHA\" não foi encontrado na tabela do IBGE na UF PR.");
        EscolheNoSeletorIbge(dialogs, "Curitiba", "Paraná");
        w.Command2->click();
        dialogs.verify();
        EXPECT_EQ(w.txtcidadenfe->text(), "06902");
        EXPECT_EQ(inst.banco()->Scalar("select CDcid || cdUF || CDpais from clientes where cdcli = 8").toString(),
                  "06902411058");
        EXPECT_EQ(inst.banco()->Scalar("select CDCIDADE from nf_dados where cdcli = 8").toString(), "06902");
    }

    // The same invoice, taken again and addressed to the supplier whose town's name PR has.
    frmsaida w;
    w.Load();
    dialogs.expectMsg("está em aberto!", dlg::vbYes);
    IniciaNotaNova(w);
    w.txtCdCli->setText("7");
    EXPECT_EQ(w.txtcidadecli->text(), "CURITIBA");
    EXPECT_EQ(w.txtcidadenfe->text(), "");
    w.txtNatOp->setText("DEVOLUCAO DE MERCADORIA");
    w.Command2->click();
    EXPECT_EQ(w.txtufnfe->text(), "41");
    EXPECT_EQ(w.txtcidadenfe->text(), "06902");
    EXPECT_EQ(w.txtpaisnfe->text(), "1058");
    EXPECT_EQ(inst.banco()->Scalar("select cdUF || CDCIDADE || CDpais from nf_dados where cdcli = 7").toString(), "41069021058");
    EXPECT_EQ(inst.banco()->Scalar("select CDcid || cdUF || CDpais from clientes where cdcli = 7").toString(),
              "06902411058");
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w, "7891", "6102");
    w.Command1->click();
    ASSERT_EQ(inst.itens(), 1);

    const nfe::ResultadoXml r = nfe::GeraXmlNfe(nfe::LeNotaTela());
    ASSERT_TRUE(r.ok()) << r.erro.toStdString();
    xml::Document doc;
    QFile f(r.caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(doc.LoadString(QString::fromUtf8(f.readAll())));
    auto v = [&doc](const QString& x) { return doc.SelectSingleNode(x).text(); };
    EXPECT_EQ(v("//dest/enderDest/cMun"), "4106902");
    EXPECT_EQ(v("//dest/enderDest/xMun"), "CURITIBA");
    EXPECT_EQ(v("//dest/enderDest/UF"), "PR");
    EXPECT_EQ(v("//dest/enderDest/cPais"), "1058");
    dialogs.verify();
    EXPECT_TRUE(xsdcheck::Valida({r.caminho}));
}
