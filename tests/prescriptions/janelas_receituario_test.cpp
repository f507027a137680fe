// The prescription windows driven as a clerk drives them: the menu, the professional, the ART
// booklets, the templates and their import from the template library.
#include "platform/clock.h"
#include "platform/vb.h"
#include "prescriptions/frmRA_Arts.h"
#include "prescriptions/frmRA_CadReceita.h"
#include "prescriptions/frmRA_Importa.h"
#include "prescriptions/frmRA_ProfResp.h"
#include "prescriptions/receituario.h"
#include "receituario_fixture.h"
#include "shell/janelas.h"
#include "shell/menu_principal.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

class JanelasReceituario : public ::testing::Test {
protected:
    ReceituarioInstall inst;
    DialogScript s;

    static QStringList textosGrade(const QTableWidget* g, int coluna)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << (g->item(r, coluna) ? g->item(r, coluna)->text() : QString());
        return out;
    }
    static void cultiva(frmRA_CadReceita& w, const QString& prefixo)
    {
        for (QLineEdit* c : w.camposModelo())
            c->setText(c == w.txtareab ? QString("1,5") : prefixo + c->objectName().mid(3).toUpper());
    }
    // The template library as another installation ships it, its rows in lower case.
    QString criaBiblioteca(const QStringList& linhasSql) const
    {
        const QString arq = inst.programa() + "ReceitaModelo.mdb";
        QString sql = "CREATE TABLE receitas (codemp TEXT, codigo TEXT, nomcom TEXT, cultur TEXT, diagno TEXT, "
                      "grquim TEXT, classe TEXT, uniare TEXT, areare REAL, concen TEXT, dosage TEXT, carenc TEXT, "
                      "formul TEXT, modali TEXT, antid1 TEXT, antid2 TEXT, antid3 TEXT, preca1 TEXT, preca2 TEXT, "
                      "socor1 TEXT, socor2 TEXT, adver1 TEXT, adver2 TEXT, sobra1 TEXT, sobra2 TEXT, prote1 TEXT, "
                      "prote2 TEXT);\n";
        for (const QString& l : linhasSql)
            sql += l + ";\n";
        db::Database::CreateFromSchema(arq, sql);
        return arq;
    }
    // Every template field the same text, the area 3.
    static receituario::ModeloDigitado modeloTodo(const QString& codigo, const QString& cultur, const QString& texto)
    {
        QStringList campos(24, texto);
        campos[0] = "3";
        return {codigo, cultur, campos};
    }
    static QByteArray hash(const QString& arq)
    {
        QFile f(arq);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
};

TEST_F(JanelasReceituario, MenuReceitaAgronomicaAbreAsTresJanelas)
{
    janelas::Reinicia();
    struct Caso {
        const char* controle;
        const char* legenda;
        const char* janela;
    };
    const Caso casos[] = {{"raCadEng", "Profissional Responsável", "frmRA_ProfResp"},
                          {"RA_ART", "ART´s", "frmRA_Arts"},
                          {"RA_CADREC", "Cadastro de Receita", "frmRA_CadReceita"}};
    for (const Caso& c : casos) {
        const auto* item = menuprincipal::Procura(c.controle);
        ASSERT_NE(item, nullptr) << c.controle;
        EXPECT_EQ(item->menu, "MnuRA");
        EXPECT_EQ(item->legenda, c.legenda);
        EXPECT_EQ(item->janela, c.janela);
        EXPECT_TRUE(janelas::Existe(item->janela));
    }
    QStringList titulos;
    s.onModal<frmRA_ProfResp>([&](frmRA_ProfResp& w) { titulos << w.windowTitle(); return 0; });
    s.onModal<frmRA_CadReceita>([&](frmRA_CadReceita& w) { titulos << w.windowTitle(); return 0; });
    EXPECT_TRUE(janelas::Abre("frmRA_ProfResp"));
    EXPECT_TRUE(janelas::Abre("frmRA_CadReceita"));
    EXPECT_EQ(titulos, QStringList({"Profissional Responsável", "Manutenção em Receituário"}));

    // The booklets open without holding the menu; a second click brings the same window forward.
    EXPECT_TRUE(janelas::Abre("frmRA_Arts"));
    frmRA_Arts* arts = Forms::find<frmRA_Arts>();
    ASSERT_NE(arts, nullptr);
    EXPECT_TRUE(arts->isVisible());
    EXPECT_EQ(arts->windowTitle(), "Manutenção de ART´s");
    EXPECT_TRUE(janelas::Abre("frmRA_Arts"));
    EXPECT_EQ(Forms::find<frmRA_Arts>(), arts);
    EXPECT_TRUE(inst.temTabela("Artigos"));
    QPointer<frmRA_Arts> guarda(arts);
    arts->Unload();
    qtenv::processEvents(50);
    EXPECT_TRUE(guarda.isNull());
}

TEST_F(JanelasReceituario, ProfissionalGravaUmaLinhaEmMaiusculas)
{
    {
        frmRA_ProfResp w;
        ASSERT_TRUE(w.Load());
        EXPECT_TRUE(inst.temTabela("ProfResp"));
        ASSERT_TRUE(qtenv::showActive(&w));
        EXPECT_EQ(w.txtNome->text(), "");
        w.txtNome->setFocus();
        qtenv::keyClicks(w.txtNome, "joao silva");
        EXPECT_EQ(w.txtNome->text(), "JOAO SILVA");
        struct Doc {
            const char* digitado;
            const char* mostrado;
        };
        for (const Doc& d : {Doc{"52998224725", "529.982.247-25"}, Doc{"11222333000181", "11.222.333/0001-81"},
                             Doc{"12345678900", "12345678900"}}) {
            w.txtcpf->setFocus();
            w.txtcpf->setText(d.digitado);
            w.txtCrea->setFocus();
            qtenv::processEvents();
            EXPECT_EQ(w.txtcpf->text(), d.mostrado);
        }
        w.txtcpf->setText("529.982.247-25");
        w.txtCrea->setText("SP-123");
        w.Command1_Click();
        EXPECT_TRUE(w.isUnloaded());
    }
    EXPECT_EQ(inst.conta("profresp"), 1);
    EXPECT_EQ(inst.escalar("select nome || '|' || cpf || '|' || crea || '|' || rua from profresp").toString(),
              "JOAO SILVA|529.982.247-25|SP-123|");
    {
        frmRA_ProfResp w;
        ASSERT_TRUE(w.Load());
        ASSERT_TRUE(qtenv::showActive(&w));
        EXPECT_EQ(w.txtNome->text(), "JOAO SILVA");
        w.txtRua->setText("RUA A, 1");
        w.txtNome->setFocus();
        qtenv::keyClick(w.txtNome, Qt::Key_Escape);
        EXPECT_TRUE(w.isUnloaded());
    }
    EXPECT_EQ(inst.escalar("select rua from profresp").toString(), "");
    {
        frmRA_ProfResp w;
        ASSERT_TRUE(w.Load());
        w.txtRua->setText("RUA B, 2");
        w.Command1_Click();
    }
    EXPECT_EQ(inst.conta("profresp"), 1);
    EXPECT_EQ(inst.escalar("select rua from profresp").toString(), "RUA B, 2");
}

TEST_F(JanelasReceituario, ArtsPreencheAoDigitarEGravaOuRecusa)
{
    clk::TestClock relogio(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
    frmRA_Arts w;
    ASSERT_TRUE(w.Load());
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    EXPECT_EQ(w.txtDt->text(), "20/05/2024");

    w.txtArt->setText("777");
    w.txtDt->setText("05/03/2024");
    w.txtSaldo->setText("50");
    w.txtRecI->setText("1001");
    w.txtRecF->setText("1050");
    w.Command1_Click();
    EXPECT_EQ(w.txtArt->text(), "");
    EXPECT_EQ(w.txtSaldo->text(), "");
    EXPECT_EQ(w.txtDt->text(), "20/05/2024");
    EXPECT_EQ(w.txtRecI->text(), "1001");
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->texto(0, "dt"), "05/03/2024");
    EXPECT_EQ(inst.escalar("select nrec from artigos where nra = '777'").toString(), "1001");

    // A second booklet, newer, heads the list.
    w.txtArt->setText("888");
    w.txtDt->setText("01/04/2024");
    w.txtSaldo->setText("10");
    w.Command1_Click();
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->texto(0, "nra"), "888");

    w.txtArt->setFocus();
    qtenv::keyClicks(w.txtArt, "77");
    EXPECT_EQ(w.txtSaldo->text(), "");
    qtenv::keyClicks(w.txtArt, "7");
    EXPECT_EQ(w.txtSaldo->text(), "50");
    EXPECT_EQ(w.txtDt->text(), "05/03/2024");
    qtenv::keyClicks(w.txtArt, "7");
    EXPECT_EQ(w.txtSaldo->text(), "");
    EXPECT_EQ(w.txtDt->text(), "20/05/2024");

    for (auto [art, dt] : {std::pair{"   ", "01/04/2024"}, std::pair{"999", ""}}) {
        w.txtArt->setText(art);
        w.txtDt->setText(dt);
        w.txtSaldo->setText("5");
        s.expectMsg("Erro! Dados incorretos!");
        w.Command1_Click();
        EXPECT_EQ(w.txtArt->text(), art);
    }
    EXPECT_EQ(s.messages().back().title, "Atenção");
    EXPECT_EQ(inst.conta("artigos"), 2);
}

TEST_F(JanelasReceituario, ModeloSegueCodigoECulturaAoDigitar)
{
    inst.produto("7891", "HERBICIDA X 1L");
    inst.produto("78", "OUTRO");
    frmRA_CadReceita w;
    ASSERT_TRUE(w.Load());
    ASSERT_TRUE(qtenv::showActive(&w));
    for (QPushButton* b : {w.Command1, w.Command2, w.Command4})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(w.Command3->isEnabled());

    w.txtCdPro->setFocus();
    qtenv::keyClicks(w.txtCdPro, "789");
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_EQ(w.txtnmpro->text(), "");
    qtenv::keyClicks(w.txtCdPro, "1");
    EXPECT_EQ(w.txtnmpro->text(), "HERBICIDA X 1L");
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_TRUE(w.Command4->isEnabled());
    EXPECT_FALSE(w.Command2->isEnabled());  // no template of this code and crop yet

    w.txtcultur->setFocus();
    qtenv::keyClicks(w.txtcultur, "soja");
    EXPECT_EQ(w.txtcultur->text(), "SOJA");
    cultiva(w, "A");
    w.txtdiagno->setFocus();
    qtenv::keyClicks(w.txtdiagno, "x");
    EXPECT_EQ(w.txtdiagno->text(), "ADIAGNOX");
    w.Command1_Click();
    // Back to a new template
    EXPECT_EQ(w.txtCdPro->text(), "");
    EXPECT_EQ(w.txtnmpro->text(), "");
    EXPECT_EQ(w.txtcultur->text(), "");
    EXPECT_EQ(w.txtareab->text(), "");
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    for (QPushButton* b : {w.Command1, w.Command2, w.Command4})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), w.txtCdPro);

    w.txtCdPro->setText("7891");
    w.txtcultur->setText("MILHO");
    cultiva(w, "B");
    w.txtareab->setText("");
    w.Command1_Click();
    EXPECT_EQ(inst.conta("receitas"), 2);
    EXPECT_TRUE(inst.escalar("select areare from receitas where cultur = 'MILHO'").isNull());

    w.txtCdPro->setText("7891");
    EXPECT_EQ(textosGrade(w.DBGrid1, 0), QStringList({"MILHO", "SOJA"}));
    w.txtcultur->setText("SOJ");
    EXPECT_EQ(w.txtdiagno->text(), "");
    EXPECT_FALSE(w.Command2->isEnabled());
    w.txtcultur->setText("SOJA");
    EXPECT_EQ(w.txtdiagno->text(), "ADIAGNOX");
    EXPECT_EQ(w.txtareab->text(), "1,5");
    EXPECT_EQ(w.txtprot2->text(), "APROT2");
    EXPECT_TRUE(w.Command2->isEnabled());

    // A code kept with other capitals: the crop stored as "SOJA" is the crop typed "soja".
    inst.banco()->Execute("update receitas set cultur = 'soja' where cultur = 'SOJA'");
    w.txtcultur->setText("");
    w.txtcultur->setText("SOJA");
    EXPECT_EQ(w.txtdiagno->text(), "ADIAGNOX");
    w.txtdiagno->setText("NOVO");
    w.Command1_Click();
    EXPECT_EQ(inst.conta("receitas"), 2);
    EXPECT_EQ(inst.escalar("select cultur from receitas where diagno = 'NOVO'").toString(), "SOJA");

    // A code with templates and no product shows its crops but cannot be saved.
    inst.banco()->Execute("delete from produtos where cdbarra = '7891'");
    w.txtCdPro->setText("7891");
    EXPECT_EQ(textosGrade(w.DBGrid1, 0), QStringList({"MILHO", "SOJA"}));
    w.txtcultur->setText("MILHO");
    s.expectMsg("Dados incompletos!");
    w.Command1_Click();
    EXPECT_EQ(s.messages().back().title, "ATENÇÃO");
    EXPECT_EQ(s.messages().back().buttons, dlg::vbExclamation);

    // Excluir asks, and deletes only the template of the code and crop shown.
    EXPECT_TRUE(w.Command2->isEnabled());
    s.expectMsg("Confirma Exclusão da Receita?\r7891 ", dlg::vbNo);
    w.Command2_Click();
    EXPECT_EQ(inst.conta("receitas"), 2);
    s.expectMsg("Confirma Exclusão da Receita?", dlg::vbYes);
    w.Command2_Click();
    EXPECT_EQ(inst.conta("receitas"), 1);
    EXPECT_EQ(inst.escalar("select cultur from receitas").toString(), "SOJA");
    EXPECT_EQ(w.txtCdPro->text(), "");
    EXPECT_FALSE(w.Command2->isEnabled());

    // A quote in the code is only a value.
    w.txtCdPro->setText("78'");
    EXPECT_EQ(w.txtnmpro->text(), "");
    qtenv::keyClick(w.txtCdPro, Qt::Key_Escape);
    EXPECT_TRUE(w.isUnloaded());
}

// A clerk keys a product and crop, imports the template from the library and saves it.
TEST_F(JanelasReceituario, ImportaDaBibliotecaEGravaOModelo)
{
    const QString biblioteca = criaBiblioteca(
        {"insert into receitas (codigo, nomcom, cultur, grquim, diagno, areare, uniare, concen, dosage, antid3, "
         "prote2) values ('OUTRO', 'roundup', 'soja', 'glicina', 'plantas daninhas', 2.5, 'ha', 'glifosato 48%', "
         "'3 l/ha', 'nao ha', 'luvas')",
         "insert into receitas (codigo, nomcom, cultur, grquim, diagno, areare) values ('X', 'alfa', 'milho', "
         "'piretroide', 'lagarta', 1)"});
    const QByteArray antes = hash(biblioteca);
    inst.produto("7891", "HERBICIDA X 1L");
    receituario::GravaModelo(*inst.banco(), modeloTodo("7891", "SOJA", "VELHO"));

    frmRA_CadReceita w;
    ASSERT_TRUE(w.Load());
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtCdPro->setText("7891");
    w.txtcultur->setText("SOJA");
    EXPECT_EQ(w.txtdiagno->text(), "VELHO");
    w.txtformul->setText("JA DIGITADO");

    s.queueInput("2").queueInput(" 0").queueInputCancel().queueInput("0");
    QStringList lista;
    s.onModal<frmRA_Importa>([&](frmRA_Importa& imp) {
        lista = textosGrade(imp.DBGrid1, 0);
        EXPECT_EQ(textosGrade(imp.DBGrid1, 1), QStringList({"milho", "soja"}));
        EXPECT_FALSE(imp.Command2->isEnabled());
        imp.DBGrid1->setCurrentCell(1, 0);
        imp.DBGrid1_DblClick();
        EXPECT_TRUE(imp.Command2->isEnabled());
        s.expectMsg("Confirma a importação abaixo?\r\nProduto:roundup", dlg::vbNo);
        imp.Command2_Click();
        EXPECT_FALSE(imp.Command2->isEnabled());
        imp.DBGrid1_DblClick();
        s.expectMsg("Produto:roundup", dlg::vbYes);
        imp.Command2_Click();
        EXPECT_TRUE(imp.isUnloaded());
        return 0;
    });
    w.Command4_Click();
    EXPECT_EQ(lista, QStringList({"alfa", "roundup"}));
    ASSERT_EQ(s.inputs().size(), 4u);
    EXPECT_EQ(s.inputs()[0].title, "IMPORTAÇÃO DE RECEITA");
    EXPECT_EQ(s.inputs()[0].prompt.toStdString(), "ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - EXTERNA\r\n1 - INTERNA");
    EXPECT_EQ(s.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(s.messages().back().title, "Atenção");

    // Code, description and crop stay; the columns with values arrive in capitals; a column
    // without value leaves its field as it was.
    EXPECT_EQ(w.txtCdPro->text(), "7891");
    EXPECT_EQ(w.txtcultur->text(), "SOJA");
    EXPECT_EQ(w.txtnmcomer->text(), "ROUNDUP");
    EXPECT_EQ(w.txtdiagno->text(), "PLANTAS DANINHAS");
    EXPECT_EQ(w.txtareab->text(), "2,5");
    EXPECT_EQ(w.txtconcen->text(), "GLIFOSATO 48%");
    EXPECT_EQ(w.txtant3->text(), "NAO HA");
    EXPECT_EQ(w.txtprot2->text(), "LUVAS");
    EXPECT_EQ(w.txtformul->text(), "JA DIGITADO");
    w.Command1_Click();

    EXPECT_EQ(inst.conta("receitas"), 1);
    auto rs = inst.banco()->OpenRecordset("select * from receitas");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["codigo"].toString(), "7891");
    EXPECT_EQ(rs["cultur"].toString(), "SOJA");
    EXPECT_EQ(rs["nomcom"].toString(), "ROUNDUP");
    EXPECT_EQ(rs["grquim"].toString(), "GLICINA");
    EXPECT_DOUBLE_EQ(rs["areare"].toDouble(), 2.5);
    EXPECT_EQ(rs["uniare"].toString(), "HA");
    EXPECT_EQ(rs["dosage"].toString(), "3 L/HA");
    EXPECT_EQ(rs["formul"].toString(), "JA DIGITADO");
    EXPECT_EQ(rs["preca1"].toString(), "VELHO");
    rs.Close();
    // The library is read, never written.
    EXPECT_EQ(hash(biblioteca), antes);
}

TEST_F(JanelasReceituario, ImportaDeDadosOuRecusaBibliotecaAusenteOuDeOutroLeiaute)
{
    inst.produto("7891", "HERBICIDA X 1L");
    inst.produto("5555", "FUNGICIDA");
    receituario::GravaModelo(*inst.banco(), modeloTodo("7891", "café", "do cafe"));
    frmRA_CadReceita w;
    ASSERT_TRUE(w.Load());
    w.txtCdPro->setText("5555");
    w.txtcultur->setText("TRIGO");

    // Internal source: another product's template fills the fields.
    s.queueInput("1");
    s.onModal<frmRA_Importa>([&](frmRA_Importa& imp) {
        EXPECT_EQ(imp.DBGrid1->rowCount(), 1);
        imp.DBGrid1->setCurrentCell(0, 0);
        imp.DBGrid1_DblClick();
        s.expectMsg("Produto:do cafe", dlg::vbYes);
        imp.Command2_Click();
        return 0;
    });
    w.Command4_Click();
    EXPECT_EQ(w.txtdiagno->text(), "DO CAFE");
    EXPECT_EQ(w.txtcultur->text(), "TRIGO");

    // No library in the program folder.
    s.queueInput("0");
    s.expectMsg("ReceitaModelo.mdb");
    w.Command4_Click();

    // A library of another layout is refused whole.
    db::Database::CreateFromSchema(inst.programa() + "ReceitaModelo.mdb",
                                   "CREATE TABLE receitas (codigo TEXT, nomcom TEXT, cultur TEXT);\n"
                                   "INSERT INTO receitas VALUES ('1', 'a', 'b');\n");
    s.queueInput("0");
    s.expectMsg("Erro! As receitas não puderam ser lidas.");
    w.Command4_Click();
    EXPECT_EQ(w.txtdiagno->text(), "DO CAFE");
}
