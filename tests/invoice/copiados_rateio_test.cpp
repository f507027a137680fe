// A row whose taxes were copied from another document (an import invoice's mirror, the document a
// return gives back) keeps what it copied on every road that taxes a saved row again: the freight,
// insurance and other expenses spread over the items, the discount (F7) and the header's save.
// A box passed through without a change changes nothing; where a share really changes a copied
// row's taxed value, the clerk is told which rows and asked first, No by default.
#include "invoice/chave_acesso.h"
#include "invoice/espelho_xml.h"
#include "invoice/frmNfeImpEspelho.h"
#include "invoice/impostos_item.h"
#include "invoice/totais_nota.h"
#include "itens_fixture.h"
#include "testpaths.h"

#include <QFile>
#include <QTabWidget>

#include <string>

namespace {

const QString kEmpresaDaDevolucao = "12345678000195";

QString Espelho()
{
    return QStringLiteral(NORDELIX_SOURCE_DIR "/tests/invoice/fixtures/espelho/espelho_linhas.xml");
}

enum class Copia { Espelho, Devolucao };

// Invoice 001/000123 with its copied row: the mirror's IMP-01 (3102, 21,00, freight 150,00, ICMS
// 36,00 on 200,00, IPI 2,10) and its IMP-02 (1,00, nothing declared); or the return (5202) of 3 x
// 7891 at 100,00 of sale 501, which taxed them at 18 % on a base reduced to 180,00: ICMS 32,40.
// The return's CFOP is a sale in this register, so that the discount reaches its row too.
struct CopiadosInstall : ItensInstall {
    QString copiado;  // the copied row's product

    explicit CopiadosInstall(Copia tipo)
    {
        banco()->Execute("update empresa set uf = 'SP', cpf = ?, Crt = '3'", {kEmpresaDaDevolucao});
        cfop("5202", "0 - Saída", "0 - Não", "1 - Sim", "100", "1 - Sim");
        if (tipo == Copia::Espelho) {
            copiado = "IMP-01";
            espelho::LeitorEspelho l;
            QFile f(Espelho());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(l.DefineTexto(QString::fromUtf8(f.readAll())));
            QString erro;
            EXPECT_EQ(espelho::Importa(banco(), "001", "000123", l, &erro), espelho::ResultadoImportacao::Importado)
                << erro.toStdString();
            return;
        }
        copiado = "7891";
        const QString corpo = "3526" + QStringLiteral("12") + kEmpresaDaDevolucao + "55001000000501112345678";
        const QString venda = corpo + QString::number(saida::DigitoVerificadorChave(corpo));
        linha("nf_dados", {{"serie", "001"}, {"nfnr", "501"}, {"Chave", venda}, {"uf", "SP"}});
        linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000501"}, {"tipoprod", "P"}, {"NrItemNF", 1}, {"cdbarra", "7891"},
                           {"qtde", 3}, {"vrt", 300}, {"Icms", 18}, {"rbcicms", 40}, {"bcicms", 180}, {"vricms", 32.4}});
        CabecalhoDaNota(*this, "SP", "SP");
        banco()->Execute("update nf_dados set finemis = 4 where serie = '001' and nfnr = '123'");
        linha("nfref", {{"nrnf", "000123"}, {"serienf", "001"}, {"Chave", venda}, {"modelo", "55"}});
        linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000123"}, {"tipoprod", "P"}, {"NrItemNF", 1}, {"cdbarra", "7891"},
                           {"dspro", "PARAFUSO"}, {"origem", "0"}, {"cfop", "5202"}, {"st", "00"}, {"calcicms", "1"},
                           {"calcst", "0"}, {"calcipi", "0"}, {"Icms", 18}, {"qtde", 3}, {"vru", 100}, {"vrt", 300},
                           {"cstpis", "1"}, {"PPIS", 1.65}, {"cstcf", "1"}, {"PCOFINS", 7.6},
                           {"vda", "1"}, {"VRFRETE", 0}, {"VRSEG", 0}, {"VROUT", 0}, {"VRDESC", 0}});
        // Taxed as the item save taxes it: the share of the sale it returns.
        auto rs = banco()->OpenRecordset("select * from nf_corpo where nfnr = '000123'");
        rs.Edit();
        saida::RecalculaImpostos(rs);
        rs.Update();
    }
    // The copied row's taxes, its shares, its PIS and COFINS (a mirror's copied, a return's its own).
    QString linhaCopiada() const
    {
        return banco()
            ->Scalar("select bcicms || '|' || vricms || '|' || vripi || ' / ' || VRFRETE || '|' || VRSEG || '|' || "
                     "VROUT || '|' || VRDESC || ' / ' || pis || '|' || cofins from nf_corpo where nfnr = '000123' and "
                     "cdbarra = ?",
                     {copiado})
            .toString();
    }
    double soma(const char* coluna) const
    {
        return banco()
            ->Scalar(QStringLiteral("select total(%1) from nf_corpo where nfnr = '000123' and tipoprod = 'P'").arg(coluna))
            .toDouble();
    }
};

// The window on the invoice, its items read again, on the carrier's tab.
std::unique_ptr<frmsaida> NaAbaTransporte()
{
    auto w = AbreNota();
    w->txtnfnr->clear();
    w->txtnfnr->setText("000123");
    for (int i = 0; i < w->SSTab1->count(); ++i)
        w->SSTab1->setTabEnabled(i, true);
    w->Data7.Refresh();
    w->CalculaTotais();
    w->SSTab1->setCurrentIndex(3);
    return w;
}

}  // namespace

// Each road that taxes a saved row again, over a mirror's row and a return's, with and without a
// change of value. Without: the box passed through showing what the items carry, "Destacar no
// ICMS?" answered as they stand (nothing else asked),
// the other expenses typed outside the ICMS base ("Destacar no ICMS?" No: the taxed value stays,
// nothing asked), a discount of 0, the header's save - the copied taxes stay, and only the share
// typed is written. With: 30,00 typed into the base (freight and other expenses with Yes, the
// insurance always), a discount of 30,00: the window names the row and asks, No by default; No
// leaves the row and the box as they were, Yes writes the share and keeps the copied taxes. Taxed
// from its shares instead, the mirror's row would have become 55,52 / 9,99 on 3,00 of other
// expenses, and the return's lost its 180,00 / 32,40.
TEST(CopiadosRateio, LinhaCopiadaFicaComoCopiadaEmTodaEstrada)
{
    struct Caso {
        Copia tipo;
        const char* estrada;  // frete, seguro, outras, desconto, cabecalho
        const char* passo;    // "passa": passed through; "fora": typed outside the base; "nao", "sim": typed into
                              // the base, answered No or Yes
    };
    std::vector<Caso> casos;
    for (Copia t : {Copia::Espelho, Copia::Devolucao}) {
        for (const char* e : {"frete", "seguro", "outras"})
            for (const char* p : {"passa", "nao", "sim"})
                casos.push_back({t, e, p});
        casos.push_back({t, "outras", "fora"});
        casos.push_back({t, "cabecalho", "passa"});
    }
    // The discount reaches sale rows only: the return's, whose CFOP is a sale here.
    for (const char* p : {"passa", "nao", "sim"})
        casos.push_back({Copia::Devolucao, "desconto", p});

    for (const Caso& c : casos) {
        const std::string nome = std::string(c.tipo == Copia::Espelho ? "espelho " : "devolucao ") + c.estrada + " " +
                                 c.passo;
        SCOPED_TRACE(nome);
        CopiadosInstall inst(c.tipo);
        auto w = NaAbaTransporte();
        const QString antes = inst.linhaCopiada();
        const QString copiados = c.tipo == Copia::Espelho ? "200.0|36.0|2.1" : "180.0|32.4|0.0";
        ASSERT_TRUE(antes.startsWith(copiados)) << antes.toStdString();
        ASSERT_TRUE(antes.endsWith(c.tipo == Copia::Espelho ? "0.44|2.03" : "4.95|22.8")) << antes.toStdString();
        const std::string passo = c.passo, estrada = c.estrada;
        DialogScript dialogs;
        const bool pergunta = passo == "nao" || passo == "sim";
        const int resposta = passo == "sim" ? dlg::vbYes : dlg::vbNo;
        auto perguntaCopiados = [&](const QString& parcela) {
            if (pergunta)
                dialogs.expectMsg(QString::fromUtf8("Atenção! Ratear %1 muda o valor tributado de itens cujos impostos "
                                                    "foram copiados de outro documento")
                                      .arg(parcela),
                                  resposta);
        };
        QLineEdit* caixa = nullptr;
        const char* coluna = nullptr;
        if (estrada == "cabecalho") {
            EXPECT_GE(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123", nullptr, true), 1);
        } else if (estrada == "desconto") {
            coluna = "VRDESC";
            perguntaCopiados("o desconto");
            dialogs.queueInput("1").queueInput(passo == "passa" ? "0" : "30");
            w->Command18_Click();
        } else {
            caixa = estrada == "frete" ? w->txtvrfrete : estrada == "seguro" ? w->txtvrseg : w->txtoutrasdesp;
            coluna = estrada == "frete" ? "VRFRETE" : estrada == "seguro" ? "VRSEG" : "VROUT";
            // Passed through, the question answered as it stands (No, its default).
            if (estrada != "seguro")
                dialogs.expectMsg("Destacar no ICMS?", passo == "passa" || passo == "fora" ? dlg::vbNo : dlg::vbYes);
            if (passo == "passa") {
                caixa->setText(totais::Moeda(inst.soma(coluna)));
            } else {
                perguntaCopiados(estrada == "frete" ? "o frete" : estrada == "seguro" ? "o seguro"
                                                                                       : "as outras despesas");
                caixa->setText(passo == "fora" ? "3,00" : "30,00");
            }
            if (estrada == "frete")
                w->txtvrfrete_LostFocus();
            else if (estrada == "seguro")
                w->txtvrseg_LostFocus();
            else
                w->txtoutrasdesp_LostFocus();
        }
        dialogs.verify();
        if (pergunta) {
            const QString aviso = dialogs.messages().back().prompt;
            EXPECT_TRUE(aviso.contains(QStringLiteral("- item 1: %1").arg(inst.copiado))) << aviso.toStdString();
            EXPECT_TRUE(aviso.contains(QStringLiteral("Deseja ratear assim mesmo?")));
        }
        const QString depois = inst.linhaCopiada();
        // The copied taxes stay on every road and every answer; a mirror's contributions with them.
        EXPECT_TRUE(depois.startsWith(copiados)) << depois.toStdString();
        if (c.tipo == Copia::Espelho) {
            EXPECT_TRUE(depois.endsWith("0.44|2.03")) << depois.toStdString();
        }
        if (passo == "passa" || passo == "nao") {
            EXPECT_EQ(depois, antes);
            if (caixa) {
                EXPECT_EQ(saida::ValorTexto(caixa->text()), inst.soma(coluna));
            }
        } else {
            // The share typed is written: the invoice's items carry it whole.
            EXPECT_DOUBLE_EQ(inst.soma(coluna), passo == "fora" ? 3.0 : 30.0);
        }
    }
}
