// A company row kept by an older register with its CNPJ masked ("12.345.678/0001-95"): every
// request the windows write for it carries the 14 digits the schema takes, and the answers
// filed under those digits are recognised as the company's.
#include "cancelamento_apoio.h"
#include "eventos_apoio.h"

#include "nfe/frmcartacorr.h"
#include "nfe/frminutilizanfe.h"
#include "nfe/frmnfpendente.h"
#include "nfe/inutilizacao.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

const QString kCnpjMascaradoEmp = QStringLiteral("12.345.678/0001-95");
const QString kCnpjDigitosEmp = QStringLiteral("12345678000195");

void MascaraEmpresaEmp(db::Database& b)
{
    b.Execute("update empresa set cpf = ?", {kCnpjMascaradoEmp});
}

// The request the monitor received, kept where the schema check can read it.
bool PedidoValidoEmp(const QString& pasta, const QByteArray& pedido)
{
    const QString copia = pasta + "pedido-mascarado.xml";
    return text::WriteFileAtomic(copia, pedido) && xsdcheck::Valida({copia});
}

}  // namespace

TEST(EmpresaMascarada, CancellationWindowSendsTheCompanysDigitsAndRecordsTheAnswer)
{
    cancela::Base b;
    MascaraEmpresaEmp(*b.e.inst.banco());
    b.notaAutorizada();
    b.e.monitor->Inicia();

    DialogScript d;
    d.onModal<frmnfcancela>([&](frmnfcancela& w) {
        cancela::abreNota(w);
        w.txtMotivo->setText(cancela::kJustificativa);
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes).expectMsg("Deseja imprimir?", dlg::vbNo);
        w.Command9->click();
        EXPECT_TRUE(emissao::temLinha(w.List1, "CANCELAMENTO GRAVADO!"));
        return 0;
    });
    ASSERT_TRUE(janelas::Abre("frmnfcancela"));
    d.verify();
    // The event the monitor filed holds the request as it was sent.
    const QString arquivado = QString::fromUtf8(eventos::le(b.arquivoEvento()));
    EXPECT_TRUE(arquivado.contains("<CNPJ>" + kCnpjDigitosEmp + "</CNPJ>")) << arquivado.toStdString();
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
    EXPECT_EQ(b.canceladas(), 1);
}

TEST(EmpresaMascarada, CorrectionLetterWindowSendsTheCompanysDigits)
{
    eventos::Ambiente a;
    a.gravaNota();
    MascaraEmpresaEmp(*a.inst.banco());
    QByteArray pedido;
    a.monitor->Registra("-env-cce.xml", [&](standin::StandInUniNfe& s, const standin::Pedido& p) {
        pedido = p.conteudo;
        s.Grava(s.Retorno(p.id + "-ret-env-cce.xml"),
                "<?xml version=\"1.0\"?>\r\n<retEnvEvento><cStat>128</cStat><xMotivo>Lote</xMotivo><retEvento>"
                "<infEvento><cStat>135</cStat><xMotivo>Evento registrado</xMotivo></infEvento></retEvento>"
                "</retEnvEvento>\r\n");
    });
    DialogScript d;
    frmcartacorr w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtNF->setText("123");
    w.txtNF_LostFocus();
    w.txtexto->setPlainText("ONDE SE LE PESO BRUTO 10 KG LEIA-SE 12 KG");
    w.txtexto_LostFocus();
    d.expectMsg("Confirma a emissão da carta de correção?", dlg::vbYes);
    w.Command1_Click();
    d.verify();
    const QString texto = QString::fromUtf8(pedido);
    EXPECT_TRUE(texto.contains("<CNPJ>" + kCnpjDigitosEmp + "</CNPJ>")) << texto.toStdString();
    EXPECT_TRUE(PedidoValidoEmp(a.inst.root(), pedido));
    EXPECT_EQ(a.inst.banco()->Scalar("select count(*) from CartaCorr where serie = '1' and nf = '123'").toInt(), 1);
}

// The voiding is asked with the digits; the confirmation the monitor files under them is the
// company's, whether the window's button or the start-up's look at the archive records it.
TEST(EmpresaMascarada, VoidingFiledUnderTheDigitsIsRecordedByTheButtonAndAtStartUp)
{
    eventos::Ambiente a;
    a.gravaNota("45", eventos::kChave, "N", "N", "2024-05-02");
    a.gravaNota("46", eventos::kOutraChave, "N", "N", "2024-05-02");
    a.recusaEnvio(eventos::kChave);
    a.recusaEnvio(eventos::kOutraChave);
    auto b = a.inst.banco();
    MascaraEmpresaEmp(*b);
    DialogScript d;
    {
        frminutilizanfe w;
        w.Load();
        w.txtSerie->setText("001");
        w.txtnfi->setText("45");
        w.Command1_Click();
        ASSERT_FALSE(w.Command1->isEnabled());
        d.expectMsg("Inutilização Concluída Com Sucesso!");
        w.Command2_Click();
        d.verify();
    }
    EXPECT_EQ(b->Scalar("select ok from nf_dados where nfnr = '45'").toString(), "I");

    {
        frminutilizanfe w;
        w.Load();
        w.txtSerie->setText("001");
        w.txtnfi->setText("46");
        w.Command1_Click();
        ASSERT_FALSE(w.Command1->isEnabled());
    }  // closed before the confirmation button
    EXPECT_EQ(b->Scalar("select ok from nf_dados where nfnr = '46'").toString(), "N");
    EXPECT_EQ(nfe::inut::RegistraInutilizacoesArquivadas(*b, QDate(2024, 5, 6)), 1);
    EXPECT_EQ(b->Scalar("select ok from nf_dados where nfnr = '46'").toString(), "I");
}

// "Executar comando" finds the monitor's configuration in the folder named by the digits.
TEST(EmpresaMascarada, PendingListFindsTheMonitorsConfigurationUnderTheDigits)
{
    eventos::Ambiente a;
    a.gravaNota("123", eventos::kChave, "N", "N");
    MascaraEmpresaEmp(*a.inst.banco());
    a.monitor->Para();
    const QString pasta = Var.PastaPrograma + "unimake/UniNfe/" + kCnpjDigitosEmp;
    ASSERT_TRUE(fs::CreateFolder(pasta, true));
    ASSERT_TRUE(text::WriteAllLines(pasta + "/UniNfeConfig.XML",
                                    {"<nfe_configuracoes>", "<PastaXmlErro>" + a.inst.root() + "uninfe_erro/</PastaXmlErro>",
                                     "</nfe_configuracoes>"}));
    DialogScript d;
    frmnfpendente w;
    w.Load();
    w.DBGrid1->setCurrentCell(0, 0);
    w.VerificaSelecao();
    d.expectMsg("CONFIRMA O COMANDO?", dlg::vbYes).expectMsg("TRANSMITA A NFe NOVAMENTE NO MODO DE EMISSÃO 3.");
    w.Command4_Click();
    d.verify();
}
