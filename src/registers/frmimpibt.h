// Import of the IBPT approximate-tax table (indibt) from TabelaIbpt.csv in the program folder,
// optionally downloaded first by the update window.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace fiscal {
class GradeFiscal;
}

class frmimpibt : public Form {
    Q_OBJECT
public:
    explicit frmimpibt(QWidget* parent = nullptr);

    // The caption the update window gives its start button in the "IBPT" mode.
    static QString LegendaDownload() { return QStringLiteral("INICIAR DOWNLOAD DA TABELA DO IBPT"); }

    fiscal::GradeFiscal* DBGrid1;
    QPushButton* Command1;  // ATUALIZAR
    QPushButton* Command2;  // Fechar
    QPushButton* Command3;  // Baixar Tabela
    QGroupBox* Frame1;
    QLabel* Label1;
    db::Recordset Data1;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    bool importando() const { return importando_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void carregaLista();
    void importa();
    void progresso(const QString& texto);
    void fimComErro();
    db::DatabasePtr db_;
    bool importando_ = false;
};
