// One NF-e from the clerk's keys to the authorised copy: the invoice keyed in the invoice
// window, the final save handing it to the XML writer, the request validated against the
// authority's schema, the signing monitor's stand-in answering 100, the emission monitor
// recording the invoice as authorised and printing it.
#include "estrada_apoio.h"
#include "invoice/itens_fixture.h"

#include "nfe/monitor_pastas.h"
#include "support/xsd_check.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace emissao {

TEST(EstradaNota, DaDigitacaoAoXmlAutorizado)
{
    ItensInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 6, 1), QTime(9, 30, 0))};
    relogio.SetFastTimers(true);
    inst.banco()->Execute("update empresa set nmemp = ?, nmfant = ?, cdUF = ?, cpf = ?, CDcid = ?, CDpais = ?, uf = ?, "
                          "cidade = ?, rua = ?, nr = ?, bairro = ?, cep = ?, RG = ?, Crt = ?",
                          {"NORDELIX COMERCIO LTDA", "NORDELIX", "35", "12345678000195", "50308", "1058", "SP",
                           "SAO PAULO", "RUA UM", "10", "CENTRO", "01001000", "111222330446", "3"});
    inst.linha("clientes", {{"cdcli", 7}, {"tipo", "C"}, {"nmcli", "MERCADO BOA VISTA LTDA"},
                            {"cpf", "11.222.333/0001-81"}, {"RG", "ISENTO"}, {"rua", "RUA DAS FLORES"},
                            {"nr", "100"}, {"bairro", "CENTRO"}, {"cep", "01001-000"}, {"cidade", "SAO PAULO"},
                            {"uf", "SP"}, {"fone", "1133334444"}, {"email", "compras@boavista.com.br"},
                            {"CDcid", "50308"}, {"cdUF", "35"}, {"CDpais", "1058"}});
    const auto pastas = standin::PastasUniNfe::DeCaminhoNfe(inst.programa() + "caminhonfe.txt");
    ASSERT_TRUE(pastas.has_value());
    Var.PastaEnvio = pastas->envio;
    Var.PastaRetorno = pastas->retorno;
    Var.PastaAutorizados = pastas->autorizados;
    Var.PastaValidar = pastas->validar;
    Var.PastaEnviados = pastas->enviados;
    Var.Ambiente = "2";
    Var.UsuarioLogado = "MARIA";
    Var.FormaEmissao = "0";
    Var.ModoIntegracao = "N";
    standin::StandInUniNfe monitor(*pastas);
    monitor.Inicia();
    int impressoes = 0;
    janelas::Existe(QStringLiteral("frmnfe"));
    nfe::Ganchos() = {};
    nfe::Ganchos().imprimir = [&](frmnfe&) {
        ++impressoes;
        Var.EmitirNfe = QStringLiteral("N");
    };

    DialogScript dialogs;
    frmsaida w;
    w.Load();
    Var.LayoutNota = "00";
    IniciaNotaNova(w);
    ASSERT_EQ(w.txtnfnr->text(), "1");
    const QString chave = w.txtchave->text();
    ASSERT_EQ(chave.size(), 44);

    w.txtufemite->setText("SP");
    w.txtform->setText("3");
    w.txtCdCli->setText("7");
    w.txtNatOp->setText("VENDA");
    w.Command2->click();
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w);
    w.Command1->click();
    ASSERT_EQ(inst.itens(), 1);
    w.SSTab1->setCurrentIndex(3);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
    w.txtpb->setText("3,000");
    w.txtpl->setText("2,500");
    w.Command5->click();
    w.SSTab1->setCurrentIndex(5);
    w.cboMeioPagto->setCurrentIndex(0);
    w.Command7->click();

    // The final save: the mode is asked, the writer writes the request and hands it to the
    // emission monitor, which follows the stand-in's answers to the authorisation.
    // The request as the writer left it for the monitor, kept for the schema check.
    QTemporaryDir guarda;
    const QString pedido = SalvaEEmite(w, dialogs, chave, guarda.path(), [&](frmnfe&) { return impressoes > 0; });

    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("select ok || processada || st from nf_dados where nfnr = '1'").toString(), "SS100");
    EXPECT_EQ(d->Scalar("select ok from nf_controle where nfnr = '1'").toString(), "S");
    EXPECT_EQ(impressoes, 1);
    EXPECT_TRUE(fs::FileExists(nfe::ArquivoAutorizado("062026", chave)));

    // The request the monitor took validates against the authority's schema.
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
}

}  // namespace emissao
