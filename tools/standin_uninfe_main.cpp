// The signing monitor's stand-in for the demo: watches the folders named by caminhonfe.txt of
// a program folder and answers every NF-e, MDF-e and CT-e request, once a second.
//
//     standin_uninfe [--atraso SECONDS] [--atraso-eventos SECONDS] [--libera] [--eventos STATUS] [--sem-arquivo]
//                    PROGRAM_FOLDER [STATUS]
//
// STATUS is the status of every NF-e, MDF-e and CT-e answer: 100 (authorised, the default), 110 or 205
// (denied), or any rejection code. --atraso makes every answer (each of an NF-e's batch, receipt
// and result, each event's) come that many seconds after its request: longer than the program's
// wait, it shows the late answer a clerk meets when the authority is slow. --atraso-eventos gives
// the answers to a manifest's or CT-e's events a delay of their own (the status query then answers
// before them). --libera lets every
// NF-e (and NF-e cancellation) out of the processing folder as soon as it is sent, before its
// answer, as some monitors do. --eventos gives every answer to a manifest's or CT-e's event
// (cancellation, closing, letter) that status: 215 refuses them. --sem-arquivo files nothing in the
// authorised folder: the answers alone are written.
#include "standin_uninfe.h"
#include "standin_uninfe_demo.h"

#include "platform/fs.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    QString erro;
    const auto args = standin::LeArgumentosDemo(app.arguments().mid(1), &erro);
    if (!args) {
        err << erro << "\n";
        return 2;
    }
    const int atraso = args->atraso;
    const QString caminhonfe = fs::Join(fs::Folder(fs::FromWindowsPath(args->pasta)), QStringLiteral("caminhonfe.txt"));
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
    r.cStat = args->status;
    r.atraso = atraso;
    r.liberaNoLote = args->libera;
    r.arquiva = !args->semArquivo;
    standin::AtendeComoNaDemo(monitor, r, args->eventos, args->atrasoEventos);
    monitor.Inicia(1000);
    out << "Monitor substituto: atendendo " << pastas->envio << " com status " << r.cStat << ", "
        << atraso << " s após cada pedido"
        << (args->atrasoEventos >= 0
                ? QStringLiteral(" (eventos de transporte: %1 s)").arg(args->atrasoEventos)
                : QString())
        << (args->libera ? ", liberando o pedido no envio" : "")
        << (args->eventos.isEmpty() ? QString() : QStringLiteral(", eventos de transporte com status ") + args->eventos)
        << (args->semArquivo ? ", sem arquivar os autorizados (só a resposta)" : "")
        << "\n";
    out.flush();
    return app.exec();
}
