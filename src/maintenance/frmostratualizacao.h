// "Novidades da última atualização": the notes an update leaves in leiame.txt of the program
// folder, one list entry a line. "Imprimir" hands them to the report wizard; "Sair" deletes
// the file, so that each release's notes are shown once (the close button keeps it).
#pragma once

#include "platform/forms.h"

#include <QDateTime>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace atualizacao {
// Writes the report of the notes: pages of 49 entries under a five-line header, each page but
// the last closed by a rule of "=" and a form feed. False, with the reason in erro, when the
// file cannot be written.
bool EscreveNovidades(const QString& caminho, const QStringList& notas, const QString& tituloPrincipal,
                      const QDateTime& agora, QString* erro = nullptr);
}  // namespace atualizacao

class frmostratualizacao : public Form {
    Q_OBJECT
public:
    explicit frmostratualizacao(QWidget* parent = nullptr);

    QListWidget* List1;
    QPushButton* Command2;  // "Imprimir"
    QPushButton* Command1;  // "Sair"

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
};
