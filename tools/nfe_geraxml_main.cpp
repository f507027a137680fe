// Writes the NF-e request of a saved invoice without the windows, for support and checks:
//
//     nfe_geraxml DATA_FOLDER MODE SERIES NUMBER [PROGRAM_FOLDER]
//
// The same writer as the NF-e XML window; its questions are asked on the terminal.
#include "nfe/geraxml.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    return nfe::GeraXmlLinhaComando(app.arguments().mid(1), in, out);
}
