// The command-file monitor stand-in as a program, for the demo: it watches the monitor's
// folder and answers every command file dropped there until it is stopped (Ctrl+C).
//
//   standin_comandos [--erro COMANDO=TEXTO]... [--mudo] [--uma-vez] [PASTA_MONITOR [PASTA_PDF]]
//
// PASTA_MONITOR defaults to "AcbrMonitorPlus" and PASTA_PDF to "pdf", both beside the monitor
// folder's parent (the program folder). --erro answers every command of that name with TEXTO;
// --mudo takes commands without answering; --uma-vez answers what is there and ends.
#include "standin_comandos.h"

#include "platform/fs.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    struct Erro {
        QString comando, texto;
    };
    QList<Erro> erros;
    bool mudo = false;
    bool umaVez = false;
    QStringList pastas;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--erro") && i + 1 < args.size()) {
            const QString v = args.at(++i);
            const int igual = v.indexOf(u'=');
            if (igual < 0) {
                err << "--erro espera COMANDO=TEXTO\n";
                return 2;
            }
            erros.append({v.left(igual), v.mid(igual + 1)});
        } else if (a == QLatin1String("--mudo")) {
            mudo = true;
        } else if (a == QLatin1String("--uma-vez")) {
            umaVez = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            out << "uso: standin_comandos [--erro COMANDO=TEXTO]... [--mudo] [--uma-vez] "
                   "[PASTA_MONITOR [PASTA_PDF]]\n";
            return 0;
        } else {
            pastas << a;
        }
    }
    const QString monitor = fs::Folder(QDir::cleanPath(QDir::current().absoluteFilePath(
        pastas.value(0, QStringLiteral("AcbrMonitorPlus")))));
    const QString pdf = pastas.size() > 1
                            ? fs::Folder(QDir::current().absoluteFilePath(pastas.at(1)))
                            : fs::Folder(QDir::cleanPath(monitor + "../pdf"));
    if (!fs::CreateFolder(monitor, true)) {
        err << "Não foi possível criar a pasta " << monitor << "\n";
        return 1;
    }
    StandInComandos s(monitor, pdf);
    for (const Erro& e : erros)
        s.RespondeErro(e.comando, {e.texto}, -1);
    s.setMudo(mudo);
    QObject::connect(&s, &StandInComandos::comandoTomado, [&](const StandInComandos::Comando& c) {
        out << (c.canal == StandInComandos::Canal::Ent ? "ent.txt: " : "EntNfe.TXT: ") << c.linha << "\n";
        out.flush();
    });
    if (umaVez)
        return s.Processa() >= 0 ? 0 : 1;
    out << "Aguardando comandos em " << monitor << " (PDFs em " << pdf << ")\n";
    out.flush();
    s.start(100);
    return app.exec();
}
