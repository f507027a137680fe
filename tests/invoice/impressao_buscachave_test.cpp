// The supplier key lookup over the sibling sales system's databases (papel.mdb, sped.mdb).
#include "invoice/frmNfEletroBuscaChave.h"
#include "invoice/frmnfrefeletro.h"
#include "invoice/frmsaida.h"
#include "invoice/chave_acesso.h"
#include "invoice/referencias.h"
#include "saida_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString NomeLongo = QStringLiteral("DISTRIBUIDORA DE INSUMOS AGRICOLAS DO VALE DO PARAIBA LTDA");  // 58

// The sibling system's folder with its two databases, in their own table layouts.
struct QuorveltaInstall : SaidaInstall {
    QString pasta;

    QuorveltaInstall()
    {
        pasta = root() + "quorvelta/";
        QDir().mkpath(pasta);
        escrevePrograma("caminho.txt", {"ignorada", pasta});
        db::Database::CreateFromSchema(pasta + "Papel.mdb",
                                       "CREATE TABLE fornecedor (codigo INTEGER, razao TEXT, cpf TEXT);");
        db::Database::CreateFromSchema(pasta + "sped.mdb",
                                       "CREATE TABLE nfdados (chave TEXT, dte TEXT, serie TEXT, nf TEXT, vrnf REAL);");
        auto papel = db::OpenDatabase(pasta + "Papel.mdb");
        papel->Execute("insert into fornecedor values (1, ?, ?)", {NomeLongo, "12.345.678/0001-95"});
        papel->Execute("insert into fornecedor values (2, ?, ?)", {"JOAO DA SILVA", "123.456.789-09"});
        papel->Execute("insert into fornecedor values (3, ?, ?)", {"AGRO BOM JESUS", "98765432000110"});
        auto sped = db::OpenDatabase(pasta + "sped.mdb");
        sped->Execute("insert into nfdados values (?, '2024-01-10', '1', '100', 1500.5)", {chave("12345678000195", 100)});
        sped->Execute("insert into nfdados values (?, '2024-03-02', '1', '140', 80)", {chave("12345678000195", 140)});
        sped->Execute("insert into nfdados values (?, '2024-02-01', '2', '7', 10)", {chave("98765432000110", 7)});
    }

    static QString chave(const QString& cnpj, int nr)
    {
        const QString base = "352401" + cnpj + "55001" + QString::number(nr).rightJustified(9, '0') + "1" + "01012024";
        return base + QString::number(saida::DigitoVerificadorChave(base));
    }
};

}  // namespace

TEST(ImpressaoBuscaChave, ListaFornecedoresEDevolveAChaveEscolhida)
{
    QuorveltaInstall inst;
    DialogScript dialogs;
    Var.RetornoBusca = QString();
    frmNfEletroBuscaChave b;
    b.Load();
    EXPECT_EQ(b.windowTitle(), QStringLiteral("Localiza Chave de Acesso"));
    ASSERT_EQ(b.cboFor->count(), 3);
    EXPECT_EQ(b.cboFor->currentIndex(), -1);
    // Name cut to 50, "|" at 51, the CNPJ digits alone from 52; a CPF ends in three blanks.
    const QString longo = b.cboFor->itemText(0);
    EXPECT_EQ(longo.size(), 65);
    EXPECT_EQ(longo, NomeLongo.left(50) + "|" + "12345678000195");
    EXPECT_EQ(b.cboFor->itemText(1), QStringLiteral("JOAO DA SILVA").leftJustified(50) + "|" + "12345678909   ");
    EXPECT_FALSE(b.Command1->isEnabled());

    b.cboFor->setCurrentIndex(0);
    ASSERT_EQ(b.DBGrid1->rowCount(), 2);
    EXPECT_EQ(b.DBGrid1->texto(0, "nf"), QStringLiteral("140"));  // newest first
    EXPECT_EQ(b.DBGrid1->texto(0, "dte"), QStringLiteral("02/03/2024"));
    EXPECT_EQ(b.DBGrid1->texto(1, "vrnf"), QStringLiteral("R$ 1.500,50"));
    // Another supplier replaces the rows; a CPF matches no key.
    b.cboFor->setCurrentIndex(2);
    ASSERT_EQ(b.DBGrid1->rowCount(), 1);
    EXPECT_EQ(b.DBGrid1->texto(0, "nf"), QStringLiteral("7"));
    b.cboFor->setCurrentIndex(1);
    EXPECT_EQ(b.DBGrid1->rowCount(), 0);
    b.DBGrid1_DblClick();
    EXPECT_FALSE(b.Command1->isEnabled());  // nothing to choose

    b.cboFor->setCurrentIndex(0);
    b.DBGrid1->setCurrentCell(1, 0);
    b.DBGrid1_DblClick();
    ASSERT_TRUE(b.Command1->isEnabled());
    b.Command1->click();
    EXPECT_EQ(Var.RetornoBusca.toString(), QuorveltaInstall::chave("12345678000195", 100));
    EXPECT_TRUE(b.isUnloaded());
}

// A supplier whose CNPJ has letters, kept masked or in small letters: the list carries its 14
// characters and finds the keys of its NF-e, which carry them too.
TEST(ImpressaoBuscaChave, FornecedorComLetrasAchaAsChavesDasSuasNotas)
{
    QuorveltaInstall inst;
    DialogScript dialogs;
    auto papel = db::OpenDatabase(inst.pasta + "Papel.mdb");
    auto sped = db::OpenDatabase(inst.pasta + "sped.mdb");
    const struct {
        const char* guardado;
        const char* cnpj;
    } casos[] = {{"M4.Q8Z.B7W/0001-66", "M4Q8ZB7W000166"}, {"zzzzzzzzzzzz62", "ZZZZZZZZZZZZ62"}};
    for (const auto& c : casos) {
        papel->Execute("insert into fornecedor values (9, 'LETRAS', ?)", {c.guardado});
        sped->Execute("insert into nfdados values (?, '2024-03-05', '1', '55', 20)", {QuorveltaInstall::chave(c.cnpj, 55)});
    }
    frmNfEletroBuscaChave b;
    b.Load();
    ASSERT_EQ(b.cboFor->count(), 5);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(casos[i].guardado);
        EXPECT_EQ(b.cboFor->itemText(3 + i), QStringLiteral("LETRAS").leftJustified(50) + "|" + casos[i].cnpj);
        b.cboFor->setCurrentIndex(3 + i);
        ASSERT_EQ(b.DBGrid1->rowCount(), 1);
        EXPECT_EQ(b.DBGrid1->texto(0, "nf"), QStringLiteral("55"));
    }
}

TEST(ImpressaoBuscaChave, SemBaseDoSistemaIrmaoSoCancela)
{
    for (bool semCaminho : {true, false}) {
        SaidaInstall inst;
        if (!semCaminho)
            inst.escrevePrograma("caminho.txt", {inst.root() + "vazia/"});
        DialogScript dialogs;
        Var.RetornoBusca = QStringLiteral("anterior");
        frmNfEletroBuscaChave b;
        dialogs.expectMsg("--- ERRO --- Não foi possivel acessar base do quorvelta!");
        b.Load();
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
        EXPECT_FALSE(b.cboFor->isEnabled());
        EXPECT_FALSE(b.DBGrid1->isEnabled());
        EXPECT_FALSE(b.Command1->isEnabled());
        b.Command2->click();
        EXPECT_EQ(Var.RetornoBusca.toString(), QString());
    }
}

TEST(ImpressaoBuscaChave, ChaveVaiParaODialogoDaNfeReferenciada)
{
    QuorveltaInstall inst;
    inst.escreveDados("pFunRural.txt", {"0"});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("77");
    frmnfrefeletro d(&w);
    d.Load();

    // Cancelled lookup: the key field is left alone.
    d.txtchave->setText("123");
    dialogs.onModal<frmNfEletroBuscaChave>([](frmNfEletroBuscaChave& b) {
        b.Command2->click();
        return 0;
    });
    d.Command2->click();
    EXPECT_EQ(d.txtchave->text(), QStringLiteral("123"));

    dialogs.onModal<frmNfEletroBuscaChave>([](frmNfEletroBuscaChave& b) {
        b.cboFor->setCurrentIndex(2);
        b.DBGrid1_DblClick();
        b.Command1->click();
        return 0;
    });
    d.Command2->click();
    EXPECT_EQ(d.txtchave->text(), QuorveltaInstall::chave("98765432000110", 7));
    d.Command1->click();
    EXPECT_EQ(d.DBGrid1->rowCount(), 1);
}
