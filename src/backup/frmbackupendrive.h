// "Backup no pen-drive" of the backup program: zips every folder of pastas.txt into an archive
// of its own in the staging folder TempBkp, checks that the chosen destination has room for
// everything staged, copies the archives there, verifies each copy and deletes what was copied.
#pragma once

#include "platform/forms.h"

#include <QStringList>

class ListaArquivos;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace bkp {

class frmbackupendrive : public Form {
    Q_OBJECT
public:
    explicit frmbackupendrive(QWidget* parent = nullptr);

    QListWidget* List1;       // the lines of pastas.txt
    QPushButton* Command3;    // "Iniciar Backup"
    QPushButton* Command1;    // "CONFIGURAR"
    QPushButton* Command2;    // "SAIR"
    QGroupBox* Frame2;        // progress area, shown while a backup runs
    QProgressBar* pbCopiaArquivos;
    QListWidget* List2;
    QLabel* Label4;
    QLabel* lblprogresso;
    QLineEdit* txtzip;        // hidden: progress records of the zip wrapper
    ListaArquivos* File1;     // the staging folder's files

    void Command3_Click();
    void Command1_Click();
    void Command2_Click();
    void txtzip_Change();

    // A backup is running (the window cannot be closed meanwhile).
    bool executando() const { return executando_; }
    // The window closed to end the whole program ("SAIR" or a successful backup).
    bool ProgramaEncerrado() const { return encerrar_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void carregaLista();
    void para(const QString& mensagem, int icone, const QString& titulo);
    void encerraPrograma();
    bool executando_ = false;
    bool encerrar_ = false;
};

}  // namespace bkp
