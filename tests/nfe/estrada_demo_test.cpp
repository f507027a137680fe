// The demo's road, checked on every run: a demo prepared as --preparar-demo prepares it, the
// settings loaded as at start-up, and a first NF-e keyed as a new user would key it (nothing
// registered, nothing typed but the customer, the product, the CFOP and the quantity),
// emitted against both monitor stand-ins, until the authorised XML and the DANFE PDF are there.
#include "danfe_apoio.h"
#include "estrada_apoio.h"

#include "nfe/monitor_pastas.h"
#include "output/monitor_acbr.h"
#include "platform/process.h"
#include "platform/vb.h"
#include "registers/demonstracao.h"
#include "registers/frmbuscaproduto.h"
#include "shell/settings.h"
#include "standin_comandos.h"
#include "support/xsd_check.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace emissao {


TEST(EstradaDemo, DaDemoPreparadaAoXmlAutorizadoEAoPdfDoDanfe)
{
    QTemporaryDir pasta;
    Var = Variaveis{};
    const auto demo = demonstracao::Prepara(pasta.path());
    ASSERT_TRUE(demo.ok) << demo.erro.toStdString();
    // The start-up: the program folder, the data folder it names, the settings and the company.
    Var.PastaPrograma = demo.pastaPrograma;
    ASSERT_TRUE(settings::CarregaPastaDados());
    settings::CarregaConfiguracoes();
    settings::CarregaEmpresa();
    Var.ModoIntegracao = "N";
    Var.UsuarioLogado = "ADMIN";
    ASSERT_EQ(Var.Ambiente, "2");
    ASSERT_EQ(Var.FormaEmissao, "0");  // F1 opens the invoice window

    // The monitors' waits run at their own pace: a print waiting on the command-file monitor
    // must return before the test's own wait for it can end.
    clk::TestClock relogio{QDateTime(QDate(2026, 6, 1), QTime(9, 30, 0))};
    proc::Recorder programas;  // the PDF is opened with the desktop's viewer: recorded here
    // The two stand-ins run.sh starts beside the program.
    const auto pastas = standin::PastasUniNfe::DeCaminhoNfe(Var.PastaPrograma + "caminhonfe.txt");
    ASSERT_TRUE(pastas.has_value());
    standin::StandInUniNfe uninfe(*pastas);
    uninfe.Inicia();
    StandInComandos comandos(acbr::Pasta(), acbr::PastaPdf());
    comandos.start(5);
    // The system's own print and e-mail actions of the emission monitor.
    janelas::Reinicia();

    DialogScript dialogs;
    frmsaida w;
    w.Load();
    Var.LayoutNota = settings::LastLine(Var.PastaDados, "nf.ini").value_or(QString()).left(2);  // as its activation reads it

    // F11 NOVA NOTA FISCAL, the series offered, "Iniciar".
    w.Command21->click();
    ASSERT_GT(w.Combo1->count(), 0);
    w.Command11->click();
    ASSERT_EQ(w.txtnfnr->text(), "1");
    const QString chave = w.txtchave->text();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(6, 14), demonstracao::CnpjEmpresa);
    EXPECT_EQ(w.txtufemite->text(), "SP");
    EXPECT_EQ(w.txtform->text(), "1");

    // Recipient: the demo customer, code 1; then F3 SALVAR.
    w.txtCdCli->setText("1");
    EXPECT_EQ(w.txtNmCli->text(), "CLIENTE DEMONSTRACAO LTDA");
    w.Command2->click();

    // Products: F10 picks the screw; CFOP, quantity, SALVAR.
    w.SSTab1->setCurrentIndex(1);
    dialogs.onModal<frmbuscaproduto>([](frmbuscaproduto& p) {
        for (int i = 0; i < p.DBGrid1->rowCount(); ++i)
            if (p.DBGrid1->valor(i, "cdbarra").toString() == demonstracao::ProdutoParafuso)
                p.DBGrid1->setCurrentCell(i, 0);
        p.DBGrid1_DblClick();
        return 0;
    });
    w.Command16->click();
    ASSERT_EQ(w.txtCdPro->text(), demonstracao::ProdutoParafuso);
    w.txtcfop->setText("5102");
    w.txtQtde->setText("10");
    w.txtQtde_LostFocus();
    EXPECT_EQ(w.txtvrt->text(), vb::Format(QVariant(8.0), "Currency"));
    w.Command1->click();
    auto banco = db::OpenDatabase(Var.PastaDados + "dados.mdb");
    ASSERT_EQ(banco->Scalar("select count(*) from nf_corpo where nfnr = '1'").toInt(), 1);

    // Carrier and volumes: no freight; SALVAR DADOS.
    w.SSTab1->setCurrentIndex(3);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
    w.Command5->click();
    ASSERT_TRUE(w.Command6->isEnabled());

    // Closing: cash, the amount offered; SALVAR MEIO PAGTO.
    w.SSTab1->setCurrentIndex(5);
    w.txtfp->setCurrentIndex(w.txtfp->findText("001|0"));
    w.txtfp_Click();
    w.cboMeioPagto->setCurrentIndex(0);
    w.Command7->click();

    // SALVAR NOTA FISCAL: mode 1, the request written and followed to the authorisation, the
    // DANFE made as PDF by the command-file monitor; then no e-mail.
    QTemporaryDir guarda;
    const QString pedido =
        SalvaEEmite(w, dialogs, chave, guarda.path(), [](frmnfe&) { return Var.EmitirNfe == "N"; });

    EXPECT_EQ(banco->Scalar("select ok || processada || st from nf_dados where nfnr = '1'").toString(), "SS100");
    EXPECT_EQ(banco->Scalar("select ok from nf_controle where nfnr = '1'").toString(), "S");
    // The authorised archive, the DANFE beside it and its copy in the demo's PDF folder.
    const QString autorizado = nfe::ArquivoAutorizado("062026", chave);
    ASSERT_TRUE(fs::FileExists(autorizado));
    const QByteArray xml = lerArquivo(autorizado);
    EXPECT_TRUE(xml.contains("<cStat>100</cStat>"));
    EXPECT_TRUE(xml.contains("<vProd>8.00</vProd>"));
    EXPECT_TRUE(xml.contains("<vNF>8.00</vNF>"));
    const QString pdf = fs::Resolve(Var.PastaAutorizados + "062026/" + chave + "-nfe.pdf");
    EXPECT_TRUE(lerArquivo(pdf).startsWith("%PDF"));
    const QString copia = Var.PastaDados + demonstracao::PastaPdfNfe + "NF_1_CLIENTE DEMONSTRACAO LTDA.pdf";
    EXPECT_TRUE(lerArquivo(copia).startsWith("%PDF")) << copia.toStdString();
    ASSERT_EQ(comandos.linhas().size(), 1) << comandos.linhas().join("\n").toStdString();
    EXPECT_TRUE(comandos.linhas().first().startsWith("nfe.imprimirdanfepdf(")) << comandos.linhas().first().toStdString();
    ASSERT_EQ(programas.calls().size(), 1u);
    EXPECT_EQ(programas.calls().front().kind, proc::Recorder::Call::OpenDocument);
    EXPECT_EQ(fs::Resolve(programas.calls().front().program), pdf);

    // The request the monitor took validates against the authority's schema.
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    Var = Variaveis{};
}

}  // namespace emissao
