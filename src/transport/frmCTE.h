// "CT-e": the transport documents, newest first. From here the clerk begins a CT-e with the
// next number of the configured series, reopens one, filters the list, prints the DACTE of an
// authorised one and reaches the parameters and the interstate ICMS rate table.
#pragma once

#include "platform/forms.h"
#include "transport/conhecimento.h"
#include "transport/estado_cte.h"

#include <QDate>

class QAction;
class QGroupBox;
class QLabel;
class QPushButton;
namespace produtos {
class GradeLista;
}

class frmCTE : public Form {
    Q_OBJECT
public:
    explicit frmCTE(QWidget* parent = nullptr);
    ~frmCTE() override;

    QPushButton* Command1;   // "Novo CTe"
    QPushButton* Command11;  // "Editar"
    QPushButton* Command12;  // "Filtros"
    QPushButton* Command2;   // "Cancelar CTe"
    QPushButton* Command3;   // "Carta Correção"
    QPushButton* Command4;   // "Consulta Situação"
    QPushButton* Command5;   // "Recuperar XML"
    QPushButton* Command10;  // "Imprimir"
    QPushButton* Command6;   // "Exportar PDF"
    QPushButton* Command7;   // "Enviar e-mail"
    QPushButton* Command8;   // "Enviar Movimentação"
    QPushButton* Command9;   // "Relatórios"
    QLabel* lblprogresso;    // while the month's package is gathered
    QAction* ctepar;         // "Parametros"
    QAction* tabIcm;         // "Tabela de ICMS"
    QGroupBox* quadro;       // the grid's caption
    produtos::GradeLista* DBGrid1;

    QString SerieAtual;
    QString XmlAutorizadoLinha;

    void Command1_Click();
    void Command11_Click();
    void Command12_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command10_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void ctepar_Click();
    void tabIcm_Click();
    void DBGrid1_RowColChange();

    // Runs the selection again and finds the row of the series and number (the first row when
    // none is given or it is gone).
    void Atualiza(const QString& serie = {}, const QString& numero = {});
    QString GridCaption() const;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    // Closing while the month's package is gathered would leave it without its window.
    void Form_Unload(bool& cancel) override;

private:
    // The current row, -1 when the list is empty.
    int linha() const;
    QString campo(const QString& nome) const;
    // The owner's answer for the CT-e of the current row. Throws db::DbError.
    transporte::Permissao permissaoDaLinha(cte::Acao acao) const;
    void abreEntrada(const QString& serie, const QString& numero);
    // Period answers, asked until they are dates; nullopt when cancelled.
    std::optional<QString> perguntaData(const QString& prompt, const QString& padrao);

    cte::Selecao selecao_;
    // The month's package is being gathered, packed or mailed: a second click waits for its end.
    bool enviandoMovimento_ = false;
    db::DatabasePtr banco_;  // held while the list is open
};
