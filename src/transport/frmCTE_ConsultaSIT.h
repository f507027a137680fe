// "Consulta Situação CTe": the authority's current status of one transport document by its
// access key, through the signing monitor, listed for the clerk to read. The list window leaves
// the key in RetornoBusca2; nothing is stored or handed back.
#pragma once

#include "nfe/frmconsitnfe.h"

class frmCTE_ConsultaSIT : public frmconsitnfe {
    Q_OBJECT
public:
    explicit frmCTE_ConsultaSIT(QWidget* parent = nullptr);

protected:
    void Form_Load() override;
    void registraSituacao(const QString& chave, const QString& caminho) override;
    QStringList leRespostasDaChave(const QString& chave) override;
};
