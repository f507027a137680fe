// The issue of an invoice's prescriptions: numbering from the booklet, the log, the charge and
// the hand-over the printer reads; and the issue window driven as a clerk drives it.
#include "platform/clock.h"
#include "platform/process.h"
#include "prescriptions/emissao_receita.h"
#include "prescriptions/frmRA_ImpReceita.h"
#include "prescriptions/receituario.h"
#include "receituario_fixture.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

class EmissaoReceitaTeste : public ::testing::Test {
protected:
    ReceituarioInstall inst;
    db::DatabasePtr dados = inst.banco();
    db::DatabasePtr entrega = db::OpenDatabase(inst.programa() + "ReceitaTMP.mdb");

    void SetUp() override
    {
        receituario::CriaTabelaArtigos(*dados);
        receituario::CriaTabelaReceitas(*dados);
        receituario::CriaTabelaHistImpRec(*dados);
        dados->Execute("insert into artigos (nra, dt, qtde, usado, nrec, reci, recf, saldo) "
                       "values ('ART-1', '2026-01-02', 10, 3, '7', 1, 20, 7)");
        dados->Execute("delete from empresa");
        dados->Execute("insert into empresa (nmemp, cidade, rua, nr) values ('LOJA', 'ARARAS', 'RUA DAS FLORES', '120')");
        dados->Execute("insert into nf_dados (nfnr, serie, dte, cdcli, nmcli, rua, cidade, uf, cep) "
                       "values ('123', '1', '2026-12-10', 5, ' JOAO DA SILVA ', 'SITIO BOA VISTA', 'LEME', 'SP', "
                       "'13610000')");
    }
    // A template of the product for the crop, its commercial name and area 2 ha a unit.
    void modelo(const QString& codigo, const QString& cultur, const QString& nomcom) const
    {
        QStringList campos(24, "X");
        campos[0] = "2";
        campos[1] = "HA";
        campos[3] = nomcom;
        receituario::GravaModelo(*dados, {codigo, cultur, campos});
    }
    static receituario::LinhaEmissao linha(const QString& codigo, const QString& cultura, const QString& qtde = "1")
    {
        return {codigo, qtde, cultura, "UMA", "2 HA"};
    }
    receituario::PedidoEmissao pedido(std::vector<receituario::LinhaEmissao> linhas) const
    {
        receituario::PedidoEmissao p;
        p.nra = "ART-1";
        p.nrrecMostrado = "0007";
        p.nfnr = "123";
        p.nota = receituario::LeCabecalhoNota(*dados, "123");
        p.linhas = std::move(linhas);
        return p;
    }
    // "code:number" of each hand-over row, in its order.
    QStringList entregues() const
    {
        QStringList out;
        for (auto rs = entrega->OpenRecordset("select cdpro, nrrec from receitas order by rowid"); !rs.Eof();
             rs.MoveNext())
            out << rs["cdpro"].toString() + ":" + rs["nrrec"].toString();
        return out;
    }
    QString artigo(const QString& colunas) const
    {
        return dados->Scalar("select " + colunas + " from artigos where nra = 'ART-1'").toString();
    }
};

TEST_F(EmissaoReceitaTeste, NumeraDeCincoEmCincoPorCulturaEmOrdemDeNome)
{
    struct Caso {
        int produtosSoja;
        int produtosMilho;
        QStringList numeros;
        QString nrecFinal;
    };
    // Five products of one crop fit one prescription; the sixth opens another; each crop has
    // its own, the crops in alphabetical order.
    const std::vector<Caso> casos = {
        {1, 0, {"8"}, "8"},
        {5, 0, {"8"}, "8"},
        {6, 0, {"8", "9"}, "9"},
        {7, 0, {"8", "9"}, "9"},
        {7, 2, {"8", "9", "10"}, "10"},
        {1, 1, {"8", "9"}, "9"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString("%1 soja, %2 milho").arg(c.produtosSoja).arg(c.produtosMilho).toStdString());
        dados->Execute("update artigos set nrec = '7', usado = 3, saldo = 7");
        dados->Execute("delete from histimprec");
        dados->Execute("delete from receitas");
        std::vector<receituario::LinhaEmissao> linhas;
        // Keyed in the opposite order of the commercial names.
        for (int i = c.produtosSoja; i >= 1; --i) {
            modelo(QString("S%1").arg(i), "SOJA", QString("SOJA %1").arg(i));
            linhas.push_back(linha(QString("S%1").arg(i), "SOJA"));
        }
        for (int i = c.produtosMilho; i >= 1; --i) {
            modelo(QString("M%1").arg(i), "MILHO", QString("MILHO %1").arg(i));
            linhas.push_back(linha(QString("M%1").arg(i), "MILHO"));
        }
        const auto r = receituario::EmiteReceitas(*dados, *entrega, pedido(linhas), QDate(2026, 12, 13));
        EXPECT_EQ(r.numeros, c.numeros);
        EXPECT_EQ(artigo("nrec"), c.nrecFinal);
        // One entry of the booklet for each prescription.
        EXPECT_EQ(artigo("usado || '/' || saldo"),
                  QString("%1.0/%2.0").arg(3 + c.numeros.size()).arg(7 - c.numeros.size()));
        const QStringList rows = entregues();
        ASSERT_EQ(rows.size(), c.produtosSoja + c.produtosMilho);
        // Milho first; within a crop by commercial name; each number carries at most five.
        int i = 0;
        for (int m = 1; m <= c.produtosMilho; ++m, ++i)
            EXPECT_EQ(rows[i], QString("M%1:%2").arg(m).arg(c.numeros[0]));
        for (int s = 1; s <= c.produtosSoja; ++s, ++i) {
            const int n = (c.produtosMilho ? 1 : 0) + (s - 1) / 5;
            EXPECT_EQ(rows[i], QString("S%1:%2").arg(s).arg(c.numeros[n]));
        }
        EXPECT_EQ(inst.conta("histimprec"), rows.size());
        EXPECT_EQ(entrega->Scalar("select count(*) from Culturas").toInt(),
                  (c.produtosSoja ? 1 : 0) + (c.produtosMilho ? 1 : 0));
    }
}

TEST_F(EmissaoReceitaTeste, EntregaLevaCabecalhoModeloEEpoca)
{
    modelo("P1", "SOJA", "VENENO FORTE");
    auto p = pedido({{"P1", "2,5", "SOJA", "DUAS APLICACOES", "5 HA"}, linha("SEM", "SOJA")});
    receituario::EmiteReceitas(*dados, *entrega, p, QDate(2026, 12, 13));
    EXPECT_EQ(entrega->Scalar("select nrrec || '|' || dtems || '|' || nrart || '|' || cidems || '|' || ruaems || '|' || "
                              "nmcli || '|' || ruacli || '|' || cidcli || '|' || ufcli || '|' || cepcli from IdRec")
                  .toString(),
              "0007|10/12/2026|ART-1|ARARAS|RUA DAS FLORES,120|5 JOAO DA SILVA|SITIO BOA VISTA|LEME|SP|13610000");
    EXPECT_EQ(entrega->Scalar("select cdpro || '|' || nmcultura || '|' || dspro || '|' || nrapl || '|' || Area || '|' || "
                              "qtde || '|' || epoca || '|' || nrrec from receitas")
                  .toString(),
              "P1|SOJA|VENENO FORTE|DUAS APLIC|5 HA|2,5000|IMEDIATA|8");
    EXPECT_EQ(dados->Scalar("select nfnr || '|' || nrrec || '|' || nrart || '|' || dtimp || '|' || codmat "
                            "from histimprec").toString(),
              "123|8|ART-1|2026-12-13|P1");
    // A typed time of application goes as typed; a second issue empties the hand-over first
    // and takes a new number.
    p.epoca = "APOS A CHUVA";
    receituario::EmiteReceitas(*dados, *entrega, p, QDate(2026, 12, 13));
    EXPECT_EQ(entrega->Scalar("select epoca || '|' || nrrec from receitas").toString(), "APOS A CHUVA|9");
    EXPECT_EQ(entrega->Scalar("select count(*) from IdRec").toInt(), 1);
    EXPECT_EQ(inst.conta("histimprec"), 2);
    EXPECT_EQ(artigo("usado || ''"), "5.0");
}

// The quantity with thousands separators and four decimals, as typed or pasted.
TEST_F(EmissaoReceitaTeste, QuantidadeComMilharesEQuatroDecimais)
{
    modelo("P1", "SOJA", "VENENO FORTE");
    struct Caso {
        const char* digitada;
        const char* entregue;
    };
    for (const Caso& c : std::vector<Caso>{{"2,5", "2,5000"},
                                           {"0,0001", "0,0001"},
                                           {"999,99999", "1.000,0000"},
                                           {"1234,5", "1.234,5000"},
                                           {"1.234.567,891", "1.234.567,8910"},
                                           {"abc", "0,0000"}}) {
        receituario::EmiteReceitas(*dados, *entrega, pedido({linha("P1", "SOJA", c.digitada)}), QDate(2026, 12, 13));
        EXPECT_EQ(entrega->Scalar("select qtde from receitas").toString(), c.entregue) << c.digitada;
    }
}

// The heading's number is the booklet's last one as the issue read it: another workstation that
// issued from the booklet after this window showed its number does not make it repeat.
TEST_F(EmissaoReceitaTeste, CabecalhoComONumeroDoTalaoNaEmissao)
{
    modelo("P1", "SOJA", "VENENO FORTE");
    struct Caso {
        const char* mostrado;
        const char* gravado;  // artigos.nrec when the issue runs
        const char* cabecalho;
        const char* receita;
    };
    for (const Caso& c : std::vector<Caso>{{"0007", "7", "0007", "8"},
                                           {"0007", "9", "0009", "10"},
                                           {"12", "12", "12", "13"},
                                           {"12", "14", "14", "15"},
                                           {"0000", "0", "0000", "1"}}) {
        SCOPED_TRACE(std::string(c.mostrado) + " " + c.gravado);
        dados->Execute("update artigos set nrec = ?, saldo = 5", {c.gravado});
        auto p = pedido({linha("P1", "SOJA")});
        p.nrrecMostrado = c.mostrado;
        receituario::EmiteReceitas(*dados, *entrega, p, QDate(2026, 12, 13));
        EXPECT_EQ(entrega->Scalar("select nrrec from IdRec").toString(), c.cabecalho);
        EXPECT_EQ(entrega->Scalar("select nrrec from receitas").toString(), c.receita);
    }
}

// No prescription issued, no entry of the booklet taken.
TEST_F(EmissaoReceitaTeste, SemModeloCobraUmaEntradaSemNumero)
{
    const auto r = receituario::EmiteReceitas(*dados, *entrega, pedido({linha("SEM", "SOJA")}), QDate(2026, 12, 13));
    EXPECT_TRUE(r.numeros.isEmpty());
    EXPECT_EQ(artigo("nrec || '|' || usado || '|' || saldo"), "7|3.0|7.0");
    EXPECT_EQ(entrega->Scalar("select count(*) from IdRec").toInt(), 1);
    EXPECT_EQ(inst.conta("histimprec"), 0);
}

TEST_F(EmissaoReceitaTeste, SaldoEsgotadoOuArtigoAusenteNadaGrava)
{
    modelo("P1", "SOJA", "A");
    // The last entry is issued and leaves the balance at 0; after it nothing more is taken.
    dados->Execute("update artigos set usado = 9, saldo = 1");
    const auto r = receituario::EmiteReceitas(*dados, *entrega, pedido({linha("P1", "SOJA")}), QDate(2026, 12, 13));
    EXPECT_EQ(r.saldo, 0.0);
    const QStringList antes = entregues();
    for (const QString& nra : {QString("ART-1"), QString("NAO EXISTE")}) {
        auto p = pedido({linha("P1", "SOJA")});
        p.nra = nra;
        EXPECT_THROW(receituario::EmiteReceitas(*dados, *entrega, p, QDate(2026, 12, 13)),
                     receituario::EmissaoRecusada);
    }
    EXPECT_EQ(artigo("nrec || '|' || usado || '|' || saldo"), "8|10.0|0.0");
    EXPECT_EQ(inst.conta("histimprec"), 1);
    EXPECT_EQ(entregues(), antes);
}

TEST_F(EmissaoReceitaTeste, ListaSoItensComModeloDaSerieDoCabecalho)
{
    modelo("P1", "SOJA", "A");
    dados->Execute("insert into nf_corpo (nfnr, serie, cdbarra, dspro, qtde) values "
                   "('123', '1', 'P1', 'PRODUTO UM', 2.5), ('123', '1', 'P2', 'SEM MODELO', 1), "
                   "('123', '2', 'P1', 'OUTRA SERIE', 9)");
    const auto cab = receituario::LeCabecalhoNota(*dados, "123");
    const auto itens = receituario::ItensComModelo(*dados, "123", cab);
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_EQ(receituario::LinhaLista(itens[0], "SOJA"),
              "P1           |PRODUTO UM                              |2,5       |SOJA                          ");
    EXPECT_EQ(receituario::LinhaLista({"1234567890123456", QString(45, 'D'), 1}, "X").split('|').at(0),
              "1234567890123");
}

TEST_F(EmissaoReceitaTeste, BalconistaEmiteReceitaDaNota)
{
    modelo("P1", "SOJA", "VENENO");
    modelo("P2", "MILHO", "HERBICIDA");
    modelo("P2", "SOJA", "HERBICIDA S");
    dados->Execute("insert into nf_corpo (nfnr, serie, cdbarra, dspro, qtde) values "
                   "('123', '1', 'P1', 'PRODUTO UM', 3), ('123', '1', 'P2', 'PRODUTO DOIS', 1)");
    inst.escrevePrograma("receita.ini", {inst.programa() + "impressora"});
    DialogScript s;
    proc::Recorder rec;
    // The second product has two crops: the clerk double-clicks MILHO.
    s.onModal<frmRA_EscCultur>([](frmRA_EscCultur& w) {
        EXPECT_EQ(w.L_Prod->text(), "Produto.:PRODUTO DOIS");
        w.DBGrid1->setCurrentCell(0, 0);
        w.DBGrid1_DblClick();
        return 0;
    });
    frmRA_ImpReceita w;
    ASSERT_TRUE(w.Load());
    w.txtSelNra->setCurrentIndex(0);
    w.txtSelNra_Click();
    EXPECT_EQ(w.txtrecnr->text(), "0007");
    w.txtnfnr->setText("123");
    EXPECT_EQ(w.txtNmCli->text(), " JOAO DA SILVA ");
    w.txtnfnr_LostFocus();
    ASSERT_EQ(w.List1->count(), 2);
    EXPECT_TRUE(w.List1->item(0)->text().endsWith("|MILHO" + QString(25, ' ')));
    EXPECT_TRUE(w.List1->item(1)->text().startsWith("P1 "));
    s.queueInputCancel().queueInput("DUAS").queueInput("").queueInput("TRES").queueInputCancel();
    w.Command1->click();
    s.verify();
    ASSERT_EQ(s.inputs().size(), 5u);
    EXPECT_EQ(s.inputs()[2].defaultText, "2 HA");  // the area proposed for the first product
    EXPECT_EQ(s.inputs()[4].defaultText, "6 HA");
    EXPECT_EQ(w.txtrecnr->text(), "9");
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_EQ(entregues(), QStringList({"P2:8", "P1:9"}));
    EXPECT_EQ(entrega->Scalar("select group_concat(nrapl || '/' || area, ';') from receitas").toString(),
              "DUAS/;TRES/");
    EXPECT_EQ(artigo("nrec || '|' || usado || '|' || saldo"), "9|5.0|5.0");  // two prescriptions
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].program, inst.programa() + "impressora");
    EXPECT_EQ(rec.calls()[0].args, QStringList({"/123"}));
}

TEST_F(EmissaoReceitaTeste, SemArtigoComSaldoAvisaEDesabilita)
{
    dados->Execute("update artigos set saldo = 0");
    DialogScript s;
    s.expectMsg("Não há Artigos Disponiveis!");
    frmRA_ImpReceita w;
    ASSERT_TRUE(w.Load());
    s.verify();
    EXPECT_FALSE(w.Frame1->isEnabled());
    EXPECT_TRUE(janelas::Existe("frmRA_ImpReceita"));
}

// A booklet registered as the clerk registers it (ART-77, 10 prescriptions, 501 to 510) numbers
// its prescriptions from its first number to its last, one entry for each: invoices of one, two
// or three crops each use it up exactly or stop at the issue it cannot cover, which is refused
// whole (nothing numbered, logged or handed over) and says how many are left.
TEST_F(EmissaoReceitaTeste, ReceitasNumeradasDentroDaArt)
{
    const struct {
        int culturas;  // crops of each invoice: one prescription each
        QStringList numeros;
        int recusadaNaEmissao;  // the issue refused (1-based)
        const char* restam;
    } casos[] = {
        {1, {"501", "502", "503", "504", "505", "506", "507", "508", "509", "510"}, 11, "restam 0"},
        {2, {"501", "502", "503", "504", "505", "506", "507", "508", "509", "510"}, 6, "restam 0"},
        {3, {"501", "502", "503", "504", "505", "506", "507", "508", "509"}, 4, "restam 1 (receitas 510 a 510)"},
    };
    const QStringList culturas = {"ALGODAO", "MILHO", "SOJA"};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.culturas);
        dados->Execute("delete from artigos");
        dados->Execute("delete from histimprec");
        ASSERT_EQ(receituario::GravaArt(*dados, {"ART-77", "02/01/2026", "10", "501", "510"}),
                  receituario::ResultadoGravacao::Incluido);
        std::vector<receituario::LinhaEmissao> linhas;
        for (int i = 0; i < c.culturas; ++i) {
            modelo("P" + culturas[i], culturas[i], "PRODUTO " + culturas[i]);
            linhas.push_back(linha("P" + culturas[i], culturas[i]));
        }
        auto p = pedido(linhas);
        p.nra = "ART-77";
        p.nrrecMostrado = "0501";
        QStringList numeros;
        receituario::ResultadoEmissao ultima;
        for (int emissao = 1; emissao < c.recusadaNaEmissao; ++emissao) {
            ultima = receituario::EmiteReceitas(*dados, *entrega, p, QDate(2026, 12, 13));
            numeros << ultima.numeros;
        }
        EXPECT_EQ(numeros, c.numeros);
        EXPECT_EQ(ultima.saldo, 10.0 - c.numeros.size());
        const QStringList antes = entregues();
        try {
            receituario::EmiteReceitas(*dados, *entrega, p, QDate(2026, 12, 13));
            ADD_FAILURE() << "a emissão além do talão foi aceita";
        } catch (const receituario::EmissaoRecusada& e) {
            const QString texto = QString::fromUtf8(e.what());
            if (ultima.saldo >= 1)
                EXPECT_TRUE(texto.contains(c.restam)) << texto.toStdString();
            else
                EXPECT_EQ(texto, "Seu saldo esgotou!");
        }
        EXPECT_EQ(entregues(), antes);
        EXPECT_EQ(inst.conta("histimprec"), c.numeros.size());
        EXPECT_EQ(dados->Scalar("select max(cast(nrrec as integer)) from histimprec").toInt(),
                  c.numeros.last().toInt());
        EXPECT_EQ(dados->Scalar("select usado || '|' || saldo from artigos where nra = 'ART-77'").toString(),
                  QString("%1.0|%2.0").arg(c.numeros.size()).arg(10 - c.numeros.size()));
    }
}
