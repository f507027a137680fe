// "Nota Fiscal Eletrônica - Pendencias": the invoices whose NF-e has no recorded outcome, and
// the ways to settle one when the emission monitor was interrupted: print the DANFE of an
// authorised NF-e, confirm it by hand, record a denial, or put an NF-e that the signing
// monitor moved to its error folder back into processing and query its status.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;
namespace produtos {
class GradeLista;
}

namespace nfe::pendentes {
// The signing monitor's own settings file of a company: unimake/UniNfe/<CNPJ>/UniNfeConfig.XML
// in the program folder (where the monitor is installed on this workstation). "" when the
// CNPJ is not 14 digits.
QString ArquivoConfigUniNfe(const QString& cnpj);
// The error folder named by its <PastaXmlErro> line (blanks around the line allowed); nullopt
// when the file cannot be read or holds no such line.
std::optional<QString> PastaXmlErro(const QString& arquivoConfig);
}  // namespace nfe::pendentes

class frmnfpendente : public Form {
    Q_OBJECT
public:
    explicit frmnfpendente(QWidget* parent = nullptr);
    ~frmnfpendente() override;

    produtos::GradeLista* DBGrid1;
    QLineEdit* txtchave;    // "XML Autorizado"
    QPushButton* Command1;  // "IMPRIMIR"
    QPushButton* Command2;  // "CONFIRMAR PROCESSAMENTO"
    QPushButton* Command3;  // "Processar NFe Denegada"
    QPushButton* Command4;  // "EXECUTAR COMANDO"

    QString ChaveSelecionada;
    QString XmlSelecionado;

    void VerificaSelecao();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

protected:
    void Form_Load() override;

private:
    void CarregaLista();
    int linhaAtual() const;
    QString campo(const QString& nome) const;  // of the current row
    // The nf_controle row of the current invoice (number without leading zeros).
    bool achaControle(db::Recordset& rs);

    db::DatabasePtr db_;
    db::Recordset Data1;
    QString cnpj_;
};
