// "Montador de consulta": the support tool that runs a query on a database file of the data
// folder and shows the result in a grid in which rows can be corrected, added and deleted
// (only where the result comes from one table). The query itself only reads: changes go
// through the grid, row by row. A query holds the file while it runs and keeps the other
// workstations' saves waiting: it is stopped after a while or by the clerk ("Parar"), and
// shows its first rows only; the grid holds them once it has ended.
#pragma once

#include "platform/db.h"
#include "platform/db_erros.h"
#include "platform/forms.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
namespace fiscal {
class GradeFiscal;
}

class frmontaconsulta : public Form {
    Q_OBJECT
public:
    explicit frmontaconsulta(QWidget* parent = nullptr);

    QLabel* Label1;  // "Informe o banco de dados"
    QLineEdit* Text1;
    QLabel* Label2;  // "Digite o SQL"
    QLineEdit* Text2;
    QPushButton* Command1;  // "Executar"
    QPushButton* cmdParar;  // "Parar": stops the query that runs
    fiscal::GradeFiscal* DBGrid1;

    // The bounds of a run.
    int tempoLimiteMs = db::kTempoConsultaMs;
    int limiteLinhas = 10000;

    void Command1_Click();
    // Deletes the grid's current row from the result (the Delete key in the grid).
    void ExcluiLinha();

protected:
    void Form_KeyDown(QKeyEvent* e) override;
    // While a query runs the window stays: closing it stops the query.
    void Form_Unload(bool& cancel) override;

private:
    void executa(const QString& caminho, const QString& sql);
    void descartaResultado();
    bool gravaLinha(int linha, qint64* novaChave);
    bool preenche();  // true when rows were left out
    bool posiciona(int linha);

    db::DatabasePtr banco_;
    std::optional<db::Recordset> Data1_;
    bool executando_ = false;
    bool precoMudou_ = false;  // a product row was written: the price terminal's file is rewritten at the close
    void notaEscrita();
    QString caminho_;  // the file the result shown was read from
    bool parar_ = false;
};
