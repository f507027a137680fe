// The block K file: its lines from the product table, the choice at the end (re-asked until
// it is "0", "1" or "2"), the file written or not, and the hand-over to either e-mail window.
#include "efd_fixture.h"
#include "fiscalfiles/bloco_k.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/efd_registro.h"
#include "fiscalfiles/frmSpedBlocoK.h"
#include "output/frmenviaemail.h"
#include "output/frmenvioemail2.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/text.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "fiscalfiles/verificador_efd.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

class BlocoK : public ::testing::Test {
protected:
    TempInstall inst;
    DialogScript s;
    clk::TestClock relogio{QDateTime(QDate(2024, 3, 20), QTime(9, 0))};

    void SetUp() override
    {
        inst.escreveDados("email.ini", {"loja@x.com|0", "", "127.0.0.1", "25", "usuario"});
        inst.banco()->Execute("update empresa set cpf = ?, RG = ?, nmemp = ?, uf = ?, cdUF = ?, CDcid = ?",
                              {"12.345.678/0001-95", "110042490114", "LOJA EXEMPLO  ", "SP", "35", "50308"});
    }
    void produto(const QString& codigo, const QVariant& qtde) const
    {
        inst.banco()->Execute("insert into produtos (cdbarra, dspro, qtde) values (?, 'X', ?)", {codigo, qtde});
    }
    QString arquivo() const { return inst.dados() + "SPED/12345678000195_032024_K.txt"; }
    // Every file a run leaves passes the checker, the fields the layout requires among it.
    void TearDown() override
    {
        if (fs::FileExists(arquivo())) {
            EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::BlocoK, arquivo()), QStringList());
        }
    }
    static QStringList itens(const QListWidget* l)
    {
        QStringList r;
        for (int i = 0; i < l->count(); ++i)
            r << l->item(i)->text();
        return r;
    }
};

TEST_F(BlocoK, LinhasDoArquivo)
{
    blocok::Cabecalho c{"1 - Substituto", "B - Perfil B", "0 - Industrial", {2024, 3, 1}, {2024, 3, 31},
                        "LOJA  ", "12345678000195", "SP", "110042490114", "3550308"};
    auto d = inst.banco();
    const QStringList vazio = blocok::Linhas(*d, c);
    EXPECT_EQ(vazio, (QStringList{"|0000|018|1|01032024|31032024|LOJA  |12345678000195||SP|110042490114|3550308|||B|0|",
                                  "|0001|0|", "|K001|0|", "|K010|2|", "|K100|01032024|31032024|", "|K990|4|"}));
    produto("B2", -1.5);
    produto("A1", 0);
    produto("C3", 12345.678);
    produto("D|4", QVariant());
    produto("E5", 99999.995);
    // The stock below zero stays out and is named; the rest in code order.
    QStringList negativos;
    const QStringList l = blocok::Linhas(*d, c, &negativos);
    ASSERT_EQ(l.size(), 10);
    EXPECT_EQ(l.mid(5, 4), (QStringList{"|K200|31032024|A1|0,00|0||", "|K200|31032024|C3|12345,68|0||",
                                        "|K200|31032024|D 4|0,00|0||", "|K200|31032024|E5|100000,00|0||"}));
    EXPECT_EQ(l.last(), "|K990|8|");
    EXPECT_EQ(negativos, QStringList{"B2 (-1,50)"});
    EXPECT_EQ(blocok::NomeArquivo("12.345.678/0001-95", {2024, 12, 1}), "12345678000195_122024_K.txt");
    // The CNPJ and the state registration as typed in the window (masked) go as digits.
    c.cnpj = "12.345.678/0001-95";
    c.ie = "110.042.490.114";
    EXPECT_EQ(blocok::Linhas(*d, c).first(),
              "|0000|018|1|01032024|31032024|LOJA  |12345678000195||SP|110042490114|3550308|||B|0|");
}

TEST_F(BlocoK, MenuAbreAJanelaPreenchida)
{
    ASSERT_FALSE(fs::FolderExists(inst.dados() + "SPED"));
    EXPECT_TRUE(janelas::Existe("frmSpedBlocoK"));
    frmprincipal p;
    ASSERT_NE(p.item("efd_blocoK"), nullptr);
    EXPECT_EQ(p.item("efd_blocoK")->text(), "SPED - Somente Bloco K");
    s.onModal<frmSpedBlocoK>([](frmSpedBlocoK& w) {
        EXPECT_EQ(w.windowTitle(), Q("Sped Fiscal - Geração somente do bloco K200"));
        // The version in force for the period, which the clerk does not type.
        EXPECT_EQ(w.txtVersao->text(), "018");
        EXPECT_TRUE(w.txtVersao->isReadOnly());
        w.txtDTi->setDate({2019, 1, 1});
        EXPECT_EQ(w.txtVersao->text(), "013");
        w.txtDTi->setDate({2024, 3, 1});
        EXPECT_EQ(w.cboTpArq->currentText(), "0 - Original");
        EXPECT_EQ(w.cboPerfil->currentText(), "A - Perfl A");
        EXPECT_EQ(w.cboTpAtiv->currentText(), "1 - Outros");
        EXPECT_EQ(w.txtDTi->date(), QDate(2024, 3, 1));
        EXPECT_EQ(w.txtDTf->date(), QDate(2024, 3, 20));
        EXPECT_EQ(w.txtCnpj->text(), "12.345.678/0001-95");
        EXPECT_EQ(w.txtNmEmp->text(), "LOJA EXEMPLO  ");
        EXPECT_EQ(w.txtCdMun->text(), "3550308");
        return 0;
    });
    p.clicaItem("efd_blocoK");
    EXPECT_EQ(s.modals(), std::vector<QString>{"frmSpedBlocoK"});
    EXPECT_TRUE(fs::FolderExists(inst.dados() + "SPED"));
}

TEST_F(BlocoK, EscolhasRepetidasAteValerENadaGravaComDois)
{
    produto("A1", 3);
    Var.CaminhoArquivo = "anterior";
    frmSpedBlocoK w;
    w.Load();
    s.expectMsg("Processado com sucesso!");
    for (const char* errada : {" 2", "02", "x", ""})
        s.queueInput(errada);
    s.queueInputCancel();
    s.queueInput("2");
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.beeps(), 5);
    ASSERT_EQ(s.inputs().size(), 6u);
    for (const auto& i : s.inputs()) {
        EXPECT_EQ(i.title, "SPED - BLOCO K");
        EXPECT_EQ(i.defaultText, "0");
        EXPECT_EQ(i.prompt, Q("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - ENVIAR O ARQUIVO POR E-MAIL\r\n"
                              "1 - SALVAR O ARQUIVO EM DISCO\r\n2 - NÃO FAZER NADA"));
    }
    EXPECT_FALSE(fs::FileExists(arquivo()));
    EXPECT_EQ(Var.CaminhoArquivo, "anterior");
    EXPECT_EQ(w.List1->count(), 7);
}

// A line the layout refuses (a product without its code gives a K200 without COD_ITEM) is
// named before anything is written: no "Processado com sucesso!", no question, no file.
TEST_F(BlocoK, LinhaForaDoLeiauteNaoEProcessada)
{
    produto("A1", 3);
    produto("", 2);
    frmSpedBlocoK w;
    w.Load();
    s.expectMsg(Q("Erro! O arquivo não foi gerado.\r\nO arquivo não passou na conferência do leiaute:\r\n"
                  "linha 6, registro K200: COD_ITEM vazio"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages().size(), 1u);
    EXPECT_EQ(s.messages().back().buttons, dlg::vbCritical);
    EXPECT_FALSE(fs::FileExists(arquivo()));
}

// The month's file as the program writes it, and one fault of the guide planted at a time: the
// check the window runs before the file is handed over refuses each, naming it.
TEST_F(BlocoK, ConferenciaRecusaCadaFaltaDoGuiaPlantada)
{
    produto("A1", 3);
    produto("C3", 12.5);
    blocok::Cabecalho c{"0 - Original", "A - Perfil A", "1 - Outros", {2024, 3, 1}, {2024, 3, 31},
                        "LOJA", "12345678000195", "SP", "110042490114", "3550308"};
    const QStringList mes = blocok::Linhas(*inst.banco(), c);
    ASSERT_EQ(conferencia::ConfereLinhas(conferencia::Tipo::BlocoK, mes), QStringList());
    const struct {
        const char* nome;
        std::function<void(QStringList&)> planta;
        const char* falta;
    } casos[] = {
        {"K200 com uma data que não existe", [](QStringList& l) { l[5].replace("|31032024|", "|32132025|"); },
         "campo 2 \"32132025\" fora da forma D"},
        {"K200 antes do 0001", [](QStringList& l) { l.move(5, 1); }, "linha 2, registro K200: o bloco K não abre com o seu registro K001"},
        {"IND_MOV 1 num bloco com registros", [](QStringList& l) { l[2] = "|K001|1|"; }, "IND_MOV \"1\""},
        {"K990 que não conta o bloco", [](QStringList& l) { l.last() = "|K990|4|"; }, "K990"},
        // Each field against its domain in the guide.
        {"K200 IND_EST 3", [](QStringList& l) { l[5].replace("|0||", "|3||"); }, "IND_EST \"3\" fora da tabela"},
        {"K200 IND_EST 1 sem participante", [](QStringList& l) { l[5].replace("|0||", "|1||"); },
         "IND_EST 1 sem o participante"},
        {"K200 IND_EST 0 com participante", [](QStringList& l) { l[5].replace("|0||", "|0|F1|"); },
         "IND_EST 0 com participante F1"},
        {"K100 DT_INI antes do período do arquivo", [](QStringList& l) { l[4] = "|K100|29022024|31032024|"; },
         "DT_INI 29022024 antes do início do período"},
        {"K100 DT_FIN depois do período do arquivo", [](QStringList& l) { l[4] = "|K100|01032024|01042024|"; },
         "DT_FIN 01042024 depois do fim do período"},
        {"0000 COD_MUN fora do IBGE", [](QStringList& l) { l[0].replace("|3550308|", "|3550300|"); },
         "COD_MUN \"3550300\" não é um código de município"},
        {"0000 COD_MUN de outra UF", [](QStringList& l) { l[0].replace("|3550308|", "|3304557|"); },
         "é de RJ, não da UF SP"},
        {"0000 COD_FIN 2", [](QStringList& l) { l[0].replace("|018|0|", "|018|2|"); }, "COD_FIN \"2\""},
        {"0000 IND_PERFIL D", [](QStringList& l) { l[0].replace("|A|1|", "|D|1|"); }, "IND_PERFIL \"D\""},
        {"0000 IND_ATIV 2", [](QStringList& l) { l[0].replace("|A|1|", "|A|2|"); }, "IND_ATIV \"2\""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        QStringList l = mes;
        k.planta(l);
        const QStringList faltas = conferencia::ConfereLinhas(conferencia::Tipo::BlocoK, l);
        EXPECT_TRUE(faltas.join('\n').contains(Q(k.falta))) << faltas.join('\n').toStdString();
    }
}

TEST_F(BlocoK, SalvaComUmESubstitui)
{
    produto("A1", 3);
    frmSpedBlocoK w;
    w.Load();
    // A negative stock is named before the file is offered, and stays out of it.
    produto("N1", -2);
    s.expectMsg(Q("Produtos com estoque negativo ficaram fora do registro K200 (corrija o estoque no cadastro e "
                  "gere novamente):\r\nN1 (-2,00)"))
        .expectMsg("Processado com sucesso!")
        .queueInput("1")
        .expectMsg(Q("Arquivo gravado em ") + arquivo());
    w.Command1->click();
    s.verify();
    EXPECT_EQ(Var.CaminhoArquivo, arquivo());
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::BlocoK, arquivo()), QStringList());
    EXPECT_EQ(lerArquivo(arquivo()), "|0000|018|0|01032024|20032024|LOJA EXEMPLO  |12345678000195||SP|"
                                     "110042490114|3550308|||A|1|\r\n|0001|0|\r\n|K001|0|\r\n|K010|2|\r\n"
                                     "|K100|01032024|20032024|\r\n|K200|20032024|A1|3,00|0||\r\n|K990|5|\r\n");
    inst.banco()->Execute("delete from produtos where cdbarra = 'N1'");
    produto("B2", 1);
    s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em "));
    w.Command1->click();
    EXPECT_EQ(text::ReadAllLines(arquivo()).value_or(QStringList()).size(), 8);
}

// The layout by the period's first day, from its dated table: December 2026 is written in
// "020", January 2027 in "021" (NT EFD ICMS IPI 2026.001), in the window's box and in the file,
// which passes the check of its version.
TEST_F(BlocoK, VersaoDoLeiautePelaDataDoPeriodo)
{
    EXPECT_EQ(blocok::VersaoLeiaute({2015, 6, 1}), "010");
    EXPECT_EQ(blocok::VersaoLeiaute({2016, 1, 1}), "010");
    EXPECT_EQ(blocok::VersaoLeiaute({2026, 12, 31}), "020");
    EXPECT_EQ(blocok::VersaoLeiaute({2027, 1, 1}), "021");
    EXPECT_EQ(blocok::VersaoLeiaute({2027, 12, 1}), "021");
    produto("A1", 3);
    relogio.Set(QDateTime(QDate(2027, 1, 20), QTime(9, 0)));
    frmSpedBlocoK w;
    w.Load();
    const struct {
        QDate inicio, fim;
        const char* versao;
        const char* nome;
    } casos[] = {{{2026, 12, 1}, {2026, 12, 31}, "020", "12345678000195_122026_K.txt"},
                 {{2027, 1, 1}, {2027, 1, 20}, "021", "12345678000195_012027_K.txt"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        w.txtDTi->setDate(c.inicio);
        w.txtDTf->setDate(c.fim);
        EXPECT_EQ(w.txtVersao->text(), c.versao);
        s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em "));
        w.Command1->click();
        s.verify();
        const QString caminho = inst.dados() + "SPED/" + c.nome;
        const QStringList linhas = text::ReadAllLines(caminho).value_or(QStringList());
        ASSERT_FALSE(linhas.isEmpty());
        EXPECT_TRUE(linhas.first().startsWith(QString("|0000|%1|0|%2|").arg(c.versao, efd::Data(c.inicio))))
            << linhas.first().toStdString();
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::BlocoK, caminho), QStringList());
    }
}

TEST_F(BlocoK, EmailPelaJanelaSmtpOuPeloProgramaDeEmail)
{
    produto("A1", 3);
    frmSpedBlocoK w;
    w.Load();
    s.onModal<frmenviaemail>([this](frmenviaemail& m) {
        EXPECT_EQ(itens(m.List1), QStringList{arquivo()});
        EXPECT_EQ(m.txtassunto->text(), "Arquivo Bloco K");
        EXPECT_EQ(m.txtmsg->toPlainText(), "Arquivo Bloco K");
        EXPECT_TRUE(m.txtpara->text().isEmpty());
        EXPECT_EQ(m.File1->Pattern(), "12345678000195_032024_K.txt");
        return 0;
    });
    s.expectMsg("Processado com sucesso!").queueInput("0");
    w.Command1->click();
    s.verify();
    EXPECT_TRUE(fs::FileExists(arquivo()));

    inst.escrevePrograma("email.ini", {"1"});
    s.onModal<frmenvioemail2>([this](frmenvioemail2& m) {
        EXPECT_EQ(m.File1->Path(), inst.dados() + "SPED");
        EXPECT_EQ(m.File1->Pattern(), "12345678000195_032024_K.txt");
        EXPECT_EQ(m.File1->Caminhos(), QStringList{arquivo()});
        return 0;
    });
    s.expectMsg("Processado com sucesso!").queueInput("0");
    w.Command1->click();
    EXPECT_EQ(s.modals(), (std::vector<QString>{"frmenviaemail", "frmenvioemail2"}));
}

// The header's boxes fill fields of 0000 the layout requires: a company kept without its state
// registration ("ISENTO" has no digits), or a box the clerk emptied, is refused by its label
// before anything is made; a product without a quantity goes with 0,00, never an empty field.
TEST_F(BlocoK, CamposObrigatoriosVaziosSaoRecusadosPeloRotulo)
{
    produto("A1", QVariant());
    inst.banco()->Execute("update empresa set RG = 'ISENTO'");
    frmSpedBlocoK w;
    w.show();
    s.expectMsg(Q("Erro! Preencha: Inscr.Estadual.\r\n"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbExclamation);
    EXPECT_EQ(w.focusWidget(), w.txtIE);
    EXPECT_EQ(w.List1->count(), 0);

    struct Caso {
        QLineEdit* caixa;
        const char* rotulo;
    };
    const Caso casos[] = {{w.txtNmEmp, "Razão Social"}, {w.txtCnpj, "Cnpj"}, {w.txtUF, "UF"}, {w.txtCdMun, "Cod.Municipio"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rotulo);
        w.txtIE->setText("110.042.490.114");
        const QString antes = c.caixa->text();
        c.caixa->setText("  ");
        s.expectMsg(Q("Erro! Preencha: ") + Q(c.rotulo) + ".\r\n");
        w.Command1->click();
        s.verify();
        EXPECT_EQ(w.focusWidget(), c.caixa);
        c.caixa->setText(antes);
    }
    w.cboPerfil->setCurrentIndex(-1);
    s.expectMsg(Q("Erro! Preencha: Perfil.\r\n"));
    w.Command1->click();
    s.verify();
    EXPECT_FALSE(fs::FileExists(arquivo()));

    w.cboPerfil->setCurrentIndex(0);
    s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em "));
    w.Command1->click();
    s.verify();
    EXPECT_TRUE(text::ReadAllLines(arquivo()).value_or(QStringList()).contains("|K200|20032024|A1|0,00|0||"));
}

// "SPED - Somente Bloco K" for December 2026 (layout 020), as the clerk runs it for a manufacturer
// (Tipo de Atividade 0): the file has data and says its layout right after K001, the stock
// balances' (K010 of IND_TP_LEIAUTE 2), counted in K990, and passes the check (its block E is the
// whole file's); the same file without its K010 is refused naming K001, and a K010 of another
// layout than the registers present allow is refused naming the register.
TEST_F(BlocoK, ArquivoComK010PassaESemEleERecusado)
{
    produto("A1", 3);
    produto("C3", 12.5);
    relogio.Set(QDateTime(QDate(2027, 1, 5), QTime(9, 0)));
    frmSpedBlocoK w;
    w.Load();
    w.cboTpAtiv->setCurrentIndex(0);
    w.txtDTi->setDate({2026, 12, 1});
    w.txtDTf->setDate({2026, 12, 31});
    s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em "));
    w.Command1->click();
    s.verify();
    const QString caminho = inst.dados() + "SPED/12345678000195_122026_K.txt";
    const QStringList linhas = text::ReadAllLines(caminho).value_or(QStringList());
    ASSERT_EQ(linhas.size(), 8);
    EXPECT_TRUE(linhas.first().endsWith("|A|0|")) << linhas.first().toStdString();
    EXPECT_EQ(linhas.mid(1), (QStringList{"|0001|0|", "|K001|0|", "|K010|2|", "|K100|01122026|31122026|",
                                          "|K200|31122026|A1|3,00|0||", "|K200|31122026|C3|12,50|0||", "|K990|6|"}));
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::BlocoK, caminho), QStringList());

    QStringList semK010 = linhas;
    semK010.removeAll("|K010|2|");
    semK010.last() = "|K990|5|";
    EXPECT_TRUE(conferencia::ConfereLinhas(conferencia::Tipo::BlocoK, semK010)
                    .contains(Q("linha 3 K001: IND_MOV 0 (bloco com dados) sem o K010 logo depois: o Guia Prático EFD "
                                "ICMS/IPI (registro K010) o pede a partir do leiaute 017 (períodos de 2023) sempre que o "
                                "K001 diz que o bloco tem dados, com o tipo de leiaute adotado")))
        << conferencia::ConfereLinhas(conferencia::Tipo::BlocoK, semK010).join('\n').toStdString();
    QStringList comK230 = linhas;
    comK230.insert(5, "|K230|||OP1|A1|1,000|");
    comK230.last() = "|K990|7|";
    EXPECT_TRUE(conferencia::ConfereLinhas(conferencia::Tipo::BlocoK, comK230)
                    .join('\n')
                    .contains(Q("linha 6 K230: registro K230 num bloco K de IND_TP_LEIAUTE 2 (leiaute restrito aos "
                                "saldos de estoque)")));
}
