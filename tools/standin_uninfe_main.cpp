// The signing monitor's stand-in for the demo: watches the folders named by caminhonfe.txt of
// a program folder and answers every NF-e, MDF-e and CT-e request, once a second.
//
//     standin_uninfe PROGRAM_FOLDER [STATUS]
//
// STATUS is the status of every NF-e, MDF-e and CT-e answer: 100 (authorised, the default), 110 or 205
// (denied), or any rejection code.
#include "standin_uninfe.h"
#include "standin_uninfe_demo.h"

#include "platform/fs.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    QTextStream out(stdout);
    if (args.size() < 2) {
        err << "uso: standin_uninfe PASTA_DO_PROGRAMA [STATUS]\n";
        return 2;
    }
    const QString caminhonfe = fs::Join(fs::Folder(fs::FromWindowsPath(args.at(1))), QStringLiteral("caminhonfe.txt"));
    const auto pastas = standin::PastasUniNfe::DeCaminhoNfe(caminhonfe);
    if (!pastas) {
        err << "caminhonfe.txt não encontrado ou incompleto: " << caminhonfe << "\n";
        return 1;
    }
    for (const QString& p : {pastas->envio, pastas->retorno, pastas->autorizados, pastas->validar, pastas->enviados})
        if (!p.isEmpty() && !fs::FolderExists(p))
            fs::CreateFolder(p, true);
    standin::StandInUniNfe monitor(*pastas);
    standin::RespostaEmissao r;
    if (args.size() > 2)
        r.cStat = args.at(2).trimmed();
    standin::AtendeComoNaDemo(monitor, r);
    monitor.Inicia(1000);
    out << "Monitor substituto: atendendo " << pastas->envio << " com status " << r.cStat << "\n";
    out.flush();
    return app.exec();
}
