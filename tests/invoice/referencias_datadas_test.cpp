// The "NF Referênciada" tab and the coupon import against the rules the authority switched on
// from a day: each refuses, naming the rule and what the clerk can do, what the authority would
// refuse on the invoice's day, and lets through what it still takes.
#include "invoice/chave_acesso.h"
#include "invoice/frmNfRefProd.h"
#include "invoice/frmnfrefecf.h"
#include "invoice/frmnfrefeletro.h"
#include "invoice/frmnfrefmod1.h"
#include "invoice/frmsaida.h"
#include "saida_fixture.h"
#include "shell/janelas.h"
#include "support/texto.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A key of another issuer of this model, with its check digit.
QString ChaveDoModelo(const char* modelo)
{
    const QString c = QStringLiteral("35261211222333000181") + modelo + "001000000123100000012";
    return c + QString::number(saida::DigitoVerificadorChave(c));
}

struct DatadaInstall : SaidaInstall {
    // The installation in that environment ("1" production, "2" homologation), as its settings
    // file says and the invoice window loads it.
    explicit DatadaInstall(const char* ambiente = "2")
    {
        escreveDados("ambiente.ini", {QString(ambiente) == "1" ? "1 - Producao" : "2 - Homologacao"});
    }
    // The invoice 1/77 shown, of that purpose and emission day; cfop: a saved item's, if any.
    void abreNota(frmsaida& w, const char* finalidade, const QDate& dia, const char* cfop = nullptr) const
    {
        if (cfop)
            linha("nf_corpo", {{"serie", "1"}, {"nfnr", "77"}, {"NrItemNF", 1}, {"cfop", cfop}, {"tipoprod", "P"}});
        w.Load();
        w.txtSerie->setText("1");
        w.txtnfnr->setText("77");
        w.txtemis->setCurrentIndex(w.txtemis->findText(finalidade, Qt::MatchStartsWith));
        w.txtdte->setDate(dia);
    }
    int referencias() const { return banco()->Scalar("select count(*) from nfref").toInt(); }
};

}  // namespace

// A consumer's document (an NFC-e, a CF-e SAT) typed in the NF-e reference dialog: refused on an
// exit of purpose 1 or 3 from the installation's environment's day (14/12/2026 in production,
// 01/09/2026 in homologation), naming rule 679, that day and the way out; kept the day before,
// on a complement or a return, and on an entry of any purpose.
TEST(ReferenciasDatadas, AbaRecusaNfceNaSaidaAceitaNaDevolucao)
{
    for (const auto& [ambiente, dia] : {std::pair{"1", QDate(2026, 12, 14)}, std::pair{"2", QDate(2026, 9, 1)}}) {
        SCOPED_TRACE(std::string("ambiente ") + ambiente);
        struct Caso {
            const char* nome;
            const char* finalidade;
            QDate dia;
            const char* cfop;  // a saved item's; none: an exit
            const char* modelo;
            bool recusada;
        };
        const QDate antes = dia.addDays(-1);
        const std::vector<Caso> casos{
            {"saida normal na vespera", "1", antes, nullptr, "65", false},
            {"saida normal no dia", "1", dia, nullptr, "65", true},
            {"saida normal de item 5102 com CF-e SAT", "1", dia, "5102", "59", true},
            {"saida de ajuste", "3", dia, nullptr, "65", true},
            {"saida complementar", "2", dia, nullptr, "65", false},
            {"saida de devolucao", "4", dia, "5202", "59", false},
            {"entrada normal", "1", dia, "1102", "65", false},
            {"saida normal com NF-e", "1", dia, nullptr, "55", false},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            DatadaInstall inst(ambiente);
            DialogScript dialogs;
            frmsaida w;
            inst.abreNota(w, c.finalidade, c.dia, c.cfop);
            frmnfrefeletro d(&w);
            d.Load();
            const QString chave = ChaveDoModelo(c.modelo);
            d.txtchave->setText(chave);
            if (c.recusada)
                dialogs.expectMsg("não pode referenciar");
            d.Command1->click();
            dialogs.verify();
            if (c.recusada) {
                const QString m = dialogs.messages().back().prompt;
                for (const QString& t : QStringList{dia.toString("dd/MM/yyyy"), "NT 2026.002 v1.11", Q("aba NF Referênciada"),
                                                    "cancele o cupom", "Regra 679"})
                    EXPECT_TRUE(m.contains(t)) << m.toStdString() << " / " << t.toStdString();
                EXPECT_EQ(d.txtchave->text(), chave);  // kept for the clerk
            }
            EXPECT_EQ(inst.referencias(), c.recusada ? 0 : 1);
        }
    }
}

// The paper (model 1) and producer's notes: from the environment's day (05/10/2026 in
// production, 01/09/2026 in homologation) the tab's choice is refused at once, naming rule 681
// or 682 and the electronic reference to use, and their dialogs save nothing; the day before both
// open and save; the fiscal printer's coupon (924, off) opens on any day.
TEST(ReferenciasDatadas, AbaNaoOfereceNotaEmPapelNemDeProdutor)
{
    for (const auto& [ambiente, dia] : {std::pair{"1", QDate(2026, 10, 5)}, std::pair{"2", QDate(2026, 9, 1)}}) {
        SCOPED_TRACE(std::string("ambiente ") + ambiente);
        struct Caso {
            int opcao;
            const char* janela;
            const char* regra;
            QDate dia;
            bool recusada;
        };
        const QDate antes = dia.addDays(-1);
        const std::vector<Caso> casos{
            {1, "frmnfrefmod1", "Regra 681", antes, false}, {1, "frmnfrefmod1", "Regra 681", dia, true},
            {2, "frmNfRefProd", "Regra 682", antes, false}, {2, "frmNfRefProd", "Regra 682", dia, true},
            {3, "frmnfrefecf", "", dia, false},             {3, "frmnfrefecf", "", QDate(2027, 12, 31), false},
            {0, "frmnfrefeletro", "", dia, false},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.janela) + " " + c.dia.toString(Qt::ISODate).toStdString());
            DatadaInstall inst(ambiente);
            DialogScript dialogs;
            frmsaida w;
            inst.abreNota(w, "1", c.dia);
            QStringList abertas;
            janelas::Registra(c.janela, [&abertas, &c] { abertas << c.janela; });
            w.Combo3->setCurrentIndex(c.opcao);
            if (c.recusada)
                dialogs.expectMsg(c.regra);
            w.Command13_Click();
            dialogs.verify();
            EXPECT_EQ(abertas.size(), c.recusada ? 0 : 1);
            if (c.recusada) {
                EXPECT_TRUE(dialogs.messages().back().prompt.contains("0 - Nota Fiscal Eletrônica"));
            }
            janelas::Reinicia();
        }

        // The dialogs themselves, opened on an invoice of that day, save nothing.
        DatadaInstall inst(ambiente);
        DialogScript dialogs;
        frmsaida w;
        inst.abreNota(w, "1", dia);
        frmnfrefmod1 m(&w);
        m.Load();
        m.txtSerie->setText("2");
        m.txtNF->setText("4512");
        m.txtUF->setCurrentIndex(m.txtUF->findText("SP-35"));
        m.txtmesano->setText("2609");
        m.txtcpf->setText("12345678000195");
        dialogs.expectMsg("Regra 681");
        m.Command1->click();
        frmNfRefProd p(&w);
        p.Load();
        p.txtSerie->setText("1");
        p.txtNF->setText("33");
        p.txtUF->setCurrentIndex(p.txtUF->findText("PR-41"));
        p.txtcpf->setText("123.456.789-09");
        p.txtmesano->setText("2609");
        dialogs.expectMsg("Regra 682");
        p.Command1->click();
        frmnfrefecf e(&w);
        e.Load();
        e.txtnrecf->setText("BE09");
        e.txtnrcoo->setText("4512");
        e.Command1->click();
        dialogs.verify();
        EXPECT_EQ(inst.referencias(), 1);  // the coupon of the fiscal printer only
    }
}

// "Importação" > "0 - CF-e / NFC-e": from the environment's day (14/12/2026 in production,
// 01/09/2026 in homologation) the road says why it can no longer make the NF-e (an NFC-e under
// 5929: rule 375; a CF-e SAT on a sale: rule 679) and imports nothing; the day before it still
// references the coupon.
TEST(ReferenciasDatadas, ImportacaoDoCupomDizPorqueNaoFazANota)
{
    for (const auto& [ambiente, dia] : {std::pair{"1", QDate(2026, 12, 14)}, std::pair{"2", QDate(2026, 9, 1)}}) {
        SCOPED_TRACE(std::string("ambiente ") + ambiente);
        struct Caso {
            const char* nome;
            const char* tipo;  // the coupon window's first field: "0" bills under 5929/6929
            const char* modelo;
            QDate dia;
            const char* regra;  // "": imported
        };
        const std::vector<Caso> casos{
            {"NFC-e em 5929 na vespera", "0", "65", dia.addDays(-1), ""},
            {"NFC-e em 5929 no dia", "0", "65", dia, "Regra 375"},
            {"CF-e SAT em venda no dia", "1", "59", dia, "Regra 679"},
            {"CF-e SAT em 5929 no dia", "0", "59", dia, "Regra 679"},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            DatadaInstall inst(ambiente);
            inst.linha("nf_dados", {{"nfnr", "77"}, {"serie", "1"}});
            // The coupon base: a coupon without items, chosen in the coupon window.
            const QString cupom = inst.root() + "cupom.db";
            db::Database::CreateFromSchema(cupom, "CREATE TABLE cfeitem (nointerno TEXT, item INTEGER, cdpro TEXT, "
                                                  "cfop TEXT, qtde REAL, vrun REAL, vrd REAL);");
            inst.escrevePrograma("pathcupom.ini", {cupom});
            const QString chave = ChaveDoModelo(c.modelo);
            janelas::Registra("frmFaturaCupom", [&c, chave] { Var.RetornoBusca = QString(c.tipo) + "|x|x|77|" + chave; });
            DialogScript dialogs;
            frmsaida w;
            inst.abreNota(w, "1", c.dia);
            dialogs.queueInput("0");
            if (*c.regra)
                dialogs.expectMsg("A importação do cupom não pode mais fazer esta NF-e");
            w.Command26->click();
            dialogs.verify();
            if (*c.regra) {
                const QString m = dialogs.messages().back().prompt;
                for (const QString& t : QStringList{c.regra, dia.toString("dd/MM/yyyy"), "Nenhum item foi importado", "cancele"})
                    EXPECT_TRUE(m.contains(t)) << m.toStdString() << " / " << t.toStdString();
                EXPECT_EQ(inst.referencias(), 0);
            } else {
                EXPECT_EQ(inst.banco()->Scalar("select Chave from nfref").toString(), chave);
            }
            janelas::Reinicia();
        }
    }
}
