#include "maintenance/atualizacao.h"
#include "platform/aplicacao.h"
#include "platform/dialogs.h"
#include "platform/zipio.h"
#include "registers/demonstracao.h"
#include "shell/chavesuporte.h"
#include "shell/frmprincipal.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {

int preparaDemo(const QString& pasta)
{
    const auto r = demonstracao::Prepara(pasta);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.erro));
        return 1;
    }
    std::printf("Instalação pronta: programa em %s, dados em %s\n", qPrintable(r.pastaPrograma),
                qPrintable(r.pastaDados));
    return 0;
}

// One line of the terminal, typed without echo; from a pipe (no terminal) the next line as it
// comes. One stream serves every read: a stream of its own per line would take the following
// lines of a pipe into its buffer and lose them.
QString leSemEco(const char* pergunta)
{
    static QTextStream in(stdin);
    std::fprintf(stderr, "%s", pergunta);
    termios antes{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &antes) == 0;
    if (tty) {
        termios sem = antes;
        sem.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &sem);
    }
    const QString s = in.readLine();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &antes);
        std::fprintf(stderr, "\n");
    }
    return s;
}

// Asks for a value twice without echo and keeps it through grava.
int defineValor(const char* nome, const std::function<bool(const QString&)>& grava)
{
    const QString a = leSemEco(qPrintable(QStringLiteral("Nova %1: ").arg(QString::fromUtf8(nome))));
    const QString b = leSemEco(qPrintable(QStringLiteral("Repita a %1: ").arg(QString::fromUtf8(nome))));
    if (a.isEmpty() || a != b) {
        std::fprintf(stderr, "Os valores não conferem ou estão vazios; nada foi gravado.\n");
        return 1;
    }
    if (!grava(a)) {
        std::fprintf(stderr, "Não foi possível gravar em %s\n", qPrintable(settings::ProgramFolder()));
        return 1;
    }
    std::fprintf(stderr, "Gravado.\n");
    return 0;
}

int defineChave(const QString& arquivo)
{
    return defineValor("chave", [&](const QString& v) { return chavesuporte::Define(settings::ProgramFolder(), v, arquivo); });
}

// The commands of the terminal, which need no display: the program ends with their result.
std::optional<int> comandoDoTerminal(int argc, char** argv)
{
    const QString comando = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!comando.startsWith(QLatin1String("--definir-")))
        return std::nullopt;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Nordelix");
    if (comando == "--definir-chave-suporte")
        return defineChave(chavesuporte::ArquivoSuporte);
    if (comando == "--definir-chave-base")
        return defineChave(chavesuporte::ArquivoManutencaoBase);
    if (comando == "--definir-senha-atualizacao") {
        Var.PastaPrograma = settings::ProgramFolder();
        return defineValor("senha do servidor de atualizações", atualizacao::DefineSenhaServidor);
    }
    if (comando == "--definir-chave-importacao")
        return defineChave(chavesuporte::ArquivoImportaTexto);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const auto r = comandoDoTerminal(argc, argv))
        return *r;
    // Whatever a window's event lets escape is shown there: no error of the data ends the program.
    Aplicacao app(argc, argv);
    QApplication::setApplicationName("Nordelix");
    QApplication::setApplicationVersion(NORDELIX_VERSION);
    dlg::SetAppTitle("Nordelix");

    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (args.size() == 2 && args[0] == "--preparar-demo")
        return preparaDemo(args[1]);

    Var = Variaveis{};
    Var.PastaPrograma = settings::ProgramFolder();
    // A restore cut by a power failure, into this installation's folders on this workstation or
    // another, is finished or undone before any database is opened.
    QStringList mantidas;
    zipio::FinishCutRestores(settings::PastasDaInstalacao(Var.PastaPrograma), &mantidas);
    if (!mantidas.isEmpty())
        dlg::MsgBox(mantidas.join(QStringLiteral("\r\n\r\n")), dlg::vbExclamation);
    frmprincipal w;
    // The caller's request is one text split at "/", as it was when it came as one line.
    w.setLinhaComando(args.join(' '));
    w.show();
    return app.exec();
}
