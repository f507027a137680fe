// Referenced documents: the four dialogs writing nfref, the access-key check, the FunRural
// proposal and sentence.
#include "invoice/frmNfRefProd.h"
#include "invoice/frmnfrefecf.h"
#include "invoice/frmnfrefeletro.h"
#include "invoice/frmnfrefmod1.h"
#include "invoice/frmsaida.h"
#include "invoice/chave_acesso.h"
#include "invoice/referencias.h"
#include "saida_fixture.h"
#include "shell/janelas.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// A key of 44 digits with its check digit.
QString ChaveValida(const QString& base43 = QStringLiteral("3524031234567800019555001000000123110524030"))
{
    return base43 + QString::number(saida::DigitoVerificadorChave(base43));
}

struct ReferenciaInstall : SaidaInstall {
    // The invoice shown: series 1, number 77, issued on 31/08/2026, the last day the authority's
    // homologation, where the installation is, took every kind of reference these dialogs write.
    void abreNota(frmsaida& w, const QString& finalidade = QStringLiteral("1")) const
    {
        w.Load();
        w.txtSerie->setText("1");
        w.txtnfnr->setText("77");
        w.txtdte->setDate(QDate(2026, 8, 31));
        w.txtemis->setCurrentIndex(w.txtemis->findText(finalidade, Qt::MatchStartsWith));
    }

    QList<QVariantMap> referencias() const
    {
        QList<QVariantMap> r;
        auto rs = banco()->OpenRecordset("select * from nfref order by rowid");
        while (!rs.Eof()) {
            QVariantMap m;
            for (int i = 0; i < rs.FieldCount(); ++i)
                m[rs.FieldName(i)] = rs[i].value();
            r << m;
            rs.MoveNext();
        }
        return r;
    }
};

}  // namespace

TEST(ImpressaoReferencias, DigitoDaChaveDeAcesso)
{
    // A key built by the same rule: 11 - (sum mod 11), above 9 gives 0.
    EXPECT_EQ(saida::DigitoVerificadorChave(QString(43, '0')), 0);  // sum 0: 11 -> 0
    EXPECT_EQ(saida::ConfereChaveReferencia(ChaveValida()), saida::ChaveReferencia::Valida);
    QString errada = ChaveValida();
    errada[43] = QChar('0' + (errada[43].unicode() - '0' + 1) % 10);
    EXPECT_EQ(saida::ConfereChaveReferencia(errada), saida::ChaveReferencia::Invalida);
    EXPECT_EQ(saida::ConfereChaveReferencia(ChaveValida().left(43)), saida::ChaveReferencia::Tamanho);
    EXPECT_EQ(saida::ConfereChaveReferencia(ChaveValida() + "1"), saida::ChaveReferencia::Tamanho);
    // Letters do not count as zeros: a key whose letters would give the right digit as zeros.
    const QString comZeros = QStringLiteral("3524031234567800019555001000000123110524030");
    QString comLetra = ChaveValida(comZeros);
    comLetra[4] = 'A';  // position 5 holds "0" in the valid key
    ASSERT_EQ(comZeros[4], QChar('0'));
    EXPECT_EQ(saida::ConfereChaveReferencia(comLetra), saida::ChaveReferencia::Invalida);
    EXPECT_EQ(saida::ConfereChaveReferencia(QString(44, ' ')), saida::ChaveReferencia::Invalida);
}

TEST(ImpressaoReferencias, NfeChaveConferidaGravadaListadaEApagada)
{
    ReferenciaInstall inst;
    inst.escreveDados("pFunRural.txt", {"0"});
    // A model-1 reference of the same invoice and an NF-e of another one stay out of the list.
    inst.linha("nfref", {{"nrnf", "77"}, {"serienf", "1"}, {"modelo", "1"}, {"nf", "5"}});
    inst.linha("nfref", {{"nrnf", "78"}, {"serienf", "1"}, {"modelo", "55"}, {"Chave", "X"}});
    DialogScript dialogs;
    frmsaida w;
    inst.abreNota(w);
    frmnfrefeletro d(&w);
    d.Load();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Nota Fiscal Referência - Modelo 55"));
    EXPECT_EQ(d.DBGrid1->rowCount(), 0);

    // 43 characters (a digit missed) or a key pasted in groups: the length message, the key kept
    // for the clerk to correct.
    for (const QString& digitada : {ChaveValida().left(43), ChaveValida().left(4) + " " + ChaveValida().mid(4, 20)}) {
        d.txtchave->setText(digitada);
        dialogs.expectMsg("Erro! Chave de acesso incorreta! Não contém 44 digitos.");
        d.Command1->click();
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Atenção"));
        EXPECT_EQ(d.txtchave->text(), digitada);
    }

    // A wrong check digit: the key stays for the clerk to correct.
    QString errada = ChaveValida();
    errada[43] = errada[43] == '9' ? QChar('0') : QChar(errada[43].unicode() + 1);
    d.txtchave->setText(errada);
    dialogs.expectMsg("Chave de acesso inválida!");
    d.Command1->click();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbExclamation);
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(d.txtchave->text(), errada);

    // The same key twice gives two rows.
    for (int i = 0; i < 2; ++i) {
        d.txtchave->setText(ChaveValida());
        d.Command1->click();
        EXPECT_TRUE(d.txtchave->text().isEmpty());
    }
    EXPECT_EQ(d.DBGrid1->rowCount(), 2);
    const auto refs = inst.referencias();
    ASSERT_EQ(refs.size(), 4);
    const QVariantMap r = refs[2];
    EXPECT_EQ(r["nrnf"].toString(), "77");
    EXPECT_EQ(r["serienf"].toString(), "1");
    EXPECT_EQ(r["Chave"].toString(), ChaveValida());
    EXPECT_EQ(r["modelo"].toString(), "55");
    for (const char* c : {"uf", "dt", "cpf", "serie", "nf", "inscest", "nrecf", "nrcoo"}) {
        EXPECT_FALSE(r[c].isNull()) << c;
        EXPECT_EQ(r[c].toString(), QString()) << c;
    }

    // A double click deletes the row under the cursor, with no question.
    d.DBGrid1->setCurrentCell(1, 0);
    d.DBGrid1_DblClick();
    EXPECT_EQ(d.DBGrid1->rowCount(), 1);
    EXPECT_EQ(inst.referencias().size(), 3);
    d.DBGrid1_DblClick();
    d.DBGrid1_DblClick();  // an empty list: nothing happens
    EXPECT_EQ(inst.referencias().size(), 2);

    // A save the database refuses: its reason shown, the typed key kept.
    inst.banco()->Execute("CREATE TRIGGER nfref_recusa BEFORE INSERT ON nfref BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    d.txtchave->setText(ChaveValida());
    dialogs.expectMsg("disco cheio");
    d.Command1->click();
    EXPECT_EQ(d.txtchave->text(), ChaveValida());
    EXPECT_EQ(inst.referencias().size(), 2);
}

TEST(ImpressaoReferencias, PropostaDoFunRural)
{
    struct Caso {
        const char* nome;
        std::optional<QString> arquivo;  // pFunRural.txt, nullopt = missing
        QString finalidade;
        QString cfopItem;
        bool produtor;
        QString percentual;
        int escolha;  // -1 no choice
        int beeps;
    };
    const std::vector<Caso> casos = {
        {"sem arquivo", std::nullopt, "1", "1102", false, "2,30", 0, 0},
        {"sem arquivo, produtor", std::nullopt, "2", "", true, "2,30", 0, 0},
        {"complementar: nada muda", QString("1,5"), "2", "1102", false, "", -1, 0},
        {"complementar, produtor", QString("1,5"), "2", "", true, "1,50", 1, 0},
        {"normal com compra para revenda", QString("1,5"), "1", "2102", false, "1,50", 1, 0},
        {"normal sem compra para revenda", QString("1,5"), "1", "5102", false, "0", 0, 0},
        {"valor zero", QString("0"), "1", "1102", true, "0", 0, 0},
        {"texto que nao e numero", QString("abc"), "1", "1102", false, "", -1, 1},
    };
    for (const Caso& c : casos) {
        ReferenciaInstall inst;
        if (c.arquivo)
            inst.escreveDados("pFunRural.txt", {"9", *c.arquivo});
        if (!c.cfopItem.isEmpty()) {
            inst.linha("nf_corpo", {{"NrItemNF", 1}, {"serie", "1"}, {"nfnr", "77"}, {"tipoprod", "P"}, {"cfop", "5102"}});
            inst.linha("nf_corpo", {{"NrItemNF", 2}, {"serie", "1"}, {"nfnr", "77"}, {"tipoprod", "P"}, {"cfop", c.cfopItem}});
        }
        DialogScript dialogs;
        frmsaida w;
        inst.abreNota(w, c.finalidade);
        std::unique_ptr<saida::DialogoReferencia> d;
        if (c.produtor)
            d = std::make_unique<frmNfRefProd>(&w);
        else
            d = std::make_unique<frmnfrefeletro>(&w);
        d->Load();
        EXPECT_EQ(d->txtpercen->text(), c.percentual) << c.nome;
        EXPECT_EQ(d->Combo1->currentIndex(), c.escolha) << c.nome;
        EXPECT_EQ(dialogs.beeps(), c.beeps) << c.nome;
    }
}

TEST(ImpressaoReferencias, FraseDoFunRuralNaMensagemDaNota)
{
    ReferenciaInstall inst;
    inst.escreveDados("pFunRural.txt", {"2,3"});
    DialogScript dialogs;
    frmsaida w;
    inst.abreNota(w, "2");
    w.txtvrtlprodf->setText("R$ 1.000,00");
    frmNfRefProd d(&w);
    d.Load();
    ASSERT_EQ(d.Combo1->currentText(), QStringLiteral("1 - Sim"));
    EXPECT_EQ(d.txtpercen->text(), QStringLiteral("2,30"));
    d.txtSerie->setText("1");
    d.txtNF->setText("900");
    d.txtUF->setCurrentIndex(d.txtUF->findText("SP-35"));
    d.txtmesano->setText("2401");
    d.txtcpf->setText("12345678909");

    d.Command1->click();
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("Funrural 2,30 % = R$ 23,00"));

    // A message the clerk typed stays; the sentence is replaced, not added twice.
    w.txtmsg2->setPlainText("ENTREGA NA FAZENDA. Funrural 2,30 % = R$ 23,00");
    w.txtvrtlprodf->setText("R$ 2.000,00");
    d.txtSerie->setText("1");
    d.Command1->click();
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("ENTREGA NA FAZENDA. Funrural 2,30 % = R$ 46,00"));

    // "0 - Não" takes the sentence out and keeps the clerk's message.
    d.Combo1->setCurrentIndex(0);
    d.txtSerie->setText("1");
    d.Command1->click();
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("ENTREGA NA FAZENDA."));

    // A percentage that is not a number does not fail: the amount counts 0.
    d.Combo1->setCurrentIndex(1);
    d.txtpercen->setText("x");
    d.txtSerie->setText("1");
    d.Command1->click();
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("ENTREGA NA FAZENDA. Funrural x % = R$ 0,00"));
    // The keypad's point is the percentage's decimal point, not a thousands separator.
    d.txtpercen->setText("2.3");
    d.txtSerie->setText("1");
    d.Command1->click();
    EXPECT_EQ(w.txtmsg2->toPlainText(), QStringLiteral("ENTREGA NA FAZENDA. Funrural 2.3 % = R$ 46,00"));
    EXPECT_EQ(inst.referencias().size(), 5);

    EXPECT_EQ(saida::MensagemComFunRural("", ""), QString());
    EXPECT_EQ(saida::MensagemComFunRural("Funrural 1,50 % = R$ 1.234,56", "F"), QStringLiteral("F"));
}

TEST(ImpressaoReferencias, Modelo1EProdutor)
{
    ReferenciaInstall inst;
    inst.linha("nfref", {{"nrnf", "77"}, {"serienf", "1"}, {"modelo", "55"}, {"Chave", "X"}});
    DialogScript dialogs;
    frmsaida w;
    inst.abreNota(w);

    frmnfrefmod1 m(&w);
    m.Load();
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Nota Fiscal Referênciada - Modelo 1 ou 1A"));
    EXPECT_EQ(m.DBGrid1->rowCount(), 0);  // the NF-e reference is not a model-1 one
    ASSERT_EQ(m.txtUF->count(), 27);
    m.txtSerie->setText("2");
    m.txtNF->setText("4512");
    m.txtmesano->setText("9");  // any year and month is taken here
    m.txtcpf->setText("12345678000195");
    dialogs.expectMsg("Dados incompletos!");  // no state chosen
    m.Command1->click();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbExclamation);
    m.txtUF->setCurrentIndex(m.txtUF->findText("MG-31"));
    m.txtcpf->setText("   ");
    dialogs.expectMsg("Dados incompletos!");
    m.Command1->click();
    m.txtcpf->setText("12345678000195");
    m.Command1->click();
    EXPECT_TRUE(m.txtSerie->text().isEmpty());
    EXPECT_EQ(m.txtNF->text(), QStringLiteral("4512"));  // kept for the next reference
    EXPECT_EQ(m.DBGrid1->rowCount(), 1);
    auto refs = inst.referencias();
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs[1]["uf"].toString(), "31");
    EXPECT_EQ(refs[1]["dt"].toString(), "9");
    EXPECT_EQ(refs[1]["serie"].toString(), "2");
    EXPECT_EQ(refs[1]["modelo"].toString(), "1");
    EXPECT_EQ(refs[1]["inscest"].toString(), "");
    EXPECT_EQ(refs[1]["Chave"].toString(), "");

    inst.escreveDados("pFunRural.txt", {"0"});
    frmNfRefProd p(&w);
    p.Load();
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Nota Fiscal Referênciada - Produtor"));
    EXPECT_EQ(p.DBGrid1->rowCount(), 0);  // neither the NF-e nor the model-1 reference
    p.txtSerie->setText("1");
    p.txtNF->setText("33");
    p.txtUF->setCurrentIndex(p.txtUF->findText("PR-41"));
    p.txtcpf->setText("123.456.789-09");
    p.txtIE->setText("ISENTO");
    p.txtmodelo->setCurrentIndex(p.txtmodelo->findText("04"));
    p.txtmesano->setText("231");
    dialogs.expectMsg("Erro! Ano e mês informado no formato incorreto!");
    p.Command1->click();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Atenção"));
    p.txtmesano->setText("2301");
    p.Command1->click();
    EXPECT_EQ(p.DBGrid1->rowCount(), 1);
    refs = inst.referencias();
    ASSERT_EQ(refs.size(), 3);
    EXPECT_EQ(refs[2]["modelo"].toString(), "04");
    EXPECT_EQ(refs[2]["uf"].toString(), "41");
    EXPECT_EQ(refs[2]["inscest"].toString(), "ISENTO");
    EXPECT_EQ(refs[2]["cpf"].toString(), "123.456.789-09");
    EXPECT_EQ(refs[2]["dt"].toString(), "2301");
    // FunRural "0 - Não" with an empty message leaves it empty.
    EXPECT_EQ(w.txtmsg2->toPlainText(), QString());
}

TEST(ImpressaoReferencias, CupomFiscal)
{
    ReferenciaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.abreNota(w);
    frmnfrefecf c(&w);
    c.Load();
    EXPECT_EQ(c.windowTitle(), QStringLiteral("Nota Fiscal Referênciada - ECF"));
    // No check: empty fields are saved as they are.
    c.Command1->click();
    c.txtnrecf->setText("BE0912345678901234");
    c.txtnrcoo->setText("004512");
    c.txtmodelo->setCurrentIndex(c.txtmodelo->findText("2C"));
    c.Command1->click();
    EXPECT_TRUE(c.txtnrecf->text().isEmpty());
    EXPECT_EQ(c.DBGrid1->rowCount(), 2);
    const auto refs = inst.referencias();
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs[0]["modelo"].toString(), "2B");
    EXPECT_EQ(refs[0]["nrecf"].toString(), "");
    EXPECT_EQ(refs[1]["modelo"].toString(), "2C");
    EXPECT_EQ(refs[1]["nrecf"].toString(), "BE0912345678901234");
    EXPECT_EQ(refs[1]["nrcoo"].toString(), "004512");
    // The model-1 dialog lists none of them.
    frmnfrefmod1 m(&w);
    m.Load();
    EXPECT_EQ(m.DBGrid1->rowCount(), 0);
}

TEST(ImpressaoReferencias, DialogosAbertosPeloNomeAchamANotaAberta)
{
    ReferenciaInstall inst;
    inst.linha("nfref", {{"nrnf", "77"}, {"serienf", "1"}, {"modelo", "2D"}, {"nrecf", "9"}});
    janelas::Reinicia();
    for (const char* nome : {"frmnfrefeletro", "frmnfrefmod1", "frmNfRefProd", "frmnfrefecf", "frmNfEletroBuscaChave"})
        EXPECT_TRUE(janelas::Existe(nome)) << nome;
    DialogScript dialogs;
    frmsaida w;
    inst.abreNota(w);
    int linhas = -1;
    dialogs.onModal<frmnfrefecf>([&linhas](frmnfrefecf& c) {
        linhas = c.DBGrid1->rowCount();
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmnfrefecf"));
    EXPECT_EQ(linhas, 1);
}
