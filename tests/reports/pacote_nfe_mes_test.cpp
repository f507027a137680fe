// The issued NF-e manager's month package and copy to a drive with a monitor that files the
// authorised copy of some NF-e and only answers for others: the filed ones go, the others are
// named (number and key) before the package is done, and a month holding only NF-e authorised by
// their answer is never "sem movimento".
#include "gerenciador_fixture.h"
#include "invoice/estoque_item.h"
#include "nfe/estado_nfe.h"
#include "maintenance/frmcompactapasta.h"
#include "output/frmenviaemail.h"
#include "platform/zipio.h"
#include "reports/frmnfereimprime.h"
#include "reports/gerenciador_nfe.h"
#include "shell/janelas.h"
#include "shell/modaddzip.h"
#include "support/desfecho_nfe.h"
#include "support/documento_valido.h"
#include "support/dialog_script.h"
#include "support/dias_do_pacote.h"
#include "support/duas_copias.h"
#include "support/execucao_morta.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QSet>

#include <unistd.h>

namespace {

struct CasoPacoteNfe {
    const char* nome;
    QString mes;             // MMYYYY, one per case: the cases share the installation
    QList<bool> arquivadas;  // one per NF-e, numbered from 101
};

const CasoPacoteNfe kCasosPacoteNfe[] = {
    {"arquivada e so respondida", "022025", {true, false}},
    {"so respondida", "032025", {false}},
    {"duas so respondidas, uma arquivada no meio", "042025", {false, true, false}},
    {"so arquivada", "052025", {true}},
};

}  // namespace

class PacoteNfeDoMes : public GerenciadorNfeFixture {
protected:
    void SetUp() override
    {
        GerenciadorNfeFixture::SetUp();
        janelas::Reinicia();
        contaEmail();
        inst.banco()->Execute("update empresa set cpf = ?", {kCnpj});
        Var.Ambiente = "2";
    }
    void TearDown() override
    {
        Var.Ambiente.clear();
        GerenciadorNfeFixture::TearDown();
    }

    // NF-e numero issued on dia, handed over and authorised as the follow-up records the
    // authority's answer: from the copy the monitor filed in its month folder, or (arquiva false)
    // from the answer alone. Its key.
    QString Autoriza(const QString& numero, const QDate& dia, bool arquiva)
    {
        const QString k = desfecho_nfe::Chave(kCnpj, "1", numero, dia);
        inst.banco()->Execute("insert into nf_dados (serie, nfnr, dte, ok, Chave, cfop1, cdcli, nmcli) "
                              "values ('1', ?, ?, 'N', ?, '5102', 1, 'ALFA COMERCIO LTDA')",
                              {numero, db::DateIso(dia), k});
        if (!arquiva) {
            desfecho_nfe::Registra(inst.banco(), "1", numero, k);
            return k;
        }
        EXPECT_TRUE(nfe::estado::RegistraEntrega(inst.banco(), "1", numero, 1, k));
        const QString copia = mes(dia.toString("MMyyyy")) + k + "-procNFe.xml";
        EXPECT_TRUE(arquivosteste::Escreve(copia, desfecho_nfe::Protocolo(k, "100")));
        EXPECT_TRUE(nfe::estado::RegistraProtocolo(inst.banco(), "1", numero, copia).gravado);
        return k;
    }

    QStringList NoZip(const QString& zip)
    {
        const QString pasta = inst.root() + "extraido " + QString::number(++extracoes_) + "/";
        QString erro;
        EXPECT_TRUE(zipio::ExtractAll(zip, pasta, &erro)) << erro.toStdString();
        return fs::ListFiles(pasta, "*");
    }

    int extracoes_ = 0;
};

TEST_F(PacoteNfeDoMes, EnviaAsArquivadasENomeiaAsSoRespondidas)
{
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    for (const CasoPacoteNfe& c : kCasosPacoteNfe) {
        SCOPED_TRACE(c.nome);
        const QDate dia = QDate::fromString("10" + c.mes, "ddMMyyyy");
        QStringList chaves;
        for (int i = 0; i < c.arquivadas.size(); ++i)
            chaves << Autoriza(QString::number(101 + i + 10 * dia.month()), dia, c.arquivadas[i]);
        const bool algumaArquivada = c.arquivadas.contains(true);
        const bool algumaSoRespondida = c.arquivadas.contains(false);

        DialogScript s;
        s.onModal<frmcompactapasta>([](frmcompactapasta&) { return 0; });
        QString zip;
        s.onModal<frmenviaemail>([&](frmenviaemail& e) {
            zip = e.List1->count() ? e.List1->item(0)->text() : QString();
            return 0;
        });
        s.queueInput(c.mes).queueInput("2");
        if (algumaSoRespondida)
            s.expectMsg(QString::fromUtf8("fora do pacote"));
        w.Command9_Click();
        s.verify();
        QString aviso;
        for (const auto& m : s.messages())
            if (m.prompt.contains(QString::fromUtf8("fora do pacote")))
                aviso = m.prompt;
        EXPECT_FALSE(aviso.contains("sem movimento")) << aviso.toStdString();
        const QStringList levadas = zip.isEmpty() ? QStringList() : NoZip(zip);
        EXPECT_EQ(zip.isEmpty(), !algumaArquivada);
        for (int i = 0; i < chaves.size(); ++i) {
            const QString numero = QString::number(101 + i + 10 * dia.month());
            EXPECT_EQ(levadas.contains(chaves[i] + "-procNFe.xml"), c.arquivadas[i]) << i;
            EXPECT_EQ(aviso.contains(QString::fromUtf8("NF-e Nº %1 Série 1 - Chave %2").arg(numero, chaves[i])),
                      !c.arquivadas[i])
                << i;
        }
        if (!algumaArquivada) {
            EXPECT_TRUE(aviso.contains("Nada foi enviado")) << aviso.toStdString();
        }

        // The copy to a drive: the same month, the same names.
        const QString pen = inst.root() + "pen " + c.mes + "/";
        ASSERT_TRUE(fs::CreateFolder(pen, true));
        s.queueInput(c.mes);
        w.Command8_Click();
        ASSERT_TRUE(w.Frame1->isVisibleTo(&w));
        ASSERT_TRUE(w.Dir1->setPath(pen));
        if (algumaSoRespondida)
            s.expectMsg(QString::fromUtf8("fora do pacote"));
        if (algumaArquivada)
            s.expectMsg("Processo completado com sucesso!");
        w.Command6_Click();
        s.verify();
        for (int i = 0; i < chaves.size(); ++i)
            EXPECT_EQ(fs::FileExists(pen + chaves[i] + "-procNFe.xml"), c.arquivadas[i]) << i;
        w.Command7_Click();
    }
}

// A month whose only NF-e is authorised by its answer alone still has no folder of the monitor:
// the package names it instead of "sem movimento"; a month with nothing at all still says so.
TEST_F(PacoteNfeDoMes, MesSemPastaDoMonitor)
{
    const QString k = Autoriza("301", QDate(2025, 6, 3), false);
    ASSERT_FALSE(fs::FolderExists(mes("062025")));
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    DialogScript s;
    s.queueInput("062025").queueInput("2").expectMsg(k);
    w.Command9_Click();
    s.verify();
    EXPECT_TRUE(s.messages().back().prompt.contains("Nada foi enviado"));
    s.queueInput("072025").expectMsg("Erro! Data base sem movimento!");
    w.Command9_Click();
    s.verify();
}

// A month of 40,000 authorised NF-e through the routines the two buttons run: every filed copy is
// taken once (those filed in another month's folder too), and exactly those with no copy filed
// are named, as a month of a few would be.
TEST_F(PacoteNfeDoMes, QuarentaMilNotasPeloPacoteEPelaCopia)
{
    constexpr int kNotas = 40000;
    const QSet<int> semCopia = {1, 7, 20007, kNotas};        // answered, no copy filed
    const QSet<int> noutroMes = {2, 25005, kNotas - 1};     // filed under the next month's folder
    QList<pacote::Autorizado> autorizadas;
    QStringList esperadas;
    ASSERT_TRUE(fs::CreateFolder(mes("062026"), true));
    ASSERT_TRUE(fs::CreateFolder(mes("072026"), true));
    for (int i = 1; i <= kNotas; ++i) {
        const QString k = chave(1, i, "2606");
        QString arquivo;
        if (!semCopia.contains(i)) {
            arquivo = mes(noutroMes.contains(i) ? "072026" : "062026") + k + "-procNFe.xml";
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(documento_valido::ProcNFe(k));
            esperadas << k + "-procNFe.xml";
        }
        autorizadas.append({"1", QString::number(i), k, arquivo, false, "1"});
    }
    const auto confere = [&](const histnfe::PacoteDoMes& p, const QString& destino) {
        EXPECT_TRUE(p.resultado.falhas.isEmpty());
        EXPECT_EQ(p.resultado.copiados.size(), esperadas.size());
        QStringList copiadas = fs::ListFiles(destino, "*-procNFe.xml");
        copiadas.sort();
        esperadas.sort();
        EXPECT_EQ(copiadas, esperadas);
        QSet<QString> fora;
        for (const pacote::Autorizado& a : p.fora)
            fora.insert(a.numero);
        EXPECT_EQ(fora, QSet<QString>({"1", "7", "20007", QString::number(kNotas)}));
        EXPECT_EQ(p.fora.size(), semCopia.size());
    };
    {
        SCOPED_TRACE("ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL");
        const histnfe::PacoteDoMes p = histnfe::ReunePacoteDoMes(mes("062026"), "2", autorizadas);
        ASSERT_TRUE(p.preparado);
        confere(p, histnfe::PastaPacote());
    }
    {
        SCOPED_TRACE("EXPORTA MOVIMENTAÇÃO DO MÊS");
        const QString pen = inst.root() + "pen/";
        ASSERT_TRUE(fs::CreateFolder(pen, true));
        confere(histnfe::CopiaMesPara(mes("062026"), pen, autorizadas), pen);
    }
}

// Two copies of the program on one program folder, each clerk clicking "ENVIA MOVIMENTAÇÃO DO MÊS
// POR EMAIL" for another month at once, the first held between its gathering and its packing
// while the second gathers and packs: each package holds its own month whole and nothing of the
// other.
TEST_F(PacoteNfeDoMes, DuasCopiasNoMesmoProgramaCadaUmaComOSeuMes)
{
    QStringList maio, junho;
    for (const char* n : {"501", "502"})
        maio << Autoriza(n, QDate(2025, 5, 6), true) + "-procNFe.xml";
    for (const char* n : {"601", "602", "603"})
        junho << Autoriza(n, QDate(2025, 6, 9), true) + "-procNFe.xml";
    maio.sort();
    junho.sort();
    // The click's work as the manager runs it: the owner's month, the gathering in the click's
    // folder, the pause between, the packing of that folder; the archive's entries.
    const auto clique = [&](const QString& mesAno) {
        const QList<pacote::Autorizado> autorizadas =
            nfe::estado::AutorizadasDoMes(inst.banco(), *pacote::MesDoPacote(mesAno));
        return [=]() -> QByteArray {
            const histnfe::PacoteDoMes p = histnfe::ReunePacoteDoMes(mes(mesAno), "2", autorizadas);
            if (!p.preparado || !p.resultado.falhas.isEmpty())
                return "erro";
            pacote::AntesDeEmpacotar(p.pasta);
            if (const auto r = modaddzip::CompactaPasta(p.pasta + "NFe.zip", p.pasta); !r)
                return "erro: " + r.erro.toUtf8();
            QStringList entradas = zipio::ListEntries(p.pasta + "NFe.zip");
            entradas.sort();
            return entradas.join(u'|').toUtf8();
        };
    };
    const QString sinais = inst.root() + "sinais/";
    ASSERT_TRUE(fs::CreateFolder(sinais, true));
    const auto [primeira, segunda] = duascopias::AoMesmoTempo(clique("052025"), clique("062025"), sinais);
    ASSERT_TRUE(primeira && segunda);
    EXPECT_EQ(QString::fromUtf8(*primeira), maio.join(u'|'));
    EXPECT_EQ(QString::fromUtf8(*segunda), junho.join(u'|'));
}

// A package whose staging folder cannot be made (a file of its name in the program folder, which
// no user's rights get past) is refused with the reason: nothing gathered elsewhere, nothing
// packed or mailed.
TEST_F(PacoteNfeDoMes, PastaDoPacoteQueNaoSeFazRecusaOClique)
{
    Autoriza("501", QDate(2025, 5, 6), true);
    ASSERT_TRUE(arquivosteste::Escreve(fs::Join(Var.PastaPrograma, "EnvioContador"), "do usuario"));
    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    DialogScript s;
    s.onModal<frmcompactapasta>([](frmcompactapasta&) {
        ADD_FAILURE() << "a package was packed";
        return 0;
    });
    s.queueInput("052025").queueInput("2").expectMsg(QString::fromUtf8("Erro! Não foi possível preparar a pasta ") +
                                                     histnfe::PastaPacotes());
    w.Command9_Click();
    s.verify();
    EXPECT_TRUE(s.modals().empty());
    EXPECT_FALSE(w.lblmsg->isVisibleTo(&w));
    EXPECT_EQ(arquivosteste::Le(fs::Join(Var.PastaPrograma, "EnvioContador")), "do usuario");
}

// A copy to the drive killed midway left its temporaries there; the next copy through the window
// removes them, and keeps those of a copy still running (another process of this machine) and of
// another workstation.
TEST_F(PacoteNfeDoMes, CopiaDepoisDeUmaCopiaMortaNaoDeixaTemporarios)
{
    const QString pen = inst.root() + "pen drive/";
    ASSERT_TRUE(fs::CreateFolder(pen, true));
    const QStringList doMes = fs::ListFiles(mes("122024"), "*-procNFe.xml");
    ASSERT_EQ(doMes.size(), 4);
    // The killed run: each file of the month half written under its temporary name, none renamed.
    const auto mortos = morta::Executa([&] {
        QStringList feitos;
        for (const QString& nome : doMes) {
            const auto f = fs::OpenTempBeside(pen + nome);
            if (!f || f->write("<nfeProc><parcial") < 0 || !f->flush())
                return QByteArray();
            feitos << f->fileName();
        }
        return feitos.join(u'|').toUtf8();
    });
    ASSERT_TRUE(mortos && !mortos->isEmpty());
    const QStringList temporarios = QString::fromUtf8(*mortos).split(u'|');
    ASSERT_EQ(temporarios.size(), doMes.size());
    const QString vivo = morta::DoProcesso(temporarios[0], ::getppid());
    const QString outraMaquina = morta::DeOutraMaquina(temporarios[1]);
    for (const QString& t : {vivo, outraMaquina}) {
        QFile f(t);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<nfeProc><parcial");
    }

    frmnfereimprime w;
    ASSERT_TRUE(w.Load());
    DialogScript s;
    s.queueInput("122024");
    w.Command8_Click();
    ASSERT_TRUE(w.Dir1->setPath(pen));
    s.expectMsg("Processo completado com sucesso!");
    w.Command6_Click();
    s.verify();
    for (const QString& t : temporarios)
        EXPECT_FALSE(QFileInfo::exists(t)) << t.toStdString();
    EXPECT_TRUE(QFileInfo::exists(vivo));
    EXPECT_TRUE(QFileInfo::exists(outraMaquina));
    QStringList esperados = QStringList{QFileInfo(vivo).fileName(), QFileInfo(outraMaquina).fileName()};
    for (const QString& nome : fs::ListFiles(mes("122024"), "*.xml"))
        if (histnfe::NomeCopiavel(nome))
            esperados << nome;
    esperados.sort();
    EXPECT_EQ(QDir(pen).entryList(QDir::Files | QDir::Hidden, QDir::Name), esperados);
}

// The owner's month for the package at the month's edges, an NF-e cancelled since included.
TEST_F(PacoteNfeDoMes, MesDoDonoDoPrimeiroAoUltimoDiaComAsCanceladas)
{
    for (const DiaDoPacote& d : kDiasDoPacote) {
        SCOPED_TRACE(d.numero);
        Autoriza(d.numero, d.dia, false);
        if (d.cancelado) {
            nfe::estado::CopiaCancelada copia;
            copia.serie = "1";
            copia.nfnr = d.numero;
            copia.motivo = "ERRO NA EMISSAO DA NOTA";
            copia.dte = d.dia;
            ASSERT_EQ(nfe::estado::RegistraCancelamento(*inst.banco(), saida::CadastroProdutos::Atual(), copia,
                                                        d.dia.addDays(2))
                          .registro,
                      nfe::estado::Cancelamento::Gravado);
        }
    }
    ConfereMesDoPacote(nfe::estado::AutorizadasDoMes(inst.banco(), kMesDoPacote), {"5"});
}
