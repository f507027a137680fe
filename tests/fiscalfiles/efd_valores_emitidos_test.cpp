// The contributions file declares each invoice as it was issued: the goods of C100 are its C170
// lines (also for an invoice whose row kept its services among the goods, as earlier releases
// stored them), an item under deferral carries the ICMS it owed, and an item billed by an
// earlier release with a discount carries the PIS/COFINS base its NF-e declared. The month
// passes the program's own check.
#include "efd_fixture.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/efd_contribuicoes.h"
#include "fiscalfiles/verificador_efd.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "support/escolhas_efd.h"

#include <gtest/gtest.h>

namespace {

efd::Parametros EscolhasEmitidas(const QString& regime)
{
    return EscolhasEfdDoMes(QDate(2024, 3, 1), regime);
}

QString LinhaDaNota(const QStringList& linhas, const QString& registro, const QString& nfnr, int depois = 0)
{
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (linhas[i].startsWith("|C100|") && linhas[i].section('|', 8, 8) == nfnr) {
            if (registro == "C100")
                return linhas[i];
            for (qsizetype k = i + 1; k < linhas.size() && !linhas[k].startsWith("|C100|"); ++k)
                if (linhas[k].startsWith("|" + registro + "|") && depois-- == 0)
                    return linhas[k];
        }
    return {};
}

TEST(EfdValoresEmitidos, CadaNotaComoFoiEmitidaPassaNaConferencia)
{
    struct Caso {
        const char* regime;
        double pis, cofins;
    };
    const Caso regimes[] = {{"1 - Não Cumulativa", 1.65, 7.6}, {"2 - Cumulativa", 0.65, 3}};
    for (const Caso& rg : regimes) {
        SCOPED_TRACE(rg.regime);
        EfdInstall i;
        auto taxas = [&](double base) {
            return QVariantMap{{"cstpis", "01"}, {"PPIS", rg.pis}, {"pis", vb::RoundHalfUp(base * rg.pis / 100, 2)},
                               {"cstcf", "01"}, {"PCOFINS", rg.cofins},
                               {"cofins", vb::RoundHalfUp(base * rg.cofins / 100, 2)}};
        };
        auto item = [&](const QString& nfnr, QVariantMap c, const QVariantMap& extra) {
            for (auto it = extra.begin(); it != extra.end(); ++it)
                c[it.key()] = it.value();
            i.item(nfnr, c);
        };
        auto servico = [&](const QString& nfnr, double valor) {
            item(nfnr, taxas(valor),
                 {{"tipoprod", "S"}, {"cdbarra", "7"}, {"dspro", "MONTAGEM"}, {"un", "UN"}, {"cfop", "5933"},
                  {"qtde", 1}, {"vru", valor}, {"vrt", valor}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0},
                  {"st", "040"}, {"lc", "14.01"}, {"iss", 5}, {"vriss", vb::RoundHalfUp(valor * 0.05, 2)},
                  {"movest", "0"}});
        };
        i.insere("servicos", {{"cdsrv", 7}, {"nmsrv", "MONTAGEM DE MOVEIS"}, {"un", "UN"}, {"cfop", "5933"},
                              {"lc", "1401"}});

        // Goods 100,00 and a service of 150,00: the row as this release keeps it (goods alone) and
        // as earlier ones did (goods and service together).
        for (const auto& [nfnr, vrtlprod] : {std::pair{"301", 100.0}, std::pair{"302", 250.0}}) {
            i.nota({{"nfnr", nfnr}, {"fp", "001|0"}, {"vrnf", 250}, {"vrtlprod", vrtlprod}, {"vrtlsrv", 150},
                    {"bcicms", 100}, {"vricms", 18}});
            item(nfnr, taxas(100), {{"vrt", 100}, {"vru", 10}, {"qtde", 10}, {"bcicms", 100}, {"vricms", 18}});
            servico(nfnr, 150);
        }
        // Deferral of 33,33 %: the operation's 180,00, 59,99 deferred, 120,01 due; and the whole
        // deferred and none of it, the two ends.
        for (const auto& [nfnr, icms] : {std::pair{"303", 120.01}, std::pair{"304", 0.0}, std::pair{"305", 180.0}}) {
            i.nota({{"nfnr", nfnr}, {"fp", "001|0"}, {"vrnf", 1000}, {"vrtlprod", 1000}, {"bcicms", 1000},
                    {"vricms", icms}});
            item(nfnr, taxas(1000),
                 {{"vrt", 1000}, {"vru", 100}, {"qtde", 10}, {"st", "51"}, {"bcicms", 1000}, {"vricms", icms},
                  {"pdif", 33.33}});
        }
        // Billed by an earlier release with a discount of 5,00 on 100,00: its PIS/COFINS on the
        // 100,00, as its NF-e declared; a discount computed by this release: on the 95,00.
        i.nota({{"nfnr", "306"}, {"fp", "001|0"}, {"vrnf", 95}, {"vrtlprod", 100}, {"VRDESC", 5}, {"bcicms", 95},
                {"vricms", 17.1}});
        item("306", taxas(100), {{"vrt", 100}, {"vru", 100}, {"qtde", 1}, {"VRDESC", 5}, {"bcicms", 95}, {"vricms", 17.1}});
        i.nota({{"nfnr", "307"}, {"fp", "001|0"}, {"vrnf", 95}, {"vrtlprod", 100}, {"VRDESC", 5}, {"bcicms", 95},
                {"vricms", 17.1}});
        item("307", taxas(95), {{"vrt", 100}, {"vru", 100}, {"qtde", 1}, {"VRDESC", 5}, {"bcicms", 95}, {"vricms", 17.1}});

        fs::CreateFolder(i.dados() + "sped");
        const QString arquivo = i.dados() + efd::NomeArquivo("12.345.678/0001-95", QDate(2024, 3, 1));
        const auto r = efd::Gera(*i.banco(), EscolhasEmitidas(QString::fromUtf8(rg.regime)), arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
        auto v = [](double x) { return QString::number(x, 'f', 2).replace('.', ','); };

        // VL_DOC and VL_MERC: the goods, which are the one C170.
        for (const char* nfnr : {"301", "302"}) {
            SCOPED_TRACE(nfnr);
            EXPECT_EQ(LinhaDaNota(l, "C100", nfnr).section('|', 12, 16), "100,00|0|0,00|0,00|100,00");
            EXPECT_EQ(LinhaDaNota(l, "C170", nfnr).section('|', 7, 7), "100,00");
        }
        // The C170's ICMS base, rate and value as issued.
        EXPECT_EQ(LinhaDaNota(l, "C170", "303").section('|', 10, 15), "051|5102|5102|1000,00|18,00|120,01");
        EXPECT_EQ(LinhaDaNota(l, "C170", "304").section('|', 13, 15), "1000,00|18,00|0,00");
        EXPECT_EQ(LinhaDaNota(l, "C170", "305").section('|', 13, 15), "1000,00|18,00|180,00");
        // The PIS and COFINS (code, base, rate, value) as each NF-e declared them.
        const double pis100 = vb::RoundHalfUp(rg.pis, 2), cof100 = vb::RoundHalfUp(rg.cofins, 2);
        const double pis95 = vb::RoundHalfUp(95 * rg.pis / 100, 2), cof95 = vb::RoundHalfUp(95 * rg.cofins / 100, 2);
        const QString c306 = LinhaDaNota(l, "C170", "306"), c307 = LinhaDaNota(l, "C170", "307");
        EXPECT_EQ(c306.section('|', 25, 27) + "|" + c306.section('|', 30, 30),
                  "01|100,00|" + v(rg.pis) + "|" + v(pis100));
        EXPECT_EQ(c306.section('|', 31, 33) + "|" + c306.section('|', 36, 36),
                  "01|100,00|" + v(rg.cofins) + "|" + v(cof100));
        EXPECT_EQ(c307.section('|', 25, 27) + "|" + c307.section('|', 30, 30), "01|95,00|" + v(rg.pis) + "|" + v(pis95));
        EXPECT_EQ(c307.section('|', 31, 33) + "|" + c307.section('|', 36, 36),
                  "01|95,00|" + v(rg.cofins) + "|" + v(cof95));
    }
}

}  // namespace
