// Times the month's transport packages through their windows and buttons, shown on a display, at
// 40,000 documents of June 2026 (each authorised and its copy filed, as bench_pacote_mes files
// them), with the longest time the window handled no event (a timer in the event loop):
//   - the CT-e list's "Enviar Movimentação": the month asked, gathered, the packing window run
//     for real up to its archive, then the e-mail window loaded with it;
//   - the manifest history's "ENVIAR XML DO MÊS": the month asked, gathered, the e-mail window
//     loaded with the month's files.
// Each click is run three times; the first (every file checked at the package's exit), the medians
// and the worst are printed; then once more as a new start of the program makes it (the exit's
// verdicts kept in the database only). Then a second click
// of the same button while the first runs, and the window's closing meanwhile: neither starts a
// second run nor ends the first.
// Run it on a display: xvfb-run -a bench_pacotes_janela [documentos]   (default 40000; or with
// QT_QPA_PLATFORM=offscreen). NORDELIX_BENCH_PILHA=300 prints where a silence that long stands.
#include "bench_instalacao.h"
#include "bench_mes.h"
#include "bench_silencio.h"
#include "bench_tempo.h"
#include "maintenance/frmcompactapasta.h"
#include "nfe/porta_pacote.h"
#include "output/frmenviaemail.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "transport/estado_cte.h"
#include "transport/frmCTE.h"
#include "transport/frmMDF_Reimp.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace benchmes;

namespace {

// Answers every dialog of a click: the month to the question, Yes to a question, OK to a message;
// the packing window runs for real, the e-mail window is loaded (its attachments listed) and
// closed at once. What a run could see of a second click while it runs is counted.
class Respostas : public dlg::Handler {
public:
    QString mes;
    QStringList mensagens;
    int anexos = -1;
    int empacotamentos = 0;
    std::function<void()> durante;  // run once inside the packing window's run
    int onMsgBox(const QString& prompt, int botoes, const QString&) override
    {
        mensagens << prompt;
        return (botoes & 7) == dlg::vbYesNo ? dlg::vbYes : dlg::vbOK;
    }
    std::optional<QString> onInputBox(const QString&, const QString&, const QString&) override { return mes; }
    QString onOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString onSaveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString onFolder(const QString&, const QString&) override { return {}; }
    int onModal(QDialog* w) override
    {
        if (auto* e = qobject_cast<frmenviaemail*>(w)) {
            e->Load();
            anexos = e->List1->count();
            return 0;
        }
        if (qobject_cast<frmcompactapasta*>(w)) {
            ++empacotamentos;
            if (durante)
                QTimer::singleShot(50, w, std::exchange(durante, {}));
        }
        return -1;
    }
};

struct Medidas {
    std::vector<double> silencio, parede;
};

void Linha(const char* oque, Medidas m, int anexos)
{
    std::printf("  %-44s 1º clique: silêncio mais longo %6.0f ms, clique %7.0f ms\n", oque, m.silencio.front(),
                m.parede.front());
    std::sort(m.silencio.begin(), m.silencio.end());
    std::sort(m.parede.begin(), m.parede.end());
    std::printf("  %-44s silêncio mais longo: mediana %6.0f ms, pior %6.0f ms   clique: mediana %7.0f ms   (%d anexos)\n",
                oque, m.silencio[m.silencio.size() / 2], m.silencio.back(), m.parede[m.parede.size() / 2], anexos);
    std::fflush(stdout);
}

// The click once more as a new start of the program makes it: the exit's verdicts of this process
// forgotten, those the data folder's database keeps still there.
void NovaPartida(const char* oque, Silencio& silencio, const std::function<void()>& clique)
{
    pacote::EsqueceVereditosDoProcesso();
    double mudo = 0;
    const double parede = Ms([&] { mudo = silencio.Mede(clique); });
    std::printf("  %-44s nova partida: silêncio mais longo %6.0f ms, clique %7.0f ms\n", oque, mudo, parede);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int n = Tamanhos(argc, argv, {40000}, 10).front();
    const int rodadas = 3;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const auto banco = InstalacaoDaEmpresa(dir.path() + QStringLiteral("/instalacao/"), kCnpj);
    if (!banco)
        return 1;
    Var.PastaAcbrCte = Var.PastaDados + QStringLiteral("acbrcte/");
    Var.Ambiente = QStringLiteral("2");
    const double gerado = Ms([&] {
        ConhecimentosDoMes(*cte::BancoCte(), n);
        ManifestosDoMes(*banco, n);
        const QString pasta = mdfe::PastaMesAutorizados(kMes);
        Envelhece(pasta);
        Envelhece(fs::Folder(QFileInfo(cte::XmlAutorizado(kMes, Chave("57", kMes, 1))).path()));
    });
    ::sync();
    std::printf("%d CT-e e %d MDF-e em 06/2026 (gerados em %.0f s); plataforma %s\n", n, n, gerado / 1000.0,
                qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);

    Respostas respostas;
    respostas.mes = kMes.toString(QStringLiteral("MMyyyy"));
    dlg::SetHandler(&respostas);
    Silencio silencio;

    {
        frmCTE w;
        if (!w.Load())
            return 1;
        w.show();
        qApp->processEvents();
        Medidas m;
        for (int i = 0; i < rodadas; ++i) {
            respostas.anexos = -1;
            m.parede.push_back(Ms([&] { m.silencio.push_back(silencio.Mede([&] { w.Command8->click(); })); }));
            fs::WaitForSetAsideRemovals();
        }
        Linha("CT-e: Enviar Movimentação", m, respostas.anexos);
        NovaPartida("CT-e: Enviar Movimentação", silencio, [&] { w.Command8->click(); });
        fs::WaitForSetAsideRemovals();
        if (respostas.anexos != 1)
            std::printf("  ERRO: o e-mail levou %d anexos (%s)\n", respostas.anexos,
                        qPrintable(respostas.mensagens.value(respostas.mensagens.size() - 1)));

        // A second click and the window's closing while the packing runs.
        const int antes = respostas.empacotamentos;
        bool fechou = false;
        respostas.durante = [&] {
            w.Command8->click();
            fechou = w.close();
        };
        w.Command8->click();
        std::printf("  CT-e: 2º clique durante o pacote: %d empacotamentos (1 esperado); janela %s\n",
                    respostas.empacotamentos - antes, fechou ? "fechou (ERRO)" : "ficou aberta");
        fs::WaitForSetAsideRemovals();
    }

    {
        frmMDF_Reimp w;
        if (!w.Load())
            return 1;
        w.show();
        qApp->processEvents();
        Medidas m;
        for (int i = 0; i < rodadas; ++i) {
            respostas.anexos = -1;
            m.parede.push_back(Ms([&] { m.silencio.push_back(silencio.Mede([&] { w.Command3->click(); })); }));
        }
        Linha("MDF-e: ENVIAR XML DO MÊS", m, respostas.anexos);
        NovaPartida("MDF-e: ENVIAR XML DO MÊS", silencio, [&] { w.Command3->click(); });
        if (respostas.anexos != n)
            std::printf("  ERRO: o e-mail levou %d anexos de %d\n", respostas.anexos, n);
    }
    dlg::SetHandler(nullptr);
    return 0;
}
