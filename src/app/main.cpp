#include "platform/dialogs.h"
#include "registers/demonstracao.h"
#include "shell/chavesuporte.h"
#include "shell/frmprincipal.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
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

QString leSemEco(const char* pergunta)
{
    std::fprintf(stderr, "%s", pergunta);
    termios antes{};
    const bool tty = tcgetattr(STDIN_FILENO, &antes) == 0;
    if (tty) {
        termios sem = antes;
        sem.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &sem);
    }
    QTextStream in(stdin);
    const QString s = in.readLine();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &antes);
        std::fprintf(stderr, "\n");
    }
    return s;
}

int defineChave(const QString& arquivo)
{
    const QString a = leSemEco("Nova chave: ");
    const QString b = leSemEco("Repita a chave: ");
    if (a.isEmpty() || a != b) {
        std::fprintf(stderr, "As chaves não conferem ou estão vazias; nada foi gravado.\n");
        return 1;
    }
    if (!chavesuporte::Define(settings::ProgramFolder(), a, arquivo)) {
        std::fprintf(stderr, "Não foi possível gravar a chave em %s\n", qPrintable(settings::ProgramFolder()));
        return 1;
    }
    std::fprintf(stderr, "Chave gravada.\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Nordelix");
    QApplication::setApplicationVersion(NORDELIX_VERSION);
    dlg::SetAppTitle("Nordelix");

    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (args.size() == 2 && args[0] == "--preparar-demo")
        return preparaDemo(args[1]);
    if (args.size() == 1 && args[0] == "--definir-chave-suporte")
        return defineChave(chavesuporte::ArquivoSuporte);
    if (args.size() == 1 && args[0] == "--definir-chave-base")
        return defineChave(chavesuporte::ArquivoManutencaoBase);
    if (args.size() == 1 && args[0] == "--definir-chave-importacao")
        return defineChave(chavesuporte::ArquivoImportaTexto);

    Var = Variaveis{};
    Var.PastaPrograma = settings::ProgramFolder();
    frmprincipal w;
    // The caller's request is one text split at "/", as it was when it came as one line.
    w.setLinhaComando(args.join(' '));
    w.show();
    return app.exec();
}
