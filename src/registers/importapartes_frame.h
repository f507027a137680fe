// The import frame of the party register windows (F2): a folder picker and a file list for
// the source, the layout and the import type, and the imports each layout starts.
#pragma once

#include "platform/db.h"
#include "registers/clientes.h"

#include <QGroupBox>
#include <QString>
#include <optional>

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
    // The list the window shows, which a replacement replaces (a keyword filter narrows it).
    partes::Consulta ListaDaJanela() const;
    // What a replacement over the list does: with a filter, how many of the list are replaced
    // and how many outside it stay (else inteiro), then how many leave (those an invoice names
    // stay), nome counting them. nullopt when the register could not be read (said already).
    struct Resumo {
        QString texto;
        bool filtrada = false;
    };
    std::optional<Resumo> ResumoSubstituicao(const partes::Consulta& lista, const QString& inteiro,
                                             const QString& nome) const;
    // The question of a replacement from another database; the list to replace when confirmed.
    std::optional<partes::Consulta> ConfirmaSubstituicaoDaLista();
    void Fecha();
    void Relista();
    void Progresso(int feitas, int total);
    // Shows why a source could not be read; nothing has changed.
    void MostraErroOrigem(const QString& tabela, const db::DbError& e) const;

    frmcadparte* janela_;
    QString padrao_ = QStringLiteral("*.mdb");
};
