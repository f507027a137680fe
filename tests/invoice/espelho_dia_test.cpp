// The import invoice's mirror on the invoice's own day: its PIS and COFINS stand where that day
// (an import's: the day its declaration was registered, Lei 10.865/2004 art. 4º I) still charges
// them, whatever today is; its items keep the taxes the mirror declared when the invoice is taxed
// again, and a new emission day that no longer allows them is told before the save.
#include "invoice/espelho_xml.h"
#include "invoice/frmNfeImpEspelho.h"
#include "invoice/impostos_item.h"
#include "platform/clock.h"
#include "saida_fixture.h"
#include "testpaths.h"

#include <QFile>

namespace {

// The mirror of espelho_linhas.xml (item 1: IMP-01, CFOP 3102, 21,00, ICMS 36,00 on 200,00, PIS
// 0,44 and COFINS 2,03 under CST 01) with its declaration's registration day dDI ("": none).
QString EspelhoRegistradoEm(const QString& dDI)
{
    QFile f(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/invoice/fixtures/espelho/espelho_linhas.xml"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(f.readAll());
    const QString original = QStringLiteral("<dDI>2024-01-10</dDI>");
    EXPECT_TRUE(texto.contains(original));
    texto.replace(original, dDI.isEmpty() ? QString() : QStringLiteral("<dDI>%1</dDI>").arg(dDI));
    return texto;
}

// Invoice 1/55 begun with its emission and exit days, as the header's save leaves it.
void NotaDoDia(const SaidaInstall& inst, const QDate& dia)
{
    inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "55"}, {"ok", "N"}, {"dte", dia.toString(Qt::ISODate)},
                            {"dts", dia.toString(Qt::ISODate)}});
}

void Importa(const SaidaInstall& inst, const QString& texto)
{
    espelho::LeitorEspelho l;
    ASSERT_TRUE(l.DefineTexto(texto));
    QString erro;
    ASSERT_EQ(espelho::Importa(inst.banco(), "1", "55", l, &erro), espelho::ResultadoImportacao::Importado)
        << erro.toStdString();
}

QDate D(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

}  // namespace

// The mirror's item by the invoice's day, not by the day it is imported: an invoice of 31/12/2026
// keeps the mirror's CST 01, 0,44 and 2,03 when imported on 04/01/2027, and one of 2027 imported
// on 31/12/2026 carries none. An import's own day is its declaration's registration: one of
// 30/12/2026 or 31/12/2026 (the last day of the contributions) keeps them on an invoice of 2027,
// one of 01/01/2027 does not; without a registration day the invoice's day holds.
TEST(EspelhoDia, ContribuicoesNoDiaDaNotaOuDoRegistroDaDeclaracao)
{
    struct Caso {
        const char *hoje, *emissao, *registro;
        bool contribui;
    };
    const Caso casos[] = {
        {"2027-01-04", "2026-12-31", "", true},
        {"2026-12-31", "2027-01-04", "", false},
        {"2027-01-04", "2027-01-04", "2026-12-30", true},
        {"2027-01-01", "2027-01-01", "2026-12-31", true},
        {"2027-01-04", "2027-01-04", "2027-01-01", false},
        {"2027-01-04", "2026-12-31", "2026-12-30", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("hoje ") + c.hoje + " emissao " + c.emissao + " registro " + c.registro);
        SaidaInstall inst;
        clk::TestClock relogio(QDateTime(D(c.hoje), QTime(10, 0)));
        NotaDoDia(inst, D(c.emissao));
        Importa(inst, EspelhoRegistradoEm(QString::fromLatin1(c.registro)));
        auto i = inst.banco()->OpenRecordset("select * from nf_corpo where cdbarra = 'IMP-01'");
        ASSERT_EQ(i.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(i["pis"].toDouble(), c.contribui ? 0.44 : 0);
        EXPECT_DOUBLE_EQ(i["cofins"].toDouble(), c.contribui ? 2.03 : 0);
        EXPECT_EQ(i["cstpis"].toString(), c.contribui ? "01" : "08");
        EXPECT_EQ(i["cstcf"].toString(), c.contribui ? "01" : "08");
        EXPECT_DOUBLE_EQ(i["PPIS"].toDouble(), c.contribui ? 2.1 : 0);
        // The rest is the mirror's, and the row is of the invoice's day, marked as copied.
        EXPECT_DOUBLE_EQ(i["bcicms"].toDouble(), 200);
        EXPECT_DOUBLE_EQ(i["vricms"].toDouble(), 36);
        EXPECT_EQ(i["dte"].toString(), QString::fromLatin1(c.emissao));
        EXPECT_EQ(i["dts"].toString(), QString::fromLatin1(c.emissao));
        EXPECT_EQ(i["procedencia"].toString(), QStringLiteral("ESPELHO"));
    }
}

// A mirror imported on 31/12/2026 into an invoice of that day, the header then saved again (the
// save taxes every item again, RecalculaItensDaNota): the mirror's item keeps 200,00 / 36,00 and
// its 0,44 / 2,03. Taxed from the register instead it would become, worked by hand: customs value
// 21,00 + II 4,20 + IPI 10 % of 25,20 = 2,52 + customs expenses 3,00 + IOF 0 + AFRMM 12,34 + PIS
// 0,44 + COFINS 2,03 = 45,53, over (1 - 0,18): 55,52, and 18 % of it 9,99 - what the save did
// before, silently; the same row without the mark shows it.
TEST(EspelhoDia, ItemDoEspelhoFicaComoCopiadoQuandoANotaESalva)
{
    SaidaInstall inst;
    clk::TestClock relogio(QDateTime(QDate(2026, 12, 31), QTime(10, 0)));
    NotaDoDia(inst, QDate(2026, 12, 31));
    Importa(inst, EspelhoRegistradoEm(QStringLiteral("2026-12-30")));
    auto valores = [&] {
        return inst.banco()
            ->Scalar("select bcicms || '|' || vricms || '|' || pis || '|' || cofins from nf_corpo where cdbarra = "
                     "'IMP-01'")
            .toString();
    };
    ASSERT_EQ(valores(), "200.0|36.0|0.44|2.03");
    EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "1", "55"), 2);
    EXPECT_EQ(valores(), "200.0|36.0|0.44|2.03");

    inst.banco()->Execute("update nf_corpo set procedencia = null");
    EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "1", "55"), 2);
    EXPECT_EQ(valores(), "55.52|9.99|0.44|2.03");
}

// The notice before the emission day changes, for the mirror's items that would keep PIS or
// COFINS the new day does not allow: the item imported on an invoice of 31/12/2026 without a
// registration day is named when the day becomes 01/01/2027 or 04/01/2027, not on 31/12/2026; one
// registered on 30/12/2026 is never named (the import's contributions were due before the end);
// a mirror imported with no contributions is never named.
TEST(EspelhoDia, AvisoQuandoONovoDiaNaoAdmiteAsContribuicoesDoEspelho)
{
    const QString aviso = QString::fromUtf8(
        "Atenção! A nota passa a ser emitida em 04/01/2027, e a partir de 01/01/2027 não há PIS nem COFINS (EC "
        "132/2023, art. 126, II, do ADCT; LC 214/2025; NT 011/2026 da EFD-Contribuições). Estes itens vieram do "
        "espelho com os valores que ele declarou, que a gravação da nota não refaz:\r\n"
        "- item 1 (IMP-01 - VALVULA DE ACO INOX): PIS 0,44, COFINS 2,03\r\n"
        "Com esses valores a NF-e não será gerada. Para emiti-la nesta data, exclua esses itens e importe o espelho "
        "de novo (F4), ou mantenha a data de emissão anterior.\r\nGravar a nota assim mesmo?");
    struct Caso {
        const char *emissao, *registro, *novoDia;
        bool avisa;
    };
    const Caso casos[] = {
        {"2026-12-31", "", "2026-12-31", false},
        {"2026-12-31", "", "2027-01-01", true},
        {"2026-12-31", "", "2027-01-04", true},
        {"2026-12-31", "2026-12-30", "2027-01-04", false},
        {"2027-01-04", "", "2027-01-04", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.emissao) + " " + c.registro + " -> " + c.novoDia);
        SaidaInstall inst;
        clk::TestClock relogio(QDateTime(D(c.emissao), QTime(10, 0)));
        NotaDoDia(inst, D(c.emissao));
        Importa(inst, EspelhoRegistradoEm(QString::fromLatin1(c.registro)));
        const QString dito = espelho::AvisoDoDiaDosItens(*inst.banco(), "1", "55", D(c.novoDia));
        if (!c.avisa) {
            EXPECT_EQ(dito, QString());
        } else if (QString::fromLatin1(c.novoDia) == "2027-01-04") {
            EXPECT_EQ(dito, aviso);
        } else {
            EXPECT_TRUE(dito.contains("- item 1 (IMP-01 - VALVULA DE ACO INOX): PIS 0,44, COFINS 2,03"))
                << dito.toStdString();
        }
    }
}
