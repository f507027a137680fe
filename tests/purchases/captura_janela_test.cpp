// The XML capture window driven as a clerk drives it from the purchase entry: a supplier's
// NF-e 4.00 file captured, its items linked by GTIN, by the picker and by registering the
// product, then posted into the invoice with stock and cost; refusals, the capture left for
// later and taken up again, and the same invoice captured a second time.
#include "entrada_fixture.h"
#include "etapas_andamento.h"
#include "support/ambiente_nota.h"
#include "support/fora_da_assinatura.h"
#include "outros_documentos.h"

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "purchases/captura_xml.h"
#include "purchases/entrada_nota.h"
#include "purchases/frmBuscaFornecedorXml.h"
#include "registers/frmcadfornecedor.h"
#include "purchases/frmEntradaCapXML.h"
#include "purchases/frmImporta.h"
#include "purchases/importa_xml.h"
#include "purchases/frmentrada.h"
#include "registers/frmbuscaproduto.h"
#include "registers/frmcadproduto.h"
#include "shell/janelas.h"
#include "support/captura_compra.h"
#include "support/qt_env.h"
#include "support/texto.h"
#include "testpaths.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QFile>
#include <QLocale>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

struct CapturaXmlJanela : ::testing::Test {
    EntradaInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0))};
    DialogScript dialogos;
    std::unique_ptr<frmentrada> w;
    const QString arquivo = QStringLiteral(NORDELIX_SOURCE_DIR "/tests/purchases/fixtures/nfe400_proc_tabulado.xml");
    const QString chave = QStringLiteral("35240511222333000181550010000045671123456780");

    void SetUp() override
    {
        janelas::Reinicia();
        // The register knows the first item's GTIN.
        inst.banco()->Execute("update produtos set cdgtin = '7891234567895' where cdbarra = '7891'");
        w = std::make_unique<frmentrada>();
        ASSERT_TRUE(w->Load());
        cabecalhoCaptura("7", "4567", "1");
        // The issue date printed on the supplier's invoice, as the clerk types it.
        w->txtdte->setDate(QDate(2024, 5, 14));
    }
    void cabecalhoCaptura(const QString& fornecedor, const QString& numero, const QString& serie)
    {
        CabecalhoDaCompra(*w, fornecedor, numero, serie);
    }
    // Runs the capture window from the purchase entry's button; the handler sees it captured.
    void captura(const QString& arquivoEscolhido, std::function<void(frmEntradaCapXML&)> clerk)
    {
        AbreCaptura(dialogos, *w, std::move(clerk), arquivoEscolhido);
    }
    void abre(std::function<void(frmEntradaCapXML&)> clerk) { AbreCaptura(dialogos, *w, std::move(clerk)); }
    db::DatabasePtr tmp() const { return compras::AbreBancoXml(); }
    // The supplier's signed note as the fixture holds it.
    QByteArray notaOriginal() const
    {
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    int itensCapturados() const { return tmp()->Scalar("select count(*) from nfitem").toInt(); }
    // A case's file written in the installation's folder; its path.
    QString gravaCaso(const char* nome, const QByteArray& conteudo)
    {
        const QString caminho = inst.root() + nome;
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
        return caminho;
    }
    // The capture of a refused file: the error named, the window closed, nothing captured.
    void capturaRecusada(const QString& caminho, const QString& recusa)
    {
        dialogos.expectMsg(Q("--- ERRO --- ") + recusa);
        captura(caminho, [](frmEntradaCapXML&) { ADD_FAILURE() << "a janela devia ter fechado"; });
        dialogos.verify();
        EXPECT_EQ(itensCapturados(), 0);
        EXPECT_EQ(tmp()->Scalar("select count(*) from nfdados").toInt(), 0);
    }
    QString ligacao(int item) const
    {
        return tmp()->Scalar("select cdproi from nfitem where cditem = ?", {item}).toString();
    }
    void escolheProduto(frmEntradaCapXML& c, int linha, const QString& codigo)
    {
        EscolheProdutoDaCaptura(dialogos, c, linha, codigo);
    }
    QString marca() const { return QString::fromLatin1(lerArquivo(inst.programa() + "xmlimport.txt")); }
};

TEST_F(CapturaXmlJanela, NotaDoFornecedorCapturadaELancadaComEstoqueECusto)
{
    inst.escrevePrograma("xmlimport.txt", {"7", "1", "1", "55"});
    captura(arquivo, [&](frmEntradaCapXML& c) {
        EXPECT_EQ(c.windowTitle(), "Captura do XML Nfe");
        EXPECT_EQ(c.Text2->text(), chave);
        EXPECT_EQ(c.txtNF->text() + "/" + c.txtSerie->text() + "/" + c.txtmodelo->text(), "4567/1/55");
        EXPECT_EQ(c.txtdte->text(), "14/05/2024");
        EXPECT_EQ(c.txtverxml->text(), "4.00");
        EXPECT_EQ(c.txtCnpj->text(), "11.222.333/0001-81");
        EXPECT_EQ(c.txtcdfor->text(), "7");
        EXPECT_EQ(c.txtnmfor->text(), Q("METALÚRGICA SÃO JOÃO & FILHOS LTDA"));
        EXPECT_EQ(c.CrtFornecedor, "3");
        EXPECT_GT(c.List1->model()->rowCount(), 100);
        EXPECT_FALSE(c.Command1->isEnabled());
        EXPECT_TRUE(c.Command2->isEnabled());
        EXPECT_FALSE(c.Command4->isEnabled());
        EXPECT_FALSE(c.Command5->isVisibleTo(&c));
        EXPECT_FALSE(c.Command6->isVisibleTo(&c));
        // The totals of the items are those of the file.
        EXPECT_EQ(c.txtVrNF->text(), vb::Format(32655.6, "Currency"));
        EXPECT_EQ(c.txtvrprod->text(), vb::Format(31089.0, "Currency"));
        EXPECT_EQ(c.txtvricmst->text(), vb::Format(14.4, "Currency"));
        EXPECT_DOUBLE_EQ(tmp()->Scalar("select vrnf from nfdados").toDouble(), 32655.6);
        ASSERT_EQ(c.DBGrid2->rowCount(), 3);
        EXPECT_EQ(c.DBGrid2->texto(0, "cdproi"), "7891");
        EXPECT_EQ(c.DBGrid2->texto(2, "cean"), "17891234567892");

        // Linked and unlinked items as their rows become current.
        c.DBGrid2->setCurrentCell(0, 1);
        EXPECT_EQ(c.lblproduto->text(), "PARAFUSO | UN");
        c.DBGrid2->setCurrentCell(1, 1);
        EXPECT_EQ(c.lblproduto->text(), Q("Não encontrado.... Tecle F3 para localizar um produto já cadastrado..."));

        // An unlinked item stops the posting before anything is written.
        dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("--- ERRO --- O item selecionado não possui cadastrado!"));
        c.Command2->click();
        EXPECT_EQ(inst.linhasEntrada(), 0);
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);

        // The valve stands for a product of the register: picked with F3.
        escolheProduto(c, 2, "7893");
        EXPECT_EQ(ligacao(3), "7893");
        EXPECT_EQ(c.lblproduto->text(), "ARRUELA | UN");

        // The washer is registered from its item, under the supplier's code.
        Var.OrigemCapXml.clear();
        c.DBGrid2->setCurrentCell(1, 0);
        c.DBGrid2_DblClick();
        ASSERT_TRUE(c.Command4->isEnabled());
        dialogos.onModal<frmcadproduto>([&](frmcadproduto& p) {
            EXPECT_EQ(Var.OrigemCapXml, "S");
            EXPECT_EQ(p.txtcdbarra->text(), "ARR-10");
            EXPECT_EQ(p.txtcdgtin->text(), "");
            EXPECT_EQ(p.txtDsPro->text(), "ARRUELA LISA ZINCADA");
            EXPECT_EQ(p.txtUn->text(), "UN");
            EXPECT_EQ(p.Combo2->currentIndex(), 0);
            EXPECT_EQ(p.txtST->text() + "/" + p.txtcsosn->text(), "60/500");
            EXPECT_EQ(p.txtncm->text(), "73182200");
            EXPECT_EQ(p.txtcusto->text(), "0,35");
            EXPECT_EQ(p.txticms->text(), "0");  // the company is not under the normal regime
            EXPECT_EQ(p.txtcstpis->text() + "/" + p.txtpis->text(), "99/0");
            EXPECT_EQ(p.txtmargem->text(), "100");
            // The clerk completes the product and saves it.
            p.txtvenda->setText("0,70");
            p.txtpb->setText("1");
            p.txtpl->setText("1");
            p.txtperibt->setText("0");
            // 7318.22.00 is in the published nomenclature: no question, though no IBPT table
            // was imported.
            p.Command1->click();
            return 0;
        });
        c.Command4->click();
        EXPECT_EQ(ligacao(2), "ARR-10");
        EXPECT_EQ(c.DBGrid2->texto(1, "cdproi"), "ARR-10");
        EXPECT_FALSE(c.Command4->isEnabled());
        EXPECT_EQ(Var.OrigemCapXml, "");

        dialogos.expectMsg("Confirma?", dlg::vbYes);
        c.Command2->click();
        EXPECT_TRUE(c.isUnloaded());
    });

    // Three rows of the open invoice, stock raised and cost set.
    auto rs = inst.banco()->OpenRecordset("select * from entrada order by rowid");
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs["cdfor"].toInt(), 7);
    EXPECT_EQ(rs["nmfor"].toString(), "DISTRIBUIDORA PAULISTA DE FERRAGENS E PA");
    EXPECT_EQ(rs["nrnf"].toString() + "/" + rs["serie"].toString(), "4567/1");
    EXPECT_EQ(rs["dtl"].toString(), "2026-03-10");
    EXPECT_EQ(rs["cdbarra"].toString(), "7891");
    EXPECT_DOUBLE_EQ(rs["qtde"].toDouble(), 12345.6);
    EXPECT_DOUBLE_EQ(rs["vrt"].toDouble(), 12345.6 * 2.5);
    EXPECT_DOUBLE_EQ(rs["Icms"].toDouble(), 17.5);
    EXPECT_EQ(rs["cfopnf"].toString(), "1102");
    EXPECT_EQ(rs["ok"].toString(), "N");
    rs.MoveNext();
    EXPECT_EQ(rs["cdbarra"].toString(), "ARR-10");
    EXPECT_EQ(rs["dspro"].toString(), "ARRUELA LISA ZINCADA");
    rs.MoveNext();
    EXPECT_EQ(rs["cdbarra"].toString(), "7893");
    EXPECT_DOUBLE_EQ(rs["vrt"].toDouble(), 190);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 5 + 12345.6);
    EXPECT_DOUBLE_EQ(inst.custo("7891"), 2.5);
    EXPECT_DOUBLE_EQ(inst.estoque("ARR-10"), 100);
    EXPECT_DOUBLE_EQ(inst.custo("ARR-10"), 0.35);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 2);
    EXPECT_DOUBLE_EQ(inst.custo("7893"), 95);
    EXPECT_EQ(inst.banco()->Scalar("select st || '/' || cfop from produtos where cdbarra = 'ARR-10'").toString(),
              "60/500");

    // The purchase entry shows the invoice's items; nothing of the capture is left.
    EXPECT_EQ(w->txtlitem->text(), "3");
    EXPECT_EQ(itensCapturados(), 0);
    EXPECT_EQ(tmp()->Scalar("select count(*) from nfdados").toInt(), 0);
    EXPECT_EQ(marca(), "Canc\r\nCanc\r\nCanc\r\nCanc\r\n");

    // The same invoice captured again: posting it twice is asked first.
    captura(arquivo, [&](frmEntradaCapXML& c) {
        escolheProduto(c, 1, "ARR-10");
        escolheProduto(c, 2, "7893");
        dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Esta NF já possui itens lançados!"), dlg::vbNo);
        c.Command2->click();
        EXPECT_FALSE(c.isUnloaded());
        EXPECT_EQ(inst.linhasEntrada(), 3);
        EXPECT_DOUBLE_EQ(inst.estoque("7893"), 2);
        c.Command3->click();
    });
    EXPECT_EQ(itensCapturados(), 0);
    EXPECT_EQ(inst.linhasEntrada(), 3);
}

// The header typed a day after the supplier's issue date (14/05/2024): the posting names both
// dates and asks. "Não" posts nothing and keeps the capture; "Sim" takes the file's date into
// the header and every row it posts, the date that places the credit in its period.
TEST_F(CapturaXmlJanela, LancamentoLevaADataDeEmissaoDoXml)
{
    w->txtdte->setDate(QDate(2024, 5, 15));
    const QString pergunta =
        Q("--- ATENÇÃO --- Data de emissão da NF-e (14/05/2024) diverge da informada no cabeçalho (15/05/2024)!");
    captura(arquivo, [&](frmEntradaCapXML& c) {
        EXPECT_EQ(c.txtdte->text(), "14/05/2024");
        escolheProduto(c, 1, "7893");
        escolheProduto(c, 2, "7893");
        EXPECT_EQ(w->txtdte->date(), QDate(2024, 5, 15));
        dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(pergunta, dlg::vbNo);
        c.Command2->click();
        dialogos.verify();
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
        EXPECT_FALSE(c.isUnloaded());
        EXPECT_EQ(inst.linhasEntrada(), 0);
        EXPECT_EQ(itensCapturados(), 3);
        EXPECT_EQ(w->txtdte->date(), QDate(2024, 5, 15));

        dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(pergunta, dlg::vbYes);
        c.Command2->click();
        dialogos.verify();
        EXPECT_TRUE(c.isUnloaded());
    });
    EXPECT_EQ(w->txtdte->date(), QDate(2024, 5, 14));
    EXPECT_EQ(inst.linhasEntrada(), 3);
    EXPECT_EQ(inst.banco()->Scalar("select group_concat(distinct dte) from entrada").toString(), "2024-05-14");
}

// The goods came in on 09/03 and are keyed on 10/03: the clerk types the header's
// "Dt.Lançamento", and the captured rows are entered on it, as the items keyed by hand are.
TEST_F(CapturaXmlJanela, LancamentoLevaADataDeLancamentoDoCabecalho)
{
    w->txtdtl->setDate(QDate(2026, 3, 9));
    captura(arquivo, [&](frmEntradaCapXML& c) {
        escolheProduto(c, 1, "7893");
        escolheProduto(c, 2, "7893");
        dialogos.expectMsg("Confirma?", dlg::vbYes);
        c.Command2->click();
        dialogos.verify();
        EXPECT_TRUE(c.isUnloaded());
    });
    EXPECT_EQ(inst.linhasEntrada(), 3);
    EXPECT_EQ(inst.banco()->Scalar("select group_concat(distinct dte || ' ' || dtl) from entrada").toString(),
              "2024-05-14 2026-03-09");
}

TEST_F(CapturaXmlJanela, ArquivoRecusadoPeloCabecalho)
{
    const struct {
        const char* fornecedor;
        const char* numero;
        const char* serie;
        const char* mensagem;
    } casos[] = {
        {"12", "4567", "1", "--- ERRO --- Emitente da NF-e diverge do informado no cabeçalho!"},
        {"7", "4567", "01", "--- ERRO --- Serie, Numero da NF-e diverge do informado no cabeçalho!"},
        {"7", "4568", "1", "--- ERRO --- Serie, Numero da NF-e diverge do informado no cabeçalho!"},
    };
    for (const auto& c : casos) {
        cabecalhoCaptura(c.fornecedor, c.numero, c.serie);
        dialogos.expectMsg(Q(c.mensagem));
        captura(arquivo, [](frmEntradaCapXML&) { ADD_FAILURE() << "a janela devia ter fechado"; });
        EXPECT_EQ(dialogos.messages().back().title, Q("Atenção"));
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
        EXPECT_EQ(itensCapturados(), 0) << c.mensagem;
        EXPECT_EQ(marca(), "Canc\r\nCanc\r\nCanc\r\nCanc\r\n");
        // The purchase entry keeps what the clerk typed.
        EXPECT_EQ(w->txtnfnr->text(), c.numero);
    }
    EXPECT_EQ(inst.linhasEntrada(), 0);

    // A cancelled file choice names no file and closes the window.
    dialogos.expectMsg(Q("--- ERRO --- Arquivo -->  não encontrado!"));
    captura("", [](frmEntradaCapXML&) { ADD_FAILURE() << "a janela devia ter fechado"; });
    dialogos.expectMsg(Q("--- ERRO --- Arquivo --> ") + inst.root() + Q("nada.xml não encontrado!"));
    captura(inst.root() + "nada.xml", [](frmEntradaCapXML&) {});
    // A file far larger than any NF-e: refused with its size, nothing captured.
    const QString grande = inst.root() + "grande.xml";
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(60LL * 1024 * 1024));  // sparse
    }
    dialogos.expectMsg(Q("--- ERRO --- Arquivo --> ") + grande + Q(" não foi lido: o arquivo tem 60 MB"));
    captura(grande, [](frmEntradaCapXML&) {});
    EXPECT_EQ(itensCapturados(), 0);
    // A file cut after its first item would be captured as a purchase of one item, its totals
    // recomputed from it: refused as not a whole document.
    const QString cortado = inst.root() + "cortado.xml";
    {
        QFile inteiro(arquivo);
        ASSERT_TRUE(inteiro.open(QIODevice::ReadOnly));
        const QByteArray bytes = inteiro.readAll();
        QFile f(cortado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.indexOf("</det>") + 6));
    }
    dialogos.expectMsg(Q("--- ERRO --- Arquivo --> ") + cortado + Q(" não foi lido: XML inválido"));
    captura(cortado, [](frmEntradaCapXML&) {});
    EXPECT_EQ(itensCapturados(), 0);
    EXPECT_EQ(inst.linhasEntrada(), 0);
}

// A download saved twice into one file would be read as one invoice with every item twice,
// and its posting double the stock: refused as not one document, nothing captured.
TEST_F(CapturaXmlJanela, ArquivoComDuasNotasRecusado)
{
    const QString dobrado = inst.root() + "dobrado.xml";
    {
        QFile inteiro(arquivo);
        ASSERT_TRUE(inteiro.open(QIODevice::ReadOnly));
        const QByteArray bytes = inteiro.readAll();
        QFile f(dobrado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes + "\r\n" + bytes);
    }
    dialogos.expectMsg(Q("--- ERRO --- Arquivo --> ") + dobrado +
                                       Q(" não foi lido: XML inválido: o arquivo traz mais de um documento seguido"));
    captura(dobrado, [](frmEntradaCapXML&) { ADD_FAILURE() << "a janela devia ter fechado"; });
    dialogos.verify();
    EXPECT_EQ(itensCapturados(), 0);
    EXPECT_EQ(tmp()->Scalar("select count(*) from nfdados").toInt(), 0);
    EXPECT_EQ(inst.linhasEntrada(), 0);
}

// A supplier's file whose protocol is the authority's refusal describes an invoice that never
// existed: it is not captured, posted or costed, and the message names the status. An
// authorisation (100, 150) or no protocol at all (the bare NF-e) is captured.
TEST_F(CapturaXmlJanela, SoNotaAutorizadaOuSemProtocoloECapturada)
{
    QByteArray original;
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original = f.readAll();
    }
    // The authorisation's status and reason, replaced case by case.
    const qsizetype inicio = original.indexOf("<cStat>100</cStat>");
    ASSERT_GT(inicio, 0);
    const qsizetype fim = original.indexOf("</xMotivo>", inicio) + 10;
    const double estoqueAntes = inst.estoque("7891");
    const struct {
        const char* status;  // nullptr: the bare NF-e, without protNFe
        const char* motivo;
        const char* recusa;  // nullptr: captured
    } casos[] = {
        {"539", "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso",
         "(539 - Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso)"},
        {"302", "Uso Denegado: Irregularidade fiscal do destinatario",
         "(302 - Uso Denegado: Irregularidade fiscal do destinatario)"},
        {"110", "", "(110)"},
        {"204", "Rejeicao: Duplicidade de NF-e", "(204 - Rejeicao: Duplicidade de NF-e)"},
        {"", "", "(sem status)"},
        {"150", "Autorizado o uso da NF-e, autorizacao fora de prazo", nullptr},
        {"100", "Autorizado o uso da NF-e", nullptr},
        {nullptr, nullptr, nullptr},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.status ? caso.status : "sem protocolo");
        QByteArray texto = original;
        if (caso.status) {
            texto.replace(inicio, fim - inicio,
                          QByteArray("<cStat>") + caso.status + "</cStat><xMotivo>" + caso.motivo + "</xMotivo>");
        } else {
            const qsizetype de = texto.indexOf("<protNFe"), ate = texto.indexOf("</protNFe>") + 10;
            texto.remove(de, ate - de);
        }
        const QString caminho = inst.root() + "protocolo.xml";
        {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(texto);
        }
        if (caso.recusa) {
            dialogos.expectMsg(Q("--- ERRO --- A NF-e do arquivo não foi autorizada pela SEFAZ ") + Q(caso.recusa) +
                               Q(": somente NF-e autorizada (100 ou 150) é importada."));
            captura(caminho, [](frmEntradaCapXML&) { ADD_FAILURE() << "a janela devia ter fechado"; });
            dialogos.verify();
            EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
            EXPECT_EQ(itensCapturados(), 0);
            EXPECT_EQ(tmp()->Scalar("select count(*) from nfdados").toInt(), 0);
        } else {
            captura(caminho, [&](frmEntradaCapXML& c) {
                EXPECT_EQ(c.Text2->text(), chave);
                EXPECT_GT(itensCapturados(), 0);
                EXPECT_TRUE(c.Command2->isEnabled());
                c.Command3->click();
            });
        }
        EXPECT_EQ(inst.linhasEntrada(), 0);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), estoqueAntes);
    }
}

// An authorisation proves the NF-e it was given to: a file whose protocol carries another
// note's key, or another digest than its signature's, or whose item was changed after it was
// signed, is not captured or posted, nor is a file of another kind (a CT-e, an MDF-e, an event),
// each named with its file; the protocol without a digest, the authorised file itself and the
// same file in a wrapper that declares more namespaces are captured.
TEST_F(CapturaXmlJanela, ProtocoloDeOutraNotaEOutrosDocumentosNaoSaoCapturados)
{
    QByteArray original;
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original = f.readAll();
    }
    const double estoqueAntes = inst.estoque("7891");
    for (const auto& caso : outros_documentos::Casos(original, chave.toLatin1(), "RhLLAzMn5qso6tdgwtJ20Bjlazk=")) {
        SCOPED_TRACE(caso.nome);
        const QString caminho = gravaCaso(caso.nome, caso.conteudo);
        if (!caso.recusa.isEmpty()) {
            capturaRecusada(caminho, caso.recusa);
            EXPECT_TRUE(dialogos.messages().back().prompt.endsWith(Q("Arquivo --> ") + caminho));
            EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
        } else {
            captura(caminho, [&](frmEntradaCapXML& c) {
                EXPECT_EQ(c.Text2->text(), chave);
                EXPECT_GT(itensCapturados(), 0);
                c.Command3->click();
            });
        }
        EXPECT_EQ(inst.linhasEntrada(), 0);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), estoqueAntes);
    }
}

// A signed and authorised note with one more thing written after its protocol: the capture
// reads only its signed infNFe (its emitter, issue date and three items, nothing forged), and a
// file with a second infNFe or NFe is refused, naming them, with nothing captured.
TEST_F(CapturaXmlJanela, SoONfeAssinadoELidoEOutraNotaNoArquivoERecusada)
{
    for (const auto& caso : fora_da_assinatura::Casos(notaOriginal(), chave.toLatin1())) {
        SCOPED_TRACE(caso.nome);
        const QString caminho = gravaCaso(caso.nome, caso.conteudo);
        if (!caso.recusa.isEmpty()) {
            capturaRecusada(caminho, caso.recusa);
            continue;
        }
        captura(caminho, [&](frmEntradaCapXML& c) {
            EXPECT_EQ(c.txtCnpj->text(), "11.222.333/0001-81");
            EXPECT_EQ(c.txtnmfor->text(), Q("METALÚRGICA SÃO JOÃO & FILHOS LTDA"));
            EXPECT_EQ(c.CrtFornecedor, "3");
            EXPECT_EQ(c.txtdte->text(), "14/05/2024");
            EXPECT_EQ(c.Text2->text(), chave);
            EXPECT_EQ(c.DBGrid2->rowCount(), 3);
            EXPECT_EQ(tmp()->Scalar("select count(*) from nfitem where dspro like '%FORJADO%' or cdpro = 'FORJ-1'")
                          .toInt(),
                      0);
            EXPECT_TRUE(c.Command2->isEnabled());
            c.Command3->click();
        });
        dialogos.verify();
    }
    EXPECT_EQ(inst.linhasEntrada(), 0);
}

// A note of each environment of the authority in an installation of each: a production
// installation refuses a note of homologation (tpAmb 2 in its ide, in its protocol or in both),
// saying so, and captures nothing; a homologation installation captures both.
TEST_F(CapturaXmlJanela, NotaDeHomologacaoRecusadaNumaInstalacaoEmProducao)
{
    for (const auto& caso : ambiente_nota::Casos()) {
        SCOPED_TRACE(caso.nome);
        ambiente_nota::Instalacao instalacao(caso.instalacao);
        const QString caminho =
            gravaCaso(caso.nome, ambiente_nota::DoAmbiente(notaOriginal(), caso.ide, caso.protocolo));
        if (!caso.recusa.isEmpty()) {
            capturaRecusada(caminho, caso.recusa);
            continue;
        }
        captura(caminho, [&](frmEntradaCapXML& c) {
            EXPECT_EQ(c.Text2->text(), chave);
            EXPECT_EQ(c.DBGrid2->rowCount(), 3);
            EXPECT_TRUE(c.Command2->isEnabled());
            c.Command3->click();
        });
        dialogos.verify();
    }
    EXPECT_EQ(inst.linhasEntrada(), 0);
}

// A description written as a CDATA section, and one with a comment inside, in a note whose
// signature covers them: each is captured as XML defines its text.
TEST_F(CapturaXmlJanela, TextoComCdataOuComentarioLidoComoOXmlDefine)
{
    QByteArray nota = notaOriginal();
    nota.replace("<xProd>PARAFUSO SEXTAVADO 1/4&quot; AÇO &amp; PORCA</xProd>",
                 "<xProd><![CDATA[PARAFUSO 1/4\" <AÇO> & PORCA]]></xProd>")
        .replace("<xProd>ARRUELA LISA ZINCADA</xProd>", "<xProd>ARRUELA <!-- 3/8 -->LISA ZINCADA</xProd>");
    const QString caminho = inst.root() + "cdata.xml";
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fora_da_assinatura::AssinadaDeNovo(nota));
    }
    captura(caminho, [&](frmEntradaCapXML& c) {
        EXPECT_EQ(tmp()->Scalar("select dspro from nfitem where cditem = 1").toString(), Q("PARAFUSO 1/4\" <AÇO> & PORCA"));
        EXPECT_EQ(tmp()->Scalar("select dspro from nfitem where cditem = 2").toString(), "ARRUELA LISA ZINCADA");
        c.Command3->click();
    });
    EXPECT_EQ(itensCapturados(), 0);
}

// The file dialog opens in the data folder's place for the suppliers' XML files, made the first
// time (not in the program's working folder), and the next time in the same place.
TEST_F(CapturaXmlJanela, SeletorAbreNaPastaDosXmlsDeCompra)
{
    const QString pasta = fs::Folder(Var.PastaDados) + "xml-compras/";
    ASSERT_FALSE(fs::FolderExists(pasta));
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        dialogos.expectMsg(Q("--- ERRO --- Arquivo -->  não encontrado!"));
        captura("", [](frmEntradaCapXML&) { ADD_FAILURE() << "a janela devia ter fechado"; });
        ASSERT_EQ(dialogos.paths().size(), size_t(vez));
        EXPECT_EQ(dialogos.paths().back().kind, AskedPath::Open);
        EXPECT_EQ(dialogos.paths().back().dir, pasta);
        EXPECT_TRUE(fs::FolderExists(pasta));
    }
}

TEST_F(CapturaXmlJanela, CapturaDeixadaParaDepoisERetomada)
{
    captura(arquivo, [&](frmEntradaCapXML& c) {
        // Pressing "CADASTRAR PRODUTO" on a linked item opens nothing.
        c.DBGrid2->setCurrentCell(0, 0);
        c.DBGrid2_DblClick();
        c.Command4->click();
        EXPECT_FALSE(c.Command4->isEnabled());
        EXPECT_EQ(Var.OrigemCapXml, "");
        // Closing the product window without a save: a beep, no link.
        c.DBGrid2->setCurrentCell(1, 0);
        dialogos.onModal<frmcadproduto>([](frmcadproduto&) { return 0; });
        c.Command4_Click();
        EXPECT_EQ(dialogos.beeps(), 1);
        EXPECT_EQ(ligacao(2), "");
        EXPECT_EQ(Var.OrigemCapXml, "");
        // F3 with the picker closed without a choice keeps the link.
        dialogos.onModal<frmbuscaproduto>([](frmbuscaproduto&) { return 0; });
        c.DBGrid2->setCurrentCell(0, 0);
        c.DBGrid2_KeyDown(114);
        EXPECT_EQ(ligacao(1), "7891");
        // Only the product code, the unit value and the quantity are kept from the grid.
        const int qtde = c.DBGrid2->coluna("qtde");
        EXPECT_TRUE(c.DBGrid2->item(0, qtde)->flags() & Qt::ItemIsEditable);
        EXPECT_FALSE(c.DBGrid2->item(0, c.DBGrid2->coluna("dspro"))->flags() & Qt::ItemIsEditable);
        c.DBGrid2->item(0, qtde)->setText("3,5");
        EXPECT_DOUBLE_EQ(tmp()->Scalar("select qtde from nfitem where cditem = 1").toDouble(), 3.5);
        // A quantity that is no number is refused naming its cell; the stored one stays.
        dialogos.expectMsg("Valor numérico inválido na coluna \"Qtde\", linha 1: x");
        c.DBGrid2->item(0, qtde)->setText("x");
        EXPECT_DOUBLE_EQ(tmp()->Scalar("select qtde from nfitem where cditem = 1").toDouble(), 3.5);
        // Typed into the cell still open, it stops "Cadastra Todos" before anything is asked.
        QCoreApplication::processEvents();  // the grid shows again what is stored
        ASSERT_TRUE(qtenv::showActive(&c));
        c.DBGrid2->setFocus();
        c.DBGrid2->setCurrentCell(0, qtde);
        c.DBGrid2->editItem(c.DBGrid2->item(0, qtde));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && c.DBGrid2->viewport()->isAncestorOf(editor));
        qtenv::keyClick(editor, Qt::Key_Backspace);
        qtenv::keyClicks(editor, "y");
        dialogos.expectMsg("Valor numérico inválido na coluna \"Qtde\", linha 1: y");
        c.Command6->click();
        dialogos.verify();
        EXPECT_DOUBLE_EQ(tmp()->Scalar("select qtde from nfitem where cditem = 1").toDouble(), 3.5);

        // "Cadastra Todos" opens the product window for each unlinked item in turn. The valve's
        // GTIN, as a supplier might send it with a wrong check digit, is told and left out.
        tmp()->Execute("update nfitem set cean = '17891234567893' where cean = '17891234567892'");
        int janelas = 0;
        dialogos.onModal<frmcadproduto>([&](frmcadproduto& p) {
            EXPECT_EQ(p.txtcdbarra->text(), janelas++ == 0 ? "ARR-10" : "1789123456789");
            EXPECT_EQ(p.txtcdgtin->text(), "");
            return 0;
        });
        dialogos.expectMsg(Q("Confirma a operação de cadastrar todos os itens"), dlg::vbYes)
            .expectMsg(Q("O GTIN 17891234567893 do item"));
        c.Command6_Click();
        EXPECT_EQ(janelas, 2);
        EXPECT_EQ(dialogos.beeps(), 3);
        c.Command5_Click();
    });
    EXPECT_EQ(itensCapturados(), 3);
    EXPECT_EQ(marca(), "Canc\r\nCanc\r\nCanc\r\nCanc\r\n");

    // Taken up again: only "0" or "1" end the question; no file is asked.
    const std::size_t arquivosPedidos = dialogos.paths().size();
    dialogos.queueInput("2").queueInput("").queueInputCancel().queueInput("0 ").queueInput("0");
    abre([&](frmEntradaCapXML& c) {
        EXPECT_EQ(dialogos.inputs().back().title, "CAPTURA DO XML");
        EXPECT_TRUE(dialogos.inputs().back().prompt.startsWith(Q("ATENÇÃO!!!\r\nEXISTE UMA NOTA FISCAL EM PROCESSAMENTO!")));
        EXPECT_EQ(dialogos.paths().size(), arquivosPedidos);
        EXPECT_EQ(c.Text2->text(), chave);
        EXPECT_TRUE(c.Command2->isEnabled());
        EXPECT_EQ(c.txtVrNF->text(), vb::Format(32655.6, "Currency"));
        EXPECT_EQ(c.DBGrid2->rowCount(), 3);
        // Posted into another invoice than the one captured: refused, the capture stays.
        cabecalhoCaptura("7", "4568", "1");
        dialogos.expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Serie, Numero da NF-e diverge"));
        c.Command2->click();
        EXPECT_EQ(inst.linhasEntrada(), 0);
        EXPECT_FALSE(c.isUnloaded());
    });
    EXPECT_EQ(dialogos.inputs().size(), 5u);
    EXPECT_EQ(itensCapturados(), 3);

    // "1" drops it before the file is asked for.
    dialogos.queueInput("1").expectMsg(Q("não encontrado!"));
    captura("", [](frmEntradaCapXML&) {});
    EXPECT_EQ(itensCapturados(), 0);
    EXPECT_EQ(tmp()->Scalar("select count(*) from nfdados").toInt(), 0);
}

// A purchase capture left by the close box stays the purchase entry's: the product import
// neither offers it nor registers its items (the supplier's situation codes and cost are no
// product's); and the product import's own capture is, the other way, no purchase.
TEST_F(CapturaXmlJanela, CadaJanelaRetomaSoASuaCaptura)
{
    captura(arquivo, [](frmEntradaCapXML&) {});
    ASSERT_EQ(itensCapturados(), 3);
    const QString produtos = "select count(*) from produtos";
    const int cadastrados = inst.banco()->Scalar(produtos).toInt();

    dialogos.expectMsg(Q("EXISTE UMA NOTA FISCAL EM PROCESSAMENTO NA ENTRADA DE NOTAS"));
    {
        frmImporta importa;
        EXPECT_FALSE(importa.Load());
        EXPECT_TRUE(importa.isUnloaded());
    }
    EXPECT_TRUE(dialogos.inputs().empty());
    EXPECT_TRUE(compras::CadastraProdutos(inst.banco(), *tmp(), "01", clk::Date()).capturaAlheia);
    EXPECT_EQ(itensCapturados(), 3);
    EXPECT_EQ(inst.banco()->Scalar(produtos).toInt(), cadastrados);

    tmp()->Execute("update nfdados set Chave = '0'");
    dialogos.expectMsg(Q("EXISTE UMA IMPORTAÇÃO DE PRODUTOS EM PROCESSAMENTO"));
    {
        frmEntradaCapXML entrada;
        EXPECT_FALSE(entrada.Load());
    }
    EXPECT_TRUE(dialogos.inputs().empty());
    EXPECT_EQ(itensCapturados(), 3);
}

TEST_F(CapturaXmlJanela, FornecedorEscolhidoPeloDocumento)
{
    captura(arquivo, [&](frmEntradaCapXML& c) {
        dialogos.onModal<frmBuscaFornecedorXml>([](frmBuscaFornecedorXml& p) {
            EXPECT_EQ(p.Text2->text(), "11.222.333/0001-81");
            EXPECT_EQ(p.DBGrid1->rowCount(), 1);
            p.DBGrid1->setCurrentCell(0, 0);
            p.DBGrid1_DblClick();
            return 0;
        });
        c.txtsCodFor_DblClick();
        EXPECT_EQ(c.CodFornecedor, "7");
        EXPECT_EQ(c.txtsCodFor->text(), "7");
        c.Command3->click();
    });
}

// The supplier kept masked by an earlier release and saved again in the supplier register is
// kept bare: the picker, opened with the masked CNPJ the key gives, still lists it.
TEST_F(CapturaXmlJanela, FornecedorGuardadoSemMascaraEscolhidoPeloDocumento)
{
    {
        frmcadfornecedor f;
        f.Load();
        f.txtCdCli->setText("7");
        f.txtNr->setText("10");
        f.txtRua->setText("RUA DAS PALMEIRAS");
        f.txtBairro->setText("CENTRO");
        f.txtCEP->setText("01310100");
        f.txtnmfant->setText("DISTRIBUIDORA");
        f.Command1_Click();
        dialogos.verify();
    }
    ASSERT_EQ(inst.banco()->Scalar("select cpf from clientes where cdcli = 7").toString(), "11222333000181");
    for (const char* digitado : {"11.222.333/0001-81", "11222333000181", "222.333/0001"}) {
        SCOPED_TRACE(digitado);
        frmBuscaFornecedorXml p;
        p.Text2->setText(digitado);
        ASSERT_EQ(p.DBGrid1->rowCount(), 1);
    }
    captura(arquivo, [&](frmEntradaCapXML& c) {
        dialogos.onModal<frmBuscaFornecedorXml>([](frmBuscaFornecedorXml& p) {
            EXPECT_EQ(p.Text2->text(), "11.222.333/0001-81");
            EXPECT_EQ(p.DBGrid1->rowCount(), 1);
            p.DBGrid1->setCurrentCell(0, 0);
            p.DBGrid1_DblClick();
            return 0;
        });
        c.txtsCodFor_DblClick();
        EXPECT_EQ(c.CodFornecedor, "7");
        c.Command3->click();
    });
}

// A supplier's file with a DOCTYPE is no NF-e the authority issued: refused before a line of it
// is read, whether its entity names a local file or only a text, and nothing is captured.
TEST_F(CapturaXmlJanela, ArquivoComDoctypeRecusado)
{
    QFile inteiro(arquivo);
    ASSERT_TRUE(inteiro.open(QIODevice::ReadOnly));
    const QByteArray bytes = inteiro.readAll();
    const qsizetype fimDeclaracao = bytes.indexOf("?>") + 2;
    ASSERT_GT(fimDeclaracao, 1);
    const QByteArray doctypes[] = {
        "<!DOCTYPE nfeProc [<!ENTITY XXE SYSTEM \"file:///etc/passwd\">]>",
        "<!DOCTYPE nfeProc [<!ENTITY XXE \"EMPRESA FALSA\">]>",
        "<!DOCTYPE nfeProc>",
    };
    for (const QByteArray& doctype : doctypes) {
        SCOPED_TRACE(doctype.toStdString());
        const QString comDoctype = inst.root() + "doctype.xml";
        QFile f(comDoctype);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.left(fimDeclaracao) + doctype + bytes.mid(fimDeclaracao).replace("<xProd>", "<xProd>&XXE;"));
        f.close();
        dialogos.expectMsg(Q("--- ERRO --- Arquivo --> ") + comDoctype + Q(" não foi lido: XML inválido: o arquivo traz "
                                                                           "uma declaração DOCTYPE"));
        captura(comDoctype, [](frmEntradaCapXML&) { ADD_FAILURE() << "a janela devia ter fechado"; });
        dialogos.verify();
        EXPECT_EQ(itensCapturados(), 0);
        EXPECT_EQ(tmp()->Scalar("select count(*) from nfdados").toInt(), 0);
        EXPECT_EQ(inst.linhasEntrada(), 0);
    }
}

namespace {

// A supplier's NF-e 4.00 of many items, from the emitter and the number the purchase header
// holds; the first item carries the GTIN a product of the register has.
QString NotaGrandeDoFornecedor(int itens)
{
    QString texto = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc versao=\"4.00\"><NFe><infNFe versao=\"4.00\" "
        "Id=\"NFe35240511222333000181550010000045671123456780\"><ide><mod>55</mod><serie>1</serie><nNF>4567</nNF>"
        "<dhEmi>2024-05-14T10:15:00-03:00</dhEmi></ide><emit><CNPJ>11222333000181</CNPJ><xNome>FORNECEDOR</xNome>"
        "<enderEmit><UF>SP</UF></enderEmit><CRT>3</CRT></emit>\n");
    for (int i = 1; i <= itens; ++i)
        texto += QStringLiteral(
                     "<det nItem=\"%1\"><prod><cProd>F%1</cProd><cEAN>%2</cEAN><xProd>ITEM %1</xProd>"
                     "<NCM>73181500</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>1.5000</vUnCom>"
                     "<vProd>3.00</vProd></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><vBC>3.00</vBC>"
                     "<pICMS>18.00</pICMS><vICMS>0.54</vICMS></ICMS00></ICMS></imposto></det>\n")
                     .arg(i)
                     .arg(i == 1 ? QStringLiteral("7891234567895") : QStringLiteral("SEM GTIN"));
    return texto + QStringLiteral("</infNFe></NFe></nfeProc>\n");
}

}  // namespace

// A file of thousands of items keeps the window on screen while it is read, linked and
// written: the clerk sees each stage with its count moving, and neither closes the window nor
// starts anything else until the items are all in the grid.
TEST_F(CapturaXmlJanela, ArquivoGrandeMostraAndamentoENaoFechaNoMeio)
{
    const int itens = 3001;  // the last step of each stage is an uneven one
    const QString grande = inst.root() + "grande.xml";
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(NotaGrandeDoFornecedor(itens).toUtf8());
    }
    // What the screen shows each time the window repaints during the capture.
    QStringList vistos;
    bool fechamentoTentado = false;
    QTimer olho;
    olho.setInterval(0);
    QObject::connect(&olho, &QTimer::timeout, [&] {
        auto* c = Forms::find<frmEntradaCapXML>();
        if (!c || !c->capturando())
            return;
        if (vistos.isEmpty() || vistos.back() != c->lblAndamento->text())
            vistos << c->lblAndamento->text();
        EXPECT_TRUE(c->lblAndamento->isVisible());
        EXPECT_FALSE(c->Command2->isEnabled());
        EXPECT_FALSE(c->Command3->isEnabled());
        EXPECT_FALSE(c->DBGrid2->isEnabled());
        if (!fechamentoTentado && c->lblAndamento->text().startsWith(Q("Gravando os itens"))) {
            fechamentoTentado = true;
            dialogos.expectMsg(Q("Aguarde o fim da captura do XML (Gravando os itens"));
            c->close();
            EXPECT_FALSE(c->isUnloaded());
            // Nor does a second capture start inside the first.
            c->Command1_Click();
        }
    });
    olho.start();
    bool entregue = false;
    captura(grande, [&](frmEntradaCapXML& c) {
        entregue = true;
        EXPECT_FALSE(c.capturando());
        EXPECT_FALSE(c.lblAndamento->isVisibleTo(&c));
        EXPECT_EQ(c.DBGrid2->rowCount(), itens);
        EXPECT_TRUE(c.Command2->isEnabled());
        EXPECT_TRUE(c.Command3->isEnabled());
        EXPECT_TRUE(c.DBGrid2->isEnabled());
        EXPECT_EQ(c.DBGrid2->texto(0, "cdproi"), "7891");
    });
    olho.stop();
    dialogos.verify();
    EXPECT_TRUE(entregue);
    EXPECT_TRUE(fechamentoTentado);
    EXPECT_EQ(itensCapturados(), itens);
    EXPECT_EQ(tmp()->Scalar("select count(*) from nfdados").toInt(), 1);

    // Every stage is seen, in order, its count rising to its total.
    const QString total = QLocale().toString(itens);
    ConfereEtapasDoAndamento(vistos,
                             {{Q("Lendo o arquivo..."), {}},
                              {Q("Lendo os itens do XML... "), {}},
                              {Q("Gravando os itens... "), Q(" de ") + total},
                              {Q("Ligando os itens aos produtos... "), Q(" de ") + total},
                              {Q("Mostrando os itens..."), {}}},
                             total);
}
