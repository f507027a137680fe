// The product register's import frame: a source layout, an import type and a source file,
// then the import of that layout. Opened by the product window's F2; the product window
// re-reads its register when it closes.
#pragma once

#include "platform/forms.h"
#include "stock/importacao_produtos.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class frmimportacadastro : public Form {
    Q_OBJECT
public:
    explicit frmimportacadastro(QWidget* parent = nullptr);

    QLabel* Label17;
    QComboBox* txtl;   // layout
    QLabel* Label18;
    QComboBox* txtp;   // import type
    QLabel* Label19;
    QLineEdit* Dir1;   // folder of the source file
    QPushButton* cmdPasta;
    QListWidget* File1;
    QPushButton* Command4;  // X-Fechar
    QPushButton* Command5;  // Iniciar
    QProgressBar* pbImporta;  // shown while an import runs

    void txtl_Click();
    void Dir1_Change();
    void Command5_Click();

    // The chosen file: the folder and the selected name; "" when none is selected.
    QString ArquivoEscolhido() const;
    // True once an import has written the register.
    bool importou() const { return importou_; }

protected:
    void Form_Load() override;

private:
    // Runs one import with its progress shown; a source that cannot be used or a write that
    // fails leaves the register as it was and is told to the user.
    bool Executa(const std::function<importacao::Resultado(const importacao::Progresso&)>& importa,
                 importacao::Resultado& r);
    void ImportaProdutosMdb(const QString& arquivo);
    void ImportaTxtEmissor(const QString& arquivo);
    void ConverteProdutosQuorvelta(const QString& arquivo);
    QString padrao_ = QStringLiteral("*.mdb");
    bool importou_ = false;
};
