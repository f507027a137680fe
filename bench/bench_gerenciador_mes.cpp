// Times the NF-e manager's month roads through its buttons, the window shown (offscreen unless a
// display is given), with the month's NF-e recorded authorised and filed as bench_pacote_mes has
// them (default 40,000, and 2,000 cancellations answered late):
//   - "EXPORTA MOVIMENTAÇÃO DO MÊS" (the month asked), then "Copiar para o destino informado"
//     onto a folder of the same drive, up to "Processo completado com sucesso!";
//   - "ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL", type 2, through the command-file monitor's channel
//     (the packing window shown, the e-mail window not), up to the e-mail window;
//   - the same click as the first after some of the month's invoices were cancelled by answers
//     the monitor left in its return folder and filed nowhere (the clerk gave up each wait): the
//     recording of those outcomes (nfe::estado::RegistraDesfechosPendentes) within the click;
//     and, on another set of as many cancellations, that recording alone against its floor,
//     reading each answer (nfe::cancelamento::LeResposta).
// For each: the wall time, the processor time, and the longest time the window handled no event
// (a timer of the event loop that notes the longest gap between two of its turns), against the
// half second a clerk waits for a sign of life.
// The cost per late answer is the bar: at 20,000 within 1.5x its cost at 2,000 (a batch's own
// copies of the answers do not have the next batch list their folder again). Figures in
// bench/README.md.
// Usage: bench_gerenciador_mes [documentos [canceladas]]   (default 40000 2000; temporary folder)
#include "bench_mes.h"
#include "bench_tempo.h"
#include "nfe/cancelamento.h"
#include "output/frmenviaemailacbr.h"
#include "platform/dialogs.h"
#include "platform/listas.h"
#include "platform/text.h"
#include "reports/frmnfereimprime.h"
#include "reports/gerenciador_nfe.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace benchmes;

// The longest time the event loop took no turn while it was watching: a timer of 10 ms whose
// gaps between two of its turns are noted.
class Vigia : public QObject {
public:
    Vigia()
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { nota(); });
    }
    void Comeca()
    {
        maior_ = 0;
        relogio_.start();
        timer_.start();
    }
    double Para()
    {
        nota();
        timer_.stop();
        return maior_;
    }

private:
    void nota()
    {
        const double gap = double(relogio_.nsecsElapsed()) / 1e6;
        if (gap > maior_) {
            maior_ = gap;
            // Where it ended, on the system's monotonic clock: a profile taken with that clock
            // (perf record -k CLOCK_MONOTONIC) shows what the window was doing meanwhile.
            timespec t {};
            clock_gettime(CLOCK_MONOTONIC, &t);
            fimMaior_ = double(t.tv_sec) + double(t.tv_nsec) / 1e9;
        }
        relogio_.restart();
    }
    QTimer timer_;
    QElapsedTimer relogio_;
    double maior_ = 0;

public:
    double fimMaior_ = 0;  // seconds, CLOCK_MONOTONIC
};

// Answers the click's questions in order, notes its messages, shows the packing window for real
// and notes the others it opens without showing them.
class Roteiro : public dlg::Handler {
public:
    QStringList respostas;
    QStringList mensagens;
    QStringList janelas;
    int onMsgBox(const QString& prompt, int, const QString&) override
    {
        mensagens << prompt;
        return dlg::vbOK;
    }
    std::optional<QString> onInputBox(const QString&, const QString&, const QString&) override
    {
        if (respostas.isEmpty())
            return std::nullopt;
        return respostas.takeFirst();
    }
    QString onOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString onSaveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString onFolder(const QString&, const QString&) override { return {}; }
    int onModal(QDialog* w) override
    {
        janelas << w->objectName();
        return w->objectName() == QLatin1String("frmcompactapasta") ? -1 : 0;
    }
};

struct Clique {
    double parede = 0, processador = 0, silencio = 0, fimSilencio = 0;
};

Clique Mede(Vigia& vigia, const std::function<void()>& f)
{
    Clique c;
    const double p0 = Processador();
    vigia.Comeca();
    c.parede = Ms(f);
    c.silencio = vigia.Para();
    c.fimSilencio = vigia.fimMaior_;
    c.processador = Processador() - p0;
    return c;
}

void Linha(const char* oque, const Clique& c)
{
    std::printf("  %-58s %8.0f ms (processador %7.0f ms)   maior silêncio %6.0f ms (até %.3f)%s\n", oque, c.parede,
                c.processador, c.silencio, c.fimSilencio, c.silencio > 500 ? "   ACIMA DE MEIO SEGUNDO" : "");
    std::fflush(stdout);
}

// Invoices primeira..ultima cancelled by the authority after the clerk gave up each wait: each
// request recorded as handed over by the cancellation's owner, the monitor's answer (135) left in
// the return folder an hour ago and no event filed.
void CanceladasSemArquivo(const db::DatabasePtr& banco, int primeira, int ultima)
{
    db::Transaction t(banco);
    for (int i = primeira; i <= ultima; ++i)
        nfe::estado::RegistraPedidoEntregue(*banco, nfe::estado::Pedido::Cancelamento, QStringLiteral("1"),
                                            QString::number(i), Chave("55", Dia(i), i));
    t.Commit();
    timespec tempos[2] {};
    clock_gettime(CLOCK_REALTIME, &tempos[0]);
    tempos[0].tv_sec -= 3600;
    tempos[1] = tempos[0];
    for (int i = primeira; i <= ultima; ++i) {
        const QString chave = Chave("55", Dia(i), i);
        const QString linha = QStringLiteral("2;STANDIN-1.0;135;Evento registrado e vinculado a NF-e;") + chave +
                              QStringLiteral(";110111;1;135260000%1;2026-06-28T10:00:00\r\n").arg(i, 6, 10, QChar('0'));
        const QString caminho = nfe::cancelamento::ArquivoResposta(chave);
        Escreve(caminho, text::EncodeCp1252(linha));
        utimensat(AT_FDCWD, QFile::encodeName(caminho).constData(), tempos, 0);
    }
}

int Canceladas(const db::DatabasePtr& banco)
{
    return banco->Scalar(QStringLiteral("select count(*) from nf_dados where upper(trim(ok)) = 'C'")).toInt();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(10, std::atoi(argv[1])) : 40000;
    const int tardias = std::min(n / 2, argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString raiz = dir.path() + u'/';
    const auto banco = InstalacaoDaEmpresa(raiz + QStringLiteral("instalacao"), kCnpj);
    if (!banco)
        return 1;
    Var.Ambiente = QStringLiteral("2");
    const QString anoMes = kMes.toString(QStringLiteral("MMyyyy"));
    NotasDoMes(banco, n);
    Envelhece(nfe::PastaMesAutorizados(anoMes));
    ::sync();
    std::printf("%d NF-e no mês (%.0f MB), %d canceladas com resposta tardia não arquivada:\n", n,
                double(n) * 7.9 / 1024.0, tardias);

    Roteiro roteiro;
    dlg::SetHandler(&roteiro);
    Vigia vigia;
    frmnfereimprime w;
    w.show();
    QApplication::processEvents();

    // "EXPORTA MOVIMENTAÇÃO DO MÊS", then the copy.
    const QString destino = raiz + QStringLiteral("pendrive/");
    QDir().mkpath(destino);
    roteiro.respostas = {anoMes};
    Linha("EXPORTA MOVIMENTAÇÃO DO MÊS (pergunta do mês)", Mede(vigia, [&] { w.Command8->click(); }));
    w.Dir1->setPath(destino);
    roteiro.mensagens.clear();
    Linha("Copiar para o destino informado", Mede(vigia, [&] { w.Command6->click(); }));
    const int copiados = int(QDir(destino).entryList(QDir::Files).size());
    if (copiados != n || roteiro.mensagens.size() != 1 || !roteiro.mensagens.value(0).startsWith(QLatin1String("Processo completado")))
        std::printf("  ERRO: %d de %d copiados; mensagens: %s\n", copiados, n,
                    qPrintable(roteiro.mensagens.join(QStringLiteral(" | "))));
    w.Command7->click();

    // "ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL" through the command-file monitor.
    Var.TipoEnvioEmail = QStringLiteral("2");
    // semArquivo: the cancellations whose answer the monitor filed as no event, named as lacking.
    const auto envia = [&](const char* oque, int semArquivo) {
        roteiro.respostas = {anoMes, QStringLiteral("2")};
        roteiro.mensagens.clear();
        roteiro.janelas.clear();
        Linha(oque, Mede(vigia, [&] { w.Command9->click(); }));
        const bool avisadas =
            semArquivo == 0 ? roteiro.mensagens.isEmpty()
                            : roteiro.mensagens.size() == 1 &&
                                  roteiro.mensagens.value(0).startsWith(
                                      QStringLiteral("Atenção! %1 evento(s) de NF-e registrado(s)").arg(semArquivo));
        if (roteiro.janelas != QStringList{QStringLiteral("frmcompactapasta"), QStringLiteral("frmEnviaEmailACBR")} ||
            !avisadas)
            std::printf("  ERRO: janelas %s; mensagens: %s\n", qPrintable(roteiro.janelas.join(u',')),
                        qPrintable(roteiro.mensagens.join(QStringLiteral(" | "))));
    };
    envia("ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL", 0);

    // The late answers: the first set recorded by the routine alone, against reading them.
    CanceladasSemArquivo(banco, 1, tardias);
    QStringList respostas;
    for (int i = 1; i <= tardias; ++i)
        respostas << nfe::cancelamento::ArquivoResposta(Chave("55", Dia(i), i));
    int lidas = 0;
    const Mediana leitura = ::Mede(1, [&] {
        for (const QString& r : respostas)
            lidas += nfe::cancelamento::LeResposta(r).has_value();
    });
    int gravadas = 0;
    const Mediana registro = ::Mede(1, [&] { gravadas = nfe::estado::RegistraDesfechosPendentes(banco); });
    std::printf("  %d respostas tardias: lidas (LeResposta) %.0f ms (processador %.0f ms, %.2f ms cada);\n"
                "    gravadas (RegistraDesfechosPendentes) %.0f ms, %.2f ms cada (processador %.0f ms, %.2f ms cada), "
                "%.1fx a leitura\n",
                tardias, leitura.mediana, leitura.processador, leitura.processador / tardias, registro.mediana,
                registro.mediana / tardias, registro.processador, registro.processador / tardias,
                leitura.processador > 0 ? registro.processador / leitura.processador : 0.0);
    if (lidas != tardias || gravadas != tardias || Canceladas(banco) != tardias)
        std::printf("  ERRO: %d lidas, %d gravadas, %d canceladas de %d\n", lidas, gravadas, Canceladas(banco), tardias);

    // The second set through the button: the click records them before it gathers.
    CanceladasSemArquivo(banco, tardias + 1, 2 * tardias);
    envia("ENVIA ... POR EMAIL, 1º clique depois das respostas tardias", 2 * tardias);
    if (Canceladas(banco) != 2 * tardias)
        std::printf("  ERRO: %d canceladas de %d\n", Canceladas(banco), 2 * tardias);
    envia("ENVIA ... POR EMAIL, 2º clique", 2 * tardias);
    dlg::SetHandler(nullptr);
    return 0;
}
