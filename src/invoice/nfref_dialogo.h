// What the four dialogs of referenced documents share (frmnfrefeletro, frmnfrefmod1,
// frmNfRefProd, frmnfrefecf): the list of the invoice's references of the dialog's kind
// (table nfref of dados.mdb), the row added by "Salvar", the row deleted by a double click,
// and the FunRural proposal and sentence of the NF-e and producer dialogs.
//
// The invoice is the one shown in the invoice window (its series and number boxes): the
// window that opens the dialog, or else the open invoice window.
#pragma once

#include "nfe/vigencia_regras.h"
#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class frmsaida;

namespace saida {

// The invoice of the window as the reference rules read it: its emission day, the company's
// environment and state, its purpose, and its direction and CFOPs from its saved items (an
// invoice with no entry item is an exit); cfopsAVir are the CFOPs an import is about to add.
nfe::NotaReferenciando NotaParaReferencia(frmsaida* nota, const QStringList& cfopsAVir = {});

// The refusal, naming the rule, of a reference the authority no longer takes on the invoice's
// day (tag "refNF", "refNFP", "refECF"): "" while it takes it.
QString RecusaReferenciaNaData(frmsaida* nota, const QString& tag);

class DialogoReferencia : public Form {
    Q_OBJECT
public:
    QPushButton* Command1 = nullptr;  // "Salvar"
    produtos::GradeLista* DBGrid1 = nullptr;
    db::Recordset Data1;
    // FunRural (NF-e and producer dialogs only; nullptr in the others).
    QComboBox* Combo1 = nullptr;      // "0 - Não", "1 - Sim"
    QLineEdit* txtpercen = nullptr;

    virtual void Command1_Click() = 0;
    // Deletes the reference under the grid's cursor at once and reloads the list.
    void DBGrid1_DblClick();

    // The invoice window whose references these are; nullptr when none is open.
    frmsaida* nota() const;

protected:
    explicit DialogoReferencia(QWidget* parent);
    // The dialog's fields go into campos (rows of label + field); the grid and "Salvar" are
    // added by the base.
    QGridLayout* campos() const { return campos_; }
    void adicionaCampo(const QString& rotulo, QWidget* campo);
    void defineGrade(const std::vector<produtos::ColunaLista>& colunas);
    // Adds the FunRural choice and percentage fields.
    void criaFunRural();

    void Form_Load() override;

    // The models this dialog lists, as an SQL condition on modelo with ? for each value.
    virtual QString condicaoModelo() const = 0;
    virtual QVariantList modelos() const = 0;
    virtual bool dialogoProdutor() const { return false; }
    // Shows the refusal of a reference of that kind on the invoice's day: true when refused.
    bool ReferenciaRecusada(const QString& tag);

    QString serieNota() const;
    QString numeroNota() const;
    void CarregaLista();
    // Adds a reference of the invoice: the given columns, every other one empty. False, with
    // the database's reason shown, when nothing was saved: the caller keeps what was typed.
    bool Grava(const QVariantMap& colunas);
    // RetaxaPelasReferencias of the invoice shown.
    void RetaxaItens();
    // FunRural: the proposal on opening, the sentence in the invoice's message after a save.
    void PropoeFunRural();
    void EscreveFunRural();

private:
    QGridLayout* campos_;
    int linha_ = 0;
};

// The items of the invoice the window shows taxed again after its references changed (a return
// bears the taxes of the document it returns), its totals with them, the window's totals shown
// again and the notices told.
void RetaxaPelasReferencias(frmsaida* nota);

}  // namespace saida
