// A municipality IBGE installed on 01/01/2025 (Boa Esperança do Norte, MT, 5101837) and São
// Paulo's rural producer (its own worked example, "P-01100424.3/002"), as a customer and as the
// company, through the windows a clerk runs the SPED files from: each file is written, carries
// the code and the registration as the writer puts them, and passes the check the window runs
// before it says the file is done. A registration a clerk typed short (AP's "3.012.345-9") goes
// out at its state's length, the form the check holds it to.
#include "efd_fixture.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/frmSpedBlocoK.h"
#include "fiscalfiles/frmspedpis.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/dialog_script.h"
#include "support/escolhas_efd.h"

#include <QDateEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const char* const kProdutor = "P-01100424.3/002";

// Where a party is and what it is registered as: the state's letters, the IBGE codes, the
// registration as keyed and as the files write it.
struct Lugar {
    const char* caso;
    const char* uf;
    const char* cdUF;
    const char* cdCid;
    const char* ie;
    const char* escrita;
};
const Lugar kLugares[] = {
    {"municipio instalado em 2025", "MT", "51", "01837", "0013000001-9", "00130000019"},
    {"produtor rural de SP", "SP", "35", "09007", kProdutor, "011004243002"},
    {"produtor rural de SP sem mascara", "SP", "35", "09007", "p011004243002", "011004243002"},
    {"inscricao do AP digitada sem o zero", "AP", "16", "00303", "3.012.345-9", "030123459"},
};

class ArquivosParticipantes : public ::testing::Test {
protected:
    EfdInstall inst;
    DialogScript s;
    clk::TestClock relogio{QDateTime(QDate(2027, 1, 20), QTime(9, 0))};

    void empresaEm(const Lugar& l) const
    {
        inst.banco()->Execute("update empresa set uf = ?, cdUF = ?, CDcid = ?, RG = ?", {l.uf, l.cdUF, l.cdCid, l.ie});
    }
    // December 2026's EFD-Contribuições, an NF-e to the customer given, through the window.
    QStringList efd(const QVariantMap& cliente)
    {
        inst.banco()->Execute("delete from nf_corpo");
        inst.banco()->Execute("delete from nf_dados");
        QVariantMap nota = cliente;
        nota.insert({{"nfnr", "1"}, {"dte", "2026-12-10"}, {"dts", "2026-12-10"}});
        inst.nota(nota);
        inst.item("1", {{"dte", "2026-12-10"}});
        const QString arquivo = inst.dados() + "sped/12345678000195_122026.txt";
        QFile::remove(arquivo);
        frmspedpis w;
        w.Load();
        EscolheNaJanelaEfd(w, EscolhasEfdDoMes({2026, 12, 1}, "2 - Cumulativa"));
        s.expectMsg(Q("Concluído!"));
        w.Command1->click();
        s.verify();
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
        return text::ReadAllLines(arquivo).value_or(QStringList());
    }
    // December 2026's block K of the company, through the window.
    QStringList blocoK()
    {
        const QString arquivo = inst.dados() + "SPED/12345678000195_122026_K.txt";
        QFile::remove(arquivo);
        frmSpedBlocoK w;
        w.Load();
        w.txtDTi->setDate({2026, 12, 1});
        w.txtDTf->setDate({2026, 12, 31});
        s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em ") + arquivo);
        w.Command1->click();
        s.verify();
        EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::BlocoK, arquivo), QStringList());
        return text::ReadAllLines(arquivo).value_or(QStringList());
    }
};

TEST_F(ArquivosParticipantes, ClienteNaEfdContribuicoes)
{
    for (const Lugar& l : kLugares) {
        SCOPED_TRACE(l.caso);
        const QStringList linhas = efd({{"uf", l.uf}, {"cdUF", l.cdUF}, {"CDCIDADE", l.cdCid}, {"RG", l.ie}});
        const QString participante = QString("|0150|1|CLIENTE|1058|98765432000198||%1|%2%3||Rua Um|10||Centro|")
                                         .arg(l.escrita, l.cdUF, l.cdCid);
        EXPECT_TRUE(linhas.contains(participante)) << linhas.filter("|0150|").join('\n').toStdString();
    }
}

TEST_F(ArquivosParticipantes, EmpresaNaEfdContribuicoes)
{
    for (const Lugar& l : kLugares) {
        SCOPED_TRACE(l.caso);
        empresaEm(l);
        // The NF-e's key names its issuer's state.
        const QString corpo = QString(l.cdUF) + "2612" + "12345678000195" + "55001000000001" + "100000001";
        const QStringList linhas = efd({{"Chave", corpo + QString::number(saida::DigitoVerificadorChave(corpo))}});
        const QString municipio = QString(l.cdUF) + l.cdCid;
        EXPECT_TRUE(linhas.value(0).contains(QString("|%1|%2|").arg(l.uf, municipio))) << linhas.value(0).toStdString();
        EXPECT_TRUE(linhas.filter("|0140|").value(0).contains(QString("|%1|%2|%3|").arg(l.uf, l.escrita, municipio)))
            << linhas.filter("|0140|").value(0).toStdString();
    }
}

TEST_F(ArquivosParticipantes, EmpresaNoBlocoK)
{
    inst.banco()->Execute("update produtos set qtde = 3");
    for (const Lugar& l : kLugares) {
        SCOPED_TRACE(l.caso);
        empresaEm(l);
        const QStringList linhas = blocoK();
        EXPECT_TRUE(linhas.value(0).contains(QString("|%1|%2|%3%4|").arg(l.uf, l.escrita, l.cdUF, l.cdCid)))
            << linhas.value(0).toStdString();
    }
}

}  // namespace
