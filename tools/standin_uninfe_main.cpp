// The signing monitor's stand-in for the demo: watches the folders named by caminhonfe.txt of
// a program folder and answers every NF-e, MDF-e and CT-e request, once a second.
//
//     standin_uninfe [--atraso SECONDS] PROGRAM_FOLDER [STATUS]
//
// STATUS is the status of every NF-e, MDF-e and CT-e answer: 100 (authorised, the default), 110 or 205
// (denied), or any rejection code. --atraso makes every answer (each of an NF-e's batch, receipt
// and result, each event's) come that many seconds after its request: longer than the program's
// wait, it shows the late answer a clerk meets when the authority is slow.
#include "standin_uninfe.h"
#include "standin_uninfe_demo.h"

#include "platform/fs.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QTextStream err(stderr);
    QTextStream out(stdout);
    int atraso = 0;
    const int opcao = args.indexOf(QStringLiteral("--atraso"));
    if (opcao > 0) {
        bool ok = false;
        atraso = args.value(opcao + 1).toInt(&ok);
        if (!ok || atraso < 0) {
            err << "--atraso espera um número de segundos (0 ou mais)\n";
            return 2;
        }
        args.remove(opcao, 2);
    }
    if (args.size() < 2) {
        err << "uso: standin_uninfe [--atraso SEGUNDOS] PASTA_DO_PROGRAMA [STATUS]\n";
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
    r.atraso = atraso;
    standin::AtendeComoNaDemo(monitor, r);
    monitor.Inicia(1000);
    out << "Monitor substituto: atendendo " << pastas->envio << " com status " << r.cStat << ", "
        << atraso << " s após cada pedido\n";
    out.flush();
    return app.exec();
}
