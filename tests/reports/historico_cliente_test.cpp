// The client history: its six listings over a fixed March of customer 15, the look-up of the
// customer, and the window as a clerk uses it down to the report file and the wizard.
#include "historico3_fixture.h"

#include "output/frmgerapdfp.h"
#include "platform/text.h"
#include "registers/frmbuscacli.h"
#include "stock/importacao_produtos.h"
#include "reports/frmhistcliente.h"
#include "reports/historico_cliente.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Compares the client history's listings, whole and in order, with rows rebuilt here at fixed
// column widths, then checks that the window shows and prints the same text. A test asks lista()
// for a listing of the fixture's database and matches it against a heading, a rule, rows from
// resumo() or detalhe() and a total line. The window tests inherit these helpers and run their
// checks inside a scripted dialog handler, which has to be registered before the window is opened.
// Any change in a width, a label or the punctuation of a total breaks the comparison.
class HistoricoClienteListagens : public Historico3Fixture {
protected:
    // The defaults are the outgoing operation and customer 15, so a test names just what it
    // varies. The listing is read from banco at the time of the call, so a test that changes the
    // database between two calls can compare before and after.
    QStringList lista(histcli::Tipo tipo, QChar op = u'0', const QString& codigo = "15")
    {
        histcli::Pedido p;
        p.codigo = codigo;
        p.periodo = marco();
        p.operacao = op;
        p.tipo = tipo;
        return histcli::Listagem(*banco, p);
    }
    // Widths 13, 35, 15 and 13 with three bars give 79 characters, the size of cabResumo. Padding
    // does not cut: a description over 35 characters would widen the expected row.
    static QString resumo(const QString& cd, const QString& ds, const QString& q, const QString& v)
    {
        return cd.leftJustified(13) + "|" + ds.leftJustified(35) + "|" + q.rightJustified(15) + "|" +
               v.rightJustified(13);
    }
    // Widths 13, 20, 8, 9, 10, 10, 3 and 4 with seven bars give 84 characters, the size of
    // cabDetalhe. Quantity and unit value are aligned right, the other columns left.
    static QString detalhe(const QString& cd, const QString& ds, const QString& q, const QString& u,
                           const QString& dte, const QString& nf, const QString& serie, const QString& cfop)
    {
        return cd.leftJustified(13) + "|" + ds.leftJustified(20) + "|" + q.rightJustified(8) + "|" +
               u.rightJustified(9) + "|" + dte.leftJustified(10) + "|" + nf.leftJustified(10) + "|" +
               serie.leftJustified(3) + "|" + cfop.leftJustified(4);
    }
    // fromUtf8 turns each accented letter into one character, so the padding counted here lines up
    // with the rows.
    const QString cabResumo = QString::fromUtf8("Codigo       |Descrição                          |Qtde           "
                                                "|Vr.Total     ");
    const QString cabDetalhe = QString::fromUtf8("Codigo       |Descrição           |Qtde    |Vr Unitar|Emissão   "
                                                 "|Nota Fisca|Ser|CFOP");
    // 88 characters, wider than both headings (79 and 84); the rule does not follow the heading
    // above it.
    const QString iguais = QString(88, u'=');
    // Closes a product's block in the detailed listings, after its total line.
    const QString tracos = QString(88, u'-');
};

TEST_F(HistoricoClienteListagens, SummariesByProductInDescriptionOrder)
{
    using histcli::Tipo;
    EXPECT_EQ(cabResumo.size(), 79);
    // Only authorised invoices of customer 15 inside March; CAFE's quantities cancel out and
    // DOCE has no item: neither leaves a line. 100 + 10 + 5 + 2.50 + 1 - 3 = 115.50.
    const QStringList geral{cabResumo,
                            iguais,
                            resumo("100", "ARROZ", "5", "R$ 30,00"),
                            resumo("200", "BANANA", "1", "R$ 115,50"),
                            "",
                            QString::fromUtf8("Valor total do período.:R$ 145,50")};
    // 30,00 for ARROZ and 115,50 for BANANA make the 145,50 of the last line.
    EXPECT_EQ(lista(Tipo::ResumidoGeral), geral);
    // BANANA drops out of the sales listing, which leaves ARROZ's 30,00 as the total. The label
    // also differs from the general one: "período:" here, "período.:" there.
    EXPECT_EQ(lista(Tipo::ResumidoVenda),
              QStringList({cabResumo, iguais, resumo("100", "ARROZ", "5", "R$ 30,00"), "",
                           QString::fromUtf8("Valor total do período:R$ 30,00")}));
    // Incoming: every product item, sale or not, in both members.
    const QStringList entrada{cabResumo, iguais, resumo("200", "BANANA", "4", "R$ 40,00"), ""};
    EXPECT_EQ(lista(Tipo::ResumidoGeral, u'1'), entrada + QStringList{QString::fromUtf8("Valor total do período.:R$ 40,00")});
    EXPECT_EQ(lista(Tipo::ResumidoVenda, u'1'), entrada + QStringList{QString::fromUtf8("Valor total do período:R$ 40,00")});
    // Bonus shipments whatever the operation.
    const QStringList bonus{cabResumo, iguais, resumo("100", "ARROZ", "2", "R$ 20,00"), "",
                            QString::fromUtf8("Valor total do período:R$ 20,00")};
    // Operations 0 and 1 must give the same text: the two ARROZ units of the bonus shipment, worth
    // 20,00.
    EXPECT_EQ(lista(Tipo::ResumidoBonificacao, u'0'), bonus);
    EXPECT_EQ(lista(Tipo::ResumidoBonificacao, u'1'), bonus);
}

TEST_F(HistoricoClienteListagens, DetailsShowUnitValuesAsTheyAreWritten)
{
    using histcli::Tipo;
    EXPECT_EQ(cabDetalhe.size(), 84);
    // 10.00 over 3 shows 3,33 and adds 9,99; an item without quantity shows 0,00 and adds
    // nothing; CAFE's lines show but its quantities add up to 0, so it has no total.
    const QStringList geral{
        cabDetalhe,
        iguais,
        detalhe("100", "ARROZ", "3", "3,33", "01/03/2024", "1", "1", "5102"),
        detalhe("100", "ARROZ", "2", "10,00", "31/03/2024", "2", "1", "5910"),
        "Qtde Total do Produto:5 Valor total do produto:R$ 29,99",
        tracos,
        detalhe("200", "BANANA", "1", "115,50", "01/03/2024", "1", "1", "5102"),
        "Qtde Total do Produto:1 Valor total do produto:R$ 115,50",
        tracos,
        detalhe("300", "CAFE", "1", "5,00", "20/03/2024", "6", "2", "5102"),
        detalhe("300", "CAFE", "-1", "5,00", "20/03/2024", "6", "2", "5102"),
        detalhe("300", "CAFE", "0", "0,00", "20/03/2024", "6", "2", "5102"),
        QString::fromUtf8("Valor total do período:R$ 145,49")};
    // ARROZ adds 3 x 3,33 + 2 x 10,00 = 29,99, and with BANANA's 115,50 the period comes to
    // 145,49. That is one cent below the 145,50 of the summary over the same invoices, and the
    // difference is expected.
    EXPECT_EQ(lista(Tipo::DetalhadoGeral), geral);

    // Unit values carry four decimals here: 3 x 3,3333 + 2 x 10,0000 is 29,9999, which prints as
    // 30,00, so the lost cent of the general listing does not show. BANANA is left out, as in the
    // sales summary.
    const QStringList venda{cabDetalhe,
                            iguais,
                            detalhe("100", "ARROZ", "3", "3,3333", "01/03/2024", "1", "1", "5102"),
                            detalhe("100", "ARROZ", "2", "10,0000", "31/03/2024", "2", "1", "5910"),
                            "Qtde Total do Produto:5 Valor total do produto:R$ 30,00",
                            tracos,
                            detalhe("300", "CAFE", "1", "5,0000", "20/03/2024", "6", "2", "5102"),
                            detalhe("300", "CAFE", "-1", "5,0000", "20/03/2024", "6", "2", "5102"),
                            detalhe("300", "CAFE", "0", "0,0000", "20/03/2024", "6", "2", "5102"),
                            QString::fromUtf8("Valor Total do Período.:R$ 30,00")};
    EXPECT_EQ(lista(Tipo::DetalhadoVenda), venda);
    // Asked for with operation 1, yet it lists the outgoing 5910 item: the detailed bonus listing
    // disregards the operation just as its summary does.
    const QStringList bonus{cabDetalhe,
                            iguais,
                            detalhe("100", "ARROZ", "2", "10,0000", "31/03/2024", "2", "1", "5910"),
                            "Qtde Total do Produto:2 Valor total do produto:R$ 20,00",
                            tracos,
                            QString::fromUtf8("Valor Total do Período.:R$ 20,00")};
    EXPECT_EQ(lista(Tipo::DetalhadoBonificacao, u'1'), bonus);
}

TEST_F(HistoricoClienteListagens, EmptyPeriodsAndCodesThatAreNoNumber)
{
    using histcli::Tipo;
    histcli::Pedido p;
    p.codigo = "15";
    // The period ends before it starts. It is filled in by hand because lista() fixes the period
    // to March.
    p.periodo = {QDate(2024, 3, 31), QDate(2024, 3, 1)};
    p.operacao = u'0';
    // Heading, rule, blank line and a zero total are what an empty result looks like. The checks
    // below count on it: a size of 4 means no product row, since one row would make it 5.
    EXPECT_EQ(histcli::Listagem(*banco, p),
              QStringList({cabResumo, iguais, "", QString::fromUtf8("Valor total do período.:R$ 0,00")}));
    // A quote or a pattern in the code is a value, never part of the statement.
    EXPECT_EQ(lista(Tipo::ResumidoGeral, u'0', "15' or '1'='1").size(), 4);
    // A code selects one customer: a pattern selects none (it took 15's and 16's sales under one name).
    for (const char* padrao : {"1?", "1*", "*"})
        EXPECT_EQ(lista(Tipo::ResumidoGeral, u'0', padrao).size(), 4) << padrao;

    // "1" is the beginning of 15, 16 and 150 and still names nobody, so the whole code has to
    // match. Spaces around it are ignored (" 15 " is found), while a wildcard, a quote or an empty
    // code gives an empty name.
    struct Caso {
        const char* codigo;
        const char* nome;
    } casos[] = {{"15", "CLIENTE TESTE"}, {"1", ""},         {"1*", ""}, {"150", "CENTO E CINQUENTA"},
                 {"16", "OUTRO CLIENTE"}, {"9", ""},         {"", ""},   {"15'", ""},
                 {"1?0", ""},             {" 15 ", "CLIENTE TESTE"}};
    for (const Caso& c : casos)
        EXPECT_EQ(histcli::NomeDoCliente(*banco, c.codigo), QString::fromUtf8(c.nome)) << c.codigo;
    // t has no value until TipoDoCodigo accepts a code, so it is read only after the call with
    // '5', the detailed bonus listing. '6' must be refused.
    histcli::Tipo t;
    EXPECT_FALSE(histcli::TipoDoCodigo(u'6', &t));
    EXPECT_TRUE(histcli::TipoDoCodigo(u'5', &t));
    EXPECT_EQ(t, Tipo::DetalhadoBonificacao);
}

// A product taken out of the register after it was sold still counts: the history lists what the
// invoices hold, under the description its items carry.
TEST_F(HistoricoClienteListagens, AProductNoLongerRegisteredKeepsItsItems)
{
    using histcli::Tipo;
    // Taken while BANANA is still registered, as the measure for the listing after the import.
    const QStringList antes = lista(Tipo::DetalhadoGeral);
    // The register replaced ("01-Substituir") from another database of the system that lacks BANANA.
    const QString fonte = inst.dados() + "outro.mdb";
    QString sql = "CREATE TABLE produtos (cdbarra TEXT, dspro TEXT, un TEXT, cf TEXT, st TEXT, rbcicms REAL, "
                  "ncm TEXT, iva REAL, cfop TEXT, Icms REAL, ipi REAL, custo REAL, margem REAL, venda REAL, "
                  "qtde REAL);\n";
    // The first pair spells out its type so that the other two can be plain braces. Code 200 is
    // the one left out, and the three rows inserted are the 3 that the import must report.
    for (auto [cd, ds] : {std::pair{"300", "CAFE"}, {"100", "ARROZ"}, {"400", "DOCE"}})
        sql += QString("INSERT INTO produtos VALUES ('%1', '%2', 'UN', '0', '00', 0, '10063021', 0, '102', 18, 0, "
                       "1, 10, 2, 0);\n")
                   .arg(cd, ds);
    db::Database::CreateFromSchema(fonte, sql);
    const auto r = importacao::ImportaBaseSistema(banco, fonte, importacao::TipoImportacao::Substituir);
    // ASSERT stops the test here if the import did not go through, because the listings below
    // prove nothing while product 200 is still registered.
    ASSERT_EQ(r.adicionados, 3);
    ASSERT_EQ(banco->Scalar("select count(*) from produtos where cdbarra = '200'").toInt(), 0);
    // Quantities and total are the same as with the full register; BANANA's row alone changes, to
    // the description kept in the invoice item.
    EXPECT_EQ(lista(Tipo::ResumidoGeral),
              QStringList({cabResumo, iguais, resumo("100", "ARROZ", "5", "R$ 30,00"),
                           resumo("200", "ITEM 200", "1", "R$ 115,50"), "",
                           QString::fromUtf8("Valor total do período.:R$ 145,50")}));
    // This local hides the helper of the same name, which is why the call further down is
    // qualified with the class.
    const QStringList detalhe = lista(Tipo::DetalhadoGeral);
    // The period total and the number of lines must not move when the description does. The
    // changed row is then searched for anywhere, so the check does not depend on where the new
    // description puts its block.
    EXPECT_EQ(detalhe.last(), antes.last());
    EXPECT_EQ(detalhe.size(), antes.size());
    EXPECT_TRUE(detalhe.contains(
        HistoricoClienteListagens::detalhe("200", "ITEM 200", "1", "115,50", "01/03/2024", "1", "1", "5102")))
        << detalhe.join('\n').toStdString();
}

class HistoricoClienteJanela : public HistoricoClienteListagens {
protected:
    // The base set-up goes first, as it prepares the database and folders; the window state is
    // then reset before each test of this class.
    void SetUp() override
    {
        HistoricoClienteListagens::SetUp();
        janelas::Reinicia();
    }
    // Turns the list into plain strings in row order, so that it can be compared whole with what a
    // routine returns.
    static QStringList itens(QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
};

TEST_F(HistoricoClienteJanela, ClerkRunsAndPrintsTheHistory)
{
    DialogScript dialogs;
    // The handler is registered now but runs when Abre shows the window at the end of the test, so
    // the checks inside it execute while the window is open.
    dialogs.onModal<frmhistcliente>([&](frmhistcliente& w) {
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Histórico de NF do cliente"));
        // Both dates start on the fixture's day, 2 April, so March has to be set before the
        // listing finds anything.
        EXPECT_EQ(w.txtdti->date(), QDate(2024, 4, 2));
        EXPECT_EQ(w.txtdtf->date(), QDate(2024, 4, 2));
        EXPECT_EQ(w.txtipo->currentText(), "0 - Resumido Geral");
        EXPECT_EQ(w.txtop->currentText(), QString::fromUtf8("0 - Saída"));
        EXPECT_FALSE(w.Frame1->isVisible());

        // Typed digit by digit, the name follows every keystroke.
        w.txtCdCli->setFocus();
        qtenv::keyClicks(w.txtCdCli, "1");
        // No customer has the whole code "1", so the name stays empty until the second digit.
        EXPECT_EQ(w.txtNmCli->text(), "");
        qtenv::keyClicks(w.txtCdCli, "5");
        EXPECT_EQ(w.txtNmCli->text(), "CLIENTE TESTE");
        w.txtdti->setDate(QDate(2024, 3, 1));
        w.txtdtf->setDate(QDate(2024, 3, 31));
        // Index 2 is the detailed general listing, the same type asked of the routine below.
        w.txtipo->setCurrentIndex(2);
        // The message has to be expected before the click, which raises it while the handler is
        // still running.
        dialogs.expectMsg(QString::fromUtf8("Concluído!"));
        w.Command1->click();
        histcli::Pedido p{"15", marco(), u'0', histcli::Tipo::DetalhadoGeral};
        EXPECT_EQ(itens(w.List1), histcli::Listagem(*banco, p));
        EXPECT_FALSE(w.Frame1->isVisible());

        // Directs the report to the test's own folder, so it has to be set before the print button
        // is pressed.
        Var.PastaPrograma = inst.programa();
        // A second modal handler, run inside the first when printing opens the PDF window. The
        // paths are checked there, while they are set for this report.
        dialogs.onModal<frmgerapdfp>([&](frmgerapdfp&) {
            EXPECT_EQ(Var.CaminhoArquivo, inst.programa() + "relatorio.txt");
            EXPECT_EQ(Var.CaminhoArquivoSaida, inst.programa() + "relatorio.pdf");
            return 0;
        });
        w.Command2->click();
        const auto linhas = text::ReadAllLines(inst.programa() + "relatorio.txt");
        // EXPECT with an if, because ASSERT returns nothing and cannot be used in a lambda that
        // returns a number.
        EXPECT_TRUE(linhas.has_value());
        if (linhas) {
            // Seven heading lines, indexes 0 to 6, come before the list. With the 13 lines of the
            // detailed March listing the file has 20.
            EXPECT_EQ(linhas->size(), 7 + w.List1->count());
            EXPECT_EQ(linhas->at(1), QString(80, u'='));
            EXPECT_EQ(linhas->at(2), QString::fromUtf8("Data e Hora da Impressão.:02/04/2024 10:20:30"));
            EXPECT_EQ(linhas->at(3), QString::fromUtf8("HISTÓRICO DO CLIENTE"));
            EXPECT_EQ(linhas->at(4), "CLIENTE:15 CLIENTE TESTE");
            EXPECT_EQ(linhas->at(5),
                      QString::fromUtf8("PERÍODO.:01/03/2024 31/03/2024 Tipo:2 - Detalhado Geral OP:0 - Saída"));
            EXPECT_EQ(linhas->at(6), QString(88, u'='));
            EXPECT_EQ(linhas->mid(7), itens(w.List1));
        }

        // A code with a wildcard names no one customer: refused, naming why, and nothing listed.
        w.txtCdCli->setText("1*");
        EXPECT_EQ(w.txtNmCli->text(), "");
        dialogs.expectMsg(QString::fromUtf8("Código de cliente inválido: 1*\r\nInforme o código de um só cliente "
                                            "(sem * ou ?) ou escolha-o na pesquisa de clientes."));
        w.Command1->click();
        // The list still held the previous run, so a count of 0 shows that a refused request
        // empties it.
        EXPECT_EQ(w.List1->count(), 0);

        // A name emptied by a code of no customer: refused, and the box is emptied first.
        w.txtCdCli->setText("99");
        EXPECT_EQ(w.txtNmCli->text(), "");
        dialogs.expectMsg("Dados incompletos!");
        w.Command1->click();
        EXPECT_EQ(w.List1->count(), 0);

        // The picker closed without a choice empties code and name; F2 opens it from any field.
        w.txtCdCli->setText("15");
        // Returning 0 without touching the picker stands for closing it with no choice.
        dialogs.onModal<frmbuscacli>([](frmbuscacli&) { return 0; });
        qtenv::keyClick(w.List1, Qt::Key_F2);
        EXPECT_EQ(w.txtCdCli->text(), "");
        EXPECT_EQ(w.txtNmCli->text(), "");
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmhistcliente"));
    // The first message of the run is the "Concluído!" of the first listing.
    EXPECT_EQ(dialogs.messages().front().title, QString::fromUtf8("Atenção"));
}
