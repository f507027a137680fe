// The folder backup and the period XML package of the invoicing program: names and folders,
// free of widgets.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace manutencao {

// "bkp_" + day "_" month "_" year "_" hour "_" minute + ".zip"; day, month, hour (0-23) and
// minute with two digits, the year in full: bkp_05_03_2024_14_07.zip.
QString NomeBackup(const QDateTime& momento);

// The folder that contains the data folder, ending in '/'; "" when the data folder is not
// given or has no folder above it but the system's root "/" (a drive's root is a source).
QString OrigemBackup(const QString& pastaDados);

// The archive inside the destination folder, with one separator also at a drive's root.
QString CaminhoBackup(const QString& destino, const QString& nome);

// Where the remote-desktop client's drives appear: line 1 of pastatsclient.txt in the program
// folder; without it the folder into which the remote-desktop server of this system maps them,
// thinclient_drives in the user's home. Ends in '/'.
QString PastaClienteTs(const QString& pastaPrograma);

// Where the destination list of the folder backup starts: the folder under which the system
// mounts removable drives for the user (raiz + "media/<usuario>", raiz + "run/media/<usuario>",
// raiz + "media", the first that exists), else the user's home. Ends in '/'. raiz is "/" but
// in the tests.
QString InicioDestinoBackup(const QString& raiz, const QString& usuario, const QString& home);
// The same for this workstation's user, under RaizDoSistema().
QString InicioDestinoBackup();
// The folder the removable drives are looked for under: "/", another only in the tests.
QString& RaizDoSistema();

// The period package: the folder its caller filled, the archive inside it and the kind word.
struct PacoteXml {
    QString pasta;    // ends in '/'
    QString arquivo;  // pasta + tipo + ".zip"
    QString tipo;     // "NFe" or "CTe"
};
// An explicit folder and kind word ("NFe" when empty).
PacoteXml PacoteXmlDe(const QString& pasta, const QString& tipo);
// As the callers choose it through the shared pick result: exactly "CTE" gives the CT-e
// package (this process's latest click's folder in the program folder's TempMovCte:
// cte::PastaMovimento), anything else the NF-e package (the PDF folder).
PacoteXml PacoteXmlPorRetorno(const QVariant& retornoBusca);

}  // namespace manutencao
