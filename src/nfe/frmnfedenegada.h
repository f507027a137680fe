// "NFe - Denegadas": the denied NF-e the signing monitor files under its sent folder (one
// sub-folder per month); one can be shown as a DANFE PDF made by the command-file monitor, and
// all the listed files handed to the e-mail window.
#pragma once

#include "platform/forms.h"

#include <QListWidget>
#include <QString>

class ListaArquivos;
class QLabel;
class QPushButton;

// A folder list: the way up ("..") and the sub-folders of Path(); a double-click (or Enter)
// on an entry opens it.
class ListaPastas : public QListWidget {
    Q_OBJECT
public:
    explicit ListaPastas(QWidget* parent = nullptr);
    QString Path() const { return path_; }
    void setPath(const QString& pasta);
    void Refresh();

signals:
    void Change();

private:
    QString path_;
};

class frmnfedenegada : public Form {
    Q_OBJECT
public:
    explicit frmnfedenegada(QWidget* parent = nullptr);

    ListaPastas* Dir1;
    ListaArquivos* File1;   // "*.xml" of Dir1's folder
    QPushButton* Command1;  // "Vizualizar NF"
    QPushButton* Command2;  // "Enviar Por Email (Todas)"
    QLabel* Label1;         // progress message

    void Dir1_Change();
    void File1_DblClick();
    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;

private:
    void devolveControles();
};
