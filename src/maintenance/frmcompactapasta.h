// "Compactando.....": zips the folder its caller has just filled with a period's XML files
// into one archive inside that folder, which the caller then mails to the accountant. It asks
// nothing: it packs on its first activation and closes itself.
//
// Callers:
//     frmcompactapasta w(pasta, "NFe");        // the folder, explicitly; archive pasta/NFe.zip
//     dlg::ShowModal(&w);
//     if (w.Concluido()) anexar(w.Arquivo());  // else the window has told the user why
// or, as the menus do, by name (janelas::Abre("frmcompactapasta")) with the folder chosen by
// Var.RetornoBusca: exactly "CTE" packs this process's latest CT-e package folder (its click's own
// folder in the program folder's TempMovCte) into CTe.zip, anything else the PDF folder
// (acbr::PastaPdf()) into NFe.zip.
#pragma once

#include "maintenance/backup_pasta.h"
#include "platform/forms.h"
#include "shell/modaddzip.h"

class QLabel;
class QLineEdit;
class QPushButton;

class frmcompactapasta : public Form {
    Q_OBJECT
public:
    // The folder chosen by Var.RetornoBusca, read when the window loads.
    explicit frmcompactapasta(QWidget* parent = nullptr);
    // folder: packed with its sub-folders; tipo: "NFe" or "CTe", naming the archive.
    frmcompactapasta(const QString& pasta, const QString& tipo, QWidget* parent = nullptr);

    QPushButton* Command3;  // "Aguarde..."
    QLabel* lblprogresso;
    QLineEdit* txtorigem;   // hidden: source folder of the run
    QLineEdit* txtzip;      // hidden: progress records of the zip wrapper

    void Command3_Click();
    void txtzip_Change();

    // The archive's full path (known once the window has loaded).
    QString Arquivo() const { return pacote_.arquivo; }
    // True when the last run wrote the archive whole.
    bool Concluido() const { return feito_ && resultado_.ok; }
    const modaddzip::Resultado& Resultado() const { return resultado_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;

private:
    void monta();
    bool explicito_ = false;
    manutencao::PacoteXml pacote_;
    modaddzip::Resultado resultado_;
    bool feito_ = false;
    bool executando_ = false;
};
