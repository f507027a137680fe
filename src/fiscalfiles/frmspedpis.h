// The EFD-Contribuições window: the period and the bookkeeping's choices, one click writes the
// file of the period's outgoing invoices into the data folder's "sped" folder.
#pragma once

#include "platform/forms.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QDate;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

class frmspedpis : public Form {
    Q_OBJECT
public:
    explicit frmspedpis(QWidget* parent = nullptr);

    QComboBox* txtVersao;
    QComboBox* txtfinalidade;
    QLineEdit* txtrecibo;  // receipt of the file a rectifying one replaces
    QComboBox* txtsit;
    QComboBox* txtperfil;
    QComboBox* txtatividade;
    QComboBox* txtnat;
    QComboBox* txtptrib;
    QComboBox* txtpcred;
    QComboBox* txtpcontr;
    QComboBox* txtfapurar;
    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QPushButton* Command1;  // Processar Dados
    QPushButton* Command2;  // Fechar
    QListWidget* List1;
    QProgressBar* ProgressBar1;
    QTableWidget* DBGrid1;

    void Command1_Click();
    void Command2_Click();
    void txtptrib_Click();
    void txtfinalidade_Click();

    // The external-base switch read at load ("1" looks products up in the order program's base).
    QString baseExterna() const { return baseExterna_; }
    bool processando() const { return processando_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void processa();
    void mostraVersao();
    void adiciona(const QString& linha);
    void adiciona(const QStringList& linhas);
    void avisaConhecimentos(const QDate& inicio, const QDate& fim);

    QString baseExterna_;
    bool processando_ = false;
};
