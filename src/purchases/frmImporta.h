// The product import window: reads suppliers' NF-e and coupon files into the scratch tables
// nfdados and nfitem, shows the items for the clerk to correct code, description, unit and
// price, and registers them as products.
#pragma once

#include "purchases/importa_janela.h"

class QComboBox;
namespace fiscal { class GradeFiscal; }

class frmImporta : public JanelaImportaXml {
    Q_OBJECT
public:
    explicit frmImporta(QWidget* parent = nullptr);

    QLabel* Label4;          // what the window is for
    QLineEdit* txtmodelo;    // "Modelo"
    QLineEdit* txtSerie;     // "Serie"
    QLineEdit* txtNF;        // "No N.Fiscal"
    QLineEdit* txtdte;       // "Dt.Emissão"
    QLineEdit* txtverxml;    // "Xml Versão": "2.00", "3.10" or "CFe"
    QLabel* lblcpf;          // beside "Cnpj Receptor:"
    QComboBox* cboPis;       // "Como Preencher Pis e Cofins"
    fiscal::GradeFiscal* DBGrid2;  // the captured items (nfitem)

    // The layout code of the last file captured: "2", "3" or "0".
    QString CodLayoutXml;

    void Command4_Click() override;
    // F3 in the grid: the product picker, whose choice becomes the item's product.
    void DBGrid2_F3();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;
    void Form_KeyDown(QKeyEvent* e) override;

    void LimpaLista() override;
    void CapturaArquivo(const QString& caminho, const compras::NotaXml& nota) override;
    void Relista() override;
    void ExcluiAtual() override;
    void LimpaAoSair() override;
    bool AceitaCupom() const override { return true; }  // the coupons of an SAT are read for their items

private:
    // The header boxes from a header row of nfdados.
    void MostraCabecalho(const QString& serie, const QString& nf, const QString& dte);
    // Writes the clerk's corrections of a grid row into its nfitem row.
    bool GravaLinha(int linha);
};
