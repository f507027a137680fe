// A company and customers whose CNPJ has letters, through the windows a clerk runs each fiscal
// file from: the SPED files (EFD-Contribuições, block K) carry the CNPJ and the access keys as
// they are; the fixed state layouts (Sintegra, CAT-52) refuse such a CNPJ before writing,
// naming it and the layout, and leave no file. The file checks take the CNPJ and the key with
// letters in the SPED layouts and still refuse any other shape.
#include "cat52_fixture.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/frmEFD_7475.h"
#include "fiscalfiles/frmSpedBlocoK.h"
#include "fiscalfiles/frmarqdigitalmod1.h"
#include "fiscalfiles/frmspedpis.h"
#include "support/escolhas_efd.h"
#include "fiscalfiles/verificador_efd.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The company's CNPJ as an older register kept it, with its mask; the customer's as printed.
const char* const kEmpresaLetras = "MG.7K2.P9Q/0001-99";
const char* const kClienteLetras = "M4.Q8Z.B7W/0001-66";

class ArquivosCnpjLetras : public ::testing::Test {
protected:
    Cat52Install inst;
    DialogScript s;
    clk::TestClock relogio{QDateTime(QDate(2024, 4, 2), QTime(9, 0))};

    void SetUp() override { ASSERT_TRUE(fs::CreateFolder(inst.nfp())); }
    void empresa(const char* cnpj) const { inst.banco()->Execute("update empresa set cpf = ?", {cnpj}); }
    // The month of the EFD-Contribuições test: an NF-e to the customer with letters.
    QStringList efdDoMes()
    {
        inst.nota({{"nfnr", "1"}, {"cpf", kClienteLetras}});
        inst.item("1", {});
        frmspedpis w;
        w.Load();
        EscolheNaJanelaEfd(w, EscolhasEfdDoMes({2024, 3, 1}, "2 - Cumulativa"));
        s.expectMsg(Q("Concluído!"));
        w.Command1->click();
        s.verify();
        return text::ReadAllLines(inst.dados() + "sped/MG7K2P9Q000199_032024.txt").value_or(QStringList());
    }
};

TEST_F(ArquivosCnpjLetras, EfdContribuicoesLevaOCnpjEAsChavesComLetras)
{
    empresa(kEmpresaLetras);
    const QStringList l = efdDoMes();
    ASSERT_FALSE(l.isEmpty());
    const QString chave = l.filter("|C100|").value(0).split('|').value(9);
    EXPECT_TRUE(chave.startsWith("352403MG7K2P9Q00019955001000000001")) << chave.toStdString();
    EXPECT_TRUE(l.first().contains("|MG7K2P9Q000199|SP|")) << l.first().toStdString();
    EXPECT_TRUE(l.filter("|0140|").value(0).contains(Q("|COMÉRCIO EXEMPLO LTDA|MG7K2P9Q000199|SP|")))
        << l.filter("|0140|").value(0).toStdString();
    EXPECT_TRUE(l.contains("|0150|1|CLIENTE|1058|M4Q8ZB7W000166|||3509007||Rua Um|10||Centro|"))
        << l.filter("|0150|").value(0).toStdString();
    EXPECT_TRUE(l.contains("|C010|MG7K2P9Q000199|2|"));
    const QString arquivo = inst.dados() + "sped/MG7K2P9Q000199_032024.txt";
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::Contribuicoes, arquivo), QStringList());

    // The checks take exactly the published forms: 12 capital letters or digits and 2 check
    // digits for a CNPJ, the same within the key's positions 7 to 20, digits elsewhere.
    const QByteArray bom = text::EncodeCp1252(l.join("\r\n") + "\r\n");
    const QString semDv = chave.left(43);
    const struct {
        const char* caso;
        QString de, para;
        const char* falta;  // "" passes
    } casos[] = {
        {"CNPJ de letras e dígitos, o maior de letras", "|M4Q8ZB7W000166|", "|ZZZZZZZZZZZZ62|", ""},
        {"CNPJ só de dígitos, o menor", "|M4Q8ZB7W000166|", "|00000000000191|", ""},
        {"CNPJ em minúsculas", "|M4Q8ZB7W000166|", "|m4q8zb7w000166|", "fora da forma J"},
        {"letra no dígito verificador", "|M4Q8ZB7W000166|", "|M4Q8ZB7W0001A6|", "fora da forma J"},
        {"CNPJ com máscara", "|M4Q8ZB7W000166|", "|M4.Q8Z.B7W/0001-66|", "fora da forma J"},
        {"dígito verificador errado", "|M4Q8ZB7W000166|", "|M4Q8ZB7W000167|", "não é um CNPJ: os dígitos verificadores não conferem"},
        {"13 caracteres", "|M4Q8ZB7W000166|", "|M4Q8ZB7W00016|", "fora da forma J"},
        {"letra no CNPJ do emitente da chave", "|" + chave + "|", "|" + chave + "|", ""},
        {"letra fora do CNPJ da chave", "|" + chave + "|", "|" + semDv.left(6) + "X" + semDv.mid(7) + "|",
         "fora da forma K"},
        {"chave de 43 caracteres", "|" + chave + "|", "|" + semDv + "|", "fora da forma K"},
        {"chave minúscula", "|" + chave + "|", "|" + chave.toLower() + "|", "fora da forma K"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QByteArray trocado = bom;
        ASSERT_TRUE(trocado.contains(c.de.toLatin1()));
        trocado.replace(c.de.toLatin1(), c.para.toLatin1());
        const QStringList erros = conferencia::Confere(conferencia::Tipo::Contribuicoes, trocado);
        if (*c.falta) {
            EXPECT_TRUE(erros.join('\n').contains(Q(c.falta))) << erros.join('\n').toStdString();
        } else {
            EXPECT_EQ(erros, QStringList());
            EXPECT_EQ(conferencia::Confere(conferencia::Tipo::Contribuicoes, trocado), QStringList());
        }
    }
}

TEST_F(ArquivosCnpjLetras, BlocoKLevaOCnpjComLetras)
{
    inst.banco()->Execute("update empresa set cpf = ?, RG = ?, nmemp = ?, uf = ?",
                          {kEmpresaLetras, "062307904.00-81", "LOJA LETRAS", "MG"});
    inst.banco()->Execute("update empresa set cdUF = '31', CDcid = '06200'");
    inst.banco()->Execute("insert into produtos (cdbarra, dspro, qtde) values ('A1', 'X', 3)");
    // The layout takes the CNPJ with letters from "021", the periods of 2027 (NT EFD ICMS IPI
    // 2026.001); "020" and the layouts before it take the CNPJ as a number.
    relogio.Set(QDateTime(QDate(2027, 1, 20), QTime(9, 0)));
    const QString arquivo = inst.dados() + "SPED/MG7K2P9Q000199_012027_K.txt";
    frmSpedBlocoK w;
    w.Load();
    w.txtDTi->setDate({2026, 12, 1});
    w.txtDTf->setDate({2026, 12, 31});
    s.expectMsg(Q("linha 1 0000: CNPJ \"MG7K2P9Q000199\" com letras: o leiaute 020 só aceita o CNPJ numérico"));
    w.Command1->click();
    s.verify();
    EXPECT_FALSE(fs::FileExists(inst.dados() + "SPED/MG7K2P9Q000199_122026_K.txt"));
    w.txtDTi->setDate({2027, 1, 1});
    w.txtDTf->setDate({2027, 1, 20});
    s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em ") + arquivo);
    w.Command1->click();
    s.verify();
    const QStringList l = text::ReadAllLines(arquivo).value_or(QStringList());
    ASSERT_FALSE(l.isEmpty());
    EXPECT_TRUE(l.first().contains("|LOJA LETRAS|MG7K2P9Q000199||MG|")) << l.first().toStdString();
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::BlocoK, arquivo), QStringList());
    EXPECT_EQ(conferencia::ConfereArquivo(conferencia::Tipo::BlocoK, arquivo), QStringList());
}

// The fixed layouts cannot carry the letters: the company's CNPJ (the Sintegra's records 10
// and 74, the CAT-52's record 10) or a customer's (the CAT-52's record 20) stops the run with
// a message that names it and the layout, and nothing is left in the folder.
TEST_F(ArquivosCnpjLetras, LeiautesFixosRecusamOCnpjComLetrasAntesDeGravar)
{
    empresa(kEmpresaLetras);
    inst.banco()->Execute("update empresa set cidade = 'BELO HORIZONTE', fone = '3133334444', rua = 'RUA UM', "
                          "nr = '10', bairro = 'CENTRO', cep = '30110000', RG = '0623079040081', uf = 'MG'");
    inst.banco()->Execute("insert into produtos (cdbarra, dspro, un, ncm, qtde, custo, ipi, Icms) values "
                          "('A1', 'Arruela', 'UN', '73181500', 1, 2, 0, 18)");
    {
        frmEFD_7475 w;
        w.Load();
        w.txtdti->setDate({2024, 3, 1});
        w.txtdtf->setDate({2024, 3, 31});
        w.txtNome->setText("ana souza");
        w.txtFoneNOme->setText("031333344445");
        s.expectMsg(Q("Erro! O CNPJ MG.7K2.P9Q/0001-99 tem letras, e o leiaute do Sintegra (Convênio ICMS 57/95) "
                      "só aceita CNPJ de 14 dígitos.\r\nO arquivo não foi gerado."));
        w.Command1->click();
        s.verify();
        EXPECT_EQ(w.List1->count(), 0);
        EXPECT_TRUE(QDir(inst.dados() + "Sintegra").entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    const struct {
        const char* empresa;
        const char* cliente;
        const char* nomeado;
        const char* arquivo;
    } casos[] = {
        {kEmpresaLetras, "98.765.432/0001-98", kEmpresaLetras, "MG7K2P9Q000199M132024.txt"},
        {"12.345.678/0001-95", kClienteLetras, kClienteLetras, "12345678000195M132024.txt"},
        {"12.345.678/0001-95", "m4q8zb7w000166", "m4q8zb7w000166", "12345678000195M132024.txt"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cliente);
        empresa(c.empresa);
        inst.banco()->Execute("delete from nf_dados");
        inst.modelo1({{"nfnr", "7"}, {"dte", "2024-03-05"}, {"cfop1", "5102"}, {"cpf", c.cliente}});
        frmarqdigitalmod1 w;
        w.Load();
        w.txtdti->setDate({2024, 3, 1});
        w.txtdtf->setDate({2024, 3, 31});
        s.expectMsg(Q("Erro! O arquivo ") + inst.nfp() + c.arquivo + Q(" não foi gerado.\r\nO CNPJ ") + c.nomeado +
                    Q(" tem letras, e o leiaute 1,00 da CAT-52 (NFP) só aceita CNPJ de 14 dígitos."));
        w.Command1->click();
        s.verify();
        EXPECT_EQ(inst.arquivosNfp(), QStringList());
    }
}

// A model-1 invoice cancelled in the month whose customer's CNPJ has letters: its record 20
// carries the document as it is, and whichever of the writer and the file's check sees the
// letters first, the month is not written, rather than go out with the customer cut away.
TEST_F(ArquivosCnpjLetras, Cat52RecusaCanceladaComCnpjComLetras)
{
    for (const char* cliente : {kClienteLetras, "m4q8zb7w000166"}) {
        SCOPED_TRACE(cliente);
        inst.banco()->Execute("delete from nf_dados");
        inst.banco()->Execute("delete from nf_cancelada");
        inst.modelo1({{"nfnr", "8"}, {"dte", "2024-03-05"}, {"cfop1", "5102"}, {"cpf", "98.765.432/0001-98"}});
        inst.cancela("1", "8", cliente, {2024, 3, 15});
        frmarqdigitalmod1 w;
        w.Load();
        w.txtdti->setDate({2024, 3, 1});
        w.txtdtf->setDate({2024, 3, 31});
        s.expectMsg(Q("Erro! O arquivo ") + inst.nfp() + Q("12345678000195M132024.txt não foi gerado."));
        w.Command1->click();
        s.verify();
        EXPECT_EQ(inst.arquivosNfp(), QStringList());
    }
}

}  // namespace
