// The client import window: reads the recipient of NF-e files into the scratch list
// Clientes, one row per file, and registers the listed recipients as customers.
#pragma once

#include "purchases/importa_janela.h"

namespace produtos { class GradeLista; }

class frmImportaCliXmlNFe : public JanelaImportaXml {
    Q_OBJECT
public:
    explicit frmImportaCliXmlNFe(QWidget* parent = nullptr);

    produtos::GradeLista* DBGrid2;  // the captured recipients, by razao

    void Command4_Click() override;

protected:
    void Form_Load() override;
    void Form_Activate() override;

    void LimpaLista() override;
    void CapturaArquivo(const QString& caminho, const compras::NotaXml& nota) override;
    void Relista() override;
    void ExcluiAtual() override;
    void LimpaAoSair() override;
};
