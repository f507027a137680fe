// The road of a manifest as a clerk walks it: keyed in the entry window, saved, transmitted
// against the monitor stand-in; then what is stored, and the request the monitor got, checked
// against the schemas and against the documents it carries.
#include "mdfe_transmissao_apoio.h"

#include "platform/xml.h"
#include "registers/frmcadempresa.h"
#include "registers/frmtabibge.h"
#include "support/tabela_ibge.h"
#include "support/qt_env.h"
#include "support/xsd_check.h"
#include "transport/frmCte_EMSS_Prop.h"
#include "transport/frmMDF_Pag.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/manifesto.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

void EscolheNaEstrada(QComboBox* lista, const QString& inicio)
{
    const int i = lista->findText(inicio, Qt::MatchStartsWith);
    ASSERT_GE(i, 0) << inicio.toStdString();
    lista->setCurrentIndex(i);
    emit lista->activated(i);
}

// "Novo MDF-e" of series 1 as the clerk begins it, the number confirmed; the route through
// Paraná and the shop's invoice 10 listed by its number, its weight typed (1000,5).
std::unique_ptr<frmMDF_EMSS> AbreComANota10(MdfeTransmissaoEstrada& e)
{
    Var.NovoManifesto = "S";
    e.dialogs.queueInput("1");
    auto w = std::make_unique<frmMDF_EMSS>();
    EXPECT_TRUE(qtenv::showActive(w.get()));
    w->txtCtenr->setFocus();
    qtenv::keyClick(w->txtCtenr, Qt::Key_Return);
    EscolheNaEstrada(w->txtUfPerc, "PR");
    w->Command2->click();
    w->txtSerCte->setText("1");
    qtenv::keyClicks(w->txtNRcte, "10");
    e.dialogs.queueInput("1000,5");
    w->Command6->click();
    return w;
}

// The tractor (ABC1D23 of SP, a closed body on a "Cav.Mec.") and the trailer (XYZ9E87 of the
// state given, an open body), as the vehicle tab takes them; the owners are the caller's.
void DigitaCavaloEReboque(frmMDF_EMSS& w, const QString& ufReboque)
{
    w.txtPlaca->setText("ABC1D23");
    w.txtUFPlaca->setText("SP");
    w.txtplacar->setText("XYZ9E87");
    w.txtufplacar->setText(ufReboque);
    qtenv::keyClicks(w.txtara, "8500");
    EscolheNaEstrada(w.txtpcarr, "02");
    EscolheNaEstrada(w.txtprod, "03");
    qtenv::keyClicks(w.txtarar, "7000");
    qtenv::keyClicks(w.txtcapkgr, "30000");
    EscolheNaEstrada(w.txtpcarrr, "01");
}

// "Informar Proprietário": a vehicle's owner keyed in the owner window as the clerk types him
// (his kind and the vehicle's picked by their text), saved, and the window closed.
void InformaDono(MdfeTransmissaoEstrada& e, frmMDF_EMSS& w, const mdfe::Proprietario& dono)
{
    e.dialogs.onModal<frmCte_EMSS_Prop>([&dono](frmCte_EMSS_Prop& p) {
        qtenv::keyClicks(p.txtcpf, dono.cpf);
        qtenv::keyClicks(p.txtrg, dono.rg);
        qtenv::keyClicks(p.txtNome, dono.nome);
        qtenv::keyClicks(p.txtUF, dono.uf);
        qtenv::keyClicks(p.txtrntrc, dono.rntrc);
        p.Combo4->setCurrentIndex(p.Combo4->findText(dono.tpdono));
        p.Combo1->setCurrentIndex(p.Combo1->findText(dono.tpveic));
        p.Command1->click();
        p.Command2->click();
        return 0;
    });
    w.Command7->click();
}

// The request the monitor got, as filed inside the authorised copy of the manifest, written
// out in pasta for the schema check; its path.
QString PedidoArquivado(const MdfeTransmissaoEstrada& e, const QString& chave, const QTemporaryDir& pasta)
{
    const QString copia = MdfeXmlInstall::Le(e.inst.pastas.autorizados + "052026/" + chave + "-procMDFe.xml");
    const qsizetype i = copia.indexOf("<MDFe ");
    const qsizetype j = copia.indexOf("</MDFe>");
    EXPECT_TRUE(i > 0 && j > i) << copia.toStdString();
    if (i <= 0 || j <= i)
        return {};
    const QString pedido = pasta.path() + "/" + chave + "-mdfe.xml";
    QFile f(pedido);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + copia.mid(i, j + 7 - i).toUtf8());
    return pedido;
}

// The driver Maria Souza; then, of the shop's own cargo, the insurance the issuer answers for (the
// box takes the company's CNPJ) and the predominant product (soy, with the NCM given) with the
// full load's places, as the clerk types them.
void DigitaMotorista(frmMDF_EMSS& w)
{
    qtenv::keyClicks(w.txtcpfMot, "529.982.247-25");
    w.txtNmMot->setText("Maria Souza");
    w.Command5->click();
}
void DigitaSeguroEProduto(frmMDF_EMSS& w, const QString& ncm)
{
    EscolheNaEstrada(w.cboTpEmit, "2");
    EscolheNaEstrada(w.cboRespSeg, "1");
    qtenv::keyClicks(w.txtCnpjSeg, "24681357000140");
    w.txtnmseg->setText("SEGURADORA");
    qtenv::keyClicks(w.txtNoAp, "ap-1");
    qtenv::keyClicks(w.txtnoav, "av-2");
    EscolheNaEstrada(w.cboTpCarga, "05");
    qtenv::keyClicks(w.txtDsPro, "soja em graos");
    qtenv::keyClicks(w.txtncm, ncm);
    qtenv::keyClicks(w.txtCEPCarreg, "01001000");
    qtenv::keyClicks(w.txtCEPDesc, "80010000");
}

// The request of the authorised manifest, as PedidoArquivado writes it out, checked against the
// schemas and read into d.
void LePedidoArquivado(const MdfeTransmissaoEstrada& e, const QString& chave, const QTemporaryDir& pasta, xml::Document& d)
{
    const QString pedido = PedidoArquivado(e, chave, pasta);
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    ASSERT_TRUE(d.LoadFile(pedido));
}

// "Transmitir": the transmission window follows the request until the copy is filed; true
// when the authority's answer was 100.
bool TransmiteNaEstrada(MdfeTransmissaoEstrada& e, frmMDF_EMSS& w)
{
    bool autorizada = false;
    e.dialogs.onModal<frmMDF_XML>([&](frmMDF_XML& x) {
        autorizada = MdfeTransmissaoEstrada::EsperaAte([&] { return x.Command2->isEnabled(); }) &&
                     MdfeTransmissaoEstrada::Linhas(x.List1).contains("100");
        x.Command1->click();
        return 0;
    });
    w.Command4->click();
    return autorizada;
}

}  // namespace

TEST(MdfeEstrada, DigitadoTransmitidoEAutorizado)
{
    MdfeTransmissaoEstrada e;
    const QString nf10 = MdfeInstall::ChaveDaEmpresa("10");
    const QString nf11 = MdfeInstall::ChaveDaEmpresa("11");
    // One unloading state: both invoices go to Paraná.
    e.inst.nota("10", nf10, "13700", "LONDRINA", "41", "PR", "1000.500", 1500.25);
    e.inst.nota("11", nf11, "06902", "CURITIBA", "41", "PR", "250.000", 800);
    e.relogio.Set(QDateTime(QDate(2026, 5, 12), QTime(10, 20, 30)));

    auto w = AbreComANota10(e);
    ASSERT_TRUE(w->isVisible());
    w->txtNRcte->clear();
    qtenv::keyClicks(w->txtNRcte, "11");
    e.dialogs.queueInput("250");
    w->Command6->click();
    // An NF-e keyed by its access key, with no invoice of the shop behind it, unloaded in
    // Curitiba as well (the shop's own cargo: a manifest of NF-e only).
    const QString nf77 = MdfeInstall::Chave("1", "77");
    w->txtSerCte->clear();
    w->txtNRcte->clear();
    w->txtchavecte->setText(nf77);
    e.dialogs.queueInput("10");    // weight
    e.dialogs.queueInput("99,9");  // value
    EscolheNoSeletorIbge(e.dialogs, "Curitiba");
    w->Command6->click();

    qtenv::keyClicks(w->txtcpfMot, "123.456.789-09");
    w->txtNmMot->setText(QString::fromUtf8("José Conceição"));
    w->Command5->click();
    qtenv::keyClicks(w->txtcpfMot, "52998224725");
    w->txtNmMot->setText("Maria Souza");
    w->Command5->click();

    DigitaCavaloEReboque(*w, "PR");
    InformaDono(e, *w, {"52998224725", "", "87654321", "joao transportes", "pr", "1 - TAC Indep.", "Reboque"});

    qtenv::keyClicks(w->txtrntrc, "12345678");
    qtenv::keyClicks(w->txtCnpjCont, "24681357000140");
    // The shop carries its own invoiced goods (a carrier's manifest lists CT-e only).
    EscolheNaEstrada(w->cboTpEmit, "2");
    EscolheNaEstrada(w->CboTpTransp, "3");
    EscolheNaEstrada(w->cboRespSeg, "1");
    qtenv::keyClicks(w->txtCnpjSeg, "24681357000140");
    w->txtnmseg->setText(QString::fromUtf8("Seguradora Ação"));
    qtenv::keyClicks(w->txtNoAp, "ap-1");
    qtenv::keyClicks(w->txtnoav, "av-2");
    qtenv::keyClicks(w->txtCnpjFVP, "24681357000140");
    qtenv::keyClicks(w->txtCnpjPVP, "11222333000181");
    qtenv::keyClicks(w->txtnCompraVP, "555");
    w->txtValorVP->setText("12,50");
    EscolheNaEstrada(w->cboTpVP, "01");
    EscolheNaEstrada(w->cboCBVeic, "07");
    EscolheNaEstrada(w->cboTpCarga, "05");
    qtenv::keyClicks(w->txtCbar, "7891234567895");
    qtenv::keyClicks(w->txtDsPro, "soja em graos");
    qtenv::keyClicks(w->txtncm, "12019000");
    qtenv::keyClicks(w->txtCEPCarreg, "01001000");
    qtenv::keyClicks(w->txtCEPDesc, "80010000");
    w->txtObs->setPlainText("CARGA COM LONA & AMARRAS");
    // The trailer's owner is a self-employed driver with an RNTRC: the payment and the CIOT.
    e.dialogs.onModal<frmMDF_Pag>([&e](frmMDF_Pag& p) {
        qtenv::keyClicks(p.txtNomePag, "Embarcadora Soja Ltda");
        qtenv::keyClicks(p.txtDocPag, "11.222.333/0001-81");
        p.cboTpComp->setCurrentIndex(3);  // 04 - Frete
        // No amount of the layout holds it: refused at its box, not rounded to wrapped cents.
        qtenv::keyClicks(p.txtVComp, "1e19");
        e.dialogs.expectMsg("Valor do componente incorreto!");
        p.cmdComp->click();
        EXPECT_EQ(p.grdComp->rowCount(), 0);
        p.txtVComp->clear();
        qtenv::keyClicks(p.txtVComp, "1.299,99");
        p.cmdComp->click();
        p.cboTpComp->setCurrentIndex(0);  // 01 - Vale Pedágio
        qtenv::keyClicks(p.txtVComp, "200,01");
        p.cmdComp->click();
        EXPECT_EQ(p.grdComp->rowCount(), 2);
        EXPECT_EQ(p.txtContrato->text(), "1500,00");
        p.cboIndPag->setCurrentIndex(1);  // in instalments
        p.txtVenc->setDate(QDate(2026, 6, 12));
        qtenv::keyClicks(p.txtVParc, "0,01");
        p.cmdParc->click();
        p.txtVenc->setDate(QDate(2026, 7, 12));
        qtenv::keyClicks(p.txtVParc, "1499,99");
        p.cmdParc->click();
        qtenv::keyClicks(p.txtPix, "frete@embarcadora.com.br");
        qtenv::keyClicks(p.txtDocCiot, "529.982.247-25");
        // 16 whole digits where the layout holds 13.
        p.txtContrato->clear();
        qtenv::keyClicks(p.txtContrato, "9999999999999999");
        e.dialogs.expectMsg("Valor do contrato incorreto!");
        p.Command1->click();
        EXPECT_FALSE(p.isUnloaded());
        p.txtContrato->clear();
        qtenv::keyClicks(p.txtContrato, "1500.00");  // the keypad's point
        p.Command1->click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w->cmdPagamento->click();
    w->Command1->click();
    ASSERT_TRUE(w->Command4->isEnabled());
    const QString chave = w->txtchave->text();

    EXPECT_TRUE(TransmiteNaEstrada(e, *w));
    EXPECT_TRUE(w->isUnloaded());
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
    EXPECT_EQ(e.ok("MdfCtrl", "ctenr"), "S");
    EXPECT_EQ(e.iniciados().size(), 1);

    QTemporaryDir pasta;
    const QString pedido = PedidoArquivado(e, chave, pasta);
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_TRUE(xsdcheck::Valida({pedido}));

    xml::Document d;
    ASSERT_TRUE(d.LoadFile(pedido));
    auto banco = e.inst.banco();
    const auto soma = mdfe::TotalDocumentos(*banco, "1", "1");
    EXPECT_DOUBLE_EQ(soma.valor, 2400.15);
    EXPECT_EQ(d.SelectSingleNode("//tot/vCarga").text(), "2400.15");
    EXPECT_EQ(d.SelectSingleNode("//tot/qCarga").text(), QString::number(soma.peso, 'f', 4));
    EXPECT_EQ(d.SelectSingleNode("//tot/qNFe").text(), "3");
    EXPECT_TRUE(d.SelectSingleNode("//tot/qCTe").isNull());
    EXPECT_EQ(d.SelectNodes("//infMunDescarga").size(), 2u);
    EXPECT_EQ(d.SelectNodes("//infMunDescarga[cMunDescarga='4106902']/infNFe[chNFe='" + nf77 + "']").size(), 1u);
    EXPECT_EQ(d.SelectNodes("//condutor").size(), 2u);
    EXPECT_EQ(d.SelectSingleNode("//veicReboque/prop/CPF").text(), "52998224725");
    EXPECT_EQ(d.SelectSingleNode("//infANTT/infCIOT/CPF").text(), "52998224725");
    EXPECT_EQ(d.SelectSingleNode("//infPag/CNPJ").text(), "11222333000181");
    EXPECT_EQ(d.SelectSingleNode("//infPag/vContrato").text(), "1500.00");
    EXPECT_EQ(d.SelectNodes("//infPag/infPrazo").size(), 2u);
    EXPECT_EQ(d.SelectSingleNode("//infPag/infBanc/PIX").text(), "frete@embarcadora.com.br");
    EXPECT_EQ(d.SelectSingleNode("//infCpl").text(), "CARGA COM LONA & AMARRAS");
    EXPECT_EQ(d.SelectSingleNode("//ide/nMDF").text(), "1");
    EXPECT_EQ(d.SelectSingleNode("//ide/dhEmi").text().left(11), "2026-05-12T");
}

// A company whose CNPJ has letters, typed in the company register, manifests its own cargo in a
// trailer of a company of Amapá, whose owner is keyed in the owner window with its registration
// as the card shows it, without its leading zero. The key, the issuer and the insurance the
// issuer answers for carry the letters, the owner AP's 9 digits; the request passes the schema
// and the monitor's answer is an authorisation.
TEST(MdfeEstrada, EmpresaDeCnpjComLetrasEReboqueDoAmapa)
{
    MdfeTransmissaoEstrada e;
    {
        frmcadempresa c;
        c.Load();
        c.txtcpf->setText("12ABC34501DE35");
        e.dialogs.expectMsg("Buscar dados cadastrais na receita?", dlg::vbNo);
        c.txtcpf_LostFocus();
        c.Command1->click();
        e.dialogs.verify();
    }
    ASSERT_EQ(e.inst.banco()->Scalar("select cpf from empresa").toString(), "12ABC34501DE35");
    const QString nf10 = MdfeInstall::ChaveDaEmpresa("10", "12ABC34501DE35");
    e.inst.nota("10", nf10, "06902", "CURITIBA", "41", "PR", "1000.500", 1500.25);

    auto w = AbreComANota10(e);
    ASSERT_TRUE(w->isVisible());
    DigitaMotorista(*w);
    DigitaCavaloEReboque(*w, "AP");
    InformaDono(e, *w, {"24.681.357/0001-40", "3.012.345-9", "87654321", "REBOQUES AMAPA LTDA", "AP", "2 - Outros",
                                 "Reboque"});
    qtenv::keyClicks(w->txtrntrc, "12345678");
    DigitaSeguroEProduto(*w, {});
    EXPECT_EQ(w->txtCnpjResp->text(), "12ABC34501DE35");
    w->Command1->click();
    ASSERT_TRUE(w->Command4->isEnabled());
    const QString chave = w->txtchave->text();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(6, 14), "12ABC34501DE35");
    EXPECT_TRUE(TransmiteNaEstrada(e, *w));
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");

    QTemporaryDir pasta;
    xml::Document d;
    LePedidoArquivado(e, chave, pasta, d);
    EXPECT_EQ(d.SelectSingleNode("//infMDFe").attribute("Id"), "MDFe" + chave);
    EXPECT_EQ(d.SelectSingleNode("//emit/CNPJ").text(), "12ABC34501DE35");
    EXPECT_EQ(d.SelectSingleNode("//seg/infResp/CNPJ").text(), "12ABC34501DE35");
    EXPECT_EQ(d.SelectSingleNode("//veicReboque/prop/CNPJ").text(), "24681357000140");
    EXPECT_EQ(d.SelectSingleNode("//veicReboque/prop/IE").text(), "030123459");
    EXPECT_EQ(d.SelectSingleNode("//veicReboque/prop/UF").text(), "AP");
}

// A shop's own invoice, the whole load, carried on a truck of another company (the kind of
// carrier TAC): the authority asks the predominant product's NCM and the payment of the freight.
// Without the payment the request is refused before the monitor's folder, naming the window
// where it is keyed; keyed there as for a carrier, the manifest is authorised carrying it.
TEST(MdfeEstrada, CargaPropriaDeUmaNotaEmVeiculoDeTerceiroLevaOPagamento)
{
    MdfeTransmissaoEstrada e;
    e.inst.nota("10", MdfeInstall::ChaveDaEmpresa("10"), "06902", "CURITIBA", "41", "PR", "1000.500", 1500.25);
    auto w = AbreComANota10(e);
    ASSERT_TRUE(w->isVisible());
    DigitaMotorista(*w);
    DigitaCavaloEReboque(*w, "PR");
    InformaDono(e, *w, {"24.681.357/0001-40", "", "87654321", "TRANSPORTES TERCEIRO LTDA", "SP", "2 - Outros", "Tração"});
    EscolheNaEstrada(w->CboTpTransp, "2");
    // The predominant product is offered to the shop's own cargo too.
    DigitaSeguroEProduto(*w, "1201.90.00");
    EXPECT_TRUE(w->Frame2->isEnabled());
    w->Command1->click();
    ASSERT_TRUE(w->Command4->isEnabled());
    const QString chave = w->txtchave->text();

    e.dialogs.expectMsg(QString::fromUtf8("Erro! MDF-e de carga lotação (um só documento) de carga própria em veículo de "
                                          "terceiro (\"Tp.Transp.\" 2) sem as informações do pagamento do frete"));
    e.dialogs.expectMsg(QString::fromUtf8("MDF-e não autorizado!"));
    QStringList linhas;
    e.dialogs.onModal<frmMDF_XML>([&linhas](frmMDF_XML& x) {
        linhas = MdfeTransmissaoEstrada::Linhas(x.List1);
        x.Command1->click();
        return 0;
    });
    w->Command4->click();
    EXPECT_TRUE(linhas.filter("Regra 302").size() == 1) << linhas.join('\n').toStdString();
    EXPECT_TRUE(e.iniciados().isEmpty());
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");

    e.dialogs.onModal<frmMDF_Pag>([](frmMDF_Pag& p) {
        qtenv::keyClicks(p.txtNomePag, "Embarcadora Soja Ltda");
        qtenv::keyClicks(p.txtDocPag, "11.222.333/0001-81");
        p.cboTpComp->setCurrentIndex(3);  // 04 - Frete
        qtenv::keyClicks(p.txtVComp, "1.500,00");
        p.cmdComp->click();
        qtenv::keyClicks(p.txtPix, "frete@embarcadora.com.br");
        p.Command1->click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w->cmdPagamento->click();
    EXPECT_TRUE(TransmiteNaEstrada(e, *w));
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");

    QTemporaryDir pasta;
    xml::Document d;
    LePedidoArquivado(e, chave, pasta, d);
    EXPECT_EQ(d.SelectSingleNode("//ide/tpTransp").text(), "2");
    EXPECT_EQ(d.SelectSingleNode("//prodPred/NCM").text(), "12019000");
    EXPECT_EQ(d.SelectSingleNode("//infPag/CNPJ").text(), "11222333000181");
    EXPECT_EQ(d.SelectSingleNode("//infPag/Comp/tpComp").text(), "04");
    EXPECT_EQ(d.SelectSingleNode("//infPag/vContrato").text(), "1500.00");
    EXPECT_EQ(d.SelectSingleNode("//infPag/infBanc/PIX").text(), "frete@embarcadora.com.br");
}
