// The sale-price grid: sale prices and costs of many products edited in one grid, filtered
// by description, code or GTIN; the scale load file is written from here.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

class QPushButton;

class frmCadTabPre : public Form {
    Q_OBJECT
public:
    explicit frmCadTabPre(QWidget* parent = nullptr);

    produtos::GradeLista* DBGrid1;
    QPushButton* Command1;  // F2 Filtra Pela Descrição
    QPushButton* Command2;  // F3 Filtra Pelo Código
    QPushButton* Command3;  // F4 Filtro Pelo Código Barras
    QPushButton* Command4;  // F5 Gera TXITENS
    QPushButton* Command5;  // Sair
    db::Recordset Data1;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    // Writes the row whose price or cost was changed, as leaving the row does. False when a cell
    // typed holds no number (said, naming its column and row) or the row could not be written:
    // the action that follows must not go on.
    [[nodiscard]] bool GravaPendente();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(QKeyEvent* e) override;
    void Form_Unload(bool& cancel) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Filtra(const QString& titulo, const QString& prompt, const QString& coluna);
    void Preenche();
    bool GravaLinha(int linha);
    db::DatabasePtr db_;
    int pendente_ = -1;
    bool preenchendo_ = false;
};
