// Price labels of products: a work list (TempEtq of the program folder's nfetmp.mdb) built by
// typing or picking product codes, printed one label per page into a PDF that is then opened.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QChar>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace etiquetas {

struct Item {
    QString cdpro, dspro, un, qtde, valor;
};

// A shorter text padded on the left with blanks to n characters; a longer one keeps its first n.
QString AlinhaDireita(const QString& texto, int n);
// The number of labels a row asks for (whole labels; none for 0, less or not a number).
int Quantidade(const QString& qtde);
// The folder the label PDFs go to: the first line of pastatemp.txt in the program folder,
// or the system's temporary folder. Ends in '/'.
QString PastaEtiquetas();
// Draws the labels of the items in layout '0' or '1' (any other character draws nothing for
// the row) into a new PDF file at caminho and opens it with the viewer. False when the file
// could not be written (the writer showed why and left no file).
bool GeraPdf(const QList<Item>& itens, QChar layout, const QString& caminho,
             const QString& pastaFontes);

}  // namespace etiquetas

class frmetiquetas : public Form {
    Q_OBJECT
public:
    explicit frmetiquetas(QWidget* parent = nullptr);
    ~frmetiquetas() override;

    QLabel* Label2;
    QComboBox* Combo1;
    QLabel* Label1;
    QLineEdit* txtCdPro;
    QTableWidget* DBGrid1;
    QPushButton* Command3;  // "F3 PRODUTOS"
    QPushButton* Command4;  // "F4 Alterar Qtde"
    QPushButton* Command5;  // "Exclui Item Selecionado"
    QPushButton* Command1;  // "IMPRIMIR"
    QPushButton* Command2;  // "SAIR"

    // The work list (TempEtq) and the row count it showed at the last refresh.
    db::Recordset Data1;

    void txtCdPro_LostFocus();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command1_Click();
    void Command2_Click();
    void DBGrid1_Click();

    // The path of the last PDF made by this opening ("" until the first print).
    const QString& ultimoPdf() const { return ultimoPdf_; }
    // Re-reads the work list into the grid.
    void atualizaData1();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    void entraProduto(const QString& codigo);
    bool posicionaLinhaAtual();
    void falhaBanco(const db::DbError& e);

    db::DatabasePtr bancoTmp_;
    db::DatabasePtr bancoDados_;
    QString ultimoPdf_;
};
