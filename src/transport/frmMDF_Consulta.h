// "MDF-e Consulta Situação": the authority's current status of one manifest by its access key,
// through the signing monitor, listed for the clerk to read. Its openers leave the key with
// mdfe::DeixaChave; nothing is stored or handed back.
#pragma once

#include "nfe/frmconsitnfe.h"

class frmMDF_Consulta : public frmconsitnfe {
    Q_OBJECT
public:
    explicit frmMDF_Consulta(QWidget* parent = nullptr);

protected:
    void Form_Load() override;
    void registraSituacao(const QString& chave, const QString& caminho) override;
    QStringList leRespostasDaChave(const QString& chave) override;
};
