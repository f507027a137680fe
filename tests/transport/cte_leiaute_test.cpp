// The CT-e layout in force (4.00) and what was authorised before it (3.00): the QR Code's address
// of every state in both environments and the rules over it; which layout a file is in and which
// layout an event about it goes out in; a CT-e authorised in 3.00 still read, listed, printed and
// packed for the accountant after the update.
#include "cte_fixture.h"
#include "cte_xml_apoio.h"

#include "nfe/esquema_pedido.h"
#include "nfe/leiaute_cte.h"
#include "nfe/regras_pedido.h"
#include "platform/text.h"
#include "standin_comandos.h"
#include "support/qt_env.h"
#include "support/recusa_esperada.h"
#include "support/xsd_check.h"
#include "transport/cte_copias.h"
#include "transport/estado_cte.h"
#include "testpaths.h"
#include "transport/frmCTE.h"

#include <QFile>
#include <QPushButton>

namespace {

const QString kSvrs = "https://dfe-portal.svrs.rs.gov.br/cte/qrCode";
const QString kSpProducao = "https://nfe.fazenda.sp.gov.br/CTeConsulta/qrCode";
const QString kSpHomologacao = "https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode";

// The CT-e authorised in layout 3.00 on 15/01/2024, as the monitor filed it then.
const QString kChave300 = "35240111222333000181570010000000771110000778";
QString Copia300()
{
    return QString::fromUtf8(NORDELIX_SOURCE_DIR "/tests/fixtures/cte/") + kChave300 + "-procCTe.xml";
}

}  // namespace

// Every state's authoriser (its own, SEFAZ Virtual de São Paulo or SEFAZ Virtual do RS) in both
// environments; a code that is no state has no address.
TEST(LeiauteCte, EnderecoDoQrCodeDeCadaEstado)
{
    struct Caso {
        const char* cUF;
        QString producao, homologacao;
    };
    const QString mg = "https://cte.fazenda.mg.gov.br/portalcte/sistema/qrcode.xhtml";
    const QString ms = "http://www.dfe.ms.gov.br/cte/qrcode";
    const QString pr = "http://www.fazenda.pr.gov.br/cte/qrcode";
    const std::vector<Caso> casos{
        {"31", mg, mg},
        {"50", ms, ms},
        {"51", "https://www.sefaz.mt.gov.br/cte/qrcode", "https://homologacao.sefaz.mt.gov.br/cte/qrcode"},
        {"41", pr, pr},
        {"35", kSpProducao, kSpHomologacao},
        {"16", kSpProducao, kSpHomologacao},  // AP, PE and RR: SEFAZ Virtual de São Paulo
        {"26", kSpProducao, kSpHomologacao},
        {"14", kSpProducao, kSpHomologacao},
        {"11", kSvrs, kSvrs},  // the smallest state code
        {"12", kSvrs, kSvrs}, {"13", kSvrs, kSvrs}, {"15", kSvrs, kSvrs}, {"17", kSvrs, kSvrs},
        {"21", kSvrs, kSvrs}, {"22", kSvrs, kSvrs}, {"23", kSvrs, kSvrs}, {"24", kSvrs, kSvrs},
        {"25", kSvrs, kSvrs}, {"27", kSvrs, kSvrs}, {"28", kSvrs, kSvrs}, {"29", kSvrs, kSvrs},
        {"32", kSvrs, kSvrs}, {"33", kSvrs, kSvrs}, {"42", kSvrs, kSvrs}, {"43", kSvrs, kSvrs},
        {"52", kSvrs, kSvrs},
        {"53", kSvrs, kSvrs},  // the largest
        {"10", {}, {}}, {"54", {}, {}}, {"99", {}, {}}, {"", {}, {}}, {"3", {}, {}},
    };
    int estados = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cUF);
        EXPECT_EQ(nfe::UrlQrCodeCte(c.cUF, "1"), c.producao);
        EXPECT_EQ(nfe::UrlQrCodeCte(c.cUF, "2"), c.homologacao);
        estados += c.producao.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(estados, 27);
    // The text the DACTE's QR Code carries: the address, the key and the environment.
    const QString chave = CteXmlInstall::ChaveCte("1");
    EXPECT_EQ(nfe::QrCodeCte(chave, "2"), kSpHomologacao + "?chCTe=" + chave + "&tpAmb=2");
    EXPECT_EQ(nfe::QrCodeCte("99" + chave.mid(2), "1"), "");
}

// An event about a CT-e of 3.00 or 4.00 goes in eventoCTe 4.00, the only event service since
// 01/02/2024; a CT-e of an older layout takes none.
TEST(LeiauteCte, LeiauteDoEventoDeCadaCte)
{
    EXPECT_EQ(nfe::VersaoCte(), "4.00");
    const std::pair<const char*, const char*> casos[] = {
        {"4.00", "4.00"}, {"3.00", "4.00"}, {" 3.00 ", "4.00"}, {"", "4.00"}, {"2.00", ""}, {"1.04", ""}, {"5.00", ""}};
    for (const auto& [cte, evento] : casos)
        EXPECT_EQ(nfe::LeiauteEventoCte(cte), evento) << cte;
}

// The QR Code the writer puts in passes the table; the authority's refusals of a missing one,
// another state's or environment's address, another key and a contingency signature in normal
// emission are the program's before the request leaves. A 3.00 document is not asked for it.
TEST(LeiauteCte, RegrasDoQrCode)
{
    Var.Ambiente = "1";
    CteXmlInstall inst;
    const QString chave = inst.conhecimentoCompleto("1");
    cte::PedidoCte p;
    p.serie = "1";
    p.numero = "1";
    p.modo = "N";
    p.ambiente = "1";
    p.horarioVerao = "0";
    p.agora = QTime(10, 0);
    QString erro;
    const auto xml = cte::MontaXmlCte(*inst.banco(), *inst.cte(), p, &erro);
    ASSERT_TRUE(xml) << erro.toStdString();
    const QString texto = QString::fromUtf8(*xml);
    const QString qr = kSpProducao + "?chCTe=" + chave + "&amp;tpAmb=1";
    ASSERT_TRUE(texto.contains("<qrCodCTe>" + qr + "</qrCodCTe>"));
    auto com = [&](const QString& outro) { return QString(texto).replace(qr, outro).toUtf8(); };
    const QString outra = CteXmlInstall::ChaveCte("2");
    struct Caso {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;
    };
    const std::vector<Caso> casos{
        {"como escrito", *xml, {}},
        {"sem o grupo", QString(texto).remove(QRegularExpression("\\s*<infCTeSupl>.*</infCTeSupl>",
                                                                 QRegularExpression::DotMatchesEverythingOption))
                            .toUtf8(),
         {"sem o QR Code do DACTE"}},
        {"endereço de MG", com(nfe::UrlQrCodeCte("31", "1") + "?chCTe=" + chave + "&amp;tpAmb=1"),
         {"não é o da SEFAZ autorizadora do estado 35 no ambiente 1", kSpProducao}},
        {"endereço de homologação", com(kSpHomologacao + "?chCTe=" + chave + "&amp;tpAmb=1"), {"autorizadora"}},
        {"chave de outro CT-e", com(kSpProducao + "?chCTe=" + outra + "&amp;tpAmb=1"), {"não traz a chave", chave}},
        {"assinatura em emissão normal", com(qr + "&amp;sign=QUJD"), {"não leva a assinatura (sign)"}},
        {"CT-e 3.00 sem o grupo", QString(texto)
                                      .replace("versao=\"4.00\"", "versao=\"3.00\"")
                                      .remove(QRegularExpression("\\s*<infCTeSupl>.*</infCTeSupl>",
                                                                 QRegularExpression::DotMatchesEverythingOption))
                                      .toUtf8(),
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusa(nfe::RecusaRegras(c.pedido), c.recusa);
    }
    // The check the program runs before the request leaves: the 4.00 request passes the schemas
    // it ships; the same CT-e in 3.00 is refused, saying why.
    EXPECT_EQ(nfe::RecusaEsquema(*xml), "");
    ConfereRecusa(nfe::RecusaEsquema(QString(texto).replace("versao=\"4.00\"", "versao=\"3.00\"").toUtf8()),
                  {"leiaute \"3.00\" do CT-e", "só o leiaute 4.00"});
}

// A CT-e authorised in layout 3.00 before the update: its copy is read as the layout it is in
// (its protocol, its layout, the event's layout), the list shows it authorised, its DACTE is
// printed again from it, and the month's package for the accountant carries it.
TEST(CteAutorizadoEm300, LidoImpressoEEnviadoDepoisDaAtualizacao)
{
    janelas::Reinicia();
    CteInstall inst;
    DialogScript dialogs;
    const QDate emissao(2024, 1, 15);
    inst.conhecimento("1", "77", "2024-01-15", "A", kChave300, "REMETENTE LTDA", "24681357000140", 1000);
    const QString copia = cte::XmlAutorizado(emissao, kChave300);
    QDir().mkpath(QFileInfo(copia).path());
    ASSERT_TRUE(QFile::copy(Copia300(), copia));

    QFile f(copia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    EXPECT_EQ(nfe::VersaoDoCte(conteudo), "3.00");
    EXPECT_EQ(nfe::LeiauteEventoCte(nfe::VersaoDoCte(conteudo)), "4.00");
    EXPECT_EQ(cte::ProtocoloAutorizado(emissao, kChave300), "135240000077001");

    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_EQ(w.XmlAutorizadoLinha, copia);
    for (QPushButton* b : {w.Command6, w.Command7, w.Command10})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    EXPECT_FALSE(w.Command11->isEnabled());
    StandInComandos monitor(inst.monitor(), inst.root() + "pdf/");
    w.Command10->click();
    EXPECT_EQ(monitor.Processa(), 1);
    EXPECT_EQ(monitor.impressos(), QStringList{copia});

    QString erro;
    QList<pacote::Recusado> recusados;
    const auto pacote = cte::PreparaMovimento(QFileInfo(copia).path(), &erro, nullptr, &recusados);
    ASSERT_TRUE(pacote) << erro.toStdString();
    for (const pacote::Recusado& r : recusados)
        ADD_FAILURE() << r.arquivo.toStdString() << ": " << r.motivo.toStdString();
    EXPECT_EQ(*pacote, QStringList{QFileInfo(copia).fileName()});
    w.Unload();
    EXPECT_TRUE(dialogs.messages().empty());
    janelas::Reinicia();
}
