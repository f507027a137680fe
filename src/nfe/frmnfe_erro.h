// "LOGs": shows the signing monitor's error or answer file read-only, with "FECHAR".
#pragma once

#include "platform/forms.h"

#include <QPlainTextEdit>
#include <QString>

class QPushButton;

// In place of a web browser: the file's text, shown as it is (never interpreted as markup).
class VisorArquivo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit VisorArquivo(QWidget* parent = nullptr);
    // Loads the file (UTF-8 when it reads as such, else Windows-1252). A missing file shows
    // a line that says so.
    void Navigate(const QString& caminho);
    QString LocationURL() const { return caminho_; }

private:
    QString caminho_;
};

class frmNfe_Erro : public Form {
    Q_OBJECT
public:
    explicit frmNfe_Erro(QWidget* parent = nullptr);

    VisorArquivo* WB;
    QPushButton* Command1;  // "FECHAR"

    void Command1_Click();
};
