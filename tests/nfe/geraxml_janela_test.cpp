// The window "Gerando XML": the load's checks, the stale answers, the hand-over to the
// emission monitor or to the DANFE printer, and the fields read from the invoice window.
#include "geraxml_fixture.h"

#include "invoice/chave_acesso.h"
#include "invoice/frmsaida.h"
#include "nfe/frmgeraxml.h"
#include "nfe/frmnfe.h"
#include "platform/digesto_xml.h"
#include "platform/process.h"
#include "platform/text.h"
#include "shell/frmconfig.h"
#include "shell/janelas.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace geraxml_teste {

namespace {

struct JanelaXml : NotaXml {
    std::vector<nfe::EntregaMonitor> entregas;
    QStringList lista;

    void SetUp() override
    {
        NotaXml::SetUp();
        cabecalho();
        item();
        frmgeraxml::AbreMonitor() = [this](const nfe::EntregaMonitor& e) { entregas.push_back(e); };
        dialogos.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    }
    void TearDown() override { frmgeraxml::AbreMonitor() = nullptr; }

    // Opens the window as the invoice window does and keeps its progress list.
    nfe::ResultadoXml abre(std::optional<nfe::NotaTela> t)
    {
        frmgeraxml w(std::move(t));
        EXPECT_EQ(w.windowTitle(), "Gerando XML");
        dlg::ShowModal(&w);
        lista.clear();
        for (int i = 0; i < w.List1->count(); ++i)
            lista << w.List1->item(i)->text();
        EXPECT_TRUE(w.isUnloaded());
        return w.Resultado();
    }
    QString resposta(const char* sufixo) { return Var.PastaRetorno + kChave + sufixo; }
    // Answers an earlier request left, written a minute ago.
    void respostasVelhas(std::initializer_list<const char*> sufixos)
    {
        for (const char* s : sufixos) {
            ASSERT_TRUE(text::WriteAllLines(resposta(s), {"velha"}));
            QFile f(resposta(s));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
    }
};

const QStringList kInicio = {"Serie.:1", "No NF.:27", "No Chave de Acesso.:" + kChave, Q("Tipo de Emissão.:1"),
                             "Inciando Processo....."};

TEST_F(JanelaXml, EmissionHandsTheRequestToTheMonitor)
{
    respostasVelhas({"-num-lot.xml", "-nfe.err", "-rec.xml"});
    const auto r = abre(tela);
    ASSERT_TRUE(r.ok()) << r.erro.toStdString();
    EXPECT_EQ(lista, (QStringList{"Serie.:1", "No NF.:27", "No Chave de Acesso.:" + kChave,
                                  Q("Tipo de Emissão.:1"), "Inciando Processo.....", "Ambiente.:2", "XML Gerado"}));
    EXPECT_TRUE(QFileInfo::exists(Var.PastaEnvio + kChave + "-NFE.xml"));
    // The stale answers of the key went before the request was written; others stay.
    EXPECT_FALSE(QFileInfo::exists(resposta("-num-lot.xml")));
    EXPECT_FALSE(QFileInfo::exists(resposta("-nfe.err")));
    EXPECT_TRUE(QFileInfo::exists(resposta("-rec.xml")));
    ASSERT_EQ(entregas.size(), 1u);
    EXPECT_EQ(entregas[0].txtNF, "000000000000027");
    EXPECT_EQ(entregas[0].txtSerie, "1");
    EXPECT_EQ(entregas[0].txtchave, kChave);
    EXPECT_EQ(entregas[0].txtarqtxt, resposta("-num-lot.xml"));
    EXPECT_EQ(entregas[0].txtarqerr, resposta("-NFE.ERR"));
    EXPECT_EQ(entregas[0].txtpems, "");
    EXPECT_EQ(Var.CaminhoArquivo, resposta("-num-lot.xml"));
    // The owner's record of the hand-over keeps the digest of what was handed over before the
    // monitor has even taken it (the signer's reference to infNFe), so that this request's answer
    // is told from an earlier one's whatever the monitor does with its copy.
    QFile pedido(Var.PastaEnvio + kChave + "-NFE.xml");
    ASSERT_TRUE(pedido.open(QIODevice::ReadOnly));
    const QByteArray d = digesto::DigestoElemento(pedido.readAll(), "infNFe");
    ASSERT_EQ(d.size(), 28);
    EXPECT_EQ(inst.banco()->Scalar("select digesto from nf_entregas where Chave = ? and desfecho is null", {kChave}).toString(),
              QString::fromLatin1(d));
}

// A one-item invoice with the volume boxes left empty: its request carries no <vol>, nor any
// other element holding only the line break and indentation, so the digest kept with its hand-over
// is the one of the request without formatting, as the signer signs it. Worked out on its own:
// the request's line breaks and indentation between elements taken out, infNFe with the namespace
// it inherits put through xmllint --exc-c14n, its SHA-1 in base64 (openssl dgst -sha1 -binary |
// base64).
TEST_F(JanelaXml, TheDigestKeptForARequestWithoutVolumesIsTheOneOfItsUnformattedForm)
{
    const auto r = abre(tela);
    ASSERT_TRUE(r.ok()) << r.erro.toStdString();
    QFile arquivo(Var.PastaEnvio + kChave + "-NFE.xml");
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QString pedido = QString::fromUtf8(arquivo.readAll());
    EXPECT_FALSE(pedido.contains("<vol>"));
    EXPECT_TRUE(pedido.contains("<modFrete>9</modFrete>"));
    static const QRegularExpression soBrancos(QStringLiteral(R"(<([A-Za-z]\w*)>\s+</\1>)"));
    const auto vazio = soBrancos.match(pedido);
    EXPECT_FALSE(vazio.hasMatch()) << vazio.captured(0).toStdString();
    EXPECT_EQ(inst.banco()->Scalar("select digesto from nf_entregas where Chave = ? and desfecho is null", {kChave}).toString(),
              "ihVkuAnXiZbDdcC9u+2Y+QDNQW0=");
}

TEST_F(JanelaXml, OnlyTheStaleAnswersThatExistAreDeleted)
{
    respostasVelhas({"-nfe.err"});
    abre(tela);
    EXPECT_FALSE(QFileInfo::exists(resposta("-nfe.err")));
    EXPECT_EQ(entregas.size(), 1u);
}

TEST_F(JanelaXml, LoadRefusesAMissingInvoiceOrOneWithoutItems)
{
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString erro;
    };
    const std::vector<Caso> casos = {
        {"sem cabecalho", [this] { sql("delete from nf_dados"); },
         "Erro no processamento...chave de acesso inexistente....."},
        {"sem itens", [this] { sql("delete from nf_corpo"); },
         Q("Erro no processamento...Nota Fiscal sem produtos e/ou serviços....")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from nf_dados");
        sql("delete from nf_corpo");
        cabecalho();
        item();
        respostasVelhas({"-num-lot.xml", "-nfe.err"});
        c.prepara();
        const auto r = abre(tela);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(lista, kInicio + QStringList{c.erro});
        EXPECT_TRUE(QFileInfo::exists(resposta("-num-lot.xml")));
        EXPECT_TRUE(QFileInfo::exists(resposta("-nfe.err")));
        EXPECT_TRUE(QDir(Var.PastaEnvio).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(entregas.empty());
        EXPECT_EQ(Var.EmitirNfe, "S");
    }
}

TEST_F(JanelaXml, PreviewStartsTheDanfePrinter)
{
    proc::Recorder programas;
    Var.ModoEmissao = "V";
    const auto r = abre(tela);
    ASSERT_TRUE(r.ok());
    const QString espelho = inst.programa() + "Espelho/" + kChave + "-nfe.xml";
    EXPECT_TRUE(QFileInfo::exists(espelho));
    EXPECT_EQ(Var.CaminhoArquivo, espelho);
    ASSERT_EQ(programas.calls().size(), 1u);
    EXPECT_EQ(programas.calls()[0].program, frmconfig::ProgramaUniDanfe());
    EXPECT_EQ(programas.calls()[0].args, QStringList{"a=" + espelho});
    EXPECT_TRUE(programas.calls()[0].options.maximized);
    EXPECT_TRUE(entregas.empty());

    // A printer that does not start is reported.
    programas.setHandler([](const proc::Recorder::Call&) { return false; });
    Var.ModoEmissao = "V";
    dialogos.expectMsg(Q("Não foi possível iniciar o UniDANFE"));
    EXPECT_TRUE(abre(tela).ok());
}

TEST_F(JanelaXml, NoHandOverWhenNotEmittingOrWhenTheWriterRefuses)
{
    Var.EmitirNfe = "N";
    EXPECT_TRUE(abre(tela).ok());
    EXPECT_TRUE(entregas.empty());

    Var.EmitirNfe = "S";
    // The monitor took the first request and refused it.
    TomaERecusa(Var.PastaEnvio);
    sql("update nf_corpo set cfop = '9999'");
    dialogos.expectMsg("CFOP inexistente");
    EXPECT_FALSE(abre(tela).ok());
    EXPECT_TRUE(entregas.empty());
    EXPECT_EQ(lista.last(), "Ambiente.:2");
}

TEST_F(JanelaXml, ReadsTheOpenInvoiceWindowAndGivesItTheContingencyKey)
{
    janelas::Reinicia();
    EXPECT_TRUE(janelas::Existe("frmgeraxml"));
    frmsaida s;
    {
        const QSignalBlocker b1(s.txtchave), b2(s.txtSerie), b3(s.txtnfnr), b4(s.txtNatOp), b5(s.txtMsgPed),
            b6(s.Text5), b7(s.txtVrNF), b8(s.txtcomplemento), b9(s.txtmsg2);
        s.txtchave->setText(kChave);
        s.txtSerie->setText("1");
        s.txtnfnr->setText("27");
        s.txtNatOp->setText("VENDA");
        s.txtcomplemento->setText("FUNDOS");
        s.Text5->setText(Q("I - EMPRESA OPTANTE PELO SIMPLES NACIONAL;"));
        s.txtmsg2->setPlainText("MENSAGEM");
        s.txtMsgPed->setText("PED 9");
        s.txtVrNF->setText("R$ 100,00");
    }
    const nfe::NotaTela t = nfe::LeNotaTela();
    EXPECT_EQ(t.txtchave, kChave);
    EXPECT_EQ(t.txtnfnr, "27");
    EXPECT_EQ(t.txtcomplemento, "FUNDOS");
    EXPECT_EQ(t.txtmsg2, "MENSAGEM");
    EXPECT_EQ(t.txtemis, s.txtemis->currentText());
    EXPECT_EQ(t.txtpcons, s.txtpcons->currentText());

    Var.ModoEmissao = "2";
    EXPECT_TRUE(nfe::GeraXmlNota());
    const QString chave2 = saida::ChaveComTipoEmissao(kChave, "2");
    EXPECT_EQ(s.txtchave->text(), chave2);
    ASSERT_EQ(entregas.size(), 1u);
    EXPECT_EQ(entregas[0].txtchave, chave2);
    EXPECT_EQ(entregas[0].txtarqtxt, Var.PastaRetorno + chave2 + "-num-lot.xml");
    xml::Document d;
    ASSERT_TRUE(d.LoadFile(Var.PastaValidar + chave2 + "-NFE.xml"));
    EXPECT_EQ(d.SelectSingleNode("//dest/enderDest/xCpl").text(), "FUNDOS");
    EXPECT_EQ(d.SelectSingleNode("//infAdic/infCpl").text(),
              Q("I - EMPRESA OPTANTE PELO SIMPLES NACIONAL;MENSAGEMPED 9"));
}

}  // namespace

}  // namespace geraxml_teste
