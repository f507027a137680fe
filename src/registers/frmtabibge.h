// The municipality picker over tab_ibge. Normal mode leaves the choice in CodMunicipio,
// CodUF, CodPais, NomeMunicipio, SiglaUFEscolhida and CodUFTexto; with RetornoBusca "CTE"
// it leaves it in CteCodMunicipio, CteCodUF, CteCodPais, CpfCnpjFormatado and UFSelecionada.
#pragma once

#include "platform/forms.h"
#include "registers/tabibge.h"

#include <optional>

#include <QList>
#include <QVariantList>

class QPushButton;
class QTableWidget;

class frmtabibge : public Form {
    Q_OBJECT
public:
    explicit frmtabibge(QWidget* parent = nullptr);

    QTableWidget* DBGrid1;
    QPushButton* Command1;  // "F3=Palavra Chave"
    QPushButton* Command2;  // "F1=Distrito"
    QPushButton* Command3;  // "F2=Municipio"

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // Choice of the grid's current row (Enter or double-click). False when there is none.
    bool DBGrid1_DblClick();
    void PreencheCte(int linha);
    void SiglaUF();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    struct Linha {
        QString cdUF, CDcid, pais, cidade, distrito, nmuf;
    };
    // Reads the query into the grid.
    void Consulta(const QString& where, const QVariantList& params, const QString& ordem);
    // Puts the grid on the first row at or after texto in the order of coluna.
    void Posiciona(const QString& coluna, const QString& texto);
    QList<Linha> linhas_;
};

// The municipality of a party's address by its name and state (a supplier's register keeps
// them typed): the one tab_ibge holds under that name in that state, without a word; else the
// clerk is told why (no such name there, or several) and picks it in the picker. nullopt when
// the clerk picks none. Throws db::DbError.
std::optional<tabibge::Municipio> MunicipioDoEndereco(QWidget* pai, db::Database& banco, const QString& cidade,
                                                       const QString& uf);
