// "Inutilização de faixa de numeração de NFe": asks the authority, through the signing monitor,
// to void one NF-e number that will never be issued, and records it once the monitor has
// archived the accepted voiding.
#pragma once

#include "nfe/inutilizacao.h"
#include "platform/db.h"
#include "platform/forms.h"

#include <QString>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
namespace produtos {
class GradeLista;
}

class frminutilizanfe : public Form {
    Q_OBJECT
public:
    explicit frminutilizanfe(QWidget* parent = nullptr);
    ~frminutilizanfe() override;

    QLineEdit* txtSerie;   // "Serie"
    QLineEdit* txtnfi;     // "No N.Fiscal"
    QPushButton* Command1;  // "Solicitar"
    QPushButton* Command2;  // "Confirmar"
    QListWidget* List1;
    produtos::GradeLista* DBGrid1;  // "Faixas Já Inutilizadas"
    QLineEdit* Text1;  // hidden heads of the request
    QLineEdit* Text2;
    QLineEdit* Text3;
    QLineEdit* Text4;

    // The identifier of the last request of this opening (without "ID"), and the series and
    // number it asked for.
    QString IdInutilizacao;
    QString SerieSolicitada, NumeroSolicitado;

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void LeInutilizadas();
    // What the answer of the request says, done by the voiding's owner and told to the clerk.
    // inteira: the wait's own look at what is whole (empty: the one rule).
    void leResposta(const std::function<bool(const QString&)>& inteira = {});
    // Where the company's state ended the voiding: what the clerk is told (antes: what happened
    // to the request), and the number given up as a gap of its series on the clerk's word.
    void ofereceNaoUtilizado(const nfe::inut::ServicoEncerrado& fim, const QString& antes, const QString& serie,
                             const QString& numero);

    db::DatabasePtr db_;
    db::Recordset Data2;
    QString cnpj_, cdUF_;
    bool esperando_ = false;
};
