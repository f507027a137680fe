// The signing monitor's stand-in for the demo: watches the folders named by caminhonfe.txt of
// a program folder and answers every NF-e, MDF-e and CT-e request, once a second.
//
//     standin_uninfe PROGRAM_FOLDER [STATUS]
//
// STATUS is the status of every NF-e, MDF-e and CT-e answer: 100 (authorised, the default), 110 or 205
// (denied), or any rejection code.
#include "standin_uninfe.h"
#include "standin_uninfe_certificado.h"
#include "standin_uninfe_eventos.h"
#include "standin_uninfe_cancelamento.h"
#include "standin_uninfe_cte_eventos.h"
#include "standin_uninfe_mdfe.h"

#include "platform/clock.h"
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
    monitor.DefinePadrao(r);
    standin::AtendeEventos(monitor);  // correction letter, voiding and the two status queries
    standin::RegistraCancelamento(monitor);
    standin::RegistraMdfe(monitor)->cStat = r.cStat;  // cargo manifests, with the same status
    standin::RegistraEventosMdfe(monitor);             // their cancellation and closing
    standin::RegistraCte(monitor)->cStat = r.cStat;    // transport documents, with the same status
    standin::RegistraEventosCte(monitor);              // transport documents' cancellation and letters
    standin::RegistraCertificado(monitor, clk::Now().addYears(1));  // a certificate valid for a year
    monitor.Inicia(1000);
    out << "Monitor substituto: atendendo " << pastas->envio << " com status " << r.cStat << "\n";
    out.flush();
    return app.exec();
}
