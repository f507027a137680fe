// The import frame of the party register windows (F2): a folder picker and a file list for
// the source, the layout and the import type, and the imports each layout starts.
#pragma once

#include "platform/db.h"

#include <QGroupBox>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class frmcadparte;

class FrameImportacao : public QGroupBox {
    Q_OBJECT
public:
    explicit FrameImportacao(frmcadparte* janela);

    QLabel* Label19;       // "Informe  o caminho do outro banco de dados"
    QLineEdit* Dir1;       // folder of the source file (chosen with cmdPasta)
    QPushButton* cmdPasta; // "..."
    QListWidget* File1;    // files of Dir1 that match the pattern
    QLabel* Label17;       // "Selecione o Layout"
    QComboBox* txtl;
    QLabel* Label18;       // "Tipo da importação"
    QComboBox* txtp;
    QPushButton* Command5; // "Iniciar"
    QPushButton* Command4; // "X-Fechar"
    QLabel* lblprogresso;

    // What F2 does: the folder of the program, the frame shown, the focus on the layout list.
    void Abre();
    void cmdPasta_Click();
    void txtl_Click();
    void Command5_Click();
    void Command4_Click();

    // The file list's pattern ("*.mdb" or "*.txt") and the folder and file it points at.
    QString File1Pattern() const { return padrao_; }
    void File1Refresh();
    // Folder, separator and the selected name; the folder alone when nothing is selected.
    QString CaminhoEscolhido() const;

    void ImportaCadastroMdb();
    void ImportaCadastroTxt();
    void ImportaFornecedorAntigo();

private:
    void Fecha();
    void Relista();
    void Progresso(int feitas, int total);
    // Shows why a source could not be read; nothing has changed.
    void MostraErroOrigem(const QString& tabela, const db::DbError& e) const;

    frmcadparte* janela_;
    QString padrao_ = QStringLiteral("*.mdb");
};
