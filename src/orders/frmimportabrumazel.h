// "Importação de Requisições de Entrada no Estoque": the clerk marks a cooperative's stock-entry
// requisitions of the product typed in the invoice window as loaded on the open invoice,
// generates the invoice's cash-book entry and confirms; the invoice window then saves one item
// of the loaded quantity at the unit value typed here (importacao_requisicoes.h).
#pragma once

#include "orders/importacao_requisicoes.h"
#include "platform/forms.h"

#include <QSet>

class QLabel;
class QLineEdit;
class QPushButton;
class frmsaida;
namespace fiscal {
class GradeFiscal;
}

class frmimportabrumazel : public Form {
    Q_OBJECT
public:
    explicit frmimportabrumazel(QWidget* parent = nullptr);
    ~frmimportabrumazel() override;

    QLineEdit* txtCdPro;
    QLineEdit* txtDsPro;
    QLineEdit* txtUn;
    QLineEdit* txtVR;
    QLineEdit* txtQtde;
    fiscal::GradeFiscal* DBGrid1;  // available requisitions of the product
    fiscal::GradeFiscal* DBGrid2;  // requisitions loaded on this invoice
    QLineEdit* txtvrtl;
    QLineEdit* txtfp;
    QPushButton* Command4;  // "Gerar"
    fiscal::GradeFiscal* DBGrid3;  // cash-book entries of this invoice
    QPushButton* Command2;  // "Confirmar"
    QPushButton* Command1;  // "Cancelar"

    void txtCdPro_Change();
    void DBGrid1_DblClick();
    void DBGrid2_DblClick();
    void CalculaTotaisReq();
    void Command4_Click();
    void Command2_Click();
    void Command1_Click();

protected:
    void Form_Load() override;

private:
    void Erro(const QString& texto, int icone);
    void MostraLivro();
    // The loaded quantity of the product and the total of the invoice's requisitions.
    void MostraTotais();
    importacoes::NotaRequisicao nota_;
    frmsaida* saida_ = nullptr;
    db::DatabasePtr coop_, dados_;
    QSet<qint64> marcadas_;  // marked in this opening
    std::optional<QList<importacoes::LinhaLivro>> livroAnterior_;  // replaced by this opening's "Gerar"
};
