// "Configuração" of the backup program: the folders to back up, kept in pastas.txt; a ticked
// entry is backed up with its sub-folders. Opened behind the support access code.
#pragma once

#include "platform/forms.h"

class ListaDrives;
class ListaPastas;
class QLabel;
class QListWidget;
class QPushButton;

namespace bkp {

class frmconfig : public Form {
    Q_OBJECT
public:
    explicit frmconfig(QWidget* parent = nullptr);

    ListaDrives* Drive1;
    ListaPastas* Dir1;
    QPushButton* Command1;  // "Adicionar"
    QListWidget* List1;     // the folders, ticked with sub-folders
    QPushButton* Command2;  // "Salvar e Fechar"
    QPushButton* Command3;  // "Fechar"
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;

    void Drive1_Change();
    void Command1_Click();
    void List1_DblClick();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;

private:
    void adiciona(const QString& pasta, bool marcada);
};

}  // namespace bkp
