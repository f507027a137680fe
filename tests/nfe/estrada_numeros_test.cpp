// Numbers as the law forms them today, from the register window to the authorised copy: a
// customer whose CNPJ has letters and a rural producer of São Paulo, keyed in the customer
// register, invoiced through the invoice window; a company whose CNPJ has letters issuing its
// own invoice, its key carrying them.
#include "estrada_janela.h"

#include "platform/xml.h"
#include "registers/frmcadcliente.h"
#include "registers/frmcadempresa.h"
#include "support/xsd_check.h"

#include <QTemporaryDir>

namespace emissao {

namespace {

// A customer keyed in the customer register as the clerk keys one; its code.
qlonglong CadastraClienteNumeros(ItensInstall& inst, DialogScript& dialogs, const QString& nome, const QString& documento,
                          const QString& inscricao, QString* documentoNaTela = nullptr)
{
    frmcadcliente w;
    w.Load();
    w.txtNmCli->setText(nome);
    w.txtnmfant->setText(nome);
    w.txtcpf->setText(documento);
    w.txtcpf_LostFocus();
    if (documentoNaTela)
        *documentoNaTela = w.txtcpf->text();
    w.txtrg->setText(inscricao);
    w.txtRua->setText("RUA DAS PALMEIRAS");
    w.txtNr->setText("20");
    w.txtBairro->setText("CENTRO");
    w.txtCEP->setText("01310100");
    w.txtCidade->setText("SAO PAULO");
    w.txtUF->setText("SP");
    w.txtcdcid->setText("50308");
    w.txtcduf->setText("35");
    w.txtcdpais->setText("1058");
    w.Command1_Click();
    dialogs.verify();
    return inst.banco()->Scalar("select cdcli from clientes where nmcli = ?", {nome}).toLongLong();
}

// The invoice keyed and sent through the window; the request the monitor took.
QString EmiteNotaNumeros(EstradaJanela& base, DialogScript& dialogs, const QString& cliente, QTemporaryDir& guarda,
                  QString* chave)
{
    frmsaida w;
    *chave = base.digita(w, cliente);
    EXPECT_TRUE(saida::ChaveAcessoValida(*chave)) << chave->toStdString();
    return SalvaEEmite(w, dialogs, *chave, guarda.path(), [&](frmnfe&) { return base.impressoes > 0; });
}

// The invoice was authorised and its request, valid against the schema, read into doc.
void ConfereAutorizada(EstradaJanela& base, const QString& pedido, xml::Document& doc)
{
    EXPECT_EQ(base.nota("ok || processada || st"), "SS100");
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    ASSERT_TRUE(doc.LoadFile(pedido));
}

}  // namespace

TEST(EstradaNumeros, ClienteComCnpjDeLetrasDoCadastroAoXmlAutorizado)
{
    EstradaJanela base(0);
    DialogScript dialogs;
    // Typed in small letters, the register keeps it masked in capitals: nothing is emptied.
    QString naTela;
    const qlonglong cdcli = CadastraClienteNumeros(base.inst, dialogs, "MERCADO LETRAS LTDA", "12.abc.345/01de-35", "ISENTO",
                                            &naTela);
    EXPECT_EQ(naTela, "12.ABC.345/01DE-35");
    ASSERT_GT(cdcli, 0);
    EXPECT_EQ(base.inst.banco()->Scalar("select cpf from clientes where cdcli = ?", {cdcli}).toString(),
              "12.ABC.345/01DE-35");

    QTemporaryDir guarda;
    QString chave;
    const QString pedido = EmiteNotaNumeros(base, dialogs, QString::number(cdcli), guarda, &chave);
    xml::Document doc;
    ConfereAutorizada(base, pedido, doc);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(doc.SelectSingleNode("//dest/CNPJ").text(), "12ABC34501DE35");
    EXPECT_TRUE(doc.SelectSingleNode("//dest/CPF").isNull());
}

TEST(EstradaNumeros, ProdutorRuralDeSaoPauloDoCadastroAoXmlAutorizado)
{
    EstradaJanela base(0);
    DialogScript dialogs;
    // SINTEGRA's example of SP's rural producer, a person.
    const qlonglong cdcli =
        CadastraClienteNumeros(base.inst, dialogs, "JOAO PRODUTOR RURAL", "529.982.247-25", "P-01100424.3/002");
    ASSERT_GT(cdcli, 0);

    QTemporaryDir guarda;
    QString chave;
    const QString pedido = EmiteNotaNumeros(base, dialogs, QString::number(cdcli), guarda, &chave);
    xml::Document doc;
    ConfereAutorizada(base, pedido, doc);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(doc.SelectSingleNode("//dest/CPF").text(), "52998224725");
    EXPECT_EQ(doc.SelectSingleNode("//dest/IE").text(), "011004243002");
    EXPECT_EQ(doc.SelectSingleNode("//dest/indIEDest").text(), "1");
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

    QTemporaryDir guarda;
    QString chave;
    const QString pedido = EmiteNotaNumeros(base, dialogs, "7", guarda, &chave);
    EXPECT_EQ(chave.mid(6, 14), "12ABC34501DE35");
    xml::Document doc;
    ConfereAutorizada(base, pedido, doc);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(doc.SelectSingleNode("//emit/CNPJ").text(), "12ABC34501DE35");
    EXPECT_EQ(doc.SelectSingleNode("//infNFe").attribute("Id"), "NFe" + chave);
}

}  // namespace emissao
