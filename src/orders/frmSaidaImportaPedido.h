// "Itens do Pedido de Venda": in command-line mode, the order of the calling program (its
// request id) becomes the product items of the invoice open in the invoice window. Each line
// goes through the invoice window's product and CFOP lookups, as if keyed there, and the
// whole order is then written at once (importacao_chamador.h); the window closes itself.
#pragma once

#include "orders/importacao_chamador.h"
#include "platform/forms.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;
class frmsaida;

class frmSaidaImportaPedido : public Form {
    Q_OBJECT
public:
    explicit frmSaidaImportaPedido(QWidget* parent = nullptr);
    ~frmSaidaImportaPedido() override;

    QLineEdit* txtNrPedido;
    QLabel* Label1;
    QLabel* Label2;  // "Aguarde... Importando...", blinking
    QTimer* Timer1;
    QTableWidget* DBGrid1;  // the order's lines

    double PercentualClasse = 100;
    QString PastaChamador;  // first line of Caminho.txt

    void Timer1_Timer();
    // The whole run; the window unloads at its end.
    void Importa();

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    // The line through the invoice window's item entry; false (with the failure shown) when
    // the line cannot become an item.
    bool PreparaItem(frmsaida& nota, importacoes::Chamador c, const importacoes::LinhaChamador& l,
                     importacoes::ItemChamador& item);
    void Aborta(const QString& motivo, const QString& produto);
};
