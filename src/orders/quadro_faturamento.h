// The frame of the order-billing windows: the work grid on corponf, the status button, the
// totals line, the F-key map (F1, F2, F4, F9, F10 to the buttons Command2, Command5, Command4,
// Command1, Command3, each running only while its button is enabled), Enter as Tab, the
// deletion of a line by a double click, the clearing and totals routines and the creation of
// Nf_Pedido. The windows of each layout derive from it and add their loads and billing.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QString>

class QLabel;
class QPushButton;

namespace fiscal {
class GradeFiscal;
}

class QuadroFaturaPedido : public Form {
    Q_OBJECT
public:
    explicit QuadroFaturaPedido(QWidget* parent = nullptr);
    ~QuadroFaturaPedido() override;

    fiscal::GradeFiscal* DBGrid1;  // the work lines
    QPushButton* cmdST;            // status button, shown while work runs
    QLabel* lblst;                 // totals line
    QPushButton* Command2;         // "F1-Carregar"
    QPushButton* Command5;         // "F2-Totalizar"
    QPushButton* Command4;         // "F4-Migra Cliente"
    QPushButton* Command1;         // "F9-Cancelar"
    QPushButton* Command3;         // "F10-Faturar"

    void LimpaItens();
    void TotalizaItens();
    void DBGrid1_DblClick();
    // Nf_Pedido of dados.mdb, created when missing. False when it cannot be made.
    bool CriaTabelaNfPedido();

    // The work table's database (tests change lines as the grid would).
    const db::DatabasePtr& trabalhoTeste() const { return trabalho_; }

    virtual void Command2_Click() = 0;
    virtual void Command5_Click() { TotalizaItens(); }
    virtual void Command4_Click() = 0;
    virtual void Command1_Click() = 0;
    virtual void Command3_Click() = 0;

protected:
    void Form_KeyDown(QKeyEvent* e) override;
    void Form_Unload(bool& cancel) override;

    void MostraStatus(const QString& texto);
    void EscondeStatus();
    // The grid read again from the work table.
    void MostraItens();
    // The grid of a layout: the frame's columns but those left out, the locked ones locked.
    void DefineGrade(const QStringList& fora, const QStringList& travadas);
    // Grid and the five F-key buttons available or not (billing).
    void HabilitaAcoes(bool sim);
    // A database failure told to the clerk.
    void MostraErro(const std::exception& e, const QString& acao);

    db::DatabasePtr trabalho_;
    db::Recordset Data1;  // the work table as the grid shows it

private:
    bool gravaLinhaGrade(int linha);
};
