// The reference lists kept in tabncmelc: the LC 116/03 service list (tipo "LC") and the NCM/SH
// list (tipo "NCM"), each refilled from its text file in the data folder and filtered by a
// keyword. Var.ModoListaServico chooses the list: "S" the service list, "NCM" the NCM/SH list.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QString>

class QPushButton;

namespace fiscal {
class GradeFiscal;

struct ResultadoLista {
    bool ok = false;
    int linhas = 0;
    QString erro;  // why the file could not be read or the rows written
};

// Replaces the rows of one list (tipo "LC" or "NCM") with one row per line of the file, each
// cut to 255 characters. The file is read before any row is touched and the replacement is
// all or nothing, so a file that cannot be read, holds only blank lines, or a failure midway,
// leaves the list as it was.
ResultadoLista RecarregaLista(const db::DatabasePtr& banco, const QString& arquivo, const QString& tipo);
}  // namespace fiscal

class frmlistaservico : public Form {
    Q_OBJECT
public:
    explicit frmlistaservico(QWidget* parent = nullptr);

    QPushButton* Command1;  // "Atualizar LC 116/03"
    QPushButton* Command2;  // "Atualizar NCM-SH"
    QPushButton* Command3;  // "Filtrar Por Palavra Chave"
    db::Recordset Data1;
    fiscal::GradeFiscal* DBGrid1;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;

private:
    // "LC" unless the mode asks for the NCM/SH list.
    static QString tipoDoModo();
    void abre(const QString& tipo, const QString& palavra = QString(), bool filtra = false);
    void atualiza(const QString& arquivo, const QString& tipo);

    db::DatabasePtr db_;
};
