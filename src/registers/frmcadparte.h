// What the three party register windows (clients, suppliers, carriers) share: the list of
// the window's kind (Data1 and its grid DBGrid1), the entry fields common to the three, the
// load of a party by its code and the search of a CPF/CNPJ among the listed parties.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/clientes.h"

#include <QHash>
#include <functional>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class FrameImportacao;

class frmcadparte : public Form {
    Q_OBJECT
public:
    // tipo: "C", "F" or "T".
    frmcadparte(const QString& tipo, QWidget* parent = nullptr);

    QLineEdit* txtCdCli;
    QLineEdit* txtNmCli;
    QLineEdit* txtnmfant;
    QLineEdit* txtcpf;
    QLineEdit* txtrg;
    QLineEdit* txtRua;
    QLineEdit* txtNr;
    QLineEdit* txtBairro;
    QLineEdit* txtCEP;
    QLineEdit* txtCidade;
    QLineEdit* txtUF;
    QLineEdit* txtFone;
    QLineEdit* txtcontato;
    QPushButton* Command1;  // "Salvar"
    QTableWidget* DBGrid1;
    db::Recordset Data1;
    FrameImportacao* Frame1;  // the import frame, hidden until F2

    QString tipo() const { return tipo_; }

    // Loads the party whose code the code field holds, or empties the fields.
    void txtCdCli_Change();
    void DBGrid1_DblClick(int row);
    // The cdcli of the grid's current row; 0 when the list is empty.
    qlonglong CodigoLinhaAtual() const;
    // F2: shows the import frame.
    void AbreImportacao();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

    // The fields the load fills, in its order, with their columns.
    std::vector<std::pair<QString, QLineEdit*>> camposCarga_;
    db::DatabasePtr banco_;
    partes::Consulta consulta_;

    QLineEdit* novoCampo(const char* nome, int limite);
    // Reads the list query again and refills the grid.
    void AtualizaLista();
    // Points the grid at the record set's current row.
    void MostraLinhaAtual();
    // Searches the listed parties for the first with that cpf (list read again first).
    bool AchaCpf(const QString& cpf);
    // Both checks of the save: the required fields and a numeric CEP.
    bool CamposObrigatoriosOk() const;
    void MsgDadosIncompletos() const;
    // Shows a database failure; the window stays usable.
    void MostraErro(const db::DbError& e) const;
    // Masks the number in txtcpf; the typed text is returned.
    QString MascaraCpf();
    // The code field holds a number: a saved party is on screen.
    bool ParteSalvaNaTela() const;
    // Selects the grid row of the code.
    void SelecionaCodigo(qlonglong cdcli);
    // Finds the row of the code field among the listed parties and edits it, or adds a new
    // one; escreve(novo) writes the columns. False (with a message) when the database
    // refused: the row is then left as it was.
    bool GravaLinha(const std::function<void(bool novo)>& escreve);
    // The save of the supplier and carrier windows (the client window has its own): the
    // party's columns from the fields, accents stripped from the texts when semAcentos.
    // Clears the fields after a save.
    void GravaParteSimples(bool semAcentos);
    // Empties the fields of the supplier and carrier windows and refreshes the list.
    void LimpaCamposSimples();
    // The CNPJ lookup offer and fill, for a new party whose typed text qualifies. The CEP
    // key goes into txtCEP as its eight digits; the other keys into their fields. Nothing
    // is written unless the answer is usable. True when the fields were filled.
    bool OfereceBuscaReceita(const QString& digitado, const std::vector<std::pair<QString, QLineEdit*>>& campos);

    QString tipo_;

private:
    friend class FrameImportacao;
    QHash<qlonglong, int> linhaDoCodigo_;
};
