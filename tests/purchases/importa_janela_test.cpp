// The product and client import windows driven as a clerk drives them: the folder of
// PathXml.txt, a file or the whole folder captured, the grid corrected, the items registered
// as products and the recipients as customers, the capture left pending and resumed.
#include "importa_xml_support.h"
#include "etapas_andamento.h"
#include "support/ambiente_nota.h"
#include "support/fora_da_assinatura.h"
#include "outros_documentos.h"

#include "platform/clock.h"
#include "platform/listas.h"
#include "purchases/frmImporta.h"
#include "purchases/frmImportaCliXmlNFe.h"
#include "registers/fiscal_comum.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/menu_principal.h"
#include "shell/variaveis.h"
#include "support/qt_env.h"

#include <algorithm>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

struct ImportaJanela : ::testing::Test {
    ImportaXmlInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0))};
    DialogScript dialogos;

    void SetUp() override { inst.escreveDados("PathXml.txt", {inst.pastaXml, "outra linha"}); }

    static void seleciona(JanelaImportaXml& w, const QString& nome)
    {
        const auto achados = w.File1->findItems(nome, Qt::MatchExactly);
        ASSERT_EQ(achados.size(), 1) << nome.toStdString();
        w.File1->setCurrentItem(achados.front());
    }
    static QStringList arquivos(const JanelaImportaXml& w)
    {
        QStringList nomes;
        for (int i = 0; i < w.File1->ListCount(); ++i)
            nomes << w.File1->List(i);
        return nomes;
    }
    int tmp(const QString& sql) { return inst.conta(inst.tmp, sql); }
};

TEST_F(ImportaJanela, ProdutosDeUmaNotaCorrigidosNaGradeECadastrados)
{
    inst.copia("nfe400_proc_tabulado.xml", "a_nfe400.xml");
    inst.copia("cfe007_sat.xml", "b_cupom.xml");
    inst.escreve("leia.txt", "nada");
    inst.escrevePrograma("xmlimport.txt", {"Canc", "Canc", "Canc", "Canc"});
    inst.insere(inst.banco(), "produtos", {{"cdbarra", "7891234567895"}, {"dspro", "PARAFUSO JA CADASTRADO"}});

    frmImporta w;
    ASSERT_TRUE(w.Load());
    EXPECT_FALSE(QFile::exists(inst.programa() + "xmlimport.txt"));
    EXPECT_EQ(dialogos.beeps(), 0);
    EXPECT_EQ(w.windowTitle(), "Importa XML (NFe 2.0, 3.0 e CFe 0.06, 0.07)");
    EXPECT_EQ(w.Dir1->text(), inst.pastaXml);
    EXPECT_EQ(arquivos(w), QStringList({"a_nfe400.xml", "b_cupom.xml"}));
    EXPECT_FALSE(w.Command5->isEnabled());

    dialogos.expectMsg("Erro! Selecione um arquivo!");
    w.Command1->click();

    seleciona(w, "a_nfe400.xml");
    dialogos.expectMsg("Confirma a importação do arquivo abaixo?", dlg::vbNo);
    w.Command1->click();
    EXPECT_EQ(w.DBGrid2->rowCount(), 0);
    dialogos.expectMsg(inst.pastaXml + "a_nfe400.xml", dlg::vbYes);
    w.Command1->click();
    ASSERT_EQ(w.DBGrid2->rowCount(), 3);
    EXPECT_EQ(w.txtverxml->text(), "3.10");
    EXPECT_EQ(w.CodLayoutXml, "3");
    EXPECT_EQ(w.txtmodelo->text(), "55");
    EXPECT_EQ(w.txtSerie->text(), "1");
    EXPECT_EQ(w.txtNF->text(), "4567");
    EXPECT_EQ(w.txtdte->text(), "10/03/2026");
    EXPECT_EQ(w.DBGrid2->texto(1, "cdpro"), "ARR-10");
    EXPECT_EQ(w.DBGrid2->texto(0, "vrun"), "0,0000");

    // The clerk corrects the second item's description and price and leaves the row.
    w.DBGrid2->setCurrentCell(1, w.DBGrid2->coluna("dspro"));
    w.DBGrid2->item(1, w.DBGrid2->coluna("dspro"))->setText("Arruela lisa M10");
    w.DBGrid2->item(1, w.DBGrid2->coluna("vrun"))->setText("0,35");
    EXPECT_FALSE(w.DBGrid2->item(1, w.DBGrid2->coluna("ncm"))->flags() & Qt::ItemIsEditable);
    w.DBGrid2->setCurrentCell(2, 0);
    EXPECT_EQ(inst.tmp->Scalar("select dspro || '|' || vrun from nfitem where cdpro = 'ARR-10'").toString(),
              "Arruela lisa M10|0.35");

    // The third item is dropped: the button wakes up on a double click only.
    emit w.DBGrid2->cellDoubleClicked(2, 0);
    ASSERT_TRUE(w.Command5->isEnabled());
    dialogos.expectMsg("Confirma a exclusão do item selecionado?", dlg::vbYes);
    w.Command5->click();
    EXPECT_FALSE(w.Command5->isEnabled());
    EXPECT_EQ(w.DBGrid2->rowCount(), 2);

    dialogos.expectMsg("Confirma a operação?", dlg::vbYes).expectMsg("Informe como preencher o Pis e o Cofins!");
    w.Command4->click();
    EXPECT_EQ(tmp("select count(*) from nfitem"), 2);

    w.cboPis->setCurrentIndex(1);
    dialogos.expectMsg("Confirma a operação?", dlg::vbYes).expectMsg("Concluído!");
    w.Command4->click();
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbInformation);
    EXPECT_EQ(dialogos.beeps(), 1);  // the screw was registered already
    EXPECT_EQ(w.DBGrid2->rowCount(), 0);
    auto p = inst.banco()->OpenRecordset("select * from produtos where cdbarra = 'ARR-10'");
    ASSERT_EQ(p.RecordCount(), 1);
    EXPECT_EQ(p["dspro"].toString(), "ARRUELA LISA M10");
    EXPECT_DOUBLE_EQ(p["venda"].toDouble(), 0.35);
    EXPECT_DOUBLE_EQ(p["cstpis"].toDouble(), 8);
    EXPECT_EQ(inst.banco()->Scalar("select dspro from produtos where cdbarra = '7891234567895'").toString(),
              "PARAFUSO JA CADASTRADO");
    EXPECT_EQ(inst.conta(inst.banco(), "select count(*) from produtos"), 2);

    dialogos.expectMsg("Confirma a saída da tela sem apagar os dados dos xml(s) capturado(s)?", dlg::vbYes);
    w.Command3->click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(tmp("select count(*) from nfdados"), 1);
}

TEST_F(ImportaJanela, PastaInteiraComArquivoQuebradoListadoEPulado)
{
    inst.copia("nfe200_uma_linha.xml", "a_nfe200.xml");
    const QString inteira = QString::fromUtf8(QByteArray("<NFe><infNFe><ide><nNF>1</nNF><dhEmi>2024"));
    inst.escreve("b_cortada.xml", inteira);
    inst.copia("nfe310_linhas.xml", "c_nfe310.xml");
    inst.copia("nfe400_proc_tabulado.xml", "d_nfe400.xml");
    inst.insere(inst.tmp, "nfdados", {{"nf", "ANTIGA"}});

    frmImporta w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(dialogos.beeps(), 1);  // no marker of the capture window
    dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes)
        .expectMsg("b_cortada.xml");
    w.Command6->click();
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbExclamation);
    EXPECT_EQ(inst.tmp->Scalar("select group_concat(nf, '|') from (select nf from nfdados order by rowid)").toString(),
              "89|123|4567");
    EXPECT_EQ(tmp("select count(*) from nfitem"), 9);
    EXPECT_EQ(tmp("select count(*) from nfitem where cditem = 1"), 3);
    EXPECT_EQ(w.DBGrid2->rowCount(), 9);
    EXPECT_EQ(w.txtverxml->text(), "3.10");
    EXPECT_EQ(w.txtNF->text(), "4567");
    EXPECT_EQ(w.lblprogresso->text(), "");
    EXPECT_TRUE(w.isEnabled());

    // "SAIR" empties the items only; the headers left alone ask nothing on the next opening.
    dialogos.expectMsg("Confirma a saída da tela?", dlg::vbYes);
    w.Command2->click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(tmp("select count(*) from nfitem"), 0);
    EXPECT_EQ(tmp("select count(*) from nfdados"), 3);
    frmImporta outra;
    ASSERT_TRUE(outra.Load());
    EXPECT_TRUE(dialogos.inputs().empty());

    // A folder without XML files: both tables emptied, an empty grid, no message.
    QDir().mkpath(inst.root() + "vazia");
    outra.Dir1->setText(inst.root() + "vazia/");
    EXPECT_EQ(outra.File1->ListCount(), 0);
    dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes);
    outra.Command6->click();
    EXPECT_EQ(tmp("select count(*) from nfdados"), 0);
    EXPECT_EQ(outra.DBGrid2->rowCount(), 0);
}

TEST_F(ImportaJanela, CapturaPendenteContinuadaOuDescartada)
{
    inst.insere(inst.tmp, "nfdados", {{"nf", "11"}, {"serie", "1"}, {"dte", "2024-05-01"}, {"Chave", "0"}});
    inst.insere(inst.tmp, "nfdados", {{"nf", "22"}, {"serie", "3"}, {"dte", "2024-05-02"}, {"Chave", "0"}});
    inst.insere(inst.tmp, "nfitem", {{"cditem", 1}, {"cdpro", "A"}, {"dspro", "ITEM A"}});

    // Only "0" or "1", exactly, answers the question.
    dialogos.queueInput("2").queueInput(" 0").queueInputCancel().queueInput("").queueInput("0");
    frmImporta w;
    ASSERT_TRUE(w.Load());
    ASSERT_EQ(dialogos.inputs().size(), 5u);
    EXPECT_EQ(dialogos.inputs().front().title, "CAPTURA DO XML");
    EXPECT_TRUE(dialogos.inputs().front().prompt.contains("0 - CONTINUAR A ATUAL NOTA FISCAL\r\n1 - CANCELAR"));
    EXPECT_EQ(w.txtmodelo->text(), "55");
    EXPECT_EQ(w.txtNF->text(), "22");
    EXPECT_EQ(w.txtSerie->text(), "3");
    EXPECT_EQ(w.txtdte->text(), "02/05/2024");
    EXPECT_EQ(w.DBGrid2->rowCount(), 1);

    dialogos.queueInput("1");
    frmImporta descarta;
    ASSERT_TRUE(descarta.Load());
    EXPECT_EQ(tmp("select count(*) from nfdados") + tmp("select count(*) from nfitem"), 0);
    EXPECT_EQ(descarta.DBGrid2->rowCount(), 0);

    // Items without a header are no pending capture: no question, the items stay.
    inst.insere(inst.tmp, "nfitem", {{"cditem", 1}, {"cdpro", "B"}});
    frmImporta soItens;
    ASSERT_TRUE(soItens.Load());
    EXPECT_EQ(dialogos.inputs().size(), 6u);
    EXPECT_EQ(soItens.DBGrid2->rowCount(), 1);
}

TEST_F(ImportaJanela, F3LigaOItemAoProdutoEscolhido)
{
    inst.copia("nfe310_linhas.xml", "nota.xml");
    janelas::Registra("frmbuscaproduto", [] { Var.RetornoBusca = QStringLiteral(" P-77 "); });
    frmImporta w;
    ASSERT_TRUE(w.Load());
    seleciona(w, "nota.xml");
    dialogos.expectMsg("Confirma a importação", dlg::vbYes);
    w.Command1->click();
    w.DBGrid2->setFocus();
    w.DBGrid2->setCurrentCell(1, 0);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(w.DBGrid2, &f3);
    janelas::Reinicia();
    EXPECT_EQ(inst.tmp->Scalar("select group_concat(coalesce(cdproi, ''), '|') from "
                               "(select cdproi from nfitem order by cditem)")
                  .toString(),
              "|P-77|");
}

TEST_F(ImportaJanela, DestinatariosDaPastaViramClientes)
{
    inst.copia("nfe400_proc_tabulado.xml", "a_nfe400.xml");
    inst.escreve("b_cpf.xml", NotaComDestinatario("<dest><CPF>52998224725</CPF><xNome>Maria da Silva</xNome>"
                                                  "<enderDest><xMun>Itu</xMun><UF>SP</UF><fone>1140041234</fone>"
                                                  "</enderDest></dest>"));
    inst.escreve("c_sem_dest.xml", NotaComDestinatario(""));
    inst.escreve("d_mesmo_cnpj.xml", NotaComDestinatario("<dest><CNPJ>12345678000195</CNPJ><xNome>OUTRO NOME"
                                                         "</xNome></dest>"));
    inst.escreve("e_cortada.xml", "<NFe><dest><CNPJ>1");
    inst.insere(inst.banco(), "clientes", {{"tipo", "T"}, {"nmcli", "TRANSPORTADORA"}, {"cpf", ""}});

    frmImportaCliXmlNFe w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.windowTitle(), "Captura Destinatário do XML da Nfe");
    EXPECT_EQ(dialogos.beeps(), 0);
    dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes).expectMsg("e_cortada.xml");
    w.Command6->click();
    ASSERT_EQ(w.DBGrid2->rowCount(), 4);
    EXPECT_EQ(w.DBGrid2->texto(0, "razao"), "");
    EXPECT_EQ(w.DBGrid2->texto(1, "razao"), "COMERCIAL DE FERRAGENS MODELO LTDA");
    EXPECT_EQ(w.DBGrid2->texto(1, "cpf"), "12.345.678/0001-95");
    EXPECT_EQ(w.DBGrid2->texto(1, "cidade"), "CAMPINAS");
    EXPECT_EQ(w.DBGrid2->texto(2, "razao"), "MARIA DA SILVA");
    EXPECT_EQ(w.DBGrid2->texto(2, "cpf"), "529.982.247-25");
    EXPECT_EQ(w.DBGrid2->texto(2, "fone"), "1140041234");
    EXPECT_EQ(w.DBGrid2->texto(3, "razao"), "OUTRO NOME");

    dialogos.expectMsg("Confirma a operação?", dlg::vbYes)
        .expectMsg("Concluído!")
        .expectMsg("1 destinatário(s) sem CPF/CNPJ válido");
    w.Command4->click();
    EXPECT_EQ(dialogos.beeps(), 1);  // the second invoice to the same CNPJ
    auto c = inst.banco()->OpenRecordset("select * from clientes where tipo = 'C' order by nmcli");
    ASSERT_EQ(c.RecordCount(), 2);
    EXPECT_EQ(c["nmcli"].toString(), "COMERCIAL DE FERRAGENS MODELO LTDA");
    EXPECT_EQ(c["cdUF"].toString() + c["CDcid"].toString(), "3509502");
    c.MoveNext();
    EXPECT_EQ(c["nmcli"].toString(), "MARIA DA SILVA");
    EXPECT_EQ(c["cpf"].toString(), "529.982.247-25");
    EXPECT_EQ(c["cidade"].toString(), "ITU");
    EXPECT_EQ(w.DBGrid2->rowCount(), 1);

    // The row left over is offered on the next opening; "1" drops it.
    dialogos.expectMsg("Confirma a saída da tela sem apagar", dlg::vbYes);
    w.Command3->click();
    dialogos.queueInput("1");
    frmImportaCliXmlNFe outra;
    ASSERT_TRUE(outra.Load());
    EXPECT_EQ(tmp("select count(*) from Clientes"), 0);

    // The same file captured twice leaves one row; "SAIR" empties the list.
    for (int i = 0; i < 2; ++i) {
        seleciona(outra, "b_cpf.xml");
        dialogos.expectMsg("Confirma a importação do arquivo abaixo?", dlg::vbYes);
        outra.Command1->click();
    }
    EXPECT_EQ(outra.DBGrid2->rowCount(), 1);
    emit outra.DBGrid2->cellDoubleClicked(0, 0);
    dialogos.expectMsg("Confirma a exclusão do item selecionado?", dlg::vbNo);
    outra.Command5->click();
    EXPECT_FALSE(outra.Command5->isEnabled());
    EXPECT_EQ(outra.DBGrid2->rowCount(), 1);
    dialogos.expectMsg("Confirma a saída da tela?", dlg::vbYes);
    outra.Command2->click();
    EXPECT_EQ(tmp("select count(*) from Clientes"), 0);
}

// A recipient whose municipality the one rule refuses (Campinas's code with a wrong check digit;
// Belo Horizonte's under UF SP) registers no customer of the list, which stays whole: the message
// names its line in the list, its file, the party and the code. Taken off the list, the others are
// registered.
TEST_F(ImportaJanela, DestinatarioComMunicipioRecusadoNaoCadastraNenhum)
{
    const struct {
        const char *cmun, *motivo;
    } casos[] = {
        {"3509503", "O código IBGE do município 3509503 "},
        {"3106200", "O código IBGE do município 3106200 é de um município de MG, não da UF SP."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cmun);
        for (const QString& f : QDir(inst.pastaXml).entryList(QDir::Files))
            QFile::remove(inst.pastaXml + f);
        inst.copia("nfe400_proc_tabulado.xml", "a_nfe400.xml");
        inst.escreve("b_errado.xml",
                     NotaComDestinatario(QStringLiteral("<dest><CNPJ>11444777000161</CNPJ><xNome>Mercado Errado</xNome>"
                                                        "<enderDest><xLgr>Rua A</xLgr><nro>1</nro><xBairro>Centro"
                                                        "</xBairro><cMun>%1</cMun><xMun>Campinas</xMun><UF>SP</UF>"
                                                        "<CEP>13000000</CEP></enderDest></dest>")
                                             .arg(c.cmun)));
        frmImportaCliXmlNFe w;
        ASSERT_TRUE(w.Load());
        dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes);
        w.Command6->click();
        ASSERT_EQ(w.DBGrid2->rowCount(), 2);
        EXPECT_EQ(w.DBGrid2->texto(1, "razao"), "MERCADO ERRADO");
        dialogos.expectMsg("Confirma a operação?", dlg::vbYes)
            .expectMsg(QStringLiteral("Erro! O destinatário da linha 2 da lista (arquivo b_errado.xml): "
                                      "MERCADO ERRADO (11.444.777/0001-61): ") +
                       QString::fromUtf8(c.motivo));
        w.Command4->click();
        dialogos.verify();
        EXPECT_TRUE(dialogos.messages().back().prompt.contains(QStringLiteral("Nenhum cliente foi cadastrado")));
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
        EXPECT_EQ(inst.conta(inst.banco(), "select count(*) from clientes where tipo = 'C'"), 0);
        EXPECT_EQ(w.DBGrid2->rowCount(), 2);
        // The recipient taken off the list, the other is registered.
        w.DBGrid2->setCurrentCell(1, 0);
        emit w.DBGrid2->cellDoubleClicked(1, 0);
        dialogos.expectMsg("Confirma a exclusão do item selecionado?", dlg::vbYes);
        w.Command5->click();
        ASSERT_EQ(w.DBGrid2->rowCount(), 1);
        dialogos.expectMsg("Confirma a operação?", dlg::vbYes).expectMsg("Concluído!");
        w.Command4->click();
        dialogos.verify();
        EXPECT_EQ(inst.conta(inst.banco(), "select count(*) from clientes where tipo = 'C'"), 1);
        dialogos.expectMsg("Confirma a saída da tela", dlg::vbYes);
        w.Command2->click();
        inst.banco()->Execute("delete from clientes");
    }
}

TEST_F(ImportaJanela, PastaDoPathXmlInexistenteAbreAPastaDoPrograma)
{
    inst.escreveDados("PathXml.txt", {"X:\\NAO\\EXISTE"});
    dialogos.expectMsg("X:\\NAO\\EXISTE");
    frmImportaCliXmlNFe w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.Dir1->text(), inst.programa());
}

TEST(ImportaXmlMenu, ImportacoesAbremAsDuasJanelas)
{
    ImportaXmlInstall inst;
    janelas::Reinicia();
    ASSERT_NE(menuprincipal::Procura("Uti_Import"), nullptr);
    DialogScript dialogos;
    QStringList titulos;
    dialogos.onModal<frmImporta>([&](frmImporta& f) {
        titulos << f.windowTitle();
        return 0;
    });
    dialogos.onModal<frmImportaCliXmlNFe>([&](frmImportaCliXmlNFe& f) {
        titulos << f.windowTitle();
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmImporta"));
    EXPECT_TRUE(janelas::Abre("frmImportaCliXmlNFe"));
    EXPECT_EQ(titulos, QStringList({"Importa XML (NFe 2.0, 3.0 e CFe 0.06, 0.07)", "Captura Destinatário do XML da Nfe"}));
}

// Nothing that can be registered: the count comes first and says so as a warning, then why
// each item stayed in the list; never "Concluído!". Items registered already are no success
// either.
TEST_F(ImportaJanela, NenhumProdutoCadastradoEAvisoENaoConcluido)
{
    inst.insere(inst.tmp, "nfdados", {{"nf", "11"}, {"serie", "1"}, {"dte", "2026-03-01"}, {"Chave", "0"}});
    inst.insere(inst.tmp, "nfitem", {{"cditem", 1}, {"cdpro", ""}, {"cean", ""}, {"dspro", "SEM CODIGO"}, {"ncm", "73181500"}});
    inst.insere(inst.tmp, "nfitem", {{"cditem", 2}, {"cdpro", "  "}, {"cean", ""}, {"dspro", "SO BRANCOS"}, {"ncm", "73181500"}});
    inst.insere(inst.tmp, "nfitem", {{"cditem", 3}, {"cdpro", "X1"}, {"cean", ""}, {"dspro", "NCM CURTO"}, {"ncm", "7318"}});
    dialogos.queueInput("0");
    frmImporta w;
    ASSERT_TRUE(w.Load());
    ASSERT_EQ(w.DBGrid2->rowCount(), 3);
    w.cboPis->setCurrentIndex(1);
    const int produtos = inst.conta(inst.banco(), "select count(*) from produtos");
    dialogos.expectMsg("Confirma a operação?", dlg::vbYes)
        .expectMsg(QString("Nenhum produto foi cadastrado."))
        .expectMsg(QString("2 item(ns) sem código de barras nem código do produto não foram cadastrados"))
        .expectMsg(QString("1 item(ns) com NCM incompleto"));
    w.Command4->click();
    dialogos.verify();
    ASSERT_EQ(dialogos.messages().size(), 4u);
    EXPECT_EQ(dialogos.messages()[1].buttons, dlg::vbExclamation);
    for (const auto& m : dialogos.messages())
        EXPECT_FALSE(m.prompt.contains(QString("Concluído"))) << m.prompt.toStdString();
    EXPECT_EQ(inst.conta(inst.banco(), "select count(*) from produtos"), produtos);
    EXPECT_EQ(w.DBGrid2->rowCount(), 3);

    // Only items whose products are registered already: nothing new, said as such.
    inst.tmp->Execute("delete from nfitem");
    if (tmp("select count(*) from nfdados") == 0)
        inst.insere(inst.tmp, "nfdados", {{"nf", "11"}, {"serie", "1"}, {"dte", "2026-03-01"}, {"Chave", "0"}});
    inst.insere(inst.banco(), "produtos", {{"cdbarra", "X2"}, {"dspro", "JA CADASTRADO"}});
    inst.insere(inst.tmp, "nfitem", {{"cditem", 1}, {"cdpro", "X2"}, {"cean", ""}, {"dspro", "JA"}, {"ncm", "73181500"}});
    dialogos.queueInput("0");
    frmImporta outra;
    ASSERT_TRUE(outra.Load());
    outra.cboPis->setCurrentIndex(1);
    dialogos.expectMsg("Confirma a operação?", dlg::vbYes)
        .expectMsg(QString("Nenhum produto foi cadastrado: os 1 item(ns) já tinham cadastro."));
    outra.Command4->click();
    dialogos.verify();
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbExclamation);
    EXPECT_EQ(inst.conta(inst.banco(), "select count(*) from produtos"), produtos + 1);
}

TEST_F(ImportaJanela, NenhumClienteCadastradoEAvisoENaoConcluido)
{
    inst.escreve("a_cpf_errado.xml", NotaComDestinatario("<dest><CPF>52998224724</CPF><xNome>CPF ERRADO</xNome></dest>"));
    inst.escreve("b_ja_cliente.xml",
                 NotaComDestinatario("<dest><CNPJ>11444777000161</CNPJ><xNome>JA CLIENTE</xNome></dest>", "11"));
    inst.insere(inst.banco(), "clientes", {{"tipo", "C"}, {"nmcli", "JA CLIENTE"}, {"cpf", "11.444.777/0001-61"}});
    const int clientes = inst.conta(inst.banco(), "select count(*) from clientes");
    frmImportaCliXmlNFe w;
    ASSERT_TRUE(w.Load());
    dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes);
    w.Command6->click();
    ASSERT_EQ(w.DBGrid2->rowCount(), 2);
    const size_t antes = dialogos.messages().size();
    dialogos.expectMsg("Confirma a operação?", dlg::vbYes)
        .expectMsg(QString("Nenhum cliente foi cadastrado."))
        .expectMsg(QString("1 destinatário(s) sem CPF/CNPJ válido"));
    w.Command4->click();
    dialogos.verify();
    ASSERT_EQ(dialogos.messages().size(), antes + 3);
    EXPECT_EQ(dialogos.messages()[antes + 1].buttons, dlg::vbExclamation);
    for (const auto& m : dialogos.messages())
        EXPECT_FALSE(m.prompt.contains(QString("Concluído"))) << m.prompt.toStdString();
    EXPECT_EQ(inst.conta(inst.banco(), "select count(*) from clientes"), clientes);

    // The list holding only a customer registered already.
    inst.tmp->Execute("delete from Clientes");
    inst.tmp->Execute("insert into Clientes (razao, cpf) values ('JA CLIENTE', '11.444.777/0001-61')");
    dialogos.queueInput("0");
    frmImportaCliXmlNFe outra;
    ASSERT_TRUE(outra.Load());
    ASSERT_EQ(outra.DBGrid2->rowCount(), 1);
    dialogos.expectMsg("Confirma a operação?", dlg::vbYes)
        .expectMsg(QString("Nenhum cliente foi cadastrado: os 1 destinatário(s) já tinham cadastro."));
    outra.Command4->click();
    dialogos.verify();
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbExclamation);
}

// A sale price typed into the grid that is no number, the cell still open, stops the
// registration naming the column and the row; a price typed and the window closed by its title
// bar, the cell still open, stays with the capture.
TEST_F(ImportaJanela, PrecoRecusadoNaGradeNaoCadastraEOPrecoDigitadoFicaAoFechar)
{
    inst.copia("nfe400_proc_tabulado.xml", "a_nfe400.xml");
    frmImporta w;
    ASSERT_TRUE(qtenv::showActive(&w));
    seleciona(w, "a_nfe400.xml");
    dialogos.expectMsg("Confirma a importação do arquivo abaixo?", dlg::vbYes);
    w.Command1->click();
    ASSERT_EQ(w.DBGrid2->rowCount(), 3);
    w.cboPis->setCurrentIndex(1);
    const int preco = w.DBGrid2->coluna("vrun");
    auto digita = [&](const QString& texto) {
        w.DBGrid2->setFocus();
        w.DBGrid2->setCurrentCell(1, preco);
        qtenv::typeOnScreen(w.DBGrid2, texto);
        ASSERT_TRUE(w.DBGrid2->viewport()->isAncestorOf(QApplication::focusWidget()));
    };

    digita("abc");
    dialogos.expectMsg("Valor numérico inválido na coluna \"Vr Venda\", linha 2: abc");
    w.Command4->click();
    dialogos.verify();
    EXPECT_EQ(inst.conta(inst.banco(), "select count(*) from produtos"), 0);
    EXPECT_EQ(tmp("select count(*) from nfitem"), 3);
    EXPECT_EQ(w.DBGrid2->texto(1, "vrun"), "0,0000");

    digita("9,99");
    w.close();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_DOUBLE_EQ(inst.tmp->Scalar("select vrun from nfitem where cdpro = 'ARR-10'").toDouble(), 9.99);
}

// A recipient's file with a DOCTYPE is refused and named; its entity's text never becomes a
// customer's name, and the other files of the folder are captured.
TEST_F(ImportaJanela, ArquivoComDoctypeRecusadoSemCadastrarOTextoDaEntidade)
{
    inst.escreve("a_bom.xml", NotaComDestinatario("<dest><CPF>52998224725</CPF><xNome>Maria da Silva</xNome>"
                                                  "<enderDest><xMun>Itu</xMun><UF>SP</UF></enderDest></dest>"));
    QString comDoctype = NotaComDestinatario("<dest><CNPJ>12345678000195</CNPJ><xNome>&XXE;</xNome>"
                                             "<enderDest><xMun>Itu</xMun><UF>SP</UF></enderDest></dest>",
                                             "11");
    comDoctype.insert(comDoctype.indexOf("?>") + 2, "<!DOCTYPE NFe [<!ENTITY XXE \"EMPRESA FALSA\">]>");
    inst.escreve("b_doctype.xml", comDoctype);

    frmImportaCliXmlNFe w;
    ASSERT_TRUE(w.Load());
    dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes).expectMsg("b_doctype.xml");
    w.Command6->click();
    dialogos.verify();
    EXPECT_TRUE(dialogos.messages().back().prompt.contains("DOCTYPE")) << dialogos.messages().back().prompt.toStdString();
    ASSERT_EQ(w.DBGrid2->rowCount(), 1);
    EXPECT_EQ(w.DBGrid2->texto(0, "razao"), "MARIA DA SILVA");

    dialogos.expectMsg("Confirma a operação?", dlg::vbYes).expectMsg("Concluído!");
    w.Command4->click();
    EXPECT_EQ(inst.banco()->Scalar("select group_concat(nmcli, '|') from clientes where tipo = 'C'").toString(),
              "MARIA DA SILVA");
}

// The product and customer imports take a supplier's file as the purchase capture does: one
// whose protocol is a rejection or a denial is skipped and named with its status, whether
// captured alone or with its folder; an authorised one and a bare NF-e are read.
TEST_F(ImportaJanela, NotaRecusadaOuDenegadaNaoECapturadaPelasImportacoes)
{
    const auto comProtocolo = [](const QString& numero, const QString& protocolo) {
        QString nota = NotaComDestinatario(QStringLiteral("<dest><CNPJ>12345678000195</CNPJ><xNome>DESTINO ") +
                                               numero + QStringLiteral("</xNome></dest>"),
                                           numero);
        nota.replace(QStringLiteral("<NFe>"), QStringLiteral("<nfeProc versao=\"4.00\"><NFe>"));
        return nota + QStringLiteral("<protNFe versao=\"4.00\"><infProt><chNFe>1</chNFe>") + protocolo +
               QStringLiteral("</infProt></protNFe></nfeProc>");
    };
    inst.escreve("a_rejeitada.xml", comProtocolo("11", "<cStat>539</cStat><xMotivo>Rejeicao: Duplicidade de NF-e"
                                                       "</xMotivo>"));
    inst.escreve("b_denegada.xml", comProtocolo("12", "<cStat>302</cStat><xMotivo>Uso Denegado</xMotivo>"));
    inst.escreve("c_fora_prazo.xml", comProtocolo("13", "<cStat>150</cStat><xMotivo>Autorizado</xMotivo>"));
    inst.escreve("d_sem_protocolo.xml", NotaComDestinatario(QStringLiteral("<dest><CNPJ>11444777000161</CNPJ>"
                                                                           "<xNome>DESTINO 14</xNome></dest>"),
                                                            QStringLiteral("14")));
    const QString rejeitada = QStringLiteral("(539 - Rejeicao: Duplicidade de NF-e)");
    const QString denegada = QStringLiteral("(302 - Uso Denegado)");

    {
        frmImporta w;
        ASSERT_TRUE(w.Load());
        dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes)
            .expectMsg("a_rejeitada.xml: A NF-e do arquivo não foi autorizada pela SEFAZ " + rejeitada +
                       ": somente NF-e autorizada (100 ou 150) é importada.\r\nb_denegada.xml: A NF-e do arquivo "
                       "não foi autorizada pela SEFAZ " + denegada);
        w.Command6->click();
        dialogos.verify();
        EXPECT_EQ(inst.tmp->Scalar("select group_concat(nf, '|') from (select nf from nfdados order by rowid)")
                      .toString(),
                  "13|14");
        EXPECT_EQ(w.DBGrid2->rowCount(), 2);

        // One file alone: refused, the list left as it was.
        seleciona(w, "b_denegada.xml");
        dialogos.expectMsg("Confirma a importação do arquivo abaixo?", dlg::vbYes)
            .expectMsg("b_denegada.xml não pôde ser capturado: A NF-e do arquivo não foi autorizada pela SEFAZ " +
                       denegada);
        w.Command1->click();
        dialogos.verify();
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
        EXPECT_EQ(w.DBGrid2->rowCount(), 2);
        dialogos.expectMsg("Confirma a saída da tela?", dlg::vbYes);
        w.Command2->click();
    }
    frmImportaCliXmlNFe c;
    ASSERT_TRUE(c.Load());
    dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes)
        .expectMsg("a_rejeitada.xml: A NF-e do arquivo não foi autorizada pela SEFAZ " + rejeitada);
    c.Command6->click();
    dialogos.verify();
    ASSERT_EQ(c.DBGrid2->rowCount(), 2);
    EXPECT_EQ(c.DBGrid2->texto(0, "razao"), "DESTINO 13");
    EXPECT_EQ(c.DBGrid2->texto(1, "razao"), "DESTINO 14");
    seleciona(c, "a_rejeitada.xml");
    dialogos.expectMsg("Confirma a importação do arquivo abaixo?", dlg::vbYes).expectMsg(rejeitada);
    c.Command1->click();
    dialogos.verify();
    EXPECT_EQ(c.DBGrid2->rowCount(), 2);
}

// The product and customer imports refuse what the capture refuses: a protocol of another
// note (its key, its digest), a note changed after it was signed and a document of another kind, each file named with what it is,
// in a folder capture and alone; a CT-e's recipient is no customer. The authorised file and
// its protocol without a digest are read.
TEST_F(ImportaJanela, ProtocoloDeOutraNotaEOutrosDocumentosNaoSaoImportados)
{
    QByteArray original;
    {
        QFile f(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/purchases/fixtures/nfe400_proc_tabulado.xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original = f.readAll();
    }
    const auto casos = outros_documentos::Casos(original, "35240511222333000181550010000045671123456780",
                                                "RhLLAzMn5qso6tdgwtJ20Bjlazk=");
    for (const auto& caso : casos)
        inst.escreve(caso.nome, QString::fromUtf8(caso.conteudo));
    const auto confereRecusas = [&](const QString& mensagem) {
        for (const auto& caso : casos) {
            SCOPED_TRACE(caso.nome);
            EXPECT_EQ(mensagem.contains(QString::fromLatin1(caso.nome) + ": " + caso.recusa), !caso.recusa.isEmpty())
                << mensagem.toStdString();
        }
    };
    const auto umaASo = [&](auto& w, int linhas) {
        for (const auto& caso : casos) {
            if (caso.recusa.isEmpty())
                continue;
            SCOPED_TRACE(caso.nome);
            seleciona(w, caso.nome);
            dialogos.expectMsg("Confirma a importação do arquivo abaixo?", dlg::vbYes)
                .expectMsg(QString::fromLatin1(caso.nome) + " não pôde ser capturado: " + caso.recusa);
            w.Command1->click();
            dialogos.verify();
            EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
            EXPECT_EQ(w.DBGrid2->rowCount(), linhas);
        }
    };
    {
        frmImporta w;
        ASSERT_TRUE(w.Load());
        dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes).expectMsg("a_protocolo_de_outra.xml: ");
        w.Command6->click();
        dialogos.verify();
        confereRecusas(dialogos.messages().back().prompt);
        EXPECT_EQ(tmp("select count(*) from nfdados"),
                  std::count_if(casos.begin(), casos.end(), [](const auto& caso) { return caso.recusa.isEmpty(); }));
        const int linhas = w.DBGrid2->rowCount();
        EXPECT_GT(linhas, 0);
        umaASo(w, linhas);
        dialogos.expectMsg("Confirma a saída da tela?", dlg::vbYes);
        w.Command2->click();
    }
    frmImportaCliXmlNFe c;
    ASSERT_TRUE(c.Load());
    dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes).expectMsg("a_protocolo_de_outra.xml: ");
    c.Command6->click();
    dialogos.verify();
    confereRecusas(dialogos.messages().back().prompt);
    const int linhas = c.DBGrid2->rowCount();
    EXPECT_GT(linhas, 0);
    for (int i = 0; i < linhas; ++i)
        EXPECT_NE(c.DBGrid2->texto(i, "razao"), outros_documentos::kDestinatario);
    umaASo(c, linhas);
    EXPECT_EQ(tmp(QStringLiteral("select count(*) from Clientes where razao = '%1'")
                      .arg(QString::fromLatin1(outros_documentos::kDestinatario))),
              0);
}

// The product and customer imports read a supplier's signed note only from its signed infNFe,
// one file or a folder: an item, an emitter or a recipient written after the protocol never
// becomes a product or a customer, and a file with a second infNFe or NFe is refused, naming
// them, alone or in the folder.
TEST_F(ImportaJanela, SoONfeAssinadoEImportadoEOutraNotaNoArquivoERecusada)
{
    QByteArray original;
    {
        QFile f(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/purchases/fixtures/nfe400_proc_tabulado.xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original = f.readAll();
    }
    const auto casos = fora_da_assinatura::Casos(original, "35240511222333000181550010000045671123456780");
    for (const auto& caso : casos)
        inst.escreve(caso.nome, QString::fromUtf8(caso.conteudo));
    int lidos = 0;
    QString recusas;
    for (const auto& caso : casos) {
        if (caso.recusa.isEmpty())
            ++lidos;
        else
            recusas += QString::fromLatin1(caso.nome) + ": " + caso.recusa;
    }
    const auto confereRecusas = [&](const QString& mensagem) {
        for (const auto& caso : casos)
            EXPECT_EQ(mensagem.contains(QString::fromLatin1(caso.nome) + ": " + caso.recusa), !caso.recusa.isEmpty())
                << caso.nome << " " << mensagem.toStdString();
    };
    const auto umaASo = [&](auto& w) {
        for (const auto& caso : casos) {
            if (caso.recusa.isEmpty())
                continue;
            SCOPED_TRACE(caso.nome);
            const int linhas = w.DBGrid2->rowCount();
            seleciona(w, caso.nome);
            dialogos.expectMsg("Confirma a importação do arquivo abaixo?", dlg::vbYes)
                .expectMsg(QString::fromLatin1(caso.nome) + " não pôde ser capturado: " + caso.recusa);
            w.Command1->click();
            dialogos.verify();
            EXPECT_EQ(w.DBGrid2->rowCount(), linhas);
        }
    };
    {
        frmImporta w;
        ASSERT_TRUE(w.Load());
        dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes)
            .expectMsg("e_segundo_infNFe.xml: ");
        w.Command6->click();
        dialogos.verify();
        confereRecusas(dialogos.messages().back().prompt);
        // The three items of each note read, and nothing else.
        EXPECT_EQ(w.DBGrid2->rowCount(), 3 * lidos);
        EXPECT_EQ(tmp("select count(*) from nfitem where dspro like '%FORJADO%' or cdpro = 'FORJ-1'"), 0);
        umaASo(w);
        dialogos.expectMsg("Confirma a saída da tela?", dlg::vbYes);
        w.Command2->click();
    }
    frmImportaCliXmlNFe c;
    ASSERT_TRUE(c.Load());
    dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes).expectMsg("e_segundo_infNFe.xml: ");
    c.Command6->click();
    dialogos.verify();
    confereRecusas(dialogos.messages().back().prompt);
    ASSERT_EQ(c.DBGrid2->rowCount(), lidos);
    for (int i = 0; i < lidos; ++i) {
        EXPECT_EQ(c.DBGrid2->texto(i, "razao"), "COMERCIAL DE FERRAGENS MODELO LTDA");
        EXPECT_EQ(c.DBGrid2->texto(i, "cpf"), "12.345.678/0001-95");
    }
    umaASo(c);
    dialogos.expectMsg("Confirma a operação?", dlg::vbYes).expectMsg("Concluído!");
    c.Command4->click();
    EXPECT_EQ(inst.conta(inst.banco(), QStringLiteral("select count(*) from clientes where nmcli = '%1' or "
                                                      "cpf like '11.444.777%%'")
                                           .arg(QString::fromLatin1(fora_da_assinatura::kDestinatario))),
              0);
    EXPECT_EQ(inst.conta(inst.banco(), "select count(*) from clientes where nmcli = 'COMERCIAL DE FERRAGENS MODELO LTDA'"),
              1);
}

// The product and customer imports take a note of each environment of the authority as the
// capture does: a production installation skips a note of homologation (tpAmb 2 in its ide, in
// its protocol or in both) and names it, saying why, so that no test note registers a real CNPJ;
// a homologation installation reads both.
TEST_F(ImportaJanela, NotaDeHomologacaoNaoEImportadaNumaInstalacaoEmProducao)
{
    QByteArray original;
    {
        QFile f(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/purchases/fixtures/nfe400_proc_tabulado.xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original = f.readAll();
    }
    for (const char* instalacao : {"1", "2"}) {
        SCOPED_TRACE(std::string("instalacao ") + instalacao);
        ambiente_nota::Instalacao ambiente(instalacao);
        for (const QString& nome : QDir(inst.pastaXml).entryList({"*.xml"}, QDir::Files))
            QFile::remove(inst.pastaXml + nome);
        inst.banco()->Execute("delete from clientes");
        std::vector<ambiente_nota::Caso> casos;
        for (const auto& c : ambiente_nota::Casos())
            if (QString::fromLatin1(c.instalacao) == QString::fromLatin1(instalacao))
                casos.push_back(c);
        int lidos = 0;
        QString primeiraRecusada;
        for (const auto& c : casos) {
            inst.escreve(c.nome, QString::fromUtf8(ambiente_nota::DoAmbiente(original, c.ide, c.protocolo)));
            if (c.recusa.isEmpty())
                ++lidos;
            else if (primeiraRecusada.isEmpty())
                primeiraRecusada = QString::fromLatin1(c.nome) + ": ";
        }
        const auto capturaAPasta = [&](auto& w) {
            dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes);
            if (!primeiraRecusada.isEmpty())
                dialogos.expectMsg(primeiraRecusada);
            w.Command6->click();
            dialogos.verify();
            if (primeiraRecusada.isEmpty())
                return;
            const QString mensagem = dialogos.messages().back().prompt;
            for (const auto& c : casos)
                EXPECT_EQ(mensagem.contains(QString::fromLatin1(c.nome) + ": " + c.recusa), !c.recusa.isEmpty())
                    << c.nome << " " << mensagem.toStdString();
        };
        {
            frmImporta w;
            ASSERT_TRUE(w.Load());
            capturaAPasta(w);
            EXPECT_EQ(w.DBGrid2->rowCount(), 3 * lidos);
            dialogos.expectMsg("Confirma a saída da tela?", dlg::vbYes);
            w.Command2->click();
        }
        frmImportaCliXmlNFe c;
        ASSERT_TRUE(c.Load());
        capturaAPasta(c);
        ASSERT_EQ(c.DBGrid2->rowCount(), lidos);
        dialogos.expectMsg("Confirma a operação?", dlg::vbYes).expectMsg("Concluído!");
        c.Command4->click();
        dialogos.verify();
        EXPECT_EQ(inst.conta(inst.banco(), "select count(*) from clientes where nmcli = 'COMERCIAL DE FERRAGENS MODELO LTDA'"),
                  1);
    }
}

namespace {

// A wholesaler's NF-e 4.00 of many items for the product import.
QString NotaDeMuitosItensParaImportar(int itens)
{
    QString texto = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc versao=\"4.00\"><NFe><infNFe versao=\"4.00\" "
        "Id=\"NFe35260311222333000181550010000078901123456780\"><ide><mod>55</mod><serie>1</serie><nNF>7890</nNF>"
        "<dhEmi>2026-03-09T16:40:00-03:00</dhEmi></ide><emit><CNPJ>11222333000181</CNPJ><xNome>ATACADO</xNome>"
        "<enderEmit><UF>SP</UF></enderEmit><CRT>3</CRT></emit>\n");
    for (int i = 1; i <= itens; ++i)
        texto += QStringLiteral(
                     "<det nItem=\"%1\"><prod><cProd>AT%1</cProd><cEAN>SEM GTIN</cEAN><xProd>PECA %1</xProd>"
                     "<NCM>73181500</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>4.0000</qCom><vUnCom>0.7500</vUnCom>"
                     "<vProd>3.00</vProd></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><vBC>3.00</vBC>"
                     "<pICMS>18.00</pICMS><vICMS>0.54</vICMS></ICMS00></ICMS></imposto></det>\n")
                     .arg(i);
    return texto + QStringLiteral("</infNFe></NFe></nfeProc>\n");
}

}  // namespace

// A supplier's file of thousands of items keeps the product import on screen while it is read
// and written: the clerk sees each stage with its count rising and the bar below it, and the
// window neither closes nor starts a second capture until the items are in the grid. The
// folder capture shows the same stages after the file it is at.
TEST_F(ImportaJanela, ArquivoGrandeMostraAndamentoENaoFechaNoMeio)
{
    const int itens = 3001;  // the last step of each stage is an uneven one
    inst.escreve("a_grande.xml", NotaDeMuitosItensParaImportar(itens));
    inst.copia("nfe400_proc_tabulado.xml", "b_nfe400.xml");
    frmImporta w;
    ASSERT_TRUE(w.Load());
    w.show();
    EXPECT_FALSE(w.capturando());
    EXPECT_FALSE(w.pbProgresso->isVisibleTo(&w));

    // What the screen shows each time the window repaints during a capture.
    QStringList vistos;
    bool fechamentoTentado = false, barraCheia = false;
    QTimer olho;
    olho.setInterval(0);
    QObject::connect(&olho, &QTimer::timeout, [&] {
        if (!w.capturando())
            return;
        const QString texto = w.lblprogresso->text();
        if (vistos.isEmpty() || vistos.back() != texto)
            vistos << texto;
        EXPECT_TRUE(w.pbProgresso->isVisibleTo(&w));
        for (QWidget* c : std::initializer_list<QWidget*>{w.Command1, w.Command6, w.Command4, w.Command2, w.Command3,
                                                          w.File1, w.cmdPasta, w.DBGrid2})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        if (texto.endsWith(QStringLiteral("Gravando os itens... %1 de %1").arg(QLocale().toString(itens)))) {
            barraCheia = true;
            EXPECT_EQ(w.pbProgresso->maximum(), itens);
            EXPECT_EQ(w.pbProgresso->value(), itens);
        }
        if (!fechamentoTentado && texto.contains(QStringLiteral("Gravando os itens"))) {
            fechamentoTentado = true;
            dialogos.expectMsg(QStringLiteral("Aguarde o fim da captura do XML (") + texto + u')');
            w.close();
            EXPECT_FALSE(w.isUnloaded());
            // Nor does a second capture start inside the first: no question is asked.
            w.Command1_Click();
            w.Command6_Click();
        }
    });
    olho.start();
    seleciona(w, "a_grande.xml");
    dialogos.expectMsg(inst.pastaXml + "a_grande.xml", dlg::vbYes);
    w.Command1->click();
    olho.stop();
    dialogos.verify();
    EXPECT_TRUE(fechamentoTentado);
    EXPECT_TRUE(barraCheia);
    EXPECT_FALSE(w.capturando());
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_EQ(w.DBGrid2->rowCount(), itens);
    EXPECT_EQ(tmp("select count(*) from nfitem"), itens);
    EXPECT_EQ(w.txtNF->text(), "7890");
    EXPECT_EQ(w.lblprogresso->text(), "");
    EXPECT_FALSE(w.pbProgresso->isVisibleTo(&w));
    for (QWidget* c : std::initializer_list<QWidget*>{w.Command1, w.Command6, w.Command4, w.Command2, w.Command3,
                                                      w.File1, w.cmdPasta, w.DBGrid2})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w.Command5->isEnabled());

    // Every stage is seen, in order, the counted ones rising to their total.
    const QString total = QLocale().toString(itens);
    const auto confereEtapas = [&](const QString& antes) {
        ConfereEtapasDoAndamento(vistos,
                                 {{antes + QStringLiteral("Lendo o arquivo..."), {}},
                                  {antes + QStringLiteral("Lendo os itens do XML... "), {}},
                                  {antes + QStringLiteral("Gravando os itens... "), QStringLiteral(" de ") + total}},
                                 total);
    };
    confereEtapas(QString());
    EXPECT_EQ(vistos.back(), QStringLiteral("Mostrando os itens..."));

    // The whole folder: the file it is at before the stage.
    vistos.clear();
    fechamentoTentado = barraCheia = false;
    olho.start();
    dialogos.expectMsg("Confirma a captura de todos os xml(s) da pasta?", dlg::vbYes);
    w.Command6->click();
    olho.stop();
    dialogos.verify();
    confereEtapas(QStringLiteral("Capturando 1 de 2: a_grande.xml - "));
    EXPECT_TRUE(vistos.contains(QStringLiteral("Capturando 2 de 2: b_nfe400.xml - Lendo o arquivo...")))
        << vistos.join(" | ").toStdString();
    EXPECT_TRUE(fechamentoTentado);
    EXPECT_EQ(w.DBGrid2->rowCount(), itens + 3);
    EXPECT_FALSE(w.capturando());
    EXPECT_EQ(w.lblprogresso->text(), "");
    EXPECT_TRUE(w.Command4->isEnabled());
    EXPECT_TRUE(w.DBGrid2->isEnabled());
}
