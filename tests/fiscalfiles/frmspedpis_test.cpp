// The contributions window driven as a clerk would: from the menu, the lists and the period,
// the run with its progress, the stop on a missing unit, and a second click during a run.
#include "efd_fixture.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/efd_contribuicoes.h"
#include "fiscalfiles/frmspedpis.h"
#include "invoice/chave_acesso.h"
#include "invoice/declaracao_importacao.h"
#include "invoice/impostos_item.h"
#include "orders/importacao_op.h"
#include "orders/pedido_trabalho.h"
#include "nfe/estado_nfe.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "standin_uninfe_cte.h"
#include "support/dialog_script.h"
#include "transport/conhecimento.h"
#include "support/escolhas_efd.h"
#include "fiscalfiles/verificador_efd.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Frmspedpis : public ::testing::Test {
protected:
    EfdInstall inst;
    DialogScript s;
    clk::TestClock relogio{QDateTime(QDate(2024, 4, 2), QTime(9, 0))};

    QString arquivo() const { return inst.dados() + "sped/12345678000195_032024.txt"; }
    // Every file a run leaves passes the checker, the fields the layout requires among it.
    void TearDown() override
    {
        if (fs::FileExists(arquivo())) {
            EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo()), QStringList());
        }
    }
    static void escolhe(QComboBox* c, const QString& texto)
    {
        c->setCurrentIndex(c->findText(texto));
        emit c->activated(c->currentIndex());
    }
    void preenche(frmspedpis& w)
    {
        escolhe(w.txtfinalidade, "0 - Original");
        escolhe(w.txtatividade, "2 - Atividade de Comércio");
        escolhe(w.txtnat, "00 - P.Juridica Geral");
        escolhe(w.txtptrib, "2 - Cumulativa");
        escolhe(w.txtpcontr, "1 - Aliquota Basica");
        escolhe(w.txtfapurar, "2 - Por Registro Individualizado");
        w.txtdti->setDate({2024, 3, 1});
        w.txtdtf->setDate({2024, 3, 31});
    }
    // Every list chosen under the non-cumulative regime, the credits appropriated directly: the
    // run ends done, its file passing the checker.
    void geraNaoCumulativo(frmspedpis& w)
    {
        preenche(w);
        escolhe(w.txtptrib, "1 - Não Cumulativa");
        escolhe(w.txtpcred, "1 - Aprop.Direta");
        s.expectMsg(Q("Concluído!"));
        w.Command1->click();
        s.verify();
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo()), QStringList());
    }
    // The lines of the file written that begin as given ("|C120|").
    QStringList linhas(const QString& inicio) const
    {
        return text::ReadAllLines(arquivo())
            .value_or(QStringList())
            .filter(QRegularExpression("^" + QRegularExpression::escape(inicio)));
    }
    QStringList lista(const frmspedpis& w) const
    {
        QStringList l;
        for (int i = 0; i < w.List1->count(); ++i)
            l << w.List1->item(i)->text();
        return l;
    }
};

TEST_F(Frmspedpis, MenuAbreAJanela)
{
    EXPECT_TRUE(janelas::Existe("frmspedpis"));
    frmprincipal p;
    ASSERT_NE(p.item("efdsped"), nullptr);
    EXPECT_EQ(p.item("efdsped")->text(), Q("SPED (pis/cofins) * Somente sáidas (NFe)"));
    EXPECT_TRUE(p.item("efdsped")->isEnabled());
    s.onModal<frmspedpis>([](frmspedpis& w) {
        EXPECT_EQ(w.windowTitle(), "EFD - SPED Pis/Cofins * Somente Notas Emitidas Pelo Emitente");
        EXPECT_EQ(w.txtdti->date(), QDate(2024, 4, 2));
        EXPECT_EQ(w.txtdtf->date(), QDate(2024, 4, 2));
        // The version in force for the period is the system's, not the clerk's.
        EXPECT_EQ(w.txtVersao->currentText(), "006");
        EXPECT_FALSE(w.txtVersao->isEnabled());
        w.txtdti->setDate({2019, 5, 1});
        EXPECT_EQ(w.txtVersao->currentText(), "005");
        return 0;
    });
    p.clicaItem("efdsped");
    EXPECT_EQ(s.modals(), std::vector<QString>{"frmspedpis"});
}

TEST_F(Frmspedpis, ProcessaOPeriodoCriandoAPastaEGuardaAContagem)
{
    inst.nota({{"nfnr", "1"}, {"MSG1", "Obrigado"}});
    inst.item("1", {});
    inst.nota({{"nfnr", "3"}, {"nmcli", "Servicos"}});
    inst.item("3", {{"tipoprod", "S"}, {"cdbarra", "SRV1"}, {"un", "HR"}, {"PPIS", 0.65}, {"pis", 0.13},
                    {"PCOFINS", 3}, {"cofins", 0.6}});
    inst.escreveDados("dadosext.ini", {"0"});
    ASSERT_FALSE(fs::FolderExists(inst.dados() + "sped"));
    frmspedpis w;
    w.Load();
    EXPECT_EQ(w.baseExterna(), "0");
    preenche(w);
    // Cumulative taxation leaves no credit type to choose.
    EXPECT_FALSE(w.txtpcred->isEnabled());
    EXPECT_EQ(w.txtpcred->currentText(), "   - Outros");
    escolhe(w.txtptrib, "1 - Não Cumulativa");
    EXPECT_TRUE(w.txtpcred->isEnabled());
    escolhe(w.txtptrib, "2 - Cumulativa");

    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbInformation);
    EXPECT_EQ(s.messages().back().title, Q("Atenção"));
    const QStringList l = lista(w);
    EXPECT_EQ(l.first(), Q("Processando Informações do Bloco 0/0....."));
    EXPECT_TRUE(l.contains(Q("Informando os itens das NFs....Registro C100")));
    // The services-only invoice is in block A: nothing left out.
    EXPECT_TRUE(l.contains(Q("Informando os serviços das NFs....Registro A100")));
    EXPECT_EQ(l.filter(Q("fora do arquivo")), QStringList());
    EXPECT_EQ(l.mid(l.size() - 2), (QStringList{"Encerrando.....", "Salvo em:" + arquivo()}));
    EXPECT_EQ(Var.CaminhoArquivo, arquivo());
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo()), QStringList());
    const QStringList linhas = text::ReadAllLines(arquivo()).value_or(QStringList());
    // A run that wrote no file ends the test here: what follows reads its lines.
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(linhas.contains("|0110|2||1|9|"));
    EXPECT_TRUE(linhas.contains("|C110|1|Obrigado|"));
    EXPECT_EQ(linhas.filter(QRegularExpression("^\\|A1[07]0\\|")).size(), 2);
    EXPECT_EQ(linhas.last(), QString("|9999|%1|").arg(linhas.size()));
    auto temp = db::OpenDatabase(inst.programa() + "nfetmp.mdb");
    EXPECT_EQ(temp->Scalar("select qtde from blocossped where bloco = 'C170'").toInt(), 1);
    EXPECT_EQ(temp->Scalar("select count(*) from blocossped").toInt(),
              linhas.filter(QRegularExpression("^\\|9900\\|")).size() - 3);
    EXPECT_FALSE(w.DBGrid1->isVisible());

    // A second run of the month replaces the file.
    inst.nota({{"nfnr", "2"}});
    inst.item("2", {});
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    EXPECT_EQ(text::ReadAllLines(arquivo()).value_or(QStringList()).filter(QRegularExpression("^\\|C100\\|")).size(), 2);
}

// PIS and COFINS end for taxable events from 01/01/2027 (EC 132/2023, ADCT art. 126 II; LC
// 214/2025; NT 011/2026 of the file). Made on 04/01/2027: December 2026 declares its sale's
// contributions as stored (20,00 at 0,65 % and 3 %: 0,13 and 0,60), its January sale left out;
// January 2027, or a period reaching into it, writes no file, the window saying why.
TEST_F(Frmspedpis, DezembroDe2026DeclaraAsContribuicoesEJaneiroDe2027NaoTemArquivo)
{
    relogio.Set(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
    const auto chave = [](const char* aamm, const char* nfnr) {
        const QString corpo = QString("35") + aamm + "1234567800019555001000000" + nfnr + "100000001";
        return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
    };
    inst.nota({{"nfnr", "1"}, {"dte", "2026-12-31"}, {"dts", "2026-12-31"}, {"Chave", chave("2612", "001")}});
    inst.item("1", {{"dte", "2026-12-31"}, {"cstpis", "01"}, {"PPIS", 0.65}, {"pis", 0.13}, {"cstcf", "01"},
                    {"PCOFINS", 3}, {"cofins", 0.6}});
    // January's sale as the item routine stores it: no contribution, code 08.
    inst.nota({{"nfnr", "2"}, {"dte", "2027-01-04"}, {"dts", "2027-01-04"}, {"Chave", chave("2701", "002")}});
    inst.item("2", {{"dte", "2027-01-04"}, {"cstpis", "08"}, {"PPIS", 0}, {"pis", 0}, {"cstcf", "08"},
                    {"PCOFINS", 0}, {"cofins", 0}});
    frmspedpis w;
    w.Load();
    preenche(w);
    w.txtdti->setDate({2026, 12, 1});
    w.txtdtf->setDate({2026, 12, 31});
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    const QString dezembro = inst.dados() + "sped/12345678000195_122026.txt";
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, dezembro), QStringList());
    const QStringList l = text::ReadAllLines(dezembro).value_or(QStringList());
    EXPECT_EQ(l.filter(QRegularExpression("^\\|C100\\|")).size(), 1);
    EXPECT_EQ(l.filter(QRegularExpression("^\\|M210\\|")),
              QStringList{"|M210|51|20,00|20,00|0,00|0,00|20,00|0,6500|||0,13|0,00|0,00|0,00|0,00|0,13|"});
    EXPECT_EQ(l.filter(QRegularExpression("^\\|M610\\|")).value(0).section('|', -2, -2), "0,60");

    const struct {
        QDate inicio, fim;
        QString mensagem;
    } semArquivo[] = {
        {{2027, 1, 1}, {2027, 1, 31}, Q("Não há PIS nem COFINS a apurar neste período: as duas contribuições foram "
                                        "extintas para fatos geradores de 01/01/2027 em diante (EC 132/2023")},
        {{2026, 12, 15}, {2027, 1, 15}, Q("O período passa de 31/12/2026 a 01/01/2027")},
    };
    for (const auto& c : semArquivo) {
        SCOPED_TRACE(c.fim.toString(Qt::ISODate).toStdString());
        w.txtdti->setDate(c.inicio);
        w.txtdtf->setDate(c.fim);
        s.expectMsg(c.mensagem);
        w.Command1->click();
        s.verify();
        EXPECT_EQ(s.messages().back().buttons, dlg::vbInformation);
        EXPECT_FALSE(fs::FileExists(inst.dados() + "sped/12345678000195_012027.txt"));
        EXPECT_FALSE(fs::FileExists(inst.dados() + "sped/12345678000195_122026.txt") &&
                     text::ReadAllLines(inst.dados() + "sped/12345678000195_122026.txt").value_or(QStringList()) != l);
    }
    // A caller without the window is refused alike, nothing written.
    const efd::Resultado r = efd::Gera(*inst.banco(), EscolhasEfdDoMes({2027, 1, 1}, "2 - Cumulativa"),
                                       inst.dados() + "sped/janeiro.txt");
    EXPECT_FALSE(r.completo);
    EXPECT_TRUE(r.erro.contains(Q("NT 011/2026"))) << r.erro.toStdString();
    EXPECT_FALSE(fs::FileExists(inst.dados() + "sped/janeiro.txt"));
}

TEST_F(Frmspedpis, UnidadeSemCadastroMostraAGradeENaoGravaArquivo)
{
    inst.nota({{"nfnr", "1"}});
    inst.item("1", {{"un", "CX"}});
    inst.item("1", {});
    frmspedpis w;
    w.show();
    preenche(w);
    s.expectMsg(Q("Erro! Unidade de medida ( CX ) não possui cadastro."), dlg::vbOK);
    s.expectMsg(Q("Processo interrompido! O arquivo"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages()[0].buttons, dlg::vbExclamation);
    EXPECT_FALSE(fs::FileExists(arquivo()));
    EXPECT_EQ(QDir(inst.dados() + "sped").entryList(QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_TRUE(w.DBGrid1->isVisible());
    ASSERT_GE(w.DBGrid1->currentRow(), 0);
    EXPECT_EQ(w.DBGrid1->item(w.DBGrid1->currentRow(), 0)->text(), "CX");
    EXPECT_EQ(lista(w).last(), Q("Processo interrompido: o arquivo não foi gerado."));
    EXPECT_FALSE(lista(w).join("\n").contains("Salvo em:"));
    w.Unload();
}

TEST_F(Frmspedpis, SegundoCliqueEFechamentoDuranteOProcessoSaoRecusados)
{
    inst.nota({{"nfnr", "1"}});
    inst.item("1", {});
    frmspedpis w;
    w.show();
    preenche(w);
    bool viu = false;
    // Runs while the window repaints during the run.
    QTimer::singleShot(0, &w, [&] {
        viu = true;
        EXPECT_TRUE(w.processando());
        EXPECT_FALSE(w.Command1->isEnabled());
        w.Command1_Click();
        w.Unload();
        EXPECT_TRUE(w.isVisible());
    });
    s.expectMsg(Q("Concluído!"));
    w.Command1_Click();
    s.verify();
    EXPECT_TRUE(viu);
    EXPECT_EQ(s.messages().size(), 1u);
    EXPECT_TRUE(w.Command1->isEnabled());
    w.Command2->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Frmspedpis, CnpjAusenteNaoProcessa)
{
    inst.banco()->Execute("update empresa set cpf = null");
    frmspedpis w;
    w.Load();
    preenche(w);
    s.expectMsg(Q("Erro! CNPJ da empresa emitente não cadastrado."));
    w.Command1->click();
    EXPECT_FALSE(fs::FolderExists(inst.dados() + "sped"));
}

TEST_F(Frmspedpis, RetificadoraPedeOReciboDaEscrituracaoAnterior)
{
    inst.nota({{"nfnr", "1"}});
    inst.item("1", {});
    frmspedpis w;
    w.Load();
    preenche(w);
    // An original needs no receipt: the box stays closed.
    EXPECT_FALSE(w.txtrecibo->isEnabled());
    escolhe(w.txtfinalidade, "1 - Retificadora");
    EXPECT_TRUE(w.txtrecibo->isEnabled());

    // Missing, or one point short as a clerk may copy it: no file, and the box takes the focus.
    for (const char* digitado : {"", "12.34.56.78.90.AB.CD.EF.12.34.56.78.9012"}) {
        w.txtrecibo->setText(digitado);
        s.expectMsg(Q("Erro! Informe o número do recibo da escrituração que esta retifica."));
        w.Command1->click();
        s.verify();
        EXPECT_EQ(s.messages().back().buttons, dlg::vbExclamation);
        EXPECT_FALSE(fs::FileExists(arquivo()));
    }

    // Pasted in lower case with blanks around it: the file carries it as the receipt shows it.
    w.txtrecibo->setText(" 12.34.56.78.90.ab.cd.ef.12.34.56.78.90.12 ");
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    const QStringList linhas = text::ReadAllLines(arquivo()).value_or(QStringList());
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(linhas[0].startsWith("|0000|006|1||12.34.56.78.90.AB.CD.EF.12.34.56.78.90.12|01032024|"));
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo()), QStringList());

    // Back to an original: the box closes and the file names no receipt.
    escolhe(w.txtfinalidade, "0 - Original");
    EXPECT_FALSE(w.txtrecibo->isEnabled());
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    EXPECT_TRUE(text::ReadAllLines(arquivo()).value_or(QStringList()).value(0).startsWith("|0000|006|0|||01032024|"));
}

// The lists as the window opens them leave TIPO_ESCRIT, IND_ATIV and COD_INC_TRIB empty:
// refused by their labels before anything is written, and so is each list left alone, and the
// credit method under the non-cumulative regimes ("   - Outros" gives an empty field).
TEST_F(Frmspedpis, ListasSemEscolhaSaoRecusadasPeloRotuloAntesDeGravar)
{
    inst.nota({{"nfnr", "1"}});
    inst.item("1", {});
    frmspedpis w;
    w.show();
    w.txtdti->setDate({2024, 3, 1});
    w.txtdtf->setDate({2024, 3, 31});
    s.expectMsg(Q("Erro! Escolha um item da(s) lista(s): Finalidade?, Atividade?, Tipo Tributação.\r\n"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbExclamation);
    EXPECT_FALSE(fs::FolderExists(inst.dados() + "sped"));
    EXPECT_EQ(w.focusWidget(), w.txtfinalidade);

    struct Caso {
        const char* lista;
        const char* texto;  // the item the case leaves (-1: none)
        const char* rotulo;
    };
    const Caso casos[] = {
        {"txtfinalidade", nullptr, "Finalidade?"},
        {"txtatividade", nullptr, "Atividade?"},
        {"txtptrib", nullptr, "Tipo Tributação"},
        {"txtptrib", "1 - Não Cumulativa", "Tipo Crédito"},
        {"txtptrib", "3 - Não Cumulativa e Cumulativa", "Tipo Crédito"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rotulo);
        preenche(w);
        auto* lista = w.findChild<QComboBox*>(c.lista);
        ASSERT_NE(lista, nullptr);
        if (c.texto) {
            escolhe(lista, Q(c.texto));
            escolhe(w.txtpcred, "   - Outros");
        } else {
            lista->setCurrentIndex(-1);
        }
        s.expectMsg(Q("Erro! Escolha um item da(s) lista(s): ") + Q(c.rotulo) + ".\r\n");
        w.Command1->click();
        s.verify();
        EXPECT_FALSE(fs::FolderExists(inst.dados() + "sped"));
    }

    // Every list chosen (the credit method where the regime keeps credits): the file passes.
    geraNaoCumulativo(w);
    EXPECT_TRUE(text::ReadAllLines(arquivo()).value_or(QStringList()).contains("|0110|1|1|1||"));
}

// Items without contribution (CST 04, 06, 07, 08, 09) of products that keep no nature of revenue:
// the run names each product once and writes no file (M410/M810 would go out without NAT_REC);
// never "Concluído!". With the register completed the same month is written and passes.
TEST_F(Frmspedpis, ProdutoSemNaturezaDaReceitaNaoGeraOArquivo)
{
    inst.insere("produtos", {{"cdbarra", "P003"}, {"dspro", "Porca"}, {"un", "UN"}, {"ncm", "73181600"}});
    inst.insere("produtos", {{"cdbarra", "P004"}, {"dspro", "Prego"}, {"un", "UN"}, {"ncm", "73170020"},
                             {"natrec", "12"}});
    inst.nota({{"nfnr", "1"}});
    for (const char* cst : {"04", "06", "07", "08", "09"})
        inst.item("1", {{"cstpis", cst}, {"cstcf", cst}, {"cdbarra", "P003"}, {"vrt", 3}});
    inst.item("1", {{"cstpis", "09"}, {"cstcf", "09"}, {"cdbarra", "P004"}, {"vrt", 5}});
    inst.item("1", {{"cstpis", "06"}, {"cstcf", "06"}});  // P001 keeps its nature
    fs::CreateFolder(inst.dados() + "sped");
    {
        QFile f(arquivo());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior");
    }
    frmspedpis w;
    w.show();
    preenche(w);
    s.expectMsg(Q("Erro! Produto(s) vendido(s) com CST de PIS/COFINS 04, 06, 07, 08 ou 09 sem a natureza da receita "
                  "no cadastro:\r\nP003 (CST 04)\r\nP004 (CST 09)\r\nO registro M410/M810 sairia sem ela"),
                dlg::vbOK);
    s.expectMsg(Q("Processo interrompido! O arquivo ") + arquivo() + Q(" não foi gerado."));
    w.Command1->click();
    s.verify();
    for (const auto& m : s.messages())
        EXPECT_FALSE(m.prompt.contains(Q("Concluído"))) << m.prompt.toStdString();
    EXPECT_EQ(s.messages()[0].buttons, dlg::vbExclamation);
    EXPECT_EQ(lista(w).last(), Q("Processo interrompido: o arquivo não foi gerado."));
    // The file of an earlier run stays as it was.
    EXPECT_EQ(lerArquivo(arquivo()), "anterior");

    inst.banco()->Execute("update produtos set natrec = '201' where cdbarra in ('P003', 'P004')");
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    const QStringList linhas = text::ReadAllLines(arquivo()).value_or(QStringList());
    EXPECT_TRUE(linhas.contains("|M410|201|3,00|||"));
    EXPECT_TRUE(linhas.contains("|M810|201|8,00|||"));
}

// The clerk's month: a number confirmed by hand (not processed by the monitor), a model-1
// invoice and items saved on 29/02 of an invoice dated 01/03. "Concluído!" only over a file
// whose block 0 declares what its block C uses (TearDown checks it with the project's checker).
TEST_F(Frmspedpis, NotasConfirmadaModelo1EItensDeOutroDiaSaoDeclaradosNoBloco0)
{
    inst.nota({{"nfnr", "1"}, {"processada", "N"}, {"cdcli", 7}, {"nmcli", "Confirmada a Mao"}});
    inst.item("1", {});
    inst.nota({{"nfnr", "2"}, {"Chave", "NT"}});
    inst.item("2", {});
    inst.nota({{"nfnr", "3"}, {"dte", "2024-03-01"}, {"dts", "2024-03-01"}});
    inst.item("3", {{"dte", "2024-02-29"}, {"cdbarra", "P002"}, {"un", "KG"}, {"cfop", "6102"}});
    frmspedpis w;
    w.show();
    preenche(w);
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    const QStringList l = text::ReadAllLines(arquivo()).value_or(QStringList());
    EXPECT_TRUE(l.contains("|0150|7|Confirmada a Mao|1058|98765432000198|||3509007||Rua Um|10||Centro|"));
    EXPECT_TRUE(l.contains("|0200|P002|Arruela Lisa|7891234567895||KG|00|73182200||73||12|"));
    EXPECT_TRUE(l.contains("|0400|6102|VENDA FORA DO ESTADO|"));
    EXPECT_EQ(l.filter(QRegularExpression("^\\|C100\\|1\\|0\\|1\\|01\\|00\\|1\\|2\\|\\|")).size(), 1);
}

// The product's ICMS rate in 0200 as the register keeps it: a whole rate as a whole number, one
// of one decimal or two with two (never rounded to a whole one), the noise a rate stored as a
// single leaves dropped. A rate of three decimals, which the field does not hold, is refused
// naming the line, and the run is not called done.
TEST_F(Frmspedpis, AliquotaDoIcmsDoProdutoComAsSuasDecimais)
{
    inst.nota({{"nfnr", "1"}});
    inst.item("1", {});
    struct Caso {
        QVariant icms;
        const char* campo;
    };
    const Caso casos[] = {{18, "18"}, {20.5, "20,50"}, {19.5, "19,50"}, {12.25, "12,25"}, {0, "0"},
                          {double(7.6f), "7,60"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        inst.banco()->Execute("update produtos set Icms = ? where cdbarra = 'P001'", {c.icms});
        frmspedpis w;
        w.show();
        preenche(w);
        s.expectMsg(Q("Concluído!"));
        w.Command1->click();
        s.verify();
        EXPECT_EQ(linhas("|0200|P001|"),
                  QStringList{QString("|0200|P001|Parafuso Sextavado|SEM GTIN||UN|00|73181500||73||%1|").arg(c.campo)});
    }
    inst.banco()->Execute("update produtos set Icms = 12.125 where cdbarra = 'P001'");
    frmspedpis w;
    w.show();
    preenche(w);
    s.expectMsg(Q("Erro! O arquivo não foi gerado.\r\nO arquivo não passou na conferência do leiaute:"));
    w.Command1->click();
    s.verify();
    EXPECT_TRUE(s.messages().back().prompt.contains(Q("0200: campo 12 \"12,125\" fora da forma V")))
        << s.messages().back().prompt.toStdString();
    // The file of the run before stays as it was.
    EXPECT_EQ(linhas("|0200|P001|"), QStringList{"|0200|P001|Parafuso Sextavado|SEM GTIN||UN|00|73181500||73||7,60|"});
}

// A file that fails the layout's check is not called done: the message names the register,
// the field and the value, and no file is left under the name.
TEST_F(Frmspedpis, ArquivoForaDoLeiauteNaoEConcluido)
{
    inst.banco()->Execute("update produtos set dspro = '' where cdbarra = 'P001'");
    inst.nota({{"nfnr", "1"}});
    inst.item("1", {});
    frmspedpis w;
    w.show();
    preenche(w);
    // The file of the same period generated before stays whole.
    ASSERT_TRUE(fs::CreateFolder(inst.dados() + "sped"));
    ASSERT_TRUE(text::WriteAllLines(arquivo(), {"|0000|gerado antes|"}));
    s.expectMsg(Q("Erro! O arquivo não foi gerado.\r\nO arquivo não passou na conferência do leiaute:\r\n"
                  "linha 8, registro 0200: DESCR_ITEM vazio"));
    w.Command1->click();
    s.verify();
    for (const auto& m : s.messages())
        EXPECT_FALSE(m.prompt.contains(Q("Concluído"))) << m.prompt.toStdString();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbCritical);
    EXPECT_EQ(*text::ReadAllLines(arquivo()), QStringList{"|0000|gerado antes|"});
    QFile::remove(arquivo());  // not this run's: the checker of the files a run leaves is not for it
    EXPECT_EQ(lista(w).last(), Q("Processo interrompido: o arquivo não foi gerado."));
}

// An item keeping its product's IPI rate with no IPI charged (a CFOP whose row charges none):
// the window writes its C170 as IPI not charged, without a rate, and says "Concluído!".
TEST_F(Frmspedpis, IpiComAliquotaSemOValorNaoEConcluido)
{
    inst.nota({{"nfnr", "1"}});
    inst.item("1", {{"ipi", 5}, {"vripi", 0}, {"calcipi", "0"}});
    frmspedpis w;
    w.show();
    preenche(w);
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    bool achado = false;
    const QStringList linhas = text::ReadAllLines(arquivo()).value_or(QStringList());
    for (const QString& linha : linhas)
        if (linha.startsWith("|C170|")) {
            achado = true;
            EXPECT_EQ(linha.section('|', 20, 24), "53|999|0,00|0,00|0,00") << linha.toStdString();
        }
    EXPECT_TRUE(achado);
}

// An item row taxed by the value owner, as every road that writes an item taxes it: the
// inputs keyed, then its PIS, COFINS and ICMS computed from them (the invoice's last item).
void ItemTaxadoPeloDono(const EfdInstall& inst, const QString& nfnr, const QVariantMap& colunas)
{
    QVariantMap c = {{"calcicms", "1"}, {"calcst", "0"}, {"calcipi", "0"}};
    for (auto it = colunas.begin(); it != colunas.end(); ++it)
        c[it.key()] = it.value();
    inst.item(nfnr, c);
    auto rs = inst.banco()->OpenRecordset("select * from nf_corpo where serie = '1' and nfnr = ? order by rowid desc "
                                          "limit 1",
                                          {nfnr});
    rs.Edit();
    saida::RecalculaImpostos(rs);
    rs.Update();
    inst.banco()->Execute("update nf_dados set vpis = (select sum(pis) from nf_corpo where nfnr = ?), "
                          "vcofins = (select sum(cofins) from nf_corpo where nfnr = ?) where nfnr = ?",
                          {nfnr, nfnr, nfnr});
}

// A month of the non-cumulative regime with a sale taxed by the unit (CST 03: 0,10 and 0,50 a
// unit, 10 units), an exit of CST 49 whose product keeps rates, and an import with credit
// (an own entry under 3102, CST 50, cleared under a declaration): the owner taxes each, the
// window writes the month, the file passes its own check, with M210/M610 in their quantity
// fields and the import's C120.
TEST_F(Frmspedpis, MesComItemPorUnidadeCst49EImportacaoComCredito)
{
    inst.insere("cfops", {{"cfop", "5949"}, {"natop", "OUTRA SAIDA"}});
    inst.insere("cfops", {{"cfop", "3102"}, {"natop", "COMPRA DO EXTERIOR"}});
    inst.nota({{"nfnr", "201"}, {"vrnf", 50}});
    ItemTaxadoPeloDono(inst, "201", {{"cstpis", "3"}, {"PPIS", 0.10}, {"cstcf", "3"}, {"PCOFINS", 0.50}, {"qtde", 10},
                                     {"vru", 5}, {"vrt", 50}});
    inst.nota({{"nfnr", "202"}, {"vrnf", 20}});
    ItemTaxadoPeloDono(inst, "202", {{"cdbarra", "P002"}, {"un", "KG"}, {"cfop", "5949"}, {"cstpis", "49"},
                                     {"PPIS", 1.65}, {"cstcf", "49"}, {"PCOFINS", 7.6}});
    inst.nota({{"nfnr", "203"}, {"tipop", "1"}, {"cdcli", 9}, {"nmcli", "Delta Inc"}, {"cpf", "EXTERIOR"}, {"RG", ""},
               {"CDpais", "2496"}, {"cdUF", "99"}, {"CDCIDADE", "99999"}, {"vrnf", 400}});
    ItemTaxadoPeloDono(inst, "203", {{"tipop", "1"}, {"cfop", "3102"}, {"cstpis", "50"}, {"PPIS", 2.1},
                                     {"cstcf", "50"}, {"PCOFINS", 9.65}, {"qtde", 4}, {"vru", 100}, {"vrt", 400}});
    inst.insere("nf_importacao", {{"Serie", "1"}, {"NfNr", "203"}, {"CdPro", "P001"}, {"NrDocImp", "2412345678"}});
    // What the owner charged: by quantity under 03, nothing under 49, the import's on its value.
    EXPECT_EQ(inst.banco()->Scalar("select group_concat(pis || '/' || cofins, ' ') from "
                                   "(select pis, cofins from nf_corpo order by nfnr)").toString(),
              "1.0/5.0 0.0/0.0 8.4/38.6");

    frmspedpis w;
    w.Load();
    geraNaoCumulativo(w);
    EXPECT_EQ(linhas("|M210|"), QStringList{"|M210|03|50,00|0,00|0,00|0,00|0,00||10,000|0,1000|1,00|0,00|0,00|0,00|0,00|1,00|"});
    EXPECT_EQ(linhas("|M610|"), QStringList{"|M610|03|50,00|0,00|0,00|0,00|0,00||10,000|0,5000|5,00|0,00|0,00|0,00|0,00|5,00|"});
    EXPECT_EQ(linhas("|C170|").filter("|5102|5102|").join("").section('|', 25, 37),
              "03|||10,000|0,1000|1,00|03|||10,000|0,5000|5,00|");
    EXPECT_EQ(linhas("|C170|").filter("|5949|5949|").join("").section('|', 25, 37), "49|0,00|0,00|||0,00|49|0,00|0,00|||0,00|");
    EXPECT_EQ(linhas("|C120|"), QStringList{"|C120|0|2412345678|8,40|38,60||"});
    // The import's credit is an imported one (108) on the goods bought for resale.
    EXPECT_EQ(linhas("|M100|").join("").section('|', 1, 4), "M100|108|0|400,00");
    EXPECT_EQ(linhas("|M105|").join("").section('|', 1, 3), "M105|01|50");
}

// An import declaration of the customs value given, as the declaration window collects it and
// the item save writes it, under the item's code and number.
void DeclaraImportacao(const EfdInstall& inst, const QString& nfnr, const QString& produto, int numero,
                       const QString& declaracao, double aduaneiro, double impostoImportacao = 0)
{
    saida::DeclaracaoImportacao d;
    d.nDI = declaracao;
    d.dtDI = QDate(2024, 3, 5);
    d.locDesemb = "SANTOS";
    d.ufDesemb = "SP";
    d.dtDesemb = QDate(2024, 3, 6);
    d.tpVia = "01";
    d.tpimp = "1";
    d.cdexp = "DELTA";
    d.bcimp = aduaneiro;
    d.vrimp = impostoImportacao;
    saida::GravaDeclaracaoImportacao(*inst.banco(), d, "1", nfnr, produto, numero);
}

// An import invoice of the company from its foreign supplier, authorised.
void NotaDeImportacao(const EfdInstall& inst, const QString& nfnr)
{
    inst.nota({{"nfnr", nfnr}, {"tipop", "1"}, {"cdcli", 9}, {"nmcli", "Delta Inc"}, {"cpf", "EXTERIOR"}, {"RG", ""},
               {"CDpais", "2496"}, {"cdUF", "99"}, {"CDCIDADE", "99999"}});
}

// An import entry of 12.400,00 cleared under two declarations, the same product in both (told
// apart by its item number), under the first and last of the codes with credit (50, 56): 5.200,00
// under the first, 7.200,00 under the second.
void EntradaComDuasDeclaracoes(const EfdInstall& inst, const QString& nfnr)
{
    NotaDeImportacao(inst, nfnr);
    struct Item {
        const char* produto;
        int numero;
        const char* cst;
        double qtde;
        const char* declaracao;
    };
    for (const Item& i : {Item{"P001", 1, "50", 52, "2410000001"}, Item{"P001", 2, "56", 40, "2410000002"},
                          Item{"P002", 3, "56", 32, "2410000002"}}) {
        DeclaraImportacao(inst, nfnr, i.produto, i.numero, i.declaracao, i.qtde * 100);
        ItemTaxadoPeloDono(inst, nfnr, {{"tipop", "1"}, {"cdbarra", i.produto}, {"NrItemNF", i.numero},
                                        {"cfop", "3102"}, {"calcicms", "0"}, {"bcicms", 0}, {"vricms", 0},
                                        {"cstpis", i.cst}, {"PPIS", 2.1}, {"cstcf", i.cst}, {"PCOFINS", 9.65},
                                        {"qtde", i.qtde}, {"vru", 100}, {"vrt", i.qtde * 100}});
    }
}

// Each C120 carries what its own declaration's goods paid, and the two together what the items
// carry. An item cleared under two declarations shares its values by their customs values, to the
// cent: an item of 100,00 cleared at 100,00 and 200,00 pays on its customs value (Lei 10.865/2004,
// art. 7º, I) 2,1 % and 9,65 % of 300,00, 6,30 and 28,95, split one to two.
TEST_F(Frmspedpis, ImportacaoComDuasDeclaracoesTemOPagoDeCadaUmaNoSeuC120)
{
    inst.insere("cfops", {{"cfop", "3102"}, {"natop", "COMPRA DO EXTERIOR"}});
    EntradaComDuasDeclaracoes(inst, "301");
    NotaDeImportacao(inst, "302");
    DeclaraImportacao(inst, "302", "P002", 1, "2410000003", 100);
    DeclaraImportacao(inst, "302", "P002", 1, "2410000004", 200);
    ItemTaxadoPeloDono(inst, "302", {{"tipop", "1"}, {"cdbarra", "P002"}, {"un", "KG"}, {"NrItemNF", 1}, {"cfop", "3102"},
                                     {"calcicms", "0"}, {"bcicms", 0}, {"vricms", 0}, {"cstpis", "50"}, {"PPIS", 2.1},
                                     {"cstcf", "50"}, {"PCOFINS", 9.65}, {"qtde", 1}, {"vru", 100}, {"vrt", 100}});

    frmspedpis w;
    w.Load();
    geraNaoCumulativo(w);
    EXPECT_EQ(linhas("|C120|"),
              QStringList({"|C120|0|2410000001|109,20|501,80||", "|C120|0|2410000002|151,20|694,80||",
                           "|C120|0|2410000003|2,10|9,65||", "|C120|0|2410000004|4,20|19,30||"}));
}

// Item numero of P001 on import entry nfnr, one unit of the value given, bought for resale with
// credit (CST 50: 2,10 % and 9,65 %, or the rates given) under the declaration given, of the
// customs value given.
void ItemImportadoComCredito(const EfdInstall& inst, const QString& nfnr, int numero, const QString& declaracao,
                             double aduaneiro, double valor, double pis = 2.1, double cofins = 9.65)
{
    DeclaraImportacao(inst, nfnr, "P001", numero, declaracao, aduaneiro);
    ItemTaxadoPeloDono(inst, nfnr, {{"tipop", "1"}, {"NrItemNF", numero}, {"cfop", "3102"}, {"calcicms", "0"},
                                    {"bcicms", 0}, {"vricms", 0}, {"cstpis", "50"}, {"PPIS", pis}, {"cstcf", "50"},
                                    {"PCOFINS", cofins}, {"qtde", 1}, {"vru", valor}, {"vrt", valor}});
}

// One declaration named by two import entries of the month: each entry declares it in its own
// C120 with what its own goods paid (a C120 repeated is one repeated within one document), and
// the month passes its own check.
TEST_F(Frmspedpis, UmaDeclaracaoEmDuasEntradasTemUmC120EmCada)
{
    inst.insere("cfops", {{"cfop", "3102"}, {"natop", "COMPRA DO EXTERIOR"}});
    for (const auto& [nfnr, valor] : {std::pair{"401", 400.0}, {"402", 100.0}}) {
        NotaDeImportacao(inst, nfnr);
        ItemImportadoComCredito(inst, nfnr, 1, "2410000005", valor, valor);
    }
    frmspedpis w;
    w.Load();
    geraNaoCumulativo(w);
    EXPECT_EQ(linhas("|C120|"), QStringList({"|C120|0|2410000005|8,40|38,60||", "|C120|0|2410000005|2,10|9,65||"}));
}

// Two items of one product on one import entry, each cleared under a declaration of its own
// (told apart by the item number), at rates of their own, the customs values (300,00 and 200,00)
// not in the items' proportion: each declaration declares what its own item paid on its customs
// value, 2,1 % and 9,65 % of 300,00 (6,30/28,95) and 1,65 % and 7,6 % of 200,00 (3,30/15,20), not
// the two items' sum (9,60/44,15) spread over both by customs value (5,76/26,49 and 3,84/17,66).
TEST_F(Frmspedpis, DoisItensDoMesmoProdutoPagamCadaUmNaSuaDeclaracao)
{
    inst.insere("cfops", {{"cfop", "3102"}, {"natop", "COMPRA DO EXTERIOR"}});
    NotaDeImportacao(inst, "501");
    ItemImportadoComCredito(inst, "501", 1, "2410000006", 300, 400);
    ItemImportadoComCredito(inst, "501", 2, "2410000007", 200, 100, 1.65, 7.6);
    frmspedpis w;
    w.Load();
    geraNaoCumulativo(w);
    EXPECT_EQ(linhas("|C120|"), QStringList({"|C120|0|2410000006|6,30|28,95||", "|C120|0|2410000007|3,30|15,20||"}));
}

// C120 by the EFD-Contribuições guide in force: a DI under COD_DOC_IMP 0 with its ten digits
// (its mask aside), a DUIMP under 2 ("A partir dos fatos geradores ocorridos em 01/2019: … 2 –
// Declaração Única de Importação") with its 15 characters (NUM_DOC_IMP C 015), typed with its
// mask or in small letters. The month passes the program's own check and is done. A number
// that is neither and does not fit stops the month before any "Concluído!", named, and the month
// written before stays as it was.
TEST_F(Frmspedpis, C120DaDiEDaDuimpPeloGuia)
{
    inst.insere("cfops", {{"cfop", "3102"}, {"natop", "COMPRA DO EXTERIOR"}});
    NotaDeImportacao(inst, "601");
    ItemImportadoComCredito(inst, "601", 1, "24/1234567-8", 400, 400);
    const struct {
        const char* numero;
        const char* c120;
    } casos[] = {
        {"24/1234567-8", "|C120|0|2412345678|8,40|38,60||"},
        {"2412345678", "|C120|0|2412345678|8,40|38,60||"},
        {"26BR00000000015", "|C120|2|26BR00000000015|8,40|38,60||"},
        {"26BR0000000001-5", "|C120|2|26BR00000000015|8,40|38,60||"},
        {"26br99999999999", "|C120|2|26BR99999999999|8,40|38,60||"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        inst.banco()->Execute("update nf_importacao set NrDocImp = ?", {c.numero});
        frmspedpis w;
        w.Load();
        geraNaoCumulativo(w);
        EXPECT_EQ(linhas("|C120|"), QStringList{c.c120});
    }
    const auto bytes = [this] {
        QFile f(arquivo());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray antes = bytes();
    ASSERT_FALSE(antes.isEmpty());
    // One character over the DUIMP's, and a number of eleven digits: neither document's.
    for (const char* numero : {"26BR000000000150", "24123456789"}) {
        SCOPED_TRACE(numero);
        inst.banco()->Execute("update nf_importacao set NrDocImp = ?", {numero});
        frmspedpis w;
        w.Load();
        preenche(w);
        escolhe(w.txtptrib, "1 - Não Cumulativa");
        escolhe(w.txtpcred, "1 - Aprop.Direta");
        s.expectMsg(Q("Erro! A NF 601 série 1 foi desembaraçada pela declaração ") + numero +
                    QString(" (%1 caracteres).\r\n").arg(qstrlen(numero)) +
                    Q("O registro C120 da EFD-Contribuições aceita a DI (10 dígitos) e, nos períodos a partir de "
                      "01/2019, a DUIMP (15 caracteres: o ano, BR, dez dígitos e o dígito verificador): o número não "
                      "é de nenhuma das duas e não será cortado.\r\nO arquivo não foi gerado. Confira o número no "
                      "documento de importação da nota."))
            .expectMsg(Q("Processo interrompido! O arquivo ") + arquivo() + Q(" não foi gerado."));
        w.Command1->click();
        s.verify();
        EXPECT_EQ(bytes(), antes);
    }
}

// A return abroad of imported goods reverses the credit its import took (Lei 10.865/2004 art. 15
// § 3º: 2,10 % and 9,65 %, credit 108), not the domestic 101: 50 kg of an import of 100 kg of
// wire (3.600,00, cleared under a DUIMP) go back under 7201 at 1.800,00, CST 49, the import's key
// referenced. M110 37,80 (1.800,00 x 2,10 %) and M510 173,70 (x 9,65 %) adjust 108; the month's
// domestic credit 101 (2.000,00: 33,00 and 152,00) stays whole. The month passes its own check.
// Half the wire returned in the state's month with no credit of 108 (the import in another
// month) is told, by code and rate, and reverses no 101.
TEST_F(Frmspedpis, DevolucaoDeImportacaoEstornaOCreditoDaImportacao)
{
    inst.insere("cfops", {{"cfop", "3102"}, {"natop", "COMPRA DO EXTERIOR"}});
    inst.insere("cfops", {{"cfop", "1102"}, {"natop", "COMPRA PARA COMERCIALIZACAO"}});
    inst.insere("cfops", {{"cfop", "7201"}, {"natop", "DEVOLUCAO DE COMPRA AO EXTERIOR"}});
    NotaDeImportacao(inst, "701");
    DeclaraImportacao(inst, "701", "P002", 1, "26BR00000000015", 3600);
    ItemTaxadoPeloDono(inst, "701", {{"tipop", "1"}, {"cdbarra", "P002"}, {"un", "KG"}, {"NrItemNF", 1},
                                     {"cfop", "3102"}, {"calcicms", "0"}, {"bcicms", 0}, {"vricms", 0},
                                     {"cstpis", "50"}, {"PPIS", 2.1}, {"cstcf", "50"}, {"PCOFINS", 9.65},
                                     {"qtde", 100}, {"vru", 36}, {"vrt", 3600}});
    inst.nota({{"nfnr", "702"}, {"tipop", "1"}});
    ItemTaxadoPeloDono(inst, "702", {{"tipop", "1"}, {"cfop", "1102"}, {"cstpis", "50"}, {"PPIS", 1.65},
                                     {"cstcf", "50"}, {"PCOFINS", 7.6}, {"qtde", 100}, {"vru", 20}, {"vrt", 2000}});
    inst.nota({{"nfnr", "703"}});
    ItemTaxadoPeloDono(inst, "703", {{"cstpis", "01"}, {"PPIS", 1.65}, {"cstcf", "01"}, {"PCOFINS", 7.6},
                                     {"qtde", 100}, {"vru", 100}, {"vrt", 10000}});
    inst.nota({{"nfnr", "704"}, {"finemis", 4}, {"cdcli", 9}, {"nmcli", "Delta Inc"}, {"cpf", "EXTERIOR"}, {"RG", ""},
               {"CDpais", "2496"}, {"cdUF", "99"}, {"CDCIDADE", "99999"}});
    inst.insere("nfref", {{"nrnf", "704"}, {"serienf", "1"}, {"modelo", "55"},
                          {"Chave", inst.banco()->Scalar("select Chave from nf_dados where nfnr = '701'")}});
    ItemTaxadoPeloDono(inst, "704", {{"cdbarra", "P002"}, {"un", "KG"}, {"cfop", "7201"}, {"calcicms", "0"},
                                     {"bcicms", 0}, {"vricms", 0}, {"cstpis", "49"}, {"PPIS", 1.65},
                                     {"cstcf", "49"}, {"PCOFINS", 7.6}, {"qtde", 50}, {"vru", 36}, {"vrt", 1800}});
    frmspedpis w;
    w.Load();
    geraNaoCumulativo(w);
    EXPECT_EQ(linhas("|M110|"), QStringList{"|M110|0|37,80|06|704|Devolução de compra|31032024|"});
    EXPECT_EQ(linhas("|M510|"), QStringList{"|M510|0|173,70|06|704|Devolução de compra|31032024|"});
    // COD_CRED, the base, the credit, its reductions and what is left of it, for 101 and 108.
    const auto credito = [](const QString& l) { return l.section('|', 2, 2) + " " + l.section('|', 8, 12); };
    QStringList m100, m500;
    for (const QString& l : linhas("|M100|"))
        m100 << credito(l);
    for (const QString& l : linhas("|M500|"))
        m500 << credito(l);
    EXPECT_EQ(m100, (QStringList{"101 33,00|0,00|0,00|0,00|33,00", "108 75,60|0,00|37,80|0,00|37,80"}));
    EXPECT_EQ(m500, (QStringList{"101 152,00|0,00|0,00|0,00|152,00", "108 347,40|0,00|173,70|0,00|173,70"}));
    EXPECT_EQ(linhas("|C120|"), QStringList{"|C120|2|26BR00000000015|75,60|347,40||"});

    // The import moved out of the month: no credit of 108 to take the reversal, which is told.
    inst.banco()->Execute("update nf_dados set dte = '2024-02-20', dts = '2024-02-20' where nfnr = '701'");
    frmspedpis w2;
    w2.Load();
    geraNaoCumulativo(w2);
    EXPECT_EQ(linhas("|M110|") + linhas("|M510|"), QStringList());
    EXPECT_TRUE(lista(w2).contains(Q("Devoluções de compras com crédito de R$ 37,80 do PIS (crédito de importação, "
                                     "código x08, alíquota 2,10 %) a estornar sem crédito desse código no período: "
                                     "informe o estorno no período seguinte.")))
        << lista(w2).join('\n').toStdString();
}

// A manufacturer's month: an import of goods with IPI, a production order (the raw materials out
// under 5926 on one invoice, the kit in under 1926 on another, each concluded as the clerk
// concludes it) and an import under two declarations. The program writes the month and its own
// check passes it: the reclassification is neither revenue nor credit, and asks for no nature of
// revenue.
TEST_F(Frmspedpis, MesDeFabricanteComImportacaoComIpiOrdemDeProducaoEDuasDeclaracoes)
{
    inst.insere("cfops", {{"cfop", "3102"}, {"natop", "COMPRA DO EXTERIOR"}});
    inst.insere("cfops", {{"cfop", "5926"}, {"natop", "RECLASSIFICACAO SAIDA"}});
    inst.insere("cfops", {{"cfop", "1926"}, {"natop", "RECLASSIFICACAO ENTRADA"}});
    inst.banco()->Execute("update produtos set qtde = 100");

    // The import with IPI: customs value 1.000,00, import tax 160,00, IPI 10 %.
    NotaDeImportacao(inst, "101");
    DeclaraImportacao(inst, "101", "P002", 1, "2410000009", 1000, 160);
    ItemTaxadoPeloDono(inst, "101", {{"tipop", "1"}, {"cdbarra", "P002"}, {"un", "KG"}, {"NrItemNF", 1},
                                     {"cfop", "3102"}, {"calcicms", "0"}, {"bcicms", 0}, {"vricms", 0},
                                     {"calcipi", "1"}, {"ipi", 10}, {"cstpis", "50"}, {"PPIS", 2.1},
                                     {"cstcf", "50"}, {"PCOFINS", 9.65}, {"qtde", 10}, {"vru", 100}, {"vrt", 1000}});
    ASSERT_DOUBLE_EQ(inst.banco()->Scalar("select vripi from nf_corpo where nfnr = '101'").toDouble(), 116);

    // The production order 77: kit P001 made of 6 of P002 at 129,00.
    {
        const QString papel = inst.programa() + "papel.mdb";
        db::Database::CreateFromSchema(papel, "CREATE TABLE opdados (nrop INTEGER, cdpro TEXT, dspro TEXT, qtprod "
                                              "REAL, custo REAL); CREATE TABLE opcorpo (nrop INTEGER, cdpro TEXT, "
                                              "dspro TEXT, qt REAL, vru REAL);");
        auto vendas = db::OpenDatabase(papel);
        vendas->Execute("INSERT INTO opdados VALUES (77, 'P001', 'PARAFUSO', 2, 387)");
        vendas->Execute("INSERT INTO opcorpo VALUES (77, 'P002', 'ARRUELA', 6, 129)");
        auto trabalho = pedidos::BancoTrabalho();
        auto dados = pedidos::BancoDados();
        for (const auto& [nfnr, tipo] : {std::pair<QString, QString>{"201", "5926"}, {"202", "1926"}}) {
            SCOPED_TRACE(tipo.toStdString());
            // Typed in the invoice window, the order concluded into it, then authorised.
            inst.nota({{"nfnr", nfnr}, {"tipop", tipo == "1926" ? "1" : "0"}, {"ok", "N"}, {"processada", ""}});
            ASSERT_EQ(importacoes::CarregaOrdemProducao(*trabalho, *vendas, *dados, tipo, "77", false).linhas, 1);
            pedidos::NotaAberta nota;
            nota.serie = "1";
            nota.nfnr = nfnr;
            nota.dte = QDate(2024, 3, 10);
            nota.dts = QDate(2024, 3, 11);
            ASSERT_EQ(importacoes::GravaOrdemProducao(*trabalho, nota, tipo, "77").recusa, QString());
            desfecho_nfe::Registra(inst.banco(), "1", nfnr,
                                   inst.banco()->Scalar("select Chave from nf_dados where nfnr = ?", {nfnr}).toString());
        }
    }

    EntradaComDuasDeclaracoes(inst, "301");

    frmspedpis w;
    w.Load();
    geraNaoCumulativo(w);
    ASSERT_FALSE(linhas("|0000|").isEmpty());
    // The reclassification: other exit (49) and other entry (98), no sale either way: no base and
    // no contribution on either line, nothing of it in block M.
    EXPECT_EQ(linhas("|C170|").filter("|5926|5926|").join("").section('|', 25, 37),
              "49|0,00|0,00|||0,00|49|0,00|0,00|||0,00|");
    EXPECT_EQ(linhas("|C170|").filter("|1926|1926|").join("").section('|', 25, 37),
              "98|0,00|0,00|||0,00|98|0,00|0,00|||0,00|");
    EXPECT_EQ(linhas("|M400|") + linhas("|M410|") + linhas("|M800|") + linhas("|M810|"), QStringList());
    // The import's IPI falls on the customs value plus the import tax (RIPI, Decreto 7.212/2010,
    // art. 190 I a): the base the item stores and the file carries is 1.160,00, not the goods'
    // 1.000,00. Until that base is stored, the check above refuses the month on this line.
    EXPECT_EQ(linhas("|C170|").filter("|3102|3102|").filter("|P002|").join("").section('|', 22, 24),
              "1160,00|10,00|116,00");
    EXPECT_EQ(linhas("|C120|"), QStringList({"|C120|0|2410000009|21,00|96,50||", "|C120|0|2410000001|109,20|501,80||",
                                             "|C120|0|2410000002|151,20|694,80||"}));
}

// An invoice handed over and still waiting for the authority's answer is no document of the
// month yet, nor is one signed in contingency and not yet transmitted; the clerk is told which,
// before the file is called done. One settled, or never handed over, is not named.
TEST_F(Frmspedpis, NotaAguardandoRespostaENomeadaAntesDoConcluido)
{
    const QString envioAntes = Var.PastaEnvio;
    Var.PastaEnvio = inst.dados() + "envio/";
    ASSERT_TRUE(fs::CreateFolder(Var.PastaEnvio));
    inst.nota({{"nfnr", "1"}});
    inst.item("1", {});
    // Handed over: its request in the monitor's folder.
    inst.nota({{"nfnr", "2"}, {"ok", "N"}, {"processada", "N"}});
    inst.item("2", {});
    const QString chave = inst.banco()->Scalar("select Chave from nf_dados where nfnr = '2'").toString();
    {
        QFile pedido(Var.PastaEnvio + chave + "-nfe.xml");
        ASSERT_TRUE(pedido.open(QIODevice::WriteOnly));
        pedido.write("<NFe/>");
    }
    // Typed and never sent.
    inst.banco()->Execute("insert into nf_dados (serie, nfnr, ok, dte, cdcli, nmcli) values "
                          "('1', '3', 'N', '2024-03-12', 1, 'CLIENTE')");
    // Signed in contingency, its DANFE with the goods, and not yet transmitted: a sale all the same.
    inst.nota({{"nfnr", "4"}, {"ok", "N"}, {"processada", "N"}});
    inst.item("4", {});
    ASSERT_TRUE(nfe::estado::RegistraEntrega(inst.banco(), "1", "4", 2,
                                             inst.banco()->Scalar("select Chave from nf_dados where nfnr = '4'").toString()));
    ASSERT_EQ(nfe::estado::LeSituacao(inst.banco(), "1", "4").estado, nfe::estado::Estado::EmContingencia);
    frmspedpis w;
    w.Load();
    preenche(w);
    s.expectMsg(Q("Atenção! NF-e do período aguardando a resposta da SEFAZ, fora do arquivo:\r\nNF 2 série 1\r\n"
                  "NF 4 série 1\r\n"));
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages()[0].buttons, dlg::vbExclamation);
    EXPECT_TRUE(lista(w).contains(Q("NF 2 série 1: aguardando a resposta da SEFAZ, fora do arquivo")));
    EXPECT_TRUE(lista(w).contains(Q("NF 4 série 1: aguardando a resposta da SEFAZ, fora do arquivo")));
    EXPECT_FALSE(lista(w).join("\n").contains(Q("NF 3 série 1")));
    EXPECT_EQ(text::ReadAllLines(arquivo()).value_or(QStringList()).filter(QRegularExpression("^\\|C100\\|")).size(), 1);
    Var.PastaEnvio = envioAntes;
}

// A carrier under the non-cumulative regime makes December 2026's file: five CT-e authorised in
// the month (13.950,00; the first on 01/12, the last on 31/12, one recorded only when the file
// asks, from the copy the monitor filed after its wait), one authorised in November, one in
// January, one keyed in December and never authorised. The file declares no CT-e (no block D):
// before "Concluído!" the window names the five, with their count and value.
TEST_F(Frmspedpis, CteAutorizadosDoPeriodoSaoNomeadosForaDoArquivoAntesDoConcluido)
{
    relogio.Set(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
    const QString autorizadosAntes = Var.PastaAutorizados, ambienteAntes = Var.Ambiente;
    Var.PastaAutorizados = inst.root() + "autorizados/";
    Var.Ambiente = "2";
    const auto b = cte::BancoCte();
    // A CT-e numbered and keyed as the entry window does; authorised from the copy the monitor
    // files, recorded by the owner (registra false: the copy is left for the owner to find).
    const auto conhecimento = [&](const QDate& dia, double valor, bool autorizado, bool registra = true) {
        const QString numero = QString::number(cte::TomaNumeroCte(b, "1", dia));
        const QString chave = *cte::ChaveCte("35", "12345678000195", dia, "1", numero);
        b->Execute("update cte set Chave = ?, VrCte = ? where serie = '1' and ctenr = ?", {chave, valor, numero});
        if (!autorizado)
            return;
        const QString copia = cte::XmlAutorizado(dia, chave);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copia).path()));
        QFile f(copia);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(standin::CteProcessado("<CTe><tpAmb>2</tpAmb></CTe>", chave, "100", "Autorizado o uso do CT-e",
                                       "135260000054321"));
        f.close();
        if (registra) {
            EXPECT_TRUE(cte::RegistraAutorizacao(*b, "1", numero, chave, copia));
        }
    };
    conhecimento({2026, 11, 30}, 700, true);
    conhecimento({2026, 12, 1}, 1500, true);
    conhecimento({2026, 12, 10}, 2250, true);
    conhecimento({2026, 12, 15}, 2790, true, false);
    conhecimento({2026, 12, 15}, 999, false);
    conhecimento({2026, 12, 20}, 3410, true);
    conhecimento({2026, 12, 31}, 4000, true);
    conhecimento({2027, 1, 1}, 800, true);
    ASSERT_EQ(b->Scalar("select group_concat(ctenr || ok, ' ') from cte").toString(), "1A 2A 3A 4P 5P 6A 7A 8A");

    frmspedpis w;
    w.Load();
    preenche(w);
    escolhe(w.txtatividade, Q("1 - Prestador de Serviços"));
    escolhe(w.txtptrib, Q("1 - Não Cumulativa"));
    escolhe(w.txtpcred, "1 - Aprop.Direta");
    w.txtdti->setDate({2026, 12, 1});
    w.txtdtf->setDate({2026, 12, 31});
    s.expectMsg(Q("Atenção! CT-e autorizados no período não declarados no arquivo: 5 CT-e, R$ 13.950,00.\r\n"
                  "O arquivo não declara CT-e (não tem o bloco D)"));
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages()[0].buttons, dlg::vbExclamation);
    const QStringList l = lista(w);
    EXPECT_EQ(l.filter("CT-e"), (QStringList{Q("CT-e 1/2: autorizado, fora do arquivo"),
                                             Q("CT-e 1/3: autorizado, fora do arquivo"),
                                             Q("CT-e 1/4: autorizado, fora do arquivo"),
                                             Q("CT-e 1/6: autorizado, fora do arquivo"),
                                             Q("CT-e 1/7: autorizado, fora do arquivo"),
                                             Q("CT-e autorizados fora do arquivo: 5, R$ 13.950,00")}));
    EXPECT_EQ(b->Scalar("select ok from cte where ctenr = '4'").toString(), "A");
    const QString dezembro = inst.dados() + "sped/12345678000195_122026.txt";
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, dezembro), QStringList());
    const QStringList arquivo = text::ReadAllLines(dezembro).value_or(QStringList());
    EXPECT_EQ(arquivo.filter(QRegularExpression("^\\|D")), (QStringList{"|D001|1|", "|D990|2|"}));

    // The month without a CT-e authorised says nothing of them.
    w.txtdti->setDate({2026, 10, 1});
    w.txtdtf->setDate({2026, 10, 31});
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    Var.PastaAutorizados = autorizadosAntes;
    Var.Ambiente = ambienteAntes;
}

}  // namespace
