// The MDF-e's CIOT (rule 684, from 23/11/2026 in production and 21/09/2026 in homologation): a
// road manifest of a carrier (tpEmit 1), or of a shop's own cargo in a third party's vehicle
// (tpTransp written), is refused without infCIOT on and after the environment's day; the entry
// window asks for the CIOT and who generated it before it transmits, keeps them, and the request
// carries them.
#include "mdfe_transmissao_apoio.h"
#include "mdfe_xml_apoio.h"

#include "nfe/regras_pedido.h"
#include "nfe/vigencia_regras.h"
#include "platform/clock.h"
#include "platform/xml.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/xsd_check.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/mdfe_pagamento.h"
#include "transport/mdfe_xml.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const QDate kDia684(2026, 11, 23);
// Homologation came first (NT MDF-e 2026.001: "Homologação 21/09/2026 | Produção 23/11/2026").
const QDate kDia684Homologacao(2026, 9, 21);

// The manifests the rule reads: a carrier's full load of one CT-e (paid), a carrier's load of
// two CT-e (no payment asked), a shop's own cargo in a third party's tractor (tpTransp 2, paid),
// and in its own tractor (no tpTransp).
enum class Manifesto { Prestador, PrestadorDeDoisCte, CargaPropriaDeTerceiro, CargaPropriaPropria };

void Monta(MdfeXmlInstall& i, const QString& n, Manifesto m, const QDate& dia, const QString& docCiot = {})
{
    // The key names the month of issue.
    const QVariantMap datas{{"dte", dia.toString(Qt::ISODate)}, {"dtv", dia.addDays(1).toString(Qt::ISODate)},
                            {"Chave", *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, dia, "1", n)}};
    if (m == Manifesto::Prestador || m == Manifesto::PrestadorDeDoisCte) {
        QVariantMap c = MdfeXmlInstall::Seguro();
        c.insert(datas);
        c.insert({{"tpemit", "1"}, {"RNTRC", "12345678"}, {"NCM", "12019000"}, {"vrcarga", m == Manifesto::Prestador ? 10.0 : 20.0},
                   {"peso", m == Manifesto::Prestador ? 1.0 : 2.0}});
        i.manifesto(n, c);
        i.documento(n, MdfeInstall::Chave("1", QString::number(100 + n.toInt()), "57"), "41PR", "06902CURITIBA", 10, 1);
        if (m == Manifesto::Prestador) {
            i.pagamento(n, MdfeXmlInstall::Pagamento(false, docCiot));
            return;
        }
        i.documento(n, MdfeInstall::Chave("1", QString::number(200 + n.toInt()), "57"), "41PR", "06902CURITIBA", 10, 1);
        if (!docCiot.isEmpty())
            mdfe::GravaCiot(i.banco(), "1", n, "123456789012", docCiot);
        return;
    }
    QVariantMap c = datas;
    c.insert({{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}, {"ncm", "12019000"}});
    if (m == Manifesto::CargaPropriaDeTerceiro) {
        c.insert("tptransp", "2");
        i.manifesto(n, c);
        i.proprietario(n, QString::fromUtf8("Tração"), "24681357000140", "123456", "2 - Outros");
    } else {
        i.manifesto(n, c);
    }
    i.documento(n, MdfeInstall::Chave("1", QString::number(100 + n.toInt()), "55"), "41PR", "06902CURITIBA", 10, 1);
    if (m == Manifesto::CargaPropriaDeTerceiro)
        i.pagamento(n, MdfeXmlInstall::Pagamento(false, docCiot));
}

}  // namespace

// Each manifest the rule reads, the day before its first day and that day, in each environment
// (production 23/11/2026, homologation 21/09/2026): written before, refused on the day naming the
// rule and that environment's day; with its CIOT, or of its own tractor, written. Between the
// two days homologation refuses what production still takes.
TEST(MdfeCiot, Regra684NoDiaAnteriorENoDia)
{
    MdfeXmlInstall inst;
    struct Caso {
        const char* nome;
        Manifesto m;
        QString docCiot;
        bool recusadaNoDia;
    };
    const std::vector<Caso> casos{
        {"prestador sem CIOT", Manifesto::Prestador, {}, true},
        {"carga propria em veiculo de terceiro sem CIOT", Manifesto::CargaPropriaDeTerceiro, {}, true},
        {"prestador de dois CT-e sem CIOT", Manifesto::PrestadorDeDoisCte, {}, true},
        {"prestador com CIOT", Manifesto::Prestador, "529.982.247-25", false},
        {"prestador de dois CT-e com o CIOT pedido", Manifesto::PrestadorDeDoisCte, "529.982.247-25", false},
        {"carga propria de terceiro com CIOT de CNPJ", Manifesto::CargaPropriaDeTerceiro, "24681357000140", false},
        {"carga propria em veiculo proprio", Manifesto::CargaPropriaPropria, {}, false},
    };
    QTemporaryDir copias;
    QStringList validos;
    int n = 0;
    for (const Caso& c : casos) {
        for (const char* ambiente : {"1", "2"}) {
            const QDate primeiro = QString(ambiente) == "2" ? kDia684Homologacao : kDia684;
            for (const QDate& dia : {primeiro.addDays(-1), primeiro, kDia684.addDays(-1)}) {
                SCOPED_TRACE(std::string(c.nome) + " tpAmb " + ambiente + " " + dia.toString(Qt::ISODate).toStdString());
                clk::TestClock relogio(QDateTime(dia, QTime(9, 0)));
                const QString numero = QString::number(++n);
                Monta(inst, numero, c.m, dia, c.docCiot);
                const mdfe::PedidoMdfe p{"1", numero, "N", ambiente, "0", QTime(8, 30)};
                const auto r = mdfe::GeraXmlMdfe(*inst.banco(), p);
                if (c.recusadaNoDia && dia >= primeiro) {
                    EXPECT_FALSE(r.ok);
                    for (const QString& t : QStringList{"CIOT", primeiro.toString("dd/MM/yyyy"), "NT MDF-e 2026.001", "Regra 684"})
                        EXPECT_TRUE(r.erro.contains(t)) << r.erro.toStdString() << " / " << t.toStdString();
                    continue;
                }
                ASSERT_TRUE(r.ok) << r.erro.toStdString();
                const QString texto = MdfeXmlInstall::Le(r.caminho);
                EXPECT_EQ(texto.contains("<infCIOT>"), !c.docCiot.isEmpty());
                const QString copia = copias.path() + "/" + numero + ".xml";
                ASSERT_TRUE(QFile::copy(fs::Resolve(r.caminho), copia));
                validos << copia;
            }
        }
    }
    EXPECT_TRUE(xsdcheck::Valida(validos));
}

// "Transmitir" on a manifest the authority refuses without its CIOT: the window asks for the CIOT
// and who generated it, refusing a code that is not 12 digits and a document whose check digits
// do not match, keeps them, and the request handed over carries them and meets the schema; the
// clerk who gives up sends nothing. The day before, nothing is asked. The installation is in
// homologation, where the rule applies from 21/09/2026.
TEST(MdfeCiot, JanelaPedeCiotETransmiteComInfCiot)
{
    struct Caso {
        const char* nome;
        QDate dia;
        bool pergunta, desiste;
    };
    const std::vector<Caso> casos{
        {"vespera", kDia684Homologacao.addDays(-1), false, false},
        {"no dia", kDia684Homologacao, true, false},
        {"no dia, desistindo", kDia684Homologacao, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MdfeXmlInstall inst;
        ASSERT_EQ(nfe::AmbienteConfigurado(), "2");
        clk::TestClock relogio(QDateTime(c.dia, QTime(9, 0)));
        Monta(inst, "5", Manifesto::PrestadorDeDoisCte, c.dia);
        // The transmission window writes the request as it does and reports it not authorised.
        QString pedido;
        janelas::Registra("frmMDF_XML", [&pedido, &inst] {
            const mdfe::PedidoMdfe p{Var.SerieDocumento, Var.NumeroDocumento, Var.ModoGeracaoXml, Var.Ambiente, "0",
                                     QTime(8, 30)};
            const auto r = mdfe::GeraXmlMdfe(*inst.banco(), p);
            EXPECT_TRUE(r.ok) << r.erro.toStdString();
            pedido = r.caminho;
        });
        DialogScript dialogs;
        frmMDF_EMSS w;
        AbreManifestoNaJanela(w, "5");
        if (c.pergunta && c.desiste) {
            dialogs.queueInputCancel();
            dialogs.expectMsg("MDF-e não transmitido");
        } else if (c.pergunta) {
            // 11 digits, then a CPF whose check digits do not match, then the right ones.
            dialogs.queueInput("12345678901").queueInput("529.982.247-25");
            dialogs.queueInput("123456789012").queueInput("529.982.247-52");
            dialogs.queueInput("123456789012").queueInput("529.982.247-25");
            dialogs.expectMsg("MDF-e não autorizado!");
        } else {
            dialogs.expectMsg("MDF-e não autorizado!");
        }
        w.Command4->click();
        dialogs.verify();
        if (c.pergunta) {
            ASSERT_GE(dialogs.inputs().size(), 1u);
            const QString primeira = dialogs.inputs().front().prompt;
            for (const char* t : {"CIOT", "21/09/2026", "NT MDF-e 2026.001", "12 dígitos"})
                EXPECT_TRUE(primeira.contains(QString::fromUtf8(t))) << primeira.toStdString() << " / " << t;
        }
        if (c.desiste) {
            EXPECT_TRUE(pedido.isEmpty());
            EXPECT_FALSE(inst.banco()->Scalar("select 1 from MDFPag").isValid());
            continue;
        }
        ASSERT_FALSE(pedido.isEmpty());
        xml::Document d;
        ASSERT_TRUE(d.LoadFile(pedido));
        if (!c.pergunta) {
            EXPECT_TRUE(d.SelectSingleNode("//infCIOT").isNull());
        } else {
            EXPECT_EQ(dialogs.inputs().size(), 6u);
            EXPECT_TRUE(dialogs.inputs()[2].prompt.contains("12 dígitos"));
            EXPECT_TRUE(dialogs.inputs()[4].prompt.contains("inválido"));
            EXPECT_EQ(d.SelectSingleNode("//infCIOT/CIOT").text(), "123456789012");
            EXPECT_EQ(d.SelectSingleNode("//infCIOT/CPF").text(), "52998224725");
            // Kept where the writer reads it, and no payment written for it.
            EXPECT_EQ(inst.banco()->Scalar("select docCIOT from MDFPag where mdfnr = '5'").toString(), "52998224725");
            EXPECT_TRUE(d.SelectSingleNode("//infPag").isNull());
        }
        EXPECT_TRUE(xsdcheck::Valida({pedido}));
        janelas::Retira("frmMDF_XML");
    }
}

// The CIOT typed at "Transmitir" goes to the manifest transmitted alone: another manifest with its
// own payment and no CIOT yet (6, keyed beside 5) keeps its payment as it was.
TEST(MdfeCiot, CiotDigitadoSoNoManifestoTransmitido)
{
    MdfeXmlInstall inst;
    clk::TestClock relogio(QDateTime(kDia684, QTime(9, 0)));
    Monta(inst, "5", Manifesto::Prestador, kDia684);
    Monta(inst, "6", Manifesto::Prestador, kDia684);
    auto pagamento = [&inst](const char* numero) {
        QStringList out;
        auto rs = inst.banco()->OpenRecordset("select * from MDFPag where serie = '1' and mdfnr = ? order by rowid", {numero});
        for (; !rs.Eof(); rs.MoveNext())
            for (int i = 0; i < rs.FieldCount(); ++i)
                out << rs.FieldName(i) + "=" + rs[i].toString();
        return out;
    };
    const QStringList pagamento6 = pagamento("6");
    ASSERT_FALSE(pagamento6.isEmpty());
    janelas::Registra("frmMDF_XML", [] { Var.ProcessoConcluido = "N"; });
    DialogScript dialogs;
    Var.NovoManifesto = "N";
    frmMDF_EMSS w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtCtenr->setText("5");
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtCtenr->setFocus();
    qtenv::keyClick(w.txtCtenr, Qt::Key_Return);
    dialogs.queueInput("123456789012").queueInput("529.982.247-25");
    dialogs.expectMsg("MDF-e não autorizado!");
    w.Command4->click();  // "Transmitir"
    dialogs.verify();
    EXPECT_EQ(inst.banco()->Scalar("select CIOT from MDFPag where mdfnr = '5'").toString(), "123456789012");
    EXPECT_EQ(pagamento("6"), pagamento6);
    janelas::Retira("frmMDF_XML");
}
