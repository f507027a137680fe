// The month's packages of the CT-e list and of the manifest history with a monitor that files the
// authorised copy of some documents and only answers for others: the package carries the filed
// ones and names the others (number and key) before it is done; a month that holds only documents
// authorised by their answer is never called empty.
#include "support/documento_valido.h"
#include "cte_transmissao_apoio.h"
#include "mdfe_eventos_apoio.h"
#include "mdfe_transmissao_apoio.h"

#include "maintenance/frmcompactapasta.h"
#include "output/frmenviaemail.h"
#include "platform/fs.h"
#include "platform/zipio.h"
#include "shell/modaddzip.h"
#include "standin_uninfe_mdfe.h"
#include "support/dias_do_pacote.h"
#include "support/duas_copias.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"
#include "transport/conhecimento.h"
#include "transport/cte_copias.h"
#include "transport/manifesto.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"
#include "transport/frmCTE.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/frmMDF_XML.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSet>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>

#include <cerrno>

namespace {

// The cancellation of that document (CT-e or MDF-e by the key's model) as the authority answered
// it; the event alone, never filed.
transporte::EventoLido CancelamentoRespondido(const QString& chave)
{
    const bool cte = chave.mid(20, 2) == "57";
    const auto ev = transporte::LeEvento(
        EventoRegistrado(chave + (cte ? "_110111_01-procEventoCTe.xml" : "_110111_01-procEventoMDFe.xml")));
    EXPECT_TRUE(ev);
    return ev.value_or(transporte::EventoLido{});
}

QStringList AnexosDoPacote(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// How the month's documents were authorised: the monitor filed the copy, or answered alone.
struct CasoPacoteMes {
    const char* nome;
    QList<bool> arquivados;  // one per document, numbered from 1
};

const CasoPacoteMes kMesesDoPacote[] = {
    {"arquivado e so respondido", {true, false}},
    {"so respondido", {false}},
    {"dois so respondidos, um arquivado no meio", {false, true, false}},
    {"so arquivado", {true}},
};

}  // namespace

namespace {

// CT-e numero handed over through the transmission window and authorised, its copy filed or only
// the answer written.
void AutorizaCte(CteTransmissaoEstrada& e, const QString& numero, bool arquiva, const QDate& dia = {})
{
        // Keyed and sent on its own day, its key of that month.
        if (dia.isValid())
            e.relogio.Set(QDateTime(dia, QTime(10, 0)));
        e.inst.conhecimentoCompleto(
            numero, dia.isValid() ? QVariantMap{{"dte", db::DateIso(dia)},
                                                {"Chave", *cte::ChaveCte("35", CteXmlInstall::kCnpjEmitente, dia, "1", numero)}}
                                  : QVariantMap{});
        e.resposta->arquiva = arquiva;
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = numero;
        Var.ModoGeracaoXml = "N";
        Var.ProcessoConcluido = "N";
        e.dialogs.onModal<frmCTE_GeraXML>([](frmCTE_GeraXML&) { return 0; });
        janelas::Abre("frmCTE_GeraXML");
        ASSERT_EQ(e.ok(numero), "A");
}

}  // namespace

TEST(PacoteCteDoMes, LevaOsArquivadosENomeiaOsSoRespondidos)
{
    for (const CasoPacoteMes& c : kMesesDoPacote) {
        SCOPED_TRACE(c.nome);
        CteTransmissaoEstrada e;
        for (int i = 0; i < c.arquivados.size(); ++i)
            AutorizaCte(e, QString::number(i + 1), c.arquivados[i]);

        // The owner's list: every authorised CT-e of the month, with the copy where one is filed.
        const QList<pacote::Autorizado> lista = cte::AutorizadosDoMes(*e.inst.cte(), QDate(2026, 5, 1));
        ASSERT_EQ(lista.size(), c.arquivados.size());
        for (int i = 0; i < lista.size(); ++i)
            EXPECT_EQ(lista[i].arquivo.isEmpty(), !c.arquivados[i]) << i;
        EXPECT_TRUE(cte::AutorizadosDoMes(*e.inst.cte(), QDate(2026, 4, 1)).isEmpty());
        EXPECT_TRUE(cte::AutorizadosDoMes(*e.inst.cte(), QDate(2026, 6, 1)).isEmpty());

        e.inst.escreveDados("email.ini", {"cte@x.com|0", "", "127.0.0.1", "25", "usuario"});
        e.inst.escrevePrograma("email.ini", {"0"});
        e.dialogs.onModal<frmcompactapasta>([](frmcompactapasta&) { return 0; });
        QStringList anexos;
        e.dialogs.onModal<frmenviaemail>([&](frmenviaemail& m) {
            anexos = AnexosDoPacote(m.List1);
            return 0;
        });
        frmCTE w;
        ASSERT_TRUE(qtenv::showActive(&w));
        const bool algumArquivado = c.arquivados.contains(true);
        const bool algumSoRespondido = c.arquivados.contains(false);
        e.dialogs.queueInput("052026");
        if (algumSoRespondido)
            e.dialogs.expectMsg(Q("fora do pacote"));
        w.Command8_Click();
        e.dialogs.verify();
        const QString aviso = algumSoRespondido ? e.dialogs.messages().back().prompt : QString();
        EXPECT_FALSE(aviso.contains("Sem Movimento")) << aviso.toStdString();
        const QStringList naPasta = fs::ListFiles(cte::PastaMovimento(), "*-procCTe.xml");
        for (int i = 0; i < c.arquivados.size(); ++i) {
            const QString chave = CteXmlInstall::ChaveCte(QString::number(i + 1));
            EXPECT_EQ(naPasta.contains(chave + "-procCTe.xml", Qt::CaseInsensitive), c.arquivados[i]) << i;
            // Named by number and key exactly when left out.
            EXPECT_EQ(aviso.contains(Q("CT-e Nº %1 Série 1 - Chave %2").arg(i + 1).arg(chave)), !c.arquivados[i]) << i;
        }
        // Nothing filed: nothing goes, and the clerk was told so with the names.
        EXPECT_EQ(anexos.isEmpty(), !algumArquivado);
        if (!algumArquivado) {
            EXPECT_TRUE(aviso.contains("Nada foi enviado")) << aviso.toStdString();
        }
    }
}

TEST(PacoteCteDoMes, MesSemNadaAutorizadoSemMovimento)
{
    CteTransmissaoEstrada e;
    AutorizaCte(e, "1", false);
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    e.dialogs.queueInput("042026").expectMsg("Sem Movimento!");
    w.Command8_Click();
    e.dialogs.verify();
}

// The package clicked again, for one month then another and back: the archive mailed holds the
// month asked for alone, nothing of the package before it, and the earlier packages set aside are
// never inside the work folder and are gone once removed.
TEST(PacoteCteDoMes, CadaCliqueLevaSoOMesPedido)
{
    CteTransmissaoEstrada e;
    const QDate maio(2026, 5, 12), junho(2026, 6, 3);
    AutorizaCte(e, "1", true, maio);
    AutorizaCte(e, "2", true, junho);
    AutorizaCte(e, "3", true, junho);
    const auto arquivo = [&](const char* numero, const QDate& dia) {
        return (*cte::ChaveCte("35", CteXmlInstall::kCnpjEmitente, dia, "1", numero) + "-procCTe.xml").toLower();
    };
    e.inst.escreveDados("email.ini", {"cte@x.com|0", "", "127.0.0.1", "25", "usuario"});
    e.inst.escrevePrograma("email.ini", {"0"});
    e.dialogs.onModal<frmcompactapasta>([](frmcompactapasta&) {
        ADD_FAILURE() << "the package window stayed open";
        return 0;
    });
    QStringList noPacote;
    e.dialogs.onModal<frmenviaemail>([&](frmenviaemail& m) {
        const QStringList anexos = AnexosDoPacote(m.List1);
        EXPECT_EQ(anexos.size(), 1);
        noPacote.clear();
        for (const QString& entrada : zipio::ListEntries(anexos.value(0)))
            noPacote << entrada.toLower();
        noPacote.sort();
        return 0;
    });
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    const struct {
        const char* mes;
        QStringList arquivos;
    } cliques[] = {
        {"052026", {arquivo("1", maio)}},
        {"062026", {arquivo("2", junho), arquivo("3", junho)}},
        {"052026", {arquivo("1", maio)}},
    };
    for (const auto& c : cliques) {
        SCOPED_TRACE(c.mes);
        e.dialogs.queueInput(c.mes);
        w.Command8_Click();
        e.dialogs.verify();
        QStringList esperados = c.arquivos;
        esperados.sort();
        EXPECT_EQ(noPacote, esperados);
        EXPECT_FALSE(w.lblprogresso->isVisible());
        const QStringList naPasta =
            QDir(cte::PastaMovimento()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(naPasta.size(), c.arquivos.size() + 1) << naPasta.join(' ').toStdString();  // and CTe.zip
    }
    // Of the clicks' folders only the last click's is left, and nothing lies beside the work folder.
    fs::WaitForSetAsideRemovals();
    EXPECT_EQ(QDir(cte::PastaMovimentos()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(cte::PastaMovimento().chopped(1)).fileName()});
    EXPECT_TRUE(QDir(Var.PastaPrograma).entryList({".TempMovCte*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// Two copies of the program on one program folder, each clerk clicking the package for another
// month at once, the first held between its gathering and its packing while the second gathers
// and packs: each package holds its own month whole and nothing of the other.
TEST(PacoteCteDoMes, DuasCopiasNoMesmoProgramaCadaUmaComOSeuMes)
{
    CteTransmissaoEstrada e;
    const QDate maio(2026, 5, 12), junho(2026, 6, 3);
    AutorizaCte(e, "1", true, maio);
    AutorizaCte(e, "2", true, junho);
    AutorizaCte(e, "3", true, junho);
    const auto arquivo = [&](const char* numero, const QDate& dia) {
        return (*cte::ChaveCte("35", CteXmlInstall::kCnpjEmitente, dia, "1", numero) + "-procCTe.xml").toLower();
    };
    // The click's work as the CT-e list runs it: the owner's month, the gathering in the click's
    // folder, the pause between, the packing of that folder; the archive's entries.
    const auto clique = [&](const QString& mesAno, const QDate& dia) {
        const QList<pacote::Autorizado> autorizados = cte::AutorizadosDoMes(*e.inst.cte(), dia);
        return [=]() -> QByteArray {
            const cte::Movimento m = cte::ReuneMovimento(fs::Join(Var.PastaAutorizados, mesAno), autorizados);
            if (!m.copiados)
                return "erro: " + m.erro.toUtf8();
            pacote::AntesDeEmpacotar(m.pasta);
            const QString zip = fs::Join(m.pasta, "CTe.zip");
            if (const auto r = modaddzip::CompactaPasta(zip, m.pasta); !r)
                return "erro: " + r.erro.toUtf8();
            QStringList entradas;
            for (const QString& entrada : zipio::ListEntries(zip))
                entradas << entrada.toLower();
            entradas.sort();
            return entradas.join(u'|').toUtf8();
        };
    };
    const QString sinais = e.inst.root() + "sinais/";
    ASSERT_TRUE(QDir().mkpath(sinais));
    const auto [primeira, segunda] =
        duascopias::AoMesmoTempo(clique("052026", maio), clique("062026", junho), sinais);
    ASSERT_TRUE(primeira && segunda);
    EXPECT_EQ(QString::fromUtf8(*primeira), arquivo("1", maio));
    QStringList junhoInteiro{arquivo("2", junho), arquivo("3", junho)};
    junhoInteiro.sort();
    EXPECT_EQ(QString::fromUtf8(*segunda), junhoInteiro.join(u'|'));
}

namespace {

// What a line showed each time it was painted.
class PinturasDaLinha : public QObject {
public:
    explicit PinturasDaLinha(QLabel* linha) : linha_(linha) { linha->installEventFilter(this); }
    QStringList textos;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == linha_ && e->type() == QEvent::Paint)
            textos << linha_->text();
        return false;
    }

private:
    QLabel* linha_;
};

}  // namespace

// The list answers while it gathers: before the package goes to the e-mail window, its line was
// painted with how far the gathering had gone, not left standing on its first words unpainted.
TEST(PacoteCteDoMes, ALinhaMostraOAndamentoEnquantoReune)
{
    CteTransmissaoEstrada e;
    AutorizaCte(e, "1", true);
    AutorizaCte(e, "2", true);
    e.inst.escreveDados("email.ini", {"cte@x.com|0", "", "127.0.0.1", "25", "usuario"});
    e.inst.escrevePrograma("email.ini", {"0"});
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    PinturasDaLinha pinturas(w.lblprogresso);
    e.dialogs.onModal<frmcompactapasta>([](frmcompactapasta&) {
        ADD_FAILURE() << "the package window stayed open";
        return 0;
    });
    QStringList antesDoPacote;
    e.dialogs.onModal<frmenviaemail>([&](frmenviaemail&) {
        antesDoPacote = pinturas.textos;
        return 0;
    });
    e.dialogs.queueInput("052026");
    w.Command8_Click();
    e.dialogs.verify();
    static const QRegularExpression andamento(Q("^Aguarde\\.\\.\\.reunindo informações\\.\\.\\. [1-9][0-9]*$"));
    EXPECT_TRUE(std::any_of(antesDoPacote.cbegin(), antesDoPacote.cend(),
                            [](const QString& t) { return andamento.match(t).hasMatch(); }))
        << antesDoPacote.join(" / ").toStdString();
}

// While the month's package is gathered (the list answering meanwhile), a second click on its
// button starts no second package and closing the list ends nothing: one package is packed and
// mailed, the list stays open, and the button works again once the package is done.
TEST(PacoteCteDoMes, SegundoCliqueEFecharDuranteOPacoteNaoFazemNada)
{
    CteTransmissaoEstrada e;
    AutorizaCte(e, "1", true);
    AutorizaCte(e, "2", false);
    e.inst.escreveDados("email.ini", {"cte@x.com|0", "", "127.0.0.1", "25", "usuario"});
    e.inst.escrevePrograma("email.ini", {"0"});
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    e.dialogs.onModal<frmcompactapasta>([](frmcompactapasta&) {
        ADD_FAILURE() << "the package window stayed open";
        return 0;
    });
    e.dialogs.onModal<frmenviaemail>([](frmenviaemail&) { return 0; });
    bool fechou = true;
    e.dialogs.queueInput("052026").expectMsg(Q("fora do pacote"), dlg::vbOK, [&] {
        w.Command8->click();
        w.Command8_Click();
        fechou = w.close();
    });
    w.Command8_Click();
    e.dialogs.verify();
    EXPECT_FALSE(fechou);
    EXPECT_TRUE(w.isVisible());
    for (const char* janela : {"frmcompactapasta", "frmenviaemail"})
        EXPECT_EQ(std::count(e.dialogs.modals().begin(), e.dialogs.modals().end(), QString(janela)), 1) << janela;
    EXPECT_TRUE(w.Command8->isEnabled());
    EXPECT_TRUE(w.close());
}

// A package whose work folder cannot be made (a file of its name in the program folder, which
// no user's rights get past) is refused with the reason: nothing gathered elsewhere, nothing
// packed or mailed.
TEST(PacoteCteDoMes, PastaDeTrabalhoQueNaoSeFazRecusaOClique)
{
    CteTransmissaoEstrada e;
    AutorizaCte(e, "1", true);
    ASSERT_TRUE(text::WriteAllLines(fs::Join(Var.PastaPrograma, "TempMovCte"), {"do usuario"}));
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    e.dialogs.queueInput("052026").expectMsg(Q("Não foi possível esvaziar a pasta ") + cte::PastaMovimentos());
    w.Command8_Click();
    e.dialogs.verify();
    for (const char* janela : {"frmcompactapasta", "frmenviaemail"})
        EXPECT_EQ(std::count(e.dialogs.modals().begin(), e.dialogs.modals().end(), QString(janela)), 0) << janela;
    EXPECT_FALSE(w.lblprogresso->isVisible());
    EXPECT_EQ(text::ReadAllLines(fs::Join(Var.PastaPrograma, "TempMovCte")).value_or(QStringList()),
              QStringList{"do usuario"});
}

// ---- The manifest history's "ENVIAR XML DO MÊS" ----

namespace {

// Manifest numero transmitted through its window, its copy filed or only the answer written; each
// of its own vehicle (the authority refuses a second open manifest of one).
void AutorizaMdfe(MdfeTransmissaoEstrada& e, const QString& numero, bool arquiva, const QDate& dia = {})
{
        QVariantMap colunas{{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}, {"placa", "ABC1D2" + numero}};
        if (dia.isValid()) {
            e.relogio.Set(QDateTime(dia, QTime(10, 0)));
            colunas.insert("dte", db::DateIso(dia));
            colunas.insert("Chave", mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, dia, "1", numero).value_or(QString()));
        }
        e.inst.manifesto(numero, colunas);
        e.inst.documento(numero, MdfeInstall::Chave("1", QString::number(20 + numero.toInt())), "41PR", "06902CURITIBA",
                         10, 1);
        e.resposta->arquiva = arquiva;
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = numero;
        Var.ModoGeracaoXml = "N";
        Var.ProcessoConcluido = "N";
        e.dialogs.onModal<frmMDF_XML>([](frmMDF_XML&) { return 0; });
        janelas::Abre("frmMDF_XML");
        ASSERT_EQ(e.ok("mdf", "mdfnr", numero), "S");
}

}  // namespace

TEST(PacoteMdfeDoMes, LevaOsArquivadosENomeiaOsSoRespondidos)
{
    for (const CasoPacoteMes& c : kMesesDoPacote) {
        SCOPED_TRACE(c.nome);
        MdfeTransmissaoEstrada e;
        for (int i = 0; i < c.arquivados.size(); ++i)
            AutorizaMdfe(e, QString::number(i + 1), c.arquivados[i]);
        const QList<pacote::Autorizado> lista = mdfe::AutorizadosDoMes(*e.inst.banco(), QDate(2026, 5, 1));
        ASSERT_EQ(lista.size(), c.arquivados.size());

        QStringList anexos;
        e.dialogs.onModal<frmenviaemail>([&](frmenviaemail& m) {
            anexos = AnexosDoPacote(m.List1);
            return 0;
        });
        frmMDF_Reimp w;
        ASSERT_TRUE(w.Load());
        const bool algumArquivado = c.arquivados.contains(true);
        const bool algumSoRespondido = c.arquivados.contains(false);
        e.dialogs.queueInput("052026");
        if (algumSoRespondido)
            e.dialogs.expectMsg(Q("fora do pacote"));
        if (algumArquivado)
            e.dialogs.expectMsg("Conta email");
        w.Command3_Click();
        e.dialogs.verify();
        QString aviso;
        for (const auto& m : e.dialogs.messages())
            if (m.prompt.contains(Q("fora do pacote")))
                aviso = m.prompt;
        EXPECT_EQ(aviso.isEmpty(), !algumSoRespondido);
        EXPECT_FALSE(aviso.contains(Q("Nenhum MDF-e autorizado")));
        for (int i = 0; i < c.arquivados.size(); ++i) {
            const QString chave = lista[i].chave;
            EXPECT_EQ(anexos.join('|').contains(chave + "-procMDFe.xml", Qt::CaseInsensitive), c.arquivados[i]) << i;
            EXPECT_EQ(aviso.contains(Q("MDF-e Nº %1 Série 1 - Chave %2").arg(i + 1).arg(chave)), !c.arquivados[i]) << i;
        }
        EXPECT_EQ(anexos.isEmpty(), !algumArquivado);
    }
}

// The month's manifests take seconds to gather and to list: the history shows its progress line
// while it gathers them and tells what stays out, and leaves none behind once the e-mail window
// closed.
TEST(PacoteMdfeDoMes, MostraQueReuneAteAJanelaDoEmail)
{
    MdfeTransmissaoEstrada e;
    AutorizaMdfe(e, "1", true);
    AutorizaMdfe(e, "2", false);
    frmMDF_Reimp w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_FALSE(w.lblprogresso->isVisible());
    bool visivel = false, janela = false;
    e.dialogs.onModal<frmenviaemail>([&](frmenviaemail&) {
        janela = true;
        return 0;
    });
    e.dialogs.queueInput("052026")
        .expectMsg(Q("fora do pacote"), dlg::vbOK, [&] {
            visivel = w.lblprogresso->isVisible() && w.lblprogresso->text().startsWith(Q("Aguarde...reunindo informações..."));
        })
        .expectMsg("Conta email");
    w.Command3_Click();
    e.dialogs.verify();
    EXPECT_TRUE(visivel);
    EXPECT_TRUE(janela);
    EXPECT_FALSE(w.lblprogresso->isVisible());
}

// While the month's manifests are gathered (the history answering meanwhile), a second click on
// its button gathers nothing more and closing the history ends nothing: one e-mail window opens,
// the history stays open, and the button works again once it is done.
TEST(PacoteMdfeDoMes, SegundoCliqueEFecharDuranteOEnvioNaoFazemNada)
{
    MdfeTransmissaoEstrada e;
    AutorizaMdfe(e, "1", true);
    AutorizaMdfe(e, "2", false);
    frmMDF_Reimp w;
    ASSERT_TRUE(qtenv::showActive(&w));
    e.dialogs.onModal<frmenviaemail>([](frmenviaemail&) { return 0; });
    bool fechou = true;
    e.dialogs.queueInput("052026")
        .expectMsg(Q("fora do pacote"), dlg::vbOK, [&] {
            w.Command3->click();
            w.Command3_Click();
            fechou = w.close();
        })
        .expectMsg("Conta email");
    w.Command3_Click();
    e.dialogs.verify();
    EXPECT_FALSE(fechou);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(std::count(e.dialogs.modals().begin(), e.dialogs.modals().end(), QString("frmenviaemail")), 1);
    EXPECT_TRUE(w.Command3->isEnabled());
    EXPECT_TRUE(w.close());
}

TEST(PacoteCteDoMes, DoPrimeiroAoUltimoDiaComOsCancelados)
{
    CteTransmissaoEstrada e;
    for (const DiaDoPacote& d : kDiasDoPacote) {
        SCOPED_TRACE(d.numero);
        AutorizaCte(e, d.numero, false, d.dia);
        if (d.cancelado) {
            const QString chave =
                e.inst.cte()->Scalar("select Chave from cte where serie = '1' and ctenr = ?", {d.numero}).toString();
            ASSERT_EQ(cte::RegistraCancelamento(*e.inst.cte(), "1", d.numero, chave, CancelamentoRespondido(chave),
                                                QDateTime(d.dia.addDays(2), QTime(10, 0)), "ERRO NA EMISSAO",
                                                "TESTE"),
                      transporte::Gravacao::Gravada);
        }
    }
    ConfereMesDoPacote(cte::AutorizadosDoMes(*e.inst.cte(), kMesDoPacote), {"5"});
}

TEST(PacoteMdfeDoMes, DoPrimeiroAoUltimoDiaComOsCancelados)
{
    MdfeTransmissaoEstrada e;
    for (const DiaDoPacote& d : kDiasDoPacote) {
        SCOPED_TRACE(d.numero);
        AutorizaMdfe(e, d.numero, false, d.dia);
        const QString chave =
            e.inst.banco()->Scalar("select Chave from mdf where serie = '1' and mdfnr = ?", {d.numero}).toString();
        if (d.cancelado) {
            ASSERT_EQ(mdfe::RegistraCancelamento(*e.inst.banco(), "1", d.numero, chave, CancelamentoRespondido(chave),
                                                 d.dia.addDays(2), "ERRO NA EMISSAO"),
                      transporte::Gravacao::Gravada);
        } else {
            // Closed on arrival, as the authority asks before the next month's manifests.
            const auto fim = transporte::LeEvento(EventoRegistrado(chave + "_110112_01-procEventoMDFe.xml"));
            ASSERT_TRUE(fim);
            ASSERT_EQ(mdfe::RegistraEncerramento(*e.inst.banco(), "1", d.numero, chave, *fim,
                                                 QDateTime(d.dia, QTime(18, 0))),
                      transporte::Gravacao::Gravada);
        }
    }
    // Each manifest of the month goes with its registered events: the cancellation after the
    // cancelled one, the closing after each closed one.
    QList<pacote::Autorizado> semEncerramentos;
    QStringList encerrados;
    for (const pacote::Autorizado& a : mdfe::AutorizadosDoMes(*e.inst.banco(), kMesDoPacote)) {
        if (a.evento == "Encerramento")
            encerrados << a.numero;
        else
            semEncerramentos << a;
    }
    ConfereMesDoPacote(semEncerramentos, {"5"});
    EXPECT_EQ(encerrados, QStringList({"2", "3"}));
}

// The month's first file cannot be copied into the work folder (the drive fails its flush):
// nothing is packed nor mailed, and the clerk is told which file failed.
TEST(PacoteCteDoMes, PrimeiroArquivoQueFalhaNaoVaiNemSeCala)
{
    CteTransmissaoEstrada e;
    AutorizaCte(e, "1", true);
    AutorizaCte(e, "2", true);
    QStringList doMes;
    for (const QString& nome : fs::ListFiles(e.inst.pastas.autorizados + "052026/"))
        if (nome.endsWith("cte.xml", Qt::CaseInsensitive))
            doMes << nome;
    ASSERT_GE(doMes.size(), 2);
    const QString primeiro = doMes.first();
    fs::SetFlushTestHook([primeiro](fs::Flush tipo, const QString& caminho) {
        if (tipo == fs::Flush::Drive || (tipo == fs::Flush::File && caminho.contains(primeiro)))
            return EIO;
        return 0;
    });
    struct Desfaz {
        ~Desfaz() { fs::SetFlushTestHook({}); }
    } desfaz;

    bool empacotado = false, enviado = false;
    e.dialogs.onModal<frmcompactapasta>([&](frmcompactapasta&) {
        empacotado = true;
        return 0;
    });
    e.dialogs.onModal<frmenviaemail>([&](frmenviaemail&) {
        enviado = true;
        return 0;
    });
    frmCTE w;
    ASSERT_TRUE(qtenv::showActive(&w));
    e.dialogs.queueInput("052026").expectMsg(Q("Não foi possível copiar"));
    w.Command8_Click();
    e.dialogs.verify();
    EXPECT_TRUE(e.dialogs.messages().back().prompt.endsWith(doMes.first())) << e.dialogs.messages().back().prompt.toStdString();
    EXPECT_FALSE(empacotado);
    EXPECT_FALSE(enviado);
    EXPECT_FALSE(fs::FileExists(fs::Join(cte::PastaMovimento(), "CTe.zip")));
}

// A month of 40,000 CT-e and 40,000 manifests filed in one month folder, through the routines the
// CT-e list's "Enviar Movimentação" and the manifest history's "ENVIAR XML DO MÊS" run: every filed
// copy is taken, and exactly those authorised with no copy filed are named.
TEST(PacotesDoMes, QuarentaMilDocumentosDeCadaUm)
{
    constexpr int kDocumentos = 40000;
    TempInstall inst;
    // The company whose documents they are, issuing in homologation.
    inst.banco()->Execute("update empresa set cpf = '11222333000181'");
    Var.Ambiente = "2";
    Var.PastaAutorizados = inst.root() + "autorizados/";
    const QDate dia(2026, 5, 12);
    const QString pasta = Var.PastaAutorizados + "052026/";
    ASSERT_TRUE(fs::CreateFolder(pasta, true));
    const QSet<int> semCopia = {1, 9, 30009, kDocumentos};  // answered, no copy filed
    QList<pacote::Autorizado> ctes, manifestos;
    // The company's copies as the monitor files them (the package's exit checks each).
    const auto arquiva = [](const QString& caminho, const QByteArray& xml) {
        QFile f(caminho);
        return f.open(QIODevice::WriteOnly) && f.write(xml) == xml.size();
    };
    for (int i = 1; i <= kDocumentos; ++i) {
        const QString n = QString::number(i);
        const QString cte = *cte::ChaveCte("35", "11222333000181", dia, "1", n);
        const QString mdf = *mdfe::ChaveMdf("35", "11222333000181", dia, "1", n);
        QString copiaCte, copiaMdf;
        if (!semCopia.contains(i)) {
            copiaCte = pasta + cte + "-procCTe.xml";
            copiaMdf = pasta + mdf + "-procMDFe.xml";
            ASSERT_TRUE(arquiva(copiaCte, documento_valido::ProcCTe(cte)) && arquiva(copiaMdf, documento_valido::ProcMDFe(mdf)));
        }
        ctes.append({"1", n, cte, copiaCte, false, {}});
        manifestos.append({"1", n, mdf, copiaMdf, false, {}});
    }
    const auto numeros = [](const QList<pacote::Autorizado>& fora) {
        QSet<QString> out;
        for (const pacote::Autorizado& a : fora)
            out.insert(a.numero);
        return out;
    };
    const QSet<QString> esperados = {"1", "9", "30009", QString::number(kDocumentos)};
    const int arquivados = kDocumentos - int(semCopia.size());

    const cte::Movimento m = cte::ReuneMovimento(pasta, ctes);
    ASSERT_TRUE(m.copiados) << m.erro.toStdString();
    EXPECT_EQ(m.copiados->size(), arquivados);
    EXPECT_EQ(fs::ListFiles(cte::PastaMovimento(), "*-procCTe.xml").size(), arquivados);
    EXPECT_EQ(numeros(m.fora), esperados);
    EXPECT_EQ(m.fora.size(), semCopia.size());

    const mdfe::XmlDoMes x = mdfe::ReuneXmlDoMes(dia, manifestos);
    EXPECT_EQ(x.anexos.size(), arquivados);
    EXPECT_EQ(numeros(x.fora), esperados);
    EXPECT_EQ(x.fora.size(), semCopia.size());
}
