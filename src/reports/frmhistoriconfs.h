// "Histórico de NF Emitidas": the invoices of a period listed under one of fifteen filters,
// the items of a listed invoice, and the listing printed through the report wizard
// (relatorio.txt and relatorio.pdf in the program folder). Opened from Relatórios >
// "Histórico de NF Saída". The listings themselves are in historico_nfs.h.
#pragma once

#include "platform/forms.h"

#include <QString>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace produtos { class GradeLista; }

class frmhistoriconfs : public Form {
    Q_OBJECT
public:
    explicit frmhistoriconfs(QWidget* parent = nullptr);

    QComboBox* Combo1;      // "Tipo do Filtro": the code is its first character
    QComboBox* Combo2;      // "Conteúdo": a CFOP or a customer entry
    QPushButton* Command5;  // "F2 Clientes"
    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QPushButton* Command1;  // "Processar"
    QPushButton* Command2;  // "Imprimir"
    QListWidget* List1;     // the listing
    produtos::GradeLista* DBGrid1;  // items of the double-clicked invoice
    QLabel* lblGrade;
    QGroupBox* Frame1;      // "Selecione um ou mais destinatários"
    QListWidget* List2;
    QLabel* Label4;
    QLineEdit* txtcfop;
    QPushButton* Command3;  // "Confirmar"
    QPushButton* Command4;  // "Cancelar"

    // "T" all, "E" incoming, "S" outgoing: the direction of the last CFOP summary.
    QString SentidoNotas = QStringLiteral("T");

    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void List1_DblClick();
    void DBGrid1_DblClick();

    // The filter code: the first character of the filter box ("" before any is chosen).
    QString Codigo() const;

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    void Processa(const QString& codigo);
    void Mostra(const QStringList& linhas);
    void PreencheConteudo(const QString& codigo);
    // Asks a variant until "0" or "1"; "" when the user cancels.
    QString PerguntaVariante(const QString& prompt, const QString& titulo);
};
