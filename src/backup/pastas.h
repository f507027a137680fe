// The backup program's folder list (pastas.txt in the program folder) and the routines of a
// backup run, free of widgets: staged archive names, sizes, free space and the verified copy.
#pragma once

#include "platform/trava_pasta.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <QStringList>
#include <optional>

namespace bkp {

// One line of pastas.txt as the folder-list window reads it: split at "|", the first field
// the flag (ticked when exactly "S"), the second the folder without surrounding blanks.
struct EntradaLista {
    bool subpastas = false;
    QString pasta;
    bool operator==(const EntradaLista&) const = default;
};
EntradaLista LeEntradaLista(const QString& linha);
// "S|" or "N|" and the folder.
QString LinhaLista(const EntradaLista& entrada);

// One line as the backup reads it, by position: character 1 "S" (exactly) for the sub-folders
// too, the folder from character 3 on, at most 500 characters, without surrounding blanks.
struct EntradaBackup {
    bool subpastas = false;
    QString pasta;
};
EntradaBackup LeEntradaBackup(const QString& linha);

// The lines of pastas.txt as they stand; nullopt when the file is missing.
std::optional<QStringList> LeListaPastas(const QString& pastaPrograma);
// Replaces pastas.txt whole (Windows-1252, CR LF), never half written.
bool GravaListaPastas(const QString& pastaPrograma, const QList<EntradaLista>& entradas);

// The folders a restore may have been cut in that a start of this program looks at: the
// program folder, the data folder rede.tvn names and every folder of the list.
QStringList PastasDaInstalacao(const QString& pastaPrograma);

// The staging folder TempBkp of the program folder, ending in '/'.
QString PastaStaging(const QString& pastaPrograma);
// The staging folder held by one run of "Iniciar Backup": two copies of the program on one
// program folder (a remote-desktop server's clerks) would otherwise pack into, copy from and
// delete each other's staged archives. The hold ends with the object, or with the process
// however it ends, so a killed run leaves nothing held.
class TravaStaging {
public:
    enum class Estado { Obtida, EmUso, Erro };
    explicit TravaStaging(const QString& staging);
    ~TravaStaging();
    TravaStaging(const TravaStaging&) = delete;
    TravaStaging& operator=(const TravaStaging&) = delete;
    Estado estado() const;

private:
    std::unique_ptr<fs::FolderHold> trava_;
};

// "Bkp_" + yyyyMMddhhmmss + "_" + position + ".zip".
QString NomeStaging(const QDateTime& momento, int posicao);
// The staged name from its fifth character on, at most 100 characters.
QString NomeCopia(const QString& nomeStaging);

// Bytes of every file in the folder and in the folders below it.
qint64 TamanhoPasta(const QString& pasta);
// Bytes the current user may still write on the volume that holds the folder itself;
// nullopt when the folder is not there.
std::optional<qint64> EspacoLivre(const QString& pasta);

// Copies origem to destino (replacing it) and reads the copy back against the original byte
// by byte. False, with the reason in erro, when the copy could not be made or differs. copia
// makes the copy (fs::CopyFile when not given); a drive that writes wrong bytes is played
// through it.
using Copiador = std::function<bool(const QString& origem, const QString& destino)>;
bool CopiaVerificada(const QString& origem, const QString& destino, QString* erro, const Copiador& copia = {});

}  // namespace bkp
