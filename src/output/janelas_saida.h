// Windows of the output folder opened by name, and the hand-off of attachments to the e-mail
// windows (which are opened by name, so their opener cannot write into them directly).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace janelas {

// Registers frmgerapdfp and frmetiquetas.
void RegistraJanelasSaida();

}  // namespace janelas

namespace saida {

// What an opener puts into an e-mail window before it is shown.
struct EntregaEmail {
    QStringList anexos;     // entries of the window's attachment list (List1)
    QString pastaArquivos;  // folder of its file list (File1); "" leaves it alone
    QString padraoArquivos; // pattern of that file list
};

// Opens the e-mail window `janela` (by its registered name) with the hand-off; the window
// takes it in its Form_Load with TomaEntregaEmail. False when that window is not registered.
// A hand-off the window did not take is dropped when it closes.
bool AbreEmailCom(const QString& janela, const EntregaEmail& entrega);
// The hand-off left for `janela` (compared without regard to case), removed as it is taken.
std::optional<EntregaEmail> TomaEntregaEmail(const QString& janela);

}  // namespace saida
