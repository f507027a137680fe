// The invoice request goes through the same table of element forms as the transport
// documents: registers typed with masks are written as their digits, an optional value that is
// none is left out, a required one refuses the request naming the field.
#include "geraxml_fixture.h"

#include "support/formas_xml.h"

namespace geraxml_teste {

namespace {

struct Formas : NotaXml {};

TEST_F(Formas, CadastrosDigitadosComMascaras)
{
    sql("update empresa set cep = '01310-100', fone = '(11) 3333-4444', RG = '123.456.785.016', cpf = '12.345.678/0001-95'");
    cabecalho({{"fone", "RAMAL 22"}, {"cep", "01001000"}});
    item({{"ncm", "8471.30.12"}});
    geraOk("mascaras");
    EXPECT_EQ(v("//emit/CNPJ"), "12345678000195");
    EXPECT_EQ(v("//emit/IE"), "123456785016");
    EXPECT_EQ(v("//emit/enderEmit/CEP"), "01310100");
    EXPECT_EQ(v("//emit/enderEmit/fone"), "1133334444");
    EXPECT_FALSE(tem("//dest/enderDest/fone"));
    EXPECT_EQ(v("//det/prod/NCM"), "84713012");
    formasxml::ConfereFormas(nfe::Leiaute::NFe, xml.toUtf8());
    confereGuardados();
}

TEST_F(Formas, NcmQueNaoSeCorrigeRecusaANota)
{
    cabecalho();
    item({{"ncm", "8471.30"}});
    dialogos.expectMsg(Q("Erro! NF-e: campo NCM do produto inválido (\"8471.30\"): o leiaute pede 2 ou 8 dígitos."));
    const auto r = gera();
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.erro.contains("NCM")) << r.erro.toStdString();
}

}  // namespace

}  // namespace geraxml_teste
