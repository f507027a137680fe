// PIS and COFINS end for taxable events from 01/01/2027 (EC 132/2023, ADCT art. 126 II; LC
// 214/2025): the item routine charges neither on a document of that day on, whatever the item's
// code, and the request writes both groups under code 08 without values; a document of the day
// before keeps both, even when its taxes are computed again after the end.
#include "geraxml_fixture.h"

#include "invoice/impostos_item.h"
#include "invoice/totais_nota.h"
#include "invoice/vigencia_tributos.h"

namespace geraxml_teste {

namespace {

struct FimPisCofins : NotaXml {
    // The item's taxes computed again by the routine every road runs, on the row as stored.
    void recalcula()
    {
        auto rs = inst.banco()->OpenRecordset("select * from nf_corpo where tipoprod = 'P'");
        for (; !rs.Eof(); rs.MoveNext()) {
            rs.Edit();
            saida::RecalculaImpostos(rs);
            rs.Update();
        }
    }
};

// The routine's values the day before and the day of the end, worked by hand on 1.000,00 with a
// discount of 100,00 (base 900,00): CST 01 at 1,65 % and 7,6 % gives 14,85 and 68,40; CST 02
// (a monophasic maker's own rates, 2,1 % and 9,9 %) 18,90 and 89,10; CST 03, 10 units at
// 0,8 and 3,7 per unit, 8,00 and 37,00; an import (CFOP 3102) carries both in its ICMS base.
// From 01/01/2027 every one of them is 0 and the codes become 08; a service too.
TEST(FimPisCofinsRotina, ValoresDoItemNaVesperaENoDia)
{
    const QDate vespera(2026, 12, 31), dia(2027, 1, 1);
    ASSERT_EQ(saida::FimDePisCofins(), dia);
    EXPECT_TRUE(saida::PisCofinsEmVigor(vespera));
    EXPECT_FALSE(saida::PisCofinsEmVigor(dia));
    struct Caso {
        const char* nome;
        const char* cst;
        double pis, cofins;  // the rates
        double esperadoPis, esperadoCofins;  // the day before
    };
    const Caso casos[] = {
        {"cst 01", "1", 1.65, 7.6, 14.85, 68.40},
        {"cst 02", "2", 2.1, 9.9, 18.90, 89.10},
        {"cst 03 por quantidade", "3", 0.8, 3.7, 8.00, 37.00},
        {"cst 49 outras saidas", "49", 1.65, 7.6, 0, 0},
    };
    for (const Caso& c : casos) {
        for (const QDate& d : {vespera, dia}) {
            SCOPED_TRACE(std::string(c.nome) + " " + d.toString(Qt::ISODate).toStdString());
            saida::EntradaImpostosItem e;
            e.valor = 1000;
            e.basePisCofins = saida::BasePisCofins(1000, 100);
            e.quantidade = 10;
            e.aliqPis = c.pis;
            e.aliqCofins = c.cofins;
            e.cstPis = e.cstCofins = c.cst;
            e.calculo = "000";
            e.situacao = "41";
            e.dia = d;
            const saida::ImpostosItem t = saida::CalculaImpostosItem(e);
            EXPECT_DOUBLE_EQ(t.pis, d == vespera ? c.esperadoPis : 0.0);
            EXPECT_DOUBLE_EQ(t.cofins, d == vespera ? c.esperadoCofins : 0.0);
            EXPECT_EQ(t.cstPis, d == vespera ? QString() : QString("08"));
            EXPECT_EQ(t.cstCofins, d == vespera ? QString() : QString("08"));
        }
    }
    // An import of 1.000,00 at ICMS 18 %: its ICMS base carries PIS and COFINS (1,65 % and 7,6 %,
    // 16,50 + 76,00) up to the end: (1.000 + 92,50) / 0,82 = 1.332,32; from the end 1.000 / 0,82.
    for (const QDate& d : {vespera, dia}) {
        SCOPED_TRACE("importacao " + d.toString(Qt::ISODate).toStdString());
        saida::EntradaImpostosItem e;
        e.valor = 1000;
        e.importacao = true;
        e.aliqIcms = 18;
        e.aliqPis = 1.65;
        e.aliqCofins = 7.6;
        e.cstPis = e.cstCofins = "50";
        e.calculo = "100";
        e.situacao = "00";
        e.dia = d;
        const saida::ImpostosItem t = saida::CalculaImpostosItem(e);
        EXPECT_DOUBLE_EQ(t.bcicms, d == vespera ? 1332.32 : 1219.51);
    }
    // A service of 150,00 at 0,65 % and 3 %.
    EXPECT_DOUBLE_EQ(saida::CalculaImpostosServico(150, true, 5, 0.65, 3, vespera).pis, 0.98);
    EXPECT_DOUBLE_EQ(saida::CalculaImpostosServico(150, true, 5, 0.65, 3, vespera).cofins, 4.5);
    EXPECT_DOUBLE_EQ(saida::CalculaImpostosServico(150, true, 5, 0.65, 3, dia).pis, 0);
    EXPECT_DOUBLE_EQ(saida::CalculaImpostosServico(150, true, 5, 0.65, 3, dia).cofins, 0);
    EXPECT_DOUBLE_EQ(saida::CalculaImpostosServico(150, true, 5, 0.65, 3, dia).vriss, 7.5);
    // A document without a day is one keyed today.
    {
        clk::TestClock relogio(QDateTime(dia, QTime(8, 0)));
        EXPECT_FALSE(saida::PisCofinsEmVigor({}));
        EXPECT_DOUBLE_EQ(saida::CalculaImpostosServico(150, true, 5, 0.65, 3).pis, 0);
    }
    {
        clk::TestClock relogio(QDateTime(vespera, QTime(23, 59)));
        EXPECT_TRUE(saida::PisCofinsEmVigor({}));
    }
}

// The request of a sale of the day before and of the day of the end, a product and a service,
// the product taxed again by the routine after the end (the clock on 04/01/2027): the day before
// keeps PISAliq 1,65 and COFINSAliq 7,60 (the service's 0,98 and 4,50 apart, as always); the day
// of the end writes PISNT and COFINSNT under code 08 on both items, no value in the totals.
// Every request meets the schema.
TEST_F(FimPisCofins, GruposDoPedidoNaVesperaENoDia)
{
    struct Caso {
        QDate dia;
        bool contribui;
    };
    for (const Caso& c : {Caso{QDate(2026, 12, 31), true}, Caso{QDate(2027, 1, 1), false}}) {
        SCOPED_TRACE(c.dia.toString(Qt::ISODate).toStdString());
        sql("delete from nf_dados");
        sql("delete from nf_corpo");
        cabecalho({{"vrtlprod", 100}, {"vrtlsrv", 150}, {"vriss", 7.5}, {"vrnf", 250}});
        item();
        // The service's contributions from the routine for services, on the document's day.
        const saida::ImpostosServico s = saida::CalculaImpostosServico(150, true, 5, 0.65, 3, c.dia);
        servico({{"NrItemNF", 2}, {"PPIS", 0.65}, {"PCOFINS", 3}, {"pis", s.pis}, {"cofins", s.cofins}});
        emitidaEm(c.dia);
        {
            // Computed again later, as a reopened invoice is: the document's day decides.
            clk::TestClock depois(QDateTime(QDate(2027, 1, 4), QTime(10, 0)));
            recalcula();
        }
        EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select pis from nf_corpo where tipoprod = 'P'").toDouble(),
                         c.contribui ? 1.65 : 0);
        EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select cofins from nf_corpo where tipoprod = 'P'").toDouble(),
                         c.contribui ? 7.6 : 0);
        EXPECT_EQ(inst.banco()->Scalar("select cstpis || '|' || cstcf from nf_corpo where tipoprod = 'P'").toString(),
                  c.contribui ? "1|1" : "08|08");
        sql("update nf_dados set vpis = ?, vcofins = ?", {c.contribui ? 1.65 : 0.0, c.contribui ? 7.6 : 0.0});
        tela.txtVrNF = "R$ 250,00";
        geraOk(c.dia.toString(Qt::ISODate));
        if (c.contribui) {
            EXPECT_EQ(v("//det[@nItem='1']/imposto/PIS/PISAliq/CST"), "01");
            EXPECT_EQ(v("//det[@nItem='1']/imposto/PIS/PISAliq/vPIS"), "1.65");
            EXPECT_EQ(v("//det[@nItem='1']/imposto/COFINS/COFINSAliq/vCOFINS"), "7.60");
            EXPECT_EQ(v("//det[@nItem='2']/imposto/PIS/PISAliq/vPIS"), "0.98");
            EXPECT_EQ(v("//det[@nItem='2']/imposto/COFINS/COFINSAliq/vCOFINS"), "4.50");
            EXPECT_EQ(v("//ICMSTot/vPIS"), "1.65");
            EXPECT_EQ(v("//ICMSTot/vCOFINS"), "7.60");
        } else {
            for (const QString item : {"1", "2"}) {
                SCOPED_TRACE(item.toStdString());
                const QString imposto = "//det[@nItem='" + item + "']/imposto/";
                EXPECT_EQ(filhos(imposto + "PIS"), QStringList{"PISNT"});
                EXPECT_EQ(filhos(imposto + "PIS/PISNT"), QStringList{"CST"});
                EXPECT_EQ(v(imposto + "PIS/PISNT/CST"), "08");
                EXPECT_EQ(filhos(imposto + "COFINS"), QStringList{"COFINSNT"});
                EXPECT_EQ(v(imposto + "COFINS/COFINSNT/CST"), "08");
            }
            EXPECT_EQ(v("//ICMSTot/vPIS"), "0.00");
            EXPECT_EQ(v("//ICMSTot/vCOFINS"), "0.00");
            EXPECT_FALSE(tem("//ISSQNtot/vPIS"));
            EXPECT_FALSE(tem("//ISSQNtot/vCOFINS"));
        }
    }
    confereGuardados();
}

struct PisCofinsGuarda : NotaXml {
    // An import from abroad (CFOP 3102) of one unit at 100,00 carrying PIS 1,65 and COFINS 7,60,
    // its declaration (a DI's or a DUIMP's number) registered on the day given.
    void importacao(const QString& numero, const QString& registro)
    {
        sql("delete from nf_dados");
        sql("delete from nf_corpo");
        sql("delete from nf_importacao");
        cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
                   {"CDpais", "1600"}, {"cep", ""}, {"tpop", "3"}});
        item({{"cfop", "3102"}, {"cdbarra", "IMP1"}, {"dspro", "VALVULA IMPORTADA"}});
        insere("nf_importacao",
               {{"NfNr", "27"}, {"Serie", "1"}, {"CdPro", "IMP1"}, {"IdPro", 1}, {"nve", "AA0001"},
                {"NrDocImp", numero}, {"DtDocImp", registro}, {"LocDesemb", "SANTOS"}, {"ufDesemb", "SP"},
                {"DtDesemb", registro}, {"TpVia", "01"}, {"VrAfrmm", 0}, {"tpimp", "1"}, {"cnpjimp", ""},
                {"ufimp", ""}, {"cdexp", "EXP01"}, {"cdfab", "FAB01"}, {"bcimp", 100}, {"vrad", 0}, {"vrimp", 0},
                {"vriof", 0}});
        Var.TipoOperacaoExterior = "I";
    }
};

// The writer's last guard: a request dated from 01/01/2027 leaves with no PIS or COFINS value,
// whichever road left one in an item (a row kept from the day before, a copied document): it is
// refused naming the item and its product, and nothing is handed over. An import's contributions
// stand when its declaration was registered before that day (Lei 10.865/2004, art. 4º, I): a DI
// or a DUIMP of 30/12/2026 or 31/12/2026 leaves on a note of 04/01/2027 or 01/01/2027, one of
// 01/01/2027 or 02/01/2027 does not; the day before the end every one leaves.
TEST_F(PisCofinsGuarda, PedidoDeDepoisDoFimComContribuicaoERecusado)
{
    // A sale whose row kept the contributions of the day it was keyed.
    sql("delete from nf_dados");
    sql("delete from nf_corpo");
    cabecalho();
    item();
    emitidaEm(QDate(2027, 1, 4));
    recusado({QString::fromUtf8("Erro! O item 1 (789100 - PRODUTO TESTE) traz PIS de 1,65 e COFINS de 7,60 numa NF-e "
                                "emitida em 04/01/2027: a partir de 01/01/2027 não há PIS nem COFINS"),
              QString::fromUtf8("Grave o item novamente")});
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_entregas").toInt(), 0);
    emitidaEm(QDate(2026, 12, 31));
    geraOk("venda na vespera");

    struct Caso {
        const char *numero, *registro, *emissao;
        bool sai;
    };
    const Caso casos[] = {
        {"2600012345", "2026-12-30", "2027-01-04", true},
        {"26BR00000012345", "2026-12-30", "2027-01-04", true},
        {"2600012345", "2026-12-31", "2027-01-01", true},
        {"26BR00000012345", "2027-01-01", "2027-01-01", false},
        {"2600012345", "2027-01-02", "2027-01-04", false},
        {"2600012345", "2026-12-30", "2026-12-31", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.numero) + " registrada em " + c.registro + ", nota de " + c.emissao);
        importacao(QString::fromLatin1(c.numero), QString::fromLatin1(c.registro));
        const QDate emissao = QDate::fromString(QString::fromLatin1(c.emissao), Qt::ISODate);
        emitidaEm(emissao);
        dialogos.queueInput("CHINA");
        if (c.sai) {
            geraOk(QString::fromLatin1(c.numero) + " " + c.registro);
            EXPECT_EQ(v("//det[@nItem='1']/prod/DI/nDI"), QString::fromLatin1(c.numero));
            EXPECT_EQ(v("//det[@nItem='1']/imposto/PIS/PISAliq/vPIS"), "1.65");
            EXPECT_EQ(v("//det[@nItem='1']/imposto/COFINS/COFINSAliq/vCOFINS"), "7.60");
        } else {
            const QDate registro = QDate::fromString(QString::fromLatin1(c.registro), Qt::ISODate);
            recusado({QString::fromUtf8("Erro! O item 1 (IMP1 - VALVULA IMPORTADA) traz PIS de 1,65 e COFINS de 7,60 "
                                        "numa NF-e emitida em ") +
                          emissao.toString("dd/MM/yyyy"),
                      QString::fromUtf8("Na importação elas são devidas no registro da declaração de importação (Lei "
                                        "10.865/2004, art. 4º, I), e a declaração do item foi registrada em ") +
                          registro.toString("dd/MM/yyyy")});
            dialogos.verify();
        }
    }
    confereGuardados();
}

// An import's PIS and COFINS on its customs value (Lei 10.865/2004, art. 7º, I): 1 x IMP1 keyed at
// 1.000,00, its declaration's customs value 1.100,00, registered 30/12/2026, no II, IPI or customs
// expenses, PIS 2,1 % and COFINS 9,65 %, ICMS 18 %, taxed by the routine every road runs. Worked
// by hand: PIS 23,10 and COFINS 106,15 on 1.100,00; ICMS base (1.100,00 + 23,10 + 106,15) / 0,82
// = 1.229,25 / 0,82 = 1.499,085... = 1.499,09. The request of 04/01/2027 declares vBC 1100.00 in
// both groups, and leaves schema-valid.
TEST_F(PisCofinsGuarda, ImportacaoDeclaraAsContribuicoesSobreOValorAduaneiro)
{
    importacao("2600012345", "2026-12-30");
    sql("update nf_importacao set bcimp = 1100");
    sql("update nf_corpo set vru = 1000, vrt = 1000, PPIS = 2.1, PCOFINS = 9.65, calcicms = '1', calcipi = '0'");
    emitidaEm(QDate(2027, 1, 4));
    {
        auto rs = inst.banco()->OpenRecordset("select * from nf_corpo where tipoprod = 'P'");
        rs.Edit();
        saida::RecalculaImpostos(rs);
        rs.Update();
    }
    totais::GravaTotaisNota(*inst.banco(), "1", "27");
    EXPECT_EQ(inst.banco()->Scalar("select pis || '|' || cofins || '|' || bcpiscofins || '|' || bcicms from nf_corpo")
                  .toString(),
              "23.1|106.15|1100.0|1499.09");
    tela.txtVrNF = totais::Moeda(inst.banco()->Scalar("select vrnf from nf_dados").toDouble());
    dialogos.queueInput("CHINA");
    geraOk("importacao sobre o valor aduaneiro");
    EXPECT_EQ(v("//det[@nItem='1']/imposto/PIS/PISAliq/vBC"), "1100.00");
    EXPECT_EQ(v("//det[@nItem='1']/imposto/PIS/PISAliq/vPIS"), "23.10");
    EXPECT_EQ(v("//det[@nItem='1']/imposto/COFINS/COFINSAliq/vBC"), "1100.00");
    EXPECT_EQ(v("//det[@nItem='1']/imposto/COFINS/COFINSAliq/vCOFINS"), "106.15");
    EXPECT_EQ(v("//det[@nItem='1']/imposto/ICMS/ICMS00/vBC"), "1499.09");
    confereGuardados();
}

// The guard asks of each contribution alone: a mirror's row of 2026 that declared COFINS alone
// (PIS under 08, none) or PIS alone, its invoice moved to 04/01/2027 and "Gerar NF-e" asked, is
// refused naming the one it carries; on 31/12/2026 either leaves.
TEST_F(PisCofinsGuarda, PedidoDeDepoisDoFimComUmaSoContribuicaoERecusado)
{
    struct Caso {
        const char* nome;
        Colunas linha;
        const char* traz;
    };
    const Caso casos[] = {
        {"so COFINS", {{"cstpis", "08"}, {"PPIS", 0}, {"pis", 0}}, "traz PIS de 0,00 e COFINS de 7,60"},
        {"so PIS", {{"cstcf", "08"}, {"PCOFINS", 0}, {"cofins", 0}}, "traz PIS de 1,65 e COFINS de 0,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from nf_dados");
        sql("delete from nf_corpo");
        cabecalho();
        Colunas linha = c.linha;
        linha.insert("procedencia", "ESPELHO");
        item(linha);
        const bool soPis = std::string(c.nome) == "so PIS";
        sql("update nf_dados set vpis = ?, vcofins = ?", {soPis ? 1.65 : 0.0, soPis ? 0.0 : 7.6});
        emitidaEm(QDate(2026, 12, 31));
        geraOk(QString::fromLatin1(c.nome));
        emitidaEm(QDate(2027, 1, 4));
        recusado({QString::fromUtf8("Erro! O item 1 (789100 - PRODUTO TESTE) ") + QString::fromUtf8(c.traz) +
                  QString::fromUtf8(" numa NF-e emitida em 04/01/2027: a partir de 01/01/2027 não há PIS nem COFINS")});
    }
    confereGuardados();
}

}  // namespace

}  // namespace geraxml_teste
