// "Histórico de NFe por Descrição do Produto": the issued invoices of a period (and of one
// customer) with an item whose description holds a word; the items of the key under the
// cursor; the DANFE PDF of one key (double click) or of the keys from the cursor to the end
// ("Imprimir") made by the command-file monitor. Opened from Relatórios > "Histórico de NFe
// por descrição do produto".
#pragma once

#include "platform/forms.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace produtos { class GradeLista; }

class frmHistoricoNfeDsPro : public Form {
    Q_OBJECT
public:
    explicit frmHistoricoNfeDsPro(QWidget* parent = nullptr);

    QLineEdit* txtCdCli;
    QLineEdit* Text2;       // the customer's name
    QPushButton* Command3;  // "Pesquisar"
    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QLineEdit* txtCh1;      // the word
    QPushButton* Command1;  // "Processar"
    QPushButton* Command2;  // "Imprimir"
    QPushButton* cmdST;     // "AGUARDE!"
    QTableWidget* DBGrid2;  // the keys found
    produtos::GradeLista* DBGrid1;  // the items of the current key

    // "S" when the last PDF asked for is in the PDF folder, else "N".
    QString StatusPdf = QStringLiteral("N");

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void DBGrid2_RowColChange();
    void DBGrid2_DblClick();
    // The row the key list stands on: -1 before the first search, the row count past the end.
    int Posicao() const { return posicao_; }

protected:
    void Form_Load() override;

private:
    QString ChaveAtual() const;
    void PedePdf(const QString& chave);
    int posicao_ = -1;
};
