// Numbers as the law forms them today, from the register window to the authorised copy: a
// customer whose CNPJ has letters, a rural producer of São Paulo and customers of other states
// whose registrations were typed without their leading zeros, keyed in the customer register,
// invoiced through the invoice window; a company whose CNPJ has letters issuing its own
// invoice, its key carrying them.
#include "estrada_janela.h"

#include "platform/xml.h"
#include "registers/frmcadempresa.h"
#include "support/cliente_digitado.h"
#include "support/xsd_check.h"

#include <QTemporaryDir>

namespace emissao {

namespace {

// The invoice keyed for the customer and sent through the window, authorised, its request valid
// against the schema and read into doc. Returns the invoice's key.
QString EmiteEConfere(EstradaJanela& base, DialogScript& dialogs, const QString& cliente, xml::Document& doc,
                      const QString& cfop = QStringLiteral("5102"))
{
    frmsaida w;
    const QString chave = base.digita(w, cliente, cfop);
    EXPECT_TRUE(saida::ChaveAcessoValida(chave)) << chave.toStdString();
    QTemporaryDir guarda;
    const QString pedido = SalvaEEmite(w, dialogs, chave, guarda.path(), [&](frmnfe&) { return base.impressoes > 0; });
    EXPECT_EQ(base.nota("ok || processada || st"), "SS100");
    [&] {
        ASSERT_FALSE(pedido.isEmpty());
        EXPECT_TRUE(xsdcheck::Valida({pedido}));
        ASSERT_TRUE(doc.LoadFile(pedido));
    }();
    return chave;
}

}  // namespace

TEST(EstradaNumeros, ClienteComCnpjDeLetrasDoCadastroAoXmlAutorizado)
{
    // Typed masked or in small letters, the box shows it masked in capitals and the register
    // keeps it bare: nothing is emptied, and the request carries the 14 characters.
    const struct {
        const char* digitado;
        const char* naTela;
        const char* guardado;
    } casos[] = {
        {"12.abc.345/01de-35", "12.ABC.345/01DE-35", "12ABC34501DE35"},
        {"M4.Q8Z.B7W/0001-66", "M4.Q8Z.B7W/0001-66", "M4Q8ZB7W000166"},
        {"24.681.357/0001-40", "24.681.357/0001-40", "24681357000140"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        EstradaJanela base(0);
        DialogScript dialogs;
        QString naTela;
        const qlonglong cdcli =
            CadastraClienteNaJanela(base.inst, dialogs, {"MERCADO LETRAS LTDA", c.digitado, "110.042.490.114"}, &naTela);
        EXPECT_EQ(naTela, c.naTela);
        ASSERT_GT(cdcli, 0);
        EXPECT_EQ(base.inst.banco()->Scalar("select cpf from clientes where cdcli = ?", {cdcli}).toString(),
                  c.guardado);

        xml::Document doc;
        EmiteEConfere(base, dialogs, QString::number(cdcli), doc);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(doc.SelectSingleNode("//dest/CNPJ").text(), c.guardado);
        EXPECT_TRUE(doc.SelectSingleNode("//dest/CPF").isNull());
    }
}

TEST(EstradaNumeros, ProdutorRuralDeSaoPauloDoCadastroAoXmlAutorizado)
{
    EstradaJanela base(0);
    DialogScript dialogs;
    // SINTEGRA's example of SP's rural producer, a person.
    const qlonglong cdcli =
        CadastraClienteNaJanela(base.inst, dialogs, {"JOAO PRODUTOR RURAL", "529.982.247-25", "P-01100424.3/002"});
    ASSERT_GT(cdcli, 0);

    xml::Document doc;
    EmiteEConfere(base, dialogs, QString::number(cdcli), doc);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(doc.SelectSingleNode("//dest/CPF").text(), "52998224725");
    EXPECT_EQ(doc.SelectSingleNode("//dest/IE").text(), "011004243002");
    EXPECT_EQ(doc.SelectSingleNode("//dest/indIEDest").text(), "1");
}

// Customers of the states whose registrations begin with zeros, each typed as the clerk reads it
// off the card, without them, in the customer register; invoiced from São Paulo (6102, the
// rate between the states taken at the item): the request carries the registration at its
// state's length and is authorised. AP's is the states' own example.
TEST(EstradaNumeros, InscricaoDigitadaSemZerosVaiNoTamanhoDoEstado)
{
    const struct {
        ClienteDigitado cliente;
        const char* escrita;
    } casos[] = {
        {{"COMERCIAL AMAPA LTDA", "24.681.357/0001-40", "3.012.345-9", "AP", "16", "00303", "MACAPA", "68900073"},
         "030123459"},
        {{"COMERCIAL ACRE LTDA", "24.681.357/0001-40", "1.004.823/001-12", "AC", "12", "00401", "RIO BRANCO", "69900062"},
         "0100482300112"},
        {{"COMERCIAL CEARA LTDA", "24.681.357/0001-40", "6000001-5", "CE", "23", "04400", "FORTALEZA", "60060440"},
         "060000015"},
        {{"COMERCIAL BRASILIA LTDA", "24.681.357/0001-40", "7300001001-09", "DF", "53", "00108", "BRASILIA", "70040010"},
         "0730000100109"},
        {{"COMERCIAL RONDONIA LTDA", "24.681.357/0001-40", "62521-3", "RO", "11", "00205", "PORTO VELHO", "76801000"},
         "00000000625213"},
        {{"COMERCIAL BAHIA LTDA", "24.681.357/0001-40", "12345663", "BA", "29", "27408", "SALVADOR", "40020000"},
         "012345663"},
        {{"COMERCIAL RECIFE LTDA", "24.681.357/0001-40", "321418-40", "PE", "26", "11606", "RECIFE", "50030230"},
         "032141840"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cliente.uf.toStdString() + " " + c.cliente.inscricao.toStdString());
        EstradaJanela base(0);
        DialogScript dialogs;
        const qlonglong cdcli = CadastraClienteNaJanela(base.inst, dialogs, c.cliente);
        ASSERT_GT(cdcli, 0);
        // The register keeps the registration as typed: the form is the writer's to give.
        EXPECT_EQ(base.inst.banco()->Scalar("select RG from clientes where cdcli = ?", {cdcli}).toString(),
                  c.cliente.inscricao);

        // Taxed at the rate from SP to the recipient's state, without a question.
        xml::Document doc;
        EmiteEConfere(base, dialogs, QString::number(cdcli), doc, "6102");
        if (HasFatalFailure())
            return;
        EXPECT_EQ(doc.SelectSingleNode("//dest/IE").text(), c.escrita);
        EXPECT_EQ(doc.SelectSingleNode("//dest/indIEDest").text(), "1");
        EXPECT_EQ(doc.SelectSingleNode("//dest/enderDest/UF").text(), c.cliente.uf);
        EXPECT_EQ(doc.SelectSingleNode("//ide/idDest").text(), "2");
        EXPECT_EQ(doc.SelectSingleNode("//det/imposto/ICMS//pICMS").text(), "7.00");
    }
}

TEST(EstradaNumeros, EmpresaComCnpjDeLetrasEmiteComAChaveComLetras)
{
    EstradaJanela base(0);
    DialogScript dialogs;
    {
        // The company register: the CNPJ typed bare with its letters, the lookup declined.
        frmcadempresa e;
        e.Load();
        e.txtcpf->setText("12ABC34501DE35");
        dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbNo);
        e.txtcpf_LostFocus();
        e.Command1->click();
        dialogs.verify();
    }
    ASSERT_EQ(base.inst.banco()->Scalar("select cpf from empresa").toString(), "12ABC34501DE35");

    xml::Document doc;
    const QString chave = EmiteEConfere(base, dialogs, "7", doc);
    EXPECT_EQ(chave.mid(6, 14), "12ABC34501DE35");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(doc.SelectSingleNode("//emit/CNPJ").text(), "12ABC34501DE35");
    EXPECT_EQ(doc.SelectSingleNode("//infNFe").attribute("Id"), "NFe" + chave);
}

}  // namespace emissao
